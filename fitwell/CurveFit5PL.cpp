#include "CurveFit5PL.h"

#include "AlgLog.h"
#include "RestartedSimplex.h"

#include <cmath>

using AlgLog::logWith;
using AlgLog::num;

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

double CurveFit5PL::nm_lc5p_func(double *p)
{
    const double a = g_lowestBottom + std::pow(10.0, p[0]);
    const double d = p[1];
    const double mConc = g_mConc;
    const double *x = g_xConc.constData();
    const double *y = g_yDEPp.constData();
    const double *w = g_yWeights.constData();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A standard at the mid concentration belongs to the EP component.
        const double *k = mConc > x[i] ? p + 2 : p + 5;
        const double f = a + (d - a) / std::pow(1 + std::pow(k[0] / (x[i] + 1e-10), k[1]), k[2]);
        sum += (f - y[i]) * (f - y[i]) * CalculateFittingWeight(w[i]);
    }
    return ApplyConstrainsOnFittedParameters(sum, std::pow(10.0, p[0]));
}

int CurveFit5PL::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                                   double mRatio, double mDEP)
{
    // The objective reads responses, concentrations and weight bases in step.
    QList<double> bases;
    if (!prepareFitInputs("CurveFit5PL", responses, concs, WeightBasis::LevelMean, bases))
        return -1;

    int topIndex = 0;
    double yBot = 0;
    CalculateInitialParameters(responses, m_top, topIndex, yBot, m_bottom, g_lowestBottom);
    const double topConc = concs.at(topIndex);
    const double ec50 = initialEc50(mConc, topConc);
    m_ec50DE = ec50;
    m_ec50EP = ec50;
    m_slopeDE = 1;
    m_slopeEP = 1;
    m_asymDE = 1;
    m_asymEP = 1;

    logWith(AlgLog::Info, [&] {
        return initialValuesText("CurveFit5PL", "fitted initials:", yBot)
            + logisticStartText(m_bottom, m_top, m_ec50DE, m_slopeDE)
            + QStringLiteral(" aDE=") + num(m_asymDE) + QStringLiteral(" sEP=") + num(m_slopeEP)
            + QStringLiteral(" aEP=") + num(m_asymEP) + fitSettingsText(mConc, mRatio, mDEP);
    });


    storeFitData(responses, concs, bases, g_yWeights, mConc, mRatio, mDEP);

    double params[8] = {m_bottom, m_top, m_ec50DE, m_slopeDE, m_asymDE, m_ec50EP, m_slopeEP, m_asymEP};
    const RestartedSimplex::Result fit = RestartedSimplex::RunWithExtraStarts(
        8, params, &CurveFit5PL::nm_lc5p_func, m_maxTol, m_maxIters, logisticLayout(params[0], responses, 4, 7));
    m_fitMinValue = fit.minimum;

    const double offset = std::pow(10.0, params[0]);
    m_bottom = g_lowestBottom + offset;
    m_top = params[1];
    m_ec50DE = params[2];
    m_slopeDE = params[3];
    m_asymDE = params[4];
    m_ec50EP = params[5];
    m_slopeEP = params[6];
    m_asymEP = params[7];

    logWith(AlgLog::Info, [&] {
        return fitOutcomeText("CurveFit5PL", "fitted min", fit)
            + logisticEndsText(g_lowestBottom, offset, m_bottom, m_top)
            + QStringLiteral(" EC50DE=") + num(m_ec50DE)
            + QStringLiteral(" sDE=") + num(m_slopeDE) + QStringLiteral(" aDE=") + num(m_asymDE)
            + QStringLiteral(" EC50EP=") + num(m_ec50EP) + QStringLiteral(" sEP=") + num(m_slopeEP)
            + QStringLiteral(" aEP=") + num(m_asymEP);
    });

    return 0;
}

int CurveFit5PL::ConcentrationByFittedCurve(double response, double &conc)
{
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
