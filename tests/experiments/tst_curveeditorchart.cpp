// The curve editor panel and the standard-curve chart on the same curve
// tree model, as on an experiment page: what is ticked, coloured and fitted
// in the panel is what the chart draws.

#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CCurveFitMap.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "ChartHarness.h"
#include "ColorPickerWidget.h"
#include "CurveCharts.h"
#include "CurveEditorPanel.h"
#include "CurveFitEditor.h"
#include "DocumentDump.h"
#include "ExperimentScene.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTableWidget.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"
#include "WellSeries.h"

#include <QApplication>
#include <QComboBox>
#include <QLineSeries>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <cmath>
#include <memory>

using TestSupport::CurveChartScene;

namespace {

// The line's points as the chart keeps them: the library's points, less
// those the logarithmic axes cannot show.
QList<QPointF> drawable(const QList<QPointF> &points)
{
    // Keeps a point only when both coordinates are above zero, in the library's order: (0, 5) and
    // (2, -1) are dropped, (3, 4) is kept, so an empty or all-dropped list gives an empty list.
    QList<QPointF> result;
    for (const QPointF &point : points) {
        if (point.x() > 0 && point.y() > 0)
            result << point;
    }
    return result;
}

// The chart scene's test with analyte A5 read on 4PL, and the panel of its
// experiment beside a chart on the panel's tree model, narrowed to A5 as the
// analysis page narrows it.
struct Bench
{
    // The environment is declared before the scene because members are built in that order and the
    // scene is made from it; it is also destroyed last.
    TestSupport::TestEnvironment environment;
    CurveChartScene scene;
    std::unique_ptr<CurveEditorPanel> panel;
    std::unique_ptr<QStandardCurveChartView> view;
    // Stays null if the constructor returns early, so each test checks QTest::currentTestFailed()
    // before it touches the chart.
    QStandardCurveChart *chart = nullptr;

