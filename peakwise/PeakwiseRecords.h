#pragma once

#include <QList>
#include <QtGlobal>

// The records that cross the boundary between the program and libPeakwise.
// Both sides compile this header: field order, widths and defaults are part of
// the interface, since the program allocates the records and the library fills
// them.

// Scan parameters of one raw-data load. Owned by the caller; Peakwise keeps a
// pointer to it from initialize on. Times are in microseconds.
struct AnalysisParams
{
    qint32 AcqBinTime = 10;
    qint32 AnalysisBinTime = 40;
    double BaselineNoise = 0.0;
    double NumOfSigma = 6.0;
    double SampleNoiseWeight = 0.95;
    qint32 NormalizeWellScanTimeInSeconds = 1;
    qint32 DeadTimeInNanoSec = 20;
    qint32 MinimumNumBins = 500;
    bool SimulatedEarlyTerminationEnabled = false;
    double ReservedFactor = 2.5;
    qint32 ReservedCount1 = 20;
    qint32 ReservedCount2 = 20;
};

// Defect-detection settings; a local of the step that detects defects, filled
// from the configuration's "Defect Parameters".
struct DefectParams
{
    bool DetectBead = false;
    bool DetectPhaseDist = false;
    double BeadThr_EFF1 = 0.0;
    double BeadThr_EFF2 = 0.0;
    qint32 BeadCountThreshold = 0;
    qint32 AvgFilterWidth = 0;
    qint32 GuardBandWidth = 0;
    double PhaseDistThr = 0.0;
    qint32 LFilterWidth = 0;
    double LFilterWCoef = 0.0;
};

// Defects found in one well. A flag list is only meaningful while its position
// list is non-empty.
struct DetectedDefects
{
    QList<int> beadPositions;
    QList<int> phaseDistPositions;
    QList<uchar> beadFlags;
    QList<uchar> phaseDistFlags;
    QList<int> msDefectPositions;
    QList<uchar> msDefectFlags;
    double defectScore = 0.0;
};

// Raw-signal statistics of one well (the name is part of the interface).
struct RawSignalCharateristics
{
    double noiseLevel = 0.0;
    double photonsPerEvent = 0.0;
    double noiseStdDev = 0.0;
    double snr = 0.0;
    double meanLocalSNR = 0.0;
    double pctLocalSNRAtLeast2 = 0.0;
    double pctLocalSNRBelow1 = 0.0;
    qint32 eventCount = 0;
    qint32 defectBins = 0;
    double defectRatio = 0.0;
    double defectScore = 0.0;
    double deSlopeChange = 0.0;
    double deCV = 1.0;
    double meanTBE = 0.0;
    qint32 nearbyDEs = 0;
    double photonRate = 0.0;
    bool photonRateOverLimit = false;
};

// Detected events (DE) and event photons (EP) of one well.
struct BrantixExtractedDEEPs
{
    double DEs = 0.0;
    double dePhotons = 0.0;
    double EPs = 0.0;
    double deThreshold = 0.0;
    QList<int> dePositions;
    QList<double> noiseLevels;
    QList<double> thresholdTrace;
};
