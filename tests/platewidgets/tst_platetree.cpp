/*
 * Exercises the plate and group tree model, the plate list widget built on it, and the well
 * selection dialog with a small indexed tree model, as three Qt test classes. Each class creates a
 * shared TestEnvironment in initTestCase and drops it in cleanupTestCase, while most test
 * functions build a fresh scene with makeScene, so document changes do not carry from one function
 * to the next. Changes reach the document as commands, either through doCommand or through model
 * and widget actions. The tests check the resulting tree paths, undo stack text and count, and
 * audit trail against a DocumentState taken before the change. They then undo and require the
 * document text and trail to match that snapshot exactly, while a QAbstractItemModelTester checks
 * every model signal on the way.
 */
#include "Application.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DocumentDump.h"
#include "DocumentUndoStack.h"
#include "PlateAnalysisListWidget.h"
#include "QAuditTrail.h"
#include "QGroupWellsCommand.h"
#include "QIndexedTreeModel.h"
#include "QPlateGroupTreeModel.h"
#include "QPlateMapModel.h"
#include "QResetWellsCommand.h"
#include "QResizePlateCommand.h"
#include "QWellPlateWidget.h"
#include "QWellSelectionDialog.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QWindow>

using TestSupport::activeMenu;
using TestSupport::choose;
using TestSupport::indexAtPath;
using TestSupport::menuText;
using TestSupport::treePaths;
using TestSupport::wells;

