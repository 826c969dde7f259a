#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Whether an xPONENT CSV export still holds the bytes it was written with.
// The export ends with its checksum rows, "-- CRC --" and "CRC32: <hex>",
// whose value is zlib's CRC-32 of the bytes above them. A file cut short
// lacks them; one edited since has a value that no longer fits. Whoever
// copied the file may have turned its CR LF line ends into LF, so the value
// also counts when it fits with CR LF restored. A copy with other line ends
// (a lone CR) or saved again as UTF-16 or UTF-32 still ends with the rows,
// but no longer holds the bytes they count. The reader never refuses a file
// for this: the importer only warns.
class XPonentChecksum
{
public:
    enum Result {
        Matches,
        Missing, // no "CRC32" row at the end of the file, whatever its line ends or encoding
        Differs  // a value that fits neither the bytes nor them with CR LF
    };

    static Result check(const QByteArray &bytes);
    // zlib's CRC-32 of the bytes.
    static quint32 crc32(QByteArrayView bytes);
};
