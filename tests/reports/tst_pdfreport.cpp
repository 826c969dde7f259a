/*
 * Tests the experiment report writer: buildHtml turns one experiment and a list of analyte names
 * into HTML plus chart descriptors, renderChart draws each chart in memory, and writeReport prints
 * the whole report to a PDF file. Helpers read the HTML with regular expressions: outline lists
 * its headings, headerAfter reads the header cells of a table, and sectionOf cuts out one section.
 * TemporaryFolder points the process's temporary folder at a folder of the test's own, so cases
 * can check that nothing stays there. Most cases check the HTML built from a KnownCurveTest scene
 * at a small chart size. pdfContents reads a written PDF with poppler's command-line tools, and
 * failingWrites checks that a failed write leaves existing files as they were.
 */
#include "CFinalReportWriter.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "FileSizeLimit.h"
#include "NumberFormatter.h"
#include "KnownCurveTest.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::KnownCurveTest;

namespace {

// Quant picks the scene's quantitative experiment; Bare adds a new experiment with no curves.
enum class Experiment { Quant, Bare };

// The experiment of the known-curve test, or a new one without curves.
int experimentOf(const KnownCurveTest &known, Experiment which)
{
    if (which == Experiment::Quant)
        return known.quantitative;
    // Each call adds another experiment to the scene's test and returns what add gives back for
    // it.
    return known.test->experimentList()->add(QStringLiteral("Bare"));
}

// The document's outline: every heading as "hN:text", in order.
QStringList outline(const QString &html)
{
    // Matches h1 to h4, with an optional single-quoted class attribute. The back-reference makes
    // the closing tag the same level, and the lazy capture keeps each heading separate. The text
    // stays as written in the HTML, entities included, so "<h2 class='breakBefore'>IL-10</h2>"
    // gives "h2:IL-10".
    static const QRegularExpression heading(QStringLiteral("<h([1-4])(?: class='[^']*')?>(.*?)</h\\1>"));
    QStringList result;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        result << QStringLiteral("h%1:%2").arg(match.captured(1), match.captured(2));
    }
    return result;
}

// The header cells of the first table after the given heading.
QStringList headerAfter(const QString &html, const QString &headingTag)
{
    // Only the first occurrence of the heading is used.
    const int at = html.indexOf(headingTag);
    if (at < 0)
        return {};
    // If no "</thead>" follows, end is -1 and the negative length makes mid take the rest of the
    // document.
    const int end = html.indexOf(QStringLiteral("</thead>"), at);
    // Only header cells that carry a style attribute are read.
    static const QRegularExpression cell(QStringLiteral("<th style='[^']*'>(.*?)</th>"));
    QStringList result;
    for (auto it = cell.globalMatch(html.mid(at, end - at)); it.hasNext();)
        result << it.next().captured(1);
    return result;
}

// The part of the HTML between a heading and the next heading of that level or above.
QString sectionOf(const QString &html, const QString &headingTag)
{
    const int at = html.indexOf(headingTag);
    if (at < 0)
        return {};
    // Any heading from h1 to h4 ends the section, whatever its level; the "[ >]" also catches
    // headings that have attributes.
    static const QRegularExpression next(QStringLiteral("<h[1-4][ >]"));
    const auto match = next.match(html, at + headingTag.size());
    // With no later heading, the length -1 makes the section run to the end of the document.
    return html.mid(at, match.hasMatch() ? match.capturedStart() - at : -1);
}

// The HTML cases do not look at the pictures: small ones keep them quick.
const QSize SMALL_CHART = CFinalReportWriter::chartSizeForPageWidth(80);


// A chapter of "Quant": "Std 1" carries the control and the unknown, the
// other two curves only their standards; an analyte without excluded wells
// has no "Excluded" heading.
QStringList chapterOutline(const QString &escapedName, bool excluded, bool curves = true)
{
    // The chapter heading shows the name already escaped; Bare chapters pass curves as false and
    // keep only the heading and any "Excluded" part.
    QStringList result{QStringLiteral("h2:") + escapedName};
    if (curves) {
        result << QStringLiteral("h3:Curve: Std 1 (4PL)") << QStringLiteral("h4:Standards")
               << QStringLiteral("h4:Controls") << QStringLiteral("h4:Unknowns")
               << QStringLiteral("h3:Curve: Std 10 (4PL)") << QStringLiteral("h4:Standards")
               << QStringLiteral("h3:Curve: Std (1)+ (4PL)") << QStringLiteral("h4:Standards");
    }
    if (excluded)
        result << QStringLiteral("h3:Excluded");
    return result;
}

