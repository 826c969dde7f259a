/*
 * Checks how results tests are read from and written to XML. Most cases build a document from
 * string fragments, load it with the string, byte-array or file reader into a CTest made by
 * newTest, and check the test's header fields, plates, wells, experiments and audit trail. The
 * other cases fill a test through its plate and experiment managers, save it with a writer, and
 * then parse the output with QDomDocument or load it back. Every test shares one set of services
 * that initTestCase creates, so initTestCase must run before any newTest call, and cleanupTestCase
 * drops those services before the settings sandbox. main fixes the process time zone at two hours
 * ahead of UTC before anything reads it, and every date-time expectation here depends on that.
 */
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestXmlByteArrayReader.h"
#include "CTestXmlByteArrayWriter.h"
#include "CTestXmlFileReader.h"
#include "CTestXmlFileWriter.h"
#include "CTestXmlStringReader.h"
#include "CTestXmlStringWriter.h"
#include "CUserConfigurationFile.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "InfoItem.h"
#include "OutsideText.h"
#include "QAuditTrail.h"
#include "QuorinResources.h"
#include "SettingsSandbox.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace {

using TestPtr = std::unique_ptr<CTest>;

// The services every test of this file shares, as the main window shares
// them, on a signed copy of the test algorithm configuration.
struct Services
{
    // The security policy handed to every CTest. initTestCase sets it to a CNoSecurityPolicy.
    QSharedPointer<SecurityPolicy> policy;
    // Instrument settings whose algorithm configuration location points at the signed copy made in
    // initTestCase.
    QSharedPointer<CInstrumentConfigurationFile> instrumentSettings;
    QSharedPointer<CUserConfigurationFile> userSettings;
};
// Holds null pointers until initTestCase fills it, and cleanupTestCase empties it again. A test
// made before initTestCase would receive null services.
Services s_services;

// A results test holding the given number of analytes, as the instrument
// importer makes it.
TestPtr newTest(int analytes = 1)
{
    // Each call builds a separate test on the shared services, so cases never share plate,
    // experiment or audit lists.
    auto test = std::make_unique<CTest>(s_services.policy, s_services.instrumentSettings, s_services.userSettings,
                                        false);
    // Analytes are added in order as "Analyte 1", "Analyte 2", and so on; with zero no analyte is
    // added. Later cases address them by the ids 1 and 2.
    for (int i = 0; i < analytes; ++i)
        test->analyteList()->add(QStringLiteral("Analyte %1").arg(i + 1));
    return test;
}

// Children are pasted in without escaping, so they must already be well-formed markup. This lets
// cases inject character references such as &#x7f; directly.
QString document(const QString &children)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><test>") + children + QStringLiteral("</test>");
}

// One plate of the given size ("" for no size element) holding the wells.
QString plateDocument(const QString &size, const QString &groupsAndWells)
{
    // Only a null string leaves out the size element. An empty string still writes an empty
    // <size></size>, and plateSize tells these two cases apart.
    const QString sizeElement = size.isNull() ? QString() : QStringLiteral("<size>%1</size>").arg(size);
    return document(QStringLiteral("<plates><plate>") + sizeElement + groupsAndWells
                    + QStringLiteral("</plate></plates>"));
}

QString well(const QString &location, const QString &children)
{
    // The location is always the first child, which matters because the reader takes a well's
    // first child element as its location.
    return QStringLiteral("<well><location>%1</location>%2</well>").arg(location, children);
}

QString group(const QString &name, const QString &type, const QStringList &locations)
{
    // Produces name, then type, then one location element per entry. An empty list gives an empty
    // locations element.
    QString text = QStringLiteral("<group><name>%1</name><type>%2</type><locations>").arg(name, type);
    for (const QString &location : locations)
        text += QStringLiteral("<location>%1</location>").arg(location);
    return text + QStringLiteral("</locations></group>");
}

// Warnings are copied out only when the caller asks for them, and only after load has run, so they
// reflect this one load.
bool loadText(CTest &test, const QString &text, QStringList *warnings = nullptr)
{
    CTestXmlStringReader reader(text);
    const bool loaded = reader.load(test);
    if (warnings)
        *warnings = reader.warnings();
    return loaded;
}

// Returns whatever the plate list gives for the index. wellAt below treats a null result as
// meaning no plate.
const CPlateData *plateAt(const CTest &test, int index)
{
    return test.plateList()->at(index);
}

CWellData wellAt(const CTest &test, const QString &location, int plateIndex = 0)
{
    const CPlateData *plate = plateAt(test, plateIndex);
    // With no plate at that index the result is a default CWellData, so its getters report empty
    // or zero values rather than crashing.
    return plate ? plate->wellAt(CWellLocation(location)) : CWellData();
}

const CExperimentData *experimentAt(const CTest &test, int index)
{
    return test.experimentList()->at(index);
}

// The flag picks results output over template output. On failure this returns a null string, which
// later parses into an empty document.
QString saveText(CTest &test, bool results)
{
    QString text;
    CTestXmlStringWriter writer(&text);
    if (!writer.save(test, results))
        return QString();
    return text;
}

QDomElement parsed(const QString &text, QDomDocument &dom)
{
    // The parse result is ignored. On bad text the returned element is null, so the comparisons
    // that follow fail, not this helper.
    dom.setContent(text);
    return dom.documentElement();
}

QStringList childNames(const QDomElement &element)
{
    QStringList names;
    // Walks element children only, in document order, skipping text nodes, so cases can assert the
    // exact order in which elements were written.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names.append(child.tagName());
    return names;
}

QList<QDomElement> childElements(const QDomElement &element, const QString &name)
{
    QList<QDomElement> list;
    // Collects only the direct children with this tag name, in document order.
    for (QDomElement child = element.firstChildElement(name); !child.isNull();
         child = child.nextSiblingElement(name))
        list.append(child);
    return list;
}

QStringList experimentNames(const CTest &test)
{
    QStringList names;
    // Names come back in experiment-list order, which is the order the reader added them.
    for (int i = 0; i < test.experimentList()->size(); ++i)
        names.append(experimentAt(test, i)->name());
    return names;
}

QString textOf(const QDomElement &parent, const QString &name)
{
    // An absent child gives a null element, whose text is empty, so a missing element and an empty
    // one look the same here.
    return parent.firstChildElement(name).text();
}

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase first and cleanupTestCase
// last. Each slot ending in _data supplies the rows for the slot of the same name.
class tst_TestXml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void headerLines_data();
    void headerLines();
    void headerExecutedOn_data();
    void headerExecutedOn();
    void headerAssistResults_data();
    void headerAssistResults();
    void headerEmptyListClears();
    void headerItemsKeptWritable();
    void headerAsHtml_data();
    void headerAsHtml();

    void refusedDocuments_data();
    void refusedDocuments();
    void secureFlag_data();
    void secureFlag();
    void plateSize_data();
    void plateSize();
    void replicateGroup_data();
    void replicateGroup();
    void firstChildOfWellIsLocation();
    void wellValuesReachEveryAnalyte();
    void rawSignalValues();
    void outlierNeedsResponse_data();
    void outlierNeedsResponse();
    void experimentSampleGroupsActOnCurvesPresent_data();
    void experimentSampleGroupsActOnCurvesPresent();
    void standardDefaults();
    void sampleGroupColoursByType();
    void createdOnTimeZone_data();
    void createdOnTimeZone();
    void groupsAfterWellsClearReplicates_data();
    void groupsAfterWellsClearReplicates();
    void sameGroupNameTwice();
    void experimentNamesAndUnits();
    void namesMadeWritable();
    void auditTrailEntries();
    void malformedGroupsAndWellsAreSkipped();

    void locationsOutsideThePlateAreSkipped_data();
    void locationsOutsideThePlateAreSkipped();
    void damagedDocumentFails_data();
    void damagedDocumentFails();
    void itemCapPerManager();
    void compressedHeaderAboveLimit();
    void compressedStreams_data();
    void compressedStreams();
    void fileWriterThatCannotOpen();
    void fileReader();

    void templateWritesLayoutOnly();
    void numberFormats();
    void absentResponseRoundTrip();
    void quadrantNamesOnlyFor384_data();
    void quadrantNamesOnlyFor384();
    void auditTrailAndTestInfo();
    void curvesOnLocalGroupsOnly();
    void withoutAnalytes();
    void writersReplaceTheirTarget();

    void roundTrip();

    void builtInTemplates_data();
    void builtInTemplates();
    void compressedTemplateReadAsPlainFails();

private:
    // Sandbox for the settings files. It is created first in initTestCase and destroyed last in
    // cleanupTestCase.
    std::unique_ptr<TestSupport::SettingsSandbox> m_sandbox;
    // Receives the signed configuration copy. It lives as long as the test object, so the path
    // given to the instrument settings stays valid for every case.
    QTemporaryDir m_configDir;
};

void tst_TestXml::initTestCase()
{
    // The sandbox must exist before any settings object is created, so those objects use its
    // files.
    m_sandbox = std::make_unique<TestSupport::SettingsSandbox>();
    QVERIFY(m_sandbox->isValid());
    s_services.policy = QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy(nullptr));
    QString error;
    // Copies the algorithm configuration into m_configDir in signed form. It returns an empty path
    // and fills error on failure, which aborts the whole run.
    const QString configPath = TestSupport::signedConfigCopy(
        TestSupport::testDataPath(QStringLiteral("/curvefitting/alg_config.json")), m_configDir, QString(), &error);
    QVERIFY2(!configPath.isEmpty(), qPrintable(error));
    s_services.instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
    s_services.instrumentSettings->setAlgorithmConfigFileLocation(configPath);
    s_services.userSettings = QSharedPointer<CUserConfigurationFile>::create();
    // main() put the local zone two hours ahead of UTC.
    const QDateTime probe(QDate(2016, 10, 17), QTime(12, 0));
    // 7200 seconds is two hours. If the zone set in main did not take effect, every date-time
    // expectation below would be wrong, so the run stops here.
    QCOMPARE(probe.offsetFromUtc(), 7200);
}

void tst_TestXml::cleanupTestCase()
{
    // The settings objects go before the sandbox that holds their files.
    s_services = Services();
    m_sandbox.reset();
}

void tst_TestXml::headerLines_data()
{
    // Columns: the header lines given to populateTestHeader, the field values expected afterwards,
    // and the keys and values of the resulting header items in order.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("serialNumber");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QString>("executedBy");
    QTest::addColumn<QString>("instrumentVersion");
    QTest::addColumn<QString>("analysisVersion");
    QTest::addColumn<QStringList>("itemKeys");
    QTest::addColumn<QStringList>("itemValues");

    // A value may follow the colon with no space ("12345"). A space before the colon still matches
    // the key, and padding around the value is trimmed, leaving "operator1".
    QTest::newRow("serial-then-padded-executed-by")
        << QStringList{"SerialNumber:12345", "ExecutedBy :   operator1   "} << "12345" << "" << "" << "operator1"
        << "" << "" << QStringList{"Instrument Serial Number", "Executed By"} << QStringList{"12345", "operator1"};
    // This key produces an item, yet dataFilePath stays empty; the test checks that field for
    // every row.
    QTest::newRow("data-file-path-sets-no-field")
        << QStringList{"DataFilePath: D:/runs/run7.dxd"} << "" << "" << "" << "" << "" << ""
        << QStringList{"DXD File Path"} << QStringList{"D:/runs/run7.dxd"};
    // An unlisted key produces no item and sets no field, but the line is still kept in header().
    QTest::newRow("unlisted-key") << QStringList{"Operator: someone"} << "" << "" << "" << "" << "" << ""
                                  << QStringList() << QStringList();
    // Keys match as a case-sensitive prefix. "SerialNumberX: 7" sets the serial number to 7, while
    // the lower-case "serialnumber: 8" is ignored.
    QTest::newRow("case-sensitive-prefix")
        << QStringList{"SerialNumberX: 7", "serialnumber: 8"} << "7" << "" << "" << "" << "" << ""
        << QStringList{"Instrument Serial Number"} << QStringList{"7"};
    // Leading spaces keep the line from matching, so the key must start the line.
    QTest::newRow("line-without-colon")
        << QStringList{"  Description of the run "} << "" << "" << "" << "" << "" << ""
        << QStringList() << QStringList();
    // A line that starts with a key but has no colon takes its whole trimmed text, key word
    // included, as the value.
    QTest::newRow("key-at-start-without-colon")
        << QStringList{"Description of the run "} << "" << "Description of the run" << "" << "" << "" << ""
        << QStringList{"Description"} << QStringList{"Description of the run"};
    // The line splits at its first colon only, so the drive colon inside the path survives.
    QTest::newRow("value-keeps-later-colons")
        << QStringList{"OriginalTemplateFilename: C:/templates/a.dxt"} << "" << "" << "C:/templates/a.dxt" << ""
        << "" << "" << QStringList{"Original Template Filename"} << QStringList{"C:/templates/a.dxt"};
    // A repeated key yields one item per line, and the field keeps the later value.
    QTest::newRow("duplicate-key-two-items-later-field")
        << QStringList{"ExecutedBy: first", "ExecutedBy: second"} << "" << "" << "" << "second" << "" << ""
        << QStringList{"Executed By", "Executed By"} << QStringList{"first", "second"};
    // Items follow the order of the lines, not a fixed key order.
    QTest::newRow("versions-in-line-order")
        << QStringList{"AnalysisVersion: 5.4", "InstrumentVersion: 2.1.0"} << "" << "" << "" << "" << "2.1.0" << "5.4"
        << QStringList{"Analysis SW Version", "Instrument SW Version"} << QStringList{"5.4", "2.1.0"};
}

