/*
 * Tests the curve-fitting adapter against the algorithm library it loads. The tests fit standards
 * built from known logistic curves, then check the identifiers, parameters, plot outputs,
 * estimates and flags, the statistics over wells, the similarity of two curves and a fit on a pool
 * thread. initTestCase must build the adapter on a missing configuration before the one on the
 * real configuration, because the library keeps the first configuration it loads. Fit gathers
 * every output of one generateStandardCurve call behind sentinel values, and makeWell builds
 * single-analyte wells. All tests share m_api and the fixture's user settings, so a test that
 * turns showResultsBelowLod on turns it back off before it returns.
 */
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "CGroupData.h"
#include "CInstrumentConfigurationFile.h"
#include "CurveFittingApi.h"
#include "CUserConfigurationFile.h"
#include "CWellData.h"
#include "SuitabilityTesting.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTest>
#include <QtConcurrent>

#include <cmath>
#include <limits>
#include <memory>

using TestSupport::Logistic;
using TestSupport::Standards;

namespace {

// Used by the not-a-number row of validity_data, which expects a NaN estimate to be rejected.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every output of one generateStandardCurve call, pre-set to values that no
// call writes, so that untouched outputs show.
struct Fit
{
    // A real curve identifier parses as an integer of at least 100 (see consecutiveIdentifiers),
    // so this text can only survive if no identifier was written.
    QString curveId = QStringLiteral("untouched");
    // 77 is the sentinel that nothingFitted checks every number against, which proves a refused
    // fit left these outputs alone.
    double lloq = 77;
    double rSquared = 77;
    double slope = 77;
    double lod = 77;
    double mdd = 77;
    // A successful fit replaces this single 77 with the fitted parameters: parameterCounts sees
    // exactly four for 4PL, not five.
    QList<double> parameters{77};
    QList<QPointF> curvePoints{QPointF(7, 7)};
    // A fit appends to plotPoints rather than replacing it, so after a good run the list holds
    // this (7, 7) first and then one point per plotted standard.
    QList<QPointF> plotPoints{QPointF(7, 7)};
    QList<CWellLocation> plotLocations{CWellLocation(7, 7)};
    // Starts false. uninitialisedAdapterDoesNothing expects true afterwards even though no other
    // output changes, and nothingFitted presets the opposite of the expected value, so the flag is
    // checked as written on every call.
    bool competitive = false;

    // Passes every field by reference in the library's argument order and updates the fields in
    // place. Running one Fit twice, as failingFitKeepsNothingOfEarlierCurve does, therefore shows
    // the second call's writes on top of the first call's values.
    void run(CurveFittingApi &api, const Standards &s, CCurveFit::FitOption fit)
    {
        // curveId also goes in as an output, so it is overwritten when the library accepts the
        // standards.
        api.generateStandardCurve(s.responses, s.concentrations, s.counts, fit, s.locations, curveId, lloq, rSquared,
                                  slope, lod, mdd, parameters, curvePoints, plotPoints, plotLocations, competitive);
    }
};

// Builds a well that carries data for one analyte only: its response, expected concentration,
// dilution factor and outlier flag. The defaults are an expected concentration of 0, no dilution
// and no outlier, and the statistics tests depend on those defaults.
CWellData makeWell(CGroupData::GroupType type, int analyte, double response, double expected = 0.0,
                   double dilution = 1.0, bool outlier = false)
{
    CWellData well;
    well.setGroup(CGroupData(type));
    well.setResponse(response, analyte);
    well.setExpectedConcentration(expected, analyte);
    well.setDilutionFactor(dilution, analyte);
    well.setOutlier(outlier, analyte);
    return well;
}

// Bottom 40, slope 1.1, mid-point 150, top 25000. The response rises with the concentration, so
// standards taken from it read as non-competitive.
const Logistic kCurve{40, 1.1, 150, 25000};

Standards standardSeries()
{
    // Eight levels from 1000 in 3-fold steps, down to 1000/3^7 ≈ 0.457, with two wells each,
    // followed by two blanks. That gives 18 responses and 9 replicate counts, of which 16 wells
    // carry a concentration.
    return Standards::series(kCurve, 1000, 3, 8, 2);
}

} // namespace

// Each slot is one case run against the shared adapters. Slots ending in _data supply QTest rows
// to the slot of the same name.
class tst_CurveFitting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void uninitialisedAdapterDoesNothing();
    void consecutiveIdentifiers();
    void analysisParameters();
    void nullSettingsAreCreated();
    void conversionTable_data();
    void conversionTable();
    void competitiveDetection_data();
    void competitiveDetection();
    void competitiveCurveUsesCompetitiveCode();
    void fitCompetitive();
    void bestModel();
    void automaticFitAndOutliers_data();
    void automaticFitAndOutliers();
    void nothingFitted_data();
    void nothingFitted();
    void parameterCounts_data();
    void parameterCounts();
    void plotPointsAndCurvePoints();
    void failingFitKeepsNothingOfEarlierCurve();
    void fitOracle4PL();
    void fitOracleLinear();

    void validity_data();
    void validity();
    void showResultsBelowLodReadAtEachCall();
    void dilutionAppliedAfterValidity();
    void estimateWithoutCurve();
    void heldEstimatesKeepTheirFlags();

    void responseStatistics();
    void concentrationStatistics();
    void recoveries();
    void outliersOnly();
    void similarityOfCurves();

    void poolThreadFitBesideMainThreadEstimates();

private:
    // Provides the sandboxed user settings, the signed configuration path and makeAdapter for
    // every test.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
    // Built on a configuration path that names no file, so its algorithms never initialise.
    QSharedPointer<CurveFittingApi> m_uninitialised;
    // The working adapter used by most tests. Curves fitted through it stay known to the library
    // for later estimates.
    QSharedPointer<CurveFittingApi> m_api;
};

void tst_CurveFitting::initTestCase()
{
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));

    // The library loads its configuration once per process: the failing
    // adapter has to come first.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^CSignalProcessing::CSignalProcessing - initiated   "
                                                           "false, .*missing\\.json$")));
    // The ".missing.json" suffix points at a file that does not exist. The ignoreMessage above
    // requires the library's debug line reporting "initiated false" for that path, and QTest fails
    // the case if that message never arrives.
    m_uninitialised = m_fixture->makeAdapter(m_fixture->configPath() + QStringLiteral(".missing.json"));
    QVERIFY(!m_uninitialised->algorithmsInitialized());

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                         "^CSignalProcessing::CSignalProcessing - initiated   true, .*alg_config\\.json$")));
    // This adapter is built second and must report "initiated true" for alg_config.json.
    m_api = m_fixture->makeAdapter();
    QVERIFY(m_api->algorithmsInitialized());
}

// Releases the objects in the reverse order of creation, so both adapters, which hold the
// fixture's user settings, go before the fixture that sandboxes them.
void tst_CurveFitting::cleanupTestCase()
{
    m_api.reset();
    m_uninitialised.reset();
    m_fixture.reset();
}

