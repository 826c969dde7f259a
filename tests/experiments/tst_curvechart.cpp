// The standard-curve chart: complete as soon as it watches a model or the
// model changes, its axes, selection forwarding, and what it draws.

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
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
#include "testsupport.h"

#include <QLineSeries>
#include <QLogValueAxis>
#include <QSignalSpy>
#include <QCoreApplication>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace {

using ChartPixels::colourNear;
using ChartPixels::distanceToPolyline;

// A curve on a group no plate holds has neither line nor markers: the points
// given are all the chart holds.
QSharedPointer<QStandardCurveSeries> onlyLine(ChartHarness &h, const QList<QPointF> &points)
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Attempt to generate curve")));
    QSharedPointer<QStandardCurveSeries> curve(
        new QStandardCurveSeries(QStringLiteral("Gone"), CCurveFit::FourPL, h.scene.analyte4PL, QList<QString>(),
                                 h.scene.test),
        &QObject::deleteLater);
    h.chart->removeAllSeries();
    curve->curveLine()->append(points);
    h.chart->addStandardCurve(curve);
    return curve;
}

} // namespace

class tst_CurveChart : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void initTestCase();
    void completeWhenCallsReturn();
    void axes_data();
    void axes();
    void extremes_data();
    void extremes();
    void linearCurveMakesValueAxes();
    void infiniteResponseHasNoMarker();
    void selectionForwarding();
    void removeCurve();
    void rendered_data();
    void rendered();
};

void tst_CurveChart::initTestCase()
{
    Startup::addApplicationFonts();
}

void tst_CurveChart::completeWhenCallsReturn()
{
    ChartHarness h;
    QStandardCurveChart *chart = h.chart;
    // Built during watchStandardCurveModel, no event-loop turn needed.
    QCOMPARE(chart->curves().size(), 1);
    QCOMPARE(chart->title(), QStringLiteral("A4"));
    QCOMPARE(chart->axes(Qt::Horizontal).size(), 1);
    QCOMPARE(chart->axes(Qt::Vertical).size(), 1);
    QCOMPARE(chart->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Concentration (pg/mL)"));
    QCOMPARE(chart->axes(Qt::Vertical).first()->titleText(), h.scene.test->responseLabel());
    QVERIFY(chart->hasPoints());

    QSignalSpy added(chart, &QStandardCurveChart::standardCurveAdded);
    h.model->setAnalyteId(h.scene.analyte5PL);
    QCOMPARE(added.count(), 1);
    QCOMPARE(chart->title(), QStringLiteral("A5"));
    QCOMPARE(chart->curves().first()->fit(), CCurveFit::FivePL);
    QCOMPARE(chart->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Concentration (U/mL)"));

    // Units alone retitle without a rebuild.
    const auto before = chart->curves();
    chart->setUnits(QStringLiteral("ng/mL"));
    QCOMPARE(chart->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Concentration (ng/mL)"));
    QCOMPARE(chart->curves(), before);

    // No ticked row: no curve, the axes still titled on a usable range,
    // the title as it was.
    h.model->setCurveAndSampleName(QStringLiteral("Nothing"), QString());
    QVERIFY(chart->curves().isEmpty());
    QVERIFY(!chart->hasPoints());
    QCOMPARE(chart->title(), QStringLiteral("A5"));
    auto *x = qobject_cast<QLogValueAxis *>(chart->axes(Qt::Horizontal).value(0));
    auto *y = qobject_cast<QLogValueAxis *>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    QVERIFY(x->min() > 0 && x->min() < x->max());
    QVERIFY(y->min() > 0 && y->min() < y->max());
    QCOMPARE(x->titleText(), QStringLiteral("Concentration (U/mL)"));
    QCOMPARE(y->titleText(), h.scene.test->responseLabel());

    // A chart that watches no model yet holds nothing; units are only stored.
    QStandardCurveChart fresh;
    fresh.setUnits(QStringLiteral("pg/mL"));
    QVERIFY(fresh.axes().isEmpty());
    QCOMPARE(fresh.xAxisName(), QStringLiteral("Concentration (pg/mL)"));
}

void tst_CurveChart::axes_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<double>>("range");
    QTest::addColumn<int>("kept");

    // range: x min, x max, y min, y max.
    QTest::newRow("y 50 to 30000 runs 15 to 100000")
        << QList<QPointF>{{2, 50}, {40, 900}, {500, 30000}} << QList<double>{2, 500, 15, 100000} << 3;
    QTest::newRow("1e23 and more do not widen y")
        << QList<QPointF>{{2, 50}, {500, 30000}, {800, 1e23}, {900, 5e23}} << QList<double>{2, 900, 15, 100000} << 4;
    QTest::newRow("non-positive points leave the line")
        << QList<QPointF>{{0, 100}, {-1, 400}, {10, 0}, {2, 50}, {500, 30000}} << QList<double>{2, 500, 15, 100000}
        << 2;
    // The extremes are taken before: a point at x <= 0 still sets the y range.
    QTest::newRow("a removed point's y still counts")
        << QList<QPointF>{{-1, 5}, {2, 50}, {500, 30000}} << QList<double>{2, 500, 1.5, 100000} << 2;
    QTest::newRow("one point: a decade either side in x")
        << QList<QPointF>{{5, 300}} << QList<double>{0.5, 50, 90, 1000} << 1;
    QTest::newRow("no point at all") << QList<QPointF>{} << QList<double>{1, 10, 1, 10} << 0;
    QTest::newRow("every y at 1e23 or more")
        << QList<QPointF>{{5, 1e23}, {50, 2e23}} << QList<double>{5, 50, 1, 10} << 2;
}

void tst_CurveChart::axes()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<double>, range);
    QFETCH(int, kept);

    ChartHarness h;
    const QSharedPointer<QStandardCurveSeries> curve = onlyLine(h, points);

    auto *x = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Horizontal).value(0));
    auto *y = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    QCOMPARE(x->base(), 10.0);
    QCOMPARE(x->labelFormat(), QStringLiteral("%g"));
    QCOMPARE(y->minorTickCount(), -1);
    // x runs from the smallest positive x to the largest, with 2 % of its
    // decades added on either side so that no marker sits on the edge.
    const double margin = std::pow(range.at(1) / range.at(0), 0.02);
    QVERIFY2(std::abs(x->min() - range.at(0) / margin) < 1e-9 * range.at(0), qPrintable(QString::number(x->min(), 'g', 17)));
    QVERIFY2(std::abs(x->max() - range.at(1) * margin) < 1e-9 * range.at(1), qPrintable(QString::number(x->max(), 'g', 17)));
    QVERIFY2(std::abs(y->min() - range.at(2)) < 1e-9 * range.at(2), qPrintable(QString::number(y->min(), 'g', 17)));
    QVERIFY2(std::abs(y->max() - range.at(3)) < 1e-9 * range.at(3), qPrintable(QString::number(y->max(), 'g', 17)));
    QCOMPARE(curve->curveLine()->count(), kept);
    QCOMPARE(curve->curveLine()->attachedAxes().size(), 2);
    QCOMPARE(x->titleText(), QStringLiteral("Concentration (pg/mL)"));
}

