/*
 * Builds a CTest from the test XML document whose stream a subclass supplies through createReader.
 * load clears the per-load state, checks for a root test element and hands it to readTest, which
 * sends each known child to a handler that consumes that element through its end tag and skips
 * unknown ones, so every loop stays in step with the stream. Handlers pass names through m_names,
 * count experiments and plates against MAX_ITEMS_PER_MANAGER, and keep recoverable oddities as
 * positioned warnings, while a malformed stream stops reading through the stream's error state.
 * Whatever was read, sample groups lacking a valid colour then get one from their plate group
 * type.
 */
#include "CTestXmlReader.h"

#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CCurveFit.h"
#include "CCurveFitMap.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestDataManager.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "InfoItem.h"
#include "OutsideText.h"
#include "TestHeaderLines.h"
#include "TestLimits.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Every value is an element text. Read with the stream's default behaviour:
// a child element where text is expected puts the stream into its error
// state. False when the stream is in that state afterwards.
bool readText(QXmlStreamReader &xml, QString &text)
{
    text = xml.readElementText();
    return !xml.hasError();
}

bool isTrue(const QString &text)
{
    // Only the exact lower-case text counts: "True", "1" or an empty element give false.
    return text == QLatin1String("true");
}

QDateTime dateTimeFromText(const QString &text)
{
    // Text that is not ISO 8601 gives an invalid QDateTime rather than an error.
    return QDateTime::fromString(text, Qt::ISODate);
}

QString positioned(const QXmlStreamReader &xml, const QString &message)
{
    return QStringLiteral("Line %1, column %2: %3").arg(xml.lineNumber()).arg(xml.columnNumber()).arg(message);
}

// Passes over the rest of the current element.
void skipRest(QXmlStreamReader &xml)
{
    // readNextStartElement returns false at the current element's end tag, having consumed it, so
    // afterwards the caller's own loop continues with the next sibling; each child met on the way
    // is skipped whole.
    while (xml.readNextStartElement())
        xml.skipCurrentElement();
}

} // namespace

CTestXmlReader::CTestXmlReader() = default;

CTestXmlReader::~CTestXmlReader() = default;

bool CTestXmlReader::validate(const QByteArray &document) const
{
    // Accepts any bytes. The byte and file readers call validate before wrapping their bytes in a
    // stream; an override that returns false makes createReader give null, which load reports as a
    // refused document.
    Q_UNUSED(document)
    return true;
}

QString CTestXmlReader::lastError() const
{
    return m_lastError;
}

QStringList CTestXmlReader::warnings() const
{
    // Name-store warnings first, then this reader's own, each in the order they arose.
    return m_names.warnings() + m_warnings;
}

void CTestXmlReader::setSourceError(const QString &error) const
{
    // Assigned from const methods such as createReader, so the field must be mutable; load
    // consults it only when the stream yields no start element.
    m_sourceError = error;
}

bool CTestXmlReader::load(CTest &test) const
{
    // Each load starts from empty state, so one reader can load again and no error, warning or
    // count carries over.
    m_lastError.clear();
    m_sourceError.clear();
    m_warnings.clear();
    m_names.clear();
    m_experimentsAdded = 0;
    m_platesAdded = 0;

    bool result = false;
    // Owned here and deleted on every way out of load.
    const std::unique_ptr<QXmlStreamReader> xml(createReader());
    if (!xml) {
        m_lastError = QStringLiteral("The test document was refused.");
    } else if (!xml->readNextStartElement()) {
        // A source error wins over the stream's message: for a document the reader emptied, e.g.
        // after a failed inflate or an oversized file, the stream could report only its own view
        // of the empty input, not why the bytes are missing.
        if (!m_sourceError.isEmpty())
            m_lastError = m_sourceError;
        else if (xml->hasError())
            m_lastError = positioned(*xml, xml->errorString());
        else
            m_lastError = QStringLiteral("The document holds no test.");
    } else if (xml->name() != QLatin1String("test")) {
        m_lastError = positioned(*xml, QStringLiteral("The document's root element is \"%1\", not \"test\".")
                                           .arg(xml->name().toString()));
    } else {
        readTest(*xml, test);
        // Handlers stop on a stream error without reading on, so hasError here tells whether the
        // whole test was read; anything added before the error stays in test.
        result = !xml->hasError();
        if (!result)
            m_lastError = positioned(*xml, xml->errorString());
    }

    // Runs after failures as well, so partly read content also gets sample-group colours; the test
    // is then marked as having no unsaved changes, so the load itself does not count as an edit.
    setSampleGroupColors(test);
    test.setHasUnsavedChanges(false);
    return result;
}

