#pragma once

#include "CurveFit.h"

// Competitive-assay logistic model (SCTypes 16: four parameters, 17: five):
// y = D + (A - D) / (1 + (x / C)^B)^E, a curve that falls from the top D
// towards the bottom A as the concentration grows (B < 0). Fitted by weighted
// least squares with the downhill simplex over (log10(A - lowest bottom), B,
// C, D[, E]); the type given to the latest Initialization of the class decides
// whether E is fitted, so Initialization runs right before each fit.
class FITWELL_EXPORT CurveFitCIALogistic : public CurveFit
{
public:
    CurveFitCIALogistic();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFitCIALogistic() override;
    using CurveFit::ConcentrationByFittedCurve;
    // 1e7 at or below the bottom, 1e-5 at or above the top.
    int ConcentrationByFittedCurve(double response, double &conc) override;
    double EvaluateFittedModel(double conc) override;
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;

    // Objective of the minimiser; reads only the class-wide data of the fit.
    static double nm_lc_func(double *p);

    // Weight basis per response of the fit in progress: its level's mean.
    static QList<double> g_yWeights;
    // 0.6 x the smallest response of the fit in progress; the bottom stays above it.
    static double g_lowestBottom;
    // Type of the latest Initialization of the class; 17 fits five parameters.
    static SCTypes g_scType;

protected:
    double m_bottom; // the smallest response before the fit, A afterwards
    double m_top;
    double m_ec50;
    double m_slope;
    double m_asym;
};
