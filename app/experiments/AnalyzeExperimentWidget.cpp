/*
 * Shows one experiment's results as either a standard curve plot with a single-analyte tree, or a
 * grid of per-analyte curve charts with a multi-analyte tree; m_singleAnalyte picks between them.
 * The constructor builds both trees, parents the given models to the page, and wires the test's
 * managers to slots that request rebuilds from schedulers. A suspender runs each scheduler only
 * while its view is the one shown. Actions flag outliers through one compound undo command, import
 * external curves, and export results as text, Excel or PDF and the plot as PNG or SVG.
 */
#include "AnalyzeExperimentWidget.h"
#include "ui_AnalyzeExperimentWidget.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CFinalReportWriter.h"
#include "CUserRoles.h"
#include "ColumnSetting.h"
#include "CurveChartRenderer.h"
#include "DecimalNumberDelegate.h"
#include "HeaderViewInfo.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "MultiAnalytePotencyExcelReporter.h"
#include "PlateFormatExcelReportWriter.h"
#include "SingleAnalyteCurvePotencyReporter.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "ExpandedTreeNodeWatcher.h"
#include "ExperimentCsvReportWriter.h"
#include "ExperimentPermissions.h"
#include "AtomicFileWriter.h"
#include "ImportStandardCurveDialog.h"
#include "MultiAnalyteCurveWidget.h"
#include "PageExportFile.h"
#include "QAddStandardCurveCommand.h"
#include "QCopyableTreeView.h"
#include "QSelectOutliersCommand.h"
#include "QSplitterController.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "RebuildScheduler.h"
#include "ReportChartPictures.h"
#include "ReportOptionsDialog.h"
#include "ResultsRebuildSuspender.h"
#include "SampleGroupSeries.h"
#include "SecurityPolicy.h"
#include "StoredColumnLayout.h"
#include "UserPrompts.h"

#include <QBuffer>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPointer>
#include <QScopedValueRollback>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPair>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QToolBar>
#include <QToolBox>
#include <QUrl>
#include <QUndoCommand>

namespace {

// Prefix of the object name, which nameChanged sets together with the experiment's name.
const QString RESULTS_VIEW_PREFIX = QStringLiteral("Results View: ");
// The PNG export renders the plot so that its shorter side covers this many
// inches at this resolution.
const int PLOT_EXPORT_DPI = 300;
// This gives 3600 pixels for the shorter side. For example, an 800x400 view scales to a 7200x3600
// image.
const int PLOT_EXPORT_INCHES = 12;
// A plot squeezed to a sliver (the table given all the room) would scale to
// an image of gigabytes; such a plot is not saved.
const int MAX_PLOT_EXPORT_SIDE = 20000;

} // namespace

