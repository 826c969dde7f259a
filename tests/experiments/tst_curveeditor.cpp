// The "Curve Editor" panel of an experiment page, built as the analysis area
// builds it and driven through its widgets: curve selection, fit edits in
// both tables, the copy actions, colours, the optimise dialog, the panel's
// permission and lifetime rules, and its lazy table rebuilds.

#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CCurveFitMap.h"
#include "CExperimentCurveItem.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "ColorPickerWidget.h"
#include "CurveEditorPanel.h"
#include "CurveFitEditor.h"
#include "DocumentDump.h"
#include "ExperimentPermissions.h"
#include "ExperimentScene.h"
#include "FakeSecurityPolicy.h"
#include "MultiAnalyteCurveDataModel.h"
#include "OptimizeOptionsDialog.h"
#include "PlateExperimentStackedWidget.h"
#include "QAddStandardCurveCommand.h"
#include "QAuditTrail.h"
#include "QAutoFitCurveCommand.h"
#include "QOptimizeCurveFitCommand.h"
#include "QOptimizeOutliersCommand.h"
#include "QRemoveExperimentCommand.h"
#include "QRemoveStandardCurveCommand.h"
#include "QSelectOutliersCommand.h"
#include "QStandardCurveTableWidget.h"
#include "QStandardCurveTreeModel.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteCurveDataModel.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

using ExperimentScene::experimentId;
using ExperimentScene::Scene;
using ExperimentScene::Snapshot;

namespace {

// Builds a CurveEditorPanel over an ExperimentScene document and drives it as a user would,
// through its curve tree, its two fit tables, its copy actions and buttons, its colour picker and
// its optimise dialog. Each test then compares the document, the undo stack texts and the audit
// trail with expected states, usually after ExperimentScene::settle has let queued work run.
// Several tests also undo, and sometimes redo, to check that the document returns to its snapshot.
// The helpers in the anonymous namespace read curve text, fits and undo texts from a CTest.
// curvesWithFits computes an expected curves text on a copy, so the real document stays as it is.
// FIT_ROW, VALUE_COLUMN and FIT_COLUMN locate the fit cell in the single-analyte table, at row
// FIT_ROW and column VALUE_COLUMN, and in the multi-analyte table, at one row per analyte and
// column FIT_COLUMN.
const int FIT_ROW = 1;
// Value column of the single-analyte table: row 0 reads the selected curve's standard name, and
// row FIT_ROW reads its fit for the current analyte.
const int VALUE_COLUMN = 1;
// Fit column of the multi-analyte table, where row n belongs to analyte n. Column 0 holds the
// analyte name, as builtAsTheAreaBuildsIt checks.
const int FIT_COLUMN = 1;

// Renders every curve of the named experiment as TestSupport::curvesText does. The experiment must
// exist, because the result of find is dereferenced directly.
QString curvesOf(const CTest &test, const QString &experiment)
{
    return TestSupport::curvesText(*test.experimentList()->find(experimentId(test, experiment)));
}

// The curves text an experiment reads after its curves took the given fit
// maps, built on a copy of the experiment as it stands.
QString curvesWithFits(const CTest &test, const QString &experiment, const QMap<int, CCurveFitMap> &fits)
{
    // Works on a copy, so the expected text can be built before the action under test without
    // changing the document that action will run on.
    CExperimentData copy(*test.experimentList()->find(experimentId(test, experiment)));
    // The curve list is taken before any replacement, so each key keeps the standard name it had.
    // Keys are positions in orderedStandards and must be in range, because at() is used.
    const QList<CExperimentCurveItem> curves = copy.orderedStandards();
    for (auto it = fits.cbegin(); it != fits.cend(); ++it)
        copy.replaceStandardCurve(it.key(), curves.at(it.key()).standardName(), it.value(),
                                  copy.colorForStandardCurve(it.key()), true);
    // For example, a map holding only key 1 changes curve 1 of the copy and leaves curves 0 and 2
    // as stored, so a full-text comparison also shows that no other curve moved.
    return TestSupport::curvesText(copy);
}

// Returns the fit map of the curve at position curve in orderedStandards, read as the document
// stands at call time. It comes back as a value, so callers can edit it freely before storing it
// with replaceStandardCurve.
CCurveFitMap fitOf(const CTest &test, const QString &experiment, int curve)
{
    return test.experimentList()->find(experimentId(test, experiment))->orderedStandards().at(curve).fit();
}

// Walks count() rather than index(), so commands that were undone but not yet replaced still
// appear. Their order is the push order, oldest first.
QStringList undoTexts(const CTest &test)
{
    // Comparing against a one-element list asserts both the text and that exactly one step was
    // pushed.
    QStringList texts;
    const QUndoStack *stack = test.undoStack();
    for (int i = 0; i < stack->count(); ++i)
        texts << stack->text(i);
    return texts;
}

} // namespace

// A Qt Test object whose private slots run as test functions. Each *_data slot supplies rows to
// the function of the same name. Every function builds its own scene and panel, while
// m_environment is shared for the whole run.
class tst_CurveEditor : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test after each test function.
    void cleanup();
    void builtAsTheAreaBuildsIt();
    void startAreaUntilACurveIsDropped();
    void groupsDroppedOnTheCurveTree_data();
    void groupsDroppedOnTheCurveTree();
    void curveSelection_data();
    void curveSelection();
    void clearedSelectionSelectsTheFirstCurveOnce();
    void viewSwitchesAndFilter();
    void fitPickedInATable_data();
    void fitPickedInATable();
    void openingAnEditorCommitsNothing_data();
    void openingAnEditorCommitsNothing();
    void fitMenuOffersTheCopyActions_data();
    void fitMenuOffersTheCopyActions();
    void copyFit_data();
    void copyFit();
    void copyFitNeedsASelectedFit_data();
    void copyFitNeedsASelectedFit();
    void colourPicks();
    void optimise_data();
    void optimise();
    void optimiseWithoutOutlierPermission_data();
    void optimiseWithoutOutlierPermission();
    void experimentRemovedWhileShown();
    void hiddenPanelRebuildsWhenShown_data();
    void hiddenPanelRebuildsWhenShown();

private:
    // Passed to every ExperimentScene::make call, so all scenes, including the second reference
    // scene in optimise, are built from the same environment.
    TestSupport::TestEnvironment m_environment;
};

