#include "CopiedWells.h"

#include "CGroupData.h"
#include "MetaTypes.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>
#include <QVariant>

#include <cmath>

namespace {

// Stream version 17 writes Qt 5's type ids; a type of the program goes out as
// Qt 5's user id followed by its registered name.
const QDataStream::Version STREAM_VERSION = QDataStream::Qt_5_6;
const quint32 QT5_USER_TYPE = 1024;
const QByteArray WELL_TYPE_NAME = QByteArrayLiteral("CWellData");
const QString POINTS_KEY = QStringLiteral("points");
const QString WELLS_KEY = QStringLiteral("wells");

enum class Kind { Point, Well, Other, Refused };

struct Item {
    Kind kind;
    QVariant value;
};

// Looks at the type of the variant that starts here and reads it only when
// its size is bounded by the payload: scalars, texts, points and wells.
// Containers and unknown types are refused, since nothing bounds what
// their readers allocate.
Item readItem(QDataStream &stream)
{
    QIODevice *device = stream.device();
    const qint64 start = device->pos();
    quint32 typeId = 0;
    qint8 isNull = 0;
    stream >> typeId >> isNull;
    if (stream.status() != QDataStream::Ok)
        return {Kind::Refused, {}};
    Kind kind = Kind::Other;
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QPointF:
        break;
    case QMetaType::QPoint:
        kind = Kind::Point;
        break;
    case QT5_USER_TYPE: {
        // The name is written with its terminating zero.
        quint32 length = 0;
        stream >> length;
        if (stream.status() != QDataStream::Ok || length != quint32(WELL_TYPE_NAME.size() + 1))
            return {Kind::Refused, {}};
        QByteArray name(qsizetype(length), '\0');
        if (stream.readRawData(name.data(), int(length)) != int(length) || name.chopped(1) != WELL_TYPE_NAME
            || name.back() != '\0')
            return {Kind::Refused, {}};
        kind = Kind::Well;
        break;
    }
    default:
        return {Kind::Refused, {}};
    }
    if (!device->seek(start))
        return {Kind::Refused, {}};
    QVariant value;
    stream >> value;
    if (stream.status() != QDataStream::Ok)
        return {Kind::Refused, {}};
    if (kind == Kind::Well) {
        if (value.metaType() != QMetaType::fromType<CWellData>())
            return {Kind::Refused, {}};
        const int groupType = value.value<CWellData>().group().type();
        if (groupType < CGroupData::StandardCurve || groupType > CGroupData::Blank)
            kind = Kind::Other;
    }
    return {kind, value};
}

// A QVariantList of at most MAX_WELLS items; false when refused.
bool readList(QDataStream &stream, QList<Item> &items)
{
    quint32 typeId = 0;
    qint8 isNull = 0;
    quint32 count = 0;
    stream >> typeId >> isNull >> count;
    if (stream.status() != QDataStream::Ok || typeId != QMetaType::QVariantList
        || count > quint32(CopiedWells::MAX_WELLS))
        return false;
    items.clear();
    for (quint32 i = 0; i < count; ++i) {
        Item item = readItem(stream);
        if (item.kind == Kind::Refused)
            return false;
        items.append(item);
    }
    return true;
}

// Only values a well can hold: a finite expected concentration, a finite
// dilution factor above zero.
CWellData holdable(CWellData well)
{
    QMap<int, double> concentrations = well.expectedConcentrations();
    concentrations.removeIf([](const auto &entry) { return !std::isfinite(entry.value()); });
    well.setExpectedConcentrations(concentrations);
    QMap<int, double> dilutions = well.dilutionFactors();
    dilutions.removeIf([](const auto &entry) { return !std::isfinite(entry.value()) || !(entry.value() > 0.0); });
    well.setDilutionFactors(dilutions);
    return well;
}

} // namespace

namespace CopiedWells {

QByteArray write(const QList<QPoint> &offsets, const QList<CWellData> &wells)
{
    QVariantList points;
    QVariantList records;
    const qsizetype count = qMin(offsets.size(), wells.size());
    for (qsizetype i = 0; i < count; ++i) {
        points.append(offsets.at(i));
        records.append(QVariant::fromValue(wells.at(i)));
    }
    QVariantMap map;
    map.insert(POINTS_KEY, points);
    map.insert(WELLS_KEY, records);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(STREAM_VERSION);
    stream << QVariant(map);
    return bytes;
}

QList<Entry> read(const QByteArray &payload)
{
    if (payload.size() > MAX_PAYLOAD_BYTES)
        return {};
    // The wells are read by their registered name.
    registerQuorinMetaTypes();
    QDataStream stream(payload);
    stream.setVersion(STREAM_VERSION);
    quint32 typeId = 0;
    qint8 isNull = 0;
    quint32 keys = 0;
    stream >> typeId >> isNull >> keys;
    if (stream.status() != QDataStream::Ok || typeId != QMetaType::QVariantMap || keys > 2)
        return {};
    QList<Item> points;
    QList<Item> wells;
    bool seenPoints = false;
    bool seenWells = false;
    for (quint32 i = 0; i < keys; ++i) {
        QString key;
        stream >> key;
        if (stream.status() != QDataStream::Ok)
            return {};
        // A value under another key could not be skipped safely.
        bool *seen = key == POINTS_KEY ? &seenPoints : key == WELLS_KEY ? &seenWells : nullptr;
        if (!seen || *seen)
            return {};
        *seen = true;
        if (!readList(stream, key == POINTS_KEY ? points : wells))
            return {};
    }
    QList<Entry> entries;
    const qsizetype count = qMin(points.size(), wells.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (points.at(i).kind == Kind::Point && wells.at(i).kind == Kind::Well)
            entries.append({points.at(i).value.toPoint(), holdable(wells.at(i).value.value<CWellData>())});
    }
    return entries;
}

void keepAnalytes(QList<Entry> &entries, const QList<int> &analyteIds)
{
    const QSet<int> known(analyteIds.cbegin(), analyteIds.cend());
    const auto unknown = [&known](const auto &entry) { return !known.contains(entry.key()); };
    for (Entry &entry : entries) {
        QMap<int, double> concentrations = entry.well.expectedConcentrations();
        concentrations.removeIf(unknown);
        entry.well.setExpectedConcentrations(concentrations);
        QMap<int, double> dilutions = entry.well.dilutionFactors();
        dilutions.removeIf(unknown);
        entry.well.setDilutionFactors(dilutions);
    }
}

} // namespace CopiedWells