void CTestXmlReader::readTest(QXmlStreamReader &xml, CTest &test) const
{
    // Each branch reads its element through the end tag, so the next call sees the following
    // sibling; a repeated child is handled each time, and for secure or description the last one
    // read wins.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        QString text;
        if (name == QLatin1String("secure")) {
            if (readText(xml, text))
                test.setSecure(isTrue(text));
        } else if (name == QLatin1String("description")) {
            if (readText(xml, text))
                test.setDescription(text);
        } else if (name == QLatin1String("testInfo")) {
            // A header Description line also sets the test description, so between it and the
            // description element whichever comes later in the document wins.
            setHeader(xml, test);
        } else if (name == QLatin1String("experiments")) {
            processExperiments(xml, test);
        } else if (name == QLatin1String("plates")) {
            processPlates(xml, test);
        } else if (name == QLatin1String("auditTrail")) {
            processAuditTrail(xml, test);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void CTestXmlReader::setHeader(QXmlStreamReader &xml, CTest &test) const
{
    QList<QString> lines;
    while (xml.readNextStartElement()) {
        // Other children are skipped whole; header lines keep document order.
        if (xml.name() != QLatin1String("headerEntry")) {
            xml.skipCurrentElement();
            continue;
        }
        QString line;
        // A read error leaves the header unapplied, as does a loop that ends on an error: a
        // half-read header never reaches the test.
        if (!readText(xml, line))
            return;
        lines.append(line);
    }
    if (!xml.hasError())
        m_warnings << populateTestHeader(lines, test);
}

bool CTestXmlReader::admitItem(QXmlStreamReader &xml, int &added, const QString &what) const
{
    // Counts are per load, reset in load, and experiments and plates each have their own. With
    // MAX_ITEMS_PER_MANAGER of N, items 1 to N are admitted and item N+1 raises a stream error,
    // which stops every enclosing loop and makes load fail.
    if (added >= MAX_ITEMS_PER_MANAGER) {
        xml.raiseError(QStringLiteral("The document holds more than %1 %2.").arg(MAX_ITEMS_PER_MANAGER).arg(what));
        return false;
    }
    ++added;
    return true;
}

void CTestXmlReader::warn(QXmlStreamReader &xml, const QString &message) const
{
    const QString warning = positioned(xml, message);
    // Kept for warnings() and also sent to the log, both with the same positioned text.
    m_warnings.append(warning);
    qWarning().noquote() << QStringLiteral("Test XML: ") + warning;
}

void CTestXmlReader::processExperiments(QXmlStreamReader &xml, CTest &test) const
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("experiment"))
            processExperiment(xml, test);
        else
            xml.skipCurrentElement();
    }
}