AnalyzeExperimentWidget::AnalyzeExperimentWidget(int experimentId, QSharedPointer<CTest> test,
                                                 QStandardCurveTreeModel *curveModel,
                                                 AnalyteFilterProxyModel *singleAnalyteModel,
                                                 AnalyteFilterProxyModel *multiAnalyteModel, QWidget *parent)
    : GenericTestDataWidget(experimentId, test ? test->experimentList() : nullptr, parent)
    , ui(new Ui::AnalyzeExperimentWidget)
    , m_test(std::move(test))
    , m_curveModel(curveModel)
    , m_singleAnalyteModel(singleAnalyteModel)
    , m_multiAnalyteModel(multiAnalyteModel)
{
    // The name registration lets ReportOptions travel in a QVariant or a queued connection under
    // this name.
    qRegisterMetaType<ReportOptions>("AnalyzeExperimentWidget::ReportOptions");
    // The trees take a paste flag before their parent, which a Designer
    // form cannot give; made here under their names, the form's automatic
    // connections still find them.
    m_table = new QCopyableTreeView(true, this);
    m_table->setObjectName(QStringLiteral("m_table"));
    m_multiTable = new QCopyableTreeView(true, this);
    m_multiTable->setObjectName(QStringLiteral("m_multiTable"));
    ui->setupUi(this);
    // The trees go into page layouts that exist only after setupUi.
    ui->m_singlePageLayout->addWidget(m_table);
    ui->m_multiPageLayout->addWidget(m_multiTable);
    for (QCopyableTreeView *tree : {m_table, m_multiTable}) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        tree->setAlternatingRowColors(false);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The last column does not stretch, so fitColumnsToContents sets every width itself.
        tree->header()->setStretchLastSection(false);
    }

    // With no experiment, the type stays at its initial value.
    if (const CExperimentData *data = experiment())
        m_experimentType = data->type();
    for (QObject *owned : {static_cast<QObject *>(m_curveModel), static_cast<QObject *>(m_singleAnalyteModel),
                           static_cast<QObject *>(m_multiAnalyteModel)}) {
        // Parenting to the page ties the models' lifetime to it; null models are skipped.
        if (owned)
            owned->setParent(this);
    }

    for (QCurveDroppableWidget *area : {ui->m_chartPage, ui->m_chartMsgPage, ui->m_singlePage, ui->m_multiPage,
                                        ui->m_tableMsgPage}) {
        // Each of these pages is given the experiment id and the test.
        area->setExperimentId(experimentId);
        area->setTest(m_test);
    }
    // The left part starts at 800 and the right panel at m_rightPanelWidth; the splitter scales
    // both to its real width.
    ui->m_leftRightSplitter->setSizes({800, m_rightPanelWidth});
    m_leftRightController = new QSplitterController(this);
    m_leftRightController->setHorizontalSplitter(ui->m_leftRightSplitter);
    m_verticalController = new QSplitterController(this);
    m_verticalController->setVerticalSplitter(ui->m_verticalSplitter);

    // The plot and the grid redraw at most once per event-loop turn, and
    // not at all while nobody sees them: the first show after a change
    // redraws once.
    m_suspender = new ResultsRebuildSuspender(this, {});
    m_chartScheduler = new RebuildScheduler([this] { m_chart->populateFromModel(); }, this);
    m_gridScheduler = new RebuildScheduler(
        [this] {
            // The grid is cleared before it is refilled because refreshMultiAnalyteCurveCharts
            // only adds curves.
            m_multiAnalyteCurveWidget->clear();
            refreshMultiAnalyteCurveCharts();
        },
        this);
    m_singleColumnSizer = new RebuildScheduler([this] { fitColumnsToContents(m_table); }, this);
    m_multiColumnSizer = new RebuildScheduler([this] { fitColumnsToContents(m_multiTable); }, this);

    // setupCurveChart creates m_chart, which the chart scheduler's lambda calls. The schedulers
    // are registered with the suspender only after the chart and the grid widget exist.
    setupResultsTable();
    setupCurveChart();

    m_multiAnalyteCurveWidget = new MultiAnalyteCurveWidget(experimentId, m_test, this);
    // The grid is filled once directly here; later refills go through m_gridScheduler.
    refreshMultiAnalyteCurveCharts();
    ui->m_chartStackedWidget->addWidget(m_multiAnalyteCurveWidget);

    // Each scheduler runs only while its predicate holds: the chart and the single tree in the
    // single-analyte view, the grid and the multi tree otherwise.
    m_suspender->addScheduler(m_chartScheduler, [this] { return m_singleAnalyte; });
    m_suspender->addScheduler(m_gridScheduler, [this] { return !m_singleAnalyte; });
    // A tree measures its cells when it is shown: a hidden one may not have
    // its final font and style yet.
    m_suspender->addScheduler(m_singleColumnSizer, [this] { return m_singleAnalyte; });
    m_suspender->addScheduler(m_multiColumnSizer, [this] { return !m_singleAnalyte; });
    // This comes after setupResultsTable because watchColumnSizes connects to the model each tree
    // holds at the time of the call.
    watchColumnSizes(m_table, m_singleColumnSizer);
    watchColumnSizes(m_multiTable, m_multiColumnSizer);

    if (m_test) {
        CPlates *plates = m_test->plateList();
        CExperiments *experiments = m_test->experimentList();
        CAnalytes *analytes = m_test->analyteList();
        // Plate and experiment changes can decide whether results or help are shown, so both lead
        // to showResultsOrHelp.
        connect(plates, &CTestDataManager::dataChanged, this, &AnalyzeExperimentWidget::showResultsOrHelp);
        connect(experiments, &CTestDataManager::dataChanged, this, &AnalyzeExperimentWidget::showResultsOrHelp);
        // Curve inserts, removals and changes of every experiment arrive here; onCurveChanged
        // ignores experiments other than this page's.
        connect(experiments, &CExperiments::curveInserted, this,
                [this](int id, int curveIndex) { onCurveChanged(id, curveIndex); });
        connect(experiments, &CExperiments::curveRemoved, this, &AnalyzeExperimentWidget::onCurveChanged);
        connect(experiments, &CExperiments::curveChanged, this,
                [this](int id, int curveIndex) { onCurveChanged(id, curveIndex); });
        // Names, units and plate data appear in the grid's charts, so each of them requests a grid
        // rebuild.
        connect(analytes, &CTestDataManager::nameChanged, this, &AnalyzeExperimentWidget::updateMultiAnalyteCharts);
        connect(analytes, &CAnalytes::unitsChanged, this, &AnalyzeExperimentWidget::updateMultiAnalyteCharts);
        connect(plates, &CTestDataManager::dataChanged, this, &AnalyzeExperimentWidget::updateMultiAnalyteCharts);
        // The units setting is followed while the page lives; each change replaces the trees'
        // delegates.
        if (const QSharedPointer<CUserConfigurationFile> settings = m_test->userConfigurationFile())
            connect(settings.data(), &CUserConfigurationFile::showUnitsInResultsChanged, this,
                    &AnalyzeExperimentWidget::setShowUnitsInResults);
    }
    // Selecting a row in the single-analyte tree points the chart at that row's point.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AnalyzeExperimentWidget::showSelectedRowOnGraph);

    // Without outlier permission the filter is not installed, so the O key reaches the chart view
    // untouched.
    if (userHasOutlierPermission())
        ui->m_chartView->installEventFilter(this);

    // The first pages of both stacks are picked from the data as it is now.
    showResultsOrHelp();
}

AnalyzeExperimentWidget::~AnalyzeExperimentWidget()
{
    delete ui;
}

QToolBox *AnalyzeExperimentWidget::sidePanelWidget() const
{
    return ui->m_toolBoxWidget;
}

QAbstractItemView *AnalyzeExperimentWidget::singleAnalyteTreeView() const
{
    return m_table;
}

QAbstractItemView *AnalyzeExperimentWidget::multiAnalyteTreeView() const
{
    return m_multiTable;
}

QStandardCurveTreeModel *AnalyzeExperimentWidget::curveModel() const
{
    return m_curveModel;
}

AnalyteFilterProxyModel *AnalyzeExperimentWidget::singleAnalyteModel() const
{
    return m_singleAnalyteModel;
}

AnalyteFilterProxyModel *AnalyzeExperimentWidget::multiAnalyteModel() const
{
    return m_multiAnalyteModel;
}

QStandardCurveChart *AnalyzeExperimentWidget::chart() const
{
    return m_chart;
}

QStandardCurveChartView *AnalyzeExperimentWidget::chartView() const
{
    return ui->m_chartView;
}

MultiAnalyteCurveWidget *AnalyzeExperimentWidget::multiAnalyteCurveWidget() const
{
    return m_multiAnalyteCurveWidget;
}

int AnalyzeExperimentWidget::experimentId() const
{
    return m_id;
}

CExperimentData::ExperimentType AnalyzeExperimentWidget::experimentType() const
{
    return m_experimentType;
}

bool AnalyzeExperimentWidget::isSingleAnalyteView() const
{
    return m_singleAnalyte;
}

void AnalyzeExperimentWidget::setResultsRebuildSchedulers(RebuildScheduler *single, RebuildScheduler *multi)
{
    // Schedulers handed in from outside follow the same rule as the page's own: the first runs in
    // the single view and the second in the multi view.
    m_suspender->addScheduler(single, [this] { return m_singleAnalyte; });
    m_suspender->addScheduler(multi, [this] { return !m_singleAnalyte; });
}

const CExperimentData *AnalyzeExperimentWidget::experiment() const
{
    if (!m_test)
        return nullptr;
    // The experiment is looked up on each call instead of being kept.
    return static_cast<const CExperimentData *>(m_test->experimentList()->find(m_id));
}

bool AnalyzeExperimentWidget::hasCurve() const
{
    const CExperimentData *data = experiment();
    return data && !data->standards().isEmpty();
}

AnalyzeExperimentWidget::ReportOptions AnalyzeExperimentWidget::getUserReportOptions(const QString &reportKey,
                                                                                    bool &cancelled)
{
    return PageReportOptions::ask(this, m_test, reportKey, m_singleAnalyte, cancelled);
}

