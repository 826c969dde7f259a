/*
 * Keeps a tree row's name, icon, colour and check state as role data in three columns of the base
 * item, and reads them back from the same roles. The name lives under the display and edit roles
 * of column 0. The colour is kept twice: as a swatch for painting and as the raw QColor under a
 * custom role. Visibility is the check state of column 2.
 */
#include "CStandardCurveTreeItem.h"

#include "CUserRoles.h"

#include <QPixmap>

CStandardCurveTreeItem::CStandardCurveTreeItem(CTreeItem *parent)
    : CTreeItem(parent)
{
    // Seeds columns NAME through VISIBLE with an empty display string before any setter runs.
    for (int column = NAME_COLUMN; column <= VISIBLE_COLUMN; ++column)
        CTreeItem::setData(column, QString(), Qt::DisplayRole);
}

void CStandardCurveTreeItem::setGroupNameColumn(const QString &name)
{
    // groupName() reads the display role, so both roles must be written for edits and lookups to
    // agree.
    CTreeItem::setData(NAME_COLUMN, name, Qt::DisplayRole);
    CTreeItem::setData(NAME_COLUMN, name, Qt::EditRole);
}

void CStandardCurveTreeItem::setIcon(const QIcon &icon)
{
    CTreeItem::setData(NAME_COLUMN, icon, Qt::DecorationRole);
}

void CStandardCurveTreeItem::setColorColumn(const QColor &color)
{
    // An invalid colour clears the swatch but is still stored under CurveColorRole, so color()
    // then returns an invalid QColor.
    if (color.isValid()) {
        QPixmap swatch(15, 15);
        swatch.fill(color);
        CTreeItem::setData(COLOR_COLUMN, swatch, Qt::DecorationRole);
    } else {
        CTreeItem::setData(COLOR_COLUMN, QVariant(), Qt::DecorationRole);
    }
    CTreeItem::setData(COLOR_COLUMN, color, CUserRoles::CurveColorRole);
}

void CStandardCurveTreeItem::setVisible(bool visible)
{
    // Stored as an int, the same form visible() compares against.
    CTreeItem::setData(VISIBLE_COLUMN, int(visible ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
}

QString CStandardCurveTreeItem::groupName() const
{
    return data(NAME_COLUMN, Qt::DisplayRole).toString();
}

QColor CStandardCurveTreeItem::color() const
{
    return data(COLOR_COLUMN, CUserRoles::CurveColorRole).value<QColor>();
}

bool CStandardCurveTreeItem::visible() const
{
    const QVariant state = data(VISIBLE_COLUMN, Qt::CheckStateRole);
    // A row whose check state was never set reads as hidden.
    return state.isValid() && state.toInt() == int(Qt::Checked);
}
