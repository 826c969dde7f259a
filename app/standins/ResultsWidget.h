#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;

// Stand-in for the analysis area (plate and experiment pages) until it
// lands: holds the test and shows an empty page with the page tool bar.
class ResultsWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    explicit ResultsWidget(QWidget *parent = nullptr);
    ~ResultsWidget() override;

    void setTest(QSharedPointer<CTest> test);
    QSharedPointer<CTest> test() const;
    void selectInitialItem();

    void configureActionBar(QToolBar *toolBar) override;

signals:
    void currentChanged();

private:
    QSharedPointer<CTest> m_test;
};
