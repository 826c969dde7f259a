#pragma once

#include <QToolButton>

// The header of a collapsible section. A press anywhere on it arms it; the
// next release, wherever it happens, emits buttonClicked(). It never shows
// a pressed state and never emits clicked().
class QCollapsibleWidgetButton : public QToolButton
{
    Q_OBJECT

public:
    QCollapsibleWidgetButton(const QString &text, const QIcon &icon, QWidget *parent = nullptr);

    // Swap the arrow of the style sheet: blue down for an open section, up
    // for a closed one.
    void expand();
    void collapse();

signals:
    void buttonClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initializeButton();
    void initializeStyleSheet();

    bool m_pressed = false;
};
