#pragma once

#include "PeakwiseRecords.h"
#include "peakwise_export.h"

#include <QList>

// Counts detected events (bins clearly above the background) and sums event
// photons in a series of 16-bit photon counts, normalised to the configured
// scan time. Built on the stack of one step, on that step's AnalysisParams
// (not owned); the caller reads the three numeric members afterwards.
// Output lists are appended to, never emptied.
class PEAKWISE_EXPORT DetectDeeps
{
public:
    explicit DetectDeeps(AnalysisParams *params);
    virtual ~DetectDeeps();

    double setDEThreshold(double noise);
    bool CheckDefect(const QList<ushort> &bins, int index, const DetectedDefects &defects);

    int DetectDEp(const QList<ushort> &bins, ushort binTime, const QList<double> &noiseLevels, double noise,
                  double &deCount, double &dePhotons, QList<int> &positions);
    int DetectDEpEPp(const QList<ushort> &bins, const DetectedDefects &defects, const DefectParams &defectParams,
                     const QList<double> &noiseLevels, double noise, double &deCount, double &dePhotons,
                     QList<int> &positions, double &epPhotons, QList<double> &thresholds);
    int DetectDEpEPp(const QList<ushort> &bins, const DetectedDefects &defects, const DefectParams &defectParams,
                     double noise, double &deCount, double &dePhotons, QList<int> &positions, double &epPhotons);
    int RobustDetectDEp(const QList<ushort> &bins, ushort binTime, const QList<double> &noiseLevels, double noise,
                        double &deCount, double &dePhotons, QList<int> &positions);
    int ThresholdDEs(const QList<ushort> &bins, double noise, QList<int> &positions, QList<int> &gaps);
    int AdaptiveLFilter(const QList<int> &values, int halfWidth, double gain, double noiseVariance,
                        QList<double> &filtered, int start);

    AnalysisParams *params;
    qint32 rawEventCount = 0;
    double fixedOffset = 0.0;
    double deThreshold = 0.0;

private:
    DetectDeeps(const DetectDeeps &) = delete;
    DetectDeeps &operator=(const DetectDeeps &) = delete;

    double effectiveNoise(double noise) const;
    double normalisationFactor(double binTime, qsizetype examined) const;
};
