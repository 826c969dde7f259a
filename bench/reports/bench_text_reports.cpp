#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "ExperimentCsvReportWriter.h"
#include "ExperimentReporter.h"
#include "MultiAnalyteRawDataModel.h"
#include "RawDataCsvReportWriter.h"
#include "ReportFilter.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

// The delimited-text reports of a 384-well plate of 10 analytes with its
// experiments and raw signals: the multi-analyte CSV of experiment
// "Quantitative 1" and the multi-analyte raw-data CSV, all columns, curves
// already fitted as on a page the user has open. Target: each at most
// 500 ms from the writer's construction to the written file. The models the
// writers build are timed apart (the experiment's results views, the raw-data
// table).
// Run on one core: taskset -c 7 build/bench/bench_pdf_report --benchmark_filter=Csv

namespace {

struct TextSetup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    int experiment = -1;
    QList<QString> experimentColumns;
    QList<QString> rawColumns;
    QTemporaryDir output;
};

TextSetup &textSetup()
{
    static TextSetup s;
    if (!s.environment) {
        s.environment = std::make_unique<TestSupport::TestEnvironment>();
        s.test = s.environment->makeTest();
        const int plate = TestSupport::CurvePlate::build(*s.test->plateList(), *s.test->analyteList());
        TestSupport::CurvePlate::addRawSignals(*s.test->plateList(), *s.test->analyteList(), plate);
        TestSupport::CurvePlate::addExperiments(*s.test->experimentList(), *s.test->analyteList());
        s.experiment = s.test->experimentList()->idAt(0);
        const QStringList analytes = s.test->analyteList()->currentNames();
        s.experimentColumns = QStringList{QStringLiteral("Plate"), QStringLiteral("Group"), QStringLiteral("Location"),
                                          QStringLiteral("Well ID"), QStringLiteral("Sample ID")}
            + analytes;
        s.rawColumns = QStringList{QStringLiteral("Flag"), QStringLiteral("Plate"), QStringLiteral("Location"),
                                   QStringLiteral("Well ID")}
            + analytes + QStringList{QStringLiteral("Exclude")};
        // Fits every curve once, as the open analysis page has.
        SingleAnalyteExperimentResultsModel warm(s.experiment, s.test);
    }
    return s;
}

// One report into a fresh file; false with the reason in state on failure.
bool writeReport(benchmark::State &state, CTestCsvReportWriter &writer, const QString &path, qint64 *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text) || !writer.writeFile(file)) {
        state.SkipWithError("the report was not written");
        return false;
    }
    file.close();
    *bytes = file.size();
    return true;
}

void BM_ExperimentCsv(benchmark::State &state)
{
    TextSetup &s = textSetup();
    const QString path = s.output.filePath(QStringLiteral("experiment.csv"));
    qint64 bytes = 0;
    for (auto _ : state) {
        ExperimentCsvReportWriter writer(s.experiment, s.test, false, QLatin1Char(','));
        writer.setColumns(s.experimentColumns);
        writer.setSortColumn(QStringLiteral("Well ID"));
        if (!writeReport(state, writer, path, &bytes))
            break;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ExperimentCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The experiment reporter's results views, which its first tables build
// (one single-analyte and one multi-analyte table here).
void BM_ExperimentCsvModels(benchmark::State &state)
{
    TextSetup &s = textSetup();
    ReportFilter filter(QString(), CGroupData::Blank, QStringLiteral("Result"));
    filter.setColumns(s.experimentColumns);
    for (auto _ : state) {
        ExperimentReporter reporter(s.experiment, s.test);
        const std::unique_ptr<QStandardItemModel> multi(reporter.makeMultiAnalyteResultsModel(filter, false));
        const std::unique_ptr<QStandardItemModel> single(reporter.makeSingleAnalyteResultsModel(filter, true, false));
        benchmark::DoNotOptimize(multi->rowCount() + single->rowCount());
    }
}
BENCHMARK(BM_ExperimentCsvModels)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_RawDataCsv(benchmark::State &state)
{
    TextSetup &s = textSetup();
    const QString path = s.output.filePath(QStringLiteral("raw.csv"));
    qint64 bytes = 0;
    for (auto _ : state) {
        RawDataCsvReportWriter writer(s.test, false, QLatin1Char(','));
        writer.setColumns(s.rawColumns);
        writer.setSortColumn(QStringLiteral("Well ID"));
        if (!writeReport(state, writer, path, &bytes))
            break;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RawDataCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The multi-analyte raw-data table the writer arranges.
void BM_RawDataCsvModel(benchmark::State &state)
{
    TextSetup &s = textSetup();
    for (auto _ : state) {
        MultiAnalyteRawDataModel model(s.test, nullptr, AbstractRawDataModel::Rows::Now);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_RawDataCsvModel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
