#include "CAnalytes.h"
#include "CTest.h"
#include "MainWorkspace.h"
#include "MetaTypes.h"
#include "PeakMemory.h"
#include "QuorinResources.h"
#include "ScriptedPrompts.h"
#include "StandardsExport.h"
#include "Startup.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

// The memory that opening a real instrument export keeps: the public export
// of tests/data/xponent with a standard curve of 12 levels and 21 analytes
// (TestSupport::exportWithStandards), as exported and with 1e308 as the top
// standard's expected concentration of every analyte, each opened once in
// the main window, in a child process of its own, until its analysis page
// is shown (the page's chart and the grid of one chart per analyte).
// BM_OpenedExportMemory: what the open leaves resident (kept_MiB) and the
// growth of the peak (peak_MiB), in MiB, for both, and extreme / plain.
// Target: the extreme export keeps at most 1.25 times what the plain one
// keeps (it kept four times as much while every chart spanned some 300
// decades of labels).

namespace {

const char *CHILD_ARGUMENT = "--opened-export-memory";

struct Growth
{
    double kept = 0;
    double peak = 0;
};

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The child's work: the export opened once; prints the growth of the
// resident memory and of its peak, in KiB.
int openedExportChild(bool extreme)
{
    TestSupport::TestEnvironment environment;
    if (!environment.isValid())
        return 2;
    environment.storeConfigurationLocation();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/export.csv"));
    environment.policy()->setFile(url, TestSupport::exportWithStandards(extreme ? QStringLiteral("1e308") : QString(),
                                                                        true));
    TestSupport::ScriptedPrompts prompts;
    prompts.answerMessage(QMessageBox::Ok); // the edited export fails its checksum
    settle();
    TestSupport::resetPeakResident();
    const double before = TestSupport::residentMiB();
    {
        MainWorkspace window(environment.policy(), url.toLocalFile());
        if (!window.test() || window.test()->analyteList()->size() != 21)
            return 3;
        window.resize(1280, 800);
        window.show();
        settle();
        std::printf("%.0f %.0f\n", (TestSupport::residentMiB() - before) * 1024.0,
                    (TestSupport::peakResidentMiB() - before) * 1024.0);
    }
    return 0;
}

Growth childGrowth(bool extreme, QString *error)
{
    const QList<double> numbers = TestSupport::childMeasures(
        {QString::fromLatin1(CHILD_ARGUMENT), extreme ? QStringLiteral("extreme") : QStringLiteral("plain")}, error);
    Growth growth;
    growth.kept = numbers.value(0) / 1024.0;
    growth.peak = numbers.value(1) / 1024.0;
    return growth;
}

void BM_OpenedExportMemory(benchmark::State &state)
{
    Growth plain;
    Growth extreme;
    QString error;
    for (auto _ : state) {
        plain = childGrowth(false, &error);
        extreme = childGrowth(true, &error);
    }
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    state.counters["plain_kept_MiB"] = plain.kept;
    state.counters["plain_peak_MiB"] = plain.peak;
    state.counters["extreme_kept_MiB"] = extreme.kept;
    state.counters["extreme_peak_MiB"] = extreme.peak;
    state.counters["kept_ratio"] = plain.kept > 0 ? extreme.kept / plain.kept : 0;
}
BENCHMARK(BM_OpenedExportMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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
        return openedExportChild(qstrcmp(argv[2], "extreme") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
