/*
 * Qt Test suite for the binary results-file format. It checks the checksum, holds value
 * serialization to what Qt's QDataStream writes and reads, and pins the exact bytes and record
 * layouts the writer produces. It also round-trips tests through writer and reader, and checks
 * that the reader refuses truncated, bit-flipped, forged and misplaced records. Most tests build a
 * test through the TestEnvironment fixture, write it with writeTest, and feed the bytes to load().
 * load() registers the bytes with the fixture's fake security policy under FILE_URL and runs a
 * fresh BinaryResultsFactory on them. Record helpers such as splitRecords, valuesOf, makeRecord
 * and withHeaderCounts let data rows edit a file record by record, and fullFile() caches one large
 * written test that many rows share.
 */
#include "BinaryFileBytes.h"
#include "DocumentDump.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "AddExperimentCommand.h"
#include "BinaryFileFormat.h"
#include "BinaryFileWriter.h"
#include "BinaryResultsFactory.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "ChangeAnalytePrecisionCommand.h"
#include "ChangeSampleGroupColorCommand.h"
#include "CInstrumentConfigurationFile.h"
#include "BinaryRecordOrder.h"
#include "CNoSecurityPolicy.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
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
#include "TestLimits.h"
#include "testsupport.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointF>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUndoStack>
#include <QtConcurrent>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace BinaryFile;
using namespace TestSupport;
namespace BFF = BinaryFileFormat;

namespace {

// The one URL that load() and several tests register bytes under; its file name is what roundTrip
// expects as the loaded test's name.
const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/tests/Assay 7 #2.quorin"));

// A damaged file must be refused without a hang or a quadratic trap (the
// quadratic name search took a minute at the cap), in CPU time, which a
// loaded machine does not stretch. Generous, so a sanitizer build does not
// fail it; speed is for the benchmarks.
constexpr qint64 LOAD_CPU_BUDGET_MS = 30000;

// The single error text the reader gives for a damaged file. It starts with the application
// display name, so it only matches after initTestCase has set that name.
QString corruptText()
{
    return QGuiApplication::applicationDisplayName()
        + QStringLiteral(" encountered an error reading this file. The file may have been modified outside of the "
                         "application, or the data has been corrupted. Please try again with a different file.");
}

// The file with the first record of the id replaced: a hostile record in the
// place the writer gives its id, so that the reader's layout checks, not its
// order check, meet it.
QByteArray replaceFirst(const QByteArray &file, qint32 id, const QByteArray &record)
{
    // Walks the records in file order and splices over only the first one with the matching id;
    // later records with the same id, such as per-plate or per-curve records, stay as written.
    for (const Record &existing : splitRecords(file)) {
        if (existing.id == id)
            return file.left(existing.offset) + record + file.mid(existing.end());
    }
    // No record with that id: an empty array comes back instead of the file.
    return QByteArray();
}

// The file with one record's id changed; the checksum does not cover it.
QByteArray withRecordId(QByteArray file, const Record &record, qint32 id)
{
    // A record starts with its size and then its id, each a big-endian 32-bit field, so the id
    // lies at offset + 4; the file is a copy, so the caller's bytes stay intact.
    qToBigEndian(id, file.data() + record.offset + 4);
    return file;
}

} // namespace

// Each private slot is one Qt Test function; a slot ending in _data supplies the rows that the
// slot of the same name runs once per row.
class tst_BinaryFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void checksum_data();
    void checksum();
    void checksumEqualsQt();
    void wireTypes_data();
    void wireTypes();
    void serializedAsQtStreams_data();
    void serializedAsQtStreams();
    void readValues_data();
    void readValues();

    void emptyTestBytes();
    void dataFilePathChecksum_data();
    void dataFilePathChecksum();
    void everyChecksumMatches();
    void recordLayouts_data();
    void recordLayouts();
    void curvesOnForeignGroupsCloseUp();
    void writerRefusesUnstorableValues_data();
    void writerRefusesUnstorableValues();
    void writerNeedsAnOpenableDevice();

    void roundTrip();
    void roundTripWithoutAnalytes();
    void absentValuesRoundTrip();
    void templateRoundTrip();

    void importerBase();
    void readerOutcomes_data();
    void readerOutcomes();
    void storedNamesWinOverDefaults();
    void defaultItemNames();
    void faults_data();
    void faults();
    void recordIdBitFlips();
    void misplacedRecords_data();
    void misplacedRecords();
    void loadOnPoolThread();
    void skippedRecordsAreReported_data();
    void skippedRecordsAreReported();
    void oversizedFileRefusedUnread();

private:
    // The fixture's fullest test written as a results file, built on first use and then shared by
    // every test and data row that needs a large file.
    QByteArray fullFile();
    // A small results file of every record kind: one analyte, one plate,
    // one experiment with one curve.
    QByteArray smallFile();
    // Loads bytes through the fake policy; the text is lastError().
    QSharedPointer<CTest> load(const QByteArray &bytes, QString *error = nullptr, qint64 *cpuMs = nullptr);

    // The sandbox: fake security policy, settings folder, test and factory builders. It is made in
    // initTestCase and dropped in cleanupTestCase.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
    // Cache behind fullFile(); empty until the first call.
    QByteArray m_fullFile;
    // USERNAME as it was before the run, put back by cleanupTestCase.
    QByteArray m_savedUsername;
};

void tst_BinaryFile::initTestCase()
{
    // Hundreds of loads: keep the managers' debug lines out of the output.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The old value is saved first so cleanupTestCase can restore the environment after USERNAME
    // is pinned to a fixed name for the run.
    m_savedUsername = qgetenv("USERNAME");
    qputenv("USERNAME", "analyst");
    // Both corruptText() and the reader's own error text begin with this name, so the two compare
    // equal only once it is set.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin Test"));
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    // Every test depends on the fixture; a failure here stops the whole run and prints the
    // fixture's reason.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    // Tests without settings of their own read the configuration's place
    // from the sandbox.
    m_fixture->storeConfigurationLocation();
}

void tst_BinaryFile::cleanupTestCase()
{
    // The fixture goes first, then USERNAME is restored, the reverse of the set-up order.
    m_fixture.reset();
    qputenv("USERNAME", m_savedUsername);
}

QByteArray tst_BinaryFile::fullFile()
{
    // A written file always holds at least its header, so an empty array can only mean the cache
    // has not been filled yet.
    if (m_fullFile.isEmpty()) {
        const QSharedPointer<CTest> test = buildFullTest(*m_fixture);
        // true asks for a results file rather than a template, as the false call in
        // templateRoundTrip shows.
        m_fullFile = writeTest(test.data(), true);
    }
    return m_fullFile;
}

QByteArray tst_BinaryFile::smallFile()
{
    const QSharedPointer<CTest> test = m_fixture->makeTest();
    test->setDataFilePath(QStringLiteral("/runs/small.dxd"));
    const int analyte = test->analyteList()->add(QStringLiteral("IL6"));
    test->analyteList()->setUnits(analyte, QStringLiteral("pg/mL"));
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    QList<CWellLocation> standards;
    // Rows 0 to 3 of column 0 become the four standard wells grouped as Std below.
    for (int row = 0; row < 4; ++row)
        standards << CWellLocation(row, 0);
    plates->groupWells(plate, standards, CGroupData::StandardCurve,
                       CReplicateData(1, CReplicateData::Vertical, 1000, CReplicateData::Descending, 4, false),
                       QStringLiteral("Std"));
    // Two wells of column 1 form the unknown group that the curve below takes as its sample group.
    plates->groupWells(plate, {CWellLocation(0, 1), CWellLocation(1, 1)}, CGroupData::Unknown, CReplicateData(),
                       QStringLiteral("Unk"));
    for (int row = 0; row < 4; ++row) {
        const CWellLocation well(row, 0);
        // Responses fall with the row: 4000, 2000, about 1333.3 and 1000.
        plates->setResponse(plate, well, 4000.0 / (row + 1), analyte);
        plates->setRunStatus(plate, well, CWellData::RunWithResults);
        // The raw signal "Signal" gets 0.5, 10.5, 20.5 and 30.5 down the standard wells.
        plates->addRawSignalValue(plate, well, QStringLiteral("Signal"), 10.0 * row + 0.5, analyte);
    }
    // A second raw-signal name, so the file holds more than one raw-signal record, as
    // recordLayouts shows one record per name.
    plates->addRawSignalValue(plate, CWellLocation(0, 1), QStringLiteral("Peak"), 2.5, analyte);
    plates->setDilutionFactor(plate, CWellLocation(0, 1), 10.0, analyte);
    // The last standard well is marked an outlier, so outlier state is part of what
    // recordIdBitFlips must keep across a reload.
    plates->setOutlier(plate, CWellLocation(3, 0), true, analyte);
    plates->setSampleId(plate, CWellLocation(0, 1), QStringLiteral("S-1"));
    CExperiments *experiments = test->experimentList();
    const int experiment = experiments->add();
    // The standard group becomes curve 0 of the experiment; the unknown group is then attached to
    // that curve in blue.
    experiments->addStandardCurve(experiment, QStringLiteral("Std"), true);
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Unk"), QColor(Qt::blue));
    return writeTest(test.data(), true);
}

QSharedPointer<CTest> tst_BinaryFile::load(const QByteArray &bytes, QString *error, qint64 *cpuMs)
{
    // The bytes are served as the content of FILE_URL by the fake policy, so the factory reads
    // them as if from disk.
    m_fixture->policy()->setFile(FILE_URL, bytes);
    // A fresh factory per call keeps an earlier load's result and error text out; importerBase
    // shows that a reused factory keeps its old text.
    std::unique_ptr<BinaryResultsFactory> factory(m_fixture->makeFactory());
    // Process CPU time in microseconds, not wall time, so a busy machine does not stretch the
    // measured load; it is turned into milliseconds below.
    const qint64 cpuBefore = TestSupport::processCpuUs();
    factory->extractResults(FILE_URL);
    if (cpuMs)
        *cpuMs = (TestSupport::processCpuUs() - cpuBefore) / 1000;
    if (error)
        *error = factory->lastError();
    // Null when the read failed; the error text is then corruptText() for a damaged file, or empty
    // for bytes that are not of this format.
    return factory->result();
}

void tst_BinaryFile::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    // Fixed CRC values that both the reference implementation and the format's checksum must
    // reproduce.
    QTest::newRow("digits") << QByteArray("123456789") << 0x906E;
    QTest::newRow("four-zero-bytes") << QByteArray(4, '\0') << 0xFCDE;
    // Empty input gives a checksum of 0.
    QTest::newRow("empty") << QByteArray() << 0x0000;
}

