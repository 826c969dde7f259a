#pragma once

class QChart;
class QLogValueAxis;

// The axes of the curve charts, replaced without leaving pieces behind. Qt
// Charts deletes the drawing of an axis taken off a chart only when control
// returns to the event loop that was running when it was taken off; an axis
// replaced while a page first shows (in the show event, before the
// program's event loop) keeps its lines, labels and title on the plot for
// as long as that loop runs. So a chart keeps its pair of log axes from one
// rebuild to the next, and an axis that does go is hidden first.
namespace ChartAxes {

struct LogPair
{
    QLogValueAxis *x = nullptr;
    QLogValueAxis *y = nullptr;
};

// The chart's base-10 log axes (x at the bottom, y at the left) when it has
// just that pair; otherwise its axes are removed (removeAll) and a new pair
// with the label format "%g" is added. Kept axes keep their range, title and
// series until the caller sets them again.
LogPair logPair(QChart &chart);

// Takes every axis off the chart and deletes it, its drawing hidden at once.
void removeAll(QChart &chart);

} // namespace ChartAxes