void CTestXmlReader::processExperiment(QXmlStreamReader &xml, CTest &test) const
{
    // Checked before add, so a refused experiment leaves no empty entry behind.
    if (!admitItem(xml, m_experimentsAdded, QStringLiteral("experiments")))
        return;
    CExperiments &experiments = *test.experimentList();
    // The id exists before any child is read: every setter below needs it, and an experiment with
    // no children is still added.
    const int id = experiments.add();

    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("name")) {
            setName(xml, experiments, id);
        } else if (name == QLatin1String("description")) {
            setDescription(xml, experiments, id);
        } else if (name == QLatin1String("createdBy")) {
            setCreatedBy(xml, experiments, id);
        } else if (name == QLatin1String("createdOn")) {
            setCreatedOn(xml, experiments, id);
        } else if (name == QLatin1String("units")) {
            // The document's one analyte is the test's first.
            const QList<int> analyteIds = test.analyteList()->ids();
            // Without an analyte the units element is skipped whole, keeping the stream in step.
            if (analyteIds.isEmpty())
                xml.skipCurrentElement();
            else
                setUnits(xml, *test.analyteList(), analyteIds.first());
        } else if (name == QLatin1String("standards")) {
            processStandards(xml, test, id);
        } else if (name == QLatin1String("sampleGroups")) {
            processSampleGroups(xml, test, id);
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Shared by experiments and plates through CTestDataManager; when the text fails to read, the name
// is left as it was.
void CTestXmlReader::setName(QXmlStreamReader &xml, CTestDataManager &manager, int id) const
{
    QString text;
    if (readText(xml, text))
        manager.rename(id, m_names.take(text), false);
}

void CTestXmlReader::setDescription(QXmlStreamReader &xml, CTestDataManager &manager, int id) const
{
    QString text;
    if (readText(xml, text))
        manager.changeDescription(id, text);
}

void CTestXmlReader::setCreatedBy(QXmlStreamReader &xml, CTestDataManager &manager, int id) const
{
    QString text;
    if (readText(xml, text))
        manager.setCreatedBy(id, text);
}

void CTestXmlReader::setCreatedOn(QXmlStreamReader &xml, CTestDataManager &manager, int id) const
{
    QString text;
    // Text that is not ISO 8601 gives an invalid QDateTime, which is still passed to
    // utcToLocalOffset and set.
    if (readText(xml, text))
        manager.setCreatedOn(id, TestHeaderLines::utcToLocalOffset(dateTimeFromText(text)));
}

void CTestXmlReader::setUnits(QXmlStreamReader &xml, CAnalytes &analytes, int analyteId) const
{
    QString text;
    if (readText(xml, text))
        analytes.setUnits(analyteId, m_names.take(text));
}

void CTestXmlReader::processStandards(QXmlStreamReader &xml, CTest &test, int experimentId) const
{
    // Every child is a standard, whatever its name.
    while (xml.readNextStartElement())
        processStandard(xml, test, experimentId);
}

void CTestXmlReader::processStandard(QXmlStreamReader &xml, CTest &test, int experimentId) const
{
    QString groupName;
    // FourPL unless a curveFit element is read; its text is taken with toInt, so text that is not
    // a number gives 0.
    int fit = CCurveFit::FourPL;
    QColor color;
    QList<QString> sampleGroups;

    // The four children are recognised at any depth inside the standard.
    int depth = 0;
    // depth counts unrecognised elements entered, so an end tag at depth zero closes the standard
    // itself. For <standard><x><groupName>A</groupName></x></standard>, x raises depth to 1,
    // readText consumes groupName through its end tag, the end tag of x lowers depth to 0 and the
    // end tag of the standard ends the loop.
    while (!xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Either token ends the walk; a stream error is then caught by the check after the loop.
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;

        const QStringView name = xml.name();
        QString text;
        if (name == QLatin1String("groupName")) {
            if (readText(xml, text))
                groupName = m_names.take(text);
        } else if (name == QLatin1String("curveFit")) {
            if (readText(xml, text))
                fit = text.toInt();
        } else if (name == QLatin1String("color")) {
            if (readText(xml, text)) {
                // Reset so each color element starts from an invalid colour, not from one read
                // before.
                color = QColor();
                color.setNamedColor(text);
            }
        } else if (name == QLatin1String("sampleGroups")) {
            // Every child counts as a sample group whatever its name; readNextStartElement
            // consumes the sampleGroups end tag, so depth is not touched.
            while (xml.readNextStartElement()) {
                if (!readText(xml, text))
                    break;
                sampleGroups.append(m_names.take(text));
            }
        } else {
            ++depth;
        }
    }
    // A standard that did not read completely adds no curve.
    if (xml.hasError())
        return;

    CCurveFitMap fitMap = test.analyteList()->newCurveFitMap();
    // setCurveFitForAll gives every entry of the new map the same fit.
    fitMap.setCurveFitForAll(static_cast<CCurveFit::FitOption>(fit));
    CExperiments &experiments = *test.experimentList();
    // A curve that was not added takes no sample groups: they would land on
    // the curve before it.
    if (!experiments.addStandardCurve(experimentId, groupName, fitMap, color, false))
        return;
    const CExperimentData *experiment = experiments.find(experimentId);
    if (!experiment)
        return;
    // The new curve is taken as the last of orderedStandards: with two curves before it, size is 3
    // and its index is 2.
    const int curveIndex = experiment->orderedStandards().size() - 1;
    for (const QString &sampleGroup : qAsConst(sampleGroups))
        experiments.addSampleGroupToCurve(experimentId, curveIndex, sampleGroup, QColor());
}

void CTestXmlReader::processSampleGroups(QXmlStreamReader &xml, CTest &test, int experimentId) const
{
    QString name;
    while (xml.readNextStartElement()) {
        // A read error ends the list; the loop in processExperiment then sees the error and stops
        // too.
        if (!readText(xml, name))
            return;
        // To every curve the experiment holds now: none before its standards.
        test.experimentList()->addSampleGroupToCurve(experimentId, m_names.take(name), QColor());
    }
}

void CTestXmlReader::processPlates(QXmlStreamReader &xml, CTest &test) const
{
    qDebug() << "Processing plates...";
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("plate"))
            processPlate(xml, test);
        else
            xml.skipCurrentElement();
    }
}

