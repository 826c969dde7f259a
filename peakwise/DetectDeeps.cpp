/*
 * Counts bins that rise clearly above the background of a photon-count series and sums their
 * photons. Each counter writes its totals into the caller's references and appends bin indices to
 * the caller's lists. A pass first sets the shared threshold members, then walks the bins, keeps
 * the unscaled event count in rawEventCount, and finally scales its totals by normalisationFactor.
 * The DetectDEpEPp variants skip bins that CheckDefect reports as bead or phase-disturbance bins,
 * and also sum an event-photon estimate over every bin they examine. ThresholdDEs reuses only
 * deThreshold, and AdaptiveLFilter uses none of this state.
 */
#include "DetectDeeps.h"

#include "AlgLog.h"
#include "PeakwiseHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// An index past the end of the flag list counts as not flagged, so a flag list shorter than the
// series leaves the series' tail unmarked.
bool isFlagged(const QList<uchar> &flags, qsizetype index)
{
    return index < flags.size() && flags.at(index) == 1;
}

} // namespace

DetectDeeps::DetectDeeps(AnalysisParams *params)
    : params(params)
{
}

DetectDeeps::~DetectDeeps() = default;

// Geometric mean of the configured baseline noise and the measured noise, so baseline 4 and noise
// 9 give 6; a baseline of zero or below leaves the measured noise unchanged.
double DetectDeeps::effectiveNoise(double noise) const
{
    return params->BaselineNoise > 0.0 ? std::sqrt(params->BaselineNoise * noise) : noise;
}

// Scales totals from the span actually covered (binTime times the examined count) to the
// configured seconds times 1e6. Example: 1 second, bin time 10 and 50,000 examined bins give 1e6 /
// 5e5 = 2.
double DetectDeeps::normalisationFactor(double binTime, qsizetype examined) const
{
    const int seconds = params->NormalizeWellScanTimeInSeconds;
    // A bin time of zero would make every count infinite: leave counts as they are.
    if (examined == 0 || seconds <= 0 || binTime <= 0.0)
        return 1.0;
    return seconds * 1000000.0 / (binTime * double(examined));
}

// Noise plus NumOfSigma Poisson standard deviations, so noise 9 with 3 sigma gives 9 + 3·3 = 18.
// The result is kept in deThreshold for later readers.
double DetectDeeps::setDEThreshold(double noise)
{
    deThreshold = noise + params->NumOfSigma * std::sqrt(noise);
    return deThreshold;
}

// A bin is a defect when it is marked 1 in the bead flags or in the phase-disturbance flags. A
// kind whose position list is empty is ignored even if its flags are set.
bool DetectDeeps::CheckDefect(const QList<ushort> &bins, int index, const DetectedDefects &defects)
{
    if (index < 0 || index >= bins.size())
        return false;
    return (!defects.beadPositions.isEmpty() && isFlagged(defects.beadFlags, index))
        || (!defects.phaseDistPositions.isEmpty() && isFlagged(defects.phaseDistFlags, index));
}

// Each bin's threshold is fixedOffset plus its local level noiseLevels[i], with the scalar noise
// used for bins beyond the list. An event's photons are its count above that local level. Defect
// bins are not skipped here.
int DetectDeeps::DetectDEp(const QList<ushort> &bins, ushort binTime, const QList<double> &noiseLevels, double noise,
                           double &deCount, double &dePhotons, QList<int> &positions)
{
    fixedOffset = params->NumOfSigma * std::sqrt(effectiveNoise(noise));
    deCount = 0.0;
    dePhotons = 0.0;
    const int n = int(bins.size());
    const int levels = int(noiseLevels.size());
    for (int i = 0; i < n; ++i) {
        const double level = i < levels ? noiseLevels.at(i) : noise;
        const ushort x = bins.at(i);
        if (x > fixedOffset + level) {
            deCount += 1.0;
            dePhotons += x - level;
            positions.append(i);
        }
    }
    // A noise list whose length differs from the series is reported, to the algorithm log when it
    // is open and to stdout otherwise. The totals are still scaled and returned.
    if (levels != n) {
        if (AlgLog::isOpen()) {
            logWith(AlgLog::Fatal, [&] {
                return QLatin1String(" Incorrect counting: bin_cnt=") + num(n)
                    + QLatin1String(" snVec.length()=") + num(levels) + QLatin1String(" deSignal=")
                    + num(deCount);
            });
        } else {
            std::printf("Fatal: Something is terriblly wrong in DetectDEpEPp to cnt=%d, but len(snVec)=%d\n", n,
                        levels);
        }
    }
    // rawEventCount keeps the whole count before scaling; setDEThreshold only refreshes
    // deThreshold here, and its return value is unused.
    rawEventCount = PeakwiseHelpers::truncToInt(deCount);
    setDEThreshold(noise);
    const double factor = normalisationFactor(binTime, n);
    deCount *= factor;
    dePhotons *= factor;
    return 0;
}

