// The callout box and the well markers of the standard-curve chart, apart
// from any chart: geometry, painting, the parallel well lists and the four
// marker states.

#include "CGroupData.h"
#include "QCurvePointCallout.h"
#include "SampleGroupSeries.h"
#include "Startup.h"
#include "TestSuites.h"
#include "WellSeries.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// A well series as "x,y,well,sample" entries, in point order.
QStringList contents(const WellSeries &series)
{
    QStringList result;
    const QList<QPointF> points = series.points();
    const QList<CWellLocation> locations = series.locations();
    const QList<QString> ids = series.sampleIds();
    // Unequal lengths mean the parallel lists are out of step. A single readable entry then fails
    // the comparison instead of indexing past the shorter list.
    if (points.size() != locations.size() || points.size() != ids.size())
        return {QStringLiteral("lists differ in length")};
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Each entry reads like "1,10,A1,a": x, y, the well's text and the sample id. The final
        // two-string arg fills %3 and %4 in one pass, so a percent marker inside a well or id is
        // not substituted again.
        result << QStringLiteral("%1,%2,%3,%4")
                      .arg(points.at(i).x())
                      .arg(points.at(i).y())
                      .arg(locations.at(i).toString(), ids.at(i));
    }
    return result;
}

// The wells of each state, "normal|selected|outlier|selected outlier".
QString states(const SampleGroupSeries &group)
{
    QStringList parts;
    // allSeries is read in its own order. The test data treats it as normal, selected, outlier,
    // selected outlier, so "A1 B1||A4|" means two normal wells, nothing selected and A4 an
    // outlier.
    for (WellSeries *series : group.allSeries()) {
        QStringList wells;
        for (const CWellLocation &location : series->locations())
            wells << location.toString();
        parts << wells.join(QLatin1Char(' '));
    }
    return parts.join(QLatin1Char('|'));
}

QImage paintCallout(QCurvePointCallout &callout, const QPointF &offset, const QSize &size)
{
    // The mid-grey 128 background lets qGray tell painted white (255) from untouched pixels (128).
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    // The offset shifts the item so a pointer reaching left of or above the box still lands inside
    // the image.
    painter.translate(offset);
    painter.setPen(QColor(Qt::black));
    callout.paint(&painter, nullptr, nullptr);
    // The painter is ended before the image is returned, so painting into it is finished.
    painter.end();
    return image;
}

} // namespace

class tst_CurveMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void calloutBounds_data();
    void calloutBounds();
    void calloutPointer_data();
    void calloutPointer();
    void calloutTextStaysInItsBox_data();
    void calloutTextStaysInItsBox();
    void wellSeriesEdits_data();
    void wellSeriesEdits();
    void markerStates_data();
    void markerStates();
    void groupLooks_data();
    void groupLooks();
    void groupCalloutText_data();
    void groupCalloutText();
};

void tst_CurveMarkers::initTestCase()
{
    // initTestCase runs once before the first test function, so this set-up is in place for every
    // measurement below.
    Startup::addApplicationFonts();
}

void tst_CurveMarkers::calloutBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("anchorFromBox");
    QTest::addColumn<bool>("anchorInside");

    // Anchors relative to the box's top-left corner, w and h its size: a
    // fraction in (0, 1) lies inside, anything else outside.
    QTest::newRow("inside") << QStringLiteral("Std A\nB6") << QPointF(0.5, 0.5) << true;
    // (-1, 0.5) puts the anchor one box width left of the box, at mid height.
    QTest::newRow("left, at the centre") << QStringLiteral("Std A\nB6") << QPointF(-1.0, 0.5) << false;
    // (1.5, -1.0) puts the anchor half a width past the right edge and a full height above.
    QTest::newRow("above right") << QStringLiteral("Unk\nC4\nX: 1\nY: 2") << QPointF(1.5, -1.0) << false;
    QTest::newRow("below left") << QStringLiteral("one line") << QPointF(-0.5, 3.0) << false;
    // Empty text is measured the same way, and an anchor two box heights down still lies outside.
    QTest::newRow("empty text, anchor below") << QString() << QPointF(0.0, 2.0) << false;
}

