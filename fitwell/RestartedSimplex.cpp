#include "RestartedSimplex.h"

#include "LeastSquaresPolish.h"
#include "NelderMeadSimplex.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace {

struct RunOutcome {
    double minimum;
    double tolReached;
    int iterations;
};

RunOutcome runOnce(int n, double *params, RestartedSimplex::Objective func, double tolerance, int maxIterations,
                   double step)
{
    NelderMeadSimplex simplex(n, params, func, step);
    simplex.DoDownhillSimplex(tolerance, maxIterations);
    double *best = nullptr;
    RunOutcome outcome{};
    outcome.minimum = simplex.GetNMResults(best, outcome.tolReached, outcome.iterations);
    for (int i = 0; i < n; ++i)
        params[i] = best[i];
    return outcome;
}

// Same relative measure as the minimiser's own spread test.
double relativeGain(double before, double after)
{
    return 2.0 * (before - after) / (std::fabs(before) + std::fabs(after) + 2.220446049250313e-16);
}

bool stoppedByLimit(const RunOutcome &outcome, int maxIterations)
{
    return maxIterations > 0 && outcome.iterations >= maxIterations;
}

} // namespace

RestartedSimplex::Result RestartedSimplex::Run(int n, double *params, Objective func, double tolerance,
                                               int maxIterations, double step, int maxRestarts)
{
    RunOutcome outcome = runOnce(n, params, func, tolerance, maxIterations, step);
    Result result;
    // The restart's start on the stack for the models' few parameters.
    double local[8];
    std::vector<double> heap;
    if (n > 8)
        heap.resize(static_cast<std::size_t>(n));
    double *candidate = n > 8 ? heap.data() : local;
    while (!stoppedByLimit(outcome, maxIterations) && result.restarts < maxRestarts) {
        std::copy(params, params + n, candidate);
        const RunOutcome next = runOnce(n, candidate, func, tolerance, maxIterations, step);
        ++result.restarts;
        const double gain = relativeGain(outcome.minimum, next.minimum);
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

namespace {

constexpr int MaxParams = 8;

// The four-parameter view of a five-parameter objective: the asymmetries
// held at 1. Fits run one at a time (the objectives read class-wide data),
// so the view is class-wide too.
struct HeldAsymmetry {
    RestartedSimplex::Objective full = nullptr;
    RestartedSimplex::Residuals fullResiduals = nullptr;
    int n = 0;
    int held[2] = {-1, -1};
};
HeldAsymmetry s_held;

bool isHeld(int i)
{
    return i == s_held.held[0] || i == s_held.held[1];
}

void expand(double const *reduced, double *full)
{
    int k = 0;
    for (int i = 0; i < s_held.n; ++i)
        full[i] = isHeld(i) ? 1.0 : reduced[k++];
}

void reduce(double const *full, double *reduced)
{
    int k = 0;
    for (int i = 0; i < s_held.n; ++i) {
        if (!isHeld(i))
            reduced[k++] = full[i];
    }
}

double heldObjective(double *reduced)
{
    double full[MaxParams];
    expand(reduced, full);
    return s_held.full(full);
}

int heldResiduals(double const *reduced, double *r)
{
    double full[MaxParams];
    expand(reduced, full);
    return s_held.fullResiduals(full, r);
}

bool lower(RestartedSimplex::Result const &candidate, RestartedSimplex::Result const &best)
{
    return candidate.minimum < best.minimum || (std::isnan(best.minimum) && !std::isnan(candidate.minimum));
}

} // namespace

bool RestartedSimplex::bottomPinned(Layout const &layout, double const *params)
{
    if (layout.logOffset < 0)
        return false;
    return std::pow(10.0, params[layout.logOffset]) < 1e-6 * std::fabs(layout.span);
}

RestartedSimplex::Result RestartedSimplex::RunWithExtraStarts(int n, double *params, Objective func,
                                                               double tolerance, int maxIterations,
                                                               Layout const &layout)
{
    if (n < 1 || n > MaxParams)
        return Run(n, params, func, tolerance, maxIterations);

    double start[MaxParams];
    std::copy(params, params + n, start);

    // One start: a run from p, repeated once with the offset reset when it
    // ends on the bound.
    auto runFrom = [&](double *p, int count, Objective f, double step, int offsetIndex, double tol,
                       int maxRestarts = MaxRestarts) {
        Result result = Run(count, p, f, tol, maxIterations, step, maxRestarts);
        if (offsetIndex >= 0 && std::pow(10.0, p[offsetIndex]) < 1e-6 * std::fabs(layout.span)) {
            double again[MaxParams];
            std::copy(p, p + count, again);
            again[offsetIndex] = layout.logOffsetStart;
            Result retry;
            if (layout.leastSquaresReset && layout.residuals && f == func) {
                // The run's tolerance and steps stand for the reset's.
                retry = result;
                retry.minimum = LeastSquaresPolish::Run(count, again, f, layout.residuals, f(again)).minimum;
            } else {
                retry = Run(count, again, f, tol, maxIterations, NelderMeadSimplex::DefaultStep, maxRestarts);
            }
            if (lower(retry, result)) {
                std::copy(again, again + count, p);
                result = retry;
            }
        }
        return result;
    };
    auto keepIfLower = [&](double const *candidate, Result const &result, Result &best) {
        if (lower(result, best)) {
            std::copy(candidate, candidate + n, params);
            best = result;
        }
    };

    Result best = runFrom(params, n, func, NelderMeadSimplex::DefaultStep, layout.logOffset, tolerance);

    const int heldCount = (layout.asymmetry[0] >= 0 ? 1 : 0) + (layout.asymmetry[1] >= 0 ? 1 : 0);
    // The four-parameter optimum of f (asymmetries held at 1 from the start
    // values), then the full fit of f from it, into out.
    auto fromHeld = [&](Objective f, double *out) {
        const HeldAsymmetry saved = s_held;
        s_held.full = f;
        s_held.n = n;
        s_held.held[0] = layout.asymmetry[0];
        s_held.held[1] = layout.asymmetry[1];
        double reduced[MaxParams];
        reduce(start, reduced);
        int reducedOffset = -1;
        for (int i = 0, k = 0; i < n; ++i) {
            if (isHeld(i))
                continue;
            if (i == layout.logOffset)
                reducedOffset = k;
            ++k;
        }
        if (layout.shortHeldStart && layout.residuals && f == func) {
            s_held.fullResiduals = layout.residuals;
            const int reducedCount = n - heldCount;
            // The simplex run's tolerance and steps stand for the start's
            // (the literal run's when the steps start from the start values).
            Result result = best;
            if (!layout.heldByLeastSquares)
                result = runFrom(reduced, reducedCount, &heldObjective, NelderMeadSimplex::DefaultStep,
                                 reducedOffset, tolerance * HeldTolerance, 0);
            LeastSquaresPolish::Run(reducedCount, reduced, &heldObjective, &heldResiduals, heldObjective(reduced));
            expand(reduced, out);
            s_held = saved;
            result.minimum = LeastSquaresPolish::Run(n, out, f, layout.residuals, f(out)).minimum;
            return result;
        }
        runFrom(reduced, n - heldCount, &heldObjective, NelderMeadSimplex::DefaultStep, reducedOffset, tolerance);
        expand(reduced, out);
        s_held = saved;
        return runFrom(out, n, f, NelderMeadSimplex::DefaultStep, layout.logOffset, tolerance);
    };

    if (heldCount > 0) {
        double extended[MaxParams];
        const Result result = fromHeld(func, extended);
        keepIfLower(extended, result, best);
    }

    if (layout.companion) {
        double seeded[MaxParams];
        std::copy(start, start + n, seeded);
        const Result companion = runFrom(seeded, n, layout.companion, NelderMeadSimplex::DefaultStep,
                                         layout.logOffset, tolerance);
        if (layout.stageCompanion && heldCount > 0) {
            double staged[MaxParams];
            if (lower(fromHeld(layout.companion, staged), companion))
                std::copy(staged, staged + n, seeded);
        }
        keepIfLower(seeded, runFrom(seeded, n, func, NelderMeadSimplex::DefaultStep, layout.logOffset, tolerance),
                    best);
    }

    // The wide simplex again from each better point while it gains more
    // than the tolerance, a fixed number of times at most. Each round's
    // first run decides: when it gains nothing the optimum is reached and
    // the round ends without restarts (the common case, half the cost).
    for (int round = 0; round < WideRounds; ++round) {
        double wide[MaxParams];
        std::copy(params, params + n, wide);
        const double before = best.minimum;
        const double wideTolerance = tolerance * WideTolerance;
        const Result first = runFrom(wide, n, func, WideStep, layout.logOffset, wideTolerance, 0);
        keepIfLower(wide, first, best);
        if (!(relativeGain(before, first.minimum) > tolerance))
            break;
        keepIfLower(wide, runFrom(wide, n, func, WideStep, layout.logOffset, wideTolerance, MaxRestarts), best);
        if (!(relativeGain(before, best.minimum) > tolerance))
            break;
    }

    // Least-squares polish of the best point: each step is judged by the
    // objective itself, so it only ever lowers the result.
    if (layout.residuals) {
        double polished[MaxParams];
        std::copy(params, params + n, polished);
        const LeastSquaresPolish::Result polish =
            LeastSquaresPolish::Run(n, polished, func, layout.residuals, best.minimum);
        if (polish.lowered && polish.minimum < best.minimum) {
            std::copy(polished, polished + n, params);
            best.minimum = polish.minimum;
        }
    }
    return best;
}
