/*
 * Qt Test suite for the program's item-model pieces: CTreeItem keeps one padded column list per
 * role, QTreeModel serves a small fixed tree of such nodes, and WellDataItem carries well data
 * under user roles. It also covers the sort and filter proxies, DisplayFormatProxyModel, which
 * formats cells by the rules of a CTest, QTestDataListController, which enables actions by the
 * depth of a selection, and RebuildScheduler, which coalesces rebuild requests. initTestCase
 * builds one TestEnvironment that the display-format tests draw fresh tests from. CountedItem's
 * static count is shared by every tree test, so each test must delete the nodes it makes. Most
 * model tests attach a QAbstractItemModelTester that fails the test on any inconsistent model
 * answer.
 */
#include "AnalyteFilterProxyModel.h"
#include "Application.h"
#include "CAnalytes.h"
#include "CGroupData.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"
#include "CWellLocation.h"
#include "DecimalNumberDelegate.h"
#include "DisplayFormatProxyModel.h"
#include "FormatRule.h"
#include "MetaTypes.h"
#include "QMultiColumnFilterModel.h"
#include "QRawDataTableSortFilterModel.h"
#include "QShowHideColumnProxyModel.h"
#include "QTestDataListController.h"
#include "QTreeModel.h"
#include "RebuildScheduler.h"
#include "WellDataItem.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFont>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QMetaEnum>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

// Counts live nodes, so that a test sees the whole tree deleted.
class CountedItem : public CTreeItem
{
public:
    // Paired with the destructor, so s_alive is the number of CountedItem nodes made and not yet
    // deleted.
    explicit CountedItem(CTreeItem *parent)
        : CTreeItem(parent)
    {
        ++s_alive;
    }
    ~CountedItem() override { --s_alive; }
    // Shared by all test functions; treeModelDeletesWholeTree expects it at zero on entry, which
    // holds only if every earlier tree test freed its nodes.
    static int s_alive;
};
int CountedItem::s_alive = 0;

// A three-level tree: two top-level rows of three columns; "A" has two
// children of three columns, the first of which has one grandchild.
class SmallTreeModel : public QTreeModel
{
public:
    // Builds six CountedItem nodes: the root, A, B, A1, A2 and A1x; treeModelDeletesWholeTree
    // counts exactly these.
    SmallTreeModel()
        : m_root(new CountedItem(nullptr))
    {
        // The root's values become the horizontal headers; each value pairs with the role at the
        // same position, so column 0 gets a display text and an alignment.
        m_root->setData(0, QList<QVariant>{QStringLiteral("Name"), int(Qt::AlignLeft)},
                        {Qt::DisplayRole, Qt::TextAlignmentRole});
        m_root->setData(1, QList<QVariant>{QStringLiteral("Value"), int(Qt::AlignRight)},
                        {Qt::DisplayRole, Qt::TextAlignmentRole});
        // Column 2 gets no alignment, so the root's alignment list is two long;
        // treeModelHeadersAndCounts and treeModelRemoveColumns rely on that length.
        m_root->setData(2, QStringLiteral("Note"), Qt::DisplayRole);
        CTreeItem *a = add(m_root, {"A", "1", "a"});
        add(m_root, {"B", "2", "b"});
        CTreeItem *a1 = add(a, {"A1", "11", "a1"});
        add(a, {"A2", "12", "a2"});
        add(a1, {"A1x", "111", "a1x"});
    }
    // Deleting the root deletes the whole tree, as the count in treeModelDeletesWholeTree shows.
    ~SmallTreeModel() override { delete m_root; }

    CTreeItem *root() const override { return m_root; }
    // Reads the node behind an index; treeModelIndexes checks that every column of a row carries
    // the same node.
    CTreeItem *node(const QModelIndex &index) const { return static_cast<CTreeItem *>(index.internalPointer()); }

private:
    // The constructor's parent argument only sets the node's parent pointer; appendChild is what
    // puts it in the list, and a node left out answers row -1.
    static CTreeItem *add(CTreeItem *parent, const QStringList &texts)
    {
        auto *item = new CountedItem(parent);
        for (int column = 0; column < texts.size(); ++column)
            item->setData(column, texts.at(column), Qt::DisplayRole);
        parent->appendChild(item);
        return item;
    }

    CTreeItem *m_root;
};

// Reads the Qt::UserRole tag stored in each row before sorting, so the result lists source rows in
// proxy order: {2, 1, 0} means the last source row came first.
QList<int> sortedTags(const QAbstractItemModel &model, int column = 0)
{
    QList<int> tags;
    for (int row = 0; row < model.rowCount(); ++row)
        tags << model.index(row, column).data(Qt::UserRole).toInt();
    return tags;
}

// Cell descriptions of the sort table: display value, check state, sort key.
struct SortCell {
    QVariant display;
    QVariant checkState;
    QVariant sortKey;
};

} // namespace

// Needed so QTest columns and QFETCH can hold a list of SortCell.
Q_DECLARE_METATYPE(QList<SortCell>)

class tst_ItemModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void roleNumbers();
    void treeItemStorage_data();
    void treeItemStorage();
    void treeItemColumnsAndChildren();
    void treeItemReuse();
    void treeModelIndexes();
    void treeModelHeadersAndCounts();
    void treeModelRemoveColumns();
    void treeModelDeletesWholeTree();

    void wellDataItemConstructors();
    void wellDataItemCopiesNineRoles();
    void wellDataItemSetters();
    void wellDataItemFlagging_data();
    void wellDataItemFlagging();
    void wellDataItemPresentation();

    void analyteFilter_data();
    void analyteFilter();
    void analyteSort_data();
    void analyteSort();
    void rawDataSort_data();
    void rawDataSort();
    void multiColumnFilter();
    void showHideColumns();

    void displayFormat_data();
    void displayFormat();
    void displayFormatPrecisionChange();
    void displayFormatEmptyModel();
    void displayFormatEditing();

    void actionEnabling_data();
    void actionEnabling();
    void actionEnablingFirstIndexOnly();
    void actionEnablingDeselectOnly();
    void actionEnablingWithoutSelectionModel();

    void rebuildScheduler_data();
    void rebuildScheduler();
    void rebuildSchedulerRequestFromRebuild();

private:
    // Made once in initTestCase; each display test asks it for a fresh CTest.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

// A failed QVERIFY2 here stops the run before any test function.
void tst_ItemModels::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

// The keyCount check fails when a role is added to or dropped from CUserRoles without updating the
// list. Aliases count as separate keys: GraphPointRole and ChartPointRole share 377,
// WarningCodeRole and FlagTextRole share 378, so 25 keys cover 23 values.
void tst_ItemModels::roleNumbers()
{
    // The numbers stored layouts and every view rely on.
    const QList<QPair<const char *, int>> expected = {
        {"WellDataRole", 356},      {"ReplicateRole", 357},     {"CurveColorRole", 358},
        {"PlateIdRole", 359},       {"AnalyteNameRole", 362},   {"StatisticRole", 363},
        {"AnalyteIdRole", 365},     {"WellLocationRole", 366},  {"FlaggedRole", 367},
        {"OutlierRole", 368},       {"SortKeyRole", 369},       {"UnitsRole", 370},
        {"EditPrecisionRole", 371}, {"GroupDataRole", 373},     {"FormatRuleRole", 374},
        {"MaxValueRole", 375},      {"MaxLengthRole", 376},     {"GraphPointRole", 377},
        {"ChartPointRole", 377},    {"WarningCodeRole", 378},   {"FlagTextRole", 378},
        {"BulkUpdateBeginRole", 379}, {"BulkUpdateContinueRole", 380}, {"BulkUpdateEndRole", 381},
        {"NoWellInUseRole", 382}};
    const QMetaEnum roles = QMetaEnum::fromType<CUserRoles::Roles>();
    for (const auto &[name, value] : expected) {
        bool ok = false;
        // keyToValue returns -1 and clears ok for an unknown key; QVERIFY2 then names the missing
        // key.
        QCOMPARE(roles.keyToValue(name, &ok), value);
        QVERIFY2(ok, name);
    }
    QCOMPARE(roles.keyCount(), int(expected.size()));
    // CUserRoles is a QObject type, so its class name comes from moc.
    QCOMPARE(CUserRoles().metaObject()->className(), "CUserRoles");
    QCOMPARE(Application::MIME_DRAG_DROP_GROUP, QStringLiteral("DragDropGroup"));
}