void tst_CurveFitting::uninitialisedAdapterDoesNothing()
{
    // Every call on this adapter returns a default and leaves the caller's outputs alone, apart
    // from the competitive flag and the chosen fit option.
    CurveFittingApi &api = *m_uninitialised;
    // A falling curve whose top (10) lies below its bottom (1000). The top standard at 1000 reads
    // about 69 and the blanks about 1000, so the responses rise from the first group to the last,
    // and detection calls the standards competitive.
    const Standards s = Standards::series(Logistic{1000, 1.2, 100, 10}, 1000, 3, 8, 2);

    Fit fit;
    fit.run(api, s, CCurveFit::FourPL);
    QCOMPARE(fit.curveId, QStringLiteral("untouched"));
    QCOMPARE(fit.parameters, QList<double>{77});
    QCOMPARE(fit.mdd, 77.0);
    QCOMPARE(fit.plotPoints.size(), 1);
    // The detection still writes this flag even though nothing is fitted.
    QVERIFY(fit.competitive);

    const CWellData well = makeWell(CGroupData::Control, 1, 500, 10);
    const ConcentrationEstimate estimate = api.estimateConcentration(well, QStringLiteral("100"), 1, false);
    QVERIFY(!estimate.valid);
    // An estimate that fails carries the value 0, not a sentinel.
    QCOMPARE(estimate.value, 0.0);
    const QList<CWellData> none;
    QVERIFY(!api.averageInterpolatedConcentration(none, QStringLiteral("100"), 1).valid);
    QVERIFY(!api.averageRecovery(none, QStringLiteral("100"), 1).valid);

    // With no algorithms loaded, the model search falls back to 4PL.
    QCOMPARE(api.optimizeCurveFit(s.responses, s.concentrations, s.counts), CCurveFit::FourPL);
    CCurveFit::FitOption chosen = CCurveFit::CubicSpline;
    QList<int> outliers{3};
    // chosen starts at CubicSpline and outliers at {3}, so the checks below prove the call
    // overwrote both values.
    api.autoFitStandardCurve(s.responses, s.concentrations, s.counts, chosen, outliers);
    QCOMPARE(chosen, CCurveFit::FourPL);
    QVERIFY(outliers.isEmpty());
    QVERIFY(api.optimizeOutliers(s.responses, s.concentrations, s.counts, CCurveFit::FivePL, false).isEmpty());
    double potency = 5;
    SuitabilityTesting record;
    QVERIFY(!api.assessCurvesSimilarity(QStringLiteral("100"), QStringLiteral("101"), potency, record));
}

void tst_CurveFitting::consecutiveIdentifiers()
{
    // Identifiers come from one counter for every adapter of the process.
    auto other = m_fixture->makeAdapter();
    Fit first;
    Fit second;
    Fit third;
    first.run(*m_api, standardSeries(), CCurveFit::FourPL);
    second.run(*other, standardSeries(), CCurveFit::FourPL);
    third.run(*m_api, standardSeries(), CCurveFit::FourPL);
    bool ok = false;
    const int id = first.curveId.toInt(&ok);
    QVERIFY(ok);
    // Identifiers start from 100 or above, which keeps them apart from the sentinel and from small
    // numbers.
    QVERIFY(id >= 100);
    QCOMPARE(second.curveId, QString::number(id + 1));
    QCOMPARE(third.curveId, QString::number(id + 2));
}

void tst_CurveFitting::analysisParameters()
{
    // The record starts from the user's settings and the setters change
    // what the library uses from the next fit on.
    const Standards s = standardSeries();
    Fit standard;
    standard.run(*m_api, s, CCurveFit::FourPL);
    QVERIFY(standard.lod > 0);
    QVERIFY(standard.mdd > 0);

    auto settings = m_fixture->userSettings();
    // The new adapter is built while the LOD and MDD coefficients are 6.0 and 7.0.
    settings->setAnalysisParameters(20, 20, 6.0, 7.0);
    auto wider = m_fixture->makeAdapter();
    // The settings change back to 2.5 before the fit, yet the fit still gives a wider LOD and MDD,
    // so an adapter takes its coefficients from the settings when it is constructed, not at each
    // fit.
    settings->setAnalysisParameters(20, 20, 2.5, 2.5);
    Fit fromSettings;
    fromSettings.run(*wider, s, CCurveFit::FourPL);
    QVERIFY(fromSettings.lod > standard.lod);
    QVERIFY(fromSettings.mdd > standard.mdd);

    auto adapter = m_fixture->makeAdapter();
    adapter->setLodCoefficient(6.0);
    adapter->setMddCoefficient(7.0);
    adapter->setLLoqParameters(20, 20);
    Fit fromSetters;
    fromSetters.run(*adapter, s, CCurveFit::FourPL);
    // The setters have to give the same limits and parameters as the same values read from the
    // settings, so both paths feed the library identically.
    QCOMPARE(fromSetters.lod, fromSettings.lod);
    QCOMPARE(fromSetters.mdd, fromSettings.mdd);
    QCOMPARE(fromSetters.parameters, fromSettings.parameters);
}

void tst_CurveFitting::nullSettingsAreCreated()
{
    // Without settings the adapter reads its own; the library keeps the
    // configuration it loaded first, so this one is initialised too.
    CurveFittingApi adapter{QSharedPointer<CInstrumentConfigurationFile>(), QSharedPointer<CUserConfigurationFile>()};
    QVERIFY(adapter.algorithmsInitialized());
    Fit out;
    out.run(adapter, standardSeries(), CCurveFit::FourPL);
    // Four parameters, as for any 4PL fit through an initialised adapter.
    QCOMPARE(out.parameters.size(), 4);
}

void tst_CurveFitting::conversionTable_data()
{
    // Maps each fit option of the user interface to the library's code, once for a normal curve
    // and once for a competitive one.
    QTest::addColumn<CCurveFit::FitOption>("fit");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("competitive");

    QTest::newRow("4PL") << CCurveFit::FourPL << 4 << 16;
    QTest::newRow("5PL") << CCurveFit::FivePL << 5 << 17;
    // The two-component, Linear and Cubic Spline options keep one code whatever the direction of
    // the curve.
    QTest::newRow("2C 4PL") << CCurveFit::TwoComponent4PL << 6 << 6;
    QTest::newRow("2C 5PL") << CCurveFit::TwoComponent5PL << 8 << 8;
    QTest::newRow("Robust 5PL") << CCurveFit::Robust5PL << 10 << 19;
    QTest::newRow("Robust 4PL") << CCurveFit::Robust4PL << 9 << 18;
    QTest::newRow("Linear") << CCurveFit::Linear << 2 << 2;
    QTest::newRow("Cubic Spline") << CCurveFit::CubicSpline << 3 << 3;
    // An option the table does not know falls back to the codes of 4PL (4, or 16 when
    // competitive).
    QTest::newRow("unknown-option") << static_cast<CCurveFit::FitOption>(42) << 4 << 16;
}

void tst_CurveFitting::conversionTable()
{
    QFETCH(CCurveFit::FitOption, fit);
    QFETCH(int, normal);
    QFETCH(int, competitive);
    QCOMPARE(int(m_api->convertUICurveFit(fit, false)), normal);
    QCOMPARE(int(m_api->convertUICurveFit(fit, true)), competitive);
}