// Examines defect-free bins only, appending one threshold per examined bin. Besides the events, it
// sums an event-photon estimate epPhotons over every examined bin.
int DetectDeeps::DetectDEpEPp(const QList<ushort> &bins, const DetectedDefects &defects, const DefectParams &,
                              const QList<double> &noiseLevels, double noise, double &deCount, double &dePhotons,
                              QList<int> &positions, double &epPhotons, QList<double> &thresholds)
{
    setDEThreshold(noise);
    fixedOffset = params->NumOfSigma * std::sqrt(effectiveNoise(noise));
    deCount = 0.0;
    epPhotons = 0.0;
    dePhotons = 0.0;
    const int n = int(bins.size());
    const int levels = int(noiseLevels.size());
    int examined = 0;
    for (int j = 0; j < n; ++j) {
        if (CheckDefect(bins, j, defects))
            continue;
        // The noise list was estimated on the defect-free bins: index it by
        // the examined-bin count, not by the position in the series.
        const double level = examined < levels ? noiseLevels.at(examined) : noise;
        const double threshold = fixedOffset + level;
        thresholds.append(threshold);
        const ushort x = bins.at(j);
        if (x > threshold) {
            deCount += 1.0;
            dePhotons += x - level;
            positions.append(j);
        }
        // Photon estimate: above the threshold it is x minus noise. Above noise but under the
        // threshold it is x minus three quarters of noise, so noise 10 and x 12 give 4.5. A
        // nonzero bin at or below noise gives x less a fixed multiple of x^0.9, and an empty bin
        // adds nothing.
        double photons = 0.0;
        if (x > threshold)
            photons = x - noise;
        else if (noise < x)
            photons = x - 0.75 * noise;
        else if (x != 0)
            photons = x - 0.8660254037844386 * std::pow(double(x), 0.9);
        epPhotons += photons;
        ++examined;
    }

    if (levels != examined) {
        logWith(AlgLog::Fatal, [&] {
            return QLatin1String(" Incorrect counting: bin_cnt=") + num(examined)
                + QLatin1String(" snVec.length()=") + num(levels) + QLatin1String(" deP=")
                + num(deCount);
        });
    }
    // Zero examined bins or a negative epPhotons only produce a warning; the totals are still
    // scaled and returned.
    if ((examined == 0 || epPhotons < 0.0)) {
        logWith(AlgLog::Warning, [&] {
            return QLatin1String("Negative EPp or no valid bins: bin_cnt=") + num(examined)
                + QLatin1String(" deP=") + num(dePhotons) + QLatin1String(" epP=") + num(epPhotons)
                + QLatin1String(" NL=") + num(noise);
        });
    }
    rawEventCount = PeakwiseHelpers::truncToInt(deCount);
    // Scaled with the configured analysis bin time over the examined bins only, so skipped defect
    // bins do not lower the totals.
    const double factor = normalisationFactor(params->AnalysisBinTime, examined);
    deCount *= factor;
    dePhotons *= factor;
    epPhotons *= factor;
    logWith(AlgLog::Fatal, [&] {
        return QLatin1String("DetectDeeps::DetectDEpEPp bin_cnt=") + num(examined)
            + QLatin1String(" snVec.length()=") + num(levels) + QLatin1String(" des=")
            + num(rawEventCount) + QLatin1String(" scaling=") + num(factor);
    });

    return 0;
}

// Every defect-free bin is compared with deThreshold alone, with no local noise list and no
// fixedOffset. Event photons are counted above the scalar noise.
int DetectDeeps::DetectDEpEPp(const QList<ushort> &bins, const DetectedDefects &defects, const DefectParams &,
                              double noise, double &deCount, double &dePhotons, QList<int> &positions,
                              double &epPhotons)
{
    setDEThreshold(noise);
    deCount = 0.0;
    epPhotons = 0.0;
    dePhotons = 0.0;
    const int n = int(bins.size());
    int examined = 0;
    for (int j = 0; j < n; ++j) {
        if (CheckDefect(bins, j, defects))
            continue;
        const ushort x = bins.at(j);
        if (x > deThreshold) {
            deCount += 1.0;
            dePhotons += x - noise;
            positions.append(j);
        }
        // Zero stays zero and a bin above noise adds x minus noise; otherwise the bin adds x minus
        // x^0.6, so x 4 adds about 4 − 2.30 = 1.70.
        double photons = 0.0;
        if (x == 0)
            photons = 0.0;
        else if (noise < x)
            photons = x - noise;
        else
            photons = x - std::pow(double(x), 0.6);
        epPhotons += photons;
        ++examined;
    }
    rawEventCount = PeakwiseHelpers::truncToInt(deCount);
    // With one examined bin or none the totals stay unscaled.
    if (examined > 1) {
        const double factor = normalisationFactor(params->AnalysisBinTime, examined);
        deCount *= factor;
        dePhotons *= factor;
        epPhotons *= factor;
    }
    if (examined == 0 || epPhotons <= 0.0) {
        if (AlgLog::isOpen()) {
            logWith(AlgLog::Warning, [&] {
                return QLatin1String("Vordane detect deep: cnt=") + num(examined) + QLatin1String(" deP=")
                    + num(deCount) + QLatin1String(" de_ph=") + num(dePhotons)
                    + QLatin1String(" epP=") + num(epPhotons);
            });
        } else {
            std::printf("Warning: Something is not right in DetectDEpEPp to get negative epP=%f, or bin_cnt=%f\n",
                        epPhotons, double(examined));
        }
    }
    return 0;
}

