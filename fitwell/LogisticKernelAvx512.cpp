// Built with -mavx512f; called only when the processor has it.
#include "LogisticKernelVector.h"

#include <immintrin.h>
#include <sleef.h>

namespace LogisticKernel {

namespace {

// The same operation set for AVX-512: eight doubles per register, with lane masks held as __mmask8
// bit fields rather than as vectors.
struct Avx512 {
    using V = __m512d;
    static constexpr std::size_t Lanes = 8;
    static V load(double const *p) { return _mm512_loadu_pd(p); }
    static void store(double *p, V v) { _mm512_storeu_pd(p, v); }
    // Sets bits 0 to count - 1; for example, count 3 gives 0b111. The loop passes a count below
    // Lanes here, so the shift stays within eight bits.
    static __mmask8 mask(std::size_t count) { return static_cast<__mmask8>((1u << count) - 1); }
    static V loadPart(double const *p, std::size_t count, double pad)
    {
        // The off lanes take pad from the first argument and are neither read nor faulted on, so
        // the tail load stops at count.
        return _mm512_mask_loadu_pd(_mm512_set1_pd(pad), mask(count), p);
    }
    static void storePart(double *p, V v, std::size_t count) { _mm512_mask_storeu_pd(p, mask(count), v); }
    static V set1(double v) { return _mm512_set1_pd(v); }
    static V add(V x, V y) { return _mm512_add_pd(x, y); }
    static V sub(V x, V y) { return _mm512_sub_pd(x, y); }
    static V mul(V x, V y) { return _mm512_mul_pd(x, y); }
    static V div(V x, V y) { return _mm512_div_pd(x, y); }
    static V exp(V x) { return Sleef_expd8_u10avx512f(x); }
    static V log(V x) { return Sleef_logd8_u10avx512f(x); }
    static unsigned beyond(V x, double limit)
    {
        // The compare writes its lane mask straight into a bit field; NaN lanes count as beyond
        // the limit.
        return static_cast<unsigned>(_mm512_cmp_pd_mask(x, _mm512_set1_pd(limit), _CMP_NLE_UQ));
    }
};

} // namespace

void detail::curveValuesAvx512(double const *logX, std::size_t n, Curve const &curve, double *out)
{
    vectorCurveValues<Avx512>(logX, n, curve, out);
}

} // namespace LogisticKernel
