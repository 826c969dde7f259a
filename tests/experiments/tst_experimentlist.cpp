/*
 * Qt Test suites for four things: the base class of models bound to one experiment, the
 * experiments tree model, the experiment list panel and the curve drop area with its
 * optimise-options dialog. Each suite builds one shared TestEnvironment in initTestCase. Each test
 * function builds a fresh Scene with ExperimentScene::make, then drives a model or widget the way
 * a user or view would. It then compares tree paths, the undo stack and the audit trail against a
 * Snapshot taken beforehand. checkOneStep and checkUnchanged are the shared assertions for an edit
 * that was accepted and one that was refused.
 */
#include "Application.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CurveFittingApi.h"
#include "DocumentDump.h"
#include "ExperimentAnalysisListWidget.h"
#include "ExperimentScene.h"
#include "FakeSecurityPolicy.h"
#include "OptimizeOptionsDialog.h"
#include "QAbstractExperimentItemModel.h"
#include "QAddSampleGroupCommand.h"
#include "QAuditTrail.h"
#include "QCurveDroppableWidget.h"
#include "QExperimentsTreeModel.h"
#include "QPlateGroupTreeModel.h"
#include "QRemoveExperimentCommand.h"
#include "QRenameGroupCommand.h"
#include "StandardCurve.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

using ExperimentScene::experimentId;
using ExperimentScene::MARK_OUTLIERS;
using ExperimentScene::outlierMarks;
using ExperimentScene::Scene;
using ExperimentScene::Snapshot;
using ExperimentScene::watch;
using TestSupport::activeMenu;
using TestSupport::choose;
using TestSupport::indexAtPath;
using TestSupport::menuText;
using TestSupport::treePaths;

namespace {

// Permission id toggled on the scene's fake policy by the tests that deny editing; its value is
// used as given and is not interpreted here.
const int EDIT_PLATES = 104;

using Tester = QAbstractItemModelTester;

// Resolves the name to an id through experimentId, then looks it up in the test's experiment list.
// Callers dereference the result without a check, so the name must belong to an existing
// experiment.
const CExperimentData *experimentNamed(const CTest &test, const QString &name)
{
    return test.experimentList()->find(experimentId(test, name));
}

// Text form of one curve's fit, so two fits can be compared as strings. `curve` indexes
// orderedStandards() and must be in range for at().
QString curveFits(const CTest &test, const QString &experiment, int curve)
{
    return TestSupport::fitText(experimentNamed(test, experiment)->orderedStandards().at(curve).fit());
}

// The edit went on the stack as one audited step, and undo and redo move
// the test between the two states exactly.
void checkOneStep(CTest &test, const Snapshot &before, const QString &text)
{
    // Exactly one command was pushed, and it is the last one on the stack.
    QCOMPARE(test.undoStack()->count(), before.commands + 1);
    QCOMPARE(test.undoStack()->text(test.undoStack()->count() - 1), text);
    // The edit also wrote exactly one audit message.
    QCOMPARE(test.auditTrail()->messages().size(), before.trail.size() + 1);
    // Taken now so that the state after redo can be compared with the state the edit first
    // produced.
    const Snapshot after = ExperimentScene::snapshot(test);
    test.undoStack()->undo();
    // firstDifference yields an empty string when the two texts match, so comparing with QString()
    // both asserts equality and, on failure, prints where the texts diverge.
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(test), before.document), QString());
    // Undo must also take back the edit's audit message, leaving the trail exactly as before.
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), before.trail);
    test.undoStack()->redo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(test), after.document), QString());
    // Redo brings back the one message rather than adding a second one. Because a QCOMPARE failing
    // here returns only from this helper, callers check QTest::currentTestFailed() afterwards.
    QCOMPARE(test.auditTrail()->messages().size(), before.trail.size() + 1);
}

// Asserts that a refused action left no trace: no new command, an identical document text and an
// identical audit trail.
void checkUnchanged(const CTest &test, const Snapshot &before)
{
    QCOMPARE(test.undoStack()->count(), before.commands);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(test), before.document), QString());
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), before.trail);
}

} // namespace

// ---------------------------------------------------------------------------
// The base of the models bound to one experiment

namespace {

// Counts its rebuilds and notes how many curves it saw.
class CountingModel : public QAbstractExperimentItemModel
{
public:
    // Gives the model a root item with a single "Name" display value and no parent; m_root owns it
    // for the model's lifetime.
    CountingModel(int experimentId, QSharedPointer<CTest> test)
        : QAbstractExperimentItemModel(experimentId, test)
        , m_root(new CTreeItem(QMap<int, QVariant>{{Qt::DisplayRole, QStringLiteral("Name")}}, nullptr))
    {
    }

    CTreeItem *root() const override { return m_root.get(); }

    // Counts each rebuild and records the number of curves that the bound experiment had at that
    // moment.
    void updateCachedData() override
    {
        ++updates;
        // Null reads as an experiment without curves.
        const CExperimentData *found = experiment();
        // Example: E1 in the scene has one curve, so a rebuild while E1 exists records 1; after E1
        // is removed, experiment() is null and 0 is recorded.
        curvesSeen = found ? int(found->orderedStandards().size()) : 0;
    }

    // Rebuild count. The tests compare it after each command to see which changes reached the
    // model.
    int updates = 0;
    // Stays -1 until the first rebuild, so "never rebuilt" can be told apart from "rebuilt with no
    // curves".
    int curvesSeen = -1;

private:
    std::unique_ptr<CTreeItem> m_root;
};

} // namespace

// Checks that a model bound to one experiment rebuilds only for changes to that experiment, and
// that it behaves when its experiment disappears and comes back.
class tst_ExperimentModelBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsItsExperimentOnly();
    void outlivesItsExperiment();

private:
    // Created once for the whole suite in initTestCase and released in cleanupTestCase; every test
    // function makes its own Scene from it.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_ExperimentModelBase::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // If the environment cannot be set up, the suite stops here with the environment's own error
    // message.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_ExperimentModelBase::cleanupTestCase()
{
    m_environment.reset();
}

void tst_ExperimentModelBase::followsItsExperimentOnly()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    const int first = experimentId(test, QStringLiteral("E1"));
    const int second = experimentId(test, QStringLiteral("E2"));
    // Bound to E1. Changes to E2 serve as the control case that must not reach this model.
    CountingModel model(first, scene.test);
    // The model resolves its id to the same object that the experiment list holds.
    QCOMPARE(model.experiment(), test.experimentList()->find(first));

    // Nothing is heard before listening; listening twice connects once.
    test.doCommand(new QAddSampleGroupCommand(first, test.experimentList(), 0, QStringLiteral("Ctl"), Qt::blue));
    // This command ran before listenToTest, so it produced no rebuild.
    QCOMPARE(model.updates, 0);
    model.listenToTest();
    // A second listenToTest call must not add a second connection. The single rebuild counted
    // further down proves this, since a doubled connection would count 2.
    model.listenToTest();

    // A change to E2, and its undo below, leave this model untouched.
    test.doCommand(new QAddSampleGroupCommand(second, test.experimentList(), 1, QStringLiteral("Ctl"), Qt::blue));
    QCOMPARE(model.updates, 0);
    test.undoStack()->undo();
    QCOMPARE(model.updates, 0);

    // This undoes the E1 command pushed before listening. It is the first change to E1 that the
    // model hears, giving exactly one rebuild that sees E1's single curve.
    test.undoStack()->undo();
    QCOMPARE(model.updates, 1);
    QCOMPARE(model.curvesSeen, 1);

    // After unlistenToTest, even a change to E1 (the redo) no longer triggers a rebuild.
    model.unlistenToTest();
    test.undoStack()->redo();
    QCOMPARE(model.updates, 1);
}

