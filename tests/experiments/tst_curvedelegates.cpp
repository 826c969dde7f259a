// The curve editor's delegates and pickers on real views: the fit editor of
// the curve tables and the colour editor of the curve tree, driven through
// their combo boxes, the colour dialog and the models' commands; and the
// two delegates of the same family that no page installs.

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "ColorPickerDelegate.h"
#include "ColorPickerWidget.h"
#include "CurveFitEditor.h"
#include "CurveFitPickerDelegate.h"
#include "DisplayFormatProxyModel.h"
#include "DocumentDump.h"
#include "ExperimentScene.h"
#include "MultiAnalyteCurveDataModel.h"
#include "QAuditTrail.h"
#include "QChangeCurveColorCommand.h"
#include "QStandardCurveTableItemDelegate.h"
#include "QStandardCurveTreeModel.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteCurveDataModel.h"
#include "StandardGroupPickerDelegate.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

using ExperimentScene::Scene;

namespace {

// Exercises the curve editor's delegates on live views. Each test builds an Editors fixture, opens
// an editor through a view, drives its combo box with simulated keys through pick, and flushes
// deferred deletes so closed editors disappear. Results are checked through commit and close
// signal spies, the test's undo stack, the curves text and the audit trail. Most command cases are
// then undone, and one is redone, to show the document returns to its earlier text. The last two
// tests put the standard-group and combined curve-table delegates on plain QStandardItemModel
// tables, and FIT is the fit column index in both curve tables and the proxy.
const int FIT = 1;

// E1 shown as the curve editor shows it: the curve tree with the colour
// editor, the multi table with a fit editor on its "Fit" column and the
// single table (behind the display-format proxy) with one on its "Fit" row,
// both offering the page's two copy actions.
struct Editors
{
    // Declared before scene, which the constructor builds from it; members are destroyed in
    // reverse declaration order, so scene goes first.
    TestSupport::TestEnvironment environment;
    Scene scene;
    // Stays -1 until the constructor looks E1 up by name.
    int experimentId = -1;
    QList<int> analytes;
    // Parent of every model, view and delegate built below, so all of them are deleted with it.
    QWidget window;
    // Both fit delegates share these two actions, and the editor's "..." menu lists them in the
    // order they were added; openingAFitEditor checks their text, tooltip and icon.
    QAction copyToAnalytes{QIcon(QStringLiteral(":/resources/copy.png")), QStringLiteral("Copy Fit to All Analytes")};
    QAction copyToCurves{QIcon(QStringLiteral(":/resources/copy.png")),
                         QStringLiteral("Copy Fit to All Analytes, All Curves")};
    // Non-owning pointers to objects whose Qt parents delete them.
    QStandardCurveTreeModel *tree = nullptr;
    MultiAnalyteCurveDataModel *multi = nullptr;
    SingleAnalyteCurveDataModel *single = nullptr;
    DisplayFormatProxyModel *proxy = nullptr;
    QTreeView *treeView = nullptr;
    QTableView *multiView = nullptr;
    QTableView *singleView = nullptr;
    CurveFitPickerDelegate *multiFits = nullptr;
    CurveFitPickerDelegate *singleFits = nullptr;
    ColorPickerDelegate *colors = nullptr;
    // Declared after window, so the testers are destroyed before window deletes the models they
    // watch.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    Editors()
    {
        scene = ExperimentScene::make(environment);
        CExperiments *experiments = scene.test->experimentList();
        // Maps the name to a row with indexOf, then the row to the experiment id.
        experimentId = experiments->idAt(experiments->indexOf(QStringLiteral("E1")));
        // fitMap reads the first two ids, so the scene must have at least two analytes.
        analytes = scene.test->analyteList()->ids();
        copyToAnalytes.setToolTip(QStringLiteral("Copy this analyte's curve fit selection to all other analytes"));
        copyToCurves.setToolTip(
            QStringLiteral("Copy this analyte's curve fit to all other analytes for all curves in this Experiment"));

        tree = new QStandardCurveTreeModel(experimentId, scene.test, &window);
        multi = new MultiAnalyteCurveDataModel(experimentId, scene.test, &window);
        single = new SingleAnalyteCurveDataModel(experimentId, scene.test, &window);
        proxy = new DisplayFormatProxyModel(scene.test, &window);
        proxy->setSourceModel(single);
        // The initializer_list type is spelled out because a braced list of four different pointer
        // types could not be deduced.
        for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{tree, multi, single, proxy})
            testers.push_back(ExperimentScene::watch(model));
        // Both tables show curve 0, and the single table shows the first analyte until a test
        // changes it.
        multi->setCurveIndex(0);
        single->setCurveIndex(0);
        single->setAnalyteId(analytes.first());
        // As the page has them: a commit's rebuild comes after the editor closed.
        multi->rebuildScheduler()->setCoalescing(true);
        single->rebuildScheduler()->setCoalescing(true);

