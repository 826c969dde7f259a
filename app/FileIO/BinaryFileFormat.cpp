#include "BinaryFileFormat.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QtEndian>

#include <cstring>

namespace BinaryFileFormat {

namespace {

// Type sets as bit masks over a small index of the wire types.
enum TypeBit : quint32 {
    BitInvalid = 1u << 0,
    BitBool = 1u << 1,
    BitInt = 1u << 2,
    BitLongLong = 1u << 3,
    BitDouble = 1u << 4,
    BitString = 1u << 5,
    BitStringList = 1u << 6,
    BitDateTime = 1u << 7,
    BitColor = 1u << 8
};

// What an audit record's before and after values, and the values of a
// record the reader skips, may hold.
constexpr quint32 ANY_VALUE = BitInvalid | BitBool | BitInt | BitLongLong | BitDouble | BitString
    | BitStringList | BitDateTime | BitColor;

quint32 bitOf(quint32 wireType)
{
    switch (wireType) {
    case InvalidType:
        return BitInvalid;
    case BoolType:
        return BitBool;
    case IntType:
        return BitInt;
    case LongLongType:
        return BitLongLong;
    case DoubleType:
        return BitDouble;
    case StringType:
        return BitString;
    case StringListType:
        return BitStringList;
    case DateTimeType:
        return BitDateTime;
    case ColorType:
        return BitColor;
    default:
        return 0;
    }
}

quint32 auditEntryTypes(int field)
{
    switch (field) {
    case 1:
        return BitDateTime;
    case 4:
    case 5:
        return ANY_VALUE;
    case 7:
        return BitBool;
    default:
        return BitString;
    }
}

quint32 curveTypes(int position, const QList<QVariant> &before, int analyteCount)
{
    if (position < 2)
        return BitInt;
    if (position == 2)
        return BitString;
    if (position == 3)
        return BitColor;
    const qint64 kPosition = 4 + qint64(analyteCount);
    if (position < kPosition)
        return BitInt;
    if (position == kPosition)
        return BitLongLong;
    // Only the values before the position count (before may hold more).
    const qint64 k = position > kPosition ? before.at(int(kPosition)).toLongLong() : 0;
    return qint64(position) - kPosition <= k ? BitString : BitColor;
}

quint32 allowedTypes(qint32 recordId, int position, const QList<QVariant> &before, int analyteCount)
{
    switch (recordId) {
    case AnalyteNames:
    case AnalyteUnits:
    case PlateNames:
    case PlateCreators:
    case PlateDescriptions:
    case ExperimentNames:
    case ExperimentCreators:
    case ExperimentDescriptions:
    case AnalyteOriginalNames:
    case DataFilePath:
    case ExecutedBy:
    case SerialNumber:
    case InstrumentVersion:
    case AnalysisVersion:
        return BitString;
    case AnalyteMarkerNumbers:
    case PlateWellCounts:
    case ExperimentTypes:
    case AnalytePrecisions:
    case RunStatuses:
        return BitInt;
    case PlateCreationTimes:
    case ExperimentCreationTimes:
    case ExecutedOn:
        return BitDateTime;
    case Group:
        return position == 1 ? BitString : BitInt;
    case Responses:
    case ExpectedConcentrations:
    case DilutionFactors:
        return position < 2 ? BitInt : BitDouble;
    case SampleIds:
        return position < 1 ? BitInt : BitString;
    case RawSignalValues:
        return position < 2 ? BitInt : position == 2 ? BitString : BitDouble;
    case OutlierFlags:
        return position < 2 ? BitInt : BitBool;
    case OutlierReasons:
        return position < 2 ? BitInt : BitString;
    case StandardCurve:
        return curveTypes(position, before, analyteCount);
    case DataFileHeader:
        if (position == 0)
            return BitInt;
        switch ((position - 1) % HEADER_ITEM_VALUES) {
        case 0:
            return BitString;
        case 1:
            return BitInt;
        default:
            return BitStringList;
        }
    case AuditTrail:
        return position == 0 ? BitInt : auditEntryTypes((position - 1) % AUDIT_ENTRY_VALUES);
    case QuadrantNames:
        return position == 0 ? BitInt : BitString;
    case EndOfFile:
        return 0;
    default:
        return ANY_VALUE;
    }
}

// A colour's model byte, as QColor::Spec numbers it (Invalid to ExtendedRgb).
// Qt stores whatever byte it reads into the enum: out of range is undefined.
bool isKnownColorModel(qint8 model)
{
    return model >= qint8(QColor::Invalid) && model <= qint8(QColor::ExtendedRgb);
}

// The reflected CRC-16 of ISO 3309 (polynomial 0x8408), eight bytes a
// step: table k holds what a byte contributes when k more bytes follow it.
struct Crc16Tables
{
    quint16 table[8][256];

