// Names no file can hold (a control character, a lone UTF-16 surrogate,
// U+FFFE and U+FFFF, which XML 1.0 has no place for): made writable where
// they enter, so that every workbook opens in openpyxl and parses as strict
// XML, and every delimited report reads in Python's csv module; names that
// become alike stay apart; the workbook layer writes no such character
// whatever route a text took.

#include "BinaryResultsFactory.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CExperimentData.h"
#include "CWellData.h"
#include "InfoItem.h"
#include "LuminexFactory.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "MultiAnalyteRawDataExcelReportWriter.h"
#include "PlateFormatExcelReportWriter.h"
#include "XlBook.h"
#include "ExperimentCsvReportWriter.h"
#include "FakeSecurityPolicy.h"
#include "PythonCsv.h"
#include "RawDataCsvReportWriter.h"
#include "ReportChartPictures.h"
#include "SingleAnalyteCurvePotencyReporter.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "SingleAnalyteRawDataExcelWriter.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "XlsxReadBack.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// U+0001 is a control character XML 1.0 forbids; the tests expect it dropped rather than replaced,
// so this name is written and reopened as plain "IL-2".
const QString CONTROL_NAME = QStringLiteral("IL-2") + QChar(0x01);
// 0xD800 is a high surrogate followed by 'a' instead of a low one, so it stands alone; reopened,
// it becomes U+FFFD and the 'a' after it is kept.
const QString SURROGATE_NAME = QStringLiteral("TNF-") + QChar(0xD800) + QStringLiteral("a");
// 0xDC00 is a low surrogate at the very end with no high one before it; it serves as the units of
// the first analyte only.
const QString SURROGATE_UNITS = QStringLiteral("pg/mL") + QChar(0xDC00);
const QChar FFFE(0xFFFE);
const QChar FFFF(0xFFFF);
// U+FFFD, the character the tests expect wherever a noncharacter or lone surrogate was, and
// wherever the workbook layer met any forbidden character.
const QChar REPLACED(QChar::ReplacementCharacter);

// Why openpyxl or expat refuse the workbook at path; empty when both read it.
QString refusal(const QString &path)
{
    // openpyxl is tried first, and its message is cut to 2000 characters; the XML parts are
    // checked only when it loads, one line per malformed part, so an empty result means both
    // readers accepted the file.
    TestSupport::XlsxReadBack book;
    QString error;
    if (!book.load(path, &error))
        return QStringLiteral("openpyxl: ") + error.left(2000);
    return TestSupport::malformedXmlParts(path).join(QLatin1Char('\n'));
}

} // namespace

// Each slot builds, reopens or imports a test that holds unwritable text, writes exports into
// m_dir, and reads them back through openpyxl, expat or Python's csv module.
class tst_UnwritableNames : public QObject
{
    Q_OBJECT

private slots:
    // Must run before the other slots, since namedTest, reopen and importCsv all use
    // m_environment.
    void initTestCase();
    void sheetNamesDropControlCharacters();
    void reopenedNamesAreWritable();
    void importedNoncharactersGiveWellFormedWorkbooks();
    void heldNoncharactersGiveWellFormedWorkbooks();
    void workbookLayerWritesXmlCharactersOnly();
    void namesWrittenAlikeStayTwo();
    void groupNamesWrittenAlikeStayTwo();

private:
    // The full test with its two analytes renamed as given.
    QSharedPointer<CTest> namedTest(const QString &first, const QString &second, const QString &units) const;
    // The names and units of the test's analytes, in order.
    static QStringList analyteTexts(const CTest &test);
    // Writes the single-analyte results, potency and raw-data workbooks for
    // the analytes; each path, empty for a workbook that failed.
    QStringList writeWorkbooks(const QSharedPointer<CTest> &test, const QList<QString> &analytes);
    // Every workbook export of the test's first experiment (single- and
    // multi-analyte, plate-formatted, raw data of each kind), the single
    // ones for the analytes given; each path, empty for a workbook that
    // failed.
    QStringList writeEveryWorkbook(const QSharedPointer<CTest> &test, const QList<QString> &analytes);
    // The test saved as a results file and opened again; null when either
    // failed.
    QSharedPointer<CTest> reopen(const QSharedPointer<CTest> &test, QStringList *warnings);
    // The xPONENT export imported as the program opens it.
    QSharedPointer<CTest> importCsv(const QString &text, QStringList *warnings);

    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    QTemporaryDir m_dir;
    // Shared by every helper and slot, so each workbook, report and virtual URL gets its own
    // number and no output overwrites an earlier one.
    int m_written = 0;
};

