/*
 * Runs the per-well analysis of 16-bit photon-count series and keeps its statistics. initialize
 * copies configuration values into the caller's AnalysisParams and keeps that pointer without
 * owning it. The extract entry points branch on nivoSignalDetection. One branch is the multiscale
 * path: dead-time correction, defect detection and removal, SignalExtraction, then raw statistics.
 * The other is the Taven/Brantix path: preprocessing, noise estimation, defect detection, a second
 * noise estimate without defect bins, DetectDeeps molecule detection, then statistics. Estimators
 * and detectors run on private copies of the parameters. The non-TS paths write the shared
 * legacyStats member, and the TS paths write the caller's record.
 */
#include "Peakwise.h"

#include "AdjustSampleBins.h"
#include "AlgConfig.h"
#include "AlgLog.h"
#include "DetectDeeps.h"
#include "NoiseEst.h"
#include "PeakwiseHelpers.h"
#include "SignalExtraction.h"
#include "Utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// Renders a switch as "1" or "0" for the initialization log line.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// True only for an index inside the list whose flag is exactly 1. A flag list shorter than the
// series leaves the bins past its end unflagged.
bool flagAt(const QList<uchar> &flags, qsizetype index)
{
    return index >= 0 && index < flags.size() && flags.at(index) == 1;
}

// A bin the legacy statistics leave out: inside a bead's guard band or a
// phase disturbance. A flag list counts only while its position list is
// non-empty.
bool isExcluded(const DetectedDefects &defects, qsizetype index)
{
    return (!defects.beadPositions.isEmpty() && flagAt(defects.beadFlags, index))
        || (!defects.phaseDistPositions.isEmpty() && flagAt(defects.phaseDistFlags, index));
}

// Counts the bins flagged in the bead or phase list. The gate is on either position list being
// non-empty, unlike isExcluded, which checks each list against its own positions. The loop runs
// over the bead flags' length whenever that list is non-empty, and over the phase flags' length
// otherwise. For example, with empty bead flags and 100 phase flags, it visits 100 entries.
int countDefectBins(const DetectedDefects &defects)
{
    if (defects.beadPositions.isEmpty() && defects.phaseDistPositions.isEmpty())
        return 0;
    const bool useBead = !defects.beadFlags.isEmpty();
    const bool usePhase = !defects.phaseDistFlags.isEmpty();
    const qsizetype length = useBead ? defects.beadFlags.size() : defects.phaseDistFlags.size();
    int count = 0;
    for (qsizetype j = 0; j < length; ++j) {
        if ((useBead && flagAt(defects.beadFlags, j)) || (usePhase && flagAt(defects.phaseDistFlags, j)))
            ++count;
    }
    return count;
}

// The defect report series and the multiscale extraction's reported scale.
constexpr int kReportBinTime = 40;
// Slices shorter than this (in microseconds) are not analysed.
constexpr int kMinimumSliceTime = 100000;

// The slice arithmetic needs an acquisition bin time that divides the report
// bin time and a second.
bool acqBinTimeUsable(int acqBinTime)
{
    // Examples: 10 gives 40 % 10 == 0 and 1000000 % 10 == 0, so it is usable. 15 gives 40 % 15 ==
    // 10, so it is refused. Zero and negative values are refused before either modulo, so no
    // division by zero happens.
    return acqBinTime > 0 && kReportBinTime % acqBinTime == 0 && 1000000 % acqBinTime == 0;
}

// Appends bins[first .. first+count) to the end of out with one resize and one copy. There is no
// range check, so the caller must keep first + count within bins.size().
void appendBins(QList<ushort> &out, const QList<ushort> &bins, qsizetype first, qsizetype count)
{
    const ushort *data = bins.constData() + first;
    const qsizetype old = out.size();
    out.resize(old + count);
    std::copy(data, data + count, out.data() + old);
}

// The legacy path's defect settings: the configured detector switches and
// thresholds with fixed phase-disturbance filter values (AdjustSampleBins
// refills them all from the configuration).
DefectParams legacyDefectParams()
{
    // Without a configuration, the detector switches and thresholds keep the DefectParams
    // defaults. The three phase-filter values below are set either way.
    DefectParams defectParams;
    if (const AlgConfig *config = AlgConfig::GetAlgConfig()) {
        defectParams.DetectBead = config->DetectBead;
        defectParams.DetectPhaseDist = config->DetectPhaseDist;
        defectParams.BeadThr_EFF1 = config->BeadThr_EFF1;
        defectParams.BeadThr_EFF2 = config->BeadThr_EFF2;
        defectParams.BeadCountThreshold = config->BeadCountThreshold;
        defectParams.AvgFilterWidth = config->AvgFilterWidth;
        defectParams.GuardBandWidth = config->GuardBandWidth;
    }
    defectParams.PhaseDistThr = 0.2;
    defectParams.LFilterWidth = 5;
    defectParams.LFilterWCoef = -1.0;
    return defectParams;
}

// Field-by-field mean of the slices' statistics: doubles averaged, counts
// averaged with integer division, the over-limit flag set by any slice.
RawSignalCharateristics meanOfRecords(const QList<RawSignalCharateristics> &records)
{
    // An empty list returns this default record, with deCV forced to 0.
    RawSignalCharateristics mean;
    mean.deCV = 0.0;
    const qsizetype k = records.size();
    if (k == 0)
        return mean;
    const auto meanOf = [&](double RawSignalCharateristics::*field) {
        double sum = 0.0;
        for (const RawSignalCharateristics &record : records)
            sum += record.*field;
        return sum / double(k);
    };
    // Counts are summed in 64 bits and divided with truncation. For example, counts 3 and 4
    // average to 7 / 2 = 3.
    const auto intMeanOf = [&](qint32 RawSignalCharateristics::*field) {
        qint64 sum = 0;
        for (const RawSignalCharateristics &record : records)
            sum += record.*field;
        return qint32(sum / k);
    };
    mean.noiseLevel = meanOf(&RawSignalCharateristics::noiseLevel);
    mean.photonsPerEvent = meanOf(&RawSignalCharateristics::photonsPerEvent);
    mean.noiseStdDev = meanOf(&RawSignalCharateristics::noiseStdDev);
    mean.snr = meanOf(&RawSignalCharateristics::snr);
    mean.meanLocalSNR = meanOf(&RawSignalCharateristics::meanLocalSNR);
    mean.pctLocalSNRAtLeast2 = meanOf(&RawSignalCharateristics::pctLocalSNRAtLeast2);
    mean.pctLocalSNRBelow1 = meanOf(&RawSignalCharateristics::pctLocalSNRBelow1);
    mean.eventCount = intMeanOf(&RawSignalCharateristics::eventCount);
    mean.defectBins = intMeanOf(&RawSignalCharateristics::defectBins);
    mean.defectRatio = meanOf(&RawSignalCharateristics::defectRatio);
    mean.defectScore = meanOf(&RawSignalCharateristics::defectScore);
    mean.deSlopeChange = meanOf(&RawSignalCharateristics::deSlopeChange);
    mean.deCV = meanOf(&RawSignalCharateristics::deCV);
    mean.meanTBE = meanOf(&RawSignalCharateristics::meanTBE);
    mean.nearbyDEs = intMeanOf(&RawSignalCharateristics::nearbyDEs);
    mean.photonRate = meanOf(&RawSignalCharateristics::photonRate);
    // One slice over the limit marks the mean record as over the limit.
    for (const RawSignalCharateristics &record : records)
        mean.photonRateOverLimit = mean.photonRateOverLimit || record.photonRateOverLimit;
    return mean;
}

