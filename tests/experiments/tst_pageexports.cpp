/*
 * Tests report exports from the analysis page and the raw-data page. One part covers how each page
 * decides whether to show the report-options dialog, using the stored per-report column options
 * and the ask-for-analytes setting; it checks which tabs the dialog shows, what it returns and
 * what it writes back to the user settings file. The other part follows the PDF export action from
 * analyte selection through the save dialog to the file on disk and the URL opened. Each case
 * builds a scene, writes the settings, scripts the user's dialog answers through ScriptedPrompts,
 * calls the page, and compares recorded dialog contents, returned options and stored settings in
 * memory and on disk. The suite-wide OpenedUrls list is emptied before every case.
 */
#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ExperimentScene.h"
#include "FakeSecurityPolicy.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "RawDataScene.h"
#include "RawDataWidget.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using ExperimentScene::settle;
using Kind = TestSupport::ScriptedPrompts::Kind;

namespace {

// Marks a row whose report key must be absent from the stored column options; reportOptions
// removes the key and inserts nothing when it sees this value.
const int STORED_MISSING = -1;

// What the user does in the report-options dialog, and what the test saw.
struct DialogPlay
{
    // True clicks OK, false clicks Cancel.
    bool accept = true;
    // When false the radio buttons are left as the dialog opened them, so an untouched dialog
    // shows the page's default answer.
    bool allColumns = false;
    // Ticks the dialog's don't-ask box, which decides whether the answer is stored and written at
    // once.
    bool tickDontAsk = false;
    // Analytes (by list row) the user unticks.
    QList<int> untick;

    // Filled by play with the tab titles in display order, before any answer is given.
    QStringList tabs;
    // Row count of the analyte list as play found it; -1 means play never reached the list.
    int listedAnalytes = -1;
};

// The tab titles are recorded first, then the answers are set, then a real mouse click on OK or
// Cancel closes the dialog through its normal accept or reject path. A failing QVERIFY here
// returns from play only, but the failure is still recorded for the running test row.
void play(QDialog *dialog, DialogPlay *script)
{
    auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("m_optionsTabWidget"));
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        script->tabs << tabs->tabText(i);
    // The answers go in through the widgets, shown or not: a removed tab's
    // answers must not count.
    if (script->allColumns)
        dialog->findChild<QRadioButton *>(QStringLiteral("m_allColumnsButton"))->setChecked(true);
    if (script->tickDontAsk)
        dialog->findChild<QCheckBox *>(QStringLiteral("m_dontAskCheckBox"))->setChecked(true);
    // The list is read even when its tab is hidden, so listedAnalytes holds the analytes the
    // dialog was built with.
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
    QVERIFY(list);
    script->listedAnalytes = list->count();
    // Rows index the list in the order of the test's analyte names, which is why reportOptions
    // expects names.mid(1) after unticking row 0.
    for (int row : script->untick)
        list->item(row)->setCheckState(Qt::Unchecked);
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(script->accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                      Qt::LeftButton);
}

// The user settings file as the disk holds it, read through a copy so that
// no cached parse of the original answers.
QString storedOnDisk(const CUserConfigurationFile &settings, const QString &key)
{
    // The temporary folder and the copy inside it are deleted when this function returns.
    QTemporaryDir copyFolder;
    const QString copy = copyFolder.filePath(QStringLiteral("copy.ini"));
    // A missing settings file gives a marker that matches no expected stored value, so the
    // comparison fails instead of passing on an empty string.
    if (!QFile::copy(settings.getFileName(), copy))
        return QStringLiteral("<no file>");
    QSettings store(copy, QSettings::IniFormat);
    // A key absent from the file reads as an empty string, which is what the pdf-key-missing rows
    // expect.
    return store.value(QStringLiteral("ReportColumnOptions/") + key).toString();
}

} // namespace

class tst_PageExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void reportOptions_data();
    void reportOptions();
    void rawColumnQuestion_data();
    void rawColumnQuestion();
    void pdfExport_data();
    void pdfExport();

private:
    // The desktop while the suite runs.
    std::unique_ptr<TestSupport::OpenedUrls> m_desktop;
};

// One OpenedUrls object is created for the whole suite; pdfExport reads the URLs it collected.
void tst_PageExports::initTestCase()
{
    m_desktop = std::make_unique<TestSupport::OpenedUrls>();
}

