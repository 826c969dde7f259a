#pragma once

#include <QWidget>

class QCollapsibleWidgetButton;

namespace Ui {
class QCollapsibleWidget;
}

// One section of a side panel: a titled header button over one content
// widget, shown or hidden by clicks on the header.
class QCollapsibleWidget : public QWidget
{
    Q_OBJECT

public:
    QCollapsibleWidget(const QString &title, const QIcon &icon, QWidget *parent = nullptr);
    ~QCollapsibleWidget() override;

    void addWidget(QWidget *content);
    bool isExpanded() const;
    QCollapsibleWidgetButton *button() const;

    void setState(bool expanded);
    // Show or hide the content; the expanded flag changes only through
    // setState and clicks.
    void expand();
    void collapse();

signals:
    void expanded();
    void collapsed();

private slots:
    void onToolButtonClicked();

private:
    void showContent(bool show);

    Ui::QCollapsibleWidget *ui;
    QCollapsibleWidgetButton *m_button;
    bool m_expanded = true;
};