namespace {

// The two plates of the scene: a 384-well plate with a group over quadrants
// 1 and 2 ("Span": A1, A2) and one in quadrant 3 ("Q3G": B1), and a 96-well
// plate with two standards, a control and an unknown.
const QStringList SCENE_PATHS = {
    "P384", "P384/Quadrant 1", "P384/Quadrant 2", "P384/Quadrant 3", "P384/Quadrant 3/Q3G", "P384/Quadrant 4",
    "P384/Span", "P96", "P96/Std", "P96/Std2", "P96/Ctl", "P96/Unk"};

// Builds a test with one analyte and two plates, P384 added first and P96 second; the tests below
// address P384 as plate 1 and P96 as plate 2, so the order of the two add calls matters.
QSharedPointer<CTest> makeScene(const TestSupport::TestEnvironment &environment)
{
    auto test = environment.makeTest();
    test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int large = plates->add();
    // The plate is resized before any grouping so the groups are laid out on the 384-well grid,
    // where the tree files them under quadrants.
    plates->changePlateSize(large, CPlateData::Plate384);
    plates->rename(large, QStringLiteral("P384"), false);
    // A1 and A2 fall in quadrants 1 and 2, so SCENE_PATHS expects Span directly under the plate
    // rather than under either quadrant.
    plates->groupWells(large, wells({"A1", "A2"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("Span"));
    // B1 alone lies in quadrant 3, which puts Q3G at "P384/Quadrant 3/Q3G".
    plates->groupWells(large, wells({"B1"}), CGroupData::Control, CReplicateData(), QStringLiteral("Q3G"));
    const int small = plates->add();
    plates->changePlateSize(small, CPlateData::Plate96);
    plates->rename(small, QStringLiteral("P96"), false);
    // The expected paths show no quadrant rows for the 96-well plate, so its groups sit directly
    // under "P96".
    plates->groupWells(small, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(),
                       QStringLiteral("Std"));
    plates->groupWells(small, wells({"B1"}), CGroupData::StandardCurve, CReplicateData(), QStringLiteral("Std2"));
    // The four group types (two standards, a control, an unknown) are what the context-menu rows
    // below tell apart.
    plates->groupWells(small, wells({"C1"}), CGroupData::Control, CReplicateData(), QStringLiteral("Ctl"));
    plates->groupWells(small, wells({"D1"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    return test;
}

// Experiment "E1" with the curves Std (sample groups Std, Unk) and Std2,
// "E2" with the curve Std2.
void addExperiments(CTest &test)
{
    // The curve indices follow insertion order: in E1, Std is curve 0 and Std2 is curve 1.
    CExperiments *experiments = test.experimentList();
    const int first = experiments->add(QStringLiteral("E1"));
    experiments->addStandardCurve(first, QStringLiteral("Std"), true);
    // Index 0 names the Std curve added just before, so Unk becomes a sample group of E1's Std;
    // its colour is the one the menu handler is later required to use for an unknown.
    experiments->addSampleGroupToCurve(first, 0, QStringLiteral("Unk"), CGroupData::colorForType(CGroupData::Unknown));
    experiments->addStandardCurve(first, QStringLiteral("Std2"), true);
    const int second = experiments->add(QStringLiteral("E2"));
    // E2 has only Std2, so Std can still be offered to E2 as a new curve.
    experiments->addStandardCurve(second, QStringLiteral("Std2"), true);
}

// The test's state as the tests compare it after each step.
struct DocumentState
{
    // Full text dump of the test, compared with firstDifference after an undo.
    QString document;
    // Audit trail as text, one entry per message.
    QStringList trail;
    // Undo stack depth at snapshot time.
    int commands = 0;
};

DocumentState snapshot(const CTest &test)
{
    // Taken before a change so undo can be checked against the exact prior document and trail.
    return {TestSupport::testText(test), TestSupport::trailText(*test.auditTrail()), test.undoStack()->count()};
}

} // namespace

// ---------------------------------------------------------------------------
// The plate and group tree model

class tst_PlateTree : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in declaration order, with initTestCase first and
    // cleanupTestCase last; each _data slot feeds rows to the slot of the same name.
    void initTestCase();
    void cleanupTestCase();

    void filingAndRefiling();
    void groupAddedOnce();
    void resizeRebuilds();
    void plateRowsThroughCommands();
    void groupNamedLikeQuadrant();
    void renameTyped_data();
    void renameTyped();
    void flags_data();
    void flags();
    void dragCarriesUtf8Name();

private:
    // Owned by the test object and shared by every test function of this class, so state set on it
    // (such as permissions) persists between functions.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_PlateTree::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // A failure here makes QtTest skip every test function of the class.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_PlateTree::cleanupTestCase()
{
    // Releases the environment before the test object is destroyed.
    m_environment.reset();
}

void tst_PlateTree::filingAndRefiling()
{
    auto test = makeScene(*m_environment);
    QPlateGroupTreeModel model(test);
    // Attached before any change so every later insert, remove and move signal is checked for
    // consistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(treePaths(model), SCENE_PATHS);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    const QModelIndex plate = indexAtPath(model, QStringLiteral("P384"));
    // Plate rows carry the plate id; P384 is plate 1.
    QCOMPARE(plate.data(CUserRoles::PlateIdRole).toInt(), 1);
    // Quadrant rows carry their plate's id too.
    QCOMPARE(indexAtPath(model, QStringLiteral("P384/Quadrant 2")).data(CUserRoles::PlateIdRole).toInt(), 1);
    // Group rows carry no plate id, only GroupDataRole.
    QVERIFY(!indexAtPath(model, QStringLiteral("P384/Span")).data(CUserRoles::PlateIdRole).isValid());
    QCOMPARE(indexAtPath(model, QStringLiteral("P384/Span")).data(CUserRoles::GroupDataRole).value<CGroupData>().type(),
             CGroupData::Unknown);
    QVERIFY(!plate.data(Qt::DecorationRole).value<QIcon>().isNull());

    // Clearing A1 leaves the group in A2 alone: it moves under quadrant 2.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const DocumentState before = snapshot(*test);
    // Clearing A1 leaves Span with A2 only, which lies in quadrant 2, so the group has to be
    // refiled under that quadrant.
    QVERIFY(test->doCommand(new QResetWellsCommand(1, wells({"A1"}), test)));
    QStringList moved = SCENE_PATHS;
    moved.removeOne(QStringLiteral("P384/Span"));
    // treePaths lists rows depth first, so Quadrant 2's new child comes right before Quadrant 3.
    // After Span is removed, Quadrant 3 sits at index 3, and inserting there gives ..., "Quadrant
    // 2", "Quadrant 2/Span", "Quadrant 3".
    moved.insert(moved.indexOf(QStringLiteral("P384/Quadrant 3")), QStringLiteral("P384/Quadrant 2/Span"));
    QCOMPARE(treePaths(model), moved);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Clear Wells"));
    // One command adds exactly one audit message.
    QCOMPARE(test->auditTrail()->messages().size(), before.trail.size() + 1);

    test->undoStack()->undo();
    QCOMPARE(treePaths(model), SCENE_PATHS);
    // An empty result from firstDifference is taken to mean the document text is identical.
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
    test->undoStack()->redo();
    QCOMPARE(treePaths(model), moved);
    // The whole round trip is done with row signals; no model reset is allowed.
    QCOMPARE(resets.count(), 0);
}

void tst_PlateTree::groupAddedOnce()
{
    auto test = makeScene(*m_environment);
    QPlateGroupTreeModel model(test);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const DocumentState before = snapshot(*test);

    // C3 lies in quadrant 1; the manager announces the group, then its members.
    QVERIFY(test->doCommand(new QGroupWellsCommand(1, QStringLiteral("New"), CGroupData::Unknown, wells({"C3"}),
                                                   CReplicateData(), test)));
    QStringList expected = SCENE_PATHS;
    // Quadrant 1 has no children in the scene, so "Quadrant 1/New" goes at the index of "Quadrant
    // 2", which is 2: P384, Quadrant 1, Quadrant 1/New, Quadrant 2.
    expected.insert(expected.indexOf(QStringLiteral("P384/Quadrant 2")), QStringLiteral("P384/Quadrant 1/New"));
    // The exact comparison fails if the group row shows up twice, once for the group and once for
    // its members.
    QCOMPARE(treePaths(model), expected);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Create Group"));
    QCOMPARE(test->auditTrail()->messages().size(), before.trail.size() + 1);
    // Several insert signals are allowed; the path comparison above pins the result to a single
    // row.
    QVERIFY(inserted.count() >= 1);

    test->undoStack()->undo();
    QCOMPARE(treePaths(model), SCENE_PATHS);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
    test->undoStack()->redo();
    QCOMPARE(treePaths(model), expected);
}

void tst_PlateTree::resizeRebuilds()
{
    auto test = makeScene(*m_environment);
    QPlateGroupTreeModel model(test);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const DocumentState before = snapshot(*test);

    // Plate 2 (P96) goes from 96 to 384 wells.
    QVERIFY(test->doCommand(new QResizePlateCommand(2, CPlateData::Plate384, test->plateList())));
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Resize Plate"));
    const QModelIndex plate = indexAtPath(model, QStringLiteral("P96"));
    // The four quadrant rows come first; the groups may follow them or be filed inside them.
    QVERIFY(model.rowCount(plate) >= 4);
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        QCOMPARE(model.index(quadrant, 0, plate).data().toString(), QStringLiteral("Quadrant %1").arg(quadrant + 1));
    // Each group of the resized plate once, wherever it is filed now.
    const QStringList paths = treePaths(model);
    // Only duplicates are checked here: zero or one path per group passes, whichever quadrant it
    // ended up in.
    for (const QString &group : {QStringLiteral("Std"), QStringLiteral("Std2"), QStringLiteral("Ctl"),
                                 QStringLiteral("Unk")}) {
        int count = 0;
        for (const QString &path : paths)
            count += path.endsWith(QLatin1Char('/') + group) ? 1 : 0;
        QVERIFY2(count <= 1, qPrintable(paths.join(QLatin1Char(' '))));
    }
    // The resize removes rows instead of resetting the model.
    QVERIFY(removed.count() >= 1);

    // Undo sizes the plate back and brings its groups back once each.
    test->undoStack()->undo();
    QCOMPARE(treePaths(model), SCENE_PATHS);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
    // The resets spy spans both the resize and its undo.
    QCOMPARE(resets.count(), 0);
}

void tst_PlateTree::plateRowsThroughCommands()
{
    auto test = makeScene(*m_environment);
    QPlateGroupTreeModel model(test);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const DocumentState before = snapshot(*test);

    // Rows go in at the end only, where the manager puts a new plate.
    QVERIFY(!model.insertRows(0, 1));
    // Child rows under a plate are refused.
    QVERIFY(!model.insertRows(2, 1, model.index(0, 0)));
    // Removing rows under a plate is refused as well.
    QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
    // Rows 1 and 2 reach past the two plates, so the request is refused.
    QVERIFY(!model.removeRows(1, 2));
    // None of the refused calls may push a command.
    QCOMPARE(test->undoStack()->count(), 0);

    // Row 2 equals the current row count, which is the end, so a plate is added through an "Add
    // Plate" command.
    QVERIFY(model.insertRows(2, 1));
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Add Plate"));
    // The name is generated by the plate list, so it is read back instead of assumed.
    const QString added = test->plateList()->at(2)->name();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 0).data().toString(), added);
    // A new plate comes with its four quadrant rows and no groups.
    QCOMPARE(model.rowCount(model.index(2, 0)), 4);

    // Removing the first plate; undo brings it back with each group once.
    QVERIFY(model.removeRows(0, 1));
    QCOMPARE(test->undoStack()->count(), 2);
    QCOMPARE(test->undoStack()->text(1), QStringLiteral("Remove Plate"));
    QCOMPARE(treePaths(model).first(), QStringLiteral("P96"));
    QVERIFY(!treePaths(model).contains(QStringLiteral("P384")));
    // The first undo restores P384 while the added plate remains, appended after the scene with
    // its four quadrants.
    test->undoStack()->undo();
    QStringList withAdded = SCENE_PATHS;
    withAdded << added << added + "/Quadrant 1" << added + "/Quadrant 2" << added + "/Quadrant 3"
              << added + "/Quadrant 4";
    QCOMPARE(treePaths(model), withAdded);
    // The second undo removes the added plate, and the document must match the snapshot again.
    test->undoStack()->undo();
    QCOMPARE(treePaths(model), SCENE_PATHS);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
    test->undoStack()->redo();
    QCOMPARE(treePaths(model), withAdded);
}

// The rename commands check group names and quadrant names each on their
// own, so a group may bear a quadrant's name; the tree must still tell them
// apart when it renames, refiles or removes the group.
void tst_PlateTree::groupNamedLikeQuadrant()
{
    auto test = makeScene(*m_environment);
    QPlateGroupTreeModel model(test);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // setData on a group row renames it through a "Rename Group" command, which gives Span the
    // same name as a quadrant.
    QVERIFY(model.setData(indexAtPath(model, QStringLiteral("P384/Span")), QStringLiteral("Quadrant 2")));
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Rename Group"));
    QStringList renamed = SCENE_PATHS;
    renamed.replace(renamed.indexOf(QStringLiteral("P384/Span")), QStringLiteral("P384/Quadrant 2"));
    QCOMPARE(treePaths(model), renamed);

    // Clearing A1 moves the group (not the quadrant) under quadrant 2.
    QVERIFY(test->doCommand(new QResetWellsCommand(1, wells({"A1"}), test)));
    QStringList moved = SCENE_PATHS;
    moved.removeOne(QStringLiteral("P384/Span"));
    // The renamed group sits under the real quadrant, giving the path "P384/Quadrant 2/Quadrant
    // 2".
    moved.insert(moved.indexOf(QStringLiteral("P384/Quadrant 3")), QStringLiteral("P384/Quadrant 2/Quadrant 2"));
    QCOMPARE(treePaths(model), moved);

    // Clearing A2 removes the group, and only the group.
    QVERIFY(test->doCommand(new QResetWellsCommand(1, wells({"A2"}), test)));
    QStringList gone = SCENE_PATHS;
    gone.removeOne(QStringLiteral("P384/Span"));
    QCOMPARE(treePaths(model), gone);
    // Undo reverts only the last clear, which brings back the one-well group under quadrant 2.
    test->undoStack()->undo();
    QCOMPARE(treePaths(model), moved);
}

void tst_PlateTree::renameTyped_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("typed");
    // An empty newPath goes with an empty command.
    QTest::addColumn<QString>("command"); // empty: refused
    QTest::addColumn<QString>("newPath");

    // The editor's maxLength of 100 lets all 100 characters through, so the refusal for x100 comes
    // from the rename handling, while x99 is accepted.
    const QString x99(99, QLatin1Char('x'));
    const QString x100(100, QLatin1Char('x'));
    QTest::newRow("group, 99 characters") << "P96/Std" << x99 << "Rename Group" << "P96/" + x99;
    QTest::newRow("group, 100 characters") << "P96/Std" << x100 << "" << "";
    QTest::newRow("group, empty") << "P96/Std" << "" << "" << "";
    // Typing the current name yields no command.
    QTest::newRow("group, unchanged") << "P96/Std" << "Std" << "" << "";
    // A name already used by a group on another plate is refused, as well as one used on the same
    // plate.
    QTest::newRow("group, another plate's group") << "P96/Std" << "Q3G" << "" << "";
    QTest::newRow("group, same plate's group") << "P96/Ctl" << "Unk" << "" << "";
    QTest::newRow("group under a quadrant") << "P384/Quadrant 3/Q3G" << "Ctl-b2"
                                            << "Rename Group" << "P384/Quadrant 3/Ctl-b2";
    // Plate renames record the command text "Rename"; "Plate X/Std" checks that the children
    // follow the renamed plate.
    QTest::newRow("plate") << "P96" << "Plate X" << "Rename" << "Plate X/Std";
    QTest::newRow("plate, another plate's name") << "P96" << "P384" << "" << "";
    QTest::newRow("plate, 100 characters") << "P96" << x100 << "" << "";
    // The group under the renamed quadrant moves with it.
    QTest::newRow("quadrant") << "P384/Quadrant 3" << "Left" << "Rename Quadrant" << "P384/Left/Q3G";
    // Quadrant names must differ from their sibling quadrants.
    QTest::newRow("quadrant, a sibling's name") << "P384/Quadrant 3" << "Quadrant 2" << "" << "";
    QTest::newRow("quadrant, 99 characters") << "P384/Quadrant 1" << x99 << "Rename Quadrant" << "P384/" + x99;
}

void tst_PlateTree::renameTyped()
{
    QFETCH(QString, path);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(QString, newPath);
    auto test = makeScene(*m_environment);
    // Goes through the widget's own view and model so the real editor and delegate are used.
    PlateAnalysisListWidget list;
    list.setTest(test);
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.resize(400, 600);
    list.show();
    // Key events only reach the view once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&list));
    auto *view = list.findChild<QTreeView *>(QStringLiteral("treeView"));
    const DocumentState before = snapshot(*test);

    // The platform's edit key opens the row's editor.
    const QModelIndex index = indexAtPath(*list.model(), path);
    QVERIFY(index.isValid());
    view->setCurrentIndex(index);
    QTest::keyClick(view, Qt::Key_F2);
    // The line edit is the delegate's editor, created inside the viewport.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 100);
    // Cleared first so the typed text replaces the current name instead of being appended to it.
    editor->clear();
    QTest::keyClicks(editor, typed);
    // Return commits the editor, which calls the model's setData.
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor may be deleted or only hidden when it closes, so either state counts.
    QTRY_VERIFY(!view->viewport()->findChild<QLineEdit *>() || !editor->isVisible());

    // A refused name must leave the document, tree, trail and undo stack as they were.
    if (command.isEmpty()) {
        QCOMPARE(test->undoStack()->count(), 0);
        QCOMPARE(treePaths(*list.model()), SCENE_PATHS);
        QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
        QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
        return;
    }
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), command);
    QCOMPARE(test->auditTrail()->messages().size(), before.trail.size() + 1);
    // The audit message records the typed name as its after value.
    QCOMPARE(test->auditTrail()->messages().last().after().toString(), typed);
    const QStringList paths = treePaths(*list.model());
    QVERIFY2(paths.contains(newPath), qPrintable(paths.join(QLatin1Char(' '))));
    QVERIFY(!paths.contains(path));
    // A rename neither adds nor drops rows.
    QCOMPARE(paths.size(), SCENE_PATHS.size());

