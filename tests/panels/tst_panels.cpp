// The page layout widgets: collapsible sections and the side panel that
// stacks them, the splitter toggles and the navigation bar; the column
// chooser and the frozen-column table.

#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ColumnSetting.h"
#include "ExpandedTreeNodeWatcher.h"
#include "FakeSecurityPolicy.h"
#include "FileNameUtilities.h"
#include "FrozenColumnTableView.h"
#include "HeaderViewInfo.h"
#include "ImportedNames.h"
#include "InfoItem.h"
#include "NavigationBarWidget.h"
#include "OutsideText.h"
#include "QCollapsibleWidget.h"
#include "QCollapsibleWidgetButton.h"
#include "QSidePanelWidget.h"
#include "QShowHideColumnWidget.h"
#include "QSplitterController.h"
#include "QuorinResources.h"
#include "TestEnvironment.h"
#include "ViewInput.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Returns the section's child frame named "frame". Tests read its visibility as the on-screen
// state of the section body, which can differ from isExpanded(). findChild returns null when no
// child has that name.
QFrame *contentFrame(const QCollapsibleWidget *section)
{
    return section->findChild<QFrame *>(QStringLiteral("frame"));
}

// Finds the panel's layout named "verticalLayout", the one whose per-item stretch factors the
// side-panel test reads for each section.
QVBoxLayout *sectionLayout(const QSidePanelWidget &panel)
{
    return panel.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
}

// Stretch factor that the panel's section layout holds for the given section.
int stretchOf(const QSidePanelWidget &panel, QWidget *section)
{
    QVBoxLayout *layout = sectionLayout(panel);
    // indexOf gives the section's position in the layout and stretch reads the factor at that
    // position. For a widget not in the layout, indexOf yields -1 and QBoxLayout::stretch returns
    // -1 for an index out of range.
    return layout->stretch(layout->indexOf(section));
}

// A tree whose rows are rebuilt inside one model reset, as the results
// trees are: every top-level row has a child, so it can be expanded.
class ResettingTree : public QStandardItemModel
{
public:
    // Replaces all rows inside one model reset. Each top-level row gets one child, so the view can
    // expand it, and a second column holding "x", so a row hash over all columns sees two cells.
    void rebuild(const QStringList &rows)
    {
        beginResetModel();
        {
            // Signals are blocked only while the rows are built, so clear() and appendRow emit
            // nothing. Views and the watcher see just the outer reset pair. The blocker's scope
            // closes before endResetModel, so modelReset does reach them.
            const QSignalBlocker quiet(this);
            clear();
            for (const QString &row : rows) {
                auto *item = new QStandardItem(row);
                item->appendRow(new QStandardItem(row + QStringLiteral(" child")));
                appendRow({item, new QStandardItem(QStringLiteral("x"))});
            }
        }
        endResetModel();
    }
};

// Rows of the view's top-level model whose column-0 index is expanded, in ascending order. Child
// rows are not checked.
QList<int> expandedRows(const QTreeView &view)
{
    QList<int> rows;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        if (view.isExpanded(view.model()->index(row, 0)))
            rows << row;
    }
    return rows;
}


// Header labels of the single-analyte table, in model order. Tests index it by logical column:
// Flag 0, Plate 1, Well ID 2, RP/sec 3, Exclude 4. restoreDefault maps a sort section back to a
// label through it.
const QStringList COLUMNS = {"Flag", "Plate", "Well ID", "RP/sec", "Exclude"};
// Key the chooser stores its default layout under. restoreDefault saves a layout under this key
// before the page is built.
const QString TABLE_KEY = QStringLiteral("RawDataVordane");

// Texts of the chooser list's rows from top to bottom. Tests compare this with headerOrder to see
// that the list follows the header.
QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Only rows that are fully Unchecked count. A PartiallyChecked row is left out, matching the
// chooser, which shows such a column.
QStringList uncheckedTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Unchecked)
            texts << list->item(row)->text();
    }
    return texts;
}

// The column labels as the header shows them, left to right, hidden ones
// included.
QStringList headerOrder(const QHeaderView *header)
{
    QStringList labels;
    // headerData is keyed by logical section, so each visual position is first mapped to its
    // logical column. After moveSection(3, 0) on COLUMNS, visual 0 maps to logical 3 and reads
    // "RP/sec".
    for (int visual = 0; visual < header->count(); ++visual)
        labels << header->model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
    return labels;
}

// Walks logical indexes, so the result is in model order whatever the display order. After hiding
// RP/sec and then Plate, it gives {"Plate", "RP/sec"}.
QStringList hiddenColumns(const QHeaderView *header)
{
    QStringList labels;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            labels << header->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return labels;
}

// A page's two tables side by side with the chooser, as a side panel holds
// it; the single-analyte table is current.
class ChooserPage
{
public:
    // Builds the window in an order the chooser depends on. Both views get their models before the
    // chooser is given them, and canSaveDefault is set before switchToSingleAnalyteView. The
    // chooser lists nothing and applies that flag only at a view switch. The single model has zero
    // rows and one column per label; the multi model has three fixed labels.
    ChooserPage(QSharedPointer<CTest> test, const QStringList &columns = COLUMNS, bool canSaveDefault = true)
        : single(0, int(columns.size()))
        , multi(0, 3)
    {
        single.setHorizontalHeaderLabels(columns);
        multi.setHorizontalHeaderLabels({"Analyte", "IL-6", "TNF"});
        auto *layout = new QHBoxLayout(&window);
        singleView = new QTableView;
        multiView = new QTableView;
        // Sorting and movable sections on both headers, so sort indicators can be set and sections
        // dragged in either view.
        for (QTableView *view : {singleView, multiView}) {
            view->setSortingEnabled(true);
            view->horizontalHeader()->setSectionsMovable(true);
            layout->addWidget(view);
        }
        singleView->setModel(&single);
        multiView->setModel(&multi);
        // The chooser starts without a parent. addWidget reparents it into the window, which then
        // owns it along with both views.
        chooser = new QShowHideColumnWidget(TABLE_KEY, test, {});
        layout->addWidget(chooser);
        chooser->setSingleAnalyteView(singleView);
        chooser->setMultiAnalyteView(multiView);
        chooser->setCanSaveDefault(canSaveDefault);
        // Makes the single-analyte view current, which fills the list from its header.
        chooser->switchToSingleAnalyteView();
        // The chooser's own list widget, looked up by object name, so tests can read its rows and
        // click its check boxes directly.
        list = chooser->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
        window.resize(1000, 400);
    }

    // Returns whether the window got exposed. Callers check it before mouse input, because clicks
    // aimed at positions need laid-out, shown widgets.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Header of the single-analyte view, the view made current by the constructor.
    QHeaderView *header() const { return singleView->horizontalHeader(); }
    // Finds one of the chooser's tool buttons by object name, for example "m_defaultButton".
    // Returns null if no button has that name.
    QToolButton *button(const char *name) const
    {
        return chooser->findChild<QToolButton *>(QString::fromLatin1(name));
    }

    // The models are declared before window. Members are destroyed in reverse order, so the window
    // and the views it owns go first and never outlive the models they show.
    QStandardItemModel single;
    QStandardItemModel multi;
    QWidget window;
    // Owned by window through the layout; these pointers only give access.
    QTableView *singleView;
    QTableView *multiView;
    QShowHideColumnWidget *chooser;
    QListWidget *list;
};

// Drags a header section by the mouse onto another section's place.
void dragSection(QHeaderView *header, int fromVisual, int toVisual)
{
    // Mouse events go to the header's viewport, whose coordinates sectionViewportPosition uses.
    QWidget *viewport = header->viewport();
    const int y = header->height() / 2;
    // sectionViewportPosition and sectionSize take logical indexes, so both visual positions are
    // mapped first.
    const int moving = header->logicalIndex(fromVisual);
    const int target = header->logicalIndex(toVisual);
    // The press lands in the middle of the moving section. If every section were 100 px wide and
    // unscrolled, dragging visual 0 would start at x = 50.
    const QPoint start(header->sectionViewportPosition(moving) + header->sectionSize(moving) / 2, y);
    // Past the middle of the target section, from the side the drag comes.
    const int x = toVisual > fromVisual ? header->sectionViewportPosition(target) + header->sectionSize(target) - 4
                                        : header->sectionViewportPosition(target) + 4;
    // Press, a halfway move, a final move and release are sent as separate events, so the header
    // sees a press, motion and a release at the target, as a real drag would give it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, QPoint((start.x() + x) / 2, y));
    QTest::mouseMove(viewport, QPoint(x, y));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x, y));
}

// Moves the rows as the list's own internal-move drop does: each selected
// row on its own, in list order, inserted one after the other at the drop
// row. (The offscreen platform ends every drag at once without a drop, so
// a drag cannot be made with the mouse here.)
void dropListRows(QListWidget *list, const QList<int> &rows, int dropRow)
{
    // Persistent indexes follow their rows while earlier moves shift positions, so each row's
    // current place is read just before it moves.
    QList<QPersistentModelIndex> moving;
    for (int row : rows)
        moving << QPersistentModelIndex(list->model()->index(row, 0));
    // to is the insertion row. After each move it points just below the row that was moved, so
    // later rows land after it in list order. For rows {0, 1} dropped at 4 on COLUMNS, Flag goes
    // to 4, giving Plate, Well ID, RP/sec, Flag, Exclude. Then Plate goes to 4, giving Well ID,
    // RP/sec, Flag, Plate, Exclude.
    int to = dropRow;
    for (const QPersistentModelIndex &index : std::as_const(moving)) {
        // A move to the row's own place or just below it changes nothing, so it is skipped rather
        // than asked of moveRow.
        if (to != index.row() && to != index.row() + 1)
            QVERIFY(list->model()->moveRow(QModelIndex(), index.row(), QModelIndex(), to));
        to = index.row() + 1;
    }
}

// Click point for a row's check indicator, used as a position on the list's viewport.
QPoint checkBoxOf(const QListWidget *list, int row)
{
    return TestSupport::checkBoxCenter(list, list->model()->index(row, 0));
}

