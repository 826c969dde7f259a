/*
 * Tests the main workspace window under QTest: its menus and actions, opening files by every
 * route, import warnings, saving, locking, the analyte modes, the pages' tool bars and menus, long
 * work under the window's runner, and a few dialogs and the filter box on their own. A
 * MainWindowFixture made in initTestCase supplies the policy that serves the test files (set with
 * setFile under virtual paths), the answers of the open and save dialogs and the login settings.
 * init resets that policy's settings before each test, but the files set on it stay for the rest
 * of the run. Each test makes its own window from the fixture, and many install a ScriptedPrompts
 * that answers message boxes, dialog runs and progress dialogs in the order queued and records
 * what was asked. main either runs these tests or, given the child flag, builds a window under a
 * configuration that does not load, for configurationErrorExits.
 */
#include "MainWindowFixture.h"
#include "OpenedUrls.h"
#include "RecordingPage.h"
#include "testsupport.h"
#include "ZipPackage.h"

#include "CNoSecurityPolicy.h"
#include "FileSizeLimit.h"
#include "PlantedLink.h"
#include "NonRegularFiles.h"
#include "StickyFolderLink.h"

#include "BioPlexMultiAnalyteReader.h"

#include "AnalyzeExperimentWidget.h"
#include "ExcludedWellsWidget.h"
#include "QStandardCurveTableWidget.h"
#include "BuildInfo.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CWellLocation.h"
#include "CreditsDialog.h"
#include "InstrumentSettingsDialog.h"
#include "UserSettingsDialog.h"
#include "EnableServiceModeDialog.h"
#include "FilterComboBoxWidget.h"
#include "GenericTestDataWidget.h"
#include "QAboutDialog.h"
#include "PlateAnalysisListWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QAuditTrail.h"
#include "QRemovePlateCommand.h"
#include "QRenameDataCommand.h"
#include "QSetSampleIdCommand.h"
#include "QEditMetadataWidget.h"
#include "PlateEditorWidget.h"
#include "DocumentDump.h"
#include "DocumentUndoStack.h"
#include "QShowHideColumnWidget.h"
#include "QTestInfoWidget.h"
#include "RawDataWidget.h"
#include "RenameAnalytesTableModel.h"
#include "QAddStandardCurveCommand.h"
#include "CCurveFitMap.h"
#include "RenameAnalyteCommand.h"
#include "ResultsFactory.h"
#include "ResultsWidget.h"
#include "TestDocuments.h"
#include "ViewInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolBox>
#include <QToolButton>
#include <QTimer>
#include <QUndoStack>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

using TestSupport::ScriptedPrompts;

namespace {

// The folder of the virtual paths that fileUrl builds. The tests hand bytes for such paths to the
// fixture's policy with setFile instead of writing them to disk.
const QString FOLDER = QStringLiteral("/virtual/runs/");

// For example, fileUrl("a.quorin") gives a file URL whose local path is /virtual/runs/a.quorin. A
// name with markup or spaces is kept as it is, which markupFileNameIsPlainText relies on.
QUrl fileUrl(const QString &name)
{
    return QUrl::fromLocalFile(FOLDER + name);
}

// An importer that works until it is cancelled (or a long time has
// passed), reporting progress, and then builds nothing.
class SlowImporter : public ResultsFactory
{
public:
    // Emits progress out of 2000 every 5 ms, so a run that is never cancelled lasts about ten
    // seconds. The flag is checked before each step. Whether it stops early or runs out, the
    // importer sets the same error and builds no results.
    void extractResults(const QUrl &) override
    {
        // The flag is read at the top of each pass, so a cancel takes effect within one 5 ms
        // sleep.
        for (int i = 0; i < 2000 && !m_cancelled; ++i) {
            emit progress(i, 2000);
            QThread::msleep(5);
        }
        // Set on both paths. slowImportCancelled expects no box after a cancel, so the window must
        // not report this error once the run was cancelled.
        m_lastError = QStringLiteral("slow importer gave up");
    }
    // Only sets the flag that the loop in extractResults polls. It does not wait for the loop to
    // notice.
    void cancel() override { m_cancelled = true; }
};

// The last value the page was handed.
QString lastValue(const QStringList &calls)
{
    // Walks from the newest call backwards and returns the first entry with the "value:" prefix.
    // For calls {"bar", "value:A", "single", "value:B"} the result is "value:B". If no entry has
    // the prefix, the result is an empty string.
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->startsWith(QLatin1String("value:")))
            return *it;
    }
    return QString();
}

// Answers a drag or drop event's acceptance as the window leaves it.
bool sendDragEnter(MainWorkspace &window, const QList<QUrl> &urls)
{
    // The MIME data lives on the stack and the event only points at it, so it must outlive the
    // synchronous send below.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so only an accept made by the window's handler makes this function return
    // true.
    event.setAccepted(false);
    // sendEvent delivers at once, on this thread, so the acceptance can be read right after.
    QCoreApplication::sendEvent(&window, &event);
    // drops() compares this answer with each row's expectation. Two files, an audit trail or an
    // unknown suffix must leave the event refused.
    return event.isAccepted();
}

// A drop as the platform delivers it: entering first, so that the window
// is the drop's target, then the drop. Whether the drop was accepted.
bool sendDrop(MainWorkspace &window, const QList<QUrl> &urls)
{
    // A refused enter stops here and the drop is never sent, as for a target that refused the
    // drag. The result is then false.
    if (!sendDragEnter(window, urls))
        return false;
    // This is new MIME data for the drop, built from the same URLs as the one the enter saw.
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // As with the enter, the drop counts as taken only if the window accepts it. dropOpensTheFile
    // expects it to be taken even when the user then cancels the close question.
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

} // namespace

// QTest runs the private slots in the order declared. A row-driven test's _data slot is called
// first, and that test then runs once per row, with init before each row.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void freshWindow();
    void menus_data();
    void menus();
    void actions_data();
    void actions();
    void inertShortcuts();
    void titleWithLogin();
    void recentListUsableAtStart();

    void suffixRouting_data();
    void suffixRouting();
    void workbookKindRouting();
    void workbookRefusalSaysWhy_data();
    void workbookRefusalSaysWhy();
    void loadWarnings_data();
    void loadWarnings();
    void markupFileNameIsPlainText();
    void defaultBoxesArePlainText();
    void nothingReadKeepsTheTest();
    void notRegularFileRefused_data();
    void notRegularFileRefused();
    void failuresByRoute_data();
    void failuresByRoute();
    void drops_data();
    void drops();
    void dropOpensTheFile();
    void commandLineFile_data();
    void commandLineFile();
    void slowImportCancelled();
    void secureFile_data();
    void secureFile();
    void newTemplate();
    void externalStandards_data();
    void externalStandards();
    void failingSave();
    void unsavedImportAsks_data();
    void unsavedImportAsks();
    void saveOntoFullDisk();
    void saveAsThroughLink_data();
    void saveAsThroughLink();
    void saveAsLinkPlantedAfterCheck_data();
    void saveAsLinkPlantedAfterCheck();
    void damagedResultsFileWarns();
    void lockTimerRestartsOnInput();
    void lockAndUnlock();
    void closeWhileLocked();
    void logoutAndExit_data();
    void logoutAndExit();

    void tabStepOrder();
    void pageMenusAndToolBar();
    void toolBarsShowEveryAction_data();
    void toolBarsShowEveryAction();
    void resultsTabPagesConfigureTheWindow();
    void modeSwitchesAndFilterMemory();
    void singleAnalyteMemoryAndEdges();
    void openAgreesOnMode_data();
    void openAgreesOnMode();
    void analyteRename();
    void viewActionsAndTabs();
    void testInfoPageEditAndUndo();
    void undoPathsRefuseEditsMidUndo_data();
    void undoPathsRefuseEditsMidUndo();
    void rawDataColumnChooser();
    void exportHoldsTheWindow();
    void dialogReadHoldsTheWindow();
    void quitDuringExport();
    void filterShortcut();
    void helpOpensTheLocalPage();
    void helpNamesTheMenuKeys();
    void settingsDialogsShowWithoutWaiting();

    void genericPageFollowsItsEntry();
    void filterBoxRefillIsSilent();
    void filterBoxSelection_data();
    void filterBoxSelection();
    void filterBoxRename();

    void aboutDialog();
    void serviceModeDialog_data();
    void serviceModeDialog();
    void configurationErrorExits();

private:
    QByteArray fullTestBytes();
    QByteArray templateBytes();
    // A window with the full test opened through openFile.
    std::unique_ptr<MainWorkspace> openFullTest(ScriptedPrompts &prompts);
    // The same with one change made, saved through the program's own policy
    // onto the disk.
    std::unique_ptr<MainWorkspace> openChangedFullTest(ScriptedPrompts &prompts);

    // Made once in initTestCase and released in cleanupTestCase. Every window of every test shares
    // its policy, which is why init resets that policy each time.
    std::unique_ptr<MainWindowFixture> m_fixture;
    // Filled on the first call to fullTestBytes and then reused, so every test serves the same
    // bytes for the full test.
    QByteArray m_fullTest;
};

void tst_MainWindow::initTestCase()
{
    // Turns off debug and info output of the default logging category for the whole run. Warnings
    // still pass, so undoPathsRefuseEditsMidUndo can still expect one.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    // If the fixture is not valid the check below ends initTestCase, and QTest then runs none of
    // the tests.
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_MainWindow::cleanupTestCase()
{
    // Releases the fixture while the application object made in main still exists.
    m_fixture.reset();
}

void tst_MainWindow::init()
{
    // Called before every test function and every data row. It undoes what an earlier test may
    // have set: login, audit trail, permissions, failing saves, and the answers of the open and
    // save dialogs.
    auto policy = m_fixture->policy();
    policy->setLoginRequired(false);
    policy->setAuditTrailRequired(false);
    policy->setAllPermissions(true);
    policy->setSaveFails(false);
    // An empty URL as the dialog's answer, which the tests use for a cancelled dialog (as
    // failingSave does for Save As).
    policy->setOpenFileAnswer(QUrl());
    policy->setSaveFileAnswer(QUrl());
}

QByteArray tst_MainWindow::fullTestBytes()
{
    // The test is built and written only once per run. Later calls return the cached bytes.
    if (m_fullTest.isEmpty()) {
        const QSharedPointer<CTest> test = TestSupport::buildFullTest(m_fixture->environment());
        // The secure-file question has tests of its own.
        test->setSecure(false);
        // The secure flag was cleared before writing, so opening these bytes asks no secure-file
        // question.
        m_fullTest = TestSupport::writeTest(test.data(), true);
    }
    return m_fullTest;
}

QByteArray tst_MainWindow::templateBytes()
{
    // Unlike fullTestBytes this is rebuilt on every call: one analyte, IL-6, on one plate. The
    // "template file" rows expect the test read from these bytes to be a template.
    const QSharedPointer<CTest> test = m_fixture->environment().makeTest(true);
    test->analyteList()->add(QStringLiteral("IL-6"));
    test->plateList()->add();
    return TestSupport::writeTest(test.data(), false);
}

// The prompts argument is not used here. It returns nullptr when openFile fails or leaves no test,
// so every caller checks the window before going on.
std::unique_ptr<MainWorkspace> tst_MainWindow::openFullTest(ScriptedPrompts &)
{
    // This fixed name is what later tests expect in titles and questions, for example
    // closeWhileLocked's question about unsaved changes to "Full test.quorin".
    const QUrl url = fileUrl(QStringLiteral("Full test.quorin"));
    m_fixture->policy()->setFile(url, fullTestBytes());
    auto window = m_fixture->makeWindow();
    if (!window->openFile(url) || !window->test())
        return nullptr;
    return window;
}

std::unique_ptr<MainWorkspace> tst_MainWindow::openChangedFullTest(ScriptedPrompts &prompts)
{
    // If the open failed there is nothing to change, so the null window is passed on to the
    // caller's check.
    auto window = openFullTest(prompts);
    if (!window)
        return nullptr;
    const QSharedPointer<CTest> test = window->test();
    // CNoSecurityPolicy is set on the loaded test before the edit. The link tests then save it
    // with Save As to names in real folders on disk.
    test->setSecurityPolicy(QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy));
    // Renames the first analyte to "changed". This leaves an unsaved change, and it is the name
    // saveAsLinkPlantedAfterCheck looks for when it reopens the saved file.
    test->doCommand(new RenameAnalyteCommand(test->analyteList()->currentNames().first(), QStringLiteral("changed"),
                                             test->analyteList()->idAt(0), test->analyteList()));
    return window;
}

void tst_MainWindow::freshWindow()
{
    // Nothing is queued, so any box the window showed would be recorded. The check at the end
    // expects none.
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    QVERIFY(!window->test());
    // With no test, the centre of the window shows the welcome page.
    auto *centre = child<QStackedWidget>(*window, "m_mainStackedWidget");
    QCOMPARE(centre->currentWidget()->objectName(), QStringLiteral("m_welcomeScreen"));
    QVERIFY(child<QToolBar>(*window, "m_actionsToolbar")->isHidden());
    QVERIFY(child<QToolBar>(*window, "m_analyteToolbar")->isHidden());
    // Every entry of Edit and View must be disabled, apart from separators, which may stay
    // enabled.
    for (const char *name : {"menuEdit", "menuView"}) {
        for (QAction *entry : menu(*window, name)->actions())
            QVERIFY2(!entry->isEnabled() || entry->isSeparator(), qPrintable(entry->text()));
    }
    QVERIFY(action(*window, "actionOpen")->isEnabled());
    QVERIFY(menu(*window, "menuOpen_RecentFile")->menuAction()->isEnabled());
    // Save, Save As and Close need an open test, so all three are disabled on a fresh window.
    for (const char *name : {"actionSave", "actionSave_As", "actionClose"})
        QVERIFY2(!action(*window, name)->isEnabled(), name);
    QVERIFY(action(*window, "actionExit")->isEnabled());
    // Logout and Lock are hidden here because init turned the login requirement off.
    // titleWithLogin shows them visible with login on.
    QVERIFY(!action(*window, "actionLogout")->isVisible());
    QVERIFY(!action(*window, "actionLock_Workspace")->isVisible());
    QVERIFY(!menu(*window, "menuImport")->isEnabled());
    QVERIFY(!menu(*window, "menuExport")->isEnabled());
    // An empty title: no user and no file to show.
    QCOMPARE(window->windowTitle(), QString());
    QCOMPARE(window->minimumSize(), QSize(1000, 768));
    // Drops are accepted on the window itself. Which files it takes is decided on each drag enter,
    // as drops() checks.
    QVERIFY(window->acceptDrops());
    // The inactivity timer exists but never runs without a login.
    QVERIFY(!window->inactivityTimer()->isActive());
    QCOMPARE(prompts.requests().size(), 0);
}

void tst_MainWindow::menus_data()
{
    // Each row names a menu by object name and lists its entries in order. A "-" stands where a
    // separator is.
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QStringList>("expected");
    // The menu bar's row lists the menu titles, and menus() reads them from the bar's actions.
    QTest::newRow("menubar") << "menubar" << QStringList{"File", "Edit", "View", "Tools", "Help"};
    QTest::newRow("File") << "menuFile"
                          << QStringList{"Open...",     "Open Recent", "-",           "Save",   "Save As...",
                                         "-",           "Close Analysis File",        "-",      "Import",
                                         "Export...",   "-",           "Lock Workspace", "Logout", "Exit"};
    QTest::newRow("Edit") << "menuEdit" << QStringList{"Undo", "Redo"};
    QTest::newRow("View") << "menuView"
                          << QStringList{"Results", "Raw Data", "Excluded Wells", "Test Info", "-",
                                         "Single Analyte", "Multi-Analyte"};
    QTest::newRow("Tools") << "menuSettings" << QStringList{"Settings"};
    QTest::newRow("Help") << "menuHelp" << QStringList{"Quorin Help", "About"};
    // With no recent files the Open Recent menu holds only a separator and the Clear List entry.
    QTest::newRow("Open Recent, empty list") << "menuOpen_RecentFile" << QStringList{"-", "Clear List"};
}

void tst_MainWindow::menus()
{
    QFETCH(QString, menuName);
    QFETCH(QStringList, expected);
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // The bar is a QMenuBar, not a QMenu, so its titles are gathered here from its actions.
    if (menuName == QLatin1String("menubar")) {
        auto *bar = window->findChild<QMenuBar *>(QStringLiteral("menubar"));
        QStringList titles;
        for (QAction *entry : bar->actions())
            titles << entry->text();
        QCOMPARE(titles, expected);
        return;
    }
    // Menus are found by object name. A missing menu gives a null pointer to the entries helper.
    QCOMPARE(entries(window->findChild<QMenu *>(menuName)), expected);
}

void tst_MainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<bool>("checkable");

    // A null tip means the expected tool tip is the action's text. An empty keys string gives an
    // empty key sequence, meaning the action has no shortcut.
    const auto row = [](const char *name, const char *text, const char *tip, const char *keys, bool icon,
                        bool checkable = false) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                            << (tip ? QString::fromUtf8(tip) : QString::fromUtf8(text))
                            << QKeySequence(QString::fromLatin1(keys)) << icon << checkable;
    };
    // Save As has an icon but no shortcut.
    row("actionSave_As", "Save As...", "Save File As", "", true);
    row("actionExport_Template", "Save as Template", "Export the current experiment and plate layouts as a template",
        "Ctrl+Shift+S", true);
    row("actionTemplate", "Setup", "Set up a test as a new template (.dxt)", "Ctrl+N", true);
    row("actionExit", "Exit", "Exit Quorin", "Ctrl+Q", true);
    // Close and Lock Workspace have no icon, so the check in actions() expects a null icon or an
    // empty pixmap for them.
    row("actionClose", "Close Analysis File", nullptr, "Ctrl+W", false);
    row("actionSave", "Save", nullptr, "Ctrl+S", true);
    row("actionAbout", "About", nullptr, "", true);
    row("actionOpen", "Open...", "Open any File (.dxt, .dxd, .dxr)", "Ctrl+O", true);
    row("actionVordane_Help", "Quorin Help", "Launch Quorin Help", "F1", true);
    row("actionLock_Workspace", "Lock Workspace", nullptr, "Ctrl+L", false);
    // The four view actions and the two mode actions are checkable, which viewActionsAndTabs and
    // the mode tests rely on.
    row("actionAnalysis", "Results", "Results", "Ctrl+1", true, true);
    row("actionRaw_Data", "Raw Data", "Raw Data", "Ctrl+2", true, true);
    row("actionQC", "Excluded Wells", "Excluded Wells", "Ctrl+3", true, true);
    row("actionTest_Info", "Test Info", "Test Info", "Ctrl+4", true, true);
    row("actionSwitch_to_Single_Analyte", "Single Analyte", "Switch to Single Analyte", "Ctrl+E", true, true);
    row("actionSwitch_to_Multi_Analyte", "Multi-Analyte", "Switch to Multi-Analyte", "Ctrl+R", true, true);
    row("actionEnter_Filter_Text", "Enter Filter Text", nullptr, "Ctrl+K", false);
}

