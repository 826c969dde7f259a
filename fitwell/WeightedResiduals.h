#pragma once

#include <QList>
#include <QString>

class QuantitativeAnalysis;

// The weighted-residual test of the outlier searches: each standard's
// residual from the fitted curve divided by its level's mean response, the
// upper quartile fence Q3 + 1.5 (Q3 - Q1) of those values, and the standards
// beyond it. Only finite weighted residuals enter the quartiles and only
// they can be candidates: a level of zero mean response gives infinities or
// not-a-number values that would otherwise corrupt the ordering. Internal to
// the library; one per search.
class WeightedResiduals
{
public:
    // -1 when the weighting refuses the lists (nothing else is then set).
    int compute(QuantitativeAnalysis &qa, QList<double> const &yResps, QList<unsigned char> const &reps,
                QList<double> const &fitted);

    // Candidates ordered by decreasing weighted residual.
    QList<int> candidatesLargestFirst() const;

    // How many standards a search may leave out, from its count of non-blank
    // standards: at most a quarter (rounded up) in all; the global pass tries
    // a tenth (rounded down) but no more than there are candidates; pruning
    // gets the rest, also what the global pass then skips.
    struct Budgets {
        int maxRemovals = 0;
        int global = 0;
        int local = 0;
    };
    Budgets budgets(int nonblank) const;

    // The global removal: the first `tries` candidates, largest first, each
    // only while its level (by the caller's counts reps) still holds three in
    // workReps, which loses one per removal. A skipped candidate uses up its
    // try. The removed positions, in removal order.
    QList<int> removeLargest(QuantitativeAnalysis &qa, QList<unsigned char> const &reps, int numPoints, int tries,
                             QList<unsigned char> &workReps) const;

    // The fence, quartiles and candidates, then every standard with its
    // fitted response and weighted residual: one log line.
    QString dump(QList<double> const &xCs, QList<double> const &yResps, QList<double> const &fitted) const;

    QList<double> weighted;
    QList<int> candidates; // increasing index
    double q1 = 0;
    double q3 = 0;
    double median = 0;
    double mean = 0;
    double fence = 0;
};