void tst_BinaryFile::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    // Both implementations are held to the same fixed numbers, so neither can drift along with the
    // other unnoticed.
    QCOMPARE(referenceCrc(bytes), quint16(expected));
    QCOMPARE(BFF::checksum(bytes), quint16(expected));
}

// The checksum works eight bytes a step: every length and alignment, and
// every byte value, must give what qChecksum gives.
void tst_BinaryFile::checksumEqualsQt()
{
    // A fixed seed gives the same bytes on every run, so a failure repeats.
    QRandomGenerator random(20261213);
    // The 16 spare bytes past 4096 let the random loop below take any offset up to 15 with any
    // length up to 4096: the largest end is 15 + 4096 = 4111, inside the 4112 bytes.
    QByteArray buffer(4096 + 16, Qt::Uninitialized);
    for (char &byte : buffer)
        byte = char(random.bounded(256));
    // Offsets 0 to 8 cover every alignment of an eight-byte step, and lengths up to 70 cover every
    // tail length several times over.
    for (int offset = 0; offset < 9; ++offset) {
        for (int length = 0; length <= 70; ++length) {
            const QByteArrayView view = QByteArrayView(buffer).sliced(offset, length);
            QCOMPARE(BFF::checksum(view), qChecksum(view, Qt::ChecksumIso3309));
        }
    }
    for (int round = 0; round < 200; ++round) {
        const int offset = int(random.bounded(16));
        const int length = int(random.bounded(4097));
        const QByteArrayView view = QByteArrayView(buffer).sliced(offset, length);
        QCOMPARE(BFF::checksum(view), qChecksum(view, Qt::ChecksumIso3309));
    }
    // A long run of the top byte value sets every input bit.
    const QByteArray ones(1000, char(0xff));
    QCOMPARE(BFF::checksum(ones), qChecksum(ones, Qt::ChecksumIso3309));
}

void tst_BinaryFile::wireTypes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("wireType");
    QTest::newRow("invalid") << QVariant() << 0;
    QTest::newRow("bool") << QVariant(true) << 1;
    QTest::newRow("int") << QVariant(7) << 2;
    // 1 shifted left by 40 does not fit an int, so the variant holds a 64-bit integer and carries
    // wire type 4.
    QTest::newRow("long-long") << QVariant(qlonglong(1) << 40) << 4;
    QTest::newRow("double") << QVariant(2.5) << 6;
    QTest::newRow("string") << QVariant(QStringLiteral("x")) << 10;
    // A null string carries the same wire type as any other string; wireTypes checks separately
    // that it stays null.
    QTest::newRow("null-string") << QVariant(QString()) << 10;
    QTest::newRow("string-list") << QVariant(QStringList{QStringLiteral("a")}) << 11;
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC)) << 16;
    // Qt 5's id: at this stream version Qt maps its own id to it.
    QTest::newRow("color") << QVariant(QColor(Qt::red)) << 67;
    // An invalid colour still carries the colour wire type.
    QTest::newRow("invalid-color") << QVariant(QColor()) << 67;
}

// What the writer's check assumes a value carries on the wire is what Qt
// writes, and the reader takes the value back unchanged.
void tst_BinaryFile::wireTypes()
{
    QFETCH(QVariant, value);
    QFETCH(int, wireType);
    QCOMPARE(BFF::wireTypeOf(value), qint64(wireType));

    bool ok = false;
    // A one-value list: a 32-bit count, then the value's 32-bit wire type, which the next two
    // checks read.
    const QByteArray bytes = BFF::serializeValues({value}, &ok);
    QVERIFY(ok);
    QCOMPARE(readInt32(bytes, 0), 1);
    QCOMPARE(quint32(readInt32(bytes, 4)), quint32(wireType));

    QList<QVariant> values;
    QDataStream in(bytes);
    in.setVersion(BFF::STREAM_VERSION);
    // Record 77 is unknown to the reader, so every type is allowed here.
    QVERIFY(BFF::readValues(in, 77, 0, values));
    // The reader must stop exactly at the end of the bytes, with nothing left unread.
    QVERIFY(in.atEnd());
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.first(), value);
    // QVariant equality does not tell a null string from an empty one, so nullness is compared on
    // its own.
    QCOMPARE(values.first().toString().isNull(), value.toString().isNull());
}

void tst_BinaryFile::serializedAsQtStreams_data()
{
    QTest::addColumn<QList<QVariant>>("values");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("empty") << QList<QVariant>();
    // Both signed zeros, the smallest subnormal, the largest finite double, NaN and negative
    // infinity.
    QTest::newRow("doubles") << QList<QVariant>{0.0, -0.0, 1.5, -1e-300, 4.9e-324, 1.7976931348623157e308, nan, -inf};
    // Both ends of the int range, and both bools.
    QTest::newRow("ints and bools") << QList<QVariant>{0, -1, 2147483647, int(-2147483647 - 1), true, false};
    // Null versus empty string, text beyond the Basic Multilingual Plane, which UTF-16 stores as a
    // surrogate pair, and a string holding a NUL.
    QTest::newRow("strings") << QList<QVariant>{QString(), QString(""), QStringLiteral("S1"),
                                                QString::fromUtf8("\u00e9\u4e2d\U0001F600"), QString(QChar(0))};
    // Other types, null variants and a well record's usual mix.
    QTest::newRow("other types") << QList<QVariant>{QVariant(), QVariant(QMetaType::fromType<double>()),
                                                    QVariant(QMetaType::fromType<QString>()), qlonglong(-5),
                                                    QStringList{QStringLiteral("a"), QString()},
                                                    QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::UTC),
                                                    QColor(1, 2, 3, 4), QColor()};
    // Shaped like a raw-signal well record: two integers, a name, then 384 doubles, one per well
    // of the large plate.
    QList<QVariant> record{0, 3, QStringLiteral("Signal 1")};
    QRandomGenerator random(11);
    for (int i = 0; i < 384; ++i) {
        // Random 64-bit patterns copied into doubles, so NaNs with payloads, infinities and
        // subnormals mix with ordinary numbers; memcpy copies the bits without breaking aliasing
        // rules.
        quint64 bits = random.generate64();
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        record << number;
    }
    QTest::newRow("raw record of random bits") << record;
}

// The record bytes are exactly those Qt's stream gives for the list, and
// the reader takes back what Qt's stream reads from them.
void tst_BinaryFile::serializedAsQtStreams()
{
    QFETCH(QList<QVariant>, values);
    QByteArray expected;
    {
        // The inner scope ends the stream and buffer before expected is compared.
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(BFF::STREAM_VERSION);
        stream << values;
        QCOMPARE(stream.status(), QDataStream::Ok);
    }
    bool ok = false;
    // Compared as hex so a mismatch prints readable bytes instead of raw binary.
    QCOMPARE(BFF::serializeValues(values, &ok).toHex(), expected.toHex());
    QVERIFY(ok);

    QList<QVariant> qtRead;
    {
        // Qt's own reading of the same bytes is the standard that the reader's result is held to.
        QDataStream in(expected);
        in.setVersion(BFF::STREAM_VERSION);
        in >> qtRead;
    }
    QList<QVariant> read;
    QDataStream in(expected);
    in.setVersion(BFF::STREAM_VERSION);
    // Record 77 is unknown to the reader: it allows every type.
    QVERIFY(BFF::readValues(in, 77, 0, read));
    QVERIFY(in.atEnd());
    QCOMPARE(read.size(), qtRead.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        // Types must match element by element; for strings the text and nullness must match too,
        // since variant comparison alone would let a null string pass as empty.
        QCOMPARE(read.at(i).typeId(), qtRead.at(i).typeId());
        if (read.at(i).typeId() == QMetaType::QString) {
            QCOMPARE(read.at(i).toString(), qtRead.at(i).toString());
            QCOMPARE(read.at(i).toString().isNull(), qtRead.at(i).toString().isNull());
        }
    }
    // The same bytes again: nothing read differs from Qt's reading.
    QCOMPARE(BFF::serializeValues(read).toHex(), expected.toHex());
}

