#pragma once

// The vector loop of LogisticKernel::curveValues, written once over a
// vector unit's operations; included only by the sources built for that unit
// (LogisticKernelAvx2.cpp, LogisticKernelAvx512.cpp).

#include "LogisticKernel.h"

#include <limits>

namespace LogisticKernel {
namespace {

// Ops: Lanes, V, load, store, loadPart (the first count lanes, the others
// set to a pad value), storePart (the first count lanes), set1, add, sub, mul,
// div, exp, log and beyond (a bit mask of the lanes not at or below a limit,
// NaN included).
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

    // count points from x into f: all lanes, or the first count of the last
    // block with the others padded by t = 1 and never stored.
    auto block = [&](double const *x, double *f, std::size_t count) {
        const V logs = count == lanes ? Ops::load(x) : Ops::loadPart(x, count, curve.logC);
        const V t = Ops::exp(Ops::mul(b, Ops::sub(logC, logs)));
        V value;
        if (curve.four)
            value = Ops::add(a, Ops::div(span, Ops::add(t, one)));
        else
            value = Ops::add(a, Ops::mul(span, Ops::exp(Ops::mul(negE, Ops::log(Ops::add(t, one))))));
        if (count == lanes)
            Ops::store(f, value);
        else
            Ops::storePart(f, value, count);
        // An infinite or NaN t: pow's own rules (pow(inf, 0) is 1, where
        // exp(-0 log(inf)) is NaN).
        const unsigned bad = Ops::beyond(t, std::numeric_limits<double>::max()) & ((1u << count) - 1);
        if (bad) {
            for (std::size_t k = 0; k < count; ++k) {
                if (bad & (1u << k))
                    f[k] = curveValue(x[k], curve);
            }
        }
    };

    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        block(logX + i, out + i, lanes);
    // A lone last point costs a whole vector block of each call; the scalar
    // calls cost a third of that (8 concentrations and a blank leave one).
    if (i + 1 == n)
        out[i] = loneCurveValue(logX[i], curve);
    else if (i < n)
        block(logX + i, out + i, n - i);
}

} // namespace
} // namespace LogisticKernel
