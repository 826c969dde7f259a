/*
 * Test Info page that keeps the test and shows a grey note. It offers the single filter option
 * "N/A" and hides the shared tool bar when configured.
 */
#include "QTestInfoWidget.h"

#include "CTest.h"
#include "StandInPage.h"

#include <QToolBar>

QTestInfoWidget::QTestInfoWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , m_test(test)
{
    StandInPage::addPlaceholder(this, tr("The test's file information and analytes will be shown here."));
}

QTestInfoWidget::~QTestInfoWidget() = default;

QList<QString> QTestInfoWidget::getMultiAnalyteFilterOptions() const
{
    return {QStringLiteral("N/A")};
}

void QTestInfoWidget::configureActionBar(QToolBar *toolBar)
{
    // A null tool bar is ignored.
    if (toolBar)
        toolBar->hide();
}

QString QTestInfoWidget::viewName() const
{
    return QStringLiteral("Test Info");
}
