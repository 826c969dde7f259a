/*
 * Enables and disables actions from a tree selection. Two rule sets are registered: actions that
 * need a valid selection, and a multimap from an action to the depths at which it is off. Each
 * selectionChanged signal, and each setSelectionModel, runs onSelectionChanged. It sets the
 * valid-selection actions first, then applies the depth rules for the depth of the first selected
 * index.
 */
#include "QTestDataListController.h"

#include <QAction>
#include <QDebug>
#include <QItemSelectionModel>

QTestDataListController::QTestDataListController(QItemSelectionModel *selectionModel, QObject *parent)
    : QObject(parent)
    , m_selectionModel(selectionModel)
{
    listenToSelectionModel();
}

void QTestDataListController::listenToSelectionModel()
{
    if (!m_selectionModel) {
        qDebug() << "Selection model is null";
        return;
    }
    // Qt::UniqueConnection stops repeated calls, such as setSelectionModel with the same model,
    // from connecting the slot twice.
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this,
            &QTestDataListController::onSelectionChanged, Qt::UniqueConnection);
}

QItemSelectionModel *QTestDataListController::selectionModel() const
{
    return m_selectionModel;
}

void QTestDataListController::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // Only the old model's connections to this object are cut. Passing the same model again keeps
    // its existing connection.
    if (m_selectionModel && m_selectionModel != selectionModel)
        disconnect(m_selectionModel, nullptr, this, nullptr);
    m_selectionModel = selectionModel;
    // Evaluated against the model's whole current selection. A null model disables the
    // valid-selection actions and leaves the depth-rule actions as they were.
    onSelectionChanged(m_selectionModel ? m_selectionModel->selection() : QItemSelection());
    listenToSelectionModel();
}

void QTestDataListController::disableActionForDepths(QAction *action, QList<int> depths)
{
    // QMultiMap keeps duplicates, so a depth given twice is stored twice. The new rule only takes
    // effect at the next selection evaluation.
    for (int depth : std::as_const(depths))
        m_disabledDepths.insert(action, depth);
}

void QTestDataListController::enableActionForDepths(QAction *action, QList<int> depths)
{
    // remove(action, depth) drops every matching pair, duplicates included.
    for (int depth : std::as_const(depths))
        m_disabledDepths.remove(action, depth);
}

void QTestDataListController::setActionRequiresValidSelection(QAction *action)
{
    m_validSelectionActions.append(action);
}

int QTestDataListController::depth(const QModelIndex &index) const
{
    int ancestors = 0;
    // Counts the steps up to the invisible root: a top-level index gives 0 and its child gives 1.
    // An invalid index also gives 0.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++ancestors;
    return ancestors;
}

void QTestDataListController::onSelectionChanged(QItemSelection selection)
{
    const QModelIndexList indexes = selection.isEmpty() ? QModelIndexList() : selection.indexes();
    // With no selection or an invalid first index, the valid-selection actions go off and the
    // depth-rule actions keep their state.
    if (indexes.isEmpty() || !indexes.first().isValid()) {
        for (QAction *action : std::as_const(m_validSelectionActions))
            action->setEnabled(false);
        return;
    }
    for (QAction *action : std::as_const(m_validSelectionActions))
        action->setEnabled(true);

    // Depth rules come after, so they win over a valid selection.
    const int selectedDepth = depth(indexes.first());
    // Each action is listed once, even when it has several depths. Example: an action disabled at
    // depths 0 and 2, with the first selected index at depth 1, is enabled, because {0,2} does not
    // contain 1.
    const QList<QAction *> actions = m_disabledDepths.uniqueKeys();
    for (QAction *action : actions) {
        const QList<int> depths = m_disabledDepths.values(action);
        action->setEnabled(!depths.contains(selectedDepth));
    }
}