void tst_BinaryFile::readValues_data()
{
    QTest::addColumn<int>("recordId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");

    // Record 999 is the end record, as emptyTestBytes shows; an empty value list is all it may
    // hold.
    QTest::newRow("empty-end-record") << 999 << hex("00000000") << true;
    // Two bytes cannot hold the 32-bit count.
    QTest::newRow("no-count") << 999 << hex("0000") << false;
    // All bits set reads as a count of -1, which can never be valid.
    QTest::newRow("negative-count") << 0 << hex("FFFFFFFF") << false;
    // The count claims far more values than the bytes hold, so the read must fail once the bytes
    // run out.
    QTest::newRow("count-beyond-bytes") << 0 << hex("7FFFFFFF 0000000A 00 FFFFFFFF") << false;
    // One string value, with wire type 10 as in wireTypes_data; this is the accepted baseline that
    // the next rows damage.
    QTest::newRow("string") << 0 << hex("00000001 0000000A 00 00000002 0041") << true;
    // An odd byte length cannot hold whole UTF-16 code units.
    QTest::newRow("odd-string-length") << 0 << hex("00000001 0000000A 00 00000001 00") << false;
    // A byte length far past the bytes that are left.
    QTest::newRow("string-past-end") << 0 << hex("00000001 0000000A 00 7FFFFFFE 0041") << false;
    // Record 0 holds analyte names, as three-analyte-names in faults_data shows, so an int is
    // refused there.
    QTest::newRow("int-where-string") << 0 << hex("00000001 00000002 00 00000005") << false;
    QTest::newRow("end-record-with-value") << 999 << hex("00000001 00000002 00 00000005") << false;
    // A user type id is refused in a known record.
    QTest::newRow("user-type") << 0 << hex("00000001 00000400 00 00000004 466F6F00") << false;
    // Even in an unknown record, which the reader skips, every value must be readable: a user type
    // is refused, while a plain int passes.
    QTest::newRow("skipped-record-user-type") << 77 << hex("00000001 00000400 00 00000004 466F6F00") << false;
    QTest::newRow("skipped-record-int") << 77 << hex("00000001 00000002 00 00000005") << true;
    // A colour under Qt 6's own type id, rather than the id 67 the writer uses, is refused.
    QTest::newRow("skipped-record-qt6-color-id") << 77 << hex("00000001 00001003 00 01 FFFF FFFF 0000 0000 0000")
                                                 << false;
    // A colour-model byte beyond the models Qt knows.
    QTest::newRow("unknown-color-model") << 77 << hex("00000001 00000043 00 09 FFFF FFFF 0000 0000 0000") << false;
    // The colour-model byte is checked before Qt reads it into its enum.
    QTest::newRow("color-model-6") << 77 << hex("00000001 00000043 00 06 FFFF FFFF 0000 0000 0000") << false;
    // 0x80 read as a signed byte is negative.
    QTest::newRow("color-model-negative") << 77 << hex("00000001 00000043 00 80 FFFF FFFF 0000 0000 0000") << false;
    // Extended RGB is the highest model these rows accept; model bytes 6 and above are refused.
    QTest::newRow("color-model-extended-rgb") << 77 << hex("00000001 00000043 00 05 FFFF 3C00 3C00 3C00 0000")
                                             << true;
    // Model 0, an invalid colour, is accepted, which matches the invalid-color row of
    // wireTypes_data.
    QTest::newRow("color-invalid-model") << 77 << hex("00000001 00000043 00 00 FFFF 0000 0000 0000 0000") << true;
    // The colour's data stops before its model byte.
    QTest::newRow("color-without-model") << 77 << hex("00000001 00000043 00") << false;
    // Record 22 holds a count and then items of three values each, as header-not-triples in
    // faults_data shows; here one item whose last value is a string list.
    QTest::newRow("header-item") << 22
                                 << hex("00000004 00000002 00 00000001 0000000A 00 00000002 004B 00000002 00 00000000"
                                        " 0000000B 00 00000001 00000002 0056")
                                 << true;
    // The same item, with a string-list count far beyond the bytes that follow.
    QTest::newRow("string-list-huge-count")
        << 22
        << hex("00000004 00000002 00 00000001 0000000A 00 00000002 004B 00000002 00 00000000"
               " 0000000B 00 7FFFFFF0 00000002 0056")
        << false;
    // A string list where the item needs its key's value, so the triple breaks.
    QTest::newRow("string-list-where-int") << 22
                                           << hex("00000002 00000002 00 00000001 0000000B 00 00000000") << false;
    // Record 9 holds responses; a double cut to two of its eight bytes must fail.
    QTest::newRow("truncated-double") << 9
                                      << hex("00000003 00000002 00 00000000 00000002 00 00000000 00000006 00 3FF0")
                                      << false;
    // Record 23 is the audit trail: a count of 1, then one entry of eight values whose before
    // value is an invalid variant, accepted inside an audit entry.
    QTest::newRow("audit-entry-invalid-before")
        << 23
        << hex("00000009 00000002 00 00000001"
               " 0000000A 00 FFFFFFFF"
               " 00000010 00 0000000000000000 FFFFFFFF 01"
               " 0000000A 00 FFFFFFFF 0000000A 00 FFFFFFFF"
               " 00000000 01"
               " 00000006 00 3FF0000000000000"
               " 0000000A 00 FFFFFFFF 00000001 00 01")
        << true;
    // Record 28 holds the data file path; an invalid variant is refused there.
    QTest::newRow("invalid-outside-audit-values") << 28 << hex("00000001 00000000 01") << false;
    // k (value 4 + analytes) is a 64-bit integer; with one analyte the
    // values after it are k names, then colours.
    QTest::newRow("curve-layout")
        << 21
        << hex("00000008 00000002 00 00000000 00000002 00 00000000 0000000A 00 00000002 0041"
               " 00000043 00 01 FFFF 1200 3400 5600 0000 00000002 00 00000001"
               " 00000004 00 0000000000000001 0000000A 00 00000002 0042"
               " 00000043 00 00 0000 0000 0000 0000 0000")
        << true;
    // The same bytes with k = 0: no names are expected, so the string that follows stands where a
    // colour must be.
    QTest::newRow("curve-name-where-colour")
        << 21
        << hex("00000008 00000002 00 00000000 00000002 00 00000000 0000000A 00 00000002 0041"
               " 00000043 00 01 FFFF 1200 3400 5600 0000 00000002 00 00000001"
               " 00000004 00 0000000000000000 0000000A 00 00000002 0042"
               " 00000043 00 00 0000 0000 0000 0000 0000")
        << false;
}

void tst_BinaryFile::readValues()
{
    QFETCH(int, recordId);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QDataStream stream(bytes);
    stream.setVersion(BFF::STREAM_VERSION);
    QList<QVariant> values;
    QCOMPARE(BFF::readValues(stream, recordId, 1, values), accepted);
    // Accepted bytes must be used up exactly; leftover bytes would mean a value was read with the
    // wrong size.
    if (accepted)
        QVERIFY(stream.atEnd());
}

// The empty test of the format's own example, byte for byte.
void tst_BinaryFile::emptyTestBytes()
{
    const QSharedPointer<CTest> test = m_fixture->makeTest();
    bool ok = false;
    const QByteArray file = writeTest(test.data(), true, &ok);
    QVERIFY(ok);

    // Header block: magic, two version bytes, the header checksum at bytes 6 and 7, the
    // first-record offset at 8, then the header fields. Any change to what the writer puts there
    // shows up here.
    const QByteArray header = hex("53454121 01 00 6A78 0000002C"
                                  " 00 00 0000000E 0047 0065 006E 0065 0072 0069 0063"
                                  " 00000000 00000000 00000000");
    QCOMPARE(file.left(header.size()).toHex(' '), header.toHex(' '));
    // The header checksum covers the 32 bytes from byte 12 up to the first record at byte 44.
    QCOMPARE(referenceCrc(QByteArrayView(file).sliced(12, 32)), quint16(0x6A78));

    // The writer's fixed record order for an empty test; the end record 999 always comes last.
    const QList<qint32> expectedIds{22, 28, 29, 30, 31, 32, 33, 23, 0,  1,  2,  27,
                                    34, 3,  4,  5,  6,  7,  17, 18, 19, 20, 26, 999};
    QCOMPARE(recordIds(file), expectedIds);

    // The first record starts right after the header, at byte 44; its size field counts only the
    // body, 13 bytes here.
    const QByteArray record22 = hex("0000000D 00000016 00000001 00000002 00 00000000 EB9A");
    QCOMPARE(file.mid(44, record22.size()).toHex(' '), record22.toHex(' '));

    // The end record's body is only a zero count, so its checksum equals the four-zero-bytes row
    // of checksum_data.
    const QByteArray endRecord = hex("00000004 000003E7 00000000 FCDE");
    QCOMPARE(file.right(endRecord.size()).toHex(' '), endRecord.toHex(' '));

    // The audit trail's one value is its count; the per-item records are empty.
    for (const Record &record : splitRecords(file)) {
        if (record.id == 22 || record.id == 23)
            QCOMPARE(valuesOf(record), QList<QVariant>{0});
        else if (record.id >= 28 && record.id <= 33)
            QCOMPARE(valuesOf(record).size(), 1);
        else
            QCOMPARE(record.body, hex("00000000"));
    }

    // Nothing was refused along the way, and the test reads back.
    QString error;
    const QSharedPointer<CTest> loaded = load(file, &error);
    QVERIFY2(loaded, qPrintable(error));
    // The data source name comes back from the header.
    QCOMPARE(loaded->dataSourceName(), QStringLiteral("Generic"));
    // Writing the loaded test again must give the same file byte for byte.
    QCOMPARE(writeTest(loaded.data(), true), file);
}

void tst_BinaryFile::dataFilePathChecksum_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("checksum");
    // A null and an empty text stream differently, so their checksums differ.
    QTest::newRow("null") << QString() << hex("00000001 0000000A 00 FFFFFFFF") << 0x395B;
    QTest::newRow("empty") << QString(QLatin1String("")) << hex("00000001 0000000A 00 00000000") << 0xCAC2;
}

void tst_BinaryFile::dataFilePathChecksum()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, checksum);
    const QSharedPointer<CTest> test = m_fixture->makeTest();
    test->setDataFilePath(path);
    const QList<Record> records = splitRecords(writeTest(test.data(), true));
    // Record 28 holds the data file path.
    const auto record = std::find_if(records.cbegin(), records.cend(), [](const Record &r) { return r.id == 28; });
    QVERIFY(record != records.cend());
    QCOMPARE(record->body.toHex(' '), body.toHex(' '));
    QCOMPARE(record->checksum, quint16(checksum));
    // The size field counts the body alone: 4 + 4 + 1 + 4 = 13 bytes, as the expected body shows.
    QCOMPARE(record->size, 13);

    // Nullness survives the reader.
    const QSharedPointer<CTest> loaded = load(writeTest(test.data(), true));
    QVERIFY(loaded);
    // A null path must come back null, and an empty one must come back empty.
    QCOMPARE(loaded->dataFilePath().isNull(), path.isNull());
}

// Header and every record of a full file carry the reference CRC of their
// bytes, and every size field counts the count and values.
void tst_BinaryFile::everyChecksumMatches()
{
    const QByteArray file = fullFile();
    // The first record's offset, stored big-endian at bytes 8 to 11.
    const qint32 firstRecord = readInt32(file, 8);
    // The header checksum at bytes 6 and 7 covers everything from byte 12 up to the first record.
    QCOMPARE(qFromBigEndian<quint16>(file.constData() + 6),
             referenceCrc(QByteArrayView(file).sliced(12, firstRecord - 12)));
    const QList<Record> records = splitRecords(file);
    QVERIFY(records.size() > 50);
    // The records fill the file up to its last byte, and the last one is the end record.
    QCOMPARE(records.constLast().end(), file.size());
    QCOMPARE(records.constLast().id, 999);
    for (const Record &record : records) {
        QCOMPARE(record.checksum, referenceCrc(record.body));
        QCOMPARE(qint64(record.size), qint64(record.body.size()));
        // Each body starts with its value count.
        QCOMPARE(qint64(readInt32(record.body, 0)), qint64(valuesOf(record).size()));
        // validChecksum recomputes the checksum from the parsed values; it must accept the stored
        // value and reject it with the top bit flipped, so it cannot pass every checksum.
        QVERIFY(BinaryResultsFactory::validChecksum(valuesOf(record), record.checksum));
        QVERIFY(!BinaryResultsFactory::validChecksum(valuesOf(record), quint16(record.checksum ^ 0x8000)));
    }
}

