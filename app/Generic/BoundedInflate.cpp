/*
 * Inflates the qCompress form under a size bound in three ways. inflate grows a QByteArray in 64
 * KiB chunks up to one byte past maxSize, so an overflow shows as a size above maxSize.
 * inflateInto and measure share the anonymous run, which asks a callback for each output window.
 * Once the callback has no room left, run offers a one-byte probe: if zlib fills it, more output
 * existed and the result is TooLarge. All three skip the four-byte count and refuse a stream too
 * large for zlib's uInt input count.
 */
#include "BoundedInflate.h"

#include <QtEndian>

#include <zlib.h>

#include <limits>

namespace BoundedInflate {

quint32 announcedSize(const QByteArray &packed)
{
    // The first four bytes form a big-endian count; for example 00 00 01 00 gives 256.
    return packed.size() < 4 ? 0u : qFromBigEndian<quint32>(packed.constData());
}

Result inflate(const QByteArray &packed, quint32 maxSize, QByteArray &out, QString *error)
{
    // Every failure path clears out, so out is non-empty only on Ok.
    const auto fail = [&out, error](Result result, const QString &message) {
        out.clear();
        if (error)
            *error = message;
        return result;
    };
    out.clear();
    if (packed.size() < 4)
        return fail(TooShort, QStringLiteral("The compressed data is too short."));
    const quint32 announced = announcedSize(packed);
    // An announced size above the bound is refused before anything is inflated.
    if (announced > maxSize)
        return fail(TooLarge, QStringLiteral("The compressed data announces %1 bytes, more than the %2 allowed.")
                                  .arg(announced)
                                  .arg(maxSize));
    const qsizetype streamSize = packed.size() - 4;
    // avail_in is a uInt, so a longer stream cannot be handed over in one piece.
    if (quint64(streamSize) > std::numeric_limits<uInt>::max())
        return fail(TooLarge, QStringLiteral("The compressed data is too large."));

    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return fail(Damaged, QStringLiteral("The compressed data cannot be uncompressed."));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + 4));
    stream.avail_in = uInt(streamSize);

    // The announcement is only a hint for the first allocation; the output
    // grows by chunks and never past maxSize.
    constexpr qsizetype chunkSize = 64 * 1024;
    // The first allocation is at most 256 KiB, whatever the count claims.
    out.reserve(qMin<qsizetype>(qsizetype(announced), 4 * chunkSize));
    int result = Z_OK;
    bool tooLarge = false;
    do {
        const qsizetype used = out.size();
        // Room allows one byte past maxSize. With maxSize 100 and used 0, room is 101; if all 101
        // bytes are written, size 101 > 100 marks it TooLarge.
        const qsizetype room = qMin<qsizetype>(chunkSize, qsizetype(maxSize) - used + 1);
        out.resize(used + room);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        stream.avail_out = uInt(room);
        result = ::inflate(&stream, Z_NO_FLUSH);
        // Shrinks out back to the bytes zlib actually wrote.
        out.resize(used + room - qsizetype(stream.avail_out));
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        if (quint64(out.size()) > maxSize) {
            tooLarge = true;
            break;
        }
        // No progress with input left means the stream is cut short.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;
    } while (result != Z_STREAM_END);
    // Reached on every path after a successful inflateInit, so zlib's state is always freed.
    inflateEnd(&stream);

    if (tooLarge)
        return fail(TooLarge,
                    QStringLiteral("The compressed data uncompresses to more than the %1 bytes allowed.").arg(maxSize));
    // A stream that stopped with Z_OK because it was cut short also ends up here as Damaged.
    if (result != Z_STREAM_END)
        return fail(Damaged, QStringLiteral("The compressed data does not uncompress."));
    return Ok;
}

namespace {

// Runs a zlib stream over packed's data after its four-byte count, handing
// each stretch of room that next asks for to inflate. next returns false when
// it has no room left. TooLarge when output remains after the last room.
template<typename Next>
Result run(const QByteArray &packed, Next next, qsizetype *produced)
{
    *produced = 0;
    if (packed.size() < 4)
        return TooShort;
    const qsizetype streamSize = packed.size() - 4;
    if (quint64(streamSize) > std::numeric_limits<uInt>::max())
        return TooLarge;
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return Damaged;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + 4));
    stream.avail_in = uInt(streamSize);
    // Damaged unless one of the cases below sets otherwise.
    Result outcome = Damaged;
    char probe = 0;
    for (;;) {
        char *room = nullptr;
        qsizetype roomSize = 0;
        // total_out tells the callback how much has been written so far, which inflateInto uses as
        // the offset into its buffer.
        const bool hasRoom = next(stream.total_out, room, roomSize);
        if (!hasRoom) {
            // Out of room: the stream must end here without another byte.
            room = &probe;
            roomSize = 1;
        }
        stream.next_out = reinterpret_cast<Bytef *>(room);
        stream.avail_out = uInt(roomSize);
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        // Checked before Z_STREAM_END, so a stream whose last byte lands in the probe is still
        // TooLarge.
        if (!hasRoom && stream.avail_out == 0) {
            outcome = TooLarge;
            break;
        }
        if (result == Z_STREAM_END) {
            outcome = Ok;
            break;
        }
        // Damaged also covers input used up while room was left, and the probe left empty without
        // the stream ending.
        if (result != Z_OK || (!hasRoom) || (stream.avail_in == 0 && stream.avail_out != 0)) {
            outcome = Damaged;
            break;
        }
    }
    *produced = qsizetype(stream.total_out);
    inflateEnd(&stream);
    return outcome;
}

} // namespace

Result inflateInto(const QByteArray &packed, char *buffer, qsizetype capacity, qsizetype *produced)
{
    qsizetype written = 0;
    const Result result = run(
        packed,
        [&](uLong total, char *&room, qsizetype &size) {
            // No room is left once the buffer is full; the probe then decides between Ok and
            // TooLarge.
            if (qsizetype(total) >= capacity)
                return false;
            room = buffer + total;
            // Capped because avail_out is a uInt; run asks again for the rest.
            size = qMin<qsizetype>(capacity - qsizetype(total), std::numeric_limits<uInt>::max());
            return true;
        },
        &written);
    if (produced)
        *produced = qMin(written, capacity);
    return result;
}

Result measure(const QByteArray &packed, quint32 maxSize, qsizetype *size)
{
    // The output goes into this reused scratch buffer and is never kept.
    char scratch[16 * 1024];
    qsizetype total = 0;
    const Result result = run(
        packed,
        [&](uLong produced, char *&room, qsizetype &roomSize) {
            if (qsizetype(produced) >= qsizetype(maxSize))
                return false;
            room = scratch;
            // Room never takes the total past maxSize; e.g. with maxSize 20000 and 16384 produced,
            // room is 3616.
            roomSize = qMin<qsizetype>(sizeof scratch, qsizetype(maxSize) - qsizetype(produced));
            return true;
        },
        &total);
    if (size)
        *size = qMin(total, qsizetype(maxSize));
    return result;
}

} // namespace BoundedInflate
