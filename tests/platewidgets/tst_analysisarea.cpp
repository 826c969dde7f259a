/*
 * Checks the analysis area, ResultsWidget, by driving its real plate and experiment tree views
 * with simulated clicks, drags and keys, then reading back which pages its
 * PlateExperimentStackedWidget holds. Each test builds a fresh document with makeTest and wraps it
 * in a KeyRecorder window with makeArea. It then compares page object names, the current page,
 * list selections, focus, the undo stack and the audit trail against expected values. The shared
 * m_environment is created in initTestCase before any test runs and is needed by every makeTest
 * call. The helpers turn widget and model state into string lists, so a failing QCOMPARE prints
 * readable values.
 */
#include "AnalyteFilterProxyModel.h"
#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "DocumentDump.h"
#include "ExperimentAnalysisListWidget.h"
#include "MultiAnalyteCurvePotencyModel.h"
#include "MultiAnalyteExperimentResultsModel.h"
#include "PlateAnalysisListWidget.h"
#include "PlateEditorWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QAuditTrail.h"
#include "QCurveDroppableWidget.h"
#include "QEditMetadataWidget.h"
#include "QExperimentsTreeModel.h"
#include "QGroupOptionsWidget.h"
#include "QRemovePlateCommand.h"
#include "QRenameDataCommand.h"
#include "QResizePlateCommand.h"
#include "QShowHideColumnWidget.h"
#include "QStandardCurveTableWidget.h"
#include "QStandardCurveTreeModel.h"
#include "QWellPlateWidget.h"
#include "ResultsWidget.h"
#include "SingleAnalyteCurvePotencyModel.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QTreeView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <memory>

using TestSupport::wells;

