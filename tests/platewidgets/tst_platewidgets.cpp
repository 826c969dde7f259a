/*
 * Drives the plate map, its cell delegates, the group dialog, the well tables and the options
 * panel against real CTest documents, both through their models and through synthesized mouse and
 * keyboard input on shown widgets. initTestCase builds the shared TestEnvironment, and makeTest
 * and tableScene use it to create a fresh document in each slot that needs one, with a plate sized
 * to 96 or 384 wells. An edit made through a widget is checked in three places: the well values
 * read back with wellOf, the undo stack's count and command text, and the audit trail. Undo must
 * then return the document's text dump to its earlier state with no difference at all. Data-driven
 * slots read their rows from the matching _data function through QFETCH and QTEST.
 */
#include "AbstractPlateTableModel.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "DocumentDump.h"
#include "DocumentUndoStack.h"
#include "EditReplicatesDialog.h"
#include "MultiAnalyteDilutionModel.h"
#include "MultiAnalytePlateTableModel.h"
#include "OutsideText.h"
#include "PlateFilterProxyModel.h"
#include "QAuditTrail.h"
#include "QCopyableTableView.h"
#include "QGroupOptionsWidget.h"
#include "QPlateMapModel.h"
#include "QPlateTableView.h"
#include "QRunWellPlateDataDelegate.h"
#include "QStandardWellPlateDataDelegate.h"
#include "QWellPlateWidget.h"
#include "SingleAnalytePlateTableModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using TestSupport::wellOf;
using TestSupport::wells;

namespace {

// Joins each location's text with single spaces in the order given, so callers that care about
// plate order sort first; an empty list gives an empty string, and {B4, A1} gives "B4 A1".
QString names(const QList<CWellLocation> &locations)
{
    QStringList result;
    for (const CWellLocation &location : locations)
        result << location.toString();
    return result.join(QLatin1Char(' '));
}

// Takes the row before the column, while the drag and key data store points as (column, row), so
// callers pass y and then x; the rectangle is in viewport coordinates and only means something
// once the view is shown and laid out.
QPoint centreOf(QTableView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// Returns the newest audit message's entity and after-value as a two-item list, or an empty list
// when the trail holds no messages, so a comparison fails instead of reading past the end.
QStringList lastRecord(const CTest &test)
{
    const QList<CAuditMessage> messages = test.auditTrail()->messages();
    if (messages.isEmpty())
        return {};
    return {messages.last().entity(), messages.last().after().toString()};
}

// Plate 1's multi- or single-analyte well table (the two constructors take
// their arguments in different orders).
QAbstractItemModel *wellTable(const QSharedPointer<CTest> &test, bool multi)
{
    // The model is created without a parent, so the caller owns it; the tests hold it in a
    // QScopedPointer for the length of the slot.
    if (multi)
        return new MultiAnalytePlateTableModel(1, test, CWellLocation::WholePlate);
    return new SingleAnalytePlateTableModel(test, 1, nullptr, CWellLocation::WholePlate);
}

} // namespace

// QtTest runs initTestCase first, then each private slot in declaration order (a slot with a
// matching _data function once per data row), then cleanupTestCase; every document is built inside
// its slot, so slots share only the environment and the settings written to it.
class tst_PlateWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mapShape_data();
    void mapShape();
    void mapTooltipAndSignals();
    void mapProposalsAndConversions();
    void resetSelectedWells_data();
    void resetSelectedWells();

    void dragSelection_data();
    void dragSelection();
    void keySelection_data();
    void keySelection();
    void selectAllAndOrder();

    void painting_data();
    void painting();
    void statusIconSize_data();
    void statusIconSize();

    void dialogProposals_data();
    void dialogProposals();
    void dialogTypeMemoryAndName();
    void dialogAutofillAndPrecision();
    void dilutionTableText_data();
    void dilutionTableText();
    void groupingEndToEnd();

    void wellTablesShape();
    void wellTableEdits_data();
    void wellTableEdits();
    void wellTablePaste();
    void wellTableKeyPaste_data();
    void wellTableKeyPaste();
    void wellTableFilterAndRename();
    void quadrantThroughWidgets();

    void optionsPanel();

private:
    // Needs initTestCase to have run, since it builds on the environment.
    QSharedPointer<CTest> makeTest(int analytes, bool large = false) const;

