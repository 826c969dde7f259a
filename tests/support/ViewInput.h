#pragma once

#include <QPoint>

class QAbstractItemView;
class QModelIndex;

namespace TestSupport {

// Where a click toggles the check box of an item, in the view's viewport
// coordinates (the style's place for the indicator in the item's rectangle).
QPoint checkBoxCenter(const QAbstractItemView *view, const QModelIndex &index);

} // namespace TestSupport
