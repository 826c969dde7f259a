/*
 * Qt Test suite that drives the signal-processing library through its defect detectors
 * (AdjustSampleBins), its multiscale extraction (SignalExtraction, DetectDeeps) and the per-well
 * operations of Peakwise, checking return codes, output lists, statistics and exact log lines.
 * Every test first selects a configuration with useConfig or start. These write an edited copy of
 * the shipped config once into the temporary directory, keyed by the edits, and reload the config
 * singleton from it. initTestCase must run first: it redirects HOME into that directory, creates
 * the log there and loads the reference JSON. Tests read the log by taking a byte mark with
 * logMark before a call and the text after it with logSince.
 */
#include "AdjustSampleBins.h"
#include "AlgConfig.h"
#include "AlgLogger.h"
#include "DetectDeeps.h"
#include "Peakwise.h"
#include "PeakwiseRecords.h"
#include "SignalExtraction.h"
#include "SyntheticWell.h"
#include "Utils.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

// The configuration and the log are the library's per-process singletons:
// each test picks its configuration (the default one with a few changes)
// through AlgConfig::CleanAlgConfigObj(); the log is created once, first.

namespace {

using Edits = QVariantMap;

// Converts int literals to ushort by plain conversion, so values outside 0 to 65535 wrap modulo
// 65536.
QList<ushort> ushorts(std::initializer_list<int> values)
{
    QList<ushort> out;
    for (int v : values)
        out.append(ushort(v));
    return out;
}

// Builds a ushort series from a JSON array. Entries that are not numbers become 0, because
// QJsonValue::toInt falls back to 0.
QList<ushort> ushortsFromJson(const QJsonArray &array)
{
    QList<ushort> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array)
        out.append(ushort(v.toInt()));
    return out;
}

// Like ushortsFromJson but keeps int. Used for expected position lists stored in the reference
// JSON.
QList<int> intsFromJson(const QJsonArray &array)
{
    QList<int> out;
    for (const QJsonValue &v : array)
        out.append(v.toInt());
    return out;
}

// Turns a per-bin flag list into the indexes of its nonzero entries, so flags can be compared as
// short lists; for example {0, 1, 1, 0} gives {1, 2}.
QList<int> flaggedIndexes(const QList<uchar> &flags)
{
    QList<int> out;
    for (qsizetype i = 0; i < flags.size(); ++i) {
        if (flags.at(i))
            out.append(int(i));
    }
    return out;
}

// Both ends are included, so range(2, 12) gives 11 values and range(5, 4) gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out.append(i);
    return out;
}

// Everything one call of the per-well operation writes.
struct WellRun
{
    // Return code of the call: 0 on success. The tests expect -1 for refused input and -2 for a
    // legacy sample that is too short.
    int result = 0;
    // The analysed sample. Depending on the path it is replaced, appended to or left alone, and
    // the tests check each case.
    QList<ushort> sampleBins;
    double noiseLevel = 0.0;
    double noiseSD = 0.0;
    // Bin time of the analysis in microseconds. The sliced path is expected to set 40.
    int analysisBinTime = 0;
    double signal = 0.0;
    QList<int> positions;
    DetectedDefects defects;
    BrantixExtractedDEEPs deeps;
    RawSignalCharateristics stats;
};

// Every field is passed as an out-parameter of one per-well call, starting from default values.
// Tests that need pre-seeded outputs, to see which ones a call leaves alone, build a WellRun
// themselves and call extractSignalVordaneWellTS directly.
WellRun runWell(Peakwise &processor, const QList<ushort> &bins)
{
    WellRun run;
    run.result = processor.extractSignalVordaneWellTS(bins, run.sampleBins, run.noiseLevel, run.noiseSD,
                                                      run.analysisBinTime, run.signal, run.positions, run.defects,
                                                      run.deeps, run.stats);
    return run;
}

// Builds a reproducible series from a seed. The slicing and legacy tests assert 100,000 bins per
// second of spec time, so 2.5 seconds gives 250,000 bins. rate and beads default to no events and
// no beads, which gives a flat background.
QList<ushort> syntheticBins(quint64 seed, double seconds, double lambda, double rate = 0.0, int beads = 0)
{
    TestSupport::SyntheticWellSpec spec;
    spec.seed = seed;
    spec.seconds = seconds;
    spec.lambda = lambda;
    spec.eventsPerSecond = rate;
    spec.beads = beads;
    return TestSupport::makeSyntheticWell(spec).bins;
}

// True when any position lies in the inclusive span first..last; an empty list gives false.
bool overlaps(const QList<int> &positions, int first, int last)
{
    for (int p : positions) {
        if (p >= first && p <= last)
            return true;
    }
    return false;
}

} // namespace

// QtTest runs the private slots in declaration order. A slot with a _data partner runs once per
// row that the partner adds.
class tst_PeakwisePipeline : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before any data function, so m_reference is already loaded when the
    // reference-driven _data functions read it.
    void initTestCase();
    void cleanupTestCase();

    // Defect detectors.
    void beadDetection_data();
    void beadDetection();
    void phaseDisturbanceThreshold();
    void brightBins();
    void multiscaleDefectLayout_data();
    void multiscaleDefectLayout();
    void multiscaleDefectsMatchReference_data();
    void multiscaleDefectsMatchReference();

    // Sample preparation.
    void baseScale_data();
    void baseScale();
    void multiscaleRemoval_data();
    void multiscaleRemoval();
    void rebinnedRemoval_data();
    void rebinnedRemoval();

    // Multiscale extraction.
    void baseIndex_data();
    void baseIndex();
    void shortScaleSeries();
    void weightingMatchesReference_data();
    void weightingMatchesReference();

    // Statistics.
    void timeBetweenEvents_data();
    void timeBetweenEvents();
    void rawStatistics_data();
    void rawStatistics();

    // Driver and per-well operation.
    void slicing_data();
    void slicing();
    void sliceMeansOfCounts_data();
    void sliceMeansOfCounts();
    void switchOffRunsLegacyPath();
    void singleCallTwin();
    void badInput_data();
    void badInput();

    // Legacy path.
    void legacyPath_data();
    void legacyPath();

    // Synthetic wells.
    void doseSeriesRises_data();
    void doseSeriesRises();
    void beadIsFlagged_data();
    void beadIsFlagged();
    void flatSeriesFlagsNothing_data();
    void flatSeriesFlagsNothing();

private:
    // Returns the path of a signed config holding the shipped settings with the edits applied, or
    // an empty string on failure.
    QString config(const Edits &edits = Edits());
    void useConfig(const Edits &edits = Edits());
    // Selects the config, initializes the processor with it and sets both bin times to 10 before
    // updating the analysis parameters.
    void start(Peakwise &processor, AnalysisParams &params, const Edits &edits = Edits());
    // Returns the log's current size in bytes, used as the offset from which logSince reads new
    // text.
    qint64 logMark();
    QString logSince(qint64 mark);

    // Holds the generated configs and serves as HOME, so the log is created below it.
    QTemporaryDir m_dir;
    QByteArray m_savedHome;
    // Found lazily by logMark and then reused.
    QString m_logPath;
    // Maps the compact JSON of an edit set to the config file already written for it.
    QMap<QString, QString> m_configs;
    QJsonObject m_reference;
};

