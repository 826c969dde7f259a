#pragma once

#include "CWellLocation.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPen>
#include <QPointF>
#include <QScatterSeries>
#include <QString>

class QCurvePointCallout;
class WellSeries;

// The wells of one plate group on one curve of the standard-curve chart.
// Each marker sits in exactly one of four well series by its state (normal,
// selected, outlier, selected outlier); selecting moves it between them and
// the series' looks show the state. Owned by its curve series, which puts
// the four series on the chart and takes them off before deleting this.
class SampleGroupSeries : public QObject
{
    Q_OBJECT

public:
    static const int MARKER_SIZE;
    static const int SELECTED_WIDTH;
    static const double OUTLIER_ALPHAF;
    static const QColor SELECTED_COLOR;

    explicit SampleGroupSeries(QObject *parent = nullptr);
    ~SampleGroupSeries() override;

    void appendPoint(const QPointF &point, const CWellLocation &location, const QString &sampleId, bool outlier);
    void setOutlier(const QPointF &point, bool outlier);
    void setOutlier(const CWellLocation &location, bool outlier);
    void clear();

    // Normal, selected, outlier, selected outlier.
    QList<QPointF> points() const;
    // Selected, then selected outliers, each in the order of selection.
    QList<QPointF> selectedPoints() const;
    QList<CWellLocation> selectedLocationsVector() const;
    // From the first series holding the point; (-1, -1) and empty when none does.
    CWellLocation locationAt(const QPointF &point) const;
    QString sampleIdAt(const QPointF &point) const;

    void setColor(const QColor &color);
    QColor color() const;
    void setMarkerShape(QScatterSeries::MarkerShape shape);
    QScatterSeries::MarkerShape markerShape() const;
    void setVisible(bool visible);
    void setName(const QString &name);
    QString name() const;

    WellSeries *normalSeries() const;
    WellSeries *selectedSeries() const;
    WellSeries *outlierSeries() const;
    WellSeries *selectedOutlierSeries() const;
    QList<WellSeries *> allSeries() const;

    // The shown callout, null before the first hover.
    QCurvePointCallout *callout() const;
    // A new, parentless callout naming the well at point.
    QCurvePointCallout *createCallout(const QPointF &point) const;

    virtual QBrush createBrush(bool selected, bool outlier) const;
    virtual QPen createPen(bool selected, bool outlier) const;

signals:
    void clicked(const QPointF &point);

public slots:
    void toggleSelect(const QPointF &point);
    void selectPoint(const QPointF &point, bool clearCurrentSelections = false);
    void deselectPoint(const QPointF &point);
    void clearSelection();
    void hovered(const QPointF &point, bool entered);
    void showCallout(WellSeries *series, const QPointF &point, bool entered);
    void hideCallouts();

private:
    static void movePoint(WellSeries *from, WellSeries *to, const QPointF &point);

    WellSeries *m_normal;
    WellSeries *m_selected;
    WellSeries *m_outlier;
    WellSeries *m_selectedOutlier;
    QList<WellSeries *> m_all;
    QString m_name;
    QColor m_color;
    QCurvePointCallout *m_callout = nullptr;
};

// Rectangles in the Standard Curve group colour.
class StandardSampleGroupSeries : public SampleGroupSeries
{
    Q_OBJECT

public:
    explicit StandardSampleGroupSeries(QObject *parent = nullptr);
};

// Circles in the Control group colour.
class ControlSampleGroupSeries : public SampleGroupSeries
{
    Q_OBJECT

public:
    explicit ControlSampleGroupSeries(QObject *parent = nullptr);
};

// Circles in the Unknown group colour; also used for blanks.
class UnknownSampleGroupSeries : public SampleGroupSeries
{
    Q_OBJECT

public:
    explicit UnknownSampleGroupSeries(QObject *parent = nullptr);
};

// Places a callout beside a point of a series on its chart: above right,
// or to the left when it would leave the chart.
void placeCallout(QCurvePointCallout *callout, class QAbstractSeries *series, const QPointF &point);