void tst_CurveFitting::competitiveDetection_data()
{
    // The rows show that detection compares the mean of the first replicate group with the mean of
    // the last, and calls the standards competitive only when the last mean is larger.
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<bool>("competitive");

    using R = QList<double>;
    using C = QList<unsigned char>;
    QTest::newRow("falling-responses-normal") << R{1000, 1000, 10, 12} << C{2, 2} << false;
    QTest::newRow("rising-responses-competitive") << R{10, 12, 1000, 1000} << C{2, 2} << true;
    // The first mean is (10+12)/2 = 11 and the last is (5+17)/2 = 11. Equal means count as normal.
    QTest::newRow("equal-means-normal") << R{10, 12, 5, 17} << C{2, 2} << false;
    // Counts {3, 1}: the first group (10, 20, 30) has mean 20 and the last (16) is smaller, so the
    // standards are normal.
    QTest::newRow("groups-of-different-size") << R{10, 20, 30, 16} << C{3, 1} << false;
    // Counts {1, 3}: the first group is 10 and the last (11, 20, 25) has mean ≈ 18.7, so the
    // standards are competitive.
    QTest::newRow("last-group-larger") << R{10, 11, 20, 25} << C{1, 3} << true;
    // Missing counts or responses, or fewer responses than a group needs, answer false.
    QTest::newRow("no-counts") << R{10, 12, 1000, 1000} << C{} << false;
    QTest::newRow("no-responses") << R{} << C{2, 2} << false;
    QTest::newRow("fewer-responses-than-first-count") << R{10, 1000} << C{3, 1} << false;
    QTest::newRow("fewer-responses-than-last-count") << R{10, 1000} << C{1, 3} << false;
}

void tst_CurveFitting::competitiveDetection()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(bool, competitive);
    QCOMPARE(m_api->isCompetitive(responses, counts), competitive);
}

void tst_CurveFitting::competitiveCurveUsesCompetitiveCode()
{
    // Responses rising from the top standard to the bottom one.
    Standards s;
    // Concentrations fall from 100 to 1 while the responses rise from about 11 to 1000, so the
    // curve is competitive.
    s.responses = {10, 12, 300, 320, 1000, 1000};
    s.concentrations = {100, 100, 10, 10, 1, 1};
    s.counts = {2, 2, 2};
    for (int i = 0; i < 6; ++i)
        s.locations << CWellLocation(0, i);

    Fit fit;
    fit.run(*m_api, s, CCurveFit::FourPL);
    QVERIFY(fit.competitive);
    // A competitive 4PL goes to the library as code 16, the same as the conversion table.
    QCOMPARE(int(m_api->convertUICurveFit(CCurveFit::FourPL, fit.competitive)), 16);
    QVERIFY(fit.curveId != QLatin1String("untouched"));
    // This overload reads the direction recorded for a fitted curve. An identifier that was never
    // issued answers false.
    QVERIFY(m_api->isCompetitive(fit.curveId));
    QVERIFY(!m_api->isCompetitive(QStringLiteral("untouched")));

    Fit normal;
    normal.run(*m_api, standardSeries(), CCurveFit::FourPL);
    QVERIFY(!normal.competitive);
    QVERIFY(!m_api->isCompetitive(normal.curveId));
}

void tst_CurveFitting::fitCompetitive()
{
    // y = D + (A - D) / (1 + (x / C)^B) with a negative B: the response falls
    // from D towards A as the concentration rises.
    const double a = 50, b = -1.1, c = 150, d = 25000;
    // A falling curve with a negative Hill slope: at x = 150 (its C) the response is midway, (50 +
    // 25000)/2 = 12525.
    const auto competitive = [=](double x) { return d + (a - d) / (1 + std::pow(x / c, b)); };
    Standards s;
    double x = 30000;
    // Ten levels from 30000 in 3-fold steps, down to about 1.52, with two wells each and no
    // blanks: 20 points.
    for (int level = 0; level < 10; ++level, x /= 3) {
        s.responses << competitive(x) << competitive(x);
        s.concentrations << x << x;
        s.counts << 2;
        s.locations << CWellLocation(0, level) << CWellLocation(1, level);
    }

    Fit out;
    out.run(*m_api, s, CCurveFit::FourPL);
    QVERIFY(out.competitive);
    QVERIFY(m_api->isCompetitive(out.curveId));
    QCOMPARE(out.parameters.size(), 4);
    QVERIFY(out.parameters.at(1) < 0);
    QVERIFY(out.rSquared > 0.99);
    // The sentinel point followed by one plot point for each of the 20 standards.
    QCOMPARE(out.plotPoints.size(), 1 + 20);

    // Estimates come from the competitive curve, in its own form.
    const double fa = out.parameters.at(0), fb = out.parameters.at(1), fc = out.parameters.at(2),
                 fd = out.parameters.at(3);
    for (double level : {30.0, 150.0, 700.0}) {
        const double response = competitive(level);
        // Solves y = D + (A − D)/(1 + (x/C)^B) for x: x = C·((A − D)/(y − D) − 1)^(1/B), using the
        // fitted parameters.
        const double inverse = fc * std::pow((fa - fd) / (response - fd) - 1, 1 / fb);
        const CWellData well = makeWell(CGroupData::Control, 1, response, level);
        const ConcentrationEstimate estimate = m_api->estimateConcentration(well, out.curveId, 1, false);
        QVERIFY(estimate.valid);
        // The tight check ties the adapter's estimate to the competitive form of the inverse. The
        // looser one below ties it to the level that produced the response.
        QUORIN_COMPARE_NUM(estimate.value, inverse, 1e-6, 0);
        QUORIN_COMPARE_NUM(estimate.value, level, 0.2, 0);
        QCOMPARE(estimate.fittedConcFlags.size(), 1);
    }
}

void tst_CurveFitting::bestModel()
{
    const Standards s = standardSeries();
    const CCurveFit::FitOption best = m_api->optimizeCurveFit(s.responses, s.concentrations, s.counts);
    // On noise-free logistic standards the best model has to be one of the four- or five-parameter
    // logistic families.
    QVERIFY(QList<CCurveFit::FitOption>({CCurveFit::FourPL, CCurveFit::FivePL, CCurveFit::Robust4PL,
                                         CCurveFit::Robust5PL})
                .contains(best));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No model found for the standards of curve \\d+; using 4PL$")));
    // Flat responses of 5 admit no model: the adapter warns with the curve's number and returns
    // 4PL.
    QCOMPARE(m_api->optimizeCurveFit({5, 5, 5, 5}, {10, 10, 1, 1}, {2, 2}), CCurveFit::FourPL);
}

void tst_CurveFitting::automaticFitAndOutliers_data()
{
    QTest::addColumn<bool>("rising");
    QTest::addColumn<int>("planted");

    // The searches drop standards that keep the LLOQ up: the planted
    // sample sits in the lowest non-blank level (wells 18 to 20).
    QTest::newRow("clean") << true << -1;
    // Index 19 is the middle well of level 6 (concentration 1000/3^6 ≈ 1.37), which holds wells 18
    // to 20.
    QTest::newRow("outlier-in-lowest-level") << true << 19;
}

