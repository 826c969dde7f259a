#include "AnalyzeExperimentWidget.h"
#include "BackgroundTask.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "GenericInputFactory.h"
#include "LuminexFactory.h"
#include "MetaTypes.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "QuorinResources.h"
#include "RawDataWidget.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <memory>

// What the user waits for while long work runs, in wall-clock time. The
// tests check what makes these hold in steps and CPU time, the same on a
// busy machine; the figures are these, taken on an idle one.
//
// Exports of a 384-well plate of ten analytes (the reports' benchmarks'
// document, experiment "Quantitative 1"), started by the pages' actions as
// the user starts them; where an export asks for analytes, the first two:
// - BM_ExportGuiWait/<kind>: the GUI thread's longest wait while the export
//   runs (guiWaitMs, a timer due every 10 ms on it; target 200 ms) and the
//   time from the start of the run until the progress dialog shows
//   (dialogMs; target 0.5 s; 0 when the export ended first);
// - BM_ExportCancel/<kind>: Cancel clicked once the export has done its
//   first step, as a click comes through the event loop, to the end of the
//   run (cancelToEndMs; target 1 s).
// Imports, cancelled 150 ms into reading a file that takes seconds, to the
// end of the import (cancelToEndMs; target 1 s): BM_ImportCancel/<kind>,
// an xPONENT CSV export, a Bio-Plex workbook and a generic template.
// Run on one core: taskset -c 7 build/bench/bench_long_work

namespace {

// Lets the pages finish what their last change queued.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The pages of the plate in one window, as the window holds them.
struct Pages
{
    Pages()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>();
        test = environment->makeTest();
        const int plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        TestSupport::CurvePlate::markRun(*test->plateList(), plate);
        TestSupport::CurvePlate::addRawSignals(*test->plateList(), *test->analyteList(), plate);
        TestSupport::CurvePlate::addExperiments(*test->experimentList(), *test->analyteList());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PlateExperimentStackedWidget(window.get());
        stack->setTest(test);
        layout->addWidget(stack);
        raw = new RawDataWidget(test, window.get());
        layout->addWidget(raw);
        window->resize(1200, 900);
        window->show();
        stack->showExperimentResults(QStringLiteral("Quantitative 1"), QString(), QString());
        analysis = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
        settle();
        CUserConfigurationFile *settings = test->userConfigurationFile().data();
        for (const QString &key : {CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::EXCEL_REPORT_KEY})
            settings->setReportColumnOption(key, CUserConfigurationFile::AllColumns);
        settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, true);
        settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, true);
        settings->setPdfHideFlags(false);
        settings->setPdfIncludeReplicates(true);
    }

    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
    AnalyzeExperimentWidget *analysis = nullptr;
    RawDataWidget *raw = nullptr;
    std::unique_ptr<TestSupport::OpenedUrls> desktop = std::make_unique<TestSupport::OpenedUrls>();
    QTemporaryDir output;
};

std::unique_ptr<Pages> &pages()
{
    static std::unique_ptr<Pages> made;
    if (!made)
        made = std::make_unique<Pages>();
    return made;
}

struct Export
{
    const char *name;
    bool raw;
    bool singleView;
    const char *action;
    const char *extension;
    bool asksAnalytes;
};

const Export EXPORTS[] = {
    {"pdf", false, true, "actionExport_to_PDF", ".pdf", true},
    {"excel-single", false, true, "actionExport_to_Excel", ".xlsx", true},
    {"excel-multi", false, false, "actionExport_to_Excel", ".xlsx", false},
    {"plate-formatted", false, true, "actionExport_to_Plate_Formatted_File", ".xlsx", false},
    {"csv-single", false, true, "actionExport_to_CSV", ".csv", false},
    {"txt-multi", false, false, "actionExport_to_TXT", ".txt", false},
    {"raw-csv-multi", true, false, "actionExport_to_CSV", ".csv", false},
    {"raw-txt-single", true, true, "actionExport_to_TXT", ".txt", false},
    {"raw-excel-single", true, true, "actionExport_to_Excel", ".xlsx", true},
    {"raw-excel-multi", true, false, "actionExport_to_Excel", ".xlsx", false},
};

