/*
 * Exercises four legacy file readers and the grouping methods of TXTResFile. The readers are the
 * binary PBC parser, the XML scan reader, the tab-separated results text reader and the
 * comma-separated standards export reader, all reached through Utils. Each test writes its input
 * into a fresh temporary directory made in init, runs a reader while TestSupport::StreamCapture
 * holds stdout, and then compares the returned flag, the filled fields and the exact printed text.
 * Most slots take rows from a matching _data method. Seeded random-input tests check only that the
 * readers still give a consistent answer on damaged or arbitrary bytes.
 */
#include "PBCFile.h"
#include "TXTResFile.h"
#include "Utils.h"
#include "XMLFile.h"

#include "testsupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using Bytes = QList<unsigned char>;
using Bins = QList<unsigned short>;
using Reals = QList<double>;
using Counts = QList<unsigned char>;
using Rows = QList<QPair<QString, double>>;

namespace {

// The parser takes QList<unsigned char>, so each char is cast on the way in; without the cast,
// bytes 128 to 255 such as '\xFF' would arrive as negative values rather than 255.
Bytes toBytes(const QByteArray &data)
{
    Bytes bytes;
    for (char c : data)
        bytes.append(static_cast<unsigned char>(c));
    return bytes;
}

// Rows of a results text with the recognised columns plus an ignored one last.
QByteArray resultsFile(const Rows &rows)
{
    // Row i, counting from 1, gets run ID i, DE 10·i and EP 100·i, so the third row carries DE 30
    // and EP 300. The standard and unknown tests identify which rows a getter picked by these
    // values. The amount is printed with 17 significant digits so the double read back compares
    // equal to the one written.
    QByteArray text = "Instrument 2.1\n"
                      "Run ID\tExpt. Type\tSample Amount\tDEp: Detected Events\tEPp: Event Photons\t"
                      "TP: Total Photons\tNote\n";
    int i = 0;
    for (const auto &row : rows) {
        // The counter is raised before use so that run IDs and the DE/EP multiples start at 1, not
        // 0.
        ++i;
        text += QByteArray::number(i) + '\t' + row.first.toUtf8() + '\t' + QByteArray::number(row.second, 'g', 17)
                + '\t' + QByteArray::number(i * 10) + '\t' + QByteArray::number(i * 100) + "\t5\tn\n";
    }
    return text;
}

} // namespace

// Data-driven QtTest class: each test slot with a _data twin is run once per row that the twin
// adds.
class tst_LegacyReaders : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so no test sees files left by another.
    void init();

    void pbc_data();
    void pbc();
    void getShort_data();
    void getShort();
    void pbcStartOutsideData();
    void pbcRandomBytes();

    void xml_data();
    void xml();
    void xmlMissingFile();
    void xmlRandomBytes();
    void xmlLimits_data();
    void xmlLimits();

    void resultsText_data();
    void resultsText();
    void resultsTextLongLine();
    void resultsTextFailures_data();
    void resultsTextFailures();

    void standardCounts_data();
    void standardCounts();
    void unknowns();
    void missingColumns();

    void standardsExport_data();
    void standardsExport();
    void standardsExportFailures_data();
    void standardsExportFailures();
    void standardsCounts();

    void textReadersRandomBytes();

private:
    // Returns an empty string when the file cannot be opened or fewer bytes are written than
    // given. Callers that must have a file check this with QVERIFY.
    QString writeFile(const QString &name, const QByteArray &content);

    // Owned here; replacing or destroying it destroys the QTemporaryDir, which by default deletes
    // the directory and its files.
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_LegacyReaders::init()
{
    // reset deletes the previous test's directory before the new one is made.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString tst_LegacyReaders::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A short write counts as failure, so a half-written input never reaches a reader.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// The rows pin down the PBC rule. The FF EB marker is found only at an even offset, and data
// starts two bytes after the first such marker. Each 4-byte record yields one big-endian bin from
// its first two bytes, and the final two bytes of the file never start a record. Data ending with
// "FF EB" at offset 1 fails because that offset is odd.
void tst_LegacyReaders::pbc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Bins>("bins");

    QTest::newRow("marker at an odd offset only") << QByteArray("\x00\xFF\xEB\x01\x02\x03\x04\x05", 8) << false
                                                  << Bins{};
    // Marker at offset 2, so data starts at 4; (12 − 4 − 2) / 4 = 1 record, whose first two bytes
    // 12 34 give 0x1234.
    QTest::newRow("12 bytes, marker at 2: one record from bytes 4 and 5")
        << QByteArray("\x10\x20\xFF\xEB\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 12) << true << Bins{0x1234};
    // Data starts at 4, which equals the size; the record count is (4 − 4 − 2) / 4, which C++
    // truncates to 0, so the call succeeds with no bins.
    QTest::newRow("marker as the last two bytes") << QByteArray("\x01\x02\xFF\xEB", 4) << true << Bins{};
    QTest::newRow("marker one byte before the end") << QByteArray("\x01\xFF\xEB", 3) << false << Bins{};
    QTest::newRow("marker plus two bytes") << QByteArray("\xFF\xEB\x01\x02", 4) << true << Bins{};
    // Data starts at 2; (13 − 2 − 2) / 4 = 2 records, FF FE giving 65534 and 00 07 giving 7, and
    // the last three bytes are ignored.
    QTest::newRow("records, tail and partial record")
        << QByteArray("\xFF\xEB\xFF\xFE\x00\x00\x00\x07\x00\x00\x01\x02\x03", 13) << true << Bins{65534, 7};
    // The marker at odd offset 1 is skipped and the one at offset 4 is used; data at 6 gives one
    // record, 00 09, which is 9.
    QTest::newRow("odd marker first, even marker later")
        << QByteArray("\x00\xFF\xEB\x00\xFF\xEB\x00\x09\x00\x00\x00\x00", 12) << true << Bins{9};
    // Only the first marker counts, so the second FF EB is read as data and becomes the bin
    // 0xFFEB.
    QTest::newRow("first of two markers") << QByteArray("\xFF\xEB\xFF\xEB\x00\x01\x00\x00", 8) << true
                                          << Bins{0xFFEB};
    // With fewer than two bytes there is no pair to test, so both of these rows fail.
    QTest::newRow("empty") << QByteArray() << false << Bins{};
    QTest::newRow("one byte") << QByteArray("\xFF", 1) << false << Bins{};
}

void tst_LegacyReaders::pbc()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(Bins, bins);

    Bytes bytes = toBytes(data);
    PBCFile pbc;
    // Bins are preset to {1, 2, 3}. Every expected result, including failure, is a fresh list, so
    // this shows that the parser replaces the bins rather than appending and clears them when it
    // fails.
    pbc.getSampleBins() = Bins{1, 2, 3};
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParsePbcFile(bytes, pbc);
    const QByteArray output = capture.finish();
    QCOMPARE(parsed, ok);
    QCOMPARE(pbc.getSampleBins(), bins);
    // On failure the parser prints the marker as a signed short, -21, the same value getShort
    // yields for FF EB.
    QCOMPARE(output, ok ? QByteArray() : QByteArray("Failed to locate data starting val -21\n"));
    QVERIFY(pbc.getComments().isEmpty());
}