void tst_MainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, hasIcon);
    QFETCH(bool, checkable);
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // Actions are found by object name, so a renamed action fails here rather than in a later
    // test.
    QAction *entry = window->findChild<QAction *>(name);
    QVERIFY(entry);
    QCOMPARE(entry->text(), text);
    QCOMPARE(entry->toolTip(), toolTip);
    QCOMPARE(entry->shortcut(), shortcut);
    // The icons are the program's own resources, so a missing file shows.
    QCOMPARE(!entry->icon().isNull() && !entry->icon().pixmap(24).isNull(), hasIcon);
    QCOMPARE(entry->isCheckable(), checkable);
}

void tst_MainWindow::inertShortcuts()
{
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // The window is shown and exposed, so the key clicks below reach a visible window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Ctrl+N and Ctrl+Shift+S pressed on a window without a test make no template.
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!window->test());
    // The same action triggered by the program still builds a template.
    QVERIFY(action(*window, "actionTemplate")->isEnabled());
    // Triggered by code, the same enabled action makes a template. So the action is not disabled;
    // its keys simply do nothing here.
    action(*window, "actionTemplate")->trigger();
    QVERIFY(window->test());
    QVERIFY(window->test()->isTemplate());
}

void tst_MainWindow::recentListUsableAtStart()
{
    // The first window clears the stored list, opens the file and logs out, so the configuration
    // the next window reads holds exactly this one URL.
    ScriptedPrompts prompts;
    const QUrl url = fileUrl(QStringLiteral("Recent.quorin"));
    m_fixture->policy()->setFile(url, fullTestBytes());
    {
        auto first = m_fixture->makeWindow();
        first->userConfiguration()->clearRecentlyOpenedFiles();
        QVERIFY(first->openFile(url));
        // logout must succeed. There is no edit, so no question is asked.
        QVERIFY(first->logout());
    }
    // A new window builds the menu from the stored list: usable at once.
    auto window = m_fixture->makeWindow();
    QMenu *recent = menu(*window, "menuOpen_RecentFile");
    // The entry's text is the file's local path, and a separator and Clear List follow it.
    QCOMPARE(entries(recent), (QStringList{url.toLocalFile(), "-", "Clear List"}));
    for (QAction *entry : recent->actions())
        QVERIFY2(entry->isEnabled() || entry->isSeparator(), qPrintable(entry->text()));
    // The first entry opens the file at once, with no further question.
    recent->actions().first()->trigger();
    QVERIFY(window->test());
    // Closing the unchanged test asks nothing.
    action(*window, "actionClose")->trigger();
    QVERIFY(!window->test());
    // Closing the test leaves the list usable too.
    QVERIFY(recent->actions().first()->isEnabled());
    // Both the file entry and Clear List stay enabled with no test open.
    QVERIFY(recent->actions().last()->isEnabled());
}

// With login on, the title starts with the user name and role in brackets. An open file adds ", "
// and its name, and [*] is the place Qt fills with the modified mark.
void tst_MainWindow::titleWithLogin()
{
    ScriptedPrompts prompts;
    auto policy = m_fixture->policy();
    policy->setLoginRequired(true);
    policy->setUsername(QStringLiteral("kim"));
    policy->setRole(QStringLiteral("Analyst"));
    auto window = m_fixture->makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("kim (Analyst)"));
    QVERIFY(action(*window, "actionLogout")->isVisible());
    QVERIFY(action(*window, "actionLock_Workspace")->isVisible());
    window->newTemplate();
    QCOMPARE(window->windowTitle(), QStringLiteral("kim (Analyst), Untitled Template[*]"));
    // A new template counts as modified from the start, so closing it asks the save question.
    QVERIFY(window->isWindowModified());
    policy->setUsername(QString());
    policy->setRole(QString());
    // Login is turned off before the close below, and the question that close asks is answered
    // Discard.
    policy->setLoginRequired(false);
    prompts.answerMessage(QMessageBox::Discard);
    QVERIFY(window->okayToCloseCurrentFile());
}

// expectedResult is what openFile returns. It is true for any suffix routed to an importer, even
// when that importer refuses the bytes, and false for an unknown suffix or a file that does not
// exist.
void tst_MainWindow::suffixRouting_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("content"); // 0 none (missing), 1 junk, 2 results, 3 template, 4 empty
    QTest::addColumn<int>("excelAnswer"); // -1 not asked
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<QStringList>("expectedTexts");
    QTest::addColumn<bool>("expectLoaded");
    QTest::addColumn<bool>("expectRecent");

    // Junk reaches each importer, which leaves no reason of its own.
    const QString invalid =
        QStringLiteral("The file specified doesn't seem to be valid. Please try again with a different file.");
    // Only a file that opened joins the recent list.
    QTest::newRow("upper-case .DXD: instrument importer")
        << "Run.DXD" << 1 << -1 << true << QStringList{"Error loading file"} << QStringList{invalid} << false << false;
    // The layout suffix goes to its own importer, which refuses the junk with the same general
    // text.
    QTest::newRow(".dxt") << "layout.dxt" << 1 << -1 << true << QStringList{"Error loading file"}
                          << QStringList{invalid} << false << false;
    QTest::newRow(".csv") << "export.csv" << 1 << -1 << true << QStringList{"Error loading file"}
                          << QStringList{invalid} << false << false;
    QTest::newRow("empty .csv") << "empty.csv" << 4 << -1 << true << QStringList{"Error loading file"}
                                << QStringList{invalid} << false << false;
    // A valid results file opens with no box, is loaded and joins the recent list.
    QTest::newRow("results file") << "Full test.quorin" << 2 << -1 << true << QStringList() << QStringList() << true
                                  << true;
    QTest::newRow("template file") << "plate.template" << 3 << -1 << true << QStringList() << QStringList() << true
                                   << true;
    // A results file that cannot be read shows the error title. Its text is not compared in this
    // row.
    QTest::newRow("damaged results file")
        << "broken.quorin" << 1 << -1 << true << QStringList{"Error loading file"} << QStringList() << false << false;
    // The workbook asks its data-type question first. Rejecting it ends the open quietly: openFile
    // still returns true, but nothing loads and no box is shown.
    QTest::newRow(".xlsx, question cancelled")
        << "book.xlsx" << 1 << int(QDialog::Rejected) << true << QStringList() << QStringList() << false << false;
    // The question is accepted as it comes up. The refusal text expected is the multi-analyte
    // workbook reader's own wrong-format message.
    QTest::newRow(".xls, question answered")
        << "book.xls" << 1 << int(QDialog::Accepted) << true << QStringList{"Error loading file"}
        << QStringList{BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG} << false << false;
    // An unknown suffix is not routed at all: openFile returns false and no box is shown.
    QTest::newRow("unknown suffix") << "notes.txt" << 1 << -1 << false << QStringList() << QStringList() << false
                                    << false;
    // Content 0 sets no file for the name, so the open finds nothing. It returns false with no box
    // and leaves the last-used folder as it was.
    QTest::newRow("missing file") << "gone.quorin" << 0 << -1 << false << QStringList() << QStringList() << false
                                  << false;
}

void tst_MainWindow::suffixRouting()
{
    QFETCH(QString, fileName);
    QFETCH(int, content);
    QFETCH(int, excelAnswer);
    QFETCH(bool, expectedResult);
    QFETCH(QStringList, expectedTitles);
    QFETCH(QStringList, expectedTexts);
    QFETCH(bool, expectLoaded);
    QFETCH(bool, expectRecent);

    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/suffix/") + fileName);
    // Content 0 sets no bytes, so that URL stays missing in the policy.
    if (content == 1)
        m_fixture->policy()->setFile(url, QByteArray("not a file of any kind"));
    else if (content == 2)
        m_fixture->policy()->setFile(url, fullTestBytes());
    else if (content == 3)
        m_fixture->policy()->setFile(url, templateBytes());
    else if (content == 4)
        m_fixture->policy()->setFile(url, QByteArray());

    ScriptedPrompts prompts;
    // The data-type question is queued only for the workbook rows. The count of questions asked is
    // checked against this below.
    if (excelAnswer >= 0)
        prompts.answerExec(excelAnswer);
    // One Ok for each box the row expects. A box with nothing queued for it would show in the
    // recorded requests.
    for (int i = 0; i < expectedTitles.size(); ++i)
        prompts.answerMessage(QMessageBox::Ok);
    auto window = m_fixture->makeWindow();
    // Clearing the list first makes the recent-list check depend on this open only.
    window->userConfiguration()->clearRecentlyOpenedFiles();
    // Recorded so the missing-file row can show that a failed lookup leaves the folder unchanged.
    const QUrl folderBefore = window->userConfiguration()->lastUsedSaveUrl();

    QCOMPARE(window->openFile(url), expectedResult);
    QCOMPARE(prompts.messageTitles(), expectedTitles);
    if (!expectedTexts.isEmpty())
        QCOMPARE(prompts.messageTexts(), expectedTexts);
    // The CSV importer's refusal keeps the general message and says why in
    // the box's details.
    const QMap<QString, QString> details{
        {QStringLiteral("export.csv"), QStringLiteral("The file starts with \"not a file of any kind\", not with the "
                                                      "\"Program\" row of an xPONENT export.")},
        {QStringLiteral("empty.csv"), QStringLiteral("The file holds no cells.")}};
    // Only the two CSV rows carry a reason. Each must be a single critical box whose details give
    // it.
    if (details.contains(fileName)) {
        QCOMPARE(prompts.requestsOf(ScriptedPrompts::Kind::Message).size(), 1);
        QCOMPARE(prompts.requestsOf(ScriptedPrompts::Kind::Message).first().detailedText, details.value(fileName));
        QCOMPARE(prompts.requestsOf(ScriptedPrompts::Kind::Message).first().icon, QMessageBox::Critical);
    }
    QCOMPARE(bool(window->test()), expectLoaded);
    QCOMPARE(window->userConfiguration()->getRecentlyOpenedFiles().contains(url), expectRecent);
    QCOMPARE(prompts.requestsOf(ScriptedPrompts::Kind::Exec).size(), excelAnswer >= 0 ? 1 : 0);
    // A file that was found and routed moves the last-used save folder to its own folder, even
    // when its contents were refused. A missing file does not move it.
    if (content != 0 && expectedResult)
        QCOMPARE(window->userConfiguration()->lastUsedSaveUrl(), QUrl::fromLocalFile(QStringLiteral("/virtual/suffix/")));
    else if (content == 0)
        QCOMPARE(window->userConfiguration()->lastUsedSaveUrl(), folderBefore);
    if (expectLoaded) {
        QCOMPARE(window->test()->isTemplate(), content == 3);
        // A loaded test of either kind opens with the four tabs of the analysis workspace.
        QCOMPARE(child<QTabWidget>(*window, "m_analysisWorkspace")->count(), 4);
    }
}

// The kind chosen in the data-type question picks the importer, and the
// question keeps the last choice for the next spreadsheet.
void tst_MainWindow::workbookKindRouting()
{
    // A missing fixture gives an empty array. The open of that name then fails at the checks
    // further down rather than here.
    const auto fixtureBytes = [](const char *name) {
        QFile file(TestSupport::testDataPath(QStringLiteral("/workbooks/")) + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QUrl generic = QUrl::fromLocalFile(QStringLiteral("/virtual/kind/plate.xlsx"));
    const QUrl bioPlex = QUrl::fromLocalFile(QStringLiteral("/virtual/kind/export.xls"));
    m_fixture->policy()->setFile(generic, fixtureBytes("generic_96.xlsx"));
    m_fixture->policy()->setFile(bioPlex, fixtureBytes("bioplex_types.xls"));

    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // Starts true, so that false after the first open can only come from the dialog's real state.
    bool genericWasChecked = true;
    // The first question: record whether the generic box was checked on arrival, then click it and
    // accept. The generic importer then reads the plate.
    prompts.answerExec([&genericWasChecked](QDialog *dialog) {
        auto *box = dialog->findChild<QRadioButton *>(QStringLiteral("m_genericInputBox"));
        genericWasChecked = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        dialog->accept();
    });
    QVERIFY(window->openFile(generic));
    QVERIFY(!genericWasChecked);
    QVERIFY(window->test());
    // The generic importer names its source "Generic" and keeps the path of the file it read.
    QCOMPARE(window->test()->dataSourceName(), QStringLiteral("Generic"));
    QCOMPARE(window->test()->dataFilePath(), generic.toLocalFile());

    // Opening the next file first closes this one.
    if (window->test()->hasUnsavedChanges())
        prompts.answerMessage(QMessageBox::Discard);
    // The second question reads the generic box before choosing the other reader. Finding it
    // checked shows the question kept the last choice.
    prompts.answerExec([&genericWasChecked](QDialog *dialog) {
        genericWasChecked = dialog->findChild<QRadioButton *>(QStringLiteral("m_genericInputBox"))->isChecked();
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_bioPlexMultiBox")), Qt::LeftButton);
        dialog->accept();
    });
    QVERIFY(window->openFile(bioPlex));
    QVERIFY(genericWasChecked);
    QVERIFY(window->test());
    // The multi-analyte reader names its source differently and reads the serial number from the
    // workbook.
    QCOMPARE(window->test()->dataSourceName(), QStringLiteral("Luminex"));
    QCOMPARE(window->test()->serialNumber(), QStringLiteral("X123"));
    QVERIFY(!prompts.messageTitles().contains(QStringLiteral("Error loading file")));
    // One question for each of the two workbooks, and no error box in between.
    QCOMPARE(prompts.requestsOf(ScriptedPrompts::Kind::Exec).size(), 2);
}

void tst_MainWindow::workbookRefusalSaysWhy_data()
{
    QTest::addColumn<bool>("generic");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");

    const QString invalid =
        QStringLiteral("The file specified doesn't seem to be valid. Please try again with a different file.");
    // 100000 elements opened inside one cell value and then closed. The reader refuses this at its
    // limit of 32 levels, long before the end.
    const QByteArray nested =
        "<row><c><v>" + QByteArray("<x>").repeated(100000) + QByteArray("</x>").repeated(100000) + "</v></c></row>";
    // One row of 16384 cells, each "<c><v>1</v></c>" of 15 bytes, so about 245,760 bytes per row.
    // Forty such rows make nearly 9.8 MB of sheet text from input that repeats itself.
    const QByteArray wideRow = "<row>" + QByteArray("<c><v>1</v></c>").repeated(16384) + "</row>";
    // The column is matched as any number, so the exact position at which the reader gives up is
    // not fixed by the test.
    const QString nestedWhy = QStringLiteral("^xl/worksheets/sheet1.xml, line 1, column \\d+: elements nested deeper "
                                             "than 32 levels$");
    QTest::newRow("generic, nested") << true << TestSupport::xlsxPackage({{"FI", nested}}) << invalid << nestedWhy;
    // With the other reader chosen, the box keeps that reader's own text but gives the same reason
    // in its details.
    QTest::newRow("bio-plex, nested") << false << TestSupport::xlsxPackage({{"FI", nested}})
                                      << BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG << nestedWhy;
    // Too many cells for the bytes read: not the advice on the export's layout.
    QTest::newRow("bio-plex, wide rows")
        << false << TestSupport::xlsxPackage({{"FI", wideRow.repeated(40)}}) << invalid
        << "^xl/worksheets/sheet1.xml, line 1, column \\d+: the workbook's cells and texts take more than \\d+ MB of memory, "
           "the most they may take after \\d+ KB of its compressed parts were read \\(16 MB and 300 times the "
           "compressed bytes read\\)$";
}

// A workbook the spreadsheet reader refuses: the box keeps its text and
// gives the reader's reason (which part, which line, which limit) as its
// details.
void tst_MainWindow::workbookRefusalSaysWhy()
{
    QFETCH(bool, generic);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, details);
    // Every row serves its workbook under this one name, replacing the previous row's bytes.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/refused/book.xlsx"));
    m_fixture->policy()->setFile(url, bytes);
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // Picks the reader named by the row's generic flag and accepts the question.
    prompts.answerExec([generic](QDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QRadioButton *>(generic ? QStringLiteral("m_genericInputBox")
                                                                    : QStringLiteral("m_bioPlexMultiBox")),
                          Qt::LeftButton);
        dialog->accept();
    });
    prompts.answerMessage(QMessageBox::Ok);
    // openFile returns true because the file was routed, yet no test comes in.
    QVERIFY(window->openFile(url));
    QVERIFY(!window->test());
    const QList<ScriptedPrompts::Request> boxes = prompts.requestsOf(ScriptedPrompts::Kind::Message);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("Error loading file"));
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.first().text, text);
    // The text is shown as plain text, so nothing in it is taken as markup.
    QCOMPARE(boxes.first().textFormat, Qt::PlainText);
    // The details are matched with the row's pattern, and on failure the message prints the whole
    // detail text.
    QVERIFY2(QRegularExpression(details).match(boxes.first().detailedText).hasMatch(),
             qPrintable(boxes.first().detailedText));
}

// What an import could not read reaches the user in one warning after the
// test is in the window: the first twenty lines and a count of the rest.
void tst_MainWindow::loadWarnings_data()
{
    QTest::addColumn<int>("badWells");
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("more");

    // The generated CSV has no checksum line, so every generated row's warning starts with this
    // line.
    const QString missing = QStringLiteral(
        "markers.csv does not end with its checksum line: it may be incomplete or changed since export.");
    // One expected warning line per unreadable well, for wells from..to inclusive. Each names the
    // well, its location and the IL-6 cell that held "***".
    const auto cells = [](int from, int to) {
        QStringList lines;
        for (int n = from; n <= to; ++n)
            lines << QStringLiteral("Median section, well %1(1,A%1), IL-6: \"***\" is not a number; no value kept")
                         .arg(n);
        return lines;
    };
    QTest::newRow("checksum only") << 0 << QString() << QStringList{missing} << QString();
    // Two bad wells give the checksum line plus two cell lines.
    QTest::newRow("two cells") << 2 << QString() << QStringList{missing} + cells(1, 2) << QString();
    // 19 bad wells plus the checksum line make twenty lines, all shown with no count after them.
    QTest::newRow("twenty lines") << 19 << QString() << QStringList{missing} + cells(1, 19) << QString();
    // 24 bad wells plus the checksum line make 25 lines. The first 20 are shown (the checksum line
    // and wells 1 to 19), and the remaining 5 are counted in the closing line.
    QTest::newRow("twenty-five lines") << 24 << QString() << QStringList{missing} + cells(1, 19)
                                       << QStringLiteral("... and 5 more (see the program log).");
    // Its footer carries the CRC-32 that Python's zlib computed.
    QTest::newRow("nothing to say") << 0 << QStringLiteral("crc_matches_crlf.csv") << QStringList() << QString();
}

