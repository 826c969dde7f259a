/*
 * Tests a reporter that turns a test record into item models: a one-column header table keyed by
 * vertical header labels, a two-column signatures table built from signed audit records, and an
 * analytes table that is filtered to one name through a proxy or returned whole. Each case gets a
 * test from the shared environment, fills it through setters or its audit trail, constructs
 * FileReporter on it and calls one make function, taking ownership of the returned model.
 * keyedRows and valueOf read the header table by label, so only headerLabels depends on row order.
 * The last two cases cover the column lookup and the item builders.
 */
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "FileReporter.h"
#include "QAuditTrail.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

// The rows of a one-column table keyed by its vertical header.
QList<QPair<QString, QString>> keyedRows(const QAbstractItemModel &model)
{
    // Pairs each row's vertical header label with the text of its column 0 cell; a model with no
    // rows gives an empty list.
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append({model.headerData(row, Qt::Vertical).toString(), model.index(row, 0).data().toString()});
    return rows;
}

// Returns the value of the first row whose label equals key exactly, case included.
QString valueOf(const QAbstractItemModel &model, const QString &key)
{
    for (const auto &row : keyedRows(model)) {
        if (row.first == key)
            return row.second;
    }
    // An absent label yields a visible "<missing key>" text instead of an empty string, so a
    // failing comparison names the label that was not found and cannot match an expected empty
    // value.
    return QStringLiteral("<missing %1>").arg(key);
}

} // namespace

// The tables that describe a whole test: information, signatures, analytes.
class tst_FileReporter : public QObject
{
    Q_OBJECT

private slots:
    void headerLabels();
    void headerValues_data();
    void headerValues();
    void headerLastModified();
    void signatures_data();
    void signatures();
    void analytesModel_data();
    void analytesModel();
    void headerIndexForColumn_data();
    void headerIndexForColumn();
    void itemForValue();

private:
    // Every case builds its test through this environment; headerValues also hands it user
    // settings of its own.
    TestSupport::TestEnvironment m_environment;
};

void tst_FileReporter::headerLabels()
{
    FileReporter reporter(m_environment.makeTest());
    std::unique_ptr<QStandardItemModel> model(reporter.makeHeaderModel());
    // The tester checks the model's structural consistency for as long as it lives and reports any
    // breach as a test failure.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The comparison covers order as well as text, character for character: the last four labels
    // carry no trailing colon, unlike the others.
    const QStringList expected = {
        "File Name:",          "Source File Name:",     "Executed By:",           "Executed On:",
        "Instrument:",         "File Last Modified:",   "File Last Modified By:", "Instrument SW Version:",
        "Analysis SW Version:", "Printed By SW Version:", "LLoQ Recovery Range",  "LLoQ CV Limit",
        "LoD Coefficient",     "MDD Coefficient"};
    QStringList labels;
    for (const auto &row : keyedRows(*model))
        labels << row.first;
    QCOMPARE(labels, expected);
    // One value column only; keyedRows reads column 0 and relies on this.
    QCOMPARE(model->columnCount(), 1);
    // Writers print these as they stand: no cell may ask for a display rule.
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY(!model->index(row, 0).data(CUserRoles::StatisticRole).isValid());
}

void tst_FileReporter::headerValues_data()
{
    QTest::addColumn<QUrl>("file");
    QTest::addColumn<int>("bias");
    QTest::addColumn<int>("cvLimit");
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("mdd");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("cvText");
    QTest::addColumn<QString>("lodText");
    QTest::addColumn<QString>("mddText");

    // A default URL gives the placeholder name. The range is built from the bias as [100-bias%
    // 100+bias%]: 20 gives [80% 120%], 0 gives [100% 100%] and 35 gives [65% 135%]. The CV limit
    // prints as an integer with a percent sign, and the coefficients with one decimal, so 2.5
    // stays "2.5".
    QTest::newRow("never-saved-defaults") << QUrl() << 20 << 20 << 2.5 << 2.5 << "Untitled Test Results"
                                          << "[80% 120%]" << "20%" << "2.5" << "2.5";
    // A saved file shows its plain local path, spaces and ampersand as they are, not its URL form;
    // 3.0 keeps its trailing zero and 10.04 rounds to "10.0".
    QTest::newRow("saved-zero-bias") << QUrl::fromLocalFile("/lab/runs/plate 7 & co.qtr") << 0 << 15 << 3.0
                                     << 10.04 << "/lab/runs/plate 7 & co.qtr" << "[100% 100%]" << "15%" << "3.0"
                                     << "10.0";
    // Rounding to one decimal turns 1.96 into "2.0" and 0.26 into "0.3"; a CV limit of zero still
    // prints as "0%".
    QTest::newRow("wide-bias-rounded") << QUrl::fromLocalFile("/x.qtr") << 35 << 0 << 1.96 << 0.26 << "/x.qtr"
                                       << "[65% 135%]" << "0%" << "2.0" << "0.3";
}