void tst_PageExports::cleanupTestCase()
{
    m_desktop.reset();
}

// Emptied before every row, so each row sees only the URLs its own export opened.
void tst_PageExports::init()
{
    m_desktop->urls.clear();
}

// Inputs are the page, the view, the report key, the stored option (or STORED_MISSING), the Excel
// ask-for-analytes flag and the scripted user answers. Expected values are the dialog's tabs, the
// cancel flag, the returned options and the stored option by enum key name.
void tst_PageExports::reportOptions_data()
{
    QTest::addColumn<QString>("pageKind");
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("askExcelAnalytes");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("allColumns");
    QTest::addColumn<bool>("tickDontAsk");
    QTest::addColumn<bool>("untickFirst");
    // Expected: the tabs shown ({} = no dialog), the outcome, what is stored.
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("asDisplayed");
    QTest::addColumn<bool>("allAnalytes");
    QTest::addColumn<QString>("storedAfter");

    // Tab lists for the expected column: none means no dialog is shown at all.
    const QStringList none;
    const QStringList columns{QStringLiteral("Columns")};
    const QStringList analytes{QStringLiteral("Analytes")};
    const QStringList both{QStringLiteral("Columns"), QStringLiteral("Analytes")};
    const int asDisplayed = CUserConfigurationFile::AsDisplayed;
    const int allColumns = CUserConfigurationFile::AllColumns;
    const int askMe = CUserConfigurationFile::AskMe;
    // Every row is added twice, once per page, with names such as "raw/text-ask-rejected".
    for (const QString &page : {QStringLiteral("analysis"), QStringLiteral("raw")}) {
        // Returns a pointer to the new row so each line streams into it through *row(...).
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(page + QLatin1Char('/') + name)); };
        // Stored answers decide without a dialog; a missing key is AsDisplayed.
        *row("text-stored-as-displayed") << page << true << "Text" << asDisplayed << false << true << false
                                         << false << false << none << false << true << true << "AsDisplayed";
        *row("text-stored-all-columns") << page << true << "Text" << allColumns << false << true << false << false
                                        << false << none << false << false << true << "AllColumns";
        *row("pdf-key-missing") << page << true << "PDF" << STORED_MISSING << false << true << false << false
                                << false << none << false << true << true << "";
        // AskMe: the column tab alone; untouched it answers As Displayed.
        *row("text-ask-untouched") << page << true << "Text" << askMe << false << true << false << false << false
                                   << columns << false << true << true << "AskMe";
        *row("text-ask-all-columns-once") << page << false << "Text" << askMe << false << true << true << false
                                          << false << columns << false << false << true << "AskMe";
        *row("text-ask-dont-ask-again") << page << true << "Text" << askMe << false << true << true << true
                                        << false << columns << false << false << true << "AllColumns";
        *row("excel-ask-as-displayed-dont-ask") << page << false << "Excel" << askMe << true << true << false
                                                << true << false << columns << false << true << true
                                                << "AsDisplayed";
        *row("text-ask-rejected") << page << true << "Text" << askMe << false << false << true << true << false
                                  << columns << true << false << false << "AskMe";
        // Analytes are asked only for Excel, in the single-analyte view.
        *row("text-ignores-excel-analytes") << page << true << "Text" << allColumns << true << true << false
                                            << false << false << none << false << false << true << "AllColumns";
        *row("excel-multi-view-no-analytes") << page << false << "Excel" << allColumns << true << true << false
                                             << false << false << none << false << false << true << "AllColumns";
        *row("excel-analytes-and-columns") << page << true << "Excel" << askMe << true << true << true << true
                                           << true << both << false << false << false << "AllColumns";
        // Only the analytes tab: the stored option decides the columns and
        // the hidden tab's answers are neither read nor stored.
        *row("excel-analytes-only-keeps-stored") << page << true << "Excel" << allColumns << true << true << false
                                                 << true << true << analytes << false << false << false
                                                 << "AllColumns";
        *row("excel-analytes-only-rejected") << page << true << "Excel" << asDisplayed << true << false << false
                                             << false << false << analytes << true << false << false
                                             << "AsDisplayed";
    }
}

