#include "MainWindowFixture.h"

#include "CAnalytes.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "RenameAnalyteCommand.h"
#include "TestDocuments.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using TestSupport::ScriptedPrompts;

// The user's round: open the full test from the Open dialog, edit, undo,
// redo, save, close the window with the questions, reopen.
class tst_EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openEditSaveCloseReopen();
    void newTemplateSaveCancelledStaysOpen();

private:
    void removeSettingsFiles();
    bool settingsFilesExist() const;

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void tst_EndToEnd::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    m_fixture = std::make_unique<MainWindowFixture>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_EndToEnd::cleanupTestCase()
{
    m_fixture.reset();
}

void tst_EndToEnd::removeSettingsFiles()
{
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QFile::remove(m_fixture->environment().sandbox().filePath(scope));
}

bool tst_EndToEnd::settingsFilesExist() const
{
    auto &sandbox = m_fixture->environment().sandbox();
    return QFile::exists(sandbox.filePath(QSettings::UserScope))
        && QFile::exists(sandbox.filePath(QSettings::SystemScope));
}

void tst_EndToEnd::openEditSaveCloseReopen()
{
    auto policy = m_fixture->policy();
    const QSharedPointer<CTest> saved = TestSupport::buildFullTest(m_fixture->environment());
    const QString testName = QStringLiteral("Full test.quorin");
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/") + testName);
    policy->setFile(url, TestSupport::writeTest(saved.data(), true));
    const QStringList analyteNames = saved->analyteList()->currentNames();

    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    window->userConfiguration()->clearRecentlyOpenedFiles();
    policy->setOpenFileAnswer(url);
    // The full test was saved with the secure features on.
    prompts.answerMessage(QMessageBox::Yes);
    action(*window, "actionOpen")->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("File is secure")});
    prompts.clear();

    // The Open dialog was asked with the program's filters.
    const auto requests = policy->dialogRequests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().caption, QStringLiteral("Open File"));
    QVERIFY(requests.last().filter.startsWith(QStringLiteral("All ") + QGuiApplication::applicationDisplayName()
                                              + QStringLiteral(" files (*.quorin *.dxd *.dxt *.dxr *.csv *.xls *.xlsx)")));
    QCOMPARE(requests.last().filter.count(QStringLiteral(";;")), 6);

    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    QCOMPARE(test->analyteList()->currentNames(), analyteNames);
    QCOMPARE(window->windowTitle(), testName);
    QVERIFY(!window->isWindowModified());
    QCOMPARE(child<QTabWidget>(*window, "m_analysisWorkspace")->count(), 4);
    QCOMPARE(entries(menu(*window, "menuOpen_RecentFile")),
             (QStringList{url.toLocalFile(), QStringLiteral("-"), QStringLiteral("Clear List")}));
    QMenu *edit = menu(*window, "menuEdit");
    QUndoStack *stack = test->undoStack();
    QCOMPARE(edit->actions(), (QList<QAction *>{window->undoAction(), window->redoAction()}));
    QVERIFY(!window->undoAction()->isEnabled());

    // A real command: the title is marked and Edit names it.
    const int id = test->analyteList()->idAt(0);
    test->doCommand(new RenameAnalyteCommand(analyteNames.first(), QStringLiteral("IL-6 renamed"), id,
                                             test->analyteList()));
    QCOMPARE(window->windowTitle(), testName + QStringLiteral("[*]"));
    QVERIFY(window->isWindowModified());
    QVERIFY(window->undoAction()->isEnabled());
    QCOMPARE(window->undoAction()->text(), QStringLiteral("Undo Rename Analyte"));

    window->undoAction()->trigger();
    QCOMPARE(test->analyteList()->currentNames().first(), analyteNames.first());
    QVERIFY(!window->undoAction()->isEnabled());
    QVERIFY(window->redoAction()->isEnabled());
    QVERIFY(!window->isWindowModified());
    window->redoAction()->trigger();
    QCOMPARE(test->analyteList()->currentNames().first(), QStringLiteral("IL-6 renamed"));
    QCOMPARE(stack->index(), 1);

    // Save writes the file through the policy and clears the mark.
    const int savesBefore = policy->saveCalls();
    action(*window, "actionSave")->trigger();
    QCOMPARE(policy->saveCalls(), savesBefore + 1);
    QVERIFY(policy->file(url) != TestSupport::writeTest(saved.data(), true));
    QCOMPARE(window->windowTitle(), testName);
    QCOMPARE(prompts.messageTitles(), QStringList());

    // Another edit, then closing the window: Cancel keeps everything and
    // writes no settings.
    test->doCommand(new RenameAnalyteCommand(QStringLiteral("IL-6 renamed"), QStringLiteral("IL-6 final"), id,
                                             test->analyteList()));
    removeSettingsFiles();
    const int logoutsBefore = policy->logoutCalls();
    prompts.answerMessage(QMessageBox::Cancel);
    QCloseEvent cancelled;
    QCoreApplication::sendEvent(window.get(), &cancelled);
    QVERIFY(!cancelled.isAccepted());
    QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("Want to save your changes to ") + testName
                                                 + QStringLiteral("?")});
    QCOMPARE(prompts.requests().last().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(window->test(), test);
    QCOMPARE(test->analyteList()->currentNames().first(), QStringLiteral("IL-6 final"));
    QVERIFY(!settingsFilesExist());
    QCOMPARE(policy->logoutCalls(), logoutsBefore);

    // Save: the file is written, both settings files are stored and the
    // policy logs out once.
    QVERIFY(!test->hasExternalCurves());
    prompts.clear();
    prompts.answerMessage(QMessageBox::Save);
    QCloseEvent accepted;
    QCoreApplication::sendEvent(window.get(), &accepted);
    QVERIFY(accepted.isAccepted());
    QCOMPARE(prompts.messageTitles(), QStringList{QString()});
    QVERIFY(settingsFilesExist());
    QCOMPARE(policy->logoutCalls(), logoutsBefore + 1);
    QVERIFY(!test->hasUnsavedChanges());
    window.reset();
    m_fixture->storeConfigurationLocation();

    // A new window finds the file in the recent list and the edits in it.
    auto reopened = m_fixture->makeWindow();
    QCOMPARE(reopened->userConfiguration()->getRecentlyOpenedFiles().value(0), url);
    QVERIFY(reopened->openFile(url));
    QVERIFY(reopened->test());
    QCOMPARE(reopened->test()->analyteList()->currentNames().first(), QStringLiteral("IL-6 final"));
    QCOMPARE(reopened->windowTitle(), testName);
    QVERIFY(reopened->okayToCloseCurrentFile());
}

