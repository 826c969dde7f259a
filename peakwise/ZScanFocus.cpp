/*
 * Finds the outer and inner bottom of a well in a z-scan of counts. detectWellBottoms drives the
 * whole path: it takes parameters from AlgConfig and the Peakwise analysis bin time, then sums and
 * smooths the counts with ReBinFilterData. It runs a Mexican-hat wavelet transform over the
 * result, chains the local maxima into ridges and identifies peaks. MatchWellBottoms then picks
 * both bottoms by SNR and signal-strength thresholds, and LocalSearchMaxTimeDomain moves each to
 * the brightest raw bin nearby. Positions stay in rebinned bins until MatchWellBottoms scales them
 * back to raw bins in the caller's WellZScanOutput.
 */
#include "ZScanFocus.h"

#include "AlgConfig.h"
#include "AlgLog.h"
#include "Peakwise.h"
#include "PeakwiseHelpers.h"
#include "StatSummary.h"
#include "WaveletRidgePeaks.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// Without a configuration the z-scan runs on these, a rebinned bin of 500 us.
const int kDefaultReBinNum = 50;
const int kDefaultFilterWidth = 1;
const double kDefaultSnrThrCoe = 1.0;
const double kDefaultSigStrThr = 2.0;

// Wavelet scales used unless the configuration gives a non-empty list of its own.
std::vector<double> defaultScales()
{
    return {1, 3, 5, 7, 9, 11, 13, 15};
}

// The position with the largest SNR among those after `after` (the first on
// a tie), and the runner-up: the largest SNR at a position other than the
// best one. Indices into the lists, -1 for none.
void bestAndRunnerUp(const std::vector<int> &positions, const std::vector<double> &snrs, int after, int &best,
                     int &runnerUp)
{
    best = -1;
    runnerUp = -1;
    const std::size_t count = std::min(positions.size(), snrs.size());
    // Only the first min(positions, snrs) entries are compared, so lists of unequal length never
    // index out of range.
    for (std::size_t i = 0; i < count; ++i) {
        if (positions[i] > after && (best < 0 || snrs[i] > snrs[std::size_t(best)]))
            best = int(i);
    }
    if (best < 0)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        // The runner-up must sit at a different position, so a duplicate of the best position
        // never counts as its own rival.
        if (positions[i] > after && positions[i] != positions[std::size_t(best)]
            && (runnerUp < 0 || snrs[i] > snrs[std::size_t(runnerUp)]))
            runnerUp = int(i);
    }
}

// The position after `after` nearest to hint (the first on a tie), 0 for none.
int nearestToHint(const std::vector<int> &positions, int after, int hint)
{
    int chosen = 0;
    long long distance = LLONG_MAX;
    // Strict < keeps the first of equally distant positions; 0 also comes back when no position
    // lies after `after`.
    for (int p : positions) {
        const long long d = std::llabs(static_cast<long long>(p) - hint);
        if (p > after && d < distance) {
            chosen = p;
            distance = d;
        }
    }
    return chosen;
}

// The common rule of both bottoms: with a hint the nearest low-list position,
// else the strongest peak, or a runner-up before it that is not `factor`
// times weaker. Only positions after `after` count.
int locateBottom(const std::vector<int> &lowPositions, const std::vector<double> &lowSnrs,
                 const std::vector<int> &highPositions, const std::vector<double> &highSnrs, int after, int hint,
                 double factor)
{
    if (hint > 0)
        return nearestToHint(lowPositions, after, hint);
    // With fewer than two high-threshold peaks there is nothing to compare there, so the low list
    // is searched instead.
    const bool useLow = highPositions.size() < 2;
    const std::vector<int> &positions = useLow ? lowPositions : highPositions;
    const std::vector<double> &snrs = useLow ? lowSnrs : highSnrs;
    int best = -1;
    int runnerUp = -1;
    bestAndRunnerUp(positions, snrs, after, best, runnerUp);
    if (best < 0)
        return 0;
    const std::size_t b = std::size_t(best);
    if (runnerUp >= 0) {
        const std::size_t r = std::size_t(runnerUp);
        // An earlier runner-up wins when the best is less than factor times stronger. Example:
        // best SNR 6 at 40, runner-up SNR 4 at 20; with factor 3, 6 < 12 gives 20, and with factor
        // 2, 6 < 8 also gives 20.
        if (positions[r] < positions[b] && snrs[b] < factor * snrs[r])
            return positions[r];
    }
    return positions[b];
}

