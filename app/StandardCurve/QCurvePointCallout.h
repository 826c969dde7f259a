#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QPointF>
#include <QRectF>
#include <QString>

// A white rounded box of text with a pointer to an anchor point: the figures
// of a curve or the identity of a well on the standard-curve chart. Owned by
// the chart as a graphics child once its owner places it; the user can drag
// it with the left button.
class QCurvePointCallout : public QGraphicsItem
{
public:
    explicit QCurvePointCallout(QGraphicsItem *parent = nullptr);

    // Lays the box out around the text; line feeds start new lines.
    void setText(const QString &text);
    QString text() const;
    // In the parent's (the chart's) coordinates.
    void setAnchor(QPointF point);
    QPointF anchor() const;

    // The box and the anchor.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The font the text is measured in.
    static QFont measureFont();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QString m_text;
    QRectF m_textRect;
    QRectF m_rect;
    QPointF m_anchor;
};
