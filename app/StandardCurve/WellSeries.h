#pragma once

#include "CWellLocation.h"

#include <QList>
#include <QPointF>
#include <QScatterSeries>
#include <QString>

// A scatter series whose every point stands for one well: beside the points
// it keeps, at the same index, the well's location and sample id. The base
// class's edit functions are not virtual, so every edit of a well series
// goes through the overloads below, which keep the three lists parallel.
// Points are found by value: the first point equal to the one given.
class WellSeries : public QScatterSeries
{
    Q_OBJECT

public:
    explicit WellSeries(QObject *parent = nullptr);
    ~WellSeries() override;

    void append(qreal x, qreal y, const CWellLocation &location, const QString &sampleId);
    void append(const QPointF &point, const CWellLocation &location, const QString &sampleId);
    void append(const QList<QPointF> &points, const QList<CWellLocation> &locations, const QList<QString> &sampleIds);
    void insert(int index, const QPointF &point, const CWellLocation &location, const QString &sampleId);
    void remove(qreal x, qreal y);
    void remove(const QPointF &point);
    void remove(int index);
    void removePoints(int index, int count);
    void replace(qreal oldX, qreal oldY, qreal newX, qreal newY, const CWellLocation &location,
                 const QString &sampleId);
    void replace(const QPointF &oldPoint, const QPointF &newPoint, const CWellLocation &location,
                 const QString &sampleId);
    void replace(int index, const QPointF &newPoint, const CWellLocation &location, const QString &sampleId);
    void replace(const QList<QPointF> &points, const QList<CWellLocation> &locations, const QList<QString> &sampleIds);
    void clear();

    // Index of the first point equal to point, -1 when none is.
    int indexOfPoint(const QPointF &point) const;
    CWellLocation locationAt(int index) const;
    CWellLocation locationAt(const QPointF &point) const;
    QString sampleIdAt(const QPointF &point) const;
    QString sampleIdAt(int index) const;
    QList<CWellLocation> locations() const;
    QList<CWellLocation> locationsVector() const;
    QList<QString> sampleIds() const;
    // The point of the first location equal to location.
    QPointF pointForWell(const CWellLocation &location) const;

private:
    QList<CWellLocation> m_locations;
    QList<QString> m_sampleIds;
};

// Pairs a scatter series, which it does not own, with the wells of its
// points.
class WellScatterSeries : public QObject
{
    Q_OBJECT

public:
    explicit WellScatterSeries(QScatterSeries *series, QObject *parent = nullptr);

    void append(qreal x, qreal y, const CWellLocation &location);
    void append(const QPointF &point, const CWellLocation &location);
    void append(const QList<QPointF> &points, const QList<CWellLocation> &locations);
    void clear();

    QScatterSeries *series() const;
    QList<CWellLocation> locations() const;

private:
    QScatterSeries *m_series;
    QList<CWellLocation> m_locations;
};