void tst_MainWindow::loadWarnings()
{
    QFETCH(int, badWells);
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, shown);
    QFETCH(QString, more);

    // The header rows of the export, with CRLF line ends, followed by the column row: location,
    // sample, two analytes and the event count.
    QByteArray csv("Program,xPONENT\r\nResults\r\nDataType:,Median\r\nLocation,Sample,IL-6,TNF,Total Events\r\n");
    // Wells 1 to 24 of plate 1. Well n holds "***" for IL-6 when n is at most badWells, and n*10
    // otherwise. For example, with badWells 2, well 3 reads 30.
    for (int n = 1; n <= 24; ++n)
        csv += QStringLiteral("\"%1(1,A%1)\",Unknown%1,%2,7,100\r\n")
                   .arg(n)
                   .arg(n <= badWells ? QStringLiteral("***") : QString::number(n * 10))
                   .toUtf8();
    // A named fixture replaces the generated bytes entirely. The file given in the data rows has a
    // matching checksum and readable cells.
    if (!fixtureName.isEmpty()) {
        QFile file(TestSupport::testDataPath(QStringLiteral("/xponent/")) + fixtureName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        csv = file.readAll();
    }
    const QUrl url = fileUrl(QStringLiteral("markers.csv"));
    m_fixture->policy()->setFile(url, csv);

    ScriptedPrompts prompts;
    // Ok is queued only when a warning is expected. An unexpected box then has no answer queued
    // for it and shows in the title check.
    if (!shown.isEmpty())
        prompts.answerMessage(QMessageBox::Ok);
    auto window = m_fixture->makeWindow();
    QVERIFY(window->openFile(url));
    QVERIFY(window->test());
    // The test holds the file's values: an absent one, not 0.
    const CPlateData *plate = window->test()->plateList()->at(0);
    const int il6 = window->test()->analyteList()->idAt(0);
    QCOMPARE(std::isnan(plate->wellAt(CWellLocation(QStringLiteral("A1"))).response(il6)), badWells > 0);

    if (shown.isEmpty()) {
        QCOMPARE(prompts.messageTitles(), QStringList());
        return;
    }
    // A single warning box, shown after the test is in the window, since the test check above has
    // already passed.
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Problems Reading File")});
    QCOMPARE(prompts.requests().constLast().icon, QMessageBox::Warning);
    QStringList expected{QStringLiteral("Quorin opened markers.csv, but some of its contents could not be read:")};
    expected += shown;
    if (!more.isEmpty())
        expected << more;
    // The text is split into lines: the opening sentence, then the shown lines, then the count
    // line if there is one.
    QCOMPARE(prompts.messageTexts().constFirst().split(QLatin1Char('\n')), expected);
}

// A file name with markup and a long cell that holds no number: the box
// shows both as text, the cell cut to 80 characters.
void tst_MainWindow::markupFileNameIsPlainText()
{
    // No slash: it would part the path.
    const QString name = QStringLiteral("<b>plate <img src=\"red.png\">.csv");
    // One analyte column this time. Well A1's IL-6 cell is 100000 'x' characters, and well A2
    // holds the number 20.
    QByteArray csv("Program,xPONENT\r\nResults\r\nDataType:,Median\r\nLocation,Sample,IL-6,Total Events\r\n");
    csv += "\"1(1,A1)\",Unknown1," + QByteArray(100000, 'x') + ",100\r\n\"2(1,A2)\",Unknown2,20,100\r\n";
    // The name keeps its angle brackets and quotes, so a box shown as rich text would render them
    // rather than print them.
    const QUrl url = fileUrl(name);
    m_fixture->policy()->setFile(url, csv);

    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    auto window = m_fixture->makeWindow();
    QVERIFY(window->openFile(url));
    QVERIFY(window->test());
    // The file still opens, with well A2 readable. Only the warning box comes.
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Problems Reading File")});
    const ScriptedPrompts::Request &box = prompts.requests().constLast();
    // Plain text, so the name's markup shows as characters.
    QCOMPARE(box.textFormat, Qt::PlainText);
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    // The long cell is cut to 79 'x' characters plus one ellipsis character, 80 in all, between
    // the quotes.
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("Quorin opened ") + name
                            + QStringLiteral(", but some of its contents could not be read:"),
                        name + QStringLiteral(" does not end with its checksum line: it may be incomplete or changed "
                                              "since export."),
                        QStringLiteral("Median section, well 1(1,A1), IL-6: \"") + QString(79, u'x') + QChar(0x2026)
                            + QStringLiteral("\" is not a number; no value kept")}));
}

// The seam's own boxes (no script installed) read every text as text.
void tst_MainWindow::defaultBoxesArePlainText()
{
    // No ScriptedPrompts is installed, so the seam shows real message boxes. Each call below
    // blocks until this timer closes its box.
    QList<Qt::TextFormat> formats;
    QStringList texts;
    QTimer closer;
    closer.setInterval(10);
    // Every 10 ms, look for the active modal box, record its format and text, then close it with
    // Ok.
    connect(&closer, &QTimer::timeout, this, [&]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Until the box is up there is nothing to read. The timer fires again in 10 ms.
        if (!box)
            return;
        formats << box->textFormat();
        texts << box->text();
        box->done(QMessageBox::Ok);
    });
    closer.start();
    const QString markup = QStringLiteral("<b>plate</b><img src=\"red.png\">.csv");
    // Markup passed to the plain warning call must come out as plain text.
    UserPrompts::instance()->warning(nullptr, QStringLiteral("Problems Reading File"), markup);
    // The call with detailed text must also default to plain text.
    UserPrompts::instance()->detailedMessage(nullptr, QMessageBox::Warning, QStringLiteral("Problem Saving File"),
                                             markup, QStringLiteral("details"));
    // A caller that asks for rich text explicitly keeps it, as the third recorded format shows.
    UserPrompts::instance()->message(nullptr, QMessageBox::Information, QStringLiteral("Rich"),
                                     QStringLiteral("<b>ours</b>"), QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
    closer.stop();
    // Three boxes were closed, in call order, each with the format it was shown in.
    QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText, Qt::RichText}));
    QCOMPARE(texts, (QStringList{markup, markup, QStringLiteral("<b>ours</b>")}));
}

// A Bio-Plex export without "Show Replicates" lists its wells together in
// every row: nothing is read, the load fails with the reader's message and
// the test already open stays in the window.
void tst_MainWindow::nothingReadKeepsTheTest()
{
    // A workbook exported without replicates shown, which the multi-analyte reader reads nothing
    // from.
    QFile file(TestSupport::testDataPath(QStringLiteral("/workbooks/bioplex_all_multi_well.xlsx")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QUrl export_ = fileUrl(QStringLiteral("replicates together.xlsx"));
    m_fixture->policy()->setFile(export_, file.readAll());
    const QUrl results = fileUrl(QStringLiteral("kept.quorin"));
    m_fixture->policy()->setFile(results, fullTestBytes());

    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // A results file opens first, so there is a test to keep and a recent entry to check
    // afterwards.
    QVERIFY(window->openFile(results));
    const QSharedPointer<CTest> kept = window->test();
    QVERIFY(kept);
    // The tab count is recorded so the failed load can be shown to leave the workspace untouched.
    const int tabs = child<QTabWidget>(*window, "m_analysisWorkspace")->count();

    // Chooses the multi-analyte reader for the workbook.
    prompts.answerExec([](QDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_bioPlexMultiBox")), Qt::LeftButton);
        dialog->accept();
    });
    prompts.answerMessage(QMessageBox::Ok);
    // openFile returns true: the file was routed and refused, and the test is not replaced.
    QVERIFY(window->openFile(export_));
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Error loading file")});
    QCOMPARE(prompts.messageTexts(), QStringList{BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG});
    // The same test object is still in the window.
    QCOMPARE(window->test(), kept);
    QCOMPARE(child<QTabWidget>(*window, "m_analysisWorkspace")->count(), tabs);
    QVERIFY(window->userConfiguration()->getRecentlyOpenedFiles().contains(results));
    // Only the results file is in the recent list. The refused workbook never joined it.
    QVERIFY(!window->userConfiguration()->getRecentlyOpenedFiles().contains(export_));
}

void tst_MainWindow::notRegularFileRefused_data()
{
    // pipe chooses a named pipe or a link to /dev/zero. route chooses how the name reaches the
    // window. kind is the phrase expected in the details.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("kind");

    const QString device = QStringLiteral("a character device");
    const QString pipe = QStringLiteral("a named pipe");
    // The device rows cover every suffix the window opens. The command-line and drop routes are
    // tried with .csv only.
    QTest::newRow("/dev/zero as .csv") << "data.csv" << false << "open" << device;
    QTest::newRow("/dev/zero as .csv, command line") << "data.csv" << false << "command line" << device;
    QTest::newRow("/dev/zero as .csv, dropped") << "data.csv" << false << "drop" << device;
    QTest::newRow("/dev/zero as .quorin") << "x.quorin" << false << "open" << device;
    QTest::newRow("/dev/zero as .xlsx") << "x.xlsx" << false << "open" << device;
    QTest::newRow("/dev/zero as .dxr") << "x.dxr" << false << "open" << device;
    QTest::newRow("/dev/zero as .dxd") << "x.dxd" << false << "open" << device;
    QTest::newRow("named pipe as .csv") << "data.csv" << true << "open" << pipe;
    QTest::newRow("named pipe as .quorin") << "x.quorin" << true << "open" << pipe;
    QTest::newRow("named pipe as .xlsx") << "x.xlsx" << true << "open" << pipe;
    QTest::newRow("named pipe as .dxd") << "x.dxd" << true << "open" << pipe;
}

// A name that is no regular file, under a suffix the window opens, by any
// route: a link to /dev/zero (which never ends, and reports no size) or a
// named pipe that nobody writes. The window refuses it with the reason in
// the box's details, having read next to nothing; the pipe's open returns
// without a writer, or this test would never end.
void tst_MainWindow::notRegularFileRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, pipe);
    QFETCH(QString, route);
    QFETCH(QString, kind);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    // Made inside a temporary folder. A link is used so that the name keeps the suffix that routes
    // it.
    QVERIFY(pipe ? TestSupport::makeNamedPipe(path) : TestSupport::makeLink(path, QStringLiteral("/dev/zero")));
    const QUrl url = QUrl::fromLocalFile(path);
    // These windows are built directly with a policy that reads the real disk, not through the
    // fixture, whose policy serves virtual files.
    const QSharedPointer<SecurityPolicy> files(new CNoSecurityPolicy);

    ScriptedPrompts prompts;
    // A workbook asks its data-type question before reading, so it is accepted here.
    if (name.endsWith(QLatin1String(".xlsx")))
        prompts.answerExec([](QDialog *dialog) { dialog->accept(); });
    prompts.answerMessage(QMessageBox::Ok);
    // The system's count of bytes this process read, as a baseline. A negative value, meaning the
    // count is unavailable, skips the bound at the end.
    const qint64 before = TestSupport::bytesReadByProcess();
    std::unique_ptr<MainWorkspace> window;
    if (route == QLatin1String("command line")) {
        // The command-line route hands the path to the constructor, which opens it itself.
        window = std::make_unique<MainWorkspace>(files, path);
    } else {
        window = std::make_unique<MainWorkspace>(files, QString());
        if (route == QLatin1String("drop"))
            QVERIFY(sendDrop(*window, {url}));
        else
            QVERIFY(window->openFile(url));
    }
    const qint64 after = TestSupport::bytesReadByProcess();

    // Nothing loads by any route.
    QVERIFY(!window->test());
    const QList<ScriptedPrompts::Request> boxes = prompts.requestsOf(ScriptedPrompts::Kind::Message);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("Error loading file"));
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.first().text,
             QStringLiteral("The file specified doesn't seem to be valid. Please try again with a different file."));
    // The details name the kind of file found, for example "a named pipe".
    QCOMPARE(boxes.first().detailedText, QStringLiteral("The file is not a regular file: it is %1.").arg(kind));
    // A refused file is not offered again in the recent list.
    QVERIFY(!window->userConfiguration()->getRecentlyOpenedFiles().contains(url));
    // Counted by the system, all threads together: the window's own start
    // reads its settings and configuration (kilobytes), an endless read or
    // the import bound's 256 MiB would show.
    if (before >= 0)
        QVERIFY2(after - before < 1024 * 1024, qPrintable(QString::number(after - before)));
}

// The box's title differs by route. A failed open from the recent menu also removes that entry,
// and a drop reports nothing at all.
void tst_MainWindow::failuresByRoute_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<bool>("leavesRecentList");
    QTest::newRow("Open dialog") << "dialog" << QStringList{"Error parsing file"} << false;
    QTest::newRow("recent menu") << "recent" << QStringList{"Could not open file"} << true;
    QTest::newRow("drop") << "drop" << QStringList() << false;
    // The file named at start-up is reported as the Open dialog's is.
    QTest::newRow("command line") << "command line" << QStringList{"Error parsing file"} << false;
}

void tst_MainWindow::failuresByRoute()
{
    QFETCH(QString, route);
    QFETCH(QStringList, expectedTitles);
    QFETCH(bool, leavesRecentList);

    // A results file that is gone, kept in the recent list.
    const QUrl url = fileUrl(QStringLiteral("gone.quorin"));
    ScriptedPrompts prompts;
    // One Ok per expected box. The drop row queues none, since it reports nothing.
    for (int i = 0; i < expectedTitles.size(); ++i)
        prompts.answerMessage(QMessageBox::Ok);

    std::unique_ptr<MainWorkspace> window;
    if (route == QLatin1String("command line")) {
        // The command-line route passes the path to the window at construction, with no recent
        // entry set up.
        window = m_fixture->makeWindow(url.toLocalFile());
    } else {
        window = m_fixture->makeWindow();
        window->userConfiguration()->clearRecentlyOpenedFiles();
        // The recent list holds just this missing URL, so the menu shows it first.
        window->userConfiguration()->addRecentlyOpenedFile(url);
        if (route == QLatin1String("dialog")) {
            // File > Open's dialog answers with the missing URL.
            m_fixture->policy()->setOpenFileAnswer(url);
            action(*window, "actionOpen")->trigger();
        } else if (route == QLatin1String("recent")) {
            QMenu *recent = menu(*window, "menuOpen_RecentFile");
            QCOMPARE(entries(recent), (QStringList{url.toLocalFile(), "-", "Clear List"}));
            // Triggers the missing file's recent entry.
            recent->actions().first()->trigger();
        } else {
            QVERIFY(sendDrop(*window, {url}));
        }
    }
    QCOMPARE(prompts.messageTitles(), expectedTitles);
    QVERIFY(!window->test());
    // The URL stays in the list for the dialog and drop routes, but not for the recent route,
    // which removes it. The command-line route never had it in the list.
    QCOMPARE(window->userConfiguration()->getRecentlyOpenedFiles().contains(url), !leavesRecentList
                                                                                     && route != "command line");
    if (leavesRecentList)
        QCOMPARE(entries(menu(*window, "menuOpen_RecentFile")), (QStringList{"-", "Clear List"}));
}

void tst_MainWindow::drops_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("auditTrail");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("results file") << QStringList{"a.quorin"} << false << true;
    QTest::newRow("template") << QStringList{"a.template"} << false << true;
    QTest::newRow("upper-case csv") << QStringList{"A.CSV"} << false << true;
    QTest::newRow("xlsx") << QStringList{"a.xlsx"} << false << true;
    // A .dxt file opens through File > Open (suffixRouting's .dxt row) but is refused as a drop.
    QTest::newRow("instrument template refused") << QStringList{"a.dxt"} << false << false;
    // Only a single file is taken per drop.
    QTest::newRow("two files refused") << QStringList{"a.quorin", "b.quorin"} << false << false;
    QTest::newRow("unknown suffix") << QStringList{"a.txt"} << false << false;
    // Requiring an audit trail refuses even a results file.
    QTest::newRow("audit trail required") << QStringList{"a.quorin"} << true << false;
}

void tst_MainWindow::drops()
{
    QFETCH(QStringList, names);
    QFETCH(bool, auditTrail);
    QFETCH(bool, accepted);
    ScriptedPrompts prompts;
    // Set before the window is made, unlike secureFile, which sets it after.
    m_fixture->policy()->setAuditTrailRequired(auditTrail);
    auto window = m_fixture->makeWindow();
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << fileUrl(name);
    // Only the enter is sent. Whether it is accepted is the whole answer for these rows.
    QCOMPARE(sendDragEnter(*window, urls), accepted);
}

void tst_MainWindow::dropOpensTheFile()
{
    ScriptedPrompts prompts;
    const QUrl url = fileUrl(QStringLiteral("Dropped.quorin"));
    m_fixture->policy()->setFile(url, fullTestBytes());
    auto window = m_fixture->makeWindow();
    // The drop opens the file under its own URL.
    QVERIFY(sendDrop(*window, {url}));
    QVERIFY(window->test());
    QCOMPARE(window->test()->fileName(), url);
    // The open test has unsaved changes now: a second drop asks first.
    window->test()->doCommand(new RenameAnalyteCommand(window->test()->analyteList()->currentNames().first(),
                                                       QStringLiteral("renamed"),
                                                       window->test()->analyteList()->idAt(0),
                                                       window->test()->analyteList()));
    const QSharedPointer<CTest> first = window->test();
    // The rename made the test unsaved, so the next drop must ask before replacing it.
    QVERIFY(first->hasUnsavedChanges());
    // Cancelling the save question keeps the first test. The drop is still reported as taken, and
    // exactly one question is asked.
    prompts.answerMessage(QMessageBox::Cancel);
    // Refused by the user, the drop is still taken.
    QVERIFY(sendDrop(*window, {url}));
    QCOMPARE(window->test(), first);
    QCOMPARE(prompts.messageTexts().size(), 1);
}

