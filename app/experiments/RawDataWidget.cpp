/*
 * Raw-data page holding a single-analyte table and a multi-analyte table in a stacked widget, with
 * a side tool box and the page's export and exclude actions. Each table's model feeds a
 * DisplayFormatProxyModel, then an AnalyteFilterProxyModel that the view shows. The models rebuild
 * through RebuildSchedulers, each suspended unless its table is the current page and the page is
 * shown. Toolbar and menu hooks hand out the page's actions. Exports ask for report options, pick
 * a file through PageExportFile and write the report as long work.
 */
#include "RawDataWidget.h"
#include "ui_RawDataWidget.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CheckBoxDelegate.h"
#include "DecimalNumberDelegate.h"
#include "DisplayFormatProxyModel.h"
#include "HeaderViewInfo.h"
#include "MaxCharacterLimitDelegate.h"
#include "MultiAnalyteRawDataExcelReportWriter.h"
#include "MultiAnalyteRawDataModel.h"
#include "PageExportFile.h"
#include "RawDataCsvReportWriter.h"
#include "QSplitterController.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteRawDataExcelWriter.h"
#include "SingleAnalyteRawDataTableModel.h"
#include "StoredColumnLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QUrl>

namespace {
// Starting width of the side panel; the stretch factors below give all later resizing to the
// tables.
const int RIGHT_PANEL_WIDTH = 260;
// Both views start sorted ascending on this column; the exports' default sort index 3 matches it.
const int RAW_DATA_WELL_ID_COLUMN = 3;
// Fitting the flag column measures the sorted first rows, not thousands.
const int RESIZE_SAMPLE_ROWS = 200;
}

RawDataWidget::RawDataWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , ui(new Ui::RawDataWidget)
    , m_test(std::move(test))
{
    ui->setupUi(this);
    using Rows = AbstractRawDataModel::Rows;
    // A tab that is never shown never builds its rows: they come with the
    // first show, while the headers stand at once for the column chooser.
    m_singleModel = new SingleAnalyteRawDataTableModel(m_test, this, Rows::WhenScheduled);
    m_multiModel = new MultiAnalyteRawDataModel(m_test, this, Rows::WhenScheduled);
    // Both schedulers coalesce. updateRebuildSuspension then suspends whichever model's table is
    // not current, so only the starting page's rows can be built on first show.
    for (RebuildScheduler *scheduler : {m_singleModel->rebuildScheduler(), m_multiModel->rebuildScheduler()})
        scheduler->setCoalescing(true);
    updateRebuildSuspension();

    // The filter proxies sit above the format proxies, so the key columns given to them are column
    // numbers of the formatted model.
    m_singleFormat = new DisplayFormatProxyModel(m_test, this);
    m_singleFormat->setSourceModel(m_singleModel);
    m_singleFilter = new AnalyteFilterProxyModel(this);
    m_singleFilter->setAnalyteKeyColumn(0);
    m_singleFilter->setSourceModel(m_singleFormat);
    m_multiFormat = new DisplayFormatProxyModel(m_test, this);
    m_multiFormat->setSourceModel(m_multiModel);
    m_multiFilter = new AnalyteFilterProxyModel(this);
    // The multi filter keys on the column whose index equals numColumnsToSkip; with 3 skipped
    // columns that is column 3.
    m_multiFilter->setStatisticKeyColumn(m_multiModel->numColumnsToSkip());
    m_multiFilter->setSourceModel(m_multiFormat);
    ui->m_singleAnalyteView->setModel(m_singleFilter);
    ui->m_multiAnalyteView->setModel(m_multiFilter);

    ui->m_singleAnalyteView->setItemDelegate(new DecimalNumberDelegate(this));
    ui->m_multiAnalyteView->setItemDelegate(new DecimalNumberDelegate(this));
    // A column delegate takes precedence over the view-wide number delegate, so only the outlier
    // column shows check boxes.
    ui->m_singleAnalyteView->setItemDelegateForColumn(m_singleModel->outlierColumn(), new CheckBoxDelegate(this));
    ui->m_multiAnalyteView->setItemDelegateForColumn(m_multiModel->outlierColumn(), new CheckBoxDelegate(this));
    // A reason is text: the number delegate would offer a number editor
    // under the display rules' default for a column they do not name.
    if (m_singleModel->reasonColumn() >= 0)
        ui->m_singleAnalyteView->setItemDelegateForColumn(m_singleModel->reasonColumn(),
                                                          new MaxCharacterLimitDelegate(this));

    for (QTableView *view : {static_cast<QTableView *>(ui->m_singleAnalyteView),
                             static_cast<QTableView *>(ui->m_multiAnalyteView)}) {
        QHeaderView *header = view->horizontalHeader();
        header->setSectionsMovable(true);
        // Fitting to contents measures only RESIZE_SAMPLE_ROWS rows instead of every row.
        header->setResizeContentsPrecision(RESIZE_SAMPLE_ROWS);
        // Both views start on the same sort, which the text and Excel exports also use as their
        // default.
        view->sortByColumn(RAW_DATA_WELL_ID_COLUMN, Qt::AscendingOrder);
        view->resizeColumnToContents(0);
    }

    // 800 is only the tables' starting share. Stretch 1 against 0 sends every later change in
    // width to the tables, so the side panel keeps its size.
    ui->m_leftRightSplitter->setSizes({800, RIGHT_PANEL_WIDTH});
    ui->m_leftRightSplitter->setStretchFactor(0, 1);
    ui->m_leftRightSplitter->setStretchFactor(1, 0);
    m_splitterController = new QSplitterController(this);
    m_splitterController->setHorizontalSplitter(ui->m_leftRightSplitter);

    // Restored after the models exist, because the column titles matched against the stored layout
    // come from the single model's headers.
    restoreColumnStates();

    // Each page switch recomputes which scheduler runs, so a model whose table is not current does
    // not rebuild.
    connect(ui->m_stackedWidget, &QStackedWidget::currentChanged, this, &RawDataWidget::updateRebuildSuspension);
    updateActions();
}

