/*
 * Decides, from the counts a scan has acquired so far, whether the scan can stop early, and
 * replays recorded scans through that decision. TerminateScanDataEarly runs one full extraction,
 * on the detection-switch path or the legacy path, and appends its DE value and data duration to
 * histories the caller keeps between calls. It then applies a hard event limit and a windowed
 * slope-change and coefficient-of-variation test against configured thresholds.
 * SimulateEarlyTerminationOfWellScan owns such histories for one replay and feeds the test growing
 * prefixes of a recorded scan.
 */
#include "Peakwise.h"

#include "AlgConfig.h"
#include "AlgLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using AlgLog::logWith;

namespace {

// Clears the processor's fast-estimator flag on every way out, so that a
// failed evaluation never leaves later legacy estimates on the fast path.
class FastNoiseReset
{
public:
    explicit FastNoiseReset(bool &flag)
        : m_flag(flag)
    {
    }
    ~FastNoiseReset() { m_flag = false; }

    FastNoiseReset(const FastNoiseReset &) = delete;
    FastNoiseReset &operator=(const FastNoiseReset &) = delete;

private:
    bool &m_flag;
};

// Least-squares slope of y against t over entries [first, first + count).
double windowSlope(const QList<double> &y, const QList<double> &t, qsizetype first, qsizetype count)
{
    double yMean = 0.0;
    double tMean = 0.0;
    for (qsizetype i = first; i < first + count; ++i) {
        yMean += y.at(i);
        tMean += t.at(i);
    }
    yMean /= double(count);
    tMean /= double(count);
    double products = 0.0;
    double squares = 0.0;
    for (qsizetype i = first; i < first + count; ++i) {
        products += (y.at(i) - yMean) * (t.at(i) - tMean);
        squares += (t.at(i) - tMean) * (t.at(i) - tMean);
    }
    // The 1e-7 keeps a window whose times are all equal from dividing by zero; such a window
    // yields slope 0.
    return products / (squares + 1e-7);
}

// Count must be positive, which the caller's k >= 3 window guarantees, since it passes k - 1 or k.
double windowMean(const QList<double> &y, qsizetype first, qsizetype count)
{
    double sum = 0.0;
    for (qsizetype i = first; i < first + count; ++i)
        sum += y.at(i);
    return sum / double(count);
}

} // namespace

