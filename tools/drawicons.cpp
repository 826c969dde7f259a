// Draws the program's own toolbar and button icons as 48 x 48 PNG files (the
// status icons 16 x 16), so that no image comes from a third-party icon set. Run
// by hand after a change; the results are committed in app/resources.
//
//   drawicons <output folder>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Side of a square icon in both pixels and drawing units. drawImage takes it as the default width,
// height and units, so a plain 48 x 48 icon is drawn at scale 1. drawThickArrow uses it as the far
// corner it turns about.
const int SIZE = 48;

void drawOpenFolder(QPainter &p)
{
    // Back of the folder with its tab.
    QPainterPath back;
    // The outline runs clockwise from the tab's upper left and steps down 4 units between x 17 and
    // 21 to form the tab. It closes along the bottom at y 38.
    back.moveTo(4, 12);
    back.lineTo(17, 12);
    back.lineTo(21, 16);
    back.lineTo(40, 16);
    back.lineTo(40, 38);
    back.lineTo(4, 38);
    back.closeSubpath();
    p.setPen(QPen(QColor(143, 89, 2), 1.5));
    p.setBrush(QColor(193, 125, 17));
    // The back is painted before the sheet and the front flap, so each later shape covers the one
    // before. Swapping the order would hide the flap behind the back.
    p.drawPath(back);

    // A sheet of paper standing in it.
    p.setPen(QPen(QColor(136, 138, 133), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 19, 28, 16));

    // The open front flap, tilted towards the viewer.
    QPainterPath front;
    // The front is a trapezoid: its top spans x 2 to 44 at y 24 and its bottom x 5 to 39 at y 40.
    // The point at x 36 lies on the straight top edge and adds no corner.
    front.moveTo(2, 24);
    front.lineTo(36, 24);
    front.lineTo(44, 24);
    front.lineTo(39, 40);
    front.lineTo(5, 40);
    front.closeSubpath();
    // The gradient runs vertically over exactly the flap's height, y 24 to 40, so its first stop
    // colours the top edge and its last the bottom.
    QLinearGradient gradient(0, 24, 0, 40);
    gradient.setColorAt(0, QColor(252, 233, 79));
    gradient.setColorAt(1, QColor(237, 212, 0));
    p.setPen(QPen(QColor(196, 160, 0), 1.5));
    p.setBrush(gradient);
    p.drawPath(front);
}

void drawApproval(QPainter &p)
{
    // A rosette: a circle with a scalloped rim, and a check mark.
    QPainterPath rosette;
    const QPointF centre(24, 24);
    const int points = 16;
    // The loop runs i = 0 to 32 inclusive: 33 points in steps of pi/16 (11.25 degrees). Even steps
    // sit at radius 22 and odd ones at 19, giving 16 outer points. The last point, i = 32, lands
    // on angle 2 pi and repeats the first.
    for (int i = 0; i <= 2 * points; ++i) {
        const double angle = M_PI * i / points;
        const double radius = (i % 2 == 0) ? 22 : 19;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            rosette.moveTo(at);
        else
            rosette.lineTo(at);
    }
    rosette.closeSubpath();
    p.setPen(QPen(QColor(78, 154, 6), 1.5));
    p.setBrush(QColor(115, 210, 22));
    p.drawPath(rosette);

    // A translucent ring of radius 15 inside the scalloped rim, drawn without a brush so only its
    // outline shows over the rosette.
    p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 15, 15);

    // The check runs from (15, 25) down to (21.5, 31.5) and up to (33, 17). The round cap and join
    // keep the 4.5-wide stroke from ending in square corners.
    QPainterPath check;
    check.moveTo(15, 25);
    check.lineTo(21.5, 31.5);
    check.lineTo(33, 17);
    p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(check);
}

