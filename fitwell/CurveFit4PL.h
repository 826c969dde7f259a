#pragma once

#include "CurveFit.h"

// Two-component four-parameter logistic model (SCTypes 6) for standards
// blended from DE responses below the mid concentration and EP responses at
// and above it. Both components share the bottom A and top D; each has its
// own C and B:
//   y = A + (D - A) / (1 + (C_k / x)^B_k),  k = DE when x < mid concentration, else EP.
// Fitted by weighted least squares with the downhill simplex over
// (log10(A - lowest bottom), D, C_DE, B_DE, C_EP, B_EP).
class FITWELL_EXPORT CurveFit4PL : public CurveFit
{
public:
    CurveFit4PL();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFit4PL() override;
    using CurveFit::ConcentrationByFittedCurve;
    // The component is chosen by the response against the mid response.
    int ConcentrationByFittedCurve(double response, double &conc) override;
    // Responses beyond the fitted range take the extrapolations first.
    int ConcentrationByFittedCurve(QList<double> const &responses, QList<double> &concs) override;
    // The component is chosen by the concentration against this model's own
    // mid concentration.
    double EvaluateFittedModel(double conc) override;
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    // Reports the DE component, with asymmetry 1.
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;

    // Objective of the minimiser; reads only the class-wide data of the fit.
    static double nm_lc4p_func(double *p);

    // Weight basis per response of the fit in progress: its level's mean.
    static QList<double> g_yWeights;
    // 0.6 x the smallest response of the fit in progress; the bottom stays above it.
    static double g_lowestBottom;

protected:
    double m_top;
    double m_bottom; // the log-bottom offset while fitting, A afterwards
    double m_ec50DE;
    double m_slopeDE;
    double m_ec50EP;
    double m_slopeEP;
};
