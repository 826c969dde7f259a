/*
 * Writes a CTest as the test XML document into a stream that a subclass supplies through
 * createWriter. save clears the last error, opens the stream and writes the root "test" element.
 * Inside it come the secure flag, then, for results only, the description and header lines, then
 * experiments, plates and the audit trail in that fixed order. Per-analyte values come from the
 * first id in the test's analyte list and are left out when the list is empty. Failures are kept
 * in the mutable m_lastError, so the const save can still report why it returned false.
 */
#include "CTestXmlWriter.h"

#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentCurveItem.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTestData.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "QAuditTrail.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QXmlStreamWriter>

#include <memory>

namespace {

// Fixed-point text with exactly that many digits after the point and never an exponent, so
// fixed(0.5, 6) gives "0.500000" and very small concentrations keep their digits.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The document's boolean text, always lower case.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

CTestXmlWriter::CTestXmlWriter() = default;

CTestXmlWriter::~CTestXmlWriter() = default;

QString CTestXmlWriter::lastError() const
{
    return m_lastError;
}

// m_lastError is mutable, so a subclass can record its reason from the const createWriter; save
// then keeps that reason instead of its generic one.
void CTestXmlWriter::setTargetError(const QString &error) const
{
    m_lastError = error;
}

// Any type other than the three named here is written as "Blank".
QString CTestXmlWriter::typeToString(CGroupData::GroupType type) const
{
    switch (type) {
    case CGroupData::StandardCurve:
        return QStringLiteral("Standard Curve");
    case CGroupData::Control:
        return QStringLiteral("Control");
    case CGroupData::Unknown:
        return QStringLiteral("Unknown");
    default:
        return QStringLiteral("Blank");
    }
}

bool CTestXmlWriter::save(CTest &test, bool results) const
{
    // Cleared first so that lastError describes only this save, and so that a message set by
    // createWriter can be told apart from none.
    m_lastError.clear();
    // The unique_ptr owns the caller-owned stream and deletes it on every return path, the early
    // failure included.
    const std::unique_ptr<QXmlStreamWriter> xml(createWriter());
    if (!xml) {
        // A reason given by the subclass through setTargetError wins over this generic one.
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("The target of the test document cannot be written.");
        return false;
    }

    // Indents the output; the content of the document does not depend on it.
    xml->setAutoFormatting(true);
    xml->writeStartDocument();
    xml->writeStartElement(QStringLiteral("test"));
    xml->writeTextElement(QStringLiteral("secure"), boolText(test.secure()));
    // Without results the document is a template: no test description, no header lines and no
    // measured well values.
    if (results) {
        xml->writeTextElement(QStringLiteral("description"), test.description());
        const QList<QString> header = test.header();
        // An empty header leaves out the testInfo element rather than writing it empty.
        if (!header.isEmpty()) {
            xml->writeStartElement(QStringLiteral("testInfo"));
            for (const QString &line : header)
                xml->writeTextElement(QStringLiteral("headerEntry"), line);
            xml->writeEndElement();
        }
    }

    // The document carries one analyte; without any, the per-analyte values
    // are left out.
    const QList<int> analyteIds = test.analyteList()->ids();
    const bool hasAnalyte = !analyteIds.isEmpty();
    // -1 is only a placeholder; every use of analyteId below is guarded by hasAnalyte, so it never
    // reaches an analyte lookup.
    const int analyteId = hasAnalyte ? analyteIds.first() : -1;

    writeExperiments(*xml, test, analyteId, hasAnalyte);
    writePlates(*xml, test, analyteId, hasAnalyte, results);
    writeAuditTrail(*xml, test);

    xml->writeEndElement();
    xml->writeEndDocument();
    // The stream keeps accepting calls after a device write fails, so a single check after the
    // closing element covers the whole document.
    if (xml->hasError()) {
        m_lastError = QStringLiteral("The test document could not be written completely.");
        return false;
    }
    return true;
}

// units is always written empty; the units of the analytes are not written here.
void CTestXmlWriter::writeTestDataElements(QXmlStreamWriter *xml, CTestData *data) const
{
    xml->writeTextElement(QStringLiteral("name"), data->name());
    xml->writeTextElement(QStringLiteral("description"), data->description());
    xml->writeTextElement(QStringLiteral("createdBy"), data->createdBy());
    xml->writeTextElement(QStringLiteral("createdOn"), data->createdOn().toString(Qt::ISODate));
    xml->writeTextElement(QStringLiteral("units"), QString());
}

void CTestXmlWriter::writeExperiments(QXmlStreamWriter &xml, CTest &test, int analyteId, bool hasAnalyte) const
{
    // Curves on standards taken over from other tests cannot be read back.
    const QList<QString> localGroups = test.plateList()->localGroupNames();
    xml.writeStartElement(QStringLiteral("experiments"));
    // Works on a copy of the experiment values taken from the manager.
    QList<CExperimentData> experiments = test.experimentList()->values();
    for (CExperimentData &experiment : experiments) {
        xml.writeStartElement(QStringLiteral("experiment"));
        writeTestDataElements(&xml, &experiment);
        xml.writeStartElement(QStringLiteral("standards"));
        const QList<CExperimentCurveItem> curves = experiment.orderedStandards();
        // An index is used because colorForStandardCurve and sampleGroups look up a standard by
        // its position in orderedStandards. A standard skipped below still uses up its index, so
        // each written standard keeps its own colour and sample groups.
        for (int i = 0; i < curves.size(); ++i) {
            const CExperimentCurveItem &curve = curves.at(i);
            if (!localGroups.contains(curve.standardName()))
                continue;
            xml.writeStartElement(QStringLiteral("standard"));
            xml.writeTextElement(QStringLiteral("groupName"), curve.standardName());
            // The curve fit is written as the integer value of its enum; with no analyte, 0 is
            // written.
            const int fit = hasAnalyte ? int(curve.fit().curveFit(analyteId)) : 0;
            xml.writeTextElement(QStringLiteral("curveFit"), QString::number(fit));
            // "#rrggbb" form; any alpha of the colour is dropped.
            xml.writeTextElement(QStringLiteral("color"), experiment.colorForStandardCurve(i).name(QColor::HexRgb));
            const QList<QString> sampleGroups = experiment.sampleGroups(i);
            // A standard with no sample groups gets no sampleGroups element at all.
            if (!sampleGroups.isEmpty()) {
                xml.writeStartElement(QStringLiteral("sampleGroups"));
                for (const QString &name : sampleGroups)
                    xml.writeTextElement(QStringLiteral("groupName"), name);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        // Closes standards, then the experiment.
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void CTestXmlWriter::writePlates(QXmlStreamWriter &xml, CTest &test, int analyteId, bool hasAnalyte,
                                 bool results) const
{
    xml.writeStartElement(QStringLiteral("plates"));
    QList<CPlateData> plates = test.plateList()->values();
    for (CPlateData &plate : plates) {
        xml.writeStartElement(QStringLiteral("plate"));
        writeTestDataElements(&xml, &plate);
        // The size is the plate's well count.
        xml.writeTextElement(QStringLiteral("size"), QString::number(plate.numWells()));

        xml.writeStartElement(QStringLiteral("groups"));
        const QList<CGroupData> groups = plate.groups();
        for (const CGroupData &group : groups) {
            xml.writeStartElement(QStringLiteral("group"));
            xml.writeTextElement(QStringLiteral("name"), group.name());
            xml.writeTextElement(QStringLiteral("type"), typeToString(group.type()));
            xml.writeStartElement(QStringLiteral("locations"));
            // Each member well is written as its whole-plate location text, the same form the
            // wells use below.
            const QList<CWellLocation> members = plate.wellsForGroup(group);
            for (const CWellLocation &location : members)
                xml.writeTextElement(QStringLiteral("location"), location.toString(CWellLocation::WholePlate));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();

        xml.writeStartElement(QStringLiteral("wells"));
        const QList<CWellLocation> locations = plate.locations();
        for (const CWellLocation &location : locations) {
            // A copy of the well's data at that location.
            const CWellData well = plate.wellAt(location);
            xml.writeStartElement(QStringLiteral("well"));
            xml.writeTextElement(QStringLiteral("location"), location.toString(CWellLocation::WholePlate));
            xml.writeTextElement(QStringLiteral("sampleID"), well.sampleID());
            xml.writeTextElement(QStringLiteral("replicateGroup"), QString::number(well.replicateGroup()));
            // Concentration and dilution need an analyte but not results, so templates carry them
            // too; 15 decimals keep the full double precision in fixed form.
            if (hasAnalyte) {
                xml.writeTextElement(QStringLiteral("concentration"),
                                     fixed(well.expectedConcentration(analyteId), 15));
                xml.writeTextElement(QStringLiteral("dilution"), fixed(well.dilutionFactor(analyteId), 15));
            }
            if (results) {
                if (hasAnalyte)
                    xml.writeTextElement(QStringLiteral("detectedEvents"), fixed(well.response(analyteId), 6));
                xml.writeTextElement(QStringLiteral("noise"), fixed(well.getNoise(), 15));
                xml.writeTextElement(QStringLiteral("defectsPerDe"), fixed(well.getDefectsPerDe(), 15));
                xml.writeTextElement(QStringLiteral("scanTimeSeconds"), fixed(well.getScanTimeSeconds(), 15));
                // Raw signal values belong to an analyte; with none, or with an empty map, no
                // rawSignalValues element is written.
                const QMap<QString, double> rawValues =
                    hasAnalyte ? well.rawSignalValues(analyteId) : QMap<QString, double>();
                if (!rawValues.isEmpty()) {
                    xml.writeStartElement(QStringLiteral("rawSignalValues"));
                    // QMap iterates in key order, so the raw values appear sorted by name.
                    for (auto it = rawValues.cbegin(); it != rawValues.cend(); ++it) {
                        xml.writeStartElement(QStringLiteral("rawSignalValue"));
                        xml.writeTextElement(QStringLiteral("name"), it.key());
                        xml.writeTextElement(QStringLiteral("value"), fixed(it.value(), 6));
                        xml.writeEndElement();
                    }
                    xml.writeEndElement();
                }
                // The run status is written as its integer enum value.
                xml.writeTextElement(QStringLiteral("runStatus"), QString::number(int(well.getRunStatus())));
                if (hasAnalyte) {
                    // Outlier flag and reason are written only for results with an analyte.
                    xml.writeTextElement(QStringLiteral("outlier"), boolText(well.isOutlier(analyteId)));
                    xml.writeTextElement(QStringLiteral("outlierReason"), well.getOutlierReason(analyteId));
                }
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();

        // Quadrant names are written only for 384-well plates; other sizes have none in the
        // document.
        if (plate.plateSize() == CPlateData::Plate384) {
            xml.writeTextElement(QStringLiteral("quad1Name"), plate.quad1Name());
            xml.writeTextElement(QStringLiteral("quad2Name"), plate.quad2Name());
            xml.writeTextElement(QStringLiteral("quad3Name"), plate.quad3Name());
            xml.writeTextElement(QStringLiteral("quad4Name"), plate.quad4Name());
        }
        // The plate type is the last child of the plate, after the wells and any quadrant names.
        xml.writeTextElement(QStringLiteral("type"), plate.typeName());
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void CTestXmlWriter::writeAuditTrail(QXmlStreamWriter &xml, CTest &test) const
{
    xml.writeStartElement(QStringLiteral("auditTrail"));
    const QList<CAuditMessage> messages = test.auditTrail()->messages();
    for (const CAuditMessage &message : messages) {
        xml.writeStartElement(QStringLiteral("auditTrailEntry"));
        // ISO 8601 time text.
        xml.writeTextElement(QStringLiteral("time"), message.time().toString(Qt::ISODate));
        xml.writeTextElement(QStringLiteral("user"), message.userId());
        xml.writeTextElement(QStringLiteral("hostname"), message.hostName());
        xml.writeTextElement(QStringLiteral("description"), message.description());
        xml.writeTextElement(QStringLiteral("entity"), message.entity());
        // Before and after values are written as their toString text.
        xml.writeTextElement(QStringLiteral("before"), message.before().toString());
        xml.writeTextElement(QStringLiteral("after"), message.after().toString());
        // Only whether the entry carries a signature is written, not the signature itself.
        xml.writeTextElement(QStringLiteral("signature"), boolText(message.hasSignature()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}
