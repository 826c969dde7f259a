#pragma once

#include "CurveFit.h"

// Robust 5-parameter logistic model (SCTypes 10): the curve of CurveFitUni5PL
// fitted by weighted least absolute deviations, each absolute residual
// weighted by the median response of its replicate level, with the downhill
// simplex over (log10(A - lowest bottom), D, C, B, E).
class FITWELL_EXPORT CurveFitRobust5PL : public CurveFit
{
public:
    CurveFitRobust5PL();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFitRobust5PL() override;
    using CurveFit::ConcentrationByFittedCurve;
    int ConcentrationByFittedCurve(double response, double &conc) override;
    double EvaluateFittedModel(double conc) override;
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;

    // Objective of the minimiser; reads only the class-wide data of the fit.
    static double lad_lc5p_func(double *p);
    // Least squares on the same data and weights: a smooth companion whose
    // optimum the fit also starts from.
    static double ls_companion_func(double *p);

    // Weight basis per response of the fit in progress: its level's median.
    static QList<double> g_yWeights;
    // 0.6 x the smallest response of the fit in progress; the bottom stays above it.
    static double g_lowestBottom;

protected:
    double m_top;
    double m_bottom; // the log-bottom offset while fitting, A afterwards
    double m_ec50;
    double m_slope;
    double m_asym;
};
