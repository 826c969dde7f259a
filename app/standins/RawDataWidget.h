#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;
class QTableView;
class QToolBox;

// Stand-in for the "Raw Data" page until it lands: an empty side panel and
// two empty table views.
class RawDataWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit RawDataWidget(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~RawDataWidget() override;

    QToolBox *sidePanelWidget() const;
    QTableView *singleAnalyteView() const;
    QTableView *multiAnalyteView() const;

    void configureActionBar(QToolBar *toolBar) override;
    QString viewName() const override;

private:
    QSharedPointer<CTest> m_test;
    QToolBox *m_sidePanel;
    QTableView *m_singleAnalyteView;
    QTableView *m_multiAnalyteView;
};