// Delivers DeferredDelete events after each function, so objects queued with deleteLater, such as
// a page removed by its area, are destroyed before the next function builds its scene.
void tst_CurveEditor::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Checks the panel right after construction on E1: its wiring, the initial selection and table
// contents, the icons, and the fact that building it changed nothing in the document.
void tst_CurveEditor::builtAsTheAreaBuildsIt()
{
    // Each test works on a fresh scene, so no undo step or audit record carries over from another
    // function.
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    // Building the panel can record a test failure. Stopping here keeps the checks below from
    // reading a half-built panel.
    QVERIFY(!QTest::currentTestFailed());

    QCOMPARE(panel.toolBox()->itemText(panel.toolBox()->indexOf(panel.editor)), QStringLiteral("Curve Editor"));
    // The curve tree model is parented to the page, so it is deleted together with the page.
    QCOMPARE(panel.editor->curveModel()->parent(), panel.page.data());
    QCOMPARE(panel.tree->model(), panel.editor->curveModel());
    QCOMPARE(panel.shownPage()->objectName(), QStringLiteral("m_curveEditor"));
    // The multi-analyte table is the default view. isSingleAnalyteView must agree with the table
    // that is shown.
    QCOMPARE(panel.shownTable()->objectName(), QStringLiteral("m_multiAnalytePage"));
    QVERIFY(!panel.editor->isSingleAnalyteView());

    // The first curve is selected and both tables show it.
    QCOMPARE(panel.tree->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(panel.tree->selectionModel()->selectedRows().first().row(), 0);
    QCOMPARE(panel.editor->curveIndex(), 0);
    QCOMPARE(panel.editor->analyteId(), scene.test->analyteList()->ids().first());
    // One row per analyte of the scene: two rows, with the first naming the first analyte.
    QCOMPARE(panel.multi->model()->rowCount(), 2);
    QCOMPARE(panel.multi->model()->index(0, 0).data().toString(), scene.test->analyteList()->currentNames().first());
    QCOMPARE(panel.multiFit(0), QStringLiteral("4PL"));
    // Row 0 of the single table names the standard of the selected curve.
    QCOMPARE(panel.single->model()->index(0, VALUE_COLUMN).data().toString(), QStringLiteral("Std A"));
    QCOMPARE(panel.singleFit(), QStringLiteral("4PL"));
    // The selected curve's row is expanded, so its sample groups are visible.
    QVERIFY(panel.tree->isExpanded(panel.editor->curveModel()->index(0, 0)));

    // No icon of the panel is missing.
    for (const char *name : {"actionSet_for_All_Analytes", "actionSet_for_All_Curves"})
        QVERIFY2(!panel.action(name)->icon().isNull(), name);
    for (const char *name : {"m_singleOptimizeButton", "m_singleSetAllAnalytesButton", "m_singleSetAllCurvesButton",
                             "m_multiOptimizeButton"})
        QVERIFY2(!panel.button(name)->icon().isNull(), name);
    // The optimise dialog already exists after construction, even though it has never been shown.
    QVERIFY(!panel.editor->optimizeDialog()->windowIcon().isNull());
    QVERIFY(!panel.toolBox()->itemIcon(panel.toolBox()->indexOf(panel.editor)).isNull());

    // Building the panel changed nothing.
    QCOMPARE(scene.test->undoStack()->count(), 0);
    QVERIFY(TestSupport::trailText(*scene.test->auditTrail()).isEmpty());
}

// An experiment without curves shows the start page. A standard group dropped there adds the first
// curve, and undoing that step brings the start page back.
void tst_CurveEditor::startAreaUntilACurveIsDropped()
{
    Scene scene = ExperimentScene::make(m_environment);
    scene.test->experimentList()->add(QStringLiteral("Empty"));
    // Clearing the stack removes the step that added the experiment, so later counts and the undo
    // see only the steps the panel makes.
    scene.test->undoStack()->clear();
    CurveEditorPanel panel(scene.test, QStringLiteral("Empty"));
    QVERIFY(!QTest::currentTestFailed());

    // With no curve to edit, the stacked widget shows the start page instead of the editor page.
    QCOMPARE(panel.shownPage()->objectName(), QStringLiteral("m_startHere"));
    const auto *hint = panel.editor->findChild<QTextEdit *>(QStringLiteral("m_startHereText"));
    QVERIFY(hint->isVisible());
    QVERIFY(hint->toPlainText().contains(
        QStringLiteral("Drag a standard group from a plate and drop it here to add a standard curve to this experiment.")));
    QCOMPARE(panel.multi->model()->rowCount(), 0);
    QVERIFY(panel.singleFit().isEmpty());

    // The copy and optimise actions act as on an experiment without curves.
    panel.action("actionSet_for_All_Analytes")->trigger();
    panel.action("actionSet_for_All_Curves")->trigger();
    panel.button("m_multiOptimizeButton")->click();
    QVERIFY(!panel.editor->optimizeDialog()->isVisible());
    QCOMPARE(scene.test->undoStack()->count(), 0);

    // A standard group dropped on the start area becomes the first curve.
    QWidget *area = panel.shownPage();
    // The drag events only borrow the mime data, so the test keeps ownership and frees it on scope
    // exit.
    std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag(QByteArrayLiteral("Std B")));
    const QPoint centre = area->rect().center();
    // The page must accept the drag-enter first, the way a real drag reaches the drop only after
    // an accepted enter.
    QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(centre), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    // Lets queued work run, including the page switch and the table rebuilds that follow the new
    // curve.
    ExperimentScene::settle();

    // The drop produces exactly one "Add Standard Curve" step.
    QCOMPARE(undoTexts(*scene.test), QStringList{QStringLiteral("Add Standard Curve")});
    QCOMPARE(panel.shownPage()->objectName(), QStringLiteral("m_curveEditor"));
    QCOMPARE(panel.tree->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(panel.editor->curveIndex(), 0);
    QCOMPARE(panel.single->model()->index(0, VALUE_COLUMN).data().toString(), QStringLiteral("Std B"));
    QCOMPARE(panel.multi->model()->rowCount(), 2);

    // Undo takes the curve and the editor away again.
    scene.test->undoStack()->undo();
    ExperimentScene::settle();
    QCOMPARE(panel.shownPage()->objectName(), QStringLiteral("m_startHere"));
    QCOMPARE(panel.multi->model()->rowCount(), 0);
}

// Table columns: path is the tree row dropped on, where an empty path means the empty area below
// the rows; column is the cell of that row that is hit; upperQuarter aims at the row's top quarter
// instead of its centre; group is the dragged plate group; pathsAfter is the expected tree; record
// is the expected audit line, left empty when the drop must be refused.
void tst_CurveEditor::groupsDroppedOnTheCurveTree_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("upperQuarter");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QStringList>("pathsAfter");
    QTest::addColumn<QString>("record");

    // E1's tree before any drop: curve Std A with the sample groups Std A and Unk.
    const QStringList unchanged{"Std A", "Std A/Std A", "Std A/Unk"};
    const QStringList withControl = QStringList(unchanged) << "Std A/Ctl";
    // Audit record of adding Ctl to curve Std A: experiment, step name, then the group list before
    // and after.
    const QString controlAdded = QStringLiteral("E1 | Add Sample Group - Std A | QString:Std A, Unk | "
                                                "QString:Std A, Unk, Ctl");
    // Dropping on any of the three cells of a curve row adds the group to that curve.
    QTest::newRow("on a curve's name") << "Std A" << 0 << false << QByteArray("Ctl") << withControl << controlAdded;
    QTest::newRow("on a curve's colour") << "Std A" << 1 << false << QByteArray("Ctl") << withControl << controlAdded;
    QTest::newRow("on a curve's check box") << "Std A" << 2 << false << QByteArray("Ctl") << withControl
                                            << controlAdded;
    // A standard group dropped on a curve joins it as a sample group. It does not become a new
    // curve.
    QTest::newRow("a standard group on a curve") << "Std A" << 0 << false << QByteArray("Std B")
                                                 << (QStringList(unchanged) << "Std A/Std B")
                                                 << QStringLiteral("E1 | Add Sample Group - Std A | QString:Std A, Unk "
                                                                   "| QString:Std A, Unk, Std B");
    // Unk is already in the curve's list, so the drop is refused and nothing changes.
    QTest::newRow("a group the curve lists") << "Std A" << 0 << false << QByteArray("Unk") << unchanged << QString();
    // Sample-group rows refuse drops, both at their centre and in their upper quarter.
    QTest::newRow("on a sample group") << "Std A/Std A" << 0 << false << QByteArray("Ctl") << unchanged << QString();
    QTest::newRow("between two sample groups") << "Std A/Unk" << 0 << true << QByteArray("Ctl") << unchanged
                                               << QString();
    // A group name that the test's plates do not know is refused.
    QTest::newRow("no group of the test") << "Std A" << 0 << false << QByteArray("Nowhere") << unchanged << QString();
    // Only a drop on the empty area makes a new curve, named after the group and listing it as its
    // own sample group. The record shows "---" as its earlier value.
    QTest::newRow("a standard group on the empty area")
        << "" << 0 << false << QByteArray("Std B") << (QStringList(unchanged) << "Std B" << "Std B/Std B")
        << QStringLiteral("E1 | Add Standard Curve | QString:--- | QString:Std B");
}

