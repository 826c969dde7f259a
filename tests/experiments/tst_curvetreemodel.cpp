// The standard-curve tree model: which curves and sample groups of an
// experiment the chart shows, colour edits as undo steps, dropped plate
// groups, and how the rows follow the managers' signals.

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DocumentDump.h"
#include "ExperimentScene.h"
#include "FakeSecurityPolicy.h"
#include "QAuditTrail.h"
#include "QRemoveExperimentCommand.h"
#include "QRenameGroupCommand.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QLineSeries>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QCoreApplication>
#include <QTest>
#include <QUndoStack>

#include <memory>

using ExperimentScene::experimentId;
using ExperimentScene::Scene;
using TestSupport::indexAtPath;
using TestSupport::treePaths;

namespace {

// NAME is the column whose display text makes each path segment, and VISIBLE is the column whose
// check state ticks() and announcedTicks() read.
const int NAME = CStandardCurveTreeItem::NAME_COLUMN;
const int VISIBLE = CStandardCurveTreeItem::VISIBLE_COLUMN;

// Every row as "path=ticked" (1 or 0), depth first.
QStringList ticks(const QStandardCurveTreeModel &model)
{
    QStringList result;
    for (const QString &path : treePaths(model)) {
        const QModelIndex row = indexAtPath(model, path);
        // The comparison gives a bool, which QString::number writes as 1 or 0, so a partially
        // checked cell also reads as 0. For example, an unticked group under Std A gives "Std
        // A/Unk=0".
        result << path + QLatin1Char('=')
                      + QString::number(row.siblingAtColumn(VISIBLE).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    }
    return result;
}

// The rows (as paths) whose Visible cell a spy saw announced.
QStringList announcedTicks(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &arguments : spy) {
        // dataChanged carries topLeft, bottomRight and roles, and only the first and third are
        // read. A range spanning several cells is therefore listed once, under its top-left cell.
        const QModelIndex cell = arguments.at(0).value<QModelIndex>();
        const QList<int> roles = arguments.at(2).value<QList<int>>();
        // Other columns, and Visible announcements without the check-state role, are skipped, so
        // only tick changes are listed.
        if (cell.column() != VISIBLE || !roles.contains(Qt::CheckStateRole))
            continue;
        QStringList names;
        // Climbs from the Name sibling to the root, prepending each name, so a group row yields
        // "Std A/Unk", the same form the expected paths use.
        for (QModelIndex at = cell.siblingAtColumn(NAME); at.isValid(); at = at.parent())
            names.prepend(at.data().toString());
        result << names.join(QLatin1Char('/'));
    }
    return result;
}

// Each case gets a fresh environment, scene and model. Members are destroyed in reverse order, so
// the tester goes before the model, and the model before the scene and environment it reads from.
struct Fixture
{
    TestSupport::TestEnvironment environment;
    Scene scene;
    std::unique_ptr<QStandardCurveTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Defaults to experiment E1, which has one curve, Std A, with sample groups Std A and Unk.
    // Cases that need two curves from the start pass E2.
    explicit Fixture(const QString &experiment = QStringLiteral("E1"))
    {
        // The scene must exist first, because the model is built from an experiment id looked up
        // in the scene's test.
        scene = ExperimentScene::make(environment);
        model = std::make_unique<QStandardCurveTreeModel>(experimentId(*scene.test, experiment), scene.test);
        // The tester checks the model's consistency on every change and reports breaches as QtTest
        // failures. Row insertions and removals in each case are therefore checked as well.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Looks the experiment up by id on every call rather than holding a pointer, so it follows
    // whatever the experiment list returns for that id after a removal or an undo.
    const CExperimentData *experiment() const { return scene.test->experimentList()->find(model->experimentId()); }
};

} // namespace

// Each private slot is one QtTest case, each _data slot supplies the rows for the case of the same
// name, and cleanup runs after every case.
class tst_CurveTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void rows();
    void colourEdits_data();
    void colourEdits();
    void tickingRows();
    void visibilitySlots_data();
    void visibilitySlots();
    void drops_data();
    void drops();
    void emptyAreaDropGivesDefaultFits();
    void dropsNeedPermission();
    void followsGroupRenameAndRemoval();
    void experimentRemoved();
    void seriesForRow();
    void analyte();
};

