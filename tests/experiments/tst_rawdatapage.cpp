/*
 * Checks the raw-data page and its two models against the document they show.
 * SingleAnalyteRawDataTableModel gives one row per read, non-Blank well and analyte with a column
 * per raw-signal name; MultiAnalyteRawDataModel gives one row per well and name with a column per
 * analyte. RawDataScene builds a small document and ExperimentScene supplies snapshots, settle()
 * and model testers; the helpers here read cells back by title. Tests drive exclusion boxes,
 * reasons, flag rules, filters, permissions, stored column states and saving and reopening,
 * checking each edit's undo step and audit record against snapshots.
 */
#include "AnalyteFilterProxyModel.h"
#include "BinaryFileWriter.h"
#include "BinaryResultsFactory.h"
#include "CAnalytes.h"
#include "CGroupData.h"
#include "CReplicateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "ColumnSetting.h"
#include "DocumentDump.h"
#include "ExperimentScene.h"
#include "FakeSecurityPolicy.h"
#include "FlagDataRule.h"
#include "FormatRule.h"
#include "MultiAnalyteRawDataModel.h"
#include "NumberFormatter.h"
#include "QAuditTrail.h"
#include "QSelectOutliersCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "RawDataScene.h"
#include "RawDataWidget.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteRawDataTableModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QSet>
#include <QTabWidget>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

#include <functional>
#include <memory>

using ExperimentScene::snapshot;
using ExperimentScene::Snapshot;
using ExperimentScene::settle;
using ExperimentScene::watch;
using RawDataScene::at;
using RawDataScene::column;
using RawDataScene::headers;
using RawDataScene::rowsOf;

using ExperimentScene::MARK_OUTLIERS;

namespace {

using Tester = QAbstractItemModelTester;
using Rows = AbstractRawDataModel::Rows;

// Text of the cell under the column with this title; the column is found from its title through
// RawDataScene::column.
QString cellText(const QAbstractItemModel &model, int row, const QString &title)
{
    return model.index(row, column(model, title)).data().toString();
}

// Same lookup for any role, returned as a QVariant, so tests can tell an absent value (invalid)
// from an empty string or a 0.
QVariant cellValue(const QAbstractItemModel &model, int row, const QString &title, int role = Qt::DisplayRole)
{
    return model.index(row, column(model, title)).data(role);
}

// Exclusion shows as a struck-out font; a cell without a font role converts to a default QFont,
// which is not struck out.
bool struckOut(const QModelIndex &index)
{
    return index.data(Qt::FontRole).value<QFont>().strikeOut();
}

// Every (plate, well, analyte) the document marks excluded, as "A1:IL6".
QStringList excludedMarks(const CTest &test)
{
    // Each mark reads plate/well:analyte=reason, such as P/A7:IL6= for a well excluded without a
    // reason. Plates, wells and analyte ids are walked in list order, and that order is what the
    // expected lists in the tests follow.
    QStringList marks;
    const CPlates *plates = test.plateList();
    const CAnalytes *analytes = test.analyteList();
    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        for (const CWellLocation &location : plate->locations()) {
            const CWellData well = plate->wellAt(location);
            for (int id : analytes->ids()) {
                if (well.isOutlier(id))
                    marks << plate->name() + "/" + location.toString() + ":" + analytes->find(id)->name() + "="
                                 + well.getOutlierReason(id);
            }
        }
    }
    return marks;
}

// What the document says a well's raw value shows as: the display rule of
// the name formats the stored number; a name the well lacks, or holds no
// number for, shows nothing.
QString expectedText(const CTest &test, const CWellData &well, int analyteId, const QString &name)
{
    // A name stored as NaN counts as missing, so a gap and an absent name both give an empty
    // string.
    const QMap<QString, double> raw = well.rawSignalValues(analyteId);
    if (!raw.contains(name) || std::isnan(raw.value(name)))
        return QString();
    return test.numberFormatter().formatRuleForColumn(name, analyteId).formatAsString(raw.value(name));
}

// Declared ahead so reopened() can call it.
QSharedPointer<CTest> readResults(const TestSupport::TestEnvironment &environment, const QByteArray &bytes,
                                  QString *error);

// The test as a results file brings it back: saved by the writer, read by
// the reader, both on the environment's policy.
QSharedPointer<CTest> reopened(const TestSupport::TestEnvironment &environment, CTest &test, QString *error)
{
    // The file is written to memory only; nothing is written to disk.
    QBuffer buffer;
    BinaryFileWriter writer(&buffer);
    // On a failed save the writer's error is handed back with a null test.
    if (!writer.save(&test, true)) {
        *error = writer.lastError();
        return {};
    }
    return readResults(environment, buffer.data(), error);
}

QSharedPointer<CTest> readResults(const TestSupport::TestEnvironment &environment, const QByteArray &bytes,
                                  QString *error)
{
    // A fixed path; the bytes are registered on the environment's policy for this URL and the
    // factory reads them from there.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tests/raw gaps.quorin"));
    environment.policy()->setFile(url, bytes);
    const std::unique_ptr<BinaryResultsFactory> factory(environment.makeFactory());
    factory->extractResults(url);
    *error = factory->lastError();
    return factory->result();
}

// Per row of a raw-data table: its well and analyte (or raw-signal name for
// the side-by-side table), then each cell's text and whether it is flagged.
QMap<QString, QStringList> shownCells(const QAbstractItemModel &model, bool multi)
{
    // Keyed by well and analyte name, or well and raw-signal name, such as A6/IL6 or A6/Noise; the
    // plate is not part of the key.
    QMap<QString, QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex key = model.index(row, 0);
        // In the side-by-side table the name is read from column 4, the first analyte column.
        const QString what = multi ? model.index(row, 4).data(CUserRoles::StatisticRole).toString()
                                   : key.data(CUserRoles::AnalyteNameRole).toString();
        QStringList cells;
        for (int c = 1; c < model.columnCount(); ++c) {
            const QModelIndex cell = model.index(row, c);
            // Flagged cells get a suffix, so a change in flagging alone still shows up as a
            // difference between two maps.
            cells << cell.data().toString()
                         + (cell.data(CUserRoles::FlaggedRole).toBool() ? QStringLiteral(" (flagged)") : QString());
        }
        // The Flag column's sort key goes last, after the cells of columns 1 and up.
        cells << key.data(CUserRoles::SortKeyRole).toString();
        rows.insert(key.data(CUserRoles::WellLocationRole).value<CWellLocation>().toString() + QLatin1Char('/')
                        + what,
                    cells);
    }
    return rows;
}

// Both raw-data models built directly on one test, each watched by a model tester, with both
// rebuild schedulers set to coalesce; tests call settle() after edits before reading.
struct RawDataModels
{
    explicit RawDataModels(QSharedPointer<CTest> test)
        : single(test)
        , multi(test)
        , singleTester(watch(&single))
        , multiTester(watch(&multi))
    {
        for (RebuildScheduler *scheduler : {single.rebuildScheduler(), multi.rebuildScheduler()})
            scheduler->setCoalescing(true);
    }
    // Declared before the testers, which are initialized from the models' addresses; members are
    // built in declaration order, so the models exist first.
    SingleAnalyteRawDataTableModel single;
    MultiAnalyteRawDataModel multi;
    std::unique_ptr<Tester> singleTester;
    std::unique_ptr<Tester> multiTester;
};

} // namespace

class tst_RawDataPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rowsOfTheSmallDocument();
    void missingNamesKeepTheirColumns();
    void valuesMatchTheDocument_data();
    void valuesMatchTheDocument();
    void exclusionMarks();
    void excludedForEveryAnalyteWithoutEveryRawValue();
    void editsAreUndoSteps();
    void flagRules();
    void excludeFlagged_data();
    void excludeFlagged();
    void excludeFlaggedKeepsTypedReasons();
    void sortByFlag();
    void withoutPermission();
    void emptyTest();
    void pageActions();
    void pageFilterAndViews();
    void pageClicksAndTyping();
    void storedColumnStates();
    void hiddenTabRebuildsLazily();
    void gapsStayEmptyAfterReopening();
    void olderFilesKeepTheirZeros();

