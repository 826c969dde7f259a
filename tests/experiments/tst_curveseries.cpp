// One fitted curve on the chart: its line is the library's own curve
// points, its markers stand where the wells are read, and its figures,
// parameters, callouts and LLoQ line.

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "ChartHarness.h"
#include "CurveCharts.h"
#include "QCurvePointCallout.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "StandardCurve.h"
#include "Startup.h"
#include "TestSuites.h"
#include "WellSeries.h"

#include <QLineSeries>
#include <QLogValueAxis>
#include <QSignalSpy>
#include <QCoreApplication>
#include <QTest>

#include <cmath>

using TestSupport::CurveChartScene;

namespace {

double relative(double actual, double expected)
{
    return std::abs(actual - expected) / std::abs(expected);
}

// Every marker of a group as "well@x,y" sorted by well, x and y to 4 significant digits.
QStringList markers(const SampleGroupSeries &group)
{
    QStringList result;
    for (WellSeries *series : group.allSeries()) {
        const QList<QPointF> points = series->points();
        for (int i = 0; i < points.size(); ++i) {
            result << series->locationAt(i).toString() + QLatin1Char('@')
                          + QString::number(points.at(i).x(), 'g', 4) + QLatin1Char(',')
                          + QString::number(points.at(i).y(), 'g', 4);
        }
    }
    result.sort();
    return result;
}

} // namespace

class tst_CurveSeries : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void initTestCase();
    void lineIsTheLibrarysCurve_data();
    void lineIsTheLibrarysCurve();
    void markersWhereWellsRead_data();
    void markersWhereWellsRead();
    void outliersAndMissingGroups();
    void figures_data();
    void figures();
    void lloqLine();
    void callouts();
};

void tst_CurveSeries::initTestCase()
{
    Startup::addApplicationFonts();
}

void tst_CurveSeries::lineIsTheLibrarysCurve_data()
{
    QTest::addColumn<bool>("fivePL");
    QTest::newRow("4PL") << false;
    QTest::newRow("5PL") << true;
}

void tst_CurveSeries::lineIsTheLibrarysCurve()
{
    QFETCH(bool, fivePL);
    ChartHarness h;
    const int analyte = fivePL ? h.scene.analyte5PL : h.scene.analyte4PL;
    h.model->setAnalyteId(analyte);
    QStandardCurveSeries *curve = h.curve();
    QVERIFY(curve);
    QCOMPARE(curve->fit(), fivePL ? CCurveFit::FivePL : CCurveFit::FourPL);

    const StandardCurve library = h.scene.test->plateList()->standardCurve(
        QStringLiteral("Std"), fivePL ? CCurveFit::FivePL : CCurveFit::FourPL, analyte);
    // Exactly the library's points; the log axes take only non-positive ones away.
    QList<QPointF> expected;
    for (const QPointF &point : library.curvePoints()) {
        if (point.x() > 0 && point.y() > 0)
            expected << point;
    }
    QVERIFY(expected.size() > 10);
    QCOMPARE(curve->curveLine()->points(), expected);

    // Noise-free standards: the fit is the generating curve.
    const TestSupport::Logistic &truth = h.scene.curveOf(analyte);
    double worst = 0;
    for (const QPointF &point : expected)
        worst = std::max(worst, relative(point.y(), truth(point.x())));
    QVERIFY2(worst <= 1e-6, qPrintable(QStringLiteral("worst relative difference %1").arg(worst)));
    QCOMPARE(curve->curveLine()->name(), fivePL ? QStringLiteral("Std (5PL)") : QStringLiteral("Std (4PL)"));
    QCOMPARE(h.chart->title(), fivePL ? QStringLiteral("A5") : QStringLiteral("A4"));
}

void tst_CurveSeries::markersWhereWellsRead_data()
{
    QTest::addColumn<bool>("fivePL");
    QTest::newRow("4PL") << false;
    QTest::newRow("5PL") << true;
}

