#pragma once

#include "ToolbarListener.h"

#include <QWidget>

// A page with the do-nothing answers of the page interface, so that a page
// overrides only what it needs. The Export and Import menus are disabled by
// default: a page without such actions shows them greyed out.
class ToolbarListenerWidget : public QWidget, public ToolbarListener
{
    Q_OBJECT
    Q_INTERFACES(ToolbarListener)

public:
    explicit ToolbarListenerWidget(QWidget *parent = nullptr);
    ~ToolbarListenerWidget() override;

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
};
