#pragma once

#include "CTestXmlWriter.h"

class QString;

// Writes the test XML document into the caller's string, replacing what it
// held. The string must outlive every save.
class CTestXmlStringWriter : public CTestXmlWriter
{
public:
    explicit CTestXmlStringWriter(QString *target);
    ~CTestXmlStringWriter() override;

protected:
    QXmlStreamWriter *createWriter() const override;

private:
    QString *m_target;
};
