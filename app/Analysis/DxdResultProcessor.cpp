/*
 * Turns one well record of a raw-data file into a response plus a map of named raw-signal values,
 * then writes them into the test's plates. processResult first inflates the record's compressed
 * blocks when the second constructor supplied them. It then passes the well-scan bins to the
 * Peakwise processor through computeResponseFromBins and adds the record's own scan, focus,
 * temperature and failure figures to the map. updateTestWithResult must come after processResult,
 * because it reads only the stored response, values and status; it marks the well failed when
 * nothing was scanned or the library refused it.
 */
#include "DxdResultProcessor.h"

#include "CPlateData.h"
#include "CPlates.h"
#include "CRawDataBinaryFile.h"
#include "CTest.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "Peakwise.h"

#include <QDebug>

#include <cmath>

namespace {

// Fills the six statistic keys. It runs once with default statistics so every key exists even when
// the bins are empty or there is no processor, and again with the library's figures, which
// overwrite them.
void enterStatistics(QMap<QString, double> &values, const RawSignalCharateristics &stats)
{
    DxdResultProcessor::addRawSignalValue(values, QStringLiteral("SNR"), stats.snr);
    DxdResultProcessor::addRawSignalValue(values, QStringLiteral("Avg Ph/RE"), stats.photonsPerEvent);
    DxdResultProcessor::addRawSignalValue(values, QStringLiteral("Noise StdDev"), stats.noiseStdDev);
    DxdResultProcessor::addRawSignalValue(values, QStringLiteral("TP/sec"), stats.photonRate);
    DxdResultProcessor::addRawSignalValue(values, QStringLiteral("Defect Bins"), stats.defectBins);
    DxdResultProcessor::addRawSignalValue(values, QStringLiteral("Defect Score"), stats.defectScore);
}

} // namespace

DxdResultProcessor::DxdResultProcessor(QSharedPointer<Peakwise> processor, CFileWellResult record,
                                       const QString &plateType)
    : m_record(record)
    , m_processor(processor)
    , m_plateType(plateType)
{
}

DxdResultProcessor::DxdResultProcessor(QSharedPointer<Peakwise> processor, CFileWellResult record,
                                       const QString &plateType, const QByteArray &focusBlock,
                                       const QByteArray &wellScanBlock)
    : m_record(record)
    , m_processor(processor)
    , m_plateType(plateType)
    , m_focusBlock(focusBlock)
    , m_wellScanBlock(wellScanBlock)
    , m_blocksPending(true)
{
}

void DxdResultProcessor::addRawSignalValue(QMap<QString, double> &values, const QString &name, double value)
{
    // NaN and infinity are stored as 0.0, so readers of the map never meet them. insert replaces
    // an existing key, so the last call for a name wins.
    values.insert(name, std::isfinite(value) ? value : 0.0);
}

ResponseCalculation DxdResultProcessor::computeResponseFromBins(const SampleBins &bins, int binTimeMicroSeconds)
{
    ResponseCalculation calculation;
    enterStatistics(calculation.rawSignalValues, RawSignalCharateristics());
    // With no bins the result stays invalid with status 0, and only the zeroed statistics are
    // filled in.
    if (bins.isEmpty())
        return calculation;
    // The product is taken in 64 bits so long series cannot overflow int; for example, 120000 bins
    // of 500 µs give 60 seconds.
    calculation.scanTimeSeconds = double(qint64(bins.size()) * qint64(binTimeMicroSeconds)) / 1000000.0;

    QList<ushort> sampleBins;
    double noiseSD = 0.0;
    int analysisBinTime = 0;
    double signal = 0.0;
    QList<int> eventPositions;
    BrantixExtractedDEEPs deeps;
    RawSignalCharateristics stats;
    if (m_processor) {
        calculation.status =
            m_processor->extractSignalVordaneWellTS(bins, sampleBins, calculation.noise, noiseSD, analysisBinTime,
                                                    signal, eventPositions, calculation.defects, deeps, stats);
    } else {
        // Without a processor, status -1 makes updateTestWithResult mark the well failed, and the
        // statistics stay default-constructed.
        calculation.status = -1;
    }
    calculation.response = deeps.DEs;
    enterStatistics(calculation.rawSignalValues, stats);
    // The defect ratio is kept only when the library reported event positions; otherwise it stays
    // 0.0.
    if (!deeps.dePositions.isEmpty()) {
        calculation.defectRatio = stats.defectRatio;
        qDebug().noquote() << QStringLiteral("CurveFittingApi::computeResponse - defectRatio   ")
                                  + QString::number(calculation.defectRatio, 'g', 6);
    }
    // valid is set even when the library refused the well; only status tells success from refusal.
    calculation.valid = true;
    return calculation;
}