QString tst_PeakwisePipeline::config(const Edits &edits)
{
    // QVariantMap and QJsonObject both keep keys sorted, so the same edits always give the same
    // key whatever order they were listed in; no edits gives "{}".
    const QString key = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(edits)).toJson(QJsonDocument::Compact));
    // Each distinct edit set is written and signed only once per run. A failed attempt is not
    // cached and is retried next time.
    if (m_configs.contains(key))
        return m_configs.value(key);

    const QJsonObject shipped =
        TestSupport::loadJsonFixture(BuildPaths::sourcePath(QStringLiteral("algsupport/config/alg_config.json")));
    if (shipped.isEmpty())
        return QString();
    const QJsonObject root = TestSupport::editedConfig(shipped, edits);
    // Files are numbered by how many configs are cached, so each new edit set gets a new file. The
    // default config, written first by initTestCase, is config0.json.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("config%1.json").arg(m_configs.size()));
    QString error;
    if (!TestSupport::writeSignedConfig(path, root, &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    m_configs.insert(key, path);
    return path;
}

void tst_PeakwisePipeline::useConfig(const Edits &edits)
{
    const QString path = config(edits);
    // A failed QVERIFY returns only from this helper, so the calling test goes on and is reported
    // as failed.
    QVERIFY(!path.isEmpty());
    // The singleton is cleared first so GetAlgConfig loads the new file rather than keeping the
    // config already loaded.
    AlgConfig::CleanAlgConfigObj();
    QVERIFY(AlgConfig::GetAlgConfig(path));
}

void tst_PeakwisePipeline::start(Peakwise &processor, AnalysisParams &params, const Edits &edits)
{
    useConfig(edits);
    // config(edits) is a cache hit here and returns the same path useConfig just loaded.
    QVERIFY(processor.initialize(config(edits), &params, true));
    // As the program does before the first well.
    params.AcqBinTime = 10;
    params.AnalysisBinTime = 10;
    // Tests that need other bin times, such as badInput, set them after this call and so override
    // the 10 and 10 set here.
    processor.updateAnalysisParameters();
}

qint64 tst_PeakwisePipeline::logMark()
{
    // The log file is searched for only until it has been found once.
    if (m_logPath.isEmpty())
        m_logPath = TestSupport::findLogBelow(m_dir.path(), QStringLiteral("--peakwise-critical.log"));
    // When no log has been found the mark is 0, so logSince would read from the start.
    return m_logPath.isEmpty() ? 0 : QFileInfo(m_logPath).size();
}

QString tst_PeakwisePipeline::logSince(qint64 mark)
{
    // Calls logMark only so the log path is known before the text from mark onwards is read.
    logMark();
    return TestSupport::fileTextFrom(m_logPath, mark);
}

void tst_PeakwisePipeline::initTestCase()
{
    // Test mode keeps QStandardPaths locations apart from the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_savedHome = qgetenv("HOME");
    // HOME points into the temporary directory, so the log that the first start creates can be
    // found below m_dir.
    qputenv("HOME", QFile::encodeName(m_dir.path()));

    Peakwise processor;
    AnalysisParams params;
    // The first start creates the config and the log, which the rest of the suite depends on.
    start(processor, params);
    QVERIFY(AlgLogger::GetAlgLogger());
    logMark();
    QVERIFY(!m_logPath.isEmpty());

    // Reference values for the multiscale-defect and weighting cases, read by their _data and test
    // functions.
    m_reference = TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/peakwise/pipeline_reference.json")));
    QVERIFY(!m_reference.isEmpty());
}

void tst_PeakwisePipeline::cleanupTestCase()
{
    // Clears the config singleton, which still points at files in the temporary directory, and
    // restores HOME.
    AlgConfig::CleanAlgConfigObj();
    qputenv("HOME", m_savedHome);
}

void tst_PeakwisePipeline::beadDetection_data()
{
    QTest::addColumn<QList<ushort>>("bins");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("guard");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("flagged");

    // Reported positions are appended after the seeded -7. The flagged spans are given per row,
    // for example 92 to 97 for the bead at 97 with guard 5.
    QList<ushort> early(100, 0);
    early[2] = 10;
    early[5] = 10; // inside the jump after the bead at 2: not examined
    early[7] = 10; // where the scan resumes
    QTest::newRow("bead at 2, guard 5") << early << 1 << 5 << QList<int>{2, 7} << range(2, 12);

    QList<ushort> late(100, 0);
    late[97] = 10;
    QTest::newRow("bead at 97, guard 5") << late << 1 << 5 << QList<int>{97} << range(92, 97);

    // h = 3: the first and last three averages are the raw counts; m[3] is
    // bins 0 to 6 (seven of them) divided by 6.
    QTest::newRow("even width sums w + 1 bins")
        << ushorts({1, 1, 1, 1, 1, 1, 1, 0, 0, 0}) << 6 << 0 << QList<int>{3} << QList<int>{3};
    // With guard 0 three adjacent bright bins are each reported, so the scan still moves on by at
    // least one bin per bead.
    QTest::newRow("guard 0 still advances") << ushorts({0, 10, 10, 10, 0, 0}) << 1 << 0 << QList<int>{1, 2, 3}
                                            << QList<int>{1, 2, 3};
    // Width 0 finds the single bright bin at 4 just as width 1 would, and guard 1 flags 3 to 5.
    QTest::newRow("width 0 counts as 1") << ushorts({0, 0, 0, 0, 10, 0, 0, 0}) << 0 << 1 << QList<int>{4}
                                         << QList<int>{3, 4, 5};
}

void tst_PeakwisePipeline::beadDetection()
{
    QFETCH(QList<ushort>, bins);
    QFETCH(int, width);
    QFETCH(int, guard);
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, flagged);
    useConfig();

    AnalysisParams params;
    DefectParams defectParams;
    AdjustSampleBins adjust(&params, &defectParams);
    // Threshold = level: EFF1 0 removes the spread term.
    defectParams.DetectBead = true;
    defectParams.AvgFilterWidth = width;
    defectParams.GuardBandWidth = guard;
    defectParams.BeadThr_EFF1 = 0.0;
    defectParams.BeadThr_EFF2 = 1.0;
    DetectedDefects defects;
    // Seeded with -7 to show that new positions are appended rather than replacing the list.
    defects.beadPositions = {-7};
    QCOMPARE(adjust.BeadDetection(bins, 1.1, defects), 0);
    QCOMPARE(defects.beadPositions, QList<int>{-7} + positions);
    // beadCount covers only the beads found in this call: the seeded -7 does not count.
    QCOMPARE(adjust.beadCount, int(positions.size()));
    QCOMPARE(defects.beadFlags.size(), bins.size());
    QCOMPARE(flaggedIndexes(defects.beadFlags), flagged);

    // Switched off: flags resized and cleared, positions left alone.
    defectParams.DetectBead = false;
    // Same bins with detection off: the return is still 0, and the flags from the first call must
    // come back resized to the series and zeroed.
    QCOMPARE(adjust.BeadDetection(bins, 1.1, defects), 0);
    QCOMPARE(defects.beadFlags, QList<uchar>(bins.size(), 0));
    QCOMPARE(defects.beadPositions, QList<int>{-7} + positions);
}

void tst_PeakwisePipeline::phaseDisturbanceThreshold()
{
    useConfig();
    AnalysisParams params;
    DefectParams defectParams;
    AdjustSampleBins adjust(&params, &defectParams);
    defectParams.DetectPhaseDist = true;
    defectParams.PhaseDistThr = 0.2;
    defectParams.LFilterWidth = 1;
    defectParams.LFilterWCoef = 1.0; // gain 1: the gaps themselves

    // Events (above 1 + 6) at 0, 1, 2, 3, 6, 7: gaps 0, 1, 1, 1, 3, 1; mean
    // gap 1.4, so 1.4 x 0.2 = 0.28 is raised to 1.01. Gaps of 1 are then
    // disturbances, except the first bin of a run after a longer gap (7).
    QList<ushort> bins(12, 0);
    for (int p : {0, 1, 2, 3, 6, 7})
        bins[p] = 10;
    DetectedDefects defects;
    // 1.0 is the noise level passed in. The expected disturbances are bins 1 to 3, and bin 7 is
    // not one, as worked out above.
    QCOMPARE(adjust.DetectPhaseDist(bins, 1.0, defects), 0);
    QCOMPARE(defects.phaseDistPositions, QList<int>({1, 2, 3}));
    QCOMPARE(flaggedIndexes(defects.phaseDistFlags), QList<int>({1, 2, 3}));
    QCOMPARE(defects.phaseDistFlags.size(), bins.size());
    // The test expects this call to leave the counter at 0 even though three disturbances were
    // reported.
    QCOMPARE(adjust.phaseDistCount, 0);

    // Fewer than two events: nothing, flags still sized.
    DetectedDefects none;
    // An all-zero series has no events, so there are no gaps to measure; the flag list must still
    // be sized to the 12 bins.
    QCOMPARE(adjust.DetectPhaseDist(QList<ushort>(12, 0), 1.0, none), 0);
    QVERIFY(none.phaseDistPositions.isEmpty());
    QCOMPARE(none.phaseDistFlags.size(), 12);
}

void tst_PeakwisePipeline::brightBins()
{
    // Both multipliers are set explicitly so the thresholds in the expected log line do not depend
    // on the shipped values.
    useConfig({{"WellScan AdaptCtrl Parameters/IRQMultiplesForSignalThresholding", 1.5},
               {"Defect Parameters/OutlierMultiplesForBrightBins", 2.0}});
    AnalysisParams params;
    // Set directly on params, after the config is loaded, for the superbright threshold.
    params.NumOfSigma = 6.0;
    DefectParams defectParams;
    AdjustSampleBins adjust(&params, &defectParams);

    // 20 bins: sorted, Q1 = element 5 (2), Q3 = element 15 (4).
    const QList<ushort> bins = ushorts({2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3, 40, 26, 25});
    // outlier = ((4 - 2) 1.5 + 4) 2 = 14; superbright = (2 x 6 + 4) 2 = 32; bright = 23.
    const qint64 mark = logMark();
    DetectedDefects defects;
    // 4.0 is the noise level passed in and reported as "noiseLevel 4" in the log.
    QCOMPARE(adjust.DetectBrightBins(bins, 4.0, defects), 0);
    // Bins 17, 18 and 19 (40, 26, 25) are above the bright threshold of 23; every other bin is 4
    // or less.
    QCOMPARE(defects.beadPositions, QList<int>({17, 18, 19}));
    QCOMPARE(flaggedIndexes(defects.beadFlags), QList<int>({17, 18, 19}));
    QVERIFY2(logSince(mark).contains("[Info] AdjustSampleBins::DetectBrightBins outlier_thr 14; superbright_thr 32; "
                                     "brightbin_thr 23; bright bins 3; noiseLevel 4\n"),
             qPrintable(logSince(mark)));
}

