/*
 * Qt Test suite for the Peakwise processor and its NoiseEst and DetectDeeps helpers, checking
 * results against hand-worked numbers, JSON reference fixtures and small local re-computations
 * such as literalQuantile. initTestCase signs copies of the fixture configurations into a
 * temporary folder and loads the estimator reference once. init reloads the linear configuration
 * before every row, and useHome, useConfig, ensureLogger, logMark and logSince manage the
 * configuration and log that the whole process shares. A test reads what the library logged by
 * taking the critical log's size with logMark before a call and then the text appended after it
 * with logSince. The slots run in declaration order, so the cases that demand a process without a
 * logger must stay ahead of the first one that creates it.
 */
#include "AlgConfig.h"
#include "AlgLogger.h"
#include "DetectDeeps.h"
#include "NoiseEst.h"
#include "Peakwise.h"
#include "PeakwiseRecords.h"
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

#include <algorithm>
#include <cmath>
#include <cstddef>

// The library keeps one configuration and one log per process (its own
// algsupport copy, reached here through the library's exported symbols).
// Tests switch configuration with AlgConfig::CleanAlgConfigObj(); a logger,
// once created, stays. So the tests that need no logger run first, and every
// test that reads log lines makes sure one exists.

namespace {

// Narrows each int to ushort, so values outside 0..65535 would wrap; it lets rows be written as
// brace lists of plain numbers.
QList<ushort> ushorts(std::initializer_list<int> values)
{
    QList<ushort> out;
    for (int v : values)
        out.append(ushort(v));
    return out;
}

// A series of count equal bins, used for flat or saturated wells.
QList<ushort> repeated(int value, int count)
{
    return QList<ushort>(count, ushort(value));
}

// Reserves once, then converts each entry through toInt, which yields 0 for an entry that is not a
// number.
QList<ushort> ushortsFromJson(const QJsonArray &array)
{
    QList<ushort> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array)
        out.append(ushort(v.toInt()));
    return out;
}

// Same conversion for event positions, with no narrowing.
QList<int> intsFromJson(const QJsonArray &array)
{
    QList<int> out;
    for (const QJsonValue &v : array)
        out.append(v.toInt());
    return out;
}

// Flags are narrowed to uchar, matching the flag lists of DetectedDefects.
QList<uchar> flagsFromJson(const QJsonArray &array)
{
    QList<uchar> out;
    for (const QJsonValue &v : array)
        out.append(uchar(v.toInt()));
    return out;
}

// Six significant digits in 'g' form, the way the expected log lines print doubles; for example
// 123456789.0 becomes 1.23457e+08.
QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

// Resolves a fixture name under the peakwise test-data folder and parses it as a JSON object.
QJsonObject loadJson(const QString &name)
{
    return TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/peakwise/")) + name);
}

// P(1 <= X <= k) written out as the plain O(k^2) product: each term is
// built from i factors (lambda / j) e^(-lambda / i).
double literalPoissonSum(double lambda, int k)
{
    // For k below 1 the loop never runs and the sum stays 0.
    double sum = 0.0;
    for (int i = 1; i <= k; ++i) {
        // Multiplying i copies of e^(-lambda/i) gives e^-lambda, so each term works out to
        // lambda^i / i! e^-lambda; spreading the exponential keeps partial products from
        // underflowing for large lambda.
        const double spread = std::exp(-lambda / i);
        double term = 1.0;
        for (int j = i; j >= 1; --j)
            term *= (lambda / j) * spread;
        sum += term;
    }
    return sum;
}

// Steps c one bin at a time from low + 1, returning the first c whose sum repeats the previous one
// within 1e-6 or first passes p; if c reaches high without either, the answer is high + 1, and an
// empty range (low >= high) gives low + 1 at once.
int literalFineSearch(double lambda, double p, double previous, int low, int high)
{
    int c = low + 1;
    if (low >= high)
        return c;
    for (;;) {
        const double v = literalPoissonSum(lambda, c);
        if (std::fabs(v - previous) < 1e-6)
            return c;
        if (previous <= p && p < v)
            return c;
        if (c == high)
            return high + 1;
        previous = v;
        ++c;
    }
}

// Coarse search in steps of five from the truncated lambda, then literalFineSearch between the
// last two probes. For lambda 1 the sum never reaches 0.88 (it stays below 1 - e^-1), so the
// coarse search stops when S(16) - S(11) < 1e-6 and the fine search from 11 stops at 12 because
// S(12) - S(11) < 1e-6. For lambda 0 every sum is 0: the coarse search stops at 5 and the fine
// search returns 1.
int literalQuantile(double lambda, double p)
{
    const int start = int(lambda);
    // A previous value of 2.0 can neither bracket p nor equal a sum, so the first probe always
    // falls through to the next step.
    double q = 2.0;
    int h = start;
    int c = start;
    for (;;) {
        const double v = literalPoissonSum(lambda, c);
        if (std::fabs(v - q) < 1e-6 || (q <= p && p < v))
            return literalFineSearch(lambda, p, q, h, c);
        // Near the top of the range the last fine search covers only c to c + 5.
        if (c > 99995)
            return literalFineSearch(lambda, p, v, c, c + 5);
        h = c;
        c += 5;
        q = v;
    }
}

// Per-bin background levels the reference script rebuilds the same way.
QList<double> referenceNoiseList(int count, double base, double amplitude)
{
    QList<double> levels;
    for (int i = 0; i < count; ++i)
        levels.append(base + amplitude * ((i * 37) % 101) / 101.0);
    return levels;
}

} // namespace

// Qt Test calls initTestCase once, init before every row of every test function, and
// cleanupTestCase once at the end; each slot named X_data supplies the rows for slot X, which
// reads them with QFETCH.
class tst_Peakwise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Without a logger: the library's standard-output fallbacks.
    void messagesWithoutLogger_data();
    void messagesWithoutLogger();

    // Initialisation and the processor object.
    void initializeFails_data();
    void initializeFails();
    void initializeRunsWithoutLog_data();
    void initializeRunsWithoutLog();
    void initializeSucceeds_data();
    void initializeSucceeds();
    void secondInitializeChangesNothing();
    void updateAnalysisParameters_data();
    void updateAnalysisParameters();
    void recordsAndProcessorDefaults();
    void extractRefusesBadInput_data();
    void extractRefusesBadInput();

    // Bin-time helpers and dead time.
    void checkRebinAllowed_data();
    void checkRebinAllowed();
    void groupSampleBins_data();
    void groupSampleBins();
    void correctDeadtime_data();
    void correctDeadtime();
    void correctDeadtimeLogLine();
    void correctDeadtimeMatchesPerBinPower();

    // Background estimators.
    void emptySeriesRefused();
    void effectiveBaseline_data();
    void effectiveBaseline();
    void flatSeriesTracker_data();
    void flatSeriesTracker();
    void fastEstimator_data();
    void fastEstimator();
    void robustEstimate_data();
    void robustEstimate();
    void estimatorsMatchReference_data();
    void estimatorsMatchReference();

    // Poisson quantiles.
    void poissonSumEdges_data();
    void poissonSumEdges();
    void poissonQuantile_data();
    void poissonQuantile();
    void poissonSumsMatchScipy();
    void poissonQuantilesMatchScipy();
    void poissonQuantilesMatchLiteralSum();
    void poissonEstimatorAllZero();

    // Detected events.
    void effectiveNoiseOffset_data();
    void effectiveNoiseOffset();
    void normalisationFactor_data();
    void normalisationFactor();
    void shortNoiseList();
    void everyBinFlagged();
    void eventPhotonsOfFaintBin_data();
    void eventPhotonsOfFaintBin();
    void checkDefect_data();
    void checkDefect();
    void thresholdGaps_data();
    void thresholdGaps();
    void adaptiveFilter_data();
    void adaptiveFilter();
    void detectorsMatchReference_data();
    void detectorsMatchReference();

    // Legacy raw-signal statistics.
    void photonRate_data();
    void photonRate();
    void legacyStatistics();
    void fewAnalysedBins();
    void localSnrWindows_data();
    void localSnrWindows();

private:
    QString useHome(const QString &name);
    void useConfig(const QString &path);
    void ensureLogger();
    qint64 logMark();
    QString logSince(qint64 mark);

    // Holds the signed configuration copies and one home folder per case; it is removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // The HOME value in force at start, written back by cleanupTestCase.
    QByteArray m_savedHome;
    // Signed copy of distinct_values.json; its values differ from the defaults, so each one loaded
    // can be told apart.
    QString m_distinctConfig;
    // Signed copy of linear_dead_time.json, the configuration init loads before every row.
    QString m_linearConfig;
    // Signed copy of a configuration whose log file lies in a folder that does not exist.
    QString m_missingFolderLogConfig;
    // Copied without signing, so initialize must refuse it.
    QString m_unsignedConfig;
    // Signed, then changed after signing.
    QString m_tamperedConfig;
    // Path of the critical log; empty until logMark first finds it after a logger exists.
    QString m_logPath;
    // The estimator reference fixture, loaded once and shared by both reference comparisons.
    QJsonObject m_estimatorReference;
};

QString tst_Peakwise::useHome(const QString &name)
{
    // The log folder lies under the home folder in test mode: give each case
    // a home of its own inside the temporary folder.
    const QString home = QDir(m_dir.path()).filePath(QStringLiteral("home-") + name);
    // Creates the folder so that a blocker file can be placed in it before any library call.
    QDir().mkpath(home);
    // In test mode Qt puts its writable locations under a .qttest folder in the home on Unix,
    // which is why the blocker rows create a plain file of that name.
    qputenv("HOME", QFile::encodeName(home));
    return home;
}

void tst_Peakwise::useConfig(const QString &path)
{
    // Drops the process-wide configuration first, so the next GetAlgConfig call parses the given
    // file; an empty path leaves no configuration at all, which the dead-time row "none" relies
    // on.
    AlgConfig::CleanAlgConfigObj();
    if (!path.isEmpty())
        QVERIFY(AlgConfig::GetAlgConfig(path));
}

// Only the first call does any work: a throwaway processor initialised with its log creates the
// logger, which stays after the processor is gone; QVERIFY failing in this helper returns from the
// helper only, but still fails the test.
void tst_Peakwise::ensureLogger()
{
    if (!AlgLogger::GetAlgLogger()) {
        useHome(QStringLiteral("logger"));
        Peakwise processor;
        AnalysisParams params;
        QVERIFY(processor.initialize(m_linearConfig, &params, true));
    }
    QVERIFY(AlgLogger::GetAlgLogger());
}

qint64 tst_Peakwise::logMark()
{
    // The log file cannot be searched for before a logger exists, so its path is looked up lazily
    // and then cached.
    if (m_logPath.isEmpty() && AlgLogger::GetAlgLogger())
        m_logPath = TestSupport::findLogBelow(m_dir.path(), QStringLiteral("--peakwise-critical.log"));
    // The mark is a byte offset: the file's current size, or 0 while there is no log.
    return m_logPath.isEmpty() ? 0 : QFileInfo(m_logPath).size();
}

QString tst_Peakwise::logSince(qint64 mark)
{
    // Looks the file up again in case the logger was created after the mark was taken; a mark of 0
    // then reads the whole file.
    logMark();
    return TestSupport::fileTextFrom(m_logPath, mark);
}

void tst_Peakwise::initTestCase()
{
    // Test mode must be on before any path is resolved, so that the library's folders land in test
    // locations.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Saved before useHome replaces HOME for the rest of the run.
    m_savedHome = qgetenv("HOME");
    useHome(QStringLiteral("start"));

    QString error;
    const QString data = TestSupport::testDataPath(QStringLiteral("/peakwise/"));
    // Each copy is signed into the temporary folder; an empty result carries its reason in error.
    m_distinctConfig = TestSupport::signedConfigCopy(data + "distinct_values.json", m_dir, QString(), &error);
    QVERIFY2(!m_distinctConfig.isEmpty(), qPrintable(error));
    m_linearConfig = TestSupport::signedConfigCopy(data + "linear_dead_time.json", m_dir, QString(), &error);
    QVERIFY2(!m_linearConfig.isEmpty(), qPrintable(error));
    m_missingFolderLogConfig =
        TestSupport::signedConfigCopy(data + "log_in_missing_folder.json", m_dir, QString(), &error);
    QVERIFY2(!m_missingFolderLogConfig.isEmpty(), qPrintable(error));

    m_unsignedConfig = QDir(m_dir.path()).filePath("unsigned.json");
    // A plain file copy carries no signature.
    QVERIFY(QFile::copy(data + "distinct_values.json", m_unsignedConfig));

    m_tamperedConfig =
        TestSupport::signedConfigCopy(data + "distinct_values.json", m_dir, "tampered.json", &error);
    QVERIFY2(!m_tamperedConfig.isEmpty(), qPrintable(error));
    // Appending one space after signing keeps the JSON valid but changes the signed content, so
    // the signature check must fail.
    QFile tampered(m_tamperedConfig);
    QVERIFY(tampered.open(QIODevice::Append));
    tampered.write(" ");
    tampered.close();

    m_estimatorReference = loadJson(QStringLiteral("estimator_reference.json"));
    // An empty case list would leave the reference comparisons with no rows, so they could not
    // fail.
    QVERIFY(!m_estimatorReference.value("cases").toArray().isEmpty());
}

