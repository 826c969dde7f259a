#pragma once

#include "peakwise_export.h"

#include <vector>

// Discrete Fourier transform and circular convolution of complex sequences
// held as a vector of real parts and a vector of imaginary parts of equal
// length, transformed in place. Stateless: every table is built per call.
//
// Faults are thrown as fixed C strings (const char*), always before anything
// is written: "Mismatched lengths", "Length is not a power of 2",
// "Vector too large". Callers inside the library pass matched vectors.
class PEAKWISE_EXPORT Fft
{
public:
    // X[k] = sum over t of x[t] e^(-2 pi i t k / n), unscaled. Powers of two
    // take the radix-2 path, any other length Bluestein's; n = 0 does nothing.
    static void transform(std::vector<double> &real, std::vector<double> &imag);

    // The forward transform with the two vectors exchanged: the inverse
    // without its 1/n factor, which callers apply.
    static void inverseTransform(std::vector<double> &real, std::vector<double> &imag);

    static void transformRadix2(std::vector<double> &real, std::vector<double> &imag);
    static void transformBluestein(std::vector<double> &real, std::vector<double> &imag);

    // Circular convolution; every vector has one length, the outputs sized
    // by the caller.
    static void convolve(const std::vector<double> &xReal, const std::vector<double> &xImag,
                         const std::vector<double> &yReal, const std::vector<double> &yImag,
                         std::vector<double> &outReal, std::vector<double> &outImag);
    static void convolve(const std::vector<double> &x, const std::vector<double> &y, std::vector<double> &out);
};
