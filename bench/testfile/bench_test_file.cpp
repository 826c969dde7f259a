/*
 * Benchmarks saving and loading a synthetic results test through in-memory bytes rather than a
 * disk file. Setup builds each test once per analyte count, keeps it in tests and its saved bytes
 * in files, and load hands the bytes to the fake security policy under a fixed URL so that the
 * environment's factory reads them as that file's contents. Every benchmark and main share the one
 * static Setup and its error string: a failed save or load only records a message there, which
 * makes the benchmarks skip and main return 1. main first checks that a loaded test saves back to
 * the very same bytes, then runs the benchmarks.
 */
#include "AddExperimentCommand.h"
#include "BinaryFileWriter.h"
#include "BinaryResultsFactory.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "PeakMemory.h"
#include "QAuditTrail.h"
#include "TestEnvironment.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSharedPointer>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// Saving and loading a results test of one 384-well plate with 10 or 20
// analytes (8 raw signal names per well, 3 standard groups in duplicate,
// 100 audit records). Twice the analytes should take about twice as long.

namespace {

// Each standard group takes two rows (2 × group and 2 × group + 1) by LEVELS columns, so with 3
// groups and 8 levels rows 0–5, columns 0–7 hold 48 standard wells and every other well becomes an
// unknown.
constexpr int GROUPS = 3;
constexpr int LEVELS = 8;
constexpr int RAW_NAMES = 8;
constexpr int AUDIT_RECORDS = 100;
// Nothing is read from this path; load registers the bytes under it with the policy first.
const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/bench/test.quorin"));

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy;
    QString error;
    // Keyed by analyte count. std::map keeps references to its entries valid when other counts are
    // inserted, so test() and file() can fill the slot through the reference operator[] returns.
    std::map<int, QSharedPointer<CTest>> tests;
    std::map<int, QByteArray> files;

    Setup()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
        environment = std::make_unique<TestSupport::TestEnvironment>(
            BuildPaths::programPath(QStringLiteral("alg_config.json")), TestSupport::TestEnvironment::Config::AsIs);
        policy = environment->policy();
    }

    QSharedPointer<CTest> build(int analyteCount)
    {
        auto test = environment->makeTest();
        for (int i = 0; i < analyteCount; ++i) {
            const QString name = QStringLiteral("Analyte %1").arg(i + 1);
            test->analyteList()->setOriginalName(test->analyteList()->add(name), name);
        }
        CPlates *plates = test->plateList();
        const int plate = plates->add();
        for (int group = 0; group < GROUPS; ++group) {
            QList<CWellLocation> members;
            for (int column = 0; column < LEVELS; ++column)
                members << CWellLocation(2 * group, column) << CWellLocation(2 * group + 1, column);
            plates->groupWells(plate, members, CGroupData::StandardCurve,
                               CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3),
                               QStringLiteral("Standard %1").arg(group + 1));
        }
        QList<CWellLocation> unknowns;
        const QList<CWellLocation> locations = plates->wellLocations(plate);
        for (const CWellLocation &location : locations) {
            if (location.row() >= 2 * GROUPS || location.col() >= LEVELS)
                unknowns << location;
        }
        plates->groupWells(plate, unknowns, CGroupData::Unknown, CReplicateData(1), QStringLiteral("Samples"));

        const QList<int> analytes = test->analyteList()->ids();
        int w = 0;
        for (const CWellLocation &location : locations) {
            plates->setRunStatus(plate, location, CWellData::RunWithResults);
            plates->setSampleId(plate, location, QStringLiteral("S%1").arg(w));
            for (int analyte : analytes) {
                // Response 100 + 1.5 × well index + analyte id, e.g. well 2 of analyte id 3 gives
                // 106, so values differ across wells and analytes.
                plates->setResponse(plate, location, 100.0 + w * 1.5 + analyte, analyte);
                QMap<QString, double> raw;
                for (int n = 0; n < RAW_NAMES; ++n)
                    raw.insert(QStringLiteral("Signal %1").arg(n), std::sqrt(double(w + n)));
                plates->setRawSignalValues(plate, location, raw, analyte);
            }
            ++w;
        }

        CExperiments *experiments = test->experimentList();
        test->doCommand(new AddExperimentCommand(experiments, CExperimentData::Quantitative));
        for (int group = 0; group < GROUPS; ++group)
            experiments->addStandardCurve(experiments->idAt(0), QStringLiteral("Standard %1").arg(group + 1), true);
        // Starts from the messages already in the trail, so the trail reaches AUDIT_RECORDS in
        // total; if it already holds that many, nothing is added. Fixed times keep the messages
        // the same on every build.
        for (int i = test->auditTrail()->messages().size(); i < AUDIT_RECORDS; ++i) {
            CAuditMessage message;
            message.setUserId(QStringLiteral("analyst"));
            message.setTime(QDateTime(QDate(2024, 1, 1), QTime(8, 0).addSecs(i), Qt::UTC));
            message.setEntity(QStringLiteral("Well %1").arg(i));
            message.setDescription(QStringLiteral("Change Response"));
            message.setBefore(double(i));
            message.setAfter(double(i) + 0.5);
            test->logMessage(message);
        }
        return test;
    }

    CTest *test(int analytes)
    {
        auto &test = tests[analytes];
        // A fresh map entry holds a null pointer, so the test is built only on its first request.
        if (!test)
            test = build(analytes);
        return test.data();
    }

    QByteArray file(int analytes)
    {
        QByteArray &bytes = files[analytes];
        // An empty array marks a count whose file has not been saved yet.
        if (bytes.isEmpty())
            bytes = save(test(analytes));
        return bytes;
    }

    QByteArray save(CTest *test)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        BinaryFileWriter writer(&buffer);
        // A failed save only records the writer's message; the bytes written so far are still
        // returned.
        if (!writer.save(test, true))
            error = writer.lastError();
        return bytes;
    }

    QSharedPointer<CTest> load(const QByteArray &bytes)
    {
        // Each load re-registers the bytes, so the factory reads exactly what was passed in.
        policy->setFile(FILE_URL, bytes);
        const std::unique_ptr<BinaryResultsFactory> factory(environment->makeFactory());
        factory->extractResults(FILE_URL);
        if (!factory->result())
            error = QStringLiteral("the saved test did not load: ") + factory->lastError();
        // Null when the load failed, with the reason already in error.
        return factory->result();
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

} // namespace