void tst_UnwritableNames::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // A failed environment stops the whole case here, with its error as the message.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    QVERIFY(m_dir.isValid());
}

QSharedPointer<CTest> tst_UnwritableNames::namedTest(const QString &first, const QString &second,
                                                     const QString &units) const
{
    // The built test must hold at least two analytes, as idAt(1) is used. Only the first analyte's
    // units are set; the second keeps its own, so tests take its expected units from the test they
    // renamed.
    const QSharedPointer<CTest> test = TestSupport::buildFullTest(*m_environment);
    CAnalytes *analytes = test->analyteList();
    analytes->rename(analytes->idAt(0), first, true);
    analytes->rename(analytes->idAt(1), second, true);
    analytes->setUnits(analytes->idAt(0), units);
    return test;
}

// Flattened as name then units per analyte, so entry 2k is the name of analyte k and 2k+1 its
// units; two analytes give four entries.
QStringList tst_UnwritableNames::analyteTexts(const CTest &test)
{
    QStringList texts;
    const CAnalytes *analytes = test.analyteList();
    for (int i = 0; i < analytes->size(); ++i)
        texts << analytes->at(i)->name() << analytes->at(i)->units();
    return texts;
}

QStringList tst_UnwritableNames::writeWorkbooks(const QSharedPointer<CTest> &test, const QList<QString> &analytes)
{
    // The full test must hold at least two experiments; the one at index 1 feeds the potency
    // workbook.
    const int quantitative = test->experimentList()->idAt(0);
    const int potency = test->experimentList()->idAt(1);
    auto *single = new SingleAnalyteExcelReportWriter(quantitative, test, ReportChartPictures::create());
    single->setAnalytes(analytes);
    auto *potencyBook = new SingleAnalyteCurvePotencyReporter(potency, test, ReportChartPictures::create());
    potencyBook->setAnalytes(analytes);
    auto *raw = new SingleAnalyteRawDataExcelWriter(test);
    raw->setAnalytes(analytes);
    // One path per writer, in the order single results, potency, raw data;
    // sheetNamesDropControlCharacters indexes its expected sheet lists by that order.
    QStringList paths;
    const std::initializer_list<AbstractExcelReportWriter *> writers{single, potencyBook, raw};
    for (AbstractExcelReportWriter *writer : writers) {
        // The shared counter gives book1.xlsx, book2.xlsx and so on across all slots.
        const QString path = m_dir.filePath(QStringLiteral("book%1.xlsx").arg(++m_written));
        const bool written = writer->writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder);
        // A failed write is logged with the writer's own error and recorded as an empty path, so
        // the caller's isEmpty check reports which workbook failed.
        if (!written)
            qWarning("not written: %s", qPrintable(writer->lastError()));
        paths << (written ? path : QString());
        // Each writer is deleted right after its write; nothing in the loop can return early, so
        // none leaks.
        delete writer;
    }
    return paths;
}

