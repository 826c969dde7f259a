/*
 * Helpers for the plate map's well painters: wellOf pulls a cell's well record out of EditRole,
 * grey gives the shared grey, and drawReplicateNumber centres a positive replicate number in
 * black.
 */
#include "WellPainting.h"

#include <QModelIndex>
#include <QPainter>

namespace WellPainting {

bool wellOf(const QModelIndex &index, CWellData *well)
{
    if (!index.model())
        return false;
    const QVariant value = index.data(Qt::EditRole);
    // The value must hold exactly a CWellData; a value that can only be converted to one is
    // rejected.
    if (!value.canConvert<CWellData>() || value.metaType() != QMetaType::fromType<CWellData>())
        return false;
    *well = value.value<CWellData>();
    return true;
}

QColor grey()
{
    QColor color;
    // Zero saturation makes the colour grey, at brightness 178 of 255 and fully opaque.
    color.setHsv(220, 0, 178, 255);
    return color;
}

void drawReplicateNumber(QPainter *painter, const CWellData &well, const QRectF &square)
{
    // A replicate group of zero or less draws nothing and leaves the pen unchanged.
    if (well.replicateGroup() <= 0)
        return;
    painter->setPen(QPen(Qt::black));
    painter->drawText(square, Qt::AlignCenter, QString::number(well.replicateGroup()));
}

} // namespace WellPainting
