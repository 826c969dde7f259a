// Importing a synthetic raw-data file of 384 wells of 1 s each as the main
// window does it: the importer as one task on the global pool, on 1, 2 and
// all pool threads. Beside the wall time the same run measures the work
// itself: the 384 well processors timed one by one inside a blockingMap on
// the same number of threads. The import should stay within
//     wall <= 1.3 x (sum of the wells' times) / threads.
#include "CInstrumentConfigurationFile.h"
#include "CRawDataBinaryFile.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "DxdResultProcessor.h"
#include "FakeSecurityPolicy.h"
#include "PeakMemory.h"
#include "Peakwise.h"
#include "SyntheticDxd.h"
#include "TestEnvironment.h"
#include "VordaneFactory.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>


#include <chrono>
#include <memory>

namespace {

constexpr int WELLS = 384;

struct Setup
{
    // The build's own signed default configuration, as the program uses it.
    TestSupport::TestEnvironment environment{BuildPaths::programPath(QStringLiteral("alg_config.json")),
                                             TestSupport::TestEnvironment::Config::AsIs};
    QString path;
    QString error;
    QSharedPointer<CInstrumentConfigurationFile> instrument = environment.instrumentSettings();
    QSharedPointer<CUserConfigurationFile> user = environment.userSettings();
    int idealThreads = QThreadPool::globalInstance()->maxThreadCount();

    Setup()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        if (!environment.isValid()) {
            error = environment.error();
            return;
        }
        TestSupport::SyntheticRunSpec spec;
        spec.plates = {CPlateData::Plate384};
        spec.plateTypes = QStringLiteral("Standard 384");
        spec.wells = WELLS;
        spec.seconds = 1.0;
        path = QDir(environment.folder()).filePath(QStringLiteral("run384.dxd"));
        if (!TestSupport::writeSyntheticDxd(path, spec, &error))
            path.clear();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

// The wells' own processing time (checking and inflating the series, then the
// signal processing), summed, with the pool at its current size.
double sumOfWellSeconds(const QString &path, const QString &configPath)
{
    CRawDataBinaryFile file;
    if (!file.open(path, CRawDataBinaryFile::Read))
        return -1.0;
    auto processor = QSharedPointer<Peakwise>::create();
    AnalysisParams params;
    if (!processor->initialize(configPath, &params, false))
        return -1.0;
    processor->params->AcqBinTime = 10;
    processor->params->AnalysisBinTime = 10;
    processor->updateAnalysisParameters();

    struct Timed
    {
        DxdResultProcessor processor;
        double seconds = 0.0;
    };
    QList<Timed> wells;
    // As the import builds them: each processor checks and inflates its own
    // record's series first.
    QStringList lines;
    CFileWellResult record;
    QByteArray focusBlock;
    QByteArray wellScanBlock;
    while (file.readResultBlocks(lines, record, focusBlock, wellScanBlock))
        wells.append({DxdResultProcessor(processor, record, QString(), focusBlock, wellScanBlock), 0.0});
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), wells, [](Timed &well) {
        const auto start = std::chrono::steady_clock::now();
        well.processor.processResult();
        well.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    double sum = 0.0;
    for (const Timed &well : std::as_const(wells))
        sum += well.seconds;
    return sum;
}

void BM_ImportDxd(benchmark::State &state)
{
    Setup &s = setup();
    if (s.path.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const int threads = state.range(0) == 0 ? s.idealThreads : int(state.range(0));
    // The least of each over the iterations: other load on the machine only
    // ever adds time.
    double wall = 0.0;
    double sum = 0.0;
    double peak = 0.0;
    int runs = 0;
    for (auto _ : state) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        TestSupport::resetPeakResident();
        VordaneFactory factory;
        factory.setSecurityPolicy(s.environment.policy());
        factory.setInstrumentConfigurationFile(s.instrument);
        factory.setUserConfigurationFile(s.user);
        QElapsedTimer timer;
        timer.start();
        QtConcurrent::run(QThreadPool::globalInstance(), [&factory, &s] {
            factory.extractResults(QUrl::fromLocalFile(s.path));
        }).waitForFinished();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        // The first import only: memory the timing pass below frees stays
        // with the process and would count in later peaks.
        if (runs == 0)
            peak = TestSupport::peakResidentMiB();
        if (!factory.result()) {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        const double wells = sumOfWellSeconds(s.path, s.instrument->algorithmConfigFileLocation());
        state.ResumeTiming();
        sum = runs == 0 ? wells : qMin(sum, wells);
        wall = runs == 0 ? seconds : qMin(wall, seconds);
        ++runs;
    }
    QThreadPool::globalInstance()->setMaxThreadCount(s.idealThreads);
    if (runs == 0)
        return;
    state.counters["threads"] = threads;
    state.counters["wall_s"] = wall;
    state.counters["wells_per_s"] = WELLS / wall;
    state.counters["sum_t_well_s"] = sum;
    // At most 1.3 is within the budget.
    state.counters["wall_over_ideal"] = wall / (sum / threads);
    state.counters["peak_rss_MiB"] = peak;
}
// 0 stands for all of the pool's threads.
BENCHMARK(BM_ImportDxd)->Arg(1)->Arg(2)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
