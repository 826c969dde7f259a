#pragma once

#include <QList>

#include <algorithm>

// Median response of each response's replicate level, the weight basis of the
// robust fits. Levels are consecutive runs of the responses with the lengths
// in counts; levels of count 0 own no response. False, with bases untouched,
// when the counts do not cover the responses exactly.
inline bool groupMedianBases(QList<double> const &responses, QList<unsigned char> const &counts,
                             QList<double> &bases)
{
    qsizetype total = 0;
    for (unsigned char c : counts)
        total += c;
    if (total != responses.size())
        return false;

    bases.clear();
    bases.reserve(responses.size());
    QList<double> level;
    qsizetype start = 0;
    for (unsigned char count : counts) {
        if (count == 0)
            continue;
        level = responses.mid(start, count);
        std::sort(level.begin(), level.end());
        const qsizetype mid = count / 2;
        const double median = count % 2 ? level.at(mid) : (level.at(mid - 1) + level.at(mid)) / 2;
        for (int j = 0; j < count; ++j)
            bases.append(median);
        start += count;
    }
    return true;
}