void tst_ItemModels::treeItemStorage_data()
{
    // Rows start from a node that holds "x" in column 1, so column 0 is padding with an invalid
    // value and the count is 2.
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariant>("stored");

    // The node holds "x" in column 1 under the display role before each row.
    QTest::newRow("invalid value past the end pads and reports no change")
        << 3 << QVariant() << false << 4 << QVariant();
    // Writing the value already stored reports no change.
    QTest::newRow("same value") << 1 << QVariant(QStringLiteral("x")) << false << 2 << QVariant(QStringLiteral("x"));
    QTest::newRow("new value") << 1 << QVariant(QStringLiteral("y")) << true << 2 << QVariant(QStringLiteral("y"));
    // Padding counts as a column, so writing into it leaves the count at 2 and reports a change.
    QTest::newRow("value into the padding") << 0 << QVariant(5) << true << 2 << QVariant(5);
    // Column 4 pads 2 and 3 with invalid values and makes the count 5.
    QTest::newRow("value past the end") << 4 << QVariant(1.5) << true << 5 << QVariant(1.5);
}

void tst_ItemModels::treeItemStorage()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, changed);
    QFETCH(int, count);
    QFETCH(QVariant, stored);

    CTreeItem item(nullptr);
    // Writing column 1 of an empty list first adds an invalid column 0.
    QVERIFY(item.setData(1, QStringLiteral("x"), Qt::DisplayRole));
    QCOMPARE(item.columnCount(Qt::DisplayRole), 2);
    QCOMPARE(item.data(0, Qt::DisplayRole), QVariant());

    // The return value is true only when the stored value changed; padding alone, as in the first
    // data row, returns false though the count grows to 4.
    QCOMPARE(item.setData(column, value, Qt::DisplayRole), changed);
    QCOMPARE(item.columnCount(Qt::DisplayRole), count);
    QCOMPARE(item.data(column, Qt::DisplayRole), stored);
    // Roles are independent lists.
    QCOMPARE(item.columnCount(Qt::ToolTipRole), 0);

    // Reads outside the lists are invalid.
    QCOMPARE(item.data(-1, Qt::DisplayRole), QVariant());
    // count is one past the last column, the first read outside the list.
    QCOMPARE(item.data(count, Qt::DisplayRole), QVariant());
    QCOMPARE(item.data(0, Qt::ToolTipRole), QVariant());
}

void tst_ItemModels::treeItemColumnsAndChildren()
{
    // Padding also happens under a role that had no values yet.
    CTreeItem fresh(nullptr);
    // Under a role that had no list, column 3 pads to four invalid values; nothing stored differs
    // from invalid, so it returns false.
    QVERIFY(!fresh.setData(3, QVariant(), Qt::DecorationRole));
    QCOMPARE(fresh.columnCount(Qt::DecorationRole), 4);
    // A negative column stores nothing.
    QVERIFY(!fresh.setData(-1, QStringLiteral("x"), Qt::DecorationRole));
    QCOMPARE(fresh.columnCount(Qt::DecorationRole), 4);

    // One column per role of the map; an empty map gives no values.
    const CTreeItem empty(QMap<int, QVariant>{}, nullptr);
    QCOMPARE(empty.columnCount(Qt::DisplayRole), 0);
    const CTreeItem single(QMap<int, QVariant>{{Qt::DisplayRole, "d"}, {Qt::ToolTipRole, "t"}}, nullptr);
    QCOMPARE(single.columnCount(Qt::DisplayRole), 1);
    QCOMPARE(single.data(0, Qt::ToolTipRole), QVariant("t"));

    // Lists of values and roles pair up to the shorter list.
    CTreeItem paired(nullptr);
    // Values pair with roles by position: "a" under display, "b" under tooltip in column 2; "c"
    // has no role and is dropped.
    QVERIFY(paired.setData(2, QList<QVariant>{"a", "b", "c"}, {Qt::DisplayRole, Qt::ToolTipRole}));
    QCOMPARE(paired.data(2, Qt::ToolTipRole), QVariant("b"));
    QCOMPARE(paired.columnCount(Qt::StatusTipRole), 0);
    // The same pair again changes nothing and returns false.
    QVERIFY(!paired.setData(2, QList<QVariant>{"a", "b"}, {Qt::DisplayRole, Qt::ToolTipRole}));

    // Removing columns shortens only the lists that hold all of them.
    CTreeItem wide(QMap<int, QList<QVariant>>{{Qt::DisplayRole, {"a", "b", "c"}}, {Qt::DecorationRole, {1, 2}}},
                   nullptr);
    // Removing zero columns fails.
    QVERIFY(!wide.removeColumns(1, 0));
    // Columns 1 and 2 leave the three-value display list, while the two-value decoration list,
    // which lacks column 2, stays whole.
    QVERIFY(wide.removeColumns(1, 2));
    QCOMPARE(wide.columnCount(Qt::DisplayRole), 1);
    QCOMPARE(wide.data(0, Qt::DisplayRole), QVariant("a"));
    QCOMPARE(wide.columnCount(Qt::DecorationRole), 2);
    // The display list now has one column, so 1 to 2 lie past it and nothing is removed.
    QVERIFY(!wide.removeColumns(1, 2));

    // Children: positions, rows, orphans.
    CTreeItem root(nullptr);
    // These nodes get root as parent, but only the appendChild and insertChild calls below list
    // them.
    auto *first = new CTreeItem(&root);
    auto *second = new CTreeItem(&root);
    auto *inserted = new CTreeItem(&root);
    root.appendChild(first);
    root.appendChild(second);
    // Position 1 falls between first and second, giving first, inserted, second.
    root.insertChild(1, inserted);
    QCOMPARE(root.childCount(), 3);
    QCOMPARE(root.child(1), inserted);
    QCOMPARE(second->row(), 2);
    // A node with no parent answers row 0.
    QCOMPARE(root.row(), 0);
    QCOMPARE(root.child(-1), nullptr);
    QCOMPARE(root.child(3), nullptr);
    // Parent pointer set but never listed: row -1 although parentItem is root.
    CTreeItem orphan(&root);
    QCOMPARE(orphan.row(), -1);
    QCOMPARE(orphan.parentItem(), &root);
    // removeChild deletes the node, as the counts in treeModelDeletesWholeTree show, so inserted
    // is gone here.
    root.removeChild(1);
    QCOMPARE(root.childCount(), 2);
    QCOMPARE(second->row(), 1);
    // A row asked before an edit of the list in front of it moves with it;
    // a node taken out answers -1 though another now stands at its place.
    QCOMPARE(first->row(), 0);
    auto *front = new CTreeItem(&root);
    root.insertChild(0, front);
    // Row is looked up again on each call, so the insertion in front moves first to 1 and second
    // to 2.
    QCOMPARE(first->row(), 1);
    QCOMPARE(second->row(), 2);
    // takeChildren empties root without deleting; the returned nodes are owned by the caller.
    const QList<CTreeItem *> taken = root.takeChildren();
    root.appendChild(second);
    root.appendChild(front);
    QCOMPARE(second->row(), 0);
    QCOMPARE(front->row(), 1);
    // first was not appended again, so it answers -1 though front and second fill the rows.
    QCOMPARE(first->row(), -1);
    // Only first is left unowned; the two re-appended nodes belong to root again and go with
    // removeAllChildren.
    for (CTreeItem *node : taken) {
        if (node != second && node != front)
            delete node;
    }
    // removeAllChildren deletes the children, as the count at the end of treeItemReuse shows.
    root.removeAllChildren();
    QCOMPARE(root.childCount(), 0);
}