void CTestXmlReader::processPlate(QXmlStreamReader &xml, CTest &test) const
{
    if (!admitItem(xml, m_platesAdded, QStringLiteral("plates")))
        return;
    CPlates &plates = *test.plateList();
    const int id = plates.add();

    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("name"))
            setName(xml, plates, id);
        else if (name == QLatin1String("description"))
            setDescription(xml, plates, id);
        else if (name == QLatin1String("createdBy"))
            setCreatedBy(xml, plates, id);
        else if (name == QLatin1String("createdOn"))
            setCreatedOn(xml, plates, id);
        else if (name == QLatin1String("size"))
            processPlateSize(xml, test, id);
        else if (name == QLatin1String("groups"))
            processPlateGroups(xml, test, id);
        else if (name == QLatin1String("wells"))
            processWells(xml, test, id);
        else if (name == QLatin1String("quad1Name"))
            setQuadrant1Name(xml, test, id);
        else if (name == QLatin1String("quad2Name"))
            setQuadrant2Name(xml, test, id);
        else if (name == QLatin1String("quad3Name"))
            setQuadrant3Name(xml, test, id);
        else if (name == QLatin1String("quad4Name"))
            setQuadrant4Name(xml, test, id);
        else if (name == QLatin1String("type"))
            setPlateType(xml, test, id);
        else
            xml.skipCurrentElement();
    }
}

void CTestXmlReader::processPlateSize(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    QString text;
    if (!readText(xml, text))
        return;
    // Only the exact text 384 gives the 384-well size; any other text, including 96, an empty text
    // or "384 " with a space, gives 96.
    test.plateList()->changePlateSize(plateId, text == QLatin1String("384") ? CPlateData::Plate384
                                                                             : CPlateData::Plate96);
}

void CTestXmlReader::setQuadrant1Name(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    QString text;
    if (readText(xml, text))
        test.plateList()->renameQuadrant1(plateId, m_names.take(text));
}

void CTestXmlReader::setQuadrant2Name(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    QString text;
    if (readText(xml, text))
        test.plateList()->renameQuadrant2(plateId, m_names.take(text));
}

void CTestXmlReader::setQuadrant3Name(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    QString text;
    if (readText(xml, text))
        test.plateList()->renameQuadrant3(plateId, m_names.take(text));
}

void CTestXmlReader::setQuadrant4Name(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    QString text;
    if (readText(xml, text))
        test.plateList()->renameQuadrant4(plateId, m_names.take(text));
}

void CTestXmlReader::setPlateType(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    QString text;
    if (readText(xml, text))
        test.plateList()->setTypeName(plateId, text);
}

CGroupData::GroupType CTestXmlReader::groupTypeFromString(const QString &type) const
{
    if (type == QLatin1String("Standard Curve"))
        return CGroupData::StandardCurve;
    if (type == QLatin1String("Control"))
        return CGroupData::Control;
    if (type == QLatin1String("Unknown"))
        return CGroupData::Unknown;
    // Every other text falls back to Blank, e.g. "control" in lower case, since each comparison is
    // exact.
    return CGroupData::Blank;
}

bool CTestXmlReader::plateLocation(QXmlStreamReader &xml, CTest &test, int plateId, const QString &text,
                                   CWellLocation &location) const
{
    // Locations are judged by the size the plate has when they are read: a size element that comes
    // after groups or wells does not count for them, and a plate id that finds no plate refuses
    // every location.
    const CPlateData *plate = test.plateList()->plate(plateId);
    if (plate && CWellLocation::isValidLocation(text)) {
        const bool large = plate->plateSize() == CPlateData::Plate384;
        const int rows = large ? CPlateData::ROWS_384_WELL_PLATE : CPlateData::ROWS_96_WELL_PLATE;
        const int columns = large ? CPlateData::COLUMNS_384_WELL_PLATE : CPlateData::COLUMNS_96_WELL_PLATE;
        const CWellLocation candidate(text);
        if (candidate.row() >= 0 && candidate.row() < rows && candidate.col() >= 0 && candidate.col() < columns) {
            location = candidate;
            return true;
        }
    }
    // Reached alike for malformed text, a missing plate and a well outside the plate.
    warn(xml, QStringLiteral("Skipped the location \"%1\", which is not a well of the plate.")
                  .arg(OutsideText::quoted(text)));
    return false;
}

