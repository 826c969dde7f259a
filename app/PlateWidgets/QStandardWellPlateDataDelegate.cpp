/*
 * Paints each well cell as a circle filled by group type, then a grey one-pixel outline and the
 * replicate number over it. Cells without a well record draw nothing. The colour comes from the
 * static getColor, so other code can reuse the same mapping.
 */
#include "QStandardWellPlateDataDelegate.h"

#include "WellPainting.h"

#include <QPainter>

using WellPainting::drawReplicateNumber;
using WellPainting::grey;
using WellPainting::wellOf;

QStandardWellPlateDataDelegate::QStandardWellPlateDataDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void QStandardWellPlateDataDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    CWellData well;
    if (!wellOf(index, &well))
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // A copy of the entry pen is kept, so the outline keeps the painter's other pen settings and
    // only its colour and width are replaced.
    QPen entryPen = painter->pen();
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(cell, option.palette.brush(QPalette::Current, QPalette::Highlight));
    painter->setPen(QPen(Qt::black));
    // Leaves 4 pixels on each side: a 40 by 30 cell gives a 22-pixel circle.
    const int side = qMin(cell.width() - 8, cell.height() - 8);
    const QRectF square(cell.left() + cell.width() / 2.0 - side / 2.0, cell.top() + cell.height() / 2.0 - side / 2.0,
                        side, side);
    // The fill is drawn without a pen, then the outline without a brush, so the outline lies on
    // top of the fill.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(getColor(well), Qt::SolidPattern));
    painter->drawEllipse(square);
    entryPen.setColor(grey());
    entryPen.setWidth(1);
    painter->setPen(entryPen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(square);
    drawReplicateNumber(painter, well, square);
    painter->restore();
}

QSize QStandardWellPlateDataDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    CWellData well;
    return wellOf(index, &well) ? QSize(40, 40) : QStyledItemDelegate::sizeHint(option, index);
}

QColor QStandardWellPlateDataDelegate::getColor(CWellData well)
{
    switch (well.group().type()) {
    case CGroupData::StandardCurve:
        return QColor(Qt::green);
    case CGroupData::Control:
        return QColor(Qt::blue);
    case CGroupData::Unknown:
        return QColor(Qt::red);
    // Blank and every other type are white.
    default:
        return QColor(Qt::white);
    }
}