void tst_PeakwisePipeline::multiscaleDefectLayout_data()
{
    // Series length in bins, sample bin time in microseconds, expected return, expected number of
    // report bins and expected flagged report bins.
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("binTime");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("reportBins");
    QTest::addColumn<QList<int>>("positions");

    // The log names a window of 1000 us, which is 100 bins at 10 us. Report bins of 40 us hold 4
    // bins, so 10,000 bins give 2500. The bright window 7 covers bins 700 to 799, which are report
    // bins 175 to 199.
    QTest::newRow("b 10: 100 bins a window, 25 report bins") << 10000 << 10 << 0 << 2500 << range(175, 199);
    // 30 divides neither 1000 nor 40, so the call fails and the critical line is expected.
    QTest::newRow("b 30 does not divide the window") << 10000 << 30 << -1 << 0 << QList<int>();
    // 150 bins give 37 whole report bins (150 / 4 rounded down) and hold only one whole window, so
    // there is no quieter window to compare with.
    QTest::newRow("one window: no defects") << 150 << 10 << 0 << 37 << QList<int>();
}

void tst_PeakwisePipeline::multiscaleDefectLayout()
{
    QFETCH(int, bins);
    QFETCH(int, binTime);
    QFETCH(int, result);
    QFETCH(int, reportBins);
    QFETCH(QList<int>, positions);
    useConfig();

    // Window 7 holds five times the background of the others.
    QList<ushort> series(bins, 1);
    // Background repeats 2, 1, 1 (i divisible by 3 adds one).
    for (int i = 0; i < bins; ++i)
        series[i] = ushort(1 + (i % 3 == 0));
    // Bins 700 to 799 become 8; the bound on bins keeps the short row from running past its end.
    for (int i = 700; i < 800 && i < bins; ++i)
        series[i] = 8;

    AnalysisParams params;
    DefectParams defectParams;
    AdjustSampleBins adjust(&params, &defectParams);
    DetectedDefects defects;
    // Seeded values show that a failure leaves both untouched and a success replaces them. The
    // success row compares the positions exactly, so the 99 must be gone and is not appended.
    defects.msDefectPositions = {99};
    defects.defectScore = 0.5;
    const qint64 mark = logMark();
    // 40 is the report bin time in microseconds, the same value the critical log line names as
    // defectReportBintime.
    QCOMPARE(adjust.DetectMultiscaleDefects(series, binTime, defects, 40), result);
    if (result != 0) {
        QCOMPARE(defects.msDefectPositions, QList<int>{99});
        QCOMPARE(defects.defectScore, 0.5);
        QVERIFY(logSince(mark).contains(
            "[Critical] DetectMultiscaleDefects failed due to MSD_BINTIME 1000 or defectReportBintime 40 is not a "
            "multiple of sampleBintime 30 MSD_BINTIME is not a multiple of defectReportBintime\n"));
        return;
    }
    QCOMPARE(defects.msDefectFlags.size(), reportBins);
    QCOMPARE(defects.msDefectPositions, positions);
    QCOMPARE(flaggedIndexes(defects.msDefectFlags), positions);
    if (positions.isEmpty())
        QCOMPARE(defects.defectScore, 0.0);
}

void tst_PeakwisePipeline::multiscaleDefectsMatchReference_data()
{
    QTest::addColumn<int>("index");
    // One row per reference case, named from the JSON. Only the index is passed, and the test
    // function reads the case again.
    const QJsonArray cases = m_reference.value("multiscaleDefects").toObject().value("cases").toArray();
    QVERIFY(!cases.isEmpty());
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(qPrintable(cases.at(i).toObject().value("name").toString())) << i;
}

void tst_PeakwisePipeline::multiscaleDefectsMatchReference()
{
    QFETCH(int, index);
    const QJsonObject msd = m_reference.value("multiscaleDefects").toObject();
    // A case names a setting and a series by index, so several cases can share them.
    const QJsonObject c = msd.value("cases").toArray().at(index).toObject();
    const QJsonObject setting = msd.value("settings").toArray().at(c.value("setting").toInt()).toObject();
    const QList<ushort> bins = ushortsFromJson(msd.value("series").toArray().at(c.value("series").toInt()).toArray());

    // The reference's half width and gain map onto LFilterWidth and LFilterWCoef, and its
    // coefficients onto MSDSkewnessAdjCoefs.
    useConfig({{"Defect Parameters/MSDSkewnessAdjCoefs", setting.value("coefs").toArray().toVariantList()},
               {"Defect Parameters/LFilterWidth", setting.value("half").toInt()},
               {"Defect Parameters/LFilterWCoef", setting.value("gain").toDouble()}});
    AnalysisParams params;
    // The sigma count is not part of the config edits; it is set on params after the config is
    // loaded.
    params.NumOfSigma = setting.value("sigmas").toDouble();
    DefectParams defectParams;
    AdjustSampleBins adjust(&params, &defectParams);
    DetectedDefects defects;
    QCOMPARE(adjust.DetectMultiscaleDefects(bins, 10, defects, 40), 0);
    QCOMPARE(defects.msDefectPositions, intsFromJson(c.value("positions").toArray()));
    QCOMPARE(defects.msDefectFlags.size(), c.value("reportBins").toInt());
    // The score is compared within tolerances, while the positions and the report-bin count are
    // compared exactly.
    QUORIN_COMPARE_NUM(defects.defectScore, c.value("defectScore").toDouble(), 1e-9, 1e-12);
}

void tst_PeakwisePipeline::baseScale_data()
{
    QTest::addColumn<int>("binTime");
    QTest::addColumn<QList<int>>("scales");
    QTest::addColumn<int>("baseScale");
    QTest::addColumn<QList<int>>("expectedScales");
    QTest::addColumn<bool>("message");

    // Base scale 10 is a multiple of the 10 us acquisition bin, so base and scales are kept and
    // nothing is logged.
    QTest::newRow("40, 80, 160 at 10: kept") << 10 << QList<int>{40, 80, 160} << 10 << QList<int>{40, 80, 160}
                                            << false;
    // Base 10 passes the check at 10 us, yet 15 and 30 are not multiples of 10, so the scales are
    // replaced by 20 and 40, the base becomes 20 and the critical line is logged.
    QTest::newRow("15, 30 at 10: 20, 40") << 10 << QList<int>{15, 30} << 20 << QList<int>{20, 40} << true;
    // At 40 us both the base and the scales are below one acquisition bin, so the scales become 40
    // and 80 and the base 40.
    QTest::newRow("5, 10 at 40: 40, 80") << 40 << QList<int>{5, 10} << 40 << QList<int>{40, 80} << true;
    // An empty list is treated as failing the check: the base becomes 20, the list stays empty and
    // the message is logged.
    QTest::newRow("empty list fails the check") << 10 << QList<int>() << 20 << QList<int>() << true;
}

void tst_PeakwisePipeline::baseScale()
{
    QFETCH(int, binTime);
    QFETCH(QList<int>, scales);
    QFETCH(int, baseScale);
    QFETCH(QList<int>, expectedScales);
    QFETCH(bool, message);

    Peakwise processor;
    AnalysisParams params;
    start(processor, params);
    QList<ushort> sampleBins;
    DetectedDefects defects;
    RawSignalCharateristics stats;
    // In and out: the log line quotes this incoming 10 whatever the acquisition bin time.
    ushort base = 10;
    const qint64 mark = logMark();
    // 0.1 second of synthetic data is 10,000 bins. The call returns 0 even when it had to replace
    // the scales.
    QCOMPARE(processor.prepareSampleBinForMultiscaleExtractionTS(syntheticBins(5, 0.1, 2.0), binTime, scales,
                                                                 sampleBins, base, defects, stats),
             0);
    QCOMPARE(int(base), baseScale);
    QCOMPARE(scales, expectedScales);
    const QString expected = QStringLiteral("[Critical] prepareSampleBinForMultiscaleExtractionTS: basescale=10 is "
                                            "less than or not multiple of acquisition binsize=%1. Set the default "
                                            "scales as the multiple of acquisition binsize\n")
                                 .arg(binTime);
    QCOMPARE(logSince(mark).contains(expected), message);
}

void tst_PeakwisePipeline::multiscaleRemoval_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("kept");
    // A flat series has no defect: 1000 bins at 10 us make 250 report bins of 4 bins each.
    QTest::newRow("1000 bins: 250 report bins of 4") << 1000 << 1000;
    // 1002 bins still give 250 report bins; the 2 bins that do not fill a report bin are left out
    // of the sample.
    QTest::newRow("1002 bins: the last 2 dropped") << 1002 << 1000;
}

void tst_PeakwisePipeline::multiscaleRemoval()
{
    QFETCH(int, bins);
    QFETCH(int, kept);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params);
    const QList<ushort> series = QList<ushort>(bins, 3);
    // Seeded with {1, 2}; the expected result is the series prefix alone, so this call replaces
    // the sample rather than appending to it.
    QList<ushort> sampleBins = ushorts({1, 2});
    DetectedDefects defects;
    QCOMPARE(processor.detectMultiscaleDefects(series, 10, 40, defects, sampleBins), 0);
    QCOMPARE(sampleBins, series.first(kept));
    QCOMPARE(defects.msDefectFlags.size(), 250);
    QCOMPARE(processor.GetNumMSDefects(defects), 0);
}

void tst_PeakwisePipeline::rebinnedRemoval_data()
{
    QTest::addColumn<int>("binTime");
    QTest::addColumn<bool>("sought");
    // 10 us acquisition bins rebinned to 40 us give groups of 4 that the bead detector searches.
    QTest::newRow("a 10, R 40: groups of 4") << 10 << true;
    // Equal acquisition and report bin times are refused without error: the call returns 0 and the
    // sample is simply the input bins.
    QTest::newRow("a 40, R 40: not allowed, bins kept") << 40 << false;
}

