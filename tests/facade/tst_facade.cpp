/*
 * Tests the QuantitativeAnalysis facade end to end: initialization from a signed configuration
 * with an optional log, standard-curve fits stored per identifier, concentration estimates, model
 * evaluation and parameter read-back. Each case gets a fresh temporary home, and cleanup destroys
 * the process-wide AlgConfig and AlgLogger, so every case starts uninitialized. Synthetic
 * standards come from known logistic curves, either noise-free or with fixed noise, so fitted
 * parameters and back-calculated concentrations can be checked against the truth. Fit records
 * start with sentinel values, which shows which outputs a call wrote. Many checks compare exact
 * log lines, so the log format is part of what is tested.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "AlgLogger.h"
#include "CurveFit.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

namespace {

// Serves as a marker in data rows: in toleranceAndIterations it means "drop the configuration
// before fitting", in sortIndexesDescending it is a value that must sort last, and in
// failedRefitKeepsCurve it is a bad response.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Standards as the program passes them: highest concentration first, one
// replicate count per level.
struct Standards {
    // One response per well, ordered like concs.
    QList<double> responses;
    // One concentration per well; 0 marks a blank.
    QList<double> concs;
    // One replicate count per level; fitRefusals shows that counts whose sum differs from the
    // number of wells, or that contain a zero, are refused.
    QList<unsigned char> reps;
};

// Parameters of a five-parameter logistic; with e = 1 both formulas below reduce to the
// four-parameter curve.
struct Curve {
    double a; // bottom
    double b; // slope
    double c; // mid-point
    double d; // top
    double e; // asymmetry
};

// The 1e-10 keeps x = 0 from dividing by zero: c / 1e-10 is huge, so the result is the bottom a.
// At x = c the inner term is 1 + 1 = 2, so for kCurve4 the response is 40 + 24960 / 2 = 12520.
double logistic(Curve const &k, double x)
{
    return k.a + (k.d - k.a) / std::pow(1 + std::pow(k.c / (x + 1e-10), k.b), k.e);
}

// The standard formula: built down from the top, concentration over mid-point.
double standardFormula(Curve const &k, double x)
{
    // At x = 0 the power is 0, so the result is a without any offset. With e = 1, rearranging
    // gives the same value as logistic; with e != 1 the asymmetry sits at the other end, which is
    // why standardForm exists.
    return k.d + (k.a - k.d) / std::pow(1 + std::pow(x / k.c, k.b), k.e);
}

// A few percent of fixed, seed-free noise: the same on every run.
double noise(int i)
{
    // The factor stays within 0.97 to 1.03 and depends only on the well index; for i = 0 it is 1 +
    // 0.03 * sin(0.3), about 1.0089.
    return 1 + 0.03 * std::sin(1.7 * i + 0.3);
}

// 8 levels in 3-fold dilution from 1000 down, then a blank; duplicates. The
// blank's response is the curve's at 0.001, the concentration the fit puts
// in place of zero.
Standards dilutionSeries(Curve const &k, bool noisy, bool standardForm = false)
{
    // Wells come highest concentration first, two per level, so index 2 * level + r addresses a
    // well, and wells 16 and 17 are the blank.
    Standards s;
    double conc = 1000;
    // Concentrations run 1000, 333.3, 111.1, 37.04, 12.35, 4.115, 1.372, 0.4572 (1000 / 3^7), and
    // then the blank.
    for (int level = 0; level < 9; ++level) {
        // The ninth level records 0 instead of the 0.152 the dilution would reach.
        const double x = level == 8 ? 0 : conc;
        for (int r = 0; r < 2; ++r) {
            const int i = 2 * level + r;
            // Only the response uses 0.001; s.concs keeps 0, so the fit has to make the same
            // substitution for the blank to match.
            const double fitX = x == 0 ? 0.001 : x;
            // Noise is applied per well, so the two replicates of a level differ and the CV and SD
            // statistics are not zero.
            s.responses << (standardForm ? standardFormula(k, fitX) : logistic(k, fitX)) * (noisy ? noise(i) : 1.0);
            s.concs << x;
        }
        // One count per level: 9 entries for 18 wells.
        s.reps << 2;
        // Divides after the blank too; that value is never used.
        conc /= 3;
    }
    return s;
}

// Standards at 100, 10, 1 and 0, in duplicate.
Standards fourLevels()
{
    // Four-parameter curve (e = 1). At x = 1 the response is 50 + 19950 / 21 = 1000, and at x =
    // 100 it is 50 + 19950 / 1.2 = 16675.
    const Curve k{50, 1, 20, 20000, 1};
    Standards s;
    // Highest concentration first, matching what the program passes; the blank's response comes
    // out at about the bottom, 50.
    for (double x : {100.0, 10.0, 1.0, 0.0}) {
        // Replicates at plus and minus 1 percent give each level a nonzero spread.
        s.responses << logistic(k, x) * 1.01 << logistic(k, x) * 0.99;
        s.concs << x << x;
        // 4 levels of 2 wells: 8 responses, 8 concentrations, 4 counts.
        s.reps << 2;
    }
    // Shared by fitRefusals and curvePoints; its lowest non-blank level, 1, is the lo that
    // curvePoints expects in DE-only mode.
    return s;
}

// e = 1: a symmetric 4PL with a mid-point of 150 inside the dilution range.
const Curve kCurve4{40, 1.1, 150, 25000, 1};
// e = 0.6 makes the curve asymmetric, so 4PL fits cannot reproduce it and the 5PL types are really
// exercised.
const Curve kCurve5{40, 1.3, 90, 25000, 0.6};

// Every output of one fitStandardCurve call, pre-set to values no call writes.
struct Fit {
    // Overwritten with the return value by fit().
    int status = 99;
    QList<double> sortedDEs;
    QList<double> sortedEPs;
    QList<double> sortedConcs;
    QList<double> blendedDEPs;
    QList<double> backCalcConcs;
    QList<QPointF> curve;
    // The scalar outputs all start at 77, so an untouched output reads back as exactly 77.0.
    double rSquared = 77;
    double lloq = 77;
    double slope = 77;
    double lod = 77;
    QList<double> cvList;
    QList<double> recoveryList;
};

// Passes the responses as both DE and EP lists, so every EP/DE ratio is 1 and the blend has
// nothing to choose between. type stays an int so data rows can carry plain numbers, including
// ones outside the enum.
int fit(QuantitativeAnalysis &qa, QString const &id, Standards const &s, int type, int numPoints, Fit &out)
{
    out.status = qa.fitStandardCurve(id, s.responses, s.responses, s.concs, s.reps, static_cast<SCTypes>(type),
                                     numPoints, out.sortedDEs, out.sortedEPs, out.sortedConcs, out.blendedDEPs,
                                     out.backCalcConcs, out.curve, out.rSquared, out.lloq, out.slope, out.lod,
                                     out.cvList, out.recoveryList);
    // The status is also kept in out, so callers can use either.
    return out.status;
}

// Field-by-field equality where two NaNs count as equal; fitRefusals and unknownIdentifiers use it
// to show that m_fitDetails kept the last fit.
bool sameDetails(FittedCurveDetails const &x, FittedCurveDetails const &y)
{
    // Exact comparison, not a tolerance: any change to a detail counts as a change.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(x.bottom, y.bottom) && same(x.hillSlope, y.hillSlope) && same(x.ic50, y.ic50)
        && same(x.top, y.top) && same(x.asymmetry, y.asymmetry) && x.curveType == y.curveType
        && same(x.rSquared, y.rSquared) && same(x.fitStdError, y.fitStdError) && same(x.lod, y.lod)
        && same(x.lloq, y.lloq) && same(x.mdc, y.mdc);
}

// Six significant digits in 'g' form, the format the log lines use; for example 1000 / 2187
// becomes "0.457247", as in blendChoice_data.
QString num(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// Cases share m_home and m_params; init and cleanup reset both around each case.
class tst_Facade : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all cases; together with the HOME switch in init, it puts the standard
    // locations, and so the logs and configuration, inside each case's temporary home.
    void initTestCase();
    void init();
    void cleanup();

    void initializeOutcomes_data();
    void initializeOutcomes();
    void initializeTwiceAndSecondFacade();
    void initializeRetriesAfterFailure();
    void recordsAndTables();
    void sortIndexesDescending_data();
    void sortIndexesDescending();

    void fitRecoversKnownCurve_data();
    void fitRecoversKnownCurve();
    void fitKeepsOneModelPerIdentifier();
    void fitRefusals_data();
    void fitRefusals();
    void blendChoice_data();
    void blendChoice();
    void toleranceAndIterations_data();
    void toleranceAndIterations();
    void curvePoints_data();
    void curvePoints();
    void lodFollowsCallerRecord();
    void fitStraightLine();
    void failedRefitKeepsCurve_data();
    void failedRefitKeepsCurve();
    void twoComponentSplitsAtOwnMidConcentration();
    void lloqOfPlateauStandards_data();
    void lloqOfPlateauStandards();
    void noBlankStandards_data();
    void noBlankStandards();

    void estimateAsTheProgramCalls();
    void estimateSummaryLines();
    void estimateIgnoresBlendedInput();
    void estimateRefreshesDetails();
    void estimateFailure_data();
    void estimateFailure();
    void unknownIdentifiers_data();
    void unknownIdentifiers();
    void evaluateFittedModel();

private:
    // A signed copy of the fixture configuration with some values changed
    // ("Group/Key" or a top-level key).
    QString makeConfig(QVariantMap const &changes = {}, QString const &name = QStringLiteral("alg_config.json"));
    // Returns false when the configuration could not be written or initialize refused it.
    bool start(QuantitativeAnalysis &qa, QVariantMap const &changes = {}, bool withLog = true);
    // The single facade log found in the logs folder.
    QString logPath() const;
    // Whole log text; tests take its size before a call and mid() from there to see only the lines
    // that call added.
    QString logText() const;

    // Removed in cleanup, taking any configuration and log files with it.
    std::unique_ptr<QTemporaryDir> m_home;
    // The record handed to initialize; the facade keeps its address, so changes made here reach
    // later fits.
    QuantitativeAnalysisParams m_params;
};

// Test mode is switched on before any case, so no standard path points at the user's real folders.
void tst_Facade::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Each case gets a fresh home (the standard paths live below it), no
// configuration and no log.
void tst_Facade::init()
{
    // A new directory per case; the old one was already reset in cleanup.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Standard paths resolved from HOME now land in this case's directory, so log files from
    // earlier cases are not visible.
    qputenv("HOME", m_home->path().toUtf8());
    // Undoes the coefficient changes lodFollowsCallerRecord makes; lloqOfPlateauStandards relies
    // on the defaults.
    m_params = QuantitativeAnalysisParams();
}

// Runs even after a failed case, so the next case always starts without configuration or logger.
void tst_Facade::cleanup()
{
    // Drops the process-wide configuration; blendChoice and toleranceAndIterations also call this
    // in the middle of a case to fit without configuration.
    AlgConfig::CleanAlgConfigObj();
    // The logger is deleted before the directory holding its file is removed. Later cases expect
    // GetAlgLogger to be null when no log was opened, so the old logger must not survive.
    delete AlgLogger::GetAlgLogger();
    // Deletes the temporary home with every file written into it.
    m_home.reset();
}

// Loads the fixture, applies the edits, signs the result and writes it into the home; an empty
// return means failure, and start() treats it as one.
QString tst_Facade::makeConfig(QVariantMap const &changes, QString const &name)
{
    // A missing or unreadable fixture gives an empty object, so the configuration is not written
    // at all.
    const QJsonObject fixture = TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/facade/alg_config.json")));
    if (fixture.isEmpty())
        return QString();
    // Keys are "Group/Key" paths or top-level keys, for example "More Analysis
    // Controls/FixedDeEpBlend" or "LogFile".
    const QJsonObject root = TestSupport::editedConfig(fixture, changes);
    // name lets one case write several configurations side by side, as
    // initializeTwiceAndSecondFacade does with first.json and second.json.
    const QString target = QDir(m_home->path()).filePath(name);
    QString error;
    // The signature covers the edited content, so any later change to the file breaks it;
    // initializeOutcomes uses that for its bad-signature rows.
    if (!TestSupport::writeSignedConfig(target, root, &error)) {
        qWarning() << error;
        return QString();
    }
    return target;
}

// Short-circuits: initialize is not called when the configuration could not be written.
bool tst_Facade::start(QuantitativeAnalysis &qa, QVariantMap const &changes, bool withLog)
{
    const QString config = makeConfig(changes);
    // Passes m_params by address; the facade keeps that pointer, which lodFollowsCallerRecord
    // relies on.
    return !config.isEmpty() && qa.initialize(config, &m_params, withLog);
}

// The log name begins with a date-and-hour stamp, so it is found by its "--facade.log" suffix.
QString tst_Facade::logPath() const
{
    return TestSupport::soleLogPath(QStringLiteral("*--facade.log"));
}

// Read fresh on every call, so each check sees everything written up to that point.
QString tst_Facade::logText() const
{
    return TestSupport::fileTextFrom(logPath());
}

// Each row pairs one setup with the full set of observable effects: return value, stderr text,
// logs folder, logger, critical line, configuration and the status of a later fit.
void tst_Facade::initializeOutcomes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<bool>("nullRecord");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stdErr"); // %CONFIG%, %LOGS% stand for the paths
    QTest::addColumn<bool>("logsFolder");
    QTest::addColumn<bool>("logOpen");
    QTest::addColumn<bool>("criticalLine");
    QTest::addColumn<bool>("configLoaded");
    QTest::addColumn<int>("fitStatus");

    // Printed for both a bad signature and a missing file; %CONFIG% is replaced by the path that
    // was passed.
    const QString noConfig = QStringLiteral("Critical: Failed to get configuration instance for %CONFIG%\n");
    // The successful rows: nothing on stderr and a later fit returns 0; only log-on creates the
    // logs folder and a logger.
    QTest::newRow("log-off") << "good" << false << false << true << QString() << false << false << false << true << 0;
    QTest::newRow("log-on") << "good" << true << false << true << QString() << true << true << false << true << 0;
    // A failed configuration with logging on creates the logs folder and writes the critical line,
    // but opens no facade log, and the later fit returns -1.
    QTest::newRow("bad-signature-log-on")
        << "badSignature" << true << false << false << noConfig << true << false << true << false << -1;
    // With logging off the same failure leaves no logs folder at all.
    QTest::newRow("bad-signature-log-off")
        << "badSignature" << false << false << false << noConfig << false << false << false << false << -1;
    QTest::newRow("missing-file-log-on")
        << "missingFile" << true << false << false << noConfig << true << false << true << false << -1;
    // A null record fails before any logging: no folder and no configuration.
    QTest::newRow("null-record") << "good" << true << true << false
                                 << QStringLiteral("Critical: Failed to get analysis parameters\n") << false << false
                                 << false << false << -1;
    // A log that cannot be written is no configuration error: the library
    // fits without it.
    QTest::newRow("log-folder-blocked")
        << "blockedFolder" << true << false << true
        << QStringLiteral("Warning: Failed to create log directory %LOGS%; running without the log\n") << false
        << false << false << true << 0;
    // The log name points into a folder that does not exist, so the logs folder is created but the
    // file cannot be opened; initialization still succeeds.
    QTest::newRow("log-file-unopenable")
        << "badLogName" << true << false << true
        << QStringLiteral("Warning: Failed to open the algorithm log in %LOGS%; running without it\n") << true
        << false << false << true << 0;
}

// Builds the configuration the row asks for, initializes once while capturing stderr, then checks
// every effect the row lists.
void tst_Facade::initializeOutcomes()
{
    QFETCH(QString, setup);
    QFETCH(bool, withLog);
    QFETCH(bool, nullRecord);
    QFETCH(bool, ok);
    QFETCH(QString, stdErr);
    QFETCH(bool, logsFolder);
    QFETCH(bool, logOpen);
    QFETCH(bool, criticalLine);
    QFETCH(bool, configLoaded);
    QFETCH(int, fitStatus);

    QString config;
    // Changes LogFile so the log name lies in a missing subfolder.
    if (setup == QLatin1String("badLogName")) {
        config = makeConfig({{QStringLiteral("LogFile"), QStringLiteral("no-such-folder/facade.log")}});
    } else if (setup == QLatin1String("missingFile")) {
        // A path that is never written.
        config = QDir(m_home->path()).filePath(QStringLiteral("absent.json"));
    } else {
        // The good, badSignature and blockedFolder rows all start from a valid signed
        // configuration.
        config = makeConfig();
        QVERIFY(!config.isEmpty());
    }
    // Applied after signing, so the content no longer matches the signature.
    if (setup == QLatin1String("badSignature")) {
        // An edit after signing: the signature no longer matches.
        QFile file(config);
        QVERIFY(file.open(QIODevice::Append));
        file.write(" ");
    }
    // A plain file at .qttest takes the place where test-mode standard paths put their folders, so
    // the logs folder cannot be created.
    if (setup == QLatin1String("blockedFolder")) {
        QFile blocker(m_home->path() + QStringLiteral("/.qttest"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    // Stamps taken before and after the call, so a change of hour during initialize still matches
    // the file name.
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.HH"));
    QuantitativeAnalysis qa;
    // Captures everything written to stderr until finish().
    TestSupport::StreamCapture err(stderr);
    const bool result = qa.initialize(config, nullRecord ? nullptr : &m_params, withLog);
    const QString written = QString::fromUtf8(err.finish());
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.HH"));

    QCOMPARE(result, ok);
    // m_initialized follows the return value in every row.
    QCOMPARE(qa.m_initialized, ok);
    // The configuration reports its own signature failure before ours.
    const QString expectedErr = QString(stdErr).replace(QStringLiteral("%CONFIG%"), config)
                                    .replace(QStringLiteral("%LOGS%"), TestSupport::appLogsDir());
    // Only the ending is fixed here, because the text before it comes from the configuration's own
    // check.
    if (setup == QLatin1String("badSignature"))
        QVERIFY2(written.endsWith(QLatin1Char('\n') + expectedErr), qPrintable(written));
    else
        QCOMPARE(written, expectedErr);
    // Whether the logs folder exists depends on the row, not on whether the call succeeded.
    QCOMPARE(QFileInfo(TestSupport::appLogsDir()).isDir(), logsFolder);
    // The process-wide logger and the facade's accessor must agree.
    QCOMPARE(AlgLogger::GetAlgLogger() != nullptr, logOpen);
    QCOMPARE(qa.GetAlgLogger() != nullptr, logOpen);
    // The same agreement for the configuration.
    QCOMPARE(AlgConfig::GetAlgConfig() != nullptr, configLoaded);
    QCOMPARE(qa.GetAlgConfig() != nullptr, configLoaded);

    const QStringList files = QDir(TestSupport::appLogsDir()).entryList(QDir::Files);
    if (logOpen) {
        // With an open log the folder holds that single file and nothing else.
        QCOMPARE(files.size(), 1);
        const QString name = files.first();
        // Name pattern: a yyyy.MM.dd.HH stamp followed by "--facade.log".
        const QRegularExpression pattern(QStringLiteral("^(\\d{4}\\.\\d\\d\\.\\d\\d\\.\\d\\d)--facade\\.log$"));
        const QRegularExpressionMatch match = pattern.match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        QVERIFY(match.captured(1) == before || match.captured(1) == after);
        // The first log line repeats the configuration path and the values the fixture configures.
        QVERIFY2(logText().contains(QStringLiteral("[Info] QuantitativeAnalysis is initialized successfully with ")
                                    + config
                                    + QStringLiteral("\n CurveFittingMaxTol=1e-05 CurveFittingMaxIters=2000"
                                                     " SlopeLODDEThreshold=0 \nLLOQCalculationDir=1\n")),
                 qPrintable(logText()));
    }
    // In place of a facade log, a single critical file, stamped the same way, is written.
    if (criticalLine) {
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first() == before + QStringLiteral("--peakwise-critical.log")
                || files.first() == after + QStringLiteral("--peakwise-critical.log"));
        // appLogsDir is joined to the name without a separator, so it has to end with one for this
        // open to succeed.
        QFile critical(TestSupport::appLogsDir() + files.first());
        QVERIFY(critical.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(critical.readAll());
        // One line: a timestamp ending in hh:mm:ss, the fixed message and the configuration path,
        // escaped because it can contain regex characters.
        const QRegularExpression pattern(
            QStringLiteral("^\\S.* \\d\\d:\\d\\d:\\d\\d:  Critical error in creating alg config obj, locating or "
                           "parssing alg config file, ")
            + QRegularExpression::escape(config) + QStringLiteral("\n$"));
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
    } else if (!logOpen && logsFolder) {
        QVERIFY(files.isEmpty());
    }

    // A fit shows whether initialization took effect: 0 and a stored model when it did, -1 and no
    // model when it did not.
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("after-init"), dilutionSeries(kCurve4, false), SC_Uni4PL, 10, out), fitStatus);
    QCOMPARE(qa.m_curveFits.contains(QStringLiteral("after-init")), fitStatus == 0);
}

// Two configurations that differ only in tolerance, so the tolerance shows which one was loaded.
void tst_Facade::initializeTwiceAndSecondFacade()
{
    const QString first = makeConfig({{QStringLiteral("CurveFitting Parameters/CurveFittingMaxTol"), 1e-6}},
                                     QStringLiteral("first.json"));
    const QString second = makeConfig({{QStringLiteral("CurveFitting Parameters/CurveFittingMaxTol"), 1e-4}},
                                      QStringLiteral("second.json"));
    QuantitativeAnalysisParams otherParams;

    QuantitativeAnalysis qa;
    // The first call loads 1e-6 and opens the log.
    QVERIFY(qa.initialize(first, &m_params, true));
    AlgLogger *log = AlgLogger::GetAlgLogger();
    QVERIFY(log);

    // A second call ignores all three arguments.
    QVERIFY(qa.initialize(second, &otherParams, false));
    // The record passed first is still the one in use.
    QCOMPARE(qa.m_params, &m_params);
    // The configuration from the first call stays loaded.
    QCOMPARE(AlgConfig::GetAlgConfig()->CurveFittingMaxTol, 1e-6);
    QCOMPARE(AlgLogger::GetAlgLogger(), log);
    // The second call wrote no new success line.
    QCOMPARE(logText().count(QStringLiteral("is initialized successfully")), 1);

    // A second facade gets the configuration the first one loaded, but
    // keeps its own record.
    QuantitativeAnalysis other;
    // A new facade still initializes, with logging asked for, but reuses the logger and
    // configuration that are already loaded.
    QVERIFY(other.initialize(second, &otherParams, true));
    QCOMPARE(other.m_params, &otherParams);
    // second.json asked for 1e-4, but the configuration from first.json is what is loaded.
    QCOMPARE(AlgConfig::GetAlgConfig()->CurveFittingMaxTol, 1e-6);
    // The success line names second.json but reports the loaded tolerance of 1e-06: the path comes
    // from the call and the values from the configuration in memory.
    QVERIFY(logText().contains(QStringLiteral("initialized successfully with ") + second
                               + QStringLiteral("\n CurveFittingMaxTol=1e-06 ")));
}

// A failed call must not count as the first initialization; otherwise the later good call would be
// ignored, as second calls are.
void tst_Facade::initializeRetriesAfterFailure()
{
    const QString config = makeConfig();
    const QString broken = QDir(m_home->path()).filePath(QStringLiteral("absent.json"));
    QuantitativeAnalysis qa;
    {
        TestSupport::StreamCapture err(stderr);
        QVERIFY(!qa.initialize(broken, &m_params, false));
        err.finish();
    }
    // After a failure the facade is back to its constructed state: not initialized and holding no
    // record.
    QVERIFY(!qa.m_initialized);
    QVERIFY(!qa.m_params);
    // The retry loads the good configuration and takes the record.
    QVERIFY(qa.initialize(config, &m_params, false));
    QCOMPARE(qa.m_params, &m_params);
}

// Checks the constructed state and the library's curve-type tables.
void tst_Facade::recordsAndTables()
{
    const QuantitativeAnalysis qa;
    QVERIFY(!qa.m_params);
    QVERIFY(!qa.m_initialized);
    QVERIFY(qa.m_curveFits.isEmpty());
    FittedCurveDetails defaults;
    // Default details: all parameters 0, curve type 4, zero fit statistics and -1 for LOD, LLOQ
    // and MDC.
    defaults.bottom = defaults.hillSlope = defaults.ic50 = defaults.top = defaults.asymmetry = 0;
    defaults.curveType = 4;
    defaults.rSquared = defaults.fitStdError = 0;
    defaults.lod = defaults.lloq = defaults.mdc = -1;
    QVERIFY(sameDetails(qa.m_fitDetails, defaults));

    // The best-fit candidates are types 4, 5, 9 and 10; auto-fit uses the first two of them.
    QCOMPARE(QuantitativeAnalysis::BestFitCurvesNum, 4);
    QCOMPARE(QList<int>(QuantitativeAnalysis::BestFitCurves, QuantitativeAnalysis::BestFitCurves + 4),
             (QList<int>{4, 5, 9, 10}));
    QCOMPARE(QuantitativeAnalysis::AutoFitCurvesNum, 2);
    QCOMPARE(QList<int>(QuantitativeAnalysis::AutoFitCurves, QuantitativeAnalysis::AutoFitCurves + 2),
             (QList<int>{4, 5}));
    // The CIA tables are free constants, not members, with types 16 to 19.
    QCOMPARE(AutoFitCurvesCIANum, 2);
    QCOMPARE(QList<int>(AutoFitCurvesCIA, AutoFitCurvesCIA + 2), (QList<int>{16, 17}));
    QCOMPARE(BestFitCurvesCIANum, 4);
    QCOMPARE(QList<int>(BestFitCurvesCIA, BestFitCurvesCIA + 4), (QList<int>{16, 17, 18, 19}));

    // A fresh candidate loses against any LLOQ a float can hold.
    const CurveFitCandidate candidate;
    // FLT_MAX converted to double, the largest LLOQ a float holds, so any real LLOQ compares
    // lower.
    QCOMPARE(candidate.lloq, double(FLT_MAX));
    QVERIFY(candidate.curveId.isEmpty());
    QVERIFY(candidate.curvePoints.isEmpty());
    QVERIFY(candidate.outliers.isEmpty());
}

// Rows give the input and the values expected in descending order; ties and NaNs check ordering
// only by value, not which equal index comes first.
void tst_Facade::sortIndexesDescending_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("sortedValues");

    QTest::newRow("empty") << QList<double>{} << QList<double>{};
    QTest::newRow("distinct") << QList<double>{0.5, 3, -1, 2} << QList<double>{3, 2, 0.5, -1};
    QTest::newRow("ties") << QList<double>{1, 4, 1, 4, 2} << QList<double>{4, 4, 2, 1, 1};
    // 19 values with two NaNs in between; every NaN must come after every number, including 0.
    QTest::newRow("nan-last") << QList<double>{1, kNaN, 5, kNaN, 3, 2, 8, 0, 7, 6, 4, 9, 11, 10, 12, 13, 14, 15, 16}
                              << QList<double>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, kNaN, kNaN};
}

// Checks that the result is a permutation of the indexes and that reading the input through it
// gives the expected descending values.
void tst_Facade::sortIndexesDescending()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, sortedValues);

    const std::vector<double> input(values.cbegin(), values.cend());
    // Returns indexes into input, not values.
    const std::vector<std::size_t> order = QuantitativeAnalysis::SortIndexesByValueDescending(input);
    QCOMPARE(order.size(), input.size());
    // Marks each index once; a repeated index fails the check below.
    QList<bool> seen(values.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Every index lies inside the input.
        QVERIFY(order[i] < input.size());
        QVERIFY(!seen[qsizetype(order[i])]);
        seen[qsizetype(order[i])] = true;
        const double v = input[order[i]];
        // NaN never equals itself, so NaN positions are matched with isnan.
        QVERIFY2(v == sortedValues[qsizetype(i)] || (std::isnan(v) && std::isnan(sortedValues[qsizetype(i)])),
                 qPrintable(QString::number(i)));
    }
}

// One row per supported curve type; the truth is kCurve4 for four-parameter types and kCurve5 for
// five-parameter ones.
void tst_Facade::fitRecoversKnownCurve_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("e");
    QTest::addColumn<bool>("standardForm");
    QTest::addColumn<double>("tolerance"); // relative, for back-calculated concentrations
    QTest::addColumn<bool>("paramsDetermined");

    // Defaults: 0.5 percent tolerance, and parameters checked against the truth.
    auto row = [](const char *name, int type, Curve const &k, bool standardForm = false, double tolerance = 5e-3,
                  bool paramsDetermined = true) {
        QTest::newRow(name) << type << k.a << k.b << k.c << k.d << k.e << standardForm << tolerance
                            << paramsDetermined;
    };
    // Types 4 and 5 are the plain 4PL and 5PL models.
    row("4pl", 4, kCurve4);
    row("5pl", 5, kCurve5);
    // One curve for both components: each must find it.
    row("two-component-4pl", 6, kCurve4);
    // Eight parameters: the default 2000 steps end the run short of the
    // minimum, and the three DE levels below the mid concentration do not
    // determine the reported DE component's slope and asymmetry.
    row("two-component-5pl", 8, kCurve5, false, 1e-2, false);
    // Types 9 and 10, whose fits weight by 1/y (see toleranceAndIterations).
    row("robust-4pl", 9, kCurve4);
    row("robust-5pl", 10, kCurve5);
    // With E = 1 the standard formula is the 4PL.
    row("standard-formula-4pl", 14, kCurve4);
    // With e = 0.6 the two formulas differ, so the standards are generated from the standard
    // formula the model uses.
    row("standard-formula-5pl", 15, kCurve5, true);
}

// Noise-free standards from a known curve: the fit must give that curve back.
void tst_Facade::fitRecoversKnownCurve()
{
    QFETCH(int, type);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(double, d);
    QFETCH(double, e);
    QFETCH(bool, standardForm);
    QFETCH(double, tolerance);
    QFETCH(bool, paramsDetermined);

    QuantitativeAnalysis qa;
    // No log: only return values and details are checked.
    QVERIFY(start(qa, {}, false));
    const Curve truth{a, b, c, d, e};
    const Standards s = dilutionSeries(truth, false, standardForm);
    Fit out;
    // The identifier, "known", is also used below to read the parameters back.
    QCOMPARE(fit(qa, QStringLiteral("known"), s, type, 50, out), 0);

    // The outputs are per well in ascending order: 18 wells, with the blank replaced by 0.001 and
    // placed first.
    QCOMPARE(out.sortedConcs.size(), 18);
    QCOMPARE(out.sortedConcs.first(), 0.001);
    QVERIFY(std::is_sorted(out.sortedConcs.cbegin(), out.sortedConcs.cend()));
    QCOMPARE(out.blendedDEPs.size(), 18);
    QCOMPARE(out.backCalcConcs.size(), 18);
    // The per-level statistics have one entry for each of the 9 levels.
    QCOMPARE(out.cvList.size(), 9);
    QCOMPARE(out.recoveryList.size(), 9);
    // The number of curve points requested.
    QCOMPARE(out.curve.size(), 50);
    QVERIFY(out.rSquared > 0.9999);
    // Starts at index 2, so the two blank wells, at 0.001 where the curve is flat, are not
    // compared.
    for (qsizetype i = 2; i < 18; ++i)
        QUORIN_COMPARE_NUM(out.backCalcConcs[i], out.sortedConcs[i], tolerance, 0.0);

    // The details and the parameter list describe the same fitted curve.
    const FittedCurveDetails &details = qa.m_fitDetails;
    // Type 4 is reported for every curve type, the 5PL types included.
    QCOMPARE(details.curveType, 4);
    if (paramsDetermined) {
        // The bottom is allowed four times the tolerance and the slope, mid-point and asymmetry
        // twice, since they are less well determined than the top.
        QUORIN_COMPARE_NUM(details.bottom, a, 4 * tolerance, 0.0);
        QUORIN_COMPARE_NUM(details.top, d, tolerance, 0.0);
        QUORIN_COMPARE_NUM(details.ic50, c, 2 * tolerance, 0.0);
        QUORIN_COMPARE_NUM(details.hillSlope, b, 2 * tolerance, 0.0);
        QUORIN_COMPARE_NUM(details.asymmetry, e, 2 * tolerance, 0.0);
    }
    // The details copy the fit's own statistics exactly.
    QCOMPARE(details.rSquared, out.rSquared);
    QCOMPARE(details.lloq, out.lloq);
    QCOMPARE(details.lod, out.lod);

    int count = 0;
    QList<QList<double>> params;
    // Returns the number of parameter sets and the sets themselves.
    QCOMPARE(qa.getFittedCurveParameters(QStringLiteral("known"), count, params), 0);
    QCOMPARE(count, 1);
    QCOMPARE(params.size(), 1);
    // The layout is a leading 0, then top, bottom, ic50, slope and asymmetry.
    QCOMPARE(params[0], (QList<double>{0, details.top, details.bottom, details.ic50, details.hillSlope,
                                       details.asymmetry}));
}

// Refitting one identifier replaces only that identifier's model.
void tst_Facade::fitKeepsOneModelPerIdentifier()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("a"), dilutionSeries(kCurve4, true), SC_Uni4PL, 5, out), 0);
    QCOMPARE(fit(qa, QStringLiteral("b"), dilutionSeries(kCurve4, true), SC_Uni4PL, 5, out), 0);
    // Kept as an address for comparison only; the object may be gone after the refit.
    CurveFit *firstA = qa.m_curveFits.value(QStringLiteral("a"));
    CurveFit *b = qa.m_curveFits.value(QStringLiteral("b"));

    // A 5PL refit of "a" brings a new model, while "b" keeps its own.
    QCOMPARE(fit(qa, QStringLiteral("a"), dilutionSeries(kCurve5, true), SC_Uni5PL, 5, out), 0);
    QCOMPARE(qa.m_curveFits.size(), 2);
    QVERIFY(qa.m_curveFits.value(QStringLiteral("a")) != firstA);
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("b")), b);
    // Identifiers are case-sensitive.
    QCOMPARE(fit(qa, QStringLiteral("A"), dilutionSeries(kCurve4, true), SC_Uni4PL, 5, out), 0);
    // "A" is a third entry beside "a" and "b".
    QCOMPARE(qa.m_curveFits.size(), 3);

    // cleanUp empties the table, after which "a" is unknown.
    qa.cleanUp();
    QVERIFY(qa.m_curveFits.isEmpty());
    QList<double> responses;
    // An unknown identifier gives -2, the same code unknownIdentifiers checks.
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("a"), {1.0}, responses), -2);
}

// Each row gives the inputs of a refused fit, its status and the log line it must write.
void tst_Facade::fitRefusals_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("eps");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("reps");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("deOnly");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const Standards s = fourLevels();
    const QList<unsigned char> reps = s.reps;
    // Completed with the type number; the same line is written for every refusal that returns -1.
    const QString blendFailure = QStringLiteral("[Fatal] Fail to calulate blended DEPs from DEs and EPs for scID=kept and scType=");
    // Unsupported types return -2 after blending, so that row's log also has the blending line
    // before the refusal.
    for (int type : {0, 1, 7, 11, 12, 13, 16, 17, 18, 19, 20}) {
        QTest::addRow("type-%d", type) << s.responses << s.responses << s.concs << reps << type << false << -2
                                       << QStringLiteral("[Fatal] Not supported standard curve type: %1 for scID=kept").arg(type);
    }
    // No standards at all are refused at the blend stage.
    QTest::newRow("no-standards") << QList<double>{} << QList<double>{} << QList<double>{}
                                  << QList<unsigned char>{} << 4 << false << -1 << blendFailure + "4";
    // One EP fewer than DEs.
    QTest::newRow("short-ep-list") << s.responses << s.responses.mid(1) << s.concs << reps << 4 << false << -1
                                   << blendFailure + "4";
    // One DE fewer than EPs, with the 5PL type this time.
    QTest::newRow("short-de-list") << s.responses.mid(1) << s.responses << s.concs << reps << 5 << false << -1
                                   << blendFailure + "5";
    // The counts add up to 8 but one level has 0 replicates.
    QTest::newRow("zero-count") << s.responses << s.responses << s.concs << QList<unsigned char>{2, 2, 0, 2, 2}
                                << 4 << false << -1 << blendFailure + "4";
    // Counts adding up to 6 for 8 wells.
    QTest::newRow("counts-short") << s.responses << s.responses << s.concs << QList<unsigned char>{2, 2, 2}
                                  << 4 << false << -1 << blendFailure + "4";
    // Counts adding up to 9 for 8 wells.
    QTest::newRow("counts-long") << s.responses << s.responses << s.concs << QList<unsigned char>{2, 2, 2, 3}
                                 << 4 << false << -1 << blendFailure + "4";
    // Under the DE-only blend the sampling threshold is 0.001, the value
    // that replaces a blank: all-blank standards leave nothing to sample.
    QTest::newRow("all-blank-de-only") << s.responses << s.responses << QList<double>(8, 0.0) << reps << 4 << true
                                       << -1 << blendFailure + "4";
    // With every concentration negative nothing is left to blend.
    QTest::newRow("all-negative-concentrations") << s.responses << s.responses << QList<double>(8, -1.0) << reps
                                                 << 4 << false << -1 << blendFailure + "4";
    // Refused before the type is examined.
    QTest::newRow("no-standards-type-16") << QList<double>{} << QList<double>{} << QList<double>{}
                                          << QList<unsigned char>{} << 16 << false << -1 << blendFailure + "16";
}

// Failures that create no model keep the curve under the identifier, the
// details of the last fit and every output a refused fit leaves untouched.
void tst_Facade::fitRefusals()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, eps);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, reps);
    QFETCH(int, type);
    QFETCH(bool, deOnly);
    QFETCH(int, status);
    QFETCH(QString, message);

    QuantitativeAnalysis qa;
    QVariantMap changes;
    // Switches to the DE-only blend that the all-blank row needs.
    if (deOnly)
        changes.insert(QStringLiteral("More Analysis Controls/FixedDeEpBlend"), 1);
    QVERIFY(start(qa, changes, true));
    Fit before;
    // A good fit with 20 curve points gives the state that must survive.
    QCOMPARE(fit(qa, QStringLiteral("kept"), fourLevels(), SC_Uni4PL, 20, before), 0);
    CurveFit *kept = qa.m_curveFits.value(QStringLiteral("kept"));
    const FittedCurveDetails details = qa.m_fitDetails;
    QList<double> keptCurve;
    // Three responses from the kept model, compared after the refusal.
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("kept"), {0.5, 5, 50}, keptCurve), 0);

    // Only log text written after this point is searched.
    const qsizetype logStart = logText().size();
    Fit out;
    // Pre-filled outputs must come back unchanged.
    out.curve = {QPointF(7, 7), QPointF(8, 8)};
    out.backCalcConcs = {9};
    out.cvList = {1, 2};
    out.sortedConcs = {3};
    // Called directly, since the DE and EP lists can differ here.
    out.status = qa.fitStandardCurve(QStringLiteral("kept"), responses, eps, concs, reps, static_cast<SCTypes>(type),
                                     20, out.sortedDEs, out.sortedEPs, out.sortedConcs, out.blendedDEPs,
                                     out.backCalcConcs, out.curve, out.rSquared, out.lloq, out.slope, out.lod,
                                     out.cvList, out.recoveryList);
    QCOMPARE(out.status, status);

    const QString log = logText().mid(logStart);
    QVERIFY2(log.contains(message + QLatin1Char('\n')), qPrintable(log));
    // The blending line appears only when the refusal comes after blending, as for unsupported
    // types, and then before the refusal message.
    const qsizetype blending = log.indexOf(QStringLiteral("[Info] Blending scID=kept and scType="));
    if (status == -2)
        QVERIFY(blending >= 0 && blending < log.indexOf(message));
    else
        QCOMPARE(blending, -1);

    // No model was added and "kept" is the same object.
    QCOMPARE(qa.m_curveFits.size(), 1);
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("kept")), kept);
    // The details of the earlier fit stand.
    QVERIFY(sameDetails(qa.m_fitDetails, details));
    QList<double> curveNow;
    // The kept model gives the same responses as before.
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("kept"), {0.5, 5, 50}, curveNow), 0);
    QCOMPARE(curveNow, keptCurve);

    // The slope is written, set to 0, even by a refused fit.
    QCOMPARE(out.slope, 0.0);
    // The curve, back-calculated concentrations and scalar results keep their pre-filled or
    // sentinel values.
    QCOMPARE(out.curve, (QList<QPointF>{QPointF(7, 7), QPointF(8, 8)}));
    QCOMPARE(out.backCalcConcs, QList<double>{9});
    QCOMPARE(out.rSquared, 77.0);
    QCOMPARE(out.lloq, 77.0);
    QCOMPARE(out.lod, 77.0);
    // The per-level statistics are emptied.
    QVERIFY(out.cvList.isEmpty());
    QVERIFY(out.recoveryList.isEmpty());
    // Only the empty-input rows check that sortedConcs is emptied too.
    if (responses.isEmpty())
        QVERIFY(out.sortedConcs.isEmpty());
}

// Each row gives the expected middle of the "[Info] Blending" line, with %EP1, %EP3 and %DEMAX
// filled in by blendChoice.
void tst_Facade::blendChoice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("switchKey");
    QTest::addColumn<bool>("dropConfig");
    QTest::addColumn<QString>("blendLine");

    // EP/DE ratios are lowest at the lowest non-blank level and, among the
    // levels the DEP blend searches (3 to 7 of 9), at level 3.
    const QString tail = QStringLiteral(" sortCs[0]=0.001 sortCs[end]=1000 firstNonblankConc=");
    // The default blend picks level 1 (0.457247 = 1000 / 2187), ratio 0.5, with that level's mean
    // EP as mDEP.
    QTest::newRow("strict") << 4 << QString() << false
                            << QStringLiteral("scType=4 mConc=0.457247 mRatio=0.5 mDEP=") + "%EP1" + tail + "-1";
    // The DE-only switch uses the top concentration, ratio 1 and the largest DE, and reports
    // 0.457247 as the first non-blank concentration.
    QTest::newRow("fixed-de-ep-blend") << 5 << QStringLiteral("More Analysis Controls/FixedDeEpBlend") << false
                                       << QStringLiteral("scType=5 mConc=1000 mRatio=1 mDEP=%DEMAX") + tail + "0.457247";
    // The signal-detection switch gives the same line as the DE-only switch.
    QTest::newRow("nivo-signal-detection") << 4 << QStringLiteral("Analysis Parameters/NivoSignalDetection") << false
                                           << QStringLiteral("scType=4 mConc=1000 mRatio=1 mDEP=%DEMAX") + tail + "0.457247";
    // The two-component type ignores the switch and searches levels 3 and up: level 3 (4.11523 =
    // 1000 / 243) with ratio 0.6.
    QTest::newRow("two-component-ignores-switch")
        << 6 << QStringLiteral("More Analysis Controls/FixedDeEpBlend") << false
        << QStringLiteral("scType=6 mConc=4.11523 mRatio=0.6 mDEP=") + "%EP3" + tail + "-1";
    // Without configuration the switch is never read, so the default blend applies.
    QTest::newRow("no-configuration") << 4 << QStringLiteral("More Analysis Controls/FixedDeEpBlend") << true
                                      << QStringLiteral("scType=4 mConc=0.457247 mRatio=0.5 mDEP=") + "%EP1" + tail + "-1";
}

// Builds EP lists with known EP/DE ratios per level and checks which level the blend picks.
void tst_Facade::blendChoice()
{
    QFETCH(int, type);
    QFETCH(QString, switchKey);
    QFETCH(bool, dropConfig);
    QFETCH(QString, blendLine);

    QuantitativeAnalysis qa;
    QVariantMap changes;
    if (!switchKey.isEmpty())
        changes.insert(switchKey, 1);
    QVERIFY(start(qa, changes, true));
    // Dropped after a successful initialize, so the fit runs with no configuration.
    if (dropConfig)
        AlgConfig::CleanAlgConfigObj();

    // Ratios by level, lowest concentration first: blank 0.9, then 0.5, 0.8,
    // 0.6, 0.7, ... (level 1 lowest overall, level 3 lowest from 3 up).
    Standards s = dilutionSeries(kCurve4, true);
    // Indexed by level, blank first. Well i, highest concentration first, belongs to level 8 - i /
    // 2: wells 0 and 1 get 0.95, wells 14 and 15 (level 1) get 0.5, wells 16 and 17 (the blank)
    // get 0.9.
    const QList<double> ratioByLevel{0.9, 0.5, 0.8, 0.6, 0.7, 0.75, 0.8, 0.85, 0.95};
    QList<double> eps;
    for (qsizetype i = 0; i < s.responses.size(); ++i)
        eps << s.responses[i] * ratioByLevel[8 - i / 2];
    // The largest DE, which the DE-only line reports as mDEP.
    double deMax = 0;
    for (double de : s.responses)
        deMax = std::max(deMax, de);
    // Mean EP of the two wells of a level: level 1 reads wells 14 and 15, level 3 reads wells 10
    // and 11.
    auto epMean = [&](int level) {
        const qsizetype i = 2 * (8 - level);
        return (eps[i] + eps[i + 1]) / 2;
    };
    // Formatted with num so the text matches the log's six digits.
    blendLine.replace(QStringLiteral("%EP1"), num(epMean(1)))
        .replace(QStringLiteral("%EP3"), num(epMean(3)))
        .replace(QStringLiteral("%DEMAX"), num(deMax));

    Fit out;
    // The status is not checked; only the blending line matters here.
    qa.fitStandardCurve(QStringLiteral("blend"), s.responses, eps, s.concs, s.reps, static_cast<SCTypes>(type), 5,
                        out.sortedDEs, out.sortedEPs, out.sortedConcs, out.blendedDEPs, out.backCalcConcs, out.curve,
                        out.rSquared, out.lloq, out.slope, out.lod, out.cvList, out.recoveryList);
    // The line has to appear in full, identifier included.
    const QString expected = QStringLiteral("[Info] Blending scID=blend and ") + blendLine + QLatin1Char('\n');
    QVERIFY2(logText().contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + logText()));
}

// Reading across rows: a configured tolerance above 1e-5 is lowered to 1e-5 and smaller ones are
// kept; iterations below 2000 are raised to 2000 and more are kept; without configuration 2000 and
// 1e-5 are used.
void tst_Facade::toleranceAndIterations_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("maxTol"); // NaN: no configuration at fit time
    QTest::addColumn<int>("maxIters");
    QTest::addColumn<QString>("modelLine"); // start of the model's first line | its end
    QTest::addColumn<int>("weightMode");

    // Builds "<model>::FitLogisticCurves <rest>", the start of the model's first log line.
    auto first = [](const char *model, const char *rest) {
        return QString::fromLatin1(model) + QStringLiteral("::FitLogisticCurves ") + QString::fromLatin1(rest);
    };
    const QString uni4 = first("CurveFitUni4PL", "initial values: ");
    const QString uni5 = first("CurveFitUni5PL", "initial values: ");
    // Type 5 divides the tolerance by 100: 1e-3 is lowered to 1e-5, giving 1e-7.
    QTest::newRow("5pl-1e-3") << 5 << 1e-3 << 2000 << uni5 + "|maxIters=2000 maxTol=1e-07" << 2;
    QTest::newRow("4pl-1e-3") << 4 << 1e-3 << 2000 << uni4 + "|maxIters=2000 maxTol=1e-05" << 2;
    QTest::newRow("4pl-1e-8") << 4 << 1e-8 << 2000 << uni4 + "|maxIters=2000 maxTol=1e-08" << 2;
    // 1e-8 is kept, then divided: 1e-10.
    QTest::newRow("5pl-1e-8") << 5 << 1e-8 << 2000 << uni5 + "|maxIters=2000 maxTol=1e-10" << 2;
    // 500 iterations are raised to 2000.
    QTest::newRow("iterations-raised") << 4 << 1e-5 << 500 << uni4 + "|maxIters=2000 maxTol=1e-05" << 2;
    QTest::newRow("iterations-kept") << 5 << 1e-5 << 5000 << uni5 + "|maxIters=5000 maxTol=1e-07" << 2;
    QTest::newRow("no-configuration-4pl") << 4 << kNaN << 5000 << uni4 + "|maxIters=2000 maxTol=1e-05" << 2;
    QTest::newRow("no-configuration-5pl") << 5 << kNaN << 5000 << uni5 + "|maxIters=2000 maxTol=1e-07" << 2;
    // Only 5, 10 and 15 divide the tolerance; only the robust types weight by 1/y.
    QTest::newRow("two-component-4pl") << 6 << 1e-3 << 2000
                                       << first("CurveFit4PL", "initial values: ") + "|maxIters=2000 maxTol=1e-05" << 2;
    // The two-component 5PL has its own model and first-line wording, and its tolerance is not
    // divided.
    QTest::newRow("two-component-5pl") << 8 << 1e-3 << 2000
                                       << first("CurveFit5PL", "fitted initials: ") + "|maxIters=2000 maxTol=1e-05" << 2;
    // The robust types use weight mode 1; all others use 2.
    QTest::newRow("robust-4pl") << 9 << 1e-3 << 2000
                                << first("CurveFitRobust4PL", "initial values: ") + "|maxIters=2000 maxTol=1e-05" << 1;
    QTest::newRow("robust-5pl") << 10 << 1e-3 << 3000
                                << first("CurveFitRobust5PL", "initial values: ") + "|maxIters=3000 maxTol=1e-07" << 1;
    // Both standard-formula types use the same model class; only type 15 divides the tolerance.
    QTest::newRow("standard-formula-4pl")
        << 14 << 1e-3 << 2000 << first("CurveFit5PLStdFormula", "initial values: ") + "|maxIters=2000 maxTol=1e-05" << 2;
    QTest::newRow("standard-formula-5pl")
        << 15 << 1e-3 << 2000 << first("CurveFit5PLStdFormula", "initial values: ") + "|maxIters=2000 maxTol=1e-07" << 2;
    QTest::newRow("no-configuration-robust-5pl")
        << 10 << kNaN << 2000 << first("CurveFitRobust5PL", "initial values: ") + "|maxIters=2000 maxTol=1e-07" << 1;
}

// Fits with the given limits and reads the model's first log line to see the limits it actually
// used.
void tst_Facade::toleranceAndIterations()
{
    QFETCH(int, type);
    QFETCH(double, maxTol);
    QFETCH(int, maxIters);
    QFETCH(QString, modelLine);
    QFETCH(int, weightMode);

    QuantitativeAnalysis qa;
    // The configuration needs some tolerance to load, so the no-configuration rows write 1e-3 and
    // drop it afterwards.
    QVERIFY(start(qa,
                  {{QStringLiteral("CurveFitting Parameters/CurveFittingMaxTol"), std::isnan(maxTol) ? 1e-3 : maxTol},
                   {QStringLiteral("CurveFitting Parameters/CurveFittingMaxIters"), maxIters}},
                  true));
    if (std::isnan(maxTol))
        AlgConfig::CleanAlgConfigObj();
    Fit out;
    // Noisy 5PL standards for every type; only the log line and weight mode are checked, not the
    // fit.
    QCOMPARE(fit(qa, QStringLiteral("tol"), dilutionSeries(kCurve5, true), type, 5, out), 0);

    // The model's first line starts with its name and ends with the limits.
    const QStringList parts = modelLine.split(QLatin1Char('|'));
    const QString log = logText();
    // The first line that starts with the model's name.
    const qsizetype at = log.indexOf(parts[0]);
    QVERIFY2(at >= 0, qPrintable(log));
    // Cut at the next newline to give the whole line.
    const QString line = log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
    // The limits close the line, after a space.
    QVERIFY2(line.endsWith(QLatin1Char(' ') + parts[1]), qPrintable(line));
    // A class-wide setting the fit leaves behind.
    QCOMPARE(int(CurveFit::g_weightMode), weightMode);
}

// Rows vary the curve type, the point count and how many stale points the output list holds
// beforehand.
void tst_Facade::curvePoints_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("deOnly");
    QTest::addColumn<int>("numPoints");
    QTest::addColumn<int>("prefilled");
    QTest::addColumn<double>("lo");

    // Standards at 0, 1, 10 and 100: the blank becomes 0.001.
    for (int n : {0, 1, 10, 50, 100}) {
        // Three or 120 stale points: the output must be replaced, not appended to, whether shorter
        // or longer.
        QTest::addRow("log-%d", n) << 4 << false << n << 3 << 0.001;
        QTest::addRow("log-%d-prefilled-long", n) << 5 << false << n << 120 << 0.001;
        // Type 2 is the straight line, with a linear instead of a logarithmic grid.
        QTest::addRow("linear-%d", n) << 2 << false << n << 3 << 0.001;
    }
    // DE-only: the first non-blank concentration is 1, the threshold 0.001,
    // so the replaced blank is skipped.
    QTest::newRow("de-only-threshold") << 4 << true << 50 << 0 << 1.0;
}

// Rebuilds the expected grid of curve points and checks each against the library's output and the
// model's own evaluation.
void tst_Facade::curvePoints()
{
    QFETCH(int, type);
    QFETCH(bool, deOnly);
    QFETCH(int, numPoints);
    QFETCH(int, prefilled);
    QFETCH(double, lo);

    QuantitativeAnalysis qa;
    QVariantMap changes;
    if (deOnly)
        changes.insert(QStringLiteral("More Analysis Controls/FixedDeEpBlend"), 1);
    QVERIFY(start(qa, changes, false));
    Fit out;
    // Stale points at (-3, -3).
    out.curve = QList<QPointF>(prefilled, QPointF(-3, -3));
    QCOMPARE(fit(qa, QStringLiteral("points"), fourLevels(), type, numPoints, out), 0);

    // The size always equals the points requested, including 0.
    QCOMPARE(out.curve.size(), qsizetype(numPoints));
    if (numPoints == 0)
        return;
    // The highest standard in fourLevels.
    const double hi = 100;
    const bool linear = type == SC_Linear;
    QList<double> expected;
    QList<double> xs;
    for (int i = 0; i < numPoints; ++i) {
        double x;
        if (linear) {
            // Even steps from lo to 1.15 times the highest standard; with 3 points and lo = 1
            // these are 1, 58 and 115.
            x = lo + i * (1.15 * hi - lo) / (numPoints - 1);
        } else {
            // Whole decades around the standards: lo = 0.001 gives -3 and hi = 100 gives 2, so 50
            // points step 5 / 49 of a decade.
            const double a = std::floor(std::log10(lo));
            const double b = std::ceil(std::log10(hi));
            x = std::pow(10.0, a + i * (b - a) / (numPoints - 1));
        }
        // The first point is pulled to three quarters of its x, for example 0.001 becomes 0.00075.
        xs << (i == 0 ? 0.75 * x : x);
    }
    // The model evaluated at the same xs gives the expected responses.
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("points"), xs, expected), 0);
    for (int i = 0; i < numPoints; ++i) {
        QUORIN_COMPARE_NUM(out.curve[i].x(), xs[i], 1e-12, 0.0);
        QUORIN_COMPARE_NUM(out.curve[i].y(), expected[i], 1e-12, 0.0);
    }
    // With one point the step is 0 / 0, so the x is NaN in the expectation and in the output
    // alike.
    if (numPoints == 1)
        QVERIFY(std::isnan(out.curve[0].x()));
}

// The record stays the caller's: a change applies to the next fit.
void tst_Facade::lodFollowsCallerRecord()
{
    // The DE-only blend is on, so the responses are used as given.
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {{QStringLiteral("More Analysis Controls/FixedDeEpBlend"), 1}}, false));
    const Standards s = dilutionSeries(kCurve4, true);

    // LOD from first principles: line through the lowest three levels (blank
    // at 0.001), blank mean plus k standard deviations.
    QList<double> x, y;
    // Wells 17 down to 12: the blank, 0.457 and 1.372, in ascending order.
    for (qsizetype i = 17; i >= 12; --i) {
        x << (s.concs[i] == 0 ? 0.001 : s.concs[i]);
        y << s.responses[i];
    }
    // Wells 17 and 16 are the blank replicates.
    const double meanBlank = (y[0] + y[1]) / 2;
    // The sample standard deviation of two values is their difference over the square root of 2.
    const double sdBlank = std::fabs(y[0] - y[1]) / std::sqrt(2.0);
    const TestSupport::Line line = TestSupport::leastSquaresLine(x, y);
    const double intercept = line.intercept;
    const double slope = line.slope;
    // The blank mean plus k deviations, read back through the line; 1e-7 is added to the slope as
    // the library does.
    auto expectedLod = [&](double k) { return (meanBlank + k * sdBlank - intercept) / (1e-7 + slope); };
    // MDC: the curve's inverse at the blank mean plus k standard deviations.
    auto expectedMdc = [&](FittedCurveDetails const &d, double k) {
        const double r = meanBlank + k * sdBlank;
        // The 4PL solved for x at that response; asymmetry plays no part.
        return d.ic50 * std::pow((d.top - d.bottom) / (r - d.bottom + 1e-10) - 1, -1 / d.hillSlope) - 1e-10;
    };

    Fit first;
    // The default coefficients give k = 2.5 for both LOD and MDC.
    QCOMPARE(fit(qa, QStringLiteral("lod"), s, SC_Uni4PL, 5, first), 0);
    QVERIFY(first.lod > 0);
    QUORIN_COMPARE_NUM(first.lod, expectedLod(2.5), 1e-9, 0.0);
    QUORIN_COMPARE_NUM(qa.m_fitDetails.mdc, expectedMdc(qa.m_fitDetails, 2.5), 1e-9, 0.0);

    // A response just above the blank: below the LOD and, with no LLOQ or a
    // higher one, below the LLOQ too; the LOD flag wins.
    QList<double> blended, xCEs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // Half a deviation above the blank lies under the LOD at k = 2.5.
    const double nearBlank = meanBlank + 0.5 * sdBlank;
    // Expected concentration -1: none is known for this sample.
    QCOMPARE(qa.estimateConcentration(QStringLiteral("lod"), {nearBlank}, {nearBlank}, {-1}, 0.05, blended, xCEs,
                                      intervals, fc, bc),
             0);
    QVERIFY(xCEs.value(0) < first.lod);
    QVERIFY(first.lloq < 0 || xCEs.value(0) < first.lloq);
    QCOMPARE(fc, QList<FittedConcFlag>{FCF_BelowLOD});

    // Changed in the caller's record after initialize; the facade reads the record again on the
    // next fit.
    m_params.lodCoefficient = 6;
    m_params.mddCoefficient = 4;
    m_params.reserved = 12345;
    Fit second;
    // The same identifier is fitted again, replacing the model.
    QCOMPARE(fit(qa, QStringLiteral("lod"), s, SC_Uni4PL, 5, second), 0);
    QUORIN_COMPARE_NUM(second.lod, expectedLod(6), 1e-9, 0.0);
    // A larger k and a positive slope move the LOD up.
    QVERIFY(second.lod > first.lod);
    QCOMPARE(qa.m_fitDetails.lod, second.lod);
    QUORIN_COMPARE_NUM(qa.m_fitDetails.mdc, expectedMdc(qa.m_fitDetails, 4), 1e-9, 0.0);
    // The first field is not read: the curve itself is the same.
    QCOMPARE(second.rSquared, first.rSquared);
    QCOMPARE(second.backCalcConcs, first.backCalcConcs);
}

// Standards on a line y = 5 + 20x: the line itself, reported as top = slope
// and bottom = intercept, inverted without bounds.
void tst_Facade::fitStraightLine()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    Standards s;
    // Five levels in duplicate with no blank, so the lowest standard is 1.
    for (double x : {100.0, 30.0, 10.0, 3.0, 1.0}) {
        s.responses << 5 + 20 * x << 5 + 20 * x;
        s.concs << x << x;
        s.reps << 2;
    }
    Fit out;
    // Three curve points: 1, 58 and 115.
    QCOMPARE(fit(qa, QStringLiteral("line"), s, SC_Linear, 3, out), 0);
    QUORIN_COMPARE_NUM(qa.m_fitDetails.top, 20.0, 1e-9, 0.0);
    QUORIN_COMPARE_NUM(qa.m_fitDetails.bottom, 5.0, 1e-7, 0.0);
    // The logistic fields stay 0 for a line.
    QCOMPARE(qa.m_fitDetails.ic50, 0.0);
    QCOMPARE(qa.m_fitDetails.hillSlope, 0.0);
    QCOMPARE(qa.m_fitDetails.asymmetry, 0.0);
    // Every well reads back its own concentration.
    for (qsizetype i = 0; i < 10; ++i)
        QUORIN_COMPARE_NUM(out.backCalcConcs[i], out.sortedConcs[i], 1e-8, 0.0);
    QCOMPARE(out.curve.size(), 3);
    // The last point lies at 1.15 times the highest standard: 115, with response 5 + 20 * 115 =
    // 2305.
    QUORIN_COMPARE_NUM(out.curve[2].x(), 115.0, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(out.curve[2].y(), 5 + 20 * 115.0, 1e-9, 0.0);

    QList<double> blended, xCEs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // (40005 - 5) / 20 = 2000, twenty times the top standard: the line is not limited to the
    // standards' range.
    QCOMPARE(qa.estimateConcentration(QStringLiteral("line"), {40005}, {40005}, {-1}, 0.05, blended, xCEs, intervals,
                                      fc, bc),
             0);
    QUORIN_COMPARE_NUM(xCEs.value(0), 2000.0, 1e-8, 0.0);
}

// Two inputs that pass the blend but fail during the fit.
void tst_Facade::failedRefitKeepsCurve_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");

    // Six wells all at 5.0: no spread of concentration to fit.
    QTest::newRow("one-concentration") << QList<double>{10, 11, 20, 21, 30, 31} << QList<double>(6, 5.0);
    // One response is NaN in otherwise usable standards.
    QTest::newRow("not-a-number-response") << QList<double>{10, 11, kNaN, 21, 30, 31}
                                           << QList<double>{30, 30, 20, 20, 10, 10};
}

// A fit that fails after the model was made drops it: the curve kept under
// the identifier and the last fit's details stay in use.
void tst_Facade::failedRefitKeepsCurve()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);

    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, true));
    const Standards good = dilutionSeries(kCurve4, true);
    Fit before;
    QCOMPARE(fit(qa, QStringLiteral("again"), good, SC_Uni4PL, 10, before), 0);
    CurveFit *kept = qa.m_curveFits.value(QStringLiteral("again"));
    const FittedCurveDetails details = qa.m_fitDetails;
    const QList<double> probe{0.5, 5, 50, 500};
    QList<double> keptResponses;
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("again"), probe, keptResponses), 0);
    // Estimates one standard well, well 6 at 37.04 with its known concentration, through whatever
    // model "again" holds.
    auto estimate = [&] {
        QList<double> blended, xCEs;
        QList<std::pair<double, double>> intervals;
        QList<FittedConcFlag> fc;
        QList<BackCalcFlag> bc;
        qa.estimateConcentration(QStringLiteral("again"), {good.responses[6]}, {good.responses[6]}, {good.concs[6]},
                                 0.05, blended, xCEs, intervals, fc, bc);
        return xCEs;
    };
    const QList<double> keptEstimate = estimate();
    QCOMPARE(keptEstimate.size(), 1);

    Fit out;
    out.curve = {QPointF(7, 7)};
    out.backCalcConcs = {9};
    // Three counts for six wells, fitted as a straight line.
    out.status = qa.fitStandardCurve(QStringLiteral("again"), responses, responses, concs, {2, 2, 2}, SC_Linear, 10,
                                     out.sortedDEs, out.sortedEPs, out.sortedConcs, out.blendedDEPs,
                                     out.backCalcConcs, out.curve, out.rSquared, out.lloq, out.slope, out.lod,
                                     out.cvList, out.recoveryList);
    // -1, and the log names the model fit rather than the blend.
    QCOMPARE(out.status, -1);
    QVERIFY(logText().contains(QStringLiteral("[Fatal] Fail to fit the model for scType: 2 for scID=again\n")));
    // As in refused fits, the slope is zeroed while the other outputs keep their values.
    QCOMPARE(out.slope, 0.0);
    QCOMPARE(out.curve, QList<QPointF>{QPointF(7, 7)});
    QCOMPARE(out.backCalcConcs, QList<double>{9});
    QCOMPARE(out.lod, 77.0);
    QCOMPARE(out.rSquared, 77.0);

    // The failed model is not stored; the old one stays under the identifier.
    QCOMPARE(qa.m_curveFits.size(), 1);
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("again")), kept);
    QVERIFY(sameDetails(qa.m_fitDetails, details));
    QList<double> responsesNow;
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("again"), probe, responsesNow), 0);
    QCOMPARE(responsesNow, keptResponses);
    // Estimates are unchanged, so the old model and details are both in use.
    QCOMPARE(estimate(), keptEstimate);
}

// The DE component serves concentrations below the model's own mid
// concentration, whatever another fit left in the class-wide data.
void tst_Facade::twoComponentSplitsAtOwnMidConcentration()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    // A steeper DE curve: the two components differ.
    const Curve de{40, 2.2, 20, 25000, 1};
    Standards s = dilutionSeries(kCurve4, true);
    QList<double> des;
    for (qsizetype i = 0; i < s.concs.size(); ++i)
        des << logistic(de, s.concs[i] == 0 ? 0.001 : s.concs[i]) * noise(i + 5);
    Fit out;
    // DEs and EPs differ here, so the call is made directly instead of through fit().
    QCOMPARE(qa.fitStandardCurve(QStringLiteral("two"), des, s.responses, s.concs, s.reps, SC_TwoComponent4PL, 5,
                                 out.sortedDEs, out.sortedEPs, out.sortedConcs, out.blendedDEPs, out.backCalcConcs,
                                 out.curve, out.rSquared, out.lloq, out.slope, out.lod, out.cvList, out.recoveryList),
             0);
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    // Reads the model's own mid concentration.
    qa.m_curveFits.value(QStringLiteral("two"))->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    // Must exceed 1 for the probe points to span both components.
    QVERIFY(mConc > 1);

    // Points on both sides of mConc, including the largest double below it, so that entries 3 and
    // 4 land in different components.
    const QList<double> probe{0.01, 0.3 * mConc, 0.9 * mConc, std::nextafter(mConc, 0.0), mConc, 3 * mConc, 300};
    QList<double> first;
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("two"), probe, first), 0);
    // The split shows: the components meet at the mid concentration with a step.
    QVERIFY2(std::fabs(first[3] - first[4]) > 1e-3 * first[4],
             qPrintable(QStringLiteral("%1 vs %2").arg(first[3]).arg(first[4])));

    // A 4PL fit leaves its own, lower mid concentration class-wide.
    Fit other;
    // A plain 4PL fit sets the class-wide CurveFit::g_mConc to its own value, well below the probe
    // points.
    QCOMPARE(fit(qa, QStringLiteral("other"), dilutionSeries(kCurve4, false), SC_Uni4PL, 5, other), 0);
    QVERIFY(CurveFit::g_mConc < 0.01);
    QList<double> second;
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("two"), probe, second), 0);
    // Identical results: the two-component model splits at its own stored mid concentration, not
    // at the class-wide value.
    QCOMPARE(second, first);
}

// One response per call, as the program's adapter asks.
void tst_Facade::lloqOfPlateauStandards_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("4PL") << 4;
    QTest::newRow("5PL") << 5;
}

// The benchmark standards (bench/data/standards.json) have their three top
// levels on the plateau: responses of 26000-31750 against a fitted top of
// 32000-32360, where the curve's inverse turns a few percent of noise into
// tens of percent of concentration. The reference (make_lloq_reference.py)
// applies the LLOQ rule independently from SciPy's optimum:
// - with the plain inverse the top level itself fails (CV 49 % / 78 %), so
//   the top-down search finds no LLOQ at all;
// - with the library's top-region rule the top level takes the straight line
//   through the three highest levels (recovery nearer 100 %) and passes,
//   while 3333 fails (CV 24-29 %, recovery 128-142 %), so the LLOQ is the
//   top level, 10000.
// That is the rule applied to saturated standards, not a fault of the fit:
// the levels from 370 down all pass and would give an LLOQ of 4.57 had the
// upper levels not been saturated.
void tst_Facade::lloqOfPlateauStandards()
{
    // Reference standards and expected statistics come from a JSON fixture.
    QFETCH(int, type);
    const QJsonObject reference = TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/facade/lloq_standards.json")));
    QVERIFY(!reference.isEmpty());
    const QJsonObject standards = reference.value(QStringLiteral("standards")).toObject();
    Standards s;
    for (QJsonValue const &v : standards.value(QStringLiteral("responses")).toArray())
        s.responses << v.toDouble();
    for (QJsonValue const &v : standards.value(QStringLiteral("concentrations")).toArray())
        s.concs << v.toDouble();
    for (QJsonValue const &v : standards.value(QStringLiteral("replicates")).toArray())
        s.reps << static_cast<unsigned char>(v.toInt());
    // Expected results are keyed by the curve type as a string.
    const QJsonObject expected = reference.value(QStringLiteral("fits")).toObject().value(QString::number(type)).toObject();
    const QJsonObject topRegion = expected.value(QStringLiteral("topRegion")).toObject();
    const QJsonObject plain = expected.value(QStringLiteral("plain")).toObject();
    const double cvLimit = reference.value(QStringLiteral("limits")).toObject().value(QStringLiteral("cv")).toDouble();
    const double bias = reference.value(QStringLiteral("limits")).toObject().value(QStringLiteral("recoveryBias")).toDouble();
    // The facade's default limits equal the reference's, so both apply the same pass rule.
    QCOMPARE(m_params.lloqCvLimit, static_cast<int>(cvLimit));
    QCOMPARE(m_params.lloqRecoveryBias, static_cast<int>(bias));

    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    Fit out;
    // 50 points, as in fitRecoversKnownCurve.
    QCOMPARE(fit(qa, QStringLiteral("plateau"), s, type, 50, out), 0);

    // The fit is at SciPy's optimum (objective from the standard error, 18
    // standards), so the LLOQ below comes from the same curve.
    const double parameters = type == 5 ? 5 : 4;
    // Squared standard error times the degrees of freedom gives back the residual sum of squares,
    // which is compared with the reference optimum.
    const double objective = qa.m_fitDetails.fitStdError * qa.m_fitDetails.fitStdError * (s.responses.size() - parameters);
    QUORIN_COMPARE_NUM(objective, expected.value(QStringLiteral("objective")).toDouble(), 1e-4, 0.0);

    // The plain inverse fails the top level: no LLOQ.
    auto passes = [&](double cv, double recovery) {
        return cv <= cvLimit && recovery >= 100 - bias && recovery <= 100 + bias;
    };
    const QJsonArray plainCv = plain.value(QStringLiteral("cv")).toArray();
    const QJsonArray plainRecovery = plain.value(QStringLiteral("recovery")).toArray();
    // The top level is the last entry.
    QVERIFY(!passes(plainCv.last().toDouble(), plainRecovery.last().toDouble()));
    QCOMPARE(plain.value(QStringLiteral("lloq")).toDouble(), -1.0);

    // The top-region rule: the same per-level statistics and the same LLOQ.
    const QJsonArray cv = topRegion.value(QStringLiteral("cv")).toArray();
    const QJsonArray recovery = topRegion.value(QStringLiteral("recovery")).toArray();
    QCOMPARE(out.cvList.size(), cv.size());
    QCOMPARE(out.recoveryList.size(), recovery.size());
    const qsizetype levels = cv.size();
    // Level 0 is not compared.
    for (qsizetype k = 1; k < levels; ++k) {
        const double refCv = cv.at(k).toDouble();
        const double refRecovery = recovery.at(k).toDouble();
        // Pass or fail must agree at every compared level, even where the values move.
        QCOMPARE(passes(out.cvList.at(k), out.recoveryList.at(k)), passes(refCv, refRecovery));
        // Below the plateau and at the top level (the straight line) the
        // values themselves agree; the two levels under the top move with
        // the last digits of the fit.
        if (k < levels - 3 || k == levels - 1) {
            QUORIN_COMPARE_NUM(out.cvList.at(k), refCv, 1e-2, 0.05);
            QUORIN_COMPARE_NUM(out.recoveryList.at(k), refRecovery, 1e-3, 0.05);
        }
    }
    // Equal to the reference LLOQ, which is the top standard.
    QCOMPARE(out.lloq, topRegion.value(QStringLiteral("lloq")).toDouble());
    QCOMPARE(out.lloq, 10000.0);
    // No LOD above the LLOQ moved it.
    QVERIFY(out.lod < out.lloq);
}

// Each row names a case in the fixture.
void tst_Facade::noBlankStandards_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("exact"); // noise-free

    // Every case but "noisy" is noise-free.
    for (const char *set : {"analyte-1", "analyte-2", "analyte-3", "analyte-4", "analyte-7", "noisy"})
        QTest::newRow(set) << QString::fromLatin1(set) << (QByteArray(set) != "noisy");
}

// Standards without a blank: the fitted bottom stays above 0.6 times the
// smallest response. The 4PL reaches SciPy's optimum under that bound, and
// samples read back as SciPy's bounded curve reads them. Where the lowest
// level lies above bottom / 0.6 (analytes 1 to 4) that curve misses
// noise-free standards, which SciPy without the bound fits exactly: the
// bound, not the search, sets the miss.
void tst_Facade::noBlankStandards()
{
    QFETCH(QString, set);
    QFETCH(bool, exact);
    const QJsonObject reference =
        TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/facade/no_blank_standards.json")));
    QJsonObject data;
    // Picks the case with the row's name; the last one wins if names repeat.
    for (QJsonValue const &c : reference.value(QStringLiteral("cases")).toArray()) {
        if (c.toObject().value(QStringLiteral("name")).toString() == set)
            data = c.toObject();
    }
    QVERIFY2(!data.isEmpty(), qPrintable(set));
    auto numbers = [&](const char *key) {
        QList<double> values;
        for (QJsonValue const &v : data.value(QLatin1String(key)).toArray())
            values << v.toDouble();
        return values;
    };
    auto parameter = [&](const char *fit, const char *key) {
        return data.value(QLatin1String(fit)).toObject().value(QLatin1String(key)).toDouble();
    };
    Standards s;
    s.responses = numbers("responses");
    s.concs = numbers("concentrations");
    // Counts are stored as numbers in JSON.
    for (double count : numbers("replicates"))
        s.reps << static_cast<unsigned char>(count);

    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    Fit out;
    // A 4PL with 50 points, like the program's call.
    QCOMPARE(fit(qa, QStringLiteral("no-blank"), s, SC_Uni4PL, 50, out), 0);
    const FittedCurveDetails details = qa.m_fitDetails;
    // Fitted parameters within 0.1 percent of the reference bounded fit.
    QUORIN_COMPARE_NUM(details.bottom, parameter("fit", "bottom"), 1e-3, 0.0);
    QUORIN_COMPARE_NUM(details.top, parameter("fit", "top"), 1e-3, 0.0);
    QUORIN_COMPARE_NUM(details.ic50, parameter("fit", "ec50"), 1e-3, 0.0);
    QUORIN_COMPARE_NUM(details.hillSlope, parameter("fit", "slope"), 1e-3, 0.0);
    // (The generated responses differ from ours in the last digits.)
    QVERIFY2(details.bottom >= data.value(QStringLiteral("heldBound")).toDouble() * (1 - 1e-9),
             qPrintable(QString::number(details.bottom, 'g', 17)));
    // The same minimum, from the standard error of 16 standards and 4
    // parameters (noise-free standards the bound does not hold reach 0).
    const double objective = details.fitStdError * details.fitStdError * (s.responses.size() - 4);
    QUORIN_COMPARE_NUM(objective, parameter("fit", "objective"), 1e-4, 1e-12);

    const QList<double> samples = numbers("samples");
    const QList<double> readBack = numbers("readBack");
    const QList<double> generated = numbers("generated");
    QCOMPARE(samples.size(), readBack.size());
    QCOMPARE(samples.size(), generated.size());
    QList<double> blended, concentrations;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // Expected concentration -1 for every sample.
    QCOMPARE(qa.estimateConcentration(QStringLiteral("no-blank"), samples, samples, QList<double>(samples.size(), -1),
                                      0.05, blended, concentrations, intervals, fc, bc),
             0);
    QCOMPARE(concentrations.size(), readBack.size());
    double worst = 0;
    for (qsizetype i = 0; i < readBack.size(); ++i) {
        // Every sample is read by the curve's inverse.
        QCOMPARE(bc.at(i), BCF_CurveInverse);
        QUORIN_COMPARE_NUM(concentrations.at(i), readBack.at(i), 1e-3, 0.0);
        // The largest relative distance from the generating concentrations; it is printed, and
        // checked only for analyte 7.
        worst = std::max(worst, std::fabs(concentrations.at(i) / generated.at(i) - 1));
    }
    if (exact) {
        // Without the bound SciPy gives back the generating curve.
        for (const char *key : {"bottom", "top", "ec50", "slope"})
            QUORIN_COMPARE_NUM(parameter("free", key), parameter("generating", key), 1e-6, 0.0);
        qInfo("%s: read-back up to %.2f %% off the generated concentrations", qPrintable(set), 100 * worst);
        // Analyte 7's lowest level lies within the bound's reach.
        if (set == QLatin1String("analyte-7"))
            QVERIFY2(worst < 1e-4, qPrintable(QString::number(worst)));
    }
}

// Estimates standards one at a time, with and without the expected concentration, as the program
// does.
void tst_Facade::estimateAsTheProgramCalls()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    const Standards s = dilutionSeries(kCurve4, false);
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("program"), s, SC_Uni4PL, 50, out), 0);

    // Indexes 2 to 14 in steps of 2: the first replicate of each level from 333 down to 0.457,
    // leaving out the top level and the blank.
    for (qsizetype i = 2; i < 16; i += 2) {
        // The result must not depend on whether the expected concentration is given.
        for (double expected : {s.concs[i], -1.0}) {
            QList<double> blended, xCEs;
            QList<std::pair<double, double>> intervals;
            QList<FittedConcFlag> fc;
            QList<BackCalcFlag> bc;
            QCOMPARE(qa.estimateConcentration(QStringLiteral("program"), {s.responses[i]}, {s.responses[i]},
                                              {expected}, 0.05, blended, xCEs, intervals, fc, bc),
                     0);
            QCOMPARE(xCEs.size(), 1);
            QUORIN_COMPARE_NUM(xCEs[0], s.concs[i], 5e-3, 0.0);
            QCOMPARE(bc, QList<BackCalcFlag>{BCF_CurveInverse});
            QCOMPARE(fc.size(), 1);
            QCOMPARE(intervals.size(), 1);
            // The interval brackets the estimate.
            QVERIFY(intervals[0].first < xCEs[0] && xCEs[0] < intervals[0].second);
        }
    }
}

// Checks the format of the summary line and how many of them are written for a run of calls.
void tst_Facade::estimateSummaryLines()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, true));
    const Standards s = dilutionSeries(kCurve4, true);
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("sumA"), s, SC_Uni4PL, 5, out), 0);
    QCOMPARE(fit(qa, QStringLiteral("sumB"), s, SC_Uni4PL, 5, out), 0);

    // One response per call; returns the first value of each output.
    auto estimate = [&](QString const &id, double response, double expected) {
        QList<double> blended, xCEs;
        QList<std::pair<double, double>> intervals;
        QList<FittedConcFlag> fc;
        QList<BackCalcFlag> bc;
        qa.estimateConcentration(id, {response}, {response}, {expected}, 0.05, blended, xCEs, intervals, fc, bc);
        return std::make_tuple(blended.value(0), xCEs.value(0), int(fc.value(0)), int(bc.value(0)));
    };
    // Counts the summary lines for one identifier.
    auto lines = [&](QString const &id) {
        return logText().count(QStringLiteral("[Info] estimateConcentration for scID=") + id + QStringLiteral(" top="));
    };

    // A response of 5000 with no expected concentration.
    const auto [blended, xCE, fc, bc] = estimate(QStringLiteral("sumA"), 5000, -1);
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    qa.m_curveFits.value(QStringLiteral("sumA"))->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    // The line lists top and bottom from the model's blend parameters, then the inputs and the
    // results.
    const QString line = QStringLiteral("[Info] estimateConcentration for scID=sumA top=") + num(top)
        + QStringLiteral(" bot=") + num(bottom) + QStringLiteral(" expectedConcs=-1 dePs=5000 blendedDEPs=")
        + num(blended) + QStringLiteral(" xCEs=") + num(xCE) + QStringLiteral(" FCFlags=") + QString::number(fc)
        + QStringLiteral(" BCFlags=") + QString::number(bc) + QLatin1Char('\n');
    QVERIFY2(logText().contains(line), qPrintable(line));

    // Seven calls in all on "sumA", yet only 6 lines: lines stop after six calls in a row on the
    // same identifier.
    for (int i = 1; i < 7; ++i)
        estimate(QStringLiteral("sumA"), 1000 + i, -1);
    QCOMPARE(lines(QStringLiteral("sumA")), 6);

    // Empty lists give no line and leave the count alone.
    QList<double> empty, blendedOut, xCEs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fcs;
    QList<BackCalcFlag> bcs;
    // Empty lists return 0 and write no line.
    QCOMPARE(qa.estimateConcentration(QStringLiteral("sumB"), empty, empty, empty, 0.05, blendedOut, xCEs, intervals,
                                      fcs, bcs),
             0);
    QCOMPARE(lines(QStringLiteral("sumB")), 0);
    // Still 6: the empty call on "sumB" did not restart the count.
    estimate(QStringLiteral("sumA"), 900, -1);
    QCOMPARE(lines(QStringLiteral("sumA")), 6);

    // Another identifier in between starts the count again.
    estimate(QStringLiteral("sumB"), 900, -1);
    QCOMPARE(lines(QStringLiteral("sumB")), 1);
    for (int i = 0; i < 7; ++i)
        estimate(QStringLiteral("sumA"), 800 + i, -1);
    // Seven more calls add 6 lines: 12 in all.
    QCOMPARE(lines(QStringLiteral("sumA")), 12);
}

// Runs the same estimate twice, the second time with a non-empty blended list, and expects the
// same results plus one warning.
void tst_Facade::estimateIgnoresBlendedInput()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, true));
    const Standards s = dilutionSeries(kCurve4, true);
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("blendIn"), s, SC_Uni4PL, 5, out), 0);

    const qsizetype logStart = logText().size();
    // One standard plus responses near the bottom, in the middle and near the top.
    const QList<double> responses{s.responses[3], 20, 24000, 31000};
    const QList<double> expected{s.concs[3], -1, -1, -1};
    // blendedB starts with 3 values; the warning reports that size.
    QList<double> blendedA, xA, blendedB{1, 2, 3}, xB;
    QList<std::pair<double, double>> intA, intB;
    QList<FittedConcFlag> fcA, fcB;
    QList<BackCalcFlag> bcA, bcB;
    QCOMPARE(qa.estimateConcentration(QStringLiteral("blendIn"), responses, responses, expected, 0.05, blendedA, xA,
                                      intA, fcA, bcA),
             0);
    const qsizetype secondStart = logText().size();
    QCOMPARE(qa.estimateConcentration(QStringLiteral("blendIn"), responses, responses, expected, 0.05, blendedB, xB,
                                      intB, fcB, bcB),
             0);
    // The stale values are replaced, not added to.
    QCOMPARE(blendedB, blendedA);
    QCOMPARE(xB, xA);
    QCOMPARE(intB, intA);
    QCOMPARE(fcB, fcA);
    QCOMPARE(bcB, bcA);
    // The same lines as the first call, plus the one Warning.
    const QString first = logText().mid(logStart, secondStart - logStart);
    const QString second = logText().mid(secondStart);
    QCOMPARE(second.count(QStringLiteral("[Warning] Call with non-empty blended sig vector=3 for scID=blendIn\n")), 1);
    QCOMPARE(second.count(QStringLiteral("[Warning]")), first.count(QStringLiteral("[Warning]")) + 1);
    // One extra line in all, the warning.
    QCOMPARE(second.count(QLatin1Char('\n')), first.count(QLatin1Char('\n')) + 1);
}

// Fits two identifiers and checks that estimating with the first brings back its details.
void tst_Facade::estimateRefreshesDetails()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, false));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("four"), dilutionSeries(kCurve4, true), SC_Uni4PL, 5, out), 0);
    const FittedCurveDetails four = qa.m_fitDetails;
    QCOMPARE(fit(qa, QStringLiteral("five"), dilutionSeries(kCurve5, true), SC_Uni5PL, 5, out), 0);
    const FittedCurveDetails five = qa.m_fitDetails;
    QVERIFY(!sameDetails(four, five));
    // Type 4 is reported even for the 5PL.
    QCOMPARE(five.curveType, 4);

    QList<double> blended, xCEs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    QCOMPARE(qa.estimateConcentration(QStringLiteral("four"), {1000}, {1000}, {-1}, 0.05, blended, xCEs, intervals,
                                      fc, bc),
             0);
    // The details are those of "four", not of the last fit.
    QVERIFY(sameDetails(qa.m_fitDetails, four));
}

void tst_Facade::estimateFailure_data()
{
    QTest::addColumn<bool>("withLog");
    QTest::newRow("log") << true;
    QTest::newRow("no-log") << false;
}

// Lists shorter than the responses make the back-calculation fail.
void tst_Facade::estimateFailure()
{
    QFETCH(bool, withLog);
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, withLog));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("fails"), dilutionSeries(kCurve4, true), SC_Uni4PL, 5, out), 0);

    QList<double> blended, xCEs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    TestSupport::StreamCapture err(stderr);
    // The EP list has one entry, the response list two.
    const int status = qa.estimateConcentration(QStringLiteral("fails"), {1000, 2000}, {1000}, {-1, -1}, 0.05,
                                                blended, xCEs, intervals, fc, bc);
    const QByteArray written = err.finish();
    QCOMPARE(status, -1);
    if (withLog) {
        // With a log, the error goes to the log and nothing to stderr.
        QVERIFY(written.isEmpty());
        QVERIFY(logText().contains(QStringLiteral("[Fatal] Fail to compute LC fitted concentration for scID=fails\n")));
    } else {
        // Without a log, the plain message goes to stderr.
        QCOMPARE(written, QByteArray("Fail to compute LC fitted concentration.\n"));
    }
}

// Without a log, estimate and parameters print the message on stderr; evaluate prints nothing
// either way.
void tst_Facade::unknownIdentifiers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<QByteArray>("stdErr");

    const QByteArray missing("No standard curve object associated with ID:.\n");
    for (bool withLog : {true, false}) {
        const char *suffix = withLog ? "log" : "no-log";
        QTest::addRow("estimate-%s", suffix) << "estimate" << withLog << (withLog ? QByteArray() : missing);
        QTest::addRow("evaluate-%s", suffix) << "evaluate" << withLog << QByteArray();
        QTest::addRow("parameters-%s", suffix) << "parameters" << withLog << (withLog ? QByteArray() : missing);
    }
}

// Each operation on an unknown identifier returns -2 and leaves its outputs and the details alone.
void tst_Facade::unknownIdentifiers()
{
    QFETCH(QString, operation);
    QFETCH(bool, withLog);
    QFETCH(QByteArray, stdErr);

    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, withLog));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("Known"), dilutionSeries(kCurve4, true), SC_Uni4PL, 5, out), 0);
    const FittedCurveDetails details = qa.m_fitDetails;

    // Identifiers compare exactly: "known" is not "Known".
    QList<double> blended{4}, xCEs{5}, responses{6};
    QList<std::pair<double, double>> intervals{{1, 2}};
    QList<FittedConcFlag> fc{FCF_AboveMax};
    QList<BackCalcFlag> bc{BCF_Overflow};
    int count = 42;
    QList<QList<double>> params{{8}};
    TestSupport::StreamCapture err(stderr);
    int status = 0;
    if (operation == QLatin1String("estimate"))
        status = qa.estimateConcentration(QStringLiteral("known"), {100}, {100}, {-1}, 0.05, blended, xCEs,
                                          intervals, fc, bc);
    else if (operation == QLatin1String("evaluate"))
        status = qa.evaluateFittedModel(QStringLiteral("known"), {1, 2}, responses);
    else
        status = qa.getFittedCurveParameters(QStringLiteral("known"), count, params);
    // Exactly the row's stderr text, empty included.
    QCOMPARE(err.finish(), stdErr);
    QCOMPARE(status, -2);

    if (withLog)
        QVERIFY(logText().contains(QStringLiteral("[Fatal] No standard curve object associated with ID for scID=known\n")));
    QCOMPARE(blended, QList<double>{4});
    QCOMPARE(xCEs, QList<double>{5});
    QCOMPARE(intervals.size(), 1);
    QCOMPARE(fc, QList<FittedConcFlag>{FCF_AboveMax});
    QCOMPARE(bc, QList<BackCalcFlag>{BCF_Overflow});
    QCOMPARE(count, 42);
    QCOMPARE(params, QList<QList<double>>{{8}});
    // Evaluate empties its output even on failure; responses is not passed to the other
    // operations.
    QCOMPARE(responses, operation == QLatin1String("evaluate") ? QList<double>{} : QList<double>{6});
    // The details of the last fit stay.
    QVERIFY(sameDetails(qa.m_fitDetails, details));
}

// Checks empty input, agreement with the generating curve, and the warning for negative responses.
void tst_Facade::evaluateFittedModel()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa, {}, true));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("eval"), dilutionSeries(kCurve5, false), SC_Uni5PL, 5, out), 0);

    // Pre-filled to show that empty input empties the output.
    QList<double> responses{1, 2};
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("eval"), {}, responses), 0);
    QVERIFY(responses.isEmpty());

    // Concentrations from 0 to well above the standards; at 0 the curve is its bottom.
    const QList<double> concs{0, 1, 90, 1e4};
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("eval"), concs, responses), 0);
    QCOMPARE(responses.size(), 4);
    for (qsizetype i = 0; i < concs.size(); ++i)
        QUORIN_COMPARE_NUM(responses[i], logistic(kCurve5, concs[i]), 0.01, 0.0);
    // No negative response, so no warning.
    QVERIFY(!logText().contains(QStringLiteral("Negative response")));

    // Responses below zero near the blank: the fitted bottom is negative,
    // reported and still returned.
    Standards negative = dilutionSeries(Curve{-50, 1, 100, 5000, 1}, false);
    QCOMPARE(fit(qa, QStringLiteral("negative"), negative, SC_Uni4PL, 5, out), 0);
    // 0.001 lies near the blank, 100 near the mid-point.
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("negative"), {1e-3, 100}, responses), 0);
    QCOMPARE(responses.size(), 2);
    QVERIFY(responses[0] < 0);
    // The warning gives the response in six digits and the concentration.
    QVERIFY(logText().contains(QStringLiteral("[Warning] Negative response=") + num(responses[0])
                               + QStringLiteral(" for conc=0.001\n")));
    QVERIFY(responses[1] > 0);
}

QTEST_GUILESS_MAIN(tst_Facade)
#include "tst_facade.moc"
