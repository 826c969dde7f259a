/*
 * Tests the program's settings classes with Qt Test: the machine-wide instrument settings, the
 * per-user settings, and the two records they store, flag rules and column settings. Each test
 * function runs against a fresh SettingsSandbox, made in init and destroyed in cleanup, whose
 * filePath gives the file of each QSettings scope. Tests that read a file back call relocate
 * first, because QSettings caches parsed files per process. Data-driven tests pair a _data slot
 * that builds named rows with a slot that fetches them. Helpers in the anonymous namespace write
 * raw INI text, read a file back as a key map, stream one rule and compare rule lists field by
 * field.
 */
#include "CConfigurationFile.h"
#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "ColumnSetting.h"
#include "FlagDataRule.h"
#include "InputFile.h"
#include "SettingsSandbox.h"
#include "NonRegularFiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using TestSupport::SettingsSandbox;

using RuleMap = QMap<QString, QList<FlagDataRule>>;
using SettingsAction = std::function<void(CUserConfigurationFile &)>;
// Registers the std::function type so QTest can hold it in a data column, which setterSignals_data
// needs to pass one action per row.
Q_DECLARE_METATYPE(SettingsAction)

namespace {

// The file of a scope as it is on disk. QSettings caches parsed files per
// process, so the sandbox first moves the files to a folder not read yet.
QMap<QString, QVariant> fileContents(SettingsSandbox &sandbox, QSettings::Scope scope)
{
    // If the move fails, the caller gets an empty map, so every later key or value comparison
    // fails rather than passing on a cached view.
    if (!sandbox.relocate())
        return {};
    // The file is opened by path in IniFormat, so only that one file's keys are read, with no
    // fallback to another scope.
    QSettings file(sandbox.filePath(scope), QSettings::IniFormat);
    QMap<QString, QVariant> contents;
    // allKeys gives keys inside groups as "Group/Key", for example "ReportColumnOptions/Excel",
    // which is how the tests look them up. Values come back as the INI text holds them, so
    // booleans read as "true" or "false" and numbers as text such as "1".
    const QStringList keys = file.allKeys();
    for (const QString &key : keys)
        contents.insert(key, file.value(key));
    return contents;
}

// Writes the bytes exactly as given, which suits INI text and plain files such as "{}" or "x"
// alike. Returns false if the parent folder cannot be made, the file cannot be opened, or fewer
// bytes than given were written.
bool writeIni(const QString &path, const QByteArray &text)
{
    // mkpath also succeeds when the folder already exists, so writing into an existing folder is
    // not a failure.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Serialises one rule and optionally reports the stream version the stream holds afterwards, since
// the rule's operator may change it; the tests expect 17 there.
QByteArray streamed(const FlagDataRule &rule, int *versionAfter = nullptr)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version is set before writing so that any change made by the rule's operator shows up in
    // versionAfter.
    out.setVersion(QDataStream::Qt_6_4);
    out << rule;
    if (versionAfter)
        *versionAfter = out.version();
    return bytes;
}

// The expected view of one rule for compareRules. It has no active switch because compareRules
// requires every rule to be active.
struct RuleFields
{
    QString label;
    FlagDataRule::CompareType type;
    double limit;
};

// Order matters: element i of actual must match element i of expected. The sizes are compared
// first, so at(i) stays in range for both lists.
void compareRules(const QList<FlagDataRule> &actual, const QList<RuleFields> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual.at(i).columnLabel(), expected.at(i).label);
        QCOMPARE(actual.at(i).comparisonType(), expected.at(i).type);
        // QCOMPARE on doubles compares fuzzily, so a limit read back from a file still matches a
        // literal such as 0.2.
        QCOMPARE(actual.at(i).targetVal(), expected.at(i).limit);
        // Every expected rule must be active; a rule stored inactive has to be checked on its own,
        // as flagRulesRoundTrip does.
        QVERIFY(actual.at(i).isActive());
    }
}

} // namespace

// QTest runs each private slot as a test function in declaration order, calling init before and
// cleanup after each one, and once per data row for data-driven tests.
class tst_Configuration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Application-wide settings
    void instrumentDefaultsWriteExactlyEightKeys();
    void instrumentLoad_data();
    void instrumentLoad();
    void instrumentReadOnlyKeysNeverWritten();
    void instrumentAlgorithmPathFallback_data();
    void instrumentAlgorithmPathFallback();
    void writeSettingsToAnotherPath();
    void makeDirectory_data();
    void makeDirectory();
    void failedSyncLogsWarning();
    void failedSaveReturnsFalse_data();
    void failedSaveReturnsFalse();
    void userWriteIgnoresMachineWideFile();
    void notRegularFileRefused_data();
    void notRegularFileRefused();
    void fileBound_data();
    void fileBound();
    void userSettingsLeaveMachineWidePipe();

    // Per-user settings
    void userDefaultsWithoutFile();
    void userSignalsInMetaObjectOrder();
    void flagRulesRoundTrip();
    void nonRuleElementSkipped();
    void headerStatesRoundTrip();
    void connectionStringWithoutCredentials_data();
    void connectionStringWithoutCredentials();
    void setterSignals_data();
    void setterSignals();
    void analysisParameters_data();
    void analysisParameters();
    void pendingRestartValues();
    void unknownEnumeratorNames();
    void lastUsedFolder();

    // History
    void recentlyOpenedFiles();
    void recentFilesLoadedWithoutLimit();
    void recentTemplatesReplace_data();
    void recentTemplatesReplace();
    void recentTemplateCount_data();
    void recentTemplateCount();
    void recentTemplateTrimEndsOnUnparsableEntries();
    void addRecentTemplate();

    // Flag rule record
    void flagRuleStreamBytes();
    void flagRuleStreamRead();
    void flagRuleUnknownStoredComparison();
    void flagRuleShortStream();
    void compareValue_data();
    void compareValue();
    void ruleEquality_data();
    void ruleEquality();
    void comparisonLiteral_data();
    void comparisonLiteral();
    void flagMessage_data();
    void flagMessage();

    // Column setting record
    void columnSettingStream_data();
    void columnSettingStream();

private:
    // Created in init and reset in cleanup, so no test function sees files left by another.
    std::unique_ptr<SettingsSandbox> m_sandbox;
};

// Only debug output is silenced; warnings stay on because several tests expect particular warnings
// through QTest::ignoreMessage.
void tst_Configuration::initTestCase()
{
    // The settings classes log their steps at debug level.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void tst_Configuration::init()
{
    m_sandbox = std::make_unique<SettingsSandbox>();
    // A QVERIFY failure in init fails the test function that follows, so no test runs against a
    // sandbox that could not be set up.
    QVERIFY(m_sandbox->isValid());
}

void tst_Configuration::cleanup()
{
    // cleanup also runs after a failed check, so the sandbox is torn down whatever the outcome.
    m_sandbox.reset();
}

void tst_Configuration::instrumentDefaultsWriteExactlyEightKeys()
{
    // A fresh instrument object names the sandbox's system-scope file, which does not exist yet:
    // construction writes nothing.
    CInstrumentConfigurationFile config;
    QCOMPARE(config.getFileName(), m_sandbox->filePath(QSettings::SystemScope));
    QVERIFY(!QFile::exists(config.getFileName()));

    // With no file, reading fills every value with its default.
    config.readSettings();
    QCOMPARE(config.instrumentExists(), QStringLiteral("false"));
    QCOMPARE(config.logMessagesToFile(), QStringLiteral("true"));
    QCOMPARE(config.logFilterRules(), QStringLiteral("*.debug=false"));
    // The default focus and well scan location is the current working folder.
    QCOMPARE(config.focusAndWellScanConfigFileLocation(), QDir::currentPath());
    QCOMPARE(config.quadFileType(), QStringLiteral("txt"));
    QCOMPARE(config.writeQuadrantFiles(), false);
    QCOMPARE(config.support96WellPlate(), false);
    QCOMPARE(config.pdfHideFlags(), false);
    QCOMPARE(config.runOrder(), CInstrumentConfigurationFile::OrderWellId);
    // The default server location lies beside the running program, so it moves with the test
    // binary.
    QCOMPARE(config.serverLocation(), QCoreApplication::applicationDirPath() + QStringLiteral("/DorixServer.exe"));
    // An empty path writes the object's own file, which the system-scope read below finds.
    config.writeSettings(QString());

    const QMap<QString, QVariant> file = fileContents(*m_sandbox, QSettings::SystemScope);
    // Eight keys exactly: the server location, the algorithm config location and the 96-well
    // switch are never written, as instrumentReadOnlyKeysNeverWritten shows.
    const QStringList expectedKeys = {
        "FocusAndWellScanConfigFileLocation", "InstrumentExists", "LogFilterRules", "LogMessagesToFile",
        "PdfHideFlags", "QuadrantFileType", "RunOrderType", "WriteQuadrantFiles",
    };
    // QMap keeps its keys sorted, so the expected list is alphabetical, not in the order of the
    // getters.
    QCOMPARE(file.keys(), expectedKeys);
    QCOMPARE(file.value("InstrumentExists").toString(), QStringLiteral("false"));
    QCOMPARE(file.value("LogMessagesToFile").toString(), QStringLiteral("true"));
    QCOMPARE(file.value("LogFilterRules").toString(), QStringLiteral("*.debug=false"));
    QCOMPARE(file.value("FocusAndWellScanConfigFileLocation").toString(), QDir::currentPath());
    QCOMPARE(file.value("QuadrantFileType").toString(), QStringLiteral("txt"));
    // The run order is stored as its number: OrderWellId is written as "1".
    QCOMPARE(file.value("RunOrderType").toString(), QStringLiteral("1"));
    QCOMPARE(file.value("WriteQuadrantFiles").toString(), QStringLiteral("false"));
    QCOMPARE(file.value("PdfHideFlags").toString(), QStringLiteral("false"));
}

void tst_Configuration::instrumentLoad_data()
{
    // Each row holds raw INI text (empty for no file at all) and the values expected after reading
    // it.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("runOrder");
    QTest::addColumn<QString>("instrumentExists");
    QTest::addColumn<bool>("writeQuadrantFiles");
    QTest::addColumn<QString>("focusPath");

    const QString cwd = QDir::currentPath();
    QTest::newRow("no file") << QByteArray() << int(CInstrumentConfigurationFile::OrderWellId) << "false" << false
                             << cwd;
    // 0 reads as raster; text that is not a number also reads as raster in the row after next.
    QTest::newRow("run order 0 is raster")
        << QByteArray("[General]\nRunOrderType=0\n") << int(CInstrumentConfigurationFile::OrderRaster) << "false"
        << false << cwd;
    QTest::newRow("run order 1 is well id")
        << QByteArray("[General]\nRunOrderType=1\n") << int(CInstrumentConfigurationFile::OrderWellId) << "false"
        << false << cwd;
    QTest::newRow("run order text is raster")
        << QByteArray("[General]\nRunOrderType=sideways\n") << int(CInstrumentConfigurationFile::OrderRaster)
        << "false" << false << cwd;
    QTest::newRow("values from the file")
        << QByteArray("[General]\nInstrumentExists=true\nWriteQuadrantFiles=true\n"
                      "FocusAndWellScanConfigFileLocation=/opt/focus\n")
        << int(CInstrumentConfigurationFile::OrderWellId) << "true" << true << "/opt/focus";
    // InstrumentExists is kept as text, so "TRUE" is returned in upper case; writeQuadrantFiles
    // keeps its default false in this row.
    QTest::newRow("instrument flag is text, not a boolean")
        << QByteArray("[General]\nInstrumentExists=TRUE\n") << int(CInstrumentConfigurationFile::OrderWellId)
        << "TRUE" << false << cwd;
}

void tst_Configuration::instrumentLoad()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, runOrder);
    QFETCH(QString, instrumentExists);
    QFETCH(bool, writeQuadrantFiles);
    QFETCH(QString, focusPath);

    // An empty row writes no file, so that row checks the defaults path.
    if (!ini.isEmpty())
        QVERIFY(writeIni(m_sandbox->filePath(QSettings::SystemScope), ini));
    CInstrumentConfigurationFile config;
    config.readSettings();
    // runOrder is compared as an int because the data column holds the enum as an int.
    QCOMPARE(int(config.runOrder()), runOrder);
    QCOMPARE(config.instrumentExists(), instrumentExists);
    QCOMPARE(config.writeQuadrantFiles(), writeQuadrantFiles);
    QCOMPARE(config.focusAndWellScanConfigFileLocation(), focusPath);
}