void tst_CurveMarkers::calloutBounds()
{
    QFETCH(QString, text);
    QFETCH(QPointF, anchorFromBox);
    QFETCH(bool, anchorInside);

    QCurvePointCallout callout;
    callout.setText(text);
    // Measured with the callout's own measuring font inside a 150 by 150 rectangle, left aligned,
    // to predict the box.
    const QRect measured = QFontMetrics(QCurvePointCallout::measureFont())
                               .boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, text);
    // The box is the text grown by 5 on every side, starting at the origin.
    const QRectF box(0, 0, measured.width() + 10, measured.height() + 10);
    // Fractions scale by the box size: for "left, at the centre" the anchor is (-w, h/2).
    const QPointF anchor(anchorFromBox.x() * box.width(), anchorFromBox.y() * box.height());
    callout.setAnchor(anchor);

    // spanning grows the box just enough to hold the point, and returns it unchanged when the
    // point is already inside.
    const auto spanning = [&box](QPointF point) {
        QRectF rect = box;
        rect.setLeft(std::min(box.left(), point.x()));
        rect.setRight(std::max(box.right(), point.x()));
        rect.setTop(std::min(box.top(), point.y()));
        rect.setBottom(std::max(box.bottom(), point.y()));
        return rect;
    };
    // An inside anchor leaves the bounds at the box; an outside one stretches them to reach it.
    QCOMPARE(callout.boundingRect(), anchorInside ? box : spanning(anchor));

    // The anchor stays in the parent's coordinates when the item moves.
    callout.setPos(7, -3);
    // In item coordinates the anchor is anchor minus position. For the inside row, (w/2, h/2)
    // becomes (w/2 - 7, h/2 + 3).
    const QPointF moved = anchor - QPointF(7, -3);
    // spanning covers both cases, since a point still inside returns the box itself.
    QCOMPARE(callout.boundingRect(), spanning(moved));
}

void tst_CurveMarkers::calloutPointer_data()
{
    QTest::addColumn<QPointF>("anchorFromCorner");
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPointF>("insidePointer");
    QTest::addColumn<QPointF>("outsidePointer");

    // Points relative to a corner of the box: 0 top-left, 1 top-right.
    // Anchor left of the box at its vertical centre: the base runs down the
    // left edge from y 10 to y 20.
    QTest::newRow("left of the box") << QPointF(-40, -1) << 0 << QPointF(-6, 15) << QPointF(-6, 28);
    // 30 right of and 30 above the top-right corner: not vertical (equal
    // distances), so the base runs along the top edge from w - 20 to w - 10.
    QTest::newRow("above right, corner") << QPointF(30, -30) << 1 << QPointF(-13, -2) << QPointF(-24, -2);
}