// Lists every entry, hidden and system ones included, without "." and "..", sorted by name, so a
// comparison catches any stray file.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Points the temporary folder of the process (charts, Qt's own files) at a
// folder of the test's, so the test sees what stays there.
class TemporaryFolder
{
public:
    // m_dir is declared first, so it is created under the old temporary folder before TMPDIR is
    // saved and redirected.
    TemporaryFolder()
        : m_saved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    // TMPDIR is restored in the destructor body, which runs before the members are destroyed;
    // m_dir therefore removes its folder after the process points elsewhere again.
    ~TemporaryFolder() { qputenv("TMPDIR", m_saved); }
    // Also checks that the redirect took effect; the folder is compared in canonical form because
    // tempPath reports the resolved location.
    bool isValid() const { return m_dir.isValid() && QDir::tempPath() == QDir(m_dir.path()).canonicalPath(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

} // namespace

// The PDF experiment report: its HTML outline, tables and pictures, and the
// printed PDF as poppler reads it.
class tst_PdfReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void columns_data();
    void columns();
    void chapters_data();
    void chapters();
    void tableHeaders_data();
    void tableHeaders();
    void replicateRows();
    void excludedWellsInWellIdOrder();
    void chartPictures();
    void pdfContents();
    void failingWrites_data();
    void failingWrites();

private:
    TestSupport::TestEnvironment m_environment;
};

// Qt runs this before each test function, so a value set by one case cannot leak into the next.
void tst_PdfReport::init()
{
    // The report reads the user's own PdfHideFlags; each case sets what it needs.
    m_environment.userSettings()->setPdfHideFlags(false);
}

void tst_PdfReport::columns_data()
{
    QTest::addColumn<bool>("secondPlate");
    QTest::addColumn<bool>("replicates");
    QTest::addColumn<bool>("hideFlags");
    QTest::addColumn<QStringList>("standards");
    QTest::addColumn<QStringList>("unknowns");

    const QStringList standards{"Location", "Well ID", "Sample ID", "Expected", "Response",
                                "Result",   "Result SD", "Result CV", "Recovery"};
    const QStringList unknowns{"Location", "Well ID", "Sample ID", "Response", "Result",
                               "Result SD", "Result CV", "Unk. Dilution"};
    // "Plate" leads when the test has more than one plate, "n" ends the list when replicates are
    // not printed, and "Message" follows unless flags are hidden.
    const auto with = [](QStringList list, bool plate, bool n, bool message) {
        if (plate)
            list.prepend("Plate");
        if (n)
            list << "n";
        if (message)
            list << "Message";
        return list;
    };
    QTest::newRow("one-plate-replicates") << false << true << false << with(standards, false, false, true)
                                          << with(unknowns, false, false, true);
    QTest::newRow("two-plates") << true << true << false << with(standards, true, false, true)
                                << with(unknowns, true, false, true);
    QTest::newRow("no-replicates-adds-n") << false << false << false << with(standards, false, true, true)
                                          << with(unknowns, false, true, true);
    QTest::newRow("hide-flags") << false << true << true << with(standards, false, false, false)
                                << with(unknowns, false, false, false);
    QTest::newRow("all-three") << true << false << true << with(standards, true, true, false)
                               << with(unknowns, true, true, false);
}

void tst_PdfReport::columns()
{
    QFETCH(bool, secondPlate);
    QFETCH(bool, replicates);
    QFETCH(bool, hideFlags);
    QFETCH(QStringList, standards);
    QFETCH(QStringList, unknowns);

    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    if (secondPlate)
        scene.test->plateList()->add(QStringLiteral("Plate 2"));
    // The column name "Response" below assumes this label, so it is checked first.
    QCOMPARE(scene.test->responseLabel(), QStringLiteral("Response"));
    // The user's setting decides; the instrument key gets the opposite value, so a writer that
    // read it would fail every row.
    m_environment.userSettings()->setPdfHideFlags(hideFlags);
    // The application-wide key of the same name does not decide it.
    scene.test->instrumentConfigurationFile()->setPdfHideFlags(!hideFlags);
    const CFinalReportWriter writer(scene.quantitative, scene.test);
    // Controls use the standards list too, as the HTML check below shows.
    QCOMPARE(writer.standardsColumns(replicates), standards);
    QCOMPARE(writer.unknownsColumns(replicates), unknowns);

    // Every results table prints the list less "Well ID", which only sorts it.
    CFinalReportWriter::Html html =
        writer.buildHtml({QStringLiteral("IL-10")}, replicates, SMALL_CHART);
    // Unitized columns carry the analyte's units.
    for (QStringList *list : {&standards, &unknowns}) {
        // The anchors touch whole names only: "Result" becomes "Result (ng/mL)" while "Result SD"
        // and "Result CV" stay as they are.
        list->removeOne(QStringLiteral("Well ID"));
        list->replaceInStrings(QRegularExpression(QStringLiteral("^(Expected|Result)$")),
                               QStringLiteral("\\1 (ng/mL)"));
    }
    QCOMPARE(headerAfter(html.text, QStringLiteral("<h4>Standards</h4>")), standards);
    // The controls table prints the same columns as the standards table.
    QCOMPARE(headerAfter(html.text, QStringLiteral("<h4>Controls</h4>")), standards);
    QCOMPARE(headerAfter(html.text, QStringLiteral("<h4>Unknowns</h4>")), unknowns);
}

void tst_PdfReport::chapters_data()
{
    QTest::addColumn<int>("experiment");
    QTest::addColumn<QStringList>("analytes");
    QTest::addColumn<QStringList>("expected");

    // The name as it must appear in headings, with its "&" escaped exactly once.
    const QString il6 = QStringLiteral("IL-6 &amp; co");
    const QStringList front{QStringLiteral("h1:Quorin<sup>®</sup> Software Experiment Report"),
                            QStringLiteral("h2:Test Info")};
    // Chapters follow the test's own analyte order, so "IL-6 & co" comes first although the list
    // names "IL-10" first; only that analyte has excluded wells.
    QTest::newRow("test-order-not-list-order")
        << int(Experiment::Quant) << QStringList{"IL-10", "IL-6 & co"}
        << front + chapterOutline(il6, true) + chapterOutline("IL-10", false);
    QTest::newRow("one-analyte") << int(Experiment::Quant) << QStringList{"IL-10"}
                                 << front + chapterOutline("IL-10", false);
    QTest::newRow("empty-list") << int(Experiment::Quant) << QStringList{} << front;
    // Names must match exactly and unescaped: a wrong case or an already escaped name finds
    // nothing, which leaves just the title and Test Info.
    QTest::newRow("no-such-analyte") << int(Experiment::Quant) << QStringList{"IL-7", "il-10", "IL-6 &amp; co"}
                                     << front;
    // An experiment with no curves still gets a chapter for each analyte, holding only its
    // excluded wells where it has any.
    QTest::newRow("no-curves") << int(Experiment::Bare) << QStringList{"IL-6 & co", "IL-10"}
                               << front + chapterOutline(il6, true, false) + chapterOutline("IL-10", false, false);
}

void tst_PdfReport::chapters()
{
    QFETCH(int, experiment);
    QFETCH(QStringList, analytes);
    QFETCH(QStringList, expected);

    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    const CFinalReportWriter writer(experimentOf(scene, Experiment(experiment)), scene.test);
    CFinalReportWriter::Html html = writer.buildHtml(analytes, true, SMALL_CHART);
    const QStringList curves = expected.filter(QStringLiteral("h3:Curve: "));
    // One chart for each curve heading: three for every chapter of Quant, none for Bare or for an
    // empty outline.
    QCOMPARE(html.charts.size(), curves.size());

    QCOMPARE(outline(html.text), expected);
    // The document must open with exactly this head and close with the matching end tags.
    QVERIFY(html.text.startsWith(QStringLiteral(
        "<html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'></style></head><body>")));
    QVERIFY(html.text.endsWith(QStringLiteral("</body></html>")));
    // The logo follows the test information, before any chapter.
    const QString logo = QStringLiteral(
        "<div class=\"logo\"><img class=\"logo\" src=\"resource://logo.png\" height=\"74\"/></div>");
    // The logo appears once, after the Test Info heading and before the first chapter heading;
    // with no chapter only the first condition applies.
    QCOMPARE(html.text.count(logo), 1);
    QVERIFY(html.text.indexOf(logo) > html.text.indexOf(QStringLiteral("<h2>Test Info</h2>")));
    const int firstChapter = html.text.indexOf(QStringLiteral("<h2 class='breakBefore'>"));
    QVERIFY(firstChapter < 0 || html.text.indexOf(logo) < firstChapter);
    // "&" is escaped once wherever the name shows.
    QVERIFY(!html.text.contains(QStringLiteral("&amp;amp;")));
    QVERIFY(!html.text.contains(QStringLiteral("IL-6 & co")));
}

void tst_PdfReport::tableHeaders_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("analyte") << "<h2 class='breakBefore'>IL-6 &amp; co</h2>"
                             << QStringList{"Original Name", "Current Name", "ID", "Units", "Precision"};
    // A curve's summary table, read from the first curve heading of the chapter.
    QTest::newRow("curve") << "<h3>Curve: Std 1 (4PL)</h3>"
                           << QStringList{"Fit", "LLoQ", "MDD", "LoD", "R Squared", "Slope", "Weighting", "Equation"};
    // Unitized columns carry the analyte's units.
    QTest::newRow("standards") << "<h4>Standards</h4>"
                               << QStringList{"Location", "Sample ID", "Expected (pg/mL)", "Response",
                                              "Result (pg/mL)", "Result SD", "Result CV", "Recovery", "Message"};
    // The excluded table names the plate even when the test has only one.
    QTest::newRow("excluded") << "<h3>Excluded</h3>" << QStringList{"Plate", "Location", "Sample ID", "Reason"};
}