QStringList tst_UnwritableNames::writeEveryWorkbook(const QSharedPointer<CTest> &test, const QList<QString> &analytes)
{
    const int experiment = test->experimentList()->idAt(0);
    auto *single = new SingleAnalyteExcelReportWriter(experiment, test, ReportChartPictures::create());
    single->setAnalytes(analytes);
    auto *raw = new SingleAnalyteRawDataExcelWriter(test);
    raw->setAnalytes(analytes);
    // Five writers, in the order single-analyte, multi-analyte, plate-formatted, single raw, multi
    // raw; importedNoncharactersGiveWellFormedWorkbooks expects five paths and reads the first as
    // the single-analyte book.
    const std::initializer_list<AbstractExcelReportWriter *> writers{
        single, new MultiAnalyteExcelReportWriter(experiment, test, ReportChartPictures::create()),
        new PlateFormatExcelReportWriter(experiment, test, ReportChartPictures::create()), raw,
        new MultiAnalyteRawDataExcelReportWriter(test)};
    QStringList paths;
    for (AbstractExcelReportWriter *writer : writers) {
        const QString path = m_dir.filePath(QStringLiteral("book%1.xlsx").arg(++m_written));
        const bool written = writer->writeReport(QUrl::fromLocalFile(path), {}, QString(), Qt::AscendingOrder);
        if (!written)
            qWarning("not written: %s", qPrintable(writer->lastError()));
        paths << (written ? path : QString());
        delete writer;
    }
    return paths;
}

QSharedPointer<CTest> tst_UnwritableNames::reopen(const QSharedPointer<CTest> &test, QStringList *warnings)
{
    bool saved = false;
    // The test is serialised to bytes; when saving fails, a null pointer is returned before any
    // factory is made.
    const QByteArray bytes = TestSupport::writeTest(test.data(), true, &saved);
    if (!saved)
        return {};
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/names%1.quorin").arg(++m_written));
    // The bytes are handed to the policy under a virtual path, and the factory is given that same
    // policy to read them through.
    m_environment->policy()->setFile(url, bytes);
    BinaryResultsFactory factory;
    factory.setSecurityPolicy(m_environment->policy());
    factory.setUserConfigurationFile(m_environment->userSettings());
    factory.setInstrumentConfigurationFile(m_environment->instrumentSettings());
    factory.extractResults(url);
    if (!factory.result())
        qWarning("not opened: %s", qPrintable(factory.lastError()));
    *warnings = factory.warnings();
    return factory.result();
}

QSharedPointer<CTest> tst_UnwritableNames::importCsv(const QString &text, QStringList *warnings)
{
    // The CSV tests use only U+0001, U+FFFE and U+FFFF among unwritable characters, all of which
    // UTF-8 encodes, so the import meets them as they were written.
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/names%1.csv").arg(++m_written));
    m_environment->policy()->setFile(url, text.toUtf8());
    LuminexFactory factory;
    factory.setSecurityPolicy(m_environment->policy());
    factory.setInstrumentConfigurationFile(m_environment->instrumentSettings());
    factory.setUserConfigurationFile(m_environment->userSettings());
    factory.extractResults(url);
    if (!factory.result())
        qWarning("not imported: %s", qPrintable(factory.lastError()));
    *warnings = factory.warnings();
    return factory.result();
}

void tst_UnwritableNames::sheetNamesDropControlCharacters()
{
    // A test that already holds the name (built in memory, not read).
    const QSharedPointer<CTest> test = namedTest(CONTROL_NAME, QStringLiteral("TNF-a"), QStringLiteral("pg/mL"));
    // The test itself still holds U+0001, so whatever drops it happens while writing. Only the
    // first analyte is exported, so each workbook has one analyte sheet.
    const QStringList paths = writeWorkbooks(test, {CONTROL_NAME});
    // Expected sheets per workbook in writeWorkbooks order: results has "Summary" plus the
    // analyte, potency has "Test Info" plus the analyte, and raw data has the analyte alone.
    const QList<QStringList> sheets{{QStringLiteral("Summary"), QStringLiteral("IL-2")},
                                    {QStringLiteral("Test Info"), QStringLiteral("IL-2")},
                                    {QStringLiteral("IL-2")}};
    for (int i = 0; i < paths.size(); ++i) {
        QVERIFY2(!paths.at(i).isEmpty(), qPrintable(QString::number(i)));
        TestSupport::XlsxReadBack book;
        QString error;
        QVERIFY2(book.load(paths.at(i), &error), qPrintable(error));
        QCOMPARE(book.sheetNames(), sheets.at(i));
    }
}