void tst_BinaryFile::recordLayouts_data()
{
    QTest::addColumn<bool>("results");
    QTest::addColumn<bool>("withAnalytes");
    QTest::addColumn<QList<qint32>>("expectedWellIds");
    // Per plate (96 wells, then 384): the well records in order.
    QTest::newRow("results") << true << true
                             << QList<qint32>{9, 15, 16, 24, 14, 14, 10, 11, 12, 9, 15, 16, 24, 10, 11, 12,
                                              9, 15, 16, 24, 10, 11, 12, 9, 15, 16, 24, 10, 11, 12};
    QTest::newRow("template") << false << true
                              << QList<qint32>{10, 11, 12, 10, 11, 12, 10, 11, 12, 10, 11, 12};
    // Without analytes, only 24 and 12 for each plate are written.
    QTest::newRow("results-without-analytes") << true << false << QList<qint32>{24, 12, 24, 12};
    QTest::newRow("template-without-analytes") << false << false << QList<qint32>{12, 12};
}

// Which well records a file holds and how many well values each carries.
void tst_BinaryFile::recordLayouts()
{
    QFETCH(bool, results);
    QFETCH(bool, withAnalytes);
    QFETCH(QList<qint32>, expectedWellIds);

    const QSharedPointer<CTest> test = m_fixture->makeTest();
    CPlates *plates = test->plateList();
    const int small = plates->add();
    // The first plate is shrunk to 96 wells; the second keeps the default size, 384 as the value
    // counts below show.
    plates->changePlateSize(small, CPlateData::Plate96);
    const int large = plates->add();
    if (withAnalytes) {
        const int first = test->analyteList()->add(QStringLiteral("A"));
        test->analyteList()->add(QStringLiteral("B"));
        // Two raw-signal names that differ only in case, held at wells (0,3) and (1,0).
        plates->addRawSignalValue(small, CWellLocation(0, 3), QStringLiteral("peak"), 2.0, first);
        plates->addRawSignalValue(small, CWellLocation(1, 0), QStringLiteral("Peak"), 1.0, first);
    }
    // One well of the large plate gets a run status.
    plates->setRunStatus(large, CWellLocation(0, 0), CWellData::RunWithResults);

    const QByteArray file = writeTest(test.data(), results);
    // 36 = 12 + 2 + 4 + 14 + 4: past two flag bytes, a 14-byte text with its 4-byte length and the
    // first count, the plate count, 2.
    QCOMPARE(readInt32(file, 12 + 2 + 4 + 14 + 4), 2);
    QList<qint32> wellIds;
    QList<QVariant> record25;
    for (const Record &record : splitRecords(file)) {
        const QList<QVariant> values = valuesOf(record);
        switch (record.id) {
        case 9: case 10: case 11: case 15: case 16:
            // The first value is the plate index, 0 for the 96-well plate. Plate and analyte come
            // before one value per well.
            QCOMPARE(values.size(), 2 + (values.at(0).toInt() == 0 ? 96 : 384));
            wellIds << record.id;
            break;
        case 12: case 24:
            // Records 12 and 24 carry only the plate index before their wells.
            QCOMPARE(values.size(), 1 + (values.at(0).toInt() == 0 ? 96 : 384));
            wellIds << record.id;
            break;
        case 14:
        {
            // Names ascending, case-sensitively: "Peak" before "peak"; the
            // wells without the name hold NaN (no value), never 0.
            QCOMPARE(values.size(), 3 + 96);
            // Names sort case-sensitively, so the first id-14 record seen holds the upper-case
            // name.
            const bool upper = wellIds.count(14) == 0;
            QCOMPARE(values.at(2).toString(), upper ? QStringLiteral("Peak") : QStringLiteral("peak"));
            // Wells are numbered row by row, 12 to a row: (1,0) is well 12 for "Peak" and (0,3) is
            // well 3 for "peak", each offset by the three leading values.
            const int held = 3 + (upper ? 12 : 3);
            QCOMPARE(values.at(held).toDouble(), upper ? 1.0 : 2.0);
            for (int w = 3; w < values.size(); ++w) {
                QCOMPARE(values.at(w).typeId(), QMetaType::Double);
                if (w != held)
                    QVERIFY2(std::isnan(values.at(w).toDouble()), qPrintable(QString::number(w)));
            }
            wellIds << record.id;
            break;
        }
        case 25:
            record25 = values;
            break;
        default:
            break;
        }
    }
    QCOMPARE(wellIds, expectedWellIds);
    // Only the 384-well plate has quadrant names.
    QCOMPARE(record25.size(), 5);
    QCOMPARE(record25.at(0).toInt(), 1);
}

// A curve whose group no plate carries is left out and the written
// positions have no gap.
void tst_BinaryFile::curvesOnForeignGroupsCloseUp()
{
    QList<QList<QVariant>> curves;
    for (const Record &record : splitRecords(fullFile())) {
        // Record 21 is one standard curve.
        if (record.id == 21)
            curves << valuesOf(record);
    }
    QCOMPARE(curves.size(), 4);
    QList<QString> written;
    for (const QList<QVariant> &values : std::as_const(curves)) {
        // Each curve as experiment:position:group name.
        written << QStringLiteral("%1:%2:%3")
                       .arg(values.at(0).toInt())
                       .arg(values.at(1).toInt())
                       .arg(values.at(2).toString());
        // Value 6 is k, which must be written as a 64-bit integer.
        QCOMPARE(values.at(6).typeId(), int(QMetaType::LongLong));
    }
    // The positions run 0 then 1 in each experiment, with no gap where the curve on a foreign
    // group was left out.
    QCOMPARE(written, (QList<QString>{QStringLiteral("0:0:Std A"), QStringLiteral("0:1:Std B"),
                                      QStringLiteral("1:0:Std B"), QStringLiteral("1:1:Std A")}));
}

void tst_BinaryFile::writerRefusesUnstorableValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("registered-user-type") << QVariant::fromValue(CWellLocation(1, 2));
    QTest::newRow("qt-type-outside-the-list") << QVariant(QPointF(1, 2));
    // An unsigned int is a Qt type that is not on the wire-type list.
    QTest::newRow("unsigned") << QVariant(7u);
    QTest::newRow("object-pointer") << QVariant::fromValue(static_cast<QObject *>(nullptr));
}

// Qt writes some of these with the status still Ok; the reader would
// refuse them all, so the writer does too.
void tst_BinaryFile::writerRefusesUnstorableValues()
{
    QFETCH(QVariant, value);
    const QSharedPointer<CTest> test = m_fixture->makeTest();
    // The value is placed as an audit message's after value, where any variant can be stored.
    test->logMessage(auditMessage(QStringLiteral("Odd"), QVariant(), value));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The writer targets an in-memory buffer; saving must fail and leave an error text behind.
    BinaryFileWriter writer(&buffer);
    QVERIFY(!writer.save(test.data(), true));
    QVERIFY(!writer.lastError().isEmpty());
}

void tst_BinaryFile::writerNeedsAnOpenableDevice()
{
    const QSharedPointer<CTest> test = m_fixture->makeTest();
    // A path under folders that do not exist, so the file cannot be opened for writing.
    QFile missing(m_fixture->folder() + QStringLiteral("/no/such/folder/file.quorin"));
    BinaryFileWriter writer(&missing);
    QVERIFY(!writer.save(test.data(), true));
}

void tst_BinaryFile::roundTrip()
{
    QStringList refused;
    // buildFullTest lists any edit that the model refused.
    const QSharedPointer<CTest> saved = buildFullTest(*m_fixture, &refused);
    // The fixture holds what it claims to.
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QStringLiteral(", "))));
    QVERIFY(saved->auditTrail()->messages().size() >= 10);
    // The first experiment's curve has three ordered standards.
    QCOMPARE(saved->experimentList()->at(0)->orderedStandards().size(), 3);
    // Its edits went through the undo stack, and the trail holds what the
    // commands recorded: the undone typo's record went with its undo.
    QVERIFY(saved->undoStack()->count() >= 40);
    QStringList afterValues;
    for (const CAuditMessage &message : saved->auditTrail()->messages())
        afterValues << message.after().toString();
    // The typo "Patinet 3" was undone, so only the corrected sample ID remains in the trail.
    QVERIFY(afterValues.contains(QStringLiteral("Patient 3")));
    QVERIFY(!afterValues.contains(QStringLiteral("Patinet 3")));
    QVERIFY(afterValues.contains(QStringLiteral("Std B")));
    QVERIFY(afterValues.contains(QStringLiteral("Bubble")));
    QVERIFY(afterValues.contains(QStringLiteral("Q4 run B")));
    QVERIFY(!afterValues.filter(QStringLiteral("Std A, outliers selected:")).isEmpty());
    QVERIFY(saved->auditTrail()->messages().size() > 3 + 40);

    bool ok = false;
    const QByteArray file = writeTest(saved.data(), true, &ok);
    QVERIFY(ok);
    QString error;
    const QSharedPointer<CTest> loaded = load(file, &error);
    QVERIFY2(loaded, qPrintable(error));
    // A good file leaves the error text empty.
    QVERIFY(error.isEmpty());
    compareStoredTests(*saved, *loaded);
    // The checks below assume the two tests match; stopping here avoids a pile of follow-on
    // failures.
    if (QTest::currentTestFailed())
        return;

    // The loaded test takes its name from the URL's file name.
    QCOMPARE(loaded->name(), QStringLiteral("Assay 7 #2.quorin"));
    QCOMPARE(loaded->fileName(), FILE_URL);
    // A freshly loaded test has no unsaved changes and an empty undo stack.
    QVERIFY(!loaded->hasUnsavedChanges());
    QCOMPARE(loaded->undoStack()->count(), 0);

    // Record 23 as it lies in the file, read without the reader: a count,
    // then eight values per entry, the saved trail's entries in order.
    const QList<CAuditMessage> trail = saved->auditTrail()->messages();
    QList<QVariant> auditValues;
    for (const Record &record : splitRecords(file)) {
        if (record.id == 23)
            auditValues = valuesOf(record);
    }
    // One count plus eight values per audit entry.
    QCOMPARE(auditValues.size(), 1 + 8 * trail.size());
    QCOMPARE(auditValues.at(0).toInt(), int(trail.size()));
    for (qsizetype i = 0; i < trail.size(); ++i) {
        const QList<QVariant> entry = auditValues.mid(1 + 8 * i, 8);
        const CAuditMessage &message = trail.at(i);
        QCOMPARE(entry.at(0).toString(), message.userId());
        QCOMPARE(entry.at(1).toDateTime(), message.time());
        QCOMPARE(entry.at(2).toString(), message.entity());
        QCOMPARE(entry.at(3).toString(), message.description());
        QCOMPARE(entry.at(4), message.before());
        QCOMPARE(entry.at(5), message.after());
        QCOMPARE(entry.at(6).toString(), message.hostName());
        QCOMPARE(entry.at(7).toBool(), message.hasSignature());
    }
    QCOMPARE(loaded->auditTrail()->lastModifiedBy(), QStringLiteral("reviewer"));
    QVERIFY(loaded->auditTrail()->messages().constLast().hasSignature());
    // The second-to-last entry's before value stays an invalid variant after the reload.
    QVERIFY(!loaded->auditTrail()->messages().at(loaded->auditTrail()->messages().size() - 2).before().isValid());
    // Replicate numbers as saved, not as the default pattern numbered them.
    const CPlateData *plate = loaded->plateList()->at(0);
    // Rows 0 and 1 of column 0 share a replicate group, while column 1 is a different group.
    QCOMPARE(plate->wellAt(CWellLocation(0, 0)).replicateGroup(), plate->wellAt(CWellLocation(1, 0)).replicateGroup());
    QVERIFY(plate->wellAt(CWellLocation(0, 0)).replicateGroup() != plate->wellAt(CWellLocation(0, 1)).replicateGroup());

    // Saving the reloaded test again gives the same bytes.
    QCOMPARE(writeTest(loaded.data(), true), file);
}

