/*
 * Drives the Excel export actions of the analysis page and the raw-data page from start to finish.
 * Each case builds a scene and sets the Excel report options in the user configuration. It then
 * uses ScriptedPrompts to script the answers to the options dialog, the save dialog and any
 * message box, and triggers the action. Finally it checks which prompts were asked, which files
 * the temporary folder holds, which URL was opened on the desktop and which sheet names the
 * workbook reads back with. In the analysis-page cases, a regular file named file sits in each
 * folder, so a chosen path beneath it cannot be written and the failure path is reached. The
 * OpenedUrls recorder lives for the whole suite and is emptied before each case.
 */
#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ExperimentScene.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "RawDataScene.h"
#include "RawDataWidget.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "XlsxReadBack.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using ExperimentScene::settle;
using Kind = TestSupport::ScriptedPrompts::Kind;

namespace {

// Lists every entry, hidden ones included, sorted by name, so any extra file in the folder shows
// up in the comparisons.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

} // namespace

class tst_ExcelPageExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void analysisExcel_data();
    void analysisExcel();
    void plateFormatted_data();
    void plateFormatted();
    void rawDataExcel_data();
    void rawDataExcel();

private:
    // The desktop while the suite runs.
    std::unique_ptr<TestSupport::OpenedUrls> m_desktop;
};

void tst_ExcelPageExports::initTestCase()
{
    // One recorder serves the whole suite, and the cases only read its urls.
    m_desktop = std::make_unique<TestSupport::OpenedUrls>();
}

void tst_ExcelPageExports::cleanupTestCase()
{
    m_desktop.reset();
}

void tst_ExcelPageExports::init()
{
    // Emptied before each case, so a case sees only the URLs it opened itself.
    m_desktop->urls.clear();
}

void tst_ExcelPageExports::analysisExcel_data()
{
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<bool>("askAnalytes");
    // In the report-options dialog: "" (none expected), "ok", "select-none".
    QTest::addColumn<QString>("dialog");
    // The answer to the save dialog in a fresh folder; "file/x" lies under
    // a regular file.
    QTest::addColumn<QString>("chosen");
    // The workbook's first sheets; empty when nothing is written.
    QTest::addColumn<QStringList>("sheets");

    // A name without .xlsx, such as "results", is expected to be saved with the suffix added.
    QTest::newRow("single-quantitative") << "E1" << true << false << "" << "results"
                                         << QStringList {"Summary", "Analyte 1", "Analyte 2"};
    // Unticking the first analyte in the options dialog leaves Analyte 2 as the only sheet after
    // Summary.
    QTest::newRow("single-quantitative-chosen-analyte")
        << "E1" << true << true << "untick-first" << "results.xlsx" << QStringList {"Summary", "Analyte 2"};
    // Unselecting all analytes ends the export before the save dialog, so no answer is scripted
    // for it.
    QTest::newRow("single-quantitative-no-analyte") << "E1" << true << true << "select-none" << ""
                                                    << QStringList();
    // In the multi-analyte view the analyte question is not put, even though askAnalytes is set.
    QTest::newRow("multi-quantitative-never-asks-analytes") << "E1" << false << true << "" << "results"
                                                            << QStringList {"Summary", "Expected"};
    QTest::newRow("single-potency") << "E2" << true << false << "" << "potency"
                                    << QStringList {"Test Info", "Analyte 1", "Analyte 2"};
    QTest::newRow("multi-potency") << "E2" << false << false << "" << "potency"
                                   << QStringList {"Test Info", "Parallelism", "Relative Potency"};
    // The path lies beneath the regular file, so writing fails and the message box is answered.
    QTest::newRow("under-a-regular-file") << "E1" << false << false << "" << "file/results.xlsx" << QStringList();
}

