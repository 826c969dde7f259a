#include "CTestXmlStringWriter.h"

#include <QString>
#include <QXmlStreamWriter>

CTestXmlStringWriter::CTestXmlStringWriter(QString *target)
    : m_target(target)
{
}

CTestXmlStringWriter::~CTestXmlStringWriter() = default;

QXmlStreamWriter *CTestXmlStringWriter::createWriter() const
{
    if (!m_target) {
        setTargetError(QStringLiteral("No string to write the test document into."));
        return nullptr;
    }
    // The stream appends; the target is to hold one document.
    m_target->clear();
    return new QXmlStreamWriter(m_target);
}