// Without analytes the sample IDs and run statuses still reach the file.
void tst_BinaryFile::roundTripWithoutAnalytes()
{
    const QSharedPointer<CTest> saved = m_fixture->makeTest();
    CPlates *plates = saved->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, CPlateData::Plate96);
    // Sample IDs at the first and last well of a 96-well plate, (0,0) and (7,11).
    plates->setSampleId(plate, CWellLocation(0, 0), QStringLiteral("First"));
    plates->setSampleId(plate, CWellLocation(7, 11), QStringLiteral("Last"));
    plates->setRunStatus(plate, CWellLocation(7, 11), CWellData::ScanFailed);
    plates->setRunStatus(plate, CWellLocation(0, 0), CWellData::RunWithResults);

    const QSharedPointer<CTest> loaded = load(writeTest(saved.data(), true));
    QVERIFY(loaded);
    compareStoredTests(*saved, *loaded);
    const CPlateData *reloaded = loaded->plateList()->at(0);
    QCOMPARE(reloaded->wellAt(CWellLocation(7, 11)).sampleID(), QStringLiteral("Last"));
    QCOMPARE(reloaded->wellAt(CWellLocation(7, 11)).getRunStatus(), CWellData::ScanFailed);
}

// A response the input held no number for is absent (NaN): saved and
// reloaded it stays absent, beside the measured values of the same well.
void tst_BinaryFile::absentValuesRoundTrip()
{
    const QSharedPointer<CTest> saved = m_fixture->makeTest();
    const int il6 = saved->analyteList()->add(QStringLiteral("IL-6"));
    const int tnf = saved->analyteList()->add(QStringLiteral("TNF"));
    saved->analyteList()->setOriginalName(il6, QStringLiteral("IL-6"));
    saved->analyteList()->setOriginalName(tnf, QStringLiteral("TNF"));
    CPlates *plates = saved->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, CPlateData::Plate96);
    // NaN marks a value the input held no number for.
    const double absent = std::numeric_limits<double>::quiet_NaN();
    const CWellLocation a1(0, 0);
    const CWellLocation b1(1, 0);
    for (const CWellLocation &well : {a1, b1})
        plates->setRunStatus(plate, well, CWellData::RunWithResults);
    plates->setResponse(plate, a1, absent, il6);
    plates->addRawSignalValue(plate, a1, QStringLiteral("MFI"), absent, il6);
    plates->setResponse(plate, a1, 812.5, tnf);
    plates->addRawSignalValue(plate, a1, QStringLiteral("MFI"), 812.5, tnf);
    plates->setResponse(plate, b1, 0.0, il6);
    plates->setResponse(plate, b1, 17.25, tnf);

    const QByteArray file = writeTest(saved.data(), true);
    const QSharedPointer<CTest> loaded = load(file);
    QVERIFY(loaded);
    compareStoredTests(*saved, *loaded);
    const CWellData first = loaded->plateList()->at(0)->wellAt(a1);
    const CWellData second = loaded->plateList()->at(0)->wellAt(b1);
    QVERIFY(std::isnan(first.response(il6)));
    // With 0.0 as the fallback, a missing MFI entry would fail the NaN check instead of passing
    // quietly.
    QVERIFY(std::isnan(first.rawSignalValues(il6).value(QStringLiteral("MFI"), 0.0)));
    QCOMPARE(first.response(tnf), 812.5);
    QCOMPARE(first.rawSignalValues(tnf).value(QStringLiteral("MFI")), 812.5);
    // A measured 0 stays a number.
    QCOMPARE(second.response(il6), 0.0);
    QCOMPARE(second.response(tnf), 17.25);
    // A well with an absent value equals its own copy.
    QVERIFY(first == loaded->plateList()->at(0)->wellAt(a1));
    QCOMPARE(writeTest(loaded.data(), true), file);
}

// A template file keeps the layout and none of the measured values.
void tst_BinaryFile::templateRoundTrip()
{
    const QSharedPointer<CTest> saved = buildFullTest(*m_fixture);
    const QByteArray file = writeTest(saved.data(), false);
    // None of the records that hold results may appear in a template file.
    for (qint32 id : recordIds(file))
        QVERIFY2(id != 9 && id != 14 && id != 15 && id != 16 && id != 24, QByteArray::number(id));
    // The header's flag is the test's own, not the writer's results flag.
    QCOMPARE(file.at(13), char(0));

    const QSharedPointer<CTest> loaded = load(file);
    QVERIFY(loaded);
    // The header flag written was 0, so the loaded test is not a template even though the file has
    // a template's layout.
    QVERIFY(!loaded->isTemplate());
    const CPlateData *plate = loaded->plateList()->at(0);
    const int tnf = loaded->analyteList()->idAt(1);
    QCOMPARE(plate->wellAt(CWellLocation(2, 1)).expectedConcentration(tnf), 60.25);
    QCOMPARE(plate->wellAt(CWellLocation(2, 1)).sampleID(), QStringLiteral("Control H"));
    // No responses were written, so the response reads back as 0 and the run status as none.
    QCOMPARE(plate->wellAt(CWellLocation(0, 0)).response(tnf), 0.0);
    QCOMPARE(plate->wellAt(CWellLocation(0, 0)).getRunStatus(), CWellData::NoRunStatus);

    // makeTest(true) makes a template test, and that flag does survive the file.
    const QSharedPointer<CTest> templateTest = m_fixture->makeTest(true);
    const QSharedPointer<CTest> loadedTemplate = load(writeTest(templateTest.data(), false));
    QVERIFY(loadedTemplate);
    QVERIFY(loadedTemplate->isTemplate());
}

void tst_BinaryFile::importerBase()
{
    BinaryResultsFactory factory;
    // A fresh factory has no result, no error text, is not cancelled and has no parent.
    QVERIFY(factory.result().isNull());
    QVERIFY(factory.lastError().isEmpty());
    QVERIFY(!factory.wasCancelled());
    QVERIFY(factory.parent() == nullptr);

    // Both signals exist; this importer emits neither.
    QSignalSpy progress(&factory, &ResultsFactory::progress);
    QSignalSpy done(&factory, &ResultsFactory::done);
    QVERIFY(progress.isValid() && done.isValid());
    // cancel() is a slot that does nothing here.
    QVERIFY(QMetaObject::invokeMethod(&factory, "cancel"));
    QVERIFY(!factory.wasCancelled());

    // Without a policy of its own it reads local files through the
    // no-security policy; without settings the test makes its own.
    const QSharedPointer<CTest> test = m_fixture->makeTest();
    const QString path = m_fixture->folder() + QStringLiteral("/local.quorin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(writeTest(test.data(), true));
    file.close();
    factory.extractResults(QUrl::fromLocalFile(path));
    QVERIFY(factory.result());
    // The name is the local file's name.
    QCOMPARE(factory.result()->name(), QStringLiteral("local.quorin"));
    QVERIFY(factory.result()->userConfigurationFile());
    // The factory made its own user configuration rather than using the fixture's settings.
    QVERIFY(factory.result()->userConfigurationFile() != m_fixture->userSettings());
    QCOMPARE(progress.size(), 0);
    QCOMPARE(done.size(), 0);

    // Nothing resets the error text: a later failure without a text of its
    // own leaves the earlier one.
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // Byte 12 lies under the header checksum, so writing to it breaks the checksum.
    damaged.seek(12);
    damaged.write("\x07");
    damaged.close();
    factory.extractResults(QUrl::fromLocalFile(path));
    QVERIFY(!factory.result());
    QCOMPARE(factory.lastError(), corruptText());
    factory.extractResults(QUrl::fromLocalFile(m_fixture->folder() + QStringLiteral("/missing.quorin")));
    QVERIFY(!factory.result());
    QCOMPARE(factory.lastError(), corruptText());
}

void tst_BinaryFile::readerOutcomes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("emptyUrl");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("corrupt");

    const QSharedPointer<CTest> test = m_fixture->makeTest();
    const QByteArray empty = writeTest(test.data(), true);
    // A valid file behind an empty URL: nothing loads and no text is set.
    QTest::newRow("empty-url") << empty << true << false << false;
    QTest::newRow("empty-file") << QByteArray() << false << false << true;
    // Three bytes cannot hold the four-byte magic; such input counts as not this format, so no
    // text is set.
    QTest::newRow("partial-magic") << empty.left(3) << false << false << false;
    // The wrong first byte means the file is not of this format, so no text is set.
    QTest::newRow("wrong-magic") << QByteArray(empty).replace(0, 1, "T") << false << false << false;
    // The 44-byte header alone, with no records.
    QTest::newRow("no-records") << empty.left(44) << false << false << true;
    // Cutting 14 bytes removes exactly the end record: 4 + 4 + 4 + 2.
    QTest::newRow("no-end-record") << empty.left(empty.size() - 14) << false << false << true;
    QTest::newRow("header-cut") << empty.left(20) << false << false << true;
    QTest::newRow("fixed-header-cut") << empty.left(9) << false << false << true;
    QTest::newRow("intact") << empty << false << true << false;
}