// Builds a stored layout keyed by label from (label, visual, hidden, sort) tuples. A sort below 0
// means no sort indicator; otherwise it is taken as Qt::SortOrder, 0 ascending and 1 descending.
// So {"RP/sec", 0, false, 1} gives visual 0, shown, sorted descending.
QMap<QString, ColumnSetting> layout(const QList<std::tuple<QString, int, bool, int>> &columns)
{
    QMap<QString, ColumnSetting> map;
    for (const auto &[label, visual, hidden, sort] : columns) {
        ColumnSetting setting;
        setting.setVisualIndex(visual);
        setting.setHidden(hidden);
        setting.setHasSortIndicator(sort >= 0);
        if (sort >= 0)
            setting.setSortOrder(Qt::SortOrder(sort));
        // QMap::insert replaces, so a label given twice keeps its last tuple.
        map.insert(label, setting);
    }
    return map;
}

} // namespace

// QtTest runs the private slots in declaration order. initTestCase comes first, and each name_data
// slot supplies the rows for the slot name.
class tst_Panels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sectionToggles();
    void releaseOutsideStillToggles_data();
    void releaseOutsideStillToggles();
    void headerButtonLook();
    void sidePanelStretches();
    void splitterToggles_data();
    void splitterToggles();
    void navigationHighlight();
    void headerViewInfo_data();
    void headerViewInfo();
    void watcherRestores_data();
    void watcherRestores();
    void watcherHashKeys();
    void nextAvailableUrl_data();
    void nextAvailableUrl();
    void changeExtension_data();
    void changeExtension();
    void displayCut_data();
    void displayCut();
    void writableNames_data();
    void writableNames();
    void writableTexts_data();
    void writableTexts();
    void namesWrittenAlike_data();
    void namesWrittenAlike();
    void manyNamesWrittenAlike();
    void headerItemsMadeWritable();

    void chooserListsColumns();
    void headerDragMovesListRow_data();
    void headerDragMovesListRow();
    void listDropMovesColumns_data();
    void listDropMovesColumns();
    void listRangeMovesColumns_data();
    void listRangeMovesColumns();
    void checkBoxesHideAndShow();
    void moveButtons_data();
    void moveButtons();
    void makeDefaultIsReadBack();
    void restoreDefault_data();
    void restoreDefault();
    void resetLayout_data();
    void resetLayout();
    void defaultButtonsFollowView_data();
    void defaultButtonsFollowView();
    void frozenColumnsMirrored();
    void frozenViewSharesScrollAndSort();
    void frozenMoveLeftShowsCell();

private:
    // Delegates to the environment, so it can be used only after initTestCase has created it.
    QSharedPointer<CTest> makeTest() const;

    // Created once in initTestCase and kept for every test; makeDefaultIsReadBack also uses its
    // sandbox.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

