#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QAbstractItemView;
class QMenu;
class QModelIndex;

namespace TestSupport {

// Where a click toggles the check box of an item, in the view's viewport
// coordinates (the style's place for the indicator in the item's rectangle,
// or the middle of the cell under a CheckBoxDelegate, which centres its box).
QPoint checkBoxCenter(const QAbstractItemView *view, const QModelIndex &index);

// Every row of a tree as its path of display texts ("A/B"), depth first.
QStringList treePaths(const QAbstractItemModel &model);
// The row at such a path; invalid when there is none.
QModelIndex indexAtPath(const QAbstractItemModel &model, const QString &path);

// A right-click as the platform delivers it, through the view's window, so
// that the view gets its context-menu request: at the item's centre, or
// near the bottom of the viewport (its empty area) for an invalid index.
void rightClick(QAbstractItemView *view, const QModelIndex &index);

// The open context menu (the active popup), or null.
QMenu *activeMenu();

// "Title{entry, Sub{entry}}" for every entry of a menu, separators left out.
QString menuText(const QMenu *menu);

// Picks an entry of the open context menu by keys, through its sub-menus by
// their titles, and waits for the menu to close. Fails the running test when
// an entry is missing; callers check QTest::currentTestFailed().
void choose(const QStringList &entryPath);

// What a tooltip reads as on the screen: Qt shows a tooltip as rich text when
// its first line looks like markup (Qt::mightBeRichText), else as it is.
QString shownToolTip(const QString &toolTip);

} // namespace TestSupport