void tst_TestXml::headerLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, serialNumber);
    QFETCH(QString, description);
    QFETCH(QString, templatePath);
    QFETCH(QString, executedBy);
    QFETCH(QString, instrumentVersion);
    QFETCH(QString, analysisVersion);
    QFETCH(QStringList, itemKeys);
    QFETCH(QStringList, itemValues);

    TestPtr test = newTest();
    // Static call: it replaces the test's header lines and items from the given list, as the later
    // cases show.
    CTestXmlReader::populateTestHeader(lines, *test);

    QCOMPARE(test->serialNumber(), serialNumber);
    QCOMPARE(test->description(), description);
    QCOMPARE(test->originalTemplatePath(), templatePath);
    QCOMPARE(test->executedBy(), executedBy);
    QCOMPARE(test->instrumentVersion(), instrumentVersion);
    QCOMPARE(test->analysisVersion(), analysisVersion);
    QCOMPARE(test->dataFilePath(), QString());
    // The raw lines are stored as given, including lines that set nothing.
    QCOMPARE(test->header(), QList<QString>(lines));

    QStringList keys;
    QStringList values;
    const QList<InfoItem> items = test->dataFileHeader();
    for (const InfoItem &item : items) {
        keys.append(item.key());
        // Every header item made from a plain line holds exactly one value.
        QCOMPARE(item.values().size(), 1);
        values.append(item.value());
        QCOMPARE(item.type(), InfoItem::SingleValue);
    }
    QCOMPARE(keys, itemKeys);
    QCOMPARE(values, itemValues);
}

void tst_TestXml::headerExecutedOn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<QString>("itemValue");

    const QDate date(2016, 10, 17);
    // A "Z" time is moved into the local zone: 19:52:26 UTC plus the two-hour offset gives
    // 21:52:26 at +02:00, and the item text shows GMT+0200.
    QTest::newRow("utc-becomes-local-offset")
        << "2016-10-17T19:52:26Z" << QDateTime(date, QTime(21, 52, 26), Qt::OffsetFromUTC, 7200)
        << "Mon Oct 17 21:52:26 2016 GMT+0200";
    // An explicit offset is kept as written, not converted to local time.
    QTest::newRow("explicit-offset-kept")
        << "2016-10-17T19:52:26-05:00" << QDateTime(date, QTime(19, 52, 26), Qt::OffsetFromUTC, -5 * 3600)
        << "Mon Oct 17 19:52:26 2016 GMT-0500";
    // Without a zone designator the value stays in local time, and the item text has no GMT
    // suffix.
    QTest::newRow("local-kept") << "2016-10-17T19:52:26" << QDateTime(date, QTime(19, 52, 26), Qt::LocalTime)
                                << "Mon Oct 17 19:52:26 2016";
    // Text that is not ISO yields an invalid date and an empty item value, but the item is still
    // added.
    QTest::newRow("not-a-date") << "17/10/2016 19:52" << QDateTime() << "";
}

void tst_TestXml::headerExecutedOn()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QFETCH(QString, itemValue);

    TestPtr test = newTest();
    CTestXmlReader::populateTestHeader({QStringLiteral("ExecutedOn: ") + text}, *test);

    const QDateTime executedOn = test->executedOn();
    QCOMPARE(executedOn.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(executedOn, expected);
        // QDateTime equality compares instants only, so the time spec, offset and wall-clock time
        // are checked separately. This separates a converted value from one that is merely the
        // same moment.
        QCOMPARE(executedOn.timeSpec(), expected.timeSpec());
        QCOMPARE(executedOn.offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(executedOn.time(), expected.time());
    }
    // Exactly one item, even for the invalid date.
    QCOMPARE(test->dataFileHeader().size(), 1);
    QCOMPARE(test->dataFileHeader().first().key(), QStringLiteral("Executed On"));
    QCOMPARE(test->dataFileHeader().first().value(), itemValue);
}

void tst_TestXml::headerAssistResults_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("cells");

    // The table cells start with the three column titles and a "\n" cell that ends each row. Every
    // block then adds three values and another "\n".
    const QStringList heading = {"Test", "Time", "Result", "\n"};
    // A blank line separates the two blocks, so two rows follow the heading: 4 heading cells plus
    // 2 × 4 cells gives 12.
    QTest::newRow("two-blocks-twelve-values")
        << "Test,Alpha\nTime,10:02\nResult,Pass\n\nTest,Beta\nTime,10:07\nResult,Fail"
        << heading + QStringList{"Alpha", "10:02", "Pass", "\n", "Beta", "10:07", "Fail", "\n"};
    // Empty text still gives the heading row and no data rows.
    QTest::newRow("empty-heading-only") << "" << heading;
    // A block missing its Result line fills that cell with an empty string.
    QTest::newRow("two-line-block") << "Test,Alpha\nTime,10:02"
                                    << heading + QStringList{"Alpha", "10:02", "", "\n"};
    // A block whose only line has no comma still produces a row, with all three cells empty.
    QTest::newRow("one-line-without-comma") << "Test Alpha" << heading + QStringList{"", "", "", "\n"};
    // Only the field after the first comma is used, so "extra" and "with note" are dropped.
    QTest::newRow("only-the-second-field")
        << "Test,Alpha,extra\nTime,10:02\nResult,Pass,with note"
        << heading + QStringList{"Alpha", "10:02", "Pass", "\n"};
}

void tst_TestXml::headerAssistResults()
{
    QFETCH(QString, value);
    QFETCH(QStringList, cells);

    TestPtr test = newTest();
    // The text after the colon is stored verbatim as assistResults, as the next check shows.
    CTestXmlReader::populateTestHeader({QStringLiteral("AssistResults:") + value}, *test);

    QCOMPARE(test->assistResults(), value);
    QCOMPARE(test->dataFileHeader().size(), 1);
    const InfoItem item = test->dataFileHeader().first();
    QCOMPARE(item.key(), QStringLiteral("DEZEVE Results"));
    // Unlike the other header items, this one is a table whose values are the cells flattened row
    // by row.
    QCOMPARE(item.type(), InfoItem::Table);
    QCOMPARE(QStringList(item.values()), cells);
}

void tst_TestXml::headerEmptyListClears()
{
    TestPtr test = newTest();
    // One recognised line and one unlisted line, giving one item but two stored lines.
    CTestXmlReader::populateTestHeader({QStringLiteral("SerialNumber: 1"), QStringLiteral("Operator: x")}, *test);
    QCOMPARE(test->dataFileHeader().size(), 1);
    QCOMPARE(test->header().size(), 2);

    // An empty list clears both the items and the stored lines.
    CTestXmlReader::populateTestHeader({}, *test);
    QVERIFY(test->dataFileHeader().isEmpty());
    QVERIFY(test->header().isEmpty());
    // Fields are set by lines only.
    QCOMPARE(test->serialNumber(), QStringLiteral("1"));
}

// Header items are cut and made writable where they enter, the document's
// and the raw-data file's alike; each item that changed is one warning.
void tst_TestXml::headerItemsKeptWritable()
{
    TestPtr test = newTest();
    // 100000 characters, far beyond the header length limit.
    const QString description(100000, u'd');
    // populateTestHeader returns its warnings, one for each item whose value had to change.
    const QStringList warnings = CTestXmlReader::populateTestHeader(
        {QStringLiteral("Description: ") + description, QStringLiteral("ExecutedBy: ann") + QChar(0xFFFE),
         QStringLiteral("SerialNumber: 7")},
        *test);
    const QList<InfoItem> items = test->dataFileHeader();
    QCOMPARE(items.size(), 3);
    // The value is cut to MAX_HEADER_LENGTH - 1 characters followed by an ellipsis (U+2026); the
    // warning calls this 4096 characters.
    QCOMPARE(items.at(0).value(), QString(OutsideText::MAX_HEADER_LENGTH - 1, u'd') + QChar(0x2026));
    // The noncharacter U+FFFE becomes the replacement character, and the warning names its code
    // point.
    QCOMPARE(items.at(1).value(), QStringLiteral("ann") + QChar(QChar::ReplacementCharacter));
    QCOMPARE(items.at(2).value(), QStringLiteral("7"));
    // Two warnings: the long description and the noncharacter. The serial number needed no change
    // and adds none.
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).contains(QLatin1String("cut to 4096 characters")), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(1).contains(QLatin1String("(U+FFFE)")), qPrintable(warnings.at(1)));
    // The test's own fields and lines are the file's.
    QCOMPARE(test->description(), description);
    QCOMPARE(test->header().size(), 3);
}

void tst_TestXml::headerAsHtml_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("html");

    // The runs of spaces are part of the exact markup getHeaderAsHtml produces, so they must match
    // character for character.
    const QString start =
        QStringLiteral("<!DOCTYPE html>            <html>            <head>            </head>            <body>");
    const QString tableStart =
        QStringLiteral("<table style=\"width=25%\"><tr><th>Test</th><th>Time</th><th>Result</th></tr>");
    const QString end = QStringLiteral("</table>            </body>            </html>");

    // Only the last Description line appears, and text is HTML-escaped both in fields and in table
    // cells. Here the "Z" time is shown as "GMT" in UTC, unlike populateTestHeader, which converts
    // it to +02:00.
    QTest::newRow("full-header-escaped")
        << QStringList{"DataFilePath: D:/runs/run7.dxd",
                       "OriginalTemplateFilename: T.dxt",
                       "ExecutedOn: 2016-10-17T19:52:26Z",
                       "ExecutedBy: <b>x</b>&",
                       "SerialNumber: 42",
                       "InstrumentVersion: 2.1",
                       "AnalysisVersion: 5.4",
                       "Description: first",
                       "Description: Run",
                       "AssistResults: Test,Alpha\nTime,10:02\nResult,Pass\n\nTest,B&B\nTime,10:07\nResult,Fail"}
        << start + "<b>Data File Path: </b>D:/runs/run7.dxd<br>"
               "<b>Execution Template Path: </b>T.dxt<br>"
               "<b>Executed On: </b>Mon Oct 17 19:52:26 2016 GMT<br>"
               "<b>Executed By: </b>&lt;b&gt;x&lt;/b&gt;&amp;<br>"
               "<b>Instrument Serial Number: </b>42<br>"
               "<b>Instrument Version: </b>2.1<br>"
               "<b>Analysis Version: </b>5.4<br>"
               "<b>Test Description: </b>Run<br><br>"
               + tableStart
               + "<tr><th>Alpha</th><th>10:02</th><th>Pass</th></tr>"
                 "<tr><th>B&amp;B</th><th>10:07</th><th>Fail</th></tr>"
               + end;
    // Every label is written even with no value. The "Time" line without a comma leaves an empty
    // middle cell.
    QTest::newRow("keyword-ending-its-line")
        << QStringList{"AssistResults: Test,Alpha\nTime\nResult,Pass"}
        << start + "<b>Data File Path: </b><br><b>Execution Template Path: </b><br><b>Executed On: </b><br>"
               "<b>Executed By: </b><br><b>Instrument Serial Number: </b><br><b>Instrument Version: </b><br>"
               "<b>Analysis Version: </b><br><b>Test Description: </b><br><br>"
               + tableStart + "<tr><th>Alpha</th><th></th><th>Pass</th></tr>" + end;
    // No lines still give every label and the table heading, with no data rows.
    QTest::newRow("empty")
        << QStringList()
        << start + "<b>Data File Path: </b><br><b>Execution Template Path: </b><br><b>Executed On: </b><br>"
               "<b>Executed By: </b><br><b>Instrument Serial Number: </b><br><b>Instrument Version: </b><br>"
               "<b>Analysis Version: </b><br><b>Test Description: </b><br><br>"
               + tableStart + end;
}

