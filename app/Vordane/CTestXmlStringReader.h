#pragma once

#include "CTestXmlReader.h"

#include <QString>

// Reads the test XML document from a text, such as the template text that a
// raw-data file carries in its "Template:" header line.
class CTestXmlStringReader : public CTestXmlReader
{
public:
    explicit CTestXmlStringReader(const QString &document);
    ~CTestXmlStringReader() override;

protected:
    QXmlStreamReader *createReader() const override;

private:
    QString m_document;
};
