#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

// One well record of an instrument raw-data file in memory: where the well
// sits, its focus and well-scan photon-count series and what the instrument
// recorded about the scan. A plain value; copies share the series' buffers.
class CFileWellResult
{
public:
    CFileWellResult() = default;
    CFileWellResult(const CFileWellResult &) = default;
    CFileWellResult &operator=(const CFileWellResult &) = default;
    virtual ~CFileWellResult();

    // One line for logs.
    QString toString() const;

    qint32 m_plateNumber = -1;
    qint32 m_wellNumber = -1;
    qint32 m_focusBinSizeMicroSeconds = 0;
    qint32 m_wellScanBinSizeMicroSeconds = 0;
    QList<quint16> m_focusBins;
    QList<quint16> m_wellScanBins;
    bool m_hasAlgResults = false;
    double m_temperatureC = 0.0;
    // As stored in the file; the writer computes its own.
    qint32 m_checksum = 0;
    qint32 m_outerFocusPeakMicroSteps = 0;
    double m_baselineNoise = 0.0;
    qint32 m_innerFocusPeakMicroSteps = 0;
    qint32 m_outerFocusPeakCounts = 0;
    qint32 m_plateTypeIndex = -1;
    qint32 m_plateStatus = 0;
    double m_plateTemperatureC = 0.0;
    QDateTime m_startTime;
    qint32 m_numTotalFailures = 0;
    qint32 m_numWellScanFailures = 0;
    qint32 m_numFocusFailures = 0;
    bool m_isExtendedScan = false;
};