void tst_ExcelPageExports::analysisExcel()
{
    QFETCH(QString, experiment);
    QFETCH(bool, singleView);
    QFETCH(bool, askAnalytes);
    QFETCH(QString, dialog);
    QFETCH(QString, chosen);
    QFETCH(QStringList, sheets);

    ExperimentScene::ShownAnalysisPage area(experiment);
    QVERIFY(area.page);
    if (!singleView)
        area.page->switchToMultiAnalyteView();
    settle();
    const QSharedPointer<CTest> test = area.scene.test;
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    // AsDisplayed settles the column choice, so only askAnalytes decides whether the options
    // dialog opens.
    settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AsDisplayed);
    settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, askAnalytes);
    QCOMPARE(test->analyteList()->currentNames(), (QStringList {"Analyte 1", "Analyte 2"}));

    QTemporaryDir folder;
    QFile regular(folder.filePath(QStringLiteral("file")));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    TestSupport::ScriptedPrompts prompts;
    QStringList tabs;
    if (!dialog.isEmpty()) {
        // The scripted answer records the tab names, applies the row's choice and presses Ok.
        prompts.answerExec([&](QDialog *shown) {
            auto *tabWidget = shown->findChild<QTabWidget *>(QStringLiteral("m_optionsTabWidget"));
            for (int i = 0; i < tabWidget->count(); ++i)
                tabs << tabWidget->tabText(i);
            if (dialog == QLatin1String("select-none"))
                shown->findChild<QAbstractButton *>(QStringLiteral("m_unselectAllButton"))->click();
            else if (dialog == QLatin1String("untick-first"))
                shown->findChild<QListWidget *>(QStringLiteral("m_listWidget"))->item(0)->setCheckState(Qt::Unchecked);
            auto *buttons = shown->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }
    if (!chosen.isEmpty())
        prompts.answerSaveFileName(folder.filePath(chosen));
    const bool fails = chosen.startsWith(QLatin1String("file/"));
    if (fails)
        prompts.answerMessage(QMessageBox::Ok);

    QAction *exportExcel = area.page->findChild<QAction *>(QStringLiteral("actionExport_to_Excel"));
    QVERIFY(exportExcel->isEnabled());
    exportExcel->trigger();
    // Every scripted answer must have been used, and the options dialog must have opened exactly
    // once when a choice was scripted.
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.requestsOf(Kind::Exec).size(), dialog.isEmpty() ? 0 : 1);
    if (!dialog.isEmpty())
        QCOMPARE(tabs, QStringList {QStringLiteral("Analytes")});

    if (chosen.isEmpty()) {
        // No analyte: no file asked for, nothing written or shown.
        QVERIFY(prompts.requestsOf(Kind::SaveFileName).isEmpty());
        // Only the regular file remains in the folder.
        QCOMPARE(entriesOf(folder.path()), QStringList {"file"});
        QVERIFY(prompts.messageTitles().isEmpty());
        QVERIFY(m_desktop->urls.isEmpty());
        return;
    }
    const QList<TestSupport::ScriptedPrompts::Request> asked = prompts.requestsOf(Kind::SaveFileName);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().filter, QStringLiteral("Excel Workbook Files (*.xlsx)"));
    // On failure, one message titled Problem Saving File is shown, nothing is opened, and the
    // folder holds only the regular file.
    if (fails) {
        QCOMPARE(prompts.messageTitles(), QStringList {QStringLiteral("Problem Saving File")});
        QVERIFY(m_desktop->urls.isEmpty());
        QCOMPARE(entriesOf(folder.path()), QStringList {"file"});
        return;
    }
    // For example, "results" becomes results.xlsx, while "results.xlsx" is kept as it is.
    const QString target =
        folder.filePath(chosen.endsWith(QLatin1String(".xlsx")) ? chosen : chosen + QStringLiteral(".xlsx"));
    QVERIFY(prompts.messageTitles().isEmpty());
    // A written workbook is opened on the desktop exactly once and sits in the folder beside file.
    QCOMPARE(m_desktop->urls, QList<QUrl> {QUrl::fromLocalFile(target)});
    QStringList expectedEntries {QStringLiteral("file"), QFileInfo(target).fileName()};
    expectedEntries.sort();
    QCOMPARE(entriesOf(folder.path()), expectedEntries);

    TestSupport::XlsxReadBack book;
    QString error;
    QVERIFY2(book.load(target, &error), qPrintable(error));
    // The expected list names only the leading sheets, so the read-back names are cut to that
    // length before comparing.
    QCOMPARE(book.sheetNames().mid(0, int(sheets.size())), sheets);
}

void tst_ExcelPageExports::plateFormatted_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << "plates" << true;
    QTest::newRow("under-a-regular-file") << "file/plates.xlsx" << false;
}

