#pragma once

#include "CWellData.h"

#include <QStyledItemDelegate>

// Draws a plate map cell from its well record: a shape by group type
// (standard rounded square, control hexagon, unknown and blank circle),
// coloured by type and whether the well is to be run, the replicate number
// and the run-status icon in the top-right corner.
class QRunWellPlateDataDelegate : public QStyledItemDelegate
{
public:
    explicit QRunWellPlateDataDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QColor getOutlineColor(CWellData well);
    static QColor getFillColor(CWellData well);
};
