#include "QuantitativeAnalysis.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {

// The committed standards, highest level first, and the well responses of
// one 384-well plate.
struct BenchData {
    QList<double> responses;
    QList<double> concs;
    QList<unsigned char> reps;
    QList<double> wells;
};

QList<double> doubles(QJsonValue const &value)
{
    QList<double> out;
    for (QJsonValue const &v : value.toArray())
        out << v.toDouble();
    return out;
}

BenchData const &benchData()
{
    static BenchData data = [] {
        BenchData d;
        QFile file(BuildPaths::sourcePath(QStringLiteral("bench/data/standards.json")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        d.responses = doubles(root.value(QStringLiteral("responses")));
        d.concs = doubles(root.value(QStringLiteral("concentrations")));
        for (double count : doubles(root.value(QStringLiteral("replicates"))))
            d.reps << static_cast<unsigned char>(count);
        d.wells = doubles(root.value(QStringLiteral("wellResponses")));
        return d;
    }();
    return data;
}

// One facade for the whole run, as the program keeps one; no library log.
QuantitativeAnalysis &facade()
{
    static QuantitativeAnalysisParams params;
    static QuantitativeAnalysis qa;
    const QString config = BuildPaths::programPath(QStringLiteral("alg_config.json"));
    if (!qa.m_initialized && !qa.initialize(config, &params, false)) {
        std::fprintf(stderr, "cannot initialise the facade with %s\n", qPrintable(config));
        std::exit(1);
    }
    return qa;
}

struct FitOutputs {
    QList<double> sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalcConcs, cvList, recoveryList;
    QList<QPointF> curve;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
};

// As the program calls it: its one response list as DE and EP, 50 points.
int fitAsProgram(QuantitativeAnalysis &qa, QString const &id, SCTypes type, FitOutputs &out)
{
    BenchData const &d = benchData();
    return qa.fitStandardCurve(id, d.responses, d.responses, d.concs, d.reps, type, 50, out.sortedDEs,
                               out.sortedEPs, out.sortedConcs, out.blendedDEPs, out.backCalcConcs, out.curve,
                               out.rSquared, out.lloq, out.slope, out.lod, out.cvList, out.recoveryList);
}

} // namespace

// Counters A..E are the fitted curve (bottom, slope, mid-point, top,
// asymmetry; for the straight line A is the intercept and D the slope), for
// the comparison script.
static void BM_FitStandardCurve(benchmark::State &state)
{
    QuantitativeAnalysis &qa = facade();
    const SCTypes type = static_cast<SCTypes>(state.range(0));
    const QString id = QStringLiteral("bench-") + QString::number(type);
    for (auto _ : state) {
        FitOutputs out;
        if (fitAsProgram(qa, id, type, out) != 0) {
            state.SkipWithError("fitStandardCurve failed");
            return;
        }
        benchmark::DoNotOptimize(out.curve.data());
    }
    int count = 0;
    QList<QList<double>> params;
    qa.getFittedCurveParameters(id, count, params);
    const QList<double> p = params.value(0);
    state.counters["D"] = p.value(1);
    state.counters["A"] = p.value(2);
    state.counters["C"] = p.value(3);
    state.counters["B"] = p.value(4);
    state.counters["E"] = p.value(5);
}
BENCHMARK(BM_FitStandardCurve)->Arg(2)->Arg(4)->Arg(5)->Arg(9)->Arg(10)->Unit(benchmark::kMicrosecond);

// The competitive-assay fits on the same standards falling: the response
// list reversed against the concentrations (replicate counts are equal).
// Counters as above.
static void BM_FitStandardCurveCIA(benchmark::State &state)
{
    QuantitativeAnalysis &qa = facade();
    const SCTypes type = static_cast<SCTypes>(state.range(0));
    const QString id = QStringLiteral("bench-cia-") + QString::number(type);
    BenchData const &d = benchData();
    QList<double> falling(d.responses.crbegin(), d.responses.crend());
    for (auto _ : state) {
        QList<double> backCalc, cvList, recoveryList;
        QList<QPointF> curve;
        double rSquared = 0, lloq = 0, slope = 0, lod = 0;
        if (qa.fitStandardCurveCIA(id, falling, d.concs, d.reps, type, 50, backCalc, curve, rSquared, lloq, slope,
                                   lod, cvList, recoveryList)
            != 0) {
            state.SkipWithError("fitStandardCurveCIA failed");
            return;
        }
        benchmark::DoNotOptimize(curve.data());
    }
    int count = 0;
    QList<QList<double>> params;
    qa.getFittedCurveParameters(id, count, params);
    const QList<double> p = params.value(0);
    state.counters["D"] = p.value(1);
    state.counters["A"] = p.value(2);
    state.counters["C"] = p.value(3);
    state.counters["B"] = p.value(4);
    state.counters["E"] = p.value(5);
}
BENCHMARK(BM_FitStandardCurveCIA)->Arg(16)->Arg(17)->Arg(18)->Arg(19)->Unit(benchmark::kMicrosecond);

// One plate: 384 calls with new one-entry lists each, as a caller that keeps
// nothing makes them.
static void BM_Estimate384(benchmark::State &state)
{
    QuantitativeAnalysis &qa = facade();
    const SCTypes type = static_cast<SCTypes>(state.range(0));
    const QString id = QStringLiteral("estimate-") + QString::number(type);
    FitOutputs fitted;
    if (fitAsProgram(qa, id, type, fitted) != 0) {
        state.SkipWithError("fitStandardCurve failed");
        return;
    }
    QList<double> const &wells = benchData().wells;
    for (auto _ : state) {
        for (double response : wells) {
            QList<double> blended, xCEs;
            QList<std::pair<double, double>> intervals;
            QList<FittedConcFlag> fcFlags;
            QList<BackCalcFlag> bcFlags;
            qa.estimateConcentration(id, {response}, {response}, {-1.0}, 0.05, blended, xCEs, intervals, fcFlags,
                                     bcFlags);
            benchmark::DoNotOptimize(xCEs.data());
        }
    }
    state.counters["wells"] = static_cast<double>(wells.size());
}
BENCHMARK(BM_Estimate384)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

// The same 384 calls with the lists the program's adapter keeps between
// wells: the one-entry inputs and the five output lists are refilled, so a
// warm call allocates nothing (target: 384 calls in 100 us).
static void BM_Estimate384KeptLists(benchmark::State &state)
{
    QuantitativeAnalysis &qa = facade();
    const SCTypes type = static_cast<SCTypes>(state.range(0));
    const QString id = QStringLiteral("estimate-kept-") + QString::number(type);
    FitOutputs fitted;
    if (fitAsProgram(qa, id, type, fitted) != 0) {
        state.SkipWithError("fitStandardCurve failed");
        return;
    }
    QList<double> const &wells = benchData().wells;
    QList<double> responses(1);
    QList<double> expected(1, -1.0);
    QList<double> blended, xCEs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fcFlags;
    QList<BackCalcFlag> bcFlags;
    for (auto _ : state) {
        for (double response : wells) {
            responses[0] = response;
            blended.clear();
            xCEs.clear();
            intervals.clear();
            fcFlags.clear();
            bcFlags.clear();
            qa.estimateConcentration(id, responses, responses, expected, 0.05, blended, xCEs, intervals, fcFlags,
                                     bcFlags);
            benchmark::DoNotOptimize(xCEs.data());
        }
    }
    state.counters["wells"] = static_cast<double>(wells.size());
}
BENCHMARK(BM_Estimate384KeptLists)->Arg(4)->Arg(5)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
