/*
 * Computes the unscaled forward discrete Fourier transform of a complex sequence in place, plus
 * circular convolution built on it. transform sends power-of-two lengths to the iterative radix-2
 * butterflies and every other length to Bluestein's method. Bluestein's method recasts the
 * transform as a convolution of power-of-two length m, so it goes back through convolve into the
 * radix-2 path. The inverse reuses the forward transform by exchanging the two vectors, and
 * convolve applies the 1/n factor itself.
 */
#include "Fft.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

const char *const kMismatchedLengths = "Mismatched lengths";
const char *const kNotPowerOfTwo = "Length is not a power of 2";
const char *const kTooLarge = "Vector too large";

// Reverses the low width bits and drops any higher ones: 1 with width 3 gives 4 (001 → 100).
std::size_t reverseBits(std::size_t value, int width)
{
    std::size_t result = 0;
    for (int i = 0; i < width; ++i, value >>= 1)
        result = (result << 1) | (value & 1U);
    return result;
}

} // namespace

void Fft::transform(std::vector<double> &real, std::vector<double> &imag)
{
    if (real.size() != imag.size())
        throw kMismatchedLengths;
    const std::size_t n = real.size();
    if (n == 0)
        return;
    // n & (n − 1) clears the lowest set bit and leaves zero only for powers of two; for 8 this is
    // 1000 & 0111 = 0.
    if ((n & (n - 1)) == 0)
        transformRadix2(real, imag);
    else
        transformBluestein(real, imag);
}

void Fft::inverseTransform(std::vector<double> &real, std::vector<double> &imag)
{
    // Exchanging the real and imaginary vectors on input and output turns the forward transform
    // into the inverse, still without its 1/n factor.
    transform(imag, real);
}

void Fft::transformRadix2(std::vector<double> &real, std::vector<double> &imag)
{
    if (real.size() != imag.size())
        throw kMismatchedLengths;
    const std::size_t n = real.size();
    // levels ends as floor(log2 n), and the shift check rejects every n that is not exactly
    // 2^levels.
    int levels = 0;
    for (std::size_t t = n; t > 1; t >>= 1)
        ++levels;
    if (n == 0 || (std::size_t(1) << levels) != n)
        throw kNotPowerOfTwo;

    const double pi = std::acos(-1.0);
    std::vector<double> cosTable(n / 2);
    std::vector<double> sinTable(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        cosTable[i] = std::cos(2.0 * pi * double(i) / double(n));
        sinTable[i] = std::sin(2.0 * pi * double(i) / double(n));
    }

    // Swapping only when i < r exchanges each pair once instead of twice.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = reverseBits(i, levels);
        if (i < r) {
            std::swap(real[i], real[r]);
            std::swap(imag[i], imag[r]);
        }
    }

    for (std::size_t size = 2; size <= n; size *= 2) {
        const std::size_t half = size / 2;
        const std::size_t step = n / size;
        for (std::size_t i = 0; i < n; i += size) {
            for (std::size_t j = i, k = 0; j < i + half; ++j, k += step) {
                const std::size_t l = j + half;
                // Multiplies by e^(−2πi k/n), with k stepping by n/size so that the half-length
                // tables serve every stage.
                const double tRe = real[l] * cosTable[k] + imag[l] * sinTable[k];
                const double tIm = -real[l] * sinTable[k] + imag[l] * cosTable[k];
                real[l] = real[j] - tRe;
                imag[l] = imag[j] - tIm;
                real[j] += tRe;
                imag[j] += tIm;
            }
        }
        // Stopping at the last stage keeps size from doubling past n, which could wrap when n is
        // the largest power of two in size_t.
        if (size == n)
            break;
    }
}