void tst_CurveFitting::automaticFitAndOutliers()
{
    QFETCH(bool, rising);
    QFETCH(int, planted);

    // Seven levels of three in 3-fold dilution from 1000 and a blank, with a
    // few percent of fixed noise.
    const Logistic curve = rising ? kCurve : Logistic{25000, 1.1, 150, 40};
    Standards s;
    double x = 1000;
    for (int level = 0; level < 8; ++level, x /= 3) {
        for (int r = 0; r < 3; ++r) {
            const int i = 3 * level + r;
            // The noise factor 1 + 0.02·sin(1.7i + 0.3) stays within ±2% and is fixed, so every
            // run sees the same responses. Level 7 is the blank, read at 0.001.
            s.responses << curve(level == 7 ? 0.001 : x) * (1 + 0.02 * std::sin(1.7 * i + 0.3));
            s.concentrations << (level == 7 ? 0.0 : x);
            s.locations << CWellLocation(r, level);
        }
        s.counts << 3;
    }
    if (planted >= 0)
        s.responses[planted] *= 1.5;
    // Detection must agree with the direction of the curve before the outlier searches are
    // compared.
    QCOMPARE(m_api->isCompetitive(s.responses, s.counts), !rising);

    CCurveFit::FitOption fit = CCurveFit::CubicSpline;
    // The sentinels CubicSpline and {99} show that autoFitStandardCurve wrote both the fit and the
    // outlier list.
    QList<int> outliers{99};
    m_api->autoFitStandardCurve(s.responses, s.concentrations, s.counts, fit, outliers);
    QVERIFY(fit == CCurveFit::FourPL || fit == CCurveFit::FivePL);
    const QList<int> found =
        m_api->optimizeOutliers(s.responses, s.concentrations, s.counts, CCurveFit::FourPL, !rising);
    const QList<int> expected = planted >= 0 ? QList<int>{planted} : QList<int>{};
    QCOMPARE(outliers, expected);
    QCOMPARE(found, expected);
}

void tst_CurveFitting::nothingFitted_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<CCurveFit::FitOption>("fit");
    QTest::addColumn<bool>("competitive");

    using R = QList<double>;
    using C = QList<unsigned char>;
    // Five single-well groups are too few for the library's spline, so nothing is fitted.
    QTest::newRow("spline-over-five-groups")
        << R{900, 800, 500, 300, 100} << C{1, 1, 1, 1, 1} << CCurveFit::CubicSpline << false;
    QTest::newRow("spline-over-five-rising-groups")
        << R{100, 300, 500, 800, 900} << C{1, 1, 1, 1, 1} << CCurveFit::CubicSpline << true;
    // All-zero responses have equal first and last means, so detection says normal. The
    // all-negative row's last mean (−1) exceeds its first (−5), so it says competitive.
    QTest::newRow("all-zero") << R{0, 0, 0, 0} << C{2, 2} << CCurveFit::FourPL << false;
    QTest::newRow("all-negative") << R{-5, -5, -1, -1} << C{2, 2} << CCurveFit::FourPL << true;
    QTest::newRow("no-standards") << R{} << C{} << CCurveFit::FivePL << false;
}

void tst_CurveFitting::nothingFitted()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(CCurveFit::FitOption, fit);
    QFETCH(bool, competitive);

    Standards s;
    s.responses = responses;
    s.counts = counts;
    for (int i = 0; i < responses.size(); ++i) {
        // Falling concentrations 1000, 500, 333.3 and so on, one per response, with each location
        // in row 0.
        s.concentrations << 1000.0 / (i + 1);
        s.locations << CWellLocation(0, i);
    }

    Fit out;
    // Presets the opposite of the expected value, so the comparison below proves that detection
    // wrote the flag even though the fit was refused.
    out.competitive = !competitive;
    out.run(*m_api, s, fit);
    QCOMPARE(out.competitive, competitive);
    QCOMPARE(out.curveId, QStringLiteral("untouched"));
    QCOMPARE(out.lloq, 77.0);
    QCOMPARE(out.rSquared, 77.0);
    QCOMPARE(out.slope, 77.0);
    QCOMPARE(out.lod, 77.0);
    QCOMPARE(out.mdd, 77.0);
    QCOMPARE(out.parameters, QList<double>{77});
    QCOMPARE(out.curvePoints, QList<QPointF>{QPointF(7, 7)});
    QCOMPARE(out.plotPoints, QList<QPointF>{QPointF(7, 7)});
    QCOMPARE(out.plotLocations, QList<CWellLocation>{CWellLocation(7, 7)});
}

void tst_CurveFitting::parameterCounts_data()
{
    QTest::addColumn<CCurveFit::FitOption>("fit");
    QTest::addColumn<int>("count");

    QTest::newRow("4PL") << CCurveFit::FourPL << 4;
    // The two-component options report the same number of parameters as their single-component
    // forms.
    QTest::newRow("5PL") << CCurveFit::FivePL << 5;
    QTest::newRow("2C 4PL") << CCurveFit::TwoComponent4PL << 4;
    QTest::newRow("2C 5PL") << CCurveFit::TwoComponent5PL << 5;
    QTest::newRow("Robust 4PL") << CCurveFit::Robust4PL << 4;
    QTest::newRow("Robust 5PL") << CCurveFit::Robust5PL << 5;
    // Linear returns four numbers: the intercept, two zeros and the slope (see parameterCounts).
    QTest::newRow("Linear") << CCurveFit::Linear << 4;
    // The library's spline has four break points: 3 pieces, then the break
    // points, the values and the slopes there.
    QTest::newRow("Cubic Spline") << CCurveFit::CubicSpline << 1 + 3 * 4;
}

void tst_CurveFitting::parameterCounts()
{
    QFETCH(CCurveFit::FitOption, fit);
    QFETCH(int, count);

    Fit out;
    out.run(*m_api, standardSeries(), fit);
    QCOMPARE(out.parameters.size(), count);
    for (double p : std::as_const(out.parameters))
        QVERIFY(std::isfinite(p));
    // The MDD has been written for every fit option.
    QVERIFY(out.mdd != 77.0);
    if (fit == CCurveFit::CubicSpline) {
        // The first element is the number of spline pieces.
        QCOMPARE(out.parameters.at(0), 3.0);
        // Break points on standard levels, from the lowest concentration up.
        QCOMPARE(out.parameters.at(4), 1000.0);
        QVERIFY(out.parameters.at(1) < out.parameters.at(2));
    }
    if (fit == CCurveFit::Linear) {
        // Intercept, two zeros, slope.
        QCOMPARE(out.parameters.at(1), 0.0);
        QCOMPARE(out.parameters.at(2), 0.0);
        QVERIFY(out.parameters.at(3) > 0);
    }
}

void tst_CurveFitting::plotPointsAndCurvePoints()
{
    Standards s = standardSeries();
    // A blank standard, and a standard with no response: neither is a plot point.
    s.responses << kCurve(0.001) << 0;
    s.concentrations << 0 << 0.01;
    s.counts << 1 << 1;
    s.locations << CWellLocation(5, 0) << CWellLocation(5, 1);

    Fit out;
    out.run(*m_api, s, CCurveFit::FourPL);
    QVERIFY(out.curveId != QLatin1String("untouched"));
    // Appended after what the caller passed, in the order of the standards.
    QCOMPARE(out.plotPoints.size(), 1 + 16);
    QCOMPARE(out.plotLocations.size(), 1 + 16);
    QCOMPARE(out.plotPoints.first(), QPointF(7, 7));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(out.plotPoints.at(i + 1), QPointF(s.concentrations.at(i), s.responses.at(i)));
        QCOMPARE(out.plotLocations.at(i + 1), s.locations.at(i));
    }
    QVERIFY(!out.curvePoints.isEmpty());
    // The fitted curve is sampled at no more than 50 points, and none of them is NaN.
    QVERIFY(out.curvePoints.size() <= 50);
    for (const QPointF &point : std::as_const(out.curvePoints))
        QVERIFY(!std::isnan(point.x()) && !std::isnan(point.y()));
}