// An empty list averages to 0. This happens when the slicing loop ran no slice.
double meanOfList(const QList<double> &values)
{
    if (values.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

// Date and time prefix for the line written to the critical log file.
QString timestampPrefix()
{
    return QDate::currentDate().toString(Qt::TextDate) + QLatin1Char(' ')
        + QTime::currentTime().toString(Qt::TextDate) + QLatin1String(": ");
}

} // namespace

Peakwise::Peakwise() = default;

// Frees whatever bufferMap still owns.
Peakwise::~Peakwise()
{
    cleanUp();
}

// Deletes the map's values, then empties the map, so a later call, such as the destructor's,
// deletes nothing twice.
void Peakwise::cleanUp()
{
    qDeleteAll(bufferMap);
    bufferMap.clear();
}

AlgConfig *Peakwise::GetAlgConfig()
{
    return AlgConfig::GetAlgConfig();
}

AlgLogger *Peakwise::GetAlgLogger()
{
    return AlgLogger::GetAlgLogger();
}

// Runs once. After success, later calls return true without reading configPath or params again. A
// null params or a missing configuration returns false and leaves initialised unset, so a later
// call can retry.
bool Peakwise::initialize(QString configPath, AnalysisParams *params, bool log)
{
    if (initialised)
        return true;
    if (!params)
        return false;

    // Hour-resolution stamp, as in "2024.03.07.15". Every log file opened in the same hour gets
    // the same name prefix.
    const QString hourStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.HH"));
    const QString logDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1String("/Logs/");

    // A log folder that cannot be written is no reason to refuse scans: the
    // library runs without its log.
    if (log && !QDir().mkpath(logDir)) {
        std::fprintf(stderr, "Warning: Failed to create log directory %s; running without the log\n",
                     logDir.toLocal8Bit().constData());
        log = false;
    }

    // Without a configuration nothing is copied into params. The failure goes to stderr, and to an
    // hourly critical file when logging is on.
    AlgConfig *config = AlgConfig::GetAlgConfig(configPath);
    if (!config) {
        std::fputs("Critical: Failed to get configuration instance\n", stderr);
        if (log) {
            QFile critical(logDir + hourStamp + QLatin1String("--peakwise-critical.log"));
            if (critical.open(QIODevice::WriteOnly | QIODevice::Append)) {
                const QByteArray line = timestampPrefix().toUtf8()
                    + " Critical error in creating alg config obj, locating or parssing alg config file, "
                    + configPath.toUtf8() + '\n';
                critical.write(line);
                critical.close();
            }
        }
        return false;
    }

    // Stores the caller's struct and overwrites its fields with configuration values. Later steps
    // read and, on the Taven path, rewrite these fields. fastNoise is reset so that
    // estimateNoiseLevel picks the Nivo or Brantix estimator.
    this->params = params;
    params->MinimumNumBins = config->MinimumNumBins;
    params->NormalizeWellScanTimeInSeconds = config->NormalizeWellScanTimeInSeconds;
    params->AnalysisBinTime = config->AnalysisBinTime;
    params->BaselineNoise = config->BaselineNoise;
    params->NumOfSigma = config->NumOfSigma;
    params->SampleNoiseWeight = config->SampleNoiseWeight;
    params->DeadTimeInNanoSec = config->DeadTimeInNanoSec;
    params->SimulatedEarlyTerminationEnabled = config->SimulatedEarlyTerminationEnabled;
    nivoSignalDetection = config->NivoSignalDetection;
    fastNoise = false;

    if (log) {
        // A logger that cannot be opened only produces a warning; initialization still succeeds.
        AlgLogger *logger = AlgLogger::GetAlgLogger(logDir + hourStamp + QLatin1String("--") + config->LogFile);
        if (!logger)
            std::fprintf(stderr, "Warning: Failed to open the algorithm log in %s; running without it\n",
                         logDir.toLocal8Bit().constData());
        logWith(AlgLog::Info, [&] {
            return QLatin1String("Peakwise is initialized successfully with ") + configPath
                + QLatin1String("\n") + QLatin1String("AnalysisBinTime=") + num(params->AnalysisBinTime)
                + QLatin1String(" RebinIfNeeded=") + flag(config->RebinIfNeeded)
                + QLatin1String(" NumOfSigma=") + num(params->NumOfSigma)
                + QLatin1String(" NormalizeWellScanTimeInSeconds=") + num(params->NormalizeWellScanTimeInSeconds)
                + QLatin1String(" DetectBead=") + flag(config->DetectBead)
                + QLatin1String(" BeadThr_EFF1=") + num(config->BeadThr_EFF1)
                + QLatin1String(" BeadThr_EFF2=") + num(config->BeadThr_EFF2)
                + QLatin1String(" AvgFilterWidth=") + num(config->AvgFilterWidth)
                + QLatin1String(" GuardBandWidth=") + num(config->GuardBandWidth)
                + QLatin1String(" DetectPhaseDist=") + flag(config->DetectPhaseDist)
                + QLatin1String(" \nDeadTimeInNanoSec=") + num(config->DeadTimeInNanoSec)
                + QLatin1String(" DeadTimeCorrExp=") + num(config->DeadTimeCorrExp)
                + QLatin1String(" CurveFittingMaxTol=") + num(config->CurveFittingMaxTol)
                + QLatin1String(" CurveFittingMaxIters=") + num(config->CurveFittingMaxIters)
                + QLatin1String(" SlopeLODDEThreshold=") + num(config->SlopeLODDEThreshold)
                + QLatin1String(" \nLLOQCalculationDir=") + flag(config->LLOQCalculationDir)
                + QLatin1String(" FixedDeEpBlend=") + flag(config->FixedDeEpBlend)
                + QLatin1String(" NivoSignalDetection=") + flag(nivoSignalDetection)
                + QLatin1String(" MultiscaleSignalExtraction=") + flag(config->MultiscaleSignalExtraction)
                + QLatin1String(" NivoNoiseEstimation=") + flag(config->NivoNoiseEstimation)
                + QLatin1String(" NivoBkgDistNoiseEst=") + flag(config->NivoBkgDistNoiseEst)
                + QLatin1String(" \nTemporalAnalysisResolution=") + num(config->TemporalAnalysisResolution)
                + QLatin1String(" OutlierMultiplesForBrightBins=") + num(config->OutlierMultiplesForBrightBins)
                + QLatin1String(" IRQMultiplesForSignalThresholding=")
                + num(config->IRQMultiplesForSignalThresholding)
                + QLatin1String(" DetectMultiscaleDefect=") + flag(config->DetectMultiscaleDefect);
        });
    }

    // Set only after the configuration was read and params filled.
    initialised = true;
    return true;
}

// Has an empty body. preprocessRawSampleBins calls it after it changes AnalysisBinTime.
void Peakwise::updateAnalysisParameters()
{
}

// Ignores non-positive values and calls made before params is set.
void Peakwise::updateAnalysisParameters(int seconds)
{
    if (seconds > 0 && params)
        params->NormalizeWellScanTimeInSeconds = seconds;
}

// Rebinning needs a strictly coarser target that is a whole multiple of the acquisition bin. For
// example, (10, 40) is allowed, (40, 40) is not because nothing is to be done, (15, 40) is not
// because 40 % 15 == 10, and 0 is refused before the modulo.
bool Peakwise::CheckRebinAllowed(int acqBinTime, int targetBinTime)
{
    if (acqBinTime <= 0)
        return false;
    return acqBinTime < targetBinTime && targetBinTime % acqBinTime == 0;
}

// Sums each run of groupTime / binTime bins into one bin and appends it to out, which is not
// cleared. For example, binTime 10 and groupTime 40 give k = 4, so 10 bins make 2 groups and the
// last 2 bins are dropped. A bad time pair returns -1 and appends nothing.
int Peakwise::groupSampleBins(const QList<ushort> &bins, int binTime, int groupTime, QList<ushort> &out)
{
    if (binTime <= 0 || groupTime < binTime || groupTime % binTime != 0)
        return -1;
    const qsizetype k = groupTime / binTime;
    const qsizetype groups = bins.size() / k;
    for (qsizetype g = 0; g < groups; ++g) {
        qint64 sum = 0;
        for (qsizetype j = g * k; j < (g + 1) * k; ++j)
            sum += bins.at(j);
        // Saturate: a wrapped sum would turn a bright group into a dark one.
        out.append(static_cast<ushort>(std::min<qint64>(sum, 65535)));
    }
    return 0;
}

// Scales each count u to u / (1 - u^p x ratio), where ratio is the dead time over the bin time,
// both in nanoseconds. Example: dead time 20 ns, bin time 10 us, DeadTimeCorrExp 0 give ratio
// 0.002 and p = 1, so u = 100 gives keep = 0.8 and a corrected count of 125. Without params the
// counts are copied unchanged. corrected is resized to the input length.
void Peakwise::CorrectDeadtime(const QList<ushort> &bins, QList<ushort> &corrected)
{
    const qsizetype n = bins.size();
    corrected.resize(n);
    if (!params) {
        std::copy(bins.cbegin(), bins.cend(), corrected.begin());
        return;
    }
    // AnalysisBinTime is in microseconds. It is multiplied by 1000 for the ratio and divided by
    // 1e6 for the scan time below.
    const int t = params->AnalysisBinTime;
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    // Without a configuration the exponent is 1, which makes the correction linear in u.
    const double p = config ? config->DeadTimeCorrExp + 1.0 : 1.0;
    const double ratio = params->DeadTimeInNanoSec / (t * 1000.0);

    // The power is the costliest step of the pipeline per bin: compute it once
    // per distinct count. -1 marks a count not seen yet. Sums of whole counts
    // are exact in double whatever their order.
    const ushort *in = bins.constData();
    // First pass: the total before correction, for the log, and the largest count, which sizes the
    // lookup table.
    ushort maxCount = 0;
    qint64 before = 0;
    for (qsizetype i = 0; i < n; ++i) {
        before += in[i];
        maxCount = std::max(maxCount, in[i]);
    }
    const auto correct = [&](ushort u) {
        // f = u^p x ratio limited to 0 .. 0.95, applied as 1 - f limited to
        // 0.05 .. 1: 1 - 0.95 is not 0.05 in binary, and a capped count must
        // come out as exactly 20 u, not 20 u - 1.
        double keep = 1.0 - std::pow(double(u), p) * ratio;
        // The negated test also sends a NaN to 1, which leaves the count unchanged. A count of 0
        // with p > 0 also gives keep = 1 and stays 0.
        if (!(keep < 1.0))
            keep = 1.0;
        else if (keep < 0.05)
            keep = 0.05;
        // At most 20 x 65535: fits; saturate to the 16-bit bin.
        return std::min<qint32>(static_cast<qint32>(u / keep), 65535);
    };
    // Every count up to the largest when that is cheap, else each count
    // when first met (-1 marks one not met yet).
    const bool allCounts = n > 0 && qsizetype(maxCount) <= std::max<qsizetype>(n / 4, 256);
    // maxCount + 1 entries, so every input count indexes inside the table; that is at most 65536
    // entries. An empty input gets an empty table.
    std::vector<qint32> correctedOf(n > 0 ? size_t(maxCount) + 1 : 0, -1);
    if (allCounts) {
        for (size_t u = 0; u < correctedOf.size(); ++u)
            correctedOf[u] = correct(ushort(u));
    }

    ushort *out = corrected.data();
    const qint32 *table = correctedOf.data();
    qint64 after = 0;
    // This path reads the table without the -1 check because every entry was filled above.
    if (allCounts) {
        for (qsizetype i = 0; i < n; ++i) {
            const qint32 value = table[in[i]];
            out[i] = static_cast<ushort>(value);
            after += value;
        }
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            // A reference into the table, so the first computation of a count is stored and reused
            // for later bins with the same count.
            qint32 &value = correctedOf[in[i]];
            if (value < 0)
                value = correct(in[i]);
            out[i] = static_cast<ushort>(value);
            after += value;
        }
    }

    // The rate summary is computed only when the log is open. The correction ratio is the total
    // after correction over the total before.
    if (AlgLog::isOpen()) {
        const double seconds = double(n) * t / 1e6;
        const double rateBefore = double(before) / seconds;
        const double rateAfter = double(after) / seconds;
        logWith(AlgLog::Info, [&] {
            return QLatin1String("DT: acq_bt=") + num(t) + QLatin1String(", tts=") + num(seconds)
                + QLatin1String(",pcr_bc=") + num(rateBefore) + QLatin1String(",pcr_ac=")
                + num(rateAfter) + QLatin1String(",corr ratio=") + num(rateAfter / rateBefore);
        });
    }
}