void tst_CurveMarkers::calloutPointer()
{
    QFETCH(QPointF, anchorFromCorner);
    QFETCH(int, corner);
    QFETCH(QPointF, insidePointer);
    QFETCH(QPointF, outsidePointer);

    QCurvePointCallout callout;
    callout.setText(QStringLiteral("Std A (4PL)\nLoD: 0.500\nLLoQ: 1.000"));
    // The box is the callout's bounds, taken before any anchor is set, moved to the origin.
    const QRectF box(0, 0, callout.boundingRect().width(), callout.boundingRect().height());
    // Corner 0 measures from the top-left; any other value measures from the top-right.
    const QPointF origin = corner == 0 ? box.topLeft() : box.topRight();
    // A left anchor "at the centre" means the box's vertical centre.
    QPointF anchor = origin + anchorFromCorner;
    // A y of -1 is a marker, not a coordinate: it asks for the box's vertical centre. For the
    // first row the anchor is then 40 left of the box at mid height.
    if (anchorFromCorner.y() == -1)
        anchor.setY(box.center().y());
    callout.setAnchor(anchor);

    // Offset 60 and an image 140 larger than the box leave 60 pixels before it and 80 after. That
    // is room for anchors up to 40 outside.
    const QPointF offset(60, 60);
    const QImage image = paintCallout(callout, offset, QSize(int(box.width()) + 140, int(box.height()) + 140));
    // shade turns a corner-relative point into the painted image's pixel and returns its grey
    // level.
    const auto shade = [&](QPointF relative) {
        const QPoint pixel = (origin + relative + offset).toPoint();
        return qGray(image.pixel(pixel));
    };
    // On failure the image is saved to the temp directory before the QCOMPARE lines end the
    // function. The data tag becomes the file name, so "above right, corner" gives
    // callout-pointer-above-right-corner.png.
    if (shade(insidePointer) != 255 || shade(outsidePointer) != 128) {
        const QString path = QDir::temp().filePath(QStringLiteral("callout-pointer-%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).replace(QLatin1Char(','), QString()));
        image.save(path);
        qWarning("pixel check failed; the image read is %s", qPrintable(path));
    }
    QCOMPARE(shade(insidePointer), 255);
    QCOMPARE(shade(outsidePointer), 128);

    // Inside the box the anchor needs no pointer: nothing is painted outside.
    callout.setAnchor(box.center());
    const QImage plain = paintCallout(callout, offset, image.size());
    QCOMPARE(qGray(plain.pixel((origin + insidePointer + offset).toPoint())), 128);
}

void tst_CurveMarkers::calloutTextStaysInItsBox_data()
{
    QTest::addColumn<QFont>("viewFont");
    QTest::newRow("the application's font") << QApplication::font();
    QTest::newRow("a large font") << QFont(QStringLiteral("DejaVu Sans"), 16);
    QTest::newRow("a large Lato") << QFont(QStringLiteral("Lato"), 14, QFont::Bold);
}

// A curve's figures in a graphics view whose font is not the one the box
// was measured in: every line stays one line inside the box, none wraps to
// spill below it or runs out beside it.
void tst_CurveMarkers::calloutTextStaysInItsBox()
{
    QFETCH(QFont, viewFont);
    const QString text = QStringLiteral("Std A (4PL)\nLoD: 0.512\nLLoQ: 1.024\nSlope: 1.137\nRSquared: 0.999\n\n"
                                        "Curve Parameters:\nA: 31.250\nB: 1.137\nC: 415.000\nD: 30123.456");
    QGraphicsScene scene;
    // Allocated on the heap because addItem hands ownership to the scene, which deletes it.
    auto *callout = new QCurvePointCallout;
    callout->setText(text);
    callout->setPos(40, 40);
    // An anchor inside its own box: no pointer leaves it.
    callout->setAnchor(callout->pos() + QPointF(10, 10));
    scene.addItem(callout);
    // The box in scene coordinates, used both to size the scene and to find the box in the view.
    const QRectF box = callout->boundingRect().translated(callout->pos());
    // 200 pixels of background right of and below the box leave room for any spill to show.
    scene.setSceneRect(0, 0, box.right() + 200, box.bottom() + 200);
    QGraphicsView view(&scene);
    view.setFont(viewFont);
    view.setBackgroundBrush(QColor(128, 128, 128));
    // With no frame and no scroll bars, and the view sized to the scene, the whole scene shows.
    // mapFromScene below then places the box in viewport pixels.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(int(scene.width()), int(scene.height()));
    view.show();
    // Waiting for exposure means the grab shows the painted scene.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.viewport()->grab().toImage();
    const QRect inView = view.mapFromScene(box).boundingRect();

    // Outside the box (and its one-pixel outline) only the background.
    const QRect outline = inView.adjusted(-2, -2, 2, 2);
    int spilled = 0;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            // Outside the margin, any pixel not exactly 128 counts as spilled. Inside, and at
            // least 3 pixels clear of the outline, pixels darker than 100 count as ink.
            if (!outline.contains(x, y))
                spilled += grey != 128 ? 1 : 0;
            else if (inView.adjusted(3, 3, -3, -3).contains(x, y))
                inked += grey < 100 ? 1 : 0;
        }
    }
    // The grab is saved for inspection before QCOMPARE ends the function.
    if (spilled > 0) {
        const QString path = QDir::temp().filePath(QStringLiteral("callout-font.png"));
        image.save(path);
        qWarning("text outside the box; the picture read is %s", qPrintable(path));
    }
    QCOMPARE(spilled, 0);
    // Ink must be present, or an empty box would pass the spill check.
    QVERIFY(inked > 0);

    // The text's lines, as bands of ink between blank rows: one for every
    // line of the text that is not empty, none wrapped into two or cut off.
    int bands = 0;
    bool inBand = false;
    // Rows and columns stay 3 pixels clear of the outline, and each row stops at its first pixel
    // darker than 160.
    for (int y = inView.top() + 3; y < inView.bottom() - 2; ++y) {
        bool ink = false;
        for (int x = inView.left() + 3; x < inView.right() - 2 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 160;
        // A band starts where an inked row follows a blank one. A wrapped line would add a band
        // and a clipped one would lose one.
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    // The text has eleven lines, one of them empty, so ten bands are expected.
    QCOMPARE(bands, int(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()));
}

void tst_CurveMarkers::wellSeriesEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("expected");

    // The series starts with A1 (1,10) "a", A2 (2,20) "b" and A3 (1,10) "c":
    // A3 repeats A1's point, so edits by value meet A1.
    QTest::newRow("append x and y") << "append xy" << QStringList{"1,10,A1,a", "2,20,A2,b", "1,10,A3,c", "5,50,B1,d"};
    // Two points, one location and two ids: only one entry is appended, (6,60) with B2 and e.
    QTest::newRow("append lists, shortest wins")
        << "append lists" << QStringList{"1,10,A1,a", "2,20,A2,b", "1,10,A3,c", "6,60,B2,e"};
    QTest::newRow("insert at 1") << "insert" << QStringList{"1,10,A1,a", "5,50,B1,d", "2,20,A2,b", "1,10,A3,c"};
    // Index 4 is past the end of three entries, so the series is unchanged.
    QTest::newRow("insert past the end is refused") << "insert past" << QStringList{"1,10,A1,a", "2,20,A2,b", "1,10,A3,c"};
    // (1,10) is both A1's and A3's point; only A1, the first, goes.
    QTest::newRow("remove by value takes the first") << "remove point" << QStringList{"2,20,A2,b", "1,10,A3,c"};
    QTest::newRow("remove by x and y") << "remove xy" << QStringList{"1,10,A1,a", "1,10,A3,c"};
    QTest::newRow("remove a missing value") << "remove missing" << QStringList{"1,10,A1,a", "2,20,A2,b", "1,10,A3,c"};
    // remove(2) with an int takes the index overload and drops A3. remove(2.0, 20.0) takes the x,
    // y overload.
    QTest::newRow("remove by index") << "remove index" << QStringList{"1,10,A1,a", "2,20,A2,b"};
    // Two entries go from index 1: A2 and A3.
    QTest::newRow("remove points") << "remove points" << QStringList{"1,10,A1,a"};
    // Replacing by value also meets A1 first.
    QTest::newRow("replace by value") << "replace point" << QStringList{"5,50,B1,d", "2,20,A2,b", "1,10,A3,c"};
    QTest::newRow("replace by x and y") << "replace xy" << QStringList{"1,10,A1,a", "5,50,B1,d", "1,10,A3,c"};
    QTest::newRow("replace by index") << "replace index" << QStringList{"1,10,A1,a", "2,20,A2,b", "5,50,B1,d"};
    // Replacing with lists drops every old entry.
    QTest::newRow("replace everything") << "replace lists" << QStringList{"6,60,B2,e", "7,70,B3,f"};
    QTest::newRow("clear") << "clear" << QStringList{};
}

void tst_CurveMarkers::wellSeriesEdits()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, expected);

    WellSeries series;
    series.append(QPointF(1, 10), CWellLocation(QStringLiteral("A1")), QStringLiteral("a"));
    series.append(2, 20, CWellLocation(QStringLiteral("A2")), QStringLiteral("b"));
    series.append(QPointF(1, 10), CWellLocation(QStringLiteral("A3")), QStringLiteral("c"));
    const CWellLocation b1(QStringLiteral("B1"));

    // Each data row names one edit applied to the same three-entry series; an unknown name fails
    // the row.
    if (edit == "append xy")
        series.append(5, 50, b1, QStringLiteral("d"));
    else if (edit == "append lists")
        series.append({QPointF(6, 60), QPointF(7, 70)}, {CWellLocation(QStringLiteral("B2"))}, {"e", "f"});
    else if (edit == "insert")
        series.insert(1, QPointF(5, 50), b1, QStringLiteral("d"));
    else if (edit == "insert past")
        series.insert(4, QPointF(5, 50), b1, QStringLiteral("d"));
    else if (edit == "remove point")
        series.remove(QPointF(1, 10));
    else if (edit == "remove xy")
        series.remove(2.0, 20.0);
    else if (edit == "remove missing")
        series.remove(QPointF(3, 30));
    else if (edit == "remove index")
        series.remove(2);
    else if (edit == "remove points")
        series.removePoints(1, 2);
    else if (edit == "replace point")
        series.replace(QPointF(1, 10), QPointF(5, 50), b1, QStringLiteral("d"));
    else if (edit == "replace xy")
        series.replace(2.0, 20.0, 5.0, 50.0, b1, QStringLiteral("d"));
    else if (edit == "replace index")
        series.replace(2, QPointF(5, 50), b1, QStringLiteral("d"));
    else if (edit == "replace lists")
        series.replace({QPointF(6, 60), QPointF(7, 70)},
                       {CWellLocation(QStringLiteral("B2")), CWellLocation(QStringLiteral("B3"))}, {"e", "f"});
    else if (edit == "clear")
        series.clear();
    else
        QFAIL("unknown edit");

    // contents also checks that the three lists are still the same length after the edit.
    QCOMPARE(contents(series), expected);
    // The lookups below need at least one entry.
    if (!expected.isEmpty()) {
        // Lookups by value answer for the first equal point.
        const QPointF first = series.points().first();
        // locationAt answers for the first equal point: with the starting entries, (1,10) gives
        // A1, not A3.
        QCOMPARE(series.locationAt(first), series.locations().at(series.points().indexOf(first)));
        // pointForWell returns the point stored for that well. When that point equals the first
        // one, both branches name the same value.
        QCOMPARE(series.pointForWell(series.locations().last()), series.points().last() == first
                                                                       ? first
                                                                       : series.points().last());
    }
}

