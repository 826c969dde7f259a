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

// Points the held view at f (and its residuals, or null) with the layout's
// asymmetries held; returns the view before, for the caller to restore.
HeldAsymmetry holdAsymmetries(RestartedSimplex::Objective f, RestartedSimplex::Residuals residuals, int n,
                              RestartedSimplex::Layout const &layout)
{
    const HeldAsymmetry saved = s_held;
    s_held.full = f;
    s_held.fullResiduals = residuals;
    s_held.n = n;
    s_held.held[0] = layout.asymmetry[0];
    s_held.held[1] = layout.asymmetry[1];
    return saved;
}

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

// The absolute deviations with their kinks rounded off: each term |r| as
// sqrt(r^2 + w^2) - w. Class-wide like the held view above.
struct Smoothed {
    RestartedSimplex::Residuals terms = nullptr;
    double width = 0;
    std::vector<double> r;
};
Smoothed s_smoothed;

double smoothedObjective(double *p)
{
    double *r = s_smoothed.r.data();
    const int m = s_smoothed.terms(p, r);
    const double w = s_smoothed.width;
    double sum = 0;
    for (int i = 0; i < m; ++i)
        sum += std::sqrt(r[i] * r[i] + w * w) - w;
    return sum;
}

// Solves the n x n system a x = b in place (x into b) by elimination with
// partial pivoting; false when singular.
bool solveSmall(int n, double *a, double *b)
{
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int i = c + 1; i < n; ++i) {
            if (std::fabs(a[i * n + c]) > std::fabs(a[pivot * n + c]))
                pivot = i;
        }
        if (!(std::fabs(a[pivot * n + c]) > 0))
            return false;
        if (pivot != c) {
            for (int j = 0; j < n; ++j)
                std::swap(a[c * n + j], a[pivot * n + j]);
            std::swap(b[c], b[pivot]);
        }
        for (int i = c + 1; i < n; ++i) {
            const double f = a[i * n + c] / a[c * n + c];
            for (int j = c; j < n; ++j)
                a[i * n + j] -= f * a[c * n + j];
            b[i] -= f * b[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        double v = b[c];
        for (int j = c + 1; j < n; ++j)
            v -= a[c * n + j] * b[j];
        b[c] = v / a[c * n + c];
    }
    for (int c = 0; c < n; ++c) {
        if (!std::isfinite(b[c]))
            return false;
    }
    return true;
}