void tst_CurveFitting::failingFitKeepsNothingOfEarlierCurve()
{
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FivePL);
    QCOMPARE(out.parameters.size(), 5);
    QVERIFY(out.mdd != 77.0 && out.mdd != -1.0);
    const QString goodId = out.curveId;

    // Replicate counts that do not cover the standards: the library refuses
    // the fit, and its details still describe the good curve.
    Standards broken = standardSeries();
    // Nine levels need nine replicate counts. With eight, the counts cover only 16 of the 18
    // responses.
    broken.counts.removeLast();
    out.run(*m_api, broken, CCurveFit::FivePL);
    // The refused fit still takes a new identifier, but it empties the parameters and sets the MDD
    // to −1.
    QVERIFY(out.curveId != goodId);
    QVERIFY(out.parameters.isEmpty());
    QCOMPARE(out.mdd, -1.0);

    // The refused curve's identifier is no fault to report: the library is
    // not asked about it, so its message for an unknown curve stays away.
    CWellData well = makeWell(CGroupData::Control, 1, kCurve(50), 50);
    // Collects whatever the calls below print to stderr, so the check can require an empty result.
    TestSupport::StreamCapture errors(stderr);
    const ConcentrationEstimate refused = m_api->estimateConcentration(well, out.curveId, 1, false);
    double potency = 5;
    SuitabilityTesting record;
    // Preset to 7 so the check can see that a failed comparison leaves the record's potency alone.
    record.relativePotency = 7;
    const bool similar = m_api->assessCurvesSimilarity(goodId, out.curveId, potency, record);
    QCOMPARE(QString::fromLocal8Bit(errors.finish()), QString());
    QVERIFY(!refused.valid);
    QVERIFY(refused.fittedConcFlags.isEmpty());
    QVERIFY(refused.backCalcFlags.isEmpty());
    QVERIFY(!similar);
    QCOMPARE(potency, 5.0);
    QCOMPARE(record.relativePotency, 7.0);
    // The good curve stays usable after a later fit on the same adapter is refused.
    QVERIFY(m_api->estimateConcentration(well, goodId, 1, false).valid);
}

void tst_CurveFitting::fitOracle4PL()
{
    // A blank spread of 0 makes both blanks equal.
    const Standards s = Standards::series(kCurve, 1000, 3, 8, 2, true, 0.0);
    Fit out;
    out.run(*m_api, s, CCurveFit::FourPL);
    QCOMPARE(out.parameters.size(), 4);

    // The simplex stops at its tolerance: compare to within a small relative
    // error, never to the last digits.
    QUORIN_COMPARE_NUM(out.parameters.at(0), kCurve.a, 0, 1.5);
    QUORIN_COMPARE_NUM(out.parameters.at(1), kCurve.b, 1e-3, 0);
    QUORIN_COMPARE_NUM(out.parameters.at(2), kCurve.c, 1e-3, 0);
    QUORIN_COMPARE_NUM(out.parameters.at(3), kCurve.d, 1e-3, 0);
    QUORIN_COMPARE_NUM(out.rSquared, 1.0, 1e-6, 0);

    // Each standard back-calculates to its own concentration; blanks are
    // never valid estimates.
    for (int i = 0; i < s.responses.size(); ++i) {
        // Blanks are skipped because a standard with an expected concentration of 0 never gives a
        // valid estimate (see validity_data).
        if (s.concentrations.at(i) == 0)
            continue;
        const CWellData well =
            makeWell(CGroupData::StandardCurve, 2, s.responses.at(i), s.concentrations.at(i));
        const ConcentrationEstimate estimate = m_api->estimateConcentration(well, out.curveId, 2, false);
        QVERIFY2(estimate.valid, qPrintable(QString::number(i)));
        QUORIN_COMPARE_NUM(estimate.value, s.concentrations.at(i), 1e-2, 0);
        QCOMPARE(estimate.fittedConcFlags.size(), 1);
        QCOMPARE(estimate.backCalcFlags.size(), 1);
    }
}

void tst_CurveFitting::fitOracleLinear()
{
    // y = 3x + 20, exactly on a line.
    Standards s;
    // Five levels halving from 500 to 31.25, two equal wells each, so the fit passes exactly
    // through the line.
    for (double x : {500.0, 250.0, 125.0, 62.5, 31.25}) {
        s.responses << 3 * x + 20 << 3 * x + 20;
        s.concentrations << x << x;
        s.counts << 2;
        s.locations << CWellLocation(0, 0) << CWellLocation(0, 1);
    }
    Fit out;
    out.run(*m_api, s, CCurveFit::Linear);
    QCOMPARE(out.parameters.size(), 4);
    QUORIN_COMPARE_NUM(out.parameters.at(0), 20.0, 1e-9, 1e-6);
    QUORIN_COMPARE_NUM(out.parameters.at(3), 3.0, 1e-9, 0);

    // Response 320 inverts to (320 − 20)/3 = 100.
    const CWellData well = makeWell(CGroupData::Unknown, 1, 3 * 100 + 20);
    QUORIN_COMPARE_NUM(m_api->estimateConcentration(well, out.curveId, 1, false).value, 100.0, 1e-9, 0);
}

void tst_CurveFitting::validity_data()
{
    // type is cast to CGroupData::GroupType. The row names give its meaning: 0 marks the standard
    // rows and 1 the control rows.
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("estimate");
    QTest::addColumn<bool>("belowLod");
    QTest::addColumn<bool>("showBelowLod");
    QTest::addColumn<bool>("valid");

    // An estimate equal to 1e-05 is rejected and 1.1e-05 passes: the estimate must lie strictly
    // above the bottom.
    QTest::newRow("exactly-bottom") << 2 << 0.0 << 1e-05 << false << false << false;
    QTest::newRow("just-above-bottom") << 2 << 0.0 << 1.1e-05 << false << false << true;
    QTest::newRow("zero") << 2 << 0.0 << 0.0 << false << false << false;
    QTest::newRow("negative") << 1 << 5.0 << -3.0 << false << false << false;
    QTest::newRow("not-a-number") << 1 << 5.0 << kNaN << false << false << false;
    // A below-LOD flag rejects the result unless showing results below the LOD is switched on. A
    // below-LLOQ flag alone does not reject it.
    QTest::newRow("below-lod-setting-off") << 2 << 0.0 << 1.1e-05 << true << false << false;
    QTest::newRow("below-lod-setting-on") << 2 << 0.0 << 1.1e-05 << true << true << true;
    QTest::newRow("blank-standard") << 0 << 0.0 << 50.0 << false << false << false;
    // A standard with an expected concentration of 0 is a blank and stays invalid whatever the
    // setting.
    QTest::newRow("blank-standard-setting-on") << 0 << 0.0 << 50.0 << true << true << false;
    QTest::newRow("standard-with-level") << 0 << 40.0 << 50.0 << false << false << true;
    // A control with an expected concentration of 0 is still valid. Only blank standards are
    // refused on that ground.
    QTest::newRow("control-with-zero-expected") << 1 << 0.0 << 50.0 << false << false << true;
}

