#pragma once

// Complete for the meta-object of the curve signal and slots.
#include "QStandardCurveSeries.h"

#include <QChart>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QString>

class QStandardCurveTreeModel;
class QXYSeries;

// The fitted standard curves of one experiment and analyte with their wells,
// on base-10 logarithmic axes (value axes when a curve is a straight line).
// Decides nothing itself: it watches a curve tree model and rebuilds every
// curve from the model's ticked rows whenever the model reports a change,
// before the report returns. Shares its curves; their series belong to the
// chart while on it.
class QStandardCurveChart : public QChart
{
    Q_OBJECT

public:
    // The extremes the axes are framed on: largest and smallest positive x
    // and y, y below QStandardCurveSeries::MAX_Y, each within the bounds and
    // the span of ChartAxes. Without such a value the largest is 0 and the
    // smallest the largest double.
    struct Extremes
    {
        double maxX = 0;
        double maxY = 0;
        double minX = 0;
        double minY = 0;
    };

    explicit QStandardCurveChart(QGraphicsItem *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QStandardCurveChart() override;

    void watchStandardCurveModel(QStandardCurveTreeModel *model);
    QStandardCurveTreeModel *model() const;
    QList<QSharedPointer<QStandardCurveSeries>> curves() const;
    QList<QPointF> selectedPoints() const;
    bool hasPoints() const;
    QString xAxisName() const;
    QString units() const;
    bool drawLLoQLine() const;
    void setDrawLLoQLine(bool draw);
    void createDefaultAxes();
    void removeAllSeries();
    Extremes calculateNonzeroMinMax() const;
    static Extremes calculateNonzeroMinMax(const QList<QPointF> &points);

signals:
    void standardCurveAdded(QSharedPointer<QStandardCurveSeries> series);

public slots:
    void select(const QRect &rect);
    void clearSelection();
    void addStandardCurve(QSharedPointer<QStandardCurveSeries> standardCurve);
    void removeCurve(QSharedPointer<QStandardCurveSeries> standardCurve);
    QList<QSharedPointer<QStandardCurveSeries>> populateFromModel();
    void resultsRowSelected(double signal, double concentration);
    void setUnits(const QString &units);
    void hideCallouts();

private slots:
    // The one door from the model's change signal to a rebuild.
    void onCurvesChanged();

private:
    static void removeZeroAndNegativeValues(QXYSeries *series);

    double m_logBase = 10.0;
    int m_rangeDivisor = 3;
    QList<QSharedPointer<QStandardCurveSeries>> m_curves;
    QPointer<QStandardCurveTreeModel> m_model;
    QString m_units;
    bool m_drawLLoQLine = true;
};
