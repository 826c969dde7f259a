/*
 * Runs Qt Test cases for the two workbook importers, BioPlexMultiAnalyteReader and
 * GenericExcelInputReader, for the factories that wrap them, and for the dialog that picks between
 * them. initTestCase loads expected.json once into m_expected. The fixture cases take their rows
 * from it by each entry's "kind" and pass each workbook to checkBioPlex or checkGeneric, which
 * compare the loaded CTest's header, analytes, plate size and per-well values with that entry.
 * Other cases build workbooks in memory with sheetRows and TestSupport::xlsxPackage to cover very
 * large sheets, oversized files, cancellation and refusal reasons. main sets TZ before
 * QApplication exists, so every local time here is read two hours ahead of UTC, and initTestCase
 * checks that offset first.
 */
#include "BioPlexMultiAnalyteReader.h"
#include "CancelledImport.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CWellLocation.h"
#include "ExcelDataTypeDialog.h"
#include "GenericExcelInputReader.h"
#include "GenericInputFactory.h"
#include "InfoItem.h"
#include "LuminexFactory.h"
#include "TestEnvironment.h"
#include "testsupport.h"
#include "ZipPackage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QVariant>

#include <cmath>
#include <ctime>
#include <memory>

namespace {

// Local times are read under a fixed zone two hours ahead of UTC, set before
// the application starts.
const char TEST_TIME_ZONE[] = "QRN-2";
// In seconds, as QDateTime::offsetFromUtc reports it: 2 × 3600 = 7200.
constexpr int TEST_ZONE_OFFSET = 2 * 3600;

// Plain concatenation after the directory's trailing slash, so name carries no leading slash;
// fixture("expected.json") names that file in the workbooks data directory.
QString fixture(const QString &name)
{
    return TestSupport::testDataPath(QStringLiteral("/workbooks/")) + name;
}

// A file that cannot be opened gives an empty array, the same as an empty file; bioPlexFixtures
// rejects empty bytes, and the other callers pass them on to the readers.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Each plate well by name, with the group type of its group and its
// replicate group.
QMap<QString, CWellData> wellsByName(const CPlateData &plate)
{
    // Keys are the locations' text forms, which must match the well keys expected.json uses; QMap
    // keeps them in string order, and no comparison below depends on that order.
    QMap<QString, CWellData> wells;
    for (const CWellLocation &location : plate.locations())
        wells.insert(location.toString(), plate.wellAt(location));
    return wells;
}

// A value the fixture lists: a number is the response and the one raw
// value; null is a cell that held no number, so both are absent, never 0.
void checkValue(const CWellData &well, int analyteId, const QString &label, const QJsonValue &expected,
                const QString &where)
{
    // Each listed well must hold exactly one raw value, stored under the given label. A failing
    // QCOMPARE here returns only from this helper, so the caller's loop goes on, but the case is
    // already marked failed.
    const QMap<QString, double> raw = well.rawSignalValues(analyteId);
    QCOMPARE(raw.keys(), QList<QString>{label});
    // A JSON null stands for a cell without a number; the reader must then store NaN for both the
    // response and the raw value, so that an empty cell is not read as 0.
    if (expected.isNull()) {
        QVERIFY2(std::isnan(well.response(analyteId)), qPrintable(where));
        QVERIFY2(std::isnan(raw.value(label)), qPrintable(where));
        return;
    }
    QVERIFY2(expected.isDouble(), qPrintable(where));
    // Qt compares doubles fuzzily, so a value stored with a tiny rounding difference still
    // matches.
    QCOMPARE(well.response(analyteId), expected.toDouble());
    QCOMPARE(raw.value(label), expected.toDouble());
}

// Sorted so that group membership compares as a set, whatever order the fixture lists the wells
// in; an entry that is not a string becomes an empty name.
QStringList names(const QJsonArray &array)
{
    QStringList list;
    for (const QJsonValue &value : array)
        list.append(value.toString());
    list.sort();
    return list;
}

} // namespace

// Run by main through QTest::qExec: each private slot is one case, and each slot ending in _data
// supplies the rows for the case of the same name.
class tst_Workbooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void bioPlexFixtures_data();
    void bioPlexFixtures();
    void bioPlexHeaderItem_data();
    void bioPlexHeaderItem();
    void beadNumber_data();
    void beadNumber();
    void bioPlexGarbage_data();
    void bioPlexGarbage();

    void genericFixtures_data();
    void genericFixtures();
    void opensBesideManyOrdinaryCells_data();
    void opensBesideManyOrdinaryCells();

    void genericFactory_data();
    void genericFactory();
    void luminexFactory_data();
    void luminexFactory();
    void factoryRefusesOversizedFile_data();
    void factoryRefusesOversizedFile();
    void cancelledImport_data();
    void cancelledImport();
    void refusalsSayWhy_data();
    void refusalsSayWhy();

    void dataTypeDialog();
    void dataTypeDialogButtons_data();
    void dataTypeDialogButtons();

private:
    // Compares the header item by item in order; each expected item is a [key, value] pair, and
    // every item must be a single-valued InfoItem.
    void checkHeader(const CTest &test, const QJsonArray &expected);
    // What an import of the bytes gives, against a fixture's entry in
    // expected.json.
    void checkBioPlex(const QByteArray &bytes, bool xlsx, const QJsonObject &expected);
    void checkGeneric(const QByteArray &bytes, const QJsonObject &expected);

    // Created in initTestCase; it provides the tests, the settings files and the fake security
    // policy that the cases use, so every case depends on initTestCase having passed.
    QScopedPointer<TestSupport::TestEnvironment> m_env;
    // Keyed by fixture file name; each entry's "kind" ("bioplex" or "generic") decides which data
    // function lists it, and its other keys hold the results to expect.
    QJsonObject m_expected;
};

void tst_Workbooks::initTestCase()
{
    // If TZ did not take effect, this fails before any case runs, and QtTest then skips the
    // remaining cases instead of reporting time mismatches.
    QCOMPARE(QDateTime(QDate(2021, 11, 15), QTime(15, 50)).offsetFromUtc(), TEST_ZONE_OFFSET);
    m_env.reset(new TestSupport::TestEnvironment);
    QVERIFY2(m_env->isValid(), qPrintable(m_env->error()));
    // An empty object would leave both fixture data functions without rows, so those cases would
    // pass without checking anything; this check rules that out.
    m_expected = TestSupport::loadJsonFixture(fixture(QStringLiteral("expected.json")));
    QVERIFY(!m_expected.isEmpty());
}

