/*
 * Drives the whole application through one shared MainWindowFixture, from opening a document to
 * saving it or undoing back to how it was opened. Each slot gets a document from the fixture's
 * policy under a /virtual/e2e URL, opens it in a fresh main window and acts on it with simulated
 * mouse clicks, keys, drag events and triggered actions. It then checks the document text, the
 * undo stack, the audit trail and the window's title and modified mark. ScriptedPrompts answers
 * message boxes, file-name prompts and modal dialogs from a queue and records what was asked, so
 * no dialog waits for a person. Exported files are read back by external readers and compared with
 * expected.json, which holds the instrument export's values as Python's csv module read them.
 */
#include "MainWindowFixture.h"

#include "AddExperimentCommand.h"
#include "OpenedUrls.h"
#include "QAddStandardCurveCommand.h"
#include "QGroupWellsCommand.h"
#include "XlsxReadBack.h"
#include "AnalyzeExperimentWidget.h"
#include "MultiAnalyteCurveWidget.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveTreeModel.h"
#include "QStandardCurveSeries.h"
#include "SampleGroupSeries.h"
#include "WellSeries.h"
#include "CAnalytes.h"
#include "CurveFitEditor.h"
#include "QStandardCurveTableWidget.h"
#include "CurveFittingApi.h"
#include "StandardCurve.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "DocumentDump.h"
#include "EditReplicatesDialog.h"
#include "CUserRoles.h"
#include "ExcludedWellsWidget.h"
#include "ExperimentAnalysisListWidget.h"
#include "PlateAnalysisListWidget.h"
#include "PlateEditorWidget.h"
#include "ReportOptionsDialog.h"
#include "PlateExperimentStackedWidget.h"
#include "QAuditTrail.h"
#include "QWellPlateWidget.h"
#include "RawDataWidget.h"
#include "SingleAnalyteExcludedWellsModel.h"
#include "SingleAnalyteRawDataTableModel.h"
#include "RenameAnalyteCommand.h"
#include "ResultsWidget.h"
#include "TestDocuments.h"
#include "TestSuites.h"
#include "ViewInput.h"
#include "NumberFormatter.h"
#include "PythonCsv.h"
#include "CReplicateData.h"
#include "testsupport.h"

#include <QComboBox>
#include <QProcess>
#include <QToolBox>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QLabel>
#include <QStackedWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTabWidget>

#include <QRegularExpression>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

using TestSupport::ScriptedPrompts;

// The user's round: open the full test from the Open dialog, edit, undo,
// redo, save, close the window with the questions, reopen.
class tst_EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase before every other slot and cleanupTestCase after them all; a
    // failing initTestCase stops the remaining slots from running.
    void initTestCase();
    void cleanupTestCase();
    void openEditSaveCloseReopen();
    void newTemplateSaveCancelledStaysOpen();
    void layOutTemplatePlate();
    void curveFromPlateListOptimised();
    void experimentTreesShowGeneratedNumbers();
    void rawDataAndExcludedWells();
    void analysisPagePlotAndExclusions();
    void analysisPageWithoutCurves();
    void curveFitPickedInTheEditor();
    void pdfReportOfInstrumentExport();
    void textReportsOfInstrumentExport();
    void excelWorkbooksOfInstrumentExport();

private:
    // Helpers for the close-window checks: one deletes the sandbox's settings files and the other
    // asks whether both have been written again.
    void removeSettingsFiles();
    bool settingsFilesExist() const;

    // Built once in initTestCase and released in cleanupTestCase. Every slot makes its windows
    // through it and shares its policy, its environment and the sandbox that holds the settings
    // files.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void tst_EndToEnd::initTestCase()
{
    // Turns off debug and info output of the default logging category, so the test log keeps only
    // Qt Test's own output and any warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    m_fixture = std::make_unique<MainWindowFixture>();
    // A fixture that could not be set up fails here with its own error text, and the test stops
    // before any slot uses it.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_EndToEnd::cleanupTestCase()
{
    // Destroys the fixture after the last slot, while the QApplication made in main is still
    // alive.
    m_fixture.reset();
}

void tst_EndToEnd::removeSettingsFiles()
{
    // Deletes both the user-scope and the system-scope file. QFile::remove simply returns false
    // when a file is already absent, so calling this twice does no harm.
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QFile::remove(m_fixture->environment().sandbox().filePath(scope));
}

bool tst_EndToEnd::settingsFilesExist() const
{
    // Both files must exist; a sandbox holding only one of them counts as not written.
    auto &sandbox = m_fixture->environment().sandbox();
    return QFile::exists(sandbox.filePath(QSettings::UserScope))
        && QFile::exists(sandbox.filePath(QSettings::SystemScope));
}

void tst_EndToEnd::openEditSaveCloseReopen()
{
    // Each later call goes through this policy: it holds file bytes by URL, gives the answers for
    // the Open and Save dialogs, and counts saves and logouts.
    auto policy = m_fixture->policy();
    const QSharedPointer<CTest> saved = TestSupport::buildFullTest(m_fixture->environment());
    const QString testName = QStringLiteral("Full test.quorin");
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/") + testName);
    // The bytes written here are kept under the URL. After Save they are compared with what the
    // policy then holds, to show that the save replaced them.
    policy->setFile(url, TestSupport::writeTest(saved.data(), true));
    // The names as saved, used to check the opened document and to undo back to them.
    const QStringList analyteNames = saved->analyteList()->currentNames();

    // Declared before the window, so C++ destroys it after the window; answers queued on it reach
    // every prompt the window raises.
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // Clears the recent-files list, so after the open the menu holds exactly this one file, as
    // checked below.
    window->userConfiguration()->clearRecentlyOpenedFiles();
    // The next Open dialog the program raises returns this URL without showing anything.
    policy->setOpenFileAnswer(url);
    // The full test was saved with the secure features on.
    prompts.answerMessage(QMessageBox::Yes);
    // Triggers File > Open by its object name, the way a menu click would.
    action(*window, "actionOpen")->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("File is secure")});
    // The recorded prompts are cleared so the later checks see only the messages that come after
    // the open.
    prompts.clear();

    // The Open dialog was asked with the program's filters.
    const auto requests = policy->dialogRequests();
    // The policy records every file dialog request; the last one must be the Open dialog just
    // raised.
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().caption, QStringLiteral("Open File"));
    // The first filter entry is named after the application's display name and lists every
    // extension the program opens.
    QVERIFY(requests.last().filter.startsWith(QStringLiteral("All ") + QGuiApplication::applicationDisplayName()
                                              + QStringLiteral(" files (*.quorin *.dxd *.dxt *.dxr *.csv *.xls *.xlsx)")));
    // Six ";;" separators mean seven filter entries in all.
    QCOMPARE(requests.last().filter.count(QStringLiteral(";;")), 6);

    // The window's test is a shared pointer, so it stays valid here even as the window's pages
    // change.
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    QCOMPARE(test->analyteList()->currentNames(), analyteNames);
    QCOMPARE(window->windowTitle(), testName);
    QVERIFY(!window->isWindowModified());
    // The analysis workspace shows four tabs once a document is open.
    QCOMPARE(child<QTabWidget>(*window, "m_analysisWorkspace")->count(), 4);
    // The recent-files menu is read back as text, with a separator written as "-": the opened
    // file's local path, a separator and "Clear List".
    QCOMPARE(entries(menu(*window, "menuOpen_RecentFile")),
             (QStringList{url.toLocalFile(), QStringLiteral("-"), QStringLiteral("Clear List")}));
    // Edit starts with the window's own Undo and Redo actions; the current page may add more after
    // them.
    QMenu *edit = menu(*window, "menuEdit");
    QUndoStack *stack = test->undoStack();
    // Undo and Redo, then what the current analysis page adds (the opened
    // experiment's page: Toggle Exclude).
    QCOMPARE(edit->actions().mid(0, 2), (QList<QAction *>{window->undoAction(), window->redoAction()}));
    // Separators are written as "|" so the page's part of the menu can be compared as plain text.
    QStringList pageItems;
    for (const QAction *item : edit->actions().mid(2))
        pageItems << (item->isSeparator() ? QStringLiteral("|") : item->text());
    // The list is empty when the page has not added its items; otherwise it must be exactly a
    // separator and Toggle Exclude. A failure prints the list that was found.
    QVERIFY2(pageItems.isEmpty() || pageItems == (QStringList{QStringLiteral("|"), QStringLiteral("Toggle Exclude")}),
             qPrintable(pageItems.join(QLatin1Char(','))));
    // A freshly opened document has no command to undo.
    QVERIFY(!window->undoAction()->isEnabled());

    // A real command: the title is marked and Edit names it.
    const int id = test->analyteList()->idAt(0);
    // doCommand pushes the command onto the test's undo stack; the window marks its title with
    // Qt's "[*]" placeholder while the stack is away from its clean index.
    test->doCommand(new RenameAnalyteCommand(analyteNames.first(), QStringLiteral("IL-6 renamed"), id,
                                             test->analyteList()));
    QCOMPARE(window->windowTitle(), testName + QStringLiteral("[*]"));
    QVERIFY(window->isWindowModified());
    QVERIFY(window->undoAction()->isEnabled());
    // The Undo action's text is "Undo " followed by the text of the command on top of the stack.
    QCOMPARE(window->undoAction()->text(), QStringLiteral("Undo Rename Analyte"));

    // Undo returns the stack to its clean index, so the modified mark goes and Undo is disabled
    // again.
    window->undoAction()->trigger();
    QCOMPARE(test->analyteList()->currentNames().first(), analyteNames.first());
    QVERIFY(!window->undoAction()->isEnabled());
    QVERIFY(window->redoAction()->isEnabled());
    QVERIFY(!window->isWindowModified());
    // Redo reapplies the rename; the stack index of 1 means one command is applied and none waits
    // beyond it.
    window->redoAction()->trigger();
    QCOMPARE(test->analyteList()->currentNames().first(), QStringLiteral("IL-6 renamed"));
    QCOMPARE(stack->index(), 1);

    // Save writes the file through the policy and clears the mark.
    const int savesBefore = policy->saveCalls();
    action(*window, "actionSave")->trigger();
    QCOMPARE(policy->saveCalls(), savesBefore + 1);
    // The bytes now held for the URL differ from those first served, so the save wrote the renamed
    // analyte.
    QVERIFY(policy->file(url) != TestSupport::writeTest(saved.data(), true));
    QCOMPARE(window->windowTitle(), testName);
    // A plain save of an already named file asks nothing.
    QCOMPARE(prompts.messageTitles(), QStringList());

    // Another edit, then closing the window: Cancel keeps everything and
    // writes no settings.
    test->doCommand(new RenameAnalyteCommand(QStringLiteral("IL-6 renamed"), QStringLiteral("IL-6 final"), id,
                                             test->analyteList()));
    // With the settings files gone, their presence later can only come from a close that was
    // accepted.
    removeSettingsFiles();
    const int logoutsBefore = policy->logoutCalls();
    // Cancel answers the question asked on closing a modified document.
    prompts.answerMessage(QMessageBox::Cancel);
    QCloseEvent cancelled;
    // sendEvent delivers the close event synchronously, so its accepted state can be read at once:
    // ignored means the window stays open.
    QCoreApplication::sendEvent(window.get(), &cancelled);
    QVERIFY(!cancelled.isAccepted());
    QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("Want to save your changes to ") + testName
                                                 + QStringLiteral("?")});
    // The question offers Save, Discard and Cancel.
    QCOMPARE(prompts.requests().last().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // After Cancel the window still holds the same test with the unsaved rename, and neither
    // settings nor a logout happened.
    QCOMPARE(window->test(), test);
    QCOMPARE(test->analyteList()->currentNames().first(), QStringLiteral("IL-6 final"));
    QVERIFY(!settingsFilesExist());
    QCOMPARE(policy->logoutCalls(), logoutsBefore);

    // Save: the file is written, both settings files are stored and the
    // policy logs out once.
    QVERIFY(!test->hasExternalCurves());
    prompts.clear();
    // This time Save answers the same question, so the close first writes the file and then
    // accepts.
    prompts.answerMessage(QMessageBox::Save);
    QCloseEvent accepted;
    QCoreApplication::sendEvent(window.get(), &accepted);
    QVERIFY(accepted.isAccepted());
    // One message was asked, and its title is empty: the save question. The saved file needed no
    // Save As dialog.
    QCOMPARE(prompts.messageTitles(), QStringList{QString()});
    QVERIFY(settingsFilesExist());
    QCOMPARE(policy->logoutCalls(), logoutsBefore + 1);
    // The accepted close saved the rename, so the test has nothing left unsaved.
    QVERIFY(!test->hasUnsavedChanges());
    // The window is destroyed before the fixture stores the configuration location, and only then
    // is a new window made; slots that reopen a file keep this order.
    window.reset();
    m_fixture->storeConfigurationLocation();

    // A new window finds the file in the recent list and the edits in it.
    auto reopened = m_fixture->makeWindow();
    // The recent list was stored by the close, so the new window lists the file first.
    QCOMPARE(reopened->userConfiguration()->getRecentlyOpenedFiles().value(0), url);
    QVERIFY(reopened->openFile(url));
    QVERIFY(reopened->test());
    QCOMPARE(reopened->test()->analyteList()->currentNames().first(), QStringLiteral("IL-6 final"));
    QCOMPARE(reopened->windowTitle(), testName);
    // Nothing was edited since opening, so closing is allowed and no answer needs to be queued.
    QVERIFY(reopened->okayToCloseCurrentFile());
}

