#include "QStandardCurveChart.h"

#include "CCurveFit.h"
#include "ChartAxes.h"
#include "OutsideText.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"

#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QXYSeries>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Qt Charts does not draw a marker that sits exactly on the plot area's
// edge, which would hide the highest standard: the x range gets 2 % of its
// decades as a margin on either side (counted in logarithms, so that no
// quotient of the bounds overflows).
void addMargin(double &minimum, double &maximum)
{
    const double factor = std::pow(10.0, 0.02 * (std::log10(maximum) - std::log10(minimum)));
    minimum /= factor;
    maximum *= factor;
}

} // namespace

QStandardCurveChart::QStandardCurveChart(QGraphicsItem *parent, Qt::WindowFlags flags)
    : QChart(parent, flags)
{
    legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    legend()->setShowToolTips(true);
}

QStandardCurveChart::~QStandardCurveChart()
{
    removeAllSeries();
}

void QStandardCurveChart::watchStandardCurveModel(QStandardCurveTreeModel *model)
{
    m_model = model;
    populateFromModel();
    if (model)
        connect(model, &QStandardCurveTreeModel::curvesChanged, this, &QStandardCurveChart::onCurvesChanged);
}

void QStandardCurveChart::onCurvesChanged()
{
    populateFromModel();
}

QStandardCurveTreeModel *QStandardCurveChart::model() const
{
    return m_model;
}

QList<QSharedPointer<QStandardCurveSeries>> QStandardCurveChart::curves() const
{
    return m_curves;
}

QList<QPointF> QStandardCurveChart::selectedPoints() const
{
    QList<QPointF> result;
    for (const auto &curve : m_curves)
        result += curve->selectedPoints();
    return result;
}

bool QStandardCurveChart::hasPoints() const
{
    for (const auto &curve : m_curves) {
        if (!curve->isEmpty())
            return true;
    }
    return false;
}

QString QStandardCurveChart::xAxisName() const
{
    return QStringLiteral("Concentration (") + m_units + QLatin1Char(')');
}

QString QStandardCurveChart::units() const
{
    return m_units;
}

bool QStandardCurveChart::drawLLoQLine() const
{
    return m_drawLLoQLine;
}

void QStandardCurveChart::setDrawLLoQLine(bool draw)
{
    m_drawLLoQLine = draw;
}

void QStandardCurveChart::select(const QRect &rect)
{
    for (const auto &curve : m_curves)
        curve->selectPoints(rect);
}

void QStandardCurveChart::clearSelection()
{
    for (const auto &curve : m_curves)
        curve->clearSelection();
}

void QStandardCurveChart::addStandardCurve(QSharedPointer<QStandardCurveSeries> standardCurve)
{
    if (!standardCurve)
        return;
    m_curves.append(standardCurve);
    standardCurve->addToChart(this);
    createDefaultAxes();
    emit standardCurveAdded(standardCurve);
}

void QStandardCurveChart::removeCurve(QSharedPointer<QStandardCurveSeries> standardCurve)
{
    if (!standardCurve)
        return;
    standardCurve->removeFromChart(this);
    m_curves.removeOne(standardCurve);
    createDefaultAxes();
}

QList<QSharedPointer<QStandardCurveSeries>> QStandardCurveChart::populateFromModel()
{
    hideCallouts();
    removeAllSeries();
    QList<QSharedPointer<QStandardCurveSeries>> added;
    QStandardCurveTreeModel *model = m_model;
    if (!model)
        return added;
    setUnits(model->units());
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (model->visible(row))
            added << QStandardCurveSeries::forModelRow(*model, row);
    }
    // The axes span every curve: made for all of them at once, not again for
    // each curve added. LLoQ lines join the chart as the axes are made; on
    // linear axes a second pass takes them in.
    for (const auto &curve : std::as_const(added)) {
        if (!curve)
            continue;
        m_curves.append(curve);
        curve->addToChart(this);
    }
    createDefaultAxes();
    const bool unattachedLine = std::any_of(m_curves.cbegin(), m_curves.cend(), [this](const auto &curve) {
        QLineSeries *line = curve->lloqLine();
        return line && line->chart() == this && line->attachedAxes().isEmpty();
    });
    if (unattachedLine)
        createDefaultAxes();
    for (const auto &curve : std::as_const(added)) {
        if (curve)
            emit standardCurveAdded(curve);
    }
    return added;
}

void QStandardCurveChart::resultsRowSelected(double signal, double concentration)
{
    for (const auto &curve : m_curves)
        curve->selectPoint(QPointF(concentration, signal));
}

void QStandardCurveChart::setUnits(const QString &units)
{
    m_units = units;
    const QList<QAbstractAxis *> horizontal = axes(Qt::Horizontal);
    if (!horizontal.isEmpty())
        horizontal.last()->setTitleText(OutsideText::forChart(xAxisName()));
}

void QStandardCurveChart::hideCallouts()
{
    for (const auto &curve : m_curves)
        curve->hideCallouts();
}

void QStandardCurveChart::removeAllSeries()
{
    for (const auto &curve : std::as_const(m_curves))
        curve->removeFromChart(this);
    m_curves.clear();
}

