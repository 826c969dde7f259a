#pragma once

#include <QList>

#include <limits>

// Small figures several of the library's sources share.

// The value of a figure that could not be computed.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The number of responses that replicate counts stand for.
inline qint64 sumCounts(QList<unsigned char> const &counts)
{
    qint64 total = 0;
    for (unsigned char c : counts)
        total += c;
    return total;
}
