/*
 * Benchmarks the cost of keeping a plate's standard curves current. A single static Setup builds a
 * curve plate, an adapter and the plate container, reads every curve once, and checks that a
 * refresh gives the same curves and estimates as a fresh fit. main builds that Setup before any
 * benchmark runs. Every benchmark skips with the recorded error when the build failed, and
 * otherwise works on the same plate and curve cache. So each case starts from the state that the
 * previous case left behind.
 */
#include "CAnalytes.h"
#include "CPlates.h"
#include "CurveFittingApi.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSharedPointer>

#include <cstdio>
#include <memory>

// What the GUI thread does after an edit of a standard well: refit the 30
// cached curves of a 384-well plate (10 analytes, 3 standard groups), then
// estimate every well and analyte on its curve for the results views; and
// what an importer or a paste setting every value of that plate costs: 3,840
// setter calls, then one read of each curve (target: no more fits than
// curves).

namespace {

using TestSupport::CurvePlate;

// Multiplied together to turn iteration counts into per-curve counters, for example iterations ×
// ANALYTES × GROUPS curves marked or fitted.
constexpr int ANALYTES = CurvePlate::ANALYTES;
constexpr int GROUPS = CurvePlate::GROUPS;

// Shared fixture filled by build. A non-empty error makes every benchmark skip, and main then
// returns 1.
struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CurveFittingApi> adapter;
    std::unique_ptr<CAnalytes> analytes;
    std::unique_ptr<CPlates> plates;
    // Plate id returned by CurvePlate::build, passed to every plate call below.
    int plate = 0;
    // wells and groupOfWell are both indexed by the same i in estimateAll and check, so they rely
    // on the two lists lining up in length and order.
    QList<CWellData> wells;
    QList<int> groupOfWell;
    // Empty after a successful build; holds the first failure met, by build or by check.
    QString error;

    static QString groupName(int group) { return CurvePlate::groupName(group); }

    // The steps run in order: environment, adapter, containers, plate, then curve priming, then
    // check. They stop early only when the algorithms did not initialise.
    void build()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>(
            BuildPaths::programPath(QStringLiteral("alg_config.json")), TestSupport::TestEnvironment::Config::AsIs);
        adapter = environment->makeAdapter();
        // Returning here leaves analytes and plates null, which is why each benchmark tests error
        // before touching them.
        if (!adapter->algorithmsInitialized()) {
            error = QStringLiteral("the algorithm configuration did not load");
            return;
        }
        analytes = std::make_unique<CAnalytes>();
        plates = std::make_unique<CPlates>();
        // The plate container gets a raw pointer. Setup keeps ownership through the unique_ptr,
        // which lives as long as the static instance.
        plates->setAnalytesList(analytes.get());
        plates->setSignalProcessor(adapter);
        // groupOfWell is filled through the pointer; the returned plate id is kept for every later
        // call.
        plate = CurvePlate::build(*plates, *analytes, &groupOfWell);
        for (const CWellLocation &location : plates->wellLocations(plate))
            wells << plates->plate(plate)->wellAt(location);
        // Reading each group and analyte once caches all curves, so check and the benchmarks start
        // with them read.
        for (int group = 0; group < GROUPS; ++group) {
            for (int analyte : analytes->ids())
                plates->standardCurve(groupName(group), CCurveFit::FourPL, analyte);
        }
        // Run last, so it compares against curves and wells that are fully set up; a mismatch sets
        // error and disables every benchmark.
        check();
    }

    // Sums, for every well and every analyte, the estimate on the curve of the well's group. The
    // sum is returned so DoNotOptimize keeps the work. For example, 384 wells × 10 analytes gives
    // 3,840 curve lookups and estimates per call.
    double estimateAll() const
    {
        double sum = 0;
        const QList<int> ids = analytes->ids();
        for (int i = 0; i < wells.size(); ++i) {
            for (int analyte : ids) {
                // The curve is looked up again for every estimate, so lookup cost is timed here.
                // BM_EstimateEveryWellKnownCurves removes it.
                const QString curveId =
                    plates->standardCurve(groupName(groupOfWell.at(i)), CCurveFit::FourPL, analyte).curveId();
                sum += adapter->estimateConcentration(wells.at(i), curveId, analyte, true).value;
            }
        }
        return sum;
    }

    // A refresh must give what a fresh fit of the same data gives.
    void check()
    {
        // The refresh runs first, so every standardCurve read below returns a curve produced after
        // the refresh.
        plates->refreshStandardCurveData(plate);
        const CPlateData *item = plates->plate(plate);
        for (int group = 0; group < GROUPS && error.isEmpty(); ++group) {
            for (int analyte : analytes->ids()) {
                const StandardCurve refreshed = plates->standardCurve(groupName(group), CCurveFit::FourPL, analyte);
                // Built straight from the plate data and fitted by calculateCurvePoints with the
                // same adapter, independent of the container's cache.
                StandardCurve fresh(*item, groupName(group), CCurveFit::FourPL, analyte);
                fresh.calculateCurvePoints(adapter);
                // Exact equality is required, and the refreshed curve must hold four parameters.
                // The first mismatch ends the check.
                if (refreshed.params().size() != 4 || refreshed.params() != fresh.params()) {
                    error = QStringLiteral("refreshed parameters differ from a fresh fit");
                    return;
                }
                // Only wells of the current group are estimated, each on both curves.
                for (int i = 0; i < wells.size(); ++i) {
                    if (groupOfWell.at(i) != group)
                        continue;
                    const ConcentrationEstimate a =
                        adapter->estimateConcentration(wells.at(i), refreshed.curveId(), analyte, true);
                    const ConcentrationEstimate b =
                        adapter->estimateConcentration(wells.at(i), fresh.curveId(), analyte, true);
                    // Values and validity must match exactly, not within a tolerance.
                    if (a.value != b.value || a.valid != b.valid) {
                        error = QStringLiteral("refreshed estimates differ from a fresh fit");
                        return;
                    }
                }
            }
        }
    }
};

