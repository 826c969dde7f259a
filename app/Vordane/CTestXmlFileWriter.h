#pragma once

#include "CTestXmlWriter.h"

class QFile;

// Writes the test XML document into the caller's file, which is opened
// write-only (emptying it) and left open for the caller to close.
class CTestXmlFileWriter : public CTestXmlWriter
{
public:
    explicit CTestXmlFileWriter(QFile &file);
    ~CTestXmlFileWriter() override;

protected:
    QXmlStreamWriter *createWriter() const override;

private:
    QFile &m_file;
};
