// Raw-data import on synthetic instrument files: the record check and its
// messages, the batches on the thread pool, cancel, and the importer's three
// file kinds.
#include "CPlateData.h"
#include "CPlates.h"
#include "CTestXmlStringWriter.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "DxdRawDataAnalyzer.h"
#include "DxdResultProcessor.h"
#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CRawDataBinaryFile.h"
#include "CTest.h"
#include "CTestXmlStringReader.h"
#include "CUserConfigurationFile.h"
#include "NonRegularFiles.h"
#include "SyntheticDxd.h"
#include "TestEnvironment.h"
#include "testsupport.h"
#include "VordaneFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QRunnable>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// An import run as a pool task. The pool takes a task through its own queue
// and reports its end through Qt, both out of ThreadSanitizer's sight, so
// the task is a static that the pool never deletes, and what it reads and
// writes is handed over through the two atomics (constant-initialised, so
// no thread writes them before the hand-over).
std::atomic<bool> s_poolImportHandedOver{false};
// Set by the task once extractResults returns. onePoolThread polls it with acquire ordering to
// learn that the import is over.
std::atomic<bool> s_poolImportDone{false};

class PoolImport : public QRunnable
{
public:
    // The pool deletes auto-delete runnables after run(). This object is a static, so it must
    // never be deleted.
    PoolImport() { setAutoDelete(false); }
    void run() override
    {
        // The value is ignored. This acquire load pairs with the release store in onePoolThread,
        // which makes the importer and path written before it visible here.
        s_poolImportHandedOver.load(std::memory_order_acquire);
        importer->extractResults(QUrl::fromLocalFile(path));
        // Release ordering publishes everything the import wrote to the thread that sees the flag
        // set.
        s_poolImportDone.store(true, std::memory_order_release);
    }

    VordaneFactory *importer = nullptr;
    QString path;
};
PoolImport s_poolImport;

using TestSupport::SyntheticRunSpec;

// Counts the reads of whole files that reach the disk.
class CountingPolicy : public CNoSecurityPolicy
{
public:
    QByteArray openFile(const QUrl &url) override
    {
        // Counted before delegating, so a read that fails still counts.
        ++reads;
        return CNoSecurityPolicy::openFile(url);
    }
    int reads = 0;
};

// Hands out a local copy of any URL: the raw-data file at one path.
class LocalCopyPolicy : public TestSupport::FakeSecurityPolicy
{
public:
    explicit LocalCopyPolicy(const QString &path)
        : m_path(path)
    {
    }
    QFile *openAsLocalFile(const QUrl &url) override
    {
        // The URL is only recorded. Every request opens the same local path, whatever the URL
        // names.
        requested << url;
        return new QFile(m_path);
    }
    QList<QUrl> requested;

private:
    QString m_path;
};

// A snapshot of one well for one analyte, comparable with QList equality or field by field.
struct WellState
{
    double response;
    QMap<QString, double> raw;
    int status;
    bool outlier;
    QString reason;
};

// Every well of every plate, for comparing whole tests.
QList<WellState> wellStates(const QSharedPointer<CTest> &test, int analyte)
{
    // Plates are walked in order and wells by index, so two tests with the same layout give lists
    // that line up element by element.
    QList<WellState> states;
    CPlates *plates = test->plateList();
    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        for (int w = 0; w < plate->numWells(); ++w) {
            const CWellData well = plate->wellAt(w);
            states.append({well.response(analyte), well.rawSignalValues(analyte), int(well.getRunStatus()),
                           well.isOutlier(analyte), well.getOutlierReason(analyte)});
        }
    }
    return states;
}

// The test as results XML, without the creation stamps of what was built
// at different moments.
QString documentOf(const QSharedPointer<CTest> &test)
{
    QString xml;
    CTestXmlStringWriter(&xml).save(*test, true);
    // The pattern [^<]* matches only a value without nested tags. Each createdOn element is
    // removed whole, so the remaining XML can be compared byte for byte.
    return xml.remove(QRegularExpression(QStringLiteral("<createdOn>[^<]*</createdOn>")));
}

// The expected text of a corrupt-file message. Tests append the error code, "8" for a damaged
// record and "9" for a record that cannot be read or located.
const QString CORRUPT_PREFIX = QStringLiteral(
    "QuorinTest encountered an error reading this DXD file. The file may have been modified outside of the "
    "application, or the data has been corrupted. Please try again with a different DXD File.\n\nError Code: ");

// A test built from the template text the way the importer builds it.
QSharedPointer<CTest> testFromTemplate(const TestSupport::TestEnvironment &env, const QString &templateText)
{
    // The environment supplies the policy and settings. The false argument is passed through
    // unchanged.
    const QSharedPointer<CTest> test = env.makeTest(false);
    const int analyte = test->analyteList()->add(QStringLiteral("Analyte 1"));
    test->analyteList()->setOriginalName(analyte, QStringLiteral("Analyte 1"));
    CTestXmlStringReader(templateText).load(*test);
    return test;
}

} // namespace

