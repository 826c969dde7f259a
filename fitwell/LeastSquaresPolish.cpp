/*
 * Refines a parameter vector by Levenberg-Marquardt. Each outer iteration builds a
 * forward-difference Jacobian of the residuals and forms J^T J and J^T r. The inner loop then
 * raises the damping until a step solved by Cholesky has a positive predicted reduction and lowers
 * the caller's objective. Lambda and its growth factor nu carry over between iterations. Residuals
 * are recomputed only at accepted points, so r always belongs to p.
 */
#include "LeastSquaresPolish.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int N = LeastSquaresPolish::MaxParams;

// Solves m x = rhs for a symmetric positive definite m (n x n, row-major)
// by Cholesky; false when m is not positive definite in floating point.
bool solveCholesky(int n, double const *m, double const *rhs, double *x)
{
    // l uses row stride N while m uses n; only the lower triangle of l is written and read.
    double l[N * N] = {};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = m[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= l[i * N + k] * l[j * N + k];
            if (i == j) {
                // The negated test also rejects a NaN pivot.
                if (!(s > 0))
                    return false;
                l[i * N + i] = std::sqrt(s);
            } else {
                l[i * N + j] = s / l[j * N + j];
            }
        }
    }
    // Forward substitution L z = rhs, then back substitution L^T x = z.
    double z[N];
    for (int i = 0; i < n; ++i) {
        double s = rhs[i];
        for (int k = 0; k < i; ++k)
            s -= l[i * N + k] * z[k];
        z[i] = s / l[i * N + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = z[i];
        for (int k = i + 1; k < n; ++k)
            s -= l[k * N + i] * x[k];
        x[i] = s / l[i * N + i];
    }
    return true;
}

} // namespace

LeastSquaresPolish::Result LeastSquaresPolish::Run(int n, double *params, Objective objective, Residuals residuals,
                                                   double startValue, int maxIterations)
{
    Result result;
    result.minimum = startValue;
    // On rejected input params are untouched, lowered is false and minimum is startValue.
    if (n < 1 || n > MaxParams || !objective || !residuals || !std::isfinite(startValue))
        return result;
    const int m = residuals(params, nullptr);
    if (m < 1)
        return result;

    // Forward-difference step: the square root of the rounding unit,
    // relative to the parameter (absolute at 0), as MINPACK does.
    const double relStep = std::sqrt(std::numeric_limits<double>::epsilon());
    std::vector<double> r(static_cast<std::size_t>(m));
    std::vector<double> shifted(static_cast<std::size_t>(m));
    std::vector<double> jac(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
    residuals(params, r.data());
    ++result.evaluations;

    double p[N];
    std::copy(params, params + n, p);
    // startValue is never recomputed, so it must be the objective at params or steps are judged
    // against the wrong value.
    double value = startValue;
    double lambda = 1e-3;
    double nu = 2;

    while (result.iterations < maxIterations) {
        ++result.iterations;
        // Jacobian, column by column; a column with a value that is not
        // finite is left out of this step (its parameter held).
        for (int j = 0; j < n; ++j) {
            const double saved = p[j];
            double h = relStep * std::fabs(saved);
            if (h == 0)
                h = relStep;
            p[j] = saved + h;
            h = p[j] - saved; // the step actually taken
            residuals(p, shifted.data());
            ++result.evaluations;
            p[j] = saved;
            bool finite = true;
            for (int i = 0; i < m; ++i) {
                const double d = (shifted[std::size_t(i)] - r[std::size_t(i)]) / h;
                finite = finite && std::isfinite(d);
                jac[std::size_t(i) * std::size_t(n) + std::size_t(j)] = d;
            }
            if (!finite) {
                // A zeroed column makes the parameter's row of a and its g entry zero, so its
                // solved step is 0.
                for (int i = 0; i < m; ++i)
                    jac[std::size_t(i) * std::size_t(n) + std::size_t(j)] = 0;
            }
        }
        // Normal equations: a = J^T J, g = J^T r.
        double a[N * N] = {};
        double g[N] = {};
        for (int i = 0; i < m; ++i) {
            double const *row = jac.data() + std::size_t(i) * std::size_t(n);
            const double ri = r[std::size_t(i)];
            for (int j = 0; j < n; ++j) {
                g[j] += row[j] * ri;
                for (int k = 0; k <= j; ++k)
                    a[j * n + k] += row[j] * row[k];
            }
        }
        double largest = 0;
        // Only the lower triangle was accumulated; it is mirrored here before the solve.
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < j; ++k)
                a[k * n + j] = a[j * n + k];
            largest = std::max(largest, a[j * n + j]);
        }
        // All-zero or non-finite curvature ends the polish before any step.
        if (!(largest > 0) || !std::isfinite(largest))
            break;
        // Marquardt's scaling by the diagonal, with a floor so that a
        // parameter the residuals hardly see (a bottom pinned on its bound)
        // still gets a damped, finite step.
        double scale[N];
        for (int j = 0; j < n; ++j)
            scale[j] = std::max(a[j * n + j], 1e-12 * largest);

        bool moved = false;
        bool converged = false;
        while (!moved) {
            double damped[N * N];
            std::copy(a, a + n * n, damped);
            for (int j = 0; j < n; ++j)
                damped[j * n + j] += lambda * scale[j];
            double minusG[N];
            for (int j = 0; j < n; ++j)
                minusG[j] = -g[j];
            double step[N];
            bool solved = solveCholesky(n, damped, minusG, step);
            double predicted = 0;
            if (solved) {
                // Reduction of the linear model: -g.step + lambda step.D.step.
                for (int j = 0; j < n; ++j)
                    predicted += -g[j] * step[j] + lambda * scale[j] * step[j] * step[j];
                // Because (a + lambda D) step = -g, this equals |r|^2 - |r + J step|^2, the drop
                // of the linearised sum of squares.
                solved = predicted > 0 && std::isfinite(predicted);
            }
            if (!solved) {
                lambda *= nu;
                nu *= 2;
                // Damping of 1e16 or more leaves moved false, which also ends the outer loop.
                if (!(lambda < 1e16))
                    break;
                continue;
            }
            double trial[N];
            bool tiny = true;
            for (int j = 0; j < n; ++j) {
                trial[j] = p[j] + step[j];
                tiny = tiny && std::fabs(step[j]) <= 1e-10 * (std::fabs(p[j]) + 1e-10);
            }
            const double trialValue = objective(trial);
            ++result.evaluations;
            if (trialValue < value) {
                const double rho = (value - trialValue) / predicted;
                const double gain = (value - trialValue) / value;
                std::copy(trial, trial + n, p);
                value = trialValue;
                residuals(p, r.data());
                ++result.evaluations;
                // Example: rho 1 scales lambda by max(1/3, 0) = 1/3, rho 0.5 by 1, and rho 0 by 2.
                lambda *= std::max(1.0 / 3.0, 1 - std::pow(2 * rho - 1, 3));
                nu = 2;
                moved = true;
                converged = tiny || gain <= 1e-15;
            } else {
                // A rejected step that is already negligible cannot get better with more damping.
                if (tiny)
                    break;
                lambda *= nu;
                nu *= 2;
                if (!(lambda < 1e16))
                    break;
            }
        }
        if (!moved || converged)
            break;
    }

    // params change only on a strict improvement over startValue.
    if (value < startValue) {
        std::copy(p, p + n, params);
        result.lowered = true;
    }
    result.minimum = value;
    return result;
}