bool AnalyzeExperimentWidget::userHasOutlierPermission() const
{
    // Both the test and its security policy must exist; if either is missing, the answer is no.
    return m_test && m_test->securityPolicy()
           && m_test->securityPolicy()->hasPermission(ExperimentPermissions::MarkOutliers);
}

void AnalyzeExperimentWidget::setupResultsTable()
{
    // The proxies come sorted on several columns in turn: a tree that sorts
    // on being given its model would keep only its indicator's column. The
    // indicator shows the proxy's sort before sorting is switched on.
    for (auto [tree, proxy] : {std::pair{m_table, m_singleAnalyteModel}, std::pair{m_multiTable, m_multiAnalyteModel}}) {
        tree->setModel(proxy);
        if (proxy)
            tree->header()->setSortIndicator(proxy->sortColumn(), proxy->sortOrder());
        tree->setSortingEnabled(true);
    }
    // The delegates are installed here from the saved setting; later changes come through
    // showUnitsInResultsChanged.
    setShowUnitsInResults(m_test && m_test->userConfigurationFile()
                          && m_test->userConfigurationFile()->getShowUnitsInResultsTable());
    // The columns are sized once the trees are shown (watchColumnSizes).
    for (QCopyableTreeView *tree : {m_table, m_multiTable})
        tree->header()->setSectionsMovable(true);
    // Expanded groups stay expanded when the rows are rebuilt.
    m_tableWatcher = new ExpandedTreeNodeWatcher(m_table);
    m_tableWatcher->setKeyColumns({0, 2, 8, 9, 4});
    m_tableWatcher->watch();
    m_multiTableWatcher = new ExpandedTreeNodeWatcher(m_multiTable);
    m_multiTableWatcher->setKeyColumns({0, 2, 3});
    m_multiTableWatcher->watch();

    const bool potency = m_experimentType == CExperimentData::RelativePotency;
    // The help text names what each type needs, matching showResultsOrHelp: quantitative results
    // need a sample group, and potency results need more than one curve.
    const QString message = potency
                                ? tr("Add multiple standard curves to this experiment to see relative potency results.")
                                : tr("Pair a sample group to a standard curve to see results.");
    ui->m_tableMsgLabel->setTextFormat(Qt::RichText);
    // The message is HTML-escaped before it goes into rich text, so a translation containing < or
    // & shows literally.
    ui->m_tableMsgLabel->setText(QStringLiteral("<p align=\"center\" style=\"font-size:12pt;\">%1</p>")
                                     .arg(message.toHtmlEscaped()));
    // Saved column visibility is applied only after the single tree has its model, because the
    // titles are read from it.
    restoreColumnStates();
}

void AnalyzeExperimentWidget::watchColumnSizes(QCopyableTreeView *tree, RebuildScheduler *sizer)
{
    // Each tree keeps its own set of hand-sized columns, keyed by title, so a column the user
    // moves keeps its mark.
    QSet<QString> *userSized = tree == m_table ? &m_singleUserSized : &m_multiUserSized;
    QHeaderView *header = tree->header();
    connect(header, &QHeaderView::sectionResized, this, [this, tree, header, userSized](int logical, int from, int to) {
        // Hiding and showing a column passes through width 0; neither is a
        // width the user chose.
        if (m_sizingColumns || from == 0 || to == 0 || header->isSectionHidden(logical) || !tree->model())
            return;
        // A resize that reaches this point came from the user, so from now on fitColumnsToContents
        // leaves that column alone.
        userSized->insert(tree->model()->headerData(logical, Qt::Horizontal).toString());
    });
    // Call this after the tree has its model: the model's signals are connected only if a model is
    // set.
    if (QAbstractItemModel *model = tree->model()) {
        connect(model, &QAbstractItemModel::modelReset, sizer, &RebuildScheduler::request);
        connect(model, &QAbstractItemModel::rowsInserted, sizer, &RebuildScheduler::request);
        connect(model, &QAbstractItemModel::layoutChanged, sizer, &RebuildScheduler::request);
        connect(model, &QAbstractItemModel::dataChanged, sizer, &RebuildScheduler::request);
    }
    // Rows that come into sight, opened, scrolled to or uncovered by a
    // taller view, may hold wider numbers.
    connect(tree, &QTreeView::expanded, sizer, &RebuildScheduler::request);
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, sizer, &RebuildScheduler::request);
    connect(tree->verticalScrollBar(), &QScrollBar::rangeChanged, sizer, &RebuildScheduler::request);
    // One request up front sizes the columns at the first show.
    sizer->request();
}

