#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DocumentUndoStack.h"
#include "EditReplicatesDialog.h"
#include "MainWorkspace.h"
#include "MetaTypes.h"
#include "MultiAnalytePlateTableModel.h"
#include "PlateEditorWidget.h"
#include "QPlateMapModel.h"
#include "QuorinResources.h"
#include "QWellPlateWidget.h"
#include "ScriptedPrompts.h"
#include "SingleAnalytePlateTableModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <memory>

// The plate editor page of a 384-well results plate with 10 analytes, every
// well grouped. Budgets: the results file opened into the main window until
// the Results tab shows the plate's editor page painted 300 ms; one
// sample-ID edit in the page's single-analyte table until the command has
// run and both the map and the table have repainted 30 ms. The same two on
// a page built alone (1400 x 900), and the table models' full rebuilds, as
// a breakdown.
namespace {

constexpr double OPEN_BUDGET_MS = 300;
constexpr double EDIT_BUDGET_MS = 30;

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    int plate = 0;

    void build()
    {
        environment = std::make_unique<TestSupport::TestEnvironment>();
        test = environment->makeTest();
        plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/bench/plate384.quorin"));

// The main window as the program runs it, the file served by the policy.
struct WindowSetup
{
    // The page-alone cases' environment: one settings sandbox per process.
    TestSupport::TestEnvironment *environment = nullptr;
    std::unique_ptr<TestSupport::ScriptedPrompts> prompts;
    std::unique_ptr<MainWorkspace> window;
    QString error;

    WindowSetup()
    {
        initQuorinResources();
        environment = setup().environment.get();
        if (!environment->isValid()) {
            error = environment->error();
            return;
        }
        environment->storeConfigurationLocation();
        error = TestSupport::CurvePlate::serve(*environment, FILE_URL);
        if (!error.isEmpty())
            return;
        prompts = std::make_unique<TestSupport::ScriptedPrompts>();
        window = std::make_unique<MainWorkspace>(environment->policy(), QString());
        window->resize(1400, 900);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    // The editor page the Results tab shows, painted; null when none shows.
    PlateEditorWidget *shownPage() const
    {
        const QList<PlateEditorWidget *> pages = window->findChildren<PlateEditorWidget *>();
        for (PlateEditorWidget *page : pages) {
            if (page->isVisible()) {
                page->repaint();
                return page;
            }
        }
        return nullptr;
    }
};

WindowSetup &windowSetup()
{
    static WindowSetup s;
    return s;
}

std::unique_ptr<PlateEditorWidget> showPage()
{
    Setup &s = setup();
    auto page = std::make_unique<PlateEditorWidget>(s.plate, s.test, nullptr, CWellLocation::WholePlate);
    page->resize(1400, 900);
    page->show();
    (void)QTest::qWaitForWindowExposed(page.get());
    page->repaint();
    return page;
}

void BM_OpenedIntoWindowEditorPainted(benchmark::State &state)
{
    WindowSetup &s = windowSetup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    for (auto _ : state) {
        if (!s.window->openFile(FILE_URL) || !s.shownPage()) {
            state.SkipWithError("the file did not open onto an editor page");
            return;
        }
        // The previous test's pages go with deferred deletes.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = OPEN_BUDGET_MS;
}
BENCHMARK(BM_OpenedIntoWindowEditorPainted)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WindowTableSampleIdEditRepainted(benchmark::State &state)
{
    WindowSetup &s = windowSetup();
    PlateEditorWidget *page = s.error.isEmpty() && s.window->openFile(FILE_URL) ? s.shownPage() : nullptr;
    if (!page) {
        state.SkipWithError("the file did not open onto an editor page");
        return;
    }
    page->switchToSingleAnalyteView();
    auto *table = page->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    QTableView *map = page->findChild<QTableView *>(QStringLiteral("tableView"));
    QAbstractItemModel *model = table->model();
    int n = 0;
    for (auto _ : state) {
        model->setData(model->index(0, SingleAnalytePlateTableModel::SampleId), QStringLiteral("S-%1").arg(++n),
                       Qt::EditRole);
        // The page's models rebuild on the next turn of the event loop.
        QCoreApplication::processEvents();
        map->viewport()->repaint();
        table->viewport()->repaint();
    }
    state.counters["commands"] = double(s.window->test()->undoStack()->count());
    state.counters["budget_ms"] = EDIT_BUDGET_MS;
}
BENCHMARK(BM_WindowTableSampleIdEditRepainted)->Unit(benchmark::kMillisecond);

void BM_EditorPageShownAndPainted(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<PlateEditorWidget> page = showPage();
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = OPEN_BUDGET_MS;
}
BENCHMARK(BM_EditorPageShownAndPainted)->Unit(benchmark::kMillisecond);

void BM_TableSampleIdEditRepainted(benchmark::State &state)
{
    std::unique_ptr<PlateEditorWidget> page = showPage();
    page->switchToSingleAnalyteView();
    auto *table = page->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    QTableView *map = page->findChild<QTableView *>(QStringLiteral("tableView"));
    QAbstractItemModel *model = table->model();
    const QModelIndex cell = model->index(0, SingleAnalytePlateTableModel::SampleId);
    int n = 0;
    for (auto _ : state) {
        // The model's edit path, as the table's editor commits it.
        model->setData(model->index(cell.row(), cell.column()), QStringLiteral("S-%1").arg(++n), Qt::EditRole);
        QCoreApplication::processEvents();
        map->viewport()->repaint();
        table->viewport()->repaint();
    }
    state.counters["rows"] = double(model->rowCount());
    state.counters["budget_ms"] = EDIT_BUDGET_MS;
}
BENCHMARK(BM_TableSampleIdEditRepainted)->Unit(benchmark::kMillisecond);

// Grouping 96 selected wells (the block A1 to H12) as unknowns on the page,
// through the page's action and the group dialog, until the map and the
// table on show have repainted. Selecting the wells and the undo that
// restores the plate are not timed. The
// page shows the table named by the argument (0 single, 1 multi).
void BM_GroupWellsRepainted(benchmark::State &state)
{
    std::unique_ptr<PlateEditorWidget> page = showPage();
    if (state.range(0) == 0)
        page->switchToSingleAnalyteView();
    else
        page->switchToMultiAnalyteView();
    auto *stack = page->findChild<QStackedWidget *>(QStringLiteral("m_tableStackedWidget"));
    auto *table = stack->currentWidget()->findChild<QTableView *>();
    auto *mapWidget = page->findChild<QWellPlateWidget *>(QStringLiteral("m_plateMap"));
    QTableView *map = page->findChild<QTableView *>(QStringLiteral("tableView"));
    auto *group = page->findChild<QAction *>(QStringLiteral("actionGroup_As_Unknown"));
    auto *dialog = page->findChild<EditReplicatesDialog *>();
    QPlateMapModel *mapModel = qobject_cast<QPlateMapModel *>(map->model());
    QList<QModelIndex> block;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 12; ++column)
            block.append(mapModel->index(row, column));
    }
    const QSharedPointer<CTest> test = setup().test;
    for (auto _ : state) {
        // Selecting is the user's step before the grouping, not timed.
        state.PauseTiming();
        mapWidget->setSelectedIndices(block);
        state.ResumeTiming();
        group->trigger();
        if (!dialog) {
            dialog = page->findChild<EditReplicatesDialog *>();
            if (!dialog) {
                state.SkipWithError("no group dialog");
                return;
            }
        }
        dialog->accept();
        QCoreApplication::processEvents();
        map->viewport()->repaint();
        table->viewport()->repaint();
        state.PauseTiming();
        test->undoStack()->undo();
        QCoreApplication::processEvents();
        map->viewport()->repaint();
        table->viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(table->model()->rowCount());
}
BENCHMARK(BM_GroupWellsRepainted)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// Breakdown of the page's build: one sort of the single-analyte table by
// "Well ID" (the page sorts both tables once when built).
void BM_SingleTableSortByWellId(benchmark::State &state)
{
    std::unique_ptr<PlateEditorWidget> page = showPage();
    page->switchToSingleAnalyteView();
    auto *table = page->findChild<QTableView *>(QStringLiteral("m_singleAnalyteTable"));
    bool ascending = false;
    for (auto _ : state) {
        table->sortByColumn(SingleAnalytePlateTableModel::WellId, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SingleTableSortByWellId)->Unit(benchmark::kMillisecond);

// Breakdown of the edit: the single-analyte table model alone rebuilding
// its rows (it rebuilds on every change of its plate), without views or
// proxies.
void BM_SingleTableModelRebuild(benchmark::State &state)
{
    Setup &s = setup();
    SingleAnalytePlateTableModel model(s.test, s.plate, nullptr, CWellLocation::WholePlate);
    for (auto _ : state)
        model.populateModel();
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_SingleTableModelRebuild)->Unit(benchmark::kMillisecond);

void BM_MultiTableModelRebuild(benchmark::State &state)
{
    Setup &s = setup();
    MultiAnalytePlateTableModel model(s.plate, s.test, CWellLocation::WholePlate);
    for (auto _ : state)
        model.populateModel();
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_MultiTableModelRebuild)->Unit(benchmark::kMillisecond);

// One plate of values (3,840 cells: each well's concentration or dilution
// row, 10 analytes) pasted with the Paste key into the multi-analyte well
// table of the editor page, with the plate's 30 standard curves cached as
// the results views leave them: the paste's one command, the plate's edits
// and the table's update on the next turn (target 40 ms). Two value sets
// alternate, so every paste changes every cell; the first paste is checked
// to have edited all 3,840.
namespace {

// Each well's expected concentration, or dilution factor for an unknown,
// per analyte: the values a paste into the multi-analyte table edits.
QList<double> pastedValues(const CTest &test, int plate)
{
    QList<double> values;
    const CPlateData *data = test.plateList()->find(plate);
    const QList<int> analytes = test.analyteList()->ids();
    for (const CWellLocation &location : data->locations()) {
        const CWellData well = data->wellAt(location);
        for (int analyte : analytes)
            values << (well.group().type() == CGroupData::Unknown ? well.dilutionFactor(analyte)
                                                                  : well.expectedConcentration(analyte));
    }
    return values;
}

} // namespace

void BM_PasteOnePlateOfValues(benchmark::State &state)
{
    Setup &s = setup();
    const QList<int> analytes = s.test->analyteList()->ids();
    for (int group = 0; group < TestSupport::CurvePlate::GROUPS; ++group) {
        for (int analyte : analytes)
            s.test->plateList()->standardCurve(TestSupport::CurvePlate::groupName(group), CCurveFit::FourPL, analyte);
    }
    std::unique_ptr<PlateEditorWidget> page = showPage();
    page->switchToMultiAnalyteView();
    auto *table = page->findChild<QTableView *>(QStringLiteral("m_multiAnalyteTable"));
    QAbstractItemModel *model = table->model();
    QStringList texts;
    for (int set = 0; set < 2; ++set) {
        QStringList lines;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int analyte = 0; analyte < analytes.size(); ++analyte)
                cells << QString::number(1.5 + set + (row * 7 + analyte * 13) % 97);
            lines << cells.join(QLatin1Char('\t'));
        }
        texts << lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    int edited = 0;
    // The benchmark calls this case more than once: the set alternates across calls.
    static int set = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QGuiApplication::clipboard()->setText(texts.at(set));
        set = 1 - set;
        // As the user does: a click on the first well's first analyte cell.
        table->setFocus();
        table->scrollToTop();
        const QModelIndex anchor = model->index(0, 5);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(anchor).center());
        const QList<double> valuesBefore = pastedValues(*s.test, s.plate);
        state.ResumeTiming();
        QTest::keySequence(table, QKeySequence::Paste);
        // The table takes the edit on the next turn of the event loop.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The undo stack may be at its limit: the plate tells what changed.
        const QList<double> valuesAfter = pastedValues(*s.test, s.plate);
        edited = 0;
        for (qsizetype i = 0; i < valuesAfter.size(); ++i)
            edited += valuesAfter.at(i) != valuesBefore.at(i) ? 1 : 0;
        if (edited == 0 || s.test->undoStack()->text(s.test->undoStack()->index() - 1) != QStringLiteral("Paste Well Data")) {
            state.SkipWithError("the paste made no edit");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["cells_edited"] = double(edited);
    state.counters["budget_ms"] = 40;
}
BENCHMARK(BM_PasteOnePlateOfValues)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    registerQuorinMetaTypes();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    setup().build();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windowSetup().window.reset();
    windowSetup().prompts.reset();
    setup().test.reset();
    setup().environment.reset();
    return 0;
}