void tst_ExperimentModelBase::outlivesItsExperiment()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    const int first = experimentId(test, QStringLiteral("E1"));
    CountingModel model(first, scene.test);
    model.listenToTest();

    // Removing the bound experiment neither rebuilds the model nor keeps a stale pointer:
    // experiment() now answers null.
    test.doCommand(new QRemoveExperimentCommand(first, test.experimentList()));
    QVERIFY(!model.experiment());
    // Another experiment's change after the removal is not this model's.
    test.doCommand(new QAddSampleGroupCommand(experimentId(test, QStringLiteral("E2")), test.experimentList(), 0,
                                              QStringLiteral("Ctl"), Qt::blue));
    QCOMPARE(model.updates, 0);
    // A rebuild while the experiment is gone sees no curves.
    model.updateCachedData();
    QCOMPARE(model.curvesSeen, 0);

    // The removal undone announces the experiment again.
    test.undoStack()->undo();
    test.undoStack()->undo();
    QVERIFY(model.experiment());
    QCOMPARE(model.updates, 2);
    QCOMPARE(model.curvesSeen, 1);

    // An id that no experiment has gives a model whose experiment() is null from the start.
    CountingModel unknown(9999, scene.test);
    QVERIFY(!unknown.experiment());
}

// ---------------------------------------------------------------------------
// The experiments tree model

class tst_ExperimentsTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void resources_data();
    void resources();
    void building();
    void drops_data();
    void drops();
    void renames_data();
    void renames();
    void removeRows_data();
    void removeRows();
    void controlCurveStar();
    void potencyIconAfterUndoAndRedo();
    void followsGroupRenames();
    void testWithoutExperiments();
    void curveOnNoPlate();
    void fitCommands_data();
    void fitCommands();
    void withoutEditPermission();
    void withoutOutlierPermission();

private:
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_ExperimentsTree::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_ExperimentsTree::cleanupTestCase()
{
    m_environment.reset();
}

// One data row per icon path, and each row is named after its path.
void tst_ExperimentsTree::resources_data()
{
    QTest::addColumn<QString>("path");
    // The experiment views' icons, some named with a doubled slash that
    // Qt's path cleaning resolves.
    const QStringList paths = {
        "://resources/Test Tube-48.png",         "://resources/std-curve-plot.png",
        "://resources/Line Chart-48.png",        "://resources/icons8-star-filled-48.png",
        ":/resources/CSV-48.png",                ":/resources/Minus-48.png",
        ":/resources/PDF 2-48.png",              ":/resources/Plus-48.png",
        ":/resources/Sort Down-48.png",          ":/resources/Sort Right-48.png",
        ":/resources/TXT-48.png",                ":/resources/Zoom In-48.png",
        ":/resources/Zoom Out-48.png",           ":/resources/defect-flag.png",
        ":/resources/ext-flag-over.png",         ":/resources/ext-flag-under.png",
        ":/resources/icons8-checked-48.png",     ":/resources/icons8-fantasy-48.png",
        ":/resources/icons8-flag-2-48-x.png",    ":/resources/icons8-flag-2-48.png",
        ":/resources/icons8-microsoft-excel-48.png", ":/resources/icons8-more-details-48.png",
        ":/resources/icons8-right-navigation-toolbar-48.png", ":/resources/icons8-split-vertical-48.png",
        ":/resources/icons8-trash-undo-480.png", ":/resources/nd-flag.png",
        ":/resources/toggle-outlier.png",        ":/resources/warn-triangle.png"};
    // Rows are named by the path itself, so a failure points straight at the missing resource.
    for (const QString &path : paths)
        QTest::newRow(qPrintable(path)) << path;
}

void tst_ExperimentsTree::resources()
{
    QFETCH(QString, path);
    const QIcon icon(path);
    // Rendering a 16-pixel pixmap loads the image, which catches a path that names no usable
    // picture.
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(16).isNull());
}

// Checks the tree built from the scene: its paths, its single "Name" column, the one mime type it
// accepts and the icon and flags at each depth.
void tst_ExperimentsTree::building()
{
    Scene scene = ExperimentScene::make(*m_environment);
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    QCOMPARE(treePaths(model), ExperimentScene::paths());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.mimeTypes(), QStringList{QStringLiteral("DragDropGroup")});

    const QIcon tube(QStringLiteral(":/resources/Test Tube-48.png"));
    const QIcon chart(QStringLiteral(":/resources/Line Chart-48.png"));
    const QIcon curve(QStringLiteral(":/resources/std-curve-plot.png"));
    const QIcon star(QStringLiteral(":/resources/icons8-star-filled-48.png"));
    // From the icons asserted here, E1 shows the test-tube icon and E2 the chart icon. Only the
    // first curve of E2 carries the star, while E2's second curve gets the plain curve icon.
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E1"), tube));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2"), chart));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E1/Std A"), curve));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2/Std A"), star));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2/Std B"), curve));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E1/Std A/Unk"),
                                       CGroupData::iconForType(CGroupData::Unknown)));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E1/Std A/Std A"),
                                       CGroupData::iconForType(CGroupData::StandardCurve)));

    // Flags by depth: experiments can be renamed and take drops; curves take drops only; sample
    // groups take neither; the empty root takes drops only.
    const Qt::ItemFlags row = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    QCOMPARE(model.flags(indexAtPath(model, "E1")), row | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    QCOMPARE(model.flags(indexAtPath(model, "E1/Std A")), row | Qt::ItemIsDropEnabled);
    QCOMPARE(model.flags(indexAtPath(model, "E1/Std A/Unk")), row);
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    // Only experiment rows have an edit value; a curve row answers an invalid QVariant.
    QCOMPARE(model.data(indexAtPath(model, "E1"), Qt::EditRole).toString(), QStringLiteral("E1"));
    QVERIFY(!model.data(indexAtPath(model, "E1/Std A"), Qt::EditRole).isValid());
}

// Each row names a drop target by tree path, the drop row and column, the dragged group name and
// the command label expected. An empty label means the drop is refused.
void tst_ExperimentsTree::drops_data()
{
    QTest::addColumn<QString>("target"); // a tree path; empty for the root
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("command"); // empty when refused
    QTest::addColumn<QStringList>("added"); // tree paths that appear

    const QByteArray stdB = QByteArrayLiteral("Std B");
    const QByteArray ctl = QByteArrayLiteral("Ctl");
    // A standard that the experiment does not use yet becomes a new curve whose first sample group
    // is the standard itself, so two paths appear.
    QTest::newRow("unused standard on an experiment")
        << "E1" << -1 << 0 << stdB << "Add Standard Curve" << QStringList{"E1/Std B", "E1/Std B/Std B"};
    // Even with a row given between E2's two curves, the new curve is added after the last one.
    QTest::newRow("between two curves: appended")
        << "E2" << 1 << 0 << QByteArrayLiteral("Ext: Std A") << "Add Standard Curve"
        << QStringList{"E2/Ext: Std A", "E2/Ext: Std A/Ext: Std A"};
    QTest::newRow("standard used by the experiment") << "E1" << -1 << 0 << QByteArrayLiteral("Std A") << ""
                                                      << QStringList();
    // Drops on the root are always refused, whether between experiments or on the empty area.
    QTest::newRow("between experiments") << "" << 1 << 0 << stdB << "" << QStringList();
    QTest::newRow("on the empty area") << "" << -1 << 0 << stdB << "" << QStringList();
    QTest::newRow("control on an experiment") << "E1" << -1 << 0 << ctl << "" << QStringList();
    // A non-standard group dropped on a curve becomes a sample group of that curve.
    QTest::newRow("control on a curve") << "E1/Std A" << -1 << 0 << ctl << "Add Sample Group"
                                        << QStringList{"E1/Std A/Ctl"};
    // E1/Std A has two sample groups, so row 2 means after the last one and is accepted, while row
    // 1 falls between them and is refused.
    QTest::newRow("control after the last sample group")
        << "E1/Std A" << 2 << 0 << ctl << "Add Sample Group" << QStringList{"E1/Std A/Ctl"};
    QTest::newRow("control between sample groups") << "E1/Std A" << 1 << 0 << ctl << "" << QStringList();
    QTest::newRow("control on a sample group") << "E1/Std A/Unk" << -1 << 0 << ctl << "" << QStringList();
    QTest::newRow("group the curve has") << "E1/Std A" << -1 << 0 << QByteArrayLiteral("Unk") << ""
                                         << QStringList();
    // Only column 0 accepts drops.
    QTest::newRow("column 1") << "E1" << -1 << 1 << stdB << "" << QStringList();
    // A payload that is not valid UTF-8 is refused rather than turned into a group name.
    QTest::newRow("payload not UTF-8") << "E1/Std A" << -1 << 0 << QByteArray("\xff\xfe\x80", 3) << ""
                                       << QStringList();
    // A group's name followed by the start of a character: not UTF-8 either.
    QTest::newRow("payload cut inside a character") << "E1/Std A" << -1 << 0 << QByteArray("Ctl\xe2\x82") << ""
                                                    << QStringList();
    QTest::newRow("payload naming no group") << "E1/Std A" << -1 << 0 << QByteArrayLiteral("Nothing") << ""
                                             << QStringList();
    // An empty payload names no group and is refused like an unknown name.
    QTest::newRow("empty payload") << "E1/Std A" << -1 << 0 << QByteArray() << "" << QStringList();
}