void tst_UnwritableNames::reopenedNamesAreWritable()
{
    // Saved as a results file, the names survive as they are; reading the
    // file back makes them writable and says so.
    const QSharedPointer<CTest> named = namedTest(CONTROL_NAME, SURROGATE_NAME, SURROGATE_UNITS);
    QStringList warnings;
    const QSharedPointer<CTest> test = reopen(named, &warnings);
    QVERIFY(test);

    // Expected order is first name, first units, second name, second units: U+0001 removed, each
    // lone surrogate replaced, and the second units untouched.
    const QString replaced = QStringLiteral("TNF-") + QChar(QChar::ReplacementCharacter) + QStringLiteral("a");
    QCOMPARE(analyteTexts(*test), (QStringList{QStringLiteral("IL-2"),
                                               QStringLiteral("pg/mL") + QChar(QChar::ReplacementCharacter),
                                               replaced, analyteTexts(*named).at(3)}));
    // Three texts changed (the first name, the first units and the second name), and the units'
    // warning uses the same "The name" wording.
    const QStringList changed = warnings.filter(QStringLiteral("The name \""));
    QCOMPARE(changed.size(), 3);
    for (const QString &line : changed)
        QVERIFY2(line.contains(QLatin1String("removed or replaced")), qPrintable(line));

    // Every workbook of the analytes opens, its sheets named as the test
    // now names them.
    const QStringList paths = writeWorkbooks(test, {QStringLiteral("IL-2"), replaced});
    for (const QString &path : paths) {
        QVERIFY(!path.isEmpty());
        TestSupport::XlsxReadBack book;
        QString error;
        QVERIFY2(book.load(path, &error), qPrintable(error));
        QVERIFY2(book.sheetNames().contains(QStringLiteral("IL-2")), qPrintable(book.sheetNames().join(u',')));
        QVERIFY2(book.sheetNames().contains(replaced), qPrintable(book.sheetNames().join(u',')));
    }

    // The delimited reports, single and multi-analyte, comma and tab: each
    // written, each read by Python's csv module with the names in it.
    const int quantitative = test->experimentList()->idAt(0);
    // Two kinds times two separators times two writers gives eight reports.
    for (const bool single : {true, false}) {
        for (const QChar separator : {QLatin1Char(','), QLatin1Char('\t')}) {
            ExperimentCsvReportWriter experiment(quantitative, test, single, separator);
            RawDataCsvReportWriter raw(test, single, separator);
            for (CTestCsvReportWriter *writer : std::initializer_list<CTestCsvReportWriter *>{&experiment, &raw}) {
                const QString path = m_dir.filePath(QStringLiteral("report%1.csv").arg(++m_written));
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text));
                QVERIFY2(writer->writeFile(file), qPrintable(path));
                file.close();
                QList<QStringList> rows;
                QString error;
                QVERIFY2(TestSupport::readCsvWithPython(path, separator, &rows, &error), qPrintable(error));
                QString all;
                // All cells go into one string, so a name is found whatever row or column it sits
                // in.
                for (const QStringList &row : std::as_const(rows))
                    all += row.join(QLatin1Char('|')) + QLatin1Char('\n');
                QVERIFY2(all.contains(QLatin1String("IL-2")), qPrintable(path));
                QVERIFY2(all.contains(replaced), qPrintable(path));
                // U+0001 reaches no delimited report.
                QVERIFY(!all.contains(QChar(0x01)));
            }
        }
    }
}

