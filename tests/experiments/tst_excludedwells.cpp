/*
 * Exercises the two excluded-wells tables, their analyte filter proxies and the
 * ExcludedWellsWidget page that hosts them. The single table has one row per well and analyte
 * exclusion. The multi table has an Exclude row and a Reason row per excluded well, with one
 * column per analyte. Each test builds a document, edits through setData or the page's actions,
 * and calls settle() before reading rows. Results are checked against the document itself through
 * listedExclusions, and against the undo stack, the audit trail and snapshots. Every model is
 * watched by a QAbstractItemModelTester, so any model-contract break also fails the test.
 */
#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DocumentDump.h"
#include "ExcludedWellsWidget.h"
#include "ExperimentScene.h"
#include "FakeSecurityPolicy.h"
#include "MultiAnalyteExcludedWellsModel.h"
#include "OutlierWell.h"
#include "QAuditTrail.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "RawDataScene.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteExcludedWellsModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QSet>
#include <QUndoStack>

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

// The small document with a third analyte "IFN" and, set as an import
// would, these exclusions: A1 for IL6 ("hemolysed") and TNF ("bubble"), A6
// for IFN ("clot"), and the Blank well A4 for IL6 ("blank").
struct ExclusionScene : RawDataScene::Scene
{
    // Id returned when makeExclusionScene adds the IFN analyte; it stays -1 until then.
    int ifn = -1;
};

// Builds the base scene, then adds IFN before calling excludeWells, because the A6 exclusion needs
// IFN's id.
ExclusionScene makeExclusionScene(const TestSupport::TestEnvironment &environment)
{
    ExclusionScene scene;
    // Assigning through a base reference fills only the inherited fields and leaves ifn untouched
    // for the next line.
    static_cast<RawDataScene::Scene &>(scene) = RawDataScene::make(environment);
    scene.ifn = scene.test->analyteList()->add(QStringLiteral("IFN"));
    CPlates *plates = scene.test->plateList();
    // All four exclusions are applied in one call straight on the plate list, not as an undoable
    // command. The reasons test relies on this: after its first edit the audit trail holds exactly
    // one message.
    plates->excludeWells(scene.plate, {OutlierWell(scene.il6, at("A1"), "hemolysed"),
                                       OutlierWell(scene.tnf, at("A1"), "bubble"),
                                       OutlierWell(scene.ifn, at("A6"), "clot"),
                                       OutlierWell(scene.il6, at("A4"), "blank")});
    return scene;
}

// Every exclusion of the document outside Blank groups, as
// "P/A1:IL6=reason", in plate, well and analyte order.
QStringList listedExclusions(const CTest &test)
{
    QStringList marks;
    const CPlates *plates = test.plateList();
    const CAnalytes *analytes = test.analyteList();
    for (int p = 0; p < plates->size(); ++p) {
        const CPlateData *plate = plates->at(p);
        for (const CWellLocation &location : plate->locations()) {
            const CWellData well = plate->wellAt(location);
            // Blank wells are skipped because neither table lists them, so this list is what the
            // tables should show.
            if (well.group().type() == CGroupData::Blank)
                continue;
            // Analytes are visited in ids() order, so the exclusion scene gives
            // "P/A1:IL6=hemolysed", "P/A1:TNF=bubble", "P/A6:IFN=clot".
            for (int id : analytes->ids()) {
                if (well.isOutlier(id))
                    marks << plate->name() + "/" + location.toString() + ":" + analytes->find(id)->name() + "="
                                 + well.getOutlierReason(id);
            }
        }
    }
    return marks;
}

// The rows of the single table as "P/A1:IL6=reason", in model order.
QStringList singleRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex first = model.index(row, 0);
        // Anything other than Qt::Checked, including PartiallyChecked, counts as unticked and gets
        // the "unticked " prefix. A row still present after its box was cleared therefore shows up
        // distinctly.
        const bool ticked =
            model.index(row, SingleAnalyteExcludedWellsModel::Exclude).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Column 0 supplies the plate name and, through AnalyteNameRole, the analyte, and column 1
        // supplies the location.
        rows << (ticked ? QString() : QString("unticked "))
                    + first.data().toString() + "/" + model.index(row, 1).data().toString() + ":"
                    + first.data(CUserRoles::AnalyteNameRole).toString() + "="
                    + model.index(row, SingleAnalyteExcludedWellsModel::Reason).data().toString();
    }
    return rows;
}