void AnalyzeExperimentWidget::fitColumnsToContents(QCopyableTreeView *tree)
{
    QAbstractItemModel *model = tree ? tree->model() : nullptr;
    if (!model)
        return;
    const QSet<QString> &userSized = tree == m_table ? m_singleUserSized : m_multiUserSized;
    // wasFilled records whether the last pass saw rows. A pass with rows after an empty one, or
    // the very first pass, sizes exactly.
    bool &wasFilled = tree == m_table ? m_singleFilled : m_multiFilled;
    // The tree's first rows size each column to its title and the cells in
    // sight; afterwards a column only grows, as wider cells come into sight.
    // Only the rows in sight are measured, a few dozen, so that a rebuild or
    // a scroll costs little.
    const bool filled = model->rowCount() > 0;
    // For example, an empty tree and then 50 rows: the first pass sizes to the titles, the second
    // sets exact widths that may shrink, and from the third pass on columns only widen.
    const bool exact = !wasFilled;
    wasFilled = filled;
    QHeaderView *header = tree->header();
    // Resizes made below set m_sizingColumns, so the sectionResized handler does not record them
    // as user widths; the rollback clears the flag on return.
    const QScopedValueRollback<bool> sizing(m_sizingColumns, true);
    const int precision = header->resizeContentsPrecision();
    // Precision 0 makes the size hints measure only the visible rows; the header's own precision
    // is put back after the loop.
    header->setResizeContentsPrecision(0);
    for (int column = 0; column < model->columnCount(); ++column) {
        // Hidden columns and columns the user sized keep their widths.
        if (header->isSectionHidden(column) || userSized.contains(model->headerData(column, Qt::Horizontal).toString()))
            continue;
        // With no rows, only the title's size hint counts.
        const int cells = filled ? static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(column) : 0;
        const int wanted = std::max(cells, header->sectionSizeHint(column));
        if (exact || wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
    header->setResizeContentsPrecision(precision);
}

void AnalyzeExperimentWidget::restoreColumnStates()
{
    if (!m_test || !m_test->userConfigurationFile() || !m_table->model())
        return;
    // Layouts are stored per experiment type, so all experiments of one type share one stored
    // column layout.
    const QString key = m_experimentType == CExperimentData::RelativePotency ? QStringLiteral("RelativePotency")
                                                                             : QStringLiteral("Quantitative");
    const QMap<QString, ColumnSetting> columns = m_test->userConfigurationFile()->getHeaderState(key);
    if (columns.isEmpty())
        return;
    // The stored settings are matched against the tree's current titles in logical order; the
    // callback hides or shows each matched column.
    QList<QString> titles;
    for (int column = 0; column < m_table->model()->columnCount(); ++column)
        titles.append(m_table->model()->headerData(column, Qt::Horizontal).toString());
    QHeaderView *header = m_table->header();
    StoredColumnLayout::apply(header, titles, columns, [header](int logical, int, const ColumnSetting &setting) {
        header->setSectionHidden(logical, setting.hidden());
    });
}

void AnalyzeExperimentWidget::setShowUnitsInResults(bool showUnits)
{
    for (QCopyableTreeView *tree : {m_table, m_multiTable}) {
        QAbstractItemDelegate *previous = tree->itemDelegate();
        // A fresh delegate is made on each change. Only a previous delegate this page made is
        // deleted, and the deletion is deferred so that painting in progress can finish.
        tree->setItemDelegate(new DecimalNumberDelegate(showUnits, this));
        if (previous && previous->parent() == this)
            previous->deleteLater();
    }
    // Units make the cells wider.
    for (RebuildScheduler *sizer : {m_singleColumnSizer, m_multiColumnSizer}) {
        if (sizer)
            sizer->request();
    }
}

void AnalyzeExperimentWidget::setupCurveChart()
{
    // The chart is made without a parent, and setChart hands it to the view.
    m_chart = new QStandardCurveChart();
    // Each curve series is hooked to the outlier button as the chart adds it.
    connect(m_chart, &QStandardCurveChart::standardCurveAdded, this, &AnalyzeExperimentWidget::onStandardCuveAdded);
    m_chart->setBackgroundRoundness(0);
    ui->m_chartView->setChart(m_chart);
    ui->m_chartView->setContentsMargins(0, 0, 0, 0);
    // The theme restyles the series present: it comes before any is added.
    if (m_test && m_test->userConfigurationFile() && m_test->userConfigurationFile()->darkMode())
        m_chart->setTheme(QChart::ChartThemeDark);
    m_chart->watchStandardCurveModel(m_curveModel);
    // The chart redraws through the page's scheduler instead of on every
    // announcement of the curve tree.
    if (m_curveModel) {
        // This removes whatever watchStandardCurveModel connected from the model to the chart, so
        // only the scheduler reacts to curve changes.
        QObject::disconnect(m_curveModel, nullptr, m_chart, nullptr);
        connect(m_curveModel, &QStandardCurveTreeModel::curvesChanged, m_chartScheduler, &RebuildScheduler::request);
    }
    updateOutlierToggleButton();
}

void AnalyzeExperimentWidget::showResultsOrHelp()
{
    const CExperimentData *data = experiment();
    const int curves = data ? int(data->standards().size()) : 0;
    const int sampleGroups = data ? int(data->sampleGroups().size()) : 0;

    // No curve puts help in both panes. With curves, setChartHelpMsgVisible(false) shows the
    // results page, which the lines below may swap for help. For example, a potency experiment
    // with one curve shows the chart and table help; with two curves the tree shows.
    setChartHelpMsgVisible(curves == 0);
    QWidget *results = m_singleAnalyte ? ui->m_singlePage : ui->m_multiPage;
    if (data && m_experimentType == CExperimentData::Quantitative)
        ui->m_tableStackedWidget->setCurrentWidget(sampleGroups > 0 ? results : ui->m_tableMsgPage);
    else if (data && m_experimentType == CExperimentData::RelativePotency)
        ui->m_tableStackedWidget->setCurrentWidget(curves > 1 ? results : ui->m_tableMsgPage);
    // Callouts left from an earlier row selection are hidden when the data changes.
    if (curves > 0)
        m_chart->hideCallouts();
    updateActions();
}

void AnalyzeExperimentWidget::updateActions()
{
    const CExperimentData *data = experiment();
    const bool curves = data && !data->standards().isEmpty();
    const bool sampleGroups = data && !data->sampleGroups().isEmpty();
    // Zoom acts on the single-analyte chart only.
    ui->actionZoom_In->setEnabled(curves && m_singleAnalyte);
    ui->actionZoom_Out->setEnabled(curves && m_singleAnalyte);
    // Replicate rows exist only under sample groups.
    ui->actionShow_Replicates->setEnabled(sampleGroups);
    ui->actionHide_Replicates->setEnabled(sampleGroups);
    // The table reports need a standard curve; the PDF report is of
    // quantitative experiments only.
    ui->actionExport_to_CSV->setEnabled(curves);
    ui->actionExport_to_TXT->setEnabled(curves);
    ui->actionExport_to_PDF->setEnabled(curves && m_experimentType == CExperimentData::Quantitative);
    ui->actionExport_to_Excel->setEnabled(curves);
    // Offered for quantitative experiments only; it needs no curve.
    ui->actionExport_to_Plate_Formatted_File->setEnabled(m_experimentType == CExperimentData::Quantitative);
    updateOutlierToggleButton();
}

void AnalyzeExperimentWidget::setChartHelpMsgVisible(bool visible)
{
    if (visible) {
        ui->m_chartStackedWidget->setCurrentWidget(ui->m_chartMsgPage);
        ui->m_tableStackedWidget->setCurrentWidget(ui->m_tableMsgPage);
        return;
    }
    if (m_singleAnalyte)
        ui->m_chartStackedWidget->setCurrentWidget(ui->m_chartPage);
    else
        ui->m_chartStackedWidget->setCurrentWidget(m_multiAnalyteCurveWidget);
    setTableHelpMsgVisible(false);
}

void AnalyzeExperimentWidget::setTableHelpMsgVisible(bool visible)
{
    if (visible)
        ui->m_tableStackedWidget->setCurrentWidget(ui->m_tableMsgPage);
    else
        ui->m_tableStackedWidget->setCurrentWidget(m_singleAnalyte ? ui->m_singlePage : ui->m_multiPage);
}

void AnalyzeExperimentWidget::updateOutlierToggleButton()
{
    const bool selected = m_chart && !m_chart->selectedPoints().isEmpty();
    // Flagging needs permission, the single view and at least one selected point.
    ui->actionFlag_Wells->setEnabled(userHasOutlierPermission() && m_singleAnalyte && selected);
}

void AnalyzeExperimentWidget::onStandardCuveAdded(QSharedPointer<QStandardCurveSeries> series)
{
    // UniqueConnection keeps a series that is announced twice from getting two connections.
    if (series)
        connect(series.data(), &QStandardCurveSeries::selectedPointsChanged, this,
                &AnalyzeExperimentWidget::updateOutlierToggleButton, Qt::UniqueConnection);
}

void AnalyzeExperimentWidget::onCurveChanged(int experimentId, int)
{
    if (experimentId != m_id)
        return;
    updateOutlierToggleButton();
    m_gridScheduler->request();
}

void AnalyzeExperimentWidget::updateMultiAnalyteCharts()
{
    m_gridScheduler->request();
}

void AnalyzeExperimentWidget::refreshMultiAnalyteCurveCharts()
{
    const CExperimentData *data = experiment();
    if (!m_multiAnalyteCurveWidget || !data)
        return;
    // The position i in orderedStandards picks the colour. Every analyte gets every curve, so 3
    // analytes and 2 curves make 6 addCurve calls.
    const QList<CExperimentCurveItem> curves = data->orderedStandards();
    // m_test is non-null here, because experiment() returns null without it.
    for (int analyteId : m_test->analyteList()->ids()) {
        for (int i = 0; i < curves.size(); ++i) {
            const CExperimentCurveItem &curve = curves.at(i);
            m_multiAnalyteCurveWidget->addCurve(curve.standardName(), curve.fit().curveFit(analyteId),
                                                data->colorForStandardCurve(i), analyteId);
        }
    }
}

void AnalyzeExperimentWidget::showSelectedRowOnGraph()
{
    QItemSelectionModel *selection = m_table->selectionModel();
    if (!selection || selection->selectedRows().isEmpty())
        return;
    // The point comes from the last index the selection lists, so with several rows chosen one
    // point is shown.
    const QModelIndexList indexes = selection->selectedIndexes();
    if (indexes.isEmpty())
        return;
    const QVariant point = indexes.last().data(CUserRoles::ChartPointRole);
    if (!point.isValid())
        return;
    const QPointF chartPoint = point.toPointF();
    m_chart->resultsRowSelected(chartPoint.y(), chartPoint.x());
}

bool AnalyzeExperimentWidget::eventFilter(QObject *watched, QEvent *event)
{
    // O on the chart view fires the flag action, which makes its own checks; returning true keeps
    // the key from the view.
    if (watched == ui->m_chartView && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_O) {
        ui->actionFlag_Wells->trigger();
        return true;
    }
    return GenericTestDataWidget::eventFilter(watched, event);
}

void AnalyzeExperimentWidget::on_actionFlag_Wells_triggered()
{
    // The action may have been enabled before the user's rights changed.
    if (!m_test || !userHasOutlierPermission())
        return;
    CPlates *plates = m_test->plateList();
    const QList<QString> localGroups = plates->localGroupNames();
    // A curve's markers come from its sample groups, each read from the plate
    // that holds that group, which need not be the standard's plate. The
    // wells are gathered per plate and analyte, in the order first touched.
    using Target = QPair<int, int>;
    QList<Target> order;
    QMap<Target, QMap<CWellLocation, bool>> marks;
    for (const QSharedPointer<QStandardCurveSeries> &series : m_chart->curves()) {
        // Imported external standards are never edited.
        if (!localGroups.contains(series->standardGroupName()))
            continue;
        const int analyte = series->analyteId();
        for (const SampleGroupSeries *group : series->sampleGroupSeries()) {
            const QList<CWellLocation> wells = group->selectedLocationsVector();
            if (wells.isEmpty())
                continue;
            // A group that no plate holds gives no plate and is skipped.
            const int plateId = plates->findPlateIdForGroup(group->name());
            const CPlateData *plate = plates->find(plateId);
            if (!plate)
                continue;
            const Target target(plateId, analyte);
            // order keeps targets in the order they were first touched, which a QMap alone would
            // sort away.
            if (!marks.contains(target))
                order.append(target);
            QMap<CWellLocation, bool> &plateMarks = marks[target];
            // A well picked on two curves flips once.
            for (const CWellLocation &location : wells)
                plateMarks.insert(location, !plate->wellAt(location).isOutlier(analyte));
        }
    }
    if (order.isEmpty())
        return;
    // One parent holds a child per plate and analyte, so one undo reverts them all; the unique_ptr
    // frees the parent if building stops before the release.
    auto parent = std::make_unique<QUndoCommand>(tr("Modify Outliers"));
    for (const Target &target : std::as_const(order))
        new QSelectOutliersCommand(target.first, marks.value(target), plates, target.second, parent.get());
    // The children belong to the parent through their parent argument, and the test receives the
    // parent.
    m_test->doCommand(parent.release());
}

void AnalyzeExperimentWidget::on_actionImport_External_Curve_triggered()
{
    if (!m_test)
        return;
    ImportStandardCurveDialog dialog(m_test, this);
    if (UserPrompts::instance()->exec(&dialog) != QDialog::Accepted)
        return;
    // Availability is rechecked on each pass, so a name that is no longer available is skipped.
    // Each accepted name becomes its own undo command.
    for (const QString &name : dialog.getAddedExternalNames()) {
        if (!m_test->availableStandardNamesForExperiment(m_id).contains(name))
            continue;
        m_test->doCommand(new QAddStandardCurveCommand(m_id, m_test->experimentList(), name,
                                                       m_test->analyteList()->newCurveFitMap(), false));
    }
}

void AnalyzeExperimentWidget::switchToSingleAnalyteView()
{
    // The flag is set first because showResultsOrHelp, the side panel and the suspender all read
    // it.
    m_singleAnalyte = true;
    showResultsOrHelp();
    forwardToSidePanel([](ToolbarListener *listener) { listener->switchToSingleAnalyteView(); });
    updateOutlierToggleButton();
    // The suspender re-reads the predicates, so schedulers of the view now shown can run their
    // pending rebuilds.
    m_suspender->update();
    emit analyteViewSwitched(true);
}

void AnalyzeExperimentWidget::switchToMultiAnalyteView()
{
    m_singleAnalyte = false;
    showResultsOrHelp();
    // Zoom is switched off in the multi view.
    ui->actionZoom_In->setEnabled(false);
    ui->actionZoom_Out->setEnabled(false);
    forwardToSidePanel([](ToolbarListener *listener) { listener->switchToMultiAnalyteView(); });
    updateOutlierToggleButton();
    m_suspender->update();
    emit analyteViewSwitched(false);
}

void AnalyzeExperimentWidget::forwardToSidePanel(const std::function<void(ToolbarListener *)> &call)
{
    for (int index = 0; index < ui->m_toolBoxWidget->count(); ++index) {
        // Only side-panel pages that implement ToolbarListener are told.
        if (auto *listener = dynamic_cast<ToolbarListener *>(ui->m_toolBoxWidget->widget(index)))
            call(listener);
    }
}

QList<QString> AnalyzeExperimentWidget::getMultiAnalyteFilterOptions() const
{
    if (m_experimentType == CExperimentData::Quantitative) {
        const QString response = m_test ? m_test->responseLabel() : QString();
        // The quantitative names are built from the test's response label; for example, a label
        // "OD" gives "OD CV" and "OD SD".
        return {QStringLiteral("Expected"), response, response + QStringLiteral(" CV"),
                response + QStringLiteral(" SD"), QStringLiteral("Result"), QStringLiteral("Recovery"),
                QStringLiteral("Result CV"), QStringLiteral("Result SD")};
    }
    return {QStringLiteral("Parallelism"), QStringLiteral("Relative Potency"), QStringLiteral("CI Low"),
            QStringLiteral("CI High")};
}

void AnalyzeExperimentWidget::filterValueChanged(const QString &value)
{
    if (m_singleAnalyte) {
        if (m_singleAnalyteModel)
            m_singleAnalyteModel->setAnalyteRowFilter(value);
        if (m_test && m_curveModel) {
            CAnalytes *analytes = m_test->analyteList();
            // A value that names no analyte leaves the curve model's analyte as it was.
            const int index = analytes->indexOf(value);
            if (index >= 0)
                m_curveModel->setAnalyteId(analytes->idAt(index));
        }
    } else if (m_multiAnalyteModel) {
        m_multiAnalyteModel->setStatisticRowFilter(value);
    }
    // The side panel hears the value in both views.
    forwardToSidePanel([&value](ToolbarListener *listener) { listener->filterValueChanged(value); });
}

void AnalyzeExperimentWidget::configureActionBar(QToolBar *toolBar)
{
    if (!toolBar)
        return;
    const bool quantitative = m_experimentType == CExperimentData::Quantitative;
    toolBar->addSeparator();
    toolBar->addAction(ui->actionZoom_In);
    toolBar->addAction(ui->actionZoom_Out);
    toolBar->addAction(ui->actionFlag_Wells);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionExport_to_TXT);
    toolBar->addAction(ui->actionExport_to_CSV);
    toolBar->addAction(ui->actionExport_to_Excel);
    // The PDF export and the replicate actions are added for quantitative experiments only.
    if (quantitative)
        toolBar->addAction(ui->actionExport_to_PDF);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionShow_Curve);
    toolBar->addAction(ui->actionShow_Results);
    toolBar->addAction(ui->actionSplit);
    toolBar->addSeparator();
    if (quantitative) {
        toolBar->addAction(ui->actionShow_Replicates);
        toolBar->addAction(ui->actionHide_Replicates);
    }
    toolBar->addAction(ui->actionHide_Right_Panel);
}