void tst_CurveFitting::validity()
{
    QFETCH(int, type);
    QFETCH(double, expected);
    QFETCH(double, estimate);
    QFETCH(bool, belowLod);
    QFETCH(bool, showBelowLod);
    QFETCH(bool, valid);

    m_fixture->userSettings()->setShowResultsBelowLod(showBelowLod);
    // The second flag is BelowLOD or BelowLLOQ depending on the row.
    QList<FittedConcFlag> fitted{FCF_InRange, belowLod ? FCF_BelowLOD : FCF_BelowLLOQ};
    QList<BackCalcFlag> backCalc{BCF_CurveInverse};
    QCOMPARE(m_api->resultIsValid(static_cast<CGroupData::GroupType>(type), expected, estimate, fitted, backCalc),
             valid);
    // Turns the setting back off so that later tests start from the default the others assume.
    m_fixture->userSettings()->setShowResultsBelowLod(false);
}

void tst_CurveFitting::showResultsBelowLodReadAtEachCall()
{
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    // A response just above the bottom lies below the limit of detection.
    const CWellData well = makeWell(CGroupData::Unknown, 1, kCurve.a * 1.02);
    m_fixture->userSettings()->setShowResultsBelowLod(false);
    const ConcentrationEstimate hidden = m_api->estimateConcentration(well, out.curveId, 1, true);
    QVERIFY(hidden.fittedConcFlags.contains(FCF_BelowLOD));
    // The value itself clears the bottom, so the invalidity comes from the LOD flag together with
    // the setting.
    QVERIFY(hidden.value > CurveFittingApi::BOTTOM_CONC);
    QVERIFY(!hidden.valid);
    m_fixture->userSettings()->setShowResultsBelowLod(true);
    // The same adapter turns valid as soon as the setting changes, so the setting is read at each
    // call.
    QVERIFY(m_api->estimateConcentration(well, out.curveId, 1, true).valid);
    m_fixture->userSettings()->setShowResultsBelowLod(false);
}

void tst_CurveFitting::dilutionAppliedAfterValidity()
{
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    const double response = kCurve(2.5);

    // An Unknown well with a dilution factor of 10.
    const CWellData unknown = makeWell(CGroupData::Unknown, 1, response, 0, 10);
    const ConcentrationEstimate raw = m_api->estimateConcentration(unknown, out.curveId, 1, false);
    const ConcentrationEstimate diluted = m_api->estimateConcentration(unknown, out.curveId, 1, true);
    QUORIN_COMPARE_NUM(raw.value, 2.5, 2e-2, 0);
    // Dilution multiplies the raw value exactly and leaves the validity and flags as they were for
    // the raw value.
    QCOMPARE(diluted.value, raw.value * 10);
    QCOMPARE(diluted.valid, raw.valid);
    QCOMPARE(diluted.fittedConcFlags, raw.fittedConcFlags);

    // A raw estimate at or below the bottom stays invalid whatever the dilution.
    QList<FittedConcFlag> fitted{FCF_InRange};
    QList<BackCalcFlag> backCalc{BCF_CurveInverse};
    // A raw value of 5e-06 is refused even though 10 × 5e-06 = 5e-05 would clear the bottom:
    // validity is judged on the raw value.
    QVERIFY(!m_api->resultIsValid(CGroupData::Unknown, 0, 0.5e-05, fitted, backCalc));
    QVERIFY(0.5e-05 * 10 > CurveFittingApi::BOTTOM_CONC);

    // Standard-curve wells pass their expected concentration; others -1.
    const CWellData standard = makeWell(CGroupData::StandardCurve, 1, response, 2.5, 10);
    QUORIN_COMPARE_NUM(m_api->estimateConcentration(standard, out.curveId, 1, false).value, raw.value, 1e-12, 0);
}

void tst_CurveFitting::estimateWithoutCurve()
{
    const CWellData well = makeWell(CGroupData::Unknown, 1, 500);
    // With no curve identifier the estimate is invalid, with the value 0 and no flags.
    const ConcentrationEstimate empty = m_api->estimateConcentration(well, QString(), 1, true);
    QVERIFY(!empty.valid);
    QCOMPARE(empty.value, 0.0);
    QVERIFY(empty.fittedConcFlags.isEmpty());

    TestSupport::StreamCapture errors(stderr);
    // An identifier the library never issued gives an invalid estimate and prints nothing.
    const ConcentrationEstimate unknownId = m_api->estimateConcentration(well, QStringLiteral("no such curve"), 1, true);
    QCOMPARE(QString::fromLocal8Bit(errors.finish()), QString());
    QVERIFY(!unknownId.valid);
    QCOMPARE(unknownId.value, 0.0);

    // Nothing of the previous well's estimate shows through on a curve the
    // library does not know.
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    // Twice the top of 25000 lies above the curve, which gives the Overflow back-calculation flag.
    const CWellData aboveTop = makeWell(CGroupData::Unknown, 1, kCurve.d * 2);
    QCOMPARE(m_api->estimateConcentration(aboveTop, out.curveId, 1, true).backCalcFlags,
             QList<BackCalcFlag>{BCF_Overflow});
    // Asked right after the Overflow estimate, an unknown curve returns empty flags: nothing of
    // the previous estimate carries over.
    const ConcentrationEstimate afterOne = m_api->estimateConcentration(well, QStringLiteral("no such curve"), 1, true);
    QVERIFY(afterOne.fittedConcFlags.isEmpty());
    QVERIFY(afterOne.backCalcFlags.isEmpty());
}

void tst_CurveFitting::heldEstimatesKeepTheirFlags()
{
    // A results view keeps estimates while it asks for the next wells'.
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    const CWellData belowLod = makeWell(CGroupData::Unknown, 1, kCurve.a * 1.02);
    const CWellData inRange = makeWell(CGroupData::Unknown, 1, kCurve(2.5));
    const CWellData aboveTop = makeWell(CGroupData::Unknown, 1, kCurve.d * 2);
    // Three wells along the curve give three flag sets: below LOD, in range, and overflowing the
    // top.
    const ConcentrationEstimate low = m_api->estimateConcentration(belowLod, out.curveId, 1, true);
    const ConcentrationEstimate middle = m_api->estimateConcentration(inRange, out.curveId, 1, true);
    const ConcentrationEstimate high = m_api->estimateConcentration(aboveTop, out.curveId, 1, true);
    QCOMPARE(low.fittedConcFlags, QList<FittedConcFlag>{FCF_BelowLOD});
    QCOMPARE(low.backCalcFlags, QList<BackCalcFlag>{BCF_CurveInverse});
    QCOMPARE(middle.fittedConcFlags, QList<FittedConcFlag>{FCF_InRange});
    QCOMPARE(middle.backCalcFlags, QList<BackCalcFlag>{BCF_CurveInverse});
    QCOMPARE(high.backCalcFlags, QList<BackCalcFlag>{BCF_Overflow});

    // A kept estimate's flags may be changed by its holder without
    // reaching the next estimate.
    ConcentrationEstimate edited = m_api->estimateConcentration(inRange, out.curveId, 1, true);
    // Only the caller's copy is edited.
    edited.fittedConcFlags[0] = FCF_AboveMax;
    edited.backCalcFlags[0] = BCF_Underflow;
    const ConcentrationEstimate again = m_api->estimateConcentration(inRange, out.curveId, 1, true);
    // A new estimate for the same well and any estimate already held keep their own flags, so
    // estimates share no flag storage.
    QCOMPARE(again.fittedConcFlags, QList<FittedConcFlag>{FCF_InRange});
    QCOMPARE(again.backCalcFlags, QList<BackCalcFlag>{BCF_CurveInverse});
    QCOMPARE(low.fittedConcFlags, QList<FittedConcFlag>{FCF_BelowLOD});
}