void tst_Peakwise::cleanupTestCase()
{
    // Leaves no configuration behind before HOME is restored.
    AlgConfig::CleanAlgConfigObj();
    qputenv("HOME", m_savedHome);
}

void tst_Peakwise::init()
{
    // Every row starts from the linear configuration, so a row that switches to another one, or to
    // none, cannot affect the next.
    useConfig(m_linearConfig);
}

void tst_Peakwise::messagesWithoutLogger_data()
{
    // Expected standard-output text, byte for byte, when the library has no log to write to.
    QTest::addColumn<QString>("detection");
    QTest::addColumn<QByteArray>("expected");

    // Four bins against a noise list of two entries: the count mismatch is reported as a Fatal
    // message.
    QTest::newRow("noise list shorter than the series")
        << "DetectDEp"
        << QByteArray("Fatal: Something is terriblly wrong in DetectDEpEPp to cnt=4, but len(snVec)=2\n");
    // One bin of 1 with scalar noise 2 leaves no event photons, which is reported as a Warning.
    QTest::newRow("one bin, no event photons")
        << "DetectDEpEPp"
        << QByteArray("Warning: Something is not right in DetectDEpEPp to get negative epP=0.000000, "
                      "or bin_cnt=1.000000\n");
}

void tst_Peakwise::messagesWithoutLogger()
{
    // The fallback only shows before any logger exists; run alone after another logging test, this
    // case cannot hold, so it is skipped rather than failed.
    if (AlgLogger::GetAlgLogger())
        QSKIP("needs a process without a log; run the whole test");
    QFETCH(QString, detection);
    QFETCH(QByteArray, expected);

    AnalysisParams params;
    DetectDeeps deeps(&params);
    double count = 0.0;
    double photons = 0.0;
    double ep = 0.0;
    QList<int> positions;
    // Everything written to standard output until finish() is collected and returned as bytes.
    TestSupport::StreamCapture capture(stdout);
    if (detection == QLatin1String("DetectDEp"))
        deeps.DetectDEp(ushorts({5, 5, 5, 5}), 40, {10.0, 10.0}, 0.0, count, photons, positions);
    else
        deeps.DetectDEpEPp(ushorts({1}), DetectedDefects(), DefectParams(), 2.0, count, photons, positions, ep);
    QCOMPARE(capture.finish(), expected);
}

void tst_Peakwise::initializeFails_data()
{
    // config names the kind of file passed to initialize; log asks for the log; blockLogDir puts a
    // plain file where the data folder would start; stderrEnd is the text the error stream must
    // end with, where %1 stands for the logs folder; criticalLine says whether a critical log file
    // must appear; recordFilled says whether the parameter record must hold the file's values.
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("blockLogDir");
    QTest::addColumn<QString>("stderrEnd");
    QTest::addColumn<bool>("criticalLine");
    QTest::addColumn<bool>("recordFilled");

    const QString noConfig = QStringLiteral("Critical: Failed to get configuration instance\n");
    // Missing, unsigned and tampered files all end in the same stderr line; only the rows with the
    // log ask for the critical log entry.
    QTest::newRow("missing configuration, no log") << "missing" << false << false << noConfig << false << false;
    QTest::newRow("missing configuration, log") << "missing" << true << false << noConfig << true << false;
    QTest::newRow("unsigned configuration, no log") << "unsigned" << false << false << noConfig << false << false;
    QTest::newRow("unsigned configuration, log") << "unsigned" << true << false << noConfig << true << false;
    QTest::newRow("tampered configuration, log") << "tampered" << true << false << noConfig << true << false;
}