void tst_Workbooks::checkHeader(const CTest &test, const QJsonArray &expected)
{
    const QList<InfoItem> header = test.dataFileHeader();
    QCOMPARE(header.size(), expected.size());
    for (int i = 0; i < header.size(); ++i) {
        const QJsonArray item = expected.at(i).toArray();
        QCOMPARE(header.at(i).key(), item.at(0).toString());
        QCOMPARE(header.at(i).type(), InfoItem::SingleValue);
        QCOMPARE(header.at(i).values().size(), 1);
        // "@executedOn" is a placeholder: the header value must equal the test's execution time in
        // Qt::TextDate form, a text that depends on the fixed zone and therefore cannot be written
        // literally in the JSON.
        if (item.at(1).toString() == QLatin1String("@executedOn"))
            QCOMPARE(header.at(i).value(), test.executedOn().toString(Qt::TextDate));
        else
            QCOMPARE(header.at(i).value(), item.at(1).toString());
    }
}

void tst_Workbooks::bioPlexFixtures_data()
{
    QTest::addColumn<QString>("file");
    // Only entries of kind "bioplex" become rows, each named after its file key.
    for (auto it = m_expected.constBegin(); it != m_expected.constEnd(); ++it) {
        if (it.value().toObject().value(QLatin1String("kind")).toString() == QLatin1String("bioplex"))
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
}

void tst_Workbooks::bioPlexFixtures()
{
    QFETCH(QString, file);
    const QByteArray bytes = fixtureBytes(file);
    QVERIFY(!bytes.isEmpty());
    // The reader's format flag comes from the name: only a case-sensitive ".xlsx" suffix selects
    // the zipped format, and every other name is read as the binary one.
    checkBioPlex(bytes, file.endsWith(QLatin1String(".xlsx")), m_expected.value(file).toObject());
}

void tst_Workbooks::checkBioPlex(const QByteArray &bytes, bool xlsx, const QJsonObject &expected)
{
    const QSharedPointer<CTest> test = m_env->makeTest();
    // The same data source name that LuminexFactory results carry (see luminexFactory).
    test->setDataSourceName(QStringLiteral("Luminex"));
    BioPlexMultiAnalyteReader reader(bytes, xlsx);
    const bool loaded = reader.load(*test);
    // An expected failure must come with the reader's wrong-format message; nothing else is
    // checked then.
    QCOMPARE(loaded, expected.value(QLatin1String("ok")).toBool());
    if (!loaded) {
        QCOMPARE(reader.lastError(), BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG);
        return;
    }
    QCOMPARE(reader.lastError(), QString());
    // Only the number of warnings is compared, not their texts.
    QCOMPARE(reader.warnings().size(), expected.value(QLatin1String("warnings")).toInt());

    QCOMPARE(test->serialNumber(), expected.value(QLatin1String("serial")).toString());
    // The fixture's ISO text has no offset, so it is read as local time in the fixed zone, as the
    // reader's value must be.
    QCOMPARE(test->executedOn(), QDateTime::fromString(expected.value(QLatin1String("executedOn")).toString(),
                                                       Qt::ISODate));
    checkHeader(*test, expected.value(QLatin1String("header")).toArray());
    QCOMPARE(test->experimentList()->size(), 1);

    const QJsonArray analytes = expected.value(QLatin1String("analytes")).toArray();
    CAnalytes *analyteList = test->analyteList();
    QCOMPARE(analyteList->size(), analytes.size());
    QList<int> analyteIds;
    // Analytes are compared by position, and their ids are collected in that same order; each
    // well's list of values in the fixture follows this order.
    for (int i = 0; i < analytes.size(); ++i) {
        const QJsonObject analyte = analytes.at(i).toObject();
        const CAnalyteData *data = analyteList->at(i);
        QCOMPARE(data->name(), analyte.value(QLatin1String("name")).toString());
        QCOMPARE(data->originalName(), analyte.value(QLatin1String("original")).toString());
        QCOMPARE(data->markerNumber(), analyte.value(QLatin1String("marker")).toInt());
        analyteIds.append(analyteList->idAt(i));
    }

    // The plates before the FI sheet's stay in the test; the FI plate is the last.
    QVERIFY(test->plateList()->size() >= 1);
    // Takes the last plate, which is the one built from the FI sheet.
    const CPlateData &plate = *test->plateList()->at(test->plateList()->size() - 1);
    // A fixture plate size of 384 means Plate384; any other number means Plate96.
    QCOMPARE(plate.plateSize(), expected.value(QLatin1String("plateSize")).toInt() == 384 ? CPlateData::Plate384
                                                                                          : CPlateData::Plate96);
    const QMap<QString, CWellData> wells = wellsByName(plate);

    // Values: exactly the listed wells have values and run status 1.
    const QJsonObject expectedWells = expected.value(QLatin1String("wells")).toObject();
    // Visits every location on the plate. A well that has an array in the fixture must have
    // results and one MFI value per analyte; every other well must have no run status and no raw
    // values for any analyte.
    for (auto it = wells.cbegin(); it != wells.cend(); ++it) {
        const QJsonValue values = expectedWells.value(it.key());
        const CWellData &well = it.value();
        if (values.isArray()) {
            QCOMPARE(well.getRunStatus(), CWellData::RunWithResults);
            const QJsonArray list = values.toArray();
            QCOMPARE(list.size(), analyteIds.size());
            for (int i = 0; i < list.size(); ++i)
                checkValue(well, analyteIds.at(i), QStringLiteral("MFI"), list.at(i), it.key());
        } else {
            QVERIFY2(well.getRunStatus() == CWellData::NoRunStatus, qPrintable(it.key()));
            for (int id : analyteIds)
                QVERIFY2(well.rawSignalValues(id).isEmpty(), qPrintable(it.key()));
        }
    }

    // Groups by kind and replicate groups by type text; every other well
    // stays ungrouped.
    const QJsonObject groups = expected.value(QLatin1String("groups")).toObject();
    const QJsonObject replicates = expected.value(QLatin1String("replicates")).toObject();
    QMap<int, QStringList> actualGroups;
    // Only wells whose group has a name count as grouped, collected under the group's numeric
    // type. A well missing from "replicates" reads as 0, so every unlisted well must have
    // replicate group 0.
    for (auto it = wells.cbegin(); it != wells.cend(); ++it) {
        const CWellData &well = it.value();
        if (!well.group().name().isEmpty())
            actualGroups[well.group().type()].append(it.key());
        QCOMPARE(well.replicateGroup(), replicates.value(it.key()).toInt());
    }
    QMap<int, QStringList> expectedGroups;
    // JSON keys are the type numbers as text, so "2" becomes 2; a key that is not a number would
    // become 0.
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        expectedGroups.insert(it.key().toInt(), names(it.value().toArray()));
    for (QStringList &list : actualGroups)
        list.sort();
    // The maps are equal only with the same types and the same sorted well lists, so a type that
    // is extra or missing on either side fails.
    QCOMPARE(actualGroups, expectedGroups);
}

void tst_Workbooks::bioPlexHeaderItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QDateTime>("executedOn");

    // A null date-time: the line must leave the test's execution time unset.
    const QDateTime none;
    // Only this exact key sets the test's serial number; the serial column is empty in every other
    // row.
    QTest::newRow("serial") << "Reader Serial Number:X123" << "Reader Serial Number" << "X123" << "X123" << none;
    QTest::newRow("acquisition-date") << "Acquisition Date:15-Nov-2021, 3:50 PM" << "Acquisition Date"
                                      << "15-Nov-2021, 3:50 PM" << QString()
                                      << QDateTime(QDate(2021, 11, 15), QTime(15, 50));
    // 12:05 AM must give 00:05, since the twelfth hour before noon is midnight on a 12-hour clock.
    QTest::newRow("acquisition-date-morning") << "Acquisition Date:1-Feb-2022, 12:05 AM" << "Acquisition Date"
                                              << "1-Feb-2022, 12:05 AM" << QString()
                                              << QDateTime(QDate(2022, 2, 1), QTime(0, 5));
    // The blank after the colon stays, and the pattern then does not fit.
    QTest::newRow("acquisition-date-blank") << "Acquisition Date: 15-Nov-2021, 3:50 PM" << "Acquisition Date"
                                            << " 15-Nov-2021, 3:50 PM" << QString() << none;
    // A date in another layout stays as header text but does not set the execution time.
    QTest::newRow("acquisition-date-other-form") << "Acquisition Date:2021-11-15 15:50" << "Acquisition Date"
                                                 << "2021-11-15 15:50" << QString() << none;
    // The line is split at its first colon only, so the time's later colons stay in the value, and
    // a key other than the acquisition date sets no time.
    QTest::newRow("time-keeps-colons") << "Last Calibrated:2-Feb-2022, 9:15:30 AM" << "Last Calibrated"
                                       << "2-Feb-2022, 9:15:30 AM" << QString() << none;
    // A line without a colon becomes a key with one empty value.
    QTest::newRow("no-colon") << "Bio-Plex Manager 6.2" << "Bio-Plex Manager 6.2" << "" << QString() << none;
    QTest::newRow("empty-value") << "Plate ID:" << "Plate ID" << "" << QString() << none;
    // The key is compared case-sensitively: in lower case it is kept but sets no serial number.
    QTest::newRow("key-case-matters") << "reader serial number:X9" << "reader serial number" << "X9" << QString()
                                      << none;
}

