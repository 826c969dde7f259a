#include "CAnalytes.h"
#include "CFinalReportWriter.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CWellLocation.h"
#include "ExperimentCsvReportWriter.h"
#include "KnownCurveTest.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "NumberFormatter.h"
#include "PythonCsv.h"
#include "ReportChartPictures.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"
#include "XlsxReadBack.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using TestSupport::KnownCurveTest;
using Rows = QList<QStringList>;

// Named, not anonymous: the test program builds its sources in batches.
namespace SetReports {

enum class Kind { CsvSingle, CsvMulti, WorkbookSingle, WorkbookMulti };

// One table of a report: the title above its header row and its rows, each
// a map from header to cell text.
struct Table
{
    QString title;
    QList<QHash<QString, QString>> rows;
};

bool isEmptyRow(const QStringList &row)
{
    for (const QString &cell : row) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

// The tables of a grid of cells: each starts at a row holding "Location"
// and ends at an empty row; its title is the last row above it with a
// single cell.
QList<Table> tablesOf(const Rows &grid, const QString &sheet = QString())
{
    QList<Table> tables;
    QString title;
    for (qsizetype r = 0; r < grid.size(); ++r) {
        const QStringList &row = grid.at(r);
        QStringList filled = row;
        filled.removeAll(QString());
        if (filled.size() == 1)
            title = filled.first();
        if (!row.contains(QStringLiteral("Location")))
            continue;
        Table table{sheet.isEmpty() ? title : sheet, {}};
        for (++r; r < grid.size() && !isEmptyRow(grid.at(r)); ++r) {
            QHash<QString, QString> cells;
            for (qsizetype c = 0; c < row.size(); ++c)
                cells.insert(row.at(c), grid.at(r).value(c));
            table.rows << cells;
        }
        tables << table;
    }
    return tables;
}

// A sheet as a grid of the texts openpyxl reads ("" for an empty cell).
Rows gridOf(const TestSupport::XlsxReadBack &book, const QString &sheet)
{
    int rows = 0;
    int columns = 0;
    for (const QJsonValue &each : book.cells(sheet)) {
        rows = qMax(rows, each.toObject().value(QStringLiteral("row")).toInt() + 1);
        columns = qMax(columns, each.toObject().value(QStringLiteral("col")).toInt() + 1);
    }
    Rows grid;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << book.text(sheet, r, c);
        grid << row;
    }
    return grid;
}

// Two cells hold the same value: equal numbers, or else equal texts.
bool sameValue(const QString &a, const QString &b)
{
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    return aNumber && bNumber ? x == y : a == b;
}

} // namespace SetReports

// The reports of a replicate set with no well in use write no number for
// it, as the page shows none: the missing-value text in the PDF and the
// text reports, an empty cell in the workbooks. A set with one of its two
// wells excluded keeps the other well's numbers.
class tst_SetWithoutWells : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tables_data();
    void tables();
    void pdf();

private:
    // The known-curve test with the control's G1 a set of its own, its only
    // well excluded (H1 the other set of the control, in use), and the
    // unknown's G2 excluded beside H2, for every analyte.
    KnownCurveTest make() const;
    QList<SetReports::Table> reportTables(const KnownCurveTest &known, SetReports::Kind report);

    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_SetWithoutWells::init()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    m_environment->userSettings()->setPdfHideFlags(false);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_SetWithoutWells::cleanup()
{
    m_dir.reset();
    m_environment.reset();
}

KnownCurveTest tst_SetWithoutWells::make() const
{
    KnownCurveTest known = KnownCurveTest::make(*m_environment);
    CPlates *plates = known.test->plateList();
    plates->setReplicateGroup(known.plate, CWellLocation(QStringLiteral("H1")), 0);
    for (int analyte : known.analytes) {
        for (const char *well : {"G1", "G2"})
            plates->setOutlier(known.plate, CWellLocation(QString::fromLatin1(well)), true, analyte);
    }
    return known;
}

