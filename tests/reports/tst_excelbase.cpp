/*
 * Tests the spreadsheet writer base through TableWriter, whose writeReport creates a book, adds a
 * sheet for each entry of sheetNames, writes the model as a table on the first sheet and each
 * other sheet's requested name into its A1, then saves. Its addBookSheet override refuses the name
 * in refusedName, so a refused sheet can be tested. Saved books are read back with XlsxReadBack as
 * sheet names, texts and one JSON object per cell with keys such as type, value, shown, format and
 * bold. initTestCase builds one environment and test shared by all test functions, so the
 * "Vordane" data source holds throughout.
 */
#include "AbstractExcelReportWriter.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "FileSizeLimit.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "XlBook.h"
#include "XlsxReadBack.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QJsonDocument>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <limits>

namespace {

// A writer of one sheet per name, the model written on the first; the sheet
// named refusedName is refused as a book refuses a name.
class TableWriter : public AbstractExcelReportWriter
{
public:
    using AbstractExcelReportWriter::AbstractExcelReportWriter;

    // Requested names in order; the book may store a different one, which writtenNames records.
    QStringList sheetNames {QStringLiteral("Cells")};
    // Empty means no name is refused; otherwise the match is exact, case included.
    QString refusedName;
    // Not owned; null means every sheet gets only its name in A1.
    QAbstractItemModel *model = nullptr;
    // Zero-based sheet row where the table starts; tableRows starts it at 10.
    int tableRow = 0;
    Qt::Orientation orientation = Qt::Horizontal;
    // -1 until writeTable runs; then the sheet row writeTable returns as the one after the table.
    int rowAfterTable = -1;
    QStringList writtenNames;

    bool writeReport(const QUrl &url, const QList<QString> &, const QString &, Qt::SortOrder) override
    {
        xl::Book *book = createBook();
        xl::Format *header = createHeaderFormat(book);
        for (const QString &name : std::as_const(sheetNames)) {
            // A null sheet ends the loop, so no later sheet is added; saveAndRelease still runs,
            // and refusedSheetFailsTheReport expects it to give false and leave no file.
            xl::Sheet *sheet = addSheet(book, name);
            if (!sheet)
                break;
            // sheet->name() is the name the book kept after cleaning, cutting and numbering, which
            // sheetNames compares with its expected name.
            writtenNames << sheet->name();
            // Only the first sheet added gets the table, and only when a model is set.
            if (model && writtenNames.size() == 1)
                rowAfterTable = writeTable(model, book, sheet, tableRow, header, orientation);
            else
                sheet->writeStr(0, 0, name);
        }
        return saveAndRelease(book, url);
    }

protected:
    xl::Sheet *addBookSheet(xl::Book *book, const QString &sheetName) override
    {
        // Returning null here refuses the name; refusedSheetFailsTheReport then finds it quoted in
        // lastError.
        if (!refusedName.isEmpty() && sheetName == refusedName)
            return nullptr;
        return AbstractExcelReportWriter::addBookSheet(book, sheetName);
    }
};

// An invalid value leaves the display role unset, giving an item with no data at all; cellKinds
// adds roles to it.
QStandardItem *item(const QVariant &display)
{
    auto *made = new QStandardItem;
    if (display.isValid())
        made->setData(display, Qt::DisplayRole);
    return made;
}

// Hidden entries are listed too, so a leftover hidden temporary file of a failed save is seen; "."
// and ".." are left out.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class tst_ExcelBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellKinds_data();
    void cellKinds();
    void tableRows_data();
    void tableRows();
    void sheetNames_data();
    void sheetNames();
    void refusedSheetFailsTheReport();
    void failingWrites_data();
    void failingWrites();
    void replacesAnExistingFile();

private:
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    // Made once in initTestCase and shared by every test function.
    QSharedPointer<CTest> m_test;
};

void tst_ExcelBase::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    m_test = m_environment->makeTest();
    // The instrument's rules hold a date-time and an enumeration column.
    m_test->setDataSourceName(QStringLiteral("Vordane"));
}