// Qt Test runs the private slots in declaration order. Each name_data slot supplies the rows for
// the slot of that name, and init runs before every test function.
class tst_RawImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void plateTypeHelpers_data();
    void plateTypeHelpers();
    void templateString();

    void zeroRecords();
    void batchesOf50();
    void recordCheckMessages_data();
    void recordCheckMessages();
    void plateTypesAndSetters();
    void changedBetweenPasses_data();
    void changedBetweenPasses();
    void sameResultOnAnyThreadCount();
    void onePoolThread();
    void cancel_data();
    void cancel();
    void doseSeriesRises();
    void emptySeriesWell();

    void factorySuffixes_data();
    void factorySuffixes();
    void factoryThroughPolicy();
    void factoryThroughPolicyRefusesPipe();
    void factoryDocuments_data();
    void factoryDocuments();
    void factoryRefusesTemplateTrouble_data();
    void factoryRefusesTemplateTrouble();
    void factoryRefusesHugeDocument();

private:
    // Both writers return an empty path and log the reason on failure. The analyser then fails to
    // open that path.
    QString writeRun(const QString &name, const SyntheticRunSpec &spec);
    QString writeRecords(const QString &name, const SyntheticRunSpec &spec, const QList<CFileWellResult> &records);
    // Runs the analyser over the file into a test from the file's template.
    bool analyse(const QString &path, DxdRawDataAnalyzer &analyzer, QSharedPointer<CTest> &test);
    // Each call replaces m_factory, destroying the importer that the previous call returned.
    VordaneFactory *factory();

    std::unique_ptr<TestSupport::TestEnvironment> m_env;
    QString tempPath(const QString &name) const { return QDir(m_env->folder()).filePath(name); }
    std::unique_ptr<VordaneFactory> m_factory;
    // Stays 1 until initTestCase reads the pool's maximum. init restores the pool to it.
    int m_idealThreads = 1;
};

void tst_RawImport::initTestCase()
{
    // The per-well operation runs many wells at once: the configuration has
    // its detection switch on.
    m_env = std::make_unique<TestSupport::TestEnvironment>(TestSupport::testDataPath(QStringLiteral("/rawimport/alg_config.json")));
    QVERIFY2(m_env->isValid(), qPrintable(m_env->error()));
    // Checks that this setting is off before any test runs.
    QVERIFY(!m_env->userSettings()->getPeakwiseLogEnabled());
    m_idealThreads = QThreadPool::globalInstance()->maxThreadCount();
    // One line per record and well would drown the output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
}

void tst_RawImport::init()
{
    // sameResultOnAnyThreadCount and onePoolThread change the global pool size, so every test
    // starts again from the recorded value.
    QThreadPool::globalInstance()->setMaxThreadCount(m_idealThreads);
}

QString tst_RawImport::writeRun(const QString &name, const SyntheticRunSpec &spec)
{
    const QString path = tempPath(name);
    QString error;
    if (!TestSupport::writeSyntheticDxd(path, spec, &error)) {
        qWarning() << error;
        return QString();
    }
    return path;
}

QString tst_RawImport::writeRecords(const QString &name, const SyntheticRunSpec &spec,
                                    const QList<CFileWellResult> &records)
{
    const QString path = tempPath(name);
    QString error;
    if (!TestSupport::writeDxd(path, TestSupport::syntheticHeaderLines(spec), records, &error)) {
        qWarning() << error;
        return QString();
    }
    return path;
}

bool tst_RawImport::analyse(const QString &path, DxdRawDataAnalyzer &analyzer, QSharedPointer<CTest> &test)
{
    CRawDataBinaryFile file;
    // If the file cannot be opened, test is left as the caller passed it.
    if (!file.open(path, CRawDataBinaryFile::Read))
        return false;
    // The template comes from the file's own header, so the plates match what the file was written
    // for.
    test = testFromTemplate(*m_env, DxdRawDataAnalyzer::extractTemplateString(file));
    return analyzer.loadRawDataIntoTemplate(test, file);
}

VordaneFactory *tst_RawImport::factory()
{
    m_factory = std::make_unique<VordaneFactory>();
    m_factory->setSecurityPolicy(m_env->policy());
    m_factory->setInstrumentConfigurationFile(m_env->instrumentSettings());
    m_factory->setUserConfigurationFile(m_env->userSettings());
    return m_factory.get();
}

