/*
 * Tests the shared text-report writing through TableReport, a minimal writer whose writeFile puts
 * a title row, then each table after an empty row. numberItem tags a cell with the statistic role,
 * and optionally an analyte id, that the display rules key on; textItem leaves both unset. Before
 * each test function init builds a fresh TestEnvironment and CTest with one analyte, and cleanup
 * drops them. write lets a report fill a file in the object's temporary folder and returns its
 * bytes, which are checked directly or read back with Python's csv module through
 * readCsvWithPython.
 */
#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "CTestCsvReportWriter.h"
#include "CUserRoles.h"
#include "FileSizeLimit.h"
#include "PythonCsv.h"
#include "testsupport.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include "qtcsv/StringData.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using TestSupport::TestEnvironment;
using Rows = QList<QStringList>;
using TestSupport::fileBytes;

namespace {

// The smallest writer: a title row, then each table with its headers (a
// Qt::Vertical table as [header, value] rows), an empty row between them.
class TableReport : public CTestCsvReportWriter
{
public:
    using CTestCsvReportWriter::CTestCsvReportWriter;

    // Pairs of a model and its orientation, written in list order; the report does not own the
    // models, so they must outlive writeFile.
    QList<QPair<QAbstractItemModel *, Qt::Orientation>> tables;
    // Written as the first row; reportColumns clears it and then skips the first two rows it reads
    // back.
    QString title = QStringLiteral("Report");

    bool writeFile(QFile &file) override
    {
        QtCSV::StringData data;
        data.addRow(title);
        // The empty row comes before every table, so one sits after the title and one between
        // tables, as the {} rows in readByPython's expected list show.
        for (const auto &[model, orientation] : tables) {
            data.addEmptyRow();
            appendTableRows(data, model, orientation, true);
        }
        // The result is writeRows' own; failingWrites needs it false whenever the device refuses a
        // write, so no short file passes as a report.
        return writeRows(file, data);
    }

    using CTestCsvReportWriter::makeReportProxyModel;
    using CTestCsvReportWriter::toFormattedString;
};

// A cell with a display value and the statistic whose rule formats it. The analyte id role is set
// only for a valid id, so the default leaves it unset; cellText's analyte-precision row relies on
// that to show a precision set for analyte 1 reaching only cells tagged with id 1.
QStandardItem *numberItem(const QVariant &value, const QString &statistic, const QVariant &analyteId = {})
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setData(statistic, CUserRoles::StatisticRole);
    if (analyteId.isValid())
        item->setData(analyteId, CUserRoles::AnalyteIdRole);
    return item;
}

// No statistic role, so the writer falls back to the text itself, neutralised where it looks like
// a formula.
QStandardItem *textItem(const QString &text)
{
    return new QStandardItem(text);
}

} // namespace