void tst_EndToEnd::newTemplateSaveCancelledStaysOpen()
{
    auto policy = m_fixture->policy();
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // newTemplate gives the window an untitled template whose first analyte is named "Analyte 1",
    // as the rename below expects.
    window->newTemplate();
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    // A new template is clean until the user edits it.
    QVERIFY(!test->hasUnsavedChanges());
    // The rename makes the template modified, so closing asks the save question.
    test->doCommand(new RenameAnalyteCommand(QStringLiteral("Analyte 1"), QStringLiteral("IL-8"),
                                             test->analyteList()->idAt(0), test->analyteList()));

    // Save with a cancelled file dialog: no warning, the template stays.
    policy->setSaveFileAnswer(QUrl());
    // Save is answered, but the file dialog is then cancelled, so the close is ignored and no
    // warning follows.
    prompts.answerMessage(QMessageBox::Save);
    QCloseEvent first;
    QCoreApplication::sendEvent(window.get(), &first);
    QVERIFY(!first.isAccepted());
    // An unsaved template is called Untitled Template in the question.
    QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("Want to save your changes to Untitled Template?")});
    QCOMPARE(window->test(), test);

    // A failing write adds the warning, and the template still stays.
    prompts.clear();
    // The Save dialog now returns a real URL, but the policy makes the write fail.
    policy->setSaveFileAnswer(QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/layout.template")));
    policy->setSaveFails(true);
    prompts.answerMessage(QMessageBox::Save);
    // Answers are used in order: Save for the question, then Ok for the warning that follows the
    // failed write.
    prompts.answerMessage(QMessageBox::Ok);
    QCloseEvent second;
    QCoreApplication::sendEvent(window.get(), &second);
    QVERIFY(!second.isAccepted());
    // The question has an empty title and the warning has its own title.
    QCOMPARE(prompts.messageTitles(), (QStringList{QString(), QStringLiteral("Problem Saving File")}));
    QCOMPARE(prompts.messageTexts().last(),
             QStringLiteral("There was a problem saving the file. Please select a new file name, or close the open "
                            "file and try again."));
    QCOMPARE(window->test(), test);

    // Saved for real, it closes.
    prompts.clear();
    // With writes working again, the same Save answer leads to a save that succeeds, and the close
    // is accepted.
    policy->setSaveFails(false);
    prompts.answerMessage(QMessageBox::Save);
    QCloseEvent third;
    QCoreApplication::sendEvent(window.get(), &third);
    QVERIFY(third.isAccepted());
    // The policy now holds the file under the URL returned by the Save dialog.
    QVERIFY(policy->hasFile(QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/layout.template"))));
}

namespace {

// How long a dialog may take to show, or a page to follow a change: a limit
// on a broken program only, so generous that a busy machine or a sanitizer
// build never reaches it.
constexpr int WAIT_MS = 60000;

// What the user sees of the document after a step: the document, the undo
// stack and the audit trail.
struct Snapshot
{
    // The document as text from TestSupport::testText, compared with firstDifference so that a
    // failure shows where the two first differ.
    QString document;
    // The audit trail as lines of text, compared whole.
    QStringList trail;
    // The undo stack's index, not its count: commands undone but still on the stack are not
    // counted.
    int commands = 0;
    // The text of the last applied command; empty when the index is 0.
    QString top;
};

// Example: with the stack at index 3, commands is 3 and top is the text of command 2.
Snapshot snapshot(const CTest &test)
{
    QUndoStack *stack = test.undoStack();
    return {TestSupport::testText(test), TestSupport::trailText(*test.auditTrail()), stack->index(),
            stack->index() > 0 ? stack->text(stack->index() - 1) : QString()};
}

// Each QCOMPARE in this helper returns from the helper only, so callers must check
// QTest::currentTestFailed to stop.
void compareSnapshots(const Snapshot &actual, const Snapshot &expected)
{
    // firstDifference returns an empty string for equal texts, so the failure message shows the
    // first place where the documents part.
    QCOMPARE(TestSupport::firstDifference(actual.document, expected.document), QString());
    QCOMPARE(actual.trail, expected.trail);
    QCOMPARE(actual.commands, expected.commands);
    QCOMPARE(actual.top, expected.top);
}

// Viewport coordinates of a cell's centre. Mouse events are sent to the view's viewport, which
// uses these same coordinates.
QPoint cellCentre(QTableView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// The row of the table showing a well (row letter, column number) and, for
// the single-analyte table, the analyte in the group column's neighbour.
int tableRow(const QTableView *view, const QString &letter, int column)
{
    // Only columns 0 and 1 are read, so when a well has several rows the first of them is
    // returned; the result is -1 when no row matches.
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Column 0 holds the row letter as text and column 1 the column number, for example "A"
        // and 2 for well A2.
        if (model->index(row, 0).data().toString() == letter && model->index(row, 1).data().toInt() == column)
            return row;
    }
    return -1;
}

// One well as the file keeps it: group, replicate, sample ID and the
// per-analyte concentration and dilution.
QString wellRecord(const CTest &test, int plateId, const CWellLocation &location)
{
    // The plate id must exist in the test; find's result is used without a check.
    const CWellData well = test.plateList()->find(plateId)->wellAt(location);
    // The group type is written as its integer value, so a changed type shows up as a different
    // field.
    QStringList fields{location.toString(), well.group().name(), QString::number(int(well.group().type())),
                       QString::number(well.replicateGroup()), well.sampleID()};
    // Two fields per analyte, in the order of the analyte ids: with two analytes a record has 5 +
    // 2 × 2 = 9 fields.
    for (int id : test.analyteList()->ids()) {
        fields << TestSupport::number(well.expectedConcentration(id))
               << TestSupport::number(well.dilutionFactor(id));
    }
    // Joining with '|' turns one well into one string, so a mismatch prints the whole well at
    // once.
    return fields.join(QLatin1Char('|'));
}

// Only the first plate is read, always as 8 rows of 12, so the plate must have 96 wells.
QStringList plateRecords(const CTest &test)
{
    QStringList records;
    const int plateId = test.plateList()->idAt(0);
    // The records come row by row: the record at index row × 12 + column belongs to that well, so
    // index 13 is B2.
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 12; ++column)
            records << wellRecord(test, plateId, CWellLocation(row, column));
    }
    return records;
}

} // namespace

