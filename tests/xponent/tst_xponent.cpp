/*
 * Tests a reader of multi-analyte instrument CSV exports: its row helpers, well-location parser,
 * header block, data sections, size limits and checksum footer, along with the factory that
 * chooses a reader by file name. Most cases build export text in memory. Some tests hand that text
 * straight to XPonentCsvReader::load on a fresh test from newTest. Others go through import, which
 * serves the bytes under a virtual URL through the environment's security policy and a new
 * factory. Results are read back through probe, a small text query over plates, wells and
 * analytes, so that each expectation fits in one string.
 */
#include "BioPlexMultiAnalyteReader.h"
#include "CancelledImport.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ConcentrationEstimate.h"
#include "CurveFittingApi.h"
#include "FakeSecurityPolicy.h"
#include "InfoItem.h"
#include "LuminexFactory.h"
#include "OutsideText.h"
#include "StandardCurve.h"
#include "TestEnvironment.h"
#include "TestLimits.h"
#include "testsupport.h"
#include "XPonentChecksum.h"
#include "XPonentCsvReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Rows = QList<QList<QString>>;

namespace {

const QByteArray PREFIX("Program,xPONENT\nResults\n");
// Passes of the long export that the cancelled import reads (about 100 kB each).
constexpr int LONG_EXPORT_PASSES = 200;

// Formats a value for text comparison. NaN prints as "nan" so that an absent value can be expected
// by name. Twelve significant digits, instead of QString's default of 6, keep an input such as
// 12345.67891 exact in the text.
QString number(double value)
{
    return std::isnan(value) ? QStringLiteral("nan") : QString::number(value, 'g', 12);
}

// One well address of a probe: plate position (1-based) and well name.
bool well(const CTest &test, const QStringList &parts, int at, const CPlateData *&plate, CWellLocation &location)
{
    // Plate numbers in a probe are 1-based, so "1" reads the first entry of the plate list. A null
    // plate makes this return false, and probe then answers "<no plate>".
    plate = test.plateList()->at(parts.value(at).toInt() - 1);
    location = CWellLocation(parts.value(at + 1));
    return plate != nullptr;
}

// Probes name analytes by their position in the analyte list, while well data is keyed by analyte
// id. This maps one to the other, for example "0" to the id of the first analyte.
int analyteId(const CTest &test, const QString &index)
{
    return test.analyteList()->idAt(index.toInt());
}

// What a probe names in the test, as text: "response 1 A1 0" is the
// response of analyte 0 in well A1 of the first plate, and so on.
QString probe(const CTest &test, const QString &what)
{
    // The words are separated by spaces: the kind comes first, then, for well probes, the 1-based
    // plate number, the well name and the 0-based analyte position, as in "count 1 A1 0".
    const QStringList parts = what.split(QLatin1Char(' '));
    const QString &kind = parts.first();
    const CPlateData *plate = nullptr;
    CWellLocation location;
    // List-level kinds need no plate or well, so they return before any lookup.
    if (kind == QLatin1String("analytes"))
        return test.analyteList()->currentNames().join(QLatin1Char(','));
    if (kind == QLatin1String("plates"))
        return QString::number(test.plateList()->size());
    if (kind == QLatin1String("experiments"))
        return QString::number(test.experimentList()->size());
    // Analyte probes take a 0-based position in the analyte list, unlike plate and experiment
    // probes, which count from 1.
    if (kind == QLatin1String("units") || kind == QLatin1String("marker") || kind == QLatin1String("original")) {
        const CAnalyteData *analyte = test.analyteList()->at(parts.value(1).toInt());
        if (!analyte)
            return QStringLiteral("<no analyte>");
        if (kind == QLatin1String("units"))
            return analyte->units();
        if (kind == QLatin1String("marker"))
            return QString::number(analyte->markerNumber());
        return analyte->originalName();
    }
    if (kind == QLatin1String("curves") || kind == QLatin1String("samplegroups")) {
        const CExperimentData *experiment = test.experimentList()->at(parts.value(1).toInt() - 1);
        if (!experiment)
            return QStringLiteral("<no experiment>");
        if (kind == QLatin1String("samplegroups")) {
            // A set: sorted here so the text does not depend on hashing.
            QStringList names = experiment->sampleGroups();
            names.sort();
            return names.join(QLatin1Char(','));
        }
        // Standard names come in the order orderedStandards gives them, so here, unlike
        // samplegroups, the expected text depends on that order.
        QStringList names;
        for (const CExperimentCurveItem &curve : experiment->orderedStandards())
            names << curve.standardName();
        return names.join(QLatin1Char(','));
    }
    // "size" gives a plate's well count, which is 96 or 384 depending on the wells the Median rows
    // named.
    if (kind == QLatin1String("size")) {
        plate = test.plateList()->at(parts.value(1).toInt() - 1);
        return plate ? QString::number(plate->numWells()) : QStringLiteral("<no plate>");
    }
    // Every remaining kind addresses one well, so the second and third words are read as the plate
    // and the well.
    if (!well(test, parts, 1, plate, location))
        return QStringLiteral("<no plate>");
    // A well the file never listed still answers; the sections cases expect its run status to
    // print as 0, while listed wells print 1.
    const CWellData data = plate->wellAt(location);
    if (kind == QLatin1String("sample"))
        return data.sampleID();
    if (kind == QLatin1String("replicate"))
        return QString::number(data.replicateGroup());
    // Group type and run status print as their enum integers. The sections cases expect 0 for
    // Standard and Background samples, 1 for QC and Control samples, and 2 for anything else.
    if (kind == QLatin1String("type"))
        return QString::number(int(data.group().type()));
    if (kind == QLatin1String("group"))
        return data.group().name();
    if (kind == QLatin1String("status"))
        return QString::number(int(data.getRunStatus()));
    // Only the per-analyte kinds use the fourth word. If that word is missing, toInt on the empty
    // string gives 0, so the probe reads the first analyte.
    const int analyte = analyteId(test, parts.value(3));
    if (kind == QLatin1String("response"))
        return number(data.response(analyte));
    if (kind == QLatin1String("expected"))
        return number(data.expectedConcentration(analyte));
    if (kind == QLatin1String("dilution"))
        return number(data.dilutionFactor(analyte));
    // Count and MFI come from the raw signal map. A key the file never filled prints "none", which
    // is distinct from a present NaN, printed as "nan".
    if (kind == QLatin1String("count") || kind == QLatin1String("mfi")) {
        const QMap<QString, double> raw = data.rawSignalValues(analyte);
        const QString name = kind == QLatin1String("count") ? QStringLiteral("Count") : QStringLiteral("MFI");
        return raw.contains(name) ? number(raw.value(name)) : QStringLiteral("none");
    }
    // An unknown kind yields text that no expectation contains, so a mistyped probe fails its
    // comparison instead of passing silently.
    return QStringLiteral("<unknown probe ") + what + QLatin1Char('>');
}

// Items as "key#type:value|value", line feeds shown as "\n".
QStringList describe(const QList<InfoItem> &items)
{
    QStringList out;
    for (const InfoItem &item : items) {
        QStringList values = item.values();
        for (QString &value : values)
            value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out << item.key() + QLatin1Char('#') + QString::number(int(item.type())) + QLatin1Char(':')
                + values.join(QLatin1Char('|'));
    }
    return out;
}

// Reads a file from the test data folder for these exports. A failed open gives an empty array,
// and callers reject that with QVERIFY so that a missing fixture is not parsed as an empty file.
QByteArray fixture(const QString &name)
{
    QFile file(TestSupport::testDataPath(QStringLiteral("/xponent/")) + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An export whose Median section lists the 384 wells of one plate, with 10
// analytes, `passes` times over: a long file that opens as one plate.
QByteArray longExport(int passes)
{
    // Ten analyte columns, IL-1 to IL-10, sit between Sample and Total Events.
    QByteArray out = PREFIX + "DataType:,Median\nLocation,Sample";
    for (int a = 1; a <= 10; ++a)
        out += ",IL-" + QByteArray::number(a);
    out += ",Total Events\n";
    // Each pass lists wells 0 to 383 again. Later rows overwrite the same wells (see the "listed
    // twice" case in sections), so the result is one 384-well plate however many passes run.
    for (int n = 0; n < passes * 384; ++n) {
        // Wells run down the columns: the row letter is well % 16 and the column is well / 16 + 1.
        // So n = 17 gives "18(1,B2)" with sample Unknown9, and well 383 gives "384(1,P24)" with
        // Unknown192. Each pair of neighbouring wells shares a sample name.
        const int well = n % 384;
        out += '"' + QByteArray::number(well + 1) + "(1," + char('A' + well % 16) + QByteArray::number(well / 16 + 1)
            + ")\",Unknown" + QByteArray::number(well / 2 + 1);
        for (int a = 1; a <= 10; ++a)
            out += ',' + QByteArray::number(n % 9973 + a * 0.25, 'f', 2);
        out += ",100\n";
    }
    return out;
}

// The export as another program may have saved it again: other line ends,
// or another Unicode encoding with its byte-order mark.
QByteArray savedAgain(const QByteArray &bytes, const QString &copy)
{
    // An empty copy name means the unchanged export, which serves as the baseline case.
    if (copy.isEmpty())
        return bytes;
    if (copy == QLatin1String("cr-only") || copy == QLatin1String("mixed line ends")) {
        // CRLF is reduced to LF first, so splitting on LF leaves no stray CR characters. Lines are
        // then rejoined with the chosen ends, with none after the last piece. A final line end
        // survives, because the piece after a trailing LF is empty.
        QByteArray normal = bytes;
        normal.replace("\r\n", "\n");
        const QList<QByteArray> lines = normal.split('\n');
        // Mixed copies cycle through these four ends by line index. The first line gets CRLF, the
        // second LF, the third CR, the fourth CR CR LF, and then the cycle repeats.
        static const char *const ENDS[] = {"\r\n", "\n", "\r", "\r\r\n"};
        QByteArray out;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            out += lines.at(i);
            if (i + 1 < lines.size())
                out += copy == QLatin1String("cr-only") ? "\r" : ENDS[i % 4];
        }
        return out;
    }
    // Other copies re-encode the text. Any leading byte-order mark is removed first, because
    // WriteBom makes the encoder write its own, and keeping both would leave two marks.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    // A copy name not matched here, such as "utf-8 bom", falls through to UTF-8. With WriteBom,
    // that yields the same text with a byte-order mark in front.
    const QStringConverter::Encoding encoding = copy == QLatin1String("utf-16le") ? QStringConverter::Utf16LE
        : copy == QLatin1String("utf-16be")                                          ? QStringConverter::Utf16BE
        : copy == QLatin1String("utf-32le")                                          ? QStringConverter::Utf32LE
        : copy == QLatin1String("utf-32be")                                          ? QStringConverter::Utf32BE
                                                                                     : QStringConverter::Utf8;
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

// QTest runs each slot pair X_data/X as a data-driven test: the _data slot adds named rows, and
// the other slot runs once per row, fetching its columns. initTestCase runs once, before every
// other slot.
class tst_XPonent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rowHelpers_data();
    void rowHelpers();
    void locations_data();
    void locations();
    void header_data();
    void header();
    void headerDate_data();
    void headerDate();
    void sections_data();
    void sections();
    void badInput_data();
    void badInput();
    void itemCaps_data();
    void itemCaps();
    void oversizedFile();
    void refusedEarly_data();
    void refusedEarly();
    void overlongCellsAndRows();
    void cancelledImport_data();
    void cancelledImport();
    void longCellsAndRows_data();
    void longCellsAndRows();
    void factoryOpensCsv();
    void factoryRefusesSpreadsheets();
    void exportFiles_data();
    void exportFiles();
    void markerCells_data();
    void markerCells();
    void rowsOfAnotherPlate();
    void checksum_data();
    void checksum();
    void absentStandardLeftOut_data();
    void absentStandardLeftOut();
    void namesMadeWritable();

private:
    QSharedPointer<CTest> newTest() const;
    QSharedPointer<CTest> import(const QByteArray &bytes, const QString &fileName = QStringLiteral("run.csv"),
                                 QString *error = nullptr, QStringList *warnings = nullptr,
                                 QString *details = nullptr) const;

    // Supplies tests, the security policy, both configuration files and the curve-fit adapter.
    // initTestCase checks that it is valid before any test runs.
    TestSupport::TestEnvironment m_environment;
};

void tst_XPonent::initTestCase()
{
    // The managers' debug lines would drown the report.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    // Every later test depends on the environment, so an invalid one stops the run here and shows
    // its error text.
    QVERIFY2(m_environment.isValid(), qPrintable(m_environment.error()));
    // The display name and version set here reach imported tests: factoryOpensCsv expects the
    // analysis version to be these two joined by a space.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorin"));
    QGuiApplication::setApplicationVersion(QStringLiteral("9.8.7"));
}

QSharedPointer<CTest> tst_XPonent::newTest() const
{
    // Gives a test from the environment with its data source name set, for cases that call the
    // reader directly rather than through the factory.
    auto test = m_environment.makeTest();
    test->setDataSourceName(QStringLiteral("Luminex"));
    return test;
}

QSharedPointer<CTest> tst_XPonent::import(const QByteArray &bytes, const QString &fileName, QString *error,
                                          QStringList *warnings, QString *details) const
{
    // Nothing is written to disk. The URL is only a key under which the security policy hands out
    // the given bytes, and its file name decides which reader the factory picks.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/") + fileName);
    m_environment.policy()->setFile(url, bytes);
    // A new factory for each call, so no error, warning or result carries over from one case to
    // the next.
    LuminexFactory factory;
    factory.setSecurityPolicy(m_environment.policy());
    factory.setInstrumentConfigurationFile(m_environment.instrumentSettings());
    factory.setUserConfigurationFile(m_environment.userSettings());
    factory.extractResults(url);
    // Each output parameter is optional and is written only when its pointer is non-null, once
    // extractResults has returned.
    if (error)
        *error = factory.lastError();
    if (warnings)
        *warnings = factory.warnings();
    if (details)
        *details = factory.lastErrorDetails();
    // A null pointer means the file was refused or failed; callers learn why from the error and
    // details they asked for.
    return factory.result();
}

void tst_XPonent::rowHelpers_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("crc");
    QTest::addColumn<bool>("sectionStart");
    QTest::addColumn<QStringList>("trimmed");

    // Blank means no cell holds any text. A single space already counts as data, as the next row
    // shows.
    QTest::newRow("no cells") << QStringList() << true << false << false << QStringList();
    QTest::newRow("empty cells") << QStringList{"", "", ""} << true << false << false << QStringList();
    QTest::newRow("a blank is data") << QStringList{" ", ""} << false << false << false << QStringList{" "};
    // A checksum row is either the "-- CRC --" marker or a first cell starting with "CRC32:", with
    // or without a space after the colon. The match is case-sensitive.
    QTest::newRow("crc marker") << QStringList{"-- CRC --", ""} << false << true << false
                                << QStringList{"-- CRC --"};
    QTest::newRow("crc32 with blank") << QStringList{"CRC32: 1A2B"} << false << true << false
                                      << QStringList{"CRC32: 1A2B"};
    QTest::newRow("crc32 without blank") << QStringList{"CRC32:1A2B", "", ""} << false << true << false
                                         << QStringList{"CRC32:1A2B"};
    QTest::newRow("crc is case-sensitive") << QStringList{"crc32: 1"} << false << false << false
                                           << QStringList{"crc32: 1"};
    // A section start needs "DataType:" plus a second cell that names the section; the word on its
    // own is not one.
    QTest::newRow("section start") << QStringList{"DataType:", "Median", ""} << false << false << true
                                   << QStringList{"DataType:", "Median"};
    QTest::newRow("section word alone") << QStringList{"DataType:"} << false << false << false
                                        << QStringList{"DataType:"};
    // Trimming removes empty cells only from the end, so empty cells between values keep later
    // cells in their columns.
    QTest::newRow("inner empty cells stay") << QStringList{"a", "", "b", "", ""} << false << false << false
                                            << QStringList{"a", "", "b"};
}

void tst_XPonent::rowHelpers()
{
    QFETCH(QStringList, row);
    QFETCH(bool, blank);
    QFETCH(bool, crc);
    QFETCH(bool, sectionStart);
    QFETCH(QStringList, trimmed);
    // All four static helpers are checked on the same row. Trimming works on a copy because it
    // changes its argument in place.
    QCOMPARE(XPonentCsvReader::isBlankLine(row), blank);
    QCOMPARE(XPonentCsvReader::isCRC(row), crc);
    QCOMPARE(XPonentCsvReader::isStartOfDataType(row), sectionStart);
    QList<QString> copy = row;
    XPonentCsvReader::trimTrailingEmptyCols(copy);
    QCOMPARE(QStringList(copy), trimmed);
}

void tst_XPonent::locations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("plate");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Each case gives the expected plate, validity, and 0-based row and column. A bare well name
    // counts as plate 1, and "B3" gives row 1 and column 2.
    QTest::newRow("plain well") << "A1" << 1 << true << 0 << 0;
    QTest::newRow("numbered well") << "5(1,A1)" << 1 << true << 0 << 0;
    QTest::newRow("second plate") << "1(2,B3)" << 2 << true << 1 << 2;
    QTest::newRow("two-digit column") << "73(1,A10)" << 1 << true << 0 << 9;
    QTest::newRow("last well of 384") << "384(1,P24)" << 1 << true << 15 << 23;
    // An invalid location reports -1 for both row and column.
    QTest::newRow("bad row letter") << "(1,Z9)" << 1 << false << -1 << -1;
    QTest::newRow("one part") << "x(A1)" << -1 << false << -1 << -1;
    // Text with neither brackets nor a well name gives plate 0 and a valid A1, and a plate that is
    // not a number gives -1. The Median parser is what refuses these, as the badInput cases show.
    QTest::newRow("no location") << "foo" << 0 << true << 0 << 0;
    QTest::newRow("plate zero") << "1(0,A1)" << 0 << true << 0 << 0;
    QTest::newRow("plate not a number") << "1(p,A1)" << -1 << true << 0 << 0;
    // Columns 0, 25 and 99 are refused in both the plain and the numbered form; P24, the last well
    // of a 384-well plate, is accepted.
    QTest::newRow("column 25 plain") << "A25" << 1 << false << -1 << -1;
    QTest::newRow("column 0 plain") << "A0" << 1 << false << -1 << -1;
    QTest::newRow("column 99 numbered") << "1(1,A99)" << 1 << false << -1 << -1;
    QTest::newRow("column 25 numbered") << "1(1,A25)" << 1 << false << -1 << -1;
}

