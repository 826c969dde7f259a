/*
 * Times GetStatisticsSummary on fixed, seeded samples: normally spread doubles around 100, and
 * small Poisson counts stored as unsigned short. The data is built outside the timed loop, so only
 * the summary call is measured. Items processed turns the result into values per second.
 */
#include "StatSummary.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

static void BM_StatisticsSummaryDouble(benchmark::State &state)
{
    std::mt19937_64 engine(42);
    std::normal_distribution<double> normal(100.0, 15.0);
    // range(0) is the sample size set by Arg below.
    std::vector<double> values(static_cast<std::size_t>(state.range(0)));
    for (double &v : values)
        v = normal(engine);

    StatSummary summary;
    for (auto _ : state) {
        GetStatisticsSummary<double>(values.data(), static_cast<int>(values.size()), &summary);
        // Keeps the otherwise unused summary from being optimised away.
        benchmark::DoNotOptimize(summary);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsSummaryDouble)->Arg(1000);

static void BM_StatisticsSummaryUShort(benchmark::State &state)
{
    std::mt19937_64 engine(7);
    std::poisson_distribution<int> counts(4.0);
    std::vector<unsigned short> values(static_cast<std::size_t>(state.range(0)));
    for (unsigned short &v : values)
        v = static_cast<unsigned short>(counts(engine));

    StatSummary summary;
    for (auto _ : state) {
        GetStatisticsSummary<unsigned short>(values.data(), static_cast<int>(values.size()), &summary);
        benchmark::DoNotOptimize(summary);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsSummaryUShort)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
