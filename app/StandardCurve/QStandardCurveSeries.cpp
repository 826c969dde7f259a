/*
 * Builds the chart pieces of one fitted standard curve: a line through the fitted curve's points,
 * a dashed LLoQ line, and one sample-group series per group holding that group's wells as markers.
 * The constructor fetches the curve from the test's plates and fills the pieces; forModelRow
 * builds one from a tree-model row and colours it. A chart calls addToChart and removeFromChart to
 * put every piece on or take it off, and drawLloqLineOnChart once its axes exist, because the
 * dashed line spans the vertical axis range. Selection, hover callouts and the figures in the
 * callout text all read the group series and the fetched curve.
 */
#include "QStandardCurveSeries.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CStandardCurveTreeItem.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "OutsideText.h"
#include "QCurvePointCallout.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "WellSeries.h"

#include <QChart>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

#include <cmath>

// The chart frames its y axis only on values below this, so a larger response never stretches the
// axes.
const double QStandardCurveSeries::MAX_Y = 1e23;

namespace {

// Halves away from zero, as the markers' pixel tests expect.
QPoint roundedPosition(const QPointF &position)
{
    // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return QPoint(int(std::round(position.x())), int(std::round(position.y())));
}

// Each call here comes right after addSeries, because the legend has markers only for series
// already on the chart; these helper series keep the legend to curves and wells.
void hideLegendMarker(QChart *chart, QAbstractSeries *series)
{
    const QList<QLegendMarker *> markers = chart->legend()->markers(series);
    for (QLegendMarker *marker : markers)
        marker->setVisible(false);
}

} // namespace

// populateSeries runs last because it reads m_test, m_fit, m_analyteId and m_sampleGroups from the
// initialiser list; the analyte name stays empty with no test or an unknown analyte id.
QStandardCurveSeries::QStandardCurveSeries(const QString &name, CCurveFit::FitOption fit, int analyteId,
                                           const QList<QString> &sampleGroups, QSharedPointer<CTest> test,
                                           QObject *parent)
    : QObject(parent)
    , m_curveLine(new QLineSeries)
    , m_lloqLine(new QLineSeries)
    , m_standardGroupName(name)
    , m_test(test)
    , m_fit(fit)
    , m_analyteId(analyteId)
    , m_sampleGroups(sampleGroups)
{
    if (m_test) {
        if (const CAnalyteData *analyte = m_test->analyteList()->find(analyteId))
            m_analyteName = analyte->name();
    }
    populateSeries(m_test);
}

// The single group becomes a one-element list, so both constructors share one path.
QStandardCurveSeries::QStandardCurveSeries(const QString &name, CCurveFit::FitOption fit, int analyteId,
                                           const QString &sampleGroup, QSharedPointer<CTest> test, QObject *parent)
    : QStandardCurveSeries(name, fit, analyteId, QList<QString>{sampleGroup}, test, parent)
{
}

// Every piece is scheduled for deletion through the event loop rather than deleted here, so it
// lives until control returns there.
QStandardCurveSeries::~QStandardCurveSeries()
{
    // The chart has taken the series off by now (removeFromChart).
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        group->deleteLater();
    m_curveLine->deleteLater();
    m_lloqLine->deleteLater();
}

// A row with no curve item yields an empty group name and keeps the line's default colour. The
// deleter is deleteLater, so dropping the last shared pointer only schedules deletion. Colours are
// matched to groups by position, so the model must return at least as many colours as groups.
QSharedPointer<QStandardCurveSeries> QStandardCurveSeries::forModelRow(const QStandardCurveTreeModel &model, int row)
{
    const CStandardCurveTreeItem *curve = model.curveItem(row);
    const QString name = curve ? curve->groupName() : QString();
    const QList<QString> groups = model.sampleGroups(row);
    const QList<QColor> colours = model.sampleGroupColors(row);
    QSharedPointer<QStandardCurveSeries> series(
        new QStandardCurveSeries(name, model.curveFit(row), model.analyteId(), groups, model.test(), nullptr),
        &QObject::deleteLater);
    if (curve)
        series->setColor(curve->color());
    for (int i = 0; i < groups.size(); ++i)
        series->setSampleGroupColor(groups.at(i), colours.at(i));
    return series;
}

