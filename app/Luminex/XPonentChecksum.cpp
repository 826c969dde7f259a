#include "XPonentChecksum.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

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
bool isBlank(QByteArrayView line)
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

// Lines end at LF, CR LF or a lone CR: a copy may have any of them, and
// the checksum row must be found whichever it has.
bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The start of the line that ends at end (walking back, a line runs from its
// start to the start of the next).
qsizetype lineStart(QByteArrayView bytes, qsizetype end)
{
    qsizetype from = end - 1;
    if (from >= 0 && bytes.at(from) == '\n')
        --from;
    if (from >= 0 && bytes.at(from) == '\r')
        --from;
    while (from >= 0 && !isLineEnd(bytes.at(from)))
        --from;
    return from + 1;
}

// The start of the last line above end that holds something, or -1.
qsizetype contentAbove(QByteArrayView bytes, qsizetype end)
{
    while (end > 0) {
        const qsizetype begin = lineStart(bytes, end);
        if (!isBlank(bytes.sliced(begin, end - begin)))
            return begin;
        end = begin;
    }
    return -1;
}

// A checksum row is short: the start of a long line tells all, and a long
// line is not copied whole.
QByteArray lineAt(QByteArrayView bytes, qsizetype begin)
{
    constexpr qsizetype LINE_LOOKED_AT = 4096;
    qsizetype end = begin;
    while (end < bytes.size() && end - begin < LINE_LOOKED_AT && !isLineEnd(bytes.at(end)))
        ++end;
    return bytes.sliced(begin, end - begin).toByteArray();
}

bool isCrcRow(const QByteArray &line)
{
    return cleaned(line).startsWith("CRC32");
}

// A copy saved again as UTF-16 or UTF-32 (its byte-order mark says so) that
// still ends with its "CRC32" row: the row is there, but the value counts the
// export's own bytes, which the copy no longer holds. Only the end of the
// file is decoded, in whole code units after the mark.
bool hasCrcRowInOtherEncoding(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), 4)));
    if (!encoding || *encoding == QStringConverter::Utf8)
        return false;
    const qsizetype unit =
        *encoding == QStringConverter::Utf16LE || *encoding == QStringConverter::Utf16BE ? 2 : 4;
    constexpr qsizetype TAIL_LOOKED_AT = 64 * 1024;
    qsizetype from = qMax(unit, bytes.size() - TAIL_LOOKED_AT);
    from += (unit - from % unit) % unit;
    if (from >= bytes.size())
        return false;
    QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
    const QByteArray tail = QString(decoder.decode(QByteArrayView(bytes).sliced(from))).toUtf8();
    const qsizetype crcLine = contentAbove(tail, tail.size());
    return crcLine >= 0 && isCrcRow(lineAt(tail, crcLine));
}

uLong crcUpdate(uLong crc, QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const Bytef *>(bytes.data());
    qsizetype left = bytes.size();
    // zlib takes at most a uInt at a time.
    while (left > 0) {
        const uInt chunk = uInt(qMin<qsizetype>(left, qsizetype(1) << 30));
        crc = ::crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return crc;
}

// The CRC-32 of the bytes with a CR put before every LF that lacks one,
// counted line by line instead of on a copy of the file.
quint32 crc32WithCrLf(QByteArrayView bytes)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', from);
        if (newline < 0) {
            crc = crcUpdate(crc, bytes.sliced(from));
            break;
        }
        crc = crcUpdate(crc, bytes.sliced(from, newline - from));
        if (newline == 0 || bytes.at(newline - 1) != '\r')
            crc = crcUpdate(crc, "\r");
        crc = crcUpdate(crc, "\n");
        from = newline + 1;
    }
    return quint32(crc);
}

} // namespace

quint32 XPonentChecksum::crc32(QByteArrayView bytes)
{
    return quint32(crcUpdate(::crc32(0L, Z_NULL, 0), bytes));
}

XPonentChecksum::Result XPonentChecksum::check(const QByteArray &bytes)
{
    const qsizetype crcLine = contentAbove(bytes, bytes.size());
    if (crcLine < 0 || !isCrcRow(lineAt(bytes, crcLine)))
        return hasCrcRowInOtherEncoding(bytes) ? Differs : Missing;
    quint32 stored = 0;
    if (!crcValue(lineAt(bytes, crcLine), &stored))
        return Differs;

    // The value covers the bytes above the checksum rows; some writers count
    // the "-- CRC --" row in, so both ends are tried.
    QList<qsizetype> ends{crcLine};
    const qsizetype marker = contentAbove(bytes, crcLine);
    if (marker >= 0 && cleaned(lineAt(bytes, marker)).startsWith("-- CRC --"))
        ends.prepend(marker);
    for (qsizetype end : std::as_const(ends)) {
        const QByteArrayView covered = QByteArrayView(bytes).first(end);
        if (crc32(covered) == stored || crc32WithCrLf(covered) == stored)
            return Matches;
    }
    return Differs;
}
