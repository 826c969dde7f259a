#include "XPonentChecksum.h"

#include <QList>

#include <zlib.h>

namespace {

// A line's text without its line end, quotes and blanks at either side.
QByteArray cleaned(const QByteArray &line)
{
    QByteArray text = line;
    text.replace('"', QByteArray());
    return text.trimmed();
}

// Rows of separators only: what a spreadsheet leaves after the last cell.
bool isBlank(const QByteArray &line)
{
    for (char c : line) {
        if (c != ',' && c != '"' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

// The value of a "CRC32: 0A1B2C3D" row, the value standing in the first
// cell or, after "CRC32:" alone, in the next one.
bool crcValue(const QByteArray &line, quint32 *value)
{
    const QList<QByteArray> cells = cleaned(line).split(',');
    QByteArray text = cells.value(0).mid(5).trimmed();
    if (text.startsWith(':'))
        text = text.mid(1).trimmed();
    for (qsizetype i = 1; text.isEmpty() && i < cells.size(); ++i)
        text = cells.at(i).trimmed();
    if (text.startsWith("0x") || text.startsWith("0X"))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 8)
        return false;
    bool ok = false;
    *value = text.toUInt(&ok, 16);
    return ok;
}

QByteArray withCrLf(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size() + bytes.size() / 16);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
            result.append('\r');
        result.append(bytes.at(i));
    }
    return result;
}

} // namespace

quint32 XPonentChecksum::crc32(const QByteArray &bytes)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto *data = reinterpret_cast<const Bytef *>(bytes.constData());
    qsizetype left = bytes.size();
    // zlib takes at most a uInt at a time.
    while (left > 0) {
        const uInt chunk = uInt(qMin<qsizetype>(left, qsizetype(1) << 30));
        crc = ::crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return quint32(crc);
}

XPonentChecksum::Result XPonentChecksum::check(const QByteArray &bytes)
{
    // Walks back from the end, one line at a time; a line runs from its
    // start to the start of the next.
    const auto lineStart = [&bytes](qsizetype end) -> qsizetype {
        qsizetype from = end - 1;
        if (from >= 0 && bytes.at(from) == '\n')
            --from;
        return from < 0 ? 0 : bytes.lastIndexOf('\n', from) + 1;
    };
    // The start of the last line above `end` that holds something, or -1.
    const auto contentAbove = [&](qsizetype end) -> qsizetype {
        while (end > 0) {
            const qsizetype begin = lineStart(end);
            if (!isBlank(bytes.mid(begin, end - begin)))
                return begin;
            end = begin;
        }
        return -1;
    };
    const auto lineAt = [&](qsizetype begin) {
        const qsizetype newline = bytes.indexOf('\n', begin);
        return bytes.mid(begin, newline < 0 ? -1 : newline - begin);
    };

    const qsizetype crcLine = contentAbove(bytes.size());
    if (crcLine < 0 || !cleaned(lineAt(crcLine)).startsWith("CRC32"))
        return Missing;
    quint32 stored = 0;
    if (!crcValue(lineAt(crcLine), &stored))
        return Differs;

    // The value covers the bytes above the checksum rows; some writers count
    // the "-- CRC --" row in, so both ends are tried.
    QList<qsizetype> ends{crcLine};
    const qsizetype marker = contentAbove(crcLine);
    if (marker >= 0 && cleaned(lineAt(marker)).startsWith("-- CRC --"))
        ends.prepend(marker);
    for (qsizetype end : std::as_const(ends)) {
        const QByteArray covered = bytes.left(end);
        if (crc32(covered) == stored || crc32(withCrLf(covered)) == stored)
            return Matches;
    }
    return Differs;
}