QList<SetReports::Table> tst_SetWithoutWells::reportTables(const KnownCurveTest &known, SetReports::Kind report)
{
    const QStringList analytes = known.test->analyteList()->currentNames();
    const bool single = report == SetReports::Kind::CsvSingle || report == SetReports::Kind::WorkbookSingle;
    const QStringList columns = single ? QStringList{"Location", "Result", "Result SD", "Result CV", "Response",
                                                     "Response SD", "Response CV", "Recovery", "n"}
                                       : QStringList{"Location"} + analytes;
    if (report == SetReports::Kind::CsvSingle || report == SetReports::Kind::CsvMulti) {
        ExperimentCsvReportWriter writer(known.quantitative, known.test, single, QLatin1Char(','));
        writer.setColumns(columns);
        writer.setSortColumn(QStringLiteral("Location"));
        QFile file(m_dir->filePath(QStringLiteral("report.csv")));
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text) || !writer.writeFile(file))
            return {};
        file.close();
        Rows rows;
        QString error;
        if (!TestSupport::readCsvWithPython(file.fileName(), QLatin1Char(','), &rows, &error)) {
            qWarning("python: %s", qPrintable(error));
            return {};
        }
        return SetReports::tablesOf(rows);
    }

    const QString path = m_dir->filePath(QStringLiteral("report.xlsx"));
    std::unique_ptr<AbstractExcelReportWriter> writer;
    if (single) {
        auto *singleWriter =
            new SingleAnalyteExcelReportWriter(known.quantitative, known.test, ReportChartPictures::create());
        singleWriter->setAnalytes(analytes);
        writer.reset(singleWriter);
    } else {
        writer.reset(new MultiAnalyteExcelReportWriter(known.quantitative, known.test, ReportChartPictures::create()));
    }
    if (!writer->writeReport(QUrl::fromLocalFile(path), columns, QStringLiteral("Location"), Qt::AscendingOrder))
        return {};
    TestSupport::XlsxReadBack book;
    QString error;
    if (!book.load(path, &error)) {
        qWarning("openpyxl: %s", qPrintable(error));
        return {};
    }
    QList<SetReports::Table> tables;
    for (const QString &sheet : book.sheetNames())
        tables << SetReports::tablesOf(SetReports::gridOf(book, sheet), single ? QString() : sheet);
    return tables;
}

void tst_SetWithoutWells::tables_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("missing");

    QTest::newRow("csv-single") << int(SetReports::Kind::CsvSingle) << "-";
    QTest::newRow("csv-multi") << int(SetReports::Kind::CsvMulti) << "-";
    QTest::newRow("workbook-single") << int(SetReports::Kind::WorkbookSingle) << "";
    QTest::newRow("workbook-multi") << int(SetReports::Kind::WorkbookMulti) << "";
}

