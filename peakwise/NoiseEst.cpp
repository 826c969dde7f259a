#include "NoiseEst.h"

#include "AlgConfig.h"
#include "AlgLog.h"
#include "PeakwiseHelpers.h"
#include "StatSummary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// The trackers' small step: one unit in the last place above the double
// nearest to 0.1.
constexpr double kTrackStep = 0x1.999999999999bp-4;

// One step of the baseline tracker: c is the level compared with the new bin
// x, p the level the step starts from, jump the size of a burst.
double trackStep(double c, double p, double x, double jump)
{
    if (x >= c + jump)
        return p + kTrackStep;
    if (c < x)
        return p + 1.0;
    if (x == c)
        return p + kTrackStep;
    return std::max(p - 10.0, 0.0);
}

// Back from a tracked lower level to a mean: the inverse of v - 1.335178 sqrt(v).
double trackedToMean(double level)
{
    const double root = (std::sqrt(4.0 * level + 1.782700291684) + 1.335178) / 2.0;
    return root * root;
}

double meanOf(const QList<ushort> &bins)
{
    double sum = 0.0;
    for (ushort x : bins)
        sum += x;
    return sum / bins.size();
}

// Centred moving average over 2 * half + 1 entries, the series padded at both
// ends with its own mean.
void smoothInto(const std::vector<double> &e, int half, QList<double> &out)
{
    const qsizetype n = qsizetype(e.size());
    double total = 0.0;
    for (double v : e)
        total += v;
    const double pad = total / n;
    const double width = 2.0 * half + 1.0;
    if (out.size() < n)
        out.resize(n);
    const auto padded = [&](qsizetype i) {
        double sum = 0.0;
        for (qsizetype j = i - half; j <= i + half; ++j)
            sum += (j < 0 || j >= n) ? pad : e[size_t(j)];
        return sum / width;
    };
    // Windows inside the series: eight at a time, each summed in the same
    // order as alone (so every bit stays), but as eight independent chains
    // of additions instead of one waiting on itself.
    const qsizetype firstInside = std::min<qsizetype>(half, n);
    const qsizetype endInside = std::max(firstInside, n - half);
    for (qsizetype i = 0; i < firstInside; ++i)
        out[i] = padded(i);
    const double *data = e.data();
    double *target = out.data();
    qsizetype i = firstInside;
    constexpr int chains = 8;
    for (; i + chains <= endInside; i += chains) {
        const double *w = data + (i - half);
        double sums[chains] = {};
        for (int k = 0; k <= 2 * half; ++k) {
            for (int c = 0; c < chains; ++c)
                sums[c] += w[k + c];
        }
        for (int c = 0; c < chains; ++c)
            target[i + c] = sums[c] / width;
    }
    for (; i < n; ++i)
        target[i] = padded(i);
}

double meanOfFirst(const QList<double> &values, qsizetype n)
{
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i)
        sum += values.at(i);
    return sum / n;
}

StatSummary summaryOf(std::vector<ushort> &values)
{
    StatSummary summary;
    GetStatisticsSummary<unsigned short>(values.data(), int(values.size()), &summary);
    return summary;
}

// P(1 <= X <= k) built up term by term and kept for every k reached, so that
// a search walking upwards, and the fine search after the coarse one, pay
// for each term once. Each term comes from log space, exp(i ln(lambda) -
// lambda - ln(i!)): a product or recurrence started from exp(-lambda) would
// underflow above lambda of about 745. The terms do not depend on the path,
// so a carried sum equals a fresh one bit for bit.
} // namespace

// ln(i!) for the terms of the Poisson sums, each computed once however many
// searches of one estimate ask for it (the mean changes from search to
// search, the factorials do not).
class LogFactorials
{
public:
    double at(int i)
    {
        if (qsizetype(m_values.size()) <= i)
            m_values.resize(size_t(i) + 1, std::numeric_limits<double>::quiet_NaN());
        double &value = m_values[size_t(i)];
        if (std::isnan(value)) {
            // lgamma_r: plain lgamma writes the global signgam, a data race
            // when wells run on many threads.
            int sign = 0;
            value = ::lgamma_r(i + 1.0, &sign);
        }
        return value;
    }

private:
    std::vector<double> m_values;
};

