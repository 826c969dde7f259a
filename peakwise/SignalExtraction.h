#pragma once

#include "PeakwiseRecords.h"
#include "peakwise_export.h"

#include <QList>

// The signal of one prepared sample (a time slice of a well, or a whole well):
// the sample is looked at on several time scales, each giving a background
// level and a detected-event count, and the per-scale counts are combined
// into one signal. Built on the stack of the step that needs it, on that
// step's private AnalysisParams (not owned); it has no other state.
class PEAKWISE_EXPORT SignalExtraction
{
public:
    explicit SignalExtraction(AnalysisParams *params);
    virtual ~SignalExtraction();

    // -1 for a scale list without a base scale (fewer than two entries and
    // no 40) or a base scale of 0; otherwise 0.
    int extractMultiscaleSignal(const QList<ushort> &bins, const QList<int> &scales, ushort baseScale,
                                double &signal, double &noiseLevel, double &deThreshold, double &photons,
                                int &rawEvents, QList<int> &eventPositions);
    int estimateBkgNoiseLevel(const QList<ushort> &bins, double &noiseLevel, QList<double> &noiseLevels,
                              int scaleBinTime, int acqBinTime);
    // -1 with nothing written for fewer than three scales or scaleSignals.
    int adaptiveWeightedSignal(const QList<int> &scales, const QList<double> &scaleSignals, double &signal);
    int extractSampleSignal(const QList<ushort> &bins, double &noiseLevel, double &noiseSD, double &, double &,
                            QList<int> &, QList<int> &, QList<int> &);
    int detectPhotonBursts(const QList<ushort> &, double, double &, QList<int> &, QList<int> &, QList<int> &);

    AnalysisParams *params;

private:
    SignalExtraction(const SignalExtraction &) = delete;
    SignalExtraction &operator=(const SignalExtraction &) = delete;
};
