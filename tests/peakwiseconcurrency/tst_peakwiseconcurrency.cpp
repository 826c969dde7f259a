/*
 * Runs 96 synthetic wells through one shared Peakwise processor twice: first one after another,
 * then from eight plain std::threads. It checks that every output of each well matches byte for
 * byte, and that the sorted log text of the two passes is the same. Each data row writes a signed
 * config with the detection switch on or off, resets the process-wide configuration and
 * initialises the processor, creating the process-wide log only in the log rows. A warm-up well
 * runs before both passes, so both start from the bin times it leaves. WellRun collects one call's
 * outputs and fingerprint turns them into raw bytes for the comparison.
 */
#include "AlgConfig.h"
#include "AlgLogger.h"
#include "Peakwise.h"
#include "PeakwiseRecords.h"
#include "SyntheticWell.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

// Wells run from plain std::threads, not a Qt thread pool: ThreadSanitizer
// cannot see the synchronisation inside an uninstrumented Qt.

namespace {

// The generator in initTestCase cycles i % 5, i % 4 and (i / 4) % 4 and flags every third, seventh
// and eleventh well, so 96 wells cover every mix of length, background, event rate and defect.
constexpr int kWells = 96;
// The number of threads need not divide kWells: threads take indices from a shared counter until
// it passes the end.
constexpr int kThreads = 8;

// Holds every output argument of one extractSignalVordaneWellTS call, so each well writes into its
// own slot and no two threads share output storage.
struct WellRun
{
    int result = 0;
    QList<ushort> sampleBins;
    double noiseLevel = 0.0;
    double noiseSD = 0.0;
    int analysisBinTime = 0;
    double signal = 0.0;
    QList<int> positions;
    DetectedDefects defects;
    BrantixExtractedDEEPs deeps;
    RawSignalCharateristics stats;
};

// The same processor object is passed from every thread in the concurrent pass, and only the
// WellRun slot differs per well.
void runWell(Peakwise &processor, const QList<ushort> &bins, WellRun &run)
{
    run.result = processor.extractSignalVordaneWellTS(bins, run.sampleBins, run.noiseLevel, run.noiseSD,
                                                      run.analysisBinTime, run.signal, run.positions, run.defects,
                                                      run.deeps, run.stats);
}

// Bit patterns, so that NaN equals NaN and 0.0 differs from -0.0.
QByteArray bits(double value)
{
    // Copies the double's eight bytes as they are, so the comparison is on representation rather
    // than on numeric equality.
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

template<typename T>
QByteArray bits(const QList<T> &list)
{
    // Copies the element bytes only; an empty list adds nothing.
    return QByteArray(reinterpret_cast<const char *>(list.constData()), list.size() * qsizetype(sizeof(T)));
}

// Every output of one call, byte for byte.
QByteArray fingerprint(const WellRun &run)
{
    const RawSignalCharateristics &s = run.stats;
    const DetectedDefects &d = run.defects;
    const BrantixExtractedDEEPs &e = run.deeps;
    // The result code and analysis bin time go in as decimal text with separators; every list and
    // double after them goes in as raw bytes, in a fixed order so two runs of the same well give
    // the same array.
    QByteArray out = QByteArray::number(run.result) + '|' + QByteArray::number(run.analysisBinTime) + '|'
        + bits(run.sampleBins) + bits(run.noiseLevel) + bits(run.noiseSD) + bits(run.signal) + bits(run.positions)
        + bits(d.beadPositions) + bits(d.phaseDistPositions) + bits(d.beadFlags) + bits(d.phaseDistFlags)
        + bits(d.msDefectPositions) + bits(d.msDefectFlags) + bits(d.defectScore) + bits(e.DEs) + bits(e.dePhotons)
        + bits(e.EPs) + bits(e.deThreshold) + bits(e.dePositions) + bits(e.noiseLevels) + bits(e.thresholdTrace);
    // The double-valued statistics, appended one by one in raw form.
    for (double v : {s.noiseLevel, s.photonsPerEvent, s.noiseStdDev, s.snr, s.meanLocalSNR, s.pctLocalSNRAtLeast2,
                     s.pctLocalSNRBelow1, s.defectRatio, s.defectScore, s.deSlopeChange, s.deCV, s.meanTBE,
                     s.photonRate})
        out += bits(v);
    // The integer statistics and the over-limit flag as decimal text, the flag as 0 or 1.
    out += QByteArray::number(s.eventCount) + '|' + QByteArray::number(s.defectBins) + '|'
        + QByteArray::number(s.nearbyDEs) + '|' + QByteArray::number(int(s.photonRateOverLimit));
    return out;
}

} // namespace

class tst_PeakwiseConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void concurrentWellsMatchSequential_data();
    void concurrentWellsMatchSequential();

private:
    QString config(bool detectionSwitch);
    QStringList logLinesSince(qint64 mark);
    qint64 logSize();

