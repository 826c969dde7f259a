/*
 * Finds peaks along the ridges of a Mexican-hat wavelet transform, and the functions are meant to
 * be called in this order. ForwardCWT1D fills one coefficient row per scale through the FFT.
 * FindLocalMaxima marks each row's local maxima with FindCWTCoefMaxima. ChainLocaMax2Ridges links
 * those marks from the highest scale index downward into ridges. IdentifyPeaks takes each ridge's
 * strongest coefficient and rates it with CalculateSNRRidgelines against row 0. It then keeps the
 * ridges that pass the SNR, nearness and edge tests. set_intersect and FindNonzerosIndices serve
 * these steps, and quantile stands alone.
 */
#include "WaveletRidgePeaks.h"

#include "Fft.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>

namespace {

// Gamma(5/2), the Mexican hat's normalisation.
const double kGammaFiveHalves = 1.329340388179137;

} // namespace

int ComputeBaseWaveletFft(const std::vector<double> &omega, double scale, double dt, std::vector<double> &out)
{
    const double pi = std::acos(-1.0);
    // Computes norm * (s*w)^2 * exp(-(s*w)^2 / 2) with norm = sqrt(2*pi*s / (dt * Gamma(5/2))).
    // The value at omega 0 is 0, so the wavelet passes no constant part. Only the first
    // min(omega.size(), out.size()) entries are written.
    const double norm = std::sqrt(2.0 * pi * scale / (dt * kGammaFiveHalves));
    const std::size_t count = std::min(omega.size(), out.size());
    for (std::size_t k = 0; k < count; ++k) {
        const double so = scale * omega[k];
        out[k] = norm * so * so * std::exp(-so * so / 2.0);
    }
    return 0;
}

int ForwardCWT1D(const double *data, int length, double dt, const double *scales, int nScales, MotherWavelet kind,
                 double **coefficients, double **imaginary)
{
    // Only the Mexican hat exists; no imaginary part is produced.
    (void)kind;
    (void)imaginary;
    // An empty series or scale list returns 0 with no row touched.
    if (length <= 0 || nScales <= 0)
        return 0;

    double mean = 0.0;
    for (int i = 0; i < length; ++i)
        mean += data[i];
    mean /= length;

    // The padded length is 2^ceil(log2(length) + 0.5), which always exceeds length. For length
    // 100: log2 is 6.64, plus 0.5 gives 7.14, which rounds up to 8, so total is 256 and pad is
    // (256 - 100) / 2 = 78.
    const int exponent = int(std::ceil(std::log2(double(length)) + 0.5));
    const std::size_t total = std::size_t(1) << exponent;
    const std::size_t pad = (total - std::size_t(length)) / 2;

    std::vector<double> real(total);
    std::vector<double> imag(total, 0.0);
    // The pads repeat the first and last values, mean-free like the data, so the series does not
    // jump to zero at its ends.
    for (std::size_t i = 0; i < pad; ++i)
        real[i] = data[0] - mean;
    for (int i = 0; i < length; ++i)
        real[pad + std::size_t(i)] = data[i] - mean;
    for (std::size_t i = pad + std::size_t(length); i < total; ++i)
        real[i] = data[length - 1] - mean;
    Fft::transform(real, imag);

    const double pi = std::acos(-1.0);
    std::vector<double> omega(total);
    // Uses the usual FFT order: non-negative frequencies up to total / 2, then their negatives
    // mirrored.
    for (std::size_t k = 0; k <= total / 2; ++k)
        omega[k] = 2.0 * pi * double(k) / (double(total) * dt);
    for (std::size_t k = total / 2 + 1; k < total; ++k)
        omega[k] = -omega[total - k];

    std::vector<double> wavelet(total);
    std::vector<double> scaledReal(total);
    std::vector<double> scaledImag(total);
    for (int j = 0; j < nScales; ++j) {
        ComputeBaseWaveletFft(omega, scales[j], dt, wavelet);
        for (std::size_t k = 0; k < total; ++k) {
            scaledReal[k] = real[k] * wavelet[k];
            scaledImag[k] = imag[k] * wavelet[k];
        }
        Fft::inverseTransform(scaledReal, scaledImag);
        // Only the length samples that follow the left pad are kept, each divided by total.
        for (int i = 0; i < length; ++i)
            coefficients[j][i] = scaledReal[pad + std::size_t(i)] / double(total);
    }
    return 0;
}