    // Holds the environment for the whole run; makeTest, tableScene, the user settings and the
    // permission policy all go through it.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_PlateWidgets::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // A failure here stops the run and reports the environment's own error text, since no slot can
    // build a document without it.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_PlateWidgets::cleanupTestCase()
{
    // Resetting here ends the environment at a known point after the last slot, not when the test
    // object is destroyed.
    m_environment.reset();
}

// Adds the analytes before the plate, then sizes the plate that add returned; the slots then
// address this first plate as 1. For example, makeTest(3) gives a 96-well plate with three
// analytes, and makeTest(1, true) a 384-well plate with one.
QSharedPointer<CTest> tst_PlateWidgets::makeTest(int analytes, bool large) const
{
    auto test = m_environment->makeTest();
    for (int i = 0; i < analytes; ++i)
        test->analyteList()->add();
    const int plate = test->plateList()->add();
    test->plateList()->changePlateSize(plate, large ? CPlateData::Plate384 : CPlateData::Plate96);
    return test;
}

// ---------------------------------------------------------------------------
// Plate map model

void tst_PlateWidgets::mapShape_data()
{
    // Each row gives the plate size, a location type as an int (0 for the whole plate), the
    // expected grid, the last row's header and the well behind the top-left cell.
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("lastRowHeader");
    QTest::addColumn<QString>("firstWell");

    QTest::newRow("384 whole") << true << 0 << 16 << 24 << "P" << "A1";
    // A 384-well quadrant shows 8 x 12 cells; quadrant 3's top-left cell is B1 and quadrant 4's is
    // B2, one column further along.
    QTest::newRow("384 quadrant 3") << true << 3 << 8 << 12 << "H" << "B1";
    QTest::newRow("384 quadrant 4") << true << 4 << 8 << 12 << "H" << "B2";
    QTest::newRow("96 whole") << false << 0 << 8 << 12 << "H" << "A1";
    // On a 96-well plate this quadrant keeps the full 8 x 12 grid, but its first cell is A2.
    QTest::newRow("96 quadrant 2") << false << 2 << 8 << 12 << "H" << "A2";
}

void tst_PlateWidgets::mapShape()
{
    QFETCH(bool, large);
    QFETCH(int, type);
    auto test = makeTest(1, large);
    // The int from the data row is cast straight to the location type, so the row's number must
    // match the enum's value.
    QPlateMapModel model(test, 1, nullptr, CWellLocation::LocationType(type));
    // The tester checks the model against the item-model contract while it is built and used, and
    // turns any breach into a QtTest failure for this row.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTEST(model.rowCount(), "rows");
    QTEST(model.columnCount(), "columns");
    QTEST(model.headerData(model.rowCount() - 1, Qt::Vertical).toString(), "lastRowHeader");
    // A vertical header asked for row 26, beyond any grid here, answers "-" rather than an empty
    // value.
    QCOMPARE(model.headerData(26, Qt::Vertical).toString(), QStringLiteral("-"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
    QFETCH(QString, firstWell);
    // shownToolTip gives the tooltip as a user would read it, so the prefix check covers the text
    // and not its markup; the first line names the well behind cell (0, 0), for example B1 for
    // quadrant 3.
    QVERIFY(TestSupport::shownToolTip(model.index(0, 0).data(Qt::ToolTipRole).toString())
                .startsWith(QStringLiteral("Well: ") + firstWell + "\n"));
    // The edit role carries the whole CWellData record, which is what the delegates paint from; no
    // decoration is offered.
    QVERIFY(model.index(0, 0).data(Qt::EditRole).canConvert<CWellData>());
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
}

void tst_PlateWidgets::mapTooltipAndSignals()
{
    // Two analytes and a second 96-well plate; changes on that second plate must not disturb the
    // model of plate 1.
    auto test = makeTest(2);
    CPlates *plates = test->plateList();
    const int other = plates->add();
    plates->changePlateSize(other, CPlateData::Plate96);
    // Two decimal places make the 12.5 below read as 12.50 in the tooltip; the setting stays in
    // the shared environment for later slots.
    m_environment->userSettings()->setDecimalPlaces(2);
    plates->groupWells(1, wells({"A2"}), CGroupData::Control, CReplicateData(), QStringLiteral("Ctl"));
    // A2 gets 12.5 with the last argument 1 and 99 with 2; the tooltip below shows only 12.50.
    plates->setExpectedConcentration(1, CWellLocation(QStringLiteral("A2")), 12.5, 1);
    plates->setExpectedConcentration(1, CWellLocation(QStringLiteral("A2")), 99, 2);
    QPlateMapModel model(test, 1, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Cell (0, 1) is A2; an empty sample ID still keeps its "Sample ID: " line.
    QCOMPARE(TestSupport::shownToolTip(model.index(0, 1).data(Qt::ToolTipRole).toString()),
             QStringLiteral("Well: A2\nSample ID: \nGroup: Ctl\nConc.: 12.50"));

    // Names from files and users read as the characters they are, whichever
    // line holds the markup, and the tooltip loads nothing a name names.
    plates->groupWells(1, wells({"A3"}), CGroupData::Control, CReplicateData(), QStringLiteral("<u>Ctl</u>  2"));
    plates->setSampleId(1, CWellLocation(QStringLiteral("A3")), QStringLiteral("<img src=evil.png>"));
    QStringList loaded;
    // The default resource provider is swapped for one that only records each requested URL and
    // returns nothing, so any resource the tooltip's rich text asked for would appear in the list.
    const QTextDocument::ResourceProvider previous = QTextDocument::defaultResourceProvider();
    QTextDocument::setDefaultResourceProvider([&loaded](const QUrl &url) {
        loaded << url.toString();
        return QVariant();
    });
    // A3 is cell (0, 2); its group name carries markup, its sample ID an image tag, and no
    // concentration was set for it, hence 0.00.
    const QString tip = model.index(0, 2).data(Qt::ToolTipRole).toString();
    // Its format is given, not left to Qt's guess from the first line.
    QVERIFY(Qt::mightBeRichText(tip));
    QCOMPARE(TestSupport::shownToolTip(tip),
             QStringLiteral("Well: A3\nSample ID: <img src=evil.png>\nGroup: <u>Ctl</u>  2\nConc.: 0.00"));
    // Setting the tooltip on a label and sizing it lays out the rich text, which is the point at
    // which a referenced resource would be requested.
    QLabel shown;
    shown.setText(tip);
    shown.adjustSize();
    // The previous provider is put back before the comparison, so a failing check cannot leave the
    // recording provider in place for later slots.
    QTextDocument::setDefaultResourceProvider(previous);
    QCOMPARE(loaded, QStringList());
    // Here the markup sits on the first line; forToolTip must still give back the same characters
    // once the tooltip is read.
    const QString markupFirst = QStringLiteral("<b>Group</b>\n<img src=evil.png>");
    QCOMPARE(TestSupport::shownToolTip(OutsideText::forToolTip(markupFirst)), markupFirst);

    // Counting resets lets the test tell a change to another plate from a change to plate 1.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    plates->setSampleId(other, CWellLocation(QStringLiteral("A1")), QStringLiteral("x"));
    QCOMPARE(resets.count(), 0);
    // Resizing plate 1 to 384 wells must reset the model at least once and leave it at 16 x 24.
    plates->changePlateSize(1, CPlateData::Plate384);
    QVERIFY(resets.count() >= 1);
    QCOMPARE(model.rowCount(), 16);
    QCOMPARE(model.columnCount(), 24);

    // A plate gone from the manager answers an empty grid.
    plates->remove(1);
    // After removal the model is still alive but answers zero rows, zero columns and no groups.
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(model.groupsOnPlate(CGroupData::Control).isEmpty());
}

void tst_PlateWidgets::mapProposalsAndConversions()
{
    // One 384-well plate seen whole and through quadrants 1 and 2, with a separate model for each
    // view of the same plate.
    auto test = makeTest(1, true);
    QPlateMapModel whole(test, 1, nullptr);
    QPlateMapModel quad1(test, 1, nullptr, CWellLocation::Quad1);
    QPlateMapModel quad2(test, 1, nullptr, CWellLocation::Quad2);
    // A quadrant's proposed name carries its quadrant prefix; the whole plate's does not.
    QCOMPARE(quad2.nextAvailableGroupName(CGroupData::Control), QStringLiteral("Q2 Control Group 1"));
    QCOMPARE(whole.nextAvailableGroupName(CGroupData::Control), QStringLiteral("Control Group 1"));

    // The invalid index is skipped and the rest keep their order: (1, 3) is B4 and (0, 0) is A1.
    QCOMPARE(names(whole.toLocations({whole.index(1, 3), QModelIndex(), whole.index(0, 0)})), QStringLiteral("B4 A1"));
    // One location gives one index; the expected row 1 and column 2 are 3 and 5 halved with
    // integer division.
    const QList<QModelIndex> cells = quad1.toIndexes({CWellLocation(3, 5, CWellLocation::WholePlate)});
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells.first().row(), 1);
    QCOMPARE(cells.first().column(), 2);

    // Once A1 is grouped, the whole-plate model lists the group under its own type only.
    test->plateList()->groupWells(1, wells({"A1"}), CGroupData::Control, CReplicateData(), QStringLiteral("C one"));
    QCOMPARE(whole.groupsOnPlate(CGroupData::Control), QList<QString>{QStringLiteral("C one")});
    QVERIFY(whole.groupsOnPlate(CGroupData::Blank).isEmpty());
}

void tst_PlateWidgets::resetSelectedWells_data()
{
    // Each row lists the selected wells, the number of undo commands the reset must push, and the
    // space-separated wells it must clear; in every row A1, A2, B1 and B2 are grouped and E1 and
    // E2 are not.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("commands");
    QTest::addColumn<QString>("cleared");

    // Only ungrouped wells are selected, so there is nothing to clear: no command and no audit
    // record.
    QTest::newRow("ungrouped") << QStringList{"E1", "E2"} << 0 << "";
    // Ungrouped wells in the selection are left alone; the one command clears only A1 and B2.
    QTest::newRow("mixed") << QStringList{"E1", "A1", "E2", "B2"} << 1 << "A1 B2";
    QTest::newRow("grouped") << QStringList{"A1", "A2"} << 1 << "A1 A2";
}

void tst_PlateWidgets::resetSelectedWells()
{
    QFETCH(QStringList, selected);
    QFETCH(int, commands);
    QFETCH(QString, cleared);
    auto test = makeTest(1);
    // The four grouped wells give the selections something to clear; the rest of the plate stays
    // ungrouped.
    test->plateList()->groupWells(1, wells({"A1", "A2", "B1", "B2"}), CGroupData::Unknown, CReplicateData(),
                                  QStringLiteral("Unk"));
    QPlateMapModel model(test, 1, nullptr);
    QList<QModelIndex> indexes;
    // Each location becomes the whole-plate model's cell at that location's own row and column.
    for (const CWellLocation &location : wells(selected))
        indexes << model.index(location.row(), location.col());
    // The dump and the audit count taken before the reset are what both the no-op path and the
    // undo are compared against.
    const QString before = TestSupport::testText(*test);
    const int records = test->auditTrail()->messages().size();
    model.resetSelectedWells(indexes);
    QCOMPARE(test->undoStack()->count(), commands);
    // With nothing to clear, the dump must not differ at all and the trail must not grow, and the
    // slot ends there.
    if (commands == 0) {
        QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
        QCOMPARE(test->auditTrail()->messages().size(), records);
        return;
    }
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Clear Wells"));
    // A cleared well reads back with the Blank group type.
    for (const CWellLocation &location : wells(cleared.split(' ')))
        QCOMPARE(wellOf(*test, 1, location.toString()).group().type(), CGroupData::Blank);
    QCOMPARE(test->auditTrail()->messages().size(), records + 1);
    // The single new record must name every cleared well.
    const QString record = TestSupport::recordText(test->auditTrail()->messages().last());
    for (const QString &well : cleared.split(' '))
        QVERIFY2(record.contains(well), qPrintable(record));
    // Undo must restore the dump exactly, so the command has to hold every cleared well's previous
    // state.
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
}

// ---------------------------------------------------------------------------
// Selection on the plate map

void tst_PlateWidgets::dragSelection_data()
{
    // A skip of n keeps one row or column in every n + 1, counted from the dragged block's
    // top-left corner.
    QTest::addColumn<int>("rowSkip");
    QTest::addColumn<int>("columnSkip");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to"); // (column, row); -1 or 99: beyond the grid
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("large"); // a 384-well plate
    QTest::addColumn<int>("quadrant"); // 0: the whole plate

    // Rows 0 to 7 with skip 1 keep 0, 2, 4 and 6 (A, C, E, G); columns 0 to 11 with skip 2 keep 0,
    // 3, 6 and 9 (1, 4, 7, 10).
    QTest::newRow("skips 1 and 2 over the plate") << 1 << 2 << false << QPoint(0, 0) << QPoint(11, 7)
                                                  << "A1 A4 A7 A10 C1 C4 C7 C10 E1 E4 E7 E10 G1 G4 G7 G10"
                                                  << false << 0;
    // Dragging from row 7 up to row 2 still thins from the top: of rows 2 to 7, skip 2 keeps 2 and
    // 5, that is C and F.
    QTest::newRow("upward drag keeps rows 2 and 5") << 2 << 0 << false << QPoint(0, 7) << QPoint(0, 2) << "C1 F1"
                                                    << false << 0;
    // With Alt held, the block A1 to D4 keeps every second row and column even though the skips
    // are 3 and 0.
    QTest::newRow("alt keeps every second") << 3 << 0 << true << QPoint(0, 0) << QPoint(3, 3) << "A1 A3 C1 C3"
                                            << false << 0;
    QTest::newRow("plain block") << 0 << 0 << false << QPoint(1, 1) << QPoint(2, 2) << "B2 B3 C2 C3" << false << 0;
    // A single cell is kept whatever the skips are, because thinning starts at that cell.
    QTest::newRow("single cell") << 2 << 2 << false << QPoint(4, 3) << QPoint(4, 3) << "D5" << false << 0;
    // The drag runs off the grid, so the block ends at the last cell, H12.
    QTest::newRow("ending outside the grid") << 0 << 0 << false << QPoint(10, 6) << QPoint(99, 99)
                                             << "G11 G12 H11 H12" << false << 0;
    // A 384-well plate: 16 x 24 cells, thinned from the block's top left.
    QTest::newRow("384 skips 1 and 2") << 1 << 2 << false << QPoint(2, 1) << QPoint(9, 6)
                                       << "B3 B6 B9 D3 D6 D9 F3 F6 F9" << true << 0;
    // From N21, rows 13 to 15 with skip 1 keep N and P, and columns 21 to 24 are all kept; in the
    // row before, rows B to G with skip 1 give B, D, F and columns 3 to 10 with skip 2 give 3, 6,
    // 9.
    QTest::newRow("384 ending outside the grid") << 1 << 0 << false << QPoint(20, 13) << QPoint(99, 99)
                                                 << "N21 N22 N23 N24 P21 P22 P23 P24" << true << 0;
    // Quadrant cells stand for every second well: quadrant 3 starts at B1,
    // quadrant 4 at B2.
    QTest::newRow("quadrant 3 skips 1 and 2") << 1 << 2 << false << QPoint(0, 0) << QPoint(11, 7)
                                              << "B1 B7 B13 B19 F1 F7 F13 F19 J1 J7 J13 J19 N1 N7 N13 N19"
                                              << true << 3;
    // Quadrant 3 cell (r, c) is plate well (2r + 1, 2c), so quadrant rows 2 and 5 are plate rows 5
    // and 11, F and L; in the row before, quadrant rows 0, 2, 4, 6 give B, F, J, N and columns 0,
    // 3, 6, 9 give 1, 7, 13, 19.
    QTest::newRow("quadrant 3 upward with skip 2") << 2 << 0 << false << QPoint(0, 7) << QPoint(0, 2) << "F1 L1"
                                                   << true << 3;
    // Quadrant 4 starts at B2, so quadrant rows 1 and 2 are plate rows D and F, and quadrant
    // columns 1 and 2 are plate columns 4 and 6.
    QTest::newRow("quadrant 4 plain block") << 0 << 0 << false << QPoint(1, 1) << QPoint(2, 2) << "D4 D6 F4 F6"
                                            << true << 4;
    // Quadrant 2 starts at A2, as mapShape's data shows: quadrant columns 9 and 11, kept by skip
    // 1, are plate columns 20 and 24, and quadrant rows 6 and 7 are M and O.
    QTest::newRow("quadrant 2 ending outside") << 0 << 1 << false << QPoint(9, 6) << QPoint(99, 99)
                                               << "M20 M24 O20 O24" << true << 2;
}

void tst_PlateWidgets::dragSelection()
{
    QFETCH(int, rowSkip);
    QFETCH(int, columnSkip);
    QFETCH(bool, alt);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, large);
    QFETCH(int, quadrant);
    auto test = makeTest(1, large);
    // A margin around the map, so that a drag can end beyond the grid and
    // still inside the window, where the platform delivers it.
    QWidget frame;
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(60, 60, 60, 60);
    // The widget is owned by the frame through the layout, so it is deleted with the frame when
    // the slot ends.
    auto &widget = *new QWellPlateWidget(&frame);
    layout->addWidget(&widget);
    QPlateMapModel model(test, 1, nullptr, CWellLocation::LocationType(quadrant));
    widget.setModel(&model);
    frame.resize(1020, 720);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The skips only have to be in place before the press below.
    widget.setRowSkip(rowSkip);
    widget.setColumnSkip(columnSkip);
    // The map's inner table view is found by its object name; input goes to its viewport, where
    // the cells are laid out.
    auto *view = widget.findChild<QTableView *>(QStringLiteral("tableView"));
    QWidget *viewport = view->viewport();
    const Qt::KeyboardModifiers modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
    const QPoint start = centreOf(view, from.y(), from.x());
    // An off-grid end lies 30 pixels past the viewport's bottom-right corner, inside the frame's
    // 60-pixel margin.
    const QPoint end = to.x() > 50 ? QPoint(viewport->width() + 30, viewport->height() + 30)
                                   : centreOf(view, to.y(), to.x());
    // Through the window, as the platform delivers input, so that the held
    // modifier is what the application reports.
    QWindow *window = frame.windowHandle();
    auto inWindow = [&](const QPoint &point) { return viewport->mapTo(&frame, point); };
    // This guards the test itself: an end point outside the window would never be delivered.
    QVERIFY(frame.rect().contains(inWindow(end)));
    // A drag leaving the grid crosses its last cell on the way out; the
    // moves beyond the grid keep that selection.
    const QPoint middle = to.x() > 50 ? centreOf(view, model.rowCount() - 1, model.columnCount() - 1)
                                      : (start + end) / 2;
    // Press, both moves and release all carry the same modifiers, so Alt stays held for the whole
    // drag.
    QTest::mousePress(window, Qt::LeftButton, modifiers, inWindow(start));
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, modifiers, inWindow(middle));
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, modifiers, inWindow(end));
    QTest::mouseRelease(window, Qt::LeftButton, modifiers, inWindow(end));