namespace {

// Stands for the main window around the area: records the key presses
// that travel up to it.
class KeyRecorder : public QWidget
{
public:
    // Qt key codes in the order they arrived. ctrlShiftKeys expects this to stay empty, which
    // shows the area handled the shortcut itself instead of letting it propagate.
    QList<int> keys;

protected:
    // Qt passes an ignored key event up to the parent widget, so this receives only the keys that
    // the focused child and every widget between it and the window left unhandled.
    void keyPressEvent(QKeyEvent *event) override
    {
        keys << event->key();
        // Hands the event on to the base class, so recording does not change how the event is
        // finally treated.
        QWidget::keyPressEvent(event);
    }
};

// The analysis area in its window, as makeArea builds it.
struct ShownArea
{
    // Owns the whole widget tree. The area and views below are its children, so their raw pointers
    // are valid only while this lives; makeArea moves ownership out through its return value.
    std::unique_ptr<KeyRecorder> window;
    ResultsWidget *area = nullptr;
    // Found by object name, so it is null if no child tree view is named "treeView";
    // pagePerPlateOrQuadrant checks this before use.
    QTreeView *plates = nullptr;
    QTreeView *experiments = nullptr;
    PlateExperimentStackedWidget *stack = nullptr;
};

// Depth-first, pre-order search over column 0: each row's children are searched before its next
// sibling. If two rows share a text, the first in tree order wins; with no match, or an empty
// model, an invalid index comes back. For example, "Std96" is found under "P96" before "P384" is
// reached.
QModelIndex findRow(const QAbstractItemModel *model, const QString &text, const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // Compares the display role as text, so the match is exact and case-sensitive.
        if (index.data().toString() == text)
            return index;
        const QModelIndex below = findRow(model, text, index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// Scrolls first because visualRect of a row outside the viewport lies off screen, and the click
// would miss it. The click goes to the viewport at the row's centre, so the view's own selection
// handling and signals run just as for a real click.
void clickRow(QTreeView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

// Page object names in stack order; the tests treat them as page keys such as "P384Quad2". The
// order shows the sequence in which pages were added.
QStringList pageKeys(const QStackedWidget *stack)
{
    QStringList keys;
    for (int i = 0; i < stack->count(); ++i)
        keys << stack->widget(i)->objectName();
    return keys;
}

// Item titles in tool box order, for comparing a page's side panel layout.
QStringList toolBoxTitles(QToolBox *box)
{
    QStringList titles;
    for (int i = 0; i < box->count(); ++i)
        titles << box->itemText(i);
    return titles;
}

// A separator becomes "-", so comparisons show where it sits among the action texts.
QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Sorted so that the order in which the map reports locations does not matter. A page without a
// child named "m_plateMap" yields the marker entry, which fails a comparison with readable output
// instead of dereferencing null.
QStringList selectedWells(PlateEditorWidget *page)
{
    QStringList names;
    auto *map = page->findChild<QWellPlateWidget *>(QStringLiteral("m_plateMap"));
    if (!map)
        return {QStringLiteral("<no map>")};
    for (const CWellLocation &location : map->selectedLocations())
        names << location.toString();
    names.sort();
    return names;
}

} // namespace

// The analysis area: the plate and experiment lists beside the stack of
// pages, built on the real widgets and driven by mouse and keys.
class tst_AnalysisArea : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all test functions; it must succeed or no document can be built.
    void initTestCase();
    void cleanupTestCase();

    void pagePerPlateOrQuadrant();
    void groupChoiceSelectsItsWells();
    void renameThenChooseShowsSamePage_data();
    void renameThenChooseShowsSamePage();
    void removingPlateDropsItsPages();
    void shrinkingPlateClosesQuadrantPages();
    void unknownNameBuildsNothing();
    void oneListClearsTheOther();
    void experimentPagesByType();
    void dragFromPlateListKeepsPage();
    void forwardingWithAndWithoutPage();
    void initialItem_data();
    void initialItem();
    void ctrlShiftKeys_data();
    void ctrlShiftKeys();
    void editabilityFollowsPermission();

private:
    // A 96-well plate "P96", a 384-well plate "P384" with a group on
    // quadrant 2 and one across the plate, two experiments.
    QSharedPointer<CTest> makeTest(bool isTemplate = false) const;
    // Builds, sizes and shows the window without waiting for it. Tests that click or check focus
    // wait for exposure or activation themselves.
    ShownArea makeArea(QSharedPointer<CTest> test) const;

    // Shared by every test function; it lives from initTestCase to cleanupTestCase.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_AnalysisArea::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // The failure message carries the environment's own error text.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_AnalysisArea::cleanupTestCase()
{
    // Released after the last test, once no document or area built from it remains.
    m_environment.reset();
}

QSharedPointer<CTest> tst_AnalysisArea::makeTest(bool isTemplate) const
{
    // The environment supplies the bare document; isTemplate changes which item selectInitialItem
    // picks, as initialItem shows.
    auto test = m_environment->makeTest(isTemplate);
    test->analyteList()->add(QStringLiteral("IL-6"));
    CPlates *plates = test->plateList();
    // The value add returns is what changePlateSize and groupWells take to address this plate.
    const int small = plates->add(QStringLiteral("P96"));
    plates->changePlateSize(small, CPlateData::Plate96);
    plates->groupWells(small, wells({"A1", "A2", "B1", "B2"}), CGroupData::StandardCurve, CReplicateData(),
                       QStringLiteral("Std96"));
    const int large = plates->add(QStringLiteral("P384"));
    plates->changePlateSize(large, CPlateData::Plate384);
    // Quadrant 2 holds even rows, odd columns: A2, A4, C2.
    plates->groupWells(large, wells({"A2", "A4", "C2"}), CGroupData::Control, CReplicateData(),
                       QStringLiteral("CtlQ2"));
    // A1 and B2 are not among quadrant 2's wells listed above; groupChoiceSelectsItsWells expects
    // choosing this group to open the whole plate page "P384Quad0".
    plates->groupWells(large, wells({"A1", "B2"}), CGroupData::Unknown, CReplicateData(),
                       QStringLiteral("Across"));
    test->experimentList()->add(QStringLiteral("Exp A"));
    const int potency = test->experimentList()->add(QStringLiteral("Exp B"));
    // Exp A keeps its default type, which the page reports with the column key "Quantitative".
    // Making Exp B relative potency lets experimentPagesByType compare both kinds of results page.
    test->experimentList()->setExperimentType(potency, CExperimentData::RelativePotency);
    // Clearing here lets every test count undo entries from zero: setup steps never count, and one
    // command later gives exactly 1.
    test->undoStack()->clear();
    return test;
}

ShownArea tst_AnalysisArea::makeArea(QSharedPointer<CTest> test) const
{
    ShownArea area;
    area.window = std::make_unique<KeyRecorder>();
    // The layout is parented to the window, so the line edit and area added below become the
    // window's children and are destroyed with it.
    auto *layout = new QVBoxLayout(area.window.get());
    // Takes the focus when the window shows, as the main window's filter
    // box does: a tree view that gains the focus makes its first row
    // current, which would choose a page.
    layout->addWidget(new QLineEdit(area.window.get()));
    area.area = new ResultsWidget(area.window.get());
    layout->addWidget(area.area);
    // The document is set before the views are looked up, and before the window is shown.
    area.area->setTest(test);
    // Sized before showing. pagePerPlateOrQuadrant checks that opening a side panel leaves exactly
    // 1200 by 800.
    area.window->resize(1200, 800);
    area.plates = area.area->plateList()->findChild<QTreeView *>(QStringLiteral("treeView"));
    area.experiments = area.area->experimentList()->treeView();
    area.stack = area.area->stack();
    // The window is shown last, so the line edit above takes the initial focus.
    area.window->show();
    return area;
}

void tst_AnalysisArea::pagePerPlateOrQuadrant()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    QVERIFY(a.plates);
    // The testers watch every model change while the test clicks, and report any broken model
    // contract as a QtTest failure.
    QAbstractItemModelTester plateTester(a.plates->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester experimentTester(a.experiments->model(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Counts currentChanged emissions. Only "at least one" is checked, because one choice may emit
    // more than once.
    QSignalSpy changes(a.area, &ResultsWidget::currentChanged);
    QCOMPARE(a.stack->count(), 0);

    // A text snapshot of the whole document, compared at the end to prove that opening pages
    // changed nothing.
    const QString before = TestSupport::testText(*test);
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P96")));
    // The first click builds exactly one page, keyed by plate name plus "Quad0" for the whole
    // plate.
    QCOMPARE(pageKeys(a.stack), QStringList{QStringLiteral("P96Quad0")});
    auto *first = qobject_cast<PlateEditorWidget *>(a.stack->currentWidget());
    QVERIFY(first);
    QVERIFY(changes.count() >= 1);
    // The page's side panel: the editor options, then the plate's details.
    QCOMPARE(toolBoxTitles(first->sidePanelWidget()),
             (QStringList{QStringLiteral("Editor Options"), QStringLiteral("Plate Details")}));
    QVERIFY(qobject_cast<QGroupOptionsWidget *>(first->sidePanelWidget()->widget(0)));
    QVERIFY(qobject_cast<QEditMetadataWidget *>(first->sidePanelWidget()->widget(1)));
    // Both side panel items are expected to carry an icon.
    for (int i = 0; i < 2; ++i)
        QVERIFY(!first->sidePanelWidget()->itemIcon(i).isNull());
    // The panel opens wide enough for its pages at this window size: titles
    // and option texts whole, no sideways scrolling, the window's size kept.
    QToolBox *panel = first->sidePanelWidget();
    auto *options = qobject_cast<QGroupOptionsWidget *>(panel->widget(0));
    // QTRY waits, because the panel is laid out and shown through the event loop.
    QTRY_VERIFY(options->isVisible());
    QCOMPARE(a.window->size(), QSize(1200, 800));
    QVERIFY2(options->width() >= options->minimumSizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(options->width()).arg(options->minimumSizeHint().width())));
    const QList<QRadioButton *> radios = options->findChildren<QRadioButton *>();
    QVERIFY(radios.size() >= 2);
    for (const QRadioButton *radio : radios) {
        if (radio->isVisible())
            QVERIFY2(radio->width() >= radio->sizeHint().width(), qPrintable(radio->text()));
    }
    // QToolBox names its title buttons with this object name, which is how they are found here.
    for (const QAbstractButton *title : panel->findChildren<QAbstractButton *>(QStringLiteral("qt_toolbox_toolboxbutton")))
        QVERIFY2(title->width() >= title->sizeHint().width(), qPrintable(title->text()));
    for (const QScrollArea *scroll : panel->findChildren<QScrollArea *>())
        QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());

    // Choosing it again only shows it.
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("Std96")));
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P96")));
    QCOMPARE(a.stack->count(), 1);
    QCOMPARE(a.stack->currentWidget(), first);

    // The whole 384-well plate and each quadrant are pages of their own.
    const QModelIndex large = findRow(a.plates->model(), QStringLiteral("P384"));
    // Clicking the plate row opens Quad0. Child rows 1 and 3 are expected to open Quad2 and Quad4,
    // so child row r maps to key Quad(r+1). The second click on row 1 only reshows Quad2.
    clickRow(a.plates, large);
    clickRow(a.plates, a.plates->model()->index(1, 0, large));
    clickRow(a.plates, a.plates->model()->index(3, 0, large));
    clickRow(a.plates, a.plates->model()->index(1, 0, large));
    QCOMPARE(pageKeys(a.stack), (QStringList{QStringLiteral("P96Quad0"), QStringLiteral("P384Quad0"),
                                             QStringLiteral("P384Quad2"), QStringLiteral("P384Quad4")}));
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad2"));
    QVERIFY(a.area->currentWidget());
    QCOMPARE(a.area->viewName(), QStringLiteral("Plate"));

    // Showing pages changes nothing in the document.
    QCOMPARE(TestSupport::testText(*test), before);
    // Nothing was pushed to the undo stack and no audit message was written.
    QCOMPARE(test->undoStack()->count(), 0);
    QCOMPARE(test->auditTrail()->messages().size(), 0);
}

void tst_AnalysisArea::groupChoiceSelectsItsWells()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P96")));
    auto *page = qobject_cast<PlateEditorWidget *>(a.stack->currentWidget());
    QVERIFY(page);
    // A freshly opened plate page starts with no wells selected.
    QCOMPARE(selectedWells(page), QStringList());

