/*
 * Finds the outlier candidates among a fitted curve's standards. compute takes each standard's
 * absolute residual, lets QuantitativeAnalysis weight it by its level, summarises the finite
 * weighted values and keeps the indices above the upper fence. The search then reads budgets for
 * how many standards it may drop, removeLargest for the global pass over candidatesLargestFirst,
 * and dump for the log. All of these read the lists that compute fills, so compute must run first.
 */
#include "WeightedResiduals.h"

#include "AlgLog.h"
#include "QuantitativeAnalysis.h"
#include "StatSummary.h"

#include <algorithm>
#include <cmath>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// Ten significant digits, switching to exponent form where 'g' needs it.
QString num10(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

int WeightedResiduals::compute(QuantitativeAnalysis &qa, QList<double> const &yResps,
                               QList<unsigned char> const &reps, QList<double> const &fitted)
{
    weighted.clear();
    candidates.clear();
    // Only positions present in both lists get a residual; the extra entries of the longer list
    // are ignored.
    const qsizetype n = std::min(yResps.size(), fitted.size());
    for (qsizetype i = 0; i < n; ++i)
        weighted.append(std::fabs(yResps.at(i) - fitted.at(i)));
    // The weighting works in place on weighted, so from here on it holds weighted residuals.
    if (qa.ApplyWeigtingMean(yResps, reps, weighted) != 0)
        return -1;

    std::vector<double> finite;
    finite.reserve(static_cast<std::size_t>(weighted.size()));
    for (double w : weighted) {
        if (std::isfinite(w))
            finite.push_back(w);
    }
    StatSummary summary;
    GetStatisticsSummary<double>(finite.data(), static_cast<int>(finite.size()), &summary);
    q1 = summary.q1;
    q3 = summary.q3;
    median = summary.median;
    mean = summary.mean;
    // Example: q1 = 0.1 and q3 = 0.3 give fence 0.3 + 1.5 * 0.2 = 0.6.
    fence = q3 + 1.5 * (q3 - q1);

    for (qsizetype i = 0; i < weighted.size(); ++i) {
        if (std::isfinite(weighted.at(i)) && weighted.at(i) > fence)
            candidates.append(static_cast<int>(i));
    }
    return 0;
}

QList<int> WeightedResiduals::candidatesLargestFirst() const
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(candidates.size()));
    for (int index : candidates)
        values.push_back(weighted.at(index));
    QList<int> ordered;
    // The sort returns positions in values, which line up with candidates. For example, candidates
    // 2, 5, 9 with weighted residuals 0.7, 1.2, 0.9 come out as 5, 9, 2.
    for (std::size_t j : QuantitativeAnalysis::SortIndexesByValueDescending(values))
        ordered.append(candidates.at(static_cast<qsizetype>(j)));
    return ordered;
}

WeightedResiduals::Budgets WeightedResiduals::budgets(int nonblank) const
{
    Budgets b;
    // A negative count counts as 0, and (n + 3) / 4 rounds the quarter up. For example, 22
    // standards give 6 removals; with 5 candidates the global pass gets min(2, 5) = 2 and pruning
    // gets 4.
    const int n = std::max(nonblank, 0);
    b.maxRemovals = (n + 3) / 4;
    b.global = std::min(n / 10, static_cast<int>(candidates.size()));
    b.local = b.maxRemovals - b.global;
    return b;
}

QList<int> WeightedResiduals::removeLargest(QuantitativeAnalysis &qa, QList<unsigned char> const &reps,
                                            int numPoints, int tries, QList<unsigned char> &workReps) const
{
    QList<int> removed;
    const QList<int> ordered = candidatesLargestFirst();
    for (qsizetype j = 0; j < tries && j < ordered.size(); ++j) {
        const int p = ordered.at(j);
        const int level = qa.FindRepsIndexFromLinearIndex(reps, numPoints, p);
        // A position with no level, or whose level is down to two, is skipped, so every level
        // keeps at least two standards. For example, a level of three loses its first candidate
        // and keeps the second.
        if (level < 0 || level >= workReps.size() || workReps.at(level) < 3)
            continue;
        --workReps[level];
        removed.append(p);
    }
    return removed;
}

QString WeightedResiduals::dump(QList<double> const &xCs, QList<double> const &yResps,
                                QList<double> const &fitted) const
{
    QString text = QStringLiteral("ResThre=") + num(fence) + QStringLiteral(" ruq=") + num(q3)
        + QStringLiteral(" rlq=") + num(q1) + QStringLiteral(" rmed=") + num(median) + QStringLiteral(" rmu=")
        + num(mean) + QStringLiteral("\nOLs=") + num(static_cast<qint64>(candidates.size())) + QStringLiteral(" in ")
        + num(static_cast<qint64>(weighted.size())) + QStringLiteral(" weighted res:\n");
    // One GOL line per candidate, with its concentration, response and weighted residual; value()
    // gives 0 for an index past the end of xCs or yResps.
    for (int index : candidates) {
        text += QStringLiteral("GOL=") + num(index) + QStringLiteral(",x=") + num(xCs.value(index))
            + QStringLiteral(",y=") + num(yResps.value(index)) + QStringLiteral(",") + num(weighted.at(index))
            + QStringLiteral("\n");
    }
    if (!candidates.isEmpty())
        text += QStringLiteral("\n");
    for (qsizetype i = 0; i < weighted.size(); ++i) {
        text += QStringLiteral(" (") + num(xCs.value(i)) + QStringLiteral(",") + num10(yResps.value(i))
            + QStringLiteral(",") + num10(fitted.value(i)) + QStringLiteral("):") + num10(weighted.at(i));
        // Four standards per line.
        if ((i + 1) % 4 == 0)
            text += QStringLiteral("\n");
    }
    return text;
}
