/*
 * Exercises saving a test document through its security policy: the fake policy answers the save
 * dialog, records each dialog request and save call, and keeps the bytes written for each URL, so
 * each case can check names, extensions, suggested folders, signals and the unsaved flag.
 * initTestCase fixes the user name and builds one environment shared by every case, while init
 * gives each case a new fake policy and new user settings that makeTest wires into a fresh CTest.
 * Cases that need real files swap in CNoSecurityPolicy and compare what lands on disk with the
 * bytes writeTest produces for the same test.
 */
#include "BinaryFileBytes.h"
#include "DocumentDump.h"
#include "FileSizeLimit.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "AddExperimentCommand.h"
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
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace BinaryFile;
using namespace TestSupport;

namespace {

// Any audited-looking edit that marks the test unsaved.
void makeUnsaved(CTest &test)
{
    // Goes through doCommand rather than the experiment list, so the test sees it as an edit: the
    // cancelled and failed save cases rely on hasUnsavedChanges being true afterwards.
    test.doCommand(new AddExperimentCommand(test.experimentList(), CExperimentData::Quantitative));
}

} // namespace

// Only m_fixture lives across cases; init replaces the policy and user settings, so dialog
// answers, stored files, call counts and the last used folder never carry from one case to the
// next.
class tst_TestSaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void constants();
    void extensionRules_data();
    void extensionRules();
    void successfulSave();
    void saveWithoutUrlAsksLikeSaveAs();
    void suggestedFile_data();
    void suggestedFile();
    void cancelledDialogChangesNothing();
    void failedWriteChangesNothing();
    void unstorableValueKeepsOldFile_data();
    void unstorableValueKeepsOldFile();
    void saveAsTemplateIsACopy();
    void templateTestSavesAsTemplate();
    void openedTemplateSavesUnderItsName();
    void diskFailureKeepsOldFile_data();
    void diskFailureKeepsOldFile();

private:
    // A test on its own user settings, so each case starts without a last folder.
    QSharedPointer<CTest> makeTest(bool isTemplate = false,
                                   QSharedPointer<SecurityPolicy> policy = QSharedPointer<SecurityPolicy>());
    QUrl urlFor(const QString &name) const;

    // Built once in initTestCase; supplies instrument settings, a scratch folder and the fully
    // populated test of buildFullTest.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
    QSharedPointer<TestSupport::FakeSecurityPolicy> m_policy;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
    // The USERNAME value found at start-up, put back by cleanupTestCase.
    QByteArray m_savedUsername;
};

void tst_TestSaving::initTestCase()
{
    // Drops debug output from the default category, so the log holds only messages a case expects.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_savedUsername = qgetenv("USERNAME");
    // Saved first so cleanupTestCase can restore it; the process then carries the same user name
    // on every machine.
    qputenv("USERNAME", "analyst");
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    // Stops the whole run with the environment's own error text if it could not be set up.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    // Set after start-up, as the application does: the filter must see it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin Lab"));
}

void tst_TestSaving::cleanupTestCase()
{
    // Released before the fixture that supplied the settings they were built with.
    m_userSettings.reset();
    m_policy.reset();
    m_fixture.reset();
    qputenv("USERNAME", m_savedUsername);
}

void tst_TestSaving::init()
{
    // A new fake policy holds no save answer, so a case that sets none sees the dialog cancelled.
    m_policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    // New user settings start with no last used save URL until a case sets one.
    m_userSettings = QSharedPointer<CUserConfigurationFile>::create();
}

QSharedPointer<CTest> tst_TestSaving::makeTest(bool isTemplate, QSharedPointer<SecurityPolicy> policy)
{
    // A null policy falls back to the case's fake policy. The user settings object is shared, not
    // copied per test, so a later setLastUsedSaveUrl on m_userSettings is seen by a test made
    // earlier.
    return QSharedPointer<CTest>::create(policy ? policy : m_policy, m_fixture->instrumentSettings(), m_userSettings,
                                         isTemplate);
}

QUrl tst_TestSaving::urlFor(const QString &name) const
{
    // Every dialog answer lies in /lab/saved/, which is why a successful save leaves that folder
    // as the last used save URL.
    return QUrl::fromLocalFile(QStringLiteral("/lab/saved/") + name);
}

