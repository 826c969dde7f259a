/*
 * Checks the Excel report writers end to end by writing real workbooks and reading them back.
 * initTestCase builds one shared test with a quantitative and a potency experiment. Each slot
 * makes a writer over that test, hands it to write(), which saves a numbered .xlsx in a temporary
 * directory and deletes the writer. The slot then checks the file through XlsxReadBack (sheet
 * names and cells), or opens zip parts directly for drawing anchors and pictures. Expected rows
 * are counted from the same header, results and curve models that ExperimentReporter and
 * FileReporter build, so layouts are checked relative to the header's height rather than at fixed
 * rows.
 */
#include "AbstractExperimentExcelReportWriter.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CTest.h"
#include "CWellLocation.h"
#include "FileReporter.h"
#include "KnownCurveTest.h"
#include "ExperimentReporter.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "MultiAnalytePotencyExcelReporter.h"
#include "MultiAnalyteRawDataExcelReportWriter.h"
#include "PlateFormatExcelReportWriter.h"
#include "RawDataColumns.h"
#include "ReportChartPictures.h"
#include "ReportFilter.h"
#include "SingleAnalyteCurvePotencyReporter.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "SingleAnalyteRawDataExcelWriter.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "XlBook.h"
#include "XlsxReadBack.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Places the charts a test names, tiled from a cell, on one sheet.
class ChartWriter : public AbstractExperimentExcelReportWriter
{
public:
    using AbstractExperimentExcelReportWriter::AbstractExperimentExcelReportWriter;

    // First cell of the tiling. The test sets only row, so the charts start in column 0.
    int row = 0;
    int column = 0;
    // The test fills curveNames, sampleNames and analyteIds with one entry per chart, index by
    // index. An empty sample name stands for a chart without a sample group.
    QList<QString> curveNames;
    QList<QString> sampleNames;
    QList<int> analyteIds;

    // The column list, sort column and order are ignored; only the charts are written. If addSheet
    // gives no sheet the tiling is skipped, but the book is still saved, and the save's result is
    // the writer's result.
    bool writeReport(const QUrl &url, const QList<QString> &, const QString &, Qt::SortOrder) override
    {
        xl::Book *book = createBook();
        if (xl::Sheet *sheet = addSheet(book, QStringLiteral("Charts")))
            tileCurveCharts(book, sheet, row, column, curveNames, sampleNames, analyteIds);
        return saveAndRelease(book, url);
    }
};

// A results workbook whose book refuses one sheet name.
class RefusingWriter : public MultiAnalyteExcelReportWriter
{
public:
    using MultiAnalyteExcelReportWriter::MultiAnalyteExcelReportWriter;
    // The one sheet name for which addBookSheet returns null. Every other name goes on to the base
    // writer.
    QString refused;
    // Every name passed on to the base writer, in order. After a refusal its last entry shows how
    // far the writer got before it stopped.
    QStringList added;

protected:
    // Overrides the writer's sheet hook, so a refusal reaches the workbook code exactly as a
    // failing book would.
    xl::Sheet *addBookSheet(xl::Book *book, const QString &sheetName) override
    {
        if (sheetName == refused)
            return nullptr;
        added << sheetName;
        return MultiAnalyteExcelReportWriter::addBookSheet(book, sheetName);
    }
};

// The (row, column) of each picture anchor of a drawing part, in order.
QList<QPair<int, int>> anchorsOf(const QByteArray &drawing)
{
    // Matches only the start corner of each anchor. The column offset may be negative and is not
    // captured; the row offset and the end corner are not matched at all.
    static const QRegularExpression from(QStringLiteral(
        "<xdr:from><xdr:col>(\\d+)</xdr:col><xdr:colOff>-?\\d+</xdr:colOff><xdr:row>(\\d+)</xdr:row>"));
    QList<QPair<int, int>> anchors;
    auto it = from.globalMatch(QString::fromUtf8(drawing));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Captures come in (column, row) order and are swapped, so expected lists are written as
        // {row, column}.
        anchors << qMakePair(match.captured(2).toInt(), match.captured(1).toInt());
    }
    return anchors;
}

// The picture files a workbook stores, which are the zip entries under xl/media/. Equal pictures
// can share one entry, so this may be shorter than the anchor count.
QStringList mediaOf(const QString &path)
{
    return TestSupport::zipNames(path).filter(QRegularExpression(QStringLiteral("^xl/media/")));
}

// Sums the picture anchors of every drawingN.xml part, so charts spread over several sheets are
// all counted. A book with no drawing part gives 0.
int drawingAnchorCount(const QString &path)
{
    int count = 0;
    for (const QString &part : TestSupport::zipNames(path).filter(
             QRegularExpression(QStringLiteral("^xl/drawings/drawing\\d+\\.xml$"))))
        count += int(anchorsOf(TestSupport::zipPart(path, part)).size());
    return count;
}

// Pixels within a small distance of colour.
int pixelsNear(const QImage &image, const QColor &colour)
{
    // Counts pixels whose summed red, green and blue differences from colour are below 24; alpha
    // is ignored. For example, a pixel 10 off in red and 10 off in blue (distance 20) counts, but
    // one 12 off in each of the three channels (36) does not.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                    + qAbs(pixel.blue() - colour.blue())
                < 24)
                ++count;
        }
    }
    return count;
}

using MakeWriter = std::function<AbstractExcelReportWriter *(QSharedPointer<CTest>, int quantitative, int potency)>;

} // namespace

// Lets a MakeWriter travel through QVariant, which QTest::addColumn and QFETCH need for the
// workbooks data rows.
Q_DECLARE_METATYPE(MakeWriter)

class tst_ExcelWorkbooks : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs these slots in declaration order. experimentWithoutCurves is declared last
    // because it adds experiments to the shared test.
    void initTestCase();
    void chartsTileAndKeepTheirSize();
    void workbooks_data();
    void workbooks();
    void singleAnalyteSheetLayout();
    void statisticSheetNamesItsValueUncleaned();
    void plateFormattedGrids();
    void plateFormattedCellsHoldOnlyWellValues();
    void rawDataSignalSheetsKeepTheirRows_data();
    void rawDataSignalSheetsKeepTheirRows();
    void refusedSheetFailsTheWorkbook();
    void potencyControlCurveAndCharts();
    void movedRawDataColumns_data();
    void movedRawDataColumns();
    void summaryColumns();
    void rawDataSingleAnalyteSheets();
    void experimentWithoutCurves();