// Both tables over one test, each behind its own AnalyteFilterProxyModel, with all four models
// watched by testers for as long as this object lives.
struct ExclusionModels
{
    explicit ExclusionModels(QSharedPointer<CTest> test)
        : single(test)
        , multi(test)
    {
        // The proxies are members declared after the models they wrap, so the sources exist here
        // and outlive the proxies at destruction.
        singleProxy.setSourceModel(&single);
        multiProxy.setSourceModel(&multi);
        // testers is declared last, so it is destroyed first, before any model it watches goes
        // away.
        for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{&single, &multi, &singleProxy,
                                                                                    &multiProxy})
            testers.push_back(watch(model));
        // Coalescing is switched on for both schedulers, and the tests read rows only after
        // settle().
        for (RebuildScheduler *scheduler : {single.rebuildScheduler(), multi.rebuildScheduler()})
            scheduler->setCoalescing(true);
    }
    SingleAnalyteExcludedWellsModel single;
    MultiAnalyteExcludedWellsModel multi;
    AnalyteFilterProxyModel singleProxy;
    AnalyteFilterProxyModel multiProxy;
    std::vector<std::unique_ptr<Tester>> testers;
};

// Collects the check state of each column from first to the last. In the multi table first = 5
// covers the analyte columns, and with Qt::Checked = 2 and Qt::Unchecked = 0, {2, 2, 0} means IL6
// and TNF are ticked and IFN is not.
QList<int> checks(const QAbstractItemModel &model, int row, int first)
{
    QList<int> states;
    for (int c = first; c < model.columnCount(); ++c)
        states << model.index(row, c).data(Qt::CheckStateRole).toInt();
    return states;
}

// Display text of each column from first onward. On a multi Reason row from 5 this gives, for
// example, {"hemolysed", "bubble", ""}.
QStringList texts(const QAbstractItemModel &model, int row, int first)
{
    QStringList values;
    for (int c = first; c < model.columnCount(); ++c)
        values << model.index(row, c).data().toString();
    return values;
}

} // namespace

// Each private slot is a QtTest test function, and QtTest runs init() before each of them.
class tst_ExcludedWells : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rowsOfExclusions();
    void rowsMatchTheFullTest();
    void untickingASingleRowRestores();
    void tickingAMultiCellExcludes();
    void reasons();
    void restoreAll_data();
    void restoreAll();
    void restoreAllWithNothingToRestore();
    void renamesRebuild();
    void reasonFilter();
    void removeColumns();
    void withoutPermission();
    void emptyTest();
    void pageActions();
    void pageCheckBox();
    void hiddenTabRebuildsLazily();

private:
    // Replaced in every init(), so no document or state carries over between tests.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_ExcludedWells::init()
{
    // A fresh environment per test; QVERIFY2 fails the test with the environment's own error text
    // if it could not be set up.
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

// A well excluded for two of three analytes fills two single rows and one
// pair of multi rows with two ticked analyte cells; a Blank well is never
// listed.
void tst_ExcludedWells::rowsOfExclusions()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExclusionModels models(scene.test);
    QCOMPARE(headers(models.single),
             QStringList({"Plate", "Location", "Well ID", "Group", "Sample ID", "Exclude", "Reason"}));
    QCOMPARE(headers(models.multi),
             QStringList({"Plate", "Location", "Well ID", "Group", "Sample ID", "IL6", "TNF", "IFN"}));
    // The five fixed columns, Plate through Sample ID, come first, so analyte columns start at
    // index 5, which checks() and texts() use.
    QCOMPARE(models.multi.columnsBeforeAnalytesStart(), 5);
    QCOMPARE(singleRows(models.single), QStringList({"P/A1:IL6=hemolysed", "P/A1:TNF=bubble", "P/A6:IFN=clot"}));
    // Row 0 is A1 for IL6, in group Std; row 2 is A6 for IFN, in group Unk.
    QCOMPARE(models.single.index(0, 3).data().toString(), QString("Std"));
    QCOMPARE(models.single.index(2, 3).data().toString(), QString("Unk"));
    QVERIFY(models.single.isOutlier(0));

    // Four rows means two wells, A1 and A6, with two rows each; A4 is excluded but sits in a Blank
    // group.
    QCOMPARE(models.multi.rowCount(), 4);
    // rowsOf returns the Exclude row first and the Reason row second.
    QList<int> a1 = rowsOf(models.multi, scene.plate, at("A1"));
    QCOMPARE(a1.size(), 2);
    QCOMPARE(models.multi.index(a1.at(0), 0).data(CUserRoles::StatisticRole).toString(), QString("Exclude"));
    QCOMPARE(models.multi.index(a1.at(1), 0).data(CUserRoles::StatisticRole).toString(), QString("Reason"));
    QCOMPARE(checks(models.multi, a1.at(0), 5), QList<int>({2, 2, 0}));
    QCOMPARE(texts(models.multi, a1.at(1), 5), QStringList({"hemolysed", "bubble", ""}));
    // OutlierRole on the Reason row is false for IFN (column 7), because A1 is not excluded for
    // IFN, and true for TNF (column 6).
    QCOMPARE(models.multi.index(a1.at(1), 7).data(CUserRoles::OutlierRole).toBool(), false);
    QCOMPARE(models.multi.index(a1.at(1), 6).data(CUserRoles::OutlierRole).toBool(), true);
    QCOMPARE(models.multi.index(a1.at(1), 6).data(CUserRoles::AnalyteIdRole).toInt(), scene.tnf);
    QVERIFY(rowsOf(models.multi, scene.plate, at("A4")).isEmpty());
    QVERIFY(rowsOf(models.single, scene.plate, at("A4")).isEmpty());
}

