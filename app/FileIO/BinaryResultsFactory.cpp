#include "BinaryResultsFactory.h"

#include "BinaryFileFormat.h"
#include "BinaryFileWriter.h"
#include "BinaryRecordOrder.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "ImportedNames.h"
#include "InfoItem.h"
#include "SecurityPolicy.h"
#include "TestLimits.h"

#include <QColor>
#include <QDataStream>
#include <QDebug>
#include <QGuiApplication>
#include <QIODevice>

namespace BFF = BinaryFileFormat;

namespace {

// Applies the records of one file to the test being built, checking every
// count and index against the items the header created and the wells the
// plates have when the record comes.
class RecordApplier
{
public:
    explicit RecordApplier(CTest *test)
        : m_test(test)
        , m_analytes(test->analyteList())
        , m_plates(test->plateList())
        , m_experiments(test->experimentList())
    {
    }

    // False when the record breaks its layout: the file is corrupt.
    bool apply(qint32 id, const QList<QVariant> &values);
    // The names that had to change to be kept, one line each.
    QStringList nameWarnings() const { return m_names.warnings(); }

private:
    template <typename Apply>
    bool perItem(const CTestDataManager *manager, const QList<QVariant> &values, Apply apply);
    // lead: the values before the wells' (plate index, analyte index, name).
    template <typename Apply>
    bool perWell(const QList<QVariant> &values, int lead, bool withAnalyte, Apply apply);
    bool singleValue(const QList<QVariant> &values, void (CTest::*setter)(const QString &));
    bool group(const QList<QVariant> &values);
    bool standardCurve(const QList<QVariant> &values);
    bool dataFileHeader(const QList<QVariant> &values);
    bool auditTrail(const QList<QVariant> &values);
    bool quadrantNames(const QList<QVariant> &values);

    static bool index(const QVariant &value, int size, int &index);

