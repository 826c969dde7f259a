#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

class CTreeItem;

// Presents a tree of CTreeItem nodes to Qt's views. The root node is never a
// row: its display values are the column headers (their number is the
// top-level column count) and its alignment values the header alignments.
// The subclass creates, keeps and deletes the root and fills the tree; each
// index carries the node of its row.
class QTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QTreeModel(QObject *parent = nullptr);
    ~QTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    // 0 for a parent in a column other than 0.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Counted on the parent node: a row's children have as many columns as
    // the row has display values.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Only under the root: removes the columns from the root and its direct
    // children; deeper nodes keep theirs.
    bool removeColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;

    // Called on every lookup, so it must return the current root.
    virtual CTreeItem *root() const = 0;

    QList<QString> horizontalHeaderLabels() const;

protected:
    CTreeItem *itemForIndex(const QModelIndex &index) const;
};