    // A group of the open plate: the same page, the group's wells selected.
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("Std96")));
    QCOMPARE(a.stack->count(), 1);
    QCOMPARE(a.stack->currentWidget(), page);
    // The group's wells are selected on the page that is already open; no new page is added.
    QCOMPARE(selectedWells(page), (QStringList{"A1", "A2", "B1", "B2"}));

    // A group under quadrant 2 opens that quadrant's page with its wells;
    // a group across quadrants opens the whole plate.
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("CtlQ2")));
    auto *quadrant = qobject_cast<PlateEditorWidget *>(a.stack->currentWidget());
    QVERIFY(quadrant);
    QCOMPARE(quadrant->objectName(), QStringLiteral("P384Quad2"));
    // Only the quadrant's own wells are selected on the quadrant page.
    QCOMPARE(selectedWells(quadrant), (QStringList{"A2", "A4", "C2"}));
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("Across")));
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad0"));
    QCOMPARE(selectedWells(qobject_cast<PlateEditorWidget *>(a.stack->currentWidget())), (QStringList{"A1", "B2"}));
    QCOMPARE(test->undoStack()->count(), 0);
}

void tst_AnalysisArea::renameThenChooseShowsSamePage_data()
{
    // experiment picks which list and manager the row works on. The two keys are the page's object
    // name before and after the rename.
    QTest::addColumn<bool>("experiment");
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("oldKey");
    QTest::addColumn<QString>("newKey");

    QTest::newRow("plate") << false << "P96" << "X1" << "P96Quad0" << "X1Quad0";
    // Experiment pages are keyed "Results View: " plus the experiment name, and plate pages by
    // name plus "Quad0".
    QTest::newRow("experiment") << true << "Exp A" << "Exp Z" << "Results View: Exp A" << "Results View: Exp Z";
}