// Resources are registered before any widget loads ":/resources" images.
void tst_Panels::initTestCase()
{
    initQuorinResources();
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // A failed check in initTestCase stops the run, so no test runs without a valid environment.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

QSharedPointer<CTest> tst_Panels::makeTest() const
{
    return m_environment->makeTest();
}

// A section starts expanded. A click on its button flips both the expanded flag and the body's
// visibility, swaps the arrow in the button's style sheet and emits one of expanded or collapsed.
void tst_Panels::sectionToggles()
{
    QCollapsibleWidget section(QStringLiteral("Plates"), QIcon());
    auto *content = new QLabel(QStringLiteral("content"));
    section.addWidget(content);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QSignalSpy expanded(&section, &QCollapsibleWidget::expanded);
    QSignalSpy collapsed(&section, &QCollapsibleWidget::collapsed);
    // Text and tool tip both carry the title given to the constructor.
    QCollapsibleWidgetButton *button = section.button();
    QCOMPARE(button->text(), QStringLiteral("Plates"));
    QCOMPARE(button->toolTip(), QStringLiteral("Plates"));
    QVERIFY(section.isExpanded());
    QVERIFY(content->isVisible());

    // First click collapses. The frame and the content inside it are hidden and the sheet names
    // the up arrow.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!section.isExpanded());
    QVERIFY(!contentFrame(&section)->isVisible());
    QVERIFY(!content->isVisible());
    QVERIFY(button->styleSheet().contains(QLatin1String("bullet_arrow_up.png")));
    QVERIFY(!button->styleSheet().contains(QLatin1String("bullet_arrow_down_blue")));
    QCOMPARE(collapsed.count(), 1);
    QCOMPARE(expanded.count(), 0);

    // Second click expands again and the sheet switches to the blue down arrow.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(section.isExpanded());
    QVERIFY(content->isVisible());
    QVERIFY(button->styleSheet().contains(QLatin1String("bullet_arrow_down_blue.png")));
    QCOMPARE(expanded.count(), 1);

    // setState moves the flag; expand()/collapse() only show and hide.
    section.collapse();
    // collapse() hid the frame but left the flag set, so isExpanded still reports true.
    QVERIFY(section.isExpanded());
    QVERIFY(!contentFrame(&section)->isVisible());
    // setState changes only the flag. expand() then shows the frame while the flag stays false.
    section.setState(false);
    QVERIFY(!section.isExpanded());
    section.expand();
    QVERIFY(contentFrame(&section)->isVisible());
    QVERIFY(!section.isExpanded());
}

// The button toggles on release only after a press on it. Where the release lands does not matter,
// and a release with no press before it does nothing.
void tst_Panels::releaseOutsideStillToggles_data()
{
    QTest::addColumn<bool>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("toggles");
    QTest::newRow("press, release on it") << true << QPoint(5, 5) << 1;
    // (900, 700) lies far outside the button; the release still toggles.
    QTest::newRow("press, release far outside") << true << QPoint(900, 700) << 1;
    // Without a press the release is ignored: no toggle and the section stays expanded.
    QTest::newRow("release without press") << false << QPoint(5, 5) << 0;
}

// Each row starts from a fresh, expanded section and counts its own buttonClicked and
// QToolButton::clicked signals.
void tst_Panels::releaseOutsideStillToggles()
{
    QFETCH(bool, press);
    QFETCH(QPoint, release);
    QFETCH(int, toggles);
    QCollapsibleWidget section(QStringLiteral("Experiments"), QIcon());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QSignalSpy clicked(section.button(), &QCollapsibleWidgetButton::buttonClicked);
    // QToolButton::clicked stays at 0 in every row, so a toggle is reported through buttonClicked
    // only.
    QSignalSpy plainClicks(section.button(), &QToolButton::clicked);
    if (press)
        QTest::mousePress(section.button(), Qt::LeftButton, {}, QPoint(5, 5));
    // Even right after the press, the button is not drawn as down.
    QVERIFY(!section.button()->isDown());
    QTest::mouseRelease(section.button(), Qt::LeftButton, {}, release);
    QCOMPARE(clicked.count(), toggles);
    QCOMPARE(plainClicks.count(), 0);
    // The section starts expanded, so one toggle leaves it collapsed and none leaves it expanded:
    // isExpanded equals toggles == 0.
    QCOMPARE(section.isExpanded(), toggles == 0);
    // A second release does nothing.
    QTest::mouseRelease(section.button(), Qt::LeftButton, {}, release);
    QCOMPARE(clicked.count(), toggles);
}

void tst_Panels::headerButtonLook()
{
    QCollapsibleWidgetButton button(QStringLiteral("Table Columns"), QIcon(QStringLiteral(":/resources/Edit Column-48.png")));
    // Fixed look of a section header button: 25 px minimum height, bold 10 pt font, menu-button
    // popup mode and text beside the icon.
    QCOMPARE(button.minimumHeight(), 25);
    QCOMPARE(button.font().pointSize(), 10);
    QVERIFY(button.font().bold());
    QCOMPARE(button.popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(!button.icon().isNull());
    // Both arrows the style sheet names are in the resources.
    QVERIFY(!QIcon(QStringLiteral(":/resources/bullet_arrow_down_blue.png")).pixmap(16).isNull());
    QVERIFY(!QIcon(QStringLiteral(":/resources/bullet_arrow_up.png")).pixmap(16).isNull());
    // Collapsing twice, then expanding, gives the starting sheet back.
    const QString start = button.styleSheet();
    // collapse() twice followed by expand() must leave the same sheet as before, so repeated calls
    // do not pile up style rules.
    button.collapse();
    button.collapse();
    button.expand();
    QCOMPARE(button.styleSheet(), start);
    // The painter draws without the text in the style option (no crash at
    // a width below the minimum).
    button.resize(10, 25);
    // grab() paints the button at 10 px wide, below its minimum width, and must still give a
    // pixmap.
    QVERIFY(!button.grab().isNull());
}

// Each section keeps its stretch only while expanded. A collapsed section gets stretch 0, and item
// 0 of the main layout gets stretch 1 while a section is expanded.
void tst_Panels::sidePanelStretches()
{
    QSidePanelWidget panel;
    auto *first = new QLabel(QStringLiteral("one"));
    auto *second = new QLabel(QStringLiteral("two"));
    auto *third = new QLabel(QStringLiteral("three"));
    panel.addSidePanelWidget(first, QStringLiteral("One"), QIcon(), 1);
    panel.addSidePanelWidget(second, QStringLiteral("Two"), QIcon(), 3);
    panel.addSidePanelWidget(third, QStringLiteral("Three"), QIcon(), 0);
    panel.resize(266, 606);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<QCollapsibleWidget *> sections = panel.sections();
    QCOMPARE(sections.size(), 3);
    // The content sits two parent levels below its section.
    QCOMPARE(first->parentWidget()->parentWidget(), sections.at(0));
    QCOMPARE(sections.at(1)->button()->text(), QStringLiteral("Two"));
    QCOMPARE(stretchOf(panel, sections.at(0)), 1);
    QCOMPARE(stretchOf(panel, sections.at(1)), 3);
    QCOMPARE(stretchOf(panel, sections.at(2)), 0);

    auto *main = panel.findChild<QVBoxLayout *>(QStringLiteral("mainLayout"));
    // Collapses all three sections in turn.
    for (QCollapsibleWidget *section : sections)
        QTest::mouseClick(section->button(), Qt::LeftButton);
    for (QCollapsibleWidget *section : sections)
        QCOMPARE(stretchOf(panel, section), 0);
    // With every section collapsed, item 0 of the main layout has stretch 0 as well.
    QCOMPARE(main->stretch(0), 0);

    // Expanding the second section brings back its stretch of 3 and sets item 0 of the main layout
    // to 1.
    QTest::mouseClick(sections.at(1)->button(), Qt::LeftButton);
    QCOMPARE(stretchOf(panel, sections.at(1)), 3);
    QCOMPARE(stretchOf(panel, sections.at(0)), 0);
    QCOMPARE(main->stretch(0), 1);
    // The expanded section takes the height the collapsed ones gave up.
    QTRY_VERIFY(sections.at(1)->height() > sections.at(0)->height());
    // Expanding the first section brings back its stretch of 1.
    QTest::mouseClick(sections.at(0)->button(), Qt::LeftButton);
    QCOMPARE(stretchOf(panel, sections.at(0)), 1);
    // The second section collapses while the first stays expanded, so item 0 of the main layout
    // keeps stretch 1.
    QTest::mouseClick(sections.at(1)->button(), Qt::LeftButton);
    QCOMPARE(main->stretch(0), 1);
}

// Each row names a controller slot, the splitter it acts on (vertical or horizontal) and the
// widget index it hides: 0 for left and top, 1 for right and bottom.
void tst_Panels::splitterToggles_data()
{
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("index");
    QTest::newRow("left") << "toggleLeftPanelCollapsed" << false << 0;
    QTest::newRow("right") << "toggleRightPanelCollapsed" << false << 1;
    QTest::newRow("top") << "toggleTopPanelCollapsed" << true << 0;
    QTest::newRow("bottom") << "toggleBottomPanelCollapsed" << true << 1;
}

void tst_Panels::splitterToggles()
{
    QFETCH(QString, toggle);
    QFETCH(bool, vertical);
    QFETCH(int, index);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *horizontal = new QSplitter(Qt::Horizontal);
    auto *upright = new QSplitter(Qt::Vertical);
    for (QSplitter *splitter : {horizontal, upright}) {
        splitter->addWidget(new QLabel(QStringLiteral("a")));
        splitter->addWidget(new QLabel(QStringLiteral("b")));
        layout->addWidget(splitter);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSplitterController controller;
    // Without splitters every toggle does nothing.
    QVERIFY(QMetaObject::invokeMethod(&controller, toggle.toLatin1().constData()));
    // The splitters are set only after the first call, so that call ran with none set.
    controller.setHorizontalSplitter(horizontal);
    controller.setVerticalSplitter(upright);
    QSplitter *target = vertical ? upright : horizontal;
    QSplitter *other = vertical ? horizontal : upright;
    QVERIFY(QMetaObject::invokeMethod(&controller, toggle.toLatin1().constData()));
    // Only the chosen widget is hidden. Its sibling and both widgets of the other splitter stay
    // visible.
    QVERIFY(!target->widget(index)->isVisible());
    QVERIFY(target->widget(1 - index)->isVisible());
    QVERIFY(other->widget(0)->isVisible() && other->widget(1)->isVisible());
    // A second call shows the widget again.
    QVERIFY(QMetaObject::invokeMethod(&controller, toggle.toLatin1().constData()));
    QVERIFY(target->widget(index)->isVisible());
    // An index without a widget is ignored.
    controller.togglePanelCollapsed(target, 5);
    // A null splitter is ignored too; these lines pass if they return normally.
    controller.togglePanelCollapsed(nullptr, 0);
}

void tst_Panels::navigationHighlight()
{
    NavigationBarWidget bar;
    QAction analysis(QStringLiteral("Analysis"));
    QAction rawData(QStringLiteral("Raw Data"));
    QAction qc(QStringLiteral("QC"));
    QAction testInfo(QStringLiteral("Test Info"));
    bar.setAnalysisAction(&analysis);
    bar.setRawDataAction(&rawData);
    bar.setQCAction(&qc);
    bar.setTestInfoAction(&testInfo);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto *analysisButton = bar.findChild<QToolButton *>(QStringLiteral("m_analysisButton"));
    auto *qcButton = bar.findChild<QToolButton *>(QStringLiteral("m_qcButton"));
    QCOMPARE(analysisButton->text(), QStringLiteral("Analysis"));
    QSignalSpy triggered(&qc, &QAction::triggered);
    // Exact sheet put on the button of the current page. The button clicked before has its sheet
    // cleared to empty.
    const QString blue = QStringLiteral("QToolButton{background-color: \"#2a82da\"; color: white;}");

    // A click highlights the button. QC's spy shows that its action is triggered by the button
    // click.
    QTest::mouseClick(analysisButton, Qt::LeftButton);
    QCOMPARE(analysisButton->styleSheet(), blue);
    QTest::mouseClick(qcButton, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
    // Highlighting moves: QC turns blue and Analysis is cleared.
    QCOMPARE(qcButton->styleSheet(), blue);
    QCOMPARE(analysisButton->styleSheet(), QString());
    // Clicking the current button again keeps it blue and triggers its action a second time.
    QTest::mouseClick(qcButton, Qt::LeftButton);
    QCOMPARE(qcButton->styleSheet(), blue);
    QCOMPARE(triggered.count(), 2);
}

void tst_Panels::headerViewInfo_data()
{
    QTest::addColumn<bool>("asDisplayed");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("sortLabel");
    QTest::addColumn<int>("order");
    // Displayed mode lists only visible columns in visual order. Logical 0, "A", is hidden, which
    // leaves C, B, and the sort is the header's own: "B" descending.
    QTest::newRow("as displayed") << true << QStringList{"C", "B"} << "B" << int(Qt::DescendingOrder);
    QTest::newRow("all columns") << false << QStringList{"A", "B", "C"} << "C" << int(Qt::AscendingOrder);
}

void tst_Panels::headerViewInfo()
{
    QFETCH(bool, asDisplayed);
    QFETCH(QStringList, labels);
    QFETCH(QString, sortLabel);
    QFETCH(int, order);
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"A", "B", "C"});
    QTableView view;
    view.setModel(&model);
    view.setSortingEnabled(true);
    QHeaderView *header = view.horizontalHeader();
    // Order 2, 0, 1 with column 0 hidden, sorted by column 1 descending.
    header->moveSection(header->visualIndex(2), 0);
    QCOMPARE(header->logicalIndex(0), 2);
    QCOMPARE(header->logicalIndex(1), 0);
    // Hides logical 0, "A", which is now shown second.
    header->setSectionHidden(0, true);
    header->setSortIndicator(1, Qt::DescendingOrder);

    HeaderViewInfo info(header);
    // Before any setter the defaults are column 0, ascending.
    QCOMPARE(info.defaultSortColumnIndex(), 0);
    QCOMPARE(info.defaultSortOrder(), Qt::AscendingOrder);
    info.setDefaultSortColumnIndex(2);
    QCOMPARE(info.horizontalColumnLabels(asDisplayed), labels);
    QCOMPARE(info.sortColumnLabel(asDisplayed), sortLabel);
    QCOMPARE(int(info.sortOrder(asDisplayed)), order);
    // A null header gives an empty label list.
    QCOMPARE(HeaderViewInfo(nullptr).horizontalColumnLabels(asDisplayed), QList<QString>());
}

void tst_Panels::watcherRestores_data()
{
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("expected");
    const QStringList before = {"r0", "r1", "r2", "r3", "r4"};
    // Rows 1 and 3 are expanded before every reset.
    QTest::newRow("same first row") << before << QList<int>{1, 3};
    // Expansions follow the rows' contents: r1 and r3 keep their places when one row is added at
    // the end.
    QTest::newRow("same first row, one row more at the end") << (before + QStringList{"r5"}) << QList<int>{1, 3};
    // Three new rows on top push r1 to 4 and r3 to 6.
    QTest::newRow("three rows added on top") << (QStringList{"n0", "n1", "n2"} + before) << QList<int>{4, 6};
    // r1 is gone and r3 moves to row 1.
    QTest::newRow("two rows removed on top") << QStringList{"r2", "r3", "r4"} << QList<int>{1};
    // No row from before survives, so nothing is expanded.
    QTest::newRow("all but one gone") << QStringList{"z"} << QList<int>{};
}

void tst_Panels::watcherRestores()
{
    QFETCH(QStringList, after);
    QFETCH(QList<int>, expected);
    ResettingTree model;
    model.rebuild({"r0", "r1", "r2", "r3", "r4"});
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setModel(&proxy);
    // The watcher is parented to the view, so the view deletes it.
    auto *watcher = new ExpandedTreeNodeWatcher(&view);
    QCOMPARE(watcher->parent(), &view);
    // getSourceModel looks through the proxy to the model it sorts, and toSourceIndex maps a proxy
    // index to that model.
    QCOMPARE(watcher->getSourceModel(), &model);
    QCOMPARE(watcher->toSourceIndex(proxy.index(2, 0)), model.index(2, 0));
    // Tracking starts before the expansions below, so the watcher sees each of them.
    watcher->watch();
    view.expand(proxy.index(1, 0));
    view.expand(proxy.index(3, 0));
    view.expand(proxy.index(4, 0));
    // Row 4 is expanded and then collapsed again, so only r1 and r3 are remembered.
    view.collapse(proxy.index(4, 0));

    // QTreeView drops all expansion on a model reset, so every expanded row found afterwards was
    // restored by the watcher.
    model.rebuild(after);
    QCOMPARE(expandedRows(view), expected);
    QCOMPARE(watcher->expandedRows(), QSet<int>(expected.cbegin(), expected.cend()));

    // After stopWatching a reset expands nothing.
    watcher->stopWatching();
    // No longer tracked: the reset leaves every row collapsed.
    model.rebuild(after);
    QCOMPARE(expandedRows(view), QList<int>());
}

void tst_Panels::watcherHashKeys()
{
    ResettingTree model;
    model.rebuild({"r0"});
    QTreeView view;
    view.setModel(&model);
    ExpandedTreeNodeWatcher watcher(&view);
    // A new watcher starts with no key columns.
    QVERIFY(watcher.keyColumns().isEmpty());
    // With no key columns every column counts.
    const int all = watcher.hashRow(0);
    // Changing column 1 changes the hash while every column counts.
    model.setData(model.index(0, 1), QStringLiteral("y"));
    QVERIFY(watcher.hashRow(0) != all);
    watcher.setKeyColumns({0});
    const int first = watcher.hashRow(0);
    model.setData(model.index(0, 1), QStringLiteral("z"));
    QCOMPARE(watcher.hashRow(0), first);
    // A column listed twice is hashed twice, so {0, 0} differs from {0}.
    watcher.setKeyColumns({0, 0});
    QVERIFY(watcher.hashRow(0) != first);
    // An empty model: no columns, the hash is 1.
    QStandardItemModel empty;
    view.setModel(&empty);
    watcher.setKeyColumns({});
    // No column contributes, and the hash stays at its starting value of 1.
    QCOMPARE(watcher.hashRow(0), 1);
}

void tst_Panels::nextAvailableUrl_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two taken") << "/out/report.pdf" << QStringList{"/out/report.pdf", "/out/report_1.pdf"}
                               << "/out/report_2.pdf";
    // Only the given URL's own existence matters. It is free, so it comes back unchanged even
    // though report_1 exists.
    QTest::newRow("free URL unchanged") << "/out/report.pdf" << QStringList{"/out/report_1.pdf"} << "/out/report.pdf";
    QTest::newRow("number before the first dot")
        << "/out/archive.tar.gz" << QStringList{"/out/archive.tar.gz"} << "/out/archive_1.tar.gz";
    // A name with no dot gets the number at its end.
    QTest::newRow("no dot, none added") << "/out/notes" << QStringList{"/out/notes"} << "/out/notes_1";
    // Names are built on local file URLs, so blanks and percent signs survive the round trip
    // through QUrl.
    QTest::newRow("blank and percent in the name")
        << "/out/run 5%.csv" << QStringList{"/out/run 5%.csv"} << "/out/run 5%_1.csv";
}

void tst_Panels::nextAvailableUrl()
{
    QFETCH(QString, file);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    // The policy is told which files exist; getNextAvailableUrl checks candidate names against it.
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy(new TestSupport::FakeSecurityPolicy);
    for (const QString &path : existing)
        policy->setFile(QUrl::fromLocalFile(path), QByteArray("x"));
    // With report and report_1 taken, the first free name is report_2: the number goes before the
    // first dot of the file name.
    QCOMPARE(FileNameUtilities::getNextAvailableUrl(QUrl::fromLocalFile(file), policy),
             QUrl::fromLocalFile(expected));
}

void tst_Panels::changeExtension_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("csv to txt") << "/data/run.csv" << "/data/run.txt";
    // Only a trailing ".csv" is replaced. A ".csv" in the middle of the name stays.
    QTest::newRow("not at the end") << "/data/run.csv.bak" << "/data/run.csv.bak";
    // The match is case-sensitive, so ".CSV" stays.
    QTest::newRow("other case") << "/data/run.CSV" << "/data/run.CSV";
    QTest::newRow("blank in the path") << "/my data/run 1.csv" << "/my data/run 1.txt";
}

