/*
 * Qt test suite for standard-curve building and formatting. It checks how the TeX converter prints
 * numbers and fit formulas, and how Equation signals text changes. It checks how StandardCurve
 * gathers standards from a plate group, splits replicate counts and drops outliers and controls.
 * It also checks fitting through the curve-fitting adapter, plain and TeX equation text, slope
 * validity, equality and relative potency. initTestCase builds one TestEnvironment and an adapter
 * from it; every test that fits a curve uses that adapter. The helpers in the anonymous namespace
 * build plates with named groups, and the curve reads its standards from those groups.
 */
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CurveFittingApi.h"
#include "CUserConfigurationFile.h"
#include "Equation.h"
#include "StandardCurve.h"
#include "SuitabilityTesting.h"
#include "testsupport.h"
#include "TeXConverter.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using TestSupport::Logistic;
using TestSupport::Standards;

namespace {

// Analyte index used for every value written by the helpers and for every curve built here;
// equality() builds one curve with analyte 2 to show that the index matters.
const int kAnalyte = 1;

// The curve finds its standards by this name, so tests pass the same string to the StandardCurve
// constructor.
CGroupData namedGroup(const QString &name, CGroupData::GroupType type)
{
    CGroupData group(type);
    group.setName(name);
    return group;
}

// One well of a standard group: replicate number, expected value, response.
void setWell(CPlateData &plate, const QString &well, int replicate, double expected, double response,
             bool outlier = false)
{
    const CWellLocation location(well);
    plate.setReplicateGroup(location, replicate);
    plate.setExpectedConcentration(location, expected, kAnalyte);
    plate.setResponse(location, response, kAnalyte);
    // The outlier flag defaults to false, so a well counts as a standard unless a test marks it.
    plate.setOutlier(location, outlier, kAnalyte);
}

// Keeps the order of the given names, which matters because the tests compare these lists to the
// curve's ordered lists.
QList<CWellLocation> wells(const QStringList &names)
{
    QList<CWellLocation> result;
    for (const QString &name : names)
        result << CWellLocation(name);
    return result;
}

// A plate whose group "Std" holds a 4PL dilution series in duplicate, one
// level per column of rows A and B, with a blank in column 9.
CPlateData seriesPlate()
{
    CPlateData plate(CPlateData::Plate384);
    const Standards s = Standards::series(Logistic{40, 1.1, 150, 25000}, 1000, 3, 8, 2);
    QList<CWellLocation> members;
    for (int i = 0; i < s.responses.size(); ++i) {
        // Even i goes to row 0 and odd i to row 1, and i / 2 picks the column, so both replicates
        // of a level share a column and the replicate number i / 2 + 1; e.g. i = 4 and 5 fill
        // column index 2 with replicate 3.
        const CWellLocation location(i % 2, i / 2);
        members << location;
        plate.setReplicateGroup(location, i / 2 + 1);
        plate.setExpectedConcentration(location, s.concentrations.at(i), kAnalyte);
        plate.setResponse(location, s.responses.at(i), kAnalyte);
    }
    // Only the 18 series wells join "Std"; all other wells of the 384 plate stay ungrouped, which
    // unknownGroupNameUsesUngroupedWells relies on.
    plate.groupWells(members, namedGroup(QStringLiteral("Std"), CGroupData::StandardCurve));
    return plate;
}

} // namespace

class tst_StandardCurve : public QObject
{
    Q_OBJECT

private slots:
    // These three tests need no fixture; Qt still runs initTestCase before every other slot,
    // whatever its place in this list.
    void texNumbers_data();
    void texNumbers();
    void texFormulas_data();
    void texFormulas();
    void equationSignals();

    void initTestCase();
    void cleanupTestCase();
    void collectsStandards_data();
    void collectsStandards();
    void replicateNumberZeroStandsAlone();
    void largeReplicateGroupSplitsCounts();
    void unknownGroupNameUsesUngroupedWells();
    void fittedThroughAdapter();
    void equations_data();
    void equations();
    void texEquations_data();
    void texEquations();
    void validSlope_data();
    void validSlope();
    void equality();
    void relativePotencyStartValues();

private:
    // Owns the test environment; it must outlive m_api, which is made from it.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
    // Adapter shared by every test that fits a curve or computes relative potency.
    QSharedPointer<CurveFittingApi> m_api;
};