    // Holds the two config files and, because initTestCase points HOME here, the log the library
    // creates.
    QTemporaryDir m_dir;
    QByteArray m_savedHome;
    // Found on the first logSize call after a logger exists, then reused.
    QString m_logPath;
    QList<QList<ushort>> m_wells;
};

// Loads the source tree's configuration, sets the detection switch and RebinIfNeeded, and writes
// it with a side file holding the salted MD5 hex of the exact bytes written. An empty return means
// the fixture failed to load or a file failed to open; the caller's QVERIFY stops the row.
QString tst_PeakwiseConcurrency::config(bool detectionSwitch)
{
    QJsonObject root =
        TestSupport::loadJsonFixture(BuildPaths::sourcePath(QStringLiteral("algsupport/config/alg_config.json")));
    if (root.isEmpty())
        return QString();
    QJsonObject analysis = root.value("Analysis Parameters").toObject();
    analysis.insert("NivoSignalDetection", detectionSwitch ? 1 : 0);
    // With the switch off, the first legacy well rewrites the shared bin time.
    analysis.insert("RebinIfNeeded", 1);
    root.insert("Analysis Parameters", analysis);
    // One file per switch value, so the on and off rows never read each other's settings.
    const QString path = m_dir.filePath(detectionSwitch ? "on.json" : "off.json");
    const QByteArray text = QJsonDocument(root).toJson();
    QFile out(path);
    QFile sig(m_dir.filePath(detectionSwitch ? "on.sig" : "off.sig"));
    if (!out.open(QIODevice::WriteOnly) || !sig.open(QIODevice::WriteOnly))
        return QString();
    out.write(text);
    // Signed in the process: ThreadSanitizer stops watching after a fork
    // (the signing tool) in a threaded process.
    sig.write(TestSupport::saltedMd5Hex(text));
    return path;
}

qint64 tst_PeakwiseConcurrency::logSize()
{
    // Returns 0 before any logger exists, so the no-log rows take mark 0 and never touch a file.
    if (m_logPath.isEmpty() && AlgLogger::GetAlgLogger())
        m_logPath = TestSupport::findLogBelow(m_dir.path());
    return m_logPath.isEmpty() ? 0 : QFileInfo(m_logPath).size();
}

QStringList tst_PeakwiseConcurrency::logLinesSince(qint64 mark)
{
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(mark);
    // Strips the leading timestamp of each line (two three-letter words, the day, a four-digit
    // year and hh:mm:ss, then a colon and space), so lines from the two passes compare by content
    // only.
    static const QRegularExpression stamp(R"(^\w{3} \w{3} +\d{1,2} \d{4} \d{2}:\d{2}:\d{2}: )");
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.remove(stamp);
    // Sorting removes the thread interleaving: only the set of lines, with repeats, must match
    // between passes.
    lines.sort();
    return lines;
}

void tst_PeakwiseConcurrency::initTestCase()
{
    // HOME is redirected to the temporary folder because the library places its log under the home
    // folder in test mode.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));

    // Mixed wells: background, events, defects and lengths of 0.2 to 1 s.
    const double lambdas[] = {0.5, 2.0, 5.0, 20.0};
    const double rates[] = {0.0, 100.0, 1000.0, 3000.0};
    // Each well's spec follows from its index. For i = 13 that is seed 1013, 0.8 s, lambda 2.0,
    // 3000 events per second and no beads, bright bins or phase trains. For i = 0 it is 0.2 s,
    // lambda 0.5, no events, one bead, three bright bins and one phase train.
    for (int i = 0; i < kWells; ++i) {
        TestSupport::SyntheticWellSpec spec;
        spec.seed = quint64(1000 + i);
        spec.seconds = 0.2 + 0.2 * (i % 5);
        spec.lambda = lambdas[i % 4];
        spec.eventsPerSecond = rates[(i / 4) % 4];
        spec.beads = i % 3 == 0 ? 1 : 0;
        spec.brightBins = i % 7 == 0 ? 3 : 0;
        spec.phaseTrains = i % 11 == 0 ? 1 : 0;
        m_wells.append(TestSupport::makeSyntheticWell(spec).bins);
    }
}

