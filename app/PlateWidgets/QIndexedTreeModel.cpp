/*
 * Turns row numbers into a two-level tree by storing a small id in each index. A top-level index
 * always gets id 1. A child index gets its parent's row plus 2, so parent can rebuild the parent
 * index from the id alone, without a pointer.
 */
#include "QIndexedTreeModel.h"

#include <limits>

namespace {

const quintptr TOP_LEVEL_ID = 1;
const quintptr FIRST_CHILD_ID = 2;

} // namespace

QIndexedTreeModel::QIndexedTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

QIndexedTreeModel::~QIndexedTreeModel() = default;

QModelIndex QIndexedTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // For example, an index under top-level row 3 gets id 5, and an index with no parent gets id
    // 1.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + FIRST_CHILD_ID : TOP_LEVEL_ID);
}

int QIndexedTreeModel::parentListIndex(const QModelIndex &index) const
{
    const quintptr id = index.internalId();
    // Id 1, and any id that would not fit in an int after the offset, gives -1. Such an index
    // counts as top level.
    if (id >= FIRST_CHILD_ID && id < quintptr(std::numeric_limits<int>::max()))
        return int(id - FIRST_CHILD_ID);
    return -1;
}

QModelIndex QIndexedTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    const int parentRow = parentListIndex(index);
    if (parentRow < 0)
        return QModelIndex();
    // The parent is rebuilt in column 0 with id 1, the same index that index() gives for that
    // top-level row.
    return this->index(parentRow, 0);
}
