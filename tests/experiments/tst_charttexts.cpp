// Names that a file brings in, as the charts of the analysis page show them:
// markup is text (Qt Charts renders titles, legend entries and axis titles
// as rich text), and a name of any length is cut before Qt lays it out.

#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CurveCharts.h"
#include "MultiAnalyteCurveWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QCurvePointCallout.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveSeries.h"
#include "SampleGroupSeries.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

using TestSupport::Logistic;

const QChar ELLIPSIS(0x2026);

struct Names
{
    QString analyte;
    QString otherAnalyte;
    QString units;
    QString responseLabel;
    QString standard;
    QString control;
    QString unknown;
};

// One 96-well plate of two analytes named as given, a standard (rows A-B),
// a control (C1, C2) and an unknown (D1-D3) read on the curve, and the
// experiment "E" whose one curve shows all three groups.
struct NamedScene
{
    TestSupport::TestEnvironment environment;
    QSharedPointer<CTest> test;

    explicit NamedScene(const Names &names)
    {
        test = environment.makeTest();
        test->setResponseLabel(names.responseLabel);
        CAnalytes *analytes = test->analyteList();
        const int first = analytes->add(names.analyte);
        const int second = analytes->add(names.otherAnalyte);
        analytes->setUnits(first, names.units);
        analytes->setUnits(second, names.units);
        CPlates *plates = test->plateList();
        const int plate = plates->add(QStringLiteral("P"));
        plates->changePlateSize(plate, CPlateData::Plate96);
        const QMap<int, Logistic> curves{{first, Logistic{10, 1.0, 100, 1000}}, {second, Logistic{12, 1.2, 60, 900}}};
        TestSupport::addLogisticStandards(*test, plate, 0, names.standard, curves, 1000, 3, 8, 2);
        const QList<CWellLocation> controls{CWellLocation(QStringLiteral("C1")), CWellLocation(QStringLiteral("C2"))};
        const QList<CWellLocation> unknowns{CWellLocation(QStringLiteral("D1")), CWellLocation(QStringLiteral("D2")),
                                            CWellLocation(QStringLiteral("D3"))};
        plates->groupWells(plate, controls, CGroupData::Control, CReplicateData(), names.control);
        plates->groupWells(plate, unknowns, CGroupData::Unknown, CReplicateData(), names.unknown);
        for (auto curve = curves.cbegin(); curve != curves.cend(); ++curve) {
            for (const CWellLocation &well : controls)
                plates->setResponse(plate, well, curve.value()(30), curve.key());
            for (const CWellLocation &well : unknowns)
                plates->setResponse(plate, well, curve.value()(120), curve.key());
        }
        for (const CWellLocation &location : plates->find(plate)->locations())
            plates->setRunStatus(plate, location, CWellData::RunWithResults);
        CExperiments *experiments = test->experimentList();
        const int experiment = experiments->add(QStringLiteral("E"));
        experiments->addStandardCurve(experiment, names.standard, analytes->newCurveFitMap(), QColor(), true);
        experiments->addSampleGroupToCurve(experiment, 0, names.control, CGroupData::colorForType(CGroupData::Control));
        experiments->addSampleGroupToCurve(experiment, 0, names.unknown, CGroupData::colorForType(CGroupData::Unknown));
        test->undoStack()->clear();
    }
};

// The analysis page of "E", shown as the results stack shows it.
struct ShownPage
{
    explicit ShownPage(const QSharedPointer<CTest> &test)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PlateExperimentStackedWidget(window.get());
        stack->setTest(test);
        layout->addWidget(stack);
        window->resize(1400, 1000);
        window->show();
        stack->showExperimentResults(QStringLiteral("E"), QString(), QString());
        page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
    AnalyzeExperimentWidget *page = nullptr;
};

void collectTexts(QGraphicsItem *item, QList<QGraphicsTextItem *> *texts)
{
    if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
        texts->append(text);
    const QList<QGraphicsItem *> children = item->childItems();
    for (QGraphicsItem *child : children)
        collectTexts(child, texts);
}