    // Sorted before comparing, since the widget's list follows selection order and not plate
    // order.
    QList<CWellLocation> selected = widget.selectedLocations();
    std::sort(selected.begin(), selected.end());
    QTEST(names(selected), "expected");
}

void tst_PlateWidgets::keySelection_data()
{
    // The same columns as the drag data, without Alt or the plate-size and quadrant variations:
    // the whole of a 96-well plate.
    QTest::addColumn<int>("rowSkip");
    QTest::addColumn<int>("columnSkip");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("expected");

    QTest::newRow("skips 1 and 2") << 1 << 2 << QPoint(0, 0) << QPoint(11, 7)
                                   << "A1 A4 A7 A10 C1 C4 C7 C10 E1 E4 E7 E10 G1 G4 G7 G10";
    QTest::newRow("upwards with skip 2") << 2 << 0 << QPoint(0, 7) << QPoint(0, 2) << "C1 F1";
    // Rows 0 to 2 with skip 1 keep A and C; with no column skip, all five columns stay.
    QTest::newRow("A1 to C5 with row skip 1") << 1 << 0 << QPoint(0, 0) << QPoint(4, 2)
                                              << "A1 A2 A3 A4 A5 C1 C2 C3 C4 C5";
    QTest::newRow("plain block") << 0 << 0 << QPoint(1, 1) << QPoint(2, 2) << "B2 B3 C2 C3";
}