void tst_Peakwise::initializeFails()
{
    QFETCH(QString, config);
    QFETCH(bool, log);
    QFETCH(bool, blockLogDir);
    QFETCH(QString, stderrEnd);
    QFETCH(bool, criticalLine);
    QFETCH(bool, recordFilled);
    // A refused initialisation must never create a logger, and this can only be checked while none
    // exists yet.
    QVERIFY(!AlgLogger::GetAlgLogger());
    AlgConfig::CleanAlgConfigObj();

    // A home per row, named after the data tag with spaces turned into dashes and commas dropped,
    // so each row's log folder starts empty.
    const QString home = useHome(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(','));
    if (blockLogDir) {
        // A plain file where the data folder should start: no folder below it.
        QFile blocker(home + "/.qttest");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QString path;
    if (config == QLatin1String("missing"))
        path = QDir(m_dir.path()).filePath("no-such-config.json");
    else if (config == QLatin1String("unsigned"))
        path = m_unsignedConfig;
    else if (config == QLatin1String("tampered"))
        path = m_tamperedConfig;
    else if (config == QLatin1String("signed"))
        path = m_distinctConfig;
    else
        path = m_missingFolderLogConfig;

    Peakwise processor;
    AnalysisParams params;
    // A sentinel in a field no configuration sets, to show the record is left untouched.
    params.ReservedCount1 = 77;
    TestSupport::StreamCapture capture(stderr);
    const bool ok = processor.initialize(path, &params, log);
    const QString errors = QString::fromLocal8Bit(capture.finish());
    // Only an expected text that contains %1 gets the logs folder filled in.
    if (stderrEnd.contains(QLatin1String("%1")))
        stderrEnd = stderrEnd.arg(TestSupport::appLogsDir());

    QVERIFY(!ok);
    QVERIFY(!processor.initialised);
    QVERIFY2(errors.endsWith(stderrEnd), qPrintable(errors));
    // The tampered file first reports the failed signature check with its path, then the common
    // line; every other row must print that one line and nothing else.
    if (config == QLatin1String("tampered"))
        QVERIFY2(errors.startsWith("Failed to check signature for config file: " + path), qPrintable(errors));
    else
        QCOMPARE(errors, stderrEnd);
    QVERIFY(!AlgLogger::GetAlgLogger());

    // With recordFilled the record must hold the distinct configuration's values; otherwise params
    // stays null and the record keeps its defaults.
    if (recordFilled) {
        QCOMPARE(processor.params, &params);
        QCOMPARE(params.MinimumNumBins, 321);
        QCOMPARE(params.AnalysisBinTime, 20);
        QCOMPARE(params.NormalizeWellScanTimeInSeconds, 3);
    } else {
        QVERIFY(!processor.params);
        QCOMPARE(params.MinimumNumBins, AnalysisParams().MinimumNumBins);
        QCOMPARE(params.AnalysisBinTime, AnalysisParams().AnalysisBinTime);
    }
    QCOMPARE(params.ReservedCount1, 77);

    const QDir logs(TestSupport::appLogsDir());
    // Without the log, or with the data folder blocked, the logs folder must not exist at all.
    if (!log || blockLogDir) {
        QVERIFY2(!logs.exists(), "the log folder must not be created");
        return;
    }
    const QStringList critical = logs.entryList({"*--peakwise-critical.log"}, QDir::Files);
    if (!criticalLine) {
        QVERIFY(critical.isEmpty());
        return;
    }
    QCOMPARE(critical.size(), 1);
    // The file name is four two-digit groups joined by dots, then the fixed suffix.
    QVERIFY2(QRegularExpression(R"(^\d{4}\.\d{2}\.\d{2}\.\d{2}--peakwise-critical\.log$)")
                 .match(critical.first())
                 .hasMatch(),
             qPrintable(critical.first()));
    QFile file(logs.filePath(critical.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(file.readAll());
    // One line: weekday, month, day, year and time, then the fixed message with the configuration
    // path captured as group 1 and compared with the path passed in.
    const QRegularExpression format(R"(^\w{3} \w{3} \d{1,2} \d{4} \d{2}:\d{2}:\d{2}:  Critical error in creating )"
                                    R"(alg config obj, locating or parssing alg config file, (.*)\n$)");
    const QRegularExpressionMatch match = format.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    QCOMPARE(match.captured(1), path);
}

void tst_Peakwise::initializeRunsWithoutLog_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("blockLogDir");
    QTest::addColumn<QString>("stderrText");
    // The folder cannot be created because a plain file stands where the data folder should start.
    QTest::newRow("log folder cannot be made")
        << "signed" << true << QStringLiteral("Warning: Failed to create log directory %1; running without the log\n");
    // The folder exists but the configured log file lies in a missing folder, so it cannot be
    // opened.
    QTest::newRow("log file cannot be opened")
        << "missingFolderLog" << false
        << QStringLiteral("Warning: Failed to open the algorithm log in %1; running without it\n");
}

// A log that cannot be written is no configuration error: the library
// initialises, runs without its log and says so on the error stream once.
void tst_Peakwise::initializeRunsWithoutLog()
{
    QFETCH(QString, config);
    QFETCH(bool, blockLogDir);
    QFETCH(QString, stderrText);
    // Like the failing cases, this needs a process without a logger, and it checks again below
    // that none was created.
    QVERIFY(!AlgLogger::GetAlgLogger());
    AlgConfig::CleanAlgConfigObj();
    const QString home = useHome(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    if (blockLogDir) {
        // A plain file where the data folder should start: no folder below it.
        QFile blocker(home + "/.qttest");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString path = config == QLatin1String("signed") ? m_distinctConfig : m_missingFolderLogConfig;

    Peakwise processor;
    AnalysisParams params;
    TestSupport::StreamCapture capture(stderr);
    const bool ok = processor.initialize(path, &params, true);
    // The warning must be the only stderr output, with the logs folder filled in.
    QCOMPARE(QString::fromLocal8Bit(capture.finish()), stderrText.arg(TestSupport::appLogsDir()));
    QVERIFY(ok);
    QVERIFY(processor.initialised);
    QCOMPARE(processor.params, &params);
    QVERIFY(!AlgLogger::GetAlgLogger());
    if (blockLogDir)
        QVERIFY(!QFileInfo::exists(TestSupport::appLogsDir()));
    // Leaves no configuration behind; init loads the linear one for the next row.
    AlgConfig::CleanAlgConfigObj();
}

void tst_Peakwise::initializeSucceeds_data()
{
    QTest::addColumn<bool>("log");
    // The row without the log runs first, so it also confirms that no logger appears when none was
    // asked for.
    QTest::newRow("without log") << false;
    QTest::newRow("with log") << true;
}

void tst_Peakwise::initializeSucceeds()
{
    QFETCH(bool, log);
    AlgConfig::CleanAlgConfigObj();
    useHome(log ? QStringLiteral("success-log") : QStringLiteral("success-nolog"));
    // Records whether a logger already existed, since one created earlier would stay for the rest
    // of the run.
    const bool hadLogger = AlgLogger::GetAlgLogger() != nullptr;
    // Taken before initialise: with no logger yet the mark is 0, so the whole log file must then
    // hold exactly the one entry checked below.
    const qint64 mark = logMark();

    Peakwise processor;
    // Set on purpose: initialize must overwrite it from the configuration, and the check below
    // expects it false.
    processor.fastNoise = true;
    AnalysisParams params;
    TestSupport::StreamCapture capture(stderr);
    QVERIFY(processor.initialize(m_distinctConfig, &params, log));
    // A successful initialise must print nothing to the error stream.
    QCOMPARE(capture.finish(), QByteArray());

    QVERIFY(processor.initialised);
    QCOMPARE(processor.params, &params);
    QVERIFY(processor.nivoSignalDetection);
    QVERIFY(!processor.fastNoise);
    QCOMPARE(params.MinimumNumBins, 321);
    QCOMPARE(params.NormalizeWellScanTimeInSeconds, 3);
    QCOMPARE(params.AnalysisBinTime, 20);
    QCOMPARE(params.BaselineNoise, 1.25);
    QCOMPARE(params.NumOfSigma, 5.5);
    QCOMPARE(params.SampleNoiseWeight, 0.875);
    QCOMPARE(params.DeadTimeInNanoSec, 17);
    QVERIFY(params.SimulatedEarlyTerminationEnabled);
    // Fields the configuration does not set keep their defaults.
    QCOMPARE(params.AcqBinTime, 10);
    QCOMPARE(params.ReservedFactor, 2.5);
    // The processor hands out the same shared configuration object as the class accessor.
    QCOMPARE(processor.GetAlgConfig(), AlgConfig::GetAlgConfig());

    if (!log) {
        QVERIFY2(!QDir(TestSupport::appLogsDir()).exists(), "the log folder must not be created");
        QCOMPARE(AlgLogger::GetAlgLogger() != nullptr, hadLogger);
        return;
    }
    QVERIFY(processor.GetAlgLogger());
    QCOMPARE(processor.GetAlgLogger(), AlgLogger::GetAlgLogger());
    // The Info entry lists the loaded parameters in three groups, each group ending in a space
    // before a line break, and is matched in full after the timestamp.
    const QString expected = "Peakwise is initialized successfully with " + m_distinctConfig + "\n"
        "AnalysisBinTime=20 RebinIfNeeded=1 NumOfSigma=5.5 NormalizeWellScanTimeInSeconds=3 DetectBead=1"
        " BeadThr_EFF1=3.14159 BeadThr_EFF2=1.23457e+08 AvgFilterWidth=7 GuardBandWidth=11 DetectPhaseDist=0"
        " \nDeadTimeInNanoSec=17 DeadTimeCorrExp=0.0625 CurveFittingMaxTol=2.5e-07 CurveFittingMaxIters=1234"
        " SlopeLODDEThreshold=9 \nLLOQCalculationDir=1 FixedDeEpBlend=1 NivoSignalDetection=1"
        " MultiscaleSignalExtraction=0 NivoNoiseEstimation=1 NivoBkgDistNoiseEst=0"
        " \nTemporalAnalysisResolution=2 OutlierMultiplesForBrightBins=2.25 IRQMultiplesForSignalThresholding=1.75"
        " DetectMultiscaleDefect=1";
    const QString text = logSince(mark);
    const QRegularExpression line(R"(^\w{3} \w{3} \d{1,2} \d{4} \d{2}:\d{2}:\d{2}: \[Info\] )"
                                  + QRegularExpression::escape(expected) + "\n$");
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
}

void tst_Peakwise::secondInitializeChangesNothing()
{
    // The second initialise is checked only through the log, so a logger must exist first.
    ensureLogger();
    useHome(QStringLiteral("second"));
    Peakwise processor;
    AnalysisParams first;
    QVERIFY(processor.initialize(m_linearConfig, &first, true));

    const qint64 mark = logMark();
    AnalysisParams second;
    second.AnalysisBinTime = 123;
    TestSupport::StreamCapture capture(stderr);
    // A path to a missing file on an already initialised processor still returns true: nothing is
    // reloaded and nothing is reported.
    QVERIFY(processor.initialize(QDir(m_dir.path()).filePath("no-such-config.json"), &second, true));
    QCOMPARE(capture.finish(), QByteArray());
    // The processor keeps pointing at the first record; the second keeps both its sentinel and its
    // defaults.
    QCOMPARE(processor.params, &first);
    QCOMPARE(second.AnalysisBinTime, 123);
    QCOMPARE(second.MinimumNumBins, AnalysisParams().MinimumNumBins);
    QCOMPARE(logSince(mark), QString());
}

void tst_Peakwise::updateAnalysisParameters_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("expected");
    // Zero and negative values leave the stored seconds at the configuration's 1; only a positive
    // value replaces it.
    QTest::newRow("zero changes nothing") << 0 << 1;
    QTest::newRow("negative changes nothing") << -4 << 1;
    QTest::newRow("positive is stored") << 7 << 7;
}

void tst_Peakwise::updateAnalysisParameters()
{
    QFETCH(int, seconds);
    QFETCH(int, expected);
    Peakwise processor;
    AnalysisParams params;
    QVERIFY(processor.initialize(m_linearConfig, &params, false));
    QCOMPARE(params.NormalizeWellScanTimeInSeconds, 1);
    // Called with no argument, the value read from the linear configuration stays at 1.
    processor.updateAnalysisParameters();
    QCOMPARE(params.NormalizeWellScanTimeInSeconds, 1);
    processor.updateAnalysisParameters(seconds);
    QCOMPARE(params.NormalizeWellScanTimeInSeconds, expected);
}

void tst_Peakwise::recordsAndProcessorDefaults()
{
    // The program allocates these records and the library fills them: the
    // order and widths are part of the interface.
    static_assert(sizeof(AnalysisParams::AcqBinTime) == 4 && sizeof(AnalysisParams::ReservedCount2) == 4);
    static_assert(offsetof(AnalysisParams, AcqBinTime) < offsetof(AnalysisParams, AnalysisBinTime)
                  && offsetof(AnalysisParams, AnalysisBinTime) < offsetof(AnalysisParams, BaselineNoise)
                  && offsetof(AnalysisParams, BaselineNoise) < offsetof(AnalysisParams, NumOfSigma)
                  && offsetof(AnalysisParams, NumOfSigma) < offsetof(AnalysisParams, SampleNoiseWeight)
                  && offsetof(AnalysisParams, SampleNoiseWeight)
                      < offsetof(AnalysisParams, NormalizeWellScanTimeInSeconds)
                  && offsetof(AnalysisParams, NormalizeWellScanTimeInSeconds)
                      < offsetof(AnalysisParams, DeadTimeInNanoSec)
                  && offsetof(AnalysisParams, DeadTimeInNanoSec) < offsetof(AnalysisParams, MinimumNumBins)
                  && offsetof(AnalysisParams, MinimumNumBins)
                      < offsetof(AnalysisParams, SimulatedEarlyTerminationEnabled)
                  && offsetof(AnalysisParams, SimulatedEarlyTerminationEnabled)
                      < offsetof(AnalysisParams, ReservedFactor)
                  && offsetof(AnalysisParams, ReservedFactor) < offsetof(AnalysisParams, ReservedCount1)
                  && offsetof(AnalysisParams, ReservedCount1) < offsetof(AnalysisParams, ReservedCount2));
    static_assert(offsetof(RawSignalCharateristics, noiseLevel) == 0
                  && offsetof(RawSignalCharateristics, eventCount) < offsetof(RawSignalCharateristics, defectBins)
                  && offsetof(RawSignalCharateristics, deCV) < offsetof(RawSignalCharateristics, meanTBE)
                  && offsetof(RawSignalCharateristics, photonRate)
                      < offsetof(RawSignalCharateristics, photonRateOverLimit));

    // Defaults of a freshly built record: those the configurations leave unset must keep these
    // values after initialise.
    const AnalysisParams params;
    QCOMPARE(params.AcqBinTime, 10);
    QCOMPARE(params.AnalysisBinTime, 40);
    QCOMPARE(params.BaselineNoise, 0.0);
    QCOMPARE(params.NumOfSigma, 6.0);
    QCOMPARE(params.SampleNoiseWeight, 0.95);
    QCOMPARE(params.NormalizeWellScanTimeInSeconds, 1);
    QCOMPARE(params.DeadTimeInNanoSec, 20);
    QCOMPARE(params.MinimumNumBins, 500);
    QVERIFY(!params.SimulatedEarlyTerminationEnabled);
    QCOMPARE(params.ReservedFactor, 2.5);
    QCOMPARE(params.ReservedCount1, 20);
    QCOMPARE(params.ReservedCount2, 20);

    // A new processor has no parameter record, is not initialised and has both detection switches
    // off.
    Peakwise processor;
    QVERIFY(!processor.params);
    QVERIFY(!processor.initialised);
    QVERIFY(!processor.nivoSignalDetection);
    QVERIFY(!processor.fastNoise);
    const RawSignalCharateristics &stats = processor.legacyStats;
    QCOMPARE(stats.deCV, 1.0);
    QCOMPARE(stats.noiseLevel, 0.0);
    QCOMPARE(stats.snr, 0.0);
    QCOMPARE(stats.eventCount, 0);
    QCOMPARE(stats.defectRatio, 0.0);
    QCOMPARE(stats.photonRate, 0.0);
    QVERIFY(!stats.photonRateOverLimit);

    QCOMPARE(DetectedDefects().defectScore, 0.0);
    const BrantixExtractedDEEPs deeps;
    QCOMPARE(deeps.DEs, 0.0);
    QVERIFY(deeps.dePositions.isEmpty());

    // Buffers are put in with new; cleanUp must empty the map, and calling it a second time on an
    // empty map must leave it empty.
    processor.bufferMap.insert("scratch", new Peakwise::buffer(16, 'x'));
    processor.bufferMap.insert("more", new Peakwise::buffer());
    processor.cleanUp();
    QVERIFY(processor.bufferMap.isEmpty());
    processor.cleanUp();
    QVERIFY(processor.bufferMap.isEmpty());
}

void tst_Peakwise::extractRefusesBadInput_data()
{
    QTest::addColumn<QList<ushort>>("bins");
    QTest::addColumn<int>("binTime");
    // An empty series, or a bin time of zero or below, must be refused.
    QTest::newRow("no bins") << QList<ushort>() << 40;
    QTest::newRow("zero analysis bin time") << ushorts({3, 4, 5}) << 0;
    QTest::newRow("negative analysis bin time") << ushorts({3, 4, 5}) << -40;
}

void tst_Peakwise::extractRefusesBadInput()
{
    QFETCH(QList<ushort>, bins);
    QFETCH(int, binTime);
    ensureLogger();

    Peakwise processor;
    AnalysisParams params;
    QVERIFY(processor.initialize(m_linearConfig, &params, true));
    // Set after initialise: the processor reads the record through its pointer, so the change
    // takes effect.
    params.AnalysisBinTime = binTime;

    // Every output starts at a distinct sentinel, so any write made on the refused call would
    // show.
    QList<ushort> sampleBins = ushorts({9, 9});
    double noiseLevel = 1.5;
    double noiseSD = 2.5;
    int analysisBinTime = 33;
    double signal = 4.5;
    QList<int> positions = {7};
    DetectedDefects defects;
    defects.beadPositions = {3};
    defects.defectScore = 0.25;
    BrantixExtractedDEEPs deeps;
    deeps.DEs = 8.5;
    deeps.dePositions = {1, 2};
    RawSignalCharateristics stats;
    stats.snr = 6.5;
    stats.eventCount = 12;

    const qint64 mark = logMark();
    // -1 means refused: every output must keep its sentinel and a Critical line must close the
    // log.
    QCOMPARE(processor.extractSignalVordaneWellTS(bins, sampleBins, noiseLevel, noiseSD, analysisBinTime, signal,
                                                  positions, defects, deeps, stats),
             -1);
    QCOMPARE(sampleBins, ushorts({9, 9}));
    QCOMPARE(noiseLevel, 1.5);
    QCOMPARE(noiseSD, 2.5);
    QCOMPARE(analysisBinTime, 33);
    QCOMPARE(signal, 4.5);
    QCOMPARE(positions, QList<int>({7}));
    QCOMPARE(defects.beadPositions, QList<int>({3}));
    QCOMPARE(defects.defectScore, 0.25);
    QCOMPARE(deeps.DEs, 8.5);
    QCOMPARE(deeps.dePositions, QList<int>({1, 2}));
    QCOMPARE(stats.snr, 6.5);
    QCOMPARE(stats.eventCount, 12);
    QVERIFY(logSince(mark).endsWith("[Critical] extractSignalVordaneWellTS was passed with bad data.\n"));
}

void tst_Peakwise::checkRebinAllowed_data()
{
    QTest::addColumn<int>("acq");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("allowed");
    // Allowed only when the acquisition bin time is positive and the target is a larger whole
    // multiple of it: 10 to 40 passes, while equal, 35, finer, zero and negative acquisition bin
    // times are refused.
    QTest::newRow("10 to 40") << 10 << 40 << true;
    QTest::newRow("10 to 20") << 10 << 20 << true;
    QTest::newRow("same bin time") << 40 << 40 << false;
    QTest::newRow("not a multiple") << 10 << 35 << false;
    QTest::newRow("finer target") << 40 << 10 << false;
    QTest::newRow("zero acquisition bin time") << 0 << 40 << false;
    QTest::newRow("negative acquisition bin time") << -10 << 40 << false;
}

void tst_Peakwise::checkRebinAllowed()
{
    QFETCH(int, acq);
    QFETCH(int, target);
    QFETCH(bool, allowed);
    Peakwise processor;
    QCOMPARE(processor.CheckRebinAllowed(acq, target), allowed);
}

void tst_Peakwise::groupSampleBins_data()
{
    QTest::addColumn<QList<ushort>>("bins");
    QTest::addColumn<int>("binTime");
    QTest::addColumn<int>("groupTime");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<ushort>>("expected");

    // 30 / 10 = 3 bins per group: 1+2+3 = 6, 4+5+6 = 15, and the lone 7 is dropped.
    QTest::newRow("groups of three, tail dropped")
        << ushorts({1, 2, 3, 4, 5, 6, 7}) << 10 << 30 << 0 << ushorts({6, 15});
    QTest::newRow("group of one") << ushorts({1, 2, 3}) << 10 << 10 << 0 << ushorts({1, 2, 3});
    // A group time shorter than the bin time, not a multiple of it, or over a zero bin time
    // returns -1 and leaves the output empty.
    QTest::newRow("group time below bin time") << ushorts({1, 2, 3}) << 10 << 5 << -1 << QList<ushort>();
    QTest::newRow("not a multiple") << ushorts({1, 2, 3}) << 10 << 25 << -1 << QList<ushort>();
    QTest::newRow("zero bin time") << ushorts({1, 2, 3}) << 0 << 20 << -1 << QList<ushort>();
    // 40000 + 40000 = 80000 saturates to 65535; 65535 + 0 stays 65535; 1 + 2 = 3.
    QTest::newRow("sum above 16 bits saturates")
        << ushorts({40000, 40000, 65535, 0, 1, 2}) << 10 << 20 << 0 << ushorts({65535, 65535, 3});
    // A sum of exactly 65535 fits and is kept as it is.
    QTest::newRow("sum of exactly 65535") << ushorts({65000, 535}) << 10 << 20 << 0 << ushorts({65535});
}

void tst_Peakwise::groupSampleBins()
{
    QFETCH(QList<ushort>, bins);
    QFETCH(int, binTime);
    QFETCH(int, groupTime);
    QFETCH(int, result);
    QFETCH(QList<ushort>, expected);
    Peakwise processor;
    QList<ushort> out;
    // The output list starts empty; on refusal it must stay so.
    QCOMPARE(processor.groupSampleBins(bins, binTime, groupTime, out), result);
    QCOMPARE(out, expected);
}

void tst_Peakwise::correctDeadtime_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("binTime");
    QTest::addColumn<int>("deadTime");
    QTest::addColumn<QList<ushort>>("bins");
    QTest::addColumn<QList<ushort>>("expected");

    // Ratio 20 ns / (10 us x 1000) = 0.002; f = u x 0.002 capped at 0.95.
    QTest::newRow("worked example")
        << "linear" << 10 << 20 << ushorts({100, 1000, 0, 1, 10, 50, 250, 3000})
        << ushorts({125, 20000, 0, 1, 10, 55, 500, 60000});
    // 3276 is capped: 20 x 3276 = 65520 still fits; 3277 gives 65540, which saturates at 65535.
    QTest::newRow("capped counts above 16 bits saturate")
        << "linear" << 10 << 20 << ushorts({3276, 3277, 4000, 65535}) << ushorts({65520, 65535, 65535, 65535});
    // With no configuration loaded the exponent falls back to 1, giving the same numbers as the
    // linear configuration.
    QTest::newRow("no configuration: exponent 1")
        << "none" << 10 << 20 << ushorts({100, 1000}) << ushorts({125, 20000});
    // A dead time of 0 leaves every bin as it is.
    QTest::newRow("dead time off") << "linear" << 10 << 0 << ushorts({100, 1000, 7}) << ushorts({100, 1000, 7});
    // At 40 us the ratio is 20 / 40000 = 0.0005: u = 100 gives f = 0.05 and 105.3, kept as 105; u
    // = 1000 gives f = 0.5 and 2000.
    QTest::newRow("longer bins correct less")
        << "linear" << 40 << 20 << ushorts({100, 1000}) << ushorts({105, 2000});
    // u / (1 - min(0.95, u^1.0625 x 0.002)), truncated: worked out by hand.
    QTest::newRow("exponent from the configuration")
        << "distinct" << 10 << 20 << ushorts({1, 10, 100, 250, 500, 1000})
        << ushorts({1, 10, 136, 850, 10000, 20000});
    QTest::newRow("no bins") << "linear" << 10 << 20 << QList<ushort>() << QList<ushort>();
}

// The configuration is switched before the processor is built; params is set directly, without
// initialize, so only the fields set here and the defaults apply.
void tst_Peakwise::correctDeadtime()
{
    QFETCH(QString, config);
    QFETCH(int, binTime);
    QFETCH(int, deadTime);
    QFETCH(QList<ushort>, bins);
    QFETCH(QList<ushort>, expected);
    if (config == QLatin1String("none"))
        useConfig(QString());
    else if (config == QLatin1String("distinct"))
        useConfig(m_distinctConfig);

    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = binTime;
    params.DeadTimeInNanoSec = deadTime;
    processor.params = &params;
    // The output list starts as a copy of the input, the same size as the series.
    QList<ushort> corrected = bins;
    processor.CorrectDeadtime(bins, corrected);
    QCOMPARE(corrected, expected);
}

void tst_Peakwise::correctDeadtimeLogLine()
{
    ensureLogger();
    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 10;
    params.DeadTimeInNanoSec = 20;
    processor.params = &params;
    const QList<ushort> bins = ushorts({100, 1000, 0, 100});
    QList<ushort> corrected = bins;
    const qint64 mark = logMark();
    processor.CorrectDeadtime(bins, corrected);
    // 4 bins of 10 us: 4e-05 s; 1200 counts before, 20250 after.
    QVERIFY2(logSince(mark).endsWith(
                 "[Info] DT: acq_bt=10, tts=4e-05,pcr_bc=3e+07,pcr_ac=5.0625e+08,corr ratio=16.875\n"),
             qPrintable(logSince(mark)));

    const qint64 emptyMark = logMark();
    QList<ushort> none;
    // No bins means a total time of 0, so both rates and their ratio come out as 0/0 and print as
    // nan.
    processor.CorrectDeadtime(QList<ushort>(), none);
    QVERIFY(none.isEmpty());
    QVERIFY2(logSince(emptyMark).endsWith("[Info] DT: acq_bt=10, tts=0,pcr_bc=nan,pcr_ac=nan,corr ratio=nan\n"),
             qPrintable(logSince(emptyMark)));
}

// 20000 pseudo-random bins below 6000 checked one by one against the power formula of the distinct
// configuration. With a ratio of 7e-4, f reaches 0.95 near u = 888: above that the 20 u branch
// applies, and from u = 3277 on the result saturates at 65535.
void tst_Peakwise::correctDeadtimeMatchesPerBinPower()
{
    useConfig(m_distinctConfig);
    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 10;
    params.DeadTimeInNanoSec = 7;
    processor.params = &params;
    QList<ushort> bins;
    quint32 state = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed and a fixed recurrence give the same series on every run; dropping the low
        // 8 bits and taking the result modulo 6000 keeps each bin in 0..5999.
        state = state * 1664525u + 1013904223u;
        bins.append(ushort((state >> 8) % 6000));
    }
    QList<ushort> corrected = bins;
    processor.CorrectDeadtime(bins, corrected);

    const double ratio = 7.0 / (10 * 1000.0);
    for (int i = 0; i < bins.size(); ++i) {
        const double u = bins.at(i);
        const double f = std::pow(u, 1.0625) * ratio;
        const double expected = f >= 0.95 ? 20.0 * u : std::trunc(u / (1.0 - f));
        QCOMPARE(double(corrected.at(i)), std::min(expected, 65535.0));
    }
}

// On an empty series every estimator returns -1 and must leave each output at its sentinel,
// including the level list.
void tst_Peakwise::emptySeriesRefused()
{
    AnalysisParams params;
    NoiseEst estimator(&params);
    const QList<ushort> none;
    double level = -7.0;
    double sd = -8.0;
    double spike = -9.0;
    QList<double> levels = {-1.0, -1.0};

    QCOMPARE(estimator.CalculateNoiseBrantixAlg(none, level, levels), -1);
    QCOMPARE(estimator.CalculateNoiseBrantixAlgModified(none, level, levels), -1);
    QCOMPARE(estimator.CalculateNoiseFastAlg(none, level, sd, spike), -1);
    QCOMPARE(estimator.EstimateNivoBackgroundNoise(none, level, sd, levels, 40, 10), -1);
    QCOMPARE(estimator.RobustBkgNoiseEstimation(none, level, sd), -1);
    QCOMPARE(estimator.EstimateNivoBkgPoissonianNoise(none, level, sd, levels), -1);
    QCOMPARE(level, -7.0);
    QCOMPARE(sd, -8.0);
    QCOMPARE(spike, -9.0);
    QCOMPARE(levels, QList<double>({-1.0, -1.0}));

    double mean = 5.0;
    // SampleMeanStd reports success on no bins and writes zeros for both the mean and the
    // deviation.
    QCOMPARE(estimator.SampleMeanStd(none, mean, sd), 0);
    QCOMPARE(mean, 0.0);
    QCOMPARE(sd, 0.0);
    QList<ushort> kept = ushorts({1});
    double noise = 4.0;
    // CreateNewBkgBins is expected to return 10 on an empty input and to clear the list of kept
    // bins.
    QCOMPARE(estimator.CreateNewBkgBins(none, noise, kept, 3.0), 10);
    QVERIFY(kept.isEmpty());

    // Detectors and statistics on no bins: zero counts, factor 1, no crash.
    DetectDeeps deeps(&params);
    double count = -1.0;
    double photons = -1.0;
    double ep = -1.0;
    QList<int> positions;
    QList<double> thresholds;
    // The detectors accept an empty series: they return 0 with a zero count and no positions.
    QCOMPARE(deeps.DetectDEp(QList<ushort>(), 40, {}, 2.0, count, photons, positions), 0);
    QCOMPARE(count, 0.0);
    QCOMPARE(deeps.RobustDetectDEp(QList<ushort>(), 40, {}, 2.0, count, photons, positions), 0);
    QCOMPARE(count, 0.0);
    QCOMPARE(deeps.rawEventCount, 0);
    QCOMPARE(deeps.DetectDEpEPp(QList<ushort>(), DetectedDefects(), DefectParams(), {}, 2.0, count, photons,
                                positions, ep, thresholds),
             0);
    QCOMPARE(ep, 0.0);
    QList<double> filtered;
    QCOMPARE(deeps.AdaptiveLFilter(QList<int>(), 2, 0.0, 1.0, filtered, 0), 0);
    QVERIFY(filtered.isEmpty());
    QVERIFY(positions.isEmpty());

    Peakwise processor;
    processor.params = &params;
    // Raw statistics on no bins give 0 and leave a zero rate and spread rather than dividing by
    // nothing.
    QCOMPARE(processor.BrantixRawSignalStats(QList<ushort>(), 10.0, 2.0, {}, DetectedDefects()), 0);
    QCOMPARE(processor.legacyStats.photonRate, 0.0);
    QCOMPARE(processor.legacyStats.noiseStdDev, 0.0);
}

void tst_Peakwise::effectiveBaseline_data()
{
    QTest::addColumn<double>("baseline");
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("expected");
    // Blends weight x estimate + (1 - weight) x baseline: 0.75 x 10 + 0.25 x 4 = 8.5; with no
    // baseline, or a weight outside 0..1, the estimate of 10 is returned as it is.
    QTest::newRow("blend") << 4.0 << 0.75 << 10.0 * 0.75 + 4.0 * 0.25;
    QTest::newRow("weight 1 keeps the estimate") << 4.0 << 1.0 << 10.0;
    QTest::newRow("weight 0 takes the baseline") << 4.0 << 0.0 << 4.0;
    QTest::newRow("no baseline") << 0.0 << 0.75 << 10.0;
    QTest::newRow("weight above 1") << 4.0 << 1.5 << 10.0;
    QTest::newRow("negative weight") << 4.0 << -0.5 << 10.0;
}

void tst_Peakwise::effectiveBaseline()
{
    QFETCH(double, baseline);
    QFETCH(double, weight);
    QFETCH(double, expected);
    AnalysisParams params;
    params.BaselineNoise = baseline;
    params.SampleNoiseWeight = weight;
    NoiseEst estimator(&params);
    QCOMPARE(estimator.CalculateEffectiveBaseline(10.0), expected);
}

void tst_Peakwise::flatSeriesTracker_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("n");
    // Flat series of a few levels and lengths, traced against the model built in the test below.
    QTest::newRow("flat 1") << 1 << 600;
    QTest::newRow("flat 9") << 9 << 600;
    QTest::newRow("flat 40") << 40 << 600;
    // Series shorter than, as long as and just longer than the windows (81
    // and 101 bins), and lengths that leave 1 to 3 inner windows over after
    // groups of four.
    QTest::newRow("flat 40, 30 bins") << 40 << 30;
    QTest::newRow("flat 40, 81 bins") << 40 << 81;
    QTest::newRow("flat 40, 101 bins") << 40 << 101;
    QTest::newRow("flat 40, 102 bins") << 40 << 102;
    QTest::newRow("flat 40, 107 bins") << 40 << 107;
    QTest::newRow("flat 40, 111 bins") << 40 << 111;
    QTest::newRow("flat 9, 601 bins") << 9 << 601;
    QTest::newRow("flat 9, 603 bins") << 9 << 603;
}

