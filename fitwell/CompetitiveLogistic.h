#pragma once

#include "QuantitativeAnalysisRecords.h"
#include "RestartedSimplex.h"

#include <algorithm>
#include <cmath>

// The falling logistic curve shared by the two competitive-assay models:
// y = D + (A - D) / (1 + (x / C)^B)^E. Nothing is added to x: with B < 0 a
// concentration of 0 gives the top D.
namespace CompetitiveLogistic {

inline double evaluate(double a, double b, double c, double d, double e, double x)
{
    return (a - d) / std::pow(std::pow(x / c, b) + 1, e) + d;
}

// Responses outside the fitted range take the fixed ends: at or below the
// bottom the highest concentration, at or above the top the lowest.
inline double inverse(double a, double b, double c, double d, double e, double y)
{
    if (y <= a)
        return 1e7;
    if (y >= d)
        return 1e-5;
    return c * std::pow(std::pow((a - d) / (y - d + 1e-10), 1 / e) - 1, 1 / b);
}

inline bool lower(RestartedSimplex::Result const &candidate, RestartedSimplex::Result const &best)
{
    return candidate.minimum < best.minimum || (std::isnan(best.minimum) && !std::isnan(candidate.minimum));
}

// Minimises over p = (log10(A - lowest bottom), B, C, D[, E]), starting at
// params, and writes the best vertex found back. Three traps of the simplex
// on this parameterisation are avoided, and the best result always kept:
// - Early steps that lower the bottom can push p0 so far down that A sits on
//   its bound and the objective no longer changes with p0; the simplex then
//   cannot raise the bottom again. Such a run is repeated from its best
//   vertex with p0 back at its start value.
// - From the start values (B = -1, E = 1) the five-parameter simplex can
//   collapse towards E = 0 with a diverging top. The four-parameter curve is
//   therefore fitted first (the class-wide type switched to fourType for the
//   objective meanwhile) and the five-parameter fit repeated from it.
// - A sum of absolute deviations has kinks on which the simplex stalls far
//   from its minimum. With a smooth companion objective (seed, least
//   squares on the same data) the fit is also repeated from the companion's
//   optimum.
inline RestartedSimplex::Result fit(double *params, bool five, RestartedSimplex::Objective func, SCTypes &classType,
                                    SCTypes fourType, double lowestBottom, double tolerance, int maxIterations,
                                    RestartedSimplex::Objective seed = nullptr)
{
    const double startOffset = params[0];
    auto guarded = [&](double *p, int n, RestartedSimplex::Objective f) {
        RestartedSimplex::Result result = RestartedSimplex::Run(n, p, f, tolerance, maxIterations);
        if (!(std::pow(10.0, p[0]) > 1e-9 * std::fabs(lowestBottom))) {
            double again[5];
            std::copy(p, p + 5, again);
            again[0] = startOffset;
            const RestartedSimplex::Result retry = RestartedSimplex::Run(n, again, f, tolerance, maxIterations);
            if (lower(retry, result)) {
                std::copy(again, again + n, p);
                result = retry;
            }
        }
        return result;
    };
    auto staged = [&](double *p, RestartedSimplex::Objective f) {
        double start[5];
        std::copy(p, p + 5, start);
        RestartedSimplex::Result best = guarded(p, five ? 5 : 4, f);
        if (five) {
            double four[5];
            std::copy(start, start + 5, four);
            const SCTypes type = classType;
            classType = fourType;
            guarded(four, 4, f);
            classType = type;
            four[4] = 1;
            const RestartedSimplex::Result result = guarded(four, 5, f);
            if (lower(result, best)) {
                std::copy(four, four + 5, p);
                best = result;
            }
        }
        return best;
    };

    double seeded[5];
    std::copy(params, params + 5, seeded);
    RestartedSimplex::Result best = staged(params, func);
    if (seed) {
        staged(seeded, seed);
        const RestartedSimplex::Result result = guarded(seeded, five ? 5 : 4, func);
        if (lower(result, best)) {
            std::copy(seeded, seeded + 5, params);
            best = result;
        }
    }
    return best;
}

} // namespace CompetitiveLogistic