void tst_TestXml::headerAsHtml()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, html);

    // The reader's own text is empty, since getHeaderAsHtml works only on the lines passed to it.
    const CTestXmlStringReader reader(QString{});
    QCOMPARE(reader.getHeaderAsHtml(lines), html);
}

void tst_TestXml::refusedDocuments_data()
{
    QTest::addColumn<QString>("text");

    // The root must be exactly "test"; "Test" with a capital is refused.
    QTest::newRow("root-Test") << "<Test><experiments><experiment/></experiments></Test>";
    // A "template" root is refused even though its content has plates.
    QTest::newRow("root-template") << "<template><plates><plate/></plates></template>";
    QTest::newRow("empty") << "";
    QTest::newRow("not-xml") << "SerialNumber: 12345";
}

void tst_TestXml::refusedDocuments()
{
    QFETCH(QString, text);

    TestPtr test = newTest();
    // The pushed command makes the test report unsaved changes, so the last check shows that even
    // a refused load leaves none.
    test->undoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    QVERIFY(test->hasUnsavedChanges());

    CTestXmlStringReader reader(text);
    QVERIFY(!reader.load(*test));
    QVERIFY(!reader.lastError().isEmpty());
    // A refused document adds no experiments, no plates and no audit entries.
    QCOMPARE(test->experimentList()->size(), 0);
    QCOMPARE(test->plateList()->size(), 0);
    QVERIFY(test->auditTrail()->messages().isEmpty());
    QVERIFY(!test->hasUnsavedChanges());
}

void tst_TestXml::secureFlag_data()
{
    QTest::addColumn<bool>("initial");
    QTest::addColumn<QString>("children");
    QTest::addColumn<bool>("secure");

    // Only the exact text "true" sets the flag. "True" and "1" read as false, and a false value
    // clears a flag that was set.
    QTest::newRow("true") << false << "<secure>true</secure>" << true;
    QTest::newRow("True") << false << "<secure>True</secure>" << false;
    QTest::newRow("1") << false << "<secure>1</secure>" << false;
    QTest::newRow("false-clears") << true << "<secure>false</secure>" << false;
    // Without a secure element the flag keeps whatever the test had before.
    QTest::newRow("absent-keeps") << true << "" << true;
}

void tst_TestXml::secureFlag()
{
    QFETCH(bool, initial);
    QFETCH(QString, children);
    QFETCH(bool, secure);

    TestPtr test = newTest();
    test->setSecure(initial);
    QVERIFY(loadText(*test, document(children)));
    QCOMPARE(test->secure(), secure);
}

void tst_TestXml::plateSize_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("wells");

    QTest::newRow("96") << "96" << 96;
    QTest::newRow("384") << "384" << 384;
    // Only the exact texts "96" and "384" choose a size; anything else, including "0384", gives 96
    // wells.
    QTest::newRow("abc") << "abc" << 96;
    QTest::newRow("0384") << "0384" << 96;
    QTest::newRow("empty") << "" << 96;
    // With no size element at all the plate comes out with 384 wells, unlike an empty element,
    // which gives 96.
    QTest::newRow("none") << QString() << 384;
}

void tst_TestXml::plateSize()
{
    QFETCH(QString, size);
    QFETCH(int, wells);

    TestPtr test = newTest();
    QVERIFY(loadText(*test, plateDocument(size, QString())));
    QCOMPARE(test->plateList()->size(), 1);
    QCOMPARE(plateAt(*test, 0)->numWells(), wells);
}

void tst_TestXml::replicateGroup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("replicate");

    QTest::newRow("0") << "0" << 0;
    // Zero, negative and non-numeric replicate groups all read as 0.
    QTest::newRow("-2") << "-2" << 0;
    QTest::newRow("x") << "x" << 0;
    QTest::newRow("3") << "3" << 3;
}

void tst_TestXml::replicateGroup()
{
    QFETCH(QString, text);
    QFETCH(int, replicate);

    TestPtr test = newTest();
    const QString wells = QStringLiteral("<wells>")
        + well(QStringLiteral("A1"), QStringLiteral("<replicateGroup>%1</replicateGroup>").arg(text))
        + QStringLiteral("</wells>");
    QVERIFY(loadText(*test, plateDocument(QStringLiteral("96"), wells)));
    QCOMPARE(wellAt(*test, QStringLiteral("A1")).replicateGroup(), replicate);
}

void tst_TestXml::firstChildOfWellIsLocation()
{
    TestPtr test = newTest();
    // The first child of a well is taken as its location whatever its tag, so "B2" from sampleID
    // is the location. The later location element is not read as one. The notAWell element is
    // skipped.
    const QString wells = QStringLiteral(
        "<wells><well><sampleID>B2</sampleID><location>A1</location><concentration>5</concentration>"
        "<sampleID>S-1</sampleID></well><notAWell><location>C3</location></notAWell></wells>");
    QVERIFY(loadText(*test, plateDocument(QStringLiteral("96"), wells)));

    const CWellData b2 = wellAt(*test, QStringLiteral("B2"));
    // B2 receives the concentration 5, and the only sample ID it takes is the later "S-1".
    QCOMPARE(b2.expectedConcentration(1), 5.0);
    QCOMPARE(b2.sampleID(), QStringLiteral("S-1"));
    // A1 is never written, so it keeps the default concentration and an empty sample ID.
    QCOMPARE(wellAt(*test, QStringLiteral("A1")).expectedConcentration(1), 0.0);
    QCOMPARE(wellAt(*test, QStringLiteral("A1")).sampleID(), QString());
}

void tst_TestXml::wellValuesReachEveryAnalyte()
{
    TestPtr test = newTest(2);
    const QString wells = QStringLiteral("<wells>")
        + well(QStringLiteral("A1"),
               QStringLiteral("<sampleID>S1</sampleID><concentration>2.5</concentration><dilution>4</dilution>"
                              "<detectedEvents>12.5</detectedEvents><runStatus>2</runStatus>"))
        + well(QStringLiteral("A2"), QStringLiteral("<dilution>0.5</dilution><runStatus>7</runStatus>"))
        + QStringLiteral("</wells>");
    QVERIFY(loadText(*test, plateDocument(QStringLiteral("96"), wells)));

    const CWellData a1 = wellAt(*test, QStringLiteral("A1"));
    QCOMPARE(a1.sampleID(), QStringLiteral("S1"));
    // The run status text 2 reads as ScanFailed.
    QCOMPARE(a1.getRunStatus(), CWellData::ScanFailed);
    // Each well value is stored for every analyte. detectedEvents becomes both the response and
    // the "Response" raw signal value.
    for (int analyte : {1, 2}) {
        QCOMPARE(a1.expectedConcentration(analyte), 2.5);
        QCOMPARE(a1.dilutionFactor(analyte), 4.0);
        QCOMPARE(a1.response(analyte), 12.5);
        QCOMPARE(a1.rawSignalValues(analyte).value(QStringLiteral("Response")), 12.5);
    }
    const CWellData a2 = wellAt(*test, QStringLiteral("A2"));
    // Dilution factors are stored as at least 1; unknown run states as read.
    QCOMPARE(a2.dilutionFactor(1), 1.0);
    // A run status outside the named ones is stored as read, here 7.
    QCOMPARE(int(a2.getRunStatus()), 7);
}

void tst_TestXml::rawSignalValues()
{
    TestPtr test = newTest(2);
    // noise, defectsPerDe, scanTimeSeconds, signalToNoise and scanMode become raw values named
    // Noise, Defects, Scan Time (sec), SNR and Scan Mode. Any child of rawSignalValues is read by
    // position, so <other> gives a=4 and its third child is ignored.
    const QString wells = QStringLiteral("<wells>")
        + well(QStringLiteral("A1"),
               QStringLiteral("<noise>0.5</noise><defectsPerDe>0.25</defectsPerDe>"
                              "<scanTimeSeconds>30</scanTimeSeconds><signalToNoise>8</signalToNoise>"
                              "<scanMode>2</scanMode>"
                              "<rawSignalValues>"
                              "<rawSignalValue><name>Noise</name><value>1</value></rawSignalValue>"
                              "<rawSignalValue><name>b</name><value>3</value></rawSignalValue>"
                              "<rawSignalValue><name>Noise</name><value>2</value></rawSignalValue>"
                              "<other><first>a</first><second>4</second><third>9</third></other>"
                              "<rawSignalValue><name>lonely</name></rawSignalValue>"
                              "</rawSignalValues>"))
        + QStringLiteral("</wells>");
    QStringList warnings;
    QVERIFY(loadText(*test, plateDocument(QStringLiteral("96"), wells), &warnings));
    // The only warning comes from the entry that has a name but no value, which is then dropped.
    QCOMPARE(warnings.size(), 1);

    const CWellData a1 = wellAt(*test, QStringLiteral("A1"));
    for (int analyte : {1, 2}) {
        const QMap<QString, double> values = a1.rawSignalValues(analyte);
        // QMap keeps keys sorted, and "lonely" is absent.
        QCOMPARE(values.keys(), QList<QString>({"Defects", "Noise", "SNR", "Scan Mode", "Scan Time (sec)", "a", "b"}));
        // Noise is set three times, by 0.5 from the element, then 1, then 2, and the last one, 2,
        // wins.
        QCOMPARE(values.value("Noise"), 2.0);
        QCOMPARE(values.value("Defects"), 0.25);
        QCOMPARE(values.value("Scan Time (sec)"), 30.0);
        QCOMPARE(values.value("SNR"), 8.0);
        QCOMPARE(values.value("Scan Mode"), 2.0);
        QCOMPARE(values.value("a"), 4.0);
        QCOMPARE(values.value("b"), 3.0);
    }
    // The well's own figures are left alone.
    QCOMPARE(a1.getNoise(), 0.0);
    QCOMPARE(a1.getScanTimeSeconds(), 0.0);
}

void tst_TestXml::outlierNeedsResponse_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<bool>("outlier");
    QTest::addColumn<QString>("reason");

    // An outlier mark read before any response is ignored. After detectedEvents it applies to
    // every analyte along with its reason.
    QTest::newRow("before-response")
        << "<outlier>true</outlier><outlierReason>High</outlierReason><detectedEvents>3</detectedEvents>" << false
        << "";
    QTest::newRow("after-response")
        << "<detectedEvents>3</detectedEvents><outlier>true</outlier><outlierReason>High</outlierReason>" << true
        << "High";
    // As with the secure flag, only the exact text "true" marks an outlier.
    QTest::newRow("True-is-false") << "<detectedEvents>3</detectedEvents><outlier>True</outlier>" << false << "";
}

void tst_TestXml::outlierNeedsResponse()
{
    QFETCH(QString, children);
    QFETCH(bool, outlier);
    QFETCH(QString, reason);

    TestPtr test = newTest(2);
    const QString wells = QStringLiteral("<wells>") + well(QStringLiteral("A1"), children) + QStringLiteral("</wells>");
    QVERIFY(loadText(*test, plateDocument(QStringLiteral("96"), wells)));
    const CWellData a1 = wellAt(*test, QStringLiteral("A1"));
    for (int analyte : {1, 2}) {
        QCOMPARE(a1.isOutlier(analyte), outlier);
        QCOMPARE(a1.getOutlierReason(analyte), reason);
    }
}

void tst_TestXml::experimentSampleGroupsActOnCurvesPresent_data()
{
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<QStringList>("curve0");
    QTest::addColumn<QStringList>("curve1");

    // Two standards, so the experiment gets two curves.
    const QString standards = QStringLiteral("<standards><standard><groupName>Std</groupName></standard>"
                                             "<standard><groupName>Std2</groupName></standard></standards>");
    // Every child of sampleGroups counts as a group name whatever its tag, so "Unk" in <anything>
    // is taken.
    const QString sampleGroups =
        QStringLiteral("<sampleGroups><groupName>Ctl</groupName><anything>Unk</anything></sampleGroups>");
    // Sample groups read before any standard find no curve to attach to and are lost.
    QTest::newRow("before-standards") << sampleGroups + standards << QStringList() << QStringList();
    // Read after the standards, the groups go to every curve already present.
    QTest::newRow("after-standards") << standards + sampleGroups << QStringList{"Ctl", "Unk"}
                                     << QStringList{"Ctl", "Unk"};
}

