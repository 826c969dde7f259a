/*
 * Fits a five-parameter rising logistic by weighted least absolute deviations, with the asymmetry
 * free. FitLogisticCurves hands fitRisingLogistic a model with five parameters. That model holds
 * the absolute-deviation objective, its least-squares companion, pointers to g_yWeights and
 * g_lowestBottom, and a residual function for extra starts. The three helpers share one cache,
 * refreshed from the class-wide data on each access. p[0] is the base-10 log of the bottom's
 * offset above g_lowestBottom. Evaluation and inversion use only the five stored members.
 */
#include "CurveFitRobust5PL.h"

#include "AlgLog.h"
#include "ObjectiveCache.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

QList<double> CurveFitRobust5PL::g_yWeights;
double CurveFitRobust5PL::g_lowestBottom = 0;

CurveFitRobust5PL::CurveFitRobust5PL()
    : m_top(0)
    , m_bottom(0)
    , m_ec50(0)
    , m_slope(0)
    , m_asym(0)
{
    m_scType = SC_Robust5PL;
}

CurveFitRobust5PL::~CurveFitRobust5PL() = default;

int CurveFitRobust5PL::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

namespace {

// One cache for the three objectives: they share the data and weights.
ObjectiveCache &robust5PLCache()
{
    static ObjectiveCache cache;
    // The refresh on every access keeps the cache in step with the data of the fit in progress.
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitRobust5PL::g_yWeights, ObjectiveCache::Basis::Given);
    return cache;
}

// The curve at p over the standards of the fit in progress.
const double *robust5PLCurveAt(ObjectiveCache &cache, double offset, double const *p)
{
    // The bottom is g_lowestBottom + 10^p0, so it stays above g_lowestBottom. Unlike the
    // four-parameter model, p[4] supplies the asymmetry.
    return cache.risingCurve(CurveFitRobust5PL::g_lowestBottom + offset, p[1], p[2], p[3], p[4], false);
}

// The terms of the absolute deviations, for the extra starts.
int robust5PLResidualsAt(double const *p, double *r)
{
    // A null buffer returns only the count of terms, so the caller can allocate r.
    if (!r)
        return int(CurveFit::g_xConc.size());
    ObjectiveCache &cache = robust5PLCache();
    const double *f = robust5PLCurveAt(cache, powerOfTen(p[0]), p);
    return cache.absoluteTerms(f, CurveFit::g_yDEPp.constData(), r);
}

} // namespace

double CurveFitRobust5PL::lad_lc5p_func(double *p)
{
    const double offset = powerOfTen(p[0]);
    ObjectiveCache &cache = robust5PLCache();
    const double *f = robust5PLCurveAt(cache, offset, p);
    const double *y = g_yDEPp.constData();
    const double *weight = cache.weight();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += std::fabs(f[i] - y[i]) * weight[i];
    // The raw offset goes to the constraints alongside the sum.
    return ApplyConstrainsOnFittedParameters(sum, offset);
}

double CurveFitRobust5PL::ls_companion_func(double *p)
{
    ObjectiveCache &cache = robust5PLCache();
    const double *f = robust5PLCurveAt(cache, powerOfTen(p[0]), p);
    const double *y = g_yDEPp.constData();
    const double *weight = cache.weight();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The weight scales the residual before squaring, so it enters squared, unlike in the
        // absolute-deviation objective.
        const double r = (f[i] - y[i]) * weight[i];
        sum += r * r;
    }
    return sum;
}

int CurveFitRobust5PL::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                         double mRatio, double mDEP)
{
    // There is no least-squares residual function here, and the absolute-deviation terms take the
    // last slot.
    const RisingLogistic model{"CurveFitRobust5PL", WeightBasis::LevelMedian, 5, true,
                               &CurveFitRobust5PL::lad_lc5p_func,
                               &CurveFitRobust5PL::ls_companion_func, &g_yWeights, &g_lowestBottom,
                               nullptr, &robust5PLResidualsAt};
    LogisticCurve curve;
    // On failure the members keep their previous values.
    if (fitRisingLogistic(model, responses, concs, mConc, mRatio, mDEP, curve) != 0)
        return -1;
    // After a success all five members come from the same curve.
    m_bottom = curve.bottom;
    m_top = curve.top;
    m_ec50 = curve.ec50;
    m_slope = curve.slope;
    m_asym = curve.asym;
    return 0;
}

int CurveFitRobust5PL::ConcentrationByFittedCurve(double response, double &conc)
{
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = m_ec50
            * std::pow(std::pow((m_top - m_bottom) / (response - m_bottom + 1e-10), 1 / m_asym) - 1, -1 / m_slope)
            - 1e-10;
    return 0;
}

double CurveFitRobust5PL::EvaluateFittedModel(double conc)
{
    // The check of that example: at conc 10 the value is 2 / (1 + 1)^2 = 0.5.
    return m_bottom + (m_top - m_bottom) / std::pow(1 + std::pow(m_ec50 / (conc + 1e-10), m_slope), m_asym);
}

void CurveFitRobust5PL::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitRobust5PL::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    // asym reports the fitted asymmetry, not a fixed 1.0.
    asym = m_asym;
}
