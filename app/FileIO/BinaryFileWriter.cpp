/*
 * Writes a test, with or without its well results, as a binary file: a fixed preamble, a
 * checksummed header block, then a sequence of records. Each record carries a byte size, a record
 * id, the values serialised by BinaryFileFormat and a CRC-16 of those values. save() drives the
 * whole write, and each write* method gathers one part of the test into QVariant lists for
 * writeListRecord(), which checks their types against the format's rules before writing. The
 * stream's status is the shared error state: once one record fails, every later writeListRecord()
 * call returns without writing, so m_lastError keeps the first cause.
 */
#include "BinaryFileWriter.h"

#include "BinaryFileFormat.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "InfoItem.h"
#include "MeasuredValue.h"
#include "QAuditTrail.h"

#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QMap>

namespace BFF = BinaryFileFormat;

// Written first, as a qint32, ahead of VERSION and a zero byte.
const quint32 BinaryFileWriter::MAGIC_NUMBER = 0x53454121;
const qint8 BinaryFileWriter::VERSION = 1;

namespace {

// Starts a per-well record with the plate index at position 0 and the analyte index at position 1,
// reserving room for the values that follow. Raw-signal callers pass one more than the well count,
// because a name goes in front of their values.
QList<QVariant> perWellRecord(int plateIndex, int analyteIndex, qsizetype wells)
{
    QList<QVariant> values;
    values.reserve(wells + 2);
    values << plateIndex << analyteIndex;
    return values;
}

} // namespace

BinaryFileWriter::BinaryFileWriter(QIODevice *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
}

BinaryFileWriter::~BinaryFileWriter() = default;

// Returns false with m_lastError set when there is no test or device, when the device cannot be
// opened, or when any record fails; whatever was written before the failure stays on the device.
bool BinaryFileWriter::save(CTest *test, bool results)
{
    m_lastError.clear();
    if (!test || !m_device || !m_device->open(QIODevice::ReadWrite)) {
        m_lastError = tr("The file could not be opened for writing.");
        return false;
    }
    // This must be set before any record is written, since allowsValues() uses it to find where a
    // standard-curve record's fit options end.
    m_analyteCount = test->analyteList()->size();

    QDataStream stream(m_device);
    stream.setVersion(BFF::STREAM_VERSION);
    stream << qint32(MAGIC_NUMBER) << VERSION << qint8(0);

    // The header block is serialised to memory first, because its checksum has to be written ahead
    // of it.
    QByteArray block;
    {
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
        QDataStream blockStream(&buffer);
        blockStream.setVersion(BFF::STREAM_VERSION);
        blockStream << test->secure() << test->isTemplate() << test->dataSourceName()
                    << qint32(test->analyteList()->size()) << qint32(test->plateList()->size())
                    << qint32(test->experimentList()->size());
    }
    // The CRC is unsigned; the cast to qint16 only stores its 16 bits in a signed field.
    stream << qint16(BFF::checksum(block));
    // This is the offset just past the block: pos() is where this qint32 starts, so pos + 4 is
    // where the block starts. For example, pos 8 and a 40-byte block give 8 + 40 + 4 = 52.
    stream << qint32(m_device->pos() + block.size() + 4);
    stream.writeRawData(block.constData(), int(block.size()));

    // Records go out in this order, and EndOfFile comes last.
    writeTestInfo(stream, test);
    writeAuditTrail(stream, test);
    writeAnalyteData(stream, test);
    writePlateData(stream, test);
    writeWellData(stream, test, results);
    writeExperimentData(stream, test);
    writeEndOfFile(stream);

    // A failing record has already set its own message; the general text covers a failure that the
    // stream itself reported.
    if (stream.status() != QDataStream::Ok) {
        if (m_lastError.isEmpty())
            m_lastError = tr("The test could not be written.");
        return false;
    }
    return true;
}

QString BinaryFileWriter::lastError() const
{
    return m_lastError;
}

