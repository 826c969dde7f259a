#include "QuantitativeAnalysis.h"

#include "AlgLogger.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace {

// The committed standards, highest level first.
struct Standards {
    QList<double> responses;
    QList<double> concs;
    QList<unsigned char> reps;
};

QList<double> doubles(QJsonValue const &value)
{
    QList<double> out;
    for (QJsonValue const &v : value.toArray())
        out << v.toDouble();
    return out;
}

Standards load(const char *name)
{
    Standards s;
    QFile file(BuildPaths::sourcePath(QStringLiteral("bench/data/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    s.responses = doubles(root.value(QStringLiteral("responses")));
    s.concs = doubles(root.value(QStringLiteral("concentrations")));
    for (double count : doubles(root.value(QStringLiteral("replicates"))))
        s.reps << static_cast<unsigned char>(count);
    return s;
}

// The facade benchmark's standards: their top levels sit on the plateau and
// fix the LLOQ at the top level, so no outlier removal can lower it.
Standards const &benchStandards()
{
    static const Standards standards = load("standards.json");
    return standards;
}

// Standards whose every level passes the LLOQ limits: the LLOQ is the
// lowest level.
Standards const &belowPlateau()
{
    static const Standards standards = load("standards_below_plateau.json");
    return standards;
}

// Where the outlier is planted: the first replicate of the lowest non-blank
// level (the program passes the highest level first, the blank last).
qsizetype plantedIndex(Standards const &s)
{
    return s.concs.size() - s.reps.last() - s.reps.at(s.reps.size() - 2);
}

// The standards below the plateau with that replicate half as high again:
// its level fails its CV, the LLOQ misses the acceptable one, and the
// outlier search removes the replicate.
Standards planted()
{
    Standards s = belowPlateau();
    s.responses[plantedIndex(s)] *= 1.5;
    return s;
}

Standards standardsOf(int64_t which)
{
    switch (which) {
    case 1:
        return planted();
    case 2:
        return belowPlateau();
    default:
        return benchStandards();
    }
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

struct Result {
    int status = 0;
    SCTypes type = SC_Uni4PL;
    QList<QPointF> curve;
    QList<int> outliers;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
};

Result autoFit(QuantitativeAnalysis &qa, QString const &id, Standards const &s)
{
    Result r;
    r.status = qa.autoFitStandardCurve(id, s.responses, s.concs, s.reps, 50, r.type, r.curve, r.outliers,
                                       r.rSquared, r.lloq, r.slope, r.lod);
    return r;
}

// Fits made by one call, counted from a log opened for that call only: one
// "Blending" line per standard-curve fit, plus the competitive trial fit.
int countFits(QuantitativeAnalysis &qa, Standards const &s)
{
    QTemporaryDir dir;
    AlgLogger *log = AlgLogger::GetAlgLogger(dir.filePath(QStringLiteral("count.log")));
    if (!log)
        return -1;
    autoFit(qa, QStringLiteral("count"), s);
    delete log;
    QFile file(dir.filePath(QStringLiteral("count.log")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromUtf8(file.readAll());
    return static_cast<int>(text.count(QStringLiteral("Blending scID="))
                            + text.count(QStringLiteral("checkCompetitativeAssay_18: rsq=")));
}

} // namespace

// The program's call: a new identifier each time, 50 curve points. Case 0:
// the facade benchmark's standards; 1: an outlier planted in standards whose
// levels all pass; 2: those standards without it.
static void BM_AutoFitStandardCurve(benchmark::State &state)
{
    QuantitativeAnalysis &qa = facade();
    const Standards s = standardsOf(state.range(0));
    const int fits = countFits(qa, s);
    Result last;
    int call = 0;
    for (auto _ : state) {
        last = autoFit(qa, QString::number(call++), s);
        if (last.status != 0) {
            state.SkipWithError("autoFitStandardCurve failed");
            return;
        }
    }
    qa.cleanUp();
    state.counters["fits"] = fits;
    state.counters["outliers"] = static_cast<double>(last.outliers.size());
    if (state.range(0) == 1)
        state.counters["plantedRemoved"] = last.outliers.contains(static_cast<int>(plantedIndex(s))) ? 1 : 0;
    state.counters["LLOQ"] = last.lloq;
}
BENCHMARK(BM_AutoFitStandardCurve)->ArgName("case")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