// Both canDropMimeData and dropMimeData must agree with the row's expectation. An accepted drop
// must add exactly the listed paths, build the expected curve or sample group and undo cleanly.
void tst_ExperimentsTree::drops()
{
    QFETCH(QString, target);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, payload);
    QFETCH(QString, command);
    QFETCH(QStringList, added);
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const Snapshot before = ExperimentScene::snapshot(test);
    // groupDrag builds the drag payload from the raw bytes. The unique_ptr frees it after the
    // test, since the model only reads it.
    const std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag(payload));
    const QModelIndex parent = target.isEmpty() ? QModelIndex() : indexAtPath(model, target);
    // Guards against a misspelt target: a non-empty path must resolve to a real row.
    QCOMPARE(parent.isValid(), !target.isEmpty());

    const bool accepted = !command.isEmpty();
    QCOMPARE(model.canDropMimeData(data.get(), Qt::CopyAction, row, column, parent), accepted);
    QCOMPARE(model.dropMimeData(data.get(), Qt::CopyAction, row, column, parent), accepted);
    if (!accepted) {
        checkUnchanged(test, before);
        QCOMPARE(treePaths(model), ExperimentScene::paths());
        return;
    }
    // New rows come last under their experiment, before the next one.
    const QString experimentName = target.section(QLatin1Char('/'), 0, 0);
    // Accepted rows target only E1 or E2. New rows go at the end of that experiment's subtree,
    // just before the following experiment's own path.
    const QString next = experimentName == QLatin1String("E1") ? QStringLiteral("E2") : QStringLiteral("E3");
    QStringList expected = ExperimentScene::paths();
    for (const QString &path : added)
        expected.insert(expected.indexOf(next), path);
    QCOMPARE(treePaths(model), expected);

    const CExperimentData *experiment = experimentNamed(test, experimentName);
    const QString name = QString::fromUtf8(payload);
    if (command == QLatin1String("Add Standard Curve")) {
        // The last curve, itself its first sample group, "4PL" for each analyte.
        const CExperimentCurveItem curve = experiment->orderedStandards().constLast();
        QCOMPARE(curve.standardName(), name);
        QCOMPARE(curve.sampleGroups().value(0), name);
        for (int analyte : test.analyteList()->ids())
            QCOMPARE(int(curve.fit().curveFit(analyte)), int(CCurveFit::FourPL));
        QCOMPARE(curve.fit().analyteIds(), test.analyteList()->ids());
    } else {
        // A group added as a sample group of E1's first curve takes the colour of the Control
        // group type.
        QCOMPARE(experiment->colorForSampleGroup(0, name), CGroupData::colorForType(CGroupData::Control));
    }
    // Accepted once only.
    QVERIFY(!model.canDropMimeData(data.get(), Qt::CopyAction, row, column, indexAtPath(model, target)));
    checkOneStep(test, before, command);
    // QCOMPARE failures inside checkOneStep return only from the helper, so the test stops here
    // itself.
    if (QTest::currentTestFailed())
        return;
    // After the helper's undo and redo, the tree again shows the state the drop produced.
    QCOMPARE(treePaths(model), expected);
    test.undoStack()->undo();
    QCOMPARE(treePaths(model), ExperimentScene::paths());
}

// Each row tries a rename through setData and says whether it must be accepted.
void tst_ExperimentsTree::renames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("renamed");

    QTest::newRow("new name") << "E1" << int(Qt::EditRole) << "Assay 7" << true;
    // The display role renames just as the edit role does.
    QTest::newRow("through the display role") << "E3" << int(Qt::DisplayRole) << "Assay 7" << true;
    // 99 characters are accepted and 100 are refused, so names must stay shorter than 100
    // characters.
    QTest::newRow("99 characters") << "E1" << int(Qt::EditRole) << QString(99, QLatin1Char('x')) << true;
    QTest::newRow("100 characters") << "E1" << int(Qt::EditRole) << QString(100, QLatin1Char('x')) << false;
    // A name that another experiment already has, the unchanged name and an empty name are all
    // refused.
    QTest::newRow("another experiment's name") << "E1" << int(Qt::EditRole) << "E2" << false;
    QTest::newRow("same name") << "E1" << int(Qt::EditRole) << "E1" << false;
    QTest::newRow("empty") << "E1" << int(Qt::EditRole) << "" << false;
    // Only experiment rows can be renamed, and only through the display or edit role.
    QTest::newRow("a curve") << "E1/Std A" << int(Qt::EditRole) << "Assay 7" << false;
    QTest::newRow("a sample group") << "E1/Std A/Unk" << int(Qt::EditRole) << "Assay 7" << false;
    QTest::newRow("another role") << "E1" << int(Qt::ToolTipRole) << "Assay 7" << false;
}

void tst_ExperimentsTree::renames()
{
    QFETCH(QString, path);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, renamed);
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const Snapshot before = ExperimentScene::snapshot(test);
    const QModelIndex index = indexAtPath(model, path);
    // The spy counts dataChanged signals, so the test can see whether the model announced the
    // rename once, not at all or twice.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QCOMPARE(model.setData(index, name, role), renamed);
    if (!renamed) {
        checkUnchanged(test, before);
        QCOMPARE(treePaths(model), ExperimentScene::paths());
        QCOMPARE(changed.count(), 0);
        return;
    }
    // The old name is no longer found in the experiment list.
    const int position = test.experimentList()->indexOf(path);
    QCOMPARE(position, -1);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), name);
    QCOMPARE(index.data(Qt::EditRole).toString(), name);
    // The model's top-level row number is the experiment's position in the list.
    QCOMPARE(test.experimentList()->at(index.row())->name(), name);
    // Once: the model patched itself and did not hear its own command.
    QCOMPARE(changed.count(), 1);
    checkOneStep(test, before, QStringLiteral("Rename"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(index.data().toString(), name);
    test.undoStack()->undo();
    // The top-level path is the experiment's original name, so after undo the row shows it again.
    QCOMPARE(index.data().toString(), path);
}

// Removing any row takes its whole subtree with it, and each depth pushes its own command label.
void tst_ExperimentsTree::removeRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("an experiment") << "E1" << "Remove Experiment"
                                   << QStringList{"E1", "E1/Std A", "E1/Std A/Std A", "E1/Std A/Unk"};
    QTest::newRow("a curve") << "E2/Std A" << "Remove Standard Curve"
                             << QStringList{"E2/Std A", "E2/Std A/Std A"};
    QTest::newRow("a sample group") << "E1/Std A/Std A" << "Remove Sample Group"
                                    << QStringList{"E1/Std A/Std A"};
}

void tst_ExperimentsTree::removeRows()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QFETCH(QStringList, removed);
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const Snapshot before = ExperimentScene::snapshot(test);
    const QModelIndex index = indexAtPath(model, path);
    const QModelIndex parent = index.parent();

    // Rows the parent does not have are refused.
    QVERIFY(!model.removeRows(model.rowCount(parent), 1, parent));
    QVERIFY(!model.removeRows(-1, 1, parent));
    QVERIFY(!model.removeRows(0, 1, indexAtPath(model, "E1/Std A/Unk")));
    checkUnchanged(test, before);

    // The count is not looked at: one row goes.
    QVERIFY(model.removeRows(index.row(), 3, parent));
    QStringList expected = ExperimentScene::paths();
    // removeOne takes out each listed path once, leaving the order of the rest as it was.
    for (const QString &gone : removed)
        expected.removeOne(gone);
    QCOMPARE(treePaths(model), expected);
    checkOneStep(test, before, command);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(treePaths(model), expected);
    test.undoStack()->undo();
    QCOMPARE(treePaths(model), ExperimentScene::paths());
}