private:
    // Writes the report to a fresh file and always deletes writer, so callers hand over ownership
    // and must not touch the writer afterwards. Returns the path, or an empty string if
    // writeReport failed, with the writer's lastError logged.
    QString write(AbstractExcelReportWriter *writer, const QList<QString> &columns = {},
                  const QString &sortColumn = QString());
    // Loads a written book through XlsxReadBack. A failed load only warns, so the slot then fails
    // on the empty data it compares.
    TestSupport::XlsxReadBack read(const QString &path);

    // Kept for the whole run, because KnownCurveTest::make builds its own test from it.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    // Shared by every slot. statisticSheetNamesItsValueUncleaned changes and restores the response
    // label, and experimentWithoutCurves adds experiments to it.
    QSharedPointer<CTest> m_test;
    // The experiment and analyte ids stay at -1 until initTestCase sets them.
    int m_quantitative = -1;
    int m_potency = -1;
    int m_il6 = -1;
    // Holds every workbook of the run. QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Counts the files written so far, so that names run book1.xlsx, book2.xlsx and so on, and no
    // file is overwritten.
    int m_written = 0;
};

void tst_ExcelWorkbooks::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    QStringList refused;
    // buildFullTest lists in refused whatever it could not take, and any entry fails the whole
    // case with that list as the message.
    m_test = TestSupport::buildFullTest(*m_environment, &refused);
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1String(", "))));
    // The experiments are taken by position: the first is the quantitative one, the second the
    // potency one.
    m_quantitative = m_test->experimentList()->idAt(0);
    m_potency = m_test->experimentList()->idAt(1);
    m_il6 = m_test->analyteList()->ids().constFirst();
    // Later slots name "IL-6" and "TNF-a" directly, so the first analyte must really be IL-6.
    QCOMPARE(m_test->analyteList()->find(m_il6)->name(), QStringLiteral("IL-6"));
}

QString tst_ExcelWorkbooks::write(AbstractExcelReportWriter *writer, const QList<QString> &columns,
                                  const QString &sortColumn)
{
    // The pre-increment makes the first file book1.xlsx.
    const QString path = m_dir.filePath(QStringLiteral("book%1.xlsx").arg(++m_written));
    // The sort order is always ascending. Only the column list and the sort column vary between
    // slots.
    const bool written = writer->writeReport(QUrl::fromLocalFile(path), columns, sortColumn, Qt::AscendingOrder);
    if (!written)
        qWarning("not written: %s", qPrintable(writer->lastError()));
    delete writer;
    // An empty path tells the caller the write failed; each caller QVERIFYs against it.
    return written ? path : QString();
}

TestSupport::XlsxReadBack tst_ExcelWorkbooks::read(const QString &path)
{
    TestSupport::XlsxReadBack book;
    QString error;
    if (!book.load(path, &error))
        qWarning("openpyxl: %s", qPrintable(error));
    return book;
}

// Five charts tile two to a row from row 20: the one at index i lands on row 20 + 13 * (i / 2),
// column 7 * (i % 2). So index 4 goes to row 46, column 0.
void tst_ExcelWorkbooks::chartsTileAndKeepTheirSize()
{
    auto *writer = new ChartWriter(m_quantitative, m_test, ReportChartPictures::create());
    writer->row = 20;
    // Five different charts: the book keeps one copy of equal pictures.
    const int tnf = m_test->analyteList()->ids().at(1);
    writer->curveNames = {QStringLiteral("Std A"), QStringLiteral("Std A"), QStringLiteral("Std B"),
                          QStringLiteral("Std A"), QStringLiteral("Std B")};
    writer->sampleNames = {QString(), QStringLiteral("Unknowns"), QString(), QString(), QStringLiteral("Patients")};
    writer->analyteIds = {m_il6, m_il6, m_il6, tnf, tnf};
    const QString path = write(writer);
    QVERIFY(!path.isEmpty());

    // The book has one sheet, so all five anchors sit in its one drawing part.
    const QByteArray drawing = TestSupport::zipPart(path, QStringLiteral("xl/drawings/drawing1.xml"));
    const QList<QPair<int, int>> want {{20, 0}, {20, 7}, {33, 0}, {33, 7}, {46, 0}};
    QCOMPARE(anchorsOf(drawing), want);
    // Every picture placed at 400 x 225 pixels, 9,525 EMU each.
    static const QRegularExpression extent(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\""));
    auto extents = extent.globalMatch(QString::fromUtf8(drawing));
    // Every a:ext in the drawing is checked, and there must be exactly five, one per picture.
    int placed = 0;
    while (extents.hasNext()) {
        const QRegularExpressionMatch match = extents.next();
        QCOMPARE(match.captured(1), QStringLiteral("3810000"));
        QCOMPARE(match.captured(2), QStringLiteral("2143125"));
        ++placed;
    }
    QCOMPARE(placed, 5);

    // The book keeps one copy of equal pictures.
    const QStringList media = mediaOf(path);
    // Equal pictures may share a media file, so fewer than five files are allowed. At least three
    // must remain.
    QVERIFY(media.size() >= 3 && media.size() <= 5);
    // Each picture holds its curve drawn in the curve's colour.
    QList<QColor> colours;
    // The standards' colours in curve order. The check below reads positions 0 and 2, so the
    // experiment needs at least three standards.
    for (const CExperimentCurveItem &curve : m_test->experimentList()->find(m_quantitative)->orderedStandards())
        colours << curve.color();
    QCOMPARE(colours.constFirst(), QColor(0x12, 0x34, 0x56));
    for (const QString &part : media) {
        const QImage image = QImage::fromData(TestSupport::zipPart(path, part), "PNG");
        QCOMPARE(image.size(), QSize(1134, 638));
        // A picture passes when enough pixels are near either of the two colours, because a chart
        // draws only some of the curves.
        const int curvePixels = std::max(pixelsNear(image, colours.at(0)), pixelsNear(image, colours.at(2)));
        QVERIFY2(curvePixels > 50, qPrintable(part));
    }
}