void tst_StandardCurve::texNumbers_data()
{
    // Each row gives an input, the converter precision, the digit count calculatePrecision should
    // return and the text qrealToString should print.
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    const double inf = std::numeric_limits<double>::infinity();
    // The rows match the count used as significant digits: 123.456 at 5 gives 123.46, 0.012345 at
    // 2 gives 0.012, 1234567 at 9 prints whole with no trailing zeros, and 1.0 at precision 2
    // counts 3 digits but prints "1".
    QTest::newRow("three-integer-digits") << 123.456 << 2 << 5 << QStringLiteral("123.46");
    QTest::newRow("below-one") << 0.012345 << 2 << 2 << QStringLiteral("0.012");
    QTest::newRow("whole-number-keeps-digits") << 1234567.0 << 2 << 9 << QStringLiteral("1234567");
    QTest::newRow("negative-counts-no-digits") << -45.678 << 2 << 2 << QStringLiteral("-46");
    QTest::newRow("tiny-switches-to-exponent") << 0.00001234 << 2 << 2 << QStringLiteral("1.2e-05");
    QTest::newRow("exactly-one") << 1.0 << 2 << 3 << QStringLiteral("1");
    QTest::newRow("exactly-ten") << 10.0 << 2 << 4 << QStringLiteral("10");
    QTest::newRow("zero") << 0.0 << 2 << 2 << QStringLiteral("0");
    QTest::newRow("precision-four") << 3.14159265 << 4 << 5 << QStringLiteral("3.1416");
    QTest::newRow("plus-infinity") << inf << 2 << 2 << QStringLiteral("inf");
    QTest::newRow("minus-infinity") << -inf << 2 << 2 << QStringLiteral("-inf");
    QTest::newRow("not-a-number") << std::numeric_limits<double>::quiet_NaN() << 2 << 2 << QStringLiteral("nan");
}

void tst_StandardCurve::texNumbers()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, digits);
    QFETCH(QString, text);

    TeXConverter converter;
    converter.setPrecision(precision);
    // The same converter is checked for both the count and the printed text, so the two stay
    // consistent for one precision.
    QCOMPARE(converter.calculatePrecision(value), digits);
    QCOMPARE(converter.qrealToString(value), text);
}

void tst_StandardCurve::texFormulas_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QList<double>>("args");
    QTest::addColumn<QString>("text");

    // A negative intercept is printed as "+-1.4"; the sign is not folded into the operator.
    QTest::newRow("linear-negative-intercept")
        << QStringLiteral("linear") << QList<double>{2.5, -1.37} << QStringLiteral("$$y = {2.5x+-1.4}$$");
    // The argument order shows in the output: the first value is the upper term, the second the
    // added constant, the third the exponent and the fourth the ratio numerator.
    QTest::newRow("4pl") << QStringLiteral("4pl") << QList<double>{1000, 0.5, 1.2, 350}
                         << QStringLiteral("$$y = {0.5 + }{1000 - 0.5 \\over 1 + ({350 \\over x})^{1.2}}$$");
    // A default converter prints 1.2345678 as 1.23; the fifth argument becomes the outer exponent.
    QTest::newRow("5pl")
        << QStringLiteral("5pl") << QList<double>{25000, 1.5, 1.2345678, 300, 0.75}
        << QStringLiteral("$$y = {1.5 + }{25000 - 1.5 \\over {({1 + ({300 \\over x})^{1.23}}})^{0.75}}$$");
    QTest::newRow("4pl-infinite-top")
        << QStringLiteral("4pl") << QList<double>{std::numeric_limits<double>::infinity(), 0.5, 1.2, 350}
        << QStringLiteral("$$y = {0.5 + }{inf - 0.5 \\over 1 + ({350 \\over x})^{1.2}}$$");
    // The cubic form prints "N/A" whether it gets values or an empty list.
    QTest::newRow("cubic-whatever-given") << QStringLiteral("cubic") << QList<double>{1, 2, 3} << QStringLiteral("N/A");
    QTest::newRow("cubic-empty") << QStringLiteral("cubic") << QList<double>{} << QStringLiteral("N/A");
}

