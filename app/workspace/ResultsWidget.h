#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;
class ExperimentAnalysisListWidget;
class PlateAnalysisListWidget;
class PlateExperimentStackedWidget;
class QSplitterController;

namespace Ui {
class ResultsWidget;
}

// The analysis area, the first tab of an open test: the plate list and the
// experiment list in a collapsible side panel beside the stack of plate
// and experiment pages. A choice in a list shows its page and clears the
// other list's selection; the page interface goes on to the page shown.
// Ctrl+Shift+P and Ctrl+Shift+E move between the two lists. The main window
// builds one per loaded test.
class ResultsWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit ResultsWidget(QWidget *parent = nullptr);
    ~ResultsWidget() override;

    // Called once, right after construction.
    void setTest(QSharedPointer<CTest> test);
    QSharedPointer<CTest> test() const;
    // The first experiment of a test that is not a template, else the
    // first plate.
    void selectInitialItem();
    void toggleLeftPanelCollapsed();
    // The page shown, as a page interface; null without one.
    ToolbarListener *currentWidget() const;

    PlateAnalysisListWidget *plateList() const;
    ExperimentAnalysisListWidget *experimentList() const;
    PlateExperimentStackedWidget *stack() const;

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

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void currentChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void focusPlateList();
    void focusExperimentList();
    bool offersExperiments() const;

    Ui::ResultsWidget *ui;
    int m_leftPanelSize = 100;
    int m_rightPanelSize = 600;
    PlateAnalysisListWidget *m_plateList;
    ExperimentAnalysisListWidget *m_experimentList;
    QSplitterController *m_splitterController;
    QSharedPointer<CTest> m_test;
};