// On the full test the single table lists exactly the document's
// exclusions outside Blank groups with their reasons, and the multi table
// one pair of rows for each such well.
void tst_ExcludedWells::rowsMatchTheFullTest()
{
    const QSharedPointer<CTest> test = TestSupport::buildFullTest(*m_environment);
    ExclusionModels models(test);
    const QStringList expected = listedExclusions(*test);
    // Needs at least two exclusions so that the comparison cannot pass on an empty or trivial
    // document.
    QVERIFY(expected.size() >= 2);
    QStringList shown = singleRows(models.single);
    QCOMPARE(shown, expected);
    QSet<QString> wells;
    // section(':', 0, 0) keeps "P/A1", so two analytes of one well, such as "P/A1:IL6=…" and
    // "P/A1:TNF=…", count as a single well.
    for (const QString &mark : expected)
        wells.insert(mark.section(':', 0, 0));
    QCOMPARE(models.multi.rowCount(), 2 * wells.size());
    // Steps by two because each well's Exclude row is immediately followed by its Reason row.
    for (int row = 0; row < models.multi.rowCount(); row += 2) {
        const QModelIndex first = models.multi.index(row, 0);
        // The well behind a row is found through the PlateIdRole and WellLocationRole data of its
        // column 0.
        const CWellData well = test->plateList()
                                   ->find(first.data(CUserRoles::PlateIdRole).toInt())
                                   ->wellAt(first.data(CUserRoles::WellLocationRole).value<CWellLocation>());
        for (int a = 0; a < test->analyteList()->size(); ++a) {
            const int id = test->analyteList()->idAt(a);
            // Column 5 + a assumes analyte columns follow analyteList order; an excluded analyte
            // shows 2 (Checked), any other 0.
            QCOMPARE(models.multi.index(row, 5 + a).data(Qt::CheckStateRole).toInt(),
                     well.isOutlier(id) ? 2 : 0);
            QCOMPARE(models.multi.index(row + 1, 5 + a).data().toString(), well.getOutlierReason(id));
        }
    }
}

