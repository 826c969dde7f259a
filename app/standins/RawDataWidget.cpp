#include "RawDataWidget.h"

#include "CTest.h"
#include "StandInPage.h"

#include <QTableView>
#include <QToolBar>
#include <QToolBox>

RawDataWidget::RawDataWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , m_test(test)
    , m_sidePanel(new QToolBox(this))
    , m_singleAnalyteView(new QTableView(this))
    , m_multiAnalyteView(new QTableView(this))
{
    m_sidePanel->hide();
    m_singleAnalyteView->hide();
    m_multiAnalyteView->hide();
    StandInPage::addPlaceholder(this, tr("The raw well data of the test will be shown here."));
}

RawDataWidget::~RawDataWidget() = default;

QToolBox *RawDataWidget::sidePanelWidget() const
{
    return m_sidePanel;
}

QTableView *RawDataWidget::singleAnalyteView() const
{
    return m_singleAnalyteView;
}

QTableView *RawDataWidget::multiAnalyteView() const
{
    return m_multiAnalyteView;
}

void RawDataWidget::configureActionBar(QToolBar *toolBar)
{
    if (toolBar)
        toolBar->show();
}

QString RawDataWidget::viewName() const
{
    return QStringLiteral("Raw Data");
}
