#pragma once

#include "PeakwiseRecords.h"
#include "peakwise_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class AlgConfig;
class AlgLogger;

// The scan-signal processor of libPeakwise. The program creates one per
// raw-data load, initialises it once with the configuration path and its own
// AnalysisParams record, then calls the per-well operation for every well,
// possibly from many threads at once. The program deletes it through the
// virtual destructor; the record stays the caller's.
class PEAKWISE_EXPORT Peakwise
{
public:
    // Scratch storage the processor owns; nothing in the library fills it yet.
    using buffer = QByteArray;

    Peakwise();
    virtual ~Peakwise();

    void cleanUp();

    AlgConfig *GetAlgConfig();
    AlgLogger *GetAlgLogger();

    // Loads the signed configuration (once per process), copies its scan
    // parameters into *params and, when log is true, opens the hourly log.
    // A second call after success returns true and changes nothing.
    bool initialize(QString configPath, AnalysisParams *params, bool log);
    void updateAnalysisParameters();
    void updateAnalysisParameters(int seconds);

    int extractSignalVordaneWellTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                   double &noiseSD, int &analysisBinTime, double &signal,
                                   QList<int> &eventPositions, DetectedDefects &defects,
                                   BrantixExtractedDEEPs &deeps, RawSignalCharateristics &rawStats);

    bool CheckRebinAllowed(int acqBinTime, int targetBinTime);
    int groupSampleBins(const QList<ushort> &bins, int binTime, int groupTime, QList<ushort> &out);
    void CorrectDeadtime(const QList<ushort> &bins, QList<ushort> &corrected);

    int BrantixRawSignalStats(const QList<ushort> &bins, double dePhotons, double noise,
                              const QList<int> &positions, const DetectedDefects &defects);
    int CalculateLocalSNR(const QList<ushort> &bins, double noise, const QList<int> &positions,
                          const DetectedDefects &defects);

    AnalysisParams *params = nullptr;
    RawSignalCharateristics legacyStats;
    QMap<QString, buffer *> bufferMap;
    bool initialised = false;
    bool nivoSignalDetection = false;
    bool fastNoise = false;

private:
    Peakwise(const Peakwise &) = delete;
    Peakwise &operator=(const Peakwise &) = delete;
};
