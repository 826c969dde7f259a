#include "CTestXmlByteArrayReader.h"

#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

#include <limits>

CTestXmlByteArrayReader::CTestXmlByteArrayReader(const QByteArray &document, bool plain, quint32 maxUncompressedSize)
{
    if (plain)
        m_document = document;
    else if (!uncompress(document, qMin(maxUncompressedSize, MAX_UNCOMPRESSED_SIZE), m_document, m_refusal))
        m_document.clear();
}

CTestXmlByteArrayReader::~CTestXmlByteArrayReader() = default;

bool CTestXmlByteArrayReader::uncompress(const QByteArray &packed, quint32 maxSize, QByteArray &document,
                                         QString &error)
{
    document.clear();
    if (packed.size() < 4) {
        error = QStringLiteral("The compressed document is too short.");
        return false;
    }
    const quint32 announced = qFromBigEndian<quint32>(packed.constData());
    if (announced > maxSize) {
        error = QStringLiteral("The compressed document announces %1 bytes, more than the %2 allowed.")
                    .arg(announced)
                    .arg(maxSize);
        return false;
    }
    const qsizetype streamSize = packed.size() - 4;
    if (quint64(streamSize) > std::numeric_limits<uInt>::max()) {
        error = QStringLiteral("The compressed document is too large.");
        return false;
    }

    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) {
        error = QStringLiteral("The compressed document cannot be uncompressed.");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + 4));
    stream.avail_in = uInt(streamSize);

    constexpr int chunkSize = 64 * 1024;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    char *chunk = buffer.data();
    int result = Z_OK;
    bool tooLarge = false;
    do {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = chunkSize;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const qsizetype produced = chunkSize - qsizetype(stream.avail_out);
        if (quint64(document.size()) + quint64(produced) > maxSize) {
            tooLarge = true;
            break;
        }
        document.append(chunk, produced);
    } while (result != Z_STREAM_END);
    inflateEnd(&stream);

    if (tooLarge) {
        error = QStringLiteral("The compressed document uncompresses to more than the %1 bytes allowed.").arg(maxSize);
        document.clear();
        return false;
    }
    if (result != Z_STREAM_END) {
        error = QStringLiteral("The compressed document does not uncompress.");
        document.clear();
        return false;
    }
    return true;
}

QXmlStreamReader *CTestXmlByteArrayReader::createReader() const
{
    if (!m_refusal.isEmpty())
        setSourceError(m_refusal);
    if (!validate(m_document))
        return nullptr;
    return new QXmlStreamReader(m_document);
}
