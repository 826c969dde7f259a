#include "CandidateChoice.h"

#include <cmath>

namespace {

// Sums CV + |recovery - 100| of both candidates over the levels above the
// LLOQ level, walking down from the highest standard the leading fit sorted. The fits' levels run
// upwards while the caller's counts run downwards, so level l spans the
// caller's count at L - 1 - l. The walk stops at the LLOQ's concentration or
// where any list ends.
void scoreLevelsAboveLLOQ(CandidateChoice::Figures const &a, CandidateChoice::Figures const &k,
                          QList<unsigned char> const &reps, double &sumA, double &sumK)
{
    QList<double> const &sortedConcs = a.sortedConcs;
    sumA = 0;
    sumK = 0;
    const qsizetype levels = reps.size();
    qsizetype p = sortedConcs.size() - 1;
    for (qsizetype l = a.cvList.size() - 1; l >= 0; --l) {
        const qsizetype countPos = levels - 1 - l;
        if (p < 0 || l >= a.recoveryList.size() || l >= k.cvList.size() || l >= k.recoveryList.size()
            || countPos < 0)
            break;
        if (sortedConcs.at(p) == a.lloq)
            break;
        sumA += a.cvList.at(l) + std::fabs(a.recoveryList.at(l) - 100);
        sumK += k.cvList.at(l) + std::fabs(k.recoveryList.at(l) - 100);
        p -= reps.at(countPos);
    }
}

} // namespace

int CandidateChoice::choose(QList<Figures> const &candidates, QList<unsigned char> const &reps)
{
    int chosen = -1;
    double best = 1e10;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const double lloq = candidates.at(i).lloq;
        if (lloq >= 0 && lloq < best) {
            best = lloq;
            chosen = static_cast<int>(i);
        }
    }
    if (chosen < 0)
        return -1;

    // Only the first tie is judged.
    for (qsizetype k = 0; k < candidates.size(); ++k) {
        if (k == chosen || !(candidates.at(k).lloq >= 0) || candidates.at(k).lloq != best)
            continue;
        Figures const &a = candidates.at(chosen);
        Figures const &tie = candidates.at(k);
        double sumA = 0;
        double sumK = 0;
        scoreLevelsAboveLLOQ(a, tie, reps, sumA, sumK);
        if (std::isnan(sumA) || std::isnan(sumK) || sumA < sumK)
            return chosen;
        if (sumA > sumK)
            return static_cast<int>(k);
        return tie.rSquared > a.rSquared ? static_cast<int>(k) : chosen;
    }
    return chosen;
}