        treeView = new QTreeView(&window);
        treeView->setModel(tree);
        // Parented to the tree view; the options become the swatches that pickingASwatch expects,
        // seven of them plus "Custom...".
        colors = new ColorPickerDelegate(treeView);
        colors->setColorOptions(CExperimentData::HALVARD_COLORS);
        treeView->setItemDelegateForColumn(CStandardCurveTreeItem::COLOR_COLUMN, colors);
        treeView->expandAll();

        multiView = new QTableView(&window);
        multiView->setModel(multi);
        multiFits = new CurveFitPickerDelegate(&window);
        multiFits->addAction(&copyToAnalytes);
        multiFits->addAction(&copyToCurves);
        // Only the FIT column uses the picker, and the other columns keep the view's default
        // delegate.
        multiView->setItemDelegateForColumn(FIT, multiFits);

        singleView = new QTableView(&window);
        // The view shows the proxy, so the tests address its cells through proxy indexes.
        singleView->setModel(proxy);
        // AllEditTriggers includes CurrentChanged, which is why the single-table tests open the
        // editor with setCurrentIndex alone.
        singleView->setEditTriggers(QAbstractItemView::AllEditTriggers);
        singleView->setSelectionBehavior(QAbstractItemView::SelectRows);
        singleFits = new CurveFitPickerDelegate(&window);
        singleFits->addAction(&copyToAnalytes);
        singleFits->addAction(&copyToCurves);
        // The single table holds its fit on row 1, so the delegate is set per row and not per
        // column.
        singleView->setItemDelegateForRow(1, singleFits);

        window.resize(900, 700);
        // The three views sit without overlapping inside the shown window, so editors and popups
        // open on visible widgets.
        treeView->setGeometry(0, 0, 900, 200);
        multiView->setGeometry(0, 220, 900, 200);
        singleView->setGeometry(0, 440, 900, 260);
        window.show();
    }

    CTest &test() const { return *scene.test; }
    // Looked up by id again on every call, not cached.
    const CExperimentData *experiment() const { return scene.test->experimentList()->find(experimentId); }
    QString curves() const { return TestSupport::curvesText(*experiment()); }
    QStringList trail() const { return TestSupport::trailText(*scene.test->auditTrail()); }
    // Text of the first ordered standard's fit map, which compares directly with fitMap.
    QString fits() const { return TestSupport::fitText(experiment()->orderedStandards().at(0).fit()); }
    QString fitMap(CCurveFit::FitOption first, CCurveFit::FitOption second) const
    {
        // Builds the expected fitMap text, for example analytes 3 and 7 with fit values 0 and 2
        // give "{3:0,7:2}".
        return QStringLiteral("{%1:%2,%3:%4}").arg(analytes.at(0)).arg(int(first)).arg(analytes.at(1)).arg(int(second));
    }
};

