#pragma once

#include "fitwell_export.h"

#include <QList>
#include <QMap>
#include <QString>

class CurveFit;
struct SuitabilityTesting;

// Parallelism and relative potency of two fitted standard curves, tested on
// the standards each model cached at its last fit. Stateless; the operations
// read the two models, the algorithm configuration and the log, and write
// only the caller's record.
class FITWELL_EXPORT CurveSimilarity
{
public:
    // Looks both identifiers up in curveFits (reference first). 0 when the test
    // ran, -1 when the pair cannot be tested, -2 when an identifier names no model.
    static int assessCurvesSimilarity(QMap<QString, CurveFit *> const &curveFits, QString refId, QString testId,
                                      double &relativePotency, SuitabilityTesting &result);
    // 0 when the parallelism decision was made, -1 when the pair cannot be tested.
    static int testEquivalenceSimilarity(CurveFit *reference, CurveFit *test, SuitabilityTesting &result);

    // Trims both segments to the run of groups on which their log-log slopes
    // differ least; always 0.
    static int SelectLinearRange(int minGroups, QList<unsigned char> &refCounts, QList<double> &refX,
                                 QList<double> &refY, QList<unsigned char> &testCounts, QList<double> &testX,
                                 QList<double> &testY);
    // Interval for |slope1 - slope2|, centred on it; always 0.
    static int FindConfIntervalSlopeDiff(QList<double> const &x1, QList<double> const &y1, double slope1,
                                         QList<double> const &x2, QList<double> const &y2, double slope2,
                                         double &lower, double &upper);
    // Variances of the intercepts and slopes of two fitted lines; always 0.
    static int CalculateVarianceOfEstimators(QList<double> const &x1, QList<double> const &y1, double a1, double b1,
                                             QList<double> const &x2, QList<double> const &y2, double a2, double b2,
                                             double &varA1, double &varB1, double &varA2, double &varB2);
};
