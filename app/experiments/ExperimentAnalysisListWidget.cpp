/*
 * Wraps a tree view over a QExperimentsTreeModel, with a QTestDataListController watching the
 * tree's selection model to switch actions on and off by selection and tree depth. Clicks,
 * activation, current-row changes and context menus all pass through handleClick, which reads the
 * experiment, curve and group names from the row's depth and asks for the page. The action slots
 * work on currentIndex and forward to the model by row and parent. Because the view makes a new
 * selection model on every setModel, the controller and the current-change connection move to it
 * there, and the old selection model is deleted.
 */
#include "ExperimentAnalysisListWidget.h"
#include "ui_ExperimentAnalysisListWidget.h"

#include "MaxCharacterLimitDelegate.h"
#include "QExperimentsTreeModel.h"
#include "QTestDataListController.h"

#include <QMenu>

namespace {

// Wraps text in double quotes for action titles: Exp 1 becomes "Exp 1".
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

ExperimentAnalysisListWidget::ExperimentAnalysisListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ExperimentAnalysisListWidget)
    , m_optimizeIcon(QStringLiteral(":/resources/icons8-fantasy-48.png"))
{
    ui->setupUi(this);
    // Line edits stop at 100 characters.
    ui->treeView->setItemDelegate(new MaxCharacterLimitDelegate(ui->treeView));
    // Built on the view's first selection model; setModel moves it to each new one.
    m_controller = new QTestDataListController(ui->treeView->selectionModel(), this);
    m_controller->setActionRequiresValidSelection(ui->actionRemove_Experiment);

    // setDefaultAction takes the action's text, so the button's own text is set after it.
    ui->m_newExperimentButton->setDefaultAction(ui->actionCreate_New_Experiment);
    ui->m_newExperimentButton->setText(QStringLiteral("Add Experiment"));
    auto *kinds = new QMenu(ui->m_experimentActionButton);
    kinds->addAction(ui->actionCreate_New_Experiment);
    kinds->addAction(ui->actionNew_Relative_Potency_Experiment);
    ui->m_experimentActionButton->setMenu(kinds);
    ui->m_removeExperimentButton->setDefaultAction(ui->actionRemove_Experiment);

    // Editable: Rename is off at depths 1 and 2, so only experiment rows can be renamed.
    setEditable(true);
    setFocusProxy(ui->treeView);
}

ExperimentAnalysisListWidget::~ExperimentAnalysisListWidget()
{
    delete ui;
}

void ExperimentAnalysisListWidget::setModel(QExperimentsTreeModel *model)
{
    QExperimentsTreeModel *old = m_model;
    m_model = model;
    // Read before setModel: the view then makes a new selection model and does not delete the old
    // one.
    QItemSelectionModel *oldSelection = ui->treeView->selectionModel();
    ui->treeView->setModel(model);
    // The controller lets go of the old selection model before it goes.
    m_controller->setSelectionModel(ui->treeView->selectionModel());
    // Setting the same model again leaves the view's selection model in place, and this check
    // keeps it from being deleted.
    if (oldSelection && oldSelection != ui->treeView->selectionModel())
        delete oldSelection;
    // The old model holds its test; later, as its signals may be queued.
    if (old && old != model && old->QObject::parent() == this)
        old->deleteLater();
    // With no model the view is emptied and nothing is connected.
    if (!model)
        return;
    // Rows added under an experiment or curve show at once, their parent expanded.
    connect(model, &QAbstractItemModel::rowsInserted, ui->treeView,
            [view = ui->treeView](const QModelIndex &parent) { view->expand(parent); });
    // Any change of the current row, by keyboard too, shows its page; with clicked and activated,
    // one user action can call handleClick more than once.
    connect(ui->treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { handleClick(current); });
    ui->treeView->expandAll();
}

QExperimentsTreeModel *ExperimentAnalysisListWidget::model() const
{
    return m_model;
}

void ExperimentAnalysisListWidget::setEditable(bool editable)
{
    m_editable = editable;
    if (editable) {
        m_controller->disableActionForDepths(ui->actionRename_Experiment, {1, 2});
        return;
    }
    // Read-only: Remove is off at every depth and each QAction child of the panel is disabled.
    m_controller->disableActionForDepths(ui->actionRemove_Experiment, {0, 1, 2});
    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *action : actions)
        action->setEnabled(false);
}

bool ExperimentAnalysisListWidget::isEditable() const
{
    return m_editable;
}

void ExperimentAnalysisListWidget::selectExperiment(int row)
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Becoming current asks for the page too: it is then shown twice.
    ui->treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    handleClick(index);
}

QTreeView *ExperimentAnalysisListWidget::treeView() const
{
    return ui->treeView;
}

