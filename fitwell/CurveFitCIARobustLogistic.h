#pragma once

#include "CurveFit.h"

// Competitive-assay robust logistic model (SCTypes 18: four parameters, 19:
// five): the curve of CurveFitCIALogistic fitted by weighted least absolute
// deviations, the weight basis of a small response being the median of its
// replicate level. The simplex is also started from the least-squares
// optimum on the same data, as it stalls on the kinks of this objective. As
// there, the latest Initialization of the class decides the width of the fit.
class FITWELL_EXPORT CurveFitCIARobustLogistic : public CurveFit
{
public:
    CurveFitCIARobustLogistic();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFitCIARobustLogistic() override;
    using CurveFit::ConcentrationByFittedCurve;
    // 1e7 at or below the bottom, 1e-5 at or above the top.
    int ConcentrationByFittedCurve(double response, double &conc) override;
    double EvaluateFittedModel(double conc) override;
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;

    // Objective of the minimiser; reads only the class-wide data of the fit.
    static double lad_lc_func(double *p);

    // Weight basis per response of the fit in progress: its level's median.
    static QList<double> g_yWeights;
    // 0.6 x the smallest response of the fit in progress; the bottom stays above it.
    static double g_lowestBottom;
    // Type of the latest Initialization of the class; 19 fits five parameters.
    static SCTypes g_scType;

protected:
    double m_bottom; // the smallest response before the fit, A afterwards
    double m_top;
    double m_ec50;
    double m_slope;
    double m_asym;
};