namespace {

class PoissonPartialSum
{
public:
    PoissonPartialSum(double lambda, LogFactorials &logFactorials)
        : m_lambda(lambda)
        , m_logLambda(std::log(lambda))
        , m_logFactorials(logFactorials)
    {
        m_sums.push_back(0.0);
        // Below the mode the log terms rise with i; those under -760 give
        // exp() == 0 exactly and leave the sum at 0, so they need not be
        // computed. Find the first term that may not vanish.
        if (lambda > 1.0 && logTerm(1) < kVanishing) {
            int low = 1;
            int high = lambda < double(INT_MAX) ? int(lambda) : INT_MAX;
            if (logTerm(high) >= kVanishing) {
                while (high - low > 1) {
                    const int mid = low + (high - low) / 2;
                    if (logTerm(mid) < kVanishing)
                        low = mid;
                    else
                        high = mid;
                }
                m_firstTerm = high;
            }
        }
    }

    double upTo(int k)
    {
        if (k <= 0)
            return 0.0;
        while (qsizetype(m_sums.size()) <= k) {
            const int i = int(m_sums.size());
            const double previous = m_sums.back();
            m_sums.push_back(i < m_firstTerm ? previous : previous + term(i));
        }
        return m_sums[size_t(k)];
    }

private:
    static constexpr double kVanishing = -760.0;

    double logTerm(int i) { return i * m_logLambda - m_lambda - m_logFactorials.at(i); }

    double term(int i) { return std::exp(logTerm(i)); }

    double m_lambda;
    double m_logLambda;
    LogFactorials &m_logFactorials;
    int m_firstTerm = 1;
    std::vector<double> m_sums;
};

int fineSearch(PoissonPartialSum &cdf, double p, double previous, int low, int high, int &k);

} // namespace

NoiseEst::NoiseEst(AnalysisParams *params)
    : params(params)
{
    if (const AlgConfig *config = AlgConfig::GetAlgConfig()) {
        irqMultiple = config->IRQMultiplesForSignalThresholding;
        if (irqMultiple <= 0.0) {
            logWith(AlgLog::Critical, [&] {
                return QLatin1String("IRQMultiplesForSignalThresholding value is not properly configured: ")
                    + num(irqMultiple);
            });
        }
    }
}

NoiseEst::~NoiseEst() = default;

double NoiseEst::CalculateEffectiveBaseline(double noise)
{
    const double w = params->SampleNoiseWeight;
    if (params->BaselineNoise > 0.0 && w >= 0.0 && w <= 1.0)
        return noise * w + params->BaselineNoise * (1.0 - w);
    return noise;
}

int NoiseEst::CalculateNoiseBrantixAlg(const QList<ushort> &bins, double &noiseLevel, QList<double> &noiseLevels)
{
    if (bins.isEmpty())
        return -1;
    const int n = int(bins.size());
    const double m = meanOf(bins);
    const double jump = 5.0 * std::sqrt(m);
    std::vector<double> b(size_t(n), m - 1.335178 * std::sqrt(m));

    for (int i = 0; i + 1 < n; ++i)
        b[size_t(i) + 1] = trackStep(b[size_t(i)], b[size_t(i)], bins.at(i + 1), jump);

    // Re-track the start from where the series ended, so that a bright start
    // does not hold the level down. A short series re-tracks what it has.
    const int minimumBins = params->MinimumNumBins;
    if (minimumBins > 2) {
        const int last = std::min(minimumBins - 3, n - 3);
        for (int j = 0; j <= last; ++j) {
            const double compared = j == 0 ? b[size_t(n) - 1] : b[size_t(j) + 1];
            b[size_t(j) + 2] = trackStep(compared, b[size_t(j) + 1], bins.at(j + 2), jump);
        }
    }

    std::vector<double> e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        e[size_t(i)] = std::min(trackedToMean(b[size_t(i)]), m);

    smoothInto(e, 50, noiseLevels);
    noiseLevel = meanOfFirst(noiseLevels, n);
    return 0;
}