void tst_PlateWidgets::keySelection()
{
    QFETCH(int, rowSkip);
    QFETCH(int, columnSkip);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    auto test = makeTest(1);
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.resize(600, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    widget.setRowSkip(rowSkip);
    widget.setColumnSkip(columnSkip);
    auto *view = widget.findChild<QTableView *>(QStringLiteral("tableView"));
    // The plain click sets the anchor that the Shift-arrow keys extend from.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view, from.y(), from.x()));
    // One Shift+Right per column and one Shift+Down or Shift+Up per row move the current cell from
    // the anchor to the far corner; at most one of the two row loops runs.
    for (int c = from.x(); c < to.x(); ++c)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    for (int r = from.y(); r < to.y(); ++r)
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    for (int r = from.y(); r > to.y(); --r)
        QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    QList<CWellLocation> selected = widget.selectedLocations();
    std::sort(selected.begin(), selected.end());
    QTEST(names(selected), "expected");

    // The same corners by a Shift-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view, from.y(), from.x()));
    // Clicking the start again replaces the keyed selection, and the Shift-click to the far corner
    // must give the same thinned block.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(view, to.y(), to.x()));
    selected = widget.selectedLocations();
    std::sort(selected.begin(), selected.end());
    QTEST(names(selected), "expected");
}

void tst_PlateWidgets::selectAllAndOrder()
{
    auto test = makeTest(1);
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.resize(600, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // With skips of 2, single clicks and Ctrl-clicks still select only the clicked cell.
    widget.setRowSkip(2);
    widget.setColumnSkip(2);
    auto *view = widget.findChild<QTableView *>(QStringLiteral("tableView"));
    QSignalSpy changes(&widget, &QWellPlateWidget::selectionChanged);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view, 1, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(view, 0, 0));
    // No sort here: the list keeps click order, B2 and then A1.
    QCOMPARE(names(widget.selectedLocations()), QStringLiteral("B2 A1"));
    // At least one change signal per click; more are allowed.
    QVERIFY(changes.count() >= 2);

    view->setFocus();
    // Ctrl+A selects all 96 cells regardless of the skips.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(widget.selectedIndexes().size(), 96);

    // A change of the plate resets the model and empties the list.
    test->plateList()->setSampleId(1, CWellLocation(QStringLiteral("A1")), QStringLiteral("s"));
    // The sample-ID change resets the model, and the reset drops the selection.
    QVERIFY(widget.selectedIndexes().isEmpty());

    // An empty list only clears.
    widget.setSelectedIndices({model.index(2, 2), model.index(3, 3)});
    // Cells (2, 2) and (3, 3) are C3 and D4.
    QCOMPARE(names(widget.selectedLocations()), QStringLiteral("C3 D4"));
    // An empty list clears the selection and selects nothing new.
    widget.setSelectedIndices({});
    QVERIFY(widget.selectedIndexes().isEmpty());
}

// ---------------------------------------------------------------------------
// Painting

void tst_PlateWidgets::painting_data()
{
    // The type is cast to the group type; each row pairs it with the colours the delegate must
    // paint.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("replicate");
    QTest::addColumn<QColor>("fill");    // the shape's centre, away from the number
    QTest::addColumn<QColor>("outline"); // the outline at the shape's left edge
    QTest::addColumn<bool>("cornerFilled"); // a rounded square reaches near its corner

    QTest::newRow("standard to run") << 0 << true << 0 << QColor(205, 255, 205) << QColor(0, 128, 0) << true;
    // The fill is left invalid because the slot computes this row's expected centre colour itself.
    QTest::newRow("standard not run") << 0 << false << 0 << QColor()
                                      << QColor(178, 178, 178) << true;
    // Only the first two rows, both of type 0, expect paint near the square's corner.
    QTest::newRow("fresh well") << 3 << true << 0 << QColor(Qt::white) << QColor(Qt::black) << false;
    QTest::newRow("control") << 1 << true << 0 << QColor(205, 205, 255) << QColor(0, 0, 128) << false;
    // A replicate number above 0 must leave dark pixels at the centre.
    QTest::newRow("unknown replicate 3") << 2 << true << 3 << QColor(255, 205, 205) << QColor(255, 0, 0) << false;
}

void tst_PlateWidgets::painting()
{
    QFETCH(int, type);
    QFETCH(bool, run);
    QFETCH(int, replicate);
    QFETCH(QColor, fill);
    QFETCH(QColor, outline);
    QFETCH(bool, cornerFilled);

    // The well is built by hand and stored in a bare QStandardItemModel's edit role, the role in
    // which the plate map model carries CWellData, so the delegate is tested without a document.
    CWellData well;
    well.setGroup(CGroupData(CGroupData::GroupType(type)));
    well.setShouldRun(run);
    well.setReplicateGroup(replicate);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QVariant::fromValue(well), Qt::EditRole);

    // The image is filled with an opaque grey-blue, so any pixel the delegate leaves alone reads
    // back as exactly that colour.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(QColor(230, 235, 240));
    {
        QPainter painter(&image);
        // Pixel centres on whole coordinates: a 1-pixel outline on x = 10
        // then covers pixel 10 alone.
        painter.translate(0.5, 0.5);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 100);
        QRunWellPlateDataDelegate delegate;
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // The shape spans 10..90; its centre row away from a number.
    const QColor inside = image.pixelColor(30, 50);
    // For the standard that is not run, black at alpha 30 over the background scales each channel
    // by 225/255: 230 gives 202.9, rounded to 203; 235 gives 207; 240 gives 212.
    if (!run && type == 0) {
        // Black at alpha 30 over the background.
        QCOMPARE(inside, QColor(qRound(230 * 225 / 255.0), qRound(235 * 225 / 255.0), qRound(240 * 225 / 255.0)));
    } else {
        QCOMPARE(inside, fill);
    }
    // The outline at the shape's left edge (the hexagon's left corner).
    bool found = false;
    // Antialiasing and the hexagon's corner move the outline by a few pixels, so x = 8 to 17 is
    // searched, and each channel may differ by up to 79.
    for (int step = 8; step <= 17 && !found; ++step) {
        const QColor pixel = image.pixelColor(step, 50);
        found = qAbs(pixel.red() - outline.red()) < 80 && qAbs(pixel.green() - outline.green()) < 80
            && qAbs(pixel.blue() - outline.blue()) < 80;
    }
    // On failure the message shows the colour at x = 10, the shape's left edge.
    QVERIFY2(found, qPrintable(image.pixelColor(10, 50).name()));
    // Near the square's corner only the rounded square has paint.
    QCOMPARE(image.pixelColor(14, 14) != QColor(230, 235, 240), cornerFilled);
    // The replicate number is drawn in black at the centre; none otherwise.
    bool dark = false;
    // The box spans x 44 to 55 and y 40 to 59 around the centre; lightness below 100 counts as the
    // number's black.
    for (int y = 40; y < 60; ++y)
        for (int x = 44; x < 56; ++x)
            dark = dark || image.pixelColor(x, y).lightness() < 100;
    QCOMPARE(dark, replicate > 0);
    // No status, no icon in the corner.
    QCOMPARE(image.pixelColor(97, 2), QColor(230, 235, 240));
}

void tst_PlateWidgets::statusIconSize_data()
{
    // cell is the painted rectangle and edge the expected side of the status icon's square: 16 for
    // 80 x 40 and 4 for 40 x 40.
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("edge");

    QTest::newRow("80 x 40") << QSize(80, 40) << 16;
    QTest::newRow("40 x 40") << QSize(40, 40) << 4;
}

void tst_PlateWidgets::statusIconSize()
{
    QFETCH(QSize, cell);
    QFETCH(int, edge);
    CWellData well;
    // Only the run status is set; a ScanFailed status is what puts an icon in the corner.
    well.setRunStatus(CWellData::ScanFailed);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QVariant::fromValue(well), Qt::EditRole);
    QImage image(cell, QImage::Format_ARGB32);
    // A transparent start lets the red test require alpha above 100, so untouched pixels never
    // count as red.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), cell);
        QRunWellPlateDataDelegate().paint(&painter, option, model.index(0, 0));
    }
    // The icon's red covers its square in the top-right corner, and nothing
    // red lies just below or left of that square.
    auto reddish = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return pixel.alpha() > 100 && pixel.red() > 150 && pixel.green() < 120;
    };
    // For 80 x 40, right is 79: the icon square covers x 64 to 79 and y 0 to 15, and the row
    // checked below it is y = 17, from x = 60 to 79.
    const int right = cell.width() - 1;
    bool redInside = false;
    for (int y = 0; y < edge; ++y)
        for (int x = right - edge + 1; x <= right; ++x)
            redInside = redInside || reddish(x, y);
    QVERIFY(redInside);
    for (int x = right - edge - 3; x <= right; ++x)
        QVERIFY2(!reddish(x, edge + 1), qPrintable(QString::number(x)));
    // A cell without a well record stays empty and keeps the base size.
    QStandardItemModel empty(1, 1);
    // Both delegates are given a cell holding plain text; neither may draw anything, so the image
    // must equal an untouched transparent one.
    empty.setData(empty.index(0, 0), QStringLiteral("text"));
    QImage blank(cell, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    {
        QPainter painter(&blank);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), cell);
        QRunWellPlateDataDelegate().paint(&painter, option, empty.index(0, 0));
        QStandardWellPlateDataDelegate().paint(&painter, option, empty.index(0, 0));
    }
    QImage clear(cell, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // QImage comparison checks every pixel, so any stray stroke fails it.
    QCOMPARE(blank, clear);
    // A cell holding a well record asks for 40 x 40; the text cell's hint must differ from that.
    QCOMPARE(QRunWellPlateDataDelegate().sizeHint(QStyleOptionViewItem(), model.index(0, 0)), QSize(40, 40));
    QVERIFY(QRunWellPlateDataDelegate().sizeHint(QStyleOptionViewItem(), empty.index(0, 0)) != QSize(40, 40));
}

// ---------------------------------------------------------------------------
// Group dialog

void tst_PlateWidgets::dialogProposals_data()
{
    // Each row is the order in which the wells are selected, the orientation the dialog must
    // propose, and the replicate count it must propose.
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("count");

    // Where the second well follows the first along a row, horizontal is proposed, otherwise
    // vertical; the counts 3, 2, 8 and 1 equal the selected wells in that first row or column.
    QTest::newRow("A1 then A2") << QStringList{"A1", "A2", "A3", "B1", "B2", "B3"} << true << 3;
    QTest::newRow("A1 then B1") << QStringList{"A1", "B1", "A2", "B2", "A3", "B3"} << false << 2;
    QTest::newRow("one column") << QStringList{"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1"} << false << 8;
    QTest::newRow("one well") << QStringList{"D4"} << false << 1;
}

void tst_PlateWidgets::dialogProposals()
{
    QFETCH(QStringList, order);
    auto test = makeTest(3);
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.show();
    QList<QModelIndex> indexes;
    for (const CWellLocation &location : wells(order))
        indexes << model.index(location.row(), location.col());
    // The indexes are set in the row's order, which is all that differs between the first two
    // rows.
    widget.setSelectedIndices(indexes);
    widget.groupSelectedWells(CGroupData::Control);
    auto *dialog = widget.findChild<EditReplicatesDialog *>();
    // The dialog is found as a child of the widget and must already be visible once
    // groupSelectedWells returns.
    QVERIFY(dialog && dialog->isVisible());
    auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("m_ReplicateCountSpinBox"));
    QTEST(dialog->findChild<QRadioButton *>(QStringLiteral("m_HorizontalRadioButton"))->isChecked(), "horizontal");
    QTEST(count->value(), "count");
    // The spin box cannot go above the number of selected wells.
    QCOMPARE(count->maximum(), order.size());
    QCOMPARE(dialog->replicateData().replicateCount(), count->value());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("m_groupNameLabel"))->text(),
             QStringLiteral("Control Group Name: "));
    // Rejecting must leave the undo stack empty; nothing is written before OK.
    dialog->reject();
    QCOMPARE(test->undoStack()->count(), 0);
}