void tst_CurveChart::extremes_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    // The extremes (x min, x max, y min, y max), then the axes' ranges.
    QTest::addColumn<QList<double>>("extremes");
    QTest::addColumn<QList<double>>("range");
    QTest::addColumn<int>("kept");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double dblMax = std::numeric_limits<double>::max();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    // The x margin: 2 % of the range's decades either side.
    const auto margined = [](double low, double high) {
        const double factor = std::pow(high / low, 0.02);
        return QList<double>{low / factor, high * factor};
    };
    const QList<double> plainX = margined(2, 500);

    QTest::newRow("near DBL_MAX: off the chart")
        << QList<QPointF>{{2, 50}, {500, 30000}, {dblMax, 900}, {40, dblMax}} << QList<double>{2, 500, 50, 30000}
        << (plainX + QList<double>{15, 100000}) << 4;
    QTest::newRow("subnormals: off the chart")
        << QList<QPointF>{{subnormal, 300}, {2, 50}, {500, 30000}, {40, subnormal}}
        << QList<double>{2, 500, 50, 30000} << (plainX + QList<double>{15, 100000}) << 4;
    // Qt's series leave such points out; the list form counts none.
    QTest::newRow("infinite and NaN coordinates do not count")
        << QList<QPointF>{{inf, 100}, {nan, 100}, {100, inf}, {100, nan}, {2, 50}, {500, 30000}}
        << QList<double>{2, 500, 50, 30000} << (plainX + QList<double>{15, 100000}) << 2;
    QTest::newRow("all points equal: a decade either side")
        << QList<QPointF>{{7, 70}, {7, 70}, {7, 70}} << QList<double>{7, 7, 70, 70}
        << (margined(0.7, 70) + QList<double>{21, 700.0 / 3}) << 3;
    // The widened ranges end at the bounds, 1e-300 and 1e300.
    QTest::newRow("a single point at the upper bound")
        << QList<QPointF>{{1e300, 1e22}} << QList<double>{1e300, 1e300, 1e22, 1e22}
        << QList<double>{margined(1e299, 1e300).at(0), 1e300, 3e21, 1e23 / 3} << 1;
    QTest::newRow("a single point at the lower bound")
        << QList<QPointF>{{1e-300, 1e-300}} << QList<double>{1e-300, 1e-300, 1e-300, 1e-300}
        << QList<double>{1e-300, margined(1e-300, 1e-299).at(1), 1e-300, 1e-299 / 3} << 1;
    // At most thirty decades: those holding the most points.
    QTest::newRow("wider than thirty decades: the most points")
        << QList<QPointF>{{1e-40, 50}, {1, 50}, {10, 500}, {1000, 5000}, {1e40, 50}}
        << QList<double>{1, 1000, 50, 5000} << (margined(1, 1000) + QList<double>{15, 50000.0 / 3}) << 5;
    QTest::newRow("thirty decades stay whole")
        << QList<QPointF>{{1, 10}, {1e30, 100}} << QList<double>{1, 1e30, 10, 100}
        << (margined(1, 1e30) + QList<double>{3, 1000.0 / 3}) << 2;
    QTest::newRow("equal counts: the lowest span")
        << QList<QPointF>{{1e-50, 10}, {1e50, 100}} << QList<double>{1e-50, 1e-50, 10, 100}
        << (margined(1e-51, 1e-49) + QList<double>{3, 1000.0 / 3}) << 2;
}

