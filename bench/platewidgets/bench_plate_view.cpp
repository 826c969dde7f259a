/*
 * Times edits on a shown plate map widget of a test plate. A single static Setup builds the test,
 * plate, map model and widget, shows the widget offscreen and finds its inner table view. The
 * benchmarks then run commands or mouse drags and repaint that view's viewport. Each case records
 * its budget in milliseconds as a counter. Every case shares the one widget and plate, so any
 * change a case makes, such as skip settings or groupings, has to be undone before the next case
 * runs.
 */
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "DocumentUndoStack.h"
#include "QGroupWellsCommand.h"
#include "QPlateMapModel.h"
#include "QSetSampleIdCommand.h"
#include "QWellPlateWidget.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <memory>

// The plate map on screen: a shown 1200 x 800 map of a 384-well plate with
// 10 analytes, every well grouped. Budgets, each including the repaint of
// the viewport: one sample-ID edit through the undo stack 16 ms (a frame);
// a skip-thinned drag over the grid 16 ms; grouping 96 wells (command,
// model reset, repaint) 50 ms.
namespace {

// Budgets are only reported as a budget_ms counter beside the measured time; nothing compares
// against them.
constexpr double EDIT_BUDGET_MS = 16;
constexpr double DRAG_BUDGET_MS = 16;
constexpr double GROUP_BUDGET_MS = 50;

// Built once in main before the benchmarks run; torn down explicitly at the end of main.
struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    std::unique_ptr<QWellPlateWidget> widget;
    // The widget deletes a model without a parent: it owns this one.
    QPlateMapModel *model = nullptr;
    // Found by object name inside the widget. It would be null if the widget held no child of that
    // name.
    QTableView *view = nullptr;
    int plate = 0;

    void build()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>();
        test = environment->makeTest();
        plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        // Created without a parent, so the widget takes it over, as the field's comment says.
        model = new QPlateMapModel(test, plate, nullptr);
        widget = std::make_unique<QWellPlateWidget>();
        widget->setModel(model);
        widget->resize(1200, 800);
        widget->show();
        (void)QTest::qWaitForWindowExposed(widget.get());
        // Looked up after show, and used by every case to repaint and to map model indexes to
        // points.
        view = widget->findChild<QTableView *>(QStringLiteral("tableView"));
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

// Stores the budget as a plain counter beside the timing.
void budget(benchmark::State &state, double ms)
{
    state.counters["budget_ms"] = ms;
}

void BM_SampleIdEditRepainted(benchmark::State &state)
{
    Setup &s = setup();
    int n = 0;
    for (auto _ : state) {
        // A new sample ID each iteration (S-1, S-2, …) for well J13, so every command makes a real
        // change. The commands stay on the undo stack.
        s.test->doCommand(new QSetSampleIdCommand(s.plate, QStringLiteral("S-%1").arg(++n),
                                                  CWellLocation(QStringLiteral("J13")), s.test->plateList()));
        s.view->viewport()->repaint();
    }
    budget(state, EDIT_BUDGET_MS);
}
BENCHMARK(BM_SampleIdEditRepainted)->Unit(benchmark::kMillisecond);

void BM_ThinnedDragRepainted(benchmark::State &state)
{
    Setup &s = setup();
    // Skip settings thin the drag. They are restored to 0 below, because the widget is shared with
    // the later cases.
    s.widget->setRowSkip(1);
    s.widget->setColumnSkip(2);
    QWidget *viewport = s.view->viewport();
    const QPoint start = s.view->visualRect(s.model->index(0, 0)).center();
    const QPoint end = s.view->visualRect(s.model->index(15, 23)).center();
    for (auto _ : state) {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(viewport, (start + end) / 2);
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
        viewport->repaint();
    }
    // Reports how many indexes the last drag, from (0,0) to (15,23), left selected.
    state.counters["selected"] = double(s.widget->selectedIndexes().size());
    s.widget->setRowSkip(0);
    s.widget->setColumnSkip(0);
    budget(state, DRAG_BUDGET_MS);
}
BENCHMARK(BM_ThinnedDragRepainted)->Unit(benchmark::kMillisecond);

void BM_Group96Repainted(benchmark::State &state)
{
    Setup &s = setup();
    QList<CWellLocation> wells;
    // Rows 8 to 15 and columns 12 to 23: 8 × 12 = 96 wells.
    for (int row = 8; row < 16; ++row)
        for (int column = 12; column < 24; ++column)
            wells << CWellLocation(row, column);
    for (auto _ : state) {
        s.test->doCommand(new QGroupWellsCommand(s.plate, QStringLiteral("Bench Group"), CGroupData::Control, wells,
                                                 CReplicateData(2), s.test, nullptr));
        s.view->viewport()->repaint();
        // The undo is not timed and restores the plate, so each grouping starts from the same
        // wells.
        state.PauseTiming();
        s.test->undoStack()->undo();
        state.ResumeTiming();
    }
    budget(state, GROUP_BUDGET_MS);
}
BENCHMARK(BM_Group96Repainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set unconditionally, so the widget always runs offscreen, whatever the environment holds.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setup().build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The widget goes before the test it shows, and the model pointer is cleared because the
    // widget owned that model.
    setup().widget.reset();
    setup().model = nullptr;
    setup().test.reset();
    setup().environment.reset();
    return 0;
}