void tst_PeakwisePipeline::rebinnedRemoval()
{
    QFETCH(int, binTime);
    QFETCH(bool, sought);
    Peakwise processor;
    AnalysisParams params;
    // Only the bead detector runs, with filter width 1 and guard 1, so the flagged span is the
    // bright group and one report bin on each side.
    start(processor, params,
          {{"Defect Parameters/DetectMultiscaleDefect", 0}, {"Defect Parameters/AvgFilterWidth", 1},
           {"Defect Parameters/GuardBandWidth", 1}, {"Defect Parameters/DetectPhaseDist", 0}});
    // 4,000 flat bins with one bright group of 4 at 1,200 (rebinned bin 300).
    QList<ushort> bins(4000, 2);
    for (int i = 1200; i < 1204; ++i)
        bins[i] = 200;
    // Seeded with {7}: on the refused row it must be replaced by the bins, and on the searched row
    // the kept bins are appended after it.
    QList<ushort> sampleBins = ushorts({7});
    DetectedDefects defects;
    QCOMPARE(processor.detectDefectsInRebinnedSample(bins, binTime, 40, defects, sampleBins), 0);
    if (!sought) {
        QCOMPARE(sampleBins, bins);
        QVERIFY(defects.beadPositions.isEmpty());
        QVERIFY(defects.beadFlags.isEmpty());
        return;
    }
    // The flags are on the rebinned series; each flagged bin i takes the
    // acquisition bins 4i to 4i + 3 with it. The list is appended to.
    QCOMPARE(defects.beadFlags.size(), 1000);
    QCOMPARE(flaggedIndexes(defects.beadFlags), QList<int>({299, 300, 301}));
    QList<ushort> expected = ushorts({7});
    // Report bins 299 to 301 stand for acquisition bins 1196 to 1207, so the sample keeps bins 0
    // to 1195 and 1208 to the end: 4000 - 12 = 3988 bins after the seeded 7.
    expected += bins.first(299 * 4);
    expected += bins.mid(302 * 4);
    QCOMPARE(sampleBins, expected);
}

void tst_PeakwisePipeline::baseIndex_data()
{
    QTest::addColumn<QList<int>>("scales");
    QTest::addColumn<int>("reported");
    // Noise, photons, positions, threshold and raw events must be those of scale 40 when 40 is in
    // the list, whatever its place.
    QTest::newRow("five scales: 40 at index 1") << QList<int>{20, 40, 80, 160, 320} << 40;
    // Without 40 the values of the second listed scale, here 80, are reported.
    QTest::newRow("no 40: index 1 is 80") << QList<int>{20, 80, 160} << 80;
    QTest::newRow("40 first") << QList<int>{40, 20, 80} << 40;
    // With fewer than three scales the signal is the mean of the counts at the first and last
    // scale.
    QTest::newRow("two scales: mean of both") << QList<int>{40, 80} << 40;
    QTest::newRow("one scale, 40") << QList<int>{40} << 40;
}

void tst_PeakwisePipeline::baseIndex()
{
    QFETCH(QList<int>, scales);
    QFETCH(int, reported);
    useConfig();
    AnalysisParams params;
    SignalExtraction extraction(&params);
    // Half a second at 400 events per second: 50,000 bins.
    const QList<ushort> bins = syntheticBins(11, 0.5, 1.0, 400.0);

    double signal = 0.0;
    double noise = 0.0;
    double threshold = 0.0;
    double photons = 0.0;
    int rawEvents = 0;
    // Seeded with -1; the result must equal the positions found at the reported scale, so the list
    // is replaced.
    QList<int> positions = {-1};
    QCOMPARE(extraction.extractMultiscaleSignal(bins, scales, 10, signal, noise, threshold, photons, rawEvents,
                                                positions),
             0);

    // The same scale worked on alone.
    const auto atScale = [&](int scale, double &scaleNoise, double &count, double &scalePhotons,
                             QList<int> &scalePositions, DetectDeeps &deeps) {
        QList<ushort> summed;
        Utils().Rebinning(bins, scale / 10, summed);
        QList<double> levels;
        QCOMPARE(extraction.estimateBkgNoiseLevel(summed, scaleNoise, levels, scale, 10), 0);
        deeps.DetectDEp(summed, ushort(scale), levels, scaleNoise, count, scalePhotons, scalePositions);
    };
    double expectedNoise = 0.0;
    double count = 0.0;
    double expectedPhotons = 0.0;
    QList<int> expectedPositions;
    DetectDeeps deeps(&params);
    atScale(reported, expectedNoise, count, expectedPhotons, expectedPositions, deeps);
    QCOMPARE(noise, expectedNoise);
    QCOMPARE(photons, expectedPhotons);
    QCOMPARE(positions, expectedPositions);
    QCOMPARE(threshold, deeps.deThreshold);
    QCOMPARE(rawEvents, deeps.rawEventCount);
    QVERIFY(!positions.isEmpty());

    // For {40} the first and last scale are the same, so the signal must equal the count at 40.
    if (scales.size() < 3) {
        double first = 0.0;
        double last = 0.0;
        // unused receives both noise and photons; only the counts first and last are compared.
        double unused = 0.0;
        QList<int> unusedPositions;
        DetectDeeps a(&params);
        DetectDeeps b(&params);
        atScale(scales.first(), unused, first, unused, unusedPositions, a);
        atScale(scales.last(), unused, last, unused, unusedPositions, b);
        QCOMPARE(signal, (first + last) * 0.5);
    }
}

void tst_PeakwisePipeline::shortScaleSeries()
{
    useConfig();
    AnalysisParams params;
    SignalExtraction extraction(&params);
    // 6,000 bins: the 160 and 320 sums (375 and 187 bins) are below the 500 minimum.
    const QList<ushort> bins = syntheticBins(12, 0.06, 2.0, 300.0);
    double signal = 0.0;
    double noise = 0.0;
    double threshold = 0.0;
    double photons = 0.0;
    int rawEvents = 0;
    QList<int> positions;
    const qint64 mark = logMark();
    // The length message goes to stdout, so stdout is captured to check the two lines exactly.
    TestSupport::StreamCapture capture(stdout);
    // Failing scales do not fail the call: it still returns 0.
    QCOMPARE(extraction.extractMultiscaleSignal(bins, {20, 40, 80, 160, 320}, 10, signal, noise, threshold, photons,
                                                rawEvents, positions),
             0);
    QCOMPARE(capture.finish(), QByteArray("Sample bins of 375 is less than minimum bins: 500\n"
                                          "Sample bins of 187 is less than minimum bins: 500\n"));
    const QString log = logSince(mark);
    QVERIFY(log.contains("[Critical] estimateBkgNoiseLevel failed at binsize scale=160\n"));
    QVERIFY(log.contains("[Critical] estimateBkgNoiseLevel failed at binsize scale=320\n"));
    // The two failed scales, the last in the list, appear as 0 0 at the end of the logged noise
    // list.
    QVERIFY(log.contains(" noise [") && log.contains(" 0 0 ]\n sphotons ["));
}

void tst_PeakwisePipeline::weightingMatchesReference_data()
{
    QTest::addColumn<int>("index");
    // One row per weighting case from the reference, named from its JSON name.
    const QJsonArray cases = m_reference.value("weighting").toArray();
    QVERIFY(!cases.isEmpty());
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(qPrintable(cases.at(i).toObject().value("name").toString())) << i;
}

void tst_PeakwisePipeline::weightingMatchesReference()
{
    QFETCH(int, index);
    const QJsonObject c = m_reference.value("weighting").toArray().at(index).toObject();
    const QList<int> scales = intsFromJson(c.value("scales").toArray());
    QList<double> scaleSignals;
    for (const QJsonValue &v : c.value("signals").toArray())
        scaleSignals.append(v.toDouble());

    useConfig();
    AnalysisParams params;
    SignalExtraction extraction(&params);
    // Seeded with -99 so the comparison shows the signal was written.
    double signal = -99.0;
    const qint64 mark = logMark();
    QCOMPARE(extraction.adaptiveWeightedSignal(scales, scaleSignals, signal), 0);
    QUORIN_COMPARE_NUM(signal, c.value("signal").toDouble(), 1e-9, 1e-12);
    const QString log = logSince(mark);
    // The number of negative least-squares lines must match the count recorded for the case.
    QCOMPARE(int(log.count("[Info] Linear LS gives negative signal:  topLSSig=")), c.value("negativeLines").toInt());
    // The chosen pairs, in ascending scale order, head the weighting line.
    QString chosen;
    const QJsonArray chosenScales = c.value("chosenScales").toArray();
    for (const QJsonValue &v : chosenScales) {
        const int scale = v.toInt();
        // Each chosen scale adds "scale,signal " with the signal in 6 significant digits; for
        // example scale 40 with signal 12.3456789 adds "40,12.3457 ".
        chosen += QString::number(scale) + ',' + QString::number(scaleSignals.at(scales.indexOf(scale)), 'g', 6) + ' ';
    }
    QVERIFY2(log.contains("[Info]  topScale,sig\n" + chosen + "\nslope: "), qPrintable(log));

    // With only the first two scales the weighting refuses and returns -1.
    QCOMPARE(extraction.adaptiveWeightedSignal(scales.first(2), scaleSignals.first(2), signal), -1);
}

