/*
 * Reads and writes the raw-data binary file. It holds a header (an identifier string, a format
 * version and a list of text lines) followed by well records, each a big-endian 64-bit total
 * length and then its fields, all in one fixed QDataStream encoding. A reader opens in Read mode,
 * which checks the header and remembers where records start, then walks records with readResult,
 * skipResult, goto1stResult or readNthResult. A writer opens in Write mode, calls writeHeader at
 * position 0 and then writeResult per record, or opens in Append mode to add records. The two bin
 * series are stored as compressed blocks with a derived checksum, and every call leaves its status
 * in lastError().
 */
#include "CRawDataBinaryFile.h"

#include "BoundedInflate.h"
#include "InputFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSysInfo>
#include <QtEndian>

namespace {

// The stream encoding of the format (Qt 5.4's).
constexpr int STREAM_VERSION = 16;

} // namespace

const QString CRawDataBinaryFile::m_fileHeaderIdentifier = QStringLiteral("HALVARDSCIENCE-TAVEN");
const QByteArray CRawDataBinaryFile::CHECKSUM_TEXT = QByteArrayLiteral("QuorinRawData1");

CRawDataBinaryFile::CRawDataBinaryFile() = default;

CRawDataBinaryFile::~CRawDataBinaryFile()
{
    close();
}

void CRawDataBinaryFile::prepare(QDataStream &stream) const
{
    // Every stream on the file, and the in-memory ones for a record's body, must be set up alike,
    // or a field would be read in a different encoding than it was written.
    stream.setVersion(STREAM_VERSION);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

bool CRawDataBinaryFile::open(const QString &path, int mode)
{
    // Closing first resets the error, mode, version and header, so nothing from a previous file
    // survives a new open.
    close();
    m_refusalReason.clear();
    m_fileName = path;
    m_mode = mode;
    // An invalid mode fails before any QFile is made.
    if (mode != Write && mode != Read && mode != Append) {
        m_mode = Closed;
        m_lastError = InvalidMode;
        return false;
    }
    m_file = QSharedPointer<QFile>::create(path);
    if (mode == Read) {
        // A device or a pipe would feed the reader without end or hold the
        // open: only a regular file is read.
        const InputFile::Result opened = InputFile::open(*m_file);
        if (!opened.isRead()) {
            close();
            if (opened.refused())
                m_refusalReason = opened.reason;
            m_lastError = NotReadable;
            return false;
        }
        if (!readHeader(m_headerLines)) {
            // The error is saved because close() resets m_lastError to NoError.
            const int error = m_lastError;
            close();
            m_lastError = error;
            return false;
        }
        m_lastError = NoError;
        return true;
    }
    // Write truncates an existing file; Append keeps its content and writes after it.
    const QIODevice::OpenMode openMode =
        mode == Write ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_file->open(openMode)) {
        close();
        m_lastError = NotWritable;
        return false;
    }
    m_lastError = NoError;
    return true;
}

void CRawDataBinaryFile::close()
{
    m_lastError = NoError;
    m_mode = Closed;
    m_fileVersion = 0;
    m_firstResultPosition = 0;
    m_headerLines.clear();
    if (m_file && m_file->isOpen())
        m_file->close();
    // This drops this object's reference to the file; the next open makes a new one.
    m_file.reset();
}

bool CRawDataBinaryFile::isOpen() const
{
    return m_file && m_mode != Closed && m_file->isOpen();
}

int CRawDataBinaryFile::lastError() const
{
    return m_lastError;
}

int CRawDataBinaryFile::getErrorForStatusCode(int status) const
{
    switch (status) {
    case QDataStream::Ok:
        return NoError;
    case QDataStream::ReadPastEnd:
        return EndOfData;
    case QDataStream::ReadCorruptData:
        return CorruptData;
    case QDataStream::WriteFailed:
        return NotWritable;
    // Any status not listed, such as a size-limit status, maps to InvalidMode.
    default:
        return InvalidMode;
    }
}

QString CRawDataBinaryFile::fileName() const
{
    return m_fileName;
}

QString CRawDataBinaryFile::refusalReason() const
{
    return m_refusalReason;
}

bool CRawDataBinaryFile::readableState()
{
    if (!m_file || m_mode != Read || !m_file->isOpen()) {
        m_lastError = NotReadable;
        return false;
    }
    return true;
}

qint64 CRawDataBinaryFile::bytesLeft() const
{
    // The value is clamped at 0 when the position lies past the end.
    return qMax<qint64>(0, m_file->size() - m_file->pos());
}

