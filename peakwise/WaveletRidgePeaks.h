#pragma once

#include "peakwise_export.h"

#include <vector>

// Peak finding by the ridges of a continuous wavelet transform: transform a
// series at several scales, mark the local maxima of every scale row, chain
// them from the coarsest scale (the last index) to the finest into ridges and
// keep the ridges that are strong against the local noise and away from the
// ends. Stateless free functions; the z-scan well-bottom finder is their user.
//
// Coefficients are held as one row per scale (row j = scale j of the caller's
// list, each row the length of the series); marks as rows of 0 / 1 of the
// same shape. Row pointers are passed as const double** as the exported
// interface has them: callers holding double** cast.

enum MotherWavelet {
    // Derivative of Gaussian of order 2; the only wavelet computed.
    MexicanHat = 0
};

struct ChainedRidge
{
    std::vector<int> scaleIndices; // coarsest first, in the order added
    std::vector<int> positions;    // same order
    int gapCount = 0;              // scales passed in a row without a match
};

struct PeakProperty
{
    double peakValue = 0.0;  // largest coefficient magnitude on the ridge
    int startScale = 0;      // scale index of the ridge's first point
    int peakScale = 0;       // scale index of that largest magnitude
    double noiseLevel = 0.0; // local noise level behind the SNR
};

// The vectors of accepted peaks are appended to, in ridge order;
// ridgePositions is replaced by the finest-scale position of every ridge.
struct IdentifiedPeaks
{
    std::vector<int> peakPositions;
    std::vector<double> peakSnrs;
    std::vector<int> peakScales;
    std::vector<double> peakValues;
    std::vector<int> ridgePositions;
};

// Mexican-hat transform at every scale, computed in the frequency domain on
// the mean-free series padded with its end values to a power of two. The
// caller allocates nScales rows of length doubles; imaginary is neither read
// nor written, and kind is not consulted. Returns 0.
PEAKWISE_EXPORT int ForwardCWT1D(const double *data, int length, double dt, const double *scales, int nScales,
                                 MotherWavelet kind, double **coefficients, double **imaginary);

// The scaled wavelet's Fourier transform at the angular frequencies omega;
// out must hold as many entries. Returns 0.
PEAKWISE_EXPORT int ComputeBaseWaveletFft(const std::vector<double> &omega, double scale, double dt,
                                          std::vector<double> &out);

// Marks the local maxima of every row with window 2 * scale + 1 (at least 5).
// Returns 0.
PEAKWISE_EXPORT int FindLocalMaxima(const double **coefficients, int length, const double *scales, int nScales,
                                    std::vector<std::vector<int>> &marks);

// Block-wise maxima of one row with the given window, twice (blocks shifted
// by half a window), then of every two marks closer than the window only the
// larger stays. An empty row or a window below 1 marks nothing. Returns 0.
PEAKWISE_EXPORT int FindCWTCoefMaxima(const double *row, int length, int window, std::vector<int> &marks);

// Chains the marks from the last scale index down into ridges; a scale of 1
// or less takes no part after the starting one. Ridges that miss a fourth
// scale with maxima move to closed. Returns 0.
PEAKWISE_EXPORT int ChainLocaMax2Ridges(const std::vector<std::vector<int>> &marks, const double *scales,
                                        int nScales, std::vector<ChainedRidge> &open,
                                        std::vector<ChainedRidge> &closed);

// Appends the index of every non-zero entry, ascending.
PEAKWISE_EXPORT void FindNonzerosIndices(const std::vector<int> &values, std::vector<int> &out);

// Accepts the ridges whose SNR passes (the threshold halved up to nine times
// until more than two pass), that lie near a ridge starting at minStartScale
// or coarser and inside the series by half the nearness window. Returns 0.
PEAKWISE_EXPORT int IdentifyPeaks(const double **coefficients, int length, const std::vector<ChainedRidge> &ridges,
                                  double snrThreshold, int minStartScale, std::vector<int> peakScaleIndices,
                                  int nearWindow, IdentifiedPeaks &out);

// SNR of every ridge position: its property's peakValue over the 95th
// percentile of |finest-scale coefficient| within window around it; stores
// that level in noiseLevel.
PEAKWISE_EXPORT std::vector<double> CalculateSNRRidgelines(const double **coefficients, int length,
                                                           const std::vector<int> &positions, int window,
                                                           std::vector<PeakProperty> &properties);

// Sorted intersection of the two lists (a value common to both as often as
// it pairs up).
PEAKWISE_EXPORT std::vector<int> set_intersect(std::vector<int> a, std::vector<int> b);

// The element at from + (int)((to - from) * fraction) once [from, to) is
// sorted; NaN for a range or position outside the list.
PEAKWISE_EXPORT double quantile(std::vector<double> values, int from, int to, double fraction);