void tst_MainWindow::commandLineFile_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("auditTrail");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("reported");
    // The file is served under the current directory, so an absolute path and a relative one name
    // the same file.
    QTest::newRow("absolute path") << QDir::currentPath() + QStringLiteral("/Cli test.quorin") << false << true
                                   << false;
    QTest::newRow("relative path made absolute") << QStringLiteral("Cli test.quorin") << false << true << false;
    // With an audit trail required, a file given at start-up is not opened, and no box is shown.
    QTest::newRow("ignored under an audit trail") << QStringLiteral("Cli test.quorin") << true << false << false;
    // No argument: no open and no box.
    QTest::newRow("none") << QString() << false << false << false;
    // A file that does not open says so, as File > Open does.
    QTest::newRow("missing file") << QStringLiteral("Nowhere.quorin") << false << false << true;
    QTest::newRow("unsupported suffix") << QStringLiteral("notes.txt") << false << false << true;
}

void tst_MainWindow::commandLineFile()
{
    QFETCH(QString, argument);
    QFETCH(bool, auditTrail);
    QFETCH(bool, loaded);
    QFETCH(bool, reported);
    // Both path rows must end on this absolute URL.
    const QUrl url = QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/Cli test.quorin"));
    m_fixture->policy()->setFile(url, fullTestBytes());
    // notes.txt exists but has an unknown suffix. The box then comes from the suffix, not from a
    // missing file.
    m_fixture->policy()->setFile(QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/notes.txt")), "notes");
    m_fixture->policy()->setAuditTrailRequired(auditTrail);
    ScriptedPrompts prompts;
    if (reported)
        prompts.answerMessage(QMessageBox::Ok);
    // makeWindow passes the argument as the file given at start-up, which the constructor opens.
    auto window = m_fixture->makeWindow(argument);
    QCOMPARE(bool(window->test()), loaded);
    if (reported) {
        // The title is the one the Open dialog uses for a failed open, not the recent menu's.
        QCOMPARE(prompts.messageTitles(), QStringList{"Error parsing file"});
        QCOMPARE(prompts.requests().first().icon, QMessageBox::Critical);
        QCOMPARE(prompts.messageTexts(),
                 QStringList{"The file specified doesn't seem to be valid. Please try again with a different file."});
    } else {
        QCOMPARE(prompts.requests().size(), 0);
    }
    if (loaded) {
        QCOMPARE(window->test()->fileName(), url);
        // The title is the file name alone, with no user, since login is off.
        QCOMPARE(window->windowTitle(), QStringLiteral("Cli test.quorin"));
    }
}

void tst_MainWindow::slowImportCancelled()
{
    ScriptedPrompts prompts;
    // A results file is open first, so the cancelled import is seen to leave the test as it was.
    auto window = openFullTest(prompts);
    QVERIFY(window);
    const QSharedPointer<CTest> old = window->test();
    const QUrl slow = fileUrl(QStringLiteral("slow.dxd"));
    const QUrl other = fileUrl(QStringLiteral("Other.quorin"));
    // The bytes do not matter: the factory below hands every import to SlowImporter.
    m_fixture->policy()->setFile(slow, QByteArray("raw"));
    m_fixture->policy()->setFile(other, fullTestBytes());
    // Replaces the importer for every suffix this window opens from now on.
    window->setImporterFactory([](const QString &) { return new SlowImporter; });

    QString labelBefore;
    QString labelAfter;
    bool dialogDisabled = false;
    bool secondOpen = true;
    bool dragAccepted = true;
    bool closeAccepted = true;
    bool menuBarEnabled = true;
    bool lockedDuringLoad = true;
    // Answers the unlock dialog that the deferred lock shows after the load. Rejecting it leaves
    // the window locked, and it is the only dialog run.
    prompts.answerExec(int(QDialog::Rejected));
    // openFile blocks while it runs an event loop for the progress dialog. This timer fires from
    // that loop, 100 ms in, while SlowImporter is still reporting.
    QTimer::singleShot(100, window.get(), [&]() {
        auto *progress = window->findChild<QProgressDialog *>();
        QVERIFY(progress);
        labelBefore = progress->labelText();
        // The menu bar is read while the load runs, and the load must have disabled it.
        menuBarEnabled = window->findChild<QMenuBar *>()->isEnabled();
        // Everything that would re-enter the window is refused meanwhile.
        secondOpen = window->openFile(other);
        dragAccepted = sendDragEnter(*window, {other});
        QCloseEvent close;
        QCoreApplication::sendEvent(window.get(), &close);
        // The close event is refused while the load runs.
        closeAccepted = close.isAccepted();
        // A lock asked for meanwhile waits for the end of the load.
        window->on_actionLock_Workspace_triggered();
        lockedDuringLoad = window->isLocked();
        // The same signal as pressing Cancel: the label changes to say so, and the dialog is
        // disabled until the work ends.
        emit progress->canceled();
        labelAfter = progress->labelText();
        dialogDisabled = !progress->isEnabled();
    });
    // openFile returns true although the load was cancelled.
    QVERIFY(window->openFile(slow));
    QCOMPARE(labelBefore, QStringLiteral("Opening slow.dxd..."));
    QCOMPARE(labelAfter, QStringLiteral("Cancelling..."));
    QVERIFY(dialogDisabled);
    QVERIFY(!menuBarEnabled);
    QVERIFY(!secondOpen);
    QVERIFY(!dragAccepted);
    QVERIFY(!closeAccepted);
    // Cancelled: nothing shown, the old test stays, the window works again.
    QCOMPARE(window->test(), old);
    QCOMPARE(prompts.messageTitles(), QStringList());
    QVERIFY(!window->isLoading());
    // The lock did not come during the load. The check below shows it came after.
    QVERIFY(!lockedDuringLoad);
    QVERIFY(window->isLocked());
    QCOMPARE(prompts.requestsOf(ScriptedPrompts::Kind::Exec).size(), 1);
}

void tst_MainWindow::secureFile_data()
{
    QTest::addColumn<bool>("auditTrail");
    QTest::addColumn<bool>("fileSecure");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<bool>("loaded");
    // A secure file with no audit trail asks a question. Yes loads it, No refuses it.
    QTest::newRow("secure file, no audit, Yes") << false << true << int(QMessageBox::Yes) << "File is secure" << true;
    QTest::newRow("secure file, no audit, No") << false << true << int(QMessageBox::No) << "File is secure" << false;
    // With an audit trail required, a plain file is refused after an information box answered Ok.
    QTest::newRow("plain file, audit required")
        << true << false << int(QMessageBox::Ok) << "File is not secure" << false;
    // -1 means no question is expected, and none is queued.
    QTest::newRow("plain file, no audit") << false << false << -1 << QString() << true;
}

void tst_MainWindow::secureFile()
{
    QFETCH(bool, auditTrail);
    QFETCH(bool, fileSecure);
    QFETCH(int, answer);
    QFETCH(QString, expectedTitle);
    QFETCH(bool, loaded);

    const QSharedPointer<CTest> test = m_fixture->environment().makeTest();
    test->analyteList()->add(QStringLiteral("IL-6"));
    test->plateList()->add();
    // The flag written into the file decides whether a question comes.
    test->setSecure(fileSecure);
    const QUrl url = fileUrl(QStringLiteral("secure.quorin"));
    m_fixture->policy()->setFile(url, TestSupport::writeTest(test.data(), true));

    ScriptedPrompts prompts;
    if (answer >= 0)
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    auto window = m_fixture->makeWindow();
    window->userConfiguration()->clearRecentlyOpenedFiles();
    // Set after the window is made. The open itself reads it.
    m_fixture->policy()->setAuditTrailRequired(auditTrail);
    QVERIFY(window->openFile(url));
    QCOMPARE(prompts.messageTitles(), expectedTitle.isEmpty() ? QStringList() : QStringList{expectedTitle});
    QCOMPARE(bool(window->test()), loaded);
    // A file refused at the last step did not open: it is not offered again.
    QCOMPARE(window->userConfiguration()->getRecentlyOpenedFiles(), loaded ? QList<QUrl>{url} : QList<QUrl>());
    if (loaded)
        QCOMPARE(window->test()->secure(), auditTrail);
}

void tst_MainWindow::newTemplate()
{
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    window->newTemplate();
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    QVERIFY(test->isTemplate());
    // A new template names its own data source and starts with one analyte, "Analyte 1", on one
    // plate.
    QCOMPARE(test->dataSourceName(), QStringLiteral("Vordane"));
    QCOMPARE(test->analyteList()->currentNames(), QStringList{QStringLiteral("Analyte 1")});
    QCOMPARE(test->plateList()->size(), 1);
    // A new plate has 384 wells: one experiment per quadrant, named after it.
    const CPlateData *plate = test->plateList()->at(0);
    // The plate's size is the 384-well size, and its four quadrant names become the four
    // experiments checked next.
    QCOMPARE(plate->plateSize(), CPlateData::Plate384);
    QCOMPARE(test->experimentList()->currentNames(),
             (QStringList{plate->quad1Name(), plate->quad2Name(), plate->quad3Name(), plate->quad4Name()}));
    QCOMPARE(test->experimentList()->size(), 4);
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled Template[*]"));
    // A template offers no "Save as Template".
    QVERIFY(!action(*window, "actionExport_Template")->isEnabled());
    // Save is enabled on a template, while Save as Template is not.
    QVERIFY(action(*window, "actionSave")->isEnabled());

    // Clean until edited; closed with Save and a cancelled file dialog it
    // stays open, without a warning.
    QVERIFY(!test->hasUnsavedChanges());
    // The rename is the one edit that makes the template unsaved.
    test->doCommand(new RenameAnalyteCommand(QStringLiteral("Analyte 1"), QStringLiteral("IL-8"),
                                             test->analyteList()->idAt(0), test->analyteList()));
    // Save chosen in the close question, then the save dialog cancelled with an empty URL: the
    // close stops, and no further box is shown.
    prompts.answerMessage(QMessageBox::Save);
    m_fixture->policy()->setSaveFileAnswer(QUrl());
    action(*window, "actionClose")->trigger();
    QCOMPARE(window->test(), test);
    QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("Want to save your changes to Untitled Template?")});
}

void tst_MainWindow::externalStandards_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("No keeps the test") << int(QMessageBox::No) << false;
    QTest::newRow("Yes closes") << int(QMessageBox::Yes) << true;
}

void tst_MainWindow::externalStandards()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    // A curve on a standard that no plate carries, then the edit saved:
    // the question comes even without unsaved changes.
    const QSharedPointer<CTest> test = window->test();
    CExperiments *experiments = test->experimentList();
    // Adds a standard curve on a standard named "Elsewhere", which no plate of the test carries,
    // so the test now has an external curve.
    test->doCommand(new QAddStandardCurveCommand(experiments->idAt(0), experiments, QStringLiteral("Elsewhere"),
                                                 CCurveFitMap(), false, nullptr));
    QVERIFY(test->hasExternalCurves());
    // With the unsaved flag cleared, the only question the close can ask is the one about external
    // standards.
    test->setHasUnsavedChanges(false);
    prompts.answerMessage(QMessageBox::StandardButton(answer));
    action(*window, "actionClose")->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList{"References to External Standards Will Be Lost"});
    // The question offers Yes and No only, with a warning icon.
    QCOMPARE(prompts.requests().first().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(prompts.requests().first().icon, QMessageBox::Warning);
    QCOMPARE(!window->test(), closed);
    const QString welcome = QStringLiteral("m_welcomeScreen");
    // A close that goes through shows the welcome page again. Answering No keeps the workspace.
    QCOMPARE(child<QStackedWidget>(*window, "m_mainStackedWidget")->currentWidget()->objectName() == welcome, closed);
}

void tst_MainWindow::failingSave()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    test->doCommand(new RenameAnalyteCommand(test->analyteList()->currentNames().first(), QStringLiteral("changed"),
                                             test->analyteList()->idAt(0), test->analyteList()));
    // From here on the policy's save fails.
    m_fixture->policy()->setSaveFails(true);
    prompts.answerMessage(QMessageBox::Ok);
    action(*window, "actionSave")->trigger();
    // One warning box. The change stays unsaved.
    QCOMPARE(prompts.messageTitles(), QStringList{"Problem Saving File"});
    QVERIFY(test->hasUnsavedChanges());

    // The close question's Save fails too: the test stays open.
    prompts.clear();
    // Two answers in order: Save for the close question, then Ok for the failure box that follows.
    prompts.answerMessage(QMessageBox::Save);
    prompts.answerMessage(QMessageBox::Ok);
    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    QVERIFY(!close.isAccepted());
    QCOMPARE(window->test(), test);
    // The close question has no title, which shows here as an empty title, followed by the failure
    // box.
    QCOMPARE(prompts.messageTitles(), (QStringList{QString(), "Problem Saving File"}));

    // Save As cancelled in its dialog: nothing to report.
    m_fixture->policy()->setSaveFails(false);
    prompts.clear();
    // Save As's dialog returns an empty URL, so the save is cancelled.
    m_fixture->policy()->setSaveFileAnswer(QUrl());
    action(*window, "actionSave_As")->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList());
    // Two answers are queued for this close, Discard and then Yes, so okayToCloseCurrentFile can
    // go through.
    prompts.answerMessage(QMessageBox::Discard);
    prompts.answerMessage(QMessageBox::Yes);
    QVERIFY(window->okayToCloseCurrentFile());
}

void tst_MainWindow::unsavedImportAsks_data()
{
    QTest::addColumn<QString>("route");
    // Four routes times four answers make sixteen rows. The data tag of each row also names its
    // save file below.
    QTest::addColumn<int>("answer"); // the close question's answer; NoButton: saved before, so no question
    QTest::addColumn<bool>("dropped");
    const QStringList routes = {"Open", "Close", "Exit", "drop"};
    for (const QString &route : routes) {
        QTest::addRow("%s, Save", qPrintable(route)) << route << int(QMessageBox::Save) << true;
        QTest::addRow("%s, Discard", qPrintable(route)) << route << int(QMessageBox::Discard) << true;
        QTest::addRow("%s, Cancel keeps the test", qPrintable(route)) << route << int(QMessageBox::Cancel) << false;
        QTest::addRow("%s after Save", qPrintable(route)) << route << int(QMessageBox::NoButton) << true;
    }
}

