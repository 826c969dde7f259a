/*
 * Finds defects in one well's sample bins and marks them in DetectedDefects. Beads are found by a
 * moving average above a noise-based threshold, and phase disturbances by short smoothed gaps
 * between detected events. Bright bins are found by a quartile and noise threshold, and multiscale
 * defects by 1 ms window sums above an adaptive threshold. The constructor copies the defect
 * settings from the algorithm configuration into the caller's DefectParams, which the detectors
 * read together with the AnalysisParams; both are held by pointer. Each detector resizes and zeros
 * its own flag list before marking; BeadDetection keeps its count in beadCount and the multiscale
 * detector its score in defects.defectScore.
 */
#include "AdjustSampleBins.h"

#include "AlgConfig.h"
#include "AlgLog.h"
#include "DetectDeeps.h"
#include "PeakwiseHelpers.h"
#include "StatSummary.h"

#include <algorithm>
#include <cmath>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// The multiscale detector's window: 1 ms.
constexpr int kMsdBinTime = 1000;

// What the multiscale thresholds use of the filtered windows' summary:
// the same elements of the sorted values as a full summary takes, found by
// selection rather than sorting.
struct WindowSummary
{
    double mean = 0.0;
    double stdev = 0.0;
    double median = 0.0;
    double q1 = 0.0;
    double q3 = 0.0;
};

// Each nth_element call only reorders work, whose contents stay the same, so every call returns
// the value at that position of the fully sorted list. For 4 values the median averages positions
// 2 and 1, q1 is position 1 and q3 position 3; for 5 values the median is position 2 taken twice.
WindowSummary summarise(const QList<double> &values)
{
    WindowSummary s;
    const size_t n = size_t(values.size());
    GetMeanStdev<double>(const_cast<double *>(values.constData()), int(n), &s.mean, &s.stdev);
    std::vector<double> work(values.cbegin(), values.cend());
    // NaN last, as the summary sorts; a strict weak order either way.
    const auto less = [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); };
    const auto element = [&](size_t position) {
        std::nth_element(work.begin(), work.begin() + std::ptrdiff_t(position), work.end(), less);
        return work[position];
    };
    s.median = (element(n / 2) + element((n - 1) / 2)) * 0.5;
    s.q1 = element(n / 4);
    s.q3 = element((3 * n) / 4);
    return s;
}

} // namespace

AdjustSampleBins::AdjustSampleBins(AnalysisParams *params, DefectParams *defectParams)
    : params(params)
    , defectParams(defectParams)
{
    // Without a configuration the caller's DefectParams keep the values they already hold.
    if (const AlgConfig *config = AlgConfig::GetAlgConfig()) {
        defectParams->DetectBead = config->DetectBead;
        defectParams->DetectPhaseDist = config->DetectPhaseDist;
        defectParams->BeadThr_EFF1 = config->BeadThr_EFF1;
        defectParams->BeadThr_EFF2 = config->BeadThr_EFF2;
        defectParams->BeadCountThreshold = config->BeadCountThreshold;
        defectParams->AvgFilterWidth = config->AvgFilterWidth;
        defectParams->GuardBandWidth = config->GuardBandWidth;
        defectParams->PhaseDistThr = config->PhaseDistThr;
        defectParams->LFilterWidth = config->LFilterWidth;
        defectParams->LFilterWCoef = config->LFilterWCoef;
    }
}

AdjustSampleBins::~AdjustSampleBins() = default;

