/*
 * Declares the plate-map widget that wraps a QPlateMapModel and tracks its selected wells. Besides
 * the view's own selection it holds its own list of selected indexes, the group mode used for new
 * groups, a context menu, a group dialog and a name per group type. The selectionChanged signal is
 * its notice to owners that the selection has changed.
 */
#pragma once

#include "CGroupData.h"
#include "QGroupOptionsWidget.h"

#include <QAbstractItemView>
#include <QItemSelection>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class CWellLocation;
class EditReplicatesDialog;
class QAbstractItemDelegate;
class QMenu;
class QPlateMapModel;

namespace Ui {
class QWellPlateWidget;
}

// The plate map: shows a QPlateMapModel, keeps the selected wells in the
// order they were selected, groups them through the group dialog into one
// undoable command and clears them.
class QWellPlateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QWellPlateWidget(QWidget *parent = nullptr);
    ~QWellPlateWidget() override;

    void connectCustomContextMenu(QMenu *menu);
    void setModel(QPlateMapModel *model);
    QPlateMapModel *model() const;
    void setRowSkip(int skip);
    void setColumnSkip(int skip);
    void setGroupMode(QGroupOptionsWidget::NewGroupMode mode);
    void setSelectionMode(QAbstractItemView::SelectionMode mode);
    void setCurrentIndex(int row, int column);
    QModelIndex currentIndex() const;
    QList<QModelIndex> selectedIndexes() const;
    QList<CWellLocation> selectedLocations() const;
    QModelIndex topLeftSelection() const;
    bool hasFocus() const;
    void setItemDelegate(QAbstractItemDelegate *delegate);

signals:
    void selectionChanged();

public slots:
    void clearSelection();
    void setSelectedIndices(const QList<QModelIndex> &indexes);
    void groupSelectedWells(CGroupData::GroupType type);
    void resetSelectedWells();
    void ui_tableView_customContextMenuRequested(const QPoint &point);

private slots:
    // Receives the view's selection-model changes, both the added and the removed ranges, as Qt's
    // selectionChanged signal delivers them.
    void handleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void groupDialogAccepted();

private:
    void connectModel();

    EditReplicatesDialog *m_groupDialog = nullptr;
    // The widget's own copy of the selection, separate from the view's selection model.
    QList<QModelIndex> m_selectedIndexes;
    Ui::QWellPlateWidget *ui;
    QMenu *m_contextMenu = nullptr;
    // Guarded: an owner's model may go before the widget.
    QPointer<QPlateMapModel> m_model;
    // New groups start in NewGroup mode until setGroupMode is called.
    QGroupOptionsWidget::NewGroupMode m_groupMode = QGroupOptionsWidget::NewGroup;
    // Keyed by group type, so each type keeps its own remembered name.
    QMap<CGroupData::GroupType, QString> m_lastGroupNames;
};