void tst_StandardCurve::texFormulas()
{
    QFETCH(QString, form);
    QFETCH(QList<double>, args);
    QFETCH(QString, text);

    const TeXConverter converter;
    QString actual;
    // Each branch indexes only as many arguments as its form needs, so the empty cubic row never
    // calls at() on the empty list.
    if (form == QLatin1String("linear"))
        actual = converter.toTexLinear(args.at(0), args.at(1));
    else if (form == QLatin1String("4pl"))
        actual = converter.toTex4PL(args.at(0), args.at(1), args.at(2), args.at(3));
    else if (form == QLatin1String("5pl"))
        actual = converter.toTex5PL(args.at(0), args.at(1), args.at(2), args.at(3), args.at(4));
    else
        actual = converter.toTexCubic(args, args, args);
    QCOMPARE(actual, text);
}

void tst_StandardCurve::equationSignals()
{
    Equation equation;
    QCOMPARE(equation.text(), QStringLiteral("$$y = {mx}$$"));
    QSignalSpy spy(&equation, &Equation::textChanged);

    // setText emits even when it is given the current text.
    equation.setText(equation.text());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("$$y = {mx}$$"));

    // A write through the property system with an unchanged value emits nothing, unlike setText.
    QVERIFY(equation.setProperty("text", QStringLiteral("$$y = {mx}$$")));
    QCOMPARE(spy.count(), 0);

    QVERIFY(equation.setProperty("text", QStringLiteral("$$y = {2x+1}$$")));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toString(), QStringLiteral("$$y = {2x+1}$$"));
    QCOMPARE(equation.property("text").toString(), QStringLiteral("$$y = {2x+1}$$"));

    // takeFirst emptied the spy above, so a count of 1 shows that setText with the current text
    // emitted once more.
    equation.setText(QStringLiteral("$$y = {2x+1}$$"));
    QCOMPARE(spy.count(), 1);
}

void tst_StandardCurve::initTestCase()
{
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    // Stops the whole suite with the environment's own error text if it could not be set up.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    m_api = m_fixture->makeAdapter();
    // The fit tests depend on the adapter's algorithms, so this is checked once here.
    QVERIFY(m_api->algorithmsInitialized());
}

void tst_StandardCurve::cleanupTestCase()
{
    // The adapter is released before the fixture that made it.
    m_api.reset();
    m_fixture.reset();
}

void tst_StandardCurve::collectsStandards_data()
{
    // B2 is an outlier in every row; only when it has both an expected value and a response does
    // it give an outlier point after fitting.
    QTest::addColumn<double>("b2Expected");
    QTest::addColumn<double>("b2Response");
    QTest::addColumn<int>("outlierPoints");

    QTest::newRow("outlier-with-values") << 10.0 << 700.0 << 1;
    QTest::newRow("outlier-without-expected") << 0.0 << 700.0 << 0;
    QTest::newRow("outlier-without-response") << 10.0 << 0.0 << 0;
}

