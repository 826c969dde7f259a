#pragma once

#include "CExperimentData.h"
#include "GenericTestDataWidget.h"
#include "PageReportOptions.h"

#include <QSet>
#include <QSharedPointer>
#include <QString>


#include <functional>

class AnalyteFilterProxyModel;
class CTest;
class ExpandedTreeNodeWatcher;
class MultiAnalyteCurveWidget;
class QAbstractItemView;
class QLocale;
class QCopyableTreeView;
class QStandardCurveChart;
class QStandardCurveChartView;
class QStandardCurveSeries;
class QStandardCurveTreeModel;
class QSplitterController;
class QToolBox;
class RebuildScheduler;
class ResultsRebuildSuspender;

namespace Ui {
class AnalyzeExperimentWidget;
}

// The analysis page of one experiment of the open test: the standard-curve
// plot (or, in the multi-analyte view, a grid of per-analyte plots) above the
// results trees, the link from a results row to its point on the plot,
// exclusion of the wells picked on the plot, import of external standards and
// the plot's exports. The results stack of the analysis area builds it with
// the experiment's curve tree model and the two results proxies, which the
// page takes over, and keeps it until the experiment goes.
class AnalyzeExperimentWidget : public GenericTestDataWidget
{
    Q_OBJECT

public:
    // What a table export writes: the columns as displayed or all of them,
    // and the analytes it covers.
    using ReportOptions = PageReportOptions::Options;

    AnalyzeExperimentWidget(int experimentId, QSharedPointer<CTest> test, QStandardCurveTreeModel *curveModel,
                            AnalyteFilterProxyModel *singleAnalyteModel, AnalyteFilterProxyModel *multiAnalyteModel,
                            QWidget *parent = nullptr);
    ~AnalyzeExperimentWidget() override;

    QToolBox *sidePanelWidget() const;
    QAbstractItemView *singleAnalyteTreeView() const;
    QAbstractItemView *multiAnalyteTreeView() const;
    QStandardCurveTreeModel *curveModel() const;
    AnalyteFilterProxyModel *singleAnalyteModel() const;
    AnalyteFilterProxyModel *multiAnalyteModel() const;
    QStandardCurveChart *chart() const;
    QStandardCurveChartView *chartView() const;
    MultiAnalyteCurveWidget *multiAnalyteCurveWidget() const;
    int experimentId() const;
    CExperimentData::ExperimentType experimentType() const;
    bool isSingleAnalyteView() const;

    // The results models' rebuilds wait while the page is hidden, and each
    // while its own tree is not the one shown.
    void setResultsRebuildSchedulers(RebuildScheduler *single, RebuildScheduler *multi);

    // The report options of a report kind ("Excel", "Text", "PDF"), asking
    // the user when the settings say so; cancelled tells that the user
    // cancelled and the export stops.
    ReportOptions getUserReportOptions(const QString &reportKey, bool &cancelled);
    // Writes the experiment as delimited text (the locale is not used: the
    // report's numbers follow the display rules).
    void saveTextFile(const ReportOptions &options, const QString &extension, const QString &filter,
                      const QChar &separator, const QLocale &locale);

    bool eventFilter(QObject *watched, QEvent *event) override;

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;
    QList<QString> getMultiAnalyteFilterOptions() const override;
    void filterValueChanged(const QString &value) override;
    void configureActionBar(QToolBar *toolBar) override;
    void configureEditMenu(QMenu *menu) override;
    void configureViewMenu(QMenu *menu) override;
    void configureExportMenu(QMenu *menu) override;
    void configureImportMenu(QMenu *menu) override;
    QString viewName() const override;

signals:
    // The single- or multi-analyte view became the one shown.
    void analyteViewSwitched(bool singleAnalyte);

public slots:
    void nameChanged(int id) override;
    // Choosing a curve or a sample group in the experiment list shows the
    // page unchanged.
    void setCurveAndSampleGroup(const QString &curveName, const QString &groupName);