void tst_UnwritableNames::importedNoncharactersGiveWellFormedWorkbooks()
{
    // Analytes, samples, units and header items that hold U+FFFE or U+FFFF.
    const QString il6 = QStringLiteral("IL-6") + FFFE;
    const QString tnf = QStringLiteral("TNF") + FFFF;
    const QString standard = QStringLiteral("Standard1") + FFFE;
    const QString unknown = QStringLiteral("Unknown1") + FFFF;
    // Header items: the "BatchDescription" value ends in U+FFFF, and both key and value of the
    // second item hold U+FFFE. Analyte %1 and %2 head the median columns and the Analyte row.
    // Standard %3 fills A1 and B1, unknown %4 fills A2 and B2.
    const QString csv = QStringLiteral("Program,xPONENT\r\nBatchDescription,batch") + FFFF
                        + QStringLiteral("\r\nProto") + FFFE + QStringLiteral("colName,x") + FFFE
                        + QStringLiteral("\r\nResults\r\n\r\nDataType:,Median\r\nLocation,Sample,%1,%2,Total Events\r\n"
                                         "\"1(1,A1)\",%3,1000,900,100\r\n\"2(1,B1)\",%3,1010,910,100\r\n"
                                         "\"3(1,C1)\",Standard2,500,450,100\r\n\"4(1,D1)\",Standard2,505,455,100\r\n"
                                         "\"5(1,E1)\",Standard3,100,90,100\r\n\"6(1,F1)\",Standard3,101,91,100\r\n"
                                         "\"7(1,G1)\",Standard4,20,18,100\r\n\"8(1,H1)\",Standard4,21,19,100\r\n"
                                         "\"9(1,A2)\",%4,300,200,100\r\n\"10(1,B2)\",%4,310,210,100\r\n\r\n"
                                         "DataType:,Units\r\nAnalyte:,%1,%2\r\nBeadID:,12,34\r\nUnits:,pg/mL")
                              .arg(il6, tnf, standard, unknown)
                        + FFFF
                        + QStringLiteral(",ng/mL\r\n\r\nDataType:,Standard Expected Concentration\r\nSample,%1,%2\r\n"
                                         "%3,1000,900\r\nStandard2,250,225\r\nStandard3,62.5,56\r\nStandard4,15.6,14\r\n")
                              .arg(il6, tnf, standard);
    QStringList warnings;
    const QSharedPointer<CTest> test = importCsv(csv, &warnings);
    QVERIFY(test);

    // Each becomes U+FFFD, and the warnings name what was replaced.
    const QString il6Kept = QStringLiteral("IL-6") + REPLACED;
    const QString tnfKept = QStringLiteral("TNF") + REPLACED;
    QCOMPARE(analyteTexts(*test), (QStringList{il6Kept, QStringLiteral("pg/mL") + REPLACED, tnfKept,
                                               QStringLiteral("ng/mL")}));
    const CPlateData *plate = test->plateList()->at(0);
    QCOMPARE(plate->wellAt(CWellLocation(QStringLiteral("A1"))).sampleID(), QStringLiteral("Standard1") + REPLACED);
    QCOMPARE(plate->wellAt(CWellLocation(QStringLiteral("A2"))).sampleID(), QStringLiteral("Unknown1") + REPLACED);
    // The expected-concentration section names Standard1 with the same U+FFFE, and since both are
    // replaced alike, 1000 still reaches well A1.
    QCOMPARE(plate->wellAt(CWellLocation(QStringLiteral("A1"))).expectedConcentration(test->analyteList()->idAt(0)),
             1000.0);
    QStringList header;
    // Each header item as key=values, values joined by '|', so a replaced key and a replaced value
    // can be checked in one string.
    for (const InfoItem &item : test->dataFileHeader())
        header << item.key() + QLatin1Char('=') + item.values().join(QLatin1Char('|'));
    QVERIFY2(header.contains(QStringLiteral("BatchDescription=batch") + REPLACED), qPrintable(header.join(u',')));
    QVERIFY2(header.contains(QStringLiteral("Proto") + REPLACED + QStringLiteral("colName=x") + REPLACED),
             qPrintable(header.join(u',')));
    const QString all = warnings.join(QLatin1Char('\n'));
    // value(0) gives an empty string when no warning matches, so the check fails cleanly instead
    // of indexing past the list. Each warning names the code point it replaced.
    QVERIFY2(warnings.filter(QStringLiteral("The name \"IL-6") + REPLACED).value(0).contains(QLatin1String("(U+FFFE)")),
             qPrintable(all));
    QVERIFY2(warnings.filter(QStringLiteral("The name \"TNF") + REPLACED).value(0).contains(QLatin1String("(U+FFFF)")),
             qPrintable(all));
    QVERIFY2(warnings.filter(QStringLiteral("The header item \"BatchDescription\"")).value(0).contains(
                 QLatin1String("(U+FFFF)")),
             qPrintable(all));

    // Every workbook export opens in openpyxl and parses as strict XML,
    // sheet names included.
    const QStringList paths = writeEveryWorkbook(test, {il6Kept, tnfKept});
    QCOMPARE(paths.size(), 5);
    for (const QString &path : paths) {
        QVERIFY(!path.isEmpty());
        const QString refused = refusal(path);
        QVERIFY2(refused.isEmpty(), qPrintable(path + QLatin1Char('\n') + refused));
    }
    TestSupport::XlsxReadBack single;
    QVERIFY(single.load(paths.at(0)));
    // Sheet names keep U+FFFD in the place of the noncharacter.
    QCOMPARE(single.sheetNames(), (QStringList{QStringLiteral("Summary"), il6Kept, tnfKept}));
}