void tst_TestXml::experimentSampleGroupsActOnCurvesPresent()
{
    QFETCH(QString, experiment);
    QFETCH(QStringList, curve0);
    QFETCH(QStringList, curve1);

    TestPtr test = newTest();
    QVERIFY(loadText(*test, document("<experiments><experiment>" + experiment + "</experiment></experiments>")));
    const CExperimentData *read = experimentAt(*test, 0);
    QVERIFY(read);
    QCOMPARE(read->orderedStandards().size(), 2);
    QCOMPARE(QStringList(read->sampleGroups(0)), curve0);
    QCOMPARE(QStringList(read->sampleGroups(1)), curve1);
}

void tst_TestXml::standardDefaults()
{
    TestPtr test = newTest(2);
    // A: a curve-fit text that is not a number gives FourPL. B: 1 gives FivePL, and the elements
    // may come in any order. C: values nested in <wrapper> are still found, 6 giving Linear, and
    // "nocolour" is not a valid colour. The fourth standard has no group name.
    const QString experiment = QStringLiteral(
        "<experiments><experiment><standards>"
        "<standard><groupName>A</groupName><curveFit>abc</curveFit>"
        "<sampleGroups><groupName>S1</groupName></sampleGroups></standard>"
        "<standard><curveFit>1</curveFit><color>#123456</color><groupName>B</groupName></standard>"
        "<standard><wrapper><groupName>C</groupName><curveFit>6</curveFit></wrapper><color>nocolour</color></standard>"
        "<standard><curveFit>1</curveFit><sampleGroups><groupName>S2</groupName></sampleGroups></standard>"
        "</standards></experiment></experiments>");
    QVERIFY(loadText(*test, document(experiment)));

    const CExperimentData *read = experimentAt(*test, 0);
    QVERIFY(read);
    const QList<CExperimentCurveItem> curves = read->orderedStandards();
    QCOMPARE(curves.size(), 4);
    QCOMPARE(curves.at(0).standardName(), QStringLiteral("A"));
    QCOMPARE(curves.at(1).standardName(), QStringLiteral("B"));
    QCOMPARE(curves.at(2).standardName(), QStringLiteral("C"));
    for (int analyte : {1, 2}) {
        QCOMPARE(curves.at(0).fit().curveFit(analyte), CCurveFit::FourPL);
        QCOMPARE(curves.at(1).fit().curveFit(analyte), CCurveFit::FivePL);
        QCOMPARE(curves.at(2).fit().curveFit(analyte), CCurveFit::Linear);
    }
    // One fit entry is kept for each analyte of the test, ids 1 and 2.
    QCOMPARE(curves.at(0).fit().analyteIds(), QList<int>({1, 2}));
    // Without a valid colour a curve takes the palette's next colour.
    QCOMPARE(read->colorForStandardCurve(0), CExperimentData::HALVARD_COLORS.at(0));
    QCOMPARE(read->colorForStandardCurve(1), QColor(0x12, 0x34, 0x56));
    // C's invalid colour is replaced by a valid colour other than B's explicit one.
    QVERIFY(read->colorForStandardCurve(2).isValid());
    QVERIFY(read->colorForStandardCurve(2) != QColor(0x12, 0x34, 0x56));
    QCOMPARE(QStringList(read->sampleGroups(0)), QStringList{"S1"});
    // A sampleGroups element belongs only to the standard that contains it.
    QVERIFY(read->sampleGroups(1).isEmpty());
    QVERIFY(read->sampleGroups(2).isEmpty());
    // Without a group name the curve names the empty group.
    QCOMPARE(curves.at(3).standardName(), QString());
    QCOMPARE(QStringList(read->sampleGroups(3)), QStringList{"S2"});
}

void tst_TestXml::sampleGroupColoursByType()
{
    TestPtr test = newTest();
    // Experiments come before plates in this document, yet each sample group's colour follows the
    // type of the group with that name on any plate. Std2 sits on the second plate, and "Nowhere"
    // exists on no plate.
    const QString text = document(
        "<experiments><experiment><standards><standard><groupName>Std</groupName><sampleGroups>"
        "<groupName>Ctl</groupName><groupName>Unk</groupName><groupName>Std2</groupName>"
        "<groupName>Nowhere</groupName></sampleGroups></standard></standards></experiment></experiments>"
        "<plates><plate><size>96</size><groups>"
        + group("Std", "Standard Curve", {"A1", "A2"}) + group("Ctl", "Control", {"B1"})
        + group("Unk", "Unknown", {"C1"}) + "</groups></plate><plate><size>96</size><groups>"
        + group("Std2", "Standard Curve", {"A1"}) + "</groups></plate></plates>");
    QVERIFY(loadText(*test, text));

    const CExperimentData *read = experimentAt(*test, 0);
    QVERIFY(read);
    QCOMPARE(QStringList(read->sampleGroups(0)), QStringList({"Ctl", "Unk", "Std2", "Nowhere"}));
    QCOMPARE(read->sampleGroupColors(0),
             QList<QColor>({CGroupData::colorForType(CGroupData::Control),
                            CGroupData::colorForType(CGroupData::Unknown),
                            CGroupData::colorForType(CGroupData::StandardCurve),
                            CGroupData::colorForType(CGroupData::Blank)}));
}

void tst_TestXml::createdOnTimeZone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const QDate date(2016, 10, 17);
    // The same rules as for the executed-on header: a "Z" time moves to local +02:00 (19:52
    // becomes 21:52), an explicit offset is kept, and a time with no zone stays local.
    QTest::newRow("utc") << "2016-10-17T19:52:26Z" << QDateTime(date, QTime(21, 52, 26), Qt::OffsetFromUTC, 7200);
    QTest::newRow("offset") << "2016-10-17T19:52:26+01:00"
                            << QDateTime(date, QTime(19, 52, 26), Qt::OffsetFromUTC, 3600);
    QTest::newRow("local") << "2016-10-17T19:52:26" << QDateTime(date, QTime(19, 52, 26), Qt::LocalTime);
}

void tst_TestXml::createdOnTimeZone()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    TestPtr test = newTest();
    const QString created = QStringLiteral("<createdOn>%1</createdOn>").arg(text);
    // The same text goes to one experiment and one plate, so both readers' date handling is
    // checked against the same expectation.
    QVERIFY(loadText(*test, document("<experiments><experiment>" + created + "</experiment></experiments>"
                                     "<plates><plate>" + created + "</plate></plates>")));
    for (const QDateTime &read : {experimentAt(*test, 0)->createdOn(), plateAt(*test, 0)->createdOn()}) {
        QCOMPARE(read, expected);
        QCOMPARE(read.timeSpec(), expected.timeSpec());
        QCOMPARE(read.offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(read.time(), expected.time());
    }
}

void tst_TestXml::groupsAfterWellsClearReplicates_data()
{
    QTest::addColumn<bool>("groupsFirst");
    QTest::addColumn<int>("replicate");

    // When groups come first, the wells' replicate group 4 survives.
    QTest::newRow("groups-then-wells") << true << 4;
    // When wells come first, reading the group afterwards resets the replicate group of its wells
    // to 0, while membership and type hold either way.
    QTest::newRow("wells-then-groups") << false << 0;
}

void tst_TestXml::groupsAfterWellsClearReplicates()
{
    QFETCH(bool, groupsFirst);
    QFETCH(int, replicate);

    TestPtr test = newTest();
    const QString groups = "<groups>" + group("Std", "Standard Curve", {"A1", "A2"}) + "</groups>";
    const QString wells = "<wells>" + well("A1", "<replicateGroup>4</replicateGroup>")
        + well("A2", "<replicateGroup>4</replicateGroup>") + "</wells>";
    QVERIFY(loadText(*test, plateDocument("96", groupsFirst ? groups + wells : wells + groups)));

    QCOMPARE(wellAt(*test, "A1").replicateGroup(), replicate);
    QCOMPARE(wellAt(*test, "A2").replicateGroup(), replicate);
    QCOMPARE(wellAt(*test, "A1").group().name(), QStringLiteral("Std"));
    QCOMPARE(wellAt(*test, "A1").group().type(), CGroupData::StandardCurve);
}

void tst_TestXml::sameGroupNameTwice()
{
    TestPtr test = newTest();
    // "Std" appears twice on the first plate and once on the second. The unknown type text "Blank"
    // marks C1.
    const QString text = document(
        "<plates><plate><size>96</size><groups>" + group("Std", "Standard Curve", {"A1", "A2"})
        + group("Std", "Standard Curve", {"B1"}) + group("Odd", "Blank", {"C1"})
        + "</groups></plate><plate><size>96</size><groups>" + group("Std", "Standard Curve", {"A1"})
        + "</groups></plate></plates>"
          "<experiments><experiment><standards><standard><groupName>Std</groupName></standard></standards>"
          "</experiment></experiments>");
    QVERIFY(loadText(*test, text));

    const CPlateData *first = plateAt(*test, 0);
    const CPlateData *second = plateAt(*test, 1);
    const CGroupData std = first->groupWithName(QStringLiteral("Std"));
    QCOMPARE(std.type(), CGroupData::StandardCurve);
    // Both same-named groups on one plate merge into a single group, with A1 and A2 listed before
    // B1.
    QCOMPARE(first->wellsForGroup(std), QList<CWellLocation>({CWellLocation("A1"), CWellLocation("A2"),
                                                               CWellLocation("B1")}));
    const QString secondName = second->wellAt(CWellLocation("A1")).group().name();
    QVERIFY(!secondName.isEmpty());
    // The second plate's "Std" is renamed to some non-empty name other than "Std", so group names
    // stay unique across plates.
    QVERIFY(secondName != QStringLiteral("Std"));
    // The experiment's "Std" standard therefore refers to the first plate's group.
    QCOMPARE(test->plateList()->findPlateIdForGroup(QStringLiteral("Std")), test->plateList()->idAt(0));
    QCOMPARE(experimentAt(*test, 0)->orderedStandards().first().standardName(), QStringLiteral("Std"));
    // An unknown type text reads as Blank.
    QCOMPARE(first->wellAt(CWellLocation("C1")).group().type(), CGroupData::Blank);
}

void tst_TestXml::experimentNamesAndUnits()
{
    TestPtr test = newTest(2);
    // The second analyte's units are preset to show that the reader never touches them.
    test->analyteList()->setUnits(2, QStringLiteral("ng/mL"));
    // 101 characters, a name the reader refuses.
    const QString longName(101, QLatin1Char('x'));
    // Four experiments: "Same", a duplicate "Same", the long name and an empty name. The first and
    // fourth carry units. The second plate repeats the name "P" and sets type and two quadrant
    // names.
    const QString text = document(
        "<experiments>"
        "<experiment><name>Same</name><units>pg/mL</units><description>D1</description>"
        "<createdBy>op</createdBy></experiment>"
        "<experiment><name>Same</name></experiment>"
        "<experiment><name>" + longName + "</name></experiment>"
        "<experiment><name></name><units>IU/mL</units></experiment>"
        "</experiments>"
        "<plates><plate><name>P</name></plate><plate><name>P</name><type>Calibrator</type>"
        "<quad1Name>Q1</quad1Name><quad4Name>Q4</quad4Name></plate></plates>");
    QVERIFY(loadText(*test, text));

    // Refused names (taken, too long, empty) leave the default name.
    const QStringList names = experimentNames(*test);
    QCOMPARE(names.size(), 4);
    QCOMPARE(names.first(), QStringLiteral("Same"));
    for (int i = 1; i < 4; ++i)
        QVERIFY2(names.at(i).startsWith(QStringLiteral("Experiment ")), qPrintable(names.at(i)));
    QCOMPARE(experimentAt(*test, 0)->description(), QStringLiteral("D1"));
    QCOMPARE(experimentAt(*test, 0)->createdBy(), QStringLiteral("op"));
    // Units go to the first analyte, the later element winning.
    QCOMPARE(test->analyteList()->find(1)->units(), QStringLiteral("IU/mL"));
    QCOMPARE(test->analyteList()->find(2)->units(), QStringLiteral("ng/mL"));

    QCOMPARE(plateAt(*test, 0)->name(), QStringLiteral("P"));
    // A plate name already taken is refused just like an experiment name, and a default "Plate …"
    // name is kept.
    QVERIFY(plateAt(*test, 1)->name().startsWith(QStringLiteral("Plate ")));
    QCOMPARE(plateAt(*test, 1)->typeName(), QStringLiteral("Calibrator"));
    QCOMPARE(plateAt(*test, 1)->quad1Name(), QStringLiteral("Q1"));
    // An unset quadrant keeps its default name.
    QCOMPARE(plateAt(*test, 1)->quad2Name(), QStringLiteral("Quadrant 2"));
    QCOMPARE(plateAt(*test, 1)->quad4Name(), QStringLiteral("Q4"));

    // A second load adds everything again.
    QVERIFY(loadText(*test, text));
    // Loading does not clear existing content, so the second pass appends four more experiments
    // and two more plates.
    QCOMPARE(test->experimentList()->size(), 8);
    QCOMPARE(test->plateList()->size(), 4);
}