void drawHandWithPen(QPainter &p)
{
    // A signature stroke under a pen held at an angle.
    QPainterPath signature;
    signature.moveTo(4, 40);
    // Two cubic segments, each dipping and rising, make the scrawl from x 4 to 28. The grey line
    // at y 44 below it is the line it is signed on.
    signature.cubicTo(9, 30, 12, 46, 17, 38);
    signature.cubicTo(21, 31, 23, 44, 28, 39);
    p.setPen(QPen(QColor(32, 74, 135), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(signature);
    p.setPen(QPen(QColor(136, 138, 133), 1.2));
    p.drawLine(QPointF(3, 44), QPointF(44, 44));

    // The pen is drawn in its own frame, with the nib at the origin and the barrel along +x. It is
    // then turned by -50 degrees about (29, 35), so the barrel rises to the upper right. save and
    // restore keep that transform away from the hand drawn next.
    p.save();
    p.translate(29, 35);
    p.rotate(-50);
    // Nib.
    QPainterPath nib;
    nib.moveTo(0, 0);
    nib.lineTo(6, -3);
    nib.lineTo(6, 3);
    nib.closeSubpath();
    p.setPen(QPen(QColor(46, 52, 54), 1));
    p.setBrush(QColor(186, 189, 182));
    p.drawPath(nib);
    // Barrel.
    p.setBrush(QColor(52, 101, 164));
    p.setPen(QPen(QColor(32, 74, 135), 1));
    // The barrel starts at x 6, where the nib's wide end is, and at 7 units high it just covers
    // the nib's 6.
    p.drawRoundedRect(QRectF(6, -3.5, 24, 7), 2, 2);
    p.restore();

    // The hand: a rounded palm and fingers gripping the barrel.
    p.setPen(QPen(QColor(143, 89, 2), 1.2));
    p.setBrush(QColor(252, 205, 160));
    QPainterPath hand;
    // Drawn after restore, so these coordinates are the icon's own. The palm closes back on its
    // start at (33, 20), and the small ellipse at (34.5, 24.5) is drawn over it with the same pen
    // and brush.
    hand.moveTo(33, 20);
    hand.cubicTo(36, 14, 44, 14, 46, 20);
    hand.cubicTo(47, 26, 44, 31, 39, 31);
    hand.cubicTo(36, 31, 34, 29, 35, 27);
    hand.cubicTo(32, 27, 31, 23, 33, 20);
    p.drawPath(hand);
    p.drawEllipse(QPointF(34.5, 24.5), 3, 2.2);
}


// The main window's icons: plain pictograms in the program's blue, with
// grey and green accents.
const QColor BLUE(42, 130, 218);
const QColor GREY(105, 115, 125);
const QColor GREEN(60, 160, 90);

// Fills a path with no outline. It leaves the pen off and the brush set to the colour, and
// drawSave and drawTrash rely on that state for the shapes they draw right after it.
void fill(QPainter &p, const QPainterPath &path, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// Draws only the outline of a path, with round caps and joins so open lines end in rounded tips.
// It leaves the brush off, so a following drawRect or drawEllipse stays hollow until a brush is
// set.
void stroke(QPainter &p, const QPainterPath &path, const QColor &colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawSave(QPainter &p)
{
    QPainterPath body;
    body.moveTo(6, 6);
    body.lineTo(36, 6);
    body.lineTo(42, 12);
    body.lineTo(42, 42);
    body.lineTo(6, 42);
    body.closeSubpath();
    // fill leaves the pen off, so the white labels and the shutter below are drawn without
    // outlines.
    fill(p, body, BLUE);
    p.setBrush(Qt::white);
    // The top label is 11 units high. The lower label runs from y 25 to 42, meeting the body's
    // bottom edge. The blue rectangle is drawn last so it sits on the white top label.
    p.drawRect(QRectF(13, 6, 20, 11));
    p.drawRect(QRectF(12, 25, 24, 17));
    p.setBrush(BLUE);
    p.drawRect(QRectF(26, 8, 4, 7));
}

void drawSaveAs(QPainter &p)
{
    // Reuses the whole save icon and lays a pencil over its lower right corner. The shaft runs
    // from (30, 40) to (44, 26), and the triangle near (27, 44) is its tip, pointing to the lower
    // left.
    drawSave(p);
    QPainterPath pencil;
    pencil.moveTo(30, 40);
    pencil.lineTo(44, 26);
    stroke(p, pencil, GREY, 5);
    QPainterPath tip;
    tip.moveTo(27, 44);
    tip.lineTo(28, 37);
    tip.lineTo(33, 42);
    tip.closeSubpath();
    fill(p, tip, GREY);
}

void drawExport(QPainter &p)
{
    QPainterPath box;
    // The rounded box and the square inside it are one path. With the odd-even rule the inner
    // square, 4 units in on each side, becomes a hole and leaves a 4-unit frame.
    box.addRoundedRect(QRectF(6, 14, 28, 28), 3, 3);
    box.addRect(QRectF(10, 18, 20, 20));
    box.setFillRule(Qt::OddEvenFill);
    fill(p, box, BLUE);
    QPainterPath arrow;
    arrow.moveTo(20, 28);
    // The shaft leaves the box's centre at (20, 28) for the upper right. The head's corner (44, 4)
    // lies on the same diagonal, 6 units beyond the shaft's end at (38, 10).
    arrow.lineTo(38, 10);
    stroke(p, arrow, GREEN, 5);
    QPainterPath head;
    head.moveTo(30, 6);
    head.lineTo(44, 4);
    head.lineTo(42, 18);
    head.closeSubpath();
    fill(p, head, GREEN);
}

void drawCreateNew(QPainter &p)
{
    QPainterPath page;
    page.moveTo(10, 5);
    page.lineTo(28, 5);
    page.lineTo(36, 13);
    page.lineTo(36, 43);
    page.lineTo(10, 43);
    page.closeSubpath();
    fill(p, page, BLUE);
    // The folded corner repeats the page's cut corner from (28, 5) to (36, 13), filled in a
    // lighter colour over the page.
    QPainterPath fold;
    fold.moveTo(28, 5);
    fold.lineTo(28, 13);
    fold.lineTo(36, 13);
    fold.closeSubpath();
    fill(p, fold, QColor(150, 195, 240));
    QPainterPath plus;
    // The plus is two separate sub-paths crossing at (34, 35), stroked together in one call.
    plus.moveTo(34, 26);
    plus.lineTo(34, 44);
    plus.moveTo(25, 35);
    plus.lineTo(43, 35);
    stroke(p, plus, GREEN, 5);
}

void drawShutdown(QPainter &p)
{
    QPainterPath ring;
    // The ring starts at 120 degrees and sweeps 300, leaving a 60-degree gap centred on the top of
    // the circle centred at (24, 26). The stroke from (24, 5) to (24, 24) stands in that gap.
    ring.arcMoveTo(QRectF(9, 11, 30, 30), 120);
    ring.arcTo(QRectF(9, 11, 30, 30), 120, 300);
    ring.moveTo(24, 5);
    ring.lineTo(24, 24);
    stroke(p, ring, QColor(200, 60, 60), 5);
}

void drawAbout(QPainter &p)
{
    QPainterPath circle;
    // The circle, the stem and the dot form one path. Both the stem (x 21.5 to 26.5, y 20 to 35)
    // and the dot of radius 3 at (24, 14) lie inside the circle, so odd-even filling turns them
    // into holes.
    circle.addEllipse(QPointF(24, 24), 19, 19);
    circle.addRect(QRectF(21.5, 20, 5, 15));
    circle.addEllipse(QPointF(24, 14), 3, 3);
    circle.setFillRule(Qt::OddEvenFill);
    fill(p, circle, BLUE);
}

void drawTurn(QPainter &p, bool redo)
{
    p.save();
    // For redo the whole drawing is mirrored left to right. After translate(48, 0) and scale(-1,
    // 1), a point at x is painted at 48 - x; for example, the head's tip at x 13 lands at 35. save
    // and restore keep the mirror from reaching later drawing.
    if (redo) {
        p.translate(48, 0);
        p.scale(-1, 1);
    }
    QPainterPath curve;
    // The arc begins at the circle's left point (13, 30), sweeps -180 degrees over the top to the
    // right point (39, 30), then drops to (39, 36). The head below is centred on the start, with
    // its tip at (13, 37).
    curve.arcMoveTo(QRectF(13, 17, 26, 26), 180);
    curve.arcTo(QRectF(13, 17, 26, 26), 180, -180);
    curve.lineTo(39, 36);
    stroke(p, curve, BLUE, 5);
    QPainterPath head;
    head.moveTo(5, 26);
    head.lineTo(21, 26);
    head.lineTo(13, 37);
    head.closeSubpath();
    fill(p, head, BLUE);
    p.restore();
}

void drawUndo(QPainter &p)
{
    drawTurn(p, false);
}

void drawRedo(QPainter &p)
{
    drawTurn(p, true);
}

void drawHelp(QPainter &p)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(24, 24), 20, 20);
    fill(p, circle, BLUE);
    QPainterPath mark;
    // The hook starts at the left of its circle (17, 18) and sweeps -240 degrees over the top and
    // round to the lower right, near (27.5, 24). It then runs down to (24, 29); the dot at (24,
    // 36) is the mark's point.
    mark.arcMoveTo(QRectF(17, 11, 14, 14), 180);
    mark.arcTo(QRectF(17, 11, 14, 14), 180, -240);
    mark.lineTo(24, 29);
    stroke(p, mark, Qt::white, 4.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 36), 2.8, 2.8);
}

void drawTestTube(QPainter &p)
{
    // The tube is drawn upright around the origin and then turned 35 degrees about the icon's
    // centre. Its liquid fills the lower half, and the grey rectangle caps the top.
    p.save();
    p.translate(24, 24);
    p.rotate(35);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 190, 230));
    p.drawRoundedRect(QRectF(-6, -20, 12, 38), 6, 6);
    p.setBrush(GREEN);
    p.drawRoundedRect(QRectF(-4.5, -2, 9, 18.5), 4.5, 4.5);
    p.setBrush(GREY);
    p.drawRect(QRectF(-8, -21, 16, 4));
    p.restore();
}

void drawTable(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(GREY);
    p.drawRoundedRect(QRectF(5, 8, 38, 32), 2, 2);
    p.setBrush(Qt::white);
    // The grey rounded rectangle shows around the white body as a frame. The blue band is drawn
    // after the white body, so it covers the frame's top part.
    p.drawRect(QRectF(8, 17, 32, 20));
    p.setBrush(BLUE);
    p.drawRoundedRect(QRectF(5, 8, 38, 7), 2, 2);
    // Grey 2-wide rules split the body into three columns at x 18.5 and 29.5 and add two inner
    // rows at y 23.5 and 30.5.
    p.setPen(QPen(GREY, 2));
    p.drawLine(QPointF(18.5, 15), QPointF(18.5, 38));
    p.drawLine(QPointF(29.5, 15), QPointF(29.5, 38));
    p.drawLine(QPointF(6, 23.5), QPointF(42, 23.5));
    p.drawLine(QPointF(6, 30.5), QPointF(42, 30.5));
}

void drawTrash(QPainter &p)
{
    QPainterPath can;
    can.moveTo(11, 14);
    can.lineTo(37, 14);
    can.lineTo(34, 43);
    can.lineTo(14, 43);
    can.closeSubpath();
    fill(p, can, GREY);
    // The lid and its handle use the pen-less grey brush that fill left behind.
    p.drawRoundedRect(QRectF(8, 9, 32, 4), 1.5, 1.5);
    p.drawRoundedRect(QRectF(19, 5, 10, 4), 1.5, 1.5);
    // The three ribs draw slightly together towards the bottom, matching the can's taper from 26
    // units wide at the top to 20 at the bottom.
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 19), QPointF(19, 38));
    p.drawLine(QPointF(24, 19), QPointF(24, 38));
    p.drawLine(QPointF(30, 19), QPointF(29, 38));
}

