#pragma once

#include "CFileWellResult.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QDataStream;
class QFile;

// The instrument's raw-data file (".dxd"): a header of text lines (among
// them the test template) and one record per scanned well with its
// compressed focus and well-scan series and a checksum. Reads, writes and
// appends; one thread at a time. Every operation but the queries returns
// false on failure and leaves a RawFileError in lastError().
//
// Everything read is outside input: list counts, record lengths and the
// compressed series' sizes are bounded before anything is allocated, and a
// record whose fields do not end exactly at its stored length is corrupt.
class CRawDataBinaryFile
{
public:
    enum RawFileError {
        NoError = 0,
        InvalidMode = 1,
        EndOfData = 2,
        NotReadable = 3,
        NotWritable = 4,
        BadHeader = 5,
        NewerVersion = 6,
        NoHeaderLines = 7,
        ChecksumMismatch = 8,
        CorruptData = 9
    };

    enum Mode { Closed = 0, Write = 1, Read = 2, Append = 3 };

    static const QString m_fileHeaderIdentifier;
    static constexpr qint32 m_version = 5;

    // The most lines a header or a record may hold.
    static constexpr quint32 MAX_LINES = 100000;
    // The most bins a compressed series may announce.
    static constexpr quint32 MAX_BINS = 1u << 24;
    // The text at the head of every record checksum: files are only
    // interchangeable between builds that share it.
    static const QByteArray CHECKSUM_TEXT;

    CRawDataBinaryFile();
    virtual ~CRawDataBinaryFile();

    bool open(const QString &path, int mode);
    void close();
    bool isOpen() const;
    int lastError() const;
    int getErrorForStatusCode(int status) const;
    QString fileName() const;
    // Why the last open for reading refused the file for what it is (not a
    // regular file), for the user; empty otherwise. Its code is NotReadable.
    QString refusalReason() const;

    bool readHeader(QStringList &lines);
    bool getHeader(QStringList &lines);
    bool writeHeader(const QStringList &lines);

    bool readResult(QStringList &recordLines, CFileWellResult &record);
    bool writeResult(const QStringList &recordLines, const CFileWellResult &record);
    bool skipResult();
    bool goto1stResult();
    bool readNthResult(int n, QStringList &recordLines, CFileWellResult &record);
    bool flush();

    // Reads the next record like readResult, but leaves its two compressed
    // blocks unchecked and not inflated: decodeBlocks does that later, on
    // any thread.
    bool readResultBlocks(QStringList &recordLines, CFileWellResult &record, QByteArray &focusBlock,
                          QByteArray &wellScanBlock);
    // Verifies the record's stored checksum against the blocks and inflates
    // them into its series. NoError, ChecksumMismatch (series untouched) or
    // CorruptData.
    static int decodeBlocks(CFileWellResult &record, const QByteArray &focusBlock, const QByteArray &wellScanBlock);
    // The same verdict as decodeBlocks without keeping the series.
    static int verifyBlocks(const CFileWellResult &record, const QByteArray &focusBlock,
                            const QByteArray &wellScanBlock);

    static QByteArray compress(const QList<quint16> &bins);
    // False (bins empty) unless the block is four zero bytes (no bins) or
    // announces an even size of at most MAX_BINS bins and inflates to exactly
    // that.
    static bool uncompress(const QByteArray &block, QList<quint16> &bins);
    // Whether uncompress would accept the block.
    static bool validBlock(const QByteArray &block);
    int computeChecksum(const QByteArray &focusBlock, const QByteArray &wellScanBlock) const;
    static int checksumOf(const QByteArray &focusBlock, const QByteArray &wellScanBlock);

private:
    Q_DISABLE_COPY(CRawDataBinaryFile)

    void prepare(QDataStream &stream) const;
    bool readableState();
    qint64 bytesLeft() const;
    // Reads a string list whose count must be within maxBytes / 4 and MAX_LINES.
    static bool readLines(QDataStream &stream, qint64 maxBytes, QStringList &lines);

    QString m_fileName;
    int m_mode = Closed;
    QSharedPointer<QFile> m_file;
    qint32 m_fileVersion = 0;
    QStringList m_headerLines;
    qint64 m_firstResultPosition = 0;
    int m_lastError = NoError;
    QString m_refusalReason;
};