// Each row gives a writer factory, the sheet names the saved book must list in order, and the
// chart count, which is also the number of drawing anchors.
void tst_ExcelWorkbooks::workbooks_data()
{
    QTest::addColumn<MakeWriter>("make");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<int>("charts");

    // Charts below 0: that many analyte sheets, each with one chart per
    // sample group of each curve (one for a curve without).
    QTest::newRow("single-analyte-test-order")
        << MakeWriter([](QSharedPointer<CTest> test, int quantitative, int) {
               auto *writer = new SingleAnalyteExcelReportWriter(quantitative, test, ReportChartPictures::create());
               writer->setAnalytes({QStringLiteral("TNF-a"), QStringLiteral("Not here"), QStringLiteral("IL-6")});
               return writer;
           })
        << QStringList {"Summary", "IL-6", "TNF-a"} << -2;
    QTest::newRow("single-analyte-one-chosen")
        << MakeWriter([](QSharedPointer<CTest> test, int quantitative, int) {
               auto *writer = new SingleAnalyteExcelReportWriter(quantitative, test, ReportChartPictures::create());
               writer->setAnalytes({QStringLiteral("TNF-a")});
               return writer;
           })
        << QStringList {"Summary", "TNF-a"} << -1;
    QTest::newRow("single-analyte-none-chosen")
        << MakeWriter([](QSharedPointer<CTest> test, int quantitative, int) {
               return new SingleAnalyteExcelReportWriter(quantitative, test, ReportChartPictures::create());
           })
        << QStringList {"Summary"} << 0;
    QTest::newRow("multi-analyte")
        << MakeWriter([](QSharedPointer<CTest> test, int quantitative, int) {
               return new MultiAnalyteExcelReportWriter(quantitative, test, ReportChartPictures::create());
           })
        << QStringList {"Summary",       "Expected",   "Response",   "Avg. Response", "Response CV",
                        "Response SD",   "Result",     "Avg. Result", "Recovery",     "Avg. Recovery",
                        "Result CV",     "Result SD",  "Messages",   "Curve Data",    "Analytes",
                        "Excluded Wells"}
        << 6;
    QTest::newRow("potency-single-analyte")
        << MakeWriter([](QSharedPointer<CTest> test, int, int potency) {
               auto *writer = new SingleAnalyteCurvePotencyReporter(potency, test, ReportChartPictures::create());
               writer->setAnalytes({QStringLiteral("TNF-a"), QStringLiteral("IL-6")});
               return writer;
           })
        << QStringList {"Test Info", "IL-6", "TNF-a"} << 2;
    QTest::newRow("potency-single-analyte-none-chosen")
        << MakeWriter([](QSharedPointer<CTest> test, int, int potency) {
               return new SingleAnalyteCurvePotencyReporter(potency, test, ReportChartPictures::create());
           })
        << QStringList {"Test Info"} << 0;
    QTest::newRow("potency-multi-analyte")
        << MakeWriter([](QSharedPointer<CTest> test, int, int potency) {
               return new MultiAnalytePotencyExcelReporter(potency, test, ReportChartPictures::create());
           })
        << QStringList {"Test Info", "Parallelism", "Relative Potency", "CI Low", "CI High", "Curve Data"} << 2;
    QTest::newRow("plate-formatted")
        << MakeWriter([](QSharedPointer<CTest> test, int quantitative, int) {
               return new PlateFormatExcelReportWriter(quantitative, test, ReportChartPictures::create());
           })
        << QStringList {"Expected", "Result", "Response", "Recovery", "Curve Data", "Analytes"} << 6;
    QTest::newRow("raw-data-single-analyte-chosen-order")
        << MakeWriter([](QSharedPointer<CTest> test, int, int) {
               auto *writer = new SingleAnalyteRawDataExcelWriter(test);
               writer->setAnalytes({QStringLiteral("TNF-a"), QStringLiteral("Not here"), QStringLiteral("IL-6")});
               return writer;
           })
        << QStringList {"TNF-a", "Not here", "IL-6"} << 0;
    // The library adds a sheet of its own to a workbook without any.
    QTest::newRow("raw-data-single-analyte-none-chosen")
        << MakeWriter([](QSharedPointer<CTest> test, int, int) { return new SingleAnalyteRawDataExcelWriter(test); })
        << QStringList {"Sheet1"} << 0;
    // A sheet per raw name of any read well, "peak" of B2 as well as A1's
    // "Peak" (a name equal but for case is numbered).
    QTest::newRow("raw-data-multi-analyte")
        << MakeWriter([](QSharedPointer<CTest> test, int, int) {
               return new MultiAnalyteRawDataExcelReportWriter(test);
           })
        << QStringList {"Peak", "Signal", "peak (2)", "Analytes"} << 0;
}

void tst_ExcelWorkbooks::workbooks()
{
    QFETCH(MakeWriter, make);
    QFETCH(QStringList, sheets);
    QFETCH(int, charts);

    // Turns a negative count into a total. For example, if the standards have 2, 0 and 3 sample
    // groups, perSheet = 2 + 1 + 3 = 6, so -2 expects 12 charts.
    if (charts < 0) {
        int perSheet = 0;
        for (const CExperimentCurveItem &curve : m_test->experimentList()->find(m_quantitative)->orderedStandards())
            perSheet += std::max(1, int(curve.sampleGroups().size()));
        charts = -charts * perSheet;
    }

    // Every writer gets the same one-column list, and the potency writers get the potency
    // experiment through their factory.
    const QString path = write(make(m_test, m_quantitative, m_potency), {QStringLiteral("Well ID")});
    QVERIFY(!path.isEmpty());
    QCOMPARE(read(path).sheetNames(), sheets);
    // One drawing anchor per chart, each picture at the rendered size (the
    // book keeps one copy of equal pictures).
    QCOMPARE(drawingAnchorCount(path), charts);
    const QStringList media = mediaOf(path);
    // A book has picture files exactly when it has charts.
    QCOMPARE(media.isEmpty(), charts == 0);
    for (const QString &part : media)
        QCOMPARE(QImage::fromData(TestSupport::zipPart(path, part), "PNG").size(), QSize(1134, 638));
}

