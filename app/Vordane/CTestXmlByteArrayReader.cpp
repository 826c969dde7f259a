/*
 * Supplies the test reader with a stream over bytes in memory: the constructor keeps plain bytes
 * as they are, or inflates the compressed form under a size bound and records why inflating
 * failed. createReader passes any such reason on as the source error, so load can report it,
 * before wrapping the kept bytes.
 */
#include "CTestXmlByteArrayReader.h"

#include "BoundedInflate.h"

#include <QXmlStreamReader>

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
    QString reason;
    switch (BoundedInflate::inflate(packed, maxSize, document, &reason)) {
    case BoundedInflate::Ok:
        return true;
    case BoundedInflate::TooShort:
        error = QStringLiteral("The compressed document is too short.");
        break;
    case BoundedInflate::TooLarge:
        // Two cases give TooLarge: the announced length itself exceeds maxSize, or the stream
        // outgrew maxSize while inflating.
        error = BoundedInflate::announcedSize(packed) > maxSize
                    ? QStringLiteral("The compressed document announces %1 bytes, more than the %2 allowed.")
                          .arg(BoundedInflate::announcedSize(packed))
                          .arg(maxSize)
                    : QStringLiteral("The compressed document uncompresses to more than the %1 bytes allowed.")
                          .arg(maxSize);
        break;
    case BoundedInflate::Damaged:
        error = QStringLiteral("The compressed document does not uncompress.");
        break;
    }
    return false;
}

QXmlStreamReader *CTestXmlByteArrayReader::createReader() const
{
    if (!m_refusal.isEmpty())
        setSourceError(m_refusal);
    if (!validate(m_document))
        return nullptr;
    return new QXmlStreamReader(m_document);
}
