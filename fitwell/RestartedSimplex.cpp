#include "RestartedSimplex.h"

#include "NelderMeadSimplex.h"

#include <cmath>
#include <vector>

namespace {

struct RunOutcome {
    double minimum;
    double tolReached;
    int iterations;
};

RunOutcome runOnce(int n, double *params, RestartedSimplex::Objective func, double tolerance, int maxIterations)
{
    NelderMeadSimplex simplex(n, params, func);
    simplex.DoDownhillSimplex(tolerance, maxIterations);
    double *best = nullptr;
    RunOutcome outcome{};
    outcome.minimum = simplex.GetNMResults(best, outcome.tolReached, outcome.iterations);
    for (int i = 0; i < n; ++i)
        params[i] = best[i];
    return outcome;
}

bool stoppedByLimit(const RunOutcome &outcome, int maxIterations)
{
    return maxIterations > 0 && outcome.iterations >= maxIterations;
}

} // namespace

RestartedSimplex::Result RestartedSimplex::Run(int n, double *params, Objective func, double tolerance,
                                               int maxIterations)
{
    RunOutcome outcome = runOnce(n, params, func, tolerance, maxIterations);
    Result result;
    std::vector<double> candidate(params, params + n);
    while (!stoppedByLimit(outcome, maxIterations) && result.restarts < MaxRestarts) {
        candidate.assign(params, params + n);
        const RunOutcome next = runOnce(n, candidate.data(), func, tolerance, maxIterations);
        ++result.restarts;
        // Same relative measure as the minimiser's own spread test.
        const double gain = 2.0 * (outcome.minimum - next.minimum)
            / (std::fabs(outcome.minimum) + std::fabs(next.minimum) + 2.220446049250313e-16);
        if (next.minimum <= outcome.minimum) {
            for (int i = 0; i < n; ++i)
                params[i] = candidate[i];
            outcome = next;
        }
        if (!(gain > tolerance))
            break;
    }
    result.minimum = outcome.minimum;
    result.tolReached = outcome.tolReached;
    result.iterations = outcome.iterations;
    return result;
}