void tst_CurveTreeModel::rows()
{
    Fixture f(QStringLiteral("E2"));
    // In E2, each of the two curves lists only its own standard as a sample group.
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A", "Std B", "Std B/Std B"}));
    QCOMPARE(f.model->horizontalHeaderLabels(), (QList<QString>{"Name", "Color", "Visible"}));
    // 0x84 is Qt::AlignHCenter | Qt::AlignVCenter and 0x81 is Qt::AlignLeft | Qt::AlignVCenter, so
    // the Visible header is centred and the Name header is left-aligned.
    QCOMPARE(f.model->headerData(VISIBLE, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x84);
    QCOMPARE(f.model->headerData(NAME, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x81);
    // E2 has two top-level rows, and each row number is also the curve index passed to the
    // experiment's colour lookups.
    for (int row = 0; row < 2; ++row) {
        const QModelIndex curve = f.model->index(row, CStandardCurveTreeItem::COLOR_COLUMN);
        QCOMPARE(curve.data(CUserRoles::CurveColorRole).value<QColor>(), f.experiment()->colorForStandardCurve(row));
        // Reads the decoration pixmap at (7,7), so the swatch must be at least 8 pixels square and
        // filled with the curve colour at that point.
        QCOMPARE(curve.data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(7, 7),
                 f.experiment()->colorForStandardCurve(row));
        QVERIFY(ExperimentScene::showsIcon(curve.siblingAtColumn(NAME),
                                           QIcon(QStringLiteral(":/resources/std-curve-plot.png"))));
        // The first child of each curve is its own standard, so the sample-group colour is looked
        // up by the child's display name under the same curve index.
        const QModelIndex group = f.model->index(0, NAME, curve.siblingAtColumn(0));
        QVERIFY(ExperimentScene::showsIcon(group, CGroupData::iconForType(CGroupData::StandardCurve)));
        QCOMPARE(group.siblingAtColumn(CStandardCurveTreeItem::COLOR_COLUMN).data(CUserRoles::CurveColorRole).value<QColor>(),
                 f.experiment()->colorForSampleGroup(row, group.data().toString()));
        QVERIFY(f.model->visible(row));
    }
    QCOMPARE(f.model->flags(f.model->index(0, CStandardCurveTreeItem::COLOR_COLUMN)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
    QCOMPARE(f.model->flags(f.model->index(0, VISIBLE)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    // Names are not edited here; a curve row takes dropped groups, a
    // sample-group row none.
    QCOMPARE(f.model->flags(f.model->index(0, NAME)) & (Qt::ItemIsEditable | Qt::ItemIsDropEnabled),
             Qt::ItemIsDropEnabled);
    // Row 0 under the first curve is a sample-group row, and its name is neither editable nor a
    // drop target.
    QCOMPARE(f.model->flags(f.model->index(0, NAME, f.model->index(0, 0))) & (Qt::ItemIsEditable | Qt::ItemIsDropEnabled),
             Qt::NoItemFlags);
}

void tst_CurveTreeModel::colourEdits_data()
{
    QTest::addColumn<QString>("path");
    // With sameColour set, the case writes the colour the cell already has, so no command is
    // pushed and commandText stays empty.
    QTest::addColumn<bool>("sameColour");
    QTest::addColumn<QString>("commandText");

    QTest::newRow("curve") << "Std A" << false << "Change Curve Color";
    QTest::newRow("sample group") << "Std A/Unk" << false << "Change Sample Group Color";
    QTest::newRow("curve, the colour it has") << "Std A" << true << "";
    QTest::newRow("sample group, the colour it has") << "Std A/Unk" << true << "";
}

void tst_CurveTreeModel::colourEdits()
{
    QFETCH(QString, path);
    QFETCH(bool, sameColour);
    QFETCH(QString, commandText);

    Fixture f;
    CTest &test = *f.scene.test;
    const QModelIndex cell = indexAtPath(*f.model, path).siblingAtColumn(CStandardCurveTreeItem::COLOR_COLUMN);
    const QColor before = cell.data(CUserRoles::CurveColorRole).value<QColor>();
    // Any colour other than the fixture's will do here. A sameColour row reuses before, so setData
    // sees no change.
    const QColor wanted = sameColour ? before : QColor(12, 200, 99);
    const QStringList trailBefore = TestSupport::trailText(*test.auditTrail());
    QSignalSpy changed(f.model.get(), &QStandardCurveTreeModel::curvesChanged);

    // setData returns true only when the colour actually changes. An unchanged colour leaves the
    // undo stack empty and the audit trail as it was.
    QCOMPARE(f.model->setData(cell, wanted, Qt::EditRole), !sameColour);
    if (sameColour) {
        QCOMPARE(test.undoStack()->count(), 0);
        QCOMPARE(TestSupport::trailText(*test.auditTrail()), trailBefore);
        return;
    }
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), commandText);
    const QStringList trailDone = TestSupport::trailText(*test.auditTrail());
    // Exactly one audit entry is written per colour edit.
    QCOMPARE(trailDone.size(), trailBefore.size() + 1);
    // The row takes the colour back from the experiment, and the chart hears of it.
    QCOMPARE(indexAtPath(*f.model, path).siblingAtColumn(CStandardCurveTreeItem::COLOR_COLUMN).data(CUserRoles::CurveColorRole).value<QColor>(),
             wanted);
    QVERIFY(changed.count() >= 1);

    // Undo takes back both the row colour and the audit entry, and redo restores the very same
    // trail. The comparisons with trailBefore and trailDone check both.
    test.undoStack()->undo();
    QCOMPARE(indexAtPath(*f.model, path).siblingAtColumn(CStandardCurveTreeItem::COLOR_COLUMN).data(CUserRoles::CurveColorRole).value<QColor>(),
             before);
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), trailBefore);
    test.undoStack()->redo();
    QCOMPARE(indexAtPath(*f.model, path).siblingAtColumn(CStandardCurveTreeItem::COLOR_COLUMN).data(CUserRoles::CurveColorRole).value<QColor>(),
             wanted);
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), trailDone);
}