    test->undoStack()->undo();
    QCOMPARE(treePaths(*list.model()), SCENE_PATHS);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
}

void tst_PlateTree::flags_data()
{
    // Whether permission 104 is granted while the flags are read.
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("draggable");

    QTest::newRow("plate") << true << "P384" << true << false;
    QTest::newRow("quadrant") << true << "P384/Quadrant 3" << true << false;
    QTest::newRow("group under a quadrant") << true << "P384/Quadrant 3/Q3G" << true << true;
    QTest::newRow("group under a plate") << true << "P96/Std" << true << true;
    // Without permission 104, no row is editable or draggable; only group rows can be dragged at
    // all.
    QTest::newRow("plate without 104") << false << "P384" << false << false;
    QTest::newRow("quadrant without 104") << false << "P384/Quadrant 3" << false << false;
    QTest::newRow("group without 104") << false << "P96/Std" << false << false;
}

void tst_PlateTree::flags()
{
    QFETCH(bool, permitted);
    QFETCH(QString, path);
    auto test = makeScene(*m_environment);
    QPlateGroupTreeModel model(test);
    // Set before flags() and setData so both see the permission.
    m_environment->policy()->setPermission(104, permitted);
    const QModelIndex index = indexAtPath(model, path);
    const Qt::ItemFlags flags = model.flags(index);
    // Refused without the permission even when a caller skips the flags.
    const bool renamed = model.setData(index, QStringLiteral("Renamed"));
    // Restored before any check can fail and return early, because the environment is shared by
    // the later tests of this class.
    m_environment->policy()->setPermission(104, true);
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(flags.testFlag(Qt::ItemIsEnabled));
    QTEST(flags.testFlag(Qt::ItemIsEditable), "editable");
    QTEST(flags.testFlag(Qt::ItemIsDragEnabled), "draggable");
    // No row accepts drops.
    QVERIFY(!flags.testFlag(Qt::ItemIsDropEnabled));
    // The invisible root has no flags.
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QCOMPARE(renamed, permitted);
    // An allowed rename pushes exactly one command.
    QCOMPARE(test->undoStack()->count(), permitted ? 1 : 0);
}