bool CRawDataBinaryFile::readLines(QDataStream &stream, qint64 maxBytes, QStringList &lines)
{
    // Qt reserves a stored list count before reading a single entry: a few
    // bytes could claim billions. Every entry takes at least four bytes.
    lines.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    // maxBytes includes the four bytes of the count itself, and each entry takes at least four.
    // With 40 bytes left, at most (40 - 4) / 4 = 9 lines are accepted.
    if (count > MAX_LINES || qint64(count) > (maxBytes - 4) / 4)
        return false;
    lines.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QString line;
        stream >> line;
        if (stream.status() != QDataStream::Ok)
            return false;
        lines.append(line);
    }
    return true;
}

bool CRawDataBinaryFile::readHeader(QStringList &lines)
{
    if (!readableState())
        return false;
    QDataStream stream(m_file.data());
    prepare(stream);
    const qint64 size = m_file->size();
    QString identifier;
    qint32 version = 0;
    stream >> identifier >> version;
    // The version is stored before the checks. readResultBlocks relies on it to know which fields
    // a record carries.
    m_fileVersion = version;
    m_lastError = getErrorForStatusCode(stream.status());
    // The byte limit is taken from the file position after the identifier and version, so it
    // counts the header lines' bytes only.
    if (stream.status() != QDataStream::Ok || identifier != m_fileHeaderIdentifier
        || !readLines(stream, size - m_file->pos(), lines)) {
        lines.clear();
        m_lastError = BadHeader;
        return false;
    }
    // A newer version is refused only after the whole header parsed. open() then closes the file.
    if (version > m_version) {
        m_lastError = NewerVersion;
        return false;
    }
    // Records start right after the header. goto1stResult returns here.
    m_firstResultPosition = m_file->pos();
    m_lastError = NoError;
    return true;
}

bool CRawDataBinaryFile::getHeader(QStringList &lines)
{
    lines = m_headerLines;
    // A header with no lines counts as a failure even on an open file.
    if (m_headerLines.isEmpty()) {
        m_lastError = NoHeaderLines;
        return false;
    }
    return true;
}

bool CRawDataBinaryFile::writeHeader(const QStringList &lines)
{
    // The header only ever goes at the very start of a file opened for Write.
    if (!m_file || m_mode != Write || !m_file->isOpen() || m_file->pos() != 0) {
        m_lastError = NotWritable;
        return false;
    }
    QDataStream stream(m_file.data());
    prepare(stream);
    stream << m_fileHeaderIdentifier << m_version << lines;
    m_lastError = getErrorForStatusCode(stream.status());
    return stream.status() == QDataStream::Ok;
}

bool CRawDataBinaryFile::readResultBlocks(QStringList &recordLines, CFileWellResult &record, QByteArray &focusBlock,
                                          QByteArray &wellScanBlock)
{
    if (!readableState())
        return false;
    // The start is kept so that a short body read can put the position back.
    const qint64 start = m_file->pos();
    const qint64 left = bytesLeft();
    if (left == 0) {
        m_lastError = EndOfData;
        return false;
    }
    // Anything after the last record, even a few bytes, is a record cut short.
    QDataStream lengthStream(m_file.data());
    prepare(lengthStream);
    qint64 length = 0;
    lengthStream >> length;
    // The stored length counts its own 8 bytes. So 8 or less leaves no body, and more than left
    // runs past the file. With 200 bytes left, a length of 120 reads a 112-byte body.
    if (lengthStream.status() != QDataStream::Ok || length <= 8 || length > left) {
        m_lastError = CorruptData;
        return false;
    }
    const QByteArray body = m_file->read(length - 8);
    if (body.size() != length - 8) {
        m_file->seek(start);
        m_lastError = CorruptData;
        return false;
    }

    // The fields are parsed from the record's own bytes, so no read can
    // reach past its stored length.
    QDataStream stream(body);
    prepare(stream);
    if (!readLines(stream, body.size(), recordLines)) {
        m_lastError = CorruptData;
        return false;
    }
    stream >> record.m_plateNumber >> record.m_wellNumber >> record.m_focusBinSizeMicroSeconds >> focusBlock
        >> record.m_wellScanBinSizeMicroSeconds >> wellScanBlock >> record.m_hasAlgResults >> record.m_baselineNoise
        >> record.m_outerFocusPeakMicroSteps >> record.m_innerFocusPeakMicroSteps >> record.m_temperatureC
        >> record.m_checksum >> record.m_outerFocusPeakCounts;
    // Fields are gated by file version. A version 2 record ends after m_outerFocusPeakCounts,
    // version 3 adds three ints and version 4 four more fields. Fields a version lacks keep the
    // values the caller's record had.
    if (m_fileVersion >= 3)
        stream >> record.m_plateTypeIndex >> record.m_plateStatus >> record.m_numTotalFailures;
    if (m_fileVersion >= 4)
        stream >> record.m_startTime >> record.m_plateTemperatureC >> record.m_numFocusFailures
            >> record.m_numWellScanFailures;
    if (m_fileVersion >= 5)
        stream >> record.m_isExtendedScan;
    // Bytes left over inside the body mean the record does not have this version's layout, so it
    // is treated as corrupt.
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) {
        m_lastError = CorruptData;
        return false;
    }
    m_lastError = NoError;
    return true;
}