// Low threshold = min(a, b), high = max(a, b); both 0 for three peaks or fewer.
void snrThresholds(const std::vector<double> &snrs, double snrThrCoe, double &low, double &high)
{
    const int count = int(snrs.size());
    if (count <= 3) {
        low = 0.0;
        high = 0.0;
        return;
    }
    StatSummary summary;
    GetStatisticsSummary<double>(const_cast<double *>(snrs.data()), count, &summary);
    const double a = summary.median;
    // Example with eight or more SNRs: q1 2, q3 5, median 3, coefficient 1 gives b = 8, so low 3
    // and high 8. With four to seven SNRs, b is the mean.
    const double b = count > 7 ? summary.q3 + snrThrCoe * (summary.q3 - summary.q1) : summary.mean;
    low = std::min(a, b);
    high = std::max(a, b);
}

} // namespace

// Stores the Peakwise pointer without taking ownership; a null pointer is allowed and leaves the
// rebin factor at 1.
ZScanFocus::ZScanFocus(Peakwise *peakwise)
    : m_peakwise(peakwise)
{
}

ZScanFocus::~ZScanFocus() = default;

int ZScanFocus::detectWellBottoms(const QList<unsigned short> &scan, int binTime, WellZScanOutput &out)
{
    if (binTime < 1) {
        logWith(AlgLog::Warning, [&] { return QLatin1String("detectWellBottoms: invalid z-scan bin time ") + num(binTime); });
        return -2;
    }
    // Caps the length at INT_MAX so every int index and count below stays in range.
    const int length = int(std::min<qsizetype>(scan.size(), INT_MAX));

    int reBinNum = kDefaultReBinNum;
    int window = kDefaultFilterWidth;
    double snrThrCoe = kDefaultSnrThrCoe;
    double sigStrThr = kDefaultSigStrThr;
    int outerHint = 0;
    int thicknessHint = 0;
    std::vector<double> scales = defaultScales();
    // Without a configuration the defaults stand. With one, negative coefficients fall back to the
    // defaults, hints outside [0, length) stay 0, and an empty scale list keeps the defaults.
    if (const AlgConfig *config = AlgConfig::GetAlgConfig()) {
        reBinNum = config->ZScanReBinNum;
        window = std::max(1, config->ZScanFilterWS);
        snrThrCoe = config->SNRThrCoe < 0.0 ? kDefaultSnrThrCoe : config->SNRThrCoe;
        sigStrThr = config->SigStrThr < 0.0 ? kDefaultSigStrThr : config->SigStrThr;
        if (config->OuterBottomHint >= 0 && config->OuterBottomHint < length)
            outerHint = config->OuterBottomHint;
        if (config->BottomThicknessHint >= 0 && config->BottomThicknessHint < length)
            thicknessHint = config->BottomThicknessHint;
        if (!config->ZScanScals.isEmpty())
            scales.assign(config->ZScanScals.cbegin(), config->ZScanScals.cend());
    }
    const int nScales = int(scales.size());

    int factor = 1;
    const AnalysisParams *params = m_peakwise ? m_peakwise->params : nullptr;
    if (params) {
        if (params->AnalysisBinTime != binTime)
            logWith(AlgLog::Warning, [&] {
                return QLatin1String("alg config's APD Bin time: ") + num(params->AnalysisBinTime)
                    + QLatin1String(", is not equal to sever side bin time.");
            });
        // The rebin factor is reBinNum * 10 / binTime. For example, reBinNum 50 and binTime 10
        // give 50 raw bins per rebinned bin, while binTime 1000 gives 0, which is raised to 1 with
        // a warning.
        const long long wide = static_cast<long long>(reBinNum) * 10 / binTime;
        factor = int(std::min<long long>(wide, INT_MAX));
        if (factor < 1) {
            factor = 1;
            logWith(AlgLog::Warning, [&] {
                return QLatin1String("APD Bin time : ") + num(params->AnalysisBinTime)
                    + QLatin1String(", is set larger than 500us for accurate z-scan.");
            });
        }
    }

    logWith(AlgLog::Info, [&] {
        return QLatin1String("Sample length: ") + num(length) + QLatin1String(", ZS parameters: rebin ") + num(factor)
            + QLatin1String(", filter ws ") + num(window) + QLatin1String(", Sig strength threshold coe ")
            + num(sigStrThr) + QLatin1String(", SNR threshold coe ") + num(snrThrCoe)
            + QLatin1String(", ZScale[0] ") + num(scales.front()) + QLatin1String(" ZScale[end] ")
            + num(scales.back()) + QLatin1String(" slen ") + num(nScales)
            + QLatin1String(", well outer bottom hint ") + num(outerHint)
            + QLatin1String(", COP thickness hint ") + num(thicknessHint);
    });

    // At least five rebinned bins are needed; factor 50, for example, needs 250 samples or more.
    if (length < factor || length / factor < 5) {
        logWith(AlgLog::Warning, [&] {
            return QLatin1String("Not enough samples based on parameter setting: ") + num(length)
                + QLatin1String(" or change rebinning ") + num(factor);
        });
        return -2;
    }

    double *rebinned = nullptr;
    const int rebinnedLength = ReBinFilterData(scan, factor, window, rebinned);
    // The unique_ptr takes over the new[] buffer ReBinFilterData allocated, so every return below
    // frees it.
    const std::unique_ptr<double[]> series(rebinned);
    if (!series) {
        logWith(AlgLog::Fatal, [&] { return QStringLiteral("ReBinFilterData Failed to allocate memory."); });
        return -1;
    }
    logWith(AlgLog::Info, [&] { return QStringLiteral(" ReBinFilterData done ok."); });

    const std::size_t scaleCount = static_cast<std::size_t>(nScales);
    const std::size_t seriesLength = static_cast<std::size_t>(rebinnedLength);
    // rowStore owns one coefficient row per scale; rows only hands ForwardCWT1D raw pointers into
    // it and must not outlive rowStore.
    std::vector<std::vector<double>> rowStore(scaleCount, std::vector<double>(seriesLength));
    std::vector<double *> rows(scaleCount);
    for (std::size_t j = 0; j < rows.size(); ++j)
        rows[j] = rowStore[j].data();
    logWith(AlgLog::Info, [&] {
        return QLatin1String("ForwardCWT1D parameters: dlen ") + num(rebinnedLength) + QLatin1String(" dt ")
            + QLatin1String("1") + QLatin1String(" slen ") + num(nScales);
    });
    ForwardCWT1D(series.get(), rebinnedLength, 1.0, scales.data(), nScales, MexicanHat, rows.data(), nullptr);
    logWith(AlgLog::Info, [&] { return QStringLiteral(" ForwardCTW1D done ok."); });
    const double **coefficients = const_cast<const double **>(rows.data());

    // Zero-filled marker matrix, one row per scale and one entry per rebinned bin, that
    // FindLocalMaxima fills.
    std::vector<std::vector<int>> maxima(scaleCount, std::vector<int>(seriesLength, 0));
    FindLocalMaxima(coefficients, rebinnedLength, scales.data(), nScales, maxima);
    logWith(AlgLog::Info, [&] { return QStringLiteral(" FindLocalMaxima done ok."); });

    std::vector<ChainedRidge> openRidges;
    std::vector<ChainedRidge> closedRidges;
    ChainLocaMax2Ridges(maxima, scales.data(), nScales, openRidges, closedRidges);
    logWith(AlgLog::Info, [&] {
        return QLatin1String(" ChainLocaMax2Ridges done with ridges ") + num(int(openRidges.size()));
    });

    std::vector<int> peakScales;
    // Peaks are identified only on scale indices 2 up to the last.
    for (int s = 2; s < nScales; ++s)
        peakScales.push_back(s);
    IdentifiedPeaks peaks;
    IdentifyPeaks(coefficients, rebinnedLength, openRidges, 3.0, nScales - 1, peakScales, 25, peaks);

    if (peaks.peakPositions.empty()) {
        std::fputs("Error: Failed to identify peaks\n", stderr);
        // With no log open, the failure is reported on stderr alone.
        if (!AlgLog::isOpen())
            return -1;
        logWith(AlgLog::Critical, [&] { return QStringLiteral(" IdentifyPeaks failed to identify any peaks."); });
        logWith(AlgLog::Info, [&] { return QLatin1String(" IdentifyPeaks done with peaks ") + num(0); });
        // These lines log whatever out held on entry, because neither matching step ran.
        logWith(AlgLog::Info, [&] {
            return QLatin1String(" MatchWellBottoms done with ob ") + num(out.outerBottom) + QLatin1String(" ib ")
                + num(out.innerBottom);
        });
        logWith(AlgLog::Info, [&] {
            return QLatin1String(" Finished with LocalSearchMaxTimeDomain done with ob ") + num(out.outerBottomPeak)
                + QLatin1String(" ib ") + num(out.innerBottomPeak);
        });
        return -1;
    }

    logWith(AlgLog::Info, [&] {
        return QLatin1String(" IdentifyPeaks done with peaks ") + num(int(peaks.peakPositions.size()));
    });
    // param.rebin carries the rebin factor, so MatchWellBottoms can turn rebinned positions back
    // into raw bins.
    const ZScanParam param{factor, window, snrThrCoe, sigStrThr, outerHint, thicknessHint};
    MatchWellBottoms(series.get(), rebinnedLength, peaks, param, out);
    logWith(AlgLog::Info, [&] {
        return QLatin1String(" MatchWellBottoms done with ob ") + num(out.outerBottom) + QLatin1String(" ib ")
            + num(out.innerBottom);
    });

    // Each bottom is refined within 5 raw bins on either side.
    LocalSearchMaxTimeDomain(scan, 5, out);
    int result = 0;
    // The comparison runs only when both refined peaks lie strictly inside the scan; refine leaves
    // -1 or the caller's 0 when it found nothing.
    if (out.outerBottomPeak > 0 && out.outerBottomPeak < length && out.innerBottomPeak > 0
        && out.innerBottomPeak < length) {
        double mean = 0.0;
        for (unsigned short count : scan)
            mean += count;
        mean /= length;
        double squares = 0.0;
        for (unsigned short count : scan)
            squares += (count - mean) * (count - mean);
        // Sample standard deviation over the raw scan, with an n - 1 divisor.
        const double stdev = length > 1 ? std::sqrt(squares / (length - 1)) : 0.0;
        const int innerAmplitude = scan.at(out.innerBottomPeak);
        const int outerAmplitude = scan.at(out.outerBottomPeak);
        // An inner bottom brighter than the outer one by more than one standard deviation makes
        // the call return -20, although out keeps the bottoms found.
        if (innerAmplitude > outerAmplitude + stdev) {
            result = -20;
            logWith(AlgLog::Info, [&] {
                return QLatin1String("retrial return with in_amp ") + num(innerAmplitude) + QLatin1String(", out_amp ")
                    + num(outerAmplitude) + QLatin1String(" stdev ") + num(stdev);
            });
        }
    }
    logWith(AlgLog::Info, [&] {
        return QLatin1String(" Finished with LocalSearchMaxTimeDomain done with ob ") + num(out.outerBottomPeak)
            + QLatin1String(" ib ") + num(out.innerBottomPeak);
    });
    return result;
}