// Unticking a single row restores the well for that analyte in one audited
// "Modify Outliers" step and the row leaves; undo brings it back.
void tst_ExcludedWells::untickingASingleRowRestores()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExclusionModels models(scene.test);
    const Snapshot before = snapshot(*scene.test);
    // Row 1 is A1 for TNF.
    QVERIFY(models.single.setData(models.single.index(1, SingleAnalyteExcludedWellsModel::Exclude),
                                  int(Qt::Unchecked), Qt::CheckStateRole));
    settle();
    QCOMPARE(scene.test->undoStack()->count(), 1);
    QCOMPARE(scene.test->undoStack()->text(0), QString("Modify Outliers"));
    // The trail grows by exactly one message for the single "Modify Outliers" command.
    QCOMPARE(scene.test->auditTrail()->messages().size(), before.trail.size() + 1);
    QCOMPARE(singleRows(models.single), QStringList({"P/A1:IL6=hemolysed", "P/A6:IFN=clot"}));
    // A1's Exclude row now reads {2, 0, 0}: only IL6 is still ticked.
    QCOMPARE(checks(models.multi, rowsOf(models.multi, scene.plate, at("A1")).at(0), 5), QList<int>({2, 0, 0}));
    scene.test->undoStack()->undo();
    settle();
    QCOMPARE(singleRows(models.single), QStringList({"P/A1:IL6=hemolysed", "P/A1:TNF=bubble", "P/A6:IFN=clot"}));
    // After undo both the document and the audit trail match the snapshot taken before the edit.
    QCOMPARE(snapshot(*scene.test).document, before.document);
    QCOMPARE(snapshot(*scene.test).trail, before.trail);

    // Partly checked counts as not excluded; ticking a ticked row does nothing.
    QVERIFY(!models.single.setData(models.single.index(0, SingleAnalyteExcludedWellsModel::Exclude),
                                   int(Qt::Checked), Qt::CheckStateRole));
    // PartiallyChecked is accepted as an untick and removes row 0 (A1 for IL6), leaving the TNF
    // and IFN rows.
    QVERIFY(models.single.setData(models.single.index(0, SingleAnalyteExcludedWellsModel::Exclude),
                                  int(Qt::PartiallyChecked), Qt::CheckStateRole));
    settle();
    QCOMPARE(singleRows(models.single), QStringList({"P/A1:TNF=bubble", "P/A6:IFN=clot"}));
    // An invalid index is refused.
    QVERIFY(!models.single.setData(QModelIndex(), int(Qt::Checked), Qt::CheckStateRole));
    // The Location column takes no edits.
    QVERIFY(!models.single.setData(models.single.index(0, 1), "B2"));
}

// Ticking an unticked analyte cell excludes the well for that analyte too;
// unticking the last analyte of a well takes its two rows away.
void tst_ExcludedWells::tickingAMultiCellExcludes()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExclusionModels models(scene.test);
    // Element 0 of rowsOf is A1's Exclude row.
    int exclude = rowsOf(models.multi, scene.plate, at("A1")).at(0);
    QVERIFY(models.multi.setData(models.multi.index(exclude, column(models.multi, "IFN")), int(Qt::Checked),
                                 Qt::CheckStateRole));
    settle();
    QVERIFY(scene.test->plateList()->find(scene.plate)->wellAt(at("A1")).isOutlier(scene.ifn));
    QCOMPARE(scene.test->undoStack()->text(0), QString("Modify Outliers"));
    // Looked up again because the rebuild after the edit may have moved rows.
    exclude = rowsOf(models.multi, scene.plate, at("A1")).at(0);
    QCOMPARE(checks(models.multi, exclude, 5), QList<int>({2, 2, 2}));
    // The single table now has four rows: A1 for IL6, TNF and IFN, and A6 for IFN.
    QCOMPARE(models.single.rowCount(), 4);

    const int a6 = rowsOf(models.multi, scene.plate, at("A6")).at(0);
    // The Plate column cannot be edited.
    QVERIFY(!models.multi.setData(models.multi.index(a6, 0), "Q"));
    // A6 is excluded only for IFN, so unticking it leaves the well with no exclusion and both its
    // rows go, leaving A1's two rows.
    QVERIFY(models.multi.setData(models.multi.index(a6, column(models.multi, "IFN")), int(Qt::Unchecked),
                                 Qt::CheckStateRole));
    settle();
    QVERIFY(rowsOf(models.multi, scene.plate, at("A6")).isEmpty());
    QCOMPARE(models.multi.rowCount(), 2);
}