// Record 22 holds the item count, then three values per item: key, type number, and values as a
// string list. allowedTypes() checks them by (position - 1) modulo HEADER_ITEM_VALUES, so two
// items make 1 + 6 = 7 values.
void BinaryFileWriter::writeTestInfo(QDataStream &stream, CTest *test) const
{
    const QList<InfoItem> header = test->dataFileHeader();
    QList<QVariant> items;
    items.reserve(1 + header.size() * BFF::HEADER_ITEM_VALUES);
    items << int(header.size());
    for (const InfoItem &item : header)
        items << item.key() << int(item.type()) << QStringList(item.values());
    writeListRecord(stream, BFF::DataFileHeader, items);

    writeListRecord(stream, BFF::DataFilePath, {test->dataFilePath()});
    writeListRecord(stream, BFF::ExecutedOn, {test->executedOn()});
    writeListRecord(stream, BFF::ExecutedBy, {test->executedBy()});
    writeListRecord(stream, BFF::SerialNumber, {test->serialNumber()});
    writeListRecord(stream, BFF::InstrumentVersion, {test->instrumentVersion()});
    writeListRecord(stream, BFF::AnalysisVersion, {test->analysisVersion()});
}

// Record 23 holds the message count, then eight values per message. The time must be a date-time
// and the signature flag a bool; before and after may hold any supported type, and the other five
// values must be strings.
void BinaryFileWriter::writeAuditTrail(QDataStream &stream, CTest *test) const
{
    const QList<CAuditMessage> messages = test->auditTrail()->messages();
    QList<QVariant> values;
    values.reserve(1 + messages.size() * BFF::AUDIT_ENTRY_VALUES);
    values << int(messages.size());
    for (const CAuditMessage &message : messages) {
        values << message.userId() << message.time() << message.entity() << message.description()
               << message.before() << message.after() << message.hostName() << message.hasSignature();
    }
    writeListRecord(stream, BFF::AuditTrail, values);
}

// Each analyte property gets its own record, with one value per analyte in list order; a null
// entry is skipped.
void BinaryFileWriter::writeAnalyteData(QDataStream &stream, CTest *test) const
{
    const CAnalytes *analytes = test->analyteList();
    QList<QVariant> names, units, markers, precisions, originalNames;
    for (int i = 0; i < analytes->size(); ++i) {
        const CAnalyteData *analyte = analytes->at(i);
        if (!analyte)
            continue;
        names << analyte->name();
        units << analyte->units();
        markers << analyte->markerNumber();
        precisions << analyte->precision();
        originalNames << analyte->originalName();
    }
    writeListRecord(stream, BFF::AnalyteNames, names);
    writeListRecord(stream, BFF::AnalyteUnits, units);
    writeListRecord(stream, BFF::AnalyteMarkerNumbers, markers);
    writeListRecord(stream, BFF::AnalytePrecisions, precisions);
    writeListRecord(stream, BFF::AnalyteOriginalNames, originalNames);
}

// Plate records hold one value per plate in list order. After them comes one Group record for each
// group of each plate, then quadrant names for 384-well plates only.
void BinaryFileWriter::writePlateData(QDataStream &stream, CTest *test) const
{
    const CPlates *plates = test->plateList();
    QList<QVariant> names, creators, creationTimes, descriptions, wellCounts;
    for (int i = 0; i < plates->size(); ++i) {
        const CPlateData *plate = plates->at(i);
        names << plate->name();
        creators << plate->createdBy();
        creationTimes << plate->createdOn();
        descriptions << plate->description();
        wellCounts << plate->numWells();
    }
    writeListRecord(stream, BFF::PlateNames, names);
    writeListRecord(stream, BFF::PlateCreators, creators);
    writeListRecord(stream, BFF::PlateCreationTimes, creationTimes);
    writeListRecord(stream, BFF::PlateDescriptions, descriptions);
    writeListRecord(stream, BFF::PlateWellCounts, wellCounts);

    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        const QList<CWellLocation> locations = plate->locations();
        QHash<CWellLocation, int> indexOf;
        // The hash is filled from the last well back, so where a location repeats, its lowest
        // index wins. A group member missing from the list is written as -1.
        for (int w = int(locations.size()) - 1; w >= 0; --w)
            indexOf.insert(locations.at(w), w);

        const QList<CGroupData> groups = plate->groups();
        for (const CGroupData &group : groups) {
            const QList<CWellLocation> members = plate->wellsForGroup(group);
            QList<QVariant> values;
            values.reserve(4 + 2 * members.size());
            // The layout is plate index, group name, group type, member count n, then n well
            // indices and n replicate groups. Only position 1 may be a string, so a group of two
            // members holds 4 + 2 + 2 = 8 values.
            values << p << group.name() << int(group.type()) << int(members.size());
            for (const CWellLocation &member : members)
                values << indexOf.value(member, -1);
            for (const CWellLocation &member : members)
                values << plate->wellAt(member).replicateGroup();
            writeListRecord(stream, BFF::Group, values);
        }
    }

    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        if (plate->plateSize() != CPlateData::Plate384)
            continue;
        writeListRecord(stream, BFF::QuadrantNames,
                        {p, plate->quad1Name(), plate->quad2Name(), plate->quad3Name(), plate->quad4Name()});
    }
}