void tst_Configuration::instrumentReadOnlyKeysNeverWritten()
{
    // Three keys that the instrument settings read but never write back.
    QVERIFY(writeIni(m_sandbox->filePath(QSettings::SystemScope),
                     "[General]\nServerLocation=/srv/by-hand\nAlgorithmConfigFileLocation=/etc/alg.json\n"
                     "Allow96WellPlate=true\n"));
    {
        // Scoped so that this object is destroyed before the file is read back, so anything it
        // writes on destruction is included.
        CInstrumentConfigurationFile config;
        config.readSettings();
        QCOMPARE(config.serverLocation(), QStringLiteral("/srv/by-hand"));
        QCOMPARE(config.algorithmConfigFileLocation(), QStringLiteral("/etc/alg.json"));
        QCOMPARE(config.support96WellPlate(), true);

        // The setters change only memory: the file keeps the hand-written values after the save
        // below.
        config.setServerLocation(QStringLiteral("/srv/changed"));
        config.setAlgorithmConfigFileLocation(QStringLiteral("/etc/changed.json"));
        config.setSupport96WellPlate(false);
        config.writeSettings(QString());
    }
    // fileContents relocates first, so these values come from disk and not from a cached copy.
    QMap<QString, QVariant> file = fileContents(*m_sandbox, QSettings::SystemScope);
    QCOMPARE(file.value("ServerLocation").toString(), QStringLiteral("/srv/by-hand"));
    QCOMPARE(file.value("AlgorithmConfigFileLocation").toString(), QStringLiteral("/etc/alg.json"));
    QCOMPARE(file.value("Allow96WellPlate").toString(), QStringLiteral("true"));

    // Without the keys in the file, a value set in memory survives a reload
    // of the same object but never reaches the file.
    QVERIFY(QFile::remove(m_sandbox->filePath(QSettings::SystemScope)));
    // A new object with no file: the values are set in memory before any read.
    CInstrumentConfigurationFile config;
    config.setServerLocation(QStringLiteral("/srv/memory"));
    config.setSupport96WellPlate(true);
    // Read twice to show that, with the keys absent from the file, a repeated read still leaves
    // the values set in memory in place.
    config.readSettings();
    config.readSettings();
    QCOMPARE(config.serverLocation(), QStringLiteral("/srv/memory"));
    QCOMPARE(config.support96WellPlate(), true);
    config.writeSettings(QString());
    file = fileContents(*m_sandbox, QSettings::SystemScope);
    // The file is not empty, so the write did happen and the absence of the three keys below is
    // meaningful.
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains("ServerLocation"));
    QVERIFY(!file.contains("AlgorithmConfigFileLocation"));
    QVERIFY(!file.contains("Allow96WellPlate"));
}

void tst_Configuration::instrumentAlgorithmPathFallback_data()
{
    // Rows differ only in whether the fallback file exists beside the temporary install tree.
    QTest::addColumn<bool>("fallbackExists");
    QTest::newRow("fallback missing: empty path") << false;
    QTest::newRow("fallback present: its canonical path") << true;
}

void tst_Configuration::instrumentAlgorithmPathFallback()
{
    // The path checked below is decided by construction alone; readSettings is never called.
    QFETCH(bool, fallbackExists);
    // Assumes no alg_config.json beside the test program, as in the build.
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/alg_config.json"));

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Builds root/install/bin so the object is made with its current folder two levels below root.
    QVERIFY(QDir(root.path()).mkpath("install/bin"));
    // writeIni creates root/brevon_data as well as the file.
    const QString fallback = root.path() + "/brevon_data/alg_config.json";
    if (fallbackExists)
        QVERIFY(writeIni(fallback, "{}"));

    const QString previous = QDir::currentPath();
    // The object is made with the current folder at install/bin, so the test expects the fallback
    // at root/brevon_data/alg_config.json to be found from there.
    QVERIFY(QDir::setCurrent(root.path() + "/install/bin"));
    const CInstrumentConfigurationFile config;
    // The previous folder is restored straight after construction so later tests resolve paths as
    // before.
    QDir::setCurrent(previous);

    // The canonical path resolves links, for example a temporary folder reached through a symbolic
    // link. With no fallback present the location is empty, not a path to a missing file.
    QCOMPARE(config.algorithmConfigFileLocation(),
             fallbackExists ? QFileInfo(fallback).canonicalFilePath() : QString());
}

void tst_Configuration::writeSettingsToAnotherPath()
{
    // A separate temporary folder gives a target outside the sandbox.
    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QString otherPath = target.path() + "/copy.ini";
    // A key already in the target shows that the target is replaced whole, not merged with what it
    // held.
    QVERIFY(writeIni(otherPath, "[General]\nStale=1\n"));

    CInstrumentConfigurationFile config;
    QString yes = QStringLiteral("true");
    config.setInstrumentExists(yes);
    // Passing the object's own name explicitly writes the same file as an empty path does.
    QVERIFY(config.writeSettings(config.getFileName()));
    QVERIFY(QFile::exists(config.getFileName()));

    // Writing to another path moves the settings: the copy is written and the object's own file no
    // longer exists.
    QVERIFY(config.writeSettings(otherPath));
    QVERIFY(!QFile::exists(config.getFileName()));
    QSettings copy(otherPath, QSettings::IniFormat);
    // The stale key is gone, so the copy holds only what the object wrote.
    QVERIFY(!copy.contains("Stale"));
    QCOMPARE(copy.value("InstrumentExists").toString(), QStringLiteral("true"));
}

void tst_Configuration::makeDirectory_data()
{
    // relative is appended to the base folder; created is the folder expected to exist afterwards,
    // empty when nothing is checked.
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("created");

    // An empty path names the base folder itself, which already exists, so the result is true.
    QTest::newRow("existing folder") << "" << true << "";
    QTest::newRow("three levels, first exists") << "/a/b/c" << true << "a/b/c";
    // Doubled and trailing slashes still give the single folder chain a/b/c.
    QTest::newRow("doubled slashes") << "//a//b///c/" << true << "a/b/c";
    // A folder cannot be made below a regular file, so the call returns false.
    QTest::newRow("below a regular file") << "/plain.txt/sub" << false << "";
}

void tst_Configuration::makeDirectory()
{
    QFETCH(QString, relative);
    QFETCH(bool, result);
    QFETCH(QString, created);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    // The regular file is written for every row so the failing row has a file to fail on, and
    // every row checks it is left a file.
    QVERIFY(writeIni(base.path() + "/plain.txt", "x"));

    CConfigurationFile config;
    QCOMPARE(config.makeDirectory(base.path() + relative), result);
    // Rows with nothing to check skip the folder check, such as the failing row or the existing
    // folder.
    if (!created.isEmpty())
        QVERIFY(QFileInfo(base.path() + "/" + created).isDir());
    QVERIFY(QFileInfo(base.path() + "/plain.txt").isFile());
}