// What every text report shares: the cells' texts, the fields a spreadsheet
// would run as formulas, the delimited format as an independent reader sees
// it, and failing writes.
class tst_CsvFields : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init before each test function, so data-source and precision changes never carry
    // over.
    std::unique_ptr<TestEnvironment> m_environment;
    QSharedPointer<CTest> m_test;
    // One folder for the object's whole life; write truncates, so reusing a name replaces the
    // earlier file.
    QTemporaryDir m_dir;

    // Writes the tables through a TableReport opened as the pages open it;
    // the file's bytes.
    QByteArray write(TableReport &report, const QString &name, bool *ok = nullptr)
    {
        QFile file(m_dir.filePath(name));
        // On a failed open *ok is left as it was; callers start it at false so this counts as a
        // failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return QByteArray();
        const bool written = report.writeFile(file);
        file.close();
        if (ok)
            *ok = written;
        return fileBytes(file.fileName());
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_environment = std::make_unique<TestEnvironment>();
        QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
        m_test = m_environment->makeTest();
        // The first analyte's id is 1, which cellText uses for setPrecision and for the analyte id
        // role.
        QCOMPARE(m_test->analyteList()->add(QStringLiteral("IL-6")), 1);
    }
    void cleanup()
    {
        m_test.reset();
        m_environment.reset();
    }

    // A field a spreadsheet would take for a formula gets a leading "'";
    // plain numbers, signed ones included, and the tables' lone "-" for a
    // missing value stay as they are.
    void neutralisedField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");

        QTest::newRow("formula") << "=1+1" << "'=1+1";
        QTest::newRow("plus-text") << "+AB" << "'+AB";
        QTest::newRow("minus-text") << "-x" << "'-x";
        QTest::newRow("at") << "@x" << "'@x";
        QTest::newRow("leading-tab") << "\tx" << "'\tx";
        QTest::newRow("leading-cr") << "\rx" << "'\rx";
        // A lone "-" is the tables' missing value and stays bare, yet "- " and "--" get the quote
        // because they are neither that mark nor a plain number.
        QTest::newRow("missing-value-dash") << "-" << "-";
        QTest::newRow("dash-then-blank") << "- " << "'- ";
        QTest::newRow("double-dash") << "--" << "'--";
        QTest::newRow("dash-formula") << "-A1" << "'-A1";
        // A leading minus followed by anything but a plain number is quoted, so text after it,
        // such as this command, cannot run as a formula.
        QTest::newRow("minus-then-formula") << "-1+cmd|' /C calc'!A0" << "'-1+cmd|' /C calc'!A0";
        // A trailing blank, a leading tab, a group separator or a doubled percent sign each make
        // the field more than a plain number, so it is quoted: "-5" stays, "-5 " becomes "'-5 ".
        QTest::newRow("number-then-blank") << "-5 " << "'-5 ";
        QTest::newRow("tab-before-number") << "\t5" << "'\t5";
        QTest::newRow("grouped-number") << "-1,000" << "'-1,000";
        QTest::newRow("double-percent") << "-5%%" << "'-5%%";
        QTest::newRow("formula-of-number") << "=5" << "'=5";
        QTest::newRow("negative-integer") << "-5" << "-5";
        QTest::newRow("negative-decimal") << "-1.25" << "-1.25";
        QTest::newRow("negative-percent") << "-12.3%" << "-12.3%";
        QTest::newRow("positive-sign") << "+3" << "+3";
        QTest::newRow("negative-infinity") << "-inf" << "-inf";
        QTest::newRow("exponent") << "-1e-3" << "-1e-3";
        QTest::newRow("plain-text") << "IL-6" << "IL-6";
        // Only the first character counts: a field starting with a blank is left as it is.
        QTest::newRow("blank-first") << " =1" << " =1";
        QTest::newRow("empty") << "" << "";
    }
    void neutralisedField()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        // neutralisedField is static, so no test or writer is needed.
        QCOMPARE(CTestCsvReportWriter::neutralisedField(field), written);
    }

    // A cell's text: the display rule of its statistic (not of its column's
    // header), else its text, check state or icon.
    void cellText_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<int>("analytePrecision");
        QTest::addColumn<QList<QStandardItem *>>("cells");
        QTest::addColumn<QStringList>("texts");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QStandardItem *checked = new QStandardItem;
        checked->setData(Qt::Checked, Qt::CheckStateRole);
        QStandardItem *partial = new QStandardItem;
        partial->setData(Qt::PartiallyChecked, Qt::CheckStateRole);
        QStandardItem *unchecked = new QStandardItem;
        unchecked->setData(Qt::Unchecked, Qt::CheckStateRole);
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        QStandardItem *icon = new QStandardItem;
        icon->setData(QIcon(pixmap), Qt::DecorationRole);
        QStandardItem *textAndCheck = new QStandardItem(QStringLiteral("A1"));
        textAndCheck->setData(Qt::Checked, Qt::CheckStateRole);

        // Generic rules: Result 12.3456 gives two decimals "12.35", Recovery 0.987 a percentage
        // "98.7%", Relative Potency three decimals "1.235"; NaN and "N/A" come out as text, and a
        // textItem "12.3456" has no statistic and keeps all digits. Without text, Checked gives
        // "true", PartiallyChecked "partial", Unchecked "" and an icon "true"; text wins over a
        // check state, and an empty item gives "".
        QTest::newRow("generic")
            << "Generic" << -1
            << QList<QStandardItem *>{numberItem(12.3456, "Result"), numberItem(12.3456, "Result", 1),
                                      numberItem(0.987, "Recovery"), numberItem(nan, "Result"),
                                      numberItem("N/A", "Result"), numberItem(1.23456, "Relative Potency"),
                                      textItem("Avg. Result"), textItem("12.3456"), checked, partial, unchecked,
                                      icon, textAndCheck, new QStandardItem}
            << QStringList{"12.35", "12.35", "98.7%", "NaN", "N/A", "1.235", "Avg. Result", "12.3456", "true",
                           "partial", "", "true", "A1", ""};
        // Under the "Vordane" data source Result and Response take three decimals, 12.3456
        // becoming "12.346", and Result CV is a percentage.
        QTest::newRow("instrument")
            << "Vordane" << -1
            << QList<QStandardItem *>{numberItem(12.3456, "Result"), numberItem(12.3456, "Response"),
                                      numberItem(0.987, "Result CV")}
            << QStringList{"12.346", "12.346", "98.7%"};
        // Precision 4 for analyte 1 gives "12.3457" only to the cell tagged with id 1; the
        // untagged cell and the one tagged 2 keep the default "12.35".
        QTest::newRow("analyte-precision")
            << "Generic" << 4
            << QList<QStandardItem *>{numberItem(12.3456789, "Result", 1), numberItem(12.3456789, "Result"),
                                      numberItem(12.3456789, "Result", 2)}
            << QStringList{"12.3457", "12.35", "12.35"};
    }
    void cellText()
    {
        QFETCH(QString, dataSource);
        QFETCH(int, analytePrecision);
        QFETCH(QList<QStandardItem *>, cells);
        QFETCH(QStringList, texts);

        m_test->setDataSourceName(dataSource);
        // A negative precision in the data leaves the analyte's precision as init made it.
        if (analytePrecision >= 0)
            m_test->analyteList()->setPrecision(1, analytePrecision);
        QStandardItemModel model;
        model.appendRow(cells);
        TableReport report(m_test, true, QLatin1Char(','));
        QStringList actual;
        // Each cell of the single row is formatted on its own, in column order.
        for (int c = 0; c < model.columnCount(); ++c)
            actual.append(report.toFormattedString(model.index(0, c)));
        QCOMPARE(actual, texts);
    }

    // Python's csv module reads back exactly the rows meant, with the
    // quoting each separator calls for: a field holding a tab, a quote and a
    // line break, a one-field title, empty rows, numbers and formulas.
    void readByPython_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("everyFieldQuoted");

        // Only the comma writer quotes every field, which shows in how the title's bytes start;
        // tab-separated files are named .txt.
        QTest::newRow("comma") << QChar(',') << "report.csv" << true;
        QTest::newRow("semicolon") << QChar(';') << "report.csv" << false;
        QTest::newRow("tab") << QChar('\t') << "report.txt" << false;
    }
    void readByPython()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, fileName);
        QFETCH(bool, everyFieldQuoted);

        m_test->setDataSourceName(QStringLiteral("Generic"));
        QStandardItemModel header(2, 1);
        header.setVerticalHeaderLabels({QStringLiteral("File Name:"), QStringLiteral("Operator:")});
        // The name holds both ';' and ',', so each separator must quote it where it would split
        // the field.
        header.setItem(0, 0, textItem(QStringLiteral("/data/run 1;a,b.quorin")));
        header.setItem(1, 0, textItem(QStringLiteral("@admin")));
        QStandardItemModel cells(0, 4);
        cells.setHorizontalHeaderLabels({QStringLiteral("Sample ID"), QStringLiteral("=X"), QStringLiteral("Result"),
                                         QStringLiteral("Note")});
        // "=1+1" is neutralised; -1.25 is a signed number and stays, 3.14159 takes two decimals as
        // "3.14"; the note holds a tab, quotes, a line break and a non-ASCII character.
        cells.appendRow({textItem(QStringLiteral("=1+1")), numberItem(-1.25, QStringLiteral("Result")),
                         numberItem(3.14159, QStringLiteral("Result")),
                         textItem(QStringLiteral("tab\there \"quoted\"\nnext line µg"))});
        // Recovery -0.5 becomes "-50.0%", 2.0 becomes "2.00", and the empty item an empty field.
        cells.appendRow({textItem(QStringLiteral("-x")), numberItem(-0.5, QStringLiteral("Recovery")),
                         numberItem(2.0, QStringLiteral("Result")), new QStandardItem});
        // The missing-value "-" stays bare under number statistics and as text, while "-1+2" is
        // quoted.
        cells.appendRow({textItem(QStringLiteral("-")), numberItem(QStringLiteral("-"), QStringLiteral("Recovery")),
                         numberItem(QStringLiteral("-"), QStringLiteral("Result")), textItem(QStringLiteral("-1+2"))});

        TableReport report(m_test, true, separator);
        report.title = QStringLiteral("+Title");
        report.tables = {{&header, Qt::Vertical}, {&cells, Qt::Horizontal}};
        bool ok = false;
        const QByteArray bytes = write(report, fileName, &ok);
        QVERIFY(ok);
        // No UTF-8 byte order mark opens the file, and lines end in a bare line feed.
        QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
        QVERIFY(!bytes.contains("\r\n"));
        QVERIFY(bytes.contains("\xc2\xb5g")); // UTF-8
        // With every field quoted the title is written as '+Title inside double quotes followed by
        // a line feed; the other separators write it unquoted.
        QCOMPARE(bytes.startsWith("\"'+Title\"\n"), everyFieldQuoted);

        Rows rows;
        QString error;
        QVERIFY2(TestSupport::readCsvWithPython(m_dir.filePath(fileName), separator, &rows, &error), qPrintable(error));
        const Rows expected{
            {"'+Title"},
            {},
            {"File Name:", "/data/run 1;a,b.quorin"},
            {"Operator:", "'@admin"},
            {},
            {"Sample ID", "'=X", "Result", "Note"},
            {"'=1+1", "-1.25", "3.14", "tab\there \"quoted\"\nnext line µg"},
            {"'-x", "-50.0%", "2.00", ""},
            {"-", "-", "-", "'-1+2"},
        };
        QCOMPARE(rows, expected);
    }

    // The report columns: named ones in the caller's order, a name the table
    // lacks left out, sorted by the caller's sort column.
    void reportColumns_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::addColumn<Rows>("expected");

        // Sorting by Well compares text, so "C10" follows "B1".
        QTest::newRow("all, by well") << QStringList{"Well", "Sample", "Value"} << "Well" << int(Qt::AscendingOrder)
                                      << Rows{{"Well", "Sample", "Value"}, {"A2", "s1", "3"}, {"B1", "s2", "1"},
                                              {"C10", "s3", "2"}};
        QTest::newRow("moved, descending value")
            << QStringList{"Value", "Well"} << "Value" << int(Qt::DescendingOrder)
            << Rows{{"Value", "Well"}, {"3", "A2"}, {"2", "C10"}, {"1", "B1"}};
        // The missing column name is dropped, and a sort column the table lacks leaves the source
        // order s2, s1, s3.
        QTest::newRow("absent name, unknown sort")
            << QStringList{"Sample", "Missing", "Value"} << "Nothing" << int(Qt::AscendingOrder)
            << Rows{{"Sample", "Value"}, {"s2", "1"}, {"s1", "3"}, {"s3", "2"}};
    }
    void reportColumns()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, sortColumn);
        QFETCH(int, order);
        QFETCH(Rows, expected);

        auto *source = new QStandardItemModel(0, 3);
        source->setHorizontalHeaderLabels({QStringLiteral("Sample"), QStringLiteral("Well"), QStringLiteral("Value")});
        source->appendRow({textItem("s2"), textItem("B1"), textItem("1")});
        source->appendRow({textItem("s1"), textItem("A2"), textItem("3")});
        source->appendRow({textItem("s3"), textItem("C10"), textItem("2")});
        // owner deletes the source at the end; proxy, declared later, is destroyed first.
        std::unique_ptr<QStandardItemModel> owner(source);

        TableReport report(m_test, true, QLatin1Char('\t'));
        // Columns, sort column and order are all set before makeReportProxyModel is called.
        report.setColumns(columns);
        report.setSortColumn(sortColumn);
        report.setSortOrder(Qt::SortOrder(order));
        std::unique_ptr<QAbstractItemModel> proxy(report.makeReportProxyModel(source));
        // With the title cleared, rows.mid(2) below skips the empty first row and the empty row
        // before the table.
        report.title.clear();
        report.tables = {{proxy.get(), Qt::Horizontal}};
        bool ok = false;
        write(report, QStringLiteral("columns.txt"), &ok);
        QVERIFY(ok);
        Rows rows;
        QString error;
        QVERIFY2(TestSupport::readCsvWithPython(m_dir.filePath(QStringLiteral("columns.txt")), QLatin1Char('\t'), &rows,
                                                &error),
                 qPrintable(error));
        QCOMPARE(rows.mid(2), expected);
    }

    // A write the disk refuses is a failed report, not a silent short file.
    void failingWrites()
    {
        QStandardItemModel cells(0, 1);
        cells.setHorizontalHeaderLabels({QStringLiteral("Result")});
        // 2000 Result rows, each at least a quoted two-decimal number such as "3.00" for i = 2
        // plus a line feed, come to far more than the 1000-byte limit below.
        for (int i = 0; i < 2000; ++i)
            cells.appendRow(numberItem(i * 1.5, QStringLiteral("Result")));
        TableReport report(m_test, true, QLatin1Char(','));
        report.tables = {{&cells, Qt::Horizontal}};

        // /dev/full opens for writing, but every write to it fails as if the disk were full.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Text));
        QVERIFY(!report.writeFile(full));

        QFile limited(m_dir.filePath(QStringLiteral("limited.csv")));
        QVERIFY(limited.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        bool written = true;
        {
            // The braces end the limit right after this write.
            TestSupport::FileSizeLimit limit(1000);
            QVERIFY(limit.isValid());
            written = report.writeFile(limited);
        }
        QVERIFY(!written);

        // The same file reopened read-only: writing to a device not open for writing must fail
        // too.
        QFile readOnly(m_dir.filePath(QStringLiteral("limited.csv")));
        QVERIFY(readOnly.open(QIODevice::ReadOnly));
        QVERIFY(!report.writeFile(readOnly));
    }
};

QUORIN_TEST_SUITE(tst_CsvFields)

#include "tst_csvfields.moc"
