#pragma once

#include <QMap>
#include <QWidget>

class QCollapsibleWidget;

namespace Ui {
class QSidepanelWidget;
}

// A vertical stack of collapsible sections. A collapsed section gives its
// height to the expanded ones; expanding it gives back its stretch.
class QSidePanelWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QSidePanelWidget(QWidget *parent = nullptr);
    ~QSidePanelWidget() override;

    // The panel takes the widget over, inside a new section.
    void addSidePanelWidget(QWidget *widget, const QString &title, const QIcon &icon, int stretch);
    QList<QCollapsibleWidget *> sections() const;

    void pullDown();
    void pushUp();
    void pushUpIfAllCollapsed();

protected:
    // Drawn through the style so that style sheets apply.
    void paintEvent(QPaintEvent *event) override;

private slots:
    void widgetExpanded();
    void widgetCollapsed();

private:
    Ui::QSidepanelWidget *ui;
    QMap<QCollapsibleWidget *, int> m_stretches;
};
