#pragma once

#include <QWidget>

namespace Ui {
class SettingsWidget;
}

// An empty settings form, kept for pages that will lay out their options in
// its form layout.
class SettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWidget(QWidget *parent = nullptr);
    ~SettingsWidget() override;

private:
    Ui::SettingsWidget *ui;
};
