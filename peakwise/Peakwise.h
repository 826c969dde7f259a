#pragma once

#include "PeakwiseRecords.h"
#include "peakwise_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <mutex>

class AlgConfig;
class AlgLogger;

// Kind of sample handed to the legacy noise estimate; it only appears in a
// log line. Every caller passes 1.
enum SampleType { WellSample = 1 };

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

    // The per-well operation: one well's acquisition bins to its response,
    // noise, defects, events and raw-signal statistics. With the detection
    // switch on, safe for many wells at once on one processor.
    int extractSignalVordaneWellTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                   double &noiseSD, int &analysisBinTime, double &signal,
                                   QList<int> &eventPositions, DetectedDefects &defects,
                                   BrantixExtractedDEEPs &deeps, RawSignalCharateristics &rawStats);
    // Single-call twin: statistics go to legacyStats; one caller at a time.
    int extractSignalVordaneWell(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                 double &noiseSD, int &analysisBinTime, double &signal, QList<int> &eventPositions,
                                 DetectedDefects &defects, BrantixExtractedDEEPs &deeps);

    // Time-sliced driver, one slice, and the slice's single-call twin.
    int processVordaneRawBinsWorkerTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                      double &noiseSD, int &analysisBinTime, double &signal, double &eventThreshold,
                                      double &eventPhotons, QList<int> &eventPositions, QList<int> &list1,
                                      QList<int> &list2, DetectedDefects &defects, RawSignalCharateristics &rawStats);
    int processVordaneRawBinsTS(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                                double &noiseSD, int &analysisBinTime, double &signal, double &eventThreshold,
                                double &eventPhotons, QList<int> &eventPositions, QList<int> &list1,
                                QList<int> &list2, DetectedDefects &defects, RawSignalCharateristics &rawStats);
    int processVordaneRawBins(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                              double &noiseSD, int &analysisBinTime, double &signal, double &eventThreshold,
                              double &eventPhotons, QList<int> &eventPositions, QList<int> &list1, QList<int> &list2,
                              DetectedDefects &defects);

    bool CheckRebinAllowed(int acqBinTime, int targetBinTime);
    int groupSampleBins(const QList<ushort> &bins, int binTime, int groupTime, QList<ushort> &out);
    void CorrectDeadtime(const QList<ushort> &bins, QList<ushort> &corrected);

    // Multiscale sample preparation: base scale, dead time, defect removal.
    int prepareSampleBinForMultiscaleExtractionTS(const QList<ushort> &bins, int binTime, QList<int> &scales,
                                                  QList<ushort> &sampleBins, ushort &baseScale,
                                                  DetectedDefects &defects, RawSignalCharateristics &rawStats);
    int prepareSampleBinForMultiscaleExtraction(const QList<ushort> &bins, int binTime, QList<int> &scales,
                                                QList<ushort> &sampleBins, ushort &baseScale,
                                                DetectedDefects &defects);
    int detectMultiscaleDefects(const QList<ushort> &bins, int binTime, int reportBinTime, DetectedDefects &defects,
                                QList<ushort> &sampleBins);
    int detectDefectsForMultiscaleExtraction(const QList<ushort> &bins, int binTime, int reportBinTime,
                                             DetectedDefects &defects, QList<ushort> &sampleBins);
    int detectDefectsInRebinnedSample(const QList<ushort> &bins, int binTime, int reportBinTime,
                                      DetectedDefects &defects, QList<ushort> &sampleBins);
    int GetNumMSDefects(const DetectedDefects &defects);

    // Raw-signal statistics of the time-sliced path and its single-call twin.
    int VordaneRawSignalStatsTS(const QList<ushort> &series, int binTime, double eventPhotons, double noiseLevel,
                                double eventThreshold, const DetectedDefects &defects, int analysedBins,
                                RawSignalCharateristics &rawStats, QList<int> &eventPositions);
    int ComputeTimeBetweenEventsStat(QList<int> &eventPositions, double &meanTBE, int &allNearby, int &nearby);
    int VordaneRawSignalStats(const QList<ushort> &series, double eventPhotons, double noiseLevel,
                              const DetectedDefects &defects, int analysedBins);

    // Legacy single-scale path: keeps its statistics in legacyStats and may
    // rewrite the bin times of the shared AnalysisParams.
    int processTavenRawBins(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                            double &noiseSD, QList<double> &noiseLevels, double &deCount, double &dePhotons,
                            QList<int> &positions, double &epPhotons, double &deThreshold,
                            QList<double> &thresholds, DetectedDefects &defects);
    int processTavenRawBins(const QList<ushort> &bins, QList<ushort> &sampleBins, double &noiseLevel,
                            double &noiseSD, double &deCount, double &dePhotons, QList<int> &positions,
                            double &epPhotons, double &deThreshold, DetectedDefects &defects);
    void preprocessRawSampleBins(const QList<ushort> &bins, QList<ushort> &sampleBins, bool rebin);
    int estimateNoiseLevel(const QList<ushort> &bins, SampleType type, double &noiseLevel, double &noiseSD,
                           QList<double> &noiseLevels);
    int estimateNoiseLevel(const QList<ushort> &bins, SampleType type, const DetectedDefects &defects,
                           double &noiseLevel, double &noiseSD, QList<double> &noiseLevels);
    int detectMolecules(const QList<ushort> &bins, const DetectedDefects &defects, const QList<double> &noiseLevels,
                        double noise, double &deCount, double &dePhotons, double &epPhotons, QList<int> &positions,
                        double &deThreshold, QList<double> &thresholds);
    int detectDefects(const QList<ushort> &bins, double noise, DetectedDefects &defects);
    int GetNumDefects(const DetectedDefects &defects);

    int BrantixRawSignalStats(const QList<ushort> &bins, double dePhotons, double noise,
                              const QList<int> &positions, const DetectedDefects &defects);
    int CalculateLocalSNR(const QList<ushort> &bins, double noise, const QList<int> &positions,
                          const DetectedDefects &defects);

    // The three operations below change the processor's state (legacyStats,
    // fastNoise, through the legacy path also the bin times of the shared
    // AnalysisParams): one caller at a time per processor, and never beside
    // per-well processing on it. The legacy lock guards only the per-well
    // operation, not these.

    // Reads a legacy raw file (".pbc" anywhere in the path, any case) and
    // runs the legacy noise estimate, defect and event detection on its bins
    // as read. Messages go to standard output. 0, or -1 when the file cannot
    // be opened, read (also above 256 MiB) or parsed into bins; a path
    // without ".pbc" gives 0 and empty outputs without touching the disk.
    // The three reserved arguments are not written.
    int processBrantixRawFile(const QString &path, QList<ushort> &bins, double &reserved1, QList<double> &levels,
                              double &deThreshold, double &reserved2, double &dePhotons, QList<int> &positions,
                              double &reserved3);

    // Early-termination test on the counts acquired so far: at most one
    // evaluation per second of data, which appends its DE value and duration
    // to the caller's histories. True = stop the scan. The fast noise
    // estimator is on during the evaluation only.
    bool TerminateScanDataEarly(const QList<ushort> &bins, QList<double> &deHistory, QList<double> &timeHistory);
    // Replays a recorded scan through the test one second at a time from
    // 2 s on; usedBins and seconds describe the last evaluation (seconds 0
    // when none succeeded).
    bool SimulateEarlyTerminationOfWellScan(const QList<ushort> &bins, int &usedBins, double &seconds);

    AnalysisParams *params = nullptr;
    RawSignalCharateristics legacyStats;
    QMap<QString, buffer *> bufferMap;
    bool initialised = false;
    bool nivoSignalDetection = false;
    bool fastNoise = false;

private:
    int prepareSampleBins(const QList<ushort> &bins, int binTime, QList<int> &scales, QList<ushort> &sampleBins,
                          ushort &baseScale, DetectedDefects &defects, RawSignalCharateristics &stats,
                          const QString &scaleMessagePrefix);
    AnalysisParams privateParams(bool minimumFromConfig) const;

    // Serialises the legacy path of the per-well operation, which writes
    // legacyStats and may rewrite the shared bin times.
    std::mutex m_legacyMutex;

    Peakwise(const Peakwise &) = delete;
    Peakwise &operator=(const Peakwise &) = delete;
};
