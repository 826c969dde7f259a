// The multi-analyte curve grid: cells, what each chart draws, its axes and
// their bounds, and emptying.

#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CurveCharts.h"
#include "MultiAnalyteCurveWidget.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace {

using TestSupport::Logistic;

// One 96-well plate of three analytes "A" (pg/mL), "B" and "C", each with
// two Standard Curve groups on 4PLs whose responses stay between 10 and
// 1000: "Std" on rows A-B, "Std 2" on rows C-D.
struct GridScene
{
    // Declared before test, so the environment is constructed first and destroyed last.
    TestSupport::TestEnvironment environment;
    QSharedPointer<CTest> test;
    // Analyte ids in the order they were added, so index 0 is "A" and index 3 is "D". The tests
    // reach analytes only through this list.
    QList<int> analytes;

    explicit GridScene(QSharedPointer<CUserConfigurationFile> settings = {})
    {
        // A null settings pointer, the default, uses makeTest's plain overload. darkPalette passes
        // settings it has already read.
        test = settings ? environment.makeTest(settings) : environment.makeTest();
        test->setResponseLabel(QStringLiteral("MFI"));
        CAnalytes *list = test->analyteList();
        // Four analytes are added, A to D. The id each add returns is kept for the units, the
        // standards and the curves below.
        for (const char *name : {"A", "B", "C", "D"})
            analytes << list->add(QString::fromLatin1(name));
        // Only the first analyte gets units. That gives the horizontal title "Concentration
        // (pg/mL)" checked in linesAreTheLibraryCurves.
        list->setUnits(analytes.at(0), QStringLiteral("pg/mL"));
        CPlates *plates = test->plateList();
        const int plate = plates->add(QStringLiteral("P"));
        plates->changePlateSize(plate, CPlateData::Plate96);
        QMap<int, Logistic> first;
        QMap<int, Logistic> second;
        for (int i = 0; i < analytes.size(); ++i) {
            // Parameters differ per analyte and per group. For i = 1 the first group uses {10,
            // 1.1, 120, 1000} and the second {12, 1.2, 70, 900}.
            first.insert(analytes.at(i), Logistic{10, 1.0 + 0.1 * i, 100.0 + 20 * i, 1000});
            second.insert(analytes.at(i), Logistic{12, 1.2, 60.0 + 10 * i, 900});
        }
        TestSupport::addLogisticStandards(*test, plate, 0, QStringLiteral("Std"), first, 1000, 3, 8, 2);
        TestSupport::addLogisticStandards(*test, plate, 2, QStringLiteral("Std 2"), second, 1000, 3, 8, 2);
    }

    // Reads the points straight from the plate list's standard curve. These are the expected
    // values the widget's lines are compared against.
    QList<QPointF> curvePoints(const QString &group, CCurveFit::FitOption fit, int analyte) const
    {
        return test->plateList()->standardCurve(group, fit, analyte).curvePoints();
    }
};

// Finds the grid by its object name and returns null if there is none. The callers use the result
// without checking it.
QGridLayout *grid(const MultiAnalyteCurveWidget &widget)
{
    return widget.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
}

QChartView *viewAt(const MultiAnalyteCurveWidget &widget, int row, int column)
{
    // itemAtPosition gives null for an empty cell, and qobject_cast gives null for a widget that
    // is not a chart view. A null return therefore covers both cases.
    QLayoutItem *item = grid(widget)->itemAtPosition(row, column);
    return item ? qobject_cast<QChartView *>(item->widget()) : nullptr;
}

QChart *chartTitled(const MultiAnalyteCurveWidget &widget, const QString &title)
{
    // Scans every chart view the widget owns and returns the first whose title matches. Charts are
    // titled by analyte name, so a title picks one analyte's chart.
    const auto views = widget.findChildren<QChartView *>();
    for (QChartView *view : views) {
        if (view->chart()->title() == title)
            return view->chart();
    }
    return nullptr;
}

QList<double> range(const QChart *chart, Qt::Orientation orientation)
{
    // Reads only the first axis of the orientation, and only when it is logarithmic. A linear or
    // missing axis gives an empty list, which the callers' size or list comparisons then reject.
    const QList<QAbstractAxis *> axes = chart->axes(orientation);
    if (auto *log = qobject_cast<QLogValueAxis *>(axes.value(0)))
        return {log->min(), log->max()};
    return {};
}

QLineSeries *injected(QChart *chart, const QList<QPointF> &points)
{
    // The series is built outside the widget and handed to the chart, which takes ownership. No
    // axis is attached here, so tests call updateCurve or calculateNonzeroMinMax afterwards for it
    // to count.
    auto *series = new QLineSeries;
    series->append(points);
    chart->addSeries(series);
    return series;
}

} // namespace

