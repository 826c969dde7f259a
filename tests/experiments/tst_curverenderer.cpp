// The chart renderer: image sizes and resolution, what lands in the image,
// and sizes it refuses without allocating.

#include "BackgroundTask.h"
#include "ChartHarness.h"
#include "CurveChartRenderer.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "SampleGroupSeries.h"
#include "TestSuites.h"
#include "WellSeries.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <sys/resource.h>

namespace {

using ChartPixels::colourNear;

long peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class tst_CurveRenderer : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void offscreenSizes_data();
    void offscreenSizes();
    void onscreenSizes_data();
    void onscreenSizes();
    void markersLandInPlace_data();
    void markersLandInPlace();
    void refusedSizes_data();
    void refusedSizes();
    void stepsPaintThePicture_data();
    void stepsPaintThePicture();
};

void tst_CurveRenderer::defaults()
{
    const CurveChartRenderer renderer;
    QCOMPARE(renderer.dpi(), 72);
    QCOMPARE(renderer.scaleFactor(), 1.5);
}

// Expected figures worked by hand: widget = size x scale rounded, image =
// size read as millimetres at the dpi (x dpi / 25.4) rounded, dots per
// metre = dpi / 0.0254 truncated.
void tst_CurveRenderer::offscreenSizes_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("dotsPerMeter");

    // A 500 pt wide page: a 16:9 chart of 500 x 281 pt at the report's 100 dpi.
    QTest::newRow("report-page") << 100 << 1.5 << QSize(500, 281) << QSize(750, 422) << QSize(1969, 1106) << 3937;
    // The workbook charts at the defaults: 1133.86 x 637.80 pixels.
    QTest::newRow("workbook-defaults") << 72 << 1.5 << QSize(400, 225) << QSize(600, 338) << QSize(1134, 638) << 2834;
    QTest::newRow("unscaled") << 254 << 1.0 << QSize(300, 200) << QSize(300, 200) << QSize(3000, 2000) << 10000;
}

void tst_CurveRenderer::offscreenSizes()
{
    QFETCH(int, dpi);
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(QSize, widget);
    QFETCH(QSize, image);
    QFETCH(int, dotsPerMeter);

    ChartHarness h(QSize(640, 480));
    h.view->hide();
    CurveChartRenderer renderer;
    renderer.setDpi(dpi);
    renderer.setScaleFactor(scale);
    const QImage rendered = renderer.renderOffscreenChartToImage(h.view, size);
    QCOMPARE(h.view->size(), widget);
    QCOMPARE(rendered.size(), image);
    QCOMPARE(rendered.dotsPerMeterX(), dotsPerMeter);
    QCOMPARE(rendered.dotsPerMeterY(), dotsPerMeter);
    QCOMPARE(h.chart->backgroundRoundness(), 0.0);
}

void tst_CurveRenderer::onscreenSizes_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("inches");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("dotsPerMeter");

    // The curve-plot export: 12 in at 300 dpi covers 3600 x 3600.
    QTest::newRow("export-wide") << QSize(800, 450) << 300 << 12 << QSize(6400, 3600) << 11811;
    QTest::newRow("portrait") << QSize(300, 600) << 50 << 4 << QSize(200, 400) << 1968;
    QTest::newRow("square") << QSize(500, 500) << 72 << 3 << QSize(216, 216) << 2834;
}

void tst_CurveRenderer::onscreenSizes()
{
    QFETCH(QSize, view);
    QFETCH(int, dpi);
    QFETCH(int, inches);
    QFETCH(QSize, image);
    QFETCH(int, dotsPerMeter);

    ChartHarness h(view);
    CurveChartRenderer renderer;
    renderer.setDpi(dpi);
    renderer.setScaleFactor(1.0);
    const QImage rendered = renderer.renderOnscreenChartToImage(h.view, inches);
    QCOMPARE(rendered.size(), image);
    QCOMPARE(rendered.dotsPerMeterX(), dotsPerMeter);
    QCOMPARE(rendered.dotsPerMeterY(), dotsPerMeter);
    QCOMPARE(h.view->size(), view);
}

// A standard's marker is drawn in its group's fill where the view draws
// it, scaled to the image.
void tst_CurveRenderer::markersLandInPlace_data()
{
    QTest::addColumn<bool>("offscreen");
    QTest::newRow("onscreen") << false;
    QTest::newRow("offscreen") << true;
}

void tst_CurveRenderer::markersLandInPlace()
{
    QFETCH(bool, offscreen);

    ChartHarness h(QSize(800, 450));
    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    QVERIFY(standards);
    WellSeries *normal = standards->normalSeries();
    QVERIFY(normal->count() > 4);
    CurveChartRenderer renderer;
    renderer.setDpi(50);
    QImage image;
    if (offscreen) {
        // 400 x 300 mm at 50 dpi: 787 x 591 pixels of a 600 x 450 layout.
        image = renderer.renderOffscreenChartToImage(h.view, QSize(400, 300));
        QCOMPARE(image.size(), QSize(787, 591));
    } else {
        image = renderer.renderOnscreenChartToImage(h.view, QSize(1600, 900));
    }
    QVERIFY(!image.isNull());
    image = image.convertToFormat(QImage::Format_RGB32);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double sx = double(image.width()) / h.view->width();
    const double sy = double(image.height()) / h.view->height();
    const QColor fill = standards->color();
    for (int i : {0, normal->count() / 2, normal->count() - 1}) {
        const QPointF inView = h.pixelOf(normal->at(i), normal);
        const QPointF inImage(inView.x() * sx, inView.y() * sy);
        QVERIFY2(colourNear(image, inImage, fill, 1, 12),
                 qPrintable(QStringLiteral("no marker fill %1 at %2,%3 of %4")
                                .arg(fill.name())
                                .arg(inImage.x())
                                .arg(inImage.y())
                                .arg(ChartHarness::keep(image, QString::fromLatin1(QTest::currentDataTag())))));
    }
    // Beside the plot area the image is the chart's white, not transparent.
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::white));
}

