#pragma once

#include <QList>
#include <QString>
#include <QtPlugin>

class QMenu;
class QToolBar;

// What the main window asks of the page that is current: fill the page tool
// bar and the shared menus, follow the analyte mode, offer filter values and
// take the chosen one, and name the view under which that value is kept.
class ToolbarListener
{
public:
    virtual ~ToolbarListener() = default;

    virtual void switchToSingleAnalyteView() = 0;
    virtual void switchToMultiAnalyteView() = 0;
    virtual QList<QString> getMultiAnalyteFilterOptions() const = 0;
    virtual void filterValueChanged(const QString &value) = 0;
    virtual void configureActionBar(QToolBar *toolBar) = 0;
    virtual void configureEditMenu(QMenu *menu) = 0;
    virtual void configureViewMenu(QMenu *menu) = 0;
    virtual void configureExportMenu(QMenu *menu) = 0;
    virtual void configureImportMenu(QMenu *menu) = 0;
    virtual QString viewName() const = 0;
};

#define ToolbarListener_iid "com.halvardlabs.interfaces.ToolbarListener"
Q_DECLARE_INTERFACE(ToolbarListener, ToolbarListener_iid)