void tst_ExcelBase::cellKinds_data()
{
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<QVariant>("checkState");
    QTest::addColumn<bool>("icon");
    // What the cell is: a number "n", a text "s", a boolean "b", the error
    // "e" (a formula that is the error, its stored value the error's text),
    // or "none" for an empty cell.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    // The cell is a statistic of a replicate set with no well in use.
    QTest::addColumn<bool>("noWellInUse");

    const QVariant none;
    const QString general = QStringLiteral("General");
    // Relative Potency keeps the full number and shows three decimals through the "0.000" format;
    // the text "2.5" becomes the number 2.5.
    QTest::newRow("decimal-three-places") << QVariant(1.23456) << "Relative Potency" << none << false << "n"
                                          << QVariant(1.23456) << "0.000" << false;
    QTest::newRow("decimal-given-as-text") << QVariant(QStringLiteral("2.5")) << "Relative Potency" << none << false
                                           << "n" << QVariant(2.5) << "0.000" << false;
    // Recovery stores the fraction 0.125 itself under "0.0%", which a spreadsheet shows as 12.5%.
    QTest::newRow("percentage-holds-the-fraction") << QVariant(0.125) << "Recovery" << none << false << "n"
                                                   << QVariant(0.125) << "0.0%" << false;
    // No display value writes no cell, even under a number rule; text that is not a number is
    // written as text in General.
    QTest::newRow("empty-under-a-number-rule") << none << "Relative Potency" << none << false << "none" << none
                                               << general << false;
    QTest::newRow("text-under-a-number-rule") << QVariant(QStringLiteral("N/A")) << "Relative Potency" << none
                                              << false << "s" << QVariant(QStringLiteral("N/A")) << general << false;
    // The tables' text for a number they do not have: an empty cell for a
    // set with no well in use, else the text itself, in a number column or not.
    QTest::newRow("no-well-in-use") << QVariant(QStringLiteral("-")) << "Result" << none << false << "none" << none
                                    << general << true;
    QTest::newRow("no-well-in-use-percentage") << QVariant(QStringLiteral("-")) << "Result CV" << none << false
                                               << "none" << none << general << true;
    QTest::newRow("missing-value-under-a-number-rule") << QVariant(QStringLiteral("-")) << "Result" << none << false
                                                       << "s" << QVariant(QStringLiteral("-")) << general << false;
    QTest::newRow("missing-value-under-a-percentage-rule")
        << QVariant(QStringLiteral("-")) << "Recovery" << none << false << "s" << QVariant(QStringLiteral("-"))
        << general << false;
    QTest::newRow("dash-without-statistic") << QVariant(QStringLiteral("-")) << "" << none << false << "s"
                                            << QVariant(QStringLiteral("-")) << general << false;
    // NaN and both infinities become the formula "=#NUM!", whose shown value is "#NUM!".
    QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "Relative Potency" << none << false
                         << "e" << QVariant(QStringLiteral("#NUM!")) << general << false;
    QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << "Recovery" << none << false
                              << "e" << QVariant(QStringLiteral("#NUM!")) << general << false;
    QTest::newRow("minus-infinity") << QVariant(-std::numeric_limits<double>::infinity()) << "Relative Potency"
                                    << none << false << "e" << QVariant(QStringLiteral("#NUM!")) << general << false;
    // Under the instrument's rules the value 1 of Scan Mode is written as its name "Extended".
    QTest::newRow("enumeration-as-text") << QVariant(1) << "Scan Mode" << none << false << "s"
                                         << QVariant(QStringLiteral("Extended")) << general << false;
    // 86400 * 365 = 31536000 seconds from the epoch is written as local-time ISO text, not as a
    // number.
    QTest::newRow("date-time-as-text")
        << QVariant(86400.0 * 365) << "Start Time" << none << false << "s"
        << QVariant(QDateTime::fromSecsSinceEpoch(86400 * 365, Qt::LocalTime).toString(Qt::ISODate)) << general
        << false;
    QTest::newRow("text-rule-column") << QVariant(QStringLiteral("A1")) << "Well ID" << none << false << "s"
                                      << QVariant(QStringLiteral("A1")) << general << false;
    // Without a statistic a number is written as its text, and formula-like text is written as it
    // stands, with no leading "'".
    QTest::newRow("number-without-statistic") << QVariant(2.5) << "" << none << false << "s"
                                              << QVariant(QStringLiteral("2.5")) << general << false;
    QTest::newRow("formula-like-text") << QVariant(QStringLiteral("=1+1")) << "" << none << false << "s"
                                       << QVariant(QStringLiteral("=1+1")) << general << false;
    // With no text a check state gives boolean true for Checked, the text "partial" for
    // PartiallyChecked and no cell for Unchecked; an icon alone gives true.
    QTest::newRow("checked") << none << "" << QVariant(int(Qt::Checked)) << false << "b" << QVariant(true) << general
                             << false;
    QTest::newRow("partly-checked") << none << "" << QVariant(int(Qt::PartiallyChecked)) << false << "s"
                                    << QVariant(QStringLiteral("partial")) << general << false;
    QTest::newRow("unchecked") << none << "" << QVariant(int(Qt::Unchecked)) << false << "none" << none << general
                               << false;
    QTest::newRow("text-wins-over-check") << QVariant(QStringLiteral("x")) << "" << QVariant(int(Qt::Checked))
                                          << false << "s" << QVariant(QStringLiteral("x")) << general << false;
    QTest::newRow("icon") << none << "" << none << true << "b" << QVariant(true) << general << false;
    QTest::newRow("nothing") << none << "" << none << false << "none" << none << general << false;
}