// An import has never been saved: the title shows the mark from the start,
// and every route that drops the test asks first, exactly as after an edit.
void tst_MainWindow::unsavedImportAsks()
{
    QFETCH(QString, route);
    QFETCH(int, answer);
    QFETCH(bool, dropped);

    // An export whose checksum matches: nothing to warn about on opening.
    QFile csv(TestSupport::testDataPath(QStringLiteral("/xponent/crc_matches_crlf.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QUrl imported = fileUrl(QStringLiteral("export.csv"));
    const QUrl next = fileUrl(QStringLiteral("Next.quorin"));
    // The policy's files outlive a row: each row saves under a name of its own.
    const QString savedName = QStringLiteral("kept %1.quorin").arg(QString::fromLatin1(QTest::currentDataTag()));
    const QUrl savedAs = fileUrl(savedName);
    auto policy = m_fixture->policy();
    policy->setFile(imported, csv.readAll());
    policy->setFile(next, fullTestBytes());

    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // Shown, so that the Exit rows can read whether the window is still visible.
    window->show();
    QVERIFY(window->openFile(imported));
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    // An import has no file name yet.
    QVERIFY(test->name().isEmpty());
    // The modified mark shows right after the import, before any edit.
    QVERIFY(window->isWindowModified());
    // The checksum matched, so the import asked nothing.
    QVERIFY(prompts.requests().isEmpty());

    // Both the Save answer and the save made before the route use this name.
    policy->setSaveFileAnswer(savedAs);
    if (answer == QMessageBox::NoButton) {
        // Saving first makes the test clean, so the route below asks no question.
        action(*window, "actionSave")->trigger();
        QCOMPARE(test->name(), savedName);
        QVERIFY(!window->isWindowModified());
    } else {
        // Queued for the close question that the route is about to ask.
        prompts.answerMessage(QMessageBox::StandardButton(answer));
    }

    if (route == QLatin1String("Open")) {
        policy->setOpenFileAnswer(next);
        action(*window, "actionOpen")->trigger();
    } else if (route == QLatin1String("Close")) {
        action(*window, "actionClose")->trigger();
    } else if (route == QLatin1String("Exit")) {
        action(*window, "actionExit")->trigger();
    } else {
        // The drop's own result is not checked here, only its effect on the test.
        sendDrop(*window, {next});
    }

    if (answer == QMessageBox::NoButton) {
        QVERIFY(prompts.requests().isEmpty());
    } else {
        QCOMPARE(prompts.messageTexts(),
                 QStringList{QStringLiteral("Want to save your changes to Untitled Test Results?")});
        // Save, Discard and Cancel are offered, as the close question offers them after an edit.
        QCOMPARE(prompts.requests().first().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    }
    // An accepted Exit closes the window, which keeps its test until it goes.
    if (route == QLatin1String("Exit"))
        QCOMPARE(window->isVisible(), !dropped);
    else
        QCOMPARE(window->test() != test, dropped);
    if (dropped && (route == QLatin1String("Open") || route == QLatin1String("drop")))
        QCOMPARE(window->test()->fileName(), next);
    // Save wrote the import before it was let go; the other answers wrote nothing.
    QCOMPARE(policy->hasFile(savedAs), answer == QMessageBox::Save || answer == QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        QCOMPARE(test->name(), savedName);
    if (!dropped)
        QVERIFY(window->isWindowModified());
}

// A save the disk cannot hold (a lowered file size limit stands in) keeps
// the old file and the test's changes, and the box tells the file and the
// system's reason.
void tst_MainWindow::saveOntoFullDisk()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Full test.quorin"));
    // The old contents that the failed save must leave untouched.
    const QByteArray old("the results as saved before\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // CNoSecurityPolicy so that the save writes to the temporary folder on disk instead of through
    // the fixture's virtual files.
    test->setSecurityPolicy(QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy));
    // Save, not Save As, goes to this real path.
    test->setFileName(QUrl::fromLocalFile(path));
    test->doCommand(new RenameAnalyteCommand(test->analyteList()->currentNames().first(), QStringLiteral("changed"),
                                             test->analyteList()->idAt(0), test->analyteList()));
    prompts.answerMessage(QMessageBox::Ok);
    {
        // A size limit of 1000 bytes holds only inside this block. A save larger than that fails
        // with EFBIG, whose system text the details must contain.
        TestSupport::FileSizeLimit limit(1000);
        QVERIFY(limit.isValid());
        action(*window, "actionSave")->trigger();
    }
    QCOMPARE(prompts.messageTitles(), QStringList{"Problem Saving File"});
    const ScriptedPrompts::Request box = prompts.requests().constLast();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text, QStringLiteral("There was a problem saving the file. Please select a new file name, or close "
                                      "the open file and try again."));
    QVERIFY2(box.detailedText.contains(path), qPrintable(box.detailedText));
    // The detail carries the system's own text for the error, in the local encoding.
    QVERIFY2(box.detailedText.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(box.detailedText));
    QVERIFY(test->hasUnsavedChanges());
    QVERIFY(window->isWindowModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // Only the target is left in the folder: a failed save leaves no temporary file beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Full test.quorin"});

    // With room on the disk the same action saves.
    prompts.clear();
    action(*window, "actionSave")->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList());
    QVERIFY(!test->hasUnsavedChanges());
    // Outside the block the same action saves. The file is now over 1000 bytes, more than the
    // limit allowed.
    QVERIFY(QFileInfo(path).size() > 1000);
}

// The real reader and the window together: a results file with a damaged
// record opens, with the box naming what was left out.
void tst_MainWindow::saveAsThroughLink_data()
{
    // owner says who owns the link in the shared folder. Only the user's own link is followed.
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's link") << int(TestSupport::StickyFolderLink::OtherUser) << false;
    QTest::newRow("the user's own link") << int(TestSupport::StickyFolderLink::User) << true;
}

// Save As onto a name in the shared temporary folder that is a link to a
// file of the user's elsewhere: a link another user planted there is refused
// as the system refuses to open through it; the file it points at keeps every
// byte, the test its changes, and the box says why. The user's own link is
// followed: it stays a link and its file holds the saved test.
void tst_MainWindow::saveAsThroughLink()
{
    QFETCH(int, owner);
    QFETCH(bool, followed);
    const QByteArray old("the user's results, saved elsewhere\n");
    // Plants a link named save.quorin in the shared folder, pointing at a file elsewhere that
    // holds the old bytes.
    const TestSupport::StickyFolderLink link(QStringLiteral("save.quorin"), old,
                                             TestSupport::StickyFolderLink::Owner(owner));
    // A row whose link could not be planted is skipped, not failed.
    if (!link.isValid())
        QSKIP("only root can plant a link that another user owns");
    ScriptedPrompts prompts;
    auto window = openChangedFullTest(prompts);
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    // Three answers: the name, Yes to replace the existing entry, and Ok for the failure box in
    // the refused row.
    prompts.answerSaveFileName(link.link());
    prompts.answerMessage(QMessageBox::Yes); // replace it
    if (!followed)
        prompts.answerMessage(QMessageBox::Ok);

    action(*window, "actionSave_As")->trigger();
    // Every queued answer was used, so each expected question did come.
    QCOMPARE(prompts.pendingAnswers(), 0);
    // In both rows the link is still a link to the same target afterwards.
    QVERIFY(QFileInfo(link.link()).isSymLink());
    QCOMPARE(QFileInfo(link.link()).symLinkTarget(), link.target());
    // The shared folder holds only the link, with no temporary file beside it, hidden or system
    // files included.
    QCOMPARE(QDir(link.sharedFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"save.quorin"});
    QCOMPARE(QDir(link.targetFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"save.quorin"});
    QFile target(link.target());
    QVERIFY(target.open(QIODevice::ReadOnly));
    const QByteArray onDisk = target.readAll();
    if (followed) {
        QCOMPARE(prompts.messageTitles(), QStringList{"Save Test Results"});
        // The target now starts with the same four bytes checked in saveAsLinkPlantedAfterCheck's
        // saved file, so the saved test went through the link.
        QVERIFY(onDisk.startsWith(QByteArray("\x53\x45\x41\x21", 4)));
        QVERIFY(!test->hasUnsavedChanges());
        // The test's name becomes the link's path, not the target's.
        QCOMPARE(test->fileName(), QUrl::fromLocalFile(link.link()));
        return;
    }
    // The refused row: the target keeps every byte, and the replace question is followed by the
    // failure box.
    QCOMPARE(onDisk, old);
    QCOMPARE(prompts.messageTitles(), (QStringList{"Save Test Results", "Problem Saving File"}));
    const ScriptedPrompts::Request box = prompts.requests().constLast();
    QCOMPARE(box.icon, QMessageBox::Warning);
    // The details name the link and give the system's permission error.
    QVERIFY2(box.detailedText.contains(link.link()) && box.detailedText.contains(QStringLiteral("Permission denied")),
             qPrintable(box.detailedText));
    QVERIFY(test->hasUnsavedChanges());
    QVERIFY(window->isWindowModified());
    // The test keeps the name it was opened under.
    QCOMPARE(test->fileName(), fileUrl(QStringLiteral("Full test.quorin")));
}

void tst_MainWindow::saveAsLinkPlantedAfterCheck_data()
{
    QTest::addColumn<int>("owner");
    QTest::newRow("another user's link in the shared folder") << int(TestSupport::PlantedLink::OtherUser);
    QTest::newRow("a link in the user's own folder") << int(TestSupport::PlantedLink::User);
}

// Save As to a new name, while a link to a file of the user's elsewhere
// appears at that name in the instant after the save checked it (another
// user racing the save): the results file replaces the link itself, the file
// the link points at keeps every byte, and the test counts as saved to the
// name, which holds it.
void tst_MainWindow::saveAsLinkPlantedAfterCheck()
{
    QFETCH(int, owner);
    const QByteArray old("the user's results, saved elsewhere\n");
    // Arranges for a link to be planted at the save name after the save has checked it, pointing
    // at a file that holds the old bytes.
    const TestSupport::PlantedLink link(QStringLiteral("results.quorin"), old, TestSupport::PlantedLink::Owner(owner));
    // As in saveAsThroughLink, a row whose link could not be planted is skipped.
    if (!link.isValid())
        QSKIP("only root can plant a link that another user owns");
    const QString name = link.saveFolder() + QStringLiteral("/save.quorin");
    ScriptedPrompts prompts;
    auto window = openChangedFullTest(prompts);
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    prompts.answerSaveFileName(name);

    action(*window, "actionSave_As")->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    // The link was planted exactly once, so the save really met it.
    QCOMPARE(link.planted(), 1);
    // The save succeeds quietly: no box at all.
    QVERIFY2(prompts.messageTitles().isEmpty(), qPrintable(prompts.messageTitles().join(QStringLiteral(", "))));
    QCOMPARE(link.targetBytes(), old);
    // The results file replaced the link itself, and the folder holds only that name.
    QVERIFY(!QFileInfo(name).isSymLink());
    QCOMPARE(QDir(link.saveFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"save.quorin"});
    QFile saved(name);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray onDisk = saved.readAll();
    QVERIFY(onDisk.startsWith(QByteArray("\x53\x45\x41\x21", 4)));
    QVERIFY(!test->hasUnsavedChanges());
    QCOMPARE(test->fileName(), QUrl::fromLocalFile(name));
    // What the name holds is the changed test.
    m_fixture->policy()->setFile(QUrl::fromLocalFile(name), onDisk);
    // A new window reads the name through the policy, to check its contents rather than only its
    // first bytes.
    auto reopened = m_fixture->makeWindow();
    QVERIFY(reopened->openFile(QUrl::fromLocalFile(name)));
    QVERIFY(reopened->test());
    // The saved contents carry the change made by openChangedFullTest.
    QCOMPARE(reopened->test()->analyteList()->currentNames().first(), QStringLiteral("changed"));
}

void tst_MainWindow::damagedResultsFileWarns()
{
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    const QUrl url = fileUrl(QStringLiteral("Damaged.quorin"));
    // Bytes after the end record: size, id, an empty value list, checksum.
    m_fixture->policy()->setFile(url, fullTestBytes() + QByteArray::fromHex("00000004000000000000000100FF"));
    prompts.answerMessage(QMessageBox::Ok);
    QVERIFY(window->openFile(url));
    QVERIFY(window->test());
    QCOMPARE(prompts.messageTitles(), QStringList{"Problems Reading File"});
    // The file still opens. The box names the file and says how much was left out.
    QCOMPARE(prompts.messageTexts().first(),
             QStringLiteral("Quorin opened Damaged.quorin, but some of its contents could not be read:\n"
                            "14 bytes after the end of the file's data were left out."));
}

void tst_MainWindow::lockTimerRestartsOnInput()
{
    ScriptedPrompts prompts;
    auto policy = m_fixture->policy();
    // Login is on while the window is made, so the window sets up its lock timer. 5 minutes is 5 *
    // 60 * 1000 = 300000 ms.
    policy->setLoginRequired(true);
    policy->setLockScreenTimeoutMinutes(5);
    auto window = m_fixture->makeWindow();
    // Turned off right after construction, while the timer keeps its interval.
    policy->setLoginRequired(false);
    QCOMPARE(window->inactivityTimeoutMs(), 300000);
    QTimer *timer = window->inactivityTimer();
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 300000);
    // A key press or a mouse move anywhere in the application starts the
    // full interval again; the filter never takes the event. (A stopped
    // timer shows the restart without waiting minutes.)
    policy->setLoginRequired(true);
    QLabel elsewhere;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // A mouse move with no button pressed, at a point in the window's local and global
    // coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    timer->stop();
    // A key release does not restart the stopped timer, and the filter never consumes events.
    QVERIFY(!window->eventFilter(&elsewhere, &release));
    QVERIFY(!timer->isActive());
    // A key press and then a mouse move, each after stopping the timer, so only the filter can
    // restart it.
    for (QEvent *event : {static_cast<QEvent *>(&key), static_cast<QEvent *>(&move)}) {
        timer->stop();
        QVERIFY(!window->eventFilter(&elsewhere, event));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300000);
        // More than 299000 ms left shows a full restart, with a second's slack for a slow machine.
        QVERIFY(timer->remainingTime() > 299000);
    }
    policy->setLoginRequired(false);
    // Cleared again, since the lock settings are not among those init resets.
    policy->setLockScreenTimeoutMinutes(0);
}

void tst_MainWindow::lockAndUnlock()
{
    ScriptedPrompts prompts;
    auto policy = m_fixture->policy();
    policy->setLoginRequired(true);
    policy->setUsername(QStringLiteral("kim"));
    policy->setLockScreenTimeoutMinutes(5);
    auto window = m_fixture->makeWindow();
    window->show();
    auto *centre = child<QStackedWidget>(*window, "m_mainStackedWidget");
    QAction *lockAction = action(*window, "actionLock_Workspace");

    // Two windows are open when the lock comes; one is destroyed meanwhile.
    QDialog kept;
    kept.show();
    // Deleted while the workspace is locked. Unlocking must not touch it.
    auto *gone = new QDialog;
    gone->show();
    // The login dialog shown on locking is rejected, so the window stays locked.
    prompts.answerExec(int(QDialog::Rejected));
    lockAction->trigger();
    QVERIFY(window->isLocked());
    QCOMPARE(centre->currentWidget()->objectName(), QStringLiteral("m_lockScreen"));
    QCOMPARE(lockAction->text(), QStringLiteral("Unlock Workspace"));
    // Both other windows are hidden while the workspace is locked.
    QVERIFY(!kept.isVisible());
    QVERIFY(!gone->isVisible());
    // The inactivity timer is stopped while the workspace is locked.
    QVERIFY(!window->inactivityTimer()->isActive());
    QVERIFY(child<QToolBar>(*window, "m_actionsToolbar")->isHidden());
    for (const char *name : {"menuEdit", "menuSettings", "menuHelp"})
        QVERIFY2(!menu(*window, name)->isEnabled(), name);
    QStringList enabled;
    for (QAction *entry : menu(*window, "menuFile")->actions()) {
        if (entry->isEnabled() && !entry->isSeparator())
            enabled << entry->text();
    }
    // Of the File menu, only Unlock, Logout and Exit stay usable. The lock action's text now reads
    // Unlock.
    QCOMPARE(enabled, (QStringList{"Unlock Workspace", "Logout", "Exit"}));
    // The dialog asked for the logged-on user, whose name is fixed.
    const auto execs = prompts.requestsOf(ScriptedPrompts::Kind::Exec);
    QCOMPARE(execs.size(), 1);
    // A single dialog, of the login class.
    QCOMPARE(execs.first().dialogClass, QStringLiteral("QLoginDialog"));
    // Input while locked does not restart the stopped timer.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The result is not needed here. Only the timer state matters.
    window->eventFilter(window.get(), &key);
    QVERIFY(!window->inactivityTimer()->isActive());

    delete gone;
    // Accepting the login dialog unlocks.
    prompts.answerExec(int(QDialog::Accepted));
    lockAction->trigger();
    QVERIFY(!window->isLocked());
    // Unlocking shows the workspace page, even without a test.
    QCOMPARE(centre->currentWidget()->objectName(), QStringLiteral("m_workspacePage"));
    QCOMPARE(lockAction->text(), QStringLiteral("Lock Workspace"));
    // The kept dialog is shown again, while the deleted one causes no trouble.
    QVERIFY(kept.isVisible());
    QVERIFY(window->inactivityTimer()->isActive());
    QCOMPARE(window->inactivityTimer()->interval(), 300000);
    QVERIFY(menu(*window, "menuHelp")->isEnabled());

    // The timer's own lock goes the same way.
    prompts.answerExec(int(QDialog::Rejected));
    // A 1 ms interval makes the timer fire almost at once. QTRY turns the event loop until its
    // lock comes. The queued Rejected keeps it locked.
    window->inactivityTimer()->start(1);
    QTRY_VERIFY(window->isLocked());
    // Login, user and timeout are cleared here, since init resets only login.
    policy->setLoginRequired(false);
    policy->setUsername(QString());
    policy->setLockScreenTimeoutMinutes(0);
}

void tst_MainWindow::closeWhileLocked()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    test->doCommand(new RenameAnalyteCommand(test->analyteList()->currentNames().first(), QStringLiteral("changed"),
                                             test->analyteList()->idAt(0), test->analyteList()));
    // Locked with an unsaved change.
    window->lock();
    prompts.answerMessage(QMessageBox::Cancel);
    // Exit while locked asks its own question, which offers no Save.
    action(*window, "actionExit")->trigger();
    QCOMPARE(prompts.messageTexts(),
             QStringList{QStringLiteral("Logged on user has unsaved changes to Full test.quorin. Discard changes "
                                        "and log off?")});
    QCOMPARE(prompts.requests().last().buttons, QMessageBox::Discard | QMessageBox::Cancel);
    // Cancel keeps the test and the window.
    QVERIFY(window->test());
    // Discard lets the logout go through.
    prompts.answerMessage(QMessageBox::Discard);
    QVERIFY(window->logout());
}

void tst_MainWindow::logoutAndExit_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<bool>("loginRequired");
    QTest::addColumn<bool>("expectedShowLogin");
    // Only Logout under a login policy shows the login screen afterwards. Exit never does.
    QTest::newRow("Logout, login policy") << "actionLogout" << true << true;
    QTest::newRow("Logout, no login") << "actionLogout" << false << false;
    QTest::newRow("Exit") << "actionExit" << true << false;
}

void tst_MainWindow::logoutAndExit()
{
    QFETCH(QString, actionName);
    QFETCH(bool, loginRequired);
    QFETCH(bool, expectedShowLogin);
    ScriptedPrompts prompts;
    auto policy = m_fixture->policy();
    policy->setLoginRequired(loginRequired);
    auto window = m_fixture->makeWindow();
    window->show();
    // A fresh window does not ask for the login screen.
    QVERIFY(!window->showLogin());
    // The policy counts logouts. This is the baseline.
    const int logouts = policy->logoutCalls();
    window->findChild<QAction *>(actionName)->trigger();
    QCOMPARE(window->showLogin(), expectedShowLogin);
    // Both actions close the window.
    QVERIFY(!window->isVisible());
    // With no test open the close asks nothing and logs out once.
    QCOMPARE(prompts.requests().size(), 0);
    // Exactly one logout per close.
    QCOMPARE(policy->logoutCalls(), logouts + 1);
    policy->setLoginRequired(false);
}

// The page-interface calls of one tab change while a test is open.
void tst_MainWindow::tabStepOrder()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    // A page that records each call the window makes on it. Its options are Mean and CV.
    auto *page = new RecordingPage(QStringLiteral("Recorder"), {QStringLiteral("Mean"), QStringLiteral("CV")});
    tabs->addTab(page, QStringLiteral("Recorder"));
    // Adding the tab may call the page already, so the record starts after that.
    page->calls.clear();
    tabs->setCurrentWidget(page);
    // Single-analyte mode: the box keeps the analyte chosen at load.
    const QString analyte = window->filterBox()->currentFilterValue();
    QVERIFY(!analyte.isEmpty());
    // The page's bar, edit, view, export and import actions are gathered first, then the mode,
    // then the value: the analyte chosen at load.
    QCOMPARE(page->calls, (QStringList{"bar", "edit", "view", "export", "import", "single", "value:" + analyte}));

    // Multi-analyte mode, nothing remembered: the box is refilled with the
    // page's options and the first, already current, is taken.
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    page->calls.clear();
    // Showing another tab and then this page again runs the whole sequence anew in the new mode.
    tabs->setCurrentIndex(0);
    tabs->setCurrentWidget(page);
    QCOMPARE(page->calls,
             (QStringList{"bar", "edit", "view", "export", "import", "options", "name", "multi", "value:Mean"}));
    QCOMPARE(window->filterBox()->filterOptions(), (QStringList{"Mean", "CV"}));
    // The box's label follows the mode: "Value:" here, "Analyte:" in single-analyte mode.
    QCOMPARE(window->filterBox()->labelText(), QStringLiteral("Value:"));

    // A remembered value that is not the refilled box's first option: the
    // box's own change reaches the page (and is remembered) before the view
    // switch, then the value is passed once more.
    window->filterBox()->findChild<QComboBox *>()->setCurrentIndex(1);
    // The same round trip, now with CV remembered.
    tabs->setCurrentIndex(0);
    page->calls.clear();
    tabs->setCurrentWidget(page);
    // The refill lands on Mean, the box moves to CV and the page hears it, then the mode, then CV
    // once more.
    QCOMPARE(page->calls, (QStringList{"bar", "edit", "view", "export", "import", "options", "name", "value:CV",
                                       "name", "multi", "value:CV"}));

    // Back to single-analyte mode: the refilled box already shows the
    // analyte, so the page hears it once, after the view switch (the order
    // with a second analyte is checked in singleAnalyteMemoryAndEdges).
    page->calls.clear();
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    // Only name, mode and value: no actions are gathered, since the page did not change.
    QCOMPARE(page->calls, (QStringList{"name", "single", "value:" + analyte}));
}