void tst_CurveSeries::markersWhereWellsRead()
{
    QFETCH(bool, fivePL);
    ChartHarness h;
    const int analyte = fivePL ? h.scene.analyte5PL : h.scene.analyte4PL;
    h.model->setAnalyteId(analyte);
    const TestSupport::Logistic &truth = h.scene.curveOf(analyte);

    // Standards at (expected concentration, response); the blank's 0 is left out.
    const TestSupport::Standards standards = TestSupport::Standards::series(truth, 1000, 3, 8, 2, true, 0.0);
    QStringList expected;
    for (int i = 0; i < standards.locations.size(); ++i) {
        if (standards.concentrations.at(i) > 0)
            expected << standards.locations.at(i).toString() + QLatin1Char('@')
                            + QString::number(standards.concentrations.at(i), 'g', 4) + QLatin1Char(',')
                            + QString::number(standards.responses.at(i), 'g', 4);
    }
    expected.sort();
    QVERIFY(h.group(QStringLiteral("Std")));
    QCOMPARE(markers(*h.group(QStringLiteral("Std"))), expected);
    QCOMPARE(h.group(QStringLiteral("Std"))->markerShape(), QScatterSeries::MarkerShapeRectangle);

    // Controls and unknowns at the level they were read at, dilution not
    // applied (D2 is diluted 4-fold and still stands at 45).
    const QList<QPair<QString, QList<double>>> read = {{QStringLiteral("Ctl"), CurveChartScene::CONTROL_LEVELS},
                                                       {QStringLiteral("Unk"), CurveChartScene::UNKNOWN_LEVELS}};
    for (const auto &[name, levels] : read) {
        SampleGroupSeries *group = h.group(name);
        QVERIFY(group);
        const QList<QPointF> points = group->normalSeries()->points();
        QCOMPARE(points.size(), levels.size());
        for (int i = 0; i < levels.size(); ++i) {
            QVERIFY2(relative(points.at(i).x(), levels.at(i)) < 1e-4,
                     qPrintable(QStringLiteral("%1 %2: x %3, read at %4").arg(name).arg(i).arg(points.at(i).x()).arg(levels.at(i))));
            QCOMPARE(points.at(i).y(), truth(levels.at(i)));
        }
    }
    QCOMPARE(h.group(QStringLiteral("Unk"))->sampleIdAt(h.group(QStringLiteral("Unk"))->normalSeries()->at(0)),
             QStringLiteral("S-1"));
    QVERIFY(!h.curve()->isEmpty());
}

void tst_CurveSeries::outliersAndMissingGroups()
{
    ChartHarness h;
    CTest &test = *h.scene.test;
    const int analyte = h.scene.analyte4PL;
    // An outlier standard, a standard and an unknown without a response,
    // and an unknown far above the top of the curve.
    test.plateList()->setOutlier(h.scene.plate, CWellLocation(QStringLiteral("B3")), true, analyte);
    test.plateList()->setResponse(h.scene.plate, CWellLocation(QStringLiteral("A2")), 0, analyte);
    test.plateList()->setResponse(h.scene.plate, CWellLocation(QStringLiteral("D1")), 0, analyte);
    test.plateList()->setResponse(h.scene.plate, CWellLocation(QStringLiteral("D3")), 1e9, analyte);
    QCOMPARE(h.curve()->sampleGroupNames(), (QList<QString>{"Std", "Ctl", "Unk"}));

    SampleGroupSeries *standards = h.group(QStringLiteral("Std"));
    QVERIFY(standards);
    QCOMPARE(standards->outlierSeries()->locations(), QList<CWellLocation>{CWellLocation(QStringLiteral("B3"))});
    QVERIFY(!standards->normalSeries()->locations().contains(CWellLocation(QStringLiteral("A2"))));
    // 16 standards (the blanks stand at 0): A2 goes, the outlier stays.
    QCOMPARE(standards->points().size(), 15);
    // D3 stands where the adapter reads it, or nowhere when it reads nothing.
    const CWellData high = test.plateList()->plate(h.scene.plate)->wellAt(CWellLocation(QStringLiteral("D3")));
    const ConcentrationEstimate estimate =
        test.signalProcessor()->estimateConcentration(high, h.curve()->standardCurve().curveId(), analyte, false);
    const bool plotted = estimate.valid && estimate.value > 0;
    QList<CWellLocation> shown{CWellLocation(QStringLiteral("D2"))};
    if (plotted)
        shown << CWellLocation(QStringLiteral("D3"));
    QCOMPARE(h.group(QStringLiteral("Unk"))->normalSeries()->locations(), shown);

    // A sample group no plate holds gets no series (and a warning); a
    // curve whose group no plate holds has neither line nor markers.
    const int experiment = h.scene.experiment;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sample series was null for.*Gone")));
    test.experimentList()->addSampleGroupToCurve(experiment, 0, QStringLiteral("Gone"), QColor(Qt::red));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sample series was null for.*Gone")));
    h.model->setAnalyteId(analyte);
    QCOMPARE(h.curve()->sampleGroupSeries().size(), 3);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Attempt to generate curve")));
    QStandardCurveSeries empty(QStringLiteral("Nowhere"), CCurveFit::FourPL, analyte, QStringLiteral("Std"), h.scene.test);
    QVERIFY(empty.isEmpty());
    QVERIFY(empty.sampleGroupSeries().isEmpty());
    QCOMPARE(empty.curveLine()->count(), 0);
    QCOMPARE(empty.legendString(), QStringLiteral("Nowhere (4PL)"));
}

