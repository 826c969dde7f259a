#pragma once

#include <QAbstractItemModel>

// A two-level item model addressed by row numbers: a top-level index carries
// the internal id 1, a second-level index its parent's row + 2. Subclasses
// answer rowCount, columnCount and data.
class QIndexedTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QIndexedTreeModel(QObject *parent = nullptr);
    ~QIndexedTreeModel() override;

    // No bounds are tested: the subclass's counts decide what is shown.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    // The parent's row for a second-level index, else -1.
    virtual int parentListIndex(const QModelIndex &index) const;
    QModelIndex parent(const QModelIndex &index) const override;
};
