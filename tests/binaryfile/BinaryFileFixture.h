#pragma once

#include "AddExperimentCommand.h"
#include "BinaryFileWriter.h"
#include "BinaryResultsFactory.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ChangeAnalytePrecisionCommand.h"
#include "ChangeSampleGroupColorCommand.h"
#include "FakeSecurityPolicy.h"
#include "InfoItem.h"
#include "QAddDataCommand.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QAuditTrail.h"
#include "QAutoFitCurveCommand.h"
#include "QChangeCurveColorCommand.h"
#include "QChangeDescriptionCommand.h"
#include "QGroupWellsCommand.h"
#include "QPasteWellDataCommand.h"
#include "QRemovePlateCommand.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "QRenameQuadrantCommand.h"
#include "QResizePlateCommand.h"
#include "QSelectOutliersCommand.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "QSetSampleIdCommand.h"
#include "QSetUnitsCommand.h"
#include "RenameAnalyteCommand.h"
#include "SettingsSandbox.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtEndian>

// What the binary-file tests share: sandboxed settings, a signed algorithm
// configuration, an in-memory policy, and the byte-level helpers that look
// at a file without going through the reader.
class BinaryFileFixture
{
public:
    BinaryFileFixture()
        : m_policy(new TestSupport::FakeSecurityPolicy)
    {
        m_configPath = TestSupport::signedConfigCopy(QStringLiteral(TEST_DATA_DIR "/curvefitting/alg_config.json"),
                                                     m_dir, QString(), &m_error);
        m_instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
        m_instrumentSettings->setAlgorithmConfigFileLocation(m_configPath);
        m_userSettings = QSharedPointer<CUserConfigurationFile>::create();
    }

    bool isValid() const { return m_sandbox.isValid() && m_dir.isValid() && !m_configPath.isEmpty(); }
    QString error() const { return m_error; }
    QString folder() const { return m_dir.path(); }
    QString configPath() const { return m_configPath; }
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy() const { return m_policy; }
    QSharedPointer<CInstrumentConfigurationFile> instrumentSettings() const { return m_instrumentSettings; }
    QSharedPointer<CUserConfigurationFile> userSettings() const { return m_userSettings; }

    QSharedPointer<CTest> makeTest(bool isTemplate = false,
                                   QSharedPointer<SecurityPolicy> policy = QSharedPointer<SecurityPolicy>()) const
    {
        return QSharedPointer<CTest>::create(policy ? policy : m_policy, m_instrumentSettings, m_userSettings,
                                             isTemplate);
    }

    // A factory on the fixture's policy and settings, as the main window sets it up.
    BinaryResultsFactory *makeFactory() const
    {
        auto *factory = new BinaryResultsFactory;
        factory->setInstrumentConfigurationFile(m_instrumentSettings);
        factory->setUserConfigurationFile(m_userSettings);
        factory->setSecurityPolicy(m_policy);
        return factory;
    }

private:
    TestSupport::SettingsSandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_error;
    QSharedPointer<TestSupport::FakeSecurityPolicy> m_policy;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentSettings;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
};

