#include "AlgConfig.h"
#include "AlgLogger.h"
#include "StatSummary.h"
#include "Utils.h"
#include "testsupport.h"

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

const double kNaN = std::numeric_limits<double>::quiet_NaN();

QString fixture(const QString &name)
{
    return QStringLiteral(TEST_DATA_DIR "/algsupport/") + name;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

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

QVariantMap emptyConfigValues()
{
    const AlgConfig empty;
    return ::configValues(empty);
}

// Number of UTF-16 code units of UTF-8 bytes, counted from the lead bytes
// (a four-byte sequence needs a surrogate pair).
int utf16Units(const QByteArray &utf8)
{
    int units = 0;
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80)
            units += (b >= 0xF0) ? 2 : 1;
    }
    return units;
}

QByteArray signatureFailure(const QString &config, const QString &sig, const QByteArray &sigText)
{
    return "Failed to check signature for config file: " + config.toUtf8() + " and sig file " + sig.toUtf8()
        + " and sig " + sigText + "\n";
}

} // namespace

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

private:
    QTemporaryDir m_dir;
};

void tst_Algsupport::cleanup()
{
    AlgConfig::CleanAlgConfigObj();
    delete AlgLogger::GetAlgLogger();
    QVERIFY(!AlgConfig::GetAlgConfig());
    QVERIFY(!AlgLogger::GetAlgLogger());
}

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
    QCOMPARE(AlgConfig::GetAlgConfig(), loaded);
    QCOMPARE(AlgConfig::CheckConfigSignature(QString::fromUtf8(text), QString::fromUtf8(sigText)), loads);
    if (loads) {
        QVERIFY(message.isEmpty());
        QCOMPARE(loaded->CurveFittingMaxIters, 2000);
    } else {
        // Text mode turns the CR LF of the signature into a line feed.
        const QByteArray readBack = QByteArray(sigText).replace("\r\n", "\n");
        QCOMPARE(message, signatureFailure(config, sig, readBack));
    }
}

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
    QVERIFY(writeBytes(QDir(dir.path()).filePath(sigName), saltedMd5Hex(text)));
    QVERIFY(AlgConfig::GetAlgConfig(config));
    AlgConfig::CleanAlgConfigObj();

    // The tool writes to the same place.
    QVERIFY(QFile::remove(QDir(dir.path()).filePath(sigName)));
    QString error;
    QVERIFY2(TestSupport::signConfig(config, &error), qPrintable(error));
    QCOMPARE(readBytes(QDir(dir.path()).filePath(sigName)), saltedMd5Hex(text));
}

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
    QVERIFY(err.finish().isEmpty());
    QVERIFY(!AlgConfig::GetAlgConfig());
}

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

    const QVariantMap zero = emptyConfigValues();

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
    wrong["NumOfSigma"] = 7.0;
    wrong["TBE_HistBins"] = -4;
    wrong["MultiscaleExtractionScales"] = QVariantList{2, 0, 0, 0, 5};
    wrong["MSDSkewnessAdjCoefs"] = QVariantList{1.0, 0.0, 2.5};
    QTest::newRow("wrong-json-types") << "wrong_json_types.json" << wrong;

    QVariantMap noZScan = zero;
    noZScan["Version"] = QString("1.0");
    noZScan["LogFile"] = QString("fixture.log");
    noZScan["AnalysisBinTime"] = 40;
    noZScan["CurveFittingMaxIters"] = 2000;
    noZScan["CurveFittingMaxTol"] = 1e-5;
    QTest::newRow("missing-zscan-group") << "missing_zscan_group.json" << noZScan;

    QVariantMap notObject = zero;
    notObject["LogFile"] = QString("fixture.log");
    notObject["CurveFittingMaxIters"] = 300;
    QTest::newRow("group-not-object") << "group_not_object.json" << notObject;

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
    QVERIFY(err.finish().isEmpty());
    QVERIFY(loaded);

    const QVariantMap actual = ::configValues(*loaded);
    QCOMPARE(actual.size(), 62);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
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

void tst_Algsupport::lineEndsGiveSameDigest()
{
    QFETCH(bool, crlf);

    const QByteArray lfText = readBytes(fixture("all_keys_distinct.json"));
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
    QCOMPARE(loaded->CalibratorBackgroundDE, 61);

    // The tool reads the same way and writes the same signature.
    QVERIFY(TestSupport::signConfig(config));
    QCOMPARE(readBytes(QDir(dir.path()).filePath("lineends.sig")), saltedMd5Hex(lfText));
}

