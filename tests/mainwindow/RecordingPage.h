/*
 * A test double for the page interface that a main window drives: each override appends a short
 * tag to the public calls list, so a test can check the list against an expected order. The three
 * action pointers stay null unless a test sets them, and they decide what the page adds to the
 * window's bars and menus.
 */
#pragma once

#include "ToolbarListenerWidget.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QToolBar>

// A page that records every call of the page interface, in order, and
// offers a fixed view name and filter options; it may bring actions of its
// own for the tool bar, the Edit menu and the Export menu.
class RecordingPage : public ToolbarListenerWidget
{
public:
    RecordingPage(const QString &view, const QStringList &options, QWidget *parent = nullptr)
        : ToolbarListenerWidget(parent)
        , m_view(view)
        , m_options(options)
    {
    }

    void switchToSingleAnalyteView() override { calls << QStringLiteral("single"); }
    void switchToMultiAnalyteView() override { calls << QStringLiteral("multi"); }
    QList<QString> getMultiAnalyteFilterOptions() const override
    {
        calls << QStringLiteral("options");
        return m_options;
    }
    // The value goes into the tag, so filterValueChanged("X") records "value:X".
    void filterValueChanged(const QString &value) override { calls << QStringLiteral("value:") + value; }
    void configureActionBar(QToolBar *bar) override
    {
        calls << QStringLiteral("bar");
        if (barAction)
            bar->addAction(barAction);
        // Shows the bar whether or not an action was added.
        bar->show();
    }
    void configureEditMenu(QMenu *menu) override
    {
        calls << QStringLiteral("edit");
        if (editAction)
            menu->addAction(editAction);
    }
    void configureViewMenu(QMenu *) override { calls << QStringLiteral("view"); }
    void configureExportMenu(QMenu *menu) override
    {
        calls << QStringLiteral("export");
        // With an export action, the menu is enabled before the action goes in. Without one, the
        // base class handles the menu.
        if (exportAction) {
            menu->setEnabled(true);
            menu->addAction(exportAction);
        } else {
            ToolbarListenerWidget::configureExportMenu(menu);
        }
    }
    void configureImportMenu(QMenu *menu) override
    {
        calls << QStringLiteral("import");
        ToolbarListenerWidget::configureImportMenu(menu);
    }
    QString viewName() const override
    {
        calls << QStringLiteral("name");
        return m_view;
    }

    // Mutable so that the const overrides for options and name can record too.
    mutable QStringList calls;
    // The page never deletes these. Null means nothing is added to that bar or menu.
    QAction *barAction = nullptr;
    QAction *editAction = nullptr;
    QAction *exportAction = nullptr;

private:
    QString m_view;
    QStringList m_options;
};