void tst_PlateTree::dragCarriesUtf8Name()
{
    auto test = makeScene(*m_environment);
    // The name has characters outside ASCII, so the drag payload's encoding matters.
    const QString name = QStringLiteral("Gr\u00f6\u00dfe \u03b1-\u6e2c");
    // Plate 2 is P96; H12 is its last well.
    test->plateList()->groupWells(2, wells({"H12"}), CGroupData::Unknown, CReplicateData(), name);
    QPlateGroupTreeModel model(test);
    QCOMPARE(model.mimeTypes(), QStringList{QStringLiteral("DragDropGroup")});
    // Drop targets that use the application constant see the same format string the model offers.
    QCOMPARE(Application::MIME_DRAG_DROP_GROUP, QStringLiteral("DragDropGroup"));
    const QModelIndex group = indexAtPath(model, QStringLiteral("P96/") + name);
    QVERIFY(group.isValid());
    // QAbstractItemModel::mimeData returns a new object the caller owns; the unique_ptr frees it.
    std::unique_ptr<QMimeData> mime(model.mimeData({group}));
    QVERIFY(mime);
    QCOMPARE(mime->formats(), QStringList{QStringLiteral("DragDropGroup")});
    const QByteArray bytes = mime->data(QStringLiteral("DragDropGroup"));
    // The exact bytes are fixed first, and then the round trip through fromUtf8 must give back the
    // original name.
    QCOMPARE(bytes, QByteArrayLiteral("Gr\xc3\xb6\xc3\x9f" "e \xce\xb1-\xe6\xb8\xac"));
    QCOMPARE(QString::fromUtf8(bytes), name);
}