bool Peakwise::TerminateScanDataEarly(const QList<ushort> &bins, QList<double> &deHistory,
                                      QList<double> &timeHistory)
{
    FastNoiseReset reset(fastNoise);
    if (!params)
        return false;

    // Data duration in seconds is the bin count times the acquisition bin time over 1,000,000;
    // 4000 bins at 500 give 2.0.
    const double duration = double(bins.size()) * params->AcqBinTime / 1000000.0;
    const double last = timeHistory.isEmpty() ? 0.0 : timeHistory.last();
    // With a last recorded time of 2.0, a call at 2.6 s returns false and appends nothing.
    if (duration - last < 1.0)
        return false;

    const AlgConfig *config = AlgConfig::GetAlgConfig();
    // Without a configuration every limit is 0, so from 4 s on any event stops the scan and the
    // windowed test never fires.
    const int countLimit = config ? config->TerminatingThresholdDetectedEvents : 0;
    const int minimumEvents = config ? config->MinimumDetectedEventsForAdaptiveET : 0;
    const int points = config ? config->DEsPerSecPtsForComputing : 0;
    const double threshold = config ? config->DEsPerSecCvOrSlopeChangeThres : 0.0;
    fastNoise = true;

    QList<ushort> sampleBins;
    double noiseLevel = 0.0;
    double noiseSD = 0.0;
    QList<int> eventPositions;
    DetectedDefects defects;
    double de = 0.0;
    int eventCount = 0;
    int result = 0;
    if (nivoSignalDetection) {
        int analysisBinTime = 0;
        double eventThreshold = 0.0;
        double eventPhotons = 0.0;
        QList<int> list1;
        QList<int> list2;
        RawSignalCharateristics stats;
        result = processVordaneRawBinsWorkerTS(bins, sampleBins, noiseLevel, noiseSD, analysisBinTime, de,
                                               eventThreshold, eventPhotons, eventPositions, list1, list2, defects,
                                               stats);
        // The event count comes from the worker's own statistics record here, but from legacyStats
        // on the legacy branch, which that path writes.
        eventCount = stats.eventCount;
    } else {
        QList<double> noiseLevels;
        QList<double> thresholds;
        double dePhotons = 0.0;
        double epPhotons = 0.0;
        double deThreshold = 0.0;
        result = processTavenRawBins(bins, sampleBins, noiseLevel, noiseSD, noiseLevels, de, dePhotons,
                                     eventPositions, epPhotons, deThreshold, thresholds, defects);
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("TerminateScanDataEarly: is using old Brantix extraction like.");
        });
        eventCount = legacyStats.eventCount;
    }
    // A failed extraction appends nothing, so the next call measures its one-second gap from the
    // last successful evaluation.
    if (result != 0) {
        if (AlgLog::isOpen())
            logWith(AlgLog::Fatal, [&] {
                return QStringLiteral("TerminateScanDataEarly failed to processTavenRawBins");
            });
        else
            std::fputs("Error: TerminateScanDataEarly failed to processTavenRawBins\n", stderr);
        return false;
    }

    deHistory.append(de);
    timeHistory.append(duration);

    // From 4 s of data on, more events than the configured limit stop the scan whatever the DE
    // trend.
    if (timeHistory.last() >= 4.0 && eventCount > countLimit)
        return true;
    // A negative threshold switches the trend test off, and too few events defer it.
    if (threshold < 0.0 || eventCount < minimumEvents)
        return false;

    const qsizetype n = deHistory.size();
    const qsizetype k = points;
    double change = 1e10;
    double cv = 1.0;
    bool decide = true;
    // Newer fits the last k - 1 entries and older the k - 1 before them, shifted by one: k = 3, n
    // = 5 gives entries 3..4 and 2..3. When the window cannot be formed, change stays 1e10, cv
    // stays 1 and decide stays true.
    if (k >= 3 && k <= n && timeHistory.size() == n) {
        const double newer = windowSlope(deHistory, timeHistory, n - k + 1, k - 1);
        const double older = windowSlope(deHistory, timeHistory, n - k, k - 1);
        change = std::fabs(newer - older) / (windowMean(deHistory, n - k + 1, k - 1) + 1e-7);
        const double mean = windowMean(deHistory, n - k, k);
        double squares = 0.0;
        for (qsizetype i = n - k; i < n; ++i)
            squares += (deHistory.at(i) - mean) * (deHistory.at(i) - mean);
        cv = std::sqrt(squares / double(k - 1)) / (mean + 1e-7);
        // Decide only once DE has stopped rising and falls no faster than
        // before.
        decide = newer <= 0.0 && (older >= 0.0 || std::fabs(newer) >= std::fabs(older));
    }
    // Kept in legacyStats, so the last evaluation's trend values stay readable after the call.
    legacyStats.deSlopeChange = change;
    legacyStats.deCV = cv;
    return decide && (threshold > change || threshold > cv);
}

bool Peakwise::SimulateEarlyTerminationOfWellScan(const QList<ushort> &bins, int &usedBins, double &seconds)
{
    FastNoiseReset reset(fastNoise);
    // Until an evaluation runs, usedBins covers the whole scan, clamped to int.
    usedBins = int(std::min<qsizetype>(bins.size(), INT_MAX));
    const int acq = params ? params->AcqBinTime : 0;
    seconds = acq > 0 ? double(bins.size()) * acq / 1000000.0 : 0.0;
    if (acq <= 0 || seconds < 2.0)
        return false;

    // Bins in the first two seconds and per later second: acq 500 gives 4000 and 2000, the second
    // by integer division.
    const qsizetype first = qsizetype(2000000.0 / acq);
    const qsizetype perSecond = 1000000 / acq;
    QList<ushort> acquired = bins.mid(0, first);
    QList<double> deHistory;
    QList<double> timeHistory;
    const double total = seconds;
    seconds = 0.0;
    // Each pass adds one second, so a 5.5 s scan is tested at 2, 3, 4 and 5 s, and i = 5 ends the
    // loop since 6 > 5.5.
    for (qsizetype i = 2;; ++i) {
        // QList::mid stops at the end of the list, so a short tail is appended as is.
        if (i > 2)
            acquired.append(bins.mid((i - 3) * perSecond + first, perSecond));
        const bool stop = TerminateScanDataEarly(acquired, deHistory, timeHistory);
        usedBins = int(std::min<qsizetype>((i - 2) * perSecond + first, INT_MAX));
        // This follows the last evaluation the test recorded, which can trail i when a call
        // returned without appending.
        seconds = timeHistory.isEmpty() ? 0.0 : timeHistory.last();
        if (stop)
            return true;
        if (double(i + 1) > total)
            break;
    }
    return false;
}