void tst_Configuration::failedSyncLogsWarning()
{
    // The user-scope folder is put below a regular file, so the write cannot create its folder.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString regular = base.path() + "/regular";
    QVERIFY(writeIni(regular, "not a folder"));
    // Permission bits stop nothing for root: a regular file on the way does.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, regular + "/settings");

    // The user object picks up the changed user-scope path set just above.
    CUserConfigurationFile config;
    config.readSettings();
    // QTest::ignoreMessage must come before the call that logs, and the test fails if the expected
    // warning never appears. The pattern requires the warning to name the unreachable file.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("could not synchronise the settings file .*/regular/settings/"));
    config.writeSettings(QString());
    // The failed write leaves the regular file as it was.
    QVERIFY(QFileInfo(regular).isFile());
}

// A save that cannot reach the disk says so: the machine-wide application
// settings (system scope) or the user's own, below a folder that cannot be
// made or written. The values stay in memory, and a later save to a
// writable place succeeds with them.
void tst_Configuration::failedSaveReturnsFalse_data()
{
    // Four rows: two scopes times two ways a folder can be unusable.
    QTest::addColumn<bool>("systemScope");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("application settings, file on the way") << true << false;
    QTest::newRow("user settings, file on the way") << false << false;
    QTest::newRow("application settings, read-only folder") << true << true;
    QTest::newRow("user settings, read-only folder") << false << true;
}

void tst_Configuration::failedSaveReturnsFalse()
{
    QFETCH(bool, systemScope);
    QFETCH(bool, readOnlyFolder);
    // The scope chosen here both redirects its file below and selects which settings class is
    // made.
    const QSettings::Scope scope = systemScope ? QSettings::SystemScope : QSettings::UserScope;

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString folder = base.path() + "/settings";
    if (readOnlyFolder) {
        // A process running as root ignores permission bits, so this row would not fail and is
        // skipped instead.
        if (::geteuid() == 0)
            QSKIP("Permission bits stop nothing for root");
        QVERIFY(QDir().mkpath(folder));
        // Read and execute only for the owner: the folder can be entered but no file can be
        // created in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // Permission bits stop nothing for root: a regular file on the way does.
        QVERIFY(writeIni(base.path() + "/regular", "not a folder"));
    }
    // Either the read-only folder itself or a path below the regular file, which cannot be made.
    const QString place = readOnlyFolder ? folder : base.path() + "/regular/settings";
    // setPath must be called before the settings object is made, so the object names a file in the
    // unreachable place.
    QSettings::setPath(QSettings::IniFormat, scope, place);

    // Held through the base class so the write and its checks are shared; the value check casts
    // back to the class that was made.
    std::unique_ptr<CConfigurationFile> config;
    if (systemScope) {
        auto instrument = std::make_unique<CInstrumentConfigurationFile>();
        instrument->readSettings();
        QString yes = QStringLiteral("true");
        // A value changed in memory before the save, checked again after the save fails.
        instrument->setInstrumentExists(yes);
        config = std::move(instrument);
    } else {
        auto user = std::make_unique<CUserConfigurationFile>();
        user->readSettings();
        user->setShowIconText(false);
        config = std::move(user);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not synchronise the settings file"));
    // writeSettings returns false when the file cannot be synchronised.
    QVERIFY(!config->writeSettings(QString()));
    // The value set in memory survives the failed save.
    if (systemScope)
        QCOMPARE(static_cast<CInstrumentConfigurationFile *>(config.get())->instrumentExists(), QStringLiteral("true"));
    else
        QCOMPARE(static_cast<CUserConfigurationFile *>(config.get())->showIconText(), false);
    // Write permission is given back so QTemporaryDir can delete the folder when it is destroyed.
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void tst_Configuration::notRegularFileRefused_data()
{
    QTest::addColumn<bool>("systemScope");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("reason");
    // These are the exact texts refusalReason returns; each warning must also end with one of
    // them.
    const QString pipe = QStringLiteral("The file is not a regular file: it is a named pipe.");
    const QString device = QStringLiteral("The file is not a regular file: it is a character device.");
    QTest::newRow("user settings, named pipe") << false << true << pipe;
    // The user-scope file is replaced by a character device made by the test.
    QTest::newRow("user settings, zero device") << false << false << device;
    QTest::newRow("application settings, named pipe") << true << true << pipe;
    QTest::newRow("application settings, zero device") << true << false << device;
}

// A settings file that is a named pipe nobody writes or a device that never
// ends is neither opened for reading (the object is made without waiting)
// nor written: the settings keep their defaults, the save says it failed,
// and the name still stands for what it stood for. The device is one of the
// test's own, never a link to the system's: a save that went through would
// replace the system's /dev/zero.
void tst_Configuration::notRegularFileRefused()
{
    QFETCH(bool, systemScope);
    QFETCH(bool, pipe);
    QFETCH(QString, reason);
    const QSettings::Scope scope = systemScope ? QSettings::SystemScope : QSettings::UserScope;
    // The path the object will name, turned into a pipe or a device below.
    const QString path = m_sandbox->filePath(scope);
    // The parent folder is made first, since neither helper creates it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (pipe)
        QVERIFY(TestSupport::makeNamedPipe(path));
    else if (!TestSupport::makeZeroDevice(path))
        QSKIP("This process may not make a device of its own");

    // The warning must begin with the refusal text. The reason is escaped because its dots and
    // colon would otherwise be read as regex syntax.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Refusing the settings file .*" + QRegularExpression::escape(reason)));
    std::unique_ptr<CConfigurationFile> config;
    if (systemScope) {
        auto instrument = std::make_unique<CInstrumentConfigurationFile>();
        instrument->readSettings();
        // With the file refused, reading leaves the default "false".
        QCOMPARE(instrument->instrumentExists(), QStringLiteral("false"));
        QString yes = QStringLiteral("true");
        instrument->setInstrumentExists(yes);
        config = std::move(instrument);
    } else {
        auto user = std::make_unique<CUserConfigurationFile>();
        user->readSettings();
        // The user default for icon text is true, so it is set to false to have a change to save.
        QCOMPARE(user->showIconText(), true);
        user->setShowIconText(false);
        config = std::move(user);
    }
    // The object still names the refused path; it does not switch to another file.
    QCOMPARE(config->getFileName(), path);
    QCOMPARE(config->refusalReason(), reason);
    // Saving to the refused file fails with the synchronisation warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not synchronise the settings file"));
    QVERIFY(!config->writeSettings(QString()));
    // The object is destroyed before the check, so anything done on destruction is also covered.
    config.reset();

    // lstat does not follow a link, so the check sees the node itself. It must still be a FIFO or
    // a character device, so nothing replaced it with a regular file.
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(pipe ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
}

void tst_Configuration::fileBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // The bound is inclusive: a file of exactly this many bytes is read, one more byte is refused.
    const qint64 bound = InputFile::MAX_SETTINGS_FILE_SIZE;
    QTest::newRow("at the bound") << bound << true;
    QTest::newRow("one byte over") << bound + 1 << false;
}

// A settings file is read up to the bound of settings files, both sides.
void tst_Configuration::fileBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    // The header is 30 bytes: "[General]\n" is 10, "ShowIconText=false\n" is 19 and ";" is 1. The
    // ";" starts an INI comment that hides the filler.
    QByteArray ini("[General]\nShowIconText=false\n;");
    // Filler of x characters plus a closing newline brings the total to size: for size N, the
    // filler is N - 31 bytes. A refused file therefore differs from a read one only in its length.
    ini += QByteArray(size - ini.size() - 1, 'x') + '\n';
    // Confirms the padding arithmetic before the file is used.
    QCOMPARE(ini.size(), size);
    QVERIFY(writeIni(m_sandbox->filePath(QSettings::UserScope), ini));

    // Only the oversized file produces a refusal warning.
    if (!read)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refusing the settings file "));
    CUserConfigurationFile user;
    user.readSettings();
    // When the file is read, ShowIconText is false from the file; when refused, it keeps its
    // default true.
    QCOMPARE(user.showIconText(), !read);
    // The reason names the file's byte count and the bound, for example the bound plus one against
    // the bound.
    QCOMPARE(user.refusalReason(),
             read ? QString()
                  : QStringLiteral("The file has %1 bytes; an input file may have at most %2.")
                        .arg(size)
                        .arg(InputFile::MAX_SETTINGS_FILE_SIZE));
}

// The user's settings read the user's file alone: a named pipe in the
// machine-wide file's place is not opened (and does not hold the start).
void tst_Configuration::userSettingsLeaveMachineWidePipe()
{
    const QString machineWide = m_sandbox->filePath(QSettings::SystemScope);
    QVERIFY(QDir().mkpath(QFileInfo(machineWide).path()));
    // A pipe nobody writes to: any open of it for reading would wait, so the test would hang if
    // the user object opened it.
    QVERIFY(TestSupport::makeNamedPipe(machineWide));
    CUserConfigurationFile user;
    user.readSettings();
    // The user object reports no refusal, because its own file is not the pipe.
    QCOMPARE(user.refusalReason(), QString());
    user.setShowIconText(false);
    // The write goes only to the user file and succeeds.
    QVERIFY(user.writeSettings(QString()));
    // Read directly from the user file; this read does not relocate, so it relies on a fresh
    // QSettings for this path.
    QSettings written(m_sandbox->filePath(QSettings::UserScope), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("ShowIconText")).toBool(), false);
}

// A user's settings are written to the user's file alone: a machine-wide
// file that cannot be read or written (here a folder in its place, which
// stops root too) does not fail the user's write.
void tst_Configuration::userWriteIgnoresMachineWideFile()
{
    // mkpath on the file's own path leaves a folder where the machine-wide file would be.
    QVERIFY(QDir().mkpath(m_sandbox->filePath(QSettings::SystemScope)));
    CUserConfigurationFile user;
    user.readSettings();
    user.setShowIconText(false);
    QVERIFY(user.writeSettings(QString()));
    // The object names the user-scope file, not the machine-wide one.
    QCOMPARE(user.getFileName(), m_sandbox->filePath(QSettings::UserScope));
    QSettings written(m_sandbox->filePath(QSettings::UserScope), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("ShowIconText")).toBool(), false);
}

