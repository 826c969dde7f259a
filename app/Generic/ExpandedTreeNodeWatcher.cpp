/*
 * Re-expands a tree view's rows after its model resets. Expand and collapse signals keep a set of
 * row numbers. Before a reset, the row count and a hash of row 0's key texts are saved; after it,
 * the set is shifted and applied again. A sort-filter proxy in front of the view is looked through
 * for the resets and the texts.
 */
#include "ExpandedTreeNodeWatcher.h"

#include <QHash>
#include <QSortFilterProxyModel>
#include <QTreeView>

ExpandedTreeNodeWatcher::ExpandedTreeNodeWatcher(QTreeView *view)
    : QObject(view)
    , m_view(view)
{
}

// Connects to the model the view holds now, so a model set later is not watched; the connections
// are not unique, so a second call without stopWatching doubles them.
void ExpandedTreeNodeWatcher::watch()
{
    connect(m_view, &QTreeView::expanded, this, &ExpandedTreeNodeWatcher::treeExpanded);
    connect(m_view, &QTreeView::collapsed, this, &ExpandedTreeNodeWatcher::treeCollapsed);
    if (QAbstractItemModel *model = getSourceModel()) {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ExpandedTreeNodeWatcher::saveExpandedState);
        connect(model, &QAbstractItemModel::modelReset, this, &ExpandedTreeNodeWatcher::restoreExpandedState);
    }
}

void ExpandedTreeNodeWatcher::stopWatching()
{
    disconnect(m_view, nullptr, this, nullptr);
    if (QAbstractItemModel *model = getSourceModel())
        disconnect(model, nullptr, this, nullptr);
}

QList<int> ExpandedTreeNodeWatcher::keyColumns() const
{
    return m_keyColumns;
}

void ExpandedTreeNodeWatcher::setKeyColumns(const QList<int> &columns)
{
    m_keyColumns = columns;
}

QSet<int> ExpandedTreeNodeWatcher::expandedRows() const
{
    return m_expandedRows;
}

QAbstractItemModel *ExpandedTreeNodeWatcher::getSourceModel() const
{
    QAbstractItemModel *model = m_view->model();
    if (auto *proxy = qobject_cast<QSortFilterProxyModel *>(model))
        return proxy->sourceModel();
    return model;
}

QModelIndex ExpandedTreeNodeWatcher::toSourceIndex(const QModelIndex &index) const
{
    if (auto *proxy = qobject_cast<QSortFilterProxyModel *>(m_view->model()))
        return proxy->mapToSource(index);
    return index;
}

QModelIndex ExpandedTreeNodeWatcher::fromSourceIndex(const QModelIndex &index) const
{
    if (auto *proxy = qobject_cast<QSortFilterProxyModel *>(m_view->model()))
        return proxy->mapFromSource(index);
    return index;
}

void ExpandedTreeNodeWatcher::treeExpanded(const QModelIndex &index)
{
    m_expandedRows.insert(index.row());
}

void ExpandedTreeNodeWatcher::treeCollapsed(const QModelIndex &index)
{
    m_expandedRows.remove(index.row());
}

// Starts at 1 and folds in each key column's display text as hash*31 + qHash(text), wrapping in 32
// bits; with no model the result is 1.
int ExpandedTreeNodeWatcher::hashRow(int row) const
{
    const QAbstractItemModel *model = getSourceModel();
    quint32 hash = 1;
    if (!model)
        return int(hash);
    QList<int> columns = m_keyColumns;
    if (columns.isEmpty()) {
        for (int column = 0; column < model->columnCount(); ++column)
            columns.append(column);
    }
    for (int column : columns) {
        const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
        hash = hash * 31u + quint32(qHash(text, 0) & 0xffffffffu);
    }
    return int(hash);
}

void ExpandedTreeNodeWatcher::saveExpandedState()
{
    m_rowCount = m_view->model() ? m_view->model()->rowCount() : 0;
    m_firstRowHash = hashRow(0);
}

void ExpandedTreeNodeWatcher::restoreExpandedState()
{
    QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    // An unchanged first row means no rows were added or removed at the top, so the numbers stay.
    // Otherwise every row moves by the change in count: 10 rows with {2, 5} expanded and 13 after
    // the reset give a shift of 3 and {5, 8}.
    const int shift = hashRow(0) == m_firstRowHash ? 0 : model->rowCount() - m_rowCount;
    QSet<int> shifted;
    for (int row : std::as_const(m_expandedRows))
        shifted.insert(row + shift);
    m_expandedRows.clear();
    for (int row : std::as_const(shifted)) {
        const QModelIndex index = model->index(row, 0);
        // Rows past the new end are dropped from the set rather than kept for a later reset.
        if (index.isValid()) {
            m_expandedRows.insert(row);
            m_view->expand(index);
        }
    }
}