void tst_Workbooks::bioPlexHeaderItem()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, serial);
    QFETCH(QDateTime, executedOn);

    const QSharedPointer<CTest> test = m_env->makeTest();
    // No workbook bytes are needed, because the case calls makeHeaderItem directly and never load.
    BioPlexMultiAnalyteReader reader(QByteArray(), true);
    const InfoItem item = reader.makeHeaderItem(line, *test);
    QCOMPARE(item.key(), key);
    // There is always exactly one value, even an empty one.
    QCOMPARE(item.values(), QList<QString>{value});
    QCOMPARE(item.type(), InfoItem::SingleValue);
    QCOMPARE(test->serialNumber(), serial);
    QCOMPARE(test->executedOn(), executedOn);
}

void tst_Workbooks::beadNumber_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bead");
    // The number in parentheses after the name is the bead number; without one the result is 0.
    QTest::newRow("number") << "IL-6 (23)" << 23;
    QTest::newRow("none") << "TNF" << 0;
    QTest::newRow("not-a-number") << "IL-8 (abc)" << 0;
    // Only the first pair of parentheses counts: "(rat)" is not a number, so the later "(45)" is
    // ignored and the result is 0.
    QTest::newRow("first-parentheses") << "IL-1b (rat) (45)" << 0;
    QTest::newRow("first-of-two-numbers") << "IL-2 (12) (45)" << 12;
    // A number too large for an int gives 0 rather than a truncated value.
    QTest::newRow("too-large") << "IL-10 (99999999999)" << 0;
    // A leading minus sign is accepted, giving -3.
    QTest::newRow("negative") << "X (-3)" << -3;
    QTest::newRow("empty-parentheses") << "X ()" << 0;
    QTest::newRow("unclosed") << "X (12" << 0;
}

void tst_Workbooks::beadNumber()
{
    QFETCH(QString, label);
    QFETCH(int, bead);
    QCOMPARE(BioPlexMultiAnalyteReader::extractBeadNumberFromAnalyteLabel(label), bead);
}

void tst_Workbooks::bioPlexGarbage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("xlsx");
    // Each row must fail with the wrong-format message: empty bytes, text in place of a package,
    // and each fixture read with the other format's flag.
    QTest::newRow("empty-xlsx") << QByteArray() << true;
    QTest::newRow("empty-xls") << QByteArray() << false;
    QTest::newRow("text-as-xlsx") << QByteArray("Type,Well,FI\nS1,A1,12\n") << true;
    QTest::newRow("xlsx-as-xls") << fixtureBytes(QStringLiteral("bioplex_types.xlsx")) << false;
    QTest::newRow("xls-as-xlsx") << fixtureBytes(QStringLiteral("bioplex_types.xls")) << true;
}