int AdjustSampleBins::BeadDetection(const QList<ushort> &bins, double level, DetectedDefects &defects)
{
    const qsizetype n = bins.size();
    beadCount = 0;
    defects.beadFlags.fill(0, n);
    if (!defectParams->DetectBead || n == 0)
        return 0;

    // A width below 1 would average over nothing.
    const qsizetype w = std::max(defectParams->AvgFilterWidth, 1);
    // Example: w = 5 gives h = 2, and bin i averages bins i - 2 to i + 2 through prefix[i + 3] -
    // prefix[i - 2]. Bins within h of either end use their raw count.
    const qsizetype h = w / 2;
    // Prefix sums of whole counts: every window sum is exact, so the moving
    // average equals a window summed afresh.
    std::vector<qint64> prefix(size_t(n) + 1, 0);
    for (qsizetype i = 0; i < n; ++i)
        prefix[size_t(i) + 1] = prefix[size_t(i)] + bins.at(i);
    const auto average = [&](qsizetype i) -> double {
        if (i < h || i >= n - h)
            return bins.at(i);
        return double(prefix[size_t(i + h + 1)] - prefix[size_t(i - h)]) / double(w);
    };

    const double base = params->BaselineNoise;
    double excess = 0.0;
    for (ushort x : bins)
        excess += x - base;
    excess /= double(n);
    // The threshold grows with the square root of the mean excess over the baseline noise, scaled
    // by BeadThr_EFF2 inside the root and BeadThr_EFF1 outside it, and sits above the caller's
    // level.
    const double threshold =
        std::sqrt(excess * defectParams->BeadThr_EFF2 + base) * defectParams->BeadThr_EFF1 + level;

    // After a bead the scan skips the guard band; a band of 0 must still
    // advance.
    const qsizetype band = std::max(defectParams->GuardBandWidth, 0);
    const qsizetype step = std::max(defectParams->GuardBandWidth, 1);
    uchar *flags = defects.beadFlags.data();
    for (qsizetype i = 0; i < n;) {
        if (average(i) > threshold) {
            ++beadCount;
            defects.beadPositions.append(int(i));
            // Near an end the band is cut at the bead itself on that side, not at the first or
            // last bin: with band 3, a bead at bin 1 flags bins 1 to 4.
            const qsizetype start = i >= band ? i - band : i;
            const qsizetype end = i < n - band ? i + band : i;
            std::fill(flags + start, flags + end + 1, uchar(1));
            // The next bin tested is GuardBandWidth bins on, so the bins in between cannot start
            // another bead.
            i += step;
        } else {
            ++i;
        }
    }
    return 0;
}

int AdjustSampleBins::DetectPhaseDist(const QList<ushort> &bins, double level, DetectedDefects &defects)
{
    phaseDistCount = 0;
    defects.phaseDistFlags.fill(0, bins.size());
    if (!defectParams->DetectPhaseDist)
        return 0;

    DetectDeeps deeps(params);
    QList<int> positions;
    QList<int> gaps;
    deeps.ThresholdDEs(bins, level, positions, gaps);
    // Fewer than two events or gaps leave nothing to average.
    if (positions.size() < 2 || gaps.size() < 2)
        return 0;
    const qsizetype c = positions.size();
    double gapSum = 0.0;
    for (qsizetype i = 1; i < c; ++i)
        gapSum += gaps.at(i);
    // The mean leaves out the first gap: gaps 5, 3, 4, 5 give meanGap (3 + 4 + 5) / 3 = 4.
    const double meanGap = gapSum / double(c - 1);

    QList<double> smoothed;
    deeps.AdaptiveLFilter(gaps, defectParams->LFilterWidth, defectParams->LFilterWCoef, meanGap * meanGap,
                          smoothed, 0);
    double threshold = meanGap * defectParams->PhaseDistThr;
    // A threshold at or below one bin is lifted to 1.01, so a smoothed gap of exactly one bin
    // still counts as short.
    if (threshold <= 1.0)
        threshold = 1.01;

    // Event j + 1 is judged by its own gap and the gap before it, so the first event is never
    // flagged.
    for (qsizetype j = 0; j + 1 < c; ++j) {
        // The first bin of a run of adjacent bins is an event, not a disturbance.
        if (gaps.at(j + 1) == 1 && gaps.at(j) > 1)
            continue;
        // A negative filter width leaves no smoothed gaps to compare.
        if (j + 1 < smoothed.size() && smoothed.at(j + 1) < threshold) {
            const int position = positions.at(j + 1);
            defects.phaseDistPositions.append(position);
            // The flag is set at the event's bin, not at its index among the events.
            defects.phaseDistFlags[position] = 1;
        }
    }
    return 0;
}

