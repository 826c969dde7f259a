/*
 * Evaluates the rising logistic curve for many points at once. When vector kernels are built in,
 * each batch goes to a kernel chosen once per process from the processor's features; otherwise it
 * goes to the scalar loop. The choice is held in a function-local static, so choose runs on first
 * use and later calls reuse it. curveValuesOn skips that choice and runs a named unit directly.
 * Both batch entry points send a five-parameter curve with a non-finite asymmetry to the scalar
 * loop.
 */
#include "LogisticKernel.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace LogisticKernel {

namespace {

using Kernel = void (*)(double const *, std::size_t, Curve const &, double *);

struct Dispatch {
    Kernel kernel;
    const char *name;
};

Dispatch choose()
{
#if defined(FITWELL_VECTOR_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return {&detail::curveValuesAvx512, "avx512"};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return {&detail::curveValuesAvx2, "avx2"};
#endif
    return {&curveValuesScalar, "scalar"};
}

Dispatch const &dispatch()
{
    static const Dispatch chosen = choose();
    return chosen;
}

} // namespace

double curveValue(double logX, Curve const &curve)
{
    // Example: a 0, d 100, b 1 and logX equal to logC give t 1, so 50 with four parameters and 100
    // / 2^2 = 25 with e 2.
    const double t = std::exp(curve.b * (curve.logC - logX));
    if (curve.four)
        return curve.a + (curve.d - curve.a) / (t + 1);
    return curve.a + (curve.d - curve.a) / std::pow(t + 1, curve.e);
}

double loneCurveValue(double logX, Curve const &curve)
{
    const double t = std::exp(curve.b * (curve.logC - logX));
    // The negated test holds for both infinite and NaN t.
    if (!(t <= std::numeric_limits<double>::max()))
        return curveValue(logX, curve);
    if (curve.four)
        return curve.a + (curve.d - curve.a) / (t + 1);
    return curve.a + (curve.d - curve.a) * std::exp(-curve.e * std::log(t + 1));
}

void curveValuesScalar(double const *logX, std::size_t n, Curve const &curve, double *out)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = curveValue(logX[i], curve);
}

void curveValues(double const *logX, std::size_t n, Curve const &curve, double *out)
{
    // An infinite or NaN asymmetry: exp(-e log1p(t)) and the power differ
    // near t = 0; rare enough to leave to the scalar form.
    if (!curve.four && !std::isfinite(curve.e)) {
        curveValuesScalar(logX, n, curve, out);
        return;
    }
    dispatch().kernel(logX, n, curve, out);
}

const char *vectorUnit()
{
    return dispatch().name;
}

bool curveValuesOn(const char *unit, double const *logX, std::size_t n, Curve const &curve, double *out)
{
    Kernel kernel = nullptr;
    // "scalar" is always available; an unknown name leaves kernel null, so the call returns false
    // without writing out.
    if (std::strcmp(unit, "scalar") == 0)
        kernel = &curveValuesScalar;
#if defined(FITWELL_VECTOR_KERNELS)
    __builtin_cpu_init();
    if (std::strcmp(unit, "avx2") == 0 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        kernel = &detail::curveValuesAvx2;
    if (std::strcmp(unit, "avx512") == 0 && __builtin_cpu_supports("avx512f"))
        kernel = &detail::curveValuesAvx512;
#endif
    if (!kernel)
        return false;
    if (!curve.four && !std::isfinite(curve.e))
        kernel = &curveValuesScalar;
    kernel(logX, n, curve, out);
    return true;
}

} // namespace LogisticKernel
