/*
 * Builds one shared table of a full run and times three things on it: sorting it through
 * QRawDataTableSortFilterModel, copying it as text through QCopyableTableView, and formatting
 * every cell through DisplayFormatProxyModel. setup() builds the environment, the test and the
 * model once, on first use, and each benchmark then wraps that same source model in a fresh view
 * or proxy. The benchmarks only read the shared model, so their order does not matter.
 */
#include "CAnalytes.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "CWellLocation.h"
#include "DisplayFormatProxyModel.h"
#include "QCopyableTableView.h"
#include "QRawDataTableSortFilterModel.h"
#include "TestEnvironment.h"
#include "WellDataItem.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <numeric>

// The raw-data and results tables of a full run: 384 wells x 10 analytes,
// one row per well and analyte, ten columns.

namespace {

constexpr int WELLS = 384;
constexpr int ANALYTES = 10;
const QStringList COLUMNS{"Well",      "Analyte",  "Response", "Result",          "Result CV",
                          "Recovery",  "Expected", "Result SD", "Dilution Factor", "Sample ID"};

// Holds everything the benchmarks share; build() must run before any member is read, and the
// model's cells refer to analyte ids taken from the test's analyte list.
struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    std::unique_ptr<QStandardItemModel> model;
    QList<int> analyteIds;

    void build()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>(
            BuildPaths::programPath(QStringLiteral("alg_config.json")), TestSupport::TestEnvironment::Config::AsIs);
        test = environment->makeTest();
        test->setDataSourceName(QStringLiteral("Vordane"));
        // Each id from add() is stored by analyte index, so a cell for analyte a gets
        // analyteIds.at(a).
        for (int analyte = 0; analyte < ANALYTES; ++analyte) {
            const int id = test->analyteList()->add(QStringLiteral("Analyte %1").arg(analyte + 1));
            test->analyteList()->setUnits(id, QStringLiteral("pg/mL"));
            analyteIds << id;
        }

        // Rows in a scrambled well order, as an instrument export may list them.
        QList<int> order(WELLS * ANALYTES);
        std::iota(order.begin(), order.end(), 0);
        // The fixed seed gives the same shuffled order on every run, so timings can be compared.
        QRandomGenerator random(20240301);
        std::shuffle(order.begin(), order.end(), random);

        model = std::make_unique<QStandardItemModel>(0, COLUMNS.size());
        model->setHorizontalHeaderLabels(COLUMNS);
        for (int key : std::as_const(order)) {
            // Each key gives one well and analyte pair; for example, key 253 gives well 25 and
            // analyte 3.
            const int well = key / ANALYTES;
            const int analyte = key % ANALYTES;
            // Twenty-four columns per row, so the 384 wells span 16 rows; well 25 lands at (1, 1).
            const CWellLocation location(well / 24, well % 24);
            QList<QStandardItem *> row;
            row << new WellDataItem(location);
            auto *name = new WellDataItem(QStringLiteral("Analyte %1").arg(analyte + 1), QString());
            name->setAnalyteName(name->text());
            row << name;
            // For well 25 and analyte 3 this gives 100 + 931.25 + 3 = 1034.25.
            const double response = 100 + 37.25 * well + analyte;
            // Eight values, one for each of columns 2 to 9: the value for column c is values.at(c
            // - 2).
            const QVariantList values{response,         response / 3.1,  0.0825 + 0.001 * analyte,
                                      0.97,             response / 2.9,  response / 41.0,
                                      2.0 + (well % 4), QStringLiteral("S%1").arg(well)};
            for (int column = 2; column < COLUMNS.size(); ++column) {
                auto *cell = new WellDataItem(values.at(column - 2), COLUMNS.at(column));
                cell->setAnalyteId(analyteIds.at(analyte));
                row << cell;
            }
            model->appendRow(row);
        }
    }
};

std::unique_ptr<Setup> g_setup;

// Built lazily and held in a global rather than a function static, so main can destroy it while
// QApplication still exists.
Setup &setup()
{
    if (!g_setup) {
        g_setup = std::make_unique<Setup>();
        g_setup->build();
    }
    return *g_setup;
}

// Target: 30 ms.
void BM_SortByWellId(benchmark::State &state)
{
    QRawDataTableSortFilterModel proxy;
    proxy.setSourceModel(setup().model.get());
    // Flipping the order means no pass after the first asks for the order the rows are already in.
    bool ascending = true;
    for (auto _ : state) {
        proxy.sort(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
        benchmark::DoNotOptimize(proxy.index(0, 0).data());
    }
    state.counters["rows"] = proxy.rowCount();
}
BENCHMARK(BM_SortByWellId)->Unit(benchmark::kMillisecond);

// Target: 100 ms.
void BM_CopyTenColumns(benchmark::State &state)
{
    QCopyableTableView view(nullptr);
    view.setModel(setup().model.get());
    const int rows = view.model()->rowCount();
    // Selects every row across columns 0 to 9, which is all ten columns.
    view.selectionModel()->select(QItemSelection(view.model()->index(0, 0), view.model()->index(rows - 1, 9)),
                                  QItemSelectionModel::Select);
    // The C locale keeps number formatting independent of the host's locale settings.
    const QLocale cLocale(QLocale::C, QLocale::AnyScript, QLocale::AnyCountry);
    qsizetype length = 0;
    for (auto _ : state) {
        const QString text = view.copy(false, false, QStringLiteral("\t"), cLocale);
        length = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["chars"] = double(length);
}
BENCHMARK(BM_CopyTenColumns)->Unit(benchmark::kMillisecond);

// Target: 20 ms.
void BM_FormatEveryCell(benchmark::State &state)
{
    DisplayFormatProxyModel proxy(setup().test);
    proxy.setSourceModel(setup().model.get());
    const int rows = proxy.rowCount();
    const int columns = proxy.columnCount();
    for (auto _ : state) {
        qsizetype characters = 0;
        // Summing the text lengths uses every formatted string, so no cell's formatting can be
        // skipped.
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                characters += proxy.data(proxy.index(row, column), Qt::DisplayRole).toString().size();
        }
        benchmark::DoNotOptimize(characters);
    }
    state.counters["cells"] = double(rows) * columns;
}
BENCHMARK(BM_FormatEveryCell)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QApplication start without a display; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The models and the test go before the application.
    g_setup.reset();
    return 0;
}