void tst_Panels::changeExtension()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(FileNameUtilities::changeUrlFileExtension(QUrl::fromLocalFile(file), QStringLiteral("csv"),
                                                       QStringLiteral("txt")),
             QUrl::fromLocalFile(expected));
}

void tst_Panels::displayCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cut");
    const QString smile = QStringLiteral("\U0001F600");
    const QChar ellipsis(0x2026);
    QTest::newRow("short") << "IL-6" << "IL-6";
    QTest::newRow("exactly 200") << QString(200, u'a') << QString(200, u'a');
    // The rows assume a limit of 200 UTF-16 units. A longer text keeps 199 units and adds one
    // ellipsis, 200 in all.
    QTest::newRow("201") << QString(201, u'a') << QString(199, u'a') + ellipsis;
    // A surrogate pair across the cut goes whole.
    QTest::newRow("pair across the cut") << QString(198, u'a') + smile + QStringLiteral("tail")
                                         << QString(198, u'a') + ellipsis;
    // The pair fills units 198 and 199 and fits whole before the ellipsis. In the row above it
    // starts at unit 199 and would be split, so it is dropped and only 198 letters remain.
    QTest::newRow("pair before the cut") << QString(197, u'a') + smile + QStringLiteral("tail")
                                         << QString(197, u'a') + smile + ellipsis;
}

void tst_Panels::displayCut()
{
    QFETCH(QString, text);
    QFETCH(QString, cut);
    // Text for a chart is the cut text with HTML escaping applied.
    QCOMPARE(OutsideText::cut(text, OutsideText::CHART_LENGTH), cut);
    QCOMPARE(OutsideText::forChart(text), cut.toHtmlEscaped());
    QVERIFY(OutsideText::cut(text, OutsideText::CHART_LENGTH).isValidUtf16());
}

void tst_Panels::writableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    const QString smile = QStringLiteral("\U0001F600");
    const QChar replacement(QChar::ReplacementCharacter);
    QTest::newRow("plain") << "IL-6" << "IL-6";
    QTest::newRow("markup is text") << "<b>IL-6</b>" << "<b>IL-6</b>";
    // Control characters are dropped, not replaced.
    QTest::newRow("control character") << QStringLiteral("IL-2") + QChar(0x01) << "IL-2";
    QTest::newRow("tab stays") << "IL\t6" << "IL\t6";
    // CR and LF are dropped in names, while tab stays.
    QTest::newRow("line ends") << "IL\r\n6\n" << "IL6";
    // DEL (U+007F) and C1 controls such as U+0085 are dropped as well.
    QTest::newRow("delete and C1") << QStringLiteral("IL") + QChar(0x7f) + QChar(0x85) + QStringLiteral("6") << "IL6";
    // A lone surrogate becomes U+FFFD, one replacement per unit.
    QTest::newRow("lone high surrogate") << QStringLiteral("TNF-") + QChar(0xD800)
                                         << QStringLiteral("TNF-") + replacement;
    QTest::newRow("lone low surrogate") << QChar(0xDC00) + QStringLiteral("a") << replacement + QStringLiteral("a");
    QTest::newRow("pair stays") << QStringLiteral("a") + smile << QStringLiteral("a") + smile;
    // Low before high is no pair: each unit is lone and gets its own replacement.
    QTest::newRow("reversed pair") << QString(smile.at(1)) + smile.at(0) << QString(2, replacement);
    // The rows assume a name limit of 256 units. Names are cut with no ellipsis.
    QTest::newRow("long") << QString(300, u'n') << QString(256, u'n');
    // 255 letters plus a pair would need 257 units, so the pair is dropped whole.
    QTest::newRow("pair does not fit") << QString(255, u'n') + smile << QString(255, u'n');
    // Characters are dropped before the length is cut, so ten control characters leave room for
    // 256 letters.
    QTest::newRow("dropped before the cut") << QString(10, QChar(0x02)) + QString(300, u'n') << QString(256, u'n');
    // No XML character: replaced, as a lone surrogate is.
    QTest::newRow("U+FFFE and U+FFFF") << QStringLiteral("IL-") + QChar(0xFFFE) + QStringLiteral("6") + QChar(0xFFFF)
                                       << QStringLiteral("IL-") + replacement + QStringLiteral("6") + replacement;
    // NUL is dropped like the other control characters.
    QTest::newRow("NUL") << QStringLiteral("IL-6") + QChar(0) << "IL-6";
    // XML characters, if rare ones, stay.
    QTest::newRow("other noncharacters stay") << QStringLiteral("a") + QChar(0xFDD0) + QStringLiteral("\U0001FFFE")
                                              << QStringLiteral("a") + QChar(0xFDD0) + QStringLiteral("\U0001FFFE");
}

void tst_Panels::writableNames()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    // Every row checks that a written name is valid UTF-16, that writing it again changes nothing,
    // and that unwritableCharacters finds nothing left in it.
    const QString written = OutsideText::writableName(name);
    QCOMPARE(written, kept);
    QVERIFY(written.isValidUtf16());
    // Once is enough: a kept name stays as it is.
    QCOMPARE(OutsideText::writableName(written), written);
    QVERIFY(OutsideText::unwritableCharacters(written, false).isEmpty());
}

void tst_Panels::writableTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("named");
    const QChar replacement(QChar::ReplacementCharacter);
    const QChar ellipsis(0x2026);
    const QString smile = QStringLiteral("\U0001F600");
    const int length = OutsideText::MAX_HEADER_LENGTH;
    QTest::newRow("plain") << "Batch 7" << "Batch 7" << QStringList();
    QTest::newRow("line breaks and tab stay") << "one\r\ntwo\tthree\n" << "one\r\ntwo\tthree\n" << QStringList();
    QTest::newRow("row end of a table item") << "\n" << "\n" << QStringList();
    // Texts keep CR, LF and tab. 0x01 and 0x85 are dropped and the three noncharacters become
    // U+FFFD. The list names each code point once, in order of first appearance, though U+FFFE
    // occurs twice.
    QTest::newRow("controls dropped, nonchars replaced")
        << QStringLiteral("a") + QChar(0x01) + QChar(0xFFFE) + QChar(0x85) + QChar(0xFFFF) + QChar(0xFFFE)
        << QStringLiteral("a") + replacement + replacement + replacement
        << QStringList{"U+0001", "U+FFFE", "U+0085", "U+FFFF"};
    QTest::newRow("lone surrogate") << QStringLiteral("x") + QChar(0xDC01) << QStringLiteral("x") + replacement
                                    << QStringList{"U+DC01"};
    QTest::newRow("at the bound") << QString(length, u'd') << QString(length, u'd') << QStringList();
    // Over-long texts keep MAX_HEADER_LENGTH - 1 units and add an ellipsis, so the result is
    // exactly MAX_HEADER_LENGTH long.
    QTest::newRow("a million") << QString(1000000, u'd') << QString(length - 1, u'd') + ellipsis << QStringList();
    // The five controls are dropped first, leaving exactly MAX_HEADER_LENGTH units, so nothing is
    // cut and no ellipsis is added.
    QTest::newRow("dropped ones do not count") << QString(length, u'd') + QString(5, QChar(0x02))
                                               << QString(length, u'd') << QStringList{"U+0002"};
    // The pair would fill the last two places, but only length - 1 units fit before the ellipsis,
    // so it is dropped whole.
    QTest::newRow("pair across the cut") << QString(length - 2, u'd') + smile + QStringLiteral("more")
                                         << QString(length - 2, u'd') + ellipsis << QStringList();
}

void tst_Panels::writableTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QFETCH(QStringList, named);
    // Each row checks the kept text, valid UTF-16, the length bound, that writing again changes
    // nothing, and the code points named for the original text.
    const QString written = OutsideText::writableText(text);
    QCOMPARE(written, kept);
    QVERIFY(written.isValidUtf16());
    QVERIFY(written.size() <= OutsideText::MAX_HEADER_LENGTH);
    QCOMPARE(OutsideText::writableText(written), written);
    QCOMPARE(OutsideText::unwritableCharacters(text, true), named);
}

