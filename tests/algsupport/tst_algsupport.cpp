/*
 * Qt Test suite for the algorithm support code. It covers loading a signed JSON configuration into
 * the AlgConfig singleton, the AlgLogger singleton and its line format, the statistics templates,
 * and the numeric helpers of Utils. Configuration tests write fixtures and saltedMd5Hex digests
 * into temporary folders, capture standard error with StreamCapture, and compare the exact message
 * the loader prints. Both singletons are process-wide, so cleanup tears them down after every test
 * run and row, and each loading test assumes it starts with none. Numeric tests are data-driven:
 * each _data function lists inputs with expected values, and comments trace the arithmetic.
 */
#include "AlgConfig.h"
#include "AlgLogger.h"
#include "ConfigSignature.h"
#include "StatSummary.h"
#include "Utils.h"
#include "NonRegularFiles.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <thread>
#include <vector>

using TestSupport::saltedMd5Hex;

namespace {

// Expected value wherever a result must come out NaN, such as statistics of empty or single-value
// data.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Full path of a fixture in the algsupport folder of the test data.
QString fixture(const QString &name)
{
    return TestSupport::testDataPath(QStringLiteral("/algsupport/")) + name;
}

// A file that cannot be opened returns an empty array, so a missing file reads the same as an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written. Old content is truncated first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Wraps a list in a QVariantList, so array-valued members sit in the same map as scalar ones.
QVariantList toVariantList(const QList<int> &list)
{
    QVariantList result;
    for (int v : list)
        result << v;
    return result;
}

QVariantList toVariantList(const QList<double> &list)
{
    QVariantList result;
    for (double v : list)
        result << v;
    return result;
}

// Every configuration value under its key, in declaration order.
QVariantMap configValues(const AlgConfig &c)
{
    // Keys are the JSON spellings, not the member names. CountsForTBEs sits under
    // "Counts_For_TBEs<=", and the four Calibrator members sit under keys such as
    // "Background(DE)". A new member must be added here, because configValues requires exactly 62
    // entries.
    QVariantMap m;
    m["Version"] = c.Version;
    m["LogFile"] = c.LogFile;
    m["MinimumNumBins"] = c.MinimumNumBins;
    m["AnalysisBinTime"] = c.AnalysisBinTime;
    m["RebinIfNeeded"] = c.RebinIfNeeded;
    m["BaselineNoise"] = c.BaselineNoise;
    m["SampleNoiseWeight"] = c.SampleNoiseWeight;
    m["NumOfSigma"] = c.NumOfSigma;
    m["NivoSignalDetection"] = c.NivoSignalDetection;
    m["NormalizeWellScanTimeInSeconds"] = c.NormalizeWellScanTimeInSeconds;
    m["BSDForDE"] = c.BSDForDE;
    m["BSDThreshCoef"] = c.BSDThreshCoef;
    m["DeadTimeInNanoSec"] = c.DeadTimeInNanoSec;
    m["DeadTimeCorrExp"] = c.DeadTimeCorrExp;
    m["TimeBetweenEventsOn"] = c.TimeBetweenEventsOn;
    m["TBE_ExponentialFitOn"] = c.TBE_ExponentialFitOn;
    m["TBE_HistBins"] = c.TBE_HistBins;
    m["Counts_For_TBEs<="] = c.CountsForTBEs;
    m["DEs_For_Threshold"] = c.DEs_For_Threshold;
    m["NivoNoiseEstimation"] = c.NivoNoiseEstimation;
    m["NivoBkgDistNoiseEst"] = c.NivoBkgDistNoiseEst;
    m["TemporalAnalysisResolution"] = c.TemporalAnalysisResolution;
    m["FixedDeEpBlend"] = c.FixedDeEpBlend;
    m["MultiscaleSignalExtraction"] = c.MultiscaleSignalExtraction;
    m["MultiscaleExtractionScales"] = toVariantList(c.MultiscaleExtractionScales);
    m["BrantixAnalysisEnabled"] = c.BrantixAnalysisEnabled;
    m["SimulatedEarlyTerminationEnabled"] = c.SimulatedEarlyTerminationEnabled;
    m["IRQMultiplesForSignalThresholding"] = c.IRQMultiplesForSignalThresholding;
    m["TerminatingThresholdDetectedEvents"] = c.TerminatingThresholdDetectedEvents;
    m["MinimumDetectedEventsForAdaptiveET"] = c.MinimumDetectedEventsForAdaptiveET;
    m["DEsPerSecPtsForComputing"] = c.DEsPerSecPtsForComputing;
    m["DEsPerSecCvOrSlopeChangeThres"] = c.DEsPerSecCvOrSlopeChangeThres;
    m["CurveFittingMaxIters"] = c.CurveFittingMaxIters;
    m["CurveFittingMaxTol"] = c.CurveFittingMaxTol;
    m["SlopeLODDEThreshold"] = c.SlopeLODDEThreshold;
    m["LLOQCalculationDir"] = c.LLOQCalculationDir;
    m["WideDRTopWeightAdj"] = c.WideDRTopWeightAdj;
    m["ParallelEquivForRP"] = c.ParallelEquivForRP;
    m["ZScanReBinNum"] = c.ZScanReBinNum;
    m["ZScanFilterWS"] = c.ZScanFilterWS;
    m["OuterBottomHint"] = c.OuterBottomHint;
    m["BottomThicknessHint"] = c.BottomThicknessHint;
    m["SNRThrCoe"] = c.SNRThrCoe;
    m["SigStrThr"] = c.SigStrThr;
    m["ZScanScals"] = toVariantList(c.ZScanScals);
    m["DetectBead"] = c.DetectBead;
    m["DetectPhaseDist"] = c.DetectPhaseDist;
    m["BeadThr_EFF1"] = c.BeadThr_EFF1;
    m["BeadThr_EFF2"] = c.BeadThr_EFF2;
    m["BeadCountThreshold"] = c.BeadCountThreshold;
    m["AvgFilterWidth"] = c.AvgFilterWidth;
    m["GuardBandWidth"] = c.GuardBandWidth;
    m["OutlierMultiplesForBrightBins"] = c.OutlierMultiplesForBrightBins;
    m["PhaseDistThr"] = c.PhaseDistThr;
    m["LFilterWidth"] = c.LFilterWidth;
    m["LFilterWCoef"] = c.LFilterWCoef;
    m["DetectMultiscaleDefect"] = c.DetectMultiscaleDefect;
    m["MSDSkewnessAdjCoefs"] = toVariantList(c.MSDSkewnessAdjCoefs);
    m["Background(DE)"] = c.CalibratorBackgroundDE;
    m["Slope(DE/fM)"] = c.CalibratorSlopeDEPerFM;
    m["LOD(fM)"] = c.CalibratorLODFM;
    m["Precision(CV)"] = c.CalibratorPrecisionCV;
    return m;
}

// Values of a default-constructed AlgConfig. Each configValues_data row starts from this baseline
// and lists only the keys its fixture should change.
QVariantMap emptyConfigValues()
{
    const AlgConfig empty;
    return ::configValues(empty);
}

// Number of UTF-16 code units of UTF-8 bytes, counted from the lead bytes
// (a four-byte sequence needs a surrogate pair).
int utf16Units(const QByteArray &utf8)
{
    // Continuation bytes (10xxxxxx) add nothing, and a lead byte of 0xF0 or above adds two.
    // Example: "é" as C3 A9 counts 1 and a four-byte emoji counts 2, so non-ASCII text has fewer
    // units than bytes.
    int units = 0;
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80)
            units += (b >= 0xF0) ? 2 : 1;
    }
    return units;
}

// The line the loader is expected to print on standard error when the digest does not match. It
// names both files and gives the signature text as read.
QByteArray signatureFailure(const QString &config, const QString &sig, const QByteArray &sigText)
{
    return "Failed to check signature for config file: " + config.toUtf8() + " and sig file " + sig.toUtf8()
        + " and sig " + sigText + "\n";
}

// Converts values to T, so fractions and out-of-range values follow that conversion, then runs
// GetStatisticsSummary. *unchanged is set when the array is equal afterwards: the summary must not
// reorder its caller's data.
template<typename T>
StatSummary summarise(const QList<double> &values, bool *unchanged)
{
    std::vector<T> data;
    for (double v : values)
        data.push_back(static_cast<T>(v));
    const std::vector<T> original = data;
    StatSummary summary;
    GetStatisticsSummary<T>(data.data(), static_cast<int>(data.size()), &summary);
    *unchanged = data == original;
    return summary;
}

// Same conversion to T, for GetMeanStdev. mean and stdev are written only by the library call.
template<typename T>
void meanStdevOf(const QList<double> &values, double *mean, double *stdev)
{
    std::vector<T> data;
    for (double v : values)
        data.push_back(static_cast<T>(v));
    GetMeanStdev<T>(data.data(), static_cast<int>(data.size()), mean, stdev);
}

// The cast keeps the low 16 bits; every row that uses it stays within 0..65535.
QList<unsigned short> toUShorts(const QList<int> &list)
{
    QList<unsigned short> result;
    for (int v : list)
        result << static_cast<unsigned short>(v);
    return result;
}

} // namespace