void tst_MainWindow::pageMenusAndToolBar()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    QMenu *edit = menu(*window, "menuEdit");
    QMenu *view = menu(*window, "menuView");
    QMenu *exportMenu = menu(*window, "menuExport");
    auto *bar = child<QToolBar>(*window, "m_actionsToolbar");

    // After the load Edit holds the stack's undo and redo, then what the
    // experiment page shown adds (Toggle Exclude).
    QCOMPARE(edit->actions().mid(0, 2), (QList<QAction *>{window->undoAction(), window->redoAction()}));
    QStringList added;
    for (const QAction *item : edit->actions().mid(2))
        added << item->text();
    // An empty text (the separator) and then the experiment page's Toggle Exclude.
    QCOMPARE(added, (QStringList{QString(), QStringLiteral("Toggle Exclude")}));
    QCOMPARE(window->undoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    QCOMPARE(window->redoAction()->shortcut(), QKeySequence(QKeySequence::Redo));
    // Nothing has been done since the load, so there is nothing to undo.
    QVERIFY(!window->undoAction()->isEnabled());

    // The page owns its three actions, which the check below uses to show they are never deleted.
    auto *withActions = new RecordingPage(QStringLiteral("A"), {});
    withActions->barAction = new QAction(QStringLiteral("Bar action"), withActions);
    withActions->editAction = new QAction(QStringLiteral("Edit action"), withActions);
    withActions->exportAction = new QAction(QStringLiteral("Export action"), withActions);
    auto *plain = new RecordingPage(QStringLiteral("B"), {});
    tabs->addTab(withActions, QStringLiteral("A"));
    tabs->addTab(plain, QStringLiteral("B"));

    tabs->setCurrentWidget(withActions);
    // The bar shows the page's action and nothing else.
    QCOMPARE(bar->actions(), QList<QAction *>{withActions->barAction});
    QCOMPARE(edit->actions().last(), withActions->editAction);
    QVERIFY(exportMenu->isEnabled());
    // No separator appears in View for a page that adds nothing to it.
    QVERIFY(entries(view).indexOf("-") < 0);

    tabs->setCurrentWidget(plain);
    // The previous page's actions are taken off, never deleted.
    QCOMPARE(bar->actions(), QList<QAction *>());
    QCOMPARE(edit->actions(), (QList<QAction *>{window->undoAction(), window->redoAction()}));
    // A page without an export action leaves Export disabled, and Import likewise.
    QVERIFY(!exportMenu->isEnabled());
    QVERIFY(!menu(*window, "menuImport")->isEnabled());
    // The action still belongs to the page after being taken off.
    QCOMPARE(withActions->barAction->parent(), withActions);

    // In multi-analyte mode a page without options offers nothing, and its
    // empty value is not remembered.
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    // The plain page has no options, so the box is empty.
    QCOMPARE(window->filterBox()->filterOptions(), QStringList());
    tabs->setCurrentWidget(withActions);
    // Shown again, the page's export action fills the Export menu.
    QCOMPARE(exportMenu->actions(), QList<QAction *>{withActions->exportAction});
    QVERIFY(exportMenu->isEnabled());
}

void tst_MainWindow::toolBarsShowEveryAction_data()
{
    QTest::addColumn<QSize>("size");
    // Whether the analyte bar stays beside the actions bar on every page.
    QTest::addColumn<bool>("oneRow");
    QTest::newRow("1280x800") << QSize(1280, 800) << false;
    QTest::newRow("1366x768") << QSize(1366, 768) << false;
    // Only the widest screen keeps the analyte bar on the same row as the actions bar.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
}

// On the usual laptop screens every button and box of the two tool bars is
// in the window, none behind an extension button, on every page and in both
// analyte modes; on a wide screen the bars share one row.
void tst_MainWindow::toolBarsShowEveryAction()
{
    QFETCH(QSize, size);
    QFETCH(bool, oneRow);
    ScriptedPrompts prompts;
    const QUrl url = fileUrl(QStringLiteral("Full test.quorin"));
    m_fixture->policy()->setFile(url, fullTestBytes());
    // The window opens the file at exactly this size, or no window comes back.
    auto window = m_fixture->openInWindow(url, size);
    QVERIFY(window);
    QCOMPARE(window->size(), size);
    // The Results tab shows the analysis area first.
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    auto *actionsBar = child<QToolBar>(*window, "m_actionsToolbar");
    auto *analyteBar = child<QToolBar>(*window, "m_analyteToolbar");
    // Tool bars lay out on posted requests; a few rounds see them through.
    const auto settle = [] {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    };

    const auto check = [&](const QString &where) {
        // Each check first lets the bars lay out.
        settle();
        int shownBars = 0;
        for (QToolBar *bar : {actionsBar, analyteBar}) {
            // A hidden bar has nothing to show and is skipped.
            if (bar->isHidden())
                continue;
            ++shownBars;
            const QString place = where + QStringLiteral(", ") + bar->windowTitle();
            // The extension button is what Qt's tool bar shows when actions overflow. It must be
            // absent or invisible.
            auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            // isVisibleTo: a button the bar hid before it was ever drawn
            // keeps a stale visible flag.
            QVERIFY2(!extension || !extension->isVisibleTo(window.get()), qPrintable(place));
            for (QAction *item : bar->actions()) {
                // Separators and hidden actions have no widget to check.
                if (item->isSeparator() || !item->isVisible())
                    continue;
                const QString name = place + QStringLiteral(": ") + item->text();
                QWidget *widget = bar->widgetForAction(item);
                QVERIFY2(widget && widget->isVisibleTo(window.get()), qPrintable(name));
                const QRect shown(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
                // The action's widget, mapped into window coordinates, must lie wholly inside the
                // window.
                QVERIFY2(window->rect().contains(shown), qPrintable(name));
            }
        }
        // Every page shows at least one bar.
        QVERIFY2(shownBars > 0, qPrintable(where));
        if (oneRow)
            QVERIFY2(!window->toolBarBreak(analyteBar), qPrintable(where));
    };
    // Multi-analyte mode first, then single, with a full check after each switch.
    const auto bothModes = [&](const QString &where) {
        action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
        check(where + QStringLiteral(", multi-analyte"));
        action(*window, "actionSwitch_to_Single_Analyte")->trigger();
        check(where + QStringLiteral(", single analyte"));
    };

    // The experiment page carries the most actions.
    QVERIFY(qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget()));
    // The bar ends with the experiment page's own last action, so that page's full set is shown.
    QCOMPARE(actionsBar->actions().constLast()->text(), QStringLiteral("Toggle Right Panel"));
    bothModes(QStringLiteral("experiment page"));
    if (!oneRow) {
        // Here the analyte bar needs a row of its own.
        QVERIFY(window->toolBarBreak(analyteBar));
        QVERIFY(analyteBar->geometry().top() >= actionsBar->geometry().bottom());
    }
    // Selecting the first plate shows the plate page in the same area.
    area->plateList()->selectPlate(0);
    bothModes(QStringLiteral("plate page"));
    // Tab 0, the Results tab, is covered above. The others are checked in both modes.
    for (int tab = 1; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        bothModes(tabs->tabText(tab));
    }
}

// The Results tab is the analysis area: the page it shows fills the window's
// tool bar and menus, and when that page goes the window configures the
// next one.
void tst_MainWindow::resultsTabPagesConfigureTheWindow()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    const QSharedPointer<CTest> test = window->test();
    auto *bar = child<QToolBar>(*window, "m_actionsToolbar");
    QMenu *view = menu(*window, "menuView");
    // Reduces actions to their texts, "-" for a separator.
    const auto texts = [](const QList<QAction *> &actions) {
        QStringList result;
        for (const QAction *action : actions)
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    };

    // A results file opens on its first experiment.
    QCOMPARE(area->stack()->currentWidget()->objectName(),
             QStringLiteral("Results View: ") + test->experimentList()->at(0)->name());
    QCOMPARE(texts(bar->actions()).value(0), QStringLiteral("Toggle Left Panel"));
    // The plate editor's action is absent while the experiment page shows.
    QVERIFY(!texts(bar->actions()).contains(QStringLiteral("Group As Standard...")));

    // Choosing a plate in the list puts the editor's actions after the
    // area's own, in the tool bar and in the menus.
    const QString plateName = test->plateList()->at(0)->name();
    area->plateList()->selectPlate(0);
    // The plate page's object name is the plate name followed by "Quad0".
    QCOMPARE(area->stack()->currentWidget()->objectName(), plateName + QStringLiteral("Quad0"));
    QCOMPARE(texts(bar->actions()).value(0), QStringLiteral("Toggle Left Panel"));
    QVERIFY(texts(bar->actions()).contains(QStringLiteral("Group As Standard...")));
    QVERIFY(texts(menu(*window, "menuEdit")->actions()).contains(QStringLiteral("Clear Wells")));
    QVERIFY(texts(view->actions()).contains(QStringLiteral("Toggle Left Panel")));
    // View gains the panel toggle and Show Replicates from the editor.
    QVERIFY(texts(view->actions()).contains(QStringLiteral("Show Replicates")));

    // The plate goes: its page is dropped and the experiment page that is
    // current again takes the tool bar and menus back.
    QVERIFY(test->doCommand(new QRemovePlateCommand(test->plateList()->idAt(0), test->plateList())));
    QVERIFY(area->stack()->currentWidget()->objectName().startsWith(QStringLiteral("Results View: ")));
    QVERIFY(!texts(bar->actions()).contains(QStringLiteral("Group As Standard...")));
    QVERIFY(!texts(menu(*window, "menuEdit")->actions()).contains(QStringLiteral("Clear Wells")));
    // Show Replicates once more: the experiment page's own, not the editor's.
    QCOMPARE(texts(view->actions()).count(QStringLiteral("Show Replicates")), 1);
    QWidget *experimentPage = area->stack()->currentWidget();
    // The View entry is the experiment page's own action object.
    QVERIFY(view->actions().contains(experimentPage->findChild<QAction *>(QStringLiteral("actionShow_Replicates"))));
    // Only one panel toggle remains, with no copy left from the removed page.
    QCOMPARE(texts(view->actions()).count(QStringLiteral("Toggle Left Panel")), 1);
}

void tst_MainWindow::modeSwitchesAndFilterMemory()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    // Two recording pages with different view names, each with its own options.
    auto *raw = new RecordingPage(QStringLiteral("Raw Data"), {"Median", "Mean", "Count"});
    auto *results = new RecordingPage(QStringLiteral("Experiment"), {"Concentration", "CV"});
    tabs->addTab(raw, QStringLiteral("raw"));
    tabs->addTab(results, QStringLiteral("results"));
    tabs->setCurrentWidget(raw);

    QSignalSpy boxChanges(window->filterBox(), &FilterComboBoxWidget::filterValueChanged);
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    // analyteMode() is 1 in multi-analyte mode and 0 in single, as openAgreesOnMode also reads it.
    QCOMPARE(window->analyteMode(), 1);
    QVERIFY(action(*window, "actionSwitch_to_Multi_Analyte")->isChecked());
    QVERIFY(!action(*window, "actionSwitch_to_Single_Analyte")->isChecked());
    // The user picks "Count" on the raw-data page.
    auto *combo = window->filterBox()->findChild<QComboBox *>();
    // Index 2 is Count. The page hears it at once.
    combo->setCurrentIndex(2);
    QCOMPARE(lastValue(raw->calls), QStringLiteral("value:Count"));

    tabs->setCurrentWidget(results);
    // Nothing is remembered for the other view yet, so its first option shows.
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("Concentration"));
    combo->setCurrentIndex(1);
    tabs->setCurrentWidget(raw);
    // Back on the raw page, its remembered Count returns.
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("Count"));
    QCOMPARE(lastValue(raw->calls), QStringLiteral("value:Count"));
    tabs->setCurrentWidget(results);
    // And the other view remembers CV.
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("CV"));

    // Triggering the mode that is on already changes nothing.
    results->calls.clear();
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    QCOMPARE(results->calls, QStringList());
    QCOMPARE(window->analyteMode(), 1);
    // The user's choices did go out as changes of the box.
    QVERIFY(boxChanges.count() > 0);

    // Another page of the same view that does not offer the value kept for
    // the view (a relative-potency page after a quantitative one): the box
    // shows its first option and the page filters by that, on showing it in
    // multi-analyte mode and on switching to that mode.
    auto *potency = new RecordingPage(QStringLiteral("Experiment"), {"Parallelism", "Relative Potency"});
    // The potency page shares the view name "Experiment" with the results page, but has no CV.
    tabs->addTab(potency, QStringLiteral("potency"));
    tabs->setCurrentWidget(potency);
    // CV is kept for the view but missing here, so the first option is taken and the page filters
    // by it.
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("Parallelism"));
    QCOMPARE(lastValue(potency->calls), QStringLiteral("value:Parallelism"));
    tabs->setCurrentWidget(results);
    // The results page still gets CV, since the memory was not overwritten.
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("CV"));
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    tabs->setCurrentWidget(potency);
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    // Switching to multi-analyte mode while the potency page shows gives the same first option.
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("Parallelism"));
    QCOMPARE(lastValue(potency->calls), QStringLiteral("value:Parallelism"));
}

void tst_MainWindow::openAgreesOnMode_data()
{
    QTest::addColumn<QString>("shownTab");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("asTemplate");
    QTest::newRow("Results, File > Open") << "actionAnalysis" << "dialog" << false;
    QTest::newRow("Raw Data, Open Recent") << "actionRaw_Data" << "recent" << false;
    QTest::newRow("Excluded Wells, a drop") << "actionQC" << "drop" << false;
    QTest::newRow("Test Info, File > Open") << "actionTest_Info" << "dialog" << false;
    QTest::newRow("Results, a template") << "actionAnalysis" << "dialog" << true;
    QTest::newRow("Raw Data, a template dropped") << "actionRaw_Data" << "drop" << true;
}

// Multi-analyte mode on one tab, then another file: the window opens it in
// single-analyte mode, and its filter box, its mode actions and every page
// (each tab, and the experiment page of the Results tab) say so.
void tst_MainWindow::openAgreesOnMode()
{
    QFETCH(QString, shownTab);
    QFETCH(QString, route);
    QFETCH(bool, asTemplate);

    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QSharedPointer<CTest> first = window->test();
    // Shows the row's tab before switching modes.
    action(*window, shownTab.toLatin1().constData())->trigger();
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    QCOMPARE(window->analyteMode(), 1);
    QCOMPARE(window->filterBox()->labelText(), QStringLiteral("Value:"));

    // A results file or a template, served under a name of its own.
    const QUrl other = fileUrl(asTemplate ? QStringLiteral("Other.template") : QStringLiteral("Other test.quorin"));
    m_fixture->policy()->setFile(other, asTemplate ? templateBytes() : fullTestBytes());
    if (route == QLatin1String("dialog")) {
        m_fixture->policy()->setOpenFileAnswer(other);
        action(*window, "actionOpen")->trigger();
    } else if (route == QLatin1String("recent")) {
        window->userConfiguration()->clearRecentlyOpenedFiles();
        window->userConfiguration()->addRecentlyOpenedFile(other);
        menu(*window, "menuOpen_RecentFile")->actions().first()->trigger();
    } else {
        QVERIFY(sendDrop(*window, {other}));
    }
    // Waits, up to 60 s, until the window holds a test other than the first, whichever route
    // brought it.
    QTRY_VERIFY_WITH_TIMEOUT(window->test() && window->test() != first, 60000);
    // Runs events posted during the open before the checks below.
    QCoreApplication::processEvents();
    const QSharedPointer<CTest> test = window->test();
    QCOMPARE(test->isTemplate(), asTemplate);
    const QStringList names = test->analyteList()->currentNames();
    QVERIFY(!names.isEmpty());

    // The window is in single-analyte mode and says so.
    QCOMPARE(window->analyteMode(), 0);
    QVERIFY(action(*window, "actionSwitch_to_Single_Analyte")->isChecked());
    QVERIFY(!action(*window, "actionSwitch_to_Multi_Analyte")->isChecked());
    QCOMPARE(window->filterBox()->labelText(), QStringLiteral("Analyte:"));
    QCOMPARE(window->filterBox()->filterOptions(), names);
    // Single-analyte mode starts on the first analyte.
    QCOMPARE(window->filterBox()->currentFilterValue(), names.first());

    // So does every page, each shown in turn: the tabs, the page the
    // Results tab opened on and the curve editor beside an experiment page.
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    auto *area = qobject_cast<ResultsWidget *>(tabs->currentWidget());
    QVERIFY(area);
    QWidget *opened = area->stack()->currentWidget();
    QVERIFY(opened);
    // Each page type is asked in its own way. A page of any other type counts as single.
    const auto showsSingle = [](QWidget *page) {
        if (auto *experiment = qobject_cast<AnalyzeExperimentWidget *>(page)) {
            auto *editor = experiment->sidePanelWidget()->findChild<QStandardCurveTableWidget *>();
            return experiment->isSingleAnalyteView() && editor && editor->isSingleAnalyteView()
                   && experiment->findChild<QStackedWidget *>(QStringLiteral("m_tableStackedWidget"))->currentWidget()
                          ->objectName()
                          != QLatin1String("m_multiPage");
        }
        if (auto *plate = qobject_cast<PlateEditorWidget *>(page))
            return plate->findChild<QStackedWidget *>(QStringLiteral("m_tableStackedWidget"))->currentWidget()
                       ->objectName()
                   == QLatin1String("m_singleAnalytePage");
        if (auto *raw = qobject_cast<RawDataWidget *>(page))
            return raw->isSingleAnalyteMode();
        if (auto *excluded = qobject_cast<ExcludedWellsWidget *>(page))
            return excluded->isSingleAnalyteMode();
        return true;
    };
    QVERIFY2(showsSingle(opened), qPrintable(opened->objectName()));
    // A results file opens on an experiment page. A template does not.
    QCOMPARE(qobject_cast<AnalyzeExperimentWidget *>(opened) != nullptr, !asTemplate);
    // Visits each tab in turn, ending on Results, and checks the box and the page each time.
    for (const char *tab : {"actionRaw_Data", "actionQC", "actionTest_Info", "actionAnalysis"}) {
        action(*window, tab)->trigger();
        QCOMPARE(window->analyteMode(), 0);
        QCOMPARE(window->filterBox()->labelText(), QStringLiteral("Analyte:"));
        QCOMPARE(window->filterBox()->filterOptions(), names);
        QVERIFY2(showsSingle(tabs->currentWidget()), tab);
    }
    QVERIFY(showsSingle(opened));

    // Switching again works on the new test as on the first.
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    QCOMPARE(window->analyteMode(), 1);
    // The page opened first follows the later switches too.
    QVERIFY(!showsSingle(opened));
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    QVERIFY(showsSingle(opened));
}

