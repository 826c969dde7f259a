/*
 * Lays out one chart per analyte in a two-column grid, filling the left cell, then the right, then
 * the next row, and remembers each analyte's cell so later curves for it land on the same chart.
 * Each curve is a line series of the standard-curve points the plate list gives for the group, fit
 * and analyte, coloured after it joins the chart. A linear fit gets the chart's default axes; any
 * other fit gets a log pair from ChartAxes, with points at or below zero dropped and the ranges
 * set after attaching. Charts stay in the grid once made: clear and removeSeries only empty them
 * of series.
 */
#include "MultiAnalyteCurveWidget.h"
#include "ui_MultiAnalyteCurveWidget.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ChartAxes.h"
#include "OutsideText.h"
#include "QStandardCurveSeries.h"
#include "StandardCurve.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>

MultiAnalyteCurveWidget::MultiAnalyteCurveWidget(int experimentId, QSharedPointer<CTest> test, QWidget *parent)
    : QWidget(parent)
    , m_test(std::move(test))
    , m_experimentId(experimentId)
    , m_ui(new Ui::MultiAnalyteCurveWidget)
{
    m_ui->setupUi(this);
    // The two columns share the width equally, whatever sizes the charts
    // had before (a chart view's preferred size is the size it last had).
    m_ui->gridLayout->setColumnStretch(0, 1);
    m_ui->gridLayout->setColumnStretch(1, 1);
}

MultiAnalyteCurveWidget::~MultiAnalyteCurveWidget()
{
    delete m_ui;
}

void MultiAnalyteCurveWidget::addCurve(const QString &group, const CCurveFit::FitOption &fit, const QColor &color,
                                       int analyteId)
{
    // An analyte already charted draws on its own cell again, and the grid cursor does not move.
    if (m_chartedAnalytes.contains(analyteId)) {
        const QPair<int, int> cell = m_chartPositions.value(analyteId);
        createCurve(group, fit, color, analyteId, cell.first, cell.second);
        return;
    }
    // The cursor walks left, right, down: the first three new analytes take (0,0), (1,0) and (0,1)
    // as (column, row).
    createCurve(group, fit, color, analyteId, m_nextColumn, m_nextRow);
    // The cursor moves even when createCurve draws nothing, since makeChart has already taken the
    // cell.
    if (m_nextColumn == 0) {
        m_nextColumn = 1;
    } else {
        m_nextColumn = 0;
        ++m_nextRow;
    }
}

void MultiAnalyteCurveWidget::updateCurve(const QString &group, const CCurveFit::FitOption &fit, const QColor &color,
                                          int analyteId)
{
    // Unlike addCurve, an unknown analyte is ignored and no chart is made.
    if (!m_chartedAnalytes.contains(analyteId))
        return;
    const QPair<int, int> cell = m_chartPositions.value(analyteId);
    createCurve(group, fit, color, analyteId, cell.first, cell.second);
}

void MultiAnalyteCurveWidget::clear()
{
    // Positions are kept, so a later curve for the same analyte reuses its emptied chart.
    for (const QPair<int, int> &cell : std::as_const(m_chartPositions)) {
        if (QChart *chart = chartAt(cell.first, cell.second))
            chart->removeAllSeries();
    }
}

void MultiAnalyteCurveWidget::removeSeries(int analyteId)
{
    if (!m_chartedAnalytes.contains(analyteId))
        return;
    const QPair<int, int> cell = m_chartPositions.value(analyteId);
    if (QChart *chart = chartAt(cell.first, cell.second))
        chart->removeAllSeries();
}

QChart *MultiAnalyteCurveWidget::chartAt(int column, int row) const
{
    // The layout takes the row first, while this method takes the column first.
    QLayoutItem *item = m_ui->gridLayout->itemAtPosition(row, column);
    auto *view = item ? qobject_cast<QChartView *>(item->widget()) : nullptr;
    return view ? view->chart() : nullptr;
}

QChart *MultiAnalyteCurveWidget::makeChart(int analyteId, int column, int row)
{
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    // The theme goes first: it restyles every series already on the chart.
    if (m_test && m_test->userConfigurationFile() && m_test->userConfigurationFile()->darkMode())
        chart->setTheme(QChart::ChartThemeDark);
    auto *view = new QChartView(chart, m_ui->m_gridLayout);
    view->setRenderHint(QPainter::Antialiasing);
    view->setRenderHint(QPainter::SmoothPixmapTransform);
    // Ignored lets the column stretches set the width instead of the view's size hint; the minimum
    // width still holds.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    view->setMinimumWidth(MINIMUM_CHART_WIDTH);
    m_ui->gridLayout->setRowMinimumHeight(row, MINIMUM_ROW_HEIGHT);
    m_ui->gridLayout->addWidget(view, row, column);
    m_chartPositions.insert(analyteId, qMakePair(column, row));
    m_chartedAnalytes.insert(analyteId);
    return chart;
}