void tst_RawImport::plateTypeHelpers_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    // Only the first PlateTypes line counts, and its value is split on ';'. For example, "Std
    // 96;Std 384" at index 1 gives "Std 384", while -1 or 2 falls outside the list and gives
    // "Unknown".
    QTest::newRow("second") << QStringList{"A: b", "PlateTypes: Std 96;Std 384"} << QStringList{"Std 96", "Std 384"}
                            << 1 << "Std 384";
    QTest::newRow("negative") << QStringList{"PlateTypes: Std 96;Std 384"} << QStringList{"Std 96", "Std 384"} << -1
                              << "Unknown";
    QTest::newRow("past-the-list") << QStringList{"PlateTypes: Std 96;Std 384"}
                                   << QStringList{"Std 96", "Std 384"} << 2 << "Unknown";
    // An empty value still yields one empty part, so index 0 returns "" rather than "Unknown".
    QTest::newRow("empty-list") << QStringList{"PlateTypes: "} << QStringList{""} << 0 << "";
    // The parts are trimmed but none are dropped: "  ;x; " becomes "", "x" and "". Index 2 is
    // inside the list and gives "".
    QTest::newRow("empty-parts-kept") << QStringList{"PlateTypes:  ;x; "} << QStringList{"", "x", ""} << 2 << "";
    QTest::newRow("first-line-wins") << QStringList{"PlateTypes: a;;b", "PlateTypes: c"}
                                     << QStringList{"a", "", "b"} << 1 << "";
    // Without a PlateTypes line the list is empty, so even index 0 falls outside it.
    QTest::newRow("no-line") << QStringList{"Template: <x/>"} << QStringList() << 0 << "Unknown";
    QTest::newRow("between-first-and-second-colon")
        << QStringList{"PlateTypes: a: b;c"} << QStringList{"a"} << 0 << "a";
}

void tst_RawImport::plateTypeHelpers()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, types);
    QFETCH(int, index);
    QFETCH(QString, type);
    QCOMPARE(DxdRawDataAnalyzer::extractPlateTypes(header), types);
    QCOMPARE(DxdRawDataAnalyzer::getPlateType(index, types), type);
}

void tst_RawImport::templateString()
{
    CRawDataBinaryFile closed;
    // A file that was never opened logs this warning and yields a null string, not an empty one.
    QTest::ignoreMessage(QtWarningMsg, "Tried to extract template string before calling Open()!");
    QVERIFY(DxdRawDataAnalyzer::extractTemplateString(closed).isNull());

    const QString path = tempPath(QStringLiteral("template_lines.dxd"));
    // Of two Template lines the first wins, and its value is trimmed to "<a/>".
    QVERIFY(TestSupport::writeDxd(path, {"Other: x", "Template:  <a/> ", "Template: <b/>"}, {}));
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    QCOMPARE(DxdRawDataAnalyzer::extractTemplateString(file), QStringLiteral("<a/>"));
    // The key is matched with its case, so "template:" is not found and the result is null.
    // Reopening the same reader rereads the rewritten file.
    QVERIFY(TestSupport::writeDxd(path, {"Other: x", "template: <a/>"}, {}));
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    QVERIFY(DxdRawDataAnalyzer::extractTemplateString(file).isNull());
}

void tst_RawImport::zeroRecords()
{
    SyntheticRunSpec spec;
    const QString path = writeRun(QStringLiteral("zero.dxd"), spec);
    DxdRawDataAnalyzer analyzer;
    QSignalSpy done(&analyzer, &DxdRawDataAnalyzer::done);
    QSharedPointer<CTest> test;
    // A file with no records still succeeds: done fires exactly once with true and no error is
    // set.
    QVERIFY(analyse(path, analyzer, test));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(analyzer.getLastErrorMsg().isEmpty());
    QCOMPARE(test->plateList()->size(), 1);
    const CWellData well = test->plateList()->at(0)->wellAt(0);
    QCOMPARE(int(well.getRunStatus()), 0);
    // Accepts a well with no raw values under either analyte id.
    QVERIFY(well.rawSignalValues(-1).isEmpty() || well.rawSignalValues(test->analyteList()->idAt(0)).isEmpty());
    // The header reached the test, with the analysis version appended.
    QVERIFY(test->header().contains(QStringLiteral("SerialNumber: SN-SYN-1")));
    QVERIFY(test->header().last().startsWith(QStringLiteral("AnalysisVersion: ")));
    QCOMPARE(test->serialNumber(), QStringLiteral("SN-SYN-1"));
}

void tst_RawImport::batchesOf50()
{
    SyntheticRunSpec spec;
    spec.wells = 120;
    const QString path = writeRun(QStringLiteral("batches.dxd"), spec);
    DxdRawDataAnalyzer analyzer;
    QList<QPair<int, int>> progress;
    connect(&analyzer, &DxdRawDataAnalyzer::progress, this,
            [&progress](int value, int total) { progress.append({value, total}); }, Qt::DirectConnection);
    QSharedPointer<CTest> test;
    QVERIFY(analyse(path, analyzer, test));

    // The record pass is a busy indication per record, then the count.
    const QList<QPair<int, int>> busy(120, qMakePair(0, 0));
    // The record pass emits (0, 0) once per record, here 120 times, then one (0, 120) that
    // announces the count.
    QCOMPARE(progress.mid(0, 120), busy);
    QCOMPARE(progress.value(120), qMakePair(0, 120));
    int last = 0;
    bool countsFrom100 = false;
    // After that, every pair has total 120 and the values never decrease. The check requires that
    // some value reaches 100 and that none goes past 120.
    for (qsizetype i = 121; i < progress.size(); ++i) {
        QCOMPARE(progress.at(i).second, 120);
        QVERIFY(progress.at(i).first >= last);
        last = progress.at(i).first;
        countsFrom100 = countsFrom100 || last >= 100;
    }
    QVERIFY(countsFrom100);
    QVERIFY(last <= 120);

    int scanned = 0;
    const CPlateData *plate = test->plateList()->at(0);
    for (int w = 0; w < 96; ++w)
        scanned += plate->wellAt(w).getRunStatus() == CWellData::RunWithResults;
    // 120 records on one 96-well plate: the last 24 scan wells 0-23 again,
    // and a well's last record wins.
    QCOMPARE(scanned, 96);
    const QList<CFileWellResult> records = TestSupport::syntheticRecords(spec);
    const int analyte = test->analyteList()->idAt(0);
    // Record 119 maps to well 119 − 96 = 23, and it overwrote what record 23 left there.
    QCOMPARE(plate->wellAt(23).rawSignalValues(analyte).value(QStringLiteral("Focus Outer")),
             double(records.at(119).m_outerFocusPeakMicroSteps));
}

