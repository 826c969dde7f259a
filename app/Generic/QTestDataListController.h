#pragma once

#include <QItemSelection>
#include <QList>
#include <QMultiMap>
#include <QObject>

class QAction;
class QItemSelectionModel;
class QModelIndex;

// Switches a list panel's actions on and off as the selection of its tree
// changes: some actions need a valid selection, some are disabled at given
// depths of the tree (0 = top level). Owns neither the actions nor the
// selection model.
class QTestDataListController : public QObject
{
    Q_OBJECT

public:
    explicit QTestDataListController(QItemSelectionModel *selectionModel, QObject *parent = nullptr);

    void listenToSelectionModel();
    QItemSelectionModel *selectionModel() const;
    // Evaluates the actions for the model's current selection at once.
    void setSelectionModel(QItemSelectionModel *selectionModel);

    void disableActionForDepths(QAction *action, QList<int> depths);
    void enableActionForDepths(QAction *action, QList<int> depths);
    void setActionRequiresValidSelection(QAction *action);

    // Number of valid ancestors of the index.
    int depth(const QModelIndex &index) const;

private slots:
    // Sees only the newly selected items of a change, and only the first of
    // them decides.
    void onSelectionChanged(QItemSelection selection);

private:
    QItemSelectionModel *m_selectionModel;
    QMultiMap<QAction *, int> m_disabledDepths;
    QList<QAction *> m_validSelectionActions;
};