// A node emptied for reuse answers as a node just made; filling and
// clearing one role leaves the others alone; taken children outlive their
// old parent.
void tst_ItemModels::treeItemReuse()
{
    CTreeItem item(QMap<int, QList<QVariant>>{{Qt::DisplayRole, {"a", "b", "c"}}, {Qt::EditRole, {1, 2}}}, nullptr);
    // Clearing one role leaves the display list's three values in place.
    item.clearData(Qt::EditRole);
    QCOMPARE(item.columnCount(Qt::EditRole), 0);
    QCOMPARE(item.data(0, Qt::EditRole), QVariant());
    QCOMPARE(item.data(2, Qt::DisplayRole), QVariant("c"));
    // Clearing a role that has no list is harmless.
    item.clearData(Qt::ToolTipRole);
    QCOMPARE(item.columnCount(Qt::ToolTipRole), 0);

    // fillData sets the first n columns of one role to a value, growing the list to n when it is
    // shorter.
    item.fillData(Qt::DisplayRole, 5, QStringLiteral("-"));
    QCOMPARE(item.columnCount(Qt::DisplayRole), 5);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(item.data(column, Qt::DisplayRole), QVariant("-"));
    // A shorter fill keeps the columns past it.
    QVERIFY(item.setData(4, QStringLiteral("e"), Qt::DisplayRole));
    // An empty QString is a valid value, unlike the invalid padding, so column 1 reads back as an
    // empty string.
    item.fillData(Qt::DisplayRole, 2, QString());
    QCOMPARE(item.data(1, Qt::DisplayRole), QVariant(QString()));
    QCOMPARE(item.data(2, Qt::DisplayRole), QVariant("-"));
    QCOMPARE(item.data(4, Qt::DisplayRole), QVariant("e"));
    // A fill of zero columns changes nothing and keeps the count at 5.
    item.fillData(Qt::DisplayRole, 0, QStringLiteral("x"));
    QCOMPARE(item.columnCount(Qt::DisplayRole), 5);

    // Without a role, clearData empties every role's list.
    item.clearData();
    QCOMPARE(item.columnCount(Qt::DisplayRole), 0);
    QCOMPARE(item.data(0, Qt::DisplayRole), QVariant());
    // Refilled, the node holds only what is written now.
    QVERIFY(item.setData(1, QStringLiteral("new"), Qt::DisplayRole));
    QCOMPARE(item.columnCount(Qt::DisplayRole), 2);
    QCOMPARE(item.data(0, Qt::DisplayRole), QVariant());
    // Column 0 is padding already holding an invalid value, so writing invalid reports no change.
    QVERIFY(!item.setData(0, QVariant(), Qt::DisplayRole));

    // Baseline rather than zero, so this check does not depend on what earlier tests left.
    const int alive = CountedItem::s_alive;
    auto *parent = new CountedItem(nullptr);
    auto *child = new CountedItem(parent);
    parent->appendChild(child);
    const QList<CTreeItem *> taken = parent->takeChildren();
    QCOMPARE(taken, QList<CTreeItem *>{child});
    QCOMPARE(parent->childCount(), 0);
    // takeChildren cut child loose, so deleting parent leaves it alive: one node above the
    // baseline.
    delete parent;
    QCOMPARE(CountedItem::s_alive, alive + 1);
    CTreeItem other(nullptr);
    // Re-homing needs both the parent pointer and the listing; either alone leaves row or parent
    // wrong.
    child->setParentItem(&other);
    other.appendChild(child);
    QCOMPARE(child->parentItem(), &other);
    QCOMPARE(child->row(), 0);
    // The child is deleted with other's children, bringing the count back to the baseline.
    other.removeAllChildren();
    QCOMPARE(CountedItem::s_alive, alive);
}

void tst_ItemModels::treeModelIndexes()
{
    SmallTreeModel model;
    // The tester checks the model's answers against QAbstractItemModel's rules and reports
    // failures through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Every index's parent leads back to the index it was made under, and
    // every index carries the node of its row.
    std::function<void(const QModelIndex &, const QStringList &)> walk;
    int visited = 0;
    // Recursion goes only through column 0, because other columns report no rows.
    walk = [&](const QModelIndex &parent, const QStringList &path) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QModelIndex index = model.index(row, column, parent);
                QVERIFY(index.isValid());
                QCOMPARE(model.parent(index), parent);
                // Every column of a row must map to the node of column 0.
                QCOMPARE(model.node(index), model.node(model.index(row, 0, parent)));
                ++visited;
            }
            const QModelIndex first = model.index(row, 0, parent);
            walk(first, path + QStringList{first.data().toString()});
        }
    };
    walk(QModelIndex(), {});
    // 2 top-level, 2 children, 1 grandchild, 3 columns each.
    QCOMPARE(visited, 15);

    const QModelIndex a = model.index(0, 0);
    const QModelIndex a1 = model.index(0, 0, a);
    // Column 2 of A1x holds its third text, "a1x".
    const QModelIndex a1x = model.index(0, 2, a1);
    QCOMPARE(a1x.data().toString(), QStringLiteral("a1x"));
    QCOMPARE(model.parent(a1x), a1);
    QCOMPARE(model.parent(model.parent(a1x)), a);
    QVERIFY(!model.parent(a).isValid());
    // Top level has two rows and three columns, so row 2, column 3 and row -1 are all outside.
    QVERIFY(!model.index(2, 0).isValid());
    QVERIFY(!model.index(0, 3).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QCOMPARE(model.data(QModelIndex(), Qt::DisplayRole), QVariant());
}

void tst_ItemModels::treeModelHeadersAndCounts()
{
    SmallTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Header texts come from the root's display values.
    QCOMPARE(model.headerData(0, Qt::Horizontal), QVariant("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole), QVariant(int(Qt::AlignRight)));
    // The root's alignment list stops at column 1, so column 2 has none.
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole), QVariant());
    QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    QCOMPARE(model.horizontalHeaderLabels(), (QList<QString>{"Name", "Value", "Note"}));

    const QModelIndex a = model.index(0, 0);
    QCOMPARE(model.rowCount(a), 2);
    // A cell in column 1 has no rows even though its node has children.
    QCOMPARE(model.rowCount(model.index(0, 1)), 0);

    // The columns under a row are the row's own display count.
    model.node(a)->setData(3, QStringLiteral("extra"), Qt::DisplayRole);
    QCOMPARE(model.columnCount(a), 4);
    QCOMPARE(model.columnCount(), 3);
    QVERIFY(model.index(0, 3, a).isValid());
    // The index is valid by A's count, but A1 holds only three columns, so its data is invalid.
    QCOMPARE(model.index(0, 3, a).data(), QVariant());
    // No editable flag, and setData is refused.
    QCOMPARE(model.flags(a), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(!model.setData(a, QStringLiteral("renamed")));
}

void tst_ItemModels::treeModelRemoveColumns()
{
    SmallTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::columnsAboutToBeRemoved);
    QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
    const QModelIndex a = model.index(0, 0);
    CTreeItem *aNode = model.node(a);
    CTreeItem *a1Node = model.node(model.index(0, 0, a));
    CTreeItem *a1xNode = a1Node->child(0);

    // Removal under a non-root parent fails and announces nothing.
    QVERIFY(!model.removeColumns(0, 1, a));
    QCOMPARE(aboutToRemove.count(), 0);

    // One about-to-be-removed and one removed signal, each with an invalid parent, first 1 and
    // last 1.
    QVERIFY(model.removeColumns(1, 1));
    QCOMPARE(aboutToRemove.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(0).toModelIndex(), QModelIndex());
    QCOMPARE(removed.first().at(1).toInt(), 1);
    QCOMPARE(removed.first().at(2).toInt(), 1);
    QCOMPARE(model.horizontalHeaderLabels(), (QList<QString>{"Name", "Note"}));
    // A's former column 2 "a" has moved to column 1.
    QCOMPARE(aNode->data(1, Qt::DisplayRole), QVariant("a"));
    QCOMPARE(model.node(model.index(1, 0))->data(1, Qt::DisplayRole), QVariant("b"));
    // The alignment list held two values and loses its second.
    QCOMPARE(model.root()->columnCount(Qt::TextAlignmentRole), 1);
    // Deeper nodes keep every column.
    QCOMPARE(a1Node->columnCount(Qt::DisplayRole), 3);
    QCOMPARE(a1xNode->columnCount(Qt::DisplayRole), 3);
    QCOMPARE(a1xNode->data(1, Qt::DisplayRole), QVariant("111"));

    // A range past the columns announces nothing.
    QVERIFY(!model.removeColumns(1, 5));
    QCOMPARE(aboutToRemove.count(), 1);
}

void tst_ItemModels::treeModelDeletesWholeTree()
{
    // Zero only if every earlier tree test deleted its CountedItem nodes.
    QCOMPARE(CountedItem::s_alive, 0);
    {
        SmallTreeModel model;
        // The root plus five nodes.
        QCOMPARE(CountedItem::s_alive, 6);
        // Removing A1 deletes it and its child A1x.
        model.node(model.index(0, 0))->removeChild(0);
        // A1 and its grandchild.
        QCOMPARE(CountedItem::s_alive, 4);
    }
    // Leaving the scope runs the model destructor, which deletes the four nodes left.
    QCOMPARE(CountedItem::s_alive, 0);
}

void tst_ItemModels::wellDataItemConstructors()
{
    const QIcon icon(QPixmap(4, 4));
    // Four constructors: none, a location, a value with a statistic, and a value with an empty
    // statistic and an icon; the model takes ownership at appendRow.
    const QList<WellDataItem *> items{new WellDataItem(), new WellDataItem(CWellLocation(1, 6)),
                                      new WellDataItem(1.5, QStringLiteral("Result")),
                                      new WellDataItem(2, QString(), icon)};
    QStandardItemModel model;
    for (WellDataItem *item : items) {
        // 1001 is one above QStandardItem::UserType, which is 1000.
        QCOMPARE(item->type(), 1001);
        model.appendRow(item);
    }
    // The location is stored under the display role; its text puts the row as a letter and the
    // column counted from 1, so row 1, column 6 reads "B7".
    QCOMPARE(model.item(1)->data(Qt::DisplayRole).value<CWellLocation>(), CWellLocation(1, 6));
    QCOMPARE(model.item(1)->data(Qt::DisplayRole).toString(), QStringLiteral("B7"));
    QCOMPARE(items.at(1)->statistic(), QStringLiteral("Location"));
    QCOMPARE(items.at(2)->statistic(), QStringLiteral("Result"));
    QCOMPARE(items.at(2)->data(Qt::DisplayRole), QVariant(1.5));
    // An empty statistic is not stored.
    QVERIFY(!items.at(3)->data(CUserRoles::StatisticRole).isValid());
    // Icons compare by cacheKey, which is equal only for copies of the same icon.
    QCOMPARE(items.at(3)->data(Qt::DecorationRole).value<QIcon>().cacheKey(), icon.cacheKey());
    // Defaults: analyte -1, plate 0, an empty location, neither flagged nor an outlier.
    QCOMPARE(items.at(0)->analyteId(), -1);
    QCOMPARE(items.at(0)->plateId(), 0);
    QCOMPARE(items.at(0)->wellLocation(), CWellLocation());
    QVERIFY(!items.at(0)->isFlagged());
    QVERIFY(!items.at(0)->isOutlier());
}