// A plate group dragged from the plate list and dropped on the tree of the
// curve editor, at the rectangle of a row as a user's drop arrives there.
void tst_CurveEditor::groupsDroppedOnTheCurveTree()
{
    QFETCH(QString, path);
    QFETCH(int, column);
    QFETCH(bool, upperQuarter);
    QFETCH(QByteArray, group);
    QFETCH(QStringList, pathsAfter);
    QFETCH(QString, record);

    Scene scene = ExperimentScene::make(m_environment);
    CTest &test = *scene.test;
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    QStandardCurveTreeModel *model = panel.editor->curveModel();
    QCOMPARE(TestSupport::treePaths(*model), (QStringList{"Std A", "Std A/Std A", "Std A/Unk"}));
    const Snapshot before = ExperimentScene::snapshot(test);

    // The drop point is in viewport coordinates, which is what visualRect and indexAt use.
    QPoint point;
    if (path.isEmpty()) {
        const QModelIndex last = TestSupport::indexAtPath(*model, QStringLiteral("Std A/Unk"));
        // A point 20 pixels below the last row, checked to hit no index, stands for the tree's
        // empty area.
        point = QPoint(panel.tree->visualRect(last).center().x(), panel.tree->visualRect(last).bottom() + 20);
        QVERIFY(!panel.tree->indexAt(point).isValid());
    } else {
        const QModelIndex row = TestSupport::indexAtPath(*model, path);
        QVERIFY(row.isValid());
        const QRect rect = panel.tree->visualRect(row.siblingAtColumn(column));
        QVERIFY(rect.isValid());
        // Aims at the row's top quarter for the upperQuarter case and at the centre for all other
        // rows.
        point = upperQuarter ? QPoint(rect.center().x(), rect.top() + rect.height() / 4) : rect.center();
    }
    std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag(group));
    QWidget *viewport = panel.tree->viewport();
    // Sends enter, move and drop as a real drag delivers them. Acceptance is read from the move
    // and drop events afterwards.
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    ExperimentScene::settle();

    QCOMPARE(TestSupport::treePaths(*model), pathsAfter);
    // A non-empty expected record marks a drop that must be taken. Move and drop must both agree
    // with that.
    const bool added = !record.isEmpty();
    QCOMPARE(move.isAccepted(), added);
    QCOMPARE(drop.isAccepted(), added);
    // A refused drop must leave the document, the trail and the undo stack untouched.
    if (!added) {
        QCOMPARE(ExperimentScene::snapshot(test).document, before.document);
        QCOMPARE(ExperimentScene::snapshot(test).trail, before.trail);
        QCOMPARE(test.undoStack()->count(), 0);
        return;
    }
    // The undo text depends on where the drop landed: the empty area adds a curve, and any other
    // accepted drop adds a sample group.
    const QString text = path.isEmpty() ? QStringLiteral("Add Standard Curve") : QStringLiteral("Add Sample Group");
    QCOMPARE(undoTexts(test), QStringList{text});
    // The trail gains exactly the expected record, after all the earlier records.
    QCOMPARE(ExperimentScene::snapshot(test).trail, QStringList(before.trail) << record);
    const CExperimentData *experiment = test.experimentList()->find(experimentId(test, QStringLiteral("E1")));
    if (!path.isEmpty()) {
        // The new sample group takes the display colour of its group type.
        const QString name = QString::fromUtf8(group);
        QVERIFY(experiment->sampleGroups(0).contains(name));
        QCOMPARE(experiment->colorForSampleGroup(0, name),
                 CGroupData::colorForType(test.plateList()->groupType(name)));
    }

    // One undo must restore the document, the trail and the tree to their state before the drop.
    test.undoStack()->undo();
    ExperimentScene::settle();
    QCOMPARE(ExperimentScene::snapshot(test).document, before.document);
    QCOMPARE(ExperimentScene::snapshot(test).trail, before.trail);
    QCOMPARE(TestSupport::treePaths(*model), (QStringList{"Std A", "Std A/Std A", "Std A/Unk"}));
}

// Table columns: select is the tree path to select, and removeCurve is the curve to remove
// afterwards (-1 means none, -2 means both). curveIndex, standard and page are the expected state
// after that.
void tst_CurveEditor::curveSelection_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("removeCurve");
    QTest::addColumn<int>("curveIndex");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("page");

    // E2 holds the curves Std A and Std B.
    QTest::newRow("second curve") << "Std B" << -1 << 1 << "Std B"
                                  << "m_curveEditor";
    // Selecting a sample-group row edits the curve that owns it.
    QTest::newRow("sample group shows its curve") << "Std B/Std B" << -1 << 1 << "Std B"
                                                  << "m_curveEditor";
    // Removing the selected Std B moves the selection to the first curve.
    QTest::newRow("selected curve removed: first selected") << "Std B" << 1 << 0 << "Std A"
                                                             << "m_curveEditor";
    // Removing curve 0 while it is selected leaves Std B at index 0, and the panel shows it.
    QTest::newRow("first curve removed while selected") << "Std A" << 0 << 0 << "Std B"
                                                         << "m_curveEditor";
    // With every curve gone the start page returns, and the standard cell reads empty.
    QTest::newRow("every curve removed: start area") << "Std A" << -2 << 0 << ""
                                                      << "m_startHere";
}

void tst_CurveEditor::curveSelection()
{
    QFETCH(QString, select);
    QFETCH(int, removeCurve);
    QFETCH(int, curveIndex);
    QFETCH(QString, standard);
    QFETCH(QString, page);

    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E2"));
    QVERIFY(!QTest::currentTestFailed());
    panel.selectTreeRow(select);
    ExperimentScene::settle();

    const int experiment = experimentId(*scene.test, QStringLiteral("E2"));
    // Curve 1 is removed first, so that index 0 still names Std A when the second command runs.
    if (removeCurve == -2) {
        scene.test->doCommand(new QRemoveStandardCurveCommand(experiment, scene.test->experimentList(), 1));
        scene.test->doCommand(new QRemoveStandardCurveCommand(experiment, scene.test->experimentList(), 0));
    } else if (removeCurve >= 0) {
        scene.test->doCommand(new QRemoveStandardCurveCommand(experiment, scene.test->experimentList(), removeCurve));
    }
    ExperimentScene::settle();

    QCOMPARE(panel.shownPage()->objectName(), page);
    QCOMPARE(panel.editor->curveIndex(), curveIndex);
    QCOMPARE(panel.single->model()->index(0, VALUE_COLUMN).data().toString(), standard);
    // The multi table empties when no curve is left. Otherwise it keeps its two analyte rows.
    QCOMPARE(panel.multi->model()->rowCount(), standard.isEmpty() ? 0 : 2);
    if (!standard.isEmpty()) {
        const QModelIndexList rows = panel.tree->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        // The selected row may be a sample group, so its parent is used. For example, selecting
        // Std B/Std B gives the parent row Std B.
        const QModelIndex curveRow = rows.first().parent().isValid() ? rows.first().parent() : rows.first();
        QCOMPARE(curveRow.data().toString(), standard);
    }
}

// Clearing the tree selection makes the panel select the first curve again. The tables rebuild
// once even though the selection slot re-enters.
void tst_CurveEditor::clearedSelectionSelectsTheFirstCurveOnce()
{
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E2"));
    QVERIFY(!QTest::currentTestFailed());
    panel.selectTreeRow(QStringLiteral("Std B"));
    ExperimentScene::settle();
    QCOMPARE(panel.editor->curveIndex(), 1);

    // Selecting the first curve from the selection slot re-enters it; the
    // tables still rebuild once.
    QSignalSpy resets(panel.editor->multiAnalyteModel(), &QAbstractItemModel::modelReset);
    panel.tree->selectionModel()->clearSelection();
    // Checked without settle: clearing the selection and the resulting rebuild happen
    // synchronously here.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(panel.editor->curveIndex(), 0);
    const QModelIndexList rows = panel.tree->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data().toString(), QStringLiteral("Std A"));
    QCOMPARE(panel.single->model()->index(0, VALUE_COLUMN).data().toString(), QStringLiteral("Std A"));
}