void tst_Configuration::userDefaultsWithoutFile()
{
    CUserConfigurationFile config;
    // A fresh user object names the sandbox's user-scope file.
    QCOMPARE(config.getFileName(), m_sandbox->filePath(QSettings::UserScope));
    // Construction sets values that reading replaces: legacy support true, two report column
    // options and no flag rules before readSettings.
    QCOMPARE(config.supportLegacyFiles(), true);
    QCOMPARE(config.getReportColumnOptions().size(), 2);
    QVERIFY(config.autoFlagRules().isEmpty());

    // Reading with no file sets every value to its default, replacing what construction set.
    config.readSettings();
    // After the read, legacy support is false and the report column options are empty.
    QCOMPARE(config.supportLegacyFiles(), false);
    QVERIFY(config.getReportColumnOptions().isEmpty());
    QCOMPARE(config.decimalPlaces(), 3);
    QCOMPARE(config.percentDecimalPlaces(), 1);
    QCOMPARE(config.showIconText(), true);
    QCOMPARE(config.darkMode(), false);
    QCOMPARE(config.getPdfIncludeReplicates(), true);
    QCOMPARE(config.getMddCoefficient(), 2.5);
    QCOMPARE(config.getLodCoefficient(), 2.5);
    QCOMPARE(config.getDefaultLLoQRecoveryBias(), 20);
    QCOMPARE(config.getDefaultLLoQCVLimit(), 20);
    QCOMPARE(config.defaultDxdName(), CUserConfigurationFile::UseDate);
    QCOMPARE(config.recentlyUsedTemplateCount(), 12);
    QVERIFY(config.getRecentlyOpenedFiles().isEmpty());

    // The built-in rules fill three sources, each with active rules in a fixed order; the keys are
    // sorted.
    const RuleMap rules = config.autoFlagRules();
    QCOMPARE(rules.keys(), QStringList({"Generic", "Luminex", "Vordane"}));
    compareRules(rules.value("Luminex"), {{"Count", FlagDataRule::LessThan, 35},
                                          {"Result CV", FlagDataRule::GreaterThan, 0.2},
                                          {"Recovery", FlagDataRule::LessThan, 0.7},
                                          {"Recovery", FlagDataRule::GreaterThan, 1.3}});
    compareRules(rules.value("Vordane"), {{"Recovery", FlagDataRule::LessThan, 0.8},
                                          {"Recovery", FlagDataRule::GreaterThan, 1.2},
                                          {"Noise", FlagDataRule::LessThan, 5}});
    compareRules(rules.value("Generic"),
                 {{"Recovery", FlagDataRule::LessThan, 0.8}, {"Recovery", FlagDataRule::GreaterThan, 1.2}});

    // Writing the defaults stores both report column options as "AskMe" and both analyte prompts
    // as true.
    config.writeSettings(QString());
    const QMap<QString, QVariant> file = fileContents(*m_sandbox, QSettings::UserScope);
    QCOMPARE(file.value("ReportColumnOptions/Excel").toString(), QStringLiteral("AskMe"));
    QCOMPARE(file.value("ReportColumnOptions/Text").toString(), QStringLiteral("AskMe"));
    QCOMPARE(file.value("AskForAnalyteSettings/Excel").toString(), QStringLiteral("true"));
    QCOMPARE(file.value("AskForAnalyteSettings/PDF").toString(), QStringLiteral("true"));
    QCOMPARE(file.value("DefaultDxdName").toString(), QStringLiteral("UseDate"));
    // The two values applied only after a restart are not written by writeSettings alone, as
    // pendingRestartValues shows.
    QVERIFY(!file.contains("DarkMode"));
    QVERIFY(!file.contains("EnablePeakwiseLogFile"));
    // The built-in rules are written as the user's rules.
    QVERIFY(file.contains("AutoFlagRules/Luminex/rules"));
}

void tst_Configuration::userSignalsInMetaObjectOrder()
{
    // methodOffset skips methods inherited from base classes, so only signals declared by
    // CUserConfigurationFile itself are listed.
    const QMetaObject &meta = CUserConfigurationFile::staticMetaObject;
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signatures << QString::fromLatin1(meta.method(i).methodSignature());
    }
    // The order follows declaration order in the class, and the signatures use the normalised form
    // moc records, such as "QString&". Renaming, reordering or changing a parameter type of any
    // signal changes this list.
    QCOMPARE(signatures, QStringList({
                             "recentlyUsedTemplateAdded(QString&)",
                             "recentlyUsedTemplateRemoved(QString&)",
                             "recentlyUsedTemplateCountChanged()",
                             "decimalPlacesChanged(int)",
                             "percentDecimalPlacesChanged(int)",
                             "autoFlagRulesChanged()",
                             "toolbarPreferencesChanged()",
                             "showResultsBelowLodChanged(bool)",
                             "showUnitsInResultsChanged(bool)",
                             "analysisParametersChanged()",
                             "recentlyOpenedFilesChanged(QList<QUrl>)",
                         }));
}

void tst_Configuration::flagRulesRoundTrip()
{
    {
        CUserConfigurationFile config;
        // Reading first gives the built-in rules to start from.
        config.readSettings();
        RuleMap rules = config.autoFlagRules();
        // An inactive rule with a tiny limit shows that both the switch and the exact limit
        // survive the file.
        FlagDataRule notEqual(QStringLiteral("Result CV"), FlagDataRule::NotEqual, 1e-7, false);
        // Replaces one source with two new rules, clears a second source and adds a third, new
        // source.
        rules["Luminex"] = {notEqual, FlagDataRule(QStringLiteral("Avg Ph/RE"), FlagDataRule::GreaterThanOrEqual, 12.5)};
        rules["Vordane"].clear();
        rules["Bio-Plex"] = {FlagDataRule(QStringLiteral("Count"), FlagDataRule::EqualTo, 0)};
        // The spy is made after reading, so only setAutoFlagRules is counted.
        QSignalSpy changed(&config, &CUserConfigurationFile::autoFlagRulesChanged);
        config.setAutoFlagRules(rules);
        // One signal for the whole map, however many sources changed.
        QCOMPARE(changed.count(), 1);
        config.writeSettings(QString());
    }
    // Relocating makes the next object read the file on disk and not a cached copy.
    QVERIFY(m_sandbox->relocate());

    CUserConfigurationFile config;
    config.readSettings();
    const RuleMap rules = config.autoFlagRules();
    // The untouched Generic source is there with its built-in rules, and the cleared source is
    // kept as a key with an empty list.
    QCOMPARE(rules.keys(), QStringList({"Bio-Plex", "Generic", "Luminex", "Vordane"}));
    QCOMPARE(rules.value("Luminex").size(), 2);
    const FlagDataRule first = rules.value("Luminex").at(0);
    QCOMPARE(first.columnLabel(), QStringLiteral("Result CV"));
    QCOMPARE(first.comparisonType(), FlagDataRule::NotEqual);
    // The not-equal type reads back with the not-equal sign U+2260 as its literal.
    QCOMPARE(first.comparisonLiteral(), QString(QChar(0x2260)));
    QCOMPARE(first.targetVal(), 1e-7);
    // The inactive switch survives the round trip.
    QCOMPARE(first.isActive(), false);
    QCOMPARE(rules.value("Luminex").at(1).columnLabel(), QStringLiteral("Avg Ph/RE"));
    QVERIFY(rules.contains("Vordane"));
    QVERIFY(rules.value("Vordane").isEmpty());
    compareRules(rules.value("Bio-Plex"), {{"Count", FlagDataRule::EqualTo, 0}});
    compareRules(rules.value("Generic"),
                 {{"Recovery", FlagDataRule::LessThan, 0.8}, {"Recovery", FlagDataRule::GreaterThan, 1.2}});

    // A source dropped from the map stays in the file and comes back.
    RuleMap fewer = rules;
    // Removing a source from the map does not remove its group from the file.
    fewer.remove("Bio-Plex");
    config.setAutoFlagRules(fewer);
    config.writeSettings(QString());
    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile again;
    again.readSettings();
    // Reloading reads every group in the file, so the dropped source returns.
    QVERIFY(again.autoFlagRules().contains("Bio-Plex"));
}

void tst_Configuration::nonRuleElementSkipped()
{
    {
        // QSettings writes its changes when destroyed, so the scope ends before relocating.
        QSettings file(m_sandbox->filePath(QSettings::UserScope), QSettings::IniFormat);
        // Elements 0 and 2 are rules, 1 is a string, 3 an int, and 4 a rule with comparison 7,
        // outside the six types.
        file.setValue("AutoFlagRules/Generic/rules",
                      QVariantList{QVariant::fromValue(FlagDataRule(QStringLiteral("Noise"), FlagDataRule::GreaterThan, 9)),
                                   QStringLiteral("not a rule"),
                                   QVariant::fromValue(FlagDataRule(QStringLiteral("Count"), FlagDataRule::LessThan, 3)),
                                   42,
                                   // Stored with a comparison none of the six (a later or a damaged writer).
                                   QVariant::fromValue(FlagDataRule(QStringLiteral("Result CV"),
                                                                    static_cast<FlagDataRule::CompareType>(7), 0.2))});
    }
    // The next object reads the raw list from disk.
    QVERIFY(m_sandbox->relocate());

    CUserConfigurationFile config;
    // Elements are numbered from 0: the string is 1, the int 3, and the bad rule 4, which is
    // reported as unreadable. Each warning is expected once, before the read.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped flag rule 1 of source \"Generic\""));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped flag rule 3 of source \"Generic\""));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped flag rule 4 of source \"Generic\": unreadable"));
    config.readSettings();
    // Only the two good rules are kept, in their stored order.
    compareRules(config.autoFlagRules().value("Generic"),
                 {{"Noise", FlagDataRule::GreaterThan, 9}, {"Count", FlagDataRule::LessThan, 3}});
}