// The star follows whichever curve is first in a relative-potency experiment, and it moves
// correctly through undo and redo.
void tst_ExperimentsTree::controlCurveStar()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const QIcon curve(QStringLiteral(":/resources/std-curve-plot.png"));
    const QIcon star(QStringLiteral(":/resources/icons8-star-filled-48.png"));

    // The star goes to the curve that becomes first, and back on undo.
    QVERIFY(model.removeRows(0, 1, indexAtPath(model, "E2")));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2/Std B"), star));
    test.undoStack()->undo();
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2/Std A"), star));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2/Std B"), curve));
    test.undoStack()->redo();
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E2/Std B"), star));

    // A quantitative experiment's first curve has no star.
    QVERIFY(model.removeRows(0, 1, indexAtPath(model, "E3")));
    QVERIFY(ExperimentScene::showsIcon(indexAtPath(model, "E3/Gone"), curve));
}

// A newly added experiment shows its type's icon even after undo and redo. This matters because
// redo adds the row before it sets the type.
void tst_ExperimentsTree::potencyIconAfterUndoAndRedo()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const QIcon chart(QStringLiteral(":/resources/Line Chart-48.png"));
    const QIcon tube(QStringLiteral(":/resources/Test Tube-48.png"));
    const Snapshot before = ExperimentScene::snapshot(test);

    QVERIFY(model.addExperiment(CExperimentData::RelativePotency));
    // The scene has three experiments, so the new one is row 3 of four.
    QCOMPARE(model.rowCount(), 4);
    // The list chooses the new experiment's name; the test reads it back instead of assuming it.
    const QString name = test.experimentList()->at(3)->name();
    QCOMPARE(model.index(3, 0).data().toString(), name);
    QVERIFY(ExperimentScene::showsIcon(model.index(3, 0), chart));
    checkOneStep(test, before, QStringLiteral("Add Experiment (Relative Potency)"));
    if (QTest::currentTestFailed())
        return;
    // The redo announced the experiment before it set its type.
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(ExperimentScene::showsIcon(model.index(3, 0), chart));
    test.undoStack()->undo();
    QCOMPARE(treePaths(model), ExperimentScene::paths());

    QVERIFY(model.addExperiment(CExperimentData::Quantitative));
    // The command just done sits at index() - 1, which stays correct even after earlier undone
    // commands.
    QCOMPARE(test.undoStack()->text(test.undoStack()->index() - 1), QStringLiteral("Add Experiment (Quantitative)"));
    test.undoStack()->undo();
    test.undoStack()->redo();
    // After undo and redo, a quantitative experiment shows the test-tube icon.
    QVERIFY(ExperimentScene::showsIcon(model.index(3, 0), tube));
}

void tst_ExperimentsTree::followsGroupRenames()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    CPlates *plates = test.plateList();
    // Renames the group on the plate that holds it, outside the model. The tree must follow the
    // command's change signals.
    QVERIFY(test.doCommand(new QRenameGroupCommand(plates->findPlateIdForGroup(QStringLiteral("Std A")),
                                                   QStringLiteral("Std A"), QStringLiteral("Std Q"), plates)));
    QStringList expected = ExperimentScene::paths();
    // First the curve-as-its-own-sample-group paths are rewritten, for example "E1/Std A/Std A"
    // becomes "E1/Std Q/Std Q".
    expected.replaceInStrings(QStringLiteral("Std A/Std A"), QStringLiteral("Std Q/Std Q"));
    // Then the remaining E1 and E2 paths that start with the curve, such as "E1/Std A" and "E1/Std
    // A/Unk", are rewritten. E3's external "Ext: Std A" matches neither pattern and must stay
    // unchanged.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^(E[12])/Std A")), QStringLiteral("\\1/Std Q"));
    QCOMPARE(treePaths(model), expected);
    test.undoStack()->undo();
    QCOMPARE(treePaths(model), ExperimentScene::paths());
}

void tst_ExperimentsTree::testWithoutExperiments()
{
    auto policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    // A test with no experiments, as the zero row count below confirms.
    auto test = m_environment->makeTest(false, policy);
    QExperimentsTreeModel model(test);
    auto tester = watch(&model);
    QCOMPARE(model.rowCount(), 0);
    // With no experiments, curve queries and removals give false and push nothing.
    QVERIFY(!model.isLocalCurve(0, QModelIndex()));
    QVERIFY(!model.optimizeCurveFit(0, QModelIndex()));
    QVERIFY(!model.removeRows(0, 1));
    QCOMPARE(test->undoStack()->count(), 0);

    QVERIFY(model.addExperiment(CExperimentData::Quantitative));
    QCOMPARE(treePaths(model), QStringList{test->experimentList()->at(0)->name()});
    // A newly added experiment has no curves under it.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    test->undoStack()->undo();
    QCOMPARE(model.rowCount(), 0);
    test->undoStack()->redo();
    QCOMPARE(model.rowCount(), 1);
}

// isLocalCurve is true only for a curve on a plate in an experiment. In E3, the external curve,
// the curve whose group is on no plate and index 2 all answer false, as does a curve row used as
// the parent.
void tst_ExperimentsTree::curveOnNoPlate()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const QModelIndex e1 = indexAtPath(model, "E1");
    const QModelIndex e3 = indexAtPath(model, "E3");
    QVERIFY(model.isLocalCurve(0, e1));
    QVERIFY(!model.isLocalCurve(0, e3)); // external
    QVERIFY(!model.isLocalCurve(1, e3)); // on nothing
    QVERIFY(!model.isLocalCurve(2, e3));
    QVERIFY(!model.isLocalCurve(0, indexAtPath(model, "E1/Std A")));

    // A curve whose group is gone optimises to what the library makes of
    // no points, and undoes.
    const Snapshot before = ExperimentScene::snapshot(test);
    // Curve 1 of E3 still optimises and pushes one command without changing the tree, while index
    // 2 is refused.
    QVERIFY(model.optimizeCurveFit(1, e3));
    checkOneStep(test, before, QStringLiteral("Optimize Curve Fit"));
    QCOMPARE(treePaths(model), ExperimentScene::paths());
    QVERIFY(!model.optimizeCurveFit(2, e3));
}

void tst_ExperimentsTree::fitCommands_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<int>("curve");
    QTest::addColumn<QString>("command");

    // The kind column picks which model call runs: the combined fit and outlier search, the fit
    // alone or the outlier search alone.
    QTest::newRow("fit and outliers") << "auto" << "E1" << 0 << "Optimize Curve Fit and Outliers";
    QTest::newRow("fit only") << "fit" << "E1" << 0 << "Optimize Curve Fit";
    QTest::newRow("outliers only") << "outliers" << "E1" << 0 << "Optimize Outliers";
    QTest::newRow("fit only, external standard") << "fit" << "E3" << 0 << "Optimize Curve Fit";
}