// Switches between the two tables and moves the single table's analyte filter through valid and
// invalid names. None of this pushes a command.
void tst_CurveEditor::viewSwitchesAndFilter()
{
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    const QList<int> analytes = scene.test->analyteList()->ids();
    const QStringList names = scene.test->analyteList()->currentNames();

    panel.editor->switchToSingleAnalyteView();
    QCOMPARE(panel.shownTable()->objectName(), QStringLiteral("m_singleAnalytePage"));
    QVERIFY(panel.editor->isSingleAnalyteView());

    // The filter value picks the analyte by name. For example, the second name gives the second id
    // of the analyte list.
    panel.editor->filterValueChanged(names.at(1));
    QCOMPARE(panel.editor->analyteId(), analytes.at(1));
    QCOMPARE(panel.singleFit(), QStringLiteral("4PL"));

    // A value that names no analyte leaves the values empty; a name brings
    // them back. Names compare whole and case-sensitively.
    for (const QString &stranger : {QStringLiteral("nobody"), names.at(1).toLower() + QStringLiteral("x"),
                                    QString()}) {
        panel.editor->filterValueChanged(stranger);
        // An unmatched filter sets the analyte id to -1. The table keeps its nine rows, but the
        // fit cell has no value.
        QCOMPARE(panel.editor->analyteId(), -1);
        QVERIFY(!panel.single->model()->index(FIT_ROW, VALUE_COLUMN).data().isValid());
        QCOMPARE(panel.single->model()->rowCount(), 9);
    }
    // A valid name brings the values back, including the standard name in row 0.
    panel.editor->filterValueChanged(names.at(0));
    QCOMPARE(panel.editor->analyteId(), analytes.at(0));
    QCOMPARE(panel.single->model()->index(0, VALUE_COLUMN).data().toString(), QStringLiteral("Std A"));

    panel.editor->switchToMultiAnalyteView();
    QCOMPARE(panel.shownTable()->objectName(), QStringLiteral("m_multiAnalytePage"));
    QVERIFY(!panel.editor->isSingleAnalyteView());
    // Switching views and filtering are display changes only.
    QCOMPARE(scene.test->undoStack()->count(), 0);
}

// Table columns: singleView picks the table, analytePosition is the analyte's place in the list,
// fit is the combo text to pick, and option is the expected stored fit. An option of -1 means the
// pick repeats the stored 4PL and must change nothing.
void tst_CurveEditor::fitPickedInATable_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<int>("analytePosition");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<int>("option");

    // Cases cover both tables and both analytes with different fits, including single-view cases
    // on each analyte.
    QTest::newRow("single, Robust 4PL") << true << 1 << "Robust 4PL" << int(CCurveFit::Robust4PL);
    QTest::newRow("single, Cubic Spline") << true << 0 << "Cubic Spline" << int(CCurveFit::CubicSpline);
    QTest::newRow("multi, Robust 4PL") << false << 1 << "Robust 4PL" << int(CCurveFit::Robust4PL);
    QTest::newRow("multi, 5PL") << false << 0 << "5PL" << int(CCurveFit::FivePL);
    // Picking the fit that is already stored must push no step.
    QTest::newRow("single, same fit again") << true << 0 << "4PL" << -1;
    QTest::newRow("multi, same fit again") << false << 1 << "4PL" << -1;
}

void tst_CurveEditor::fitPickedInATable()
{
    QFETCH(bool, singleView);
    QFETCH(int, analytePosition);
    QFETCH(QString, fit);
    QFETCH(int, option);

    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    // The analyte whose fit the pick should change. In the single view the filter below selects
    // the same analyte by name.
    const int analyte = scene.test->analyteList()->idAt(analytePosition);
    QTableView *view = panel.multi;
    // The multi table's cell is the analyte's row in the fit column. The single view uses the
    // fixed fit cell once the filter has chosen the analyte.
    QModelIndex cell = panel.multi->model()->index(analytePosition, FIT_COLUMN);
    if (singleView) {
        panel.editor->switchToSingleAnalyteView();
        panel.editor->filterValueChanged(scene.test->analyteList()->currentNames().at(analytePosition));
        view = panel.single;
        cell = panel.single->model()->index(FIT_ROW, VALUE_COLUMN);
    }
    const Snapshot before = ExperimentScene::snapshot(*scene.test);
    // Curve 0 is Std A, the curve selected when the panel is built, so this is the map the pick
    // edits.
    const CCurveFitMap oldFit = fitOf(*scene.test, QStringLiteral("E1"), 0);

    // Opens the delegate editor on the cell. The combo must start on the stored 4PL.
    CurveFitEditor *editor = panel.openFitEditor(view, cell);
    QVERIFY(editor);
    auto *combo = editor->findChild<QComboBox *>();
    QCOMPARE(combo->currentText(), QStringLiteral("4PL"));
    // pickInPopup chooses the fit through the combo's popup. The failure check after it stops the
    // test if that choice failed.
    pickInPopup(combo, fit);
    QVERIFY(!QTest::currentTestFailed());
    ExperimentScene::settle();
    // Committing the pick closes the editor, so no CurveFitEditor is left open on the view.
    QVERIFY(!CurveEditorPanel::openEditor<CurveFitEditor>(view));

    if (option < 0) {
        QCOMPARE(ExperimentScene::snapshot(*scene.test).document, before.document);
        QCOMPARE(scene.test->undoStack()->count(), 0);
        QVERIFY(TestSupport::trailText(*scene.test->auditTrail()).isEmpty());
        return;
    }
    // Only the picked analyte's entry changes. For example, Robust 4PL at position 1 leaves
    // analyte 0 on 4PL.
    CCurveFitMap expected = oldFit;
    expected.setCurveFit(analyte, CCurveFit::FitOption(option));
    QCOMPARE(TestSupport::fitText(fitOf(*scene.test, QStringLiteral("E1"), 0)), TestSupport::fitText(expected));
    // Comparing the full curves text also proves that the curve's name and colour kept their
    // values.
    QCOMPARE(curvesOf(*scene.test, QStringLiteral("E1")),
             curvesWithFits(*scene.test, QStringLiteral("E1"), {{0, expected}}));
    // One "Change Curve Parameters" step and one audit record per pick.
    QCOMPARE(undoTexts(*scene.test), QStringList{QStringLiteral("Change Curve Parameters")});
    QCOMPARE(TestSupport::trailText(*scene.test->auditTrail()).size(), 1);
    QCOMPARE(singleView ? panel.singleFit() : panel.multiFit(analytePosition), fit);

    // Undo must restore the document and also take the audit record back, so the trail ends empty.
    scene.test->undoStack()->undo();
    ExperimentScene::settle();
    const Snapshot undone = ExperimentScene::snapshot(*scene.test);
    QCOMPARE(undone.document, before.document);
    QVERIFY(undone.trail.isEmpty());
    QCOMPARE(singleView ? panel.singleFit() : panel.multiFit(analytePosition), QStringLiteral("4PL"));

    // Redo applies the same fit again and writes one record again.
    scene.test->undoStack()->redo();
    ExperimentScene::settle();
    QCOMPARE(TestSupport::fitText(fitOf(*scene.test, QStringLiteral("E1"), 0)), TestSupport::fitText(expected));
    QCOMPARE(TestSupport::trailText(*scene.test->auditTrail()).size(), 1);
}

// Table columns: storedFit is written into the document before the panel is built, and shown is
// the text the editor must open on. For the two-component fits the combo opens on 4PL.
void tst_CurveEditor::openingAnEditorCommitsNothing_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<int>("storedFit");
    QTest::addColumn<QString>("shown");

    QTest::newRow("single, robust") << true << int(CCurveFit::Robust5PL) << "Robust 5PL";
    QTest::newRow("multi, robust") << false << int(CCurveFit::Robust5PL) << "Robust 5PL";
    QTest::newRow("single, two-component opens on 4PL") << true << int(CCurveFit::TwoComponent5PL) << "4PL";
    QTest::newRow("multi, two-component opens on 4PL") << false << int(CCurveFit::TwoComponent4PL) << "4PL";
}