// With no test the method returns early, so the curve line gets no legend name and no group series
// are made. Group series exist only when the fitted curve has points; otherwise the line stays
// empty but still gets its legend name.
void QStandardCurveSeries::populateSeries(QSharedPointer<CTest> test)
{
    if (!test)
        return;
    m_standardCurve = test->plateList()->standardCurve(m_standardGroupName, m_fit, m_analyteId);
    const QList<QPointF> curvePoints = m_standardCurve.curvePoints();
    if (!curvePoints.isEmpty()) {
        for (const QString &name : std::as_const(m_sampleGroups)) {
            SampleGroupSeries *group = createSampleGroupSeries(name);
            if (group)
                m_sampleGroupSeries.append(group);
            else
                qWarning() << "Sample series was null for" << name;
        }
        QPen pen = m_curveLine->pen();
        pen.setStyle(Qt::SolidLine);
        pen.setWidth(m_lineWidth);
        // At construction m_color is still invalid, so the pen keeps its own colour; setColor
        // later recolours the line.
        if (m_color.isValid())
            pen.setColor(m_color);
        m_curveLine->setPen(pen);
        m_curveLine->append(curvePoints);
    }
    m_curveLine->setName(chartLegendString());
}

// Returns null for an empty group name, a missing test or a plate not found. The group's type
// picks the series kind, and only standards take their x from the expected concentration.
SampleGroupSeries *QStandardCurveSeries::createSampleGroupSeries(const QString &groupName)
{
    if (groupName.isEmpty() || !m_test)
        return nullptr;
    CPlates *plates = m_test->plateList();
    const int plateId = plates->findPlateIdForGroup(groupName);
    if (plateId < 0)
        return nullptr;
    const CPlateData *found = plates->find(plateId);
    if (!found)
        return nullptr;
    // The plate is copied, so the wells read below come from this copy.
    const CPlateData plate = *found;
    const CGroupData group = plate.groupWithName(groupName);
    const QList<CWellLocation> locations = plate.wellsForGroup(group);

    SampleGroupSeries *series = nullptr;
    switch (group.type()) {
    case CGroupData::StandardCurve:
        series = new StandardSampleGroupSeries;
        break;
    case CGroupData::Control:
        series = new ControlSampleGroupSeries;
        break;
    default:
        series = new UnknownSampleGroupSeries;
        break;
    }
    const bool standard = group.type() == CGroupData::StandardCurve;
    const QString curveId = m_standardCurve.curveId();
    const QSharedPointer<CurveFittingApi> adapter = m_test->signalProcessor();
    series->setName(groupName);
    for (const CWellLocation &location : locations) {
        const CWellData well = plate.wellAt(location);
        const double y = well.response(m_analyteId);
        double x = 0;
        if (standard) {
            x = well.expectedConcentration(m_analyteId);
        } else if (adapter) {
            const ConcentrationEstimate estimate = adapter->estimateConcentration(well, curveId, m_analyteId, false);
            // An invalid estimate gives x = 0, which the test below then drops: a well with
            // response 1200 and no estimate gets no marker.
            x = estimate.valid ? estimate.value : 0;
        }
        // Non-positive or missing coordinates have no place on log axes; an
        // infinite one Qt's series would drop by itself, leaving the wells
        // after it on the wrong markers.
        if (x > 0 && y > 0 && std::isfinite(x) && std::isfinite(y))
            series->appendPoint(QPointF(x, y), location, well.sampleID(), well.isOutlier(m_analyteId));
    }
    return series;
}

// A null chart does nothing. Clicks and hovers are queued, so their slots run only after the
// chart's own event handling returns.
void QStandardCurveSeries::addToChart(QChart *chart)
{
    if (!chart)
        return;
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries)) {
        connect(group, &SampleGroupSeries::clicked, this, &QStandardCurveSeries::clickedForSelect,
                Qt::QueuedConnection);
        chart->addSeries(group->outlierSeries());
        hideLegendMarker(chart, group->outlierSeries());
    }
    chart->addSeries(m_curveLine);
    connect(m_curveLine, &QXYSeries::hovered, this, &QStandardCurveSeries::onHover, Qt::QueuedConnection);
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries)) {
        WellSeries *normal = group->normalSeries();
        chart->addSeries(normal);
        const QList<QLegendMarker *> markers = chart->legend()->markers(normal);
        for (QLegendMarker *marker : markers) {
            // A group with no normal wells shows no legend entry; the entry's shape follows the
            // group's marker shape, circle or rectangle.
            marker->setVisible(normal->count() > 0);
            marker->setShape(group->markerShape() == QScatterSeries::MarkerShapeCircle ? QLegend::MarkerShapeCircle
                                                                                        : QLegend::MarkerShapeRectangle);
        }
        chart->addSeries(group->selectedOutlierSeries());
        hideLegendMarker(chart, group->selectedOutlierSeries());
        chart->addSeries(group->selectedSeries());
        hideLegendMarker(chart, group->selectedSeries());
    }
    // Every curve sets the same analyte title, so the last curve added decides it.
    chart->setTitle(OutsideText::forChart(m_analyteName));
}

