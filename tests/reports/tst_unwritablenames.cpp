// Names no file can hold (a control character, a lone UTF-16 surrogate):
// made writable where they enter, so that every workbook opens in openpyxl
// and every delimited report in Python's csv module; the sheet-name rule
// drops control characters of names that are already in a test.

#include "BinaryResultsFactory.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CTest.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

const QString CONTROL_NAME = QStringLiteral("IL-2") + QChar(0x01);
const QString SURROGATE_NAME = QStringLiteral("TNF-") + QChar(0xD800) + QStringLiteral("a");
const QString SURROGATE_UNITS = QStringLiteral("pg/mL") + QChar(0xDC00);

} // namespace

class tst_UnwritableNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sheetNamesDropControlCharacters();
    void reopenedNamesAreWritable();

private:
    // The full test with its two analytes renamed as given.
    QSharedPointer<CTest> namedTest(const QString &first, const QString &second, const QString &units) const;
    // The names and units of the test's analytes, in order.
    static QStringList analyteTexts(const CTest &test);
    // Writes the single-analyte results, potency and raw-data workbooks for
    // the analytes; each path, empty for a workbook that failed.
    QStringList writeWorkbooks(const QSharedPointer<CTest> &test, const QList<QString> &analytes);

    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
    QTemporaryDir m_dir;
    int m_written = 0;
};

void tst_UnwritableNames::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
    QVERIFY(m_dir.isValid());
}

QSharedPointer<CTest> tst_UnwritableNames::namedTest(const QString &first, const QString &second,
                                                     const QString &units) const
{
    const QSharedPointer<CTest> test = TestSupport::buildFullTest(*m_environment);
    CAnalytes *analytes = test->analyteList();
    analytes->rename(analytes->idAt(0), first, true);
    analytes->rename(analytes->idAt(1), second, true);
    analytes->setUnits(analytes->idAt(0), units);
    return test;
}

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
    const int quantitative = test->experimentList()->idAt(0);
    const int potency = test->experimentList()->idAt(1);
    auto *single = new SingleAnalyteExcelReportWriter(quantitative, test, ReportChartPictures::create());
    single->setAnalytes(analytes);
    auto *potencyBook = new SingleAnalyteCurvePotencyReporter(potency, test, ReportChartPictures::create());
    potencyBook->setAnalytes(analytes);
    auto *raw = new SingleAnalyteRawDataExcelWriter(test);
    raw->setAnalytes(analytes);
    QStringList paths;
    const std::initializer_list<AbstractExcelReportWriter *> writers{single, potencyBook, raw};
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

void tst_UnwritableNames::sheetNamesDropControlCharacters()
{
    // A test that already holds the name (built in memory, not read).
    const QSharedPointer<CTest> test = namedTest(CONTROL_NAME, QStringLiteral("TNF-a"), QStringLiteral("pg/mL"));
    const QStringList paths = writeWorkbooks(test, {CONTROL_NAME});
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
    bool saved = false;
    const QByteArray bytes = TestSupport::writeTest(named.data(), true, &saved);
    QVERIFY(saved);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/names.quorin"));
    m_environment->policy()->setFile(url, bytes);
    BinaryResultsFactory factory;
    factory.setSecurityPolicy(m_environment->policy());
    factory.setUserConfigurationFile(m_environment->userSettings());
    factory.setInstrumentConfigurationFile(m_environment->instrumentSettings());
    factory.extractResults(url);
    const QSharedPointer<CTest> test = factory.result();
    QVERIFY2(test, qPrintable(factory.lastError()));

    const QString replaced = QStringLiteral("TNF-") + QChar(QChar::ReplacementCharacter) + QStringLiteral("a");
    QCOMPARE(analyteTexts(*test), (QStringList{QStringLiteral("IL-2"),
                                               QStringLiteral("pg/mL") + QChar(QChar::ReplacementCharacter),
                                               replaced, analyteTexts(*named).at(3)}));
    const QStringList changed = factory.warnings().filter(QStringLiteral("The name \""));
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
                for (const QStringList &row : std::as_const(rows))
                    all += row.join(QLatin1Char('|')) + QLatin1Char('\n');
                QVERIFY2(all.contains(QLatin1String("IL-2")), qPrintable(path));
                QVERIFY2(all.contains(replaced), qPrintable(path));
                QVERIFY(!all.contains(QChar(0x01)));
            }
        }
    }
}

QUORIN_TEST_SUITE(tst_UnwritableNames)
#include "tst_unwritablenames.moc"
