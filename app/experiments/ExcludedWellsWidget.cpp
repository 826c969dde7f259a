/*
 * Builds the excluded-wells page as two tables in a stacked widget, each showing its own
 * excluded-wells model through an analyte filter proxy. The stack's current page decides which
 * table the filter text, Restore All and the rebuild suspension act on. Each model's rebuild
 * scheduler coalesces its requests and is suspended while the page is hidden or its table's page
 * is not current, so updateRebuildSuspension runs on every page change, show and hide. Restore All
 * flushes the shown model's pending rebuild, searches its proxy for excluded entries, maps the
 * hits to the model and hands them to clearOutliers.
 */
#include "ExcludedWellsWidget.h"
#include "ui_ExcludedWellsWidget.h"

#include "AnalyteFilterProxyModel.h"
#include "CUserRoles.h"
#include "MultiAnalyteExcludedWellsModel.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteExcludedWellsModel.h"

#include <QHeaderView>
#include <QMenu>
#include <QToolBar>

namespace {
// Both tables start sorted ascending on this column.
const int WELL_ID_COLUMN = 2;
}

ExcludedWellsWidget::ExcludedWellsWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , ui(new Ui::ExcludedWellsWidget)
    , m_test(std::move(test))
{
    ui->setupUi(this);
    m_singleModel = new SingleAnalyteExcludedWellsModel(m_test, ui->m_singleAnalyteTable);
    m_singleFilter = new AnalyteFilterProxyModel(ui->m_singleAnalyteTable);
    m_singleFilter->setSourceModel(m_singleModel);
    ui->m_singleAnalyteTable->setModel(m_singleFilter);
    // Only the single-analyte table fits its Exclude column, and only once, to what the model
    // holds at this point.
    ui->m_singleAnalyteTable->resizeColumnToContents(SingleAnalyteExcludedWellsModel::Exclude);
    ui->m_singleAnalyteTable->sortByColumn(WELL_ID_COLUMN, Qt::AscendingOrder);

    m_multiModel = new MultiAnalyteExcludedWellsModel(m_test, ui->m_multiAnalyteTable);
    m_multiFilter = new AnalyteFilterProxyModel(ui->m_multiAnalyteTable);
    m_multiFilter->setSourceModel(m_multiModel);
    ui->m_multiAnalyteTable->setModel(m_multiFilter);
    ui->m_multiAnalyteTable->sortByColumn(WELL_ID_COLUMN, Qt::AscendingOrder);

    for (RebuildScheduler *scheduler : {m_singleModel->rebuildScheduler(), m_multiModel->rebuildScheduler()})
        scheduler->setCoalescing(true);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &ExcludedWellsWidget::updateRebuildSuspension);
    // m_hidden starts true, so both schedulers begin suspended and nothing rebuilds before the
    // first showEvent.
    updateRebuildSuspension();
    updateActions();
}

ExcludedWellsWidget::~ExcludedWellsWidget()
{
    // Cut before the child widgets are torn down, so the stack's currentChanged cannot reach
    // updateRebuildSuspension once this destructor has run.
    disconnect(ui->stackedWidget, nullptr, this, nullptr);
    delete ui;
}

QTableView *ExcludedWellsWidget::singleAnalyteView() const
{
    return ui->m_singleAnalyteTable;
}

QTableView *ExcludedWellsWidget::multiAnalyteView() const
{
    return ui->m_multiAnalyteTable;
}

SingleAnalyteExcludedWellsModel *ExcludedWellsWidget::singleAnalyteModel() const
{
    return m_singleModel;
}

MultiAnalyteExcludedWellsModel *ExcludedWellsWidget::multiAnalyteModel() const
{
    return m_multiModel;
}

AnalyteFilterProxyModel *ExcludedWellsWidget::singleAnalyteFilter() const
{
    return m_singleFilter;
}

AnalyteFilterProxyModel *ExcludedWellsWidget::multiAnalyteFilter() const
{
    return m_multiFilter;
}

bool ExcludedWellsWidget::isSingleAnalyteMode() const
{
    return ui->stackedWidget->currentWidget() == ui->m_singleAnalytePage;
}

void ExcludedWellsWidget::switchToSingleAnalyteView()
{
    ui->stackedWidget->setCurrentWidget(ui->m_singleAnalytePage);
}