RawDataWidget::~RawDataWidget()
{
    // The stack reports its pages going while the base classes delete the
    // children; this page's part is gone by then.
    disconnect(ui->m_stackedWidget, nullptr, this, nullptr);
    delete ui;
}

QToolBox *RawDataWidget::sidePanelWidget() const
{
    return ui->toolBox;
}

QTableView *RawDataWidget::singleAnalyteView() const
{
    return ui->m_singleAnalyteView;
}

QTableView *RawDataWidget::multiAnalyteView() const
{
    return ui->m_multiAnalyteView;
}

SingleAnalyteRawDataTableModel *RawDataWidget::singleAnalyteModel() const
{
    return m_singleModel;
}

MultiAnalyteRawDataModel *RawDataWidget::multiAnalyteModel() const
{
    return m_multiModel;
}

AnalyteFilterProxyModel *RawDataWidget::singleAnalyteFilter() const
{
    return m_singleFilter;
}

AnalyteFilterProxyModel *RawDataWidget::multiAnalyteFilter() const
{
    return m_multiFilter;
}

bool RawDataWidget::isSingleAnalyteMode() const
{
    return ui->m_stackedWidget->currentWidget() == ui->m_singleAnalytePage;
}

bool RawDataWidget::isMultiAnalyteMode() const
{
    return !isSingleAnalyteMode();
}

void RawDataWidget::removeFlagged(const QString &analyteName)
{
    // The scheduler is flushed first, so a rebuild waiting on it runs before the removal instead
    // of after it.
    m_singleModel->rebuildScheduler()->flush();
    m_singleModel->removeFlagged(analyteName);
}

void RawDataWidget::removeFlaggedMulti(const QString &rawSignalName)
{
    m_multiModel->rebuildScheduler()->flush();
    m_multiModel->removeAllFlagged(rawSignalName);
}

void RawDataWidget::restoreColumnStates()
{
    // Without a test or its settings, the header keeps the model's own column order.
    if (!m_test || !m_test->userConfigurationFile())
        return;
    // Stored under "RawData" plus the data source name, so each data source keeps its own layout;
    // only the single-analyte view is restored.
    const QMap<QString, ColumnSetting> columns =
        m_test->userConfigurationFile()->getHeaderState(QStringLiteral("RawData") + m_test->dataSourceName());
    QList<QString> titles;
    for (int column = 0; column < m_singleModel->columnCount(); ++column)
        titles.append(m_singleModel->headerData(column, Qt::Horizontal).toString());
    QHeaderView *header = ui->m_singleAnalyteView->horizontalHeader();
    // The callback applies only whether each matched section is hidden; its second argument is
    // unused.
    StoredColumnLayout::apply(header, titles, columns, [header](int logical, int, const ColumnSetting &setting) {
        header->setSectionHidden(logical, setting.hidden());
    });
}

void RawDataWidget::switchToSingleAnalyteView()
{
    ui->m_stackedWidget->setCurrentWidget(ui->m_singleAnalytePage);
    forwardToSidePanel(&ToolbarListener::switchToSingleAnalyteView);
}