void tst_AnalysisArea::renameThenChooseShowsSamePage()
{
    QFETCH(bool, experiment);
    QFETCH(QString, oldName);
    QFETCH(QString, newName);
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    // Both managers are cast to their common base, so one rename command path serves plates and
    // experiments alike.
    CTestDataManager *manager = experiment ? static_cast<CTestDataManager *>(test->experimentList())
                                           : static_cast<CTestDataManager *>(test->plateList());
    QTreeView *list = experiment ? a.experiments : a.plates;

    clickRow(list, findRow(list->model(), oldName));
    QWidget *page = a.stack->currentWidget();
    QVERIFY(page);
    QTEST(page->objectName(), "oldKey");

    // The command needs the item's id, found here from its name, along with both names.
    const int id = manager->idAt(manager->indexOf(oldName));
    QVERIFY(test->doCommand(new QRenameDataCommand(id, oldName, newName, manager)));
    // The open page is renamed in place; it is not rebuilt.
    QTEST(page->objectName(), "newKey");
    // Away and back by the new name: the same page.
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P384")));
    QVERIFY(a.stack->currentWidget() != page);
    clickRow(list, findRow(list->model(), newName));
    QCOMPARE(a.stack->currentWidget(), page);
    QCOMPARE(a.stack->count(), 2);

    // Undo the rename: the key follows back.
    test->undoStack()->undo();
    QTEST(page->objectName(), "oldKey");
    QCOMPARE(a.stack->count(), 2);
}

void tst_AnalysisArea::removingPlateDropsItsPages()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P96")));
    // QPointer turns null when its widget is deleted, which lets the test see that removed pages
    // are destroyed and not merely hidden.
    QPointer<QWidget> kept = a.stack->currentWidget();
    const QModelIndex large = findRow(a.plates->model(), QStringLiteral("P384"));
    clickRow(a.plates, large);
    // Child rows 0 and 2 add Quad1 and Quad3. The stack then holds P96Quad0 first, followed by the
    // three P384 pages gathered below.
    clickRow(a.plates, a.plates->model()->index(0, 0, large));
    clickRow(a.plates, a.plates->model()->index(2, 0, large));
    QList<QPointer<QWidget>> dropped;
    for (int i = 1; i < a.stack->count(); ++i)
        dropped << a.stack->widget(i);
    QCOMPARE(dropped.size(), 3);
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad3"));

    QSignalSpy changes(a.area, &ResultsWidget::currentChanged);
    const QString before = TestSupport::testText(*test);
    const int id = test->plateList()->idAt(test->plateList()->indexOf(QStringLiteral("P384")));
    // Removing the current plate drops all its pages; the page of the remaining plate becomes
    // current.
    QVERIFY(test->doCommand(new QRemovePlateCommand(id, test->plateList())));
    QCOMPARE(pageKeys(a.stack), QStringList{QStringLiteral("P96Quad0")});
    QCOMPARE(a.stack->currentWidget(), kept.data());
    QVERIFY(changes.count() >= 1);
    // QTRY waits, so pages deleted later through the event loop also pass.
    QTRY_VERIFY(std::all_of(dropped.cbegin(), dropped.cend(), [](const QPointer<QWidget> &p) { return p.isNull(); }));
    QCOMPARE(test->undoStack()->count(), 1);

    // Undo brings the plate back, not its pages: they are built again.
    test->undoStack()->undo();
    QCOMPARE(TestSupport::testText(*test), before);
    QCOMPARE(a.stack->count(), 1);
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P384")));
    QCOMPARE(pageKeys(a.stack), (QStringList{QStringLiteral("P96Quad0"), QStringLiteral("P384Quad0")}));

    // The last page gone: the stack shows nothing.
    for (const QString &name : {QStringLiteral("P96"), QStringLiteral("P384")}) {
        const int plate = test->plateList()->idAt(test->plateList()->indexOf(name));
        QVERIFY(test->doCommand(new QRemovePlateCommand(plate, test->plateList())));
    }
    QCOMPARE(a.stack->count(), 0);
    QVERIFY(!a.area->currentWidget());
}

void tst_AnalysisArea::shrinkingPlateClosesQuadrantPages()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    const QModelIndex large = findRow(a.plates->model(), QStringLiteral("P384"));
    clickRow(a.plates, a.plates->model()->index(1, 0, large));
    // The order of clicks sets the stack order checked next: Quad2, then Quad0, then Quad4.
    clickRow(a.plates, large);
    clickRow(a.plates, a.plates->model()->index(3, 0, large));
    QCOMPARE(pageKeys(a.stack), (QStringList{QStringLiteral("P384Quad2"), QStringLiteral("P384Quad0"),
                                             QStringLiteral("P384Quad4")}));

    const int id = test->plateList()->idAt(test->plateList()->indexOf(QStringLiteral("P384")));
    // Shrinking to 96 wells drops the quadrant pages but keeps the whole plate page, still keyed
    // by the old name. It becomes current, although Quad4 was current before.
    QVERIFY(test->doCommand(new QResizePlateCommand(id, CPlateData::Plate96, test->plateList())));
    QCOMPARE(pageKeys(a.stack), QStringList{QStringLiteral("P384Quad0")});
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad0"));
}

