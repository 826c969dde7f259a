// Cost of the per-well pipeline, in units of one plain pass over the same
// bins (BM_PlainSum), and its throughput on many threads.
//
//   bench_peakwise                 logging off (the goal: default well <= 30 plain sums)
//   bench_peakwise --with-log      logging on; a created log stays for the process,
//                                  so these cases run in their own invocation
//   --threads=1,2,4,8              the thread counts of the throughput cases (the default)
//
// Counters: well_ms (per well), plain_us (one plain sum of the same bins),
// x_plain_sum (their ratio); wells_per_s, speedup (against one thread) and
// efficiency (speedup per thread).

#include "AlgConfig.h"
#include "AlgLogger.h"
#include "Peakwise.h"
#include "PeakwiseRecords.h"
#include "SyntheticWell.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Edits = QVariantMap;

// Temporary folder created in main; configPath writes every generated configuration and its
// signature here, so it must be set before any registered case runs.
QTemporaryDir *g_dir = nullptr;
// Set by --with-log; passed to each processor's initialize and used to tag case names as "log" or
// "nolog".
bool g_log = false;
// Thread counts for the throughput cases; main replaces this with a sorted list without duplicates
// that always starts with 1.
std::vector<int> g_threads = {1, 2, 4, 8};

// The default configuration with some keys changed, signed in the process.
QString configPath(const Edits &edits)
{
    // Maps each distinct set of edits to the file written for it, so each set is written once per
    // process; the map's size also numbers the files.
    static std::map<QString, QString> made;
    // The key is the edits serialised as JSON, and QVariantMap keeps its keys sorted, so equal
    // edits always give the same key.
    const QString key = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(edits)).toJson());
    const auto found = made.find(key);
    if (found != made.end())
        return found->second;
    QFile file(BuildPaths::sourcePath(QStringLiteral("algsupport/config/alg_config.json")));
    // On failure an empty path is returned and nothing is cached, so a later call with the same
    // edits tries again.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // Every key must have the form "group/name": "Defect Parameters/DetectMultiscaleDefect" sets
    // DetectMultiscaleDefect inside the "Defect Parameters" object, and only the first two parts
    // are used.
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        // The group is copied out, changed and written back because QJsonObject::value returns a
        // copy; the group's other keys keep their defaults.
        QJsonObject group = root.value(parts.at(0)).toObject();
        group.insert(parts.at(1), QJsonValue::fromVariant(it.value()));
        root.insert(parts.at(0), group);
    }
    // Named from the cache size before insertion, so the first file is config0.json, the next
    // config1.json, and so on.
    const QString base = g_dir->filePath(QStringLiteral("config%1").arg(made.size()));
    const QByteArray text = QJsonDocument(root).toJson();
    QFile json(base + ".json");
    // The .sig beside the .json holds TestSupport::saltedMd5Hex of exactly the bytes written, so
    // the text must not change between hashing and writing.
    QFile sig(base + ".sig");
    if (!json.open(QIODevice::WriteOnly) || !sig.open(QIODevice::WriteOnly))
        return QString();
    json.write(text);
    sig.write(TestSupport::saltedMd5Hex(text));
    // Cached only once both files have been opened and written.
    made.emplace(key, base + ".json");
    return base + ".json";
}

// A processor on that configuration, set up as the program sets it up.
bool startProcessor(Peakwise &processor, AnalysisParams &params, const Edits &edits)
{
    // Clears AlgConfig's process-wide state before initialize, because cases with different edits
    // run one after another in the same process.
    AlgConfig::CleanAlgConfigObj();
    if (!processor.initialize(configPath(edits), &params, g_log))
        return false;
    // Set after initialize, so these values override whatever initialize put in params; 10 matches
    // the 10 us bins used in wellBins.
    params.AcqBinTime = 10;
    params.AnalysisBinTime = 10;
    return true;
}

// The default seed is fixed, so every call with the same arguments produces the same bins.
QList<ushort> wellBins(double seconds, double lambda, double eventShare, quint64 seed = 7)
{
    TestSupport::SyntheticWellSpec spec;
    spec.seed = seed;
    spec.seconds = seconds;
    spec.lambda = lambda;
    // A share of the 10 us bins holding an event start.
    spec.eventsPerSecond = eventShare * 100000.0;
    return TestSupport::makeSyntheticWell(spec).bins;
}

// Summed in 64 bits, so even millions of bins at 65535 each cannot overflow.
qint64 plainSum(const QList<ushort> &bins)
{
    qint64 sum = 0;
    for (ushort v : bins)
        sum += v;
    return sum;
}

