#pragma once

#include "CWellData.h"

#include <QStyledItemDelegate>

// A plainer well painter: a circle by group type, no run status.
class QStandardWellPlateDataDelegate : public QStyledItemDelegate
{
public:
    explicit QStandardWellPlateDataDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QColor getColor(CWellData well);
};
