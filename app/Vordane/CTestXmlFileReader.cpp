#include "CTestXmlFileReader.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

CTestXmlFileReader::CTestXmlFileReader(QFile &file)
    : m_file(file)
{
}

CTestXmlFileReader::~CTestXmlFileReader() = default;

QXmlStreamReader *CTestXmlFileReader::createReader() const
{
    QByteArray document;
    if (m_file.isOpen() || m_file.open(QIODevice::ReadOnly)) {
        document = m_file.readAll();
    } else {
        setSourceError(QStringLiteral("Cannot open \"%1\": %2").arg(m_file.fileName(), m_file.errorString()));
    }
    if (!validate(document))
        return nullptr;
    return new QXmlStreamReader(document);
}