void ExcludedWellsWidget::switchToMultiAnalyteView()
{
    ui->stackedWidget->setCurrentWidget(ui->m_multiAnalytePage);
}

QList<QString> ExcludedWellsWidget::getMultiAnalyteFilterOptions() const
{
    return {QStringLiteral("Exclude"), QStringLiteral("Reason")};
}

void ExcludedWellsWidget::filterValueChanged(const QString &value)
{
    // The single view filters by analyte; the multi view filters its statistic rows by one of the
    // options listed above.
    if (isSingleAnalyteMode())
        m_singleFilter->setAnalyteRowFilter(value);
    else
        m_multiFilter->setStatisticRowFilter(value);
}

void ExcludedWellsWidget::configureActionBar(QToolBar *toolBar)
{
    if (!toolBar)
        return;
    updateActions();
    toolBar->show();
    toolBar->addAction(ui->actionRestore_All);
}

void ExcludedWellsWidget::configureEditMenu(QMenu *menu)
{
    if (!menu)
        return;
    updateActions();
    menu->addSeparator();
    menu->addAction(ui->actionRestore_All);
}

QString ExcludedWellsWidget::viewName() const
{
    return QStringLiteral("Excluded Wells");
}

// The search runs in the proxy, so only the rows the filter shows are
// restored; the hits are mapped to the model that builds the command.
void ExcludedWellsWidget::on_actionRestore_All_triggered()
{
    // The single model's permission gates both views, as it also drives the action's enabled
    // state.
    if (!m_singleModel->mayMarkOutliers())
        return;
    QModelIndexList hits;
    if (isSingleAnalyteMode()) {
        // Flushing first makes the search run over the rows of the latest rebuild rather than rows
        // with a rebuild still pending.
        m_singleModel->rebuildScheduler()->flush();
        // An empty proxy has no row 0 to start the search from, and clearOutliers is then not
        // called.
        if (m_singleFilter->rowCount() == 0)
            return;
        // A hit count of -1 returns every match, searched down the Exclude column from row 0.
        const QModelIndexList found =
            m_singleFilter->match(m_singleFilter->index(0, SingleAnalyteExcludedWellsModel::Exclude),
                                  Qt::CheckStateRole, int(Qt::Checked), -1, Qt::MatchExactly);
        for (const QModelIndex &index : found)
            hits.append(m_singleFilter->mapToSource(index));
        m_singleModel->clearOutliers(hits);
        return;
    }
    m_multiModel->rebuildScheduler()->flush();
    if (m_multiFilter->rowCount() == 0)
        return;
    // Each analyte column is searched: with columnsBeforeAnalytesStart() 2 and columnCount() 5,
    // columns 2, 3 and 4, and the hits of all of them go to one clearOutliers call.
    for (int column = m_multiModel->columnsBeforeAnalytesStart(); column < m_multiModel->columnCount(); ++column) {
        const QModelIndexList found = m_multiFilter->match(m_multiFilter->index(0, column), CUserRoles::OutlierRole,
                                                           true, -1, Qt::MatchExactly);
        for (const QModelIndex &index : found)
            hits.append(m_multiFilter->mapToSource(index));
    }
    m_multiModel->clearOutliers(hits);
}

void ExcludedWellsWidget::showEvent(QShowEvent *event)
{
    ToolbarListenerWidget::showEvent(event);
    // The flag is cleared before the suspension is recomputed, so the shown table's scheduler
    // resumes.
    m_hidden = false;
    updateActions();
    updateRebuildSuspension();
}

void ExcludedWellsWidget::hideEvent(QHideEvent *event)
{
    ToolbarListenerWidget::hideEvent(event);
    m_hidden = true;
    updateRebuildSuspension();
}

void ExcludedWellsWidget::updateRebuildSuspension()
{
    const bool single = isSingleAnalyteMode();
    // Hidden suspends both; shown in the multi view, only the single scheduler stays suspended,
    // and the reverse in the single view.
    m_singleModel->rebuildScheduler()->setSuspended(m_hidden || !single);
    m_multiModel->rebuildScheduler()->setSuspended(m_hidden || single);
}

void ExcludedWellsWidget::updateActions()
{
    ui->actionRestore_All->setEnabled(m_singleModel->mayMarkOutliers());
}
