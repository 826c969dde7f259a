#pragma once

#include "QCopyableTableView.h"

// A copyable table whose first columns stay in place while the others
// scroll sideways: a second table view, a child of this one, lies over the
// frozen columns and shares the model, the selection, the vertical scroll
// position and the sort indicator.
class FrozenColumnTableView : public QCopyableTableView
{
    Q_OBJECT

public:
    explicit FrozenColumnTableView(QWidget *parent = nullptr);
    ~FrozenColumnTableView() override;

    void setModel(QAbstractItemModel *model) override;
    // Set a model first.
    void setNumFrozenColumns(int count);
    // The overlay does not take this view's delegates by itself.
    void setItemDelegateForFrozenView(QAbstractItemDelegate *delegate);
    bool isFrozen(int column) const;
    int totalFrozenWidth(QTableView *view) const;
    QTableView *frozenView() const;

    void init();
    void updateFrozenTableGeometry();

    void scrollTo(const QModelIndex &index, QAbstractItemView::ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(QAbstractItemView::CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private slots:
    void updateSectionWidth(int logicalIndex, int oldSize, int newSize);
    void updateSectionHeight(int logicalIndex, int oldSize, int newSize);

private:
    QTableView *m_frozenView;
    int m_numFrozenColumns = 1;
};