int CRawDataBinaryFile::decodeBlocks(CFileWellResult &record, const QByteArray &focusBlock,
                                     const QByteArray &wellScanBlock)
{
    // A stored checksum of 0 skips the check.
    if (record.m_checksum != 0 && record.m_checksum != checksumOf(focusBlock, wellScanBlock))
        return ChecksumMismatch;
    QList<quint16> focus;
    QList<quint16> wellScan;
    if (!uncompress(focusBlock, focus) || !uncompress(wellScanBlock, wellScan))
        return CorruptData;
    // The series are replaced only when both blocks decode, so a failure leaves the record's bins
    // as they were.
    record.m_focusBins = focus;
    record.m_wellScanBins = wellScan;
    return NoError;
}

bool CRawDataBinaryFile::readResult(QStringList &recordLines, CFileWellResult &record)
{
    QByteArray focusBlock;
    QByteArray wellScanBlock;
    if (!readResultBlocks(recordLines, record, focusBlock, wellScanBlock))
        return false;
    m_lastError = decodeBlocks(record, focusBlock, wellScanBlock);
    return m_lastError == NoError;
}

bool CRawDataBinaryFile::writeResult(const QStringList &recordLines, const CFileWellResult &record)
{
    // A position above 0 keeps a record from going before a header: a new Write file needs
    // writeHeader first, and an appended file must not be empty.
    if (!m_file || (m_mode != Write && m_mode != Append) || !m_file->isOpen() || m_file->pos() <= 0) {
        m_lastError = NotWritable;
        return false;
    }
    const QByteArray focusBlock = compress(record.m_focusBins);
    const QByteArray wellScanBlock = compress(record.m_wellScanBins);
    // The checksum is computed afresh from the compressed blocks; record.m_checksum is not
    // written.
    const qint32 checksum = checksumOf(focusBlock, wellScanBlock);

    // The record is built in memory with its true length, then written in
    // one piece: an appending device cannot patch a length in place.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        prepare(stream);
        // The leading qint64(0) reserves room for the length, which is patched once the size is
        // known. Every version's fields are written.
        stream << qint64(0) << recordLines << record.m_plateNumber << record.m_wellNumber
               << record.m_focusBinSizeMicroSeconds << focusBlock << record.m_wellScanBinSizeMicroSeconds
               << wellScanBlock << record.m_hasAlgResults << record.m_baselineNoise
               << record.m_outerFocusPeakMicroSteps << record.m_innerFocusPeakMicroSteps << record.m_temperatureC
               << checksum << record.m_outerFocusPeakCounts;
        stream << record.m_plateTypeIndex << record.m_plateStatus << record.m_numTotalFailures;
        stream << record.m_startTime << record.m_plateTemperatureC << record.m_numFocusFailures
               << record.m_numWellScanFailures;
        stream << record.m_isExtendedScan;
        if (stream.status() != QDataStream::Ok) {
            m_lastError = NotWritable;
            return false;
        }
    }
    // The length counts its own 8 bytes, in the stream's big-endian order: a 112-byte body gives
    // 120.
    qToBigEndian<qint64>(qint64(bytes.size()), bytes.data());

    QDataStream stream(m_file.data());
    prepare(stream);
    // writeRawData adds no length prefix of its own, so the bytes land exactly as built. A short
    // write is reported as WriteFailed.
    if (stream.writeRawData(bytes.constData(), int(bytes.size())) != bytes.size())
        stream.setStatus(QDataStream::WriteFailed);
    m_lastError = getErrorForStatusCode(stream.status());
    return stream.status() == QDataStream::Ok;
}

bool CRawDataBinaryFile::skipResult()
{
    if (!readableState())
        return false;
    const qint64 left = bytesLeft();
    if (left == 0) {
        m_lastError = EndOfData;
        return false;
    }
    QDataStream stream(m_file.data());
    prepare(stream);
    qint64 length = 0;
    stream >> length;
    // The checks are the same as in readResultBlocks, but the body is skipped by seeking rather
    // than read.
    if (stream.status() != QDataStream::Ok || length <= 8 || length > left) {
        m_lastError = CorruptData;
        return false;
    }
    if (!m_file->seek(m_file->pos() + length - 8)) {
        m_lastError = CorruptData;
        return false;
    }
    m_lastError = NoError;
    return true;
}