    CTest *m_test;
    CAnalytes *m_analytes;
    CPlates *m_plates;
    CExperiments *m_experiments;
    ImportedNames m_names;
};

bool RecordApplier::index(const QVariant &value, int size, int &index)
{
    index = value.toInt();
    return index >= 0 && index < size;
}

template <typename Apply>
bool RecordApplier::perItem(const CTestDataManager *manager, const QList<QVariant> &values, Apply apply)
{
    if (values.size() > manager->size())
        return false;
    for (int i = 0; i < values.size(); ++i)
        apply(manager->idAt(i), values.at(i));
    return true;
}

template <typename Apply>
bool RecordApplier::perWell(const QList<QVariant> &values, int lead, bool withAnalyte, Apply apply)
{
    // Nothing but the leading values: nothing to do.
    if (values.size() <= lead)
        return true;
    int plateIndex = 0;
    if (!index(values.at(0), m_plates->size(), plateIndex))
        return false;
    int analyteId = -1;
    if (withAnalyte) {
        int analyteIndex = 0;
        if (!index(values.at(1), m_analytes->size(), analyteIndex))
            return false;
        analyteId = m_analytes->idAt(analyteIndex);
    }
    const int plateId = m_plates->idAt(plateIndex);
    const QList<CWellLocation> locations = m_plates->at(plateIndex)->locations();
    const qsizetype wells = values.size() - lead;
    if (wells > locations.size())
        return false;
    for (qsizetype w = 0; w < wells; ++w)
        apply(plateId, locations.at(w), values.at(lead + w), analyteId);
    return true;
}

bool RecordApplier::singleValue(const QList<QVariant> &values, void (CTest::*setter)(const QString &))
{
    if (values.size() != 1)
        return false;
    (m_test->*setter)(values.first().toString());
    return true;
}

bool RecordApplier::apply(qint32 id, const QList<QVariant> &values)
{
    CAnalytes *analytes = m_analytes;
    CPlates *plates = m_plates;
    CExperiments *experiments = m_experiments;

    switch (id) {
    case BFF::AnalyteNames:
        // Stored names win over the default names the items got, whatever
        // they collide with, or names would be swapped or lost.
        return perItem(analytes, values,
                       [&](int item, const QVariant &v) { analytes->rename(item, m_names.take(v.toString()), true); });
    case BFF::AnalyteUnits:
        return perItem(analytes, values,
                       [&](int item, const QVariant &v) { analytes->setUnits(item, m_names.take(v.toString())); });
    case BFF::AnalyteMarkerNumbers:
        return perItem(analytes, values,
                       [&](int item, const QVariant &v) { analytes->setMarkerNumber(item, v.toInt()); });
    case BFF::AnalytePrecisions:
        return perItem(analytes, values, [&](int item, const QVariant &v) { analytes->setPrecision(item, v.toInt()); });
    case BFF::AnalyteOriginalNames:
        return perItem(analytes, values,
                       [&](int item, const QVariant &v) {
                           analytes->setOriginalName(item, m_names.take(v.toString()));
                       });
    case BFF::PlateNames:
        return perItem(plates, values,
                       [&](int item, const QVariant &v) { plates->rename(item, m_names.take(v.toString()), true); });
    case BFF::PlateCreators:
        return perItem(plates, values, [&](int item, const QVariant &v) { plates->setCreatedBy(item, v.toString()); });
    case BFF::PlateCreationTimes:
        return perItem(plates, values,
                       [&](int item, const QVariant &v) { plates->setCreatedOn(item, v.toDateTime()); });
    case BFF::PlateDescriptions:
        return perItem(plates, values,
                       [&](int item, const QVariant &v) { plates->changeDescription(item, v.toString()); });
    case BFF::PlateWellCounts:
        return perItem(plates, values, [&](int item, const QVariant &v) {
            plates->changePlateSize(item, v.toInt() == 384 ? CPlateData::Plate384 : CPlateData::Plate96);
        });
    case BFF::Group:
        return group(values);
    case BFF::Responses:
        return perWell(values, 2, true, [&](int plate, const CWellLocation &well, const QVariant &v, int analyte) {
            plates->setResponse(plate, well, v.toDouble(), analyte);
        });
    case BFF::ExpectedConcentrations:
        return perWell(values, 2, true, [&](int plate, const CWellLocation &well, const QVariant &v, int analyte) {
            plates->setExpectedConcentration(plate, well, v.toDouble(), analyte);
        });
    case BFF::DilutionFactors:
        return perWell(values, 2, true, [&](int plate, const CWellLocation &well, const QVariant &v, int analyte) {
            plates->setDilutionFactor(plate, well, v.toDouble(), analyte);
        });
    case BFF::SampleIds:
        return perWell(values, 1, false, [&](int plate, const CWellLocation &well, const QVariant &v, int) {
            plates->setSampleId(plate, well, m_names.take(v.toString()));
        });
    case BFF::RawSignalValues: {
        if (values.size() < 3)
            return true;
        // A record holds one name for thousands of wells: applied as one edit.
        const QString name = values.at(2).toString();
        int plate = -1;
        int analyte = -1;
        QList<CWellLocation> wells;
        QList<double> numbers;
        wells.reserve(values.size() - 3);
        numbers.reserve(values.size() - 3);
        // A NaN is a value the well does not hold (the writer's mark for a
        // well without the name, or an input cell without a number): it is
        // kept as the absent value, which no table shows and no flag rule
        // matches. Files of older writers hold 0 there and keep it.
        const bool valid = perWell(values, 3, true, [&](int p, const CWellLocation &well, const QVariant &v, int a) {
            plate = p;
            analyte = a;
            wells.append(well);
            numbers.append(v.toDouble());
        });
        if (valid && !wells.isEmpty())
            plates->addRawSignalValues(plate, wells, name, numbers, analyte);
        return valid;
    }
    case BFF::OutlierFlags:
        return perWell(values, 2, true, [&](int plate, const CWellLocation &well, const QVariant &v, int analyte) {
            plates->setOutlier(plate, well, v.toBool(), analyte);
        });
    case BFF::OutlierReasons:
        return perWell(values, 2, true, [&](int plate, const CWellLocation &well, const QVariant &v, int analyte) {
            plates->setOutlierReason(plate, well, v.toString(), analyte);
        });
    case BFF::RunStatuses:
        return perWell(values, 1, false, [&](int plate, const CWellLocation &well, const QVariant &v, int) {
            plates->setRunStatus(plate, well, CWellData::WellRunStatus(v.toInt()));
        });
    case BFF::ExperimentNames:
        return perItem(experiments, values,
                       [&](int item, const QVariant &v) {
                           experiments->rename(item, m_names.take(v.toString()), true);
                       });
    case BFF::ExperimentCreators:
        return perItem(experiments, values,
                       [&](int item, const QVariant &v) { experiments->setCreatedBy(item, v.toString()); });
    case BFF::ExperimentCreationTimes:
        return perItem(experiments, values,
                       [&](int item, const QVariant &v) { experiments->setCreatedOn(item, v.toDateTime()); });
    case BFF::ExperimentDescriptions:
        return perItem(experiments, values,
                       [&](int item, const QVariant &v) { experiments->changeDescription(item, v.toString()); });
    case BFF::ExperimentTypes:
        return perItem(experiments, values, [&](int item, const QVariant &v) {
            experiments->setExperimentType(item, CExperimentData::ExperimentType(v.toInt()));
        });
    case BFF::StandardCurve:
        return standardCurve(values);
    case BFF::DataFileHeader:
        return dataFileHeader(values);
    case BFF::AuditTrail:
        return auditTrail(values);
    case BFF::QuadrantNames:
        return quadrantNames(values);
    case BFF::DataFilePath:
        return singleValue(values, &CTest::setDataFilePath);
    case BFF::ExecutedOn:
        if (values.size() != 1)
            return false;
        m_test->setExecutedOn(values.first().toDateTime());
        return true;
    case BFF::ExecutedBy:
        return singleValue(values, &CTest::setExecutedBy);
    case BFF::SerialNumber:
        return singleValue(values, &CTest::setSerialNumber);
    case BFF::InstrumentVersion:
        return singleValue(values, &CTest::setInstrumentVersion);
    case BFF::AnalysisVersion:
        return singleValue(values, &CTest::setAnalysisVersion);
    case BFF::EndOfFile:
        return values.isEmpty();
    default:
        // Unknown ids never get here: the reader skips them.
        return true;
    }
}

bool RecordApplier::group(const QList<QVariant> &values)
{
    const int count = int(values.size());
    if (count < 4)
        return false;
    int plateIndex = 0;
    if (!index(values.at(0), m_plates->size(), plateIndex))
        return false;
    const QString name = m_names.take(values.at(1).toString());
    const auto type = CGroupData::GroupType(values.at(2).toInt());
    const int wells = values.at(3).toInt();
    if (wells < 0 || wells > count - 4)
        return false;
    const int numbers = count - 4 - wells;
    if (numbers > wells)
        return false;

    const int plateId = m_plates->idAt(plateIndex);
    const QList<CWellLocation> locations = m_plates->at(plateIndex)->locations();
    QList<CWellLocation> members;
    // Per well index its location, or none for the -1 the writer gives a
    // group well outside the plate's grid.
    QList<int> wellIndices;
    members.reserve(wells);
    wellIndices.reserve(wells);
    for (int j = 0; j < wells; ++j) {
        const int well = values.at(4 + j).toInt();
        wellIndices.append(well);
        if (well == -1)
            continue;
        if (well < 0 || well >= locations.size())
            return false;
        members.append(locations.at(well));
    }

    // The default pattern numbers and resets the wells; the stored numbers
    // follow, and the well records after this one restore the rest.
    const CReplicateData pattern(1, CReplicateData::Vertical, 0.0, CReplicateData::Descending, 1.0, false);
    m_plates->groupWells(plateId, members, type, pattern, name);
    for (int j = 0; j < numbers; ++j) {
        const int well = wellIndices.at(j);
        if (well != -1)
            m_plates->setReplicateGroup(plateId, locations.at(well), values.at(4 + wells + j).toInt());
    }
    return true;
}

bool RecordApplier::standardCurve(const QList<QVariant> &values)
{
    const qsizetype analyteCount = m_analytes->size();
    const qsizetype fixed = 5 + analyteCount;
    if (values.size() < fixed)
        return false;
    int experimentIndex = 0;
    if (!index(values.at(0), m_experiments->size(), experimentIndex))
        return false;
    const int experimentId = m_experiments->idAt(experimentIndex);
    const int position = values.at(1).toInt();
    if (position < 0 || position > m_experiments->at(experimentIndex)->orderedStandards().size())
        return false;
    const qlonglong k = values.at(fixed - 1).toLongLong();
    if (k < 0 || k > values.size() - fixed)
        return false;
    const qsizetype colors = values.size() - fixed - k;
    if (colors > k)
        return false;

    // The writer leaves out a curve whose standard group is not on the
    // plates: such a curve shows a dropped group record.
    const QString standardName = m_names.take(values.at(2).toString());
    if (!m_plates->localGroupNames().contains(standardName))
        return false;

    CCurveFitMap fit;
    for (qsizetype a = 0; a < analyteCount; ++a)
        fit.setCurveFit(m_analytes->idAt(int(a)), CCurveFit::FitOption(values.at(4 + a).toInt()));
    if (!m_experiments->insertStandardCurve(experimentId, position, standardName, fit,
                                            values.at(3).value<QColor>(), false))
        return false;
    for (qsizetype j = 0; j < k; ++j) {
        const QColor color = j < colors ? values.at(fixed + k + j).value<QColor>() : QColor();
        m_experiments->addSampleGroupToCurve(experimentId, position, m_names.take(values.at(fixed + j).toString()),
                                             color);
    }
    return true;
}

bool RecordApplier::dataFileHeader(const QList<QVariant> &values)
{
    QList<InfoItem> header;
    if (values.size() >= 2) {
        // The writer's item count (value 0) is not needed.
        if ((values.size() - 1) % BFF::HEADER_ITEM_VALUES != 0)
            return false;
        for (qsizetype i = 1; i < values.size(); i += BFF::HEADER_ITEM_VALUES) {
            // Stored as key, type, values; the constructor takes key, values, type.
            header.append(InfoItem(values.at(i).toString(), values.at(i + 2).toStringList(),
                                   InfoItem::InfoType(values.at(i + 1).toInt())));
        }
    }
    m_test->setDataFileHeader(m_names.takeHeader(header));
    return true;
}

bool RecordApplier::auditTrail(const QList<QVariant> &values)
{
    if (values.isEmpty())
        return false;
    const qsizetype entries = (values.size() - 1) / BFF::AUDIT_ENTRY_VALUES;
    if ((values.size() - 1) % BFF::AUDIT_ENTRY_VALUES != 0 || values.first().toLongLong() != entries)
        return false;
    // Appended unchanged: the files keep every record, and reports read the
    // last one for who changed the test and when.
    for (qsizetype i = 1; i < values.size(); i += BFF::AUDIT_ENTRY_VALUES) {
        CAuditMessage message;
        message.setUserId(values.at(i).toString());
        message.setTime(values.at(i + 1).toDateTime());
        message.setEntity(values.at(i + 2).toString());
        message.setDescription(values.at(i + 3).toString());
        message.setBefore(values.at(i + 4));
        message.setAfter(values.at(i + 5));
        message.setHostName(values.at(i + 6).toString());
        message.setHasSignature(values.at(i + 7).toBool());
        m_test->logMessage(message);
    }
    return true;
}

bool RecordApplier::quadrantNames(const QList<QVariant> &values)
{
    int plateIndex = 0;
    if (values.size() != 5 || !index(values.at(0), m_plates->size(), plateIndex))
        return false;
    const int plateId = m_plates->idAt(plateIndex);
    m_plates->renameQuadrant1(plateId, m_names.take(values.at(1).toString()));
    m_plates->renameQuadrant2(plateId, m_names.take(values.at(2).toString()));
    m_plates->renameQuadrant3(plateId, m_names.take(values.at(3).toString()));
    m_plates->renameQuadrant4(plateId, m_names.take(values.at(4).toString()));
    return true;
}

bool validCount(qint32 count)
{
    return count >= 0 && count <= MAX_ITEMS_PER_MANAGER;
}

// Adds the items a new test's empty manager gets for the header's count,
// under the names add() would give them. A numbered default name ("Plate
// 1") continues with the item's number; naming each item outright spares
// add() its search through every number already taken, which made a file
// at the item cap take minutes.
void addDefaultItems(CTestDataManager *manager, int count)
{
    const QString first = manager->defaultName();
    const bool numbered = first.endsWith(QLatin1String(" 1")) && manager->size() == 0;
    for (int k = 1; k <= count; ++k) {
        if (k == 1 || !numbered)
            manager->add();
        else
            manager->add(first.chopped(1) + QString::number(k));
    }
}

} // namespace

