#pragma once

#include "CGroupData.h"

#include <QString>

class CTest;
class CTestData;
class QXmlStreamWriter;

// Writes a CTest as the instrument's test XML document. The document carries
// one analyte: the values of the test's first analyte are written. Curves on
// standards taken over from other tests, the experiment type, sample-group
// colours and the header items are not part of it. Subclasses supply the
// stream over a string, a file or a byte array.
class CTestXmlWriter
{
public:
    CTestXmlWriter();
    virtual ~CTestXmlWriter();

    // results adds the test description, the header lines and the measured
    // values of the wells. False when the target did not open or the stream
    // failed to write.
    bool save(CTest &test, bool results) const;
    // name, description, createdBy, createdOn and an empty units.
    void writeTestDataElements(QXmlStreamWriter *xml, CTestData *data) const;
    QString typeToString(CGroupData::GroupType type) const;

    QString lastError() const;

protected:
    // A new stream over the target, owned by the caller; null when the
    // target cannot be written (with setTargetError).
    virtual QXmlStreamWriter *createWriter() const = 0;
    void setTargetError(const QString &error) const;

private:
    void writeExperiments(QXmlStreamWriter &xml, CTest &test, int analyteId, bool hasAnalyte) const;
    void writePlates(QXmlStreamWriter &xml, CTest &test, int analyteId, bool hasAnalyte, bool results) const;
    void writeAuditTrail(QXmlStreamWriter &xml, CTest &test) const;

    mutable QString m_lastError;
};