// Names with characters no file can hold, or too long, are made writable as
// they are read, alike wherever the document repeats them, and each changed
// name is reported once.
void tst_TestXml::namesMadeWritable()
{
    TestPtr test = newTest();
    // "Std " plus 296 characters gives 300 characters.
    const QString longName = QStringLiteral("Std ") + QString(296, u's');
    // The references &#x7f;, &#x85;, &#xA; and &#xD; put control characters into names, units and
    // a sample ID. The long name and "Unk\n1" appear both in the experiment and on the plate.
    const QString text = document(
        "<experiments><experiment><name>E&#x7f;1</name><units>pg/mL&#x85;</units><standards><standard><groupName>"
        + longName + "</groupName><sampleGroups><groupName>Unk&#xA;1</groupName></sampleGroups></standard>"
        "</standards></experiment></experiments>"
        "<plates><plate><size>96</size><groups>"
        + group(longName, "Standard Curve", {"A1", "A2"}) + group("Unk&#xA;1", "Unknown", {"B1"})
        + "</groups><wells>" + well("B1", "<sampleID>S&#x9;1&#xD;</sampleID>") + "</wells></plate></plates>");
    QStringList warnings;
    QVERIFY(loadText(*test, text, &warnings));

    // Names are cut to their first 256 characters.
    const QString cut = longName.left(256);
    const CExperimentData *read = experimentAt(*test, 0);
    QVERIFY(read);
    // The control character is removed, not replaced.
    QCOMPARE(read->name(), QStringLiteral("E1"));
    QCOMPARE(test->analyteList()->find(1)->units(), QStringLiteral("pg/mL"));
    QCOMPARE(read->orderedStandards().first().standardName(), cut);
    QCOMPARE(QStringList(read->sampleGroups(0)), QStringList{QStringLiteral("Unk1")});
    const CPlateData *plate = plateAt(*test, 0);
    // Because both copies of the long name are cut the same way, the standard still matches its
    // plate group.
    QCOMPARE(plate->wellAt(CWellLocation("A1")).group().name(), cut);
    QCOMPARE(plate->wellAt(CWellLocation("B1")).group().name(), QStringLiteral("Unk1"));
    // The tab stays.
    QCOMPARE(plate->wellAt(CWellLocation("B1")).sampleID(), QStringLiteral("S\t1"));
    QCOMPARE(test->plateList()->findPlateIdForGroup(cut), test->plateList()->idAt(0));

    const QStringList changed = warnings.filter(QStringLiteral("The name \""));
    // Five distinct names change, and each appears in exactly one warning even where the document
    // repeats it. Only one of those warnings mentions cutting to 256 characters.
    QCOMPARE(changed.size(), 5);
    QCOMPARE(changed.filter(QStringLiteral("cut to 256 characters")).size(), 1);
}

void tst_TestXml::auditTrailEntries()
{
    TestPtr test = newTest();
    // The first entry fills every field, and its <extra> holds a nested time that must not be
    // read. notAnEntry is skipped. The second entry has only a signature written as "True".
    const QString text = document(
        "<auditTrail>"
        "<auditTrailEntry><time>2020-01-02T03:04:05Z</time><user>ann</user><hostname>lab-7</hostname>"
        "<description>Renamed</description><entity>Plate 1</entity><before>old</before><after>new</after>"
        "<signature>true</signature><extra><time>x</time></extra></auditTrailEntry>"
        "<notAnEntry><user>bob</user></notAnEntry>"
        "<auditTrailEntry><signature>True</signature></auditTrailEntry>"
        "</auditTrail>");
    QVERIFY(loadText(*test, text));

    const QList<CAuditMessage> messages = test->auditTrail()->messages();
    QCOMPARE(messages.size(), 2);
    const CAuditMessage first = messages.at(0);
    // Unlike createdOn, an audit time in "Z" form stays in UTC and is not moved into the local
    // zone.
    QCOMPARE(first.time(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QCOMPARE(first.time().timeSpec(), Qt::UTC);
    QCOMPARE(first.userId(), QStringLiteral("ann"));
    QCOMPARE(first.hostName(), QStringLiteral("lab-7"));
    QCOMPARE(first.description(), QStringLiteral("Renamed"));
    QCOMPARE(first.entity(), QStringLiteral("Plate 1"));
    // before and after come back as string variants.
    QCOMPARE(first.before(), QVariant(QStringLiteral("old")));
    QCOMPARE(first.after(), QVariant(QStringLiteral("new")));
    QVERIFY(first.hasSignature());

    const CAuditMessage second = messages.at(1);
    // Missing fields leave an invalid time and an empty user, and "True" is not taken as a
    // signature.
    QVERIFY(!second.time().isValid());
    QVERIFY(second.userId().isEmpty());
    QVERIFY(!second.hasSignature());
}

void tst_TestXml::malformedGroupsAndWellsAreSkipped()
{
    TestPtr test = newTest();
    // The group "Two" has no locations element and is dropped. <g> is read by position: name
    // "Any", type "Control", and locations containing D4. The empty well is skipped as well.
    const QString wells = QStringLiteral(
        "<groups><group><name>Two</name><type>Control</type></group>"
        "<g><n>Any</n><t>Control</t><l><x>D4</x></l><ignored/></g></groups>"
        "<wells><well></well><well><location>A1</location><sampleID>S</sampleID></well></wells>");
    QStringList warnings;
    QVERIFY(loadText(*test, plateDocument("96", wells), &warnings));
    // One warning in all for this malformed content.
    QCOMPARE(warnings.size(), 1);

    const CPlateData *plate = plateAt(*test, 0);
    QCOMPARE(plate->groups().size(), 1);
    QCOMPARE(plate->groups().first().name(), QStringLiteral("Any"));
    QCOMPARE(plate->wellAt(CWellLocation("D4")).group().type(), CGroupData::Control);
    QCOMPARE(plate->wellAt(CWellLocation("A1")).sampleID(), QStringLiteral("S"));
}

void tst_TestXml::locationsOutsideThePlateAreSkipped_data()
{
    QTest::addColumn<QString>("location");

    // Each row is a location that does not fit a 96-well plate: lower case, a row beyond H, column
    // 0 or 13, empty, or a leading space.
    QTest::newRow("lower-case") << "b7";
    QTest::newRow("row-Z") << "Z99";
    QTest::newRow("empty") << "";
    QTest::newRow("row-I-on-96") << "I1";
    QTest::newRow("column-13-on-96") << "A13";
    QTest::newRow("column-0") << "A0";
    QTest::newRow("spaces") << " A1";
}

void tst_TestXml::locationsOutsideThePlateAreSkipped()
{
    QFETCH(QString, location);

    const QString reference = "<groups>" + group("Ctl", "Control", {"A1"}) + "</groups><wells>"
        + well("A1", "<sampleID>kept</sampleID>") + "</wells>";
    // The bad location is used once in the group and once as a well that carries values.
    const QString withBad = "<groups>" + group("Ctl", "Control", {"A1", location}) + "</groups><wells>"
        + well("A1", "<sampleID>kept</sampleID>")
        + well(location, "<sampleID>bad</sampleID><concentration>9</concentration><detectedEvents>3</detectedEvents>")
        + "</wells>";

    TestPtr expected = newTest();
    QVERIFY(loadText(*expected, plateDocument("96", reference)));
    TestPtr test = newTest();
    QStringList warnings;
    QVERIFY(loadText(*test, plateDocument("96", withBad), &warnings));

    // Exactly two warnings, one from the group and one from the well, and both quote the location.
    QCOMPARE(warnings.size(), 2);
    for (const QString &warning : qAsConst(warnings))
        QVERIFY2(warning.contains(QStringLiteral("\"%1\"").arg(location)), qPrintable(warning));
    // Plate equality shows that the bad entries left no trace. Neither the group membership nor
    // the well's sample ID, concentration or response was kept.
    QVERIFY(*plateAt(*test, 0) == *plateAt(*expected, 0));
}

void tst_TestXml::damagedDocumentFails_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("plates");

    // Three complete plates, P1 to P3, each with two wells.
    QString three = QStringLiteral("<?xml version=\"1.0\"?><test><plates>");
    for (int i = 1; i <= 3; ++i)
        three += QStringLiteral("<plate><name>P%1</name><size>96</size><wells>%2%3</wells></plate>")
                     .arg(i)
                     .arg(well("A1", "<sampleID>S</sampleID>"), well("A2", "<sampleID>T</sampleID>"));
    three += QStringLiteral("</plates></test>");
    // 60 characters past the start of "<name>P3</name>" is 15 for the name, 15 for the size, 7 for
    // <wells>, 6 for <well>, 10 for <location> and 2 for A1, then five more. That cuts inside
    // "</location>" of P3's first well.
    const qsizetype cut = three.indexOf(QStringLiteral("<name>P3</name>")) + 60;

    // -1 marks the one document expected to load.
    QTest::newRow("whole") << three << -1;
    QTest::newRow("cut-inside-third-plate") << three.left(cut) << 3;
    // An element inside the description's text is a reading error, and no plate has been read by
    // then.
    QTest::newRow("element-in-text") << document("<description>a <b>bold</b> text</description>") << 0;
    // The plate element is already added when the mismatched tag is met, so one plate remains.
    QTest::newRow("mismatched-tag") << document("<plates><plate><name>P</plate></plates>") << 1;
}

void tst_TestXml::damagedDocumentFails()
{
    QFETCH(QString, text);
    QFETCH(int, plates);

    TestPtr test = newTest();
    test->undoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    CTestXmlStringReader reader(text);
    const bool loaded = reader.load(*test);
    // Success or not, the load leaves no unsaved changes.
    QVERIFY(!test->hasUnsavedChanges());
    if (plates < 0) {
        QVERIFY(loaded);
        QVERIFY(reader.lastError().isEmpty());
        QCOMPARE(test->plateList()->size(), 3);
        return;
    }
    QVERIFY(!loaded);
    // Reading errors start with "Line ", which places the damage in the text.
    QVERIFY2(reader.lastError().startsWith(QStringLiteral("Line ")), qPrintable(reader.lastError()));
    // What came before the damage stays; the caller discards the test.
    QCOMPARE(test->plateList()->size(), plates);
    if (plates == 3) {
        // The second plate was read completely before the damage, and the third plate was added
        // with its name.
        QCOMPARE(plateAt(*test, 1)->wellAt(CWellLocation("A2")).sampleID(), QStringLiteral("T"));
        QCOMPARE(plateAt(*test, 2)->name(), QStringLiteral("P3"));
    }
}

void tst_TestXml::itemCapPerManager()
{
    QString many = QStringLiteral("<?xml version=\"1.0\"?><test><experiments>");
    // 4096 empty experiment elements, exactly at the cap.
    for (int i = 0; i < 4096; ++i)
        many += QStringLiteral("<experiment/>");
    const QString atCap = many + QStringLiteral("</experiments></test>");
    // One experiment over the cap, followed by a plate that must never be reached.
    const QString overCap = many + QStringLiteral("<experiment/></experiments><plates><plate/></plates></test>");

    TestPtr test = newTest();
    QVERIFY(loadText(*test, atCap));
    QCOMPARE(test->experimentList()->size(), 4096);

    // The cap counts what one document adds, not what the test holds.
    TestPtr again = newTest();
    CTestXmlStringReader reader(overCap);
    // The 4097th experiment stops the load, with a message naming the cap.
    QVERIFY(!reader.load(*again));
    QVERIFY2(reader.lastError().contains(QStringLiteral("4096 experiments")), qPrintable(reader.lastError()));
    // The 4096 experiments added before the cap stay, and reading stops before the plates.
    QCOMPARE(again->experimentList()->size(), 4096);
    QCOMPARE(again->plateList()->size(), 0);
}

void tst_TestXml::compressedHeaderAboveLimit()
{
    const QByteArray valid = qCompress(document("<plates><plate/></plates>").toUtf8());
    {
        TestPtr test = newTest();
        // false tells the reader the bytes are compressed, not plain XML.
        CTestXmlByteArrayReader reader(valid, false);
        QVERIFY(reader.load(*test));
        QCOMPARE(test->plateList()->size(), 1);
    }

    // The same stream announcing 1 GiB: refused before anything is allocated.
    QByteArray lying = valid;
    // qCompress starts its output with the uncompressed length as a big-endian 32-bit value.
    // Overwriting it announces 1 << 30 = 1073741824 bytes, and the error quotes that figure.
    qToBigEndian<quint32>(1u << 30, lying.data());
    TestPtr test = newTest();
    CTestXmlByteArrayReader reader(lying, false);
    QVERIFY(!reader.load(*test));
    QVERIFY2(reader.lastError().contains(QStringLiteral("1073741824")), qPrintable(reader.lastError()));
    // Refusal on the announced size adds nothing to the test.
    QCOMPARE(test->plateList()->size(), 0);
}

void tst_TestXml::compressedStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<QString>("error");

    // Some 40 KiB of document whose zlib stream is a few hundred bytes.
    QString wells;
    // 400 wells, all at A1, with sample IDs cycling 0 to 9. Each well overwrites the one before,
    // so the last, 399 % 10 = 9, remains.
    for (int i = 0; i < 400; ++i)
        wells += well(QStringLiteral("A1"), QStringLiteral("<sampleID>%1</sampleID>").arg(i % 10));
    const QByteArray text = plateDocument(QStringLiteral("96"), "<wells>" + wells + "</wells>").toUtf8();
    const QByteArray packed = qCompress(text);
    QByteArray understated = packed;
    // The stream now announces only 100 bytes, far less than it really holds.
    qToBigEndian<quint32>(100, understated.data());
    // One byte more than the real size, so this limit never triggers.
    const quint32 roomy = quint32(text.size()) + 1;

    QTest::newRow("as-written") << packed << roomy << QString();
    // A too small announcement is tolerated, as qUncompress does.
    QTest::newRow("understated-size") << understated << roomy << QString();
    // A small announcement does not let the stream grow past the bound.
    QTest::newRow("expands-past-limit") << understated << quint32(text.size() / 2) << "uncompresses to more than";
    // The honest announcement is one byte over the limit, so it is refused before decompression.
    QTest::newRow("announces-past-limit") << packed << quint32(text.size() - 1) << "announces";
    QTest::newRow("cut-off-stream") << packed.left(packed.size() / 2) << roomy << "does not uncompress";
    // Four length bytes announcing 16, then 17 characters that are not zlib, 21 bytes in all.
    QTest::newRow("not-zlib") << QByteArray("\x00\x00\x00\x10not a zlib stream", 21) << roomy
                              << "does not uncompress";
    // Two bytes cannot even hold the four-byte length prefix.
    QTest::newRow("too-short") << QByteArray("\x00\x01", 2) << roomy << "too short";
}