void tst_Peakwise::flatSeriesTracker()
{
    QFETCH(int, value);
    QFETCH(int, n);
    AnalysisParams params;
    NoiseEst estimator(&params);
    const QList<ushort> bins = repeated(value, n);
    const double v = value;

    // The tracked level of a flat series: starts at v - 1.335178 sqrt(v),
    // climbs by 1 below v, gains 0.1+ at v, drops by 10 (not below 0) above.
    // The pass over the first bins again starts from the level at the end.
    const double step = 0x1.999999999999bp-4;
    // One step of the tracked level: compare decides the direction, base is the level it changes.
    auto next = [&](double compare, double base) {
        if (compare < v)
            return base + 1.0;
        if (compare == v)
            return base + step;
        return std::max(base - 10.0, 0.0);
    };
    // The first pass fills every level from the one before it. The second pass rewrites indices 2
    // up to min(MinimumNumBins, n) - 1, and its first rewrite adds to b[1] the step chosen by the
    // final level b[n - 1]; with the default MinimumNumBins of 500 and n = 600 it covers indices 2
    // to 499.
    auto track = [&](double start, bool again) {
        QList<double> b(n, start);
        for (int i = 0; i + 1 < n; ++i)
            b[i + 1] = next(b[i], b[i]);
        if (again) {
            for (int j = 0; j <= std::min(params.MinimumNumBins - 3, n - 3); ++j)
                b[j + 2] = next(j == 0 ? b[n - 1] : b[j + 1], b[j + 1]);
        }
        return b;
    };
    // Every level: the centred mean of 2 half + 1 values, padded with the
    // series' mean beyond either end.
    auto smoothed = [&](const QList<double> &e, int half) {
        double a = 0.0;
        for (double x : e)
            a += x;
        a /= n;
        QList<double> levels;
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int j = i - half; j <= i + half; ++j)
                sum += (j < 0 || j >= n) ? a : e[j];
            levels.append(sum / (2.0 * half + 1.0));
        }
        return levels;
    };
    auto smoothMean = [&](const QList<double> &e, int half) {
        double total = 0.0;
        for (double x : smoothed(e, half))
            total += x;
        return total / n;
    };
    auto compareLevels = [](const QList<double> &actual, const QList<double> &expected) {
        for (qsizetype i = 0; i < expected.size(); ++i)
            QUORIN_COMPARE_NUM(actual.at(i), expected.at(i), 1e-12, 0.0);
    };
    // Inverts x - 1.335178 sqrt(x): taking r = sqrt(x) gives r^2 - 1.335178 r - level = 0, whose
    // positive root is computed here, so toMean(v - 1.335178 sqrt(v)) returns v.
    auto toMean = [](double level) {
        const double r = (std::sqrt(4.0 * level + 1.335178 * 1.335178) + 1.335178) / 2.0;
        return r * r;
    };

    // Model of CalculateNoiseBrantixAlg: two passes from v - 1.335178 sqrt(v), each converted
    // level capped at the flat value.
    QList<double> capped;
    for (double level : track(v - 1.335178 * std::sqrt(v), true))
        capped.append(std::min(toMean(level), v));
    // Model of the modified estimator: a single pass from v - 1.29 sqrt(v), with no cap.
    QList<double> plain;
    for (double level : track(v - 1.29 * std::sqrt(v), false))
        plain.append(toMean(level));

    double level = 0.0;
    QList<double> levels(n, -1.0);
    // The plain estimator smooths over 101 bins (half-width 50), the modified one over 81
    // (half-width 40).
    QCOMPARE(estimator.CalculateNoiseBrantixAlg(bins, level, levels), 0);
    QUORIN_COMPARE_NUM(level, smoothMean(capped, 50), 1e-12, 0.0);
    compareLevels(levels, smoothed(capped, 50));
    // The cap keeps every reported level at or below the flat value.
    for (double x : levels)
        QVERIFY(x <= v);
    if (value == 1)
        QCOMPARE(level, 1.0); // every converted level is above 1 and capped

    QList<double> modified(n, -1.0);
    QCOMPARE(estimator.CalculateNoiseBrantixAlgModified(bins, level, modified), 0);
    QUORIN_COMPARE_NUM(level, smoothMean(plain, 40), 1e-12, 0.0);
    compareLevels(modified, smoothed(plain, 40));
    if (value == 1)
        QVERIFY(level > 1.7); // no cap: every converted level is at least 1.3352^2
}