BinaryResultsFactory::BinaryResultsFactory()
    : ResultsFactory(nullptr)
{
}

BinaryResultsFactory::~BinaryResultsFactory() = default;

void BinaryResultsFactory::cancel()
{
}

bool BinaryResultsFactory::validChecksum(const QList<QVariant> &values, unsigned short checksum)
{
    bool ok = false;
    const QByteArray bytes = BFF::serializeValues(values, &ok);
    return ok && BFF::checksum(bytes) == quint16(checksum);
}

QString BinaryResultsFactory::corruptFileErrorMsg() const
{
    return QGuiApplication::applicationDisplayName()
        + tr(" encountered an error reading this file. The file may have been modified outside of the "
             "application, or the data has been corrupted. Please try again with a different file.");
}

struct BinaryResultsFactory::FileHeader
{
    bool secure = false;
    bool isTemplate = false;
    QString dataSource;
    qint32 analyteCount = 0;
    qint32 plateCount = 0;
    qint32 experimentCount = 0;
};

void BinaryResultsFactory::extractResults(const QUrl &url)
{
    m_result.reset();
    m_warnings.clear();
    if (url.isEmpty())
        return;
    // Read whole into memory: the policy refuses what is not a regular file
    // and a file far beyond any real test.
    QByteArray bytes;
    if (!readInput(url, &bytes))
        return;
    // An empty or unreadable file: the user gets a reason, not the
    // caller's generic text.
    if (bytes.isEmpty()) {
        m_lastError = corruptFileErrorMsg();
        return;
    }
    QDataStream stream(bytes);
    stream.setVersion(BFF::STREAM_VERSION);

    FileHeader header;
    ReadOutcome outcome = readHeader(stream, bytes, header);
    if (outcome == ReadOutcome::Loaded) {
        const QSharedPointer<CTest> test = newTest(header.isTemplate);
        outcome = readRecords(stream, bytes, header, test.data(), url);
        if (outcome == ReadOutcome::Loaded) {
            CAnalytes *analytes = test->analyteList();
            const QList<int> analyteIds = analytes->ids();
            for (int analyteId : analyteIds) {
                const CAnalyteData *analyte = analytes->find(analyteId);
                if (analyte && analyte->originalName().isEmpty())
                    analytes->setOriginalName(analyteId, analyte->name());
            }
            test->setName(url.fileName(QUrl::FullyDecoded));
            test->setFileName(url);
            m_result = test;
            return;
        }
    }
    m_warnings.clear();
    if (outcome == ReadOutcome::Corrupt)
        m_lastError = corruptFileErrorMsg();
}