void tst_TestXml::compressedStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, limit);
    QFETCH(QString, error);

    TestPtr test = newTest();
    // The third argument is the size limit the decompressed text must stay within.
    CTestXmlByteArrayReader reader(bytes, false, limit);
    const bool loaded = reader.load(*test);
    if (error.isEmpty()) {
        QVERIFY2(loaded, qPrintable(reader.lastError()));
        QCOMPARE(wellAt(*test, "A1").sampleID(), QStringLiteral("9"));
        return;
    }
    QVERIFY(!loaded);
    QVERIFY2(reader.lastError().contains(error), qPrintable(reader.lastError()));
    // Every failure here happens before any plate is added.
    QCOMPARE(test->plateList()->size(), 0);
}

void tst_TestXml::fileWriterThatCannotOpen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The parent folders do not exist, so the writer cannot open the file.
    QFile file(dir.filePath(QStringLiteral("missing/folder/test.xml")));
    TestPtr test = newTest();
    CTestXmlFileWriter writer(file);
    QVERIFY(!writer.save(*test, true));
    QVERIFY(writer.lastError().contains(QStringLiteral("test.xml")));
    // A failed save leaves no file behind.
    QVERIFY(!file.exists());
}

void tst_TestXml::fileReader()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("template.xml"));

    TestPtr original = newTest();
    // One 96-well plate with one sample ID and one experiment, saved as a template.
    const int plate = original->plateList()->add();
    original->plateList()->changePlateSize(plate, CPlateData::Plate96);
    original->plateList()->setSampleId(plate, CWellLocation("B3"), QStringLiteral("sample"));
    original->experimentList()->add(QStringLiteral("Exp"));
    {
        QFile file(path);
        CTestXmlFileWriter writer(file);
        QVERIFY2(writer.save(*original, false), qPrintable(writer.lastError()));
        // The file is closed so that its contents are complete before the reader opens it.
        file.close();
    }

    QFile file(path);
    CTestXmlFileReader reader(file);
    TestPtr test = newTest();
    QVERIFY2(reader.load(*test), qPrintable(reader.lastError()));
    file.close();
    QCOMPARE(experimentNames(*test), QStringList{"Exp"});
    QCOMPARE(plateAt(*test, 0)->numWells(), 96);
    QCOMPARE(wellAt(*test, "B3").sampleID(), QStringLiteral("sample"));

    QFile missing(dir.filePath(QStringLiteral("missing.xml")));
    CTestXmlFileReader missingReader(missing);
    QVERIFY(!missingReader.load(*test));
    // A reader that cannot open its file names that file in the error.
    QVERIFY2(missingReader.lastError().contains(QStringLiteral("missing.xml")), qPrintable(missingReader.lastError()));
}

void tst_TestXml::templateWritesLayoutOnly()
{
    TestPtr test = newTest();
    test->setDescription(QStringLiteral("A run"));
    test->setHeader({QStringLiteral("SerialNumber: 1")});
    CPlates &plates = *test->plateList();
    const int plate = plates.add();
    plates.changePlateSize(plate, CPlateData::Plate96);
    // Measured values are set on A1 so the template output can be shown to omit them.
    plates.setResponse(plate, CWellLocation("A1"), 10.0, -1);
    plates.setOutlier(plate, CWellLocation("A1"), true, -1);
    plates.addRawSignalValue(plate, CWellLocation("A1"), QStringLiteral("Noise"), 1.0, -1);
    plates.setRunStatus(plate, CWellLocation("A1"), CWellData::RunWithResults);

    QDomDocument dom;
    const QDomElement root = parsed(saveText(*test, false), dom);
    QCOMPARE(root.tagName(), QStringLiteral("test"));
    // Template output writes only these four root elements, with no description or header lines
    // even though both were set.
    QCOMPARE(childNames(root), QStringList({"secure", "experiments", "plates", "auditTrail"}));
    const QList<QDomElement> wells = childElements(root.firstChildElement("plates").firstChildElement("plate")
                                                  .firstChildElement("wells"),
                                              "well");
    // All 96 wells are written, each with only the five layout elements and no measured ones.
    QCOMPARE(wells.size(), 96);
    for (const QDomElement &well : wells)
        QCOMPARE(childNames(well), QStringList({"location", "sampleID", "replicateGroup", "concentration", "dilution"}));
}

// A response the input held no number for (NaN) is written so that the
// reader gives it back absent, never 0; measured values beside it stay.
void tst_TestXml::absentResponseRoundTrip()
{
    TestPtr test = newTest();
    CPlates &plates = *test->plateList();
    const int plate = plates.add();
    plates.changePlateSize(plate, CPlateData::Plate96);
    // A NaN response stands for a well whose input had no number.
    const double absent = std::numeric_limits<double>::quiet_NaN();
    const CWellLocation a1("A1");
    const CWellLocation b1("B1");
    plates.setResponse(plate, a1, absent, -1);
    plates.addRawSignalValue(plate, a1, QStringLiteral("Response"), absent, -1);
    plates.addRawSignalValue(plate, a1, QStringLiteral("Noise"), 0.5, -1);
    plates.setRunStatus(plate, a1, CWellData::RunWithResults);
    plates.setResponse(plate, b1, 0.0, -1);
    plates.setRunStatus(plate, b1, CWellData::RunWithResults);

    const QString text = saveText(*test, true);
    TestPtr read = newTest();
    QVERIFY(loadText(*read, text));
    const int analyte = read->analyteList()->idAt(0);
    const CWellData first = plateAt(*read, 0)->wellAt(a1);
    // Checking value with a default of 0.0 shows the "Response" key is present and holds NaN, not
    // missing.
    QVERIFY(std::isnan(first.response(analyte)));
    QVERIFY(std::isnan(first.rawSignalValues(analyte).value(QStringLiteral("Response"), 0.0)));
    QCOMPARE(first.rawSignalValues(analyte).value(QStringLiteral("Noise")), 0.5);
    QCOMPARE(first.getRunStatus(), CWellData::RunWithResults);
    // A real zero stays zero, so zero and absent remain distinct.
    QCOMPARE(plateAt(*read, 0)->wellAt(b1).response(analyte), 0.0);
}

void tst_TestXml::numberFormats()
{
    TestPtr test = newTest();
    CPlates &plates = *test->plateList();
    const int plate = plates.add();
    plates.changePlateSize(plate, CPlateData::Plate96);
    const CWellLocation a1("A1");
    plates.setExpectedConcentration(plate, a1, 2.5, -1);
    plates.setDilutionFactor(plate, a1, 4.0, -1);
    plates.setResponse(plate, a1, 1234.5, -1);
    plates.addRawSignalValue(plate, a1, QStringLiteral("b"), 0.25, -1);
    plates.addRawSignalValue(plate, a1, QStringLiteral("a"), 1.0 / 3.0, -1);
    plates.setNoise(plate, a1, 0.125);
    plates.setOutlier(plate, a1, true, -1);
    plates.setOutlierReason(plate, a1, QStringLiteral("Too high"), -1);
    plates.setRunStatus(plate, a1, CWellData::RunWithResults);
    plates.setReplicateGroup(plate, a1, 12);

    QDomDocument dom;
    const QDomElement root = parsed(saveText(*test, true), dom);
    const QDomElement well =
        root.firstChildElement("plates").firstChildElement("plate").firstChildElement("wells").firstChildElement("well");
    // The order of well elements is fixed. defectsPerDe and scanTimeSeconds are written even
    // though they were never set.
    QCOMPARE(childNames(well), QStringList({"location", "sampleID", "replicateGroup", "concentration", "dilution",
                                            "detectedEvents", "noise", "defectsPerDe", "scanTimeSeconds",
                                            "rawSignalValues", "runStatus", "outlier", "outlierReason"}));
    QCOMPARE(textOf(well, "location"), QStringLiteral("A1"));
    QCOMPARE(textOf(well, "replicateGroup"), QStringLiteral("12"));
    // Concentration, dilution, noise and defects are written with 15 decimals, while the response
    // and raw values use 6.
    QCOMPARE(textOf(well, "concentration"), QStringLiteral("2.500000000000000"));
    QCOMPARE(textOf(well, "dilution"), QStringLiteral("4.000000000000000"));
    QCOMPARE(textOf(well, "detectedEvents"), QStringLiteral("1234.500000"));
    QCOMPARE(textOf(well, "noise"), QStringLiteral("0.125000000000000"));
    QCOMPARE(textOf(well, "defectsPerDe"), QStringLiteral("0.000000000000000"));
    // RunWithResults is written as "1".
    QCOMPARE(textOf(well, "runStatus"), QStringLiteral("1"));
    QCOMPARE(textOf(well, "outlier"), QStringLiteral("true"));
    QCOMPARE(textOf(well, "outlierReason"), QStringLiteral("Too high"));
    const QList<QDomElement> raw = childElements(well.firstChildElement("rawSignalValues"), "rawSignalValue");
    QCOMPARE(raw.size(), 2);
    // Raw values come out sorted by name, "a" before "b", although "b" was added first. 1/3 is
    // rounded to 0.333333.
    QCOMPARE(textOf(raw.at(0), "name"), QStringLiteral("a"));
    QCOMPARE(textOf(raw.at(0), "value"), QStringLiteral("0.333333"));
    QCOMPARE(textOf(raw.at(1), "name"), QStringLiteral("b"));
    QCOMPARE(textOf(raw.at(1), "value"), QStringLiteral("0.250000"));

    // A well without raw values has no rawSignalValues element.
    const QDomElement a2 = well.nextSiblingElement("well");
    QCOMPARE(textOf(a2, "location"), QStringLiteral("A2"));
    // The next well element is A2, so wells follow location order.
    QVERIFY(a2.firstChildElement("rawSignalValues").isNull());
}