void tst_CurveEditor::openingAnEditorCommitsNothing()
{
    QFETCH(bool, singleView);
    QFETCH(int, storedFit);
    QFETCH(QString, shown);

    Scene scene = ExperimentScene::make(m_environment);
    const int experiment = experimentId(*scene.test, QStringLiteral("E1"));
    const int analyte = scene.test->analyteList()->ids().first();
    // Stores the fit for the first analyte directly through the experiment list, then clears the
    // stack, so the panel starts on a document with this fit and no undo history.
    CCurveFitMap fit = fitOf(*scene.test, QStringLiteral("E1"), 0);
    fit.setCurveFit(analyte, CCurveFit::FitOption(storedFit));
    const CExperimentData *data = scene.test->experimentList()->find(experiment);
    scene.test->experimentList()->replaceStandardCurve(experiment, 0, QStringLiteral("Std A"), fit,
                                                       data->colorForStandardCurve(0), true);
    scene.test->undoStack()->clear();

    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    QTableView *view = panel.multi;
    QModelIndex cell = panel.multi->model()->index(0, FIT_COLUMN);
    if (singleView) {
        panel.editor->switchToSingleAnalyteView();
        view = panel.single;
        cell = panel.single->model()->index(FIT_ROW, VALUE_COLUMN);
    }
    const Snapshot before = ExperimentScene::snapshot(*scene.test);
    // Spies on the delegate of the edited cell, so any commitData emitted by merely opening the
    // editor is counted.
    QSignalSpy commits(view->itemDelegateForIndex(cell), &QAbstractItemDelegate::commitData);

    CurveFitEditor *editor = panel.openFitEditor(view, cell);
    QVERIFY(editor);
    // For a two-component fit the combo shows 4PL, but that display value must not be written
    // back.
    QCOMPARE(editor->findChild<QComboBox *>()->currentText(), shown);
    ExperimentScene::settle();
    // After queued events have run, the same editor is still open, which shows that nothing closed
    // or committed it.
    QCOMPARE(CurveEditorPanel::openEditor<CurveFitEditor>(view), editor);
    QCOMPARE(commits.count(), 0);
    const Snapshot after = ExperimentScene::snapshot(*scene.test);
    QCOMPARE(after.document, before.document);
    // No command, no audit record, and a document identical to the one before the editor opened.
    QCOMPARE(after.commands, 0);
    QVERIFY(after.trail.isEmpty());
}

void tst_CurveEditor::fitMenuOffersTheCopyActions_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::newRow("single") << true;
    QTest::newRow("multi") << false;
}

