#include "AnalyzeExperimentWidget.h"
#include "CExperiments.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ExperimentScene.h"
#include "KnownCurveTest.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "XlsxReadBack.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using TestSupport::KnownCurveTest;

namespace {

// The analysis page of the known-curve test's experiment "Quant" (three
// curves, controls, unknowns and an excluded well for each of two
// analytes), shown in a window as the results stack shows it.
struct KnownPage
{
    KnownPage()
    {
        known = KnownCurveTest::make(environment);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PlateExperimentStackedWidget(window.get());
        stack->setTest(known.test);
        layout->addWidget(stack);
        window->resize(1200, 900);
        window->show();
        stack->showExperimentResults(QStringLiteral("Quant"), QString(), QString());
        page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
        ExperimentScene::settle();
        CUserConfigurationFile *settings = known.test->userConfigurationFile().data();
        settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, false);
        settings->setPdfHideFlags(false);
        settings->setPdfIncludeReplicates(true);
    }

    TestSupport::TestEnvironment environment;
    KnownCurveTest known;
    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
    AnalyzeExperimentWidget *page = nullptr;
};

// What a poppler tool prints for a PDF; empty when it is missing or failed.
QString poppler(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of pdfinfo's answer that describe the pages.
QString pageLines(const QString &info)
{
    QStringList kept;
    for (const QString &line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")) || line.startsWith(QLatin1String("Page size:")))
            kept << line.simplified();
    }
    return kept.join(QLatin1Char('\n'));
}

// The report's text as pdftotext lays it out, without the moments of the
// run and the program's version, which are not the report's content.
QString reportText(const QString &pdf)
{
    QString text = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    static const QRegularExpression moment(QStringLiteral(
        "(Executed On:|File Last Modified:|Printed By SW Version:|Experiment Created On:)[^\\n]*"));
    return text.replace(moment, QStringLiteral("\\1 <masked>"));
}

// Labels of the header rows whose values name the moment of the run or the
// program's version.
const QStringList MOMENT_LABELS{QStringLiteral("Executed On:"), QStringLiteral("File Last Modified:"),
                                QStringLiteral("Printed By SW Version:"),
                                QStringLiteral("Experiment Created On:")};

// A workbook cell by cell as openpyxl reads it, one line a cell ("row,col
// type bold format value"), sheet by sheet; the values of the moment rows
// masked.
QString workbookCells(const QString &path, QString *error)
{
    TestSupport::XlsxReadBack book;
    if (!book.load(path, error))
        return QString();
    QStringList lines;
    for (const QString &sheet : book.sheetNames()) {
        lines << QStringLiteral("== ") + sheet;
        const QJsonArray cells = book.cells(sheet);
        for (const QJsonValue &value : cells) {
            const QJsonObject cell = value.toObject();
            const int row = cell.value(QStringLiteral("row")).toInt();
            const int col = cell.value(QStringLiteral("col")).toInt();
            QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{cell.value(QStringLiteral("value"))})
                                                  .toJson(QJsonDocument::Compact));
            if (col == 1 && MOMENT_LABELS.contains(book.text(sheet, row, 0)))
                shown = QStringLiteral("<masked>");
            lines << QStringLiteral("%1,%2 %3 %4 %5 %6")
                         .arg(row)
                         .arg(col)
                         .arg(cell.value(QStringLiteral("type")).toString(),
                              cell.value(QStringLiteral("bold")).toBool() ? QStringLiteral("bold")
                                                                           : QStringLiteral("plain"),
                              cell.value(QStringLiteral("format")).toString(), shown);
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A reference recorded beside the tests' data; with QUORIN_RECORD_OUTPUTS
// set the text is recorded instead and returned.
QString recorded(const QString &name, const QString &text)
{
    const QString path = TestSupport::testDataPath(QStringLiteral("/experiments/") + name);
    QFile file(path);
    if (qEnvironmentVariableIsSet("QUORIN_RECORD_OUTPUTS")) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
        return text;
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no reference %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The pages' exports run as long work: a progress dialog with Cancel while
// the window keeps turning, and files as the program wrote them before.
class tst_LongExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pdfAsWrittenBefore();
    void workbookAsWrittenBefore_data();
    void workbookAsWrittenBefore();

private:
    // The desktop while the suite runs.
    std::unique_ptr<TestSupport::OpenedUrls> m_desktop;
};

void tst_LongExports::initTestCase()
{
    m_desktop = std::make_unique<TestSupport::OpenedUrls>();
}

void tst_LongExports::cleanupTestCase()
{
    m_desktop.reset();
}

void tst_LongExports::init()
{
    m_desktop->urls.clear();
}

// The PDF the action writes reads as the one the program wrote on the GUI
// thread, before its exports ran as long work: the same text where poppler
// places it, the same pages. The references were recorded from that program
// (QUORIN_RECORD_OUTPUTS=1 records them anew).
void tst_LongExports::pdfAsWrittenBefore()
{
    for (const char *tool : {"pdftotext", "pdfinfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils is not installed; tools/install-deps.sh installs it");
    }
    KnownPage area;
    QVERIFY(area.page);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Quant.pdf"));
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(target);

    area.page->findChild<QAction *>(QStringLiteral("actionExport_to_PDF"))->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(prompts.messageTitles().isEmpty());
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});

    const QString text = reportText(target);
    QVERIFY(text.contains(QLatin1String("Curve: Std (1)+ (4PL)")));
    QCOMPARE(text, recorded(QStringLiteral("known_quant_report.pdftotext.txt"), text));
    const QString pages = pageLines(poppler(QStringLiteral("pdfinfo"), {target}));
    QVERIFY(pages.startsWith(QLatin1String("Pages:")));
    QCOMPARE(pages, recorded(QStringLiteral("known_quant_report.pdfinfo.txt"), pages));
}

void tst_LongExports::workbookAsWrittenBefore_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<QString>("reference");
    QTest::newRow("single-analyte") << true << "known_quant_single.cells.txt";
    QTest::newRow("multi-analyte") << false << "known_quant_multi.cells.txt";
}

// The workbooks of the analysis page's Export to Excel, cell by cell as
// openpyxl reads them, as the program wrote them on the GUI thread before
// (recorded as the PDF's references are).
void tst_LongExports::workbookAsWrittenBefore()
{
    QFETCH(bool, singleView);
    QFETCH(QString, reference);
    KnownPage area;
    QVERIFY(area.page);
    if (!singleView)
        area.page->switchToMultiAnalyteView();
    ExperimentScene::settle();
    CUserConfigurationFile *settings = area.known.test->userConfigurationFile().data();
    settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AllColumns);
    settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, false);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Quant.xlsx"));
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(target);

    area.page->findChild<QAction *>(QStringLiteral("actionExport_to_Excel"))->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(prompts.messageTitles().isEmpty());
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});

    QString error;
    const QString cells = workbookCells(target, &error);
    QVERIFY2(!cells.isEmpty(), qPrintable(error));
    QCOMPARE(cells, recorded(reference, cells));
}

QUORIN_TEST_SUITE(tst_LongExports)
#include "tst_longexports.moc"