// Legacy statistics over the bins not excluded by bead or phase flags. It reads
// legacyStats.eventCount, so it must run after detectMolecules has set it, as processTavenRawBins
// does. It returns -1 only when params is unset.
int Peakwise::BrantixRawSignalStats(const QList<ushort> &bins, double dePhotons, double noise,
                                    const QList<int> &positions, const DetectedDefects &defects)
{
    if (!params)
        return -1;
    qint64 count = 0;
    // 64 bits: a saturated well overflows a 32-bit sum.
    qint64 sum = 0;
    double squares = 0.0;
    for (qsizetype j = 0; j < bins.size(); ++j) {
        if (isExcluded(defects, j))
            continue;
        const ushort x = bins.at(j);
        ++count;
        sum += x;
        // The spread is taken around the estimated background, not around the sample mean.
        // noiseStdDev therefore measures scatter about the noise level.
        squares += (x - noise) * (x - noise);
    }

    // Only kept bins count toward the scan time. For example, 500000 kept bins of 10 us give 5 s.
    const double seconds = params->AnalysisBinTime * double(count) / 1e6;
    const int events = legacyStats.eventCount;

    legacyStats.noiseLevel = noise;
    // Example: dePhotons 2000, 5 s and 100 events give 2000 x 5 / 100 = 100 photons per event.
    // With no events the value is 0.
    legacyStats.photonsPerEvent = events > 0 ? dePhotons * seconds / events : 0.0;
    if (count > 1) {
        legacyStats.noiseStdDev = std::sqrt(squares / double(count - 1));
        legacyStats.snr = legacyStats.photonsPerEvent / legacyStats.noiseStdDev;
        legacyStats.photonRate = double(sum) / seconds;
    } else {
        // One bin or none has no spread and no meaningful scan time.
        legacyStats.noiseStdDev = 0.0;
        legacyStats.snr = 0.0;
        legacyStats.photonRate = 0.0;
    }
    legacyStats.photonRateOverLimit = legacyStats.photonRate > 2.457e7;

    // The ratio is updated only when events exist. With no events, defectRatio keeps its earlier
    // value.
    legacyStats.defectBins = countDefectBins(defects);
    if (events > 0)
        legacyStats.defectRatio = double(legacyStats.defectBins) / events;

    // Runs last because it also reads eventCount and overwrites the three local-SNR fields.
    CalculateLocalSNR(bins, noise, positions, defects);
    return 0;
}

int Peakwise::CalculateLocalSNR(const QList<ushort> &bins, double noise, const QList<int> &positions,
                                const DetectedDefects &defects)
{
    legacyStats.meanLocalSNR = 0.0;
    legacyStats.pctLocalSNRAtLeast2 = 0.0;
    legacyStats.pctLocalSNRBelow1 = 0.0;

    const qsizetype n = bins.size();
    double snrSum = 0.0;
    int below1 = 0;
    int atLeast2 = 0;
    for (int b : positions) {
        double signalSum = 0.0;
        int signalBins = 0;
        // The window's upper end is clamped to the last bin, and the lower end below is clamped to
        // 0, so events at the edges read only existing bins.
        const qsizetype signalLast = std::min<qsizetype>(qsizetype(b) + 1, n - 1);
        for (qsizetype j = std::max<qsizetype>(qsizetype(b) - 1, 0); j <= signalLast; ++j) {
            if (isExcluded(defects, j))
                continue;
            signalSum += bins.at(j) - noise;
            ++signalBins;
        }
        const double localSignal = signalBins > 0 ? signalSum / signalBins : 0.0;

        double d = 0.0;
        double d2 = 0.0;
        int k = 0;
        const qsizetype spreadLast = std::min<qsizetype>(qsizetype(b) + 10, n - 1);
        for (qsizetype j = std::max<qsizetype>(qsizetype(b) - 10, 0); j <= spreadLast; ++j) {
            if (isExcluded(defects, j))
                continue;
            const double x = bins.at(j) - noise;
            d += x;
            d2 += x * x;
            ++k;
        }
        double sigma = 0.0;
        if (k > 1) {
            // Rounding can leave a flat window a hair below zero.
            const double variance = (d2 - d * d / k) / (k - 1);
            sigma = variance > 0.0 ? std::sqrt(variance) : 0.0;
        }
        // A window with no spread gives an SNR of 0, so such an event counts as below 1. The tiny
        // addend keeps the ratio finite for very small sigma.
        const double snr = sigma > 0.0 ? localSignal / (sigma + 1e-7) : 0.0;
        snrSum += snr;
        if (snr < 1.0)
            ++below1;
        if (snr >= 2.0)
            ++atLeast2;
    }

    // The mean divides by the number of positions. The percentages below divide by eventCount
    // instead, which can differ from positions.size().
    if (!positions.isEmpty())
        legacyStats.meanLocalSNR = snrSum / positions.size();
    const int events = legacyStats.eventCount;
    if (events > 0) {
        legacyStats.pctLocalSNRAtLeast2 = 100.0 * atLeast2 / events;
        legacyStats.pctLocalSNRBelow1 = 100.0 * below1 / events;
    }
    return 0;
}

// Builds a fresh AnalysisParams from selected fields only; every other field, such as AcqBinTime,
// keeps its default. Sigma count, sample noise weight and dead time come from the configuration
// when one exists, and from params otherwise. With minimumFromConfig false, MinimumNumBins also
// keeps its default.
AnalysisParams Peakwise::privateParams(bool minimumFromConfig) const
{
    AnalysisParams copy;
    copy.AnalysisBinTime = params->AnalysisBinTime;
    copy.BaselineNoise = params->BaselineNoise;
    copy.NormalizeWellScanTimeInSeconds = params->NormalizeWellScanTimeInSeconds;
    if (const AlgConfig *config = AlgConfig::GetAlgConfig()) {
        copy.NumOfSigma = config->NumOfSigma;
        copy.SampleNoiseWeight = config->SampleNoiseWeight;
        copy.DeadTimeInNanoSec = config->DeadTimeInNanoSec;
        if (minimumFromConfig)
            copy.MinimumNumBins = config->MinimumNumBins;
    } else {
        copy.NumOfSigma = params->NumOfSigma;
        copy.SampleNoiseWeight = params->SampleNoiseWeight;
        copy.DeadTimeInNanoSec = params->DeadTimeInNanoSec;
        if (minimumFromConfig)
            copy.MinimumNumBins = params->MinimumNumBins;
    }
    return copy;
}

