#pragma once

#include "LeastSquaresPolish.h"
#include "fitwell_export.h"

// Runs the downhill simplex and restarts it from its best vertex while a
// restart still lowers the objective. A single run often stops on its spread
// test well above the minimum of a five-parameter logistic objective; a fresh
// simplex around the best vertex gets it moving again. Every simplex-fitted
// model calls this instead of running the minimiser once.
class FITWELL_EXPORT RestartedSimplex
{
public:
    using Objective = double (*)(double *);
    using Residuals = LeastSquaresPolish::Residuals;

    struct Result {
        double minimum = 0;    // objective at the best vertex of the final run
        double tolReached = 0; // spread of the final run's last test
        int iterations = 0;    // steps of the final run
        int restarts = 0;      // runs after the first
    };

    static constexpr int MaxRestarts = 10;

    // Where a logistic model keeps the parameters the extra starts move.
    struct Layout {
        int logOffset = -1;         // log10 of the bottom's offset above its bound; -1 for none
        double logOffsetStart = 0;  // its start value
        double span = 0;            // response span of the standards
        int asymmetry[2] = {-1, -1}; // asymmetry parameters of a five-parameter model
        // A smooth objective on the same data and parameters (least squares
        // beside a sum of absolute deviations), or null.
        Objective companion = nullptr;
        // The companion's start is also staged like step 2 (its
        // four-parameter optimum extended), the lower of both seeding step 3.
        bool stageCompanion = false;
        // The weighted residuals whose squares the objective sums, for the
        // least-squares polish; null for objectives that are no sum of
        // squares.
        Residuals residuals = nullptr;
        // With residuals: step 2 takes a short simplex run and
        // Levenberg-Marquardt steps instead of full simplex runs (a third of
        // the evaluations). Two-component models leave it off: there the
        // full runs find optima the short start misses.
        bool shortHeldStart = false;
        // With shortHeldStart: the four-parameter optimum by
        // Levenberg-Marquardt steps from the start values alone, without the
        // simplex run (a fifth of the start's evaluations). Only where the
        // fit corpus shows these steps reach the same optima; elsewhere they
        // can settle in a far worse basin of the held objective.
        bool heldByLeastSquares = false;
        // With residuals: the reset of a pinned bottom takes
        // Levenberg-Marquardt steps instead of a simplex fit. Only for
        // single-curve four-parameter objectives: with an asymmetry or two
        // components the simplex from the reset finds optima these steps
        // miss.
        bool leastSquaresReset = false;
        // The terms of an objective that is a sum of absolute deviations
        // (weighted residuals), for step 6; or null.
        Residuals absoluteTerms = nullptr;
        // Mid-point C and slope B of a rising curve A + (D - A) / (1 + (C /
        // x)^B)^E with its asymmetry E, for the far-asymmetry start of step
        // 6; -1 for none.
        int ec50 = -1;
        int slope = -1;
    };

    // Relative step of the extra start that rebuilds the simplex wider.
    static constexpr double WideStep = 0.5;
    static constexpr int WideRounds = 3;
    static constexpr double WideTolerance = 1e-2;
    // The short held-asymmetry start's simplex tolerance, relative to the
    // fit's: the Levenberg-Marquardt steps after it reach the optimum.
    static constexpr double HeldTolerance = 100;
    // How much further out along the valley towards an extreme asymmetry
    // the far start of step 6 lies.
    static constexpr double AsymmetryStride = 30;

    // True when the bottom sits on its bound: its offset is below 1e-6 of the
    // response span, where the objective no longer changes with it.
    static bool bottomPinned(Layout const &layout, double const *params);

    // Run, then a fixed list of extra starts, keeping the lowest objective
    // (the first result on ties):
    // 1. when the bottom is pinned, from the best point with the log offset
    //    back at its start value;
    // 2. for a five-parameter model, from the four-parameter optimum (the
    //    asymmetries held at 1 from the start values) with asymmetry 1
    //    (with shortHeldStart: a simplex run at HeldTolerance times the
    //    tolerance, then Levenberg-Marquardt steps on the held and on the
    //    full objective; with heldByLeastSquares the steps alone);
    // 3. with a companion, from the companion's optimum: the simplex stalls
    //    on the kinks of absolute deviations far from their minimum (with
    //    stageCompanion, the lower of the companion's optimum from the start
    //    and from its four-parameter optimum);
    // 4. from the best point with a simplex of WideStep at WideTolerance of
    //    the tolerance, again while that gains, at most WideRounds times; a
    //    round whose first run gains nothing ends there, without restarts;
    // 5. with residuals, Levenberg-Marquardt steps from the best point,
    //    which go on along flat valleys where the simplex stops;
    // 6. with absoluteTerms (a sum of absolute deviations): a run from the
    //    start values with a simplex of -WideStep (of the four-parameter view
    //    for a five-parameter model, extended with asymmetry 1); then from
    //    the best point and, for a rising five-parameter curve, from the best
    //    curve moved AsymmetryStride times further along its valley towards
    //    an extreme asymmetry: each the sum with its kinks rounded off over
    //    shrinking widths, the sum itself, then Gauss-Newton steps for
    //    absolute deviations.
    // A run that ends pinned is repeated once with the offset reset (with
    // leastSquaresReset by Levenberg-Marquardt steps). No randomness, no
    // clock: the same data give the same fit.
    static Result RunWithExtraStarts(int n, double *params, Objective func, double tolerance, int maxIterations,
                                     Layout const &layout);

    // Minimises func over n parameters starting at params and writes the best
    // vertex back into params. Each run has the iteration limit; a run that
    // reaches it is not restarted; at most maxRestarts runs follow the first.
    static Result Run(int n, double *params, Objective func, double tolerance, int maxIterations,
                      double step = 0.05, int maxRestarts = MaxRestarts);
};
