/*
 * Fits a weighted straight line to the standards and inverts it. FitLogisticCurves builds
 * level-mean weight bases and stores the data in the class-wide lists that nm_linear_func reads,
 * since the objective takes only the parameter array. It then runs the restarted simplex, but
 * keeps only its minimum value and a log comparison. Slope and intercept come from the closed-form
 * weighted sums. Evaluation and inversion read only m_slope and m_intercept.
 */
#include "CurveFitLinear.h"

#include "AlgLog.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

QList<double> CurveFitLinear::g_yWeights;

namespace {

// The weight basis of a response: its level's mean below 0.3, itself otherwise
// (a response that is not a number is its own basis).
inline double weightBasis(double y, double levelMean)
{
    // Example: y 0.2 in a level of mean 0.25 gives 0.25, while y 1.4 gives 1.4.
    return y < 0.3 ? levelMean : y;
}

// Weighted moments of the normal equations: s is the sum of weights, and the others are the
// weighted sums of x, y, x squared and x times y.
struct LineSums {
    double s = 0;
    double sx = 0;
    double sy = 0;
    double sxx = 0;
    double sxy = 0;
};

void solveLine(LineSums const &sums, double &slope, double &intercept)
{
    // Cramer's rule on the 2x2 normal equations. Example: unit weights at (0,1), (1,3), (2,5) give
    // s 3, sx 3, sy 9, sxx 5, sxy 13, so slope (39-27)/(15-9) = 2 and intercept (9-6)/3 = 1. Equal
    // concentrations make the denominator zero.
    slope = (sums.s * sums.sxy - sums.sx * sums.sy) / (sums.s * sums.sxx - sums.sx * sums.sx);
    intercept = (sums.sy - slope * sums.sx) / sums.s;
}

} // namespace

CurveFitLinear::CurveFitLinear()
    : m_intercept(0)
    , m_slope(0)
{
    m_scType = SC_Linear;
}

CurveFitLinear::~CurveFitLinear() = default;

int CurveFitLinear::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

double CurveFitLinear::nm_linear_func(double *p)
{
    // g_yDEPp and g_yWeights must hold at least as many entries as g_xConc, because all three are
    // indexed up to its size.
    const double *x = g_xConc.constData();
    const double *y = g_yDEPp.constData();
    const double *w = g_yWeights.constData();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const double r = p[0] + p[1] * x[k] - y[k];
        // The weight depends on the response, not on the trial line, so it stays fixed during the
        // minimisation.
        sum += r * r * CalculateFittingWeight(weightBasis(y[k], w[k]));
    }
    return sum;
}

int CurveFitLinear::FitLeastSquareRegressionLine(QList<double> const &responses, QList<double> const &concs,
                                                 QList<double> const &weights, double &slope, double &intercept)
{
    const qsizetype n = concs.size();
    // Only the first n entries of responses and weights are used, so longer lists are accepted.
    if (responses.size() < n || weights.size() < n)
        return -1;
    LineSums sums;
    for (qsizetype k = 0; k < n; ++k) {
        const double w = weights.at(k);
        const double x = concs.at(k);
        const double y = responses.at(k);
        sums.s += w;
        sums.sx += w * x;
        sums.sy += w * y;
        sums.sxx += w * x * x;
        sums.sxy += w * x * y;
    }
    solveLine(sums, slope, intercept);
    return 0;
}

int CurveFitLinear::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                      double mRatio, double mDEP)
{
    // The objective reads responses, concentrations and weight bases in step.
    QList<double> bases;
    // On failure the members keep the values of any earlier fit.
    if (!prepareFitInputs("CurveFitLinear", responses, concs, WeightBasis::LevelMean, bases))
        return -1;

    m_intercept = 0;
    m_slope = 1;
    // This must come before the simplex, whose objective reads only these class-wide lists.
    storeFitData(responses, concs, bases, g_yWeights, mConc, mRatio, mDEP);

    double params[2] = {m_intercept, m_slope};
    // params ends at the simplex optimum but is never copied to the members.
    const RestartedSimplex::Result fit = RestartedSimplex::Run(2, params, &CurveFitLinear::nm_linear_func, m_maxTol,
                                                               m_maxIters);
    m_fitMinValue = fit.minimum;

    // The weights are the same ones the objective uses, so the closed form minimises the same
    // function as the simplex.
    LineSums sums;
    for (qsizetype k = 0; k < responses.size(); ++k) {
        const double y = responses.at(k);
        const double x = concs.at(k);
        const double w = CalculateFittingWeight(weightBasis(y, bases.at(k)));
        sums.s += w;
        sums.sx += w * x;
        sums.sy += w * y;
        sums.sxx += w * x * x;
        sums.sxy += w * x * y;
    }
    solveLine(sums, m_slope, m_intercept);

    logWith(AlgLog::Info, [&] {
        return fitOutcomeText("CurveFitLinear", "fitted min value", fit)
            + QStringLiteral(" nm_intercept=") + num(params[0])
            + QStringLiteral(" nm_slope=") + num(params[1]) + QStringLiteral("\n")
            + QStringLiteral(" closed form cf_slope=") + num(m_slope)
            + QStringLiteral(" cf_intercept=") + num(m_intercept) + QStringLiteral("\n")
            + QStringLiteral(" Absolute difference: slope diff=") + num(std::fabs(m_slope - params[1]))
            + QStringLiteral(" intercept diff=") + num(std::fabs(m_intercept - params[0]));
    });

    // Standards at a single concentration leave the line undetermined; a
    // curve of infinite or NaN parameters must not pass for a fit. Rounding
    // can leave a tiny non-zero determinant in that case, so the
    // concentrations are compared as well.
    const double det = sums.s * sums.sxx - sums.sx * sums.sx;
    // The comparison is exact, so concentrations differing by rounding count as distinct.
    bool oneConcentration = true;
    for (double x : concs)
        oneConcentration = oneConcentration && x == concs.first();
    // The members are already overwritten here even when -1 is returned.
    if (det == 0 || oneConcentration || !std::isfinite(m_slope) || !std::isfinite(m_intercept))
        return -1;
    return 0;
}

int CurveFitLinear::ConcentrationByFittedCurve(double response, double &conc)
{
    // The 1e-10 keeps a zero slope finite. Example: slope 2, intercept 1 and response 5 give about
    // 2.
    conc = (response - m_intercept) / (m_slope + 1e-10);
    return 0;
}

double CurveFitLinear::EvaluateFittedModel(double conc)
{
    return m_slope * conc + m_intercept;
}

void CurveFitLinear::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio)
{
    blendParameters(m_slope, m_intercept, top, bottom, mConc, mDEP, mRatio);
}

void CurveFitLinear::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym)
{
    // The logistic slots carry the line's slope and intercept.
    top = m_slope;
    bottom = m_intercept;
    ec50 = 0;
    slope = 0;
    asym = 0;
}
