#include "CurveFitCIARobustLogistic.h"

#include "CompetitiveLogistic.h"
#include "AlgLog.h"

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

// Weighted least squares on the data of the fit in progress: the smooth
// companion from whose optimum the absolute-deviation fit is repeated.
double squaresObjective(double *p)
{
    const double a = CurveFitCIARobustLogistic::g_lowestBottom + std::pow(10.0, p[0]);
    const double b = p[1];
    const double c = p[2];
    const double d = p[3];
    const bool five = CurveFitCIARobustLogistic::g_scType == SC_CIARobust5PL;
    const double e = five ? p[4] : 1.0;
    const double *x = CurveFit::g_xConc.constData();
    const double *y = CurveFit::g_yDEPp.constData();
    const double *w = CurveFitCIARobustLogistic::g_yWeights.constData();
    const qsizetype n = CurveFit::g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double base = std::pow(x[i] / c, b) + 1;
        const double f = (a - d) / (five ? std::pow(base, e) : base) + d;
        const double weight = CurveFit::CalculateFittingWeight(y[i] >= 0.3 ? y[i] : w[i]);
        sum += (f - y[i]) * (f - y[i]) * weight * weight;
    }
    return sum;
}

} // namespace

double CurveFitCIARobustLogistic::lad_lc_func(double *p)
{
    const double a = g_lowestBottom + std::pow(10.0, p[0]);
    const double b = p[1];
    const double c = p[2];
    const double d = p[3];
    const bool five = g_scType == SC_CIARobust5PL;
    const double e = five ? p[4] : 1.0;
    const double *x = g_xConc.constData();
    const double *y = g_yDEPp.constData();
    const double *w = g_yWeights.constData();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double base = std::pow(x[i] / c, b) + 1;
        const double f = (a - d) / (five ? std::pow(base, e) : base) + d;
        const double basis = y[i] >= 0.3 ? y[i] : w[i];
        sum += std::fabs(f - y[i]) * CalculateFittingWeight(basis);
    }
    return sum;
}

int CurveFitCIARobustLogistic::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs,
                                                 double mConc, double mRatio, double mDEP)
{
    // The objective reads responses, concentrations and weight bases in step.
    QList<double> bases;
    if (!prepareFitInputs("CurveFitCIARobustLogistic", responses, concs, WeightBasis::LevelMedian, bases))
        return -1;

    const bool five = g_scType == SC_CIARobust5PL;
    int topIndex = 0;
    double offset = 0;
    InitializeParameters(responses, topIndex, m_top, m_bottom, g_lowestBottom, offset);
    m_ec50 = determineMidConcentration(responses, concs, (m_top + m_bottom) * 0.5);
    m_slope = -1;
    m_asym = 1;

    logWith(AlgLog::Info, [&] {
        return initialValuesText("CurveFitCIARobustLogistic", "initial values:", offset)
            + QStringLiteral(" g_lowestBottom=") + num(g_lowestBottom) + QStringLiteral(" ap=")
            + num(m_bottom) + QStringLiteral(" c=") + num(m_ec50) + QStringLiteral(" b=") + num(m_slope)
            + QStringLiteral(" g=") + num(m_asym) + fitSettingsText(mConc, mRatio, mDEP);
    });


    storeFitData(responses, concs, bases, g_yWeights, mConc, mRatio, mDEP);

    double params[5] = {offset, m_slope, m_ec50, m_top, m_asym};
    const RestartedSimplex::Result fit = CompetitiveLogistic::fit(
        params, five, &CurveFitCIARobustLogistic::lad_lc_func, g_scType, SC_CIARobust4PL, g_lowestBottom, m_maxTol,
        m_maxIters, &squaresObjective);
    m_fitMinValue = fit.minimum;

    m_bottom = g_lowestBottom + std::pow(10.0, params[0]);
    m_slope = params[1];
    m_ec50 = params[2];
    m_top = params[3];
    m_asym = five ? params[4] : 1.0;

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
    blendParameters(m_top, m_bottom, top, bottom, mConc, mDEP, mRatio);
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