// Returns the item texts in combo order, including empty texts for swatch entries.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Picks an entry the way a user does: opens the list, moves with the
// arrow keys (End for the last entry) and presses Return.
void pick(QComboBox *combo, int entry)
{
    // Opens the popup so that the key clicks reach its list view.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    // For "Custom..." at index 7 of 8 entries, End reaches it in one key press.
    if (entry == combo->count() - 1) {
        QTest::keyClick(list, Qt::Key_End);
    } else {
        // Moves relative to the current entry, so going from entry 2 to entry 5 takes three Down
        // presses. When entry equals the current one, no key is pressed and Return picks the shown
        // entry again.
        const int steps = entry - combo->currentIndex();
        for (int i = 0; i < qAbs(steps); ++i)
            QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }
    QTest::keyClick(list, Qt::Key_Return);
}

// Lets the view delete a closed editor.
void flushEditors()
{
    // processEvents does not run deleteLater deletions, so those events are sent first; the view's
    // indexWidget then returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// QTest runs these private slots in order, and each _data slot supplies the rows for the test that
// follows it.
class tst_CurveDelegates : public QObject
{
    Q_OBJECT

private slots:
    void openingAFitEditor_data();
    void openingAFitEditor();
    void pickingAFit_data();
    void pickingAFit();
    void pickingASwatch();
    void customColour();
    void standardGroupPicker();
    void curveTableDelegate_data();
    void curveTableDelegate();
};

void tst_CurveDelegates::openingAFitEditor_data()
{
    QTest::addColumn<bool>("singleTable");
    // Stored as an int because the enum is not registered as a test data type.
    QTest::addColumn<int>("storedFit");
    QTest::addColumn<QString>("shown");

    QTest::newRow("multi, 5PL") << false << int(CCurveFit::FivePL) << "5PL";
    // Two-component fits are not among the six entries, so the editor falls back to its first
    // entry, 4PL.
    QTest::newRow("multi, 2C 5PL opens on the first fit") << false << int(CCurveFit::TwoComponent5PL) << "4PL";
    QTest::newRow("single, Robust 4PL") << true << int(CCurveFit::Robust4PL) << "Robust 4PL";
    QTest::newRow("single, 2C 4PL opens on the first fit") << true << int(CCurveFit::TwoComponent4PL) << "4PL";
}

// Opening an editor fills it with the cell's fit and commits nothing, in
// either table (the single one opens it on moving onto the cell); the
// editor offers the six fits and the page's actions in its "..." menu.
void tst_CurveDelegates::openingAFitEditor()
{
    QFETCH(bool, singleTable);
    QFETCH(int, storedFit);
    QFETCH(QString, shown);

    Editors e;
    CTest &test = e.test();
    // Copies the first curve's fit map, changes the first analyte's fit, and writes the map back
    // with the curve's current name and colour.
    CCurveFitMap map = e.experiment()->orderedStandards().at(0).fit();
    map.setCurveFit(e.analytes.first(), CCurveFit::FitOption(storedFit));
    test.experimentList()->replaceStandardCurve(e.experimentId, 0, QStringLiteral("Std A"), map,
                                                e.experiment()->colorForStandardCurve(0), true);
    // Settles before the snapshots so that the rebuild caused by this setup is part of the
    // baseline.
    ExperimentScene::settle();
    const QString before = e.curves();
    const QStringList trail = e.trail();
    QSignalSpy commits(singleTable ? e.singleFits : e.multiFits, &QAbstractItemDelegate::commitData);
    QSignalSpy closes(singleTable ? e.singleFits : e.multiFits, &QAbstractItemDelegate::closeEditor);

    QAbstractItemView *view = singleTable ? static_cast<QAbstractItemView *>(e.singleView) : e.multiView;
    // Multi row 0 is the first analyte, whose fit was just set, and the single table's fit cell is
    // at proxy row 1.
    const QModelIndex cell = singleTable ? e.proxy->index(1, FIT) : e.multi->index(0, FIT);
    if (singleTable)
        view->setCurrentIndex(cell);
    else
        view->edit(cell);
    auto *editor = qobject_cast<CurveFitEditor *>(view->indexWidget(cell));
    QVERIFY(editor);
    // Found by object name, since the editor does not expose its combo box.
    auto *combo = editor->findChild<QComboBox *>(QStringLiteral("m_comboBox"));
    QVERIFY(combo);
    QCOMPARE(comboTexts(combo), (QStringList{"4PL", "5PL", "Robust 4PL", "Robust 5PL", "Linear", "Cubic Spline"}));
    QCOMPARE(editor->currentText(), shown);
    // currentFit must equal the enum parsed from the shown text, which ties the two accessors
    // together.
    QCOMPARE(editor->currentFit(), CCurveFit::curveFitStringToEnum(shown));

    auto *menuButton = editor->findChild<QToolButton *>(QStringLiteral("m_toolButton"));
    QVERIFY(menuButton);
    // InstantPopup opens the action menu on a plain click.
    QCOMPARE(menuButton->popupMode(), QToolButton::InstantPopup);
    const QList<QAction *> actions = menuButton->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Copy Fit to All Analytes"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Copy Fit to All Analytes, All Curves"));
    for (QAction *action : actions) {
        QVERIFY(!action->toolTip().isEmpty());
        QVERIFY(!action->icon().isNull());
    }

    // After deferred deletes run, the editor must still be open and must not have committed,
    // closed or changed anything.
    flushEditors();
    QCOMPARE(commits.count(), 0);
    QCOMPARE(closes.count(), 0);
    QCOMPARE(view->indexWidget(cell), editor);
    QCOMPARE(test.undoStack()->count(), 0);
    QCOMPARE(e.curves(), before);
    QCOMPARE(e.trail(), trail);
}