void tst_Workbooks::bioPlexGarbage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, xlsx);
    const QSharedPointer<CTest> test = m_env->makeTest();
    BioPlexMultiAnalyteReader reader(bytes, xlsx);
    QVERIFY(!reader.load(*test));
    QCOMPARE(reader.lastError(), BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG);
}

void tst_Workbooks::genericFixtures_data()
{
    QTest::addColumn<QString>("file");
    for (auto it = m_expected.constBegin(); it != m_expected.constEnd(); ++it) {
        // Only entries of kind "generic" become rows.
        if (it.value().toObject().value(QLatin1String("kind")).toString() == QLatin1String("generic"))
            QTest::newRow(qPrintable(it.key())) << it.key();
    }
}

void tst_Workbooks::genericFixtures()
{
    QFETCH(QString, file);
    checkGeneric(fixtureBytes(file), m_expected.value(file).toObject());
}

void tst_Workbooks::checkGeneric(const QByteArray &bytes, const QJsonObject &expected)
{
    const QSharedPointer<CTest> test = m_env->makeTest();
    GenericExcelInputReader reader(bytes);
    const bool loaded = reader.load(*test);
    QCOMPARE(loaded, expected.value(QLatin1String("ok")).toBool());
    if (!loaded) {
        const QString error = expected.value(QLatin1String("error")).toString();
        // An expected error of "wrong_format" means the reader's wrong-format message; any other
        // expected failure must leave lastError empty, which the caller then replaces with its
        // general message.
        QCOMPARE(reader.lastError(), error == QLatin1String("wrong_format")
                                         ? GenericExcelInputReader::WRONG_FORMAT_MSG
                                         : QString());
        return;
    }
    QCOMPARE(reader.lastError(), QString());
    QCOMPARE(reader.warnings().size(), expected.value(QLatin1String("warnings")).toInt());
    QCOMPARE(test->executedBy(), expected.value(QLatin1String("executedBy")).toString());
    QCOMPARE(test->serialNumber(), expected.value(QLatin1String("serial")).toString());
    QCOMPARE(test->instrumentVersion(), expected.value(QLatin1String("instrumentVersion")).toString());
    // The spreadsheet's local time, with the zone's offset at that moment.
    const QDateTime executedOn = test->executedOn();
    // The local time in the sheet becomes a fixed offset of 7200 seconds, not a time tied to a
    // zone.
    QCOMPARE(executedOn.timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(executedOn.offsetFromUtc(), TEST_ZONE_OFFSET);
    // The fixture holds local time without an offset, so "+02:00" is appended before both sides
    // are compared in UTC: "2021-11-15T15:50:00" plus "+02:00" is 13:50 UTC.
    QCOMPARE(executedOn.toUTC(), QDateTime::fromString(expected.value(QLatin1String("executedOn")).toString()
                                                           + QStringLiteral("+02:00"),
                                                       Qt::ISODate)
                                     .toUTC());
    // Ties the value to the local wall time as well; every generic fixture that loads must
    // therefore have been run at 15:50 on 15 November 2021. Only the leading part of the text is
    // compared.
    QVERIFY2(executedOn.toString(Qt::TextDate).startsWith(QLatin1String("Mon Nov 15 15:50:00 2021")),
             qPrintable(executedOn.toString(Qt::TextDate)));
    checkHeader(*test, expected.value(QLatin1String("header")).toArray());
    // Unlike LuminexFactory, which fills in the application's name and version, the generic import
    // leaves the analysis version empty.
    QCOMPARE(test->analysisVersion(), QString());
    QCOMPARE(test->experimentList()->size(), 1);

    const QJsonArray analytes = expected.value(QLatin1String("analytes")).toArray();
    CAnalytes *analyteList = test->analyteList();
    QCOMPARE(analyteList->size(), analytes.size());
    QStringList analyteNames;
    for (int i = 0; i < analytes.size(); ++i) {
        const QJsonObject analyte = analytes.at(i).toObject();
        const QString name = analyte.value(QLatin1String("name")).toString();
        // "@unique" stands for a name the importer generates: its exact text is not fixed, but it
        // must differ from every analyte name before it.
        if (name == QLatin1String("@unique"))
            QVERIFY2(!analyteNames.contains(analyteList->at(i)->name()), qPrintable(analyteList->at(i)->name()));
        else
            QCOMPARE(analyteList->at(i)->name(), name);
        analyteNames.append(analyteList->at(i)->name());
        QCOMPARE(analyteList->at(i)->originalName(), analyte.value(QLatin1String("original")).toString());
    }

    // The generic template gives exactly one plate, and every location on it exists, e.g. 96 wells
    // for a 96-well plate.
    QCOMPARE(test->plateList()->size(), 1);
    const CPlateData &plate = *test->plateList()->at(0);
    QCOMPARE(plate.plateSize(), expected.value(QLatin1String("plateSize")).toInt() == 384 ? CPlateData::Plate384
                                                                                          : CPlateData::Plate96);
    const QMap<QString, CWellData> wells = wellsByName(plate);
    QCOMPARE(wells.size(), expected.value(QLatin1String("plateSize")).toInt());
    // "wells" holds one object per analyte, in analyte order, each keyed by well name.
    const QJsonArray perAnalyte = expected.value(QLatin1String("wells")).toArray();
    QCOMPARE(perAnalyte.size(), analytes.size());
    for (auto it = wells.cbegin(); it != wells.cend(); ++it) {
        const CWellData &well = it.value();
        // The generic import sets no groups, replicate groups or sample IDs.
        QCOMPARE(well.group().name(), QString());
        QCOMPARE(well.replicateGroup(), 0);
        QCOMPARE(well.sampleID(), QString());
        bool anyValue = false;
        for (int a = 0; a < perAnalyte.size(); ++a) {
            const int id = analyteList->idAt(a);
            const QJsonValue value = perAnalyte.at(a).toObject().value(it.key());
            // A number or a null means the sheet had a cell for that well (null being one without
            // a number, stored as NaN); a missing key means no value at all. The label is the
            // test's own response label.
            if (value.isDouble() || value.isNull()) {
                anyValue = true;
                checkValue(well, id, test->responseLabel(), value, it.key());
            } else {
                QVERIFY2(well.rawSignalValues(id).isEmpty(), qPrintable(it.key()));
            }
        }
        // A well counts as run with results when any analyte listed it, a null entry included.
        QCOMPARE(well.getRunStatus(), anyValue ? CWellData::RunWithResults : CWellData::NoRunStatus);
    }
}

namespace {

// A worksheet's rows as a spreadsheet program writes them, each row and
// cell with its reference: texts inline, numbers as values, an invalid
// QVariant no cell.
QByteArray sheetRows(const QList<QVariantList> &rows)
{
    QByteArray data;
    for (int r = 0; r < rows.size(); ++r) {
        // Row numbers start at 1, as in spreadsheet references.
        const QByteArray number = QByteArray::number(r + 1);
        data += "<row r=\"" + number + "\">";
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &value = rows.at(r).at(c);
            // A single column letter works only for c below 26; the callers here use at most 12
            // columns (A to L).
            const QByteArray reference = char('A' + c) + number;
            if (value.typeId() == QMetaType::QString)
                data += "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + value.toString().toHtmlEscaped().toUtf8()
                        + "</t></is></c>";
            else if (value.isValid())
                data += "<c r=\"" + reference + "\"><v>" + QByteArray::number(value.toDouble(), 'g', 17) + "</v></c>";
        }
        data += "</row>";
    }
    return data;
}

// The rows of sheets of ordinary numbers, made once per program: a million
// cells take seconds to write and deflate, more under the sanitizers.
const QByteArray &numericSheetData(int rows, int columns)
{
    // Kept for the whole run and keyed by dimensions, so the generic and the BioPlex rows of the
    // same size share one build. Indexing inserts an empty array for a new pair, and that empty
    // array is what marks data not yet built.
    static QHash<QPair<int, int>, QByteArray> made;
    QByteArray &data = made[{rows, columns}];
    if (data.isEmpty())
        data = TestSupport::numericSheetData(rows, columns);
    return data;
}

// The sheets of generic_96.xlsx and bioplex_types.xlsx, as
// tools/gen_workbook_fixtures.py writes them.
QByteArray genericTestInfo()
{
    const QVariant none;
    // 15 November 2021, 15:50 as a spreadsheet's date-time number.
    const double executedOn = 44515 + (15 * 60 + 50) / 1440.0;
    // Besides the expected keys, the sheet holds a row without a key, a row whose key is a number,
    // and a row with a numeric value, as the generic_96.xlsx entry in expected.json assumes.
    return sheetRows({{"Key", "Value"},
                      {"Executed By", "Dana Whitlow"},
                      {"Executed On", executedOn},
                      {"Instrument Serial Number", "SN-0042"},
                      {"Instrument Software Version", "3.1.7"},
                      {"Operator Notes", "Plate read twice"},
                      {none, "no key"},
                      {42, "numeric key"},
                      {"Plate Count", 3}});
}

// An 8 by 12 grid holding r × 100 + c + 0.25: r = 1, c = 2 is 102.25 in cell C2.
QByteArray genericGrid()
{
    QList<QVariantList> rows;
    for (int r = 0; r < 8; ++r) {
        QVariantList row;
        for (int c = 0; c < 12; ++c)
            row.append(r * 100 + c + 0.25);
        rows.append(row);
    }
    return sheetRows(rows);
}

QByteArray bioPlexTypesTable()
{
    const QVariant none;
    // Colon-separated header lines come first, then a "Type", "Well", "Description" row, another
    // header line, an empty row, the analyte labels starting in column C, and the FI header row
    // above the data.
    QList<QVariantList> rows{{"Reader Serial Number:X123"},
                             {"Acquisition Date:15-Nov-2021, 3:50 PM"},
                             {"Plate ID:Cytokines 1"},
                             {"Type", "Well", "Description"},
                             {"Operator:Nobody"},
                             {none},
                             {none, none, "IL-6 (23)", "TNF", "IL-8 (abc)"},
                             {"Type", "Well", "FI", "FI", "FI"}};
    const QStringList types{"S1", "S1", "S2", "B", "C1", "X1", "X1"};
    const QStringList wells{"A1", "B1", "C1", "D1", "E1", "F1", "H12"};
    // Row i holds 100·(i+1), 10·(i+1)+0.5 and i: the last row, X1 in H12, gets 700, 70.5 and 6.
    for (int i = 0; i < types.size(); ++i)
        rows.append({types.at(i), wells.at(i), 100.0 * (i + 1), 10.0 * (i + 1) + 0.5, double(i)});
    return sheetRows(rows);
}

} // namespace

