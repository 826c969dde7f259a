#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;

// Stand-in for the "Excluded Wells" page until it lands.
class ExcludedWellsWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit ExcludedWellsWidget(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~ExcludedWellsWidget() override;

    void configureActionBar(QToolBar *toolBar) override;
    QString viewName() const override;

private:
    QSharedPointer<CTest> m_test;
};