// The LLoQ line is included even if it was never drawn. Each piece loses its axes first; a piece
// on another chart, or on none, is only detached and disconnected.
void QStandardCurveSeries::removeFromChart(QChart *chart)
{
    QList<QAbstractSeries *> pieces;
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries)) {
        for (WellSeries *series : group->allSeries())
            pieces << series;
    }
    pieces << m_lloqLine << m_curveLine;
    for (QAbstractSeries *series : std::as_const(pieces)) {
        const QList<QAbstractAxis *> axes = series->attachedAxes();
        for (QAbstractAxis *axis : axes)
            series->detachAxis(axis);
        if (chart && series->chart() == chart)
            chart->removeSeries(series);
        // Queued clicks and hovers of a curve taken off must not reach it.
        disconnect(series, nullptr, this, nullptr);
    }
    // Also drops the queued click connections made in addToChart, so a click still pending after
    // removal never reaches clickedForSelect.
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        disconnect(group, nullptr, this, nullptr);
}

// Clearing comes first, so a missing chart or an LLoQ that is not positive and finite leaves the
// line empty rather than stale.
void QStandardCurveSeries::drawLloqLineOnChart(QChart *chart)
{
    m_lloqLine->clear();
    const double lloq = m_standardCurve.lloq();
    if (!chart || !(lloq > 0) || !std::isfinite(lloq))
        return;
    const QList<QAbstractAxis *> vertical = chart->axes(Qt::Vertical);
    QAbstractAxis *axis = vertical.isEmpty() ? nullptr : vertical.last();
    double minimum = 0;
    double maximum = 0;
    // The line runs vertically at x = LLoQ across the current vertical range: an LLoQ of 0.5 on an
    // axis from 10 to 100000 gives the points (0.5, 10) and (0.5, 100000).
    if (auto *logAxis = qobject_cast<QLogValueAxis *>(axis)) {
        minimum = logAxis->min();
        maximum = logAxis->max();
    } else if (auto *valueAxis = qobject_cast<QValueAxis *>(axis)) {
        minimum = valueAxis->min();
        maximum = valueAxis->max();
    } else {
        qWarning() << "Can't draw LLoQ line due to unknown axis type";
        return;
    }
    m_lloqLine->append(lloq, minimum);
    m_lloqLine->append(lloq, maximum);
    QPen pen(Qt::DashLine);
    pen.setColor(m_curveLine->color());
    m_lloqLine->setPen(pen);
    // The line joins the chart only once; later calls only move its two points. Attaching it to
    // axes is left to the chart.
    if (!chart->series().contains(m_lloqLine)) {
        chart->addSeries(m_lloqLine);
        hideLegendMarker(chart, m_lloqLine);
    }
}

// Only the normal and outlier series are searched. Each point is mapped to a position through its
// own series' axes, rounded, and tested against the rectangle; the signal fires once, after all
// groups.
void QStandardCurveSeries::selectPoints(const QRect &rect)
{
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries)) {
        for (WellSeries *series : {group->normalSeries(), group->outlierSeries()}) {
            QChart *chart = series->chart();
            if (!chart)
                continue;
            // A copy: selecting moves points out of the series walked.
            const QList<QPointF> candidates = series->points();
            for (const QPointF &point : candidates) {
                if (rect.contains(roundedPosition(chart->mapToPosition(point, series))))
                    group->selectPoint(point, false);
            }
        }
    }
    emit selectedPointsChanged();
}

// Every group is asked to select the point, and the signal fires even when none holds it.
void QStandardCurveSeries::selectPoint(const QPointF &point)
{
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        group->selectPoint(point, true);
    emit selectedPointsChanged();
}

void QStandardCurveSeries::clearSelection()
{
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        group->clearSelection();
    emit selectedPointsChanged();
}

// The connection from addToChart is from SampleGroupSeries::clicked, so sender() is the group.
// Because the connection is queued, Ctrl is read when the slot runs: held, it toggles the point;
// otherwise the point is selected.
void QStandardCurveSeries::clickedForSelect(const QPointF &point)
{
    if (auto *group = qobject_cast<SampleGroupSeries *>(sender())) {
        if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
            group->toggleSelect(point);
        else
            group->selectPoint(point, true);
    }
    emit selectedPointsChanged();
}

QList<QPointF> QStandardCurveSeries::selectedPoints() const
{
    QList<QPointF> result;
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        result += group->selectedPoints();
    return result;
}

