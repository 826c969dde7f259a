#include "Peakwise.h"

#include "AlgConfig.h"
#include "AlgLogger.h"
#include "PeakwiseHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <vector>

using PeakwiseHelpers::num;

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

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

QString timestampPrefix()
{
    return QDate::currentDate().toString(Qt::TextDate) + QLatin1Char(' ')
        + QTime::currentTime().toString(Qt::TextDate) + QLatin1String(": ");
}

} // namespace

Peakwise::Peakwise() = default;

Peakwise::~Peakwise()
{
    cleanUp();
}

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

bool Peakwise::initialize(QString configPath, AnalysisParams *params, bool log)
{
    if (initialised)
        return true;
    if (!params)
        return false;

    const QString hourStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.HH"));
    const QString logDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1String("/Logs/");

    if (log && !QDir().mkpath(logDir)) {
        std::fprintf(stderr, "Critical: Failed to create log directory %s\n", logDir.toLocal8Bit().constData());
        return false;
    }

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
        AlgLogger *logger = AlgLogger::GetAlgLogger(logDir + hourStamp + QLatin1String("--") + config->LogFile);
        if (!logger) {
            std::fputs("Critical: Failed to get algorithm logging instance\n", stderr);
            return false;
        }
        const QString message = QLatin1String("Peakwise is initialized successfully with ") + configPath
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
        logger->LogMessage(message, 4);
    }

    initialised = true;
    return true;
}

void Peakwise::updateAnalysisParameters()
{
}

void Peakwise::updateAnalysisParameters(int seconds)
{
    if (seconds > 0 && params)
        params->NormalizeWellScanTimeInSeconds = seconds;
}

int Peakwise::extractSignalVordaneWellTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                         double &noiseSD, int &analysisBinTime, double &signal,
                                         QList<int> &eventPositions, DetectedDefects &defects,
                                         BrantixExtractedDEEPs &deeps, RawSignalCharateristics &rawStats)
{
    Q_UNUSED(sampleBins)
    Q_UNUSED(noiseLevel)
    Q_UNUSED(noiseSD)
    Q_UNUSED(analysisBinTime)
    Q_UNUSED(signal)
    Q_UNUSED(eventPositions)
    Q_UNUSED(defects)
    Q_UNUSED(deeps)
    Q_UNUSED(rawStats)

    if (bins.isEmpty() || !params || params->AnalysisBinTime <= 0) {
        if (AlgLogger *logger = AlgLogger::GetAlgLogger())
            logger->LogMessage(QStringLiteral("extractSignalVordaneWellTS was passed with bad data."), 2);
        return -1;
    }
    // The per-well pipeline is not part of the library yet: every well fails.
    return -1;
}

bool Peakwise::CheckRebinAllowed(int acqBinTime, int targetBinTime)
{
    if (acqBinTime <= 0)
        return false;
    return acqBinTime < targetBinTime && targetBinTime % acqBinTime == 0;
}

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

void Peakwise::CorrectDeadtime(const QList<ushort> &bins, QList<ushort> &corrected)
{
    const qsizetype n = bins.size();
    corrected.resize(n);
    if (!params) {
        std::copy(bins.cbegin(), bins.cend(), corrected.begin());
        return;
    }
    const int t = params->AnalysisBinTime;
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    const double p = config ? config->DeadTimeCorrExp + 1.0 : 1.0;
    const double ratio = params->DeadTimeInNanoSec / (t * 1000.0);

    // The power is the costliest step of the pipeline per bin: compute it once
    // per distinct count. -1 marks a count not seen yet.
    ushort maxCount = 0;
    double before = 0.0;
    for (ushort u : bins) {
        before += u;
        maxCount = std::max(maxCount, u);
    }
    std::vector<qint32> correctedOf(n > 0 ? size_t(maxCount) + 1 : 0, -1);

    double after = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const ushort u = bins.at(i);
        qint32 &value = correctedOf[u];
        if (value < 0) {
            // f = u^p x ratio limited to 0 .. 0.95, applied as 1 - f limited
            // to 0.05 .. 1: 1 - 0.95 is not 0.05 in binary, and a capped
            // count must come out as exactly 20 u, not 20 u - 1.
            double keep = 1.0 - std::pow(double(u), p) * ratio;
            if (!(keep < 1.0))
                keep = 1.0;
            else if (keep < 0.05)
                keep = 0.05;
            // At most 20 x 65535: fits; saturate to the 16-bit bin.
            value = std::min<qint32>(static_cast<qint32>(u / keep), 65535);
        }
        corrected[i] = static_cast<ushort>(value);
        after += value;
    }

    if (AlgLogger *logger = AlgLogger::GetAlgLogger()) {
        const double seconds = double(n) * t / 1e6;
        const double rateBefore = before / seconds;
        const double rateAfter = after / seconds;
        logger->LogMessage(QLatin1String("DT: acq_bt=") + num(t) + QLatin1String(", tts=") + num(seconds)
                               + QLatin1String(",pcr_bc=") + num(rateBefore) + QLatin1String(",pcr_ac=")
                               + num(rateAfter) + QLatin1String(",corr ratio=") + num(rateAfter / rateBefore),
                           4);
    }
}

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
        squares += (x - noise) * (x - noise);
    }

    const double seconds = params->AnalysisBinTime * double(count) / 1e6;
    const int events = legacyStats.eventCount;

    legacyStats.noiseLevel = noise;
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

    legacyStats.defectBins = countDefectBins(defects);
    if (events > 0)
        legacyStats.defectRatio = double(legacyStats.defectBins) / events;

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
        const double snr = sigma > 0.0 ? localSignal / (sigma + 1e-7) : 0.0;
        snrSum += snr;
        if (snr < 1.0)
            ++below1;
        if (snr >= 2.0)
            ++atLeast2;
    }

    if (!positions.isEmpty())
        legacyStats.meanLocalSNR = snrSum / positions.size();
    const int events = legacyStats.eventCount;
    if (events > 0) {
        legacyStats.pctLocalSNRAtLeast2 = 100.0 * atLeast2 / events;
        legacyStats.pctLocalSNRBelow1 = 100.0 * below1 / events;
    }
    return 0;
}