// Reason edits in both tables: one audited "Change Outlier Reason" step;
// above 100 characters refused, nothing changes.
void tst_ExcludedWells::reasons()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExclusionModels models(scene.test);
    const CPlateData *plate = scene.test->plateList()->find(scene.plate);
    // Row 0 is A1 for IL6.
    QVERIFY(models.single.setData(models.single.index(0, SingleAnalyteExcludedWellsModel::Reason), "lipemic"));
    settle();
    QCOMPARE(plate->wellAt(at("A1")).getOutlierReason(scene.il6), QString("lipemic"));
    QCOMPARE(scene.test->undoStack()->text(0), QString("Change Outlier Reason"));
    // The scene's setup added no audit messages, so one reason edit gives exactly one.
    QCOMPARE(scene.test->auditTrail()->messages().size(), 1);
    // Element 1 of rowsOf is A1's Reason row.
    const int reasonRow = rowsOf(models.multi, scene.plate, at("A1")).at(1);
    QVERIFY(models.multi.setData(models.multi.index(reasonRow, column(models.multi, "TNF")), "foam"));
    settle();
    QCOMPARE(plate->wellAt(at("A1")).getOutlierReason(scene.tnf), QString("foam"));
    const Snapshot before = snapshot(*scene.test);
    // 101 characters is one over the 100-character limit, and the edit is refused in both tables.
    QVERIFY(!models.single.setData(models.single.index(0, SingleAnalyteExcludedWellsModel::Reason),
                                   QString(101, 'r')));
    QVERIFY(!models.multi.setData(models.multi.index(reasonRow, column(models.multi, "IL6")), QString(101, 'r')));
    settle();
    QCOMPARE(snapshot(*scene.test).document, before.document);
    // No command was pushed, and the earlier "lipemic" reason stays in place.
    QCOMPARE(snapshot(*scene.test).commands, before.commands);
    QCOMPARE(models.single.index(0, SingleAnalyteExcludedWellsModel::Reason).data().toString(), QString("lipemic"));
    // The "Exclude" row takes no reason.
    QVERIFY(!models.multi.setData(models.multi.index(reasonRow - 1, column(models.multi, "IL6")), "x"));
}

// multi picks which table is shown, filter is passed to filterValueChanged, and left is the
// expected listedExclusions after Restore All. Filtering the single table by TNF restores only
// A1's TNF exclusion. Filtering the multi table by "Reason" still restores every listed well.
void tst_ExcludedWells::restoreAll_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("single, all") << false << QString() << QStringList();
    QTest::newRow("single, TNF") << false << QString("TNF") << QStringList({"P/A1:IL6=hemolysed", "P/A6:IFN=clot"});
    QTest::newRow("multi, both kinds of row") << true << QString() << QStringList();
    QTest::newRow("multi, reason rows") << true << QString("Reason") << QStringList();
}

// "Restore All" through its action restores what the shown table's filter
// lists, in one "Modify Outliers" step without an audit record; undo
// brings back every exclusion with its reason.
void tst_ExcludedWells::restoreAll()
{
    QFETCH(bool, multi);
    QFETCH(QString, filter);
    QFETCH(QStringList, left);
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExcludedWellsWidget page(scene.test);
    // Watches the page's own proxies for the whole test.
    const std::unique_ptr<Tester> testers[] = {watch(page.singleAnalyteFilter()), watch(page.multiAnalyteFilter())};
    page.show();
    if (multi)
        page.switchToMultiAnalyteView();
    else
        page.switchToSingleAnalyteView();
    // The filter value reaches the proxy of the current view, as pageActions shows for the single
    // view.
    page.filterValueChanged(filter);
    settle();
    const Snapshot before = snapshot(*scene.test);
    QToolBar toolBar;
    page.configureActionBar(&toolBar);
    // Restore All is the last action the page adds to the toolbar.
    QAction *restore = toolBar.actions().constLast();
    QCOMPARE(restore->text(), QString("Restore All"));
    restore->trigger();
    settle();
    QCOMPARE(scene.test->undoStack()->count(), 1);
    QCOMPARE(scene.test->undoStack()->text(0), QString("Modify Outliers"));
    // The trail is unchanged: Restore All writes no audit record.
    QCOMPARE(snapshot(*scene.test).trail, before.trail);
    QCOMPARE(listedExclusions(*scene.test), left);
    // The table not shown rebuilds when asked to (or shown).
    page.singleAnalyteModel()->rebuildScheduler()->flush();
    QCOMPARE(singleRows(*page.singleAnalyteModel()).size(), left.size());
    // The Blank well keeps its exclusion: it was never listed.
    QVERIFY(scene.test->plateList()->find(scene.plate)->wellAt(at("A4")).isOutlier(scene.il6));
    scene.test->undoStack()->undo();
    settle();
    QCOMPARE(snapshot(*scene.test).document, before.document);
    QCOMPARE(listedExclusions(*scene.test),
             QStringList({"P/A1:IL6=hemolysed", "P/A1:TNF=bubble", "P/A6:IFN=clot"}));
    // No settle() is needed here, because listedExclusions reads the document directly, not the
    // tables.
    scene.test->undoStack()->redo();
    QCOMPARE(listedExclusions(*scene.test), left);
}