// The fit editor's tool button offers the panel's two copy actions, with their texts, tooltips and
// icons, in both tables.
void tst_CurveEditor::fitMenuOffersTheCopyActions()
{
    QFETCH(bool, singleView);
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    QTableView *view = panel.multi;
    QModelIndex cell = panel.multi->model()->index(0, FIT_COLUMN);
    if (singleView) {
        panel.editor->switchToSingleAnalyteView();
        view = panel.single;
        cell = panel.single->model()->index(FIT_ROW, VALUE_COLUMN);
    }
    CurveFitEditor *editor = panel.openFitEditor(view, cell);
    QVERIFY(editor);
    auto *button = editor->findChild<QToolButton *>();
    QVERIFY(button);
    // Accepts the actions either from the button's menu or attached to the button itself.
    const QList<QAction *> actions = button->menu() ? button->menu()->actions() : button->actions();
    QCOMPARE(actions.size(), 2);
    // The editor reuses the panel's own QAction objects, so triggering from the menu runs the same
    // copy code.
    QCOMPARE(actions.at(0), panel.action("actionSet_for_All_Analytes"));
    QCOMPARE(actions.at(1), panel.action("actionSet_for_All_Curves"));
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Copy Fit to All Analytes"));
    QCOMPARE(actions.at(0)->toolTip(), QStringLiteral("Copy this analyte's curve fit selection to all other analytes"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Copy Fit to All Analytes, All Curves"));
    QCOMPARE(actions.at(1)->toolTip(),
             QStringLiteral("Copy this analyte's curve fit to all other analytes for all curves in this Experiment"));
    for (QAction *action : actions)
        QVERIFY(!action->icon().isNull());
}

void tst_CurveEditor::copyFit_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<bool>("allCurves");
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("analytePosition");

    // E2 holds three curves here: Std A, Std B and Ext: Std A, which knows
    // one analyte only. Analyte 1 of the selected curve reads Robust 4PL.
    QTest::newRow("single, all analytes") << true << false << "Std B" << 1;
    QTest::newRow("multi, all analytes") << false << false << "Std B" << 1;
    QTest::newRow("single, all curves") << true << true << "Std B" << 1;
    QTest::newRow("multi, all curves") << false << true << "Std B" << 1;
    QTest::newRow("multi, all curves, from a sample-group row") << false << true << "Std B/Std B" << 1;
    // Copies from the external curve, whose map holds only analyte 0.
    QTest::newRow("single, all analytes of a partial map") << true << false << "Ext: Std A" << 0;
}

void tst_CurveEditor::copyFit()
{
    QFETCH(bool, singleView);
    QFETCH(bool, allCurves);
    QFETCH(QString, select);
    QFETCH(int, analytePosition);

    Scene scene = ExperimentScene::make(m_environment);
    CTest &test = *scene.test;
    const int experiment = experimentId(test, QStringLiteral("E2"));
    const QList<int> analytes = test.analyteList()->ids();
    // A map with only the first analyte set to 5PL, added as a third curve of E2. Copies must then
    // leave it with one entry.
    CCurveFitMap partial;
    partial.setCurveFit(analytes.at(0), CCurveFit::FivePL);
    const QString external = QStringLiteral("Ext: Std A");
    test.doCommand(new QAddStandardCurveCommand(experiment, test.experimentList(), external, partial, false));
    // The external curve is added last, so it sits at index 2, and Std B is at 1.
    const int curve = select.startsWith(QStringLiteral("Ext")) ? 2 : 1;
    CCurveFitMap picked = fitOf(test, QStringLiteral("E2"), curve);
    // Sets the source fit to Robust 4PL directly, so that the copied value differs from the
    // neighbouring entries.
    picked.setCurveFit(analytes.at(analytePosition), CCurveFit::Robust4PL);
    const CExperimentData *data = test.experimentList()->find(experiment);
    test.experimentList()->replaceStandardCurve(experiment, curve, data->orderedStandards().at(curve).standardName(),
                                                picked, data->colorForStandardCurve(curve), true);
    // The add-curve step is dropped, so the stack counts below see only the copy.
    test.undoStack()->clear();

    CurveEditorPanel panel(scene.test, QStringLiteral("E2"));
    QVERIFY(!QTest::currentTestFailed());
    // The case keys for the external curve start with "Ext", and the full row name is used to find
    // that row in the tree.
    panel.selectTreeRow(select.startsWith(QStringLiteral("Ext")) ? external : select);
    ExperimentScene::settle();
    QCOMPARE(panel.editor->curveIndex(), curve);
    if (singleView) {
        panel.editor->switchToSingleAnalyteView();
        // In the single view the copy source is the filtered analyte, read here as Robust 4PL.
        panel.editor->filterValueChanged(test.analyteList()->currentNames().at(analytePosition));
        QCOMPARE(panel.singleFit(), QStringLiteral("Robust 4PL"));
    } else {
        // The copy offered by the fit editor of the analyte's cell.
        CurveFitEditor *editor = panel.openFitEditor(panel.multi, panel.multi->model()->index(analytePosition, 1));
        QVERIFY(editor);
        QCOMPARE(panel.multi->currentIndex().row(), analytePosition);
        // The copy takes the stored fit, not what the open editor shows.
        auto *combo = editor->findChild<QComboBox *>();
        // Changes the combo without committing it, so the copy must read the stored Robust 4PL and
        // not Linear.
        combo->setCurrentIndex(combo->findText(QStringLiteral("Linear")));
    }
    const Snapshot before = ExperimentScene::snapshot(test);

    // The expected maps set every analyte that each affected curve already lists to Robust 4PL.
    // Without allCurves only the selected curve is included.
    QMap<int, CCurveFitMap> expected;
    for (int i = 0; i < 3; ++i) {
        if (!allCurves && i != curve)
            continue;
        CCurveFitMap fit = fitOf(test, QStringLiteral("E2"), i);
        for (int id : fit.analyteIds())
            fit.setCurveFit(id, CCurveFit::Robust4PL);
        expected.insert(i, fit);
    }
    // Computed before the action, on a copy, from the same document the action sees.
    const QString expectedCurves = curvesWithFits(test, QStringLiteral("E2"), expected);

    // The single view copies through its buttons and the multi view through the panel's actions.
    if (singleView)
        panel.button(allCurves ? "m_singleSetAllCurvesButton" : "m_singleSetAllAnalytesButton")->click();
    else
        panel.action(allCurves ? "actionSet_for_All_Curves" : "actionSet_for_All_Analytes")->trigger();
    ExperimentScene::settle();

    QCOMPARE(curvesOf(test, QStringLiteral("E2")), expectedCurves);
    // The external curve knows one analyte: it gains no entry.
    QCOMPARE(fitOf(test, QStringLiteral("E2"), 2).analyteIds().size(), 1);
    const QUndoStack *stack = test.undoStack();
    QCOMPARE(stack->count(), 1);
    if (allCurves) {
        QCOMPARE(stack->text(0), QStringLiteral("Set Fit for All Curves"));
        const QUndoCommand *step = stack->command(0);
        // The all-curves step groups one "Change Curve Parameters" child per curve, which is three
        // here, so a single undo reverts them all.
        QCOMPARE(step->childCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(step->child(i)->text(), QStringLiteral("Change Curve Parameters"));
    } else {
        QCOMPARE(stack->text(0), QStringLiteral("Change Curve Parameters"));
    }
    // One record per replaced curve, all undone by the one step.
    QCOMPARE(TestSupport::trailText(*test.auditTrail()).size(), before.trail.size() + (allCurves ? 3 : 1));
    // The other analyte's row now reads the copied fit. For example, with analytePosition 1, row 0
    // shows Robust 4PL.
    if (!singleView)
        QCOMPARE(panel.multiFit(1 - analytePosition), QStringLiteral("Robust 4PL"));

    // Undo restores the document and the trail, and redo reproduces the expected curves text.
    test.undoStack()->undo();
    ExperimentScene::settle();
    const Snapshot undone = ExperimentScene::snapshot(test);
    QCOMPARE(undone.document, before.document);
    QCOMPARE(undone.trail, before.trail);
    test.undoStack()->redo();
    ExperimentScene::settle();
    QCOMPARE(curvesOf(test, QStringLiteral("E2")), expectedCurves);
}

// Table columns: singleView picks the table, and action names the copy action to trigger.
void tst_CurveEditor::copyFitNeedsASelectedFit_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<QString>("action");
    QTest::newRow("single, no analyte, all analytes") << true << "actionSet_for_All_Analytes";
    QTest::newRow("single, no analyte, all curves") << true << "actionSet_for_All_Curves";
    QTest::newRow("multi, no current cell, all analytes") << false << "actionSet_for_All_Analytes";
    QTest::newRow("multi, no current cell, all curves") << false << "actionSet_for_All_Curves";
}

// With no analyte in the single view, or no current cell in the multi view, neither copy action
// has a fit to copy, and triggering them changes nothing.
void tst_CurveEditor::copyFitNeedsASelectedFit()
{
    QFETCH(bool, singleView);
    QFETCH(QString, action);
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E2"));
    QVERIFY(!QTest::currentTestFailed());
    if (singleView) {
        panel.editor->switchToSingleAnalyteView();
        // A name that matches no analyte leaves the analyte id at -1, as viewSwitchesAndFilter
        // shows.
        panel.editor->filterValueChanged(QStringLiteral("nobody"));
    } else {
        panel.multi->setCurrentIndex(QModelIndex());
    }
    const Snapshot before = ExperimentScene::snapshot(*scene.test);
    // Triggers the action directly, as the menu would, with its object name taken from the data
    // row.
    panel.action(qPrintable(action))->trigger();
    ExperimentScene::settle();
    const Snapshot after = ExperimentScene::snapshot(*scene.test);
    QCOMPARE(after.document, before.document);
    QCOMPARE(after.commands, 0);
    QVERIFY(after.trail.isEmpty());
}

// Opens the colour editor on Std B's tree row. It first picks a swatch, then goes through
// "Custom..." twice, cancelling the first time and accepting the second, and finally undoes both
// colour steps.
void tst_CurveEditor::colourPicks()
{
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E2"));
    QVERIFY(!QTest::currentTestFailed());
    CTest &test = *scene.test;
    const int experiment = experimentId(test, QStringLiteral("E2"));
    // Curve 1 of E2 is Std B, whose row the colour editor is opened on.
    const QColor old = test.experimentList()->find(experiment)->colorForStandardCurve(1);
    // Found afresh each time: a colour change may rebuild the tree.
    const auto colourCell = [&] {
        return TestSupport::indexAtPath(*panel.editor->curveModel(), QStringLiteral("Std B"))
            .siblingAtColumn(CStandardCurveTreeItem::COLOR_COLUMN);
    };

    // Makes the colour cell current and presses F2, then returns the picker that opened, or null
    // if none did.
    const auto openColourEditor = [&] {
        // A click on the current cell would start the view's delayed edit,
        // which holds off the edit key.
        const QModelIndex cell = colourCell();
        if (panel.tree->currentIndex() != cell)
            QTest::mouseClick(panel.tree->viewport(), Qt::LeftButton, {}, panel.tree->visualRect(cell).center());
        // F2 is the edit key. processEvents lets the view create the editor before it is looked
        // up.
        QTest::keyClick(panel.tree, Qt::Key_F2);
        QApplication::processEvents();
        return CurveEditorPanel::openEditor<ColorPickerWidget>(panel.tree);
    };

    // A swatch: one "Change Curve Color" step with the swatch's colour.
    ColorPickerWidget *picker = openColourEditor();
    QVERIFY(picker);
    auto *combo = picker->findChild<QComboBox *>();
    // One entry per HALVARD_COLORS swatch plus one more, and the loop below picks "Custom..." from
    // the same combo.
    QCOMPARE(combo->count(), CExperimentData::HALVARD_COLORS.size() + 1);
    // Takes the first swatch that differs from the current colour, so the pick is a real change.
    // For example, if the current colour equals swatch 0, swatch 1 is chosen.
    int swatch = 0;
    while (CExperimentData::HALVARD_COLORS.at(swatch) == old)
        ++swatch;
    const QColor chosen = CExperimentData::HALVARD_COLORS.at(swatch);
    // Clicks the swatch's row inside the visible popup, as a user would, rather than setting the
    // index directly.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {},
                      combo->view()->visualRect(combo->model()->index(swatch, 0)).center());
    ExperimentScene::settle();
    QCOMPARE(undoTexts(test), QStringList{QStringLiteral("Change Curve Color")});
    QCOMPARE(test.experimentList()->find(experiment)->colorForStandardCurve(1), chosen);
    // The tree cell, found afresh, reports the chosen colour as well.
    QCOMPARE(colourCell().data(Qt::UserRole + 102).value<QColor>(), chosen);

    // "Custom...": the dialog opens on the row's colour; cancelling picks
    // nothing, accepting one step.
    for (bool accept : {false, true}) {
        // The picker is reopened for each pass because a choice closes it.
        picker = openColourEditor();
        QVERIFY(picker);
        QSignalSpy selected(picker, &ColorPickerWidget::colorSelected);
        combo = picker->findChild<QComboBox *>();
        pickInPopup(combo, QStringLiteral("Custom..."));
        QVERIFY(!QTest::currentTestFailed());
        auto *dialog = picker->findChild<QColorDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The dialog opens on the row's current colour, which is the swatch chosen above.
        QCOMPARE(dialog->currentColor(), chosen);
        if (accept) {
            dialog->setCurrentColor(QColor(1, 2, 3));
            dialog->accept();
        } else {
            dialog->reject();
        }
        ExperimentScene::settle();
        QCOMPARE(selected.count(), accept ? 1 : 0);
        // A cancel leaves one step, and an accept adds the second one.
        QCOMPARE(test.undoStack()->count(), accept ? 2 : 1);
        // Closes any editor that is still open with Escape, so the next pass opens a fresh one.
        if (ColorPickerWidget *left = CurveEditorPanel::openEditor<ColorPickerWidget>(panel.tree))
            QTest::keyClick(left, Qt::Key_Escape);
        ExperimentScene::settle();
    }
    QCOMPARE(test.experimentList()->find(experiment)->colorForStandardCurve(1), QColor(1, 2, 3));
    QCOMPARE(TestSupport::trailText(*test.auditTrail()).size(), ExperimentScene::snapshot(test).trail.size());

    // Two undos revert the custom colour and then the swatch, which brings back the original
    // colour.
    test.undoStack()->undo();
    test.undoStack()->undo();
    ExperimentScene::settle();
    QCOMPARE(test.experimentList()->find(experiment)->colorForStandardCurve(1), old);
}