void tst_CurveChart::extremes()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<double>, extremes);
    QFETCH(QList<double>, range);
    QFETCH(int, kept);

    const QStandardCurveChart::Extremes found = QStandardCurveChart::calculateNonzeroMinMax(points);
    QCOMPARE(found.minX, extremes.at(0));
    QCOMPARE(found.maxX, extremes.at(1));
    QCOMPARE(found.minY, extremes.at(2));
    QCOMPARE(found.maxY, extremes.at(3));

    ChartHarness h;
    const QSharedPointer<QStandardCurveSeries> curve = onlyLine(h, points);

    auto *x = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Horizontal).value(0));
    auto *y = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    const QList<double> shown{x->min(), x->max(), y->min(), y->max()};
    for (int i = 0; i < 4; ++i)
        QUORIN_COMPARE_NUM(shown.at(i), range.at(i), 1e-9, 0.0);
    QCOMPARE(curve->curveLine()->count(), kept);
    // The chart is drawn.
    QVERIFY(!h.grab().isNull());
}

void tst_CurveChart::linearCurveMakesValueAxes()
{
    ChartHarness h;
    CTest &test = *h.scene.test;
    CCurveFitMap linear = test.analyteList()->newCurveFitMap();
    linear.setCurveFitForAll(CCurveFit::Linear);
    test.experimentList()->addStandardCurve(h.scene.experiment, QStringLiteral("Std"), linear, QColor(), false);
    QCOMPARE(h.chart->curves().size(), 2);
    QCOMPARE(h.chart->curves().last()->fit(), CCurveFit::Linear);

    const QList<QAbstractAxis *> horizontal = h.chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis *> vertical = h.chart->axes(Qt::Vertical);
    QCOMPARE(horizontal.size(), 1);
    QVERIFY(qobject_cast<QValueAxis *>(horizontal.first()));
    QVERIFY(qobject_cast<QValueAxis *>(vertical.first()));
    QCOMPARE(horizontal.first()->titleText(), QStringLiteral("Concentration (pg/mL)"));
    // Nothing is taken off for the linear axes.
    QLineSeries *line = h.chart->curves().first()->curveLine();
    line->append(-5, 100);
    h.chart->createDefaultAxes();
    QCOMPARE(line->points().last(), QPointF(-5, 100));
}