bool CRawDataBinaryFile::goto1stResult()
{
    if (!readableState())
        return false;
    m_file->seek(m_firstResultPosition);
    m_lastError = NoError;
    return true;
}

bool CRawDataBinaryFile::readNthResult(int n, QStringList &recordLines, CFileWellResult &record)
{
    if (!m_file || m_mode != Read || !m_file->isOpen())
        return false;
    // n is zero-based: n = 2 skips two records and reads the third. The scan always starts from
    // the first record.
    goto1stResult();
    if (n < 0)
        return false;
    for (int i = 0; i < n; ++i) {
        if (!skipResult())
            return false;
    }
    return readResult(recordLines, record);
}

bool CRawDataBinaryFile::flush()
{
    if (!m_file || m_mode != Write || !m_file->isOpen()) {
        m_lastError = NotWritable;
        return false;
    }
    m_lastError = m_file->flush() ? NoError : NotWritable;
    return m_lastError == NoError;
}

QByteArray CRawDataBinaryFile::compress(const QList<quint16> &bins)
{
    // Each bin becomes two little-endian bytes. qCompress then prefixes the 4-byte big-endian
    // uncompressed size, which seriesBytes reads back. Three bins make 6 raw bytes.
    QByteArray raw(bins.size() * 2, Qt::Uninitialized);
    char *out = raw.data();
    for (qsizetype i = 0; i < bins.size(); ++i)
        qToLittleEndian<quint16>(bins.at(i), out + 2 * i);
    return qCompress(raw, 4);
}

namespace {

// The size a block announces when it is well formed for a series: 0 for the
// empty series (exactly four zero bytes), else an even count of at most
// MAX_BINS bins; -1 for anything else.
qint64 seriesBytes(const QByteArray &block)
{
    if (block.size() < 4)
        return -1;
    const quint32 announced = BoundedInflate::announcedSize(block);
    if (announced == 0)
        return block.size() == 4 ? 0 : -1;
    // Odd or oversized claims are rejected before anything is allocated.
    if (announced % 2 != 0 || announced > 2 * CRawDataBinaryFile::MAX_BINS)
        return -1;
    return announced;
}

} // namespace

bool CRawDataBinaryFile::uncompress(const QByteArray &block, QList<quint16> &bins)
{
    bins.clear();
    const qint64 bytes = seriesBytes(block);
    if (bytes <= 0)
        return bytes == 0;
    // Inflated straight into the series: the stored values are little-endian.
    QList<quint16> values(qsizetype(bytes / 2));
    qsizetype produced = 0;
    if (BoundedInflate::inflateInto(block, reinterpret_cast<char *>(values.data()), qsizetype(bytes), &produced)
            != BoundedInflate::Ok
        || produced != bytes)
        return false;
    // On a big-endian host, each value is swapped back from the stored little-endian order.
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        for (quint16 &value : values)
            value = qFromLittleEndian(value);
    }
    bins = values;
    return true;
}

bool CRawDataBinaryFile::validBlock(const QByteArray &block)
{
    const qint64 bytes = seriesBytes(block);
    if (bytes <= 0)
        return bytes == 0;
    qsizetype produced = 0;
    // This checks a block the way uncompress does, but only measures the inflated size without
    // keeping the output.
    return BoundedInflate::measure(block, quint32(bytes), &produced) == BoundedInflate::Ok && produced == bytes;
}

int CRawDataBinaryFile::verifyBlocks(const CFileWellResult &record, const QByteArray &focusBlock,
                                     const QByteArray &wellScanBlock)
{
    if (record.m_checksum != 0 && record.m_checksum != checksumOf(focusBlock, wellScanBlock))
        return ChecksumMismatch;
    // This is the decodeBlocks check without decoding: a record can be vetted while its series
    // stay compressed.
    return validBlock(focusBlock) && validBlock(wellScanBlock) ? NoError : CorruptData;
}

int CRawDataBinaryFile::computeChecksum(const QByteArray &focusBlock, const QByteArray &wellScanBlock) const
{
    return checksumOf(focusBlock, wellScanBlock);
}

int CRawDataBinaryFile::checksumOf(const QByteArray &focusBlock, const QByteArray &wellScanBlock)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash covers a fixed prefix and then the two compressed blocks, in that order.
    hash.addData(CHECKSUM_TEXT);
    hash.addData(focusBlock);
    hash.addData(wellScanBlock);
    const QByteArray hex = hash.result().toHex();
    // Seven hex digits make at most 28 bits, so the result always fits a non-negative int (0 to
    // 268435455). A digest ending in "00000ff" gives 255.
    return int(hex.right(7).toUInt(nullptr, 16));
}