void tst_PeakwisePipeline::timeBetweenEvents_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<double>("meanTBE");
    QTest::addColumn<int>("allNearby");
    QTest::addColumn<int>("nearby");

    // K 3 counts gaps of at most 3 bins as nearby for allNearby.
    const Edits standard = {{"More Analysis Controls/Counts_For_TBEs<=", 3},
                            {"More Analysis Controls/TimeBetweenEventsOn", 1}};
    // Gaps 1, 2 and 7: the mean is 10/3, the gaps 1 and 2 are at most 3 (allNearby 2), and one gap
    // is 1 (nearby 1).
    QTest::newRow("gaps 1, 2, 7 with K 3") << standard << QList<int>{10, 11, 13, 20} << 10.0 / 3.0 << 2 << 1;
    // Two positions give one gap of 4, yet every output is expected to be 0, the mean included.
    QTest::newRow("one gap: the histogram refuses") << standard << QList<int>{5, 9} << 0.0 << 0 << 0;
    QTest::newRow("one position") << standard << QList<int>{5} << 0.0 << 0 << 0;
    QTest::newRow("index 0: pairs 1 apart")
        << Edits{{"More Analysis Controls/Counts_For_TBEs<=", 3}, {"More Analysis Controls/TimeBetweenEventsOn", 0}}
        << QList<int>{10, 11, 13, 20} << 10.0 / 3.0 << 2 << 1;
    // With K 1 only the gap of 1 is nearby for allNearby, and nearby is expected to drop to 0.
    QTest::newRow("index 1 not below K 1")
        << Edits{{"More Analysis Controls/Counts_For_TBEs<=", 1}, {"More Analysis Controls/TimeBetweenEventsOn", 1}}
        << QList<int>{10, 11, 13, 20} << 10.0 / 3.0 << 1 << 0;
    // Histogram bins set to 0: the mean and both counts are expected unchanged from the first row.
    QTest::newRow("no histogram bins still gives the mean")
        << Edits{{"More Analysis Controls/TBE_HistBins", 0}, {"More Analysis Controls/Counts_For_TBEs<=", 3}}
        << QList<int>{10, 11, 13, 20} << 10.0 / 3.0 << 2 << 1;
    // Gaps 2, 2, 1, 3, 1: the mean is 9/5, all five are at most 3, and two are gaps of 1.
    QTest::newRow("pairs 2 apart counted")
        << standard << QList<int>{0, 2, 4, 5, 8, 9} << 9.0 / 5.0 << 5 << 2;
}

void tst_PeakwisePipeline::timeBetweenEvents()
{
    QFETCH(Edits, edits);
    QFETCH(QList<int>, positions);
    QFETCH(double, meanTBE);
    QFETCH(int, allNearby);
    QFETCH(int, nearby);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params, edits);
    const QList<int> before = positions;
    // Outputs seeded with -1 so each comparison shows the call wrote them.
    double mean = -1.0;
    int all = -1;
    int near = -1;
    QCOMPARE(processor.ComputeTimeBetweenEventsStat(positions, mean, all, near), 0);
    // The call must leave the caller's position list as it was.
    QCOMPARE(positions, before);
    QCOMPARE(mean, meanTBE);
    QCOMPARE(all, allNearby);
    QCOMPARE(near, nearby);
}

void tst_PeakwisePipeline::rawStatistics_data()
{
    QTest::addColumn<QList<ushort>>("series");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<int>("events");
    QTest::addColumn<double>("noiseStdDev");
    QTest::addColumn<double>("snr");
    QTest::addColumn<double>("photonsPerEvent");
    QTest::addColumn<bool>("overLimit");

    // Noise 2, event photons 10, 40 us bins, incoming SNR 7.5.
    const double threeBins = 40.0 * 3 / 1e6;
    // Below the threshold of 50 only the 5 counts as background; its deviation from the noise
    // level 2 is 3, and the test expects the noise spread to be 9, its square. Two events.
    QTest::newRow("one background value: its squared deviation")
        << ushorts({5, 100, 100}) << 50.0 << 2 << 9.0 << 10.0 * threeBins / 2 / 9.0 << 10.0 * threeBins / 2 << false;
    // Every bin equals the noise level 2, so the spread is 0 and the incoming SNR 7.5 is left in
    // place.
    QTest::newRow("no spread keeps the SNR") << ushorts({2, 2, 2}) << 50.0 << 1 << 0.0 << 7.5 << 10.0 * threeBins
                                             << false;
    // No bin reaches 50. The deviations from 2 are 1, 1 and 0: the sum of squares 2 over n - 1 = 2
    // gives a spread of 1.
    QTest::newRow("no events: no photons per event")
        << ushorts({1, 3, 2}) << 50.0 << 0 << std::sqrt(2.0 / 2) << 0.0 << 0.0 << false;

    // 25,000 bins of 40 us: one second. 24,570,000 counts is exactly the
    // limit (not over); one count more is over.
    QList<ushort> atLimit(25000, 982);
    // 20,000 bins of 983 and 5,000 of 982 make 19,660,000 + 4,910,000 = 24,570,000 counts.
    for (int i = 0; i < 20000; ++i)
        atLimit[i] = 983;
    QList<ushort> overLimit = atLimit;
    overLimit[24999] = 983;
    // The threshold of 2000 keeps every bin as background; the deviations from the noise level 2
    // are 981 and 980, over n - 1 = 24,999.
    const double spreadAt = std::sqrt((20000 * 981.0 * 981.0 + 5000 * 980.0 * 980.0) / 24999);
    const double spreadOver = std::sqrt((20001 * 981.0 * 981.0 + 4999 * 980.0 * 980.0) / 24999);
    QTest::newRow("photon rate exactly at the limit")
        << atLimit << 2000.0 << 0 << spreadAt << 0.0 << 0.0 << false;
    QTest::newRow("one count over the limit") << overLimit << 2000.0 << 0 << spreadOver << 0.0 << 0.0 << true;
}

void tst_PeakwisePipeline::rawStatistics()
{
    QFETCH(QList<ushort>, series);
    QFETCH(double, threshold);
    QFETCH(int, events);
    QFETCH(double, noiseStdDev);
    QFETCH(double, snr);
    QFETCH(double, photonsPerEvent);
    QFETCH(bool, overLimit);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params);

    RawSignalCharateristics stats;
    // Seeded statistics: the SNR may be kept, while the event and defect-bin counts and deCV are
    // inputs the call reads or passes through.
    stats.snr = 7.5;
    stats.eventCount = events;
    stats.defectBins = 3;
    stats.deCV = 0.25;
    // The same positions as the first TBE row, so under the default config the mean gap is 10/3
    // and one pair is nearby.
    QList<int> positions = {10, 11, 13, 20};
    // Arguments after the series: 40 us bin time, 10 photons for events, noise level 2, the row's
    // threshold, no defects and 12 as the total that gives the defect ratio 3/12.
    QCOMPARE(processor.VordaneRawSignalStatsTS(series, 40, 10.0, 2.0, threshold, DetectedDefects(), 12, stats,
                                               positions),
             0);
    QCOMPARE(stats.noiseLevel, 2.0);
    QUORIN_COMPARE_NUM(stats.noiseStdDev, noiseStdDev, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(stats.snr, snr, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(stats.photonsPerEvent, photonsPerEvent, 1e-12, 0.0);
    qint64 total = 0;
    for (ushort v : series)
        total += v;
    // Photon rate is counts per second: the total over 40 us times the number of bins.
    QCOMPARE(stats.photonRate, double(total) / (40.0 * double(series.size()) / 1e6));
    QCOMPARE(stats.photonRateOverLimit, overLimit);
    QCOMPARE(stats.defectRatio, 3.0 / 12.0);
    QCOMPARE(stats.meanTBE, 10.0 / 3.0);
    QCOMPARE(stats.nearbyDEs, 1);
    QCOMPARE(stats.deCV, 0.25);
}

void tst_PeakwisePipeline::slicing_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("slices");
    QTest::addColumn<int>("endBin");
    QTest::addColumn<int>("wellSeconds");

    // Slices hold 100,000 bins. 250,000 bins give two full slices plus a 50,000-bin tail, which is
    // above the 10,000-bin minimum and becomes a third slice. The end bin is 300,000 and the
    // logged well time 2 seconds.
    QTest::newRow("250,000 bins: three slices, the last of 50,000") << 250000 << 3 << 300000 << 2;
    // The 5,000-bin tail is below the 10,000 minimum, so two slices and an end bin of 200,000.
    QTest::newRow("205,000 bins: the 5,000-bin tail dropped") << 205000 << 2 << 200000 << 2;
    // Fewer bins than one minimum analysis: the call returns 0 without analysing anything.
    QTest::newRow("5,000 bins: no slice") << 5000 << 0 << 0 << 0;
}

