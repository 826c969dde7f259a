/*
 * Supports outlier pruning for standard curves, where samples are grouped into consecutive
 * replicate levels whose counts in `reps` must add up to the sample count. Small helpers map
 * between a sample position, its level and its concentration. They divide residuals by a per-level
 * mean or median, or by each sample's own value. The pruning entry points first build a reversed
 * view of the standards with `ReverseXConsYRespsReps`, which keeps `origIdx` to map positions
 * back. They then find the current LLOQ's level, fit an unweighted line through that level and its
 * neighbours, and drop one replicate. The result is returned as fresh pruned lists in input order,
 * together with the input index of the dropped sample.
 */
#include "QuantitativeAnalysis.h"

#include "AlgLog.h"
#include "FitBasics.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// Concentrations closer than this are the same level; also the floor of the
// own-value divisor.
const double kMatchEps = 1.1920928955078125e-07;


// The first level whose cumulative count exceeds position p; -1 when none.
int levelOf(QList<unsigned char> const &reps, qsizetype p)
{
    // A negative position belongs to no level.
    if (p < 0)
        return -1;
    // Kept as 64-bit so that summing many counts cannot overflow. For example, with reps {3,2,4}:
    // p = 4 reaches 3 and then 5 > 4, so the level is 1; p = 9 never exceeds the total of 9, so
    // the result is -1.
    qint64 cumulative = 0;
    for (qsizetype g = 0; g < reps.size(); ++g) {
        cumulative += reps.at(g);
        if (cumulative > p)
            return static_cast<int>(g);
    }
    return -1;
}

// The count of a level, or -1 for a level that does not exist (messages).
int countOf(QList<unsigned char> const &reps, int level)
{
    // A level outside the list yields -1 rather than a failed access, so log messages can print
    // any index.
    return level >= 0 && level < reps.size() ? reps.at(level) : -1;
}

// Returns the position of a level's first sample: the sum of all earlier counts. With reps
// {3,2,4}, level 2 starts at 5. Any level at or past the end gives the total count.
qsizetype levelStart(QList<unsigned char> const &reps, int level)
{
    qsizetype start = 0;
    for (int g = 0; g < level && g < reps.size(); ++g)
        start += reps.at(g);
    return start;
}

// Responses and concentrations of equal length, covered exactly by the
// counts, and not empty: what the pruning reads.
bool standardsCovered(QList<double> const &yResps, QList<double> const &xCs, QList<unsigned char> const &reps)
{
    // Both pruning functions reject their input up front when this is false, so the reversed view
    // and `origIdx` always line up with the counts.
    return !xCs.isEmpty() && yResps.size() == xCs.size() && sumCounts(reps) == xCs.size();
}

// Chooses whether a level's divisor is its arithmetic mean or its median.
enum class Divisor { Mean, Median };