int FindLocalMaxima(const double **coefficients, int length, const double *scales, int nScales,
                    std::vector<std::vector<int>> &marks)
{
    // Rows are only ever added, never removed.
    if (nScales > 0 && marks.size() < std::size_t(nScales))
        marks.resize(std::size_t(nScales));
    for (int j = 0; j < nScales; ++j) {
        // Scale 3 gives window 7; scale 1.5 gives int(4.0) = 4, which is raised to 5.
        int window = int(2.0 * scales[j] + 1.0);
        if (window <= 4)
            window = 5;
        FindCWTCoefMaxima(coefficients[j], length, window, marks[std::size_t(j)]);
    }
    return 0;
}

int FindCWTCoefMaxima(const double *row, int length, int window, std::vector<int> &marks)
{
    if (length <= 0)
        return 0;
    const std::size_t n = std::size_t(length);
    // The row is grown to length; entries beyond length keep their values.
    if (marks.size() < n)
        marks.resize(n, 0);
    if (window < 1) {
        std::fill(marks.begin(), marks.begin() + std::ptrdiff_t(n), 0);
        return 0;
    }

    const std::size_t w = std::size_t(window);
    // The row is zero-padded to whole blocks: n 10 with w 4 gives 3 blocks over 12 entries.
    const std::size_t blocks = (n + w - 1) / w;
    const std::size_t total = blocks * w;
    std::vector<double> padded(total, 0.0);
    std::copy(row, row + n, padded.begin());
    std::vector<int> marked(total, 0);

    // Index of the first largest entry of a block, its two ends left out.
    auto blockMaximum = [w](const std::vector<double> &values, std::size_t start) {
        if (w < 3)
            return start;
        std::size_t best = start + 1;
        for (std::size_t i = start + 2; i <= start + w - 2; ++i) {
            if (values[i] > values[best])
                best = i;
        }
        return best;
    };

    for (std::size_t b = 0; b < blocks; ++b)
        marked[blockMaximum(padded, b * w)] = 1;

    // The second pass shifts the blocks by half a window so that a maximum lying at a block end of
    // the first pass can still be marked; its index is mapped back by adding shift.
    const std::size_t shift = w / 2;
    std::vector<double> shifted(total, 0.0);
    for (std::size_t k = 0; k + shift < n; ++k)
        shifted[k] = row[k + shift];
    for (std::size_t k = total - shift; k < total; ++k)
        shifted[k] = padded[total - 1];
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t at = blockMaximum(shifted, b * w) + shift;
        if (at < total)
            marked[at] = 1;
    }

    std::vector<int> indices;
    FindNonzerosIndices(marked, indices);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Pairs are taken from all marks before any are cleared, so in a close run a, b, c each pair
    // is judged on its own and b can be cleared by either neighbour.
    for (std::size_t i = 1; i < indices.size(); ++i) {
        if (std::size_t(indices[i] - indices[i - 1]) < w)
            pairs.emplace_back(std::size_t(indices[i - 1]), std::size_t(indices[i]));
    }
    for (const auto &pair : pairs) {
        // The smaller of each close pair is cleared; on a tie the first is cleared and the second
        // stays.
        if (padded[pair.first] - padded[pair.second] <= 0.0)
            marked[pair.first] = 0;
        else
            marked[pair.second] = 0;
    }

    // Only the first n entries are copied out, dropping the block padding.
    std::copy(marked.begin(), marked.begin() + std::ptrdiff_t(n), marks.begin());
    return 0;
}

void FindNonzerosIndices(const std::vector<int> &values, std::vector<int> &out)
{
    // out is appended to and never cleared.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != 0)
            out.push_back(int(i));
    }
}