void tst_AnalysisArea::unknownNameBuildsNothing()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QSignalSpy changes(a.area, &ResultsWidget::currentChanged);
    // Names that match no plate or experiment build no page and emit nothing. The window need not
    // be exposed, since no click is made.
    a.stack->showEditPlateWindow(QStringLiteral("No such plate"), CWellLocation::WholePlate, QStringLiteral("Std96"));
    a.stack->showExperimentResults(QStringLiteral("No such experiment"), QString(), QString());
    QCOMPARE(a.stack->count(), 0);
    QCOMPARE(changes.count(), 0);

    // Without a test nothing is built either.
    PlateExperimentStackedWidget bare;
    bare.showEditPlateWindow(QStringLiteral("P96"));
    bare.showExperimentResults(QStringLiteral("Exp A"), QString(), QString());
    QCOMPARE(bare.count(), 0);
}

void tst_AnalysisArea::oneListClearsTheOther()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P96")));
    // Clicking a plate selects exactly its row.
    QCOMPARE(a.plates->selectionModel()->selectedRows().size(), 1);

    clickRow(a.experiments, findRow(a.experiments->model(), QStringLiteral("Exp A")));
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("Results View: Exp A"));
    // Choosing in the experiment list clears the plate list's selection, and the reverse holds
    // below.
    QVERIFY(a.plates->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(a.experiments->selectionModel()->selectedRows().size(), 1);

    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P384")));
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad0"));
    QVERIFY(a.experiments->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(a.plates->selectionModel()->selectedRows().size(), 1);
    // Three pages by now: P96Quad0, the Exp A results page and P384Quad0.
    QCOMPARE(a.stack->count(), 3);
}

// A group dragged from the plate list onto the shown analysis page's drop
// area: the press that starts the drag leaves the page in place, the drop
// makes the curve. A click and the keyboard still choose plate pages.
void tst_AnalysisArea::dragFromPlateListKeepsPage()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    clickRow(a.experiments, findRow(a.experiments->model(), QStringLiteral("Exp A")));
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(a.stack->currentWidget());
    QVERIFY(page);
    // Without a curve the plot's place is a drop area.
    auto *dropArea = page->findChild<QCurveDroppableWidget *>(QStringLiteral("m_chartMsgPage"));
    QVERIFY(dropArea);
    QTRY_VERIFY(dropArea->isVisible());
    const QString document = TestSupport::testText(*test);
    const QStringList trail = TestSupport::trailText(*test->auditTrail());
    // Counts the plate list's requests to show a plate page; neither the drag nor the drop may
    // raise one.
    QSignalSpy requests(a.area->plateList(), &PlateAnalysisListWidget::showPlateMapEditor);

    // Press on the standard group and move past the drag distance: the view
    // starts its drag (which the offscreen platform ends at once).
    const QModelIndex group = findRow(a.plates->model(), QStringLiteral("Std96"));
    QVERIFY(group.isValid());
    a.plates->scrollTo(group);
    QWidget *viewport = a.plates->viewport();
    const QPoint start = a.plates->visualRect(group).center();
    // Each step is 4 pixels beyond the platform's drag distance, so the first move already crosses
    // the threshold and the second gives the view another move.
    const QPoint step(QApplication::startDragDistance() + 4, 0);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(viewport, start + step);
    QTest::mouseMove(viewport, start + 2 * step);
    // The view's QDrag is found as its child, which shows the drag really started.
    QVERIFY2(!a.plates->findChildren<QDrag *>().isEmpty(), "the plate list started no drag");
    // The press made the group current without choosing its plate page.
    QCOMPARE(a.plates->currentIndex(), group);
    QCOMPARE(requests.count(), 0);
    QCOMPARE(a.stack->currentWidget(), page);
    QVERIFY(dropArea->isVisible());

    // The drop arrives at the drop-accepting widget under the cursor, with
    // what the plate list puts on its drags.
    const QPoint inWindow = dropArea->mapTo(a.window.get(), dropArea->rect().center());
    QWidget *target = a.window->childAt(inWindow);
    while (target && !target->acceptDrops())
        target = target->parentWidget();
    QCOMPARE(target, dropArea);
    // Uses the same model mimeData as the view's drag. The unique_ptr owns it, because the events
    // below only borrow it.
    std::unique_ptr<QMimeData> data(a.plates->model()->mimeData({group}));
    QVERIFY(data);
    const QPoint point = target->mapFrom(a.window.get(), inWindow);
    // Enter, move, then drop, in the order a real drag delivers them; the drop is checked only
    // after the enter was accepted.
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(point), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // Sends the release that matches the press which began the drag.
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, point);
    QCoreApplication::processEvents();

    // Row 0 is checked to be Exp A before its standards are read.
    const CExperimentData *experiment = test->experimentList()->find(test->experimentList()->idAt(0));
    QCOMPARE(experiment->name(), QStringLiteral("Exp A"));
    QCOMPARE(experiment->orderedStandards().size(), 1);
    QCOMPARE(experiment->orderedStandards().first().standardName(), QStringLiteral("Std96"));
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Add Standard Curve"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()),
             QStringList(trail) << QStringLiteral("Exp A | Add Standard Curve | QString:--- | QString:Std96"));
    QCOMPARE(requests.count(), 0);
    QCOMPARE(a.stack->currentWidget(), page);
    // Once a curve exists, the chart stack switches from the drop message to the chart page; QTRY
    // allows the switch to happen later.
    QTRY_COMPARE(page->findChild<QStackedWidget *>(QStringLiteral("m_chartStackedWidget"))->currentWidget()->objectName(),
                 QStringLiteral("m_chartPage"));
    // Undo restores both the document text and the audit trail to their state before the drop.
    test->undoStack()->undo();
    QCOMPARE(TestSupport::testText(*test), document);
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), trail);

    // A click on the group chooses its plate's page, with its wells.
    clickRow(a.plates, group);
    QVERIFY(requests.count() >= 1);
    auto *editor = qobject_cast<PlateEditorWidget *>(a.stack->currentWidget());
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QStringLiteral("P96Quad0"));
    QCOMPARE(selectedWells(editor), (QStringList{"A1", "A2", "B1", "B2"}));

    // Keys move through the list and choose as they go.
    clickRow(a.experiments, findRow(a.experiments->model(), QStringLiteral("Exp A")));
    QCOMPARE(a.stack->currentWidget(), page);
    a.plates->setFocus();
    // Down from the group row is expected to land on P384, and moving with keys chooses its page
    // at once.
    QTest::keyClick(a.plates, Qt::Key_Down);
    QCOMPARE(a.plates->currentIndex(), findRow(a.plates->model(), QStringLiteral("P384")));
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad0"));
}

