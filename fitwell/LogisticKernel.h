#pragma once

#include <cstddef>

// The inner loop of the rising logistic objectives: the curve
// f_i = a + (d - a) / (1 + t_i)^e with t_i = exp(b (logC - logX_i)), that is
// (C / x_i)^b from the logarithms, for every standard at once. The simplex
// evaluates it thousands of times per fit, so it runs on the widest vector
// unit the processor has (SLEEF's exp and log, 1 ulp; the power as
// exp(-E log(1 + t))), chosen once at run time; the scalar form is the
// reference and the fallback.
namespace LogisticKernel {

struct Curve {
    double a = 0;       // bottom
    double d = 0;       // top
    double logC = 0;    // log of the mid-point, which must be positive and finite
    double b = 1;       // slope
    double e = 1;       // asymmetry
    bool four = true;   // four parameters: e is 1 and no power is taken
};

// out[i] for i < n. Where a point's t is not finite, the scalar form gives it.
void curveValues(double const *logX, std::size_t n, Curve const &curve, double *out);

// The same with the standard library's exp and pow only.
void curveValuesScalar(double const *logX, std::size_t n, Curve const &curve, double *out);

// One point by the scalar form.
double curveValue(double logX, Curve const &curve);

// The vector kernels' arithmetic for one point with the scalar library
// calls: exp(-E log(1 + t)) for the power, curveValue where t is infinite or
// not a number (pow's own rules there).
double loneCurveValue(double logX, Curve const &curve);

// The vector unit in use: "avx512", "avx2" or "scalar".
const char *vectorUnit();

// curveValues on the named unit; false when the build or the processor
// lacks it. Lets a test check every unit the processor has.
bool curveValuesOn(const char *unit, double const *logX, std::size_t n, Curve const &curve, double *out);

namespace detail {
void curveValuesAvx2(double const *logX, std::size_t n, Curve const &curve, double *out);
void curveValuesAvx512(double const *logX, std::size_t n, Curve const &curve, double *out);
}

} // namespace LogisticKernel