void tst_Panels::namesWrittenAlike_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("warned");
    const QString control = QStringLiteral("IL-6") + QChar(0x01);
    const QString nonchar = QStringLiteral("IL-6") + QChar(0xFFFE);
    const QString held = QStringLiteral("IL-6") + QChar(QChar::ReplacementCharacter);
    const QString base(256, u'n');
    // Names are keys: the same name always gives the same, two names never
    // one. The later of two names written alike gets the suffix.
    QTest::newRow("repeated name, one warning") << QStringList{control, control, control}
                                                << QStringList{"IL-6", "IL-6", "IL-6"} << 1;
    // The control name is changed to "IL-6" (one warning). The clean "IL-6" comes later and is
    // kept apart as "IL-6 (2)" (a second warning). Repeats give back the same results and add no
    // warnings.
    QTest::newRow("written alike, unwritable first") << QStringList{control, "IL-6", control, "IL-6"}
                                                     << QStringList{"IL-6", "IL-6 (2)", "IL-6", "IL-6 (2)"} << 2;
    // The clean name comes first and keeps "IL-6". The control name is both changed and suffixed,
    // with one warning line.
    QTest::newRow("written alike, clean first") << QStringList{"IL-6", control, "IL-6"}
                                                << QStringList{"IL-6", "IL-6 (2)", "IL-6"} << 1;
    // Each name takes the next free suffix, with one warning each: 3 in all.
    QTest::newRow("three alike") << QStringList{control, QStringLiteral("IL-6") + QChar(0x02), "IL-6"}
                                 << QStringList{"IL-6", "IL-6 (2)", "IL-6 (3)"} << 3;
    // The given "IL-6 (2)" finds that text already taken by the clean name, so it gets a suffix of
    // its own.
    QTest::newRow("a suffixed name met later") << QStringList{control, "IL-6", "IL-6 (2)"}
                                               << QStringList{"IL-6", "IL-6 (2)", "IL-6 (2) (2)"} << 3;
    // "IL-6 (2)" is already held when the control name arrives, so the control name skips to
    // "(3)".
    QTest::newRow("a suffix already held") << QStringList{"IL-6 (2)", "IL-6", control}
                                           << QStringList{"IL-6 (2)", "IL-6", "IL-6 (3)"} << 1;
    // The U+FFFE name is written with U+FFFD, exactly as the held name is, so it gets the suffix.
    QTest::newRow("replacement characters alike") << QStringList{held, nonchar}
                                                  << QStringList{held, held + QStringLiteral(" (2)")} << 1;
    // Both names are cut to 256 units (one warning). The second then clashes and gets " (2)". Its
    // base is cut to 252 so the four suffix units fit within 256 (a second warning).
    QTest::newRow("cut alike: the suffix shows whole")
        << QStringList{base + QStringLiteral("a"), base + QStringLiteral("b")}
        << QStringList{base, QString(252, u'n') + QStringLiteral(" (2)")} << 2;
    // An empty result is never suffixed, and the name emptied by dropping its control gives one
    // warning.
    QTest::newRow("empty names are no names") << QStringList{"", QString(QChar(0x01)), ""}
                                              << QStringList{"", "", ""} << 1;
}

void tst_Panels::namesWrittenAlike()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, kept);
    QFETCH(int, warned);
    ImportedNames imported;
    QStringList taken;
    // Names go through take() in order, so the suffix each gets depends on the names taken before
    // it.
    for (const QString &name : std::as_const(names))
        taken << imported.take(name);
    QCOMPARE(taken, kept);
    // Each result, suffix included, fits MAX_NAME_LENGTH.
    for (const QString &name : std::as_const(taken))
        QVERIFY(name.size() <= OutsideText::MAX_NAME_LENGTH);
    const QStringList warnings = imported.warnings();
    QCOMPARE(warnings.size(), warned);
    // Each suffix is told, with the name it keeps apart from.
    for (const QString &name : std::as_const(taken)) {
        const qsizetype at = name.lastIndexOf(QLatin1String(" ("));
        // Checks only suffixes that take() added. Names without " (...)" at the end, or given that
        // way as input, are skipped.
        if (at < 0 || !name.endsWith(u')') || names.contains(name))
            continue;
        // Looks for one warning naming the result, quoted, and the added suffix. For "IL-6 (2)"
        // that means a line with the quoted name and "\" (2)\" was added".
        const QStringList lines = warnings.filter(QStringLiteral("The name \"") + OutsideText::quoted(name) + u'"')
                                      .filter(QStringLiteral("\"") + name.mid(at) + QStringLiteral("\" was added"));
        QVERIFY2(lines.size() == 1, qPrintable(warnings.join(u'\n')));
        QVERIFY2(lines.first().contains(QLatin1String("also written")), qPrintable(lines.first()));
    }
    // clear() empties the warnings and forgets every name taken.
    imported.clear();
    QVERIFY(imported.warnings().isEmpty());
    // After clear the last name gets no suffix. In "three alike" the last name "IL-6" comes back
    // as "IL-6", not "IL-6 (3)".
    QCOMPARE(imported.take(names.constLast()), OutsideText::writableName(names.constLast()));
}

void tst_Panels::manyNamesWrittenAlike()
{
    // Every control character after "S": 31 names written "S", each kept
    // apart, the warnings capped with a count of the rest.
    ImportedNames imported;
    QSet<QString> kept;
    QStringList codes;
    for (int repeat = 0; repeat < 2; ++repeat) {
        // Control units 1 to 0x1F, skipping tab because tab stays in a name, are each appended to
        // "S" and written as "S".
        for (char16_t unit = 1; unit < 0x20; ++unit) {
            if (unit == u'\t')
                continue;
            const QString name = QStringLiteral("S") + QChar(unit);
            const QString taken = imported.take(name);
            // The second pass must give back the same results, so a repeated name keeps its result
            // and adds no warning.
            if (repeat == 0)
                kept.insert(taken);
            else
                QVERIFY(kept.contains(taken));
        }
    }
    // The first name keeps "S" and the others take "S (2)" up to "S (30)".
    QCOMPARE(kept.size(), 30);
    QVERIFY(kept.contains(QStringLiteral("S")));
    QVERIFY(kept.contains(QStringLiteral("S (30)")));
    // 200 more changed names: 30 + 200 = 230 warnings in all.
    for (int i = 0; i < 200; ++i)
        imported.take(QStringLiteral("T%1").arg(i) + QChar(0x01));
    const QStringList warnings = imported.warnings();
    // The list is capped at MAX_LINES lines plus one summary line. 130 are summarised, so 100
    // lines are shown.
    QCOMPARE(warnings.size(), ImportedNames::MAX_LINES + 1);
    QCOMPARE(warnings.constLast(), QStringLiteral("130 further names were changed in the same way"));
    // The first names the control character it dropped.
    QVERIFY2(warnings.constFirst().contains(QLatin1String("(U+0001)")), qPrintable(warnings.constFirst()));
}

void tst_Panels::headerItemsMadeWritable()
{
    // Ends in U+FFFF, which is replaced in the written value.
    const QString notes = QStringLiteral("one\ntwo") + QChar(0xFFFF);
    const QList<InfoItem> items{
        InfoItem(QStringLiteral("Operator"), QStringLiteral("ann")),
        InfoItem(QStringLiteral("BatchDescription"), {QString(1000000, u'b')}, InfoItem::MultiLine),
        InfoItem(QStringLiteral("Kit") + QChar(0xFFFE), {"A", "\n", QStringLiteral("1") + QChar(0x01), "\n"},
                 InfoItem::Table),
        InfoItem(QStringLiteral("Notes"), {notes}, InfoItem::MultiLine)};
    ImportedNames imported;
    // takeHeader returns the items in order with keys and values made writable, and records one
    // warning per changed item.
    const QList<InfoItem> kept = imported.takeHeader(items);
    QCOMPARE(kept.size(), 4);
    QCOMPARE(kept.at(0).key(), QStringLiteral("Operator"));
    QCOMPARE(kept.at(0).values(), QList<QString>{"ann"});
    QCOMPARE(kept.at(1).type(), InfoItem::MultiLine);
    // Values are cut to MAX_HEADER_LENGTH - 1 units plus an ellipsis, as writableText does.
    QCOMPARE(kept.at(1).value(), QString(OutsideText::MAX_HEADER_LENGTH - 1, u'b') + QChar(0x2026));
    QCOMPARE(kept.at(2).key(), QStringLiteral("Kit") + QChar(QChar::ReplacementCharacter));
    QCOMPARE(kept.at(2).type(), InfoItem::Table);
    // In table values the "\n" row ends stay and the 0x01 is dropped.
    QCOMPARE(kept.at(2).values(), (QList<QString>{"A", "\n", "1", "\n"}));
    QCOMPARE(kept.at(3).value(), QStringLiteral("one\ntwo") + QChar(QChar::ReplacementCharacter));

    const QStringList warnings = imported.warnings();
    // Operator is unchanged and gives no warning, so three items give three lines.
    QCOMPARE(warnings.size(), 3);
    QCOMPARE(warnings.at(0), QStringLiteral("The header item \"BatchDescription\" was changed: its text was cut to "
                                            "4096 characters"));
    // One line per item, naming the code points from its key first (U+FFFE) and then from its
    // values (U+0001).
    QCOMPARE(warnings.at(1), QStringLiteral("The header item \"Kit") + QChar(QChar::ReplacementCharacter)
                                 + QStringLiteral("\" was changed: characters that cannot be written were removed "
                                                  "or replaced (U+FFFE, U+0001)"));
    QVERIFY2(warnings.at(2).contains(QLatin1String("(U+FFFF)")), qPrintable(warnings.at(2)));
}