void tst_XPonent::locations()
{
    QFETCH(QString, text);
    QFETCH(int, plate);
    QFETCH(bool, valid);
    QFETCH(int, row);
    QFETCH(int, column);
    const XPonentCsvReader::LocationData data = XPonentCsvReader::extractLocationData(text);
    QCOMPARE(data.plateNumber, plate);
    QCOMPARE(data.location.isValid(), valid);
    QCOMPARE(data.location.row(), row);
    QCOMPARE(data.location.col(), column);
}

void tst_XPonent::header_data()
{
    // Each case gives the header rows, the expected items as describe prints them, and the
    // instrument version, operator and serial number joined by commas.
    QTest::addColumn<Rows>("block");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("fields");

    // Program joins its value cells with a space between each pair, so an empty cell between two
    // values leaves two spaces.
    QTest::newRow("program joins its cells") << Rows{{"Program", "xPONENT", "", "MAGPIX"}}
                                             << QStringList{"Program#0:xPONENT  MAGPIX"} << QStringList{",,"};
    QTest::newRow("program alone") << Rows{{"Program"}} << QStringList{"Program#0:"} << QStringList{",,"};
    // Build, Operator and SN each keep an item and also set the version, operator or serial field;
    // with no value, the field stays empty.
    QTest::newRow("build sets the version") << Rows{{"Program"}, {"Build", "4.3.229.0"}}
                                            << QStringList{"Program#0:", "Build#0:4.3.229.0"}
                                            << QStringList{"4.3.229.0,,"};
    QTest::newRow("build alone") << Rows{{"Program"}, {"Build"}} << QStringList{"Program#0:", "Build#0:"}
                                 << QStringList{",,"};
    QTest::newRow("operator and serial") << Rows{{"Program"}, {"Operator", "waldo"}, {"SN", "FM3D1"}}
                                         << QStringList{"Program#0:", "Operator#0:waldo", "SN#0:FM3D1"}
                                         << QStringList{",waldo,FM3D1"};
    QTest::newRow("operator without a value") << Rows{{"Program"}, {"Operator"}}
                                              << QStringList{"Program#0:", "Operator#0:"} << QStringList{",,"};
    // A repeated key keeps every item, but the field takes the last value.
    QTest::newRow("last row wins")
        << Rows{{"Program"}, {"Operator", "a"}, {"Operator", "b"}}
        << QStringList{"Program#0:", "Operator#0:a", "Operator#0:b"} << QStringList{",b,"};
    // A table key splits its cells into two rows: cells at even positions after the key form the
    // first row, and cells at odd positions the second. So Name,P1,Type,96 reads as Name|Type,
    // then P1|96, and an odd count leaves the second row shorter.
    QTest::newRow("single-line table") << Rows{{"Program"}, {"ProtocolPlate", "Name", "P1", "Type", "96"}}
                                       << QStringList{"Program#0:", "ProtocolPlate#1:Name|Type|\\n|P1|96"}
                                       << QStringList{",,"};
    QTest::newRow("odd cell count table")
        << Rows{{"Program"}, {"ProtocolMicrosphere", "Map", "M1", "Type"}}
        << QStringList{"Program#0:", "ProtocolMicrosphere#1:Map|Type|\\n|M1"} << QStringList{",,"};
    // The key spelled ProtocolAnalysys is plain only when its sole value is Off. Otherwise, even
    // with no value, it is a table; the key spelled ProtocolAnalysis stays plain and keeps only
    // its first value.
    QTest::newRow("analysis off is plain") << Rows{{"Program"}, {"ProtocolAnalysys", "Off"}}
                                           << QStringList{"Program#0:", "ProtocolAnalysys#0:Off"}
                                           << QStringList{",,"};
    QTest::newRow("analysis on is a table") << Rows{{"Program"}, {"ProtocolAnalysys", "Mode", "A"}}
                                            << QStringList{"Program#0:", "ProtocolAnalysys#1:Mode|\\n|A"}
                                            << QStringList{",,"};
    QTest::newRow("analysis key alone is a table") << Rows{{"Program"}, {"ProtocolAnalysys"}}
                                                   << QStringList{"Program#0:", "ProtocolAnalysys#1:\\n"}
                                                   << QStringList{",,"};
    QTest::newRow("real analysis key is plain")
        << Rows{{"Program"}, {"ProtocolAnalysis", "Off"}, {"ProtocolAnalysis", "Mode", "A", "B"}}
        << QStringList{"Program#0:", "ProtocolAnalysis#0:Off", "ProtocolAnalysis#0:Mode"} << QStringList{",,"};
    QTest::newRow("text fields") << Rows{{"Program"}, {"ProtocolDescription", "baz"},
                                         {"BatchDescription", "one", "two"}}
                                 << QStringList{"Program#0:", "ProtocolDescription#2:baz", "BatchDescription#2:"}
                                 << QStringList{",,"};
    // CALInfo: takes every later header row into its own table. A Samples row after it becomes a
    // table row, not an item of its own.
    QTest::newRow("calinfo takes the rest")
        << Rows{{"Program"}, {"CALInfo:"}, {"Lot", "Exp"}, {"B1", "2024"}, {"B2"}, {"Samples", "96"}}
        << QStringList{"Program#0:", "CALInfo:#1:1|\\n|Lot|Exp|\\n|B1|2024|\\n|B2|\\n|Samples|96"}
        << QStringList{",,"};
    // Rows taken into such a table set no field, so an Operator row inside one leaves executedBy
    // empty.
    QTest::newRow("taken rows set no field")
        << Rows{{"Program"}, {"CALInfo:"}, {"Operator", "x"}}
        << QStringList{"Program#0:", "CALInfo:#1:1|\\n|Operator|x"} << QStringList{",,"};
    // A calibration results key starts a table with an Event|Result heading and takes the rows
    // below it, including the other calibration key and CALInfo:, ending with a row break.
    QTest::newRow("both calibration keys")
        << Rows{{"Program"},
                {"Most Recent Calibration and Verification Results:"},
                {"Last CAL1", "Passed"},
                {"Most Recent Calibration and Control Results:"},
                {"CALInfo:"},
                {"Lot", "Exp"}}
        << QStringList{"Program#0:", "Most Recent Calibration and Verification Results:#1:Event|Result|\\n|Last "
                                     "CAL1|Passed|\\n|Most Recent Calibration and Control Results:|\\n|CALInfo:|\\n|"
                                     "Lot|Exp|\\n"}
        << QStringList{",,"};
    QTest::newRow("control results key")
        << Rows{{"Program"}, {"Most Recent Calibration and Control Results:"}, {"Last VER1", "Passed"}}
        << QStringList{"Program#0:",
                       "Most Recent Calibration and Control Results:#1:Event|Result|\\n|Last VER1|Passed|\\n"}
        << QStringList{",,"};
    // AssayLotInfo: takes the next two rows as its table. The rows after those become a second
    // table item with an empty key.
    QTest::newRow("assay lots") << Rows{{"Program"}, {"AssayLotInfo:"}, {"Lot", "Exp"}, {"L1", "2025"},
                                       {"Std", "S1"}, {"Ctl", "C1"}}
                                << QStringList{"Program#0:", "AssayLotInfo:#1:Lot|Exp|\\n|L1|2025",
                                               "#1:\\n|Std|S1|\\n|Ctl|C1"}
                                << QStringList{",,"};
    // When AssayLotInfo: ends the block, its table holds only a row break and the empty-key item
    // holds nothing.
    QTest::newRow("assay lots at the end") << Rows{{"Program"}, {"AssayLotInfo:"}}
                                           << QStringList{"Program#0:", "AssayLotInfo:#1:\\n", "#1:"}
                                           << QStringList{",,"};
    // Samples keeps its count. Min Events becomes a separate item whose value joins the two cells
    // after it with a space, which leaves a trailing space when the second is missing.
    QTest::newRow("samples") << Rows{{"Program"}, {"Samples", "96", "Min Events", "100", "Per Bead"}}
                             << QStringList{"Program#0:", "Samples#0:96", "Min Events#0:100 Per Bead"}
                             << QStringList{",,"};
    QTest::newRow("samples with an empty count") << Rows{{"Program"}, {"Samples", "", "Min Events", "50"}}
                                                 << QStringList{"Program#0:", "Samples#0:", "Min Events#0:50 "}
                                                 << QStringList{",,"};
    QTest::newRow("samples alone") << Rows{{"Program"}, {"Samples"}}
                                   << QStringList{"Program#0:", "Samples#0:", "#0: "} << QStringList{",,"};
    // Other keys become plain items holding their first value only.
    QTest::newRow("other keys") << Rows{{"Program"}, {"Batch", "B-1", "ignored"}, {"ComputerName"}}
                                << QStringList{"Program#0:", "Batch#0:B-1", "ComputerName#0:"}
                                << QStringList{",,"};
}