    Bench()
    {
        // The scene's A5 is set to 4PL on standard curve 0 through the experiment list, then the
        // undo stack is cleared so the tests see only their own steps: a count of zero, and
        // text(0) as the first step they make.
        scene = CurveChartScene::make(environment);
        CTest &test = *scene.test;
        const CExperimentData *experiment = test.experimentList()->find(scene.experiment);
        CCurveFitMap fit = experiment->orderedStandards().first().fit();
        fit.setCurveFit(scene.analyte5PL, CCurveFit::FourPL);
        test.experimentList()->replaceStandardCurve(scene.experiment, 0, QStringLiteral("Std"), fit,
                                                    experiment->colorForStandardCurve(0), true);
        test.undoStack()->clear();

        panel = std::make_unique<CurveEditorPanel>(scene.test, QStringLiteral("E"));
        // A failed check while the panel is built leaves view and chart unset and ends
        // construction here.
        if (QTest::currentTestFailed())
            return;
        panel->editor->curveModel()->setAnalyteId(scene.analyte5PL);
        view = std::make_unique<QStandardCurveChartView>();
        chart = new QStandardCurveChart;
        // The chart watches the panel's own model, so ticks, colours and fits set in the panel
        // reach it without any other link.
        chart->watchStandardCurveModel(panel->editor->curveModel());
        view->setChart(chart);
        view->resize(800, 600);
        view->show();
        // On failure this returns from the constructor, which the test sees through
        // currentTestFailed().
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    ~Bench()
    {
        // The view goes before the panel that owns the model its chart watches.
        view.reset();
        panel.reset();
        // Two rounds, because an object deleted in the first round may post a deferred deletion of
        // its own.
        for (int round = 0; round < 2; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Null once the chart has no curve, as after the curve is unticked.
    QStandardCurveSeries *curve() const
    {
        const auto curves = chart->curves();
        return curves.isEmpty() ? nullptr : curves.first().data();
    }
    // Goes from chart value to chart position, then to scene, then to the view's viewport, the
    // same coordinates as grab() below.
    QPointF pixelOf(const QPointF &value, QAbstractSeries *series) const
    {
        return view->mapFromScene(chart->mapToScene(chart->mapToPosition(value, series)));
    }
    QImage grab() const
    {
        // Flushes deletions and pending events so the last change is painted, then fixes the
        // format so pixels read alike.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QModelIndex curveRow(int column) const
    {
        // Row 0 is the experiment's one standard curve, "Std".
        return panel->editor->curveModel()->index(0, column);
    }
};

} // namespace

class tst_CurveEditorChart : public QObject
{
    Q_OBJECT

private slots:
    void untickedCurveLeavesTheChart();
    void colourReachesTheLine();
    void pickedFitRedrawsTheLine();
};

void tst_CurveEditorChart::untickedCurveLeavesTheChart()
{
    Bench bench;
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(bench.curve());
    QTreeView *tree = bench.panel->tree;
    const QModelIndex tick = bench.curveRow(CStandardCurveTreeItem::VISIBLE_COLUMN);

    // A click on the tick box of the curve's row unticks it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, TestSupport::checkBoxCenter(tree, tick));
    ExperimentScene::settle();
    QCOMPARE(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // An unticked curve is taken out of the chart, not just hidden.
    QVERIFY(bench.chart->curves().isEmpty());
    // What the chart shows is view state: no step, no record.
    QCOMPARE(bench.scene.test->undoStack()->count(), 0);
    QVERIFY(TestSupport::trailText(*bench.scene.test->auditTrail()).isEmpty());

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, TestSupport::checkBoxCenter(tree, tick));
    ExperimentScene::settle();
    QCOMPARE(bench.chart->curves().size(), 1);
    // The returning line is named after the curve and its fit.
    QCOMPARE(bench.curve()->curveLine()->name(), QStringLiteral("Std (4PL)"));
}

void tst_CurveEditorChart::colourReachesTheLine()
{
    Bench bench;
    QVERIFY(!QTest::currentTestFailed());
    QTreeView *tree = bench.panel->tree;
    const QColor old = bench.curve()->curveLine()->color();
    const QModelIndex cell = bench.curveRow(CStandardCurveTreeItem::COLOR_COLUMN);

    // The curve's row is selected: a click on it edits after the double-
    // click interval, which the edit key does not cut short.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(cell).center());
    QTest::keyClick(tree, Qt::Key_F2);
    QTRY_VERIFY(CurveEditorPanel::openEditor<ColorPickerWidget>(tree));
    auto *picker = CurveEditorPanel::openEditor<ColorPickerWidget>(tree);
    auto *combo = picker->findChild<QComboBox *>();
    // Takes the first palette colour unlike the line's present one, so the change can be seen: if
    // the old colour is entry 0, swatch is 1.
    int swatch = 0;
    while (CExperimentData::HALVARD_COLORS.at(swatch) == old)
        ++swatch;
    const QColor chosen = CExperimentData::HALVARD_COLORS.at(swatch);
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // Clicks the combo row with the swatch's index, so the combo's rows are taken to follow the
    // palette's order.
    QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {},
                      combo->view()->visualRect(combo->model()->index(swatch, 0)).center());
    ExperimentScene::settle();

    QCOMPARE(bench.scene.test->undoStack()->text(0), QStringLiteral("Change Curve Color"));
    QCOMPARE(bench.curve()->curveLine()->color(), chosen);
    // Undoing the step brings the old colour back to the line, through the model the chart
    // watches.
    bench.scene.test->undoStack()->undo();
    ExperimentScene::settle();
    QCOMPARE(bench.curve()->curveLine()->color(), old);
}

void tst_CurveEditorChart::pickedFitRedrawsTheLine()
{
    Bench bench;
    QVERIFY(!QTest::currentTestFailed());
    CTest &test = *bench.scene.test;
    const int analyte = bench.scene.analyte5PL;
    CurveEditorPanel &panel = *bench.panel;
    // The single-analyte view filtered to A5's name shows that analyte's fit, which starts as the
    // 4PL set by Bench.
    panel.editor->switchToSingleAnalyteView();
    panel.editor->filterValueChanged(test.analyteList()->find(analyte)->name());
    QCOMPARE(panel.singleFit(), QStringLiteral("4PL"));
    const QList<QPointF> fourPL =
        drawable(test.plateList()->standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, analyte).curvePoints());
    // The chart's points equal the library's 4PL points after drawable() drops what the log axes
    // cannot show.
    QCOMPARE(bench.curve()->curveLine()->points(), fourPL);

    CurveFitEditor *editor = panel.openFitEditor(panel.single, panel.single->model()->index(1, 1));
    QVERIFY(editor);
    // Choosing 5PL in the fit editor's combo is one undo step.
    pickInPopup(editor->findChild<QComboBox *>(), QStringLiteral("5PL"));
    QVERIFY(!QTest::currentTestFailed());
    ExperimentScene::settle();
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Change Curve Parameters"));
    QCOMPARE(panel.singleFit(), QStringLiteral("5PL"));

    // Exactly the library's points of the new fit.
    QStandardCurveSeries *curve = bench.curve();
    QVERIFY(curve);
    QCOMPARE(curve->fit(), CCurveFit::FivePL);
    const QList<QPointF> fivePL =
        drawable(test.plateList()->standardCurve(QStringLiteral("Std"), CCurveFit::FivePL, analyte).curvePoints());
    // More than ten points, so matching the library's list tests a real line.
    QVERIFY(fivePL.size() > 10);
    QCOMPARE(curve->curveLine()->points(), fivePL);

    // Drawn: the line passes through every noise-free standard's marker, and
    // halfway (in log x) between two levels a pixel of the line's colour
    // lies where the generating curve is.
    const QImage image = bench.grab();
    // The group named "Std" holds the standards' markers; the last match is kept.
    SampleGroupSeries *standards = nullptr;
    for (SampleGroupSeries *group : curve->sampleGroupSeries()) {
        if (group->name() == QLatin1String("Std"))
            standards = group;
    }
    QVERIFY(standards);
    // The line in viewport pixels, so distances to markers are measured in pixels.
    QList<QPointF> polyline;
    for (const QPointF &point : curve->curveLine()->points())
        polyline << bench.pixelOf(point, curve->curveLine());
    QVERIFY(!standards->points().isEmpty());
    QStringList misses;
    for (const QPointF &point : standards->points()) {
        const QPointF centre = bench.pixelOf(point, standards->normalSeries());
        const double distance = ChartPixels::distanceToPolyline(centre, polyline);
        // A marker whose centre is more than 1.5 px from the line is reported, with its value and
        // distance.
        if (distance > 1.5)
            misses << QStringLiteral("%1,%2: %3 px").arg(point.x()).arg(point.y()).arg(distance);
    }
    // The image is kept so a failure message can name it.
    const QString kept = ChartHarness::keep(image, QStringLiteral("curveeditor-5PL"));
    QVERIFY2(misses.isEmpty(), qPrintable(misses.join(QStringLiteral("; ")) + QStringLiteral(" (image ") + kept
                                          + QStringLiteral(")")));
    // Markers of the other groups may cover the line: those places are
    // left out.
    QList<QPointF> markers;
    // Every group's markers, the standards' too, can hide the line.
    for (SampleGroupSeries *group : curve->sampleGroupSeries()) {
        for (const QPointF &point : group->points())
            markers << bench.pixelOf(point, group->normalSeries());
    }
    const TestSupport::Logistic &truth = bench.scene.curveOf(analyte);
    const QColor lineColour = curve->curveLine()->color();
    int looked = 0;
    // Starts at 1000/√3 ≈ 577.4 and divides by 3: 577.4, 192.5, 64.2, 21.4, 7.1, 2.4; the next,
    // 0.8, ends the loop, so at most six places are looked at.
    for (double x = 1000 / std::sqrt(3.0); x > 1; x /= 3) {
        const QPointF at = bench.pixelOf(QPointF(x, truth(x)), curve->curveLine());
        bool covered = false;
        for (const QPointF &marker : std::as_const(markers))
            covered = covered || QLineF(marker, at).length() < 10;
        if (covered)
            continue;
        ++looked;
        QVERIFY2(ChartPixels::colourNear(image, at, lineColour, 2, 60),
                 qPrintable(QStringLiteral("no line pixel near %1,%2 (x %3); image %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(x)
                                .arg(kept)));
    }
    // At least three of the six places must have been clear of markers.
    QVERIFY(looked >= 3);

    // Undo draws the old fit's points again.
    test.undoStack()->undo();
    ExperimentScene::settle();
    QCOMPARE(bench.curve()->fit(), CCurveFit::FourPL);
    QCOMPARE(bench.curve()->curveLine()->points(), fourPL);
    QCOMPARE(panel.singleFit(), QStringLiteral("4PL"));
}

QUORIN_TEST_SUITE(tst_CurveEditorChart)
#include "tst_curveeditorchart.moc"