// ---------------------------------------------------------------------------
// The plate list

class tst_PlateList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void choosing_data();
    void choosing();
    void selectPlate();
    void contextMenu_data();
    void contextMenu();
    void contextMenuWithoutRowsOrRights();
    void addAndRemovePlates();
    void newTestReleasesOldModel();

private:
    // Returns null if the window never becomes active; callers check the result with QVERIFY.
    std::unique_ptr<PlateAnalysisListWidget> makeList(QSharedPointer<CTest> test);
    // Sends a real right-click at a row's centre, or into empty space for an invalid index.
    void rightClick(PlateAnalysisListWidget &list, const QModelIndex &index);

    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_PlateList::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_PlateList::cleanupTestCase()
{
    m_environment.reset();
}

std::unique_ptr<PlateAnalysisListWidget> tst_PlateList::makeList(QSharedPointer<CTest> test)
{
    auto list = std::make_unique<PlateAnalysisListWidget>();
    // A null test leaves the list without a model of data, which selectPlate relies on.
    if (test)
        list->setTest(test);
    list->resize(400, 600);
    list->show();
    if (!QTest::qWaitForWindowActive(list.get()))
        return nullptr;
    return list;
}

// A right-click as the platform delivers it, so that the view gets its
// context-menu request.
void tst_PlateList::rightClick(PlateAnalysisListWidget &list, const QModelIndex &index)
{
    auto *view = list.findChild<QTreeView *>(QStringLiteral("treeView"));
    // For an invalid index, the point 5 pixels above the viewport's bottom is taken to be below
    // the last row.
    const QPoint point = index.isValid() ? view->visualRect(index).center()
                                         : QPoint(view->viewport()->width() / 2, view->viewport()->height() - 5);
    // The point is mapped from viewport to list coordinates because the click is sent to the
    // list's top-level window.
    QTest::mouseClick(list.windowHandle(), Qt::RightButton, Qt::NoModifier, view->viewport()->mapTo(&list, point));
}

void tst_PlateList::choosing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("plate");
    // Compared as an int with the CWellLocation::LocationType the widget emits.
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("group");

    // Location 0 is used for a plate, for a group that spans quadrants and for any group on the
    // 96-well plate; quadrant 3 and its groups give 3.
    QTest::newRow("plate") << "P384" << "P384" << 0 << "";
    QTest::newRow("quadrant 3") << "P384/Quadrant 3" << "P384" << 3 << "";
    QTest::newRow("group under quadrant 3") << "P384/Quadrant 3/Q3G" << "P384" << 3 << "Q3G";
    QTest::newRow("group over two quadrants") << "P384/Span" << "P384" << 0 << "Span";
    QTest::newRow("group of a 96-well plate") << "P96/Std" << "P96" << 0 << "Std";
}

void tst_PlateList::choosing()
{
    QFETCH(QString, path);
    QFETCH(QString, plate);
    QFETCH(int, location);
    QFETCH(QString, group);
    auto test = makeScene(*m_environment);
    auto list = makeList(test);
    QVERIFY(list);
    auto *view = list->findChild<QTreeView *>(QStringLiteral("treeView"));
    // Opened fully: every row has a place on screen.
    const QModelIndex index = indexAtPath(*list->model(), path);
    // A valid visual rect shows that the row's parents are expanded.
    QVERIFY(view->visualRect(index).isValid());
    // Focus made the first row current already; start from none.
    view->setCurrentIndex(QModelIndex());
    QSignalSpy shown(list.get(), &PlateAnalysisListWidget::showPlateMapEditor);

    // The current-row change and the click both ask for the page.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QCOMPARE(shown.count(), 2);
    for (const QList<QVariant> &arguments : std::as_const(shown)) {
        QCOMPARE(arguments.at(0).toString(), plate);
        // The emitted location type is compared as an int with the data column.
        QCOMPARE(int(arguments.at(1).value<CWellLocation::LocationType>()), location);
        QCOMPARE(arguments.at(2).toString(), group);
    }
    QCOMPARE(list->currentIndex(), index);
    QCOMPARE(list->selectedPlateName(), index.data().toString());
    auto *remove = list->findChild<QAction *>(QStringLiteral("actionRemove_Plate"));
    // Remove is enabled only on a plate row, which is the one case where the path equals the plate
    // name.
    QCOMPARE(remove->isEnabled(), path == plate);
    // On other rows the action's text is empty.
    QCOMPARE(remove->text(), path == plate ? QStringLiteral("Remove \"%1\"").arg(plate) : QString());

    // Activation asks once more; choosing touches no document.
    QTest::keyClick(view, Qt::Key_Enter);
    QVERIFY(shown.count() >= 3);
    QCOMPARE(test->undoStack()->count(), 0);

    list->clearSelection();
    // Clearing the selection also clears the current index.
    QVERIFY(!list->currentIndex().isValid());
    QCOMPARE(list->selectedPlateName(), QString());
}

