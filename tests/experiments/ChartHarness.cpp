/*
 * Builds a standard-curve chart in a shown view from a test scene, and gives tests ways to find
 * its first curve and its sample groups, map data values to viewport pixels, grab the viewport as
 * an image and save it. The constructor wires the view, chart and tree model, then processes
 * events so the first show and resize take effect. grab and the destructor flush deferred deletes,
 * so objects deleted during a rebuild are gone before a paint or at teardown. The ChartPixels
 * functions then check a grab against geometry: distance to a polyline, and whether a colour
 * appears in a disc around a point.
 */
#include "ChartHarness.h"

#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ChartPixels {

// Distance from a point to a polyline.
double distanceToPolyline(const QPointF &p, const QList<QPointF> &line)
{
    // Starts at the largest double, so a line of fewer than two points returns that value rather
    // than zero.
    double best = std::numeric_limits<double>::max();
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line.at(i - 1);
        const QPointF b = line.at(i);
        const QPointF ab = b - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        // Projects p onto segment ab as a fraction t, clamped to 0..1 so the nearest point stays
        // on the segment; a zero-length segment uses its start. E.g. a=(0,0), b=(10,0), p=(15,3):
        // t=1.5 clamps to 1, nearest is (10,0), distance hypot(5,3)≈5.83.
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
        const QPointF nearest = a + t * ab;
        best = std::min(best, std::hypot(p.x() - nearest.x(), p.y() - nearest.y()));
    }
    return best;
}

// Compares red, green and blue separately, each within tolerance; alpha is ignored.
static bool near(QRgb pixel, const QColor &colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Whether a pixel of the colour lies within radius of the point.
bool colourNear(const QImage &image, const QPointF &at, const QColor &colour, int radius, int tolerance)
{
    const QPoint centre = at.toPoint();
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            // Scans the square but keeps only offsets inside the circle: radius 1 checks the
            // centre and its four neighbours, not the diagonals (1+1 > 1). Points off the image
            // are skipped, so a disc at an edge is clipped.
            if (image.rect().contains(p) && dx * dx + dy * dy <= radius * radius
                && near(image.pixel(p), colour, tolerance))
                return true;
        }
    }
    return false;
}

} // namespace ChartPixels

ChartHarness::ChartHarness(QSize size, bool drawLLoQLine)
{
    scene = TestSupport::CurveChartScene::make(environment);
    view = new QStandardCurveChartView;
    chart = new QStandardCurveChart;
    chart->setDrawLLoQLine(drawLLoQLine);
    model = new QStandardCurveTreeModel(scene.experiment, scene.test, chart);
    model->setAnalyteId(scene.analyte4PL);
    // The model is watched only after it is narrowed to the analyte.
    chart->watchStandardCurveModel(model);
    view->setChart(chart);
    view->resize(size);
    view->show();
    QApplication::processEvents();
}

ChartHarness::~ChartHarness()
{
    delete view;
    // A curve's own deleteLater calls come from its destructor: two rounds.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStandardCurveSeries *ChartHarness::curve() const
{
    const auto curves = chart->curves();
    // Returns null rather than failing when the chart has no curve yet.
    return curves.isEmpty() ? nullptr : curves.first().data();
}

SampleGroupSeries *ChartHarness::group(const QString &name) const
{
    if (QStandardCurveSeries *shown = curve()) {
        for (SampleGroupSeries *each : shown->sampleGroupSeries()) {
            // The first group with a matching name wins; null when there is no curve or no match.
            if (each->name() == name)
                return each;
        }
    }
    return nullptr;
}

QPointF ChartHarness::pixelOf(const QPointF &value, QAbstractSeries *series) const
{
    // Maps in three steps: the value to chart coordinates through the series's axes, then to the
    // scene, then to view coordinates.
    const QPointF inChart = chart->mapToPosition(value, series);
    return view->mapFromScene(chart->mapToScene(inChart));
}

QImage ChartHarness::grab() const
{
    // Series and axes of earlier builds leave the scene once deleted, as
    // the event loop does between a rebuild and the next paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the flush, pending layout and repaint events run, so the grab shows the current build.
    QApplication::processEvents();
    // RGB32 gives pixel() one known format for colour checks.
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString ChartHarness::keep(const QImage &image, const QString &name)
{
    QString file = name;
    // Each run of characters other than letters, digits, underscore and hyphen becomes one hyphen:
    // "E1/Std A" gives curvechart-E1-Std-A.png.
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    const QString path = QDir::temp().filePath(QStringLiteral("curvechart-") + file + QStringLiteral(".png"));
    // The path is returned whether or not the save succeeds.
    image.save(path);
    return path;
}
