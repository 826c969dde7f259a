// Built with -mavx2 -mfma; called only when the processor has both.
#include "LogisticKernelVector.h"

#include <immintrin.h>
#include <sleef.h>

namespace LogisticKernel {

namespace {

// The operation set that vectorCurveValues is built over for AVX2: four doubles per register,
// unaligned loads and stores, and SLEEF's four-lane exp and log with a 1-ulp bound.
struct Avx2 {
    using V = __m256d;
    static constexpr std::size_t Lanes = 4;
    static V load(double const *p) { return _mm256_loadu_pd(p); }
    static void store(double *p, V v) { _mm256_storeu_pd(p, v); }
    // Lane k is on when k < count (the sign bit of each 64-bit mask lane).
    static __m256i mask(std::size_t count)
    {
        // The lanes are set to 3, 2, 1, 0 from high to low, so lane k holds k, and the signed
        // compare gives all ones where count > k; for example, count 2 turns on lanes 0 and 1, and
        // a count of 4 or more turns on all four.
        return _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(count)), _mm256_set_epi64x(3, 2, 1, 0));
    }
    static V loadPart(double const *p, std::size_t count, double pad)
    {
        const __m256i on = mask(count);
        // The masked load gives zero in the off lanes and reads no memory there, so the tail never
        // reads past count; blendv then puts the pad into every lane whose mask sign bit is clear.
        return _mm256_blendv_pd(_mm256_set1_pd(pad), _mm256_maskload_pd(p, on), _mm256_castsi256_pd(on));
    }
    static void storePart(double *p, V v, std::size_t count) { _mm256_maskstore_pd(p, mask(count), v); }
    static V set1(double v) { return _mm256_set1_pd(v); }
    static V add(V x, V y) { return _mm256_add_pd(x, y); }
    static V sub(V x, V y) { return _mm256_sub_pd(x, y); }
    static V mul(V x, V y) { return _mm256_mul_pd(x, y); }
    static V div(V x, V y) { return _mm256_div_pd(x, y); }
    static V exp(V x) { return Sleef_expd4_u10avx2(x); }
    static V log(V x) { return Sleef_logd4_u10avx2(x); }
    static unsigned beyond(V x, double limit)
    {
        // NLE_UQ is true where x > limit or the compare is unordered, so NaN lanes are set as
        // well; movemask packs one bit per lane, lane 0 lowest.
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_set1_pd(limit), _CMP_NLE_UQ)));
    }
};

} // namespace

void detail::curveValuesAvx2(double const *logX, std::size_t n, Curve const &curve, double *out)
{
    vectorCurveValues<Avx2>(logX, n, curve, out);
}

} // namespace LogisticKernel
