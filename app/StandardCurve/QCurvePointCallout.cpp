/*
 * Draws a rounded text box with a pointer to an anchor point given in the parent's coordinates,
 * and lets the user drag the box with the left button. setText measures the text in a fixed font
 * and sizes the box from it. setAnchor only stores the point. boundingRect and paint map the
 * anchor into item coordinates each time they run.
 */
#include "QCurvePointCallout.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QCurvePointCallout::QCurvePointCallout(QGraphicsItem *parent)
    : QGraphicsItem(parent)
{
}

QFont QCurvePointCallout::measureFont()
{
    QFont font(QStringLiteral("Lato"));
    font.setPointSize(10);
    return font;
}

void QCurvePointCallout::setText(const QString &text)
{
    m_text = text;
    const QFontMetrics metrics(measureFont());
    // Measured left-aligned within 150 by 150 and shifted 5 right and down; m_rect adds a 5-unit
    // margin on every side. Example: text measuring 80 by 14 gives m_textRect (5,5,80,14) and
    // m_rect (0,0,90,24).
    const QRectF measured = metrics.boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, m_text);
    m_textRect = measured.translated(5, 5);
    // Called before m_rect changes, because m_rect decides boundingRect.
    prepareGeometryChange();
    m_rect = m_textRect.adjusted(-5, -5, 5, 5);
}

QString QCurvePointCallout::text() const
{
    return m_text;
}

void QCurvePointCallout::setAnchor(QPointF point)
{
    m_anchor = point;
}

QPointF QCurvePointCallout::anchor() const
{
    return m_anchor;
}

QRectF QCurvePointCallout::boundingRect() const
{
    // The box is grown to reach the anchor, so the pointer lies inside the area the scene
    // repaints.
    const QPointF anchor = mapFromParent(m_anchor);
    QRectF rect;
    rect.setLeft(std::min(m_rect.left(), anchor.x()));
    rect.setRight(std::max(m_rect.right(), anchor.x()));
    rect.setTop(std::min(m_rect.top(), anchor.y()));
    rect.setBottom(std::max(m_rect.bottom(), anchor.y()));
    return rect;
}

void QCurvePointCallout::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPainterPath path;
    path.addRoundedRect(m_rect, 5, 5);

    const QPointF anchor = mapFromParent(m_anchor);
    // An anchor inside the box gets no pointer.
    if (!m_rect.contains(anchor)) {
        // Which side of the box the anchor lies on decides the corner the
        // pointer leaves from; each condition counts as 0 or 1 below.
        const double w = m_rect.width();
        const double h = m_rect.height();
        const double top = m_rect.top();
        const double left = m_rect.left();
        const double centreY = m_rect.center().y();
        const double centreX = m_rect.center().x();
        const int above = anchor.y() <= top;
        const int aboveCentre = anchor.y() > top && anchor.y() <= centreY;
        const int belowCentre = anchor.y() > centreY && anchor.y() <= m_rect.bottom();
        const int below = anchor.y() > m_rect.bottom();
        const int onLeft = anchor.x() <= left;
        const int leftOfCentre = anchor.x() > left && anchor.x() <= centreX;
        const int rightOfCentre = anchor.x() > centreX && anchor.x() <= m_rect.right();
        const int onRight = anchor.x() > m_rect.right();

        // x0 and y0 pick the box edge nearest the anchor on each axis: with w 90 and the anchor
        // right of centre, x0 is 90; otherwise it is 0.
        const double x0 = (onRight + rightOfCentre) * w;
        const double y0 = (below + belowCentre) * h;
        // corner is 1 only when the anchor is beyond the box on both axes, for example above and
        // to the left.
        const int corner = (above || below) && (onLeft || onRight);
        // vertical is 1 when the anchor is farther from x0 across than from y0 down; a corner
        // pointer then shifts its base along y, and otherwise along x.
        const int vertical = std::abs(anchor.x() - x0) > std::abs(anchor.y() - y0);
        const int horizontal = !vertical;

        // Example: an anchor above the box and left of its centre, not at a corner, gives x0 0 and
        // y0 0, so the pointer's base runs from (10,0) to (20,0) on the top edge.
        const QPointF first(x0 + 10 * leftOfCentre - 20 * rightOfCentre
                                + corner * horizontal * (10 * onLeft - 20 * onRight),
                            y0 + 10 * aboveCentre - 20 * belowCentre + corner * vertical * (10 * above - 20 * below));
        const QPointF second(x0 + 20 * leftOfCentre - 10 * rightOfCentre
                                 + corner * horizontal * (20 * onLeft - 10 * onRight),
                             y0 + 20 * aboveCentre - 10 * belowCentre + corner * vertical * (20 * above - 10 * below));
        path.moveTo(first);
        path.lineTo(anchor);
        path.lineTo(second);
        // simplified() merges the pointer triangle into the rounded box, so the two draw as one
        // outline.
        path = path.simplified();
    }
    painter->setBrush(QColor(255, 255, 255));
    painter->drawPath(path);
    painter->setPen(QColor(Qt::black));
    // Drawn in the font the box was measured in: in the view's own font a
    // line may be wider than the box and wrap.
    painter->setFont(measureFont());
    painter->drawText(m_textRect, m_text, QTextOption());
}

void QCurvePointCallout::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber, so the following moves reach it.
    event->setAccepted(true);
}

void QCurvePointCallout::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The drag distance in item coordinates, mapped to the parent, becomes the new position,
        // so the point that was grabbed stays under the cursor.
        setPos(mapToParent(event->pos() - event->buttonDownPos(Qt::LeftButton)));
        event->setAccepted(true);
    } else {
        // Moves made without the left button are left for other items.
        event->setAccepted(false);
    }
}