void tst_PdfReport::tableHeaders()
{
    QFETCH(QString, heading);
    QFETCH(QStringList, expected);
    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    const CFinalReportWriter writer(scene.quantitative, scene.test);
    CFinalReportWriter::Html html =
        writer.buildHtml({QStringLiteral("IL-6 & co")}, true, SMALL_CHART);
    QCOMPARE(headerAfter(html.text, heading), expected);
    // "<", ">" and "&" in the scene's reason must each be escaped once; the "µ" stays as it is.
    if (heading.contains(QStringLiteral("Excluded"))) {
        const QString excluded = sectionOf(html.text, heading);
        // The reason escaped once, like every cell.
        QVERIFY2(excluded.contains(QStringLiteral(">Plate 1</td>")) && excluded.contains(QStringLiteral(">B3</td>"))
                     && excluded.contains(QStringLiteral(">Bubble &lt;5 µm&gt; &amp; clot</td>")),
                 qPrintable(excluded));
    }
}

// Replicate wells print in italics under their summary rows when asked for.
void tst_PdfReport::replicateRows()
{
    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    const CFinalReportWriter writer(scene.quantitative, scene.test);
    for (const bool replicates : {true, false}) {
        CFinalReportWriter::Html html =
            writer.buildHtml({QStringLiteral("IL-10")}, replicates, SMALL_CHART);
        // Each pass builds its own HTML, with and without replicate rows.
        const QString standards = sectionOf(html.text, QStringLiteral("<h4>Standards</h4>"));
        // Six levels and the blank; with replicates each is followed by its two wells.
        QCOMPARE(standards.count(QStringLiteral("<tr>")) - 1, replicates ? 21 : 7);
        // Italics mark replicate rows, so they appear exactly when replicates are printed.
        QCOMPARE(standards.count(QStringLiteral("font-style:italic;")) > 0, replicates);
    }
}

