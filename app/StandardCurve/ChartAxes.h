#pragma once

#include <QList>

class QChart;
class QLogValueAxis;
class QRectF;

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

// What a logarithmic axis of these charts spans, whatever the data hold. Qt
// Charts' log axis recurses without end on an infinite range, and draws a
// label and eight minor lines for every decade it spans. So:
// - only values from LOWEST to HIGHEST count: eight decades inside what a
//   double holds either way, room enough for the widened y range, the x
//   margin, zooming and scrolling to stay finite;
// - the values an axis frames lie within MAX_DECADES of each other, room
//   for any assay's concentrations with extrapolated estimates and for
//   responses up to QStandardCurveSeries::MAX_Y: values spread wider get
//   the MAX_DECADES that hold the most of them, the lowest of equals, and
//   the rest lie off the chart, as responses from MAX_Y up do.
constexpr double LOWEST = 1e-300;
constexpr double HIGHEST = 1e300;
constexpr double MAX_DECADES = 30;

// The smallest and the largest of the values framed by the rules above;
// empty when no value counts (none finite, positive and within bounds).
struct Span
{
    double lowest = 0;
    double highest = 0;
    bool empty = true;
};
Span framedSpan(QList<double> values);

// Makes [minimum, maximum] a range a log axis takes: within LOWEST and
// HIGHEST, 0 < minimum < maximum. A range without a usable value (not
// finite, not positive, minimum above maximum) spans 1 to 10; a single
// value gets a decade either side.
void frame(double &minimum, double &maximum);

// Whether the chart's axes stay finite with the plot area moved onto area
// (chart coordinates): log axes within LOWEST and HIGHEST.
bool canShow(QChart &chart, const QRectF &area);

} // namespace ChartAxes