void tst_TestSaving::constants()
{
    QCOMPARE(CTest::RESULTS_FILE_EXTENSION, QStringLiteral("quorin"));
    QCOMPARE(CTest::TEMPLATE_FILE_EXTENSION, QStringLiteral("template"));
    QCOMPARE(CTest::DOT_RESULTS_FILE_EXTENSION, QStringLiteral(".quorin"));
    QCOMPARE(CTest::DOT_TEMPLATE_FILE_EXTENSION, QStringLiteral(".template"));
    // The filter text is built from the application display name set in initTestCase.
    QCOMPARE(CTest::RESULTS_FILE_FILTER_STRING(), QStringLiteral("Quorin Lab Result Files (*.quorin)"));
    const QSharedPointer<CTest> test = makeTest();
    m_userSettings->setLastUsedSaveUrl(QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
    // The test was made before the setting changed and still reports /lab/last/: the folder is
    // read from the shared settings when asked.
    QCOMPARE(test->preferredSaveDirectory(), QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
}

void tst_TestSaving::extensionRules_data()
{
    QTest::addColumn<bool>("asTemplate");
    QTest::addColumn<QString>("chosen");
    // "written" is the file name the policy must receive after the extension rules run on
    // "chosen".
    QTest::addColumn<QString>("written");

    QTest::newRow("results-plain") << false << "run" << "run.quorin";
    QTest::newRow("results-with-extension") << false << "run.quorin" << "run.quorin";
    // Extension matching is case-sensitive: "x.QUORIN" does not count as having the results
    // extension, so it gains one.
    QTest::newRow("results-upper-case-extension") << false << "x.QUORIN" << "x.QUORIN.quorin";
    // The other kind's extension never satisfies the rule; the results extension is still added.
    QTest::newRow("results-template-extension") << false << "x.template" << "x.template.quorin";
    QTest::newRow("results-dotted-name") << false << "v1.2" << "v1.2.quorin";
    // Characters that URLs percent-encode reach the file name exactly as typed.
    QTest::newRow("results-characters-urls-encode") << false << "Run #3 50% ?" << "Run #3 50% ?.quorin";
    QTest::newRow("template-plain") << true << "t" << "t.template";
    QTest::newRow("template-with-extension") << true << "t.template" << "t.template";
    QTest::newRow("template-results-extension") << true << "t.quorin" << "t.quorin.template";
    QTest::newRow("template-upper-case-extension") << true << "t.Template" << "t.Template.template";
}

void tst_TestSaving::extensionRules()
{
    QFETCH(bool, asTemplate);
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    const QSharedPointer<CTest> test = makeTest();
    m_policy->setSaveFileAnswer(urlFor(chosen));
    // The save answer is queued before the call, so the dialog returns urlFor(chosen) and the save
    // proceeds without user input.
    QVERIFY(asTemplate ? test->saveAsTemplate() : test->saveAs());
    QVERIFY2(m_policy->hasFile(urlFor(written)), qPrintable(urlFor(written).toString()));
    QCOMPARE(m_policy->saveCalls(), 1);
    // Only a results save renames the test and moves its file; saveAsTemplate leaves both alone,
    // as saveAsTemplateIsACopy shows.
    if (!asTemplate) {
        QCOMPARE(test->name(), written);
        QCOMPARE(test->fileName(), urlFor(written));
    }
}

void tst_TestSaving::successfulSave()
{
    // buildFullTest returns a test that already has unsaved changes and its own policy;
    // setSecurityPolicy moves it onto the fake one so the save is recorded.
    const QSharedPointer<CTest> test = buildFullTest(*m_fixture);
    QVERIFY(test->hasUnsavedChanges());
    test->setSecurityPolicy(m_policy);
    QSignalSpy saved(test.data(), &CTest::wasSaved);
    QSignalSpy changed(test.data(), &CTest::wasChanged);
    m_policy->setSaveFileAnswer(urlFor(QStringLiteral("Assay 7")));

    QVERIFY(test->saveAs());
    const QUrl target = urlFor(QStringLiteral("Assay 7.quorin"));
    // The name becomes the full file name, extension included: "Assay 7" chosen, "Assay 7.quorin"
    // kept.
    QCOMPARE(test->name(), QStringLiteral("Assay 7.quorin"));
    QCOMPARE(test->fileName(), target);
    QVERIFY(!test->hasUnsavedChanges());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().toString(), QStringLiteral("Assay 7.quorin"));
    QCOMPARE(changed.size(), 1);
    // The last used save URL keeps the folder of the saved file with a trailing slash, not the
    // file itself.
    QCOMPARE(test->userConfigurationFile()->lastUsedSaveUrl(), QUrl::fromLocalFile(QStringLiteral("/lab/saved/")));
    // The policy got the writer's whole file.
    QCOMPARE(m_policy->file(target), writeTest(test.data(), true));
}

// save() without a file asks exactly as saveAs() does; with one it writes
// there without asking.
void tst_TestSaving::saveWithoutUrlAsksLikeSaveAs()
{
    // Both tests start from the same last folder and the same data file, so their dialogs must be
    // asked identically.
    m_userSettings->setLastUsedSaveUrl(QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
    const QSharedPointer<CTest> first = makeTest();
    const QSharedPointer<CTest> second = makeTest();
    for (const QSharedPointer<CTest> &test : {first, second})
        test->setDataFilePath(QStringLiteral("/data/Run 9.csv"));
    m_policy->setSaveFileAnswer(urlFor(QStringLiteral("first")));
    // With no file yet, save() opens the dialog just as saveAs() does below.
    QVERIFY(first->save());
    // The first save moved the last folder; start the second from the same place.
    m_userSettings->setLastUsedSaveUrl(QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
    m_policy->setSaveFileAnswer(urlFor(QStringLiteral("second")));
    QVERIFY(second->saveAs());

    const QList<TestSupport::FakeSecurityPolicy::DialogRequest> requests = m_policy->dialogRequests();
    QCOMPARE(requests.size(), 2);
    for (const auto &request : requests) {
        QCOMPARE(request.caption, QStringLiteral("Save Test Results"));
        QCOMPARE(request.filter, QStringLiteral("Quorin Lab Results files (*.quorin)"));
        // The suggestion is the last folder plus the data file's base name with the results
        // extension: "/data/Run 9.csv" becomes "/lab/last/Run 9.quorin".
        QCOMPARE(request.directory, QUrl::fromLocalFile(QStringLiteral("/lab/last/Run 9.quorin")));
    }

    makeUnsaved(*first);
    // The test now has a file, so no dialog is opened; the write is the third save call after
    // first->save() and second->saveAs().
    QVERIFY(first->save());
    QCOMPARE(m_policy->dialogRequests().size(), 2);
    QCOMPARE(m_policy->saveCalls(), 3);
    QVERIFY(!first->hasUnsavedChanges());
    QCOMPARE(first->fileName(), urlFor(QStringLiteral("first.quorin")));

    // saveAs() asks even when the test has a file.
    QVERIFY(first->saveAs());
    QCOMPARE(m_policy->dialogRequests().size(), 3);
    // A test with a file is offered the last folder, without a suggestion.
    QCOMPARE(m_policy->dialogRequests().constLast().directory, QUrl::fromLocalFile(QStringLiteral("/lab/saved/")));
}

void tst_TestSaving::suggestedFile_data()
{
    QTest::addColumn<QString>("dataFilePath");
    QTest::addColumn<QString>("testName");
    QTest::addColumn<QString>("lastFolder");
    // "directory" is the full URL the dialog must be offered, folder and suggested name together.
    QTest::addColumn<QString>("directory");

    QTest::newRow("raw-data") << "/runs/Run 7.dxd" << "Run 7" << "/saves/" << "/saves/Run 7.quorin";
    // Backslash paths and upper-case extensions are handled: "C:\\runs\\Plate.DXR" yields "Plate"
    // plus the results extension.
    QTest::newRow("windows-path-upper-case") << "C:\\runs\\Plate.DXR" << "" << "/saves/" << "/saves/Plate.quorin";
    // ".xlsx" is replaced whole; matching ".xls" first would leave a stray "x" behind.
    QTest::newRow("xlsx-before-xls") << "/d/book.xlsx" << "" << "/saves/" << "/saves/book.quorin";
    QTest::newRow("xls") << "/d/book.Xls" << "" << "/saves/" << "/saves/book.quorin";
    QTest::newRow("csv") << "/d/export.csv" << "" << "/saves/" << "/saves/export.quorin";
    // Each occurrence of a known extension is replaced: "a.csv.dxd" becomes "a" followed by the
    // results extension twice.
    QTest::newRow("every-occurrence") << "/d/a.csv.dxd" << "" << "/saves/" << "/saves/a.quorin.quorin";
    // An unknown extension is kept and no results extension is added.
    QTest::newRow("other-extension-kept") << "/d/scan.txt" << "" << "/saves/" << "/saves/scan.txt";
    // Without a data file the test's name is offered as it is, with no extension added.
    QTest::newRow("no-data-file") << "" << "My Test" << "/saves/" << "/saves/My Test";
    // With neither a data file nor a name, only the last folder is offered.
    QTest::newRow("nothing-to-suggest") << "" << "" << "/saves/" << "/saves/";
}

void tst_TestSaving::suggestedFile()
{
    QFETCH(QString, dataFilePath);
    QFETCH(QString, testName);
    QFETCH(QString, lastFolder);
    QFETCH(QString, directory);

    m_userSettings->setLastUsedSaveUrl(QUrl::fromLocalFile(lastFolder));
    const QSharedPointer<CTest> test = makeTest();
    test->setDataFilePath(dataFilePath);
    test->setName(testName);
    // No save answer is queued, so the dialog is cancelled and save() fails; the one recorded
    // request is all the case checks.
    QVERIFY(!test->save());
    QCOMPARE(m_policy->dialogRequests().size(), 1);
    QCOMPARE(m_policy->dialogRequests().first().directory, QUrl::fromLocalFile(directory));
}

void tst_TestSaving::cancelledDialogChangesNothing()
{
    m_userSettings->setLastUsedSaveUrl(QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
    const QSharedPointer<CTest> test = makeTest();
    makeUnsaved(*test);
    QSignalSpy saved(test.data(), &CTest::wasSaved);
    // Both dialogs are cancelled, so neither call reaches the policy's save.
    QVERIFY(!test->save());
    QVERIFY(!test->saveAsTemplate());
    QCOMPARE(m_policy->saveCalls(), 0);
    QVERIFY(test->hasUnsavedChanges());
    QVERIFY(test->fileName().isEmpty());
    QCOMPARE(saved.size(), 0);
    // A cancelled dialog leaves the last used folder where it was.
    QCOMPARE(m_userSettings->lastUsedSaveUrl(), QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
}

void tst_TestSaving::failedWriteChangesNothing()
{
    m_userSettings->setLastUsedSaveUrl(QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
    const QSharedPointer<CTest> test = makeTest();
    test->setName(QStringLiteral("Unsaved"));
    makeUnsaved(*test);
    QSignalSpy saved(test.data(), &CTest::wasSaved);
    // The policy now rejects every write while still counting it, so both saves below reach it and
    // fail.
    m_policy->setSaveFails(true);
    m_policy->setSaveFileAnswer(urlFor(QStringLiteral("new")));

    QVERIFY(!test->saveAs());
    QVERIFY(!test->saveAsTemplate());
    // Two calls prove the write was attempted; the checks that follow show none of the test's
    // state moved with it.
    QCOMPARE(m_policy->saveCalls(), 2);
    QCOMPARE(test->name(), QStringLiteral("Unsaved"));
    QVERIFY(test->fileName().isEmpty());
    QVERIFY(test->hasUnsavedChanges());
    QCOMPARE(saved.size(), 0);
    QCOMPARE(m_userSettings->lastUsedSaveUrl(), QUrl::fromLocalFile(QStringLiteral("/lab/last/")));
}

void tst_TestSaving::unstorableValueKeepsOldFile_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("qt-type-outside-the-list") << QVariant(QPointF(1, 2));
    // A registered type is still refused when the file cannot hold it.
    QTest::newRow("registered-user-type") << QVariant::fromValue(CWellLocation(3, 4));
}

// An audit value the file cannot hold fails the save before anything is
// stored: the file on disk keeps every byte.
void tst_TestSaving::unstorableValueKeepsOldFile()
{
    QFETCH(QVariant, value);
    // CNoSecurityPolicy writes real files, which the case reads back with QFile.
    const QSharedPointer<CTest> test = makeTest(false, QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy));
    const QString path = m_fixture->folder() + QStringLiteral("/kept.quorin");
    // The fixture folder is shared by both data rows, so a file left by the previous row is
    // removed first.
    QFile::remove(path);
    test->setFileName(QUrl::fromLocalFile(path));
    test->setName(QStringLiteral("kept.quorin"));
    // The first save succeeds and gives the bytes that the failed save must leave untouched.
    QVERIFY(test->save());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(!before.isEmpty());

    makeUnsaved(*test);
    // The odd value is logged as the record's after value, with no before value.
    test->logMessage(auditMessage(QStringLiteral("Odd value"), QVariant(), value));
    // The failed save must emit a warning starting with this text; ignoreMessage also fails the
    // case if none appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The test was not saved: ")));
    QVERIFY(!test->save());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(test->hasUnsavedChanges());
}

void tst_TestSaving::saveAsTemplateIsACopy()
{
    const QSharedPointer<CTest> test = buildFullTest(*m_fixture);
    test->setSecurityPolicy(m_policy);
    test->setName(QStringLiteral("Results.quorin"));
    // The test already has a results name and file; a template save must leave both as they are.
    test->setFileName(urlFor(QStringLiteral("Results.quorin")));
    QSignalSpy saved(test.data(), &CTest::wasSaved);
    // The answer has no extension, so the template extension is appended.
    m_policy->setSaveFileAnswer(QUrl::fromLocalFile(QStringLiteral("/lab/templates/Layout")));

    QVERIFY(test->saveAsTemplate());
    const QUrl target = QUrl::fromLocalFile(QStringLiteral("/lab/templates/Layout.template"));
    QVERIFY(m_policy->hasFile(target));
    QCOMPARE(m_policy->dialogRequests().first().caption, QStringLiteral("Save Template"));
    QCOMPARE(m_policy->dialogRequests().first().filter, QStringLiteral("Quorin Lab Template files (*.template)"));
    QCOMPARE(test->name(), QStringLiteral("Results.quorin"));
    QCOMPARE(test->fileName(), urlFor(QStringLiteral("Results.quorin")));
    // A template save is a copy: it neither clears the unsaved flag nor emits wasSaved.
    QVERIFY(test->hasUnsavedChanges());
    QVERIFY(!test->isTemplate());
    QCOMPARE(saved.size(), 0);
    // The last used folder still moves, to the template's folder.
    QCOMPARE(test->userConfigurationFile()->lastUsedSaveUrl(), QUrl::fromLocalFile(QStringLiteral("/lab/templates/")));

    // A file without per-well results, whose header keeps the test's own
    // template flag (false).
    const QByteArray bytes = m_policy->file(target);
    QCOMPARE(bytes, writeTest(test.data(), false));
    // This case and templateTestSavesAsTemplate read the header's template flag at byte 13: 0
    // here, 1 for a template test.
    QCOMPARE(bytes.at(13), char(0));
    // None of these record ids may appear in the template file.
    for (qint32 id : recordIds(bytes))
        QVERIFY2(id != 9 && id != 14 && id != 15 && id != 16 && id != 24, QByteArray::number(id));
}

void tst_TestSaving::templateTestSavesAsTemplate()
{
    // A test made as a template saves through the template dialog, takes the template extension
    // and sets the header flag to 1.
    const QSharedPointer<CTest> test = makeTest(true);
    m_policy->setSaveFileAnswer(urlFor(QStringLiteral("Plate map")));
    QVERIFY(test->save());
    QCOMPARE(m_policy->dialogRequests().first().caption, QStringLiteral("Save Template"));
    QCOMPARE(test->name(), QStringLiteral("Plate map.template"));
    const QByteArray bytes = m_policy->file(urlFor(QStringLiteral("Plate map.template")));
    QCOMPARE(bytes.at(13), char(1));
}

// A test opened from a template file (whose header need not say template)
// is saved back to that very file, as a template.
void tst_TestSaving::openedTemplateSavesUnderItsName()
{
    const QSharedPointer<CTest> test = makeTest();
    // The file name ends in the template extension although the test is not a template; save()
    // must keep that file.
    test->setFileName(urlFor(QStringLiteral("Layout.template")));
    test->setName(QStringLiteral("Layout.template"));
    makeUnsaved(*test);
    QVERIFY(test->save());
    QCOMPARE(m_policy->dialogRequests().size(), 0);
    QVERIFY(!m_policy->hasFile(urlFor(QStringLiteral("Layout.template.quorin"))));
    // writeTest with false: the template variant is written, not the results one.
    QCOMPARE(m_policy->file(urlFor(QStringLiteral("Layout.template"))), writeTest(test.data(), false));
    QCOMPARE(test->fileName(), urlFor(QStringLiteral("Layout.template")));
    QVERIFY(!test->hasUnsavedChanges());
}

namespace {
// Which test a row saves: small or large results (the large one from buildFullTest), or a
// template.
enum class SavedKind { SmallResults, LargeResults, Template };
// How many bytes the file size limit allows, measured against the expected file size.
enum class Limit { Nothing, Half, OneShort, Exact };
} // namespace

void tst_TestSaving::diskFailureKeepsOldFile_data()
{
    // The enums travel as int, a type the data table already accepts.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("limit");
    const std::pair<const char *, SavedKind> kinds[] = {{"small-results", SavedKind::SmallResults},
                                                        {"large-results", SavedKind::LargeResults},
                                                        {"template", SavedKind::Template}};
    const std::pair<const char *, Limit> limits[] = {
        {"no-byte", Limit::Nothing}, {"half", Limit::Half}, {"one-byte-short", Limit::OneShort},
        {"exactly-fits", Limit::Exact}};
    // Three kinds times four limits give twelve rows, named for example
    // "large-results-one-byte-short".
    for (const auto &[kindName, kind] : kinds) {
        for (const auto &[limitName, limit] : limits)
            QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(kindName), QLatin1String(limitName))))
                << int(kind) << int(limit);
    }
}

// The disk fills part way through a save (a lowered file size limit stands
// in, for root too): the save fails with the system's reason, the old file
// keeps every byte, no temporary stays behind and the test stays unsaved.
// Files under and over the 16 KiB that Qt buffers take different paths.
void tst_TestSaving::diskFailureKeepsOldFile()
{
    QFETCH(int, kind);
    QFETCH(int, limit);
    const auto savedKind = SavedKind(kind);
    // A policy that writes real files, so the size limit can make the write fail.
    const QSharedPointer<SecurityPolicy> policy(new CNoSecurityPolicy);
    QSharedPointer<CTest> test;
    if (savedKind == SavedKind::LargeResults) {
        test = buildFullTest(*m_fixture);
        test->setSecurityPolicy(policy);
    } else {
        test = makeTest(savedKind == SavedKind::Template, policy);
    }
    // A fresh folder per row, so the later entry-list check sees only this row's file.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = savedKind == SavedKind::Template ? QStringLiteral("plate.template")
                                                          : QStringLiteral("run.quorin");
    const QString path = folder.filePath(name);
    // Known old contents that a failed save must leave in place byte for byte.
    const QByteArray old("the file as it was before the save\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    test->setFileName(QUrl::fromLocalFile(path));
    test->setName(name);
    makeUnsaved(*test);
    // The results variant is expected unless the row saves a template; the size checks make sure
    // each row falls on its intended side of 16 KiB.
    const QByteArray expected = writeTest(test.data(), savedKind != SavedKind::Template);
    if (savedKind == SavedKind::LargeResults)
        QVERIFY2(expected.size() > 16 * 1024, QByteArray::number(expected.size()));
    else
        QVERIFY2(expected.size() < 16 * 1024, QByteArray::number(expected.size()));

    qint64 bytes = 0;
    // For a 10000-byte expected file: Nothing allows 0 bytes, Half 5000, OneShort 9999 and Exact
    // 10000.
    switch (Limit(limit)) {
    case Limit::Nothing: bytes = 0; break;
    case Limit::Half: bytes = expected.size() / 2; break;
    case Limit::OneShort: bytes = expected.size() - 1; break;
    case Limit::Exact: bytes = expected.size(); break;
    }
    bool saved = false;
    {
        // The limit covers only this block, which holds nothing but the save, so reading the file
        // back afterwards is not limited.
        TestSupport::FileSizeLimit fileSizeLimit(bytes);
        QVERIFY(fileSizeLimit.isValid());
        saved = test->save();
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    // The folder must hold the target alone, hidden entries included, so no temporary file is left
    // behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    // With room for exactly the expected bytes the save succeeds and leaves no error text.
    if (Limit(limit) == Limit::Exact) {
        QVERIFY(saved);
        QCOMPARE(onDisk, expected);
        QVERIFY(!test->hasUnsavedChanges());
        QVERIFY(test->lastSaveError().isEmpty());
        return;
    }
    QVERIFY(!saved);
    QCOMPARE(onDisk, old);
    QVERIFY(test->hasUnsavedChanges());
    // A disk failure must be reported as an error, not as a cancelled dialog.
    QVERIFY(!test->lastSaveCancelled());
    // EFBIG is the error for exceeding the file size limit; the error text must name both the path
    // and the system's description of it.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    QVERIFY2(test->lastSaveError().contains(path) && test->lastSaveError().contains(reason),
             qPrintable(test->lastSaveError()));
}

QTEST_GUILESS_MAIN(tst_TestSaving)
#include "tst_testsaving.moc"