void tst_Peakwise::fastEstimator_data()
{
    QTest::addColumn<QList<ushort>>("bins");
    QTest::addColumn<double>("irq");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("spike");

    // n = 8: Q1 is the sorted element at 2 (3), Q3 the one at 6 (7).
    // Fence 1.5 x 4 + 7 = 13 keeps all; level 0.5 x 4.5 + 0.5 x 3.
    QTest::newRow("quartiles of eight") << ushorts({8, 1, 7, 2, 6, 3, 5, 4}) << 1.5 << 3.75
                                        << std::sqrt(14.0 / 3.0 - 4.0) << -7.0;
    // 30 lies above the fence 13 and below 7 + 8 x 4: a spike. Kept 1..7
    // (m = 7, element 1 is 2): level 0.5 x 4 + 0.5 x 2 = 3; low set 1, 2.
    QTest::newRow("one spike") << ushorts({1, 2, 3, 4, 5, 6, 7, 30}) << 1.5 << 3.0 << 0.5 << 30.0;
    // Bins above 46,340 square beyond 32 bits. Q1 60004, Q3 60100, all kept;
    // level 0.5 x 60051.5 + 0.5 x 60004; low set 60000..60006: variance 5.
    QTest::newRow("bins of 60,000") << ushorts({60000, 60002, 60004, 60006, 60100, 60100, 60100, 60100}) << 1.5
                                    << 60027.75 << std::sqrt(5.0) << -7.0;
    // A fence below every bin keeps nothing: the whole series is kept.
    // Sorted 1..8: level 0.5 x 4.5 + 0.5 x 3; every bin lies between the
    // fence and Q3 + 8 IQR (39), so all are spikes.
    QTest::newRow("fence below every bin") << ushorts({8, 1, 7, 2, 6, 3, 5, 4}) << -1000.0 << 3.75
                                           << std::sqrt(14.0 / 3.0 - 4.0) << 4.5;
}

// irqMultiple comes from the configuration and is overwritten per row; a spike output left at -7
// shows that no spike was found.
void tst_Peakwise::fastEstimator()
{
    QFETCH(QList<ushort>, bins);
    QFETCH(double, irq);
    QFETCH(double, level);
    QFETCH(double, sd);
    QFETCH(double, spike);
    AnalysisParams params;
    NoiseEst estimator(&params);
    QCOMPARE(estimator.irqMultiple, 1.5); // from the configuration
    estimator.irqMultiple = irq;
    double outLevel = 0.0;
    double outSD = 0.0;
    double outSpike = -7.0;
    QCOMPARE(estimator.CalculateNoiseFastAlg(bins, outLevel, outSD, outSpike), 0);
    QCOMPARE(outLevel, level);
    QUORIN_COMPARE_NUM(outSD, sd, 1e-6, 0.0);
    QCOMPARE(outSpike, spike);
}

void tst_Peakwise::robustEstimate_data()
{
    QTest::addColumn<QList<ushort>>("tail");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<double>("skewness");

    // Sample skewness with n - 1 in both the spread and the third moment: d3 / ((n - 1) sd^3).
    auto skewOf = [](const QList<double> &t) {
        double mean = 0.0;
        for (double x : t)
            mean += x;
        mean /= t.size();
        double d2 = 0.0;
        double d3 = 0.0;
        for (double x : t) {
            d2 += (x - mean) * (x - mean);
            d3 += (x - mean) * (x - mean) * (x - mean);
        }
        const double sd = std::sqrt(d2 / (t.size() - 1));
        return d3 / ((t.size() - 1) * sd * sd * sd);
    };
    // Iteration 0 removes the bright tail, 1 removes nothing, 2 finds the
    // same level and stops.
    QTest::newRow("bright tail sets the weight")
        << ushorts({100, 150, 200, 300, 500}) << 2 << skewOf({100, 150, 200, 300, 500});
    // Without a tail a single iteration ends the loop.
    QTest::newRow("no tail") << QList<ushort>() << 1 << 0.0;
    // A one-bin, flat or low-skewed tail is expected to log a skewness of 0, so the weight becomes
    // 0.6 / 1 + 0.2 = 0.8 and the level 0.8 x 5 + 0.2 x 4 = 4.8.
    QTest::newRow("one-bin tail") << ushorts({500}) << 2 << 0.0;
    QTest::newRow("flat tail") << ushorts({300, 300, 300}) << 2 << 0.0;
    QTest::newRow("tail skewed low") << ushorts({100, 480, 490, 500, 500}) << 2 << 0.0;
}

void tst_Peakwise::robustEstimate()
{
    QFETCH(QList<ushort>, tail);
    QFETCH(int, iterations);
    QFETCH(double, skewness);
    ensureLogger();

    // 999 background bins 4, 5, 6 (mean 5, tenth 4) and the tail.
    QList<ushort> bins;
    // 333 copies of 4, 5, 6: the mean is 5 and the tenth-percentile value 4, whatever tail
    // follows.
    for (int i = 0; i < 333; ++i)
        bins << 4 << 5 << 6;
    bins.append(tail);
    AnalysisParams params;
    NoiseEst estimator(&params);
    double level = 0.0;
    double sd = -1.0;
    const qint64 mark = logMark();
    QCOMPARE(estimator.RobustBkgNoiseEstimation(bins, level, sd), 0);

    const double weight = 0.6000000000000001 / (std::pow(skewness, 1.5) + 1.0) + 0.2;
    const double expectedLevel = 5.0 * weight + (1.0 - weight) * 4.0;
    QUORIN_COMPARE_NUM(level, expectedLevel, 1e-14, 0.0);
    // The spread is that of the 999 background bins alone: 333 x (1 + 0 + 1) = 666 over 998, so
    // the tail must be left out of it.
    QUORIN_COMPARE_NUM(sd, std::sqrt(666.0 / 998.0), 1e-14, 0.0);
    // The last Info line reports the iteration count, the tenth and mean values, the skewness, the
    // weight and the final level in g6 form.
    const QString expected = "[Info] iter=" + QString::number(iterations) + " rerr=0 tenth=4 mu=5 new_nl=4.5 skewness="
        + g6(skewness) + " weight=" + g6(weight) + " noiseLevel=" + g6(expectedLevel) + "\n";
    QVERIFY2(logSince(mark).endsWith(expected), qPrintable(logSince(mark) + " / " + expected));
}

void tst_Peakwise::estimatorsMatchReference_data()
{
    QTest::addColumn<int>("index");
    const QJsonArray cases = m_estimatorReference.value("cases").toArray();
    // One row per reference case, named after its name field.
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(qPrintable(cases.at(i).toObject().value("name").toString())) << i;
}