void tst_XPonent::header()
{
    QFETCH(Rows, block);
    QFETCH(QStringList, items);
    QFETCH(QStringList, fields);
    const auto test = newTest();
    // The reader is built on empty bytes because processHeader takes its rows directly and writes
    // items and fields into the test.
    XPonentCsvReader reader{QByteArray()};
    reader.processHeader(block, *test);
    QCOMPARE(describe(test->dataFileHeader()), items);
    QCOMPARE(QStringList{test->instrumentVersion() + QLatin1Char(',') + test->executedBy() + QLatin1Char(',')
                         + test->serialNumber()},
             fields);
}

void tst_XPonent::headerDate_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QDateTime>("executedOn");
    QTest::addColumn<QString>("value");

    // Dates parse as month/day/year with a 12-hour time in a second cell, or as day/month/year
    // with a 24-hour time in one cell. Two-digit years, ISO text and free text leave executedOn
    // invalid.
    QTest::newRow("month first with AM/PM") << QStringList{"11/15/2021", "3:50 PM"}
                                            << QDateTime(QDate(2021, 11, 15), QTime(15, 50)) << "11/15/2021 3:50 PM";
    QTest::newRow("leading zeros") << QStringList{"05/17/2023", "6:42 PM"}
                                   << QDateTime(QDate(2023, 5, 17), QTime(18, 42)) << "05/17/2023 6:42 PM";
    QTest::newRow("morning") << QStringList{"1/2/2024", "12:05 AM"} << QDateTime(QDate(2024, 1, 2), QTime(0, 5))
                             << "1/2/2024 12:05 AM";
    QTest::newRow("day first, 24 hours") << QStringList{"15/11/2021 15:50"}
                                         << QDateTime(QDate(2021, 11, 15), QTime(15, 50)) << "15/11/2021 15:50";
    QTest::newRow("two-digit year") << QStringList{"11/15/21", "3:50 PM"} << QDateTime() << "11/15/21 3:50 PM";
    QTest::newRow("iso") << QStringList{"2021-11-15 15:50"} << QDateTime() << "2021-11-15 15:50";
    QTest::newRow("free text") << QStringList{"yesterday"} << QDateTime() << "yesterday";
}

void tst_XPonent::headerDate()
{
    QFETCH(QStringList, cells);
    QFETCH(QDateTime, executedOn);
    QFETCH(QString, value);
    const auto test = newTest();
    XPonentCsvReader reader{QByteArray()};
    // The date cells follow the Date key in one row. Whatever was parsed, the item after Program
    // keeps them joined by a space.
    reader.processHeader(Rows{{"Program"}, QStringList{"Date"} + cells}, *test);
    // Validity is compared first, since two invalid values need no further comparison.
    QCOMPARE(test->executedOn().isValid(), executedOn.isValid());
    if (executedOn.isValid())
        QCOMPARE(test->executedOn(), executedOn);
    QCOMPARE(describe(test->dataFileHeader()).value(1), QStringLiteral("Date#0:") + value);
}