void tst_CurveTreeModel::tickingRows()
{
    Fixture f;
    QSignalSpy changed(f.model.get(), &QStandardCurveTreeModel::curvesChanged);
    QSignalSpy cells(f.model.get(), &QAbstractItemModel::dataChanged);
    // Row 0 is Std A, and it starts ticked together with both of its sample groups.
    const QModelIndex curve = f.model->index(0, VISIBLE);

    // The value already shown changes nothing.
    QVERIFY(!f.model->setData(curve, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(changed.count(), 0);

    // Unticking a curve unticks all of its sample groups in one step with a single curvesChanged.
    // The announced order shows the children's dataChanged arriving before the parent's.
    QVERIFY(f.model->setData(curve, int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ticks(*f.model), (QStringList{"Std A=0", "Std A/Std A=0", "Std A/Unk=0"}));
    QCOMPARE(announcedTicks(cells), (QStringList{"Std A/Std A", "Std A/Unk", "Std A"}));

    // A sample group under an unticked curve: only that group.
    const QModelIndex unknown = indexAtPath(*f.model, QStringLiteral("Std A/Unk")).siblingAtColumn(VISIBLE);
    QVERIFY(f.model->setData(unknown, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(ticks(*f.model), (QStringList{"Std A=0", "Std A/Std A=0", "Std A/Unk=1"}));
    QVERIFY(!f.model->visible(0));
    QCOMPARE(f.model->sampleGroups(0), QList<QString>{"Unk"});
    // Visibility is view state: no undo step.
    QCOMPARE(f.scene.test->undoStack()->count(), 0);
}

void tst_CurveTreeModel::visibilitySlots_data()
{
    // "curve|group" calls setCurveAndSampleName, "curve|g1,g2" calls setCurveAndSampleNames, and
    // "curves" calls showOnlyCurves. announced lists only the rows whose tick flipped. In the
    // first row, Std A and Std A/Unk were already ticked, so neither is announced.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("announced");

    QTest::newRow("one curve, one group")
        << "Std A|Unk" << QStringList{"Std A=1", "Std A/Std A=0", "Std A/Unk=1", "Std B=0", "Std B/Std B=0"}
        << QStringList{"Std A/Std A", "Std B", "Std B/Std B"};
    QTest::newRow("names are case-sensitive")
        << "Std A|unk" << QStringList{"Std A=1", "Std A/Std A=0", "Std A/Unk=0", "Std B=0", "Std B/Std B=0"}
        << QStringList{"Std A/Std A", "Std A/Unk", "Std B", "Std B/Std B"};
    // A curve name that no row has ticks nothing. The group name is then ignored, even though a
    // curve of that name exists.
    QTest::newRow("a curve name no row has hides everything")
        << "Nothing|Std B" << QStringList{"Std A=0", "Std A/Std A=0", "Std A/Unk=0", "Std B=0", "Std B/Std B=0"}
        << QStringList{"Std A", "Std A/Std A", "Std A/Unk", "Std B", "Std B/Std B"};
    // The list form ticks the named curve together with each named group that it holds.
    QTest::newRow("two groups of the other curve")
        << "Std B|Std B,Unk" << QStringList{"Std A=0", "Std A/Std A=0", "Std A/Unk=0", "Std B=1", "Std B/Std B=1"}
        << QStringList{"Std A", "Std A/Std A", "Std A/Unk"};
    // Only the top-level rows stay ticked, and every sample-group row is unticked.
    QTest::newRow("only curves") << "curves"
                                 << QStringList{"Std A=1", "Std A/Std A=0", "Std A/Unk=0", "Std B=1", "Std B/Std B=0"}
                                 << QStringList{"Std A/Std A", "Std A/Unk", "Std B/Std B"};
}

void tst_CurveTreeModel::visibilitySlots()
{
    QFETCH(QString, call);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, announced);

    Fixture f;
    // A second curve with its own standard as sample group.
    CTest &test = *f.scene.test;
    // The new curve shows in the tree at once, with its standard as its only sample group. The
    // announced lists above imply that all five rows start ticked.
    test.experimentList()->addStandardCurve(f.model->experimentId(), QStringLiteral("Std B"),
                                            test.analyteList()->newCurveFitMap(), QColor(), true);
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A", "Std A/Unk", "Std B", "Std B/Std B"}));

    QSignalSpy changed(f.model.get(), &QStandardCurveTreeModel::curvesChanged);
    QSignalSpy cells(f.model.get(), &QAbstractItemModel::dataChanged);
    // Each slot must emit curvesChanged exactly once, however many rows it changes.
    if (call == "curves") {
        f.model->showOnlyCurves();
    } else {
        const QStringList parts = call.split(QLatin1Char('|'));
        const QStringList groups = parts.at(1).split(QLatin1Char(','));
        // One group goes through the singular slot and several go through the list slot, so both
        // are exercised.
        if (groups.size() == 1)
            f.model->setCurveAndSampleName(parts.at(0), groups.first());
        else
            f.model->setCurveAndSampleNames(parts.at(0), groups);
    }
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ticks(*f.model), expected);
    QCOMPARE(announcedTicks(cells), announced);
}

void tst_CurveTreeModel::drops_data()
{
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<QByteArray>("payload");
    // row and column are the drop position as a view passes them, where -1,-1 means onto the
    // parent itself. An empty parentPath means the area below the curves.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("parentPath");
    QTest::addColumn<QString>("added");

    // added: the experiment's curves afterwards as standard[groups], or
    // empty when the drop is refused.
    QTest::newRow("new standard on the empty area") << "E1" << QByteArray("Std B") << -1 << -1 << ""
                                                    << "Std A[Std A,Unk] Std B[Std B]";
    QTest::newRow("standard the experiment uses") << "E1" << QByteArray("Std A") << -1 << -1 << "" << "";
    QTest::newRow("not a standard on the empty area") << "E1" << QByteArray("Ctl") << -1 << -1 << "" << "";
    QTest::newRow("external standard on the empty area") << "E1" << QByteArray("Ext: Std A") << 2 << 0 << ""
                                                         << "Std A[Std A,Unk] Ext: Std A[Ext: Std A]";
    QTest::newRow("control onto a curve") << "E1" << QByteArray("Ctl") << -1 << -1 << "Std A"
                                          << "Std A[Std A,Unk,Ctl]";
    // Under a curve, a group is accepted after the last sample group (row 2 of two) but refused at
    // row 1 between groups, so dropped groups are only appended.
    QTest::newRow("after the last sample group") << "E1" << QByteArray("Ctl") << 2 << 0 << "Std A"
                                                 << "Std A[Std A,Unk,Ctl]";
    QTest::newRow("between two sample groups") << "E1" << QByteArray("Ctl") << 1 << 0 << "Std A" << "";
    QTest::newRow("a group the curve lists") << "E1" << QByteArray("Unk") << -1 << -1 << "Std A" << "";
    QTest::newRow("onto a sample group") << "E1" << QByteArray("Ctl") << -1 << -1 << "Std A/Unk" << "";
    // Positions in column 1 or 2 are refused. Every accepted position in this table uses column 0
    // or -1.
    QTest::newRow("colour column between rows") << "E1" << QByteArray("Std B") << 1 << 1 << "" << "";
    QTest::newRow("visible column after the groups") << "E1" << QByteArray("Ctl") << 2 << 2 << "Std A" << "";
    QTest::newRow("a group no plate holds") << "E1" << QByteArray("Nowhere") << -1 << -1 << "Std A" << "";
    // Bytes that are not valid UTF-8 are refused, and so is an empty payload.
    QTest::newRow("not UTF-8") << "E1" << QByteArray("\xff\xfe") << -1 << -1 << "Std A" << "";
    QTest::newRow("empty name") << "E1" << QByteArray() << -1 << -1 << "" << "";
}

void tst_CurveTreeModel::drops()
{
    QFETCH(QString, experiment);
    QFETCH(QByteArray, payload);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, parentPath);
    QFETCH(QString, added);

    Fixture f(experiment);
    CTest &test = *f.scene.test;
    const QModelIndex parent = parentPath.isEmpty() ? QModelIndex() : indexAtPath(*f.model, parentPath);
    // indexAtPath gives an invalid index for an unknown path, which would read as the empty area,
    // so the path is checked first.
    QVERIFY(parentPath.isEmpty() || parent.isValid());
    const ExperimentScene::Snapshot before = ExperimentScene::snapshot(test);
    std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag(payload));

    const bool allowed = !added.isEmpty();
    // canDropMimeData and dropMimeData must agree on every row, so a view never offers a drop that
    // then fails.
    QCOMPARE(f.model->canDropMimeData(data.get(), Qt::CopyAction, row, column, parent), allowed);
    QCOMPARE(f.model->dropMimeData(data.get(), Qt::CopyAction, row, column, parent), allowed);
    if (!allowed) {
        // A refused drop leaves the document unchanged and pushes no undo step.
        QCOMPARE(ExperimentScene::snapshot(test).document, before.document);
        QCOMPARE(test.undoStack()->count(), 0);
        return;
    }
    QStringList curves;
    // The experiment's ordered standards are written as name[groups] and compared with added. The
    // model's rows are then written the same way, so both the data and the tree must show the
    // drop.
    const QList<CExperimentCurveItem> standards = f.experiment()->orderedStandards();
    for (const CExperimentCurveItem &curve : standards)
        curves << curve.standardName() + QLatin1Char('[') + curve.sampleGroups().join(QLatin1Char(',')) + QLatin1Char(']');
    QCOMPARE(curves.join(QLatin1Char(' ')), added);
    // The rows follow through the experiment's signals.
    QStringList rows;
    for (int i = 0; i < f.model->rowCount(); ++i) {
        const QModelIndex curve = f.model->index(i, 0);
        QStringList groups;
        for (int k = 0; k < f.model->rowCount(curve); ++k)
            groups << f.model->index(k, 0, curve).data().toString();
        rows << curve.data().toString() + QLatin1Char('[') + groups.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    QCOMPARE(rows.join(QLatin1Char(' ')), added);
    // An accepted drop produces one undo step and one audit entry.
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(ExperimentScene::snapshot(test).trail.size(), before.trail.size() + 1);
}

void tst_CurveTreeModel::emptyAreaDropGivesDefaultFits()
{
    Fixture f;
    CTest &test = *f.scene.test;
    const QString before = TestSupport::curvesText(*f.experiment());
    const QStringList trailBefore = TestSupport::trailText(*test.auditTrail());
    std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag("Std B"));
    QVERIFY(f.model->dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));

    // Every analyte of the test gets "4PL" (0) on the new curve.
    QStringList fits;
    // The expected text is {id:0,...} in the order ids() gives. For example, analyte ids 3 and 5
    // give {3:0,5:0}.
    for (int analyte : test.analyteList()->ids())
        fits << QStringLiteral("%1:0").arg(analyte);
    const QList<CExperimentCurveItem> curves = f.experiment()->orderedStandards();
    QCOMPARE(curves.size(), 2);
    QCOMPARE(TestSupport::fitText(curves.last().fit()), QLatin1Char('{') + fits.join(QLatin1Char(',')) + QLatin1Char('}'));
    // The earlier curves are unchanged, and the new curve's text only follows them.
    QVERIFY(TestSupport::curvesText(*f.experiment()).startsWith(before));
    QCOMPARE(TestSupport::trailText(*test.auditTrail()).size(), trailBefore.size() + 1);

    // Undo removes the new curve's data, its audit entry and its rows together.
    test.undoStack()->undo();
    QCOMPARE(TestSupport::curvesText(*f.experiment()), before);
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), trailBefore);
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A", "Std A/Unk"}));
}

