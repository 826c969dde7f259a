#include "testsupport.h"

#include <cmath>

namespace TestSupport {

bool fuzzyCompare(double actual, double expected, double relTol, double absTol, QString *message)
{
    if (std::isnan(expected) && std::isnan(actual))
        return true;
    const double diff = std::fabs(actual - expected);
    const bool ok = diff <= absTol || diff <= relTol * std::fabs(expected);
    if (!ok && message)
        *message = QStringLiteral("expected %1, actual %2, difference %3")
                       .arg(expected, 0, 'g', 17).arg(actual, 0, 'g', 17).arg(diff, 0, 'g', 6);
    return ok;
}

} // namespace TestSupport