void tst_CurveMarkers::markerStates_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("selectedOrder");

    // The group holds A1 (1,10), A2 (2,20), A3 (3,30) and the outlier A4
    // (4,40); B1 repeats A1's point. Steps name a point by its x.
    QTest::newRow("fresh") << QStringList{} << "A1 A2 A3 B1||A4|" << "";
    // Each newly selected well goes to the end of the selected list: A3, then A1.
    QTest::newRow("select moves to the end of the selected")
        << QStringList{"select 3", "select 1"} << "A2 B1|A3 A1|A4|" << "A3 A1";
    // select! clears the selection first, which returns A3 to the end of the normal list.
    QTest::newRow("select with clearing")
        << QStringList{"select 3", "select! 2"} << "A1 B1 A3|A2|A4|" << "A2";
    // The selection lists non-outliers before outliers, so A2 precedes A4 though A4 was selected
    // first.
    QTest::newRow("outliers after the others in the selection")
        << QStringList{"select 4", "select 2"} << "A1 A3 B1|A2||A4" << "A2 A4";
    QTest::newRow("toggle a selected outlier back to the outliers")
        << QStringList{"select 4", "toggle 4"} << "A1 A2 A3 B1||A4|" << "";
    QTest::newRow("toggle selects without clearing")
        << QStringList{"select 2", "toggle 3"} << "A1 B1|A2 A3|A4|" << "A2 A3";
    QTest::newRow("deselect") << QStringList{"select 2", "select 3", "deselect 2"} << "A1 B1 A2|A3|A4|" << "A3";
    // Clearing returns each well to the end of its unselected list: A2 after B1, and A4 back to
    // the outliers.
    QTest::newRow("clear selection") << QStringList{"select 2", "select 4", "clear"} << "A1 A3 B1 A2||A4|" << "";
    // Marking a selected well as an outlier also deselects it.
    QTest::newRow("outlier from the selection")
        << QStringList{"select 2", "outlier 2"} << "A1 A3 B1||A4 A2|" << "";
    // Clearing the mark on a selected outlier puts A4 among the normal wells, unselected.
    QTest::newRow("outlier mark off from the selected outliers")
        << QStringList{"select 4", "inlier 4"} << "A1 A2 A3 B1 A4|||" << "";
    QTest::newRow("outlier by location") << QStringList{"outlier-well A3"} << "A1 A2 B1||A4 A3|" << "";
    // x = 9 names (9, 90), which no series holds, so nothing changes.
    QTest::newRow("a point no series holds is ignored")
        << QStringList{"select 9", "deselect 9", "toggle 9", "outlier 9"} << "A1 A2 A3 B1||A4|" << "";
    // A1 and B1 share (1,10); only A1, the first, moves.
    QTest::newRow("equal points: the first well moves")
        << QStringList{"select 1"} << "A2 A3 B1|A1|A4|" << "A1";
}