// Rebuilds the tables the writer uses, then walks the IL-6 sheet block by block. With h header
// rows, "Original Name" is at h + 1 and the analyte at h + 2. e = h + 3 is the blank row, so the
// "Standards" title sits at e + 1, its column titles at e + 3 and its rows from e + 4.
void tst_ExcelWorkbooks::singleAnalyteSheetLayout()
{
    auto *writer = new SingleAnalyteExcelReportWriter(m_quantitative, m_test, ReportChartPictures::create());
    writer->setAnalytes({QStringLiteral("IL-6")});
    const QList<QString> columns {QStringLiteral("Group"), QStringLiteral("Well ID"), QStringLiteral("Response"),
                                  QStringLiteral("Result")};
    const QString path = write(writer, columns, QStringLiteral("Well ID"));
    QVERIFY(!path.isEmpty());
    const TestSupport::XlsxReadBack book = read(path);
    const QString sheet = QStringLiteral("IL-6");

    // The tables the sheet is made of, as the reporter makes them.
    ExperimentReporter reporter(m_quantitative, m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    const int h = header->rowCount();
    // One filter is reused for all three tables, with only the group type changed between calls,
    // so the tables share the columns and the sort.
    ReportFilter filter(QStringLiteral("IL-6"), CGroupData::StandardCurve, QString());
    filter.setColumns(columns);
    filter.setSortColumn(QStringLiteral("Well ID"));
    const std::unique_ptr<QStandardItemModel> standards(reporter.makeSingleAnalyteResultsModel(filter, true, false));
    filter.setGroupTypeFilter(CGroupData::Control);
    const std::unique_ptr<QStandardItemModel> controls(reporter.makeSingleAnalyteResultsModel(filter, true, false));
    filter.setGroupTypeFilter(CGroupData::Unknown);
    const std::unique_ptr<QStandardItemModel> unknowns(reporter.makeSingleAnalyteResultsModel(filter, true, false));
    // At least one standard row is needed, or the number check below proves nothing.
    QVERIFY(standards->rowCount() > 0);

    // Header table names in column 0 (bold), the analyte's row below it.
    QCOMPARE(book.text(sheet, 0, 0), header->headerData(0, Qt::Vertical).toString());
    QVERIFY(book.cell(sheet, 0, 0).value(QStringLiteral("bold")).toBool());
    QCOMPARE(book.text(sheet, h + 1, 0), QStringLiteral("Original Name"));
    QCOMPARE(book.text(sheet, h + 2, 1), QStringLiteral("IL-6"));
    const int e = h + 3;
    QCOMPARE(book.text(sheet, e + 1, 0), QStringLiteral("Standards"));
    QVERIFY(book.cell(sheet, e + 1, 0).value(QStringLiteral("bold")).toBool());
    QCOMPARE(book.text(sheet, e + 3, 0), standards->headerData(0, Qt::Horizontal).toString());
    // A block without rows takes no row at all.
    int row = e + 4 + standards->rowCount();
    const QList<QPair<QString, int>> blocks {{QStringLiteral("Controls"), controls->rowCount()},
                                             {QStringLiteral("Unknowns"), unknowns->rowCount()}};
    for (const auto &block : blocks) {
        if (block.second == 0)
            continue;
        QCOMPARE(book.text(sheet, row + 1, 0), block.first);
        row += 3 + 1 + block.second;
    }
    QCOMPARE(book.text(sheet, row + 1, 0), QStringLiteral("Curves"));
    QVERIFY(book.cell(sheet, row + 1, 0).value(QStringLiteral("bold")).toBool());

    // Every number of the standards table as the results model holds it,
    // under the column's number format.
    int resultColumn = 0;
    // Finds the Result column by its title in the model. The sheet must use the same column order,
    // which the check on the title row confirms.
    while (resultColumn < standards->columnCount()
           && standards->headerData(resultColumn, Qt::Horizontal).toString() != QLatin1String("Result"))
        ++resultColumn;
    QVERIFY(resultColumn < standards->columnCount());
    QCOMPARE(book.text(sheet, e + 3, resultColumn), QStringLiteral("Result"));
    int numbers = 0;
    for (int r = 0; r < standards->rowCount(); ++r) {
        bool isNumber = false;
        const double value = standards->index(r, resultColumn).data().toDouble(&isNumber);
        const QJsonObject cell = book.cell(sheet, e + 4 + r, resultColumn);
        // Only finite numbers are compared. Text cells and NaN or infinite values are skipped.
        if (!isNumber || !std::isfinite(value))
            continue;
        QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
        // The workbook must hold the model's double exactly, not a rounded text. The 0.000 format
        // only changes how it is shown.
        QCOMPARE(cell.value(QStringLiteral("value")).toDouble(), value);
        QCOMPARE(cell.value(QStringLiteral("format")).toString(), QStringLiteral("0.000"));
        ++numbers;
    }
    // At least one standard must have had a numeric result.
    QVERIFY(numbers > 0);
}

// Sheet names come from the response label with "/" replaced by a space. The cells still show the
// label unchanged.
void tst_ExcelWorkbooks::statisticSheetNamesItsValueUncleaned()
{
    const QString label = m_test->responseLabel();
    m_test->setResponseLabel(QStringLiteral("Ph/DE"));
    const QString path =
        write(new MultiAnalyteExcelReportWriter(m_quantitative, m_test, ReportChartPictures::create()));
    // Restored before any check can fail, so the other slots see the original label.
    m_test->setResponseLabel(label);
    QVERIFY(!path.isEmpty());
    const TestSupport::XlsxReadBack book = read(path);
    const QStringList names = book.sheetNames();
    // Index 0 is "Summary", so the next five names are compared.
    QCOMPARE(names.mid(1, 5), QStringList({"Expected", "Ph DE", "Avg. Ph DE", "Ph DE CV", "Ph DE SD"}));

    ExperimentReporter reporter(m_quantitative, m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    const int r = header->rowCount();
    // Below the header table, column 0 holds "Value" and column 1 holds the statistic's full,
    // uncleaned name.
    QCOMPARE(book.text(QStringLiteral("Ph DE"), r + 1, 0), QStringLiteral("Value"));
    QCOMPARE(book.text(QStringLiteral("Ph DE"), r + 1, 1), QStringLiteral("Ph/DE"));
    QCOMPARE(book.text(QStringLiteral("Avg. Ph DE"), r + 1, 1), QStringLiteral("Avg. Ph/DE"));
    QCOMPARE(book.text(QStringLiteral("Messages"), r + 1, 1), QStringLiteral("Messages"));
}

// Grids follow the header table per analyte. The 96-well plate takes 3 label rows, 9 grid rows and
// a blank row (13 rows). Each 384-well quadrant takes 4 label rows, 9 grid rows and a blank row
// (14 rows). With h = 5, IL-6's labels start at 6, its quadrants at 19, 33, 47 and 61, and TNF-a
// starts at 75.
void tst_ExcelWorkbooks::plateFormattedGrids()
{
    const QString path = write(new PlateFormatExcelReportWriter(m_quantitative, m_test, ReportChartPictures::create()));
    QVERIFY(!path.isEmpty());
    const TestSupport::XlsxReadBack book = read(path);
    ExperimentReporter reporter(m_quantitative, m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    const int h = header->rowCount();

    // Per analyte: the 96-well plate once, the 384-well plate by quadrant,
    // each under its label rows; a grid is a header row and eight rows.
    const QStringList quadrants {"Q1 run A", "Q2 run A", "Q3 run B", "Q4 run B"};
    for (const QString &sheet : {QStringLiteral("Expected"), QStringLiteral("Response")}) {
        QMap<int, QString> want;
        int k = h + 1;
        for (const QString &analyte : {QStringLiteral("IL-6"), QStringLiteral("TNF-a")}) {
            // The comma joins two inserts into one statement.
            want.insert(k, QStringLiteral("Value")), want.insert(k + 1, QStringLiteral("Analyte"));
            want.insert(k + 2, QStringLiteral("Plate"));
            k += 3 + 9 + 1;
            for (int q = 0; q < 4; ++q) {
                want.insert(k, QStringLiteral("Value")), want.insert(k + 1, QStringLiteral("Analyte"));
                want.insert(k + 2, QStringLiteral("Plate")), want.insert(k + 3, QStringLiteral("Quadrant"));
                QCOMPARE(book.text(sheet, k + 1, 1), analyte);
                QCOMPARE(book.text(sheet, k + 2, 1), QStringLiteral("Samples"));
                QCOMPARE(book.text(sheet, k + 3, 1), quadrants.at(q));
                k += 4 + 9 + 1;
            }
        }
        // "Standard" is kept in the filter, but want never holds it, so these two sheets must have
        // no "Standard" rows.
        const QStringList labelTexts {"Value", "Analyte", "Plate", "Quadrant", "Standard"};
        QMap<int, QString> labels = book.column(sheet, 0);
        // Column 0 is reduced to label texts at or below the header table, since the header can
        // hold the same words.
        for (auto it = labels.begin(); it != labels.end();) {
            if (it.key() < h || !labelTexts.contains(it.value()))
                it = labels.erase(it);
            else
                ++it;
        }
        QCOMPARE(labels, want);
    }

    // Results: one "Standard" row and grid per curve of the experiment.
    const QString sheet = QStringLiteral("Result");
    const QMap<int, QString> labels = book.column(sheet, 0);
    QStringList standards;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        if (it.value() == QLatin1String("Standard"))
            standards << book.text(sheet, it.key(), 1);
    }
    QStringList want;
    // Ten plate locations (two analytes, each with one plate and four quadrants), each listing the
    // three curves in the same order: 30 names in all.
    for (int location = 0; location < 2 * (1 + 4); ++location)
        want << QStringLiteral("Std A") << QStringLiteral("Ext: Std Z") << QStringLiteral("Std B");
    QCOMPARE(standards, want);
}

namespace {

// Takes a copy and sorts it by QString order, the same order QMap::keys gives, so "A10" comes
// before "A2".
QStringList sortedNames(QStringList names)
{
    names.sort();
    return names;
}

// The grids of one analyte on one sheet of a plate-formatted workbook, as
// openpyxl reads them: for each grid (one per curve on "Result" and
// "Recovery", else one), the cells by well name; an empty cell is missing.
QList<QMap<QString, QJsonObject>> plateGrids(const TestSupport::XlsxReadBack &book, const QString &sheet,
                                             const QString &analyte)
{
    QList<QMap<QString, QJsonObject>> grids;
    const QMap<int, QString> labels = book.column(sheet, 0);
    // Reads 8 rows by 12 columns below the given grid header row.
    const auto grid = [&](int headerRow) {
        QMap<QString, QJsonObject> cells;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 12; ++column) {
                const QJsonObject cell = book.cell(sheet, headerRow + 1 + row, column);
                if (!cell.isEmpty())
                    cells.insert(CWellLocation(row, column).toString(), cell);
            }
        }
        return cells;
    };
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        // Only the "Analyte" label rows whose column 1 names this analyte start a grid.
        if (it.value() != QLatin1String("Analyte") || book.text(sheet, it.key(), 1) != analyte)
            continue;
        // After the "Plate" row: the grid, or a "Standard" row before each.
        int row = it.key() + 2;
        if (labels.value(row) != QLatin1String("Standard")) {
            grids << grid(row);
            continue;
        }
        while (labels.value(row) == QLatin1String("Standard")) {
            grids << grid(row + 1);
            row += 1 + 9 + 1;
        }
    }
    return grids;
}

} // namespace

