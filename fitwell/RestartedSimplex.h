#pragma once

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

    struct Result {
        double minimum = 0;    // objective at the best vertex of the final run
        double tolReached = 0; // spread of the final run's last test
        int iterations = 0;    // steps of the final run
        int restarts = 0;      // runs after the first
    };

    static constexpr int MaxRestarts = 10;

    // Minimises func over n parameters starting at params and writes the best
    // vertex back into params. Each run has the iteration limit; a run that
    // reaches it is not restarted.
    static Result Run(int n, double *params, Objective func, double tolerance, int maxIterations);
};
