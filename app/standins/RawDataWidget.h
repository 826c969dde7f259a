#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;
class QStackedWidget;
class QTableView;
class QToolBox;

// Stand-in for the "Raw Data" page until it lands: the two table views with
// their column titles but no rows, and the side panel on the right, where
// the main window puts the column chooser. View switches pass on to the
// side panel's pages.
class RawDataWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit RawDataWidget(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~RawDataWidget() override;

    QToolBox *sidePanelWidget() const;
    QTableView *singleAnalyteView() const;
    QTableView *multiAnalyteView() const;

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;
    void configureActionBar(QToolBar *toolBar) override;
    QString viewName() const override;

private:
    void forwardToSidePanel(void (ToolbarListener::*call)());

    QSharedPointer<CTest> m_test;
    QStackedWidget *m_stackedWidget;
    QToolBox *m_sidePanel;
    QTableView *m_singleAnalyteView;
    QTableView *m_multiAnalyteView;
};