// A missing magic leaves the text unchanged (no file of ours); everything
// else that fails is corrupt, an empty file and one that ends without its
// end record included.
void tst_BinaryFile::readerOutcomes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, emptyUrl);
    QFETCH(bool, loads);
    QFETCH(bool, corrupt);

    m_fixture->policy()->setFile(FILE_URL, bytes);
    std::unique_ptr<BinaryResultsFactory> factory(m_fixture->makeFactory());
    // An earlier failure's text stays when this one adds none.
    factory->extractResults(emptyUrl ? QUrl() : FILE_URL);
    // A result exists only for the intact row.
    QCOMPARE(bool(factory->result()), loads);
    QCOMPARE(factory->lastError(), corrupt ? corruptText() : QString());
    QVERIFY(!factory->wasCancelled());
}

// Stored names that equal other items' default names are applied, not
// refused or swapped.
void tst_BinaryFile::storedNamesWinOverDefaults()
{
    const QSharedPointer<CTest> saved = m_fixture->makeTest();
    // Names given in reverse of default order, so each one equals another item's default name.
    saved->analyteList()->add(QStringLiteral("Analyte 2"));
    saved->analyteList()->add(QStringLiteral("Analyte 1"));
    CPlates *plates = saved->plateList();
    plates->add(QStringLiteral("Plate 2"));
    plates->add(QStringLiteral("Plate 1"));
    CExperiments *experiments = saved->experimentList();
    experiments->add(QStringLiteral("Experiment 2"));
    experiments->add(QStringLiteral("Experiment 1"));
    QCOMPARE(plates->currentNames(), (QStringList{QStringLiteral("Plate 2"), QStringLiteral("Plate 1")}));

    const QSharedPointer<CTest> loaded = load(writeTest(saved.data(), true));
    QVERIFY(loaded);
    QCOMPARE(loaded->analyteList()->currentNames(), saved->analyteList()->currentNames());
    QCOMPARE(loaded->plateList()->currentNames(), plates->currentNames());
    QCOMPARE(loaded->experimentList()->currentNames(), experiments->currentNames());
    // Without stored original names the names become the original names.
    QCOMPARE(loaded->analyteList()->at(0)->originalName(), QStringLiteral("Analyte 2"));
}

// The reader names the header's items as add() would, without add()'s search.
void tst_BinaryFile::defaultItemNames()
{
    const QSharedPointer<CTest> reference = m_fixture->makeTest();
    for (int i = 0; i < 12; ++i) {
        reference->analyteList()->add();
        reference->plateList()->add();
        reference->experimentList()->add();
    }
    // Twelve of each, and no record names them: the records of an empty
    // test, with each plate and analyte's template records holding only
    // their indices.
    const QByteArray empty = writeTest(m_fixture->makeTest().data(), true);
    // The forged per-plate records go just before the experiment-names record.
    const qint64 experiments = splitRecords(empty).at(recordIds(empty).indexOf(BFF::ExperimentNames)).offset;
    QByteArray wells;
    for (int plate = 0; plate < 12; ++plate) {
        for (int analyte = 0; analyte < 12; ++analyte) {
            // 12 × 12 = 144 of each of the three records, each carrying only its plate and analyte
            // indices or its plate index.
            wells += makeRecord(BFF::ExpectedConcentrations, {plate, analyte});
            wells += makeRecord(BFF::DilutionFactors, {plate, analyte});
            wells += makeRecord(BFF::SampleIds, {plate});
        }
    }
    // The header then claims 12 analytes, 12 plates and 12 experiments, to match the forged
    // records.
    const QByteArray forged = withHeaderCounts(empty.left(experiments) + wells + empty.mid(experiments), 12, 12, 12);
    const QSharedPointer<CTest> loaded = load(forged);
    QVERIFY(loaded);
    QCOMPARE(loaded->analyteList()->currentNames(), reference->analyteList()->currentNames());
    QCOMPARE(loaded->plateList()->currentNames(), reference->plateList()->currentNames());
    QCOMPARE(loaded->experimentList()->currentNames(), reference->experimentList()->currentNames());

    // At the cap the file still loads in reasonable time.
    qint64 cpuMs = 0;
    // The cap for analytes and experiments but no plates, so no per-plate records are needed.
    const QByteArray atCap = withHeaderCounts(empty, MAX_ITEMS_PER_MANAGER, 0, MAX_ITEMS_PER_MANAGER);
    QVERIFY(load(atCap, nullptr, &cpuMs));
    QVERIFY2(cpuMs < LOAD_CPU_BUDGET_MS, QByteArray::number(cpuMs));
}

void tst_BinaryFile::faults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // "corrupt": null and the corrupt text; "loads": a test, no text.
    QTest::addColumn<QString>("outcome");

    const QByteArray file = fullFile();
    const QList<Record> records = splitRecords(file);
    const qint32 firstRecord = readInt32(file, 8);
    const QString corrupt = QStringLiteral("corrupt");
    const QString loads = QStringLiteral("loads");

    // Truncation at every record boundary, and inside records.
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record &record = records.at(i);
        // A cut before any record, even just before the end record, leaves a file with no end and
        // is refused.
        QTest::addRow("cut-before-record-%lld-id-%d", qlonglong(i), record.id) << file.left(record.offset)
                                                                               << corrupt;
        // Offset + 3 falls inside the four-byte size field.
        QTest::addRow("cut-in-size-of-record-%lld", qlonglong(i)) << file.left(record.offset + 3) << corrupt;
        // Past the record's size and id (8 bytes) and halfway into its body.
        QTest::addRow("cut-in-values-of-record-%lld", qlonglong(i))
            << file.left(record.offset + 8 + record.body.size() / 2 + 1) << corrupt;
        // One byte short of the two-byte checksum.
        QTest::addRow("cut-in-checksum-of-record-%lld", qlonglong(i)) << file.left(record.end() - 1) << corrupt;
    }
    // A cut 5 bytes before the first record, inside the header block.
    QTest::newRow("cut-in-header-block") << file.left(firstRecord - 5) << corrupt;

    // Single-byte changes: every byte of the header block, the checksum and
    // the offset; in every record the count, values and checksum at a
    // sample of positions.
    auto flipped = [&file](qint64 position) {
        QByteArray bytes = file;
        bytes[position] = char(bytes.at(position) ^ 0x5A);
        return bytes;
    };
    // Bytes 0 to 5, the magic and version, are left out: a version change still loads (see
    // version-2-0) and a wrong magic means a foreign file, not a corrupt one.
    for (qint64 position = 6; position < firstRecord; ++position)
        QTest::addRow("flip-header-byte-%lld", qlonglong(position)) << flipped(position) << corrupt;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record &record = records.at(i);
        const qint64 body = record.offset + 8;
        // The first body byte, the last count byte, the first byte after the count, the middle and
        // last body bytes, and both checksum bytes.
        QList<qint64> positions{body, body + 3, body + 4, body + record.body.size() / 2,
                                body + record.body.size() - 1, record.end() - 2, record.end() - 1};
        // In short bodies some positions coincide; sorting and dropping duplicates keeps each row
        // tag unique.
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (qint64 position : std::as_const(positions)) {
            QTest::addRow("flip-record-%lld-id-%d-at-%lld", qlonglong(i), record.id,
                          qlonglong(position - record.offset))
                << flipped(position) << corrupt;
        }
    }

    // Forged header counts with a matching header checksum.
    QTest::newRow("analytes-above-cap") << withHeaderCounts(file, MAX_ITEMS_PER_MANAGER + 1, 2, 2) << corrupt;
    QTest::newRow("plates-above-cap") << withHeaderCounts(file, 2, MAX_ITEMS_PER_MANAGER + 1, 2) << corrupt;
    // The largest positive 32-bit count.
    QTest::newRow("experiments-huge") << withHeaderCounts(file, 2, 2, 0x7FFFFFFF) << corrupt;
    QTest::newRow("negative-count") << withHeaderCounts(file, -1, 2, 2) << corrupt;
    // The full file uses two analytes, two plates and two experiments; a header count below what
    // the records use is refused.
    QTest::newRow("fewer-analytes-than-values") << withHeaderCounts(file, 1, 2, 2) << corrupt;
    QTest::newRow("fewer-plates-than-values") << withHeaderCounts(file, 2, 1, 2) << corrupt;
    QTest::newRow("fewer-experiments-than-values") << withHeaderCounts(file, 2, 2, 1) << corrupt;

    // Records whose checksums match but whose contents are hostile.
    QTest::newRow("count-0x7FFFFFFF") << insertBeforeEnd(file, makeRawRecord(77, hex("7FFFFFFF"))) << corrupt;
    QTest::newRow("string-list-huge-count")
        << replaceFirst(file, 22, makeRawRecord(22, hex("00000004 00000002 00 00000001 0000000A 00 00000002 004B"
                                                       " 00000002 00 00000000 0000000B 00 7FFFFFF0 00000002 0056")))
        << corrupt;
    // A registered user type, as Qt writes one: the user id, the type's name, its data.
    QTest::newRow("user-type")
        << replaceFirst(file, 28, makeRawRecord(28, hex("00000001 00000400 00"
                                                       " 0000000E 43 57 65 6C 6C 4C 6F 63 61 74 69 6F 6E 00"
                                                       " 00000001 00000001")))
        << corrupt;
    // Record 30 takes a string, not a double.
    QTest::newRow("double-where-string") << replaceFirst(file, 30, makeRecord(30, {2.5})) << corrupt;
    QTest::newRow("two-data-file-paths")
        << replaceFirst(file, 28, makeRecord(28, {QStringLiteral("a"), QStringLiteral("b")})) << corrupt;
    // Record 31 needs its one value.
    QTest::newRow("no-serial-number") << replaceFirst(file, 31, makeRecord(31, {})) << corrupt;
    // Record 8 is a well group: plate, name, a further value, a count, then well numbers from 0,
    // so 96 is past the last well of the 96-well plate 0.
    QTest::newRow("well-96-on-96-well-plate")
        << replaceFirst(file, 8, makeRecord(8, {0, QStringLiteral("Bad"), 1, 1, 96})) << corrupt;
    QTest::newRow("well-minus-2") << replaceFirst(file, 8, makeRecord(8, {0, QStringLiteral("Bad"), 1, 1, -2}))
                                  << corrupt;
    // The count says one well, but two more numbers follow.
    QTest::newRow("group-more-numbers-than-wells")
        << replaceFirst(file, 8, makeRecord(8, {0, QStringLiteral("Bad"), 1, 1, 5, 1, 2})) << corrupt;
    QTest::newRow("group-count-beyond-values")
        << replaceFirst(file, 8, makeRecord(8, {0, QStringLiteral("Bad"), 1, 3, 5})) << corrupt;
    // Plate 2 does not exist when there are two plates.
    QTest::newRow("group-plate-2") << replaceFirst(file, 8, makeRecord(8, {2, QStringLiteral("Bad"), 1, 1, 5}))
                                   << corrupt;
    QTest::newRow("group-without-count") << replaceFirst(file, 8, makeRecord(8, {0, QStringLiteral("Bad"), 1}))
                                         << corrupt;
    // 97 sample IDs for 96 wells.
    QTest::newRow("sample-ids-97-on-96")
        << replaceFirst(file, 12, makeRecord(12, QList<QVariant>{0} + QList<QVariant>(97, QStringLiteral("x"))))
        << corrupt;
    QTest::newRow("responses-plate-minus-1") << replaceFirst(file, 9, makeRecord(9, {-1, 0, 1.0})) << corrupt;
    // Analyte index 2 is past the two analytes.
    QTest::newRow("responses-analyte-2") << replaceFirst(file, 9, makeRecord(9, {0, 2, 1.0})) << corrupt;
    QTest::newRow("three-analyte-names")
        << replaceFirst(file, 0, makeRecord(0, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}))
        << corrupt;
    QTest::newRow("quadrants-plate-5")
        << replaceFirst(file, 25, makeRecord(25, {5, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                 QStringLiteral("d")}))
        << corrupt;
    QTest::newRow("quadrants-short") << replaceFirst(file, 25, makeRecord(25, {1, QStringLiteral("a")})) << corrupt;
    // A curve's first six values: experiment, position, group, colour and two ints; k follows at
    // index 6.
    const QList<QVariant> curveHead{0, 0, QStringLiteral("Std A"), QColor(Qt::red), 0, 0};
    // 2^40 far exceeds any number of values a record can hold.
    QTest::newRow("k-2-to-the-40")
        << replaceFirst(file, 21, makeRecord(21, curveHead + QList<QVariant>{qlonglong(1) << 40})) << corrupt;
    QTest::newRow("k-negative") << replaceFirst(file, 21, makeRecord(21, curveHead + QList<QVariant>{qlonglong(-1)}))
                                << corrupt;
    // k = 2, but only one name follows.
    QTest::newRow("k-beyond-names")
        << replaceFirst(file, 21, makeRecord(21, curveHead + QList<QVariant>{qlonglong(2), QStringLiteral("Unknowns")}))
        << corrupt;
    // k = 0 names, yet a colour follows.
    QTest::newRow("curve-more-colours-than-names")
        << replaceFirst(file, 21, makeRecord(21, curveHead + QList<QVariant>{qlonglong(0), QColor(Qt::red)}))
        << corrupt;
    QTest::newRow("curve-experiment-2")
        << replaceFirst(file, 21, makeRecord(21, QList<QVariant>{2} + curveHead.mid(1) + QList<QVariant>{qlonglong(0)}))
        << corrupt;
    // Position 5 is past the curves that experiment has.
    QTest::newRow("curve-position-5")
        << replaceFirst(file, 21, makeRecord(21, QList<QVariant>{0, 5} + curveHead.mid(2) + QList<QVariant>{qlonglong(0)}))
        << corrupt;
    QTest::newRow("curve-short") << replaceFirst(file, 21, makeRecord(21, curveHead)) << corrupt;
    // A curve colour whose colour-model byte is out of Qt's range, the checksum made to match.
    {
        // The first colour's wire type and flag byte are found, and the byte after them, the
        // colour model, is set to 127; makeRawRecord recomputes the checksum to match.
        const Record curve = splitRecords(file).at(recordIds(file).indexOf(21));
        QByteArray body = curve.body;
        const qsizetype colour = body.indexOf(hex("00000043 00"));
        body[colour + 5] = char(0x7F);
        QTest::newRow("curve-colour-model-127")
            << file.left(curve.offset) + makeRawRecord(21, body) + file.mid(curve.end()) << corrupt;
    }
    // One item is promised, but its third value is missing.
    QTest::newRow("header-not-triples")
        << replaceFirst(file, 22, makeRecord(22, {1, QStringLiteral("key"), 0})) << corrupt;
    // Audit count 1 with no entry values after it.
    QTest::newRow("audit-count-mismatch") << replaceFirst(file, 23, makeRecord(23, {1})) << corrupt;

    // Offsets outside the file or inside the header block.
    QByteArray beyond = file;
    // An offset one byte past the end of the file.
    qToBigEndian(qint32(file.size() + 1), beyond.data() + 8);
    QTest::newRow("offset-beyond-file") << beyond << corrupt;
    QByteArray inside = file;
    // An offset that points into the header block.
    qToBigEndian(qint32(firstRecord - 1), inside.data() + 8);
    QTest::newRow("offset-inside-header-block") << inside << corrupt;
    QByteArray negative = file;
    qToBigEndian(qint32(-1), negative.data() + 8);
    QTest::newRow("offset-negative") << negative << corrupt;

    // What loads regardless.
    QTest::newRow("bytes-after-end-record") << file + hex("00000004 00000000 00000001 FFFF") << loads;
    QByteArray version = file;
    // Version 2.0 in bytes 4 and 5 still loads.
    version[4] = 2;
    version[5] = 0;
    QTest::newRow("version-2-0") << version << loads;
    QByteArray wrongSize = file;
    // A size field of 12345 on record 3 still loads the same content, so the reader finds each
    // record's end from its values, not from this field.
    qToBigEndian(qint32(12345), wrongSize.data() + records.at(3).offset);
    QTest::newRow("wrong-size-field") << wrongSize << loads;
}

