#include "SingleAnalyteCurveDataModel.h"
#include "QStandardCurveTableWidget.h"
#include "MultiAnalyteCurveDataModel.h"
#include "AnalyteFilterProxyModel.h"
#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "ExcludedWellsWidget.h"
#include "ExperimentAnalysisListWidget.h"
#include "MainWorkspace.h"
#include "MetaTypes.h"
#include "MultiAnalyteExperimentResultsModel.h"
#include "PlateExperimentStackedWidget.h"
#include "QSelectOutliersCommand.h"
#include "QExperimentsTreeModel.h"
#include "QSelectOutliersCommand.h"
#include "RawDataWidget.h"
#include "QuorinResources.h"
#include "RebuildScheduler.h"
#include "ResultsWidget.h"
#include "ScriptedPrompts.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QTableView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

// The views' work after an edit, in the main window opened on a 384-well
// plate of 10 analytes with its experiments (three quantitative, one of
// relative potency, three curves each):
// - each optimisation of the experiment list on one curve, the command with
//   the list's update: at most 100 ms;
// - a standard dropped on an experiment: at most 20 ms.
// Run on one core (taskset -c 2 build/bench/bench_view_rebuild).

namespace {

const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/bench/curves384.quorin"));

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    std::unique_ptr<TestSupport::ScriptedPrompts> prompts;
    std::unique_ptr<MainWorkspace> window;
    ExperimentAnalysisListWidget *list = nullptr;
    QString error;

    Setup()
    {
        initQuorinResources();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false\ndefault.warning=false"));
        environment = std::make_unique<TestSupport::TestEnvironment>();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        environment->storeConfigurationLocation();
        error = TestSupport::CurvePlate::serve(*environment, FILE_URL, true);
        if (!error.isEmpty())
            return;
        prompts = std::make_unique<TestSupport::ScriptedPrompts>();
        window = std::make_unique<MainWorkspace>(environment->policy(), QString());
        window->resize(1400, 900);
        window->show();
        if (!window->openFile(FILE_URL) || !window->test()) {
            error = QStringLiteral("the file did not load");
            return;
        }
        auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
        list = area ? area->experimentList() : nullptr;
        if (!list || !list->model())
            error = QStringLiteral("no experiment list");
        QCoreApplication::processEvents();
    }

