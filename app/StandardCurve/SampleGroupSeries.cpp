/*
 * Keeps the markers of one plate group in four well series, one per state: normal, selected,
 * outlier and selected outlier. A marker changes state when movePoint carries its point, location
 * and sample id from one series to another. setColor relies on the order of m_all to give each
 * series its brush and pen. Clicks from any of the four series are forwarded as this object's
 * clicked signal, and hovers build one callout that placeCallout puts beside the point.
 */
#include "SampleGroupSeries.h"

#include "CGroupData.h"
#include "OutsideText.h"
#include "QCurvePointCallout.h"
#include "WellSeries.h"

#include <QChart>

const int SampleGroupSeries::MARKER_SIZE = 12;
const int SampleGroupSeries::SELECTED_WIDTH = 2;
const double SampleGroupSeries::OUTLIER_ALPHAF = 0.6;
const QColor SampleGroupSeries::SELECTED_COLOR = QColor(255, 79, 0);

// Works in chart coordinates, where y grows downward, so the box starts 15 right of and 55 above
// the point, with its anchor 5 to the right. Only the right edge is checked: with the point at x
// 500, a box 120 wide and a chart 580 wide, 500 + 120 > 580, so the box moves to x 365 and the
// anchor to 495. Does nothing when the series is on no chart.
void placeCallout(QCurvePointCallout *callout, QAbstractSeries *series, const QPointF &point)
{
    QChart *chart = series ? series->chart() : nullptr;
    if (!chart)
        return;
    callout->setParentItem(chart);
    const QPointF p = chart->mapToPosition(point, series);
    callout->setPos(p + QPointF(15, -55));
    callout->setAnchor(QPointF(p.x() + 5, p.y()));
    callout->setZValue(11);
    const double width = callout->boundingRect().width();
    if (p.x() + width > chart->size().width()) {
        callout->setPos(QPointF(p.x() - 15 - width, callout->pos().y()));
        callout->setAnchor(QPointF(p.x() - 5, p.y()));
    }
    callout->show();
}

// The pens set here last only until setColor replaces the pens of all four series, and each
// subclass constructor calls setColor.
SampleGroupSeries::SampleGroupSeries(QObject *parent)
    : QObject(parent)
    , m_normal(new WellSeries)
    , m_selected(new WellSeries)
    , m_outlier(new WellSeries)
    , m_selectedOutlier(new WellSeries)
{
    m_normal->setMarkerSize(MARKER_SIZE);
    QPen dotted = m_outlier->pen();
    dotted.setStyle(Qt::DotLine);
    m_outlier->setPen(dotted);
    m_selectedOutlier->setPen(dotted);
    m_outlier->setMarkerSize(MARKER_SIZE);
    m_selectedOutlier->setMarkerSize(MARKER_SIZE);
    m_selected->setPen(QPen(QBrush(SELECTED_COLOR), SELECTED_WIDTH, Qt::SolidLine));
    m_selected->setMarkerSize(MARKER_SIZE);

    // The order is normal, selected, outlier, selected outlier; setColor's state table and the
    // order of points() depend on it.
    m_all = {m_normal, m_selected, m_outlier, m_selectedOutlier};
    for (WellSeries *series : std::as_const(m_all)) {
        // clicked is forwarded signal to signal; hovered goes to the slot, which finds the
        // emitting series through sender().
        connect(series, &QXYSeries::clicked, this, &SampleGroupSeries::clicked);
        connect(series, &QXYSeries::hovered, this, &SampleGroupSeries::hovered);
    }
}

SampleGroupSeries::~SampleGroupSeries()
{
    // The curve has taken the series off the chart by now.
    for (WellSeries *series : std::as_const(m_all))
        delete series;
}

void SampleGroupSeries::appendPoint(const QPointF &point, const CWellLocation &location, const QString &sampleId,
                                    bool outlier)
{
    (outlier ? m_outlier : m_normal)->append(point, location, sampleId);
}

// Moves only the first point equal to point, appending it at the end of to with its location and
// sample id; when from holds no such point, nothing changes.
void SampleGroupSeries::movePoint(WellSeries *from, WellSeries *to, const QPointF &point)
{
    const int index = from->indexOfPoint(point);
    if (index < 0)
        return;
    const QPointF moved = from->at(index);
    to->append(moved, from->locationAt(index), from->sampleIdAt(index));
    from->remove(index);
}