// getShort puts the first byte high and returns a signed 16-bit value. For example, 01 02 gives
// 258, and 80 00 wraps to -32768.
void tst_LegacyReaders::getShort_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("value");
    QTest::newRow("marker") << 0xFF << 0xEB << -21;
    QTest::newRow("small") << 0x01 << 0x02 << 258;
    QTest::newRow("largest") << 0x7F << 0xFF << 32767;
    QTest::newRow("smallest") << 0x80 << 0x00 << -32768;
}

void tst_LegacyReaders::getShort()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(int, value);
    Utils utils;
    // The columns are int, because QFETCH needs a registered type, so they are narrowed back to
    // bytes here.
    const short s = utils.getShort(static_cast<unsigned char>(high), static_cast<unsigned char>(low));
    QCOMPARE(int(s), value);
}

// setSampleBins takes an explicit start index. Negative starts, and starts that leave less than a
// record plus the two trailing bytes, must give empty bins. With 8 bytes, start 7 leaves (8 − 7 −
// 2) / 4, which truncates to 0.
void tst_LegacyReaders::pbcStartOutsideData()
{
    Bytes bytes = toBytes(QByteArray("\xFF\xEB\x00\x05\x00\x00\x00\x00", 8));
    PBCFile pbc;
    for (int start : {-1, -6, 7, 8, 100}) {
        // The bins are reset to {1} on each pass so that an empty result proves the call cleared
        // them.
        pbc.getSampleBins() = Bins{1};
        pbc.setSampleBins(bytes, start);
        QVERIFY2(pbc.getSampleBins().isEmpty(), qPrintable(QString::number(start)));
    }
    // A valid start of 2 yields (8 − 2 − 2) / 4 = 1 record, 00 05.
    pbc.setSampleBins(bytes, 2);
    QCOMPARE(pbc.getSampleBins(), Bins{5});
}

void tst_LegacyReaders::pbcRandomBytes()
{
    // A fixed seed makes every run draw the same inputs, so a failure can be repeated.
    QRandomGenerator rng(4711);
    Utils utils;
    for (int round = 0; round < 300; ++round) {
        // The first 200 rounds cycle through sizes 0 to 39, covering tiny and odd lengths many
        // times; the later rounds use sizes up to 1999.
        const int size = round < 200 ? round % 40 : int(rng.bounded(2000));
        Bytes bytes;
        for (int i = 0; i < size; ++i) {
            // Many 0xFF and 0xEB bytes so that markers turn up often.
            const quint32 pick = rng.bounded(4);
            bytes.append(pick == 0 ? 0xFF : pick == 1 ? 0xEB : static_cast<unsigned char>(rng.bounded(256)));
        }
        int expectedStart = -1;
        // This is an independent model of the search: only even offsets are tested, and the first
        // hit wins.
        for (int at = 0; at + 1 < size; at += 2) {
            if (bytes[at] == 0xFF && bytes[at + 1] == 0xEB) {
                expectedStart = at + 2;
                break;
            }
        }
        PBCFile pbc;
        TestSupport::StreamCapture capture(stdout);
        const bool ok = utils.ParsePbcFile(bytes, pbc);
        capture.finish();
        QCOMPARE(ok, expectedStart >= 0);
        // Records fill the space after the start less the two trailing bytes. For example, size 30
        // with start 6 gives (30 − 6 − 2) / 4 = 5. The max keeps a start near the end at 0
        // records.
        const int records = expectedStart < 0 ? 0 : std::max(0, (size - expectedStart - 2) / 4);
        QCOMPARE(pbc.getSampleBins().size(), records);
        for (int i = 0; i < records; ++i)
            QCOMPARE(pbc.getSampleBins().at(i), bytes[expectedStart + 4 * i] * 256 + bytes[expectedStart + 4 * i + 1]);
    }
}