void tst_Configuration::headerStatesRoundTrip()
{
    // Two column states that differ in every field, reused under several names.
    ColumnSetting moved;
    moved.setVisualIndex(4);
    moved.setHasSortIndicator(true);
    moved.setSortOrder(Qt::DescendingOrder);
    ColumnSetting hidden;
    hidden.setVisualIndex(1);
    hidden.setHidden(true);

    // Names with a slash, a backslash and a percent sign test escaping; "Plain" shows a name with
    // nothing to escape.
    const QMap<QString, ColumnSetting> columns = {
        {"RP/sec", moved}, {"Avg Ph/RE", hidden}, {"a\\b", ColumnSetting()}, {"CV %25", moved}, {"Plain", hidden},
    };
    {
        CUserConfigurationFile config;
        // The second save of the same table replaces the first whole, so "Stale" is gone from the
        // keys checked below.
        config.saveHeaderState("Quantitative", {{"Stale", hidden}});
        config.saveHeaderState("Quantitative", columns);
        // A table name with a slash, checked below as a single group.
        config.saveHeaderState("Vordane/RawData", {{"TP/sec", moved}});
        // Saved states are readable at once, before any write or reload.
        QCOMPARE(config.getHeaderState("Quantitative").keys(), columns.keys());
        // A table never saved gives an empty map, not an error.
        QVERIFY(config.getHeaderState("Never saved").isEmpty());
        // States saved without readSettings are still written.
        config.writeSettings(QString());
    }
    QVERIFY(m_sandbox->relocate());

    CUserConfigurationFile config;
    config.readSettings();
    const QMap<QString, ColumnSetting> loaded = config.getHeaderState("Quantitative");
    // Every name comes back, including the escaped ones.
    QCOMPARE(loaded.keys(), columns.keys());
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const ColumnSetting actual = loaded.value(it.key());
        QCOMPARE(actual.visualIndex(), it.value().visualIndex());
        QCOMPARE(actual.hidden(), it.value().hidden());
        QCOMPARE(actual.hasSortIndicator(), it.value().hasSortIndicator());
        QCOMPARE(actual.sortOrder(), it.value().sortOrder());
    }
    // The slashed table name comes back whole with its one column.
    QCOMPARE(config.getHeaderState("Vordane/RawData").keys(), QStringList({"TP/sec"}));
    QCOMPARE(config.getHeaderState("Vordane/RawData").value("TP/sec").visualIndex(), 4);

    // Separators are escaped; a plain name is stored under itself.
    QSettings file(m_sandbox->filePath(QSettings::UserScope), QSettings::IniFormat);
    file.beginGroup("HeaderStates");
    // The slash in the table name is stored as %2F, so it is one group and not a nested group.
    QCOMPARE(file.childGroups(), QStringList({"Quantitative", "Vordane%2FRawData"}));
    QVERIFY(file.contains("Quantitative/Plain"));
    // A slash in a column name is escaped the same way.
    QVERIFY(file.contains("Quantitative/RP%2Fsec"));
}

void tst_Configuration::connectionStringWithoutCredentials_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");

    // User info is removed from a URL with an authority, with or without a password.
    QTest::newRow("user and password") << "https://user:pw@host/x" << "https://host/x";
    QTest::newRow("user only") << "ldap://admin@directory:389/o=lab" << "ldap://directory:389/o=lab";
    QTest::newRow("no credentials") << "https://host/x" << "https://host/x";
    // Text that is not a URL is stored unchanged.
    QTest::newRow("not a URL") << "Server=db;Uid=lab;Pwd=secret" << "Server=db;Uid=lab;Pwd=secret";
    QTest::newRow("empty") << "" << "";
}

void tst_Configuration::connectionStringWithoutCredentials()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    {
        CUserConfigurationFile config;
        config.setConnectionString(given);
        config.writeSettings(QString());
        // In memory the string is kept as given; only the stored copy loses the credentials.
        QCOMPARE(config.connectionString(), given);
    }
    // Relocating makes the reloaded value come from disk, where the stripped form was written.
    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile config;
    config.readSettings();
    QCOMPARE(config.connectionString(), stored);
}

void tst_Configuration::setterSignals_data()
{
    using Action = SettingsAction;
    // Each row holds an action on the object, the signal signature to watch and the number of
    // emissions expected.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("count");

    // Signatures are taken from the signal member pointers, so they match what moc records.
    const QByteArray decimals = QMetaMethod::fromSignal(&CUserConfigurationFile::decimalPlacesChanged).methodSignature();
    const QByteArray percent =
        QMetaMethod::fromSignal(&CUserConfigurationFile::percentDecimalPlacesChanged).methodSignature();
    const QByteArray toolbar =
        QMetaMethod::fromSignal(&CUserConfigurationFile::toolbarPreferencesChanged).methodSignature();
    const QByteArray belowLod =
        QMetaMethod::fromSignal(&CUserConfigurationFile::showResultsBelowLodChanged).methodSignature();
    const QByteArray units = QMetaMethod::fromSignal(&CUserConfigurationFile::showUnitsInResultsChanged).methodSignature();
    const QByteArray rules = QMetaMethod::fromSignal(&CUserConfigurationFile::autoFlagRulesChanged).methodSignature();

    // After reading, decimal places are 3, percent places 1 and icon text true, so these rows set
    // the current value: these three signals fire even when nothing changes.
    QTest::newRow("decimal places, same value: always") << Action([](CUserConfigurationFile &c) { c.setDecimalPlaces(3); }) << decimals << 1;
    QTest::newRow("percent places, same value: always") << Action([](CUserConfigurationFile &c) { c.setPercentDecimalPlaces(1); }) << percent << 1;
    QTest::newRow("icon text, same value: always") << Action([](CUserConfigurationFile &c) { c.setShowIconText(true); }) << toolbar << 1;
    // Showing results below LoD and units default to false; these two signals fire only on a real
    // change.
    QTest::newRow("below LoD, same value: none") << Action([](CUserConfigurationFile &c) { c.setShowResultsBelowLod(false); }) << belowLod << 0;
    QTest::newRow("below LoD, changed: once") << Action([](CUserConfigurationFile &c) { c.setShowResultsBelowLod(true); }) << belowLod << 1;
    QTest::newRow("units, same value: none") << Action([](CUserConfigurationFile &c) { c.setShowUnitsInResultsTable(false); }) << units << 0;
    QTest::newRow("units, changed: once") << Action([](CUserConfigurationFile &c) { c.setShowUnitsInResultsTable(true); }) << units << 1;
    // Setting the same map emits nothing.
    QTest::newRow("rules, equal map: none")
        << Action([](CUserConfigurationFile &c) { c.setAutoFlagRules(c.autoFlagRules()); }) << rules << 0;
    QTest::newRow("rules, limit within fuzzy equality: none") << Action([](CUserConfigurationFile &c) {
        RuleMap map = c.autoFlagRules();
        // Generic's first rule has limit 0.8; adding 1e-14 stays within the rules' fuzzy equality,
        // so the map counts as unchanged.
        map["Generic"][0].setTargetVal(0.8 + 1e-14);
        c.setAutoFlagRules(map);
    }) << rules << 0;
    QTest::newRow("rules, one label changed: once") << Action([](CUserConfigurationFile &c) {
        RuleMap map = c.autoFlagRules();
        // A different label makes the map unequal, so the signal fires once.
        map["Generic"][1].setColumnLabel(QStringLiteral("Result CV"));
        c.setAutoFlagRules(map);
    }) << rules << 1;
    QTest::newRow("rules, one rule fewer: once") << Action([](CUserConfigurationFile &c) {
        RuleMap map = c.autoFlagRules();
        // One rule fewer also makes the map unequal.
        map["Generic"].removeLast();
        c.setAutoFlagRules(map);
    }) << rules << 1;
}

void tst_Configuration::setterSignals()
{
    using Action = SettingsAction;
    QFETCH(Action, action);
    QFETCH(QByteArray, signal);
    QFETCH(int, count);

    CUserConfigurationFile config;
    // Reading before the spy keeps any signals from the read out of the count.
    config.readSettings();
    // This QSignalSpy constructor wants the SIGNAL() form, so QSIGNAL_CODE is put before the
    // signature.
    QSignalSpy spy(&config, QByteArray(QByteArray::number(QSIGNAL_CODE) + signal).constData());
    // isValid confirms the signature named a real signal; a mismatch would otherwise give a count
    // of zero and pass the "none" rows.
    QVERIFY(spy.isValid());
    action(config);
    QCOMPARE(spy.count(), count);
}

void tst_Configuration::analysisParameters_data()
{
    // The LoD value held before the call, then the four values given, then the emissions expected.
    QTest::addColumn<double>("heldLod");
    QTest::addColumn<int>("bias");
    QTest::addColumn<int>("cvLimit");
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("mdd");
    QTest::addColumn<int>("emissions");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // All four values equal to the held ones: no signal.
    QTest::newRow("same four values") << 2.5 << 20 << 20 << 2.5 << 2.5 << 0;
    QTest::newRow("bias changed") << 2.5 << 25 << 20 << 2.5 << 2.5 << 1;
    QTest::newRow("MDD changed") << 2.5 << 20 << 20 << 2.5 << 3.0 << 1;
    QTest::newRow("NaN given") << 2.5 << 20 << 20 << nan << 2.5 << 1;
    // Even when both the held and the given LoD are NaN, a signal is expected, so a NaN is never
    // treated as unchanged.
    QTest::newRow("NaN held and given") << nan << 20 << 20 << nan << 2.5 << 1;
}

