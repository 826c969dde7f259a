/*
 * Two ways to tie scatter points to wells. WellSeries derives from QScatterSeries and keeps a
 * location and a sample id at the same index as each point; every edit it offers changes all three
 * lists at the same index and count. Lookups by point go through indexOfPoint. WellScatterSeries
 * wraps a series it does not own and only keeps locations beside the points it appends.
 */
#include "WellSeries.h"

WellSeries::WellSeries(QObject *parent)
    : QScatterSeries(parent)
{
}

WellSeries::~WellSeries() = default;

void WellSeries::append(qreal x, qreal y, const CWellLocation &location, const QString &sampleId)
{
    append(QPointF(x, y), location, sampleId);
}

void WellSeries::append(const QPointF &point, const CWellLocation &location, const QString &sampleId)
{
    // The well lists grow before the base point does, so a slot on the base's point-added signal
    // already finds the well at the new index.
    m_locations.append(location);
    m_sampleIds.append(sampleId);
    QScatterSeries::append(point);
}

void WellSeries::append(const QList<QPointF> &points, const QList<CWellLocation> &locations,
                        const QList<QString> &sampleIds)
{
    // Only as many as all three lists hold, so they stay parallel.
    const qsizetype count = std::min({points.size(), locations.size(), sampleIds.size()});
    m_locations.append(locations.mid(0, count));
    m_sampleIds.append(sampleIds.mid(0, count));
    QScatterSeries::append(points.mid(0, count));
}

void WellSeries::insert(int index, const QPointF &point, const CWellLocation &location, const QString &sampleId)
{
    // index may equal the size, which appends; anything outside 0..size is ignored.
    if (index < 0 || index > m_locations.size())
        return;
    m_locations.insert(index, location);
    m_sampleIds.insert(index, sampleId);
    QScatterSeries::insert(index, point);
}

void WellSeries::remove(qreal x, qreal y)
{
    remove(QPointF(x, y));
}

void WellSeries::remove(const QPointF &point)
{
    const int index = indexOfPoint(point);
    if (index >= 0)
        remove(index);
}

void WellSeries::remove(int index)
{
    // Bounds come from m_locations, which matches the point count while the lists stay parallel.
    if (index < 0 || index >= m_locations.size())
        return;
    m_locations.removeAt(index);
    m_sampleIds.removeAt(index);
    QScatterSeries::remove(index);
}

void WellSeries::removePoints(int index, int count)
{
    // There is no partial removal: with 5 points, index 3 and count 3 reach 6, past the end, so
    // nothing is removed.
    if (index < 0 || count <= 0 || index + count > m_locations.size())
        return;
    m_locations.remove(index, count);
    m_sampleIds.remove(index, count);
    QScatterSeries::removePoints(index, count);
}

void WellSeries::replace(qreal oldX, qreal oldY, qreal newX, qreal newY, const CWellLocation &location,
                         const QString &sampleId)
{
    replace(QPointF(oldX, oldY), QPointF(newX, newY), location, sampleId);
}

void WellSeries::replace(const QPointF &oldPoint, const QPointF &newPoint, const CWellLocation &location,
                         const QString &sampleId)
{
    const int index = indexOfPoint(oldPoint);
    if (index >= 0)
        replace(index, newPoint, location, sampleId);
}

void WellSeries::replace(int index, const QPointF &newPoint, const CWellLocation &location, const QString &sampleId)
{
    if (index < 0 || index >= m_locations.size())
        return;
    m_locations[index] = location;
    m_sampleIds[index] = sampleId;
    QScatterSeries::replace(index, newPoint);
}

void WellSeries::replace(const QList<QPointF> &points, const QList<CWellLocation> &locations,
                         const QList<QString> &sampleIds)
{
    // The lists are cut to the shortest: 5 points, 4 locations and 5 ids keep 4 of each, and all
    // old content is replaced.
    const qsizetype count = std::min({points.size(), locations.size(), sampleIds.size()});
    m_locations = locations.mid(0, count);
    m_sampleIds = sampleIds.mid(0, count);
    QScatterSeries::replace(points.mid(0, count));
}

void WellSeries::clear()
{
    m_locations.clear();
    m_sampleIds.clear();
    QScatterSeries::clear();
}

int WellSeries::indexOfPoint(const QPointF &point) const
{
    // Copies the point list and compares linearly, so each lookup costs the series' length; when
    // values repeat, the first equal point wins.
    const QList<QPointF> shown = points();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == point)
            return int(i);
    }
    return -1;
}

CWellLocation WellSeries::locationAt(int index) const
{
    // Out-of-range indexes, including the -1 of an absent point, give (-1, -1); sampleIdAt gives
    // an empty string the same way.
    return m_locations.value(index, CWellLocation(-1, -1));
}

CWellLocation WellSeries::locationAt(const QPointF &point) const
{
    return locationAt(indexOfPoint(point));
}

QString WellSeries::sampleIdAt(const QPointF &point) const
{
    return sampleIdAt(indexOfPoint(point));
}

QString WellSeries::sampleIdAt(int index) const
{
    return m_sampleIds.value(index);
}

QList<CWellLocation> WellSeries::locations() const
{
    return m_locations;
}

QList<CWellLocation> WellSeries::locationsVector() const
{
    return m_locations;
}

QList<QString> WellSeries::sampleIds() const
{
    return m_sampleIds;
}

QPointF WellSeries::pointForWell(const CWellLocation &location) const
{
    const qsizetype index = m_locations.indexOf(location);
    // An absent location gives a default QPointF, (0, 0).
    return index >= 0 ? at(int(index)) : QPointF();
}

WellScatterSeries::WellScatterSeries(QScatterSeries *series, QObject *parent)
    : QObject(parent)
    , m_series(series)
{
}

void WellScatterSeries::append(qreal x, qreal y, const CWellLocation &location)
{
    append(QPointF(x, y), location);
}

void WellScatterSeries::append(const QPointF &point, const CWellLocation &location)
{
    // With no series, only the locations are kept.
    if (m_series)
        m_series->append(point);
    m_locations.append(location);
}

void WellScatterSeries::append(const QList<QPointF> &points, const QList<CWellLocation> &locations)
{
    // The lists are cut to the shorter of the two, as in WellSeries.
    const qsizetype count = std::min(points.size(), locations.size());
    if (m_series)
        m_series->append(points.mid(0, count));
    m_locations.append(locations.mid(0, count));
}

void WellScatterSeries::clear()
{
    if (m_series)
        m_series->clear();
    m_locations.clear();
}

QScatterSeries *WellScatterSeries::series() const
{
    return m_series;
}

QList<CWellLocation> WellScatterSeries::locations() const
{
    return m_locations;
}