void tst_ItemModels::wellDataItemCopiesNineRoles()
{
    // A source cell with a value under every role the program uses.
    QStandardItemModel source;
    auto *cell = new QStandardItem;
    QMap<int, QVariant> values;
    // Roles 0 to 10 each get a text first; the roles that need a typed value are overwritten just
    // below.
    for (int role = 0; role <= 10; ++role)
        values.insert(role, QStringLiteral("r%1").arg(role));
    values[Qt::DecorationRole] = QIcon(QPixmap(2, 2));
    values[Qt::FontRole] = QFont(QStringLiteral("Serif"), 13);
    values[Qt::TextAlignmentRole] = int(Qt::AlignRight);
    values[Qt::CheckStateRole] = int(Qt::Checked);
    values[Qt::EditRole] = values[Qt::DisplayRole];
    // Every number from WellDataRole to BulkUpdateEndRole gets a value, including numbers no role
    // is named for.
    for (int role = CUserRoles::WellDataRole; role <= CUserRoles::BulkUpdateEndRole; ++role)
        values.insert(role, role);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        cell->setData(it.value(), it.key());
    source.appendRow(cell);

    // The copy takes values from the index's model data.
    const WellDataItem copy(source.index(0, 0));
    const QList<int> copied{Qt::DisplayRole,       CUserRoles::StatisticRole, CUserRoles::AnalyteIdRole,
                            CUserRoles::AnalyteNameRole, CUserRoles::UnitsRole, CUserRoles::WarningCodeRole,
                            Qt::TextAlignmentRole, Qt::CheckStateRole,        Qt::FontRole};
    // Each role outside the nine, user roles included, must be invalid in the copy, and each
    // copied role must equal the source.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int role = it.key();
        // QStandardItem keeps the edit role as the display role.
        const bool expected = copied.contains(role) || role == Qt::EditRole;
        QVERIFY2(copy.data(role).isValid() == expected, qPrintable(QStringLiteral("role %1").arg(role)));
        if (expected)
            QCOMPARE(copy.data(role), it.value());
    }
    // Though the source held values under every user role, plate, location and flag keep their
    // defaults.
    QCOMPARE(copy.plateId(), 0);
    QCOMPARE(copy.wellLocation(), CWellLocation());
    QVERIFY(!copy.isFlagged());

    // A cell of no model copies nothing.
    const WellDataItem nothing{QModelIndex()};
    QVERIFY(!nothing.data(Qt::DisplayRole).isValid());
    QVERIFY(!nothing.data(Qt::FontRole).isValid());
}

void tst_ItemModels::wellDataItemSetters()
{
    WellDataItem item(QVariant(3.0), QStringLiteral("Result"));
    // An empty statistic is ignored and the old one stays.
    item.setStatistic(QString());
    QCOMPARE(item.statistic(), QStringLiteral("Result"));
    item.setAnalyteName(QStringLiteral("IL-6"));
    // An empty analyte name, unlike an empty statistic, is stored and replaces the earlier name.
    item.setAnalyteName(QString());
    QVERIFY(item.data(CUserRoles::AnalyteNameRole).isValid());
    QCOMPARE(item.analyteName(), QString());
    // 0 is a real analyte id, set apart from the default -1.
    item.setAnalyteId(0);
    QCOMPARE(item.analyteId(), 0);
    item.setPlateId(7);
    QCOMPARE(item.plateId(), 7);
    // The location is parsed from its well text.
    item.setWellLocation(CWellLocation(QStringLiteral("P24")));
    QCOMPARE(item.wellLocation().toString(), QStringLiteral("P24"));
    item.setIsOutlier(true);
    QVERIFY(item.isOutlier());
    item.setIsReplicate(true);
    QCOMPARE(item.data(CUserRoles::ReplicateRole), QVariant(true));
}