// A cell of the plate-formatted workbook holds a number only where the well
// holds that value: a result or recovery without a valid estimate (the
// blank standards, every unknown's recovery), a well never read, and the
// expected concentration of an unknown are empty cells, never 0.
void tst_ExcelWorkbooks::plateFormattedCellsHoldOnlyWellValues()
{
    using TestSupport::KnownCurveTest;
    const KnownCurveTest known = KnownCurveTest::make(*m_environment);
    const QString path =
        write(new PlateFormatExcelReportWriter(known.quantitative, known.test, ReportChartPictures::create()));
    QVERIFY(!path.isEmpty());
    const TestSupport::XlsxReadBack book = read(path);
    const QString analyte = known.test->analyteList()->find(known.analytes.first())->name();
    // A missing or non-numeric cell gives NaN, so any comparison against it fails.
    const auto number = [](const QMap<QString, QJsonObject> &grid, const char *well) {
        const QJsonObject cell = grid.value(QLatin1String(well));
        return cell.value(QStringLiteral("type")).toString() == QLatin1String("n")
            ? cell.value(QStringLiteral("value")).toDouble()
            : std::numeric_limits<double>::quiet_NaN();
    };
    // A relative tolerance of 0.1%: an expected value of 50 accepts 49.95 to 50.05, and an
    // expected value of 0 accepts only 0.
    const auto near = [](double actual, double expected) { return std::abs(actual - expected) <= 1e-3 * expected; };

    // The standards' and control's wells, all read: columns 1 to 7.
    QStringList standards;
    // The 42 wells A1 to F7.
    for (const char row : {'A', 'B', 'C', 'D', 'E', 'F'}) {
        for (int column = 1; column <= 7; ++column)
            standards << QString(QLatin1Char(row)) + QString::number(column);
    }

    const QList<QMap<QString, QJsonObject>> expected = plateGrids(book, QStringLiteral("Expected"), analyte);
    QCOMPARE(expected.size(), 1);
    // G1 and H1 hold expected concentrations. G2 and H2, which do hold responses, stay empty here.
    QCOMPARE(QStringList(expected.first().keys()), sortedNames(standards + QStringList {"G1", "H1"}));
    QCOMPARE(number(expected.first(), "A1"), KnownCurveTest::TOP);
    QCOMPARE(number(expected.first(), "G1"), KnownCurveTest::CONTROL);
    // A blank standard holds the concentration 0.
    QCOMPARE(number(expected.first(), "B7"), 0.0);

    const QList<QMap<QString, QJsonObject>> responses = plateGrids(book, QStringLiteral("Response"), analyte);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(QStringList(responses.first().keys()), sortedNames(standards + QStringList {"G1", "G2", "H1", "H2"}));
    QVERIFY(near(number(responses.first(), "G1"), KnownCurveTest::CURVES[0](KnownCurveTest::CONTROL)));

    const QList<QMap<QString, QJsonObject>> results = plateGrids(book, QStringLiteral("Result"), analyte);
    // One grid per curve, with the first curve's grid first.
    QCOMPARE(results.size(), 3);
    const QMap<QString, QJsonObject> &onStd1 = results.first();
    QVERIFY(near(number(onStd1, "G1"), KnownCurveTest::CONTROL));
    // The back-calculated result is the amount in the well times the dilution.
    QVERIFY(near(number(onStd1, "H2"), KnownCurveTest::UNKNOWN_IN_WELL * KnownCurveTest::DILUTION));
    // The blank standards in column 7 have no valid estimate, and H12 and A12 were never read, so
    // none of them has a cell.
    for (const char *empty : {"A7", "B7", "C7", "D7", "E7", "F7", "H12", "A12"})
        QVERIFY2(!onStd1.contains(QLatin1String(empty)), empty);

    const QList<QMap<QString, QJsonObject>> recoveries = plateGrids(book, QStringLiteral("Recovery"), analyte);
    QCOMPARE(recoveries.size(), 3);
    QVERIFY(near(number(recoveries.first(), "H1"), 1.0));
    // A recovery is stored as a fraction, so 1.0 shows as 100.0% under this format.
    QCOMPARE(recoveries.first().value(QStringLiteral("H1")).value(QStringLiteral("format")).toString(),
             QStringLiteral("0.0%"));
    // G2 and H2 have no recovery on any curve, nor do the blanks or unread wells.
    for (const QMap<QString, QJsonObject> &grid : recoveries) {
        for (const char *empty : {"G2", "H2", "A7", "B7", "H12"})
            QVERIFY2(!grid.contains(QLatin1String(empty)), empty);
    }

    // No grid of any sheet holds a 0 but the blank standards' expected
    // concentrations, and no text: an empty cell is no cell.
    const QStringList blanks {"A7", "B7", "C7", "D7", "E7", "F7"};
    for (const QString &sheet : {QStringLiteral("Expected"), QStringLiteral("Result"), QStringLiteral("Response"),
                                 QStringLiteral("Recovery")}) {
        // Every cell present must be a number, and a 0 may only be a blank standard's expected
        // concentration.
        for (const QMap<QString, QJsonObject> &grid : plateGrids(book, sheet, analyte)) {
            for (auto it = grid.cbegin(); it != grid.cend(); ++it) {
                const QByteArray where = (sheet + QLatin1Char(' ') + it.key()).toUtf8();
                QVERIFY2(it.value().value(QStringLiteral("type")).toString() == QLatin1String("n"), where);
                if (it.value().value(QStringLiteral("value")).toDouble() == 0.0)
                    QVERIFY2(sheet == QLatin1String("Expected") && blanks.contains(it.key()), where);
            }
        }
    }
}