// The step d minimising sum |r + J d| (m terms, n parameters, J row by
// row) by reweighted least squares, damped by lambda over the mean term
// (the typical weight); columns scaled to unit length, a column that moves
// nothing stays out. Also the step through the terms nearest zero, solved
// exactly, into vertex when its sum is lower (haveVertex). False when the
// system is singular.
bool absoluteDeviationStep(int n, int m, double const *r, double const *jac, double lambda, double *e, double *d,
                           double *vertex, bool &haveVertex)
{
    haveVertex = false;
    constexpr int Reweightings = 40;
    double mean = 0;
    for (int i = 0; i < m; ++i)
        mean += std::fabs(r[i]) / m;
    double scaleOf[MaxParams];
    for (int j = 0; j < n; ++j) {
        double norm = 0;
        for (int i = 0; i < m; ++i)
            norm += jac[std::size_t(i) * n + j] * jac[std::size_t(i) * n + j];
        scaleOf[j] = norm > 0 && std::isfinite(norm) ? 1 / std::sqrt(norm) : 0;
        d[j] = 0;
    }
    const double floor = 1e-10 * mean;
    for (int k = 0; k < Reweightings; ++k) {
        for (int i = 0; i < m; ++i) {
            double v = r[i];
            for (int j = 0; j < n; ++j)
                v += jac[std::size_t(i) * n + j] * d[j];
            e[i] = 1 / std::max(std::fabs(v), floor);
        }
        double a[MaxParams * MaxParams] = {};
        double b[MaxParams] = {};
        for (int i = 0; i < m; ++i) {
            const double *row = &jac[std::size_t(i) * n];
            for (int j = 0; j < n; ++j) {
                const double rj = row[j] * scaleOf[j] * e[i];
                b[j] -= rj * r[i];
                for (int l = 0; l < n; ++l)
                    a[j * n + l] += rj * row[l] * scaleOf[l];
            }
        }
        for (int j = 0; j < n; ++j) {
            if (scaleOf[j] == 0) {
                for (int l = 0; l < n; ++l)
                    a[j * n + l] = a[l * n + j] = 0;
                a[j * n + j] = 1;
                b[j] = 0;
            } else {
                a[j * n + j] += lambda / mean;
            }
        }
        if (!solveSmall(n, a, b))
            return false;
        double change = 0;
        double size = 0;
        for (int j = 0; j < n; ++j) {
            const double next = b[j] * scaleOf[j];
            change = std::max(change, std::fabs(next - d[j]) / (scaleOf[j] > 0 ? scaleOf[j] : 1));
            size = std::max(size, std::fabs(next) / (scaleOf[j] > 0 ? scaleOf[j] : 1));
            d[j] = next;
        }
        // Settled: the weights no longer move the step.
        if (!(change > 1e-9 * size))
            break;
    }
    // The reweighting approaches the vertex of the linear problem (as many
    // zero terms as moving parameters) only slowly: the step through the
    // terms nearest zero, solved exactly, when its sum is lower.
    auto linearSum = [&](double const *step) {
        double sum = 0;
        for (int i = 0; i < m; ++i) {
            double v = r[i];
            for (int j = 0; j < n; ++j)
                v += jac[std::size_t(i) * n + j] * step[j];
            sum += std::fabs(v);
        }
        return sum;
    };
    int moving[MaxParams];
    int k = 0;
    for (int j = 0; j < n; ++j) {
        if (scaleOf[j] != 0)
            moving[k++] = j;
    }
    if (k == 0 || k > m)
        return true;
    for (int i = 0; i < m; ++i) {
        double v = r[i];
        for (int j = 0; j < n; ++j)
            v += jac[std::size_t(i) * n + j] * d[j];
        e[i] = std::fabs(v);
    }
    int nearest[MaxParams];
    for (int c = 0; c < k; ++c) {
        int pick = -1;
        for (int i = 0; i < m; ++i) {
            bool taken = false;
            for (int t = 0; t < c; ++t)
                taken = taken || nearest[t] == i;
            if (!taken && (pick < 0 || e[i] < e[pick]))
                pick = i;
        }
        nearest[c] = pick;
    }
    double a[MaxParams * MaxParams];
    double b[MaxParams];
    for (int c = 0; c < k; ++c) {
        for (int t = 0; t < k; ++t)
            a[c * k + t] = jac[std::size_t(nearest[c]) * n + moving[t]] * scaleOf[moving[t]];
        b[c] = -r[nearest[c]];
    }
    if (!solveSmall(k, a, b))
        return true;
    std::fill(vertex, vertex + n, 0.0);
    for (int t = 0; t < k; ++t)
        vertex[moving[t]] = b[t] * scaleOf[moving[t]];
    haveVertex = linearSum(vertex) < linearSum(d);
    return true;
}