// The chooser lists the current view's columns in display order, checked
// as they are shown; the key is kept as given.
void tst_Panels::chooserListsColumns()
{
    // Each test takes its own CTest from the environment.
    const QSharedPointer<CTest> test = makeTest();
    QStandardItemModel model(0, 4);
    model.setHorizontalHeaderLabels({"A", "B", "C", "D"});
    QTableView view;
    view.setModel(&model);
    QHeaderView *header = view.horizontalHeader();
    // D moves to the front: D, A, B, C.
    header->moveSection(3, 0);
    // Hides logical 1, "B", so its row is the one unchecked.
    header->setSectionHidden(1, true);
    QShowHideColumnWidget chooser(TABLE_KEY, test, {});
    auto *list = chooser.findChild<QListWidget *>(QStringLiteral("m_listWidget"));
    QCOMPARE(chooser.objectName(), QStringLiteral("QShowHideColumnWidget"));
    QCOMPARE(chooser.tableKey(), TABLE_KEY);
    // Nothing is listed before the first view switch.
    QCOMPARE(list->count(), 0);
    chooser.setSingleAnalyteView(&view);
    QCOMPARE(list->count(), 0);
    // The switch fills the list in display order, each row checked as its column is shown.
    chooser.switchToSingleAnalyteView();
    QCOMPARE(listTexts(list), (QStringList{"D", "A", "B", "C"}));
    QCOMPARE(uncheckedTexts(list), QStringList{"B"});
    // Takes a model column, not a list row: column 2 is "C", while the third row lists "B".
    QCOMPARE(chooser.columnName(2), QStringLiteral("C"));
    // A view without a model, or none at all, lists nothing and breaks nothing.
    QTableView empty;
    // A view with no model lists nothing.
    chooser.setMultiAnalyteView(&empty);
    chooser.switchToMultiAnalyteView();
    QCOMPARE(list->count(), 0);
    chooser.setMultiAnalyteView(nullptr);
    chooser.switchToMultiAnalyteView();
    // Reset with no view set runs without effect on the empty list.
    QTest::mouseClick(chooser.findChild<QToolButton *>(QStringLiteral("m_resetButton")), Qt::LeftButton);
    QCOMPARE(list->count(), 0);
}

void tst_Panels::headerDragMovesListRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    // Visual indexes: Flag, at the front, dragged onto the last place moves to the end.
    QTest::newRow("first to last") << 0 << 4 << QStringList{"Plate", "Well ID", "RP/sec", "Exclude", "Flag"};
    QTest::newRow("last to first") << 4 << 0 << QStringList{"Exclude", "Flag", "Plate", "Well ID", "RP/sec"};
    QTest::newRow("one to the right") << 1 << 2 << QStringList{"Flag", "Well ID", "Plate", "RP/sec", "Exclude"};
    QTest::newRow("two to the left") << 3 << 1 << QStringList{"Flag", "RP/sec", "Plate", "Well ID", "Exclude"};
}

// A column dragged in the table's header moves its row in the list.
void tst_Panels::headerDragMovesListRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    ChooserPage page(makeTest());
    QVERIFY(page.show());
    // A mouse drag must move the section exactly once, and the list must take the same order with
    // nothing unchecked.
    QSignalSpy moved(page.header(), &QHeaderView::sectionMoved);
    dragSection(page.header(), from, to);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(headerOrder(page.header()), order);
    QCOMPARE(listTexts(page.list), order);
    QCOMPARE(uncheckedTexts(page.list), QStringList());
}

void tst_Panels::listDropMovesColumns_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("drop");
    QTest::addColumn<QStringList>("order");
    // drop is the insertion row before the move. Flag dropped at 3 ends between Well ID and
    // RP/sec.
    QTest::newRow("one row down") << QList<int>{0} << 3 << QStringList{"Plate", "Well ID", "Flag", "RP/sec", "Exclude"};
    QTest::newRow("one row to the end")
        << QList<int>{1} << 5 << QStringList{"Flag", "Well ID", "RP/sec", "Exclude", "Plate"};
    QTest::newRow("one row up") << QList<int>{4} << 1 << QStringList{"Flag", "Exclude", "Plate", "Well ID", "RP/sec"};
    // Worked through in dropListRows: Flag and then Plate land before Exclude.
    QTest::newRow("two rows down")
        << QList<int>{0, 1} << 4 << QStringList{"Well ID", "RP/sec", "Flag", "Plate", "Exclude"};
    QTest::newRow("two rows up") << QList<int>{3, 4} << 0 << QStringList{"RP/sec", "Exclude", "Flag", "Plate", "Well ID"};
    // Flag goes to the end first. Well ID, now at row 1, then goes after it.
    QTest::newRow("rows apart, to the end")
        << QList<int>{0, 2} << 5 << QStringList{"Plate", "RP/sec", "Exclude", "Flag", "Well ID"};
}

// Rows dropped in the list move the columns to the same places; the hidden
// column stays hidden wherever it lands.
void tst_Panels::listDropMovesColumns()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, drop);
    QFETCH(QStringList, order);
    ChooserPage page(makeTest());
    QVERIFY(page.show());
    // Row 1's check box hides "Plate" before the drop.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 1));
    QVERIFY(page.header()->isSectionHidden(1));
    QSignalSpy moves(page.list->model(), &QAbstractItemModel::rowsMoved);

    dropListRows(page.list, rows, drop);
    // dropListRows moves rows one by one, so each moved row emits its own rowsMoved.
    QCOMPARE(moves.count(), rows.size());
    QCOMPARE(listTexts(page.list), order);
    QCOMPARE(headerOrder(page.header()), order);
    // Hiding is tied to the column, not to its place.
    QCOMPARE(hiddenColumns(page.header()), QStringList{"Plate"});
    QCOMPARE(uncheckedTexts(page.list), QStringList{"Plate"});
    // The header follows the list again: a header move still moves a row.
    page.header()->moveSection(0, 4);
    // Visual indexes; the list must take the header's new order again.
    QCOMPARE(listTexts(page.list), headerOrder(page.header()));
}

void tst_Panels::listRangeMovesColumns_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QStringList>("order");
    // moveRows' destination counts rows before the move. Flag and Plate move before Exclude.
    QTest::newRow("two down") << 0 << 2 << 4 << QStringList{"Well ID", "RP/sec", "Flag", "Plate", "Exclude"};
    QTest::newRow("two to the end") << 1 << 2 << 5 << QStringList{"Flag", "RP/sec", "Exclude", "Plate", "Well ID"};
    QTest::newRow("two up") << 3 << 2 << 0 << QStringList{"RP/sec", "Exclude", "Flag", "Plate", "Well ID"};
    // Rows 2 to 4 move before Plate: Flag, Well ID, RP/sec, Exclude, Plate.
    QTest::newRow("three up by one") << 2 << 3 << 1 << QStringList{"Flag", "Well ID", "RP/sec", "Exclude", "Plate"};
    QTest::newRow("one up") << 4 << 1 << 2 << QStringList{"Flag", "Plate", "Exclude", "Well ID", "RP/sec"};
}

// A range of rows moved in one step reaches the header in the same order
// as in the list, upwards as well as downwards.
void tst_Panels::listRangeMovesColumns()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, destination);
    QFETCH(QStringList, order);
    ChooserPage page(makeTest());
    // Unchecking a row hides its column even before the window is shown; row 2 is "Well ID".
    page.list->item(2)->setCheckState(Qt::Unchecked);
    QSignalSpy moves(page.list->model(), &QAbstractItemModel::rowsMoved);
    // One call moves the whole block.
    QVERIFY(page.list->model()->moveRows(QModelIndex(), start, count, QModelIndex(), destination));
    QCOMPARE(moves.count(), 1);
    QCOMPARE(listTexts(page.list), order);
    QCOMPARE(headerOrder(page.header()), order);
    // The hidden column stays hidden after the block move.
    QCOMPARE(hiddenColumns(page.header()), QStringList{"Well ID"});
}

void tst_Panels::checkBoxesHideAndShow()
{
    ChooserPage page(makeTest());
    QVERIFY(page.show());
    // Moves RP/sec to the front, so the list starts RP/sec, Flag, Plate, Well ID, Exclude.
    page.header()->moveSection(3, 0);
    QCOMPARE(listTexts(page.list).first(), QStringLiteral("RP/sec"));
    // The check of the first row belongs to the column shown first.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 0));
    // Row 0's box hides RP/sec, the column now shown first, not Flag.
    QCOMPARE(hiddenColumns(page.header()), QStringList{"RP/sec"});
    // Row 2 is now Plate. hiddenColumns reports model order, so Plate comes before RP/sec.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 2));
    QCOMPARE(hiddenColumns(page.header()), (QStringList{"Plate", "RP/sec"}));
    // Clicking row 0 again shows RP/sec.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 0));
    QCOMPARE(hiddenColumns(page.header()), QStringList{"Plate"});
    // A partly checked row counts as shown.
    page.list->item(2)->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(hiddenColumns(page.header()), QStringList());

    // Unselect All hides all five; Select All below shows them again.
    QTest::mouseClick(page.button("m_unselectAllButton"), Qt::LeftButton);
    QCOMPARE(hiddenColumns(page.header()), COLUMNS);
    QCOMPARE(uncheckedTexts(page.list).size(), 5);
    QTest::mouseClick(page.button("m_selectAllButton"), Qt::LeftButton);
    QCOMPARE(hiddenColumns(page.header()), QStringList());
    QCOMPARE(uncheckedTexts(page.list), QStringList());
    QCOMPARE(page.button("m_selectAllButton")->toolTip(), QStringLiteral("Show all table columns."));
    QCOMPARE(page.button("m_unselectAllButton")->toolTip(), QStringLiteral("Hide all table columns."));
}

void tst_Panels::moveButtons_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("current");
    // At an edge the move is refused and no row stays current (-1).
    QTest::newRow("up at the top") << 0 << "m_moveUpButton" << COLUMNS << -1;
    QTest::newRow("down at the bottom") << 4 << "m_moveDownButton" << COLUMNS << -1;
    // Well ID moves up from 3 to 2 and stays current at its new row; "down" moves Plate from 1 to
    // 2 the same way.
    QTest::newRow("up") << 3 << "m_moveUpButton" << QStringList{"Flag", "Plate", "RP/sec", "Well ID", "Exclude"} << 2;
    QTest::newRow("down") << 1 << "m_moveDownButton" << QStringList{"Flag", "Well ID", "Plate", "RP/sec", "Exclude"}
                          << 2;
}

