// The plate editor page on the real widgets: keys, mouse and menus drive it,
// and after each step the document, the undo stack and the audit trail are
// compared with what the step must leave.
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CopiedWells.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "DocumentDump.h"
#include "DocumentUndoStack.h"
#include "EditReplicatesDialog.h"
#include "MultiAnalytePlateTableModel.h"
#include "PlateEditorWidget.h"
#include "QAuditTrail.h"
#include "QGroupOptionsWidget.h"
#include "QGroupWellsCommand.h"
#include "QPlateMapModel.h"
#include "QPlateTableView.h"
#include "QRenameDataCommand.h"
#include "QRenameQuadrantCommand.h"
#include "QRenumberWellsCommand.h"
#include "QResetWellsCommand.h"
#include "QResizePlateCommand.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetSampleIdCommand.h"
#include "QWellPlateWidget.h"
#include "RebuildScheduler.h"
#include "ScriptedPrompts.h"
#include "SingleAnalytePlateTableModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolBox>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using TestSupport::wellOf;
using TestSupport::wells;

namespace {

// The seven actions that work on the map's selected wells. `wellActionsEnabled` reads them in this
// order, so tests compare the result against a list of seven equal flags.
const QStringList WELL_ACTIONS = {"actionGroup_As_Standard", "actionGroup_As_Control", "actionGroup_As_Unknown",
                                  "actionClear_Wells",       "actionCut",              "actionCopy",
                                  "actionPaste"};

// The table model under a well table's two proxies.
AbstractPlateTableModel *tableModel(QTableView *table)
{
    // The view's model is the filter proxy, whose source is a second proxy, whose source is the
    // plate table model. A step of another type gives nullptr, and callers use the result without
    // checking, so they rely on this exact chain.
    auto *filter = qobject_cast<QAbstractProxyModel *>(table->model());
    auto *format = filter ? qobject_cast<QAbstractProxyModel *>(filter->sourceModel()) : nullptr;
    return format ? qobject_cast<AbstractPlateTableModel *>(format->sourceModel()) : nullptr;
}

// The page in a window as the main window hosts it: its actions on a tool
// bar and in the Edit and View menus, beside the document's own Undo.
struct Host {
    // The window is the parent of everything built below, so destroying the `Host` destroys the
    // page, tool bar and filter box with it. The other members are only pointers into that tree.
    QMainWindow window;
    PlateEditorWidget *page = nullptr;
    QToolBar *bar = nullptr;
    QLineEdit *filterBox = nullptr;

    // Builds the page as the main window hosts it. The object name follows `widgetName`, which
    // `pageKeys` shows is the plate name plus "Quad" and the quadrant number. Undo is added to
    // Edit before `configureEditMenu`, so it sits ahead of the page's leading separator.
    Host(QSharedPointer<CTest> test, int plate, CWellLocation::LocationType type)
    {
        page = new PlateEditorWidget(plate, test, &window, type);
        page->setObjectName(PlateEditorWidget::widgetName(test->plateList()->find(plate)->name(), type));
        window.setCentralWidget(page);
        bar = window.addToolBar(QStringLiteral("Page"));
        filterBox = new QLineEdit;
        bar->addWidget(filterBox);
        QMenu *edit = window.menuBar()->addMenu(QStringLiteral("Edit"));
        QMenu *view = window.menuBar()->addMenu(QStringLiteral("View"));
        QAction *undo = test->undoStack()->createUndoAction(&window);
        // With the standard Undo key on the window's action, `key(Qt::Key_Z)` undoes through the
        // document's stack exactly as a user's Ctrl+Z would.
        undo->setShortcut(QKeySequence::Undo);
        edit->addAction(undo);
        // The page adds its own actions to the bar after the filter box, and to each menu after
        // what is already there. `pageHooks` shows each group starting with a separator.
        page->configureActionBar(bar);
        page->configureEditMenu(edit);
        page->configureViewMenu(view);
        // A fixed size keeps the map's cell rectangles, and so the points `centre` clicks, the
        // same from run to run.
        window.resize(1200, 800);
    }

    // Key clicks and shortcuts need an active window, so this waits for activation. It returns
    // false on timeout, which the tests turn into a failure with `QVERIFY`.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
    // The map and its inner view are found by object name. Map view row and column are the plate's
    // row and column index, so `click(1, 1)` is B2 and `click(3, 4)` is D5.
    QWellPlateWidget *map() const { return page->findChild<QWellPlateWidget *>(QStringLiteral("m_plateMap")); }
    QTableView *mapView() const { return map()->findChild<QTableView *>(QStringLiteral("tableView")); }
    QTableView *table(bool multi) const
    {
        return page->findChild<QTableView *>(multi ? QStringLiteral("m_multiAnalyteTable")
                                                   : QStringLiteral("m_singleAnalyteTable"));
    }
    QAction *action(const QString &name) const { return page->findChild<QAction *>(name); }
    // Centre of a cell of the map view, in viewport coordinates, as the mouse helpers below need.
    QPoint centre(int row, int column) const
    {
        return mapView()->visualRect(mapView()->model()->index(row, column)).center();
    }
    void click(int row, int column) const
    {
        // A plain left click replaces the selection with this one cell.
        QTest::mouseClick(mapView()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(row, column));
    }
    // Press, move and release select a block from the first cell to the last. `copyAndPasteBlock`
    // shows the copied order follows the order the view holds the selected indexes in.
    void drag(int fromRow, int fromColumn, int toRow, int toColumn) const
    {
        QWidget *viewport = mapView()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre(fromRow, fromColumn));
        QTest::mouseMove(viewport, centre(toRow, toColumn));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre(toRow, toColumn));
    }
    // Ctrl by default, so `key(Qt::Key_C)` is Ctrl+C. The event goes to the map's view, the widget
    // the page's well actions work on.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) const
    {
        QTest::keyClick(mapView(), key, modifiers);
    }
    // The rebuilds the page holds back (until the next turn, or while a
    // table is not the one shown) done now.
    void settle() const
    {
        // Processing events first runs the rebuilds due at the end of the turn. The flushes then
        // force those still held back, such as the table not on show, so both tables and the map
        // reflect the document.
        QCoreApplication::processEvents();
        tableModel(table(false))->rebuildScheduler()->flush();
        tableModel(table(true))->rebuildScheduler()->flush();
        map()->model()->rebuildScheduler()->flush();
    }
    // One flag per entry of `WELL_ACTIONS`, in that order.
    QList<bool> wellActionsEnabled() const
    {
        QList<bool> result;
        for (const QString &name : WELL_ACTIONS)
            result << action(name)->isEnabled();
        return result;
    }
};

// Everything a step can change.
struct Snapshot {
    // The whole test as text, the audit trail as lines and the undo stack size. Together they are
    // what a step may change, so an undo can be checked against them exactly.
    QString document;
    QStringList trail;
    int commands;

    // Taken before a step so its effects, or their undoing, can be compared field by field
    // afterwards.
    explicit Snapshot(const CTest &test)
        : document(TestSupport::testText(test))
        , trail(TestSupport::trailText(*test.auditTrail()))
        , commands(test.undoStack()->count())
    {
    }
};

// The wells of groups whose name ends in " - Copy", by whole-plate name.
QStringList pastedWells(const CTest &test, int plate)
{
    // Paste renames each pasted well's group with " - Copy", so this finds the wells a paste
    // wrote. Sorting by text makes the result independent of iteration order: a B2:C3 block pasted
    // at D5 gives D5, D6, E5, E6, though "D12" would sort before "D5".
    QStringList result;
    const CPlateData *item = test.plateList()->find(plate);
    for (const CWellLocation &location : item->locations()) {
        if (item->wellAt(location).group().name().endsWith(QLatin1String(" - Copy")))
            result << location.toString();
    }
    std::sort(result.begin(), result.end());
    return result;
}

QByteArray clipboardWells()
{
    // An empty array when the clipboard has no data or none in the wells format. Tests use
    // `isEmpty` to mean no wells were copied.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(CopiedWells::MIME_FORMAT) : QByteArray();
}

void putOnClipboard(const QByteArray &payload)
{
    // Replaces whatever the clipboard held with the given bytes under the wells format only. The
    // clipboard takes ownership of the mime data, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData(CopiedWells::MIME_FORMAT, payload);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Qt's own reading of a payload, as another reader of the format would see it.
QVariantMap decoded(const QByteArray &payload)
{
    // Reads one variant with the same stream version `streamed` writes with. Any stream error
    // gives an empty map, so a broken payload decodes as one without keys.
    QDataStream stream(payload);
    stream.setVersion(17);
    QVariant value;
    stream >> value;
    return stream.status() == QDataStream::Ok ? value.toMap() : QVariantMap();
}

// Lets a case write any raw values, including sequences no real writer produces, into a payload in
// the wells format's stream version.
QByteArray streamed(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(17);
    write(stream);
    return bytes;
}

QByteArray payloadOf(const QVariantMap &map)
{
    // The shape a real copy has, as `decoded` reads it back: one variant holding a map.
    return streamed([&](QDataStream &stream) { stream << QVariant(map); });
}

// A standard-curve well with group "Src", sample ID "S-1" and replicate group 1.
// `hostileClipboard` expects pasted wells to come out as "Src - Copy" with that ID.
CWellData sourceWell(CGroupData::GroupType type = CGroupData::StandardCurve, const QString &name = "Src")
{
    CWellData well;
    CGroupData group(type);
    group.setName(name);
    well.setGroup(group);
    well.setSampleID(QStringLiteral("S-1"));
    well.setReplicateGroup(1);
    return well;
}

// The bits of a double: a stored number kept must keep every one of them.
quint64 bitsOf(double value)
{
    // Copies the double's bytes unchanged so two values compare by representation. `==` would call
    // 0.0 and -0.0 equal and never call a NaN equal to itself.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A list of `count` copies of one value; zero or a negative count gives an empty list.
QVariantList repeated(const QVariant &value, int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list;
}

// Every cell of a table model as text: display value, editability and the
// roles views and filters read.
QStringList cellsOf(const QAbstractItemModel &model)
{
    // One string per cell holding row, column, display text, statistic, flags, replicate role, the
    // well's sample, group and replicate group (or "-" without well data) and analyte id.
    // Comparing the lists compares data, editability and the roles views read at once.
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            const QVariant well = cell.data(CUserRoles::WellDataRole);
            cells << QStringLiteral("%1,%2 %3 %4 %5 %6 %7 %8")
                         .arg(row)
                         .arg(column)
                         .arg(cell.data().toString(), cell.data(CUserRoles::StatisticRole).toString())
                         .arg(int(model.flags(cell)))
                         .arg(cell.data(CUserRoles::ReplicateRole).toBool())
                         .arg(well.isValid() ? well.value<CWellData>().sampleID() + "/"
                                      + well.value<CWellData>().group().name() + "/"
                                      + QString::number(well.value<CWellData>().replicateGroup())
                                               : QStringLiteral("-"))
                         .arg(cell.data(CUserRoles::AnalyteIdRole).toInt());
        }
    }
    return cells;
}

// The cell of a well's statistic for the analyte "TNF": in the single
// table a column per statistic, in the multi table a column per analyte
// and a row per statistic.
QModelIndex tnfCell(const QAbstractItemModel *model, bool multi, const CWellLocation &location,
                    const QString &statistic)
{
    // First the column: in the multi table the one headed "TNF", in the single table the one
    // headed with the statistic. The loop stops at the first match.
    int column = -1;
    for (int c = 0; c < model->columnCount() && column < 0; ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == (multi ? QStringLiteral("TNF") : statistic))
            column = c;
    }
    if (column < 0)
        return QModelIndex();
    // Then the row: the well location comes from column 0. The second test picks the statistic's
    // row in the multi table, or the TNF row in the single table. No match gives an invalid index,
    // which callers check.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex candidate = model->index(r, column);
        if (model->index(r, 0).data(CUserRoles::WellLocationRole).value<CWellLocation>() == location
            && (multi ? candidate.data(CUserRoles::StatisticRole).toString() == statistic
                      : candidate.data(CUserRoles::AnalyteNameRole).toString() == QLatin1String("TNF")))
            return candidate;
    }
    return QModelIndex();
}

} // namespace