// Time-slice entry point. The Nivo branch needs a usable AcqBinTime, runs the sliced multiscale
// worker and fills the caller's rawStats without locking. The other branch runs the Taven path
// under m_legacyMutex, fills deeps' per-bin noise levels and threshold trace, and leaves rawStats
// untouched.
int Peakwise::extractSignalVordaneWellTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                         double &noiseSD, int &analysisBinTime, double &signal,
                                         QList<int> &eventPositions, DetectedDefects &defects,
                                         BrantixExtractedDEEPs &deeps, RawSignalCharateristics &rawStats)
{
    if (nivoSignalDetection) {
        // The slice arithmetic needs an acquisition bin time that divides
        // 40 us and a second; anything else is refused as bad data.
        if (bins.isEmpty() || !params || params->AnalysisBinTime <= 0 || !acqBinTimeUsable(params->AcqBinTime)) {
            logWith(AlgLog::Critical, [&] {
                return QStringLiteral("extractSignalVordaneWellTS was passed with bad data.");
            });
            return -1;
        }
        // Reset so the caller sees AnalysisBinTime or the 40 us report scale, whichever the worker
        // sets last.
        analysisBinTime = 0;
        double eventThreshold = 0.0;
        double eventPhotons = 0.0;
        // Scratch lists that the worker accepts but that are not reported.
        QList<int> list1;
        QList<int> list2;
        const int result = processVordaneRawBinsWorkerTS(bins, sampleBins, noiseLevel, noiseSD, analysisBinTime,
                                                         signal, eventThreshold, eventPhotons, eventPositions,
                                                         list1, list2, defects, rawStats);
        // The multiscale signal fills both DEs and EPs.
        deeps.DEs = signal;
        deeps.EPs = signal;
        deeps.dePhotons = eventPhotons;
        deeps.deThreshold = eventThreshold;
        deeps.dePositions = eventPositions;
        return result;
    }

    // The legacy path writes legacyStats and may rewrite the shared bin
    // times: one well at a time, the bin-time check included.
    std::lock_guard<std::mutex> locker(m_legacyMutex);
    if (bins.isEmpty() || !params || params->AnalysisBinTime <= 0) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("extractSignalVordaneWellTS was passed with bad data.");
        });
        return -1;
    }
    double deCount = 0.0;
    double dePhotons = 0.0;
    double epPhotons = 0.0;
    double deThreshold = 0.0;
    // This call may rewrite params->AnalysisBinTime and AcqBinTime, which is why it holds the
    // lock.
    const int result = processTavenRawBins(bins, sampleBins, noiseLevel, noiseSD, deeps.noiseLevels, deCount,
                                           dePhotons, deeps.dePositions, epPhotons, deThreshold,
                                           deeps.thresholdTrace, defects);
    deeps.DEs = deCount;
    deeps.dePhotons = dePhotons;
    deeps.EPs = epPhotons;
    deeps.deThreshold = deThreshold;
    logWith(AlgLog::Warning, [&] {
        return QStringLiteral("extractSignalVordaneWellTS: is using old Brantix extraction like for KELVOR data.");
    });
    return result;
}

// Non-sliced entry point. It runs the same input checks before branching, but AcqBinTime is not
// checked on the Nivo branch. Both branches write legacyStats.
int Peakwise::extractSignalVordaneWell(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                       double &noiseSD, int &analysisBinTime, double &signal,
                                       QList<int> &eventPositions, DetectedDefects &defects,
                                       BrantixExtractedDEEPs &deeps)
{
    if (bins.isEmpty() || !params || params->AnalysisBinTime <= 0) {
        logWith(AlgLog::Critical, [&] { return QStringLiteral("extractSignalVordaneWell was passed with bad data."); });
        return -1;
    }

    if (nivoSignalDetection) {
        analysisBinTime = 0;
        double eventThreshold = 0.0;
        double eventPhotons = 0.0;
        QList<int> list1;
        QList<int> list2;
        const int result = processVordaneRawBins(bins, sampleBins, noiseLevel, noiseSD, analysisBinTime, signal,
                                                 eventThreshold, eventPhotons, eventPositions, list1, list2,
                                                 defects);
        deeps.DEs = signal;
        deeps.EPs = signal;
        deeps.dePhotons = eventPhotons;
        deeps.deThreshold = eventThreshold;
        deeps.dePositions = eventPositions;
        return result;
    }

    double deCount = 0.0;
    double dePhotons = 0.0;
    double epPhotons = 0.0;
    double deThreshold = 0.0;
    const int result = processTavenRawBins(bins, sampleBins, noiseLevel, noiseSD, deeps.noiseLevels, deCount,
                                           dePhotons, deeps.dePositions, epPhotons, deThreshold,
                                           deeps.thresholdTrace, defects);
    deeps.DEs = deCount;
    deeps.dePhotons = dePhotons;
    deeps.EPs = epPhotons;
    deeps.deThreshold = deThreshold;
    return result;
}

// Splits the well into slices of TemporalAnalysisResolution seconds, runs the multiscale pass on
// each, and reports the plain mean of each slice's results. Example: a = 10 and temporal 2 give
// 200000 bins per slice and a minimum of 10000 bins. A 450000-bin well then runs slices of 200000,
// 200000 and 50000 bins. A 5000-bin remainder would be skipped instead.
int Peakwise::processVordaneRawBinsWorkerTS(const QList<ushort> &bins, QList<ushort> &sampleBins,
                                            double &noiseLevel, double &noiseSD, int &analysisBinTime,
                                            double &signal, double &eventThreshold, double &eventPhotons,
                                            QList<int> &eventPositions, QList<int> &list1, QList<int> &list2,
                                            DetectedDefects &defects, RawSignalCharateristics &rawStats)
{
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    const int a = params->AcqBinTime;
    if (!acqBinTimeUsable(a)) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("processVordaneRawBinsWorkerTS was passed with bad data: AcqBinTime=") + num(a);
        });
        return -1;
    }
    // A resolution below 1, including the case with no configuration, analyses the whole well in
    // one pass.
    const int temporal = config ? config->TemporalAnalysisResolution : 0;
    if (temporal < 1) {
        return processVordaneRawBinsTS(bins, sampleBins, noiseLevel, noiseSD, analysisBinTime, signal,
                                       eventThreshold, eventPhotons, eventPositions, list1, list2, defects,
                                       rawStats);
    }

    const qsizetype n = bins.size();
    // Whole seconds of acquisition; used only in the log lines.
    const qint64 wellSeconds = qint64(n) * a / 1000000;
    const qsizetype perSlice = qsizetype(1000000 / a) * temporal;
    const qsizetype minimum = kMinimumSliceTime / a;

    QList<double> sliceSignals;
    QList<double> thresholds;
    QList<double> photons;
    QList<double> noises;
    QList<double> spreads;
    QList<RawSignalCharateristics> records;

    qsizetype cur = 0;
    // The same sampleBins, defects and eventPositions are passed to every slice. What they hold
    // afterwards therefore comes from the slices' own calls, not from the averaging below.
    for (; cur < n; cur += perSlice) {
        const qsizetype length = std::min(perSlice, n - cur);
        // A well shorter than the minimum runs no slice. The averages then come out as 0 with a
        // default record, and 0 is still returned.
        if (length < minimum)
            break;
        const QList<ushort> slice = bins.mid(cur, length);
        const int result = processVordaneRawBinsTS(slice, sampleBins, noiseLevel, noiseSD, analysisBinTime,
                                                   signal, eventThreshold, eventPhotons, eventPositions, list1,
                                                   list2, defects, rawStats);
        // The first failing slice ends the whole well with that slice's code. Results from earlier
        // slices are not averaged.
        if (result != 0) {
            logWith(AlgLog::Critical, [&] {
                return QLatin1String("processVordaneRawBinsWorkerTS: failed at cur_bin=") + QString::number(cur)
                    + QLatin1String(" WellTimeInSeconds=") + QString::number(wellSeconds)
                    + QLatin1String(" AcqBinTime=") + num(a) + QLatin1String(" temporalRes=")
                    + num(temporal);
            });
            return result;
        }
        sliceSignals.append(signal);
        thresholds.append(eventThreshold);
        photons.append(eventPhotons);
        noises.append(noiseLevel);
        spreads.append(noiseSD);
        records.append(rawStats);
    }

    // Each slice weighs the same in the mean, whatever its length, so a short final slice counts
    // as much as a full one.
    signal = meanOfList(sliceSignals);
    eventThreshold = meanOfList(thresholds);
    eventPhotons = meanOfList(photons);
    noiseLevel = meanOfList(noises);
    noiseSD = meanOfList(spreads);
    rawStats = meanOfRecords(records);

    logWith(AlgLog::Critical, [&] {
        return QLatin1String("processVordaneRawBinsWorkerTS: Finished cur_bin=") + QString::number(cur)
            + QLatin1String(" WellTimeInSeconds=") + QString::number(wellSeconds)
            + QLatin1String(" AcqBinTime=") + num(a) + QLatin1String(" temporalRes=") + num(temporal)
            + QLatin1String(" numSamples=") + QString::number(records.size())
            + QLatin1String(" bins_per_sample=") + QString::number(perSlice)
            + QLatin1String(" min_bins_analysis=") + QString::number(minimum);
    });
    return 0;
}