void tst_Peakwise::estimatorsMatchReference()
{
    QFETCH(int, index);
    // Every result is compared with the fixture at a relative tolerance of 1e-9; level lists are
    // sampled every levelStride bins.
    const QJsonObject c = m_estimatorReference.value("cases").toArray().at(index).toObject();
    const QJsonObject p = c.value("params").toObject();
    const QList<ushort> bins = ushortsFromJson(c.value("bins").toArray());
    const int stride = c.value("levelStride").toInt();
    const double rel = 1e-9;

    AnalysisParams params;
    params.NumOfSigma = p.value("NumOfSigma").toDouble();
    params.BaselineNoise = p.value("BaselineNoise").toDouble();
    params.MinimumNumBins = p.value("MinimumNumBins").toInt();
    NoiseEst estimator(&params);
    // irq is overwritten after construction, as in fastEstimator.
    estimator.irqMultiple = p.value("irq").toDouble();

    auto compareLevels = [&](const QList<double> &levels, const QJsonObject &ref) {
        const QJsonArray sample = ref.value("noiseLevels").toArray();
        for (int k = 0; k < sample.size(); ++k)
            QUORIN_COMPARE_NUM(levels.at(k * stride), sample.at(k).toDouble(), rel, 0.0);
    };

    double level = 0.0;
    double sd = 0.0;
    QList<double> levels(bins.size(), 0.0);
    QCOMPARE(estimator.CalculateNoiseBrantixAlg(bins, level, levels), 0);
    QUORIN_COMPARE_NUM(level, c.value("brantix").toObject().value("noiseLevel").toDouble(), rel, 0.0);
    compareLevels(levels, c.value("brantix").toObject());

    QCOMPARE(estimator.CalculateNoiseBrantixAlgModified(bins, level, levels), 0);
    QUORIN_COMPARE_NUM(level, c.value("brantixModified").toObject().value("noiseLevel").toDouble(), rel, 0.0);
    compareLevels(levels, c.value("brantixModified").toObject());

    const QJsonObject fast = c.value("fast").toObject();
    double spike = -1.0;
    QCOMPARE(estimator.CalculateNoiseFastAlg(bins, level, sd, spike), 0);
    QUORIN_COMPARE_NUM(level, fast.value("noiseLevel").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(sd, fast.value("noiseSD").toDouble(), rel, 1e-12);
    QUORIN_COMPARE_NUM(spike, fast.value("spikeMean").toDouble(), rel, 0.0);

    const QJsonObject nivo = c.value("nivo").toObject();
    QCOMPARE(estimator.EstimateNivoBackgroundNoise(bins, level, sd, levels, 40, 10), 0);
    QUORIN_COMPARE_NUM(level, nivo.value("noiseLevel").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(sd, nivo.value("noiseSD").toDouble(), rel, 0.0);

    const QJsonObject robust = c.value("robust").toObject();
    sd = -1.0;
    QCOMPARE(estimator.RobustBkgNoiseEstimation(bins, level, sd), 0);
    QUORIN_COMPARE_NUM(level, robust.value("noiseLevel").toDouble(), rel, 0.0);
    // A null reference spread means the estimator must not write the spread, so it keeps the -1
    // set just above.
    if (robust.value("noiseSD").isNull())
        QCOMPARE(sd, -1.0);
    else
        QUORIN_COMPARE_NUM(sd, robust.value("noiseSD").toDouble(), rel, 0.0);

    const QJsonObject poisson = c.value("poisson").toObject();
    QList<double> flat(bins.size(), -1.0);
    QCOMPARE(estimator.EstimateNivoBkgPoissonianNoise(bins, level, sd, flat), 0);
    QUORIN_COMPARE_NUM(level, poisson.value("noiseLevel").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(sd, poisson.value("noiseSD").toDouble(), rel, 0.0);
    // The Poissonian estimator fills every per-bin level with its single overall level.
    QCOMPARE(flat, QList<double>(bins.size(), level));
}

void tst_Peakwise::poissonSumEdges_data()
{
    QTest::addColumn<double>("lambda");
    QTest::newRow("0") << 0.0;
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("1") << 1.0;
    QTest::newRow("10") << 10.0;
    QTest::newRow("300") << 300.0;
    // At 800, e^-800 underflows to 0 in a double: the one-term sum is then 0 and the bound becomes
    // 1.
    QTest::newRow("800, e^-800 underflows") << 800.0;
}

void tst_Peakwise::poissonSumEdges()
{
    QFETCH(double, lambda);
    AnalysisParams params;
    NoiseEst estimator(&params);
    // k of zero or below gives an empty sum.
    QCOMPARE(estimator.ComputePoissonCDF(lambda, 0), 0.0);
    QCOMPARE(estimator.ComputePoissonCDF(lambda, -3), 0.0);
    QUORIN_COMPARE_NUM(estimator.ComputePoissonCDF(lambda, 1), lambda * std::exp(-lambda), 1e-13, 0.0);
    // The term of 0 is left out: the sum never reaches 1 - e^-lambda.
    QVERIFY(estimator.ComputePoissonCDF(lambda, 100000) <= 1.0 - std::exp(-lambda) + 1e-12);
}

void tst_Peakwise::poissonQuantile_data()
{
    QTest::addColumn<double>("lambda");
    QTest::addColumn<int>("k");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("10") << 10.0 << 14 << QStringList();
    QTest::newRow("30") << 30.0 << 36 << QStringList();
    QTest::newRow("3.7") << 3.7 << 6 << QStringList();

    // Below about 2.12 the sum never reaches 0.88: both searches end by the
    // roundoff rule, the coarse one at 16, the fine one at 12.
    const double s11 = literalPoissonSum(1.0, 11);
    const double s12 = literalPoissonSum(1.0, 12);
    const double s16 = literalPoissonSum(1.0, 16);
    // The coarse search probes 1, 6, 11 and 16 and stops when S(16) - S(11) < 1e-6; the fine
    // search from 11 stops at 12, and each stop logs a Warning with its differences in g6 form.
    QTest::newRow("1") << 1.0 << 12
                       << QStringList {"calculateInvPoissonCDF: Numerical Roundoff Error k_start=1 k_end=100000 ck=16"
                                       " diff_p=" + g6(s16 - s11) + " cur_p=" + g6(s11) + " next_p=" + g6(s16),
                                       "fineSearchInvPoissonCDF: Numerical Roundoff Error ck=12 k_end=16 diff_p="
                                           + g6(s12 - s11) + " cur_p=" + g6(s11) + " next_p=" + g6(s12)};
    // With lambda 0 every sum is 0: the coarse search stops at 5 on equal sums, the fine one at 1.
    QTest::newRow("0")
        << 0.0 << 1
        << QStringList {"calculateInvPoissonCDF: Numerical Roundoff Error k_start=0 k_end=100000 ck=5 diff_p=0"
                        " cur_p=0 next_p=0",
                        "fineSearchInvPoissonCDF: Numerical Roundoff Error ck=1 k_end=5 diff_p=0 cur_p=0 next_p=0"};
}

void tst_Peakwise::poissonQuantile()
{
    QFETCH(double, lambda);
    QFETCH(int, k);
    QFETCH(QStringList, warnings);
    ensureLogger();
    AnalysisParams params;
    NoiseEst estimator(&params);
    int found = -1;
    const qint64 mark = logMark();
    // 0.88 is the probability searched for; the return value 0 means success even when a search
    // ended by the roundoff rule.
    QCOMPARE(estimator.calculateInvPoissonCDF(lambda, 0.88, found), 0);
    QCOMPARE(found, k);

    QStringList logged;
    // Every line logged during the call must be a Warning; the text after its 10-character tag is
    // collected, so an empty list means nothing was logged.
    for (const QString &line : logSince(mark).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf("[Warning] ");
        QVERIFY2(at > 0, qPrintable(line));
        logged.append(line.mid(at + 10));
    }
    QCOMPARE(logged, warnings);
}

void tst_Peakwise::poissonSumsMatchScipy()
{
    const QJsonArray sums = loadJson("poisson_reference.json").value("sums").toArray();
    // A guard against an empty or truncated fixture, which would pass without comparing anything.
    QVERIFY(sums.size() > 50);
    AnalysisParams params;
    NoiseEst estimator(&params);
    for (const QJsonValue &v : sums) {
        const QJsonObject row = v.toObject();
        const double lambda = row.value("lambda").toDouble();
        const int k = row.value("k").toInt();
        const double value = estimator.ComputePoissonCDF(lambda, k);
        QString message;
        // QFAIL names lambda and k, so a mismatch deep inside the table can be found.
        if (!TestSupport::fuzzyCompare(value, row.value("value").toDouble(), 1e-10, 0.0, &message))
            QFAIL(qPrintable(QString("lambda %1, k %2: %3").arg(lambda).arg(k).arg(message)));
    }
}

void tst_Peakwise::poissonQuantilesMatchScipy()
{
    const QJsonArray quantiles = loadJson("poisson_reference.json").value("quantiles").toArray();
    QVERIFY(quantiles.size() > 40);
    AnalysisParams params;
    NoiseEst estimator(&params);
    for (const QJsonValue &v : quantiles) {
        const QJsonObject row = v.toObject();
        const double lambda = row.value("lambda").toDouble();
        int k = -1;
        QCOMPARE(estimator.calculateInvPoissonCDF(lambda, 0.88, k), 0);
        if (k != row.value("k").toInt())
            QFAIL(qPrintable(QString("lambda %1: k %2, expected %3").arg(lambda).arg(k).arg(row.value("k").toInt())));
    }
}

void tst_Peakwise::poissonQuantilesMatchLiteralSum()
{
    AnalysisParams params;
    NoiseEst estimator(&params);
    QList<double> lambdas;
    // 0 to 5 in steps of 0.05 (101 values), then 5 upwards in steps of 0.37; that loop ends near
    // 199.99, so 200 itself is appended.
    for (int i = 0; i <= 100; ++i)
        lambdas.append(i * 0.05);
    for (double lambda = 5.0; lambda <= 200.0; lambda += 0.37)
        lambdas.append(lambda);
    lambdas.append(200.0);
    for (double lambda : lambdas) {
        int k = -1;
        QCOMPARE(estimator.calculateInvPoissonCDF(lambda, 0.88, k), 0);
        const int literal = literalQuantile(lambda, 0.88);
        if (k != literal)
            QFAIL(qPrintable(QString("lambda %1: k %2, literal sum gives %3").arg(lambda).arg(k).arg(literal)));
    }
}

void tst_Peakwise::poissonEstimatorAllZero()
{
    ensureLogger();
    AnalysisParams params;
    NoiseEst estimator(&params);
    // 600 zero bins: every level, spread and per-bin level must come out 0.
    const QList<ushort> bins = repeated(0, 600);
    double level = -1.0;
    double sd = -1.0;
    QList<double> levels(600, -1.0);
    const qint64 mark = logMark();
    QCOMPARE(estimator.EstimateNivoBkgPoissonianNoise(bins, level, sd, levels), 0);
    QCOMPARE(level, 0.0);
    QCOMPARE(sd, 0.0);
    QCOMPARE(levels, QList<double>(600, 0.0));

    // sqrt(0)/0 never converges: 100 passes, each search ending by the
    // roundoff rule (two Warnings per pass).
    const QString text = logSince(mark);
    QCOMPARE(text.count("[Warning] calculateInvPoissonCDF: Numerical Roundoff Error"), 100);
    QCOMPARE(text.count("[Warning] fineSearchInvPoissonCDF: Numerical Roundoff Error"), 100);
    // The closing Info line reports the 100 passes with all figures 0.
    QVERIFY2(text.endsWith("[Info] iters=100 medmad=0 lq=0  bkgNoise=0 cur_nl=0\n"), qPrintable(text.right(200)));
}

void tst_Peakwise::effectiveNoiseOffset_data()
{
    QTest::addColumn<double>("baseline");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("offset");
    // With NumOfSigma at its default of 6: the first row expects an offset of 6 sqrt(2), about
    // 8.49, the second 6 x 3 = 18.
    QTest::newRow("baseline 4, noise 1: sqrt(4)") << 4.0 << 1.0 << 6.0 * std::sqrt(2.0);
    QTest::newRow("no baseline") << 0.0 << 9.0 << 6.0 * 3.0;
}

void tst_Peakwise::effectiveNoiseOffset()
{
    QFETCH(double, baseline);
    QFETCH(double, noise);
    QFETCH(double, offset);
    AnalysisParams params;
    params.BaselineNoise = baseline;
    DetectDeeps deeps(&params);
    QCOMPARE(deeps.rawEventCount, 0);
    QCOMPARE(deeps.fixedOffset, 0.0);
    QCOMPARE(deeps.deThreshold, 0.0);

    // A bin just above offset + noise is an event, one just below is not.
    const QList<ushort> bins = {ushort(std::floor(offset + noise)), ushort(std::floor(offset + noise) + 1)};
    double count = 0.0;
    double photons = 0.0;
    QList<int> positions;
    // Turning normalisation off leaves the count and the photons unscaled.
    params.NormalizeWellScanTimeInSeconds = 0;
    deeps.DetectDEp(bins, 40, {noise, noise}, noise, count, photons, positions);
    QCOMPARE(deeps.fixedOffset, offset);
    QCOMPARE(deeps.deThreshold, noise + 6.0 * std::sqrt(noise));
    QCOMPARE(positions, QList<int>({1}));
    QCOMPARE(photons, bins.at(1) - noise);
}

void tst_Peakwise::normalisationFactor_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("factor");
    // The factor is seconds / (bins x 40 us): 25000 bins are 1 s, giving 1; 12500 are 0.5 s,
    // giving 2; two seconds over 1 s gives 2; with 0 seconds the factor is 1.
    QTest::newRow("one second of 40 us bins") << 25000 << 1 << 1.0;
    QTest::newRow("half a second") << 12500 << 1 << 2.0;
    QTest::newRow("normalised to two seconds") << 25000 << 2 << 2.0;
    QTest::newRow("normalisation off") << 12500 << 0 << 1.0;
}

void tst_Peakwise::normalisationFactor()
{
    QFETCH(int, bins);
    QFETCH(int, seconds);
    QFETCH(double, factor);
    ensureLogger();
    AnalysisParams params;
    params.NormalizeWellScanTimeInSeconds = seconds;
    params.AnalysisBinTime = 40;
    QList<ushort> series(bins, 1);
    // A bin of 100 every 500 bins over a noise of 1: ceil(bins / 500) events of 99 photons each,
    // for example 50 in 25000 bins.
    for (int i = 0; i < bins; i += 500)
        series[i] = 100;
    const int events = (bins + 499) / 500;

    DetectDeeps deeps(&params);
    double count = 0.0;
    double photons = 0.0;
    QList<int> positions;
    deeps.DetectDEp(series, 40, QList<double>(bins, 1.0), 1.0, count, photons, positions);
    // rawEventCount keeps the unscaled number of events; count and photons are multiplied by the
    // factor.
    QCOMPARE(deeps.rawEventCount, events);
    QCOMPARE(count, events * factor);
    QCOMPARE(photons, events * 99.0 * factor);

    double ep = 0.0;
    QList<double> thresholds;
    positions.clear();
    const qint64 mark = logMark();
    deeps.DetectDEpEPp(series, DetectedDefects(), DefectParams(), QList<double>(bins, 1.0), 1.0, count, photons,
                       positions, ep, thresholds);
    QCOMPARE(count, events * factor);
    QCOMPARE(thresholds.size(), bins);
    // Each call of the noise-list overload ends its log with a Fatal summary of bin count, list
    // length, events and scaling.
    QVERIFY(logSince(mark).endsWith("[Fatal] DetectDeeps::DetectDEpEPp bin_cnt=" + QString::number(bins)
                                    + " snVec.length()=" + QString::number(bins)
                                    + " des=" + QString::number(events) + " scaling=" + g6(factor) + "\n"));

    positions.clear();
    // The scalar overload must scale the count the same way.
    deeps.DetectDEpEPp(series, DetectedDefects(), DefectParams(), 1.0, count, photons, positions, ep);
    QCOMPARE(count, events * factor);
}

void tst_Peakwise::shortNoiseList()
{
    ensureLogger();
    AnalysisParams params;
    params.NormalizeWellScanTimeInSeconds = 0;
    DetectDeeps deeps(&params);
    double count = 0.0;
    double photons = 0.0;
    QList<int> positions;
    const qint64 mark = logMark();
    // Noise 0: offset 0. The first two bins use the list (10), the tail 0.
    deeps.DetectDEp(ushorts({5, 5, 5, 5}), 40, {10.0, 10.0}, 0.0, count, photons, positions);
    // Bins 0 and 1 (5 against 10) are not events; bins 2 and 3 are, with 5 photons each, 10 in
    // all.
    QCOMPARE(positions, QList<int>({2, 3}));
    QCOMPARE(count, 2.0);
    QCOMPARE(photons, 10.0);
    QVERIFY(logSince(mark).endsWith("[Fatal]  Incorrect counting: bin_cnt=4 snVec.length()=2 deSignal=2\n"));
}

// Every bin flagged by a bead leaves nothing to analyse: all outputs stay at 0, thresholds stay
// empty, and three log lines appear in a fixed order.
void tst_Peakwise::everyBinFlagged()
{
    ensureLogger();
    AnalysisParams params;
    DetectDeeps deeps(&params);
    DetectedDefects defects;
    defects.beadPositions = {0};
    defects.beadFlags = {1, 1, 1};
    double count = -1.0;
    double photons = -1.0;
    double ep = -1.0;
    QList<int> positions;
    QList<double> thresholds;
    const qint64 mark = logMark();
    deeps.DetectDEpEPp(ushorts({9, 90, 9}), defects, DefectParams(), {2.0, 2.0, 2.0}, 2.0, count, photons,
                       positions, ep, thresholds);
    QCOMPARE(count, 0.0);
    QCOMPARE(photons, 0.0);
    QCOMPARE(ep, 0.0);
    QVERIFY(positions.isEmpty());
    QVERIFY(thresholds.isEmpty());
    QStringList lines = logSince(mark).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).endsWith("[Fatal]  Incorrect counting: bin_cnt=0 snVec.length()=3 deP=0"));
    QVERIFY(lines.at(1).endsWith("[Warning] Negative EPp or no valid bins: bin_cnt=0 deP=0 epP=0 NL=2"));
    QVERIFY(lines.at(2).endsWith("[Fatal] DetectDeeps::DetectDEpEPp bin_cnt=0 snVec.length()=3 des=0 scaling=1"));
}

