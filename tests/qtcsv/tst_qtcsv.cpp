/*
 * Tests the CSV reader and writer on in-memory QBuffers, fixture files and a JSON oracle of
 * expected cells. readBytes wraps bytes in a buffer and parses them with Reader::readToList, and
 * writeRows fills a StringData and serialises it with Writer::write; between them they carry
 * almost every case. Data-driven slots pair a `_data` table with a test that pulls each column by
 * QFETCH, and readAcrossChunks reuses the readToList table. The remaining slots check processors,
 * device modes, byte-order marks and write failures against the same helpers.
 */
#include "qtcsv/Reader.h"
#include "qtcsv/StringData.h"
#include "qtcsv/Writer.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QStringEncoder>
#include <QTest>

using Rows = QList<QStringList>;

namespace {

// Parses a copy of the bytes with the given separator and delimiter. If the buffer cannot be
// opened it returns a single "<not opened>" row, so a failed open cannot pass for an empty result
// such as the "empty data" case expects.
Rows readBytes(const QByteArray &bytes, const QString &separator = QStringLiteral(","),
               const QString &delimiter = QStringLiteral("\""), QIODevice::OpenMode mode = QIODevice::ReadOnly)
{
    // QBuffer needs a non-const QByteArray pointer, hence the local copy of the const argument.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    // The mode is a parameter so that readTextModeDevice can add QIODevice::Text.
    if (!buffer.open(mode))
        return {QStringList{QStringLiteral("<not opened>")}};
    return QtCSV::Reader::readToList(buffer, separator, delimiter);
}

// Writes the rows, plus an optional header and footer row, to an in-memory buffer and returns what
// was written. The bytes are returned whatever Writer::write reports; that result reaches the
// caller only through ok when it is not null.
QByteArray writeRows(const Rows &rows, const QString &separator, const QString &delimiter,
                     const QStringList &header = {}, const QStringList &footer = {}, bool *ok = nullptr)
{
    QtCSV::StringData data;
    for (const QStringList &row : rows)
        data.addRow(row);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool written = QtCSV::Writer::write(buffer, data, separator, delimiter, header, footer);
    if (ok)
        *ok = written;
    return bytes;
}

// Reads a fixture under the qtcsv test-data folder, giving an empty array if the file cannot be
// opened; callers check for emptiness to catch a missing fixture.
QByteArray fileBytes(const QString &name)
{
    QFile file(TestSupport::testDataPath(QStringLiteral("/qtcsv/")) + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns a JSON array of arrays into rows; a non-array row becomes an empty row and a non-string
// cell an empty string, through toArray and toString.
Rows rowsFromJson(const QJsonArray &array)
{
    Rows rows;
    for (const QJsonValue &row : array) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

// A missing or malformed oracle file gives an empty object, so the lookups after it yield empty
// arrays, which the tests reject with isEmpty checks.
QJsonObject oracle()
{
    return QJsonDocument::fromJson(fileBytes(QStringLiteral("oracle.json"))).object();
}

} // namespace

class tst_QtCsv : public QObject
{
    Q_OBJECT

private slots:
    void readToList_data();
    void readToList();
    void readAcrossChunks_data();
    void readAcrossChunks();
    void processorStopsRead();
    void readTextModeDevice();
    void readUnreadableDevice();
    void readMatchesPython();
    void readMarkedEncodings_data();
    void readMarkedEncodings();
    void rowLimitsAndLines();
    void loneSurrogatesReplaced();

    void write_data();
    void write();
    void writeMatchesPython_data();
    void writeMatchesPython();
    void writeFailures();
    void writeReadsBack();
    void stringData();
};

// Each row gives input bytes, the separator and delimiter to read with, and the rows expected
// back.
void tst_QtCsv::readToList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<Rows>("expected");

    const QString comma = QStringLiteral(",");
    const QString quote = QStringLiteral("\"");
    QTest::newRow("plain rows") << QByteArray("a,b,c\n1,2,3\n") << comma << quote
                                << Rows{{"a", "b", "c"}, {"1", "2", "3"}};
    QTest::newRow("crlf same as lf") << QByteArray("a,b\r\n1,2\r\n") << comma << quote << Rows{{"a", "b"}, {"1", "2"}};
    QTest::newRow("lone cr ends a row") << QByteArray("a,b\r1,2\r") << comma << quote << Rows{{"a", "b"}, {"1", "2"}};
    // CR CR LF counts as one line end, not as a row followed by an empty row.
    QTest::newRow("cr cr lf ends one row") << QByteArray("a,b\r\r\n1,2\r\r\n") << comma << quote
                                           << Rows{{"a", "b"}, {"1", "2"}};
    // Traced: a\r, b\n, c\r\n and d\r\r\n each end one row; after e, the \n ends it and the \r
    // that follows ends an empty row; f ends without a line end, giving seven rows.
    QTest::newRow("mixed line ends") << QByteArray("a\rb\nc\r\nd\r\r\ne\n\rf") << comma << quote
                                     << Rows{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {}, {"f"}};
    // Inside quotes the same CR CR LF collapses to a single LF in the field.
    QTest::newRow("cr cr lf inside quotes reads as lf") << QByteArray("\"a\r\r\nb\",c\r\r\n") << comma << quote
                                                        << Rows{{"a\nb", "c"}};
    QTest::newRow("no final line end") << QByteArray("a,b\n1,2") << comma << quote << Rows{{"a", "b"}, {"1", "2"}};
    QTest::newRow("separator inside quotes") << QByteArray("\"a,b\",c\n") << comma << quote << Rows{{"a,b", "c"}};
    // "say ""hi""" reads as say "hi", and """" (a quoted doubled quote) reads as one quote
    // character.
    QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",\"\"\"\"\n") << comma << quote
                                    << Rows{{"say \"hi\"", "\""}};
    QTest::newRow("lf inside quotes") << QByteArray("\"a\nb\",c\n") << comma << quote << Rows{{"a\nb", "c"}};
    QTest::newRow("crlf inside quotes reads as lf") << QByteArray("\"a\r\nb\",c\r\n") << comma << quote
                                                    << Rows{{"a\nb", "c"}};
    QTest::newRow("cr inside quotes reads as lf") << QByteArray("\"a\rb\",c\n") << comma << quote
                                                  << Rows{{"a\nb", "c"}};
    // A quoted empty field gives a row holding one empty string, unlike the bare empty line below,
    // which gives a row with no fields.
    QTest::newRow("empty quoted line") << QByteArray("a\n\"\"\nb\n") << comma << quote
                                       << Rows{{"a"}, {""}, {"b"}};
    QTest::newRow("quoted line break only") << QByteArray("\"\r\n\"\n") << comma << quote << Rows{{"\n"}};
    QTest::newRow("empty line gives empty row") << QByteArray("a\n\nb\n") << comma << quote
                                                << Rows{{"a"}, {}, {"b"}};
    QTest::newRow("empty lines crlf") << QByteArray("a\r\n\r\n\r\nb\r\n") << comma << quote
                                      << Rows{{"a"}, {}, {}, {"b"}};
    QTest::newRow("empty fields") << QByteArray(",a,,b\n") << comma << quote << Rows{{"", "a", "", "b"}};
    QTest::newRow("trailing separator") << QByteArray("a,b,\n,\n") << comma << quote
                                        << Rows{{"a", "b", ""}, {"", ""}};
    // Unquoted fields keep their spaces, and a quote that does not open the field is plain text,
    // so " \" b \" " keeps its quotes.
    QTest::newRow("blanks kept") << QByteArray(" a , \" b \" ,  \n") << comma << quote
                                 << Rows{{" a ", " \" b \" ", "  "}};
    // Text after a closing quote joins the same field: "ab"c reads as abc.
    QTest::newRow("text after closing quote kept") << QByteArray("\"ab\"c,d\n") << comma << quote
                                                   << Rows{{"abc", "d"}};
    QTest::newRow("quote inside a bare field") << QByteArray("a\"b,c\n") << comma << quote << Rows{{"a\"b", "c"}};
    QTest::newRow("non-ascii") << QByteArray("µg/mL,Ångström,中文,🧪\n") << comma << quote
                               << Rows{{"µg/mL", "Ångström", "中文", "🧪"}};
    QTest::newRow("bom skipped") << QByteArray("\xEF\xBB\xBFProgram,xPONENT\n") << comma << quote
                                 << Rows{{"Program", "xPONENT"}};
    QTest::newRow("bom before quoted field") << QByteArray("\xEF\xBB\xBF\"Program\",x\n") << comma << quote
                                             << Rows{{"Program", "x"}};
    // An opening quote that is never closed takes everything to the end of the data, line ends and
    // separators included.
    QTest::newRow("quote left open runs to the end") << QByteArray("a,\"b\nc,d\ne\n") << comma << quote
                                                     << Rows{{"a", "b\nc,d\ne\n"}};
    QTest::newRow("quote left open without line end") << QByteArray("\"abc") << comma << quote << Rows{{"abc"}};
    QTest::newRow("empty data") << QByteArray() << comma << quote << Rows{};
    // A lone line end gives one empty row, while empty data gives no rows at all.
    QTest::newRow("single line end") << QByteArray("\n") << comma << quote << Rows{{}};
    QTest::newRow("tab separator") << QByteArray("a\tb,c\t\"d\te\"\n") << QStringLiteral("\t") << quote
                                   << Rows{{"a", "b,c", "d\te"}};
    QTest::newRow("semicolon separator") << QByteArray("a;\"b;c\";d\n") << QStringLiteral(";") << quote
                                         << Rows{{"a", "b;c", "d"}};
    QTest::newRow("two-character separator") << QByteArray("a::b::\"c::d\"\n") << QStringLiteral("::") << quote
                                             << Rows{{"a", "b", "c::d"}};
    // With no delimiter, quotes are ordinary characters, so "a,b" splits at its comma.
    QTest::newRow("empty delimiter keeps quotes") << QByteArray("\"a,b\",c\n") << comma << QString()
                                                  << Rows{{"\"a", "b\"", "c"}};
    QTest::newRow("single-quote delimiter") << QByteArray("'a,b','it''s'\n") << comma << QStringLiteral("'")
                                            << Rows{{"a,b", "it's"}};
}

void tst_QtCsv::readToList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QString, delimiter);
    QFETCH(Rows, expected);
    QCOMPARE(readBytes(bytes, separator, delimiter), expected);
}

