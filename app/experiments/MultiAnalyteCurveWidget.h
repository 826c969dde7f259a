#pragma once

#include "CCurveFit.h"
#include "QStandardCurveChart.h"

#include <QColor>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class CTest;
class QChart;
class QXYSeries;

namespace Ui {
class MultiAnalyteCurveWidget;
}

// The standard curves of one experiment as a grid of small charts, one per
// analyte, two to a row, lines only. Owned by the experiment's analysis
// page, which fills it analyte by analyte and clears and refills it when
// the curves change. A chart keeps its cell for the life of the widget.
class MultiAnalyteCurveWidget : public QWidget
{
    Q_OBJECT

public:
    static const int LOG_BASE = 10;
    static const int RANGE_DIVISOR = 3;
    static const int MINIMUM_ROW_HEIGHT = 300;
    // Below this a chart cuts its tick labels; a narrower grid scrolls.
    static const int MINIMUM_CHART_WIDTH = 300;

    MultiAnalyteCurveWidget(int experimentId, QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~MultiAnalyteCurveWidget() override;

    // Draws the fitted curve of the standard group into the analyte's
    // chart, making the chart in the next free cell when it has none.
    void addCurve(const QString &group, const CCurveFit::FitOption &fit, const QColor &color, int analyteId);
    // Empties every chart; charts, titles, axes and cells stay.
    void clear();
    // Empties the chart of the analyte, if it has one.
    void removeSeries(int analyteId);

    // The steps of drawing a curve, in the chart at the cell (column, row).
    void createCurve(const QString &group, const CCurveFit::FitOption &fit, const QColor &color, int analyteId,
                     int column, int row);
    // Replaces the chart's axes: the chart's own linear axes for a straight
    // line, else logarithmic axes on the bounds, every series stripped of
    // the points a logarithmic axis cannot show. Bounds a logarithmic axis
    // cannot take (none positive, lower above upper) become 1 .. 10, and
    // the bounds stay within those of ChartAxes.
    void createAxes(QChart *chart, const CCurveFit::FitOption &fit, double lowerX, double lowerY, double upperX,
                    double upperY, const QString &units);
    // Over every point of every series of the chart: the largest x, the
    // largest y below the curves' ceiling, the smallest positive x and y,
    // as the standard-curve chart frames them.
    QStandardCurveChart::Extremes calculateNonzeroMinMax(const QChart *chart) const;
    void removeZeroAndNegativeValues(QXYSeries *series) const;

public slots:
    // Draws the curve into the chart of an analyte that has one; an
    // analyte without a chart is left alone.
    void updateCurve(const QString &group, const CCurveFit::FitOption &fit, const QColor &color, int analyteId);

private:
    QChart *chartAt(int column, int row) const;
    QChart *makeChart(int analyteId, int column, int row);

    QSharedPointer<CTest> m_test;
    int m_experimentId = -1;
    int m_nextRow = 0;
    int m_nextColumn = 0;
    QSet<int> m_chartedAnalytes;
    QMap<int, QPair<int, int>> m_chartPositions;
    Ui::MultiAnalyteCurveWidget *m_ui = nullptr;
};
