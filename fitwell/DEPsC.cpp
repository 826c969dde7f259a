/*
 * Validates and sorts the standards once into SortedStandards, and each blend then works on that
 * copy. levelRatios gives each level's mean EP/DE, a search picks the mid level, and
 * midLevelValues reads that level's concentration, ratio and mean EP. Each sample is then blended
 * by comparing its concentration with the mid concentration. Output lists are appended to, not
 * cleared. On invalid input a blend returns -1 before touching any output except
 * firstNonblankConc.
 */
#include "DEPsC.h"

#include "FitBasics.h"
#include "StatSummary.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {


// The standards in ascending-concentration order, as every blend starts.
struct SortedStandards {
    QList<double> des;
    QList<double> eps;
    QList<double> concs;
    QList<unsigned char> counts;   // ascending level order
    QList<qsizetype> levelStarts;
    // Stays 100000 when no concentration is positive.
    double smallestPositive = 100000;
};

bool sortStandards(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                   QList<unsigned char> const &numReps, SortedStandards &sorted)
{
    const qsizetype n = concs.size();
    qint64 total = 0;
    for (unsigned char c : numReps)
        total += c;
    // Rejects the input unless there is at least one sample, DEs and EPs cover every
    // concentration, and the counts add up to exactly that number.
    if (n == 0 || DEs.size() < n || EPs.size() < n || total != n)
        return false;

    sorted.concs = concs;
    std::sort(sorted.concs.begin(), sorted.concs.end());
    // DEs and EPs are gathered in this order, so it must list the samples by ascending
    // concentration to keep them paired with sorted.concs.
    const std::vector<std::size_t> positions = SortIndexesByValue(std::vector<double>(concs.cbegin(), concs.cend()));

    for (double c : std::as_const(sorted.concs)) {
        if (c > 0) {
            sorted.smallestPositive = c;
            break;
        }
    }
    // Zero concentrations would put the logarithmic fits at minus infinity.
    const double zeroReplacement = std::min(0.001, sorted.smallestPositive / 100);
    for (double &c : sorted.concs) {
        if (c == 0)
            c = zeroReplacement;
    }

    sorted.des.reserve(n);
    sorted.eps.reserve(n);
    for (std::size_t position : positions) {
        sorted.des.append(DEs.at(static_cast<qsizetype>(position)));
        sorted.eps.append(EPs.at(static_cast<qsizetype>(position)));
    }

    // The counts arrive highest level first; the samples are now lowest first.
    sorted.counts.reserve(numReps.size());
    // Example: counts {3, 3, 2} become {2, 3, 3} with starts {0, 2, 5}; this matches the samples
    // only if the counts list the levels by descending concentration.
    for (auto it = numReps.crbegin(); it != numReps.crend(); ++it)
        sorted.counts.append(*it);
    qsizetype start = 0;
    for (unsigned char c : std::as_const(sorted.counts)) {
        sorted.levelStarts.append(start);
        start += c;
    }
    return true;
}

void appendSorted(SortedStandards const &sorted, QList<double> &sortedDEs, QList<double> &sortedEPs,
                  QList<unsigned char> &outNumReps)
{
    sortedDEs.append(sorted.des);
    sortedEPs.append(sorted.eps);
    outNumReps.append(sorted.counts);
}

// Mean EP / DE of each level; not a number for a level without samples.
QList<double> levelRatios(SortedStandards const &sorted)
{
    QList<double> ratios;
    ratios.reserve(sorted.counts.size());
    for (qsizetype k = 0; k < sorted.counts.size(); ++k) {
        const qsizetype start = sorted.levelStarts.at(k);
        const int count = sorted.counts.at(k);
        double sum = 0;
        for (qsizetype j = start; j < start + count; ++j)
            sum += sorted.eps.at(j) / (sorted.des.at(j) + 1e-8);
        // A NaN ratio fails every < comparison, so no search ever chooses a level without samples.
        ratios.append(count > 0 ? sum / count : kNaN);
    }
    return ratios;
}

// Mid concentration, ratio and mean EP of the chosen level (-1: none chosen,
// then level 0 stands in and the ratio keeps its starting bound).
void midLevelValues(SortedStandards const &sorted, int chosen, double best, double &mConc, double &mRatio,
                    double &mDEP)
{
    const int level = chosen > 0 ? chosen : 0;
    const qsizetype u = chosen > 0 ? sorted.levelStarts.at(chosen) : 0;
    mConc = sorted.concs.at(u);
    mRatio = best;
    // A level of count 0 has no EP mean, so mDEP is 0.
    const int count = level < sorted.counts.size() ? sorted.counts.at(level) : 0;
    if (count == 0) {
        mDEP = 0;
        return;
    }
    double sum = 0;
    for (qsizetype j = u; j < u + count; ++j)
        sum += sorted.eps.at(j);
    mDEP = sum / count;
}

} // namespace

DEPsC::DEPsC() = default;

DEPsC::~DEPsC() = default;