void tst_Configuration::analysisParameters()
{
    QFETCH(double, heldLod);
    QFETCH(int, bias);
    QFETCH(int, cvLimit);
    QFETCH(double, lod);
    QFETCH(double, mdd);
    QFETCH(int, emissions);

    CUserConfigurationFile config;
    // Sets the held values first, with bias 20, CV limit 20, the row's LoD and MDD 2.5.
    config.setAnalysisParameters(20, 20, heldLod, 2.5);
    // The spy starts after the first call, so only the second call is counted.
    QSignalSpy spy(&config, &CUserConfigurationFile::analysisParametersChanged);
    config.setAnalysisParameters(bias, cvLimit, lod, mdd);
    QCOMPARE(spy.count(), emissions);
    QCOMPARE(config.getDefaultLLoQRecoveryBias(), bias);
    QCOMPARE(config.getDefaultLLoQCVLimit(), cvLimit);
    // NaN is checked by isnan first, and the value is compared only when it is a number.
    QCOMPARE(std::isnan(config.getLodCoefficient()), std::isnan(lod));
    if (!std::isnan(lod))
        QCOMPARE(config.getLodCoefficient(), lod);
    QCOMPARE(config.getMddCoefficient(), mdd);
}

void tst_Configuration::pendingRestartValues()
{
    {
        CUserConfigurationFile config;
        config.readSettings();
        // The pending values are set after reading, as a settings dialog would.
        config.setPendingDarkMode(true);
        config.setPendingEnablePeakwiseLogFile(true);
        // A second read keeps the pending values and does not replace them from the file.
        config.readSettings();
        QCOMPARE(config.pendingDarkMode(), true);
        // The current values stay at their defaults until the settings are reloaded.
        QCOMPARE(config.darkMode(), false);
        QCOMPARE(config.getPendingEnablePeakwiseLogFile(), true);
        QCOMPARE(config.getPeakwiseLogEnabled(), false);

        // The store alone never writes them.
        config.writeSettings(QString());
        // Read back through a new QSettings on the file; DarkMode is absent after an ordinary
        // save.
        QSettings file(config.getFileName(), QSettings::IniFormat);
        QVERIFY(!file.contains("DarkMode"));

        // Both calls are made; the reloaded object below then starts with the pending values as
        // its current ones.
        config.writeSettingsNeedingRestart();
        config.writeSettings(QString());
    }
    QVERIFY(m_sandbox->relocate());

    CUserConfigurationFile config;
    config.readSettings();
    QCOMPARE(config.darkMode(), true);
    // The pending value matches the current one after the reload.
    QCOMPARE(config.pendingDarkMode(), true);
    QCOMPARE(config.getPeakwiseLogEnabled(), true);
}

void tst_Configuration::unknownEnumeratorNames()
{
    // DefaultDxdName and the Excel option are not enumerator names; Text is a valid one.
    QVERIFY(writeIni(m_sandbox->filePath(QSettings::UserScope),
                     "[General]\nDefaultDxdName=UseMoonPhase\n\n[ReportColumnOptions]\nExcel=Sometimes\nText=AllColumns\n"));
    {
        CUserConfigurationFile config;
        config.readSettings();
        // An unknown name reads as -1 rather than as any real enumerator.
        QCOMPARE(int(config.defaultDxdName()), -1);
        QCOMPARE(int(config.getReportColumnOptions().value("Excel")), -1);
        QCOMPARE(config.getReportColumnOptions().value("Text"), CUserConfigurationFile::AllColumns);
        // Written back after reading the unknown names.
        config.writeSettings(QString());
    }
    const QMap<QString, QVariant> file = fileContents(*m_sandbox, QSettings::UserScope);
    // A -1 value is written as an empty string, and a valid enumerator as its name.
    QCOMPARE(file.value("DefaultDxdName").toString(), QString(""));
    QCOMPARE(file.value("ReportColumnOptions/Excel").toString(), QString(""));
    QCOMPARE(file.value("ReportColumnOptions/Text").toString(), QStringLiteral("AllColumns"));

    CUserConfigurationFile config;
    config.readSettings();
    // The empty string stored above reads as -1 again.
    QCOMPARE(int(config.defaultDxdName()), -1);
}

void tst_Configuration::lastUsedFolder()
{
    {
        QSettings file(m_sandbox->filePath(QSettings::UserScope), QSettings::IniFormat);
        // Stored without a trailing slash.
        file.setValue("LastUsedDataDirectory", QUrl::fromLocalFile("/data/run 1"));
    }
    QVERIFY(m_sandbox->relocate());

    CUserConfigurationFile config;
    config.readSettings();
    // Reading gives the folder URL with a trailing slash.
    QCOMPARE(config.lastUsedSaveUrl(), QUrl::fromLocalFile("/data/run 1/"));

    const QUrl folder = QUrl::fromLocalFile("/data/other/");
    config.setLastUsedSaveUrl(folder);
    // A folder URL is kept as it is.
    QCOMPARE(config.lastUsedSaveUrl(), folder);
    // A file's URL gives its folder.
    config.setLastUsedSaveUrl(QUrl::fromLocalFile("/data/other/plate.quorin"));
    // A file's URL is stored as the URL of the folder that holds it.
    QCOMPARE(config.lastUsedSaveUrl(), folder);

    // The warning names the setter; the parentheses are escaped in the raw string because they are
    // regex syntax.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(setLastUsedSaveUrl\(const QUrl &\) Invalid Url: )"));
    config.setLastUsedSaveUrl(QUrl(QStringLiteral("http://[broken")));
    // An invalid URL is rejected and the last folder is kept.
    QCOMPARE(config.lastUsedSaveUrl(), folder);
}

void tst_Configuration::recentlyOpenedFiles()
{
    CUserConfigurationFile config;
    config.readSettings();
    QList<QList<QUrl>> announced;
    // Records every list announced, so the tests can count signals and check their payloads.
    connect(&config, &CUserConfigurationFile::recentlyOpenedFilesChanged, this,
            [&announced](const QList<QUrl> &files) { announced << files; });

    // Builds a distinct local-file URL for each number.
    const auto file = [](int i) { return QUrl::fromLocalFile(QStringLiteral("/runs/%1.quorin").arg(i)); };
    for (int i = 1; i <= 5; ++i)
        config.addRecentlyOpenedFile(file(i));
    // The newest file is first: adding 1 to 5 gives 5, 4, 3, 2, 1.
    QCOMPARE(config.getRecentlyOpenedFiles(), QList<QUrl>({file(5), file(4), file(3), file(2), file(1)}));

    // Re-adding a file moves it to the front without duplicating it; the others keep their order.
    config.addRecentlyOpenedFile(file(3));
    QCOMPARE(config.getRecentlyOpenedFiles(), QList<QUrl>({file(3), file(5), file(4), file(2), file(1)}));
    // The signal carries the whole new list.
    QCOMPARE(announced.last(), config.getRecentlyOpenedFiles());

    // 16 more distinct files make 21; the list keeps 20, dropping the oldest, file 1.
    for (int i = 6; i <= 21; ++i)
        config.addRecentlyOpenedFile(file(i));
    QCOMPARE(config.getRecentlyOpenedFiles().size(), 20);
    QCOMPARE(config.getRecentlyOpenedFiles().first(), file(21));
    QVERIFY(!config.getRecentlyOpenedFiles().contains(file(1)));

    announced.clear();
    const QList<QUrl> before = config.getRecentlyOpenedFiles();
    // Removing a file not in the list still announces the unchanged list.
    config.removeRecentlyOpenedFile(file(99));
    QCOMPARE(announced, QList<QList<QUrl>>({before}));
    config.removeRecentlyOpenedFile(file(21));
    // Removing the newest file leaves the rest in order.
    QCOMPARE(config.getRecentlyOpenedFiles(), before.mid(1));

    config.clearRecentlyOpenedFiles();
    QVERIFY(config.getRecentlyOpenedFiles().isEmpty());
    // Three announcements since the clear: the no-op removal, the real removal and the clear,
    // which sends an empty list.
    QCOMPARE(announced.size(), 3);
    QVERIFY(announced.last().isEmpty());
}

void tst_Configuration::recentFilesLoadedWithoutLimit()
{
    {
        QVariantList urls;
        for (int i = 0; i < 30; ++i)
            urls << QUrl::fromLocalFile(QStringLiteral("/runs/%1.quorin").arg(i));
        QSettings file(m_sandbox->filePath(QSettings::UserScope), QSettings::IniFormat);
        file.setValue("RecentlyOpenedFiles", urls);
    }
    QVERIFY(m_sandbox->relocate());

    CUserConfigurationFile config;
    config.readSettings();
    // A loaded list is kept as it is, even above the limit.
    QCOMPARE(config.getRecentlyOpenedFiles().size(), 30);
    config.addRecentlyOpenedFile(QUrl::fromLocalFile("/runs/new.quorin"));
    // The limit is applied on the next add: the new file plus the 19 newest old ones, 0 to 18.
    QCOMPARE(config.getRecentlyOpenedFiles().size(), 20);
    // The old first entry, file 0, moves to the second place behind the new file.
    QCOMPARE(config.getRecentlyOpenedFiles().at(1), QUrl::fromLocalFile("/runs/0.quorin"));
}

void tst_Configuration::recentTemplatesReplace_data()
{
    QTest::addColumn<int>("given");
    // Index of the first entry kept and how many are kept.
    QTest::addColumn<int>("firstKept");
    QTest::addColumn<int>("kept");

    // Templates are kept newest last, so of 15 the last 12 remain: entries 3 to 14.
    QTest::newRow("15 keep the last 12") << 15 << 3 << 12;
    QTest::newRow("12 kept whole") << 12 << 0 << 12;
    QTest::newRow("3 kept whole") << 3 << 0 << 3;
    // An empty list replaces the old one, leaving nothing.
    QTest::newRow("none leaves it empty") << 0 << 0 << 0;
}