void tst_ItemModels::wellDataItemFlagging_data()
{
    // hasIcon gives the cell a status icon at construction; changedRoles lists the roles reported
    // by dataChanged in the step under test.
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<QString>("firstMessage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("changedRoles");

    const int tip = Qt::ToolTipRole, deco = Qt::DecorationRole, flag = CUserRoles::FlaggedRole;
    // firstMessage empty: the cell is not flagged before the step.
    QTest::newRow("flag a clean cell") << false << QString() << "high" << QList<int>{tip, deco, flag};
    // Over a status icon, flagging leaves the decoration, so only tooltip and flag change.
    QTest::newRow("flag a cell with a status icon") << true << QString() << "high" << QList<int>{tip, flag};
    // Flagging again with the same message emits nothing.
    QTest::newRow("flag again with the same message") << false << "high" << "high" << QList<int>{};
    // A new message changes only the tooltip.
    QTest::newRow("flag again with another message") << false << "high" << "low" << QList<int>{tip};
    QTest::newRow("unflag a clean cell") << false << QString() << QString() << QList<int>{};
    QTest::newRow("unflag a flagged cell") << false << "high" << QString() << QList<int>{tip, deco, flag};
    // Unflagging clears the decoration even when it held a status icon.
    QTest::newRow("unflag a flagged cell with a status icon") << true << "high" << QString()
                                                              << QList<int>{tip, deco, flag};
}

void tst_ItemModels::wellDataItemFlagging()
{
    QFETCH(bool, hasIcon);
    QFETCH(QString, firstMessage);
    QFETCH(QString, message);
    QFETCH(QList<int>, changedRoles);

    // Two filled pixmaps give two icons with different cache keys, so the check can tell the flag
    // icon from the status icon.
    QPixmap statusPixmap(8, 8);
    statusPixmap.fill(Qt::green);
    const QIcon statusIcon(statusPixmap);
    QPixmap flagPixmap(8, 8);
    flagPixmap.fill(Qt::red);
    const QIcon flagIcon(flagPixmap);

    QStandardItemModel model;
    // appendRow hands the item to the model, whose dataChanged the spy watches.
    auto *item = hasIcon ? new WellDataItem(1.0, QStringLiteral("Result"), statusIcon)
                         : new WellDataItem(1.0, QStringLiteral("Result"));
    model.appendRow(item);
    if (!firstMessage.isEmpty())
        item->flagItem(firstMessage, flagIcon);
    const qint64 iconBefore = item->data(Qt::DecorationRole).value<QIcon>().cacheKey();

    // Made after the setup, so only the step under test is recorded.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    if (message.isEmpty())
        item->unflagItem();
    else
        item->flagItem(message, flagIcon);

    // Roles from all signals are gathered and both lists sorted, so neither their order nor their
    // split over signals matters.
    QList<int> roles;
    for (const QList<QVariant> &signal : std::as_const(changed))
        roles << signal.at(2).value<QList<int>>();
    std::sort(roles.begin(), roles.end());
    std::sort(changedRoles.begin(), changedRoles.end());
    QCOMPARE(roles, changedRoles);

    if (message.isEmpty()) {
        QVERIFY(!item->isFlagged());
        QVERIFY(item->data(Qt::ToolTipRole).toString().isEmpty());
        // After unflagging, tooltip and decoration are both empty.
        QVERIFY(item->data(Qt::DecorationRole).value<QIcon>().isNull());
    } else {
        QVERIFY(item->isFlagged());
        QCOMPARE(item->toolTip(), message);
        const qint64 iconAfter = item->data(Qt::DecorationRole).value<QIcon>().cacheKey();
        // The flag icon shows only when the cell had neither a status icon nor an earlier flag;
        // otherwise the decoration stays as before.
        QCOMPARE(iconAfter, hasIcon || !firstMessage.isEmpty() ? iconBefore : flagIcon.cacheKey());
    }
}

void tst_ItemModels::wellDataItemPresentation()
{
    WellDataItem item(QVariant(2.5), QStringLiteral("Result"));
    item.alignRight();
    QCOMPARE(item.data(Qt::TextAlignmentRole).toInt(), 130);
    // A 17-point font, so the checks can see that striking out keeps the size.
    item.setData(QFont(QStringLiteral("Serif"), 17), Qt::FontRole);
    item.strikeOut();
    QVERIFY(item.font().strikeOut());
    QCOMPARE(item.font().pointSize(), 17);
    item.clearStrikeOut();
    QVERIFY(!item.font().strikeOut());
    QCOMPARE(item.font().pointSize(), 17);

    item.highlight();
    // highlight sets a background and a black foreground together.
    QCOMPARE(item.data(Qt::BackgroundRole).value<QColor>(), QColor(255, 220, 185));
    QCOMPARE(item.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    // setHighlighted(false) removes both roles.
    item.setHighlighted(false);
    QVERIFY(!item.data(Qt::BackgroundRole).isValid());
    QVERIFY(!item.data(Qt::ForegroundRole).isValid());
    item.setHighlighted(true);
    QVERIFY(item.data(Qt::BackgroundRole).isValid());
    item.clearHighlight();
    QVERIFY(!item.data(Qt::BackgroundRole).isValid());
}

void tst_ItemModels::analyteFilter_data()
{
    QTest::addColumn<QString>("analyte");
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<QStringList>("rows");

    // Row names of the source table, in source order.
    const QStringList all{"std", "trailing", "lower", "response", "nogroup", "blank"};
    QTest::newRow("no filters") << QString() << QString() << 3 << all;
    // Analyte matching is exact: "IL-6 " with its trailing blank, "il-6" and "TNF" are dropped.
    QTest::newRow("analyte exactly, not case or trailing blank")
        << "IL-6" << QString() << 3 << QStringList{"std", "response", "nogroup"};
    // Only "response" has another statistic.
    QTest::newRow("statistic") << QString() << "Result" << 3
                               << QStringList{"std", "trailing", "lower", "nogroup", "blank"};
    QTest::newRow("analyte and statistic") << "IL-6" << "Result" << 3 << QStringList{"std", "nogroup"};
    // With group type 3 every row passes, the row without group data too.
    QTest::newRow("group type 3 lets Blank through") << QString() << QString() << 3 << all;
    // With type 2, "nogroup" is hidden, though it passes under type 3.
    QTest::newRow("unknowns; a row without a group is hidden")
        << QString() << QString() << 2 << QStringList{"trailing", "lower"};
    QTest::newRow("standards") << QString() << QString() << 0 << QStringList{"std"};
    // Group and analyte filters both apply: only the control row of this analyte.
    QTest::newRow("controls of one analyte") << "IL-6" << QString() << 1 << QStringList{"response"};
}

void tst_ItemModels::analyteFilter()
{
    QFETCH(QString, analyte);
    QFETCH(QString, statistic);
    QFETCH(int, groupType);
    QFETCH(QStringList, rows);

    // Column 0 names the row; 1 holds the analyte, 2 the statistic, 3 the group.
    struct Row {
        const char *name;
        const char *analyte;
        const char *statistic;
        int group; // -1: no group-data value
    };
    // Column 1 holds the analyte as display text and under AnalyteNameRole; the group column holds
    // GroupDataRole only when group is 0 or more.
    const Row table[] = {{"std", "IL-6", "Result", CGroupData::StandardCurve},
                         {"trailing", "IL-6 ", "Result", CGroupData::Unknown},
                         {"lower", "il-6", "Result", CGroupData::Unknown},
                         {"response", "IL-6", "Response", CGroupData::Control},
                         {"nogroup", "IL-6", "Result", -1},
                         {"blank", "TNF", "Result", CGroupData::Blank}};
    QStandardItemModel source;
    for (const Row &row : table) {
        auto *analyteCell = new WellDataItem(QString::fromLatin1(row.analyte), QString());
        analyteCell->setAnalyteName(QString::fromLatin1(row.analyte));
        auto *statisticCell = new WellDataItem(1.0, QString::fromLatin1(row.statistic));
        auto *groupCell = new WellDataItem(QStringLiteral("group"), QString());
        if (row.group >= 0)
            groupCell->setData(QVariant::fromValue(CGroupData(CGroupData::GroupType(row.group))),
                               CUserRoles::GroupDataRole);
        source.appendRow({new WellDataItem(QString::fromLatin1(row.name), QString()), analyteCell, statisticCell,
                          groupCell});
    }

    AnalyteFilterProxyModel proxy;
    // Dynamic filtering is on by default, so each setter refilters at once.
    QVERIFY(proxy.dynamicSortFilter());
    // The tester is attached before setSourceModel so it follows the model reset too.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    proxy.setAnalyteKeyColumn(1);
    proxy.setStatisticKeyColumn(2);
    proxy.setGroupDataKeyColumn(3);
    // A filter set and switched off again passes every row.
    proxy.setAnalyteRowFilter(QStringLiteral("TNF"));
    proxy.setAnalyteRowFilter(QString());
    QCOMPARE(proxy.rowCount(), 6);

    proxy.setAnalyteRowFilter(analyte);
    proxy.setStatisticRowFilter(statistic);
    // The int from the data column is cast to the enum; rows are read from column 0 in proxy
    // order.
    proxy.setGroupTypeRowFilter(CGroupData::GroupType(groupType));
    QCOMPARE(proxy.analyteFilter(), analyte);
    QCOMPARE(proxy.statisticFilter(), statistic);
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row)
        shown << proxy.index(row, 0).data().toString();
    QCOMPARE(shown, rows);
}

void tst_ItemModels::analyteSort_data()
{
    QTest::addColumn<QList<SortCell>>("cells");
    QTest::addColumn<QList<int>>("order");

    // text sets a display value and optionally a sort key; check sets a check state over an empty
    // text; icon sets only a sort key.
    auto text = [](const QVariant &display, const QVariant &key = QVariant()) {
        return SortCell{display, QVariant(), key};
    };
    auto check = [](int state) { return SortCell{QString(), state, QVariant()}; };
    auto icon = [](const QVariant &key) { return SortCell{QVariant(), QVariant(), key}; };

    // Well ids sort by row letter and then by column number: A2, A10, B1, giving source rows 2, 1,
    // 0.
    QTest::newRow("well ids by row then column") << QList<SortCell>{text("B1"), text("A10"), text("A2")}
                                                 << QList<int>{2, 1, 0};
    QTest::newRow("B2 after A10") << QList<SortCell>{text("B2"), text("A10")} << QList<int>{1, 0};
    QTest::newRow("locations held as values") << QList<SortCell>{text(QVariant::fromValue(CWellLocation(1, 0))),
                                                                 text(QVariant::fromValue(CWellLocation(0, 9))),
                                                                 text(QVariant::fromValue(CWellLocation(0, 1)))}
                                              << QList<int>{2, 1, 0};
    // Compared as numbers, 1.5 < 9 < 10; as text "10" would come before "9".
    QTest::newRow("numbers, not text") << QList<SortCell>{text("10"), text("9"), text("1.5")} << QList<int>{2, 1, 0};
    QTest::newRow("1.5 against text without keys") << QList<SortCell>{text("abc"), text("1.5")} << QList<int>{1, 0};
    // With keys on both cells, key -1 puts "abc" before "1.5", whose key is 5.
    QTest::newRow("1.5 against text, keys decide") << QList<SortCell>{text("1.5", 5), text("abc", -1)}
                                                   << QList<int>{1, 0};
    // The cell without a key counts as 0, which is below 3.
    QTest::newRow("one key against none counts as 0") << QList<SortCell>{text("1.5", 3), text("abc")}
                                                      << QList<int>{1, 0};
    // Unchecked, partly checked and checked, in that order: source rows 1, 2, 0.
    QTest::newRow("empty texts by check state") << QList<SortCell>{check(Qt::Checked), check(Qt::Unchecked),
                                                                   check(Qt::PartiallyChecked)}
                                                << QList<int>{1, 2, 0};
    QTest::newRow("icon keys 2 and 0") << QList<SortCell>{icon(2), icon(0)} << QList<int>{1, 0};
    // A missing key counts as 0, below 2.
    QTest::newRow("icon key against none") << QList<SortCell>{icon(2), icon(QVariant())} << QList<int>{1, 0};
    // -1 sorts before the missing key's 0.
    QTest::newRow("negative key against none") << QList<SortCell>{icon(QVariant()), icon(-1)} << QList<int>{1, 0};
}

void tst_ItemModels::analyteSort()
{
    QFETCH(QList<SortCell>, cells);
    QFETCH(QList<int>, order);

    QStandardItemModel source;
    for (int row = 0; row < cells.size(); ++row) {
        auto *item = new WellDataItem;
        const SortCell &cell = cells.at(row);
        if (cell.display.isValid())
            item->setData(cell.display, Qt::DisplayRole);
        if (cell.checkState.isValid())
            item->setData(cell.checkState, Qt::CheckStateRole);
        if (cell.sortKey.isValid())
            item->setData(cell.sortKey, CUserRoles::SortKeyRole);
        // The source row number, read back by sortedTags after sorting.
        item->setData(row, Qt::UserRole);
        source.appendRow(item);
    }
    AnalyteFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(sortedTags(proxy), order);
}

void tst_ItemModels::rawDataSort_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QList<int>>("order");

    // Location values sort by row and then column: (0,1), (0,9), (1,0).
    QTest::newRow("locations by row then column")
        << QVariantList{QVariant::fromValue(CWellLocation(1, 0)), QVariant::fromValue(CWellLocation(0, 9)),
                        QVariant::fromValue(CWellLocation(0, 1))}
        << QList<int>{2, 1, 0};
    // Texts are no locations here: plain text order.
    QTest::newRow("well ids as text") << QVariantList{"A2", "A10"} << QList<int>{1, 0};
    // Numbers sort by value: 9 before 10.
    QTest::newRow("numbers") << QVariantList{10.0, 9.0} << QList<int>{1, 0};
}