void tst_ExcelPageExports::plateFormatted()
{
    QFETCH(QString, chosen);
    QFETCH(bool, written);

    ExperimentScene::ShownAnalysisPage area(QStringLiteral("E1"));
    QVERIFY(area.page);
    CUserConfigurationFile *settings = area.scene.test->userConfigurationFile().data();
    // Asking would show a dialog: the plate-formatted export asks nothing.
    settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AskMe);
    // AskMe and the analyte question are both switched on here.
    settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, true);

    QTemporaryDir folder;
    QFile regular(folder.filePath(QStringLiteral("file")));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(folder.filePath(chosen));
    // Only the failing row scripts a message answer, and pendingAnswers then confirms that answer
    // was used.
    if (!written)
        prompts.answerMessage(QMessageBox::Ok);
    QAction *action = area.page->findChild<QAction *>(QStringLiteral("actionExport_to_Plate_Formatted_File"));
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    // Even with AskMe and the analyte question on, this export opens no dialog.
    QVERIFY(prompts.requestsOf(Kind::Exec).isEmpty());
    if (!written) {
        QCOMPARE(prompts.messageTitles(), QStringList {QStringLiteral("Problem Saving File")});
        QVERIFY(m_desktop->urls.isEmpty());
        QCOMPARE(entriesOf(folder.path()), QStringList {"file"});
        return;
    }
    // The suffix is appended to the bare name plates.
    const QString target = folder.filePath(chosen + QStringLiteral(".xlsx"));
    QCOMPARE(m_desktop->urls, QList<QUrl> {QUrl::fromLocalFile(target)});
    TestSupport::XlsxReadBack book;
    QString error;
    QVERIFY2(book.load(target, &error), qPrintable(error));
    const QString response = area.scene.test->responseLabel();
    // The sheet list includes the test's response label as its third name.
    QCOMPARE(book.sheetNames(), (QStringList {"Expected", "Result", response, "Recovery", "Curve Data", "Analytes"}));
}

void tst_ExcelPageExports::rawDataExcel_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<QStringList>("sheets");
    // The single view writes one sheet per analyte, here IL6 and TNF. The multi view writes the
    // four sheets listed.
    QTest::newRow("single-analyte") << true << QStringList {"IL6", "TNF"};
    QTest::newRow("multi-analyte") << false << QStringList {"Defect Score", "Noise", "Response", "Analytes"};
}

void tst_ExcelPageExports::rawDataExcel()
{
    QFETCH(bool, singleView);
    QFETCH(QStringList, sheets);

    TestSupport::TestEnvironment environment;
    // The raw-data scene's test backs a RawDataWidget that is built directly.
    const QSharedPointer<CTest> test = RawDataScene::make(environment).test;
    RawDataWidget page(test);
    if (singleView)
        page.switchToSingleAnalyteView();
    else
        page.switchToMultiAnalyteView();
    settle();
    CUserConfigurationFile *settings = test->userConfigurationFile().data();
    // With AllColumns and no analyte question, no dialog opens, so only the save name is scripted.
    settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AllColumns);
    settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, false);

    QTemporaryDir folder;
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(folder.filePath(QStringLiteral("raw")));
    QAction *action = page.findChild<QAction *>(QStringLiteral("actionExport_to_Excel"));
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    const QList<TestSupport::ScriptedPrompts::Request> asked = prompts.requestsOf(Kind::SaveFileName);
    QCOMPARE(asked.size(), 1);
    // The save dialog is offered a default path whose file name is RawDataExport.xlsx, while the
    // scripted answer names raw.
    QCOMPARE(QFileInfo(asked.first().dir).fileName(), QStringLiteral("RawDataExport.xlsx"));
    const QString target = folder.filePath(QStringLiteral("raw.xlsx"));
    // The bare name raw is saved as raw.xlsx and opened on the desktop.
    QCOMPARE(m_desktop->urls, QList<QUrl> {QUrl::fromLocalFile(target)});
    TestSupport::XlsxReadBack book;
    QString error;
    QVERIFY2(book.load(target, &error), qPrintable(error));
    QCOMPARE(book.sheetNames(), sheets);
}

QUORIN_TEST_SUITE(tst_ExcelPageExports)
#include "tst_excelpageexports.moc"
