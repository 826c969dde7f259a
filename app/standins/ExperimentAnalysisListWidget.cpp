/*
 * Shows the experiments model in a header-less, read-only tree. A click, an activation, a change
 * of current row, or a call to selectExperiment all pass an index to handleActivated.
 * handleActivated emits the experiment's display name with empty curve and group names.
 */
#include "ExperimentAnalysisListWidget.h"

#include "QExperimentsTreeModel.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <QVBoxLayout>

ExperimentAnalysisListWidget::ExperimentAnalysisListWidget(QWidget *parent)
    : QWidget(parent)
    , m_treeView(new QTreeView(this))
{
    setObjectName(QStringLiteral("ExperimentAnalysisListWidget"));
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setHeaderHidden(true);
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_treeView);
    setFocusProxy(m_treeView);
    // Both clicked and activated are connected, so one mouse activation can handle the same index
    // more than once.
    connect(m_treeView, &QTreeView::clicked, this, &ExperimentAnalysisListWidget::handleActivated);
    connect(m_treeView, &QTreeView::activated, this, &ExperimentAnalysisListWidget::handleActivated);
}

ExperimentAnalysisListWidget::~ExperimentAnalysisListWidget() = default;

void ExperimentAnalysisListWidget::setModel(QExperimentsTreeModel *model)
{
    // QTreeView::setModel makes a new selection model without deleting the old one, so the old one
    // is taken first and deleted after the swap.
    QItemSelectionModel *old = m_treeView->selectionModel();
    m_model = model;
    m_treeView->setModel(model);
    delete old;
    // Connected anew after each model change because each new model comes with a new selection
    // model; keyboard moves reach handleActivated through it.
    if (QItemSelectionModel *selection = m_treeView->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) { handleActivated(current); });
    m_treeView->expandAll();
}

QExperimentsTreeModel *ExperimentAnalysisListWidget::model() const
{
    return m_model;
}

void ExperimentAnalysisListWidget::setEditable(bool editable)
{
    m_editable = editable;
}

bool ExperimentAnalysisListWidget::isEditable() const
{
    return m_editable;
}

void ExperimentAnalysisListWidget::selectExperiment(int row)
{
    if (!m_model)
        return;
    // A row outside the model gives an invalid index, whose empty name makes handleActivated emit
    // nothing.
    const QModelIndex index = m_model->index(row, 0);
    m_treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    handleActivated(index);
}

QTreeView *ExperimentAnalysisListWidget::treeView() const
{
    return m_treeView;
}

void ExperimentAnalysisListWidget::clearSelection()
{
    m_treeView->clearSelection();
}

void ExperimentAnalysisListWidget::handleActivated(const QModelIndex &index)
{
    const QString name = index.data().toString();
    // Rows without a display name, and invalid indexes, emit nothing.
    if (!name.isEmpty())
        emit showSelectedExperimentResults(name, QString(), QString());
}