int ZScanFocus::ReBinFilterData(const QList<unsigned short> &scan, int rebin, int window, double *&out)
{
    out = nullptr;
    if (rebin < 1)
        return 0;
    // Samples beyond the last whole group are dropped: 10 samples with rebin 3 give 3 sums.
    const qsizetype count = scan.size() / rebin;
    if (count < 1 || count > INT_MAX)
        return 0;
    const int n = int(count);
    // Even windows round down to the odd width below plus one: window 2 or 3 both give half 1 and
    // width 3, and window 1 gives width 1 with no smoothing.
    const int half = std::max(0, window / 2);
    const long long width = 2LL * half + 1;

    double *values = new (std::nothrow) double[std::size_t(n)];
    if (!values)
        return 0;
    std::vector<long long> padded;
    try {
        padded.resize(std::size_t(n) + 2 * std::size_t(half));
    } catch (const std::bad_alloc &) {
        delete[] values;
        return 0;
    }

    for (int i = 0; i < n; ++i) {
        long long sum = 0;
        const qsizetype first = qsizetype(i) * rebin;
        for (qsizetype k = first; k < first + rebin; ++k)
            sum += scan.at(k);
        values[i] = double(sum);
    }
    // The legacy buffer held ints: sums above the int range saturate.
    auto truncated = [](double value) { return static_cast<long long>(PeakwiseHelpers::truncToInt(value)); };
    // The ends are padded with copies of the first and last sums. With sums s0, s1, s2 and half 1,
    // padded is s0 s0 s1 s2 s2, and the output is (2s0+s1)/3, (s0+s1+s2)/3 and (s1+2s2)/3.
    for (int k = 0; k < half; ++k) {
        padded[std::size_t(k)] = truncated(values[0]);
        padded[std::size_t(half + n + k)] = truncated(values[n - 1]);
    }
    for (int i = 0; i < n; ++i)
        padded[std::size_t(half + i)] = truncated(values[i]);

    long long sum = 0;
    for (long long k = 0; k < width; ++k)
        sum += padded[std::size_t(k)];
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            sum += padded[std::size_t(k + width - 1)] - padded[std::size_t(k - 1)];
        values[k] = double(sum) / double(width);
    }
    out = values;
    return n;
}