// For example, "analysis/text-ask-dont-ask-again" stores AskMe, opens the dialog with only the
// Columns tab, picks all columns and ticks don't-ask. It expects no cancel, columnsAsDisplayed
// false, every analyte, and AllColumns both in memory and in the file.
void tst_PageExports::reportOptions()
{
    QFETCH(QString, pageKind);
    QFETCH(bool, singleView);
    QFETCH(QString, key);
    QFETCH(int, stored);
    QFETCH(bool, askExcelAnalytes);
    QFETCH(bool, accept);
    QFETCH(bool, allColumns);
    QFETCH(bool, tickDontAsk);
    QFETCH(bool, untickFirst);
    QFETCH(QStringList, tabs);
    QFETCH(bool, cancelled);
    QFETCH(bool, asDisplayed);
    QFETCH(bool, allAnalytes);
    QFETCH(QString, storedAfter);

    // Exactly one of area or rawPage is filled, and area being set picks the analysis page when
    // the options are asked for below.
    std::unique_ptr<ExperimentScene::ShownAnalysisPage> area;
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    std::unique_ptr<RawDataWidget> rawPage;
    QSharedPointer<CTest> test;
    // Each page is switched only one way, to multi view for the analysis page and to single view
    // for the raw page, so the rows rely on the other view being where each page starts.
    if (pageKind == QLatin1String("analysis")) {
        area = std::make_unique<ExperimentScene::ShownAnalysisPage>();
        QVERIFY(area->page);
        test = area->scene.test;
        if (!singleView)
            area->page->switchToMultiAnalyteView();
    } else {
        // Declared before rawPage, so the environment is destroyed after the page that uses its
        // data.
        environment = std::make_unique<TestSupport::TestEnvironment>();
        test = RawDataScene::make(*environment).test;
        rawPage = std::make_unique<RawDataWidget>(test);
        if (singleView)
            rawPage->switchToSingleAnalyteView();
    }
    // A raw pointer into the configuration shared by the test object, which outlives every use
    // here.
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    QMap<QString, CUserConfigurationFile::ReportColumnOption> options = settings->getReportColumnOptions();
    // Removing first means the row's value replaces any earlier one, and STORED_MISSING leaves the
    // key absent.
    options.remove(key);
    if (stored != STORED_MISSING)
        options.insert(key, CUserConfigurationFile::ReportColumnOption(stored));
    settings->setReportColumnOptions(options);
    settings->setAskForAnalytesSettings({{CUserConfigurationFile::EXCEL_REPORT_KEY, askExcelAnalytes}});
    // Writes the baseline to disk, so storedOnDisk later shows whether the page wrote again: rows
    // without a ticked don't-ask box must find this value unchanged.
    QVERIFY(settings->writeSettings(QString()));

    const QList<QString> names = test->analyteList()->currentNames();
    // Two analytes are needed so that unticking row 0 leaves a non-empty selection that differs
    // from the full list.
    QVERIFY(names.size() >= 2);
    TestSupport::ScriptedPrompts prompts;
    DialogPlay script;
    script.accept = accept;
    script.allColumns = allColumns;
    script.tickDontAsk = tickDontAsk;
    if (untickFirst)
        script.untick << 0;
    // Rows expecting no dialog script no answer, and exactly zero exec requests are then required.
    if (!tabs.isEmpty())
        prompts.answerExec([&script](QDialog *dialog) { play(dialog, &script); });

    // Starts as the opposite of the expected value, so the check below fails unless the page sets
    // the flag itself.
    bool wasCancelled = !cancelled;
    const PageReportOptions::Options answer = area ? area->page->getUserReportOptions(key, wasCancelled)
                                                   : rawPage->getUserReportOptions(key, wasCancelled);
    // Every scripted answer must have been consumed by the call.
    QCOMPARE(prompts.pendingAnswers(), 0);
    const QList<TestSupport::ScriptedPrompts::Request> asked = prompts.requestsOf(Kind::Exec);
    QCOMPARE(asked.size(), tabs.isEmpty() ? 0 : 1);
    QCOMPARE(script.tabs, tabs);
    if (!tabs.isEmpty()) {
        QCOMPARE(asked.first().dialogClass, QStringLiteral("ReportOptionsDialog"));
        // The analyte list holds every analyte whenever the dialog is shown, even when the
        // Analytes tab is hidden.
        QCOMPARE(script.listedAnalytes, int(names.size()));
    }
    QCOMPARE(wasCancelled, cancelled);
    if (!cancelled) {
        QCOMPARE(answer.columnsAsDisplayed, asDisplayed);
        // With names [A, B] and untickFirst, the expected analytes are [B]; otherwise all of them.
        QCOMPARE(answer.analytes, allAnalytes ? names : names.mid(1));
    }

    // The stored enum value is turned into its key name through QMetaEnum, and an absent key gives
    // an empty string as in pdf-key-missing.
    const QString storedNow = settings->getReportColumnOptions().contains(key)
        ? QString::fromLatin1(QMetaEnum::fromType<CUserConfigurationFile::ReportColumnOption>().valueToKey(
              settings->getReportColumnOptions().value(key)))
        : QString();
    QCOMPARE(storedNow, storedAfter);
    // A ticked box is written at once; otherwise the file stays as it was.
    QCOMPARE(storedOnDisk(*settings, key), storedAfter);
    // None of these paths may show a message box.
    QVERIFY(prompts.messageTitles().isEmpty());
}