// Each test with a _data partner runs once per row, and cleanup runs after each of those runs.
class tst_Algsupport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void signatureText_data();
    void signatureText();
    void signaturePathRule_data();
    void signaturePathRule();
    void loadFailures_data();
    void loadFailures();
    void notRegularFileRefused_data();
    void notRegularFileRefused();
    void secondPathIgnored();
    void failedLoadThenRetry();
    void strayObjectKeepsSingleton();
    void configValues_data();
    void configValues();
    void lineEndsGiveSameDigest_data();
    void lineEndsGiveSameDigest();
    void nonAsciiDigestCoversUtf16Length();
    void defaultConfiguration();
    void signingTool_data();
    void signingTool();
    void twoLibrariesTwoSingletons();

    void logLine_data();
    void logLine();
    void logMultiLineMessage();
    void logMissingFolder();
    void logSecondPathIgnoredAndAppends();
    void logConcurrentLinesStayWhole();

    void statisticsSummary_data();
    void statisticsSummary();
    void meanStdev_data();
    void meanStdev();
    void sortIndexesByValue_data();
    void sortIndexesByValue();
    void nanSamplesStayInBounds();

    void rebinning_data();
    void rebinning();
    void averages_data();
    void averages();
    void poissonMoments_data();
    void poissonMoments();
    void poissonAppends();
    void histogramTBEs_data();
    void histogramTBEs();
    void spacedGrids_data();
    void spacedGrids();
    void fitLSLine_data();
    void fitLSLine();
    void fitLSQuadratic_data();
    void fitLSQuadratic();

private:
    // One temporary folder for the whole run, kept until the object is destroyed. Tests that use
    // it pick distinct file names, and tests that need an untouched folder make their own
    // QTemporaryDir.
    QTemporaryDir m_dir;
};

// Destroys both singletons after every test. The checks require CleanAlgConfigObj to reset the
// config pointer and deleting the logger to reset its getter; otherwise the next test would find a
// leftover object.
void tst_Algsupport::cleanup()
{
    AlgConfig::CleanAlgConfigObj();
    delete AlgLogger::GetAlgLogger();
    QVERIFY(!AlgConfig::GetAlgConfig());
    QVERIFY(!AlgLogger::GetAlgLogger());
}

// The signature file must hold the lowercase digest and nothing else. A trailing LF, CR LF or
// space, or upper-case hex, each refuse the load.
void tst_Algsupport::signatureText_data()
{
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<bool>("loads");

    QTest::newRow("exact") << QByteArray() << false << true;
    QTest::newRow("trailing-lf") << QByteArray("\n") << false << false;
    QTest::newRow("trailing-crlf") << QByteArray("\r\n") << false << false;
    QTest::newRow("trailing-space") << QByteArray(" ") << false << false;
    QTest::newRow("upper-case") << QByteArray() << true << false;
}

void tst_Algsupport::signatureText()
{
    QFETCH(QByteArray, suffix);
    QFETCH(bool, upperCase);
    QFETCH(bool, loads);

    // Fixed names in m_dir are fine: rows run one after another and each overwrites both files.
    const QString config = QDir(m_dir.path()).filePath("signature.json");
    const QString sig = QDir(m_dir.path()).filePath("signature.sig");
    const QByteArray text = readBytes(fixture("minimal.json"));
    QVERIFY(writeBytes(config, text));
    QByteArray sigText = saltedMd5Hex(text);
    if (upperCase)
        sigText = sigText.toUpper();
    sigText += suffix;
    QVERIFY(writeBytes(sig, sigText));

    TestSupport::StreamCapture err(stderr);
    AlgConfig *loaded = AlgConfig::GetAlgConfig(config);
    const QByteArray message = err.finish();
    QCOMPARE(loaded != nullptr, loads);
    // The singleton matches the load result, so both are null after a refusal.
    QCOMPARE(AlgConfig::GetAlgConfig(), loaded);
    // CheckConfigSignature on the same text and signature decides the same way as the file load.
    QCOMPARE(AlgConfig::CheckConfigSignature(QString::fromUtf8(text), QString::fromUtf8(sigText)), loads);
    if (loads) {
        QVERIFY(message.isEmpty());
        // 2000 is the CurveFittingMaxIters of minimal.json, which shows the file was really
        // parsed.
        QCOMPARE(loaded->CurveFittingMaxIters, 2000);
    } else {
        // Text mode turns the CR LF of the signature into a line feed.
        const QByteArray readBack = QByteArray(sigText).replace("\r\n", "\n");
        QCOMPARE(message, signatureFailure(config, sig, readBack));
    }
}

// The signature path replaces the last five characters of the config path with ".sig". So
// "rule.json" and "rule.yaml" give "rule.sig", while "rule.txt" and "rulebook" lose "e.txt" and
// "ebook" and give "rul.sig".
void tst_Algsupport::signaturePathRule_data()
{
    QTest::addColumn<QString>("configName");
    QTest::addColumn<QString>("sigName");

    QTest::newRow("json") << "rule.json" << "rule.sig";
    QTest::newRow("yaml-dot-and-extension-dropped") << "rule.yaml" << "rule.sig";
    QTest::newRow("txt-one-more-character-dropped") << "rule.txt" << "rul.sig";
    QTest::newRow("no-extension") << "rulebook" << "rul.sig";
}

void tst_Algsupport::signaturePathRule()
{
    QFETCH(QString, configName);
    QFETCH(QString, sigName);

    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath(configName);
    const QByteArray text = readBytes(fixture("minimal.json"));
    QVERIFY(writeBytes(config, text));
    // The digest exists only under the expected name, so the load succeeds only if the loader
    // looks there.
    QVERIFY(writeBytes(QDir(dir.path()).filePath(sigName), saltedMd5Hex(text)));
    QVERIFY(AlgConfig::GetAlgConfig(config));
    // Cleared so the signing step starts fresh; the singleton would otherwise keep the first path.
    AlgConfig::CleanAlgConfigObj();

    // The tool writes to the same place.
    QVERIFY(QFile::remove(QDir(dir.path()).filePath(sigName)));
    QString error;
    QVERIFY2(TestSupport::signConfig(config, &error), qPrintable(error));
    // signConfig must recreate the file under the same name with the same digest the loader
    // accepted.
    QCOMPARE(readBytes(QDir(dir.path()).filePath(sigName)), saltedMd5Hex(text));
}

// Three ways to fail quietly: no config file, an empty config signed with the digest of empty
// text, and a config with no signature file.
void tst_Algsupport::loadFailures_data()
{
    QTest::addColumn<bool>("writeConfig");
    QTest::addColumn<QByteArray>("configText");
    QTest::addColumn<bool>("writeSig");

    QTest::newRow("config-missing") << false << QByteArray() << true;
    QTest::newRow("config-empty") << true << QByteArray() << true;
    QTest::newRow("signature-missing") << true << QByteArray("{\"Version\": \"1\"}") << false;
}

void tst_Algsupport::loadFailures()
{
    QFETCH(bool, writeConfig);
    QFETCH(QByteArray, configText);
    QFETCH(bool, writeSig);

    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("failing.json");
    if (writeConfig)
        QVERIFY(writeBytes(config, configText));
    if (writeSig)
        QVERIFY(writeBytes(QDir(dir.path()).filePath("failing.sig"), saltedMd5Hex(configText)));

    TestSupport::StreamCapture err(stderr);
    QVERIFY(!AlgConfig::GetAlgConfig(config));
    // Unlike a digest mismatch, these failures print nothing to standard error.
    QVERIFY(err.finish().isEmpty());
    QVERIFY(!AlgConfig::GetAlgConfig());
}

void tst_Algsupport::notRegularFileRefused_data()
{
    QTest::addColumn<QString>("broken"); // "config" or "sig"
    QTest::addColumn<QString>("kind");   // what stands in its place, or its size
    QTest::addColumn<QByteArray>("why");  // the stderr line's reason, empty when it loads

    QTest::newRow("config is a named pipe") << "config" << "pipe" << QByteArray("not a regular file");
    QTest::newRow("config is a link to /dev/zero") << "config" << "zero" << QByteArray("not a regular file");
    QTest::newRow("config is a folder") << "config" << "folder" << QByteArray("not a regular file");
    QTest::newRow("signature is a named pipe") << "sig" << "pipe" << QByteArray("not a regular file");
    QTest::newRow("signature is a link to /dev/zero") << "sig" << "zero" << QByteArray("not a regular file");
    // The rows at MAX_FILE_BYTES and one past it make the bound inclusive. Exactly the bound
    // loads; one byte more is refused with a message that names the bound.
    const qint64 bound = ConfigSignature::MAX_FILE_BYTES;
    QTest::newRow("config at the bound") << "config" << QString::number(bound) << QByteArray();
    QTest::newRow("config one byte over")
        << "config" << QString::number(bound + 1) << "more than " + QByteArray::number(bound) + " bytes";
}

