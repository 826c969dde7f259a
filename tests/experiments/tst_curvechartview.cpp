// The chart view: clicks, rubber bands, Alt-drags, the wheel and the arrow
// keys on the viewport, as a user gives them.

#include "CPlates.h"
#include "CTest.h"
#include "ChartHarness.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "Startup.h"
#include "TestSuites.h"
#include "WellSeries.h"

#include <QLogValueAxis>
#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// Whether both axes are log axes on finite ranges within what they may
// show, 1e-300 to 1e300.
bool finiteLogAxes(const QStandardCurveChart &chart)
{
    for (QAbstractAxis *axis : chart.axes()) {
        auto *log = qobject_cast<QLogValueAxis *>(axis);
        if (!log || !(log->min() >= 1e-300 && log->max() <= 1e300 && log->min() < log->max()))
            return false;
    }
    return chart.axes().size() == 2;
}

QPoint pixel(const ChartHarness &h, const QPointF &value, QAbstractSeries *series)
{
    return h.pixelOf(value, series).toPoint();
}

QList<double> xRange(const QStandardCurveChart &chart)
{
    auto *axis = qobject_cast<QLogValueAxis *>(chart.axes(Qt::Horizontal).value(0));
    return axis ? QList<double>{axis->min(), axis->max()} : QList<double>{};
}

void turnWheel(QWidget *viewport, const QPoint &at, const QPoint &angle)
{
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class tst_CurveChartView : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void initTestCase();
    void clicks();
    void rubberBand_data();
    void rubberBand();
    void altDragZooms();
    void zoomToSelection();
    void wheel();
    void keys();
    void farMarker_data();
    void farMarker();
};

void tst_CurveChartView::initTestCase()
{
    Startup::addApplicationFonts();
}

void tst_CurveChartView::clicks()
{
    ChartHarness h;
    QWidget *viewport = h.view->viewport();
    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    WellSeries *normal = standards->normalSeries();
    const QPointF first = normal->at(2);
    const QPointF second = normal->at(6);

    // Clicks reach the curve a turn later.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pixel(h, first, normal));
    QTRY_COMPARE(h.chart->selectedPoints(), QList<QPointF>{first});
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pixel(h, second, normal));
    QTRY_COMPARE(h.chart->selectedPoints(), (QList<QPointF>{first, second}));
    // Control-click on a selected marker lets it go and keeps the other.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                      pixel(h, first, standards->selectedSeries()));
    QTRY_COMPARE(h.chart->selectedPoints(), QList<QPointF>{second});
    // Control-click on the empty area keeps the selection; a plain one clears it.
    const QPoint empty = h.chart->plotArea().topLeft().toPoint() + QPoint(5, 5);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, empty);
    QTest::qWait(20);
    QCOMPARE(h.chart->selectedPoints(), QList<QPointF>{second});
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
    QTRY_VERIFY(h.chart->selectedPoints().isEmpty());
}

void tst_CurveChartView::rubberBand_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("keepsEarlier");

    QTest::newRow("plain drag") << Qt::KeyboardModifiers(Qt::NoModifier) << false;
    QTest::newRow("control-drag adds") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
}