// A plate laid out by hand in the real window: a template opened through
// File > Open, wells grouped by mouse and keys, values typed and pasted into
// the well table, wells cleared, the group renamed in the plate list; every
// step undone with Ctrl+Z and redone with Ctrl+Y; saved, and reopened in a
// fresh window.
void tst_EndToEnd::layOutTemplatePlate()
{
    // Numbers typed into the group dialog and the well table commit once.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
    auto policy = m_fixture->policy();
    auto &environment = m_fixture->environment();

    // The template: one 96-well plate, two analytes, saved as a template.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/Layout.template"));
    {
        auto source = environment.makeTest(true);
        source->analyteList()->add(QStringLiteral("IL-6"));
        source->analyteList()->add(QStringLiteral("TNF"));
        const int plate = source->plateList()->add(QStringLiteral("Plate 1"));
        // A 96-well plate matches the 8 × 12 grid that plateRecords walks when the file is
        // compared after reopening.
        source->plateList()->changePlateSize(plate, CPlateData::Plate96);
        // saveAsTemplate takes its file name from the Save dialog, which the policy answers with
        // this URL.
        policy->setSaveFileAnswer(url);
        QVERIFY(source->saveAsTemplate());
        QVERIFY(policy->hasFile(url));
    }

    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    // The window is sized and shown, and the test waits until it is active: mouse positions need
    // visible cells, and keyboard shortcuts reach only the active window.
    window->resize(1400, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    policy->setOpenFileAnswer(url);
    action(*window, "actionOpen")->trigger();
    // A template opens without any message.
    QCOMPARE(prompts.messageTitles(), QStringList());
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    QVERIFY(test->isTemplate());
    const QList<int> analytes = test->analyteList()->ids();
    QCOMPARE(analytes.size(), 2);
    // The id of the only plate, used to read wells directly from the document.
    const int plateId = test->plateList()->idAt(0);

    // The Results tab shows the plate's editor page.
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    // The Results tab's stack shows the plate's editor page, which is named after the plate.
    QCOMPARE(area->stack()->currentWidget()->objectName(), QStringLiteral("Plate 1Quad0"));
    auto *page = qobject_cast<PlateEditorWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    auto *plateTree = area->plateList()->findChild<QTreeView *>(QStringLiteral("treeView"));
    // The tester watches the plate tree's model through every step below, until the slot ends, and
    // reports any broken model rule as a Qt Test failure.
    QAbstractItemModelTester treeTester(plateTree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Ctrl+Shift+E and Ctrl+Shift+P move between the lists; a template
    // selects no experiment.
    plateTree->setFocus();
    QTest::keyClick(plateTree, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(area->experimentList()->treeView()->hasFocus());
    QVERIFY(area->experimentList()->treeView()->selectionModel()->selectedRows().isEmpty());
    QTest::keyClick(area->experimentList()->treeView(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(plateTree->hasFocus());
    // Moving the focus between the lists does not change the page that is shown.
    QCOMPARE(area->stack()->currentWidget(), page);

    // One snapshot per step; index 0 is the document as opened, and the undo and redo loops below
    // walk this list.
    QList<Snapshot> steps{snapshot(*test)};
    QCOMPARE(steps.first().commands, 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("Layout.template"));

    // Drag A1:B6 on the map, Ctrl+D, replicates down the columns, halving
    // from 1000 for both analytes, with a blank.
    auto *map = page->findChild<QWellPlateWidget *>(QStringLiteral("m_plateMap"));
    auto *mapView = map->findChild<QTableView *>(QStringLiteral("tableView"));
    // Press on A1 and release on B6: rows 0–1 by columns 0–5, 2 × 6 = 12 wells.
    QTest::mousePress(mapView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(mapView, 0, 0));
    QTest::mouseMove(mapView->viewport(), cellCentre(mapView, 1, 5));
    QTest::mouseRelease(mapView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(mapView, 1, 5));
    QCOMPARE(map->selectedIndexes().size(), 12);
    // Ctrl+D opens the replicates dialog as a child of the map. The same dialog object is shown
    // again by Ctrl+G below, so this pointer and its child widgets are reused there.
    QTest::keyClick(mapView, Qt::Key_D, Qt::ControlModifier);
    auto *dialog = map->findChild<EditReplicatesDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog, WAIT_MS));
    // Vertical puts each pair of replicates down a column, which the check below expects.
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_VerticalRadioButton")), Qt::LeftButton);
    auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("m_ReplicateCountSpinBox"));
    // selectAll before typing replaces the spin box's value instead of adding to it.
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("2"));
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_DescendingRadioButton")), Qt::LeftButton);
    auto *factor = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("m_DilutionFactorSpinBox"));
    factor->selectAll();
    QTest::keyClicks(factor, QStringLiteral("2"));
    auto *levels = dialog->findChild<QTableView *>(QStringLiteral("m_ConcentrationsTableView"));
    // One concentration row for each of the template's two analytes.
    QCOMPARE(levels->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        levels->setCurrentIndex(levels->model()->index(row, 1));
        // edit opens the cell's editor, which takes the focus; keys then go to
        // QApplication::focusWidget.
        levels->edit(levels->currentIndex());
        auto *editor = levels->viewport()->findChild<QWidget *>();
        QVERIFY(editor);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1000"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor commits when it closes. Waiting until no QLineEdit is left on the viewport
        // means the value has reached the model.
        QTRY_VERIFY_WITH_TIMEOUT(!levels->viewport()->findChild<QLineEdit *>(), WAIT_MS);
        QCOMPARE(levels->model()->index(row, 1).data(Qt::EditRole).toDouble(), 1000.0);
    }
    auto *blank = dialog->findChild<QCheckBox *>(QStringLiteral("m_InsertBlankCheckbox"));
    // The box is clicked only when it is unchecked, since it may keep its state from an earlier
    // showing.
    if (!blank->isChecked())
        QTest::mouseClick(blank, Qt::LeftButton);
    QVERIFY(blank->isChecked());
    // The name the dialog gives the new group, read before Ok closes it.
    const QString standard = dialog->groupName();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);

    // The dialog was a window of its own: the keys go to the main window again.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Accepting the dialog pushes exactly one command.
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Create Group"));
    // Each command that is recorded adds one line to the audit trail; this one did.
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), steps.last().trail.size() + 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("Layout.template[*]"));
    QVERIFY(window->isWindowModified());
    // Worked by hand: pairs down each column, 1000 halving to the right,
    // the last pair the blank.
    const QList<double> expected = {1000, 500, 250, 125, 62.5, 0};
    for (int column = 0; column < 6; ++column) {
        for (int row = 0; row < 2; ++row) {
            const CWellData well = test->plateList()->find(plateId)->wellAt(CWellLocation(row, column));
            QCOMPARE(well.group().name(), standard);
            QCOMPARE(well.group().type(), CGroupData::StandardCurve);
            QCOMPARE(well.replicateGroup(), column + 1);
            for (int id : analytes)
                QCOMPARE(well.expectedConcentration(id), expected.at(column));
        }
    }
    steps << snapshot(*test);

    // C1, Shift+Down three times, Ctrl+G, one replicate: four unknowns.
    QTest::mouseClick(mapView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(mapView, 2, 0));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(mapView, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(map->selectedIndexes().size(), 4);
    // Ctrl+G opens the same dialog object again, so the dialog and count pointers from above still
    // work.
    QTest::keyClick(mapView, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowExposed(dialog, WAIT_MS));
    count->selectAll();
    // One replicate this time: each of the four wells becomes its own unknown.
    QTest::keyClicks(count, QStringLiteral("1"));
    const QString unknown = dialog->groupName();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(test->undoStack()->count(), 2);
    QCOMPARE(test->undoStack()->text(1), QStringLiteral("Create Group"));
    // Rows 2 to 5 of column 0 are C1 to F1.
    for (int row = 2; row < 6; ++row) {
        const CWellData well = test->plateList()->find(plateId)->wellAt(CWellLocation(row, 0));
        QCOMPARE(well.group().name(), unknown);
        QCOMPARE(well.group().type(), CGroupData::Unknown);
    }
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), steps.last().trail.size() + 1);
    steps << snapshot(*test);

    // A concentration typed into the single-analyte table.
    auto *single = page->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    QVERIFY(single && single->isVisible());
    // The row showing well A2, a standard well made above.
    const int a2 = tableRow(single, QStringLiteral("A"), 2);
    QVERIFY(a2 >= 0);
    // A single click on the table clears the map's selection, so later map shortcuts start with
    // nothing selected.
    QTest::mouseClick(single->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(single, a2, 4));
    QVERIFY(map->selectedIndexes().isEmpty());
    // A double click opens the cell's editor, which takes the focus.
    QTest::mouseDClick(single->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(single, a2, 4));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != single);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("750"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The table commits its edit on a later turn of the event loop, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(test->undoStack()->count(), 3, WAIT_MS);
    QCOMPARE(test->undoStack()->text(2), QStringLiteral("Change Expected Concentration"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), steps.last().trail.size() + 1);
    // Only the first analyte's value is checked.
    QCOMPARE(test->plateList()->find(plateId)->wellAt(CWellLocation(QStringLiteral("A2"))).expectedConcentration(
                 analytes.first()),
             750.0);
    steps << snapshot(*test);

    // Two sample IDs pasted with Ctrl+V: one command, no record.
    const int c1 = tableRow(single, QStringLiteral("C"), 1);
    const int d1 = tableRow(single, QStringLiteral("D"), 1);
    QVERIFY(c1 >= 0 && d1 >= 0);
    single->setFocus();
    single->selectionModel()->clearSelection();
    // Column 3 is the sample ID column; both cells are selected so the two pasted lines fill them
    // in row order.
    single->selectionModel()->select(single->model()->index(c1, 3), QItemSelectionModel::Select);
    single->selectionModel()->select(single->model()->index(d1, 3), QItemSelectionModel::Select);
    // Two lines for the two selected cells: C1 gets S-101 and D1 gets S-102.
    QApplication::clipboard()->setText(QStringLiteral("S-101\nS-102"));
    QTest::keyClick(single, Qt::Key_V, Qt::ControlModifier);
    // Both cells change through one command, so a single Ctrl+Z below undoes both.
    QCOMPARE(test->undoStack()->count(), 4);
    QCOMPARE(test->undoStack()->text(3), QStringLiteral("Paste Well Data"));
    // Compared with the trail taken before the paste: equal means the paste wrote nothing to it.
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), steps.last().trail);
    QCOMPARE(test->plateList()->find(plateId)->wellAt(CWellLocation(QStringLiteral("C1"))).sampleID(),
             QStringLiteral("S-101"));
    QCOMPARE(test->plateList()->find(plateId)->wellAt(CWellLocation(QStringLiteral("D1"))).sampleID(),
             QStringLiteral("S-102"));
    steps << snapshot(*test);

    // Ctrl+Shift+X on C1:C2 clears the unknown at C1.
    QTest::mouseClick(mapView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(mapView, 2, 0));
    // A click on C1 and a Shift+click on C2 select two wells. C2 belongs to no group, so only C1
    // has something to clear.
    QTest::mouseClick(mapView->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(mapView, 2, 1));
    QCOMPARE(map->selectedIndexes().size(), 2);
    QTest::keyClick(mapView, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(test->undoStack()->count(), 5);
    QCOMPARE(test->undoStack()->text(4), QStringLiteral("Clear Wells"));
    const CWellData cleared = test->plateList()->find(plateId)->wellAt(CWellLocation(QStringLiteral("C1")));
    // C1 no longer belongs to the unknown group, and its pasted sample ID is gone too.
    QVERIFY(cleared.group().name() != unknown);
    QCOMPARE(cleared.sampleID(), QString());
    steps << snapshot(*test);

    // The standard renamed in the plate list's editor.
    const QModelIndex groupRow = [&] {
        const QAbstractItemModel *model = plateTree->model();
        const QModelIndex plateRow = model->index(0, 0);
        for (int row = 0; row < model->rowCount(plateRow); ++row) {
            if (model->index(row, 0, plateRow).data().toString() == standard)
                return model->index(row, 0, plateRow);
        }
        return QModelIndex();
    }();
    QVERIFY(groupRow.isValid());
    // Clicking selects the group's row, and F2 opens the tree's line editor on it.
    QTest::mouseClick(plateTree->viewport(), Qt::LeftButton, Qt::NoModifier, plateTree->visualRect(groupRow).center());
    QTest::keyClick(plateTree, Qt::Key_F2);
    // The cast returns null when the focus widget is not a line edit, which the next check
    // catches.
    auto *nameEditor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(nameEditor);
    nameEditor->selectAll();
    QTest::keyClicks(nameEditor, QStringLiteral("Calibrators"));
    QTest::keyClick(nameEditor, Qt::Key_Return);
    // The editor commits on the next turn of the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(test->undoStack()->count(), 6, WAIT_MS);
    QCOMPARE(test->undoStack()->count(), 6);
    QCOMPARE(test->undoStack()->text(5), QStringLiteral("Rename Group"));
    // B6 is one of the standard's wells, so its group now carries the new name.
    QCOMPARE(test->plateList()->find(plateId)->wellAt(CWellLocation(QStringLiteral("B6"))).group().name(),
             QStringLiteral("Calibrators"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), steps.last().trail.size() + 1);
    steps << snapshot(*test);

    // Ctrl+Z back to the opened state, Ctrl+Y forward again, in the active
    // window (the shortcuts reach no other).
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Seven snapshots (0–6) give six Ctrl+Z presses. After each press the document must equal the
    // snapshot before that step, from 5 down to 0.
    for (int step = steps.size() - 2; step >= 0; --step) {
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        compareSnapshots(snapshot(*test), steps.at(step));
        // compareSnapshots only returns from itself on a mismatch, so this check stops the loop at
        // the first bad step and names it.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("undo to step %1").arg(step)));
    }
    // Back at the opened state, the stack is at its clean index.
    QVERIFY(!window->isWindowModified());
    // Redo runs through the same snapshots the other way, from 1 to 6.
    for (int step = 1; step < steps.size(); ++step) {
        QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
        compareSnapshots(snapshot(*test), steps.at(step));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("redo to step %1").arg(step)));
    }

    // File > Save, then the file in a fresh window: well by well (the file
    // keeps a plate's groups in well order, the live test in creation
    // order) and the trail.
    const QStringList wellsBefore = plateRecords(*test);
    const QStringList trailBefore = TestSupport::trailText(*test->auditTrail());
    const int savesBefore = policy->saveCalls();
    action(*window, "actionSave")->trigger();
    QCOMPARE(policy->saveCalls(), savesBefore + 1);
    QVERIFY(!window->isWindowModified());
    QCOMPARE(prompts.messageTitles(), QStringList());
    // The window is destroyed before storing the configuration location, as when a window is
    // closed.
    window.reset();
    m_fixture->storeConfigurationLocation();

    auto reopened = m_fixture->makeWindow();
    // openFile opens the URL directly, with no Open dialog.
    QVERIFY(reopened->openFile(url));
    const QSharedPointer<CTest> loaded = reopened->test();
    QVERIFY(loaded);
    QCOMPARE(loaded->analyteList()->ids().size(), 2);
    const QStringList wellsAfter = plateRecords(*loaded);
    // Compared one well at a time, so a failure names the well whose record differs.
    for (int i = 0; i < wellsBefore.size(); ++i)
        QCOMPARE(wellsAfter.at(i), wellsBefore.at(i));
    // The saved file keeps the audit trail with the same lines.
    QCOMPARE(TestSupport::trailText(*loaded->auditTrail()), trailBefore);
}

namespace {

// What Python's csv module read from the instrument export
// tests/data/xponent/allotropy_example01.csv into expected.json: the
// analytes in the file's order and each well's medians, as the file writes
// them.
struct ExportReference
{
    // Served to the program as the export's file content.
    QByteArray bytes; // the export itself
    // Analyte names in the file's column order; the index of a name selects its median in each
    // well's list.
    QStringList analytes;
    // Well name, such as "A1", mapped to its median strings in the order of analytes.
    QHash<QString, QStringList> medians;

    double median(const QString &well, const QString &analyte) const
    {
        // Example: with analytes ["X", "Y"] and medians["A1"] = ["10", "20"], median("A1", "Y") is
        // 20. An unknown well or analyte yields an empty string, which converts to 0.0.
        return medians.value(well).value(analytes.indexOf(analyte)).toDouble();
    }
};

bool readExportReference(ExportReference *reference)
{
    const QString folder = TestSupport::testDataPath(QStringLiteral("/xponent/"));
    QFile csv(folder + QStringLiteral("allotropy_example01.csv"));
    QFile json(folder + QStringLiteral("expected.json"));
    // Either file failing to open makes the whole read fail.
    if (!csv.open(QIODevice::ReadOnly) || !json.open(QIODevice::ReadOnly))
        return false;
    // Only the object under the export's file name is read. Malformed JSON or a missing key gives
    // an empty object, so the size check below fails.
    const QJsonObject expected =
        QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("allotropy_example01.csv")).toObject();
    reference->bytes = csv.readAll();
    reference->analytes = expected.value(QStringLiteral("analytes")).toVariant().toStringList();
    // One entry per well; a well named twice keeps its last medians.
    for (const QJsonValue &well : expected.value(QStringLiteral("wells")).toArray())
        reference->medians.insert(well.toObject().value(QStringLiteral("well")).toString(),
                                  well.toObject().value(QStringLiteral("median")).toVariant().toStringList());
    // Valid only with exactly 96 wells and at least one analyte.
    return reference->medians.size() == 96 && !reference->analytes.isEmpty();
}

} // namespace