void tst_Configuration::recentTemplatesReplace()
{
    QFETCH(int, given);
    QFETCH(int, firstKept);
    QFETCH(int, kept);

    QStringList templates;
    for (int i = 0; i < given; ++i)
        templates << QStringLiteral("file:///templates/t%1.template").arg(i);
    CUserConfigurationFile config;
    config.setRecentlyUsedTemplates({"file:///old.template"});
    // The new list replaces the one-item list, not merged with it.
    config.setRecentlyUsedTemplates(templates);
    QCOMPARE(config.recentlyUsedTemplates(), templates.mid(firstKept, kept));
}

void tst_Configuration::recentTemplateCount_data()
{
    QTest::addColumn<QStringList>("templates");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("heldCount");
    // The removal signals expected, as local paths rather than file URLs.
    QTest::addColumn<QStringList>("removed");

    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("file:///templates/t%1.template").arg(i);

    // On a list of 12, a count of 20 is held as 12 and nothing goes.
    QTest::newRow("20 becomes 12, nothing removed") << twelve << 20 << 12 << QStringList();
    // Lowering the count removes the oldest entries first, those at the front.
    QTest::newRow("10 on 12 removes the two oldest")
        << twelve << 10 << 10 << QStringList({"/templates/t0.template", "/templates/t1.template"});
    // A negative count is held as 0 and empties the list.
    QTest::newRow("negative count empties the list") << twelve.mid(0, 3) << -4 << 0
                                                      << QStringList({"/templates/t0.template", "/templates/t1.template",
                                                                      "/templates/t2.template"});
}

void tst_Configuration::recentTemplateCount()
{
    QFETCH(QStringList, templates);
    QFETCH(int, count);
    QFETCH(int, heldCount);
    QFETCH(QStringList, removed);

    {
        CUserConfigurationFile config;
        // The list is set before the spy connects, so only removals caused by the count are
        // recorded.
        config.setRecentlyUsedTemplates(templates);
        QStringList announced;
        connect(&config, &CUserConfigurationFile::recentlyUsedTemplateRemoved, this,
                [&announced](QString &file) { announced << file; });
        config.setRecentlyUsedTemplateCount(count);
        QCOMPARE(config.recentlyUsedTemplateCount(), heldCount);
        QCOMPARE(announced, removed);
        // The list that stays is the given one without its first removed.size() entries.
        QCOMPARE(config.recentlyUsedTemplates(), templates.mid(removed.size()));
    }
    // With nothing removed there is nothing extra to find in the file.
    if (removed.isEmpty())
        return;
    // Each removal wrote the file.
    QVERIFY(m_sandbox->relocate());
    // A fresh object reading from disk gets the trimmed list and the held count.
    CUserConfigurationFile config;
    config.readSettings();
    QCOMPARE(config.recentlyUsedTemplates(), templates.mid(removed.size()));
    QCOMPARE(config.recentlyUsedTemplateCount(), heldCount);
}

void tst_Configuration::recentTemplateTrimEndsOnUnparsableEntries()
{
    // Entries that do not survive a round trip through QUrl still go.
    CUserConfigurationFile config;
    // The three unparsable entries lie before the one entry that is kept.
    config.setRecentlyUsedTemplates({"http://[bad", "%%%", "http://[worse", "file:///kept.template"});
    int removals = 0;
    connect(&config, &CUserConfigurationFile::recentlyUsedTemplateRemoved, this, [&removals](QString &) { ++removals; });
    // Trimming to one removes three entries, whether or not they parse as URLs.
    config.setRecentlyUsedTemplateCount(1);
    QCOMPARE(removals, 3);
    QCOMPARE(config.recentlyUsedTemplates(), QStringList({"file:///kept.template"}));
}

void tst_Configuration::addRecentTemplate()
{
    CUserConfigurationFile config;
    QStringList events;
    // Both signals go into one list so their order can be checked.
    connect(&config, &CUserConfigurationFile::recentlyUsedTemplateAdded, this,
            [&events](QString &file) { events << "added " + file; });
    connect(&config, &CUserConfigurationFile::recentlyUsedTemplateRemoved, this,
            [&events](QString &file) { events << "removed " + file; });

    const auto url = [](int i) { return QUrl::fromLocalFile(QStringLiteral("/templates/t%1.template").arg(i)); };
    // Twelve adds fill the list; the newest is last.
    for (int i = 0; i < 12; ++i)
        config.addRecentlyUsedTemplate(url(i));
    QCOMPARE(config.recentlyUsedTemplates().size(), 12);
    QCOMPARE(config.recentlyUsedTemplates().last(), url(11).toString());

    events.clear();
    // Re-adding an existing template moves it to the end; the list does not grow and nothing is
    // removed.
    config.addRecentlyUsedTemplate(url(4));
    // A move announces only the addition, as a local path.
    QCOMPARE(events, QStringList({"added /templates/t4.template"}));
    QCOMPARE(config.recentlyUsedTemplates().size(), 12);
    QCOMPARE(config.recentlyUsedTemplates().last(), url(4).toString());
    // Entry 0 stays first because only entry 4 moved.
    QCOMPARE(config.recentlyUsedTemplates().first(), url(0).toString());

    events.clear();
    // A thirteenth template removes the oldest first and then adds, in that order of signals.
    config.addRecentlyUsedTemplate(url(12));
    QCOMPARE(events, QStringList({"removed /templates/t0.template", "added /templates/t12.template"}));
    QCOMPARE(config.recentlyUsedTemplates().size(), 12);

    // A list loaded longer than 12 is cut back to 11 before the append.
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen << url(100 + i).toString();
    {
        // Written directly through QSettings to the same file; the scope ends so the change
        // reaches disk before relocating.
        QSettings file(config.getFileName(), QSettings::IniFormat);
        file.setValue("RecentlyUsedTemplates", fifteen);
    }
    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile loaded;
    loaded.readSettings();
    // A loaded list longer than 12 is kept as it is.
    QCOMPARE(loaded.recentlyUsedTemplates().size(), 15);
    loaded.addRecentlyUsedTemplate(url(200));
    // The 15 are cut to 11 by dropping the four oldest, 100 to 103, and the new one is appended:
    // 12 in all.
    QCOMPARE(loaded.recentlyUsedTemplates().size(), 12);
    QCOMPARE(loaded.recentlyUsedTemplates().first(), url(104).toString());

    // The file was written with every change.
    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile reread;
    reread.readSettings();
    // The reread list equals the one in memory, so the add wrote the file.
    QCOMPARE(reread.recentlyUsedTemplates(), loaded.recentlyUsedTemplates());
}

void tst_Configuration::flagRuleStreamBytes()
{
    int version = 0;
    // A default-constructed rule; flagRuleStreamRead shows what it holds.
    const QByteArray bytes = streamed(FlagDataRule(), &version);
    const QByteArray expected = QByteArray::fromHex("00000010"
                                                    "005200650063006f0076006500720079"
                                                    "00000000"
                                                    "3fe6666666666666"
                                                    "01");
    // The record is exactly 33 bytes. Changing the fields streamed, their order or their types
    // changes these bytes and the rules already stored in settings files.
    QCOMPARE(bytes.size(), 33);
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
    // The rule's operator leaves the stream at version 17, not at the Qt_6_4 version set before
    // writing.
    QCOMPARE(version, 17);
}

void tst_Configuration::flagRuleStreamRead()
{
    const QByteArray bytes = streamed(FlagDataRule());
    // The target starts with values that differ in every field, so the read must replace each one.
    FlagDataRule rule(QStringLiteral("Count"), FlagDataRule::GreaterThan, 35, false);
    QDataStream in(bytes);
    // The input stream is also set to Qt_6_4 and likewise ends at version 17.
    in.setVersion(QDataStream::Qt_6_4);
    in >> rule;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(in.version(), 17);
    QCOMPARE(rule.columnLabel(), QStringLiteral("Recovery"));
    QCOMPARE(rule.comparisonType(), FlagDataRule::LessThan);
    // The name of LessThan used here is "less than", the same as comparisonName gives in
    // comparisonLiteral_data.
    QCOMPARE(rule.comparisonName(), QStringLiteral("less than"));
    QCOMPARE(rule.comparisonLiteral(), QStringLiteral("<"));
    QCOMPARE(rule.targetVal(), 0.7);
    QCOMPARE(rule.isActive(), true);
}

void tst_Configuration::flagRuleUnknownStoredComparison()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // A record written field by field as the rule's operator reads it: label, a 32-bit
        // comparison, the limit and the active switch. 6 is outside the six types 0 to 5.
        out << QStringLiteral("Noise") << qint32(6) << 12.5 << false;
    }
    // A comparison outside the six is damage: no live rule is made of it,
    // however the record asks to be read.
    for (const bool active : {false, true}) {
        QByteArray record = bytes;
        // The switch is the last byte, so overwriting it tests both an inactive and an active
        // record.
        record[record.size() - 1] = char(active);
        FlagDataRule rule;
        QDataStream in(record);
        in >> rule;
        // The stream reports corrupt data rather than OK.
        QCOMPARE(in.status(), QDataStream::ReadCorruptData);
        QVERIFY(!rule.isValid());
        QVERIFY(!rule.isActive());
        // The rule flags nothing, even at extreme values.
        for (const double value : {-1e300, 0.0, 12.5, 1e300})
            QVERIFY(!rule.compareValue(value));
    }
}