void tst_CurveChartView::rubberBand()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, keepsEarlier);

    ChartHarness h;
    QWidget *viewport = h.view->viewport();
    SampleGroupSeries *controls = h.group(QStringLiteral("Ctl"));
    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    const QPointF earlier = standards->normalSeries()->at(0);
    h.chart->resultsRowSelected(earlier.y(), earlier.x());

    // A band around both controls; the markers inside it, by their pixels.
    const QPoint a = pixel(h, controls->normalSeries()->at(0), controls->normalSeries());
    const QPoint b = pixel(h, controls->normalSeries()->at(1), controls->normalSeries());
    const QRect band = QRect(a, b).normalized().adjusted(-3, -3, 3, 3);
    QList<QPointF> inside;
    for (const auto &curve : h.chart->curves()) {
        for (SampleGroupSeries *group : curve->sampleGroupSeries()) {
            for (const QPointF &point : group->normalSeries()->points()) {
                if (band.contains(pixel(h, point, group->normalSeries())))
                    inside << point;
            }
        }
    }
    QVERIFY(inside.contains(controls->normalSeries()->at(0)) && inside.contains(controls->normalSeries()->at(1)));
    QVERIFY(!inside.contains(earlier));

    QTest::mousePress(viewport, Qt::LeftButton, modifiers, band.bottomRight());
    QTest::mouseMove(viewport, band.center());
    QTest::mouseMove(viewport, band.topLeft());
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, band.topLeft());
    QTest::qWait(20);
    QList<QPointF> expected = keepsEarlier ? QList<QPointF>{earlier} : QList<QPointF>{};
    QList<QPointF> selected = h.chart->selectedPoints();
    std::sort(selected.begin(), selected.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    expected += inside;
    std::sort(expected.begin(), expected.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
    QCOMPARE(selected, expected);
    QVERIFY(!h.chart->isZoomed());
}

void tst_CurveChartView::altDragZooms()
{
    ChartHarness h;
    QWidget *viewport = h.view->viewport();
    const QRectF plot = h.chart->plotArea();
    const QRect band(plot.topLeft().toPoint() + QPoint(100, 80), QSize(300, 200));
    // The data at the band's corners, before the zoom.
    const QPointF from = h.chart->mapToValue(band.topLeft());
    const QPointF to = h.chart->mapToValue(QPointF(band.right() + 1, band.bottom() + 1));

    QTest::mousePress(viewport, Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, band.topLeft());
    QTest::mouseMove(viewport, band.bottomRight());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier, band.bottomRight());
    QVERIFY(h.chart->isZoomed());
    QVERIFY(h.chart->selectedPoints().isEmpty());
    // The band now fills the plot area.
    const QList<double> range = xRange(*h.chart);
    QVERIFY2(std::abs(std::log10(range.at(0) / from.x())) < 1e-6, qPrintable(QString::number(range.at(0))));
    QVERIFY2(std::abs(std::log10(range.at(1) / to.x())) < 1e-6, qPrintable(QString::number(range.at(1))));
    h.view->zoomOut();
    QVERIFY(!h.chart->isZoomed());
}

void tst_CurveChartView::zoomToSelection()
{
    ChartHarness h;
    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    WellSeries *normal = standards->normalSeries();
    QList<QPointF> chosen;
    for (int i : {4, 6, 8})
        chosen << normal->at(i);
    for (const QPointF &point : std::as_const(chosen))
        standards->selectPoint(point);
    const QRect frame = h.view->findBoundingRectangle(h.chart->selectedPoints());
    double minX = chosen.first().x(), maxX = minX, minY = chosen.first().y(), maxY = minY;
    for (const QPointF &point : std::as_const(chosen)) {
        minX = std::min(minX, point.x());
        maxX = std::max(maxX, point.x());
        minY = std::min(minY, point.y());
        maxY = std::max(maxY, point.y());
    }
    const QPointF topLeft = h.chart->mapToPosition(QPointF(minX, maxY));
    const QPointF bottomRight = h.chart->mapToPosition(QPointF(maxX, minY));
    QCOMPARE(frame.left(), int(std::round(topLeft.x())) - 10);
    QCOMPARE(frame.top(), int(std::round(topLeft.y())) - 10);
    QCOMPARE(frame.right(), int(std::round(bottomRight.x())) + 10);
    QCOMPARE(frame.bottom(), int(std::round(bottomRight.y())) + 10);

    const QPointF from = h.chart->mapToValue(frame.topLeft());
    h.view->zoomIn();
    QVERIFY(h.chart->isZoomed());
    QVERIFY2(std::abs(std::log10(xRange(*h.chart).at(0) / from.x())) < 1e-6, "zoomed to the frame");
    // Every chosen marker is in view.
    for (const QPointF &point : std::as_const(chosen))
        QVERIFY(h.chart->plotArea().contains(h.chart->mapToPosition(point, standards->selectedSeries())));

    // Without a selection: one default step; without markers: nothing.
    h.view->zoomOut();
    h.chart->clearSelection();
    const QList<double> whole = xRange(*h.chart);
    h.view->zoomIn();
    QVERIFY(h.chart->isZoomed());
    QVERIFY(xRange(*h.chart).at(0) > whole.at(0));
    h.view->zoomOut();
    h.model->setCurveAndSampleName(QStringLiteral("Nothing"), QString());
    h.view->zoomIn();
    QVERIFY(!h.chart->isZoomed());
}