// Memory of a loaded 384-well plate with 10 analytes: 16 copies of the
// file's test loaded and kept, the peak resident size's growth divided by
// 16 (target 1 MiB). Runs first, so the peak is this case's own.
static void BM_LoadedPlateMemory(benchmark::State &state)
{
    // The counts are divided by this number, giving one plate's share of the growth.
    constexpr int PLATES = 16;
    Setup &s = setup();
    const QByteArray bytes = s.file(10);
    double peakGrowth = 0;
    double residentGrowth = 0;
    for (auto _ : state) {
        // MiB × 1024 gives KiB, the unit of the per-plate counters below.
        const double peakBefore = TestSupport::peakResidentMiB() * 1024.0;
        const double residentBefore = TestSupport::residentMiB() * 1024.0;
        // Holding every loaded test until the readings below keeps all 16 resident at once, so
        // their growth adds up instead of being reused.
        std::vector<QSharedPointer<CTest>> kept;
        for (int i = 0; i < PLATES; ++i)
            kept.push_back(s.load(bytes));
        peakGrowth = TestSupport::peakResidentMiB() * 1024.0 - peakBefore;
        residentGrowth = TestSupport::residentMiB() * 1024.0 - residentBefore;
    }
    if (!s.error.isEmpty())
        state.SkipWithError(qPrintable(s.error));
    state.counters["peak_KiB_per_plate"] = peakGrowth / PLATES;
    state.counters["resident_KiB_per_plate"] = residentGrowth / PLATES;
    // 1024 KiB is the 1 MiB target, shown beside the measurement.
    state.counters["budget_KiB"] = 1024;
}
BENCHMARK(BM_LoadedPlateMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_SaveResultsTest(benchmark::State &state)
{
    Setup &s = setup();
    CTest *test = s.test(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.save(test));
    if (!s.error.isEmpty())
        state.SkipWithError(qPrintable(s.error));
    // Reports the size of the cached file for the same count, which file() saves once if it has
    // not yet.
    state.counters["bytes"] = double(s.file(int(state.range(0))).size());
}
BENCHMARK(BM_SaveResultsTest)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

static void BM_LoadResultsTest(benchmark::State &state)
{
    Setup &s = setup();
    const QByteArray bytes = s.file(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.load(bytes));
    if (!s.error.isEmpty())
        state.SkipWithError(qPrintable(s.error));
}
BENCHMARK(BM_LoadResultsTest)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Many small plates: a results file of 1,024 or 4,096 plates of two
// measured wells each, loaded. Four times the plates should take about
// four times as long.
static void BM_LoadManyPlates(benchmark::State &state)
{
    Setup &s = setup();
    const int count = int(state.range(0));
    // Built for each run and not cached, unlike the tests of test().
    const auto test = s.environment->makeTest();
    const int analyte = test->analyteList()->add(QStringLiteral("Analyte"));
    test->analyteList()->setOriginalName(analyte, QStringLiteral("Analyte"));
    CPlates *plates = test->plateList();
    // Two wells per plate in row 0, e.g. 1,024 plates give 2,048 responses.
    for (int i = 0; i < count; ++i) {
        const int plate = plates->add();
        plates->setResponse(plate, CWellLocation(0, 0), 100.0 + i, analyte);
        plates->setResponse(plate, CWellLocation(0, 1), 200.0 + i, analyte);
    }
    // Saved once outside the timed loop, so only loading is measured.
    const QByteArray bytes = s.save(test.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.load(bytes));
    if (!s.error.isEmpty())
        state.SkipWithError(qPrintable(s.error));
    state.counters["plates"] = double(count);
}
BENCHMARK(BM_LoadManyPlates)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Setup &s = setup();
    // What is timed must be a real round trip: the loaded test saves to the same bytes.
    for (int analytes : {10, 20}) {
        // Loading and re-saving each cached file must give identical bytes, otherwise the timed
        // load would not be of a true round trip.
        const QSharedPointer<CTest> loaded = s.load(s.file(analytes));
        if (loaded && s.save(loaded.data()) != s.file(analytes))
            s.error = QStringLiteral("the reloaded test saves to other bytes");
    }
    if (!s.error.isEmpty())
        std::fprintf(stderr, "Setup failed: %s\n", qPrintable(s.error));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Any error recorded during the checks or the benchmarks makes the process exit with 1.
    return s.error.isEmpty() ? 0 : 1;
}