void tst_XPonent::sections_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("probes");

    // Two analytes, IL-6 and TNF, between Sample and Total Events; each case appends its own well
    // rows.
    const QByteArray median("DataType:,Median\nLocation,Sample,IL-6,TNF,Total Events\n");

    // Standard1 makes A1 a standard and Unknown1 makes B1 an unknown. NaN reads as no value, and
    // the unlisted C1 reports status 0 while A1 reports 1. The Median section holds no Count, so
    // the count probe answers none.
    QTest::newRow("median")
        << PREFIX + median + "\"1(1,A1)\",Standard1,10.5,20,100\n\"2(1,B1)\",Unknown1,5,NaN,100\n"
        << QStringList{"analytes = IL-6,TNF", "original 1 = TNF", "plates = 1", "experiments = 1", "size 1 = 96",
                       "response 1 A1 0 = 10.5", "mfi 1 A1 1 = 20", "response 1 B1 1 = nan", "status 1 A1 = 1",
                       "status 1 C1 = 0", "count 1 A1 0 = none", "type 1 A1 = 0", "type 1 B1 = 2",
                       "curves 1 = @group 1 A1", "samplegroups 1 = @group 1 A1,@group 1 B1"};
    // The last header column is dropped as the event count whatever its name. Without Total
    // Events, TNF goes; with Total Events before IL-6, Total Events becomes the analyte and takes
    // IL-6's values.
    QTest::newRow("no total events column")
        << PREFIX + "DataType:,Median\nLocation,Sample,IL-6,TNF\nA1,S1,1,2\n"
        << QStringList{"analytes = IL-6", "response 1 A1 0 = 1"};
    QTest::newRow("total events too early")
        << PREFIX + "DataType:,Median\nLocation,Sample,Total Events,IL-6\nA1,S1,7,2\n"
        << QStringList{"analytes = Total Events", "response 1 A1 0 = 7"};
    // Equal names remain two analytes, each with its own values.
    QTest::newRow("duplicate analyte names stay apart")
        << PREFIX + "DataType:,Median\nLocation,Sample,IL-6,IL-6,Total Events\nA1,S1,1,2,9\n"
        << QStringList{"original 0 = IL-6", "original 1 = IL-6", "response 1 A1 1 = 2"};
    // Sections before Median are read too. Count values and the Units rows apply to the analytes
    // in column order.
    QTest::newRow("median after count and units")
        << PREFIX + "DataType:,Count\nLocation,Sample,IL-6,TNF\n\"1(1,A1)\",S1,30,40\n"
                    "DataType:,Units\nAnalyte:,IL-6,TNF\nBeadID:,12,34\nUnits:,pg/mL,ng/mL\n"
          + median + "\"1(1,A1)\",S1,1,2,50\n"
        << QStringList{"count 1 A1 0 = 30", "count 1 A1 1 = 40", "marker 1 = 34", "units 0 = pg/mL",
                       "response 1 A1 1 = 2"};
    // The number before the bracket is ignored, so "9(1,H12)" is still well H12. Replicate numbers
    // follow first appearance of a sample name, which makes U4 in H12 number 4.
    QTest::newRow("row-major and column-major locations")
        << PREFIX + median + "\"1(1,A1)\",U1,1,1\n\"2(1,A2)\",U2,2,2\n\"73(1,A10)\",U3,3,3\n\"9(1,H12)\",U4,4,4\n"
        << QStringList{"response 1 A10 0 = 3", "response 1 H12 1 = 4", "size 1 = 96", "replicate 1 H12 = 4"};
    // Gaps between wells and a Samples count of 2 leave the plate at 96 wells.
    QTest::newRow("holes and more wells than samples")
        << "Program,xPONENT\nSamples,2\nResults\n" + median + "A1,U1,1,1\nC3,U2,2,2\nH12,U3,3,3\n"
        << QStringList{"status 1 A1 = 1", "status 1 B1 = 0", "status 1 H12 = 1", "size 1 = 96"};
    // A row letter past H, or a column past 12, makes the plate 384 wells.
    QTest::newRow("row I makes 384 wells")
        << PREFIX + median + "A1,U1,1,1\nI1,U2,2,2\n" << QStringList{"size 1 = 384", "response 1 I1 0 = 2"};
    QTest::newRow("column 13 makes 384 wells")
        << PREFIX + median + "A13,U1,1,1\nA1,U2,2,2\n" << QStringList{"size 1 = 384", "response 1 A13 0 = 1"};
    // Group type follows the sample-name prefix and is case-sensitive. Standard and Background
    // give 0, QC and Control give 1 with or without a space, and anything else gives 2, including
    // the lower-case standard1.
    QTest::newRow("group types by prefix")
        << PREFIX + median
               + "A1,Standard1,1,1\nA2,Background0,1,1\nA3,QC1,1,1\nA4,Control 2,1,1\nA5,Quality Control,1,1\n"
                 "A6,Unknown7,1,1\nA7,standard1,1,1\n"
        << QStringList{"type 1 A1 = 0", "type 1 A2 = 0", "type 1 A3 = 1", "type 1 A4 = 1", "type 1 A5 = 1",
                       "type 1 A6 = 2", "type 1 A7 = 2"};
    // Wells sharing a sample name share a replicate number, numbered by the name's first
    // appearance.
    QTest::newRow("replicates by sample name")
        << PREFIX + median + "A1,Unknown1,1,1\nB1,Unknown2,2,2\nC1,Unknown1,3,3\n"
        << QStringList{"replicate 1 A1 = 1", "replicate 1 C1 = 1", "replicate 1 B1 = 2", "sample 1 A1 = Unknown1",
                       "sample 1 C1 = Unknown1", "sample 1 B1 = Unknown2"};
    // A second row for the same well replaces its values without starting a new replicate group.
    QTest::newRow("a well listed twice keeps its last values")
        << PREFIX + median + "A1,Unknown1,1,1\nB1,Unknown2,2,2\nA1,Unknown1,5,6\n"
        << QStringList{"response 1 A1 0 = 5", "mfi 1 A1 1 = 6", "replicate 1 A1 = 1", "replicate 1 B1 = 2",
                       "type 1 A1 = 2", "sample 1 A1 = Unknown1"};
    // Each plate number becomes its own plate and experiment, each with its own standards.
    QTest::newRow("two plates, two experiments")
        << PREFIX + median + "\"1(1,A1)\",Standard1,1,1\n\"2(2,A1)\",Standard1,2,2\n"
        << QStringList{"plates = 2", "experiments = 2", "response 1 A1 0 = 1", "response 2 A1 0 = 2",
                       "curves 1 = @group 1 A1", "curves 2 = @group 2 A1"};
    // Plates are ordered by number, not by where they appear. The plate 2 row listed first ends up
    // second, and later sections find wells by plate number.
    QTest::newRow("plate 2 before plate 1")
        << PREFIX + median + "\"1(2,A1)\",U2,2,2\n\"2(1,A1)\",U1,1,1\n"
               "DataType:,Count\nLocation,Sample,IL-6,TNF\n\"1(1,A1)\",U1,10,11\n\"2(2,A1)\",U2,20,21\n"
               "DataType:,Dilution Factor\nLocation,Sample,Dilution Factor\n\"1(1,A1)\",U1,3\n\"2(2,A1)\",U2,5\n"
        << QStringList{"plates = 2", "response 1 A1 0 = 2", "count 1 A1 0 = 20", "count 1 A1 1 = 21",
                       "dilution 1 A1 0 = 5", "response 2 A1 0 = 1", "count 2 A1 0 = 10", "dilution 2 A1 1 = 3"};
    // Plate numbers with a gap are packed, so plates 1 and 3 become the first and second. Rows for
    // the absent plate 2 are skipped, and a well without a dilution row keeps a factor of 1.
    QTest::newRow("plates 1 and 3")
        << PREFIX + median + "\"1(1,A1)\",U1,1,1\n\"2(3,A1)\",U3,3,3\n"
               "DataType:,Count\nLocation,Sample,IL-6,TNF\n\"1(1,A1)\",U1,10,11\n\"2(2,A1)\",U2,20,21\n"
               "\"3(3,A1)\",U3,30,31\n"
               "DataType:,Dilution Factor\nLocation,Sample,Dilution Factor\n\"2(2,A1)\",U3,4\n\"3(3,A1)\",U3,6\n"
        << QStringList{"plates = 2", "experiments = 2", "count 1 A1 0 = 10", "count 2 A1 0 = 30",
                       "dilution 2 A1 0 = 6", "dilution 1 A1 0 = 1"};
    // A Count row for a plate that does not exist is skipped while the rest of the section still
    // applies; plate 2 had no Count row, so its probe answers none.
    QTest::newRow("count for plate 3 of two skipped")
        << PREFIX + median + "\"1(1,A1)\",U1,1,1\n\"2(2,A1)\",U2,2,2\n"
               "DataType:,Count\nLocation,Sample\n\"3(3,A1)\",U3,30,31\n\"1(1,A1)\",U1,10,11\n"
        << QStringList{"count 1 A1 0 = 10", "count 2 A1 0 = none"};
    // Cells that a short row lacks hold no number: absent, not 0.
    QTest::newRow("short rows read as empty cells")
        << PREFIX + median + "A1,S1,5\nB1,S2,6,,\n"
               "DataType:,Count\nLocation,Sample\nA1,S1,7\nB1,S2\n"
        << QStringList{"response 1 A1 0 = 5", "response 1 A1 1 = nan", "mfi 1 A1 1 = nan", "response 1 B1 1 = nan",
                       "count 1 A1 0 = 7", "count 1 A1 1 = nan", "count 1 B1 0 = nan", "status 1 B1 = 1"};
    // Only plain numbers become values. Empty cells, NaN, "< 0.105", N/A and free text all read as
    // no value.
    QTest::newRow("cell values")
        << PREFIX
               + "DataType:,Median\nLocation,Sample,a,b,c,d,e,f,g,Total Events\n"
                 "A1,S1,12345.67891,-3.5,NaN,,< 0.105,N/A,free text,9\n"
        << QStringList{"response 1 A1 0 = 12345.67891", "response 1 A1 1 = -3.5", "response 1 A1 2 = nan",
                       "response 1 A1 3 = nan", "response 1 A1 4 = nan", "response 1 A1 5 = nan",
                       "response 1 A1 6 = nan"};
    // Expected concentrations reach wells by sample name, so every Standard1 well gets 100. A cell
    // that is not a number gives 0 rather than NaN; extra cells and unmatched names are ignored.
    // Unknown wells and analytes missing from a short row stay at 0.
    QTest::newRow("expected concentrations")
        << PREFIX + median + "A1,Standard1,1,1\nB1,Standard1,1,1\nC1,Control1,1,1\nD1,Unknown1,1,1\n"
               "DataType:,Standard Expected Concentration\nSample,IL-6,TNF\nStandard1,100,abc,999\nNobody,5,5\n"
               "DataType:,Control Expected Concentration\nSample,IL-6,TNF\nControl1,7.5\n"
        << QStringList{"expected 1 A1 0 = 100", "expected 1 B1 0 = 100", "expected 1 A1 1 = 0",
                       "expected 1 C1 0 = 7.5", "expected 1 D1 0 = 0"};
    // A bead ID that is not a number gives marker 0, and an empty Units cell gives empty units.
    // Extra cells and unknown row labels are passed over.
    QTest::newRow("units and bead numbers")
        << PREFIX + median + "A1,S1,1,1\n"
               "DataType:,Units\nAnalyte:,IL-6,TNF\nBeadID:,12,abc\nUnits:,,ng/mL,extra\nOther:,x,y\n"
        << QStringList{"marker 0 = 12", "marker 1 = 0", "units 0 = ", "units 1 = ng/mL"};
    // New analytes start with "pg/mL".
    QTest::newRow("units for the first analyte only")
        << PREFIX + median + "A1,S1,1,1\nDataType:,Units\nAnalyte:,IL-6\nUnits:,ng/mL\nUnits:\n"
        << QStringList{"units 0 = ng/mL", "units 1 = pg/mL"};
    // A dilution row reaches every well of the sample it names, so B1 gets A1's factor through
    // Unknown1. A row without a factor leaves 1, and a repeated heading row is not read as data.
    QTest::newRow("dilution factors")
        << PREFIX + median + "A1,Unknown1,1,1\nB1,Unknown1,1,1\nC1,Unknown2,1,1\n"
               "DataType:,Dilution Factor\nLocation,Sample,Dilution Factor\n\"1(1,A1)\",Unknown1,2\n"
               "\"3(1,C1)\",Unknown2\n\"Location\",\"Sample\",\"1\"\n"
        << QStringList{"dilution 1 A1 0 = 2", "dilution 1 B1 1 = 2", "dilution 1 C1 0 = 1"};
    // Averaged and summary sections are skipped without failing, even with unreadable locations,
    // and the section after them is still read.
    QTest::newRow("averaged sections are passed over")
        << PREFIX + median + "A1,S1,1,1\n"
               "DataType:,Avg Net MFI\nSample,IL-6,TNF\nS1,5,5\n"
               "DataType:,%CV Replicates\nLocation,Sample,IL-6,TNF,Total Events\nfoo,S1,1,1,1\n"
               "DataType:,Result\nPlate,Location,Sample,IL-6\n1,A1,S1,3\n"
               "DataType:,Warnings/Errors\nLocation,Status,Message\n\"1,A1\",Warning,x\n"
               "DataType:,Count\nLocation,Sample\nA1,S1,8,9\n"
        << QStringList{"response 1 A1 0 = 1", "count 1 A1 1 = 9"};
    // Fully quoted cells, CRLF ends and a space inside a quoted sample name all read as plain
    // text.
    QTest::newRow("fully quoted crlf")
        << QByteArray("\"Program\",\"xPONENT\"\r\n\"Results\"\r\n\"DataType:\",\"Median\"\r\n"
                      "\"Location\",\"Sample\",\"IL-6\",\"Total Events\"\r\n\"1(1,A1)\",\"S 1\",\"4.5\",\"9\"\r\n")
        << QStringList{"analytes = IL-6", "response 1 A1 0 = 4.5", "sample 1 A1 = S 1"};
    // Trailing commas on every row, and an all-empty row before the sections, change nothing.
    QTest::newRow("trailing commas on every row")
        << QByteArray("Program,xPONENT,,,,\nResults,,,,,\n,,,,,\nDataType:,Median,,,,\n"
                      "Location,Sample,IL-6,TNF,Total Events,\nA1,S1,1,2,3,\n")
        << QStringList{"analytes = IL-6,TNF", "response 1 A1 1 = 2"};
    QTest::newRow("byte-order mark")
        << "\xEF\xBB\xBF" + PREFIX + median + "A1,S1,1,2\n" << QStringList{"analytes = IL-6,TNF"};
    QTest::newRow("cr cr lf line ends")
        << QByteArray("Program,xPONENT\r\r\nResults\r\r\nDataType:,Median\r\r\nLocation,Sample,IL-6,Total "
                      "Events\r\r\nA1,S1,3,1\r\r\n")
        << QStringList{"analytes = IL-6", "response 1 A1 0 = 3"};
    // A quoted cell may span a line break, and an empty quoted row counts as blank; neither ends
    // the header block early.
    QTest::newRow("quoted line break and empty quoted line")
        << QByteArray("Program,xPONENT\r\nBatchDescription,\"two\r\nlines\"\r\n\"\"\r\nResults\r\n") + median
               + "A1,S1,1,2\n"
        << QStringList{"analytes = IL-6,TNF", "response 1 A1 1 = 2"};
    // Checksum rows are skipped wherever they appear, and rows after them still belong to the
    // current section.
    QTest::newRow("checksum rows anywhere")
        << PREFIX + median + "A1,S1,1,2\n-- CRC --\nCRC32: 1A2B\nB1,S2,3,4\nCRC32:FFFF,,\n"
        << QStringList{"response 1 B1 1 = 4", "plates = 1"};
    // Without a Results row, loading still succeeds and the Median's analytes are still found.
    QTest::newRow("no results row: all rows are header")
        << "Program,xPONENT\n" + median + "A1,S1,1,2\n" << QStringList{"analytes = IL-6,TNF"};
}

void tst_XPonent::sections()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, probes);
    const auto test = newTest();
    XPonentCsvReader reader(text);
    QVERIFY(reader.load(*test));
    for (const QString &line : std::as_const(probes)) {
        // Each line reads "probe = expected" and is split on the first " = "; the expected part
        // may be a comma list.
        const QString what = line.section(QStringLiteral(" = "), 0, 0);
        QString expected = line.section(QStringLiteral(" = "), 1);
        // "@probe" stands for what another probe gives.
        if (expected.contains(QLatin1Char('@'))) {
            QStringList resolved;
            for (const QString &part : expected.split(QLatin1Char(',')))
                resolved << (part.startsWith(QLatin1Char('@')) ? probe(*test, part.mid(1)) : part);
            expected = resolved.join(QLatin1Char(','));
        }
        // The probe text appears on both sides, so a failing comparison shows which probe
        // differed.
        QCOMPARE(QString(what + QStringLiteral(" = ") + probe(*test, what)),
                 QString(what + QStringLiteral(" = ") + expected));
    }
}