void AnalyzeExperimentWidget::configureEditMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->addSeparator();
    menu->addAction(ui->actionFlag_Wells);
}

void AnalyzeExperimentWidget::configureViewMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->addSeparator();
    menu->addAction(ui->actionZoom_In);
    menu->addAction(ui->actionZoom_Out);
    menu->addSeparator();
    menu->addAction(ui->actionShow_Curve);
    menu->addAction(ui->actionShow_Results);
    menu->addAction(ui->actionSplit);
    menu->addSeparator();
    if (m_experimentType == CExperimentData::Quantitative) {
        menu->addAction(ui->actionShow_Replicates);
        menu->addAction(ui->actionHide_Replicates);
        menu->addSeparator();
    }
    menu->addAction(ui->actionHide_Right_Panel);
}

void AnalyzeExperimentWidget::configureExportMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->setEnabled(true);
    menu->addAction(ui->actionExport_to_TXT);
    menu->addAction(ui->actionExport_to_CSV);
    menu->addAction(ui->actionExport_to_Excel);
    // Plate-formatted and PDF exports are offered for quantitative experiments only.
    if (m_experimentType == CExperimentData::Quantitative) {
        menu->addAction(ui->actionExport_to_Plate_Formatted_File);
        menu->addAction(ui->actionExport_to_PDF);
    }
}