void tst_CurveSeries::figures_data()
{
    QTest::addColumn<int>("fit");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("order");

    // order: which fitted parameter each label shows.
    QTest::newRow("4PL") << int(CCurveFit::FourPL) << QStringList{"A", "B", "C", "D"} << QList<int>{0, 1, 2, 3};
    QTest::newRow("5PL") << int(CCurveFit::FivePL) << QStringList{"A", "B", "C", "D", "G"}
                         << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("Robust 4PL") << int(CCurveFit::Robust4PL) << QStringList{"A", "B", "C", "D"}
                                << QList<int>{0, 1, 2, 3};
    QTest::newRow("Robust 5PL") << int(CCurveFit::Robust5PL) << QStringList{"A", "B", "C", "D", "G"}
                                << QList<int>{0, 1, 2, 3, 4};
    // m is the last parameter, b the first.
    QTest::newRow("Linear") << int(CCurveFit::Linear) << QStringList{"m", "b"} << QList<int>{-1, 0};
}

void tst_CurveSeries::figures()
{
    QFETCH(int, fit);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, order);

    TestSupport::TestEnvironment environment;
    const CurveChartScene scene = CurveChartScene::make(environment);
    scene.test->userConfigurationFile()->setDecimalPlaces(3);
    const int analyte = scene.analyte4PL;
    QStandardCurveSeries curve(QStringLiteral("Std"), CCurveFit::FitOption(fit), analyte, QStringLiteral("Std"),
                               scene.test);
    const StandardCurve library =
        scene.test->plateList()->standardCurve(QStringLiteral("Std"), CCurveFit::FitOption(fit), analyte);
    const QList<double> params = library.params();
    QVERIFY(params.size() >= labels.size());

    QCOMPARE(curve.parameterLabelsStringList(), labels);
    // Two decimals whatever the locale asks.
    const QList<QString> values = curve.parametersStringList(QLocale(QLocale::German));
    QCOMPARE(values.size(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        const double value = order.at(i) < 0 ? params.last() : params.at(order.at(i));
        QCOMPARE(values.at(i).toDouble(), std::round(value * 100) / 100);
        QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d\\d$")).match(values.at(i)).hasMatch(),
                 qPrintable(values.at(i)));
    }

    // The user's decimals for LoD, LLoQ, slope and R squared, in the locale given.
    const QLocale german(QLocale::German);
    const auto figure = [&](double value, bool valid) {
        return valid ? german.toString(value, 'f', 3) : QStringLiteral("N/A");
    };
    QCOMPARE(curve.lodString(german), figure(library.lod(), library.lod() >= 0));
    QCOMPARE(curve.lloqString(german), figure(library.lloq(), library.lloq() >= 0));
    QCOMPARE(curve.slopeString(german), figure(library.slope(), library.hasValidSlope()));
    QCOMPARE(curve.rSquaredString(german), german.toString(library.rSquared(), 'f', 3));
    QVERIFY(curve.rSquaredString(german).contains(QLatin1Char(',')));

    // The callout reads in the C locale.
    std::unique_ptr<QCurvePointCallout> callout(curve.newCalloutForCurve());
    const QStringList lines = callout->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7 + labels.size());
    QCOMPARE(lines.at(0), curve.legendString());
    QCOMPARE(lines.at(1), QStringLiteral("LoD: ") + curve.lodString(QLocale::c()));
    QCOMPARE(lines.at(4), QStringLiteral("RSquared: ") + QString::number(library.rSquared(), 'f', 3));
    QCOMPARE(lines.at(5), QString());
    QCOMPARE(lines.at(6), QStringLiteral("Curve Parameters:"));
    QCOMPARE(lines.at(7), labels.first() + QStringLiteral(": ") + values.first());
}

