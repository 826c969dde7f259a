/*
 * Drives the CSV and TXT exports of the analysis and raw-data pages through their QAction
 * triggers, with a real stacked page widget shown in a window. init() gives each test function a
 * fresh temporary folder, environment and a small assay with two analytes and four unknowns, and
 * cleanup() tears them down again. ScriptedPrompts answers the option dialog, the save dialog and
 * message boxes, and OpenedUrls collects what the export hands over for opening. Written files are
 * read back with readCsvWithPython, and the tests compare the proposed name and folder, separator,
 * header columns, sort order, cancelling and failing writes.
 */
#include "AnalyzeExperimentWidget.h"
#include "CExperiments.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FileSizeLimit.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "PythonCsv.h"
#include "testsupport.h"
#include "RawDataWidget.h"
#include "ScriptedPrompts.h"
#include "SmallAssay.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

using TestSupport::ScriptedPrompts;
using TestSupport::SmallAssay;
using Kind = TestSupport::ScriptedPrompts::Kind;
using Rows = QList<QStringList>;
using TestSupport::fileBytes;
using TestSupport::findRow;
using TestSupport::tableAt;

namespace {

// The message title every failed write is expected to show.
const QString PROBLEM = QStringLiteral("Problem Saving File");

// Runs the event loop three rounds, so events posted while earlier ones were handled are also
// delivered before widgets are read.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The header the single-analyte results table is written with: the view's
// titles, an "Avg. " column before each averaged one (the result, the
// response and the recovery, view columns 10, 14 and 17).
QStringList withAverageColumns(const QStringList &titles, const QList<int> &logical)
{
    QStringList header;
    // logical holds each title's model column, so hidden or moved columns still get their Avg.
    // column, e.g. titles A, B with logical {10, 11} give Avg. A, A, B.
    for (int i = 0; i < titles.size(); ++i) {
        if (logical.at(i) == 10 || logical.at(i) == 14 || logical.at(i) == 17)
            header << QStringLiteral("Avg. ") + titles.at(i);
        header << titles.at(i);
    }
    return header;
}

} // namespace

// The "Export to CSV" and "Export to TXT" actions of the analysis and
// raw-data pages, triggered as the user does: options, file choice, the
// written file, opening it, and failing writes.
class tst_TextExports : public QObject
{
    Q_OBJECT

private:
    // Created in init() and reset in cleanup(), so each test function starts from a new
    // environment, folder and assay.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    std::unique_ptr<QTemporaryDir> m_dir;
    SmallAssay m_assay;
    // m_window owns m_stack through Qt parenting, so m_stack is freed when m_window is reset and
    // must not be used after cleanup().
    std::unique_ptr<QWidget> m_window;
    PlateExperimentStackedWidget *m_stack = nullptr;

    // Settings come from the assay's test, the same object the pages read when exporting.
    CUserConfigurationFile *settings() const { return m_assay.test->userConfigurationFile().data(); }

    // Returns null when the current widget is not an analysis page; the names used are the assay's
    // experiments, e.g. Quant and Potency.
    AnalyzeExperimentWidget *showExperiment(const QString &name)
    {
        m_stack->showExperimentResults(name, QString(), QString());
        settle();
        return qobject_cast<AnalyzeExperimentWidget *>(m_stack->currentWidget());
    }

    // A read failure becomes a one-row table holding the error, so later comparisons fail and
    // print it.
    Rows readBack(const QString &path, QChar separator)
    {
        Rows rows;
        QString error;
        if (!TestSupport::readCsvWithPython(path, separator, &rows, &error))
            return {{QStringLiteral("<python: %1>").arg(error)}};
        return rows;
    }

    // The folder's entries apart from the given names.
    QStringList strayFiles(const QString &folder, const QStringList &known)
    {
        // Hidden entries are listed too, so a hidden leftover also counts as stray.
        QStringList stray = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : known)
            stray.removeAll(name);
        return stray;
    }