void DxdResultProcessor::processResult()
{
    // The flag is cleared first so a second call does not decode again, and the blocks are freed
    // once inflated. On a decode error the method returns with the response at 0, the values empty
    // and status 0, and only fileError shows the failure.
    if (m_blocksPending) {
        m_blocksPending = false;
        m_fileError = CRawDataBinaryFile::decodeBlocks(m_record, m_focusBlock, m_wellScanBlock);
        m_focusBlock.clear();
        m_wellScanBlock.clear();
        if (m_fileError != CRawDataBinaryFile::NoError)
            return;
    }
    const ResponseCalculation calculation =
        computeResponseFromBins(m_record.m_wellScanBins, m_record.m_wellScanBinSizeMicroSeconds);
    m_status = calculation.status;
    m_response = calculation.response;
    m_rawSignalValues = calculation.rawSignalValues;

    const CFileWellResult &r = m_record;
    // These entries are added after the calculation's map is copied in, so they overwrite any key
    // of the same name.
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Response"), m_response);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Noise"), calculation.noise);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Defects"), calculation.defectRatio);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Scan Time (sec)"),
                      double(qint64(r.m_wellScanBins.size()) * qint64(r.m_wellScanBinSizeMicroSeconds)) / 1000000.0);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Temp."), r.m_temperatureC);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Focus Inner"), r.m_innerFocusPeakMicroSteps);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Focus Outer"), r.m_outerFocusPeakMicroSteps);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Focus Peaks"), r.m_outerFocusPeakCounts);
    // The start time is stored in whole seconds, because integer division drops the milliseconds
    // (1500 ms gives 1). When the time is invalid, the key is left out.
    if (r.m_startTime.isValid())
        addRawSignalValue(m_rawSignalValues, QStringLiteral("Start Time"),
                          double(r.m_startTime.toMSecsSinceEpoch() / 1000));
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Errors (Focus)"), r.m_numFocusFailures);
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Errors (Well)"), r.m_numWellScanFailures);
    // Errors not counted as focus or well-scan failures, worked out in 64 bits; for example, 5
    // total, 2 well and 1 focus give 2.
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Errors (Other)"),
                      double(qint64(r.m_numTotalFailures) - r.m_numWellScanFailures - r.m_numFocusFailures));
    addRawSignalValue(m_rawSignalValues, QStringLiteral("Scan Mode"), r.m_isExtendedScan ? 1.0 : 0.0);
}

void DxdResultProcessor::updateTestWithResult(QSharedPointer<CTest> test) const
{
    CPlates *plates = test->plateList();
    // The record's plate number is an index into the plate list and is mapped to an id. A well
    // whose plate has no data is skipped without notice.
    const int plateId = plates->idAt(m_record.m_plateNumber);
    const CPlateData *plate = plates->plate(plateId);
    if (!plate)
        return;
    const CWellLocation location = plate->wellLocationAt(m_record.m_wellNumber);
    qDebug().noquote() << m_record.m_plateNumber << m_record.m_wellNumber << location.toString()
                       << QString::number(m_response, 'g', 6);

    plates->setResponse(plateId, location, m_response, -1);
    plates->setRawSignalValues(plateId, location, m_rawSignalValues, -1);
    // The well-level copies that the flag rules and views read.
    plates->setNoise(plateId, location, m_rawSignalValues.value(QStringLiteral("Noise")));
    plates->setDefectsPerDe(plateId, location, m_rawSignalValues.value(QStringLiteral("Defects")));
    plates->setScanTimeSeconds(plateId, location, m_rawSignalValues.value(QStringLiteral("Scan Time (sec)")));

    const bool scanned = !m_record.m_wellScanBins.isEmpty();
    // An empty scan leaves status 0, so the warning fires only for wells that were scanned and
    // refused. Both cases still count as failed.
    const bool failed = !scanned || m_status != 0;
    if (scanned && m_status != 0)
        qWarning().noquote() << QStringLiteral("Wellscan of plate %1, well %2 failed with code %3")
                                    .arg(m_record.m_plateNumber)
                                    .arg(m_record.m_wellNumber)
                                    .arg(m_status);
    plates->setRunStatus(plateId, location, failed ? CWellData::ScanFailed : CWellData::RunWithResults);
    if (failed) {
        // Failed wells are flagged as outliers with a fixed reason, so the flag rules and views
        // can exclude them.
        plates->setOutlier(plateId, location, true, -1);
        plates->setOutlierReason(plateId, location, QStringLiteral("Wellscan Failed"), -1);
    }
    // Each well's update sets the plate's type name again, so the last record written decides it.
    plates->setTypeName(plateId, m_plateType);
}
