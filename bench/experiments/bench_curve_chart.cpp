/*
 * Times two operations on one chart of a generated plate: rebuilding the standard-curve chart from
 * its tree model, and grabbing the shown view as a pixmap. setup() builds a single Setup on first
 * use, and both benchmarks share it. Setup fills the plates and one experiment with CURVES
 * standard curves, each with an Unknown sample group, attaches a model for one analyte to the
 * chart, and shows the view. Setup never throws: it records a failure in error, and each benchmark
 * checks error before timing and skips on it. main releases the view, the test and the environment
 * before the QApplication is destroyed.
 */
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "MetaTypes.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "QuorinResources.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineSeries>
#include <QLoggingCategory>
#include <QPixmap>

#include <memory>

// The standard-curve chart of a full plate: a 384-well plate with 10
// standard curves in duplicate and every other well an Unknown group read
// against each curve (about 2,400 markers), one analyte shown:
// - rebuilding the chart from its model (populateFromModel): at most 100 ms;
// - repainting the view at 1200 x 800: at most 50 ms.
// Run on one core (taskset -c 7 build/bench/bench_curve_chart).

namespace {

// Used both to build the plate's groups and to add the curves, so curve indices 0..CURVES-1 match
// the groups that CurvePlate::build made.
constexpr int CURVES = 10;

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    std::unique_ptr<QStandardCurveChartView> view;
    QStandardCurveChart *chart = nullptr;
    // Stays empty on success. It is set when the environment is invalid or when too few markers
    // were drawn.
    QString error;

    Setup()
    {
        initQuorinResources();
        Startup::addApplicationFonts();
        // Turns off debug, info and warning output of the default category, so log lines do not
        // interleave with the benchmark's report.
        QLoggingCategory::setFilterRules(
            QStringLiteral("default.debug=false\ndefault.info=false\ndefault.warning=false"));
        environment = std::make_unique<TestSupport::TestEnvironment>();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        test = environment->makeTest();
        CAnalytes *analytes = test->analyteList();
        TestSupport::CurvePlate::build(*test->plateList(), *analytes, CURVES, nullptr);
        CExperiments *experiments = test->experimentList();
        const int experiment = experiments->add(QStringLiteral("Chart"));
        const CCurveFitMap fit = analytes->newCurveFitMap();
        for (int curve = 0; curve < CURVES; ++curve) {
            experiments->addStandardCurve(experiment, TestSupport::CurvePlate::groupName(curve), fit, QColor(), true);
            experiments->addSampleGroupToCurve(experiment, curve, QStringLiteral("Samples"),
                                               CGroupData::colorForType(CGroupData::Unknown));
        }

        view = std::make_unique<QStandardCurveChartView>();
        chart = new QStandardCurveChart;
        auto *model = new QStandardCurveTreeModel(experiment, test, chart);
        // Only the first analyte's curves are charted.
        model->setAnalyteId(analytes->ids().first());
        chart->watchStandardCurveModel(model);
        view->setChart(chart);
        view->resize(1200, 800);
        view->show();
        // Runs pending events so the shown view and its chart settle before the markers are
        // counted.
        QCoreApplication::processEvents();
        int markers = 0;
        for (const auto &curve : chart->curves())
            markers += int(curve->points().size() - curve->curveLine()->count());
        if (markers < 2300)
            error = QStringLiteral("only %1 markers").arg(markers);
    }
};

Setup &setup()
{
    // A function-local static is built on its first call, which comes after main has created the
    // QApplication. The expensive build then happens once and is never timed.
    static Setup instance;
    return instance;
}

void flush()
{
    // Deletes the objects scheduled with deleteLater, then handles the remaining events, so each
    // iteration starts from a settled chart.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_PopulateFromModel(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.chart->populateFromModel());
        // Timing is paused around flush, so only populateFromModel is measured.
        state.PauseTiming();
        flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PopulateFromModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RepaintView(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    // One untimed rebuild, so every grab paints the same current chart.
    s.chart->populateFromModel();
    flush();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.view->grab());
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform only when the caller chose none, so the bench runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerQuorinMetaTypes();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The view goes before the application.
    setup().view.reset();
    // The test is released before the environment that made it.
    setup().test.reset();
    setup().environment.reset();
    return 0;
}