void tst_SetWithoutWells::tables()
{
    QFETCH(int, report);
    QFETCH(QString, missing);

    const KnownCurveTest known = make();
    const SetReports::Kind kind = SetReports::Kind(report);
    const QList<SetReports::Table> tables = reportTables(known, kind);
    QVERIFY(!tables.isEmpty());
    const QStringList analytes = known.test->analyteList()->currentNames();
    int emptySets = 0;
    int leftSets = 0;

    if (kind == SetReports::Kind::CsvSingle || kind == SetReports::Kind::WorkbookSingle) {
        // A roll-up row holds its numbers under "Avg. " and its "n"; the
        // rows of its wells follow it.
        const QStringList statistics = {"Avg. Result", "Result SD",   "Result CV",    "Avg. Response",
                                        "Response SD", "Response CV", "Avg. Recovery"};
        for (const SetReports::Table &table : tables) {
            for (qsizetype r = 0; r < table.rows.size(); ++r) {
                const QHash<QString, QString> &row = table.rows.at(r);
                if (row.value(QStringLiteral("n")).isEmpty())
                    continue;
                const QString location = row.value(QStringLiteral("Location"));
                if (location == QLatin1String("G1")) {
                    for (const QString &statistic : statistics)
                        QCOMPARE(row.value(statistic), missing);
                    QVERIFY(SetReports::sameValue(row.value(QStringLiteral("n")), QStringLiteral("0")));
                    ++emptySets;
                } else if (location == QLatin1String("G2 H2")) {
                    QVERIFY(SetReports::sameValue(row.value(QStringLiteral("n")), QStringLiteral("1")));
                    const auto h2 = std::find_if(table.rows.cbegin() + r, table.rows.cend(), [](const auto &well) {
                        return well.value(QStringLiteral("Location")) == QLatin1String("H2");
                    });
                    QVERIFY(h2 != table.rows.cend());
                    for (const QString &statistic : {QStringLiteral("Result"), QStringLiteral("Response")}) {
                        const QString average = row.value(QStringLiteral("Avg. ") + statistic);
                        QVERIFY2(!average.isEmpty() && average != QLatin1String("-"), qPrintable(statistic));
                        QVERIFY2(SetReports::sameValue(average, h2->value(statistic)),
                                 qPrintable(average + QStringLiteral(" != ") + h2->value(statistic)));
                    }
                    ++leftSets;
                }
            }
        }
    } else {
        // One table per statistic (and group): the averages' tables hold
        // only roll-up rows, "Result" and "Response" the wells below them.
        const QStringList averaged = {"Avg. Result", "Avg. Response", "Avg. Recovery", "Result CV",
                                      "Response CV", "Result SD",     "Response SD"};
        const auto wellValue = [&](const QString &title, const QString &well, const QString &analyte) {
            for (const SetReports::Table &table : tables) {
                if (table.title != title)
                    continue;
                for (const auto &row : table.rows) {
                    if (row.value(QStringLiteral("Location")) == well)
                        return row.value(analyte);
                }
            }
            return QStringLiteral("<none>");
        };
        for (const SetReports::Table &table : tables) {
            if (!averaged.contains(table.title))
                continue;
            for (const auto &row : table.rows) {
                const QString location = row.value(QStringLiteral("Location"));
                if (location == QLatin1String("G1")) {
                    for (const QString &analyte : analytes)
                        QCOMPARE(row.value(analyte), missing);
                    ++emptySets;
                } else if (location == QLatin1String("G2 H2") && table.title.startsWith(QLatin1String("Avg. "))) {
                    for (const QString &analyte : analytes) {
                        const QString average = row.value(analyte);
                        const QString h2 = wellValue(table.title.mid(5), QStringLiteral("H2"), analyte);
                        QVERIFY2(!average.isEmpty() && average != QLatin1String("-"), qPrintable(table.title));
                        QVERIFY2(SetReports::sameValue(average, h2), qPrintable(average + QStringLiteral(" != ") + h2));
                    }
                    ++leftSets;
                }
            }
        }
        QCOMPARE(emptySets, int(averaged.size()));
        QCOMPARE(leftSets, 2);
        return;
    }
    // One roll-up row of each set per analyte.
    QCOMPARE(emptySets, int(analytes.size()));
    QCOMPARE(leftSets, int(analytes.size()));
}

// In the PDF (replicate rows on) a roll-up row precedes the rows of its
// wells: the control's G1 set shows its expected concentration and the
// missing-value text in its response, result, SD, CV and recovery.
void tst_SetWithoutWells::pdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed; tools/install-deps.sh installs it");
    const KnownCurveTest known = make();
    const QStringList analytes = known.test->analyteList()->currentNames();
    const QString path = m_dir->filePath(QStringLiteral("report.pdf"));
    CFinalReportWriter writer(known.quantitative, known.test);
    QFile file(path);
    QVERIFY2(writer.writeReport(file, analytes, true), qPrintable(writer.lastError()));
    QByteArray bytes;
    QVERIFY(TestSupport::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &bytes));

    QList<QStringList> g1;
    QList<QStringList> g2h2;
    QList<QStringList> h2;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QStringList tokens = line.split(blanks, Qt::SkipEmptyParts);
        if (tokens.value(0) == QLatin1String("G1"))
            g1 << tokens;
        else if (tokens.value(0) == QLatin1String("G2") && tokens.value(1) == QLatin1String("H2"))
            g2h2 << tokens;
        else if (tokens.value(0) == QLatin1String("H2"))
            h2 << tokens;
    }
    // Per analyte the roll-up row and its well.
    QCOMPARE(g1.size(), 2 * analytes.size());
    QCOMPARE(g2h2.size(), analytes.size());
    QCOMPARE(h2.size(), analytes.size());
    const NumberFormatter formatter = known.test->numberFormatter();
    for (int a = 0; a < analytes.size(); ++a) {
        const QString expected = formatter.formatRuleForColumn(QStringLiteral("Expected"), known.analytes.at(a))
                                     .formatAsString(KnownCurveTest::CONTROL);
        QCOMPARE(g1.at(2 * a), (QStringList{"G1", expected, "-", "-", "-", "-", "-"}));
        // The unknown's roll-up: "G2 H2", then response and result as H2's.
        QCOMPARE(g2h2.at(a).mid(2, 2), h2.at(a).mid(1, 2));
    }
}

QUORIN_TEST_SUITE(tst_SetWithoutWells)
#include "tst_setwithoutwells.moc"
