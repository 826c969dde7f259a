/*
 * Fits a four-parameter rising logistic by weighted least squares. FitLogisticCurves passes
 * fitRisingLogistic a model with the level-mean basis, the objective nm_lc4p_func, pointers to the
 * class-wide weights and lowest bottom, and residuals built by leastSquaresTerms. The objective
 * and the residuals compute the curve through uni4PLCurveAt and one shared cache. Evaluation and
 * inversion use only the four stored members.
 */
#include "CurveFitUni4PL.h"

#include "AlgLog.h"
#include "ObjectiveCache.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

QList<double> CurveFitUni4PL::g_yWeights;
double CurveFitUni4PL::g_lowestBottom = 0;

CurveFitUni4PL::CurveFitUni4PL()
    : m_top(0)
    , m_bottom(0)
    , m_ec50(0)
    , m_slope(0)
{
    m_scType = SC_Uni4PL;
}

CurveFitUni4PL::~CurveFitUni4PL() = default;

int CurveFitUni4PL::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

namespace {

// The cache of nm_lc4p_func, shared with the residuals of the least-squares
// polish.
ObjectiveCache &uni4PLCache()
{
    // Unlike the robust models' caches, this one is not refreshed here, so uni4PLCurveAt must run
    // before the cache's data is used.
    static ObjectiveCache cache;
    return cache;
}

// The curve at every standard for p, the one curve code of the objective and
// the residuals; 10^p0 into offset.
const double *uni4PLCurveAt(double const *p, double &offset)
{
    offset = powerOfTen(p[0]);
    // The bottom is g_lowestBottom plus 10^p0. Example: 0.06 and p0 = -2 give 0.07.
    const double a = CurveFitUni4PL::g_lowestBottom + offset;
    ObjectiveCache &cache = uni4PLCache();
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitUni4PL::g_yWeights,
                  ObjectiveCache::Basis::ResponseFrom03);
    return cache.risingCurve(a, p[1], p[2], p[3], 1.0, true);
}

} // namespace

double CurveFitUni4PL::nm_lc4p_func(double *p)
{
    double offset = 0;
    const double *f = uni4PLCurveAt(p, offset);
    // uni4PLCurveAt runs first on the line above, so the cache is refreshed before weightedSquares
    // reads it.
    const double sum = uni4PLCache().weightedSquares(f, g_yDEPp.constData());
    return ApplyConstrainsOnFittedParameters(sum, offset);
}

int CurveFitUni4PL::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                      double mRatio, double mDEP)
{
    // There is no companion objective here, and the residual slot is used for the least-squares
    // polish.
    const RisingLogistic model{"CurveFitUni4PL", WeightBasis::LevelMean, 4, true,
                               &CurveFitUni4PL::nm_lc4p_func,
                               nullptr, &g_yWeights, &g_lowestBottom,
                               &leastSquaresTerms<uni4PLCurveAt, uni4PLCache>};
    LogisticCurve curve;
    // On failure the members keep their previous values.
    if (fitRisingLogistic(model, responses, concs, mConc, mRatio, mDEP, curve) != 0)
        return -1;
    m_bottom = curve.bottom;
    m_top = curve.top;
    m_ec50 = curve.ec50;
    m_slope = curve.slope;
    return 0;
}

int CurveFitUni4PL::ConcentrationByFittedCurve(double response, double &conc)
{
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = m_ec50 * std::pow((m_top - m_bottom) / (response - m_bottom + 1e-10) - 1, -1 / m_slope) - 1e-10;
    return 0;
}

double CurveFitUni4PL::EvaluateFittedModel(double conc)
{
    // The 1e-10 keeps a concentration of 0 from dividing by zero.
    return m_bottom + (m_top - m_bottom) / (std::pow(m_ec50 / (conc + 1e-10), m_slope) + 1);
}

void CurveFitUni4PL::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitUni4PL::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    // The asymmetry is reported as 1.0, because this model holds it fixed.
    asym = 1.0;
}