class tst_CurveGrid : public QObject
{
    Q_OBJECT

private slots:
    void cells();
    void linesAreTheLibraryCurves();
    void verticalBounds_data();
    void verticalBounds();
    void linearThenLogistic();
    void boundsWithoutPositivePoints_data();
    void boundsWithoutPositivePoints();
    void clearKeepsCharts();
    void updateWithoutChart();
    void darkPalette();
};

// Two charts a row, in the order analytes first get a curve; a second
// curve for an analyte joins its chart and takes no cell.
void tst_CurveGrid::cells()
{
    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    const QList<int> &a = scene.analytes;
    // Three analytes in order A, B, C, then a second group for A. A must keep cell (0,0) and gain
    // a second line rather than a new chart.
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(0));
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(1));
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(2));
    widget.addCurve(QStringLiteral("Std 2"), CCurveFit::FourPL, Qt::blue, a.at(0));

    // Each tuple holds row, column, title and number of lines. A has two lines (Std and Std 2), B
    // and C one each.
    const QList<std::tuple<int, int, QString, int>> expected{
        {0, 0, QStringLiteral("A"), 2}, {0, 1, QStringLiteral("B"), 1}, {1, 0, QStringLiteral("C"), 1}};
    // Three views, not four: the Std 2 curve for A made no chart of its own.
    QCOMPARE(widget.findChildren<QChartView *>().size(), 3);
    for (const auto &[row, column, title, lines] : expected) {
        QChartView *view = viewAt(widget, row, column);
        QVERIFY2(view, qPrintable(QStringLiteral("no chart at row %1 column %2").arg(row).arg(column)));
        QCOMPARE(view->chart()->title(), title);
        QCOMPARE(view->chart()->series().size(), lines);
        QVERIFY(!view->chart()->legend()->isVisible());
        QVERIFY(view->renderHints().testFlag(QPainter::Antialiasing));
    }
    // Both rows in use keep a minimum height of 300.
    QCOMPARE(grid(widget)->rowMinimumHeight(0), 300);
    QCOMPARE(grid(widget)->rowMinimumHeight(1), 300);

    // The fourth analyte takes the free cell beside C, (1,1), which confirms two charts per row.
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(3));
    QVERIFY(viewAt(widget, 1, 1));
    QCOMPARE(viewAt(widget, 1, 1)->chart()->title(), QStringLiteral("D"));
}

// Each line is the library's curve for the group, fit and analyte, in
// the curve's colour, under the analyte's axis titles.
void tst_CurveGrid::linesAreTheLibraryCurves()
{
    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    const int a = scene.analytes.at(0);
    // Each group gets its own colour, so each line's colour can be matched to its curve.
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, QColor(10, 120, 200), a);
    widget.addCurve(QStringLiteral("Std 2"), CCurveFit::FivePL, QColor(200, 30, 40), a);
    QChart *chart = chartTitled(widget, QStringLiteral("A"));
    QVERIFY(chart);
    const QList<QAbstractSeries *> series = chart->series();
    QCOMPARE(series.size(), 2);
    const auto *first = qobject_cast<QLineSeries *>(series.at(0));
    const auto *second = qobject_cast<QLineSeries *>(series.at(1));
    QVERIFY(first && second);
    const QList<QPointF> expectedFirst = scene.curvePoints(QStringLiteral("Std"), CCurveFit::FourPL, a);
    // Two empty lists would compare equal. Requiring more than ten library points keeps the
    // comparison from passing vacuously.
    QVERIFY(expectedFirst.size() > 10);
    QCOMPARE(first->points(), expectedFirst);
    QCOMPARE(second->points(), scene.curvePoints(QStringLiteral("Std 2"), CCurveFit::FivePL, a));
    QCOMPARE(first->color(), QColor(10, 120, 200));
    QCOMPARE(second->color(), QColor(200, 30, 40));
    // The vertical title comes from the response label set in GridScene, the horizontal one from
    // analyte A's units.
    QCOMPARE(chart->axes(Qt::Vertical).last()->titleText(), QStringLiteral("MFI"));
    QCOMPARE(chart->axes(Qt::Horizontal).last()->titleText(), QStringLiteral("Concentration (pg/mL)"));
    // Exactly two axes: adding the second curve left no extra axes on the chart.
    QCOMPARE(chart->axes().size(), 2);
}