int ZScanFocus::MatchWellBottoms(const double *data, int length, const IdentifiedPeaks &peaks, ZScanParam param,
                                 WellZScanOutput &out)
{
    const std::vector<int> &positions = peaks.peakPositions;
    const std::vector<double> &snrs = peaks.peakSnrs;
    const std::size_t count = std::min(positions.size(), snrs.size());

    double low = 0.0;
    double high = 0.0;
    // Only SNRs that have a position are used for the thresholds.
    snrThresholds(std::vector<double>(snrs.begin(), snrs.begin() + std::ptrdiff_t(count)), param.snrThrCoe, low,
                  high);

    double signalThreshold = 0.0;
    if (length > 0) {
        StatSummary summary;
        GetStatisticsSummary<double>(const_cast<double *>(data), length, &summary);
        // A peak counts only where the smoothed signal reaches the smaller of the mean and q3 +
        // sigStrThr * IQR.
        signalThreshold = std::min(summary.mean, summary.q3 + param.sigStrThr * (summary.q3 - summary.q1));
    }

    std::vector<int> lowPositions;
    std::vector<double> lowSnrs;
    std::vector<int> highPositions;
    std::vector<double> highSnrs;
    for (std::size_t i = 0; i < count; ++i) {
        const int p = positions[i];
        // Positions outside the series or too weak are dropped from both lists. Since low <= high,
        // every entry in the high list is also in the low list.
        if (p < 0 || p >= length || data[p] < signalThreshold)
            continue;
        if (snrs[i] >= low) {
            lowPositions.push_back(p);
            lowSnrs.push_back(snrs[i]);
        }
        if (snrs[i] >= high) {
            highPositions.push_back(p);
            highSnrs.push_back(snrs[i]);
        }
    }

    int outer = 0;
    int inner = 0;
    // The longer list decides how many candidates there are; with only one, no inner bottom is
    // looked for.
    const std::size_t chosen = std::max(lowPositions.size(), highPositions.size());
    if (chosen > 0) {
        const int rebin = std::max(1, param.rebin);
        const int hint = param.outerBottomHint / rebin;
        outer = LocateOuterWellBottom(lowPositions, lowSnrs, highPositions, highSnrs, hint);
        if (chosen >= 2) {
            int innerHint = 0;
            if (param.bottomThicknessHint > 0)
                innerHint = param.bottomThicknessHint / rebin + (hint > 0 ? hint : outer);
            inner = LocateInnerWellBottom(lowPositions, lowSnrs, highPositions, highSnrs, outer, innerHint, 0);
        }
    }

    int outerIndex = -1;
    int innerIndex = -1;
    // Both indices end up at the last entry with a matching position; the inner bottom is matched
    // only where it differs from the outer one.
    for (std::size_t i = 0; i < count; ++i) {
        if (positions[i] == outer)
            outerIndex = int(i);
        if (positions[i] == inner && positions[i] != outer)
            innerIndex = int(i);
    }

    const int rebin = param.rebin;
    if (outer > 0)
        out.outerBottom = outer * rebin + rebin / 2;
    if (outerIndex >= 0) {
        out.outerBottomSnr = snrs[std::size_t(outerIndex)];
        if (std::size_t(outerIndex) < peaks.peakScales.size())
            out.outerBottomScale = peaks.peakScales[std::size_t(outerIndex)];
    }
    if (inner > 0)
        out.innerBottom = inner * rebin + rebin / 2;
    if (innerIndex >= 0) {
        out.innerBottomSnr = snrs[std::size_t(innerIndex)];
        if (std::size_t(innerIndex) < peaks.peakScales.size())
            out.innerBottomScale = peaks.peakScales[std::size_t(innerIndex)];
    }

    // peakPositions is appended to, not replaced, so repeated calls on one output accumulate
    // entries.
    for (int p : positions)
        out.peakPositions.push_back(p * rebin + rebin / 2);
    out.peakSnrs = snrs;
    return 0;
}