QList<CWellLocation> QStandardCurveSeries::selectedWells() const
{
    QList<CWellLocation> result;
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        result += group->selectedLocationsVector();
    return result;
}

// The fitted curve's points are included, so axes framed on this list take in the curve as well as
// the wells.
QList<QPointF> QStandardCurveSeries::points() const
{
    QList<QPointF> result;
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        result += group->points();
    result += m_curveLine->points();
    return result;
}

// Only well series count: a curve with a fitted line but no wells counts as empty.
bool QStandardCurveSeries::isEmpty() const
{
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries)) {
        for (WellSeries *series : group->allSeries()) {
            if (series->count() > 0)
                return false;
        }
    }
    return true;
}

// Only the curve line is recoloured now; the LLoQ line copies the line's colour each time it is
// drawn.
void QStandardCurveSeries::setColor(const QColor &color)
{
    m_color = color;
    m_curveLine->setColor(color);
}

void QStandardCurveSeries::setSampleGroupColor(const QString &name, const QColor &color)
{
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries)) {
        if (group->name() == name)
            group->setColor(color);
    }
}

void QStandardCurveSeries::setVisible(bool visible)
{
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        group->setVisible(visible);
    m_lloqLine->setVisible(visible);
    m_curveLine->setVisible(visible);
}

// The plain-text form; chartLegendString passes the group name through OutsideText::forChart for
// the chart's rich-text legend.
QString QStandardCurveSeries::legendString() const
{
    return m_standardGroupName + QStringLiteral(" (") + CCurveFit::curveFitEnumToString(m_fit) + QLatin1Char(')');
}

// The legend entry as the chart renders it: as rich text.
QString QStandardCurveSeries::chartLegendString() const
{
    return OutsideText::forChart(m_standardGroupName) + QStringLiteral(" (")
           + CCurveFit::curveFitEnumToString(m_fit) + QLatin1Char(')');
}

// Decimals come from the user configuration when the test has one, else 3; an invalid value gives
// m_notAvailable instead of a number.
QString QStandardCurveSeries::figure(double value, bool valid, const QLocale &locale) const
{
    if (!valid)
        return m_notAvailable;
    const int decimals = m_test && m_test->userConfigurationFile() ? m_test->userConfigurationFile()->decimalPlaces()
                                                                    : 3;
    return locale.toString(value, m_format, decimals);
}

QString QStandardCurveSeries::lodString(const QLocale &locale) const
{
    // A negative LoD counts as unavailable; zero is still shown as a figure.
    return figure(lod(), lod() >= 0, locale);
}

QString QStandardCurveSeries::lloqString(const QLocale &locale) const
{
    return figure(lloq(), lloq() >= 0, locale);
}

QString QStandardCurveSeries::slopeString(const QLocale &locale) const
{
    return figure(slope(), hasValidSlope(), locale);
}

QString QStandardCurveSeries::rSquaredString(const QLocale &locale) const
{
    // R squared is always treated as valid and formatted.
    return figure(rSquared(), true, locale);
}

// The labels pair by position with parametersStringList: a cubic spline has three labels for three
// bracketed groups, a linear fit two, the 5PL fits five, and any other fit four.
QList<QString> QStandardCurveSeries::parameterLabelsStringList() const
{
    switch (m_fit) {
    case CCurveFit::CubicSpline:
        return {QStringLiteral("kx"), QStringLiteral("ky"), QStringLiteral("kyp")};
    case CCurveFit::Linear:
        return {QStringLiteral("m"), QStringLiteral("b")};
    case CCurveFit::FivePL:
    case CCurveFit::TwoComponent5PL:
    case CCurveFit::Robust5PL:
        return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("G")};
    default:
        return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    }
}

// With too few parameters the list is empty, and the callout shows each label with an empty value.
QList<QString> QStandardCurveSeries::parametersStringList(const QLocale &locale) const
{
    Q_UNUSED(locale)
    // Two decimals whatever the locale or the user's setting: the callout's
    // parameter block is fixed-width reading.
    const auto text = [](double value) { return QString::number(value, 'f', 2); };
    const QList<double> p = params();
    QList<QString> result;
    // A linear fit shows the last parameter as m and the first as b: parameters {1.5, 0.2} give m
    // 0.20 and b 1.50.
    if (m_fit == CCurveFit::Linear) {
        if (p.size() >= 2)
            result << text(p.last()) << text(p.first());
    } else if (m_fit == CCurveFit::CubicSpline) {
        // A spline needs at least 13 values: the groups start at 1, 5 and 9, covering indices 1 to
        // 12, and index 0 is not shown.
        if (p.size() > 12) {
            for (int start = 1; start <= 9; start += 4) {
                result << QStringLiteral("(%1 %2 %3 %4)")
                              .arg(p.at(start), 0, 'f', 2)
                              .arg(p.at(start + 1), 0, 'f', 2)
                              .arg(p.at(start + 2), 0, 'f', 2)
                              .arg(p.at(start + 3), 0, 'f', 2);
            }
        }
    } else if (p.size() > 3) {
        for (int i = 0; i < 4; ++i)
            result << text(p.at(i));
        const bool fivePL = m_fit == CCurveFit::FivePL || m_fit == CCurveFit::TwoComponent5PL
                            || m_fit == CCurveFit::Robust5PL;
        if (fivePL && p.size() > 4)
            result << text(p.at(4));
    }
    return result;
}

