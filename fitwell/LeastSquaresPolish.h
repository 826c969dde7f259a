#pragma once

#include "fitwell_export.h"

// Levenberg-Marquardt steps on a weighted least-squares objective: from a
// point near an optimum it reaches the optimum in a few dozen evaluations
// where the simplex needs hundreds, and it goes on along flat valleys where
// the simplex stops on its spread test. The residuals drive the steps (a
// forward-difference Jacobian); the model's own objective judges every step,
// so a point is taken only when that objective is strictly lower.
// Deterministic: no randomness, no clock, a fixed iteration cap.
class FITWELL_EXPORT LeastSquaresPolish
{
public:
    using Objective = double (*)(double *);
    // Writes the weighted residuals (f_i - y_i) sqrt(w_i) at p into r and
    // returns their count; with r null only returns the count.
    using Residuals = int (*)(double const *p, double *r);

    static constexpr int MaxParams = 8;
    static constexpr int MaxIterations = 100;

    struct Result {
        double minimum = 0;   // objective at the returned point
        int iterations = 0;   // Jacobians computed
        int evaluations = 0;  // residual and objective evaluations together
        bool lowered = false; // the point moved to a strictly lower objective
    };

    // Polishes params (n of them) in place from the objective value
    // startValue at params. Stops when a step changes no parameter by more
    // than a relative 1e-10 or lowers the objective by less than a relative
    // 1e-15, when the damping can no longer find a lower point, or after
    // maxIterations Jacobians.
    static Result Run(int n, double *params, Objective objective, Residuals residuals, double startValue,
                      int maxIterations = MaxIterations);
};