// Function-local static: built on first call, then shared by main and every benchmark, so all of
// them act on one plate and one curve cache.
Setup &setup()
{
    static Setup instance;
    return instance;
}

} // namespace

// One timed round is a refresh followed by estimating every well and analyte, so any refit that
// the reads trigger after the refresh is timed.
static void BM_PlateRefreshRound(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    // The sum is passed to DoNotOptimize, so the estimates cannot be dropped as unused.
    for (auto _ : state) {
        s.plates->refreshStandardCurveData(s.plate);
        benchmark::DoNotOptimize(s.estimateAll());
    }
    // Inverted rates: seconds per round, per fit, per estimate.
    state.counters["per_round"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Reported in milliseconds.
BENCHMARK(BM_PlateRefreshRound)->Unit(benchmark::kMillisecond);

// Marking alone: what an edit of the plate costs before any curve is read.
static void BM_MarkThirtyCurvesStale(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    // Only the refresh is timed; no curve is read in the loop.
    for (auto _ : state)
        s.plates->refreshStandardCurveData(s.plate);
    // kIsRate divides by elapsed time and kInvert flips it to seconds per curve. For example,
    // 1,000 iterations × 30 curves in 0.6 s gives 20 µs per curve.
    state.counters["per_curve_marked"] = benchmark::Counter(double(state.iterations()) * ANALYTES * GROUPS,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarkThirtyCurvesStale)->Unit(benchmark::kMillisecond);

// Marking, then reading every one of the thirty curves: each read refits.
static void BM_RefreshAndReadThirtyCurves(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    // Copied once outside the loop so the id list is not rebuilt each iteration.
    const QList<int> ids = s.analytes->ids();
    for (auto _ : state) {
        s.plates->refreshStandardCurveData(s.plate);
        // Every group and analyte is read after each refresh, so each curve's read after a refresh
        // is timed.
        for (int group = 0; group < GROUPS; ++group) {
            for (int analyte : ids)
                benchmark::DoNotOptimize(s.plates->standardCurve(Setup::groupName(group), CCurveFit::FourPL, analyte));
        }
    }
    // Counts iterations × 30 curves, giving seconds per curve read after a refresh.
    state.counters["per_fit"] = benchmark::Counter(double(state.iterations()) * ANALYTES * GROUPS,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshAndReadThirtyCurves)->Unit(benchmark::kMillisecond);

// One response setter on the plate while its thirty curves are cached, as a
// paste or an importer makes thousands of them (target 10 us). Alternate
// wells of a standard and of the unknowns.
static void BM_ValueSetterWithCachedCurves(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    // The wells named standard and unknown; one of them is written on each iteration.
    const CWellLocation standard(0, 0);
    const CWellLocation unknown(10, 10);
    const int analyte = s.analytes->ids().first();
    // Current responses, read once and written back unchanged. The plate's values stay the same
    // across iterations, while each call still goes through the setter.
    const double standardResponse = s.plates->plate(s.plate)->wellAt(standard).response(analyte);
    const double unknownResponse = s.plates->plate(s.plate)->wellAt(unknown).response(analyte);
    // The curves cached and fresh, as after the results views read them.
    for (int group = 0; group < GROUPS; ++group) {
        for (int id : s.analytes->ids())
            s.plates->standardCurve(Setup::groupName(group), CCurveFit::FourPL, id);
    }
    // Alternates the two wells: the first iteration writes the unknown, the second the standard,
    // and so on.
    bool odd = false;
    for (auto _ : state) {
        if (odd)
            s.plates->setResponse(s.plate, standard, standardResponse, analyte);
        else
            s.plates->setResponse(s.plate, unknown, unknownResponse, analyte);
        odd = !odd;
    }
    state.counters["per_setter"] = benchmark::Counter(double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // After timing, every curve is read again. The next benchmarks on the shared plate then find
    // the curves read, as they were before this case.
    for (int group = 0; group < GROUPS; ++group) {
        for (int id : s.analytes->ids())
            s.plates->standardCurve(Setup::groupName(group), CCurveFit::FourPL, id);
    }
}
BENCHMARK(BM_ValueSetterWithCachedCurves)->Unit(benchmark::kMicrosecond);

static void BM_EstimateEveryWell(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.estimateAll());
    // Counts iterations × wells × analytes, so the counter is seconds per single estimate.
    state.counters["per_estimate"] = benchmark::Counter(double(state.iterations()) * s.wells.size() * ANALYTES,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EstimateEveryWell)->Unit(benchmark::kMillisecond);

// The adapter alone: the same 3,840 estimates with the thirty curve
// identifiers found once, as a view holds them (target: 384 estimates in
// 0.15 ms).
static void BM_EstimateEveryWellKnownCurves(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const QList<int> ids = s.analytes->ids();
    QList<QString> curveIds;
    // Filled well by well and analyte by analyte, the same order the timed loop walks, so the
    // running index k lands on the matching curve id.
    for (int i = 0; i < s.wells.size(); ++i) {
        for (int analyte : ids)
            curveIds << s.plates->standardCurve(Setup::groupName(s.groupOfWell.at(i)), CCurveFit::FourPL, analyte)
                            .curveId();
    }
    for (auto _ : state) {
        double sum = 0;
        // Reset each iteration, because curveIds holds exactly one round of ids.
        qsizetype k = 0;
        for (const CWellData &well : std::as_const(s.wells)) {
            for (int analyte : ids)
                sum += s.adapter->estimateConcentration(well, curveIds.at(k++), analyte, true).value;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Divided by 384 to give seconds per 384 estimates. For example, 384 wells × 10 analytes makes
    // 10 such units per iteration.
    state.counters["per_384_estimates"] =
        benchmark::Counter(double(state.iterations()) * s.wells.size() * ANALYTES / 384,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EstimateEveryWellKnownCurves)->Unit(benchmark::kMillisecond);

// Writes every response of the plate back unchanged, then reads every curve once. fitCount shows
// how many fits one such round costs.
static void BM_SettersThenOneRead(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const QList<int> ids = s.analytes->ids();
    const QList<CWellLocation> locations = s.plates->wellLocations(s.plate);
    qint64 fits = 0;
    qint64 setters = 0;
    for (auto _ : state) {
        // Sampled per iteration so that only this round's fits are added.
        const qint64 before = s.plates->fitCount();
        // Every value written back as it is: each call still counts as an edit.
        for (const CWellLocation &location : locations) {
            // The well is copied before its setters run, and its responses are written back one
            // analyte at a time.
            const CWellData well = s.plates->plate(s.plate)->wellAt(location);
            for (int analyte : ids) {
                s.plates->setResponse(s.plate, location, well.response(analyte), analyte);
                ++setters;
            }
        }
        for (int group = 0; group < GROUPS; ++group) {
            for (int analyte : ids)
                benchmark::DoNotOptimize(s.plates->standardCurve(Setup::groupName(group), CCurveFit::FourPL, analyte));
        }
        fits += s.plates->fitCount() - before;
    }
    // For example, 384 locations × 10 analytes gives 3,840 setters per round, to compare
    // fits_per_round against curves.
    state.counters["setters_per_round"] = double(setters) / double(state.iterations());
    state.counters["fits_per_round"] = double(fits) / double(state.iterations());
    // 30 for the plate as built, the number of fits per round that the target aims for.
    state.counters["curves"] = double(ANALYTES * GROUPS);
}
BENCHMARK(BM_SettersThenOneRead)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Created before Setup::build, so a Qt application object exists while the plate and adapter
    // are built.
    QCoreApplication app(argc, argv);
    // Built before benchmark::Initialize, so a failure is printed once and every case then skips.
    setup().build();
    if (!setup().error.isEmpty())
        std::fprintf(stderr, "Setup failed: %s\n", qPrintable(setup().error));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Still returns 1 when setup failed, even though the benchmark run itself completed with
    // skips.
    return setup().error.isEmpty() ? 0 : 1;
}