void tst_Peakwise::eventPhotonsOfFaintBin_data()
{
    QTest::addColumn<bool>("noiseList");
    QTest::addColumn<double>("photons");
    QTest::addColumn<QString>("warning");
    // One bin of 1 with noise 2: the noise-list overload gives 1 - 0.866 x 1^0.9, about 0.134,
    // while the scalar one gives 1 - 1^0.6 = 0 and logs a Warning.
    QTest::newRow("noise-list overload: 1 - 0.866 x 1^0.9") << true << 1.0 - 0.8660254037844386 << QString();
    QTest::newRow("scalar overload: 1 - 1^0.6")
        << false << 0.0 << QStringLiteral("[Warning] Vordane detect deep: cnt=1 deP=0 de_ph=0 epP=0\n");
}

void tst_Peakwise::eventPhotonsOfFaintBin()
{
    QFETCH(bool, noiseList);
    QFETCH(double, photons);
    QFETCH(QString, warning);
    ensureLogger();
    AnalysisParams params;
    params.NormalizeWellScanTimeInSeconds = 0;
    DetectDeeps deeps(&params);
    double count = 0.0;
    double dePhotons = 0.0;
    double ep = -1.0;
    QList<int> positions;
    QList<double> thresholds;
    const qint64 mark = logMark();
    if (noiseList)
        deeps.DetectDEpEPp(ushorts({1}), DetectedDefects(), DefectParams(), {2.0}, 2.0, count, dePhotons, positions,
                           ep, thresholds);
    else
        deeps.DetectDEpEPp(ushorts({1}), DetectedDefects(), DefectParams(), 2.0, count, dePhotons, positions, ep);
    // Tolerance 1e-15, then a looser check against the rounded 0.134.
    QUORIN_COMPARE_NUM(ep, photons, 1e-15, 0.0);
    if (noiseList)
        QUORIN_COMPARE_NUM(ep, 0.134, 0.0, 0.0005);
    if (!warning.isEmpty())
        QVERIFY(logSince(mark).endsWith(warning));
}

void tst_Peakwise::checkDefect_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("withPositions");
    QTest::addColumn<bool>("expected");
    // A bin counts as a defect only when its bead or phase flag is set and the matching position
    // list is not empty; an index below 0, past the bins, or past the flag lists gives false.
    QTest::newRow("bead flag") << 1 << true << true;
    QTest::newRow("phase flag") << 3 << true << true;
    QTest::newRow("clear bin") << 0 << true << false;
    QTest::newRow("flags without positions") << 1 << false << false;
    QTest::newRow("index past the bins") << 5 << true << false;
    QTest::newRow("negative index") << -1 << true << false;
    QTest::newRow("bin past the flag lists") << 4 << true << false;
}

void tst_Peakwise::checkDefect()
{
    QFETCH(int, index);
    QFETCH(bool, withPositions);
    QFETCH(bool, expected);
    AnalysisParams params;
    DetectDeeps deeps(&params);
    DetectedDefects defects;
    defects.beadFlags = {0, 1, 0, 0};
    defects.phaseDistFlags = {0, 0, 0, 1};
    if (withPositions) {
        defects.beadPositions = {1};
        defects.phaseDistPositions = {3};
    }
    QCOMPARE(deeps.CheckDefect(ushorts({1, 2, 3, 4, 5}), index, defects), expected);
}

void tst_Peakwise::thresholdGaps_data()
{
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<QList<int>>("gaps");
    // The first gap is always 0 and each further one is the distance to the previous event: 10 - 3
    // = 7, 12 - 10 = 2; with no event the list still holds one 0.
    QTest::newRow("events at 3, 10, 12") << QList<int>({3, 10, 12}) << QList<int>({0, 7, 2});
    QTest::newRow("one event") << QList<int>({6}) << QList<int>({0});
    QTest::newRow("no event") << QList<int>() << QList<int>({0});
}

void tst_Peakwise::thresholdGaps()
{
    QFETCH(QList<int>, events);
    QFETCH(QList<int>, gaps);
    AnalysisParams params;
    DetectDeeps deeps(&params);
    // Noise 1: threshold 1 + 6 x 1 = 7; bins of 7 are not above it.
    QList<ushort> bins(15, 7);
    for (int e : events)
        bins[e] = 8;
    QList<int> positions;
    QList<int> outGaps;
    QCOMPARE(deeps.ThresholdDEs(bins, 1.0, positions, outGaps), 0);
    QCOMPARE(deeps.deThreshold, 7.0);
    QCOMPARE(positions, events);
    QCOMPARE(outGaps, gaps);
}

void tst_Peakwise::adaptiveFilter_data()
{
    // Each output is (x - mean) x g + mean over a window of 2 halfWidth + 1 values, with the ends
    // padded by the end values. A gain of 0 or above is used as given; a negative one is replaced
    // by V / (V + noise variance + 1e-7), where V is the window's variance.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("halfWidth");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("noiseVariance");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<double>>("expected");

    // Extended series 1 | 1 2 3 4 10 | 10: window means of three.
    QTest::newRow("gain 0: window means")
        << QList<int>({1, 2, 3, 4, 10}) << 1 << 0.0 << 0.0 << 0
        << QList<double>({4.0 / 3.0, 2.0, 3.0, 17.0 / 3.0, 8.0});
    QTest::newRow("gain 1: values unchanged")
        << QList<int>({1, 2, 3, 4, 10}) << 1 << 1.0 << 0.0 << 0 << QList<double>({1.0, 2.0, 3.0, 4.0, 10.0});
    // Start 2: positions 0 to 2 hold values[2]: 3 3 3 | 3 4 10 | 10.
    QTest::newRow("start 2, gain 0")
        << QList<int>({1, 2, 3, 4, 10}) << 1 << 0.0 << 0.0 << 2
        << QList<double>({3.0, 3.0, 10.0 / 3.0, 17.0 / 3.0, 8.0});
    // Negative gain: V / (V + noise variance + 1e-7). First window 1 1 2:
    // mean 4/3, V = 2/9; noise variance 2/9.
    QTest::newRow("adaptive gain")
        << QList<int>({1, 2, 3}) << 1 << -1.0 << 2.0 / 9.0 << 0
        << QList<double>({(1.0 - 4.0 / 3.0) * ((2.0 / 9.0) / (4.0 / 9.0 + 1e-7)) + 4.0 / 3.0, 2.0,
                          (3.0 - 8.0 / 3.0) * ((2.0 / 9.0) / (4.0 / 9.0 + 1e-7)) + 8.0 / 3.0});
    // A start past the last value gives an empty output.
    QTest::newRow("start past the values") << QList<int>({1, 2}) << 1 << 0.0 << 0.0 << 2 << QList<double>();
}