// One multiscale pass over a series. It prepares sample bins through dead-time correction and
// defect removal, runs the multiscale extraction on a private parameter copy, rebins the cleaned
// bins to the 40 us report scale and fills rawStats. The noise spread and the two extra lists are
// accepted but not used.
int Peakwise::processVordaneRawBinsTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                      double &, int &analysisBinTime, double &signal, double &eventThreshold,
                                      double &eventPhotons, QList<int> &eventPositions, QList<int> &,
                                      QList<int> &, DetectedDefects &defects, RawSignalCharateristics &rawStats)
{
    const int a = params->AcqBinTime;
    const qsizetype n = bins.size();
    logWith(AlgLog::Info, [&] {
        return QLatin1String("processVordaneRawBinsTS: acquisition binsize=") + num(a) + QLatin1String(", tot bins=")
            + QString::number(n);
    });
    if (!acqBinTimeUsable(a)) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("processVordaneRawBinsTS was passed with bad data: AcqBinTime=") + num(a);
        });
        return -1;
    }

    const AlgConfig *config = AlgConfig::GetAlgConfig();
    // A copy of the scales, so the defaulting in prepareSampleBins cannot alter the
    // configuration's list.
    QList<int> scales = config ? config->MultiscaleExtractionScales : QList<int>();
    // The starting value appears only in the bad-scale log message; preparation overwrites it.
    ushort baseScale = 10;
    const int prepared =
        prepareSampleBinForMultiscaleExtractionTS(bins, a, scales, sampleBins, baseScale, defects, rawStats);
    analysisBinTime = params->AnalysisBinTime;
    if (prepared != 0)
        return prepared;

    AnalysisParams sliceParams = privateParams(true);
    SignalExtraction extraction(&sliceParams);
    // Checked after preparation, so defects and rawStats are already written when the disabled
    // case returns -1.
    if (!config || !config->MultiscaleSignalExtraction) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("processVordaneRawBinsTS is not enabled for old Brantix extraction.");
        });
        return -1;
    }

    int rawEvents = 0;
    const int extracted = extraction.extractMultiscaleSignal(sampleBins, scales, baseScale, signal, noiseLevel,
                                                             eventThreshold, eventPhotons, rawEvents, eventPositions);
    // Recorded before the failure check, so a failed extraction still leaves its event count in
    // rawStats.
    rawStats.eventCount = rawEvents;
    analysisBinTime = kReportBinTime;
    if (extracted != 0) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("extractMultiscaleSignal failed to extract sample signal.");
        });
        return -1;
    }

    // Example: a = 10 gives a factor of 4. A raw series of 1000000 bins then counts as 250000
    // report bins, while the rebinned series holds only the defect-free bins. The defect ratio
    // therefore divides by the raw length.
    const int factor = kReportBinTime / a;
    const int analysed = int(n / factor);
    QList<ushort> rebinned;
    Utils().Rebinning(sampleBins, factor, rebinned);
    VordaneRawSignalStatsTS(rebinned, kReportBinTime, eventPhotons, noiseLevel, eventThreshold, defects, analysed,
                            rawStats, eventPositions);
    return 0;
}

// Non-sliced variant that writes legacyStats and takes AnalysisBinTime as the acquisition bin
// time. It uses the multiscale extraction when enabled and the single-scale extractSampleSignal
// otherwise. In the single-scale case the raw event count stays 0, so photonsPerEvent ends up 0.
int Peakwise::processVordaneRawBins(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                    double &noiseSD, int &analysisBinTime, double &signal, double &eventThreshold,
                                    double &eventPhotons, QList<int> &eventPositions, QList<int> &list1,
                                    QList<int> &list2, DetectedDefects &defects)
{
    const int b = params->AnalysisBinTime;
    const qsizetype n = bins.size();
    logWith(AlgLog::Info, [&] {
        return QLatin1String("processVordaneRawBins: acquisition binsize=") + num(b) + QLatin1String(", tot bins=")
            + QString::number(n);
    });

    const AlgConfig *config = AlgConfig::GetAlgConfig();
    QList<int> scales = config ? config->MultiscaleExtractionScales : QList<int>();
    ushort baseScale = 10;
    const int prepared = prepareSampleBinForMultiscaleExtraction(bins, b, scales, sampleBins, baseScale, defects);
    analysisBinTime = params->AnalysisBinTime;
    if (prepared != 0)
        return prepared;

    AnalysisParams sampleParams = privateParams(true);
    SignalExtraction extraction(&sampleParams);
    int rawEvents = 0;
    if (!config || !config->MultiscaleSignalExtraction) {
        analysisBinTime = 0;
        if (extraction.extractSampleSignal(sampleBins, noiseLevel, noiseSD, legacyStats.snr, eventPhotons,
                                           eventPositions, list1, list2)
            != 0) {
            logWith(AlgLog::Critical, [&] {
                return QStringLiteral("extractSampleSignal failed to extract sample signal.");
            });
            return -1;
        }
    } else {
        const int extracted = extraction.extractMultiscaleSignal(sampleBins, scales, baseScale, signal, noiseLevel,
                                                                 eventThreshold, eventPhotons, rawEvents,
                                                                 eventPositions);
        legacyStats.eventCount = rawEvents;
        analysisBinTime = kReportBinTime;
        if (extracted != 0) {
            logWith(AlgLog::Critical, [&] {
                return QStringLiteral("extractMultiscaleSignal failed to extract sample signal.");
            });
            return -1;
        }
    }
    // Overwrites eventCount in both branches; the single-scale branch leaves it at 0.
    legacyStats.eventCount = rawEvents;

    // Statistics are taken over the defect-free sample bins, with spread around the noise level
    // and n - 1 in the divisor.
    const qsizetype m = sampleBins.size();
    qint64 total = 0;
    double squares = 0.0;
    for (ushort v : std::as_const(sampleBins)) {
        total += v;
        squares += (v - noiseLevel) * (v - noiseLevel);
    }
    // Example: 400000 sample bins at 10 us give 4 s.
    const double seconds = params->AnalysisBinTime * double(m) / 1e6;
    legacyStats.noiseLevel = noiseLevel;
    legacyStats.noiseStdDev = std::sqrt(squares / double(m - 1));
    legacyStats.photonsPerEvent =
        legacyStats.eventCount >= 1 ? eventPhotons * seconds / legacyStats.eventCount : 0.0;
    legacyStats.snr = legacyStats.photonsPerEvent / legacyStats.noiseStdDev;
    legacyStats.photonRate = double(total) / seconds;
    legacyStats.photonRateOverLimit = legacyStats.photonRate > 2.457e7;
    // An analysis bin time above 40 us has no whole number of bins per report
    // bin: count the bins themselves rather than divide by zero.
    const int perReport = kReportBinTime / b;
    // Examples: b = 10 gives 4 bins per report bin and n / 4 analysed; b = 50 gives 0 and falls
    // back to n.
    const qsizetype analysed = perReport > 0 ? n / perReport : n;
    legacyStats.defectRatio = double(legacyStats.defectBins) / double(analysed);
    return 0;
}

// Checks that the first scale is a whole multiple of the bin time, at least as large as it. If
// not, the scales are replaced by multiples of a base. Example: b = 10 with scales [5, 10] gives
// base 20 and scales [20, 40]. An empty list stays empty but its base is still set. It then
// applies the dead-time correction and runs one of the two defect-removal steps.
int Peakwise::prepareSampleBins(const QList<ushort> &bins, int binTime, QList<int> &scales,
                                QList<ushort> &sampleBins, ushort &baseScale, DetectedDefects &defects,
                                RawSignalCharateristics &stats, const QString &scaleMessagePrefix)
{
    const int b = binTime;
    // An empty list fails the check too; its default scales are then empty.
    const int first = scales.isEmpty() ? 0 : scales.first();
    if (scales.isEmpty() || b <= 0 || first < b || first % b != 0) {
        logWith(AlgLog::Critical, [&] {
            return scaleMessagePrefix + num(int(baseScale))
                + QLatin1String(" is less than or not multiple of acquisition binsize=") + num(b)
                + QLatin1String(". Set the default scales as the multiple of acquisition binsize");
        });
        // A 10 us bin takes a 20 us base; any other bin time uses itself. With valid scales the
        // base is the bin time itself, not the first scale.
        const int base = b == 10 ? 20 : b;
        baseScale = ushort(base);
        for (qsizetype i = 0; i < scales.size(); ++i)
            scales[i] = base * int(i + 1);
    } else {
        baseScale = ushort(b);
    }

    // Works on a copy, so the caller's raw bins are never changed. The correction runs only for a
    // positive dead time.
    QList<ushort> work = bins;
    if (params->DeadTimeInNanoSec > 0)
        CorrectDeadtime(bins, work);

    const AlgConfig *config = AlgConfig::GetAlgConfig();
    int result;
    int count = 0;
    // The multiscale detector counts flagged report-bin positions. The other detector counts
    // flagged raw bins. count stays 0 on the multiscale path, so the failure log then shows 0
    // current defects.
    if (config && config->DetectMultiscaleDefect) {
        result = detectMultiscaleDefects(work, b, kReportBinTime, defects, sampleBins);
        stats.defectBins = GetNumMSDefects(defects);
        stats.defectScore = defects.defectScore;
    } else {
        result = detectDefectsForMultiscaleExtraction(work, b, kReportBinTime, defects, sampleBins);
        count = countDefectBins(defects);
        stats.defectBins = count;
    }

    if (result != 0) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("prepareSampleBinForMultiscaleExtraction: orig bins=") + QString::number(bins.size())
                + QLatin1String(" cur defects=") + num(count) + QLatin1String(" msd defects=")
                + num(stats.defectBins) + QLatin1String(" after defects removed, sample len=")
                + QString::number(sampleBins.size());
        });
        return result;
    }
    return 0;
}

