/*
 * Runs the automatic fit and the outlier search through OutlierSearch, choosing the rising
 * direction for ordinary standards and the falling one for competitive standards. The rising entry
 * points first make a trial competitive fit and hand competitive standards to their twins. The CIA
 * entry points skip that trial. autoFit lets the search pick the model and keep it under scID.
 * findOutliers refits the caller's type and returns only the outlier positions. Each helper copies
 * the caller's outputs into the search's Outputs and copies them back afterwards.
 */
#include "QuantitativeAnalysis.h"

#include "OutlierSearch.h"

#include <limits>

namespace {

// One automatic fit: the search's outputs start as the caller's and go back
// to the caller whatever the status, as a failure part way leaves them.
int autoFit(QuantitativeAnalysis &qa, OutlierSearch::Direction direction, SearchMessages const &messages,
            QString const &scID, QList<double> const &yResps, QList<double> const &xCs,
            QList<unsigned char> const &reps, int nPoints, SCTypes &scFittedType, QList<QPointF> &curve,
            QList<int> &outliers, double &RSquared, double &LLOQ, double &slopeCurve, double &LOD)
{
    // The caller's type, curve and outliers seed the search; the figures start at -1 so the search
    // never reads values left by the caller.
    OutlierSearch::Outputs out;
    out.type = scFittedType;
    out.curve = curve;
    out.outliers = outliers;
    out.figures.rSquared = -1;
    out.figures.lloq = -1;
    // The falling fit has always started its slope at infinity.
    out.figures.slope
        = direction == OutlierSearch::Direction::Rising ? -1 : std::numeric_limits<double>::infinity();
    out.figures.lod = -1;
    // The search reads the standard lists by reference and runs with the caller's facade, whose
    // m_curveFits holds its working curves.
    OutlierSearch search(qa, direction, OutlierSearch::Refit::SelectModel, messages, yResps, xCs, reps);
    // The status is returned unchanged, and every output below is copied back whether or not the
    // run succeeded.
    const int status = search.run(scID, scFittedType, nPoints, out);
    scFittedType = out.type;
    curve = out.curve;
    outliers = out.outliers;
    RSquared = out.figures.rSquared;
    LLOQ = out.figures.lloq;
    slopeCurve = out.figures.slope;
    LOD = out.figures.lod;
    return status;
}

int findOutliers(QuantitativeAnalysis &qa, OutlierSearch::Direction direction, SearchMessages const &messages,
                 QList<double> const &yResps, QList<double> const &xCs, QList<unsigned char> const &reps,
                 SCTypes type, QList<int> &outliers)
{
    OutlierSearch::Outputs out;
    out.outliers = outliers;
    // FitCallerType refits the given type instead of choosing among the candidate tables.
    OutlierSearch search(qa, direction, OutlierSearch::Refit::FitCallerType, messages, yResps, xCs, reps);
    // No identifier and a fixed 50 curve points are used: only out.outliers goes back to the
    // caller, and figures and curve are dropped.
    const int status = search.run(QString(), type, 50, out);
    outliers = out.outliers;
    return status;
}

} // namespace

int QuantitativeAnalysis::autoFitStandardCurve(QString scID, QList<double> const &yResps, QList<double> xCs,
                                               QList<unsigned char> reps, int nPoints, SCTypes &scFittedType,
                                               QList<QPointF> &curve, QList<int> &outliers, double &RSquared,
                                               double &LLOQ, double &slopeCurve, double &LOD)
{
    // A trial that succeeds with both slopes negative sends the standards to the competitive twin;
    // a successful trial also leaves its model kept under the trial identifier.
    if (checkCompetitativeAssay(yResps, xCs, reps))
        return autoFitStandardCurveCIA(scID, yResps, xCs, reps, nPoints, scFittedType, curve, outliers, RSquared,
                                       LLOQ, slopeCurve, LOD);
    return autoFit(*this, OutlierSearch::Direction::Rising, SearchMessages::risingAutoFit(), scID, yResps, xCs,
                   reps, nPoints, scFittedType, curve, outliers, RSquared, LLOQ, slopeCurve, LOD);
}

int QuantitativeAnalysis::autoFitStandardCurveCIA(QString scID, QList<double> const &yResps, QList<double> xCs,
                                                  QList<unsigned char> reps, int nPoints, SCTypes &scFittedType,
                                                  QList<QPointF> &curve, QList<int> &outliers, double &RSquared,
                                                  double &LLOQ, double &slopeCurve, double &LOD)
{
    // No trial fit here: the caller has already decided the standards fall.
    return autoFit(*this, OutlierSearch::Direction::Falling, SearchMessages::fallingAutoFit(), scID, yResps, xCs,
                   reps, nPoints, scFittedType, curve, outliers, RSquared, LLOQ, slopeCurve, LOD);
}

int QuantitativeAnalysis::identifyCurveOutliers(QList<double> const &yResps, QList<double> xCs,
                                                QList<unsigned char> reps, SCTypes type, QList<int> &outliers)
{
    // The same trial as in autoFitStandardCurve decides the direction of the outlier search.
    if (checkCompetitativeAssay(yResps, xCs, reps))
        return identifyCurveOutliersCIA(yResps, xCs, reps, type, outliers);
    return findOutliers(*this, OutlierSearch::Direction::Rising, SearchMessages::risingOutliers(), yResps, xCs,
                        reps, type, outliers);
}

int QuantitativeAnalysis::identifyCurveOutliersCIA(QList<double> const &yResps, QList<double> xCs,
                                                   QList<unsigned char> reps, SCTypes type, QList<int> &outliers)
{
    // The caller's type is refitted in the falling direction, with the falling search's messages.
    return findOutliers(*this, OutlierSearch::Direction::Falling, SearchMessages::fallingOutliers(), yResps, xCs,
                        reps, type, outliers);
}