void RawDataWidget::switchToMultiAnalyteView()
{
    // Refused when there is no test, plate or analyte: the page stays where it is and the side
    // panel is not told.
    if (!m_test || m_test->plateList()->size() == 0 || m_test->analyteList()->size() == 0)
        return;
    ui->m_stackedWidget->setCurrentWidget(ui->m_multiAnalytePage);
    forwardToSidePanel(&ToolbarListener::switchToMultiAnalyteView);
}

void RawDataWidget::forwardToSidePanel(void (ToolbarListener::*call)())
{
    // Each tool box page that is a ToolbarListener gets the same call; other pages are skipped.
    for (int index = 0; index < ui->toolBox->count(); ++index) {
        if (auto *listener = dynamic_cast<ToolbarListener *>(ui->toolBox->widget(index)))
            (listener->*call)();
    }
}

QList<QString> RawDataWidget::getMultiAnalyteFilterOptions() const
{
    return m_test ? m_test->rawDataColumnNames() : QList<QString>();
}

void RawDataWidget::filterValueChanged(const QString &value)
{
    // The value goes only to the current table's filter; the other table keeps its previous
    // filter.
    if (isSingleAnalyteMode())
        m_singleFilter->setAnalyteRowFilter(value);
    else
        m_multiFilter->setStatisticRowFilter(value);
}

void RawDataWidget::configureActionBar(QToolBar *toolBar)
{
    if (!toolBar)
        return;
    // Actions are refreshed before they are handed over, so the exclude action's enabled state is
    // current when the toolbar shows it.
    updateActions();
    toolBar->show();
    toolBar->addAction(ui->actionExclude_Flagged);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionExport_to_TXT);
    toolBar->addAction(ui->actionExport_to_CSV);
    toolBar->addAction(ui->actionExport_to_Excel);
    toolBar->addSeparator();
    toolBar->addAction(ui->actionHide_Right_Panel);
}

void RawDataWidget::configureEditMenu(QMenu *menu)
{
    if (!menu)
        return;
    updateActions();
    menu->addSeparator();
    menu->addAction(ui->actionExclude_Flagged);
}

void RawDataWidget::configureViewMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->addSeparator();
    menu->addAction(ui->actionHide_Right_Panel);
}

void RawDataWidget::configureExportMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->setEnabled(true);
    menu->addAction(ui->actionExport_to_TXT);
    menu->addAction(ui->actionExport_to_CSV);
    menu->addAction(ui->actionExport_to_Excel);
}

QString RawDataWidget::viewName() const
{
    return QStringLiteral("Raw Data");
}

void RawDataWidget::on_actionExclude_Flagged_triggered()
{
    // Excludes flagged wells only within the analyte or statistic that the current table is
    // filtered to.
    if (isSingleAnalyteMode())
        removeFlagged(m_singleFilter->analyteFilter());
    else
        removeFlaggedMulti(m_multiFilter->statisticFilter());
}

void RawDataWidget::on_actionHide_Right_Panel_triggered()
{
    m_splitterController->toggleRightPanelCollapsed();
}

void RawDataWidget::showEvent(QShowEvent *event)
{
    ToolbarListenerWidget::showEvent(event);
    // m_hidden is read by updateRebuildSuspension; while it is true both schedulers are suspended.
    m_hidden = false;
    updateActions();
    updateRebuildSuspension();
}

void RawDataWidget::hideEvent(QHideEvent *event)
{
    ToolbarListenerWidget::hideEvent(event);
    m_hidden = true;
    updateRebuildSuspension();
}

void RawDataWidget::updateRebuildSuspension()
{
    // For example, shown on the multi page, the single scheduler is suspended and the multi one
    // runs; while hidden, both are suspended.
    const bool single = isSingleAnalyteMode();
    m_singleModel->rebuildScheduler()->setSuspended(m_hidden || !single);
    m_multiModel->rebuildScheduler()->setSuspended(m_hidden || single);
}

RawDataWidget::ReportOptions RawDataWidget::getUserReportOptions(const QString &reportKey, bool &cancelled)
{
    // Only the single-analyte mode lets the Excel report ask for analytes.
    return PageReportOptions::ask(this, m_test, reportKey, isSingleAnalyteMode(), cancelled);
}

bool RawDataWidget::userWantsColumnsAsDisplayed(const QString &reportKey, bool &cancelled)
{
    return PageReportOptions::askColumnsAsDisplayed(m_test, reportKey, cancelled);
}

void RawDataWidget::on_actionExport_to_CSV_triggered()
{
    bool cancelled = false;
    const ReportOptions options = getUserReportOptions(CUserConfigurationFile::TEXT_REPORT_KEY, cancelled);
    if (cancelled)
        return;
    const PageExportFile::Format format = PageExportFile::csv();
    // The CSV separator follows this widget's locale, whereas TXT always uses a tab.
    saveTextFile(options.columnsAsDisplayed, format.extension, format.filter, PageExportFile::csvSeparator(locale()));
}