// Shows the export's page in its view and answers what it asks before it
// writes: the first two analytes and the file.
QAction *prepare(Pages &area, const Export &e, TestSupport::ScriptedPrompts &prompts, const QString &file)
{
    QWidget *page = nullptr;
    if (e.raw) {
        page = area.raw;
        if (e.singleView)
            area.raw->switchToSingleAnalyteView();
        else
            area.raw->switchToMultiAnalyteView();
    } else {
        page = area.analysis;
        if (e.singleView)
            area.analysis->switchToSingleAnalyteView();
        else
            area.analysis->switchToMultiAnalyteView();
    }
    settle();
    if (e.asksAnalytes) {
        prompts.answerExec([](QDialog *dialog) {
            dialog->findChild<QAbstractButton *>(QStringLiteral("m_unselectAllButton"))->click();
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
            for (int row = 0; row < 2 && row < list->count(); ++row)
                list->item(row)->setCheckState(Qt::Checked);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }
    prompts.answerSaveFileName(file);
    return page->findChild<QAction *>(QString::fromLatin1(e.action));
}

// The GUI thread while a run goes, in wall-clock time: the longest wait
// between two turns of a timer due every 10 ms, and when the progress
// dialog was first seen.
class GuiWatch : public QObject
{
public:
    GuiWatch(QWidget *window, BackgroundTask *task)
        : m_window(window)
    {
        m_clock.start();
        connect(task, &BackgroundTask::runningChanged, this, [this](bool running) {
            tick();
            m_watching = running;
            if (running)
                m_startedAt = m_clock.elapsed();
            else
                m_endedAt = m_clock.elapsed();
        });
        connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
        m_timer.start(10);
    }

    qint64 now() const { return m_clock.elapsed(); }
    qint64 longestWait() const { return m_longestWait; }
    // From the start of the run; -1 when it was never seen.
    qint64 dialogShownAfter() const { return m_shownAt < 0 ? -1 : m_shownAt - m_startedAt; }
    qint64 endedAt() const { return m_endedAt; }

private:
    void tick()
    {
        const qint64 at = m_clock.elapsed();
        if (m_watching) {
            m_longestWait = qMax(m_longestWait, at - m_last);
            const auto *dialog = m_window->findChild<QProgressDialog *>();
            if (m_shownAt < 0 && dialog && dialog->isVisible())
                m_shownAt = at;
        }
        m_last = at;
    }

    QWidget *m_window;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_watching = false;
    qint64 m_last = 0;
    qint64 m_longestWait = 0;
    qint64 m_startedAt = 0;
    qint64 m_endedAt = -1;
    qint64 m_shownAt = -1;
};

void exportGuiWait(benchmark::State &state, const Export &e)
{
    Pages &area = *pages();
    const QString target = area.output.filePath(QStringLiteral("report") + QLatin1String(e.extension));
    BackgroundTask *task = BackgroundTask::forWindow(area.window.get());
    double wait = 0;
    double shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TestSupport::ScriptedPrompts prompts;
        QAction *action = prepare(area, e, prompts, target);
        GuiWatch watch(area.window.get(), task);
        state.ResumeTiming();
        action->trigger();
        state.PauseTiming();
        if (area.desktop->urls.isEmpty()) {
            state.SkipWithError("the report was not written");
            break;
        }
        area.desktop->urls.clear();
        wait = double(watch.longestWait());
        shown = double(qMax<qint64>(0, watch.dialogShownAfter()));
        state.ResumeTiming();
    }
    state.counters["guiWaitMs"] = wait;
    state.counters["dialogMs"] = shown;
}

void exportCancel(benchmark::State &state, const Export &e)
{
    Pages &area = *pages();
    const QString target = area.output.filePath(QStringLiteral("cancelled") + QLatin1String(e.extension));
    BackgroundTask *task = BackgroundTask::forWindow(area.window.get());
    double afterCancel = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TestSupport::ScriptedPrompts prompts;
        QAction *action = prepare(area, e, prompts, target);
        GuiWatch watch(area.window.get(), task);
        qint64 clickedAt = -1;
        prompts.answerProgress([&](QProgressDialog *dialog) {
            auto *bar = dialog->findChild<QProgressBar *>();
            QObject::connect(bar, &QProgressBar::valueChanged, dialog, [&, dialog](int value) {
                if (value < 1 || clickedAt >= 0)
                    return;
                clickedAt = -2;
                QTimer::singleShot(0, dialog, [&, dialog]() {
                    clickedAt = watch.now();
                    dialog->findChild<QPushButton *>()->click();
                });
            });
        });
        state.ResumeTiming();
        action->trigger();
        state.PauseTiming();
        if (clickedAt < 0 || !area.desktop->urls.isEmpty()) {
            state.SkipWithError("the export was not cancelled");
            break;
        }
        afterCancel = double(watch.endedAt() - clickedAt);
        state.ResumeTiming();
    }
    state.counters["cancelToEndMs"] = afterCancel;
}