// For each plate, the wells are taken in locations() order, and that order gives each well its
// position in every per-well record: position 2 + w, or 3 + w in raw-signal records.
void BinaryFileWriter::writeWellData(QDataStream &stream, CTest *test, bool results) const
{
    const CPlates *plates = test->plateList();
    const CAnalytes *analytes = test->analyteList();
    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        const QList<CWellLocation> locations = plate->locations();
        QList<CWellData> wells;
        wells.reserve(locations.size());
        for (const CWellLocation &location : locations)
            wells.append(plate->wellAt(location));
        const qsizetype count = wells.size();

        QList<QVariant> sampleIds;
        sampleIds.reserve(count + 1);
        sampleIds << p;
        for (const CWellData &well : wells)
            sampleIds << well.sampleID();
        QList<QVariant> runStatuses;
        runStatuses.reserve(count + 1);
        runStatuses << p;
        for (const CWellData &well : wells)
            runStatuses << int(well.getRunStatus());

        // Sample IDs and run statuses do not depend on the analyte; without
        // analytes they are still written once, or they would be lost.
        if (analytes->size() == 0) {
            if (results)
                writeListRecord(stream, BFF::RunStatuses, runStatuses);
            writeListRecord(stream, BFF::SampleIds, sampleIds);
            continue;
        }

        for (int a = 0; a < analytes->size(); ++a) {
            const int analyteId = analytes->idAt(a);
            // With results, each plate and analyte gets four records plus one raw-signal record
            // per signal name. The run statuses and sample IDs are the same for every analyte, yet
            // they are repeated for each one.
            if (results) {
                QList<QVariant> responses = perWellRecord(p, a, count);
                QList<QVariant> outliers = perWellRecord(p, a, count);
                QList<QVariant> reasons = perWellRecord(p, a, count);
                QMap<QString, QList<QVariant>> rawValues;
                for (qsizetype w = 0; w < count; ++w) {
                    const CWellData &well = wells.at(w);
                    responses << well.response(analyteId);
                    outliers << well.isOutlier(analyteId);
                    reasons << well.getOutlierReason(analyteId);
                    // Raw values are gathered per signal name in a sorted map, so their records go
                    // out ordered by name. Each record is prefilled with an absent value for every
                    // well, then filled in where a well reports that name.
                    well.visitRawSignalValues(analyteId, [&](const QString &name, double value) {
                        auto record = rawValues.find(name);
                        if (record == rawValues.end()) {
                            // A well without the name has no value for it:
                            // absent (NaN), as the reader takes it, not 0.
                            QList<QVariant> values = perWellRecord(p, a, count + 1);
                            values << name;
                            for (qsizetype i = 0; i < count; ++i)
                                values << MeasuredValue::absent();
                            record = rawValues.insert(name, values);
                        }
                        (*record)[3 + w] = value;
                    });
                }
                writeListRecord(stream, BFF::Responses, responses);
                writeListRecord(stream, BFF::OutlierFlags, outliers);
                writeListRecord(stream, BFF::OutlierReasons, reasons);
                writeListRecord(stream, BFF::RunStatuses, runStatuses);
                for (const QList<QVariant> &values : std::as_const(rawValues))
                    writeListRecord(stream, BFF::RawSignalValues, values);
            }

            // Concentrations, dilution factors and sample IDs are written whether or not results
            // are included.
            QList<QVariant> concentrations = perWellRecord(p, a, count);
            QList<QVariant> dilutions = perWellRecord(p, a, count);
            for (const CWellData &well : wells) {
                concentrations << well.expectedConcentration(analyteId);
                dilutions << well.dilutionFactor(analyteId);
            }
            writeListRecord(stream, BFF::ExpectedConcentrations, concentrations);
            writeListRecord(stream, BFF::DilutionFactors, dilutions);
            writeListRecord(stream, BFF::SampleIds, sampleIds);
        }
    }
}

