#include "QStandardCurveChartView.h"

#include "ChartAxes.h"
#include "QStandardCurveChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <cmath>

const double QStandardCurveChartView::DX = 10.0;
const double QStandardCurveChartView::DY = 10.0;

namespace {

// Far off the plot area (a marker off the chart, a deep zoom) a position
// may pass what an int holds: it stays within a pixel range no view reaches.
int roundedPixel(double value)
{
    constexpr double FAR = 1 << 28;
    return int(std::round(value > -FAR ? (value < FAR ? value : FAR) : -FAR));
}

QPoint rounded(const QPointF &point)
{
    return QPoint(roundedPixel(point.x()), roundedPixel(point.y()));
}

QRectF inclusive(const QRect &rect)
{
    return QRectF(rect.left(), rect.top(), rect.right() - rect.left() + 1, rect.bottom() - rect.top() + 1);
}

} // namespace

QStandardCurveChartView::QStandardCurveChartView(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_ownChart = QChartView::chart();
}

QStandardCurveChartView::~QStandardCurveChartView() = default;

void QStandardCurveChartView::setChart(QStandardCurveChart *chart)
{
    // Qt's view starts with an empty chart of its own and hands it back on
    // the first setChart: nobody else holds it.
    QChart *previous = QChartView::chart();
    QChartView::setChart(chart);
    if (previous && previous == m_ownChart && previous != chart) {
        m_ownChart = nullptr;
        delete previous;
    }
}

QStandardCurveChart *QStandardCurveChartView::chart() const
{
    return qobject_cast<QStandardCurveChart *>(QChartView::chart());
}

QRect QStandardCurveChartView::findBoundingRectangle(const QList<QPointF> &points) const
{
    QStandardCurveChart *shown = chart();
    if (!shown)
        return QRect();
    const QStandardCurveChart::Extremes extremes = QStandardCurveChart::calculateNonzeroMinMax(points);
    // No point the axes can frame: no rectangle.
    if (extremes.maxX <= 0 || extremes.maxY <= 0)
        return QRect();
    const QPoint first = rounded(shown->mapToPosition(QPointF(extremes.minX, extremes.maxY)));
    const QPoint second = rounded(shown->mapToPosition(QPointF(extremes.maxX, extremes.minY)));
    return QRect(QPoint(first.x() - 10, first.y() - 10), QPoint(second.x() + 10, second.y() + 10));
}

void QStandardCurveChartView::zoomIn(const QRect &rect)
{
    QStandardCurveChart *shown = chart();
    if (!shown || !shown->hasPoints())
        return;
    // A frame reaching far past the plot area (around a selected marker that
    // lies off the chart) would take the axes past what they can show: such
    // a zoom keeps to the plot area.
    const auto zoomInto = [shown](QRectF area) {
        if (!ChartAxes::canShow(*shown, area))
            area = area.intersected(shown->plotArea());
        if (!area.isEmpty())
            shown->zoomIn(area);
    };
    if (!rect.isValid()) {
        const QList<QPointF> selected = shown->selectedPoints();
        const QRect frame = selected.isEmpty() ? QRect() : findBoundingRectangle(selected);
        if (frame.isValid())
            zoomInto(inclusive(frame));
        else
            shown->zoomIn();
        return;
    }
    zoomInto(inclusive(rect));
}

void QStandardCurveChartView::zoomOut()
{
    if (QChart *shown = QChartView::chart())
        shown->zoomReset();
}

void QStandardCurveChartView::mousePressEvent(QMouseEvent *event)
{
    m_origin = rounded(event->position());
    if (!(event->modifiers() & Qt::ControlModifier)) {
        if (QStandardCurveChart *shown = chart())
            shown->clearSelection();
    }
    if (!m_rubberBand)
        m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    m_rubberBand->setGeometry(QRect(m_origin, QSize()));
    m_rubberBand->show();
    QChartView::mousePressEvent(event);
}

void QStandardCurveChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_rubberBand)
        m_rubberBand->setGeometry(QRect(m_origin, rounded(event->position())).normalized());
    QChartView::mouseMoveEvent(event);
}

void QStandardCurveChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_rubberBand) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    const QRect band = m_rubberBand->geometry();
    if (event->modifiers() & Qt::AltModifier) {
        zoomIn(band);
    } else if (QStandardCurveChart *shown = chart()) {
        shown->select(band);
    }
    m_rubberBand->hide();
    QChartView::mouseReleaseEvent(event);
}

void QStandardCurveChartView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (event->angleDelta().x() != 0)
        return;
    if (event->angleDelta().y() < 0)
        zoomOut();
    else
        zoomIn(QRect());
}

void QStandardCurveChartView::keyPressEvent(QKeyEvent *event)
{
    QStandardCurveChart *shown = chart();
    if (!shown || !shown->isZoomed())
        return;
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -DX;
        break;
    case Qt::Key_Right:
        dx = DX;
        break;
    case Qt::Key_Up:
        dy = DY;
        break;
    case Qt::Key_Down:
        dy = -DY;
        break;
    default:
        return;
    }
    // Scrolling stops where the axes would pass what they can show; a
    // positive dy scrolls up, to pixels above the plot area.
    if (ChartAxes::canShow(*shown, shown->plotArea().translated(dx, -dy)))
        shown->scroll(dx, dy);
}