// The configuration and its signature are read only from regular files, up
// to the bound: a named pipe without a writer fails the load at once, a
// device is not read, and the reason goes to standard error.
void tst_Algsupport::notRegularFileRefused()
{
    QFETCH(QString, broken);
    QFETCH(QString, kind);
    QFETCH(QByteArray, why);

    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("special.json");
    const QString sig = QDir(dir.path()).filePath("special.sig");
    QByteArray text = readBytes(fixture("minimal.json"));
    bool sized = false;
    // Only the size rows have a numeric kind; "pipe", "zero" and "folder" leave sized false.
    const qint64 size = kind.toLongLong(&sized);
    if (sized)
        text += QByteArray(size - text.size(), ' ');
    const QString special = broken == QLatin1String("config") ? config : sig;
    // The config is written unless a special object replaces it. A sized config is itself the
    // regular file under test, so it is written too.
    if (broken != QLatin1String("config") || sized)
        QVERIFY(writeBytes(config, text));
    if (broken != QLatin1String("sig"))
        QVERIFY(writeBytes(sig, saltedMd5Hex(text)));
    // A fifo, a link to /dev/zero or a folder takes the place of the file left unwritten.
    if (kind == QLatin1String("pipe"))
        QVERIFY(TestSupport::makeNamedPipe(special));
    else if (kind == QLatin1String("zero"))
        QVERIFY(TestSupport::makeLink(special, QStringLiteral("/dev/zero")));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(special));

    TestSupport::StreamCapture err(stderr);
    AlgConfig *loaded = AlgConfig::GetAlgConfig(config);
    const QByteArray message = err.finish();
    QCOMPARE(loaded != nullptr, why.isEmpty());
    if (why.isEmpty()) {
        QVERIFY(message.isEmpty());
        QCOMPARE(loaded->CurveFittingMaxIters, 2000);
        return;
    }
    // The message names which file failed, its path in local encoding, and the row's reason.
    const QByteArray file = broken == QLatin1String("config") ? "config file" : "config signature file";
    QCOMPARE(message, "Failed to read " + file + ": " + QFile::encodeName(special) + ": " + why + "\n");
}

// The first successful load fixes the singleton. Later calls with another path, even one that does
// not exist, return the same object, and 1500 shows the values still come from the first fixture.
void tst_Algsupport::secondPathIgnored()
{
    QString error;
    const QString first = TestSupport::signedConfigCopy(fixture("all_keys_distinct.json"), m_dir, "first.json", &error);
    QVERIFY2(!first.isEmpty(), qPrintable(error));
    const QString second = TestSupport::signedConfigCopy(fixture("minimal.json"), m_dir, "second.json", &error);
    QVERIFY2(!second.isEmpty(), qPrintable(error));

    AlgConfig *loaded = AlgConfig::GetAlgConfig(first);
    QVERIFY(loaded);
    QCOMPARE(AlgConfig::GetAlgConfig(second), loaded);
    QCOMPARE(AlgConfig::GetAlgConfig(QStringLiteral("/no/such/config.json")), loaded);
    QCOMPARE(loaded->CurveFittingMaxIters, 1500);
}

// A failed load leaves no singleton behind, so a later call with a good path still loads.
void tst_Algsupport::failedLoadThenRetry()
{
    QVERIFY(!AlgConfig::GetAlgConfig(QDir(m_dir.path()).filePath("absent.json")));
    QVERIFY(!AlgConfig::GetAlgConfig());

    QString error;
    const QString good = TestSupport::signedConfigCopy(fixture("minimal.json"), m_dir, "retry.json", &error);
    QVERIFY2(!good.isEmpty(), qPrintable(error));
    AlgConfig *loaded = AlgConfig::GetAlgConfig(good);
    QVERIFY(loaded);
    QCOMPARE(AlgConfig::GetAlgConfig(), loaded);
}

// Only CleanAlgConfigObj clears the singleton. A separate AlgConfig built and destroyed alongside
// it leaves GetAlgConfig unchanged.
void tst_Algsupport::strayObjectKeepsSingleton()
{
    QString error;
    const QString good = TestSupport::signedConfigCopy(fixture("minimal.json"), m_dir, "stray.json", &error);
    QVERIFY2(!good.isEmpty(), qPrintable(error));
    AlgConfig *loaded = AlgConfig::GetAlgConfig(good);
    QVERIFY(loaded);
    delete new AlgConfig;
    QCOMPARE(AlgConfig::GetAlgConfig(), loaded);
    AlgConfig::CleanAlgConfigObj();
    QVERIFY(!AlgConfig::GetAlgConfig());
}

void tst_Algsupport::configValues_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QVariantMap>("expected");

    // Every row starts from the defaults, so keys a fixture leaves out are checked to keep their
    // default values.
    const QVariantMap zero = emptyConfigValues();

    // The fixture gives every key a value, and each is listed here, so a key that is unread or
    // read into the wrong member fails.
    QVariantMap all = zero;
    all["Version"] = QString("2.7-test");
    all["LogFile"] = QString("fixture.log");
    all["MinimumNumBins"] = 501;
    all["AnalysisBinTime"] = 41;
    all["RebinIfNeeded"] = true;
    all["BaselineNoise"] = 0.125;
    all["SampleNoiseWeight"] = 0.9;
    all["NumOfSigma"] = 5.5;
    all["NivoSignalDetection"] = true;
    all["NormalizeWellScanTimeInSeconds"] = 3;
    all["BSDForDE"] = true;
    all["BSDThreshCoef"] = 1.75;
    all["DeadTimeInNanoSec"] = 21;
    all["DeadTimeCorrExp"] = 1.25;
    all["TimeBetweenEventsOn"] = true;
    all["TBE_ExponentialFitOn"] = true;
    all["TBE_HistBins"] = 50;
    all["Counts_For_TBEs<="] = 4;
    all["DEs_For_Threshold"] = 7;
    all["NivoNoiseEstimation"] = true;
    all["NivoBkgDistNoiseEst"] = true;
    all["TemporalAnalysisResolution"] = 10;
    all["FixedDeEpBlend"] = true;
    all["MultiscaleSignalExtraction"] = true;
    all["MultiscaleExtractionScales"] = QVariantList{1, 2, 4, 8};
    all["BrantixAnalysisEnabled"] = true;
    all["SimulatedEarlyTerminationEnabled"] = true;
    all["IRQMultiplesForSignalThresholding"] = 3.5;
    all["TerminatingThresholdDetectedEvents"] = 1000;
    all["MinimumDetectedEventsForAdaptiveET"] = 200;
    all["DEsPerSecPtsForComputing"] = 5;
    all["DEsPerSecCvOrSlopeChangeThres"] = 0.05;
    all["CurveFittingMaxIters"] = 1500;
    all["CurveFittingMaxTol"] = 1e-6;
    all["SlopeLODDEThreshold"] = 3;
    all["LLOQCalculationDir"] = true;
    all["WideDRTopWeightAdj"] = 0.3;
    all["ParallelEquivForRP"] = 0.8;
    all["ZScanReBinNum"] = 4;
    all["ZScanFilterWS"] = 9;
    all["OuterBottomHint"] = 1200;
    all["BottomThicknessHint"] = 170;
    all["SNRThrCoe"] = 2.5;
    all["SigStrThr"] = 0.6;
    all["ZScanScals"] = QVariantList{1.5, 3.0, 6.25};
    all["DetectBead"] = true;
    all["DetectPhaseDist"] = true;
    all["BeadThr_EFF1"] = 4.5;
    all["BeadThr_EFF2"] = 8.5;
    all["BeadCountThreshold"] = 6;
    all["AvgFilterWidth"] = 11;
    all["GuardBandWidth"] = 13;
    all["OutlierMultiplesForBrightBins"] = 9.5;
    all["PhaseDistThr"] = 0.45;
    all["LFilterWidth"] = 15;
    all["LFilterWCoef"] = 0.35;
    all["DetectMultiscaleDefect"] = true;
    all["MSDSkewnessAdjCoefs"] = QVariantList{0.1, -0.2, 0.3};
    all["Background(DE)"] = 61;
    all["Slope(DE/fM)"] = 12.5;
    all["LOD(fM)"] = 0.02;
    all["Precision(CV)"] = 0.15;
    QTest::newRow("every-key-any-order") << "all_keys_distinct.json" << all;

    // true reads as off, 2.5 and strings as 0, an int beyond 32 bits as 0;
    // a number key takes any JSON number.
    QVariantMap wrong = zero;
    // 7.0, not 7: the entry's variant type is compared too, and NumOfSigma holds a double.
    wrong["NumOfSigma"] = 7.0;
    wrong["TBE_HistBins"] = -4;
    // List elements are converted one by one. Entries of a wrong type become 0 in place, so the
    // list keeps its length.
    wrong["MultiscaleExtractionScales"] = QVariantList{2, 0, 0, 0, 5};
    wrong["MSDSkewnessAdjCoefs"] = QVariantList{1.0, 0.0, 2.5};
    QTest::newRow("wrong-json-types") << "wrong_json_types.json" << wrong;

    // Without the ZScan group the other keys still load, and every ZScan key keeps its default.
    QVariantMap noZScan = zero;
    noZScan["Version"] = QString("1.0");
    noZScan["LogFile"] = QString("fixture.log");
    noZScan["AnalysisBinTime"] = 40;
    noZScan["CurveFittingMaxIters"] = 2000;
    noZScan["CurveFittingMaxTol"] = 1e-5;
    QTest::newRow("missing-zscan-group") << "missing_zscan_group.json" << noZScan;

    // A group given as a non-object leaves its keys at their defaults. Keys outside it still load,
    // as LogFile and CurveFittingMaxIters show.
    QVariantMap notObject = zero;
    notObject["LogFile"] = QString("fixture.log");
    notObject["CurveFittingMaxIters"] = 300;
    QTest::newRow("group-not-object") << "group_not_object.json" << notObject;

    // Text that is not a JSON object still loads when its digest matches, with every value left at
    // its default.
    QTest::newRow("invalid-json") << "invalid_json.json" << zero;
    QTest::newRow("top-level-array") << "top_level_array.json" << zero;
}