// Every damaged or hostile file ends quickly with a null result and the
// corrupt-file text, except the few that the format lets load.
void tst_BinaryFile::faults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    // The reader logs a warning for the trailing bytes; declaring it makes that warning expected,
    // and the row fails if it never comes.
    if (QByteArray(QTest::currentDataTag()) == "bytes-after-end-record")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Ignoring 14 bytes after the end")));

    QString error;
    qint64 cpuMs = 0;
    const QSharedPointer<CTest> loaded = load(bytes, &error, &cpuMs);
    // Every row, refused or loaded, must finish within the CPU budget.
    QVERIFY2(cpuMs < LOAD_CPU_BUDGET_MS, QByteArray::number(cpuMs));
    if (outcome == QStringLiteral("loads")) {
        QVERIFY2(loaded, qPrintable(error));
        QVERIFY(error.isEmpty());
        // The result is compared with a fresh load of the intact file, since the changes must not
        // alter the content.
        compareStoredTests(*load(fullFile()), *loaded);
    } else {
        QVERIFY(!loaded);
        QCOMPARE(error, outcome == QStringLiteral("corrupt") ? corruptText() : QString());
    }
}

// Every one-bit change of every record id of a small results file: the
// reader refuses it with the corrupt-file text, or the change is one the
// format cannot show (a record of a run whose length only the file knows,
// moved to an unknown id and so skipped).
void tst_BinaryFile::recordIdBitFlips()
{
    const QByteArray file = smallFile();
    const QList<Record> records = splitRecords(file);
    QVERIFY(!records.isEmpty());
    QCOMPARE(records.constLast().id, qint32(BFF::EndOfFile));
    const QSharedPointer<CTest> reference = load(file);
    QVERIFY(reference);
    // The reference is the loaded small file written again, so each flip is judged load against
    // load.
    const QByteArray referenceBytes = writeTest(reference.data(), true);

    // Runs of groups, raw signal names and curves.
    const QList<qint32> runs{BFF::Group, BFF::RawSignalValues, BFF::StandardCurve};
    int refused = 0;
    int unchanged = 0;
    int changed = 0;
    QStringList changes;
    // Info messages are also silenced for the 32 loads per record; the test case's own filter is
    // restored after the loop.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record &record = records.at(i);
        for (int bit = 0; bit < 32; ++bit) {
            // Each bit in turn: 32 different ids per record.
            const qint32 id = record.id ^ qint32(quint32(1) << bit);
            QString error;
            const QSharedPointer<CTest> loaded = load(withRecordId(file, record, id), &error);
            if (!loaded) {
                QCOMPARE(error, corruptText());
                ++refused;
                continue;
            }
            QVERIFY(error.isEmpty());
            if (writeTest(loaded.data(), true) == referenceBytes) {
                ++unchanged;
                continue;
            }
            ++changed;
            changes << QStringLiteral("%1->%2").arg(record.id).arg(id);
            QVERIFY2(runs.contains(record.id) && !BinaryRecordOrder::isKnown(id),
                     qPrintable(QStringLiteral("record %1 (id %2) read as id %3 loads with other content")
                                    .arg(i).arg(record.id).arg(id)));
        }
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // A summary of how the flips fell, for the log.
    qInfo("%lld records, %lld id changes: %d refused, %d load unchanged, %d load changed (%s)",
          qlonglong(records.size()), qlonglong(records.size()) * 32, refused, unchanged, changed,
          qPrintable(changes.join(QLatin1Char(' '))));
}