// The rows cover base64 decoding of EncodedRawData into little-endian 16-bit words, where bytes FF
// 00 give 255. They also cover which MeasurementParameters attributes fill temperature and
// attenuation, and how the reader walks the children of the root.
void tst_LegacyReaders::xml_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Bins>("bins");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("attenuation");
    QTest::addColumn<QByteArray>("message");

    // These are prefixes only; xml() appends the file path and a newline before comparing.
    const QByteArray noRawData = "Failed to find EncodedRawData tag from file ";
    const QByteArray notXml = "Failed to open the file: ";

    QTest::newRow("AQACAA== gives 1, 2")
        << QByteArray("<Scan><RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData></Scan>") << true
        << Bins{1, 2} << 0.0 << 0.0 << QByteArray();
    // Characters outside the base64 alphabet, such as spaces, tabs, '*' and '-', are dropped
    // before decoding, so the result matches the clean row.
    QTest::newRow("characters outside the alphabet skipped")
        << QByteArray("<Scan><RawData><EncodedRawData>\n AQ*A\tC-A A==\n</EncodedRawData></RawData></Scan>")
        << true << Bins{1, 2} << 0.0 << 0.0 << QByteArray();
    // Four characters decode to three bytes; the third has no partner byte, so only one word is
    // produced.
    QTest::newRow("odd last byte ignored")
        << QByteArray("<Scan><RawData><EncodedRawData>AQAC</EncodedRawData></RawData></Scan>") << true << Bins{1}
        << 0.0 << 0.0 << QByteArray();
    QTest::newRow("little-endian words")
        << QByteArray("<Scan><RawData><EncodedRawData>/wAA//7/</EncodedRawData></RawData></Scan>") << true
        << Bins{255, 65280, 65534} << 0.0 << 0.0 << QByteArray();
    // Each MeasurementParameters element overwrites only the attributes it has. The second one
    // replaces the temperature with 22.25, ignoring the spaces around it, while the attenuation of
    // 3 set by the first survives.
    QTest::newRow("measurement parameters, later ones replace")
        << QByteArray("<Scan>\n <DataEvaluationInput>\n"
                      "  <MeasurementParameters Temperature=\"21.5\" AttenuationFactor=\"3\"/>\n"
                      "  <Other/>\n"
                      "  <MeasurementParameters Temperature=\" 22.25 \"/>\n"
                      " </DataEvaluationInput>\n"
                      " <RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData>\n</Scan>\n")
        << true << Bins{1, 2} << 22.25 << 3.0 << QByteArray();
    // A comment as the first child of DataEvaluationInput stops its walk, so the temperature stays
    // 0 even though an element follows.
    QTest::newRow("parameters behind a leading comment are not visited")
        << QByteArray("<Scan><DataEvaluationInput><!-- c --><MeasurementParameters Temperature=\"9\"/>"
                      "</DataEvaluationInput></Scan>")
        << true << Bins{} << 0.0 << 0.0 << QByteArray();
    // Each RawData replaces the bins, so the later block's single word 5 wins over 1, 2.
    QTest::newRow("the last RawData counts")
        << QByteArray("<Scan><RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData>"
                      "<RawData><EncodedRawData>BQA=</EncodedRawData></RawData></Scan>")
        << true << Bins{5} << 0.0 << 0.0 << QByteArray();
    // A comment among the root's children ends the walk of the root, so the RawData after it is
    // never reached; the call still succeeds with no bins.
    QTest::newRow("a comment ends the visit")
        << QByteArray("<Scan><!-- note --><RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData></Scan>")
        << true << Bins{} << 0.0 << 0.0 << QByteArray();
    QTest::newRow("no RawData") << QByteArray("<Scan><Other/></Scan>") << true << Bins{} << 0.0 << 0.0
                                << QByteArray();
    QTest::newRow("empty EncodedRawData")
        << QByteArray("<Scan><RawData><EncodedRawData/></RawData></Scan>") << true << Bins{} << 0.0 << 0.0
        << QByteArray();
    // Failing rows leave the preset {7} untouched, while every successful row above replaces it,
    // even with an empty list.
    QTest::newRow("RawData without EncodedRawData first")
        << QByteArray("<Scan><RawData><Other/><EncodedRawData>AQACAA==</EncodedRawData></RawData></Scan>")
        << false << Bins{7} << 0.0 << 0.0 << noRawData;
    QTest::newRow("empty RawData") << QByteArray("<Scan><RawData/></Scan>") << false << Bins{7} << 0.0 << 0.0
                                   << noRawData;
    // Empty, truncated and non-XML content all get the same "Failed to open the file" message as a
    // missing file.
    QTest::newRow("empty file") << QByteArray() << false << Bins{7} << 0.0 << 0.0 << notXml;
    QTest::newRow("truncated")
        << QByteArray("<Scan><RawData><EncodedRawData>AQACAA==</EncodedRa") << false << Bins{7} << 0.0 << 0.0
        << notXml;
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10) << false << Bins{7} << 0.0 << 0.0
                             << notXml;
}

void tst_LegacyReaders::xml()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(Bins, bins);
    QFETCH(double, temperature);
    QFETCH(double, attenuation);
    QFETCH(QByteArray, message);

    const QString path = writeFile(QStringLiteral("scan.xml"), content);
    QVERIFY(!path.isEmpty());
    XMLFile xml;
    // The preset shows whether a row replaced the bins or left them alone.
    xml.m_sampleBins = Bins{7};
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseXmlFile(path, &xml);
    const QByteArray output = capture.finish();
    QCOMPARE(parsed, ok);
    QCOMPARE(xml.m_sampleBins, bins);
    QCOMPARE(xml.m_temperature, temperature);
    QCOMPARE(xml.m_attenuationFactor, attenuation);
    // Success prints nothing; failure prints the row's prefix, the path and a newline.
    QCOMPARE(output, message.isEmpty() ? QByteArray() : message + path.toUtf8() + '\n');
}