private slots:
    void init()
    {
        // The folder is made first here and removed last in cleanup().
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_environment = std::make_unique<TestSupport::TestEnvironment>();
        QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
        m_assay = SmallAssay::build(*m_environment, {QStringLiteral("IL-6"), QStringLiteral("TNF")}, true,
                                    {QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3"),
                                     QStringLiteral("U4")});
        // With All Columns set, the export asks no options dialog; tests that need another option
        // set it themselves.
        settings()->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::AllColumns);
        // The remembered folder carries a trailing slash; proposed paths are built from it, and
        // the tests compare against this exact form.
        settings()->setLastUsedSaveUrl(QUrl::fromLocalFile(m_dir->path() + QLatin1Char('/')));
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_stack = new PlateExperimentStackedWidget(m_window.get());
        m_stack->setTest(m_assay.test);
        layout->addWidget(m_stack);
        // Shown at a fixed size so the views are laid out before headers and actions are read.
        m_window->resize(1200, 900);
        m_window->show();
        settle();
    }
    void cleanup()
    {
        // The window goes first because its pages use the assay's test; the assay, environment and
        // folder follow.
        m_window.reset();
        m_assay = SmallAssay();
        m_environment.reset();
        m_dir.reset();
    }

    // The analysis page's text exports: the separator by the file kind and
    // the page's locale, the extension added unless already there (case
    // matters), the proposed name and folder, the columns and sort handed
    // over, the file opened once.
    void analysisExport_data()
    {
        QTest::addColumn<QString>("experiment");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QChar>("separator");

        // out.CSV keeps its upper-case suffix and still gets .csv appended, because the extension
        // check is case-sensitive; the German locale turns the CSV separator into a semicolon.
        QTest::newRow("csv, multi") << "Quant" << false << "actionExport_to_CSV" << false << "out" << "out.csv"
                                    << QChar(',');
        QTest::newRow("csv, upper-case extension")
            << "Quant" << true << "actionExport_to_CSV" << false << "out.CSV" << "out.CSV.csv" << QChar(',');
        QTest::newRow("csv, decimal comma")
            << "Quant" << false << "actionExport_to_CSV" << true << "out.csv" << "out.csv" << QChar(';');
        // TXT stays tab-separated even with a decimal comma.
        QTest::newRow("txt, single") << "Quant" << true << "actionExport_to_TXT" << true << "out" << "out.txt"
                                     << QChar('\t');
        // Potency rows run the same export on the relative potency experiment, whose proposed name
        // is Potency.
        QTest::newRow("txt, potency") << "Potency" << true << "actionExport_to_TXT" << false << "p.txt" << "p.txt"
                                      << QChar('\t');
        QTest::newRow("csv, potency multi")
            << "Potency" << false << "actionExport_to_CSV" << false << "p" << "p.csv" << QChar(',');
    }
    void analysisExport()
    {
        QFETCH(QString, experiment);
        QFETCH(bool, single);
        QFETCH(QString, action);
        QFETCH(bool, decimalComma);
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QChar, separator);

        AnalyzeExperimentWidget *page = showExperiment(experiment);
        QVERIFY(page);
        if (single)
            page->switchToSingleAnalyteView();
        else
            page->switchToMultiAnalyteView();
        // German uses a decimal comma, which is why the comma separator gives way to ';'.
        page->setLocale(decimalComma ? QLocale(QLocale::German) : QLocale::c());
        settle();

        TestSupport::OpenedUrls opened;
        ScriptedPrompts prompts;
        // The save dialog's answer is queued before triggering, so it is waiting when the action
        // asks.
        prompts.answerSaveFileName(m_dir->filePath(answer));
        auto *trigger = page->findChild<QAction *>(action);
        QVERIFY(trigger);
        QVERIFY(trigger->isEnabled());
        trigger->trigger();

        // Exactly one save dialog; its proposed path is the experiment's name with the kind's
        // extension in the remembered folder, e.g. <dir>/Quant.csv.
        const QList<ScriptedPrompts::Request> asked = prompts.requestsOf(Kind::SaveFileName);
        QCOMPARE(asked.size(), 1);
        const bool csv = action.contains(QLatin1String("CSV"));
        QCOMPARE(asked.first().dir, m_dir->filePath(experiment + (csv ? ".csv" : ".txt")));
        QCOMPARE(asked.first().filter, csv ? QStringLiteral("CSV (Comma delimited) (*.csv)")
                                           : QStringLiteral("Text File (*.txt)"));
        // A successful write shows no message, and the written file is handed over for opening
        // exactly once.
        QCOMPARE(prompts.messageTitles(), QStringList());
        const QString path = m_dir->filePath(written);
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        // Only the final file is left in the folder, so no temporary remains from writing it.
        QCOMPARE(strayFiles(m_dir->path(), {written}), QStringList());

        const QByteArray bytes = fileBytes(path);
        // Compared on raw bytes: with commas both cells are quoted, and with ';' or a tab they are
        // written bare, e.g. File Name:, a tab, then Untitled Test Results.
        const QByteArray first = separator == QLatin1Char(',') ? QByteArray("\"File Name:\",\"Untitled Test Results\"\n")
                                                               : QByteArray("File Name:") + char(separator.unicode())
                + "Untitled Test Results\n";
        QVERIFY2(bytes.startsWith(first), bytes.left(60).constData());
        const Rows rows = readBack(path, separator);
        // More than 30 rows rules out a file that stops after its heading block.
        QVERIFY(rows.size() > 30);

        // All columns: every title of the shown tree in model order, sorted
        // ascending by column 3, or 0 for relative potency.
        QTreeView *tree = qobject_cast<QTreeView *>(single ? page->singleAnalyteTreeView() : page->multiAnalyteTreeView());
        QVERIFY(tree);
        QStringList titles;
        for (int c = 0; c < tree->model()->columnCount(); ++c)
            titles << tree->model()->headerData(c, Qt::Horizontal).toString();
        // Relative potency sorts by model column 0, other experiments by model column 3.
        const int sortColumn = experiment == QLatin1String("Potency") ? 0 : 3;
        if (experiment == QLatin1String("Quant") && single) {
            const qsizetype unknowns = findRow(rows, {QStringLiteral("Unknowns")});
            QVERIFY(unknowns > 0);
            // The table's header row is two rows below the Unknowns heading.
            const Rows table = tableAt(rows, unknowns + 2);
            // All Columns means model order, so each title's logical index is its own position.
            QList<int> logical;
            for (int c = 0; c < titles.size(); ++c)
                logical << c;
            QCOMPARE(table.first(), withAverageColumns(titles, logical));
            const qsizetype key = table.first().indexOf(titles.at(sortColumn));
            QStringList keys;
            for (const QStringList &row : table.mid(1))
                keys << row.at(key);
            QStringList sorted = keys;
            // Keys are compared as numbers, and a non-numeric key reads as 0; stable_sort keeps
            // equal keys in file order, so only a real misordering changes the list.
            std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
                return a.toDouble() < b.toDouble();
            });
            QCOMPARE(keys, sorted);
        }
        if (experiment == QLatin1String("Potency") && single) {
            // For potency, the table under the control curve block must start its header with the
            // tree's first title.
            const qsizetype control = findRow(rows, {QStringLiteral("Control Curve:"), QStringLiteral("Std")});
            QVERIFY(control > 0);
            QCOMPARE(rows.at(control + 2).first(), titles.first());
        }
        // The folder is remembered.
        QCOMPARE(settings()->lastUsedSaveUrl().toLocalFile(), m_dir->path() + QLatin1Char('/'));
    }

    // As displayed: the visible columns in their on-screen order, sorted by
    // the header's indicator.
    void asDisplayed()
    {
        settings()->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::AsDisplayed);
        AnalyzeExperimentWidget *page = showExperiment(QStringLiteral("Quant"));
        QVERIFY(page);
        page->switchToSingleAnalyteView();
        settle();
        auto *tree = qobject_cast<QTreeView *>(page->singleAnalyteTreeView());
        QHeaderView *header = tree->header();
        QStringList titles;
        for (int c = 0; c < tree->model()->columnCount(); ++c)
            titles << tree->model()->headerData(c, Qt::Horizontal).toString();
        const int location = int(titles.indexOf(QStringLiteral("Location")));
        const int sample = int(titles.indexOf(QStringLiteral("Sample ID")));
        QVERIFY(location >= 0 && sample >= 0);
        // Hide the first two columns that are neither, move "Sample ID" first,
        // sort by "Location" descending.
        QStringList hidden;
        // Takes the first two columns that are neither Location nor Sample ID, so both of those
        // stay visible.
        for (int c = 0; c < titles.size() && hidden.size() < 2; ++c) {
            if (c != location && c != sample) {
                header->setSectionHidden(c, true);
                hidden << titles.at(c);
            }
        }
        // moveSection works on visual positions, hence visualIndex; after the move Sample ID is
        // shown first.
        header->moveSection(header->visualIndex(sample), 0);
        tree->sortByColumn(location, Qt::DescendingOrder);
        settle();
        QStringList shown;
        QList<int> logicalOfShown;
        // Walks visual positions and maps each back to its model column, skipping hidden ones;
        // logicalOfShown lets withAverageColumns place Avg. columns by model column after the
        // reordering.
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical)) {
                shown << titles.at(logical);
                logicalOfShown << logical;
            }
        }
        QCOMPARE(shown.first(), QStringLiteral("Sample ID"));
        const QStringList expected = withAverageColumns(shown, logicalOfShown);

        TestSupport::OpenedUrls opened;
        ScriptedPrompts prompts;
        prompts.answerSaveFileName(m_dir->filePath(QStringLiteral("shown.txt")));
        page->findChild<QAction *>(QStringLiteral("actionExport_to_TXT"))->trigger();
        QCOMPARE(opened.urls.size(), 1);
        const Rows rows = readBack(m_dir->filePath(QStringLiteral("shown.txt")), QLatin1Char('\t'));
        const qsizetype unknowns = findRow(rows, {QStringLiteral("Unknowns")});
        QVERIFY(unknowns > 0);
        const Rows table = tableAt(rows, unknowns + 2);
        QCOMPARE(table.first(), expected);
        for (const QString &gone : hidden)
            QVERIFY(!table.first().contains(gone));
        // Location's position in the expected header indexes into each data row.
        const int at = int(expected.indexOf(QStringLiteral("Location")));
        QStringList wells;
        for (const QStringList &row : table.mid(1))
            wells << row.at(at);
        // Sorting Location descending puts G4 first and G1 last among the unknowns.
        QCOMPARE(wells.first(), QStringLiteral("G4"));
        QCOMPARE(wells.last(), QStringLiteral("G1"));
    }

    // Cancelling the options or the file dialog ends the export without a
    // trace; with the option still to ask, the dialog comes first.
    void cancelled_data()
    {
        QTest::addColumn<bool>("rejectOptions");
        QTest::newRow("options rejected") << true;
        QTest::newRow("file dialog cancelled") << false;
    }
    void cancelled()
    {
        QFETCH(bool, rejectOptions);
        // AskMe makes the export show the options dialog before the file dialog.
        settings()->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::AskMe);
        // A folder that does not exist; it must still be the remembered one afterwards, so a
        // cancelled export remembers no new folder.
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/nowhere/"));
        settings()->setLastUsedSaveUrl(folder);
        AnalyzeExperimentWidget *page = showExperiment(QStringLiteral("Quant"));
        QVERIFY(page);
        TestSupport::OpenedUrls opened;
        ScriptedPrompts prompts;
        if (rejectOptions) {
            prompts.answerExec(QDialog::Rejected);
        } else {
            prompts.answerExec(QDialog::Accepted);
            // An empty file name is how the save dialog's cancel is answered.
            prompts.answerSaveFileName(QString());
        }
        page->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"))->trigger();
        // The options dialog is shown once either way, and once it is rejected no save dialog
        // follows.
        QCOMPARE(prompts.requestsOf(Kind::Exec).size(), 1);
        QCOMPARE(prompts.requestsOf(Kind::SaveFileName).size(), rejectOptions ? 0 : 1);
        QCOMPARE(prompts.messageTitles(), QStringList());
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(settings()->lastUsedSaveUrl(), folder);
        // No file appears in the temporary folder either.
        QCOMPARE(strayFiles(m_dir->path(), {}), QStringList());
    }

    // A write that fails shows "Problem Saving File", opens nothing, keeps
    // an existing file's bytes and leaves no file behind; the folder is
    // remembered all the same.
    void failingWrite_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("where");

        // Each of the three failures runs on both pages, six rows in all.
        for (const char *page : {"analysis", "raw data"}) {
            QTest::addRow("%s, parent is a file", page) << page << "parent-file";
            QTest::addRow("%s, proc", page) << page << "proc";
            QTest::addRow("%s, full disk", page) << page << "full";
        }
    }
    void failingWrite()
    {
        QFETCH(QString, page);
        QFETCH(QString, where);

        QString target;
        QString folder;
        // A regular file named blocker sits where a folder is expected, so creating
        // blocker/out.csv fails.
        if (where == QLatin1String("parent-file")) {
            QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("x");
            blocker.close();
            folder = blocker.fileName();
            target = folder + QStringLiteral("/out.csv");
        } else if (where == QLatin1String("proc")) {
            // /proc is a Linux kernel filesystem where new regular files cannot be created.
            folder = QStringLiteral("/proc");
            target = QStringLiteral("/proc/quorin-report.csv");
        } else {
            // An existing old.csv is to be replaced while the size limit set below makes the write
            // run out of room.
            folder = m_dir->path();
            target = m_dir->filePath(QStringLiteral("old.csv"));
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // old is closed when it leaves this block, before the export runs.
            old.write("old bytes\n");
        }

        QAction *trigger = nullptr;
        std::unique_ptr<RawDataWidget> rawPage;
        if (page == QLatin1String("analysis")) {
            AnalyzeExperimentWidget *analysis = showExperiment(QStringLiteral("Quant"));
            QVERIFY(analysis);
            trigger = analysis->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"));
        } else {
            // The raw page is not part of the stack; it is built on the assay's test, shown alone
            // and kept alive by rawPage until the end.
            rawPage = std::make_unique<RawDataWidget>(m_assay.test);
            rawPage->show();
            settle();
            trigger = rawPage->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"));
        }
        QVERIFY(trigger && trigger->isEnabled());

        TestSupport::OpenedUrls opened;
        ScriptedPrompts prompts;
        prompts.answerSaveFileName(target);
        // Answers are used in the order asked: Yes to replacing the existing old.csv first, then
        // OK on the error message.
        if (where == QLatin1String("full"))
            prompts.answerMessage(QMessageBox::Yes); // replace the old file
        prompts.answerMessage(QMessageBox::Ok);
        if (where == QLatin1String("full")) {
            // The limit object lives only around the trigger call, so reading back afterwards is
            // not limited.
            TestSupport::FileSizeLimit limit(64);
            QVERIFY(limit.isValid());
            trigger->trigger();
        } else {
            trigger->trigger();
        }
        QCOMPARE(prompts.messageTitles().last(), PROBLEM);
        // The full case shows two messages, the replace question and then the error.
        QCOMPARE(prompts.messageTitles().size(), where == QLatin1String("full") ? 2 : 1);
        QVERIFY(opened.urls.isEmpty());
        // The folder is remembered even though the write failed, with a trailing slash.
        QCOMPARE(settings()->lastUsedSaveUrl().toLocalFile(), folder + QLatin1Char('/'));
        if (where == QLatin1String("full")) {
            // The old file keeps its bytes and nothing else is left beside it.
            QCOMPARE(fileBytes(target), QByteArray("old bytes\n"));
            QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("old.csv")}), QStringList());
        } else if (where == QLatin1String("parent-file")) {
            QCOMPARE(strayFiles(m_dir->path(), {QStringLiteral("blocker")}), QStringList());
            // The blocker file itself keeps its single byte.
            QCOMPARE(fileBytes(folder), QByteArray("x"));
        } else {
            // Nothing was created under /proc.
            QVERIFY(!QFile::exists(target));
        }
    }

    // The raw-data page: both tables, both kinds, all columns or as
    // displayed; the default name "RawDataExport"; the separator by the file
    // kind and the page's locale, the extension added unless already there
    // (case matters).
    void rawExport_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("asDisplayed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QChar>("separator");

        const QString csv = QStringLiteral("actionExport_to_CSV");
        const QString txt = QStringLiteral("actionExport_to_TXT");
        QTest::newRow("multi, all, csv") << false << false << csv << false << "raw" << "raw.csv" << QChar(',');
        QTest::newRow("multi, shown, txt") << false << true << txt << false << "raw" << "raw.txt" << QChar('\t');
        QTest::newRow("single, all, txt") << true << false << txt << false << "raw" << "raw.txt" << QChar('\t');
        QTest::newRow("single, shown, csv") << true << true << csv << false << "raw" << "raw.csv" << QChar(',');
        QTest::newRow("multi, csv, decimal comma")
            << false << false << csv << true << "raw.csv" << "raw.csv" << QChar(';');
        QTest::newRow("single, csv, decimal comma")
            << true << true << csv << true << "raw" << "raw.csv" << QChar(';');
        QTest::newRow("txt, decimal comma") << true << false << txt << true << "raw" << "raw.txt" << QChar('\t');
        QTest::newRow("csv, upper-case extension")
            << false << false << csv << false << "raw.CSV" << "raw.CSV.csv" << QChar(',');
    }
    void rawExport()
    {
        QFETCH(bool, single);
        QFETCH(bool, asDisplayed);
        QFETCH(QString, action);
        QFETCH(bool, decimalComma);
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QChar, separator);

        // The option decides whether the header changes made below shape the exported columns.
        settings()->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY,
                                          asDisplayed ? CUserConfigurationFile::AsDisplayed
                                                      : CUserConfigurationFile::AllColumns);
        RawDataWidget page(m_assay.test);
        page.setLocale(decimalComma ? QLocale(QLocale::German) : QLocale::c());
        page.resize(1000, 700);
        page.show();
        if (single)
            page.switchToSingleAnalyteView();
        else
            page.switchToMultiAnalyteView();
        settle();
        // The single and multi views are separate tables; the one shown is the one exported.
        QTableView *view = single ? page.singleAnalyteView() : page.multiAnalyteView();
        QHeaderView *header = view->horizontalHeader();
        QStringList titles;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            titles << view->model()->headerData(c, Qt::Horizontal).toString();
        if (asDisplayed) {
            // Leading columns hidden, the last column moved first.
            header->setSectionHidden(0, true);
            header->setSectionHidden(1, true);
            header->moveSection(header->count() - 1, 0);
            settle();
        }
        QStringList expected;
        for (int v = 0; v < header->count(); ++v) {
            // With all columns the expected header is model order; as displayed it follows visual
            // order and skips hidden sections.
            const int logical = asDisplayed ? header->logicalIndex(v) : v;
            if (!asDisplayed || !header->isSectionHidden(logical))
                expected << titles.at(logical);
        }

        TestSupport::OpenedUrls opened;
        ScriptedPrompts prompts;
        prompts.answerSaveFileName(m_dir->filePath(answer));
        QAction *trigger = page.findChild<QAction *>(action);
        QVERIFY(trigger && trigger->isEnabled());
        trigger->trigger();
        const bool csv = action.contains(QLatin1String("CSV"));
        const QString path = m_dir->filePath(written);
        // The proposed name is RawDataExport with the kind's extension, in the remembered folder.
        QCOMPARE(prompts.requestsOf(Kind::SaveFileName).value(0).dir,
                 m_dir->filePath(csv ? QStringLiteral("RawDataExport.csv") : QStringLiteral("RawDataExport.txt")));
        QCOMPARE(prompts.messageTitles(), QStringList());
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(strayFiles(m_dir->path(), {written}), QStringList());

        // The separator is the one the file is read with, and no other: the
        // first line splits on it alone.
        const QByteArray bytes = fileBytes(path);
        // The first line holds only the label and the test's name, so it contains no separator but
        // the chosen one.
        const QByteArray first = bytes.left(bytes.indexOf('\n'));
        for (const char other : {',', ';', '\t'}) {
            if (other != separator)
                QVERIFY2(!first.contains(other), first.constData());
        }
        const Rows rows = readBack(path, separator);
        QCOMPARE(rows.first(), (QStringList{"File Name:", "Untitled Test Results"}));
        // Every table of the report has the chosen columns.
        int tables = 0;
        // Counts rows equal to the expected header; each table of the report starts with one.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == expected)
                ++tables;
        }
        QCOMPARE(tables, 2); // one per analyte, or one per raw signal
    }

    // The text exports are offered where they can write something: on the
    // analysis page only while the experiment has a standard curve.
    void actionsEnabled()
    {
        CExperiments *experiments = m_assay.test->experimentList();
        // The added experiment has no standard curve, so both actions must be disabled on its page
        // while Quant's stay enabled.
        experiments->add(QStringLiteral("Empty"));
        settle();
        AnalyzeExperimentWidget *withCurve = showExperiment(QStringLiteral("Quant"));
        QVERIFY(withCurve);
        QVERIFY(withCurve->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"))->isEnabled());
        QVERIFY(withCurve->findChild<QAction *>(QStringLiteral("actionExport_to_TXT"))->isEnabled());
        AnalyzeExperimentWidget *empty = showExperiment(QStringLiteral("Empty"));
        QVERIFY(empty);
        QVERIFY(!empty->findChild<QAction *>(QStringLiteral("actionExport_to_CSV"))->isEnabled());
        QVERIFY(!empty->findChild<QAction *>(QStringLiteral("actionExport_to_TXT"))->isEnabled());
    }
};

QUORIN_TEST_SUITE(tst_TextExports)

#include "tst_textexports.moc"