int ChainLocaMax2Ridges(const std::vector<std::vector<int>> &marks, const double *scales, int nScales,
                        std::vector<ChainedRidge> &open, std::vector<ChainedRidge> &closed)
{
    const int rows = std::min(nScales, int(marks.size()));
    int start = -1;
    std::vector<int> positions;
    // Rows are scanned from the highest index down, and the scan stops at the first row with
    // marks. Because FindNonzerosIndices appends, positions then holds that row's marks only.
    for (int j = rows - 1; j >= 0; --j) {
        FindNonzerosIndices(marks[std::size_t(j)], positions);
        if (!positions.empty()) {
            start = j;
            break;
        }
    }
    if (start < 0) {
        std::printf("No single local maximum is ever identified, so finish up\n");
        std::fflush(stdout);
        return 0;
    }
    for (int p : positions) {
        ChainedRidge ridge;
        ridge.scaleIndices.push_back(start);
        ridge.positions.push_back(p);
        open.push_back(ridge);
    }

    // The last valid position is taken from row 0's length.
    const int lastPosition = int(marks.front().size()) - 1;
    for (int j = start - 1; j >= 0; --j) {
        // Rows whose scale is 1 or less are skipped entirely and leave every gapCount unchanged.
        if (scales[j] <= 1.0)
            continue;
        std::vector<int> candidates;
        FindNonzerosIndices(marks[std::size_t(j)], candidates);
        // A row without marks adds a gap to every open ridge but closes none.
        if (candidates.empty()) {
            for (ChainedRidge &ridge : open)
                ++ridge.gapCount;
            continue;
        }

        // A candidate matches when the ridge's last position lies within reach of it (clipped to
        // the series). For scale 4, reach is max(5, 9) = 9. The nearest candidate wins, and ties
        // keep the earlier one.
        const double reach = std::max(5.0, 2.0 * scales[j] + 1.0);
        std::vector<bool> closing(open.size(), false);
        for (std::size_t r = 0; r < open.size(); ++r) {
            ChainedRidge &ridge = open[r];
            const int last = ridge.positions.empty() ? -1 : ridge.positions.back();
            std::size_t nearest = candidates.size();
            int nearestDistance = std::numeric_limits<int>::max();
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                const int p = candidates[c];
                const int low = int(std::max(0.0, p - reach));
                const int high = int(std::min(double(lastPosition), p + reach));
                if (low <= last && last <= high && std::abs(p - last) < nearestDistance) {
                    nearest = c;
                    nearestDistance = std::abs(p - last);
                }
            }
            if (nearest < candidates.size()) {
                ridge.positions.push_back(candidates[nearest]);
                ridge.scaleIndices.push_back(j);
                ridge.gapCount = 0;
                // A matched candidate is erased so that no two ridges take it; ridges earlier in
                // open choose first.
                candidates.erase(candidates.begin() + std::ptrdiff_t(nearest));
            } else {
                // A ridge closes when its gapCount is already 3 or more. That count includes both
                // rows without marks and rows where it found no match.
                if (ridge.gapCount >= 3)
                    closing[r] = true;
                ++ridge.gapCount;
            }
        }

        std::vector<ChainedRidge> stillOpen;
        stillOpen.reserve(open.size() + candidates.size());
        for (std::size_t r = 0; r < open.size(); ++r) {
            if (closing[r])
                closed.push_back(std::move(open[r]));
            else
                stillOpen.push_back(std::move(open[r]));
        }
        open = std::move(stillOpen);
        // Candidates left unmatched start new ridges at this scale. Ridges still open after the
        // last row stay in open.
        for (int p : candidates) {
            ChainedRidge ridge;
            ridge.scaleIndices.push_back(j);
            ridge.positions.push_back(p);
            open.push_back(ridge);
        }
    }
    return 0;
}