void tst_CurveDelegates::pickingAFit_data()
{
    QTest::addColumn<bool>("singleTable");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("storedFit"); // -1: the fit shown, no command

    QTest::newRow("multi, Robust 4PL") << false << 2 << int(CCurveFit::Robust4PL);
    // Entry 0 is 4PL, the fit already stored for the second analyte.
    QTest::newRow("multi, the fit shown") << false << 0 << -1;
    QTest::newRow("single, Cubic Spline") << true << 5 << int(CCurveFit::CubicSpline);
    QTest::newRow("single, the fit shown") << true << 0 << -1;
}

// A picked fit commits at once and closes the editor: one "Change Curve
// Parameters" step for the second analyte only; the fit already shown
// commits the same text, which builds no command.
void tst_CurveDelegates::pickingAFit()
{
    QFETCH(bool, singleTable);
    QFETCH(int, entry);
    QFETCH(int, storedFit);

    Editors e;
    CTest &test = e.test();
    // The single table shows the second analyte, so both tables edit the same fit as multi row 1.
    e.single->setAnalyteId(e.analytes.at(1));
    const QString before = e.curves();
    const QStringList trail = e.trail();
    CurveFitPickerDelegate *delegate = singleTable ? e.singleFits : e.multiFits;
    QSignalSpy commits(delegate, &QAbstractItemDelegate::commitData);
    QSignalSpy closes(delegate, &QAbstractItemDelegate::closeEditor);

    QAbstractItemView *view = singleTable ? static_cast<QAbstractItemView *>(e.singleView) : e.multiView;
    const QModelIndex cell = singleTable ? e.proxy->index(1, FIT) : e.multi->index(1, FIT);
    // The single table opens its editor on moving onto the cell.
    view->setCurrentIndex(cell);
    // The multi view has default edit triggers, so its editor is opened explicitly.
    if (!singleTable)
        view->edit(cell);
    auto *editor = qobject_cast<CurveFitEditor *>(view->indexWidget(cell));
    QVERIFY(editor);
    pick(editor->findChild<QComboBox *>(QStringLiteral("m_comboBox")), entry);
    flushEditors();
    // Lets the coalesced rebuild run now that the editor has closed.
    ExperimentScene::settle();

    // Re-picking the shown fit still commits and closes once; only the command is skipped.
    QCOMPARE(commits.count(), 1);
    QCOMPARE(closes.count(), 1);
    QVERIFY(!view->indexWidget(cell));
    if (storedFit < 0) {
        QCOMPARE(test.undoStack()->count(), 0);
        QCOMPARE(e.curves(), before);
        QCOMPARE(e.trail(), trail);
        return;
    }
    const CCurveFit::FitOption fit = CCurveFit::FitOption(storedFit);
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Change Curve Parameters"));
    // Only the second analyte changes, and the first analyte keeps 4PL.
    QCOMPARE(e.fits(), e.fitMap(CCurveFit::FourPL, fit));
    QCOMPARE(e.trail().size(), trail.size() + 1);
    QCOMPARE(e.multi->index(1, FIT).data().toString(), CCurveFit::curveFitEnumToString(fit));
    // The proxy must show the same fit text as the single model it wraps.
    QCOMPARE(e.proxy->index(1, FIT).data().toString(), e.single->index(1, FIT).data().toString());

    test.undoStack()->undo();
    ExperimentScene::settle();
    QCOMPARE(e.curves(), before);
    QCOMPARE(e.trail(), trail);
    // After undo, both tables show the original 4PL again.
    QCOMPARE(e.multi->index(1, FIT).data().toString(), QStringLiteral("4PL"));
    QCOMPARE(e.single->index(1, FIT).data().toString(), QStringLiteral("4PL"));
    // Redo is checked on the document only, without settling the models.
    test.undoStack()->redo();
    QCOMPARE(e.fits(), e.fitMap(CCurveFit::FourPL, fit));
}