void tst_TestXml::quadrantNamesOnlyFor384_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("tail");

    // On a 96-well plate no quadrant names are written, not even the one renamed in this case.
    QTest::newRow("96") << int(CPlateData::Plate96) << QStringList({"wells", "type"});
    // On a 384-well plate the four quadrant names sit between wells and type.
    QTest::newRow("384") << int(CPlateData::Plate384)
                         << QStringList({"wells", "quad1Name", "quad2Name", "quad3Name", "quad4Name", "type"});
}

void tst_TestXml::quadrantNamesOnlyFor384()
{
    QFETCH(int, size);
    QFETCH(QStringList, tail);

    TestPtr test = newTest();
    CPlates &plates = *test->plateList();
    const int plate = plates.add();
    plates.changePlateSize(plate, CPlateData::PlateSize(size));
    plates.renameQuadrant3(plate, QStringLiteral("Third"));
    plates.setTypeName(plate, QStringLiteral("Calibrator"));

    QDomDocument dom;
    const QDomElement element = parsed(saveText(*test, false), dom).firstChildElement("plates").firstChildElement("plate");
    // Every plate starts with these seven elements in this order, followed by the size-dependent
    // tail.
    QCOMPARE(childNames(element),
             QStringList({"name", "description", "createdBy", "createdOn", "units", "size", "groups"}) + tail);
    QCOMPARE(textOf(element, "size"), size == CPlateData::Plate96 ? QStringLiteral("96") : QStringLiteral("384"));
    QCOMPARE(textOf(element, "type"), QStringLiteral("Calibrator"));
    if (size == CPlateData::Plate384)
        QCOMPARE(textOf(element, "quad3Name"), QStringLiteral("Third"));
}

void tst_TestXml::auditTrailAndTestInfo()
{
    TestPtr test = newTest();
    test->setDescription(QStringLiteral("A run"));
    {
        QDomDocument dom;
        const QDomElement root = parsed(saveText(*test, true), dom);
        // With no header lines there is no testInfo element, and the description appears because
        // this is results output.
        QCOMPARE(childNames(root), QStringList({"secure", "description", "experiments", "plates", "auditTrail"}));
        // A fresh test has no audit entries, so the auditTrail element is written empty.
        QVERIFY(!root.firstChildElement("auditTrail").hasChildNodes());
    }

    // The angle brackets in the second line must survive the XML escaping unchanged.
    test->setHeader({QStringLiteral("SerialNumber: 1"), QStringLiteral("Operator: <ann>")});
    test->setSecure(true);
    CAuditMessage message;
    message.setTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, 7200));
    message.setUserId(QStringLiteral("ann"));
    message.setBefore(3);
    message.setHasSignature(true);
    test->logMessage(message);

    QDomDocument dom;
    const QDomElement root = parsed(saveText(*test, true), dom);
    QCOMPARE(textOf(root, "secure"), QStringLiteral("true"));
    QCOMPARE(textOf(root, "description"), QStringLiteral("A run"));
    const QList<QDomElement> entries = childElements(root.firstChildElement("testInfo"), "headerEntry");
    // One headerEntry for each stored header line, holding the line verbatim.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(1).text(), QStringLiteral("Operator: <ann>"));
    const QDomElement entry = root.firstChildElement("auditTrail").firstChildElement("auditTrailEntry");
    // Every audit entry writes all eight fields in this order, even those never set.
    QCOMPARE(childNames(entry),
             QStringList({"time", "user", "hostname", "description", "entity", "before", "after", "signature"}));
    // The time keeps its own +02:00 offset in ISO form.
    QCOMPARE(textOf(entry, "time"), QStringLiteral("2021-05-06T07:08:09+02:00"));
    // The integer before value is written as its text.
    QCOMPARE(textOf(entry, "before"), QStringLiteral("3"));
    QCOMPARE(textOf(entry, "signature"), QStringLiteral("true"));
}

void tst_TestXml::curvesOnLocalGroupsOnly()
{
    TestPtr test = newTest(2);
    CPlates &plates = *test->plateList();
    const int plate = plates.add();
    plates.groupWells(plate, {CWellLocation("A1")}, CGroupData::StandardCurve, CReplicateData(), QStringLiteral("Std"));
    CExperiments &experiments = *test->experimentList();
    const int experiment = experiments.add();
    CCurveFitMap fits = test->analyteList()->newCurveFitMap();
    fits.setCurveFit(1, CCurveFit::Robust5PL);
    fits.setCurveFit(2, CCurveFit::Linear);
    // "External" names a group that exists on no plate.
    QVERIFY(experiments.addStandardCurve(experiment, QStringLiteral("External"), fits, QColor(Qt::red), false));
    QVERIFY(experiments.addStandardCurve(experiment, QStringLiteral("Std"), fits, QColor(0xAB, 0xCD, 0xEF), false));
    // This sample group is attached to the External curve, the first one added.
    experiments.addSampleGroupToCurve(experiment, 0, QStringLiteral("OnExternal"), QColor(Qt::blue));

    QDomDocument dom;
    const QDomElement standards = parsed(saveText(*test, false), dom)
                                      .firstChildElement("experiments")
                                      .firstChildElement("experiment")
                                      .firstChildElement("standards");
    const QList<QDomElement> list = childElements(standards, "standard");
    // Only the curve whose group exists on a plate is written, and the External curve takes its
    // sample group with it.
    QCOMPARE(list.size(), 1);
    QCOMPARE(childNames(list.first()), QStringList({"groupName", "curveFit", "color"}));
    QCOMPARE(textOf(list.first(), "groupName"), QStringLiteral("Std"));
    // A single curveFit is written, the first analyte's Robust5PL as its enum number, not the
    // second analyte's Linear.
    QCOMPARE(textOf(list.first(), "curveFit"), QString::number(int(CCurveFit::Robust5PL)));
    // The colour is written as lower-case hex.
    QCOMPARE(textOf(list.first(), "color"), QStringLiteral("#abcdef"));
}

void tst_TestXml::withoutAnalytes()
{
    TestPtr test = newTest(0);
    CPlates &plates = *test->plateList();
    const int plate = plates.add();
    plates.changePlateSize(plate, CPlateData::Plate96);
    plates.groupWells(plate, {CWellLocation("A1")}, CGroupData::StandardCurve, CReplicateData(), QStringLiteral("Std"));
    CExperiments &experiments = *test->experimentList();
    const int experiment = experiments.add();
    QVERIFY(experiments.addStandardCurve(experiment, QStringLiteral("Std"), CCurveFitMap(), QColor(Qt::red), false));

    QDomDocument dom;
    const QDomElement root = parsed(saveText(*test, true), dom);
    const QDomElement standard =
        root.firstChildElement("experiments").firstChildElement("experiment").firstChildElement("standards")
            .firstChildElement("standard");
    // With no analytes the curve fit is written as "0".
    QCOMPARE(textOf(standard, "curveFit"), QStringLiteral("0"));
    const QDomElement well =
        root.firstChildElement("plates").firstChildElement("plate").firstChildElement("wells").firstChildElement("well");
    // Without analytes the per-analyte well elements (concentration, dilution, detectedEvents, raw
    // values and outlier) are left out, while noise, defects, scan time and run status stay.
    QCOMPARE(childNames(well), QStringList({"location", "sampleID", "replicateGroup", "noise", "defectsPerDe",
                                            "scanTimeSeconds", "runStatus"}));
}

void tst_TestXml::writersReplaceTheirTarget()
{
    TestPtr test = newTest();
    test->experimentList()->add(QStringLiteral("Exp"));

    // The array is filled with 100000 'x' characters so that any leftover would show after a
    // shorter document.
    QByteArray bytes(100000, 'x');
    CTestXmlByteArrayWriter byteWriter(&bytes);
    QVERIFY(byteWriter.save(*test, false));
    QVERIFY(bytes.startsWith("<?xml"));
    // The whole earlier content is replaced, not just overwritten at its start.
    QVERIFY(bytes.trimmed().endsWith("</test>"));

    QString text = QStringLiteral("old content");
    CTestXmlStringWriter stringWriter(&text);
    QVERIFY(stringWriter.save(*test, false));
    QVERIFY(text.startsWith(QStringLiteral("<?xml")));
    QVERIFY(!text.contains(QStringLiteral("old content")));

    TestPtr read = newTest();
    // true tells the reader the bytes are plain XML, which is what the byte-array writer produced.
    CTestXmlByteArrayReader reader(bytes, true);
    QVERIFY(reader.load(*read));
    QCOMPARE(experimentNames(*read), QStringList{"Exp"});
}