int IdentifyPeaks(const double **coefficients, int length, const std::vector<ChainedRidge> &ridges,
                  double snrThreshold, int minStartScale, std::vector<int> peakScaleIndices, int nearWindow,
                  IdentifiedPeaks &out)
{
    const std::size_t count = ridges.size();
    std::vector<int> positions(count, -1);
    std::vector<PeakProperty> properties(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ChainedRidge &ridge = ridges[i];
        PeakProperty &property = properties[i];
        // Each ridge is placed at its last position, which comes from the lowest scale index it
        // reached; an empty ridge is placed at -1.
        if (!ridge.positions.empty())
            positions[i] = ridge.positions.back();
        property.startScale = ridge.scaleIndices.empty() ? 0 : ridge.scaleIndices.front();
        // Only the scales in peakScaleIndices count. A ridge touching none of them gets peakValue
        // 0 and peakScale 0.
        const std::vector<int> allowed = set_intersect(ridge.scaleIndices, peakScaleIndices);
        if (allowed.empty()) {
            property.peakValue = 0.0;
            property.peakScale = 0;
            continue;
        }
        property.peakValue = std::numeric_limits<double>::lowest();
        property.peakScale = -1;
        if (ridge.positions.empty()) {
            std::fprintf(stderr, "Something is very wrong because there is no cwt coefficients for the ridge %d\n",
                         int(i));
            continue;
        }
        // Every allowed scale is paired with every position on the ridge, and the largest
        // magnitude of those pairs is kept.
        for (int s : allowed) {
            for (int p : ridge.positions) {
                const double magnitude = std::fabs(coefficients[s][p]);
                if (magnitude > property.peakValue) {
                    property.peakValue = magnitude;
                    property.peakScale = s;
                }
            }
        }
    }

    const std::vector<double> snrs = CalculateSNRRidgelines(coefficients, length, positions, 100, properties);

    std::vector<bool> passes(count, false);
    double threshold = snrThreshold;
    // The threshold is halved after each attempt in which two or fewer ridges pass, at most nine
    // times. A threshold of 4 goes to 2, 1, 0.5 and so on, and the flags from the last attempt
    // stand.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::size_t passing = 0;
        for (std::size_t i = 0; i < count; ++i) {
            passes[i] = snrs[i] > threshold;
            if (passes[i])
                ++passing;
        }
        if (passing > 2)
            break;
        threshold /= 2.0;
    }

    for (std::size_t k = 0; k < count; ++k) {
        bool near = false;
        for (std::size_t m = 0; m < count && !near; ++m) {
            // A ridge counts as near when some ridge, itself included, starts at minStartScale or
            // a higher index and lies within nearWindow of it.
            near = properties[m].startScale >= minStartScale && positions[m] - nearWindow < positions[k]
                && positions[k] < positions[m] + nearWindow;
        }
        // With nearWindow 10 and length 200, a position passes only when 5 < position <= 195; a
        // ridge at -1 fails.
        const bool inside = nearWindow / 2 < positions[k] && positions[k] <= length - nearWindow / 2;
        if (passes[k] && near && inside) {
            out.peakPositions.push_back(positions[k]);
            out.peakSnrs.push_back(snrs[k]);
            out.peakScales.push_back(properties[k].peakScale);
            out.peakValues.push_back(properties[k].peakValue);
        }
    }
    // ridgePositions is replaced by every ridge's position, accepted or not.
    out.ridgePositions = positions;
    return 0;
}

std::vector<double> CalculateSNRRidgelines(const double **coefficients, int length, const std::vector<int> &positions,
                                           int window, std::vector<PeakProperty> &properties)
{
    std::vector<double> snrs;
    snrs.reserve(positions.size());
    if (properties.size() < positions.size())
        properties.resize(positions.size());
    std::vector<double> noise(std::size_t(std::max(length, 0)));
    for (std::size_t k = 0; k < noise.size(); ++k)
        noise[k] = std::fabs(coefficients[0][k]);

    std::vector<double> range;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const int p = positions[i];
        const int low = std::max(0, p - window);
        // When p + window reaches the end, high is clamped to length - 1, and the range [low,
        // high) excludes that last entry.
        const int high = p + window < length ? p + window : length - 1;
        double level = 0.0;
        if (low < high && high <= length) {
            range.assign(noise.begin() + low, noise.begin() + high);
            std::sort(range.begin(), range.end());
            // With p 150, window 100 and length 200, the range is low 50 to high 199: 149 values,
            // and the level is the sorted value at int(141.55) = 141.
            level = range[std::size_t((high - low) * 0.95)];
        } else if (low < length) {
            level = noise[std::size_t(low)];
        }
        properties[i].noiseLevel = level;
        // When no level is found it stays 0, and the divisor is floored at 0.001.
        snrs.push_back(properties[i].peakValue / std::max(0.001, level));
    }
    return snrs;
}

std::vector<int> set_intersect(std::vector<int> a, std::vector<int> b)
{
    // Both lists arrive as copies, so sorting them leaves the caller's lists untouched.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<int> common;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    return common;
}

double quantile(std::vector<double> values, int from, int to, double fraction)
{
    if (from < 0 || to < from || std::size_t(to) > values.size())
        return std::numeric_limits<double>::quiet_NaN();
    const double offset = (to - from) * fraction;
    if (!(offset >= 0.0) || offset >= double(values.size() - std::size_t(from)))
        return std::numeric_limits<double>::quiet_NaN();
    // Only [from, to) of the copy is sorted. From 0, to 10 and fraction 0.5 give offset 5, the
    // sixth smallest of those ten.
    std::sort(values.begin() + from, values.begin() + to);
    return values[std::size_t(from) + std::size_t(int(offset))];
}