void tst_EndToEnd::excelWorkbooksOfInstrumentExport()
{
    // The instrument export in the window, A1:H2 grouped as a standard of
    // eight levels in duplicate and an experiment of it; the page writes
    // its workbooks in both views and laid out as plates. openpyxl reads
    // them: the sheets in order, each standard well's MFI as Python's csv
    // module reads it from the export (expected.json), and each analyte
    // sheet's chart.
    ExportReference reference;
    QVERIFY(readExportReference(&reference));
    // Each export slot serves the same bytes under its own URL.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/xlsx/allotropy_example01.csv"));
    m_fixture->policy()->setFile(url, reference.bytes);

    // Records the URLs the program asks to open; each export opens its file once it is written, as
    // the check below expects.
    TestSupport::OpenedUrls opened;
    ScriptedPrompts prompts;
    // One Ok is queued for the message raised on opening; the same file triggers it in every slot
    // that opens it.
    prompts.answerMessage(QMessageBox::Ok); // the export's edited footer fails its checksum
    auto window = m_fixture->openInWindow(url, QSize(1600, 1000));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    QCOMPARE(test->responseLabel(), QStringLiteral("MFI"));
    const int plateId = test->plateList()->idAt(0);
    QList<CWellLocation> wells;
    // A1, B1, A2, B2 … H1, H2: columns 0 and 1 of all eight rows, 16 wells.
    for (int row = 0; row < 8; ++row)
        wells << CWellLocation(row, 0) << CWellLocation(row, 1);
    // The wells are grouped by the command itself rather than through the map, and doCommand puts
    // it on the undo stack. The arguments match the dialog's values in the PDF slot: two
    // replicates across, from 1000, descending by a factor of 2.
    QVERIFY(test->doCommand(new QGroupWellsCommand(
        plateId, QStringLiteral("Std"), CGroupData::StandardCurve, wells,
        CReplicateData(2, CReplicateData::Horizontal, 1000, CReplicateData::Descending, 2, false), test)));
    CExperiments *experiments = test->experimentList();
    QVERIFY(test->doCommand(new AddExperimentCommand(experiments, CExperimentData::Quantitative)));
    // The new experiment is the last one in the list.
    const int experimentId = experiments->idAt(experiments->size() - 1);
    // Adds the Std group as the new experiment's curve.
    QVERIFY(test->doCommand(new QAddStandardCurveCommand(experimentId, experiments, QStringLiteral("Std"), true)));
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    // Shows the page with empty filter arguments.
    area->stack()->showExperimentResults(experiments->find(experimentId)->name(), QString(), QString());
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    // Two passes of the event loop let queued updates, and the updates they queue in turn, run
    // before the page is used.
    QApplication::processEvents();
    QApplication::processEvents();
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    // All columns, and no question about analytes, so each export asks only for its file name.
    settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AllColumns);
    settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, false);
    const QStringList names = test->analyteList()->currentNames();
    QVERIFY(names.size() >= 2);

    QTemporaryDir out;
    // Queues the file name for the save prompt, then triggers the page's action by its object name
    // and returns the path written.
    const auto exportThrough = [&](const char *action, const QString &name) {
        const QString path = out.filePath(name);
        prompts.answerSaveFileName(path);
        page->findChild<QAction *>(QString::fromLatin1(action))->trigger();
        return path;
    };
    // The first export is taken in the single-analyte view, the next two after switching to the
    // multi-analyte view.
    const QString single = exportThrough("actionExport_to_Excel", QStringLiteral("single.xlsx"));
    page->switchToMultiAnalyteView();
    QApplication::processEvents();
    const QString multi = exportThrough("actionExport_to_Excel", QStringLiteral("multi.xlsx"));
    const QString plates = exportThrough("actionExport_to_Plate_Formatted_File", QStringLiteral("plates.xlsx"));
    // Each queued file name was used, so each export asked for exactly one.
    QCOMPARE(prompts.pendingAnswers(), 0);
    // At most one box: the message from opening the file.
    QVERIFY(prompts.messageTitles().size() <= 1);
    // The three workbooks were opened in the order they were written.
    QCOMPARE(opened.urls, (QList<QUrl> {QUrl::fromLocalFile(single), QUrl::fromLocalFile(multi),
                                     QUrl::fromLocalFile(plates)}));

    TestSupport::XlsxReadBack book;
    QString error;
    QVERIFY2(book.load(single, &error), qPrintable(error));
    // A Summary sheet and then one sheet per analyte, in the test's analyte order.
    QCOMPARE(book.sheetNames(), QStringList {QStringLiteral("Summary")} + names);
    // One chart a sheet: the curve, without sample groups.
    int anchors = 0;
    // Each drawing part lists one anchor per chart, so counting "<xdr:from>" across all drawing
    // parts counts the charts in the workbook.
    for (const QString &part : TestSupport::zipNames(single)) {
        if (part.startsWith(QLatin1String("xl/drawings/drawing")) && part.endsWith(QLatin1String(".xml")))
            anchors += int(QString::fromUtf8(TestSupport::zipPart(single, part)).count(QLatin1String("<xdr:from>")));
    }
    // One chart per analyte sheet and none on Summary.
    QCOMPARE(anchors, int(names.size()));
    QVERIFY2(book.load(multi, &error), qPrintable(error));
    // The multi-analyte workbook has a fixed list of sheets, in this order.
    QCOMPARE(book.sheetNames(),
             (QStringList {"Summary", "Expected", "MFI", "Avg. MFI", "MFI CV", "MFI SD", "Result", "Avg. Result",
                           "Recovery", "Avg. Recovery", "Result CV", "Result SD", "Messages", "Curve Data",
                           "Analytes", "Excluded Wells"}));
    // Each standard well's MFI on the "MFI" sheet, by the column titled
    // "Location" and the analytes' columns.
    const QString sheet = QStringLiteral("MFI");
    int headerRow = -1;
    QHash<QString, int> columnOf;
    // From the cell reading "Location" on, each cell of the same row maps its text to its column,
    // giving the analyte columns by name.
    for (const QJsonValue &each : book.cells(sheet)) {
        const QJsonObject cell = each.toObject();
        const int row = cell.value(QStringLiteral("row")).toInt();
        if (cell.value(QStringLiteral("value")).toString() == QLatin1String("Location"))
            headerRow = row;
        if (headerRow >= 0 && row == headerRow)
            columnOf.insert(cell.value(QStringLiteral("value")).toString(), cell.value(QStringLiteral("col")).toInt());
    }
    QVERIFY(headerRow >= 0);
    int compared = 0;
    // Rows after the header are read until the first row with an empty Location.
    for (int row = headerRow + 1; !book.text(sheet, row, columnOf.value(QStringLiteral("Location"))).isEmpty();
         ++row) {
        const QString well = book.text(sheet, row, columnOf.value(QStringLiteral("Location")));
        QVERIFY2(reference.medians.contains(well), qPrintable(well));
        for (const QString &analyte : names) {
            QVERIFY2(columnOf.contains(analyte), qPrintable(analyte));
            const double fromFile = reference.median(well, analyte);
            const QJsonObject cell = book.cell(sheet, row, columnOf.value(analyte));
            // Type "n" is openpyxl's code for a number cell, so the MFI was written as a number
            // rather than as text.
            QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
            // Exact equality: the workbook must carry the file's median unchanged.
            QCOMPARE(cell.value(QStringLiteral("value")).toDouble(), fromFile);
            ++compared;
        }
    }
    // The 16 standard wells times every analyte, so no well or analyte was skipped.
    QCOMPARE(compared, 16 * int(names.size()));
    QVERIFY2(book.load(plates, &error), qPrintable(error));
    // The plate-formatted workbook has its own list of sheets.
    QCOMPARE(book.sheetNames(),
             (QStringList {"Expected", "Result", "MFI", "Recovery", "Curve Data", "Analytes"}));
}