void tst_Algsupport::configValues()
{
    QFETCH(QString, fixtureName);
    QFETCH(QVariantMap, expected);

    QString error;
    const QString path = TestSupport::signedConfigCopy(fixture(fixtureName), m_dir, QString(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    TestSupport::StreamCapture err(stderr);
    AlgConfig *loaded = AlgConfig::GetAlgConfig(path);
    // Even invalid JSON or values of the wrong type must leave standard error empty.
    QVERIFY(err.finish().isEmpty());
    QVERIFY(loaded);

    // The :: prefix reaches the free function, which the slot of the same name would otherwise
    // hide.
    const QVariantMap actual = ::configValues(*loaded);
    // 62 is the number of keys in configValues; defaultConfiguration requires the same count of
    // the shipped file.
    QCOMPARE(actual.size(), 62);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
        // The variant type is compared before the value. An int where a double is expected, or the
        // reverse, fails even when the numbers are equal.
        QVERIFY2(value.metaType() == it.value().metaType(), qPrintable("type of " + it.key()));
        QVERIFY2(value == it.value(), qPrintable(QStringLiteral("%1: expected %2, actual %3")
                                                     .arg(it.key(), it.value().toString(), value.toString())));
    }
}

void tst_Algsupport::lineEndsGiveSameDigest_data()
{
    QTest::addColumn<bool>("crlf");
    QTest::newRow("lf") << false;
    QTest::newRow("crlf") << true;
}

// The digest is taken over LF text, yet a CR LF copy of the same file must load, and the signing
// tool must write the LF digest for it.
void tst_Algsupport::lineEndsGiveSameDigest()
{
    QFETCH(bool, crlf);

    const QByteArray lfText = readBytes(fixture("all_keys_distinct.json"));
    // The fixture must be LF only; otherwise the CR LF row would turn existing CR LF into CR CR
    // LF.
    QVERIFY(!lfText.contains('\r'));
    QByteArray onDisk = lfText;
    if (crlf)
        onDisk.replace("\n", "\r\n");

    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("lineends.json");
    QVERIFY(writeBytes(config, onDisk));
    // The signature of the LF text accepts both forms.
    QVERIFY(writeBytes(QDir(dir.path()).filePath("lineends.sig"), saltedMd5Hex(lfText)));
    AlgConfig *loaded = AlgConfig::GetAlgConfig(config);
    QVERIFY(loaded);
    // 61 is the fixture's Background(DE) value, which shows the CR LF file was parsed.
    QCOMPARE(loaded->CalibratorBackgroundDE, 61);

    // The tool reads the same way and writes the same signature.
    QVERIFY(TestSupport::signConfig(config));
    QCOMPARE(readBytes(QDir(dir.path()).filePath("lineends.sig")), saltedMd5Hex(lfText));
}

// The digest covers only as many leading bytes as the text has UTF-16 units, and raw.left(units)
// reproduces that prefix. The steps that follow show three things: that digest loads, an edit in
// the uncovered tail still loads, and an edit inside the prefix is refused.
void tst_Algsupport::nonAsciiDigestCoversUtf16Length()
{
    const QByteArray raw = readBytes(fixture("non_ascii_version.json"));
    const int units = utf16Units(raw);
    // The fixture must contain non-ASCII text. Otherwise units equals the byte count and the tail
    // checks would test nothing.
    QVERIFY(units < raw.size());
    const QByteArray digest = saltedMd5Hex(raw.left(units));
    QVERIFY(digest != saltedMd5Hex(raw));

    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("nonascii.json");
    const QString sig = QDir(dir.path()).filePath("nonascii.sig");
    QVERIFY(writeBytes(config, raw));
    QVERIFY(writeBytes(sig, digest));
    AlgConfig *loaded = AlgConfig::GetAlgConfig(config);
    QVERIFY(loaded);
    QCOMPARE(loaded->Version, QString::fromUtf8("Größe – µ 😀 v1"));
    QCOMPARE(loaded->CurveFittingMaxIters, 777);
    AlgConfig::CleanAlgConfigObj();

    // The tail beyond the UTF-16 length is not covered: an edit there passes.
    QByteArray tailEdited = raw;
    // The last byte lies past the first units bytes, because units is smaller than the size.
    tailEdited[tailEdited.size() - 1] = ' ';
    QVERIFY(writeBytes(config, tailEdited));
    QVERIFY(AlgConfig::GetAlgConfig(config));
    AlgConfig::CleanAlgConfigObj();

    // An edit inside the covered part is refused.
    QByteArray headEdited = raw;
    // The test relies on "777" lying inside the covered prefix, so changing it must fail the
    // check.
    headEdited.replace("777", "778");
    QVERIFY(writeBytes(config, headEdited));
    TestSupport::StreamCapture err(stderr);
    QVERIFY(!AlgConfig::GetAlgConfig(config));
    QCOMPARE(err.finish(), signatureFailure(config, sig, digest));
}

// The configuration shipped beside the test program must load with its own signature and hold
// these values; this pins both the file and its .sig.
void tst_Algsupport::defaultConfiguration()
{
    const QString shipped = BuildPaths::programPath(QStringLiteral("alg_config.json"));
    AlgConfig *loaded = AlgConfig::GetAlgConfig(shipped);
    QVERIFY(loaded);
    QVERIFY(!loaded->LogFile.isEmpty());
    QCOMPARE(loaded->CurveFittingMaxIters, 2000);
    QCOMPARE(loaded->CurveFittingMaxTol, 1e-5);
    QCOMPARE(loaded->SlopeLODDEThreshold, 0);
    QCOMPARE(loaded->LLOQCalculationDir, true);
    QCOMPARE(loaded->ParallelEquivForRP, 0.7);
    QCOMPARE(loaded->AnalysisBinTime, 40);
    QCOMPARE(loaded->BaselineNoise, 0.0);
    QCOMPARE(loaded->NumOfSigma, 6.0);
    QCOMPARE(loaded->SampleNoiseWeight, 0.95);
    QCOMPARE(loaded->NormalizeWellScanTimeInSeconds, 1);
    QCOMPARE(loaded->DeadTimeInNanoSec, 20);
    QCOMPARE(loaded->MinimumNumBins, 500);
    AlgConfig::CleanAlgConfigObj();

    // Every key of the configuration is present in its group.
    const QJsonObject root = QJsonDocument::fromJson(readBytes(shipped)).object();
    int keys = 0;
    // Counts keys two levels deep. A top-level value counts one, a group member counts one, and a
    // nested object counts its members. The total must equal the 62 entries of configValues, so
    // the file and the helper map cannot drift apart in size.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it.value().isObject()) {
            ++keys;
            continue;
        }
        const QJsonObject group = it.value().toObject();
        for (auto k = group.begin(); k != group.end(); ++k)
            keys += k.value().isObject() ? k.value().toObject().size() : 1;
    }
    QCOMPARE(keys, 62);

    // A one-byte edit of a copy is refused with the signature message.
    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("alg_config.json");
    const QString sig = QDir(dir.path()).filePath("alg_config.sig");
    QByteArray text = readBytes(shipped);
    // Turns the first "2000" into "3000", a one-byte edit. The original signature is copied beside
    // it, so the load must fail with the signature message.
    const qsizetype at = text.indexOf("2000");
    QVERIFY(at > 0);
    text[at] = '3';
    QVERIFY(writeBytes(config, text));
    // The .sig path is built by swapping the ".json" extension, which agrees with the loader's
    // rule for this name.
    QVERIFY(QFile::copy(BuildPaths::programPath(QStringLiteral("alg_config.json")).replace(".json", ".sig"), sig));
    TestSupport::StreamCapture err(stderr);
    QVERIFY(!AlgConfig::GetAlgConfig(config));
    QCOMPARE(err.finish(), signatureFailure(config, sig, readBytes(sig)));
}

// Runs the algsign program. A non-empty config gets a 32-digit lowercase hex digest file. An empty
// or missing config makes it exit non-zero with a message on stderr, and no signature is written.
void tst_Algsupport::signingTool_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("ascii-config") << true << QByteArray("{\"Version\": \"1\"}\n") << true;
    QTest::newRow("empty-config") << true << QByteArray() << false;
    QTest::newRow("missing-config") << false << QByteArray() << false;
}

void tst_Algsupport::signingTool()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(bool, succeeds);

    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("tool.json");
    const QString sig = QDir(dir.path()).filePath("tool.sig");
    if (exists)
        QVERIFY(writeBytes(config, content));

    QProcess tool;
    tool.start(TestSupport::algsignPath(), {config});
    // Thirty seconds bounds a hung tool; a timeout fails the test.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode() == 0, succeeds);
    if (succeeds) {
        const QByteArray written = readBytes(sig);
        QCOMPARE(written, saltedMd5Hex(content));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(written)).hasMatch());
    } else {
        QVERIFY(!tool.readAllStandardError().isEmpty());
        QVERIFY(!QFile::exists(sig));
    }
}

