#include "BackgroundTask.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "MetaTypes.h"
#include "AbstractExperimentExcelReportWriter.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "QuorinResources.h"
#include "ReportChartPictures.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "XlBook.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

// The Excel workbooks of a full plate: a 384-well plate of 10 analytes with
// 3 standard curves, each experiment holding the three curves:
// - the multi-analyte workbook (30 charts): at most 3 s;
// - the single-analyte workbook of all ten analytes: at most 3 s.
// Each includes rendering the charts and saving the file, written as the
// page writes it: as long work, its sheets off the GUI thread, its chart
// pictures on it.
// Run on one core (taskset -c 7 build/bench/bench_excel_reports).

namespace {

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    int experiment = -1;
    QTemporaryDir dir;
    QString error;

    Setup()
    {
        initQuorinResources();
        Startup::addApplicationFonts();
        QLoggingCategory::setFilterRules(
            QStringLiteral("default.debug=false\ndefault.info=false\ndefault.warning=false"));
        environment = std::make_unique<TestSupport::TestEnvironment>();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        test = environment->makeTest();
        TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        TestSupport::CurvePlate::addExperiments(*test->experimentList(), *test->analyteList());
        TestSupport::CurvePlate::markRun(*test->plateList(), test->plateList()->idAt(0));
        experiment = test->experimentList()->idAt(0);
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

template <typename Writer>
void runWorkbook(benchmark::State &state, const std::function<void(Writer &)> &configure)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(s.dir.filePath(QStringLiteral("bench.xlsx")));
    QWidget window;
    BackgroundTask task(&window);
    for (auto _ : state) {
        bool written = false;
        QString error;
        task.run(QStringLiteral("Saving bench.xlsx..."), [&]() {
            Writer writer(s.experiment, s.test, ReportChartPictures::create());
            configure(writer);
            writer.setLongWork(LongWork(&task));
            written = writer.writeReport(
                url, {QStringLiteral("Plate"), QStringLiteral("Well ID"), QStringLiteral("Result")},
                QStringLiteral("Well ID"), Qt::AscendingOrder);
            error = writer.lastError();
            return QString();
        });
        if (!written) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        flush();
        state.ResumeTiming();
    }
}

void BM_MultiAnalyteWorkbook(benchmark::State &state)
{
    runWorkbook<MultiAnalyteExcelReportWriter>(state, [](MultiAnalyteExcelReportWriter &) {});
}
BENCHMARK(BM_MultiAnalyteWorkbook)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_SingleAnalyteWorkbookAllAnalytes(benchmark::State &state)
{
    runWorkbook<SingleAnalyteExcelReportWriter>(state, [](SingleAnalyteExcelReportWriter &writer) {
        writer.setAnalytes(setup().test->analyteList()->currentNames());
    });
}
BENCHMARK(BM_SingleAnalyteWorkbookAllAnalytes)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// A writer's fixed cost (its reporter builds the experiment's results trees)
// and one chart rendered, encoded as PNG and placed, without a save: what
// the workbooks above pay before their sheets.
class OneChart : public AbstractExperimentExcelReportWriter
{
public:
    using AbstractExperimentExcelReportWriter::AbstractExperimentExcelReportWriter;
    bool writeReport(const QUrl &, const QList<QString> &, const QString &, Qt::SortOrder) override
    {
        xl::Book *book = createBook();
        if (xl::Sheet *sheet = addSheet(book, QStringLiteral("Chart")))
            insertCurveChart(book, sheet, 0, 0, TestSupport::CurvePlate::groupName(0), QString(),
                             m_test->analyteList()->ids().constFirst());
        book->release();
        return true;
    }
};

void BM_WriterSetUpAndOneChart(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state) {
        OneChart writer(s.experiment, s.test, ReportChartPictures::create());
        writer.writeReport(QUrl(), {}, QString(), Qt::AscendingOrder);
        state.PauseTiming();
        flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WriterSetUpAndOneChart)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerQuorinMetaTypes();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup().test.reset();
    setup().environment.reset();
    return 0;
}