// Divides each residual by a statistic of the values in its own level. It returns -1 and leaves
// `residuals` untouched when the counts do not cover both lists, and 0 otherwise. Example with
// Mean: values {2,4,6 | 10,20} and reps {3,2} give divisors {4,4,4,15,15}.
int applyGroupWeighting(char const *operation, QList<double> const &values, QList<unsigned char> const &reps,
                        QList<double> &residuals, Divisor kind)
{
    const qsizetype n = values.size();
    // Both lists must match the counts' total; otherwise the per-sample divisor list built below
    // would not line up with `residuals`.
    if (sumCounts(reps) != n || residuals.size() != n) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String(operation) + QStringLiteral(": replicate counts summing to ") + num(sumCounts(reps))
                + QStringLiteral(" do not cover values=") + num(static_cast<qint64>(n))
                + QStringLiteral(" and residuals=") + num(static_cast<qint64>(residuals.size()));
        });
        return -1;
    }

    // All divisors first: every sample of a level gets the same one.
    QList<double> divisors;
    divisors.reserve(n);
    qsizetype start = 0;
    QList<double> group;
    for (unsigned char count : reps) {
        double divisor = 0;
        // A level with count 0 adds no divisors, so its zero placeholder is never used.
        if (count > 0) {
            if (kind == Divisor::Mean) {
                double sum = 0;
                for (qsizetype j = start; j < start + count; ++j)
                    sum += values.at(j);
                divisor = sum / count;
            } else {
                // The median works on a copy of the level, so `values` keeps its order.
                group = values.mid(start, count);
                // Not-a-number values last keeps the sort's ordering strict.
                std::sort(group.begin(), group.end(),
                          [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
                const int half = count / 2;
                // Odd counts take the middle element; even counts take the average of the two
                // middle elements. For example, sorted {1,2,5,9} gives (2+5)/2 = 3.5.
                divisor = count % 2 ? group.at(half) : (group.at(half - 1) + group.at(half)) / 2;
            }
        }
        for (int j = 0; j < count; ++j)
            divisors.append(divisor);
        start += count;
    }
    // Because every level added exactly `count` divisors and the counts add up to n, index k here
    // is the divisor of sample k.
    for (qsizetype k = 0; k < n; ++k)
        residuals[k] /= divisors.at(k);
    return 0;
}

// The choice rule inside one level, over reversed-view positions: the sample
// beyond one standard deviation farthest from the mean, else the one farthest
// from the local line; -1 when every residual is not a number.
qsizetype chooseInLevel(QList<qsizetype> const &positions, QList<double> const &lineResiduals,
                        QList<double> const &incYResps)
{
    // `positions` index into the reversed view, and `lineResiduals` must be parallel to
    // `positions`, with entry j belonging to `positions[j]`.
    const qsizetype m = positions.size();
    double sum = 0;
    for (qsizetype p : positions)
        sum += incYResps.at(p);
    const double mean = sum / m;
    double squares = 0;
    for (qsizetype p : positions)
        squares += (incYResps.at(p) - mean) * (incYResps.at(p) - mean);
    // This is the sample standard deviation with divisor m - 1. With a single position the result
    // is not a number, every comparison below fails, and the line rule decides.
    const double sd = std::sqrt(squares / (m - 1));

    qsizetype chosen = -1;
    double largest = -1;
    for (qsizetype j = 0; j < m; ++j) {
        const double deviation = std::fabs(incYResps.at(positions.at(j)) - mean);
        // Only deviations strictly above one SD count, and the first of equal deviations wins.
        // Example: responses {10,11,30} give mean 17, deviations 7,6,13 and SD √127 ≈ 11.3, so
        // only the third position qualifies.
        if (deviation > sd && deviation > largest) {
            largest = deviation;
            chosen = positions.at(j);
        }
    }
    if (chosen >= 0)
        return chosen;

    // Starting from -1 lets any real residual win. Comparisons with not-a-number are false, so
    // such residuals are never picked.
    largest = -1;
    for (qsizetype j = 0; j < m; ++j) {
        if (lineResiduals.at(j) > largest) {
            largest = lineResiduals.at(j);
            chosen = positions.at(j);
        }
    }
    return chosen;
}

// Residuals of the subset from the unweighted straight line through it.
QList<double> lineResiduals(QList<qsizetype> const &subset, QList<double> const &incXCs,
                            QList<double> const &incYResps)
{
    // The subset's concentrations and responses are gathered in subset order, so residual j
    // belongs to `subset[j]`.
    QList<double> x;
    QList<double> y;
    x.reserve(subset.size());
    y.reserve(subset.size());
    for (qsizetype p : subset) {
        x.append(incXCs.at(p));
        y.append(incYResps.at(p));
    }
    double intercept = 0;
    double slope = 0;
    Utils().FitLSLine(x, y, intercept, slope);
    QList<double> residuals;
    residuals.reserve(subset.size());
    for (qsizetype j = 0; j < subset.size(); ++j)
        residuals.append(std::fabs(y.at(j) - (slope * x.at(j) + intercept)));
    return residuals;
}

// Where the current LLOQ sits in the reversed view: its first matching
// sample k and that sample's level r. A negative LLOQ, or one that matches no
// concentration, means the highest level and its first sample.
void locateLLOQ(QList<double> const &incXCs, QList<unsigned char> const &incReps, double curLLOQ, int &r,
                qsizetype &k)
{
    if (curLLOQ >= 0) {
        for (qsizetype i = 0; i < incXCs.size(); ++i) {
            // The search scans the reversed view, so the match found is the first one in that
            // order, and its level is derived from its position.
            if (std::fabs(incXCs.at(i) - curLLOQ) < kMatchEps) {
                k = i;
                r = levelOf(incReps, k);
                return;
            }
        }
    }
    // The fallback is the last reversed level, and `k` becomes that level's first position. For
    // example, incReps {2,3,4} with 9 samples gives r = 2 and k = 5. With no levels, r is -1 and k
    // equals the sample count.
    r = static_cast<int>(incReps.size()) - 1;
    k = incXCs.size() - (incReps.isEmpty() ? 0 : incReps.last());
}

// Drops reversed-view position p: its level loses one, the outputs get every
// other sample in input order. Returns the input position.
int removeSample(qsizetype p, QList<unsigned char> incReps, QList<int> const &origIdx, QList<double> const &yResps,
                 QList<double> const &xCs, QList<double> &prunedYResps, QList<double> &prunedXCs,
                 QList<unsigned char> &prunedReps)
{
    // `incReps` is a by-value copy, so this decrement only shapes the returned counts.
    const int level = levelOf(incReps, p);
    if (level >= 0)
        --incReps[level];
    // Converts the reversed-view position into the index in `yResps`/`xCs`, which is what gets
    // skipped and returned.
    const int removed = origIdx.at(p);

    prunedYResps.clear();
    prunedXCs.clear();
    for (qsizetype i = 0; i < xCs.size(); ++i) {
        if (i == removed)
            continue;
        prunedYResps.append(yResps.at(i));
        prunedXCs.append(xCs.at(i));
    }
    prunedReps.clear();
    // Reverses the counts back into input order. Example: input reps {4,3,2} become incReps
    // {2,3,4}; removing p = 3 (level 1) gives {2,2,4}, and the output is {4,2,2}.
    for (qsizetype g = incReps.size() - 1; g >= 0; --g)
        prunedReps.append(incReps.at(g));
    return removed;
}

// Appends up to `count` consecutive reversed-view positions starting at `from`, stopping at `n`.
// Each appended position is tagged with `tag` in the parallel `tags` list, so callers can later
// split the subset by level.
void appendLevel(QList<qsizetype> &subset, QList<int> &tags, qsizetype from, qsizetype count, qsizetype n, int tag)
{
    for (qsizetype p = from; p < from + count && p < n; ++p) {
        subset.append(p);
        tags.append(tag);
    }
}

} // namespace