// Sizes that would be empty or above 20,000 pixels a side give a null
// image without the allocation and, offscreen, without touching the view.
void tst_CurveRenderer::refusedSizes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("inches");

    QTest::newRow("exact-empty") << "size" << QSize(800, 450) << 300 << QSize(0, 0) << 0;
    QTest::newRow("exact-no-height") << "size" << QSize(800, 450) << 300 << QSize(500, 0) << 0;
    QTest::newRow("exact-negative") << "size" << QSize(800, 450) << 300 << QSize(-5, 100) << 0;
    QTest::newRow("exact-too-wide") << "size" << QSize(800, 450) << 300 << QSize(20001, 20000) << 0;
    QTest::newRow("exact-too-tall") << "size" << QSize(800, 450) << 300 << QSize(100, 20001) << 0;
    QTest::newRow("inches-zero") << "inches" << QSize(800, 450) << 300 << QSize() << 0;
    QTest::newRow("inches-too-many") << "inches" << QSize(800, 450) << 300 << QSize() << 67;
    // 12 in at 300 dpi of a view 3000 x 450: 24000 x 3600.
    QTest::newRow("inches-wide-view") << "inches" << QSize(3000, 450) << 300 << QSize() << 12;
    QTest::newRow("offscreen-empty") << "offscreen" << QSize(800, 450) << 100 << QSize(0, 281) << 0;
    // 6000 mm at 100 dpi: 23622 pixels.
    QTest::newRow("offscreen-too-wide") << "offscreen" << QSize(800, 450) << 100 << QSize(6000, 281) << 0;
}

void tst_CurveRenderer::refusedSizes()
{
    QFETCH(QString, form);
    QFETCH(QSize, view);
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    QFETCH(int, inches);

    ChartHarness h(view);
    CurveChartRenderer renderer;
    renderer.setDpi(dpi);
    renderer.setScaleFactor(1.5);
    const long peakBefore = peakResidentKilobytes();
    QImage image;
    if (form == QLatin1String("size"))
        image = renderer.renderOnscreenChartToImage(h.view, size);
    else if (form == QLatin1String("inches"))
        image = renderer.renderOnscreenChartToImage(h.view, inches);
    else
        image = renderer.renderOffscreenChartToImage(h.view, size);
    QVERIFY(image.isNull());
    QCOMPARE(h.view->size(), view);
    // A 20001 x 20000 image would take 1.6 GB.
    QVERIFY2(peakResidentKilobytes() - peakBefore < 256 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 kB").arg(peakResidentKilobytes() - peakBefore)));
    QVERIFY(renderer.renderOnscreenChartToImage(nullptr, QSize(10, 10)).isNull());
    QVERIFY(renderer.renderOffscreenChartToImage(nullptr, QSize(10, 10)).isNull());
}

QUORIN_TEST_SUITE(tst_CurveRenderer)
#include "tst_curverenderer.moc"

void tst_CurveRenderer::stepsPaintThePicture_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    QTest::newRow("report-page") << 100 << QSize(500, 281);
    QTest::newRow("workbook-defaults") << 72 << QSize(400, 225);
}

// Long work has a chart drawn in steps on the GUI thread (made, laid out,
// then painted, the window turning between them): from a worker, the steps
// run on the GUI thread, the view is deleted after the last, and the
// picture is the one drawn at once, pixel for pixel.
void tst_CurveRenderer::stepsPaintThePicture()
{
    QFETCH(int, dpi);
    QFETCH(QSize, size);

    ChartHarness atOnce(QSize(640, 480));
    atOnce.view->hide();
    CurveChartRenderer renderer;
    renderer.setDpi(dpi);
    const QImage expected = renderer.renderOffscreenChartToImage(atOnce.view, size);
    QVERIFY(!expected.isNull());

    ChartHarness inSteps(QSize(640, 480));
    inSteps.view->hide();
    QPointer<QStandardCurveChartView> made;
    QList<bool> onGuiThread;
    QWidget window;
    BackgroundTask task(&window);
    QImage stepped;
    const BackgroundTask::Outcome outcome = task.run(QStringLiteral("Drawing"), [&]() {
        stepped = renderer.renderOffscreen(
            LongWork(&task),
            [&]() -> QChartView * {
                onGuiThread << (QThread::currentThread() == window.thread());
                made = inSteps.view;
                inSteps.view = nullptr;
                return made.data();
            },
            size);
        return QString();
    });
    QCOMPARE(outcome, BackgroundTask::Outcome::Finished);
    QCOMPARE(onGuiThread, QList<bool>{true});
    QVERIFY(made.isNull());
    QCOMPARE(stepped.size(), expected.size());
    QCOMPARE(stepped.dotsPerMeterX(), expected.dotsPerMeterX());
    QVERIFY(stepped == expected);
}