void tst_ExcelBase::cellKinds()
{
    QFETCH(QVariant, display);
    QFETCH(QString, statistic);
    QFETCH(QVariant, checkState);
    QFETCH(bool, icon);
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(bool, noWellInUse);

    QStandardItemModel model(1, 2);
    // Column 0 holds "before" so the cell under test is not the first in its row; the table's
    // header takes sheet row 0, putting the model's row at sheet row 1.
    model.setItem(0, 0, item(QStringLiteral("before")));
    QStandardItem *cell = item(display);
    if (!statistic.isEmpty())
        cell->setData(statistic, CUserRoles::StatisticRole);
    if (checkState.isValid())
        cell->setData(checkState, Qt::CheckStateRole);
    if (noWellInUse)
        cell->setData(true, CUserRoles::NoWellInUseRole);
    if (icon) {
        QPixmap flag(8, 8);
        flag.fill(Qt::red);
        cell->setData(QIcon(flag), Qt::DecorationRole);
    }
    model.setItem(0, 1, cell);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.xlsx"));
    TableWriter writer(m_test);
    writer.model = &model;
    QVERIFY2(writer.writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder),
             qPrintable(writer.lastError()));
    // A successful write leaves no error behind.
    QVERIFY(writer.lastError().isEmpty());

    TestSupport::XlsxReadBack read;
    QString error;
    QVERIFY2(read.load(path, &error), qPrintable(error));
    QCOMPARE(read.text(QStringLiteral("Cells"), 1, 0), QStringLiteral("before"));
    const QJsonObject written = read.cell(QStringLiteral("Cells"), 1, 1);
    // An empty JSON object means the sheet has no cell there.
    if (type == QLatin1String("none")) {
        QVERIFY2(written.isEmpty(), qPrintable(QJsonDocument(written).toJson()));
        return;
    }
    // Every written cell's number format is checked, error cells included.
    QCOMPARE(written.value(QStringLiteral("format")).toString(), format);
    if (type == QLatin1String("e")) {
        // An error is stored as a formula of the error, its computed value the error text.
        QCOMPARE(written.value(QStringLiteral("value")).toString(), QStringLiteral("=#NUM!"));
        QCOMPARE(written.value(QStringLiteral("shown")).toString(), QStringLiteral("#NUM!"));
        return;
    }
    QCOMPARE(written.value(QStringLiteral("type")).toString(), type);
    // Only header cells are bold, as tableRows checks.
    QVERIFY(!written.value(QStringLiteral("bold")).toBool());
    const QJsonValue shown = written.value(QStringLiteral("shown"));
    // The shown value is compared by the kind the cell was written as.
    if (type == QLatin1String("n"))
        QCOMPARE(shown.toDouble(), value.toDouble());
    else if (type == QLatin1String("b"))
        QCOMPARE(shown.toBool(), value.toBool());
    else
        QCOMPARE(shown.toString(), value.toString());
}

void tst_ExcelBase::tableRows_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("rowAfter");
    // Horizontal: headers on row 10, five data rows on 11 to 15, so the next free row is 16.
    // Vertical: five rows on 10 to 14 with row headers in column 0, so the next is 15.
    QTest::newRow("horizontal") << Qt::Horizontal << 16;
    QTest::newRow("vertical") << Qt::Vertical << 15;
}