void tst_CurveTreeModel::dropsNeedPermission()
{
    Fixture f;
    CTest &test = *f.scene.test;
    // With permission 104 off on the fake policy, neither the root nor a curve row offers drops,
    // and both drop calls are refused.
    f.scene.policy->setPermission(104, false);
    QVERIFY(!(f.model->flags(QModelIndex()) & Qt::ItemIsDropEnabled));
    QVERIFY(!(f.model->flags(f.model->index(0, 0)) & Qt::ItemIsDropEnabled));
    const ExperimentScene::Snapshot before = ExperimentScene::snapshot(test);
    std::unique_ptr<QMimeData> standard(ExperimentScene::groupDrag("Std B"));
    std::unique_ptr<QMimeData> control(ExperimentScene::groupDrag("Ctl"));
    const QModelIndex curve = f.model->index(0, 0);
    QVERIFY(!f.model->canDropMimeData(standard.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    QVERIFY(!f.model->canDropMimeData(control.get(), Qt::CopyAction, -1, -1, curve));
    QVERIFY(!f.model->dropMimeData(standard.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    QVERIFY(!f.model->dropMimeData(control.get(), Qt::CopyAction, -1, -1, curve));
    QCOMPARE(ExperimentScene::snapshot(test).document, before.document);
    QCOMPARE(test.undoStack()->count(), 0);

    // Colours ask no permission.
    QVERIFY(f.model->setData(f.model->index(0, CStandardCurveTreeItem::COLOR_COLUMN), QColor(1, 2, 3)));
    QCOMPARE(test.undoStack()->count(), 1);

    // The same model offers drops again once the permission is back, so the policy is consulted
    // when flags and canDropMimeData are called.
    f.scene.policy->setPermission(104, true);
    QVERIFY(f.model->flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    QVERIFY(f.model->canDropMimeData(standard.get(), Qt::CopyAction, -1, -1, QModelIndex()));
}

void tst_CurveTreeModel::followsGroupRenameAndRemoval()
{
    Fixture f(QStringLiteral("E2"));
    CTest &test = *f.scene.test;
    CPlates *plates = test.plateList();
    const int plate = plates->idAt(0);
    // Std B also read against Std A's curve, after Std A.
    test.experimentList()->addSampleGroupToCurve(f.model->experimentId(), 0, QStringLiteral("Std B"), QColor(Qt::red));
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A", "Std A/Std B", "Std B", "Std B/Std B"}));

    QSignalSpy changed(f.model.get(), &QStandardCurveTreeModel::curvesChanged);
    // A rename on the plate reaches every row showing that group: the Std B curve, its own child,
    // and the child under Std A.
    QVERIFY(test.doCommand(new QRenameGroupCommand(plate, QStringLiteral("Std B"), QStringLiteral("Std Beta"), plates)));
    QCOMPARE(treePaths(*f.model),
             (QStringList{"Std A", "Std A/Std A", "Std A/Std Beta", "Std Beta", "Std Beta/Std Beta"}));
    QVERIFY(changed.count() >= 1);
    // Undo brings the old name back into all three rows.
    test.undoStack()->undo();
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A", "Std A/Std B", "Std B", "Std B/Std B"}));

    // The group leaves the plate: its curve row and its sample-group row go.
    QList<CWellLocation> wells;
    const CPlateData *item = plates->plate(plate);
    // Ungrouping all of Std B's wells removes the group from the plate. The Std B curve row and
    // Std A's Std B child both disappear.
    wells = item->wellsForGroup(item->groupWithName(QStringLiteral("Std B")));
    QVERIFY(!wells.isEmpty());
    plates->ungroupWells(plate, wells);
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A"}));
}

void tst_CurveTreeModel::experimentRemoved()
{
    Fixture f;
    CTest &test = *f.scene.test;
    // The removal runs as a command so it can be undone. Afterwards experiment() returns null
    // while the model keeps the id.
    QVERIFY(test.doCommand(new QRemoveExperimentCommand(f.model->experimentId(), test.experimentList())));
    QVERIFY(!f.model->experiment());

    // A rebuild finds nothing; signals and queries of the gone experiment do no harm.
    f.model->updateCachedData();
    QCOMPARE(f.model->rowCount(), 0);
    // With no experiment, curveFit falls back to FourPL.
    QCOMPARE(f.model->curveFit(0), CCurveFit::FourPL);
    // forModelRow still returns a series, but with an empty curve line. The warning matching this
    // pattern must appear, or ignoreMessage fails the case.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Attempt to generate curve")));
    QVERIFY(!QStandardCurveSeries::forModelRow(*f.model, 0)->curveLine()->count());
    QVERIFY(!(f.model->flags(QModelIndex()) & Qt::ItemIsDropEnabled));
    std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag("Std B"));
    QVERIFY(!f.model->dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    // A group rename and a curve added to another experiment send signals that the model still
    // receives, and its rows stay at zero.
    const int plate = test.plateList()->idAt(0);
    QVERIFY(test.doCommand(new QRenameGroupCommand(plate, QStringLiteral("Unk"), QStringLiteral("Unknowns"),
                                                   test.plateList())));
    const int other = experimentId(test, QStringLiteral("E2"));
    test.experimentList()->addStandardCurve(other, QStringLiteral("Std B"), test.analyteList()->newCurveFitMap(),
                                            QColor(), true);
    QCOMPARE(f.model->rowCount(), 0);

    // Undone, the experiment is back, under the same id.
    test.undoStack()->undo();
    // After these two undo steps the removed experiment is found again, and a rebuild shows E1's
    // rows once more.
    test.undoStack()->undo();
    QVERIFY(f.model->experiment());
    f.model->updateCachedData();
    QCOMPARE(treePaths(*f.model), (QStringList{"Std A", "Std A/Std A", "Std A/Unk"}));
}

void tst_CurveTreeModel::seriesForRow()
{
    Fixture f;
    const QModelIndex curve = f.model->index(0, 0);
    const QColor curveColour = f.experiment()->colorForStandardCurve(0);
    const QColor unknownColour = f.experiment()->colorForSampleGroup(0, QStringLiteral("Unk"));

    // Unticks the first sample group under curve 0, the standard's own row, so the series carries
    // only Unk.
    QVERIFY(f.model->setData(f.model->index(0, VISIBLE, curve), int(Qt::Unchecked), Qt::CheckStateRole));
    QSharedPointer<QStandardCurveSeries> series = QStandardCurveSeries::forModelRow(*f.model, 0);
    QCOMPARE(series->standardGroupName(), QStringLiteral("Std A"));
    QCOMPARE(series->sampleGroupNames(), QList<QString>{"Unk"});
    // The series keeps the curve colour, and its single sample-group series takes Unk's colour.
    QCOMPARE(series->color(), curveColour);
    QCOMPARE(series->sampleGroupSeries().size(), 1);
    QCOMPARE(series->sampleGroupSeries().first()->color(), unknownColour);
    QCOMPARE(series->analyteId(), f.model->analyteId());

    // With both groups unticked, the series has no sample groups but keeps the curve colour.
    QVERIFY(f.model->setData(f.model->index(1, VISIBLE, curve), int(Qt::Unchecked), Qt::CheckStateRole));
    series = QStandardCurveSeries::forModelRow(*f.model, 0);
    QVERIFY(series->sampleGroupNames().isEmpty());
    QVERIFY(series->sampleGroupSeries().isEmpty());
    QCOMPARE(series->color(), curveColour);
    // A new curve on every call.
    QVERIFY(QStandardCurveSeries::forModelRow(*f.model, 0) != series);
}

void tst_CurveTreeModel::analyte()
{
    Fixture f;
    CTest &test = *f.scene.test;
    const QList<int> analytes = test.analyteList()->ids();
    // The model starts on the first analyte id.
    QCOMPARE(f.model->analyteId(), analytes.first());
    QSignalSpy changed(f.model.get(), &QStandardCurveTreeModel::curvesChanged);
    // Setting the analyte already shown still emits curvesChanged once.
    f.model->setAnalyteId(analytes.first());
    QCOMPARE(changed.count(), 1);
    f.model->setAnalyteId(analytes.last());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(f.model->analyteId(), analytes.last());

    // Changing the units of the shown analyte emits curvesChanged and shows through units().
    // Changing another analyte's units emits nothing.
    test.analyteList()->setUnits(analytes.last(), QStringLiteral("ng/mL"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(f.model->units(), QStringLiteral("ng/mL"));
    // Another analyte's units are not shown.
    test.analyteList()->setUnits(analytes.first(), QStringLiteral("U/mL"));
    QCOMPARE(changed.count(), 3);
    // responseLabel gives the same text as the test's.
    QCOMPARE(f.model->responseLabel(), test.responseLabel());

    // Without analytes the model shows analyte -1.
    TestSupport::TestEnvironment environment;
    // A separate test with one experiment and no analytes. The locals are destroyed in reverse
    // order, so bare goes before the test and the environment.
    QSharedPointer<CTest> empty = environment.makeTest();
    const int id = empty->experimentList()->add(QStringLiteral("E"));
    QStandardCurveTreeModel bare(id, empty);
    QCOMPARE(bare.analyteId(), -1);
    QCOMPARE(bare.rowCount(), 0);
    QCOMPARE(bare.units(), QString());
}

// Curves give their series back with deleteLater: delete them before the
// next case, as the event loop would.
void tst_CurveTreeModel::cleanup()
{
    // A curve's own deleteLater calls come from its destructor: two rounds.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Hands the class to the suite macro. The moc include below supplies the code generated for
// Q_OBJECT.
QUORIN_TEST_SUITE(tst_CurveTreeModel)

#include "tst_curvetreemodel.moc"
