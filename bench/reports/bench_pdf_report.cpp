#include "BackgroundTask.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CFinalReportWriter.h"
#include "CPlates.h"
#include "CTest.h"
#include "MetaTypes.h"
#include "PeakMemory.h"
#include "QuorinResources.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// The PDF experiment report of a 384-well plate of 10 analytes, experiment
// "Quantitative 1" (three standard curves, so three charts per analyte),
// curves already fitted as on a page the user has open. Targets: one
// analyte at most 1 s, all ten at most 8 s, from the call to the finished
// file, written as the page writes it: as long work, its tables and pages
// off the GUI thread, its chart pictures on it. Arg: the number of
// analytes. The HTML (the tables, the charts named) and the printing (the
// charts drawn) are also timed apart, on the GUI thread. Memory: the peak
// resident memory the report adds (peakGrowthMiB) may grow by a few MiB per
// analyte, one chapter's pictures at most, not by every picture of the
// report.
// Run on one core: taskset -c 7 build/bench/bench_pdf_report

namespace {

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    int experiment = -1;
    QList<QString> analytes;
    QTemporaryDir output;
};

Setup &setup()
{
    static Setup s;
    if (!s.environment) {
        s.environment = std::make_unique<TestSupport::TestEnvironment>();
        s.test = s.environment->makeTest();
        const int plate = TestSupport::CurvePlate::build(*s.test->plateList(), *s.test->analyteList());
        TestSupport::CurvePlate::markRun(*s.test->plateList(), plate);
        TestSupport::CurvePlate::addExperiments(*s.test->experimentList(), *s.test->analyteList());
        s.experiment = s.test->experimentList()->idAt(0);
        s.analytes = s.test->analyteList()->currentNames();
        // Fits every curve once, as the open analysis page has.
        SingleAnalyteExperimentResultsModel warm(s.experiment, s.test);
    }
    return s;
}

QList<QString> firstAnalytes(const Setup &s, int count)
{
    return s.analytes.mid(0, count);
}

QSize a4ChartSize(const CFinalReportWriter &writer)
{
    QPrinter printer(QPrinter::ScreenResolution);
    writer.configurePrinter(printer);
    return CFinalReportWriter::chartSizeForPageWidth(printer.pageRect(QPrinter::Point).width());
}

void BM_PdfReport(benchmark::State &state)
{
    Setup &s = setup();
    const QList<QString> analytes = firstAnalytes(s, int(state.range(0)));
    const QString path = s.output.filePath(QStringLiteral("report.pdf"));
    qint64 bytes = 0;
    double peakGrowth = 0;
    QWidget window;
    BackgroundTask task(&window);
    for (auto _ : state) {
        state.PauseTiming();
        TestSupport::resetPeakResident();
        const double resident = TestSupport::residentMiB();
        state.ResumeTiming();
        bool written = false;
        QString error;
        task.run(QStringLiteral("Saving report.pdf..."), [&]() {
            CFinalReportWriter writer(s.experiment, s.test);
            writer.setLongWork(LongWork(&task));
            QFile file(path);
            written = writer.writeReport(file, analytes, true);
            error = writer.lastError();
            return QString();
        });
        if (!written) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        peakGrowth = TestSupport::peakResidentMiB() - resident;
        bytes = QFile(path).size();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["peakGrowthMiB"] = peakGrowth;
}
BENCHMARK(BM_PdfReport)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PdfReportHtml(benchmark::State &state)
{
    Setup &s = setup();
    const QList<QString> analytes = firstAnalytes(s, int(state.range(0)));
    const CFinalReportWriter writer(s.experiment, s.test);
    const QSize chartSize = a4ChartSize(writer);
    int length = 0;
    for (auto _ : state) {
        const CFinalReportWriter::Html html = writer.buildHtml(analytes, true, chartSize);
        state.PauseTiming();
        length = int(html.text.size());
        state.ResumeTiming();
    }
    state.counters["chars"] = length;
}
BENCHMARK(BM_PdfReportHtml)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PdfReportPrint(benchmark::State &state)
{
    Setup &s = setup();
    const QList<QString> analytes = firstAnalytes(s, int(state.range(0)));
    const CFinalReportWriter writer(s.experiment, s.test);
    const QSize chartSize = a4ChartSize(writer);
    const CFinalReportWriter::Html html = writer.buildHtml(analytes, true, chartSize);
    const QString path = s.output.filePath(QStringLiteral("printed.pdf"));
    for (auto _ : state) {
        QString reason;
        if (!writer.printHtml(html, chartSize, path, &reason)) {
            state.SkipWithError(qPrintable(reason));
            break;
        }
    }
}
BENCHMARK(BM_PdfReportPrint)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerQuorinMetaTypes();
    QApplication application(argc, argv);
    initQuorinResources();
    Startup::setApplicationIdentity();
    Startup::addApplicationFonts();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup().test.reset();
    setup().environment.reset();
    return 0;
}
