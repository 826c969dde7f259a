#pragma once

#include "QuantitativeAnalysisRecords.h"

#include <QList>

// A concentration, recovery or concentration statistic with its verdict, as
// the curve-fitting adapter returns it. The flags are the library's, one per
// estimated response.
struct ConcentrationEstimate
{
    bool valid = true;
    double value = 0.0;
    QList<FittedConcFlag> fittedConcFlags;
    QList<BackCalcFlag> backCalcFlags;
};