// Builds the tag outline shifted by o along both axes, so one shape serves both as the single tag
// and as each layer of the pair. The hole at (14, 16) is added to the same path and cut out by the
// odd-even rule.
QPainterPath tagPath(double o)
{
    QPainterPath tag;
    tag.moveTo(6 + o, 8 + o);
    tag.lineTo(24 + o, 8 + o);
    tag.lineTo(42 + o, 26 + o);
    tag.lineTo(26 + o, 42 + o);
    tag.lineTo(6 + o, 24 + o);
    tag.closeSubpath();
    tag.addEllipse(QPointF(14 + o, 16 + o), 3.5, 3.5);
    tag.setFillRule(Qt::OddEvenFill);
    return tag;
}

void drawPriceTag(QPainter &p)
{
    fill(p, tagPath(0), BLUE);
}

void drawTags(QPainter &p)
{
    // The lighter tag is offset by -3 and the blue one by +3. The blue one is drawn second, so it
    // lies in front.
    fill(p, tagPath(-3), QColor(130, 180, 230));
    fill(p, tagPath(3), BLUE);
}

void drawEditColumn(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(GREY);
    // Two grey columns stand on the left. The pencil crosses the right one from (28, 40) to (42,
    // 16), with its tip below it at (25, 45).
    p.drawRoundedRect(QRectF(6, 6, 10, 36), 1.5, 1.5);
    p.drawRoundedRect(QRectF(19, 6, 10, 36), 1.5, 1.5);
    QPainterPath pencil;
    pencil.moveTo(28, 40);
    pencil.lineTo(42, 16);
    stroke(p, pencil, BLUE, 5);
    QPainterPath tip;
    tip.moveTo(25, 45);
    tip.lineTo(26, 37);
    tip.lineTo(31, 41);
    tip.closeSubpath();
    fill(p, tip, BLUE);
}

// The column chooser's buttons: check boxes for show and hide all, thick
// arrows for moving a column, a person with a disk or a turning arrow for
// the personal default, and two chasing arrows for the program's layout.
void drawCheckBox(QPainter &p, bool checked)
{
    QPainterPath box;
    box.addRoundedRect(QRectF(7, 7, 34, 34), 5, 5);
    // The box outline is always drawn; only its colour and the tick depend on checked.
    stroke(p, box, checked ? BLUE : GREY, 4);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(14, 24);
        tick.lineTo(21, 31);
        tick.lineTo(34, 16);
        stroke(p, tick, BLUE, 5);
    }
}

void drawCheckedBox(QPainter &p)
{
    drawCheckBox(p, true);
}

void drawUncheckedBox(QPainter &p)
{
    drawCheckBox(p, false);
}

void drawThickArrow(QPainter &p, bool down)
{
    p.save();
    if (down) {
        // For the down arrow the drawing is turned 180 degrees about the icon's centre:
        // translating to (48, 48) and then rotating sends (x, y) to (48 - x, 48 - y). The tip at
        // (24, 4) therefore ends at (24, 44).
        p.translate(SIZE, SIZE);
        p.rotate(180);
    }
    QPainterPath arrow;
    arrow.moveTo(24, 4);
    arrow.lineTo(43, 24);
    arrow.lineTo(32, 24);
    arrow.lineTo(32, 44);
    arrow.lineTo(16, 44);
    arrow.lineTo(16, 24);
    arrow.lineTo(5, 24);
    arrow.closeSubpath();
    fill(p, arrow, BLUE);
    p.restore();
}

void drawArrowPointingUp(QPainter &p)
{
    drawThickArrow(p, false);
}

void drawArrowPointingDown(QPainter &p)
{
    drawThickArrow(p, true);
}

// A head and shoulders on the left, the badge on the lower right.
void drawUser(QPainter &p)
{
    // Head circle and shoulders are one path. The shoulders curve from (2, 44) up to the neck at
    // (17, 23) and down to (32, 44), leaving the lower right mostly free for the badge.
    QPainterPath person;
    person.addEllipse(QRectF(9, 4, 16, 16));
    person.moveTo(2, 44);
    person.cubicTo(2, 28, 9, 23, 17, 23);
    person.cubicTo(25, 23, 32, 28, 32, 44);
    person.closeSubpath();
    fill(p, person, GREY);
}

void drawUserSave(QPainter &p)
{
    drawUser(p);
    QPainterPath disk;
    // The disk badge repeats the save icon's shape at about half size in the lower right,
    // overlapping the shoulders. fill leaves the pen off, so the white labels have no outline.
    disk.moveTo(24, 24);
    disk.lineTo(41, 24);
    disk.lineTo(46, 29);
    disk.lineTo(46, 46);
    disk.lineTo(24, 46);
    disk.closeSubpath();
    fill(p, disk, BLUE);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(28, 24, 11, 7));
    p.drawRect(QRectF(28, 36, 14, 10));
}