void tst_RawImport::recordCheckMessages_data()
{
    QTest::addColumn<int>("plates");
    QTest::addColumn<int>("plate");
    QTest::addColumn<int>("well");
    QTest::addColumn<QString>("message");
    // With 2 template plates, plate index 2 is the third plate, hence "3 or more". Well 96 exceeds
    // a 96-well plate, hence the 384-well message. Negative indices give code 9 and a damaged
    // record gives code 8.
    QTest::newRow("plate-past-template")
        << 2 << 2 << 0
        << "This DXD file contains 3 or more plates, but the selected template only has 2. Please edit the template "
           "to add additional plates, or select a different template file";
    QTest::newRow("well-past-96") << 1 << 0 << 96
                                  << "Tried to load data from a 384 well plate into plate \"%1\", which has 96 wells. "
                                     "Please ensure that the plate sizes in the template file match the plate sizes "
                                     "in the data set and try again.";
    QTest::newRow("negative-plate") << 1 << -1 << 0 << CORRUPT_PREFIX + "9";
    QTest::newRow("negative-well") << 1 << 0 << -5 << CORRUPT_PREFIX + "9";
    QTest::newRow("checksum-in-third-record") << 1 << 0 << 0 << CORRUPT_PREFIX + "8";
    // Records are checked in order: the damaged third record comes before a
    // later record that does not fit.
    QTest::newRow("checksum-before-misfit") << 1 << 0 << 0 << CORRUPT_PREFIX + "8";
}