// Every text item the chart draws: title, axis titles and labels, legend.
QList<QGraphicsTextItem *> chartTexts(QChart *chart)
{
    QList<QGraphicsTextItem *> texts;
    collectTexts(chart, &texts);
    return texts;
}

bool holdsImage(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

// The plain texts of the chart's items; fails the test for an item that
// holds a picture.
QStringList shownTexts(QChart *chart)
{
    QStringList shown;
    for (QGraphicsTextItem *item : chartTexts(chart)) {
        if (holdsImage(item->document()))
            qWarning("a chart text holds a picture: %s", qPrintable(item->toHtml().left(300)));
        shown << item->toPlainText();
    }
    return shown;
}

int picturesIn(QChart *chart)
{
    int pictures = 0;
    for (QGraphicsTextItem *item : chartTexts(chart))
        pictures += holdsImage(item->document()) ? 1 : 0;
    return pictures;
}

// Whether a text item shows text literally: whole, or as Qt Charts elides
// a text too wide for its place ("..." after a leading part).
bool showsLiterally(const QStringList &shown, const QString &text)
{
    for (const QString &item : shown) {
        if (item == text)
            return true;
        if (item.endsWith(QLatin1String("...")) && item.size() > 3 && text.startsWith(item.chopped(3)))
            return true;
    }
    return false;
}

QList<QChart *> gridCharts(const MultiAnalyteCurveWidget *widget)
{
    QList<QChart *> charts;
    const auto views = widget->findChildren<QChartView *>();
    for (QChartView *view : views)
        charts << view->chart();
    return charts;
}

} // namespace

class tst_ChartTexts : public QObject
{
    Q_OBJECT

private slots:
    void markupShowsAsText();
    void longNamesAreCut();
};

void tst_ChartTexts::markupShowsAsText()
{
    // A picture that would show if a name were read as markup.
    const QString picture =
        QUrl::fromLocalFile(TestSupport::testDataPath(QStringLiteral("/experiments/red_square.png"))).toString();
    const QString img = QStringLiteral("<img src=\"%1\">").arg(picture);
    Names names;
    names.analyte = img + QStringLiteral("<b>IL-6</b>");
    names.otherAnalyte = QStringLiteral("<b>TNF</b>") + img;
    names.units = QStringLiteral("<b>pg</b>") + img;
    names.responseLabel = QStringLiteral("<b>MFI</b>");
    names.standard = QStringLiteral("<b>Std</b>") + img;
    names.control = QStringLiteral("<i>Ctl</i>");
    names.unknown = img + QStringLiteral("Unk");
    NamedScene scene(names);
    ShownPage shown(scene.test);
    QVERIFY(shown.page);

    QStandardCurveChart *chart = shown.page->chart();
    QCOMPARE(chart->curves().size(), 1);
    const QStringList single = shownTexts(chart);
    QCOMPARE(picturesIn(chart), 0);
    QVERIFY2(showsLiterally(single, names.analyte), qPrintable(single.join(QLatin1String(" | "))));
    QVERIFY2(showsLiterally(single, QStringLiteral("Concentration (") + names.units + QLatin1Char(')')),
             qPrintable(single.join(QLatin1String(" | "))));
    QVERIFY2(showsLiterally(single, names.responseLabel), qPrintable(single.join(QLatin1String(" | "))));
    // The legend: the curve and each sample group with markers.
    QVERIFY2(showsLiterally(single, names.standard + QStringLiteral(" (4PL)")),
             qPrintable(single.join(QLatin1String(" | "))));
    QVERIFY2(showsLiterally(single, names.control), qPrintable(single.join(QLatin1String(" | "))));
    QVERIFY2(showsLiterally(single, names.unknown), qPrintable(single.join(QLatin1String(" | "))));
    // What the chart keeps of a group is its name, not the shown text: the
    // curve tree's colours still find it.
    QCOMPARE(chart->curves().first()->analyteName(), names.analyte);

    shown.page->switchToMultiAnalyteView();
    ShownPage::settle();
    const QList<QChart *> grid = gridCharts(shown.page->multiAnalyteCurveWidget());
    QCOMPARE(grid.size(), 2);
    QStringList multi;
    for (QChart *each : grid) {
        multi << shownTexts(each);
        QCOMPARE(picturesIn(each), 0);
    }
    for (const QString &text : {names.analyte, names.otherAnalyte, names.responseLabel,
                                QStringLiteral("Concentration (") + names.units + QLatin1Char(')')})
        QVERIFY2(showsLiterally(multi, text),
                 qPrintable(text + QLatin1String(" in ") + multi.join(QLatin1String(" | "))));
}