class tst_PlateEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageKeys();
    void wellActionKeys_data();
    void wellActionKeys();
    void rightPanelAndSuffix();
    void pageHooks();
    void copyAndPasteBlock();
    void pastePlacement_data();
    void pastePlacement();
    void cutThenUndo();
    void hostileClipboard_data();
    void hostileClipboard();
    void pasteThatChangesNothing();
    void pasteKeepsOnlyWhatAWellHolds_data();
    void pasteKeepsOnlyWhatAWellHolds();
    void focusOutsideMap();
    void tableFocusClearsMap();
    void mapContextMenu();
    void filterValues();
    void mapTooltipFollowsAnalyte_data();
    void mapTooltipFollowsAnalyte();
    void quadrantPageClosesOnResize();
    void replicatesOnBothTables();
    void quadrantReplicates_data();
    void quadrantReplicates();
    void tablesFollowEdits_data();
    void tablesFollowEdits();
    void renumberReplicates();
    void selectWellsWithGroup_data();
    void selectWellsWithGroup();
    void optionsPanelBinding();
    void numberEditCommitsOnce_data();
    void numberEditCommitsOnce();
    void rebuildsPerEdit_data();
    void rebuildsPerEdit();
    void staleUntilTurn();
    void pastedNumbers_data();
    void pastedNumbers();
    void numberEditorClosedUnchanged_data();
    void numberEditorClosedUnchanged();

private:
    // Plate 1 of the given size with two analytes "IL-6" and "TNF"; the
    // standard "Std" on B2:B3 (replicates) and C2, the unknown "Unk" on C3.
    QSharedPointer<CTest> makeScene(bool large = false) const;
    // Plate 1, 96 wells, with the given analytes; the standard "Std" without
    // replicates on the first count wells down the plate's columns (A1, A2,
    // ... row by row), the concentration of well i and analyte j 10 i + j.
    QSharedPointer<CTest> makeStandards(int count, const QStringList &analytes) const;

    // Created in `initTestCase` and destroyed in `cleanupTestCase`. Every test makes its documents
    // and reads user settings through it.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_PlateEditor::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // An invalid environment fails the whole run with its own error text, before any test builds a
    // document.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

void tst_PlateEditor::cleanupTestCase()
{
    // Clears the clipboard so well data copied by the tests do not stay on the system clipboard
    // after the run.
    QGuiApplication::clipboard()->clear();
    m_environment.reset();
}

QSharedPointer<CTest> tst_PlateEditor::makeScene(bool large) const
{
    // Two analytes, so the single table has two rows per shown well and the multi table a column
    // per analyte. IL-6 is `idAt(0)` and TNF `idAt(1)`.
    auto test = m_environment->makeTest();
    test->analyteList()->add(QStringLiteral("IL-6"));
    test->analyteList()->add(QStringLiteral("TNF"));
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, large ? CPlateData::Plate384 : CPlateData::Plate96);
    // B2, B3 and C2 form one standard group with replicate data of size 2 along rows.
    // `replicatesOnBothTables` shows B3 hidden as B2's replicate while C2 keeps its own row.
    plates->groupWells(plate, wells({"B2", "B3", "C2"}), CGroupData::StandardCurve,
                       CReplicateData(2, CReplicateData::Horizontal, 100), QStringLiteral("Std"));
    plates->groupWells(plate, wells({"C3"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    // C3 gets sample ID U-1 and B2 gets S-2. The cut, tooltip and table-paste tests look for these
    // values.
    plates->setSampleId(plate, CWellLocation(QStringLiteral("C3")), QStringLiteral("U-1"));
    plates->setSampleId(plate, CWellLocation(QStringLiteral("B2")), QStringLiteral("S-2"));
    // As a loaded test: the display rules of its data source.
    test->setDataSourceName(QStringLiteral("Generic"));
    return test;
}

QSharedPointer<CTest> tst_PlateEditor::makeStandards(int count, const QStringList &analytes) const
{
    // Analytes are added in the given order, so `ids()` index j matches the j in the concentration
    // below.
    auto test = m_environment->makeTest();
    for (const QString &name : analytes)
        test->analyteList()->add(name);
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, CPlateData::Plate96);
    QList<CWellLocation> locations;
    for (int i = 0; i < count; ++i)
        locations.append(CWellLocation(i / 12, i % 12, CWellLocation::WholePlate));
    plates->groupWells(plate, locations, CGroupData::StandardCurve, CReplicateData(), QStringLiteral("Std"));
    const QList<int> ids = test->analyteList()->ids();
    // The stored value is 10 (i + 1) + j. For example, well A6 (i = 5) for the second analyte
    // holds 61, which `pastedNumbers` checks stays untouched.
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < ids.size(); ++j)
            plates->setExpectedConcentration(plate, locations.at(i), 10.0 * (i + 1) + j, ids.at(j));
    }
    test->setDataSourceName(QStringLiteral("Generic"));
    return test;
}

// ---------------------------------------------------------------------------

void tst_PlateEditor::pageKeys()
{
    auto test = makeScene(true);
    // Renames plate 1 directly, with no command, so the pages built next start from "P7".
    QVERIFY(test->plateList()->rename(1, QStringLiteral("P7"), false));
    QCOMPARE(PlateEditorWidget::widgetName(QStringLiteral("P7"), CWellLocation::Quad2), QStringLiteral("P7Quad2"));
    QCOMPARE(PlateEditorWidget::widgetName(QStringLiteral("P7"), CWellLocation::WholePlate),
             QStringLiteral("P7Quad0"));
    PlateEditorWidget quadrant(1, test, nullptr, CWellLocation::Quad2);
    PlateEditorWidget whole(1, test, nullptr, CWellLocation::WholePlate);
    // A page built without a host keeps its class name as object name until its plate is renamed.
    QCOMPARE(quadrant.objectName(), QStringLiteral("PlateEditorWidget"));
    QCOMPARE(quadrant.viewName(), QStringLiteral("Plate"));

    // A rename through the undo stack makes every page of the plate take `widgetName` of the new
    // name, whole plate as "Quad0". The undo further on must bring the old name back.
    test->doCommand(new QRenameDataCommand(1, QStringLiteral("P7"), QStringLiteral("X1"), test->plateList()));
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(quadrant.name(), QStringLiteral("X1"));
    QCOMPARE(quadrant.objectName(), QStringLiteral("X1Quad2"));
    QCOMPARE(whole.objectName(), QStringLiteral("X1Quad0"));
    test->undoStack()->undo();
    QCOMPARE(quadrant.objectName(), QStringLiteral("P7Quad2"));
}

void tst_PlateEditor::wellActionKeys_data()
{
    // `key` and `modifiers` are carried as ints because the data table stores them in int columns.
    // `type` is the group type E1 and E2 must end with.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("type"); // of E1 and E2 afterwards

    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Ctrl+D standard") << int(Qt::Key_D) << ctrl << "Create Group" << int(CGroupData::StandardCurve);
    QTest::newRow("Ctrl+F control") << int(Qt::Key_F) << ctrl << "Create Group" << int(CGroupData::Control);
    QTest::newRow("Ctrl+G unknown") << int(Qt::Key_G) << ctrl << "Create Group" << int(CGroupData::Unknown);
    // Clearing makes the wells Blank and opens no dialog, unlike the three grouping keys.
    QTest::newRow("Ctrl+Shift+X clear") << int(Qt::Key_X) << (ctrl | int(Qt::ShiftModifier)) << "Clear Wells"
                                        << int(CGroupData::Blank);
}

void tst_PlateEditor::wellActionKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, type);
    auto test = makeScene();
    // E1 and E2 start as a control group, so even Ctrl+F must record a fresh "Create Group" step.
    test->plateList()->groupWells(1, wells({"E1", "E2"}), CGroupData::Control, CReplicateData(),
                                  QStringLiteral("Ctl"));
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);
    // Map row 4 is E, columns 0 and 1 are 1 and 2: the drag selects E1:E2.
    host.drag(4, 0, 4, 1);
    QCOMPARE(host.map()->selectedIndexes().size(), 2);
    host.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Grouping keys open the replicates dialog as a child of the map, already set to the type the
    // key names. Ok applies the group as one command.
    if (type != CGroupData::Blank) {
        auto *dialog = host.map()->findChild<EditReplicatesDialog *>();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(int(dialog->type()), type);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Exactly one undo step and one new audit line per action.
    QCOMPARE(test->undoStack()->count(), 1);
    QTEST(test->undoStack()->text(0), "command");
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), opened.trail.size() + 1);
    QCOMPARE(int(wellOf(*test, 1, "E1").group().type()), type);
    QCOMPARE(int(wellOf(*test, 1, "E2").group().type()), type);
    // The page clears the map's selection once the action has run.
    QVERIFY(host.map()->selectedIndexes().isEmpty());
    // Undo must restore the document and also remove the audit line the action added.
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), opened.trail);
}

void tst_PlateEditor::rightPanelAndSuffix()
{
    auto test = makeScene(true);
    Host host(test, 1, CWellLocation::Quad3);
    QVERIFY(host.show());
    QToolBox *panel = host.page->sidePanelWidget();
    QCOMPARE(panel, host.page->findChild<QToolBox *>(QStringLiteral("m_toolBoxWidget")));
    // The panel is visible on a fresh page, and Alt+2 on the map flips it each time it is pressed.
    QVERIFY(panel->isVisible());
    host.mapView()->setFocus();
    host.key(Qt::Key_2, Qt::AltModifier);
    QVERIFY(!panel->isVisible());
    host.key(Qt::Key_2, Qt::AltModifier);
    QVERIFY(panel->isVisible());
    // Showing or hiding the panel is a view change and never reaches the undo stack.
    QCOMPARE(test->undoStack()->count(), 0);

    // The quadrant's own name, when it has one.
    QCOMPARE(host.page->quadrantSuffix(CWellLocation::Quad3), QStringLiteral(" (Quadrant 3)"));
    // Only quadrant pages get a suffix; its default names the quadrant's number.
    QCOMPARE(host.page->quadrantSuffix(CWellLocation::WholePlate), QString());
    // Once a quadrant has its own name through the command, the suffix uses that name instead.
    test->doCommand(new QRenameQuadrantCommand(1, test->plateList(), CWellLocation::Quad3, QStringLiteral("Serum")));
    QCOMPARE(host.page->quadrantSuffix(CWellLocation::Quad3), QStringLiteral(" (Serum)"));
}

void tst_PlateEditor::pageHooks()
{
    auto test = makeScene();
    // A page with no window: only the hooks fill the widgets handed to them.
    PlateEditorWidget page(1, test, nullptr, CWellLocation::WholePlate);
    QToolBar bar;
    QMenu edit;
    QMenu view;
    QMenu exports;
    QMenu imports;
    page.configureActionBar(&bar);
    page.configureEditMenu(&edit);
    page.configureViewMenu(&view);
    page.configureExportMenu(&exports);
    page.configureImportMenu(&imports);
    // Each action's text, with separators as "-", in the order the widget holds them.
    auto texts = [](const QWidget &widget) {
        QStringList result;
        for (QAction *action : widget.actions())
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    };
    // The bar holds every group of the edit and view menus, each group led by a separator.
    QCOMPARE(texts(bar), (QStringList{"-", "Group As Standard...", "Group As Control", "Group As Unknown",
                                      "Clear Wells", "-", "Cut", "Copy", "Paste", "-", "Renumber Replicates", "-",
                                      "Show Replicates", "Hide Replicates", "-", "Toggle Right Panel"}));
    QCOMPARE(texts(edit), (QStringList{"-", "Group As Standard...", "Group As Control", "Group As Unknown",
                                       "Clear Wells", "-", "Cut", "Copy", "Paste", "-", "Renumber Replicates"}));
    QCOMPARE(texts(view), (QStringList{"-", "Show Replicates", "Hide Replicates", "-", "Toggle Right Panel"}));
    // The page has no export or import of its own.
    QVERIFY(!exports.isEnabled());
    QVERIFY(!imports.isEnabled());
    QVERIFY(exports.actions().isEmpty());

    const QList<QPair<QString, QString>> keys = {
        {"actionGroup_As_Standard", "Ctrl+D"}, {"actionGroup_As_Control", "Ctrl+F"},
        {"actionGroup_As_Unknown", "Ctrl+G"},  {"actionClear_Wells", "Ctrl+Shift+X"},
        {"actionCut", "Ctrl+X"},               {"actionCopy", "Ctrl+C"},
        {"actionPaste", "Ctrl+V"},             {"actionHide_Right_Panel", "Alt+2"},
        {"actionRenumber_Replicates", "Ctrl+Shift+R"}};
    // Each action is found by object name and must carry its documented shortcut and an icon.
    for (const auto &key : keys) {
        auto *action = page.findChild<QAction *>(key.first);
        QVERIFY2(action, qPrintable(key.first));
        QCOMPARE(action->shortcut(), QKeySequence(key.second));
        QVERIFY2(!action->icon().isNull(), qPrintable(key.first));
    }
    // A new page shows the well actions enabled until the first update.
    for (const QString &name : WELL_ACTIONS)
        QVERIFY(page.findChild<QAction *>(name)->isEnabled());
}