    QUndoStack *stack() const { return window->test()->undoStack(); }
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

// Action 0: fit and outliers, 1: fit only, 2: outliers only; on curve 1 of
// the first experiment, chosen in the list as a user does.
void BM_OptimiseFromList(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    static const char *const ACTIONS[] = {"actionAuto_Fit_Curve", "actionOptimize_Curve_Fit",
                                          "actionOptimize_Outliers"};
    QAction *action = s.list->findChild<QAction *>(QString::fromLatin1(ACTIONS[state.range(0)]));
    QTreeView *tree = s.list->treeView();
    const QModelIndex curve = tree->model()->index(1, 0, tree->model()->index(0, 0));
    tree->selectionModel()->setCurrentIndex(curve, QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    // Undone steps stay on the stack until the next push: count by index.
    const int steps = s.stack()->index();
    for (auto _ : state) {
        action->trigger();
        state.PauseTiming();
        if (s.stack()->index() != steps + 1) {
            state.SkipWithError("the optimisation did not run");
            return;
        }
        s.stack()->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["analytes"] = 10;
}
BENCHMARK(BM_OptimiseFromList)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same optimisations as commands alone, on a test no view shows: what
// the list adds is the difference.
void BM_OptimiseCommandAlone(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const QSharedPointer<CTest> test = s.environment->makeTest();
    TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
    TestSupport::CurvePlate::addExperiments(*test->experimentList(), *test->analyteList());
    QExperimentsTreeModel model(test);
    const QModelIndex experiment = model.index(0, 0);
    for (auto _ : state) {
        bool pushed = false;
        switch (state.range(0)) {
        case 0:
            pushed = model.autoFitCurve(1, experiment);
            break;
        case 1:
            pushed = model.optimizeCurveFit(1, experiment);
            break;
        default:
            pushed = model.optimizeOutliers(1, experiment);
            break;
        }
        state.PauseTiming();
        if (!pushed) {
            state.SkipWithError("the optimisation did not run");
            return;
        }
        test->undoStack()->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OptimiseCommandAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A standard dropped on a new experiment, through the list's model as the
// tree's drop hands it on; each drop is undone untimed.
void BM_DropStandardOnExperiment(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    QExperimentsTreeModel *model = s.list->model();
    model->addExperiment(CExperimentData::Quantitative);
    const QModelIndex experiment = model->index(model->rowCount() - 1, 0);
    QMimeData data;
    data.setData(QStringLiteral("DragDropGroup"), TestSupport::CurvePlate::groupName(1).toUtf8());
    for (auto _ : state) {
        if (!model->dropMimeData(&data, Qt::CopyAction, -1, 0, experiment)) {
            state.SkipWithError("the drop was refused");
            return;
        }
        state.PauseTiming();
        s.stack()->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropStandardOnExperiment)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The results of a quantitative page on the measured plate (every well read
// with results): the first build of its two trees, at most 500 ms; a well
// edit (a standard replicate excluded for one analyte) with three pages
// open and one shown: the command, then the rebuilds it sets off (the shown
// page's at most 100 ms, the hidden pages' and the tree of the view not
// shown at most 1 ms: they only mark themselves dirty).

const QUrl MEASURED_URL = QUrl::fromLocalFile(QStringLiteral("/bench/measured384.quorin"));

struct MeasuredSetup
{
    std::unique_ptr<MainWorkspace> window;
    QList<AnalyzeExperimentWidget *> pages;
    QString error;

    MeasuredSetup()
    {
        Setup &s = setup();
        if (!s.error.isEmpty()) {
            error = s.error;
            return;
        }
        error = TestSupport::CurvePlate::serveMeasured(*s.environment, MEASURED_URL);
        if (!error.isEmpty())
            return;
        window = std::make_unique<MainWorkspace>(s.environment->policy(), QString());
        window->resize(1400, 900);
        window->show();
        if (!window->openFile(MEASURED_URL) || !window->test()) {
            error = QStringLiteral("the measured file did not load");
            return;
        }
        auto *area = qobject_cast<ResultsWidget *>(window->currentTab());
        if (!area) {
            error = QStringLiteral("no analysis area");
            return;
        }
        // The third page opened stays shown.
        for (int e = 0; e < TestSupport::CurvePlate::QUANTITATIVE_EXPERIMENTS; ++e) {
            area->stack()->showExperimentResults(TestSupport::CurvePlate::experimentName(e), QString(), QString());
            pages << qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
            QCoreApplication::processEvents();
        }
        if (pages.contains(nullptr))
            error = QStringLiteral("an experiment page is missing");
    }
};

MeasuredSetup &measuredSetup()
{
    static MeasuredSetup instance;
    return instance;
}

QAbstractItemModel *sourceOf(AnalyteFilterProxyModel *filter)
{
    auto *format = qobject_cast<QAbstractProxyModel *>(filter->sourceModel());
    return format ? format->sourceModel() : nullptr;
}

QStringList cells(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            lines << index.data().toString() + QLatin1Char('|') + index.data(Qt::CheckStateRole).toString() +
                         QLatin1Char('|') + index.data(Qt::ToolTipRole).toString();
        }
        lines += cells(model, model.index(row, 0, parent));
    }
    return lines;
}

void BM_ResultsModelsFirstBuild(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const QSharedPointer<CTest> test = s.environment->makeTest();
    const int plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
    TestSupport::CurvePlate::markRun(*test->plateList(), plate);
    TestSupport::CurvePlate::addExperiments(*test->experimentList(), *test->analyteList());
    const int experiment = test->experimentList()->idAt(0);
    // The curves are fitted once for the test, as a page opened second finds them.
    { SingleAnalyteExperimentResultsModel warm(experiment, test); }
    int rows = 0;
    for (auto _ : state) {
        SingleAnalyteExperimentResultsModel single(experiment, test);
        MultiAnalyteExperimentResultsModel multi(experiment, test);
        rows = single.rowCount() + multi.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ResultsModelsFirstBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Arg 0: doCommand alone; 1: the rebuilds it sets off, events processed
// until no model waits (the shown page's shown tree; the hidden ones, and the
// tree of the view not shown, only mark).
void BM_WellEditThreePagesOneShown(benchmark::State &state)
{
    MeasuredSetup &m = measuredSetup();
    if (!m.error.isEmpty()) {
        state.SkipWithError(qPrintable(m.error));
        return;
    }
    const QSharedPointer<CTest> test = m.window->test();
    CPlates *plates = test->plateList();
    const int plate = plates->idAt(0);
    const int analyte = test->analyteList()->idAt(0);
    QList<RebuildScheduler *> shown;
    QList<RebuildScheduler *> hidden;
    int hiddenRebuilds = 0;
    for (AnalyzeExperimentWidget *page : std::as_const(m.pages)) {
        for (AnalyteFilterProxyModel *chain : {page->singleAnalyteModel(), page->multiAnalyteModel()}) {
            auto *source = dynamic_cast<AbstractExperimentResultsTreeModel *>(sourceOf(chain));
            if (!source) {
                state.SkipWithError("a page has no results tree");
                return;
            }
            // Only the tree of the view shown rebuilds; the other waits like
            // a hidden page's.
            const bool treeShown = page->isVisible() && (chain == page->singleAnalyteModel()) == page->isSingleAnalyteView();
            (treeShown ? shown : hidden) << source->rebuildScheduler();
            if (!treeShown)
                QObject::connect(source->rebuildScheduler(), &RebuildScheduler::rebuilt, [&hiddenRebuilds] {
                    ++hiddenRebuilds;
                });
        }
    }
    if (shown.size() != 1 || hidden.size() != 5) {
        state.SkipWithError("not one page shown of three");
        return;
    }
    const auto settle = [&shown] {
        do
            QCoreApplication::processEvents();
        while (std::any_of(shown.cbegin(), shown.cend(), [](RebuildScheduler *r) { return r->isDirty() && !r->isSuspended(); }));
    };
    const QMap<CWellLocation, bool> marks{{CWellLocation(QStringLiteral("A2")), true}};
    for (auto _ : state) {
        if (state.range(0) == 1)
            state.PauseTiming();
        test->doCommand(new QSelectOutliersCommand(plate, marks, plates, analyte));
        if (state.range(0) == 1)
            state.ResumeTiming();
        else
            state.PauseTiming();
        settle();
        if (state.range(0) == 1)
            state.PauseTiming();
        test->undoStack()->undo();
        settle();
        state.ResumeTiming();
    }
    state.counters["hiddenRebuilds"] = hiddenRebuilds;
    // The shown page's trees equal fresh ones.
    test->doCommand(new QSelectOutliersCommand(plate, marks, plates, analyte));
    settle();
    AnalyzeExperimentWidget *page = m.pages.last();
    const int experiment = static_cast<AbstractExperimentResultsTreeModel *>(sourceOf(page->singleAnalyteModel()))
                               ->experimentId();
    SingleAnalyteExperimentResultsModel freshSingle(experiment, test);
    MultiAnalyteExperimentResultsModel freshMulti(experiment, test);
    static_cast<AbstractExperimentResultsTreeModel *>(sourceOf(page->multiAnalyteModel()))->rebuildScheduler()->flush();
    if (cells(*sourceOf(page->singleAnalyteModel())) != cells(freshSingle) ||
        cells(*sourceOf(page->multiAnalyteModel())) != cells(freshMulti))
        state.SkipWithError("a rebuilt tree differs from a fresh one");
    test->undoStack()->undo();
    settle();
}
BENCHMARK(BM_WellEditThreePagesOneShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

// The analysis page as the user meets it on the measured plate: its first
// show (built, shown, painted with grab()) at most 1 s; a well edit on the
// shown page, its rebuilds and the repaint at most 150 ms; showing a page
// the edit left dirty, its rebuilds and the repaint at most 150 ms. Every
// figure is wall time on the GUI thread, events processed until no shown
// tree, plot or grid waits.

ResultsWidget *measuredArea()
{
    MeasuredSetup &m = measuredSetup();
    return m.window ? qobject_cast<ResultsWidget *>(m.window->currentTab()) : nullptr;
}

void settleShownPage(AnalyzeExperimentWidget *page)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *source = dynamic_cast<AbstractExperimentResultsTreeModel *>(sourceOf(page->singleAnalyteModel()));
    while (source && source->rebuildScheduler()->isDirty())
        QCoreApplication::processEvents();
    page->grab();
}

void BM_AnalysisPageFirstShow(benchmark::State &state)
{
    MeasuredSetup &m = measuredSetup();
    ResultsWidget *area = measuredArea();
    if (!m.error.isEmpty() || !area) {
        state.SkipWithError(m.error.isEmpty() ? "no analysis area" : qPrintable(m.error));
        return;
    }
    const QSharedPointer<CTest> test = m.window->test();
    CExperiments *experiments = test->experimentList();
    const CExperimentData model = *experiments->find(experiments->idAt(0));
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new experiment like the first, so that each round builds a page.
        const QString name = QStringLiteral("First show %1").arg(++made);
        const int id = experiments->add(name);
        const QList<CExperimentCurveItem> curves = model.orderedStandards();
        for (int i = 0; i < curves.size(); ++i) {
            experiments->addStandardCurve(id, curves.at(i).standardName(), curves.at(i).fit(), curves.at(i).color(),
                                          true);
            for (const QString &group : model.sampleGroups(i))
                experiments->addSampleGroupToCurve(id, i, group, QColor(Qt::gray));
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        area->stack()->showExperimentResults(name, QString(), QString());
        auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
        settleShownPage(page);
        state.PauseTiming();
        experiments->remove(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalysisPageFirstShow)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Arg 0: a well edit on the shown page; 1: showing another page the edit
// left dirty.
void BM_AnalysisPageEditRepaint(benchmark::State &state)
{
    MeasuredSetup &m = measuredSetup();
    ResultsWidget *area = measuredArea();
    if (!m.error.isEmpty() || !area) {
        state.SkipWithError(m.error.isEmpty() ? "no analysis area" : qPrintable(m.error));
        return;
    }
    const QSharedPointer<CTest> test = m.window->test();
    CPlates *plates = test->plateList();
    const int plate = plates->idAt(0);
    const int analyte = test->analyteList()->idAt(0);
    const QString shownName = TestSupport::CurvePlate::experimentName(0);
    const QString otherName = TestSupport::CurvePlate::experimentName(1);
    const auto show = [area](const QString &name) {
        area->stack()->showExperimentResults(name, QString(), QString());
        auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
        settleShownPage(page);
        return page;
    };
    const QMap<CWellLocation, bool> marks{{CWellLocation(QStringLiteral("A2")), true}};
    show(otherName);
    AnalyzeExperimentWidget *page = show(shownName);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            test->doCommand(new QSelectOutliersCommand(plate, marks, plates, analyte));
            settleShownPage(page);
            state.PauseTiming();
            test->undoStack()->undo();
            settleShownPage(page);
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            test->doCommand(new QSelectOutliersCommand(plate, marks, plates, analyte));
            settleShownPage(page);
            state.ResumeTiming();
            show(otherName);
            state.PauseTiming();
            test->undoStack()->undo();
            show(shownName);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_AnalysisPageEditRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The curve editor of each of the three pages (its panel current in each
// tool box, only the last page shown), a well edit: at most 100 ms. Arg 0:
// the command and every model rebuild it sets off, results trees and curve
// tables of the shown page; 1: the shown page's curve tables alone, after the
// command. The hidden pages' curve tables only mark themselves.
void BM_WellEditThreeCurveEditors(benchmark::State &state)
{
    MeasuredSetup &m = measuredSetup();
    if (!m.error.isEmpty()) {
        state.SkipWithError(qPrintable(m.error));
        return;
    }
    const QSharedPointer<CTest> test = m.window->test();
    CPlates *plates = test->plateList();
    const int plate = plates->idAt(0);
    const int analyte = test->analyteList()->idAt(0);
    QList<RebuildScheduler *> shown;
    int hiddenRebuilds = 0;
    int shownRebuilds = 0;
    for (AnalyzeExperimentWidget *page : std::as_const(m.pages)) {
        auto *editor = page->findChild<QStandardCurveTableWidget *>();
        if (!editor) {
            state.SkipWithError("a page has no curve editor");
            return;
        }
        editor->switchToSingleAnalyteView();
        QList<RebuildScheduler *> schedulers{editor->singleAnalyteModel()->rebuildScheduler(),
                                             editor->multiAnalyteModel()->rebuildScheduler()};
        for (AnalyteFilterProxyModel *chain : {page->singleAnalyteModel(), page->multiAnalyteModel()}) {
            if (auto *source = dynamic_cast<AbstractExperimentResultsTreeModel *>(sourceOf(chain)))
                schedulers << source->rebuildScheduler();
        }
        int *count = page->isVisible() ? &shownRebuilds : &hiddenRebuilds;
        for (int i = 0; i < 2; ++i)
            QObject::connect(schedulers.at(i), &RebuildScheduler::rebuilt, [count] { ++*count; });
        if (page->isVisible())
            shown << schedulers;
    }
    if (shown.size() != 4) {
        state.SkipWithError("not one page shown of three");
        return;
    }
    const auto settle = [&shown] {
        do
            QCoreApplication::processEvents();
        while (std::any_of(shown.cbegin(), shown.cend(), [](RebuildScheduler *r) { return r->isDirty() && !r->isSuspended(); }));
    };
    const QMap<CWellLocation, bool> marks{{CWellLocation(QStringLiteral("A2")), true}};
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            test->doCommand(new QSelectOutliersCommand(plate, marks, plates, analyte));
            state.ResumeTiming();
            shown.at(0)->flush();
            shown.at(1)->flush();
        } else {
            test->doCommand(new QSelectOutliersCommand(plate, marks, plates, analyte));
            settle();
        }
        state.PauseTiming();
        settle();
        test->undoStack()->undo();
        settle();
        state.ResumeTiming();
    }
    // Per edit and its undo.
    state.counters["shownCurveTableRebuilds"] = double(shownRebuilds) / double(2 * state.iterations());
    state.counters["hiddenCurveTableRebuilds"] = hiddenRebuilds;
}
BENCHMARK(BM_WellEditThreeCurveEditors)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

// The multi-analyte curve table of the first curve of the 10-analyte plate
// filled, shown in a table view: at most 5 ms.
void BM_CurveEditorMultiTableFill(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const QSharedPointer<CTest> test = s.environment->makeTest();
    TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
    TestSupport::CurvePlate::addExperiments(*test->experimentList(), *test->analyteList());
    const int experiment = test->experimentList()->idAt(0);
    MultiAnalyteCurveDataModel model(experiment, test);
    QTableView view;
    view.setModel(&model);
    view.resize(260, 400);
    view.show();
    QCoreApplication::processEvents();
    int rows = 0;
    for (auto _ : state) {
        model.setCurveIndex(0);
        rows = model.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CurveEditorMultiTableFill)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

namespace {

// The raw-data and excluded-wells pages as hidden tabs over the plate with
// raw signals (384 wells x 10 analytes x 3 names): a well edit costs them at
// most 1 ms while hidden (the edit's command included); showing the Raw Data
// tab afterwards, its rebuild and a grab() of the page, at most 150 ms
// (argument 0: the side-by-side table it starts on, 1: the single table).
struct HiddenPages
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    std::unique_ptr<QTabWidget> tabs;
    QWidget *other = nullptr;
    RawDataWidget *rawData = nullptr;
    ExcludedWellsWidget *excluded = nullptr;
    int plate = -1;
    QString error;

    HiddenPages()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        test = environment->makeTest();
        plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        TestSupport::CurvePlate::addRawSignals(*test->plateList(), *test->analyteList(), plate);
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(1400, 900);
        other = new QWidget;
        tabs->addTab(other, QStringLiteral("Analysis"));
        rawData = new RawDataWidget(test);
        tabs->addTab(rawData, QStringLiteral("Raw Data"));
        excluded = new ExcludedWellsWidget(test);
        tabs->addTab(excluded, QStringLiteral("Excluded Wells"));
        tabs->show();
        QCoreApplication::processEvents();
    }

    // One audited well edit, alternating so that every run changes the well.
    void editWell(int run)
    {
        test->doCommand(new QSelectOutliersCommand(plate, {{CWellLocation(10, 10), run % 2 == 0}},
                                                   test->plateList(), test->analyteList()->idAt(0)));
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<HiddenPages> &hiddenPagesHolder()
{
    static std::unique_ptr<HiddenPages> instance;
    return instance;
}

HiddenPages &hiddenPages()
{
    std::unique_ptr<HiddenPages> &holder = hiddenPagesHolder();
    if (!holder)
        holder = std::make_unique<HiddenPages>();
    return *holder;
}

void BM_RawDataHiddenWellEdit(benchmark::State &state)
{
    HiddenPages &s = hiddenPages();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    s.tabs->setCurrentWidget(s.other);
    QCoreApplication::processEvents();
    int run = 0;
    for (auto _ : state)
        s.editWell(run++);
}
BENCHMARK(BM_RawDataHiddenWellEdit)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RawDataShowTab(benchmark::State &state)
{
    HiddenPages &s = hiddenPages();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    if (state.range(0) == 1)
        s.rawData->switchToSingleAnalyteView();
    else
        s.rawData->switchToMultiAnalyteView();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.tabs->setCurrentWidget(s.other);
        QCoreApplication::processEvents();
        s.editWell(run++);
        state.ResumeTiming();
        s.tabs->setCurrentWidget(s.rawData);
        QCoreApplication::processEvents();
        const QPixmap shot = s.rawData->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_RawDataShowTab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
    // The windows and environment go before the application.
    measuredSetup().window.reset();
    hiddenPagesHolder().reset();
    setup().window.reset();
    setup().prompts.reset();
    setup().environment.reset();
    return 0;
}
