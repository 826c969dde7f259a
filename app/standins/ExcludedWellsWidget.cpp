/*
 * Shows a placeholder text in place of the excluded-wells list, and shows the action bar it is
 * given.
 */
#include "ExcludedWellsWidget.h"

#include "CTest.h"
#include "StandInPage.h"

#include <QToolBar>

ExcludedWellsWidget::ExcludedWellsWidget(QSharedPointer<CTest> test, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , m_test(test)
{
    StandInPage::addPlaceholder(this, tr("The wells excluded from the analysis will be listed here."));
}

ExcludedWellsWidget::~ExcludedWellsWidget() = default;

void ExcludedWellsWidget::configureActionBar(QToolBar *toolBar)
{
    // A null toolbar is ignored.
    if (toolBar)
        toolBar->show();
}

QString ExcludedWellsWidget::viewName() const
{
    return QStringLiteral("Excluded Wells");
}