// Time-slice wrapper: the defect figures go into the caller's record.
int Peakwise::prepareSampleBinForMultiscaleExtractionTS(const QList<ushort> &bins, int binTime, QList<int> &scales,
                                                        QList<ushort> &sampleBins, ushort &baseScale,
                                                        DetectedDefects &defects, RawSignalCharateristics &rawStats)
{
    return prepareSampleBins(bins, binTime, scales, sampleBins, baseScale, defects, rawStats,
                             QStringLiteral("prepareSampleBinForMultiscaleExtractionTS: basescale="));
}

// Non-sliced wrapper: the defect figures go into legacyStats.
int Peakwise::prepareSampleBinForMultiscaleExtraction(const QList<ushort> &bins, int binTime, QList<int> &scales,
                                                      QList<ushort> &sampleBins, ushort &baseScale,
                                                      DetectedDefects &defects)
{
    return prepareSampleBins(bins, binTime, scales, sampleBins, baseScale, defects, legacyStats,
                             QStringLiteral("prepareSampleBinForMultiscaleExtraction: basescale="));
}

// Runs the multiscale defect detector on a parameter copy with default DefectParams. It then keeps
// every report bin not flagged, copying its rb raw bins. Example: bin time 10 and report time 40
// give rb = 4. With n = 10 there are 2 report bins and 8 raw bins used; flags [0, 1] keep only raw
// bins 0..3.
int Peakwise::detectMultiscaleDefects(const QList<ushort> &bins, int binTime, int reportBinTime,
                                      DetectedDefects &defects, QList<ushort> &sampleBins)
{
    AnalysisParams copy = *params;
    DefectParams defectParams;
    AdjustSampleBins adjust(&copy, &defectParams);
    if (adjust.DetectMultiscaleDefects(bins, binTime, defects, reportBinTime) != 0)
        return -1;

    // The detector accepted the bin times, so rb is at least 1.
    const qsizetype n = bins.size();
    const qsizetype rb = reportBinTime / binTime;
    // A trailing partial report bin is always dropped, with or without defects.
    const qsizetype reportBins = rb > 0 ? n / rb : 0;
    sampleBins.clear();
    if (defects.msDefectPositions.isEmpty()) {
        sampleBins = reportBins * rb == n ? bins : bins.first(reportBins * rb);
    } else {
        sampleBins.reserve(reportBins * rb);
        const uchar *flags = defects.msDefectFlags.constData();
        qsizetype runStart = -1;
        // i runs one past the last report bin, where keep is false, so a run that reaches the end
        // is still flushed.
        for (qsizetype i = 0; i <= reportBins; ++i) {
            // Report bins beyond the end of the flag list are kept.
            const bool keep = i < reportBins && !(i < defects.msDefectFlags.size() && flags[i] == 1);
            if (keep && runStart < 0) {
                runStart = i;
            } else if (!keep && runStart >= 0) {
                appendBins(sampleBins, bins, runStart * rb, (i - runStart) * rb);
                runStart = -1;
            }
        }
    }

    logWith(AlgLog::Info, [&] {
        return QLatin1String("detectMultiscaleDefects:: orig bins: ") + QString::number(n)
            + QLatin1String(", cleaned bins: ") + QString::number(sampleBins.size())
            + QLatin1String(", removed bins: ") + QString::number(n - sampleBins.size())
            + QLatin1String(" report rbfactor: ") + QString::number(rb);
    });
    return 0;
}

// Bins finer than the report bin go to the rebinned path. Otherwise the noise is estimated on the
// raw bins, turned into an effective baseline, and used to flag bright bins and phase
// disturbances. The bins not excluded are appended to sampleBins, which is not cleared first.
int Peakwise::detectDefectsForMultiscaleExtraction(const QList<ushort> &bins, int binTime, int reportBinTime,
                                                   DetectedDefects &defects, QList<ushort> &sampleBins)
{
    if (binTime < reportBinTime)
        return detectDefectsInRebinnedSample(bins, binTime, reportBinTime, defects, sampleBins);

    const qsizetype n = bins.size();
    AnalysisParams copy = privateParams(true);
    NoiseEst estimator(&copy);
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    double noise = 0.0;
    int result;
    if (config && config->NivoNoiseEstimation) {
        double spread = 0.0;
        double spikeMean = 0.0;
        result = estimator.CalculateNoiseFastAlg(bins, noise, spread, spikeMean);
    } else {
        // Sized to the series so the Brantix estimator has one slot per bin.
        QList<double> noiseLevels(n);
        result = estimator.CalculateNoiseBrantixAlg(bins, noise, noiseLevels);
    }
    if (result < 0) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("detectDefectsForMultiscaleExtraction failed to estimate noise level")
                + QLatin1String(",  of length ") + QString::number(n);
        });
        return -1;
    }

    // The detectors compare bins against the effective baseline, not the raw estimate.
    const double level = estimator.CalculateEffectiveBaseline(noise);
    DefectParams defectParams;
    AdjustSampleBins adjust(&copy, &defectParams);
    // These switches come from a default-constructed DefectParams, not from legacyDefectParams.
    if (defectParams.DetectBead)
        adjust.DetectBrightBins(bins, level, defects);
    if (defectParams.DetectPhaseDist)
        adjust.DetectPhaseDist(bins, level, defects);

    for (qsizetype j = 0; j < n; ++j) {
        if (!isExcluded(defects, j))
            sampleBins.append(bins.at(j));
    }

    logWith(AlgLog::Info, [&] {
        return QLatin1String("detectDefectsForMultiscaleExtraction: detect num of bright bins: ")
            + QString::number(defects.beadPositions.size()) + QLatin1String(" and phase disturbances: ")
            + QString::number(defects.phaseDistPositions.size());
    });
    return 0;
}

// If rebinning is not allowed, the series is used as it is. Otherwise it rebins by the report
// factor, estimates noise and detects defects on the rebinned series, and copies k raw bins for
// each rebinned bin that is not excluded. Example: 40 / 10 + 0.5 = 4.5 truncates to k = 4. If the
// estimate fails, sampleBins is left as it was and the estimator's code is returned.
int Peakwise::detectDefectsInRebinnedSample(const QList<ushort> &bins, int binTime, int reportBinTime,
                                            DetectedDefects &defects, QList<ushort> &sampleBins)
{
    if (!CheckRebinAllowed(binTime, reportBinTime)) {
        sampleBins = bins;
        return 0;
    }
    const int k = int(reportBinTime / binTime + 0.5);
    QList<ushort> rebinned;
    Utils().Rebinning(bins, k, rebinned);

    double noise = 0.0;
    double spread = 0.0;
    QList<double> noiseLevels;
    const int result = estimateNoiseLevel(rebinned, WellSample, noise, spread, noiseLevels);
    if (result != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("detectDefectsInRebinnedSample: Failed to estimate noise level");
        });
    } else {
        detectDefects(rebinned, noise, defects);
        const qsizetype count = rebinned.size();
        // Reserved on top of the current size because the kept runs are appended, not assigned.
        sampleBins.reserve(sampleBins.size() + count * k);
        qsizetype runStart = -1;
        for (qsizetype i = 0; i <= count; ++i) {
            // The defect flags index rebinned bins, so index i covers raw bins i*k .. i*k+k-1.
            const bool keep = i < count && !isExcluded(defects, i);
            if (keep && runStart < 0) {
                runStart = i;
            } else if (!keep && runStart >= 0) {
                appendBins(sampleBins, bins, runStart * k, (i - runStart) * k);
                runStart = -1;
            }
        }
    }

    logWith(AlgLog::Info, [&] {
        return QLatin1String("detectDefectsInRebinnedSample: orig bins=") + QString::number(bins.size())
            + QLatin1String(", def-removed bins=") + QString::number(sampleBins.size())
            + QLatin1String(" rbFactor=") + num(k) + QLatin1String(" sampleNL=") + num(noise)
            + QLatin1String(" bead defs=") + QString::number(defects.beadPositions.size())
            + QLatin1String(" phase defs=") + QString::number(defects.phaseDistPositions.size());
    });
    return result;
}

// Counts flagged report-bin positions, not raw bins.
int Peakwise::GetNumMSDefects(const DetectedDefects &defects)
{
    return int(defects.msDefectPositions.size());
}