    void showResultsOrHelp();
    void onCurveChanged(int experimentId, int curveIndex);
    void updateMultiAnalyteCharts();
    void refreshMultiAnalyteCurveCharts();
    void showSelectedRowOnGraph();
    void setShowUnitsInResults(bool showUnits);
    void updateOutlierToggleButton();
    void onStandardCuveAdded(QSharedPointer<QStandardCurveSeries> series);
    void setChartHelpMsgVisible(bool visible = false);
    void setTableHelpMsgVisible(bool visible = false);
    void setupResultsTable();
    void setupCurveChart();

    // Writes the experiment as a PDF report of the analytes the user wants,
    // and opens it; tells the user when it could not be written.
    void generatePdfReport();

    void on_actionExport_to_PDF_triggered();
    // The results as an Excel workbook: the view and the experiment's type
    // pick the workbook; the single-analyte view's covers the chosen analytes.
    void on_actionExport_to_Excel_triggered();
    // The experiment's values laid out as the plates, as an Excel workbook.
    void on_actionExport_to_Plate_Formatted_File_triggered();
    void on_actionCopy_Curve_Plot_triggered();
    void on_actionExport_to_CSV_triggered();
    void on_actionExport_to_TXT_triggered();
    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionFlag_Wells_triggered();
    void on_actionShow_Curve_triggered();
    void on_actionShow_Results_triggered();
    void on_actionSplit_triggered();
    void on_actionImport_External_Curve_triggered();
    void on_actionHide_Replicates_triggered();
    void on_actionShow_Replicates_triggered();
    void on_actionHide_Right_Panel_triggered();
    void on_actionSave_Curve_Plot_as_SVG_triggered();
    void on_actionSave_Curve_Plot_triggered();
    void on_m_chartView_customContextMenuRequested(const QPoint &position);
    void on_m_table_customContextMenuRequested(const QPoint &position);
    void on_m_multiTable_customContextMenuRequested(const QPoint &position);

private:
    bool userHasOutlierPermission() const;
    const CExperimentData *experiment() const;
    bool hasCurve() const;
    void updateActions();
    void restoreColumnStates();
    void forwardToSidePanel(const std::function<void(ToolbarListener *)> &call);
    // Sizes the tree's columns that the user has not resized to their titles
    // and the cells in sight: exactly when the tree gets its first rows, by
    // growing only afterwards.
    void fitColumnsToContents(QCopyableTreeView *tree);
    void watchColumnSizes(QCopyableTreeView *tree, RebuildScheduler *sizer);
    void showReplicateMenu(QCopyableTreeView *tree, const QPoint &position);

    Ui::AnalyzeExperimentWidget *ui;
    QSharedPointer<CTest> m_test;
    CExperimentData::ExperimentType m_experimentType = CExperimentData::Quantitative;
    QStandardCurveTreeModel *m_curveModel;
    AnalyteFilterProxyModel *m_singleAnalyteModel;
    AnalyteFilterProxyModel *m_multiAnalyteModel;
    QCopyableTreeView *m_table;
    QCopyableTreeView *m_multiTable;
    QStandardCurveChart *m_chart = nullptr;
    MultiAnalyteCurveWidget *m_multiAnalyteCurveWidget = nullptr;
    QSplitterController *m_leftRightController;
    QSplitterController *m_verticalController;
    ExpandedTreeNodeWatcher *m_tableWatcher = nullptr;
    ExpandedTreeNodeWatcher *m_multiTableWatcher = nullptr;
    RebuildScheduler *m_chartScheduler;
    RebuildScheduler *m_gridScheduler;
    // Each tree's columns are sized once its rows are filled and it is shown.
    RebuildScheduler *m_singleColumnSizer = nullptr;
    RebuildScheduler *m_multiColumnSizer = nullptr;
    // Titles of the columns the user sized by hand, per tree: left as they are.
    QSet<QString> m_singleUserSized;
    QSet<QString> m_multiUserSized;
    bool m_sizingColumns = false;
    // Whether each tree had rows when its columns were last sized.
    bool m_singleFilled = false;
    bool m_multiFilled = false;
    ResultsRebuildSuspender *m_suspender;
    const int m_rightPanelWidth = 260;
    bool m_singleAnalyte = true;
};