void tst_ItemModels::rawDataSort()
{
    QFETCH(QVariantList, values);
    QFETCH(QList<int>, order);

    QStandardItemModel source;
    for (int row = 0; row < values.size(); ++row) {
        auto *item = new QStandardItem;
        item->setData(values.at(row), Qt::DisplayRole);
        item->setData(row, Qt::UserRole);
        source.appendRow(item);
    }
    QRawDataTableSortFilterModel proxy;
    // Checks the moc class name of the proxy.
    QCOMPARE(proxy.metaObject()->className(), "QRawDataTableSortFilterModel");
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    proxy.sort(0);
    QCOMPARE(sortedTags(proxy), order);
}

void tst_ItemModels::multiColumnFilter()
{
    QStandardItemModel source;
    const QList<QStringList> rows{{"1", "IL-6", "Result"}, {"2", "IL-6", "Response"}, {"3", "TNF", "Result"}};
    for (const QStringList &texts : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : texts)
            items << new QStandardItem(text);
        // Column 2 also carries its text in upper case under StatisticRole, for the role switch
        // further down.
        items.at(2)->setData(texts.at(2).toUpper(), CUserRoles::StatisticRole);
        source.appendRow(items);
    }
    QMultiColumnFilterModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    auto shown = [&proxy] {
        QStringList ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids << proxy.index(row, 0).data().toString();
        return ids.join(QLatin1Char(','));
    };

    // Filters on several columns must all match.
    proxy.setFilterStringForColumn(1, QStringLiteral("IL-6"));
    QCOMPARE(shown(), QStringLiteral("1,2"));
    proxy.setFilterStringForColumn(2, QStringLiteral("Result"));
    QCOMPARE(shown(), QStringLiteral("1"));
    // Matching is case-sensitive, so "il-6" shows no row.
    proxy.setFilterStringForColumn(1, QStringLiteral("il-6"));
    QCOMPARE(shown(), QString());
    // An empty string drops column 1's filter; column 2 still asks for Result.
    proxy.setFilterStringForColumn(1, QString());
    QCOMPARE(shown(), QStringLiteral("1,3"));
    proxy.clearPatternForColumn(2);
    QCOMPARE(shown(), QStringLiteral("1,2,3"));

    // Column 2 read under its own role; clearAll keeps the role.
    QCOMPARE(proxy.filterRoleForColumn(2), int(Qt::DisplayRole));
    // From here column 2 is matched against StatisticRole, which holds the upper-case text.
    proxy.setFilterRoleForColumn(2, CUserRoles::StatisticRole);
    proxy.setFilterStringForColumn(2, QStringLiteral("RESPONSE"));
    QCOMPARE(shown(), QStringLiteral("2"));
    // clearAll drops every pattern but keeps the per-column roles.
    proxy.clearAll();
    QCOMPARE(shown(), QStringLiteral("1,2,3"));
    QCOMPARE(proxy.filterRoleForColumn(2), int(CUserRoles::StatisticRole));
    proxy.setFilterStringForColumn(2, QStringLiteral("RESULT"));
    QCOMPARE(shown(), QStringLiteral("1,3"));
}

void tst_ItemModels::showHideColumns()
{
    QStandardItemModel source(2, 3);
    source.setHorizontalHeaderLabels({"A", "B", "C"});
    QShowHideColumnProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    QCOMPARE(proxy.columnCount(), 3);

    // Listed, still shown until the next filtering.
    proxy.setSourceColumnsHidden({1});
    QCOMPARE(proxy.columnCount(), 3);
    proxy.invalidate();
    QCOMPARE(proxy.columnCount(), 2);
    // With B hidden, source column C becomes proxy column 1.
    QCOMPARE(proxy.headerData(1, Qt::Horizontal).toString(), QStringLiteral("C"));

    proxy.setSourceColumnsHidden({});
    proxy.setSourceModel(nullptr);
    // Clearing the list and setting the source model again shows all three columns.
    proxy.setSourceModel(&source);
    QCOMPARE(proxy.columnCount(), 3);
}

void tst_ItemModels::displayFormat_data()
{
    QTest::addColumn<QString>("statistic"); // empty: no StatisticRole
    QTest::addColumn<bool>("withAnalyte");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // The source cell holds 12.34567, units "source units", edit precision 9.
    // Rules of the Vordane source: Result is unitized, 3 decimals (the analyte
    // has precision 4); Dilution Factor 3 decimals up to 1000; Recovery a
    // percentage of 1 decimal.
    const QVariant sourceUnits(QStringLiteral("source units"));
    // 12.34567 at the analyte's precision 4 reads "12.3457".
    QTest::newRow("display of a unitized statistic") << "Result" << true << int(Qt::DisplayRole) << QVariant("12.3457");
    // Without an analyte the rule's 3 decimals give "12.346".
    QTest::newRow("display without analyte uses the general rule")
        << "Result" << false << int(Qt::DisplayRole) << QVariant("12.346");
    // The edit role keeps the raw number so editors see full precision.
    QTest::newRow("edit role raw") << "Result" << true << int(Qt::EditRole) << QVariant(12.34567);
    // A percentage shows the value times 100, 1234.567, at 1 decimal: "1234.6%".
    QTest::newRow("percentage display") << "Recovery" << true << int(Qt::DisplayRole) << QVariant("1234.6%");
    QTest::newRow("percentage edit role raw") << "Recovery" << true << int(Qt::EditRole) << QVariant(12.34567);
    QTest::newRow("units of the analyte") << "Result" << true << int(CUserRoles::UnitsRole) << QVariant("pg/mL");
    // With no analyte the source cell's own units pass through.
    QTest::newRow("units without analyte are the source's") << "Result" << false << int(CUserRoles::UnitsRole)
                                                            << sourceUnits;
    // A rule without units leaves the source's units.
    QTest::newRow("units of a rule without units are the source's")
        << "Dilution Factor" << true << int(CUserRoles::UnitsRole) << sourceUnits;
    QTest::newRow("edit precision of the analyte") << "Result" << true << int(CUserRoles::EditPrecisionRole)
                                                   << QVariant(4);
    QTest::newRow("edit precision of the rule") << "Dilution Factor" << true << int(CUserRoles::EditPrecisionRole)
                                                << QVariant(3);
    QTest::newRow("largest value") << "Dilution Factor" << true << int(CUserRoles::MaxValueRole) << QVariant(1000.0);
    // -1.0 means the rule sets no largest value.
    QTest::newRow("no largest value") << "Result" << true << int(CUserRoles::MaxValueRole) << QVariant(-1.0);
    // -1 means the rule sets no longest text.
    QTest::newRow("no longest text") << "Sample ID" << true << int(CUserRoles::MaxLengthRole) << QVariant(-1);
    // An unknown statistic falls to the default rule, 2 decimals: "12.35".
    QTest::newRow("unknown statistic formats by the default rule")
        << "No Such Column" << true << int(Qt::DisplayRole) << QVariant("12.35");
    QTest::newRow("group data passes through") << "Result" << true << int(CUserRoles::GroupDataRole)
                                               << QVariant(QStringLiteral("group"));
    // A cell with no statistic gets no rule, so every role comes from the source.
    QTest::newRow("cell without statistic: display unchanged") << QString() << true << int(Qt::DisplayRole)
                                                              << QVariant(12.34567);
    QTest::newRow("cell without statistic: units unchanged") << QString() << true << int(CUserRoles::UnitsRole)
                                                            << sourceUnits;
    QTest::newRow("cell without statistic: edit precision unchanged")
        << QString() << true << int(CUserRoles::EditPrecisionRole) << QVariant(9);
    QTest::newRow("cell without statistic: no rule") << QString() << true << int(CUserRoles::FormatRuleRole)
                                                     << QVariant();
}