void tst_PeakwisePipeline::slicing()
{
    QFETCH(int, bins);
    QFETCH(int, slices);
    QFETCH(int, endBin);
    QFETCH(int, wellSeconds);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params);
    const QList<ushort> well = syntheticBins(21, bins / 100000.0, 2.0, 500.0);
    QCOMPARE(well.size(), bins);

    WellRun run;
    // Outputs pre-seeded to show what the empty case resets (numbers to 0) and what it leaves
    // alone (sample, positions, multiscale defect list).
    run.sampleBins = ushorts({4, 4});
    run.noiseSD = 3.5;
    run.positions = {42};
    run.defects.msDefectPositions = {8};
    run.stats.deCV = 0.5;
    run.stats.meanLocalSNR = 2.0;
    const qint64 mark = logMark();
    run.result = processor.extractSignalVordaneWellTS(well, run.sampleBins, run.noiseLevel, run.noiseSD,
                                                      run.analysisBinTime, run.signal, run.positions, run.defects,
                                                      run.deeps, run.stats);
    QCOMPARE(run.result, 0);
    const QString finished = QStringLiteral("[Critical] processVordaneRawBinsWorkerTS: Finished cur_bin=%1 "
                                            "WellTimeInSeconds=%2 AcqBinTime=10 temporalRes=1 numSamples=%3 "
                                            "bins_per_sample=100000 min_bins_analysis=10000\n")
                                 .arg(endBin)
                                 .arg(wellSeconds)
                                 .arg(slices);
    QVERIFY2(logSince(mark).contains(finished), qPrintable(logSince(mark).right(600)));

    if (slices == 0) {
        QCOMPARE(run.signal, 0.0);
        QCOMPARE(run.noiseLevel, 0.0);
        QCOMPARE(run.noiseSD, 0.0);
        QCOMPARE(run.deeps.DEs, 0.0);
        QCOMPARE(run.deeps.deThreshold, 0.0);
        QCOMPARE(run.deeps.dePhotons, 0.0);
        QCOMPARE(run.stats.deCV, 0.0);
        QCOMPARE(run.stats.meanLocalSNR, 0.0);
        QCOMPARE(run.stats.eventCount, 0);
        QCOMPARE(run.sampleBins, ushorts({4, 4}));
        QCOMPARE(run.positions, QList<int>{42});
        QCOMPARE(run.defects.msDefectPositions, QList<int>{8});
        QCOMPARE(run.analysisBinTime, 0);
        return;
    }

    // Each slice alone (with multiscale defects on, a slice stands alone):
    // the well's values are their means.
    double signalSum = 0.0;
    double noiseSum = 0.0;
    double photonSum = 0.0;
    double rateSum = 0.0;
    qint64 eventSum = 0;
    for (int s = 0; s < slices; ++s) {
        WellRun slice;
        double threshold = 0.0;
        double photons = 0.0;
        QList<int> list1;
        QList<int> list2;
        // mid() returns only the 50,000 remaining bins for the last slice of the 250,000-bin row.
        QCOMPARE(processor.processVordaneRawBinsTS(well.mid(s * 100000, 100000), slice.sampleBins, slice.noiseLevel,
                                                   slice.noiseSD, slice.analysisBinTime, slice.signal, threshold,
                                                   photons, slice.positions, list1, list2, slice.defects,
                                                   slice.stats),
                 0);
        signalSum += slice.signal;
        noiseSum += slice.noiseLevel;
        photonSum += photons;
        rateSum += slice.stats.photonRate;
        eventSum += slice.stats.eventCount;
        // The well reports the sample and positions of its last slice, not a merge of all slices.
        if (s == slices - 1) {
            QCOMPARE(run.positions, slice.positions);
            QCOMPARE(run.sampleBins, slice.sampleBins);
        }
    }
    QCOMPARE(run.signal, signalSum / slices);
    QCOMPARE(run.deeps.DEs, run.signal);
    QCOMPARE(run.deeps.EPs, run.signal);
    QCOMPARE(run.noiseLevel, noiseSum / slices);
    QCOMPARE(run.deeps.dePhotons, photonSum / slices);
    QCOMPARE(run.stats.photonRate, rateSum / slices);
    // The event count is the integer mean: for example 7 events over 3 slices gives 2.
    QCOMPARE(run.stats.eventCount, int(eventSum / slices));
    QCOMPARE(run.deeps.dePositions, run.positions);
    QCOMPARE(run.analysisBinTime, 40);
    // Not computed on the sliced path: the mean of the incoming value.
    QCOMPARE(run.noiseSD, 3.5 * slices / slices);
    QCOMPARE(run.stats.deCV, 0.5 * slices / slices);
    QVERIFY(run.signal > 0.0);
}

void tst_PeakwisePipeline::sliceMeansOfCounts_data()
{
    QTest::addColumn<bool>("multiscaleDefects");
    QTest::newRow("defect bins 3, 4, 4 average to 3") << false;
    QTest::newRow("over the photon limit in one slice only") << true;
}

void tst_PeakwisePipeline::sliceMeansOfCounts()
{
    QFETCH(bool, multiscaleDefects);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params,
          {{"Defect Parameters/DetectMultiscaleDefect", multiscaleDefects ? 1 : 0},
           {"Defect Parameters/AvgFilterWidth", 1}, {"Defect Parameters/GuardBandWidth", 1},
           {"Defect Parameters/BeadThr_EFF1", 1}, {"Defect Parameters/DetectPhaseDist", 0}});

    QList<ushort> well(300000, 2);
    // Multiscale row: only slice 1 is over the photon limit. Bead row: the defect bins 3, 4 and 4
    // average to 11 / 3 = 3 as an integer.
    if (multiscaleDefects) {
        // 250 counts a bin (dead time makes it 500): 5e7 per second.
        for (int i = 0; i < 100000; ++i)
            well[i] = 250;
    } else {
        // One bright 40 us bin in slice 1 (3 flagged bins with its guard
        // band), two adjacent ones in slices 2 and 3 (4 flagged bins each).
        for (int start : {40000, 140000, 140004, 240000, 240004}) {
            for (int i = start; i < start + 4; ++i)
                well[i] = 60;
        }
    }
    const WellRun run = runWell(processor, well);
    QCOMPARE(run.result, 0);
    if (multiscaleDefects) {
        QVERIFY(run.stats.photonRateOverLimit);
        // The mean over three slices of a rate above 2.457e7 in slice 1 and a low rate in the
        // other two must fall between a third of the limit and the limit, yet the well is still
        // marked over the limit.
        QVERIFY(run.stats.photonRate > 2.457e7 / 3);
        QVERIFY(run.stats.photonRate < 2.457e7);
    } else {
        QCOMPARE(run.stats.defectBins, 3);
        // Positions are slice-local report bins appended slice by slice, so 10000 appears three
        // times.
        QCOMPARE(run.defects.beadPositions, QList<int>({10000, 10000, 10001, 10000, 10001}));
        QVERIFY(!run.stats.photonRateOverLimit);
    }
}

void tst_PeakwisePipeline::switchOffRunsLegacyPath()
{
    Peakwise processor;
    AnalysisParams params;
    // With this switch off the per-well call takes the legacy path; the next line checks that the
    // flag was read.
    start(processor, params, {{"Analysis Parameters/NivoSignalDetection", 0}});
    QVERIFY(!processor.nivoSignalDetection);
    // 0.2 second at 500 events per second: 20,000 bins.
    const QList<ushort> well = syntheticBins(31, 0.2, 3.0, 500.0);

    WellRun run;
    run.analysisBinTime = 77;
    run.signal = 1.5;
    run.positions = {3};
    run.stats.snr = 9.0;
    const qint64 mark = logMark();
    run.result = processor.extractSignalVordaneWellTS(well, run.sampleBins, run.noiseLevel, run.noiseSD,
                                                      run.analysisBinTime, run.signal, run.positions, run.defects,
                                                      run.deeps, run.stats);
    QCOMPARE(run.result, 0);
    // The warning must be the last line the call wrote to the log.
    QVERIFY(logSince(mark).endsWith(
        "[Warning] extractSignalVordaneWellTS: is using old Brantix extraction like for KELVOR data.\n"));
    // The legacy path leaves these seeded outputs untouched; its results are in sampleBins, deeps
    // and the processor's legacyStats.
    QCOMPARE(run.analysisBinTime, 77);
    QCOMPARE(run.signal, 1.5);
    QCOMPARE(run.positions, QList<int>{3});
    QCOMPARE(run.stats.snr, 9.0);
    QCOMPARE(run.sampleBins.size(), well.size());
    // Per-bin traces: one noise level and one threshold for each of the 20,000 bins.
    QCOMPARE(run.deeps.noiseLevels.size(), well.size());
    QCOMPARE(run.deeps.thresholdTrace.size(), well.size());
    QVERIFY(run.deeps.DEs > 0.0);
    QCOMPARE(run.deeps.dePositions.size(), processor.legacyStats.eventCount);
    QVERIFY(run.deeps.EPs > 0.0);
}