private:
    // Replaced in init(), so each test function starts on a fresh environment.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

// Runs before every test function, unlike initTestCase, so no edit or policy change carries over
// from one test to the next.
void tst_RawDataPage::init()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}


// Blank and unread wells have no row; two analytes and three names give a
// well two single rows and three multi rows (as many as its first analyte
// has names).
void tst_RawDataPage::rowsOfTheSmallDocument()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataModels models(scene.test);
    // Four leading columns, one per raw-signal name of the test, then Exclude and Exclude Reason;
    // the side-by-side table has one column per analyte and a single Exclude.
    QCOMPARE(headers(models.single), QStringList({"Flag", "Plate", "Location", "Well ID", "Defect Score", "Noise",
                                                  "Response", "Exclude", "Exclude Reason"}));
    QCOMPARE(headers(models.multi), QStringList({"Flag", "Plate", "Location", "Well ID", "IL6", "TNF", "Exclude"}));
    QCOMPARE(models.single.outlierColumn(), 7);
    QCOMPARE(models.multi.outlierColumn(), 6);
    // The four columns before the first raw-signal name: Flag, Plate, Location and Well ID.
    QCOMPARE(models.single.numColumnsToSkip(), 4);

    // Four read wells, A1, A2, A3 and A6, times two analytes.
    QCOMPARE(models.single.rowCount(), 8);
    // Side-by-side rows per well follow the first analyte's names: A2 gives only two, because its
    // first analyte has no Noise.
    QCOMPARE(models.multi.rowCount(), 3 + 2 + 3 + 3);
    for (const QString absent : {"A4", "A5", "B1"}) {
        QVERIFY2(rowsOf(models.single, scene.plate, at(absent)).isEmpty(), qPrintable(absent));
        QVERIFY2(rowsOf(models.multi, scene.plate, at(absent)).isEmpty(), qPrintable(absent));
    }
    const QList<int> single = rowsOf(models.single, scene.plate, at("A6"));
    QCOMPARE(single.size(), 2);
    QCOMPARE(cellText(models.single, single.at(0), "Plate"), QString("P"));
    QCOMPARE(cellText(models.single, single.at(0), "Location"), QString("A6"));
    QCOMPARE(models.single.index(single.at(0), 0).data(CUserRoles::AnalyteNameRole).toString(), QString("IL6"));
    QCOMPARE(models.single.index(single.at(1), 0).data(CUserRoles::AnalyteNameRole).toString(), QString("TNF"));
    const QList<int> multi = rowsOf(models.multi, scene.plate, at("A6"));
    QCOMPARE(multi.size(), 3);
    QStringList statistics;
    for (int row : multi)
        statistics << models.multi.index(row, 4).data(CUserRoles::StatisticRole).toString();
    // A well's side-by-side rows follow the name order.
    QCOMPARE(statistics, QStringList({"Defect Score", "Noise", "Response"}));
}

// A well that lacks a name shows an empty cell under that name; its other
// values and its "Exclude" cell stay under their own headers, and a rule on
// the missing name never flags it. The side-by-side table leaves the cell
// of a name the second analyte lacks empty too.
void tst_RawDataPage::missingNamesKeepTheirColumns()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    // Noise above -1 flags every Noise value that exists, so A1's Noise is flagged while A2's gap
    // shows whether a missing value can ever be flagged.
    RawDataScene::setRules(*scene.test, {FlagDataRule("Noise", FlagDataRule::GreaterThan, -1.0)});
    RawDataModels models(scene.test);
    const CWellData gap = scene.test->plateList()->find(scene.plate)->wellAt(at("A2"));
    for (int row : rowsOf(models.single, scene.plate, at("A2"))) {
        const int analyte = models.single.index(row, 0).data(CUserRoles::AnalyteIdRole).toInt();
        // Invalid, not an empty string or a 0.
        QVERIFY(!cellValue(models.single, row, "Noise").isValid());
        QVERIFY(!cellValue(models.single, row, "Noise", CUserRoles::FlaggedRole).toBool());
        QCOMPARE(cellValue(models.single, row, "Response").toDouble(),
                 gap.rawSignalValues(analyte).value("Response"));
        QCOMPARE(cellValue(models.single, row, "Defect Score").toDouble(),
                 gap.rawSignalValues(analyte).value("Defect Score"));
        // The Exclude cell still reads unchecked and Exclude Reason carries no check state, so the
        // empty Noise cell did not shift the cells after it.
        QCOMPARE(cellValue(models.single, row, "Exclude", Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!cellValue(models.single, row, "Exclude Reason", Qt::CheckStateRole).isValid());
        // Sort key 2: nothing on this row is flagged.
        QCOMPARE(models.single.index(row, 0).data(CUserRoles::SortKeyRole).toInt(), 2);
    }
    for (int row : rowsOf(models.single, scene.plate, at("A1")))
        QVERIFY(cellValue(models.single, row, "Noise", CUserRoles::FlaggedRole).toBool());

    // A click on the gap well's "Exclude" cell excludes it, not a value.
    const int row = rowsOf(models.single, scene.plate, at("A2"), scene.tnf).constFirst();
    QVERIFY(models.single.setData(models.single.index(row, models.single.outlierColumn()), int(Qt::Checked),
                                  Qt::CheckStateRole));
    QVERIFY(scene.test->plateList()->find(scene.plate)->wellAt(at("A2")).isOutlier(scene.tnf));

    settle();
    // A3's third side-by-side row is Response, which TNF has no value for there.
    const QList<int> multi = rowsOf(models.multi, scene.plate, at("A3"));
    QCOMPARE(multi.size(), 3);
    const int response = multi.at(2);
    QCOMPARE(models.multi.index(response, 4).data(CUserRoles::StatisticRole).toString(), QString("Response"));
    QVERIFY(!cellValue(models.multi, response, "TNF").isValid());
    QVERIFY(cellValue(models.multi, response, "IL6").toDouble() > 0.0);
}

void tst_RawDataPage::valuesMatchTheDocument_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("small document") << false;
    QTest::newRow("full test") << true;
}

// Every value shown through the page's proxies is the well's stored raw
// value for that plate, well, analyte and name, formatted by the display
// rules; every row stands for a read, non-Blank well.
void tst_RawDataPage::valuesMatchTheDocument()
{
    QFETCH(bool, full);
    QSharedPointer<CTest> test = full ? TestSupport::buildFullTest(*m_environment)
                                      : RawDataScene::make(*m_environment).test;
    RawDataWidget page(test);
    // The testers watch the page's outer filter proxies, the layer the views display.
    const std::unique_ptr<Tester> testers[] = {watch(page.singleAnalyteFilter()), watch(page.multiAnalyteFilter())};
    page.show();
    // Each view is shown once so both models are built before rows are counted.
    page.switchToSingleAnalyteView();
    settle();
    page.switchToMultiAnalyteView();
    settle();

    const CPlates *plates = test->plateList();
    int expectedSingle = 0;
    int expectedMulti = 0;
    const int firstAnalyte = test->analyteList()->idAt(0);
    for (int p = 0; p < plates->size(); ++p) {
        for (const CWellLocation &location : plates->at(p)->locations()) {
            const CWellData well = plates->at(p)->wellAt(location);
            // Wells never run and Blank wells are skipped, matching the rows the tables leave out.
            if (well.getRunStatus() == CWellData::NoRunStatus || well.group().type() == CGroupData::Blank)
                continue;
            expectedSingle += test->analyteList()->size();
            // Side-by-side rows per well follow the first analyte's names, as
            // rowsOfTheSmallDocument shows on the small document.
            expectedMulti += int(well.rawSignalValues(firstAnalyte).size());
        }
    }
    QAbstractItemModel *single = page.singleAnalyteFilter();
    QAbstractItemModel *multi = page.multiAnalyteFilter();
    QCOMPARE(single->rowCount(), expectedSingle);
    QCOMPARE(multi->rowCount(), expectedMulti);
    // Keeps both counts from matching trivially at zero.
    QVERIFY(expectedSingle > 0);

    // Every raw-signal name of the test is checked on every row, names the well lacks included,
    // which must show empty.
    const QStringList names = test->rawDataColumnNames();
    for (int row = 0; row < single->rowCount(); ++row) {
        const QModelIndex key = single->index(row, 0);
        const CPlateData *plate = plates->find(key.data(CUserRoles::PlateIdRole).toInt());
        const CWellLocation location = key.data(CUserRoles::WellLocationRole).value<CWellLocation>();
        const CWellData well = plate->wellAt(location);
        const int analyte = key.data(CUserRoles::AnalyteIdRole).toInt();
        QCOMPARE(cellText(*single, row, "Location"), location.toString());
        QCOMPARE(cellValue(*single, row, "Well ID").toInt(), well.replicateGroup());
        for (const QString &name : names)
            QCOMPARE(cellText(*single, row, name), expectedText(*test, well, analyte, name));
        QCOMPARE(cellValue(*single, row, "Exclude", Qt::CheckStateRole).toInt(),
                 well.isOutlier(analyte) ? int(Qt::Checked) : int(Qt::Unchecked));
        QCOMPARE(cellText(*single, row, "Exclude Reason"), well.getOutlierReason(analyte));
    }
    for (int row = 0; row < multi->rowCount(); ++row) {
        const QModelIndex key = multi->index(row, 0);
        const CWellData well = plates->find(key.data(CUserRoles::PlateIdRole).toInt())
                                   ->wellAt(key.data(CUserRoles::WellLocationRole).value<CWellLocation>());
        const QString name = multi->index(row, 4).data(CUserRoles::StatisticRole).toString();
        for (int a = 0; a < test->analyteList()->size(); ++a) {
            const int analyte = test->analyteList()->idAt(a);
            // Analyte columns start at 4, in the analyte list's order.
            QCOMPARE(multi->index(row, 4 + a).data().toString(), expectedText(*test, well, analyte, name));
        }
    }
}