void tst_StandardCurve::collectsStandards()
{
    QFETCH(double, b2Expected);
    QFETCH(double, b2Response);
    QFETCH(int, outlierPoints);

    CPlateData plate(CPlateData::Plate384);
    setWell(plate, QStringLiteral("B1"), 2, 10, 600);
    setWell(plate, QStringLiteral("B2"), 2, b2Expected, b2Response, true);
    setWell(plate, QStringLiteral("A1"), 1, 100, 5000);
    setWell(plate, QStringLiteral("A2"), 1, 100, 5200);
    // Every well of this replicate group is an outlier: it adds no count.
    setWell(plate, QStringLiteral("C1"), 3, 1, 80, true);
    setWell(plate, QStringLiteral("C2"), 3, 1, 90, true);
    // A control never enters the curve, however high its level.
    setWell(plate, QStringLiteral("D1"), 4, 1000, 20000);
    plate.groupWells(wells({"A1", "A2", "B1", "B2", "C1", "C2"}),
                     namedGroup(QStringLiteral("Std"), CGroupData::StandardCurve));
    plate.groupWells(wells({"D1"}), namedGroup(QStringLiteral("Ctrl"), CGroupData::Control));

    StandardCurve curve(plate, QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    // Only non-outlier standard wells appear, highest concentration first: A1 and A2 at 100, then
    // B1 at 10; C1, C2 and B2 are outliers and D1 belongs to a control group.
    QCOMPARE(curve.wellLocationsHighToLowConc(), wells({"A1", "A2", "B1"}));
    QCOMPARE(curve.responseHighToLowConc(), (QList<double>{5000, 5200, 600}));
    QCOMPARE(curve.expectedHighToLowConc(), (QList<double>{100, 100, 10}));
    // Counts follow the kept wells: two for replicate 1, one for replicate 2 since B2 is dropped,
    // and none for the all-outlier replicate 3.
    QCOMPARE(curve.replicateNumHighToLowConc(), (QList<unsigned char>{2, 1}));
    // Outlier locations are listed whatever values the wells hold, while outlierPoints stays empty
    // until a fit.
    QCOMPARE(curve.outlierLocations(), wells({"B2", "C1", "C2"}));
    QVERIFY(curve.outlierPoints().isEmpty());
    QVERIFY(curve.curveId().isEmpty());

    StandardCurve unfitted = curve;
    // A null adapter leaves the copy unfitted, with no curve id, no outlier points and the
    // non-competitive default.
    unfitted.calculateCurvePoints(QSharedPointer<CurveFittingApi>());
    QVERIFY(unfitted.curveId().isEmpty());
    QVERIFY(unfitted.outlierPoints().isEmpty());
    QVERIFY(!unfitted.isCompetitive());

    curve.calculateCurvePoints(m_api);
    // C1 and C2 have their values; B2 only in the first row.
    QCOMPARE(curve.outlierPoints().size(), outlierPoints + 2);
    if (outlierPoints == 1)
        QCOMPARE(curve.outlierPoints().first(), QPointF(10, 700));
    QCOMPARE(curve.outlierPoints().last(), QPointF(1, 90));
}

void tst_StandardCurve::replicateNumberZeroStandsAlone()
{
    CPlateData plate(CPlateData::Plate384);
    setWell(plate, QStringLiteral("A1"), 0, 10, 300);
    setWell(plate, QStringLiteral("A2"), 0, 100, 3000);
    setWell(plate, QStringLiteral("A3"), 0, 10, 310);
    setWell(plate, QStringLiteral("A4"), 5, 1, 40);
    plate.groupWells(wells({"A1", "A2", "A3", "A4"}), namedGroup(QStringLiteral("Std"), CGroupData::StandardCurve));

    const StandardCurve curve(plate, QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    // Wells with replicate number 0 are not merged: A2 at 100 leads, and A1 and A3 share level 10
    // yet stay separate, each counted as 1 like the lone A4.
    QCOMPARE(curve.wellLocationsHighToLowConc(), wells({"A2", "A1", "A3", "A4"}));
    QCOMPARE(curve.replicateNumHighToLowConc(), (QList<unsigned char>{1, 1, 1, 1}));
}

void tst_StandardCurve::largeReplicateGroupSplitsCounts()
{
    CPlateData plate(CPlateData::Plate384);
    // The first 300 of the plate's locations, all put into one replicate group at one level.
    const QList<CWellLocation> all = plate.locations().mid(0, 300);
    for (const CWellLocation &location : all) {
        plate.setReplicateGroup(location, 1);
        plate.setExpectedConcentration(location, 50, kAnalyte);
        plate.setResponse(location, 900, kAnalyte);
    }
    plate.groupWells(all, namedGroup(QStringLiteral("Std"), CGroupData::StandardCurve));

    const StandardCurve curve(plate, QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    QCOMPARE(curve.responseHighToLowConc().size(), 300);
    // Counts are unsigned char, so 300 wells in one group split into 255 and 45.
    QCOMPARE(curve.replicateNumHighToLowConc(), (QList<unsigned char>{255, 45}));
}

void tst_StandardCurve::unknownGroupNameUsesUngroupedWells()
{
    CPlateData plate = seriesPlate();
    // P24 is ungrouped and is the only ungrouped well with a level, so it sorts first.
    setWell(plate, QStringLiteral("P24"), 0, 5, 123);
    const StandardCurve curve(plate, QStringLiteral("No such group"), CCurveFit::FourPL, kAnalyte);
    // Every ungrouped well, each on its own, the one with a level first.
    QCOMPARE(curve.wellLocationsHighToLowConc().size(), 384 - 18);
    QCOMPARE(curve.replicateNumHighToLowConc().size(), 384 - 18);
    QCOMPARE(curve.wellLocationsHighToLowConc().first(), CWellLocation(QStringLiteral("P24")));
}

void tst_StandardCurve::fittedThroughAdapter()
{
    StandardCurve curve(seriesPlate(), QStringLiteral("Std"), CCurveFit::FivePL, kAnalyte);
    // Nine counts: eight levels plus the blank, each in duplicate.
    QCOMPARE(curve.replicateNumHighToLowConc().size(), 9);
    curve.calculateCurvePoints(m_api);
    QVERIFY(!curve.curveId().isEmpty());
    QCOMPARE(curve.params().size(), 5);
    QVERIFY(!curve.isCompetitive());
    QVERIFY(curve.hasValidSlope());
    QVERIFY(!curve.curvePoints().isEmpty());
    // Plot points keep the fit-input order, highest concentration first;
    // the blanks have no plot point.
    QCOMPARE(curve.plotPointsLowToHighConc().size(), 16);
    QCOMPARE(curve.plotPointsLowToHighConc().first().x(), 1000.0);
    // A1, location (0, 0), holds the highest level, 1000.
    QCOMPARE(curve.wellLocationsLowToHighConc().first(), CWellLocation(0, 0));
    QVERIFY(curve.plotPointsLowToHighConc().last().x() < 1);
    QVERIFY(curve.rSquared() > 0.999);
    QVERIFY(curve.lod() > 0);
    QVERIFY(curve.mdd() > 0);
    QVERIFY(curve.equation().startsWith(QStringLiteral("y = ")));
    QVERIFY(curve.texEquation().startsWith(QStringLiteral("$$y = {")));

    // The library's spline has four break points, the one size with an equation.
    StandardCurve spline(seriesPlate(), QStringLiteral("Std"), CCurveFit::CubicSpline, kAnalyte);
    spline.calculateCurvePoints(m_api);
    // 13 values: one leading value, then three runs of four, matching the kx, ky and kyp runs that
    // equation() prints.
    QCOMPARE(spline.params().size(), 13);
    QVERIFY(spline.equation().startsWith(QStringLiteral("kx = (")));
    QVERIFY(spline.equation().contains(QStringLiteral(") ky = (")));
    QCOMPARE(spline.texEquation(), QStringLiteral("N/A"));
}

void tst_StandardCurve::equations_data()
{
    // fit is cast to CCurveFit::FitOption; these rows print fits 0, 2 and 5 in the 4PL form, fits
    // 1 and 4 in the 5PL form, 6 as linear and 7 as a spline.
    QTest::addColumn<int>("fit");
    QTest::addColumn<QList<double>>("params");
    QTest::addColumn<bool>("competitive");
    QTest::addColumn<QString>("text");

    const QList<double> fourPL{1.5, 1.2345678, 300, 25000};
    // Parameter order: index 0 is the added constant, 1 the exponent printed to six decimals, 2
    // the ratio value and 3 the upper term.
    QTest::newRow("4pl") << 0 << fourPL << false
                         << QStringLiteral("y = 1.50 + (25000.00 - 1.50)/(1 + (300.00/x)^1.234568)");
    // Competitive swaps indices 0 and 3 and inverts the ratio to x/300.00.
    QTest::newRow("4pl-competitive") << 0 << fourPL << true
                                     << QStringLiteral("y = 25000.00 + (1.50 - 25000.00)/(1 + (x/300.00)^1.234568)");
    QTest::newRow("robust-4pl") << 5 << fourPL << false
                                << QStringLiteral("y = 1.50 + (25000.00 - 1.50)/(1 + (300.00/x)^1.234568)");
    // A fifth value does not change fit 2's text.
    QTest::newRow("2c-4pl-with-fifth") << 2 << (fourPL + QList<double>{0.5}) << false
                                       << QStringLiteral("y = 1.50 + (25000.00 - 1.50)/(1 + (300.00/x)^1.234568)");
    const QList<double> fivePL{-2.004, 0.75, 120.555, 30000, 0.5432109};
    QTest::newRow("5pl") << 1 << fivePL << false
                         << QStringLiteral("y = -2.00 + (30000.00 - -2.00)/((1 + (120.56/x)^0.750000))^0.543211");
    QTest::newRow("robust-5pl-competitive")
        << 4 << fivePL << true
        << QStringLiteral("y = 30000.00 + (-2.00 - 30000.00)/((1 + (x/120.56)^0.750000))^0.543211");
    // Linear takes the slope from index 3 and the intercept from index 0, skipping 1 and 2.
    QTest::newRow("linear") << 6 << QList<double>{2, 0, 0, 0.5} << false << QStringLiteral("y = 0.50x + 2.00");
    // Indices 1–4 are printed as kx, 5–8 as ky and 9–12 as kyp.
    QList<double> spline4{3};
    for (int i = 1; i <= 12; ++i)
        spline4 << i + 0.125;
    QTest::newRow("spline-four-knots")
        << 7 << spline4 << false
        << QStringLiteral("kx = (1.13 2.13 3.13 4.13) ky = (5.13 6.13 7.13 8.13) kyp = (9.13 10.13 11.13 12.13)");
    QList<double> spline6{5};
    for (int i = 1; i <= 18; ++i)
        spline6 << i;
    // The rows from here on have an empty expected text: a six-knot spline, too few parameters or
    // an unknown fit.
    QTest::newRow("spline-six-knots") << 7 << spline6 << false << QString();
    QTest::newRow("unfitted-4pl") << 0 << QList<double>{} << false << QString();
    QTest::newRow("5pl-with-four") << 1 << fourPL << false << QString();
    QTest::newRow("linear-with-one") << 6 << QList<double>{2} << false << QString();
    QTest::newRow("unknown-fit") << 42 << fourPL << false << QString();
}

void tst_StandardCurve::equations()
{
    QFETCH(int, fit);
    QFETCH(QList<double>, params);
    QFETCH(bool, competitive);
    QFETCH(QString, text);

    // Members are set directly so equation() runs on chosen parameters without a fit.
    StandardCurve curve;
    curve.m_fit = static_cast<CCurveFit::FitOption>(fit);
    curve.m_params = params;
    curve.m_competitive = competitive;
    // An empty expected text means equation() must also warn; ignoreMessage makes the test fail if
    // no matching warning appears.
    if (text.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Couldn't determine equation for fit %1 params QList\\(")
                                                    .arg(fit)));
    }
    QCOMPARE(curve.equation(), text);
}

void tst_StandardCurve::texEquations_data()
{
    QTest::addColumn<int>("fit");
    QTest::addColumn<QList<double>>("params");
    QTest::addColumn<bool>("competitive");
    QTest::addColumn<QString>("text");

    const QList<double> fourPL{1.5, 1.2345678, 300, 25000};
    // Competitive does not change the TeX form, and fit 2 shares it.
    const QString fourPLTex = QStringLiteral("$$y = {1.5 + }{25000 - 1.5 \\over 1 + ({300 \\over x})^{1.23}}$$");
    QTest::newRow("4pl") << 0 << fourPL << false << fourPLTex;
    QTest::newRow("4pl-competitive-same-form") << 0 << fourPL << true << fourPLTex;
    QTest::newRow("2c-4pl") << 2 << fourPL << false << fourPLTex;
    QTest::newRow("5pl") << 3 << QList<double>{1.5, 1.2345678, 300, 25000, 0.75} << false
                         << QStringLiteral("$$y = {1.5 + }{25000 - 1.5 \\over {({1 + ({300 \\over x})^{1.23}}})^{0.75}}$$");
    // Same layout as equation(): slope at index 3 and intercept at index 0.
    QTest::newRow("linear") << 6 << QList<double>{-1.37, 0, 0, 2.5} << false << QStringLiteral("$$y = {2.5x+-1.4}$$");
    // A spline prints "N/A" whether fitted or not, while too few parameters or fit 8 give an empty
    // string.
    QTest::newRow("spline") << 7 << QList<double>{5, 1, 2} << false << QStringLiteral("N/A");
    QTest::newRow("spline-unfitted") << 7 << QList<double>{} << false << QStringLiteral("N/A");
    QTest::newRow("4pl-too-few") << 0 << QList<double>{1, 2, 3} << false << QString();
    QTest::newRow("5pl-too-few") << 1 << fourPL << false << QString();
    QTest::newRow("linear-unfitted") << 6 << QList<double>{} << false << QString();
    QTest::newRow("unknown-fit") << 8 << fourPL << false << QString();
}

void tst_StandardCurve::texEquations()
{
    QFETCH(int, fit);
    QFETCH(QList<double>, params);
    QFETCH(bool, competitive);
    QFETCH(QString, text);

    StandardCurve curve;
    curve.m_fit = static_cast<CCurveFit::FitOption>(fit);
    curve.m_params = params;
    curve.m_competitive = competitive;
    QCOMPARE(curve.texEquation(), text);
}

void tst_StandardCurve::validSlope_data()
{
    QTest::addColumn<double>("slope");
    QTest::addColumn<bool>("competitive");
    QTest::addColumn<bool>("valid");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In each pair of rows the competitive flag inverts the result for -1, infinity and NaN; 0 and
    // positive slopes are valid when not competitive.
    QTest::newRow("fresh") << -1.0 << false << false;
    QTest::newRow("fresh-competitive") << -1.0 << true << true;
    QTest::newRow("zero") << 0.0 << false << true;
    QTest::newRow("positive") << 3.5 << false << true;
    QTest::newRow("infinite") << inf << false << true;
    QTest::newRow("infinite-competitive") << inf << true << false;
    QTest::newRow("nan") << nan << false << false;
    QTest::newRow("nan-competitive") << nan << true << true;
}

void tst_StandardCurve::validSlope()
{
    QFETCH(double, slope);
    QFETCH(bool, competitive);
    QFETCH(bool, valid);

    StandardCurve curve;
    curve.m_slope = slope;
    curve.m_competitive = competitive;
    QCOMPARE(curve.hasValidSlope(), valid);
}

void tst_StandardCurve::equality()
{
    const CPlateData plate = seriesPlate();
    StandardCurve first(plate, QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    first.calculateCurvePoints(m_api);
    // A copy keeps the curve id, so it compares equal.
    const StandardCurve copy = first;
    QVERIFY(copy == first);

    StandardCurve second(plate, QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    second.calculateCurvePoints(m_api);
    QCOMPARE(second.responseHighToLowConc(), first.responseHighToLowConc());
    // A second fit of identical inputs gets a new curve id, and that alone makes the curves
    // unequal.
    QVERIFY(second.curveId() != first.curveId());
    QVERIFY(!(second == first));

    // The fit's numbers do not count, the inputs do.
    StandardCurve changedNumbers = first;
    // Cleared parameters and a changed LLOQ still compare equal, so these members are not part of
    // the comparison.
    changedNumbers.m_params.clear();
    changedNumbers.m_lloq = 12345;
    QVERIFY(changedNumbers == first);
    StandardCurve otherAnalyte(plate, QStringLiteral("Std"), CCurveFit::FourPL, 2);
    QVERIFY(!(otherAnalyte == StandardCurve(plate, QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte)));
    // Two unfitted curves with the same inputs both have empty ids and compare equal.
    QVERIFY(StandardCurve(plate, QStringLiteral("Std"), CCurveFit::FivePL, kAnalyte)
            == StandardCurve(plate, QStringLiteral("Std"), CCurveFit::FivePL, kAnalyte));
}

void tst_StandardCurve::relativePotencyStartValues()
{
    const StandardCurve unfitted(seriesPlate(), QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    // The same unfitted curve is tried with the real adapter and with a null one.
    for (const QSharedPointer<CurveFittingApi> &adapter : {m_api, QSharedPointer<CurveFittingApi>()}) {
        const SuitabilityTesting record = unfitted.calculateRelativePotency(QStringLiteral("100"), adapter);
        // An unfitted curve gives the same result either way: not suitable, -1 for every number
        // and 0 for the auxiliary fields.
        QCOMPARE(record.suitable, false);
        QCOMPARE(record.parallelism, -1.0);
        QCOMPARE(record.relativePotency, -1.0);
        QCOMPARE(record.potencyLowerLimit, -1.0);
        QCOMPARE(record.potencyUpperLimit, -1.0);
        QCOMPARE(record.auxiliary1, qint64(0));
        QCOMPARE(record.auxiliary2, qint64(0));
        QCOMPARE(record.auxiliary3, qint32(0));
    }

    StandardCurve fitted(seriesPlate(), QStringLiteral("Std"), CCurveFit::FourPL, kAnalyte);
    fitted.calculateCurvePoints(m_api);
    // Compared against its own curve id, a fitted curve must be suitable with a relative potency
    // of 1.
    const SuitabilityTesting self = fitted.calculateRelativePotency(fitted.curveId(), m_api);
    QVERIFY(self.suitable);
    QUORIN_COMPARE_NUM(self.relativePotency, 1.0, 1e-9, 0);
}

// The test class is declared in this file with Q_OBJECT, so the moc output included next supplies
// its meta-object.
QTEST_GUILESS_MAIN(tst_StandardCurve)
#include "tst_standardcurve.moc"
