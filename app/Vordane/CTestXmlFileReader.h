#pragma once

#include "CTestXmlReader.h"

class QFile;

// Reads the test XML document from a file. The file is the caller's: it is
// opened read-only when it is not open yet and left open for the caller to
// close, so it must outlive every load.
class CTestXmlFileReader : public CTestXmlReader
{
public:
    explicit CTestXmlFileReader(QFile &file);
    ~CTestXmlFileReader() override;

protected:
    QXmlStreamReader *createReader() const override;

private:
    QFile &m_file;
};
