/*
 * Builds repeatable photon-count wells for tests. A Poisson background comes first, then events
 * and the three defect kinds are added on top, and each placement is recorded beside the counts.
 * Every draw comes from a Stream: a 64-bit Mersenne Twister seeded by mixing the spec's seed with
 * a tag. Poisson counts are read from a cumulative table that is built once per rate. Counts add
 * up in 64 bits and are clipped to 16 bits only at the end.
 */
#include "SyntheticWell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace TestSupport {

namespace {

constexpr double kBinsPerSecond = 100000.0;

// Scrambles the bits of x so that inputs differing in a single bit still give unrelated engine
// seeds.
std::uint64_t splitMix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Our own samplers on a fixed engine: the standard distributions differ
// between library versions, these do not.
class Stream
{
public:
    // The tag is mixed before it is XOR-ed into the seed, so tags 1, 2 and 3 give the background,
    // events and defects separate engines.
    Stream(std::uint64_t seed, std::uint64_t tag)
        : m_engine(splitMix(seed ^ splitMix(tag)))
    {
    }

    // Uniform in [0, 1), 53 bits.
    double uniform() { return double(m_engine() >> 11) * 0x1.0p-53; }

    // Uniform whole number in [low, high].
    int between(int low, int high)
    {
        // u times (high - low + 1) lies in [0, high - low + 1), so truncation hits each value
        // equally often; 5 to 50 gives 46 values.
        return low + int(uniform() * double(high - low + 1));
    }

private:
    std::mt19937_64 m_engine;
};

// Poisson counts by inversion of a tabulated distribution function.
class PoissonSampler
{
public:
    explicit PoissonSampler(double lambda)
    {
        // A rate of zero or less leaves the table empty, so every draw is 0.
        if (lambda <= 0.0)
            return;
        const double logLambda = std::log(lambda);
        const int last = int(lambda + 20.0 * std::sqrt(lambda) + 30.0);
        double total = 0.0;
        for (int k = 0; k <= last; ++k) {
            int sign = 0;
            // Adds P(k) = lambda^k e^-lambda / k!, worked in logs through log-gamma so that large
            // k does not overflow. The sign is ignored because the gamma of k + 1 is positive.
            total += std::exp(k * logLambda - lambda - ::lgamma_r(k + 1.0, &sign));
            m_cdf.push_back(total);
        }
    }

    int draw(Stream &stream) const
    {
        if (m_cdf.empty())
            return 0;
        const double u = stream.uniform();
        const auto it = std::upper_bound(m_cdf.begin(), m_cdf.end(), u);
        // Rounding can leave the table's total just under 1; a u above it falls back to the
        // largest tabulated count.
        return it == m_cdf.end() ? int(m_cdf.size()) - 1 : int(it - m_cdf.begin());
    }

private:
    std::vector<double> m_cdf;
};

} // namespace

SyntheticWell makeSyntheticWell(const SyntheticWellSpec &spec)
{
    // 1.0 s gives 100000 bins; a negative duration gives none.
    const int n = std::max(0, int(std::llround(spec.seconds * kBinsPerSecond)));
    std::vector<qint64> counts(size_t(n), 0);

    Stream background(spec.seed, 1);
    const PoissonSampler backgroundSampler(spec.lambda);
    for (qint64 &c : counts)
        c = backgroundSampler.draw(background);

    SyntheticWell well;
    Stream events(spec.seed, 2);
    if (spec.eventsPerSecond > 0.0) {
        double t = 0.0;
        for (;;) {
            // Exponential gaps make Poisson arrivals, and 1 - u keeps the log's argument in (0,
            // 1]. Because t only grows, event starts never decrease.
            t += -std::log(1.0 - events.uniform()) / spec.eventsPerSecond;
            const double start = std::floor(t * kBinsPerSecond);
            if (start >= n)
                break;
            const int first = int(start);
            const int photons = events.between(5, 50);
            const int span = events.between(1, 3);
            for (int p = 0; p < photons; ++p) {
                const int bin = first + events.between(0, span - 1);
                // Photons of an event in the last bins can fall past the end and are dropped, but
                // the event is still listed.
                if (bin < n)
                    ++counts[size_t(bin)];
            }
            well.eventStarts.append(first);
        }
    }

    Stream defects(spec.seed, 3);
    // More than 400 bins keeps n - length non-negative, since length can reach 400.
    for (int b = 0; b < spec.beads && n > 400; ++b) {
        const int length = defects.between(100, 400);
        const int first = defects.between(0, n - length);
        const double factor = 5.0 + 15.0 * defects.uniform();
        // This extra rate on top of the background gives a mean of lambda times factor over the
        // stretch.
        const PoissonSampler extra(spec.lambda * (factor - 1.0));
        for (int i = first; i < first + length; ++i)
            counts[size_t(i)] += extra.draw(defects);
        well.defects.append({SyntheticDefect::Bead, first, first + length - 1});
    }
    for (int b = 0; b < spec.brightBins && n > 0; ++b) {
        const int at = defects.between(0, n - 1);
        counts[size_t(at)] += defects.between(100, 500);
        well.defects.append({SyntheticDefect::BrightBin, at, at});
    }
    for (int t = 0; t < spec.phaseTrains && n > 400; ++t) {
        const int pulses = defects.between(20, 40);
        // The last pulse lands at first + 8 (pulses - 1), which is at most n - 8, so every pulse
        // falls inside the well.
        const int first = defects.between(0, n - 8 * pulses);
        for (int p = 0; p < pulses; ++p)
            counts[size_t(first + 8 * p)] += defects.between(20, 40);
        well.defects.append({SyntheticDefect::PhaseTrain, first, first + 8 * (pulses - 1)});
    }

    well.bins.resize(n);
    for (int i = 0; i < n; ++i)
        well.bins[i] = ushort(std::min<qint64>(counts[size_t(i)], 65535));
    return well;
}

} // namespace TestSupport