// Each row is the column list for a reduced book, compared against a book written with every
// column.
void tst_ExcelWorkbooks::rawDataSignalSheetsKeepTheirRows_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("leading-columns-hidden") << QStringList {"Location", "IL-6", "TNF-a"};
    QTest::newRow("analyte-column-first") << QStringList {"TNF-a", "Location", "IL-6", "Plate"};
    QTest::newRow("no-analyte-column") << QStringList {"Plate", "Location"};
    QTest::newRow("unknown-title-adds-no-column") << QStringList {"Location", "No such column", "IL-6"};
}

// Signal sheets must list the same locations in the same order whatever columns are shown. Both
// books sort by Location, so only the choice of columns differs.
void tst_ExcelWorkbooks::rawDataSignalSheetsKeepTheirRows()
{
    QFETCH(QStringList, columns);
    const QStringList all {"Flag", "Plate", "Location", "Well ID", "IL-6", "TNF-a", "Exclude"};
    const QString whole = write(new MultiAnalyteRawDataExcelReportWriter(m_test), all, QStringLiteral("Location"));
    const QString reduced = write(new MultiAnalyteRawDataExcelReportWriter(m_test), columns, QStringLiteral("Location"));
    QVERIFY(!whole.isEmpty());
    QVERIFY(!reduced.isEmpty());
    const TestSupport::XlsxReadBack wholeBook = read(whole);
    const TestSupport::XlsxReadBack reducedBook = read(reduced);

    FileReporter reporter(m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    // Below the header, a "Value:" row at tableRow - 2 names the signal, and the table's titles
    // start at tableRow.
    const int tableRow = header->rowCount() + 3;
    // The locations a signal sheet lists, by the column titled "Location".
    const auto locations = [tableRow](const TestSupport::XlsxReadBack &book, const QString &sheet) {
        int column = 0;
        // Scans up to 20 columns for the "Location" title. The column's cells below that row are
        // the listed locations.
        while (column < 20 && book.text(sheet, tableRow, column) != QLatin1String("Location"))
            ++column;
        QStringList listed;
        QMap<int, QString> cells = book.column(sheet, column);
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            if (it.key() > tableRow)
                listed << it.value();
        }
        return listed;
    };
    const QStringList signalSheets {"Peak", "Signal"};
    for (const QString &sheet : signalSheets) {
        const QStringList want = locations(wholeBook, sheet);
        // The full book must list locations, or matching an empty list would prove nothing.
        QVERIFY2(!want.isEmpty(), qPrintable(sheet));
        QCOMPARE(locations(reducedBook, sheet), want);
        QCOMPARE(reducedBook.text(sheet, tableRow - 2, 0), QStringLiteral("Value:"));
    }
    // Only the titles that name a column head the table, in the given order.
    QStringList heads;
    for (int c = 0; c < columns.size(); ++c)
        heads << reducedBook.text(QStringLiteral("Signal"), tableRow, c);
    // The expected titles are the given list minus the unknown title, padded with empty cells to
    // the given length. For example, {"Location", "No such column", "IL-6"} expects {"Location",
    // "IL-6", ""}.
    QStringList want = columns;
    want.removeAll(QStringLiteral("No such column"));
    while (want.size() < columns.size())
        want << QString();
    QCOMPARE(heads, want);
    QCOMPARE(reducedBook.text(QStringLiteral("Signal"), tableRow - 2, 1), QStringLiteral("Signal"));
}

