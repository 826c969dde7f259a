#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DocumentUndoStack.h"
#include "PlateEditorWidget.h"
#include "PlateTableModels.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <memory>

// The plate editor page of a 384-well results plate with 10 analytes, every
// well grouped, shown at 1400 x 900. Budgets: building the page, showing
// and painting it whole 300 ms; one sample-ID edit typed into the
// single-analyte table until the command has run and both the map and the
// table have repainted 30 ms.
namespace {

constexpr double OPEN_BUDGET_MS = 300;
constexpr double EDIT_BUDGET_MS = 30;

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    int plate = 0;

    void build()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>();
        test = environment->makeTest();
        plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

std::unique_ptr<PlateEditorWidget> showPage()
{
    Setup &s = setup();
    auto page = std::make_unique<PlateEditorWidget>(s.plate, s.test, nullptr, CWellLocation::WholePlate);
    page->resize(1400, 900);
    page->show();
    (void)QTest::qWaitForWindowExposed(page.get());
    page->repaint();
    return page;
}

void BM_EditorPageShownAndPainted(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<PlateEditorWidget> page = showPage();
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = OPEN_BUDGET_MS;
}
BENCHMARK(BM_EditorPageShownAndPainted)->Unit(benchmark::kMillisecond);

void BM_TableSampleIdEditRepainted(benchmark::State &state)
{
    std::unique_ptr<PlateEditorWidget> page = showPage();
    page->switchToSingleAnalyteView();
    auto *table = page->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    QTableView *map = page->findChild<QTableView *>(QStringLiteral("tableView"));
    QAbstractItemModel *model = table->model();
    const QModelIndex cell = model->index(0, SingleAnalytePlateTableModel::SampleId);
    int n = 0;
    for (auto _ : state) {
        // The model's edit path, as the table's editor commits it.
        model->setData(model->index(cell.row(), cell.column()), QStringLiteral("S-%1").arg(++n), Qt::EditRole);
        map->viewport()->repaint();
        table->viewport()->repaint();
    }
    state.counters["rows"] = double(model->rowCount());
    state.counters["budget_ms"] = EDIT_BUDGET_MS;
}
BENCHMARK(BM_TableSampleIdEditRepainted)->Unit(benchmark::kMillisecond);

// Breakdown of the edit: the single-analyte table model alone rebuilding
// its rows (it rebuilds on every change of its plate), without views or
// proxies.
void BM_SingleTableModelRebuild(benchmark::State &state)
{
    Setup &s = setup();
    SingleAnalytePlateTableModel model(s.test, s.plate, nullptr, CWellLocation::WholePlate);
    for (auto _ : state)
        model.populateModel();
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_SingleTableModelRebuild)->Unit(benchmark::kMillisecond);

void BM_MultiTableModelRebuild(benchmark::State &state)
{
    Setup &s = setup();
    MultiAnalytePlateTableModel model(s.plate, s.test, CWellLocation::WholePlate);
    for (auto _ : state)
        model.populateModel();
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_MultiTableModelRebuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setup().build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup().test.reset();
    setup().environment.reset();
    return 0;
}