// Each shared library carries its own AlgConfig and AlgLogger statics. The functions are looked up
// in libfitwell and libpeakwise by their C++ symbol names and called directly. This shows that
// loading, getting and cleaning through one library leaves the other's singletons alone.
void tst_Algsupport::twoLibrariesTwoSingletons()
{
    using Load = AlgConfig *(*)(const QString &);
    using Get = AlgConfig *(*)();
    using Clean = void (*)();
    using Open = AlgLogger *(*)(const QString &);
    using GetLog = AlgLogger *(*)();

    // RTLD_NOLOAD returns a handle only for a library already in the process, so this checks that
    // the test program links both instead of loading them here.
    void *fitwell = dlopen("libfitwell.so", RTLD_NOW | RTLD_NOLOAD);
    void *peakwise = dlopen("libpeakwise.so", RTLD_NOW | RTLD_NOLOAD);
    QVERIFY2(fitwell && peakwise, "both libraries must be loaded by the test program");

    auto fitLoad = reinterpret_cast<Load>(dlsym(fitwell, "_ZN9AlgConfig12GetAlgConfigERK7QString"));
    auto fitGet = reinterpret_cast<Get>(dlsym(fitwell, "_ZN9AlgConfig12GetAlgConfigEv"));
    auto fitClean = reinterpret_cast<Clean>(dlsym(fitwell, "_ZN9AlgConfig17CleanAlgConfigObjEv"));
    auto fitOpenLog = reinterpret_cast<Open>(dlsym(fitwell, "_ZN9AlgLogger12GetAlgLoggerERK7QString"));
    auto fitGetLog = reinterpret_cast<GetLog>(dlsym(fitwell, "_ZN9AlgLogger12GetAlgLoggerEv"));
    auto peakLoad = reinterpret_cast<Load>(dlsym(peakwise, "_ZN9AlgConfig12GetAlgConfigERK7QString"));
    auto peakGet = reinterpret_cast<Get>(dlsym(peakwise, "_ZN9AlgConfig12GetAlgConfigEv"));
    auto peakClean = reinterpret_cast<Clean>(dlsym(peakwise, "_ZN9AlgConfig17CleanAlgConfigObjEv"));
    auto peakGetLog = reinterpret_cast<GetLog>(dlsym(peakwise, "_ZN9AlgLogger12GetAlgLoggerEv"));
    QVERIFY(fitLoad && fitGet && fitClean && fitOpenLog && fitGetLog);
    QVERIFY(peakLoad && peakGet && peakClean && peakGetLog);
    // Different addresses for the same getter show that the two libraries hold separate copies.
    QVERIFY(reinterpret_cast<void *>(fitGet) != reinterpret_cast<void *>(peakGet));

    QString error;
    const QString config = TestSupport::signedConfigCopy(fixture("minimal.json"), m_dir, "two.json", &error);
    QVERIFY2(!config.isEmpty(), qPrintable(error));

    AlgConfig *fitConfig = fitLoad(config);
    QVERIFY(fitConfig);
    AlgLogger *fitLog = fitOpenLog(QDir(m_dir.path()).filePath("two.log"));
    QVERIFY(fitLog);
    QCOMPARE(fitGet(), fitConfig);
    QCOMPARE(fitGetLog(), fitLog);
    // The program's own calls reach libFitwell's copy ...
    QCOMPARE(AlgConfig::GetAlgConfig(), fitConfig);
    // ... and libPeakwise's functions see only its own, still empty, singletons.
    QVERIFY(!peakGet());
    QVERIFY(!peakGetLog());

    AlgConfig *peakConfig = peakLoad(config);
    QVERIFY(peakConfig);
    // The same file loaded through the second library gives a new object, and libfitwell's stays
    // in place.
    QVERIFY(peakConfig != fitConfig);
    QCOMPARE(fitGet(), fitConfig);
    peakClean();
    QVERIFY(!peakGet());
    QCOMPARE(fitGet(), fitConfig);
    fitClean();
    QVERIFY(!fitGet());

    // These drop the references taken by the NOLOAD opens above.
    dlclose(peakwise);
    dlclose(fitwell);
}

void tst_Algsupport::logLine_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");

    // Level numbers as LogMessage takes them, with the name each must print. Logging at level 3
    // must return to the caller, as the row name says.
    QTest::newRow("debug") << 0 << "Debug";
    QTest::newRow("warning") << 1 << "Warning";
    QTest::newRow("critical") << 2 << "Critical";
    QTest::newRow("fatal-returns") << 3 << "Fatal";
    QTest::newRow("info") << 4 << "Info";
}

void tst_Algsupport::logLine()
{
    QFETCH(int, level);
    QFETCH(QString, name);

    // One file per row in the shared folder, so rows never append to each other's logs.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("level%1.log").arg(level));
    // The dates taken before and after bound the written date, so a run that crosses midnight
    // still passes.
    const QDate before = QDate::currentDate();
    AlgLogger *logger = AlgLogger::GetAlgLogger(path);
    QVERIFY(logger);
    QCOMPARE(AlgLogger::GetAlgLogger(), logger);
    logger->LogMessage(QString::fromUtf8("fit done: µ=1.5"), level);
    const QDate after = QDate::currentDate();

    // Written and flushed when the call returns, while the file stays open.
    const QString text = QString::fromUtf8(readBytes(path));
    // Expected file content: English weekday and month, day without a leading zero, year, 24-hour
    // time, a colon, the level in brackets, then the message and one newline, with nothing else in
    // the file.
    const QRegularExpression line(QStringLiteral(
        "^((Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}) "
        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: \\[%1\\] fit done: µ=1\\.5\\n$").arg(name));
    const QRegularExpressionMatch match = line.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    // The C locale parses the English names whatever the machine's locale is.
    const QDate written = QLocale::c().toDate(match.captured(1), QStringLiteral("ddd MMM d yyyy"));
    QVERIFY2(written == before || written == after, qPrintable(match.captured(1)));
}

// Embedded newlines are written as they are. Only the first line carries the timestamp and level,
// the others follow verbatim, and the closing newline leaves an empty last element after split.
void tst_Algsupport::logMultiLineMessage()
{
    const QString path = QDir(m_dir.path()).filePath("multiline.log");
    AlgLogger *logger = AlgLogger::GetAlgLogger(path);
    QVERIFY(logger);
    logger->LogMessage(QStringLiteral("initialized with path\n CurveFittingMaxTol=1e-05\nLLOQCalculationDir=1"), 4);

    const QStringList lines = QString::fromUtf8(readBytes(path)).split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).endsWith(": [Info] initialized with path"));
    QCOMPARE(lines.at(1), QStringLiteral(" CurveFittingMaxTol=1e-05"));
    QCOMPARE(lines.at(2), QStringLiteral("LLOQCalculationDir=1"));
    QCOMPARE(lines.at(3), QString());
}

// The logger creates no folders. A path in a missing folder gives no logger and no file, and later
// calls without a path keep returning null.
void tst_Algsupport::logMissingFolder()
{
    const QString path = QDir(m_dir.path()).filePath("no-such-folder/alg.log");
    QVERIFY(!AlgLogger::GetAlgLogger(path));
    QVERIFY(!AlgLogger::GetAlgLogger());
    QVERIFY(!AlgLogger::GetAlgLogger());
    QVERIFY(!QFile::exists(path));
}

// While a logger exists a second path is ignored and gets no file. After the logger is deleted,
// opening the first path again appends instead of truncating, so all three lines end up in one
// file in call order.
void tst_Algsupport::logSecondPathIgnoredAndAppends()
{
    const QString first = QDir(m_dir.path()).filePath("shared-hour.log");
    const QString second = QDir(m_dir.path()).filePath("other.log");

    AlgLogger *logger = AlgLogger::GetAlgLogger(first);
    QVERIFY(logger);
    logger->LogMessage(QStringLiteral("one"), 4);
    QCOMPARE(AlgLogger::GetAlgLogger(second), logger);
    AlgLogger::GetAlgLogger()->LogMessage(QStringLiteral("two"), 1);
    QVERIFY(!QFile::exists(second));

    // A later process of the same hour appends to the same file.
    delete logger;
    QVERIFY(!AlgLogger::GetAlgLogger());
    QVERIFY(AlgLogger::GetAlgLogger(first));
    AlgLogger::GetAlgLogger()->LogMessage(QStringLiteral("three"), 2);

    const QStringList lines = QString::fromUtf8(readBytes(first)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).endsWith("[Info] one"));
    QVERIFY(lines.at(1).endsWith("[Warning] two"));
    QVERIFY(lines.at(2).endsWith("[Critical] three"));
}

void tst_Algsupport::logConcurrentLinesStayWhole()
{
    // Eight threads each write 1000 lines through one logger. Every line must come out whole, and
    // each thread/index pair must appear exactly once.
    const int threads = 8;
    const int linesPerThread = 1000;
    // 300 characters of padding make each line long, so a torn or mixed line fails the pattern
    // match.
    const QString padding(300, QLatin1Char('x'));
    const QString path = QDir(m_dir.path()).filePath("threads.log");
    AlgLogger *logger = AlgLogger::GetAlgLogger(path);
    QVERIFY(logger);

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([logger, t, &padding] {
            for (int i = 0; i < linesPerThread; ++i)
                logger->LogMessage(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(padding), 4);
        });
    }
    for (std::thread &worker : workers)
        worker.join();

    const QStringList lines = QString::fromUtf8(readBytes(path)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), threads * linesPerThread);
    // The thread number is matched as a single digit, which holds for eight threads.
    const QRegularExpression whole(QStringLiteral("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d\\d:\\d\\d:\\d\\d: \\[Info\\] "
                                                  "thread (\\d) line (\\d+) x{300}$"));
    // The set of thread/index keys catches duplicates that the line count alone would miss.
    QSet<QString> seen;
    // Each thread's lines stand in the order it wrote them.
    QList<int> lastOfThread(threads, -1);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = whole.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line.left(120)));
        seen.insert(match.captured(1) + '/' + match.captured(2));
        const int thread = match.captured(1).toInt();
        const int index = match.captured(2).toInt();
        QVERIFY2(index > lastOfThread.at(thread), qPrintable(line.left(40)));
        lastOfThread[thread] = index;
    }
    QCOMPARE(seen.size(), threads * linesPerThread);
}

