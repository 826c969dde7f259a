/*
 * Fits and inverts a two-component five-parameter logistic. Below the mid concentration the DE
 * component's C, B and E apply; at and above it the EP component's apply, and both share the
 * bottom A and the top D. FitLogisticCurves seeds the eight simplex parameters from one starting
 * curve, runs the restarted simplex on nm_lc5p_func and splits the result back into the members.
 * The objective and the least-squares residuals both go through fivePLCurveAt and one shared
 * cache, and they read only class-wide data, so one fit must finish before another starts.
 */
#include "CurveFit5PL.h"

#include "AlgLog.h"
#include "ObjectiveCache.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

// These are class-wide, so every instance shares one copy, and each fit overwrites them before the
// objective reads them.
QList<double> CurveFit5PL::g_yWeights;
double CurveFit5PL::g_lowestBottom = 0;

CurveFit5PL::CurveFit5PL()
    : m_top(0)
    , m_bottom(0)
    , m_ec50DE(0)
    , m_slopeDE(0)
    , m_asymDE(0)
    , m_ec50EP(0)
    , m_slopeEP(0)
    , m_asymEP(0)
{
    m_scType = SC_TwoComponent5PL;
}

CurveFit5PL::~CurveFit5PL() = default;

int CurveFit5PL::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

namespace {

// The cache of nm_lc5p_func, shared with the residuals of the least-squares
// polish.
ObjectiveCache &fivePLCache()
{
    // A function-local static is built on the first call, so the objective and the residuals work
    // on the same cache.
    static ObjectiveCache cache;
    return cache;
}

// The curve at every standard for p, the one curve code of the objective and
// the residuals; 10^p0 into offset.
const double *fivePLCurveAt(double const *p, double &offset)
{
    // A is the lowest bottom plus 10^p0, so it stays above g_lowestBottom for any p0; for example,
    // p0 = -1 puts A at the lowest bottom plus 0.1.
    offset = powerOfTen(p[0]);
    const double a = CurveFit5PL::g_lowestBottom + offset;
    ObjectiveCache &cache = fivePLCache();
    // The cache is refreshed on every evaluation, so the curve uses the standards and weights of
    // the fit in progress.
    cache.refresh(CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFit5PL::g_yWeights,
                  ObjectiveCache::Basis::Given);
    // A standard at the mid concentration belongs to the EP component.
    return cache.twoComponentCurve(CurveFit::g_mConc, a, p[1], p + 2, p + 5, false);
}

} // namespace

double CurveFit5PL::nm_lc5p_func(double *p)
{
    double offset = 0;
    const double *f = fivePLCurveAt(p, offset);
    const double sum = fivePLCache().weightedSquares(f, g_yDEPp.constData());
    return ApplyConstrainsOnFittedParameters(sum, offset);
}