void tst_PlateWidgets::dialogTypeMemoryAndName()
{
    // H12 is grouped first so that "Std Known" is an existing name the dialog can offer to append
    // to.
    auto test = makeTest(3);
    test->plateList()->groupWells(1, wells({"H12"}), CGroupData::StandardCurve, CReplicateData(),
                                  QStringLiteral("Std Known"));
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.show();
    // Each call reselects A1 and B1 and asks for the given type; the child widgets found after the
    // first open are read again after later opens.
    auto open = [&](CGroupData::GroupType type) {
        widget.setSelectedIndices({model.index(0, 0), model.index(1, 0)});
        widget.groupSelectedWells(type);
        return widget.findChild<EditReplicatesDialog *>();
    };
    EditReplicatesDialog *dialog = open(CGroupData::StandardCurve);
    // Waiting for activation gives the dialog keyboard focus for the typed input below.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *factor = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("m_DilutionFactorSpinBox"));
    auto *blank = dialog->findChild<QCheckBox *>(QStringLiteral("m_InsertBlankCheckbox"));
    auto *table = dialog->findChild<QWidget *>(QStringLiteral("m_ConcentrationsGroupBox"));
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("m_groupComboBox"));
    auto *appendRow = dialog->findChild<QWidget *>(QStringLiteral("m_appendMsgWidget"));
    auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    // A standard-curve group starts with the blank insertion checked and the concentration table
    // shown.
    QVERIFY(blank->isChecked());
    QVERIFY(table->isVisible());
    factor->setFocus();
    factor->selectAll();
    // Typing 2 over the selection replaces the factor, but it reaches replicateData only once
    // focus leaves the box.
    QTest::keyClicks(factor, QStringLiteral("2"));
    combo->setFocus(); // leaving the box finishes the edit
    QCOMPARE(dialog->replicateData().dilutionFactor(), 2.0);

    // The append row follows the exact name, case included.
    combo->lineEdit()->selectAll();
    // Typing the exact existing name shows the append row; the label quotes the name and uses
    // plain text, so the name's characters appear as typed.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Std Known"));
    QVERIFY(appendRow->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("m_appendLabel"))->text(),
             QStringLiteral("Appending to existing group \"Std Known\""));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("m_appendLabel"))->textFormat(), Qt::PlainText);
    combo->lineEdit()->selectAll();
    // A change of case alone hides the append row again.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("std Known"));
    QVERIFY(!appendRow->isVisible());
    // 100 characters at most.
    combo->lineEdit()->selectAll();
    // 120 characters are typed, and the name stops at 100.
    QTest::keyClicks(combo->lineEdit(), QString(120, QLatin1Char('x')));
    QCOMPARE(dialog->groupName().size(), 100);
    // A blank name cannot be accepted.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("   "));
    // A name made only of spaces disables OK; one letter after them enables it.
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("N"));
    QVERIFY(ok->isEnabled());
    dialog->reject();

    // A control group starts with factor 1.0 and no blank, even though the standard-curve dialog
    // was left at 2.
    dialog = open(CGroupData::Control);
    QCOMPARE(factor->value(), 1.0);
    QVERIFY(!blank->isChecked());
    dialog->reject();
    // For unknowns the table, the blank box and the order buttons are hidden, but the factor
    // stays.
    dialog = open(CGroupData::Unknown);
    QVERIFY(!table->isVisible());
    QVERIFY(!blank->isVisible());
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("m_AscendingRadioButton"))->isVisible());
    QVERIFY(factor->isVisible());
    dialog->reject();
    // Reopening for a standard curve brings back the 2 typed earlier, so the factor is remembered
    // per group type.
    dialog = open(CGroupData::StandardCurve);
    QCOMPARE(factor->value(), 2.0);
    dialog->reject();
    // Every open ended in reject, so the undo stack is still empty.
    QCOMPARE(test->undoStack()->count(), 0);
}

void tst_PlateWidgets::dialogAutofillAndPrecision()
{
    // A number committed twice makes the view warn about a foreign editor.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
    auto test = makeTest(3);
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.show();
    widget.setSelectedIndices({model.index(0, 0)});
    widget.groupSelectedWells(CGroupData::StandardCurve);
    auto *dialog = widget.findChild<EditReplicatesDialog *>();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *view = dialog->findChild<QTableView *>(QStringLiteral("m_ConcentrationsTableView"));
    QAbstractItemModel *table = view->model();
    // One row per analyte, each starting at 1000.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->index(0, 1).data(Qt::EditRole).toDouble(), 1000.0);

    // Typed into the editor; Return ends the edit but does not accept.
    QSignalSpy accepted(dialog, &QDialog::accepted);
    view->setFocus();
    // The current index is set before editing, so the editor opens on column 1 of the first row
    // and takes focus.
    view->setCurrentIndex(table->index(0, 1));
    view->edit(table->index(0, 1));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The editor must sit in the table's viewport, as the view's own editor.
    QCOMPARE(editor->parentWidget(), view->viewport());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("500"));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY waits until the editor is gone from the viewport, since it closes through the event
    // loop.
    QTRY_VERIFY(!view->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly));
    // Let any queued second commit of the closed editor arrive (it warns).
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Return on the view itself must not accept the dialog either, and the 500 stays in row 0.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(table->index(0, 1).data(Qt::EditRole).toDouble(), 500.0);

    // The Autofill buttons are index widgets in column 2 of each row.
    auto buttonAt = [&](int row) { return qobject_cast<QPushButton *>(view->indexWidget(table->index(row, 2))); };
    QVERIFY(buttonAt(0));
    QCOMPARE(buttonAt(0)->text(), QStringLiteral("Autofill"));
    // Row 2 is set to 7 through the model; its button then leaves row 1 at 1000, while row 0's
    // button copies 500 into rows 1 and 2.
    table->setData(table->index(2, 1), 7.0, Qt::EditRole);
    QTest::mouseClick(buttonAt(2), Qt::LeftButton);
    QCOMPARE(table->index(1, 1).data(Qt::EditRole).toDouble(), 1000.0);
    QTest::mouseClick(buttonAt(0), Qt::LeftButton);
    QCOMPARE(table->index(1, 1).data(Qt::EditRole).toDouble(), 500.0);
    QCOMPARE(table->index(2, 1).data(Qt::EditRole).toDouble(), 500.0);

    // Below the shown precision the value still reaches the pattern whole.
    table->setData(table->index(1, 1), 0.001234, Qt::EditRole);
    // The values are set through the model, past any rounding in the shown text, and replicateData
    // must return them unchanged.
    table->setData(table->index(2, 1), 123.456, Qt::EditRole);
    // Row i's value comes back as the highest concentration of the i-th id in the analyte list.
    const CReplicateData data = dialog->replicateData();
    const QList<int> ids = test->analyteList()->ids();
    QCOMPARE(data.highestConcentration(ids.at(0)), 500.0);
    QCOMPARE(data.highestConcentration(ids.at(1)), 0.001234);
    QCOMPARE(data.highestConcentration(ids.at(2)), 123.456);
    dialog->reject();
}