void tst_RawImport::recordCheckMessages()
{
    QFETCH(int, plates);
    QFETCH(int, plate);
    QFETCH(int, well);
    QFETCH(QString, message);
    SyntheticRunSpec spec;
    // The template gets `plates` 96-well plates, and every row writes 5 records.
    spec.plates = QList<CPlateData::PlateSize>(plates, CPlateData::Plate96);
    spec.wells = 5;
    QList<CFileWellResult> records = TestSupport::syntheticRecords(spec);
    records[2].m_plateNumber = plate;
    records[2].m_wellNumber = well;
    // The checksum rows keep plate 0 and well 0, so only the flipped byte makes their third record
    // fail.
    const bool damaged = QByteArray(QTest::currentDataTag()).startsWith("checksum");
    if (QTest::currentDataTag() == QLatin1String("checksum-before-misfit"))
        records[4].m_plateNumber = 3;
    QString path = writeRecords(QStringLiteral("messages.dxd"), spec, records);
    if (damaged) {
        // Flip one byte inside the third record's compressed well scan.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        CRawDataBinaryFile reader;
        QVERIFY(reader.open(path, CRawDataBinaryFile::Read));
        // Compressing the same bins again reproduces the bytes in the file, so indexOf finds the
        // block. A position above 0 confirms it lies past the start of the file.
        const QByteArray block = CRawDataBinaryFile::compress(records[2].m_wellScanBins);
        const qsizetype at = bytes.indexOf(block);
        QVERIFY(at > 0);
        // XOR with 0x10 changes exactly one bit in the middle of the block, leaving the record's
        // framing intact.
        bytes[at + block.size() / 2] = char(bytes.at(at + block.size() / 2) ^ 0x10);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    DxdRawDataAnalyzer analyzer;
    QSharedPointer<CTest> test;
    QVERIFY(!analyse(path, analyzer, test));
    // The 384-well message names the plate, which is known only from the test the analyser built.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(test->plateList()->at(plate)->name());
    QCOMPARE(analyzer.getLastErrorMsg(), message);
    // Refused before any well was touched.
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    // Comparing with a fresh test from the same template proves that a refused import wrote no
    // well, plate or header change.
    QCOMPARE(documentOf(test), documentOf(testFromTemplate(*m_env, DxdRawDataAnalyzer::extractTemplateString(file))));
}

void tst_RawImport::plateTypesAndSetters()
{
    SyntheticRunSpec spec;
    spec.plates = {CPlateData::Plate96, CPlateData::Plate384};
    // Record 0 uses type index 1, giving "Std 384" for plate 0. Record 1 uses index 7, past the
    // two types, giving "Unknown" for plate 1.
    spec.plateTypes = QStringLiteral("Std 96;Std 384");
    spec.seconds = 0.2;
    QList<CFileWellResult> records;
    for (int i = 0; i < 2; ++i) {
        TestSupport::SyntheticWellSpec well;
        well.seed = 3;
        well.seconds = 0.2;
        well.eventsPerSecond = 2000;
        CFileWellResult record = TestSupport::syntheticRecord(i, 10 + i, TestSupport::makeSyntheticWell(well).bins, i);
        record.m_plateTypeIndex = i == 0 ? 1 : 7;
        // With 3 total failures, 1 well-scan failure and 1 focus failure, the "Errors (Other)"
        // value checked below is 1.
        record.m_numTotalFailures = 3;
        record.m_numWellScanFailures = 1;
        record.m_numFocusFailures = 1;
        // A null start time makes the raw map omit "Start Time", so that well has 18 values
        // instead of 19.
        if (i == 1)
            record.m_startTime = QDateTime();
        records << record;
    }
    const QString path = writeRecords(QStringLiteral("types.dxd"), spec, records);
    DxdRawDataAnalyzer analyzer;
    QSharedPointer<CTest> test;
    QVERIFY(analyse(path, analyzer, test));
    CPlates *plates = test->plateList();
    QCOMPARE(plates->at(0)->typeName(), QStringLiteral("Std 384"));
    QCOMPARE(plates->at(1)->typeName(), QStringLiteral("Unknown"));

    const int analyte = test->analyteList()->idAt(0);
    for (int i = 0; i < 2; ++i) {
        const CPlateData *plate = plates->at(i);
        // The record's well number 10 + i is turned into a location before the well is read.
        const CWellData well = plate->wellAt(plate->wellLocationAt(10 + i));
        const QMap<QString, double> raw = well.rawSignalValues(analyte);
        QCOMPARE(well.getRunStatus(), CWellData::RunWithResults);
        QVERIFY(raw.value(QStringLiteral("Response")) > 0);
        QCOMPARE(well.response(analyte), raw.value(QStringLiteral("Response")));
        // The well-level copies the flag rules read.
        QCOMPARE(well.getNoise(), raw.value(QStringLiteral("Noise")));
        QCOMPARE(well.getDefectsPerDe(), raw.value(QStringLiteral("Defects")));
        QCOMPARE(well.getScanTimeSeconds(), 0.2);
        QCOMPARE(raw.value(QStringLiteral("Scan Time (sec)")), 0.2);
        QCOMPARE(raw.value(QStringLiteral("Errors (Other)")), 1.0);
        QCOMPARE(raw.value(QStringLiteral("Temp.")), 22.5);
        QCOMPARE(raw.value(QStringLiteral("Focus Inner")), double(900 - i));
        QCOMPARE(raw.contains(QStringLiteral("Start Time")), i == 0);
        if (i == 0)
            QCOMPARE(raw.value(QStringLiteral("Start Time")),
                     double(QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC).toSecsSinceEpoch()));
        QCOMPARE(raw.size(), i == 0 ? 19 : 18);
    }
}

void tst_RawImport::changedBetweenPasses_data()
{
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("message");
    // Truncation inside record 60 makes it unreadable, so the code is 9. Rewriting plate 5 makes
    // the check report "6 or more plates" against a 1-plate template.
    QTest::newRow("truncated-inside-record-60") << true << CORRUPT_PREFIX + "9";
    QTest::newRow("plate-number-rewritten")
        << false
        << "This DXD file contains 6 or more plates, but the selected template only has 1. Please edit the template "
           "to add additional plates, or select a different template file";
}

void tst_RawImport::changedBetweenPasses()
{
    QFETCH(bool, truncate);
    QFETCH(QString, message);
    SyntheticRunSpec spec;
    spec.wells = 80;
    QList<CFileWellResult> records = TestSupport::syntheticRecords(spec);
    // One header for both files: the template records when it was made.
    const QStringList header = TestSupport::syntheticHeaderLines(spec);
    const QString path = tempPath(QStringLiteral("changing.dxd"));
    QVERIFY(TestSupport::writeDxd(path, header, records));
    records[60].m_plateNumber = 5;
    const QString other = tempPath(QStringLiteral("changing_other.dxd"));
    QVERIFY(TestSupport::writeDxd(other, header, records));

    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    QSharedPointer<CTest> test = testFromTemplate(*m_env, DxdRawDataAnalyzer::extractTemplateString(file));
    DxdRawDataAnalyzer analyzer;
    // The first pass counts the 80 records in the original file. The file stays open while its
    // bytes are changed on disk before the second pass.
    QCOMPARE(analyzer.countWells(test, file), 80);

    QFile disk(path);
    QVERIFY(disk.open(QIODevice::ReadWrite));
    QFile copy(other);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray otherBytes = copy.readAll();
    if (truncate) {
        // Records 0-59 are the same bytes in both files; the first byte that
        // differs is record 60's plate number.
        const QByteArray bytes = disk.readAll();
        qsizetype firstDifference = 0;
        // Stops at the first byte that differs, which the comment above places in record 60.
        while (bytes.at(firstDifference) == otherBytes.at(firstDifference))
            ++firstDifference;
        // Keeping 10 bytes past the difference makes the file end partway through record 60.
        QVERIFY(disk.resize(firstDifference + 10));
    } else {
        QCOMPARE(disk.write(otherBytes), otherBytes.size());
    }
    disk.close();

    // The second pass is told to expect the 80 wells counted before the change, so it must notice
    // the file no longer matches.
    QVERIFY(!analyzer.extractWells(80, test, file));
    QCOMPARE(analyzer.getLastErrorMsg(), message);
}

