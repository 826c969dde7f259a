#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "MetaTypes.h"
#include "PeakMemory.h"
#include "PlateExperimentStackedWidget.h"
#include "QuorinResources.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <memory>

// The experiment page of a test whose analyte is named with 100,000
// characters, against the same page with the name "IL-6" (a name that long
// used to take seconds and gigabytes: Qt Charts elides a title in time
// quadratic in its length). Target: the long name within 10 times the time
// and the peak memory growth of the short one.
// - BM_OpenPage/0 (short), /1 (long): building and showing the page, single
//   and multi-analyte views, in ms;
// - BM_PagePeakMemory: each case opened once in a child process of its own,
//   the growth of the peak resident size (VmHWM) while the page opens, in
//   KiB, and long / short.
// Run on one core (taskset -c 7 build/bench/bench_long_names).

namespace {

constexpr int CURVES = 4;
const char *CHILD_ARGUMENT = "--page-peak-memory";

QString analyteName(bool longName)
{
    if (!longName)
        return QStringLiteral("IL-6");
    QString name = QStringLiteral("IL-");
    for (int i = 0; name.size() < 100000; ++i)
        name += QString::number(i % 10);
    return name;
}

struct Document
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    QString error;

    explicit Document(bool longName)
    {
        environment = std::make_unique<TestSupport::TestEnvironment>();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        test = environment->makeTest();
        CAnalytes *analytes = test->analyteList();
        TestSupport::CurvePlate::build(*test->plateList(), *analytes, CURVES, nullptr);
        analytes->rename(analytes->idAt(0), analyteName(longName), true);
        analytes->setUnits(analytes->idAt(0), longName ? QString(5000, u'u') : QStringLiteral("pg/mL"));
        CExperiments *experiments = test->experimentList();
        const int experiment = experiments->add(QStringLiteral("Chart"));
        const CCurveFitMap fit = analytes->newCurveFitMap();
        for (int curve = 0; curve < CURVES; ++curve) {
            experiments->addStandardCurve(experiment, TestSupport::CurvePlate::groupName(curve), fit, QColor(), true);
            experiments->addSampleGroupToCurve(experiment, curve, QStringLiteral("Samples"),
                                               CGroupData::colorForType(CGroupData::Unknown));
        }
    }
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the page of the experiment in a shown window, in both views; false
// when the page did not open.
bool openPage(const QSharedPointer<CTest> &test)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *stack = new PlateExperimentStackedWidget(&window);
    stack->setTest(test);
    layout->addWidget(stack);
    window.resize(1400, 1000);
    window.show();
    stack->showExperimentResults(QStringLiteral("Chart"), QString(), QString());
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
    if (!page)
        return false;
    settle();
    page->switchToMultiAnalyteView();
    settle();
    page->switchToSingleAnalyteView();
    settle();
    return true;
}

void BM_OpenPage(benchmark::State &state)
{
    const Document document(state.range(0) != 0);
    if (!document.error.isEmpty()) {
        state.SkipWithError(qPrintable(document.error));
        return;
    }
    for (auto _ : state) {
        if (!openPage(document.test)) {
            state.SkipWithError("the page did not open");
            return;
        }
    }
    state.SetLabel(state.range(0) ? "100,000-character name" : "IL-6");
}
BENCHMARK(BM_OpenPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The child's work: the page of one case opened once; prints the peak's
// growth in KiB.
int pagePeakMemoryChild(bool longName)
{
    const Document document(longName);
    if (!document.error.isEmpty())
        return 2;
    const double before = TestSupport::peakResidentMiB();
    if (!openPage(document.test))
        return 3;
    std::printf("%.0f\n", (TestSupport::peakResidentMiB() - before) * 1024.0);
    return 0;
}

double childPeakGrowth(bool longName, QString *error)
{
    return TestSupport::childMeasures(
               {QString::fromLatin1(CHILD_ARGUMENT), longName ? QStringLiteral("long") : QStringLiteral("short")}, error)
        .value(0);
}

void BM_PagePeakMemory(benchmark::State &state)
{
    double shortGrowth = 0;
    double longGrowth = 0;
    QString error;
    for (auto _ : state) {
        shortGrowth = childPeakGrowth(false, &error);
        longGrowth = childPeakGrowth(true, &error);
    }
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    state.counters["short_KiB"] = shortGrowth;
    state.counters["long_KiB"] = longGrowth;
    state.counters["long_over_short"] = shortGrowth > 0 ? longGrowth / shortGrowth : 0;
}
BENCHMARK(BM_PagePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerQuorinMetaTypes();
    QApplication application(argc, argv);
    initQuorinResources();
    Startup::addApplicationFonts();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false\ndefault.warning=false"));
    if (argc == 3 && qstrcmp(argv[1], CHILD_ARGUMENT) == 0)
        return pagePeakMemoryChild(qstrcmp(argv[2], "long") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