void tst_ExcelWorkbooks::refusedSheetFailsTheWorkbook()
{
    // Written directly instead of through write(), so the writer outlives writeReport and its
    // lastError and added list can be read before it is deleted.
    auto *writer = new RefusingWriter(m_quantitative, m_test, ReportChartPictures::create());
    writer->refused = QStringLiteral("Result");
    const QString path = m_dir.filePath(QStringLiteral("refused.xlsx"));
    QVERIFY(!writer->writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder));
    QVERIFY2(writer->lastError().contains(QLatin1String("Result")), qPrintable(writer->lastError()));
    // Nothing after the refused sheet was added, and nothing was saved.
    QCOMPARE(writer->added.constLast(), QStringLiteral("Response SD"));
    QVERIFY(!QFile::exists(path));
    // No file whose name holds "refused", hidden ones included, is left in the directory.
    QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("*refused*")}, QDir::Files | QDir::Hidden).isEmpty());
    delete writer;
}

void tst_ExcelWorkbooks::potencyControlCurveAndCharts()
{
    const CExperimentData *potency = m_test->experimentList()->find(m_potency);
    // The first ordered standard is the control curve both potency writers name.
    const QString control = potency->orderedStandards().constFirst().standardName();
    QVERIFY(!control.isEmpty());

    auto *single = new SingleAnalyteCurvePotencyReporter(m_potency, m_test, ReportChartPictures::create());
    single->setAnalytes({QStringLiteral("IL-6")});
    // The only column given is unknown, so the potency table has a title and no values.
    const QString singlePath = write(single, {QStringLiteral("No such column")});
    QVERIFY(!singlePath.isEmpty());
    TestSupport::XlsxReadBack book = read(singlePath);
    ExperimentReporter reporter(m_potency, m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    // Counted as in singleAnalyteSheetLayout: the header rows, a blank row, the analytes rows,
    // then e.
    const int e = header->rowCount() + 3;
    QCOMPARE(book.text(QStringLiteral("IL-6"), e + 1, 0), QStringLiteral("Control Curve:"));
    QCOMPARE(book.text(QStringLiteral("IL-6"), e + 1, 1), control);
    // The potency table stands from e + 3 even without a row: its header.
    QCOMPARE(book.text(QStringLiteral("IL-6"), e + 3, 0), QStringLiteral("No such column"));
    QVERIFY(book.cell(QStringLiteral("IL-6"), e + 3, 0).value(QStringLiteral("bold")).toBool());
    QVERIFY(book.text(QStringLiteral("IL-6"), e + 4, 0).isEmpty());

    const QString multiPath =
        write(new MultiAnalytePotencyExcelReporter(m_potency, m_test, ReportChartPictures::create()),
              {QStringLiteral("No such column")});
    QVERIFY(!multiPath.isEmpty());
    book = read(multiPath);
    // Each statistic sheet opens with the control curve row at row 0, with no header table above
    // it.
    for (const QString &sheet : {QStringLiteral("Parallelism"), QStringLiteral("Relative Potency"),
                                 QStringLiteral("CI Low"), QStringLiteral("CI High")}) {
        QCOMPARE(book.text(sheet, 0, 0), QStringLiteral("Control Curve:"));
        QCOMPARE(book.text(sheet, 0, 1), control);
    }
    // One chart per analyte on "Curve Data", two a row, from two rows below
    // the curve table.
    const std::unique_ptr<QAbstractItemModel> curves(reporter.makeCurveInfoModel(-1, QString(), true));
    // The curve table starts two rows down and has a title row, so c is the row after its last
    // curve row.
    const int c = 2 + 1 + curves->rowCount();
    const QStringList names = read(multiPath).sheetNames();
    const QString drawing = QStringLiteral("xl/drawings/drawing1.xml");
    // The only charts in this book are on "Curve Data", so its drawing is the book's one drawing
    // part. The two charts sit side by side, two rows below the curve table.
    QCOMPARE(anchorsOf(TestSupport::zipPart(multiPath, drawing)), (QList<QPair<int, int>> {{c + 2, 0}, {c + 2, 7}}));
    QCOMPARE(names.constLast(), QStringLiteral("Curve Data"));
}

void tst_ExcelWorkbooks::movedRawDataColumns_data()
{
    QTest::addColumn<QStringList>("titles");
    // Per moved column, the source column its cells came from.
    QTest::addColumn<QList<int>>("from");
    QTest::addColumn<QStringList>("labels");
    // The source headers are A, B, A and C at columns 0 to 3. Each title takes the first source
    // column with that header that is not yet taken. So "A" twice takes 0 and 2, a second "B"
    // finds none and is dropped, and an unknown title adds nothing.
    QTest::newRow("in-the-given-order") << QStringList {"C", "A"} << QList<int> {3, 0} << QStringList {"C", "A"};
    QTest::newRow("twice-takes-the-first-two") << QStringList {"A", "A"} << QList<int> {0, 2}
                                               << QStringList {"A", "A"};
    QTest::newRow("once-more-than-there-are") << QStringList {"B", "B", "C"} << QList<int> {1, 3}
                                              << QStringList {"B", "C"};
    QTest::newRow("unknown-title-adds-no-column") << QStringList {"X", "C"} << QList<int> {3} << QStringList {"C"};
    QTest::newRow("none") << QStringList() << QList<int>() << QStringList();
}

void tst_ExcelWorkbooks::movedRawDataColumns()
{
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, from);
    QFETCH(QStringList, labels);

    // Each cell's text is "row/column" and a role holds its source column, so a target cell shows
    // where it came from by both text and role.
    QStandardItemModel source(3, 4);
    source.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")});
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            auto *cell = new QStandardItem(QStringLiteral("%1/%2").arg(r).arg(c));
            cell->setData(c, Qt::UserRole + 107);
            source.setItem(r, c, cell);
        }
    }
    QStandardItemModel target;
    // The return value lists the headers actually moved, in target order.
    QCOMPARE(moveRawDataColumns(&source, &target, titles), labels);
    QCOMPARE(target.columnCount(), int(from.size()));
    for (int c = 0; c < target.columnCount(); ++c) {
        QCOMPARE(target.headerData(c, Qt::Horizontal).toString(), labels.at(c));
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(target.index(r, c).data().toString(), QStringLiteral("%1/%2").arg(r).arg(from.at(c)));
            // The cells keep their roles.
            QCOMPARE(target.index(r, c).data(Qt::UserRole + 107).toInt(), from.at(c));
        }
    }
}