int AdjustSampleBins::DetectBrightBins(const QList<ushort> &bins, double noiseLevel, DetectedDefects &defects)
{
    const qsizetype n = bins.size();
    StatSummary summary;
    GetStatisticsSummary<unsigned short>(const_cast<ushort *>(bins.constData()), int(n), &summary);
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    // Without a configuration both multiples are 0, so the bright threshold is 0 and every
    // non-zero bin is marked.
    const double irq = config ? config->IRQMultiplesForSignalThresholding : 0.0;
    const double multiple = config ? config->OutlierMultiplesForBrightBins : 0.0;
    // outlier is the upper fence q3 + irq * (q3 - q1) times multiple. superbright is noiseLevel
    // plus NumOfSigma times its square root, times the same multiple. A bin must exceed their
    // midpoint.
    const double outlier = ((summary.q3 - summary.q1) * irq + summary.q3) * multiple;
    const double superbright = (std::sqrt(noiseLevel) * params->NumOfSigma + noiseLevel) * multiple;
    const double bright = (outlier + superbright) * 0.5;

    // Flags are zeroed, but positions are appended to whatever the list already holds.
    defects.beadFlags.fill(0, n);
    uchar *flags = defects.beadFlags.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (bins.at(i) > bright) {
            defects.beadPositions.append(int(i));
            flags[i] = 1;
        }
    }

    logWith(AlgLog::Info, [&] {
        return QLatin1String("AdjustSampleBins::DetectBrightBins outlier_thr ") + num(outlier)
            + QLatin1String("; superbright_thr ") + num(superbright) + QLatin1String("; brightbin_thr ")
            + num(bright) + QLatin1String("; bright bins ") + num(int(defects.beadPositions.size()))
            + QLatin1String("; noiseLevel ") + num(noiseLevel);
    });
    return 0;
}

