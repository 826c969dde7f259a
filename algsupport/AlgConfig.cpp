/*
 * Loads the library's algorithm settings once per process: the JSON text is read, checked against
 * its salted-digest signature file, and only then parsed group by group into the members.
 * GetAlgConfig(path) creates the single instance and keeps it only when Init succeeds.
 * GetAlgConfig() and CleanAlgConfigObj then read and release that same global pointer. The readers
 * in the anonymous namespace turn absent or mistyped keys into zero, false or empty lists rather
 * than errors.
 */
#include "AlgConfig.h"

#include "ConfigSignature.h"
#include "algpasscode.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>

// Exported with C linkage so it keeps an unmangled name; it points at the same build-time text
// that digestHex appends after the configuration.
const char *passcode = QUORIN_ALG_PASSCODE_TEXT;

// Null until a GetAlgConfig(path) call succeeds, and null again after CleanAlgConfigObj or the
// instance's destruction.
AlgConfig *AlgConfig::g_instanceConfig = nullptr;

namespace {

// A whole JSON number that fits in int, else 0 (strings, booleans, 2.5, missing).
int readInt(const QJsonObject &group, const char *key)
{
    return group.value(QLatin1String(key)).toInt(0);
}

// On when the integer reading is not 0, so JSON true reads as off.
bool readFlag(const QJsonObject &group, const char *key)
{
    return readInt(group, key) != 0;
}

// Any JSON number, whole or not, reads as is; missing keys, strings and booleans give 0.0.
double readNumber(const QJsonObject &group, const char *key)
{
    return group.value(QLatin1String(key)).toDouble(0.0);
}

// A missing key or a value that is not an array gives an empty list; elements that are not whole
// numbers become 0 in place, so positions are kept, e.g. [3, 2.5, 8] reads as 3, 0, 8.
QList<int> readIntList(const QJsonObject &group, const char *key)
{
    QList<int> list;
    const QJsonArray array = group.value(QLatin1String(key)).toArray();
    for (const QJsonValue &element : array)
        list.append(element.toInt(0));
    return list;
}

// Same shape as readIntList, but every numeric element is kept as a double.
QList<double> readNumberList(const QJsonObject &group, const char *key)
{
    QList<double> list;
    const QJsonArray array = group.value(QLatin1String(key)).toArray();
    for (const QJsonValue &element : array)
        list.append(element.toDouble(0.0));
    return list;
}

// A missing or non-object group yields an empty object, so every setting read from it falls back
// to zero, false or an empty list.
QJsonObject readGroup(const QJsonObject &parent, const char *name)
{
    return parent.value(QLatin1String(name)).toObject();
}

} // namespace

// Never loads: returns null until a loading call has succeeded.
AlgConfig *AlgConfig::GetAlgConfig()
{
    return g_instanceConfig;
}

// The first successful call wins: while an instance exists the path is ignored, even if it names
// another file.
AlgConfig *AlgConfig::GetAlgConfig(const QString &configPath)
{
    if (g_instanceConfig)
        return g_instanceConfig;
    g_instanceConfig = new AlgConfig;
    // A failed load leaves no half-filled instance behind, so a later call with a corrected path
    // can try again.
    if (g_instanceConfig->Init(configPath))
        return g_instanceConfig;
    // The destructor already clears the pointer, since it equals this.
    delete g_instanceConfig;
    g_instanceConfig = nullptr;
    return nullptr;
}

// Pointers returned earlier by GetAlgConfig dangle afterwards, and the next GetAlgConfig(path)
// loads afresh; deleting null is harmless, so repeated calls are allowed.
void AlgConfig::CleanAlgConfigObj()
{
    delete g_instanceConfig;
    g_instanceConfig = nullptr;
}

