#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class AnalyteFilterProxyModel;
class CTest;
class MultiAnalyteExcludedWellsModel;
class QTableView;
class SingleAnalyteExcludedWellsModel;

namespace Ui {
class ExcludedWellsWidget;
}

// The "Excluded Wells" page of a loaded test: every well excluded for some
// analyte with its reason, one row per analyte or the analytes side by side.
// The user restores or excludes wells, edits reasons and restores every
// listed exclusion at once. The models rebuild once per event-loop turn,
// and only while their table is shown. The window owns the page.
class ExcludedWellsWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit ExcludedWellsWidget(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~ExcludedWellsWidget() override;

    QTableView *singleAnalyteView() const;
    QTableView *multiAnalyteView() const;
    SingleAnalyteExcludedWellsModel *singleAnalyteModel() const;
    MultiAnalyteExcludedWellsModel *multiAnalyteModel() const;
    AnalyteFilterProxyModel *singleAnalyteFilter() const;
    AnalyteFilterProxyModel *multiAnalyteFilter() const;
    bool isSingleAnalyteMode() const;

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;
    QList<QString> getMultiAnalyteFilterOptions() const override;
    void filterValueChanged(const QString &value) override;
    void configureActionBar(QToolBar *toolBar) override;
    void configureEditMenu(QMenu *menu) override;
    QString viewName() const override;

public slots:
    void on_actionRestore_All_triggered();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateRebuildSuspension();
    void updateActions();

    Ui::ExcludedWellsWidget *ui;
    QSharedPointer<CTest> m_test;
    SingleAnalyteExcludedWellsModel *m_singleModel;
    AnalyteFilterProxyModel *m_singleFilter;
    MultiAnalyteExcludedWellsModel *m_multiModel;
    AnalyteFilterProxyModel *m_multiFilter;
    bool m_hidden = true;
};