void tst_PlateEditor::copyAndPasteBlock()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);

    // B2:C3 by keys (B2, then B3, then row C), Ctrl+C: offsets from B2 in
    // the order the wells were selected.
    host.click(1, 1);
    host.key(Qt::Key_Right, Qt::ShiftModifier);
    host.key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(host.map()->selectedIndexes().size(), 4);
    QCOMPARE(host.wellActionsEnabled(), QList<bool>(7, true));
    // The clipboard is emptied first, so the check below cannot pass on an older payload.
    QGuiApplication::clipboard()->clear();
    host.key(Qt::Key_C);
    const QVariantMap copied = decoded(clipboardWells());
    QStringList points;
    for (const QVariant &point : copied.value(QStringLiteral("points")).toList())
        points << QStringLiteral("%1,%2").arg(point.toPoint().x()).arg(point.toPoint().y());
    // Offsets are (column, row) from B2 in selection order: B3 is one column right (1,0) and C2
    // one row down (0,1).
    QCOMPARE(points, (QStringList{"0,0", "1,0", "0,1", "1,1"}));
    const QVariantList records = copied.value(QStringLiteral("wells")).toList();
    QCOMPARE(records.size(), 4);
    const QStringList sources = {"B2", "B3", "C2", "C3"};
    // Each record equals the well it came from, field for field, in the same order as the points.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(records.at(i).value<CWellData>(), wellOf(*test, 1, sources.at(i)));
    // Copying leaves the document as it was and records no step.
    QCOMPARE(Snapshot(*test).document, opened.document);
    QCOMPARE(test->undoStack()->count(), 0);

    // A drag selects the same block in another order; the copy follows it.
    host.drag(1, 1, 2, 2);
    host.key(Qt::Key_C);
    QStringList dragged;
    for (const QModelIndex &index : host.map()->selectedIndexes())
        dragged << QStringLiteral("%1,%2").arg(index.column() - 1).arg(index.row() - 1);
    QCOMPARE(dragged.size(), 4);
    QStringList draggedPoints;
    for (const QVariant &point : decoded(clipboardWells()).value(QStringLiteral("points")).toList())
        draggedPoints << QStringLiteral("%1,%2").arg(point.toPoint().x()).arg(point.toPoint().y());
    QCOMPARE(draggedPoints, dragged);

    // Ctrl+V with D5 alone selected: the block lands from D5.
    host.click(3, 4);
    // D5 alone is selected; the paste anchors the block's (0,0) there.
    QCOMPARE(host.map()->selectedIndexes().size(), 1);
    host.key(Qt::Key_V);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Paste Well Data"));
    const QStringList trail = TestSupport::trailText(*test->auditTrail());
    QCOMPARE(trail.size(), opened.trail.size() + 1);
    // The audit entry of the paste names the plate it changed.
    QCOMPARE(test->auditTrail()->messages().last().entity(), test->plateList()->find(1)->name());
    // Offsets from B2 land from D5: B3's (1,0) goes to D6, C2's (0,1) to E5 and C3's (1,1) to E6.
    QCOMPARE(pastedWells(*test, 1), (QStringList{"D5", "D6", "E5", "E6"}));
    const QStringList targets = {"D5", "D6", "E5", "E6"};
    for (int i = 0; i < 4; ++i) {
        const CWellData source = wellOf(*test, 1, sources.at(i));
        const CWellData target = wellOf(*test, 1, targets.at(i));
        // Each copy keeps group type, sample ID and concentrations; only the group name gains the
        // " - Copy" suffix.
        QCOMPARE(target.group().name(), source.group().name() + QStringLiteral(" - Copy"));
        QCOMPARE(target.group().type(), source.group().type());
        QCOMPARE(target.sampleID(), source.sampleID());
        QCOMPARE(target.expectedConcentrations(), source.expectedConcentrations());
    }
    // The copied replicate pair stays a pair, numbered after the plate's own.
    QCOMPARE(wellOf(*test, 1, "D5").replicateGroup(), wellOf(*test, 1, "D6").replicateGroup());
    QVERIFY(wellOf(*test, 1, "D5").replicateGroup() != wellOf(*test, 1, "B2").replicateGroup());
    // Kept so the redo further on can be checked against the state right after the paste.
    const Snapshot pasted(*test);

    // Ctrl+Z through the window's Undo, then redo.
    host.key(Qt::Key_Z);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), opened.trail);
    test->undoStack()->redo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), pasted.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), pasted.trail);
}

void tst_PlateEditor::pastePlacement_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("copyType");
    // Location types as ints: 0 is the whole plate and 1 to 4 the quadrants. The rectangle gives
    // map cells in the copying page's own grid.
    QTest::addColumn<QRect>("copied"); // map cells (x column, y row), inclusive
    QTest::addColumn<int>("pasteType");
    QTest::addColumn<QPoint>("anchor"); // map cell (x column, y row)
    QTest::addColumn<QStringList>("expected");

    // A 2 x 2 block anchored at H12 of a 96-well plate keeps only its (0,0) well; the rest falls
    // outside the plate.
    QTest::newRow("block past the corner") << false << 0 << QRect(QPoint(1, 1), QPoint(2, 2)) << 0 << QPoint(11, 7)
                                           << QStringList{"H12"};
    // The anchor D12 is in the last column: (0,0) and (0,1) land on D12 and E12, and the
    // right-hand column is dropped.
    QTest::newRow("anchor on the last column") << false << 0 << QRect(QPoint(1, 1), QPoint(2, 2)) << 0
                                               << QPoint(11, 3) << QStringList{"D12", "E12"};
    // The anchor H1 is on the last row: only the top row, H1 and H2, fits.
    QTest::newRow("past the last row") << false << 0 << QRect(QPoint(1, 1), QPoint(2, 2)) << 0 << QPoint(0, 7)
                                       << QStringList{"H1", "H2"};
    // Quadrant 4 cell (0,0) lies on whole-plate B2 of the 384 plate, so a single copied well
    // pasted there writes B2.
    QTest::newRow("quadrant 4 cell (0,0)") << true << 0 << QRect(QPoint(1, 1), QPoint(1, 1)) << 4 << QPoint(0, 0)
                                           << QStringList{"B2"};
    // Quadrant 1 cells (0,0) to (1,1) are A1, A3, C1 and C3. Pasted at quadrant 3 cell (row 6,
    // column 10), they reach whole-plate rows 13 and 15 and columns 21 and 23: N21, N23, P21, P23.
    QTest::newRow("quadrant 1 to quadrant 3") << true << 1 << QRect(QPoint(0, 0), QPoint(1, 1)) << 3
                                              << QPoint(10, 6) << QStringList{"N21", "N23", "P21", "P23"};
    // Offsets count in the copied map's cells: a whole-plate block loses
    // what reaches beyond the quadrant's 8 x 12.
    QTest::newRow("whole plate onto quadrant 2") << true << 0 << QRect(QPoint(1, 1), QPoint(2, 2)) << 2
                                                 << QPoint(11, 7) << QStringList{"O24"};
}

void tst_PlateEditor::pastePlacement()
{
    QFETCH(bool, large);
    QFETCH(int, copyType);
    QFETCH(QRect, copied);
    QFETCH(int, pasteType);
    QFETCH(QPoint, anchor);
    auto test = makeScene(large);
    // A quadrant source needs grouped wells; a whole-plate copy uses the groups `makeScene`
    // already made.
    if (copyType != 0) {
        // Group the quadrant's cells (0,0)..(1,1) so there is something to copy.
        QList<CWellLocation> cells;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column)
                cells << CWellLocation(row, column, CWellLocation::LocationType(copyType));
        }
        test->plateList()->groupWells(1, cells, CGroupData::Control, CReplicateData(), QStringLiteral("Ctl"));
    }
    {
        // The source page lives in its own scope, so its window is gone before the target page
        // opens and becomes active.
        Host source(test, 1, CWellLocation::LocationType(copyType));
        QVERIFY(source.show());
        // The drag runs from the rectangle's top-left to its bottom-right cell, rows from y and
        // columns from x.
        source.drag(copied.top(), copied.left(), copied.bottom(), copied.right());
        source.key(Qt::Key_C);
    }
    QVERIFY(!clipboardWells().isEmpty());
    const Snapshot before(*test);
    Host target(test, 1, CWellLocation::LocationType(pasteType));
    QVERIFY(target.show());
    // The anchor is given as (x column, y row), so y goes first as the click's row.
    target.click(anchor.y(), anchor.x());
    target.key(Qt::Key_V);
    // The expected list is sorted text, as `pastedWells` returns it.
    QTEST(pastedWells(*test, 1), "expected");
    // Whatever lands, the paste is one step with one audit line, and its undo restores the
    // document exactly.
    QCOMPARE(test->undoStack()->count(), before.commands + 1);
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), before.trail.size() + 1);
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
}

void tst_PlateEditor::cutThenUndo()
{
    auto test = makeScene();
    // C4 is empty: a cut clears only grouped wells.
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);
    // C3 holds the unknown and C4 holds nothing; both are selected.
    host.drag(2, 2, 2, 3); // C3:C4
    host.key(Qt::Key_X);
    QCOMPARE(test->undoStack()->count(), 1);
    // Cut is copy followed by "Clear Wells" as the single recorded step.
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Clear Wells"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), opened.trail.size() + 1);
    // The cleared well becomes Blank and loses its sample ID, while wells outside the selection
    // keep their groups.
    QCOMPARE(wellOf(*test, 1, "C3").group().type(), CGroupData::Blank);
    QCOMPARE(wellOf(*test, 1, "C3").sampleID(), QString());
    QCOMPARE(wellOf(*test, 1, "B2").group().name(), QStringLiteral("Std"));
    // Both wells went to the clipboard, the unknown with its sample ID.
    const QVariantList records = decoded(clipboardWells()).value(QStringLiteral("wells")).toList();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).value<CWellData>().sampleID(), QStringLiteral("U-1"));
    // As with the other well actions, the selection is cleared afterwards.
    QVERIFY(host.map()->selectedIndexes().isEmpty());

    // Focus goes back to the map so the key below is the window's Undo.
    host.mapView()->setFocus();
    host.key(Qt::Key_Z);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), opened.trail);
    // The cut wells stay on the clipboard and paste again.
    host.click(5, 0);
    host.key(Qt::Key_V);
    // After the undo a new command discards the undone cut, so the newest step is at index - 1.
    QCOMPARE(test->undoStack()->text(test->undoStack()->index() - 1), QStringLiteral("Paste Well Data"));
    QCOMPARE(wellOf(*test, 1, "F1").group().name(), QStringLiteral("Unk - Copy"));
    QCOMPARE(wellOf(*test, 1, "F1").sampleID(), QStringLiteral("U-1"));
}