// The excluded wells are sorted by their replicate group ("Well ID"), a
// column the table then leaves out: the order holds all the same.
void tst_PdfReport::excludedWellsInWellIdOrder()
{
    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    CPlates *plates = scene.test->plateList();
    // Row by row the plate holds A6 ("Std 1" level 6) before B2 (level 2),
    // D5 ("Std 10" level 5) before E2 ("Std (1)+" level 2).
    const QList<QPair<QString, int>> outliers = {{"A6", 0}, {"D5", 0}, {"E2", 0}, {"A6", 1},
                                                 {"B2", 1}, {"D3", 1}, {"G1", 1}};
    // The second value indexes the scene's analytes, 0 for "IL-6 & co" and 1 for "IL-10". Each
    // well is marked as an outlier with its own name as the reason.
    for (const auto &[well, analyte] : outliers) {
        plates->setOutlier(scene.plate, CWellLocation(well), true, scene.analytes.at(analyte));
        plates->setOutlierReason(scene.plate, CWellLocation(well), well, scene.analytes.at(analyte));
    }
    // By replicate group: the standards' groups run along their rows, one
    // standard after another, then the control's.
    const QMap<QString, QStringList> expected = {{QStringLiteral("IL-6 & co"), {"B3", "A6", "D5", "E2"}},
                                                 {QStringLiteral("IL-10"), {"B2", "A6", "D3", "G1"}}};

    const CFinalReportWriter writer(scene.quantitative, scene.test);
    CFinalReportWriter::Html html = writer.buildHtml({QStringLiteral("IL-6 & co"), QStringLiteral("IL-10")}, true,
                                                     SMALL_CHART);
    // Captures the location cell that follows the "Plate 1" cell at the start of a row.
    static const QRegularExpression location(QStringLiteral("<tr><td [^>]*>Plate 1</td><td [^>]*>([A-H]\\d+)</td>"));
    for (const QString &chapter : {QStringLiteral("IL-6 &amp; co"), QStringLiteral("IL-10")}) {
        // Cutting from the chapter's heading first keeps sectionOf from finding the other
        // chapter's "Excluded" heading.
        const QString section = sectionOf(html.text.mid(html.text.indexOf(QStringLiteral("<h2 class='breakBefore'>")
                                                                         + chapter + QStringLiteral("</h2>"))),
                                          QStringLiteral("<h3>Excluded</h3>"));
        QStringList shown;
        for (auto it = location.globalMatch(section); it.hasNext();)
            shown << it.next().captured(1);
        // Chapter headings are escaped while the map keys are not, so the key is picked by name.
        QCOMPARE(shown, expected.value(chapter == QStringLiteral("IL-10") ? QStringLiteral("IL-10")
                                                                          : QStringLiteral("IL-6 & co")));
    }
}