void tst_CurveMarkers::markerStates()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QString, selectedOrder);

    UnknownSampleGroupSeries group;
    group.setName(QStringLiteral("Unk"));
    // A1 and B1 share a point and carry sample ids; A4 alone is appended as an outlier.
    group.appendPoint(QPointF(1, 10), CWellLocation(QStringLiteral("A1")), QStringLiteral("s1"), false);
    group.appendPoint(QPointF(2, 20), CWellLocation(QStringLiteral("A2")), QString(), false);
    group.appendPoint(QPointF(3, 30), CWellLocation(QStringLiteral("A3")), QString(), false);
    group.appendPoint(QPointF(4, 40), CWellLocation(QStringLiteral("A4")), QString(), true);
    group.appendPoint(QPointF(1, 10), CWellLocation(QStringLiteral("B1")), QStringLiteral("s2"), false);

    // std::as_const keeps the range-for from detaching the shared list.
    for (const QString &step : std::as_const(steps)) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString verb = parts.first();
        if (verb == "clear") {
            group.clearSelection();
            continue;
        }
        if (verb == "outlier-well") {
            group.setOutlier(CWellLocation(parts.at(1)), true);
            continue;
        }
        // Every other step names a point by x and builds (x, 10x), matching the points appended
        // above.
        const double x = parts.at(1).toDouble();
        const QPointF point(x, 10 * x);
        if (verb == "select")
            group.selectPoint(point);
        else if (verb == "select!")
            group.selectPoint(point, true);
        else if (verb == "toggle")
            group.toggleSelect(point);
        else if (verb == "deselect")
            group.deselectPoint(point);
        else if (verb == "outlier")
            group.setOutlier(point, true);
        else if (verb == "inlier")
            group.setOutlier(point, false);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }

    QCOMPARE(states(group), expected);
    QStringList selected;
    // The selected wells in the group's order, compared with the expected order string.
    for (const CWellLocation &location : group.selectedLocationsVector())
        selected << location.toString();
    QCOMPARE(selected.join(QLatin1Char(' ')), selectedOrder);
    // The selected points and locations stay parallel.
    QCOMPARE(group.selectedPoints().size(), group.selectedLocationsVector().size());
    // Every marker is in exactly one state.
    QCOMPARE(group.points().size(), 5);
    for (WellSeries *series : group.allSeries())
        QCOMPARE(series->locations().size(), series->points().size());
}