BinaryResultsFactory::ReadOutcome BinaryResultsFactory::readHeader(QDataStream &stream, const QByteArray &bytes,
                                                                   FileHeader &header) const
{
    QIODevice *device = stream.device();
    // A file too short for the magic is no file of ours.
    if (bytes.size() < 4)
        return ReadOutcome::NotOurs;
    qint32 magic = 0;
    stream >> magic;
    if (quint32(magic) != BinaryFileWriter::MAGIC_NUMBER)
        return ReadOutcome::NotOurs;
    // The two version bytes are not examined.
    qint8 version = 0;
    qint8 revision = 0;
    qint16 headerChecksum = 0;
    qint32 firstRecord = 0;
    stream >> version >> revision >> headerChecksum >> firstRecord;

    const qint64 blockStart = device->pos();
    stream >> header.secure >> header.isTemplate >> header.dataSource >> header.analyteCount >> header.plateCount
        >> header.experimentCount;
    const qint64 blockEnd = device->pos();
    // The bytes as they stand, so that no changed byte can pass.
    if (stream.status() != QDataStream::Ok
        || BFF::checksum(QByteArrayView(bytes).sliced(blockStart, blockEnd - blockStart)) != quint16(headerChecksum))
        return ReadOutcome::Corrupt;
    // Checked before any item exists: a forged count must not make the
    // reader build thousands of plates.
    if (!validCount(header.analyteCount) || !validCount(header.plateCount) || !validCount(header.experimentCount)
        || firstRecord < blockEnd || firstRecord > bytes.size())
        return ReadOutcome::Corrupt;
    device->seek(firstRecord);
    return ReadOutcome::Loaded;
}

