/*
 * Declares the Test Info page, which overrides the tool bar listener's filter options, action bar
 * setup and view name, and holds a shared pointer to its test.
 */
#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;

// Stand-in for the "Test Info" page until it lands.
class QTestInfoWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit QTestInfoWidget(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~QTestInfoWidget() override;

    QList<QString> getMultiAnalyteFilterOptions() const override;
    void configureActionBar(QToolBar *toolBar) override;
    QString viewName() const override;

private:
    QSharedPointer<CTest> m_test;
};
