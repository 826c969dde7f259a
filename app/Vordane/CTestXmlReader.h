#pragma once

#include "CGroupData.h"
#include "ImportedNames.h"

#include <QList>
#include <QString>
#include <QStringList>

class CAnalytes;
class CTest;
class CTestDataManager;
class CWellLocation;
class QByteArray;
class QXmlStreamReader;

// Reads the instrument's test XML document (templates, results, the template
// text of raw-data files) into a CTest through the test's managers. Elements
// act as they are met; nothing is collected first. Subclasses supply the
// stream over a string, a file or a byte array.
//
// A document the stream reports as damaged fails the load; what was read
// before the damage stays in the test, which the caller then discards.
// Wells and group members at locations outside the plate are skipped with a
// warning.
class CTestXmlReader
{
public:
    CTestXmlReader();
    virtual ~CTestXmlReader();

    // Adds the document's experiments, plates and audit records to the test.
    // Sample-group colours are set and the test is marked clean afterwards,
    // whatever the result.
    bool load(CTest &test) const;
    // Accepts everything: the instrument's documents are read without a schema.
    bool validate(const QByteArray &document) const;

    // Turns data-file header lines into test fields and header items; replaces
    // the test's header items and header lines, also by empty lists. Returns
    // a warning line for each item that had to change to be kept
    // (ImportedNames::takeHeader).
    static QStringList populateTestHeader(const QList<QString> &lines, CTest &test);
    QString getHeaderAsHtml(const QList<QString> &lines) const;

    // Why the last load failed, with line and column where the stream gives
    // them; empty after a successful load.
    QString lastError() const;
    // What the last load skipped.
    QStringList warnings() const;

protected:
    // A new stream over the source, owned by the caller; null when validate
    // refuses the source.
    virtual QXmlStreamReader *createReader() const = 0;
    // A subclass's reason why its source gave nothing (a file that does not
    // open); load reports it when the document turns out empty.
    void setSourceError(const QString &error) const;

private:
    void readTest(QXmlStreamReader &xml, CTest &test) const;
    void processExperiments(QXmlStreamReader &xml, CTest &test) const;
    void processExperiment(QXmlStreamReader &xml, CTest &test) const;
    void setHeader(QXmlStreamReader &xml, CTest &test) const;
    void processPlates(QXmlStreamReader &xml, CTest &test) const;
    void processPlate(QXmlStreamReader &xml, CTest &test) const;
    void processAuditTrail(QXmlStreamReader &xml, CTest &test) const;
    void processStandards(QXmlStreamReader &xml, CTest &test, int experimentId) const;
    void processStandard(QXmlStreamReader &xml, CTest &test, int experimentId) const;
    void processSampleGroups(QXmlStreamReader &xml, CTest &test, int experimentId) const;
    void processPlateSize(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void processPlateGroups(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void processWells(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void processWell(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void processRawSignalValues(QXmlStreamReader &xml, CTest &test, int plateId,
                                const CWellLocation &location) const;
    void setQuadrant1Name(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void setQuadrant2Name(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void setQuadrant3Name(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void setQuadrant4Name(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void setPlateType(QXmlStreamReader &xml, CTest &test, int plateId) const;
    void setDescription(QXmlStreamReader &xml, CTestDataManager &manager, int id) const;
    void setCreatedBy(QXmlStreamReader &xml, CTestDataManager &manager, int id) const;
    void setCreatedOn(QXmlStreamReader &xml, CTestDataManager &manager, int id) const;
    void setName(QXmlStreamReader &xml, CTestDataManager &manager, int id) const;
    void setUnits(QXmlStreamReader &xml, CAnalytes &analytes, int analyteId) const;
    void setSampleGroupColors(CTest &test) const;
    CGroupData::GroupType groupTypeFromString(const QString &type) const;

    // Counts one more item of a manager against the cap; past it the stream
    // is put into its error state, which ends the load.
    bool admitItem(QXmlStreamReader &xml, int &added, const QString &what) const;
    // The location text when it names a well of the plate as it is now;
    // otherwise a warning and false.
    bool plateLocation(QXmlStreamReader &xml, CTest &test, int plateId, const QString &text,
                       CWellLocation &location) const;
    void warn(QXmlStreamReader &xml, const QString &message) const;

    // Per load: the reader is used by one thread at a time.
    mutable QString m_lastError;
    mutable QString m_sourceError;
    mutable QStringList m_warnings;
    mutable ImportedNames m_names;
    mutable int m_experimentsAdded = 0;
    mutable int m_platesAdded = 0;
};
