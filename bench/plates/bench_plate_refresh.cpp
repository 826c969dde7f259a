#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "SettingsSandbox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSharedPointer>

#include <cmath>
#include <cstdio>
#include <memory>

// What the GUI thread does after an edit of a standard well: refit the 30
// cached curves of a 384-well plate (10 analytes, 3 standard groups), then
// estimate every well and analyte on its curve for the results views.

namespace {

constexpr int ANALYTES = 10;
constexpr int GROUPS = 3;
constexpr int LEVELS = 8;

struct Setup
{
    std::unique_ptr<TestSupport::SettingsSandbox> sandbox;
    QSharedPointer<CurveFittingApi> adapter;
    std::unique_ptr<CAnalytes> analytes;
    std::unique_ptr<CPlates> plates;
    int plate = 0;
    QList<CWellData> wells;
    QList<int> groupOfWell;
    QString error;

    QString groupName(int group) const { return QStringLiteral("Standard %1").arg(group + 1); }

    double response(int analyte, int group, double x) const
    {
        // A different 4PL for every curve.
        const double bottom = 30 + 5 * analyte;
        const double top = 20000 + 1500 * group + 300 * analyte;
        const double mid = 80 + 20 * analyte + 35 * group;
        const double slope = 0.9 + 0.05 * analyte;
        return bottom + (top - bottom) / (1 + std::pow(mid / x, slope));
    }

    // Standards in rows A-B (group 1), C-D (group 2) and E-F (group 3),
    // columns 1 to 8; everything else is Unknown.
    void build()
    {
        sandbox = std::make_unique<TestSupport::SettingsSandbox>();
        auto instrument = QSharedPointer<CInstrumentConfigurationFile>::create();
        instrument->setAlgorithmConfigFileLocation(QStringLiteral(QUORIN_BENCH_CONFIG));
        adapter = QSharedPointer<CurveFittingApi>::create(instrument, QSharedPointer<CUserConfigurationFile>::create());
        if (!adapter->algorithmsInitialized()) {
            error = QStringLiteral("the algorithm configuration did not load");
            return;
        }
        analytes = std::make_unique<CAnalytes>();
        for (int i = 0; i < ANALYTES; ++i)
            analytes->add();
        plates = std::make_unique<CPlates>();
        plates->setAnalytesList(analytes.get());
        plates->setSignalProcessor(adapter);
        plate = plates->add();

        QList<CWellLocation> unknowns;
        for (int group = 0; group < GROUPS; ++group) {
            QList<CWellLocation> members;
            for (int column = 0; column < LEVELS; ++column)
                members << CWellLocation(2 * group, column) << CWellLocation(2 * group + 1, column);
            plates->groupWells(plate, members, CGroupData::StandardCurve,
                               CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3),
                               groupName(group));
        }
        for (const CWellLocation &location : plates->wellLocations(plate)) {
            if (location.row() >= 2 * GROUPS || location.col() >= LEVELS)
                unknowns << location;
        }
        plates->groupWells(plate, unknowns, CGroupData::Unknown, CReplicateData(1), QStringLiteral("Samples"));

        const CPlateData *item = plates->plate(plate);
        for (const CWellLocation &location : plates->wellLocations(plate)) {
            const bool standard = location.row() < 2 * GROUPS && location.col() < LEVELS;
            const int group = standard ? location.row() / 2 : location.col() % GROUPS;
            for (int analyte : analytes->ids()) {
                const double x = standard ? item->wellAt(location).expectedConcentration(analyte)
                                          : 0.3 * std::pow(1.6, (location.row() + location.col()) % 16);
                plates->setResponse(plate, location, response(analyte, group, x), analyte);
            }
            wells << plates->plate(plate)->wellAt(location);
            groupOfWell << group;
        }
        for (int group = 0; group < GROUPS; ++group) {
            for (int analyte : analytes->ids())
                plates->standardCurve(groupName(group), CCurveFit::FourPL, analyte);
        }
        check();
    }

    double estimateAll() const
    {
        double sum = 0;
        const QList<int> ids = analytes->ids();
        for (int i = 0; i < wells.size(); ++i) {
            for (int analyte : ids) {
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
        plates->refreshStandardCurveData(plate);
        const CPlateData *item = plates->plate(plate);
        for (int group = 0; group < GROUPS && error.isEmpty(); ++group) {
            for (int analyte : analytes->ids()) {
                const StandardCurve refreshed = plates->standardCurve(groupName(group), CCurveFit::FourPL, analyte);
                StandardCurve fresh(*item, groupName(group), CCurveFit::FourPL, analyte);
                fresh.calculateCurvePoints(adapter);
                if (refreshed.params().size() != 4 || refreshed.params() != fresh.params()) {
                    error = QStringLiteral("refreshed parameters differ from a fresh fit");
                    return;
                }
                for (int i = 0; i < wells.size(); ++i) {
                    if (groupOfWell.at(i) != group)
                        continue;
                    const ConcentrationEstimate a =
                        adapter->estimateConcentration(wells.at(i), refreshed.curveId(), analyte, true);
                    const ConcentrationEstimate b =
                        adapter->estimateConcentration(wells.at(i), fresh.curveId(), analyte, true);
                    if (a.value != b.value || a.valid != b.valid) {
                        error = QStringLiteral("refreshed estimates differ from a fresh fit");
                        return;
                    }
                }
            }
        }
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

} // namespace

static void BM_PlateRefreshRound(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state) {
        s.plates->refreshStandardCurveData(s.plate);
        benchmark::DoNotOptimize(s.estimateAll());
    }
    // Inverted rates: seconds per round, per fit, per estimate.
    state.counters["per_round"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlateRefreshRound)->Unit(benchmark::kMillisecond);

static void BM_RefreshThirtyCurves(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state)
        s.plates->refreshStandardCurveData(s.plate);
    state.counters["per_fit"] = benchmark::Counter(double(state.iterations()) * ANALYTES * GROUPS,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshThirtyCurves)->Unit(benchmark::kMillisecond);

static void BM_EstimateEveryWell(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.estimateAll());
    state.counters["per_estimate"] = benchmark::Counter(double(state.iterations()) * s.wells.size() * ANALYTES,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EstimateEveryWell)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setup().build();
    if (!setup().error.isEmpty())
        std::fprintf(stderr, "Setup failed: %s\n", qPrintable(setup().error));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return setup().error.isEmpty() ? 0 : 1;
}