// Three dialog choices for each view. choice is the radio button's object name, and step is the
// undo text it must produce.
void tst_CurveEditor::optimise_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("step");

    for (bool single : {false, true}) {
        const char *view = single ? "single" : "multi";
        QTest::addRow("%s, fit and outliers", view)
            << single << "m_optimizeFitAndOutliers" << "Optimize Curve Fit and Outliers";
        QTest::addRow("%s, fit only", view) << single << "m_optimizeCurveFit"
                                            << "Optimize Curve Fit";
        QTest::addRow("%s, outliers only", view) << single << "m_removeOutliers"
                                                 << "Optimize Outliers";
    }
}

void tst_CurveEditor::optimise()
{
    QFETCH(bool, singleView);
    QFETCH(QString, choice);
    QFETCH(QString, step);

    // The reference: the same command for every analyte (-1) on a second,
    // equal document.
    Scene reference = ExperimentScene::make(m_environment);
    {
        CTest &test = *reference.test;
        const int experiment = experimentId(test, QStringLiteral("E1"));
        const CCurveFitMap fit = fitOf(test, QStringLiteral("E1"), 0);
        const QString standard = QStringLiteral("Std A");
        QUndoCommand *command = nullptr;
        // Picks the command class by the expected undo text, so each data row compares with its
        // own command.
        if (step == QLatin1String("Optimize Curve Fit and Outliers"))
            command = new QAutoFitCurveCommand(experiment, reference.test, standard, fit, -1);
        else if (step == QLatin1String("Optimize Curve Fit"))
            command = new QOptimizeCurveFitCommand(experiment, reference.test, standard, fit, -1);
        else
            command = new QOptimizeOutliersCommand(experiment, reference.test, standard, fit, -1);
        // Runs on the reference scene only. The panel below acts on the second scene.
        test.doCommand(command);
    }

    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    if (singleView) {
        panel.editor->switchToSingleAnalyteView();
        // The single view filters to analyte 1, yet the dialog title still names all analytes, and
        // the result matches the reference built for every analyte.
        panel.editor->filterValueChanged(scene.test->analyteList()->currentNames().at(1));
    }
    const Snapshot before = ExperimentScene::snapshot(*scene.test);

    panel.button(singleView ? "m_singleOptimizeButton" : "m_multiOptimizeButton")->click();
    OptimizeOptionsDialog *dialog = panel.editor->findChild<OptimizeOptionsDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The title reads "All Analytes" in both views.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Optimize Curve Fit (All Analytes)"));
    // A standard on a plate of the test, a user who may mark outliers: every
    // choice, the widest checked.
    for (auto *radio : dialog->findChildren<QRadioButton *>())
        QVERIFY2(radio->isEnabled(), qPrintable(radio->objectName()));
    // The widest choice, fit and outliers, is checked by default.
    QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("m_optimizeFitAndOutliers"))->isChecked());
    // Clicks the chosen radio button, then presses Return to accept the dialog.
    QTest::mouseClick(dialog->findChild<QRadioButton *>(choice), Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Return);
    ExperimentScene::settle();
    QVERIFY(!dialog->isVisible());

    QCOMPARE(undoTexts(*scene.test), QStringList{step});
    const Snapshot after = ExperimentScene::snapshot(*scene.test);
    const Snapshot expected = ExperimentScene::snapshot(*reference.test);
    // An empty first difference means the documents are equal.
    QCOMPARE(TestSupport::firstDifference(after.document, expected.document), QString());
    QCOMPARE(after.trail.size(), 1);
    // One record, equal to the reference's record.
    QCOMPARE(after.trail, expected.trail);

    scene.test->undoStack()->undo();
    ExperimentScene::settle();
    // A single undo must restore the document exactly.
    QCOMPARE(TestSupport::firstDifference(ExperimentScene::snapshot(*scene.test).document, before.document), QString());

    // Cancel builds nothing; the dialog keeps the choice between showings.
    panel.button(singleView ? "m_singleOptimizeButton" : "m_multiOptimizeButton")->click();
    QTRY_VERIFY(dialog->isVisible());
    QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("m_optimizeFitAndOutliers"))->isChecked());
    dialog->reject();
    ExperimentScene::settle();
    // Cancelling pushes no command: the stack still holds only the undone step, at index 0.
    QCOMPARE(scene.test->undoStack()->count(), 1);
    QCOMPARE(scene.test->undoStack()->index(), 0);
}

// Table columns: experiment and curve pick the row, permission is the mark-outliers permission,
// and forced names a disabled radio button that is checked programmatically before accepting.
void tst_CurveEditor::optimiseWithoutOutlierPermission_data()
{
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<QString>("curve");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<QString>("forced");

    QTest::newRow("plate standard, no permission") << "E1" << "Std A" << false << "";
    // Forced cases check a disabled outlier choice from code and then accept.
    QTest::newRow("plate standard, no permission, outlier choice forced")
        << "E1" << "Std A" << false << "m_removeOutliers";
    QTest::newRow("plate standard, no permission, both forced")
        << "E1" << "Std A" << false << "m_optimizeFitAndOutliers";
    // For an external standard, or one on no plate, the outlier choices stay disabled even with
    // the permission.
    QTest::newRow("external standard") << "E3" << "Ext: Std A" << true << "";
    QTest::newRow("standard on no plate") << "E3" << "Gone" << true << "";
}

void tst_CurveEditor::optimiseWithoutOutlierPermission()
{
    QFETCH(QString, experiment);
    QFETCH(QString, curve);
    QFETCH(bool, permission);
    QFETCH(QString, forced);

    Scene scene = ExperimentScene::make(m_environment);
    // Sets the permission before the panel is built, so the dialog reads it when it opens.
    scene.policy->setPermission(ExperimentPermissions::MarkOutliers, permission);
    CurveEditorPanel panel(scene.test, experiment);
    QVERIFY(!QTest::currentTestFailed());
    panel.selectTreeRow(curve);
    ExperimentScene::settle();
    const Snapshot before = ExperimentScene::snapshot(*scene.test);
    // Kept to prove afterwards that no well was marked.
    const QString platesBefore = TestSupport::platesText(*scene.test);

    panel.button("m_multiOptimizeButton")->click();
    OptimizeOptionsDialog *dialog = panel.editor->optimizeDialog();
    QTRY_VERIFY(dialog->isVisible());
    auto *both = dialog->findChild<QRadioButton *>(QStringLiteral("m_optimizeFitAndOutliers"));
    auto *fitOnly = dialog->findChild<QRadioButton *>(QStringLiteral("m_optimizeCurveFit"));
    auto *outliers = dialog->findChild<QRadioButton *>(QStringLiteral("m_removeOutliers"));
    // Only the fit-only choice is enabled, and it is the one checked.
    QVERIFY(!both->isEnabled());
    QVERIFY(!outliers->isEnabled());
    QVERIFY(fitOnly->isEnabled());
    QVERIFY(fitOnly->isChecked());

    if (!forced.isEmpty()) {
        // A choice the dialog does not offer still marks no well.
        dialog->findChild<QRadioButton *>(forced)->setChecked(true);
        // Accepting with a forced outlier choice must push no command, write no record and leave
        // the document as it was.
        dialog->accept();
        ExperimentScene::settle();
        const Snapshot after = ExperimentScene::snapshot(*scene.test);
        QCOMPARE(after.document, before.document);
        QCOMPARE(after.commands, 0);
        QVERIFY(after.trail.isEmpty());
        return;
    }
    // The default choice optimises the fit only and produces one step with one record.
    dialog->accept();
    ExperimentScene::settle();
    QCOMPARE(undoTexts(*scene.test), QStringList{QStringLiteral("Optimize Curve Fit")});
    // The plates read as before: no well was marked.
    QCOMPARE(TestSupport::firstDifference(TestSupport::platesText(*scene.test), platesBefore), QString());
    QCOMPARE(ExperimentScene::snapshot(*scene.test).trail.size(), 1);
}