// The colour editor opens on the curve's swatch; a swatch (entries without
// text, told apart by their colour) is one "Change Curve Color" step.
void tst_CurveDelegates::pickingASwatch()
{
    Editors e;
    CTest &test = e.test();
    const QModelIndex cell = e.tree->index(0, CStandardCurveTreeItem::COLOR_COLUMN);
    const QColor before = e.experiment()->colorForStandardCurve(0);
    // -1 would mean the curve's colour is not one of the swatches, and the test stops there.
    const int current = CExperimentData::HALVARD_COLORS.indexOf(before);
    QVERIFY(current >= 0);
    const QString document = e.curves();
    const QStringList trail = e.trail();

    e.treeView->edit(cell);
    auto *editor = qobject_cast<ColorPickerWidget *>(e.treeView->indexWidget(cell));
    QVERIFY(editor);
    auto *combo = editor->findChild<QComboBox *>(QStringLiteral("m_comboBox"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 8);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(combo->itemText(i), QString());
        QCOMPARE(combo->itemData(i).value<QColor>(), CExperimentData::HALVARD_COLORS.at(i));
        // The centre pixel (7,7) of a 15 by 15 icon must be the swatch colour.
        QCOMPARE(combo->itemIcon(i).pixmap(15, 15).toImage().pixelColor(7, 7), CExperimentData::HALVARD_COLORS.at(i));
    }
    QCOMPARE(combo->itemText(7), QStringLiteral("Custom..."));
    QVERIFY(!combo->itemData(7).isValid());
    QCOMPARE(combo->currentIndex(), current);
    QCOMPARE(editor->currentColor(), before);
    QCOMPARE(test.undoStack()->count(), 0);

    // Next swatch, wrapping around so that swatch 6 goes to swatch 0; it always differs from the
    // current one and is never "Custom...".
    const int chosen = (current + 1) % 7;
    const QColor wanted = CExperimentData::HALVARD_COLORS.at(chosen);
    QSignalSpy selected(editor, &ColorPickerWidget::colorSelected);
    pick(combo, chosen);
    // A pick emits exactly one colorSelected carrying the swatch colour.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<QColor>(), wanted);
    flushEditors();
    QVERIFY(!e.treeView->indexWidget(cell));
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Change Curve Color"));
    QCOMPARE(e.experiment()->colorForStandardCurve(0), wanted);
    // The tree reports the new colour through CurveColorRole, not the display role.
    QCOMPARE(e.tree->index(0, CStandardCurveTreeItem::COLOR_COLUMN).data(CUserRoles::CurveColorRole).value<QColor>(), wanted);
    QCOMPARE(e.trail().size(), trail.size() + 1);

    test.undoStack()->undo();
    QCOMPARE(e.curves(), document);
    QCOMPARE(e.trail(), trail);
    QCOMPARE(e.tree->index(0, CStandardCurveTreeItem::COLOR_COLUMN).data(CUserRoles::CurveColorRole).value<QColor>(), before);
}