// Works out the expected result by asking the signal processor directly for the same points, then
// checks that the model's command produced exactly that fit and set of outlier marks, and that
// undo restores both.
void tst_ExperimentsTree::fitCommands()
{
    QFETCH(QString, kind);
    QFETCH(QString, experiment);
    QFETCH(int, curve);
    QFETCH(QString, command);
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    const Snapshot before = ExperimentScene::snapshot(test);
    // Kept as a string so the undo check can compare it as a whole.
    const QString initialMarks = outlierMarks(test).join(QLatin1Char(' '));

    // What the library answers for the same points, asked directly.
    const CExperimentCurveItem item = experimentNamed(test, experiment)->orderedStandards().at(curve);
    const QString standard = item.standardName();
    // Starts as the curve's current fit; only the analytes' fit options chosen below are replaced.
    CCurveFitMap chosen = item.fit();
    // Outlier marks that already exist are kept, and new ones are added on top.
    QStringList marks = outlierMarks(test);
    // Outlier marks can only be placed on wells, so a standard on no plate contributes none even
    // if the search returns indices.
    const bool onPlate = test.plateList()->findPlateIdForGroup(standard) >= 0;
    for (int analyte : test.analyteList()->ids()) {
        // The standard curve is built with the analyte's current fit option, as the model does.
        const StandardCurve standardCurve = test.plateList()->standardCurve(standard, item.fit().curveFit(analyte), analyte);
        const QList<double> responses = standardCurve.responseHighToLowConc();
        const QList<double> expected = standardCurve.expectedHighToLowConc();
        const QList<unsigned char> replicates = standardCurve.replicateNumHighToLowConc();
        QVERIFY(!responses.isEmpty());
        QList<int> outliers;
        if (kind == QLatin1String("auto")) {
            CCurveFit::FitOption option = item.fit().curveFit(analyte);
            // autoFitStandardCurve updates both the fit option and the outlier list through its
            // reference arguments.
            test.signalProcessor()->autoFitStandardCurve(responses, expected, replicates, option, outliers);
            chosen.setCurveFit(analyte, option);
        } else if (kind == QLatin1String("fit")) {
            chosen.setCurveFit(analyte, test.signalProcessor()->optimizeCurveFit(responses, expected, replicates));
        } else {
            // The outlier-only search keeps the current fit option and takes into account whether
            // the curve is competitive.
            outliers = test.signalProcessor()->optimizeOutliers(responses, expected, replicates,
                                                                item.fit().curveFit(analyte),
                                                                standardCurve.isCompetitive());
        }
        // Each returned index points into the same high-to-low concentration order as the well
        // locations, which gives marks of the form "well:analyte".
        for (int index : std::as_const(outliers)) {
            if (onPlate)
                marks << QStringLiteral("%1:%2").arg(standardCurve.wellLocationsHighToLowConc().at(index).toString())
                             .arg(analyte);
        }
    }
    // outlierMarks(test) is compared as a list, so the expected marks are put in sorted order and
    // any repeated entries are dropped.
    marks.sort();
    marks.removeDuplicates();
    // The planted well is among what the outlier forms find.
    if (kind != QLatin1String("fit"))
        QVERIFY2(marks.join(QLatin1Char(' ')).contains(QStringLiteral("B6:")), qPrintable(marks.join(' ')));

    const QModelIndex parent = indexAtPath(model, experiment);
    bool pushed = false;
    // The model call matching the row's kind; each must report that it pushed a command.
    if (kind == QLatin1String("auto"))
        pushed = model.autoFitCurve(curve, parent);
    else if (kind == QLatin1String("fit"))
        pushed = model.optimizeCurveFit(curve, parent);
    else
        pushed = model.optimizeOutliers(curve, parent);
    QVERIFY(pushed);
    QCOMPARE(curveFits(test, experiment, curve), TestSupport::fitText(chosen));
    QCOMPARE(outlierMarks(test), marks);
    QCOMPARE(treePaths(model), ExperimentScene::paths());
    checkOneStep(test, before, command);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(outlierMarks(test), marks);
    test.undoStack()->undo();
    // Undo restores the curve's original fit and the original marks.
    QCOMPARE(curveFits(test, experiment, curve), TestSupport::fitText(item.fit()));
    QCOMPARE(outlierMarks(test).join(QLatin1Char(' ')), initialMarks);
}

void tst_ExperimentsTree::withoutEditPermission()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    // Permission is turned off after the model is built, so the model must check it at the moment
    // of each action.
    scene.policy->setPermission(EDIT_PLATES, false);
    const Snapshot before = ExperimentScene::snapshot(test);

    const Qt::ItemFlags row = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Without the permission, experiments lose Editable and DropEnabled, curves lose DropEnabled
    // and the root reports no flags at all.
    QCOMPARE(model.flags(indexAtPath(model, "E1")), row);
    QCOMPARE(model.flags(indexAtPath(model, "E1/Std A")), row);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(!model.mayEdit());

    // Every kind of edit is refused: renaming, dropping a standard or a control, adding an
    // experiment and removing at each depth.
    QVERIFY(!model.setData(indexAtPath(model, "E1"), QStringLiteral("Assay 7")));
    const std::unique_ptr<QMimeData> standard(ExperimentScene::groupDrag("Std B"));
    QVERIFY(!model.canDropMimeData(standard.get(), Qt::CopyAction, -1, 0, indexAtPath(model, "E1")));
    QVERIFY(!model.dropMimeData(standard.get(), Qt::CopyAction, -1, 0, indexAtPath(model, "E1")));
    const std::unique_ptr<QMimeData> control(ExperimentScene::groupDrag("Ctl"));
    QVERIFY(!model.dropMimeData(control.get(), Qt::CopyAction, -1, 0, indexAtPath(model, "E1/Std A")));
    QVERIFY(!model.addExperiment(CExperimentData::Quantitative));
    QVERIFY(!model.removeRows(0, 1));
    QVERIFY(!model.removeRows(0, 1, indexAtPath(model, "E1")));
    QVERIFY(!model.removeRows(0, 1, indexAtPath(model, "E1/Std A")));
    checkUnchanged(test, before);
    QCOMPARE(treePaths(model), ExperimentScene::paths());

    // Asked at each action: granted again, the same edit goes through.
    scene.policy->setPermission(EDIT_PLATES, true);
    // The same rename succeeds once the permission is back.
    QVERIFY(model.setData(indexAtPath(model, "E1"), QStringLiteral("Assay 7")));
}

void tst_ExperimentsTree::withoutOutlierPermission()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    QExperimentsTreeModel model(scene.test);
    auto tester = watch(&model);
    // Only outlier marking is denied; plate editing stays allowed.
    scene.policy->setPermission(MARK_OUTLIERS, false);
    const Snapshot before = ExperimentScene::snapshot(test);
    const QModelIndex e1 = indexAtPath(model, "E1");
    QVERIFY(!model.mayMarkOutliers());
    // Both calls that would mark outliers are refused and leave no trace.
    QVERIFY(!model.autoFitCurve(0, e1));
    QVERIFY(!model.optimizeOutliers(0, e1));
    checkUnchanged(test, before);
    // Fitting alone still works, and it adds no outlier marks.
    QVERIFY(model.optimizeCurveFit(0, e1));
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Optimize Curve Fit"));
    QVERIFY(outlierMarks(test).isEmpty());
}

// ---------------------------------------------------------------------------
// The experiment list panel

class tst_ExperimentList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void clicks_data();
    void clicks();
    void selectExperiment();
    void contextMenus_data();
    void contextMenus();
    void menuWithoutOutlierPermission();
    void renameByEditKey();
    void dropFromPlateList();
    void buttons();
    void readOnly();
    void modelReplaced();

private:
    std::unique_ptr<ExperimentAnalysisListWidget> makeList(QSharedPointer<CTest> test);
    QTreeView *view(ExperimentAnalysisListWidget &list) const;

    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_ExperimentList::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_ExperimentList::cleanupTestCase()
{
    m_environment.reset();
}

// Builds a shown list panel. Passing a null test leaves the panel without a model.
std::unique_ptr<ExperimentAnalysisListWidget> tst_ExperimentList::makeList(QSharedPointer<CTest> test)
{
    auto list = std::make_unique<ExperimentAnalysisListWidget>();
    if (test)
        list->setModel(new QExperimentsTreeModel(test, list.get()));
    list->resize(400, 600);
    list->show();
    // Returns null if the window never becomes active; callers QVERIFY the result before using it.
    if (!QTest::qWaitForWindowActive(list.get()))
        return nullptr;
    return list;
}

QTreeView *tst_ExperimentList::view(ExperimentAnalysisListWidget &list) const
{
    return list.treeView();
}

// names holds the three arguments expected from showSelectedExperimentResults: experiment, curve
// and sample group, with empty strings below the clicked depth.
void tst_ExperimentList::clicks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("removeText");

    QTest::newRow("experiment") << "E2" << QStringList{"E2", "", ""} << "Remove \"E2\"";
    QTest::newRow("curve") << "E2/Std B" << QStringList{"E2", "Std B", ""} << "Remove \"Std B\"";
    QTest::newRow("sample group") << "E1/Std A/Unk" << QStringList{"E1", "Std A", "Unk"} << "Remove \"Unk\"";
}