void tst_RawImport::sameResultOnAnyThreadCount()
{
    SyntheticRunSpec spec;
    spec.wells = 60;
    spec.seconds = 0.2;
    const QString path = writeRun(QStringLiteral("threads.dxd"), spec);
    QList<WellState> reference;
    // The first run, on one thread, becomes the reference. Runs on 2 threads and on the recorded
    // maximum must match it in response, raw values and run status.
    for (int threads : {1, 2, m_idealThreads}) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        DxdRawDataAnalyzer analyzer;
        QSharedPointer<CTest> test;
        QVERIFY(analyse(path, analyzer, test));
        const QList<WellState> states = wellStates(test, test->analyteList()->idAt(0));
        if (reference.isEmpty()) {
            reference = states;
            continue;
        }
        QCOMPARE(states.size(), reference.size());
        for (qsizetype i = 0; i < states.size(); ++i) {
            QCOMPARE(states.at(i).response, reference.at(i).response);
            QCOMPARE(states.at(i).raw, reference.at(i).raw);
            QCOMPARE(states.at(i).status, reference.at(i).status);
        }
    }
}

void tst_RawImport::onePoolThread()
{
    SyntheticRunSpec spec;
    spec.wells = 60;
    spec.seconds = 0.2;
    const QString path = writeRun(QStringLiteral("one_thread.dxd"), spec);
    DxdRawDataAnalyzer analyzer;
    QSharedPointer<CTest> expected;
    QVERIFY(analyse(path, analyzer, expected));

    // The import itself occupies the only pool thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    VordaneFactory *importer = factory();
    // The fields are written first, the done flag is reset, and then the release store hands them
    // to the task before it is queued.
    s_poolImport.importer = importer;
    s_poolImport.path = path;
    s_poolImportDone.store(false, std::memory_order_relaxed);
    s_poolImportHandedOver.store(true, std::memory_order_release);
    QThreadPool::globalInstance()->start(&s_poolImport);
    // QTRY_VERIFY_WITH_TIMEOUT processes events while polling, for up to 120 000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(s_poolImportDone.load(std::memory_order_acquire), 120000);
    // Waits until run() has returned before the static task or importer can be touched again.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(importer->result());
    QVERIFY(importer->lastError().isEmpty());
    const int analyte = expected->analyteList()->idAt(0);
    const QList<WellState> a = wellStates(expected, analyte);
    // The pool import must reproduce the direct analysis in response and raw values.
    const QList<WellState> b = wellStates(importer->result(), importer->result()->analyteList()->idAt(0));
    QCOMPARE(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(b.at(i).response, a.at(i).response);
        QCOMPARE(b.at(i).raw, a.at(i).raw);
    }
}

void tst_RawImport::cancel_data()
{
    // when selects the progress call that triggers the cancel. message is the lastError expected
    // afterwards.
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("message");
    // 0: the first busy indication of the record pass; 1: the first progress
    // of the analysing pass (between the passes); 2: once batch 1 is written.
    QTest::newRow("record-pass") << 0 << QString();
    QTest::newRow("between-passes") << 1 << "Cancelled";
    QTest::newRow("after-batch-1") << 2 << "Cancelled";
}

void tst_RawImport::cancel()
{
    QFETCH(int, when);
    QFETCH(QString, message);
    SyntheticRunSpec spec;
    spec.wells = 120;
    spec.seconds = 0.2;
    const QString path = writeRun(QStringLiteral("cancel.dxd"), spec);
    VordaneFactory *importer = factory();
    bool asked = false;
    QList<int> seen;
    // A direct connection lets the handler cancel from inside the progress emission. asked makes
    // sure cancel is called only once.
    connect(importer, &ResultsFactory::progress, this,
            [&](int value, int total) {
                seen << value;
                // total 0 marks the record pass and total > 0 the analysing pass. when 2 waits for
                // a value of at least 50.
                const bool now = (when == 0 && total == 0) || (when == 1 && total > 0)
                                 || (when == 2 && total > 0 && value >= 50);
                if (now && !asked) {
                    asked = true;
                    importer->cancel();
                }
            },
            Qt::DirectConnection);
    importer->extractResults(QUrl::fromLocalFile(path));
    QVERIFY(asked);
    QVERIFY(importer->wasCancelled());
    QVERIFY(!importer->result());
    QCOMPARE(importer->lastError(), message);
    if (when == 2)
        QVERIFY(seen.last() < 120);
}