void tst_CurveFitting::responseStatistics()
{
    const int analyte = 4;
    QList<CWellData> wells{makeWell(CGroupData::Control, analyte, 90), makeWell(CGroupData::Control, analyte, 110),
                           makeWell(CGroupData::Control, analyte, 5000, 0, 1, true)};
    wells[0].setDefectsPerDe(0.2);
    wells[1].setDefectsPerDe(0.4);
    wells[2].setDefectsPerDe(9.0);

    QCOMPARE(m_api->averageResponse(wells, analyte), 100.0);
    // sqrt(((90 - 100)^2 + (110 - 100)^2) / 1) = sqrt(200)
    QUORIN_COMPARE_NUM(m_api->stdDevResponse(wells, analyte), 14.142135623730951, 1e-12, 0);
    // 14.142/100 = 0.141421: the "percent" is returned as a fraction.
    QUORIN_COMPARE_NUM(m_api->coeffVariancePercentResponse(wells, analyte), 0.141421, 1e-5, 0);
    // (0.2 + 0.4)/2 = 0.3. The outlier's 9.0 is excluded here too.
    QUORIN_COMPARE_NUM(m_api->averageDefects(wells, analyte), 0.3, 1e-12, 0);

    // stdDev takes the mean and the values. A single value or none gives 0, and the average of
    // nothing is 0.
    QCOMPARE(CurveFittingApi::stdDev(7.0, {7.0}), 0.0);
    QCOMPARE(CurveFittingApi::stdDev(0.0, {}), 0.0);
    QCOMPARE(CurveFittingApi::average({}), 0.0);
    // The squares about 3 are 4, 1, 0, 1 and 4, summing to 10. Divided by n − 1 = 4 that gives
    // 2.5.
    QUORIN_COMPARE_NUM(CurveFittingApi::stdDev(3.0, {1, 2, 3, 4, 5}), std::sqrt(2.5), 1e-12, 0);

    const QList<CWellData> negative{makeWell(CGroupData::Control, analyte, -10),
                                    makeWell(CGroupData::Control, analyte, -30)};
    // A negative mean (−20) gives a coefficient of variation of 0.
    QCOMPARE(m_api->coeffVariancePercentResponse(negative, analyte), 0.0);
}

void tst_CurveFitting::concentrationStatistics()
{
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    const int analyte = 1;
    // The Unknowns have a dilution of 2, so responses at 20 and 30 estimate 40 and 60. The third
    // Unknown is an outlier. The Control at 45 is undiluted.
    QList<CWellData> wells{makeWell(CGroupData::Unknown, analyte, kCurve(20), 0, 2),
                           makeWell(CGroupData::Unknown, analyte, kCurve(30), 0, 2),
                           makeWell(CGroupData::Unknown, analyte, kCurve(400), 0, 2, true),
                           makeWell(CGroupData::Control, analyte, kCurve(45), 45)};

    // The estimates one by one (Unknown wells diluted), then the statistics by hand.
    QList<double> values;
    for (int i : {0, 1, 3}) {
        const ConcentrationEstimate e =
            m_api->estimateConcentration(wells[i], out.curveId, analyte, i != 3);
        QVERIFY(e.valid);
        values << e.value;
    }
    QUORIN_COMPARE_NUM(values.at(0), 40.0, 2e-2, 0);
    QUORIN_COMPARE_NUM(values.at(1), 60.0, 2e-2, 0);
    QUORIN_COMPARE_NUM(values.at(2), 45.0, 2e-2, 0);
    const double mean = (values.at(0) + values.at(1) + values.at(2)) / 3;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // The sample standard deviation of three values divides by n − 1 = 2.
    const double sd = std::sqrt(squares / 2);

    const ConcentrationEstimate average = m_api->averageInterpolatedConcentration(wells, out.curveId, analyte);
    QVERIFY(average.valid);
    QUORIN_COMPARE_NUM(average.value, mean, 1e-12, 0);
    // The average carries one set of flags for each counted well (three), while the standard
    // deviation carries none.
    QCOMPARE(average.fittedConcFlags.size(), 3);
    QCOMPARE(average.backCalcFlags.size(), 3);
    const ConcentrationEstimate stdDev = m_api->stdDevConcentration(wells, out.curveId, analyte);
    QVERIFY(stdDev.valid);
    QUORIN_COMPARE_NUM(stdDev.value, sd, 1e-12, 0);
    QVERIFY(stdDev.fittedConcFlags.isEmpty());
    const ConcentrationEstimate cv = m_api->coeffVariancePercentConcentration(wells, out.curveId, analyte);
    QVERIFY(cv.valid);
    // Again a fraction: sd / mean.
    QUORIN_COMPARE_NUM(cv.value, sd / mean, 1e-12, 0);

    // One invalid estimate (a blank standard) spoils them all.
    wells << makeWell(CGroupData::StandardCurve, analyte, kCurve(45), 0);
    const ConcentrationEstimate spoiled = m_api->averageInterpolatedConcentration(wells, out.curveId, analyte);
    QVERIFY(!spoiled.valid);
    QCOMPARE(spoiled.value, 0.0);
    QVERIFY(!m_api->stdDevConcentration(wells, out.curveId, analyte).valid);
    QVERIFY(!m_api->coeffVariancePercentConcentration(wells, out.curveId, analyte).valid);
}

void tst_CurveFitting::recoveries()
{
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    const int analyte = 1;
    const CWellData control = makeWell(CGroupData::Control, analyte, kCurve(50), 40);
    const ConcentrationEstimate estimate = m_api->estimateConcentration(control, out.curveId, analyte, false);
    const ConcentrationEstimate recovery = m_api->recovery(control, out.curveId, analyte);
    QVERIFY(recovery.valid);
    QUORIN_COMPARE_NUM(recovery.value, estimate.value / 40, 1e-12, 0);
    // A response read at 50 against an expected 40 recovers 50/40 = 1.25.
    QUORIN_COMPARE_NUM(recovery.value, 1.25, 2e-2, 0);
    QVERIFY(recovery.fittedConcFlags.isEmpty());

    const CWellData noExpected = makeWell(CGroupData::Control, analyte, kCurve(50), 0);
    // Without an expected concentration the recovery is invalid.
    QVERIFY(!m_api->recovery(noExpected, out.curveId, analyte).valid);

    // Unknown wells are diluted before dividing.
    const CWellData unknown = makeWell(CGroupData::Unknown, analyte, kCurve(50), 200, 4);
    // The response at 50 with a dilution of 4 gives 200, against an expected 200: a recovery of
    // 1.0.
    QUORIN_COMPARE_NUM(m_api->recovery(unknown, out.curveId, analyte).value, 1.0, 2e-2, 0);

    const CWellData other = makeWell(CGroupData::Control, analyte, kCurve(100), 50);
    const ConcentrationEstimate both = m_api->averageRecovery({control, other}, out.curveId, analyte);
    QVERIFY(both.valid);
    QUORIN_COMPARE_NUM(both.value,
                       (recovery.value + m_api->recovery(other, out.curveId, analyte).value) / 2, 1e-12, 0);
    // One invalid recovery among the wells makes the average invalid with the value 0.
    const ConcentrationEstimate spoiled = m_api->averageRecovery({control, noExpected, other}, out.curveId, analyte);
    QVERIFY(!spoiled.valid);
    QCOMPARE(spoiled.value, 0.0);
    // The outlier is not counted, so its missing expected value does not matter.
    const CWellData skipped = makeWell(CGroupData::Control, analyte, kCurve(50), 0, 1, true);
    QVERIFY(m_api->averageRecovery({control, skipped}, out.curveId, analyte).valid);
}

