/*
 * Maps Qt model indexes onto a CTreeItem tree whose root comes from the subclass's root(). Each
 * index stores its node as its internal pointer. parent() therefore reads the node's parentItem
 * and row(), and data() forwards the column and role to the node. An invalid index stands for the
 * root.
 */
#include "QTreeModel.h"

#include "CTreeItem.h"

QTreeModel::QTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

QTreeModel::~QTreeModel() = default;

CTreeItem *QTreeModel::itemForIndex(const QModelIndex &index) const
{
    // The cast relies on every index having been made by createIndex with a CTreeItem.
    return index.isValid() ? static_cast<CTreeItem *>(index.internalPointer()) : root();
}

QModelIndex QTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    CTreeItem *parentItem = itemForIndex(parent);
    // A null root, or a row the node does not have, gives an invalid index.
    CTreeItem *child = parentItem ? parentItem->child(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex QTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    CTreeItem *parentItem = static_cast<CTreeItem *>(index.internalPointer())->parentItem();
    // Children of the root are top-level rows, so their parent is the invalid index; the root
    // itself never gets an index.
    if (!parentItem || parentItem == root())
        return QModelIndex();
    // The parent index is always built in column 0, whatever the child's column, at the parent's
    // row among its siblings.
    return createIndex(parentItem->row(), 0, parentItem);
}

int QTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const CTreeItem *item = itemForIndex(parent);
    return item ? item->childCount() : 0;
}

int QTreeModel::columnCount(const QModelIndex &parent) const
{
    const CTreeItem *item = itemForIndex(parent);
    return item ? item->columnCount(Qt::DisplayRole) : 0;
}

QVariant QTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // All columns of a row share one node, which answers per column and role.
    return static_cast<const CTreeItem *>(index.internalPointer())->data(index.column(), role);
}

QVariant QTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return QVariant();
    const CTreeItem *item = root();
    return item ? item->data(section, role) : QVariant();
}

bool QTreeModel::removeColumns(int column, int count, const QModelIndex &parent)
{
    CTreeItem *rootItem = root();
    if (parent.isValid() || !rootItem)
        return false;
    // Views and proxies take the announced range on trust.
    if (column < 0 || count < 1 || column + count > columnCount(parent))
        return false;
    // Example: column 2 and count 3 on five columns announces columns 2 to 4; count 4 would have
    // been refused above, since 2 + 4 > 5.
    beginRemoveColumns(parent, column, column + count - 1);
    // The result returned is the root's; the children's results are not checked.
    const bool removed = rootItem->removeColumns(column, count);
    for (int row = 0; row < rootItem->childCount(); ++row)
        rootItem->child(row)->removeColumns(column, count);
    endRemoveColumns();
    return removed;
}

QList<QString> QTreeModel::horizontalHeaderLabels() const
{
    QList<QString> labels;
    const CTreeItem *rootItem = root();
    // A null root gives 0 columns, so the result is an empty list and rootItem is never read.
    const int columns = columnCount(QModelIndex());
    for (int column = 0; column < columns; ++column)
        labels << rootItem->data(column, Qt::DisplayRole).toString();
    return labels;
}