void tst_EndToEnd::curveFromPlateListOptimised()
{
    // A plate of curves with its experiments: a standard row of the plate
    // list dropped on a new experiment becomes its curve, which is shown and
    // optimised from its menu; undo goes back to the file as opened.
    auto policy = m_fixture->policy();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/Curves.quorin"));
    // serve writes the plate of curves to the URL; an empty return means success, otherwise it is
    // the error shown.
    const QString served = TestSupport::CurvePlate::serve(m_fixture->environment(), url, true);
    QVERIFY2(served.isEmpty(), qPrintable(served));

    ScriptedPrompts prompts;
    auto window = m_fixture->openInWindow(url, QSize(1400, 900));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    // The document text as opened, for comparison once every command is undone.
    const QString opened = TestSupport::testText(*test);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    QTreeView *experiments = area->experimentList()->treeView();
    // The tester watches the experiment tree's model until the slot ends.
    QAbstractItemModelTester tester(experiments->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // After the final undo the row count is checked again, to show the new experiment is gone.
    QCOMPARE(experiments->model()->rowCount(), TestSupport::CurvePlate::QUANTITATIVE_EXPERIMENTS + 1);
    // The first experiment is shown at once.
    QCOMPARE(area->stack()->currentWidget()->objectName(),
             QStringLiteral("Results View: ") + TestSupport::CurvePlate::experimentName(0));

    // The action appends a new experiment, which appears as the tree's last row.
    area->experimentList()->findChild<QAction *>(QStringLiteral("actionCreate_New_Experiment"))->trigger();
    const int row = experiments->model()->rowCount() - 1;
    const QModelIndex added = experiments->model()->index(row, 0);
    const QString name = added.data().toString();
    // Tree rows follow the experiment list, so the new row names the list's entry at the same
    // index.
    QCOMPARE(test->experimentList()->at(row)->name(), name);

    // The plate list's own drag of the standard's row.
    auto *plates = area->plateList()->findChild<QTreeView *>(QStringLiteral("treeView"));
    const QString standard = TestSupport::CurvePlate::groupName(1);
    QModelIndex group;
    // treePaths gives one "/"-joined path per row. The last path ending with the standard's name
    // is taken.
    for (const QString &path : TestSupport::treePaths(*plates->model())) {
        if (path.endsWith(QLatin1Char('/') + standard))
            group = TestSupport::indexAtPath(*plates->model(), path);
    }
    QVERIFY(group.isValid());
    // mimeData returns an object that the caller owns, so it is kept in a unique_ptr for the three
    // events below.
    std::unique_ptr<QMimeData> data(plates->model()->mimeData({group}));
    // The new row is the last of a long list.
    experiments->scrollTo(added);
    const QPoint point = experiments->visualRect(added).center();
    // Enter, move and drop events are sent straight to the viewport, so no platform drag loop
    // runs; the move is accepted only when the view would take the drop.
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(experiments->viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(experiments->viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(experiments->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    // The dropped standard shows as a child row of the new experiment.
    const QModelIndex curve = TestSupport::indexAtPath(*experiments->model(), name + QLatin1Char('/') + standard);
    QVERIFY(curve.isValid());
    // The drop pushed one Add Standard Curve command.
    QCOMPARE(test->undoStack()->text(test->undoStack()->count() - 1), QStringLiteral("Add Standard Curve"));

    // Choosing the curve shows its experiment's page.
    experiments->scrollTo(curve);
    // Clicking the curve's row switches the stack to its experiment's page.
    QTest::mouseClick(experiments->viewport(), Qt::LeftButton, Qt::NoModifier, experiments->visualRect(curve).center());
    QCOMPARE(area->stack()->currentWidget()->objectName(), QStringLiteral("Results View: ") + name);

    // The stack's count before optimising; the optimise must add exactly one command after it.
    const int steps = test->undoStack()->count();
    TestSupport::rightClick(experiments, curve);
    // The context menu opens asynchronously, so the test waits for it before choosing.
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::activeMenu(), WAIT_MS);
    TestSupport::choose({QStringLiteral("Optimize"), QStringLiteral("Only optimize curve fit")});
    // choose reports its own failures through Qt Test; returning here avoids pressing keys with no
    // menu open.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(test->undoStack()->count(), steps + 1);
    QCOMPARE(test->undoStack()->text(steps), QStringLiteral("Optimize Curve Fit"));
    QCOMPARE(prompts.messageTitles(), QStringList());

    // Ctrl+Z for each step: back to the document as it was opened.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // One Ctrl+Z per command on the stack, which brings the index to 0.
    for (int step = 0; step < steps + 1; ++step)
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(test->undoStack()->index(), 0);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened), QString());
    QCOMPARE(experiments->model()->rowCount(), TestSupport::CurvePlate::QUANTITATIVE_EXPERIMENTS + 1);
    QVERIFY(!window->isWindowModified());
}

void tst_EndToEnd::rawDataAndExcludedWells()
{
    // An instrument export opened in the window: the Raw Data tab lists every
    // well and analyte with the file's medians and counts (read independently
    // by Python's csv module into expected.json); a well excluded by its box
    // shows on the Excluded Wells tab, "Restore All" empties it, and two
    // Ctrl+Z give the opened document back.
    const QString folder = TestSupport::testDataPath(QStringLiteral("/xponent/"));
    QFile csv(folder + QStringLiteral("allotropy_example01.csv"));
    // The export's raw bytes and the expected values read from the same file by Python.
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QFile json(folder + QStringLiteral("expected.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject expected =
        QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("allotropy_example01.csv")).toObject();
    QVERIFY(!expected.isEmpty());
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/allotropy_example01.csv"));
    // The policy serves the export's bytes under this URL.
    m_fixture->policy()->setFile(url, csv.readAll());

    ScriptedPrompts prompts;
    // Ok for the one message raised on opening this export.
    prompts.answerMessage(QMessageBox::Ok);
    auto window = m_fixture->openInWindow(url, QSize(1400, 900));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    // The document text as opened, for comparison after the two undos.
    const QString opened = TestSupport::testText(*test);

    // The action switches the window's current tab to the Raw Data page.
    window->findChild<QAction *>(QStringLiteral("actionRaw_Data"))->trigger();
    auto *rawData = qobject_cast<RawDataWidget *>(window->currentTab());
    QVERIFY(rawData);
    QApplication::processEvents();
    QApplication::processEvents();
    // The single-analyte model holds one row for each pair of well and analyte.
    SingleAnalyteRawDataTableModel *model = rawData->singleAnalyteModel();
    QAbstractItemModelTester tester(rawData->singleAnalyteView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QJsonArray analytes = expected.value(QStringLiteral("analytes")).toArray();
    const QJsonArray wells = expected.value(QStringLiteral("wells")).toArray();
    QCOMPARE(analytes.size(), 21);
    QCOMPARE(wells.size(), 96);
    QCOMPARE(test->analyteList()->size(), 21);
    // 96 wells × 21 analytes = 2016 rows.
    QCOMPARE(model->rowCount(), 96 * 21);
    int mfi = -1;
    int count = -1;
    int location = -1;
    // Columns are found by their header text rather than by position; each must be present.
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        mfi = title == QStringLiteral("MFI") ? column : mfi;
        count = title == QStringLiteral("Count") ? column : count;
        location = title == QStringLiteral("Location") ? column : location;
    }
    QVERIFY(mfi >= 0 && count >= 0 && location >= 0);
    QHash<QString, QJsonObject> wellByName;
    // Indexes the expected wells by name for lookup row by row.
    for (const QJsonValue &well : wells)
        wellByName.insert(well.toObject().value(QStringLiteral("well")).toString(), well.toObject());
    QSet<QString> seen;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, location).data().toString();
        const QJsonObject well = wellByName.value(name);
        QVERIFY2(!well.isEmpty(), qPrintable(name));
        // The row's analyte is read through a custom role on column 0, not as display text.
        const QString analyte = model->index(row, 0).data(CUserRoles::AnalyteNameRole).toString();
        // The JSON's per-well arrays are indexed by the analyte's position in the test's list, so
        // this relies on the import keeping the file's analyte order.
        const int a = test->analyteList()->currentNames().indexOf(analyte);
        QVERIFY2(a >= 0, qPrintable(analyte));
        QCOMPARE(model->index(row, mfi).data().toDouble(),
                 well.value(QStringLiteral("median")).toArray().at(a).toString().toDouble());
        QCOMPARE(model->index(row, count).data().toDouble(),
                 well.value(QStringLiteral("count")).toArray().at(a).toString().toDouble());
        seen.insert(name + QLatin1Char('/') + analyte);
    }
    // With 2016 rows and 2016 distinct pairs, each well and analyte appears exactly once.
    QCOMPARE(seen.size(), 96 * 21);

    // The table shown (one analyte, the window's single-analyte mode): tick
    // the first row's box.
    QTableView *view = rawData->singleAnalyteView();
    // The box in the outlier column of the first row, whose well is recorded for the Excluded
    // Wells check.
    const QModelIndex box = view->model()->index(0, model->outlierColumn());
    const QString excludedWell = view->model()->index(0, location).data().toString();
    // checkBoxCenter gives the point inside the check box, so the click toggles it rather than
    // just selecting the cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, TestSupport::checkBoxCenter(view, box));
    QApplication::processEvents();
    // Ticking the box pushed one command.
    QCOMPARE(test->undoStack()->count(), 1);

    // The QC action switches the current tab to the Excluded Wells page.
    window->findChild<QAction *>(QStringLiteral("actionQC"))->trigger();
    auto *excluded = qobject_cast<ExcludedWellsWidget *>(window->currentTab());
    QVERIFY(excluded);
    QApplication::processEvents();
    QApplication::processEvents();
    // Reads whichever view the page shows in its current mode.
    QTableView *shown = excluded->isSingleAnalyteMode() ? excluded->singleAnalyteView() : excluded->multiAnalyteView();
    QVERIFY(shown->isVisible());
    QAbstractItemModelTester excludedTester(shown->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(shown->model()->rowCount() >= 1);
    // Column 1 of the first row names the excluded well.
    QCOMPARE(shown->model()->index(0, 1).data().toString(), excludedWell);
    // Restore All empties the list with a second command.
    excluded->findChild<QAction *>(QStringLiteral("actionRestore_All"))->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
    QCOMPARE(shown->model()->rowCount(), 0);
    QCOMPARE(test->undoStack()->count(), 2);

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Two Ctrl+Z presses undo Restore All and then the exclusion.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(test->undoStack()->index(), 0);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened), QString());
}

namespace {

// The top-level row of a results view whose first well and analyte are
// given, on the standard.
QModelIndex resultsRow(const QAbstractItemModel &model, const QString &well, const QString &analyte,
                       const QString &standard)
{
    // A top row matches when its first child's column 2 holds the well and the top row's columns 4
    // and 8 hold the analyte and the standard; the first match is returned.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        if (model.index(0, 2, top).data().toString() == well && model.index(row, 4).data().toString() == analyte &&
            model.index(row, 8).data().toString() == standard)
            return top;
    }
    // Invalid when nothing matches, which callers check.
    return QModelIndex();
}

} // namespace