// A page 500 points wide: a chart of 500 x 281 points, laid out at 750 x 422
// pixels and pictured at 1969 x 1106 pixels (100 dpi, the size read in
// millimetres), shown 375 x 211; three pictures to each analyte's chapter.
// The pictures are drawn in memory: nothing is written to the temporary
// folder.
void tst_PdfReport::chartPictures()
{
    TemporaryFolder folder;
    // Fails if the redirect did not take, since the last check would then look at the wrong
    // folder.
    QVERIFY(folder.isValid());
    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    const CFinalReportWriter writer(scene.quantitative, scene.test);
    const QSize chartSize = CFinalReportWriter::chartSizeForPageWidth(500);
    QCOMPARE(chartSize, QSize(500, 281));

    const CFinalReportWriter::Html html =
        writer.buildHtml({QStringLiteral("IL-6 & co"), QStringLiteral("IL-10")}, true, chartSize);
    QCOMPARE(html.charts.size(), 6);
    QSet<QUrl> urls;
    QList<int> chapters;
    for (const CFinalReportWriter::Chart &chart : html.charts) {
        chapters << chart.chapter;
        const QImage image = writer.renderChart(chart, chartSize);
        QCOMPARE(image.size(), QSize(1969, 1106));
        // 3937 dots per metre is 100 / 0.0254, the 100 dpi of the picture.
        QCOMPARE(image.dotsPerMeterX(), 3937);
        // Each chart's URL must appear in an image tag with the displayed size, half of the 750 ×
        // 422 layout.
        QVERIFY(html.text.contains(QStringLiteral("<div class='chart'><img src='%1' width='375' height='211'/></div>")
                                       .arg(chart.url.toString())));
        urls.insert(chart.url);
    }
    // Six distinct URLs: no two charts share a picture.
    QCOMPARE(urls.size(), 6);
    // Charts come in chapter order, three for each of chapters 1 and 2.
    QCOMPARE(chapters, (QList<int>{1, 1, 1, 2, 2, 2}));
    // Rendering in memory must leave the redirected temporary folder empty.
    QCOMPARE(entries(folder.path()), QStringList());
}

