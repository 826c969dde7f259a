/*
 * Draws check-box cells in two passes: first the style draws the item without its own indicator,
 * then a check box is painted into the rect from getCheckboxRect. editorEvent uses the same rect
 * to hit-test mouse presses, so a click counts only where the box is drawn.
 */
#include "CheckBoxDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>

CheckBoxDelegate::CheckBoxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CheckBoxDelegate::~CheckBoxDelegate() = default;

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // Without this the style would draw a second indicator at the cell's edge.
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &item, painter);
    paintCheckbox(painter, option, index.data(Qt::CheckStateRole));
}

void CheckBoxDelegate::paintCheckbox(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QVariant &checkState) const
{
    QStyleOptionButton box;
    box.rect = getCheckboxRect(option);
    // An invalid check state converts to 0 and draws as unchecked. Any value other than 0 or 1
    // draws as checked.
    const int state = checkState.toInt();
    if (state == Qt::Unchecked)
        box.state = QStyle::State_Off;
    else if (state == Qt::PartiallyChecked)
        box.state = QStyle::State_NoChange;
    else
        box.state = QStyle::State_On;
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}

QRect CheckBoxDelegate::getCheckboxRect(const QStyleOptionViewItem &option) const
{
    QStyleOptionButton button;
    // A default button option gives the style's indicator size with no widget involved.
    const int indicatorWidth = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button).width();
    const int cellWidth = option.rect.width();
    // Example: for a cell at x 0 that is 100 wide, with a 13-pixel indicator, the box spans x 44
    // to 55.
    return QRect(QPoint(option.rect.left() + cellWidth / 2 - indicatorWidth / 2, option.rect.top()),
                 QPoint(option.rect.right() - cellWidth / 2 + indicatorWidth / 2, option.rect.bottom()));
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!getCheckboxRect(option).contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // Partially checked and unchecked both become checked, and any key press toggles.
    const int toggled = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    // The event counts as consumed even if the model refuses the change.
    model->setData(index, toggled, Qt::CheckStateRole);
    return true;
}