void drawUserRestore(QPainter &p)
{
    drawUser(p);
    p.setPen(QPen(GREEN, 4.5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // drawArc takes its angles in sixteenths of a degree, so the arc starts at 100 degrees and
    // sweeps 260 back round to 0. That leaves a gap at the upper right, and the green head is
    // placed over the arc's start near the top of the circle.
    p.drawArc(QRectF(25, 25, 18, 18), 100 * 16, 260 * 16);
    QPainterPath head;
    head.moveTo(25, 21);
    head.lineTo(34, 28);
    head.lineTo(24, 32);
    head.closeSubpath();
    fill(p, head, GREEN);
}

void drawSynchronize(QPainter &p)
{
    // Flat caps end the arcs squarely where the heads take over.
    p.setPen(QPen(BLUE, 5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(9, 9, 30, 30);
    // Two 140-degree arcs, from 20 to 160 degrees and from 200 to 340, leave 40-degree gaps at the
    // ring's left and right. Each head triangle sits at one gap: pointing down on the left (tip at
    // (8, 30)) and up on the right (tip at (40, 18)).
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    QPainterPath heads;
    heads.moveTo(3, 18);
    heads.lineTo(17, 18);
    heads.lineTo(8, 30);
    heads.closeSubpath();
    heads.moveTo(45, 30);
    heads.lineTo(31, 30);
    heads.lineTo(40, 18);
    heads.closeSubpath();
    fill(p, heads, BLUE);
}

// The side panel's section arrows, drawn at 16 x 16: blue pointing down
// for an open section, grey pointing up for a closed one.
// The analysis area's icons: the left-panel toggle, the editor options,
// the details panels and the curve editor.
void drawNavigationLeft(QPainter &p)
{
    // A window whose left pane is filled, with an arrow pointing into it.
    QPainterPath frame;
    // The frame is stroked 3 wide, so its inner edges lie 1.5 inside the rectangle, at x 6.5 and y
    // 9.5 to 38.5. The pane rectangle starts there, filling the left pane up to the frame's inner
    // edge.
    frame.addRoundedRect(QRectF(5, 8, 38, 32), 3, 3);
    stroke(p, frame, BLUE, 3);
    QPainterPath pane;
    pane.addRect(QRectF(6.5, 9.5, 11, 29));
    fill(p, pane, BLUE);
    QPainterPath arrow;
    // The shaft and the two sides of the head are separate strokes in one path. The head's point
    // at (23, 24) faces the filled pane.
    arrow.moveTo(36, 24);
    arrow.lineTo(24, 24);
    arrow.moveTo(29, 18);
    arrow.lineTo(23, 24);
    arrow.lineTo(29, 30);
    stroke(p, arrow, GREY, 3);
}

void drawSettings(QPainter &p)
{
    // A cog: eight teeth around a ring.
    const QPointF centre(24, 24);
    QPainterPath cog;
    const int teeth = 8;
    // The cog has 32 vertices, four per tooth: i % 4 of 0 or 1 sits on the outer radius 21, and 2
    // or 3 on the root radius 15.5. The -0.5 puts vertices 0 and 1 at -5.625 and +5.625 degrees,
    // so the first tooth is centred on the +x axis. The circle of radius 7 becomes the hole
    // through odd-even filling.
    for (int i = 0; i < teeth * 4; ++i) {
        const double angle = 2 * M_PI * (i - 0.5) / (teeth * 4);
        const double radius = (i % 4 < 2) ? 21 : 15.5;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            cog.moveTo(at);
        else
            cog.lineTo(at);
    }
    cog.closeSubpath();
    cog.addEllipse(centre, 7, 7);
    cog.setFillRule(Qt::OddEvenFill);
    fill(p, cog, GREY);
}

void drawEditProperty(QPainter &p)
{
    // A sheet with lines of text and a pencil across its corner.
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(7, 4, 28, 38), 2, 2);
    fill(p, sheet, BLUE);
    QPainterPath lines;
    // Three text lines at y 13, 20 and 27 are sub-paths of one path, stroked white in a single
    // call.
    for (int y : {13, 20, 27}) {
        lines.moveTo(12, y);
        lines.lineTo(30, y);
    }
    stroke(p, lines, Qt::white, 2.5);
    QPainterPath pencil;
    // The pencil crosses the sheet's lower right corner diagonally, and its tip triangle ends at
    // (22, 46).
    pencil.moveTo(26, 42);
    pencil.lineTo(42, 26);
    stroke(p, pencil, GREY, 5);
    QPainterPath tip;
    tip.moveTo(22, 46);
    tip.lineTo(23.5, 38.5);
    tip.lineTo(29.5, 44.5);
    tip.closeSubpath();
    fill(p, tip, GREY);
}

void drawStandardCurvePlot(QPainter &p)
{
    // Two axes, an S-shaped curve and its standard points.
    QPainterPath axes;
    axes.moveTo(6, 4);
    axes.lineTo(6, 42);
    axes.lineTo(44, 42);
    stroke(p, axes, GREY, 3);
    QPainterPath curve;
    curve.moveTo(8, 38);
    // A single cubic from (8, 38) to (42, 8). Its control points keep it flat at both ends, which
    // makes the S shape; the green points are placed close to it.
    curve.cubicTo(26, 38, 22, 8, 42, 8);
    stroke(p, curve, BLUE, 3);
    // The dots get a white outline so they stand apart from the blue curve where they overlap it.
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(GREEN);
    for (const QPointF &point : {QPointF(13, 37), QPointF(21, 31), QPointF(25, 21), QPointF(31, 12), QPointF(39, 9)})
        p.drawEllipse(point, 3.5, 3.5);
}

void drawArrow(QPainter &p, bool down, const QColor &colour)
{
    QPainterPath arrow;
    // Both directions use the same triangle, 28 wide and 18 tall, with its point at (24, 34) for
    // down or (24, 14) for up. The 16 x 16 images draw these 48 units at a scale of 1/3.
    if (down) {
        arrow.moveTo(10, 16);
        arrow.lineTo(38, 16);
        arrow.lineTo(24, 34);
    } else {
        arrow.moveTo(10, 32);
        arrow.lineTo(38, 32);
        arrow.lineTo(24, 14);
    }
    arrow.closeSubpath();
    fill(p, arrow, colour);
}

void drawArrowDownBlue(QPainter &p)
{
    drawArrow(p, true, BLUE);
}

void drawArrowUp(QPainter &p)
{
    drawArrow(p, false, GREY);
}

// A lower-case m of a stem and two arches, inside the rectangle.
QPainterPath letterM(const QRectF &r)
{
    // mid is the horizontal centre and radius a quarter of the width, so each arch spans half the
    // width; top is where the straight strokes meet the arches. For drawLogoSquare's (11, 15, 26,
    // 21): mid 24, radius 6.5, top 21.5. The first arch goes from (11, 21.5) to (24, 21.5), the
    // middle stroke drops to 36, and the second arch ends at (37, 21.5), the right edge.
    const double mid = r.center().x();
    const double radius = (mid - r.left()) / 2;
    const double top = r.top() + radius;
    QPainterPath m;
    m.moveTo(r.left(), r.bottom());
    m.lineTo(r.left(), top);
    // A -180 sweep from 180 degrees runs from the arch's left point over its top to its right
    // point.
    m.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -180);
    m.lineTo(mid, r.bottom());
    // moveTo starts the second arch from the top of the middle stroke, so the path does not trace
    // the middle stroke back up.
    m.moveTo(mid, top);
    m.arcTo(QRectF(mid, r.top(), 2 * radius, 2 * radius), 180, -180);
    m.lineTo(r.right(), r.bottom());
    return m;
}

// The maker's logos, drawn in 48 units across (the About box's is wide).
void drawLogoWide(QPainter &p)
{
    QPainterPath back;
    // The back is 21.2 units high from y 1, so it ends at 22.2. At 240 x 116, drawImage scales by
    // 240 / 48 = 5 on both axes, which leaves 116 / 5 = 23.2 units of height, just enough room.
    back.addRoundedRect(QRectF(1, 1, 46, 21.2), 5, 5);
    fill(p, back, BLUE);
    // The letter's box runs from x 16 to 32, centred across the 48-unit back.
    stroke(p, letterM(QRectF(16, 5.5, 16, 12.5)), Qt::white, 2.6);
}

void drawLogoSquare(QPainter &p)
{
    QPainterPath back;
    back.addRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    fill(p, back, BLUE);
    stroke(p, letterM(QRectF(11, 15, 26, 21)), Qt::white, 4.5);
}

void drawLogoGrey(QPainter &p)
{
    // The grey logo has no back, only the letter's outline. At 256 x 256 it is scaled by 256 / 48,
    // so the 3.5-unit stroke is about 18.7 pixels wide.
    stroke(p, letterM(QRectF(8, 12, 32, 26)), QColor(170, 170, 170), 3.5);
}

void drawLogoCyan(QPainter &p)
{
    // Unlike the other logos, this one is written as a 48 x 48 icon through writeIcon.
    stroke(p, letterM(QRectF(10, 14, 28, 22)), QColor(0, 170, 200), 5);
}

// The plate editor's actions: the three group kinds as the plate map draws
// them (a rounded square, a hexagon, a circle), clear, cut, copy, paste,
// the replicate rows folded and unfolded, the side panel and renumbering.
void drawWellShape(QPainter &p, int sides, const QColor &colour)
{
    QPainterPath shape;
    // sides selects the shape: 0 gives a circle, 4 a rounded square and any other count a regular
    // polygon. The circle and square fill x and y 8 to 40; the polygon has radius 17 about (24,
    // 24).
    if (sides == 0) {
        shape.addEllipse(QRectF(8, 8, 32, 32));
    } else if (sides == 4) {
        shape.addRoundedRect(QRectF(8, 8, 32, 32), 7, 7);
    } else {
        for (int i = 0; i < sides; ++i) {
            // The first corner is at pi/2 and y is subtracted, so it lies straight above the
            // centre at (24, 7). With six sides the corners follow every 60 degrees, giving a
            // hexagon with a point at top and bottom.
            const double angle = M_PI / 2 + 2 * M_PI * i / sides;
            const QPointF corner(24 + 17 * std::cos(angle), 24 - 17 * std::sin(angle));
            if (i == 0)
                shape.moveTo(corner);
            else
                shape.lineTo(corner);
        }
        shape.closeSubpath();
    }
    // The rim is darker(140) of the fill, its brightness divided by 1.4, so each shape gets an
    // outline in a darker tone of its own colour.
    p.setPen(QPen(colour.darker(140), 2.5));
    p.setBrush(colour);
    p.drawPath(shape);
}

void drawStandardGroup(QPainter &p)
{
    drawWellShape(p, 4, BLUE);
    // The white curve over the square rises from (13, 34) to (35, 14), flat at both ends like the
    // standard curve plot.
    QPainterPath curve;
    curve.moveTo(13, 34);
    curve.cubicTo(22, 34, 26, 14, 35, 14);
    stroke(p, curve, Qt::white, 3);
}

void drawControlGroup(QPainter &p)
{
    drawWellShape(p, 6, GREEN);
}

void drawUnknownGroup(QPainter &p)
{
    drawWellShape(p, 0, QColor(230, 150, 40));
    p.setPen(QPen(Qt::white));
    // The font's pixel size is in drawing units, because the painter's scale applies to text as
    // well. At 48 x 48 that comes to 22 pixels.
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    // AlignCenter centres the mark in the same 32-unit box the circle fills.
    p.drawText(QRectF(8, 8, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
}

void drawDelete(QPainter &p)
{
    p.setPen(QPen(QColor(170, 30, 30), 2));
    p.setBrush(QColor(215, 50, 50));
    p.drawEllipse(QRectF(5, 5, 38, 38));
    QPainterPath cross;
    // The cross is two separate strokes meeting at (24, 24), the centre of the disc.
    cross.moveTo(16, 16);
    cross.lineTo(32, 32);
    cross.moveTo(32, 16);
    cross.lineTo(16, 32);
    stroke(p, cross, Qt::white, 5);
}

void drawCut(QPainter &p)
{
    QPainterPath blades;
    // The blades cross near y 19. Each blade ends just above a ring; the rings are 12 units
    // across, starting at x 7 and 29.
    blades.moveTo(16, 6);
    blades.lineTo(30, 32);
    blades.moveTo(32, 6);
    blades.lineTo(18, 32);
    stroke(p, blades, GREY, 4);
    p.setPen(QPen(BLUE, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(7, 31, 12, 12));
    p.drawEllipse(QRectF(29, 31, 12, 12));
}

// Draws a sheet with its outline in colour and ruled lines in a lighter shade. Lines start 8 below
// the top and repeat every 6 units while they stay more than 4 above the bottom. For drawCopy's
// first sheet (top 5, bottom 33) that gives y 13, 19 and 25; 31 is left out.
void drawSheet(QPainter &p, const QRectF &rect, const QColor &colour)
{
    p.setPen(QPen(colour, 2.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect, 2, 2);
    p.setPen(QPen(colour.lighter(130), 2));
    for (double y = rect.top() + 8; y < rect.bottom() - 4; y += 6)
        p.drawLine(QPointF(rect.left() + 5, y), QPointF(rect.right() - 5, y));
}

void drawCopy(QPainter &p)
{
    // The grey sheet is drawn first, so the blue one, offset by (12, 10), lies over it.
    drawSheet(p, QRectF(6, 5, 24, 28), GREY);
    drawSheet(p, QRectF(18, 15, 24, 28), BLUE);
}

void drawPaste(QPainter &p)
{
    p.setPen(QPen(QColor(120, 80, 30), 2));
    p.setBrush(QColor(190, 140, 70));
    // The board, then the clip across its top edge, then the sheet, each painted over the last.
    p.drawRoundedRect(QRectF(7, 8, 28, 35), 3, 3);
    p.setBrush(GREY);
    p.drawRoundedRect(QRectF(14, 4, 14, 8), 2, 2);
    drawSheet(p, QRectF(20, 18, 22, 26), BLUE);
}

// Replicate rows: folded into their first row, or listed below it.
void drawSortRight(QPainter &p)
{
    // Turning the pen off first keeps the grey bar free of an outline. fill then draws the arrow
    // pointing right, away from the bar.
    p.setPen(Qt::NoPen);
    p.setBrush(GREY);
    p.drawRect(QRectF(6, 10, 6, 28));
    QPainterPath arrow;
    arrow.moveTo(18, 12);
    arrow.lineTo(40, 24);
    arrow.lineTo(18, 36);
    arrow.closeSubpath();
    fill(p, arrow, BLUE);
}

void drawSortDown(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(GREY);
    // The same layout as drawSortRight turned a quarter: the bar is on top and the arrow points
    // down.
    p.drawRect(QRectF(10, 6, 28, 6));
    QPainterPath arrow;
    arrow.moveTo(12, 18);
    arrow.lineTo(36, 18);
    arrow.lineTo(24, 40);
    arrow.closeSubpath();
    fill(p, arrow, BLUE);
}

void drawRightPanel(QPainter &p)
{
    p.setPen(QPen(GREY, 2.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 8, 38, 32), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(BLUE);
    // The blue pane, drawn without a pen, fills the right part of the frame inside its outline.
    p.drawRect(QRectF(30, 9.5, 11.5, 29));
}

void drawCircledOne(QPainter &p)
{
    // BLUE.darker(130) rims the disc in a darker tone of the same blue.
    p.setPen(QPen(BLUE.darker(130), 2));
    p.setBrush(BLUE);
    p.drawEllipse(QRectF(5, 5, 38, 38));
    p.setPen(QPen(Qt::white));
    QFont font;
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(5, 5, 38, 38), Qt::AlignCenter, QStringLiteral("1"));
}

// The drawing is made in `units` across (48 unless told) and scaled to the
// image's width.
QImage drawImage(const std::function<void(QPainter &)> &draw, int width = SIZE, int height = SIZE,
                 int units = SIZE)
{
    // Draws one icon into a new image. The painter is scaled by width / units, so the drawing
    // keeps its proportions. For example, a 48-unit drawing at 16 x 16 is scaled by 1/3, and a
    // 16-unit flag at 32 x 32 by 2.
    QImage image(width, height, QImage::Format_ARGB32);
    // A new image's pixels are not set by construction, so it is filled transparent first. Every
    // pixel the drawing leaves alone then stays clear in the saved file.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both axes use width / units rather than height for the vertical, so a drawing is never
    // stretched; the height only decides how much of it shows. For the 240 x 116 wide logo the
    // factor is 5 on both axes.
    painter.scale(width / double(units), width / double(units));
    draw(painter);
    return image;
}

// The small status icons of the plate map and the group dialog, drawn in
// 16 units for 16 x 16.
void drawHighPriority(QPainter &p)
{
    // Drawn in 16 units at 16 x 16, so one unit is one pixel. The disc of 15 with a 1-wide pen
    // leaves half a pixel of margin on each side.
    p.setPen(QPen(QColor(164, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The exclamation mark is a bar from y 3 to 9.5 and a dot from 10.8 to 13.2, both 2.4 wide and
    // centred on x 8.
    p.drawRoundedRect(QRectF(6.8, 3, 2.4, 6.5), 1, 1);
    p.drawEllipse(QRectF(6.8, 10.8, 2.4, 2.4));
}

void drawOk(QPainter &p)
{
    p.setPen(QPen(QColor(30, 110, 30), 1));
    p.setBrush(QColor(60, 170, 60));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    // The tick's three points are in pixels of the 16 x 16 icon.
    tick.moveTo(4.2, 8.3);
    tick.lineTo(7, 11);
    tick.lineTo(11.8, 5.2);
    p.drawPath(tick);
}

void drawAttention(QPainter &p)
{
    p.setPen(QPen(QColor(150, 110, 0), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 200, 30));
    QPainterPath triangle;
    // The apex at (8, 0.8) and the base at y 14.8 keep the 1-wide outline inside the 16-unit
    // square.
    triangle.moveTo(8, 0.8);
    triangle.lineTo(15.3, 14.8);
    triangle.lineTo(0.7, 14.8);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(7, 5, 2, 5.5), 0.8, 0.8);
    p.drawEllipse(QRectF(7, 11.6, 2, 2));
}

// The plate list's icons: a plate's well grid (40 x 40), adding and
// removing a plate, renaming a row (16 x 16).
void drawGrid(QPainter &p)
{
    // Written at 40 x 40 with the default 48 units, so the painter scales it by 40 / 48.
    p.setPen(QPen(QColor(85, 87, 83), 1.5));
    p.setBrush(QColor(238, 238, 236));
    p.drawRoundedRect(QRectF(3, 9, 42, 30), 4, 4);
    p.setPen(QPen(QColor(32, 74, 135), 1));
    p.setBrush(QColor(114, 159, 207));
    // A 4 x 6 grid of wells 6 units apart. Centres run from x 9.5 to 39.5 and y 15 to 33, all
    // inside the plate's x 3 to 45 and y 9 to 39.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column)
            p.drawEllipse(QPointF(9.5 + column * 6, 15 + row * 6), 2.2, 2.2);
    }
}

void drawRoundSign(QPainter &p, const QColor &fill, const QColor &rim, bool vertical)
{
    // The horizontal bar is always drawn; vertical adds the upright bar that turns it into a plus.
    p.setPen(QPen(rim, 1.5));
    p.setBrush(fill);
    p.drawEllipse(QPointF(24, 24), 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 21, 24, 6), 1.5, 1.5);
    if (vertical)
        p.drawRoundedRect(QRectF(21, 12, 6, 24), 1.5, 1.5);
}

void drawPlus(QPainter &p)
{
    drawRoundSign(p, QColor(115, 210, 22), QColor(78, 154, 6), true);
}

void drawMinus(QPainter &p)
{
    drawRoundSign(p, QColor(239, 41, 41), QColor(164, 0, 0), false);
}

void drawEdit(QPainter &p)
{
    // A pencil lying from the lower left to the upper right.
    p.translate(24, 24);
    // Translate to the centre, then turn by -45 degrees. The pencil is drawn along x with its tip
    // at -22, and the turn carries that tip to about (8.4, 39.6), the lower left. Written at 16 x
    // 16 in 48 units, it is scaled by 1/3.
    p.rotate(-45);
    p.setPen(QPen(QColor(143, 89, 2), 2));
    p.setBrush(QColor(252, 175, 62));
    // The body runs from x -12 to 14, and the band from 14 to 20 closes the other end. The dark
    // dot at x -20 sits at the point of the wooden tip.
    p.drawRect(QRectF(-12, -6, 26, 12));
    p.setBrush(QColor(233, 185, 110));
    QPainterPath tip;
    tip.moveTo(-12, -6);
    tip.lineTo(-22, 0);
    tip.lineTo(-12, 6);
    tip.closeSubpath();
    p.drawPath(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 52, 54));
    p.drawEllipse(QPointF(-20, 0), 2.5, 2.5);
    p.setBrush(QColor(239, 41, 41));
    p.drawRect(QRectF(14, -6, 6, 12));
}

// The experiment views' icons: experiment kinds, curve optimisation, the
// analysis page's views, exports and zoom, and the small result flags.
void drawLineChart(QPainter &p)
{
    QPainterPath axes;
    axes.moveTo(6, 4);
    axes.lineTo(6, 42);
    axes.lineTo(44, 42);
    stroke(p, axes, GREY, 3);
    QPainterPath line;
    line.moveTo(10, 34);
    // The line's corners repeat the dot positions below, so each marker sits on a corner of the
    // line.
    line.lineTo(19, 22);
    line.lineTo(27, 28);
    line.lineTo(40, 10);
    stroke(p, line, BLUE, 3.5);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(GREEN);
    for (const QPointF &point : {QPointF(10, 34), QPointF(19, 22), QPointF(27, 28), QPointF(40, 10)})
        p.drawEllipse(point, 3.5, 3.5);
}

void drawStar(QPainter &p)
{
    QPainterPath star;
    // Ten vertices 36 degrees apart, starting straight up at -pi/2, alternate between radius 21
    // for points and 9 for notches. The centre is one unit low at y 25, so the top point reaches y
    // 4 and the lower points about y 42.
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + M_PI * i / 5;
        const double radius = i % 2 == 0 ? 21 : 9;
        const QPointF at(24 + radius * std::cos(angle), 25 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(196, 140, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 196, 30));
    p.drawPath(star);
}

// A page with a folded corner and a coloured label across it.
void drawLabelledPage(QPainter &p, const QString &label, const QColor &colour)
{
    // The page's upper right corner is cut from (30, 3) to (39, 12), and the fold drawn next fills
    // that cut in a lighter grey.
    QPainterPath page;
    page.moveTo(9, 3);
    page.lineTo(30, 3);
    page.lineTo(39, 12);
    page.lineTo(39, 45);
    page.lineTo(9, 45);
    page.closeSubpath();
    p.setPen(QPen(GREY, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(30, 3);
    fold.lineTo(30, 12);
    fold.lineTo(39, 12);
    fold.closeSubpath();
    p.setBrush(QColor(220, 225, 230));
    p.drawPath(fold);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The label band starts at x 3, reaching past the page's left edge at 9. The label is centred
    // in the same rectangle in bold 13-unit text.
    p.drawRoundedRect(QRectF(3, 20, 38, 16), 2, 2);
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(3, 20, 38, 16), Qt::AlignCenter, label);
}

void drawCsv(QPainter &p)
{
    drawLabelledPage(p, QStringLiteral("CSV"), GREEN);
}

void drawPdf(QPainter &p)
{
    drawLabelledPage(p, QStringLiteral("PDF"), QColor(204, 40, 40));
}

void drawTxt(QPainter &p)
{
    drawLabelledPage(p, QStringLiteral("TXT"), GREY);
}

void drawWorkbook(QPainter &p)
{
    // A green sheet of cells with a white cross on its front tab.
    p.setPen(QPen(QColor(20, 100, 50), 1.5));
    // The sheet behind, ruled into cells, is drawn first, so the darker front tab from x 4 to 28
    // covers its left part.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(16, 6, 28, 36), 2, 2);
    p.setPen(QPen(QColor(30, 130, 70), 1.2));
    for (double y : {15.0, 24.0, 33.0})
        p.drawLine(QPointF(16, y), QPointF(44, y));
    p.drawLine(QPointF(30, 6), QPointF(30, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 60));
    p.drawRoundedRect(QRectF(4, 11, 24, 26), 3, 3);
    QPainterPath cross;
    cross.moveTo(10, 17);
    cross.lineTo(22, 31);
    cross.moveTo(22, 17);
    cross.lineTo(10, 31);
    stroke(p, cross, Qt::white, 3.5);
}

void drawMagnifier(QPainter &p, bool plus)
{
    QPainterPath handle;
    // The handle goes first, so the lens with its light fill covers its inner end at (29, 29).
    handle.moveTo(29, 29);
    handle.lineTo(42, 42);
    stroke(p, handle, GREY, 7);
    p.setPen(QPen(GREY, 3.5));
    p.setBrush(QColor(230, 240, 250));
    p.drawEllipse(QPointF(20, 20), 14, 14);
    QPainterPath sign;
    sign.moveTo(13, 20);
    sign.lineTo(27, 20);
    // The horizontal stroke is always drawn; plus adds the vertical one.
    if (plus) {
        sign.moveTo(20, 13);
        sign.lineTo(20, 27);
    }
    stroke(p, sign, BLUE, 4);
}

void drawZoomIn(QPainter &p)
{
    drawMagnifier(p, true);
}

void drawZoomOut(QPainter &p)
{
    drawMagnifier(p, false);
}

void drawChecked(QPainter &p)
{
    p.setPen(QPen(QColor(40, 120, 60), 2));
    p.setBrush(GREEN);
    p.drawRoundedRect(QRectF(6, 6, 36, 36), 6, 6);
    // The tick uses the same three points as drawCheckBox, here in white on a filled green square.
    QPainterPath tick;
    tick.moveTo(14, 24);
    tick.lineTo(21, 31);
    tick.lineTo(34, 16);
    stroke(p, tick, Qt::white, 5);
}

void drawMagicWand(QPainter &p)
{
    // A wand across the icon and the sparks it gives.
    QPainterPath wand;
    // The wand runs from (8, 42) to (30, 20). The white segment beyond it, to (34, 16), is the
    // tip, with a thin grey line drawn along it.
    wand.moveTo(8, 42);
    wand.lineTo(30, 20);
    stroke(p, wand, GREY, 5);
    QPainterPath tip;
    tip.moveTo(30, 20);
    tip.lineTo(34, 16);
    stroke(p, tip, Qt::white, 5);
    p.setPen(QPen(GREY, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(29, 21), QPointF(35, 15));
    // Each spark is four quadratic curves with the centre as their control point, so the sides bow
    // inwards. The result is a four-pointed star reaching size units up, right, down and left.
    const auto spark = [&p](const QPointF &centre, double size, const QColor &colour) {
        QPainterPath path;
        path.moveTo(centre.x(), centre.y() - size);
        path.quadTo(centre, QPointF(centre.x() + size, centre.y()));
        path.quadTo(centre, QPointF(centre.x(), centre.y() + size));
        path.quadTo(centre, QPointF(centre.x() - size, centre.y()));
        path.quadTo(centre, QPointF(centre.x(), centre.y() - size));
        fill(p, path, colour);
    };
    spark(QPointF(38, 10), 8, QColor(250, 190, 20));
    spark(QPointF(22, 10), 5, BLUE);
    spark(QPointF(40, 28), 5, GREEN);
}

void drawFlagExcluded(QPainter &p)
{
    QPainterPath pole;
    // The flag's left edge at x 11 starts just right of the pole's centre line. The notch in its
    // right edge, at (31, 15.5), gives the swallowtail shape.
    pole.moveTo(10, 6);
    pole.lineTo(10, 44);
    stroke(p, pole, GREY, 3.5);
    QPainterPath flag;
    flag.moveTo(11, 7);
    flag.lineTo(38, 7);
    flag.lineTo(31, 15.5);
    flag.lineTo(38, 24);
    flag.lineTo(11, 24);
    flag.closeSubpath();
    fill(p, flag, QColor(220, 40, 40));
    QPainterPath cross;
    // A cross at the lower right, spanning x and y 28 to 42, is drawn over the pole's foot.
    cross.moveTo(28, 30);
    cross.lineTo(42, 44);
    cross.moveTo(42, 30);
    cross.lineTo(28, 44);
    stroke(p, cross, QColor(164, 0, 0), 4);
}

void drawMoreDetails(QPainter &p)
{
    // Rows of a table, each with its marker.
    for (int row = 0; row < 4; ++row) {
        // Rows are 9.5 apart, at y 10, 19.5, 29 and 38.5. Even rows get a line to x 43 and odd
        // ones a shorter one to 36.
        const double y = 10 + row * 9.5;
        p.setPen(Qt::NoPen);
        p.setBrush(BLUE);
        p.drawRoundedRect(QRectF(5, y - 3, 7, 6), 1.5, 1.5);
        QPainterPath line;
        line.moveTo(17, y);
        line.lineTo(row % 2 == 0 ? 43 : 36, y);
        stroke(p, line, GREY, 3.5);
    }
}

void drawSplitVertical(QPainter &p)
{
    // Two panes side by side: a curve on the left, rows on the right.
    p.setPen(QPen(GREY, 2.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4, 7, 40, 34), 3, 3);
    // The divider at x 24 splits the frame into the curve pane on the left and the rows pane on
    // the right.
    p.drawLine(QPointF(24, 7), QPointF(24, 41));
    QPainterPath curve;
    curve.moveTo(8, 36);
    curve.cubicTo(17, 36, 14, 12, 21, 12);
    stroke(p, curve, BLUE, 2.5);
    for (int row = 0; row < 4; ++row) {
        QPainterPath line;
        // Four green lines at y 14, 21, 28 and 35, each from x 28 to 40.
        line.moveTo(28, 14 + row * 7);
        line.lineTo(40, 14 + row * 7);
        stroke(p, line, GREEN, 2.5);
    }
}

void drawTrashUndo(QPainter &p)
{
    QPainterPath can;
    can.moveTo(9, 18);
    can.lineTo(31, 18);
    can.lineTo(29, 44);
    can.lineTo(11, 44);
    can.closeSubpath();
    fill(p, can, GREY);
    p.setPen(Qt::NoPen);
    p.setBrush(GREY);
    p.drawRoundedRect(QRectF(6, 12, 28, 4), 1.5, 1.5);
    p.drawRect(QRectF(16, 8, 8, 4));
    // The arrow that takes something back out.
    QPainterPath turn;
    // The arrow leaves the can at (24, 32), bends up round the right and ends at (32, 10). The
    // head's point at (25, 10) faces back left over the can.
    turn.moveTo(24, 32);
    turn.cubicTo(40, 32, 44, 14, 32, 10);
    stroke(p, turn, GREEN, 4.5);
    QPainterPath head;
    head.moveTo(34, 3);
    head.lineTo(25, 10);
    head.lineTo(35, 16);
    head.closeSubpath();
    fill(p, head, GREEN);
}

void drawToggleOutlier(QPainter &p)
{
    // A well with the bar that excludes it.
    p.setPen(QPen(BLUE.darker(130), 2));
    // The bar is stroked last, from lower left to upper right across the whole well.
    p.setBrush(QColor(150, 190, 230));
    p.drawEllipse(QPointF(24, 24), 17, 17);
    QPainterPath bar;
    bar.moveTo(11, 37);
    bar.lineTo(37, 11);
    stroke(p, bar, QColor(204, 40, 40), 5);
}

// The result flags, drawn in 16 units: a pennant of the flag's colour and a
// mark of its own.
void drawPennant(QPainter &p, const QColor &colour)
{
    // Drawn in 16 units into 32 x 32 images, so drawImage scales by 2. The pole stands at x 3 and
    // the pennant points right from it, leaving the lower right free for each flag's mark.
    QPainterPath pole;
    pole.moveTo(3, 1.5);
    pole.lineTo(3, 14.5);
    stroke(p, pole, GREY, 1.6);
    QPainterPath flag;
    flag.moveTo(3.5, 2);
    flag.lineTo(13, 4.8);
    flag.lineTo(3.5, 7.6);
    flag.closeSubpath();
    fill(p, flag, colour);
}

void drawSmallArrow(QPainter &p, bool up)
{
    // The head meets the stem at y = 12; the tip points away from it.
    const QColor colour(200, 90, 0);
    // Head and stem meet at y 12. For up, the tip is at 8.5 and the stem runs down to 15.5; for
    // down, the tip is at 15.5 and the stem runs up to 8.5. Each end is 3.5 units from the join.
    QPainterPath head;
    head.moveTo(12, up ? 8.5 : 15.5);
    head.lineTo(15.5, 12);
    head.lineTo(8.5, 12);
    head.closeSubpath();
    fill(p, head, colour);
    QPainterPath stem;
    stem.moveTo(12, 12);
    stem.lineTo(12, up ? 15.5 : 8.5);
    stroke(p, stem, colour, 2);
}

void drawNdFlag(QPainter &p)
{
    drawPennant(p, QColor(120, 130, 140));
    QPainterPath line;
    // A flat line at y 13 under the pennant, in the pennant's own grey.
    line.moveTo(7, 13);
    line.lineTo(15, 13);
    stroke(p, line, QColor(120, 130, 140), 2);
}

void drawExtOverFlag(QPainter &p)
{
    drawPennant(p, QColor(240, 130, 20));
    drawSmallArrow(p, true);
}

void drawExtUnderFlag(QPainter &p)
{
    drawPennant(p, QColor(240, 130, 20));
    drawSmallArrow(p, false);
}

void drawDefectFlag(QPainter &p)
{
    drawPennant(p, QColor(200, 30, 30));
    p.setPen(QPen(QColor(140, 0, 0), 1));
    p.setBrush(QColor(220, 40, 40));
    // A small disc at (11.5, 12) with radius 3.8, crossed by two white 3-unit strokes through its
    // centre.
    p.drawEllipse(QPointF(11.5, 12), 3.8, 3.8);
    QPainterPath cross;
    cross.moveTo(10, 10.5);
    cross.lineTo(13, 13.5);
    cross.moveTo(13, 10.5);
    cross.lineTo(10, 13.5);
    stroke(p, cross, Qt::white, 1.2);
}

void drawWarnTriangle(QPainter &p)
{
    p.setPen(QPen(QColor(170, 90, 0), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(250, 160, 40));
    QPainterPath triangle;
    // Drawn like drawAttention's triangle but with a white mark, at scale 2 for its 32 x 32 image.
    triangle.moveTo(8, 1);
    triangle.lineTo(15.2, 14.6);
    triangle.lineTo(0.8, 14.6);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 5, 2, 5.5), 0.8, 0.8);
    p.drawEllipse(QRectF(7, 11.4, 2, 2));
}

// Writes one icon at the default 48 x 48 in 48 units. The format is given as PNG, and save's
// result tells the caller whether the file was written.
bool writeIcon(const QString &path, const std::function<void(QPainter &)> &draw)
{
    return drawImage(draw).save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QGuiApplication is built, because the platform plugin is chosen at construction.
    // The offscreen plugin lets the tool run without a display, and the application object is
    // needed for the fonts used in the text icons.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // Exactly one argument, the folder, is accepted; anything else prints usage and exits with 2.
    // Exit code 1 is kept for a failed write.
    if (argc != 2) {
        err << "usage: drawicons <output folder>\n";
        return 2;
    }
    // The folder is neither created nor checked here, so a missing folder only shows up as the
    // first failed write.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Each entry pairs a file name with the function that draws it; writeIcon writes them all at
    // 48 x 48.
    const QList<QPair<QString, std::function<void(QPainter &)>>> icons = {
        {QStringLiteral("Open Folder-48.png"), drawOpenFolder},
        {QStringLiteral("icons8-Approval-48.png"), drawApproval},
        {QStringLiteral("Hand With Pen-48.png"), drawHandWithPen},
        {QStringLiteral("Save-48.png"), drawSave},
        {QStringLiteral("Save as-48.png"), drawSaveAs},
        {QStringLiteral("Export-48.png"), drawExport},
        {QStringLiteral("Create New-48.png"), drawCreateNew},
        {QStringLiteral("Shutdown-48.png"), drawShutdown},
        {QStringLiteral("About-48.png"), drawAbout},
        {QStringLiteral("Undo-48.png"), drawUndo},
        {QStringLiteral("Redo-48.png"), drawRedo},
        {QStringLiteral("Help-48.png"), drawHelp},
        {QStringLiteral("Test Tube-48.png"), drawTestTube},
        {QStringLiteral("Table-48.png"), drawTable},
        {QStringLiteral("Trash-48.png"), drawTrash},
        {QStringLiteral("icons8-price-tag-48.png"), drawPriceTag},
        {QStringLiteral("icons8-tags-48.png"), drawTags},
        {QStringLiteral("Edit Column-48.png"), drawEditColumn},
        {QStringLiteral("checked-box.png"), drawCheckedBox},
        {QStringLiteral("unchecked-box.png"), drawUncheckedBox},
        {QStringLiteral("icons8-thick-arrow-pointing-up-48.png"), drawArrowPointingUp},
        {QStringLiteral("icons8-thick-arrow-pointing-down-48.png"), drawArrowPointingDown},
        {QStringLiteral("user-save.png"), drawUserSave},
        {QStringLiteral("user-restore.png"), drawUserRestore},
        {QStringLiteral("icons8-synchronize-48.png"), drawSynchronize},
        {QStringLiteral("initial-m-cyan.png"), drawLogoCyan},
        {QStringLiteral("Plus-48.png"), drawPlus},
        {QStringLiteral("Minus-48.png"), drawMinus},
        {QStringLiteral("icons8-navigation-toolbar-left-48.png"), drawNavigationLeft},
        {QStringLiteral("Settings-48.png"), drawSettings},
        {QStringLiteral("Edit Property-48.png"), drawEditProperty},
        {QStringLiteral("std-curve-plot.png"), drawStandardCurvePlot},
        {QStringLiteral("standard_curve.png"), drawStandardGroup},
        {QStringLiteral("control.png"), drawControlGroup},
        {QStringLiteral("unknown.png"), drawUnknownGroup},
        {QStringLiteral("Delete-48.png"), drawDelete},
        {QStringLiteral("cut.png"), drawCut},
        {QStringLiteral("copy.png"), drawCopy},
        {QStringLiteral("paste.png"), drawPaste},
        {QStringLiteral("Sort Right-48.png"), drawSortRight},
        {QStringLiteral("Sort Down-48.png"), drawSortDown},
        {QStringLiteral("icons8-right-navigation-toolbar-48.png"), drawRightPanel},
        {QStringLiteral("Circled 1-48.png"), drawCircledOne},
        {QStringLiteral("Line Chart-48.png"), drawLineChart},
        {QStringLiteral("icons8-star-filled-48.png"), drawStar},
        {QStringLiteral("CSV-48.png"), drawCsv},
        {QStringLiteral("PDF 2-48.png"), drawPdf},
        {QStringLiteral("TXT-48.png"), drawTxt},
        {QStringLiteral("icons8-microsoft-excel-48.png"), drawWorkbook},
        {QStringLiteral("Zoom In-48.png"), drawZoomIn},
        {QStringLiteral("Zoom Out-48.png"), drawZoomOut},
        {QStringLiteral("icons8-checked-48.png"), drawChecked},
        {QStringLiteral("icons8-fantasy-48.png"), drawMagicWand},
        {QStringLiteral("icons8-flag-2-48-x.png"), drawFlagExcluded},
        {QStringLiteral("icons8-more-details-48.png"), drawMoreDetails},
        {QStringLiteral("icons8-split-vertical-48.png"), drawSplitVertical},
        {QStringLiteral("icons8-trash-undo-480.png"), drawTrashUndo},
        {QStringLiteral("toggle-outlier.png"), drawToggleOutlier},
    };
    // Writing stops at the first file that fails, with exit code 1. Files written before it stay
    // in the folder.
    for (const auto &icon : icons) {
        const QString path = out.filePath(icon.first);
        if (!writeIcon(path, icon.second)) {
            err << "could not write " << path << "\n";
            return 1;
        }
    }
    // The logos: the About box's wide one, the welcome page's grey one and
    // the window icon (an ICO file); and the 16 x 16 status icons.
    const QList<QPair<QString, QImage>> logos = {
        {QStringLiteral("halvard_m.png"), drawImage(drawLogoWide, 240, 116)},
        {QStringLiteral("gray_m.png"), drawImage(drawLogoGrey, 256, 256)},
        {QStringLiteral("halvard_m.ico"), drawImage(drawLogoSquare, 32, 32)},
        {QStringLiteral("bullet_arrow_down_blue.png"), drawImage(drawArrowDownBlue, 16, 16)},
        {QStringLiteral("bullet_arrow_up.png"), drawImage(drawArrowUp, 16, 16)},
        {QStringLiteral("High Priority-16.png"), drawImage(drawHighPriority, 16, 16, 16)},
        {QStringLiteral("Ok-16.png"), drawImage(drawOk, 16, 16, 16)},
        {QStringLiteral("Attention-16.png"), drawImage(drawAttention, 16, 16, 16)},
        {QStringLiteral("Grid-40.png"), drawImage(drawGrid, 40, 40)},
        {QStringLiteral("edit_16x16.png"), drawImage(drawEdit, 16, 16)},
        // The result flags at twice the size they show at, for sharp
        // scaling on dense screens.
        {QStringLiteral("nd-flag.png"), drawImage(drawNdFlag, 32, 32, 16)},
        {QStringLiteral("ext-flag-over.png"), drawImage(drawExtOverFlag, 32, 32, 16)},
        {QStringLiteral("ext-flag-under.png"), drawImage(drawExtUnderFlag, 32, 32, 16)},
        {QStringLiteral("defect-flag.png"), drawImage(drawDefectFlag, 32, 32, 16)},
        {QStringLiteral("warn-triangle.png"), drawImage(drawWarnTriangle, 32, 32, 16)},
    };
    // The images in this list were already drawn when the list was built; this loop only saves
    // them.
    for (const auto &logo : logos) {
        const QString path = out.filePath(logo.first);
        // No format is passed, so save picks it from the file suffix. For the .ico entry that
        // needs a Qt image writer for ICO; if none is present, save fails and the program exits
        // with 1.
        if (!logo.second.save(path)) {
            err << "could not write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