void tst_AnalysisArea::experimentPagesByType()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    // Checks the experiment model's contract through both clicks and the removal below.
    QAbstractItemModelTester tester(a.experiments->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    clickRow(a.experiments, findRow(a.experiments->model(), QStringLiteral("Exp A")));
    auto *quantitative = qobject_cast<AnalyzeExperimentWidget *>(a.stack->currentWidget());
    clickRow(a.experiments, findRow(a.experiments->model(), QStringLiteral("Exp B")));
    auto *potency = qobject_cast<AnalyzeExperimentWidget *>(a.stack->currentWidget());
    QVERIFY(quantitative && potency && quantitative != potency);
    QCOMPARE(a.stack->count(), 2);

    // Each page's model is a chain: analyte filter, then a proxy, then the results model. The
    // lambda returns the end of that chain, or null if the filter's source is not a proxy.
    const auto sourceOf = [](AnalyteFilterProxyModel *filter) {
        auto *format = qobject_cast<QAbstractProxyModel *>(filter->sourceModel());
        return format ? format->sourceModel() : nullptr;
    };
    QVERIFY(qobject_cast<SingleAnalyteExperimentResultsModel *>(sourceOf(quantitative->singleAnalyteModel())));
    QVERIFY(qobject_cast<MultiAnalyteExperimentResultsModel *>(sourceOf(quantitative->multiAnalyteModel())));
    auto *single = qobject_cast<SingleAnalyteCurvePotencyModel *>(sourceOf(potency->singleAnalyteModel()));
    auto *multi = dynamic_cast<MultiAnalyteCurvePotencyModel *>(sourceOf(potency->multiAnalyteModel()));
    QVERIFY(single && multi);
    // Both potency models start with curve 0 as the control curve.
    QCOMPARE(single->controlCurveIndex(), 0);
    QCOMPARE(multi->controlCurveIndex(), 0);
    // The results views are left sorted by column 3.
    QCOMPARE(quantitative->singleAnalyteModel()->sortColumn(), 3);
    QCOMPARE(quantitative->multiAnalyteModel()->sortColumn(), 3);
    // The page owns its curve model and both chains.
    QCOMPARE(quantitative->singleAnalyteModel()->parent(), quantitative);
    QCOMPARE(quantitative->curveModel()->parent(), quantitative);

    // Potency pages show three side panel items: the curve editor, the column chooser and the
    // details.
    QCOMPARE(toolBoxTitles(potency->sidePanelWidget()),
             (QStringList{QStringLiteral("Curve Editor"), QStringLiteral("Table Columns"),
                          QStringLiteral("Experiment Details")}));
    // The column layouts are kept per kind of experiment.
    const auto columnKey = [](AnalyzeExperimentWidget *page) {
        // The column chooser is expected at index 1; if it is missing, the lambda returns a marker
        // that fails the comparison.
        auto *chooser = qobject_cast<QShowHideColumnWidget *>(page->sidePanelWidget()->widget(1));
        return chooser ? chooser->tableKey() : QStringLiteral("<none>");
    };
    QCOMPARE(columnKey(quantitative), QStringLiteral("Quantitative"));
    QCOMPARE(columnKey(potency), QStringLiteral("RelativePotency"));
    auto *curves = qobject_cast<QStandardCurveTableWidget *>(potency->sidePanelWidget()->widget(0));
    QVERIFY(curves);
    // The curve table edits the page's own curve model, not a copy.
    QCOMPARE(curves->curveModel(), potency->curveModel());

    // Removing the experiment drops its page; the other stays current.
    QSignalSpy changes(a.area, &ResultsWidget::currentChanged);
    QPointer<QWidget> gone = potency;
    // Removed through the list, not by a command, so no undo entry is made. The remaining page
    // stays current.
    test->experimentList()->remove(test->experimentList()->idAt(1));
    QCOMPARE(pageKeys(a.stack), QStringList{QStringLiteral("Results View: Exp A")});
    QVERIFY(changes.count() >= 1);
    QTRY_VERIFY(gone.isNull());
}