QModelIndex ExperimentAnalysisListWidget::currentIndex() const
{
    const QItemSelectionModel *selection = ui->treeView->selectionModel();
    // No selection model or no selection gives an invalid index.
    if (!selection || !selection->hasSelection())
        return QModelIndex();
    const QModelIndexList selected = selection->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

QString ExperimentAnalysisListWidget::selectedText() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

bool ExperimentAnalysisListWidget::isExperiment(const QModelIndex &index) const
{
    // A row without a parent is an experiment; curves and groups sit below it.
    return !index.parent().isValid();
}

void ExperimentAnalysisListWidget::updateRemoveActionText(const QModelIndex &index)
{
    // An invalid index leaves the title as it was.
    if (index.isValid())
        ui->actionRemove_Experiment->setText(QStringLiteral("Remove ") + quoted(index.data(Qt::DisplayRole).toString()));
}

void ExperimentAnalysisListWidget::clearSelection()
{
    ui->treeView->clearSelection();
}

void ExperimentAnalysisListWidget::handleClick(const QModelIndex &index)
{
    updateRemoveActionText(index);
    if (!index.isValid())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QModelIndex parent = index.parent();
    QString experiment;
    QString curve;
    QString group;
    // Depth picks the names: a group "G" under curve "C" of experiment "E" emits ("E", "C", "G");
    // a curve row leaves the group empty, an experiment row leaves both empty.
    if (!parent.isValid()) {
        experiment = text;
    } else if (!parent.parent().isValid()) {
        experiment = parent.data(Qt::DisplayRole).toString();
        curve = text;
    } else {
        experiment = parent.parent().data(Qt::DisplayRole).toString();
        curve = parent.data(Qt::DisplayRole).toString();
        group = text;
    }
    // A row whose experiment name is empty asks for no page.
    if (!experiment.isEmpty())
        emit showSelectedExperimentResults(experiment, curve, group);
}

void ExperimentAnalysisListWidget::on_treeView_clicked(const QModelIndex &index)
{
    handleClick(index);
}

void ExperimentAnalysisListWidget::on_treeView_activated(const QModelIndex &index)
{
    handleClick(index);
}

void ExperimentAnalysisListWidget::on_treeView_customContextMenuRequested(const QPoint &point)
{
    const QModelIndex index = ui->treeView->indexAt(point);
    // Run first, so even a read-only panel shows the row right-clicked; empty space gives an
    // invalid index and nothing is asked for.
    handleClick(index);
    if (!m_editable || !m_model)
        return;

    // Deleted when it closes, with its sub-menu; the panel's actions stay.
    // The actions work on the selection, which the press that opened the
    // menu has set to the row under the pointer.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(ui->actionCreate_New_Experiment);
    menu->addAction(ui->actionNew_Relative_Potency_Experiment);
    if (index.isValid()) {
        const QModelIndex parent = index.parent();
        // Only curve rows, one level down, get the Optimize menu.
        if (parent.isValid() && !parent.parent().isValid()) {
            QMenu *optimize = menu->addMenu(m_optimizeIcon, QStringLiteral("Optimize"));
            // A standard from another file has no wells here to exclude.
            if (m_model->isLocalCurve(index.row(), parent) && m_model->mayMarkOutliers()) {
                optimize->addAction(ui->actionAuto_Fit_Curve);
                optimize->addAction(ui->actionOptimize_Curve_Fit);
                optimize->addAction(ui->actionOptimize_Outliers);
            } else {
                optimize->addAction(ui->actionOptimize_Curve_Fit);
            }
        } else if (!parent.isValid()) {
            ui->actionRename_Experiment->setText(QStringLiteral("Rename ") + quoted(selectedText()));
            menu->addAction(ui->actionRename_Experiment);
        }
        // Remove's title was set by handleClick above to this row's name.
        menu->addAction(ui->actionRemove_Experiment);
    }
    // The request's point is in viewport coordinates, hence the viewport's mapping; popup returns
    // at once.
    menu->popup(ui->treeView->viewport()->mapToGlobal(point));
}

void ExperimentAnalysisListWidget::on_actionCreate_New_Experiment_triggered()
{
    if (m_model)
        m_model->addExperiment(CExperimentData::Quantitative);
}

void ExperimentAnalysisListWidget::on_actionNew_Relative_Potency_Experiment_triggered()
{
    if (m_model)
        m_model->addExperiment(CExperimentData::RelativePotency);
}

void ExperimentAnalysisListWidget::on_actionRemove_Experiment_triggered()
{
    // The name is read before the removal too, for the signal.
    const QModelIndex index = currentIndex();
    const QString name = selectedText();
    if (!m_model || !index.isValid())
        return;
    // Read before the row goes: the index does not survive the removal.
    const bool experiment = isExperiment(index);
    // Only a successful removal of an experiment row is announced; removing a curve or group emits
    // nothing.
    if (m_model->removeRows(index.row(), 1, index.parent()) && experiment)
        emit experimentRemoved(name);
    // Retitles Remove for whatever row is selected after the removal.
    updateRemoveActionText(currentIndex());
}

void ExperimentAnalysisListWidget::on_actionRename_Experiment_triggered()
{
    const QModelIndex index = currentIndex();
    // Opens the row's editor, where the delegate set in the constructor applies.
    if (index.isValid())
        ui->treeView->edit(index);
}

void ExperimentAnalysisListWidget::on_actionAuto_Fit_Curve_triggered()
{
    const QModelIndex index = currentIndex();
    // The model finds the curve from its row under the experiment index.
    if (m_model && index.isValid())
        m_model->autoFitCurve(index.row(), index.parent());
}

void ExperimentAnalysisListWidget::on_actionOptimize_Curve_Fit_triggered()
{
    const QModelIndex index = currentIndex();
    if (m_model && index.isValid())
        m_model->optimizeCurveFit(index.row(), index.parent());
}

void ExperimentAnalysisListWidget::on_actionOptimize_Outliers_triggered()
{
    const QModelIndex index = currentIndex();
    if (m_model && index.isValid())
        m_model->optimizeOutliers(index.row(), index.parent());
}