void tst_CurveChart::infiniteResponseHasNoMarker()
{
    // A response read as infinity ("inf", "1e309" in a file) on a control:
    // no marker, and every other marker keeps its own well, so that picking
    // one excludes the well it shows.
    ChartHarness h;
    CTest &test = *h.scene.test;
    const int analyte = h.scene.analyte5PL;
    h.model->setAnalyteId(analyte);
    WellSeries *normal = h.group(QStringLiteral("Ctl"))->normalSeries();
    const CWellLocation gone = normal->locationAt(0);
    const int before = int(normal->count());
    test.plateList()->setResponse(h.scene.plate, gone, std::numeric_limits<double>::infinity(), analyte);
    h.model->setAnalyteId(h.scene.analyte4PL);
    h.model->setAnalyteId(analyte);
    normal = h.group(QStringLiteral("Ctl"))->normalSeries();
    QCOMPARE(int(normal->count()), before - 1);
    QCOMPARE(normal->locations().size(), normal->count());
    QVERIFY(!normal->locations().contains(gone));
    const CPlateData *plate = test.plateList()->find(h.scene.plate);
    for (int i = 0; i < normal->count(); ++i)
        QCOMPARE(normal->at(i).y(), plate->wellAt(normal->locationAt(i)).response(analyte));
}

void tst_CurveChart::selectionForwarding()
{
    ChartHarness h;
    SampleGroupSeries *controls = h.group(QStringLiteral("Ctl"));
    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    QVERIFY(controls && standards);
    const QPointF control = controls->normalSeries()->at(1);
    standards->selectPoint(standards->normalSeries()->at(0));
    QSignalSpy changed(h.curve(), &QStandardCurveSeries::selectedPointsChanged);

    // A results row picks its marker; every other marker is let go.
    h.chart->resultsRowSelected(control.y(), control.x());
    QCOMPARE(h.chart->selectedPoints(), QList<QPointF>{control});
    QCOMPARE(h.curve()->selectedWells(), QList<CWellLocation>{CWellLocation(QStringLiteral("C2"))});
    QCOMPARE(changed.count(), 1);
    h.chart->resultsRowSelected(1, 1);
    QVERIFY(h.chart->selectedPoints().isEmpty());

    // The rectangle around a marker, in chart pixels, edges included.
    const QPointF at = h.chart->mapToPosition(control, controls->normalSeries());
    const QPoint rounded(int(std::round(at.x())), int(std::round(at.y())));
    h.chart->select(QRect(rounded, rounded));
    QCOMPARE(h.chart->selectedPoints(), QList<QPointF>{control});
    h.chart->clearSelection();
    QVERIFY(h.chart->selectedPoints().isEmpty());
    QCOMPARE(changed.count(), 4);

    // A rebuild forgets the selection.
    h.chart->resultsRowSelected(control.y(), control.x());
    h.model->setAnalyteId(h.scene.analyte4PL);
    QVERIFY(h.chart->selectedPoints().isEmpty());
}

void tst_CurveChart::removeCurve()
{
    ChartHarness h;
    const auto shown = h.chart->curves();
    QSharedPointer<QStandardCurveSeries> other = QStandardCurveSeries::forModelRow(*h.model, 0);
    h.chart->removeCurve(other);
    QCOMPARE(h.chart->curves(), shown);
    QCOMPARE(h.chart->axes(Qt::Horizontal).size(), 1);

    const int before = h.chart->series().size();
    h.chart->removeCurve(shown.first());
    QVERIFY(h.chart->curves().isEmpty());
    QCOMPARE(h.chart->series().size(), 0);
    QVERIFY(before > 0);
}

void tst_CurveChart::rendered_data()
{
    QTest::addColumn<bool>("fivePL");
    QTest::newRow("4PL") << false;
    QTest::newRow("5PL") << true;
}

