/*
 * Paints one well cell. It unpacks the well record, highlights the cell if selected, draws a shape
 * inside a centred square using the static colour helpers, adds the replicate number and, for two
 * run statuses, an icon. The painter's state is saved before and restored after, so the changed
 * pen, brush and hints never reach the next cell.
 */
#include "QRunWellPlateDataDelegate.h"

#include "WellPainting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

using WellPainting::drawReplicateNumber;
using WellPainting::grey;
using WellPainting::wellOf;


QRunWellPlateDataDelegate::QRunWellPlateDataDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void QRunWellPlateDataDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    CWellData well;
    // A cell without a well record draws nothing, not even the selection highlight.
    if (!wellOf(index, &well))
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(cell, option.palette.brush(QPalette::Current, QPalette::Highlight));

    const double w = cell.width(), h = cell.height();
    // The square's side is 80% of the smaller dimension. A 50 by 40 cell gives min(40, 32) = 32,
    // centred in the cell.
    const double side = qMin(w - 0.1 * w - 0.1 * w, h - 0.1 * h - 0.1 * h);
    const QRectF square(cell.left() + w / 2 - side / 2, cell.top() + h / 2 - side / 2, side, side);

    QPen pen(Qt::black);
    pen.setColor(getOutlineColor(well));
    pen.setWidth(1);
    painter->setPen(pen);
    painter->setBrush(QBrush(getFillColor(well), Qt::SolidPattern));
    switch (well.group().type()) {
    case CGroupData::StandardCurve:
        painter->drawRoundedRect(square, 25, 25, Qt::RelativeSize);
        break;
    case CGroupData::Control: {
        const QPointF centre = square.center();
        const double r = side / 2;
        QPolygonF hexagon;
        // Six vertices 60 degrees apart on a circle of radius side / 2, starting at angle 0. This
        // puts points at the left and right and flat edges at the top and bottom.
        for (int k = 0; k < 6; ++k)
            hexagon << centre + QPointF(r * qCos(qDegreesToRadians(60.0 * k)), r * qSin(qDegreesToRadians(60.0 * k)));
        painter->drawPolygon(hexagon, Qt::OddEvenFill);
        break;
    }
    default:
        painter->drawEllipse(square);
        break;
    }
    drawReplicateNumber(painter, well, square);

    QString iconPath;
    // Any other run status draws no icon.
    if (well.getRunStatus() == CWellData::ScanFailed)
        iconPath = QStringLiteral(":/resources/High Priority-16.png");
    else if (well.getRunStatus() == CWellData::RunWithResults)
        iconPath = QStringLiteral(":/resources/Ok-16.png");
    // A resource that fails to load gives a null pixmap, which is skipped.
    const QPixmap icon = iconPath.isEmpty() ? QPixmap() : QPixmap(iconPath);
    if (!icon.isNull()) {
        const int middle = (cell.left() + cell.right()) / 2;
        // The icon fits the gap right of the shape, capped at 0.1·h + side / 2 and clamped to
        // 2..16. For a cell spanning x 0..49, 40 high, with side 32: the middle is 24, the gap is
        // 49 − 40 = 9, the cap is 20, so a 9-pixel icon sits in the top-right corner.
        double s = qMin(cell.right() - (middle + side / 2), 0.1 * h + side / 2);
        s = qBound(2.0, s, 16.0);
        painter->drawPixmap(QRectF(cell.right() + 1 - s, cell.top(), s, s), icon, QRectF(icon.rect()));
    }
    painter->restore();
}

QSize QRunWellPlateDataDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    CWellData well;
    // Cells with a well record ask for 40 by 40; others keep the style's own size.
    return wellOf(index, &well) ? QSize(40, 40) : QStyledItemDelegate::sizeHint(option, index);
}

QColor QRunWellPlateDataDelegate::getOutlineColor(CWellData well)
{
    // A well not to be run gets a grey outline whatever its group type.
    if (!well.shouldRun())
        return grey();
    switch (well.group().type()) {
    case CGroupData::StandardCurve:
        return QColor(Qt::darkGreen);
    case CGroupData::Control:
        return QColor(Qt::darkBlue);
    case CGroupData::Unknown:
        return QColor(Qt::red);
    case CGroupData::Blank:
        return QColor(Qt::black);
    }
    // Type values that the switch does not list fall through to grey.
    return grey();
}

QColor QRunWellPlateDataDelegate::getFillColor(CWellData well)
{
    const CGroupData::GroupType type = well.group().type();
    // Blank is tested first, so a blank well is white even when it is not to be run.
    if (type == CGroupData::Blank)
        return QColor(Qt::white);
    // The range test relies on the enum order from StandardCurve to Unknown. Values outside it,
    // and wells not to be run, get a faint translucent black.
    if (!well.shouldRun() || type < CGroupData::StandardCurve || type > CGroupData::Unknown)
        return QColor(0, 0, 0, 30);
    if (type == CGroupData::StandardCurve)
        return QColor(205, 255, 205);
    if (type == CGroupData::Control)
        return QColor(205, 205, 255);
    return QColor(255, 205, 205);
}