void tst_PlateWidgets::groupingEndToEnd()
{
    // Three analytes, so each well below carries three expected concentrations.
    auto test = makeTest(3);
    const QList<int> ids = test->analyteList()->ids();
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.resize(600, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto *view = widget.findChild<QTableView *>(QStringLiteral("tableView"));
    // Cells (0, 0) and (1, 5) are A1 and B6; with no skips the drag selects 2 x 6 = 12 cells.
    const QPoint start = centreOf(view, 0, 0), end = centreOf(view, 1, 5);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(view->viewport(), end);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(widget.selectedIndexes().size(), 12);

    // The dump and trail taken before grouping are the baseline for the undo check.
    const QString before = TestSupport::testText(*test);
    const QStringList trailBefore = TestSupport::trailText(*test->auditTrail());
    widget.groupSelectedWells(CGroupData::StandardCurve);
    auto *dialog = widget.findChild<EditReplicatesDialog *>();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // A vertical layout with count 2 makes each column's A and B wells one replicate pair.
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_VerticalRadioButton")), Qt::LeftButton);
    auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("m_ReplicateCountSpinBox"));
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("2"));
    // Descending order with factor 2 makes the levels halve from the first column on.
    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("m_DescendingRadioButton")), Qt::LeftButton);
    auto *factor = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("m_DilutionFactorSpinBox"));
    factor->selectAll();
    QTest::keyClicks(factor, QStringLiteral("2")); // OK rereads it: no editingFinished needed
    // The blank box starts checked, so the last replicate pair becomes the blank.
    QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("m_InsertBlankCheckbox"))->isChecked());
    const QString name = dialog->groupName();
    QCOMPARE(name, QStringLiteral("Standard Curve Group 1"));
    // OK writes one command named "Create Group" and one audit record whose entity is the plate's
    // name and whose new value is the group name.
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);

    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Create Group"));
    const QStringList trail = TestSupport::trailText(*test->auditTrail());
    QCOMPARE(trail.size(), trailBefore.size() + 1);
    QCOMPARE(lastRecord(*test), (QStringList{test->plateList()->find(1)->name(), name}));
    // A successful grouping clears the map's selection.
    QVERIFY(widget.selectedIndexes().isEmpty());

    // Hand-computed: replicate pairs down the columns, 1000 halving from
    // column 1, the last column the blank.
    const QList<double> levels = {1000, 500, 250, 125, 62.5, 0};
    // Column c holds replicate c + 1 at levels[c] for every analyte: the fifth column gives 1000 /
    // 2^4 = 62.5, and the sixth is the blank at 0.
    for (int column = 0; column < 6; ++column) {
        for (const QString &row : {QStringLiteral("A"), QStringLiteral("B")}) {
            const CWellData well = wellOf(*test, 1, row + QString::number(column + 1));
            QCOMPARE(well.group().name(), name);
            QCOMPARE(well.replicateGroup(), column + 1);
            for (int id : ids)
                QCOMPARE(well.expectedConcentration(id), levels.at(column));
        }
    }
    // The dump after grouping lets redo be checked against it exactly.
    const QString after = TestSupport::testText(*test);
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
    // Undo must also take the grouping's audit record back out of the trail.
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), trailBefore);
    test->undoStack()->redo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), after), QString());

    // Append proposes the last name; the wells join that group.
    widget.setGroupMode(QGroupOptionsWidget::Append);
    widget.setSelectedIndices({model.index(3, 0)});
    widget.groupSelectedWells(CGroupData::StandardCurve);
    QCOMPARE(dialog->groupName(), name);
    QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("m_appendMsgWidget"))->isVisible());
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(test->undoStack()->count(), 2);
    // D1 joins the same group: a second command, and the plate still holds a single group.
    QCOMPARE(wellOf(*test, 1, QStringLiteral("D1")).group().name(), name);
    QCOMPARE(test->plateList()->find(1)->groups().size(), 1);
}

// ---------------------------------------------------------------------------
// Well tables