void AnalyzeExperimentWidget::configureImportMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->setEnabled(true);
    menu->addAction(ui->actionImport_External_Curve);
}

QString AnalyzeExperimentWidget::viewName() const
{
    return QStringLiteral("Experiment");
}

void AnalyzeExperimentWidget::nameChanged(int id)
{
    GenericTestDataWidget::nameChanged(id);
    // The object name follows the experiment's name; for example, "Run 1" gives "Results View: Run
    // 1".
    setObjectName(RESULTS_VIEW_PREFIX + m_name);
}

// Ignores both arguments.
void AnalyzeExperimentWidget::setCurveAndSampleGroup(const QString &, const QString &) {}

void AnalyzeExperimentWidget::on_actionZoom_In_triggered()
{
    ui->m_chartView->zoomIn(QRect());
}

void AnalyzeExperimentWidget::on_actionZoom_Out_triggered()
{
    ui->m_chartView->zoomOut();
}

void AnalyzeExperimentWidget::on_actionShow_Curve_triggered()
{
    // Sizes {1, 0} give all the room to the curve; the splitter scales the ratio to its height.
    ui->m_verticalSplitter->setSizes({1, 0});
}

void AnalyzeExperimentWidget::on_actionShow_Results_triggered()
{
    ui->m_verticalSplitter->setSizes({0, 1});
}

