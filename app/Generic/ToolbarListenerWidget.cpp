/*
 * Gives a widget empty versions of the toolbar listener calls. View switches, filter changes, the
 * action bar and the edit and view menus are ignored. Filter options and the view name come back
 * empty.
 */
#include "ToolbarListenerWidget.h"

#include <QMenu>

ToolbarListenerWidget::ToolbarListenerWidget(QWidget *parent)
    : QWidget(parent)
{
}

ToolbarListenerWidget::~ToolbarListenerWidget() = default;

void ToolbarListenerWidget::switchToSingleAnalyteView() {}

void ToolbarListenerWidget::switchToMultiAnalyteView() {}

QList<QString> ToolbarListenerWidget::getMultiAnalyteFilterOptions() const
{
    return {};
}

void ToolbarListenerWidget::filterValueChanged(const QString &) {}

void ToolbarListenerWidget::configureActionBar(QToolBar *) {}

void ToolbarListenerWidget::configureEditMenu(QMenu *) {}

void ToolbarListenerWidget::configureViewMenu(QMenu *) {}

void ToolbarListenerWidget::configureExportMenu(QMenu *menu)
{
    // Unlike the other menus, export and import are switched off, so a page that does not override
    // these leaves them disabled; a null menu is skipped.
    if (menu)
        menu->setEnabled(false);
}

void ToolbarListenerWidget::configureImportMenu(QMenu *menu)
{
    if (menu)
        menu->setEnabled(false);
}

QString ToolbarListenerWidget::viewName() const
{
    return QString();
}
