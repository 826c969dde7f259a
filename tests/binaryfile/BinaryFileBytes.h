#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QDataStream>
#include <QList>
#include <QVariant>
#include <QtEndian>

// Byte-level views of a results file, independent of the reader and the
// writer: what the file tests check the format against.
namespace BinaryFile {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// CRC-16 of ISO 3309 written out bit by bit (reflected polynomial 0x8408,
// start 0xFFFF, result complemented): the reference the file's checksums
// are checked against, independent of qChecksum.
inline quint16 referenceCrc(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

// One record as it lies in the file, found by walking the size fields.
struct Record
{
    qint64 offset = 0;
    qint32 size = 0;
    qint32 id = 0;
    // Count and values: what the checksum covers.
    QByteArray body;
    quint16 checksum = 0;

    qint64 end() const { return offset + 8 + body.size() + 2; }
};

inline qint32 readInt32(const QByteArray &bytes, qint64 offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

inline QList<Record> splitRecords(const QByteArray &file)
{
    QList<Record> records;
    qint64 offset = readInt32(file, 8);
    while (offset + 8 <= file.size()) {
        Record record;
        record.offset = offset;
        record.size = readInt32(file, offset);
        record.id = readInt32(file, offset + 4);
        if (record.size < 0 || offset + 8 + record.size + 2 > file.size())
            break;
        record.body = file.mid(offset + 8, record.size);
        record.checksum = qFromBigEndian<quint16>(file.constData() + offset + 8 + record.size);
        records.append(record);
        offset = record.end();
    }
    return records;
}

// The values of a record, read by Qt's own list reader.
inline QList<QVariant> valuesOf(const Record &record)
{
    QDataStream stream(record.body);
    stream.setVersion(17);
    QList<QVariant> values;
    stream >> values;
    return values;
}

inline QList<qint32> recordIds(const QByteArray &file)
{
    QList<qint32> ids;
    for (const Record &record : splitRecords(file))
        ids.append(record.id);
    return ids;
}

// A record made from Qt's serialisation of the values, with the reference
// checksum: what a hostile file can hold with a checksum that matches.
inline QByteArray makeRecord(qint32 id, const QList<QVariant> &values)
{
    QByteArray body;
    {
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(17);
        stream << values;
    }
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream.setVersion(17);
    stream << qint32(body.size()) << id;
    stream.writeRawData(body.constData(), int(body.size()));
    stream << quint16(referenceCrc(body));
    return record;
}

// A record from raw count-and-values bytes, with a matching checksum.
inline QByteArray makeRawRecord(qint32 id, const QByteArray &body)
{
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream << qint32(body.size()) << id;
    stream.writeRawData(body.constData(), int(body.size()));
    stream << quint16(referenceCrc(body));
    return record;
}

// The file with extra records placed just before its end record.
inline QByteArray insertBeforeEnd(const QByteArray &file, const QByteArray &records)
{
    const QList<Record> all = splitRecords(file);
    const qint64 endOffset = all.constLast().offset;
    return file.left(endOffset) + records + file.mid(endOffset);
}

// The file with the header counts replaced and the header checksum made to match.
inline QByteArray withHeaderCounts(QByteArray file, qint32 analytes, qint32 plates, qint32 experiments)
{
    const qint32 firstRecord = readInt32(file, 8);
    qToBigEndian(analytes, file.data() + firstRecord - 12);
    qToBigEndian(plates, file.data() + firstRecord - 8);
    qToBigEndian(experiments, file.data() + firstRecord - 4);
    qToBigEndian(referenceCrc(QByteArrayView(file).sliced(12, firstRecord - 12)), file.data() + 6);
    return file;
}

} // namespace BinaryFile
