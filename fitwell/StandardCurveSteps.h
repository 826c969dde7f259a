#pragma once

#include "AlgLog.h"
#include "QuantitativeAnalysisRecords.h"
#include "Utils.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Steps that the direct and the competitive standard-curve fits of the facade
// take alike.
namespace StandardCurveSteps {

// A statistics step that failed: its Fatal line, or the step alone on
// standard error when no log exists.
inline void reportFailedStep(const char *step, int type, QString const &scID)
{
    if (AlgLog::isOpen()) {
        AlgLog::logWith(AlgLog::Fatal, [&] {
            return QLatin1String(step) + QStringLiteral(": ") + AlgLog::num(type) + QStringLiteral(" for scID=")
                + scID;
        });
    } else {
        std::fprintf(stderr, "%s.\n", step);
        std::fflush(stderr);
    }
}

// Sizes curvePoints to numPoints and spreads their concentrations from
// below lo (the lowest standard above the blanks) to hi: linearly for the
// straight line, by whole decades otherwise. Existing points keep their
// responses until overwritten. False when no points are asked for.
inline bool placeCurvePoints(QList<QPointF> &curvePoints, int numPoints, double lo, double hi, SCTypes scType)
{
    curvePoints.resize(std::max(numPoints, 0));
    if (numPoints <= 0)
        return false;
    QList<double> xs(numPoints, 0.0);
    Utils utils;
    if (scType == SC_Linear)
        utils.linearSpace(lo, 1.15 * hi, numPoints, xs);
    else
        utils.logSpace(std::floor(std::log10(lo)), std::ceil(std::log10(hi)), numPoints, xs);
    xs[0] *= 0.75;
    for (int i = 0; i < numPoints; ++i)
        curvePoints[i].setX(xs.at(i));
    return true;
}

} // namespace StandardCurveSteps