void tst_Workbooks::opensBesideManyOrdinaryCells_data()
{
    QTest::addColumn<bool>("generic");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // 30,000 × 20 = 600,000 cells; 65,536 × 16 = 1,048,576 = 2^20 cells.
    QTest::newRow("generic, a first sheet of 600,000 numbers") << true << 30000 << 20;
    QTest::newRow("generic, a first sheet of 1,048,576 numbers") << true << 65536 << 16;
    QTest::newRow("bio-plex, a second sheet of 600,000 numbers") << false << 30000 << 20;
    QTest::newRow("bio-plex, a second sheet of 1,048,576 numbers") << false << 65536 << 16;
}

// A sheet of ordinary numbers, up to the cells a sheet holds, beside the
// sheets an importer reads: the generic template after an unused first
// sheet of them, a Bio-Plex export with them on a second sheet. The
// workbook opens as the template or the export alone does.
void tst_Workbooks::opensBesideManyOrdinaryCells()
{
    QFETCH(bool, generic);
    QFETCH(int, rows);
    QFETCH(int, columns);
    // Cached by dimensions, so each size is built only once across these rows.
    const QByteArray &numbers = numericSheetData(rows, columns);
    if (generic) {
        // The sheet of numbers comes first and the template's sheets after it; the result is
        // compared with the generic_96.xlsx entry, so the extra sheet must change nothing.
        checkGeneric(TestSupport::xlsxPackage({{QStringLiteral("Numbers"), numbers},
                                               {QStringLiteral("Test Info"), genericTestInfo()},
                                               {QStringLiteral("IL-6"), genericGrid()}}),
                     m_expected.value(QLatin1String("generic_96.xlsx")).toObject());
    } else {
        // The FI sheet comes first and the numbers second; the result must equal the
        // bioplex_types.xlsx entry, and the package is read with the xlsx flag.
        checkBioPlex(TestSupport::xlsxPackage(
                         {{QStringLiteral("FI"), bioPlexTypesTable()}, {QStringLiteral("Numbers"), numbers}}),
                     true, m_expected.value(QLatin1String("bioplex_types.xlsx")).toObject());
    }
}