void tst_QtCsv::readAcrossChunks_data()
{
    // The same table is reused: readAcrossChunks runs each case behind a filler row.
    readToList_data();
}

// The reader decodes and parses 64 KiB at a time: every case above reads the
// same wherever that boundary falls inside it (after a long first row), be
// it in a multi-byte character, a CR LF, a doubled quote or a separator.
void tst_QtCsv::readAcrossChunks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QString, delimiter);
    QFETCH(Rows, expected);
    // A byte-order mark counts only at the start of the data: it stays there.
    const QByteArray mark("\xEF\xBB\xBF");
    // The mark is split off so the filler can go between it and the rest, keeping the mark at the
    // very start.
    const bool marked = bytes.startsWith(mark);
    const QByteArray rest = marked ? bytes.mid(mark.size()) : bytes;
    constexpr int CHUNK = 64 * 1024;
    // The boundary sits at byte `at` of the rest, from before its first byte (at = 0) to after its
    // last (at = rest.size()), so each case is read rest.size() + 1 times.
    for (int at = 0; at <= rest.size(); ++at) {
        // Filler plus its LF, plus the mark if any, fills CHUNK - at bytes: with no mark and at =
        // 0 the filler is 65535 bytes and the rest begins exactly at the 64 KiB boundary.
        const QByteArray filler(CHUNK - at - 1 - (marked ? mark.size() : 0), 'x');
        // The filler is all ASCII, so its Latin-1 decoding is the text the reader should return as
        // the first row.
        Rows withFiller{{QString::fromLatin1(filler)}};
        withFiller += expected;
        QCOMPARE(readBytes((marked ? mark : QByteArray()) + filler + '\n' + rest, separator, delimiter),
                 withFiller);
    }
}