    constexpr Crc16Tables()
        : table()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
            table[0][i] = crc;
        }
        for (int k = 1; k < 8; ++k) {
            for (int i = 0; i < 256; ++i)
                table[k][i] = quint16((table[k - 1][i] >> 8) ^ table[0][table[k - 1][i] & 0xff]);
        }
    }
};

constexpr Crc16Tables CRC16_TABLES;

} // namespace

quint16 checksum(QByteArrayView bytes)
{
    const auto &t = CRC16_TABLES.table;
    const auto *data = reinterpret_cast<const quint8 *>(bytes.data());
    qsizetype left = bytes.size();
    quint16 crc = 0xffff;
    for (; left >= 8; left -= 8, data += 8) {
        crc = quint16(t[7][quint8(data[0] ^ crc)] ^ t[6][quint8(data[1] ^ (crc >> 8))] ^ t[5][data[2]]
                      ^ t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    }
    for (; left > 0; --left, ++data)
        crc = quint16((crc >> 8) ^ t[0][quint8(crc ^ *data)]);
    return quint16(~crc);
}

qint64 wireTypeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return InvalidType;
    case QMetaType::Bool:
        return BoolType;
    case QMetaType::Int:
        return IntType;
    case QMetaType::LongLong:
        return LongLongType;
    case QMetaType::Double:
        return DoubleType;
    case QMetaType::QString:
        return StringType;
    case QMetaType::QStringList:
        return StringListType;
    case QMetaType::QDateTime:
        return DateTimeType;
    case QMetaType::QColor:
        return ColorType;
    default:
        return -1;
    }
}

bool allowsType(qint32 recordId, int position, const QList<QVariant> &before, int analyteCount, quint32 wireType)
{
    return (allowedTypes(recordId, position, before, analyteCount) & bitOf(wireType)) != 0;
}

bool allowsValues(qint32 recordId, const QList<QVariant> &values, int analyteCount)
{
    // The types allowed at a position read only the values before it.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const qint64 type = wireTypeOf(values.at(i));
        if (type < 0 || !allowsType(recordId, int(i), values, analyteCount, quint32(type)))
            return false;
    }
    return true;
}

namespace {

// The bytes of a value in the form QDataStream gives it inside a QVariant at
// STREAM_VERSION (type id, null flag, the value big-endian), for the types
// the well records hold by the thousand; -1 for any other value.
qsizetype plainValueSize(const QVariant &value)
{
    if (value.isNull())
        return -1;
    switch (value.typeId()) {
    case QMetaType::Double:
        return MIN_VALUE_BYTES + 8;
    case QMetaType::Int:
        return MIN_VALUE_BYTES + 4;
    case QMetaType::Bool:
        return MIN_VALUE_BYTES + 1;
    case QMetaType::QString:
        return MIN_VALUE_BYTES + 4 + 2 * static_cast<const QString *>(value.constData())->size();
    default:
        return -1;
    }
}

template<typename T>
char *putBigEndian(char *out, T value)
{
    qToBigEndian(value, out);
    return out + sizeof(T);
}

// Writes a value plainValueSize() accepted; returns the end of its bytes.
char *putPlainValue(char *out, const QVariant &value)
{
    const void *data = value.constData();
    switch (value.typeId()) {
    case QMetaType::Double: {
        quint64 bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        out = putBigEndian(out, quint32(DoubleType));
        *out++ = 0;
        return putBigEndian(out, bits);
    }
    case QMetaType::Int:
        out = putBigEndian(out, quint32(IntType));
        *out++ = 0;
        return putBigEndian(out, qint32(*static_cast<const int *>(data)));
    case QMetaType::Bool:
        out = putBigEndian(out, quint32(BoolType));
        *out++ = 0;
        *out++ = *static_cast<const bool *>(data) ? 1 : 0;
        return out;
    default: {
        const QString &text = *static_cast<const QString *>(data);
        out = putBigEndian(out, quint32(StringType));
        *out++ = 0;
        if (text.isNull())
            return putBigEndian(out, quint32(0xffffffff));
        out = putBigEndian(out, quint32(text.size() * 2));
        for (const QChar c : text)
            out = putBigEndian(out, quint16(c.unicode()));
        return out;
    }
    }
}

} // namespace

