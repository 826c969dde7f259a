#pragma once

#include <QChartView>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

class QRubberBand;
class QStandardCurveChart;

// Shows a standard-curve chart and turns input into selection, zoom and
// scrolling: a drag selects the markers inside its band (with Alt it zooms
// into the band), a click selects a marker, the wheel zooms in or resets,
// the arrow keys scroll a zoomed chart. Takes ownership of its chart.
class QStandardCurveChartView : public QChartView
{
    Q_OBJECT

public:
    static const double DX;
    static const double DY;

    explicit QStandardCurveChartView(QWidget *parent = nullptr);
    ~QStandardCurveChartView() override;

    void setChart(QStandardCurveChart *chart);
    // Null when the shown chart is not a standard-curve chart.
    QStandardCurveChart *chart() const;
    // The pixel rectangle framing the points (data coordinates), 10 pixels
    // wider on every side; an empty one when the axes can frame none of
    // them (QStandardCurveChart::calculateNonzeroMinMax).
    QRect findBoundingRectangle(const QList<QPointF> &points) const;

public slots:
    // An invalid rectangle frames the selection, or zooms one default step.
    void zoomIn(const QRect &rect = QRect());
    void zoomOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRubberBand *m_rubberBand = nullptr;
    // The empty chart Qt's view is built with, until a chart replaces it.
    QChart *m_ownChart = nullptr;
    QPoint m_origin;
};
