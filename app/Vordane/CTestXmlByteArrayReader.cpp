#include "CTestXmlByteArrayReader.h"

#include <QXmlStreamReader>
#include <QtEndian>

CTestXmlByteArrayReader::CTestXmlByteArrayReader(const QByteArray &document, bool plain)
{
    if (plain) {
        m_document = document;
        return;
    }
    if (document.size() >= 4) {
        const quint32 announced = qFromBigEndian<quint32>(document.constData());
        if (announced > MAX_UNCOMPRESSED_SIZE) {
            m_refusal = QStringLiteral("The compressed document announces %1 bytes, more than the %2 allowed.")
                            .arg(announced)
                            .arg(MAX_UNCOMPRESSED_SIZE);
            return;
        }
    }
    m_document = qUncompress(document);
    if (m_document.isEmpty())
        m_refusal = QStringLiteral("The compressed document does not uncompress.");
}

CTestXmlByteArrayReader::~CTestXmlByteArrayReader() = default;

QXmlStreamReader *CTestXmlByteArrayReader::createReader() const
{
    if (!m_refusal.isEmpty())
        setSourceError(m_refusal);
    if (!validate(m_document))
        return nullptr;
    return new QXmlStreamReader(m_document);
}