void tst_Algsupport::statisticsSummary_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<double>>("values");
    // min, max, mean, stdev, median, mad, p10, p33, q1, q3
    QTest::addColumn<QList<double>>("expected");

    // Most rows run for each of the six element types. Whole-number types truncate fractional
    // deviations, so mad depends on the type in two rows. In every row the percentiles are values
    // taken from the data, not interpolations.
    const QStringList types = {"double", "float", "short", "int", "uchar", "ushort"};
    const QStringList wholeTypes = {"short", "int", "uchar", "ushort"};
    for (const QString &type : types) {
        // Traced: sorted 1..5 gives mean 3, sample variance 10 / 4 = 2.5 and median 3. Deviations
        // 2, 2, 1, 1, 0 have median 1, and the percentiles are p10 1, p33 2, q1 2, q3 4.
        QTest::addRow("%s-odd-example", qPrintable(type))
            << type << QList<double>{5, 1, 4, 2, 3}
            << QList<double>{1, 5, 3, std::sqrt(2.5), 3, 1, 1, 2, 2, 4};
        // Integer deviations 1, 0, 0, 1 are truncated: mad 0.5 instead of 1.
        const double mad4 = wholeTypes.contains(type) ? 0.5 : 1.0;
        QTest::addRow("%s-1-2-3-4", qPrintable(type))
            << type << QList<double>{1, 2, 3, 4}
            << QList<double>{1, 4, 2.5, std::sqrt(5.0 / 3.0), 2.5, mad4, 1, 2, 2, 4};
        // The median is 4.5. Deviations 3.5, 2.5, 1.5, 0.5 (each twice) have median 2; truncated
        // to 3, 2, 1, 0 (each twice) their median is 1.5.
        const double mad8 = wholeTypes.contains(type) ? 1.5 : 2.0;
        QTest::addRow("%s-eight-positions", qPrintable(type))
            << type << QList<double>{8, 7, 6, 5, 4, 3, 2, 1}
            << QList<double>{1, 8, 4.5, std::sqrt(6.0), 4.5, mad8, 1, 3, 3, 7};
        // With one value the sample stdev divides by n - 1 = 0 and is NaN, while mad is 0.
        QTest::addRow("%s-single-value", qPrintable(type))
            << type << QList<double>{7} << QList<double>{7, 7, 7, kNaN, 7, 0, 7, 7, 7, 7};
        QTest::addRow("%s-empty-all-nan", qPrintable(type))
            << type << QList<double>{} << QList<double>(10, kNaN);
    }

    // Sorted 1, 2e9, 2e9, 2.1e9: the middle pair sums to 4e9, beyond int, yet the median must be
    // 2e9. The mean 6100000001 / 4 also needs a wider sum. Deviations 0, 0, 1e8, 1999999999 give
    // mad 5e7.
    QTest::newRow("int-two-billion-median")
        << "int" << QList<double>{2100000000, 2000000000, 1, 2000000000}
        << QList<double>{1, 2100000000, 1525000000.25, 1017758975.5520049, 2000000000, 50000000, 1,
                         2000000000, 2000000000, 2100000000};
    // The middle pair 1 and 65535 sums to 65536, beyond 16 bits, and must give 32768. Deviations
    // 32767, 32767, 32767, 32768 give mad 32767.
    QTest::newRow("ushort-middle-pair-beyond-16-bits")
        << "ushort" << QList<double>{65535, 65535, 0, 1}
        << QList<double>{0, 65535, 32767.75, 37836.36121841, 32768, 32767, 0, 1, 1, 65535};
    // Both deviations from -0.5 are 32767.5 and truncate to 32767. The stdev is 65535 / sqrt(2).
    QTest::newRow("short-extreme-deviations")
        << "short" << QList<double>{-32768, 32767}
        << QList<double>{-32768, 32767, -0.5, 46340.24290506039, -0.5, 32767, -32768, -32768, -32768, 32767};
    // Mean 170 and median 255; deviations 255, 0, 0 give mad 0.
    QTest::newRow("uchar-skewed")
        << "uchar" << QList<double>{0, 255, 255}
        << QList<double>{0, 255, 170, 147.22431864335456, 255, 0, 0, 255, 0, 255};
    // 2^24 + 2^24 + 2 rounds to 2^25 in single precision.
    QTest::newRow("float-middle-pair-single-precision")
        << "float" << QList<double>{16777216, 16777218}
        << QList<double>{16777216, 16777218, 16777217, std::sqrt(2.0), 16777216, 1, 16777216, 16777216,
                         16777216, 16777218};
    // The same pair in double keeps the exact median 16777217.
    QTest::newRow("double-middle-pair-double-precision")
        << "double" << QList<double>{16777216, 16777218}
        << QList<double>{16777216, 16777218, 16777217, std::sqrt(2.0), 16777217, 1, 16777216, 16777216,
                         16777216, 16777218};
    // Deviations 0.75, 0 and 2.75 keep their fractions in double, giving mad 0.75.
    QTest::newRow("double-fractional-deviations-kept")
        << "double" << QList<double>{0.5, 1.25, 4.0}
        << QList<double>{0.5, 4.0, 1.9166666666666667, 1.8427786989579984, 1.25, 0.75, 0.5, 1.25, 0.5, 4.0};
}

void tst_Algsupport::statisticsSummary()
{
    QFETCH(QString, type);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, expected);

    bool unchanged = false;
    StatSummary s;
    // The type name picks the template; any name not tested above falls through to unsigned short.
    if (type == "double")
        s = summarise<double>(values, &unchanged);
    else if (type == "float")
        s = summarise<float>(values, &unchanged);
    else if (type == "short")
        s = summarise<short>(values, &unchanged);
    else if (type == "int")
        s = summarise<int>(values, &unchanged);
    else if (type == "uchar")
        s = summarise<unsigned char>(values, &unchanged);
    else
        s = summarise<unsigned short>(values, &unchanged);
    // The summary must work on a copy: the caller's array comes back in its original order.
    QVERIFY(unchanged);

    const QList<double> actual = {s.min, s.max, s.mean, s.stdev, s.median, s.mad, s.p10, s.p33, s.q1, s.q3};
    const char *names[] = {"min", "max", "mean", "stdev", "median", "mad", "p10", "p33", "q1", "q3"};
    for (int i = 0; i < 10; ++i) {
        QString message;
        QVERIFY2(TestSupport::fuzzyCompare(actual.at(i), expected.at(i), 1e-12, 0.0, &message),
                 qPrintable(QString::fromLatin1(names[i]) + ": " + message));
    }
}

void tst_Algsupport::meanStdev_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("stdev");

    QTest::newRow("double-example") << "double" << QList<double>{5, 1, 4, 2, 3} << 3.0 << std::sqrt(2.5);
    QTest::newRow("ushort-example") << "ushort" << QList<double>{5, 1, 4, 2, 3} << 3.0 << std::sqrt(2.5);
    // The three values sum to 6e9, so the sum must be held wider than int.
    QTest::newRow("int-sum-beyond-32-bits") << "int" << QList<double>{2000000000, 2000000000, 2000000000}
                                            << 2000000000.0 << 0.0;
    QTest::newRow("float-single") << "float" << QList<double>{2.5} << 2.5 << kNaN;
    // With no values the mean is NaN and the stdev must be exactly -0.0; with one value the stdev
    // is NaN.
    QTest::newRow("uchar-empty") << "uchar" << QList<double>{} << kNaN << -0.0;
}

void tst_Algsupport::meanStdev()
{
    QFETCH(QString, type);
    QFETCH(QList<double>, values);
    QFETCH(double, mean);
    QFETCH(double, stdev);

    // The sentinel values show that both outputs are written in every row.
    double m = 123.0;
    double sd = 456.0;
    if (type == "double")
        meanStdevOf<double>(values, &m, &sd);
    else if (type == "float")
        meanStdevOf<float>(values, &m, &sd);
    else if (type == "int")
        meanStdevOf<int>(values, &m, &sd);
    else if (type == "uchar")
        meanStdevOf<unsigned char>(values, &m, &sd);
    else
        meanStdevOf<unsigned short>(values, &m, &sd);
    QUORIN_COMPARE_NUM(m, mean, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(sd, stdev, 1e-12, 0.0);
    // The sign of a zero stdev is checked too. The empty case must give -0.0, and the int row
    // +0.0.
    if (!std::isnan(stdev))
        QCOMPARE(std::signbit(sd), std::signbit(stdev));
}

void tst_Algsupport::sortIndexesByValue_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("three") << QList<double>{3.0, 1.0, 2.0} << QList<int>{1, 2, 0};
    QTest::newRow("empty") << QList<double>{} << QList<int>{};
    // Indexes in ascending order of value: {4, -1, 3, -7, 0} sorts to -7, -1, 0, 3, 4, which stand
    // at 3, 1, 4, 2, 0.
    QTest::newRow("negative-and-descending") << QList<double>{4, -1, 3, -7, 0} << QList<int>{3, 1, 4, 2, 0};
}

void tst_Algsupport::sortIndexesByValue()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, expected);

    const std::vector<std::size_t> order = SortIndexesByValue(std::vector<double>(values.cbegin(), values.cend()));
    QList<int> actual;
    for (std::size_t i : order)
        actual << static_cast<int>(i);
    QCOMPARE(actual, expected);
}

