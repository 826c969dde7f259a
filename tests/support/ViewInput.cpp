/*
 * Drives item views and context menus in widget tests the way a user would. Tree paths name rows
 * by their display texts. checkBoxCenter and rightClick turn an index into a click point, while
 * activeMenu, menuText and choose read and operate the popup a right-click opens. choose expects
 * that popup to be open already, so a test calls rightClick first and waits for the menu.
 * shownToolTip gives the plain text a tooltip displays.
 */
#include "ViewInput.h"

#include "CheckBoxDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

namespace TestSupport {

namespace {

void collectPaths(const QAbstractItemModel &model, const QModelIndex &parent, const QString &prefix,
                  QStringList &paths)
{
    // Only column 0 is walked, and each row's path is recorded before its children's, so every
    // parent precedes its descendants.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString path = prefix + index.data().toString();
        paths << path;
        collectPaths(model, index, path + QLatin1Char('/'), paths);
    }
}

} // namespace

QStringList treePaths(const QAbstractItemModel &model)
{
    QStringList paths;
    collectPaths(model, QModelIndex(), QString(), paths);
    return paths;
}

QModelIndex indexAtPath(const QAbstractItemModel &model, const QString &path)
{
    QModelIndex parent;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        QModelIndex found;
        // On each level the first row whose text matches wins. A display text that contains '/'
        // can never be matched, since the path was split on that character.
        for (int row = 0; row < model.rowCount(parent) && !found.isValid(); ++row) {
            if (model.index(row, 0, parent).data().toString() == part)
                found = model.index(row, 0, parent);
        }
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    return parent;
}

QPoint checkBoxCenter(const QAbstractItemView *view, const QModelIndex &index)
{
    // The check-box delegate draws its box in the middle of the cell.
    if (qobject_cast<CheckBoxDelegate *>(view->itemDelegateForIndex(index)))
        return view->visualRect(index).center();
    // Describes the item as the style would paint it, with a check indicator and its text, so the
    // style's indicator rectangle falls where the real one is drawn.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

void rightClick(QAbstractItemView *view, const QModelIndex &index)
{
    QWidget *viewport = view->viewport();
    // Five pixels above the viewport's bottom edge lies below the last row whenever the rows do
    // not fill the viewport.
    const QPoint point = index.isValid() ? view->visualRect(index).center()
                                         : QPoint(viewport->width() / 2, viewport->height() - 5);
    QWidget *window = view->window();
    // The window overload of mouseClick takes window coordinates, hence the mapping from the
    // viewport.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, viewport->mapTo(window, point));
}

QMenu *activeMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QString menuText(const QMenu *menu)
{
    QStringList entries;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        if (action->menu())
            entries << action->menu()->title() + QLatin1Char('{') + menuText(action->menu()) + QLatin1Char('}');
        else
            entries << action->text();
    }
    return entries.join(QStringLiteral(", "));
}

void choose(const QStringList &entryPath)
{
    QMenu *menu = activeMenu();
    QVERIFY(menu);
    for (const QString &entry : entryPath) {
        QAction *chosen = nullptr;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            // Sub-menus are matched by title and plain actions by text. Because the loop does not
            // stop at a match, the last of several equal entries is chosen.
            if ((action->menu() ? action->menu()->title() : action->text()) == entry)
                chosen = action;
        }
        // On failure QVERIFY2 returns from this function at once, leaving the menu open.
        QVERIFY2(chosen, qPrintable(entry));
        menu->setActiveAction(chosen);
        if (chosen->menu()) {
            // Right opens the highlighted sub-menu, and the next entry is looked up in it once it
            // shows.
            QTest::keyClick(menu, Qt::Key_Right);
            menu = chosen->menu();
            QTRY_VERIFY(menu->isVisible());
        } else {
            QTest::keyClick(menu, Qt::Key_Return);
        }
    }
    // Triggering a leaf closes the whole chain of menus, so no popup may remain.
    QTRY_VERIFY(!activeMenu());
}

QString shownToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace TestSupport