void tst_PdfReport::pdfContents()
{
    // Skips the whole case when any of the four tools is missing, before anything is written.
    for (const char *tool : {"pdftotext", "pdfinfo", "pdfimages", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 (poppler-utils) is not installed; tools/install-deps.sh installs it")
                                 .arg(QLatin1String(tool))));
    }
    QTemporaryDir output;
    QVERIFY(output.isValid());
    TemporaryFolder temporary;
    QVERIFY(temporary.isValid());
    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    const QString path = output.filePath(QStringLiteral("Exp.pdf"));

    CFinalReportWriter writer(scene.quantitative, scene.test);
    QFile file(path);
    QVERIFY2(writer.writeReport(file, {QStringLiteral("IL-10"), QStringLiteral("IL-6 & co")}, true),
             qPrintable(writer.lastError()));
    QVERIFY(writer.lastError().isEmpty());
    // The output folder must hold the report alone, with no side files next to it.
    QCOMPARE(entries(output.path()), QStringList{QStringLiteral("Exp.pdf")});

    // The text, in reading order.
    QByteArray bytes;
    QVERIFY(TestSupport::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &bytes));
    const QString text = QString::fromUtf8(bytes);
    QStringList inOrder{"Software Experiment Report", "Test Info", "Messages:"};
    for (const QString &chapter : {QStringLiteral("IL-6 & co"), QStringLiteral("IL-10")}) {
        inOrder << chapter << "Curve: Std 1 (4PL)" << "Standards" << "Controls" << "Unknowns"
                << "Curve: Std 10 (4PL)" << "Standards" << "Curve: Std (1)+ (4PL)" << "Standards";
        if (chapter == QStringLiteral("IL-6 & co"))
            inOrder << "Excluded" << KnownCurveTest::EXCLUDED_REASON;
    }
    // Each search starts where the previous match ended, so the order is checked and a repeated
    // word such as "Standards" must occur again further on.
    int at = 0;
    for (const QString &expected : inOrder) {
        const int found = text.indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" not found after offset %2 in:\n%3")
                                            .arg(expected).arg(at).arg(text)));
        at = found + int(expected.size());
    }
    QVERIFY(text.contains(QStringLiteral("Quorin")));
    // Words the fonts would set with ligatures come out whole, so the
    // report can be searched and copied.
    for (const char *word : {"Untitled Test Results", "File Last Modified:", "Experiment Description:",
                             "limit of detection", "LoD Coefficient", "Location", "Weighting", "Equation",
                             "Software Experiment Report"})
        QVERIFY2(text.contains(QLatin1String(word)), word);

    // Numbers as the display rules write them: the standards' expected
    // concentrations, and the control's result as the results tree shows it.
    const NumberFormatter formatter = scene.test->numberFormatter();
    for (const int analyte : scene.analytes) {
        // The expected numbers are formatted with the report's own rules, so the text matches
        // whatever precision the analyte uses.
        for (const double expected : {KnownCurveTest::level(0), KnownCurveTest::level(1), KnownCurveTest::level(5)})
            QVERIFY2(text.contains(formatter.formatRuleForColumn(QStringLiteral("Expected"), analyte)
                                       .formatAsString(expected)),
                     qPrintable(QString::number(expected)));
        SingleAnalyteExperimentResultsModel results(scene.quantitative, scene.test);
        QString controlResult;
        // Finds the "Ctl" row of curve "Std 1" whose result cell carries this analyte under
        // UserRole + 109, and formats its result the way the report does.
        for (int row = 0; row < results.rowCount(); ++row) {
            if (results.index(row, SingleAnalyteExperimentResultsModel::Group).data().toString() == "Ctl"
                && results.index(row, SingleAnalyteExperimentResultsModel::Standard).data().toString() == "Std 1"
                && results.index(row, SingleAnalyteExperimentResultsModel::Result).data(Qt::UserRole + 109).toInt()
                       == analyte) {
                const QModelIndex cell = results.index(row, SingleAnalyteExperimentResultsModel::Result);
                controlResult = formatter.formatRuleForColumn(QStringLiteral("Result"), analyte)
                                    .formatAsString(cell.data());
            }
        }
        // An empty result would match any text, so the row must have been found.
        QVERIFY(!controlResult.isEmpty());
        QVERIFY2(text.contains(controlResult), qPrintable(controlResult));
    }

    // Each chapter starts a page.
    QVERIFY(TestSupport::runProgram(QStringLiteral("pdfinfo"), {path}, &bytes));
    const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto pages = pagesLine.match(QString::fromUtf8(bytes));
    QVERIFY(pages.hasMatch());
    // At least the opening page plus one page for each of the two chapters.
    QVERIFY2(pages.captured(1).toInt() >= 1 + 2, qPrintable(pages.captured(1)));

    // One picture per chart, and the logo.
    const int images = TestSupport::pdfImageCount(path);
    // Two chapters of three charts each, plus the logo: 7 images.
    QCOMPARE(images, 2 * 3 + 1);

    // The first chapter's page holds the curve, drawn in its colour.
    const QString prefix = output.filePath(QStringLiteral("page"));
    // Renders only page 2, the first chapter's page, at 50 dpi, so exactly one image file is
    // expected.
    QVERIFY(TestSupport::runProgram(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("2"),
                 QStringLiteral("-l"), QStringLiteral("2"), path, prefix},
                &bytes));
    const QStringList rendered = QDir(output.path()).entryList({QStringLiteral("page*.ppm")});
    QCOMPARE(rendered.size(), 1);
    const QImage page(output.filePath(rendered.first()));
    QVERIFY(!page.isNull());
    // The curve is red, drawn thin and smoothed: at 50 dpi its pixels are
    // red blended with the white page.
    int curvePixels = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            // Strong red with low, nearly equal green and blue: red blended toward white, which
            // leaves out black text and other hues.
            if (pixel.red() >= 200 && pixel.green() <= 170 && pixel.blue() <= 170
                && qAbs(pixel.green() - pixel.blue()) < 30)
                ++curvePixels;
        }
    }
    // At least 20 such pixels must be present for the curve to count as drawn.
    QVERIFY2(curvePixels >= 20, qPrintable(QString::number(curvePixels)));

    // No copy of the HTML, and no picture on disk.
    QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/tempHtml.html")));
    QCOMPARE(entries(temporary.path()), QStringList());
}

