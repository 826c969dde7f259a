/*
 * Fits and inverts the competitive-assay logistic, with E fixed at 1 unless the class-wide type is
 * the five-parameter one. FitLogisticCurves seeds the simplex through startLogisticFit, runs the
 * restarted simplex on nm_lc_func and copies the fitted curve into the members. Evaluation and
 * inversion then go through CompetitiveLogistic. The objective and the least-squares residuals
 * share ciaLogisticCurveAt and one cache, and they read only class-wide data, so one fit runs at a
 * time.
 */
#include "CurveFitCIALogistic.h"

#include "CompetitiveLogistic.h"
#include "AlgLog.h"
#include "ObjectiveCache.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

// These are class-wide copies, shared by every instance and overwritten by each fit.
QList<double> CurveFitCIALogistic::g_yWeights;
double CurveFitCIALogistic::g_lowestBottom = 0;
// The type starts at the four-parameter value, so a fit before any Initialization fits four
// parameters.
SCTypes CurveFitCIALogistic::g_scType = SC_CIA4PL;

CurveFitCIALogistic::CurveFitCIALogistic()
    : m_bottom(0)
    , m_top(0)
    , m_ec50(0)
    , m_slope(0)
    , m_asym(1)
{
    m_scType = SC_CIA4PL;
}

CurveFitCIALogistic::~CurveFitCIALogistic() = default;

int CurveFitCIALogistic::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    // The type is class-wide, so this call also sets the width of the next fit of every other
    // instance.
    g_scType = scType;
    return 0;
}

namespace {

// The cache of nm_lc_func, shared with the residuals of the least-squares
// polish.
ObjectiveCache &ciaLogisticCache()
{
    // A function-local static, so the objective and the residuals work on the same cache.
    static ObjectiveCache cache;
    return cache;
}

// The curve at every standard for p, the one curve code of the objective and
// the residuals; 10^p0 into offset.
const double *ciaLogisticCurveAt(double const *p, double &offset)
{
    offset = powerOfTen(p[0]);
    // A is the lowest bottom plus 10^p0, which keeps it above g_lowestBottom for any p0.
    const double a = CurveFitCIALogistic::g_lowestBottom + offset;
    const bool five = CurveFitCIALogistic::g_scType == SC_CIA5PL;
    // Nothing is added to x: the cache keeps log x.
    ObjectiveCache &cache = ciaLogisticCache();
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitCIALogistic::g_yWeights,
                  ObjectiveCache::Basis::ResponseFrom03, 0.0);
    // The arguments follow the parameter order (log offset, B, C, D[, E]); in the four-parameter
    // case E is passed as 1.
    return cache.fallingCurve(a, p[1], p[2], p[3], five ? p[4] : 1.0, !five);
}

} // namespace

double CurveFitCIALogistic::nm_lc_func(double *p)
{
    double offset = 0;
    const double *f = ciaLogisticCurveAt(p, offset);
    const double sum = ciaLogisticCache().weightedSquares(f, g_yDEPp.constData());
    // The weighted sum of squares is returned as it is.
    return sum;
}

int CurveFitCIALogistic::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs,
                                           double mConc, double mRatio, double mDEP)
{
    // This sets the parameter count to 5 or 4 and decides whether an asymmetry index 4 exists. In
    // the index pairs below, -1 marks no second component or no E.
    const bool five = g_scType == SC_CIA5PL;
    // (log offset, B, C, D[, E])
    const LogisticModel model{"CurveFitCIALogistic", WeightBasis::LevelMean, true, five ? 5 : 4, 3, 1,
                              {2, -1}, {1, -1}, {five ? 4 : -1, -1}, five, &CurveFitCIALogistic::nm_lc_func,
                              nullptr, &g_yWeights, &g_lowestBottom,
                              &leastSquaresTerms<ciaLogisticCurveAt, ciaLogisticCache>};
    LogisticStart start;
    // On failure the fit returns -1 with the members unchanged.
    if (startLogisticFit(model, responses, concs, mConc, mRatio, mDEP, start) != 0)
        return -1;
    const double offset = start.offset;
    m_top = start.curve.top;
    m_bottom = start.curve.bottom;
    m_ec50 = start.curve.ec50;
    m_slope = start.curve.slope;
    m_asym = start.curve.asym;

    logWith(AlgLog::Info, [&] {
        return initialValuesText("CurveFitCIALogistic", "initial values:", offset)
            + QStringLiteral(" a=") + num(m_bottom) + QStringLiteral(" d=") + num(m_top)
            + QStringLiteral(" c=") + num(m_ec50) + QStringLiteral(" b=") + num(m_slope)
            + QStringLiteral(" g=") + num(m_asym) + fitSettingsText(mConc, mRatio, mDEP);
    });

    const RestartedSimplex::Result fit = runLogisticFit(model, responses, start);
    // The fitted curve is read back from start.params after runLogisticFit.
    const LogisticCurve curve = logisticComponent(model, start.params);
    m_bottom = curve.bottom;
    m_slope = curve.slope;
    m_ec50 = curve.ec50;
    m_top = curve.top;
    m_asym = curve.asym;

    logWith(AlgLog::Info, [&] {
        return fitOutcomeText("CurveFitCIALogistic", "fitted min value", fit)
            + QStringLiteral(" a=") + num(m_bottom) + QStringLiteral(" d=") + num(m_top)
            + QStringLiteral(" c=") + num(m_ec50) + QStringLiteral(" b=") + num(m_slope)
            + QStringLiteral(" g=") + num(m_asym);
    });

    return 0;
}

int CurveFitCIALogistic::ConcentrationByFittedCurve(double response, double &conc)
{
    // On the usual falling curve (bottom below top, negative slope): at or
    // below the bottom 1e7, at or above the top 1e-5.
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = CompetitiveLogistic::inverse(m_bottom, m_slope, m_ec50, m_top, m_asym, response);
    return 0;
}

double CurveFitCIALogistic::EvaluateFittedModel(double conc)
{
    return CompetitiveLogistic::evaluate(m_bottom, m_slope, m_ec50, m_top, m_asym, conc);
}

void CurveFitCIALogistic::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP,
                                             double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitCIALogistic::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope,
                                             double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    asym = m_asym;
}