void tst_PlateEditor::hostileClipboard_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("expected"); // pasted wells, anchor D5

    // Three copies of one well paired with offsets (0,0), (0,1) and (1,0). Anchored at D5 they
    // give D5, E5 (one row down) and D6 (one column right).
    const QVariant well = QVariant::fromValue(sourceWell());
    const QVariantList points = {QPoint(0, 0), QPoint(0, 1), QPoint(1, 0)};
    const QVariantList records = repeated(well, 3);
    const QByteArray valid = payloadOf({{"points", points}, {"wells", records}});

    QTest::newRow("valid") << valid << QStringList{"D5", "D6", "E5"};
    // Each row from here gives a payload that must paste nothing unless its expected list says
    // otherwise.
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("not a map") << streamed([](QDataStream &s) { s << QVariant(42); }) << QStringList();
    QTest::newRow("list instead of map") << streamed([&](QDataStream &s) { s << QVariant(points); })
                                         << QStringList();
    // The keys are right, but their lists hold strings and ints instead of points and wells.
    QTest::newRow("wrong types") << payloadOf({{"points", repeated(QStringLiteral("x"), 3)},
                                               {"wells", repeated(7, 3)}})
                                 << QStringList();
    // The two lists are swapped, so neither holds the type its key needs.
    QTest::newRow("points as wells") << payloadOf({{"points", records}, {"wells", points}}) << QStringList();
    QTest::newRow("no wells key") << payloadOf({{"points", points}}) << QStringList();
    // An extra key makes the whole payload unacceptable, although both needed keys are valid.
    QTest::newRow("third key") << payloadOf({{"points", points}, {"wells", records}, {"zzz", 1}}) << QStringList();
    // Cut mid-stream and short by one byte: the variant cannot be read whole.
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << QStringList();
    QTest::newRow("last byte missing") << valid.chopped(1) << QStringList();
    // A list claiming four thousand million entries: nothing may be reserved for it.
    QTest::newRow("huge count") << streamed([](QDataStream &s) {
        // Written by hand: a map of one entry whose list announces far more entries than the bytes
        // that follow hold.
        s << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(1) << QStringLiteral("points")
          << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0xFFFFFFF0);
    }) << QStringList();
    QTest::newRow("huge count nested") << streamed([](QDataStream &s) {
        // The same oversized count, one list deeper.
        s << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(1) << QStringLiteral("points")
          << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1) << quint32(QMetaType::QVariantList)
          << qint8(0) << quint32(0xFFFFFFF0);
    }) << QStringList();
    QTest::newRow("huge key length") << streamed([](QDataStream &s) {
        // A map entry whose key string claims a length far beyond the payload.
        s << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(1) << quint32(0xFFFFFFF0);
    }) << QStringList();
    QTest::newRow("unknown type name") << streamed([](QDataStream &s) {
        // A list entry of a user type number naming a type that is not registered, so reading it
        // fails.
        s << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(1) << QStringLiteral("points")
          << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1) << quint32(1024) << qint8(0) << "Evil"
          << quint32(0);
    }) << QStringList();
    // Far more entries than a plate has wells; the paste must be refused whole, not cut down.
    QTest::newRow("10,000 entries") << payloadOf({{"points", repeated(QPoint(0, 0), 10000)},
                                                  {"wells", repeated(well, 10000)}})
                                    << QStringList();
    // 385 points are refused even with three wells, while 384 are accepted. Those 384 are all
    // (0,0), so the three pairs land on D5 and only D5 comes out.
    QTest::newRow("385 entries") << payloadOf({{"points", repeated(QPoint(0, 0), 385)}, {"wells", records}})
                                 << QStringList();
    QTest::newRow("384 entries") << payloadOf({{"points", repeated(QPoint(0, 0), 384)}, {"wells", records}})
                                 << QStringList{"D5"};
    // The valid payload padded with zero bytes: past 2 MiB it is refused, while padded to a total
    // of exactly 1024 * 1024 it still pastes.
    QTest::newRow("2 MiB") << valid + QByteArray(2 * 1024 * 1024, '\0') << QStringList();
    QTest::newRow("just under 1 MiB") << valid + QByteArray(1024 * 1024 - valid.size(), '\0')
                                      << QStringList{"D5", "D6", "E5"};
    // Pairs up to the shorter list; a pair with a stranger is skipped.
    QTest::newRow("fewer wells") << payloadOf({{"points", points}, {"wells", repeated(well, 2)}})
                                 << QStringList{"D5", "E5"};
    QTest::newRow("fewer points") << payloadOf({{"points", points.mid(0, 1)}, {"wells", records}})
                                  << QStringList{"D5"};
    // The text point's pair is skipped; the others still land, (0,0) on D5 and (1,0) on D6.
    QTest::newRow("a text among points")
        << payloadOf({{"points", QVariantList{QPoint(0, 0), QStringLiteral("x"), QPoint(1, 0)}}, {"wells", records}})
        << QStringList{"D5", "D6"};
    CWellData strange = sourceWell();
    // A well whose group type is cast from 7 must be skipped. Its offset (0,1) stays empty, while
    // its neighbours land on D5 and D6.
    CGroupData group(CGroupData::GroupType(7));
    group.setName(QStringLiteral("Odd"));
    strange.setGroup(group);
    QTest::newRow("unknown group type")
        << payloadOf({{"points", points}, {"wells", QVariantList{well, QVariant::fromValue(strange), well}}})
        << QStringList{"D5", "D6"};
    // Pairs whose offsets sit at the integer limits are skipped, leaving only (0,0) on D5.
    QTest::newRow("offsets at the integer limits")
        << payloadOf({{"points", QVariantList{QPoint(INT_MAX, INT_MAX), QPoint(INT_MIN, 0), QPoint(0, 0)}},
                      {"wells", records}})
        << QStringList{"D5"};
}

void tst_PlateEditor::hostileClipboard()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, expected);
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);
    // The payload goes on the clipboard directly, so it reaches the page exactly as written.
    putOnClipboard(payload);
    // D5 is the anchor for every row.
    host.click(3, 4);
    host.key(Qt::Key_V);
    QCOMPARE(pastedWells(*test, 1), expected);
    // A refused payload must leave no step, no audit line and no change of any kind.
    if (expected.isEmpty()) {
        QCOMPARE(test->undoStack()->count(), 0);
        QCOMPARE(TestSupport::trailText(*test->auditTrail()), opened.trail);
        QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened.document), QString());
    } else {
        QCOMPARE(test->undoStack()->count(), 1);
        // The first pasted well carries the source well's sample ID and the copied group name.
        QCOMPARE(wellOf(*test, 1, expected.first()).sampleID(), QStringLiteral("S-1"));
        QCOMPARE(wellOf(*test, 1, expected.first()).group().name(), QStringLiteral("Src - Copy"));
    }
}

void tst_PlateEditor::pasteThatChangesNothing()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);
    // Two empty wells onto two empty wells: the plate stays as it is.
    host.drag(5, 0, 5, 1);
    host.key(Qt::Key_C);
    host.click(6, 6);
    host.key(Qt::Key_V);
    // Writing empty wells over empty wells changes nothing, so no step or audit line is recorded.
    QCOMPARE(test->undoStack()->count(), 0);
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), opened.trail);

    // An ungrouped well with a sample ID does change an empty one.
    CWellData labelled;
    labelled.setSampleID(QStringLiteral("L-1"));
    // A well with no group but a sample ID is built with the format's own writer at offset (0,0).
    putOnClipboard(CopiedWells::write({QPoint(0, 0)}, {labelled}));
    host.click(6, 6);
    host.key(Qt::Key_V);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(wellOf(*test, 1, "G7").sampleID(), QStringLiteral("L-1"));
    // G7 takes the sample ID and stays Blank, because the copied well had no group.
    QCOMPARE(wellOf(*test, 1, "G7").group().type(), CGroupData::Blank);
    // The same paste again changes nothing.
    host.click(6, 6);
    host.key(Qt::Key_V);
    QCOMPARE(test->undoStack()->count(), 1);
}

void tst_PlateEditor::pasteKeepsOnlyWhatAWellHolds_data()
{
    // Each row sets the first analyte's concentration and dilution; the second analyte always has
    // 7 and 2.
    QTest::addColumn<double>("concentration");
    QTest::addColumn<double>("dilution");
    QTest::addColumn<bool>("unknownAnalyte");
    QTest::addColumn<bool>("concentrationKept");
    QTest::addColumn<bool>("dilutionKept");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("finite-values") << 10.0 << 4.0 << false << true << true;
    // NaN and infinite concentrations are dropped.
    QTest::newRow("nan-concentration") << nan << 4.0 << false << false << true;
    QTest::newRow("infinite-concentration") << -inf << 4.0 << false << false << true;
    // Zero, negative, NaN and infinite dilutions are dropped, while a finite concentration of the
    // same analyte is kept.
    QTest::newRow("zero-dilution") << 10.0 << 0.0 << false << true << false;
    QTest::newRow("negative-dilution") << 10.0 << -2.0 << false << true << false;
    QTest::newRow("nan-dilution") << 10.0 << nan << false << true << false;
    QTest::newRow("infinite-dilution") << 10.0 << inf << false << true << false;
    // Values of an analyte the test lacks are dropped, while the known analytes' values stay.
    QTest::newRow("analyte-the-test-lacks") << 10.0 << 4.0 << true << true << true;
}

// The clipboard is outside input: values a well cannot hold, and values of
// analytes the test does not have, are dropped; the rest of the paste stays.
void tst_PlateEditor::pasteKeepsOnlyWhatAWellHolds()
{
    QFETCH(double, concentration);
    QFETCH(double, dilution);
    QFETCH(bool, unknownAnalyte);
    QFETCH(bool, concentrationKept);
    QFETCH(bool, dilutionKept);
    auto test = makeScene();
    const QList<int> ids = test->analyteList()->ids();
    QCOMPARE(ids.size(), 2);
    const int first = ids.at(0);
    const int second = ids.at(1);
    // One hundred above the largest id, so it cannot be one of the test's analytes.
    const int missing = *std::max_element(ids.cbegin(), ids.cend()) + 100;

    CWellData copied;
    copied.setSampleID(QStringLiteral("L-1"));
    QMap<int, double> concentrations{{first, concentration}, {second, 7.0}};
    QMap<int, double> dilutions{{first, dilution}, {second, 2.0}};
    if (unknownAnalyte) {
        concentrations.insert(missing, 3.0);
        dilutions.insert(missing, 5.0);
    }
    copied.setExpectedConcentrations(concentrations);
    copied.setDilutionFactors(dilutions);
    // The second analyte's values are always kept. The first's are added only when the row says
    // so, and the missing analyte's never.
    QMap<int, double> wantConcentrations{{second, 7.0}};
    QMap<int, double> wantDilutions{{second, 2.0}};
    if (concentrationKept)
        wantConcentrations.insert(first, concentration);
    if (dilutionKept)
        wantDilutions.insert(first, dilution);

    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    putOnClipboard(CopiedWells::write({QPoint(0, 0)}, {copied}));
    // The paste lands on G7, an empty well of the scene.
    host.click(6, 6);
    host.key(Qt::Key_V);
    // Dropping some values still leaves one step carrying everything else.
    QCOMPARE(test->undoStack()->count(), 1);
    const CWellData pasted = wellOf(*test, 1, "G7");
    QCOMPARE(pasted.sampleID(), QStringLiteral("L-1"));
    QCOMPARE(pasted.expectedConcentrations(), wantConcentrations);
    QCOMPARE(pasted.dilutionFactors(), wantDilutions);
}

void tst_PlateEditor::focusOutsideMap()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);
    // B2:C3 is selected before focus leaves the map.
    host.drag(1, 1, 2, 2);
    // A text on the clipboard shows whether any of the actions below touched it.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    host.filterBox->setFocus();
    // Focus arrives through events, so this waits for it.
    QTRY_VERIFY(host.filterBox->hasFocus());
    // The actions are still enabled, but the wells are not what they act on.
    host.action("actionCopy")->trigger();
    host.action("actionCut")->trigger();
    host.action("actionPaste")->trigger();
    // The plain text survives, no wells format was written, the document is untouched and the map
    // keeps its four wells.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    QVERIFY(clipboardWells().isEmpty());
    QCOMPARE(test->undoStack()->count(), 0);
    QCOMPARE(TestSupport::testText(*test), opened.document);
    QCOMPARE(host.map()->selectedIndexes().size(), 4);
}