void tst_Panels::moveButtons()
{
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(QStringList, order);
    QFETCH(int, current);
    ChooserPage page(makeTest());
    QVERIFY(page.show());
    // Plate is hidden first and stays hidden through the move.
    page.list->item(1)->setCheckState(Qt::Unchecked);
    // Clicks the middle of the row, away from its box, to make it current without changing its
    // check.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {},
                      page.list->visualItemRect(page.list->item(row)).center());
    QCOMPARE(page.list->currentRow(), row);
    QTest::mouseClick(page.button(button.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(headerOrder(page.header()), order);
    QCOMPARE(listTexts(page.list), order);
    // The current row follows the moved column, or is -1 when nothing moved.
    QCOMPARE(page.list->currentRow(), current);
    // The hidden column is still Plate after the move.
    QCOMPARE(hiddenColumns(page.header()), QStringList{"Plate"});
    // Without a current row the buttons do nothing.
    page.list->setCurrentRow(-1);
    QTest::mouseClick(page.button("m_moveDownButton"), Qt::LeftButton);
    QCOMPARE(headerOrder(page.header()), order);
}

// Make Default keeps the layout in the user settings under the table key;
// stored, a settings object made afresh reads it back, "/" in a label
// included.
void tst_Panels::makeDefaultIsReadBack()
{
    // The same CTest is shared by the page and the reads of its user configuration below.
    const QSharedPointer<CTest> test = makeTest();
    ChooserPage page(test);
    QVERIFY(page.show());
    QHeaderView *header = page.header();
    header->moveSection(3, 0); // RP/sec, Flag, Plate, Well ID, Exclude
    // Logical 3 is RP/sec, sorted descending.
    header->setSortIndicator(3, Qt::DescendingOrder);
    // Row 2 after the move is Plate.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 2));
    QCOMPARE(hiddenColumns(header), QStringList{"Plate"});
    QTest::mouseClick(page.button("m_defaultButton"), Qt::LeftButton);

    const QMap<QString, ColumnSetting> kept = test->userConfigurationFile()->getHeaderState(TABLE_KEY);
    // Stored by label, so QMap gives the keys in alphabetical order, one per column.
    QCOMPARE(kept.keys(), (QStringList{"Exclude", "Flag", "Plate", "RP/sec", "Well ID"}));
    // Writes the settings out before a new object reads them.
    QVERIFY(test->userConfigurationFile()->writeSettings(QString()));
    QVERIFY(m_environment->sandbox().relocate());
    CUserConfigurationFile fresh;
    // The fresh object holds only what was written, so every field below has survived the round
    // trip, including the label "RP/sec" with its "/".
    fresh.readSettings();
    const QMap<QString, ColumnSetting> read = fresh.getHeaderState(TABLE_KEY);
    QCOMPARE(read.size(), 5);
    // Columns without the sort indicator are stored without one, and their order reads back as
    // ascending.
    const QList<std::tuple<QString, int, bool, bool, int>> expected = {
        {"RP/sec", 0, false, true, int(Qt::DescendingOrder)},
        {"Flag", 1, false, false, int(Qt::AscendingOrder)},
        {"Plate", 2, true, false, int(Qt::AscendingOrder)},
        {"Well ID", 3, false, false, int(Qt::AscendingOrder)},
        {"Exclude", 4, false, false, int(Qt::AscendingOrder)},
    };
    for (const auto &[label, visual, hidden, sorted, order] : expected) {
        QVERIFY2(read.contains(label), qPrintable(label));
        const ColumnSetting setting = read.value(label);
        QCOMPARE(setting.visualIndex(), visual);
        QCOMPARE(setting.hidden(), hidden);
        QCOMPARE(setting.hasSortIndicator(), sorted);
        QCOMPARE(int(setting.sortOrder()), order);
    }

    // Two columns under one label keep one setting: the later column's.
    QStandardItemModel twins(0, 3);
    // Two columns share "Well ID": logical 0 is hidden at visual 0, and logical 2 is shown at
    // visual 2.
    twins.setHorizontalHeaderLabels({"Well ID", "Flag", "Well ID"});
    QTableView view;
    view.setModel(&twins);
    // Only the first twin is hidden, so the stored "hidden: false" must come from the second.
    view.horizontalHeader()->setSectionHidden(0, true);
    QShowHideColumnWidget chooser(QStringLiteral("Twins"), test, {});
    chooser.setSingleAnalyteView(&view);
    chooser.setCanSaveDefault(true);
    chooser.switchToSingleAnalyteView();
    QTest::mouseClick(chooser.findChild<QToolButton *>(QStringLiteral("m_defaultButton")), Qt::LeftButton);
    const QMap<QString, ColumnSetting> twinsKept = test->userConfigurationFile()->getHeaderState(QStringLiteral("Twins"));
    // Two labels, two settings: the later "Well ID" at visual 2 wins.
    QCOMPARE(twinsKept.size(), 2);
    QCOMPARE(twinsKept.value(QStringLiteral("Well ID")).visualIndex(), 2);
    QVERIFY(!twinsKept.value(QStringLiteral("Well ID")).hidden());
}

void tst_Panels::restoreDefault_data()
{
    using Layout = QMap<QString, ColumnSetting>;
    QTest::addColumn<Layout>("stored");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("sortedBy");
    QTest::addColumn<int>("sortOrder");
    // Before each restore the table shows Exclude, RP/sec, Well ID, Plate,
    // Flag with "Well ID" hidden, sorted by "Flag" ascending.
    QTest::newRow("nothing stored") << Layout() << QStringList{"Exclude", "RP/sec", "Well ID", "Plate", "Flag"}
                                    << QStringList{"Well ID"} << "Flag" << int(Qt::AscendingOrder);
    // Every label is stored, so the table takes exactly the stored order, hidden set and sort.
    QTest::newRow("a whole layout")
        << layout({{"RP/sec", 0, false, int(Qt::DescendingOrder)},
                   {"Well ID", 1, false, -1},
                   {"Flag", 2, false, -1},
                   {"Exclude", 3, false, -1},
                   {"Plate", 4, true, -1}})
        << QStringList{"RP/sec", "Well ID", "Flag", "Exclude", "Plate"} << QStringList{"Plate"} << "RP/sec"
        << int(Qt::DescendingOrder);
    // Placed column by column in model order this one would come back as
    // Flag, Well ID, RP/sec, Plate, Exclude.
    QTest::newRow("a whole layout, placed from the left")
        << layout({{"Flag", 0, false, -1},
                   {"Well ID", 1, true, int(Qt::AscendingOrder)},
                   {"Plate", 2, false, -1},
                   {"RP/sec", 3, false, -1},
                   {"Exclude", 4, false, -1}})
        << QStringList{"Flag", "Well ID", "Plate", "RP/sec", "Exclude"} << QStringList{"Well ID"} << "Well ID"
        << int(Qt::AscendingOrder);
    // Stored places win over model places; the columns between shift.
    QTest::newRow("labels not stored go to their model place")
        << layout({{"Exclude", 0, true, -1}, {"Plate", 1, false, -1}})
        << QStringList{"Exclude", "Plate", "Well ID", "RP/sec", "Flag"} << QStringList{"Exclude", "Well ID"} << "Flag"
        << int(Qt::AscendingOrder);
    // Kept when the table had more columns: the place at or past the end
    // is skipped for the move and the check; the sort still applies.
    QTest::newRow("place at the column count")
        << layout({{"Flag", 0, false, -1}, {"Well ID", 5, false, int(Qt::DescendingOrder)}, {"RP/sec", 9, true, -1}})
        << QStringList{"Flag", "Plate", "RP/sec", "Well ID", "Exclude"} << QStringList{"Well ID"} << "Well ID"
        << int(Qt::DescendingOrder);
    // A negative place is skipped like one past the end, so Plate is neither moved by it nor
    // hidden.
    QTest::newRow("negative place") << layout({{"Plate", -1, true, -1}})
                                    << QStringList{"Flag", "Well ID", "RP/sec", "Plate", "Exclude"}
                                    << QStringList{"Well ID"} << "Flag" << int(Qt::AscendingOrder);
}

void tst_Panels::restoreDefault()
{
    using Layout = QMap<QString, ColumnSetting>;
    QFETCH(Layout, stored);
    QFETCH(QStringList, order);
    QFETCH(QStringList, hidden);
    QFETCH(QString, sortedBy);
    QFETCH(int, sortOrder);
    const QSharedPointer<CTest> test = makeTest();
    // Stored before the page exists, under the key the page's chooser uses.
    test->userConfigurationFile()->saveHeaderState(TABLE_KEY, stored);
    ChooserPage page(test);
    QVERIFY(page.show());
    QHeaderView *header = page.header();
    // Each move takes the last column to the next place. Starting from model order, the result is
    // Exclude, RP/sec, Well ID, Plate, Flag.
    header->moveSection(4, 0);
    header->moveSection(4, 1);
    header->moveSection(4, 2);
    header->moveSection(4, 3);
    QCOMPARE(headerOrder(header), (QStringList{"Exclude", "RP/sec", "Well ID", "Plate", "Flag"}));
    // Row 2 is now "Well ID", which becomes hidden.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 2));
    // Logical 0 is "Flag": the sort before the restore.
    header->setSortIndicator(0, Qt::AscendingOrder);

    QTest::mouseClick(page.button("m_restoreButton"), Qt::LeftButton);
    QCOMPARE(headerOrder(header), order);
    QCOMPARE(listTexts(page.list), order);
    // Hidden sets are compared sorted, since the header lists them in model order.
    hidden.sort();
    QStringList hiddenNow = hiddenColumns(header);
    hiddenNow.sort();
    QCOMPARE(hiddenNow, hidden);
    QStringList uncheckedNow = uncheckedTexts(page.list);
    uncheckedNow.sort();
    QCOMPARE(uncheckedNow, hidden);
    // The model's columns are COLUMNS, so a logical sort section maps back to its label.
    QCOMPARE(COLUMNS.at(header->sortIndicatorSection()), sortedBy);
    QCOMPARE(int(header->sortIndicatorOrder()), sortOrder);
}

void tst_Panels::resetLayout_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("sortedBy");
    // Logical 2 is "Well ID"; reset sorts by it ascending.
    QTest::newRow("sorted by Well ID") << COLUMNS << 2;
    // No column is labelled "Well ID" here, so reset keeps the sort set by the test: column 4,
    // descending.
    QTest::newRow("no Well ID column: sort kept") << QStringList{"Flag", "Plate", "Well", "RP/sec", "Exclude"} << 4;
}