void tst_ExcludedWells::restoreAllWithNothingToRestore()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExcludedWellsWidget page(scene.test);
    page.show();
    page.switchToSingleAnalyteView();
    // "IL-9" names no analyte in this document, so the single view lists nothing. "Nothing"
    // matches neither statistic, so the multi view lists nothing either.
    page.filterValueChanged("IL-9");
    settle();
    page.on_actionRestore_All_triggered();
    page.switchToMultiAnalyteView();
    page.filterValueChanged("Nothing");
    settle();
    page.on_actionRestore_All_triggered();
    // With nothing listed, neither Restore All pushes a command.
    QCOMPARE(scene.test->undoStack()->count(), 0);

    // A fresh test from makeTest, restored without any settle() or filter.
    QSharedPointer<CTest> empty = m_environment->makeTest();
    ExcludedWellsWidget emptyPage(empty);
    emptyPage.show();
    emptyPage.on_actionRestore_All_triggered();
    QCOMPARE(empty->undoStack()->count(), 0);
}

// A group or analyte rename rebuilds the rows; the multi table keeps the
// analyte's old title.
void tst_ExcludedWells::renamesRebuild()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExclusionModels models(scene.test);
    // Renames group Std to "Standard 1" on the scene plate; row 0 of both tables is A1, which is
    // in Std.
    QVERIFY(scene.test->doCommand(new QRenameGroupCommand(scene.plate, "Std", "Standard 1", scene.test->plateList())));
    settle();
    QCOMPARE(models.single.index(0, 3).data().toString(), QString("Standard 1"));
    QCOMPARE(models.multi.index(0, 3).data().toString(), QString("Standard 1"));
    QVERIFY(scene.test->doCommand(new QRenameDataCommand(scene.il6, "IL6", "IL-6", scene.test->analyteList())));
    settle();
    QCOMPARE(models.single.index(0, 0).data(CUserRoles::AnalyteNameRole).toString(), QString("IL-6"));
    QCOMPARE(models.multi.index(0, 5).data(CUserRoles::AnalyteNameRole).toString(), QString("IL-6"));
    // The header still reads "IL6" even though AnalyteNameRole already gives the new name.
    QCOMPARE(models.multi.headerData(5, Qt::Horizontal).toString(), QString("IL6"));
    // The proxy matches the new name, leaving only A1's IL6 row.
    models.singleProxy.setAnalyteRowFilter("IL-6");
    QCOMPARE(models.singleProxy.rowCount(), 1);
}

// Filtered by "Reason" the multi table shows only reason rows, every
// analyte cell of which is editable, excluded or not.
void tst_ExcludedWells::reasonFilter()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExclusionModels models(scene.test);
    models.multiProxy.setStatisticRowFilter("Reason");
    // One Reason row for each of the two listed wells, A1 and A6.
    QCOMPARE(models.multiProxy.rowCount(), 2);
    for (int row = 0; row < models.multiProxy.rowCount(); ++row) {
        QCOMPARE(models.multiProxy.index(row, 0).data(CUserRoles::StatisticRole).toString(), QString("Reason"));
        // Every analyte cell is editable, including the ones whose analyte is not excluded, such
        // as A6 for IL6. None of them is checkable.
        for (int c = 5; c < models.multiProxy.columnCount(); ++c) {
            const Qt::ItemFlags flags = models.multiProxy.flags(models.multiProxy.index(row, c));
            QVERIFY(flags & Qt::ItemIsEditable);
            QVERIFY(!(flags & Qt::ItemIsUserCheckable));
        }
        // The five fixed columns are never editable.
        for (int c = 0; c < 5; ++c)
            QVERIFY(!(models.multiProxy.flags(models.multiProxy.index(row, c)) & Qt::ItemIsEditable));
    }
    models.multiProxy.setStatisticRowFilter("Exclude");
    QCOMPARE(models.multiProxy.rowCount(), 2);
    // Exclude rows carry checkable analyte cells instead.
    QVERIFY(models.multiProxy.flags(models.multiProxy.index(0, 6)) & Qt::ItemIsUserCheckable);
}