void tst_ExcelBase::tableRows()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, rowAfter);

    // Both header kinds are set so each orientation shows it writes only its own.
    QStandardItemModel model(5, 3);
    for (int c = 0; c < 3; ++c)
        model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("Column %1").arg(c)));
    for (int r = 0; r < 5; ++r) {
        model.setVerticalHeaderItem(r, new QStandardItem(QStringLiteral("Row %1:").arg(r)));
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, item(QStringLiteral("r%1c%2").arg(r).arg(c)));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.xlsx"));
    TableWriter writer(m_test);
    writer.model = &model;
    writer.tableRow = 10;
    writer.orientation = orientation;
    QVERIFY(writer.writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder));
    QCOMPARE(writer.rowAfterTable, rowAfter);

    TestSupport::XlsxReadBack read;
    QString error;
    QVERIFY2(read.load(path, &error), qPrintable(error));
    const QString sheet = QStringLiteral("Cells");
    // Every cell of the sheet: where it is, what it says, whether bold.
    QMap<QPair<int, int>, QPair<QString, bool>> cells;
    for (const QJsonValue &each : read.cells(sheet)) {
        const QJsonObject cell = each.toObject();
        cells.insert({cell[QStringLiteral("row")].toInt(), cell[QStringLiteral("col")].toInt()},
                     {cell[QStringLiteral("value")].toString(), cell[QStringLiteral("bold")].toBool()});
    }
    QMap<QPair<int, int>, QPair<QString, bool>> want;
    if (orientation == Qt::Horizontal) {
        for (int c = 0; c < 3; ++c) {
            want.insert({10, c}, {QStringLiteral("Column %1").arg(c), true});
            for (int r = 0; r < 5; ++r)
                want.insert({11 + r, c}, {QStringLiteral("r%1c%2").arg(r).arg(c), false});
        }
    } else {
        for (int r = 0; r < 5; ++r) {
            want.insert({10 + r, 0}, {QStringLiteral("Row %1:").arg(r), true});
            for (int c = 0; c < 3; ++c)
                want.insert({10 + r, 1 + c}, {QStringLiteral("r%1c%2").arg(r).arg(c), false});
        }
    }
    // Comparing the whole map proves no other cell was written, such as the header kind the
    // orientation does not use.
    QCOMPARE(cells, want);
}

void tst_ExcelBase::sheetNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    // '/', ':' and '*' each become a blank, so ": " becomes two blanks.
    QTest::newRow("slash-colon-star") << QStringList() << "Plate 1/2: A*B" << "Plate 1 2  A B";
    // '?', '[', ']' and apostrophes are replaced by blanks as well.
    QTest::newRow("question-brackets-apostrophes") << QStringList() << "'a?[b]'" << " a  b  ";
    QTest::newRow("backslash") << QStringList() << "IL-6\\IL-8" << "IL-6 IL-8";
    // Names are cut to 31 characters.
    QTest::newRow("forty-characters") << QStringList() << QString(40, QLatin1Char('x')) << QString(31, QLatin1Char('x'));
    QTest::newRow("empty") << QStringList() << "" << "Sheet";
    // 30 'a', the two-unit face and 'b' make 33 units; a cut at 31 would split the pair, so it
    // falls at 30.
    QTest::newRow("cut-before-a-pair") << QStringList() << QString(30, QLatin1Char('a')) + face + "b"
                                       << QString(30, QLatin1Char('a'));
    // 29 'a' and the face make exactly 31 units, so the face stays whole.
    QTest::newRow("pair-before-the-cut") << QStringList() << QString(29, QLatin1Char('a')) + face + "bc"
                                         << QString(29, QLatin1Char('a')) + face;
    // A taken name, matched ignoring case, gets " (2)".
    QTest::newRow("same-name") << QStringList {"Results"} << "Results" << "Results (2)";
    QTest::newRow("same-in-other-case") << QStringList {"Results"} << "RESULTS" << "RESULTS (2)";
    // "results (2)" is taken too, ignoring case, so the count moves on to 3.
    QTest::newRow("third") << QStringList {"Results", "results (2)"} << "Results" << "Results (3)";
    // Cleaning comes before the check, so "A/B" clashes with "A B".
    QTest::newRow("same-after-cleaning") << QStringList {"A B"} << "A/B" << "A B (2)";
    // 35 'X' is cut to 31, which matches the existing 31 'x' ignoring case; " (2)" needs 4 units,
    // leaving 27.
    QTest::newRow("same-after-cutting") << QStringList {QString(31, QLatin1Char('x'))} << QString(35, QLatin1Char('X'))
                                        << QString(27, QLatin1Char('X')) + " (2)";
    // The existing name is 26 'a', the face and "bcd", 31 units; the suffix leaves room for 27,
    // but unit 27 is the pair's first half, so the cut falls at 26.
    QTest::newRow("suffix-cut-before-a-pair") << QStringList {QString(26, QLatin1Char('a')) + face + "bcd"}
                                              << QString(26, QLatin1Char('a')) + face + "bcd"
                                              << QString(26, QLatin1Char('a')) + " (2)";
    // An empty name becomes "Sheet", which is taken, so it is numbered.
    QTest::newRow("empty-twice") << QStringList {"Sheet"} << "" << "Sheet (2)";
}

