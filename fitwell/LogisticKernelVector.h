#pragma once

// The vector loop of LogisticKernel::curveValues, written once over a
// vector unit's operations; included only by the sources built for that unit
// (LogisticKernelAvx2.cpp, LogisticKernelAvx512.cpp).

#include "LogisticKernel.h"

#include <limits>

namespace LogisticKernel {
namespace {

// Ops: Lanes, V, load, store, set1, add, sub, mul, div, exp, log and
// beyond (a bit mask of the lanes not at or below a limit, NaN included).
template <typename Ops>
void vectorCurveValues(double const *logX, std::size_t n, Curve const &curve, double *out)
{
    using V = typename Ops::V;
    constexpr std::size_t lanes = Ops::Lanes;
    const V a = Ops::set1(curve.a);
    const V span = Ops::set1(curve.d - curve.a);
    const V logC = Ops::set1(curve.logC);
    const V b = Ops::set1(curve.b);
    const V negE = Ops::set1(-curve.e);
    const V one = Ops::set1(1.0);

    auto block = [&](double const *x, double *f) {
        const V t = Ops::exp(Ops::mul(b, Ops::sub(logC, Ops::load(x))));
        V value;
        if (curve.four)
            value = Ops::add(a, Ops::div(span, Ops::add(t, one)));
        else
            value = Ops::add(a, Ops::mul(span, Ops::exp(Ops::mul(negE, Ops::log(Ops::add(t, one))))));
        Ops::store(f, value);
        // An infinite or NaN t: pow's own rules (pow(inf, 0) is 1, where
        // exp(-0 log(inf)) is NaN).
        if (const unsigned bad = Ops::beyond(t, std::numeric_limits<double>::max())) {
            for (std::size_t k = 0; k < lanes; ++k) {
                if (bad & (1u << k))
                    f[k] = curveValue(x[k], curve);
            }
        }
    };

    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        block(logX + i, out + i);
    if (i < n) {
        // The last, partial block padded with t = 1.
        double x[lanes];
        double f[lanes];
        for (std::size_t k = 0; k < lanes; ++k)
            x[k] = i + k < n ? logX[i + k] : curve.logC;
        block(x, f);
        for (std::size_t k = 0; i + k < n; ++k)
            out[i + k] = f[k];
    }
}

} // namespace
} // namespace LogisticKernel