// Reset shows every column in model order, sorted by "Well ID" ascending
// when the table has that column.
void tst_Panels::resetLayout()
{
    QFETCH(QStringList, columns);
    QFETCH(int, sortedBy);
    ChooserPage page(makeTest(), columns);
    QVERIFY(page.show());
    QHeaderView *header = page.header();
    // Plate, Well ID, RP/sec, Exclude, Flag.
    header->moveSection(0, 4);
    // Plate, Exclude, Well ID, RP/sec, Flag. Rows 0 and 3, clicked below, are Plate and RP/sec.
    header->moveSection(3, 1);
    header->setSortIndicator(4, Qt::DescendingOrder);
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 0));
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, checkBoxOf(page.list, 3));
    QCOMPARE(hiddenColumns(header).size(), 2);

    QTest::mouseClick(page.button("m_resetButton"), Qt::LeftButton);
    QCOMPARE(headerOrder(header), columns);
    QCOMPARE(listTexts(page.list), columns);
    QCOMPARE(hiddenColumns(header), QStringList());
    QCOMPARE(uncheckedTexts(page.list), QStringList());
    QCOMPARE(header->sortIndicatorSection(), sortedBy);
    QCOMPARE(header->sortIndicatorOrder(), sortedBy == 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void tst_Panels::defaultButtonsFollowView_data()
{
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("visible");
    // Only this row shows the buttons: single-analyte view and allowed to save.
    QTest::newRow("single, may save") << true << true << true;
    QTest::newRow("single, may not save") << false << true << false;
    QTest::newRow("multi, may save") << true << false << false;
    QTest::newRow("multi, may not save") << false << false << false;
}

// Make Default, Restore Default and Reset show only in the single-analyte
// view of a page that may save a default; each switch lists the columns of
// the view that becomes current and follows only its header.
void tst_Panels::defaultButtonsFollowView()
{
    QFETCH(bool, canSave);
    QFETCH(bool, single);
    QFETCH(bool, visible);
    // The constructor switches with saving not allowed, so the buttons start hidden in every row.
    ChooserPage page(makeTest(), COLUMNS, false);
    QVERIFY(page.show());
    const char *names[] = {"m_defaultButton", "m_restoreButton", "m_resetButton"};
    for (const char *name : names)
        QVERIFY(!page.button(name)->isVisible());
    // The flag takes effect at the next switch.
    page.chooser->setCanSaveDefault(canSave);
    for (const char *name : names)
        QVERIFY(!page.button(name)->isVisible());
    // Both branches switch twice, so the last switch lands on the view under test with the new
    // flag applied.
    if (single) {
        page.chooser->switchToMultiAnalyteView();
        page.chooser->switchToSingleAnalyteView();
    } else {
        page.chooser->switchToSingleAnalyteView();
        page.chooser->switchToMultiAnalyteView();
    }
    for (const char *name : names)
        QCOMPARE(page.button(name)->isVisible(), visible);
    QCOMPARE(listTexts(page.list), single ? COLUMNS : QStringList({"Analyte", "IL-6", "TNF"}));

    // One header belongs to the view not current and one to the current view; only the current one
    // should drive the list.
    QHeaderView *other = single ? page.multiView->horizontalHeader() : page.header();
    QHeaderView *current = single ? page.header() : page.multiView->horizontalHeader();
    // Moving the other header leaves the list as it was, still matching the current header.
    other->moveSection(0, 2);
    QCOMPARE(listTexts(page.list), headerOrder(current));
    // Moving the current header reorders the list to match.
    current->moveSection(0, 2);
    QCOMPARE(listTexts(page.list), headerOrder(current));
}

namespace {

// 40 × 6 cells whose text is "row/column", sorting on, columns 100 px wide in a 360 × 300 view, so
// both scroll bars have range.
struct FrozenTable {
    FrozenTable()
        : model(40, 6)
    {
        for (int row = 0; row < 40; ++row) {
            for (int column = 0; column < 6; ++column)
                model.setItem(row, column, new QStandardItem(QStringLiteral("%1/%2").arg(row).arg(column)));
        }
        // Sorting is enabled before the model is set, so the view's header starts with a sort
        // indicator.
        view.setSortingEnabled(true);
        view.setModel(&model);
        for (int column = 0; column < 6; ++column)
            view.setColumnWidth(column, 100);
        view.resize(360, 300);
    }

    // Geometry of the frozen overlay in the view's own coordinates.
    QRect overlay() const { return view.frozenView()->geometry(); }

    QStandardItemModel model;
    FrozenColumnTableView view;
};

} // namespace

// The overlay takes the frozen columns' widths and the rows' heights from
// the table, and lies over the frozen columns beside the row labels.
void tst_Panels::frozenColumnsMirrored()
{
    FrozenTable table;
    FrozenColumnTableView &view = table.view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableView *frozen = view.frozenView();
    QCOMPARE(frozen->parent(), &view);
    QCOMPARE(frozen->model(), &table.model);
    // The overlay shows the same model with the same selection model, so a selection shows in
    // both.
    QCOMPARE(frozen->selectionModel(), view.selectionModel());
    // One frozen column at first: the overlay shows column 0 and hides the rest.
    QVERIFY(!frozen->isColumnHidden(0));
    for (int column = 1; column < 6; ++column)
        QVERIFY(frozen->isColumnHidden(column));
    // Left edge just right of the row header and frame; top edge at the frame, so the overlay
    // covers the column header row too.
    QCOMPARE(table.overlay().left(), view.verticalHeader()->width() + view.frameWidth());
    QCOMPARE(table.overlay().top(), view.frameWidth());
    // One less than the 100 px of the frozen column.
    QCOMPARE(table.overlay().width(), 99);
    QCOMPARE(table.overlay().height(), view.viewport()->height() + view.horizontalHeader()->height());

    view.horizontalHeader()->resizeSection(0, 140);
    QCOMPARE(frozen->columnWidth(0), 140);
    // A new width of the frozen column is mirrored, and the overlay is again one less: 139.
    QCOMPARE(table.overlay().width(), 139);
    view.horizontalHeader()->resizeSection(3, 170);
    // Resizing a column that is not frozen leaves the overlay alone.
    QCOMPARE(table.overlay().width(), 139);
    view.verticalHeader()->resizeSection(2, 47);
    QCOMPARE(frozen->rowHeight(2), 47);

    // Three frozen columns: 140 + 100 + 100 = 340.
    view.setNumFrozenColumns(3);
    QVERIFY(view.isFrozen(2));
    QVERIFY(!view.isFrozen(3));
    for (int column = 0; column < 6; ++column)
        QCOMPARE(frozen->isColumnHidden(column), column >= 3);
    QCOMPARE(frozen->columnWidth(0), 140);
    QCOMPARE(frozen->columnWidth(1), 100);
    QCOMPARE(view.totalFrozenWidth(&view), 340);
    // The overlay is again one less than the frozen width.
    QCOMPARE(table.overlay().width(), 339);
    // Back to one: the columns beyond are hidden again in the overlay.
    view.setNumFrozenColumns(1);
    for (int column = 0; column < 6; ++column)
        QCOMPARE(frozen->isColumnHidden(column), column >= 1);
}

void tst_Panels::frozenViewSharesScrollAndSort()
{
    FrozenTable table;
    FrozenColumnTableView &view = table.view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTableView *frozen = view.frozenView();
    // Both views scroll by pixel, so their scroll bar values can be copied across one to one.
    QCOMPARE(frozen->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(view.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QVERIFY(view.verticalScrollBar()->maximum() > 100);
    // Scrolling either view moves the other to the same value.
    view.verticalScrollBar()->setValue(90);
    QCOMPARE(frozen->verticalScrollBar()->value(), 90);
    frozen->verticalScrollBar()->setValue(40);
    QCOMPARE(view.verticalScrollBar()->value(), 40);

    // The overlay's header mirrors the table's sort indicator.
    view.horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    QCOMPARE(frozen->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(frozen->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // A click on the overlay's header sorts the table.
    QHeaderView *frozenHeader = frozen->horizontalHeader();
    // A click 20 px into section 0 of the overlay's header.
    QTest::mouseClick(frozenHeader->viewport(), Qt::LeftButton, {},
                      QPoint(frozenHeader->sectionViewportPosition(0) + 20, frozenHeader->height() / 2));
    QCOMPARE(view.horizontalHeader()->sortIndicatorSection(), 0);
    // The sort reaches the model. Texts compare as strings, so "10/0" sorts before "2/0", and
    // ascending order puts "0/0" first and "9/0" last.
    QCOMPARE(table.model.item(0, 0)->text(), QStringLiteral("0/0"));
    QCOMPARE(table.model.item(39, 0)->text(), QStringLiteral("9/0"));
}

// Moving left into a cell hidden under the frozen column scrolls it out
// beside the frozen column; a frozen cell never scrolls the table.
void tst_Panels::frozenMoveLeftShowsCell()
{
    FrozenTable table;
    FrozenColumnTableView &view = table.view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Column 3 is current, with the table scrolled 150 px to the right.
    view.setCurrentIndex(table.model.index(0, 3));
    view.horizontalScrollBar()->setValue(150);
    // Viewport x is 300 - 150 = 150 for column 3 and 200 - 150 = 50 for column 2, which lies under
    // the overlay covering 0 to 99.
    QCOMPARE(view.visualRect(table.model.index(0, 3)).left(), 150);
    QCOMPARE(view.visualRect(table.model.index(0, 2)).left(), 50);
    view.setFocus();
    // Moving left makes column 2 current and scrolls to 100, so column 2 starts at x = 100, just
    // right of the overlay.
    QTest::keyClick(&view, Qt::Key_Left);
    QCOMPARE(view.currentIndex(), table.model.index(0, 2));
    QCOMPARE(view.visualRect(table.model.index(0, 2)).left(), 100);
    QCOMPARE(view.horizontalScrollBar()->value(), 100);

    // Column 0 is frozen, so scrolling to it leaves the scroll bar at 100.
    view.scrollTo(table.model.index(0, 0));
    QCOMPARE(view.horizontalScrollBar()->value(), 100);
    // A column that is not frozen, to the right, still scrolls the table.
    view.scrollTo(table.model.index(0, 5));
    QVERIFY(view.horizontalScrollBar()->value() > 100);
}

// Creates the application object and runs the slots of tst_Panels.
QTEST_MAIN(tst_Panels)
#include "tst_panels.moc"
