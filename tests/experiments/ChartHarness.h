#pragma once

#include "CurveCharts.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

class QAbstractSeries;
class QStandardCurveChart;
class QStandardCurveChartView;
class QStandardCurveSeries;
class QStandardCurveTreeModel;
class SampleGroupSeries;

// Pixel checks of a grabbed chart.
namespace ChartPixels {
// Distance from a point to a polyline.
double distanceToPolyline(const QPointF &p, const QList<QPointF> &line);
// Whether a pixel of the colour (each channel within tolerance) lies within
// radius of the point.
bool colourNear(const QImage &image, const QPointF &at, const QColor &colour, int radius, int tolerance);
} // namespace ChartPixels

// A standard-curve chart on the curve chart scene, built as the report
// writers build it: a view, a chart (LLoQ line as asked), the curve tree
// model as the chart's child, narrowed to an analyte, then watched. The
// view is shown offscreen at the given size.
class ChartHarness
{
public:
    explicit ChartHarness(QSize size = QSize(800, 600), bool drawLLoQLine = true);
    ~ChartHarness();

    TestSupport::TestEnvironment environment;
    TestSupport::CurveChartScene scene;
    QStandardCurveChartView *view = nullptr;
    QStandardCurveChart *chart = nullptr;
    QStandardCurveTreeModel *model = nullptr;

    // The first curve on the chart, and its sample group of that name.
    QStandardCurveSeries *curve() const;
    SampleGroupSeries *group(const QString &name) const;
    // Where a data point of a series is drawn, in viewport pixels.
    QPointF pixelOf(const QPointF &value, QAbstractSeries *series) const;
    QImage grab() const;
    // Saves the image into the temporary folder and returns the path, for
    // a failing pixel check to print.
    static QString keep(const QImage &image, const QString &name);
};
