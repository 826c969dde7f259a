// The curve chart as a user first sees it: the file named at start-up is
// opened while the main window is made, before it is shown, and then the
// program's event loop runs. The chart has exactly its two axes, each drawn
// once, around its plot area.

#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CCurveFitMap.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "MainWorkspace.h"
#include "PlateExperimentStackedWidget.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QuorinResources.h"
#include "ResultsWidget.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QEventLoop>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLogValueAxis>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <QWindow>

namespace {

const QString EXPERIMENT = QStringLiteral("Quantitative 1");

// The curve plate with one experiment of its three standards, every analyte
// fitted with fit, its unknowns on the first curve; served at url.
QString serve(const TestSupport::TestEnvironment &environment, const QUrl &url, CCurveFit::FitOption fit)
{
    using TestSupport::CurvePlate;
    const QSharedPointer<CTest> test = environment.makeTest();
    CurvePlate::markRun(*test->plateList(), CurvePlate::build(*test->plateList(), *test->analyteList()));
    CExperiments &experiments = *test->experimentList();
    const int id = experiments.add(EXPERIMENT);
    CCurveFitMap fits = test->analyteList()->newCurveFitMap();
    fits.setCurveFitForAll(fit);
    for (int group = 0; group < CurvePlate::GROUPS; ++group)
        experiments.addStandardCurve(id, CurvePlate::groupName(group), fits, QColor(), true);
    experiments.addSampleGroupToCurve(id, 0, QStringLiteral("Samples"),
                                      CGroupData::colorForType(CGroupData::Unknown));
    bool ok = false;
    const QByteArray bytes = TestSupport::writeTest(test.data(), true, &ok);
    if (!ok)
        return QStringLiteral("the test could not be written");
    environment.policy()->setFile(url, bytes);
    return QString();
}

// Runs an event loop, as the program's own, until the window is on screen
// and a few turns more have let the layouts settle; counted in turns. No
// QTest wait: events processed outside any loop would run the deletions
// that the program's loop holds back.
void runProgramLoop(QWidget &window)
{
    constexpr int SETTLING_TURNS = 10;
    constexpr int MAXIMUM_TURNS = 10000;
    QEventLoop loop;
    QTimer turn;
    int turns = 0;
    int settled = 0;
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        const bool exposed = window.windowHandle() && window.windowHandle()->isExposed();
        if ((exposed && ++settled >= SETTLING_TURNS) || ++turns >= MAXIMUM_TURNS)
            loop.quit();
    });
    turn.start(0);
    loop.exec();
}

// The shown text items of the chart outside its legend, with their places
// in the chart.
struct ShownText
{
    QString text;
    QRectF place;
};

QList<ShownText> shownTexts(const QStandardCurveChart &chart)
{
    QList<ShownText> texts;
    const QList<QGraphicsItem *> items = chart.scene()->items();
    for (QGraphicsItem *item : items) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (text && text->isVisible() && chart.isAncestorOf(text) && !chart.legend()->isAncestorOf(text))
            texts << ShownText{text->toPlainText(), chart.mapRectFromScene(text->sceneBoundingRect())};
    }
    return texts;
}

} // namespace

class tst_ChartFirstShow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstShow_data();
    void firstShow();
};

void tst_ChartFirstShow::initTestCase()
{
    initQuorinResources();
    Startup::addApplicationFonts();
}

void tst_ChartFirstShow::firstShow_data()
{
    QTest::addColumn<int>("fit");
    QTest::newRow("log axes") << int(CCurveFit::FourPL);
    QTest::newRow("linear axes") << int(CCurveFit::Linear);
}

void tst_ChartFirstShow::firstShow()
{
    QFETCH(int, fit);
    TestSupport::TestEnvironment environment;
    QVERIFY2(environment.isValid(), qPrintable(environment.error()));
    environment.storeConfigurationLocation();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/virtual/runs/First show.quorin"));
    const QString served = serve(environment, url, CCurveFit::FitOption(fit));
    QVERIFY2(served.isEmpty(), qPrintable(served));
    TestSupport::ScriptedPrompts prompts;

    MainWorkspace window(environment.policy(), url.toLocalFile());
    QVERIFY(window.test());
    window.resize(1280, 800);
    window.show();
    runProgramLoop(window);

    auto *area = qobject_cast<ResultsWidget *>(window.currentTab());
    QVERIFY(area);
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(area->stack()->currentWidget());
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("Results View: ") + EXPERIMENT);
    QVERIFY(page->chartView()->isVisible());
    const QStandardCurveChart &chart = *page->chart();
    QCOMPARE(chart.curves().size(), TestSupport::CurvePlate::GROUPS);

    // Exactly one axis each way, of the kind the fit asks for, on the
    // bottom and the left.
    QCOMPARE(chart.axes().size(), 2);
    const QList<QAbstractAxis *> horizontal = chart.axes(Qt::Horizontal);
    const QList<QAbstractAxis *> vertical = chart.axes(Qt::Vertical);
    QCOMPARE(horizontal.size(), 1);
    QCOMPARE(vertical.size(), 1);
    QCOMPARE(horizontal.first()->alignment(), Qt::AlignBottom);
    QCOMPARE(vertical.first()->alignment(), Qt::AlignLeft);
    const QAbstractAxis::AxisType kind =
        fit == CCurveFit::Linear ? QAbstractAxis::AxisTypeValue : QAbstractAxis::AxisTypeLogValue;
    QCOMPARE(horizontal.first()->type(), kind);
    QCOMPARE(vertical.first()->type(), kind);
    QCOMPARE(horizontal.first()->titleText(), QStringLiteral("Concentration (pg/mL)"));
    QCOMPARE(vertical.first()->titleText(), QStringLiteral("Response"));

    // What is drawn: each title once, no text cut short, and no text inside
    // the plot area (tick labels and titles sit below it and to its left,
    // the chart's title above it).
    const QRectF plot = chart.plotArea();
    QVERIFY(plot.width() > 300 && plot.height() > 150);
    const QList<ShownText> texts = shownTexts(chart);
    QStringList inside;
    QStringList cut;
    int xTitles = 0;
    int yTitles = 0;
    int below = 0;
    int left = 0;
    for (const ShownText &shown : texts) {
        xTitles += shown.text == horizontal.first()->titleText();
        yTitles += shown.text == vertical.first()->titleText();
        if (shown.text.endsWith(QLatin1String("...")))
            cut << shown.text;
        if (shown.place.intersects(plot.adjusted(1, 1, -1, -1)))
            inside << shown.text;
        below += shown.place.top() >= plot.bottom() && shown.place.left() < plot.right()
                 && shown.place.right() > plot.left();
        left += shown.place.right() <= plot.left() && shown.place.top() < plot.bottom()
                && shown.place.bottom() > plot.top();
    }
    QCOMPARE(xTitles, 1);
    QCOMPARE(yTitles, 1);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    QVERIFY2(inside.isEmpty(), qPrintable(inside.join(QStringLiteral(" | "))));
    // The x axis's labels and title below the plot, the y axis's to its left.
    QVERIFY(below >= 3);
    QVERIFY(left >= 3);
}

QUORIN_TEST_SUITE(tst_ChartFirstShow)
#include "tst_chartfirstshow.moc"
