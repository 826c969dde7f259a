#pragma once

#include "CTestXmlWriter.h"

class QByteArray;

// Writes the test XML document as plain UTF-8 into the caller's byte array,
// replacing what it held. The array must outlive every save.
class CTestXmlByteArrayWriter : public CTestXmlWriter
{
public:
    explicit CTestXmlByteArrayWriter(QByteArray *target);
    ~CTestXmlByteArrayWriter() override;

protected:
    QXmlStreamWriter *createWriter() const override;

private:
    QByteArray *m_target;
};