void tst_MainWindow::singleAnalyteMemoryAndEdges()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    const QStringList names = window->test()->analyteList()->currentNames();
    // At least two analytes are needed to choose the second.
    QVERIFY(names.size() >= 2);
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    auto *page = new RecordingPage(QStringLiteral("Raw Data"), {"Median"});
    tabs->addTab(page, QStringLiteral("raw"));
    tabs->setCurrentWidget(page);
    QCOMPARE(window->filterBox()->labelText(), QStringLiteral("Analyte:"));
    QCOMPARE(window->filterBox()->filterOptions(), names);
    QCOMPARE(window->filterBox()->currentFilterValue(), names.first());

    // The second analyte is chosen, then multi and back: it comes back.
    window->filterBox()->setFilterOption(names.at(1));
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    page->calls.clear();
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    QCOMPARE(window->filterBox()->currentFilterValue(), names.at(1));
    QCOMPARE(window->filterBox()->labelText(), QStringLiteral("Analyte:"));
    // The page hears the name, the mode and the chosen analyte, and then the value once more.
    QCOMPARE(page->calls, (QStringList{"name", "single", "value:" + names.at(1), "value:" + names.at(1)}));

    // The remembered position past a shortened list selects the last one.
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    CAnalytes *analytes = window->test()->analyteList();
    // Removing the second analyte while in multi-analyte mode leaves the remembered position
    // pointing past the shortened list.
    analytes->removeAt(1);
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    QCOMPARE(window->filterBox()->currentFilterValue(), analytes->currentNames().last());

    // No analyte at all: an empty value, and the position stays usable.
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    while (analytes->size() > 0)
        analytes->removeAt(0);
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    QCOMPARE(window->filterBox()->currentFilterValue(), QString());
    // The page hears an empty value.
    QCOMPARE(page->calls.last(), QStringLiteral("value:"));
}

void tst_MainWindow::analyteRename()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    CAnalytes *analytes = window->test()->analyteList();
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    auto *page = new RecordingPage(QStringLiteral("Raw Data"), {"Median"});
    tabs->addTab(page, QStringLiteral("raw"));
    tabs->setCurrentWidget(page);
    const QString first = analytes->currentNames().first();
    page->calls.clear();
    // A rename through the command reaches the box's options, its current value and the page.
    window->test()->doCommand(new RenameAnalyteCommand(first, QStringLiteral("IL-1b"), analytes->idAt(0), analytes));
    QCOMPARE(window->filterBox()->filterOptions().first(), QStringLiteral("IL-1b"));
    QCOMPARE(window->filterBox()->currentFilterValue(), QStringLiteral("IL-1b"));
    QCOMPARE(page->calls.last(), QStringLiteral("value:IL-1b"));

    // In multi-analyte mode the box keeps the page's options.
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    page->calls.clear();
    window->test()->undoStack()->undo();
    // Undoing the rename in multi-analyte mode leaves the page's options in the box. The page
    // hears nothing.
    QCOMPARE(window->filterBox()->filterOptions(), QStringList{"Median"});
    QCOMPARE(page->calls, QStringList());
}

void tst_MainWindow::viewActionsAndTabs()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    QCOMPARE(tabs->count(), 4);
    const QStringList expected = {"Results", "Raw Data", "Excluded Wells", "Test Info"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->tabText(i), expected.at(i));
        // Each tab's tool tip is its text, and each tab has an icon.
        QCOMPARE(tabs->tabToolTip(i), expected.at(i));
        QVERIFY(!tabs->tabIcon(i).isNull());
    }
    QVERIFY(action(*window, "actionAnalysis")->isChecked());
    action(*window, "actionQC")->trigger();
    // Excluded Wells is tab 2.
    QCOMPARE(tabs->currentIndex(), 2);
    QVERIFY(action(*window, "actionQC")->isChecked());
    QVERIFY(!action(*window, "actionAnalysis")->isChecked());
    // A click on the tab bar leaves the check mark where it was.
    tabs->setCurrentIndex(1);
    QVERIFY(action(*window, "actionQC")->isChecked());
    QVERIFY(!action(*window, "actionRaw_Data")->isChecked());
    // The test information page hides the page tool bar, the others show it.
    action(*window, "actionTest_Info")->trigger();
    QVERIFY(child<QToolBar>(*window, "m_actionsToolbar")->isHidden());
    action(*window, "actionRaw_Data")->trigger();
    // Raw Data shows the page tool bar again.
    QVERIFY(!child<QToolBar>(*window, "m_actionsToolbar")->isHidden());
}

// The Test Info tab is the real page: its analyte table edits the window's
// test, and Edit > Undo brings the cell back without rebuilding the table.
void tst_MainWindow::testInfoPageEditAndUndo()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    // Shown and exposed, so the mouse and key input below reaches the table.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    action(*window, "actionTest_Info")->trigger();
    auto *page = qobject_cast<QTestInfoWidget *>(tabs->currentWidget());
    QVERIFY(page);
    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    // The Test Info page offers the single value "N/A" in multi-analyte mode.
    QCOMPARE(window->filterBox()->filterOptions(), QStringList{"N/A"});

    // The header page lists the source file first.
    auto *source = page->findChild<QLineEdit *>();
    QVERIFY(source);
    // The first line edit on the page holds the test's data file path.
    QCOMPARE(source->text(), window->test()->dataFilePath());

    // Page 1 of the stacked widget holds the analyte table.
    page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
    auto *view = page->findChild<QTableView *>(QStringLiteral("m_tableView"));
    QVERIFY(qobject_cast<RenameAnalytesTableModel *>(view->model()));
    // Undo must not reset the model. The spy counts resets.
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    const QModelIndex cell = view->model()->index(0, 1);
    const QString before = cell.data().toString();
    const int stackBefore = window->test()->undoStack()->count();
    const int recordsBefore = window->test()->auditTrail()->messages().size();

    // A click, then a double click on the same cell opens its editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    // Typing replaces the selected text. Return commits it.
    QTest::keyClicks(editor, QStringLiteral("Renamed here"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on a queued call.
    QTRY_COMPARE(cell.data().toString(), QStringLiteral("Renamed here"));
    QCOMPARE(window->test()->undoStack()->count(), stackBefore + 1);
    // One command, named Rename Analyte.
    QCOMPARE(window->test()->undoStack()->undoText(), QStringLiteral("Rename Analyte"));
    // The trail holds as many messages as before.
    QCOMPARE(window->test()->auditTrail()->messages().size(), recordsBefore);

    window->undoAction()->trigger();
    QCOMPARE(cell.data().toString(), before);
    // Undo keeps the command on the stack and moves the index back by one.
    QCOMPARE(window->test()->undoStack()->count(), stackBefore + 1);
    QCOMPARE(window->test()->undoStack()->index(), stackBefore);
    // The cell came back without a model reset.
    QCOMPARE(resets.count(), 0);
}

void tst_MainWindow::undoPathsRefuseEditsMidUndo_data()
{
    QTest::addColumn<bool>("metadataKeys");
    QTest::addColumn<bool>("redo");

    QTest::newRow("Edit > Undo") << false << false;
    QTest::newRow("Edit > Redo") << false << true;
    // The last two rows press the platform's undo or redo keys in the plate description editor
    // instead of using the menu.
    QTest::newRow("description editor, undo keys") << true << false;
    QTest::newRow("description editor, redo keys") << true << true;
}

// Every way the window offers to undo or redo runs through the document's
// guarded stack: an edit that a slot pushes while a command is being undone
// or redone is refused, and the stack, document and trail end as that one
// step leaves them.
void tst_MainWindow::undoPathsRefuseEditsMidUndo()
{
    QFETCH(bool, metadataKeys);
    QFETCH(bool, redo);

    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QSharedPointer<CTest> test = window->test();
    CPlates *plates = test->plateList();
    const int plate = plates->idAt(0);
    const QString oldName = plates->at(0)->name();
    // The stack count, document text and trail before the rename. The undo rows must end on these.
    const int countBefore = test->undoStack()->count();
    const QString documentBefore = TestSupport::testText(*test);
    const QStringList trailBefore = TestSupport::trailText(*test->auditTrail());
    // A plate rename, so the undo or redo below emits the plate list's nameChanged.
    QVERIFY(test->doCommand(new QRenameDataCommand(plate, oldName, QStringLiteral("Renamed plate"), plates)));
    const QString documentAfter = TestSupport::testText(*test);
    const QStringList trailAfter = TestSupport::trailText(*test->auditTrail());
    QVERIFY(documentAfter != documentBefore);
    if (redo)
        test->undoStack()->undo();

    QPlainTextEdit *description = nullptr;
    if (metadataKeys) {
        // The plate's page, its details in the side panel, the cursor in
        // the description.
        auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
        QVERIFY(area);
        area->plateList()->selectPlate(0);
        auto *page = qobject_cast<PlateEditorWidget *>(area->stack()->currentWidget());
        QVERIFY(page);
        auto *details = page->findChild<QEditMetadataWidget *>();
        QVERIFY(details);
        page->sidePanelWidget()->setCurrentWidget(details);
        description = details->findChild<QPlainTextEdit *>(QStringLiteral("descriptionEdit"));
        QVERIFY(description);
        description->setFocus();
        // Waits until the description holds the focus, so the keys go to it.
        QTRY_VERIFY(description->hasFocus());
    }

    int attempts = 0;
    bool accepted = false;
    // Each name change during the step tries to push another command. attempts counts the tries,
    // accepted holds the last result.
    const QMetaObject::Connection connection = connect(plates, &CTestDataManager::nameChanged, this, [&](int) {
        ++attempts;
        accepted = test->doCommand(
            new QSetSampleIdCommand(plate, QStringLiteral("Intruder"), CWellLocation(QStringLiteral("H12")), plates));
    });
    // The refusal's warning must appear. QTest fails the test if the expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused the edit .*undoing or redoing")));
    if (metadataKeys) {
        // The editor takes the keys itself, before the Edit menu's shortcut.
        QSignalSpy menuUndo(window->undoAction(), &QAction::triggered);
        QSignalSpy menuRedo(window->redoAction(), &QAction::triggered);
        // The platform's first binding for the step, which must not be empty.
        const QKeySequence keys = QKeySequence::keyBindings(redo ? QKeySequence::Redo : QKeySequence::Undo).value(0);
        QVERIFY(!keys.isEmpty());
        QTest::keySequence(description, keys);
        // The editor handled the keys itself. Neither menu action fired.
        QCOMPARE(menuUndo.count() + menuRedo.count(), 0);
    } else {
        QAction *step = redo ? window->redoAction() : window->undoAction();
        QVERIFY(menu(*window, "menuEdit")->actions().contains(step));
        QVERIFY(step->isEnabled());
        step->trigger();
    }
    // Cut before the checks, so nothing more is recorded.
    disconnect(connection);

    // Exactly one attempt was made, and it was refused.
    QCOMPARE(attempts, 1);
    QVERIFY(!accepted);
    // The stack holds only the rename, with the index at the step's end.
    QCOMPARE(test->undoStack()->count(), countBefore + 1);
    QCOMPARE(test->undoStack()->index(), redo ? countBefore + 1 : countBefore);
    QCOMPARE(plates->at(0)->name(), redo ? QStringLiteral("Renamed plate") : oldName);
    QCOMPARE(TestSupport::testText(*test), redo ? documentAfter : documentBefore);
    // Document and trail are as the one step leaves them.
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), redo ? trailAfter : trailBefore);
}

// The raw-data page of a loaded test ends its side panel with the column
// chooser, keyed by "RawData" and the data source name: it lists the
// page's table of the current mode and keeps the layout under that key.
void tst_MainWindow::rawDataColumnChooser()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(!test->dataSourceName().isEmpty());
    action(*window, "actionRaw_Data")->trigger();
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    auto *page = qobject_cast<RawDataWidget *>(tabs->currentWidget());
    QVERIFY(page);
    QToolBox *panel = page->sidePanelWidget();
    // The chooser is the last item of the side panel.
    const int last = panel->count() - 1;
    QVERIFY(last >= 0);
    QCOMPARE(panel->itemText(last), QStringLiteral("Table Columns"));
    QVERIFY(!panel->itemIcon(last).isNull());
    auto *chooser = qobject_cast<QShowHideColumnWidget *>(panel->widget(last));
    QVERIFY(chooser);
    // The key is "RawData" followed by the data source name.
    const QString key = QStringLiteral("RawData") + test->dataSourceName();
    QCOMPARE(chooser->tableKey(), key);

    const auto labels = [](const QTableView *view) {
        QStringList texts;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            texts << view->model()->headerData(column, Qt::Horizontal).toString();
        return texts;
    };
    const auto listed = [](const QListWidget *list) {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    };
    auto *list = chooser->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
    auto *makeDefault = chooser->findChild<QToolButton *>(QStringLiteral("m_defaultButton"));
    QTableView *single = page->singleAnalyteView();
    // More than four columns, so hiding one leaves a visible table.
    QVERIFY(single->model()->columnCount() > 4);
    // The chooser lists the single-analyte table's headers, in order.
    QCOMPARE(listed(list), labels(single));
    QVERIFY(makeDefault->isVisible());

    const int stack = test->undoStack()->count();
    const int records = test->auditTrail()->messages().size();
    const QString first = list->item(0)->text();
    // Clicking the first item's check box hides column 0 of the table.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      TestSupport::checkBoxCenter(list, list->model()->index(0, 0)));
    QVERIFY(single->horizontalHeader()->isSectionHidden(0));
    // The default button stores the layout under the key, one setting per column.
    QTest::mouseClick(makeDefault, Qt::LeftButton);
    const QMap<QString, ColumnSetting> kept = window->userConfiguration()->getHeaderState(key);
    QCOMPARE(kept.size(), single->model()->columnCount());
    QVERIFY(kept.value(first).hidden());
    // The test shares the window's user configuration object.
    QCOMPARE(test->userConfigurationFile(), window->userConfiguration());
    // A layout is the user's, not the document's.
    QCOMPARE(test->undoStack()->count(), stack);
    QCOMPARE(test->auditTrail()->messages().size(), records);
    // The layout leaves the document unmodified.
    QVERIFY(!window->isWindowModified());

    action(*window, "actionSwitch_to_Multi_Analyte")->trigger();
    QCOMPARE(listed(list), labels(page->multiAnalyteView()));
    // In multi-analyte mode the chooser lists the other table, and the default button is hidden.
    QVERIFY(!makeDefault->isVisible());
    action(*window, "actionSwitch_to_Single_Analyte")->trigger();
    QCOMPARE(listed(list), labels(single));
    QVERIFY(makeDefault->isVisible());
}

// A page's export runs under the window's runner: while it writes, the
// window takes no edits, menus or files (the document cannot change), its
// progress dialog is the window's, and afterwards all is as before.
void tst_MainWindow::exportHoldsTheWindow()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSharedPointer<CTest> test = window->test();
    // The text report's column option is set to all columns before the export.
    window->userConfiguration()->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY,
                                                       CUserConfigurationFile::AllColumns);
    action(*window, "actionRaw_Data")->trigger();
    auto *tabs = child<QTabWidget>(*window, "m_analysisWorkspace");
    auto *page = qobject_cast<RawDataWidget *>(tabs->currentWidget());
    QVERIFY(page);
    const int commands = test->undoStack()->count();
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("raw.csv"));
    // The file dialog's answer. The export writes here.
    prompts.answerSaveFileName(target);
    // Catches the URLs opened on the desktop. The export opens its file once written.
    TestSupport::OpenedUrls desktop;

    const QUrl other = fileUrl(QStringLiteral("Other test.quorin"));
    m_fixture->policy()->setFile(other, fullTestBytes());
    bool held = false;
    // This runs while the export's progress dialog is up, so everything checked in it holds
    // mid-export.
    prompts.answerProgress([&](QProgressDialog *dialog) {
        QCOMPARE(dialog->parentWidget(), window.get());
        QVERIFY(window->isLoading());
        QVERIFY(!window->menuBar()->isEnabled());
        QVERIFY(!tabs->isEnabled());
        // Another file does not come in under the export.
        QVERIFY(!window->openFile(other));
        QCOMPARE(window->test(), test);
        held = true;
    });
    // The raw-data page's own export action.
    page->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"))->trigger();

    QVERIFY(held);
    // Every queued answer was used.
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(target)});
    QVERIFY(!window->isLoading());
    QVERIFY(window->menuBar()->isEnabled());
    QVERIFY(tabs->isEnabled());
    QCOMPARE(window->test(), test);
    // The export added no command.
    QCOMPARE(test->undoStack()->count(), commands);
}

namespace {

// The analysis page's experiment, as the Results tab opens on it.
AnalyzeExperimentWidget *experimentPage(const MainWorkspace &window)
{
    // Null when the current tab is not the analysis area or it shows another page.
    auto *area = qobject_cast<ResultsWidget *>(child<QTabWidget>(window, "m_analysisWorkspace")->currentWidget());
    return area ? qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget()) : nullptr;
}

} // namespace