void tst_FileReporter::headerValues()
{
    QFETCH(QUrl, file);
    QFETCH(int, bias);
    QFETCH(int, cvLimit);
    QFETCH(double, lod);
    QFETCH(double, mdd);
    QFETCH(QString, fileText);
    QFETCH(QString, range);
    QFETCH(QString, cvText);
    QFETCH(QString, lodText);
    QFETCH(QString, mddText);

    // The analysis parameters reach the header only through these settings, so they are set before
    // the test is made from them.
    auto settings = QSharedPointer<CUserConfigurationFile>::create();
    settings->setAnalysisParameters(bias, cvLimit, lod, mdd);
    QSharedPointer<CTest> test = m_environment.makeTest(settings);
    test->setFileName(file);
    test->setDataFilePath(QStringLiteral("/instrument/export.dxd"));
    test->setExecutedBy(QStringLiteral("A. Operator"));
    test->setSerialNumber(QStringLiteral("SN-0042"));
    test->setInstrumentVersion(QStringLiteral("4.1.7"));
    test->setAnalysisVersion(QStringLiteral("2.0.3"));
    const QDateTime executed(QDate(2025, 1, 31), QTime(8, 5, 0));
    test->setExecutedOn(executed);

    FileReporter reporter(test);
    std::unique_ptr<QStandardItemModel> model(reporter.makeHeaderModel());
    QCOMPARE(valueOf(*model, "File Name:"), fileText);
    QCOMPARE(valueOf(*model, "Source File Name:"), QStringLiteral("/instrument/export.dxd"));
    QCOMPARE(valueOf(*model, "Executed By:"), QStringLiteral("A. Operator"));
    // The time prints with abbreviated weekday and month, unpadded day, 24-hour clock, then the
    // year.
    QCOMPARE(valueOf(*model, "Executed On:"), QStringLiteral("Fri Jan 31 08:05:00 2025"));
    QCOMPARE(valueOf(*model, "Instrument:"), QStringLiteral("SN-0042"));
    QCOMPARE(valueOf(*model, "Instrument SW Version:"), QStringLiteral("4.1.7"));
    QCOMPARE(valueOf(*model, "Analysis SW Version:"), QStringLiteral("2.0.3"));
    QCOMPARE(valueOf(*model, "Printed By SW Version:"), QCoreApplication::applicationVersion());
    // Guards the line above: if the application version were empty, both sides would be empty and
    // the comparison would pass without checking anything.
    QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
    QCOMPARE(valueOf(*model, "LLoQ Recovery Range"), range);
    QCOMPARE(valueOf(*model, "LLoQ CV Limit"), cvText);
    QCOMPARE(valueOf(*model, "LoD Coefficient"), lodText);
    QCOMPARE(valueOf(*model, "MDD Coefficient"), mddText);
}

// The newest audit record names who changed the file last, and when.
void tst_FileReporter::headerLastModified()
{
    QSharedPointer<CTest> test = m_environment.makeTest();
    // Only the older record gets a user id of its own here, so the header must not show "first";
    // the newer record also carries the only explicit time.
    CAuditMessage older = TestSupport::auditMessage(QStringLiteral("Plate 1"), 1, 2);
    older.setUserId(QStringLiteral("first"));
    test->auditTrail()->logMessage(older);
    CAuditMessage newer = TestSupport::auditMessage(QStringLiteral("Plate 2"), 1, 2);
    newer.setTime(QDateTime(QDate(2024, 7, 4), QTime(17, 45, 9)));
    test->auditTrail()->logMessage(newer);

    FileReporter reporter(test);
    std::unique_ptr<QStandardItemModel> model(reporter.makeHeaderModel());
    // Both values must come from the newer record, the last one logged.
    QCOMPARE(valueOf(*model, "File Last Modified By:"), QStringLiteral("reviewer"));
    QCOMPARE(valueOf(*model, "File Last Modified:"), QStringLiteral("Thu Jul 4 17:45:09 2024"));
}