void AnalyzeExperimentWidget::on_actionSplit_triggered()
{
    ui->m_verticalSplitter->setSizes({1, 1});
}

void AnalyzeExperimentWidget::on_actionHide_Right_Panel_triggered()
{
    m_leftRightController->toggleRightPanelCollapsed();
}

void AnalyzeExperimentWidget::on_actionHide_Replicates_triggered()
{
    m_table->collapseAll();
    m_multiTable->collapseAll();
}

void AnalyzeExperimentWidget::on_actionShow_Replicates_triggered()
{
    m_table->expandAll();
    m_multiTable->expandAll();
}

void AnalyzeExperimentWidget::on_m_chartView_customContextMenuRequested(const QPoint &position)
{
    auto *menu = new QMenu(this);
    // The menu frees itself when it closes; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(ui->actionCopy_Curve_Plot);
    menu->addAction(ui->actionSave_Curve_Plot);
    menu->addAction(ui->actionSave_Curve_Plot_as_SVG);
    menu->popup(ui->m_chartView->mapToGlobal(position));
}

void AnalyzeExperimentWidget::showReplicateMenu(QCopyableTreeView *tree, const QPoint &position)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(ui->actionShow_Replicates);
    menu->addAction(ui->actionHide_Replicates);
    // The position comes in viewport coordinates, so the viewport maps it to the screen.
    menu->popup(tree->viewport()->mapToGlobal(position));
}

void AnalyzeExperimentWidget::on_m_table_customContextMenuRequested(const QPoint &position)
{
    showReplicateMenu(m_table, position);
}

void AnalyzeExperimentWidget::on_m_multiTable_customContextMenuRequested(const QPoint &position)
{
    showReplicateMenu(m_multiTable, position);
}

void AnalyzeExperimentWidget::on_actionExport_to_PDF_triggered()
{
    generatePdfReport();
}

void AnalyzeExperimentWidget::generatePdfReport()
{
    if (!m_test)
        return;
    CUserConfigurationFile *settings = m_test->userConfigurationFile().data();
    QList<QString> analytes;
    // Analytes are asked for only when the PDF entry of the setting says so; otherwise every
    // current analyte is reported.
    if (settings && settings->getAskForAnalytesSettings().value(CUserConfigurationFile::PDF_REPORT_KEY, false)) {
        // QPointer notices if the dialog is deleted while exec runs, so it is touched afterwards
        // only if it still exists.
        QPointer<ReportOptionsDialog> dialog = new ReportOptionsDialog(false, true, this);
        dialog->setWindowTitle(tr("PDF Report - Select Analytes"));
        dialog->setTest(m_test);
        const bool accepted = UserPrompts::instance()->exec(dialog) == QDialog::Accepted;
        if (dialog) {
            if (accepted)
                analytes = dialog->selectedAnalyteNames();
            dialog->deleteLater();
        }
    } else if (m_test->analyteList()) {
        analytes = m_test->analyteList()->currentNames();
    }
    // A cancelled dialog or an empty selection writes nothing.
    if (analytes.isEmpty())
        return;

    const QString fileName = PageExportFile::choose(this, settings, m_name, PageExportFile::pdf());
    if (fileName.isEmpty())
        return;
    // The writer prints beside the file and renames its work over it only
    // when the PDF is whole, so nothing is opened or created here first.
    const int experiment = experimentId();
    // The values are copied into locals, which the long-work lambda captures by reference.
    const QSharedPointer<CTest> test = m_test;
    const bool replicates = settings && settings->getPdfIncludeReplicates();
    PageExportFile::writeAsLongWork(this, fileName, [&](LongWork &work, QString *reason) {
        CFinalReportWriter writer(experiment, test);
        writer.setLongWork(work);
        QFile file(fileName);
        const bool written = writer.writeReport(file, analytes, replicates);
        *reason = writer.lastError();
        return written;
    });
}

void AnalyzeExperimentWidget::on_actionExport_to_Excel_triggered()
{
    if (!m_test)
        return;
    bool cancelled = false;
    const ReportOptions options = getUserReportOptions(CUserConfigurationFile::EXCEL_REPORT_KEY, cancelled);
    // A single-analyte report with no analyte chosen is not written; the multi-analyte path does
    // not look at the list.
    if (cancelled || (m_singleAnalyte && options.analytes.isEmpty()))
        return;
    const QString fileName =
        PageExportFile::choose(this, m_test->userConfigurationFile().data(), m_name, PageExportFile::excel());
    if (fileName.isEmpty())
        return;

    HeaderViewInfo columns((m_singleAnalyte ? m_table : m_multiTable)->header());
    // The default sort column is 0 for potency and 3 for quantitative experiments.
    columns.setDefaultSortColumnIndex(m_experimentType == CExperimentData::RelativePotency ? 0 : 3);
    const bool potency = m_experimentType == CExperimentData::RelativePotency;
    const bool single = m_singleAnalyte;
    const int experiment = experimentId();
    const QSharedPointer<CTest> test = m_test;
    const QList<QString> analytes = options.analytes;
    // makeWriter captures copies, so each call builds a fresh writer. There are four writers, for
    // single or multi view times potency or quantitative, and only the single-analyte ones get the
    // analyte list.
    const auto makeWriter = [=]() -> AbstractExcelReportWriter * {
        if (single && potency) {
            auto *writer = new SingleAnalyteCurvePotencyReporter(experiment, test, ReportChartPictures::create());
            writer->setAnalytes(analytes);
            return writer;
        }
        if (single) {
            auto *writer = new SingleAnalyteExcelReportWriter(experiment, test, ReportChartPictures::create());
            writer->setAnalytes(analytes);
            return writer;
        }
        if (potency)
            return new MultiAnalytePotencyExcelReporter(experiment, test, ReportChartPictures::create());
        return new MultiAnalyteExcelReportWriter(experiment, test, ReportChartPictures::create());
    };
    const bool asDisplayed = options.columnsAsDisplayed;
    // columnsAsDisplayed decides whether the labels and the sort follow the view's arrangement.
    PageExportFile::writeWorkbook(this, makeWriter, fileName, columns.horizontalColumnLabels(asDisplayed),
                                  columns.sortColumnLabel(asDisplayed), columns.sortOrder(asDisplayed));
}

