#pragma once

#include <QString>

#include <climits>
#include <cmath>

// Small helpers shared by the library's sources; not part of the interface.
namespace PeakwiseHelpers {

// Truncation toward zero that saturates at the int range (NaN gives 0), where
// a plain cast would be undefined.
inline int truncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace PeakwiseHelpers
