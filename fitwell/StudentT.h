#pragma once

#include "fitwell_export.h"

// Student's t distribution for the potency limits of the curve-similarity test.
// Self-contained numerics: the results must not depend on the platform's maths
// library, so the square root, exponential, logarithm, tangent, arctangent and
// error function used here are the library's own series and continued fractions.
// Pure functions: no state, no messages.

// p-quantile of Student's t with df degrees of freedom.
FITWELL_EXPORT double StudentTQuantile(double p, double df);
// Hill's Algorithm 396: the t >= 0 whose two-tailed probability is P (0 < P <= 1).
FITWELL_EXPORT double HillTQuantile(double P, double df);
// Six Newton-Halley steps from t0 towards the t whose upper-tail probability is q.
FITWELL_EXPORT double RefineTQuantile(double t0, double q, double df);
// P(T <= t).
FITWELL_EXPORT double StudentTCdf(double t, double df);
// Regularised incomplete beta I_x(a, b) by its continued fraction; the caller
// chooses the side on which the fraction converges.
FITWELL_EXPORT double IncompleteBetaRatio(double a, double b, double x);
// ln Gamma(x) for x > 0 (Lanczos, g = 607/128).
FITWELL_EXPORT double LogGamma(double x);
// Inverse error function for -1 < y < 1.
FITWELL_EXPORT double ErfInverse(double y);

// The elementary functions behind the ones above.
namespace StudentTMath {
FITWELL_EXPORT double Sqrt(double x);
FITWELL_EXPORT double Exp(double x);
FITWELL_EXPORT double Log(double x);
FITWELL_EXPORT long double TanExtended(long double x);
FITWELL_EXPORT double Atan(double x);
FITWELL_EXPORT double Erf(double x);
} // namespace StudentTMath
