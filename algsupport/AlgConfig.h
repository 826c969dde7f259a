#pragma once

#include "algsupport_global.h"

#include <QList>
#include <QString>

// The salt mixed into configuration signatures: 16 lower-case letters taken
// from the build setting. Both libraries and the signing tool share it. The
// salted MD5 is an integrity check against accidental edits, not a security
// control; the value is never printed.
extern "C" ALGSUPPORT_EXPORT const char *passcode;

// The library's algorithm configuration, loaded once from a signed JSON file
// and read-only afterwards. One process-wide object per library, owned by
// g_instanceConfig; members are named as the configuration keys.
class ALGSUPPORT_EXPORT AlgConfig
{
public:
    static AlgConfig *g_instanceConfig;

    static AlgConfig *GetAlgConfig();
    static AlgConfig *GetAlgConfig(const QString &configPath);
    static void CleanAlgConfigObj();

    bool Init(const QString &configPath);
    static bool CheckConfigSignature(const QString &configText, const QString &signatureText);

    AlgConfig();
    ~AlgConfig();

    AlgConfig(const AlgConfig &) = delete;
    AlgConfig &operator=(const AlgConfig &) = delete;

    QString Version;
    QString LogFile;

    // "Analysis Parameters"
    int MinimumNumBins = 0;
    int AnalysisBinTime = 0;
    bool RebinIfNeeded = false;
    double BaselineNoise = 0.0;
    double SampleNoiseWeight = 0.0;
    double NumOfSigma = 0.0;
    bool NivoSignalDetection = false;
    int NormalizeWellScanTimeInSeconds = 0;
    bool BSDForDE = false;
    double BSDThreshCoef = 0.0;

    // "More Analysis Controls"
    int DeadTimeInNanoSec = 0;
    double DeadTimeCorrExp = 0.0;
    bool TimeBetweenEventsOn = false;
    bool TBE_ExponentialFitOn = false;
    int TBE_HistBins = 0;
    int CountsForTBEs = 0;
    int DEs_For_Threshold = 0;
    bool NivoNoiseEstimation = false;
    bool NivoBkgDistNoiseEst = false;
    int TemporalAnalysisResolution = 0;
    bool FixedDeEpBlend = false;
    bool MultiscaleSignalExtraction = false;
    QList<int> MultiscaleExtractionScales;
    bool BrantixAnalysisEnabled = false;

    // "WellScan AdaptCtrl Parameters"
    bool SimulatedEarlyTerminationEnabled = false;
    double IRQMultiplesForSignalThresholding = 0.0;
    int TerminatingThresholdDetectedEvents = 0;
    int MinimumDetectedEventsForAdaptiveET = 0;
    int DEsPerSecPtsForComputing = 0;
    double DEsPerSecCvOrSlopeChangeThres = 0.0;

    // "CurveFitting Parameters"
    int CurveFittingMaxIters = 0;
    double CurveFittingMaxTol = 0.0;
    int SlopeLODDEThreshold = 0;
    bool LLOQCalculationDir = false;
    double WideDRTopWeightAdj = 0.0;
    double ParallelEquivForRP = 0.0;

    // "ZScan Parameters"
    int ZScanReBinNum = 0;
    int ZScanFilterWS = 0;
    int OuterBottomHint = 0;
    int BottomThicknessHint = 0;
    double SNRThrCoe = 0.0;
    double SigStrThr = 0.0;
    QList<double> ZScanScals;

    // "Defect Parameters"
    bool DetectBead = false;
    bool DetectPhaseDist = false;
    double BeadThr_EFF1 = 0.0;
    double BeadThr_EFF2 = 0.0;
    int BeadCountThreshold = 0;
    int AvgFilterWidth = 0;
    int GuardBandWidth = 0;
    double OutlierMultiplesForBrightBins = 0.0;
    double PhaseDistThr = 0.0;
    int LFilterWidth = 0;
    double LFilterWCoef = 0.0;
    bool DetectMultiscaleDefect = false;
    QList<double> MSDSkewnessAdjCoefs;

    // "Calibrator Plate Spec" inside "DEZEVE Parameters"
    int CalibratorBackgroundDE = 0;
    double CalibratorSlopeDEPerFM = 0.0;
    double CalibratorLODFM = 0.0;
    double CalibratorPrecisionCV = 0.0;
};