void tst_XPonent::badInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("warning");

    // A Median section with one analyte; each failing case breaks one thing.
    const QByteArray median("DataType:,Median\nLocation,Sample,IL-6,Total Events\n");
    // Cases that fail inside a section print this warning. The test declares it so that QTest does
    // not report it as unexpected output.
    const QString medianFailed = QStringLiteral("Failed parsing Median data");
    // If Program is not the very first row, the file is refused without any section warning.
    QTest::newRow("no program row") << QByteArray("Build,1\nResults\n") + median + "A1,S1,1,1\n" << QString();
    QTest::newRow("first row not program")
        << QByteArray("Batch,1\nProgram,xPONENT\nResults\n") + median + "A1,S1,1,1\n" << QString();
    // A column heading with only Location and Sample is refused, as is a Median heading followed
    // directly by another section.
    QTest::newRow("two-cell median header")
        << PREFIX + "DataType:,Median\nLocation,Sample\nA1,S1\n" << medianFailed;
    QTest::newRow("median header only then a section")
        << PREFIX + "DataType:,Median\nDataType:,Count\nLocation,Sample\n" << medianFailed;
    QTest::newRow("bad row letter") << PREFIX + median + "\"1(1,Z9)\",S1,1,1\n" << medianFailed;
    QTest::newRow("one part in brackets") << PREFIX + median + "x(A1),S1,1,1\n" << medianFailed;
    QTest::newRow("no location") << PREFIX + median + "foo,S1,1,1\n" << medianFailed;
    QTest::newRow("plate zero in median") << PREFIX + median + "\"1(0,A1)\",S1,1,1\n" << medianFailed;
    // A data row holding only a location is refused, although short data rows are otherwise
    // accepted.
    QTest::newRow("one-cell median row") << PREFIX + median + "A1\n" << medianFailed;
    QTest::newRow("column 25 in median") << PREFIX + median + "A25,S1,1,1\n" << medianFailed;
    QTest::newRow("column 0 in median") << PREFIX + median + "A0,S1,1,1\n" << medianFailed;
    QTest::newRow("column 99 in median") << PREFIX + median + "\"1(1,A99)\",S1,1,1\n" << medianFailed;
    QTest::newRow("count at plate 0")
        << PREFIX + median + "A1,S1,1,1\nDataType:,Count\nLocation,Sample\n\"1(0,A1)\",S1,1\n"
        << QStringLiteral("Failed parsing Count data");
    QTest::newRow("column 25 in count")
        << PREFIX + median + "A1,S1,1,1\nDataType:,Count\nLocation,Sample\nA25,S1,1\n"
        << QStringLiteral("Failed parsing Count data");
    QTest::newRow("one-cell units header")
        << PREFIX + median + "A1,S1,1,1\nDataType:,Units\nAnalyte:\nUnits:,pg/mL\n"
        << QStringLiteral("Failed parsing Units data");
    QTest::newRow("one-cell dilution row")
        << PREFIX + median + "A1,S1,1,1\nDataType:,Dilution Factor\nLocation,Sample,Dilution Factor\n\"1(1,A1)\",,\n"
        << QStringLiteral("Failed parsing Dilution Factor data");
    // Exports without a Median section, without Median rows or without analytes are refused with
    // no section warning, as are empty, blank and binary input.
    QTest::newRow("no median") << PREFIX + "DataType:,Count\nLocation,Sample\nA1,S1,1\n" << QString();
    QTest::newRow("median without rows") << PREFIX + median << QString();
    QTest::newRow("median without analytes")
        << PREFIX + "DataType:,Median\nLocation,Sample,Total Events\nA1,S1,1\n" << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n,,,\n") << QString();
    // A fixed 4096-byte pattern that is the same on every run.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919 + 13) % 256));
    QTest::newRow("binary garbage") << garbage << QString();
    // An opening quote that never closes turns the rest of the file into one cell, so no section
    // heading is ever found.
    QTest::newRow("unclosed quote swallows the rest")
        << PREFIX + "\"DataType:,Median\nLocation,Sample,IL-6\nA1,S1,1\n" << QString();
}

void tst_XPonent::badInput()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, warning);
    // ignoreMessage also requires the message to appear, so a case that skips its section warning
    // fails.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QString error;
    QString details;
    // Passing a null pointer for the warnings leaves them unread; only the error and the details
    // matter here.
    QVERIFY(import(text, QStringLiteral("bad.csv"), &error, nullptr, &details).isNull());
    // The CSV path leaves the error as it was: the shell shows its general
    // message, with the reason in its details.
    QCOMPARE(error, QString());
    QVERIFY(!details.isEmpty());
}

void tst_XPonent::itemCaps_data()
{
    QTest::addColumn<int>("analytes");
    QTest::addColumn<int>("plates");
    QTest::addColumn<bool>("loads");

    // The cap applies separately to analytes and to plates, and one item over it refuses the file.
    QTest::newRow("analytes at the cap") << MAX_ITEMS_PER_MANAGER << 1 << true;
    QTest::newRow("analytes above the cap") << MAX_ITEMS_PER_MANAGER + 1 << 1 << false;
    QTest::newRow("plates at the cap") << 1 << MAX_ITEMS_PER_MANAGER << true;
    QTest::newRow("plates above the cap") << 1 << MAX_ITEMS_PER_MANAGER + 1 << false;
}

void tst_XPonent::itemCaps()
{
    QFETCH(int, analytes);
    QFETCH(int, plates);
    QFETCH(bool, loads);
    // Every plate row carries a single value cell, so all analytes after the first are short-row
    // gaps.
    QByteArray text = PREFIX + "DataType:,Median\nLocation,Sample";
    for (int a = 0; a < analytes; ++a)
        text += ",A" + QByteArray::number(a);
    text += ",Total Events\n";
    // Plate p gets its well A1. With up to the cap in plates, each plate also makes one
    // experiment.
    for (int p = 1; p <= plates; ++p)
        text += "\"1(" + QByteArray::number(p) + ",A1)\",S,1\n";
    if (!loads)
        QTest::ignoreMessage(QtWarningMsg, "Failed parsing Median data");
    const auto test = newTest();
    XPonentCsvReader reader(text);
    QCOMPARE(reader.load(*test), loads);
    if (loads) {
        QCOMPARE(test->analyteList()->size(), analytes);
        QCOMPARE(test->plateList()->size(), plates);
        QCOMPARE(test->experimentList()->size(), plates);
    }
}

// A local file above the cap is refused before a byte is read.
void tst_XPonent::oversizedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(PREFIX) == PREFIX.size());
    // resize extends the file to 257 MiB, which is 269,484,032 bytes: one MiB past the
    // 268,435,456-byte cap that the details name.
    QVERIFY(file.resize(257LL * 1024 * 1024));
    file.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing .*big\\.csv")));
    // Unlike import, this sets no security policy and points the factory at the real path on disk.
    LuminexFactory factory;
    factory.setInstrumentConfigurationFile(m_environment.instrumentSettings());
    factory.setUserConfigurationFile(m_environment.userSettings());
    factory.extractResults(QUrl::fromLocalFile(path));
    QVERIFY(factory.result().isNull());
    // As with the other refusals, lastError stays empty and the reason goes into the details.
    QCOMPARE(factory.lastError(), QString());
    QCOMPARE(factory.lastErrorDetails(),
             QStringLiteral("The file has 269484032 bytes; an input file may have at most 268435456."));
}

void tst_XPonent::refusedEarly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // How far the reader may have read when it refused: the bytes decoded
    // in chunks of 64 KiB up to the row that passed the bound.
    QTest::addColumn<qint64>("readAtMost");

    constexpr qint64 CHUNK = 64 * 1024;
    // The Median, Net MFI and Count sections again and again, each with its
    // "DataType:" row: 12 lines a pass.
    QByteArray repeated = PREFIX;
    for (int pass = 0; pass < 1852; ++pass) {
        for (const char *section : {"Median", "Net MFI", "Count"}) {
            repeated += QByteArray("DataType:,") + section + "\nLocation,Sample,IL-6,Total Events\n"
                + "\"1(1,A1)\",Standard1,5,100\n\"2(1,B1)\",Unknown1,7,100\n";
        }
    }
    QTest::newRow("median, net mfi and count sections 1,852 times")
        << repeated
        << QStringLiteral("Line 15: a second \"Median\" section (the first is on line 3); an export has one of each, "
                          "and which of them counts would be a guess.")
        << CHUNK;

    // One Median section, then sections the reader passes over: 3 lines each.
    QByteArray sections = PREFIX + "DataType:,Median\nLocation,Sample,IL-6,Total Events\nA1,S1,1,1\n";
    for (int i = 0; i < 20000; ++i)
        sections += "DataType:,Net MFI\nLocation,Sample,IL-6\nA1,S1,1\n";
    QTest::newRow("20,000 sections")
        << sections
        << QStringLiteral("Line 771: more than 256 sections (\"DataType:\" rows); an export has a few dozen.") << CHUNK;

    // Rows of two cells above "Results": the 50,001st passes 100,000 cells.
    QByteArray cells("Program,xPONENT\n");
    // Each "KeyN,Value" line is 11 bytes and holds 2 cells, as does the Program line. After line N
    // there are 2N cells, first above 100,000 at N = 50,001, which is also why the read bound is
    // 50,001 lines of 11 bytes plus one chunk.
    for (int i = 0; i < 200000; ++i)
        cells += "Key" + QByteArray::number(i % 10) + ",Value\n";
    cells += "Results\n";
    QTest::newRow("header of 400,002 cells")
        << cells
        << QStringLiteral("Line 50001: the rows above \"Results\" (the run's details) hold more than 100000 cells; "
                          "an export's hold a few hundred.")
        << 50001 * 11 + CHUNK;

    // Header items of a full cell each: the 17th passes 16 Mi characters.
    QByteArray characters("Program,xPONENT\n");
    // Every item line carries a cell of the full length allowed. The read bound allows the
    // seventeen lines up to the refusal, each item.size() bytes, plus one chunk of read-ahead.
    const QByteArray item = "BatchDescription," + QByteArray(XPonentCsvReader::MAX_CELL_LENGTH, 'x') + '\n';
    for (int i = 0; i < 20; ++i)
        characters += item;
    QTest::newRow("header of 20 Mi characters")
        << characters
        << QStringLiteral("Line 17: the rows above \"Results\" (the run's details) hold more than 16777216 "
                          "characters.")
        << 17 * item.size() + CHUNK;

    QTest::newRow("no well location")
        << PREFIX + "DataType:,Median\nLocation,Sample,IL-6,Total Events\nA1,S1,1,1\nfoo,S2,1,1\n"
        << QStringLiteral("Median section, line 6: \"foo\" is no well location (a well A1 to P24, alone or as in "
                          "\"1(1,A1)\" with a plate number from 1).")
        << CHUNK;

    // UTF-16 without a byte-order mark cannot be told from other bytes.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    QTest::newRow("utf-16 without a byte-order mark")
        << QByteArray(utf16.encode(QString::fromLatin1(PREFIX + "DataType:,Median\nLocation,Sample,IL-6\nA1,S1,1\n")))
        << QStringLiteral("The file does not start with the \"Program\" row of an xPONENT export. It holds NUL "
                          "bytes: it may be UTF-16 or UTF-32 text without a byte-order mark, which cannot be told "
                          "apart from other text. Save it as UTF-8, or as Unicode with a byte-order mark.")
        << CHUNK;
}

// A file that passes a bound is refused as soon as the bound is passed, not
// after it was read whole, and the refusal names the bound and the line.
void tst_XPonent::refusedEarly()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QFETCH(qint64, readAtMost);
    // Only the bad-location case prints the section warning, and it is declared before each of the
    // two loads because each one prints it.
    if (reason.startsWith(QLatin1String("Median section")))
        QTest::ignoreMessage(QtWarningMsg, "Failed parsing Median data");
    const auto test = newTest();
    XPonentCsvReader reader(text);
    QVERIFY(!reader.load(*test));
    QCOMPARE(reader.refusalReason(), reason);
    // bytesRead shows the reader stopped near the bound instead of decoding the whole file; on
    // failure the message gives both counts.
    QVERIFY2(reader.bytesRead() <= readAtMost,
             qPrintable(QStringLiteral("%1 of %2 bytes read").arg(reader.bytesRead()).arg(text.size())));

    // The importer shows the general message with the reason as its details.
    if (reason.startsWith(QLatin1String("Median section")))
        QTest::ignoreMessage(QtWarningMsg, "Failed parsing Median data");
    QString error;
    QString details;
    // Through the factory, the same bytes give a null test, an empty error and the reason as the
    // details.
    QVERIFY(import(text, QStringLiteral("refused.csv"), &error, nullptr, &details).isNull());
    QCOMPARE(error, QString());
    QCOMPARE(details, reason);
}