// A colour that is no swatch opens the editor on the first swatch;
// "Custom..." opens the dialog on the curve's own colour. Cancelling
// selects nothing; the dialog is reused, and accepting it is one step.
void tst_CurveDelegates::customColour()
{
    Editors e;
    CTest &test = e.test();
    // Applied through a command before the editor opens; the editor then sits on swatch 0 while
    // still reporting this colour.
    const QColor own(12, 34, 56);
    QVERIFY(test.doCommand(new QChangeCurveColorCommand(e.experimentId, test.experimentList(), 0, own)));
    // The baseline count includes the command above, so later counts are relative to it.
    const int commands = test.undoStack()->count();
    const QString document = e.curves();
    const QStringList trail = e.trail();
    const QModelIndex cell = e.tree->index(0, CStandardCurveTreeItem::COLOR_COLUMN);

    e.treeView->edit(cell);
    auto *editor = qobject_cast<ColorPickerWidget *>(e.treeView->indexWidget(cell));
    QVERIFY(editor);
    auto *combo = editor->findChild<QComboBox *>(QStringLiteral("m_comboBox"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(editor->currentColor(), own);
    QSignalSpy selected(editor, &ColorPickerWidget::colorSelected);

    // 7 is the last entry, so pick reaches it with End.
    pick(combo, 7);
    // The dialog is a child of the editor, so findChild locates it.
    auto *dialog = editor->findChild<QColorDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->currentColor(), own);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    dialog->reject();
    // Lets the rejection be handled before checking that nothing was selected or recorded.
    QCoreApplication::processEvents();
    QCOMPARE(selected.count(), 0);
    QCOMPARE(test.undoStack()->count(), commands);
    QCOMPARE(e.curves(), document);
    QCOMPARE(e.trail(), trail);
    // The editor is still there for another try.
    QCOMPARE(e.treeView->indexWidget(cell), editor);

    const QColor wanted(200, 100, 50);
    pick(combo, 7);
    // Picking "Custom..." again reuses the same dialog object instead of making a new one.
    QCOMPARE(editor->findChild<QColorDialog *>(), dialog);
    QVERIFY(dialog->isVisible());
    dialog->setCurrentColor(wanted);
    dialog->accept();
    // accept emits the selection at once, before any events are processed.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<QColor>(), wanted);
    flushEditors();
    QCOMPARE(test.undoStack()->count(), commands + 1);
    QCOMPARE(test.undoStack()->text(commands), QStringLiteral("Change Curve Color"));
    QCOMPARE(e.experiment()->colorForStandardCurve(0), wanted);
    QCOMPARE(e.trail().size(), trail.size() + 1);
    test.undoStack()->undo();
    QCOMPARE(e.curves(), document);
}

// The standard-group chooser offers the cell's own group, then the
// standard groups the experiment does not use, and writes the pick.
void tst_CurveDelegates::standardGroupPicker()
{
    Editors e;
    // Built from the experiment id and the test, and used directly and as a column delegate below.
    StandardGroupPickerDelegate delegate(e.experimentId, e.scene.test);
    QCOMPARE(delegate.availableStandardNames(QStringLiteral("Std A")),
             (QList<QString>{"Std A", "Std B", "Ext: Std A"}));
    // With a null test pointer, the only choice offered is the given name.
    StandardGroupPickerDelegate orphan(e.experimentId, QSharedPointer<CTest>());
    QCOMPARE(orphan.availableStandardNames(QStringLiteral("X")), QList<QString>{"X"});

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Std A"), Qt::EditRole);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegateForColumn(0, &delegate);
    view.show();
    QSignalSpy commits(&delegate, &QAbstractItemDelegate::commitData);
    view.edit(model.index(0, 0));
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(model.index(0, 0)));
    QVERIFY(combo);
    QCOMPARE(comboTexts(combo), (QStringList{"Std A", "Std B", "Ext: Std A"}));
    QCOMPARE(combo->currentText(), QStringLiteral("Std A"));
    QCOMPARE(commits.count(), 0);
    // From "Std A" at entry 0, one Down press picks "Std B".
    pick(combo, 1);
    flushEditors();
    QCOMPARE(commits.count(), 1);
    // The pick is written back to the model's EditRole as plain text.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Std B"));
    // The delegate never touches the test.
    QCOMPARE(e.test().undoStack()->count(), 0);
}