void tst_LegacyReaders::xmlMissingFile()
{
    const QString path = m_dir->filePath(QStringLiteral("absent.xml"));
    XMLFile xml;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseXmlFile(path, &xml);
    const QByteArray output = capture.finish();
    QVERIFY(!parsed);
    QCOMPARE(output, "Failed to open the file: " + path.toUtf8() + '\n');
    // A null XMLFile pointer is refused with false, even though the file itself is already known
    // to be missing.
    QVERIFY(!utils.ParseXmlFile(path, nullptr));
}

void tst_LegacyReaders::xmlRandomBytes()
{
    QRandomGenerator rng(99);
    // This document is well-formed and fills both the parameters and the raw data, so a truncation
    // of it can break it at any point.
    const QByteArray valid = "<Scan><DataEvaluationInput><MeasurementParameters Temperature=\"21\"/>"
                             "</DataEvaluationInput><RawData><EncodedRawData>AQACAAMABAA=</EncodedRawData>"
                             "</RawData></Scan>";
    Utils utils;
    for (int round = 0; round < 100; ++round) {
        QByteArray content;
        if (round < valid.size()) {
            // Each round reads a longer prefix of the valid document, so truncations at successive
            // byte positions are all tried.
            content = valid.left(round);
        } else {
            content = valid;
            for (int k = 0; k < 4; ++k)
                content[int(rng.bounded(content.size()))] = char(rng.bounded(256));
        }
        const QString path = writeFile(QStringLiteral("r%1.xml").arg(round), content);
        XMLFile xml;
        TestSupport::StreamCapture capture(stdout);
        const bool parsed = utils.ParseXmlFile(path, &xml);
        const QByteArray output = capture.finish();
        // Whatever the damage: a definite answer, a message on failure.
        QVERIFY(parsed || !output.isEmpty());
        // Damage may lose data but must never yield more words than the intact document holds.
        QVERIFY(xml.m_sampleBins.size() <= 4);
    }
}

namespace {

// A scan export with its data nested inside `depth` elements in all.
QByteArray nestedScan(int depth)
{
    // The Scan, RawData and EncodedRawData levels supply three of the depth, so depth 10 wraps the
    // scan in 7 elements named a.
    const int wrappers = depth - 3;
    return QByteArray("<a>").repeated(wrappers)
        + "<Scan><RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData></Scan>"
        + QByteArray("</a>").repeated(wrappers);
}

} // namespace

void tst_LegacyReaders::xmlLimits_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");

    // Only the root's own children are read: the wrapped scan gives no bins.
    QTest::newRow("nested to the depth limit") << nestedScan(XMLFile::MAX_ELEMENT_DEPTH) << true;
    // One level past MAX_ELEMENT_DEPTH must be refused, and refused with the same message as
    // unreadable files.
    QTest::newRow("one level deeper") << nestedScan(XMLFile::MAX_ELEMENT_DEPTH + 1) << false;
    // 300 KB; its DOM took more than a minute to build.
    QTest::newRow("100,000 deep") << nestedScan(100000) << false;
    // An unclosed chain that goes deep must also be turned away by the depth limit rather than by
    // a full parse.
    QTest::newRow("unclosed 100,000 deep") << QByteArray("<a>").repeated(100000) << false;

    // Trailing white space after the root element is well-formed XML.
    const QByteArray small = "<Scan><RawData><EncodedRawData>AQACAA==</EncodedRawData></RawData></Scan>";
    // Spaces pad the file to exactly MAX_FILE_BYTES, which is accepted; the next row adds one byte
    // and is refused.
    QTest::newRow("at the size cap") << small + QByteArray(XMLFile::MAX_FILE_BYTES - small.size(), ' ') << true;
    QTest::newRow("one byte above the size cap")
        << small + QByteArray(XMLFile::MAX_FILE_BYTES - small.size() + 1, ' ') << false;
}

// Files too deep or too big are refused before a DOM is built, with the
// reader's own failure message.
void tst_LegacyReaders::xmlLimits()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);

    const QString path = writeFile(QStringLiteral("limits.xml"), content);
    QVERIFY(!path.isEmpty());
    XMLFile xml;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseXmlFile(path, &xml);
    const QByteArray output = capture.finish();
    QCOMPARE(parsed, ok);
    QCOMPARE(output, ok ? QByteArray() : "Failed to open the file: " + path.toUtf8() + '\n');
    // A refused file must leave no bins behind.
    QVERIFY(xml.m_sampleBins.isEmpty() || ok);
}