void tst_Configuration::flagRuleShortStream()
{
    // Twenty bytes cut the 33-byte record in the middle.
    const QByteArray bytes = streamed(FlagDataRule()).left(20);
    // A valid, active rule is read into, to show that a failed read leaves it invalid.
    FlagDataRule rule(QStringLiteral("Count"), FlagDataRule::GreaterThan, 35, true);
    QDataStream in(bytes);
    in >> rule;
    // Reading past the end marks the stream, and the rule becomes invalid.
    QCOMPARE(in.status(), QDataStream::ReadPastEnd);
    QVERIFY(!rule.isValid());
    QVERIFY(!rule.compareValue(100));

    // A list that runs short comes back empty.
    QByteArray listBytes;
    {
        QDataStream out(&listBytes, QIODevice::WriteOnly);
        // A list of two rules written whole.
        out << QList<FlagDataRule>({FlagDataRule(), FlagDataRule(QStringLiteral("Count"))});
    }
    // The target holds one rule beforehand, so an empty result shows it was replaced.
    QList<FlagDataRule> rules = {FlagDataRule()};
    // Cutting the last five bytes breaks the second rule; the whole list is dropped, not just the
    // broken rule.
    QDataStream listIn(listBytes.left(listBytes.size() - 5));
    listIn >> rules;
    QVERIFY(rules.isEmpty());
}

void tst_Configuration::compareValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("flagged");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Types 0 to 5 in order: less, less or equal, greater, greater or equal, equal, not equal.
    const char *names[] = {"less than", "less or equal", "greater than", "greater or equal", "equal", "not equal"};
    // At the limit itself only the inclusive types and equality flag.
    const bool atLimit[] = {false, true, false, true, true, false};
    for (int type = 0; type <= 5; ++type) {
        QTest::addRow("%s, at the limit", names[type]) << type << 0.7 << atLimit[type];
        // NaN is an absent value: no rule flags it, "not equal" neither.
        QTest::addRow("%s, NaN", names[type]) << type << nan << false;
    }
    // The next double below 0.7 is already flagged by LessThan, so strict comparisons have no
    // tolerance.
    QTest::newRow("less than, just below") << int(FlagDataRule::LessThan) << std::nextafter(0.7, 0.0) << true;
    QTest::newRow("greater than, just above") << int(FlagDataRule::GreaterThan) << std::nextafter(0.7, 1.0) << true;
    // Equality with the value just above 0.7 does not flag: comparing a value with the limit is
    // exact, unlike comparing two rules.
    QTest::newRow("equal, no tolerance") << int(FlagDataRule::EqualTo) << std::nextafter(0.7, 1.0) << false;
    // A type number past the six never flags.
    QTest::newRow("unknown type never flags") << 9 << 0.1 << false;
}

void tst_Configuration::compareValue()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(bool, flagged);

    // The limit is 0.7 for every row, so each row varies only the type and the value.
    const FlagDataRule rule(QStringLiteral("Recovery"), static_cast<FlagDataRule::CompareType>(type), 0.7);
    QCOMPARE(rule.compareValue(value), flagged);
    // An unknown type also has no name and no literal.
    if (type > 5) {
        QVERIFY(rule.comparisonName().isEmpty());
        QVERIFY(rule.comparisonLiteral().isEmpty());
    }
}

void tst_Configuration::ruleEquality_data()
{
    QTest::addColumn<FlagDataRule>("a");
    QTest::addColumn<FlagDataRule>("b");
    QTest::addColumn<bool>("equal");

    // Rules that differ only in their limit.
    const auto limit = [](double l) { return FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThan, l); };
    // 1 and 1 + 1e-13 count as equal, but 1 and 1.000000000002 do not.
    QTest::newRow("1 vs 1 + 1e-13") << limit(1.0) << limit(1.0 + 1e-13) << true;
    QTest::newRow("1 vs 1.000000000002") << limit(1.0) << limit(1.000000000002) << false;
    QTest::newRow("0 vs 0") << limit(0.0) << limit(0.0) << true;
    // Against zero there is no tolerance: 1e-300 differs from 0.
    QTest::newRow("0 vs 1e-300") << limit(0.0) << limit(1e-300) << false;

    FlagDataRule literal(QStringLiteral("Recovery"), FlagDataRule::LessThan, 1.0);
    // An unrecognised literal turns the rule into type 5, so the literal text itself takes no part
    // in equality.
    literal.setComparisonLiteral(QStringLiteral("<>"));
    QTest::newRow("type 5, literals differ")
        << literal << FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::NotEqual, 1.0) << true;
    // Labels are compared with case.
    QTest::newRow("label case differs") << limit(1.0)
                                        << FlagDataRule(QStringLiteral("recovery"), FlagDataRule::LessThan, 1.0)
                                        << false;
    QTest::newRow("switch differs") << limit(1.0)
                                    << FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThan, 1.0, false)
                                    << false;
    QTest::newRow("type differs") << limit(1.0)
                                  << FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThanOrEqual, 1.0)
                                  << false;
}

void tst_Configuration::ruleEquality()
{
    QFETCH(FlagDataRule, a);
    QFETCH(FlagDataRule, b);
    QFETCH(bool, equal);
    // Equality must be symmetric, and != must be its exact negation.
    QCOMPARE(a == b, equal);
    QCOMPARE(a != b, !equal);
    QCOMPARE(b == a, equal);
}

void tst_Configuration::comparisonLiteral_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");

    // Each exact literal selects its type, numbered as in compareValue_data.
    QTest::newRow("<") << "<" << 0 << "less than";
    QTest::newRow("<=") << "<=" << 1 << "less than or equal to";
    QTest::newRow(">") << ">" << 2 << "greater than";
    QTest::newRow(">=") << ">=" << 3 << "greater than or equal to";
    QTest::newRow("=") << "=" << 4 << "equal to";
    QTest::newRow("not-equal sign") << QString(QChar(0x2260)) << 5 << "does not equal";
    // An empty literal, one with a blank or "!=" all select type 5.
    QTest::newRow("empty") << "" << 5 << "does not equal";
    QTest::newRow("leading blank") << " <" << 5 << "does not equal";
    QTest::newRow("trailing blank") << ">= " << 5 << "does not equal";
    QTest::newRow("other text") << "!=" << 5 << "does not equal";
}

void tst_Configuration::comparisonLiteral()
{
    QFETCH(QString, literal);
    QFETCH(int, type);
    QFETCH(QString, name);

    FlagDataRule rule;
    rule.setComparisonLiteral(literal);
    QCOMPARE(int(rule.comparisonType()), type);
    QCOMPARE(rule.comparisonName(), name);
    // The literal is returned as it was set, even when it only selected type 5.
    QCOMPARE(rule.comparisonLiteral(), literal);
}

void tst_Configuration::flagMessage_data()
{
    QTest::addColumn<FlagDataRule>("rule");
    QTest::addColumn<QString>("message");

    // The message joins label, "is", comparison name and limit.
    QTest::newRow("default rule") << FlagDataRule() << "Recovery is less than 0.7";
    QTest::newRow("result CV") << FlagDataRule(QStringLiteral("Result CV"), FlagDataRule::GreaterThan, 0.2)
                               << "Result CV is greater than 0.2";
    // The limit is printed with six significant digits, switching to an exponent for small or
    // large values: 1e-7 prints as "1e-07".
    QTest::newRow("one ten-millionth") << FlagDataRule(QStringLiteral("Noise"), FlagDataRule::EqualTo, 1e-7)
                                       << "Noise is equal to 1e-07";
    QTest::newRow("six significant digits")
        << FlagDataRule(QStringLiteral("Count"), FlagDataRule::NotEqual, 1234567.0) << "Count is does not equal 1.23457e+06";
}

void tst_Configuration::flagMessage()
{
    QFETCH(FlagDataRule, rule);
    QFETCH(QString, message);
    QCOMPARE(rule.flagMessage(), message);
}

void tst_Configuration::columnSettingStream_data()
{
    QTest::addColumn<int>("visualIndex");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("sortIndicator");
    QTest::addColumn<int>("sortOrder");
    // The exact bytes expected for each row, in hex.
    QTest::addColumn<QByteArray>("hex");

    // Rows vary every field, including a negative index and a descending sort.
    QTest::newRow("2, hidden, no indicator, ascending") << 2 << true << false << 0 << QByteArray("00000002010000");
    QTest::newRow("default") << 0 << false << false << 0 << QByteArray("00000000000000");
    QTest::newRow("negative index, sorted descending") << -1 << false << true << 1 << QByteArray("ffffffff000101");
}

void tst_Configuration::columnSettingStream()
{
    QFETCH(int, visualIndex);
    QFETCH(bool, hidden);
    QFETCH(bool, sortIndicator);
    QFETCH(int, sortOrder);
    QFETCH(QByteArray, hex);

    ColumnSetting setting;
    setting.setVisualIndex(visualIndex);
    setting.setHidden(hidden);
    setting.setHasSortIndicator(sortIndicator);
    // Qt::SortOrder 0 is ascending and 1 descending.
    setting.setSortOrder(static_cast<Qt::SortOrder>(sortOrder));

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << setting;
    QCOMPARE(bytes.toHex(), hex);
    // The column setting's operator also leaves the stream at version 17.
    QCOMPARE(out.version(), 17);

    ColumnSetting read;
    // A value unlike any row's, so the read must overwrite the index.
    read.setVisualIndex(77);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    in >> read;
    QCOMPARE(in.version(), 17);
    QCOMPARE(read.visualIndex(), visualIndex);
    QCOMPARE(read.hidden(), hidden);
    QCOMPARE(read.hasSortIndicator(), sortIndicator);
    QCOMPARE(int(read.sortOrder()), sortOrder);
}

// A console application without a GUI; a QCoreApplication exists, which applicationDirPath above
// needs. The moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(tst_Configuration)
#include "tst_configuration.moc"