void tst_PeakwisePipeline::singleCallTwin()
{
    Peakwise processor;
    AnalysisParams params;
    // Resolution 0 turns slicing off, so both calls below work on the whole well.
    start(processor, params, {{"More Analysis Controls/TemporalAnalysisResolution", 0}});
    params.AnalysisBinTime = 10;
    // Half a second at 400 events per second: 50,000 bins.
    const QList<ushort> well = syntheticBins(32, 0.5, 2.0, 400.0);

    WellRun twin;
    QCOMPARE(processor.extractSignalVordaneWell(well, twin.sampleBins, twin.noiseLevel, twin.noiseSD,
                                                twin.analysisBinTime, twin.signal, twin.positions, twin.defects,
                                                twin.deeps),
             0);
    // Without slicing the per-well operation works on the same bins.
    const WellRun whole = runWell(processor, well);
    QCOMPARE(twin.signal, whole.signal);
    QCOMPARE(twin.noiseLevel, whole.noiseLevel);
    QCOMPARE(twin.positions, whole.positions);
    QCOMPARE(twin.deeps.DEs, whole.deeps.DEs);
    QCOMPARE(twin.analysisBinTime, 40);
    // legacyStats is read after both calls and must agree with the statistics of the per-well
    // call.
    QCOMPARE(processor.legacyStats.eventCount, whole.stats.eventCount);
    QCOMPARE(processor.legacyStats.defectBins, whole.stats.defectBins);
    QCOMPARE(processor.legacyStats.noiseLevel, whole.noiseLevel);
    QVERIFY(processor.legacyStats.photonRate > 0.0);
}

void tst_PeakwisePipeline::badInput_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("acqBinTime");
    QTest::addColumn<int>("analysisBinTime");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    const QString badData = QStringLiteral("[Critical] extractSignalVordaneWellTS was passed with bad data.\n");
    // Configs with the multiscale detector off and the bead detector on, plus one edited key.
    const auto withBeads = [](const char *key, const QVariant &value) {
        return Edits{{"Defect Parameters/DetectMultiscaleDefect", 0}, {"Defect Parameters/DetectBead", 1},
                     {QString::fromLatin1(key), value}};
    };
    const Edits none;
    // The first five rows must be refused with one bad-data line before any work is done.
    QTest::newRow("no bins") << none << 0 << 10 << 10 << -1 << badData;
    QTest::newRow("analysis bin time 0") << none << 20000 << 10 << 0 << -1 << badData;
    QTest::newRow("acquisition bin time 0") << none << 20000 << 0 << 10 << -1 << badData;
    QTest::newRow("acquisition bin time 30") << none << 20000 << 30 << 10 << -1 << badData;
    QTest::newRow("acquisition bin time 50") << none << 20000 << 50 << 10 << -1 << badData;
    // Guard band 0 and filter width 0 are accepted: the wells analyse normally and return 0.
    QTest::newRow("guard band 0") << withBeads("Defect Parameters/GuardBandWidth", 0) << 120000 << 10 << 10 << 0
                                  << QString();
    QTest::newRow("filter width 0") << withBeads("Defect Parameters/AvgFilterWidth", 0) << 120000 << 10 << 10 << 0
                                    << QString();
    // Three coefficients where at least four are needed fails the call with -1 and a critical
    // line.
    QTest::newRow("three skewness coefficients")
        << Edits{{"Defect Parameters/MSDSkewnessAdjCoefs", QVariantList{4, 3, 1.5}}} << 120000 << 10 << 10 << -1
        << QStringLiteral("[Critical] DetectMultiscaleDefects failed: MSDSkewnessAdjCoefs holds 3 values, at least "
                          "4 are needed\n");
    // A scale list needs 40 or at least two entries; [80] and [] both fail with the count in the
    // message.
    QTest::newRow("scales [80]") << Edits{{"More Analysis Controls/MultiscaleExtractionScales", QVariantList{80}}}
                                 << 120000 << 10 << 10 << -1
                                 << QStringLiteral("[Critical] extractMultiscaleSignal: no base scale among 1 "
                                                   "scales: a list without 40 needs at least two\n");
    QTest::newRow("scales []") << Edits{{"More Analysis Controls/MultiscaleExtractionScales", QVariantList{}}}
                               << 120000 << 10 << 10 << -1
                               << QStringLiteral("[Critical] extractMultiscaleSignal: no base scale among 0 scales: "
                                                 "a list without 40 needs at least two\n");
    // No histogram bins does not stop the analysis.
    QTest::newRow("no histogram bins") << Edits{{"More Analysis Controls/TBE_HistBins", 0}} << 120000 << 10 << 10
                                       << 0 << QString();
    // Switching off multiscale extraction makes the sliced worker refuse.
    QTest::newRow("multiscale extraction off")
        << Edits{{"More Analysis Controls/MultiscaleSignalExtraction", 0}} << 120000 << 10 << 10 << -1
        << QStringLiteral("[Critical] processVordaneRawBinsTS is not enabled for old Brantix extraction.\n");
}

void tst_PeakwisePipeline::badInput()
{
    QFETCH(Edits, edits);
    QFETCH(int, bins);
    QFETCH(int, acqBinTime);
    QFETCH(int, analysisBinTime);
    QFETCH(int, result);
    QFETCH(QString, message);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params, edits);
    // Set after start, which had set both to 10, so each row's bin times are the ones used.
    params.AcqBinTime = acqBinTime;
    params.AnalysisBinTime = analysisBinTime;

    // Three wells: every one gives the same clear result.
    for (quint64 seed = 1; seed <= 3; ++seed) {
        // 20,000 or 120,000 bins with one bead; three seeds check that the result does not depend
        // on the data.
        const QList<ushort> well = syntheticBins(seed, bins / 100000.0, 1.0, 300.0, 1);
        WellRun run;
        // Seeded with 6.25 so the refused rows can show these outputs were never written.
        run.signal = 6.25;
        run.deeps.DEs = 6.25;
        const qint64 mark = logMark();
        run.result = processor.extractSignalVordaneWellTS(well, run.sampleBins, run.noiseLevel, run.noiseSD,
                                                          run.analysisBinTime, run.signal, run.positions,
                                                          run.defects, run.deeps, run.stats);
        QCOMPARE(run.result, result);
        const QString log = logSince(mark);
        if (!message.isEmpty())
            QVERIFY2(log.contains(message), qPrintable(log.right(800)));
        // Compared against the literal rather than a column, so this text and badData in
        // badInput_data must change together.
        if (message == QLatin1String("[Critical] extractSignalVordaneWellTS was passed with bad data.\n")) {
            // Refused before anything ran: outputs untouched.
            QCOMPARE(run.signal, 6.25);
            QCOMPARE(run.deeps.DEs, 6.25);
            QVERIFY(run.sampleBins.isEmpty());
            // The bad-data line is the only line written.
            QCOMPARE(log.count(QLatin1Char('\n')), 1);
        } else if (result != 0) {
            // Other failures are reported by the worker at the first slice.
            QVERIFY(log.contains("[Critical] processVordaneRawBinsWorkerTS: failed at cur_bin=0 "));
        } else {
            QVERIFY(run.signal > 0.0);
        }
    }

    // The driver refuses the bin times the per-well operation refuses.
    if (acqBinTime != 10 && bins > 0) {
        WellRun run;
        double threshold = 0.0;
        double photons = 0.0;
        QList<int> list1;
        QList<int> list2;
        QCOMPARE(processor.processVordaneRawBinsWorkerTS(syntheticBins(1, 0.2, 1.0), run.sampleBins, run.noiseLevel,
                                                         run.noiseSD, run.analysisBinTime, run.signal, threshold,
                                                         photons, run.positions, list1, list2, run.defects,
                                                         run.stats),
                 -1);
    }
}

void tst_PeakwisePipeline::legacyPath_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<int>("bins");
    QTest::addColumn<bool>("brightBin");
    QTest::addColumn<bool>("fastNoise");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sampleBins");
    QTest::addColumn<int>("acqBinTime");
    QTest::addColumn<int>("analysisBinTime");
    QTest::addColumn<int>("defectBins");
    QTest::addColumn<int>("estimates");

    // The legacy path with bead and phase-disturbance detection off; the other edit sets build on
    // it.
    const Edits legacy = {{"Analysis Parameters/NivoSignalDetection", 0}, {"Defect Parameters/DetectBead", 0},
                          {"Defect Parameters/DetectPhaseDist", 0}};
    Edits brantix = legacy;
    brantix.insert("More Analysis Controls/BrantixAnalysisEnabled", 1);
    brantix.insert("Analysis Parameters/RebinIfNeeded", 1);
    Edits rebin = legacy;
    rebin.insert("Analysis Parameters/RebinIfNeeded", 1);
    Edits beads = legacy;
    beads.insert("Defect Parameters/DetectBead", 1);
    beads.insert("Defect Parameters/AvgFilterWidth", 1);
    beads.insert("Defect Parameters/GuardBandWidth", 1);
    beads.insert("Defect Parameters/BeadThr_EFF1", 40);

    // Brantix analysis sets both bin times to 40 and the sample keeps all 2000 bins.
    QTest::newRow("Brantix analysis: both bin times 40, no rebinning")
        << brantix << 2000 << false << false << 0 << 2000 << 40 << 40 << 0 << 1;
    // Rebinning from 10 to 40 us sums runs of 4: 2000 bins give 500 samples.
    QTest::newRow("rebinning 10 to 40 sums runs of 4")
        << rebin << 2000 << false << false << 0 << 500 << 10 << 40 << 0 << 1;
    QTest::newRow("no defect: one estimate") << legacy << 2000 << false << false << 0 << 2000 << 10 << 10 << 0 << 1;
    // A bright bin at 1000 with guard 1 flags bins 999 to 1001. The noise is then estimated a
    // second time without them, so two "Sample bintime" lines are logged.
    QTest::newRow("three flagged bins: estimated again without them")
        << beads << 2000 << true << false << 0 << 2000 << 10 << 10 << 3 << 2;
    QTest::newRow("fast noise") << legacy << 2000 << false << true << 0 << 2000 << 10 << 10 << 0 << 1;
    // 499 bins is below the 500-bin minimum: -2, no estimate, an empty position list and a noise
    // level of 0.
    QTest::newRow("499 bins, minimum 500") << legacy << 499 << false << false << -2 << 499 << 10 << 10 << 0 << 0;
}