// Statistics on the 40 us report series. Background bins are those at or below the event
// threshold; their spread is taken around noiseLevel. The photon rate uses every bin. Example:
// 250000 bins of 40 us give 10 s. The defect argument is accepted but not read.
int Peakwise::VordaneRawSignalStatsTS(const QList<ushort> &series, int binTime, double eventPhotons,
                                      double noiseLevel, double eventThreshold, const DetectedDefects &,
                                      int analysedBins, RawSignalCharateristics &rawStats,
                                      QList<int> &eventPositions)
{
    const qsizetype n = series.size();
    qint64 total = 0;
    qint64 background = 0;
    double squares = 0.0;
    for (ushort v : series) {
        total += v;
        if (v <= eventThreshold) {
            ++background;
            squares += (v - noiseLevel) * (v - noiseLevel);
        }
    }
    // One background value keeps its squared deviation as the spread.
    double spread = 0.0;
    if (background >= 2)
        spread = std::sqrt(squares / double(background - 1));
    else if (background == 1)
        spread = squares;

    const double seconds = binTime * double(n) / 1e6;
    const int events = rawStats.eventCount;
    const double photonsPerEvent = events >= 1 ? eventPhotons * seconds / events : 0.0;
    rawStats.noiseLevel = noiseLevel;
    rawStats.noiseStdDev = spread;
    rawStats.photonsPerEvent = photonsPerEvent;
    // With no background spread, rawStats.snr keeps its previous value.
    if (spread > 0.0)
        rawStats.snr = photonsPerEvent / spread;
    rawStats.photonRate = double(total) / seconds;
    rawStats.photonRateOverLimit = rawStats.photonRate > 2.457e7;
    // analysedBins comes from the raw length per report bin, so the ratio is defect bins per
    // report bin of the whole series.
    rawStats.defectRatio = double(rawStats.defectBins) / double(analysedBins);

    double meanTBE = 0.0;
    int allNearby = 0;
    int nearby = 0;
    // The time-between-events figures come from the extraction's event positions.
    ComputeTimeBetweenEventsStat(eventPositions, meanTBE, allNearby, nearby);
    rawStats.nearbyDEs = nearby;
    rawStats.meanTBE = meanTBE;

    logWith(AlgLog::Info, [&] {
        return QLatin1String("processVordaneRawBinsTS NEW RAW stat: meanTBE=") + num(meanTBE)
            + QLatin1String(", nearbyDEs=") + num(nearby) + QLatin1String(", allNearbyDEs=") + num(allNearby)
            + QLatin1String(",tolEvents=") + num(events) + QLatin1String(",bins_num=")
            + QString::number(background) + QLatin1String(",bkg_num=") + num(0)
            + QLatin1String(",events_thres=") + num(eventThreshold) + QLatin1String(",deNum=") + num(events)
            + QLatin1String(",raw bintime=") + num(binTime) + QLatin1String(",welltime=") + num(seconds);
    });
    return 0;
}

// Takes gaps between successive event positions. Example: [10, 14, 30] gives gaps [4, 16]. It asks
// Utils for their mean and for per-class counts of close events. allNearby sums every count, and
// nearby takes the count at index 1, or index 0 when TimeBetweenEventsOn is off. Without a
// configuration it uses 30 histogram bins, a minimum of 3 and index 1.
int Peakwise::ComputeTimeBetweenEventsStat(QList<int> &eventPositions, double &meanTBE, int &allNearby,
                                           int &nearby)
{
    int histBins = 30;
    int smallest = 3;
    int index = 1;
    if (const AlgConfig *config = AlgConfig::GetAlgConfig()) {
        histBins = config->TBE_HistBins;
        smallest = config->CountsForTBEs;
        index = config->TimeBetweenEventsOn ? 1 : 0;
    }

    meanTBE = 0.0;
    allNearby = 0;
    nearby = 0;
    const qsizetype c = eventPositions.size();
    // Fewer than two events have no gap; all outputs stay 0.
    if (c < 2)
        return 0;
    QList<int> gaps;
    gaps.reserve(c - 1);
    for (qsizetype i = 0; i + 1 < c; ++i)
        gaps.append(eventPositions.at(i + 1) - eventPositions.at(i));

    QList<int> histogram;
    QList<double> edges;
    QList<int> closeCounts;
    double mean = 0.0;
    double spread = 0.0;
    // The histogram itself is not used, but it needs a bin to count into.
    if (Utils().HistogramTBEs(gaps, std::max(histBins, 1), smallest, histogram, edges, closeCounts, mean, spread)
        == 0)
        meanTBE = mean;
    for (int count : std::as_const(closeCounts))
        allNearby += count;
    // An index past the returned counts leaves nearby at 0.
    if (index < closeCounts.size())
        nearby = closeCounts.at(index);
    return 0;
}

// Legacy variant of the statistics over a whole series. The spread is around the noise level with
// n - 1 in the divisor. The defect ratio divides by analysedBins, and the defect argument is not
// read.
int Peakwise::VordaneRawSignalStats(const QList<ushort> &series, double eventPhotons, double noiseLevel,
                                    const DetectedDefects &, int analysedBins)
{
    const qsizetype n = series.size();
    qint64 total = 0;
    double squares = 0.0;
    for (ushort v : series) {
        total += v;
        squares += (v - noiseLevel) * (v - noiseLevel);
    }
    const double seconds = params->AnalysisBinTime * double(n) / 1e6;
    legacyStats.photonsPerEvent =
        legacyStats.eventCount > 0 ? eventPhotons * seconds / legacyStats.eventCount : 0.0;
    legacyStats.noiseLevel = noiseLevel;
    legacyStats.noiseStdDev = std::sqrt(squares / double(n - 1));
    legacyStats.snr = legacyStats.photonsPerEvent / legacyStats.noiseStdDev;
    legacyStats.photonRate = double(total) / seconds;
    legacyStats.photonRateOverLimit = legacyStats.photonRate > 2.457e7;
    legacyStats.defectRatio = double(legacyStats.defectBins) / double(analysedBins);
    return 0;
}

// Taven/Brantix path. When BrantixAnalysisEnabled is set, both shared bin times are first replaced
// by the configured AnalysisBinTime. The original values are kept only for the log. It then
// preprocesses, estimates noise, detects defects, re-estimates noise without defect bins, detects
// molecules and fills legacyStats.
int Peakwise::processTavenRawBins(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                  double &noiseSD, QList<double> &noiseLevels, double &deCount, double &dePhotons,
                                  QList<int> &positions, double &epPhotons, double &deThreshold,
                                  QList<double> &thresholds, DetectedDefects &defects)
{
    const int acq = params->AcqBinTime;
    const int binTime = params->AnalysisBinTime;
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    if (config && config->BrantixAnalysisEnabled) {
        params->AnalysisBinTime = config->AnalysisBinTime;
        params->AcqBinTime = config->AnalysisBinTime;
        logWith(AlgLog::Info, [&] {
            return QLatin1String("processTavenRawBins: bt=") + num(binTime) + QLatin1String(" abt=") + num(acq)
                + QLatin1String(", tot bins=") + QString::number(bins.size()) + QLatin1String(" new bt=")
                + num(params->AnalysisBinTime) + QLatin1String(" new abt=") + num(params->AcqBinTime);
        });
    }

    // Assigned first because dead-time correction runs only above its threshold, and rebinning
    // reads sampleBins.
    sampleBins = bins;
    preprocessRawSampleBins(bins, sampleBins, true);

    int result = estimateNoiseLevel(sampleBins, WellSample, noiseLevel, noiseSD, noiseLevels);
    if (result != 0) {
        if (AlgLog::isOpen())
            logWith(AlgLog::Fatal, [&] { return QStringLiteral("Failed to estimate noise level"); });
        else
            std::fputs("Error: Failed to estimate noise level\n", stderr);
    } else {
        detectDefects(sampleBins, noiseLevel, defects);
    }

    // Recorded even when the noise estimate failed; the count then reflects whatever defects the
    // caller passed in.
    const int defectBins = countDefectBins(defects);
    legacyStats.defectBins = defectBins;
    // The second estimate, without defect bins, replaces the level, spread and per-bin levels of
    // the first.
    if (result == 0 && defectBins > 0)
        result = estimateNoiseLevel(sampleBins, WellSample, defects, noiseLevel, noiseSD, noiseLevels);
    if (result != 0)
        return result;

    // detectMolecules sets legacyStats.eventCount, which BrantixRawSignalStats reads, so the order
    // matters.
    if (detectMolecules(sampleBins, defects, noiseLevels, noiseLevel, deCount, dePhotons, epPhotons, positions,
                        deThreshold, thresholds)
        == 0) {
        BrantixRawSignalStats(sampleBins, dePhotons, noiseLevel, positions, defects);
        return 0;
    }
    if (AlgLog::isOpen())
        logWith(AlgLog::Fatal, [&] { return QStringLiteral("Failed to detecMolecules"); });
    else
        std::fputs("Error: Failed to detecMolecules\n", stderr);
    return -1;
}