int NoiseEst::CalculateNoiseBrantixAlgModified(const QList<ushort> &bins, double &noiseLevel,
                                               QList<double> &noiseLevels, int)
{
    if (bins.isEmpty())
        return -1;
    const int n = int(bins.size());
    const double m = meanOf(bins);
    const double jump = 5.0 * std::sqrt(m);
    std::vector<double> b(size_t(n), m - 1.29 * std::sqrt(m));

    for (int i = 0; i + 1 < n; ++i)
        b[size_t(i) + 1] = trackStep(b[size_t(i)], b[size_t(i)], bins.at(i + 1), jump);

    std::vector<double> e(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        e[size_t(i)] = trackedToMean(b[size_t(i)]);

    smoothInto(e, 40, noiseLevels);
    noiseLevel = meanOfFirst(noiseLevels, n);
    return 0;
}

int NoiseEst::CalculateNoiseFastAlg(const QList<ushort> &bins, double &noiseLevel, double &noiseSD,
                                    double &spikeMean)
{
    if (bins.isEmpty())
        return -1;
    const int n = int(bins.size());
    std::vector<ushort> sorted(bins.cbegin(), bins.cend());
    std::sort(sorted.begin(), sorted.end());
    const double q1 = sorted[size_t(std::floor(0.25 * n))];
    const double q3 = sorted[size_t(std::floor(0.75 * n))];
    const double fence = irqMultiple * (q3 - q1) + q3;

    std::vector<ushort> kept;
    kept.reserve(size_t(n));
    for (ushort x : bins) {
        if (x <= fence)
            kept.push_back(x);
    }
    // A fence below every bin keeps nothing: fall back to the whole series.
    if (kept.empty())
        kept = sorted;
    std::sort(kept.begin(), kept.end());
    const int m = int(kept.size());
    double keptSum = 0.0;
    for (ushort x : kept)
        keptSum += x;
    noiseLevel = 0.5 * (keptSum / m) + 0.5 * kept[size_t(std::floor(0.25 * m))];

    const double spikeCeiling = q3 + 8.0 * (q3 - q1);
    qint64 spikeSum = 0;
    qint64 spikeCount = 0;
    qint64 lowSum = 0;
    // 64 bits: the square of a bin above 46,340 overflows 32.
    qint64 lowSquares = 0;
    qint64 lowCount = 0;
    for (ushort x : bins) {
        if (fence < x && x < spikeCeiling) {
            spikeSum += x;
            ++spikeCount;
        }
        if (x < noiseLevel) {
            lowSum += x;
            lowSquares += qint64(x) * qint64(x);
            ++lowCount;
        }
    }
    if (spikeCount > 0)
        spikeMean = double(spikeSum) / double(spikeCount);
    noiseSD = 0.0;
    if (lowCount > 0) {
        const double mean = double(lowSum) / double(lowCount);
        noiseSD = std::sqrt(double(lowSquares) / double(lowCount) - mean * mean);
    }
    return 0;
}

int NoiseEst::EstimateNivoBackgroundNoise(const QList<ushort> &bins, double &noiseLevel, double &noiseSD,
                                          QList<double> &noiseLevels, int, int)
{
    if (bins.isEmpty())
        return -1;
    CalculateNoiseBrantixAlgModified(bins, noiseLevel, noiseLevels);
    const double threshold = noiseLevel + std::sqrt(noiseLevel) * params->NumOfSigma;
    double sum = 0.0;
    qint64 count = 0;
    for (ushort x : bins) {
        if (x <= threshold) {
            sum += x;
            ++count;
        }
    }
    noiseSD = 0.0;
    if (count > 1) {
        const double mean = sum / double(count);
        double squares = 0.0;
        for (ushort x : bins) {
            if (x <= threshold)
                squares += (x - mean) * (x - mean);
        }
        noiseSD = std::sqrt(squares / double(count - 1));
    }
    return 0;
}

int NoiseEst::RobustBkgNoiseEstimation(const QList<ushort> &bins, double &noiseLevel, double &noiseSD)
{
    if (bins.isEmpty())
        return -1;
    std::vector<ushort> working(bins.cbegin(), bins.cend());
    double weight = 0.4;
    double previous = 1e10;
    double skewness = 0.0;
    double change = 0.0;
    double level = 0.0;
    StatSummary summary {};
    int iterations = 0;
    for (; iterations < 100; ++iterations) {
        summary = summaryOf(working);
        level = 0.5 * summary.mean + 0.5 * summary.p10;
        change = std::fabs(previous - level) / previous;
        if (change < 1e-5) {
            noiseSD = summary.stdev;
            break;
        }
        const double k = std::max(5.0, params->NumOfSigma - iterations);
        const double threshold = level + std::sqrt(level) * k;
        std::vector<ushort> next;
        next.reserve(working.size());
        std::vector<ushort> tail;
        for (ushort x : working) {
            if (x <= threshold)
                next.push_back(x);
            else
                tail.push_back(x);
        }
        if (iterations == 0) {
            // The skewness of the bright tail sets the weight of the mean. No
            // tail, a single bin, or a skewness that is not positive counts as
            // no skew.
            skewness = 0.0;
            if (tail.size() > 1) {
                const StatSummary tailSummary = summaryOf(tail);
                double cubes = 0.0;
                for (ushort x : tail) {
                    const double d = x - tailSummary.mean;
                    cubes += d * d * d;
                }
                const double g = cubes / ((double(tail.size()) - 1.0) * std::pow(tailSummary.stdev, 3.0));
                if (g > 0.0)
                    skewness = g;
            }
            weight = 0.6000000000000001 / (std::pow(skewness, 1.5) + 1.0) + 0.2;
        }
        working.swap(next);
        previous = level;
    }

    noiseLevel = summary.mean * weight + (1.0 - weight) * summary.p10;
    logWith(AlgLog::Info, [&] {
        return QLatin1String("iter=") + num(iterations) + QLatin1String(" rerr=") + num(change)
            + QLatin1String(" tenth=") + num(summary.p10) + QLatin1String(" mu=")
            + num(summary.mean) + QLatin1String(" new_nl=") + num(level)
            + QLatin1String(" skewness=") + num(skewness) + QLatin1String(" weight=")
            + num(weight) + QLatin1String(" noiseLevel=") + num(noiseLevel);
    });

    return 0;
}

int NoiseEst::CreateNewBkgBins(const QList<ushort> &bins, double &noiseLevel, QList<ushort> &kept, double k)
{
    const double threshold = noiseLevel + std::sqrt(noiseLevel) * k;
    kept.clear();
    for (ushort x : bins) {
        if (x <= threshold)
            kept.append(x);
    }
    return PeakwiseHelpers::truncToInt(threshold);
}

int NoiseEst::SampleMeanStd(const QList<ushort> &bins, double &mean, double &sd)
{
    mean = 0.0;
    sd = 0.0;
    const qsizetype n = bins.size();
    if (n < 2)
        return 0;
    mean = meanOf(bins);
    double squares = 0.0;
    for (ushort x : bins)
        squares += (x - mean) * (x - mean);
    sd = std::sqrt(squares / double(n - 1));
    return 0;
}

double NoiseEst::ComputePoissonCDF(double lambda, int k)
{
    if (k <= 0)
        return 0.0;
    LogFactorials logFactorials;
    return PoissonPartialSum(lambda, logFactorials).upTo(k);
}

int NoiseEst::calculateInvPoissonCDF(double lambda, double p, int &k)
{
    LogFactorials logFactorials;
    return inversePoisson(lambda, p, k, logFactorials);
}

int NoiseEst::inversePoisson(double lambda, double p, int &k, LogFactorials &logFactorials)
{
    int start;
    if (p >= 0.5)
        start = PeakwiseHelpers::truncToInt(lambda);
    else if (p > 0.25)
        start = PeakwiseHelpers::truncToInt(lambda - std::sqrt(lambda));
    else
        start = 1;

    double startValue = 2.0;
    double value = 2.0;
    int low = start;
    int high = start;
    int position = start;
    PoissonPartialSum cdf(lambda, logFactorials);
    if (start <= 100000) {
        double previous = 2.0;
        int lowBound = start;
        for (;;) {
            value = cdf.upTo(position);
            if (std::fabs(value - previous) < 1e-6) {
                logWith(AlgLog::Warning, [&] {
                    return QLatin1String("calculateInvPoissonCDF: Numerical Roundoff Error k_start=") + num(start)
                        + QLatin1String(" k_end=") + num(100000) + QLatin1String(" ck=") + num(position)
                        + QLatin1String(" diff_p=") + num(std::fabs(value - previous))
                        + QLatin1String(" cur_p=") + num(previous) + QLatin1String(" next_p=")
                        + num(value);
                });
                startValue = previous;
                low = lowBound;
                high = position;
                break;
            }
            if (previous <= p && p < value) {
                startValue = previous;
                low = lowBound;
                high = position;
                break;
            }
            if (position > 99995) {
                startValue = value;
                low = position;
                high = position + 5;
                break;
            }
            lowBound = position;
            position += 5;
            previous = value;
        }
    }

    if (!std::isfinite(startValue) || !std::isfinite(value)) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("calculateInvPoissonCDF: k_start=") + num(start) + QLatin1String(" lambda=")
                + num(lambda) + QLatin1String(" cur_p=") + num(startValue) + QLatin1String(" next_p=")
                + num(value) + QLatin1String(" cp=") + num(p) + QLatin1String(" ck=") + num(position);
        });
        return -1;
    }
    fineSearch(cdf, p, startValue, low, high, k);
    return 0;
}