void tst_ExperimentList::clicks()
{
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    QFETCH(QString, removeText);
    Scene scene = ExperimentScene::make(*m_environment);
    auto list = makeList(scene.test);
    QVERIFY(list);
    QTreeView *tree = view(*list);
    auto tester = watch(tree->model());
    // Clears the current index first, so that the click below really changes it.
    tree->setCurrentIndex(QModelIndex());
    QSignalSpy shown(list.get(), &ExperimentAnalysisListWidget::showSelectedExperimentResults);

    const QModelIndex index = indexAtPath(*tree->model(), path);
    // The row must be laid out on screen, or the click would land nowhere.
    QVERIFY(tree->visualRect(index).isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    // The new current row and the click both ask for the page.
    QCOMPARE(shown.count(), 2);
    // Both emissions carry the same three names.
    for (const QList<QVariant> &arguments : std::as_const(shown)) {
        QCOMPARE((QStringList{arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2).toString()}),
                 names);
    }
    QCOMPARE(list->currentIndex(), index);
    QCOMPARE(list->selectedText(), index.data().toString());
    // isExperiment is true exactly for top-level rows, whose paths contain no slash.
    QCOMPARE(list->isExperiment(index), !path.contains(QLatin1Char('/')));
    auto *remove = list->findChild<QAction *>(QStringLiteral("actionRemove_Experiment"));
    auto *rename = list->findChild<QAction *>(QStringLiteral("actionRename_Experiment"));
    // The Remove action's text names the selected row, and the action is enabled for a row at any
    // depth. Rename is enabled only for experiments.
    QCOMPARE(remove->text(), removeText);
    QVERIFY(remove->isEnabled());
    QCOMPARE(rename->isEnabled(), list->isExperiment(index));
    // Clicking and selecting never push a command.
    QCOMPARE(scene.test->undoStack()->count(), 0);

    // Nothing chosen: nothing asked for, Remove off.
    list->clearSelection();
    QVERIFY(!list->currentIndex().isValid());
    QCOMPARE(list->selectedText(), QString());
    QVERIFY(!remove->isEnabled());
}

void tst_ExperimentList::selectExperiment()
{
    // A panel without a model ignores selectExperiment and emits nothing.
    auto empty = makeList({});
    QVERIFY(empty);
    QSignalSpy none(empty.get(), &ExperimentAnalysisListWidget::showSelectedExperimentResults);
    empty->selectExperiment(0);
    QCOMPARE(none.count(), 0);

    Scene scene = ExperimentScene::make(*m_environment);
    auto list = makeList(scene.test);
    QVERIFY(list);
    QSignalSpy shown(list.get(), &ExperimentAnalysisListWidget::showSelectedExperimentResults);
    // Row 1 is E2. The signal may fire more than once, but every emission names E2 and exactly one
    // row ends up selected.
    list->selectExperiment(1);
    QVERIFY(shown.count() >= 1);
    for (const QList<QVariant> &arguments : std::as_const(shown))
        QCOMPARE(arguments.at(0).toString(), QStringLiteral("E2"));
    QCOMPARE(list->selectedText(), QStringLiteral("E2"));
    QCOMPARE(view(*list)->selectionModel()->selectedRows().size(), 1);
}

// menu is the text that menuText gives for the open context menu: entries separated by commas,
// with a submenu's entries in braces after its title. choice is the chain of entries to click.
void tst_ExperimentList::contextMenus_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("choice");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("removed"); // tree paths gone afterwards

    // The two "New" entries head every context menu, whatever was clicked.
    const QString creating = QStringLiteral("New Quantitative Experiment, New Relative Potency Experiment");
    const QString allThree = QStringLiteral("Optimize{Optimize curve fit and remove outliers, Only optimize curve fit, "
                                            "Only remove outliers}");
    QTest::newRow("empty area: new quantitative")
        << "" << creating << QStringList{"New Quantitative Experiment"} << "Add Experiment (Quantitative)"
        << QStringList();
    QTest::newRow("empty area: new relative potency")
        << "" << creating << QStringList{"New Relative Potency Experiment"} << "Add Experiment (Relative Potency)"
        << QStringList();
    QTest::newRow("experiment: remove")
        << "E1" << creating + ", Rename \"E1\", Remove \"E1\"" << QStringList{"Remove \"E1\""} << "Remove Experiment"
        << QStringList{"E1", "E1/Std A", "E1/Std A/Std A", "E1/Std A/Unk"};
    // Choosing Rename pushes no command, so its command column is empty.
    QTest::newRow("experiment: rename") << "E1" << creating + ", Rename \"E1\", Remove \"E1\""
                                        << QStringList{"Rename \"E1\""} << "" << QStringList();
    QTest::newRow("local curve: fit and outliers")
        << "E1/Std A" << creating + ", " + allThree + ", Remove \"Std A\""
        << QStringList{"Optimize", "Optimize curve fit and remove outliers"} << "Optimize Curve Fit and Outliers"
        << QStringList();
    QTest::newRow("local curve: fit only")
        << "E1/Std A" << creating + ", " + allThree + ", Remove \"Std A\""
        << QStringList{"Optimize", "Only optimize curve fit"} << "Optimize Curve Fit" << QStringList();
    QTest::newRow("local curve: outliers only")
        << "E1/Std A" << creating + ", " + allThree + ", Remove \"Std A\""
        << QStringList{"Optimize", "Only remove outliers"} << "Optimize Outliers" << QStringList();
    QTest::newRow("local curve: remove")
        << "E2/Std A" << creating + ", " + allThree + ", Remove \"Std A\"" << QStringList{"Remove \"Std A\""}
        << "Remove Standard Curve" << QStringList{"E2/Std A", "E2/Std A/Std A"};
    // An external curve offers only the fit-only optimisation.
    QTest::newRow("external curve")
        << "E3/Ext: Std A" << creating + ", Optimize{Only optimize curve fit}, Remove \"Ext: Std A\""
        << QStringList{"Optimize", "Only optimize curve fit"} << "Optimize Curve Fit" << QStringList();
    QTest::newRow("sample group") << "E1/Std A/Unk" << creating + ", Remove \"Unk\"" << QStringList{"Remove \"Unk\""}
                                  << "Remove Sample Group" << QStringList{"E1/Std A/Unk"};
}

// Right-clicks a row or the empty area, checks the menu's entries, picks the given choice, then
// checks the tree, the experimentRemoved signal and the single undoable step.
void tst_ExperimentList::contextMenus()
{
    QFETCH(QString, path);
    QFETCH(QStringList, choice);
    QFETCH(QString, command);
    QFETCH(QStringList, removed);
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    auto list = makeList(scene.test);
    QVERIFY(list);
    QTreeView *tree = view(*list);
    auto tester = watch(tree->model());
    QSignalSpy shown(list.get(), &ExperimentAnalysisListWidget::showSelectedExperimentResults);
    QSignalSpy removedSignal(list.get(), &ExperimentAnalysisListWidget::experimentRemoved);
    const Snapshot before = ExperimentScene::snapshot(test);
    const QModelIndex index = path.isEmpty() ? QModelIndex() : indexAtPath(*tree->model(), path);

    TestSupport::rightClick(tree, index);
    // The menu opens from the event loop, so the test waits for it.
    QTRY_VERIFY(activeMenu());
    // QTEST compares against the current row's "menu" column.
    QTEST(menuText(activeMenu()), "menu");
    if (index.isValid()) {
        // A right-click on a row also asks for the page of that row's experiment.
        QVERIFY(shown.count() >= 1);
        QCOMPARE(shown.last().at(0).toString(), path.section(QLatin1Char('/'), 0, 0));
    }
    // Clicking through submenus can fail inside choose, so the test checks for failure right
    // after.
    choose(choice);
    if (QTest::currentTestFailed())
        return;
    if (command.isEmpty()) {
        // Rename opens the row's editor and changes nothing yet.
        QTRY_VERIFY(tree->viewport()->findChild<QLineEdit *>());
        // The editor opens on a top-level row, so it starts with the path, which is the
        // experiment's name.
        QCOMPARE(tree->viewport()->findChild<QLineEdit *>()->text(), path);
        checkUnchanged(test, before);
        return;
    }
    QStringList expected = ExperimentScene::paths();
    for (const QString &gone : removed)
        expected.removeOne(gone);
    if (command.startsWith(QLatin1String("Add Experiment")))
        expected << test.experimentList()->at(3)->name();
    QCOMPARE(treePaths(*tree->model()), expected);
    // experimentRemoved fires only when an experiment is removed, and it carries the removed
    // experiment's name.
    QCOMPARE(removedSignal.count(), command == QLatin1String("Remove Experiment") ? 1 : 0);
    if (!removedSignal.isEmpty())
        QCOMPARE(removedSignal.first().at(0).toString(), path);
    checkOneStep(test, before, command);
    if (QTest::currentTestFailed())
        return;
    test.undoStack()->undo();
    QCOMPARE(treePaths(*tree->model()), ExperimentScene::paths());
}