void tst_Workbooks::genericFactory_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    QTest::newRow("generic") << "generic_96.xlsx" << "plate.xlsx" << true << QString();
    // The suffix test ignores case.
    QTest::newRow("upper-case-suffix") << "generic_96.xlsx" << "PLATE.XLSX" << true << QString();
    // The binary format is not the generic template: the general message.
    QTest::newRow("xls") << "bioplex_types.xls" << "plate.xls" << false << QString();
    // Valid workbook bytes under a .csv name are refused with no message of the reader's.
    QTest::newRow("csv") << "generic_96.xlsx" << "plate.csv" << false << QString();
    QTest::newRow("wrong-format") << "generic_two_sheets.xlsx" << "plate.xlsx" << false
                                  << GenericExcelInputReader::WRONG_FORMAT_MSG;
    // One sheet: no information sheet and no analytes.
    QTest::newRow("bio-plex-workbook") << "bioplex_types.xlsx" << "plate.xlsx" << false
                                       << GenericExcelInputReader::WRONG_FORMAT_MSG;
    // An empty fixture name leaves the path absent on disk.
    QTest::newRow("missing-file") << QString() << "plate.xlsx" << false << QString();
}

void tst_Workbooks::genericFactory()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, fileName);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    // The temporary directory and the copied file are removed when the case ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    if (!fixtureName.isEmpty())
        QVERIFY(QFile::copy(fixture(fixtureName), path));

    GenericInputFactory factory;
    // No security policy is set here: a null pointer.
    factory.setSecurityPolicy(QSharedPointer<SecurityPolicy>());
    factory.setUserConfigurationFile(m_env->userSettings());
    factory.setInstrumentConfigurationFile(m_env->instrumentSettings());
    QSignalSpy progress(&factory, &ResultsFactory::progress);
    factory.extractResults(QUrl::fromLocalFile(path));
    // No progress signal may be emitted for these imports.
    QCOMPARE(progress.size(), 0);
    QVERIFY(!factory.wasCancelled());
    QCOMPARE(factory.lastError(), error);
    const QSharedPointer<CTest> test = factory.result();
    // A result exists exactly when the row expects success.
    QCOMPARE(!test.isNull(), ok);
    if (!ok)
        return;
    QCOMPARE(test->dataSourceName(), QStringLiteral("Generic"));
    QCOMPARE(test->name(), QString());
    // The test keeps no file URL; the path it was read from goes to dataFilePath.
    QCOMPARE(test->fileName(), QUrl());
    QCOMPARE(test->dataFilePath(), path);
    QCOMPARE(test->analysisVersion(), QString());
    QCOMPARE(test->analyteList()->size(), 1);
}

void tst_Workbooks::luminexFactory_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    // Unlike the generic factory, every refusal here, a missing file included, carries the
    // reader's wrong-format message.
    const QString wrongFormat = BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG;
    QTest::newRow("xlsx") << "bioplex_types.xlsx" << "export.xlsx" << true << QString();
    QTest::newRow("xls") << "bioplex_types.xls" << "export.xls" << true << QString();
    QTest::newRow("upper-case-suffix") << "bioplex_realistic.xls" << "EXPORT.XLS" << true << QString();
    // The suffix chooses the format: other bytes are no workbook of it.
    QTest::newRow("xlsx-named-xls") << "bioplex_types.xlsx" << "export.xls" << false << wrongFormat;
    QTest::newRow("xls-named-xlsx") << "bioplex_types.xls" << "export.xlsx" << false << wrongFormat;
    // The generic template chosen as a Bio-Plex export: no "FI" sheet.
    QTest::newRow("generic-as-bio-plex") << "generic_96.xlsx" << "plate.xlsx" << false << wrongFormat;
    QTest::newRow("missing-file") << QString() << "export.xlsx" << false << wrongFormat;
}

void tst_Workbooks::luminexFactory()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, fileName);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    if (!fixtureName.isEmpty())
        QVERIFY(QFile::copy(fixture(fixtureName), path));

    // The application's display name and version are global, so they are saved, set to known
    // values for the analysis version checked below, and restored right after the import, before
    // any check that could return early and leave them changed.
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString version = QCoreApplication::applicationVersion();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    LuminexFactory factory;
    factory.setSecurityPolicy(QSharedPointer<SecurityPolicy>());
    factory.setUserConfigurationFile(m_env->userSettings());
    factory.setInstrumentConfigurationFile(m_env->instrumentSettings());
    QSignalSpy progress(&factory, &ResultsFactory::progress);
    factory.extractResults(QUrl::fromLocalFile(path));
    QGuiApplication::setApplicationDisplayName(displayName);
    QCoreApplication::setApplicationVersion(version);
    QCOMPARE(progress.size(), 0);
    QVERIFY(!factory.wasCancelled());
    QCOMPARE(factory.lastError(), error);
    const QSharedPointer<CTest> test = factory.result();
    QCOMPARE(!test.isNull(), ok);
    if (!ok)
        return;
    QCOMPARE(test->dataSourceName(), QStringLiteral("Luminex"));
    QCOMPARE(test->responseLabel(), QStringLiteral("MFI"));
    QCOMPARE(test->name(), QString());
    QCOMPARE(test->fileName(), QUrl());
    QCOMPARE(test->dataFilePath(), path);
    // The analysis version is the display name, a space, and the version set above.
    QCOMPARE(test->analysisVersion(), QStringLiteral("Quorin 9.8.7"));
    QVERIFY(test->analyteList()->size() >= 2);
    QVERIFY(test->executedOn().isValid());
}

void tst_Workbooks::factoryRefusesOversizedFile_data()
{
    QTest::addColumn<bool>("generic");
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("generic") << true << "generic_96.xlsx";
    QTest::newRow("bio-plex") << false << "bioplex_types.xlsx";
}