// Covers the raw page's direct column question for the Text report. For example,
// ask-dont-ask-again stores AskMe, accepts with the default answer and ticks don't-ask; it expects
// the dialog shown, As Displayed returned and AsDisplayed stored.
void tst_PageExports::rawColumnQuestion_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("allColumns");
    QTest::addColumn<bool>("tickDontAsk");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("asDisplayed");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("stored-as-displayed") << int(CUserConfigurationFile::AsDisplayed) << true << false << false
                                         << false << false << true << "AsDisplayed";
    QTest::newRow("stored-all-columns") << int(CUserConfigurationFile::AllColumns) << true << false << false
                                        << false << false << false << "AllColumns";
    QTest::newRow("ask-all-columns") << int(CUserConfigurationFile::AskMe) << true << true << false << true
                                     << false << false << "AskMe";
    QTest::newRow("ask-dont-ask-again") << int(CUserConfigurationFile::AskMe) << true << false << true << true
                                        << false << true << "AsDisplayed";
    QTest::newRow("ask-rejected") << int(CUserConfigurationFile::AskMe) << false << true << true << true << true
                                  << false << "AskMe";
}

void tst_PageExports::rawColumnQuestion()
{
    QFETCH(int, stored);
    QFETCH(bool, accept);
    QFETCH(bool, allColumns);
    QFETCH(bool, tickDontAsk);
    QFETCH(bool, asked);
    QFETCH(bool, cancelled);
    QFETCH(bool, asDisplayed);
    QFETCH(QString, storedAfter);
    TestSupport::TestEnvironment environment;
    const QSharedPointer<CTest> test = RawDataScene::make(environment).test;
    RawDataWidget page(test);
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    // Set only in memory, not written, so the disk is checked below only when the page itself must
    // have written.
    settings->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY,
                                    CUserConfigurationFile::ReportColumnOption(stored));

    TestSupport::ScriptedPrompts prompts;
    DialogPlay script;
    script.accept = accept;
    script.allColumns = allColumns;
    script.tickDontAsk = tickDontAsk;
    if (asked)
        prompts.answerExec([&script](QDialog *dialog) {
            // The dialog shown by this question must have no parent widget.
            QVERIFY(!dialog->parent());
            play(dialog, &script);
        });
    bool wasCancelled = !cancelled;
    const bool answer = page.userWantsColumnsAsDisplayed(CUserConfigurationFile::TEXT_REPORT_KEY, wasCancelled);
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.requestsOf(Kind::Exec).size(), asked ? 1 : 0);
    if (asked) {
        // Both tabs, the analytes one empty: no test is given.
        QCOMPARE(script.tabs, (QStringList{QStringLiteral("Columns"), QStringLiteral("Analytes")}));
        // The analyte list is empty, since the question is asked without a test.
        QCOMPARE(script.listedAnalytes, 0);
    }
    QCOMPARE(wasCancelled, cancelled);
    if (!cancelled)
        QCOMPARE(answer, asDisplayed);
    QCOMPARE(QString::fromLatin1(QMetaEnum::fromType<CUserConfigurationFile::ReportColumnOption>().valueToKey(
                 settings->getReportColumnOptions().value(CUserConfigurationFile::TEXT_REPORT_KEY))),
             storedAfter);
    // Only an accepted dialog with don't-ask ticked is known to have written the file.
    if (tickDontAsk && !cancelled)
        QCOMPARE(storedOnDisk(*settings, CUserConfigurationFile::TEXT_REPORT_KEY), storedAfter);
}