void AnalyzeExperimentWidget::on_actionExport_to_Plate_Formatted_File_triggered()
{
    if (!m_test)
        return;
    const QString fileName =
        PageExportFile::choose(this, m_test->userConfigurationFile().data(), m_name, PageExportFile::excel());
    if (fileName.isEmpty())
        return;
    const int experiment = experimentId();
    const QSharedPointer<CTest> test = m_test;
    PageExportFile::writeWorkbook(
        this,
        [experiment, test]() {
            return new PlateFormatExcelReportWriter(experiment, test, ReportChartPictures::create());
        },
        fileName, {}, QString(), Qt::AscendingOrder);
}

void AnalyzeExperimentWidget::on_actionCopy_Curve_Plot_triggered()
{
    // grab captures the view as it is on screen, at screen resolution.
    QGuiApplication::clipboard()->setPixmap(ui->m_chartView->grab());
}

void AnalyzeExperimentWidget::on_actionExport_to_CSV_triggered()
{
    bool cancelled = false;
    const ReportOptions options = getUserReportOptions(CUserConfigurationFile::TEXT_REPORT_KEY, cancelled);
    if (cancelled)
        return;
    const QLocale pageLocale = locale();
    const PageExportFile::Format format = PageExportFile::csv();
    // CSV uses the separator that PageExportFile picks for the page's locale; TXT uses a tab.
    saveTextFile(options, format.extension, format.filter, PageExportFile::csvSeparator(pageLocale), pageLocale);
}

void AnalyzeExperimentWidget::on_actionExport_to_TXT_triggered()
{
    bool cancelled = false;
    const ReportOptions options = getUserReportOptions(CUserConfigurationFile::TEXT_REPORT_KEY, cancelled);
    if (cancelled)
        return;
    const PageExportFile::Format format = PageExportFile::txt();
    saveTextFile(options, format.extension, format.filter, QLatin1Char('\t'), locale());
}

void AnalyzeExperimentWidget::saveTextFile(const ReportOptions &options, const QString &extension,
                                           const QString &filter, const QChar &separator, const QLocale &)
{
    // The file format is built from the extension and filter passed in.
    const QString fileName = PageExportFile::choose(this, m_test ? m_test->userConfigurationFile().data() : nullptr,
                                                    m_name, {extension, extension, filter});
    if (fileName.isEmpty())
        return;
    HeaderViewInfo header((m_singleAnalyte ? m_table : m_multiTable)->header());
    header.setDefaultSortColumnIndex(m_experimentType == CExperimentData::RelativePotency ? 0 : 3);
    header.setDefaultSortOrder(Qt::AscendingOrder);
    const QList<QString> columns = header.horizontalColumnLabels(options.columnsAsDisplayed);
    const QString sortColumn = header.sortColumnLabel(options.columnsAsDisplayed);
    const Qt::SortOrder order = header.sortOrder(options.columnsAsDisplayed);
    const int experiment = experimentId();
    const QSharedPointer<CTest> test = m_test;
    const bool single = m_singleAnalyte;
    PageExportFile::writeAsLongWork(this, fileName, [&](LongWork &work, QString *reason) {
        ExperimentCsvReportWriter writer(experiment, test, single, separator);
        writer.setColumns(columns);
        writer.setSortColumn(sortColumn);
        writer.setSortOrder(order);
        writer.setLongWork(work);
        // The writer receives the file that writeThroughFile opens, and any failure text goes to
        // reason.
        return PageExportFile::writeThroughFile(
            fileName, [&writer](QFile &file) { return writer.writeFile(file); }, reason);
    });
}

void AnalyzeExperimentWidget::on_actionSave_Curve_Plot_triggered()
{
    const QString fileName = PageExportFile::choose(
        this, m_test ? m_test->userConfigurationFile().data() : nullptr, m_name, PageExportFile::png());
    if (fileName.isEmpty())
        return;
    QStandardCurveChartView *view = ui->m_chartView;
    const int side = PLOT_EXPORT_INCHES * PLOT_EXPORT_DPI;
    const QSize target = view->size().scaled(QSize(side, side), Qt::KeepAspectRatioByExpanding);
    QByteArray png;
    // An empty view, or one whose scaled side would pass 20000 pixels, writes nothing and warns.
    // For example, a 1000x20 view scales to 180000x3600.
    if (!view->size().isEmpty() && target.width() <= MAX_PLOT_EXPORT_SIDE
        && target.height() <= MAX_PLOT_EXPORT_SIDE) {
        CurveChartRenderer renderer;
        renderer.setDpi(PLOT_EXPORT_DPI);
        renderer.setScaleFactor(1.0);
        const QImage image = renderer.renderOnscreenChartToImage(view, PLOT_EXPORT_INCHES);
        QBuffer buffer(&png);
        // Any failure to render, open the buffer or encode clears the bytes, which leads to the
        // warning below.
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            png.clear();
    }
    QString reason;
    // The whole image is made in memory before the file is touched. reason stays empty when the
    // failure came before writing.
    if (png.isEmpty() || !AtomicFileWriter::writeFile(fileName, png, &reason))
        PageExportFile::warnSaveFailed(this, reason);
}

void AnalyzeExperimentWidget::on_actionSave_Curve_Plot_as_SVG_triggered()
{
    const QString fileName = PageExportFile::choose(
        this, m_test ? m_test->userConfigurationFile().data() : nullptr, m_name, PageExportFile::svg());
    if (fileName.isEmpty())
        return;
    QStandardCurveChartView *view = ui->m_chartView;
    QByteArray svg;
    QBuffer buffer(&svg);
    bool written = buffer.open(QIODevice::WriteOnly);
    if (written) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        // The size and the view box both equal the widget's size, so one SVG unit is one widget
        // pixel.
        generator.setSize(view->size());
        generator.setViewBox(QRect(QPoint(0, 0), view->size()));
        generator.setTitle(fileName);
        generator.setDescription(tr("Exported curve plot"));
        QPainter painter;
        written = painter.begin(&generator);
        if (written) {
            view->render(&painter, QRectF(), view->rect(), Qt::KeepAspectRatio);
            // The result of end() counts toward success as well.
            written = painter.end();
        }
    }
    QString reason;
    // Any failure to start or finish painting, or an empty buffer, gives the warning; reason stays
    // empty unless the file write itself failed.
    if (!written || svg.isEmpty() || !AtomicFileWriter::writeFile(fileName, svg, &reason))
        PageExportFile::warnSaveFailed(this, reason);
}