// Divides each residual by its level's mean. It returns 0 on success and -1 when the lengths
// disagree with the counts.
int QuantitativeAnalysis::ApplyWeigtingMean(QList<double> const &values, QList<unsigned char> const &reps,
                                            QList<double> &residuals)
{
    return applyGroupWeighting("ApplyWeigtingMean", values, reps, residuals, Divisor::Mean);
}

// Same as the mean variant, but the divisor is the level's median, which a single extreme
// replicate shifts less.
int QuantitativeAnalysis::ApplyWeigtingRobust(QList<double> const &values, QList<unsigned char> const &reps,
                                              QList<double> &residuals)
{
    return applyGroupWeighting("ApplyWeigtingRobust", values, reps, residuals, Divisor::Median);
}

// Divides each residual by its own value rather than by a level statistic, so `reps` is not read.
int QuantitativeAnalysis::ApplyWeigting(QList<double> const &values, QList<unsigned char> const &reps,
                                        QList<double> &residuals)
{
    Q_UNUSED(reps)
    const qsizetype n = values.size();
    // Only the two lengths are checked, because no level grouping is needed here.
    if (residuals.size() != n) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("ApplyWeigting: values=") + num(static_cast<qint64>(n))
                + QStringLiteral(" and residuals=") + num(static_cast<qint64>(residuals.size()))
                + QStringLiteral(" differ in length");
        });
        return -1;
    }
    QList<double> divisors;
    divisors.reserve(n);
    for (double value : values)
        divisors.append(std::isnan(value) || value >= kMatchEps ? value : kMatchEps);
    for (qsizetype k = 0; k < n; ++k)
        residuals[k] /= divisors.at(k);
    return 0;
}