// A cell or a row above the reader's limits is cut where it is read, with a
// warning that says where; the file opens.
void tst_XPonent::overlongCellsAndRows()
{
    // A ProtocolPlate row ten cells wider than MAX_ROW_CELLS.
    QByteArray wide = "ProtocolPlate";
    for (int i = 0; i < XPonentCsvReader::MAX_ROW_CELLS + 10; ++i)
        wide += ",c";
    const QByteArray text = "Program,xPONENT\nBatchDescription,"
        + QByteArray(XPonentCsvReader::MAX_CELL_LENGTH + 5000, 'd') + '\n' + wide
        + "\nResults\nDataType:,Median\nLocation,Sample,IL-6,Total Events\nA1,S1,1,1\n";
    QStringList warnings;
    QString details;
    const QSharedPointer<CTest> test = import(text, QStringLiteral("long.csv"), nullptr, &warnings, &details);
    QVERIFY2(test, qPrintable(details));
    // The filter picks the cut warning out of any others; exactly one summary line is expected,
    // not one per cut row.
    QCOMPARE(warnings.filter(QStringLiteral("was cut there")),
             QStringList{QStringLiteral("Line 2: a row of more than 65536 cells, or a cell of more than 1048576 "
                                        "characters, was cut there; rows cut: 2.")});
    // The data sections after the cut rows are still read.
    QCOMPARE(probe(*test, QStringLiteral("response 1 A1 0")), QStringLiteral("1"));
}

void tst_XPonent::cancelledImport_data()
{
    QTest::addColumn<bool>("whileReading");
    QTest::newRow("cancelled-before-the-import-starts") << false;
    QTest::newRow("cancelled-as-it-reads-the-file") << true;
}

// Cancel stops the import, also one not yet started (the flag is never
// cleared): pressed as the importer is handed the file, it is followed by
// at most a twentieth of the CPU time of the whole import (the row under
// way, letting go of what was read), and nothing is delivered: no test, no
// error to show. Counted in the import thread's CPU time, which a busy
// machine does not stretch; the wall-clock figure is the benchmarks'.
void tst_XPonent::cancelledImport()
{
    QFETCH(bool, whileReading);
    // Two hundred passes over the same 384 wells make a long file that still opens as a single
    // plate, so the import lasts long enough to be cancelled partway.
    const QByteArray bytes = longExport(LONG_EXPORT_PASSES);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/long.csv"));
    // cancelImport builds its own factory through this callable, with both configuration files
    // set; the bytes and URL are passed to cancelImport directly.
    const auto make = [this]() {
        auto factory = std::make_unique<LuminexFactory>();
        factory->setInstrumentConfigurationFile(m_environment.instrumentSettings());
        factory->setUserConfigurationFile(m_environment.userSettings());
        return std::unique_ptr<ResultsFactory>(std::move(factory));
    };
    const TestSupport::CancelledImport outcome = TestSupport::cancelImport(make, url, bytes, whileReading);
    // readStarted shows which moment was hit: reading has begun only in the case that cancels
    // while reading.
    QCOMPARE(outcome.readStarted, whileReading);
    QVERIFY2(outcome.cpuAfterCancelUs * 20 <= outcome.wholeCpuUs,
             qPrintable(QStringLiteral("%1 us of %2 after Cancel").arg(outcome.cpuAfterCancelUs).arg(outcome.wholeCpuUs)));
    QVERIFY(outcome.wasCancelled);
    QVERIFY(!outcome.delivered);
    QCOMPARE(outcome.lastError, QString());

    // Left alone, the same file opens: Cancel is what kept its test back.
    if (whileReading) {
        // Without a cancel, the same bytes import normally, so the file itself was never the
        // reason nothing was delivered.
        const QSharedPointer<CTest> test = import(bytes, QStringLiteral("long.csv"));
        QVERIFY(test);
        QCOMPARE(test->plateList()->size(), 1);
        QCOMPARE(test->plateList()->at(0)->numWells(), 384);
        QCOMPARE(test->analyteList()->size(), 10);
    }
}

void tst_XPonent::longCellsAndRows_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cells");
    // The reader keeps a row as its cell count, then each cell's length and
    // text; a count takes one more character from 32,768 on.
    QTest::newRow("cell of 32,767 characters") << 32767 << 1;
    QTest::newRow("cell of 32,768 characters") << 32768 << 1;
    QTest::newRow("cell of 100,000 characters") << 100000 << 1;
    QTest::newRow("row of 40,000 cells") << 3 << 40000;
}

// Long cells and long rows come out of the reader as they went in: a
// single-line table row of the header block lists every cell (each as the
// header keeps it, cut to its bound), and the short cell after a long one
// is read whole.
void tst_XPonent::longCellsAndRows()
{
    QFETCH(int, length);
    QFETCH(int, cells);
    QStringList row;
    for (int c = 0; c < cells; ++c) {
        QString cell;
        // Every third character is the micro sign, two bytes in UTF-8, so byte and character
        // counts differ. The other characters are letters shifted by the cell index, so
        // neighbouring cells differ.
        for (int i = 0; i < length; ++i)
            cell += QChar(i % 3 == 0 ? u'\u00b5' : char16_t(u'a' + (c + i) % 26));
        row << cell;
    }
    // With one long cell plus "end", the table has one name and one value; with 40,000 cells plus
    // "end", it has 20,001 names and 20,000 values.
    row << QStringLiteral("end");
    QStringList names;
    QStringList values;
    for (int c = 0; c < row.size(); ++c)
        (c % 2 == 0 ? names : values) << OutsideText::writableText(row.at(c));
    const QByteArray text = "Program,xPONENT\nProtocolPlate," + row.join(QLatin1Char(',')).toUtf8()
        + "\nResults\nDataType:,Median\nLocation,Sample,IL-6,Total Events\nA1,S1,1,1\n";
    const QSharedPointer<CTest> test = import(text);
    QVERIFY(test);
    const QList<InfoItem> items = test->dataFileHeader();
    // The header holds the Program item and the ProtocolPlate table, and nothing more.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1).key(), QStringLiteral("ProtocolPlate"));
    QCOMPARE(items.at(1).values(), names + QStringList{QStringLiteral("\n")} + values);
}

void tst_XPonent::factoryOpensCsv()
{
    const QByteArray text = PREFIX + "DataType:,Median\nLocation,Sample,IL-6,Total Events\nA1,S1,1,1\n";
    QString error;
    // An upper-case .CSV extension still reaches the CSV reader.
    const auto test = import(text, QStringLiteral("DATA.CSV"), &error);
    QVERIFY(test);
    QCOMPARE(error, QString());
    // The test has no name or file URL of its own yet; the path it came from is kept as a local
    // path string.
    QCOMPARE(test->name(), QString());
    QCOMPARE(test->fileName(), QUrl());
    QCOMPARE(test->dataFilePath(), QStringLiteral("/virtual/DATA.CSV"));
    QCOMPARE(test->dataSourceName(), QStringLiteral("Luminex"));
    // Imported results label their response MFI, and an MFI probe gives the Median value.
    QCOMPARE(test->responseLabel(), QStringLiteral("MFI"));
    QCOMPARE(test->analysisVersion(), QStringLiteral("Quorin 9.8.7"));
    QCOMPARE(probe(*test, QStringLiteral("mfi 1 A1 0")), QStringLiteral("1"));

    // A factory with no configuration, given an empty URL, yields no result and does not count as
    // cancelled.
    LuminexFactory factory;
    factory.extractResults(QUrl());
    QVERIFY(factory.result().isNull());
    QVERIFY(!factory.wasCancelled());
}

void tst_XPonent::factoryRefusesSpreadsheets()
{
    // Spreadsheets go to the Bio-Plex reader, which refuses these bytes.
    for (const QString &name : {QStringLiteral("book.xls"), QStringLiteral("book.XLSX")}) {
        QString error;
        // These bytes are not a spreadsheet, so the spreadsheet reader's wrong-format message
        // comes back as the error, for lower- and upper-case extensions alike.
        QVERIFY(import(QByteArray("PK"), name, &error).isNull());
        QCOMPARE(error, BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG);
    }
    QString error;
    // Any other extension gives no result and no error text, even for bytes that begin like a
    // valid export.
    QVERIFY(import(PREFIX, QStringLiteral("notes.txt"), &error).isNull());
    QCOMPARE(error, QString());
}

// Files checked against what tools/xponent_expected.py read from them with
// Python's csv module.
void tst_XPonent::exportFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<QString>("copy");

    // expected.json maps each fixture name to the values expected from it.
    QFile json(TestSupport::testDataPath(QStringLiteral("/xponent/expected.json")));
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject all = QJsonDocument::fromJson(json.readAll()).object();
    QVERIFY(!all.isEmpty());
    // Each export also as a user may have saved it again: the same test.
    const QStringList copies{QString(), QStringLiteral("cr-only"), QStringLiteral("mixed line ends"),
                             QStringLiteral("utf-16le"), QStringLiteral("utf-16be"), QStringLiteral("utf-8 bom")};
    for (auto it = all.begin(); it != all.end(); ++it) {
        // A fixture that already starts with a byte-order mark would come back unchanged as a
        // "utf-8 bom" copy. That would fail the check in exportFiles that a copy differs from its
        // original, so the pair is left out.
        const bool marked = fixture(it.key()).startsWith("\xEF\xBB\xBF");
        for (const QString &copy : copies) {
            if (marked && copy == QLatin1String("utf-8 bom"))
                continue;
            // Row names are the fixture name, followed by the copy kind for copies.
            QTest::newRow(qPrintable(copy.isEmpty() ? it.key() : it.key() + QStringLiteral(" as ") + copy))
                << it.key() << it.value().toObject() << copy;
        }
    }
}

void tst_XPonent::exportFiles()
{
    QFETCH(QString, file);
    QFETCH(QJsonObject, expected);
    QFETCH(QString, copy);
    const QByteArray original = fixture(file);
    QVERIFY(!original.isEmpty());
    const QByteArray bytes = savedAgain(original, copy);
    // Each copy kind must change the bytes; otherwise the case would only repeat the baseline.
    QVERIFY(copy.isEmpty() || bytes != original);
    const auto test = newTest();
    XPonentCsvReader reader(bytes);
    QVERIFY2(reader.load(*test), qPrintable(reader.refusalReason()));
    // One line per Median or Count cell without a number and per Count or
    // Dilution Factor row of a missing plate; the footer as zlib reads it.
    QCOMPARE(reader.warnings().size(), expected.value(QStringLiteral("absent")).toInt()
                                           + expected.value(QStringLiteral("skipped")).toInt());
    const QString crc = expected.value(QStringLiteral("crc")).toString();
    // The footer value fits only the bytes as exported, so it is checked on the unchanged file
    // alone; copies are covered by the checksum cases.
    if (copy.isEmpty()) {
        QCOMPARE(int(XPonentChecksum::check(bytes)),
                 int(crc == QLatin1String("matches")   ? XPonentChecksum::Matches
                     : crc == QLatin1String("missing") ? XPonentChecksum::Missing
                                                       : XPonentChecksum::Differs));
    }

    const QJsonObject run = expected.value(QStringLiteral("run")).toObject();
    // The Build, Operator and SN header values become the version, operator and serial fields.
    QCOMPARE(test->instrumentVersion(), run.value(QStringLiteral("Build")).toString());
    QCOMPARE(test->executedBy(), run.value(QStringLiteral("Operator")).toString());
    QCOMPARE(test->serialNumber(), run.value(QStringLiteral("SN")).toString());
    // The Date item is compared as raw text, found by its key.
    QString dateItem;
    for (const InfoItem &item : test->dataFileHeader()) {
        if (item.key() == QLatin1String("Date"))
            dateItem = item.value();
    }
    QCOMPARE(dateItem, run.value(QStringLiteral("Date")).toString());

    QStringList analytes;
    for (const QJsonValue &name : expected.value(QStringLiteral("analytes")).toArray())
        analytes << name.toString();
    QCOMPARE(QStringList(test->analyteList()->currentNames()), analytes);
    QCOMPARE(test->plateList()->size(), expected.value(QStringLiteral("plates")).toInt());
    // Each plate makes exactly one experiment.
    QCOMPARE(test->experimentList()->size(), test->plateList()->size());

    const QJsonArray units = expected.value(QStringLiteral("units")).toArray();
    const QJsonArray markers = expected.value(QStringLiteral("markers")).toArray();
    for (int k = 0; k < analytes.size(); ++k) {
        QCOMPARE(test->analyteList()->at(k)->units(), units.at(k).toString());
        // A null marker in the JSON means there is no bead number to compare for that analyte.
        if (!markers.at(k).isNull())
            QCOMPARE(test->analyteList()->at(k)->markerNumber(), markers.at(k).toInt());
    }

    // Values as Python's repr wrote them: the same decimal text gives the same double.
    const auto same = [](double actual, const QString &expected) {
        return expected == QLatin1String("nan") ? std::isnan(actual) : actual == expected.toDouble();
    };
    const QJsonArray wells = expected.value(QStringLiteral("wells")).toArray();
    QVERIFY(!wells.isEmpty());
    for (const QJsonValue &value : wells) {
        const QJsonObject w = value.toObject();
        // Plate indices in the JSON start at 0, unlike the plate numbers in probe.
        const CPlateData *plate = test->plateList()->at(w.value(QStringLiteral("plate")).toInt());
        QVERIFY(plate);
        const CWellData data = plate->wellAt(CWellLocation(w.value(QStringLiteral("well")).toString()));
        const QString where = w.value(QStringLiteral("well")).toString();
        QCOMPARE(data.sampleID(), w.value(QStringLiteral("sample")).toString());
        // Every well listed in the JSON must have results.
        QCOMPARE(int(data.getRunStatus()), int(CWellData::RunWithResults));
        const QJsonArray median = w.value(QStringLiteral("median")).toArray();
        const QJsonArray count = w.value(QStringLiteral("count")).toArray();
        for (int k = 0; k < analytes.size(); ++k) {
            const int id = test->analyteList()->idAt(k);
            QVERIFY2(same(data.response(id), median.at(k).toString()),
                     qPrintable(where + QStringLiteral(" median ") + QString::number(k) + QStringLiteral(": ")
                                + number(data.response(id)) + QStringLiteral(" != ") + median.at(k).toString()));
            const QMap<QString, double> raw = data.rawSignalValues(id);
            // An empty count list means the fixture has no Count values, so no well may hold a
            // Count entry at all.
            if (!count.isEmpty())
                QVERIFY2(same(raw.value(QStringLiteral("Count")), count.at(k).toString()),
                         qPrintable(where + QStringLiteral(" count ") + QString::number(k)));
            else
                QVERIFY(!raw.contains(QStringLiteral("Count")));
        }
        const QString dilution = w.value(QStringLiteral("dilution")).toString();
        // The dilution factor is compared for the first analyte only.
        if (!dilution.isEmpty() && !analytes.isEmpty())
            QVERIFY(same(data.dilutionFactor(test->analyteList()->idAt(0)), dilution));
    }
}

