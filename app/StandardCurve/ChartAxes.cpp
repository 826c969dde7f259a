#include "ChartAxes.h"

#include <QChart>
#include <QLogValueAxis>

namespace ChartAxes {

namespace {

QLogValueAxis *addLogAxis(QChart &chart, Qt::Alignment alignment)
{
    auto *axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setLabelFormat(QStringLiteral("%g"));
    chart.addAxis(axis, alignment);
    return axis;
}

} // namespace

LogPair logPair(QChart &chart)
{
    const QList<QAbstractAxis *> all = chart.axes();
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
        chart.removeAxis(axis);
        delete axis;
    }
}

} // namespace ChartAxes
