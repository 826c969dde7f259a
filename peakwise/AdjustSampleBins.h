#pragma once

#include "PeakwiseRecords.h"
#include "peakwise_export.h"

#include <QList>

// Finds the defects of one photon-count series: beads, phase disturbances,
// bright bins and multiscale (1-ms window) defects, recorded in the caller's
// DetectedDefects. Built on the stack of the step that needs it, on that
// step's AnalysisParams and DefectParams (neither owned); the constructor
// refills the DefectParams from the configuration.
class PEAKWISE_EXPORT AdjustSampleBins
{
public:
    AdjustSampleBins(AnalysisParams *params, DefectParams *defectParams);
    virtual ~AdjustSampleBins();

    int BeadDetection(const QList<ushort> &bins, double level, DetectedDefects &defects);
    int DetectPhaseDist(const QList<ushort> &bins, double level, DetectedDefects &defects);
    int DetectBrightBins(const QList<ushort> &bins, double noiseLevel, DetectedDefects &defects);
    // -1 when the bin times do not divide the 1-ms window and each other, or
    // when the configuration holds fewer than four skewness coefficients.
    int DetectMultiscaleDefects(const QList<ushort> &bins, int binTime, DetectedDefects &defects,
                                int reportBinTime);
    int RestoreBaseline(const QList<ushort> &bins, const QList<double> &baseline, QList<ushort> &out);

    AnalysisParams *params;
    DefectParams *defectParams;
    qint32 beadCount = 0;
    qint32 phaseDistCount = 0;
    qint32 spareCount = 0;

private:
    AdjustSampleBins(const AdjustSampleBins &) = delete;
    AdjustSampleBins &operator=(const AdjustSampleBins &) = delete;
};