void tst_EndToEnd::experimentTreesShowGeneratedNumbers()
{
    // The measured plate of curves with its experiments: the first page's
    // trees read an unknown back at the concentration it was generated at;
    // a standard replicate excluded through the tree changes the numbers as
    // the adapter says, and Ctrl+Z brings them back.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/MeasuredCurves.quorin"));
    // serveMeasured writes the measured plate to the URL; an empty return means success.
    const QString served = TestSupport::CurvePlate::serveMeasured(m_fixture->environment(), url);
    QVERIFY2(served.isEmpty(), qPrintable(served));
    ScriptedPrompts prompts;
    auto window = m_fixture->openInWindow(url, QSize(1600, 1000));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    // The page shown on opening is that of the first experiment.
    QCOMPARE(page->objectName(), QStringLiteral("Results View: ") + TestSupport::CurvePlate::experimentName(0));
    auto *view = qobject_cast<QTreeView *>(page->singleAnalyteTreeView());
    QVERIFY(view && view->isVisible());
    QAbstractItemModel &single = *view->model();
    QAbstractItemModel &multi = *page->multiAnalyteTreeView()->model();
    // Testers on both trees' models, active until the slot ends.
    QAbstractItemModelTester singleTester(&single, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester multiTester(&multi, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // I4 is a "Samples" well read on curve 0 (its column 3 modulo 3), the
    // curve this experiment pairs the samples with; it was generated at
    // 0.3 * 1.6^((8 + 3) mod 16).
    const QString well = QStringLiteral("I4");
    const QString standard = TestSupport::CurvePlate::groupName(0);
    // 1.6^11 ≈ 175.92, so the sample was generated at about 0.3 × 175.92 ≈ 52.78.
    const double generated = 0.3 * std::pow(1.6, 11);
    const QList<int> analytes = test->analyteList()->ids();
    const QString analyte = test->analyteList()->at(0)->name();
    // The top row whose first child is I4, for the first analyte on standard 0.
    QModelIndex sample = resultsRow(single, well, analyte, standard);
    QVERIFY(sample.isValid());
    // Noise-free standards: the sample reads back at its own concentration
    // (the exact check is against the adapter below).
    const double tolerance = 0.01;
    QString message;
    // Column 10 holds the sample's result, read as a number and compared within the tolerance.
    QVERIFY2(TestSupport::fuzzyCompare(sample.siblingAtColumn(10).data().toDouble(), generated, tolerance, 0, &message),
             qPrintable(message));
    // The multi tree's "Result" row of the same well, every analyte.
    QModelIndex multiResult;
    for (int row = 0; row < multi.rowCount(); ++row) {
        const QModelIndex top = multi.index(row, 0);
        // The multi tree has one top row per statistic for each well; the one whose StatisticRole
        // is "Result" is kept.
        if (multi.index(0, 2, top).data().toString() == well && top.data(CUserRoles::StatisticRole) == "Result")
            multiResult = top;
    }
    QVERIFY(multiResult.isValid());
    // From column 6 on, the multi tree has one column per analyte, in the order of the analyte
    // ids.
    for (int a = 0; a < analytes.size(); ++a)
        QVERIFY2(TestSupport::fuzzyCompare(multiResult.siblingAtColumn(6 + a).data().toDouble(), generated, tolerance, 0,
                                           &message),
                 qPrintable(message));

    // What the adapter says of I4 on the experiment's curve now.
    CPlates *plates = test->plateList();
    const int plateId = plates->idAt(0);
    // The fit of the first experiment's first ordered standard, which the adapter needs to find
    // its curve.
    const CCurveFitMap fit = test->experimentList()->at(0)->orderedStandards().first().fit();
    // Reads the current state on each call: it finds the standard curve's id for the first
    // analyte, estimates I4's concentration through the signal processor and formats it with the
    // Result column's rule, so it compares as the tree's text.
    const auto adapterText = [&]() {
        const QString curveId = plates->standardCurve(standard, fit.curveFit(analytes.first()), analytes.first()).curveId();
        const ConcentrationEstimate estimate = test->signalProcessor()->estimateConcentration(
            plates->find(plateId)->wellAt(CWellLocation(well)), curveId, analytes.first(), true);
        return test->numberFormatter()
            .formatRuleForColumn(QStringLiteral("Result"), analytes.first())
            .formatAsString(estimate.value);
    };
    const QString before = sample.siblingAtColumn(10).data().toString();
    // Before any change, the tree's text and the adapter's formatted value must be identical.
    QCOMPARE(before, adapterText());

    // Exclude the first replicate of the second level of the standard.
    QModelIndex level = resultsRow(single, QStringLiteral("A2"), analyte, standard);
    QVERIFY(level.isValid());
    // Column 18 counts the level's replicates still in use: 2 before the exclusion.
    QCOMPARE(level.siblingAtColumn(18).data().toLongLong(), 2);
    // Expanding the level makes its replicate rows visible; the box sits in column 19 of the first
    // replicate.
    view->expand(level);
    const QModelIndex box = single.index(0, 19, level);
    view->scrollTo(box);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, TestSupport::checkBoxCenter(view, box));
    // The click's command may take effect later, so the well's outlier flag is polled.
    QTRY_VERIFY_WITH_TIMEOUT(plates->find(plateId)->wellAt(CWellLocation(QStringLiteral("A2"))).isOutlier(analytes.first()), WAIT_MS);
    QCOMPARE(test->undoStack()->text(test->undoStack()->count() - 1), QStringLiteral("Modify Outliers"));
    // The level's count falls to 1 once the replicate is excluded.
    QTRY_COMPARE_WITH_TIMEOUT(resultsRow(single, QStringLiteral("A2"), analyte, standard).siblingAtColumn(18).data().toLongLong(), 1, WAIT_MS);
    // Model indexes should not be kept across model changes, so the sample's row is looked up
    // afresh.
    sample = resultsRow(single, well, analyte, standard);
    const QString excluded = adapterText();
    // After the refit the tree shows whatever the adapter now computes, whether or not it changed.
    QCOMPARE(sample.siblingAtColumn(10).data().toString(), excluded);

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z restores the replicate: the count is back to 2 and the flag is cleared.
    QTRY_COMPARE_WITH_TIMEOUT(resultsRow(single, QStringLiteral("A2"), analyte, standard).siblingAtColumn(18).data().toLongLong(), 2, WAIT_MS);
    QVERIFY(!plates->find(plateId)->wellAt(CWellLocation(QStringLiteral("A2"))).isOutlier(analytes.first()));
    // The sample's text returns to its value before the exclusion, both in the tree and from the
    // adapter.
    QCOMPARE(resultsRow(single, well, analyte, standard).siblingAtColumn(10).data().toString(), before);
    QCOMPARE(adapterText(), before);
    QCOMPARE(prompts.messageTitles(), QStringList());
}

// Adds the class to the suites that TestSupport::runSuites in main runs. The moc output is
// included here because tst_EndToEnd, a Q_OBJECT class, is declared in this .cpp; the slot bodies
// below still belong to it.
QUORIN_TEST_SUITE(tst_EndToEnd)
#include "tst_endtoend.moc"

void tst_EndToEnd::analysisPagePlotAndExclusions()
{
    // The measured plate with its experiments: the first page plots a line
    // per curve; the multi-analyte view shows one plot per analyte; two
    // standard markers picked and O pressed exclude those wells, and the
    // fitted curve and results follow the adapter; the plot is saved as a
    // 300-dpi PNG; Ctrl+Z gives the opened document back.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/PlottedCurves.quorin"));
    // The same measured plate, served under its own URL.
    const QString served = TestSupport::CurvePlate::serveMeasured(m_fixture->environment(), url);
    QVERIFY2(served.isEmpty(), qPrintable(served));
    ScriptedPrompts prompts;
    auto window = m_fixture->openInWindow(url, QSize(1600, 1000));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    const QString opened = TestSupport::testText(*test);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    QApplication::processEvents();
    QApplication::processEvents();
    // The chart view is visible on the page once the events have been processed.
    QVERIFY(page->chartView()->isVisible());

    const CExperimentData *experiment = test->experimentList()->find(page->experimentId());
    // One plotted series per standard of the experiment, in the same count as orderedStandards.
    const QList<QSharedPointer<QStandardCurveSeries>> curves = page->chart()->curves();
    QCOMPARE(curves.size(), experiment->orderedStandards().size());
    // The analyte that the single-analyte plot shows.
    const int analyte = page->curveModel()->analyteId();
    for (const QSharedPointer<QStandardCurveSeries> &curve : curves) {
        // The line is the library's curve points.
        const StandardCurve fitted = test->plateList()->standardCurve(curve->standardGroupName(), curve->fit(), analyte);
        QVERIFY(!fitted.curvePoints().isEmpty());
        // Exact equality: the plotted line uses the library's points unchanged.
        QCOMPARE(curve->curveLine()->points(), fitted.curvePoints());
    }

    page->switchToMultiAnalyteView();
    QApplication::processEvents();
    QVERIFY(page->multiAnalyteCurveWidget()->isVisible());
    // One chart view per analyte in the multi-analyte widget.
    QCOMPARE(page->multiAnalyteCurveWidget()->findChildren<QChartView *>().size(),
             TestSupport::CurvePlate::ANALYTES);
    // Back to the single-analyte plot, where markers are picked.
    page->switchToSingleAnalyteView();
    QApplication::processEvents();

    // Two standard markers of the last curve (drawn on top), picked on the plot.
    WellSeries *markers = curves.last()->sampleGroupSeries().first()->normalSeries();
    QVERIFY(markers->count() > 4);
    // Maps a data point to chart coordinates, then to the scene, then to the view;
    // QGraphicsView::mapFromScene gives viewport coordinates, which is where the clicks go.
    const auto pixel = [page](const QPointF &value, QAbstractSeries *series) {
        return page->chartView()->mapFromScene(page->chart()->mapToScene(page->chart()->mapToPosition(value, series)));
    };
    // Markers of the last curve (drawn on top) clicked in turn (Ctrl adds) until two of
    // its wells are picked; a marker covered by another curve's is passed.
    QWidget *viewport = page->chartView()->viewport();
    // Stops after two wells of the last curve are picked or when its markers run out.
    for (int i = 0; i < markers->count() && curves.last()->selectedWells().size() < 2; ++i) {
        const int had = int(curves.last()->selectedWells().size());
        // The first click has no modifier, so it starts a new selection; later clicks hold Ctrl,
        // so they add to it.
        QTest::mouseClick(viewport, Qt::LeftButton, had == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          pixel(markers->at(i), markers));
        // A short wait lets the click's selection reach the series before it is counted.
        QTest::qWait(20);
        // When a first click picked nothing on the last curve, any selection it made elsewhere is
        // cleared, so Ctrl+clicks start from an empty selection.
        if (curves.last()->selectedWells().size() == had && had == 0)
            page->chart()->clearSelection();
    }
    QTRY_COMPARE_WITH_TIMEOUT(curves.last()->selectedWells().size(), 2, WAIT_MS);
    const QList<CWellLocation> picked = curves.last()->selectedWells();
    const QString standard = curves.last()->standardGroupName();
    const CCurveFit::FitOption fit = curves.last()->fit();
    // The curve points before the exclusion, for comparison after the undo.
    const QList<QPointF> before = test->plateList()->standardCurve(standard, fit, analyte).curvePoints();
    // O on the chart view excludes the picked wells in one command.
    QTest::keyClick(page->chartView(), Qt::Key_O);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->command(0)->text(), QStringLiteral("Modify Outliers"));
    // The plate that holds the standard's group, found from the group's name.
    const CPlateData *plate = test->plateList()->find(test->plateList()->findPlateIdForGroup(standard));
    for (const CWellLocation &well : picked)
        QVERIFY(plate->wellAt(well).isOutlier(analyte));
    // The refit leaves the two wells out: the library's fit of the
    // remaining standards is what the plot now draws.
    // (Noise-free standards may refit to the same curve.)
    const QList<QPointF> after = test->plateList()->standardCurve(standard, fit, analyte).curvePoints();
    QVERIFY(!after.isEmpty());
    QApplication::processEvents();
    QApplication::processEvents();
    // curves() is read again rather than reusing the list taken at the start.
    const QSharedPointer<QStandardCurveSeries> redrawn = page->chart()->curves().last();
    QCOMPARE(redrawn->curveLine()->points(), after);

    QTemporaryDir folder;
    // The name is given without an extension; the check below expects the program to write
    // "plot.png".
    prompts.answerSaveFileName(folder.filePath(QStringLiteral("plot")));
    const QList<QAction *> plotActions = page->findChildren<QAction *>(QStringLiteral("actionSave_Curve_Plot"));
    // Exactly one action with this object name exists on the page.
    QCOMPARE(plotActions.size(), 1);
    plotActions.first()->trigger();
    QImage saved;
    QVERIFY(saved.load(folder.filePath(QStringLiteral("plot.png")), "PNG"));
    // 300 dpi is 300 / 0.0254 ≈ 11811.02 dots per metre, which is stored as 11811.
    QCOMPARE(saved.dotsPerMeterX(), 11811);
    // The shorter side is 3600 pixels, which is 12 inches at 300 dpi.
    QCOMPARE(qMin(saved.width(), saved.height()), 3600);

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The platform's Undo key sequence undoes the one exclusion command.
    QTest::keySequence(window.get(), QKeySequence::Undo);
    // Exact equality with the opened text, and the curve points are back as they were before.
    QCOMPARE(TestSupport::testText(*test), opened);
    QCOMPARE(test->plateList()->standardCurve(standard, fit, analyte).curvePoints(), before);
    // Clears the window's modified mark before the slot ends.
    window->setWindowModified(false);
}

void tst_EndToEnd::analysisPageWithoutCurves()
{
    // An instrument export of unknowns only: its experiment page says what
    // is missing and offers no zoom, exclusion or replicate actions.
    const QString folder = TestSupport::testDataPath(QStringLiteral("/xponent/"));
    QFile csv(folder + QStringLiteral("allotropy_example01.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The same export bytes, served under a URL of their own.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/unknowns only.csv"));
    m_fixture->policy()->setFile(url, csv.readAll());
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok);
    auto window = m_fixture->openInWindow(url, QSize(1400, 900));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    CExperiments *experiments = test->experimentList();
    // When the import made no experiment, one is added straight to the list, outside the undo
    // stack.
    if (experiments->size() == 0)
        experiments->add(QStringLiteral("Unknowns"));
    area->stack()->showExperimentResults(experiments->at(0)->name(), QString(), QString());
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    QApplication::processEvents();
    // The object name of the current page in the named stacked widget on the page.
    const auto shownPage = [page](const char *stack) {
        return page->findChild<QStackedWidget *>(QLatin1String(stack))->currentWidget()->objectName();
    };
    // Both the chart's and the table's stacks show their message pages instead of a plot or table.
    QCOMPARE(shownPage("m_chartStackedWidget"), QStringLiteral("m_chartMsgPage"));
    QCOMPARE(shownPage("m_tableStackedWidget"), QStringLiteral("m_tableMsgPage"));
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("m_chartMsgLabel"))->isVisible());
    // Every action named here must be disabled; a failure prints the action's name.
    for (const char *name : {"actionZoom_In", "actionZoom_Out", "actionFlag_Wells", "actionShow_Replicates",
                             "actionHide_Replicates", "actionExport_to_CSV", "actionExport_to_PDF"})
        QVERIFY2(!page->findChild<QAction *>(QLatin1String(name))->isEnabled(), name);
    // Clears the modified mark before the slot ends.
    window->setWindowModified(false);
}

