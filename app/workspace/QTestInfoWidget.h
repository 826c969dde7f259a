#pragma once

#include "ToolbarListenerWidget.h"

#include <QSharedPointer>

class CTest;

namespace Ui {
class QTestInfoWidget;
}

// The "Test Info" page: the input file's header items on one page, the
// analyte table (names, units, precision) on the other.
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
    Ui::QTestInfoWidget *ui;
};