void tst_RawImport::doseSeriesRises()
{
    SyntheticRunSpec spec;
    spec.wells = 8;
    spec.seconds = 0.5;
    const QString path = writeRun(QStringLiteral("dose.dxd"), spec);
    DxdRawDataAnalyzer analyzer;
    QSharedPointer<CTest> test;
    QVERIFY(analyse(path, analyzer, test));
    const int analyte = test->analyteList()->idAt(0);
    const CPlateData *plate = test->plateList()->at(0);
    double previous = -1;
    // previous starts at -1, so the first response must be above -1 and each later one above the
    // one before it.
    for (int w = 0; w < 8; ++w) {
        const double response = plate->wellAt(plate->wellLocationAt(w)).response(analyte);
        QVERIFY2(response > previous, qPrintable(QStringLiteral("well %1: %2 after %3").arg(w).arg(response).arg(previous)));
        previous = response;
    }
}

void tst_RawImport::emptySeriesWell()
{
    SyntheticRunSpec spec;
    QList<CFileWellResult> records{TestSupport::syntheticRecord(0, 4, {}, 0)};
    // The record is built with empty bins and then cleared again, so the written scan holds no
    // bins.
    records[0].m_wellScanBins.clear();
    const QString path = writeRecords(QStringLiteral("empty_well.dxd"), spec, records);
    DxdRawDataAnalyzer analyzer;
    QSharedPointer<CTest> test;
    QVERIFY(analyse(path, analyzer, test));
    const CPlateData *plate = test->plateList()->at(0);
    const CWellData well = plate->wellAt(plate->wellLocationAt(4));
    const int analyte = test->analyteList()->idAt(0);
    QCOMPARE(well.getRunStatus(), CWellData::ScanFailed);
    QVERIFY(well.isOutlier(analyte));
    QCOMPARE(well.getOutlierReason(analyte), QStringLiteral("Wellscan Failed"));
    const QMap<QString, double> raw = well.rawSignalValues(analyte);
    // A failed scan still records every listed value, each as 0.
    for (const char *name : {"SNR", "Avg Ph/RE", "Noise StdDev", "TP/sec", "Defect Bins", "Defect Score", "Response",
                             "Noise", "Defects", "Scan Time (sec)"}) {
        QVERIFY2(raw.contains(QLatin1String(name)), name);
        QCOMPARE(raw.value(QLatin1String(name)), 0.0);
    }
    QCOMPARE(well.response(analyte), 0.0);
}

void tst_RawImport::factorySuffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("imported");
    // "DATA.DXD" is imported, so the suffix check ignores case. "x.dxd.bak" is refused because
    // only the last suffix counts.
    QTest::newRow("capital-suffix") << "DATA.DXD" << true;
    QTest::newRow("further-suffix") << "x.dxd.bak" << false;
    QTest::newRow("empty-url") << "" << false;
    QTest::newRow("other-suffix") << "x.txt" << false;
}

void tst_RawImport::factorySuffixes()
{
    QFETCH(QString, name);
    QFETCH(bool, imported);
    SyntheticRunSpec spec;
    spec.wells = 3;
    spec.seconds = 0.2;
    QUrl url;
    // The empty-url row writes no file and passes a default QUrl.
    if (!name.isEmpty()) {
        QVERIFY(TestSupport::writeSyntheticDxd(tempPath(name), spec));
        url = QUrl::fromLocalFile(tempPath(name));
    }
    VordaneFactory *importer = factory();
    QSignalSpy done(importer, &ResultsFactory::done);
    importer->extractResults(url);
    QCOMPARE(bool(importer->result()), imported);
    QVERIFY(importer->lastError().isEmpty());
    // In every row, extractResults produces no error text and emits no done signal.
    QCOMPARE(done.count(), 0);
    if (imported) {
        const QSharedPointer<CTest> test = importer->result();
        QCOMPARE(test->dataSourceName(), QStringLiteral("Vordane"));
        QCOMPARE(test->dataFilePath(), tempPath(name));
        QVERIFY(!test->isTemplate());
        QCOMPARE(test->analyteList()->size(), 1);
        QCOMPARE(test->analyteList()->at(0)->name(), QStringLiteral("Analyte 1"));
    }
}

void tst_RawImport::factoryThroughPolicy()
{
    SyntheticRunSpec spec;
    spec.wells = 4;
    const QString path = writeRun(QStringLiteral("vault_copy.dxd"), spec);
    VordaneFactory *importer = factory();
    const auto policy = QSharedPointer<LocalCopyPolicy>::create(path);
    importer->setSecurityPolicy(policy);
    // A URL that is not a local file. The policy supplies the local copy, and dataFilePath keeps
    // the original URL string.
    const QUrl url(QStringLiteral("vault://store/run.dxd"));
    importer->extractResults(url);
    QCOMPARE(policy->requested, QList<QUrl>{url});
    QVERIFY(importer->result());
    QCOMPARE(importer->result()->dataFilePath(), url.toString());
    const CPlateData *plate = importer->result()->plateList()->at(0);
    QCOMPARE(plate->wellAt(plate->wellLocationAt(3)).getRunStatus(), CWellData::RunWithResults);
}