// Marking or unmarking also drops the selection: a selected point goes to the plain outlier
// series, and a selected outlier goes back to normal. A point in neither candidate series stays
// where it is.
void SampleGroupSeries::setOutlier(const QPointF &point, bool outlier)
{
    if (outlier) {
        if (m_selected->indexOfPoint(point) >= 0)
            movePoint(m_selected, m_outlier, point);
        else
            movePoint(m_normal, m_outlier, point);
    } else {
        if (m_selectedOutlier->indexOfPoint(point) >= 0)
            movePoint(m_selectedOutlier, m_normal, point);
        else
            movePoint(m_outlier, m_normal, point);
    }
}

void SampleGroupSeries::setOutlier(const CWellLocation &location, bool outlier)
{
    // Searched in the same order as the point overload, selected first; the first series holding
    // the location supplies the point, and a location no series holds changes nothing.
    const QList<WellSeries *> holders = outlier ? QList<WellSeries *>{m_selected, m_normal}
                                                : QList<WellSeries *>{m_selectedOutlier, m_outlier};
    for (WellSeries *series : holders) {
        if (series->locations().contains(location)) {
            setOutlier(series->pointForWell(location), outlier);
            return;
        }
    }
}

void SampleGroupSeries::clear()
{
    for (WellSeries *series : std::as_const(m_all))
        series->clear();
}

QList<QPointF> SampleGroupSeries::points() const
{
    QList<QPointF> result;
    for (WellSeries *series : std::as_const(m_all))
        result += series->points();
    return result;
}

QList<QPointF> SampleGroupSeries::selectedPoints() const
{
    return m_selected->points() + m_selectedOutlier->points();
}

QList<CWellLocation> SampleGroupSeries::selectedLocationsVector() const
{
    return m_selected->locations() + m_selectedOutlier->locations();
}

CWellLocation SampleGroupSeries::locationAt(const QPointF &point) const
{
    for (WellSeries *series : std::as_const(m_all)) {
        const int index = series->indexOfPoint(point);
        if (index >= 0)
            return series->locationAt(index);
    }
    return CWellLocation(-1, -1);
}

QString SampleGroupSeries::sampleIdAt(const QPointF &point) const
{
    for (WellSeries *series : std::as_const(m_all)) {
        const int index = series->indexOfPoint(point);
        if (index >= 0)
            return series->sampleIdAt(index);
    }
    return QString();
}

void SampleGroupSeries::setColor(const QColor &color)
{
    m_color = color;
    // Row i gives (selected, outlier) for m_all[i]: normal (false, false), selected (true, false),
    // outlier (false, true), selected outlier (true, true).
    const bool states[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int i = 0; i < m_all.size(); ++i) {
        m_all.at(i)->setBrush(createBrush(states[i][0], states[i][1]));
        m_all.at(i)->setPen(createPen(states[i][0], states[i][1]));
    }
}

QColor SampleGroupSeries::color() const
{
    return m_color;
}

QBrush SampleGroupSeries::createBrush(bool selected, bool outlier) const
{
    // Selection leaves the fill alone; an outlier's fill is at 60 % opacity, so an alpha of 255
    // becomes about 153.
    Q_UNUSED(selected)
    QColor fill = m_color;
    if (outlier)
        fill.setAlphaF(float(OUTLIER_ALPHAF));
    return QBrush(fill, Qt::SolidPattern);
}

QPen SampleGroupSeries::createPen(bool selected, bool outlier) const
{
    // The outline is the group colour at half brightness, 1 px and solid. Selection makes it 2 px
    // in the selected colour, and outlier state dots it, so a selected outlier gets a dotted 2 px
    // orange outline.
    QPen pen(m_color.darker(200), 1, Qt::SolidLine);
    if (selected) {
        pen.setColor(SELECTED_COLOR);
        pen.setWidth(SELECTED_WIDTH);
    }
    if (outlier)
        pen.setStyle(Qt::DotLine);
    return pen;
}

void SampleGroupSeries::setMarkerShape(QScatterSeries::MarkerShape shape)
{
    for (WellSeries *series : std::as_const(m_all))
        series->setMarkerShape(shape);
}

QScatterSeries::MarkerShape SampleGroupSeries::markerShape() const
{
    // setMarkerShape gives all four series the same shape, so the normal one stands for them.
    return m_normal->markerShape();
}

void SampleGroupSeries::setVisible(bool visible)
{
    for (WellSeries *series : std::as_const(m_all))
        series->setVisible(visible);
}

void SampleGroupSeries::setName(const QString &name)
{
    // Only the normal series carries the name, while m_name keeps the plain text that the callout
    // cuts.
    m_name = name;
    // The legend renders the series' name as rich text.
    m_normal->setName(OutsideText::forChart(name));
}

QString SampleGroupSeries::name() const
{
    return m_name;
}

WellSeries *SampleGroupSeries::normalSeries() const
{
    return m_normal;
}

WellSeries *SampleGroupSeries::selectedSeries() const
{
    return m_selected;
}

