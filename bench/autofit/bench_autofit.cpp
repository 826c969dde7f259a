#include "QuantitativeAnalysis.h"

#include "AlgLogger.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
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

Standards const &benchStandards()
{
    static Standards standards = [] {
        Standards s;
        QFile file(QStringLiteral(QUORIN_BENCH_DATA_DIR "/standards.json"));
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
    }();
    return standards;
}

// The same standards with the first replicate of the lowest non-blank level
// half as high again: the first fit misses the acceptable LLOQ, so both
// outlier passes run.
Standards planted()
{
    Standards s = benchStandards();
    const qsizetype lowest = s.concs.size() - s.reps.last() - s.reps.at(s.reps.size() - 2);
    s.responses[lowest] *= 1.5;
    return s;
}

// One facade for the whole run, as the program keeps one; no library log.
QuantitativeAnalysis &facade()
{
    static QuantitativeAnalysisParams params;
    static QuantitativeAnalysis qa;
    if (!qa.m_initialized && !qa.initialize(QStringLiteral(QUORIN_BENCH_CONFIG), &params, false)) {
        std::fprintf(stderr, "cannot initialise the facade with %s\n", QUORIN_BENCH_CONFIG);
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

// The program's call: a new identifier each time, 50 curve points.
static void BM_AutoFitStandardCurve(benchmark::State &state)
{
    QuantitativeAnalysis &qa = facade();
    const Standards s = state.range(0) ? planted() : benchStandards();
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
    state.counters["LLOQ"] = last.lloq;
}
BENCHMARK(BM_AutoFitStandardCurve)->ArgName("planted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