// A file that takes seconds to import, and the importer that reads it.
struct Import
{
    const char *name;
    const char *file;
    bool generic;
};

const Import IMPORTS[] = {
    {"xponent-csv", "long.csv", false},
    {"bio-plex-xlsx", "long.xlsx", false},
    {"generic-xlsx", "long.xlsx", true},
};

// An xPONENT export whose Median section lists the 384 wells 200 times over.
QByteArray longXPonentExport()
{
    QByteArray out = "Program,xPONENT\nResults\nDataType:,Median\nLocation,Sample";
    for (int a = 1; a <= 10; ++a)
        out += ",IL-" + QByteArray::number(a);
    out += ",Total Events\n";
    for (int n = 0; n < 200 * 384; ++n) {
        const int well = n % 384;
        out += '"' + QByteArray::number(well + 1) + "(1," + char('A' + well % 16) + QByteArray::number(well / 16 + 1)
            + ")\",Unknown" + QByteArray::number(well / 2 + 1);
        for (int a = 1; a <= 10; ++a)
            out += ',' + QByteArray::number(n % 9973 + a * 0.25, 'f', 2);
        out += ",100\n";
    }
    return out;
}

QByteArray importBytes(const Import &i)
{
    if (QByteArray(i.file).endsWith(".csv"))
        return longXPonentExport();
    // A workbook whose first sheet holds a million numbers.
    QFile file(BuildPaths::sourcePath(QStringLiteral("tests/data/workbooks/generic_long_first_sheet.xlsx")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Says when the importer asks for the file.
class ReadWatchingPolicy : public TestSupport::FakeSecurityPolicy
{
public:
    QByteArray openFile(const QUrl &url) override
    {
        asked = true;
        return FakeSecurityPolicy::openFile(url);
    }

    std::atomic<bool> asked{false};
};

void importCancel(benchmark::State &state, const Import &i)
{
    Pages &area = *pages();
    const QByteArray bytes = importBytes(i);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/") + QLatin1String(i.file));
    double afterCancel = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ResultsFactory> importer;
        if (i.generic)
            importer = std::make_unique<GenericInputFactory>();
        else
            importer = std::make_unique<LuminexFactory>();
        importer->setInstrumentConfigurationFile(area.environment->instrumentSettings());
        importer->setUserConfigurationFile(area.environment->userSettings());
        const auto policy = QSharedPointer<ReadWatchingPolicy>::create();
        policy->setFile(url, bytes);
        importer->setSecurityPolicy(policy);
        std::atomic<bool> ended{false};
        QElapsedTimer clock;
        std::unique_ptr<QThread> worker(QThread::create([&]() {
            importer->extractResults(url);
            ended = true;
        }));
        state.ResumeTiming();
        worker->start();
        while (!policy->asked && !ended)
            QThread::usleep(100);
        QThread::msleep(150);
        const bool endedFirst = ended;
        clock.start();
        importer->cancel();
        worker->wait();
        state.PauseTiming();
        if (endedFirst || !importer->wasCancelled() || importer->result()) {
            state.SkipWithError("the import ended before Cancel");
            break;
        }
        afterCancel = double(clock.elapsed());
        state.ResumeTiming();
    }
    state.counters["cancelToEndMs"] = afterCancel;
}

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
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    for (const Export &e : EXPORTS) {
        benchmark::RegisterBenchmark((std::string("BM_ExportGuiWait/") + e.name).c_str(), exportGuiWait, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const Export &e : EXPORTS) {
        benchmark::RegisterBenchmark((std::string("BM_ExportCancel/") + e.name).c_str(), exportCancel, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (const Import &i : IMPORTS) {
        benchmark::RegisterBenchmark((std::string("BM_ImportCancel/") + i.name).c_str(), importCancel, i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window goes before the application.
    pages().reset();
    return 0;
}