void tst_Algsupport::nanSamplesStayInBounds()
{
    // The order is undefined with NaN, but the sort must stay inside the data.
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back(i % 3 == 0 ? kNaN : static_cast<double>((i * 7919) % 1000));
    const std::vector<std::size_t> order = SortIndexesByValue(values);
    QCOMPARE(order.size(), values.size());
    // As many indexes as values and none repeated: the sort neither drops nor duplicates entries.
    QSet<std::size_t> seen(order.cbegin(), order.cend());
    QCOMPARE(seen.size(), qsizetype(values.size()));

    StatSummary s;
    // Summaries over the same NaN-laden data must return, in double and in float; their results
    // are not checked.
    GetStatisticsSummary<double>(values.data(), static_cast<int>(values.size()), &s);
    std::vector<float> floats(values.cbegin(), values.cend());
    GetStatisticsSummary<float>(floats.data(), static_cast<int>(floats.size()), &s);
}

void tst_Algsupport::rebinning_data()
{
    QTest::addColumn<QList<int>>("bins");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("expected");

    // Rebinning sums groups of factor bins and drops a trailing group that is too short. A factor
    // above 1 appends to the output; a factor of 1 or 0 replaces the output with a copy.
    const QList<int> seven = {1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("by-3-drops-partial-group") << seven << 3 << QList<int>{} << QList<int>{6, 15};
    QTest::newRow("by-3-appends") << seven << 3 << QList<int>{42} << QList<int>{42, 6, 15};
    QTest::newRow("by-1-copies") << seven << 1 << QList<int>{} << seven;
    QTest::newRow("by-1-replaces-old-content") << seven << 1 << QList<int>{9, 9} << seven;
    QTest::newRow("by-0-copies") << seven << 0 << QList<int>{9} << seven;
    QTest::newRow("factor-beyond-size") << QList<int>{1, 2} << 5 << QList<int>{} << QList<int>{};
    // Sums clamp at 65535: 40000 + 40000, 65535 + 0 and 65535 + 1 all give 65535, while 1 + 2
    // gives 3.
    QTest::newRow("sums-saturate-at-65535")
        << QList<int>{40000, 40000, 65535, 0, 65535, 1, 1, 2} << 2 << QList<int>{}
        << QList<int>{65535, 65535, 65535, 3};
}

void tst_Algsupport::rebinning()
{
    QFETCH(QList<int>, bins);
    QFETCH(int, factor);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, expected);

    QList<unsigned short> out = toUShorts(before);
    // Every row returns 0, including a factor larger than the input.
    QCOMPARE(Utils().Rebinning(toUShorts(bins), factor, out), 0);
    QCOMPARE(out, toUShorts(expected));
}

void tst_Algsupport::averages_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("other");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("expected");

    QTest::newRow("average") << "Average" << QList<double>{1, 2, 3, 4} << QList<double>{} << 0 << 2.5;
    QTest::newRow("average-empty") << "Average" << QList<double>{} << QList<double>{} << 0 << 0.0;
    // Robust rows drop one lowest and one highest value: {1, 2, 3, 10} averages 2 and 3, ties drop
    // only one copy, and two values leave nothing, giving 0.
    QTest::newRow("robust-drops-one-each-end") << "RobustAverage" << QList<double>{1, 2, 3, 10} << QList<double>{} << 0 << 2.5;
    QTest::newRow("robust-negative") << "RobustAverage" << QList<double>{-5, -3, -1} << QList<double>{} << 0 << -3.0;
    QTest::newRow("robust-ties") << "RobustAverage" << QList<double>{5, 5, 5, 9} << QList<double>{} << 0 << 5.0;
    QTest::newRow("robust-two-values") << "RobustAverage" << QList<double>{4, 8} << QList<double>{} << 0 << 0.0;
    // Weighted rows sum value × weight without dividing by the total weight: 2 × 1 + 4 × 1 = 6.
    QTest::newRow("weighted-not-normalised") << "WeightedAverage" << QList<double>{2, 4} << QList<double>{1, 1} << 0 << 6.0;
    QTest::newRow("weighted-fractions") << "WeightedAverage" << QList<double>{2, 4} << QList<double>{0.25, 0.75} << 0 << 3.5;
    QTest::newRow("weighted-empty") << "WeightedAverage" << QList<double>{} << QList<double>{} << 0 << 0.0;
    // The k largest values are weighted in order: 5 × 0.5 + 3 × 0.25 = 3.25.
    QTest::newRow("top-two-largest") << "TopAverage" << QList<double>{1, 5, 3} << QList<double>{0.5, 0.25} << 2 << 3.25;
    QTest::newRow("top-all") << "TopAverage" << QList<double>{1, 5, 3} << QList<double>{1, 1, 1} << 3 << 9.0;
    QTest::newRow("top-k-zero") << "TopAverage" << QList<double>{1, 5, 3} << QList<double>{1, 1, 1} << 0 << 0.0;
    QTest::newRow("conditioned-example") << "ConditionedTopAverage" << QList<double>{1, 2, 4} << QList<double>{1, 1, 1} << 2 << 1.5;
    QTest::newRow("conditioned-largest-ratios") << "ConditionedTopAverage" << QList<double>{10, 20, 30} << QList<double>{50, 20, 90} << 2 << 20.0;
    // k equal to the count averages all values, k above the count gives 0, and k of 0 gives NaN.
    QTest::newRow("conditioned-k-all") << "ConditionedTopAverage" << QList<double>{1, 2, 4} << QList<double>{1, 1, 1} << 3 << 7.0 / 3.0;
    QTest::newRow("conditioned-k-above") << "ConditionedTopAverage" << QList<double>{1, 2, 4} << QList<double>{1, 1, 1} << 4 << 0.0;
    QTest::newRow("conditioned-k-zero") << "ConditionedTopAverage" << QList<double>{1, 2, 4} << QList<double>{1, 1, 1} << 0 << kNaN;
}

void tst_Algsupport::averages()
{
    QFETCH(QString, op);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, other);
    QFETCH(int, k);
    QFETCH(double, expected);

    Utils utils;
    double actual = 0.0;
    // Argument order differs: TopAverage takes k before the weights, ConditionedTopAverage takes
    // it after.
    if (op == "Average")
        actual = utils.Average(values);
    else if (op == "RobustAverage")
        actual = utils.RobustAverage(values);
    else if (op == "WeightedAverage")
        actual = utils.WeightedAverage(values, other);
    else if (op == "TopAverage")
        actual = utils.TopAverage(values, k, other);
    else
        actual = utils.ConditionedTopAverage(values, other, k);
    QUORIN_COMPARE_NUM(actual, expected, 1e-14, 0.0);
}

void tst_Algsupport::poissonMoments_data()
{
    QTest::addColumn<int>("lambda");
    QTest::newRow("lambda-1") << 1;
    QTest::newRow("lambda-4") << 4;
    QTest::newRow("lambda-20") << 20;
}

void tst_Algsupport::poissonMoments()
{
    QFETCH(int, lambda);

    // 100000 draws per lambda. For lambda 4 the bounds are about 0.032 on the mean and 0.095 on
    // the variance.
    const int n = 100000;
    QList<unsigned short> draws;
    QCOMPARE(Utils().GeneratePoissonRnds(n, lambda, draws), 0);
    QCOMPARE(draws.size(), n);

    double sum = 0.0;
    for (unsigned short d : draws)
        sum += d;
    const double mean = sum / n;
    double squares = 0.0;
    for (unsigned short d : draws)
        squares += (d - mean) * (d - mean);
    // Dividing by n - 1 gives the unbiased sample variance that the bound below assumes.
    const double variance = squares / (n - 1);

    // Five standard errors: the sample mean has variance lambda / n, the
    // sample variance (mu4 - sigma^4) / n = (lambda + 2 lambda^2) / n.
    const double meanBound = 5.0 * std::sqrt(double(lambda) / n);
    const double varianceBound = 5.0 * std::sqrt((lambda + 2.0 * lambda * lambda) / n);
    QVERIFY2(std::fabs(mean - lambda) < meanBound, qPrintable(QString::number(mean)));
    QVERIFY2(std::fabs(variance - lambda) < varianceBound, qPrintable(QString::number(variance)));
}

void tst_Algsupport::poissonAppends()
{
    // Draws are appended after existing content. A count of 0 or below appends nothing but still
    // returns 0.
    Utils utils;
    QList<unsigned short> draws{999};
    QCOMPARE(utils.GeneratePoissonRnds(10, 3, draws), 0);
    QCOMPARE(draws.size(), 11);
    QCOMPARE(draws.first(), 999);
    QCOMPARE(utils.GeneratePoissonRnds(0, 3, draws), 0);
    QCOMPARE(utils.GeneratePoissonRnds(-5, 3, draws), 0);
    QCOMPARE(draws.size(), 11);
}

