/*
 * Gives load a stream over the held document text, or null when validate refuses the text's UTF-8
 * bytes.
 */
#include "CTestXmlStringReader.h"

#include <QXmlStreamReader>

CTestXmlStringReader::CTestXmlStringReader(const QString &document)
    : m_document(document)
{
}

CTestXmlStringReader::~CTestXmlStringReader() = default;

QXmlStreamReader *CTestXmlStringReader::createReader() const
{
    if (!validate(m_document.toUtf8()))
        return nullptr;
    return new QXmlStreamReader(m_document);
}
