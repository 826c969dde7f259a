#pragma once

#include "CurveFit.h"

// Straight-line model (SCTypes 2): response = intercept + slope x
// concentration on linear axes. The line is the closed-form weighted
// least-squares solution; a downhill simplex on the same objective runs first
// and only supplies the fit's minimum value and a log comparison.
class FITWELL_EXPORT CurveFitLinear : public CurveFit
{
public:
    CurveFitLinear();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    // -1 when the standards do not determine a line (all at one
    // concentration, or a non-finite slope or intercept).
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFitLinear() override;
    using CurveFit::ConcentrationByFittedCurve;
    // Unbounded: the inverse of the line itself.
    int ConcentrationByFittedCurve(double response, double &conc) override;
    double EvaluateFittedModel(double conc) override;
    // slope, intercept, mid concentration, mid response, ratio
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    // slope, intercept, 0, 0, 0
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;

    // Objective of the minimiser; p[0] is the intercept, p[1] the slope.
    static double nm_linear_func(double *p);

    // Weighted least-squares line over the concentrations' count of points.
    // -1 when a list is shorter than the concentrations.
    int FitLeastSquareRegressionLine(QList<double> const &responses, QList<double> const &concs,
                                     QList<double> const &weights, double &slope, double &intercept);

    // Mean response of each sample's replicate level, for the fit in progress.
    static QList<double> g_yWeights;

protected:
    double m_intercept;
    double m_slope;
};