void tst_Algsupport::histogramTBEs_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<double>>("edges");
    QTest::addColumn<QList<int>>("smallCounts");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("stdev");

    // Values are split into equal-width bins from min to max, and each listed edge is a bin's
    // upper bound. {3, 4, 5, 9} in 3 bins has width 2, edges 5, 7, 9 and counts 2, 1, 1. Mean and
    // stdev divide by n: the squared deviations sum to 20.75, and 20.75 / 4 = 5.1875.
    QTest::newRow("example") << QList<int>{3, 4, 5, 9} << 3 << 2 << 0 << QList<int>{2, 1, 1}
                             << QList<double>{5, 7, 9} << QList<int>{0, 0} << 5.25 << std::sqrt(5.1875);
    // smallCounts[i] counts the values equal to i + 1: {1, 1, 2, 5} with small 3 gives two, one,
    // none. Width 2 gives edges 3 and 5 and counts 3 and 1.
    QTest::newRow("small-counts") << QList<int>{1, 1, 2, 5} << 2 << 3 << 0 << QList<int>{3, 1}
                                  << QList<double>{3, 5} << QList<int>{2, 1, 0} << 2.25 << std::sqrt(2.6875);
    // Equal values give width 0; all of them fall in bin 0, and both edges equal the value.
    QTest::newRow("all-equal-in-bin-0") << QList<int>{5, 5, 5} << 2 << 0 << 0 << QList<int>{3, 0}
                                        << QList<double>{5, 5} << QList<int>{} << 5.0 << 0.0;
    // Fewer than two values, or a bin count of 0 or less, returns -1 and leaves every output
    // untouched.
    QTest::newRow("single-value") << QList<int>{7} << 3 << 2 << -1 << QList<int>{} << QList<double>{}
                                  << QList<int>{} << 0.0 << 0.0;
    QTest::newRow("no-values") << QList<int>{} << 3 << 2 << -1 << QList<int>{} << QList<double>{}
                               << QList<int>{} << 0.0 << 0.0;
    QTest::newRow("zero-bins") << QList<int>{3, 4, 5} << 0 << 2 << -1 << QList<int>{} << QList<double>{}
                               << QList<int>{} << 0.0 << 0.0;
    QTest::newRow("negative-bins") << QList<int>{3, 4, 5} << -2 << 2 << -1 << QList<int>{} << QList<double>{}
                                   << QList<int>{} << 0.0 << 0.0;
}

void tst_Algsupport::histogramTBEs()
{
    QFETCH(QList<int>, values);
    QFETCH(int, bins);
    QFETCH(int, small);
    QFETCH(int, result);
    QFETCH(QList<int>, counts);
    QFETCH(QList<double>, edges);
    QFETCH(QList<int>, smallCounts);
    QFETCH(double, mean);
    QFETCH(double, stdev);

    // Outputs hold old content: counts are replaced, edges appended.
    QList<int> actualCounts{99};
    QList<double> actualEdges{-1.0};
    QList<int> actualSmall{98};
    double actualMean = 123.0;
    double actualStdev = 456.0;
    QCOMPARE(Utils().HistogramTBEs(values, bins, small, actualCounts, actualEdges, actualSmall, actualMean, actualStdev),
             result);
    if (result != 0) {
        QCOMPARE(actualCounts, QList<int>{99});
        QCOMPARE(actualEdges, QList<double>{-1.0});
        QCOMPARE(actualSmall, QList<int>{98});
        QCOMPARE(actualMean, 123.0);
        QCOMPARE(actualStdev, 456.0);
        return;
    }
    QCOMPARE(actualCounts, counts);
    QCOMPARE(actualEdges, QList<double>{-1.0} + edges);
    QCOMPARE(actualSmall, smallCounts);
    QUORIN_COMPARE_NUM(actualMean, mean, 1e-14, 0.0);
    QUORIN_COMPARE_NUM(actualStdev, stdev, 1e-14, 0.0);
}

void tst_Algsupport::spacedGrids_data()
{
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("before");
    QTest::addColumn<QList<double>>("expected");

    // Points go from start to stop inclusive; logSpace spaces exponents of ten, so -1..2 gives 0.1
    // to 100. A count of 1 leaves a zero step divisor and yields NaN. Points are written from the
    // front of the existing list: a longer list keeps its tail, a shorter one grows, and count 0
    // changes nothing.
    QTest::newRow("linear") << false << 0.0 << 1.0 << 5 << QList<double>(5, -1.0)
                            << QList<double>{0, 0.25, 0.5, 0.75, 1};
    QTest::newRow("log") << true << -1.0 << 2.0 << 4 << QList<double>(4, -1.0) << QList<double>{0.1, 1, 10, 100};
    QTest::newRow("linear-descending") << false << 3.0 << -1.0 << 3 << QList<double>(3, 0.0)
                                       << QList<double>{3, 1, -1};
    QTest::newRow("linear-count-1-nan") << false << 2.0 << 5.0 << 1 << QList<double>{0.0} << QList<double>{kNaN};
    QTest::newRow("log-count-1-nan") << true << 2.0 << 2.0 << 1 << QList<double>{0.0} << QList<double>{kNaN};
    QTest::newRow("count-0-writes-nothing") << false << 0.0 << 1.0 << 0 << QList<double>{7, 7}
                                            << QList<double>{7, 7};
    QTest::newRow("longer-list-keeps-tail") << false << 0.0 << 1.0 << 3 << QList<double>{9, 9, 9, 9}
                                            << QList<double>{0, 0.5, 1, 9};
    QTest::newRow("short-list-grows") << false << 0.0 << 1.0 << 3 << QList<double>{} << QList<double>{0, 0.5, 1};
}

void tst_Algsupport::spacedGrids()
{
    QFETCH(bool, logarithmic);
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(int, count);
    QFETCH(QList<double>, before);
    QFETCH(QList<double>, expected);

    QList<double> points = before;
    Utils utils;
    if (logarithmic)
        utils.logSpace(start, stop, count, points);
    else
        utils.linearSpace(start, stop, count, points);
    QCOMPARE(points.size(), expected.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        QUORIN_COMPARE_NUM(points.at(i), expected.at(i), 1e-14, 0.0);
}

void tst_Algsupport::fitLSLine_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<double>("slope");

    // Sxy / (Sxx + 1e-7): just under the exact least-squares slope.
    const double exact = 4.0 / (2.0 + 1e-7);
    QTest::newRow("through-origin") << QList<double>{1, 2, 3} << QList<double>{2, 4, 6} << 4.0 - 2.0 * exact << exact;
    // x has mean 2 and y mean 3, with Sxx 10 and Sxy 8.
    const double scattered = 8.0 / (10.0 + 1e-7);
    QTest::newRow("scattered") << QList<double>{0, 1, 2, 3, 4} << QList<double>{1, 3, 2, 5, 4}
                               << 3.0 - 2.0 * scattered << scattered;
    // Equal x gives Sxy 0, so the slope is 0 and the intercept is the mean of y; with no points
    // the intercept is NaN.
    QTest::newRow("equal-x") << QList<double>{3, 3, 3} << QList<double>{1, 5, 9} << 5.0 << 0.0;
    QTest::newRow("one-point") << QList<double>{2} << QList<double>{7} << 7.0 << 0.0;
    QTest::newRow("no-points") << QList<double>{} << QList<double>{} << kNaN << 0.0;
}

void tst_Algsupport::fitLSLine()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(double, intercept);
    QFETCH(double, slope);

    double a = 0.0;
    double b = 0.0;
    QCOMPARE(Utils().FitLSLine(x, y, a, b), 0);
    QUORIN_COMPARE_NUM(b, slope, 1e-14, 0.0);
    // The intercept also gets an absolute tolerance, since rows with a zero slope are compared
    // near zero differences.
    QUORIN_COMPARE_NUM(a, intercept, 1e-12, 1e-14);
    // With the damping term the through-origin slope stays strictly below its exact value 2.
    if (slope != 0.0)
        QVERIFY(std::fabs(b) < 2.0);
}

void tst_Algsupport::fitLSQuadratic_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<QList<double>>("expected");

    // 1 + 2x + 3x² sampled at 0..4, and 2 - x² at -2..2; coefficients come back in the order a0,
    // a1, a2.
    QTest::newRow("exact-1-2-3") << QList<double>{0, 1, 2, 3, 4} << QList<double>{1, 6, 17, 34, 57}
                                 << QList<double>{1, 2, 3};
    QTest::newRow("exact-downward") << QList<double>{-2, -1, 0, 1, 2} << QList<double>{-2, 1, 2, 1, -2}
                                    << QList<double>{2, 0, -1};
    // Least squares of 0, 1, 0, 1 at x = 0..3: normal equations give
    // a0 = 0.2, a1 = 0.2, a2 = 0 (the parabola term cancels).
    QTest::newRow("least-squares") << QList<double>{0, 1, 2, 3} << QList<double>{0, 1, 0, 1}
                                   << QList<double>{0.2, 0.2, 0.0};
}

void tst_Algsupport::fitLSQuadratic()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(QList<double>, expected);

    double a0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    QCOMPARE(Utils().FitLSQuadratic(x, y, a0, a1, a2), 0);
    QUORIN_COMPARE_NUM(a0, expected.at(0), 1e-9, 1e-12);
    QUORIN_COMPARE_NUM(a1, expected.at(1), 1e-9, 1e-12);
    QUORIN_COMPARE_NUM(a2, expected.at(2), 1e-9, 1e-12);

    // Two distinct x values leave the system singular: no finite answer.
    QCOMPARE(Utils().FitLSQuadratic({1, 1, 2, 2}, {1, 2, 3, 4}, a0, a1, a2), 0);
    // The return code stays 0 on a singular system, so only the coefficients show it.
    QVERIFY(!(std::isfinite(a0) && std::isfinite(a1) && std::isfinite(a2)));
}

// Runs the tests with a QCoreApplication and no GUI. The .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(tst_Algsupport)
#include "tst_algsupport.moc"