// No member is assigned until both files are read and the digest matches, so a refused file leaves
// every setting at its default.
bool AlgConfig::Init(const QString &configPath)
{
    QString configText;
    QString error;
    // A missing file is no news; one that is there and refused is.
    if (!ConfigSignature::readText(configPath, &configText, &error)) {
        if (QFileInfo::exists(configPath))
            std::fprintf(stderr, "Failed to read config file: %s\n", error.toUtf8().constData());
        return false;
    }
    // An empty configuration is refused before its signature is even looked at.
    if (configText.isEmpty())
        return false;

    // For example "config.json" gives "config.sig".
    const QString sigPath = ConfigSignature::signaturePath(configPath);
    QString sigText;
    // As with the configuration, a missing signature file fails quietly.
    if (!ConfigSignature::readText(sigPath, &sigText, &error)) {
        if (QFileInfo::exists(sigPath))
            std::fprintf(stderr, "Failed to read config signature file: %s\n", error.toUtf8().constData());
        return false;
    }

    if (!CheckConfigSignature(configText, sigText)) {
        std::fprintf(stderr, "Failed to check signature for config file: %s and sig file %s and sig %s\n",
                     configPath.toUtf8().constData(), sigPath.toUtf8().constData(),
                     sigText.toUtf8().constData());
        return false;
    }

    // Parse errors are not reported: invalid JSON loads with every value zero.
    const QJsonObject root = QJsonDocument::fromJson(configText.toUtf8()).object();
    // Both strings become empty when the key is absent or not a JSON string.
    Version = root.value(QLatin1String("Version")).toString();
    LogFile = root.value(QLatin1String("LogFile")).toString();

    const QJsonObject analysis = readGroup(root, "Analysis Parameters");
    MinimumNumBins = readInt(analysis, "MinimumNumBins");
    AnalysisBinTime = readInt(analysis, "AnalysisBinTime");
    RebinIfNeeded = readFlag(analysis, "RebinIfNeeded");
    BaselineNoise = readNumber(analysis, "BaselineNoise");
    SampleNoiseWeight = readNumber(analysis, "SampleNoiseWeight");
    NumOfSigma = readNumber(analysis, "NumOfSigma");
    NivoSignalDetection = readFlag(analysis, "NivoSignalDetection");
    NormalizeWellScanTimeInSeconds = readInt(analysis, "NormalizeWellScanTimeInSeconds");
    BSDForDE = readFlag(analysis, "BSDForDE");
    BSDThreshCoef = readNumber(analysis, "BSDThreshCoef");

    const QJsonObject controls = readGroup(root, "More Analysis Controls");
    DeadTimeInNanoSec = readInt(controls, "DeadTimeInNanoSec");
    DeadTimeCorrExp = readNumber(controls, "DeadTimeCorrExp");
    TimeBetweenEventsOn = readFlag(controls, "TimeBetweenEventsOn");
    TBE_ExponentialFitOn = readFlag(controls, "TBE_ExponentialFitOn");
    TBE_HistBins = readInt(controls, "TBE_HistBins");
    // The key itself ends in "<="; the member name drops it.
    CountsForTBEs = readInt(controls, "Counts_For_TBEs<=");
    DEs_For_Threshold = readInt(controls, "DEs_For_Threshold");
    NivoNoiseEstimation = readFlag(controls, "NivoNoiseEstimation");
    NivoBkgDistNoiseEst = readFlag(controls, "NivoBkgDistNoiseEst");
    TemporalAnalysisResolution = readInt(controls, "TemporalAnalysisResolution");
    FixedDeEpBlend = readFlag(controls, "FixedDeEpBlend");
    MultiscaleSignalExtraction = readFlag(controls, "MultiscaleSignalExtraction");
    MultiscaleExtractionScales = readIntList(controls, "MultiscaleExtractionScales");
    BrantixAnalysisEnabled = readFlag(controls, "BrantixAnalysisEnabled");

    const QJsonObject adaptive = readGroup(root, "WellScan AdaptCtrl Parameters");
    SimulatedEarlyTerminationEnabled = readFlag(adaptive, "SimulatedEarlyTerminationEnabled");
    IRQMultiplesForSignalThresholding = readNumber(adaptive, "IRQMultiplesForSignalThresholding");
    TerminatingThresholdDetectedEvents = readInt(adaptive, "TerminatingThresholdDetectedEvents");
    MinimumDetectedEventsForAdaptiveET = readInt(adaptive, "MinimumDetectedEventsForAdaptiveET");
    DEsPerSecPtsForComputing = readInt(adaptive, "DEsPerSecPtsForComputing");
    DEsPerSecCvOrSlopeChangeThres = readNumber(adaptive, "DEsPerSecCvOrSlopeChangeThres");

    const QJsonObject fitting = readGroup(root, "CurveFitting Parameters");
    CurveFittingMaxIters = readInt(fitting, "CurveFittingMaxIters");
    CurveFittingMaxTol = readNumber(fitting, "CurveFittingMaxTol");
    SlopeLODDEThreshold = readInt(fitting, "SlopeLODDEThreshold");
    LLOQCalculationDir = readFlag(fitting, "LLOQCalculationDir");
    WideDRTopWeightAdj = readNumber(fitting, "WideDRTopWeightAdj");
    ParallelEquivForRP = readNumber(fitting, "ParallelEquivForRP");

    const QJsonObject zscan = readGroup(root, "ZScan Parameters");
    ZScanReBinNum = readInt(zscan, "ZScanReBinNum");
    ZScanFilterWS = readInt(zscan, "ZScanFilterWS");
    OuterBottomHint = readInt(zscan, "OuterBottomHint");
    BottomThicknessHint = readInt(zscan, "BottomThicknessHint");
    SNRThrCoe = readNumber(zscan, "SNRThrCoe");
    SigStrThr = readNumber(zscan, "SigStrThr");
    ZScanScals = readNumberList(zscan, "ZScanScals");

    const QJsonObject defect = readGroup(root, "Defect Parameters");
    DetectBead = readFlag(defect, "DetectBead");
    DetectPhaseDist = readFlag(defect, "DetectPhaseDist");
    BeadThr_EFF1 = readNumber(defect, "BeadThr_EFF1");
    BeadThr_EFF2 = readNumber(defect, "BeadThr_EFF2");
    BeadCountThreshold = readInt(defect, "BeadCountThreshold");
    AvgFilterWidth = readInt(defect, "AvgFilterWidth");
    GuardBandWidth = readInt(defect, "GuardBandWidth");
    OutlierMultiplesForBrightBins = readNumber(defect, "OutlierMultiplesForBrightBins");
    PhaseDistThr = readNumber(defect, "PhaseDistThr");
    LFilterWidth = readInt(defect, "LFilterWidth");
    LFilterWCoef = readNumber(defect, "LFilterWCoef");
    DetectMultiscaleDefect = readFlag(defect, "DetectMultiscaleDefect");
    MSDSkewnessAdjCoefs = readNumberList(defect, "MSDSkewnessAdjCoefs");

    // If "DEZEVE Parameters" is absent, the inner lookup sees an empty object and all four
    // calibrator values are zero.
    const QJsonObject calibrator = readGroup(readGroup(root, "DEZEVE Parameters"), "Calibrator Plate Spec");
    CalibratorBackgroundDE = readInt(calibrator, "Background(DE)");
    CalibratorSlopeDEPerFM = readNumber(calibrator, "Slope(DE/fM)");
    CalibratorLODFM = readNumber(calibrator, "LOD(fM)");
    CalibratorPrecisionCV = readNumber(calibrator, "Precision(CV)");

    // True once the signature matched, whatever keys the JSON actually held.
    return true;
}

// Static, so text can be checked against a signature without loading an instance.
bool AlgConfig::CheckConfigSignature(const QString &configText, const QString &signatureText)
{
    // Exact compare, nothing trimmed: a trailing line feed or upper-case hex is refused.
    return signatureText == ConfigSignature::digestHex(configText);
}

// Every member starts at its in-class default: zero, false or empty.
AlgConfig::AlgConfig() = default;

AlgConfig::~AlgConfig()
{
    // Only the singleton's own destruction clears it; a stray local object
    // must not unload the library's configuration.
    if (g_instanceConfig == this)
        g_instanceConfig = nullptr;
}
