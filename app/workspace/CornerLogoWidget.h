#pragma once

#include <QWidget>

namespace Ui {
class CornerLogoWidget;
}

// The logo at the right end of the analysis tab bar; lives with the tab widget.
class CornerLogoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CornerLogoWidget(QWidget *parent = nullptr);
    ~CornerLogoWidget() override;

private:
    Ui::CornerLogoWidget *m_ui;
};