// Maps a working index back to the input index by looking up its (concentration, response) pair in
// `olMap`. Returns -1, with a critical log, when the index is out of range or the pair is absent.
int QuantitativeAnalysis::GetOutlierIndex(QList<double> const &yResps, QList<double> const &xCs, int idx,
                                          QMap<std::pair<double, double>, int> &olMap)
{
    if (idx < 0 || idx >= xCs.size() || idx >= yResps.size()) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("GetOutlierIndex: Something is terribly wrong with localOLIdx=") + num(idx)
                + QStringLiteral(" outside the standards of length ") + num(static_cast<qint64>(xCs.size()));
        });
        return -1;
    }
    // The lookup uses exact double equality on both members of the pair, so the values must be the
    // very ones stored when the map was built.
    const auto found = olMap.constFind(std::make_pair(xCs.at(idx), yResps.at(idx)));
    if (found == olMap.cend()) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("GetOutlierIndex: Something is terribly wrong with localOLIdx=") + num(idx)
                + QStringLiteral(", xCs[localOLIdx]=") + num(xCs.at(idx)) + QStringLiteral(",yResps[localOLIdx]=")
                + num(yResps.at(idx));
        });
        return -1;
    }
    return found.value();
}

// Same lookup as `GetOutlierIndex`, but on success it also appends the found input index to
// `outliers`. On failure `outliers` is left unchanged.
int QuantitativeAnalysis::UpdateOutlierIndex(QList<double> const &yResps, QList<double> const &xCs, int idx,
                                             QMap<std::pair<double, double>, int> &olMap, QList<int> &outliers)
{
    if (idx < 0 || idx >= xCs.size() || idx >= yResps.size()) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("UpdateOutlierIndex: Something is terribly wrong with localOLIdx=") + num(idx)
                + QStringLiteral(" outside the standards of length ") + num(static_cast<qint64>(xCs.size()));
        });
        return -1;
    }
    const auto found = olMap.constFind(std::make_pair(xCs.at(idx), yResps.at(idx)));
    if (found == olMap.cend()) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("UpdateOutlierIndex: Something is terribly wrong with localOLIdx=") + num(idx)
                + QStringLiteral(", xCs[localOLIdx]=") + num(xCs.at(idx))
                + QStringLiteral(",yResps[localOLIdx]=") + num(yResps.at(idx));
        });
        return -1;
    }
    outliers.append(found.value());
    return found.value();
}

bool QuantitativeAnalysis::IsOutlierVisited(QList<double> const &yResps, QList<double> const &xCs, int idx,
                                            QList<int> &visited, QMap<std::pair<double, double>, int> &olMap)
{
    // A failed lookup returns -1, so the result is then true only if `visited` happens to hold -1.
    return visited.contains(GetOutlierIndex(yResps, xCs, idx, olMap));
}

int QuantitativeAnalysis::FindRepsIndexFromLinearIndex(QList<unsigned char> const &reps, int numSamples, int idx)
{
    // The bound is `numSamples`, not the counts' total, so positions beyond either one give -1.
    if (idx < 0 || idx >= numSamples)
        return -1;
    return levelOf(reps, idx);
}

int QuantitativeAnalysis::FindLinearIndexFromRepIndex(QList<unsigned char> const &reps, int numSamples, int repIdx)
{
    // A negative level maps to the counts' total. When the counts cover `numSamples`, that total
    // is out of range and gives -1. Example: reps {3,2,4} with 9 samples and repIdx 1 give 3.
    const qsizetype start = repIdx >= 0 ? levelStart(reps, repIdx) : sumCounts(reps);
    return start < numSamples ? static_cast<int>(start) : -1;
}

int QuantitativeAnalysis::FindLinearIndexFromConc(QList<double> const &xCs, double conc)
{
    // A negative concentration means "not set" and never matches.
    if (conc < 0)
        return -1;
    for (qsizetype i = 0; i < xCs.size(); ++i) {
        // Returns the first concentration within the tolerance, so later replicates of the same
        // level are never returned.
        if (std::fabs(xCs.at(i) - conc) < kMatchEps)
            return static_cast<int>(i);
    }
    return -1;
}