void tst_PeakwiseConcurrency::cleanupTestCase()
{
    // Drops the process-wide configuration and restores HOME.
    AlgConfig::CleanAlgConfigObj();
    qputenv("HOME", m_savedHome);
}

void tst_PeakwiseConcurrency::concurrentWellsMatchSequential_data()
{
    QTest::addColumn<bool>("detectionSwitch");
    QTest::addColumn<bool>("log");
    // Without a log first: the log's lock orders the threads, which would
    // hide a race from ThreadSanitizer. A created log stays for the process.
    QTest::newRow("switch on, no log") << true << false;
    QTest::newRow("switch off, no log") << false << false;
    QTest::newRow("switch on, log") << true << true;
    QTest::newRow("switch off, log") << false << true;
}

void tst_PeakwiseConcurrency::concurrentWellsMatchSequential()
{
    QFETCH(bool, detectionSwitch);
    QFETCH(bool, log);
    // A logger from an earlier row would serialise the threads, so the no-log rows must find none.
    if (!log)
        QVERIFY2(!AlgLogger::GetAlgLogger(), "the rows without a log must run first");
    const QString path = config(detectionSwitch);
    QVERIFY(!path.isEmpty());
    // Clears the cached configuration so initialize reads the file just written for this row.
    AlgConfig::CleanAlgConfigObj();
    Peakwise processor;
    AnalysisParams params;
    QVERIFY(processor.initialize(path, &params, log));
    QCOMPARE(AlgLogger::GetAlgLogger() != nullptr, log);
    // Both bin times are set to 10 after initialize, so every row starts from the same values
    // whatever the file says.
    params.AcqBinTime = 10;
    params.AnalysisBinTime = 10;
    QCOMPARE(processor.nivoSignalDetection, detectionSwitch);

    // One well first, so that both runs start from the bin times it leaves.
    WellRun warmUp;
    // The warm-up call happens outside both passes, so any state it changes in the processor or
    // params is already in place when the sequential pass begins.
    runWell(processor, m_wells.first(), warmUp);

    QList<WellRun> sequential(kWells);
    qint64 mark = logSize();
    for (int i = 0; i < kWells; ++i)
        runWell(processor, m_wells.at(i), sequential[i]);
    const QStringList sequentialLines = logLinesSince(mark);

    QList<WellRun> concurrent(kWells);
    // Each fetch_add hands out one unique well index; a thread stops once it draws an index at or
    // past kWells, so each well runs exactly once.
    std::atomic<int> next{0};
    mark = logSize();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&]() {
                for (int i = next.fetch_add(1); i < kWells; i = next.fetch_add(1))
                    runWell(processor, m_wells.at(i), concurrent[i]);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
    }
    const QStringList concurrentLines = logLinesSince(mark);

    int failures = 0;
    for (int i = 0; i < kWells; ++i) {
        if (detectionSwitch)
            QCOMPARE(sequential.at(i).result, 0);
        if (fingerprint(sequential.at(i)) != fingerprint(concurrent.at(i)))
            ++failures;
    }
    QCOMPARE(failures, 0);
    // params was handed to initialize by pointer and the processor changes it through that
    // pointer: with the switch off the warm-up leaves 40, with it on the value stays 10.
    QCOMPARE(params.AnalysisBinTime, detectionSwitch ? 10 : 40);
    if (!log)
        return;
    // More lines than wells shows that the log pass actually wrote per-well lines before the two
    // sets are compared.
    QVERIFY(sequentialLines.size() > kWells);
    QCOMPARE(concurrentLines.size(), sequentialLines.size());
    QVERIFY(concurrentLines == sequentialLines);
}

QTEST_GUILESS_MAIN(tst_PeakwiseConcurrency)

#include "tst_peakwiseconcurrency.moc"
