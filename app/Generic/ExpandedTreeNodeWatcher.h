#pragma once

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QSet>

class QAbstractItemModel;
class QTreeView;

// Keeps a tree view's expanded top-level rows expanded across resets of its
// model. The first row's key texts tell whether rows were added or removed
// at the top; the remembered rows shift by the change in row count then.
class ExpandedTreeNodeWatcher : public QObject
{
    Q_OBJECT

public:
    // The watcher is a child of the view.
    explicit ExpandedTreeNodeWatcher(QTreeView *view);

    void watch();
    void stopWatching();
    // The columns whose display texts identify a row; empty means all.
    QList<int> keyColumns() const;
    void setKeyColumns(const QList<int> &columns);
    int hashRow(int row) const;
    QSet<int> expandedRows() const;

    QAbstractItemModel *getSourceModel() const;
    QModelIndex toSourceIndex(const QModelIndex &index) const;
    QModelIndex fromSourceIndex(const QModelIndex &index) const;

public slots:
    void saveExpandedState();
    void restoreExpandedState();

private slots:
    void treeExpanded(const QModelIndex &index);
    void treeCollapsed(const QModelIndex &index);

private:
    QTreeView *m_view;
    QList<int> m_keyColumns;
    int m_firstRowHash = 0;
    int m_rowCount = 0;
    QSet<int> m_expandedRows;
};