// The policy's local copy of a raw-data file is opened as every input is:
// a named pipe in its place does not hold the open, and the refusal says why.
void tst_RawImport::factoryThroughPolicyRefusesPipe()
{
    const QString path = tempPath(QStringLiteral("vault_pipe.dxd"));
    QVERIFY(TestSupport::makeNamedPipe(path));
    VordaneFactory *importer = factory();
    const auto policy = QSharedPointer<LocalCopyPolicy>::create(path);
    importer->setSecurityPolicy(policy);
    const QUrl url(QStringLiteral("vault://store/run.dxd"));
    // The refusal is logged as a warning. lastError stays empty while lastErrorDetails gives the
    // reason.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing vault://store/run\\.dxd: ")));
    importer->extractResults(url);
    QCOMPARE(policy->requested, QList<QUrl>{url});
    QVERIFY(!importer->result());
    QCOMPARE(importer->lastError(), QString());
    QCOMPARE(importer->lastErrorDetails(), QStringLiteral("The file is not a regular file: it is a named pipe."));
}

void tst_RawImport::factoryDocuments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isTemplate");
    QTest::newRow("template") << "plates.dxt" << true;
    QTest::newRow("results") << "plates.dxr" << false;
}

void tst_RawImport::factoryDocuments()
{
    QFETCH(QString, name);
    QFETCH(bool, isTemplate);
    // Written with qCompress. The .dxt row loads as a template and the .dxr row as a results
    // document.
    const QString xml = TestSupport::syntheticTemplateXml({CPlateData::Plate96, CPlateData::Plate384});
    QFile file(tempPath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(qCompress(xml.toUtf8()));
    file.close();
    const QUrl url = QUrl::fromLocalFile(file.fileName());
    VordaneFactory *importer = factory();
    importer->setSecurityPolicy(QSharedPointer<CNoSecurityPolicy>::create());
    importer->extractResults(url);
    const QSharedPointer<CTest> test = importer->result();
    QVERIFY(test);
    QCOMPARE(test->isTemplate(), isTemplate);
    // Neither file name nor test name is taken from the imported file.
    QCOMPARE(test->fileName(), QUrl());
    QCOMPARE(test->name(), QString());
    QCOMPARE(test->dataSourceName(), QStringLiteral("Vordane"));
    QCOMPARE(test->dataFilePath(), file.fileName());
    QCOMPARE(test->analyteList()->size(), 1);
    QCOMPARE(test->analyteList()->at(0)->name(), QStringLiteral("Analyte 1"));
    QCOMPARE(test->plateList()->size(), 2);
    QCOMPARE(test->plateList()->at(1)->numWells(), 384);
    QVERIFY(importer->lastError().isEmpty());

    // The same bytes uncompressed are no such file.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
    file.close();
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("Could not load test from file " + url.toString()));
    importer->extractResults(url);
    QVERIFY(!importer->result());
}

void tst_RawImport::factoryRefusesTemplateTrouble_data()
{
    QTest::addColumn<int>("trouble");
    // Row 0 removes the Template line, row 1 cuts off its last third, and row 2 leaves it with
    // only spaces. Each is refused without lastError text.
    QTest::newRow("no-template-line") << 0;
    QTest::newRow("cut-off-template") << 1;
    QTest::newRow("empty-template") << 2;
}

void tst_RawImport::factoryRefusesTemplateTrouble()
{
    QFETCH(int, trouble);
    SyntheticRunSpec spec;
    spec.wells = 3;
    QStringList header = TestSupport::syntheticHeaderLines(spec);
    for (QString &line : header) {
        if (!line.startsWith(QLatin1String("Template:")))
            continue;
        if (trouble == 1)
            line.chop(line.size() / 3);
        else if (trouble == 2)
            line = QStringLiteral("Template:   ");
    }
    if (trouble == 0)
        header.erase(std::remove_if(header.begin(), header.end(),
                                    [](const QString &l) { return l.startsWith(QLatin1String("Template:")); }),
                     header.end());
    const QString path = tempPath(QStringLiteral("template_trouble.dxd"));
    QVERIFY(TestSupport::writeDxd(path, header, TestSupport::syntheticRecords(spec)));
    VordaneFactory *importer = factory();
    importer->extractResults(QUrl::fromLocalFile(path));
    QVERIFY(!importer->result());
    QVERIFY(importer->lastError().isEmpty());
}

void tst_RawImport::factoryRefusesHugeDocument()
{
    const QString path = tempPath(QStringLiteral("huge.dxr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize creates a 257 MiB file without writing its contents.
    QVERIFY(file.resize(257LL * 1024 * 1024));
    file.close();
    VordaneFactory *importer = factory();
    const auto policy = QSharedPointer<CountingPolicy>::create();
    importer->setSecurityPolicy(policy);
    const QUrl url = QUrl::fromLocalFile(path);
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("Could not load test from file " + url.toString()));
    importer->extractResults(url);
    QVERIFY(!importer->result());
    // No openFile call reached the policy, so the document was refused before it was read.
    QCOMPARE(policy->reads, 0);
    QVERIFY(importer->lastError().isEmpty());
}

// QTEST_MAIN provides main() for this test object. The moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(tst_RawImport)
#include "tst_rawimport.moc"