// Asks for Well ID, TNF-a and Plate. The title row at header + 1 must show the expected six
// columns, with the sixth empty.
void tst_ExcelWorkbooks::summaryColumns()
{
    const QString path = write(new MultiAnalyteExcelReportWriter(m_quantitative, m_test, ReportChartPictures::create()),
                               {QStringLiteral("Well ID"), QStringLiteral("TNF-a"), QStringLiteral("Plate")});
    QVERIFY(!path.isEmpty());
    const TestSupport::XlsxReadBack book = read(path);
    ExperimentReporter reporter(m_quantitative, m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    const int row = header->rowCount() + 1;
    QStringList heads;
    for (int c = 0; c < 6; ++c)
        heads << book.text(QStringLiteral("Summary"), row, c);
    // Group and Sample ID appear though not asked for, and Plate comes first.
    QCOMPARE(heads, (QStringList {"Plate", "Group", "Well ID", "Sample ID", "TNF-a", ""}));
}

void tst_ExcelWorkbooks::rawDataSingleAnalyteSheets()
{
    auto *writer = new SingleAnalyteRawDataExcelWriter(m_test);
    writer->setAnalytes({QStringLiteral("Not here"), QStringLiteral("IL-6")});
    const QList<QString> columns {QStringLiteral("Location"), QStringLiteral("Signal"), QStringLiteral("Plate")};
    // A sort column the table lacks leaves the rows in the table's order.
    const QString path = write(writer, columns, QStringLiteral("No such column"));
    QVERIFY(!path.isEmpty());
    const TestSupport::XlsxReadBack book = read(path);
    QCOMPARE(book.sheetNames(), (QStringList {"Not here", "IL-6"}));

    FileReporter reporter(m_test);
    const std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    const int h = header->rowCount();
    for (const QString &sheet : book.sheetNames()) {
        // The header table, the analytes table, then the data's titles.
        QCOMPARE(book.text(sheet, 0, 0), QStringLiteral("File Name:"));
        QCOMPARE(book.text(sheet, h + 1, 0), QStringLiteral("Original Name"));
        const bool known = sheet == QLatin1String("IL-6");
        // An unknown analyte's sheet leaves the analytes row empty, so its titles come one row
        // earlier and no data follows them.
        QCOMPARE(book.text(sheet, h + 2, 1), known ? QStringLiteral("IL-6") : QString());
        const int titles = h + 3 + (known ? 1 : 0);
        QCOMPARE(book.text(sheet, titles, 0), QStringLiteral("Location"));
        QCOMPARE(book.text(sheet, titles, 1), QStringLiteral("Signal"));
        QCOMPARE(book.text(sheet, titles, 2), QStringLiteral("Plate"));
        QCOMPARE(book.text(sheet, titles + 1, 0).isEmpty(), !known);
    }
    // In the table's order: each plate's wells in the plate's order.
    const int titles = h + 4;
    QStringList listed;
    // Reads until the first row with an empty Location, and keeps the rows whose Plate column is
    // "Calibration".
    for (int row = titles + 1; !book.text(QStringLiteral("IL-6"), row, 0).isEmpty(); ++row) {
        if (book.text(QStringLiteral("IL-6"), row, 2) == QLatin1String("Calibration"))
            listed << book.text(QStringLiteral("IL-6"), row, 0);
    }
    QVERIFY(listed.size() > 1);
    QStringList inOrder = listed;
    // A stable sort by well location must leave the list unchanged, which proves it was already in
    // plate order.
    std::stable_sort(inOrder.begin(), inOrder.end(), [](const QString &a, const QString &b) {
        return CWellLocation(a) < CWellLocation(b);
    });
    QCOMPARE(listed, inOrder);
}

void tst_ExcelWorkbooks::experimentWithoutCurves()
{
    // Last: it adds experiments to the shared test.
    CExperiments *experiments = m_test->experimentList();
    // A relative potency experiment and a quantitative one (left at whatever type add gives),
    // neither with any curve.
    const int potency = experiments->add(QStringLiteral("No curves RP"));
    experiments->setExperimentType(potency, CExperimentData::RelativePotency);
    const int quantitative = experiments->add(QStringLiteral("No curves"));

    const QString potencyPath =
        write(new MultiAnalytePotencyExcelReporter(potency, m_test, ReportChartPictures::create()));
    QVERIFY(!potencyPath.isEmpty());
    TestSupport::XlsxReadBack book = read(potencyPath);
    QCOMPARE(book.text(QStringLiteral("Parallelism"), 0, 0), QStringLiteral("Control Curve:"));
    // The control curve label is there, but with no curve its value cell is empty.
    QVERIFY(book.cell(QStringLiteral("Parallelism"), 0, 1).isEmpty());
    // Without rows, a statistic sheet holds the control-curve row alone.
    QCOMPARE(book.cells(QStringLiteral("Parallelism")).size(), 1);

    const QString platePath =
        write(new PlateFormatExcelReportWriter(quantitative, m_test, ReportChartPictures::create()));
    QVERIFY(!platePath.isEmpty());
    book = read(platePath);
    const QStringList labels {"Value", "Analyte", "Plate", "Quadrant"};
    for (const QString &sheet : {QStringLiteral("Result"), QStringLiteral("Recovery")}) {
        // Label rows only: no "Standard" rows and no grids.
        const QJsonArray cells = book.cells(sheet);
        int labelRows = 0;
        int lastLabelRow = -1;
        for (const QJsonValue &each : cells) {
            const QJsonObject cell = each.toObject();
            if (cell.value(QStringLiteral("col")).toInt() == 0 && labels.contains(cell.value(QStringLiteral("value")).toString())) {
                ++labelRows;
                lastLabelRow = cell.value(QStringLiteral("row")).toInt();
            }
            QVERIFY2(cell.value(QStringLiteral("col")).toInt() <= 1, qPrintable(sheet));
        }
        // Two analytes: the 96-well plate's three rows, the 384-well plate's
        // four quadrants of four rows each, back to back.
        QCOMPARE(labelRows, 2 * (3 + 4 * 4));
        // The label rows end with the last quadrant's "Quadrant" row.
        QCOMPARE(book.text(sheet, lastLabelRow, 0), QStringLiteral("Quadrant"));
    }
}

QUORIN_TEST_SUITE(tst_ExcelWorkbooks)
#include "tst_excelworkbooks.moc"