void tst_PlateEditor::tableFocusClearsMap()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    // Switched before showing, so the single table is the one on the stack from the start.
    host.page->switchToSingleAnalyteView();
    QVERIFY(host.show());
    QTableView *table = host.table(false);

    // A click on C3 selects its rows in the table in turn, one per
    // analyte: the last stays selected.
    host.click(2, 2);
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    // Column 0 holds the row letter and column 1 the column number.
    QCOMPARE(rows.first().sibling(rows.first().row(), 0).data().toString(), QStringLiteral("C"));
    QCOMPARE(rows.first().sibling(rows.first().row(), 1).data().toString(), QStringLiteral("3"));
    QCOMPARE(rows.first().data(CUserRoles::AnalyteNameRole).toString(), QStringLiteral("TNF"));
    QCOMPARE(host.wellActionsEnabled(), QList<bool>(7, true));

    // Focusing the table clears the map and turns the seven actions off.
    const QModelIndex sampleId = rows.first().sibling(rows.first().row(), SingleAnalytePlateTableModel::SampleId);
    // A click on the sample ID cell of that row gives the table focus.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(sampleId).center());
    QVERIFY(table->hasFocus());
    // Focus in the table clears the map's selection and disables all seven well actions, so their
    // shortcuts stop claiming the table's keys.
    QVERIFY(host.map()->selectedIndexes().isEmpty());
    QCOMPARE(host.wellActionsEnabled(), QList<bool>(7, false));

    // So the table's own keys work: Ctrl+C copies the cell as text, Ctrl+V
    // pastes text into it as one edit.
    QGuiApplication::clipboard()->clear();
    // The table's own copy puts the cell's text, C3's sample ID, on the clipboard.
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("U-1"));
    const Snapshot before(*test);
    QGuiApplication::clipboard()->setText(QStringLiteral("U-9"));
    // The table's own paste sets the sample ID as one "Change Sample ID" step with one audit line.
    QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Change Sample ID"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), before.trail.size() + 1);
    QCOMPARE(wellOf(*test, 1, "C3").sampleID(), QStringLiteral("U-9"));

    // Back on the map the actions return with a selection.
    host.click(0, 0);
    QCOMPARE(host.wellActionsEnabled(), QList<bool>(7, true));
    host.page->switchToMultiAnalyteView();
    // A click anywhere in the multi table has the same effect as one in the single table.
    QTest::mouseClick(host.table(true)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(host.map()->selectedIndexes().isEmpty());
    QCOMPARE(host.wellActionsEnabled(), QList<bool>(7, false));
}

void tst_PlateEditor::mapContextMenu()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    // A drag that starts and ends on C3 selects that well alone.
    host.drag(2, 2, 2, 2);
    QGuiApplication::clipboard()->clear();
    const QPoint point = host.centre(2, 2);
    // The event is sent straight to the viewport at C3's centre, as a right click would deliver
    // it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, host.mapView()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(host.mapView()->viewport(), &event);
    // The menu opens as a popup, so this waits for it.
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The four grouping actions, a separator, then the three clipboard actions, so index 6 below
    // is Copy.
    QCOMPARE(texts, (QStringList{"Group As Standard...", "Group As Control", "Group As Unknown", "Clear Wells", "-",
                                 "Cut", "Copy", "Paste"}));
    QAction *copy = menu->actions().at(6);
    menu->setActiveAction(copy);
    // Activating Copy with Return triggers it and closes the menu.
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // One selected well gives a single offset of (0,0), and copying records no step.
    QCOMPARE(decoded(clipboardWells()).value(QStringLiteral("points")).toList(), QVariantList{QPoint(0, 0)});
    QCOMPARE(test->undoStack()->count(), 0);
}

void tst_PlateEditor::filterValues()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    PlateEditorWidget *page = host.page;
    auto *stack = page->findChild<QStackedWidget *>(QStringLiteral("m_tableStackedWidget"));
    // Index 1 of the stack is the multi table, which a new page shows first; index 0 is the single
    // table.
    QCOMPARE(stack->currentIndex(), 1);
    // The multi table filters by statistic, so its filter values are the two statistic names.
    QCOMPARE(page->getMultiAnalyteFilterOptions(),
             (QList<QString>{"Expected Concentration", "Dilution Factor"}));
    // The values of one role in column 0 of every row, with duplicates removed: one entry means
    // the filter kept only that value.
    auto column = [](QTableView *table, int role) {
        QStringList values;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            values << table->model()->index(row, 0).data(role).toString();
        values.removeDuplicates();
        return values;
    };

    // Multi-analyte: the statistic keeps only its rows; empty shows all.
    page->filterValueChanged(QStringLiteral("Dilution Factor"));
    QCOMPARE(column(host.table(true), CUserRoles::StatisticRole), QStringList{"Dilution Factor"});
    page->filterValueChanged(QStringLiteral("Expected Concentration"));
    QCOMPARE(column(host.table(true), CUserRoles::StatisticRole), QStringList{"Expected Concentration"});
    page->filterValueChanged(QString());
    QCOMPARE(host.table(true)->model()->rowCount(), 6); // B2, C2, C3 (B3 is a replicate), two rows each

    // Single-analyte: the analyte's name.
    page->switchToSingleAnalyteView();
    // In single mode the same call filters by analyte name instead.
    QCOMPARE(stack->currentIndex(), 0);
    page->filterValueChanged(QStringLiteral("TNF"));
    QCOMPARE(column(host.table(false), CUserRoles::AnalyteNameRole), QStringList{"TNF"});
    // Three rows for TNF: B2, C2 and C3, since B3 is hidden as B2's replicate.
    QCOMPARE(host.table(false)->model()->rowCount(), 3);
    page->filterValueChanged(QStringLiteral("IL-6"));
    QCOMPARE(column(host.table(false), CUserRoles::AnalyteNameRole), QStringList{"IL-6"});
    // The multi-analyte filter was left alone.
    QCOMPARE(host.table(true)->model()->rowCount(), 6);

    // Sorted by "Well ID" ascending from the start.
    QCOMPARE(host.table(false)->horizontalHeader()->sortIndicatorSection(), SingleAnalytePlateTableModel::WellId);
    QCOMPARE(host.table(false)->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(host.table(true)->horizontalHeader()->sortIndicatorSection(), 2);

    // Without analytes the single table stays.
    auto bare = m_environment->makeTest();
    bare->plateList()->add();
    bare->plateList()->changePlateSize(1, CPlateData::Plate96);
    // A test with a plate but no analytes.
    PlateEditorWidget empty(1, bare, nullptr, CWellLocation::WholePlate);
    empty.switchToSingleAnalyteView();
    empty.switchToMultiAnalyteView();
    // With no analytes the switch to the multi table does not happen and index 0 stays.
    QCOMPARE(empty.findChild<QStackedWidget *>(QStringLiteral("m_tableStackedWidget"))->currentIndex(), 0);
}

void tst_PlateEditor::quadrantPageClosesOnResize()
{
    auto test = makeScene(true);
    PlateEditorWidget quadrant(1, test, nullptr, CWellLocation::Quad3);
    PlateEditorWidget whole(1, test, nullptr, CWellLocation::WholePlate);
    // `dataNoLongerValid` tells a page's host that the page can no longer show its data.
    QSignalSpy quadrantGone(&quadrant, &GenericTestDataWidget::dataNoLongerValid);
    QSignalSpy wholeGone(&whole, &GenericTestDataWidget::dataNoLongerValid);
    // Going from 384 to 96 wells removes the quadrants, so only the quadrant page signals.
    test->doCommand(new QResizePlateCommand(1, CPlateData::Plate96, test->plateList()));
    QCOMPARE(test->plateList()->find(1)->plateSize(), CPlateData::Plate96);
    QCOMPARE(quadrantGone.count(), 1);
    QCOMPARE(wholeGone.count(), 0);

    // Removing the plate drops the whole-plate page too.
    test->plateList()->removeAt(0);
    QCOMPARE(wholeGone.count(), 1);
}

void tst_PlateEditor::mapTooltipFollowsAnalyte_data()
{
    // Steps as the main window makes them: "single" and "multi" switch the
    // page's mode, any other text is the filter value chosen.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("well");
    QTest::addColumn<QString>("tooltip");
    // The tooltip's fixed part for B2; the last line is the concentration.
    const QString b2 = QStringLiteral("Well: B2\nSample ID: S-2\nGroup: Std\n");
    QTest::newRow("first analyte chosen") << QStringList{"single", "IL-6"} << "B2" << b2 + "Conc.: 3450.00";
    QTest::newRow("second analyte chosen") << QStringList{"single", "TNF"} << "B2" << b2 + "Conc.: 8150.00";
    QTest::newRow("second, then first") << QStringList{"single", "TNF", "IL-6"} << "B2" << b2 + "Conc.: 3450.00";
    // "TN" matches no analyte, so the page keeps TNF as the chosen analyte.
    QTest::newRow("a text naming no analyte keeps the last")
        << QStringList{"single", "TNF", "TN"} << "B2" << b2 + "Conc.: 8150.00";
    // "Dilution Factor" is a statistic filter in multi mode, not an analyte, so TNF stays the one
    // named. The multi line also names the analyte in parentheses.
    QTest::newRow("multi-analyte names the analyte last chosen")
        << QStringList{"single", "TNF", "multi", "Dilution Factor"} << "B2" << b2 + "Conc. (TNF): 8150.00";
    // With no analyte ever chosen, the first analyte, IL-6, is the one shown.
    QTest::newRow("multi-analyte before any choice names the first")
        << QStringList{"multi"} << "B2" << b2 + "Conc. (IL-6): 3450.00";
    QTest::newRow("back to single-analyte")
        << QStringList{"single", "TNF", "multi", "single", "TNF"} << "B2" << b2 + "Conc.: 8150.00";
    // A well with nothing set shows empty sample ID and group and a concentration of 0.00.
    QTest::newRow("well without concentration")
        << QStringList{"single", "TNF"} << "A1" << "Well: A1\nSample ID: \nGroup: \nConc.: 0.00";
    QTest::newRow("well without concentration, multi-analyte")
        << QStringList{"multi"} << "A1" << "Well: A1\nSample ID: \nGroup: \nConc. (IL-6): 0.00";
}

// The map's tooltip gives the expected concentration of the analyte the
// page shows, not of whichever analyte came first.
void tst_PlateEditor::mapTooltipFollowsAnalyte()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, well);
    auto test = makeScene();
    // Two decimal places give the "3450.00" form the expected text uses.
    m_environment->userSettings()->setDecimalPlaces(2);
    CPlates *plates = test->plateList();
    const CWellLocation b2(QStringLiteral("B2"));
    // B2 holds 3450 for the first analyte and 8150 for the second, so the tooltip shows which
    // analyte the page follows.
    plates->setExpectedConcentration(1, b2, 3450, test->analyteList()->idAt(0));
    plates->setExpectedConcentration(1, b2, 8150, test->analyteList()->idAt(1));
    Host host(test, 1, CWellLocation::WholePlate);
    // The window is never shown; the tooltip is read from the map model's data, not from a shown
    // tooltip.
    for (const QString &step : steps) {
        if (step == QLatin1String("single"))
            host.page->switchToSingleAnalyteView();
        else if (step == QLatin1String("multi"))
            host.page->switchToMultiAnalyteView();
        else
            host.page->filterValueChanged(step);
    }
    const CWellLocation location(well);
    // The map model's rows and columns are the well's row and column, so the location indexes it
    // directly.
    QTEST(TestSupport::shownToolTip(
              host.mapView()->model()->index(location.row(), location.col()).data(Qt::ToolTipRole).toString()),
          "tooltip");
}

void tst_PlateEditor::quadrantReplicates_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("hidden"); // the rows with replicates hidden, in the page's own row letters
    QTest::addColumn<QStringList>("shown");
    // A1 and A2 are replicates across quadrants 1 and 2; C1 and C3 are
    // replicates within quadrant 1 (quadrant cells B1 and B2).
    QTest::newRow("whole plate") << 0 << QStringList{"A1", "C1"} << QStringList{"A1", "A2", "C1", "C3"};
    // Quadrant 1 holds A1, C1 and C3 as its A1, B1 and B2. A1 stays because its partner A2 lies in
    // quadrant 2.
    QTest::newRow("quadrant 1") << 1 << QStringList{"A1", "B1"} << QStringList{"A1", "B1", "B2"};
    // A2 is quadrant 2's A1. It stays shown although it is the second well of its pair.
    QTest::newRow("quadrant 2: the partner lies elsewhere") << 2 << QStringList{"A1"} << QStringList{"A1"};
    QTest::newRow("quadrant 4: no grouped well") << 4 << QStringList() << QStringList();
}