// Outlier test on the quartiles of a sorted copy, taken at indices floor(n/4) and floor(3n/4); for
// n 8 these are the third and seventh values. Events lie above q3 + 1.5·IQR and at most q3 +
// 9·IQR, so bins beyond that cap are not counted. A zero IQR leaves the interval empty and yields
// no events.
int DetectDeeps::RobustDetectDEp(const QList<ushort> &bins, ushort binTime, const QList<double> &, double noise,
                                 double &deCount, double &dePhotons, QList<int> &positions)
{
    deCount = 0.0;
    dePhotons = 0.0;
    const int n = int(bins.size());
    if (n > 0) {
        std::vector<ushort> sorted(bins.cbegin(), bins.cend());
        std::sort(sorted.begin(), sorted.end());
        const double q1 = sorted[size_t(std::floor(0.25 * n))];
        const double q3 = sorted[size_t(std::floor(0.75 * n))];
        const double range = q3 - q1;
        for (int i = 0; i < n; ++i) {
            const ushort x = bins.at(i);
            if (q3 + 1.5 * range < x && x <= q3 + 9.0 * range) {
                deCount += 1.0;
                dePhotons += x - noise;
                positions.append(i);
            }
        }
    }
    rawEventCount = PeakwiseHelpers::truncToInt(deCount);
    const double factor = normalisationFactor(binTime, n);
    deCount *= factor;
    dePhotons *= factor;
    return 0;
}

int DetectDeeps::ThresholdDEs(const QList<ushort> &bins, double noise, QList<int> &positions, QList<int> &gaps)
{
    setDEThreshold(noise);
    const int n = int(bins.size());
    for (int i = 0; i < n; ++i) {
        if (bins.at(i) > deThreshold)
            positions.append(i);
    }
    // One 0 is always appended, even when no bin passes. The differences run over the whole
    // positions list, including entries it held before the call.
    gaps.append(0);
    for (qsizetype k = 1; k < positions.size(); ++k)
        gaps.append(positions.at(k) - positions.at(k - 1));
    return 0;
}

// Each output is mean + g·(value − mean) over a window of 2·halfWidth + 1 values, appended one per
// input value. A negative gain selects g = variance / (variance + noiseVariance), so variance 4
// with noiseVariance 4 pulls a value halfway to its window mean.
int DetectDeeps::AdaptiveLFilter(const QList<int> &values, int halfWidth, double gain, double noiseVariance,
                                 QList<double> &filtered, int start)
{
    const qsizetype n = values.size();
    // The padding repeats values[start] and values[n - 1]: both must exist.
    if (n == 0 || halfWidth < 0 || start < 0 || start >= n)
        return 0;
    const qsizetype w = halfWidth;
    // Positions before start + halfWidth repeat values[start], and the last halfWidth repeat
    // values[n − 1]. The window for output j is therefore extended[j .. j + 2·halfWidth], centred
    // on values[j] for j ≥ start.
    std::vector<int> extended(size_t(n + 2 * w));
    for (qsizetype i = 0; i < start + w; ++i)
        extended[size_t(i)] = values.at(start);
    for (qsizetype i = start; i < n; ++i)
        extended[size_t(i + w)] = values.at(i);
    for (qsizetype i = n + w; i < n + 2 * w; ++i)
        extended[size_t(i)] = values.at(n - 1);

    const double width = 2.0 * double(w) + 1.0;
    for (qsizetype j = 0; j < n; ++j) {
        double sum = 0.0;
        for (qsizetype i = j; i <= j + 2 * w; ++i)
            sum += extended[size_t(i)];
        const double mean = sum / width;
        double variance = 0.0;
        for (qsizetype i = j; i <= j + 2 * w; ++i) {
            const double d = extended[size_t(i)] - mean;
            variance += d * d;
        }
        variance /= width;
        const double g = gain >= 0.0 ? gain : variance / (variance + noiseVariance + 1e-7);
        filtered.append((values.at(j) - mean) * g + mean);
    }
    return 0;
}