// A report removes columns it does not print: the title and its cells go.
void tst_ExcludedWells::removeColumns()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    SingleAnalyteExcludedWellsModel model(scene.test);
    const std::unique_ptr<Tester> tester = watch(&model);
    // Read before removal to show that Sample ID shifts from column 4 to column 3.
    const QString sampleId = model.index(0, SingleAnalyteExcludedWellsModel::SampleId).data().toString();
    // Removes the Group column (index 3), leaving six columns.
    QVERIFY(model.removeColumns(SingleAnalyteExcludedWellsModel::Group, 1));
    QCOMPARE(headers(model), QStringList({"Plate", "Location", "Well ID", "Sample ID", "Exclude", "Reason"}));
    QCOMPARE(model.index(0, 3).data().toString(), sampleId);
    QCOMPARE(model.index(0, 4).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.index(0, 5).data().toString(), QString("hemolysed"));
    // Index 6 is past the six remaining columns, so the removal is refused.
    QVERIFY(!model.removeColumns(6, 1));
}

// Without permission 102 nothing is checkable or editable, edits push
// nothing and "Restore All" is disabled and does nothing.
void tst_ExcludedWells::withoutPermission()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    // The cast fails unless the test's security policy is the fake one, and QVERIFY stops the test
    // in that case.
    auto *policy = dynamic_cast<TestSupport::FakeSecurityPolicy *>(scene.test->securityPolicy().data());
    QVERIFY(policy);
    policy->setPermission(MARK_OUTLIERS, false);
    ExcludedWellsWidget page(scene.test);
    page.show();
    settle();
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{page.singleAnalyteModel(),
                                                                                page.multiAnalyteModel()}) {
        for (int row = 0; row < model->rowCount(); ++row)
            for (int c = 0; c < model->columnCount(); ++c)
                QVERIFY(!(model->flags(model->index(row, c)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
    }
    // In the single table, column 5 is Exclude and column 6 is Reason.
    QVERIFY(!page.singleAnalyteModel()->setData(page.singleAnalyteModel()->index(0, 5), int(Qt::Unchecked),
                                                Qt::CheckStateRole));
    QVERIFY(!page.singleAnalyteModel()->setData(page.singleAnalyteModel()->index(0, 6), "no"));
    QVERIFY(!page.multiAnalyteModel()->setData(page.multiAnalyteModel()->index(0, 5), int(Qt::Unchecked),
                                               Qt::CheckStateRole));
    QMenu edit;
    page.configureEditMenu(&edit);
    // The last Edit menu action is Restore All, which is disabled.
    QVERIFY(!edit.actions().constLast()->isEnabled());
    page.on_actionRestore_All_triggered();
    // Calling clearOutliers directly pushes nothing either.
    page.singleAnalyteModel()->clearOutliers({page.singleAnalyteModel()->index(0, 5)});
    QCOMPARE(scene.test->undoStack()->count(), 0);
    // All three listed exclusions remain.
    QCOMPARE(listedExclusions(*scene.test).size(), 3);
}

void tst_ExcludedWells::emptyTest()
{
    QSharedPointer<CTest> test = m_environment->makeTest();
    test->analyteList()->add("IL6");
    ExclusionModels models(test);
    QCOMPARE(models.single.rowCount(), 0);
    // The columns exist without rows: seven in the single table, and six in the multi table (five
    // fixed plus IL6).
    QCOMPARE(models.single.columnCount(), 7);
    QCOMPARE(models.multi.rowCount(), 0);
    QCOMPARE(models.multi.columnCount(), 6);
}

void tst_ExcludedWells::pageActions()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExcludedWellsWidget page(scene.test);
    QCOMPARE(page.viewName(), QString("Excluded Wells"));
    QCOMPARE(page.getMultiAnalyteFilterOptions(), QList<QString>({"Exclude", "Reason"}));
    // The page starts in the multi-analyte view.
    QVERIFY(!page.isSingleAnalyteMode());
    QToolBar toolBar;
    toolBar.hide();
    page.configureActionBar(&toolBar);
    // configureActionBar also makes the hidden toolbar visible.
    QVERIFY(!toolBar.isHidden());
    QCOMPARE(toolBar.actions().size(), 1);
    QMenu edit;
    page.configureEditMenu(&edit);
    // The Edit menu gets a separator followed by Restore All.
    QCOMPARE(edit.actions().size(), 2);
    QVERIFY(edit.actions().at(0)->isSeparator());
    QCOMPARE(edit.actions().at(1)->text(), QString("Restore All"));
    QMenu exportMenu;
    page.configureExportMenu(&exportMenu);
    // The Export menu is disabled.
    QVERIFY(!exportMenu.isEnabled());
    page.switchToSingleAnalyteView();
    QVERIFY(page.isSingleAnalyteMode());
    // In the single view the value sets the analyte filter and leaves the multi statistic filter
    // empty.
    page.filterValueChanged("TNF");
    QCOMPARE(page.singleAnalyteFilter()->analyteFilter(), QString("TNF"));
    QCOMPARE(page.multiAnalyteFilter()->statisticFilter(), QString());
}

// On the real page a click on a ticked box restores the well.
void tst_ExcludedWells::pageCheckBox()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    ExcludedWellsWidget page(scene.test);
    // A fixed size keeps the check box column on screen for the click below.
    page.resize(900, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.switchToSingleAnalyteView();
    settle();
    QTableView *view = page.singleAnalyteView();
    int row = -1;
    // The row is found by analyte name because row order comes from the model.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        if (view->model()->index(r, 0).data(CUserRoles::AnalyteNameRole).toString() == "IFN")
            row = r;
    }
    QVERIFY(row >= 0);
    const QModelIndex box = view->model()->index(row, SingleAnalyteExcludedWellsModel::Exclude);
    // checkBoxCenter gives the point of the box within the viewport.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, TestSupport::checkBoxCenter(view, box));
    settle();
    QVERIFY(!scene.test->plateList()->find(scene.plate)->wellAt(at("A6")).isOutlier(scene.ifn));
    // Three rows drop to two once A6's IFN exclusion is gone.
    QCOMPARE(view->model()->rowCount(), 2);
}

