/*
 * Tests the experiment and raw-data text report writers by writing each report into a temporary
 * file, then checking the raw bytes or parsing the file back with Python's csv reader. Each test
 * function builds a SmallAssay in a TestEnvironment made fresh by init() and dropped by cleanup().
 * It picks ExperimentCsvReportWriter for one experiment id or RawDataCsvReportWriter for the whole
 * test, and sets the columns and sort column. It then goes through write(), which hands the writer
 * an open QFile and returns the file's bytes. rowsOf() and experimentRows() add the Python parse,
 * and the free column() helper with TestSupport's findRow() and tableAt() finds titled blocks and
 * reads cells by header name.
 */
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperiments.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CWellLocation.h"
#include "ExperimentCsvReportWriter.h"
#include "PythonCsv.h"
#include "testsupport.h"
#include "RawDataCsvReportWriter.h"
#include "SmallAssay.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::SmallAssay;
using TestSupport::TestEnvironment;
using Rows = QList<QStringList>;
using TestSupport::fileBytes;
using TestSupport::findRow;
using TestSupport::tableAt;

namespace {

// Chooses both the writer class and the single or multi view; data rows store it as an int, and
// the tests cast it back with Report(report).
enum class Report { ExperimentSingle, ExperimentMulti, RawSingle, RawMulti };

// Collects the cell under the header named `name` from every row after the first; a row too short
// to reach that column yields an empty string through value(). For example, header
// {"Plate","Location"} with rows {"1","A1"} and {"1","B1"} gives {"A1","B1"} for "Location".
QStringList column(const Rows &table, const QString &name)
{
    QStringList cells;
    // An empty table or an absent header gives -1, which stops the loop before its first pass, so
    // the result is an empty list rather than an error.
    const qsizetype at = table.isEmpty() ? -1 : table.first().indexOf(name);
    for (qsizetype i = 1; at >= 0 && i < table.size(); ++i)
        cells.append(table.at(i).value(at));
    return cells;
}

} // namespace

// The experiment and raw-data text reports: their bytes, the blocks each
// kind of report holds, the cells by the display rules, and failing writes.
class tst_TextReports : public QObject
{
    Q_OBJECT

private:
    // Created in init() and reset in cleanup(), so every test function, and every data row, works
    // on a new environment and its own policy settings.
    std::unique_ptr<TestEnvironment> m_environment;
    // Holds the written reports; the same file names are reused, and each write truncates what the
    // previous write left there.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes the report into a file opened as the pages open it; the bytes.
    QByteArray write(CTestCsvReportWriter &writer, const QString &name, bool *ok = nullptr)
    {
        QFile file(m_dir->filePath(name));
        // Opened in text mode; byteOracle then checks that no '\r' reaches the file. If the open
        // fails, the bytes are empty and *ok is left untouched, so callers that start with ok
        // false still see a failure.
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text))
            return QByteArray();
        const bool written = writer.writeFile(file);
        // Closing before reading makes sure fileBytes sees everything the writer pushed through
        // the QFile.
        file.close();
        if (ok)
            *ok = written;
        return fileBytes(file.fileName());
    }

    // The report as Python's csv module reads it.
    Rows rowsOf(const SmallAssay &assay, Report report, QChar separator = QLatin1Char(','),
                const QStringList &columns = {}, const QString &sortColumn = {})
    {
        std::unique_ptr<CTestCsvReportWriter> writer;
        // Both *Single kinds select the single-analyte view; the experiment kinds always report
        // the assay's quantitative experiment.
        const bool single = report == Report::ExperimentSingle || report == Report::RawSingle;
        if (report == Report::ExperimentSingle || report == Report::ExperimentMulti)
            writer = std::make_unique<ExperimentCsvReportWriter>(assay.quantitative, assay.test, single, separator);
        else
            writer = std::make_unique<RawDataCsvReportWriter>(assay.test, single, separator);
        // Empty columns and an empty sort column are passed through as given, so the writer's own
        // handling of empty values applies.
        writer->setColumns(columns);
        writer->setSortColumn(sortColumn);
        bool ok = false;
        write(*writer, QStringLiteral("report.csv"), &ok);
        // A failed write or parse comes back as a one-cell marker row, so the comparison that
        // follows fails and prints the reason.
        if (!ok)
            return {{QStringLiteral("<write failed>")}};
        Rows rows;
        QString error;
        // The reader is given the same separator the file was written with.
        if (!TestSupport::readCsvWithPython(m_dir->filePath(QStringLiteral("report.csv")), separator, &rows, &error))
            return {{QStringLiteral("<python: %1>").arg(error)}};
        return rows;
    }

    // Same as rowsOf but for any experiment id, the quantitative or the potency one, always
    // comma-separated and written to experiment.csv.
    Rows experimentRows(const SmallAssay &assay, int experiment, bool single, const QStringList &columns,
                        const QString &sortColumn = {})
    {
        ExperimentCsvReportWriter writer(experiment, assay.test, single, QLatin1Char(','));
        writer.setColumns(columns);
        writer.setSortColumn(sortColumn);
        bool ok = false;
        write(writer, QStringLiteral("experiment.csv"), &ok);
        Rows rows;
        QString error;
        if (!ok)
            return {{QStringLiteral("<write failed>")}};
        if (!TestSupport::readCsvWithPython(m_dir->filePath(QStringLiteral("experiment.csv")), QLatin1Char(','), &rows,
                                            &error))
            return {{QStringLiteral("<python: %1>").arg(error)}};
        return rows;
    }

    // Columns of the single-analyte view, where each row is one well for one analyte, so the
    // analyte and its result sit in their own columns.
    static QStringList singleColumns()
    {
        return {QStringLiteral("Plate"),    QStringLiteral("Group"),   QStringLiteral("Well ID"),
                QStringLiteral("Location"), QStringLiteral("Sample ID"), QStringLiteral("Analyte"),
                QStringLiteral("Result"),   QStringLiteral("Avg. Result"), QStringLiteral("Exclude")};
    }
    // The multi-analyte view instead has one column per analyte, named by its current name, after
    // the well columns.
    static QStringList multiColumns(const SmallAssay &assay)
    {
        return QStringList{QStringLiteral("Plate"), QStringLiteral("Group"), QStringLiteral("Well ID"),
                           QStringLiteral("Location"), QStringLiteral("Sample ID")}
            + assay.test->analyteList()->currentNames();
    }
    // The raw multi-analyte view puts the analyte columns between "Well ID" and "Exclude";
    // failingWrites sets these columns on the experiment writer as well.
    static QStringList rawMultiColumns(const SmallAssay &assay)
    {
        return QStringList{QStringLiteral("Flag"), QStringLiteral("Plate"), QStringLiteral("Location"),
                           QStringLiteral("Well ID")}
            + assay.test->analyteList()->currentNames() + QStringList{QStringLiteral("Exclude")};
    }