// A well excluded for the row's analyte is struck out but for its reason,
// ticked, and the "Flag" cell shows the checked icon when a value is
// flagged; excluded for one of two analytes, the side-by-side rows strike
// out that analyte only and are partly checked; for both, everything.
void tst_RawDataPage::exclusionMarks()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    // Response above 0 flags every Response, so every row has a flagged value.
    RawDataScene::setRules(*scene.test, {FlagDataRule("Response", FlagDataRule::GreaterThan, 0.0)});
    RawDataModels models(scene.test);
    CPlates *plates = scene.test->plateList();
    QVERIFY(scene.test->doCommand(new QSelectOutliersCommand(scene.plate, {{at("A6"), true}}, plates, scene.il6)));
    settle();

    const int il6 = rowsOf(models.single, scene.plate, at("A6"), scene.il6).constFirst();
    const int tnf = rowsOf(models.single, scene.plate, at("A6"), scene.tnf).constFirst();
    for (int c = 0; c < models.single.columnCount(); ++c) {
        // Every cell but the last, Exclude Reason, is struck out on the excluded IL6 row; TNF's
        // row of the same well stays plain.
        QCOMPARE(struckOut(models.single.index(il6, c)), c != models.single.columnCount() - 1);
        QVERIFY(!struckOut(models.single.index(tnf, c)));
    }
    QCOMPARE(cellValue(models.single, il6, "Exclude", Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Sort key 1 is flagged and excluded; the TNF row of the same well is flagged and in use, key
    // 0.
    QCOMPARE(models.single.index(il6, 0).data(CUserRoles::SortKeyRole).toInt(), 1);
    QVERIFY(ExperimentScene::showsIcon(models.single.index(il6, 0), QIcon(":/resources/icons8-checked-48.png")));
    QCOMPARE(models.single.index(tnf, 0).data(CUserRoles::SortKeyRole).toInt(), 0);
    QVERIFY(ExperimentScene::showsIcon(models.single.index(tnf, 0), QIcon(":/resources/warn-triangle.png")));

    for (int row : rowsOf(models.multi, scene.plate, at("A6"))) {
        QVERIFY(struckOut(models.multi.index(row, column(models.multi, "IL6"))));
        QVERIFY(!struckOut(models.multi.index(row, column(models.multi, "TNF"))));
        // Column 1, Plate, stays plain while only IL6 is excluded.
        QVERIFY(!struckOut(models.multi.index(row, 1)));
        QCOMPARE(cellValue(models.multi, row, "Exclude", Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    }
    // Excluding TNF as well turns the partial state into a full one, and every cell of the well's
    // side-by-side rows is struck out.
    QVERIFY(scene.test->doCommand(new QSelectOutliersCommand(scene.plate, {{at("A6"), true}}, plates, scene.tnf)));
    settle();
    for (int row : rowsOf(models.multi, scene.plate, at("A6"))) {
        for (int c = 0; c < models.multi.columnCount(); ++c)
            QVERIFY(struckOut(models.multi.index(row, c)));
        QCOMPARE(cellValue(models.multi, row, "Exclude", Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(models.multi.index(row, 0).data(CUserRoles::OutlierRole).toBool());
    }
}

// A well read with raw values for one analyte only (the other analyte has
// its response): the side-by-side box counts over the test's analytes, so
// excluding the well for all of them ticks it, and a click on the ticked
// box restores every analyte.
void tst_RawDataPage::excludedForEveryAnalyteWithoutEveryRawValue()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    CPlates *plates = scene.test->plateList();
    const CWellLocation a7 = at("A7");
    // A7 becomes a new unknown well with raw values for IL6 only and a response for both analytes.
    plates->groupWells(scene.plate, {a7}, CGroupData::Unknown, CReplicateData(1), "Half");
    plates->setRunStatus(scene.plate, a7, CWellData::RunWithResults);
    plates->setRawSignalValues(scene.plate, a7, {{"Defect Score", 1.5}, {"Noise", 2.5}, {"Response", 3.5}}, scene.il6);
    for (int analyte : {scene.il6, scene.tnf})
        plates->setResponse(scene.plate, a7, 900.0, analyte);
    // Clearing the stack makes this set-up part of the starting document, so the undo loop at the
    // end stops at it.
    scene.test->undoStack()->clear();
    const Snapshot before = snapshot(*scene.test);

    RawDataWidget page(scene.test);
    page.resize(1200, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.switchToMultiAnalyteView();
    settle();
    QTableView *view = page.multiAnalyteView();
    const std::unique_ptr<Tester> tester = watch(view->model());
    const int exclude = page.multiAnalyteModel()->outlierColumn();
    // Check states of A7's Exclude cells, read through the view's model.
    const auto boxStates = [&]() {
        QList<int> states;
        for (int row : rowsOf(*view->model(), scene.plate, a7))
            states << view->model()->index(row, exclude).data(Qt::CheckStateRole).toInt();
        return states;
    };
    const auto allStruckOut = [&]() {
        for (int row : rowsOf(*view->model(), scene.plate, a7)) {
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                if (!struckOut(view->model()->index(row, c)))
                    return false;
            }
        }
        return true;
    };
    // A real mouse click at the centre of the first A7 row's check box, scrolled into view first
    // so the point lies in the viewport.
    const auto clickBox = [&]() {
        const QModelIndex box = view->model()->index(rowsOf(*view->model(), scene.plate, a7).constFirst(), exclude);
        view->scrollTo(box);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, TestSupport::checkBoxCenter(view, box));
        settle();
    };
    // Its rows come from the analyte with raw values: one per name.
    QCOMPARE(boxStates(), QList<int>({Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));

    clickBox();
    // One click excludes A7 for both analytes, each with an empty reason.
    QCOMPARE(excludedMarks(*scene.test), QStringList({"P/A7:IL6=", "P/A7:TNF="}));
    QUndoStack *stack = scene.test->undoStack();
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->text(0), QString("Modify Outliers"));
    // One audit record for the one undo step.
    QCOMPARE(scene.test->auditTrail()->messages().size(), before.trail.size() + 1);
    QCOMPARE(boxStates(), QList<int>({Qt::Checked, Qt::Checked, Qt::Checked}));
    QVERIFY(allStruckOut());

    // The ticked box unticks: every analyte of the well is restored.
    clickBox();
    QVERIFY(excludedMarks(*scene.test).isEmpty());
    QCOMPARE(stack->count(), 2);
    QCOMPARE(scene.test->auditTrail()->messages().size(), before.trail.size() + 2);
    QCOMPARE(boxStates(), QList<int>({Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));

    // Excluded for the analyte without raw values alone: partly ticked.
    QVERIFY(scene.test->doCommand(new QSelectOutliersCommand(scene.plate, {{a7, true}}, plates, scene.tnf)));
    settle();
    // Excluded for TNF only, all of A7's rows are partial, although no TNF raw value is shown on
    // them.
    QCOMPARE(boxStates(), QList<int>({Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::PartiallyChecked}));

    // Undoing everything must give back the document and the trail exactly as snapshotted.
    while (stack->canUndo())
        stack->undo();
    settle();
    QCOMPARE(snapshot(*scene.test).document, before.document);
    QCOMPARE(snapshot(*scene.test).trail, before.trail);
    QCOMPARE(boxStates(), QList<int>({Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
}

// Every edit goes out as one undo step that the audit trail records; undo
// and redo bring the document back and forth. A box written partly
// checked counts as not excluded; a reason over 100 characters is refused.
void tst_RawDataPage::editsAreUndoSteps()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataModels models(scene.test);
    QUndoStack *stack = scene.test->undoStack();
    const Snapshot before = snapshot(*scene.test);

    // The side-by-side "Exclude": every analyte of the well in one step.
    int row = rowsOf(models.multi, scene.plate, at("A3")).constFirst();
    // Checking the side-by-side box excludes A3 for both analytes in one command.
    QVERIFY(models.multi.setData(models.multi.index(row, models.multi.outlierColumn()), int(Qt::Checked),
                                 Qt::CheckStateRole));
    settle();
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->text(0), QString("Modify Outliers"));
    QCOMPARE(scene.test->auditTrail()->messages().size(), before.trail.size() + 1);
    QCOMPARE(excludedMarks(*scene.test), QStringList({"P/A3:IL6=", "P/A3:TNF="}));
    row = rowsOf(models.multi, scene.plate, at("A3")).constFirst();
    QCOMPARE(cellValue(models.multi, row, "Exclude", Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Writing the same state again, or partly checked on an unticked box, does nothing.
    QVERIFY(!models.multi.setData(models.multi.index(row, models.multi.outlierColumn()), int(Qt::Checked),
                                  Qt::CheckStateRole));
    // Undo brings the document and trail back exactly; redo repeats the exclusion for both
    // analytes.
    stack->undo();
    settle();
    QCOMPARE(snapshot(*scene.test).document, before.document);
    QCOMPARE(snapshot(*scene.test).trail, before.trail);
    stack->redo();
    settle();
    QCOMPARE(excludedMarks(*scene.test), QStringList({"P/A3:IL6=", "P/A3:TNF="}));
    stack->undo();
    settle();

    row = rowsOf(models.single, scene.plate, at("A1"), scene.tnf).constFirst();
    const QModelIndex exclude = models.single.index(row, models.single.outlierColumn());
    // Partial on an unchecked box and an edit of the Plate cell both return false and push
    // nothing: the stack index stays 0.
    QVERIFY(!models.single.setData(exclude, int(Qt::PartiallyChecked), Qt::CheckStateRole));
    QVERIFY(!models.single.setData(models.single.index(row, 1), "Q", Qt::EditRole));
    QCOMPARE(stack->index(), 0);
    QVERIFY(models.single.setData(exclude, int(Qt::Checked), Qt::CheckStateRole));
    settle();
    QCOMPARE(excludedMarks(*scene.test), QStringList({"P/A1:TNF="}));
    row = rowsOf(models.single, scene.plate, at("A1"), scene.tnf).constFirst();
    QVERIFY(models.single.setData(models.single.index(row, models.single.reasonColumn()), "pipetting",
                                  Qt::EditRole));
    settle();
    QCOMPARE(stack->text(stack->index() - 1), QString("Change Outlier Reason"));
    QCOMPARE(excludedMarks(*scene.test), QStringList({"P/A1:TNF=pipetting"}));
    row = rowsOf(models.single, scene.plate, at("A1"), scene.tnf).constFirst();
    QCOMPARE(cellText(models.single, row, "Exclude Reason"), QString("pipetting"));
    const int steps = stack->index();
    // 101 characters is one over the limit and is refused; exactly 100 adds one step.
    QVERIFY(!models.single.setData(models.single.index(row, models.single.reasonColumn()), QString(101, 'x'),
                                   Qt::EditRole));
    QVERIFY(models.single.setData(models.single.index(row, models.single.reasonColumn()), QString(100, 'y'),
                                  Qt::EditRole));
    QCOMPARE(stack->index(), steps + 1);
    settle();
    // A box written partly checked on an excluded well restores it.
    row = rowsOf(models.single, scene.plate, at("A1"), scene.tnf).constFirst();
    QVERIFY(models.single.setData(models.single.index(row, models.single.outlierColumn()),
                                  int(Qt::PartiallyChecked), Qt::CheckStateRole));
    QVERIFY(excludedMarks(*scene.test).isEmpty());
    while (stack->canUndo())
        stack->undo();
    QCOMPARE(snapshot(*scene.test).document, before.document);
    QCOMPARE(snapshot(*scene.test).trail, before.trail);
}

// An inactive rule never flags; a rule change re-flags at once without a
// rebuild of the rows.
void tst_RawDataPage::flagRules()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    // The last argument false makes the rule inactive, so nothing is flagged although every Defect
    // Score exceeds 0.
    RawDataScene::setRules(*scene.test, {FlagDataRule("Defect Score", FlagDataRule::GreaterThan, 0.0, false)});
    RawDataModels models(scene.test);
    const auto flaggedCells = [](const QAbstractItemModel &model) {
        int count = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int c = 0; c < model.columnCount(); ++c)
                count += model.index(row, c).data(CUserRoles::FlaggedRole).toBool() ? 1 : 0;
        return count;
    };
    QCOMPARE(flaggedCells(models.single), 0);
    QCOMPARE(flaggedCells(models.multi), 0);

    // Resets are counted to show that re-flagging happens without a rebuild, both at once and
    // after settle().
    QSignalSpy singleResets(&models.single, &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(&models.multi, &QAbstractItemModel::modelReset);
    // Values of A1 are 111.25 .. 132.25: the Defect Score of A1 (111.25,
    // 112.25) lies below 200, that of every later well above.
    RawDataScene::setRules(*scene.test, {FlagDataRule("Defect Score", FlagDataRule::LessThan, 200.0)});
    // A1's Defect Score for IL6 and for TNF: two cells in each table.
    QCOMPARE(flaggedCells(models.single), 2);
    QCOMPARE(flaggedCells(models.multi), 2);
    const int row = rowsOf(models.single, scene.plate, at("A1"), scene.il6).constFirst();
    // The tooltip is the message the test's own rule check returns for A1's IL6 value 111.25.
    QCOMPARE(cellValue(models.single, row, "Defect Score", Qt::ToolTipRole).toString(),
             scene.test->checkValueAgainstFlagRules(111.25, "Defect Score").second);
    QVERIFY(!cellValue(models.single, row, "Defect Score", Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(models.single.index(row, 0).data(CUserRoles::SortKeyRole).toInt(), 0);
    QCOMPARE(singleResets.size(), 0);
    QCOMPARE(multiResets.size(), 0);
    settle();
    QCOMPARE(singleResets.size(), 0);
    QCOMPARE(multiResets.size(), 0);

    RawDataScene::setRules(*scene.test, {});
    QCOMPARE(flaggedCells(models.single), 0);
    // With no rules, the A1 row's sort key is back to 2.
    QCOMPARE(models.single.index(row, 0).data(CUserRoles::SortKeyRole).toInt(), 2);
}

void tst_RawDataPage::excludeFlagged_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("filter");
    // expected lists plate/well:analyte marks in excludedMarks order, with the reasons stripped.
    QTest::addColumn<QStringList>("expected");
    // Rule: Noise above 300 (wells A3 and A6 for both analytes; A2 has no
    // Noise); Response below 150 (A1 only).
    QTest::newRow("single, all analytes")
        << false << QString() << QStringList({"P/A1:IL6", "P/A1:TNF", "P/A3:IL6", "P/A3:TNF", "P/A6:IL6", "P/A6:TNF"});
    QTest::newRow("single, TNF") << false << QString("TNF") << QStringList({"P/A1:TNF", "P/A3:TNF", "P/A6:TNF"});
    QTest::newRow("multi, all names")
        << true << QString() << QStringList({"P/A1:IL6", "P/A1:TNF", "P/A3:IL6", "P/A3:TNF", "P/A6:IL6", "P/A6:TNF"});
    QTest::newRow("multi, Noise")
        << true << QString("Noise") << QStringList({"P/A3:IL6", "P/A3:TNF", "P/A6:IL6", "P/A6:TNF"});
    // TNF's missing Response of A3 is no value: no rule flags it.
    QTest::newRow("multi, Response") << true << QString("Response") << QStringList({"P/A1:IL6", "P/A1:TNF"});
    // A filter naming no analyte leaves no row to act on, so nothing is excluded.
    QTest::newRow("single, unknown analyte") << false << QString("IL-9") << QStringList();
}

// "Exclude Flagged" through the page's action, with the filter of the view
// shown: one "Exclude Flagged Wells" step, the flag text as the reason, no
// audit record; also when nothing is flagged.
void tst_RawDataPage::excludeFlagged()
{
    QFETCH(bool, multi);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataScene::setRules(*scene.test, {FlagDataRule("Noise", FlagDataRule::GreaterThan, 300.0),
                                         FlagDataRule("Response", FlagDataRule::LessThan, 150.0)});
    RawDataWidget page(scene.test);
    const std::unique_ptr<Tester> testers[] = {watch(page.singleAnalyteFilter()), watch(page.multiAnalyteFilter())};
    page.show();
    if (multi)
        page.switchToMultiAnalyteView();
    else
        page.switchToSingleAnalyteView();
    // The filter goes to the proxy of the view just shown, which decides which rows the action
    // covers.
    page.filterValueChanged(filter);
    settle();
    // The snapshot is taken after settling, so only the action's effects follow it.
    const Snapshot before = snapshot(*scene.test);
    QToolBar toolBar;
    page.configureActionBar(&toolBar);
    // Exclude Flagged is the first tool bar action, as pageActions lists.
    QAction *action = toolBar.actions().constFirst();
    QCOMPARE(action->text(), QString("Exclude Flagged"));
    QVERIFY(action->isEnabled());
    action->trigger();
    settle();

    QUndoStack *stack = scene.test->undoStack();
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->text(0), QString("Exclude Flagged Wells"));
    // The trail is unchanged: this step adds no audit record.
    QCOMPARE(snapshot(*scene.test).trail, before.trail);
    QStringList wells;
    for (const QString &mark : excludedMarks(*scene.test)) {
        // Each mark is split at its first '=' into the well part and the reason.
        wells << mark.section('=', 0, 0);
        const QString reason = mark.section('=', 1);
        QVERIFY2(reason.startsWith("Noise is") || reason.startsWith("Response is"), qPrintable(reason));
    }
    QCOMPARE(wells, expected);
    stack->undo();
    QCOMPARE(snapshot(*scene.test).document, before.document);
}

// A well the user excluded with a reason of their own keeps it through
// "Exclude Flagged" and its undo; several flagged values of one well leave
// the reason of the right-most flagged column.
void tst_RawDataPage::excludeFlaggedKeepsTypedReasons()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    // Every Defect Score and Response is above 0, so every read well is flagged on both columns.
    RawDataScene::setRules(*scene.test, {FlagDataRule("Defect Score", FlagDataRule::GreaterThan, 0.0),
                                         FlagDataRule("Response", FlagDataRule::GreaterThan, 0.0)});
    RawDataModels models(scene.test);
    const int row = rowsOf(models.single, scene.plate, at("A1"), scene.il6).constFirst();
    QVERIFY(models.single.setData(models.single.index(row, models.single.outlierColumn()), int(Qt::Checked),
                                  Qt::CheckStateRole));
    settle();
    const int again = rowsOf(models.single, scene.plate, at("A1"), scene.il6).constFirst();
    // No role is given, so setData takes its default, Qt::EditRole.
    QVERIFY(models.single.setData(models.single.index(again, models.single.reasonColumn()), "typed"));
    settle();
    const Snapshot typed = snapshot(*scene.test);

    // An empty filter acts on every analyte.
    models.single.removeFlagged(QString());
    settle();
    const CPlateData *plate = scene.test->plateList()->find(scene.plate);
    QCOMPARE(plate->wellAt(at("A1")).getOutlierReason(scene.il6), QString("typed"));
    QVERIFY(plate->wellAt(at("A1")).isOutlier(scene.tnf));
    // A6's TNF reason comes from Response, the flagged column right of Defect Score.
    QVERIFY(plate->wellAt(at("A6")).getOutlierReason(scene.tnf).startsWith("Response is"));
    scene.test->undoStack()->undo();
    settle();
    QCOMPARE(snapshot(*scene.test).document, typed.document);
    QCOMPARE(plate->wellAt(at("A1")).getOutlierReason(scene.il6), QString("typed"));
    scene.test->undoStack()->redo();
    // Redo keeps the typed reason as well.
    QCOMPARE(plate->wellAt(at("A1")).getOutlierReason(scene.il6), QString("typed"));

    // Nothing flagged any more: the step is added all the same.
    RawDataScene::setRules(*scene.test, {});
    const Snapshot unflagged = snapshot(*scene.test);
    models.multi.removeAllFlagged(QString());
    // A step is pushed although the document does not change.
    QCOMPARE(scene.test->undoStack()->count(), unflagged.commands + 1);
    QCOMPARE(scene.test->undoStack()->text(unflagged.commands), QString("Exclude Flagged Wells"));
    QCOMPARE(snapshot(*scene.test).document, unflagged.document);
}

// Sorting by "Flag": flagged wells in use, then flagged excluded wells,
// then the rest.
void tst_RawDataPage::sortByFlag()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataScene::setRules(*scene.test, {FlagDataRule("Noise", FlagDataRule::GreaterThan, 300.0)});
    // Analyte -1 excludes A6 for every analyte in one command.
    QVERIFY(scene.test->doCommand(
        new QSelectOutliersCommand(scene.plate, {{at("A6"), true}}, scene.test->plateList(), -1)));
    RawDataWidget page(scene.test);
    page.show();
    for (bool single : {true, false}) {
        if (single)
            page.switchToSingleAnalyteView();
        else
            page.switchToMultiAnalyteView();
        settle();
        QTableView *view = single ? page.singleAnalyteView() : page.multiAnalyteView();
        view->sortByColumn(0, Qt::AscendingOrder);
        QAbstractItemModel *model = view->model();
        // Noise above 300: A3 flagged and in use, A6 flagged and excluded
        // for both analytes, A1 and A2 not flagged.
        QStringList keys;
        QMap<int, QSet<QString>> wellsByKey;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex flag = model->index(row, 0);
            const int key = flag.data(CUserRoles::SortKeyRole).toInt();
            keys << QString::number(key);
            wellsByKey[key].insert(flag.data(CUserRoles::WellLocationRole).value<CWellLocation>().toString());
        }
        // The keys are single digits, so comparing them as text keeps numeric order.
        QVERIFY2(std::is_sorted(keys.begin(), keys.end()), qPrintable(keys.join(',')));
        QCOMPARE(wellsByKey.value(0), QSet<QString>({"A3"}));
        QCOMPARE(wellsByKey.value(1), QSet<QString>({"A6"}));
        // In the side-by-side table A3's and A6's Defect Score and Response rows are unflagged, so
        // those wells also fall under key 2.
        QCOMPARE(wellsByKey.value(2), single ? QSet<QString>({"A1", "A2"}) : QSet<QString>({"A1", "A2", "A3", "A6"}));
    }
}

// Without permission 102 nothing is checkable or editable, edits and the
// batch action push nothing and the action is disabled.
void tst_RawDataPage::withoutPermission()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataScene::setRules(*scene.test, {FlagDataRule("Noise", FlagDataRule::GreaterThan, 0.0)});
    auto *policy = dynamic_cast<TestSupport::FakeSecurityPolicy *>(scene.test->securityPolicy().data());
    QVERIFY(policy);
    // MARK_OUTLIERS is switched off on the test's own policy before the page is made.
    policy->setPermission(MARK_OUTLIERS, false);
    RawDataWidget page(scene.test);
    page.show();
    page.switchToSingleAnalyteView();
    settle();
    SingleAnalyteRawDataTableModel *single = page.singleAnalyteModel();
    MultiAnalyteRawDataModel *multi = page.multiAnalyteModel();
    // The side-by-side view is not shown; flushing its scheduler builds its rows so the loops
    // below have cells to check.
    multi->rebuildScheduler()->flush();
    for (int row = 0; row < single->rowCount(); ++row)
        for (int c = 0; c < single->columnCount(); ++c)
            QVERIFY(!(single->flags(single->index(row, c)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
    for (int row = 0; row < multi->rowCount(); ++row)
        for (int c = 0; c < multi->columnCount(); ++c)
            QVERIFY(!(multi->flags(multi->index(row, c)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
    QVERIFY(!single->setData(single->index(0, single->outlierColumn()), int(Qt::Checked), Qt::CheckStateRole));
    QVERIFY(!single->setData(single->index(0, single->reasonColumn()), "no"));
    QVERIFY(!multi->setData(multi->index(0, multi->outlierColumn()), int(Qt::Checked), Qt::CheckStateRole));
    QToolBar toolBar;
    page.configureActionBar(&toolBar);
    QAction *action = toolBar.actions().constFirst();
    QVERIFY(!action->isEnabled());
    // The slot called directly and both model calls must push nothing either.
    page.on_actionExclude_Flagged_triggered();
    single->removeFlagged(QString());
    multi->removeAllFlagged(QString());
    QCOMPARE(scene.test->undoStack()->count(), 0);
    QVERIFY(excludedMarks(*scene.test).isEmpty());

    // Once the permission is back, the flags change at once on the same model.
    policy->setPermission(MARK_OUTLIERS, true);
    QVERIFY(single->flags(single->index(0, single->outlierColumn())) & Qt::ItemIsUserCheckable);
    QVERIFY(single->flags(single->index(0, single->reasonColumn())) & Qt::ItemIsEditable);
}

// Without plates, or without analytes, the tables hold their titles only
// and the page stays on the table it shows.
void tst_RawDataPage::emptyTest()
{
    for (bool withAnalytes : {false, true}) {
        // Once with a plate and no analyte, once with an analyte and no plate.
        QSharedPointer<CTest> test = m_environment->makeTest();
        if (withAnalytes)
            test->analyteList()->add(QStringLiteral("IL6"));
        else
            test->plateList()->add(QStringLiteral("P"));
        RawDataWidget page(test);
        const std::unique_ptr<Tester> testers[] = {watch(page.singleAnalyteFilter()),
                                                   watch(page.multiAnalyteFilter())};
        page.show();
        settle();
        page.switchToSingleAnalyteView();
        settle();
        page.switchToMultiAnalyteView();
        // The switch to the side-by-side view is ignored: the page stays on the single table.
        QVERIFY(page.isSingleAnalyteMode());
        QVERIFY(page.singleAnalyteView()->isVisible());
        QCOMPARE(page.singleAnalyteModel()->rowCount(), 0);
        QCOMPARE(page.multiAnalyteModel()->rowCount(), 0);
        QCOMPARE(headers(*page.singleAnalyteModel()),
                 QStringList({"Flag", "Plate", "Location", "Well ID", "Exclude", "Exclude Reason"}));
        // Four leading columns and Exclude, plus one column when the one analyte exists.
        QCOMPARE(page.multiAnalyteModel()->columnCount(), withAnalytes ? 6 : 5);
        QVERIFY(page.getMultiAnalyteFilterOptions().isEmpty());
        page.on_actionExclude_Flagged_triggered();
        // The action still pushes one step on an empty test.
        QCOMPARE(test->undoStack()->count(), 1);
    }
}

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QString("|") : action->text());
    return texts;
}

// Tool bar and menus as the page offers them, every export among them
// enabled; the form's PDF export stays disabled and is offered nowhere.
void tst_RawDataPage::pageActions()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataWidget page(scene.test);
    QCOMPARE(page.viewName(), QString("Raw Data"));
    QCOMPARE(page.getMultiAnalyteFilterOptions(), QList<QString>({"Defect Score", "Noise", "Response"}));
    // The page opens on the side-by-side table.
    QVERIFY(page.isMultiAnalyteMode());

    QToolBar toolBar;
    toolBar.hide();
    page.configureActionBar(&toolBar);
    // configureActionBar shows a tool bar that was hidden.
    QVERIFY(!toolBar.isHidden());
    QCOMPARE(actionTexts(toolBar.actions()), QStringList({"Exclude Flagged", "|", "Export to TXT", "Export to CSV",
                                                          "Export to Excel", "|", "Toggle Right Panel"}));
    QMenu edit;
    page.configureEditMenu(&edit);
    QCOMPARE(actionTexts(edit.actions()), QStringList({"|", "Exclude Flagged"}));
    QMenu view;
    page.configureViewMenu(&view);
    QCOMPARE(actionTexts(view.actions()), QStringList({"|", "Toggle Right Panel"}));
    // The toggle is reached with Alt+2.
    QCOMPARE(view.actions().constLast()->shortcut(), QKeySequence("Alt+2"));
    QMenu exportMenu;
    exportMenu.setEnabled(false);
    page.configureExportMenu(&exportMenu);
    // Configuring the export menu enables it; the import menu is left disabled.
    QVERIFY(exportMenu.isEnabled());
    QCOMPARE(actionTexts(exportMenu.actions()), QStringList({"Export to TXT", "Export to CSV", "Export to Excel"}));
    // Every export of the menu is offered.
    for (QAction *action : exportMenu.actions())
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    QMenu importMenu;
    page.configureImportMenu(&importMenu);
    QVERIFY(!importMenu.isEnabled());
    for (QAction *action : page.findChildren<QAction *>()) {
        if (action->text() == "Export to PDF")
            QVERIFY(!action->isEnabled() && action->associatedObjects().isEmpty());
    }

    // Toggle Right Panel hides and shows the side panel.
    page.show();
    // The side panel starts visible; each trigger flips it.
    QVERIFY(page.sidePanelWidget()->isVisible());
    view.actions().constLast()->trigger();
    QVERIFY(!page.sidePanelWidget()->isVisible());
    view.actions().constLast()->trigger();
    QVERIFY(page.sidePanelWidget()->isVisible());
}

// Both views start on the side-by-side table; the filter text reaches only
// the proxy of the view shown.
void tst_RawDataPage::pageFilterAndViews()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataWidget page(scene.test);
    page.show();
    settle();
    QVERIFY(page.multiAnalyteView()->isVisible());
    page.filterValueChanged("Noise");
    QCOMPARE(page.multiAnalyteFilter()->statisticFilter(), QString("Noise"));
    QCOMPARE(page.singleAnalyteFilter()->analyteFilter(), QString());
    // Noise rows of A1, A3 and A6; A2 has no Noise.
    QCOMPARE(page.multiAnalyteFilter()->rowCount(), 3);
    page.switchToSingleAnalyteView();
    settle();
    QVERIFY(page.singleAnalyteView()->isVisible());
    page.filterValueChanged("TNF");
    QCOMPARE(page.singleAnalyteFilter()->analyteFilter(), QString("TNF"));
    // The side-by-side filter stays as it was while the single view gets its own.
    QCOMPARE(page.multiAnalyteFilter()->statisticFilter(), QString("Noise"));
    // TNF rows of the four read wells.
    QCOMPARE(page.singleAnalyteFilter()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(page.singleAnalyteFilter()->index(row, 0).data(CUserRoles::AnalyteNameRole).toString(),
                 QString("TNF"));
}

// On the real page: a click on the box excludes the well; a reason typed
// after the edit key is stored; "Exclude Flagged" runs through its action.
void tst_RawDataPage::pageClicksAndTyping()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataWidget page(scene.test);
    page.resize(1200, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.switchToSingleAnalyteView();
    page.filterValueChanged("IL6");
    settle();
    QTableView *view = page.singleAnalyteView();
    const std::unique_ptr<Tester> tester = watch(view->model());
    // Proxy row whose Location cell, column 2, reads well, or -1 when none does.
    const auto rowOf = [view](const QString &well) {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->model()->index(row, 2).data().toString() == well)
                return row;
        }
        return -1;
    };
    const int exclude = page.singleAnalyteModel()->outlierColumn();
    QModelIndex box = view->model()->index(rowOf("A3"), exclude);
    view->scrollTo(box);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, TestSupport::checkBoxCenter(view, box));
    settle();
    const CPlateData *plate = scene.test->plateList()->find(scene.plate);
    QVERIFY(plate->wellAt(at("A3")).isOutlier(scene.il6));
    QVERIFY(!plate->wellAt(at("A3")).isOutlier(scene.tnf));
    QCOMPARE(scene.test->undoStack()->text(0), QString("Modify Outliers"));
    // One audit record for the click.
    QCOMPARE(scene.test->auditTrail()->messages().size(), 1);

    const QModelIndex reason = view->model()->index(rowOf("A3"), page.singleAnalyteModel()->reasonColumn());
    view->setCurrentIndex(reason);
    view->setFocus();
    // F2 opens the editor on the current index; the editor takes focus, so focusWidget finds it.
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "bubble");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    QCOMPARE(plate->wellAt(at("A3")).getOutlierReason(scene.il6), QString("bubble"));
    // The reason is the second undo step, after the exclusion.
    QCOMPARE(scene.test->undoStack()->text(1), QString("Change Outlier Reason"));
    QCOMPARE(view->model()->index(rowOf("A3"), page.singleAnalyteModel()->reasonColumn()).data().toString(),
             QString("bubble"));

    // Clicking the box again restores the well.
    box = view->model()->index(rowOf("A3"), exclude);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, TestSupport::checkBoxCenter(view, box));
    settle();
    QVERIFY(!plate->wellAt(at("A3")).isOutlier(scene.il6));
}