// Seconds for one plain pass: the best of many, as the unit of cost.
double plainSumSeconds(const QList<ushort> &bins)
{
    // Starts far above any real time, so the first round always replaces it.
    double best = 1e9;
    for (int round = 0; round < 7; ++round) {
        // Repeats are sized so each round reads about two million bins: if a one-second well holds
        // 100000 bins, that is 20 repeats; an empty list counts as one bin, which avoids dividing
        // by zero.
        const int repeats = std::max(1, int(2000000 / std::max<qsizetype>(bins.size(), 1)));
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            qint64 sum = plainSum(bins);
            benchmark::DoNotOptimize(sum);
        }
        // Keeps the fastest per-pass time of the 7 rounds, so a round slowed by other work does
        // not inflate the unit of cost.
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / repeats);
    }
    return best;
}

// Receives everything the pipeline writes back; runWell creates a fresh one for each call.
struct WellOutputs
{
    QList<ushort> sampleBins;
    double noiseLevel = 0.0;
    double noiseSD = 0.0;
    int analysisBinTime = 0;
    double signal = 0.0;
    QList<int> positions;
    DetectedDefects defects;
    BrantixExtractedDEEPs deeps;
    RawSignalCharateristics stats;
};

// Returns the pipeline's status code; BM_Well treats any nonzero value as a failure.
int runWell(Peakwise &processor, const QList<ushort> &bins)
{
    WellOutputs out;
    return processor.extractSignalVordaneWellTS(bins, out.sampleBins, out.noiseLevel, out.noiseSD,
                                                out.analysisBinTime, out.signal, out.positions, out.defects,
                                                out.deeps, out.stats);
}