// The rows cover the tab splitter and the lookup of columns by header name. A run of tabs counts
// as one separator, and the last cell of a line keeps its line end. A header name therefore stops
// matching when it sits last: "Run ID\r\n" is not recognised, so no run IDs are read.
void tst_LegacyReaders::resultsText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<short>>("runIds");
    QTest::addColumn<Reals>("amounts");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<Reals>("des");
    QTest::addColumn<QStringList>("header");

    QTest::newRow("a run of tabs is one separator")
        << QByteArray("V 1.0\nRun ID\tSample Amount\tExpt. Type\n7\t\t5.5\n") << 1 << QList<short>{7} << Reals{5.5}
        << QStringList{} << Reals{} << QStringList{"Run ID", "Sample Amount", "Expt. Type\n"};
    QTest::newRow("the last header name keeps its line end")
        << QByteArray("V 1.0\nExpt. Type\tRun ID\r\nStd\t3\r\nUnk\t4\r\n") << 2 << QList<short>{} << Reals{}
        << QStringList{"Std", "Unk"} << Reals{} << QStringList{"Expt. Type", "Run ID\r\n"};
    // The type "Std" is the last cell of its row and keeps "\n", while "Unk" is followed by a note
    // cell and stays plain.
    QTest::newRow("a text cell in the last column keeps its line end")
        << QByteArray("V\nRun ID\tExpt. Type\tNote\n1\tStd\n2\tUnk\tx\n") << 2 << QList<short>{1, 2} << Reals{}
        << QStringList{"Std\n", "Unk"} << Reals{} << QStringList{"Run ID", "Expt. Type", "Note\n"};
    // Run ID 40000 does not fit a short and " x " is not a number, so both become 0, while -12 is
    // kept. Amounts are trimmed and accept exponents, so " 2.5 " gives 2.5 and "1e3" gives 1000.
    // "abc", "7,5" and the empty DE cell of the third row all give 0.
    QTest::newRow("numbers and run ids that are not")
        << QByteArray("V\nRun ID\tSample Amount\tDEp: Detected Events\tX\n"
                      "40000\t 2.5 \tabc\t\n-12\t1e3\t7,5\t\n x \t\t-0.25\t\n")
        << 3 << QList<short>{0, -12, 0} << Reals{2.5, 1000.0, -0.25} << QStringList{} << Reals{0.0, 0.0, 0.0}
        << QStringList{"Run ID", "Sample Amount", "DEp: Detected Events", "X\n"};
    // The blank line becomes a row whose only cell, "\n", gives run ID 0. Having no second cell,
    // it adds no amount, so the amounts hold just the 1 from the next row.
    QTest::newRow("a line of only its line end is a row of one cell")
        << QByteArray("V\nRun ID\tSample Amount\tX\n\n5\t1\t\n") << 2 << QList<short>{0, 5} << Reals{1.0}
        << QStringList{} << Reals{} << QStringList{"Run ID", "Sample Amount", "X\n"};
    QTest::newRow("no rows") << QByteArray("V\nRun ID\tX\n") << 0 << QList<short>{} << Reals{} << QStringList{}
                             << Reals{} << QStringList{"Run ID", "X\n"};
    // A final line without a line end is still read, but the amount column's header "Sample
    // Amount\n" matches no known name, so no amounts are read.
    QTest::newRow("last line without line end")
        << QByteArray("V\nRun ID\tSample Amount\n3\t8") << 1 << QList<short>{3} << Reals{} << QStringList{}
        << Reals{} << QStringList{"Run ID", "Sample Amount\n"};
}

void tst_LegacyReaders::resultsText()
{
    QFETCH(QByteArray, content);
    QFETCH(int, rows);
    QFETCH(QList<short>, runIds);
    QFETCH(Reals, amounts);
    QFETCH(QStringList, types);
    QFETCH(Reals, des);
    QFETCH(QStringList, header);

    const QString path = writeFile(QStringLiteral("results.txt"), content);
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseTxtFile(path, txt);
    const QByteArray output = capture.finish();
    QVERIFY(parsed);
    QCOMPARE(txt.m_runIDs, runIds);
    QCOMPARE(txt.m_sampleAmounts, amounts);
    QCOMPARE(txt.m_exptTypes, types);
    QCOMPARE(txt.m_DEs, des);
    QCOMPARE(txt.m_header, header);
    const QList<QByteArray> lines = content.split('\n');
    // The version and header lines are echoed trimmed, followed by the count of data rows read and
    // the path.
    QCOMPARE(output, lines.at(0).trimmed() + '\n' + lines.at(1).trimmed() + "\n Read in lines: "
                         + QByteArray::number(rows) + " of file, " + path.toUtf8() + '\n');
}

void tst_LegacyReaders::resultsTextLongLine()
{
    // A long row is read whole: one row, one type cell of every character.
    const QByteArray type(5000, 'S');
    // The long type cell is followed by more cells, so it carries no line end and compares equal
    // to the plain string.
    const QByteArray content = "V\nExpt. Type\tRun ID\tX\n" + type + "\t9\t\n" + "Unk\t10\t\n";
    const QString path = writeFile(QStringLiteral("long.txt"), content);
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseTxtFile(path, txt);
    const QByteArray output = capture.finish();
    QVERIFY(parsed);
    QCOMPARE(txt.m_exptTypes, (QStringList{QString::fromLatin1(type), QStringLiteral("Unk")}));
    QCOMPARE(txt.m_runIDs, (QList<short>{9, 10}));
    QVERIFY(output.endsWith(" Read in lines: 2 of file, " + path.toUtf8() + '\n'));
}

// The failure message depends on how far reading got. A lone version line is echoed before the
// header failure is reported.
void tst_LegacyReaders::resultsTextFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("missing file") << QByteArray() << false << QByteArray("Failed to open the file: ");
    QTest::newRow("empty file") << QByteArray() << true
                                << QByteArray("Failed to read the instrument version line of file: ");
    QTest::newRow("version line only") << QByteArray("V 1.0\n") << true
                                       << QByteArray("V 1.0\nFailed to read header line of file: ");
}

