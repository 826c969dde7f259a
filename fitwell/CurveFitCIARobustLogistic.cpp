#include "CurveFitCIARobustLogistic.h"

#include "CompetitiveLogistic.h"
#include "AlgLog.h"
#include "ObjectiveCache.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

QList<double> CurveFitCIARobustLogistic::g_yWeights;
double CurveFitCIARobustLogistic::g_lowestBottom = 0;
SCTypes CurveFitCIARobustLogistic::g_scType = SC_CIARobust4PL;

CurveFitCIARobustLogistic::CurveFitCIARobustLogistic()
    : m_bottom(0)
    , m_top(0)
    , m_ec50(0)
    , m_slope(0)
    , m_asym(1)
{
    m_scType = SC_CIARobust4PL;
}

CurveFitCIARobustLogistic::~CurveFitCIARobustLogistic() = default;

int CurveFitCIARobustLogistic::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    g_scType = scType;
    return 0;
}

namespace {

// One cache for the objectives below: they share the data and weights.
// Nothing is added to x: the cache keeps log x.
ObjectiveCache &ciaRobustCache()
{
    static ObjectiveCache cache;
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitCIARobustLogistic::g_yWeights,
                  ObjectiveCache::Basis::ResponseFrom03, 0.0);
    return cache;
}

// The curve at p over the standards of the fit in progress.
const double *ciaRobustCurveAt(ObjectiveCache &cache, double const *p)
{
    const double a = CurveFitCIARobustLogistic::g_lowestBottom + powerOfTen(p[0]);
    const bool five = CurveFitCIARobustLogistic::g_scType == SC_CIARobust5PL;
    return cache.fallingCurve(a, p[1], p[2], p[3], five ? p[4] : 1.0, !five);
}

// Weighted least squares on the data of the fit in progress: the smooth
// companion from whose optimum the absolute-deviation fit is repeated.
double squaresObjective(double *p)
{
    ObjectiveCache &cache = ciaRobustCache();
    const double *f = ciaRobustCurveAt(cache, p);
    const double *y = CurveFit::g_yDEPp.constData();
    const double *weight = cache.weight();
    const qsizetype n = CurveFit::g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += (f[i] - y[i]) * (f[i] - y[i]) * weight[i] * weight[i];
    return sum;
}

// The terms of the absolute deviations, for the extra starts.
int ciaRobustResidualsAt(double const *p, double *r)
{
    if (!r)
        return int(CurveFit::g_xConc.size());
    ObjectiveCache &cache = ciaRobustCache();
    const double *f = ciaRobustCurveAt(cache, p);
    return cache.absoluteTerms(f, CurveFit::g_yDEPp.constData(), r);
}

} // namespace

double CurveFitCIARobustLogistic::lad_lc_func(double *p)
{
    ObjectiveCache &cache = ciaRobustCache();
    const double *f = ciaRobustCurveAt(cache, p);
    const double *y = g_yDEPp.constData();
    const double *weight = cache.weight();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += std::fabs(f[i] - y[i]) * weight[i];
    return sum;
}

int CurveFitCIARobustLogistic::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs,
                                                 double mConc, double mRatio, double mDEP)
{
    const bool five = g_scType == SC_CIARobust5PL;
    // (log offset, B, C, D[, E])
    const LogisticModel model{"CurveFitCIARobustLogistic", WeightBasis::LevelMedian, true, five ? 5 : 4, 3, 1,
                              {2, -1}, {1, -1}, {five ? 4 : -1, -1}, five, &CurveFitCIARobustLogistic::lad_lc_func,
                              &squaresObjective, &g_yWeights, &g_lowestBottom,
                              // The four-parameter fit is also the trial of every
                              // auto-fit: it keeps the earlier extra starts only.
                              nullptr, five ? &ciaRobustResidualsAt : nullptr};
    LogisticStart start;
    if (startLogisticFit(model, responses, concs, mConc, mRatio, mDEP, start) != 0)
        return -1;
    const double offset = start.offset;
    m_top = start.curve.top;
    m_bottom = start.curve.bottom;
    m_ec50 = start.curve.ec50;
    m_slope = start.curve.slope;
    m_asym = start.curve.asym;

    logWith(AlgLog::Info, [&] {
        return initialValuesText("CurveFitCIARobustLogistic", "initial values:", offset)
            + QStringLiteral(" g_lowestBottom=") + num(g_lowestBottom) + QStringLiteral(" ap=")
            + num(m_bottom) + QStringLiteral(" c=") + num(m_ec50) + QStringLiteral(" b=") + num(m_slope)
            + QStringLiteral(" g=") + num(m_asym) + fitSettingsText(mConc, mRatio, mDEP);
    });

    const RestartedSimplex::Result fit = runLogisticFit(model, responses, start);
    const LogisticCurve curve = logisticComponent(model, start.params);
    m_bottom = curve.bottom;
    m_slope = curve.slope;
    m_ec50 = curve.ec50;
    m_top = curve.top;
    m_asym = curve.asym;

    logWith(AlgLog::Info, [&] {
        return fitOutcomeText("CurveFitCIARobustLogistic", "fitted min value", fit)
            + QStringLiteral(" a=") + num(m_bottom) + QStringLiteral(" d=") + num(m_top)
            + QStringLiteral(" c=") + num(m_ec50) + QStringLiteral(" b=") + num(m_slope)
            + QStringLiteral(" g=") + num(m_asym);
    });

    return 0;
}

int CurveFitCIARobustLogistic::ConcentrationByFittedCurve(double response, double &conc)
{
    // On the usual falling curve (bottom below top, negative slope): at or
    // below the bottom 1e7, at or above the top 1e-5.
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = CompetitiveLogistic::inverse(m_bottom, m_slope, m_ec50, m_top, m_asym, response);
    return 0;
}

double CurveFitCIARobustLogistic::EvaluateFittedModel(double conc)
{
    return CompetitiveLogistic::evaluate(m_bottom, m_slope, m_ec50, m_top, m_asym, conc);
}

void CurveFitCIARobustLogistic::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP,
                                                   double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitCIARobustLogistic::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope,
                                                   double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    asym = m_asym;
}