void tst_PlateList::selectPlate()
{
    // Without a test there is nothing to select.
    auto empty = makeList({});
    QVERIFY(empty);
    QSignalSpy none(empty.get(), &PlateAnalysisListWidget::showPlateMapEditor);
    // Without a test, selectPlate emits nothing and sets no current row.
    empty->selectPlate(0);
    QCOMPARE(none.count(), 0);
    QVERIFY(!empty->currentIndex().isValid());

    auto test = makeScene(*m_environment);
    auto list = makeList(test);
    QVERIFY(list);
    QSignalSpy shown(list.get(), &PlateAnalysisListWidget::showPlateMapEditor);
    // Plate row 1 is P96.
    list->selectPlate(1);
    QVERIFY(shown.count() >= 1);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral("P96"));
    QCOMPARE(list->selectedPlateName(), QStringLiteral("P96"));
    // Again on the current row: the page is asked for again.
    const int before = shown.count();
    // Reselecting the current row still emits exactly one more request.
    list->selectPlate(1);
    QCOMPARE(shown.count(), before + 1);
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral("P96"));
}

void tst_PlateList::contextMenu_data()
{
    QTest::addColumn<QString>("path");
    // menuText gives entries separated by commas, with each submenu's entries in braces after its
    // title.
    QTest::addColumn<QString>("menu");
    // The chain of entries to click; empty means the menu is just closed.
    QTest::addColumn<QStringList>("choice");
    QTest::addColumn<QString>("command");

    // Choosing rename opens the editor and pushes no command, so the command column is empty.
    QTest::newRow("plate: rename only") << "P96" << "Rename \"P96\"" << QStringList{"Rename \"P96\""} << "";
    QTest::newRow("quadrant: rename only") << "P384/Quadrant 1" << "Rename \"Quadrant 1\"" << QStringList() << "";
    // E1 already has a Std curve, so only E2 is offered for a new curve; each experiment lists the
    // curves other than Std as sample-group targets.
    QTest::newRow("standard: a curve of E2, a sample group of either")
        << "P96/Std" << "Rename \"Std\", Add as Standard Curve{E2}, Add as Sample Group{E1{Std2}, E2{Std2}}"
        << QStringList{"Add as Standard Curve", "E2"} << "Add Standard Curve";
    // Std2 is already a curve in both experiments, so there is no curve entry, and E2 has no other
    // curve to offer.
    QTest::newRow("standard used by every experiment")
        << "P96/Std2" << "Rename \"Std2\", Add as Sample Group{E1{Std}}"
        << QStringList{"Add as Sample Group", "E1", "Std"} << "Add Sample Group";
    // A control is never offered as a curve, but it can join every curve.
    QTest::newRow("control: sample groups only")
        << "P96/Ctl" << "Rename \"Ctl\", Add as Sample Group{E1{Std, Std2}, E2{Std2}}"
        << QStringList{"Add as Sample Group", "E2", "Std2"} << "Add Sample Group";
    // Unk is already a sample group of E1's Std, so E1 offers only Std2.
    QTest::newRow("unknown already on a curve")
        << "P96/Unk" << "Rename \"Unk\", Add as Sample Group{E1{Std2}, E2{Std2}}"
        << QStringList{"Add as Sample Group", "E1", "Std2"} << "Add Sample Group";
}

void tst_PlateList::contextMenu()
{
    QFETCH(QString, path);
    QFETCH(QStringList, choice);
    QFETCH(QString, command);
    auto test = makeScene(*m_environment);
    // Experiments are added before the list is built, so the menus can offer their curves.
    addExperiments(*test);
    auto list = makeList(test);
    QVERIFY(list);
    QSignalSpy shown(list.get(), &PlateAnalysisListWidget::showPlateMapEditor);
    const DocumentState before = snapshot(*test);
    const QModelIndex index = indexAtPath(*list->model(), path);

    rightClick(*list, index);
    QMenu *menu = activeMenu();
    QVERIFY(menu);
    QTEST(menuText(menu), "menu");
    // A right-click on a row also asks for that row's plate page.
    QVERIFY(shown.count() >= 1);
    // Section 0 of the path is the plate name.
    QCOMPARE(shown.last().at(0).toString(), path.section(QLatin1Char('/'), 0, 0));

    if (choice.isEmpty()) {
        menu->close();
        QTRY_VERIFY(!activeMenu());
        QCOMPARE(test->undoStack()->count(), 0);
        return;
    }
    choose(choice);
    // choose reports its own failure through QtTest; nothing after it should run then.
    if (QTest::currentTestFailed())
        return;
    if (command.isEmpty()) {
        // Rename opens the row's editor and changes nothing yet.
        auto *view = list->findChild<QTreeView *>(QStringLiteral("treeView"));
        QTRY_VERIFY(view->viewport()->findChild<QLineEdit *>());
        QCOMPARE(test->undoStack()->count(), 0);
        return;
    }
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), command);
    QCOMPARE(test->auditTrail()->messages().size(), before.trail.size() + 1);

    // The last path section is the group's name.
    const QString group = path.section(QLatin1Char('/'), -1);
    CExperiments *experiments = test->experimentList();
    // Finds the chosen experiment by name: its index, then its id, then its data.
    const CExperimentData *experiment = experiments->find(experiments->idAt(experiments->indexOf(choice.at(1))));
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    if (command == QLatin1String("Add Standard Curve")) {
        // A new curve for the group, which is also its sample group.
        QCOMPARE(curves.last().standardName(), group);
        QVERIFY(curves.last().sampleGroups().contains(group));
    } else {
        // Finds the position of the curve whose standard name was chosen; it stays at -1 if no
        // curve matches.
        int position = -1;
        for (int i = 0; i < curves.size(); ++i)
            position = curves.at(i).standardName() == choice.at(2) ? i : position;
        QVERIFY(experiment->sampleGroups(position).contains(group));
        const CGroupData data = indexAtPath(*list->model(), path).data(CUserRoles::GroupDataRole).value<CGroupData>();
        // The sample group's colour follows the group's type.
        QCOMPARE(experiment->colorForSampleGroup(position, group), CGroupData::colorForType(data.type()));
    }
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
}