void tst_UnwritableNames::heldNoncharactersGiveWellFormedWorkbooks()
{
    // A test that already holds the characters (built in memory, not read):
    // the sheet-name rule and the workbook layer keep them out of the XML.
    const QString first = QStringLiteral("IL-2") + FFFE;
    // The second name holds both a noncharacter and U+0001, so the sheet name shows the two rules
    // at once.
    const QString second = QStringLiteral("TNF") + FFFF + QChar(0x01);
    const QSharedPointer<CTest> test = namedTest(first, second, QStringLiteral("pg/mL") + FFFF);
    QList<InfoItem> header = test->dataFileHeader();
    // The added item holds U+FFFE in its key and U+FFFF and U+0002 in its multi-line value; only
    // the refusal check below covers it.
    header << InfoItem(QStringLiteral("Notes") + FFFE, {QStringLiteral("a") + FFFF + QChar(0x02)},
                       InfoItem::MultiLine);
    test->setDataFileHeader(header);
    // Five paths from writeEveryWorkbook then three from writeWorkbooks, eight in all; the first
    // is the single-analyte results book.
    QStringList paths = writeEveryWorkbook(test, {first, second});
    paths << writeWorkbooks(test, {first, second});
    for (const QString &path : std::as_const(paths)) {
        QVERIFY(!path.isEmpty());
        const QString refused = refusal(path);
        QVERIFY2(refused.isEmpty(), qPrintable(path + QLatin1Char('\n') + refused));
    }
    TestSupport::XlsxReadBack single;
    QVERIFY(single.load(paths.at(0)));
    // "TNF" gets one U+FFFD: the sheet-name rule replaces U+FFFF but drops U+0001.
    QCOMPARE(single.sheetNames(), (QStringList{QStringLiteral("Summary"), QStringLiteral("IL-2") + REPLACED,
                                               QStringLiteral("TNF") + REPLACED}));
}

void tst_UnwritableNames::workbookLayerWritesXmlCharactersOnly()
{
    // Texts straight into a book: each character XML 1.0 forbids is written
    // as U+FFFD; tab and line breaks stay.
    std::unique_ptr<xl::Book, void (*)(xl::Book *)> book(xlCreateXMLBookW(), [](xl::Book *b) { b->release(); });
    // Given straight to the layer, U+FFFE and U+0001 both become U+FFFD, unlike the sheet-name
    // rule, which drops the control character.
    xl::Sheet *sheet = book->addSheet(QStringLiteral("S") + FFFE + QChar(0x01));
    QVERIFY(sheet);
    // A control character, a noncharacter, a lone surrogate, a NUL, and tab and newline, which XML
    // allows and which must pass unchanged.
    const QList<QString> texts{QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"),
                               QStringLiteral("c") + FFFF,
                               QStringLiteral("d") + QChar(0xD800) + QStringLiteral("e"),
                               QStringLiteral("f") + QChar(u'\0') + QStringLiteral("g"),
                               QStringLiteral("tab\tline\nend")};
    for (int row = 0; row < texts.size(); ++row)
        QVERIFY(sheet->writeStr(row, 0, texts.at(row)));
    xl::Format *format = book->addFormat();
    // A custom number format holding U+FFFE checks that number formats, not only cell text, are
    // kept well formed; only refusal and writeNum's success check it.
    format->setNumFormat(book->addCustomNumFormat(QStringLiteral("0.0") + FFFE));
    QVERIFY(sheet->writeNum(texts.size(), 0, 1.5, format));
    const QString path = m_dir.filePath(QStringLiteral("layer.xlsx"));
    QVERIFY2(book->save(path), qPrintable(book->errorMessage()));

    const QString refused = refusal(path);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    TestSupport::XlsxReadBack read;
    QVERIFY(read.load(path));
    const QString name = QStringLiteral("S") + REPLACED + REPLACED;
    QCOMPARE(read.sheetNames(), QStringList{name});
    const QStringList wanted{QStringLiteral("a") + REPLACED + QStringLiteral("b"), QStringLiteral("c") + REPLACED,
                             QStringLiteral("d") + REPLACED + QStringLiteral("e"),
                             QStringLiteral("f") + REPLACED + QStringLiteral("g"), QStringLiteral("tab\tline\nend")};
    // Only the five text rows are read back; the number in the row after them is covered by
    // refusal alone.
    for (int row = 0; row < wanted.size(); ++row)
        QCOMPARE(read.text(name, row, 0), wanted.at(row));
}