// Gauss-Newton for a sum of absolute deviations: the terms linearised at
// the point (central differences), the linear problem's minimum of
// absolute deviations as the step, damped more while it does not lower
// the objective and less after it does. At the minimum as many terms as
// parameters are zero; the steps go to that point where the simplex only
// creeps along the kinks towards it. Returns the objective at params,
// never above value.
double absoluteDeviationPolish(int n, double *params, RestartedSimplex::Objective func,
                               RestartedSimplex::Residuals residuals, int m, double value)
{
    constexpr int Steps = 20;
    constexpr int Attempts = 8;
    constexpr int Doublings = 20;
    const auto rows = static_cast<std::size_t>(m);
    std::vector<double> r(rows), rPlus(rows), rMinus(rows), e(rows);
    std::vector<double> jac(rows * static_cast<std::size_t>(n));
    double point[MaxParams];
    double lambda = 1e-6;
    for (int step = 0; step < Steps; ++step) {
        residuals(params, r.data());
        for (int j = 0; j < n; ++j) {
            const double h = 1e-6 * std::max(std::fabs(params[j]), 1e-3);
            std::copy(params, params + n, point);
            point[j] = params[j] + h;
            residuals(point, rPlus.data());
            point[j] = params[j] - h;
            residuals(point, rMinus.data());
            for (int i = 0; i < m; ++i)
                jac[std::size_t(i) * n + j] = (rPlus[i] - rMinus[i]) / (2 * h);
        }
        bool moved = false;
        double gain = 0;
        for (int attempt = 0; attempt < Attempts && !moved; ++attempt) {
            double d[MaxParams];
            double vertex[MaxParams];
            bool haveVertex = false;
            if (!absoluteDeviationStep(n, m, r.data(), jac.data(), lambda, e.data(), d, vertex, haveVertex))
                return value;
            // The exact vertex first, else the reweighted step.
            for (int candidate = haveVertex ? 0 : 1; candidate < 2 && !moved; ++candidate) {
                double const *dir = candidate == 0 ? vertex : d;
                for (int j = 0; j < n; ++j)
                    point[j] = params[j] + dir[j];
                const double next = func(point);
                if (!(next < value))
                    continue;
                const double before = value;
                std::copy(point, point + n, params);
                value = next;
                moved = true;
                // Along a valley the step stops at each kink it crosses:
                // go on doubling it while that still lowers.
                double span = 1;
                for (int k = 0; k < Doublings; ++k) {
                    for (int j = 0; j < n; ++j)
                        point[j] = params[j] + span * dir[j];
                    const double further = func(point);
                    if (!(further < value))
                        break;
                    std::copy(point, point + n, params);
                    value = further;
                    span *= 2;
                }
                gain = relativeGain(before, value);
            }
            lambda = moved ? std::max(lambda / 10, 1e-12) : lambda * 10;
        }
        if (!moved || !(gain > 1e-12))
            return value;
    }
    return value;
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

namespace {

// From point: the smoothed absolute deviations over the fixed schedule of
// widths (each a multiple of scale, the mean term at the best point), then
// the objective itself, then the Gauss-Newton polish. Writes the end point
// into point.
RestartedSimplex::Result absoluteDeviationDescent(int n, double *point, RestartedSimplex::Objective func,
                                                  double tolerance, int maxIterations,
                                                  RestartedSimplex::Layout const &layout, int points, double scale)
{
    // Wide enough at first to pass over the kinks near the start (the sum
    // is then nearly a least-squares one), narrow enough at last to end
    // near the minimum of the absolute deviations.
    static constexpr double Widths[] = {30, 3, 0.3, 0.03};
    const Smoothed saved = s_smoothed;
    s_smoothed.terms = layout.absoluteTerms;
    s_smoothed.r.assign(static_cast<std::size_t>(points), 0.0);
    for (double width : Widths) {
        s_smoothed.width = width * scale;
        RestartedSimplex::Run(n, point, &smoothedObjective, tolerance, maxIterations, NelderMeadSimplex::DefaultStep,
                              0);
    }
    s_smoothed = saved;
    RestartedSimplex::Result result = RestartedSimplex::Run(n, point, func, tolerance, maxIterations);
    result.minimum = absoluteDeviationPolish(n, point, func, layout.absoluteTerms, points, result.minimum);
    return result;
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
        const HeldAsymmetry saved = holdAsymmetries(f, f == func ? layout.residuals : nullptr, n, layout);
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

    // Sums of absolute deviations: the simplex stalls where a kink of one
    // term crosses its path, short of the minimum, and the restarts above
    // stall on the same kinks. A run from the start values with another
    // simplex, then two more starts, each followed down the same way
    // (absoluteDeviationDescent): from the best point and, for a rising
    // five-parameter curve, from the best curve moved far along its valley
    // towards an extreme asymmetry.
    if (layout.absoluteTerms && best.minimum > 0 && std::isfinite(best.minimum)) {
        const int points = layout.absoluteTerms(params, nullptr);
        if (points > 0) {
            // One scale for all: the mean term at the best point so far.
            const double scale = best.minimum / points;
            auto descend = [&](double const *from) {
                double point[MaxParams];
                std::copy(from, from + n, point);
                const Result result = absoluteDeviationDescent(n, point, func, tolerance, maxIterations, layout,
                                                               points, scale);
                keepIfLower(point, result, best);
            };
            // The minima of absolute deviations lie in many small basins,
            // and which one a simplex from the start values ends in
            // depends on its shape: one from a simplex of the other sign
            // and the wide size as well (for a five-parameter curve, of
            // its four-parameter view, extended with asymmetry 1).
            double other[MaxParams];
            if (heldCount == 0) {
                std::copy(start, start + n, other);
                keepIfLower(other, Run(n, other, func, tolerance, maxIterations, -WideStep), best);
            } else {
                const HeldAsymmetry saved = holdAsymmetries(func, nullptr, n, layout);
                double reduced[MaxParams];
                reduce(start, reduced);
                Result extended = Run(n - heldCount, reduced, &heldObjective, tolerance, maxIterations, -WideStep);
                expand(reduced, other);
                s_held = saved;
                extended.minimum = func(other);
                keepIfLower(other, extended, best);
            }
            descend(params);
            // Towards E -> infinity with E C^B held the curve tends to
            // A + (D - A) exp(-E C^B / x^B): a valley along which the
            // objective falls slowly to an optimum at a far asymmetry, too
            // far for the simplex. From a point AsymmetryStride times
            // further out along it, the descent reaches such optima.
            const int e = layout.asymmetry[0];
            if (e >= 0 && layout.ec50 >= 0 && layout.slope >= 0 && params[e] > 0 && std::isfinite(params[e])
                && params[layout.slope] != 0 && std::isfinite(params[layout.slope])) {
                double far[MaxParams];
                std::copy(params, params + n, far);
                far[e] *= AsymmetryStride;
                far[layout.ec50] *= std::pow(AsymmetryStride, -1 / far[layout.slope]);
                descend(far);
            }
        }
    }
    return best;
}