void RawDataWidget::on_actionExport_to_TXT_triggered()
{
    bool cancelled = false;
    const ReportOptions options = getUserReportOptions(CUserConfigurationFile::TEXT_REPORT_KEY, cancelled);
    if (cancelled)
        return;
    const PageExportFile::Format format = PageExportFile::txt();
    saveTextFile(options.columnsAsDisplayed, format.extension, format.filter, QLatin1Char('\t'));
}

void RawDataWidget::saveTextFile(bool columnsAsDisplayed, const QString &extension, const QString &filter,
                                 const QChar &separator)
{
    // The extension serves as both the name suffix and the appended extension, so the proposed
    // name is "RawDataExport" plus the extension.
    const QString fileName =
        PageExportFile::choose(this, m_test ? m_test->userConfigurationFile().data() : nullptr,
                               QStringLiteral("RawDataExport"), {extension, extension, filter});
    if (fileName.isEmpty())
        return;
    const bool single = isSingleAnalyteMode();
    // Columns, sort column and order are all read from the current view's header here, on the GUI
    // thread, before the work starts.
    HeaderViewInfo header((single ? ui->m_singleAnalyteView : ui->m_multiAnalyteView)->horizontalHeader());
    // Defaults to index 3 ascending, matching the views' starting sort.
    header.setDefaultSortColumnIndex(3);
    header.setDefaultSortOrder(Qt::AscendingOrder);
    const QList<QString> columns = header.horizontalColumnLabels(columnsAsDisplayed);
    const QString sortColumn = header.sortColumnLabel(columnsAsDisplayed);
    const Qt::SortOrder order = header.sortOrder(columnsAsDisplayed);
    const QSharedPointer<CTest> test = m_test;
    PageExportFile::writeAsLongWork(this, fileName, [&](LongWork &work, QString *reason) {
        RawDataCsvReportWriter writer(test, single, separator);
        writer.setColumns(columns);
        writer.setSortColumn(sortColumn);
        writer.setSortOrder(order);
        writer.setLongWork(work);
        // The CSV writer streams into the temporary file; the target is replaced only if writeFile
        // returns true and the close succeeds.
        return PageExportFile::writeThroughFile(
            fileName, [&writer](QFile &file) { return writer.writeFile(file); }, reason);
    });
}

void RawDataWidget::updateActions()
{
    ui->actionExport_to_TXT->setEnabled(true);
    ui->actionExport_to_CSV->setEnabled(true);
    // This page writes no PDF; the action stands where it belongs, greyed out.
    ui->actionExport_to_PDF->setEnabled(false);
    ui->actionExport_to_Excel->setEnabled(true);
    // Exclude depends on the single model's mayMarkOutliers even while the multi table is current.
    ui->actionExclude_Flagged->setEnabled(m_singleModel->mayMarkOutliers());
}

void RawDataWidget::on_actionExport_to_Excel_triggered()
{
    if (!m_test)
        return;
    bool cancelled = false;
    const ReportOptions options = getUserReportOptions(CUserConfigurationFile::EXCEL_REPORT_KEY, cancelled);
    if (cancelled)
        return;
    const QString fileName = PageExportFile::choose(this, m_test->userConfigurationFile().data(),
                                                    QStringLiteral("RawDataExport"), PageExportFile::excel());
    if (fileName.isEmpty())
        return;

    const bool single = isSingleAnalyteMode();
    HeaderViewInfo columns((single ? ui->m_singleAnalyteView : ui->m_multiAnalyteView)->horizontalHeader());
    // Only the default sort column is set here; unlike the text export, the default order is left
    // to HeaderViewInfo.
    columns.setDefaultSortColumnIndex(3);
    const QSharedPointer<CTest> test = m_test;
    const QList<QString> analytes = options.analytes;
    // Captures copies because makeWriter runs off the GUI thread. The multi-analyte writer is not
    // given the analyte choice.
    const auto makeWriter = [=]() -> AbstractExcelReportWriter * {
        if (!single)
            return new MultiAnalyteRawDataExcelReportWriter(test);
        auto *writer = new SingleAnalyteRawDataExcelWriter(test);
        writer->setAnalytes(analytes);
        return writer;
    };
    const bool asDisplayed = options.columnsAsDisplayed;
    // Column labels, sort column and order are taken from the header before the work starts, each
    // following the asDisplayed answer.
    PageExportFile::writeWorkbook(this, makeWriter, fileName, columns.horizontalColumnLabels(asDisplayed),
                                  columns.sortColumnLabel(asDisplayed), columns.sortOrder(asDisplayed));
}
