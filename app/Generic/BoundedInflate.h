#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Inflates the qCompress form (a four-byte big-endian count of the
// uncompressed bytes, then a zlib stream) from outside input, never holding
// more than maxSize bytes. Unlike qUncompress it does not allocate the
// announced size up front, nor grow past it when the announcement is too
// small. Both the compressed test documents and the raw-data series use it.
namespace BoundedInflate {

enum Result {
    Ok,
    // Fewer than the four bytes of the count.
    TooShort,
    // The count or the inflated data exceeds maxSize.
    TooLarge,
    // The zlib stream is damaged or ends early.
    Damaged
};

// The announced count of packed (0 when packed is too short).
quint32 announcedSize(const QByteArray &packed);

// Inflates packed into out (cleared first, and left empty on failure). With a
// message, error says why it failed.
Result inflate(const QByteArray &packed, quint32 maxSize, QByteArray &out, QString *error = nullptr);

// Inflates packed straight into the caller's buffer of capacity bytes; more
// output than that is TooLarge. produced tells how much was written.
Result inflateInto(const QByteArray &packed, char *buffer, qsizetype capacity, qsizetype *produced);

// Inflates packed without keeping the output: its size, bounded by maxSize.
Result measure(const QByteArray &packed, quint32 maxSize, qsizetype *size);

} // namespace BoundedInflate