QStandardCurveChart::Extremes QStandardCurveChart::calculateNonzeroMinMax(const QList<QPointF> &points)
{
    // Each axis frames its own values, kept finite and short (ChartAxes).
    QList<double> xs;
    QList<double> ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const QPointF &point : points) {
        xs.append(point.x());
        if (point.y() < QStandardCurveSeries::MAX_Y)
            ys.append(point.y());
    }
    const ChartAxes::Span x = ChartAxes::framedSpan(xs);
    const ChartAxes::Span y = ChartAxes::framedSpan(ys);
    Extremes result;
    result.minX = x.empty ? std::numeric_limits<double>::max() : x.lowest;
    result.maxX = x.empty ? 0 : x.highest;
    result.minY = y.empty ? std::numeric_limits<double>::max() : y.lowest;
    result.maxY = y.empty ? 0 : y.highest;
    return result;
}

QStandardCurveChart::Extremes QStandardCurveChart::calculateNonzeroMinMax() const
{
    QList<QPointF> points;
    for (const auto &curve : m_curves)
        points += curve->points();
    return calculateNonzeroMinMax(points);
}

void QStandardCurveChart::removeZeroAndNegativeValues(QXYSeries *series)
{
    // Markers are positive by construction, so the base class's remove is
    // safe on well series too: it never touches them.
    QList<QPointF> doomed;
    const QList<QPointF> points = series->points();
    for (const QPointF &point : points) {
        if (point.x() <= 0 || point.y() <= 0)
            doomed << point;
    }
    for (const QPointF &point : std::as_const(doomed))
        series->remove(point);
}

void QStandardCurveChart::createDefaultAxes()
{
    bool linear = false;
    for (const auto &curve : std::as_const(m_curves))
        linear = linear || curve->fit() == CCurveFit::Linear;

    if (linear) {
        ChartAxes::removeAll(*this);
        QChart::createDefaultAxes();
    } else {
        // The extremes lie within the bounds, so widening them stays finite;
        // framing brings the widened range back within the bounds.
        Extremes extremes = calculateNonzeroMinMax();
        const double factor = m_logBase / m_rangeDivisor;
        double minY = extremes.minY / factor;
        double maxY = extremes.maxY * factor;
        double minX = extremes.minX;
        double maxX = extremes.maxX;
        ChartAxes::frame(minX, maxX);
        addMargin(minX, maxX);
        ChartAxes::frame(minX, maxX);
        ChartAxes::frame(minY, maxY);

        // The pair of the last rebuild when there is one. Ranged before any
        // series is attached: every attachment lays the series' markers out
        // again, so each is laid out on its final range.
        const ChartAxes::LogPair pair = ChartAxes::logPair(*this);
        QLogValueAxis *xAxis = pair.x;
        QLogValueAxis *yAxis = pair.y;
        for (QLogValueAxis *axis : {xAxis, yAxis})
            axis->setMinorTickCount(-1);
        xAxis->setRange(minX, maxX);
        yAxis->setRange(minY, maxY);
        const QList<QAbstractSeries *> all = series();
        for (QAbstractSeries *each : all) {
            if (auto *xy = qobject_cast<QXYSeries *>(each)) {
                removeZeroAndNegativeValues(xy);
                // A curve that stays on the chart is on the kept axes already.
                const QList<QAbstractAxis *> attached = xy->attachedAxes();
                if (!attached.contains(xAxis))
                    xy->attachAxis(xAxis);
                if (!attached.contains(yAxis))
                    xy->attachAxis(yAxis);
            }
        }
        // Attaching may widen an axis to a series' own extent: the range
        // is the chart's.
        xAxis->setRange(minX, maxX);
        yAxis->setRange(minY, maxY);
    }

    const QList<QAbstractAxis *> vertical = axes(Qt::Vertical);
    if (!vertical.isEmpty())
        vertical.last()->setTitleText(m_model ? OutsideText::forChart(m_model->responseLabel()) : QString());
    const QList<QAbstractAxis *> horizontal = axes(Qt::Horizontal);
    if (!horizontal.isEmpty())
        horizontal.last()->setTitleText(OutsideText::forChart(xAxisName()));

    if (m_drawLLoQLine) {
        for (const auto &curve : std::as_const(m_curves))
            curve->drawLloqLineOnChart(this);
        // A line that joined the chart just now goes on the log axes made
        // above, on their range.
        const QList<QAbstractAxis *> horizontalAxes = axes(Qt::Horizontal);
        const QList<QAbstractAxis *> verticalAxes = axes(Qt::Vertical);
        auto *xAxis = qobject_cast<QLogValueAxis *>(horizontalAxes.value(0));
        auto *yAxis = qobject_cast<QLogValueAxis *>(verticalAxes.value(0));
        if (!linear && xAxis && yAxis) {
            const double minX = xAxis->min();
            const double maxX = xAxis->max();
            const double minY = yAxis->min();
            const double maxY = yAxis->max();
            bool attached = false;
            for (const auto &curve : std::as_const(m_curves)) {
                QLineSeries *line = curve->lloqLine();
                if (line && line->chart() == this && line->attachedAxes().isEmpty()) {
                    line->attachAxis(xAxis);
                    line->attachAxis(yAxis);
                    attached = true;
                }
            }
            if (attached) {
                xAxis->setRange(minX, maxX);
                yAxis->setRange(minY, maxY);
            }
        }
    }
}
