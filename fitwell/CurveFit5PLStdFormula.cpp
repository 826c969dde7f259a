#include "CurveFit5PLStdFormula.h"

#include "AlgLog.h"
#include "ObjectiveCache.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

QList<double> CurveFit5PLStdFormula::g_yWeights;
double CurveFit5PLStdFormula::g_lowestBottom = 0;
SCTypes CurveFit5PLStdFormula::g_scType = SC_StdFormula5PL;

CurveFit5PLStdFormula::CurveFit5PLStdFormula()
    : m_bottom(0)
    , m_slope(0)
    , m_top(0)
    , m_ec50(0)
    , m_asym(0)
{
    m_scType = SC_StdFormula5PL;
}

CurveFit5PLStdFormula::~CurveFit5PLStdFormula() = default;

int CurveFit5PLStdFormula::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    g_scType = scType;
    return 0;
}

namespace {

// The cache of nm_lc5p_func, shared with the residuals of the least-squares
// polish.
ObjectiveCache &stdFormula5PLCache()
{
    static ObjectiveCache cache;
    return cache;
}

// The curve at every standard for p, the one curve code of the objective and
// the residuals; 10^p0 into offset.
const double *stdFormula5PLCurveAt(double const *p, double &offset)
{
    offset = powerOfTen(p[0]);
    const double a = CurveFit5PLStdFormula::g_lowestBottom + offset;
    const bool four = CurveFit5PLStdFormula::g_scType == SC_StdFormula4PL;
    // This curve divides x itself: the cache keeps log x.
    ObjectiveCache &cache = stdFormula5PLCache();
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFit5PLStdFormula::g_yWeights,
                  ObjectiveCache::Basis::ResponseFrom03, 0.0);
    return cache.fallingCurve(a, p[3], p[2], p[1], four ? 1.0 : p[4], four);
}

} // namespace

double CurveFit5PLStdFormula::nm_lc5p_func(double *p)
{
    double offset = 0;
    const double *f = stdFormula5PLCurveAt(p, offset);
    const double sum = stdFormula5PLCache().weightedSquares(f, g_yDEPp.constData());
    return ApplyConstrainsOnFittedParameters(sum, offset);
}

int CurveFit5PLStdFormula::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                             double mRatio, double mDEP)
{
    // Type 14 still hands E to the minimiser, which moves it without effect.
    const RisingLogistic model{"CurveFit5PLStdFormula", WeightBasis::LevelMean, 5, m_scType != SC_StdFormula4PL,
                               &CurveFit5PLStdFormula::nm_lc5p_func,
                               nullptr, &g_yWeights, &g_lowestBottom,
                               &leastSquaresTerms<stdFormula5PLCurveAt, stdFormula5PLCache>};
    LogisticCurve curve;
    if (fitRisingLogistic(model, responses, concs, mConc, mRatio, mDEP, curve) != 0)
        return -1;
    m_bottom = curve.bottom;
    m_top = curve.top;
    m_ec50 = curve.ec50;
    m_slope = curve.slope;
    m_asym = curve.asym;
    return 0;
}

int CurveFit5PLStdFormula::ConcentrationByFittedCurve(double response, double &conc)
{
    if (!logisticInverseAtEnd(response, m_bottom, m_top, m_slope, conc))
        conc = m_ec50
            * std::pow(std::pow((m_bottom - m_top) / (response - m_top + 1e-10), 1 / m_asym) - 1, 1 / m_slope);
    return 0;
}

double CurveFit5PLStdFormula::EvaluateFittedModel(double conc)
{
    const double q = std::pow(1 + std::pow(conc / m_ec50, m_slope), m_asym);
    // At concentration 0 (positive slope) the response is the bottom itself,
    // not D + (A - D) with its rounding.
    if (q == 1)
        return m_bottom;
    return m_top + (m_bottom - m_top) / q;
}

void CurveFit5PLStdFormula::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP,
                                               double &mRatio)
{
    logisticBlendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFit5PLStdFormula::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope,
                                               double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50;
    slope = m_slope;
    asym = m_asym;
}