WellSeries *SampleGroupSeries::outlierSeries() const
{
    return m_outlier;
}

WellSeries *SampleGroupSeries::selectedOutlierSeries() const
{
    return m_selectedOutlier;
}

QList<WellSeries *> SampleGroupSeries::allSeries() const
{
    return m_all;
}

QCurvePointCallout *SampleGroupSeries::callout() const
{
    return m_callout;
}

QCurvePointCallout *SampleGroupSeries::createCallout(const QPointF &point) const
{
    QStringList lines;
    // The callout paints plain text: cut, not escaped.
    lines << OutsideText::cut(name(), OutsideText::CHART_LENGTH)
          << locationAt(point).toString(CWellLocation::WholePlate);
    const QString sampleId = sampleIdAt(point);
    if (!sampleId.isEmpty())
        lines << OutsideText::cut(sampleId, OutsideText::CHART_LENGTH);
    // Coordinates keep 6 significant digits: 0.000123456789 shows as 0.000123457 and 1234567 as
    // 1.23457e+06.
    lines << QStringLiteral("X: ") + QString::number(point.x(), 'g', 6)
          << QStringLiteral("Y: ") + QString::number(point.y(), 'g', 6);
    auto *callout = new QCurvePointCallout;
    callout->setText(lines.join(QLatin1Char('\n')));
    return callout;
}

// A point in either selected series is deselected; any other point joins the selection without
// clearing the points already selected.
void SampleGroupSeries::toggleSelect(const QPointF &point)
{
    if (m_selected->indexOfPoint(point) >= 0 || m_selectedOutlier->indexOfPoint(point) >= 0)
        deselectPoint(point);
    else
        selectPoint(point, false);
}

// A point already selected, or held by no series, stays where it is.
void SampleGroupSeries::selectPoint(const QPointF &point, bool clearCurrentSelections)
{
    if (clearCurrentSelections)
        clearSelection();
    if (m_normal->indexOfPoint(point) >= 0)
        movePoint(m_normal, m_selected, point);
    else if (m_outlier->indexOfPoint(point) >= 0)
        movePoint(m_outlier, m_selectedOutlier, point);
}

void SampleGroupSeries::deselectPoint(const QPointF &point)
{
    if (m_selected->indexOfPoint(point) >= 0)
        movePoint(m_selected, m_normal, point);
    else if (m_selectedOutlier->indexOfPoint(point) >= 0)
        movePoint(m_selectedOutlier, m_outlier, point);
}

void SampleGroupSeries::clearSelection()
{
    // Whole lists at once: the order within each target is kept.
    if (m_selected->count() > 0) {
        m_normal->append(m_selected->points(), m_selected->locations(), m_selected->sampleIds());
        m_selected->clear();
    }
    if (m_selectedOutlier->count() > 0) {
        m_outlier->append(m_selectedOutlier->points(), m_selectedOutlier->locations(),
                          m_selectedOutlier->sampleIds());
        m_selectedOutlier->clear();
    }
}

void SampleGroupSeries::hovered(const QPointF &point, bool entered)
{
    // When the slot is called directly, sender() is no well series, so qobject_cast gives null and
    // showCallout does nothing.
    showCallout(qobject_cast<WellSeries *>(sender()), point, entered);
}

void SampleGroupSeries::showCallout(WellSeries *series, const QPointF &point, bool entered)
{
    if (!series)
        return;
    // Leaving only hides the callout, which callout() still returns until the next hover.
    if (!entered) {
        if (m_callout)
            m_callout->hide();
        return;
    }
    // Each hover builds a fresh callout, so at most one exists per group; on a series with no
    // chart the old one is still deleted and m_callout stays null.
    if (m_callout) {
        m_callout->hide();
        delete m_callout;
        m_callout = nullptr;
    }
    if (!series->chart())
        return;
    m_callout = createCallout(point);
    placeCallout(m_callout, series, point);
}

void SampleGroupSeries::hideCallouts()
{
    if (m_callout)
        m_callout->hide();
}

StandardSampleGroupSeries::StandardSampleGroupSeries(QObject *parent)
    : SampleGroupSeries(parent)
{
    // Only the standard group changes the shape; the other two keep the scatter series' default
    // circle.
    setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    setColor(CGroupData::colorForType(CGroupData::StandardCurve));
}

ControlSampleGroupSeries::ControlSampleGroupSeries(QObject *parent)
    : SampleGroupSeries(parent)
{
    setColor(CGroupData::colorForType(CGroupData::Control));
}

UnknownSampleGroupSeries::UnknownSampleGroupSeries(QObject *parent)
    : SampleGroupSeries(parent)
{
    setColor(CGroupData::colorForType(CGroupData::Unknown));
}