// A well edit while the tab is hidden rebuilds none of its models; showing
// the tab rebuilds the shown table's model once, equal to a fresh one.
void tst_ExcludedWells::hiddenTabRebuildsLazily()
{
    const ExclusionScene scene = makeExclusionScene(*m_environment);
    // "Other" is added first, so it is the current tab and the page stays hidden.
    QTabWidget tabs;
    auto *other = new QWidget;
    tabs.addTab(other, "Other");
    // addTab reparents the page, so the tab widget deletes it.
    auto *page = new ExcludedWellsWidget(scene.test);
    tabs.addTab(page, "Excluded Wells");
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QSignalSpy singleResets(page->singleAnalyteModel(), &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(page->multiAnalyteModel(), &QAbstractItemModel::modelReset);
    // Two edits while hidden: the IFN reason at A6 and the IL6 reason at A1.
    QVERIFY(scene.test->doCommand(
        new QSetOutlierReasonCommand(scene.plate, at("A6"), "late", scene.test->plateList(), scene.ifn)));
    QVERIFY(scene.test->doCommand(
        new QSetOutlierReasonCommand(scene.plate, at("A1"), "later", scene.test->plateList(), scene.il6)));
    settle();
    // Neither model resets while the tab is hidden.
    QCOMPARE(singleResets.size(), 0);
    QCOMPARE(multiResets.size(), 0);
    tabs.setCurrentWidget(page);
    settle();
    // Showing the page resets the multi model, its default view, once for both edits.
    QCOMPARE(multiResets.size(), 1);
    // The single model is not shown yet, so it stays unreset.
    QCOMPARE(singleResets.size(), 0);
    MultiAnalyteExcludedWellsModel freshMulti(scene.test);
    // The rebuilt rows must equal those of a model built fresh from the same document.
    QCOMPARE(RawDataScene::cells(*page->multiAnalyteModel()), RawDataScene::cells(freshMulti));
    page->switchToSingleAnalyteView();
    settle();
    // Switching views rebuilds the single model, once.
    QCOMPARE(singleResets.size(), 1);
    SingleAnalyteExcludedWellsModel freshSingle(scene.test);
    QCOMPARE(RawDataScene::cells(*page->singleAnalyteModel()), RawDataScene::cells(freshSingle));
}

QUORIN_TEST_SUITE(tst_ExcludedWells)
#include "tst_excludedwells.moc"
