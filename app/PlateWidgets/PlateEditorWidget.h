#pragma once

#include "CGroupData.h"
#include "CWellLocation.h"
#include "GenericTestDataWidget.h"
#include "QGroupOptionsWidget.h"

#include <QSharedPointer>

class CTest;
class DisplayFormatProxyModel;
class MultiAnalytePlateTableModel;
class PlateFilterProxyModel;
class QPlateMapModel;
class QSplitterController;
class QToolBox;
class SingleAnalytePlateTableModel;

namespace Ui {
class PlateEditorWidget;
}

// The page on which the user lays out one plate, or one quadrant of a
// 384-well plate: the plate map, the single- and multi-analyte well tables
// below it and a side panel for the analysis area's panels. Offers the
// group, clear, cut, copy, paste and replicate actions to the main window,
// keeps the map's and the tables' selections in step, and moves wells
// through the "CopyWells" clipboard format. Every edit is a command handed
// to CTest::doCommand.
class PlateEditorWidget : public GenericTestDataWidget
{
    Q_OBJECT

public:
    PlateEditorWidget(int plateId, QSharedPointer<CTest> test, QWidget *parent,
                      const CWellLocation::LocationType &type);
    ~PlateEditorWidget() override;

    // The page key: the plate name, "Quad" and the location type.
    static QString widgetName(const QString &plateName, const CWellLocation::LocationType &type);

    QToolBox *sidePanelWidget();

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;
    QList<QString> getMultiAnalyteFilterOptions() const override;
    void filterValueChanged(const QString &value) override;
    void configureActionBar(QToolBar *toolBar) override;
    void configureEditMenu(QMenu *menu) override;
    void configureViewMenu(QMenu *menu) override;
    QString viewName() const override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Copy and paste of wells without the focus test of the actions.
    void copyPlateWells();
    void pastePlateWells();
    void cutPlateWells();
    bool hasWellsSelected() const;
    void makeGroupFromSelected(CGroupData::GroupType type);
    void setPlateMapModel(QPlateMapModel *model);
    // " (<quadrant name>)" for a quadrant with a name, else empty.
    QString quadrantSuffix(const CWellLocation::LocationType &type) const;

public slots:
    void nameChanged(int id) override;
    void selectWellsWithGroup(QString groupName);
    void setRowSkip(int rowSkip);
    void setColumnSkip(int colSkip);
    void setNewGroupMode(QGroupOptionsWidget::NewGroupMode mode);

private slots:
    void on_actionGroup_As_Standard_triggered();
    void on_actionGroup_As_Control_triggered();
    void on_actionGroup_As_Unknown_triggered();
    void on_actionClear_Wells_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionShow_Replicates_triggered();
    void on_actionHide_Replicates_triggered();
    void on_actionHide_Right_Panel_triggered();
    void on_actionRenumber_Replicates_triggered();
    void on_m_plateMap_customContextMenuRequested(const QPoint &point);
    void on_m_singleAnalyteTable_customContextMenuRequested(const QPoint &point);
    void on_m_multiAnalyteTable_customContextMenuRequested(const QPoint &point);

    void updateButtonState();
    void highlightSelectedWellInTable();
    void plateSizeChanged();
    void warnPastedCellsSkipped(const QStringList &cells);
    void updateRebuildSuspension();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<QAction *> wellActions() const;
    // Widens the side panel, once, so its pages fit without scrolling sideways.
    void fitSidePanelToContents();
    void showTableMenu(QWidget *viewport, const QPoint &point);

    QSharedPointer<CTest> m_test;
    CWellLocation::LocationType m_locationType;
    Ui::PlateEditorWidget *ui;
    QPlateMapModel *m_plateMapModel = nullptr;
    SingleAnalytePlateTableModel *m_singleModel = nullptr;
    MultiAnalytePlateTableModel *m_multiModel = nullptr;
    DisplayFormatProxyModel *m_singleFormat = nullptr;
    DisplayFormatProxyModel *m_multiFormat = nullptr;
    PlateFilterProxyModel *m_singleFilter = nullptr;
    PlateFilterProxyModel *m_multiFilter = nullptr;
    QSplitterController *m_splitterController = nullptr;
    bool m_sidePanelFitted = false;
    // Hidden after having been shown: the models wait for the next show.
    bool m_hidden = false;
};
