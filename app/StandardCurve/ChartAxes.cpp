/*
 * Handles the log-log axes of the standard-curve chart. logPair reuses a base-10 bottom/left pair
 * when the chart already has exactly that, and otherwise replaces every axis through removeAll.
 * framedSpan picks, from the values inside LOWEST to HIGHEST, the run with the most values that
 * spans at most MAX_DECADES decades. frame turns a minimum and maximum into a nonempty range
 * within those bounds. canShow tests whether a plot area would map to values the chart's axes can
 * hold.
 */
#include "ChartAxes.h"

#include <QChart>
#include <QLogValueAxis>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace ChartAxes {

namespace {

QLogValueAxis *addLogAxis(QChart &chart, Qt::Alignment alignment)
{
    auto *axis = new QLogValueAxis;
    axis->setBase(10);
    // The %g format keeps labels short over several decades.
    axis->setLabelFormat(QStringLiteral("%g"));
    chart.addAxis(axis, alignment);
    return axis;
}

} // namespace

LogPair logPair(QChart &chart)
{
    const QList<QAbstractAxis *> all = chart.axes();
    // Anything other than exactly two base-10 log axes at the bottom and left is rebuilt from
    // scratch.
    if (all.size() == 2) {
        auto *x = qobject_cast<QLogValueAxis *>(chart.axes(Qt::Horizontal).value(0));
        auto *y = qobject_cast<QLogValueAxis *>(chart.axes(Qt::Vertical).value(0));
        if (x && y && x->alignment() == Qt::AlignBottom && y->alignment() == Qt::AlignLeft && x->base() == 10
            && y->base() == 10)
            return {x, y};
    }
    removeAll(chart);
    LogPair pair;
    pair.x = addLogAxis(chart, Qt::AlignBottom);
    pair.y = addLogAxis(chart, Qt::AlignLeft);
    return pair;
}

void removeAll(QChart &chart)
{
    const QList<QAbstractAxis *> old = chart.axes();
    for (QAbstractAxis *axis : old) {
        // Hiding reaches every piece of the axis's drawing now; taking the
        // axis off only hides the part that holds them.
        axis->setVisible(false);
        // After removeAxis the chart no longer owns the axis, so it is deleted here.
        chart.removeAxis(axis);
        delete axis;
    }
}

Span framedSpan(QList<double> values)
{
    // Written so that NaN does not count either.
    values.removeIf([](double value) { return !(value >= LOWEST && value <= HIGHEST); });
    Span span;
    if (values.isEmpty())
        return span;
    std::sort(values.begin(), values.end());
    QList<double> decades;
    decades.reserve(values.size());
    for (double value : std::as_const(values))
        decades.append(std::log10(value));
    qsizetype first = 0;
    qsizetype last = 0;
    qsizetype end = 0;
    for (qsizetype start = 0; start < decades.size(); ++start) {
        // A two-pointer sliding window: end never moves back, so the search is linear after the
        // sort.
        end = std::max(end, start);
        while (end + 1 < decades.size() && decades.at(end + 1) - decades.at(start) <= MAX_DECADES)
            ++end;
        // The strict comparison keeps the lowest run when two runs hold the same number of values.
        if (end - start > last - first) {
            first = start;
            last = end;
        }
    }
    // The span's bounds are actual data values, not whole-decade edges.
    span.lowest = values.at(first);
    span.highest = values.at(last);
    span.empty = false;
    return span;
}

void frame(double &minimum, double &maximum)
{
    // NaN, infinite, non-positive or reversed inputs all fall back to the range 1 to 10.
    const bool usable = std::isfinite(minimum) && std::isfinite(maximum) && minimum > 0 && maximum > 0
                        && minimum <= maximum;
    if (!usable) {
        minimum = 1;
        maximum = 10;
        return;
    }
    // A single value is widened by one decade on each side, so 5 and 5 become 0.5 and 50.
    if (minimum == maximum) {
        minimum /= 10;
        maximum *= 10;
    }
    minimum = std::clamp(minimum, LOWEST, HIGHEST);
    maximum = std::clamp(maximum, LOWEST, HIGHEST);
    if (minimum < maximum)
        return;
    // Both beyond the same bound: the decade inside it.
    if (maximum >= HIGHEST) {
        minimum = HIGHEST / 10;
        maximum = HIGHEST;
    } else {
        minimum = LOWEST;
        maximum = LOWEST * 10;
    }
}

bool canShow(QChart &chart, const QRectF &area)
{
    // The bottom-left pixel maps to the low values, because pixel y grows downwards.
    const QPointF low = chart.mapToValue(area.bottomLeft());
    const QPointF high = chart.mapToValue(area.topRight());
    const auto fits = [](const QAbstractAxis *axis, double from, double to) {
        // A log axis needs increasing values within its bounds, while any other axis only needs
        // finite values.
        if (qobject_cast<const QLogValueAxis *>(axis))
            return from >= LOWEST && to <= HIGHEST && from < to;
        return std::isfinite(from) && std::isfinite(to);
    };
    return fits(chart.axes(Qt::Horizontal).value(0), low.x(), high.x())
           && fits(chart.axes(Qt::Vertical).value(0), low.y(), high.y());
}

} // namespace ChartAxes