void tst_PlateList::contextMenuWithoutRowsOrRights()
{
    // A standard with no experiment in the test: rename only.
    auto test = makeScene(*m_environment);
    auto list = makeList(test);
    QVERIFY(list);
    // With no experiments, a standard's menu offers nothing to add.
    rightClick(*list, indexAtPath(*list->model(), QStringLiteral("P96/Std")));
    QTRY_VERIFY(activeMenu());
    QCOMPARE(menuText(activeMenu()), QStringLiteral("Rename \"Std\""));
    activeMenu()->close();
    QTRY_VERIFY(!activeMenu());

    // Empty space: nothing asked for, no menu.
    QSignalSpy shown(list.get(), &PlateAnalysisListWidget::showPlateMapEditor);
    // A click on empty space asks for no page and opens no menu.
    rightClick(*list, QModelIndex());
    QCOMPARE(shown.count(), 0);
    QVERIFY(!activeMenu());

    // Not editable: the page is still asked for, but no menu; every action off.
    list->setEditable(false);
    rightClick(*list, indexAtPath(*list->model(), QStringLiteral("P384/Quadrant 3/Q3G")));
    QVERIFY(shown.count() >= 1);
    QCOMPARE(shown.last().at(2).toString(), QStringLiteral("Q3G"));
    QVERIFY(!activeMenu());
    const QList<QAction *> actions = list->findChildren<QAction *>();
    // The list has three actions, and all of them must be off.
    QCOMPARE(actions.size(), 3);
    for (const QAction *action : actions)
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    // A plate row selected keeps Remove off when the list may not edit.
    list->selectPlate(0);
    // Remove stays off for a plate row too while the list cannot edit.
    QVERIFY(!list->findChild<QAction *>(QStringLiteral("actionRemove_Plate"))->isEnabled());
    QCOMPARE(test->undoStack()->count(), 0);
}

void tst_PlateList::addAndRemovePlates()
{
    auto test = makeScene(*m_environment);
    auto list = makeList(test);
    QVERIFY(list);
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The plate bar stays hidden; its actions still work.
    QVERIFY(!list->findChild<QWidget *>(QStringLiteral("m_plateActionsWidget"))->isVisible());
    auto *add = list->findChild<QAction *>(QStringLiteral("actionCreate_New_Plate"));
    auto *remove = list->findChild<QAction *>(QStringLiteral("actionRemove_Plate"));
    QCOMPARE(add->text(), QStringLiteral("Add Plate"));
    QCOMPARE(add->toolTip(), QStringLiteral("Create New Plate"));
    QSignalSpy removedSignal(list.get(), &PlateAnalysisListWidget::plateRemoved);
    const DocumentState before = snapshot(*test);

    add->trigger();
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Add Plate"));
    QCOMPARE(list->model()->rowCount(), 3);
    auto *view = list->findChild<QTreeView *>(QStringLiteral("treeView"));
    // The added plate's row is expanded in the view.
    QVERIFY(view->isExpanded(list->model()->index(2, 0)));

    // A quadrant row cannot be removed: the action is off, and its handler
    // refuses too.
    auto *tree = list->findChild<QTreeView *>(QStringLiteral("treeView"));
    const QModelIndex quadrant = indexAtPath(*list->model(), QStringLiteral("P384/Quadrant 2"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(quadrant).center());
    QVERIFY(!remove->isEnabled());
    // Calls the slot directly, past the disabled action, to check that the handler itself refuses
    // a quadrant row.
    QVERIFY(QMetaObject::invokeMethod(list.get(), "on_actionRemove_Plate_triggered"));
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(removedSignal.count(), 0);

    // A plate row: removed through one command, announced by name.
    const QModelIndex plate = indexAtPath(*list->model(), QStringLiteral("P384"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(plate).center());
    QVERIFY(remove->isEnabled());
    QCOMPARE(remove->text(), QStringLiteral("Remove \"P384\""));
    // Removing a plate pushes one command and emits plateRemoved with the plate's name.
    remove->trigger();
    QCOMPARE(test->undoStack()->count(), 2);
    QCOMPARE(test->undoStack()->text(1), QStringLiteral("Remove Plate"));
    QCOMPARE(removedSignal.count(), 1);
    QCOMPARE(removedSignal.first().at(0).toString(), QStringLiteral("P384"));
    QCOMPARE(test->plateList()->size(), 2);
    QVERIFY(!indexAtPath(*list->model(), QStringLiteral("P384")).isValid());

    // Two undos revert the removal and then the addition.
    test->undoStack()->undo();
    test->undoStack()->undo();
    QCOMPARE(treePaths(*list->model()), SCENE_PATHS);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
    // A rebuild opens the plates again.
    QVERIFY(view->isExpanded(list->model()->index(0, 0)));
}

void tst_PlateList::newTestReleasesOldModel()
{
    auto first = makeScene(*m_environment);
    auto list = makeList(first);
    QVERIFY(list);
    // QPointer becomes null once the old model object is deleted.
    QPointer<QPlateGroupTreeModel> old = list->model();
    auto second = m_environment->makeTest();
    second->plateList()->add();
    list->setTest(second);
    QVERIFY(list->model() != old);
    QCOMPARE(list->model()->rowCount(), 1);
    // QTRY_VERIFY polls, so deletion later in the event loop still passes.
    QTRY_VERIFY(old.isNull());
    // The old test's changes no longer reach the list.
    first->plateList()->rename(1, QStringLiteral("Elsewhere"), false);
    QCOMPARE(list->model()->index(0, 0).data().toString(), second->plateList()->at(0)->name());
    QSignalSpy shown(list.get(), &PlateAnalysisListWidget::showPlateMapEditor);
    list->selectPlate(0);
    QCOMPARE(shown.last().at(0).toString(), second->plateList()->at(0)->name());
}

// ---------------------------------------------------------------------------
// The well selection dialog and the indexed tree model

namespace {

// Three top-level rows with two children each.
class TwoLevelModel : public QIndexedTreeModel
{
public:
    // Three top-level rows; a parent with parentListIndex below 0 is top level and has two
    // children, and children have none.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            return 3;
        return parentListIndex(parent) < 0 ? 2 : 0;
    }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const int parentRow = parentListIndex(index);
        // A top-level row shows its row number, and a child shows "parent.row", for example "2.1".
        return parentRow < 0 ? QString::number(index.row()) : QStringLiteral("%1.%2").arg(parentRow).arg(index.row());
    }
};

} // namespace