void MultiAnalyteCurveWidget::createCurve(const QString &group, const CCurveFit::FitOption &fit, const QColor &color,
                                          int analyteId, int column, int row)
{
    // The new line joins whatever series that chart already holds.
    QChart *chart = m_chartedAnalytes.contains(analyteId) ? chartAt(column, row) : makeChart(analyteId, column, row);
    if (!chart || !m_test)
        return;
    // An analyte not in the list leaves the title and the units empty.
    const CAnalyteData *analyte = m_test->analyteList()->find(analyteId);
    const QString units = analyte ? analyte->units() : QString();
    chart->setTitle(analyte ? OutsideText::forChart(analyte->name()) : QString());

    const QList<QPointF> points = m_test->plateList()->standardCurve(group, fit, analyteId).curvePoints();
    // With no points the chart keeps its new title but its earlier series and axes stay as they
    // were.
    if (points.isEmpty())
        return;
    auto *line = new QLineSeries;
    line->append(points);
    chart->addSeries(line);
    // After adding: the chart's theme would colour the series otherwise.
    line->setColor(color);

    // The extremes cover every series on the chart, not only the new line.
    const QStandardCurveChart::Extremes extremes = calculateNonzeroMinMax(chart);
    // The integer quotient, as the charts elsewhere widen their ranges.
    const int widening = LOG_BASE / RANGE_DIVISOR;
    // Only the y range is widened, divided below and multiplied above; the x range is the data's
    // own.
    createAxes(chart, fit, extremes.minX, extremes.minY / widening, extremes.maxX, extremes.maxY * widening, units);
}

void MultiAnalyteCurveWidget::createAxes(QChart *chart, const CCurveFit::FitOption &fit, double lowerX, double lowerY,
                                         double upperX, double upperY, const QString &units)
{
    if (!chart)
        return;
    // Linear: every axis goes and default axes are made for all of the chart's series.
    if (fit == CCurveFit::Linear) {
        ChartAxes::removeAll(*chart);
        chart->createDefaultAxes();
    } else {
        ChartAxes::frame(lowerX, upperX);
        ChartAxes::frame(lowerY, upperY);
        // The chart's pair from its last curve when there is one.
        const ChartAxes::LogPair pair = ChartAxes::logPair(*chart);
        QLogValueAxis *xAxis = pair.x;
        QLogValueAxis *yAxis = pair.y;
        const QList<QAbstractSeries *> all = chart->series();
        for (QAbstractSeries *each : all) {
            if (auto *xy = qobject_cast<QXYSeries *>(each)) {
                // A log axis cannot show zero or negative values, so each series is trimmed before
                // it is attached.
                removeZeroAndNegativeValues(xy);
                const QList<QAbstractAxis *> attached = xy->attachedAxes();
                // Attaching only what is missing keeps a series from being bound to the same axis
                // twice.
                if (!attached.contains(xAxis))
                    xy->attachAxis(xAxis);
                if (!attached.contains(yAxis))
                    xy->attachAxis(yAxis);
            }
        }
        // Attaching widens an axis to each series' extent: the range is set last.
        xAxis->setRange(lowerX, upperX);
        yAxis->setRange(lowerY, upperY);
    }

    // The last axis in each direction takes the title, which covers both the default axes and the
    // log pair.
    const QList<QAbstractAxis *> vertical = chart->axes(Qt::Vertical);
    if (!vertical.isEmpty())
        vertical.last()->setTitleText(m_test ? OutsideText::forChart(m_test->responseLabel()) : QString());
    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    if (!horizontal.isEmpty())
        horizontal.last()->setTitleText(
            OutsideText::forChart(QStringLiteral("Concentration (") + units + QLatin1Char(')')));
}

QStandardCurveChart::Extremes MultiAnalyteCurveWidget::calculateNonzeroMinMax(const QChart *chart) const
{
    QList<QPointF> points;
    if (chart) {
        const QList<QAbstractSeries *> all = chart->series();
        for (QAbstractSeries *each : all) {
            if (auto *xy = qobject_cast<QXYSeries *>(each))
                points += xy->points();
        }
    }
    // A null chart passes an empty list to the shared calculation.
    return QStandardCurveChart::calculateNonzeroMinMax(points);
}

void MultiAnalyteCurveWidget::removeZeroAndNegativeValues(QXYSeries *series) const
{
    if (!series)
        return;
    QList<QPointF> kept = series->points();
    const qsizetype before = kept.size();
    // For example (0, 3) and (2, -1) are dropped and (2, 5) is kept.
    kept.removeIf([](const QPointF &point) { return point.x() <= 0 || point.y() <= 0; });
    // Replaced only when something was dropped, so untouched series are left as they are.
    if (kept.size() != before)
        series->replace(kept);
}