int NoiseEst::fineSearchInvPoissonCDF(double lambda, double p, double previous, int low, int high, int &k)
{
    LogFactorials logFactorials;
    PoissonPartialSum cdf(lambda, logFactorials);
    return fineSearch(cdf, p, previous, low, high, k);
}

namespace {

int fineSearch(PoissonPartialSum &cdf, double p, double previous, int low, int high, int &k)
{
    int position = low < INT_MAX ? low + 1 : low;
    double value = previous;
    if (low < high) {
        for (;;) {
            value = cdf.upTo(position);
            if (std::fabs(value - previous) < 1e-6) {
                logWith(AlgLog::Warning, [&] {
                    return QLatin1String("fineSearchInvPoissonCDF: Numerical Roundoff Error ck=") + num(position)
                        + QLatin1String(" k_end=") + num(high) + QLatin1String(" diff_p=")
                        + num(std::fabs(value - previous)) + QLatin1String(" cur_p=") + num(previous)
                        + QLatin1String(" next_p=") + num(value);
                });
                break;
            }
            if (previous <= p && p < value)
                break;
            if (position == high) {
                position = high + 1;
                break;
            }
            previous = value;
            ++position;
        }
    }

    if (!std::isfinite(previous) || !std::isfinite(value)) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("fineSearchInvPoissonCDF: cur_p=") + num(previous) + QLatin1String(" next_p=")
                + num(value) + QLatin1String(" cp=") + num(p) + QLatin1String(" ck=") + num(position);
        });
        return -1;
    }
    k = position;
    return 0;
}

} // namespace