void tst_LegacyReaders::resultsTextFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QByteArray, message);
    // For the missing-file row the path points into the temporary directory but no file is written
    // there.
    const QString path = exists ? writeFile(QStringLiteral("r.txt"), content) : m_dir->filePath("none.txt");
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseTxtFile(path, txt);
    const QByteArray output = capture.finish();
    QVERIFY(!parsed);
    QCOMPARE(output, message + path.toUtf8() + '\n');
    // Nothing is stored in the header when reading stops early.
    QVERIFY(txt.m_header.isEmpty());
}

// The rows cover replicate grouping. Consecutive "Std" rows with equal amounts form one level, and
// rows of other types are skipped without ending a level. In the first row, the amounts 10, 10,
// 10, 20 give counts {3, 1}.
void tst_LegacyReaders::standardCounts_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("result");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<Reals>("concs");

    const QString std = QStringLiteral("Std");
    const QString unk = QStringLiteral("Unk");
    QTest::newRow("other types neither count nor end a level")
        << Rows{{std, 10}, {std, 10}, {unk, 5}, {std, 10}, {std, 20}} << 0 << Counts{3, 1} << Reals{10, 10, 10, 20};
    QTest::newRow("the first level starts at the first standard")
        << Rows{{unk, 5}, {std, 10}, {std, 10}} << 0 << Counts{2} << Reals{10, 10};
    QTest::newRow("no standard rows") << Rows{{unk, 5}, {unk, 6}} << 0 << Counts{} << Reals{};
    // NaN never equals NaN, so each NaN row opens a level of its own, giving counts 1, 1, 1.
    QTest::newRow("NaN amounts never equal")
        << Rows{{std, qQNaN()}, {std, qQNaN()}, {std, 1}} << 0 << Counts{1, 1, 1} << Reals{qQNaN(), qQNaN(), 1};
    Rows full;
    for (int i = 0; i < 255; ++i)
        full.append({std, 4.0});
    full.append({std, 8.0});
    // A level of exactly 255 rows still fits the byte count; the data lists no concentrations, so
    // that check is skipped.
    QTest::newRow("255 rows fit one level") << full << 0 << Counts{255, 1} << Reals{};
    Rows over = full;
    over.insert(0, {std, 4.0});
    // One more row makes that level 256, which cannot fit in an unsigned char; the getter returns
    // -1 and empties every output.
    QTest::newRow("256 rows in one level") << over << -1 << Counts{} << Reals{};
}

void tst_LegacyReaders::standardCounts()
{
    QFETCH(Rows, rows);
    QFETCH(int, result);
    QFETCH(Counts, counts);
    QFETCH(Reals, concs);

    const QString path = writeFile(QStringLiteral("std.txt"), resultsFile(rows));
    TXTResFile txt;
    Utils utils;
    {
        TestSupport::StreamCapture capture(stdout);
        // The parse happens in its own scope so its echo is captured and dropped before the
        // getter's output is captured.
        QVERIFY(utils.ParseTxtFile(path, txt));
    }
    // Each output is preset to {99} so the comparisons show it was replaced, or cleared on
    // failure, and not appended to.
    Reals des{99};
    Reals eps{99};
    Reals outConcs{99};
    Counts outCounts{99};
    TestSupport::StreamCapture capture(stdout);
    const int status = txt.getStdExpDEEPConc(QStringLiteral("Std"), des, eps, outConcs, outCounts);
    const QByteArray output = capture.finish();
    QCOMPARE(status, result);
    QCOMPARE(outCounts, counts);
    // The object keeps its own copy of the counts in m_numReps, equal to what is handed back.
    QCOMPARE(txt.m_numReps, counts);
    if (result != 0) {
        QCOMPARE(output, QByteArray("Failed: replicate level of more than 255 samples\n"));
        QVERIFY(des.isEmpty() && eps.isEmpty() && outConcs.isEmpty());
        return;
    }
    QVERIFY(output.isEmpty());
    QCOMPARE(des.size(), outConcs.size());
    QCOMPARE(eps.size(), outConcs.size());
    // An empty concs column in the data means only the list sizes are checked.
    if (!concs.isEmpty()) {
        QCOMPARE(outConcs.size(), concs.size());
        for (int i = 0; i < concs.size(); ++i) {
            QVERIFY(std::isnan(concs[i]) ? std::isnan(outConcs[i]) : outConcs[i] == concs[i]);
        }
    }
    // The rows taken are the "Std" rows in file order (row i has DE 10 i, EP 100 i).
    int k = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].first != QLatin1String("Std"))
            continue;
        QCOMPARE(des[k], 10.0 * (i + 1));
        QCOMPARE(eps[k], 100.0 * (i + 1));
        ++k;
    }
}

// Only type cells equal to "Unk" are taken. The fourth entry's embedded "\n" ends its line,
// leaving the cell "Unk\n", which does not match, so the DEs are 10 and 30 from rows 1 and 3.
void tst_LegacyReaders::unknowns()
{
    const QString path = writeFile(QStringLiteral("unk.txt"),
                                   resultsFile({{"Unk", 5}, {"Std", 10}, {"Unk", 7}, {"Unk\n", 7}}));
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    QVERIFY(utils.ParseTxtFile(path, txt));
    capture.finish();
    Reals des{1};
    Reals eps{1};
    // The presets of {1} are replaced, not appended to.
    QCOMPARE(txt.getUnkwnExpDEEPs(QStringLiteral("Unk"), des, eps), 0);
    QCOMPARE(des, (Reals{10, 30}));
    QCOMPARE(eps, (Reals{100, 300}));
}

