#pragma once

#include "CurveFit.h"

// Least-squares cubic spline model (SCTypes 3): a C2 cubic spline with four
// break points on standard levels, fitted in one weighted least-squares pass
// and kept in Hermite form (value and slope at every break point). Inside the
// break points it is evaluated by cubic Hermite interpolation, outside along
// the end slopes; it is inverted by a search over a log-spaced grid.
//
// A model whose fit never succeeded has no Hermite data: it evaluates to NaN,
// inverts to 0 and reports no fitted parameters.
class FITWELL_EXPORT CurveFitCubicSpline : public CurveFit
{
public:
    CurveFitCubicSpline();

    int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) override;
    int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs, double mConc,
                          double mRatio, double mDEP) override;
    ~CurveFitCubicSpline() override;
    using CurveFit::ConcentrationByFittedCurve;
    int ConcentrationByFittedCurve(double response, double &conc) override;
    double EvaluateFittedModel(double conc) override;
    // Both write v(1), v(2), d(1), d(2) and the midpoint of b(1) and b(2):
    // values and slopes at the second and third break points.
    void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) override;
    void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) override;
    // Pieces (break points - 1); lists 0..2 get the break points, values and slopes appended.
    int GetFittedCurveParameters(int &count, QList<QList<double>> &params) override;

    // 0, -1 for an unsupported count of break points (2 to 4) or too few
    // replicate levels, or the error code of the least-squares routine.
    int FitLeastSquaresCubicSpline(QList<double> const &responses, QList<double> const &concs,
                                   QList<double> const &sds, int nBreakpts);

    // The straight-line model's weighted objective over this class's weights;
    // the spline fit itself does not minimise.
    static double nm_linear_func(double *p);

    // Mean response of the replicate level of each response of the fit in progress.
    static QList<double> g_yWeights;

protected:
    // True when the break points carry values and slopes of one fit.
    bool hasHermiteData() const;
    // Hermite value at conc inside the break points; NaN outside them.
    double hermiteValue(double conc, int &interval) const;

    int m_nBreakpts;
    QList<double> m_xknots;
    QList<double> m_yknots;
    QList<double> m_ypknots;
};
