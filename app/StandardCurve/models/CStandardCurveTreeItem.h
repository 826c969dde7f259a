#pragma once

#include "CTreeItem.h"

#include <QColor>
#include <QIcon>
#include <QString>

// One row of the standard-curve tree: a curve (top level) or one of its
// sample groups, with a name, a colour swatch and a visibility tick.
class CStandardCurveTreeItem : public CTreeItem
{
public:
    static const int NAME_COLUMN = 0;
    static const int COLOR_COLUMN = 1;
    static const int VISIBLE_COLUMN = 2;

    explicit CStandardCurveTreeItem(CTreeItem *parent);

    void setGroupNameColumn(const QString &name);
    void setIcon(const QIcon &icon);
    void setColorColumn(const QColor &color);
    void setVisible(bool visible);

    QString groupName() const;
    QColor color() const;
    bool visible() const;
};