// Removes E1 while the panel shows it. Until deferred deletion runs, the panel must tolerate edits
// and actions without touching the document, and afterwards its page and editor pointers are null.
void tst_CurveEditor::experimentRemovedWhileShown()
{
    Scene scene = ExperimentScene::make(m_environment);
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    CTest &test = *scene.test;
    panel.editor->switchToSingleAnalyteView();
    const int experiment = experimentId(test, QStringLiteral("E1"));

    test.doCommand(new QRemoveExperimentCommand(experiment, test.experimentList()));
    // The editor still exists right after the removal, because the page is only queued for
    // deletion.
    QVERIFY(panel.editor);
    const Snapshot removed = ExperimentScene::snapshot(test);

    // Until the area deletes the page, the panel acts as for an experiment
    // without curves.
    const int plate = test.plateList()->ids().first();
    // Marks well A1 on the first plate for the first analyte. This edit changes plate data and so
    // triggers the table rebuilds.
    QMap<CWellLocation, bool> marks;
    marks.insert(CWellLocation(QStringLiteral("A1")), true);
    test.doCommand(new QSelectOutliersCommand(plate, marks, test.plateList(), test.analyteList()->ids().first()));
    // flush runs any pending rebuild now instead of waiting for its scheduled time.
    panel.editor->singleAnalyteModel()->rebuildScheduler()->flush();
    panel.editor->multiAnalyteModel()->rebuildScheduler()->flush();
    // Both tables rebuild as empty, because the experiment is gone.
    QVERIFY(!panel.editor->singleAnalyteModel()->index(0, VALUE_COLUMN).data().isValid());
    QCOMPARE(panel.editor->multiAnalyteModel()->rowCount(), 0);
    const Snapshot edited = ExperimentScene::snapshot(test);
    // Only the marking was added to the stack.
    QCOMPARE(edited.commands, removed.commands + 1);

    // Every action and entry point below must push nothing and change nothing, since there is no
    // experiment.
    panel.action("actionSet_for_All_Analytes")->trigger();
    panel.action("actionSet_for_All_Curves")->trigger();
    panel.button("m_singleOptimizeButton")->click();
    panel.editor->onOptimizeDialogAccepted();
    panel.editor->toggleHelpScreen();
    QCOMPARE(ExperimentScene::snapshot(test).commands, edited.commands);
    QCOMPARE(ExperimentScene::snapshot(test).document, edited.document);

    // Settling lets the area queue the page's deletion, and the DeferredDelete delivery then
    // destroys it, which nulls the panel's pointers.
    ExperimentScene::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!panel.page);
    QVERIFY(!panel.editor);
    // Cleared after the page is gone, before the undos below change the document again.
    panel.testers.clear();
    // Two undos revert the marking and the experiment removal.
    test.undoStack()->undo();
    test.undoStack()->undo();
    ExperimentScene::settle();
}

// Table column hideWholePage: hide the panel by switching the stack to E2's page, or else by
// selecting another tool-box item.
void tst_CurveEditor::hiddenPanelRebuildsWhenShown_data()
{
    QTest::addColumn<bool>("hideWholePage");
    QTest::newRow("another tool-box item") << false;
    QTest::newRow("another experiment page") << true;
}

// Edits made while the panel is hidden trigger no rebuild. Showing the panel again rebuilds each
// table once, with rows equal to models built fresh.
void tst_CurveEditor::hiddenPanelRebuildsWhenShown()
{
    QFETCH(bool, hideWholePage);
    Scene scene = ExperimentScene::make(m_environment);
    CTest &test = *scene.test;
    CurveEditorPanel panel(scene.test, QStringLiteral("E1"));
    QVERIFY(!QTest::currentTestFailed());
    panel.editor->switchToSingleAnalyteView();
    // The schedulers' rebuilt signals count the rebuilds of each table.
    RebuildScheduler *single = panel.editor->singleAnalyteModel()->rebuildScheduler();
    RebuildScheduler *multi = panel.editor->multiAnalyteModel()->rebuildScheduler();
    QSignalSpy singleRebuilds(single, &RebuildScheduler::rebuilt);
    QSignalSpy multiRebuilds(multi, &RebuildScheduler::rebuilt);

    // Kept so that the stacked widget can show this page again later.
    QWidget *editorPage = panel.page;
    if (hideWholePage)
        panel.stack->showExperimentResults(QStringLiteral("E2"), QString(), QString());
    else
        panel.toolBox()->setCurrentIndex(1);
    ExperimentScene::settle();
    QVERIFY(!panel.editor->isVisible());

    // A well edit of a standard, a fit change and an analyte rename, each
    // with their signals: nothing rebuilds while hidden.
    const int plate = test.plateList()->ids().first();
    const int analyte = test.analyteList()->ids().first();
    QMap<CWellLocation, bool> marks;
    marks.insert(CWellLocation(QStringLiteral("A2")), true);
    test.doCommand(new QSelectOutliersCommand(plate, marks, test.plateList(), analyte));
    const int experiment = experimentId(test, QStringLiteral("E1"));
    CCurveFitMap fit = fitOf(test, QStringLiteral("E1"), 0);
    fit.setCurveFit(analyte, CCurveFit::FivePL);
    // The fit is written directly through the experiment list, so no undo step is involved, while
    // the list's signals still fire.
    test.experimentList()->replaceStandardCurve(experiment, 0, QStringLiteral("Std A"), fit,
                                                test.experimentList()->find(experiment)->colorForStandardCurve(0),
                                                true);
    ExperimentScene::settle();
    // While the panel is hidden, neither table has rebuilt.
    QCOMPARE(singleRebuilds.count(), 0);
    QCOMPARE(multiRebuilds.count(), 0);

    if (hideWholePage)
        panel.stack->setCurrentWidget(editorPage);
    else
        panel.toolBox()->setCurrentIndex(0);
    ExperimentScene::settle();
    QVERIFY(panel.editor->isVisible());
    // Showing the panel again runs exactly one rebuild per table, despite the several edits that
    // were made.
    QCOMPARE(singleRebuilds.count(), 1);
    QCOMPARE(multiRebuilds.count(), 1);

    // The same rows as models built afresh on the edited document.
    SingleAnalyteCurveDataModel freshSingle(experiment, scene.test);
    freshSingle.setCurveIndex(0);
    freshSingle.setAnalyteId(analyte);
    MultiAnalyteCurveDataModel freshMulti(experiment, scene.test);
    freshMulti.setCurveIndex(0);
    // Lists each cell as "row,column" followed by its display, edit and user-role texts, so two
    // models compare as plain string lists.
    const auto cells = [](const QAbstractItemModel &model) {
        QStringList lines;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex cell = model.index(row, column);
                lines << QStringLiteral("%1,%2 %3 %4 %5")
                             .arg(row)
                             .arg(column)
                             .arg(cell.data().toString(), cell.data(Qt::EditRole).toString(),
                                  cell.data(Qt::UserRole + 109).toString());
            }
        }
        return lines;
    };
    QCOMPARE(cells(*panel.editor->singleAnalyteModel()), cells(freshSingle));
    QCOMPARE(cells(*panel.editor->multiAnalyteModel()), cells(freshMulti));
    // The rebuilt single table shows the 5PL written while hidden.
    QCOMPARE(panel.singleFit(), QStringLiteral("5PL"));
}

// tst_CurveEditor declares Q_OBJECT in a .cpp file, so the moc output included after this line
// must be compiled here.
QUORIN_TEST_SUITE(tst_CurveEditor)
#include "tst_curveeditor.moc"