void tst_CurveFitting::outliersOnly()
{
    Fit out;
    out.run(*m_api, standardSeries(), CCurveFit::FourPL);
    const QList<CWellData> wells{makeWell(CGroupData::Unknown, 1, kCurve(20), 0, 1, true),
                                 makeWell(CGroupData::Unknown, 1, kCurve(30), 0, 1, true)};
    // When every well is an outlier, the response statistics fall to 0.
    QCOMPARE(m_api->averageResponse(wells, 1), 0.0);
    QCOMPARE(m_api->stdDevResponse(wells, 1), 0.0);
    QCOMPARE(m_api->coeffVariancePercentResponse(wells, 1), 0.0);
    const ConcentrationEstimate average = m_api->averageInterpolatedConcentration(wells, out.curveId, 1);
    // The concentration average and the average recovery are then valid zeros, but the coefficient
    // of variation is invalid.
    QVERIFY(average.valid);
    QCOMPARE(average.value, 0.0);
    const ConcentrationEstimate recovery = m_api->averageRecovery(wells, out.curveId, 1);
    QVERIFY(recovery.valid);
    QCOMPARE(recovery.value, 0.0);
    QVERIFY(!m_api->coeffVariancePercentConcentration(wells, out.curveId, 1).valid);
}

void tst_CurveFitting::similarityOfCurves()
{
    // The test configuration sets no equivalence margin, so every pair that
    // can be tested is parallel. Far below the mid-point the curve is the
    // power law y = x, a straight line in log-log axes; the test curve needs
    // twice the concentration for the same response, a potency of 0.5 (2 if
    // the two curves were passed the other way round).
    const Logistic reference{0.001, 1.0, 1e6, 1e6};
    // Doubling C halves the slope D/C of the low power law, so the test curve reads y = x/2.
    const Logistic test{0.001, 1.0, 2e6, 1e6};
    Fit referenceFit;
    // Eight levels from 1000 halving to about 7.8, all far below the mid-point of 1e6 or 2e6.
    referenceFit.run(*m_api, Standards::series(reference, 1000, 2, 8, 2), CCurveFit::FourPL);
    Fit testFit;
    testFit.run(*m_api, Standards::series(test, 1000, 2, 8, 2), CCurveFit::FourPL);

    double potency = 0;
    SuitabilityTesting record;
    QVERIFY(m_api->assessCurvesSimilarity(referenceFit.curveId, testFit.curveId, potency, record));
    QVERIFY(record.suitable);
    // The potency argument receives the same value as the record.
    QCOMPARE(potency, record.relativePotency);
    QUORIN_COMPARE_NUM(potency, 0.5, 2e-2, 0);

    SuitabilityTesting self;
    QVERIFY(m_api->assessCurvesSimilarity(referenceFit.curveId, referenceFit.curveId, potency, self));
    QVERIFY(self.suitable);
    // A curve compared with itself has a potency of 1.
    QUORIN_COMPARE_NUM(potency, 1.0, 1e-9, 0);

    SuitabilityTesting missing;
    QVERIFY(!m_api->assessCurvesSimilarity(referenceFit.curveId, QStringLiteral("no such curve"), potency, missing));
    QVERIFY(!missing.suitable);
    // A failed comparison sets the record to unsuitable with a relative potency of −1.
    QCOMPARE(missing.relativePotency, -1.0);
}

void tst_CurveFitting::poolThreadFitBesideMainThreadEstimates()
{
    // The fits hand their data to the minimiser through class-wide storage:
    // without the adapters' common lock the two threads' fits would mix.
    auto poolAdapter = m_fixture->makeAdapter();
    auto mainAdapter = m_fixture->makeAdapter();
    // A five-parameter curve with asymmetry 0.7, nine levels from 2000 in 2.5-fold steps, so the
    // pool's fits differ from the main thread's.
    const Standards poolStandards = Standards::series(Logistic{60, 0.9, 80, 30000, 0.7}, 2000, 2.5, 9, 2);
    const Standards mainStandards = standardSeries();
    Fit mainCurve;
    mainCurve.run(*mainAdapter, mainStandards, CCurveFit::FivePL);

    QList<CWellData> wells;
    // Forty Unknowns with responses at 1.5, 21.5, …, 781.5 and a dilution of 2.
    for (int i = 0; i < 40; ++i)
        wells << makeWell(CGroupData::Unknown, 1, kCurve(1.5 + 20 * i), 0, 2);
    // Returns the 40 estimates followed by the parameters of a Robust5PL refit, so each pass both
    // estimates and fits on the main thread.
    const auto estimateAndRefit = [&]() {
        QList<double> values;
        for (const CWellData &well : std::as_const(wells))
            values << mainAdapter->estimateConcentration(well, mainCurve.curveId, 1, true).value;
        Fit refit;
        refit.run(*mainAdapter, mainStandards, CCurveFit::Robust5PL);
        values << refit.parameters;
        return values;
    };
    // Three rounds of four fit options: 12 parameter lists.
    const auto fitOnPool = [&]() {
        QList<QList<double>> parameters;
        for (int round = 0; round < 3; ++round) {
            for (CCurveFit::FitOption fit : {CCurveFit::FivePL, CCurveFit::Robust4PL, CCurveFit::FourPL,
                                             CCurveFit::Robust5PL}) {
                Fit out;
                out.run(*poolAdapter, poolStandards, fit);
                parameters << out.parameters;
            }
        }
        return parameters;
    };

    // Both workloads run once on their own first, giving the reference results.
    const QList<QList<double>> sequentialFits = fitOnPool();
    const QList<double> sequentialMain = estimateAndRefit();

    QFuture<QList<QList<double>>> future = QtConcurrent::run(fitOnPool);
    QList<QList<double>> mainMeanwhile;
    // The main thread repeats its workload for as long as the pool thread is busy, and every pass
    // must equal the sequential result.
    while (!future.isFinished())
        mainMeanwhile << estimateAndRefit();

    QCOMPARE(future.result(), sequentialFits);
    // Requires at least one main-thread pass to have overlapped the pool's work.
    QVERIFY(!mainMeanwhile.isEmpty());
    for (const QList<double> &values : std::as_const(mainMeanwhile))
        QCOMPARE(values, sequentialMain);
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(tst_CurveFitting)
#include "tst_curvefitting.moc"