void tst_EndToEnd::newTemplateSaveCancelledStaysOpen()
{
    auto policy = m_fixture->policy();
    ScriptedPrompts prompts;
    auto window = m_fixture->makeWindow();
    window->newTemplate();
    const QSharedPointer<CTest> test = window->test();
    QVERIFY(test);
    // A new template is clean until the user edits it.
    QVERIFY(!test->hasUnsavedChanges());
    test->doCommand(new RenameAnalyteCommand(QStringLiteral("Analyte 1"), QStringLiteral("IL-8"),
                                             test->analyteList()->idAt(0), test->analyteList()));

    // Save with a cancelled file dialog: no warning, the template stays.
    policy->setSaveFileAnswer(QUrl());
    prompts.answerMessage(QMessageBox::Save);
    QCloseEvent first;
    QCoreApplication::sendEvent(window.get(), &first);
    QVERIFY(!first.isAccepted());
    QCOMPARE(prompts.messageTexts(), QStringList{QStringLiteral("Want to save your changes to Untitled Template?")});
    QCOMPARE(window->test(), test);

    // A failing write adds the warning, and the template still stays.
    prompts.clear();
    policy->setSaveFileAnswer(QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/layout.template")));
    policy->setSaveFails(true);
    prompts.answerMessage(QMessageBox::Save);
    prompts.answerMessage(QMessageBox::Ok);
    QCloseEvent second;
    QCoreApplication::sendEvent(window.get(), &second);
    QVERIFY(!second.isAccepted());
    QCOMPARE(prompts.messageTitles(), (QStringList{QString(), QStringLiteral("Problem Saving File")}));
    QCOMPARE(prompts.messageTexts().last(),
             QStringLiteral("There was a problem saving the file. Please select a new file name, or close the open "
                            "file and try again."));
    QCOMPARE(window->test(), test);

    // Saved for real, it closes.
    prompts.clear();
    policy->setSaveFails(false);
    prompts.answerMessage(QMessageBox::Save);
    QCloseEvent third;
    QCoreApplication::sendEvent(window.get(), &third);
    QVERIFY(third.isAccepted());
    QVERIFY(policy->hasFile(QUrl::fromLocalFile(QStringLiteral("/virtual/e2e/layout.template"))));
}

QTEST_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"