void tst_CurveChart::rendered()
{
    QFETCH(bool, fivePL);
    ChartHarness h(QSize(1000, 700));
    const int analyte = fivePL ? h.scene.analyte5PL : h.scene.analyte4PL;
    CTest &test = *h.scene.test;
    // An outlier among the lowest standards, away from the others.
    // Both replicates, which stand on one point: two fills of alpha 0.6
    // over each other let 0.4 x 0.4 of the white through.
    test.plateList()->setOutlier(h.scene.plate, CWellLocation(QStringLiteral("A7")), true, analyte);
    test.plateList()->setOutlier(h.scene.plate, CWellLocation(QStringLiteral("B7")), true, analyte);
    h.model->setAnalyteId(analyte);
    h.model->setCurveAndSampleName(QStringLiteral("Std"), QStringLiteral("Std"));
    QStandardCurveSeries *curve = h.curve();
    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    QVERIFY(curve && standards);
    WellSeries *normal = standards->normalSeries();
    const QPointF selected = normal->at(2);
    standards->selectPoint(selected);
    const QImage image = h.grab();
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    bool failed = false;
    const auto check = [&](bool ok, const QString &what) {
        if (!ok) {
            failed = true;
            qWarning("%s", qPrintable(what));
        }
    };

    QList<QPointF> polyline;
    for (const QPointF &point : curve->curveLine()->points())
        polyline << h.pixelOf(point, curve->curveLine());

    // The curve passes through every fitted standard.
    for (const QPointF &point : standards->points()) {
        const QPointF centre = h.pixelOf(point, normal);
        const double distance = distanceToPolyline(centre, polyline);
        check(distance <= 1.5, QStringLiteral("marker at %1,%2 lies %3 px off the line")
                                   .arg(point.x()).arg(point.y()).arg(distance));
    }
    // Halfway (in log x) between two levels the line is drawn in its colour.
    const QColor lineColour = curve->curveLine()->color();
    const TestSupport::Logistic &truth = h.scene.curveOf(analyte);
    for (double x = 1000 / std::sqrt(3.0); x > 1; x /= 3) {
        const QPointF at = h.pixelOf(QPointF(x, truth(x)), curve->curveLine());
        check(colourNear(image, at, lineColour, 2, 60),
              QStringLiteral("no line pixel within 2 px of %1,%2 (x %3)").arg(at.x()).arg(at.y()).arg(x));
    }
    // Markers: the group's fill; the selected one outlined orange; the
    // outlier's fill at alpha 0.6 over the white plot area.
    const QColor fill = standards->color();
    for (const QPointF &point : normal->points()) {
        const QPointF centre = h.pixelOf(point, normal);
        check(colourNear(image, centre, fill, 1, 8),
              QStringLiteral("no marker fill at %1,%2").arg(centre.x()).arg(centre.y()));
    }
    const QPointF selectedCentre = h.pixelOf(selected, standards->selectedSeries());
    check(colourNear(image, selectedCentre + QPointF(6, 0), QColor(255, 79, 0), 2, 40)
              || colourNear(image, selectedCentre + QPointF(0, 6), QColor(255, 79, 0), 2, 40),
          QStringLiteral("no orange outline around %1,%2").arg(selectedCentre.x()).arg(selectedCentre.y()));
    QCOMPARE(standards->outlierSeries()->count(), 2);
    const double through = 0.4 * 0.4;
    const auto blend = [through](int channel) { return int(std::round((1 - through) * channel + through * 255)); };
    const QColor blended(blend(fill.red()), blend(fill.green()), blend(fill.blue()));
    for (const QPointF &point : standards->outlierSeries()->points()) {
        const QPointF centre = h.pixelOf(point, standards->outlierSeries());
        check(colourNear(image, centre + QPointF(-3, 3), blended, 2, 6),
              QStringLiteral("no outlier fill %1 near %2,%3").arg(blended.name()).arg(centre.x()).arg(centre.y()));
        check(!colourNear(image, centre + QPointF(-3, 3), fill, 1, 3),
              QStringLiteral("an outlier filled opaque near %1,%2").arg(centre.x()).arg(centre.y()));
    }
    // The LLoQ line's dashes stand at x = LLoQ.
    QVERIFY(curve->lloq() > 0);
    auto *yAxis = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Vertical).value(0));
    const QPointF top = h.pixelOf(QPointF(curve->lloq(), yAxis->max()), curve->lloqLine());
    const QPointF bottom = h.pixelOf(QPointF(curve->lloq(), yAxis->min()), curve->lloqLine());
    // A one-pixel dashed pen, antialiased: a pixel at least half of the
    // line's colour over the white, grey grid lines excepted.
    const auto tinted = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        const int ink = (qBlue(pixel) - qRed(pixel));
        return ink >= (lineColour.blue() - lineColour.red()) / 2;
    };
    int dashes = 0;
    for (int y = int(top.y()) + 2; y < int(bottom.y()) - 2; ++y) {
        const int x = int(std::round(top.x()));
        if (tinted(x - 1, y) || tinted(x, y) || tinted(x + 1, y))
            ++dashes;
    }
    check(dashes > (bottom.y() - top.y()) / 4, QStringLiteral("%1 LLoQ line pixels at x %2").arg(dashes).arg(top.x()));

    if (failed)
        qWarning("the image read is %s", qPrintable(ChartHarness::keep(image, QStringLiteral("rendered-") + tag)));
    QVERIFY(!failed);
}

// Curves give their series back with deleteLater: delete them before the
// next case, as the event loop would.
void tst_CurveChart::cleanup()
{
    // A curve's own deleteLater calls come from its destructor: two rounds.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QUORIN_TEST_SUITE(tst_CurveChart)

#include "tst_curvechart.moc"