// With replicates hidden each replicate group keeps one row on the page;
// a quadrant page is not emptied by partners that only another quadrant shows.
void tst_PlateEditor::quadrantReplicates()
{
    QFETCH(int, type);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, shown);
    auto test = m_environment->makeTest();
    test->setDataSourceName(QStringLiteral("Generic"));
    test->analyteList()->add(QStringLiteral("IL-6"));
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, CPlateData::Plate384);
    // Both groups are pairs of size 2 along rows.
    plates->groupWells(plate, wells({"A1", "A2"}), CGroupData::Control, CReplicateData(2, CReplicateData::Horizontal, 0),
                       QStringLiteral("Across"));
    plates->groupWells(plate, wells({"C1", "C3"}), CGroupData::Control, CReplicateData(2, CReplicateData::Horizontal, 0),
                       QStringLiteral("Within"));
    // Each second well sees exactly one partner, so the two pairs are built as the cases assume.
    QCOMPARE(plates->find(plate)->replicatesForWell(CWellLocation(QStringLiteral("A2"))).size(), 1);
    QCOMPARE(plates->find(plate)->replicatesForWell(CWellLocation(QStringLiteral("C3"))).size(), 1);

    // The page is never shown, so its tables are read without waiting for a turn.
    Host host(test, plate, CWellLocation::LocationType(type));
    // Row letter and column number of every table row, deduplicated and sorted, in the page's own
    // coordinates.
    auto rowsOf = [](QTableView *table) {
        QStringList result;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            result << table->model()->index(row, 0).data().toString() + table->model()->index(row, 1).data().toString();
        result.removeDuplicates();
        std::sort(result.begin(), result.end());
        return result;
    };
    QCOMPARE(rowsOf(host.table(false)), hidden);
    QCOMPARE(rowsOf(host.table(true)), hidden);
    // Showing replicates adds the hidden partners back on both tables.
    host.action(QStringLiteral("actionShow_Replicates"))->trigger();
    QCOMPARE(rowsOf(host.table(false)), shown);
    QCOMPARE(rowsOf(host.table(true)), shown);
}

void tst_PlateEditor::replicatesOnBothTables()
{
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    // The wells a table lists, row letter plus column number, deduplicated and sorted.
    auto wellsShown = [](QTableView *table) {
        QStringList result;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            result << table->model()->index(row, 0).data().toString() + table->model()->index(row, 1).data().toString();
        result.removeDuplicates();
        std::sort(result.begin(), result.end());
        return result;
    };
    // The tables' proxy chains stay consistent while rows come and go.
    QAbstractItemModelTester singleTester(host.table(false)->model(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester multiTester(host.table(true)->model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList hidden = {"B2", "C2", "C3"};
    const QStringList shown = {"B2", "B3", "C2", "C3"};
    // B3 is B2's replicate, so with replicates hidden it appears on neither table.
    QCOMPARE(wellsShown(host.table(false)), hidden);
    QCOMPARE(wellsShown(host.table(true)), hidden);

    // The bar's button for the action, clicked as a user would click it.
    QTest::mouseClick(host.bar->widgetForAction(host.action("actionShow_Replicates")), Qt::LeftButton);
    QCOMPARE(wellsShown(host.table(false)), shown);
    QCOMPARE(wellsShown(host.table(true)), shown);
    // Edits keep the choice: a new group's replicate shows, a sample ID
    // changes in place.
    test->doCommand(new QGroupWellsCommand(1, QStringLiteral("Pair"), CGroupData::Control, wells({"H1", "H2"}),
                                           CReplicateData(2, CReplicateData::Horizontal, 0), test, nullptr));
    // A sample ID change keeps every row, so the well list stays otherwise the same.
    test->doCommand(new QSetSampleIdCommand(1, QStringLiteral("U-2"), CWellLocation(QStringLiteral("C3")),
                                            test->plateList()));
    // The page defers its rebuilds, so they are forced before the tables are read.
    host.settle();
    QCOMPARE(wellsShown(host.table(false)), (QStringList{"B2", "B3", "C2", "C3", "H1", "H2"}));
    QCOMPARE(wellsShown(host.table(true)), (QStringList{"B2", "B3", "C2", "C3", "H1", "H2"}));
    // Two undos reverse both edits.
    test->undoStack()->undo();
    test->undoStack()->undo();
    host.settle();
    QCOMPARE(wellsShown(host.table(true)), shown);

    // The table's own menu hides them again, on both tables.
    QTableView *table = host.table(true);
    const QPoint point(10, 10);
    // A right click near the top-left of the multi table opens the table's own menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, table->viewport()->mapToGlobal(point));
    QApplication::sendEvent(table->viewport(), &event);
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // The menu holds two actions: the show and hide choices.
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Hide Replicates"));
    menu->setActiveAction(menu->actions().at(1));
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Hiding from one table hides on both.
    QCOMPARE(wellsShown(host.table(false)), hidden);
    QCOMPARE(wellsShown(host.table(true)), hidden);
    // Showing and hiding replicates is never an undo step.
    QCOMPARE(test->undoStack()->index(), 0);
}

void tst_PlateEditor::tablesFollowEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("sameRows"); // the rows stay: no reset, no removal
    QTest::newRow("sample id") << "sample id" << true;
    QTest::newRow("concentration of a replicate") << "concentration" << true;
    QTest::newRow("dilution of an unknown") << "dilution" << true;
    QTest::newRow("renumber") << "renumber" << true;
    QTest::newRow("regroup as unknown") << "regroup" << false;
    QTest::newRow("new group") << "group" << false;
}

// The tables patch their rows in place when a plate change keeps them: the
// result must equal freshly built tables, and undo must bring back the
// opened tables, whichever path they took.
void tst_PlateEditor::tablesFollowEdits()
{
    QFETCH(QString, edit);
    auto test = makeScene();
    CPlates *plates = test->plateList();
    // C2 gets replicate number 9, so renumbering has a number to close up and changes the tables.
    plates->setReplicateGroup(1, CWellLocation(QStringLiteral("C2")), 9);
    // Models built on their own, with no page, proxies or views around them.
    SingleAnalytePlateTableModel single(test, 1, nullptr, CWellLocation::WholePlate);
    MultiAnalytePlateTableModel multi(1, test, CWellLocation::WholePlate);
    // The testers check every signal the models send as they patch their rows.
    QAbstractItemModelTester singleTester(&single, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester multiTester(&multi, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList singleOpened = cellsOf(single);
    const QStringList multiOpened = cellsOf(multi);
    QSignalSpy singleResets(&single, &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(&multi, &QAbstractItemModel::modelReset);

    const QList<int> ids = test->analyteList()->ids();
    const CWellLocation b3(QStringLiteral("B3"));
    const CWellLocation c3(QStringLiteral("C3"));
    // Each edit goes through the undo stack, so its undo can be checked below.
    if (edit == QLatin1String("sample id"))
        test->doCommand(new QSetSampleIdCommand(1, QStringLiteral("X-1"), c3, plates));
    else if (edit == QLatin1String("concentration"))
        test->doCommand(new QSetExpectedConcentrationCommand(1, 42.5, b3, plates, ids.at(1)));
    else if (edit == QLatin1String("dilution"))
        test->doCommand(new QSetDilutionFactorCommand(1, 8, c3, plates, ids.at(0)));
    else if (edit == QLatin1String("renumber"))
        test->doCommand(new QRenumberWellsCommand(1, plates));
    else if (edit == QLatin1String("regroup"))
        test->doCommand(new QGroupWellsCommand(1, QStringLiteral("Unk"), CGroupData::Unknown, wells({"C2"}),
                                               CReplicateData(), test, nullptr));
    else
        test->doCommand(new QGroupWellsCommand(1, QStringLiteral("Ctl"), CGroupData::Control, wells({"H1", "H2"}),
                                               CReplicateData(), test, nullptr));
    QCOMPARE(test->undoStack()->count(), 1);

    // Models built after the edit are the reference the patched models must equal.
    SingleAnalytePlateTableModel freshSingle(test, 1, nullptr, CWellLocation::WholePlate);
    MultiAnalytePlateTableModel freshMulti(1, test, CWellLocation::WholePlate);
    QCOMPARE(cellsOf(single), cellsOf(freshSingle));
    QCOMPARE(cellsOf(multi), cellsOf(freshMulti));
    // Every edit must change the single table, so the equality above proves the patching really
    // ran.
    QVERIFY(cellsOf(single) != singleOpened);
    QFETCH(bool, sameRows);
    // Edits that keep the rows must not reset; regrouping and a new group must reset both models.
    QCOMPARE(singleResets.isEmpty(), sameRows);
    QCOMPARE(multiResets.isEmpty(), sameRows);

    // Undo must bring back exactly the cells the models had before the edit.
    test->undoStack()->undo();
    QCOMPARE(cellsOf(single), singleOpened);
    QCOMPARE(cellsOf(multi), multiOpened);
}

// One edit announces itself with several signals of the plates manager; on
// the page each table and the map rebuild once for it: the table on show
// within the turn, the other one when it is shown.
void tst_PlateEditor::rebuildsPerEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("multi"); // the table on show
    // Three edits, each run with the single table shown and again with the multi table shown.
    for (const char *edit : {"group", "resize", "paste"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, single shown").arg(QLatin1String(edit)))) << edit << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, multi shown").arg(QLatin1String(edit)))) << edit << true;
    }
}

void tst_PlateEditor::rebuildsPerEdit()
{
    QFETCH(QString, edit);
    QFETCH(bool, multi);
    // 96 standards fill every well of the plate, so all edits below touch many rows.
    auto test = makeStandards(96, {QStringLiteral("IL-6")});
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    if (multi)
        host.page->switchToMultiAnalyteView();
    else
        host.page->switchToSingleAnalyteView();
    AbstractPlateTableModel *shown = tableModel(host.table(multi));
    AbstractPlateTableModel *hidden = tableModel(host.table(!multi));
    // Rebuilds are counted on the schedulers, resets on the map and the shown table.
    QSignalSpy shownRebuilds(shown->rebuildScheduler(), &RebuildScheduler::rebuilt);
    QSignalSpy hiddenRebuilds(hidden->rebuildScheduler(), &RebuildScheduler::rebuilt);
    QSignalSpy mapResets(host.map()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy shownResets(shown, &QAbstractItemModel::modelReset);

    if (edit == QLatin1String("group")) {
        // Two wells become an unknown group.
        test->doCommand(new QGroupWellsCommand(1, QStringLiteral("Unk"), CGroupData::Unknown, wells({"A1", "B1"}),
                                               CReplicateData(), test, nullptr));
    } else if (edit == QLatin1String("resize")) {
        // Growing to 384 wells changes the map from 8 rows to 16.
        test->doCommand(new QResizePlateCommand(1, CPlateData::Plate384, test->plateList()));
    } else {
        // 96 numbers down the shown table's first concentration cells;
        // the multi table's dilution rows are not editable and skipped.
        QStringList lines;
        // 96 numbers for the single table, one per line. The multi table needs 192 lines: a
        // dilution line after each concentration line.
        for (int i = 0; i < (multi ? 192 : 96); ++i)
            lines << QString::number(1000 + i);
        QTableView *table = host.table(multi);
        // Row 0 of the single table's concentration column, or column 5 of the multi table.
        // `pastedNumbers` checks these anchors lie on A1.
        const QModelIndex anchor = table->model()->index(0, multi ? 5 : SingleAnalytePlateTableModel::Concentration);
        table->setFocus();
        table->selectionModel()->setCurrentIndex(anchor, QItemSelectionModel::ClearAndSelect);
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        // The paste key on the table, so the table's own paste handles the block.
        QTest::keySequence(table, QKeySequence::Paste);
        QCOMPARE(test->undoStack()->text(0), QStringLiteral("Paste Well Data"));
    }
    QCOMPARE(test->undoStack()->count(), 1);
    // Nothing before the turn ends; then one rebuild of the shown table
    // and one reset of the map.
    QCOMPARE(shownRebuilds.count(), 0);
    QCoreApplication::processEvents();
    // One turn later: one rebuild of the shown table and one map reset, however many signals the
    // edit sent.
    QCOMPARE(shownRebuilds.count(), 1);
    QCOMPARE(mapResets.count(), 1);
    // The shown table may reset once or patch its rows without resetting.
    QVERIFY(shownResets.count() <= 1);
    // The hidden table waits until it is shown.
    QCOMPARE(hiddenRebuilds.count(), 0);
    if (multi)
        host.page->switchToSingleAnalyteView();
    else
        host.page->switchToMultiAnalyteView();
    // Showing the hidden table rebuilds it at once, without waiting for a turn.
    QCOMPARE(hiddenRebuilds.count(), 1);
    QCoreApplication::processEvents();
    // A further turn must not repeat any rebuild.
    QCOMPARE(shownRebuilds.count(), 1);
    QCOMPARE(hiddenRebuilds.count(), 1);
    QCOMPARE(mapResets.count(), 1);

    // What the tables show equals tables built afresh.
    SingleAnalytePlateTableModel freshSingle(test, 1, nullptr, CWellLocation::WholePlate);
    MultiAnalytePlateTableModel freshMulti(1, test, CWellLocation::WholePlate);
    QCOMPARE(cellsOf(*tableModel(host.table(false))), cellsOf(freshSingle));
    QCOMPARE(cellsOf(*tableModel(host.table(true))), cellsOf(freshMulti));
    // 16 rows after the resize, 8 otherwise.
    QCOMPARE(host.mapView()->model()->rowCount(), edit == QLatin1String("resize") ? 16 : 8);
}

// Between an edit and its turn a table answers from the rows it had: copies,
// whole and consistent; a flush or the turn brings the new ones. A hidden
// page rebuilds nothing until shown again.
void tst_PlateEditor::staleUntilTurn()
{
    // Three standards, A1 to A3, with one analyte: three single-table rows.
    auto test = makeStandards(3, {QStringLiteral("IL-6")});
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    host.page->switchToSingleAnalyteView();
    AbstractPlateTableModel *single = tableModel(host.table(false));
    // The tester checks the model stays consistent through the stale phase and the rebuild alike.
    QAbstractItemModelTester tester(single, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList before = cellsOf(*single);
    QCOMPARE(single->rowCount(), 3);

    // The reset removes every group from the document.
    test->doCommand(new QResetWellsCommand(1, wells({"A1", "A2", "A3"}), test, nullptr));
    QCOMPARE(test->plateList()->find(1)->groups().size(), 0);
    // Until its turn the model still answers with the rows it had.
    QCOMPARE(cellsOf(*single), before);
    // The plate size is unchanged, so the map keeps its 8 rows.
    QCOMPARE(host.mapView()->model()->rowCount(), 8);
    // A flush brings the new state at once: the three wells are gone.
    single->rebuildScheduler()->flush();
    QCOMPARE(single->rowCount(), 0);

    // Undo brings the groups back, but the table only shows them after the turn.
    test->undoStack()->undo();
    QCOMPARE(single->rowCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(cellsOf(*single), before);

    // A hidden window holds back all rebuilds, even across turns.
    host.window.hide();
    QSignalSpy rebuilds(single->rebuildScheduler(), &RebuildScheduler::rebuilt);
    // Two edits while hidden.
    test->doCommand(new QSetSampleIdCommand(1, QStringLiteral("S-9"), CWellLocation(QStringLiteral("A2")),
                                            test->plateList()));
    test->doCommand(new QSetSampleIdCommand(1, QStringLiteral("S-8"), CWellLocation(QStringLiteral("A3")),
                                            test->plateList()));
    QCoreApplication::processEvents();
    QCOMPARE(rebuilds.count(), 0);
    QCOMPARE(cellsOf(*single), before);
    // Showing the page again runs one rebuild for both edits together, and the result equals a
    // fresh model.
    QVERIFY(host.show());
    QCOMPARE(rebuilds.count(), 1);
    SingleAnalytePlateTableModel fresh(test, 1, nullptr, CWellLocation::WholePlate);
    QCOMPARE(cellsOf(*single), cellsOf(fresh));
}

// Pasted text is read as the number editor reads it, in the table's locale
// and then in C. A cell without a number leaves its well as it was; an empty
// cell is a cleared editor (0); the rest of the block is still one step, and
// one warning names the cells left out. Cells are listed as A1 IL-6, A1 TNF,
// A2 IL-6, ...; "keep" is the value before the paste.
void tst_PlateEditor::pastedNumbers_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("warning");

    // One case per behaviour; each is run on both tables below.
    struct Case
    {
        const char *name;
        const char *locale;
        QStringList cells;
        QStringList expected;
        QString warning;
    };
    // The warning's first line when one cell is refused; for several cells the line is in the
    // plural.
    const QString one = QStringLiteral("1 pasted cell held no number of 0 or more; its well keeps its value:\n");
    const QList<Case> cases = {
        {"numbers", "C", {"11", "12.5", "13", "0"}, {"11", "12.5", "13", "0"}, QString()},
        {"abc in a block", "C", {"11", "abc", "13", "14"}, {"11", "keep", "13", "14"}, one + "A1: abc"},
        {"N/A", "C", {"N/A", "12", "13", "14"}, {"keep", "12", "13", "14"}, one + "A1: N/A"},
        {"1,5 in C", "C", {"1,5", "2.5"}, {"keep", "2.5"}, one + "A1: 1,5"},
        {"1,5 in German, 2.5 read in C", "de_DE", {"1,5", "2.5", "1.000,5"}, {"1.5", "2.5", "1000.5"}, QString()},
        {"empty cells clear", "C", {"", "12", "", "14"}, {"0", "12", "0", "14"}, QString()},
        {"negative and nan", "C", {"-3", "nan", "7"}, {"keep", "keep", "7"},
         "2 pasted cells held no number of 0 or more; their wells keep their values:\nA1: -3\nA1: nan"},
        {"one bad cell alone", "C", {"x"}, {"keep"}, one + "A1: x"},
        {"twelve bad: ten named and a count", "C",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         {"keep", "keep", "keep", "keep", "keep", "keep", "keep", "keep", "keep", "keep", "keep", "keep"},
         "12 pasted cells held no number of 0 or more; their wells keep their values:\nA1: a\nA1: b\nA2: c\n"
         "A2: d\nA3: e\nA3: f\nA4: g\nA4: h\nA5: i\nA5: j\nand 2 more"},
    };
    for (const Case &c : cases) {
        for (bool multi : {false, true}) {
            // Each case becomes two rows, one per table.
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c.name),
                                                                  multi ? QStringLiteral("multi") : QStringLiteral("single"))))
                << multi << QString::fromLatin1(c.locale) << c.cells << c.expected << c.warning;
        }
    }
}