void tst_ExcelBase::sheetNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    TableWriter writer(m_test);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.xlsx"));
    // The existing names are added first to the same book, so the last requested name meets them.
    writer.sheetNames = existing + QStringList {name};
    QVERIFY2(writer.writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder),
             qPrintable(writer.lastError()));
    QCOMPARE(writer.writtenNames.last(), expected);

    TestSupport::XlsxReadBack read;
    QString error;
    QVERIFY2(read.load(path, &error), qPrintable(error));
    QCOMPARE(read.sheetNames().last(), expected);
    // A1 holds the requested name, raw, under the stored sheet name.
    QCOMPARE(read.text(expected, 0, 0), name);
}

void tst_ExcelBase::refusedSheetFailsTheReport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.xlsx"));
    TableWriter writer(m_test);
    writer.sheetNames = QStringList {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
    writer.refusedName = QStringLiteral("Second");
    // The second of three sheets is refused, so the whole report fails.
    QVERIFY(!writer.writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder));
    // The error names the refused sheet in double quotes.
    QVERIFY2(writer.lastError().contains(QLatin1String("\"Second\"")), qPrintable(writer.lastError()));
    // Nothing after the refused sheet was written, and nothing was saved.
    QCOMPARE(writer.writtenNames, QStringList {QStringLiteral("First")});
    // The folder is empty: no workbook and no leftover temporary file.
    QVERIFY(entriesOf(dir.path()).isEmpty());
}

void tst_ExcelBase::failingWrites_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("parent-is-a-file") << "parent-is-a-file";
    QTest::newRow("proc") << "proc";
    QTest::newRow("full-disk") << "full-disk";
}

void tst_ExcelBase::failingWrites()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("report.xlsx"));
    const QByteArray earlier("an earlier report, kept whole");
    // A file sits where the report's folder should be, so the path cannot be created.
    if (kind == QLatin1String("parent-is-a-file")) {
        QFile parent(dir.filePath(QStringLiteral("parent")));
        QVERIFY(parent.open(QIODevice::WriteOnly));
        parent.write("a file, not a folder");
        parent.close();
        target = parent.fileName() + QStringLiteral("/report.xlsx");
    } else if (kind == QLatin1String("proc")) {
        // No regular file can be created under /proc.
        target = QStringLiteral("/proc/quorin-report.xlsx");
    } else {
        // An earlier file at the target must come through the failed save unchanged.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    // The folder's entries of the report's name, its temporary ones
    // included (/proc's other entries come and go with processes).
    const auto reportEntries = [&target]() {
        // filter keeps entries whose names contain "report": the target's and any temporary file
        // made beside it.
        return entriesOf(QFileInfo(target).absolutePath()).filter(QStringLiteral("report"));
    };
    const QStringList before = reportEntries();

    // Enough cells that the workbook outgrows the limit.
    QStandardItemModel model(400, 20);
    for (int r = 0; r < 400; ++r) {
        for (int c = 0; c < 20; ++c)
            model.setItem(r, c, item(QStringLiteral("cell %1 %2 %3").arg(r).arg(c).arg(QString(20, QLatin1Char('z')))));
    }
    TableWriter writer(m_test);
    writer.model = &model;
    bool written = true;
    if (kind == QLatin1String("full-disk")) {
        // The limit holds only for this write; it ends with the block.
        TestSupport::FileSizeLimit limit(4096);
        QVERIFY(limit.isValid());
        written = writer.writeReport(QUrl::fromLocalFile(target), {}, QString(), Qt::AscendingOrder);
    } else {
        written = writer.writeReport(QUrl::fromLocalFile(target), {}, QString(), Qt::AscendingOrder);
    }
    QVERIFY(!written);
    QVERIFY(!writer.lastError().isEmpty());
    // Before and after match: no report and no temporary file is left behind.
    QCOMPARE(reportEntries(), before);
    if (kind == QLatin1String("full-disk")) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), earlier);
    }
}

// A file at the path that is not a workbook is replaced, not read.
void tst_ExcelBase::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    {
        // The braces close the old file before the writer saves over it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a workbook");
    }
    TableWriter writer(m_test);
    writer.sheetNames = QStringList {QStringLiteral("New")};
    QVERIFY2(writer.writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder),
             qPrintable(writer.lastError()));
    // Only report.xlsx remains, so no temporary file is left beside it.
    QCOMPARE(entriesOf(dir.path()), QStringList {QStringLiteral("report.xlsx")});
    TestSupport::XlsxReadBack read;
    QString error;
    QVERIFY2(read.load(path, &error), qPrintable(error));
    // The saved book has just the new sheet.
    QCOMPARE(read.sheetNames(), QStringList {QStringLiteral("New")});
}

QUORIN_TEST_SUITE(tst_ExcelBase)
#include "tst_excelbase.moc"