void tst_EndToEnd::curveFitPickedInTheEditor()
{
    // A plate of curves with its experiments: in the first experiment's
    // "Curve Editor" panel one analyte's fit is picked in the multi-analyte
    // table by mouse and keys. Ctrl+Z gives the opened document back, Ctrl+Y
    // the fit; saved, closed and reopened, the file keeps it.
    auto policy = m_fixture->policy();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/Curve editor.quorin"));
    // The plate of curves, served under its own URL.
    const QString served = TestSupport::CurvePlate::serve(m_fixture->environment(), url, true);
    QVERIFY2(served.isEmpty(), qPrintable(served));

    ScriptedPrompts prompts;
    auto window = m_fixture->openInWindow(url, QSize(1400, 900));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    const QString opened = TestSupport::testText(*test);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);
    QWidget *page = area->stack()->currentWidget();
    QCOMPARE(page->objectName(), QStringLiteral("Results View: ") + TestSupport::CurvePlate::experimentName(0));
    // The curve editor panel is the page's QStandardCurveTableWidget, found by type.
    auto *editor = page->findChild<QStandardCurveTableWidget *>();
    QVERIFY(editor);
    auto *tools = page->findChild<QToolBox *>();
    QCOMPARE(tools->itemText(tools->indexOf(editor)), QStringLiteral("Curve Editor"));
    // The toolbox shows the editor's panel so that its table can become visible.
    tools->setCurrentWidget(editor);
    editor->switchToMultiAnalyteView();
    QApplication::processEvents();
    auto *table = editor->findChild<QTableView *>(QStringLiteral("m_multiAnalyteTable"));
    // Switching views is not immediate, so the test waits until the multi-analyte table is
    // visible.
    QTRY_VERIFY_WITH_TIMEOUT(table->isVisible(), WAIT_MS);

    const CExperiments *experiments = test->experimentList();
    const int experimentId = experiments->idAt(0);
    // The second analyte; its fit is the one changed.
    const int analyte = test->analyteList()->idAt(1);
    // The first standard's fit map before any change, used to build the expected map.
    const CCurveFitMap before = experiments->find(experimentId)->orderedStandards().first().fit();
    QCOMPARE(before.curveFit(analyte), CCurveFit::FourPL);
    // Row 1, column 1 of the table reads "4PL" before the edit.
    const QModelIndex cell = table->model()->index(1, 1);
    QCOMPARE(cell.data().toString(), QStringLiteral("4PL"));

    // A click makes the cell current, the edit key opens the fit editor,
    // typing "R" picks "Robust 4PL".
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    // The click makes the cell current, and F2 opens its editor.
    QTest::keyClick(table, Qt::Key_F2);
    CurveFitEditor *fitEditor = nullptr;
    // The table may hold several CurveFitEditor children; the last one that is not hidden is the
    // open editor.
    for (CurveFitEditor *each : table->findChildren<CurveFitEditor *>()) {
        if (!each->isHidden())
            fitEditor = each;
    }
    QVERIFY(fitEditor);
    // QComboBox's keyboard search moves to the first item starting with the typed letter.
    QTest::keyClick(fitEditor->findChild<QComboBox *>(), Qt::Key_R);
    QApplication::processEvents();
    QApplication::processEvents();

    // Only the second analyte's fit changes; every other analyte keeps its value in the expected
    // map.
    CCurveFitMap expected = before;
    expected.setCurveFit(analyte, CCurveFit::Robust4PL);
    // fitText turns both maps into text, so a failure shows every analyte's fit.
    QCOMPARE(TestSupport::fitText(experiments->find(experimentId)->orderedStandards().first().fit()),
             TestSupport::fitText(expected));
    // The edit pushed one command and added one line to the audit trail.
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Change Curve Parameters"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), 1);
    // The table's text follows the document change on a later pass of the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->index(1, 1).data().toString(), QStringLiteral("Robust 4PL"), WAIT_MS);
    QVERIFY(window->isWindowModified());

    // The shortcuts reach the window only while it is active; the closed
    // editor's popup may have taken that for a moment.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Ctrl+Z returns the document to the text it had when opened.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened), QString());
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->index(1, 1).data().toString(), QStringLiteral("4PL"), WAIT_MS);
    // Ctrl+Y brings the Robust 4PL fit back.
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(TestSupport::fitText(experiments->find(experimentId)->orderedStandards().first().fit()),
             TestSupport::fitText(expected));
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->index(1, 1).data().toString(), QStringLiteral("Robust 4PL"), WAIT_MS);

    // File > Save, close, reopen.
    action(*window, "actionSave")->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList());
    QVERIFY(!window->isWindowModified());
    // The window is destroyed before the configuration location is stored and a new window is
    // made.
    window.reset();
    m_fixture->storeConfigurationLocation();
    auto reopened = m_fixture->makeWindow();
    QVERIFY(reopened->openFile(url));
    const QSharedPointer<CTest> loaded = reopened->test();
    QVERIFY(loaded);
    const CExperiments *loadedExperiments = loaded->experimentList();
    // The reopened file carries the picked fit for the first experiment.
    QCOMPARE(TestSupport::fitText(loadedExperiments->at(0)->orderedStandards().first().fit()),
             TestSupport::fitText(expected));
    // curvesText compares all of the experiment's curves, not only the edited fit.
    QCOMPARE(TestSupport::curvesText(*loadedExperiments->at(0)),
             TestSupport::curvesText(*test->experimentList()->find(experimentId)));
}

namespace {

// The column of a view's model whose header reads the title, -1 when none.
int headerColumn(const QAbstractItemModel &model, const QString &title)
{
    // The first column whose horizontal header text equals the title; the result is -1 when none
    // does.
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}

} // namespace

void tst_EndToEnd::pdfReportOfInstrumentExport()
{
    // An instrument export opened in the window; A1:H2 laid out on the plate
    // map as a standard of eight levels in duplicate (halving from 1000 down
    // the rows); a new experiment of it; two analytes chosen for the PDF
    // report: the report holds both chapters, each standard well's MFI as
    // Python's csv module reads it from the export (expected.json), and the
    // "Result" that the page shows.
    ExportReference reference;
    // The export's bytes and the values Python read from it; the whole slot depends on this read.
    QVERIFY(readExportReference(&reference));
    const QStringList &fileAnalytes = reference.analytes;
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/pdf/allotropy_example01.csv"));
    m_fixture->policy()->setFile(url, reference.bytes);

    TestSupport::OpenedUrls opened;
    ScriptedPrompts prompts;
    // The export's edited footer fails its checksum: the user is told and goes on.
    prompts.answerMessage(QMessageBox::Ok);
    auto window = m_fixture->openInWindow(url, QSize(1600, 1000));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    const int plateId = test->plateList()->idAt(0);
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);

    // The plate's editor, from the plate list.
    auto *plateTree = area->plateList()->findChild<QTreeView *>(QStringLiteral("treeView"));
    // Clicking the first plate's row switches the stack to that plate's editor page.
    const QModelIndex plateRow = plateTree->model()->index(0, 0);
    QTest::mouseClick(plateTree->viewport(), Qt::LeftButton, Qt::NoModifier, plateTree->visualRect(plateRow).center());
    auto *editor = qobject_cast<PlateEditorWidget *>(area->stack()->currentWidget());
    QVERIFY(editor);
    auto *map = editor->findChild<QWellPlateWidget *>(QStringLiteral("m_plateMap"));
    auto *mapView = map->findChild<QTableView *>(QStringLiteral("tableView"));
    // Press on A1 and release on H2: rows 0–7 by columns 0–1, 8 × 2 = 16 wells.
    QTest::mousePress(mapView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(mapView, 0, 0));
    QTest::mouseMove(mapView->viewport(), cellCentre(mapView, 7, 1));
    QTest::mouseRelease(mapView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(mapView, 7, 1));
    QCOMPARE(map->selectedIndexes().size(), 16);
    // The plate editor's shortcut reaches an active window only.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(mapView, Qt::Key_D, Qt::ControlModifier);
    auto *dialog = map->findChild<EditReplicatesDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog, WAIT_MS));
    // Horizontal puts each pair of replicates across a row, in columns 1 and 2.
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_HorizontalRadioButton")), Qt::LeftButton);
    auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("m_ReplicateCountSpinBox"));
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("2"));
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_DescendingRadioButton")), Qt::LeftButton);
    auto *factor = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("m_DilutionFactorSpinBox"));
    factor->selectAll();
    QTest::keyClicks(factor, QStringLiteral("2"));
    auto *levels = dialog->findChild<QTableView *>(QStringLiteral("m_ConcentrationsTableView"));
    // One concentration row for each of the file's analytes, and each is set to 1000.
    QCOMPARE(levels->model()->rowCount(), int(fileAnalytes.size()));
    for (int row = 0; row < levels->model()->rowCount(); ++row) {
        levels->setCurrentIndex(levels->model()->index(row, 1));
        levels->edit(levels->currentIndex());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1000"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!levels->viewport()->findChild<QLineEdit *>(), WAIT_MS);
    }
    auto *blank = dialog->findChild<QCheckBox *>(QStringLiteral("m_InsertBlankCheckbox"));
    // The box is cleared only when it is checked, so all eight rows become levels and none is a
    // blank.
    if (blank->isChecked())
        QTest::mouseClick(blank, Qt::LeftButton);
    QVERIFY(!blank->isChecked());
    const QString standard = dialog->groupName();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Worked by hand: pairs across each row, 1000 halving down the rows.
    // Replicate numbers go on from those the import gave.
    const int first = test->analyteList()->idAt(0);
    const int base = test->plateList()->find(plateId)->wellAt(CWellLocation(0, 0)).replicateGroup();
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 2; ++column) {
            const CWellData well = test->plateList()->find(plateId)->wellAt(CWellLocation(row, column));
            QCOMPARE(well.group().name(), standard);
            QCOMPARE(well.group().type(), CGroupData::StandardCurve);
            QCOMPARE(well.replicateGroup(), base + row);
            // Row r holds 1000 / 2^r: row 3 is 125 and row 7 is 7.8125, in both of its columns.
            QCOMPARE(well.expectedConcentration(first), 1000.0 / (1 << row));
        }
    }

    // A new experiment; the standard's row of the plate list dropped on it.
    QTreeView *experiments = area->experimentList()->treeView();
    // A new experiment appended as the tree's last row.
    area->experimentList()->findChild<QAction *>(QStringLiteral("actionCreate_New_Experiment"))->trigger();
    const QModelIndex added = experiments->model()->index(experiments->model()->rowCount() - 1, 0);
    const QString experimentName = added.data().toString();
    QModelIndex group;
    // The last path ending with the standard's name is taken.
    for (const QString &path : TestSupport::treePaths(*plateTree->model())) {
        if (path.endsWith(QLatin1Char('/') + standard))
            group = TestSupport::indexAtPath(*plateTree->model(), path);
    }
    QVERIFY(group.isValid());
    // The caller owns the mime data, which is kept alive for the three events below.
    std::unique_ptr<QMimeData> data(plateTree->model()->mimeData({group}));
    const QPoint point = experiments->visualRect(added).center();
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(experiments->viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(experiments->viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(experiments->viewport(), &drop);
    // The drop must be accepted for the curve's child row to appear.
    QVERIFY(drop.isAccepted());
    const QModelIndex curve =
        TestSupport::indexAtPath(*experiments->model(), experimentName + QLatin1Char('/') + standard);
    QVERIFY(curve.isValid());
    // Clicking the curve's row shows its experiment's analysis page.
    QTest::mouseClick(experiments->viewport(), Qt::LeftButton, Qt::NoModifier, experiments->visualRect(curve).center());
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    QApplication::processEvents();
    QApplication::processEvents();

    // The two analytes, and what the page shows of their standards: per
    // well, its MFI and Result texts.
    const QList<QString> names = test->analyteList()->currentNames();
    // Chosen in the reverse of the test's order, so the report's chapter order below shows it
    // follows the test's order and not the order of choosing.
    const QStringList chosen{names.at(2), names.at(0)};
    // Keys are "analyte/well" and values are the MFI and Result texts, in that order.
    QHash<QString, QStringList> shownRows; // "analyte/well" -> MFI, Result
    auto *tree = qobject_cast<QTreeView *>(page->singleAnalyteTreeView());
    QVERIFY(tree);
    const QAbstractItemModel *model = tree->model();
    // Columns are found by header text; all three must exist.
    const int location = headerColumn(*model, QStringLiteral("Location"));
    const int mfi = headerColumn(*model, QStringLiteral("MFI"));
    const int result = headerColumn(*model, QStringLiteral("Result"));
    QVERIFY(location >= 0 && mfi >= 0 && result >= 0);
    for (const QString &analyte : chosen) {
        // Sets the analyte filter, so the tree shows only this analyte's rows.
        page->filterValueChanged(analyte);
        QApplication::processEvents();
        QApplication::processEvents();
        // Top rows stand for levels, and their child rows are the replicate wells read here.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            for (int child = 0; child < model->rowCount(top); ++child) {
                const QString well = model->index(child, location, top).data().toString();
                shownRows.insert(analyte + QLatin1Char('/') + well,
                                 {model->index(child, mfi, top).data().toString(),
                                  model->index(child, result, top).data().toString()});
            }
        }
    }
    // 2 analytes × 16 standard wells; the same key twice would make this smaller.
    QCOMPARE(shownRows.size(), 2 * 16);
    for (auto it = shownRows.cbegin(); it != shownRows.cend(); ++it) {
        // The analyte is the text before the first '/', the well everything after it.
        const QString analyte = it.key().section(QLatin1Char('/'), 0, 0);
        const QString well = it.key().section(QLatin1Char('/'), 1);
        const double fromFile = reference.median(well, analyte);
        // The page's MFI text parses to the file's median, and each Result text is non-empty.
        QCOMPARE(it.value().at(0).toDouble(), fromFile);
        QVERIFY2(!it.value().at(1).isEmpty(), qPrintable(it.key()));
    }

    // Export > Export to PDF, the two analytes chosen in the dialog, with
    // the replicate rows.
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    // Asking for analytes makes the export show the selection dialog, which the exec answer below
    // fills in; replicate rows are included in the report.
    settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, true);
    settings->setPdfIncludeReplicates(true);
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("report.pdf"));
    QString dialogTitle;
    // Runs when the dialog is executed: it records the title, unselects all, checks the two chosen
    // analytes and clicks Ok.
    prompts.answerExec([&](QDialog *shown) {
        dialogTitle = shown->windowTitle();
        shown->findChild<QAbstractButton *>(QStringLiteral("m_unselectAllButton"))->click();
        auto *list = shown->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
        for (int row = 0; row < list->count(); ++row) {
            if (chosen.contains(list->item(row)->text()))
                list->item(row)->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(shown->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Queued after the dialog answer, for the file-name prompt that follows it.
    prompts.answerSaveFileName(target);
    QMenu *exportMenu = menu(*window, "menuExport");
    QVERIFY(exportMenu);
    // Emitting aboutToShow runs the menu's handlers as if it had opened, without showing a popup.
    emit exportMenu->aboutToShow();
    QAction *exportPdf = nullptr;
    // The last action whose text is "Export to PDF".
    for (QAction *entry : exportMenu->actions())
        exportPdf = entry->text() == QLatin1String("Export to PDF") ? entry : exportPdf;
    QVERIFY(exportPdf && exportPdf->isEnabled());
    // Counted before the export so that any message box it raises would show up.
    const qsizetype boxesBefore = prompts.messageTitles().size();
    exportPdf->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(dialogTitle, QStringLiteral("PDF Report - Select Analytes"));
    QCOMPARE(prompts.messageTitles().size(), boxesBefore);
    // The report was opened after it was written, and it was the only file opened.
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(target)});

    QProcess pdftotext;
    // pdftotext with -layout keeps the table columns apart by spaces; "-" writes the text to
    // standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), target, QStringLiteral("-")});
    // Waits up to 60 s; a missing tool fails with this message.
    QVERIFY2(pdftotext.waitForFinished(60000) && pdftotext.exitCode() == 0, "pdftotext (poppler-utils) is needed");
    // Lines trimmed of the layout's indentation and the form feed of a new page.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\n')))
        lines << line.trimmed();
    // One chapter per chosen analyte, each headed by its name alone on a
    // line, in the test's analyte order.
    QList<int> headings;
    // Each name's first line holding only that name; it must be present exactly for the chosen
    // analytes.
    for (const QString &name : names) {
        const int at = int(lines.indexOf(name));
        QCOMPARE(at >= 0, chosen.contains(name));
        if (at >= 0)
            headings << at;
    }
    QCOMPARE(headings.size(), 2);
    QVERIFY(headings.at(0) < headings.at(1));
    // The first chapter is the test's first analyte, even though it was chosen second.
    QCOMPARE(lines.at(headings.at(0)), names.at(0));
    for (int chapter = 0; chapter < 2; ++chapter) {
        const QString analyte = lines.at(headings.at(chapter));
        // Chapter 0 runs from its heading to the next heading, chapter 1 from its heading to the
        // end (mid with -1).
        const QStringList body =
            lines.mid(headings.at(chapter), chapter == 0 ? headings.at(1) - headings.at(0) : -1);
        QVERIFY(body.contains(QStringLiteral("Standards")));
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QString well = CWellLocation(row, column).toString();
                // The well's replicate row: location, expected, MFI, result, recovery.
                QStringList cells;
                for (const QString &line : body) {
                    // Lines split on runs of spaces; a line with at least five tokens whose first
                    // is the well is that well's row, and the last such line wins.
                    const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    if (tokens.size() >= 5 && tokens.first() == well)
                        cells = tokens;
                }
                const QString key = analyte + QLatin1Char('/') + well;
                QVERIFY2(!cells.isEmpty(), qPrintable(key));
                // The third token is the MFI, which must equal the file's median and the page's
                // text; the fourth is the Result, which must equal the page's text.
                QCOMPARE(cells.at(2).toDouble(), reference.median(well, analyte));
                QCOMPARE(cells.at(2), shownRows.value(key).at(0));
                QCOMPARE(cells.at(3), shownRows.value(key).at(1));
            }
        }
    }
    // Clears the modified mark before the slot ends.
    window->setWindowModified(false);
}