// Picks the next outlier from the `numCandidates` largest residuals, in the order
// `SortIndexesByValueDescending` returns them. It first looks in the level of `idx`, then in any
// level. It returns -1 when nothing qualifies.
int QuantitativeAnalysis::findNextOutlier(QList<double> const &residuals, QList<unsigned char> const &reps,
                                          QList<unsigned char> const &curReps, QList<int> const &visited, int idx,
                                          int numCandidates)
{
    if (numCandidates <= 0)
        return -1;
    const int n = static_cast<int>(residuals.size());
    const std::vector<std::size_t> order
        = SortIndexesByValueDescending(std::vector<double>(residuals.cbegin(), residuals.cend()));
    const std::size_t considered = std::min<std::size_t>(static_cast<std::size_t>(numCandidates), order.size());

    // A position whose level still keeps more than two replicates.
    auto eligible = [&](int q, int wantedLevel) {
        if (visited.contains(q))
            return false;
        // Levels come from `reps`, but the count that must stay above two comes from `curReps`.
        // This lets callers map with the original layout while respecting what earlier removals
        // have left.
        const int level = FindRepsIndexFromLinearIndex(reps, n, q);
        if (level < 0 || (wantedLevel >= 0 && level != wantedLevel))
            return false;
        // Requiring more than two means a removal still leaves at least two replicates in the
        // level.
        return countOf(curReps, level) > 2;
    };

    // An `idx` outside the residuals disables the same-level pass.
    const int preferred = idx >= 0 && idx < n ? FindRepsIndexFromLinearIndex(reps, n, idx) : -1;
    if (preferred >= 0) {
        for (std::size_t j = 0; j < considered; ++j) {
            if (eligible(static_cast<int>(order[j]), preferred))
                return static_cast<int>(order[j]);
        }
    }
    for (std::size_t j = 0; j < considered; ++j) {
        if (eligible(static_cast<int>(order[j]), -1))
            return static_cast<int>(order[j]);
    }
    return -1;
}

void QuantitativeAnalysis::ReverseXConsYRespsReps(QList<double> const &xCs, QList<double> const &yResps,
                                                  QList<unsigned char> const &reps, QList<double> &incXCs,
                                                  QList<double> &incYResps, QList<unsigned char> &incReps,
                                                  QList<int> &origIdx)
{
    // Outputs are only prepended or appended to, never cleared, so callers must pass empty lists.
    for (unsigned char count : reps)
        incReps.prepend(count);
    const qsizetype n = xCs.size();
    for (qsizetype i = 0; i < n; ++i) {
        incXCs.prepend(xCs.at(i));
        // `origIdx` maps a reversed position to an input index: for 4 samples it is {3,2,1,0}.
        origIdx.append(static_cast<int>(n - 1 - i));
    }
    for (double y : yResps)
        incYResps.prepend(y);
}

int QuantitativeAnalysis::FindAcceptableLLOQ(QList<double> const &xCs, QList<unsigned char> const &reps,
                                             int stdPts, double &acceptableLLOQ)
{
    if (sumCounts(reps) != xCs.size()) {
        acceptableLLOQ = -1;
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("foundAcceptableLLOQ: replicate counts summing to ") + num(sumCounts(reps))
                + QStringLiteral(" do not cover the concentrations=") + num(static_cast<qint64>(xCs.size()))
                + QStringLiteral(", std_pts=") + num(stdPts);
        });
        return -1;
    }

    QList<double> incXCs;
    QList<double> incAgain;
    QList<unsigned char> incReps;
    QList<int> origIdx;
    // Concentrations are passed twice only to fill the signature; `incAgain` is discarded.
    ReverseXConsYRespsReps(xCs, xCs, reps, incXCs, incAgain, incReps, origIdx);

    // Without a second level there is nothing to compare against: -1 makes
    // every LLOQ unacceptable.
    const int lowestCount = incReps.isEmpty() ? 0 : incReps.first();
    // The target is the first position of the second reversed level, which is the input index n -
    // 1 - lowestCount. Example: input reps {2,3,3} reverse to {3,3,2}, so the target is position
    // 3, which is input index 4 of 8.
    const int target = lowestCount < incXCs.size() ? lowestCount : -1;
    acceptableLLOQ = target >= 0 ? incXCs.at(target) : -1;

    logWith(AlgLog::Info, [&] {
        return QStringLiteral("foundAcceptableLLOQ: targetLLOQIdx=") + num(target)
            + QStringLiteral(",incCs[targetLLOQIdx]=") + num(acceptableLLOQ) + QStringLiteral(", std_pts=")
            + num(stdPts);
    });
    return 0;
}