void tst_AnalysisArea::forwardingWithAndWithoutPage()
{
    auto test = makeTest();
    ShownArea a = makeArea(test);
    // The bar starts hidden, to show that configuring it makes it visible.
    QToolBar bar;
    bar.hide();
    QMenu view;
    QMenu exportMenu;
    QMenu importMenu;
    QMenu edit;

    // No page: only the area's own action, and the Export and Import menus
    // keep whatever state they had.
    for (bool enabled : {false, true}) {
        exportMenu.setEnabled(enabled);
        importMenu.setEnabled(enabled);
        a.area->configureExportMenu(&exportMenu);
        a.area->configureImportMenu(&importMenu);
        QCOMPARE(exportMenu.isEnabled(), enabled);
        QCOMPARE(importMenu.isEnabled(), enabled);
    }
    a.area->configureActionBar(&bar);
    a.area->configureViewMenu(&view);
    a.area->configureEditMenu(&edit);
    QVERIFY(!bar.isHidden());
    QCOMPARE(actionTexts(bar.actions()), QStringList{QStringLiteral("Toggle Left Panel")});
    QCOMPARE(actionTexts(view.actions()), QStringList{QStringLiteral("Toggle Left Panel")});
    QVERIFY(edit.actions().isEmpty());
    QCOMPARE(a.area->viewName(), QString());
    QVERIFY(a.area->getMultiAnalyteFilterOptions().isEmpty());
    // With no page these calls change nothing that is checked; the area still has no current
    // widget.
    a.area->filterValueChanged(QStringLiteral("IL-6"));
    a.area->switchToMultiAnalyteView();
    QVERIFY(!a.area->currentWidget());

    // With a plate page: the page's entries follow the area's.
    a.stack->showEditPlateWindow(QStringLiteral("P96"));
    QToolBar pageBar;
    QMenu pageView;
    a.area->configureActionBar(&pageBar);
    a.area->configureViewMenu(&pageView);
    // The area's own action comes first, and the page's actions follow it.
    QCOMPARE(pageBar.actions().first()->text(), QStringLiteral("Toggle Left Panel"));
    QVERIFY(pageBar.actions().size() > 1);
    QVERIFY(actionTexts(pageBar.actions()).contains(QStringLiteral("Group As Standard...")));
    QCOMPARE(pageView.actions().first()->text(), QStringLiteral("Toggle Left Panel"));
    QVERIFY(actionTexts(pageView.actions()).contains(QStringLiteral("Toggle Right Panel")));
    QCOMPARE(a.area->viewName(), QStringLiteral("Plate"));
    QCOMPARE(a.area->getMultiAnalyteFilterOptions(),
             (QStringList{QStringLiteral("Expected Concentration"), QStringLiteral("Dilution Factor")}));

    // The area's action hides and shows the side panel.
    a.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(a.window.get()));
    QWidget *panel = a.area->findChild<QWidget *>(QStringLiteral("m_leftSidePanel"));
    QVERIFY(panel && panel->isVisible());
    QAction *toggle = a.area->findChild<QAction *>(QStringLiteral("actionHide_Left_Panel"));
    // The toggle's shortcut is expected to be Alt+1.
    QCOMPARE(toggle->shortcut(), QKeySequence(QStringLiteral("Alt+1")));
    toggle->trigger();
    QVERIFY(!panel->isVisible());
    toggle->trigger();
    QVERIFY(panel->isVisible());
}

void tst_AnalysisArea::initialItem_data()
{
    QTest::addColumn<bool>("isTemplate");
    QTest::addColumn<bool>("withExperiments");
    QTest::addColumn<QString>("page");

    // With experiments, a results document starts on the first experiment, while a template starts
    // on the first plate; with none, a results document also starts on the first plate.
    QTest::newRow("results with experiments") << false << true << "Results View: Exp A";
    QTest::newRow("template with experiments") << true << true << "P96Quad0";
    QTest::newRow("results without experiments") << false << false << "P96Quad0";
}

void tst_AnalysisArea::initialItem()
{
    QFETCH(bool, isTemplate);
    QFETCH(bool, withExperiments);
    auto test = makeTest(isTemplate);
    // Clearing leaves the plates in place, so the first plate becomes the initial choice.
    if (!withExperiments)
        test->experimentList()->clear();
    ShownArea a = makeArea(test);
    // Waits for activation, because focus is only given to widgets in the active window.
    QVERIFY(QTest::qWaitForWindowActive(a.window.get()));
    a.area->selectInitialItem();
    QCOMPARE(a.stack->count(), 1);
    QTEST(a.stack->currentWidget()->objectName(), "page");
    // The list that must hold the focus depends on the kind of page that was chosen.
    QTreeView *focused = a.stack->currentWidget()->inherits("PlateEditorWidget") ? a.plates : a.experiments;
    QVERIFY(focused->hasFocus());
    QCOMPARE(focused->selectionModel()->selectedRows().size(), 1);
    // The chosen row is the first top-level row of that list.
    QCOMPARE(focused->selectionModel()->selectedRows().first().row(), 0);

    // An empty test: nothing chosen.
    auto empty = m_environment->makeTest(isTemplate);
    ShownArea none = makeArea(empty);
    none.area->selectInitialItem();
    QCOMPARE(none.stack->count(), 0);
}