void tst_Peakwise::adaptiveFilter()
{
    QFETCH(QList<int>, values);
    QFETCH(int, halfWidth);
    QFETCH(double, gain);
    QFETCH(double, noiseVariance);
    QFETCH(int, start);
    QFETCH(QList<double>, expected);
    AnalysisParams params;
    DetectDeeps deeps(&params);
    QList<double> filtered;
    QCOMPARE(deeps.AdaptiveLFilter(values, halfWidth, gain, noiseVariance, filtered, start), 0);
    QCOMPARE(filtered.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QUORIN_COMPARE_NUM(filtered.at(i), expected.at(i), 1e-14, 1e-14);
}

void tst_Peakwise::detectorsMatchReference_data()
{
    // The detectors use the same cases as the estimators.
    estimatorsMatchReference_data();
}

void tst_Peakwise::detectorsMatchReference()
{
    QFETCH(int, index);
    const QJsonObject c = m_estimatorReference.value("cases").toArray().at(index).toObject();
    const QJsonObject p = c.value("params").toObject();
    const QList<ushort> bins = ushortsFromJson(c.value("bins").toArray());
    const int stride = c.value("levelStride").toInt();
    const double rel = 1e-9;

    AnalysisParams params;
    params.NumOfSigma = p.value("NumOfSigma").toDouble();
    params.BaselineNoise = p.value("BaselineNoise").toDouble();
    params.NormalizeWellScanTimeInSeconds = p.value("NormalizeWellScanTimeInSeconds").toInt();
    params.AnalysisBinTime = p.value("AnalysisBinTime").toInt();

    const QJsonObject d = c.value("defects").toObject();
    DetectedDefects defects;
    defects.beadPositions = intsFromJson(d.value("beadPositions").toArray());
    defects.beadFlags = flagsFromJson(d.value("beadFlags").toArray());

    const QJsonObject list = c.value("noiseList").toObject();
    const double noise = list.value("noise").toDouble();
    // Noise lists are rebuilt here from base, amplitude and count, the same way as the reference
    // values were made.
    const QList<double> levels = referenceNoiseList(list.value("count").toInt(), list.value("base").toDouble(),
                                                    list.value("amplitude").toDouble());
    const QJsonObject clean = c.value("noiseListClean").toObject();
    const QList<double> cleanLevels = referenceNoiseList(
        clean.value("count").toInt(), clean.value("base").toDouble(), clean.value("amplitude").toDouble());

    DetectDeeps deeps(&params);
    double count = 0.0;
    double photons = 0.0;
    double ep = 0.0;
    QList<int> positions;
    QList<double> thresholds;

    const QJsonObject dep = c.value("detectDEp").toObject();
    // The bin time is passed as a ushort, the parameter type of DetectDEp.
    deeps.DetectDEp(bins, ushort(params.AnalysisBinTime), levels, noise, count, photons, positions);
    QCOMPARE(positions, intsFromJson(dep.value("positions").toArray()));
    QCOMPARE(deeps.rawEventCount, dep.value("rawEventCount").toInt());
    QUORIN_COMPARE_NUM(count, dep.value("deCount").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(photons, dep.value("dePhotons").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(deeps.fixedOffset, dep.value("fixedOffset").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(deeps.deThreshold, dep.value("deThreshold").toDouble(), rel, 0.0);

    const QJsonObject withList = c.value("detectDEpEPpLevels").toObject();
    positions.clear();
    deeps.DetectDEpEPp(bins, defects, DefectParams(), cleanLevels, noise, count, photons, positions, ep, thresholds);
    QCOMPARE(positions, intsFromJson(withList.value("positions").toArray()));
    QCOMPARE(deeps.rawEventCount, withList.value("rawEventCount").toInt());
    QUORIN_COMPARE_NUM(count, withList.value("deCount").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(photons, withList.value("dePhotons").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(ep, withList.value("epPhotons").toDouble(), rel, 0.0);
    const QJsonArray sample = withList.value("thresholds").toArray();
    // Thresholds are sampled every levelStride bins, like the estimator levels.
    for (int k = 0; k < sample.size(); ++k)
        QUORIN_COMPARE_NUM(thresholds.at(k * stride), sample.at(k).toDouble(), rel, 0.0);

    const QJsonObject scalar = c.value("detectDEpEPpScalar").toObject();
    positions.clear();
    deeps.DetectDEpEPp(bins, defects, DefectParams(), noise, count, photons, positions, ep);
    QCOMPARE(positions, intsFromJson(scalar.value("positions").toArray()));
    QCOMPARE(deeps.rawEventCount, scalar.value("rawEventCount").toInt());
    QUORIN_COMPARE_NUM(count, scalar.value("deCount").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(photons, scalar.value("dePhotons").toDouble(), rel, 0.0);
    QUORIN_COMPARE_NUM(ep, scalar.value("epPhotons").toDouble(), rel, 0.0);
}

void tst_Peakwise::photonRate_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("overLimit");
    // 25,000 bins of 40 us: one second.
    QTest::newRow("30,000,000 photons in one second") << 25000 << 1200 << 3e7 << true;
    QTest::newRow("22,500,000 photons in one second") << 25000 << 900 << 2.25e7 << false;
    // 40,000 saturated bins hold 2,621,400,000 counts: beyond 32 bits.
    QTest::newRow("saturated well, sum above 2^31") << 40000 << 65535 << 2621400000.0 / 1.6 << true;
}

void tst_Peakwise::photonRate()
{
    QFETCH(int, count);
    QFETCH(int, value);
    QFETCH(double, rate);
    QFETCH(bool, overLimit);
    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 40;
    processor.params = &params;
    // The spread is the root of the squared deviations from the given noise level of 1 over n - 1,
    // hence (value - 1) sqrt(n / (n - 1)).
    QCOMPARE(processor.BrantixRawSignalStats(repeated(value, count), 0.0, 1.0, {}, DetectedDefects()), 0);
    QUORIN_COMPARE_NUM(processor.legacyStats.photonRate, rate, 1e-12, 0.0);
    QCOMPARE(processor.legacyStats.photonRateOverLimit, overLimit);
    QUORIN_COMPARE_NUM(processor.legacyStats.noiseStdDev, (value - 1.0) * std::sqrt(double(count) / (count - 1)),
                       1e-12, 0.0);
}

void tst_Peakwise::legacyStatistics()
{
    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 40;
    processor.params = &params;
    // The event count is read from the stats record, so it is set before the call.
    processor.legacyStats.eventCount = 2;

    // 30 bins of 2 with events at 8 and 20, and a bead over bins 12 and 13.
    QList<ushort> bins = repeated(2, 30);
    bins[8] = 14;
    bins[20] = 10;
    bins[12] = 50;
    bins[13] = 60;
    DetectedDefects defects;
    defects.beadPositions = {12};
    defects.beadFlags = QList<uchar>(30, 0);
    defects.beadFlags[12] = 1;
    defects.beadFlags[13] = 1;

    QCOMPARE(processor.BrantixRawSignalStats(bins, 20.0, 2.0, {8, 20}, defects), 0);
    const RawSignalCharateristics &s = processor.legacyStats;
    // 28 analysed bins: 28 x 40 us; squares 12^2 + 8^2 = 208 over 27.
    const double seconds = 28 * 40 / 1e6;
    QCOMPARE(s.noiseLevel, 2.0);
    QUORIN_COMPARE_NUM(s.photonsPerEvent, 20.0 * seconds / 2, 1e-14, 0.0);
    QUORIN_COMPARE_NUM(s.noiseStdDev, std::sqrt(208.0 / 27.0), 1e-14, 0.0);
    QUORIN_COMPARE_NUM(s.snr, s.photonsPerEvent / std::sqrt(208.0 / 27.0), 1e-14, 0.0);
    QUORIN_COMPARE_NUM(s.photonRate, (26 * 2 + 14 + 10) / seconds, 1e-14, 0.0);
    QCOMPARE(s.defectBins, 2);
    // 2 flagged bins over 2 events gives 1.
    QCOMPARE(s.defectRatio, 1.0); // per detected event, not per bin

    // Event 8: signal (0 + 12 + 0) / 3 = 4; spread over bins 0..18 less the
    // bead: 17 bins, one of 12. Event 20: signal 8/3; bins 10..30 less the
    // bead: 18 bins, one of 8.
    auto snr = [](double signal, int k, double x) {
        // With one nonzero deviation x among k bins, the sum is x and the sum of squares x^2; the
        // 1e-7 keeps a zero spread from dividing by zero.
        return signal / (std::sqrt((x * x - x * x / k) / (k - 1)) + 1e-7);
    };
    const double first = snr(4.0, 17, 12.0);
    const double second = snr(8.0 / 3.0, 18, 8.0);
    QUORIN_COMPARE_NUM(s.meanLocalSNR, (first + second) / 2, 1e-12, 0.0);
    QCOMPARE(s.pctLocalSNRAtLeast2, 100.0 * ((first >= 2) + (second >= 2)) / 2);
    QCOMPARE(s.pctLocalSNRBelow1, 100.0 * ((first < 1) + (second < 1)) / 2);

    // No event: the ratio keeps its value, the local figures become 0.
    processor.legacyStats.eventCount = 0;
    processor.legacyStats.defectRatio = 0.75;
    QCOMPARE(processor.BrantixRawSignalStats(bins, 20.0, 2.0, {8, 20}, defects), 0);
    QCOMPARE(s.defectRatio, 0.75);
    QCOMPARE(s.photonsPerEvent, 0.0);
    QCOMPARE(s.pctLocalSNRAtLeast2, 0.0);
    QCOMPARE(s.pctLocalSNRBelow1, 0.0);
    QVERIFY(s.meanLocalSNR > 0.0);
}

void tst_Peakwise::fewAnalysedBins()
{
    Peakwise processor;
    AnalysisParams params;
    processor.params = &params;
    processor.legacyStats.eventCount = 1;
    DetectedDefects defects;
    defects.phaseDistPositions = {0};
    defects.phaseDistFlags = {1, 1, 0};
    // Phase flags on bins 0 and 1 leave only bin 2: spread, SNR and rate are all 0, and 2 defect
    // bins over 1 event give a ratio of 2.
    QCOMPARE(processor.BrantixRawSignalStats(ushorts({5, 6, 7}), 3.0, 2.0, {2}, defects), 0);
    const RawSignalCharateristics &s = processor.legacyStats;
    QCOMPARE(s.noiseStdDev, 0.0);
    QCOMPARE(s.snr, 0.0);
    QCOMPARE(s.photonRate, 0.0);
    QVERIFY(!s.photonRateOverLimit);
    QCOMPARE(s.defectBins, 2);
    QCOMPARE(s.defectRatio, 2.0);
}

void tst_Peakwise::localSnrWindows_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<double>("expected");

    // 40 bins: value 2 + (i % 3), noise 2, so x - noise is i % 3.
    auto localSnr = [](int first, int last, int spreadFirst, int spreadLast) {
        double s = 0.0;
        for (int j = first; j <= last; ++j)
            s += j % 3;
        s /= (last - first + 1);
        double d = 0.0;
        double d2 = 0.0;
        const int k = spreadLast - spreadFirst + 1;
        for (int j = spreadFirst; j <= spreadLast; ++j) {
            d += j % 3;
            d2 += (j % 3) * (j % 3);
        }
        return s / (std::sqrt((d2 - d * d / k) / (k - 1)) + 1e-7);
    };
    QTest::newRow("event at the first bin") << 0 << localSnr(0, 1, 0, 10);
    QTest::newRow("event at the last bin") << 39 << localSnr(38, 39, 29, 39);
    QTest::newRow("event inside") << 20 << localSnr(19, 21, 10, 30);
}

void tst_Peakwise::localSnrWindows()
{
    QFETCH(int, event);
    QFETCH(double, expected);
    Peakwise processor;
    AnalysisParams params;
    processor.params = &params;
    processor.legacyStats.eventCount = 1;
    QList<ushort> bins;
    for (int i = 0; i < 40; ++i)
        bins.append(ushort(2 + i % 3));
    QCOMPARE(processor.CalculateLocalSNR(bins, 2.0, {event}, DetectedDefects()), 0);
    QUORIN_COMPARE_NUM(processor.legacyStats.meanLocalSNR, expected, 1e-14, 0.0);
    // The below-1 share of a single event is either 100 or 0.
    QCOMPARE(processor.legacyStats.pctLocalSNRBelow1, expected < 1.0 ? 100.0 : 0.0);

    // A flat spread window (every bin noise + 3): sigma 0, SNR 0, below 1.
    QCOMPARE(processor.CalculateLocalSNR(repeated(5, 40), 2.0, {event}, DetectedDefects()), 0);
    QCOMPARE(processor.legacyStats.meanLocalSNR, 0.0);
    QCOMPARE(processor.legacyStats.pctLocalSNRBelow1, 100.0);
    QCOMPARE(processor.legacyStats.pctLocalSNRAtLeast2, 0.0);
}

// Runs the suite under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_Peakwise)

#include "tst_peakwise.moc"