// Uses the same well settings as the default BM_Well case (lambda 5, a share of 0.01), so the bin
// counts compare directly.
void BM_PlainSum(benchmark::State &state, double seconds)
{
    const QList<ushort> bins = wellBins(seconds, 5.0, 0.01);
    for (auto _ : state) {
        qint64 sum = plainSum(bins);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bins"] = double(bins.size());
}

void BM_Well(benchmark::State &state, Edits edits, double seconds, double lambda, double eventShare)
{
    Peakwise processor;
    AnalysisParams params;
    if (!startProcessor(processor, params, edits)) {
        state.SkipWithError("configuration not loaded");
        return;
    }
    const QList<ushort> bins = wellBins(seconds, lambda, eventShare);
    // The plain-sum unit is measured on these same bins, outside the timed loop.
    const double plain = plainSumSeconds(bins);
    // One untimed run checks that the well succeeds before any timing starts.
    if (runWell(processor, bins) != 0) {
        state.SkipWithError("the well failed");
        return;
    }
    double total = 0.0;
    for (auto _ : state) {
        // Timed by hand so the ratio can be computed: a 3 ms well against a 0.1 ms plain sum gives
        // x_plain_sum 30, which is the logging-off goal.
        const auto start = Clock::now();
        benchmark::DoNotOptimize(runWell(processor, bins));
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perWell = total / double(state.iterations());
    state.counters["well_ms"] = perWell * 1e3;
    state.counters["plain_us"] = plain * 1e6;
    state.counters["x_plain_sum"] = perWell / plain;
}

void BM_Throughput(benchmark::State &state, int wells, int threads)
{
    // Single-thread rates are kept by well count across cases; cases run in registration order,
    // with one thread first, so the 1-thread rate exists before the others need it.
    static std::map<int, double> singleThread;
    Peakwise processor;
    AnalysisParams params;
    if (!startProcessor(processor, params, Edits())) {
        state.SkipWithError("configuration not loaded");
        return;
    }
    // Shared across cases and only ever grows: the 96-well case builds 96 wells and the 384-well
    // case adds 288 more. For example, well 7 gets lambda 5.0 (7 % 4 = 3), share 0.002 (7 % 6 = 1)
    // and seed 107.
    static std::vector<QList<ushort>> pool;
    while (int(pool.size()) < wells) {
        const int i = int(pool.size());
        const double lambdas[] = {0.5, 1.0, 2.0, 5.0};
        pool.push_back(wellBins(1.0, lambdas[i % 4], 0.002 * (i % 6), quint64(100 + i)));
    }

    double total = 0.0;
    for (auto _ : state) {
        // Each thread claims the next index with fetch_add until it reaches wells, so each well
        // runs exactly once per iteration whatever the thread count; all threads share one
        // processor.
        std::atomic<int> next{0};
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&]() {
                for (int i = next.fetch_add(1); i < wells; i = next.fetch_add(1))
                    runWell(processor, pool[size_t(i)]);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        // The measured time includes starting and joining the threads.
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // For example, 384 wells times 5 iterations in 2 s gives 960 wells per second.
    const double wellsPerSecond = wells * double(state.iterations()) / total;
    if (threads == 1)
        singleThread[wells] = wellsPerSecond;
    state.counters["wells_per_s"] = wellsPerSecond;
    // For example, 960 against a single-thread rate of 300 gives a speedup of 3.2 and, on 4
    // threads, an efficiency of 0.8.
    if (singleThread.count(wells)) {
        const double speedup = wellsPerSecond / singleThread[wells];
        state.counters["speedup"] = speedup;
        state.counters["efficiency"] = speedup / threads;
    }
}

void registerCases()
{
    // Each named set turns one default switch to 0; poisson is left empty, so it runs on the
    // unchanged configuration.
    const Edits tracker = {{"More Analysis Controls/NivoNoiseEstimation", 0}};
    const Edits modified = {{"More Analysis Controls/NivoBkgDistNoiseEst", 0}};
    const Edits poisson;
    const Edits msdOff = {{"Defect Parameters/DetectMultiscaleDefect", 0}};
    const Edits noSlices = {{"More Analysis Controls/TemporalAnalysisResolution", 0}};
    const char *logTag = g_log ? "log" : "nolog";

    for (double seconds : {1.0, 10.0}) {
        const std::string length = seconds == 1.0 ? "1s" : "10s";
        benchmark::RegisterBenchmark(("BM_PlainSum/" + length).c_str(), BM_PlainSum, seconds);
        const auto well = [&](const std::string &name, const Edits &edits, double lambda, double share) {
            benchmark::RegisterBenchmark(("BM_Well/" + length + "/" + name + "/" + logTag).c_str(), BM_Well, edits,
                                         seconds, lambda, share)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
        };
        well("default", Edits(), 5.0, 0.01);
        // With logging on, only the default case is registered for each length.
        if (g_log)
            continue;
        well("tracker", tracker, 5.0, 0.01);
        well("modified_tracker", modified, 5.0, 0.01);
        well("msd_defects_off", msdOff, 5.0, 0.01);
        well("no_time_slices", noSlices, 5.0, 0.01);
        for (const auto &[estimator, edits] :
             std::vector<std::pair<std::string, Edits>>{{"poisson", poisson}, {"tracker", tracker},
                                                        {"modified_tracker", modified}}) {
            // 3 estimators times 3 lambdas times 2 shares gives 18 cases per length, named like
            // poisson/lambda_0.5/events_0.
            for (double lambda : {0.5, 5.0, 50.0}) {
                for (double share : {0.0, 0.01}) {
                    well(estimator + "/lambda_" + QByteArray::number(lambda).toStdString() + "/events_"
                             + (share > 0 ? "1pct" : "0"),
                         edits, lambda, share);
                }
            }
        }
        // The Poisson path's cost against the background: bright against dim.
        well("poisson_dim_lambda_0.5", poisson, 0.5, 0.0);
        well("poisson_bright_lambda_100", poisson, 100.0, 0.0);
    }

    for (int wells : {96, 384}) {
        for (int threads : g_threads) {
            // Real time is used because the work runs on worker threads that the main thread's CPU
            // time would not count.
            benchmark::RegisterBenchmark(
                ("BM_Throughput/wells_" + std::to_string(wells) + "/threads_" + std::to_string(threads) + "/"
                 + logTag)
                    .c_str(),
                BM_Throughput, wells, threads)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // These are the arguments passed on to the benchmark library, without --with-log and
    // --threads.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with-log") == 0) {
            g_log = true;
        } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            // Ascending, one thread first: the speed-ups are against it.
            std::vector<int> counts{1};
            // Counts of 1 or less, including text that toInt reads as 0, are dropped;
            // "--threads=8,2,2" gives {1, 2, 8}.
            for (const QByteArray &part : QByteArray(argv[i] + 10).split(',')) {
                const int count = part.toInt();
                if (count > 1)
                    counts.push_back(count);
            }
            std::sort(counts.begin(), counts.end());
            counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
            g_threads = counts;
        } else
            args.push_back(argv[i]);
    }
    int count = int(args.size());

    // Test mode makes the standard paths point at test locations, which the HOME change below then
    // places inside dir.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    g_dir = &dir;
    // The log goes below the home folder in test mode: keep it in the
    // temporary folder.
    qputenv("HOME", QFile::encodeName(dir.path()));

    registerCases();
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Clears the shared configuration before main returns and dir deletes the generated files.
    AlgConfig::CleanAlgConfigObj();
    return 0;
}