void tst_UnwritableNames::namesWrittenAlikeStayTwo()
{
    // "IL-6\x01" and "IL-6", "Standard1\x01" and "Standard1": written alike
    // once made writable, still two analytes and two samples, each with its
    // own wells and values; the later of each pair gets the suffix.
    const QChar control(0x01);
    // Column order puts "IL-6\x01" before "IL-6", and "Standard1\x01" fills A1 and B1 before
    // "Standard1" in C1 and D1. Once cleaned, the earlier of each pair takes the plain name, so
    // the one written plainly in the file gets " (2)".
    const QString csv =
        QStringLiteral("Program,xPONENT\r\nResults\r\n\r\nDataType:,Median\r\nLocation,Sample,IL-6%1,IL-6,Total Events\r\n"
                       "\"1(1,A1)\",Standard1%1,1000,900,100\r\n\"2(1,B1)\",Standard1%1,1010,910,100\r\n"
                       "\"3(1,C1)\",Standard1,500,450,100\r\n\"4(1,D1)\",Standard1,505,455,100\r\n"
                       "\"5(1,E1)\",Unknown1,300,200,100\r\n\r\n"
                       "DataType:,Units\r\nAnalyte:,IL-6%1,IL-6\r\nBeadID:,12,34\r\nUnits:,pg/mL,pg/mL\r\n\r\n"
                       "DataType:,Standard Expected Concentration\r\nSample,IL-6%1,IL-6\r\n"
                       "Standard1%1,1000,900\r\nStandard1,250,225\r\n")
            .arg(control);
    QStringList warnings;
    const QSharedPointer<CTest> test = importCsv(csv, &warnings);
    QVERIFY(test);

    const CAnalytes *analytes = test->analyteList();
    QCOMPARE(analytes->size(), 2);
    QCOMPARE(analytes->at(0)->name(), QStringLiteral("IL-6"));
    QCOMPARE(analytes->at(1)->name(), QStringLiteral("IL-6 (2)"));
    QCOMPARE(analytes->at(0)->originalName(), QStringLiteral("IL-6"));
    // The original name also reports the suffixed form.
    QCOMPARE(analytes->at(1)->originalName(), QStringLiteral("IL-6 (2)"));

    const CPlateData *plate = test->plateList()->at(0);
    const int first = analytes->idAt(0);
    const int second = analytes->idAt(1);
    const auto well = [plate](const char *location) { return plate->wellAt(CWellLocation(QString::fromLatin1(location))); };
    // A sample name is a replicate group of its own.
    QCOMPARE(well("A1").sampleID(), QStringLiteral("Standard1"));
    QCOMPARE(well("B1").sampleID(), QStringLiteral("Standard1"));
    QCOMPARE(well("C1").sampleID(), QStringLiteral("Standard1 (2)"));
    QCOMPARE(well("D1").sampleID(), QStringLiteral("Standard1 (2)"));
    QCOMPARE(well("A1").replicateGroup(), 1);
    QCOMPARE(well("B1").replicateGroup(), 1);
    QCOMPARE(well("C1").replicateGroup(), 2);
    QCOMPARE(well("D1").replicateGroup(), 2);
    // Each sample name of the later section reaches its own wells.
    QCOMPARE(well("A1").expectedConcentration(first), 1000.0);
    QCOMPARE(well("A1").expectedConcentration(second), 900.0);
    QCOMPARE(well("C1").expectedConcentration(first), 250.0);
    QCOMPARE(well("D1").expectedConcentration(second), 225.0);


    const QString all = warnings.join(QLatin1Char('\n'));
    // Four warnings: two for removing U+0001, under the cleaned names "IL-6" and "Standard1", and
    // two for the added suffix.
    QCOMPARE(warnings.filter(QStringLiteral("The name \"")).size(), 4);
    QVERIFY2(warnings.contains(QStringLiteral("The name \"IL-6 (2)\" was changed: \" (2)\" was added, as another name "
                                              "in the file is also written \"IL-6\"")),
             qPrintable(all));
    QVERIFY2(warnings.contains(QStringLiteral("The name \"Standard1 (2)\" was changed: \" (2)\" was added, as another "
                                              "name in the file is also written \"Standard1\"")),
             qPrintable(all));
    QVERIFY2(warnings.filter(QStringLiteral("The name \"Standard1\" was changed")).value(0).contains(
                 QLatin1String("(U+0001)")),
             qPrintable(all));
}

