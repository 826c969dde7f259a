#pragma once

#include <cmath>
#include <limits>

// A measured value that the input did not hold as a number (an instrument's
// "***" or "OOR <", an empty cell) is absent, never 0. It is stored as NaN in
// the place of the value, so it survives copies, the clipboard and both
// results files, and every reader of responses leaves it out: no curve
// point, no concentration, no part in replicate statistics or flag rules.
namespace MeasuredValue {

inline double absent()
{
    return std::numeric_limits<double>::quiet_NaN();
}

inline bool isAbsent(double value)
{
    return std::isnan(value);
}

} // namespace MeasuredValue