// "Import External Curve..." reads its file as long work of the window: the
// window refuses to close meanwhile, and a lock asked for waits for the end
// of the read instead of hiding the dialog under it; it comes once the read
// ended.
void tst_MainWindow::dialogReadHoldsTheWindow()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    window->show();
    AnalyzeExperimentWidget *page = experimentPage(*window);
    QVERIFY(page);
    const QUrl source = fileUrl(QStringLiteral("Source.quorin"));
    m_fixture->policy()->setFile(source, fullTestBytes());
    m_fixture->policy()->setOpenFileAnswer(source);
    // Clears what earlier steps recorded, so the checks count only the import's requests.
    prompts.clear();

    bool loading = false;
    bool closeAccepted = true;
    bool lockedDuringRead = true;
    bool dialogShownDuringRead = false;
    bool lockedWhenReadEnded = false;
    QString readName;
    // The import dialog's run: queue the read's progress answer, then click the dialog's open
    // button.
    prompts.answerExec([&](QDialog *dialog) {
        // Runs while the read is under way: try to close and lock, and see the dialog still shown.
        prompts.answerProgress([&](QProgressDialog *) {
            loading = window->isLoading();
            QCloseEvent close;
            QCoreApplication::sendEvent(window.get(), &close);
            closeAccepted = close.isAccepted();
            window->on_actionLock_Workspace_triggered();
            lockedDuringRead = window->isLocked();
            dialogShownDuringRead = dialog->isVisible();
        });
        // The click returns only when the read has ended.
        dialog->findChild<QPushButton *>(QStringLiteral("m_openRawDataFileBtn"))->click();
        // The deferred lock has come by the time the click returns.
        lockedWhenReadEnded = window->isLocked();
        readName = dialog->findChild<QLineEdit *>(QStringLiteral("m_rawDataFileEdit"))->text();
    });
    // The unlock dialog, once the read ended.
    prompts.answerExec(int(QDialog::Rejected));
    // The experiment page's action runs the import dialog, which the exec answer above drives.
    page->findChild<QAction *>(QStringLiteral("actionImport_External_Curve"))->trigger();

    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.progressLabels(), QStringList{QStringLiteral("Opening Source.quorin...")});
    QVERIFY(loading);
    QVERIFY(!closeAccepted);
    QVERIFY(!lockedDuringRead);
    QVERIFY(dialogShownDuringRead);
    QVERIFY(lockedWhenReadEnded);
    QCOMPARE(readName, QStringLiteral("Source.quorin"));
    QCOMPARE(prompts.messageTitles(), QStringList());
    const QList<ScriptedPrompts::Request> dialogs = prompts.requestsOf(ScriptedPrompts::Kind::Exec);
    QCOMPARE(dialogs.size(), 2);
    // The import dialog first, then the login dialog of the deferred lock.
    QCOMPARE(dialogs.at(0).dialogClass, QStringLiteral("ImportStandardCurveDialog"));
    QCOMPARE(dialogs.at(1).dialogClass, QStringLiteral("QLoginDialog"));
    QVERIFY(!window->isLoading());
    QVERIFY(window->isLocked());
}

// The application told to quit while the PDF export still has chart
// pictures to draw on the GUI thread: the application's event loop ends (on
// the old runner the GUI thread and the work waited for each other for
// good), nothing is opened or said, and the file at the target keeps every
// byte with nothing left beside it.
void tst_MainWindow::quitDuringExport()
{
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    window->show();
    AnalyzeExperimentWidget *page = experimentPage(*window);
    QVERIFY(page);
    CUserConfigurationFile *settings = window->userConfiguration().data();
    // Set so that the export asks nothing but the replace question, as the title check below
    // expects.
    settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, false);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report.pdf"));
    const QByteArray before("the report as it was\n");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    prompts.answerSaveFileName(target);
    // Yes, replace the existing report.
    prompts.answerMessage(QMessageBox::Yes); // replace it
    TestSupport::OpenedUrls desktop;
    bool quitAsked = false;
    prompts.answerProgress([&](QProgressDialog *dialog) {
        auto *bar = dialog->findChild<QProgressBar *>();
        QVERIFY(bar);
        // After the first step (the tables), before the pictures: as the
        // desktop's quit comes, from the event loop, once the windows agreed.
        connect(bar, &QProgressBar::valueChanged, dialog, [&quitAsked](int value) {
            // Value 0 comes before the first step ends. The flag sends the quit only once.
            if (value < 1 || quitAsked)
                return;
            quitAsked = true;
            // Posted to the application, so exit runs from the event loop, not inside the bar's
            // signal.
            QTimer::singleShot(0, QCoreApplication::instance(), []() { QCoreApplication::exit(0); });
        });
    });
    // The export starts from the event loop that exec below runs, so that loop is the one the quit
    // ends.
    QTimer::singleShot(0, page, [page]() {
        page->findChild<QAction *>(QStringLiteral("actionExport_to_PDF"))->trigger();
    });
    // exec returns with 0 once the quit ends it.
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(quitAsked);
    QCOMPARE(prompts.pendingAnswers(), 0);
    // Only the question whether to replace the old report.
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Save As")});
    // Nothing was opened on the desktop.
    QVERIFY(desktop.urls.isEmpty());
    QVERIFY(!window->isLoading());
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("report.pdf")});
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
}

void tst_MainWindow::filterShortcut()
{
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // No test: the analyte tool bar is hidden and Ctrl+K does nothing.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    // Ctrl+K gives the box no focus while there is no test.
    QVERIFY(!window->filterBox()->findChild<QComboBox *>()->hasFocus());

    const QUrl url = fileUrl(QStringLiteral("Full test.quorin"));
    m_fixture->policy()->setFile(url, fullTestBytes());
    QVERIFY(window->openFile(url));
    // Made active so the shortcut reaches the window.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    auto *combo = window->filterBox()->findChild<QComboBox *>();
    QTRY_VERIFY(combo->hasFocus());
    // The focused box's whole text is selected.
    QCOMPARE(combo->lineEdit()->selectedText(), combo->currentText());
    // Yes answers the close question.
    prompts.answerMessage(QMessageBox::Yes);
    QVERIFY(window->okayToCloseCurrentFile());
}

namespace {
} // namespace

void tst_MainWindow::helpOpensTheLocalPage()
{
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    TestSupport::OpenedUrls catcher;
    action(*window, "actionVordane_Help")->trigger();
    // One URL: the local page Help/Default.htm under the application's folder.
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
                                                            + QStringLiteral("/Help/Default.htm"))});
}

// The help page names the keys the menus show on this platform (Redo is
// not Ctrl+Y everywhere).
void tst_MainWindow::helpNamesTheMenuKeys()
{
    // The help page is read from the source tree, relative to the test data folder.
    QFile help(TestSupport::testDataPath(QStringLiteral("/../../app/workspace/Help/Default.htm")));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    ScriptedPrompts prompts;
    auto window = openFullTest(prompts);
    QVERIFY(window);
    QList<QAction *> named = {window->undoAction(), window->redoAction()};
    for (const char *name : {"actionOpen", "actionSave", "actionClose", "actionExit", "actionAnalysis",
                             "actionTest_Info", "actionSwitch_to_Single_Analyte", "actionSwitch_to_Multi_Analyte",
                             "actionEnter_Filter_Text"})
        named << action(*window, name);
    for (const QAction *entry : std::as_const(named)) {
        QVERIFY(entry && !entry->shortcut().isEmpty());
        // The key as the platform spells it in menus, for example Redo, which is not Ctrl+Y on
        // every platform.
        const QString key = entry->shortcut().toString(QKeySequence::NativeText);
        QVERIFY2(page.contains(key), qPrintable(entry->text() + QStringLiteral(": ") + key));
    }
}

void tst_MainWindow::settingsDialogsShowWithoutWaiting()
{
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // The settings dialog is shown modal without being run, so no request goes through the seam.
    action(*window, "actionUser")->trigger();
    QVERIFY(window->userSettingsDialog()->isVisible());
    QVERIFY(window->userSettingsDialog()->isModal());
    window->userSettingsDialog()->hide();
    // The instrument settings come up the same way.
    window->on_actionApplication_triggered();
    QVERIFY(window->instrumentSettingsDialog()->isVisible());
    window->instrumentSettingsDialog()->hide();
    // Shown, not run: nothing went through the prompt seam.
    QCOMPARE(prompts.requests().size(), 0);
}

void tst_MainWindow::genericPageFollowsItsEntry()
{
    const QSharedPointer<CTest> test = m_fixture->environment().makeTest();
    CPlates *plates = test->plateList();
    plates->add();
    plates->add();
    // The page follows the second plate, by id.
    const int id = plates->idAt(1);
    GenericTestDataWidget page(id, plates);
    QSignalSpy gone(&page, &GenericTestDataWidget::dataNoLongerValid);
    QCOMPARE(page.name(), plates->find(id)->name());

    // Renaming another plate leaves the page's name alone.
    plates->rename(plates->idAt(0), QStringLiteral("Other"), false);
    QCOMPARE(page.name(), plates->find(id)->name());
    plates->rename(id, QStringLiteral("Mine"), false);
    // Renaming its own plate changes the page's name.
    QCOMPARE(page.name(), QStringLiteral("Mine"));

    plates->removeAt(0);
    // Removing another plate sends nothing.
    QCOMPARE(gone.count(), 0);
    // Announced while the entry is still there.
    bool present = false;
    // Checks, when the signal comes, that the entry can still be found.
    connect(&page, &GenericTestDataWidget::dataNoLongerValid, &page, [&]() { present = plates->find(id) != nullptr; });
    plates->remove(id);
    QCOMPARE(gone.count(), 1);
    QVERIFY(present);

    // Reached as the page interface through a plain widget pointer.
    QWidget *widget = &page;
    // All three ways of asking for the page interface must find it.
    QVERIFY(dynamic_cast<ToolbarListener *>(widget));
    QVERIFY(qobject_cast<ToolbarListener *>(widget));
    QVERIFY(widget->inherits("ToolbarListenerWidget"));
}

void tst_MainWindow::filterBoxRefillIsSilent()
{
    FilterComboBoxWidget box;
    QSignalSpy spy(&box, &FilterComboBoxWidget::filterValueChanged);
    box.setFilterOptions({"A", "B"});
    // Refills send no change signal. The box takes the first option of the last refill.
    box.setFilterOptions({"C", "D", "E"});
    QCOMPARE(spy.count(), 0);
    QCOMPARE(box.currentFilterValue(), QStringLiteral("C"));
    // The completer offers exactly the last refill's options.
    auto *model = qobject_cast<QStringListModel *>(box.completer()->model());
    QVERIFY(model);
    QCOMPARE(model->stringList(), (QStringList{"C", "D", "E"}));
    box.setFilterOptions({});
    // An empty refill gives an empty value, still without a signal.
    QCOMPARE(box.currentFilterValue(), QString());
    QCOMPARE(spy.count(), 0);
    // Changes by the user still go out after refills.
    box.setFilterOptions({"X", "Y"});
    box.findChild<QComboBox *>()->setCurrentIndex(1);
    // A user change after refills sends one signal carrying the new value.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Y"));
    box.clear();
    // clear() empties the options.
    QCOMPARE(box.filterOptions(), QStringList());
}

void tst_MainWindow::filterBoxSelection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expectedCurrent");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("expectedSignals");
    // Choosing another option moves the index and signals once.
    QTest::newRow("other option") << QStringList{"A", "B", "C"} << "C" << "C" << 2 << 1;
    QTest::newRow("current option") << QStringList{"A", "B"} << "A" << "A" << 0 << 0;
    // A value not in the list leaves the box on its first option, with no signal.
    QTest::newRow("not in the list") << QStringList{"A", "B"} << "Z" << "A" << 0 << 0;
    // Matching is case-sensitive, so "B" does not find "b".
    QTest::newRow("case differs") << QStringList{"A", "b"} << "B" << "A" << 0 << 0;
    // With duplicates, the first match is taken, at index 1.
    QTest::newRow("twice: the first") << QStringList{"A", "B", "B"} << "B" << "B" << 1 << 1;
}

void tst_MainWindow::filterBoxSelection()
{
    QFETCH(QStringList, options);
    QFETCH(QString, value);
    QFETCH(QString, expectedCurrent);
    QFETCH(int, expectedIndex);
    QFETCH(int, expectedSignals);
    FilterComboBoxWidget box;
    box.setFilterOptions(options);
    // The spy starts after the refill, so only setFilterOption is counted.
    QSignalSpy spy(&box, &FilterComboBoxWidget::filterValueChanged);
    box.setFilterOption(value);
    QCOMPARE(box.currentFilterValue(), expectedCurrent);
    QCOMPARE(box.findChild<QComboBox *>()->currentIndex(), expectedIndex);
    QCOMPARE(spy.count(), expectedSignals);
}

void tst_MainWindow::filterBoxRename()
{
    FilterComboBoxWidget box;
    box.setFilterOptions({"A", "B", "C"});
    box.setFilterOption(QStringLiteral("B"));
    QSignalSpy spy(&box, &FilterComboBoxWidget::filterValueChanged);
    // Renaming the current option changes the value and signals.
    box.replaceFilterOptionAt(1, QStringLiteral("B2"));
    QCOMPARE(box.currentFilterValue(), QStringLiteral("B2"));
    QCOMPARE(box.filterOptions(), (QStringList{"A", "B2", "C"}));
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("B2"));
    box.replaceFilterOptionAt(2, QStringLiteral("C2"));
    // Renaming another option leaves the value as it is.
    QCOMPARE(box.currentFilterValue(), QStringLiteral("B2"));
    QCOMPARE(box.filterOptions(), (QStringList{"A", "B2", "C2"}));
    box.replaceFilterOptionAt(7, QStringLiteral("nothing"));
    // An index past the end changes nothing.
    QCOMPARE(box.filterOptions(), (QStringList{"A", "B2", "C2"}));
}

void tst_MainWindow::aboutDialog()
{
    ScriptedPrompts prompts;
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.2"));
    auto window = m_fixture->makeWindow();
    QAboutDialog *about = window->aboutDialog();
    QVERIFY(about);
    // The version label and its value are separate labels.
    QCOMPARE(about->findChild<QLabel *>(QStringLiteral("m_versionLabel"))->text(), QStringLiteral("Version: "));
    QCOMPARE(about->findChild<QLabel *>(QStringLiteral("m_versionValue"))->text(), QStringLiteral("1.2.2"));
    // The build's own date, in the compiler's "Mmm dd yyyy" form.
    const QString built = about->findChild<QLabel *>(QStringLiteral("m_builtOnValue"))->text();
    QCOMPARE(built, QStringLiteral(" (Build 3714 ") + QString::fromLatin1(__DATE__) + QLatin1Char(')'));
    // The build date parses in the compiler's form once simplified() collapses the space that pads
    // a single-digit day.
    QVERIFY(QDate::fromString(BuildInfo::buildDate().simplified(), QStringLiteral("MMM d yyyy")).isValid());
    QVERIFY(!(about->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(about->windowModality(), Qt::ApplicationModal);

    action(*window, "actionAbout")->trigger();
    QVERIFY(about->isVisible());
    auto *link = about->findChild<QLabel *>(QStringLiteral("m_openSourceLabel"));
    // The credits link opens one credits dialog. Another link opens no second one.
    emit link->linkActivated(QStringLiteral("qrc:/html/credits.html"));
    emit link->linkActivated(QStringLiteral("anything"));
    const QList<CreditsDialog *> credits = window->findChildren<CreditsDialog *>();
    QCOMPARE(credits.size(), 1);
    QVERIFY(credits.first()->isVisible());
    // The about dialog stays shown beside the credits.
    QVERIFY(about->isVisible());
    const QString page = credits.first()->browser()->toPlainText();
    for (const char *component : {"Credits", "Qt", "LGPL", "Lato", "Open Font License", "zlib"})
        QVERIFY2(page.contains(QLatin1String(component)), component);
    about->hide();
    credits.first()->hide();
}

void tst_MainWindow::serviceModeDialog_data()
{
    QTest::addColumn<bool>("canBePermanent");
    QTest::newRow("with the check box") << true;
    QTest::newRow("without") << false;
}

void tst_MainWindow::serviceModeDialog()
{
    QFETCH(bool, canBePermanent);
    EnableServiceModeDialog dialog(canBePermanent);
    auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("m_permaCheckbox"));
    box->setChecked(true);
    // The check box shows only when the dialog may be made permanent.
    QCOMPARE(!box->isHidden(), canBePermanent);
    // isPermanent is true only where the box is offered, even though it is checked in both rows.
    QCOMPARE(dialog.isPermanent(), canBePermanent);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("m_passwordLineEdit"));
    // The password is typed masked, and password() returns what was typed.
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(edit, QStringLiteral("s3cret"));
    QCOMPARE(dialog.password(), QStringLiteral("s3cret"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Service Authentication"));
}

// The window is built in a child process (this program with the argument
// below), with a configuration that does not load: the box, then exit 1.
void tst_MainWindow::configurationErrorExits()
{
    QProcess child;
    // Output and errors are merged, so the printed box is found in one stream.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child build widgets without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // The flag main checks for before it runs the tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--configuration-error-child")});
    // Waits up to 60 s. A child that hangs fails here.
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 1.
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(output.contains("box: Configuration Error | Quorin has detected a configuration error and will now "
                             "close. You may need to reinstall the application."),
             output.constData());
    // The constructor never returned, so the line after it never printed.
    QVERIFY(!output.contains("window built"));
}

namespace {

// The child's prompt seam prints the box it is asked to show.
class PrintingPrompts : public UserPrompts
{
public:
    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton,
                                        Qt::TextFormat) override
    {
        // Prints the box's title and text, then flushes, so the parent finds the line even when
        // the process ends right after.
        std::printf("box: %s | %s\n", qPrintable(title), qPrintable(text));
        std::fflush(stdout);
        // Ok stands for the user's answer.
        return QMessageBox::Ok;
    }
};

int configurationErrorChild(int argc, char **argv)
{
    // The child has its own application object. main returns before making one.
    QApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin"));
    TestSupport::TestEnvironment environment;
    // Settings at system scope, for the organization and application names the application
    // carries.
    QSettings store(QSettings::IniFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                    QCoreApplication::applicationName());
    // Points the algorithm configuration at a file that does not exist in the environment's
    // folder.
    store.setValue(QStringLiteral("AlgorithmConfigFileLocation"), environment.folder() + QStringLiteral("/missing.json"));
    // Written out before the window reads it.
    store.sync();
    PrintingPrompts prompts;
    // Installed before the window is made, so its box prints instead of showing.
    UserPrompts::install(&prompts);
    // Constructed with the environment's policy and no file. The parent expects the process to
    // exit with code 1 before this returns.
    MainWorkspace window(environment.policy(), QString());
    std::printf("window built\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The child is chosen before the test application and QTest are set up.
    if (argc > 1 && qstrcmp(argv[1], "--configuration-error-child") == 0)
        return configurationErrorChild(argc, argv);
    QApplication application(argc, argv);
    // Fixes the DPI at 96, so pixel sizes do not depend on the screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    tst_MainWindow test;
    // Records this source's folder for QTest's test-data lookups, before qExec runs the tests.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