// Experiment records hold one value per experiment. After them comes one StandardCurve record for
// each curve of each experiment whose standard is a group of this test.
void BinaryFileWriter::writeExperimentData(QDataStream &stream, CTest *test) const
{
    const CExperiments *experiments = test->experimentList();
    QList<QVariant> names, creators, creationTimes, descriptions, types;
    for (int i = 0; i < experiments->size(); ++i) {
        const CExperimentData *experiment = experiments->at(i);
        names << experiment->name();
        creators << experiment->createdBy();
        creationTimes << experiment->createdOn();
        descriptions << experiment->description();
        types << int(experiment->type());
    }
    writeListRecord(stream, BFF::ExperimentNames, names);
    writeListRecord(stream, BFF::ExperimentCreators, creators);
    writeListRecord(stream, BFF::ExperimentCreationTimes, creationTimes);
    writeListRecord(stream, BFF::ExperimentDescriptions, descriptions);
    writeListRecord(stream, BFF::ExperimentTypes, types);

    const QList<QString> localGroups = test->plateList()->localGroupNames();
    const CAnalytes *analytes = test->analyteList();
    for (int e = 0; e < experiments->size(); ++e) {
        const CExperimentData *experiment = experiments->at(e);
        const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
        // Only written curves are counted, so position 1 runs 0, 1, 2 without gaps for the curves
        // that were skipped.
        int written = 0;
        for (int c = 0; c < curves.size(); ++c) {
            const CExperimentCurveItem &curve = curves.at(c);
            // Curves on groups of other tests cannot be restored from this file.
            if (!localGroups.contains(curve.standardName()))
                continue;
            const QList<QString> sampleGroups = experiment->sampleGroups(c);
            // The reader takes one colour per sample group; a longer list
            // would not be a file it reads.
            const QList<QColor> colors = experiment->sampleGroupColors(c).mid(0, sampleGroups.size());
            QList<QVariant> values;
            // The layout is experiment, curve index, standard name, colour, one fit per analyte,
            // the group count k, k names, then up to k colours. For example, with 2 analytes and 3
            // groups, the fits sit at positions 4–5, the count at 6, the names at 7–9 and the
            // colours at 10–12.
            values << e << written << curve.standardName() << experiment->colorForStandardCurve(c);
            const CCurveFitMap fit = curve.fit();
            for (int a = 0; a < analytes->size(); ++a)
                values << int(fit.curveFit(analytes->idAt(a)));
            // The count must be a qlonglong: curveTypes() allows only that type at position 4 +
            // analyteCount, and reads the value to tell names from colours.
            values << qlonglong(sampleGroups.size());
            for (const QString &name : sampleGroups)
                values << name;
            for (const QColor &color : colors)
                values << color;
            writeListRecord(stream, BFF::StandardCurve, values);
            ++written;
        }
    }
}

// allowedTypes() allows no type for EndOfFile, so this record can only be empty.
void BinaryFileWriter::writeEndOfFile(QDataStream &stream) const
{
    writeListRecord(stream, BFF::EndOfFile, {});
}

// Gives the byte size and checksum that writeListRecord() writes for these values, taken from the
// same serialisation.
QPair<int, quint16> BinaryFileWriter::calculateSizeAndCrc(const QList<QVariant> &values) const
{
    const QByteArray bytes = BFF::serializeValues(values);
    return {int(bytes.size()), BFF::checksum(bytes)};
}

// A record is its byte size, its id, the serialised values, and the CRC-16 of those bytes as a
// qint16. The size and checksum cover only the values, not the id.
void BinaryFileWriter::writeListRecord(QDataStream &stream, unsigned int id, const QList<QVariant> &values) const
{
    // Skipping every record after a failure keeps the first message in m_lastError.
    if (stream.status() != QDataStream::Ok)
        return;
    // Refusing here keeps the writer from producing a record that the type check in readValues()
    // would reject on reading.
    if (!BFF::allowsValues(qint32(id), values, m_analyteCount)) {
        m_lastError = tr("Record %1 holds a value the file format cannot store.").arg(id);
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    bool ok = false;
    const QByteArray bytes = BFF::serializeValues(values, &ok);
    if (!ok) {
        m_lastError = tr("Record %1 could not be written.").arg(id);
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    // The values go out as serialised once: the same bytes the checksum covers.
    stream << qint32(bytes.size()) << qint32(id);
    stream.writeRawData(bytes.constData(), int(bytes.size()));
    stream << qint16(BFF::checksum(bytes));
}