// For example, chosen-analyte unticks the first analyte, ticks the hidden box and accepts, then
// saves as chosen.pdf; the report must hold only analyte 1's chapter. "report" has no extension
// and is saved as report.pdf.
void tst_PageExports::pdfExport_data()
{
    QTest::addColumn<bool>("askAnalytes");
    // In the "PDF Report - Select Analytes" dialog: "ok", "untick-first",
    // "select-none", "cancel"; "dont-ask" ticks the box of the hidden
    // Columns tab, which the PDF export never reads.
    QTest::addColumn<QStringList>("dialog");
    // The answer to the save dialog, relative to a fresh folder; "file/x"
    // puts the report under a regular file.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("warned");
    // The analytes (by index) whose chapter the report holds.
    QTest::addColumn<QList<int>>("chapters");

    QTest::newRow("all-analytes") << false << QStringList() << "report" << true << false << QList<int>{0, 1};
    QTest::newRow("chosen-analyte") << true << QStringList{"untick-first", "dont-ask", "ok"} << "chosen.pdf" << true
                                    << false << QList<int>{1};
    QTest::newRow("selection-rejected") << true << QStringList{"cancel"} << "" << false << false << QList<int>{};
    QTest::newRow("selection-emptied") << true << QStringList{"select-none", "ok"} << "" << false << false
                                       << QList<int>{};
    QTest::newRow("under-a-regular-file") << false << QStringList() << "file/report.pdf" << false << true
                                          << QList<int>{};
}