void CTestXmlReader::processPlateGroups(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    CPlates &plates = *test.plateList();
    // Every child is a group whatever its name; its children count by
    // position: name, type, locations.
    while (xml.readNextStartElement()) {
        QString name;
        QString type;
        QList<CWellLocation> locations;
        // position counts the group's children in order. For
        // <group><n>G1</n><t>Control</t><w><l>A1</l></w></group>, n gives the name, t the type and
        // w the locations; a fourth child is skipped but still raises position.
        int position = 0;
        while (xml.readNextStartElement()) {
            if (position == 0) {
                // Read results are not checked here: a stream error makes the next
                // readNextStartElement return false, and the check below then ends the groups.
                readText(xml, name);
            } else if (position == 1) {
                readText(xml, type);
            } else if (position == 2) {
                QString text;
                while (xml.readNextStartElement()) {
                    if (!readText(xml, text))
                        break;
                    CWellLocation location;
                    if (plateLocation(xml, test, plateId, text, location))
                        locations.append(location);
                }
            } else {
                xml.skipCurrentElement();
            }
            ++position;
        }
        // A stream error abandons the remaining groups; groups already applied stay on the plate.
        if (xml.hasError())
            return;
        // E.g. a group with only name and type ends at position 2 and is skipped with a warning.
        if (position < 3) {
            warn(xml, QStringLiteral("Skipped a group without name, type and locations."));
            continue;
        }
        // A group whose locations were all refused or absent adds nothing; plateLocation has
        // already warned for each refused one.
        if (locations.isEmpty())
            continue;
        // Grouping numbers the wells as replicates; their numbers come only
        // from the wells section, so they go back to none.
        plates.groupWells(plateId, locations, groupTypeFromString(type), CReplicateData(), m_names.take(name));
        for (const CWellLocation &location : qAsConst(locations))
            plates.setReplicateGroup(plateId, location, 0);
    }
}

void CTestXmlReader::processWells(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("well"))
            processWell(xml, test, plateId);
        else
            xml.skipCurrentElement();
    }
}