// Stored column states under "RawData" plus the data source reorder and
// hide the single view's columns; an unknown title is ignored.
void tst_RawDataPage::storedColumnStates()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    QMap<QString, ColumnSetting> stored;
    ColumnSetting response;
    response.setVisualIndex(1);
    ColumnSetting noise;
    noise.setVisualIndex(5);
    noise.setHidden(true);
    ColumnSetting location;
    location.setVisualIndex(2);
    location.setHasSortIndicator(true);
    location.setSortOrder(Qt::DescendingOrder);
    ColumnSetting gone;
    gone.setVisualIndex(0);
    gone.setHidden(true);
    stored.insert("Response", response);
    stored.insert("Noise", noise);
    stored.insert("Location", location);
    // Cytokine Index is no column of this test; its hidden state and visual index 0 must reach no
    // section.
    stored.insert("Cytokine Index", gone);
    // Saved under RawDataVordane, which the page reads; the RawDataOther entry would hide Flag if
    // it were applied, and Flag stays visible.
    scene.test->userConfigurationFile()->saveHeaderState("RawDataVordane", stored);
    scene.test->userConfigurationFile()->saveHeaderState("RawDataOther", {{"Flag", gone}});

    RawDataWidget page(scene.test);
    QHeaderView *header = page.singleAnalyteView()->horizontalHeader();
    SingleAnalyteRawDataTableModel *model = page.singleAnalyteModel();
    // Sections are the model's columns found by title; the header maps each to its visual
    // position.
    QCOMPARE(header->visualIndex(column(*model, "Response")), 1);
    QCOMPARE(header->visualIndex(column(*model, "Location")), 2);
    QCOMPARE(header->visualIndex(column(*model, "Noise")), 5);
    QVERIFY(header->isSectionHidden(column(*model, "Noise")));
    QVERIFY(!header->isSectionHidden(column(*model, "Flag")));
    QCOMPARE(header->visualIndex(column(*model, "Flag")), 0);
    QCOMPARE(header->sortIndicatorSection(), column(*model, "Location"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The side-by-side view keeps its defaults.
    QHeaderView *multi = page.multiAnalyteView()->horizontalHeader();
    for (int c = 0; c < page.multiAnalyteModel()->columnCount(); ++c) {
        QCOMPARE(multi->visualIndex(c), c);
        QVERIFY(!multi->isSectionHidden(c));
    }
    // The side-by-side header sorts by section 3, Well ID.
    QCOMPARE(multi->sortIndicatorSection(), 3);
}

// A well edit while the tab is hidden rebuilds none of its models; showing
// the tab rebuilds the shown table's model once, equal to a fresh one.
void tst_RawDataPage::hiddenTabRebuildsLazily()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    RawDataScene::setRules(*scene.test, {FlagDataRule("Noise", FlagDataRule::GreaterThan, 300.0)});
    QTabWidget tabs;
    auto *other = new QWidget;
    tabs.addTab(other, "Other");
    // The page is the second tab, so it stays hidden; the tab widget owns it and deletes it.
    auto *page = new RawDataWidget(scene.test);
    tabs.addTab(page, "Raw Data");
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QSignalSpy singleResets(page->singleAnalyteModel(), &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(page->multiAnalyteModel(), &QAbstractItemModel::modelReset);
    // Zero rows: the hidden page has not built its single model.
    QCOMPARE(page->singleAnalyteModel()->rowCount(), 0);

    QVERIFY(scene.test->doCommand(
        new QSelectOutliersCommand(scene.plate, {{at("A6"), true}}, scene.test->plateList(), scene.tnf)));
    QVERIFY(scene.test->doCommand(new QSetOutlierReasonCommand(scene.plate, at("A6"), "late",
                                                               scene.test->plateList(), scene.tnf)));
    settle();
    // Two edits while hidden: no reset on either model, even after settle().
    QCOMPARE(singleResets.size(), 0);
    QCOMPARE(multiResets.size(), 0);

    tabs.setCurrentWidget(page);
    settle();
    // Shown, the page rebuilds only the side-by-side model it opens on, once.
    QCOMPARE(multiResets.size(), 1);
    QCOMPARE(singleResets.size(), 0);
    MultiAnalyteRawDataModel freshMulti(scene.test);
    // The rebuilt model equals a fresh model built on the same test.
    QCOMPARE(RawDataScene::cells(*page->multiAnalyteModel()), RawDataScene::cells(freshMulti));

    page->switchToSingleAnalyteView();
    settle();
    QCOMPARE(singleResets.size(), 1);
    SingleAnalyteRawDataTableModel freshSingle(scene.test);
    QCOMPARE(RawDataScene::cells(*page->singleAnalyteModel()), RawDataScene::cells(freshSingle));

    // Several edits in one turn: one rebuild.
    tabs.setCurrentWidget(other);
    // Two undos while hidden again end in a single rebuild when the tab is shown.
    scene.test->undoStack()->undo();
    scene.test->undoStack()->undo();
    settle();
    QCOMPARE(singleResets.size(), 1);
    tabs.setCurrentWidget(page);
    settle();
    QCOMPARE(singleResets.size(), 2);
    // The side-by-side model stays at one reset, since the single view is the one shown.
    QCOMPARE(multiResets.size(), 1);
    SingleAnalyteRawDataTableModel restored(scene.test);
    QCOMPARE(RawDataScene::cells(*page->singleAnalyteModel()), RawDataScene::cells(restored));
}

QUORIN_TEST_SUITE(tst_RawDataPage)

// Raw signals on some wells only: saved and reopened, a well without a name
// still shows nothing for it in both tables and no rule flags it, and every
// other cell shows what it showed before. The first read well lacking a
// name hides no column.
void tst_RawDataPage::gapsStayEmptyAfterReopening()
{
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    CPlates *plates = scene.test->plateList();
    for (int analyte : {scene.il6, scene.tnf}) {
        // A1 loses Defect Score for both analytes, putting a gap in the first read well.
        QMap<QString, double> first = plates->find(scene.plate)->wellAt(at("A1")).rawSignalValues(analyte);
        first.remove(QStringLiteral("Defect Score"));
        plates->setRawSignalValues(scene.plate, at("A1"), first, analyte);
    }
    // Every value lies above 100: only a 0 in place of a gap would be flagged.
    RawDataScene::setRules(*scene.test, {FlagDataRule("Noise", FlagDataRule::LessThan, 50.0),
                                         FlagDataRule("Response", FlagDataRule::LessThan, 50.0),
                                         FlagDataRule("Defect Score", FlagDataRule::LessThan, 50.0)});
    QString error;
    // Saved and read back through the results file writer and factory.
    const QSharedPointer<CTest> loaded = reopened(*m_environment, *scene.test, &error);
    QVERIFY2(loaded, qPrintable(error));
    const int plate = loaded->plateList()->idAt(0);
    const int il6 = loaded->analyteList()->idAt(0);
    const int tnf = loaded->analyteList()->idAt(1);

    // The document: the gaps are absent values, not 0.
    const CPlateData *reloaded = loaded->plateList()->find(plate);
    for (int analyte : {il6, tnf}) {
        // value() returns 0.0 for an absent key, so NaN means the name is present with no value.
        QVERIFY(std::isnan(reloaded->wellAt(at("A2")).rawSignalValues(analyte).value("Noise", 0.0)));
        QVERIFY(std::isnan(reloaded->wellAt(at("A1")).rawSignalValues(analyte).value("Defect Score", 0.0)));
    }
    QVERIFY(std::isnan(reloaded->wellAt(at("A3")).rawSignalValues(tnf).value("Response", 0.0)));
    // IL6's Response at A3 is kept as a number.
    QCOMPARE(reloaded->wellAt(at("A3")).rawSignalValues(il6).value("Response"), 331.25);

    RawDataModels before(scene.test);
    RawDataModels after(loaded);
    const QStringList columns {"Flag", "Plate", "Location", "Well ID", "Defect Score", "Noise", "Response",
                               "Exclude", "Exclude Reason"};
    QCOMPARE(headers(before.single), columns);
    QCOMPARE(headers(after.single), columns);
    // Every single-table cell, with its flag suffix and sort key, is the same after reopening.
    QCOMPARE(shownCells(after.single, false), shownCells(before.single, false));
    for (int row : rowsOf(after.single, plate, at("A2"))) {
        QCOMPARE(cellText(after.single, row, "Noise"), QString());
        QVERIFY(!cellValue(after.single, row, "Noise", CUserRoles::FlaggedRole).toBool());
        QCOMPARE(after.single.index(row, 0).data(CUserRoles::SortKeyRole).toInt(), 2);
    }
    QCOMPARE(cellText(after.single, rowsOf(after.single, plate, at("A3"), tnf).constFirst(), "Response"), QString());

    // The side-by-side table: every row shown before is shown again alike; a
    // row the reopened file adds for a name the first analyte lacked (A1's
    // "Defect Score", A2's "Noise") has nothing in it and flags nothing.
    const QMap<QString, QStringList> shownBefore = shownCells(before.multi, true);
    const QMap<QString, QStringList> shownAfter = shownCells(after.multi, true);
    for (auto it = shownBefore.cbegin(); it != shownBefore.cend(); ++it)
        QCOMPARE(shownAfter.value(it.key()), it.value());
    // Keys shown after reopening but not before.
    const QStringList added = QSet<QString>(shownAfter.keyBegin(), shownAfter.keyEnd())
                                  .subtract(QSet<QString>(shownBefore.keyBegin(), shownBefore.keyEnd()))
                                  .values();
    QCOMPARE(QSet<QString>(added.cbegin(), added.cend()),
             (QSet<QString> {QStringLiteral("A1/Defect Score"), QStringLiteral("A2/Noise")}));
    for (const QString &key : added) {
        const QStringList cells = shownAfter.value(key);
        // cells starts at column 1, so positions 3 and 4 are the IL6 and TNF columns, model
        // columns 4 and 5; the last entry is the sort key, 2.
        QCOMPARE(cells.mid(3, 2), (QStringList {QString(), QString()}));
        QCOMPARE(cells.last(), QStringLiteral("2"));
    }
    const int gap = rowsOf(after.multi, plate, at("A3")).at(2);
    QCOMPARE(after.multi.index(gap, 4).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Response"));
    QCOMPARE(cellText(after.multi, gap, "TNF"), QString());
    QVERIFY(!cellValue(after.multi, gap, "TNF", CUserRoles::FlaggedRole).toBool());
    QCOMPARE(cellValue(after.multi, gap, "IL6").toDouble(), 331.25);

    // The raw-data page's filter offers every name.
    RawDataWidget page(loaded);
    // The filter still offers all three names although the first read well lacks one.
    QCOMPARE(page.getMultiAnalyteFilterOptions(), (QList<QString> {"Defect Score", "Noise", "Response"}));
}

// A file written while gaps were stored as 0 opens as it always did: the
// gaps read 0 (and a rule below 50 flags them), an absent value stays
// absent, every other value is the scene's.
void tst_RawDataPage::olderFilesKeepTheirZeros()
{
    // A results file kept with the test data, written when gaps were stored as 0.
    QFile file(TestSupport::testDataPath(QStringLiteral("/binaryfile/raw_gaps_written_as_zero.quorin")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const QSharedPointer<CTest> loaded = readResults(*m_environment, file.readAll(), &error);
    QVERIFY2(loaded, qPrintable(error));
    const RawDataScene::Scene scene = RawDataScene::make(*m_environment);
    const CPlateData *written = scene.test->plateList()->find(scene.plate);
    const CPlateData *read = loaded->plateList()->at(0);
    const QStringList names {"Defect Score", "Noise", "Response"};
    // The listed wells plus A4, each for both analytes.
    for (const QString &well : RawDataScene::listedWells() + QStringList {"A4"}) {
        for (int a = 0; a < 2; ++a) {
            const QMap<QString, double> expected =
                written->wellAt(at(well)).rawSignalValues(scene.test->analyteList()->idAt(a));
            const QMap<QString, double> actual =
                read->wellAt(at(well)).rawSignalValues(loaded->analyteList()->idAt(a));
            // All three names are present in the read file.
            QCOMPARE(QStringList(actual.keys()), names);
            for (const QString &name : names) {
                const QByteArray where =
                    (well + QLatin1Char(' ') + name + QLatin1Char(' ') + QString::number(a)).toUtf8();
                if (well == QLatin1String("A6") && a == 1 && name == QLatin1String("Noise"))
                    QVERIFY2(std::isnan(actual.value(name)), where);
                else
                    QVERIFY2(actual.value(name) == expected.value(name, 0.0), where);
            }
        }
    }

    // A rule below 50 flags A2's Noise, which reads 0 in this file.
    RawDataScene::setRules(*loaded, {FlagDataRule("Noise", FlagDataRule::LessThan, 50.0)});
    RawDataModels models(loaded);
    const int plate = loaded->plateList()->idAt(0);
    for (int row : rowsOf(models.single, plate, at("A2"))) {
        QCOMPARE(cellValue(models.single, row, "Noise").toDouble(), 0.0);
        QVERIFY(cellValue(models.single, row, "Noise", CUserRoles::FlaggedRole).toBool());
    }
    const int absent = rowsOf(models.single, plate, at("A6"), loaded->analyteList()->idAt(1)).constFirst();
    // A6's TNF Noise, NaN in the file, shows no value.
    QVERIFY(!cellValue(models.single, absent, "Noise").isValid());
}

#include "tst_rawdatapage.moc"