// The C locale gives every figure a dot as decimal mark whatever the user's locale. The empty
// string puts a blank line before the parameter block.
QCurvePointCallout *QStandardCurveSeries::newCalloutForCurve() const
{
    const QLocale c(QLocale::C);
    QStringList lines;
    // The callout paints plain text: cut, not escaped.
    lines << OutsideText::cut(m_standardGroupName, OutsideText::CHART_LENGTH) + QStringLiteral(" (")
                 + CCurveFit::curveFitEnumToString(m_fit) + QLatin1Char(')')
          << QStringLiteral("LoD: ") + lodString(c) << QStringLiteral("LLoQ: ") + lloqString(c)
          << QStringLiteral("Slope: ") + slopeString(c) << QStringLiteral("RSquared: ") + rSquaredString(c)
          << QString() << QStringLiteral("Curve Parameters:");
    const QList<QString> labels = parameterLabelsStringList();
    const QList<QString> values = parametersStringList(c);
    for (int i = 0; i < labels.size(); ++i)
        lines << labels.at(i) + QStringLiteral(": ") + values.value(i);
    auto *callout = new QCurvePointCallout;
    callout->setText(lines.join(QLatin1Char('\n')));
    return callout;
}

// Leaving the line only hides the callout. Entering always builds a new one, so its figures are
// current, and skips it when the line is no longer on a chart.
void QStandardCurveSeries::onHover(const QPointF &point, bool entered)
{
    auto *line = qobject_cast<QLineSeries *>(sender());
    if (!line)
        return;
    if (!entered) {
        if (m_callout)
            m_callout->hide();
        return;
    }
    if (m_callout) {
        m_callout->hide();
        delete m_callout;
        m_callout = nullptr;
    }
    if (!line->chart())
        return;
    m_callout = newCalloutForCurve();
    placeCallout(m_callout, line, point);
}

// Callouts are hidden, not deleted; the curve's own is replaced on the next hover.
void QStandardCurveSeries::hideCallouts()
{
    if (m_callout)
        m_callout->hide();
    for (SampleGroupSeries *group : std::as_const(m_sampleGroupSeries))
        group->hideCallouts();
}

double QStandardCurveSeries::lod() const
{
    return m_standardCurve.lod();
}

double QStandardCurveSeries::lloq() const
{
    return m_standardCurve.lloq();
}

double QStandardCurveSeries::slope() const
{
    return m_standardCurve.slope();
}

bool QStandardCurveSeries::hasValidSlope() const
{
    return m_standardCurve.hasValidSlope();
}

double QStandardCurveSeries::rSquared() const
{
    return m_standardCurve.rSquared();
}

QList<double> QStandardCurveSeries::params() const
{
    return m_standardCurve.params();
}

CCurveFit::FitOption QStandardCurveSeries::fit() const
{
    return m_fit;
}

QColor QStandardCurveSeries::color() const
{
    return m_color;
}

QString QStandardCurveSeries::standardGroupName() const
{
    return m_standardGroupName;
}

QString QStandardCurveSeries::analyteName() const
{
    return m_analyteName;
}

int QStandardCurveSeries::analyteId() const
{
    return m_analyteId;
}

QList<QString> QStandardCurveSeries::sampleGroupNames() const
{
    return m_sampleGroups;
}

QLineSeries *QStandardCurveSeries::curveLine() const
{
    return m_curveLine;
}

QLineSeries *QStandardCurveSeries::lloqLine() const
{
    return m_lloqLine;
}

QList<SampleGroupSeries *> QStandardCurveSeries::sampleGroupSeries() const
{
    return m_sampleGroupSeries;
}

// The reference stays valid only while this object lives.
const StandardCurve &QStandardCurveSeries::standardCurve() const
{
    return m_standardCurve;
}

QCurvePointCallout *QStandardCurveSeries::callout() const
{
    return m_callout;
}
