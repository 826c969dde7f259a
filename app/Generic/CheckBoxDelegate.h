#pragma once

#include <QStyledItemDelegate>

class QStyleOptionButton;

// Check-box columns: the item is drawn without its own indicator and a box
// centred in the cell shows the check state. A press inside the box, or any
// key press the view hands over, toggles it.
class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CheckBoxDelegate(QObject *parent = nullptr);
    ~CheckBoxDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    void paintCheckbox(QPainter *painter, const QStyleOptionViewItem &option, const QVariant &checkState) const;
    // The indicator's width centred in the cell, over the cell's full height.
    QRect getCheckboxRect(const QStyleOptionViewItem &option) const;
};