void tst_TestXml::roundTrip()
{
    TestPtr original = newTest();
    original->analyteList()->setUnits(1, QStringLiteral("pg/mL"));
    original->setDescription(QStringLiteral("Round trip"));
    const QList<QString> header = {QStringLiteral("SerialNumber: 77"), QStringLiteral("ExecutedBy: ann")};
    original->setHeader(header);
    // A +01:00 creation time. Later checks compare it as an instant only.
    const QDateTime created(QDate(2019, 3, 4), QTime(5, 6, 7), Qt::OffsetFromUTC, 3600);

    CPlates &plates = *original->plateList();
    const int small = plates.add(QStringLiteral("Small"));
    plates.changePlateSize(small, CPlateData::Plate96);
    plates.changeDescription(small, QStringLiteral("first plate"));
    plates.setCreatedBy(small, QStringLiteral("ann"));
    plates.setCreatedOn(small, created);
    plates.setTypeName(small, QStringLiteral("Assay"));
    CReplicateData duplicates(2, CReplicateData::Horizontal, 100.0, CReplicateData::Descending, 4.0);
    // Four standard-curve wells laid out with the duplicates replicate setting.
    plates.groupWells(small, {CWellLocation("A1"), CWellLocation("A2"), CWellLocation("A3"), CWellLocation("A4")},
                      CGroupData::StandardCurve, duplicates, QStringLiteral("Std"));
    plates.groupWells(small, {CWellLocation("B1"), CWellLocation("B2")}, CGroupData::Control, CReplicateData(2),
                      QStringLiteral("Ctl"));
    plates.groupWells(small, {CWellLocation("C1")}, CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    plates.setSampleId(small, CWellLocation("C1"), QStringLiteral("patient <7> & co"));
    plates.setDilutionFactor(small, CWellLocation("C1"), 2.5, -1);
    // The two arrays run in parallel, giving seven responding wells.
    const double responses[] = {5000.5, 4990.25, 1200.0, 1185.75, 300.0, 310.5, 42.125};
    const char *responded[] = {"A1", "A2", "A3", "A4", "B1", "B2", "C1"};
    for (int i = 0; i < 7; ++i) {
        const CWellLocation location(QString::fromLatin1(responded[i]));
        plates.setResponse(small, location, responses[i], -1);
        // Response, Noise, Defects and Scan Time raw values are set to match what the reader
        // builds from the written response, noise, defectsPerDe and scanTimeSeconds elements, so
        // the raw maps can compare equal. AEB runs from 0.5 for A1 to 3.5 for C1.
        plates.addRawSignalValue(small, location, QStringLiteral("Response"), responses[i], -1);
        plates.addRawSignalValue(small, location, QStringLiteral("Noise"), 0.0, -1);
        plates.addRawSignalValue(small, location, QStringLiteral("Defects"), 0.0, -1);
        plates.addRawSignalValue(small, location, QStringLiteral("Scan Time (sec)"), 0.0, -1);
        plates.addRawSignalValue(small, location, QStringLiteral("AEB"), 0.5 * (i + 1), -1);
        plates.setRunStatus(small, location, CWellData::RunWithResults);
    }
    plates.setOutlier(small, CWellLocation("A2"), true, -1);
    plates.setOutlierReason(small, CWellLocation("A2"), QStringLiteral("Manual"), -1);
    // D1 fails its scan without ever having a response.
    plates.setRunStatus(small, CWellLocation("D1"), CWellData::ScanFailed);

    const int large = plates.add(QStringLiteral("Large"));
    plates.renameQuadrant2(large, QStringLiteral("Second"));
    // P24 lies only on a 384-well layout, on a plate whose size was never set.
    plates.groupWells(large, {CWellLocation("P24")}, CGroupData::Control, CReplicateData(), QStringLiteral("Far"));

    CExperiments &experiments = *original->experimentList();
    const int experiment = experiments.add(QStringLiteral("Quant"));
    experiments.changeDescription(experiment, QStringLiteral("the experiment"));
    experiments.setCreatedBy(experiment, QStringLiteral("bob"));
    experiments.setCreatedOn(experiment, created);
    CCurveFitMap fits = original->analyteList()->newCurveFitMap();
    fits.setCurveFitForAll(CCurveFit::FivePL);
    QVERIFY(experiments.addStandardCurve(experiment, QStringLiteral("Std"), fits, QColor(0x10, 0x20, 0x30), false));
    // Sample groups from both plates join the first curve, and their order is expected back
    // unchanged.
    experiments.addSampleGroupToCurve(experiment, 0, QStringLiteral("Ctl"),
                                      CGroupData::colorForType(CGroupData::Control));
    experiments.addSampleGroupToCurve(experiment, 0, QStringLiteral("Far"),
                                      CGroupData::colorForType(CGroupData::Control));
    experiments.addSampleGroupToCurve(experiment, 0, QStringLiteral("Unk"),
                                      CGroupData::colorForType(CGroupData::Unknown));
    // An experiment with no standards at all.
    experiments.add(QStringLiteral("Empty"));

    CAuditMessage message;
    message.setTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, 7200));
    message.setUserId(QStringLiteral("ann"));
    message.setHostName(QStringLiteral("lab-1"));
    message.setDescription(QStringLiteral("Grouped wells"));
    message.setEntity(QStringLiteral("Small"));
    message.setBefore(QStringLiteral("none"));
    message.setAfter(QStringLiteral("Std"));
    original->logMessage(message);
    CAuditMessage signature;
    // An entry holding only a UTC time and a signature.
    signature.setTime(QDateTime(QDate(2021, 5, 7), QTime(8, 0), Qt::UTC));
    signature.setHasSignature(true);
    original->logMessage(signature);

    const QString text = saveText(*original, true);
    QVERIFY(!text.isEmpty());
    TestPtr read = newTest();
    QVERIFY(loadText(*read, text));

    QCOMPARE(read->description(), QStringLiteral("Round trip"));
    QCOMPARE(read->header(), header);
    QCOMPARE(read->serialNumber(), QStringLiteral("77"));
    QCOMPARE(read->analyteList()->find(1)->units(), QString());

    // Well values compare through the getters: the document writes every
    // measured value of every well, so the reader fills in the zeros a
    // getter gives for an unset value.
    QCOMPARE(read->plateList()->size(), 2);
    for (int i = 0; i < 2; ++i) {
        const CPlateData *expected = plateAt(*original, i);
        const CPlateData *actual = plateAt(*read, i);
        QCOMPARE(actual->name(), expected->name());
        QCOMPARE(actual->description(), expected->description());
        QCOMPARE(actual->typeName(), expected->typeName());
        QCOMPARE(actual->numWells(), expected->numWells());
        QCOMPARE(actual->quad2Name(), expected->quad2Name());
        QCOMPARE(actual->groups(), expected->groups());
        const QList<CGroupData> groups = expected->groups();
        for (const CGroupData &group : groups)
            QCOMPARE(actual->wellsForGroup(group), expected->wellsForGroup(group));
        const QList<CWellLocation> locations = expected->locations();
        for (const CWellLocation &location : locations) {
            const CWellData want = expected->wellAt(location);
            const CWellData got = actual->wellAt(location);
            // The location text labels any failing check.
            const QByteArray where = location.toString().toLatin1();
            QVERIFY2(got.sampleID() == want.sampleID(), where);
            QVERIFY2(got.replicateGroup() == want.replicateGroup(), where);
            QVERIFY2(got.group() == want.group(), where);
            QVERIFY2(got.expectedConcentration(1) == want.expectedConcentration(1), where);
            QVERIFY2(got.dilutionFactor(1) == want.dilutionFactor(1), where);
            QVERIFY2(got.response(1) == want.response(1), where);
            QVERIFY2(got.isOutlier(1) == want.isOutlier(1), where);
            QVERIFY2(got.getOutlierReason(1) == want.getOutlierReason(1), where);
            QVERIFY2(got.getRunStatus() == want.getRunStatus(), where);
            const QMap<QString, double> raw = want.rawSignalValues(1);
            // Wells the original left without raw values are not compared, since the read well
            // holds the zero figures written for it.
            if (!raw.isEmpty())
                QVERIFY2(got.rawSignalValues(1) == raw, where);
        }
    }
    QCOMPARE(plateAt(*read, 0)->createdOn(), created);
    QCOMPARE(plateAt(*read, 0)->createdBy(), QStringLiteral("ann"));
    QCOMPARE(plateAt(*read, 0)->wellAt(CWellLocation("A2")).isOutlier(1), true);
    QCOMPARE(plateAt(*read, 0)->wellAt(CWellLocation("C1")).sampleID(), QStringLiteral("patient <7> & co"));

    QCOMPARE(experimentNames(*read), QStringList({"Quant", "Empty"}));
    for (int i = 0; i < 2; ++i) {
        const CExperimentData *expected = experimentAt(*original, i);
        const CExperimentData *actual = experimentAt(*read, i);
        QCOMPARE(actual->description(), expected->description());
        QCOMPARE(actual->createdBy(), expected->createdBy());
        QVERIFY(actual->orderedStandards() == expected->orderedStandards());
        // Whole-experiment equality, on top of the field checks above.
        QVERIFY(*actual == *expected);
    }
    QCOMPARE(experimentAt(*read, 0)->createdOn(), created);
    QCOMPARE(QStringList(experimentAt(*read, 0)->sampleGroups(0)), QStringList({"Ctl", "Far", "Unk"}));

    const QList<CAuditMessage> want = original->auditTrail()->messages();
    const QList<CAuditMessage> got = read->auditTrail()->messages();
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        QCOMPARE(got.at(i).time(), want.at(i).time());
        // The offset is compared on its own, since time equality compares instants.
        QCOMPARE(got.at(i).time().offsetFromUtc(), want.at(i).time().offsetFromUtc());
        QCOMPARE(got.at(i).userId(), want.at(i).userId());
        QCOMPARE(got.at(i).hostName(), want.at(i).hostName());
        QCOMPARE(got.at(i).description(), want.at(i).description());
        QCOMPARE(got.at(i).entity(), want.at(i).entity());
        // before and after are compared as text.
        QCOMPARE(got.at(i).before().toString(), want.at(i).before().toString());
        QCOMPARE(got.at(i).after().toString(), want.at(i).after().toString());
        QCOMPARE(got.at(i).hasSignature(), want.at(i).hasSignature());
    }
    // A successful load leaves no unsaved changes.
    QVERIFY(!read->hasUnsavedChanges());
}

void tst_TestXml::builtInTemplates_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("experiments");
    QTest::addColumn<int>("wells");
    QTest::addColumn<QStringList>("quadrants");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("units");

    // Default quadrant names, which every built-in template keeps.
    const QStringList quadrants = {"Quadrant 1", "Quadrant 2", "Quadrant 3", "Quadrant 4"};
    // Templates without the legacy prefix are compressed (plain is false) and set the units to
    // pg/mL. The 384-well one holds four experiments named like the quadrants.
    QTest::newRow("default - 96") << "default - 96.dxt" << false << QStringList{"Experiment 1"} << 96 << quadrants
                                  << false << "pg/mL";
    QTest::newRow("default - 384") << "default - 384.dxt" << false << quadrants << 384 << quadrants << false
                                   << "pg/mL";
    QTest::newRow("secure-default-384") << "secure-default-384.dxt" << false << quadrants << 384 << quadrants
                                        << true << "pg/mL";
    // Legacy templates are plain XML, and their expected units equal the IU/mL the case presets.
    QTest::newRow("legacy-default-96") << "legacy-default-96.dxt" << true << QStringList{"Experiment 1"} << 96
                                       << quadrants << false << "IU/mL";
    QTest::newRow("legacy-default-384") << "legacy-default-384.dxt" << true << QStringList{"Experiment 1"} << 384
                                        << quadrants << false << "IU/mL";
    QTest::newRow("secure-legacy-default-384") << "secure-legacy-default-384.dxt" << true
                                               << QStringList{"Experiment 1"} << 384 << quadrants << true << "IU/mL";
}

void tst_TestXml::builtInTemplates()
{
    QFETCH(QString, resource);
    QFETCH(bool, plain);
    QFETCH(QStringList, experiments);
    QFETCH(int, wells);
    QFETCH(QStringList, quadrants);
    QFETCH(bool, secure);
    QFETCH(QString, units);

    // Reads from the resources that main registers before the tests run.
    QFile file(QStringLiteral(":/resources/") + resource);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray bytes = file.readAll();
    // The compressed ones are in the instrument's stored form.
    QCOMPARE(bytes.startsWith("<?xml"), plain);

    TestPtr test = newTest();
    // The preset units show whether the template sets its own.
    test->analyteList()->setUnits(1, QStringLiteral("IU/mL"));
    CTestXmlByteArrayReader reader(bytes, plain);
    QVERIFY2(reader.load(*test), qPrintable(reader.lastError()));
    // The built-in templates must load without a single warning.
    QVERIFY(reader.warnings().isEmpty());

    QCOMPARE(test->secure(), secure);
    QCOMPARE(experimentNames(*test), experiments);
    for (int i = 0; i < test->experimentList()->size(); ++i) {
        const CExperimentData *experiment = experimentAt(*test, i);
        QCOMPARE(experiment->description(), QStringLiteral("Description"));
        QVERIFY(!experiment->createdBy().isEmpty());
        QVERIFY(experiment->createdOn().isValid());
        // Creation times in the templates carry an explicit offset.
        QCOMPARE(experiment->createdOn().timeSpec(), Qt::OffsetFromUTC);
        QVERIFY(experiment->orderedStandards().isEmpty());
    }
    QCOMPARE(test->analyteList()->find(1)->units(), units);

    QCOMPARE(test->plateList()->size(), 1);
    const CPlateData *plate = plateAt(*test, 0);
    QCOMPARE(plate->name(), QStringLiteral("Plate 1"));
    QCOMPARE(plate->description(), QStringLiteral("Description"));
    QCOMPARE(plate->numWells(), wells);
    QCOMPARE(QStringList({plate->quad1Name(), plate->quad2Name(), plate->quad3Name(), plate->quad4Name()}),
             quadrants);
    QCOMPARE(plate->typeName(), QStringLiteral("Unknown"));
    QVERIFY(plate->groups().isEmpty());
    const QList<CWellLocation> locations = plate->locations();
    // Every well of the plate is listed even with no group, each with empty layout and a dilution
    // of 1.
    QCOMPARE(locations.size(), wells);
    for (const CWellLocation &location : locations) {
        const CWellData well = plate->wellAt(location);
        QVERIFY(well.sampleID().isEmpty());
        QCOMPARE(well.replicateGroup(), 0);
        QCOMPARE(well.expectedConcentration(1), 0.0);
        QCOMPARE(well.dilutionFactor(1), 1.0);
    }
    QCOMPARE(test->auditTrail()->messages().size(), 0);
}

void tst_TestXml::compressedTemplateReadAsPlainFails()
{
    QFile file(QStringLiteral(":/resources/default - 96.dxt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TestPtr test = newTest();
    // Compressed bytes declared as plain XML fail to load and add no plate.
    CTestXmlByteArrayReader reader(bytes, true);
    QVERIFY(!reader.load(*test));
    QCOMPARE(test->plateList()->size(), 0);

    QFile legacy(QStringLiteral(":/resources/legacy-default-96.dxt"));
    QVERIFY(legacy.open(QIODevice::ReadOnly));
    // Plain bytes declared as compressed fail in the same way, so the flag must match the content.
    CTestXmlByteArrayReader legacyAsCompressed(legacy.readAll(), false);
    QVERIFY(!legacyAsCompressed.load(*test));
    QCOMPARE(test->plateList()->size(), 0);

    // The schema is a resource too, though nothing loads it.
    QFile schema(QStringLiteral(":/resources/templateSchema.xsd"));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    // The schema declares an element named "test", matching the root the reader requires.
    QVERIFY(schema.readAll().contains("name=\"test\""));
}

int main(int argc, char *argv[])
{
    // Local time two hours ahead of UTC all year, before anything reads the zone.
    qputenv("TZ", "QTZ-2");
    // tzset makes the C library reread TZ now, before Qt or any case asks for the local zone.
    tzset();
    QCoreApplication app(argc, argv);
    // Registers the resources that the template cases open.
    initQuorinResources();
    tst_TestXml test;
    // Records this source file's folder, so QtTest can find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testxml.moc"