void tst_ExperimentList::menuWithoutOutlierPermission()
{
    Scene scene = ExperimentScene::make(*m_environment);
    scene.policy->setPermission(MARK_OUTLIERS, false);
    auto list = makeList(scene.test);
    QVERIFY(list);
    QTreeView *tree = view(*list);
    TestSupport::rightClick(tree, indexAtPath(*tree->model(), "E1/Std A"));
    QTRY_VERIFY(activeMenu());
    // Without outlier permission, a local curve's Optimize submenu keeps only the fit-only entry.
    QCOMPARE(menuText(activeMenu()), QStringLiteral("New Quantitative Experiment, New Relative Potency Experiment, "
                                                    "Optimize{Only optimize curve fit}, Remove \"Std A\""));
    // The menu is closed and its disappearance awaited, so no popup outlives the test.
    activeMenu()->close();
    QTRY_VERIFY(!activeMenu());
    QCOMPARE(scene.test->undoStack()->count(), 0);
}

void tst_ExperimentList::renameByEditKey()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    auto list = makeList(scene.test);
    QVERIFY(list);
    QTreeView *tree = view(*list);
    auto tester = watch(tree->model());
    const Snapshot before = ExperimentScene::snapshot(test);
    const QModelIndex index = indexAtPath(*tree->model(), "E2");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());

    // F2 opens the editor on the current row, which the click has just set.
    QTest::keyClick(tree, Qt::Key_F2);
    QLineEdit *editor = tree->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The line editor itself limits input to 100 characters.
    QCOMPARE(editor->maxLength(), 100);
    // Selecting all first makes the typed text replace the old name instead of extending it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Potency run"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on the next turn of the event loop.
    QTRY_COMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.experimentList()->at(1)->name(), QStringLiteral("Potency run"));
    QCOMPARE(index.data().toString(), QStringLiteral("Potency run"));
    checkOneStep(test, before, QStringLiteral("Rename"));

    // A curve opens no editor.
    const QModelIndex curve = indexAtPath(*tree->model(), "E1/Std A");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(curve).center());
    QTest::keyClick(tree, Qt::Key_F2);
    // For a curve, either no editor exists or the one left from the earlier rename is hidden.
    QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit *>() || !tree->viewport()->findChild<QLineEdit *>()->isVisible());

    // Without the permission to edit plates, nor does an experiment.
    scene.policy->setPermission(EDIT_PLATES, false);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    QTest::keyClick(tree, Qt::Key_F2);
    const QLineEdit *refused = tree->viewport()->findChild<QLineEdit *>();
    // With plate editing denied, F2 on an experiment also leaves no visible editor.
    QVERIFY(!refused || !refused->isVisible());
}

void tst_ExperimentList::dropFromPlateList()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    auto list = makeList(scene.test);
    QVERIFY(list);
    QTreeView *tree = view(*list);
    auto tester = watch(tree->model());
    const Snapshot before = ExperimentScene::snapshot(test);

    // What the plate list itself puts on a drag of its "Std B" row.
    QPlateGroupTreeModel plates(scene.test);
    // The plate list's path to Std B, whose drag payload is reused for every drop below.
    const QModelIndex group = indexAtPath(plates, "P/Std B");
    QVERIFY(group.isValid());
    std::unique_ptr<QMimeData> data(plates.mimeData({group}));
    QVERIFY(data);

    // Sends a synthetic drag enter, drag move and drop to the tree's viewport at the row's centre.
    // It reports success only if both the move and the drop were accepted.
    const auto dragTo = [tree, &data](const QModelIndex &index) {
        const QPoint point = tree->visualRect(index).center();
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
        return accepted && drop.isAccepted();
    };

    // Dropping on the E1 row adds Std B as a new curve, which shows itself as its first sample
    // group.
    QVERIFY(dragTo(indexAtPath(*tree->model(), "E1")));
    QVERIFY(indexAtPath(*tree->model(), "E1/Std B/Std B").isValid());
    checkOneStep(test, before, QStringLiteral("Add Standard Curve"));
    if (QTest::currentTestFailed())
        return;
    // Used now: refused. Below the first of two sample groups is between
    // them: refused; below the last one appends a sample group.
    const Snapshot after = ExperimentScene::snapshot(test);
    QVERIFY(!dragTo(indexAtPath(*tree->model(), "E1")));
    QVERIFY(!dragTo(indexAtPath(*tree->model(), "E1/Std A/Std A")));
    checkUnchanged(test, after);
    // Dropping on the last sample group appends Std B to that curve as a sample group, pushing its
    // own command.
    QVERIFY(dragTo(indexAtPath(*tree->model(), "E1/Std A/Unk")));
    QVERIFY(indexAtPath(*tree->model(), "E1/Std A/Std B").isValid());
    QCOMPARE(test.undoStack()->text(test.undoStack()->count() - 1), QStringLiteral("Add Sample Group"));
}

void tst_ExperimentList::buttons()
{
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    auto list = makeList(scene.test);
    QVERIFY(list);
    // The two tool buttons are found by object name: Add creates a quantitative experiment
    // directly, and the second button carries the creation menu.
    auto *add = list->findChild<QToolButton *>(QStringLiteral("m_newExperimentButton"));
    auto *more = list->findChild<QToolButton *>(QStringLiteral("m_experimentActionButton"));
    QCOMPARE(add->text(), QStringLiteral("Add Experiment"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Add Experiment (Quantitative)"));
    QCOMPARE(view(*list)->model()->rowCount(), 4);
    QVERIFY(more->menu());
    QCOMPARE(menuText(more->menu()), QStringLiteral("New Quantitative Experiment, New Relative Potency Experiment"));
    // The menu's second entry creates a relative-potency experiment, which becomes the fifth
    // experiment at position 4.
    more->menu()->actions().at(1)->trigger();
    QCOMPARE(test.undoStack()->text(1), QStringLiteral("Add Experiment (Relative Potency)"));
    QCOMPARE(test.experimentList()->at(4)->type(), CExperimentData::RelativePotency);
}

void tst_ExperimentList::readOnly()
{
    Scene scene = ExperimentScene::make(*m_environment);
    auto list = makeList(scene.test);
    QVERIFY(list);
    QTreeView *tree = view(*list);
    // Read-only mode must disable every action and stop the context menu, while still letting the
    // panel ask for pages.
    list->setEditable(false);
    QVERIFY(!list->isEditable());
    QSignalSpy shown(list.get(), &ExperimentAnalysisListWidget::showSelectedExperimentResults);

    QList<QAction *> actions = list->findChildren<QAction *>(QRegularExpression(QStringLiteral("^action")));
    // The panel has seven actions whose object names start with "action", and all of them must be
    // off.
    QCOMPARE(actions.size(), 7);
    for (const QAction *action : std::as_const(actions))
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));

    // The page is still asked for, but no menu opens.
    TestSupport::rightClick(tree, indexAtPath(*tree->model(), "E1/Std A"));
    QVERIFY(shown.count() >= 1);
    QCOMPARE(shown.last().at(1).toString(), QStringLiteral("Std A"));
    // The absence of a menu cannot be awaited, so a short wait gives a menu time to appear before
    // checking that none did.
    QTest::qWait(50);
    QVERIFY(!activeMenu());
    // Remove stays off at every depth.
    list->selectExperiment(0);
    // Remove stays disabled even on an experiment row.
    QVERIFY(!list->findChild<QAction *>(QStringLiteral("actionRemove_Experiment"))->isEnabled());
    QCOMPARE(scene.test->undoStack()->count(), 0);
}