class tst_WellSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void shape_data();
    void shape();
    void closing_data();
    void closing();
    void indexedTree();

private:
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_WellSelection::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_WellSelection::cleanupTestCase()
{
    m_environment.reset();
}

void tst_WellSelection::shape_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("shownRows");
    QTest::addColumn<int>("shownColumns");

    QTest::newRow("8 x 12") << 8 << 12 << 8 << 12;
    // A 12 x 8 request is expected to be shown as 8 rows by 12 columns.
    QTest::newRow("12 x 8") << 12 << 8 << 8 << 12;
    QTest::newRow("16 x 24") << 16 << 24 << 16 << 24;
    // A 10 x 10 request is expected to be shown on the 16 x 24 grid.
    QTest::newRow("10 x 10") << 10 << 10 << 16 << 24;
}

void tst_WellSelection::shape()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    // The constructor takes shorts.
    QWellSelectionDialog dialog{short(rows), short(columns)};
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QVERIFY(dialog.isModal());
    QCOMPARE(int(dialog.rowCount()), rows);
    QCOMPARE(int(dialog.columnCount()), columns);
    auto *map = dialog.findChild<QWellPlateWidget *>(QStringLiteral("w_wellplate"));
    QVERIFY(map);
    QAbstractItemModelTester tester(map->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTEST(map->model()->rowCount(), "shownRows");
    QTEST(map->model()->columnCount(), "shownColumns");
    // The map's model is parented to the dialog, so it is deleted with the dialog.
    QCOMPARE(map->model()->QObject::parent(), &dialog);
    QCOMPARE(dialog.currentIndex().row(), 0);
    QCOMPARE(dialog.currentIndex().column(), 0);
    // The private plate is empty.
    QCOMPARE(map->model()->plate().groups().size(), 0);
    QPointer<QPlateMapModel> model = map->model();
}

void tst_WellSelection::closing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    QTest::newRow("OK") << "m_okButton" << 1;
    QTest::newRow("Cancel") << "m_cancelButton" << 0;
}

void tst_WellSelection::closing()
{
    QFETCH(QString, button);
    QPointer<QPlateMapModel> model;
    {
        // Scoped so the dialog, and the model parented to it, are destroyed before the final
        // check.
        QWellSelectionDialog dialog(8, 12);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.resize(800, 600);
        // open() shows the dialog window-modal and returns at once, so the test can go on to
        // click.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *map = dialog.findChild<QWellPlateWidget *>(QStringLiteral("w_wellplate"));
        model = map->model();
        // One well at a time: a click on C4 after B2 leaves C4 alone.
        auto *view = map->findChild<QTableView *>(QStringLiteral("tableView"));
        // Row 1, column 1 is B2.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(model->index(1, 1)).center());
        // Even with Control held, the earlier selection is replaced, leaving one selected well.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(model->index(2, 3)).center());
        QCOMPARE(map->selectedIndexes().size(), 1);
        // The current index follows the click to row 2, column 3 (C4).
        QCOMPARE(dialog.currentIndex().row(), 2);
        QCOMPARE(dialog.currentIndex().column(), 3);
        dialog.setCurrentIndex(5, 6);
        QCOMPARE(dialog.currentIndex().row(), 5);
        QCOMPARE(dialog.currentIndex().column(), 6);

        // An OK click gives result 1 (QDialog::Accepted) and a Cancel click gives 0 (Rejected).
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QTEST(dialog.result(), "result");
        QCOMPARE(finished.count(), 1);
        QVERIFY(!dialog.isVisible());
        // Closing keeps the current index set by setCurrentIndex.
        QCOMPARE(dialog.currentIndex().row(), 5);
    }
    // The dialog takes its model with it.
    QVERIFY(model.isNull());
}

void tst_WellSelection::indexedTree()
{
    TwoLevelModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex top = model.index(1, 0);
    // Top-level row 1 carries internal id 1 and has no parent.
    QCOMPARE(top.internalId(), quintptr(1));
    QVERIFY(!model.parent(top).isValid());
    QCOMPARE(model.parentListIndex(top), -1);
    const QModelIndex child = model.index(1, 0, model.index(2, 0));
    // Row 1 under top-level row 2 carries internal id 4; parentListIndex reports 2, and parent()
    // rebuilds the top-level index.
    QCOMPARE(child.internalId(), quintptr(4));
    QCOMPARE(model.parentListIndex(child), 2);
    QCOMPARE(model.parent(child), model.index(2, 0));
    QCOMPARE(child.data().toString(), QStringLiteral("2.1"));

    // An index made under top-level row 4 names row 4 as its parent, whatever
    // the counts say.
    const QModelIndex underFour = model.index(0, 0, model.index(4, 0));
    // Top-level row 4 is past rowCount's 3, but the parent row is still reported as 4.
    QCOMPARE(model.parent(underFour).row(), 4);
    QCOMPARE(model.parent(underFour).column(), 0);
    QCOMPARE(model.parent(underFour).internalId(), quintptr(1));
    // The root index has no parent.
    QVERIFY(!model.parent(QModelIndex()).isValid());
}

// The Q_OBJECT classes are declared in this .cpp file, so the moc output included at the end
// supplies their meta-objects.
QUORIN_TEST_SUITE(tst_PlateTree)
QUORIN_TEST_SUITE(tst_PlateList)
QUORIN_TEST_SUITE(tst_WellSelection)
#include "tst_platetree.moc"