void tst_ChartTexts::longNamesAreCut()
{
    QString longName = QStringLiteral("IL-");
    for (int i = 0; longName.size() < 100000; ++i)
        longName += QString::number(i % 10);
    Names names;
    names.analyte = longName;
    names.otherAnalyte = QStringLiteral("TNF");
    names.units = QString(5000, u'u');
    names.responseLabel = QStringLiteral("MFI");
    names.standard = QStringLiteral("Std ") + QString(996, u's');
    names.control = QStringLiteral("Ctl");
    names.unknown = QStringLiteral("Unk ") + QString(996, u'u');
    NamedScene scene(names);
    ShownPage shown(scene.test);
    QVERIFY(shown.page);

    // What Qt is given: the first 199 characters and "…".
    const QString cut = longName.left(199) + ELLIPSIS;
    QStandardCurveChart *chart = shown.page->chart();
    QCOMPARE(chart->title(), cut);
    const QString xTitle = chart->axes(Qt::Horizontal).last()->titleText();
    QCOMPARE(xTitle.size(), 200);
    QVERIFY(xTitle.startsWith(QLatin1String("Concentration (uuu")));
    QVERIFY(xTitle.endsWith(ELLIPSIS));
    // A legend entry adds the fit to its cut name.
    for (const QString &text : shownTexts(chart))
        QVERIFY2(text.size() <= 200 + 6, qPrintable(text.left(250)));
    // The document keeps the whole name.
    QCOMPARE(chart->curves().first()->analyteName(), longName);
    // The callouts paint plain text: cut, not escaped.
    const QSharedPointer<QStandardCurveSeries> curve = chart->curves().first();
    std::unique_ptr<QCurvePointCallout> figures(curve->newCalloutForCurve());
    QCOMPARE(figures->text().section(QLatin1Char('\n'), 0, 0),
             names.standard.left(199) + ELLIPSIS + QStringLiteral(" (4PL)"));
    SampleGroupSeries *unknowns = nullptr;
    for (SampleGroupSeries *group : curve->sampleGroupSeries()) {
        if (group->name() == names.unknown)
            unknowns = group;
    }
    QVERIFY(unknowns);
    QVERIFY(!unknowns->points().isEmpty());
    std::unique_ptr<QCurvePointCallout> well(unknowns->createCallout(unknowns->points().first()));
    QCOMPARE(well->text().section(QLatin1Char('\n'), 0, 0), names.unknown.left(199) + ELLIPSIS);

    shown.page->switchToMultiAnalyteView();
    ShownPage::settle();
    QStringList titles;
    for (QChart *each : gridCharts(shown.page->multiAnalyteCurveWidget())) {
        titles << each->title();
        for (const QString &text : shownTexts(each))
            QVERIFY2(text.size() <= 200, qPrintable(text.left(250)));
    }
    QVERIFY2(titles.contains(cut), qPrintable(titles.join(QLatin1String(" | ")).left(500)));
}

QUORIN_TEST_SUITE(tst_ChartTexts)
#include "tst_charttexts.moc"
