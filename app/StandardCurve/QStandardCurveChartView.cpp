#include "QStandardCurveChartView.h"

#include "QStandardCurveChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <cmath>

const double QStandardCurveChartView::DX = 10.0;
const double QStandardCurveChartView::DY = 10.0;

namespace {

QPoint rounded(const QPointF &point)
{
    return QPoint(int(std::round(point.x())), int(std::round(point.y())));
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
    const QPoint first = rounded(shown->mapToPosition(QPointF(extremes.minX, extremes.maxY)));
    const QPoint second = rounded(shown->mapToPosition(QPointF(extremes.maxX, extremes.minY)));
    return QRect(QPoint(first.x() - 10, first.y() - 10), QPoint(second.x() + 10, second.y() + 10));
}

void QStandardCurveChartView::zoomIn(const QRect &rect)
{
    QStandardCurveChart *shown = chart();
    if (!shown || !shown->hasPoints())
        return;
    if (!rect.isValid()) {
        const QList<QPointF> selected = shown->selectedPoints();
        if (!selected.isEmpty())
            shown->zoomIn(inclusive(findBoundingRectangle(selected)));
        else
            shown->zoomIn();
        return;
    }
    shown->zoomIn(inclusive(rect));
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
    switch (event->key()) {
    case Qt::Key_Left:
        shown->scroll(-DX, 0);
        break;
    case Qt::Key_Right:
        shown->scroll(DX, 0);
        break;
    case Qt::Key_Up:
        shown->scroll(0, DY);
        break;
    case Qt::Key_Down:
        shown->scroll(0, -DY);
        break;
    default:
        break;
    }
}