int ZScanFocus::DetermineThresValues(std::vector<double> &snrs, std::vector<int> &positions, ZScanParam param,
                                     double &low, double &high)
{
    (void)positions;
    snrThresholds(snrs, param.snrThrCoe, low, high);
    return 0;
}

int ZScanFocus::LocateOuterWellBottom(std::vector<int> lowPositions, std::vector<double> lowSnrs,
                                      std::vector<int> highPositions, std::vector<double> highSnrs, int hint)
{
    // INT_MIN lets every position count. A runner-up before the best wins unless the best is at
    // least three times stronger.
    return locateBottom(lowPositions, lowSnrs, highPositions, highSnrs, INT_MIN, hint, 3.0);
}

int ZScanFocus::LocateInnerWellBottom(std::vector<int> lowPositions, std::vector<double> lowSnrs,
                                      std::vector<int> highPositions, std::vector<double> highSnrs, int outer,
                                      int hint, int unused)
{
    (void)unused;
    // Only positions after the outer bottom count, and the runner-up rule uses a factor of 2.
    return locateBottom(lowPositions, lowSnrs, highPositions, highSnrs, outer, hint, 2.0);
}

int ZScanFocus::LocalSearchMaxTimeDomain(const QList<unsigned short> &scan, int halfWindow, WellZScanOutput &out)
{
    const long long last = static_cast<long long>(scan.size()) - 1;
    // A bottom below 1 leaves peak and amplitude untouched. Otherwise both are reset to -1 and,
    // through the strict >, set to the first maximum in the clamped window; a bottom beyond the
    // scan's end leaves both at -1.
    auto refine = [&](int bottom, int &peak, int &amplitude) {
        if (bottom < 1)
            return;
        const long long from = std::max<long long>(static_cast<long long>(bottom) - halfWindow, 0);
        const long long to = std::min<long long>(static_cast<long long>(bottom) + halfWindow, last);
        peak = -1;
        amplitude = -1;
        for (long long i = from; i <= to; ++i) {
            if (scan.at(i) > amplitude) {
                peak = int(i);
                amplitude = scan.at(i);
            }
        }
    };
    refine(out.outerBottom, out.outerBottomPeak, out.outerBottomAmplitude);
    refine(out.innerBottom, out.innerBottomPeak, out.innerBottomAmplitude);
    return 0;
}