void tst_PlateEditor::pastedNumbers()
{
    QFETCH(bool, multi);
    QFETCH(QString, locale);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, expected);
    QFETCH(QString, warning);
    // Six standards with two analytes: A1 to A6, twelve cells. Well i holds 10 (i + 1) for IL-6
    // and one more for TNF.
    auto test = makeStandards(6, {QStringLiteral("IL-6"), QStringLiteral("TNF")});
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    if (multi)
        host.page->switchToMultiAnalyteView();
    else
        host.page->switchToSingleAnalyteView();
    QTableView *table = host.table(multi);
    // The table's locale is the first one tried when reading numbers.
    table->setLocale(QLocale(locale));
    TestSupport::ScriptedPrompts prompts;
    // A scripted answer is queued only when a warning box is expected; the prompts list records
    // what was asked.
    if (!warning.isEmpty())
        prompts.answerMessage(QMessageBox::Ok);
    const Snapshot before(*test);

    // The single table lists A1 IL-6, A1 TNF, A2 IL-6, ... down one column;
    // the multi table a well's analytes along its concentration row, with
    // the well's dilution row (not editable, skipped) between two wells.
    QString clipboard;
    if (multi) {
        QStringList lines;
        // The multi table takes a well's two analytes on one line, separated by a tab.
        for (int i = 0; i < cells.size(); i += 2)
            lines << cells.mid(i, 2).join(QLatin1Char('\t'));
        // An empty line between wells falls on the well's dilution row, which is not editable and
        // is skipped.
        clipboard = lines.join(QStringLiteral("\n\n"));
    } else {
        clipboard = cells.join(QLatin1Char('\n'));
    }
    const QModelIndex anchor = table->model()->index(0, multi ? 5 : SingleAnalytePlateTableModel::Concentration);
    // Both anchors must be A1's first concentration cell.
    QCOMPARE(anchor.data(CUserRoles::WellLocationRole).value<CWellLocation>(), CWellLocation(QStringLiteral("A1")));
    table->setFocus();
    // A click makes the anchor the current cell before the paste.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(anchor).center());
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keySequence(table, QKeySequence::Paste);

    const QList<int> ids = test->analyteList()->ids();
    bool changed = false;
    for (int k = 0; k < expected.size(); ++k) {
        // Cell k is well k / 2 and analyte k % 2. For example, k = 3 is A2's TNF, which held 10 *
        // 2 + 1 = 21 before the paste.
        const CWellLocation location(k / 2 / 12, k / 2 % 12, CWellLocation::WholePlate);
        const double now = wellOf(*test, 1, location.toString()).expectedConcentration(ids.at(k % 2));
        const double was = 10.0 * (k / 2 + 1) + k % 2;
        const double want = expected.at(k) == QLatin1String("keep") ? was : expected.at(k).toDouble();
        // Adding 1 lets `qFuzzyCompare` handle the cleared cells whose value is 0.
        QVERIFY2(qFuzzyCompare(1.0 + now, 1.0 + want),
                 qPrintable(QStringLiteral("cell %1: %2, expected %3").arg(k).arg(now).arg(want)));
        // Tracks whether any value really changed, which decides the expected number of steps.
        changed = changed || now != was;
    }
    // Cells past the block keep their values.
    if (expected.size() < 12)
        QCOMPARE(wellOf(*test, 1, QStringLiteral("A6")).expectedConcentration(ids.at(1)), 61.0);
    QCOMPARE(prompts.messageTexts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty()) {
        // The warning box is titled as the paste step and uses the warning icon.
        QCOMPARE(prompts.messageTitles(), QStringList{"Paste Well Data"});
        QCOMPARE(prompts.requests().first().icon, QMessageBox::Warning);
    }
    // One step for the block, none when nothing changed; never an audit
    // record for a paste.
    QCOMPARE(test->undoStack()->count(), changed ? 1 : 0);
    if (changed) {
        // A one-cell paste is recorded as an ordinary concentration change; a larger block as
        // "Paste Well Data".
        QCOMPARE(test->undoStack()->text(0), cells.size() == 1 ? QStringLiteral("Change Expected Concentration")
                                                               : QStringLiteral("Paste Well Data"));
        test->undoStack()->undo();
    }
    // For multi-cell blocks the trail must be unchanged after the undo.
    if (cells.size() > 1)
        QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
}

void tst_PlateEditor::renumberReplicates()
{
    auto test = m_environment->makeTest();
    test->analyteList()->add(QStringLiteral("IL-6"));
    CPlates *plates = test->plateList();
    plates->add();
    plates->changePlateSize(1, CPlateData::Plate96);
    // Three unknowns of one group with no replicate data from grouping; their numbers are set
    // below.
    plates->groupWells(1, wells({"A1", "A2", "A3"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("U"));
    // Numbers out of the plate's order: A1 7, A2 3, A3 3.
    plates->setReplicateGroup(1, CWellLocation(QStringLiteral("A1")), 7);
    plates->setReplicateGroup(1, CWellLocation(QStringLiteral("A2")), 3);
    plates->setReplicateGroup(1, CWellLocation(QStringLiteral("A3")), 3);
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    const Snapshot opened(*test);
    host.mapView()->setFocus();
    // Ctrl+Shift+R on the map runs the renumber action.
    host.key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Renumber Replicates"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), opened.trail.size() + 1);
    // Closed up from 1 in the order of the old numbers; wells that shared a
    // number still share one.
    QCOMPARE(wellOf(*test, 1, "A1").replicateGroup(), 2);
    QCOMPARE(wellOf(*test, 1, "A2").replicateGroup(), 1);
    QCOMPARE(wellOf(*test, 1, "A3").replicateGroup(), 1);
    // Undo restores the old numbers and removes the audit line.
    host.key(Qt::Key_Z);
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), opened.document), QString());
    QCOMPARE(TestSupport::trailText(*test->auditTrail()), opened.trail);
}