int DEPsC::BlendStdDEP(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                       QList<unsigned char> const &numReps, QList<double> &sortedDEs, QList<double> &sortedEPs,
                       QList<double> &blendedDEPs, QList<double> &sortedConcs, QList<unsigned char> &outNumReps,
                       double &mConc, double &mRatio, double &mDEP)
{
    SortedStandards sorted;
    if (!sortStandards(DEs, EPs, concs, numReps, sorted))
        return -1;
    appendSorted(sorted, sortedDEs, sortedEPs, outNumReps);

    const QList<double> ratios = levelRatios(sorted);
    const int levels = static_cast<int>(sorted.counts.size());
    // Up to 6 levels, all are searched; 7 or 8 levels skip the two lowest; 9 or more skip the
    // three lowest and the highest. Example: 10 levels search levels 3 to 8.
    const int first = levels <= 6 ? 0 : (levels <= 8 ? 2 : 3);
    const int last = levels <= 8 ? levels - 1 : levels - 2;
    double best = 1e7;
    int chosen = -1;
    for (int i = first; i <= last; ++i) {
        // The comparison comes before the saturation check, so the level that stops the search can
        // still be chosen.
        if (ratios.at(i) < best) {
            best = ratios.at(i);
            chosen = i;
        }
        // Saturated DE counts end the search (the level number indexes the samples).
        if (i < sorted.des.size() && sorted.des.at(i) > 600000)
            break;
    }
    midLevelValues(sorted, chosen, best, mConc, mRatio, mDEP);

    for (qsizetype j = 0; j < sorted.concs.size(); ++j) {
        const double c = sorted.concs.at(j);
        // Example: mConc 1 and mRatio 0.5 turn a sample at 0.5 with DE 200 into 100, while a
        // sample at 1 keeps its EP.
        blendedDEPs.append(mConc > c ? sorted.des.at(j) * mRatio : sorted.eps.at(j));
        sortedConcs.append(c);
    }
    return 0;
}

int DEPsC::BlendStdDEPStrict(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                             QList<unsigned char> const &numReps, QList<double> &sortedDEs,
                             QList<double> &sortedEPs, QList<double> &blendedDEPs, QList<double> &sortedConcs,
                             QList<unsigned char> &outNumReps, double &mConc, double &mRatio, double &mDEP)
{
    SortedStandards sorted;
    if (!sortStandards(DEs, EPs, concs, numReps, sorted))
        return -1;
    appendSorted(sorted, sortedDEs, sortedEPs, outNumReps);

    const QList<double> ratios = levelRatios(sorted);
    // Searches every level; with no ratio below 1e10, chosen stays -1.
    double best = 1e10;
    int chosen = -1;
    for (int i = 0; i < ratios.size(); ++i) {
        if (ratios.at(i) < best) {
            best = ratios.at(i);
            chosen = i;
        }
    }
    midLevelValues(sorted, chosen, best, mConc, mRatio, mDEP);

    for (qsizetype j = 0; j < sorted.concs.size(); ++j) {
        const double c = sorted.concs.at(j);
        // At or below, so the mid level itself takes the scaled DE, unlike BlendStdDEP.
        blendedDEPs.append(mConc >= c ? sorted.des.at(j) * mRatio : sorted.eps.at(j));
        sortedConcs.append(c);
    }
    return 0;
}

int DEPsC::BlendStdDEsOnly(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                           QList<unsigned char> const &numReps, QList<double> &sortedDEs, QList<double> &sortedEPs,
                           QList<double> &blendedDEPs, QList<double> &sortedConcs,
                           QList<unsigned char> &outNumReps, double &mConc, double &mRatio, double &mDEP,
                           double &firstNonblankConc)
{
    SortedStandards sorted;
    if (!sortStandards(DEs, EPs, concs, numReps, sorted)) {
        firstNonblankConc = 100000;
        return -1;
    }
    appendSorted(sorted, sortedDEs, sortedEPs, outNumReps);

    firstNonblankConc = sorted.smallestPositive;
    mRatio = 1;
    // mRatio 1 with the top concentration as mConc stands for a blend in which every sample keeps
    // its DE.
    mConc = sorted.concs.last();
    mDEP = 0;
    for (qsizetype i = 0; i < concs.size(); ++i)
        mDEP = std::max(mDEP, DEs.at(i));
    blendedDEPs.append(sorted.des);
    sortedConcs.append(sorted.concs);
    return 0;
}

int DEPsC::FindReplicates(QList<double> &values)
{
    // Compares doubles for exact equality; an empty list returns 1. Example: {1, 1, 2, 2, 3} has
    // runs of 2, 2 and 1 and fails on the third run.
    qsizetype expected = -1;
    qsizetype i = 0;
    while (i < values.size()) {
        qsizetype run = 1;
        while (i + run < values.size() && values.at(i + run) == values.at(i))
            ++run;
        if (expected < 0) {
            expected = run;
        } else if (run != expected) {
            std::printf("Failed: replicates of standard samples is not constant %lld vs %lld\n",
                        static_cast<long long>(run), static_cast<long long>(expected));
            std::fflush(stdout);
            return -1;
        }
        i += run;
    }
    return 1;
}
