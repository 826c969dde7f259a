#include "CurveFit5PLStdFormula.h"

#include "FitLog.h"
#include "RestartedSimplex.h"

#include <algorithm>
#include <cmath>

using FitLog::num;

QList<double> CurveFit5PLStdFormula::g_yWeights;
double CurveFit5PLStdFormula::g_lowestBottom = 0;
SCTypes CurveFit5PLStdFormula::g_scType = SC_StdFormula5PL;

CurveFit5PLStdFormula::CurveFit5PLStdFormula()
    : m_maxTol(0)
    , m_maxIters(0)
    , m_mConc(0)
    , m_mRatio(0)
    , m_mDEP(0)
    , m_bottom(0)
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
    g_weightMode = weightMode;
    g_scType = scType;
    m_scType = scType;
    m_maxTol = maxTol;
    m_maxIters = maxIters;
    return 0;
}

double CurveFit5PLStdFormula::nm_lc5p_func(double *p)
{
    const double a = g_lowestBottom + std::pow(10.0, p[0]);
    const double d = p[1];
    const double c = p[2];
    const double b = p[3];
    const double e = g_scType == SC_StdFormula4PL ? 1.0 : p[4];
    const double *x = g_xConc.constData();
    const double *y = g_yDEPp.constData();
    const double *w = g_yWeights.constData();
    const qsizetype n = g_xConc.size();
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double f = d + (a - d) / std::pow(1 + std::pow(x[i] / c, b), e);
        const double basis = y[i] < 0.3 ? w[i] : y[i];
        sum += (f - y[i]) * (f - y[i]) * CalculateFittingWeight(basis);
    }
    return ApplyConstrainsOnFittedParameters(sum, std::pow(10.0, p[0]));
}

int CurveFit5PLStdFormula::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs,
                                             double mConc, double mRatio, double mDEP)
{
    // The objective reads responses, concentrations and weight bases in step.
    QList<double> bases;
    if (responses.isEmpty() || concs.size() != responses.size() || !groupMeanWeightBases(responses, bases)) {
        if (AlgLogger *log = FitLog::logger())
            log->LogMessage(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves: responses, concentrations and replicate counts do not match"),
                            FitLog::Critical);
        return -1;
    }

    int topIndex = 0;
    double yBot = 0;
    CalculateInitialParameters(responses, m_top, topIndex, yBot, m_bottom, g_lowestBottom);
    const double topConc = concs.at(topIndex);
    m_ec50 = std::min(std::max(5 * mConc, topConc / 3), 2 * (topConc / 3));
    m_slope = 1;
    m_asym = 1;

    AlgLogger *log = FitLog::logger();
    if (log) {
        log->LogMessage(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves initial values: yBot=") + num(yBot)
                            + QStringLiteral(" Bot=") + num(m_bottom) + QStringLiteral(" Top=") + num(m_top)
                            + QStringLiteral(" EC50DE=") + num(m_ec50) + QStringLiteral(" sDE=") + num(m_slope)
                            + QStringLiteral(" aDE=") + num(m_asym)
                            + QStringLiteral(" Cm=") + num(mConc) + QStringLiteral(" mRatio=") + num(mRatio)
                            + QStringLiteral(" mDEP=") + num(mDEP) + QStringLiteral(" maxIters=") + num(m_maxIters)
                            + QStringLiteral(" maxTol=") + num(m_maxTol),
                        FitLog::Info);
    }

    m_mRatio = mRatio;
    m_mDEP = mDEP;
    m_mConc = mConc;
    g_mConc = mConc;
    g_yDEPp = responses;
    g_xConc = concs;
    g_yWeights = bases;

    // Type 14 still hands E to the minimiser, which moves it without effect.
    double params[5] = {m_bottom, m_top, m_ec50, m_slope, m_asym};
    const RestartedSimplex::Result fit = RestartedSimplex::Run(5, params, &CurveFit5PLStdFormula::nm_lc5p_func,
                                                               m_maxTol, m_maxIters);
    m_fitMinValue = fit.minimum;

    const double offset = std::pow(10.0, params[0]);
    m_bottom = g_lowestBottom + offset;
    m_top = params[1];
    m_ec50 = params[2];
    m_slope = params[3];
    m_asym = m_scType == SC_StdFormula4PL ? 1.0 : params[4];

    if (log) {
        log->LogMessage(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves fitted min value ") + num(fit.minimum)
                            + QStringLiteral(" tol ") + num(fit.tolReached) + QStringLiteral(" iters ")
                            + num(fit.iterations) + QStringLiteral(" LowestB=") + num(g_lowestBottom)
                            + QStringLiteral(" CalBot=") + num(offset) + QStringLiteral(" Bot=") + num(m_bottom)
                            + QStringLiteral(" Top=") + num(m_top) + QStringLiteral(" EC50DEP=") + num(m_ec50)
                            + QStringLiteral(" sDEP=") + num(m_slope) + QStringLiteral(" aDEP=") + num(m_asym),
                        FitLog::Info);
    }
    return 0;
}

int CurveFit5PLStdFormula::ConcentrationByFittedCurve(double response, double &conc)
{
    if (response <= m_bottom)
        conc = 1e-5;
    else if (response >= m_top)
        conc = 1e7;
    else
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
    top = m_top;
    bottom = m_bottom;
    mConc = m_mConc;
    mDEP = m_mDEP;
    mRatio = m_mRatio;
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