void tst_LegacyReaders::missingColumns()
{
    // No event photons at all, and a short second row: only whole rows count.
    const QByteArray noEps = "V\nExpt. Type\tSample Amount\tDEp: Detected Events\tX\n"
                             "Std\t1\t10\t\nStd\t1\nStd\t2\t30\t\n";
    const QString path = writeFile(QStringLiteral("cols.txt"), noEps);
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    QVERIFY(utils.ParseTxtFile(path, txt));
    capture.finish();
    // The short second row has no DE cell, so there are two DEs against three amounts.
    QCOMPARE(txt.m_DEs.size(), 2);
    QCOMPARE(txt.m_sampleAmounts.size(), 3);
    Reals des, eps, concs;
    Counts counts;
    // With no EP column the lists cannot be matched up, so the result is still 0 but every output
    // is empty.
    QCOMPARE(txt.getStdExpDEEPConc(QStringLiteral("Std"), des, eps, concs, counts), 0);
    QVERIFY(des.isEmpty() && eps.isEmpty() && concs.isEmpty() && counts.isEmpty());
    QCOMPARE(txt.getUnkwnExpDEEPs(QStringLiteral("Std"), des, eps), 0);
    QVERIFY(des.isEmpty() && eps.isEmpty());
    // This method works without EP values. It pairs the two DEs with the first two amounts, 1 and
    // 1, which form one level of two.
    QCOMPARE(txt.getVordaneStdDEEPConc(des, eps, concs, counts), 0);
    QCOMPARE(des, (Reals{10, 30}));
    QCOMPARE(concs, (Reals{1, 1}));
    QCOMPARE(counts, (Counts{2}));

    TXTResFile empty;
    // A default-constructed object yields status 0 and empty outputs from both getters.
    QCOMPARE(empty.getVordaneStdDEEPConc(des, eps, concs, counts), 0);
    QVERIFY(des.isEmpty() && eps.isEmpty() && concs.isEmpty() && counts.isEmpty());
    QCOMPARE(empty.getStdExpDEEPConc(QStringLiteral("Std"), des, eps, concs, counts), 0);
    QVERIFY(des.isEmpty() && counts.isEmpty());
}

// The rows cover the standards export. Reading starts at a line containing "Standards" followed by
// a header line. Rows are taken until the plate changes from the first row's plate. A row is
// excluded only when its Exclude cell is exactly "TRUE" in any case, and a row is skipped when its
// response is empty.
void tst_LegacyReaders::standardsExport_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("samples");
    QTest::addColumn<Reals>("amounts");
    QTest::addColumn<Reals>("responses");
    QTest::addColumn<int>("linesRead");

    // Reading stops at the P2 row, so 8 lines are echoed and the P1 row A6 after it is never read.
    // A1 and A4 are kept; A2 is excluded and A3 has no response.
    QTest::newRow("excluded, empty and next-plate rows")
        << QByteArray("Run,1\nStandards\nPlate,Well,Expected Conc,Response,Exclude,Note\n"
                      "P1,A1,10,100,false,x\nP1,A2,10,110,TRUE,x\nP1,A3,20,,false,x\nP1,A4,20,220,False,x\n"
                      "P2,A5,30,300,false,x\nP1,A6,40,400,false,x\n")
        << 2 << Reals{10, 20} << Reals{100, 220} << 8;
    // In the last column the cells keep "\n" or "\r\n", so neither equals TRUE and both rows
    // count.
    QTest::newRow("TRUE in the last column keeps its line end")
        << QByteArray("Standards\nPlate,Expected,Response,Exclude\nP1,1,11,TRUE\nP1,2,22,true\r\n")
        << 2 << Reals{1, 2} << Reals{11, 22} << 4;
    QTest::newRow("TRUE not in the last column")
        << QByteArray("Standards\nPlate,Expected,Response,Exclude,End\nP1,1,11,TRUE,\nP1,2,22,no,\n") << 1
        << Reals{2} << Reals{22} << 4;
    // "My Standards,x" is followed by "Well,1", which is no header, so the search goes on to
    // "Standards list". Both Expected columns add amounts, giving 1.5 and 2.5 from the first row.
    QTest::newRow("search goes on after a line that is no header")
        << QByteArray("My Standards,x\nWell,1\nStandards list\nPlate 7,Expected A,Response,Expected B\n"
                      "Q,1.5,15,2.5\nQ,3,30\n")
        << 2 << Reals{1.5, 2.5, 3} << Reals{15, 30} << 6;
    // "P,5" gives a response but no expected amount; the final "P" has neither and is not counted.
    QTest::newRow("a short row has no response") << QByteArray("Standards\nPlate,Response,Expected\nP,5\nP")
                                                 << 1 << Reals{} << Reals{5} << 4;
    QTest::newRow("header at the end of the file") << QByteArray("Standards\nPlate,Response\n") << 0 << Reals{}
                                                   << Reals{} << 2;
}

void tst_LegacyReaders::standardsExport()
{
    QFETCH(QByteArray, content);
    QFETCH(int, samples);
    QFETCH(Reals, amounts);
    QFETCH(Reals, responses);
    QFETCH(int, linesRead);

    const QString path = writeFile(QStringLiteral("standards.csv"), content);
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseVordaneCSV(path, txt);
    const QByteArray output = capture.finish();
    QVERIFY(parsed);
    QCOMPARE(txt.m_sampleAmounts, amounts);
    QCOMPARE(txt.m_DEs, responses);
    QByteArray expected;
    const QList<QByteArray> lines = content.split('\n');
    // Each line the reader consumed is echoed trimmed, then the parsed-sample count.
    for (int i = 0; i < linesRead; ++i)
        expected += lines.at(i).trimmed() + '\n';
    expected += "Parsed " + QByteArray::number(samples) + " standard samples.\n";
    QCOMPARE(output, expected);
    QVERIFY(!txt.m_header.isEmpty());
    QVERIFY(txt.m_header.first().contains(QLatin1String("Plate")));
}