void tst_PdfReport::failingWrites_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<qint64>("sizeLimit");

    // A path under a plain file, a folder that refuses new files, and a file-size cap of 4000
    // bytes that stops the write part way, first for a new file and then when replacing an
    // existing one.
    QTest::newRow("parent-is-a-file") << "file/Exp.pdf" << false << qint64(-1);
    QTest::newRow("proc") << "/proc/Exp.pdf" << false << qint64(-1);
    QTest::newRow("disk-full-new") << "Exp.pdf" << false << qint64(4000);
    QTest::newRow("disk-full-existing") << "Exp.pdf" << true << qint64(4000);
}

void tst_PdfReport::failingWrites()
{
    QFETCH(QString, where);
    QFETCH(bool, existing);
    QFETCH(qint64, sizeLimit);

    QTemporaryDir output;
    QVERIFY(output.isValid());
    TemporaryFolder temporary;
    QVERIFY(temporary.isValid());
    {
        // This plain file is the parent in the first data row, so that path cannot be created.
        QFile plain(output.filePath(QStringLiteral("file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("a plain file");
    }
    // Absolute paths are used as they are; the others are placed in the output folder.
    const QString path = where.startsWith(QLatin1Char('/')) ? where : output.filePath(where);
    const QByteArray old("%PDF-1.4 the report as it was\n%%EOF\n");
    // The existing report must still hold these bytes after the failed write.
    if (existing) {
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write(old);
    }
    // Listed before writing: afterwards the folder must look exactly the same, with no temporary
    // or partial file left behind.
    const QStringList before = entries(output.path());

    const KnownCurveTest scene = KnownCurveTest::make(m_environment);
    CFinalReportWriter writer(scene.quantitative, scene.test);
    QFile file(path);
    bool written = true;
    {
        // The limit object lives only until the closing brace, so the checks below read and list
        // files without it.
        std::unique_ptr<TestSupport::FileSizeLimit> limit;
        if (sizeLimit >= 0) {
            limit = std::make_unique<TestSupport::FileSizeLimit>(sizeLimit);
            QVERIFY(limit->isValid());
        }
        written = writer.writeReport(file, {QStringLiteral("IL-6 & co"), QStringLiteral("IL-10")}, true);
    }
    QVERIFY(!written);
    QVERIFY(!writer.lastError().isEmpty());
    // Nothing new and nothing removed in the output folder.
    QCOMPARE(entries(output.path()), before);
    // An existing file keeps its old bytes exactly; otherwise no file may exist at the path.
    if (existing) {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
    // A failed write must also leave the temporary folder empty.
    QCOMPARE(entries(temporary.path()), QStringList());
}

QUORIN_TEST_SUITE(tst_PdfReport)
#include "tst_pdfreport.moc"