// Each marker an instrument writes in place of a value, in each section
// that holds measurements: that analyte of that well has no value, nothing
// else changes, and one line says so.
void tst_XPonent::markerCells_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("marker");
    // The markers cover symbols, out-of-range text, an empty cell, NaN, a malformed number and a
    // number followed by a unit.
    const QStringList markers{"***", "OOR <", "OOR >", "---", "N/A", "", "NaN", "1.5.2", "12 pg"};
    for (const QString &section : {QStringLiteral("Median"), QStringLiteral("Count")}) {
        for (const QString &marker : markers)
            QTest::newRow(qPrintable(section + QStringLiteral(" \"") + marker + QLatin1Char('"')))
                << section << marker;
    }
}

void tst_XPonent::markerCells()
{
    QFETCH(QString, section);
    QFETCH(QString, marker);
    const bool inMedian = section == QLatin1String("Median");
    // One marker goes into A1's IL-6 cell in either the Median or the Count section; the other
    // section gets an ordinary number there, 10 or 50.
    const QByteArray text =
        PREFIX
        + QStringLiteral("DataType:,Median\nLocation,Sample,IL-6,TNF,Total Events\n"
                         "\"1(1,A1)\",Standard1,%1,20,100\n\"2(1,B1)\",Standard1,30,40,100\n"
                         "DataType:,Count\nLocation,Sample,IL-6,TNF,Total Events\n"
                         "\"1(1,A1)\",Standard1,%2,60,100\n\"2(1,B1)\",Standard1,70,80,100\n")
              .arg(inMedian ? marker : QStringLiteral("10"), inMedian ? QStringLiteral("50") : marker)
              .toUtf8();
    const auto test = newTest();
    XPonentCsvReader reader(text);
    QVERIFY(reader.load(*test));

    // Response and MFI both read the Median value, so they go to nan together, and the well still
    // counts as run.
    const QStringList expected{
        QStringLiteral("response 1 A1 0 = ") + (inMedian ? QStringLiteral("nan") : QStringLiteral("10")),
        QStringLiteral("mfi 1 A1 0 = ") + (inMedian ? QStringLiteral("nan") : QStringLiteral("10")),
        QStringLiteral("count 1 A1 0 = ") + (inMedian ? QStringLiteral("50") : QStringLiteral("nan")),
        "response 1 A1 1 = 20", "mfi 1 A1 1 = 20", "count 1 A1 1 = 60", "status 1 A1 = 1",
        "response 1 B1 0 = 30", "response 1 B1 1 = 40", "count 1 B1 0 = 70", "count 1 B1 1 = 80",
        "status 1 B1 = 1"};
    for (const QString &line : expected) {
        const QString what = line.section(QStringLiteral(" = "), 0, 0);
        QCOMPARE(probe(*test, what), line.section(QStringLiteral(" = "), 1));
    }

    const QStringList warnings = reader.warnings();
    // Exactly one warning, naming the section, the well location as written and the analyte. An
    // empty cell is called empty; any other marker is quoted.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(section + QStringLiteral(" section, well 1(1,A1), IL-6: ")),
             qPrintable(warnings.first()));
    QVERIFY2(marker.isEmpty() ? warnings.first().contains(QLatin1String("empty"))
                              : warnings.first().contains(QLatin1Char('"') + marker + QLatin1Char('"')),
             qPrintable(warnings.first()));
}

// Count and Dilution Factor rows of a plate the Median section did not
// make are passed over, and said so; stray rows without a plate are not.
void tst_XPonent::rowsOfAnotherPlate()
{
    const auto test = newTest();
    // The Median section makes plate 1 only. The Count row for plate 3 and the Dilution Factor row
    // for plate 2 name plates that do not exist, while the final quoted heading row carries no
    // plate at all.
    XPonentCsvReader reader(PREFIX
                            + "DataType:,Median\nLocation,Sample,IL-6,Total Events\n\"1(1,A1)\",U1,1,9\n"
                              "DataType:,Count\nLocation,Sample,IL-6,Total Events\n\"2(3,A1)\",U3,30,9\n"
                              "\"1(1,A1)\",U1,10,9\n"
                              "DataType:,Dilution Factor\nLocation,Sample,Dilution Factor\n\"1(1,A1)\",U1,2\n"
                              "\"2(2,A1)\",U1,4\n\"Location\",\"Sample\",\"1\"\n");
    QVERIFY(reader.load(*test));
    QCOMPARE(probe(*test, QStringLiteral("count 1 A1 0")), QStringLiteral("10"));
    QCOMPARE(probe(*test, QStringLiteral("dilution 1 A1 0")), QStringLiteral("2"));
    // The warnings list exactly the two skipped rows, in file order; the heading row adds none.
    QCOMPARE(reader.warnings(),
             (QStringList{"Count section, well 2(3,A1): the Median section has no plate 3; row skipped",
                          "Dilution Factor section, well 2(2,A1): the Median section has no plate 2; row skipped"}));
}

// The footer decides only whether the import warns; the file opens in
// every case. Cuts fall on line ends: a cut inside a location cell fails
// the Median section, which is another matter.
void tst_XPonent::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");

    const QString none;
    const QString missing = QStringLiteral("does not end with its checksum line");
    const QString differs = QStringLiteral("does not match its contents");
    // The reference export, with a matching footer and CRLF line ends.
    const QByteArray whole = fixture(QStringLiteral("crc_matches_crlf.csv"));
    QVERIFY(!whole.isEmpty());
    QTest::newRow("as exported") << whole << none;
    QTest::newRow("copied with lf line ends") << fixture(QStringLiteral("crc_matches_lf_copy.csv")) << none;
    QTest::newRow("value covers the marker row") << fixture(QStringLiteral("crc_covers_marker.csv")) << none;
    // Blank lines and an empty-cell row after the footer do not count against it.
    QTest::newRow("trailing blank lines") << whole + ",,,\r\n\r\n" << none;
    for (int percent : {10, 50, 90}) {
        // The cut ends just after the last line feed at or before the given percent of the size,
        // so no row is split. In a 10,000-byte file at 50 %, for example, it keeps the text
        // through the last line end at or before byte 5,000.
        const qsizetype end = whole.lastIndexOf('\n', whole.size() * percent / 100) + 1;
        QTest::newRow(qPrintable(QStringLiteral("cut at %1 %").arg(percent))) << whole.left(end) << missing;
    }
    // Dropping the last eight bytes cuts into the footer, which is still found but no longer
    // matches.
    QTest::newRow("cut inside the footer") << whole.left(whole.size() - 8) << differs;
    QByteArray changed = whole;
    // The searched text is 20 characters long, so the offset lands on the first character of E1's
    // first value cell. The test checks that this is '2' before changing it to '3'.
    const qsizetype value = changed.indexOf("\"5(1,E1)\",Standard3,") + 20;
    QCOMPARE(changed.at(value), '2');
    changed[value] = '3';
    QTest::newRow("one byte changed") << changed << differs;
    QByteArray placeholder = whole;
    // The eight characters after the seven-character "CRC32: " are replaced by a fixed value that
    // does not fit the contents.
    placeholder.replace(placeholder.indexOf("CRC32: ") + 7, 8, "12345678");
    QTest::newRow("placeholder value") << placeholder << differs;
    // Two published sample exports: one whose footer holds a value that does not fit, and one
    // without any footer.
    QTest::newRow("public example with placeholder") << fixture(QStringLiteral("allotropy_example01.csv"))
                                                     << differs;
    QTest::newRow("public example without value") << fixture(QStringLiteral("allotropy_test_data.csv"))
                                                   << missing;
    // Copies saved again with other line ends or in another encoding still
    // end with the footer, whose value no longer fits their bytes.
    const qsizetype bodyEnd = whole.lastIndexOf('\n', whole.indexOf("-- CRC --")) + 1;
    for (const char *copy : {"cr-only", "mixed line ends", "utf-16le", "utf-16be", "utf-32le", "utf-32be"}) {
        // Copies with other line ends or encodings keep the footer's text, but not the bytes it
        // was computed over.
        QTest::addRow("%s copy", copy) << savedAgain(whole, QString::fromLatin1(copy)) << differs;
        QTest::addRow("%s copy without the footer", copy)
            << savedAgain(whole.left(bodyEnd), QString::fromLatin1(copy)) << missing;
    }
}

void tst_XPonent::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    QString error;
    QStringList warnings;
    // The file name contains a space, and the warning must name it so the user can tell which file
    // is meant.
    const auto test = import(bytes, QStringLiteral("plate 7.csv"), &error, &warnings);
    QVERIFY(test);
    QCOMPARE(error, QString());
    QVERIFY(test->plateList()->size() > 0);
    QStringList footer;
    // Only footer warnings are kept; the import's other warnings do not matter here.
    for (const QString &line : std::as_const(warnings)) {
        if (line.contains(QLatin1String("may be incomplete or changed since export")))
            footer << line;
    }
    if (warning.isEmpty()) {
        QVERIFY2(footer.isEmpty(), qPrintable(footer.join(QLatin1Char('\n'))));
        return;
    }
    // Exactly one footer warning is expected.
    QCOMPARE(footer.size(), 1);
    QVERIFY2(footer.first().contains(QLatin1String("plate 7.csv")) && footer.first().contains(warning),
             qPrintable(footer.first()));
    // It comes first: it speaks of the whole file.
    QCOMPARE(warnings.first(), footer.first());
}

