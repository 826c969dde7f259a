#pragma once

#include "CWellLocation.h"

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QWidget>

class CTest;
class QPlateGroupTreeModel;
class QTestDataListController;

namespace Ui {
class PlateAnalysisListWidget;
}

// The analysis area's side panel of plates: a tree of the test's plates,
// their quadrants and groups. Choosing a row asks for the plate editor page
// of that plate or quadrant (and its group's wells); with edit permission
// rows are renamed in place and a group row's context menu adds the group
// to an experiment as a standard curve or a sample group. Owns its model.
class PlateAnalysisListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlateAnalysisListWidget(QWidget *parent = nullptr);
    ~PlateAnalysisListWidget() override;

    void setTest(QSharedPointer<CTest> test);
    void setModel(QPlateGroupTreeModel *model);
    QPlateGroupTreeModel *model() const;
    void setEditable(bool editable);
    // Selects the plate at that row and asks for its page, even when the row
    // was current already. Nothing without a model.
    void selectPlate(int row);

    QModelIndex currentIndex() const;
    // The text of the selected row, whatever its kind.
    QString selectedPlateName() const;
    bool isPlate(const QModelIndex &index) const;
    bool isGroup(const QModelIndex &index) const;
    CWellLocation::LocationType locationTypeForIndex(const QModelIndex &index) const;
    void updateRemoveActionText(const QModelIndex &index);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void clearSelection();

signals:
    void showPlateMapEditor(QString plateName, CWellLocation::LocationType locationType = CWellLocation::WholePlate,
                            QString groupName = QString());
    void plateRemoved(QString plateName);

private slots:
    void on_actionCreate_New_Plate_triggered();
    void on_actionRemove_Plate_triggered();
    void on_actionRename_triggered();
    void on_treeView_customContextMenuRequested(const QPoint &point);
    void on_treeView_activated(const QModelIndex &index);
    void on_treeView_clicked(const QModelIndex &index);
    void handleActivated(const QModelIndex &index);

private:
    void currentRowChanged(const QModelIndex &current);

    Ui::PlateAnalysisListWidget *ui;
    QSharedPointer<CTest> m_test;
    QPlateGroupTreeModel *m_model = nullptr;
    QTestDataListController *m_controller = nullptr;
    bool m_editable = true;
    // A left press on the tree that has neither been released nor turned
    // into a drag, and the row it made current: chosen on release only, so
    // that a drag leaves the shown page (and its drop areas) in place.
    bool m_pressing = false;
    QPersistentModelIndex m_pressedCurrent;
};
