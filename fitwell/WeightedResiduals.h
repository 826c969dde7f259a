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