// A standard whose response the file did not hold is no point of its
// curve: the fit equals the fit of the same file without that well's row,
// and the well gets no concentration and no flag.
void tst_XPonent::absentStandardLeftOut_data()
{
    QTest::addColumn<CCurveFit::FitOption>("fit");
    QTest::addColumn<QString>("well");
    // Each plain and robust fit kind is tried with two wells: F1, the second replicate of
    // Standard3, and A1, the first replicate of Standard1.
    for (CCurveFit::FitOption fit : {CCurveFit::FourPL, CCurveFit::FivePL, CCurveFit::Robust4PL,
                                     CCurveFit::Robust5PL}) {
        const QString name = CCurveFit::curveFitEnumToString(fit);
        QTest::newRow(qPrintable(name + QStringLiteral(", second replicate of the middle standard")))
            << fit << QStringLiteral("F1");
        QTest::newRow(qPrintable(name + QStringLiteral(", first replicate of the top standard")))
            << fit << QStringLiteral("A1");
    }
}

void tst_XPonent::absentStandardLeftOut()
{
    QFETCH(CCurveFit::FitOption, fit);
    QFETCH(QString, well);

    // Six standards in duplicate on a four-parameter curve, and one unknown.
    const double concentrations[] = {1000, 333.3, 111.1, 37.04, 12.35, 4.115};
    QStringList rows;
    const QStringList wells{"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "A3", "B3", "C3", "D3"};
    // Standards come in duplicate: i / 2 picks both the concentration and the standard number, so
    // A1 and B1 are Standard1 and E1 and F1 are Standard3. Responses follow a four-parameter curve
    // from 25 to 21000, scaled by 0.98 for the first replicate and 1.03 for the second. At x = 150
    // the power term is 1, giving y = 25 + 10487.5 × factor.
    for (int i = 0; i < 12; ++i) {
        const double x = concentrations[i / 2];
        const double y = 25 + (21000 - 25) / (1 + std::pow(x / 150.0, -1.3)) * (i % 2 ? 1.03 : 0.98);
        // TNF gets half the IL-6 value, so it stays measured when the IL-6 cell is marked.
        rows << QStringLiteral("%1,Standard%2,%3,%4,100")
                    .arg(wells.at(i))
                    .arg(i / 2 + 1)
                    .arg(y, 0, 'f', 2)
                    .arg(y / 2, 0, 'f', 2);
    }
    // The unknown sits in column 2, apart from the standards.
    rows << QStringLiteral("A2,Unknown1,4000,2000,100");
    // Expected concentrations for both analytes, one row per standard name.
    QString expected = QStringLiteral("DataType:,Standard Expected Concentration\nSample,IL-6,TNF\n");
    for (int i = 0; i < 6; ++i)
        expected += QStringLiteral("Standard%1,%2,%2\n").arg(i + 1).arg(concentrations[i]);

    const QString median = QStringLiteral("DataType:,Median\nLocation,Sample,IL-6,TNF,Total Events\n");
    QStringList marked = rows;
    QStringList without = rows;
    // The comma after the well name makes the match exact. marked replaces the IL-6 cell with a
    // marker and without drops the row; only one row matches, so the index stays valid for
    // without.
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).startsWith(well + QLatin1Char(',')))
            continue;
        QStringList cells = rows.at(i).split(QLatin1Char(','));
        cells[2] = QStringLiteral("***");
        marked[i] = cells.join(QLatin1Char(','));
        without.removeAt(i);
    }
    // Loads the Median rows followed by the expected-concentration section; a failed load gives a
    // null pointer.
    const auto load = [&](const QStringList &dataRows) {
        auto test = newTest();
        XPonentCsvReader reader(PREFIX + (median + dataRows.join(QLatin1Char('\n')) + QLatin1Char('\n') + expected)
                                             .toUtf8());
        return reader.load(*test) ? test : QSharedPointer<CTest>();
    };
    const QSharedPointer<CTest> withAbsent = load(marked);
    const QSharedPointer<CTest> reference = load(without);
    QVERIFY(withAbsent && reference);
    const int il6 = withAbsent->analyteList()->idAt(0);
    // Both loads must give IL-6 the same id, so that the two curves are built for the same
    // analyte.
    QCOMPARE(reference->analyteList()->idAt(0), il6);

    const QSharedPointer<CurveFittingApi> adapter = m_environment.makeAdapter();
    QVERIFY(adapter);
    const auto curveOf = [&](const CTest &test) {
        const CPlateData &plate = *test.plateList()->at(0);
        // B1 is a Standard1 well that neither case marks, so its group names the standards' curve
        // in both tests.
        StandardCurve curve(plate, plate.wellAt(CWellLocation(QStringLiteral("B1"))).group().name(), fit, il6);
        curve.calculateCurvePoints(adapter);
        return curve;
    };
    const StandardCurve actual = curveOf(*withAbsent);
    const StandardCurve wanted = curveOf(*reference);
    // Twelve standard wells less the absent one leave 11 points.
    QCOMPARE(actual.responseHighToLowConc().size(), 11);
    QCOMPARE(actual.responseHighToLowConc(), wanted.responseHighToLowConc());
    QCOMPARE(actual.expectedHighToLowConc(), wanted.expectedHighToLowConc());
    QCOMPARE(actual.replicateNumHighToLowConc(), wanted.replicateNumHighToLowConc());
    QVERIFY(!actual.curveId().isEmpty());
    QVERIFY(!actual.params().isEmpty());
    QCOMPARE(actual.params(), wanted.params());
    QCOMPARE(actual.curvePoints(), wanted.curvePoints());
    QCOMPARE(actual.plotPointsLowToHighConc(), wanted.plotPointsLowToHighConc());
    // The absent well is not reported as an outlier either.
    QVERIFY(actual.outlierLocations().isEmpty());

    const CPlateData &plate = *withAbsent->plateList()->at(0);
    const CWellData absent = plate.wellAt(CWellLocation(well));
    // The absent well gets no valid estimate and no flags of either kind.
    const ConcentrationEstimate estimate = adapter->estimateConcentration(absent, actual.curveId(), il6, false);
    QVERIFY(!estimate.valid);
    QVERIFY(estimate.fittedConcFlags.isEmpty());
    QVERIFY(estimate.backCalcFlags.isEmpty());
    // The other analyte of that well keeps its value and its estimate.
    const int tnf = withAbsent->analyteList()->idAt(1);
    QVERIFY(absent.response(tnf) > 0);

    // Replicate statistics run over the replicate that has a value.
    QList<CWellData> pair;
    const CWellLocation location(well);
    pair << plate.wellAt(location);
    // replicatesForWell gives the other wells of the same replicate group, here exactly one.
    for (const CWellLocation &replicate : plate.replicatesForWell(location))
        pair << plate.wellAt(replicate);
    QCOMPARE(pair.size(), 2);
    const double other = std::isnan(pair.at(0).response(il6)) ? pair.at(1).response(il6) : pair.at(0).response(il6);
    // The average equals the measured replicate, and the spread and CV are 0, because only one
    // value counts.
    QCOMPARE(adapter->averageResponse(pair, il6), other);
    QCOMPARE(adapter->stdDevResponse(pair, il6), 0.0);
    QCOMPARE(adapter->coeffVariancePercentResponse(pair, il6), 0.0);
    const CWellData &measured = std::isnan(pair.at(0).response(il6)) ? pair.at(1) : pair.at(0);
    const ConcentrationEstimate alone = adapter->estimateConcentration(measured, actual.curveId(), il6, false);
    // The pair's mean concentration equals the measured well's own estimate, and it carries
    // exactly one fitted-concentration flag.
    const ConcentrationEstimate mean = adapter->averageInterpolatedConcentration(pair, actual.curveId(), il6);
    QCOMPARE(mean.valid, alone.valid);
    QCOMPARE(mean.value, alone.value);
    QCOMPARE(mean.fittedConcFlags.size(), 1);
}

void tst_XPonent::namesMadeWritable()
{
    // A name of 100,000 characters and a measurement cell of a million: the
    // fixture holds placeholders, so that it stays small.
    QString longName = QStringLiteral("IL-");
    // Appends the digits 0 to 9 in turn until the name reaches 100,000 characters.
    for (int i = 0; longName.size() < 100000; ++i)
        longName += QString::number(i % 10);
    // "no number " is 10 characters long, so the cell has exactly 1,000,000 characters.
    const QString longCell = QStringLiteral("no number ") + QString(1000000 - 10, u'z');
    QByteArray bytes = fixture(QStringLiteral("names/unwritable_names.csv"));
    QVERIFY(!bytes.isEmpty());
    bytes.replace("LONG_NAME", longName.toUtf8());
    bytes.replace("LONG_CELL", longCell.toUtf8());

    QString error;
    QStringList warnings;
    const QSharedPointer<CTest> test = import(bytes, QStringLiteral("names.csv"), &error, &warnings);
    QVERIFY2(test, qPrintable(error));

    // Control characters are dropped, the long name is cut to 256, markup
    // is data like any other text.
    const CAnalytes *analytes = test->analyteList();
    // Three analytes. The first is cleaned to IL-2, which is also kept as its original name, and
    // units are cleaned the same way as names.
    QCOMPARE(analytes->size(), 3);
    QCOMPARE(analytes->at(0)->name(), QStringLiteral("IL-2"));
    QCOMPARE(analytes->at(0)->originalName(), QStringLiteral("IL-2"));
    QCOMPARE(analytes->at(1)->name(), longName.left(256));
    QCOMPARE(analytes->at(2)->name(), QStringLiteral("<b>IL-6</b>"));
    QCOMPARE(analytes->at(0)->units(), QStringLiteral("pg/mL"));
    QCOMPARE(analytes->at(1)->units(), QStringLiteral("U/mL"));

    // The sample name is cleaned alike wherever the file repeats it: the
    // expected concentrations still reach its well.
    const CPlates *plates = test->plateList();
    const CPlateData *plate = plates->at(0);
    const CWellData standard = plate->wellAt(CWellLocation(QStringLiteral("A1")));
    QCOMPARE(standard.sampleID(), QStringLiteral("Standard1"));
    // The values 1000 and 500 reach A1 only because the sample name in the expected-concentration
    // section is cleaned the same way as in the Median section.
    QCOMPARE(standard.expectedConcentration(analytes->idAt(0)), 1000.0);
    QCOMPARE(standard.expectedConcentration(analytes->idAt(1)), 500.0);

    // One line per changed name, each short, and the absent cell quoted cut
    // to 80 characters.
    const QStringList changed = warnings.filter(QStringLiteral("The name \""));
    // Four changed names: IL-2, the pg/mL unit, Standard1 and the long name.
    QCOMPARE(changed.size(), 4);
    // Finds the warning whose quoted name starts with the given text, or gives an empty string
    // when none does.
    const auto lineFor = [&changed](const QString &start) {
        for (const QString &line : changed) {
            if (line.startsWith(QStringLiteral("The name \"") + start))
                return line;
        }
        return QString();
    };
    QVERIFY2(lineFor(QStringLiteral("IL-2\"")).contains(QLatin1String("removed or replaced")),
             qPrintable(warnings.join(QLatin1Char('\n')).left(2000)));
    QVERIFY(lineFor(QStringLiteral("pg/mL\"")).contains(QLatin1String("removed or replaced")));
    QVERIFY(lineFor(QStringLiteral("Standard1\"")).contains(QLatin1String("removed or replaced")));
    // A long name is quoted as its first 79 characters plus an ellipsis, and a name that was only
    // cut is reported without the removed-or-replaced wording.
    const QString cut = lineFor(longName.left(79) + QChar(0x2026) + QLatin1Char('"'));
    QVERIFY2(cut.contains(QLatin1String("cut to 256 characters")), qPrintable(changed.join(QLatin1Char('\n'))));
    QVERIFY(!cut.contains(QLatin1String("removed or replaced")));

    // The million-character cell is not a number, so it yields one warning that quotes it, cut the
    // same way.
    const QStringList absent = warnings.filter(QStringLiteral("is not a number"));
    QCOMPARE(absent.size(), 1);
    QVERIFY2(absent.first().contains(QStringLiteral("\"") + longCell.left(79) + QChar(0x2026) + QStringLiteral("\"")),
             qPrintable(absent.first().left(300)));
    // Every warning stays under 300 characters, even with these inputs.
    for (const QString &line : std::as_const(warnings))
        QVERIFY2(line.size() < 300, qPrintable(line.left(300)));
}

// Creates the application object that initTestCase configures, then runs every slot in order.
QTEST_MAIN(tst_XPonent)
#include "tst_xponent.moc"