void tst_CurveMarkers::groupLooks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("standard") << int(CGroupData::StandardCurve) << int(QScatterSeries::MarkerShapeRectangle)
                              << QColor(205, 255, 205);
    QTest::newRow("control") << int(CGroupData::Control) << int(QScatterSeries::MarkerShapeCircle)
                             << QColor(205, 205, 255);
    QTest::newRow("unknown") << int(CGroupData::Unknown) << int(QScatterSeries::MarkerShapeCircle)
                             << QColor(255, 205, 205);
}

void tst_CurveMarkers::groupLooks()
{
    QFETCH(int, type);
    QFETCH(int, shape);
    QFETCH(QColor, fill);

    // The type picks the subclass; any type other than the two named falls to the unknown group.
    std::unique_ptr<SampleGroupSeries> group;
    if (type == CGroupData::StandardCurve)
        group = std::make_unique<StandardSampleGroupSeries>();
    else if (type == CGroupData::Control)
        group = std::make_unique<ControlSampleGroupSeries>();
    else
        group = std::make_unique<UnknownSampleGroupSeries>();

    // Half the brightness of the fill, in HSV value.
    const auto darker = [](const QColor &c) { return QColor::fromHsv(c.hue(), c.saturation(), c.value() / 2); };
    const QColor orange(255, 79, 0);
    struct Look
    {
        WellSeries *series;
        bool outlier;
        bool selected;
    };
    // Each state series is paired with whether it shows outliers and whether it shows selection.
    const QList<Look> looks = {{group->normalSeries(), false, false},
                               {group->selectedSeries(), false, true},
                               {group->outlierSeries(), true, false},
                               {group->selectedOutlierSeries(), true, true}};
    for (const Look &look : looks) {
        QCOMPARE(int(look.series->markerShape()), shape);
        QCOMPARE(look.series->markerSize(), 12.0);
        const QColor brush = look.series->brush().color();
        QCOMPARE(brush.rgb(), fill.rgb());
        // Outliers are drawn at 0.6 alpha and the rest opaque; the fill's RGB is the same in every
        // state.
        QCOMPARE(brush.alphaF(), look.outlier ? 0.6f : 1.0f);
        const QPen pen = look.series->pen();
        // Selected markers get the orange pen at width 2, the others a pen at half the fill's HSV
        // value at width 1. For the standard fill (205,255,205), value 255 halves to 127 by
        // integer division.
        QCOMPARE(pen.color().rgb(), look.selected ? orange.rgb() : darker(fill).rgb());
        QCOMPARE(pen.width(), look.selected ? 2 : 1);
        // Outliers, selected or not, are outlined with dots.
        QCOMPARE(pen.style(), look.outlier ? Qt::DotLine : Qt::SolidLine);
    }

    // Another colour restyles every state.
    group->setColor(QColor(10, 120, 200));
    // setColor changes both the fill and the derived outline, sampled here on the outlier and
    // normal states.
    QCOMPARE(group->outlierSeries()->brush().color().rgb(), QColor(10, 120, 200).rgb());
    QCOMPARE(group->normalSeries()->pen().color().rgb(), darker(QColor(10, 120, 200)).rgb());
}