void tst_CurveChartView::wheel()
{
    ChartHarness h;
    QWidget *viewport = h.view->viewport();
    const QPoint centre = h.chart->plotArea().center().toPoint();
    turnWheel(viewport, centre, QPoint(0, 120));
    QVERIFY(h.chart->isZoomed());
    turnWheel(viewport, centre, QPoint(0, -120));
    QVERIFY(!h.chart->isZoomed());
    turnWheel(viewport, centre, QPoint(120, 120));
    QVERIFY(!h.chart->isZoomed());
}

void tst_CurveChartView::keys()
{
    ChartHarness h;
    const QList<double> whole = xRange(*h.chart);
    QTest::keyClick(h.view, Qt::Key_Left);
    QCOMPARE(xRange(*h.chart), whole);

    h.view->zoomIn();
    const QList<double> zoomed = xRange(*h.chart);
    QTest::keyClick(h.view, Qt::Key_Left);
    const QList<double> left = xRange(*h.chart);
    QVERIFY(left.at(0) < zoomed.at(0));
    QTest::keyClick(h.view, Qt::Key_Right);
    // Back where it was, up to Qt's rounding of the scrolled pixels.
    QVERIFY(std::abs(std::log10(xRange(*h.chart).at(0) / zoomed.at(0))) < 1e-3);
    auto *y = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Vertical).value(0));
    const double bottom = y->min();
    QTest::keyClick(h.view, Qt::Key_Up);
    QVERIFY(y->min() > bottom);
}

void tst_CurveChartView::farMarker_data()
{
    QTest::addColumn<double>("concentration");
    // Whether Zoom In frames the picked marker.
    QTest::addColumn<bool>("framed");
    QTest::newRow("1e299, off the chart") << 1e299 << true;
    // Its frame would reach past 1e300: the zoom keeps to the plot area,
    // which the frame does not meet.
    QTest::newRow("9e299, framed past the bound") << 9e299 << false;
    // Not one the axes frame: Zoom In takes the default step.
    QTest::newRow("near DBL_MAX, beyond what the axes show") << std::numeric_limits<double>::max() / 2 << true;
}

void tst_CurveChartView::farMarker()
{
    // A standard at an absurd expected concentration lies off the chart;
    // picked through its results row, zoomed to and scrolled along, the
    // axes stay finite.
    QFETCH(double, concentration);
    QFETCH(bool, framed);
    ChartHarness h;
    const CWellLocation well = h.group(QStringLiteral("Std"))->normalSeries()->locationAt(0);
    h.scene.test->plateList()->setExpectedConcentration(h.scene.plate, well, concentration, h.scene.analyte5PL);
    h.model->setAnalyteId(h.scene.analyte5PL);
    WellSeries *normal = h.group(QStringLiteral("Std"))->normalSeries();
    const QPointF far = normal->pointForWell(well);
    QCOMPARE(far.x(), concentration);
    QVERIFY(finiteLogAxes(*h.chart));
    QVERIFY(xRange(*h.chart).at(1) < concentration);

    h.chart->resultsRowSelected(far.y(), far.x());
    QCOMPARE(h.chart->selectedPoints(), QList<QPointF>{far});
    h.view->zoomIn();
    QCOMPARE(h.chart->isZoomed(), framed);
    QVERIFY(finiteLogAxes(*h.chart));
    for (const int key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Down}) {
        for (int press = 0; press < 300; ++press)
            QTest::keyClick(h.view, Qt::Key(key));
        QVERIFY2(finiteLogAxes(*h.chart), qPrintable(QString::number(key, 16)));
    }

    // From a default step too: Right scrolls some 300 decades, up to the
    // bound, and stops there.
    h.view->zoomOut();
    h.chart->clearSelection();
    h.view->zoomIn();
    for (int press = 0; press < 3000; ++press)
        QTest::keyClick(h.view, Qt::Key_Right);
    QVERIFY(finiteLogAxes(*h.chart));
    QVERIFY2(xRange(*h.chart).at(1) > 1e299, qPrintable(QString::number(xRange(*h.chart).at(1))));
}

// Curves give their series back with deleteLater: delete them before the
// next case, as the event loop would.
void tst_CurveChartView::cleanup()
{
    // A curve's own deleteLater calls come from its destructor: two rounds.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QUORIN_TEST_SUITE(tst_CurveChartView)

#include "tst_curvechartview.moc"
