/*
 * Fits the five-parameter rising logistic y = bottom + (top - bottom) / ((ec50 / x)^slope +
 * 1)^asym to the standards, then evaluates and inverts the curve from the five stored values.
 * FitLogisticCurves hands fitRisingLogistic a model record. The record names nm_lc5p_func as the
 * objective, residuals built on the same curve code, and the addresses of the two static members
 * that the objective reads on every evaluation. Only a successful fit replaces the stored
 * parameters.
 */
#include "CurveFitUni5PL.h"

#include "AlgLog.h"
#include "ObjectiveCache.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

// Static, so shared by every instance; the model record passes their addresses to
// fitRisingLogistic and the curve code reads them on each evaluation.
QList<double> CurveFitUni5PL::g_yWeights;
double CurveFitUni5PL::g_lowestBottom = 0;

CurveFitUni5PL::CurveFitUni5PL()
    : m_top(0)
    , m_bottom(0)
    , m_ec50(0)
    , m_slope(0)
    , m_asym(0)
{
    m_scType = SC_Uni5PL;
}

CurveFitUni5PL::~CurveFitUni5PL() = default;

int CurveFitUni5PL::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

namespace {

// The cache of nm_lc5p_func, shared with the residuals of the least-squares
// polish.
ObjectiveCache &uni5PLCache()
{
    static ObjectiveCache cache;
    return cache;
}

// The curve at every standard for p, the one curve code of the objective and
// the residuals; 10^p0 into offset.
const double *uni5PLCurveAt(double const *p, double &offset)
{
    // The bottom is g_lowestBottom plus 10^p0, so p0 is searched on a logarithmic scale and the
    // bottom stays above that floor for any finite p0.
    offset = powerOfTen(p[0]);
    const double a = CurveFitUni5PL::g_lowestBottom + offset;
    ObjectiveCache &cache = uni5PLCache();
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitUni5PL::g_yWeights,
                  ObjectiveCache::Basis::ResponseFrom03);
    return cache.risingCurve(a, p[1], p[2], p[3], p[4], false);
}

} // namespace

double CurveFitUni5PL::nm_lc5p_func(double *p)
{
    double offset = 0;
    const double *f = uni5PLCurveAt(p, offset);
    const double sum = uni5PLCache().weightedSquares(f, g_yDEPp.constData());
    return ApplyConstrainsOnFittedParameters(sum, offset);
}

int CurveFitUni5PL::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                      double mRatio, double mDEP)
{
    const RisingLogistic model{"CurveFitUni5PL", WeightBasis::LevelMean, 5, true,
                               &CurveFitUni5PL::nm_lc5p_func,
                               nullptr, &g_yWeights, &g_lowestBottom,
                               &leastSquaresTerms<uni5PLCurveAt, uni5PLCache>, nullptr, true};
    LogisticCurve curve;
    // On failure the previously stored parameters are kept and -1 is returned.
    if (fitRisingLogistic(model, responses, concs, mConc, mRatio, mDEP, curve) != 0)
        return -1;
    m_bottom = curve.bottom;
    m_top = curve.top;
    m_ec50 = curve.ec50;
    m_slope = curve.slope;
    m_asym = curve.asym;
    return 0;
}

int CurveFitUni5PL::ConcentrationByFittedCurve(double response, double &conc)
{
    // Closed-form inverse of EvaluateFittedModel: the +1e-10 keeps the division finite at response
    // == bottom, and the -1e-10 undoes the +1e-10 added to conc there. Example: bottom 0, top 100,
    // ec50 10, slope 1, asym 1, response 50 gives ((100 / 50) - 1)^-1 = 1, so conc is about 10.
    // Returns 0 in every case.
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = m_ec50
            * std::pow(std::pow((m_top - m_bottom) / (response - m_bottom + 1e-10), 1 / m_asym) - 1, -1 / m_slope)
            - 1e-10;
    return 0;
}

double CurveFitUni5PL::EvaluateFittedModel(double conc)
{
    return m_bottom + (m_top - m_bottom) / std::pow(std::pow(m_ec50 / (conc + 1e-10), m_slope) + 1, m_asym);
}

void CurveFitUni5PL::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitUni5PL::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    asym = m_asym;
}
