/*
 * Produces synthetic raw-data files for tests. A template test is built in memory and serialised
 * to XML for the "Template: " header line. Records get bins from makeSyntheticWell plus fixed
 * instrument fields. writeDxd passes the header and records to CRawDataBinaryFile in the order
 * open, writeHeader, one writeResult per record, flush and close, and stops at the first step that
 * fails. writeSyntheticDxd chains these steps for one spec.
 */
#include "SyntheticDxd.h"

#include "CAnalytes.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CRawDataBinaryFile.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestXmlStringWriter.h"
#include "CUserConfigurationFile.h"
#include "CWellLocation.h"

#include <QDateTime>
#include <QScopedPointer>

namespace TestSupport {

namespace {

int wellCount(CPlateData::PlateSize size)
{
    // Every size other than Plate384 counts as 96 wells.
    return size == CPlateData::Plate384 ? 384 : 96;
}

} // namespace

CTest *syntheticTemplateTest(const QList<CPlateData::PlateSize> &plates, bool isTemplate)
{
    // Created with null policy and configuration pointers; the caller takes ownership of the
    // returned raw pointer.
    auto *test = new CTest(QSharedPointer<SecurityPolicy>(), QSharedPointer<CInstrumentConfigurationFile>(),
                           QSharedPointer<CUserConfigurationFile>(), isTemplate);
    CPlates *list = test->plateList();
    for (int p = 0; p < plates.size(); ++p) {
        const int plate = list->add();
        list->changePlateSize(plate, plates.at(p));
        // Only the first plate gets the standard series.
        if (p == 0) {
            QList<CWellLocation> standards;
            for (int row = 0; row < 8; ++row)
                standards << CWellLocation(row, 0) << CWellLocation(row, 1);
            list->groupWells(plate, standards, CGroupData::StandardCurve,
                             CReplicateData(2, CReplicateData::Horizontal, 1000.0, CReplicateData::Descending, 3.0,
                                            false),
                             QStringLiteral("Std"));
        }
        QList<CWellLocation> unknowns;
        // Unknowns sit in column 5, rows A-D, with one group per plate named Unk1, Unk2 and so on.
        for (int row = 0; row < 4; ++row)
            unknowns << CWellLocation(row, 4);
        list->groupWells(plate, unknowns, CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk%1").arg(p + 1));
    }
    return test;
}

QString syntheticTemplateXml(const QList<CPlateData::PlateSize> &plates)
{
    // The scoped pointer deletes the template test once its XML has been written.
    QScopedPointer<CTest> test(syntheticTemplateTest(plates, true));
    QString xml;
    CTestXmlStringWriter writer(&xml);
    writer.save(*test, false);
    return xml;
}

QStringList syntheticHeaderLines(const SyntheticRunSpec &spec)
{
    QStringList lines = spec.extraHeaderLines;
    if (spec.includeTemplate) {
        lines << QStringLiteral("Template: ") + syntheticTemplateXml(spec.plates);
    }
    // A null string leaves the line out, while an empty one still writes "PlateTypes: ".
    if (!spec.plateTypes.isNull())
        lines << QStringLiteral("PlateTypes: ") + spec.plateTypes;
    return lines;
}

CFileWellResult syntheticRecord(int plate, int well, const QList<quint16> &bins, int recordIndex)
{
    CFileWellResult record;
    record.m_plateNumber = plate;
    record.m_wellNumber = well;
    record.m_focusBinSizeMicroSeconds = 100;
    for (int i = 0; i < 32; ++i)
        record.m_focusBins << quint16(100 + (i * 37 + recordIndex) % 50);
    record.m_wellScanBinSizeMicroSeconds = 10;
    record.m_wellScanBins = bins;
    record.m_temperatureC = 22.5;
    record.m_outerFocusPeakMicroSteps = 1500 + recordIndex;
    record.m_innerFocusPeakMicroSteps = 900 - recordIndex;
    record.m_outerFocusPeakCounts = 4000 + recordIndex;
    record.m_baselineNoise = 0.25;
    record.m_plateTypeIndex = 0;
    record.m_plateTemperatureC = 24.0;
    // Each record starts one second after the one before it.
    record.m_startTime = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC).addSecs(recordIndex);
    return record;
}

QList<CFileWellResult> syntheticRecords(const SyntheticRunSpec &spec)
{
    QList<CFileWellResult> records;
    int plate = 0;
    int well = 0;
    for (int k = 0; k < spec.wells; ++k) {
        SyntheticWellSpec wellSpec;
        wellSpec.seed = spec.seed;
        wellSpec.seconds = spec.seconds;
        wellSpec.lambda = spec.lambda;
        // With no rates, every well is background only. Otherwise the rates cycle, so record 9
        // gets the second rate, 100 by default.
        wellSpec.eventsPerSecond = spec.eventRates.isEmpty() ? 0.0 : spec.eventRates.at(k % spec.eventRates.size());
        const SyntheticWell synthetic = makeSyntheticWell(wellSpec);
        CFileWellResult record = syntheticRecord(plate, well, synthetic.bins, k);
        // Overrides the plate type index of 0 set by syntheticRecord with the record's plate.
        record.m_plateTypeIndex = plate;
        records << record;
        // Wraps at each plate's well count. With one 96-well plate, record 96 starts again at
        // plate 0, well 0. A plate missing from the list counts as 96 wells, and an empty list
        // keeps plate 0.
        if (++well >= wellCount(spec.plates.value(plate, CPlateData::Plate96))) {
            well = 0;
            plate = (plate + 1) % qMax(1, int(spec.plates.size()));
        }
    }
    return records;
}

bool writeDxd(const QString &path, const QStringList &headerLines, const QList<CFileWellResult> &records,
              QString *error)
{
    CRawDataBinaryFile file;
    // When error is given, it receives the name of the failed step and the file's last error code.
    const auto fail = [&file, error](const char *what) {
        if (error)
            *error = QStringLiteral("%1 failed with code %2").arg(QLatin1String(what)).arg(file.lastError());
        return false;
    };
    if (!file.open(path, CRawDataBinaryFile::Write))
        return fail("open");
    if (!file.writeHeader(headerLines))
        return fail("writeHeader");
    for (const CFileWellResult &record : records) {
        // Each record is written with a one-line "Well: n" header holding its well number.
        if (!file.writeResult({QStringLiteral("Well: %1").arg(record.m_wellNumber)}, record))
            return fail("writeResult");
    }
    if (!file.flush())
        return fail("flush");
    file.close();
    return true;
}

bool writeSyntheticDxd(const QString &path, const SyntheticRunSpec &spec, QString *error)
{
    return writeDxd(path, syntheticHeaderLines(spec), syntheticRecords(spec), error);
}

} // namespace TestSupport
