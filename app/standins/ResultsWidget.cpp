/*
 * Analysis area that shows a grey note and stores whatever test it is given, returning it
 * unchanged. selectInitialItem does nothing, and configuring the page shows the tool bar.
 */
#include "ResultsWidget.h"

#include "CTest.h"
#include "StandInPage.h"

#include <QToolBar>

ResultsWidget::ResultsWidget(QWidget *parent)
    : ToolbarListenerWidget(parent)
{
    StandInPage::addPlaceholder(this, tr("The plates and experiments of the test will be shown here."));
}

ResultsWidget::~ResultsWidget() = default;

void ResultsWidget::setTest(QSharedPointer<CTest> test)
{
    m_test = test;
}

QSharedPointer<CTest> ResultsWidget::test() const
{
    return m_test;
}

void ResultsWidget::selectInitialItem() {}

void ResultsWidget::configureActionBar(QToolBar *toolBar)
{
    // A null tool bar is ignored.
    if (toolBar)
        toolBar->show();
}