int NoiseEst::EstimateNivoBkgPoissonianNoise(const QList<ushort> &bins, double &noiseLevel, double &noiseSD,
                                             QList<double> &noiseLevels)
{
    return poissonianNoise(bins, noiseLevel, &noiseSD, noiseLevels);
}

int NoiseEst::poissonianNoise(const QList<ushort> &bins, double &noiseLevel, double *noiseSD,
                              QList<double> &noiseLevels)
{
    if (bins.isEmpty())
        return -1;
    // Every pass keeps the bins at or below a whole-number limit, so the
    // working set is always "the bins up to some cap", in input order: its
    // size and (exact, whole-number) sum come from a histogram.
    const ushort largest = *std::max_element(bins.cbegin(), bins.cend());
    std::vector<qint64> countUpTo(size_t(largest) + 1, 0);
    for (ushort x : bins)
        ++countUpTo[x];
    std::vector<qint64> sumUpTo(countUpTo.size(), 0);
    qint64 runningCount = 0;
    qint64 runningSum = 0;
    for (size_t v = 0; v < countUpTo.size(); ++v) {
        runningSum += qint64(v) * countUpTo[v];
        runningCount += countUpTo[v];
        countUpTo[v] = runningCount;
        sumUpTo[v] = runningSum;
    }

    LogFactorials logFactorials;
    int cap = largest;
    double previousSpread = 1e10;
    double previousMean = 1e10;
    double currentMean = 0.0;
    int iterations = 0;
    while (iterations < 100) {
        const double meanBefore = previousMean;
        const double mu = double(sumUpTo[size_t(cap)]) / double(countUpTo[size_t(cap)]);
        currentMean = mu;

        int k = 0;
        inversePoisson(mu, 0.88, k, logFactorials);

        const double spread = std::sqrt(mu) / mu;
        if (std::fabs(spread - previousSpread) / previousSpread < 1e-5) {
            currentMean = meanBefore;
            break;
        }

        // A pass that would drop every bin keeps the set it had.
        if (k >= 0) {
            const int next = std::min(cap, k);
            if (countUpTo[size_t(next)] > 0)
                cap = next;
        }
        previousSpread = spread;
        previousMean = mu;
        ++iterations;
    }

    // Summary of the kept bins: the order statistics from the histogram, the
    // spread summed over the kept bins in input order, as a summary of the
    // kept list itself would.
    const qint64 kept = countUpTo[size_t(cap)];
    const auto valueAt = [&](qint64 position) {
        return double(std::upper_bound(countUpTo.cbegin(), countUpTo.cbegin() + cap + 1, position)
                      - countUpTo.cbegin());
    };
    const double median = (valueAt(kept / 2) + valueAt((kept - 1) / 2)) * 0.5;
    std::vector<qint64> deviationCount(size_t(cap) + 1, 0);
    for (int v = 0; v <= cap; ++v) {
        const qint64 c = countUpTo[size_t(v)] - (v > 0 ? countUpTo[size_t(v) - 1] : 0);
        if (c > 0)
            deviationCount[size_t(std::trunc(std::fabs(v - median)))] += c;
    }
    std::partial_sum(deviationCount.begin(), deviationCount.end(), deviationCount.begin());
    const auto deviationAt = [&](qint64 position) {
        return double(std::upper_bound(deviationCount.cbegin(), deviationCount.cend(), position)
                      - deviationCount.cbegin());
    };
    const double mad = (deviationAt(kept / 2) + deviationAt((kept - 1) / 2)) * 0.5;
    if (noiseSD) {
        const double keptMean = double(sumUpTo[size_t(cap)]) / double(kept);
        double squares = 0.0;
        for (ushort x : bins) {
            if (int(x) <= cap) {
                const double d = x - keptMean;
                squares += d * d;
            }
        }
        *noiseSD = std::sqrt(squares / double(kept - 1));
    }
    const double lowerQuartile = valueAt(kept / 4);
    const double medianLessMad = median - mad;
    noiseLevel = medianLessMad * 0.4 + currentMean * 0.6;
    for (double &level : noiseLevels)
        level = noiseLevel;

    logWith(AlgLog::Info, [&] {
        return QLatin1String("iters=") + num(iterations) + QLatin1String(" medmad=")
            + num(medianLessMad) + QLatin1String(" lq=") + num(lowerQuartile)
            + QLatin1String("  bkgNoise=") + num(noiseLevel) + QLatin1String(" cur_nl=")
            + num(currentMean);
    });

    return 0;
}
