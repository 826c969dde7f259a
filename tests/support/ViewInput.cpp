#include "ViewInput.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace TestSupport {

QPoint checkBoxCenter(const QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

} // namespace TestSupport
