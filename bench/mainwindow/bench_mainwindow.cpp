#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CTest.h"
#include "MainWorkspace.h"
#include "MetaTypes.h"
#include "QuorinResources.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

// Opening a results file of one 384-well plate with 10 analytes, every well
// read with three raw signals per analyte, in the main window, from the open call until the test is loaded into its four pages
// (the import on the pool thread included). Target: at most 300 ms.

namespace {

const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/bench/plate384.quorin"));

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    std::unique_ptr<TestSupport::ScriptedPrompts> prompts;
    std::unique_ptr<MainWorkspace> window;
    QString error;

    Setup()
    {
        initQuorinResources();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
        environment = std::make_unique<TestSupport::TestEnvironment>();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        environment->storeConfigurationLocation();
        error = TestSupport::CurvePlate::serveWithRawSignals(*environment, FILE_URL);
        if (!error.isEmpty())
            return;
        prompts = std::make_unique<TestSupport::ScriptedPrompts>();
        window = std::make_unique<MainWorkspace>(environment->policy(), QString());
    }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

void BM_OpenResultsFile384x10(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state) {
        const bool opened = s.window->openFile(FILE_URL);
        if (!opened || !s.window->test() || s.window->test()->plateList()->size() != 1) {
            state.SkipWithError("the file did not load");
            return;
        }
        // The previous test's pages go with deferred deletes.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["analytes"] = s.window->test()->analyteList()->size();
}
BENCHMARK(BM_OpenResultsFile384x10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    // The window and environment go before the application.
    setup().window.reset();
    setup().prompts.reset();
    setup().environment.reset();
    return 0;
}