void tst_PeakwisePipeline::legacyPath()
{
    QFETCH(Edits, edits);
    QFETCH(int, bins);
    QFETCH(bool, brightBin);
    QFETCH(bool, fastNoise);
    QFETCH(int, result);
    QFETCH(int, sampleBins);
    QFETCH(int, acqBinTime);
    QFETCH(int, analysisBinTime);
    QFETCH(int, defectBins);
    QFETCH(int, estimates);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params, edits);
    // Set on the processor directly: the expected effect is a noise SD of 0 and one shared noise
    // level for every bin.
    processor.fastNoise = fastNoise;

    // bins / 100000 seconds: 2000 bins for 0.02 second.
    QList<ushort> well = syntheticBins(41, bins / 100000.0, 5.0, 200.0);
    QCOMPARE(well.size(), bins);
    if (brightBin)
        well[1000] = 400;

    QList<ushort> samples;
    // Seeded with -1 so the failure row can show the noise level is set to 0.
    double noiseLevel = -1.0;
    double noiseSD = -1.0;
    QList<double> noiseLevels;
    double deCount = 0.0;
    double dePhotons = 0.0;
    double epPhotons = 0.0;
    double deThreshold = 0.0;
    QList<int> positions;
    QList<double> thresholds;
    DetectedDefects defects;
    const qint64 mark = logMark();
    TestSupport::StreamCapture capture(stdout);
    QCOMPARE(processor.processTavenRawBins(well, samples, noiseLevel, noiseSD, noiseLevels, deCount, dePhotons,
                                           positions, epPhotons, deThreshold, thresholds, defects),
             result);
    const QByteArray printed = capture.finish();
    const QString log = logSince(mark);
    QCOMPARE(samples.size(), sampleBins);
    QCOMPARE(params.AcqBinTime, acqBinTime);
    QCOMPARE(params.AnalysisBinTime, analysisBinTime);
    QCOMPARE(processor.legacyStats.defectBins, defectBins);
    QCOMPARE(processor.GetNumDefects(defects), defectBins);
    QCOMPARE(int(log.count("[Info] Sample bintime: ")), estimates);

    if (result != 0) {
        QCOMPARE(noiseLevel, 0.0);
        QVERIFY(positions.isEmpty());
        QCOMPARE(printed, QByteArray("Sample bins of 499 is less than minimum bins: 500\n"));
        QVERIFY(log.contains("[Critical] Sample bins of 499 is less than minimum bins: 500\n"));
        QVERIFY(log.contains("[Fatal] Failed to estimate noise level\n"));
        return;
    }
    // One noise level and one threshold per sample bin not flagged; for example 2000 - 3 = 1997 on
    // the bright-bin row.
    QCOMPARE(noiseLevels.size(), samples.size() - defectBins);
    QCOMPARE(thresholds.size(), samples.size() - defectBins);
    QVERIFY(!positions.isEmpty());
    QCOMPARE(processor.legacyStats.eventCount, int(positions.size()));
    if (analysisBinTime == 40 && acqBinTime == 10) {
        QList<ushort> corrected = well;
        // The processor's AnalysisBinTime is returned to 10 before the correction; the first 40 us
        // sample must then equal the sum of the first four corrected raw bins.
        processor.params->AnalysisBinTime = 10;
        processor.CorrectDeadtime(well, corrected);
        QCOMPARE(int(samples.at(0)), corrected.at(0) + corrected.at(1) + corrected.at(2) + corrected.at(3));
    }
    if (fastNoise) {
        QCOMPARE(noiseSD, 0.0);
        for (double level : std::as_const(noiseLevels))
            QCOMPARE(level, noiseLevels.first());
    }
    if (brightBin) {
        QCOMPARE(flaggedIndexes(defects.beadFlags), QList<int>({999, 1000, 1001}));
        QVERIFY(!positions.contains(1000));
    }
}

void tst_PeakwisePipeline::doseSeriesRises_data()
{
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<double>("lambda");
    // The edits pick among the noise estimators, each tried with a dim and a bright background.
    const Edits tracker = {{"More Analysis Controls/NivoNoiseEstimation", 0}};
    const Edits modified = {{"More Analysis Controls/NivoBkgDistNoiseEst", 0}};
    for (double lambda : {0.5, 5.0}) {
        QTest::addRow("Poisson, lambda %g", lambda) << Edits() << lambda;
        QTest::addRow("tracker, lambda %g", lambda) << tracker << lambda;
        QTest::addRow("modified tracker, lambda %g", lambda) << modified << lambda;
    }
}

void tst_PeakwisePipeline::doseSeriesRises()
{
    QFETCH(Edits, edits);
    QFETCH(double, lambda);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params, edits);
    double previous = -1.0;
    // One-second wells (100,000 bins) with rising event rates.
    for (double rate : {0.0, 30.0, 300.0, 3000.0}) {
        // One seed: every well of the series has the same background.
        const WellRun run = runWell(processor, syntheticBins(51, 1.0, lambda, rate));
        QCOMPARE(run.result, 0);
        // The event count must rise strictly with the rate; previous starts at -1, so the first
        // well needs only a count above -1.
        QVERIFY2(run.deeps.DEs > previous,
                 qPrintable(QStringLiteral("rate %1: %2 after %3").arg(rate).arg(run.deeps.DEs).arg(previous)));
        previous = run.deeps.DEs;
    }
}

void tst_PeakwisePipeline::beadIsFlagged_data()
{
    QTest::addColumn<bool>("multiscaleDefects");
    QTest::addColumn<double>("lambda");
    QTest::addColumn<double>("rate");
    // Each detector is tried on a dim background with few events and on a bright one with many.
    for (bool multiscale : {true, false}) {
        QTest::addRow("%s, dim, few events", multiscale ? "multiscale" : "bead detector") << multiscale << 0.5 << 30.0;
        QTest::addRow("%s, bright, many events", multiscale ? "multiscale" : "bead detector") << multiscale << 5.0
                                                                                                << 300.0;
    }
}

void tst_PeakwisePipeline::beadIsFlagged()
{
    QFETCH(bool, multiscaleDefects);
    QFETCH(double, lambda);
    QFETCH(double, rate);
    Peakwise processor;
    AnalysisParams params;
    // The multiscale detector on, or off so the bead detector is used.
    start(processor, params, {{"Defect Parameters/DetectMultiscaleDefect", multiscaleDefects ? 1 : 0}});

    TestSupport::SyntheticWellSpec spec;
    spec.seed = 61;
    spec.lambda = lambda;
    spec.eventsPerSecond = rate;
    spec.beads = 1;
    const TestSupport::SyntheticWell well = TestSupport::makeSyntheticWell(spec);
    // The spec asks for exactly one bead, and the well must report one defect span.
    QCOMPARE(well.defects.size(), 1);
    // Both detectors report on the 40 us series of the (only) slice.
    const int first = well.defects.first().first / 4;
    const int last = well.defects.first().last / 4;

    const WellRun run = runWell(processor, well.bins);
    QCOMPARE(run.result, 0);
    QVERIFY(run.stats.defectBins > 0);
    const QList<int> &positions = multiscaleDefects ? run.defects.msDefectPositions : run.defects.beadPositions;
    QVERIFY2(overlaps(positions, first, last), qPrintable(QStringLiteral("bead %1-%2").arg(first).arg(last)));
    for (int p : positions)
        QVERIFY2(p >= first - 50 && p <= last + 50, qPrintable(QString::number(p)));
    // The bead's bins are left out of the analysed sample.
    QVERIFY(run.sampleBins.size() < well.bins.size() - (last - first) * 4 / 2);
}

void tst_PeakwisePipeline::flatSeriesFlagsNothing_data()
{
    QTest::addColumn<bool>("multiscaleDefects");
    QTest::addColumn<double>("lambda");
    for (bool multiscale : {true, false}) {
        // Two seconds of background only, with no events and no beads: 200,000 bins in two slices.
        for (double lambda : {0.5, 5.0})
            QTest::addRow("%s, lambda %g", multiscale ? "multiscale" : "bead detector", lambda) << multiscale << lambda;
    }
}

void tst_PeakwisePipeline::flatSeriesFlagsNothing()
{
    QFETCH(bool, multiscaleDefects);
    QFETCH(double, lambda);
    Peakwise processor;
    AnalysisParams params;
    start(processor, params, {{"Defect Parameters/DetectMultiscaleDefect", multiscaleDefects ? 1 : 0}});
    const WellRun run = runWell(processor, syntheticBins(71, 2.0, lambda));
    QCOMPARE(run.result, 0);
    // On a flat series no detector may report, whichever defect detector is configured.
    QVERIFY(run.defects.msDefectPositions.isEmpty());
    QVERIFY(run.defects.beadPositions.isEmpty());
    QVERIFY(run.defects.phaseDistPositions.isEmpty());
    QCOMPARE(run.stats.defectBins, 0);
}

// Runs the suite with a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(tst_PeakwisePipeline)

#include "tst_peakwisepipeline.moc"