namespace {

// Two standards (A1, A2 replicates) and one unknown (C3), three analytes.
QSharedPointer<CTest> tableScene(const TestSupport::TestEnvironment &environment)
{
    // Built like makeTest(3), except that the plate id returned by add is used directly.
    auto test = environment.makeTest();
    for (int i = 0; i < 3; ++i)
        test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, CPlateData::Plate96);
    // A1 and A2 form one standard group with replicate data (2, Horizontal, 100); the 100 later
    // shows as A1's expected concentration in the tables.
    plates->groupWells(plate, wells({"A1", "A2"}), CGroupData::StandardCurve,
                       CReplicateData(2, CReplicateData::Horizontal, 100), QStringLiteral("Std"));
    plates->groupWells(plate, wells({"C3"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    // C3's sample ID gives the tables a value to read and to edit.
    plates->setSampleId(plate, CWellLocation(QStringLiteral("C3")), QStringLiteral("U-1"));
    return test;
}

} // namespace

void tst_PlateWidgets::wellTablesShape()
{
    auto test = tableScene(*m_environment);
    // The two table models take the plate and the test in opposite orders.
    SingleAnalytePlateTableModel single(test, 1, nullptr, CWellLocation::WholePlate);
    MultiAnalytePlateTableModel multi(1, test, CWellLocation::WholePlate);
    QAbstractItemModelTester singleTester(&single, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester multiTester(&multi, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Single: one row per well and analyte, 3 wells x 3 analytes = 9, with 7 columns. Multi: a
    // value row and a dilution row per well, 3 x 2 = 6, with 5 fixed columns plus one per analyte,
    // 5 + 3 = 8.
    QCOMPARE(single.rowCount(), 9);
    QCOMPARE(single.columnCount(), 7);
    QCOMPARE(multi.rowCount(), 6);
    QCOMPARE(multi.columnCount(), 8);

    // Rows 0-2 are A1's analytes; 6-8 the unknown C3.
    auto editable = [](const QAbstractItemModel &model, int row, int column) {
        return model.flags(model.index(row, column)).testFlag(Qt::ItemIsEditable);
    };
    // In the single table, column 3 is the sample ID, 4 the expected concentration and 5 the
    // dilution; a standard's row has no dilution value, the unknown's row edits the dilution but
    // not the concentration, and column 0 is never editable.
    QVERIFY(editable(single, 0, 3));
    QVERIFY(editable(single, 0, 4));
    QVERIFY(!editable(single, 0, 5));
    QVERIFY(!single.index(0, 5).data().isValid());
    QVERIFY(editable(single, 6, 5));
    QVERIFY(!editable(single, 6, 4));
    QVERIFY(!editable(single, 0, 0));
    // C3 shows as the row letter C in column 0 and the column number 3 in column 1.
    QCOMPARE(single.index(6, 0).data().toString(), QStringLiteral("C"));
    QCOMPARE(single.index(6, 1).data().toInt(), 3);
    QCOMPARE(single.index(6, 3).data().toString(), QStringLiteral("U-1"));
    QCOMPARE(single.index(0, 4).data().toDouble(), 100.0);

    // In the multi table, column 4 is the sample ID and the analytes' values start at column 5.
    QVERIFY(editable(multi, 0, 4));
    QVERIFY(editable(multi, 0, 5));
    QVERIFY(!editable(multi, 1, 5)); // a standard's dilution row is empty
    QVERIFY(editable(multi, 5, 5));  // the unknown's dilution row
    QVERIFY(!editable(multi, 4, 5));
    // The label column answers the statistic role, naming the dilution row.
    QCOMPARE(multi.index(1, 0).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Dilution Factor"));

    // Without permission 104 the single table is read-only.
    m_environment->policy()->setPermission(104, false);
    SingleAnalytePlateTableModel readOnly(test, 1, nullptr, CWellLocation::WholePlate);
    m_environment->policy()->setPermission(104, true);
    QVERIFY(!editable(readOnly, 0, 3));
    QVERIFY(!editable(readOnly, 6, 5));

    // No analytes: five headers and no rows.
    auto bare = m_environment->makeTest();
    bare->plateList()->add();
    bare->plateList()->changePlateSize(1, CPlateData::Plate96);
    bare->plateList()->groupWells(1, wells({"A1"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("U"));
    // With no analytes, the multi table keeps its five fixed columns but has no rows.
    MultiAnalytePlateTableModel none(1, bare, CWellLocation::WholePlate);
    QCOMPARE(none.columnCount(), 5);
    QCOMPARE(none.rowCount(), 0);

    // A quadrant table counts A-H and 1-12.
    auto large = m_environment->makeTest();
    // P23 is plate row 15, column 22, and B1 is row 1, column 0; quadrant 3 starts at B1 and takes
    // every second well, so they show as H12 (row 7, column 11) and A1.
    large->analyteList()->add();
    large->plateList()->add();
    large->plateList()->changePlateSize(1, CPlateData::Plate384);
    large->plateList()->groupWells(1, wells({"P23", "B1"}), CGroupData::Unknown, CReplicateData(),
                                   QStringLiteral("U"));
    SingleAnalytePlateTableModel quad(large, 1, nullptr, CWellLocation::Quad3);
    QCOMPARE(quad.rowCount(), 2);
    QStringList cells;
    for (int row = 0; row < quad.rowCount(); ++row)
        cells << quad.index(row, 0).data().toString() + quad.index(row, 1).data().toString();
    std::sort(cells.begin(), cells.end());
    // Sorted, since the table's row order is not what this check is about.
    QCOMPARE(cells, (QStringList{"A1", "H12"}));
}

void tst_PlateWidgets::wellTableEdits_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    // The probe is the well to read, the field (id, conc or dil) and the analyte's index in the id
    // list.
    QTest::addColumn<QString>("probe"); // well, what, analyte position
    QTest::addColumn<QString>("expected");

    // Single rows 0 to 2 are A1's analytes and 6 to 8 are C3's: row 1, column 4 is A1's second
    // concentration, and row 8, column 5 is C3's third dilution.
    QTest::newRow("single sample id") << false << 6 << 3 << "U-9" << "Change Sample ID" << "C3 id 0" << "U-9";
    QTest::newRow("single concentration") << false << 1 << 4 << "250" << "Change Expected Concentration"
                                          << "A1 conc 1" << "250";
    // An empty command text skips the command-name check; only the value and the undo are checked.
    QTest::newRow("single dilution") << false << 8 << 5 << "4" << "" << "C3 dil 2" << "4";
    // Multi rows 4 and 5 are C3's value and dilution rows; row 0, column 6 is A1's second analyte,
    // and row 5, column 7 is C3's third dilution.
    QTest::newRow("multi sample id") << true << 4 << 4 << "U-7" << "Change Sample ID" << "C3 id 0" << "U-7";
    QTest::newRow("multi concentration") << true << 0 << 6 << "300" << "Change Expected Concentration"
                                         << "A1 conc 1" << "300";
    QTest::newRow("multi dilution") << true << 5 << 7 << "8" << "" << "C3 dil 2" << "8";
}

void tst_PlateWidgets::wellTableEdits()
{
    QFETCH(bool, multi);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    auto test = tableScene(*m_environment);
    // The model is owned here and outlives the view, which is declared after it and so destroyed
    // first.
    QScopedPointer<QAbstractItemModel> model(wellTable(test, multi));
    QTableView view;
    view.setModel(model.data());
    view.show();
    // An active window gives the editor keyboard focus for the typed input.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QString before = TestSupport::testText(*test);
    const int records = test->auditTrail()->messages().size();

    // The same value again pushes nothing.
    QVERIFY(!model->setData(model->index(row, column), model->index(row, column).data(Qt::EditRole)));
    QCOMPARE(test->undoStack()->count(), 0);

    const QModelIndex cell = model->index(row, column);
    view.setCurrentIndex(cell);
    view.edit(cell);
    // Whatever its type, the open editor is a direct child of the viewport.
    QWidget *editor = view.viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(editor);
    // Selecting the editor's text first makes the typed value replace it instead of adding to it.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        spin->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on the next turn of the event loop.
    QTRY_COMPARE(test->undoStack()->count(), 1);
    QFETCH(QString, command);
    if (!command.isEmpty())
        QCOMPARE(test->undoStack()->text(0), command);
    // Each edit writes exactly one audit record.
    QCOMPARE(test->auditTrail()->messages().size(), records + 1);
    QFETCH(QString, probe);
    // The value is read back as text, so one expected column serves all three fields.
    const QStringList parts = probe.split(' ');
    const CWellData well = wellOf(*test, 1, parts.at(0));
    const int analyte = test->analyteList()->ids().at(parts.at(2).toInt());
    QString value;
    if (parts.at(1) == QLatin1String("id"))
        value = well.sampleID();
    else if (parts.at(1) == QLatin1String("conc"))
        value = QString::number(well.expectedConcentration(analyte));
    else
        value = QString::number(well.dilutionFactor(analyte));
    // QString::number writes 250.0 as "250", which matches the expected text.
    QTEST(value, "expected");
    // Undo must restore the dump exactly.
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
}

void tst_PlateWidgets::wellTablePaste()
{
    auto test = tableScene(*m_environment);
    SingleAnalytePlateTableModel model(test, 1, nullptr, CWellLocation::WholePlate);
    const QString before = TestSupport::testText(*test);
    const int records = test->auditTrail()->messages().size();
    const QList<int> ids = test->analyteList()->ids();
    // A1's third concentration before the paste; the "abc" cell must leave it as it is.
    const double third = wellOf(*test, 1, QStringLiteral("A1")).expectedConcentration(ids.at(2));
    // The skipped-cell signal carries the list of cells whose text held no number.
    QSignalSpy skipped(&model, &AbstractPlateTableModel::pastedCellsSkipped);
    // The paste protocol: first, middle and last cell of a block.
    QVERIFY(!model.setData(model.index(0, 4), QStringLiteral("11"), CUserRoles::BulkUpdateBeginRole));
    // Begin and Continue return false; End returns true, and the whole block lands as one command
    // over A1's three concentrations in column 4.
    QVERIFY(!model.setData(model.index(1, 4), QStringLiteral("12"), CUserRoles::BulkUpdateContinueRole));
    QVERIFY(model.setData(model.index(2, 4), QStringLiteral("abc"), CUserRoles::BulkUpdateEndRole));
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Paste Well Data"));
    // A paste pushes a command but adds no audit record.
    QCOMPARE(test->auditTrail()->messages().size(), records);
    const CWellData a1 = wellOf(*test, 1, QStringLiteral("A1"));
    QCOMPARE(a1.expectedConcentration(ids.at(0)), 11.0);
    QCOMPARE(a1.expectedConcentration(ids.at(1)), 12.0);
    // A cell without a number leaves its well's value and is reported.
    QCOMPARE(a1.expectedConcentration(ids.at(2)), third);
    QCOMPARE(skipped.count(), 1);
    // The report names the well and the refused text, as "A1: abc".
    QCOMPARE(skipped.first().first().toStringList(), QStringList{"A1: abc"});
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());

    // A paste that changes nothing leaves nothing to undo.
    const QString id = model.index(6, 3).data(Qt::EditRole).toString();
    // C3's own sample ID pasted over two of its rows changes nothing, so End returns false.
    QVERIFY(!model.setData(model.index(6, 3), id, CUserRoles::BulkUpdateBeginRole));
    QVERIFY(!model.setData(model.index(7, 3), id, CUserRoles::BulkUpdateEndRole));
    QCOMPARE(test->undoStack()->count(), 1);
    // The undone paste is still the only command; a new push would have replaced its redo entry
    // and moved the index to 1.
    QVERIFY(!test->undoStack()->canRedo() || test->undoStack()->index() == 0);
}

void tst_PlateWidgets::wellTableKeyPaste_data()
{
    // The clipboard holds three cells starting at (row, column), tab-separated across the multi
    // table's analyte columns 5 to 7 or newline-separated down the single table's rows 0 to 2;
    // either way they are A1's three concentrations.
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("clipboard");

    // The multi table has one column per analyte; the single table one row.
    QTest::newRow("multi, three cells of a row") << true << 0 << 5 << "11\t12\tabc";
    QTest::newRow("single, three cells of a column") << false << 0 << 4 << "11\n12\nabc\n";
}

void tst_PlateWidgets::wellTableKeyPaste()
{
    QFETCH(bool, multi);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, clipboard);
    auto test = tableScene(*m_environment);
    QScopedPointer<QAbstractItemModel> model(wellTable(test, multi));
    QCopyableTableView view;
    view.setModel(model.data());
    view.resize(900, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QString before = TestSupport::testText(*test);
    const QStringList trailBefore = TestSupport::trailText(*test->auditTrail());
    const QList<int> ids = test->analyteList()->ids();
    const double third = wellOf(*test, 1, QStringLiteral("A1")).expectedConcentration(ids.at(2));

    // One click selects the paste's top-left cell, and the paste spreads from there.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualRect(model->index(row, column)).center());
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 1);
    // The system clipboard is shared, so the test writes it just before pasting.
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keySequence(&view, QKeySequence::Paste);

    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Paste Well Data"));
    // The trail is unchanged both after the paste and after its undo.
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), trailBefore);
    // A1 and its replicate A2 take the values; "abc" leaves its cell's.
    for (const QString &name : {QStringLiteral("A1"), QStringLiteral("A2")}) {
        // A2 is A1's replicate in the same standard group, so it takes the same values.
        const CWellData well = wellOf(*test, 1, name);
        QCOMPARE(well.expectedConcentration(ids.at(0)), 11.0);
        QCOMPARE(well.expectedConcentration(ids.at(1)), 12.0);
        QCOMPARE(well.expectedConcentration(ids.at(2)), third);
    }
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), trailBefore);

    // The cells' own values pasted back change nothing and push nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualRect(model->index(row, column)).center());
    // The first copy takes one cell; the Shift-click then extends the selection to three cells,
    // along the row or down the column, and the second copy replaces the clipboard with them.
    QTest::keySequence(&view, QKeySequence::Copy);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      view.visualRect(model->index(multi ? row : row + 2, multi ? column + 2 : column)).center());
    QTest::keySequence(&view, QKeySequence::Copy);
    const QString copied = QGuiApplication::clipboard()->text();
    // Three cells give two separators once the trailing newline is trimmed.
    QCOMPARE(copied.trimmed().count(QLatin1Char(multi ? '\t' : '\n')), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualRect(model->index(row, column)).center());
    // Pasting the cells' own values back pushes nothing: the count stays 1 and the index stays at
    // 0, on the undone paste.
    QTest::keySequence(&view, QKeySequence::Paste);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->index(), 0);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), trailBefore);
}

void tst_PlateWidgets::wellTableFilterAndRename()
{
    auto test = tableScene(*m_environment);
    SingleAnalytePlateTableModel single(test, 1, nullptr, CWellLocation::WholePlate);
    MultiAnalytePlateTableModel multi(1, test, CWellLocation::WholePlate);
    // The proxy starts without replicates, so only A1 and C3 show.
    PlateFilterProxyModel filter(false, false);
    filter.setSourceModel(&multi);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Joins each shown row's letter and column number; duplicates are dropped because the multi
    // table has two rows per well.
    auto wellsShown = [&]() {
        QStringList result;
        for (int row = 0; row < filter.rowCount(); ++row)
            result << filter.index(row, 0).data().toString() + filter.index(row, 1).data().toString();
        result.removeDuplicates();
        return result;
    };
    QCOMPARE(wellsShown(), (QStringList{"A1", "C3"}));
    filter.setShowReplicates(true);
    QCOMPARE(wellsShown(), (QStringList{"A1", "A2", "C3"}));

    // A rename updates in place: no reset.
    QSignalSpy singleResets(&single, &QAbstractItemModel::modelReset);
    QSignalSpy singleRemovals(&single, &QAbstractItemModel::rowsRemoved);
    const int id = test->analyteList()->ids().at(1);
    // Renaming the second analyte must reach both models: column 6 of the multi header (5 fixed
    // columns plus position 1) and row 1 of the single table, A1's second analyte.
    QVERIFY(test->analyteList()->rename(id, QStringLiteral("IL-6"), false));
    QCOMPARE(multi.headerData(6, Qt::Horizontal).toString(), QStringLiteral("IL-6"));
    QCOMPARE(single.index(1, 0).data(CUserRoles::AnalyteNameRole).toString(), QStringLiteral("IL-6"));
    // The name changes in place, without a reset or removed rows.
    QCOMPARE(singleResets.count(), 0);
    QCOMPARE(singleRemovals.count(), 0);
}