int AdjustSampleBins::DetectMultiscaleDefects(const QList<ushort> &bins, int binTime, DetectedDefects &defects,
                                              int reportBinTime)
{
    const int b = binTime;
    const int r = reportBinTime;
    // All three times must divide evenly. For example, with b = 250 and r = 500 a 1 ms window
    // holds 4 sample bins and 2 report bins.
    if (b <= 0 || r <= 0 || kMsdBinTime % b != 0 || r % b != 0 || kMsdBinTime % r != 0) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("DetectMultiscaleDefects failed due to MSD_BINTIME ") + num(kMsdBinTime)
                + QLatin1String(" or defectReportBintime ") + num(r)
                + QLatin1String(" is not a multiple of sampleBintime ") + num(b)
                + QLatin1String(" MSD_BINTIME is not a multiple of defectReportBintime");
        });
        return -1;
    }
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    const QList<double> coefs = config ? config->MSDSkewnessAdjCoefs : QList<double>();
    if (coefs.size() < 4) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("DetectMultiscaleDefects failed: MSDSkewnessAdjCoefs holds ")
                + num(int(coefs.size())) + QLatin1String(" values, at least 4 are needed");
        });
        return -1;
    }

    const qsizetype n = bins.size();
    // With 10000 bins of 250 there are 2500 windows and 5000 report bins; bins after the last
    // whole window are left out.
    const qsizetype perWindow = kMsdBinTime / b;
    const qsizetype windows = n / perWindow;
    const qsizetype reportBins = n / (r / b);
    const qsizetype reportPerWindow = kMsdBinTime / r;

    defects.msDefectPositions.clear();
    defects.msDefectFlags.fill(0, reportBins);
    // Fewer than two windows have no spread and no skewness: nothing to find.
    if (windows < 2) {
        defects.defectScore = 0.0;
        return 0;
    }

    QList<int> sums(windows);
    const ushort *data = bins.constData();
    for (qsizetype j = 0; j < windows; ++j) {
        int sum = 0;
        for (qsizetype i = j * perWindow; i < (j + 1) * perWindow; ++i)
            sum += data[i];
        sums[j] = sum;
    }

    double total = 0.0;
    for (int x : sums)
        total += x;
    const double mean = total / double(windows);
    double squares = 0.0;
    double cubes = 0.0;
    for (int x : sums) {
        const double d = x - mean;
        squares += d * d;
        cubes += d * d * d;
    }
    const double sd = std::sqrt(squares / double(windows - 1));
    // Skewness with the sample SD: the sum of cubed deviations over windows * sd^3.
    double skew = cubes / (double(windows) * sd * sd * sd);
    // A negative skewness is logged and then set to 0, so the thresholds below see no skew.
    if (skew < 0.0) {
        logWith(AlgLog::Info, [&] {
            return QLatin1String("DetectMultiscaleDefects computes negative skewness ") + num(skew)
                + QLatin1String(" for mean rb sig ") + num(mean) + QLatin1String(" of length ")
                + num(int(windows)) + QLatin1String(" std rb sig ") + num(sd);
        });
        skew = 0.0;
    } else if (std::isnan(skew)) {
        // Windows that are all equal have no skew.
        skew = 0.0;
    }

    DetectDeeps deeps(params);
    QList<double> filtered;
    // A negative LFilterWidth is passed as 0.
    deeps.AdaptiveLFilter(sums, std::max(config->LFilterWidth, 0), config->LFilterWCoef, sd * sd, filtered, 0);
    const WindowSummary s = summarise(filtered);

    const double a = coefs.at(0);
    const double bCoef = coefs.at(1);
    const double c = coefs.at(2);
    const double d = coefs.at(3);
    // Four-parameter logistic in the skewness. For B > 0, skew 0 gives A, skew equal to C gives (A
    // + D) / 2, and a large skew tends to D.
    const double adj = d + (a - d) / (1.0 + std::pow(skew / c, bCoef));
    const double sigmas = params->NumOfSigma;
    // molecule is the median plus NumOfSigma square roots of the midpoint of mean and q3. low is
    // q1 plus NumOfSigma square roots of q1. spread is the quartile fence q3 + adj * (q3 - q1).
    const double molecule = std::sqrt((s.mean + s.q3) * 0.5) * sigmas + s.median;
    const double low = s.q1 + sigmas * std::sqrt(s.q1);
    const double spread = s.q3 + adj * (s.q3 - s.q1);
    double adaptive = spread;
    // The spread fence stands unless a case applies. At skew above 5, with q3 above low and spread
    // above three times low, it becomes a blend weighted to low. At skew below 1.5, with low above
    // spread, it becomes low scaled by 2.5 - skew or 2 - skew; for example, skew 0.5 gives 1.5 *
    // low.
    if (s.q3 > low && skew > 5.0 && spread > 3.0 * low)
        adaptive = 0.8 * low + 0.2 * s.q3;
    else if (skew >= 1.0 && skew < 1.5 && low > spread)
        adaptive = (2.5 - skew) * low;
    else if (skew < 1.0 && low > spread)
        adaptive = (2.0 - skew) * low;
    // The final threshold never drops below the molecule threshold.
    const double finalThreshold = adaptive > molecule ? adaptive : molecule;

    int defectWindows = 0;
    uchar *flags = defects.msDefectFlags.data();
    std::vector<int> clean;
    clean.reserve(size_t(windows));
    for (qsizetype j = 0; j < windows; ++j) {
        if (filtered.at(j) > finalThreshold) {
            ++defectWindows;
            // Each defect window flags all its report bins: window 3 with 2 report bins per window
            // flags report bins 6 and 7.
            for (qsizetype i = 0; i < reportPerWindow; ++i) {
                defects.msDefectPositions.append(int(j * reportPerWindow + i));
                flags[j * reportPerWindow + i] = 1;
            }
        } else {
            clean.push_back(sums.at(j));
        }
    }

    // The score is the skewness of the window sums left once the defect windows are removed,
    // clamped at 0, so it measures the skew the flagging did not account for.
    const double count = double(clean.size());
    double cleanTotal = 0.0;
    for (int x : clean)
        cleanTotal += x;
    const double cleanMean = cleanTotal / count;
    double cleanSquares = 0.0;
    double cleanCubes = 0.0;
    for (int x : clean) {
        const double dx = x - cleanMean;
        cleanSquares += dx * dx;
        cleanCubes += dx * dx * dx;
    }
    const double cleanSd = std::sqrt(cleanSquares / (count - 1.0));
    const double cleanSkew = cleanCubes / (count * cleanSd * cleanSd * cleanSd);
    defects.defectScore = cleanSkew > 0.0 ? cleanSkew : 0.0;

    logWith(AlgLog::Info, [&] {
        return QLatin1String("DetectMultiscaleDefects:: A=") + num(a) + QLatin1String(" B=") + num(bCoef)
            + QLatin1String(" C=") + num(c) + QLatin1String(" D=") + num(d) + QLatin1String("\n")
            + QLatin1String(" skewness=") + num(skew) + QLatin1String(" def_rem skewness: ")
            + num(cleanSkew) + QLatin1String(" fs_ss.mu=") + num(s.mean) + QLatin1String(" fs_ss.std=")
            + num(s.stdev) + QLatin1String(" msd_mol_thr=") + num(molecule)
            + QLatin1String(" adapt_thr=") + num(adaptive) + QLatin1String(" msd_thr=")
            + num(finalThreshold) + QLatin1String(" msd defects=") + num(defectWindows)
            + QLatin1String(" report_rebin_factor=") + num(int(reportPerWindow))
            + QLatin1String(" mapped to report bt=") + num(r) + QLatin1String(" report defs=")
            + num(int(defects.msDefectPositions.size()));
    });
    return 0;
}

// Returns the bins unchanged; the second argument is not read.
int AdjustSampleBins::RestoreBaseline(const QList<ushort> &bins, const QList<double> &, QList<ushort> &out)
{
    out = bins;
    return 0;
}