void Fft::transformBluestein(std::vector<double> &real, std::vector<double> &imag)
{
    if (real.size() != imag.size())
        throw kMismatchedLengths;
    const std::size_t n = real.size();
    const std::size_t maxSize = std::numeric_limits<std::size_t>::max();
    // m is the smallest power of two of at least 2n + 1, so a circular convolution of length m
    // equals the linear one with no wrap-around. Each doubling is checked for overflow before it
    // happens.
    if (n > (maxSize - 1) / 2)
        throw kTooLarge;
    std::size_t m = 1;
    while (m < 2 * n + 1) {
        if (m > maxSize / 2)
            throw kTooLarge;
        m *= 2;
    }
    if (n == 0)
        return;

    // The chirp angle pi k^2 / n taken modulo 2 pi exactly, so large k keep
    // their precision.
    const double pi = std::acos(-1.0);
    const std::uint64_t twiceN = std::uint64_t(n) * 2U;
    std::vector<double> cosTable(n);
    std::vector<double> sinTable(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The chirp e^(iπk²/n) repeats with period 2n in k², so n 3 and k 2 give 4 mod 6 = 4 and
        // an angle of 4π/3.
        const std::uint64_t square = (std::uint64_t(k) * std::uint64_t(k)) % twiceN;
        const double angle = pi * double(square) / double(n);
        cosTable[k] = std::cos(angle);
        sinTable[k] = std::sin(angle);
    }

    std::vector<double> aReal(m, 0.0);
    std::vector<double> aImag(m, 0.0);
    // a is the input times the conjugate chirp, and b holds the chirp at k and mirrored at m − k
    // so that the circular convolution covers negative lags. The convolution result is multiplied
    // by the conjugate chirp again to give X[k].
    for (std::size_t k = 0; k < n; ++k) {
        aReal[k] = real[k] * cosTable[k] + imag[k] * sinTable[k];
        aImag[k] = -real[k] * sinTable[k] + imag[k] * cosTable[k];
    }
    std::vector<double> bReal(m, 0.0);
    std::vector<double> bImag(m, 0.0);
    bReal[0] = cosTable[0];
    bImag[0] = sinTable[0];
    for (std::size_t k = 1; k < n; ++k) {
        bReal[k] = bReal[m - k] = cosTable[k];
        bImag[k] = bImag[m - k] = sinTable[k];
    }

    std::vector<double> cReal(m);
    std::vector<double> cImag(m);
    convolve(aReal, aImag, bReal, bImag, cReal, cImag);

    for (std::size_t k = 0; k < n; ++k) {
        real[k] = cReal[k] * cosTable[k] + cImag[k] * sinTable[k];
        imag[k] = -cReal[k] * sinTable[k] + cImag[k] * cosTable[k];
    }
}

void Fft::convolve(const std::vector<double> &xReal, const std::vector<double> &xImag,
                   const std::vector<double> &yReal, const std::vector<double> &yImag,
                   std::vector<double> &outReal, std::vector<double> &outImag)
{
    const std::size_t n = xReal.size();
    if (xImag.size() != n || yReal.size() != n || yImag.size() != n || outReal.size() != n
        || outImag.size() != n)
        throw kMismatchedLengths;

    // The transforms run on copies, so the const inputs stay unchanged.
    std::vector<double> xr(xReal);
    std::vector<double> xi(xImag);
    std::vector<double> yr(yReal);
    std::vector<double> yi(yImag);
    transform(xr, xi);
    transform(yr, yi);
    for (std::size_t i = 0; i < n; ++i) {
        // re is held aside because xr[i] is still needed for the imaginary part of the product.
        const double re = xr[i] * yr[i] - xi[i] * yi[i];
        xi[i] = xi[i] * yr[i] + xr[i] * yi[i];
        xr[i] = re;
    }
    inverseTransform(xr, xi);
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by n completes the inverse that inverseTransform leaves unscaled.
        outReal[i] = xr[i] / double(n);
        outImag[i] = xi[i] / double(n);
    }
}

void Fft::convolve(const std::vector<double> &x, const std::vector<double> &y, std::vector<double> &out)
{
    const std::size_t n = x.size();
    if (y.size() != n || out.size() != n)
        throw kMismatchedLengths;
    // Real-only convolution: imaginary parts of zero go in and the imaginary result is discarded.
    const std::vector<double> zeros(n, 0.0);
    std::vector<double> outImag(n);
    convolve(x, zeros, y, zeros, out, outImag);
}