void tst_Algsupport::nonAsciiDigestCoversUtf16Length()
{
    const QByteArray raw = readBytes(fixture("non_ascii_version.json"));
    const int units = utf16Units(raw);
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
    tailEdited[tailEdited.size() - 1] = ' ';
    QVERIFY(writeBytes(config, tailEdited));
    QVERIFY(AlgConfig::GetAlgConfig(config));
    AlgConfig::CleanAlgConfigObj();

    // An edit inside the covered part is refused.
    QByteArray headEdited = raw;
    headEdited.replace("777", "778");
    QVERIFY(writeBytes(config, headEdited));
    TestSupport::StreamCapture err(stderr);
    QVERIFY(!AlgConfig::GetAlgConfig(config));
    QCOMPARE(err.finish(), signatureFailure(config, sig, digest));
}

void tst_Algsupport::defaultConfiguration()
{
    const QString shipped = QStringLiteral(DEFAULT_CONFIG_PATH);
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
    const qsizetype at = text.indexOf("2000");
    QVERIFY(at > 0);
    text[at] = '3';
    QVERIFY(writeBytes(config, text));
    QVERIFY(QFile::copy(QStringLiteral(DEFAULT_CONFIG_PATH).replace(".json", ".sig"), sig));
    TestSupport::StreamCapture err(stderr);
    QVERIFY(!AlgConfig::GetAlgConfig(config));
    QCOMPARE(err.finish(), signatureFailure(config, sig, readBytes(sig)));
}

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

void tst_Algsupport::twoLibrariesTwoSingletons()
{
    using Load = AlgConfig *(*)(const QString &);
    using Get = AlgConfig *(*)();
    using Clean = void (*)();
    using Open = AlgLogger *(*)(const QString &);
    using GetLog = AlgLogger *(*)();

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
    QVERIFY(peakConfig != fitConfig);
    QCOMPARE(fitGet(), fitConfig);
    peakClean();
    QVERIFY(!peakGet());
    QCOMPARE(fitGet(), fitConfig);
    fitClean();
    QVERIFY(!fitGet());

    dlclose(peakwise);
    dlclose(fitwell);
}

void tst_Algsupport::logLine_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");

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

    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("level%1.log").arg(level));
    const QDate before = QDate::currentDate();
    AlgLogger *logger = AlgLogger::GetAlgLogger(path);
    QVERIFY(logger);
    QCOMPARE(AlgLogger::GetAlgLogger(), logger);
    logger->LogMessage(QString::fromUtf8("fit done: µ=1.5"), level);
    const QDate after = QDate::currentDate();

    // Written and flushed when the call returns, while the file stays open.
    const QString text = QString::fromUtf8(readBytes(path));
    const QRegularExpression line(QStringLiteral(
        "^((Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4}) "
        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: \\[%1\\] fit done: µ=1\\.5\\n$").arg(name));
    const QRegularExpressionMatch match = line.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const QDate written = QLocale::c().toDate(match.captured(1), QStringLiteral("ddd MMM d yyyy"));
    QVERIFY2(written == before || written == after, qPrintable(match.captured(1)));
}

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

void tst_Algsupport::logMissingFolder()
{
    const QString path = QDir(m_dir.path()).filePath("no-such-folder/alg.log");
    QVERIFY(!AlgLogger::GetAlgLogger(path));
    QVERIFY(!AlgLogger::GetAlgLogger());
    QVERIFY(!AlgLogger::GetAlgLogger());
    QVERIFY(!QFile::exists(path));
}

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
    const int threads = 8;
    const int linesPerThread = 1000;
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
    const QRegularExpression whole(QStringLiteral("^\\w{3} \\w{3} \\d{1,2} \\d{4} \\d\\d:\\d\\d:\\d\\d: \\[Info\\] "
                                                  "thread (\\d) line (\\d+) x{300}$"));
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = whole.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line.left(120)));
        seen.insert(match.captured(1) + '/' + match.captured(2));
    }
    QCOMPARE(seen.size(), threads * linesPerThread);
}

QTEST_GUILESS_MAIN(tst_Algsupport)
#include "tst_algsupport.moc"