// Overload that discards the per-bin noise levels and the threshold trace.
int Peakwise::processTavenRawBins(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                  double &noiseSD, double &deCount, double &dePhotons, QList<int> &positions,
                                  double &epPhotons, double &deThreshold, DetectedDefects &defects)
{
    QList<double> noiseLevels;
    QList<double> thresholds;
    return processTavenRawBins(bins, sampleBins, noiseLevel, noiseSD, noiseLevels, deCount, dePhotons, positions,
                               epPhotons, deThreshold, thresholds, defects);
}

// Applies dead-time correction from bins into sampleBins when the dead time is at least 1 ns. It
// then rebins sampleBins to the configured analysis bin time when both the argument and
// RebinIfNeeded allow it. Example: AcqBinTime 10 and target 40 give factor 4. AnalysisBinTime then
// becomes 40 while AcqBinTime stays 10.
void Peakwise::preprocessRawSampleBins(const QList<ushort> &bins, QList<ushort> &sampleBins, bool rebin)
{
    if (params->DeadTimeInNanoSec >= 1)
        CorrectDeadtime(bins, sampleBins);

    const AlgConfig *config = AlgConfig::GetAlgConfig();
    if (!rebin || !config || !config->RebinIfNeeded)
        return;
    const int target = config->AnalysisBinTime;
    if (CheckRebinAllowed(params->AcqBinTime, target)) {
        const int factor = int(double(target) / params->AcqBinTime + 0.5);
        QList<ushort> rebinned;
        Utils().Rebinning(sampleBins, factor, rebinned);
        sampleBins = rebinned;
        params->AnalysisBinTime = target;
        updateAnalysisParameters();
    }
}

// Refuses series shorter than MinimumNumBins with -2, taking that minimum from the configuration
// first. Otherwise it runs the fast, Nivo or Brantix estimator on a private parameter copy.
// noiseSD is the population spread of the per-bin levels around the raw estimate. noiseLevel is
// the effective baseline derived from that estimate. Both are 0 on failure.
int Peakwise::estimateNoiseLevel(const QList<ushort> &bins, SampleType type, double &noiseLevel, double &noiseSD,
                                 QList<double> &noiseLevels)
{
    noiseSD = 0.0;
    noiseLevel = 0.0;
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    const int count = int(bins.size());
    const int minimum = config ? config->MinimumNumBins : params->MinimumNumBins;
    if (count < minimum) {
        const QString message = QLatin1String("Sample bins of ") + num(count)
            + QLatin1String(" is less than minimum bins: ") + num(minimum);
        std::printf("%s\n", message.toLocal8Bit().constData());
        logWith(AlgLog::Critical, [&] { return message; });
        return -2;
    }

    AnalysisParams copy = privateParams(true);
    NoiseEst estimator(&copy);
    // One slot per bin. The fast estimator gives a single level, which is copied into every slot,
    // so its spread is 0.
    noiseLevels.resize(count);
    double level = 0.0;
    int result;
    if (fastNoise) {
        double spread = 0.0;
        double spikeMean = 0.0;
        result = estimator.CalculateNoiseFastAlg(bins, level, spread, spikeMean);
        if (result >= 0)
            noiseLevels.fill(level);
    } else if (config && config->NivoSignalDetection && config->NivoNoiseEstimation) {
        double spread = 0.0;
        result = estimator.EstimateNivoBackgroundNoise(bins, level, spread, noiseLevels, params->AnalysisBinTime, 10);
    } else {
        result = estimator.CalculateNoiseBrantixAlg(bins, level, noiseLevels);
    }

    // Shared by the failure and success paths. On failure it logs the zeroed outputs.
    const auto infoLine = [&]() {
        logWith(AlgLog::Info, [&] {
            return QLatin1String("Sample bintime: ") + num(params->AnalysisBinTime) + QLatin1String(", bins: ")
                + num(count) + QLatin1String(", NoiseLevel: ") + num(noiseLevel) + QLatin1String(" StdNL: ")
                + num(noiseSD);
        });
    };
    if (result < 0) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("Failed to estimate noise level for sampleBins of type: ") + num(int(type))
                + QLatin1String(",  of length ") + num(count);
        });
        infoLine();
        return -1;
    }

    double squares = 0.0;
    for (double v : std::as_const(noiseLevels))
        squares += (v - level) * (v - level);
    // Divides by the count, not by count - 1.
    noiseSD = noiseLevels.isEmpty() ? 0.0 : std::sqrt(squares / double(noiseLevels.size()));
    noiseLevel = estimator.CalculateEffectiveBaseline(level);
    infoLine();
    return 0;
}

// Drops every bin that DetectDeeps::CheckDefect flags, then estimates on the remainder. The
// per-bin levels therefore follow the kept bins, not the original positions.
int Peakwise::estimateNoiseLevel(const QList<ushort> &bins, SampleType type, const DetectedDefects &defects,
                                 double &noiseLevel, double &noiseSD, QList<double> &noiseLevels)
{
    DetectDeeps deeps(params);
    QList<ushort> kept;
    kept.reserve(bins.size());
    for (qsizetype i = 0; i < bins.size(); ++i) {
        if (!deeps.CheckDefect(bins, int(i), defects))
            kept.append(bins.at(i));
    }
    return estimateNoiseLevel(kept, type, noiseLevel, noiseSD, noiseLevels);
}

// Runs the Nivo or the Brantix DetectDEpEPp overload on a private parameter copy with the legacy
// defect settings. Only a Brantix failure returns -1; a Nivo failure is logged and 0 is returned.
// In both cases the detector's threshold and raw event count are copied out.
int Peakwise::detectMolecules(const QList<ushort> &bins, const DetectedDefects &defects,
                              const QList<double> &noiseLevels, double noise, double &deCount, double &dePhotons,
                              double &epPhotons, QList<int> &positions, double &deThreshold,
                              QList<double> &thresholds)
{
    AnalysisParams copy = privateParams(false);
    DetectDeeps deeps(&copy);
    const DefectParams defectParams = legacyDefectParams();
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    int result = 0;
    if (config && config->NivoSignalDetection) {
        if (deeps.DetectDEpEPp(bins, defects, defectParams, noise, deCount, dePhotons, positions, epPhotons) != 0) {
            logWith(AlgLog::Critical, [&] {
                return QLatin1String("Nivo alg failed to detect DEEPS for sampleBins of length ")
                    + QString::number(bins.size()) + QLatin1String(" of noise level: ") + num(noise);
            });
        }
    } else if (deeps.DetectDEpEPp(bins, defects, defectParams, noiseLevels, noise, deCount, dePhotons, positions,
                                  epPhotons, thresholds)
               != 0) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("Brantix alg failed to detect DEEPS for sampleBins of length ")
                + QString::number(bins.size()) + QLatin1String(" of noise level: ") + num(noise);
        });
        result = -1;
    }
    deThreshold = deeps.deThreshold;
    logWith(AlgLog::Info, [&] {
        return QLatin1String(" DEs: ") + num(deCount) + QLatin1String(" de_phs: ") + num(dePhotons)
            + QLatin1String(" EPs: ") + num(epPhotons) + QLatin1String(" thre: ") + num(deThreshold)
            + QLatin1String(" fixedOffset: ") + num(deeps.fixedOffset);
    });
    legacyStats.eventCount = deeps.rawEventCount;
    return result;
}

// Runs bead and phase-disturbance detection with the legacy settings into the same defects record.
// A failing detector produces only a warning, and 0 is always returned.
int Peakwise::detectDefects(const QList<ushort> &bins, double noise, DetectedDefects &defects)
{
    AnalysisParams copy = privateParams(false);
    DefectParams defectParams = legacyDefectParams();
    AdjustSampleBins adjust(&copy, &defectParams);
    if (defectParams.DetectBead && adjust.BeadDetection(bins, noise, defects) != 0) {
        if (AlgLog::isOpen())
            logWith(AlgLog::Warning, [&] {
                return QLatin1String("DetectBead Failed for sample of length ") + QString::number(bins.size());
            });
        else
            std::fputs("DetectBead Failed.\n", stderr);
    }
    if (defectParams.DetectPhaseDist && adjust.DetectPhaseDist(bins, noise, defects) != 0) {
        if (AlgLog::isOpen())
            logWith(AlgLog::Warning, [&] {
                return QLatin1String("DetectPhaseDist Failed for sample of length ") + QString::number(bins.size());
            });
        else
            std::fputs("DetectPhaseDist Failed.\n", stderr);
    }
    logWith(AlgLog::Info, [&] {
        return QLatin1String("Detect num of beads: ") + QString::number(defects.beadPositions.size())
            + QLatin1String(" and phase disturbances: ") + QString::number(defects.phaseDistPositions.size());
    });
    return 0;
}

// Counts flagged raw bins, using the same rule as the legacy statistics.
int Peakwise::GetNumDefects(const DetectedDefects &defects)
{
    return countDefectBins(defects);
}