void tst_AnalysisArea::ctrlShiftKeys_data()
{
    QTest::addColumn<bool>("isTemplate");
    QTest::addColumn<QString>("from"); // plates, experiments, page, panel
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused"); // plates, experiments or "" (unchanged)
    QTest::addColumn<QString>("page");

    // Ctrl+Shift+E moves focus to the experiment list and opens Exp A; Ctrl+Shift+P does the same
    // for the plate list and P96.
    QTest::newRow("plates to experiments") << false << "plates" << int(Qt::Key_E) << "experiments"
                                           << "Results View: Exp A";
    QTest::newRow("experiments to plates") << false << "experiments" << int(Qt::Key_P) << "plates" << "P96Quad0";
    QTest::newRow("page to plates") << false << "page" << int(Qt::Key_P) << "plates" << "P96Quad0";
    QTest::newRow("page to experiments") << false << "page" << int(Qt::Key_E) << "experiments"
                                         << "Results View: Exp A";
    // The list gains the focus, but the area selects no experiment.
    QTest::newRow("template: no experiment") << true << "plates" << int(Qt::Key_E) << "experiments" << "";
    // Even an unrelated Ctrl+Shift key is taken by the area: focus and page stay put, and the
    // window receives nothing.
    QTest::newRow("other key consumed") << false << "plates" << int(Qt::Key_Q) << "plates" << "P384Quad0";
    // From the side panel itself the keys act the other way round.
    QTest::newRow("panel: E to plates") << false << "panel" << int(Qt::Key_E) << "plates" << "P96Quad0";
    QTest::newRow("panel: P to experiments") << false << "panel" << int(Qt::Key_P) << "experiments"
                                             << "Results View: Exp A";
}

void tst_AnalysisArea::ctrlShiftKeys()
{
    QFETCH(bool, isTemplate);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, focused);
    auto test = makeTest(isTemplate);
    ShownArea a = makeArea(test);
    QVERIFY(QTest::qWaitForWindowActive(a.window.get()));
    // Start on the 384-well plate's page.
    clickRow(a.plates, findRow(a.plates->model(), QStringLiteral("P384")));
    QCOMPARE(a.stack->currentWidget()->objectName(), QStringLiteral("P384Quad0"));

    QWidget *target = nullptr;
    if (from == QLatin1String("plates")) {
        target = a.plates;
    } else if (from == QLatin1String("experiments")) {
        target = a.experiments;
    } else if (from == QLatin1String("page")) {
        target = a.stack->currentWidget();
    } else {
        // Any other value of from means the side panel.
        target = a.area->findChild<QWidget *>(QStringLiteral("m_leftSidePanel"));
    }
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);

    // Any focused value other than "plates" expects the experiment list.
    QTreeView *expected = focused == QLatin1String("plates") ? a.plates : a.experiments;
    // On failure the message names whichever widget holds the focus.
    QVERIFY2(expected->hasFocus(), qPrintable(QApplication::focusWidget()
                                                  ? QApplication::focusWidget()->objectName()
                                                  : QStringLiteral("<none>")));
    QFETCH(QString, page);
    // An empty page value means only that no experiment may be selected.
    if (page.isEmpty())
        QVERIFY(a.experiments->selectionModel()->selectedRows().isEmpty());
    else
        QCOMPARE(a.stack->currentWidget()->objectName(), page);
    // The key ends in the area: nothing reaches the window around it.
    QVERIFY(a.window->keys.isEmpty());
    // Moving focus and choosing pages pushes nothing to the undo stack.
    QCOMPARE(test->undoStack()->count(), 0);
}

void tst_AnalysisArea::editabilityFollowsPermission()
{
    // The fake policy denies the one permission number passed to it, and the document is built on
    // that policy.
    auto policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    policy->setPermission(104, false);
    auto test = m_environment->makeTest(false, policy);
    test->plateList()->add(QStringLiteral("P1"));
    ShownArea a = makeArea(test);
    // Under the denial, the experiment list is not editable and the plate list's rename action is
    // disabled.
    QVERIFY(!a.area->experimentList()->isEditable());
    QAction *rename = a.area->plateList()->findChild<QAction *>(QStringLiteral("actionRename"));
    QVERIFY(rename);
    QVERIFY(!rename->isEnabled());

    // A document from the default makeTest keeps both editable, for contrast.
    ShownArea editable = makeArea(makeTest());
    QVERIFY(editable.area->experimentList()->isEditable());
    QVERIFY(editable.area->plateList()->findChild<QAction *>(QStringLiteral("actionRename"))->isEnabled());
}

QUORIN_TEST_SUITE(tst_AnalysisArea)

#include "tst_analysisarea.moc"
