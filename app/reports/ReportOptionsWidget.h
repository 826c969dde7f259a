#pragma once

#include <QWidget>

namespace Ui {
class ReportOptionsWidget;
}

// The column question of a table report: the columns as displayed or all
// columns, and whether to ask again for this kind of report.
class ReportOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ReportOptionsWidget(QWidget *parent = nullptr);
    ~ReportOptionsWidget() override;

    bool columnsAsDisplayed() const;
    bool dontAskAgain() const;

private:
    Ui::ReportOptionsWidget *ui;
};