void tst_ItemModels::displayFormat()
{
    QFETCH(QString, statistic);
    QFETCH(bool, withAnalyte);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    // A fresh test per data row, so changes to analyte settings cannot leak between rows.
    QSharedPointer<CTest> test = m_environment->makeTest();
    // The data source name selects the rule set the expected values in the data were written for.
    test->setDataSourceName(QStringLiteral("Vordane"));
    const int analyte = test->analyteList()->add(QStringLiteral("IL-6"));
    test->analyteList()->setUnits(analyte, QStringLiteral("pg/mL"));
    test->analyteList()->setPrecision(analyte, 4);

    QStandardItemModel source;
    auto *cell = new QStandardItem;
    cell->setData(12.34567, Qt::DisplayRole);
    // An empty statistic in the data leaves StatisticRole unset.
    if (!statistic.isEmpty())
        cell->setData(statistic, CUserRoles::StatisticRole);
    if (withAnalyte)
        cell->setData(analyte, CUserRoles::AnalyteIdRole);
    cell->setData(QStringLiteral("source units"), CUserRoles::UnitsRole);
    cell->setData(9, CUserRoles::EditPrecisionRole);
    cell->setData(QStringLiteral("group"), CUserRoles::GroupDataRole);
    source.appendRow(cell);

    // The proxy reads formatting rules and analyte settings from the shared test.
    DisplayFormatProxyModel proxy(test);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    const QVariant actual = proxy.index(0, 0).data(role);
    QCOMPARE(actual, expected);
}