void tst_PlateEditor::selectWellsWithGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("standard") << "Std" << QStringList{"B2", "B3", "C2"};
    QTest::newRow("unknown") << "Unk" << QStringList{"C3"};
    // A name matching no group, including an empty one, leaves the earlier selection of A1.
    QTest::newRow("empty name") << "" << QStringList{"A1"};
    QTest::newRow("no such group") << "Nope" << QStringList{"A1"};
    // H12 is grouped as Blank under the name "Blank"; selecting by that name leaves A1 selected
    // too.
    QTest::newRow("blank group") << "Blank" << QStringList{"A1"};
}

void tst_PlateEditor::selectWellsWithGroup()
{
    QFETCH(QString, group);
    auto test = makeScene();
    // A blank-type group, so the "Blank" case has a group of that name on the plate.
    test->plateList()->groupWells(1, wells({"H12"}), CGroupData::Blank, CReplicateData(), QStringLiteral("Blank"));
    Host host(test, 1, CWellLocation::WholePlate);
    QVERIFY(host.show());
    // A1 is selected and focus moved away, so the call's effect on selection and focus shows.
    host.click(0, 0);
    host.filterBox->setFocus();
    host.page->selectWellsWithGroup(group);
    QStringList selected;
    for (const CWellLocation &location : host.map()->selectedLocations())
        selected << location.toString();
    std::sort(selected.begin(), selected.end());
    QTEST(selected, "selected");
    // The map takes focus only when the call changed the selection.
    QCOMPARE(host.map()->hasFocus(), selected != QStringList{"A1"});
}

void tst_PlateEditor::optionsPanelBinding()
{
    auto test = makeScene();
    Host first(test, 1, CWellLocation::WholePlate);
    // Two pages on the same plate; the second one's window is shown and active.
    Host second(test, 1, CWellLocation::WholePlate);
    QVERIFY(second.show());
    QGroupOptionsWidget options;
    auto *rows = options.findChild<QSlider *>(QStringLiteral("m_rowSkipSlider"));
    auto *columns = options.findChild<QSlider *>(QStringLiteral("m_colSkipSlider"));
    auto *append = options.findChild<QRadioButton *>(QStringLiteral("m_appendGroupButton"));
    // The map view's skips as (column skip, row skip).
    auto skips = [](const Host &host) {
        auto *view = static_cast<QPlateTableView *>(host.mapView());
        return QPoint(view->columnSkip(), view->rowSkip());
    };

    // Bound while the sliders stand at 2 and 1: the page starts with them.
    rows->setValue(2);
    columns->setValue(1);
    options.setPlateWidget(first.page);
    QCOMPARE(skips(first), QPoint(1, 2));
    // After binding, slider moves reach the page at once.
    rows->setValue(3);
    QCOMPARE(skips(first), QPoint(1, 3));

    // A second binding leaves the first page alone.
    options.setPlateWidget(second.page);
    QCOMPARE(skips(second), QPoint(1, 3));
    rows->setValue(0);
    columns->setValue(4);
    QCOMPARE(skips(second), QPoint(4, 0));
    QCOMPARE(skips(first), QPoint(1, 3));

    // "Append to last group" reaches the page's map: the next standard
    // joins the last one instead of proposing a new name.
    columns->setValue(0);
    second.click(0, 0);
    second.key(Qt::Key_D);
    // The map keeps this dialog object, so the same pointer is waited on again further down.
    auto *dialog = second.map()->findChild<EditReplicatesDialog *>();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The name the dialog proposes for a new group.
    const QString name = dialog->groupName();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Create Group"));
    QCOMPARE(wellOf(*test, 1, "A1").group().name(), name);
    // Checking "append" through a click, as a user would.
    append->click();
    QVERIFY(append->isChecked());
    // The click may have moved activation, so the page's window is made active again before its
    // keys are used.
    second.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&second.window));
    // Map row 1, column 0 is B1.
    second.click(1, 0);
    second.key(Qt::Key_D);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // With append on, the dialog proposes the last group's name instead of a new one.
    QCOMPARE(dialog->groupName(), name);
    // Rejecting leaves the document with the one step it had.
    dialog->reject();
}

void tst_PlateEditor::numberEditCommitsOnce_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("commands");

    QTest::newRow("single, Return") << false << "Return" << 1;
    QTest::newRow("multi, Return") << true << "Return" << 1;
    QTest::newRow("single, Enter") << false << "Enter" << 1;
    QTest::newRow("single, Tab") << false << "Tab" << 1;
    QTest::newRow("multi, focus to the map") << true << "click" << 1;
    // Escape closes the editor without committing, so no step is expected.
    QTest::newRow("single, Escape") << false << "Escape" << 0;
}

void tst_PlateEditor::numberEditCommitsOnce()
{
    // A second commit of a closed editor makes the view warn.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("editor that does not belong to this view")));
    QFETCH(bool, multi);
    QFETCH(QString, ending);
    auto test = makeScene();
    Host host(test, 1, CWellLocation::WholePlate);
    if (multi)
        host.page->switchToMultiAnalyteView();
    else
        host.page->switchToSingleAnalyteView();
    QVERIFY(host.show());
    QTableView *table = host.table(multi);
    QAbstractItemModel *model = table->model();
    // B2, a standard: its concentration for "TNF".
    const QModelIndex cell =
        tnfCell(model, multi, CWellLocation(QStringLiteral("B2")), QStringLiteral("Expected Concentration"));
    QVERIFY(cell.isValid());
    const Snapshot before(*test);

    // The first click makes the cell current, and the double click then opens its editor.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(cell).center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(cell).center());
    // The editor is the line edit that took focus, placed on the table's viewport.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), table->viewport());
    // Selecting all means the typed text replaces the shown value.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("125"));
    if (ending == QLatin1String("Return"))
        QTest::keyClick(editor, Qt::Key_Return);
    else if (ending == QLatin1String("Enter"))
        QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    else if (ending == QLatin1String("Tab"))
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (ending == QLatin1String("Escape"))
        QTest::keyClick(editor, Qt::Key_Escape);
    else
        host.click(0, 0);
    // Waits until the viewport no longer has the editor as a direct child.
    QTRY_VERIFY(!table->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly));
    // Let any queued commit of the same editor arrive.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QFETCH(int, commands);
    QCOMPARE(test->undoStack()->count(), commands);
    // Each committed edit adds exactly one audit line.
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), before.trail.size() + commands);
    // The second id is TNF, as `makeScene` adds it.
    const int tnf = test->analyteList()->ids().at(1);
    const CWellData b2 = wellOf(*test, 1, "B2");
    if (commands == 0) {
        QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
        return;
    }
    // The one step sets TNF's concentration for B2 to the typed 125.
    QCOMPARE(test->undoStack()->text(0), QStringLiteral("Change Expected Concentration"));
    QCOMPARE(b2.expectedConcentration(tnf), 125.0);
    test->undoStack()->undo();
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
}

void tst_PlateEditor::numberEditorClosedUnchanged_data()
{
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("well");
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<QString>("ending"); // "Return" or "focus" (a click on the plate map)
    QTest::addColumn<QString>("typed");  // empty: the editor is closed as it opened

    for (bool multi : {false, true}) {
        // B2 is edited for its concentration and C3 for its dilution; `tnfCell` finds both by
        // statistic name.
        for (const char *cell : {"B2 Expected Concentration", "C3 Dilution Factor"}) {
            // The first two characters are the well and the text after the space is the statistic.
            const QString well = QString::fromLatin1(cell).left(2);
            const QString statistic = QString::fromLatin1(cell).mid(3);
            for (const char *ending : {"Return", "focus"}) {
                // An empty text means nothing is typed before closing.
                for (const char *typed : {"", "125"}) {
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2 %3, %4%5")
                                                 .arg(multi ? QStringLiteral("multi") : QStringLiteral("single"),
                                                      well, statistic, QLatin1String(ending),
                                                      *typed ? QStringLiteral(", typed") : QString())))
                        << multi << well << statistic << QString::fromLatin1(ending) << QString::fromLatin1(typed);
                }
            }
        }
    }
}

// An editor shows the stored number at the column's edit precision; opened
// and closed without typing it must leave the number to the last bit, with
// nothing to undo and the test not modified.
void tst_PlateEditor::numberEditorClosedUnchanged()
{
    QFETCH(bool, multi);
    QFETCH(QString, well);
    QFETCH(QString, statistic);
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    // Concentration rows set and read the concentration; the others the dilution factor.
    const bool concentration = statistic == QLatin1String("Expected Concentration");
    auto test = makeScene();
    const int tnf = test->analyteList()->ids().at(1);
    const CWellLocation location(well);
    // As an xPONENT export gives them: more digits than the tables show.
    const double old = concentration ? 0.10528564453125 : 21.2962963;
    if (concentration)
        test->plateList()->setExpectedConcentration(1, location, old, tnf);
    else
        test->plateList()->setDilutionFactor(1, location, old, tnf);
    // Reads the stored value afresh from the document each time it is called.
    const auto stored = [&] {
        const CWellData data = wellOf(*test, 1, well);
        return concentration ? data.expectedConcentration(tnf) : data.dilutionFactor(tnf);
    };
    QCOMPARE(stored(), old);
    // Values set straight on the plate list leave the test unmodified, so any change further on
    // comes from the editor.
    QVERIFY(!test->hasUnsavedChanges());

    Host host(test, 1, CWellLocation::WholePlate);
    if (multi)
        host.page->switchToMultiAnalyteView();
    else
        host.page->switchToSingleAnalyteView();
    QVERIFY(host.show());
    QTableView *table = host.table(multi);
    QAbstractItemModel *model = table->model();
    const QModelIndex cell = tnfCell(model, multi, location, statistic);
    QVERIFY(cell.isValid());
    // The cell must be editable, or the double click would open no editor.
    QVERIFY(model->flags(cell) & Qt::ItemIsEditable);
    const Snapshot before(*test);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(cell).center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(cell).center());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The editor's text is the number rounded: written back, it would change it.
    QVERIFY2(QLocale::c().toDouble(editor->text()) != old, qPrintable(editor->text()));
    // With text typed, the closing commits 125 as one step.
    if (!typed.isEmpty()) {
        editor->selectAll();
        QTest::keyClicks(editor, typed);
    }
    if (ending == QLatin1String("Return"))
        QTest::keyClick(editor, Qt::Key_Return);
    else
        host.click(0, 0);
    // The same wait and late-commit turns as in `numberEditCommitsOnce`.
    QTRY_VERIFY(!table->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    if (typed.isEmpty()) {
        // Nor does the model make a command of the value it holds.
        QVERIFY(tnfCell(model, multi, location, statistic).isValid());
        // Setting the value the well already holds must not make a command.
        QVERIFY(!model->setData(tnfCell(model, multi, location, statistic), old, Qt::EditRole));
        QCOMPARE(stored(), old);
        // The value must match to the last bit, not only compare equal.
        QCOMPARE(bitsOf(stored()), bitsOf(old));
        QCOMPARE(test->undoStack()->count(), before.commands);
        QCOMPARE(TestSupport::trailText(*test->auditTrail()), before.trail);
        // Nothing at all may mark the test modified when the editor was closed as it opened.
        QVERIFY(!test->hasUnsavedChanges());
        QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
        return;
    }
    QCOMPARE(stored(), 125.0);
    QCOMPARE(test->undoStack()->count(), before.commands + 1);
    // The step's text depends on which statistic was edited.
    QCOMPARE(test->undoStack()->text(0), concentration ? QStringLiteral("Change Expected Concentration")
                                                       : QStringLiteral("Change Dilution Factor"));
    QCOMPARE(TestSupport::trailText(*test->auditTrail()).size(), before.trail.size() + 1);
    QVERIFY(test->hasUnsavedChanges());
    // Undo restores the exact old bits and the unmodified state.
    test->undoStack()->undo();
    QCOMPARE(stored(), old);
    QCOMPARE(bitsOf(stored()), bitsOf(old));
    QVERIFY(!test->hasUnsavedChanges());
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(*test), before.document), QString());
}

QUORIN_TEST_SUITE(tst_PlateEditor)

#include "tst_plateeditor.moc"