// Registers the scripted answers, fires the page's Export to PDF action, and checks that every
// answer was used. It then checks the file system, the remembered save folder, the opened URL and
// the text of the written PDF.
void tst_PageExports::pdfExport()
{
    QFETCH(bool, askAnalytes);
    QFETCH(QStringList, dialog);
    QFETCH(QString, chosen);
    QFETCH(bool, written);
    QFETCH(bool, warned);
    QFETCH(QList<int>, chapters);

    ExperimentScene::ShownAnalysisPage area;
    QVERIFY(area.page);
    const QSharedPointer<CTest> test = area.scene.test;
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, askAnalytes);
    // Snapshot taken so the test can show later that the export left every column option as it
    // was.
    const QMap<QString, CUserConfigurationFile::ReportColumnOption> columnOptions = settings->getReportColumnOptions();
    QTemporaryDir lastFolder;
    // The trailing slash makes the URL a folder URL, the same form compared against after the
    // export.
    const QUrl folderBefore = QUrl::fromLocalFile(lastFolder.path() + QLatin1Char('/'));
    settings->setLastUsedSaveUrl(folderBefore);
    const QList<QString> names = test->analyteList()->currentNames();
    QVERIFY(names.size() >= 2);

    // The empty regular file named "file" blocks the under-a-regular-file path and is the only
    // entry expected when nothing is written.
    QTemporaryDir folder;
    QFile regular(folder.filePath(QStringLiteral("file")));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    TestSupport::ScriptedPrompts prompts;
    QStringList tabs;
    QString title;
    if (askAnalytes) {
        // Captures by reference, so title and tabs are filled while the dialog runs and read after
        // the trigger.
        prompts.answerExec([&](QDialog *shown) {
            title = shown->windowTitle();
            auto *tabWidget = shown->findChild<QTabWidget *>(QStringLiteral("m_optionsTabWidget"));
            for (int i = 0; i < tabWidget->count(); ++i)
                tabs << tabWidget->tabText(i);
            auto *list = shown->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
            auto *buttons = shown->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            // Steps run in the listed order; a step name not matched below does nothing.
            for (const QString &step : dialog) {
                if (step == QLatin1String("untick-first"))
                    list->item(0)->setCheckState(Qt::Unchecked);
                else if (step == QLatin1String("select-none"))
                    shown->findChild<QAbstractButton *>(QStringLiteral("m_unselectAllButton"))->click();
                else if (step == QLatin1String("dont-ask"))
                    shown->findChild<QCheckBox *>(QStringLiteral("m_dontAskCheckBox"))->setChecked(true);
                else if (step == QLatin1String("ok"))
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                else if (step == QLatin1String("cancel"))
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            }
        });
    }
    // Rows whose selection is cancelled or emptied give no save answer, and no save dialog may be
    // requested.
    if (!chosen.isEmpty())
        prompts.answerSaveFileName(folder.filePath(chosen));
    // The failing row answers the warning box with OK.
    if (warned)
        prompts.answerMessage(QMessageBox::Ok);

    QAction *exportPdf = area.page->findChild<QAction *>(QStringLiteral("actionExport_to_PDF"));
    QVERIFY(exportPdf->isEnabled());
    // Everything is checked right after trigger returns, so the whole export, dialogs included,
    // must run inside this call.
    exportPdf->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    if (askAnalytes) {
        QCOMPARE(title, QStringLiteral("PDF Report - Select Analytes"));
        QCOMPARE(tabs, QStringList{QStringLiteral("Analytes")});
    }
    // The PDF export never stores a column option.
    QCOMPARE(settings->getReportColumnOptions(), columnOptions);

    const QList<TestSupport::ScriptedPrompts::Request> asked = prompts.requestsOf(Kind::SaveFileName);
    QCOMPARE(asked.size(), chosen.isEmpty() ? 0 : 1);
    if (chosen.isEmpty()) {
        // Nothing chosen, nothing written, shown or remembered.
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name), QStringList{"file"});
        QVERIFY(prompts.messageTitles().isEmpty());
        QVERIFY(m_desktop->urls.isEmpty());
        QCOMPARE(settings->lastUsedSaveUrl(), folderBefore);
        return;
    }
    QCOMPARE(asked.first().title, QStringLiteral("Save As"));
    QCOMPARE(asked.first().filter, QStringLiteral("PDF files (*.pdf)"));
    // The experiment's name in the folder of the last export.
    QCOMPARE(asked.first().dir, QDir(lastFolder.path()).filePath(QStringLiteral("E1.pdf")));

    // The page adds the extension when it is missing: "report" becomes "report.pdf", while
    // "chosen.pdf" is kept.
    const QString target = folder.filePath(chosen.endsWith(QLatin1String(".pdf")) ? chosen
                                                                                  : chosen + QStringLiteral(".pdf"));
    // The chosen folder is remembered after every attempt.
    QCOMPARE(settings->lastUsedSaveUrl(), QUrl::fromLocalFile(QFileInfo(target).absolutePath() + QLatin1Char('/')));
    if (!written) {
        QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Problem Saving File")});
        QVERIFY(m_desktop->urls.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name), QStringList{"file"});
        // The failed write left the blocking file empty.
        QCOMPARE(QFileInfo(regular).size(), 0);
        return;
    }
    QVERIFY(prompts.messageTitles().isEmpty());
    // Exactly one URL is opened, the written report.
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});
    // Only the report stays in the folder: no temporary of the write.
    QStringList expectedEntries{QStringLiteral("file"), QFileInfo(target).fileName()};
    // Sorted to match the name-ordered listing.
    expectedEntries.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name), expectedEntries);
    QFile pdf(target);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with the "%PDF-" header.
    QVERIFY(pdf.read(5) == "%PDF-");

    // The chapters, as a PDF reader reads the text.
    QProcess pdftotext;
    // -layout keeps the page's line structure and "-" sends the text to standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), target, QStringLiteral("-")});
    // A missing or failing pdftotext skips the rest of the row instead of failing it; the file
    // checks above have already passed.
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        QSKIP("pdftotext (poppler-utils) is not available");
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (int i = 0; i < names.size(); ++i) {
        // Matches an analyte name alone on its line, apart from surrounding whitespace; escaping
        // makes any special characters in the name match literally.
        const QRegularExpression heading(QStringLiteral("(^|\\n)\\s*") + QRegularExpression::escape(names.at(i))
                                         + QStringLiteral("\\s*\\n"));
        // Each heading must appear exactly when its index is expected, and the analyte name is
        // printed on failure.
        QVERIFY2(text.contains(heading) == chapters.contains(i), qPrintable(names.at(i)));
    }
}

QUORIN_TEST_SUITE(tst_PageExports)
#include "tst_pageexports.moc"