void tst_UnwritableNames::groupNamesWrittenAlikeStayTwo()
{
    // Sample-group names are keys of the results file and of the curves:
    // "Unknowns" of one plate and "Unknowns\x01" of the other open as two
    // groups, and each curve still holds its own.
    const QString renamed = QStringLiteral("Unknowns") + QChar(0x01);
    const QSharedPointer<CTest> named = TestSupport::buildFullTest(*m_environment);
    // Renamed on one plate, so that once cleaned it matches the "Unknowns" group the test already
    // carries.
    QVERIFY(named->plateList()->renameGroup(QStringLiteral("Patients"), renamed));
    // Each curve of the first experiment as "standard: sample groups".
    const auto curves = [](const CTest &test) {
        QStringList texts;
        for (const CExperimentCurveItem &curve : test.experimentList()->at(0)->orderedStandards())
            texts << curve.standardName() + QStringLiteral(": ") + curve.sampleGroups().join(QLatin1Char(','));
        return texts;
    };
    const QStringList before = curves(*named);
    // Exactly one curve lists the renamed group before reopening.
    QVERIFY2(before.filter(renamed).size() == 1, qPrintable(before.join(QLatin1Char('|'))));

    QStringList warnings;
    const QSharedPointer<CTest> test = reopen(named, &warnings);
    QVERIFY(test);
    const CPlates *plates = test->plateList();
    const QString suffixed = QStringLiteral("Unknowns (2)");
    QCOMPARE(plates->at(0)->wellAt(CWellLocation(3, 0)).group().name(), QStringLiteral("Unknowns"));
    QCOMPARE(plates->at(1)->wellAt(CWellLocation(4, 4)).group().name(), suffixed);
    QCOMPARE(plates->at(1)->wellAt(CWellLocation(4, 7)).group().name(), suffixed);
    // The same curves with the same groups (the curve on a group no plate
    // carries is not listed once reopened, whatever the names).
    QStringList wanted = before.filter(QRegularExpression(QStringLiteral("^(?!Ext: )")));
    wanted.replaceInStrings(renamed, suffixed);
    QCOMPARE(curves(*test), wanted);
    QCOMPARE(wanted.filter(suffixed).size(), 1);
    // One warning covers both changes to the same group name: the removal of U+0001 and then the
    // added suffix.
    QVERIFY2(warnings.contains(QStringLiteral("The name \"Unknowns (2)\" was changed: characters that cannot be "
                                              "written were removed or replaced (U+0001); \" (2)\" was added, as "
                                              "another name in the file is also written \"Unknowns\"")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
}

QUORIN_TEST_SUITE(tst_UnwritableNames)
#include "tst_unwritablenames.moc"