void tst_LegacyReaders::standardsExportFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("message");
    const QByteArray noHeader = "Failed to read standards header line of file: ";
    QTest::newRow("missing file") << QByteArray() << false << QByteArray("Failed to open the file: ");
    QTest::newRow("empty file") << QByteArray() << true << noHeader;
    // With no start line, every line is echoed before the failure message.
    QTest::newRow("no standards line") << QByteArray("Plate,Response\nP,1\n") << true
                                       << QByteArray("Plate,Response\nP,1\n") + noHeader;
    QTest::newRow("standards as the last line") << QByteArray("x\nStandards") << true
                                                << QByteArray("x\nStandards\n") + noHeader;
    // The second "Standards" line is taken as the would-be header; the search then resumes after
    // it, so it never starts a section itself.
    QTest::newRow("a second standards line right after is not a start")
        << QByteArray("Standards\nStandards\nPlate,Response\n") << true
        << QByteArray("Standards\nStandards\nPlate,Response\n") + noHeader;
}

void tst_LegacyReaders::standardsExportFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QByteArray, message);
    const QString path = exists ? writeFile(QStringLiteral("s.csv"), content) : m_dir->filePath("none.csv");
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    const bool parsed = utils.ParseVordaneCSV(path, txt);
    const QByteArray output = capture.finish();
    QVERIFY(!parsed);
    QCOMPARE(output, message + path.toUtf8() + '\n');
}

void tst_LegacyReaders::standardsCounts()
{
    const QString path = writeFile(QStringLiteral("counts.csv"),
                                   "Standards\nPlate,Expected,Response,End\nP,10,1,\nP,10,2,\nP,20,3,\nP,10,4,\n");
    TXTResFile txt;
    Utils utils;
    TestSupport::StreamCapture capture(stdout);
    QVERIFY(utils.ParseVordaneCSV(path, txt));
    capture.finish();
    Reals des, eps, concs;
    Counts counts;
    QCOMPARE(txt.getVordaneStdDEEPConc(des, eps, concs, counts), 0);
    QCOMPARE(des, (Reals{1, 2, 3, 4}));
    // The export carries only responses, so the EP list is filled with the same values as the DE
    // list.
    QCOMPARE(eps, des);
    QCOMPARE(concs, (Reals{10, 10, 20, 10}));
    QCOMPARE(counts, (Counts{2, 1, 1}));
    QCOMPARE(txt.m_numReps, counts);

    QByteArray big = "Standards\nPlate,Expected,Response,End\n";
    // 300 consecutive rows share the amount 5 and so form one level larger than 255.
    for (int i = 0; i < 300; ++i)
        big += "P,5," + QByteArray::number(i) + ",\n";
    const QString bigPath = writeFile(QStringLiteral("big.csv"), big);
    TXTResFile many;
    {
        TestSupport::StreamCapture quiet(stdout);
        QVERIFY(utils.ParseVordaneCSV(bigPath, many));
    }
    TestSupport::StreamCapture failure(stdout);
    const int status = many.getVordaneStdDEEPConc(des, eps, concs, counts);
    const QByteArray output = failure.finish();
    QCOMPARE(status, -1);
    QCOMPARE(output, QByteArray("Failed: replicate level of more than 255 samples\n"));
    // On -1 all four outputs are emptied, even though they held the earlier results.
    QVERIFY(des.isEmpty() && eps.isEmpty() && concs.isEmpty() && counts.isEmpty());
}

void tst_LegacyReaders::textReadersRandomBytes()
{
    QRandomGenerator rng(2024);
    // The alphabet mixes separators, digits and the words and header names the readers look for,
    // so random text often reaches their parsing branches.
    const QByteArray alphabet = QByteArray("\t\n\r,0123456789.-eStandardsPlateResponseExpectedExclude")
                                + QByteArray("Run ID\tSample Amount\tExpt. Type\tDEp: Detected Events\t");
    Utils utils;
    for (int round = 0; round < 60; ++round) {
        QByteArray content;
        const int size = int(rng.bounded(3000));
        for (int i = 0; i < size; ++i) {
            // Even rounds draw from the alphabet and odd rounds from all 256 byte values.
            content += round % 2 ? char(rng.bounded(256)) : alphabet.at(int(rng.bounded(alphabet.size())));
        }
        const QString path = writeFile(QStringLiteral("rand%1").arg(round), content);
        TXTResFile txt;
        Reals des, eps, concs;
        Counts counts;
        TestSupport::StreamCapture capture(stdout);
        // The results are ignored on purpose; only the list invariants below are checked after
        // every reader and getter has run on the same object.
        utils.ParseTxtFile(path, txt);
        utils.ParseVordaneCSV(path, txt);
        txt.getStdExpDEEPConc(QStringLiteral("Std"), des, eps, concs, counts);
        txt.getUnkwnExpDEEPs(QStringLiteral("Unk"), des, eps);
        txt.getVordaneStdDEEPConc(des, eps, concs, counts);
        capture.finish();
        // Each getter that ran last must leave the DE and concentration lists the same length,
        // with EPs equal to DEs.
        QCOMPARE(des.size(), concs.size());
        QCOMPARE(eps, des);
    }
}

// Generates a main that runs the tests without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in this source file.
QTEST_GUILESS_MAIN(tst_LegacyReaders)
#include "tst_legacyreaders.moc"