void tst_FileReporter::signatures_data()
{
    QTest::addColumn<QList<bool>>("signedFlags");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");

    // Two records, neither signed: the table must have no rows at all.
    QTest::newRow("none") << QList<bool>{false, false} << QStringList() << QStringList();
    // Only signed records count, numbered from 1 in logging order, so record 2 becomes "Signature
    // 1". Each gives a name row whose value is "Checked " plus the entity, then a time row with
    // its logged time.
    QTest::newRow("second-and-third")
        << QList<bool>{false, true, true}
        << QStringList{"Signature 1", "Signature 1 Time:", "Signature 2", "Signature 2 Time:"}
        << QStringList{"Checked record 2", "Sat Mar 2 10:00:00 2024", "Checked record 3",
                       "Sun Mar 3 10:00:00 2024"};
    // Eleven signed records: the last pair must read "Signature 11" in decimal. Empty keys send
    // the case to the tail check in signatures().
    QTest::newRow("ten-signatures-count-in-decimal")
        << QList<bool>(11, true) << QStringList() << QStringList();
}

void tst_FileReporter::signatures()
{
    QFETCH(QList<bool>, signedFlags);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);

    QSharedPointer<CTest> test = m_environment.makeTest();
    for (int i = 0; i < signedFlags.size(); ++i) {
        // Entities are numbered from 1 and record i is timed on day i+1 at 10:00, so the expected
        // values in the data rows line up with the flags.
        const QString entity = QStringLiteral("record %1").arg(i + 1);
        CAuditMessage message = TestSupport::auditMessage(entity, 0, 1, signedFlags.at(i));
        message.setTime(QDateTime(QDate(2024, 3, i + 1), QTime(10, 0)));
        test->auditTrail()->logMessage(message);
    }

    FileReporter reporter(test);
    std::unique_ptr<QStandardItemModel> model(reporter.makeSignaturesModel());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A name column and a value column.
    QCOMPARE(model->columnCount(), 2);
    const int signedCount = signedFlags.count(true);
    // Each signed record adds two rows, its name and its time; unsigned ones add none.
    QCOMPARE(model->rowCount(), 2 * signedCount);
    // No header labels: the writers print the table as two plain columns.
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));

    // Only the eleven-signature row reaches this branch; it checks just the final pair, at rows 20
    // and 21.
    if (keys.isEmpty() && signedCount > 0) {
        QCOMPARE(model->index(2 * signedCount - 2, 0).data().toString(), QStringLiteral("Signature 11"));
        QCOMPARE(model->index(2 * signedCount - 1, 0).data().toString(), QStringLiteral("Signature 11 Time:"));
        return;
    }
    for (int row = 0; row < keys.size(); ++row) {
        QCOMPARE(model->index(row, 0).data().toString(), keys.at(row));
        QCOMPARE(model->index(row, 1).data().toString(), values.at(row));
    }
}

void tst_FileReporter::analytesModel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");

    // Pattern characters must be taken literally, and the name whole.
    QTest::newRow("plain") << "IL-6" << 1;
    QTest::newRow("plus") << "IL-6+" << 1;
    QTest::newRow("parentheses") << "IL-(6)" << 1;
    QTest::newRow("dot-is-no-wildcard") << "IL.6" << 1;
    QTest::newRow("longer-name") << "IL-60" << 1;
    // "il-6" is itself one of the analytes, so it matches only itself and not "IL-6".
    QTest::newRow("case-differs") << "il-6" << 1;
    QTest::newRow("prefix-only") << "IL" << 0;
    QTest::newRow("unknown") << "TNF" << 0;
}