int CurveFit5PL::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                   double mRatio, double mDEP)
{
    // (log offset, D, C_DE, B_DE, E_DE, C_EP, B_EP, E_EP)
    const LogisticModel model{"CurveFit5PL", WeightBasis::LevelMean, false, 8, 1, 2, {2, 5}, {3, 6}, {4, 7},
                              true, &CurveFit5PL::nm_lc5p_func, nullptr, &g_yWeights, &g_lowestBottom,
                              &leastSquaresTerms<fivePLCurveAt, fivePLCache>};
    LogisticStart start;
    if (startLogisticFit(model, responses, concs, mConc, mRatio, mDEP, start) != 0)
        return -1;
    // A nonzero return from startLogisticFit ends with -1 before any member changes. Both
    // components start from the same curve, and m_bottom holds the log-bottom offset until the fit
    // ends.
    m_top = start.curve.top;
    m_bottom = start.offset;
    m_ec50DE = start.curve.ec50;
    m_ec50EP = start.curve.ec50;
    m_slopeDE = start.curve.slope;
    m_slopeEP = start.curve.slope;
    m_asymDE = start.curve.asym;
    m_asymEP = start.curve.asym;

    logWith(AlgLog::Info, [&] {
        return initialValuesText("CurveFit5PL", "fitted initials:", start.yBot)
            + logisticStartText(m_bottom, m_top, m_ec50DE, m_slopeDE)
            + QStringLiteral(" aDE=") + num(m_asymDE) + QStringLiteral(" sEP=") + num(m_slopeEP)
            + QStringLiteral(" aEP=") + num(m_asymEP) + fitSettingsText(mConc, mRatio, mDEP);
    });

    const RestartedSimplex::Result fit = runLogisticFit(model, responses, start);
    // The components are read back from start.params after runLogisticFit: index 0 is DE and index
    // 1 is EP. The shared A and D are taken from DE.
    const LogisticCurve de = logisticComponent(model, start.params, 0);
    const LogisticCurve ep = logisticComponent(model, start.params, 1);
    m_bottom = de.bottom;
    m_top = de.top;
    m_ec50DE = de.ec50;
    m_slopeDE = de.slope;
    m_asymDE = de.asym;
    m_ec50EP = ep.ec50;
    m_slopeEP = ep.slope;
    m_asymEP = ep.asym;

    logWith(AlgLog::Info, [&] {
        return fitOutcomeText("CurveFit5PL", "fitted min", fit)
            + logisticEndsText(g_lowestBottom, std::pow(10.0, start.params[0]), m_bottom, m_top)
            + QStringLiteral(" EC50DE=") + num(m_ec50DE)
            + QStringLiteral(" sDE=") + num(m_slopeDE) + QStringLiteral(" aDE=") + num(m_asymDE)
            + QStringLiteral(" EC50EP=") + num(m_ec50EP) + QStringLiteral(" sEP=") + num(m_slopeEP)
            + QStringLiteral(" aEP=") + num(m_asymEP);
    });

    return 0;
}

int CurveFit5PL::ConcentrationByFittedCurve(double response, double &conc)
{
    // The ends are checked first, which also keeps the root below away from negative or huge
    // bases.
    if (response <= m_bottom) {
        conc = 1e-5;
    } else if (response >= m_top) {
        conc = 1e7;
    } else {
        // A response at the mid response belongs to the EP component.
        const bool de = response < m_mDEP;
        const double c = de ? m_ec50DE : m_ec50EP;
        const double b = de ? m_slopeDE : m_slopeEP;
        const double e = de ? m_asymDE : m_asymEP;
        // Solves y = A + (D - A) / (1 + (C / x)^B)^E for x. For example, A = 0, D = 2, C = 10, B =
        // 1, E = 1 and y = 1 give ((2 / 1)^1 - 1)^-1 = 1, so conc is 10.
        conc = c * std::pow(std::pow((m_top - m_bottom) / (response - m_bottom + 1e-10), 1 / e) - 1, -1 / b) - 1e-10;
    }
    return 0;
}

int CurveFit5PL::ConcentrationByFittedCurve(QList<double> const &responses, QList<double> &concs)
{
    return concentrationsWithExtrapolation(responses, concs, m_bottom, m_top);
}

double CurveFit5PL::EvaluateFittedModel(double conc)
{
    // A concentration at the mid concentration, or not a number, takes EP.
    const bool de = conc < m_mConc;
    const double c = de ? m_ec50DE : m_ec50EP;
    const double b = de ? m_slopeDE : m_slopeEP;
    const double e = de ? m_asymDE : m_asymEP;
    // The 1e-10 keeps C / x finite at x = 0. For example, A = 0, D = 2, C = 10, B = 1, E = 1 at x
    // = 10 give 2 / 2 = 1.
    return m_bottom + (m_top - m_bottom) / std::pow(1 + std::pow(c / (conc + 1e-10), b), e);
}

void CurveFit5PL::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio)
{
    blendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
}

void CurveFit5PL::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym)
{
    top = m_top;
    bottom = m_bottom;
    ec50 = m_ec50DE;
    slope = m_slopeDE;
    asym = m_asymDE;
}