// Points put beside the curve, then the curve drawn again: the bounds
// span every series of the chart, y widened by 3 (not 10/3) each way and
// y at or above 1e23 left out; x is not widened.
void tst_CurveGrid::verticalBounds_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<double>>("xRange");
    QTest::addColumn<QList<double>>("yRange");

    // Worked bounds: y values 2 and 5000 widen to 2 / 3 ≈ 0.667 and 5000 × 3 = 15000. x keeps 1e-6
    // and 1e7 exactly.
    const QList<QPointF> spread{{1e-6, 2}, {1e7, 5000}};
    QTest::newRow("2-to-5000") << spread << QList<double>{1e-6, 1e7} << QList<double>{2.0 / 3.0, 15000};
    // Both y values at or above 1e23 are dropped, so the bounds match the plain spread.
    QTest::newRow("ceiling-left-out") << (spread + QList<QPointF>{{10, 1e23}, {20, 5e25}})
                                      << QList<double>{1e-6, 1e7} << QList<double>{2.0 / 3.0, 15000};
    // 9e22 is under the ceiling, so it sets the top: 9e22 × 3 = 2.7e23.
    QTest::newRow("below-ceiling-counts") << (spread + QList<QPointF>{{10, 9e22}})
                                          << QList<double>{1e-6, 1e7} << QList<double>{2.0 / 3.0, 2.7e23};
    // Zero and negative y values are dropped. x = 5 is positive but lies inside the spread, so no
    // bound moves.
    QTest::newRow("non-positive-left-out") << (spread + QList<QPointF>{{0, -4}, {5, 0}, {-3, 0}})
                                           << QList<double>{1e-6, 1e7} << QList<double>{2.0 / 3.0, 15000};
    // Each coordinate counts alone: a positive y counts beside x = -3.
    QTest::newRow("coordinates-alone") << (spread + QList<QPointF>{{-3, 0.5}})
                                       << QList<double>{1e-6, 1e7} << QList<double>{0.5 / 3, 15000};
}

void tst_CurveGrid::verticalBounds()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<double>, xRange);
    QFETCH(QList<double>, yRange);

    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    const int a = scene.analytes.at(0);
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a);
    QChart *chart = chartTitled(widget, QStringLiteral("A"));
    QVERIFY(chart);
    // The curve itself lies inside the spread the added points give.
    for (const QPointF &point : scene.curvePoints(QStringLiteral("Std"), CCurveFit::FourPL, a)) {
        // The curve lies strictly inside the injected spread, so the expected bounds depend on the
        // injected points alone. A curve reaching past them would change the answer.
        QVERIFY(point.x() > xRange.at(0) && point.x() < xRange.at(1));
        QVERIFY(point.y() > 2 && point.y() < 5000);
    }
    // Order matters: the point series goes in first, then updateCurve recomputes the axes over
    // every series of the chart, this one included.
    injected(chart, points);
    widget.updateCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a);
    const QList<double> x = range(chart, Qt::Horizontal);
    const QList<double> y = range(chart, Qt::Vertical);
    // A size of 2 confirms both axes are logarithmic, since range returns nothing otherwise.
    QCOMPARE(x.size(), 2);
    QCOMPARE(y.size(), 2);
    // Exact comparison is possible for x because x is not widened.
    QCOMPARE(x.at(0), xRange.at(0));
    QCOMPARE(x.at(1), xRange.at(1));
    QCOMPARE(y.at(0), yRange.at(0));
    QCOMPARE(y.at(1), yRange.at(1));
}