void tst_CurveMarkers::groupCalloutText_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("expected");

    // 2.5 and 1234.5678 show as 2.5 and 1234.57, six significant digits. A2 has no id, so that
    // line is left out.
    QTest::newRow("no sample id: four lines") << QPointF(2.5, 1234.5678) << "Unk\nA2\nX: 2.5\nY: 1234.57";
    // B1 stands on A1's point: the callout names the first well.
    QTest::newRow("sample id: five lines, the first of equal points") << QPointF(0.000123456789, 10) << "Unk\nA1\nS-9\nX: 0.000123457\nY: 10";
}

void tst_CurveMarkers::groupCalloutText()
{
    QFETCH(QPointF, point);
    QFETCH(QString, expected);

    UnknownSampleGroupSeries group;
    group.setName(QStringLiteral("Unk"));
    // A1 and B1 share a point. 0.000123456789 shows as 0.000123457, and A1, the first, is named
    // with its id S-9.
    group.appendPoint(QPointF(0.000123456789, 10), CWellLocation(QStringLiteral("A1")), QStringLiteral("S-9"), false);
    // A2 is appended as an outlier, yet its callout is still found by its point.
    group.appendPoint(QPointF(2.5, 1234.5678), CWellLocation(QStringLiteral("A2")), QString(), true);
    group.appendPoint(QPointF(0.000123456789, 10), CWellLocation(QStringLiteral("B1")), QStringLiteral("S-10"), false);

    // The returned callout is held in a unique_ptr, so the test deletes it at scope exit.
    std::unique_ptr<QCurvePointCallout> callout(group.createCallout(point));
    QCOMPARE(callout->text(), expected);
}

QUORIN_TEST_SUITE(tst_CurveMarkers)

#include "tst_curvemarkers.moc"