void CTestXmlReader::processWell(QXmlStreamReader &xml, CTest &test, int plateId) const
{
    // The first child is the location, whatever its name.
    if (!xml.readNextStartElement())
        return;
    QString text;
    // A read error ends the well; the enclosing loops see the error and stop.
    if (!readText(xml, text))
        return;
    CWellLocation location;
    // A well outside the plate is passed over whole, so none of its values reach another well.
    if (!plateLocation(xml, test, plateId, text, location)) {
        skipRest(xml);
        return;
    }

    CPlates &plates = *test.plateList();
    const int allAnalytes = -1;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("rawSignalValues")) {
            processRawSignalValues(xml, test, plateId, location);
            continue;
        }
        // The name is checked before any text is read: an unknown child, which may hold elements,
        // is skipped whole rather than read as text, which would put the stream into its error
        // state.
        static const QStringList known = {
            QStringLiteral("sampleID"),      QStringLiteral("replicateGroup"),  QStringLiteral("concentration"),
            QStringLiteral("dilution"),      QStringLiteral("detectedEvents"),  QStringLiteral("noise"),
            QStringLiteral("defectsPerDe"),  QStringLiteral("scanTimeSeconds"), QStringLiteral("signalToNoise"),
            QStringLiteral("scanMode"),      QStringLiteral("runStatus"),       QStringLiteral("outlier"),
            QStringLiteral("outlierReason")};
        if (!known.contains(name)) {
            xml.skipCurrentElement();
            continue;
        }
        // Copied before readText, since the view from name() refers to the current token and
        // changes as the stream moves on.
        const QString element = name.toString();
        if (!readText(xml, text))
            return;

        if (element == QLatin1String("sampleID")) {
            plates.setSampleId(plateId, location, m_names.take(text));
        } else if (element == QLatin1String("replicateGroup")) {
            // Text that is not a number gives 0, which, like any negative, leaves the replicate
            // group unchanged.
            const int number = text.toInt();
            if (number > 0)
                plates.setReplicateGroup(plateId, location, number);
        } else if (element == QLatin1String("concentration")) {
            plates.setExpectedConcentration(plateId, location, text.toDouble(), allAnalytes);
        } else if (element == QLatin1String("dilution")) {
            plates.setDilutionFactor(plateId, location, text.toDouble(), allAnalytes);
        } else if (element == QLatin1String("detectedEvents")) {
            // detectedEvents is both the well's response and its Response raw value.
            plates.setResponse(plateId, location, text.toDouble(), allAnalytes);
            plates.addRawSignalValue(plateId, location, QStringLiteral("Response"), text.toDouble(), allAnalytes);
        } else if (element == QLatin1String("noise")) {
            plates.addRawSignalValue(plateId, location, QStringLiteral("Noise"), text.toDouble(), allAnalytes);
        } else if (element == QLatin1String("defectsPerDe")) {
            plates.addRawSignalValue(plateId, location, QStringLiteral("Defects"), text.toDouble(), allAnalytes);
        } else if (element == QLatin1String("scanTimeSeconds")) {
            plates.addRawSignalValue(plateId, location, QStringLiteral("Scan Time (sec)"), text.toDouble(),
                                     allAnalytes);
        } else if (element == QLatin1String("signalToNoise")) {
            plates.addRawSignalValue(plateId, location, QStringLiteral("SNR"), text.toDouble(), allAnalytes);
        } else if (element == QLatin1String("scanMode")) {
            // Read with toInt, so "2.5" gives 0 before being passed on as a double.
            plates.addRawSignalValue(plateId, location, QStringLiteral("Scan Mode"), text.toInt(), allAnalytes);
        } else if (element == QLatin1String("runStatus")) {
            plates.setRunStatus(plateId, location, static_cast<CWellData::WellRunStatus>(text.toInt()));
        } else if (element == QLatin1String("outlier")) {
            // Reaches only the analytes that already have a response here.
            plates.setOutlier(plateId, location, isTrue(text), allAnalytes);
        } else if (element == QLatin1String("outlierReason")) {
            plates.setOutlierReason(plateId, location, text, allAnalytes);
        }
    }
}

void CTestXmlReader::processRawSignalValues(QXmlStreamReader &xml, CTest &test, int plateId,
                                            const CWellLocation &location) const
{
    // Later duplicates win; added in ascending name order.
    QMap<QString, double> values;
    while (xml.readNextStartElement()) {
        QString name;
        QString value;
        int position = 0;
        // As for groups, children count by position: the first is the name and the second the
        // value, whatever their element names.
        while (xml.readNextStartElement()) {
            if (position == 0)
                readText(xml, name);
            else if (position == 1)
                readText(xml, value);
            else
                xml.skipCurrentElement();
            ++position;
        }
        if (xml.hasError())
            return;
        if (position < 2) {
            warn(xml, QStringLiteral("Skipped a raw signal value without name and value."));
            continue;
        }
        // A value that is not a number is stored as 0.
        values.insert(name, value.toDouble());
    }
    // A stream error adds none of the values, not even those read before it.
    if (xml.hasError())
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        test.plateList()->addRawSignalValue(plateId, location, it.key(), it.value(), -1);
}

void CTestXmlReader::processAuditTrail(QXmlStreamReader &xml, CTest &test) const
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("auditTrailEntry")) {
            xml.skipCurrentElement();
            continue;
        }
        CAuditMessage message;
        while (xml.readNextStartElement()) {
            // Copied to a QString, since the name view changes once readText moves the stream.
            const QString name = xml.name().toString();
            static const QStringList known = {
                QStringLiteral("time"),        QStringLiteral("user"),   QStringLiteral("hostname"),
                QStringLiteral("description"), QStringLiteral("entity"), QStringLiteral("before"),
                QStringLiteral("after"),       QStringLiteral("signature")};
            if (!known.contains(name)) {
                xml.skipCurrentElement();
                continue;
            }
            QString text;
            // A read error drops the entry being built; entries already logged stay.
            if (!readText(xml, text))
                return;
            if (name == QLatin1String("time"))
                message.setTime(dateTimeFromText(text));
            else if (name == QLatin1String("user"))
                message.setUserId(text);
            else if (name == QLatin1String("hostname"))
                message.setHostName(text);
            else if (name == QLatin1String("description"))
                message.setDescription(text);
            else if (name == QLatin1String("entity"))
                message.setEntity(text);
            else if (name == QLatin1String("before"))
                message.setBefore(text);
            else if (name == QLatin1String("after"))
                message.setAfter(text);
            else
                message.setHasSignature(isTrue(text));
        }
        if (xml.hasError())
            return;
        // As it stands: reading a document stamps no new records.
        test.logMessage(message);
    }
}