// A straight line keeps its non-positive points on linear axes; a
// logistic drawn next brings logarithmic axes and strips every series.
void tst_CurveGrid::linearThenLogistic()
{
    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    const int a = scene.analytes.at(0);
    // A Linear fit gives linear axes, which can hold non-positive values.
    widget.addCurve(QStringLiteral("Std"), CCurveFit::Linear, Qt::red, a);
    QChart *chart = chartTitled(widget, QStringLiteral("A"));
    QVERIFY(chart);
    // Of these four points only (3,4) has both coordinates positive. (0,5) and (-1,2) fail on x,
    // and (2,-1) fails on y.
    QLineSeries *odd = injected(chart, {{0, 5}, {2, -1}, {3, 4}, {-1, 2}});
    widget.updateCurve(QStringLiteral("Std"), CCurveFit::Linear, Qt::red, a);
    // Three series after the redraw, the injected one among them, with all four of its points
    // kept.
    QCOMPARE(chart->series().size(), 3);
    QCOMPARE(odd->count(), 4);
    // Both axes are linear, and no other axes are left over.
    QVERIFY(qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).value(0)));
    QVERIFY(qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0)));
    QCOMPARE(chart->axes().size(), 2);

    // A logistic for the same analyte makes the chart logarithmic. It adds one series, and every
    // series keeps only points with both coordinates positive.
    widget.addCurve(QStringLiteral("Std 2"), CCurveFit::FourPL, Qt::blue, a);
    QCOMPARE(chart->series().size(), 4);
    // Of the injected points only (3,4) remains, as traced above.
    QCOMPARE(odd->points(), (QList<QPointF>{{3, 4}}));
    const QList<QAbstractAxis *> axes = chart->axes();
    QCOMPARE(axes.size(), 2);
    // Every series must keep at least one point, hold only positive points, and be attached to
    // both new axes.
    for (QAbstractSeries *each : chart->series()) {
        const auto *line = qobject_cast<QLineSeries *>(each);
        QVERIFY(line && line->count() > 0);
        for (const QPointF &point : line->points())
            QVERIFY2(point.x() > 0 && point.y() > 0, qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        QCOMPARE(each->attachedAxes().size(), 2);
    }
    auto *x = qobject_cast<QLogValueAxis *>(chart->axes(Qt::Horizontal).value(0));
    auto *y = qobject_cast<QLogValueAxis *>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    // Base 10 with "%g" labels; x sits at the bottom and y at the left.
    QCOMPARE(x->base(), 10.0);
    QCOMPARE(x->labelFormat(), QStringLiteral("%g"));
    QCOMPARE(x->alignment(), Qt::AlignBottom);
    QCOMPARE(y->alignment(), Qt::AlignLeft);
}

// Bounds a logarithmic axis cannot take: no positive point (the extremes
// as they start), a reversed or not-a-number range. A single value gets a
// decade either side.
void tst_CurveGrid::boundsWithoutPositivePoints_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<double>>("xRange");
    QTest::addColumn<QList<double>>("yRange");

    // Neither coordinate has a positive value, so both axes fall back to 1 to 10.
    QTest::newRow("nothing-positive") << QList<QPointF>{{0, 0}, {-2, -5}} << QList<double>{1, 10}
                                      << QList<double>{1, 10};
    // x spans its positive values 4 to 8 unchanged. y has none and falls back to 1 to 10.
    QTest::newRow("positive-x-only") << QList<QPointF>{{4, 0}, {8, -5}} << QList<double>{4, 8}
                                     << QList<double>{1, 10};
    // For (5,6) the x extremes are equal, so x gets a decade each side, 0.5 to 50. y was already
    // spread by the caller (6 / 3 = 2 and 6 × 3 = 18), so it is kept.
    QTest::newRow("one-point") << QList<QPointF>{{5, 6}} << QList<double>{0.5, 50} << QList<double>{2, 18};
}

void tst_CurveGrid::boundsWithoutPositivePoints()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<double>, xRange);
    QFETCH(QList<double>, yRange);

    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    // This chart belongs to no widget, so these calls are checked on any chart passed in.
    QChart chart;
    injected(&chart, points);
    const QStandardCurveChart::Extremes e = widget.calculateNonzeroMinMax(&chart);
    // Dividing and multiplying by 3 here reproduces by hand the widening the widget applies in
    // verticalBounds.
    widget.createAxes(&chart, CCurveFit::FourPL, e.minX, e.minY / 3, e.maxX, e.maxY * 3, QStringLiteral("U"));
    const QList<double> x = range(&chart, Qt::Horizontal);
    const QList<double> y = range(&chart, Qt::Vertical);
    QCOMPARE(x, xRange);
    QCOMPARE(y, yRange);

    QChart other;
    injected(&other, {{1, 1}});
    // The arguments run chart, fit, min x, min y, max x, max y, title. Here x is reversed (100
    // above 10) and min y is NaN, and both axes fall back to 1 to 10.
    widget.createAxes(&other, CCurveFit::FivePL, 100, std::nan(""), 10, 5, QString());
    QCOMPARE(range(&other, Qt::Horizontal), (QList<double>{1, 10}));
    QCOMPARE(range(&other, Qt::Vertical), (QList<double>{1, 10}));
}