void tst_EndToEnd::textReportsOfInstrumentExport()
{
    // An instrument export opened in the window, A1:H2 made a standard of
    // eight levels in duplicate and an experiment of it; the multi-analyte
    // view exported as CSV with all columns (chosen in the options dialog),
    // then the raw data as TXT. Python's csv module reads both: the
    // standards' MFI are the export's medians (expected.json, read from the
    // export by Python), the "Result" cells what the page shows.
    ExportReference reference;
    // The export's bytes and the values Python read from it.
    QVERIFY(readExportReference(&reference));
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/text/allotropy_example01.csv"));
    m_fixture->policy()->setFile(url, reference.bytes);

    TestSupport::OpenedUrls opened;
    ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok); // the export's edited footer fails its checksum
    auto window = m_fixture->openInWindow(url, QSize(1600, 1000));
    QVERIFY(window);
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    // The export's responses are labelled MFI, which the sheet and sub-table titles below use.
    QCOMPARE(test->responseLabel(), QStringLiteral("MFI"));
    auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
    QVERIFY(area);

    // The standard and the experiment, as the plate editor and the experiment
    // list make them.
    const int plateId = test->plateList()->idAt(0);
    QList<CWellLocation> standardWells;
    for (int row = 0; row < 8; ++row)
        standardWells << CWellLocation(row, 0) << CWellLocation(row, 1);
    // Grouped straight through the plate list, outside the undo stack; the call returns the
    // group's name, and an empty name means it failed.
    const QString standard = test->plateList()->groupWells(
        plateId, standardWells, CGroupData::StandardCurve,
        CReplicateData(2, CReplicateData::Horizontal, 1000, CReplicateData::Descending, 2), QStringLiteral("Std"));
    QVERIFY(!standard.isEmpty());
    CExperiments *experiments = test->experimentList();
    // The experiment is added straight to the list too, with 4PL for every analyte and a red
    // curve.
    const int experimentId = experiments->add(QStringLiteral("Text export"));
    CCurveFitMap fit = test->analyteList()->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    QVERIFY(experiments->addStandardCurve(experimentId, standard, fit, QColor(Qt::red), true));
    QApplication::processEvents();
    // Shows the new experiment's page, with the standard as both filter arguments.
    area->stack()->showExperimentResults(QStringLiteral("Text export"), standard, standard);
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    page->switchToMultiAnalyteView();
    QApplication::processEvents();
    QApplication::processEvents();

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString csvPath = out.filePath(QStringLiteral("experiment.csv"));
    // Asked about the columns when the settings say so; answered All Columns.
    const bool asks = test->userConfigurationFile()->getReportColumnOptions().value(
                          CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::AsDisplayed)
        == CUserConfigurationFile::AskMe;
    const auto allColumns = [](QDialog *dialog) {
        dialog->findChild<QRadioButton *>(QStringLiteral("m_allColumnsButton"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    };
    // Either the dialog is answered with All Columns or the setting is made All Columns, so both
    // paths export every column.
    if (asks) {
        prompts.answerExec(allColumns);
    } else {
        test->userConfigurationFile()->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY,
                                                            CUserConfigurationFile::AllColumns);
    }
    // Given without an extension; the program writes "experiment.csv", as the next check expects.
    prompts.answerSaveFileName(out.filePath(QStringLiteral("experiment")));
    page->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"))->trigger();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(csvPath)});
    QList<QStringList> rows;
    QString error;
    // Python's csv module reads the file into rows of fields; any error text fails the check.
    QVERIFY2(TestSupport::readCsvWithPython(csvPath, QLatin1Char(','), &rows, &error), qPrintable(error));

    // The block of the standards: its "MFI" and "Result" sub-tables, per
    // well (the rows that name a location) and analyte.
    const qsizetype standards = rows.indexOf(QStringList{QStringLiteral("Standards")});
    QVERIFY(standards > 0);
    // Returns the rows after the first row holding only the title, up to the first row with one
    // field or fewer. A missing title gives -1, which the increment turns into 0, so the table is
    // empty.
    const auto subTable = [&rows, standards](const QString &title) {
        QList<QStringList> table;
        qsizetype at = rows.indexOf(QStringList{title}, standards);
        for (++at; at > 0 && at < rows.size() && rows.at(at).size() > 1; ++at)
            table << rows.at(at);
        return table;
    };
    const QStringList names = test->analyteList()->currentNames();
    const QList<QStringList> mfi = subTable(QStringLiteral("MFI"));
    // A header row and at least 16 rows after it.
    QVERIFY(mfi.size() > 16);
    const qsizetype location = mfi.first().indexOf(QStringLiteral("Location"));
    QVERIFY(location >= 0);
    int compared = 0;
    for (const QStringList &row : mfi.mid(1)) {
        const QString well = row.at(location);
        // Rows whose location is not a well of the export are skipped.
        if (!reference.medians.contains(well))
            continue;
        for (const QString &analyte : names) {
            const double fromFile = reference.median(well, analyte);
            QCOMPARE(row.at(mfi.first().indexOf(analyte)).toDouble(), fromFile);
            ++compared;
        }
    }
    // Every analyte of all 16 standard wells was compared.
    QCOMPARE(compared, 16 * int(names.size()));

    // The page's own "Result" texts, from its single-analyte tree.
    page->switchToSingleAnalyteView();
    QApplication::processEvents();
    QApplication::processEvents();
    // The tree's columns are found by their header text.
    auto *tree = qobject_cast<QTreeView *>(page->singleAnalyteTreeView());
    const QAbstractItemModel *model = tree->model();
    int treeLocation = -1;
    int treeResult = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        if (title == QLatin1String("Location"))
            treeLocation = column;
        else if (title == QLatin1String("Result"))
            treeResult = column;
    }
    QVERIFY(treeLocation >= 0 && treeResult >= 0);
    const QList<QStringList> results = subTable(QStringLiteral("Result"));
    const qsizetype resultLocation = results.first().indexOf(QStringLiteral("Location"));
    compared = 0;
    // Two analytes, the first and the third, each checked against the Result sub-table.
    for (const QString &analyte : {names.at(0), names.at(2)}) {
        page->filterValueChanged(analyte);
        // The tree refills after the filter change, so the test waits for rows.
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 0, WAIT_MS);
        const qsizetype column = results.first().indexOf(analyte);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            for (int child = 0; child < model->rowCount(top); ++child) {
                const QString well = model->index(child, treeLocation, top).data().toString();
                const QString shown = model->index(child, treeResult, top).data().toString();
                // Each written row with the same location is compared with the text the page
                // shows; 16 wells × 2 analytes must give 32 comparisons.
                for (const QStringList &written : results.mid(1)) {
                    if (written.at(resultLocation) == well) {
                        QCOMPARE(written.at(column), shown);
                        ++compared;
                    }
                }
            }
        }
    }
    QCOMPARE(compared, 2 * 16);

    // The raw data as TXT: each standard well's MFI block holds its medians.
    window->findChild<QAction *>(QStringLiteral("actionRaw_Data"))->trigger();
    auto *rawData = qobject_cast<RawDataWidget *>(window->currentTab());
    QVERIFY(rawData);
    // The multi-analyte raw data view is the one exported as TXT.
    rawData->switchToMultiAnalyteView();
    QApplication::processEvents();
    QApplication::processEvents();
    const QString txtPath = out.filePath(QStringLiteral("raw.txt"));
    // Answered as for the CSV export when the settings ask for columns.
    if (asks)
        prompts.answerExec(allColumns);
    prompts.answerSaveFileName(txtPath);
    rawData->findChild<QAction *>(QStringLiteral("actionExport_to_TXT"))->trigger();
    QCOMPARE(opened.urls.size(), 2);
    QCOMPARE(opened.urls.last(), QUrl::fromLocalFile(txtPath));
    // The TXT file is tab-separated and read by the same Python reader.
    QVERIFY2(TestSupport::readCsvWithPython(txtPath, QLatin1Char('\t'), &rows, &error), qPrintable(error));
    // A row holding only "Value: MFI" opens the block; its header is two rows further down.
    const qsizetype block = rows.indexOf(QStringList{QStringLiteral("Value: MFI")});
    QVERIFY(block > 0);
    const QStringList header = rows.at(block + 2);
    const qsizetype rawLocation = header.indexOf(QStringLiteral("Location"));
    QVERIFY(rawLocation >= 0);
    compared = 0;
    // Rows are read from after the header until the first row with one field or fewer.
    for (qsizetype at = block + 3; at < rows.size() && rows.at(at).size() > 1; ++at) {
        const QString well = rows.at(at).at(rawLocation);
        for (const QString &analyte : names) {
            const double fromFile = reference.median(well, analyte);
            QCOMPARE(rows.at(at).at(header.indexOf(analyte)).toDouble(), fromFile);
            ++compared;
        }
    }
    // 96 wells × every analyte: the raw block covers the whole plate, not only the standards.
    QCOMPARE(compared, 96 * int(names.size()));
    // Every queued answer was used.
    QCOMPARE(prompts.pendingAnswers(), 0);
    window->setWindowModified(false);
}