void CTestXmlReader::setSampleGroupColors(CTest &test) const
{
    CExperiments &experiments = *test.experimentList();
    const CPlates &plates = *test.plateList();
    const QList<int> experimentIds = experiments.ids();
    for (int experimentId : experimentIds) {
        const CExperimentData *experiment = experiments.find(experimentId);
        if (!experiment)
            continue;
        const int curveCount = experiment->orderedStandards().size();
        for (int curve = 0; curve < curveCount; ++curve) {
            const QList<QString> names = experiment->sampleGroups(curve);
            const QList<QColor> colors = experiment->sampleGroupColors(curve);
            for (int i = 0; i < names.size(); ++i) {
                // Only missing or invalid colours are filled in. With names A and B and colours
                // [red], A keeps red and B gets the colour of its plate group type.
                if (i < colors.size() && colors.at(i).isValid())
                    continue;
                // A name no plate carries has no type: it is coloured as Blank.
                const CPlateData *plate = plates.plate(plates.findPlateIdForGroup(names.at(i)));
                const CGroupData::GroupType type =
                    plate ? plate->groupWithName(names.at(i)).type() : CGroupData::Blank;
                experiments.setColorForSampleGroup(experimentId, curve, names.at(i), CGroupData::colorForType(type));
            }
        }
    }
}

QStringList CTestXmlReader::populateTestHeader(const QList<QString> &lines, CTest &test)
{
    using namespace TestHeaderLines;
    // Lines are handled in order, so for a repeated key the last line wins in the test's field
    // while each occurrence still adds an info item.
    QList<InfoItem> items;
    for (const QString &line : lines) {
        const int key = keyOf(line);
        // A line without a known key adds no item, yet it stays among the raw lines set below.
        if (key < 0)
            continue;
        const QString value = valueOf(line);
        const QString item = itemKey(static_cast<Key>(key));
        switch (key) {
        case SerialNumber:
            test.setSerialNumber(value);
            items.append(InfoItem(item, value));
            break;
        case Description:
            test.setDescription(value);
            items.append(InfoItem(item, value));
            break;
        case OriginalTemplateFilename:
            test.setOriginalTemplatePath(value);
            items.append(InfoItem(item, value));
            break;
        case ExecutedBy:
            test.setExecutedBy(value);
            items.append(InfoItem(item, value));
            break;
        case ExecutedOn: {
            // The item shows the parsed time in Qt's text date form, not the text as written.
            const QDateTime executedOn = executionTime(value);
            test.setExecutedOn(executedOn);
            items.append(InfoItem(item, executedOn.toString(Qt::TextDate)));
            break;
        }
        case AssistResults: {
            test.setAssistResults(value);
            InfoItem table;
            table.setKey(item);
            // AssistResults becomes a table item whose cells come from assistResultsCells.
            table.setInfoType(InfoItem::Table);
            table.appendValues(assistResultsCells(value));
            items.append(table);
            break;
        }
        case InstrumentVersion:
            test.setInstrumentVersion(value);
            items.append(InfoItem(item, value));
            break;
        case AnalysisVersion:
            test.setAnalysisVersion(value);
            items.append(InfoItem(item, value));
            break;
        case DataFilePath:
            // Whoever reads the file sets the test's path.
            items.append(InfoItem(item, value));
            break;
        default:
            break;
        }
    }
    // A local store, not m_names: its warnings are returned, and setHeader appends them to
    // m_warnings.
    ImportedNames kept;
    test.setDataFileHeader(kept.takeHeader(items));
    // The raw lines are kept alongside the parsed fields.
    test.setHeader(lines);
    return kept.warnings();
}

QString CTestXmlReader::getHeaderAsHtml(const QList<QString> &lines) const
{
    // Rendering belongs to TestHeaderLines; the reader's state plays no part.
    return TestHeaderLines::toHtml(lines);
}