void tst_Workbooks::factoryRefusesOversizedFile()
{
    QFETCH(bool, generic);
    QFETCH(QString, fixtureName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("huge.xlsx")));
    {
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 257 × 1024 × 1024 = 269,484,032 bytes on disk, all zeros; only the file's size matters.
        QVERIFY(file.resize(257LL * 1024 * 1024));
    }
    // The policy would answer a good workbook: only a refusal before reading
    // gives no result.
    const QSharedPointer<TestSupport::FakeSecurityPolicy> policy = m_env->policy();
    // The policy hands over a good workbook for this URL, so a missing result can only come from
    // the size check made before reading.
    policy->setFile(url, fixtureBytes(fixtureName));
    const auto makeFactory = [&]() -> std::unique_ptr<ResultsFactory> {
        std::unique_ptr<ResultsFactory> factory;
        if (generic)
            factory = std::make_unique<GenericInputFactory>();
        else
            factory = std::make_unique<LuminexFactory>();
        factory->setSecurityPolicy(policy);
        return factory;
    };

    const std::unique_ptr<ResultsFactory> factory = makeFactory();
    // The refusal must log a warning starting "Refusing" that names the file; QtTest fails the
    // case if the expected message never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing .*huge\\.xlsx")));
    factory->extractResults(url);
    QVERIFY(factory->result().isNull());
    // A refusal for size leaves no error text of the reader's.
    QCOMPARE(factory->lastError(), QString());

    // The same bytes in a small file open.
    const QUrl small = QUrl::fromLocalFile(dir.filePath(QStringLiteral("small.xlsx")));
    policy->setFile(small, fixtureBytes(fixtureName));
    // A fresh factory, so nothing from the refused import carries over.
    const std::unique_ptr<ResultsFactory> second = makeFactory();
    second->extractResults(small);
    QVERIFY(!second->result().isNull());
}

void tst_Workbooks::cancelledImport_data()
{
    QTest::addColumn<bool>("generic");
    QTest::addColumn<bool>("whileReading");
    QTest::newRow("generic, cancelled before the import starts") << true << false;
    QTest::newRow("generic, cancelled as it reads the file") << true << true;
    QTest::newRow("bio-plex, cancelled before the import starts") << false << false;
    QTest::newRow("bio-plex, cancelled as it reads the file") << false << true;
}

// Cancel stops a workbook import, also one not yet started: pressed as the
// importer is handed the file, it is followed by at most a twentieth of the
// CPU time of the whole import (the part of the file under way, letting go
// of what was read), and nothing is delivered: no test, no error to show.
// Counted in the import thread's CPU time, which a busy machine does not
// stretch; the wall-clock figure is the benchmarks'. The workbook's first
// sheet of a million numbers is nearly all of the work.
void tst_Workbooks::cancelledImport()
{
    QFETCH(bool, generic);
    QFETCH(bool, whileReading);
    const auto make = [this, generic]() {
        std::unique_ptr<ResultsFactory> factory;
        if (generic)
            factory = std::make_unique<GenericInputFactory>();
        else
            factory = std::make_unique<LuminexFactory>();
        factory->setUserConfigurationFile(m_env->userSettings());
        factory->setInstrumentConfigurationFile(m_env->instrumentSettings());
        return factory;
    };
    // No file exists at this path; cancelImport is handed the workbook bytes directly.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/long.xlsx"));
    const TestSupport::CancelledImport outcome = TestSupport::cancelImport(
        make, url, fixtureBytes(QStringLiteral("generic_long_first_sheet.xlsx")), whileReading);
    // Cancel before the start must keep the read from beginning; Cancel during it must find the
    // read already under way.
    QCOMPARE(outcome.readStarted, whileReading);
    // The CPU time after Cancel, times 20, may not exceed the whole import's: with 2,000,000 µs in
    // all, at most 100,000 µs may follow Cancel.
    QVERIFY2(outcome.cpuAfterCancelUs * 20 <= outcome.wholeCpuUs,
             qPrintable(QStringLiteral("%1 us of %2 after Cancel").arg(outcome.cpuAfterCancelUs).arg(outcome.wholeCpuUs)));
    QVERIFY(outcome.wasCancelled);
    QVERIFY(!outcome.delivered);
    QCOMPARE(outcome.lastError, QString());

    // Left alone, the generic importer opens the same workbook (its test
    // sheets follow the long one): Cancel is what kept the test back.
    if (generic && whileReading) {
        const QSharedPointer<CTest> test = m_env->makeTest();
        GenericExcelInputReader reader(fixtureBytes(QStringLiteral("generic_long_first_sheet.xlsx")));
        QVERIFY(reader.load(*test));
        QCOMPARE(test->analyteList()->size(), 1);
        QCOMPARE(test->executedBy(), QStringLiteral("Dana Whitlow"));
    }
}

void tst_Workbooks::refusalsSayWhy_data()
{
    QTest::addColumn<bool>("generic");
    QTest::addColumn<QByteArray>("bytes");
    // The Bio-Plex reader's wrong-format message, else none (the general one).
    QTest::addColumn<bool>("layoutAdvice");
    QTest::addColumn<QString>("details");

    // 16,384 cells per row, the most columns a sheet holds, with no references; 40 such rows make
    // 655,360 cells in one sheet.
    const QByteArray wideRow = "<row>" + QByteArray("<c><v>1</v></c>").repeated(16384) + "</row>";
    // 100,000 nested elements inside one value, well past the 32 levels the expected message
    // names.
    const QByteArray nested = QByteArray("<x>").repeated(100000) + "1" + QByteArray("</x>").repeated(100000);
    QFile bomb(TestSupport::testDataPath(QStringLiteral("/xl/hostile/bomb.xlsx")));
    QVERIFY(bomb.open(QIODevice::ReadOnly));
    const QByteArray bombBytes = bomb.readAll();
    for (const bool generic : {true, false}) {
        // The reader prefix keeps the row names of the two loop passes distinct.
        const QByteArray reader = generic ? "generic: " : "bio-plex: ";
        // Over a limit: the layout is not what is wrong, the reason says what is.
        QTest::newRow(reader + "wide rows")
            << generic << TestSupport::xlsxPackage({{"FI", wideRow.repeated(40)}}) << false
            << "^xl/worksheets/sheet1.xml, line 1, column \\d+: the workbook's cells and texts take more than \\d+ MB of memory, "
               "the most they may take after \\d+ KB of its compressed parts were read \\(16 MB and 300 times the "
               "compressed bytes read\\)$";
        QTest::newRow(reader + "inflates far beyond its size")
            << generic << bombBytes << false << "^the workbook's parts inflate to more than \\d+ MB, the most a workbook file of 300 KB";
        // Damaged: the Bio-Plex reader's advice still, with where and why.
        QTest::newRow(reader + "nested value")
            << generic << TestSupport::xlsxPackage({{"FI", "<row><c><v>" + nested + "</v></c></row>"}}) << !generic
            << "^xl/worksheets/sheet1.xml, line 1, column \\d+: elements nested deeper than 32 levels$";
        QTest::newRow(reader + "not a zip") << generic << QByteArray("plain text, no workbook") << !generic
                                            << "^the data is not a zip package$";
    }
}