// A negative current LLOQ is never accepted. Otherwise it passes when it is at most the acceptable
// LLOQ, or lies within `kMatchEps` above it.
bool QuantitativeAnalysis::CheckCurLLOQForAcceptance(double curLLOQ, double acceptableLLOQ)
{
    return curLLOQ >= 0 && (curLLOQ <= acceptableLLOQ || std::fabs(curLLOQ - acceptableLLOQ) < kMatchEps);
}

int QuantitativeAnalysis::pruneReplicatesAroundCurrentLLOQ(QList<double> const &yResps, QList<double> const &xCs,
                                                           QList<unsigned char> const &reps, double curLLOQ,
                                                           QList<double> &prunedYResps, QList<double> &prunedXCs,
                                                           QList<unsigned char> &prunedReps)
{
    if (!standardsCovered(yResps, xCs, reps)) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("pruneReplicatesAroundCurrentLLOQ: standards of ") + num(static_cast<qint64>(xCs.size()))
                + QStringLiteral(" concentrations and ") + num(static_cast<qint64>(yResps.size()))
                + QStringLiteral(" responses are not covered by replicate counts summing to ")
                + num(sumCounts(reps));
        });
        return -1;
    }
    // A missing LLOQ, or one exactly equal to the first input concentration, is handled by the
    // top-of-curve routine instead.
    if (curLLOQ < 0 || curLLOQ == xCs.first())
        return pruneReplicatesAtTOC(yResps, xCs, reps, curLLOQ, prunedYResps, prunedXCs, prunedReps);

    QList<double> incXCs;
    QList<double> incYResps;
    QList<unsigned char> incReps;
    QList<int> origIdx;
    ReverseXConsYRespsReps(xCs, yResps, reps, incXCs, incYResps, incReps, origIdx);
    const qsizetype n = incXCs.size();

    int r = -1;
    qsizetype k = -1;
    // `k` is the first reversed position matching the LLOQ, and `r` is its level.
    locateLLOQ(incXCs, incReps, curLLOQ, r, k);

    // Only level r - 1 is pruned below, so it must keep more than two replicates.
    if (r >= 1 && incReps.at(r - 1) <= 2) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("pruneReplicatesAroundCurrentLLOQ: Not able to find next local outliers for repIdx=")
                + num(r) + QStringLiteral(", reps[repIdx]=") + num(countOf(incReps, r))
                + QStringLiteral(",reps[repIdx-1]=") + num(countOf(incReps, r - 1)) + QStringLiteral(", LLOQ=")
                + num(curLLOQ) + QStringLiteral(", linearLLOQIdx=") + num(static_cast<qint64>(k));
        });
        return -1;
    }
    // Built only for the log.
    auto byDesign = [&] {
        return QStringLiteral("pruneReplicatesAroundCurrentLLOQ: It should find one by design, so fix it! reps[repIdx]=")
            + num(countOf(incReps, r)) + QStringLiteral(", reps[leftIdx]=") + num(countOf(incReps, r - 1));
    };
    // When r is 0, there is no level r - 1 to choose from.
    if (r <= 0) {
        logWith(AlgLog::Critical, byDesign);
        return -1;
    }

    QList<qsizetype> subset;
    QList<int> tags;
    // The subset is level r - 1 in full, level r from `k`, and level r + 1 when it exists, all
    // clipped at `n`. The line is fitted through all of them.
    appendLevel(subset, tags, levelStart(incReps, r - 1), incReps.at(r - 1), n, r - 1);
    appendLevel(subset, tags, k, incReps.at(r), n, r);
    if (r + 1 < incReps.size())
        appendLevel(subset, tags, levelStart(incReps, r + 1), incReps.at(r + 1), n, r + 1);
    const QList<double> residuals = lineResiduals(subset, incXCs, incYResps);

    // Level r - 1 comes first in the subset.
    const qsizetype m = incReps.at(r - 1);
    // Candidates come only from level r - 1, but they are judged against the line through all
    // neighbouring levels.
    const qsizetype chosen = chooseInLevel(subset.mid(0, m), residuals.mid(0, m), incYResps);
    if (chosen < 0) {
        logWith(AlgLog::Critical, byDesign);
        return -1;
    }
    // The returned value is an index into the `yResps`/`xCs` given here, not into the caller's
    // original standards.
    return removeSample(chosen, incReps, origIdx, yResps, xCs, prunedYResps, prunedXCs, prunedReps);
}