void tst_ExperimentList::modelReplaced()
{
    // A new test's model replaces the old one, which goes with its test.
    Scene scene = ExperimentScene::make(*m_environment);
    auto list = makeList(scene.test);
    QVERIFY(list);
    // QPointer becomes null when the old model is deleted.
    QPointer<QExperimentsTreeModel> old = list->model();
    QWeakPointer<CTest> oldTest = scene.test;
    // Drops the scene's strong reference, so the old model's reference is what keeps the old test
    // alive.
    scene.test.reset();
    Scene next = ExperimentScene::make(*m_environment);
    // The new model is parented to the panel, as makeList does.
    list->setModel(new QExperimentsTreeModel(next.test, list.get()));
    // Waited for, because the old model may be deleted on a later turn of the event loop.
    QTRY_VERIFY(!old);
    // Once the old model is gone, no reference to the old test remains.
    QVERIFY(!oldTest);
    QCOMPARE(treePaths(*view(*list)->model()), ExperimentScene::paths());
}

// ---------------------------------------------------------------------------
// The curve drop area and the optimise-options dialog

class tst_CurveDropArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void drags_data();
    void drags();
    void optionsDialog();

private:
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_CurveDropArea::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_CurveDropArea::cleanupTestCase()
{
    m_environment.reset();
}

// Each row gives the drag's mime format and bytes, the target experiment (empty means an id that
// no experiment has), whether plate editing is allowed, whether the area gets a test and whether
// the drag is accepted.
void tst_CurveDropArea::drags_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<bool>("withTest");
    QTest::addColumn<bool>("accepted");

    const QString group = QStringLiteral("DragDropGroup");
    QTest::newRow("unused standard") << group << QByteArray("Std B") << "E1" << true << true << true;
    QTest::newRow("external standard") << group << QByteArray("Ext: Std A") << "E2" << true << true << true;
    QTest::newRow("used standard") << group << QByteArray("Std A") << "E1" << true << true << false;
    QTest::newRow("control") << group << QByteArray("Ctl") << "E1" << true << true << false;
    QTest::newRow("plain text") << "text/plain" << QByteArray("Std B") << "E1" << true << true << false;
    // A payload that is not valid UTF-8 is refused.
    QTest::newRow("not UTF-8") << group << QByteArray("\xc3\x28", 2) << "E1" << true << true << false;
    QTest::newRow("no permission to edit plates") << group << QByteArray("Std B") << "E1" << false << true << false;
    QTest::newRow("no test") << group << QByteArray("Std B") << "E1" << true << false << false;
    QTest::newRow("experiment removed") << group << QByteArray("Std B") << "" << true << true << false;
}

// Drives a curve drop area with synthetic drag events and checks that only an unused standard is
// accepted. An accepted drop must add a curve with the analyte list's new fit map as one undoable
// step.
void tst_CurveDropArea::drags()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(QString, experiment);
    QFETCH(bool, permitted);
    QFETCH(bool, withTest);
    QFETCH(bool, accepted);
    Scene scene = ExperimentScene::make(*m_environment);
    CTest &test = *scene.test;
    scene.policy->setPermission(EDIT_PLATES, permitted);
    const Snapshot before = ExperimentScene::snapshot(test);

    // The page owns the area and deletes it when the test ends.
    QWidget page;
    auto *area = new QCurveDroppableWidget(&page);
    area->setAcceptDrops(true);
    // A new area has no experiment (-1) and no test.
    QCOMPARE(area->experimentId(), -1);
    QVERIFY(!area->test());
    // 9999 stands for a removed experiment because no experiment in the scene has that id.
    area->setExperimentId(experiment.isEmpty() ? 9999 : experimentId(test, experiment));
    if (withTest)
        area->setTest(scene.test);
    // Without a test, or with an unknown id, the area's experiment has no curves; otherwise it
    // mirrors the named experiment.
    QCOMPARE(area->experiment().orderedStandards().size(),
             experiment.isEmpty() || !withTest ? 0 : experimentNamed(test, experiment)->orderedStandards().size());

    QMimeData data;
    data.setData(format, payload);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    // The enter event alone decides acceptance, and no kind of enter event changes anything.
    QCOMPARE(enter.isAccepted(), accepted);
    checkUnchanged(test, before);
    if (!accepted)
        return;

    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    QVERIFY(drop.isAccepted());
    // The dropped standard becomes the last curve and its own first sample group.
    const CExperimentCurveItem curve = area->experiment().orderedStandards().constLast();
    QCOMPARE(curve.standardName(), QString::fromUtf8(payload));
    QCOMPARE(curve.sampleGroups().value(0), QString::fromUtf8(payload));
    // The new curve starts with the fit map that the analyte list makes for new curves.
    QCOMPARE(TestSupport::fitText(curve.fit()), TestSupport::fitText(test.analyteList()->newCurveFitMap()));
    checkOneStep(test, before, QStringLiteral("Add Standard Curve"));

    // The same standard again is refused at the door.
    QDragEnterEvent again(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The standard is now used, so a second enter event is refused.
    QApplication::sendEvent(area, &again);
    QVERIFY(!again.isAccepted());
}

// Checks the optimise-options dialog: its title, icon and modality, the mapping of its three radio
// buttons to the two answers, the fit-only lock and keeping the choice between showings.
void tst_CurveDropArea::optionsDialog()
{
    OptimizeOptionsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Optimize Curve Fit (All Analytes)"));
    QVERIFY(!dialog.windowIcon().isNull());
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *both = dialog.findChild<QRadioButton *>(QStringLiteral("m_optimizeFitAndOutliers"));
    auto *fit = dialog.findChild<QRadioButton *>(QStringLiteral("m_optimizeCurveFit"));
    auto *outliers = dialog.findChild<QRadioButton *>(QStringLiteral("m_removeOutliers"));
    QVERIFY(both && fit && outliers);
    // Reads the dialog's two answers as a pair: optimise the fit, remove outliers.
    const auto answers = [&dialog] { return QPair<bool, bool>(dialog.optimizeFit(), dialog.removeOutliers()); };

    // The default is the combined option, so both answers start true.
    QCOMPARE(answers(), qMakePair(true, true));
    QTest::mouseClick(fit, Qt::LeftButton);
    QCOMPARE(answers(), qMakePair(true, false));
    QTest::mouseClick(outliers, Qt::LeftButton);
    // The outlier-only option answers false for the fit, and the other two buttons end up
    // unchecked.
    QCOMPARE(answers(), qMakePair(false, true));
    QVERIFY(!both->isChecked() && !fit->isChecked());

    // A standard on no plate: fit only, and the outlier choices do not take
    // a click.
    dialog.setOutlierRemovalEnabled(false);
    // Turning outlier removal off moves the choice to fit-only and disables the other two buttons,
    // so the clicks below change nothing.
    QVERIFY(fit->isChecked());
    QVERIFY(!both->isEnabled() && !outliers->isEnabled() && fit->isEnabled());
    QTest::mouseClick(outliers, Qt::LeftButton);
    QTest::mouseClick(both, Qt::LeftButton);
    QCOMPARE(answers(), qMakePair(true, false));
    dialog.setOutlierRemovalEnabled(true);
    // Turning it back on restores the combined choice.
    QVERIFY(both->isChecked() && outliers->isEnabled());
    QCOMPARE(answers(), qMakePair(true, true));

    // Ok accepts, Cancel rejects; the choice stays between showings.
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(fit, Qt::LeftButton);
    // Ok emits accepted and hides the dialog; showing it again keeps the fit-only choice.
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(answers(), qMakePair(true, false));
    // Cancel sets the Rejected result without emitting accepted a second time.
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(accepted.count(), 1);
}

// Registers the four suites. The moc include that follows supplies the meta-object code for the
// Q_OBJECT classes defined in this source file.
QUORIN_TEST_SUITE(tst_ExperimentModelBase)
QUORIN_TEST_SUITE(tst_ExperimentsTree)
QUORIN_TEST_SUITE(tst_ExperimentList)
QUORIN_TEST_SUITE(tst_CurveDropArea)

#include "tst_experimentlist.moc"