void tst_ItemModels::displayFormatPrecisionChange()
{
    QSharedPointer<CTest> test = m_environment->makeTest();
    test->setDataSourceName(QStringLiteral("Vordane"));
    const int analyte = test->analyteList()->add(QStringLiteral("IL-6"));

    QStandardItemModel source(3, 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Cells hold 2/3 plus the row: row 1 holds 1.6667, shown as "1.667" at 3 decimals.
            auto *cell = new WellDataItem(2.0 / 3 + row, QStringLiteral("Result"));
            cell->setAnalyteId(analyte);
            source.setItem(row, column, cell);
        }
    }
    // A child row: the announcement covers the top-level rows only.
    source.item(0, 0)->appendRow(new WellDataItem(1.0, QStringLiteral("Result")));

    DisplayFormatProxyModel proxy(test);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    QCOMPARE(proxy.index(1, 1).data().toString(), QStringLiteral("1.667"));

    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    // One precision change gives one dataChanged from (0,0) to (2,1), display role only; 1.6667 at
    // 1 decimal is "1.7".
    test->analyteList()->setPrecision(analyte, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), proxy.index(0, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), proxy.index(2, 1));
    QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{Qt::DisplayRole});
    QCOMPARE(proxy.index(1, 1).data().toString(), QStringLiteral("1.7"));

    // Units changes are display-rule changes too.
    test->analyteList()->setUnits(analyte, QStringLiteral("ng/mL"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(proxy.index(0, 0).data(CUserRoles::UnitsRole), QVariant("ng/mL"));
}

void tst_ItemModels::displayFormatEmptyModel()
{
    QSharedPointer<CTest> test = m_environment->makeTest();
    const int analyte = test->analyteList()->add(QStringLiteral("IL-6"));
    QStandardItemModel source(0, 3);
    DisplayFormatProxyModel proxy(test);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy rulesChanged(test.data(), &CTest::displayRulesChanged);
    test->analyteList()->setPrecision(analyte, 1);
    // The test still reports a rule change, but a model with no rows has no range to announce.
    QCOMPARE(rulesChanged.count(), 1);
    QCOMPARE(changed.count(), 0);

    // Without a source model, nothing either.
    DisplayFormatProxyModel bare(test);
    QSignalSpy bareChanged(&bare, &QAbstractItemModel::dataChanged);
    test->analyteList()->setPrecision(analyte, 2);
    QCOMPARE(bareChanged.count(), 0);
}

void tst_ItemModels::displayFormatEditing()
{
    // A dilution cell in a view: source, format proxy, number delegate.
    QSharedPointer<CTest> test = m_environment->makeTest();
    test->setDataSourceName(QStringLiteral("Vordane"));
    QStandardItemModel source;
    source.appendRow(new WellDataItem(2.0, QStringLiteral("Dilution Factor")));
    DisplayFormatProxyModel proxy(test);
    proxy.setSourceModel(&source);
    QTableView view;
    view.setModel(&proxy);
    // The delegate is parented to the view, which deletes it.
    view.setItemDelegate(new DecimalNumberDelegate(&view));
    view.show();
    // The view must be shown before edit opens an editor.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex cell = proxy.index(0, 0);
    // Dilution factors show 3 decimals.
    QCOMPARE(cell.data().toString(), QStringLiteral("2.000"));

    view.edit(cell);
    auto *editor = view.findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("2.000"));
    // Above the rule's largest value (1000): Return does not commit.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("5000"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(source.item(0)->data(Qt::EditRole), QVariant(2.0));

    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("12.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    // 12.5 commits as a number to the source's edit role and shows as "12.500".
    QCOMPARE(source.item(0)->data(Qt::EditRole), QVariant(12.5));
    QCOMPARE(cell.data().toString(), QStringLiteral("12.500"));
    // The editor goes away after the commit, so QTRY waits for it.
    QTRY_VERIFY(!view.findChild<QLineEdit *>());
}

void tst_ItemModels::actionEnabling_data()
{
    QTest::addColumn<QList<int>>("disabledDepths"); // of the depth-ruled action
    QTest::addColumn<QList<int>>("enabledAgain");
    QTest::addColumn<QString>("select"); // path of row numbers, "" for nothing
    QTest::addColumn<bool>("depthActionEnabled");
    QTest::addColumn<bool>("validActionEnabled");
    QTest::addColumn<bool>("bothActionEnabled"); // valid-selection and disabled at depth 0

    // At depth 0 the depth action stays enabled, while the combined action is disabled there.
    QTest::newRow("top level") << QList<int>{1, 2} << QList<int>{} << "0" << true << true << false;
    // Depth 1 is disabled, so the depth action is off, while the combined action is allowed below
    // the top.
    QTest::newRow("child") << QList<int>{1, 2} << QList<int>{} << "0/1" << false << true << true;
    QTest::newRow("grandchild") << QList<int>{1, 2} << QList<int>{} << "0/0/0" << false << true << true;
    // Enabling depth 1 after disabling it lifts the rule for that depth only.
    QTest::newRow("child after enabling depth 1") << QList<int>{1, 2} << QList<int>{1} << "0/1" << true << true
                                                  << true;
    // Disabling depth 1 twice and enabling it once leaves it enabled; the row after leaves depth 2
    // disabled from the first pass, so the depth action stays off.
    QTest::newRow("depth listed twice, enabled once") << QList<int>{1, 1} << QList<int>{1} << "1/0" << true << true
                                                      << true;
    // Clearing leaves the depth-ruled action as the first pass left it.
    QTest::newRow("nothing selected") << QList<int>{1, 2} << QList<int>{} << "" << false << false << false;
}

namespace {

// Three levels: rows "0" and "1" each with two children, "0/0" with one grandchild.
void fillTree(QStandardItemModel &model)
{
    for (int top = 0; top < 2; ++top) {
        auto *item = new QStandardItem(QString::number(top));
        for (int child = 0; child < 2; ++child) {
            auto *childItem = new QStandardItem(QStringLiteral("%1/%2").arg(top).arg(child));
            if (top == 0 && child == 0)
                childItem->appendRow(new QStandardItem(QStringLiteral("0/0/0")));
            item->appendRow(childItem);
        }
        model.appendRow(item);
    }
}

// Splits the path on "/", skipping empty parts, so "" gives the invalid root index and "0/1" gives
// child 1 of row 0.
QModelIndex indexAt(const QAbstractItemModel &model, const QString &path)
{
    QModelIndex index;
    for (const QString &row : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        index = model.index(row.toInt(), 0, index);
    return index;
}

} // namespace

void tst_ItemModels::actionEnabling()
{
    QFETCH(QList<int>, disabledDepths);
    QFETCH(QList<int>, enabledAgain);
    QFETCH(QString, select);
    QFETCH(bool, depthActionEnabled);
    QFETCH(bool, validActionEnabled);
    QFETCH(bool, bothActionEnabled);

    QStandardItemModel model;
    fillTree(model);
    QItemSelectionModel selection(&model);
    QTestDataListController controller(&selection);
    QCOMPARE(controller.metaObject()->className(), "QTestDataListController");
    QAction depthAction, validAction, bothAction;
    // Disabling runs before enabling, so enabledAgain can lift depths the first list ruled out.
    controller.disableActionForDepths(&depthAction, disabledDepths);
    controller.enableActionForDepths(&depthAction, enabledAgain);
    controller.setActionRequiresValidSelection(&validAction);
    controller.setActionRequiresValidSelection(&bothAction);
    // bothAction needs a valid selection and is also disabled at depth 0.
    controller.disableActionForDepths(&bothAction, {0});

    // A first pass on a grandchild puts the depth-ruled action in a known,
    // disabled state where depths 1 or 2 are ruled out.
    selection.select(indexAt(model, QStringLiteral("0/0/0")), QItemSelectionModel::ClearAndSelect);
    if (select.isEmpty())
        selection.clearSelection();
    else
        selection.select(indexAt(model, select), QItemSelectionModel::ClearAndSelect);

    QCOMPARE(depthAction.isEnabled(), depthActionEnabled);
    QCOMPARE(validAction.isEnabled(), validActionEnabled);
    QCOMPARE(bothAction.isEnabled(), bothActionEnabled);
    if (!select.isEmpty())
        QCOMPARE(controller.depth(indexAt(model, select)), int(select.count(QLatin1Char('/'))));
}

void tst_ItemModels::actionEnablingFirstIndexOnly()
{
    QStandardItemModel model;
    fillTree(model);
    QItemSelectionModel selection(&model);
    QTestDataListController controller(&selection);
    QAction topOnly;
    // The action is ruled out only at depth 1.
    controller.disableActionForDepths(&topOnly, {1});

    // One change selecting a top-level row and a child: the first listed decides.
    QItemSelection both;
    // Both ranges are selected in one change; the top-level row is listed first and decides.
    both.select(indexAt(model, QStringLiteral("1")), indexAt(model, QStringLiteral("1")));
    both.select(indexAt(model, QStringLiteral("1/0")), indexAt(model, QStringLiteral("1/0")));
    selection.select(both, QItemSelectionModel::ClearAndSelect);
    QVERIFY(topOnly.isEnabled());

    // Cleared first, so the next change lists the child before the top row.
    selection.clearSelection();
    QItemSelection reversed;
    reversed.select(indexAt(model, QStringLiteral("1/0")), indexAt(model, QStringLiteral("1/0")));
    reversed.select(indexAt(model, QStringLiteral("0")), indexAt(model, QStringLiteral("0")));
    selection.select(reversed, QItemSelectionModel::ClearAndSelect);
    // The child listed first makes the action follow depth 1: disabled.
    QVERIFY(!topOnly.isEnabled());
}

void tst_ItemModels::actionEnablingDeselectOnly()
{
    QStandardItemModel model;
    fillTree(model);
    QItemSelectionModel selection(&model);
    QTestDataListController controller(&selection);
    QAction valid;
    controller.setActionRequiresValidSelection(&valid);
    selection.select(indexAt(model, QStringLiteral("0")), QItemSelectionModel::Select);
    selection.select(indexAt(model, QStringLiteral("1")), QItemSelectionModel::Select);
    QVERIFY(valid.isEnabled());
    // Deselecting one row leaves the other selected, yet disables.
    selection.select(indexAt(model, QStringLiteral("0")), QItemSelectionModel::Deselect);
    QVERIFY(selection.isSelected(indexAt(model, QStringLiteral("1"))));
    QVERIFY(!valid.isEnabled());
}

void tst_ItemModels::actionEnablingWithoutSelectionModel()
{
    QStandardItemModel model;
    fillTree(model);
    // The null selection model logs this message; ignoreMessage also fails the test if it is never
    // sent.
    QTest::ignoreMessage(QtDebugMsg, "Selection model is null");
    QTestDataListController controller(nullptr);
    QAction valid;
    // Starts disabled so a change made by the controller would be visible.
    valid.setEnabled(false);
    controller.setActionRequiresValidSelection(&valid);

    QItemSelectionModel selection(&model);
    selection.select(indexAt(model, QStringLiteral("0")), QItemSelectionModel::Select);
    // This selection model is not attached yet, so the action does not move.
    QVERIFY(!valid.isEnabled());

    // Given a model with a selection, the controller evaluates at once.
    controller.setSelectionModel(&selection);
    QCOMPARE(controller.selectionModel(), &selection);
    QVERIFY(valid.isEnabled());
    selection.select(indexAt(model, QStringLiteral("1")), QItemSelectionModel::ClearAndSelect);
    QVERIFY(valid.isEnabled());

    // A model with an empty selection disables at once, and the previous
    // model no longer switches the actions.
    QItemSelectionModel empty(&model);
    // The new model's selection is empty, and the old model's selections no longer reach the
    // controller.
    controller.setSelectionModel(&empty);
    QVERIFY(!valid.isEnabled());
    selection.select(indexAt(model, QStringLiteral("0")), QItemSelectionModel::ClearAndSelect);
    QVERIFY(!valid.isEnabled());
}

// The same five requests in one turn of the event loop under each mode:
// rebuilds counted at once (after an optional flush), after the turn and
// after a resume.
void tst_ItemModels::rebuildScheduler_data()
{
    QTest::addColumn<bool>("coalescing");
    QTest::addColumn<bool>("suspended");
    QTest::addColumn<bool>("flushBeforeTurn");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("afterTurn");
    QTest::addColumn<int>("afterResume");

    // Without coalescing each of the five requests rebuilds at once.
    QTest::newRow("off: each request at once") << false << false << false << 5 << 5 << 5;
    QTest::newRow("on: one per turn") << true << false << false << 0 << 1 << 1;
    // flush serves the pending request at once, leaving nothing for the turn.
    QTest::newRow("on, flushed: at the flush, not again") << true << false << true << 1 << 1 << 1;
    // Suspension holds the request until resume, which runs one rebuild.
    QTest::newRow("suspended: none until resumed, then one") << true << true << false << 0 << 0 << 1;
    QTest::newRow("suspended while off: one on resume") << false << true << false << 0 << 0 << 1;
    // flush rebuilds even while suspended.
    QTest::newRow("suspended, flushed: the flush serves it") << true << true << true << 1 << 1 << 1;
}

void tst_ItemModels::rebuildScheduler()
{
    QFETCH(bool, coalescing);
    QFETCH(bool, suspended);
    QFETCH(bool, flushBeforeTurn);
    int rebuilds = 0;
    // The callback only counts; the rebuilt signal is checked against the same count.
    RebuildScheduler scheduler([&rebuilds] { ++rebuilds; });
    QSignalSpy rebuilt(&scheduler, &RebuildScheduler::rebuilt);
    // Coalescing is off by default.
    QVERIFY(!scheduler.isCoalescing());
    scheduler.setCoalescing(coalescing);
    scheduler.setSuspended(suspended);

    for (int i = 0; i < 5; ++i)
        scheduler.request();
    if (flushBeforeTurn)
        scheduler.flush();
    // QTEST compares with the data column of that name.
    QTEST(rebuilds, "atOnce");
    // In every data row the scheduler is dirty exactly when no rebuild has run yet.
    QCOMPARE(scheduler.isDirty(), rebuilds == 0);

    // One turn of the event loop runs a coalesced rebuild.
    QCoreApplication::processEvents();
    QTEST(rebuilds, "afterTurn");

    // Resuming rebuilds at once, before any event is processed; the next turn adds none.
    scheduler.setSuspended(false);
    QTEST(rebuilds, "afterResume");
    QCoreApplication::processEvents();
    QTEST(rebuilds, "afterResume");
    QVERIFY(!scheduler.isDirty());
    // One rebuilt signal per rebuild.
    QCOMPARE(rebuilt.count(), rebuilds);

    // Resuming with nothing asked rebuilds nothing.
    scheduler.setSuspended(true);
    scheduler.setSuspended(false);
    QCoreApplication::processEvents();
    QTEST(rebuilds, "afterResume");
}

// A rebuild that sets off another request (a signal it emits) is served on
// the next turn, not inside itself; a scheduler deleted with a turn pending
// runs nothing.
void tst_ItemModels::rebuildSchedulerRequestFromRebuild()
{
    int rebuilds = 0;
    int depth = 0;
    int deepest = 0;
    // The scheduler's address is known only after construction, so the callback reads it through
    // self.
    RebuildScheduler *self = nullptr;
    RebuildScheduler scheduler([&] {
        ++rebuilds;
        deepest = qMax(deepest, ++depth);
        // Only the first rebuild requests again, so the test ends after two.
        if (rebuilds == 1)
            self->request();
        --depth;
    });
    self = &scheduler;
    // Without coalescing the request rebuilds at once; the request made inside that rebuild is
    // left pending, so the scheduler stays dirty.
    scheduler.request();
    QCOMPARE(rebuilds, 1);
    QVERIFY(scheduler.isDirty());
    QCoreApplication::processEvents();
    QCOMPARE(rebuilds, 2);
    // The callback never ran inside itself: at most one call deep.
    QCOMPARE(deepest, 1);

    int orphan = 0;
    // Coalescing, so the request waits for the event loop; the scheduler is deleted before the
    // loop turns.
    auto *gone = new RebuildScheduler([&orphan] { ++orphan; });
    gone->setCoalescing(true);
    gone->request();
    delete gone;
    QCoreApplication::processEvents();
    QCOMPARE(orphan, 0);
}

// The private slots run in declaration order; the CountedItem count in treeModelDeletesWholeTree
// depends on that order.
QTEST_MAIN(tst_ItemModels)
#include "tst_itemmodels.moc"