void tst_BinaryFile::misplacedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // What a loaded file must read as.
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<bool>("loads");

    const QByteArray file = fullFile();
    const QList<Record> records = splitRecords(file);
    // firstOf and lastOf return a default Record when the id is absent.
    const auto firstOf = [&records](qint32 id) {
        for (const Record &record : records) {
            if (record.id == id)
                return record;
        }
        return Record();
    };
    const auto lastOf = [&records](qint32 id) {
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (it->id == id)
                return *it;
        }
        return Record();
    };
    const auto without = [&file](const Record &record) {
        return file.left(record.offset) + file.mid(record.end());
    };
    const auto bytesOf = [&file](const Record &record) { return file.mid(record.offset, record.end() - record.offset); };
    // Inserts extra bytes right after the given record.
    const auto after = [&file](const Record &record, const QByteArray &extra) {
        return file.left(record.end()) + extra + file.mid(record.end());
    };

    const Record path = firstOf(BFF::DataFilePath);
    const Record concentrations = firstOf(BFF::ExpectedConcentrations);
    const Record dilutions = firstOf(BFF::DilutionFactors);
    // The data file path belongs once per file; a copy right after it is refused.
    QTest::newRow("once-per-file-record-twice") << after(path, bytesOf(path)) << file << false;
    QTest::newRow("dilution-factors-as-concentrations")
        << withRecordId(file, dilutions, BFF::ExpectedConcentrations) << file << false;
    QTest::newRow("concentrations-as-dilution-factors")
        << withRecordId(file, concentrations, BFF::DilutionFactors) << file << false;
    // The swap assumes the first dilution record comes straight after the first concentration
    // record, as the 10, 11 order in recordLayouts shows.
    QTest::newRow("concentrations-and-dilutions-swapped")
        << file.left(concentrations.offset) + bytesOf(dilutions) + bytesOf(concentrations) + file.mid(dilutions.end())
        << file << false;
    QTest::newRow("units-as-names") << withRecordId(file, firstOf(BFF::AnalyteUnits), BFF::AnalyteNames) << file << false;
    QTest::newRow("no-analysis-version") << without(firstOf(BFF::AnalysisVersion)) << file << false;
    QTest::newRow("no-quadrant-names") << without(firstOf(BFF::QuadrantNames)) << file << false;
    QTest::newRow("no-last-sample-ids") << without(lastOf(BFF::SampleIds)) << file << false;
    QTest::newRow("no-experiment-types") << without(firstOf(BFF::ExperimentTypes)) << file << false;
    // 1034 is unknown, so that record is skipped, and the concentrations it held are then missing.
    QTest::newRow("expected-concentrations-dropped-as-unknown-id")
        << withRecordId(file, concentrations, 1034) << file << false;
    // Without id 999 the file has no end record.
    QTest::newRow("end-record-as-unknown-id") << withRecordId(file, records.constLast(), 1007) << file << false;
    const Record sampleIds = lastOf(BFF::SampleIds);
    QList<QVariant> otherPlate = valuesOf(sampleIds);
    // The last plate's sample IDs claim plate 0, so one plate lacks them and the other has them
    // twice; makeRecord gives a matching checksum.
    otherPlate[0] = 0;
    QTest::newRow("last-sample-ids-for-first-plate")
        << file.left(sampleIds.offset) + makeRecord(BFF::SampleIds, otherPlate) + file.mid(sampleIds.end())
        << file << false;

    // Without analytes the writer keeps each plate's sample IDs (and run
    // statuses in a results file); older files hold neither.
    const QSharedPointer<CTest> plain = m_fixture->makeTest();
    // Two plates with no analytes.
    plain->plateList()->add();
    plain->plateList()->add();
    const QByteArray noAnalytes = writeTest(plain.data(), true);
    QByteArray bare = noAnalytes;
    const QList<Record> plainRecords = splitRecords(noAnalytes);
    // Removed back to front so the earlier records' offsets stay valid.
    for (auto it = plainRecords.crbegin(); it != plainRecords.crend(); ++it) {
        if (it->id == BFF::SampleIds || it->id == BFF::RunStatuses)
            bare.remove(it->offset, it->end() - it->offset);
    }
    QTest::newRow("no-analytes-without-per-plate-records") << bare << noAnalytes << true;
    // Dropping only the eighth record from the end leaves a partial set of per-plate records,
    // which is refused, unlike dropping them all.
    QTest::newRow("no-analytes-second-plate-without-run-statuses")
        << noAnalytes.left(plainRecords.at(plainRecords.size() - 8).offset)
            + noAnalytes.mid(plainRecords.at(plainRecords.size() - 8).end())
        << noAnalytes << false;

    // Unknown ids keep the format's rule: skipped wherever they come.
    const QByteArray unknown = makeRecord(77, {1, QStringLiteral("x")});
    // An unknown record placed among the well records is skipped.
    QTest::newRow("unknown-id-between-well-records") << after(concentrations, unknown) << file << true;
    QTest::newRow("unused-id-13-first") << file.left(records.first().offset) + makeRecord(13, {})
            + file.mid(records.first().offset)
                                         << file << true;
    QTest::newRow("unknown-id-before-end") << insertBeforeEnd(file, unknown) << file << true;
}

// A known record out of the writer's order, once too often or missing is a
// damaged id: the corrupt-file text. Unknown ids are skipped.
void tst_BinaryFile::misplacedRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reference);
    QFETCH(bool, loads);
    QString error;
    const QSharedPointer<CTest> loaded = load(bytes, &error);
    if (loads) {
        QVERIFY2(loaded, qPrintable(error));
        QVERIFY(error.isEmpty());
        // A loaded file must match the reference's content, loaded the same way.
        compareStoredTests(*load(reference), *loaded);
    } else {
        QVERIFY(!loaded);
        QCOMPARE(error, corruptText());
    }
}

// Run as the main window runs it: on a pool thread, the test moved to the
// GUI thread by the task, then edited there.
void tst_BinaryFile::loadOnPoolThread()
{
    const QByteArray file = fullFile();
    m_fixture->policy()->setFile(FILE_URL, file);
    std::unique_ptr<BinaryResultsFactory> factory(m_fixture->makeFactory());
    QThread *mainThread = QThread::currentThread();
    QThread *worker = nullptr;
    // Captured by reference; waitForFinished keeps factory, worker and mainThread alive until the
    // task ends.
    QtConcurrent::run([&] {
        worker = QThread::currentThread();
        factory->extractResults(FILE_URL);
        if (factory->result())
            factory->result()->moveToThread(mainThread);
    }).waitForFinished();
    QVERIFY(worker != mainThread);
    const QSharedPointer<CTest> test = factory->result();
    QVERIFY(test);
    QCOMPARE(test->thread(), mainThread);
    QCOMPARE(test->plateList()->thread(), mainThread);
    // The edit happens on the owning thread, so dataChanged arrives exactly once and right away.
    QSignalSpy changed(test->plateList(), &CTestDataManager::dataChanged);
    test->plateList()->setSampleId(test->plateList()->idAt(0), CWellLocation(6, 6), QStringLiteral("moved"));
    QCOMPARE(changed.size(), 1);
}

void tst_BinaryFile::skippedRecordsAreReported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray file = smallFile();
    const QList<Record> records = splitRecords(file);
    const auto firstOf = [&records](qint32 id) {
        for (const Record &record : records) {
            if (record.id == id)
                return record;
        }
        return Record();
    };
    // The reader's text for a skipped record: its id, its whole size and its offset.
    const auto unknownText = [](qint32 id, qsizetype size, qsizetype offset) {
        return QStringLiteral("A record of unknown kind %1 (%2 bytes at offset %3) was left out.")
            .arg(id)
            .arg(size)
            .arg(offset);
    };
    QTest::newRow("clean-file") << file << QStringList();

    // A curve whose id was damaged: the file opens without it.
    const Record curve = firstOf(BFF::StandardCurve);
    QVERIFY(curve.end() > curve.offset);
    // An unknown id 5000 on the curve record: the file loads without the curve and reports it.
    QTest::newRow("curve-id-damaged") << withRecordId(file, curve, 5000)
                                      << QStringList{unknownText(5000, curve.end() - curve.offset, curve.offset)};

    const QByteArray unknown = makeRecord(77, {1, QStringLiteral("x")});
    const QByteArray trailing = hex("00000004 00000000 00000001 FFFF");
    const Record end = records.constLast();
    // Two unknown records before the end record: the first at the end record's old offset, the
    // second one record further, then the 14 trailing bytes.
    QTest::newRow("two-unknown-records-and-trailing-bytes")
        << file.left(end.offset) + unknown + unknown + file.mid(end.offset) + trailing
        << QStringList{unknownText(77, unknown.size(), end.offset),
                       unknownText(77, unknown.size(), end.offset + unknown.size()),
                       QStringLiteral("14 bytes after the end of the file's data were left out.")};
}

// What the reader skips (damaged or unknown record ids, bytes after the end
// record) is collected for the user, who would otherwise lose it silently
// at the next save.
void tst_BinaryFile::skippedRecordsAreReported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, warnings);
    // Only the row with trailing bytes logs the warning.
    if (QByteArray(QTest::currentDataTag()).contains("trailing"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Ignoring 14 bytes after the end")));
    m_fixture->policy()->setFile(FILE_URL, bytes);
    std::unique_ptr<BinaryResultsFactory> factory(m_fixture->makeFactory());
    factory->extractResults(FILE_URL);
    QVERIFY2(factory->result(), qPrintable(factory->lastError()));
    // Each skip is reported in file order.
    QCOMPARE(factory->warnings(), warnings);

    // A failed read carries no warnings of the records before the damage.
    m_fixture->policy()->setFile(FILE_URL, bytes.left(bytes.size() - 20));
    factory->extractResults(FILE_URL);
    QVERIFY(!factory->result());
    QCOMPARE(factory->warnings(), QStringList());
}

namespace {
// Counts the reads that reach the disk.
class CountingPolicy : public CNoSecurityPolicy
{
public:
    // Counts each open that reaches the base policy, so the test can tell whether a file was read
    // at all.
    QByteArray openFile(const QUrl &url) override
    {
        ++m_reads;
        return CNoSecurityPolicy::openFile(url);
    }
    int m_reads = 0;
};
} // namespace

// Results and template files are read whole: one above the 256 MiB every
// importer caps its input at is refused before a byte is read.
void tst_BinaryFile::oversizedFileRefusedUnread()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The counting policy replaces the fixture's, so every open is counted.
    const auto policy = QSharedPointer<CountingPolicy>::create();
    std::unique_ptr<BinaryResultsFactory> factory(m_fixture->makeFactory());
    factory->setSecurityPolicy(policy);

    // One results file and one template file, checked the same way.
    for (const QString &name : {QStringLiteral("big.quorin"), QStringLiteral("big.template")}) {
        // Sparse: no disk space is used.
        QFile big(folder.filePath(name));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 257 MiB, one MiB past the cap.
        QVERIFY(big.resize(qint64(257) * 1024 * 1024));
        big.close();
        // The refusal is logged with the file's name; declaring it makes the log expected, and the
        // test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing .*") + name));
        factory->extractResults(QUrl::fromLocalFile(big.fileName()));
        QVERIFY(!factory->result());
        // Neither oversized file is opened.
        QCOMPARE(policy->m_reads, 0);
    }

    // A file of ordinary size is read.
    QFile small(folder.filePath(QStringLiteral("small.quorin")));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(smallFile());
    small.close();
    factory->extractResults(QUrl::fromLocalFile(small.fileName()));
    // The ordinary file is opened exactly once.
    QCOMPARE(policy->m_reads, 1);
    QVERIFY2(factory->result(), qPrintable(factory->lastError()));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication rather than a QGuiApplication.
QTEST_GUILESS_MAIN(tst_BinaryFile)
#include "tst_binaryfile.moc"