int QuantitativeAnalysis::pruneReplicatesAtTOC(QList<double> const &yResps, QList<double> const &xCs,
                                               QList<unsigned char> const &reps, double curLLOQ,
                                               QList<double> &prunedYResps, QList<double> &prunedXCs,
                                               QList<unsigned char> &prunedReps)
{
    if (!standardsCovered(yResps, xCs, reps)) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("pruneReplicatesAtTOC: standards of ") + num(static_cast<qint64>(xCs.size()))
                + QStringLiteral(" concentrations and ") + num(static_cast<qint64>(yResps.size()))
                + QStringLiteral(" responses are not covered by replicate counts summing to ")
                + num(sumCounts(reps));
        });
        return -1;
    }

    QList<double> incXCs;
    QList<double> incYResps;
    QList<unsigned char> incReps;
    QList<int> origIdx;
    ReverseXConsYRespsReps(xCs, yResps, reps, incXCs, incYResps, incReps, origIdx);
    const qsizetype n = incXCs.size();
    // `highest` is the last reversed level, which is also where `locateLLOQ` falls back when the
    // LLOQ is unknown.
    const int highest = static_cast<int>(incReps.size()) - 1;

    int r = -1;
    qsizetype k = -1;
    locateLLOQ(incXCs, incReps, curLLOQ, r, k);

    // Both lower levels are too small to prune. Level r is still tried below when they are not, so
    // this is the only early give-up.
    if (r >= 2 && incReps.at(r - 1) <= 2 && incReps.at(r - 2) <= 2) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("pruneReplicatesAtTOC: Not able to find next local outliers for repIdx=") + num(r)
                + QStringLiteral(", reps[repIdx]=") + num(countOf(incReps, r)) + QStringLiteral(",reps[repIdx-1]=")
                + num(countOf(incReps, r - 1)) + QStringLiteral(",reps[repIdx-2]=")
                + num(countOf(incReps, r - 2)) + QStringLiteral(", LLOQ=") + num(curLLOQ)
                + QStringLiteral(", linearLLOQIdx=") + num(static_cast<qint64>(k));
        });
        return -1;
    }
    // Built only for the log.
    auto byDesign = [&] {
        return QStringLiteral("pruneReplicatesAtTOC: It should find one by design, so fix it! ")
            + QStringLiteral("reps[repIdx]=") + num(countOf(incReps, r)) + QStringLiteral(", reps[leftIdx]=")
            + num(countOf(incReps, r - 1)) + QStringLiteral(", reps[leftleftIdx]=") + num(countOf(incReps, r - 2));
    };

    QList<qsizetype> subset;
    QList<int> tags;
    // Level r - 2 joins the fit only when r is the last reversed level, so on other levels the r -
    // 2 pass below finds no tagged positions.
    if (r >= 2 && r == highest)
        appendLevel(subset, tags, levelStart(incReps, r - 2), incReps.at(r - 2), n, r - 2);
    if (r >= 1)
        appendLevel(subset, tags, levelStart(incReps, r - 1), incReps.at(r - 1), n, r - 1);
    if (r >= 0)
        appendLevel(subset, tags, k, incReps.at(r), n, r);
    const QList<double> residuals = lineResiduals(subset, incXCs, incYResps);

    // The top level first, then the ones below it.
    for (int level : {r, r - 1, r - 2}) {
        if (level < 0)
            continue;
        QList<qsizetype> positions;
        QList<double> levelResiduals;
        for (qsizetype j = 0; j < subset.size(); ++j) {
            if (tags.at(j) == level) {
                positions.append(subset.at(j));
                levelResiduals.append(residuals.at(j));
            }
        }
        // Fewer than three tagged positions would leave under two after a removal, so that level
        // is skipped.
        if (positions.size() < 3)
            continue;
        const qsizetype chosen = chooseInLevel(positions, levelResiduals, incYResps);
        // `chooseInLevel` returns -1 only when every residual is not a number. The search then
        // stops instead of trying lower levels.
        if (chosen < 0)
            break;
        return removeSample(chosen, incReps, origIdx, yResps, xCs, prunedYResps, prunedXCs, prunedReps);
    }
    logWith(AlgLog::Critical, byDesign);
    return -1;
}
