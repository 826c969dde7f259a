#pragma once

#include "PageReportOptions.h"
#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class AnalyteFilterProxyModel;
class CTest;
class DisplayFormatProxyModel;
class MultiAnalyteRawDataModel;
class QSplitterController;
class QTableView;
class QToolBox;
class SingleAnalyteRawDataTableModel;

namespace Ui {
class RawDataWidget;
}

// The "Raw Data" page of a loaded test: every raw signal value of every read
// well, one analyte at a time or the analytes side by side, with the flagged
// values marked, and the side panel where the window puts the column chooser.
// The user excludes and restores wells and edits reasons in the tables.
// The models rebuild once per event-loop turn, and only while their table
// is shown. The window owns the page.
class RawDataWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    using ReportOptions = PageReportOptions::Options;

    explicit RawDataWidget(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~RawDataWidget() override;

    QToolBox *sidePanelWidget() const;
    QTableView *singleAnalyteView() const;
    QTableView *multiAnalyteView() const;

    SingleAnalyteRawDataTableModel *singleAnalyteModel() const;
    MultiAnalyteRawDataModel *multiAnalyteModel() const;
    AnalyteFilterProxyModel *singleAnalyteFilter() const;
    AnalyteFilterProxyModel *multiAnalyteFilter() const;

    bool isSingleAnalyteMode() const;
    bool isMultiAnalyteMode() const;
    void removeFlagged(const QString &analyteName);
    void removeFlaggedMulti(const QString &rawSignalName);

    // The report options of a report kind, asking the user when the settings
    // say so; cancelled tells that the user cancelled and the export stops.
    ReportOptions getUserReportOptions(const QString &reportKey, bool &cancelled);
    // The column question alone, asked only when the settings say so.
    bool userWantsColumnsAsDisplayed(const QString &reportKey, bool &cancelled);
    // Writes the table that is shown as delimited text, all columns or as
    // displayed.
    void saveTextFile(bool columnsAsDisplayed, const QString &extension, const QString &filter,
                      const QChar &separator);

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;
    QList<QString> getMultiAnalyteFilterOptions() const override;
    void filterValueChanged(const QString &value) override;
    void configureActionBar(QToolBar *toolBar) override;
    void configureEditMenu(QMenu *menu) override;
    void configureViewMenu(QMenu *menu) override;
    void configureExportMenu(QMenu *menu) override;
    QString viewName() const override;

public slots:
    void on_actionExclude_Flagged_triggered();
    void on_actionExport_to_CSV_triggered();
    void on_actionExport_to_TXT_triggered();
    // The table as an Excel workbook: the chosen analytes in the
    // single-analyte view, the raw signals side by side in the other.
    void on_actionExport_to_Excel_triggered();
    void on_actionHide_Right_Panel_triggered();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void forwardToSidePanel(void (ToolbarListener::*call)());
    void restoreColumnStates();
    void updateRebuildSuspension();
    void updateActions();

    Ui::RawDataWidget *ui;
    QSharedPointer<CTest> m_test;
    SingleAnalyteRawDataTableModel *m_singleModel;
    MultiAnalyteRawDataModel *m_multiModel;
    DisplayFormatProxyModel *m_singleFormat;
    DisplayFormatProxyModel *m_multiFormat;
    AnalyteFilterProxyModel *m_singleFilter;
    AnalyteFilterProxyModel *m_multiFilter;
    QSplitterController *m_splitterController;
    bool m_hidden = true;
};