BinaryResultsFactory::ReadOutcome BinaryResultsFactory::readRecords(QDataStream &stream, const QByteArray &bytes,
                                                                    const FileHeader &header, CTest *test,
                                                                    const QUrl &url)
{
    QIODevice *device = stream.device();
    test->setSecure(header.secure);
    test->setDataSourceName(header.dataSource);
    addDefaultItems(test->analyteList(), header.analyteCount);
    addDefaultItems(test->plateList(), header.plateCount);
    addDefaultItems(test->experimentList(), header.experimentCount);

    RecordApplier applier(test);
    BinaryRecordOrder order(header.analyteCount, header.plateCount);
    while (!device->atEnd()) {
        // Size (not used: the values carry their own count) and id.
        if (device->bytesAvailable() < 8)
            return ReadOutcome::Corrupt;
        qint32 size = 0;
        qint32 id = 0;
        stream >> size >> id;
        const qint64 valuesStart = device->pos();
        QList<QVariant> values;
        if (!BFF::readValues(stream, id, header.analyteCount, values) || device->bytesAvailable() < 2)
            return ReadOutcome::Corrupt;
        const qint64 valuesEnd = device->pos();
        qint16 checksum = 0;
        stream >> checksum;
        // Over the bytes as read, not over the values serialised again: a
        // changed byte that Qt reads back as the same value (a bool of 2, a
        // null flag) would pass a check of the re-serialised values.
        if (BFF::checksum(QByteArrayView(bytes).sliced(valuesStart, valuesEnd - valuesStart)) != quint16(checksum))
            return ReadOutcome::Corrupt;
        if (!BinaryRecordOrder::isKnown(id)) {
            // A damaged id loses what the record held: the user is told,
            // since the next save would make the loss permanent.
            qInfo().noquote() << QStringLiteral("Skipping unknown chunk ") + QString::number(id);
            addWarning(tr("A record of unknown kind %1 (%2 bytes at offset %3) was left out.")
                           .arg(id)
                           .arg(valuesEnd - valuesStart + 10)
                           .arg(valuesStart - 8));
            continue;
        }
        // The checksum does not cover the id: a known id out of the
        // writer's order is a damaged one.
        if (!order.accept(id, values) || !applier.apply(id, values))
            return ReadOutcome::Corrupt;
        if (order.complete()) {
            if (!device->atEnd()) {
                qWarning().noquote() << QStringLiteral("Ignoring %1 bytes after the end of file record of ")
                                                .arg(device->bytesAvailable())
                                            + url.toDisplayString();
                addWarning(tr("%1 bytes after the end of the file's data were left out.")
                               .arg(device->bytesAvailable()));
            }
            for (const QString &warning : applier.nameWarnings())
                addWarning(warning);
            return ReadOutcome::Loaded;
        }
    }
    // The data ends without the end record the writer always writes.
    return ReadOutcome::Corrupt;
}