// A processor that says stop ends the read at once, between rows or before
// the first.
void tst_QtCsv::processorStopsRead()
{
    // Keeps each row before answering, so the row that asks to stop is still recorded; returning
    // false once rows.size() reaches stopAfter asks the reader to stop.
    class Counter : public QtCSV::AbstractProcessor
    {
    public:
        bool processRowElements(const QList<QString> &elements) override
        {
            rows << elements;
            return rows.size() < stopAfter;
        }
        bool stopRequested() const override { return stopAtOnce; }

        Rows rows;
        int stopAfter = 2;
        bool stopAtOnce = false;
    };

    QByteArray bytes("a,b\nc,d\ne,f\n");
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Counter counter;
    // With stopAfter 2 the second row returns false: two rows are kept and readToProcessor reports
    // false.
    QVERIFY(!QtCSV::Reader::readToProcessor(buffer, counter));
    QCOMPARE(counter.rows, (Rows{{"a", "b"}, {"c", "d"}}));

    // Rewinds the same buffer so each processor reads the data from its first byte.
    QVERIFY(buffer.seek(0));
    Counter stopped;
    stopped.stopAtOnce = true;
    // stopRequested is true from the start, so no row reaches the processor and the read still
    // reports false.
    QVERIFY(!QtCSV::Reader::readToProcessor(buffer, stopped));
    QVERIFY(stopped.rows.isEmpty());

    QVERIFY(buffer.seek(0));
    Counter all;
    all.stopAfter = 4;
    // Three rows never reach stopAfter 4, so the read runs to the end and reports true.
    QVERIFY(QtCSV::Reader::readToProcessor(buffer, all));
    QCOMPARE(all.rows, (Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
}

// A text-mode device drops the CR of every CRLF before the reader sees it:
// the rows are those of the plain device.
void tst_QtCsv::readTextModeDevice()
{
    const QByteArray crlf("Program,\"a\r\nb\"\r\n\r\nx,y\r\n");
    const QByteArray lf("Program,\"a\nb\"\n\nx,y\n");
    const Rows expected{{"Program", "a\nb"}, {}, {"x", "y"}};
    QCOMPARE(readBytes(crlf, ",", "\"", QIODevice::ReadOnly | QIODevice::Text), expected);
    QCOMPARE(readBytes(lf, ",", "\"", QIODevice::ReadOnly | QIODevice::Text), expected);
    // Without Text mode the reader itself handles CR LF, giving the same rows.
    QCOMPARE(readBytes(crlf), expected);
}

void tst_QtCsv::readUnreadableDevice()
{
    QByteArray bytes("a,b\n");
    QBuffer closed(&bytes);
    // The buffer was never opened, so nothing can be read and the list is empty.
    QVERIFY(QtCSV::Reader::readToList(closed).isEmpty());
    QBuffer writeOnly(&bytes);
    QVERIFY(writeOnly.open(QIODevice::WriteOnly));
    // Open, but only for writing: still no rows.
    QVERIFY(QtCSV::Reader::readToList(writeOnly).isEmpty());
}

void tst_QtCsv::readMatchesPython()
{
    // The fixture file and the oracle's "read" array must both be present, or the comparison would
    // pass on two empty lists.
    const QByteArray bytes = fileBytes(QStringLiteral("read.csv"));
    QVERIFY(!bytes.isEmpty());
    const Rows expected = rowsFromJson(oracle().value(QStringLiteral("read")).toArray());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readBytes(bytes), expected);
}

void tst_QtCsv::readMarkedEncodings_data()
{
    QTest::addColumn<QString>("encoding");
    for (const char *name : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A byte-order mark names the encoding whatever the reader was told: the
// same text, written with the mark, gives the same rows, also where chunk
// boundaries cut characters and surrogate pairs.
void tst_QtCsv::readMarkedEncodings()
{
    QFETCH(QString, encoding);
    // The first rows hold a CR LF row end, a CR LF inside quotes, non-ASCII text and a lone CR
    // that ends a row before "last".
    QString text = QStringLiteral("Program,\"µg/mL, Ångström\"\r\n\"a\r\nb\",中文,🧪\rlast\n");
    // Past the first chunks, so that boundaries fall inside characters.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("🧪%1,x\n").arg(i);
    // The expected rows come from reading the UTF-8 text itself; the size and row checks below pin
    // that reading down.
    const Rows expected = readBytes(text.toUtf8());
    // Three rows from the first lines (the quoted CR LF keeps its row whole) plus the 20000
    // generated ones.
    QCOMPARE(expected.size(), 20003);
    QCOMPARE(expected.at(1), (QStringList{"a\nb", "中文", "🧪"}));

    const QHash<QString, QStringConverter::Encoding> encodings{
        {QStringLiteral("UTF-8"), QStringConverter::Utf8},
        {QStringLiteral("UTF-16LE"), QStringConverter::Utf16LE},
        {QStringLiteral("UTF-16BE"), QStringConverter::Utf16BE},
        {QStringLiteral("UTF-32LE"), QStringConverter::Utf32LE},
        {QStringLiteral("UTF-32BE"), QStringConverter::Utf32BE}};
    // WriteBom puts the encoding's byte-order mark before the text; readBytes is not told the
    // encoding.
    QStringEncoder encoder(encodings.value(encoding), QStringConverter::Flag::WriteBom);
    const QByteArray marked = encoder.encode(text);
    QVERIFY(!encoder.hasError());
    // More than three 64 KiB chunks, so several chunk boundaries fall inside the encoded text
    // whatever its width.
    QVERIFY(marked.size() > 3 * 64 * 1024);
    QCOMPARE(readBytes(marked), expected);
}

// A processor's limits cut a field and a row without holding what lies
// beyond; each row says the line it starts on.
void tst_QtCsv::rowLimitsAndLines()
{
    // Allows four characters per field and three fields per row; rowCut raises a flag that
    // processRowElements records for the row and then clears.
    class Limited : public QtCSV::AbstractProcessor
    {
    public:
        bool processRowElements(const QList<QString> &elements) override
        {
            rows << elements;
            lines << rowLine();
            cut << (m_cutSeen ? 1 : 0);
            m_cutSeen = false;
            return true;
        }
        qsizetype maxFieldLength() const override { return 4; }
        qsizetype maxFields() const override { return 3; }
        void rowCut() override { m_cutSeen = true; }

        Rows rows;
        QList<qsizetype> lines;
        QList<int> cut;

    private:
        bool m_cutSeen = false;
    };

    // A field of 200,000 characters left open runs to the end: it is kept
    // cut to four.
    QByteArray bytes("abcdefg,b,c,d,e\nxy\n\"q\r\nr\"\r\nz\r\r\n\rlast,\"");
    bytes += QByteArray(200000, 'w');
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Limited limited;
    QVERIFY(QtCSV::Reader::readToProcessor(buffer, limited));
    // Traced: "abcdefg" is cut to "abcd" and fields d and e are dropped; the quoted "q\r\nr" reads
    // as q\nr; z\r\r\n and the lone \r give a row and an empty row; the open quote after "last,"
    // keeps only "wwww".
    QCOMPARE(limited.rows,
             (Rows{{"abcd", "b", "c"}, {"xy"}, {"q\nr"}, {"z"}, {}, {"last", "wwww"}}));
    QCOMPARE(limited.lines, (QList<qsizetype>{1, 2, 3, 5, 6, 7}));
    // Only the first row (cut field and dropped fields) and the last (cut open field) report a
    // cut.
    QCOMPARE(limited.cut, (QList<int>{1, 0, 0, 0, 0, 1}));
}

// UTF-16 and UTF-32 can carry halves of surrogate pairs that no writer can
// encode: they read as U+FFFD, as malformed UTF-8 does; whole pairs stay.
void tst_QtCsv::loneSurrogatesReplaced()
{
    // Each lone half becomes U+FFFD, while the whole pair in the second field stays one character.
    const Rows expected{{QStringLiteral("a\uFFFD"), QStringLiteral("\uFFFDb") + QString::fromUcs4(U"\U00010402")}};
    // FF FE marks UTF-16 little-endian; each code unit is then appended as its two in-memory
    // bytes.
    QByteArray utf16("\xFF\xFE", 2);
    for (const char16_t unit : {u'a', char16_t(0xD800), u',', char16_t(0xDC00), u'b', char16_t(0xD801),
                                char16_t(0xDC02), u'\n'})
        utf16 += QByteArray(reinterpret_cast<const char *>(&unit), 2);
    QCOMPARE(readBytes(utf16), expected);
    // FF FE 00 00 marks UTF-32 little-endian; the surrogate values go in as single code points,
    // and 0x10402 is one whole code point.
    QByteArray utf32("\xFF\xFE\x00\x00", 4);
    for (const char32_t code : {U'a', char32_t(0xD800), U',', char32_t(0xDC00), U'b', char32_t(0x10402), U'\n'})
        utf32 += QByteArray(reinterpret_cast<const char *>(&code), 4);
    QCOMPARE(readBytes(utf32), expected);
}

void tst_QtCsv::write_data()
{
    // Each row gives cells, separator, delimiter, header and footer rows, and the exact bytes
    // expected.
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("footer");
    QTest::addColumn<QByteArray>("expected");

    const QString comma = QStringLiteral(",");
    const QString quote = QStringLiteral("\"");
    // With a delimiter every field is quoted, the empty one too, and inner quotes are doubled.
    QTest::newRow("comma quotes every field")
        << Rows{{"a", "", "b,c"}, {"say \"hi\""}} << comma << quote << QStringList() << QStringList()
        << QByteArray("\"a\",\"\",\"b,c\"\n\"say \"\"hi\"\"\"\n");
    // An empty row is written as a bare line end with no quotes.
    QTest::newRow("empty row is a bare line end")
        << Rows{{"Title"}, {}, {"x"}} << comma << quote << QStringList() << QStringList()
        << QByteArray("\"Title\"\n\n\"x\"\n");
    QTest::newRow("line breaks kept inside quotes")
        << Rows{{"a\nb", "c\r\nd"}} << comma << quote << QStringList() << QStringList()
        << QByteArray("\"a\nb\",\"c\r\nd\"\n");
    // With no delimiter, only fields holding the separator, a quote or a line break are quoted,
    // still with " and doubling; the semicolon is not special with a tab separator, and the empty
    // last field leaves a trailing tab.
    QTest::newRow("tab without delimiter quotes only what needs it")
        << Rows{{"plain", "has\ttab", "has \"quote\"", "both\t\"", "semi;colon", ""}} << QStringLiteral("\t")
        << QString() << QStringList() << QStringList()
        << QByteArray("plain\t\"has\ttab\"\t\"has \"\"quote\"\"\"\t\"both\t\"\"\"\tsemi;colon\t\n");
    // A lone CR also makes a field quoted.
    QTest::newRow("semicolon without delimiter")
        << Rows{{"a;b", "c,d", "e\nf", "g\rh"}} << QStringLiteral(";") << QString() << QStringList()
        << QStringList() << QByteArray("\"a;b\";c,d;\"e\nf\";\"g\rh\"\n");
    QTest::newRow("header and footer rows")
        << Rows{{"1", "2"}} << comma << quote << QStringList{"h1", "h2"} << QStringList{"end"}
        << QByteArray("\"h1\",\"h2\"\n\"1\",\"2\"\n\"end\"\n");
    // UTF-8 output starts with no byte-order mark.
    QTest::newRow("non-ascii without bom")
        << Rows{{"µg/mL", "🧪"}} << comma << quote << QStringList() << QStringList()
        << QByteArray("\"µg/mL\",\"🧪\"\n");
    // No rows and no header or footer give no bytes, while write still reports success.
    QTest::newRow("nothing to write") << Rows{} << comma << quote << QStringList() << QStringList() << QByteArray();
}

void tst_QtCsv::write()
{
    QFETCH(Rows, rows);
    QFETCH(QString, separator);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, header);
    QFETCH(QStringList, footer);
    QFETCH(QByteArray, expected);
    // Starts false so the check below fails if writeRows never stores the result.
    bool ok = false;
    QCOMPARE(writeRows(rows, separator, delimiter, header, footer, &ok), expected);
    QVERIFY(ok);
}

// Python's csv module wrote the same cells with the matching quoting, and
// parsed its files back to those cells: equal bytes mean Python reads our
// output as our input.
void tst_QtCsv::writeMatchesPython_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("delimiter");

    QTest::newRow("comma, quoted") << QStringLiteral("write_comma.csv") << QStringLiteral(",")
                                   << QStringLiteral("\"");
    QTest::newRow("tab, minimal") << QStringLiteral("write_tab.txt") << QStringLiteral("\t") << QString();
    QTest::newRow("semicolon, minimal") << QStringLiteral("write_semicolon.csv") << QStringLiteral(";")
                                        << QString();
}

void tst_QtCsv::writeMatchesPython()
{
    QFETCH(QString, file);
    QFETCH(QString, separator);
    QFETCH(QString, delimiter);
    // All three files must hold the same oracle cells written with their own separator and
    // quoting.
    const Rows cells = rowsFromJson(oracle().value(QStringLiteral("write")).toArray());
    QVERIFY(!cells.isEmpty());
    const QByteArray expected = fileBytes(file);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(writeRows(cells, separator, delimiter), expected);
}

void tst_QtCsv::writeFailures()
{
    QtCSV::StringData data;
    data.addRow(QStringList{"a", "b"});

    // A full disk shows when the file's buffer is flushed.
    QFile full(QStringLiteral("/dev/full"));
    // /dev/full opens but refuses every write; where it is missing the slot is skipped, the closed
    // and read-only checks included.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Text))
        QSKIP("no /dev/full here");
    // Writer::write must report the failure that shows only when the data is flushed to the
    // device.
    QVERIFY(!QtCSV::Writer::write(full, data, ",", "\""));

    QByteArray bytes;
    QBuffer closed(&bytes);
    // A buffer never opened, then one opened only for reading: both writes are refused.
    QVERIFY(!QtCSV::Writer::write(closed, data));
    QBuffer readOnly(&bytes);
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    QVERIFY(!QtCSV::Writer::write(readOnly, data));
}

void tst_QtCsv::writeReadsBack()
{
    // Cells with the separator, quotes, an empty field, an empty row, a line break, edge spaces,
    // non-ASCII and a tab.
    const Rows rows{{"a,b", "\"q\"", ""}, {}, {"line\nbreak", " x "}, {"µ", "\t"}};
    for (const QString &separator : {QStringLiteral(","), QStringLiteral("\t"), QStringLiteral(";")}) {
        for (const QString &delimiter : {QStringLiteral("\""), QString()}) {
            const QByteArray bytes = writeRows(rows, separator, delimiter);
            // Always read back with the " delimiter: the minimal writer still quotes with " where
            // a field needs it.
            QCOMPARE(readBytes(bytes, separator, QStringLiteral("\"")), rows);
        }
    }
}

void tst_QtCsv::stringData()
{
    QtCSV::StringData data;
    QVERIFY(data.isEmpty());
    // An added empty row already makes the data non-empty.
    data.addEmptyRow();
    QVERIFY(!data.isEmpty());
    // The QString overload adds a row of one field.
    data.addRow(QStringLiteral("one field"));
    data.addRow(QStringList{"x", "y"});
    QCOMPARE(data.rows(), (Rows{{}, {"one field"}, {"x", "y"}}));
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(tst_QtCsv)
#include "tst_qtcsv.moc"
