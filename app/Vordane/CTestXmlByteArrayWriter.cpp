#include "CTestXmlByteArrayWriter.h"

#include <QByteArray>
#include <QXmlStreamWriter>

CTestXmlByteArrayWriter::CTestXmlByteArrayWriter(QByteArray *target)
    : m_target(target)
{
}

CTestXmlByteArrayWriter::~CTestXmlByteArrayWriter() = default;

QXmlStreamWriter *CTestXmlByteArrayWriter::createWriter() const
{
    if (!m_target) {
        setTargetError(QStringLiteral("No byte array to write the test document into."));
        return nullptr;
    }
    // The stream writes from the start without truncating: a longer old
    // content would leave its tail behind the new document.
    m_target->clear();
    return new QXmlStreamWriter(m_target);
}
