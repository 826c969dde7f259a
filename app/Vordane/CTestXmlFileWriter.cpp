/*
 * Opens the caller's file write-only when a writer is needed, reporting the file's error as the
 * target error on failure.
 */
#include "CTestXmlFileWriter.h"

#include <QFile>
#include <QXmlStreamWriter>

CTestXmlFileWriter::CTestXmlFileWriter(QFile &file)
    : m_file(file)
{
}

CTestXmlFileWriter::~CTestXmlFileWriter() = default;

QXmlStreamWriter *CTestXmlFileWriter::createWriter() const
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        setTargetError(QStringLiteral("Cannot open \"%1\" for writing: %2").arg(m_file.fileName(), m_file.errorString()));
        return nullptr;
    }
    return new QXmlStreamWriter(&m_file);
}