// A workbook the spreadsheet reader refuses gives the reason (which part,
// which line, which limit) for the details of the box; one over the
// reader's limits is not answered with advice on its layout. Nothing is
// kept of it.
void tst_Workbooks::refusalsSayWhy()
{
    QFETCH(bool, generic);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, layoutAdvice);
    QFETCH(QString, details);
    const QSharedPointer<CTest> test = m_env->makeTest();
    QString error;
    QString reason;
    if (generic) {
        GenericExcelInputReader reader(bytes);
        QVERIFY(!reader.load(*test));
        error = reader.lastError();
        reason = reader.lastErrorDetails();
    } else {
        BioPlexMultiAnalyteReader reader(bytes, true);
        QVERIFY(!reader.load(*test));
        error = reader.lastError();
        reason = reader.lastErrorDetails();
    }
    // The wrong-format message appears only for rows marked for layout advice; every other refusal
    // gives an empty lastError.
    QCOMPARE(error, layoutAdvice ? BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG : QString());
    QVERIFY2(QRegularExpression(details).match(reason).hasMatch(), qPrintable(reason));
    // A refused workbook leaves no plates in the test.
    QCOMPARE(test->plateList()->size(), 0);

    // The importers hand the reason on for the box.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/refused.xlsx"));
    // The factory gets the same bytes through the policy and must pass on the reader's message and
    // details unchanged.
    m_env->policy()->setFile(url, bytes);
    std::unique_ptr<ResultsFactory> factory;
    if (generic)
        factory = std::make_unique<GenericInputFactory>();
    else
        factory = std::make_unique<LuminexFactory>();
    factory->setSecurityPolicy(m_env->policy());
    factory->extractResults(url);
    QVERIFY(!factory->result());
    QCOMPARE(factory->lastError(), error);
    QCOMPARE(factory->lastErrorDetails(), reason);
}

void tst_Workbooks::dataTypeDialog()
{
    ExcelDataTypeDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("ExcelDataTypeDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Source Data Type"));
    // The dialog's default size is fixed at 306 by 143.
    QCOMPARE(dialog.size(), QSize(306, 143));

    // Every widget is looked up by object name, and all six must exist before their layout is
    // checked.
    auto *layout = dialog.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    auto *groupBox = dialog.findChild<QGroupBox *>(QStringLiteral("m_groupBox"));
    auto *bioPlex = dialog.findChild<QRadioButton *>(QStringLiteral("m_bioPlexMultiBox"));
    auto *generic = dialog.findChild<QRadioButton *>(QStringLiteral("m_genericInputBox"));
    auto *always = dialog.findChild<QCheckBox *>(QStringLiteral("m_alwaysDoThisBox"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(layout && groupBox && bioPlex && generic && always && buttons);
    QCOMPARE(dialog.layout(), layout);
    // The outer layout holds exactly three items: the group box, the check box and the buttons, in
    // that order.
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), groupBox);
    QCOMPARE(layout->itemAt(1)->widget(), always);
    QCOMPARE(layout->itemAt(2)->widget(), buttons);
    auto *inner = groupBox->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    QVERIFY(inner);
    QCOMPARE(groupBox->layout(), inner);
    QCOMPARE(inner->itemAt(0)->widget(), bioPlex);
    QCOMPARE(inner->itemAt(1)->widget(), generic);

    QCOMPARE(groupBox->title(), QStringLiteral("Select source data type"));
    QCOMPARE(bioPlex->text(), QStringLiteral("Bio-Plex Multi-Analyte Export File"));
    QCOMPARE(generic->text(), QStringLiteral("Quorin Generic Input Template File"));
    QCOMPARE(always->text(), QStringLiteral("Always do this for files of this type (change in Settings)"));
    QCOMPARE(buttons->orientation(), Qt::Horizontal);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The "always" check box is hidden when the dialog opens.
    QVERIFY(!always->isVisible());
    // The first choice is selected by default.
    QVERIFY(bioPlex->isChecked());
    QVERIFY(dialog.bioPlexMultiAnalyteFileSelected());
    QVERIFY(!dialog.genericInputFileSelected());

    // The two radio buttons exclude each other: clicking one clears the other, in both directions.
    QTest::mouseClick(generic, Qt::LeftButton);
    QVERIFY(dialog.genericInputFileSelected());
    QVERIFY(!dialog.bioPlexMultiAnalyteFileSelected());
    QTest::mouseClick(bioPlex, Qt::LeftButton);
    QVERIFY(dialog.bioPlexMultiAnalyteFileSelected());
    QVERIFY(!dialog.genericInputFileSelected());
}

void tst_Workbooks::dataTypeDialogButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    // The enum values travel as ints in the data columns and are cast back in the case.
    QTest::newRow("ok") << int(QDialogButtonBox::Ok) << int(QDialog::Accepted);
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << int(QDialog::Rejected);
}

void tst_Workbooks::dataTypeDialogButtons()
{
    QFETCH(int, button);
    QFETCH(int, result);
    ExcelDataTypeDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    // Clicking the standard button must close the dialog exactly once with the matching result and
    // hide it.
    QTest::mouseClick(buttons->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
}

// The time zone is fixed before the application (and Qt's time-zone caches)
// start.
int main(int argc, char *argv[])
{
    // TZ is set and tzset called before anything reads the local zone; a custom main is used
    // instead of QTEST_MAIN so that this comes first.
    qputenv("TZ", TEST_TIME_ZONE);
    tzset();
    // A QApplication rather than a lighter one, since the dialog cases create widgets.
    QApplication app(argc, argv);
    tst_Workbooks test;
    // Records this source file's directory for QtTest's test data lookup before the cases run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workbooks.moc"
