/*
 * Fits a four-parameter rising logistic by weighted least absolute deviations. FitLogisticCurves
 * hands fitRisingLogistic a model description. The description holds the absolute-deviation
 * objective, its least-squares companion, and pointers to the class-wide weights and lowest bottom
 * that both objectives read. It also holds a residual function for the extra starts. All three
 * helpers share one cache. p[0] is the base-10 log of the bottom's offset above g_lowestBottom.
 * Evaluation and inversion use only the four stored members.
 */
#include "CurveFitRobust4PL.h"

#include "AlgLog.h"
#include "ObjectiveCache.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

QList<double> CurveFitRobust4PL::g_yWeights;
double CurveFitRobust4PL::g_lowestBottom = 0;

CurveFitRobust4PL::CurveFitRobust4PL()
    : m_top(0)
    , m_bottom(0)
    , m_ec50(0)
    , m_slope(0)
{
    m_scType = SC_Robust4PL;
}

CurveFitRobust4PL::~CurveFitRobust4PL() = default;

int CurveFitRobust4PL::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

namespace {

// One cache for the three objectives: they share the data and weights.
ObjectiveCache &robust4PLCache()
{
    static ObjectiveCache cache;
    // The cache is refreshed on every access, so each objective call sees the data of the fit in
    // progress.
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitRobust4PL::g_yWeights, ObjectiveCache::Basis::Given);
    return cache;
}

// The curve at p over the standards of the fit in progress.
const double *robust4PLCurveAt(ObjectiveCache &cache, double offset, double const *p)
{
    // The bottom is g_lowestBottom + 10^p0, so it never falls below g_lowestBottom. Example: a
    // lowest bottom of 0.06 and p0 = -1 give 0.16. The asymmetry is fixed at 1.0.
    return cache.risingCurve(CurveFitRobust4PL::g_lowestBottom + offset, p[1], p[2], p[3], 1.0, true);
}

// The terms of the absolute deviations, for the extra starts.
int robust4PLResidualsAt(double const *p, double *r)
{
    // A null buffer asks only for the count of terms, so the caller can size r first.
    if (!r)
        return int(CurveFit::g_xConc.size());
    ObjectiveCache &cache = robust4PLCache();
    const double *f = robust4PLCurveAt(cache, powerOfTen(p[0]), p);
    return cache.absoluteTerms(f, CurveFit::g_yDEPp.constData(), r);
}

} // namespace

double CurveFitRobust4PL::lad_lc4p_func(double *p)
{
    const double offset = powerOfTen(p[0]);
    ObjectiveCache &cache = robust4PLCache();
    const double *f = robust4PLCurveAt(cache, offset, p);
    const double *y = g_yDEPp.constData();
    const double *weight = cache.weight();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += std::fabs(f[i] - y[i]) * weight[i];
    // The offset is passed on as well, so the constraints can act on the bottom's distance above
    // g_lowestBottom.
    return ApplyConstrainsOnFittedParameters(sum, offset);
}

double CurveFitRobust4PL::ls_companion_func(double *p)
{
    ObjectiveCache &cache = robust4PLCache();
    const double *f = robust4PLCurveAt(cache, powerOfTen(p[0]), p);
    const double *y = g_yDEPp.constData();
    const double *weight = cache.weight();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The weight multiplies the residual before squaring, so here it counts squared.
        const double r = (f[i] - y[i]) * weight[i];
        sum += r * r;
    }
    return sum;
}

int CurveFitRobust4PL::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                         double mRatio, double mDEP)
{
    // The least-squares residual slot is null here, unlike CurveFitUni4PL, and the
    // absolute-deviation terms fill the last slot.
    const RisingLogistic model{"CurveFitRobust4PL", WeightBasis::LevelMedian, 4, true,
                               &CurveFitRobust4PL::lad_lc4p_func,
                               &CurveFitRobust4PL::ls_companion_func, &g_yWeights, &g_lowestBottom,
                               nullptr, &robust4PLResidualsAt};
    LogisticCurve curve;
    if (fitRisingLogistic(model, responses, concs, mConc, mRatio, mDEP, curve) != 0)
        return -1;
    m_bottom = curve.bottom;
    m_top = curve.top;
    m_ec50 = curve.ec50;
    m_slope = curve.slope;
    return 0;
}

int CurveFitRobust4PL::ConcentrationByFittedCurve(double response, double &conc)
{
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = m_ec50
            * std::pow((m_top - m_bottom) / (response - m_bottom + 1e-10) - 1, -1 / m_slope) - 1e-10;
    return 0;
}

double CurveFitRobust4PL::EvaluateFittedModel(double conc)
{
    // The 1e-10 keeps a concentration of 0 from dividing by zero. At conc = EC50 the value is
    // midway between bottom and top.
    return m_bottom + (m_top - m_bottom) / (1 + std::pow(m_ec50 / (conc + 1e-10), m_slope));
}

void CurveFitRobust4PL::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitRobust4PL::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    asym = 1.0;
}
