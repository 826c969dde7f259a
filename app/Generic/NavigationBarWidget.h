#pragma once

#include <QWidget>

class QAction;
class QToolButton;

namespace Ui {
class NavigationBarWidget;
}

// A narrow bar of four large buttons bound to actions; the last one used
// is highlighted.
class NavigationBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationBarWidget(QWidget *parent = nullptr);
    ~NavigationBarWidget() override;

    void setAnalysisAction(QAction *action);
    void setRawDataAction(QAction *action);
    void setQCAction(QAction *action);
    void setTestInfoAction(QAction *action);
    void clearSelectedButton();

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void highlightButton();

private:
    Ui::NavigationBarWidget *ui;
    QToolButton *m_highlighted = nullptr;
};