void tst_FileReporter::analytesModel()
{
    QFETCH(QString, name);
    QFETCH(int, rows);

    QSharedPointer<CTest> test = m_environment.makeTest();
    // Six names that a substring, a regular expression or a case-blind match would confuse with
    // one another.
    for (const char *analyte : {"IL-6", "IL-6+", "IL-(6)", "IL.6", "IL-60", "il-6"})
        test->analyteList()->add(QString::fromLatin1(analyte));

    FileReporter reporter(test);
    // A filtered table arrives as a parentless proxy that owns its source table as a QObject
    // child, so the caller deletes only the proxy.
    QAbstractItemModel *model = reporter.makeAnalytesModel(name);
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(model);
    QVERIFY(proxy);
    QVERIFY(!proxy->parent());
    // QPointer clears itself when the table is destroyed, which the check after the delete relies
    // on.
    QPointer<QAbstractItemModel> table = proxy->sourceModel();
    QCOMPARE(table->parent(), proxy);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Column 1 is the current name, the column the single matching row is compared on below.
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Current Name"));
    QCOMPARE(model->rowCount(), rows);
    if (rows == 1)
        QCOMPARE(model->index(0, 1).data().toString(), name);
    // Deleting the proxy must take the source table with it through QObject parenthood.
    delete model;
    QVERIFY(table.isNull());

    // No name: the whole table itself.
    std::unique_ptr<QAbstractItemModel> all(reporter.makeAnalytesModel(QString()));
    QVERIFY(!qobject_cast<QSortFilterProxyModel *>(all.get()));
    QVERIFY(!all->parent());
    QCOMPARE(all->rowCount(), 6);
    QStringList headers;
    for (int column = 0; column < all->columnCount(); ++column)
        headers << all->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Original Name", "Current Name", "ID", "Units", "Precision"}));
}

void tst_FileReporter::headerIndexForColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("index");

    // The lookup compares header text exactly: a duplicated label gives its first column (2, not
    // 3), while a different case, a trailing space or an empty name gives -1.
    QTest::newRow("exact") << "Result" << 1;
    QTest::newRow("first-of-two") << "Exclude" << 2;
    QTest::newRow("case-sensitive") << "result" << -1;
    QTest::newRow("no-trimming") << "Result " << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_FileReporter::headerIndexForColumn()
{
    QFETCH(QString, column);
    QFETCH(int, index);

    // One row and four columns; only the horizontal labels matter to the lookup.
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels({"Well ID", "Result", "Exclude", "Exclude"});
    FileReporter reporter(m_environment.makeTest());
    QCOMPARE(reporter.headerIndexForColumn(column, &model), index);
}

void tst_FileReporter::itemForValue()
{
    FileReporter reporter(m_environment.makeTest());
    // The value stays numeric in the display role, with the name under UserRole + 107 and the
    // integer under UserRole + 109.
    std::unique_ptr<QStandardItem> item(reporter.createItemForValue(12.5, QStringLiteral("LoD"), 3));
    QCOMPARE(item->data(Qt::DisplayRole).toDouble(), 12.5);
    QCOMPARE(item->data(Qt::UserRole + 107).toString(), QStringLiteral("LoD"));
    QCOMPARE(item->data(Qt::UserRole + 109).toInt(), 3);

    // A source cell holding text and custom roles; the copy must keep the text as it stands and
    // carry over the roles checked below.
    QStandardItemModel source(1, 1);
    auto *cell = new QStandardItem(QStringLiteral("7.25"));
    cell->setData(QStringLiteral("Result"), Qt::UserRole + 107);
    cell->setData(4, Qt::UserRole + 109);
    cell->setData(QStringLiteral("IL-6"), Qt::UserRole + 106);
    source.setItem(0, 0, cell);
    std::unique_ptr<QStandardItem> copy(reporter.createItemForIndex(source.index(0, 0)));
    QCOMPARE(copy->text(), QStringLiteral("7.25"));
    QCOMPARE(copy->data(Qt::UserRole + 107).toString(), QStringLiteral("Result"));
    QCOMPARE(copy->data(Qt::UserRole + 109).toInt(), 4);
}

QUORIN_TEST_SUITE(tst_FileReporter)
#include "tst_filereporter.moc"