QByteArray serializeValues(const QList<QVariant> &values, bool *ok)
{
    // Numbers, flags and texts, the bulk of the well records, are written
    // here straight into the bytes; anything else goes through QDataStream.
    QByteArray bytes;
    bytes.reserve(4 + values.size() * (MIN_VALUE_BYTES + 8));
    char count[4];
    qToBigEndian(quint32(values.size()), count);
    bytes.append(count, 4);
    bool good = true;
    QByteArray other;
    for (const QVariant &value : values) {
        const qsizetype size = plainValueSize(value);
        if (size >= 0) {
            const qsizetype at = bytes.size();
            bytes.resize(at + size);
            putPlainValue(bytes.data() + at, value);
            continue;
        }
        other.clear();
        QBuffer buffer(&other);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(STREAM_VERSION);
        stream << value;
        good = good && stream.status() == QDataStream::Ok;
        bytes.append(other);
    }
    if (ok)
        *ok = good;
    return bytes;
}

bool readValues(QDataStream &stream, qint32 recordId, int analyteCount, QList<QVariant> &values)
{
    values.clear();
    QIODevice *device = stream.device();
    if (!device || device->isSequential() || stream.status() != QDataStream::Ok)
        return false;
    const auto bytesLeft = [device] { return device->size() - device->pos(); };

    if (bytesLeft() < 4)
        return false;
    qint32 count = 0;
    stream >> count;
    if (count < 0 || qint64(count) > bytesLeft() / MIN_VALUE_BYTES)
        return false;

    // A number's bytes are taken straight from the device: the well records
    // hold thousands, and a general value read looks up its type each time.
    const bool plainNumbers = stream.byteOrder() == QDataStream::BigEndian
        && stream.floatingPointPrecision() == QDataStream::DoublePrecision;
    values.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        // Type id, null flag and, for a string list, its count; for a
        // double, the whole value.
        char head[MIN_VALUE_BYTES + 8];
        const qint64 peeked = device->peek(head, sizeof head);
        if (peeked < MIN_VALUE_BYTES)
            return false;
        const quint32 type = qFromBigEndian<quint32>(head);
        if (!allowsType(recordId, int(i), values, analyteCount, type))
            return false;
        if (plainNumbers && type == DoubleType && head[4] == 0 && peeked == qint64(sizeof head)) {
            const quint64 bits = qFromBigEndian<quint64>(head + MIN_VALUE_BYTES);
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            if (stream.skipRawData(int(sizeof head)) != int(sizeof head))
                return false;
            values.append(QVariant(number));
            continue;
        }
        // A text (sample IDs, reasons) likewise, as Qt reads it: null for
        // 0xffffffff, empty but not null for 0; an odd or too long count
        // is left to Qt, which refuses it.
        if (plainNumbers && type == StringType && head[4] == 0 && peeked >= MIN_VALUE_BYTES + 4) {
            const quint32 length = qFromBigEndian<quint32>(head + MIN_VALUE_BYTES);
            constexpr int stringHead = MIN_VALUE_BYTES + 4;
            if (length == 0xffffffff || length == 0) {
                if (stream.skipRawData(stringHead) != stringHead)
                    return false;
                values.append(QVariant(length == 0 ? QString(QLatin1String("")) : QString()));
                continue;
            }
            if (length % 2 == 0 && qint64(length) <= bytesLeft() - stringHead) {
                if (stream.skipRawData(stringHead) != stringHead)
                    return false;
                QString text(qsizetype(length / 2), Qt::Uninitialized);
                if (stream.readRawData(reinterpret_cast<char *>(text.data()), int(length)) != int(length))
                    return false;
                char16_t *c = reinterpret_cast<char16_t *>(text.data());
                for (qsizetype k = 0; k < text.size(); ++k)
                    c[k] = qFromBigEndian(c[k]);
                values.append(QVariant(text));
                continue;
            }
        }
        if (type == ColorType) {
            // The colour-model byte follows the type id and the null flag.
            if (peeked < MIN_VALUE_BYTES + 1 || !isKnownColorModel(qint8(head[MIN_VALUE_BYTES])))
                return false;
        }
        if (type == StringListType) {
            // Qt reserves a container's stored count before reading its items.
            constexpr qint64 listHead = MIN_VALUE_BYTES + 4;
            if (peeked < listHead)
                return false;
            const quint32 strings = qFromBigEndian<quint32>(head + MIN_VALUE_BYTES);
            if (qint64(strings) > (bytesLeft() - listHead) / 4)
                return false;
        }
        QVariant value;
        stream >> value;
        if (stream.status() != QDataStream::Ok || wireTypeOf(value) != qint64(type))
            return false;
        values.append(value);
    }
    return true;
}

} // namespace BinaryFileFormat