namespace BinaryFile {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// CRC-16 of ISO 3309 written out bit by bit (reflected polynomial 0x8408,
// start 0xFFFF, result complemented): the reference the file's checksums
// are checked against, independent of qChecksum.
inline quint16 referenceCrc(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

// One record as it lies in the file, found by walking the size fields.
struct Record
{
    qint64 offset = 0;
    qint32 size = 0;
    qint32 id = 0;
    // Count and values: what the checksum covers.
    QByteArray body;
    quint16 checksum = 0;

    qint64 end() const { return offset + 8 + body.size() + 2; }
};

inline qint32 readInt32(const QByteArray &bytes, qint64 offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

inline QList<Record> splitRecords(const QByteArray &file)
{
    QList<Record> records;
    qint64 offset = readInt32(file, 8);
    while (offset + 8 <= file.size()) {
        Record record;
        record.offset = offset;
        record.size = readInt32(file, offset);
        record.id = readInt32(file, offset + 4);
        if (record.size < 0 || offset + 8 + record.size + 2 > file.size())
            break;
        record.body = file.mid(offset + 8, record.size);
        record.checksum = qFromBigEndian<quint16>(file.constData() + offset + 8 + record.size);
        records.append(record);
        offset = record.end();
    }
    return records;
}

// The values of a record, read by Qt's own list reader.
inline QList<QVariant> valuesOf(const Record &record)
{
    QDataStream stream(record.body);
    stream.setVersion(17);
    QList<QVariant> values;
    stream >> values;
    return values;
}

inline QList<qint32> recordIds(const QByteArray &file)
{
    QList<qint32> ids;
    for (const Record &record : splitRecords(file))
        ids.append(record.id);
    return ids;
}

// A record made from Qt's serialisation of the values, with the reference
// checksum: what a hostile file can hold with a checksum that matches.
inline QByteArray makeRecord(qint32 id, const QList<QVariant> &values)
{
    QByteArray body;
    {
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(17);
        stream << values;
    }
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream.setVersion(17);
    stream << qint32(body.size()) << id;
    stream.writeRawData(body.constData(), int(body.size()));
    stream << quint16(referenceCrc(body));
    return record;
}

// A record from raw count-and-values bytes, with a matching checksum.
inline QByteArray makeRawRecord(qint32 id, const QByteArray &body)
{
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream << qint32(body.size()) << id;
    stream.writeRawData(body.constData(), int(body.size()));
    stream << quint16(referenceCrc(body));
    return record;
}

// The file with extra records placed just before its end record.
inline QByteArray insertBeforeEnd(const QByteArray &file, const QByteArray &records)
{
    const QList<Record> all = splitRecords(file);
    const qint64 endOffset = all.constLast().offset;
    return file.left(endOffset) + records + file.mid(endOffset);
}

// The file with the header counts replaced and the header checksum made to match.
inline QByteArray withHeaderCounts(QByteArray file, qint32 analytes, qint32 plates, qint32 experiments)
{
    const qint32 firstRecord = readInt32(file, 8);
    qToBigEndian(analytes, file.data() + firstRecord - 12);
    qToBigEndian(plates, file.data() + firstRecord - 8);
    qToBigEndian(experiments, file.data() + firstRecord - 4);
    qToBigEndian(referenceCrc(QByteArrayView(file).sliced(12, firstRecord - 12)), file.data() + 6);
    return file;
}

inline QByteArray writeTest(CTest *test, bool results, bool *ok = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    BinaryFileWriter writer(&buffer);
    const bool saved = writer.save(test, results);
    if (ok)
        *ok = saved;
    return bytes;
}

inline CAuditMessage auditMessage(const QString &entity, const QVariant &before, const QVariant &after,
                                  bool signature = false)
{
    CAuditMessage message;
    message.setUserId(QStringLiteral("reviewer"));
    message.setHostName(QStringLiteral("lab-pc-7"));
    message.setTime(QDateTime(QDate(2024, 3, 6), QTime(9, 15, 30, 125), Qt::OffsetFromUTC, 2 * 3600));
    message.setEntity(entity);
    message.setDescription(QStringLiteral("Checked ") + entity);
    message.setBefore(before);
    message.setAfter(after);
    message.setHasSignature(signature);
    return message;
}

// Every record kind: two plates (96 and 384 with quadrant names), two
// analytes, groups of each type with replicate numbers, raw signal names
// that only some wells carry and two that differ in case, outliers with
// reasons, run statuses, header items of the three kinds, audit records
// (a signature, doubles, an invalid before-value), experiments of types 0
// and 2 with coloured curves and sample groups, and one curve on a group no
// plate carries.
//
// What an importer delivers (the data file's header, the plates with their
// measured responses, raw signals and run statuses, the analytes with their
// marker numbers and original names) is set through the managers; every
// edit after that goes through the test's undo stack as the user's commands,
// so the audit trail holds what those commands really record. A command the
// test refuses is named in refused.
//
// Replicate partners agree, every analyte has an original name, and each
// plate's groups are made in the order of their first wells (the file keeps
// a plate's groups in well order, and the reload makes them in that order),
// so the reloaded test equals this one field by field.
inline QSharedPointer<CTest> buildFullTest(const BinaryFileFixture &fixture, QStringList *refused = nullptr)
{
    QSharedPointer<CTest> test = fixture.makeTest();
    auto apply = [&test, refused](QUndoCommand *command) {
        const QString text = command->text();
        if (!test->doCommand(command) && refused)
            refused->append(text);
    };

    test->setSecure(true);
    test->setDataSourceName(QStringLiteral("Vordane"));
    test->setDataFileHeader({
        InfoItem(QStringLiteral("SerialNumber"), {QStringLiteral("SN-0042")}, InfoItem::SingleValue),
        InfoItem(QStringLiteral("Plate Layout"),
                 {QStringLiteral("Well"), QStringLiteral("Sample"), QStringLiteral("\n"), QStringLiteral("A1"),
                  QStringLiteral("S 1"), QStringLiteral("\n")},
                 InfoItem::Table),
        InfoItem(QStringLiteral("Notes"), {QStringLiteral("first line\nsecond line")}, InfoItem::MultiLine),
        InfoItem(QStringLiteral("Empty"), {}, InfoItem::SingleValue),
    });
    test->setDataFilePath(QStringLiteral("/runs/2024-03-05 run 7.dxd"));
    test->setExecutedOn(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15, 250), Qt::OffsetFromUTC, 3600));
    test->setExecutedBy(QStringLiteral("operator"));
    test->setInstrumentVersion(QStringLiteral("3.1.4"));
    // Empty, not null: the file keeps the difference.
    test->setAnalysisVersion(QLatin1String(""));

    CAnalytes *analytes = test->analyteList();
    const int il6 = analytes->add(QStringLiteral("IL6"));
    analytes->setMarkerNumber(il6, 12);
    analytes->setOriginalName(il6, QStringLiteral("IL6 (12)"));
    const int tnf = analytes->add(QStringLiteral("TNF-a"));
    analytes->setMarkerNumber(tnf, 27);
    analytes->setOriginalName(tnf, QStringLiteral("TNFa"));

    CPlates *plates = test->plateList();
    const int small = plates->add();
    plates->changePlateSize(small, CPlateData::Plate96);
    plates->setCreatedBy(small, QStringLiteral("tech-1"));
    plates->setCreatedOn(small, QDateTime(QDate(2024, 3, 4), QTime(8, 0), Qt::UTC));
    const int large = plates->add();
    plates->setCreatedBy(large, QStringLiteral("tech-2"));

    const QList<CWellLocation> smallWells = plates->plate(small)->locations();
    for (int w = 0; w < 20; ++w) {
        const CWellLocation well = smallWells.at(w);
        plates->setResponse(small, well, 1000.0 / (w + 1) + 0.125, il6);
        plates->setResponse(small, well, 50.0 + 3.5 * w, tnf);
        plates->setRunStatus(small, well, CWellData::RunWithResults);
        plates->addRawSignalValue(small, well, QStringLiteral("Signal"), 10.0 * w + 0.5, il6);
    }
    plates->setRunStatus(small, CWellLocation(7, 11), CWellData::ScanFailed);
    plates->addRawSignalValue(small, CWellLocation(0, 0), QStringLiteral("Peak"), 4.25, il6);
    plates->addRawSignalValue(small, CWellLocation(1, 1), QStringLiteral("peak"), -1.5, il6);
    plates->addRawSignalValue(small, CWellLocation(5, 5), QStringLiteral("Background"), 0.75, tnf);
    plates->setResponse(large, CWellLocation(4, 4), 321.5, tnf);
    plates->setResponse(large, CWellLocation(15, 23), 12.5, tnf);
    plates->setRunStatus(large, CWellLocation(15, 23), CWellData::ScanFailed);
    plates->setRunStatus(large, CWellLocation(4, 4), CWellData::RunWithResults);

    // From here on the user's edits.
    apply(new RenameAnalyteCommand(QStringLiteral("IL6"), QStringLiteral("IL-6"), il6, analytes));
    apply(new QSetUnitsCommand(il6, analytes, QStringLiteral("pg/mL")));
    apply(new QSetUnitsCommand(tnf, analytes, QStringLiteral("ng/mL")));
    apply(new ChangeAnalytePrecisionCommand(il6, 3, analytes));
    apply(new ChangeAnalytePrecisionCommand(tnf, 1, analytes));

    apply(new QRenameDataCommand(small, plates->plate(small)->name(), QStringLiteral("Calibration"), plates));
    apply(new QChangeDescriptionCommand(small, plates->plate(small)->description(),
                                        QStringLiteral("Standards and controls"), plates));
    apply(new QRenameDataCommand(large, plates->plate(large)->name(), QStringLiteral("Samples"), plates));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad1, QStringLiteral("Q1 run A")));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad2, QStringLiteral("Q2 run A")));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad3, QStringLiteral("Q3 run B")));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad4, QStringLiteral("Q4 run B")));

    // A plate added, resized and removed again: only its audit records stay.
    apply(new QAddDataCommand(plates, QStringLiteral("Plate")));
    const int spareId = plates->idAt(plates->size() - 1);
    apply(new QResizePlateCommand(spareId, CPlateData::Plate96, plates));
    apply(new QRemovePlateCommand(spareId, plates));

    // Standards in duplicate down the columns, 1000 in 4-fold steps.
    QList<CWellLocation> standards;
    for (int column = 0; column < 4; ++column)
        standards << CWellLocation(0, column) << CWellLocation(1, column);
    apply(new QGroupWellsCommand(small, QStringLiteral("Std A"), CGroupData::StandardCurve, standards,
                                 CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 4,
                                                false),
                                 test));
    apply(new QGroupWellsCommand(
        small, QStringLiteral("Ctrl High"), CGroupData::Control, {CWellLocation(2, 0), CWellLocation(2, 1)},
        CReplicateData(2, CReplicateData::Horizontal, 55.5, CReplicateData::Descending, 1, false), test));
    apply(new QGroupWellsCommand(small, QStringLiteral("Unknowns"), CGroupData::Unknown,
                                 {CWellLocation(3, 0), CWellLocation(3, 1), CWellLocation(3, 2)},
                                 CReplicateData(1, CReplicateData::Horizontal, 0, CReplicateData::Ascending, 2, false),
                                 test));
    apply(new QGroupWellsCommand(
        large, QStringLiteral("Patients"), CGroupData::Unknown,
        {CWellLocation(4, 4), CWellLocation(4, 5), CWellLocation(4, 6), CWellLocation(4, 7)},
        CReplicateData(2, CReplicateData::Horizontal, 0, CReplicateData::Ascending, 3, false), test));

    // Replicate partners get the same values.
    apply(new QSetSampleIdCommand(small, QStringLiteral("Control H"), CWellLocation(2, 0), plates));
    for (int i = 0; i < 3; ++i)
        apply(new QSetSampleIdCommand(small, QStringLiteral("U-%1").arg(i + 1), CWellLocation(3, i), plates));
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patient 1"), CWellLocation(4, 4), plates));
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patient 2"), CWellLocation(4, 6), plates));
    apply(new QSetSampleIdCommand(small, QLatin1String(""), CWellLocation(7, 11), plates));
    // A typo undone and put right: the undo takes its audit record back.
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patinet 3"), CWellLocation(5, 5), plates));
    test->undoStack()->undo();
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patient 3"), CWellLocation(5, 5), plates));

    // The controls copied onto the sample plate: a group of their own.
    QMap<CWellLocation, CWellData> copied;
    copied.insert(CWellLocation(10, 0), plates->plate(small)->wellAt(CWellLocation(2, 0)));
    copied.insert(CWellLocation(10, 1), plates->plate(small)->wellAt(CWellLocation(2, 1)));
    apply(new QPasteWellDataCommand(large, copied, plates));

    // Renamed below, after curves name it.
    apply(new QGroupWellsCommand(large, QStringLiteral("Std Beta"), CGroupData::StandardCurve,
                                 {CWellLocation(15, 21), CWellLocation(15, 22), CWellLocation(15, 23)},
                                 CReplicateData(1, CReplicateData::Vertical, 200, CReplicateData::Descending, 2,
                                                false),
                                 test));

    apply(new QSetDilutionFactorCommand(small, 5.0, CWellLocation(3, 1), plates, tnf));
    apply(new QSetExpectedConcentrationCommand(small, 60.25, CWellLocation(2, 0), plates, tnf));

    apply(new QSelectOutliersCommand(small, {{CWellLocation(0, 1), true}}, plates, il6));
    apply(new QSetOutlierReasonCommand(small, CWellLocation(0, 1), QStringLiteral("Bubble"), plates, il6));
    apply(new QSelectOutliersCommand(large, {{CWellLocation(15, 23), true}}, plates, tnf));
    apply(new QSetOutlierReasonCommand(large, CWellLocation(15, 23), QStringLiteral("Wellscan Failed"), plates, tnf));

    CExperiments *experiments = test->experimentList();
    apply(new AddExperimentCommand(experiments, CExperimentData::Quantitative));
    apply(new AddExperimentCommand(experiments, CExperimentData::RelativePotency));
    const int quantitative = experiments->idAt(0);
    const int potency = experiments->idAt(1);
    apply(new QRenameDataCommand(quantitative, experiments->find(quantitative)->name(),
                                 QStringLiteral("Quantitation"), experiments));
    apply(new QChangeDescriptionCommand(potency, experiments->find(potency)->description(),
                                        QStringLiteral("Parallelism of B against A"), experiments));

    CCurveFitMap fiveAndLinear;
    fiveAndLinear.setCurveFit(il6, CCurveFit::FivePL);
    fiveAndLinear.setCurveFit(tnf, CCurveFit::Linear);
    apply(new QAddStandardCurveCommand(quantitative, experiments, QStringLiteral("Std A"), fiveAndLinear, true));
    // A curve on a group no plate carries (as an imported standard leaves
    // one): not written, and the next curve takes its position.
    apply(new QAddStandardCurveCommand(quantitative, experiments, QStringLiteral("Ext: Std Z"), fiveAndLinear,
                                       false));
    apply(new QAddStandardCurveCommand(quantitative, experiments, QStringLiteral("Std Beta"), false));
    apply(new QAddSampleGroupCommand(quantitative, experiments, 0, QStringLiteral("Unknowns"), QColor(10, 20, 30)));
    apply(new QAddSampleGroupCommand(quantitative, experiments, 2, QStringLiteral("Patients"),
                                     QColor(Qt::magenta)));
    apply(new QAddSampleGroupCommand(quantitative, experiments, 2, QStringLiteral("Ctrl High"), QColor()));
    apply(new QChangeCurveColorCommand(quantitative, experiments, 0, QColor(0x12, 0x34, 0x56)));
    apply(new ChangeSampleGroupColorCommand(quantitative, experiments, 0, QStringLiteral("Unknowns"),
                                            QColor(200, 100, 50)));
    CCurveFitMap robust;
    robust.setCurveFit(il6, CCurveFit::Robust4PL);
    robust.setCurveFit(tnf, CCurveFit::CubicSpline);
    apply(new QAddStandardCurveCommand(potency, experiments, QStringLiteral("Std Beta"), robust, false));
    apply(new QAddStandardCurveCommand(potency, experiments, QStringLiteral("Std A"), false));
    apply(new QAddSampleGroupCommand(potency, experiments, 1, QStringLiteral("Std Beta"), QColor(Qt::darkGreen)));
    // The experiments follow the group's new name.
    apply(new QRenameGroupCommand(large, QStringLiteral("Std Beta"), QStringLiteral("Std B"), plates));

    // The library picks the fit of the first curve and its outliers.
    apply(new QAutoFitCurveCommand(quantitative, test, QStringLiteral("Std A"), fiveAndLinear, tnf));

    test->logMessage(auditMessage(QStringLiteral("Curve Std A"), 1.25, 2.5));
    test->logMessage(auditMessage(QStringLiteral("Sample ID"), QVariant(), QStringLiteral("U-1")));
    test->logMessage(auditMessage(QStringLiteral("Test"), QVariant(), QStringLiteral("Approved"), true));
    return test;
}

} // namespace BinaryFile