void tst_CurveDelegates::curveTableDelegate_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QVariant>("written");

    // Columns per row: the model column, the expected combo texts, the entry to pick, and the
    // value written back.
    QTest::newRow("standard group") << 0 << QStringList{"Std A", "Std B", "Ext: Std A"} << 2
                                    << QVariant(QStringLiteral("Ext: Std A"));
    QTest::newRow("fit") << 1 << QStringList{"4PL", "5PL", "Robust 4PL", "Robust 5PL", "Linear", "Cubic Spline"} << 3
                         << QVariant(QStringLiteral("Robust 5PL"));
    // The colour column shows seven swatches without text, and the pick is written as a QColor.
    QTest::newRow("colour") << 2 << QStringList(7, QString()) << 4 << QVariant(QColor(228, 0, 43));
}

// The combined delegate of a curve table: a combo per column, filled from
// the row, committing the pick (the colour as its value).
void tst_CurveDelegates::curveTableDelegate()
{
    QFETCH(int, column);
    QFETCH(QStringList, entries);
    QFETCH(int, entry);
    QFETCH(QVariant, written);

    Editors e;
    QStandardCurveTableItemDelegate delegate(e.experimentId, e.scene.test);
    // With a "2C 4PL" fit, only the row's own group is offered.
    QCOMPARE(delegate.availableStandardNames(QStringLiteral("Std A"), QStringLiteral("2C 4PL")),
             QList<QString>{"Std A"});
    // With no fit, all three groups are offered.
    QCOMPARE(delegate.availableStandardNames(QStringLiteral("Std B"), QString()),
             (QList<QString>{"Std A", "Std B", "Ext: Std A"}));

    QStandardItemModel model(1, 3);
    model.setData(model.index(0, 0), QStringLiteral("Std A"), Qt::EditRole);
    model.setData(model.index(0, 1), QStringLiteral("5PL"), Qt::EditRole);
    // The colour is read from CurveColorRole, while the test at the end checks what the delegate
    // writes to EditRole.
    model.setData(model.index(0, 2), QColor(15, 105, 175), CUserRoles::CurveColorRole);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.show();
    QSignalSpy commits(&delegate, &QAbstractItemDelegate::commitData);
    const QModelIndex cell = model.index(0, column);
    view.edit(cell);
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(cell));
    QVERIFY(combo);
    QCOMPARE(comboTexts(combo), entries);
    // Filled from the row: the stored text, or the swatch of the stored colour.
    const QList<int> filled{0, 1, 6};
    // The stored texts are entries 0 and 1, and the stored colour matches swatch 6.
    QCOMPARE(combo->currentIndex(), filled.at(column));
    QCOMPARE(commits.count(), 0);
    pick(combo, entry);
    flushEditors();
    QCOMPARE(commits.count(), 1);
    // The written EditRole value must equal the row's expected text or colour.
    QCOMPARE(model.index(0, column).data(Qt::EditRole), written);
}

QUORIN_TEST_SUITE(tst_CurveDelegates)

#include "tst_curvedelegates.moc"