void tst_CurveSeries::lloqLine()
{
    ChartHarness h;
    QStandardCurveSeries *curve = h.curve();
    QVERIFY(curve->lloq() > 0);
    const QList<QPointF> line = curve->lloqLine()->points();
    auto *yAxis = qobject_cast<QLogValueAxis *>(h.chart->axes(Qt::Vertical).value(0));
    QVERIFY(yAxis);
    QCOMPARE(line, (QList<QPointF>{QPointF(curve->lloq(), yAxis->min()), QPointF(curve->lloq(), yAxis->max())}));
    QCOMPARE(curve->lloqLine()->pen().style(), Qt::DashLine);
    QCOMPARE(curve->lloqLine()->color(), curve->curveLine()->color());
    QVERIFY(h.chart->series().contains(curve->lloqLine()));
    QCOMPARE(curve->lloqLine()->attachedAxes().size(), 2);

    // Reports switch it off before watching: never added.
    ChartHarness report(QSize(600, 400), false);
    QVERIFY(!report.chart->series().contains(report.curve()->lloqLine()));
    QCOMPARE(report.curve()->lloqLine()->count(), 0);
    // Setting the flag alone does not redraw.
    report.chart->setDrawLLoQLine(true);
    QVERIFY(!report.chart->series().contains(report.curve()->lloqLine()));
    // A curve added on its own has its line on the axes at once.
    const QSharedPointer<QStandardCurveSeries> added = QStandardCurveSeries::forModelRow(*report.model, 0);
    QVERIFY(added && added->lloq() > 0);
    report.chart->addStandardCurve(added);
    QVERIFY(report.chart->series().contains(added->lloqLine()));
    QCOMPARE(added->lloqLine()->attachedAxes().size(), 2);
    auto *reportY = qobject_cast<QLogValueAxis *>(report.chart->axes(Qt::Vertical).value(0));
    QVERIFY(reportY);
    QCOMPARE(added->lloqLine()->points(),
             (QList<QPointF>{QPointF(added->lloq(), reportY->min()), QPointF(added->lloq(), reportY->max())}));
}

void tst_CurveSeries::callouts()
{
    ChartHarness h(QSize(900, 600));
    QStandardCurveSeries *curve = h.curve();
    QLineSeries *line = curve->curveLine();

    // Hovers are queued: the callout shows a turn later.
    const QPointF low = line->points().at(line->count() / 4);
    emit line->hovered(low, true);
    QTRY_VERIFY(curve->callout() && curve->callout()->isVisible());
    const QPointF p = h.chart->mapToPosition(low, line);
    QCOMPARE(curve->callout()->pos(), p + QPointF(15, -55));
    QCOMPARE(curve->callout()->anchor(), QPointF(p.x() + 5, p.y()));
    QCOMPARE(curve->callout()->zValue(), 11.0);
    QVERIFY(curve->callout()->text().startsWith(QStringLiteral("Std (4PL)\nLoD: ")));

    // Near the right edge it opens to the left of the point.
    const QPointF high = line->points().last();
    emit line->hovered(high, true);
    const QPointF q = h.chart->mapToPosition(high, line);
    QTRY_VERIFY(curve->callout() && curve->callout()->anchor() == QPointF(q.x() - 5, q.y()));
    // The whole callout, pointer included, stands left of the point.
    QVERIFY(curve->callout()->mapRectToParent(curve->callout()->boundingRect()).right() <= q.x() - 5);
    QCOMPARE(curve->callout()->pos().y(), q.y() - 55);
    QCOMPARE(curve->callout()->anchor(), QPointF(q.x() - 5, q.y()));
    emit line->hovered(high, false);
    QTRY_VERIFY(!curve->callout()->isVisible());

    // A marker's callout names its well.
    SampleGroupSeries *unknowns = h.group(QStringLiteral("Unk"));
    const QPointF first = unknowns->normalSeries()->at(0);
    emit unknowns->normalSeries()->hovered(first, true);
    QVERIFY(unknowns->callout() && unknowns->callout()->isVisible());
    QVERIFY(unknowns->callout()->text().startsWith(QStringLiteral("Unk\nD1\nS-1\nX: ")));
    h.chart->hideCallouts();
    QVERIFY(!unknowns->callout()->isVisible());
}

// Curves give their series back with deleteLater: delete them before the
// next case, as the event loop would.
void tst_CurveSeries::cleanup()
{
    // A curve's own deleteLater calls come from its destructor: two rounds.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QUORIN_TEST_SUITE(tst_CurveSeries)

#include "tst_curveseries.moc"
