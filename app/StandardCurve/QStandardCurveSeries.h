#pragma once

#include "CCurveFit.h"
#include "CWellLocation.h"
#include "StandardCurve.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSharedPointer>
#include <QString>

class CTest;
class QChart;
class QCurvePointCallout;
class QLineSeries;
class QStandardCurveTreeModel;
class SampleGroupSeries;

// One fitted standard curve of one analyte on the standard-curve chart: the
// library's curve points as a line, the wells of its sample groups as
// markers, the LLoQ line and the callout of its figures. Not itself a chart
// series: it creates its series, puts them on a chart and takes them off
// again, and carries the selection of markers. Held by the chart through a
// shared pointer; the chart must take it off (removeFromChart) before it
// goes, since a series may not be destroyed while on a chart.
class QStandardCurveSeries : public QObject
{
    Q_OBJECT

public:
    static const double MAX_Y;

    QStandardCurveSeries(const QString &name, CCurveFit::FitOption fit, int analyteId, const QList<QString> &sampleGroups,
                         QSharedPointer<CTest> test, QObject *parent = nullptr);
    QStandardCurveSeries(const QString &name, CCurveFit::FitOption fit, int analyteId, const QString &sampleGroup,
                         QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QStandardCurveSeries() override;

    // A new, coloured curve for the row of the model; the caller owns it.
    static QSharedPointer<QStandardCurveSeries> forModelRow(const QStandardCurveTreeModel &model, int row);

    void populateSeries(QSharedPointer<CTest> test);
    void addToChart(QChart *chart);
    void removeFromChart(QChart *chart);
    void drawLloqLineOnChart(QChart *chart);

    // Adds the markers inside rect (chart coordinates) to the selection.
    void selectPoints(const QRect &rect);
    // Every group selects the marker at point alone.
    void selectPoint(const QPointF &point);
    QList<QPointF> selectedPoints() const;
    QList<CWellLocation> selectedWells() const;
    // Every marker (each group: normal, selected, outlier, selected outlier),
    // then the line's points.
    QList<QPointF> points() const;
    bool isEmpty() const;

    void setColor(const QColor &color);
    void setSampleGroupColor(const QString &name, const QColor &color);
    void setVisible(bool visible);

    QString legendString() const;
    QString lodString(const QLocale &locale) const;
    QString lloqString(const QLocale &locale) const;
    QString slopeString(const QLocale &locale) const;
    QString rSquaredString(const QLocale &locale) const;
    QList<QString> parameterLabelsStringList() const;
    QList<QString> parametersStringList(const QLocale &locale) const;

    double lod() const;
    double lloq() const;
    double slope() const;
    bool hasValidSlope() const;
    double rSquared() const;
    QList<double> params() const;
    CCurveFit::FitOption fit() const;
    QColor color() const;
    QString standardGroupName() const;
    QString analyteName() const;
    int analyteId() const;
    QList<QString> sampleGroupNames() const;

    // The pieces, for the chart and the pages that inspect them.
    QLineSeries *curveLine() const;
    QLineSeries *lloqLine() const;
    QList<SampleGroupSeries *> sampleGroupSeries() const;
    const StandardCurve &standardCurve() const;
    // The shown curve callout, null before the first hover.
    QCurvePointCallout *callout() const;
    QCurvePointCallout *newCalloutForCurve() const;

signals:
    void selectedPointsChanged();

public slots:
    void onHover(const QPointF &point, bool entered);
    void clickedForSelect(const QPointF &point);
    void clearSelection();
    SampleGroupSeries *createSampleGroupSeries(const QString &groupName);
    void hideCallouts();

private:
    QString chartLegendString() const;
    QString figure(double value, bool valid, const QLocale &locale) const;

    QList<SampleGroupSeries *> m_sampleGroupSeries;
    QLineSeries *m_curveLine;
    QLineSeries *m_lloqLine;
    StandardCurve m_standardCurve;
    QColor m_color;
    QString m_standardGroupName;
    char m_format = 'f';
    QString m_notAvailable = QStringLiteral("N/A");
    int m_lineWidth = 2;
    QSharedPointer<CTest> m_test;
    CCurveFit::FitOption m_fit;
    int m_analyteId;
    QString m_analyteName;
    QList<QString> m_sampleGroups;
    QCurvePointCallout *m_callout = nullptr;
};