// Text reaching the group dialog's concentration table is read as the
// number editor reads it; text without a number leaves the 1000 it held.
void tst_PlateWidgets::dilutionTableText_data()
{
    // value is what reaches the cell, text or a number; taken is setData's result; expected is
    // both the cell's value afterwards and the highest concentration the dialog data then carries.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("expected");

    QTest::newRow("number") << QVariant(QStringLiteral("12.5")) << true << 12.5;
    QTest::newRow("padded number") << QVariant(QStringLiteral(" 40 ")) << true << 40.0;
    // An empty string clears the cell to 0 and counts as taken.
    QTest::newRow("empty: cleared") << QVariant(QString()) << true << 0.0;
    QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << false << 1000.0;
    QTest::newRow("N/A") << QVariant(QStringLiteral("N/A")) << false << 1000.0;
    // Negative text is refused like text without a number, and the 1000 stays.
    QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << false << 1000.0;
    QTest::newRow("typed double") << QVariant(7.25) << true << 7.25;
}

void tst_PlateWidgets::dilutionTableText()
{
    QFETCH(QVariant, value);
    auto test = tableScene(*m_environment);
    // The dilution model is built from the scene's three analytes; row 0's value comes back as the
    // first analyte id's concentration.
    MultiAnalyteDilutionModel model(test);
    QVERIFY(model.rowCount() > 0);
    QTEST(model.setData(model.index(0, 1), value, Qt::EditRole), "taken");
    QTEST(model.index(0, 1).data(Qt::EditRole).toDouble(), "expected");
    CReplicateData data;
    // The table's values are copied into the replicate data, so refused text must leave 1000 there
    // too.
    model.populateReplicateDataWithDilution(data);
    QTEST(data.highestConcentration(test->analyteList()->ids().first()), "expected");
}

// A quadrant through the real views: the map counts A-H and 1-12 and its
// cells stand for every second well; the quadrant's well table shows
// quadrant coordinates and its edits reach the plate's own wells.
void tst_PlateWidgets::quadrantThroughWidgets()
{
    auto test = makeTest(1, true);
    CPlates *plates = test->plateList();
    // B1, F13 and P23 lie in quadrant 3 (rows B, D, F and so on, odd-numbered columns); A1 lies in
    // quadrant 1 and must not appear.
    plates->groupWells(1, wells({"B1", "P23", "F13"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("U"));
    plates->groupWells(1, wells({"A1"}), CGroupData::Control, CReplicateData(), QStringLiteral("C"));

    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr, CWellLocation::Quad3);
    widget.setModel(&model);
    widget.resize(700, 500);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto *view = widget.findChild<QTableView *>(QStringLiteral("tableView"));
    QHeaderView *rows = view->verticalHeader();
    QHeaderView *columns = view->horizontalHeader();
    QCOMPARE(rows->count(), 8);
    QCOMPARE(columns->count(), 12);
    QCOMPARE(rows->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("A"));
    QCOMPARE(rows->model()->headerData(7, Qt::Vertical).toString(), QStringLiteral("H"));
    QCOMPARE(columns->model()->headerData(11, Qt::Horizontal).toString(), QStringLiteral("12"));
    // Cell (7, 11) is plate row 15, column 22, that is P23; cell (0, 0) is B1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view, 7, 11));
    QCOMPARE(names(widget.selectedLocations()), QStringLiteral("P23"));
    // The current cell's data carries P23's well record, grouped as "U".
    QCOMPARE(widget.currentIndex().data().value<CWellData>().group().name(), QStringLiteral("U"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(view, 0, 0));
    QCOMPARE(names(widget.selectedLocations()), QStringLiteral("B1"));

    // The quadrant's table: B1, F13 and P23 as A1, C7 and H12; A1 of the
    // plate lies in quadrant 1.
    SingleAnalytePlateTableModel tableModel(test, 1, nullptr, CWellLocation::Quad3);
    QAbstractItemModelTester tester(&tableModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCopyableTableView table;
    table.setModel(&tableModel);
    table.resize(700, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    QStringList shown;
    // c7 stays -1 unless the C7 row is found; the sorted comparison below fails first if it is
    // missing.
    int c7 = -1;
    for (int row = 0; row < tableModel.rowCount(); ++row) {
        // F13 is plate row 5, column 12, which is quadrant row 2, column 6, hence C7; P23 likewise
        // gives H12 and B1 gives A1.
        const QString cell = tableModel.index(row, 0).data().toString() + tableModel.index(row, 1).data().toString();
        if (cell == QLatin1String("C7"))
            c7 = row;
        shown << cell;
    }
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, (QStringList{"A1", "C7", "H12"}));

    const QString before = TestSupport::testText(*test);
    const int records = test->auditTrail()->messages().size();
    // The edit goes through the C7 row's sample-ID column.
    const QModelIndex cell = tableModel.index(c7, SingleAnalytePlateTableModel::SampleId);
    table.setCurrentIndex(cell);
    table.edit(cell);
    auto *editor = table.viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Q3-S"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Change Sample ID"));
    // The quadrant's C7 stands for plate well F13, which takes the new ID, while the plate's own
    // C7 keeps none.
    QCOMPARE(wellOf(*test, 1, QStringLiteral("F13")).sampleID(), QStringLiteral("Q3-S"));
    QCOMPARE(wellOf(*test, 1, QStringLiteral("C7")).sampleID(), QString());
    QCOMPARE(test->auditTrail()->messages().size(), records + 1);
    // The audit record names the plate well F13, not the quadrant's C7.
    QVERIFY2(TestSupport::recordText(test->auditTrail()->messages().last()).contains(QLatin1String("F13")),
             qPrintable(TestSupport::recordText(test->auditTrail()->messages().last())));
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before), QString());
}

// ---------------------------------------------------------------------------
// Options panel

void tst_PlateWidgets::optionsPanel()
{
    // The options panel is built on its own; it starts in new-group mode with a row-skip range of
    // 0 to 5.
    QGroupOptionsWidget options;
    options.show();
    auto *rowSlider = options.findChild<QSlider *>(QStringLiteral("m_rowSkipSlider"));
    auto *columnSlider = options.findChild<QSlider *>(QStringLiteral("m_colSkipSlider"));
    auto *append = options.findChild<QRadioButton *>(QStringLiteral("m_appendGroupButton"));
    QVERIFY(options.findChild<QRadioButton *>(QStringLiteral("m_newGroupButton"))->isChecked());
    QCOMPARE(rowSlider->minimum(), 0);
    QCOMPARE(rowSlider->maximum(), 5);

    // The map follows the panel as the editor page will wire them.
    auto test = makeTest(1);
    QWellPlateWidget widget;
    QPlateMapModel model(test, 1, nullptr);
    widget.setModel(&model);
    widget.resize(600, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Each slider's valueChanged feeds the map's setter, so the view's skips checked at the end
    // arrive only through these connections.
    connect(rowSlider, &QSlider::valueChanged, &widget, &QWellPlateWidget::setRowSkip);
    connect(columnSlider, &QSlider::valueChanged, &widget, &QWellPlateWidget::setColumnSkip);

    rowSlider->setFocus();
    // Eight Right presses stop at the maximum of 5, and eight Left presses stop at 0.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(rowSlider, Qt::Key_Right);
    QCOMPARE(rowSlider->value(), 5);
    QCOMPARE(options.rowSkip(), 5);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(rowSlider, Qt::Key_Left);
    QCOMPARE(options.rowSkip(), 0);
    // One more Right leaves a row skip of 1; two on the column slider give 2.
    QTest::keyClick(rowSlider, Qt::Key_Right);
    columnSlider->setFocus();
    QTest::keyClick(columnSlider, Qt::Key_Right);
    QTest::keyClick(columnSlider, Qt::Key_Right);
    QCOMPARE(options.colSkip(), 2);
    QTest::mouseClick(append, Qt::LeftButton);
    QCOMPARE(options.groupMode(), QGroupOptionsWidget::Append);

    // The map's inner view is a QPlateTableView named tableView, and it holds the skips the
    // sliders sent.
    auto *view = widget.findChild<QPlateTableView *>(QStringLiteral("tableView"));
    QCOMPARE(view->rowSkip(), 1);
    QCOMPARE(view->columnSkip(), 2);
}

// The generated moc file is included after this line because the Q_OBJECT class is declared in
// this source file.
QUORIN_TEST_SUITE(tst_PlateWidgets)
#include "tst_platewidgets.moc"