// Emptying keeps every chart, its cell, title and axes; a refill with
// fewer analytes leaves the others empty, and a new analyte takes the
// next cell after all of them.
void tst_CurveGrid::clearKeepsCharts()
{
    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    const QList<int> &a = scene.analytes;
    // Charts A, B and C fill cells (0,0), (0,1) and (1,0) before emptying.
    for (int i = 0; i < 3; ++i)
        widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(i));
    // clear removes the series, but as checked next each view keeps its cell, its title and its
    // two axes.
    widget.clear();
    QCOMPARE(widget.findChildren<QChartView *>().size(), 3);
    for (const auto &[row, column, title] :
         QList<std::tuple<int, int, QString>>{{0, 0, "A"}, {0, 1, "B"}, {1, 0, "C"}}) {
        QChartView *view = viewAt(widget, row, column);
        QVERIFY(view);
        QCOMPARE(view->chart()->title(), title);
        QCOMPARE(view->chart()->series().size(), 0);
        QCOMPARE(view->chart()->axes().size(), 2);
    }

    // Refilling B alone gives B one line, while A stays empty rather than being removed.
    widget.addCurve(QStringLiteral("Std 2"), CCurveFit::FourPL, Qt::blue, a.at(1));
    QCOMPARE(viewAt(widget, 0, 1)->chart()->series().size(), 1);
    QCOMPARE(viewAt(widget, 0, 0)->chart()->series().size(), 0);
    // D takes (1,1), after all three kept cells, rather than any cell emptied by clear.
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(3));
    QCOMPARE(viewAt(widget, 1, 1)->chart()->title(), QStringLiteral("D"));

    // removeSeries empties only the given analyte's chart; D keeps its line.
    widget.removeSeries(a.at(1));
    QCOMPARE(viewAt(widget, 0, 1)->chart()->series().size(), 0);
    QCOMPARE(viewAt(widget, 1, 1)->chart()->series().size(), 1);
    // An analyte id with no chart changes nothing, and the four views remain.
    widget.removeSeries(9999);
    QCOMPARE(widget.findChildren<QChartView *>().size(), 4);
}

// An analyte without a chart gets none from updateCurve, and the cell it
// would have taken stays free; a group without a curve leaves an empty
// chart with its title.
void tst_CurveGrid::updateWithoutChart()
{
    GridScene scene;
    MultiAnalyteCurveWidget widget(0, scene.test);
    const QList<int> &a = scene.analytes;
    // updateCurve on an analyte without a chart makes none, so no view exists yet.
    widget.updateCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(2));
    QCOMPARE(widget.findChildren<QChartView *>().size(), 0);
    // addCurve builds the chart even though the group has no curve, so B's empty chart takes the
    // first cell.
    widget.addCurve(QStringLiteral("No such group"), CCurveFit::FourPL, Qt::red, a.at(1));
    QChartView *view = viewAt(widget, 0, 0);
    QVERIFY(view);
    QCOMPARE(view->chart()->title(), QStringLiteral("B"));
    QCOMPARE(view->chart()->series().size(), 0);
    // C gets the next cell, (0,1); the earlier updateCurve reserved nothing.
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, a.at(2));
    QCOMPARE(viewAt(widget, 0, 1)->chart()->title(), QStringLiteral("C"));
}

// With the dark palette in effect the charts take the dark theme, and
// each line keeps its curve's colour.
void tst_CurveGrid::darkPalette()
{
    QSharedPointer<CUserConfigurationFile> settings;
    {
        // The palette is read at start-up: stored, then read by new settings.
        TestSupport::TestEnvironment storing;
        // A separate writer stores the pending dark mode, then writes both the restart-dependent
        // and the ordinary settings before anything reads them back.
        CUserConfigurationFile writer;
        writer.readSettings();
        writer.setPendingDarkMode(true);
        writer.writeSettingsNeedingRestart();
        writer.writeSettings(QString());
        // A fresh object reads after the writes, so its darkMode reflects what was stored. That is
        // checked just outside the block.
        settings = QSharedPointer<CUserConfigurationFile>::create();
        settings->readSettings();
    }
    QVERIFY(settings->darkMode());
    // The read settings reach the test through makeTest(settings).
    GridScene scene(settings);
    MultiAnalyteCurveWidget widget(0, scene.test);
    widget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, QColor(250, 200, 20), scene.analytes.at(0));
    QChart *chart = chartTitled(widget, QStringLiteral("A"));
    QVERIFY(chart);
    QCOMPARE(chart->theme(), QChart::ChartThemeDark);
    // The dark theme does not override the line's own colour.
    QCOMPARE(qobject_cast<QLineSeries *>(chart->series().value(0))->color(), QColor(250, 200, 20));

    // A scene with default settings gets the light theme, so the dark theme above comes from the
    // settings.
    GridScene light;
    MultiAnalyteCurveWidget lightWidget(0, light.test);
    lightWidget.addCurve(QStringLiteral("Std"), CCurveFit::FourPL, Qt::red, light.analytes.at(0));
    QCOMPARE(chartTitled(lightWidget, QStringLiteral("A"))->theme(), QChart::ChartThemeLight);
}

QUORIN_TEST_SUITE(tst_CurveGrid)
#include "tst_curvegrid.moc"