private slots:
    // Runs before each test function and data row; a failed QVERIFY here fails that test before
    // its body runs.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_environment = std::make_unique<TestEnvironment>();
        QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    }
    void cleanup()
    {
        // The environment is released before the directory it may refer to.
        m_environment.reset();
        m_dir.reset();
    }

    // The first lines of an unsaved test's reports, written out from the
    // report's rules: keys and values as they stand, every field quoted with
    // a comma, none with a tab or semicolon, "\n" line ends, no BOM.
    void byteOracle_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QChar>("separator");

        // Only the comma rows expect quoted fields; the tab and semicolon rows expect bare fields.
        QTest::newRow("experiment-csv") << int(Report::ExperimentMulti) << QChar(',');
        QTest::newRow("experiment-txt") << int(Report::ExperimentSingle) << QChar('\t');
        QTest::newRow("raw-csv") << int(Report::RawMulti) << QChar(',');
        QTest::newRow("raw-txt") << int(Report::RawSingle) << QChar('\t');
        QTest::newRow("raw-semicolon") << int(Report::RawSingle) << QChar(';');
    }
    void byteOracle()
    {
        QFETCH(int, report);
        QFETCH(QChar, separator);

        SmallAssay assay = SmallAssay::build(*m_environment);
        CTest &test = *assay.test;
        // The source path contains a space, which must pass through unquoted in the tab and
        // semicolon reports.
        test.setDataFilePath(QStringLiteral("/data/run 7.csv"));
        test.setExecutedBy(QStringLiteral("Ana Lab"));
        test.setExecutedOn(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        test.setSerialNumber(QStringLiteral("SN-0042"));
        test.setInstrumentVersion(QStringLiteral("4.1.0"));
        test.setAnalysisVersion(QStringLiteral("2.7"));
        // A recovery bias of 25 should appear as the range [75% 125%], that is 100 − 25 and 100 +
        // 25.
        test.userConfigurationFile()->setDefaultLLoQRecoveryBias(25);
        // A CV limit of 30 should appear as "30%".
        test.userConfigurationFile()->setDefaultLLoQCVLimit(30);
        test.logMessage(TestSupport::auditMessage(QStringLiteral("Plate"), 1, 2));
        // The LoD and MDD coefficients are read back from the configuration rather than fixed, and
        // are expected with one decimal, so a coefficient of 3 prints as "3.0".
        const double lod = test.userConfigurationFile()->getLodCoefficient();
        const double mdd = test.userConfigurationFile()->getMddCoefficient();

        // "File Name:" shows "Untitled Test Results" because the test has never been saved;
        // "Executed On:" is expected in a weekday, month, day, time, year layout.
        const QList<QStringList> lines = {
            {"File Name:", "Untitled Test Results"},
            {"Source File Name:", "/data/run 7.csv"},
            {"Executed By:", "Ana Lab"},
            {"Executed On:", "Fri Jan 2 03:04:05 2026"},
            {"Instrument:", "SN-0042"},
            {"File Last Modified:", "Wed Mar 6 09:15:30 2024 GMT+0200"},
            {"File Last Modified By:", "reviewer"},
            {"Instrument SW Version:", "4.1.0"},
            {"Analysis SW Version:", "2.7"},
            {"Printed By SW Version:", "1.2.2"},
            {"LLoQ Recovery Range", "[75% 125%]"},
            {"LLoQ CV Limit", "30%"},
            {"LoD Coefficient", QString::asprintf("%.1f", lod)},
            {"MDD Coefficient", QString::asprintf("%.1f", mdd)},
        };
        // With a comma every field is wrapped in double quotes, giving "File Name:","Untitled Test
        // Results" and a newline. Otherwise the key, the separator and the value are written bare.
        // char(separator.unicode()) is enough because every separator used is ASCII.
        QByteArray expected;
        for (const QStringList &line : lines) {
            if (separator == QLatin1Char(','))
                expected += '"' + line.at(0).toUtf8() + "\",\"" + line.at(1).toUtf8() + "\"\n";
            else
                expected += line.at(0).toUtf8() + char(separator.unicode()) + line.at(1).toUtf8() + '\n';
        }

        // The same writer choice as rowsOf, but columns are not set, so the writer's defaults
        // apply.
        std::unique_ptr<CTestCsvReportWriter> writer;
        const bool single = Report(report) == Report::ExperimentSingle || Report(report) == Report::RawSingle;
        if (Report(report) == Report::ExperimentSingle || Report(report) == Report::ExperimentMulti)
            writer = std::make_unique<ExperimentCsvReportWriter>(assay.quantitative, assay.test, single, separator);
        else
            writer = std::make_unique<RawDataCsvReportWriter>(assay.test, single, separator);
        bool ok = false;
        const QByteArray bytes = write(*writer, QStringLiteral("oracle.txt"), &ok);
        QVERIFY(ok);
        // Only the expected prefix is compared, because the rest of the report depends on the
        // assay's data.
        QCOMPARE(bytes.left(expected.size()), expected);
        // Checks the whole file for carriage returns, because text mode on some platforms would
        // add them.
        QVERIFY(!bytes.contains('\r'));
        // Experiment reports continue straight after the header with the experiment's name line;
        // on failure up to 80 bytes that follow are printed.
        if (Report(report) == Report::ExperimentMulti || Report(report) == Report::ExperimentSingle) {
            const QByteArray next = separator == QLatin1Char(',') ? QByteArray("\"Experiment Name:\",\"Quant\"\n")
                                                                   : QByteArray("Experiment Name:\tQuant\n");
            QVERIFY2(bytes.mid(expected.size()).startsWith(next), bytes.mid(expected.size(), 80).constData());
        }
    }

    // The blocks of the experiment report, by view and type: which titles
    // and sub-titles appear, in which order.
    void experimentBlocks_data()
    {
        QTest::addColumn<bool>("withControl");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QStringList>("titles");

        // Sub-titles that follow "Standards" and "Controls" in the multi view; the unknowns list
        // drops "Expected" and both recovery entries.
        const QStringList all = {"Expected", "Result", "Avg. Result", "Messages", "Response", "Avg. Response",
                                 "Recovery", "Avg. Recovery", "Result CV", "Response CV", "Result SD", "Response SD"};
        const QStringList unknowns = {"Result",   "Avg. Result", "Messages",    "Response",  "Avg. Response",
                                      "Result CV", "Response CV", "Result SD", "Response SD"};
        QStringList mfi = all;
        // For the last data row's source, every "Response" becomes "MFI", so "Avg. Response"
        // becomes "Avg. MFI" and "Response CV" becomes "MFI CV".
        mfi.replaceInStrings(QStringLiteral("Response"), QStringLiteral("MFI"));
        QStringList mfiUnknowns = unknowns;
        mfiUnknowns.replaceInStrings(QStringLiteral("Response"), QStringLiteral("MFI"));

        // The single view has one table per title, no sub-titles and no "Excluded Wells" block.
        QTest::newRow("single, no controls")
            << false << true << "Generic" << QStringList{"Analytes", "Curves", "Summary", "Standards", "Unknowns"};
        QTest::newRow("single, controls")
            << true << true << "Generic"
            << QStringList{"Analytes", "Curves", "Summary", "Standards", "Controls", "Unknowns"};
        QTest::newRow("multi, no controls")
            << false << false << "Generic"
            << QStringList{"Analytes", "Curves", "Summary", "Standards"} + all + QStringList{"Unknowns"} + unknowns
                   + QStringList{"Excluded Wells"};
        QTest::newRow("multi, luminex labels")
            << true << false << "Luminex"
            << QStringList{"Analytes", "Curves", "Summary", "Standards"} + mfi + QStringList{"Controls"} + mfi
                   + QStringList{"Unknowns"} + mfiUnknowns + QStringList{"Excluded Wells"};
    }
    void experimentBlocks()
    {
        QFETCH(bool, withControl);
        QFETCH(bool, single);
        QFETCH(QString, dataSource);
        QFETCH(QStringList, titles);

        // Two analytes, with a control only when the row asks for one.
        SmallAssay assay = SmallAssay::build(*m_environment, {QStringLiteral("IL-6"), QStringLiteral("TNF")}, withControl);
        assay.test->setDataSourceName(dataSource);
        const Rows rows = experimentRows(assay, assay.quantitative, single,
                                         single ? singleColumns() : multiColumns(assay), QStringLiteral("Location"));
        QStringList found;
        for (const QStringList &row : rows) {
            // A title row is one with exactly one non-empty cell, so two-cell key/value lines and
            // empty rows are skipped.
            if (row.size() == 1 && !row.first().isEmpty())
                found.append(row.first());
        }
        QCOMPARE(found, titles);
        // A sub-title is followed by its header row at once; a title by an
        // empty row first.
        const qsizetype summary = findRow(rows, {QStringLiteral("Summary")});
        QVERIFY(summary > 0);
        // The summary keeps its own header rather than the requested columns: it has no
        // "Location", although multiColumns asks for one.
        const QStringList summaryHeader = QStringList{"Plate", "Group", "Well ID", "Sample ID"}
            + assay.test->analyteList()->currentNames();
        // "Summary" is checked as a sub-title: its header sits on the very next row.
        QCOMPARE(rows.at(summary + 1), summaryHeader);
    }

    // A relative-potency report: the control curve, the four potency tables
    // and then the excluded wells straight after the last of them.
    void potencyBlocks()
    {
        SmallAssay assay = SmallAssay::build(*m_environment);
        const QStringList columns = {QStringLiteral("Curve"), QStringLiteral("Relative Potency")};
        // The multi potency view is asked for "Curve" plus one column per analyte, sorted by
        // curve.
        const Rows multi = experimentRows(assay, assay.potency, false,
                                          QStringList{QStringLiteral("Curve")} + assay.test->analyteList()->currentNames(),
                                          QStringLiteral("Curve"));
        // The control line is a two-cell row naming the control curve; if it is missing, the first
        // row of the parse is printed, which shows a marker row if writing failed.
        const qsizetype control = findRow(multi, {QStringLiteral("Control Curve:"), QStringLiteral("Std")});
        QVERIFY2(control > 0, qPrintable(multi.value(0).join('|')));
        // An empty row separates the control line from the first statistic.
        QCOMPARE(multi.at(control + 1), QStringList());
        // Steps through each statistic block: a title row, its table, and then an empty row except
        // after the last block. With a table of header plus two rows, "Parallelism" is at
        // control+2, so at becomes control+6, and the next title follows at control+7.
        qsizetype at = control + 2;
        const QStringList statistics = {"Parallelism", "Relative Potency", "CI Low", "CI High"};
        for (const QString &statistic : statistics) {
            QCOMPARE(multi.at(at), QStringList{statistic});
            const Rows table = tableAt(multi, at + 1);
            QVERIFY2(table.size() >= 2, qPrintable(statistic)); // header and the two curves' rows
            at += 1 + table.size();
            if (statistic != statistics.last()) {
                QCOMPARE(multi.at(at), QStringList());
                ++at;
            }
        }
        // "Excluded Wells" follows the last potency table directly, with no empty row.
        QCOMPARE(multi.at(at), QStringList{QStringLiteral("Excluded Wells")});
        const Rows excluded = tableAt(multi, at + 1);
        QCOMPARE(excluded.first(), (QStringList{"Analyte", "Plate", "Location", "Well ID", "Group", "Sample ID",
                                                "Exclude Reason"}));
        // Three excluded wells are expected, with their reasons in the order written.
        QCOMPARE(column(excluded, QStringLiteral("Exclude Reason")),
                 (QStringList{"Too high", "Bubble", "Bubble"}));

        const Rows single = experimentRows(assay, assay.potency, true, columns, QStringLiteral("Curve"));
        const qsizetype singleControl = findRow(single, {QStringLiteral("Control Curve:"), QStringLiteral("Std")});
        QVERIFY(singleControl > 0);
        QCOMPARE(single.at(singleControl + 1), QStringList());
        // The writer adds an "Analyte" column although the requested columns are only "Curve" and
        // "Relative Potency".
        QCOMPARE(single.at(singleControl + 2), (QStringList{"Curve", "Analyte", "Relative Potency"}));
        // The second curve against the control, for each analyte; the potency
        // by its own rule (three decimals), not the column's neighbours'.
        const Rows potency = tableAt(single, singleControl + 2);
        // One row per analyte, in the order of the current names.
        QCOMPARE(column(potency, QStringLiteral("Analyte")), assay.test->analyteList()->currentNames());
        // Only the second curve is listed; the control "Std" is not paired with itself.
        QCOMPARE(column(potency, QStringLiteral("Curve")), (QStringList{"Std2", "Std2"}));
        for (const QString &cell : column(potency, QStringLiteral("Relative Potency")))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$")).match(cell).hasMatch(), qPrintable(cell));
        // The single potency view carries no excluded-wells block.
        QVERIFY(findRow(single, {QStringLiteral("Excluded Wells")}) < 0);
    }

    // Result cells follow the display rule of their statistic (also under
    // "Avg. Result"), by data source and by the analyte's own precision;
    // the unknowns read 20 in the well, diluted 10-fold, on noise-free curves.
    void resultCells_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<int>("precision"); // of IL-6; -1 keeps the source's
        QTest::addColumn<int>("decimals1");
        QTest::addColumn<int>("decimals2");

        // The generic source shows two decimals, the instrument source three, and an analyte
        // precision of 4 applies to IL-6 only while TNF keeps two.
        QTest::newRow("generic") << "Generic" << -1 << 2 << 2;
        QTest::newRow("instrument") << "Vordane" << -1 << 3 << 3;
        QTest::newRow("analyte precision") << "Generic" << 4 << 4 << 2;
    }
    void resultCells()
    {
        QFETCH(QString, dataSource);
        QFETCH(int, precision);
        QFETCH(int, decimals1);
        QFETCH(int, decimals2);

        // Four unknowns, U1 to U4, so that the checks below cover several concentrations.
        SmallAssay assay = SmallAssay::build(*m_environment, {QStringLiteral("IL-6"), QStringLiteral("TNF")}, true,
                                             {QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3"),
                                              QStringLiteral("U4")});
        assay.test->setDataSourceName(dataSource);
        if (precision >= 0)
            assay.test->analyteList()->setPrecision(assay.analytes.first(), precision);
        // Indexed by the analyte's position in currentNames(), so IL-6 must come first for
        // decimals1 to apply to it.
        const QList<int> decimals = {decimals1, decimals2};

        const Rows multi = experimentRows(assay, assay.quantitative, false, multiColumns(assay),
                                          QStringLiteral("Location"));
        const qsizetype summary = findRow(multi, {QStringLiteral("Summary")});
        const Rows table = tableAt(multi, summary + 1);
        const QStringList names = assay.test->analyteList()->currentNames();
        for (int a = 0; a < names.size(); ++a) {
            // Digits, a point, then exactly the expected number of decimals; with 2, "123.45"
            // matches but "123.4" and "123" do not.
            const QRegularExpression number(QStringLiteral("^\\d+\\.\\d{%1}$").arg(decimals.at(a)));
            const QStringList samples = column(table, QStringLiteral("Sample ID"));
            const QStringList results = column(table, names.at(a));
            for (int u = 1; u <= 4; ++u) {
                // The unknowns are found by sample ID, because the rows are sorted by location.
                const qsizetype row = samples.indexOf(QStringLiteral("U%1").arg(u));
                QVERIFY2(row >= 0, qPrintable(samples.join(',')));
                const QString cell = results.at(row);
                QVERIFY2(number.match(cell).hasMatch(), qPrintable(cell));
                // The u-th unknown is expected at u times the in-well reading times the dilution,
                // within 1%; for an expected 600 the cell may differ by less than 6.
                const double expected = SmallAssay::UNKNOWN_IN_WELL * u * SmallAssay::DILUTION;
                QVERIFY2(std::abs(cell.toDouble() - expected) < 0.01 * expected, qPrintable(cell));
            }
        }

        const Rows single = experimentRows(assay, assay.quantitative, true, singleColumns(),
                                           QStringLiteral("Location"));
        // Skips the title and the empty row after it, because "Standards" is a title and not a
        // sub-title, to reach the header.
        const Rows standards = tableAt(single, findRow(single, {QStringLiteral("Standards")}) + 2);
        // More than ten rows, because the standard wells are listed for both analytes.
        QVERIFY(standards.size() > 10);
        const QStringList analytes = column(standards, QStringLiteral("Analyte"));
        const QStringList averages = column(standards, QStringLiteral("Avg. Result"));
        int checked = 0;
        for (int r = 0; r < averages.size(); ++r) {
            // A row without an average shows the view's dash, as it is.
            if (averages.at(r).isEmpty() || averages.at(r) == QLatin1String("-"))
                continue;
            // The analyte name maps back to its index, which selects its number of decimals.
            const int a = int(names.indexOf(analytes.at(r)));
            QVERIFY2(a >= 0, qPrintable(analytes.at(r)));
            const QRegularExpression number(QStringLiteral("^\\d+\\.\\d{%1}$").arg(decimals.at(a)));
            QVERIFY2(number.match(averages.at(r)).hasMatch(), qPrintable(averages.at(r)));
            ++checked;
        }
        // At least one average must have been checked, so the loop cannot pass when every row is
        // skipped.
        QVERIFY(checked > 0);
    }

    // Texts a spreadsheet would run as formulas reach the file neutralised,
    // in cells and in header rows; numbers in text cells and a lone "-"
    // stay as they are.
    void formulaCells()
    {
        // Entries that start with =, +, - or @ followed by text are expected with a leading
        // apostrophe; negative numbers, a percentage and a lone "-" stay as they are.
        const QStringList ids = {"=1+1", "+AB", "-x", "@x", "-5", "-1.25", "-12.3%", "=HYPERLINK(\"x\")", "-"};
        // Index-aligned with ids: each written entry is how the matching ID should appear in the
        // file.
        const QStringList written = {"'=1+1", "'+AB", "'-x", "'@x", "-5", "-1.25", "-12.3%", "'=HYPERLINK(\"x\")",
                                     "-"};
        // An analyte named "=X" shows that header cells are neutralised too; the assay has no
        // control.
        SmallAssay assay = SmallAssay::build(*m_environment, {QStringLiteral("=X"), QStringLiteral("TNF")}, false, ids);

        const Rows multi = experimentRows(assay, assay.quantitative, false, multiColumns(assay));
        const qsizetype summary = findRow(multi, {QStringLiteral("Summary")});
        const Rows table = tableAt(multi, summary + 1);
        QCOMPARE(table.first(), (QStringList{"Plate", "Group", "Well ID", "Sample ID", "'=X", "TNF"}));
        const QStringList samples = column(table, QStringLiteral("Sample ID"));
        for (const QString &id : written)
            QVERIFY2(samples.contains(id), qPrintable(id + " in " + samples.join('|')));
        // The analytes table names the analyte neutralised too.
        const qsizetype analytes = findRow(multi, {QStringLiteral("Analytes")});
        // Three rows after the title: the empty row, the header, then the first analyte's row,
        // whose second cell is its current name.
        QCOMPARE(multi.at(analytes + 3).value(1), QStringLiteral("'=X"));

        // The raw multi report with a semicolon separator; the block's header sits two rows below
        // its title.
        const Rows raw = rowsOf(assay, Report::RawMulti, QLatin1Char(';'), rawMultiColumns(assay));
        const qsizetype block = findRow(raw, {QStringLiteral("Value: Noise")});
        QVERIFY(block > 0);
        QCOMPARE(raw.at(block + 2), (QStringList{"Flag", "Plate", "Location", "Well ID", "'=X", "TNF", "Exclude"}));
    }

    // The electronic signatures close the experiment report only when the
    // policy keeps an audit trail.
    void signatures_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("audit trail") << true;
        QTest::newRow("no audit trail") << false;
    }
    void signatures()
    {
        QFETCH(bool, required);
        SmallAssay assay = SmallAssay::build(*m_environment);
        // The signature row looked for below is expected to come from this logged entry.
        assay.test->logMessage(TestSupport::auditMessage(QStringLiteral("Plate"), 1, 2, true));
        // Set after the assay is built but before writing, so it is the policy at write time that
        // decides.
        m_environment->policy()->setAuditTrailRequired(required);
        const Rows rows = experimentRows(assay, assay.quantitative, false, multiColumns(assay));
        const qsizetype at = findRow(rows, {QStringLiteral("Signature 1"), QStringLiteral("Checked Plate")});
        QCOMPARE(at >= 0, required);
        if (required) {
            // The signature row follows an empty row and is followed by its time row; at + 2 equal
            // to the row count means these two rows end the report.
            QCOMPARE(rows.at(at - 1), QStringList());
            QCOMPARE(rows.at(at + 1).value(0), QStringLiteral("Signature 1 Time:"));
            QCOMPARE(at + 2, rows.size());
        }
    }

    // Each "Value:" block of the multi-analyte raw data lists exactly the
    // wells of its raw signal, whichever columns are written in whatever
    // order; the analyte cells hold that signal's values.
    void rawValueBlocks_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("sortColumn");

        QTest::newRow("all columns") << QStringList{"Flag", "Plate", "Location", "Well ID", "IL-6", "TNF", "Exclude"}
                                     << "Location";
        // With no sort column, both blocks are expected in the same order of wells.
        QTest::newRow("leading columns hidden") << QStringList{"Location", "IL-6", "TNF", "Exclude"} << "";
        // No "Exclude" column, so the exclusion checks below are skipped for this row.
        QTest::newRow("analyte first") << QStringList{"TNF", "Location", "IL-6"} << "TNF";
        QTest::newRow("exclude before analytes")
            << QStringList{"Plate", "Location", "Exclude", "Well ID", "IL-6", "TNF"} << "Exclude";
        // No analyte column, so column() returns empty lists and the value checks run zero times.
        QTest::newRow("no analyte column") << QStringList{"Plate", "Location", "Exclude"} << "Location";
    }
    void rawValueBlocks()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, sortColumn);

        SmallAssay assay = SmallAssay::build(*m_environment);
        // Tab-separated, while formulaCells covers the semicolon.
        const Rows rows = rowsOf(assay, Report::RawMulti, QLatin1Char('\t'), columns, sortColumn);
        QSet<QString> expectedWells;
        // A sample of wells that each block must contain, drawn from the standards, the control
        // and the unknowns.
        for (const char *well : {"A1", "B1", "A6", "B6", "C1", "D7", "E1", "F1", "G1", "G4"})
            expectedWells.insert(QString::fromLatin1(well));

        QList<QStringList> wellsOfBlock;
        for (const QString &signal : {QStringLiteral("Noise"), QStringLiteral("SNR")}) {
            const qsizetype title = findRow(rows, {QStringLiteral("Value: ") + signal});
            QVERIFY2(title > 0, qPrintable(signal));
            // Each "Value:" title stands between two empty rows, so its header is two rows below
            // it.
            QCOMPARE(rows.at(title - 1), QStringList());
            QCOMPARE(rows.at(title + 1), QStringList());
            const Rows table = tableAt(rows, title + 2);
            // The header is the requested columns, in the requested order.
            QCOMPARE(table.first(), columns);
            const QStringList wells = column(table, QStringLiteral("Location"));
            // 2 × 14 + 2 + 4 = 34 wells, the same count rawSingleBlocks expects per analyte.
            QCOMPARE(wells.size(), 2 * 14 + 2 + 4); // two standards, the control, the unknowns
            for (const QString &well : expectedWells)
                QVERIFY2(wells.contains(well), qPrintable(signal + ' ' + well));
            wellsOfBlock.append(wells);
            // Index 0 is IL-6 and index 1 is TNF, matching the analyte index that noiseOf and
            // snrOf take.
            for (int a = 0; a < 2; ++a) {
                const QStringList values = column(table, a == 0 ? QStringLiteral("IL-6") : QStringLiteral("TNF"));
                for (int r = 0; r < values.size(); ++r) {
                    const CWellLocation well(wells.at(r));
                    const double expected = signal == QLatin1String("Noise") ? SmallAssay::noiseOf(well, a)
                                                                             : SmallAssay::snrOf(well, a);
                    // 0.0051 is just above half of 0.01, so a value printed with two decimals
                    // still passes.
                    QVERIFY2(std::abs(values.at(r).toDouble() - expected) <= 0.0051,
                             qPrintable(QStringLiteral("%1 %2 %3: %4").arg(signal, wells.at(r)).arg(a).arg(values.at(r))));
                }
            }
            const QStringList excluded = column(table, QStringLiteral("Exclude"));
            // Only checked when the "Exclude" column was requested. B1 reads "partial" because it
            // is excluded for the first analyte only, as rawSingleBlocks shows; B2 is excluded for
            // both analytes.
            if (!excluded.isEmpty()) {
                QCOMPARE(excluded.at(wells.indexOf(QStringLiteral("B1"))), QStringLiteral("partial"));
                QCOMPARE(excluded.at(wells.indexOf(QStringLiteral("B2"))), QStringLiteral("true"));
                QCOMPARE(excluded.at(wells.indexOf(QStringLiteral("A1"))), QString());
            }
        }
        QStringList first = wellsOfBlock.at(0);
        QStringList second = wellsOfBlock.at(1);
        // Sorted by location, or left unsorted, both blocks list their wells in the same order.
        // Sorted by a value column, the order depends on each signal's values, so the two lists
        // are compared as sorted sets.
        if (sortColumn.isEmpty() || sortColumn == QLatin1String("Location")) {
            QCOMPARE(first, second);
        } else {
            first.sort();
            second.sort();
            QCOMPARE(first, second);
        }
        // After the blocks, the analytes table.
        QCOMPARE(rows.at(rows.size() - 3).value(0), QStringLiteral("Original Name"));
    }

    // The single-analyte raw data: per analyte its analytes row and its own
    // wells, the exclusion of that analyte.
    void rawSingleBlocks()
    {
        SmallAssay assay = SmallAssay::build(*m_environment);
        // In the single view the raw signals "Noise" and "SNR" are columns rather than separate
        // blocks.
        const QStringList columns = {"Plate", "Location", "Noise", "SNR", "Exclude", "Exclude Reason"};
        const Rows rows = rowsOf(assay, Report::RawSingle, QLatin1Char(','), columns, QStringLiteral("Location"));
        const QStringList names = assay.test->analyteList()->currentNames();
        // Where the next search starts; it moves past each analyte's table so that findRow reaches
        // the next analyte's header and not the same one again.
        qsizetype from = 0;
        for (int a = 0; a < names.size(); ++a) {
            const qsizetype analytesHeader = findRow(rows, {"Original Name", "Current Name", "ID", "Units", "Precision"},
                                                     from);
            QVERIFY(analytesHeader > 0);
            QCOMPARE(rows.at(analytesHeader - 1), QStringList());
            // The row after the header describes this analyte, with its current name in the second
            // cell.
            QCOMPARE(rows.at(analytesHeader + 1).value(1), names.at(a));
            QCOMPARE(rows.at(analytesHeader + 2), QStringList());
            const Rows table = tableAt(rows, analytesHeader + 3);
            QCOMPARE(table.first(), columns);
            const QStringList wells = column(table, QStringLiteral("Location"));
            // Each analyte's table lists all 34 wells.
            QCOMPARE(wells.size(), 34);
            const QStringList snr = column(table, QStringLiteral("SNR"));
            const QStringList exclude = column(table, QStringLiteral("Exclude"));
            const QStringList reason = column(table, QStringLiteral("Exclude Reason"));
            for (int r = 0; r < wells.size(); ++r)
                QVERIFY(std::abs(snr.at(r).toDouble() - SmallAssay::snrOf(CWellLocation(wells.at(r)), a)) <= 0.0051);
            const qsizetype b1 = wells.indexOf(QStringLiteral("B1"));
            // B1 is excluded, with the reason "Too high", for the first analyte only; B2 is
            // excluded for both.
            QCOMPARE(exclude.at(b1), a == 0 ? QStringLiteral("true") : QString());
            QCOMPARE(reason.at(b1), a == 0 ? QStringLiteral("Too high") : QString());
            QCOMPARE(exclude.at(wells.indexOf(QStringLiteral("B2"))), QStringLiteral("true"));
            // Points at the first row after this analyte's table.
            from = analytesHeader + 3 + table.size();
        }
        // Nothing may follow the last analyte's table.
        QCOMPARE(from, rows.size());
    }

    // Every record kind of a results file (two plates of both sizes,
    // outliers with reasons, experiments of both types, a signed audit
    // record): every report writes whole and reads back; the signature
    // closes the experiment reports when the policy keeps an audit trail.
    void fullTestReports_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("single, csv") << true << QChar(',');
        QTest::newRow("multi, txt") << false << QChar('\t');
    }
    void fullTestReports()
    {
        QFETCH(bool, single);
        QFETCH(QChar, separator);
        QStringList refused;
        // buildFullTest collects in `refused` every record it could not add; an empty list means
        // the whole test was built.
        const QSharedPointer<CTest> test = TestSupport::buildFullTest(*m_environment, &refused);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(',')));
        // Turned on before writing, so every experiment report is expected to end with the
        // signature rows.
        m_environment->policy()->setAuditTrailRequired(true);
        // One path is shared by every report; each write truncates it before the next report is
        // written.
        const QString path = m_dir->filePath(QStringLiteral("full.txt"));
        // Every experiment of the test is written, so both experiment types are covered.
        for (int experiment : test->experimentList()->ids()) {
            ExperimentCsvReportWriter writer(experiment, test, single, separator);
            bool ok = false;
            write(writer, QStringLiteral("full.txt"), &ok);
            QVERIFY(ok);
            Rows rows;
            QString error;
            QVERIFY2(TestSupport::readCsvWithPython(path, separator, &rows, &error), qPrintable(error));
            QCOMPARE(rows.first(), (QStringList{"File Name:", "Untitled Test Results"}));
            // The signature row is second from the end, followed by its time row.
            QCOMPARE(rows.at(rows.size() - 2).value(0), QStringLiteral("Signature 1"));
        }
        RawDataCsvReportWriter raw(test, single, separator);
        bool ok = false;
        const QByteArray bytes = write(raw, QStringLiteral("full.txt"), &ok);
        QVERIFY(ok);
        Rows rows;
        QString error;
        QVERIFY2(TestSupport::readCsvWithPython(path, separator, &rows, &error), qPrintable(error));
        QCOMPARE(rows.first(), (QStringList{"File Name:", "Untitled Test Results"}));
        QVERIFY(!bytes.isEmpty());
        // One block per analyte, or per raw-signal name.
        int blocks = 0;
        for (const QStringList &row : rows) {
            // The single view counts its per-analyte "Original Name" headers; the multi view
            // counts its "Value:" titles, so its trailing analytes table is left out of the count.
            if (single ? row.value(0) == QLatin1String("Original Name") : row.value(0).startsWith(QLatin1String("Value: ")))
                ++blocks;
        }
        QCOMPARE(blocks, int(single ? test->analyteList()->size() : test->rawDataColumnNames().size()));
    }

    // A write the device refuses is reported as a failed report.
    void failingWrites_data()
    {
        QTest::addColumn<int>("report");
        QTest::newRow("experiment") << int(Report::ExperimentMulti);
        QTest::newRow("raw data") << int(Report::RawMulti);
    }
    void failingWrites()
    {
        QFETCH(int, report);
        SmallAssay assay = SmallAssay::build(*m_environment);
        std::unique_ptr<CTestCsvReportWriter> writer;
        if (Report(report) == Report::ExperimentMulti)
            writer = std::make_unique<ExperimentCsvReportWriter>(assay.quantitative, assay.test, false, QLatin1Char(','));
        else
            writer = std::make_unique<RawDataCsvReportWriter>(assay.test, false, QLatin1Char(','));
        // Columns are set so that writing goes as far as the data rows and does not stop earlier.
        writer->setColumns(rawMultiColumns(assay));
        // On Linux, /dev/full can be opened for writing, but every write to it fails with no space
        // left on the device.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::ReadWrite | QIODevice::Text));
        // writeFile must return false once the device refuses the bytes.
        QVERIFY(!writer->writeFile(full));
    }
};

QUORIN_TEST_SUITE(tst_TextReports)

#include "tst_textreports.moc"
