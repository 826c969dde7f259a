#pragma once

#include "CurveFit.h"

// Logistic model in the standard formula, built down from the top with the
// concentration divided by the mid-point:
//   y = D + (A - D) / (1 + (x / C)^B)^E
// SCTypes 15 fits E; SCTypes 14 fixes E at 1. Fitted by weighted least
// squares with the downhill simplex over (log10(A - lowest bottom), D, C, B, E)
// for both types.
class FITWELL_EXPORT CurveFit5PLStdFormula : public CurveFit
{
public:
    CurveFit5PLStdFormula();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFit5PLStdFormula() override;
    using CurveFit::ConcentrationByFittedCurve;
    int ConcentrationByFittedCurve(double response, double &conc) override;
    double EvaluateFittedModel(double conc) override;
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;

    // Objective of the minimiser; reads only the class-wide data of the fit,
    // including the type of the latest Initialization.
    static double nm_lc5p_func(double *p);

    // Weight basis per response of the fit in progress: its level's mean.
    static QList<double> g_yWeights;
    // 0.6 x the smallest response of the fit in progress; the bottom stays above it.
    static double g_lowestBottom;
    // Type given to the latest Initialization: 14 fixes the asymmetry at 1.
    static SCTypes g_scType;

protected:
    double m_bottom; // the log-bottom offset while fitting, A afterwards
    double m_slope;
    double m_top;
    double m_ec50;
    double m_asym;
};
