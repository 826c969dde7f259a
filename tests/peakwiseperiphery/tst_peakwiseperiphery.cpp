/*
 * Checks the FFT routines against numpy reference values and an O(n^2) DFT, and checks the wavelet
 * transform, local maxima, ridge chaining and peak selection against hand-built cases. It also
 * covers ZScanFocus's well-bottom search step by step and end to end, the legacy raw-file reader,
 * the calibrator-plate figures, and the early-termination decision and its replay. Tests write
 * their overrides over periphery_base.json into signed configs in a temporary folder. useConfig
 * resets the process-wide configuration, and each Peakwise processor is pointed at its own
 * AnalysisParams. Log tests call ensureLogger, take a byte offset with logMark and read what the
 * call appended with logSince. Synthetic inputs come from seeded generators, so expected numbers
 * trace by hand.
 */
#include "ASSISTAlgs.h"
#include "AlgConfig.h"
#include "AlgLogger.h"
#include "Fft.h"
#include "Peakwise.h"
#include "PeakwiseRecords.h"
#include "WaveletRidgePeaks.h"
#include "SyntheticWell.h"
#include "ZScanFocus.h"
#include "testsupport.h"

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
#include <complex>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

// libPeakwise's periphery: FFT, wavelet ridge peaks, z-scan well bottoms,
// legacy raw files, the calibrator-plate check and early termination.
// The library keeps one configuration and one log per process; a created log
// stays, so the cases that need no log run first (slots run in order).

namespace {

using Row = std::vector<double>;

// Pi from acos(-1), used by the Box-Muller draw and the wavelet formulas.
const double kPi = std::acos(-1.0);
// Gamma(5/2), part of the scaled Mexican hat's normalisation in the frequency domain.
const double kGammaFiveHalves = std::tgamma(2.5);

// Fixture files live in the test-data folder's peakwiseperiphery subfolder.
QJsonObject loadJson(const QString &name)
{
    return TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/peakwiseperiphery/")) + name);
}

Row rowFromJson(const QJsonArray &array)
{
    Row out;
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue &v : array)
        out.push_back(v.toDouble());
    return out;
}

// base with every key of overrides replaced; objects merge key by key.
QJsonObject merged(QJsonObject base, const QJsonObject &overrides)
{
    // Nested objects merge, and anything else replaces. For example base {"A": {"x": 1, "y": 2}}
    // with overrides {"A": {"y": 3}} gives {"A": {"x": 1, "y": 3}}, while overrides {"A": 5}
    // replace the whole object.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().isObject() && base.value(it.key()).isObject())
            base.insert(it.key(), merged(base.value(it.key()).toObject(), it.value().toObject()));
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

// The FFT fixture's inputs: exact rationals the reference script builds alike.
void fftInput(int n, Row &real, Row &imag)
{
    real.resize(std::size_t(n));
    imag.resize(std::size_t(n));
    for (int t = 0; t < n; ++t) {
        // Each value lies in [-0.5, 0.5); the modular steps give irregular but repeatable values,
        // e.g. t = 0 gives 11/101 - 0.5 real and 7/97 - 0.5 imaginary.
        real[std::size_t(t)] = ((37 * t + 11) % 101) / 101.0 - 0.5;
        imag[std::size_t(t)] = ((53 * t + 7) % 97) / 97.0 - 0.5;
    }
}

// O(n^2) DFT with the angle reduced exactly, sign -1 forward, +1 backward.
void naiveDft(const Row &real, const Row &imag, Row &outReal, Row &outImag, int sign = -1)
{
    const std::size_t n = real.size();
    outReal.assign(n, 0.0);
    outImag.assign(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        long double sr = 0.0L;
        long double si = 0.0L;
        for (std::size_t t = 0; t < n; ++t) {
            // (t * k) % n keeps the angle within one turn before the long-double sine and cosine,
            // so large products lose no precision. For n = 8, t = 3 and k = 5 the product 15
            // reduces to 7, giving -2 pi x 7/8 forward.
            const long double angle = sign * 2.0L * acosl(-1.0L) * double((t * k) % n) / double(n);
            sr += real[t] * cosl(angle) - imag[t] * sinl(angle);
            si += real[t] * sinl(angle) + imag[t] * cosl(angle);
        }
        outReal[k] = double(sr);
        outImag[k] = double(si);
    }
}

// Largest complex magnitude, used to scale the relative tolerances.
double maxMagnitude(const Row &real, const Row &imag)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < real.size(); ++i)
        largest = std::max(largest, std::hypot(real[i], imag[i]));
    return largest;
}

// Largest |a - b| over both parts.
double maxDifference(const Row &aReal, const Row &aImag, const Row &bReal, const Row &bImag)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < aReal.size(); ++i) {
        largest = std::max(largest, std::fabs(aReal[i] - bReal[i]));
        largest = std::max(largest, std::fabs(aImag[i] - bImag[i]));
    }
    return largest;
}

// Runs f and returns the C string it threw, or null.
template<typename F>
const char *thrownText(F f)
{
    try {
        f();
    } catch (const char *text) {
        return text;
    }
    return nullptr;
}

// Coefficient rows held as the exported functions take them.
struct Matrix
{
    // Each row starts zeroed and pointers holds its data address. These addresses stay valid as
    // long as no row of store is resized, which nothing here does after construction.
    Matrix(int rows, int length)
        : store(std::size_t(rows), Row(std::size_t(length), 0.0))
    {
        for (Row &row : store)
            pointers.push_back(row.data());
    }
    double **rows() { return pointers.data(); }
    // The same pointers viewed as const, for the functions that only read coefficients.
    const double **constRows() { return const_cast<const double **>(pointers.data()); }

    std::vector<Row> store;
    std::vector<double *> pointers;
};

// FindNonzerosIndices appends to its output, so starting from an empty vector gives just the
// marked indices.
std::vector<int> marked(const std::vector<int> &marks)
{
    std::vector<int> out;
    FindNonzerosIndices(marks, out);
    return out;
}

// Seeded sources that do not depend on the standard library's distributions.
class Random
{
public:
    explicit Random(std::uint64_t seed)
        : m_engine(seed)
    {
    }
    // Keeps the top 53 bits of the 64-bit draw and scales by 2^-53, giving a value in [0, 1) on a
    // grid of 2^-53.
    double uniform() { return (m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    // Box-Muller, cosine branch; the first uniform is held above zero so the logarithm stays
    // finite.
    double normal()
    {
        const double u = std::max(uniform(), 1e-300);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * uniform());
    }
    // Above lambda 30 a rounded normal approximation, clamped at 0. Below that, uniforms are
    // multiplied until the product falls to e^-lambda. For lambda 2 (limit about 0.135) and draws
    // 0.6, 0.5 and 0.3, the products are 0.6, 0.3 and 0.09, so the result is 2.
    int poisson(double lambda)
    {
        if (lambda > 30.0)
            return std::max(0, int(std::lround(lambda + std::sqrt(lambda) * normal())));
        const double limit = std::exp(-lambda);
        int k = 0;
        double product = uniform();
        while (product > limit) {
            ++k;
            product *= uniform();
        }
        return k;
    }

private:
    std::mt19937_64 m_engine;
};

// A z-scan of raw bins: a flat background and one Gaussian bump per bottom,
// centred on a raw bin, in Poisson counts.
struct Bump
{
    // Raw bin at the bump's centre.
    int centre;
    // Peak rate added to the background, in counts per bin.
    double height;
    // Gaussian standard deviation, in raw bins.
    double width;
};

// Each bin's Poisson rate is the background plus every bump's Gaussian at that bin; draws above
// 65535 are clamped to fit unsigned short.
QList<unsigned short> zScan(int length, double background, const std::vector<Bump> &bumps, std::uint64_t seed)
{
    Random random(seed);
    QList<unsigned short> scan;
    scan.reserve(length);
    for (int i = 0; i < length; ++i) {
        double rate = background;
        for (const Bump &bump : bumps)
            rate += bump.height * std::exp(-0.5 * std::pow((i - bump.centre) / bump.width, 2));
        scan.append((unsigned short)std::min(65535, random.poisson(rate)));
    }
    return scan;
}

// The two bottoms of the standard synthetic scan: 200 rebinned bins of 50
// raw bins, outer at rebinned 60, the fainter inner at rebinned 120.
const int kOuterRaw = 60 * 50 + 25;
// Adding 25, half of the 50 raw bins per rebinned bin, places each bump in the middle of its
// rebinned bin: 60 x 50 + 25 = 3025 and 120 x 50 + 25 = 6025.
const int kInnerRaw = 120 * 50 + 25;

// 10,000 raw bins over background 2, with the outer bump at 12 counts and the inner at 6, both 150
// bins wide; only the seed varies between calls.
QList<unsigned short> standardZScan(std::uint64_t seed = 7)
{
    return zScan(200 * 50, 2.0, {{kOuterRaw, 12.0, 150.0}, {kInnerRaw, 6.0, 150.0}}, seed);
}

// A noise-free scan whose SD is an exact integer, for the retrial rule:
// background 5; Gaussian bumps of 20 and 10 counts (SD 100 bins) under both
// bottoms with a single bright bin at each centre, outer O and inner
// O + SD + excess; and dips of 2 counts spread over the background so that the
// mean is exactly 5. The squared deviations then sum to D = sum of P^2 + 2 P
// over the bumps' excess P, and a length of D / SD^2 + 1 makes the SD exact.
bool retrialScan(int excess, QList<unsigned short> &scan, int &outerAmplitude, int &stdev)
{
    // Tries outer amplitudes 30 to 119 and SDs 4, 3 and 2 in turn, and returns the first scan
    // whose length comes out whole and within bounds. It returns false if no pair fits.
    const int background = 5;
    // 6025 + 1000 = 7025: the scan must reach 20 rebinned bins past the inner bottom.
    const int minimumLength = kInnerRaw + 50 * 20;
    for (int outer = 30; outer < 120; ++outer) {
        for (int sd : {4, 3, 2}) {
            // The excess covers bins 0 to 7024; every bin past that is plain background before the
            // dips.
            std::vector<int> excessCounts(static_cast<std::size_t>(kInnerRaw + 1000), 0);
            for (std::size_t i = 0; i < excessCounts.size(); ++i) {
                const double d = double(i);
                // Each bin's excess over the background is the two rounded Gaussians, both 100
                // bins wide.
                excessCounts[i] = int(std::lround(20.0 * std::exp(-0.5 * std::pow((d - kOuterRaw) / 100.0, 2))
                                                  + 10.0 * std::exp(-0.5 * std::pow((d - kInnerRaw) / 100.0, 2))));
            }
            // The centre bins are overwritten to hold exact peak counts: outer at `outer`, inner
            // at outer + sd + excess.
            excessCounts[kOuterRaw] = outer - background;
            excessCounts[kInnerRaw] = outer + sd + excess - background;
            long long sum = 0;
            for (int p : excessCounts)
                sum += p;
            // The dips remove 2 counts each, so the added total must be even for sum / 2 dips to
            // cancel it exactly and keep the mean at 5.
            if (sum % 2 != 0) {
                ++excessCounts[kOuterRaw + 30];
                ++sum;
            }
            long long deviations = 0;
            for (int p : excessCounts)
                deviations += (long long)p * p + 2LL * p;
            // Skip pairs where D is not a multiple of SD^2, since the length would not come out
            // whole.
            if (deviations % (sd * sd) != 0)
                continue;
            // D / (length - 1) = SD^2, so the sample variance, with divisor n - 1, is exactly
            // SD^2.
            const long long length = deviations / (sd * sd) + 1;
            const long long dips = sum / 2;
            // Counts bins still at the plain background: every bin past the excess range plus the
            // zero-excess bins inside it.
            long long free = length - static_cast<long long>(excessCounts.size());
            for (int p : excessCounts)
                free += p == 0 ? 1 : 0;
            // The length must reach the minimum and stay within 60000, and there must be enough
            // flat bins to host every dip.
            if (length < minimumLength || length > 60000 || dips > free)
                continue;

            scan = QList<unsigned short>(qsizetype(length), (unsigned short)background);
            std::vector<qsizetype> flat;
            for (qsizetype i = 0; i < scan.size(); ++i) {
                const int p = std::size_t(i) < excessCounts.size() ? excessCounts[std::size_t(i)] : 0;
                scan[i] = (unsigned short)(background + p);
                if (p == 0)
                    flat.push_back(i);
            }
            for (long long k = 0; k < dips; ++k)
                scan[flat[std::size_t(k * (long long)flat.size() / dips)]] = background - 2;
            outerAmplitude = outer;
            stdev = sd;
            return true;
        }
    }
    return false;
}

// A well of zero counts holding `bright` isolated bins of 30 counts spread
// evenly. The legacy path counts each as one event: with 10-us bins the DE
// is bright x 100,000 / length per second.
QList<unsigned short> brightBinWell(int length, int bright)
{
    // Bright bin i sits at (2i + 1) x length / (2 x bright), so each sits in the middle of its
    // share. For length 600 and 5 bright bins the positions are 60, 180, 300, 420 and 540. With 0
    // bright the loop never divides.
    QList<unsigned short> well(length, 0);
    for (int i = 0; i < bright; ++i)
        well[qsizetype((2LL * i + 1) * length / (2LL * bright))] = 30;
    return well;
}

// One-second wells (25,000 bins of 40 us) with the given bright-bin counts.
QList<QList<unsigned short>> calibratorGroup(std::initializer_list<int> brightCounts)
{
    // A negative count yields a 100-bin well of zeros, which the legacy processing refuses for
    // having too few bins.
    QList<QList<unsigned short>> group;
    for (int bright : brightCounts)
        group.append(bright < 0 ? QList<unsigned short>(100, 0) : brightBinWell(25000, bright));
    return group;
}

// A legacy raw file: a header with 0xFF 0xEB at an odd offset (which does
// not count), the marker at an even offset, one 4-byte record per bin (the
// count big-endian in the first two bytes) and two trailing bytes.
QByteArray pbcBytes(const QList<unsigned short> &bins)
{
    // Six header bytes holding 0xFF 0xEB at offsets 3 and 4, then the marker at offset 6. Bin
    // 0x0123 is written as 01 23 AA 55.
    QByteArray bytes("\x01\x02\x03\xFF\xEB\x00", 6);
    bytes.append("\xFF\xEB", 2);
    for (unsigned short v : bins) {
        bytes.append(char(v >> 8));
        bytes.append(char(v & 0xFF));
        bytes.append("\xAA\x55", 2);
    }
    bytes.append("\x00\x00", 2);
    return bytes;
}

// The switch-on scan settings the time-sliced driver needs.
QJsonObject scanPipelineSettings()
{
    return QJsonObject{
        {"Analysis Parameters", QJsonObject{{"NivoSignalDetection", 1}}},
        {"More Analysis Controls",
         QJsonObject{{"TimeBetweenEventsOn", 1}, {"TBE_HistBins", 30}, {"Counts_For_TBEs<=", 3},
                     {"NivoNoiseEstimation", 1}, {"NivoBkgDistNoiseEst", 1}, {"TemporalAnalysisResolution", 1},
                     {"MultiscaleSignalExtraction", 1},
                     {"MultiscaleExtractionScales", QJsonArray{20, 40, 80, 160, 320}}}},
        {"WellScan AdaptCtrl Parameters", QJsonObject{{"IRQMultiplesForSignalThresholding", 1.5}}},
        {"Defect Parameters",
         QJsonObject{{"DetectBead", 1}, {"DetectPhaseDist", 1}, {"BeadThr_EFF1", 8}, {"BeadThr_EFF2", 1},
                     {"BeadCountThreshold", 1}, {"AvgFilterWidth", 25}, {"GuardBandWidth", 25},
                     {"OutlierMultiplesForBrightBins", 3}, {"PhaseDistThr", 0.2}, {"LFilterWidth", 5},
                     {"LFilterWCoef", -1}, {"DetectMultiscaleDefect", 1},
                     {"MSDSkewnessAdjCoefs", QJsonArray{4, 3, 1.5, 25}}}}};
}

// Builds the four early-termination keys. For example etSettings(100000, 0, 3, -1.0) sets a count
// limit no test reaches, no event minimum, three points and a negative threshold, which the trend
// rows show disables the trend stop.
QJsonObject etSettings(int countLimit, int minimumEvents, int points, double threshold)
{
    return QJsonObject{{"WellScan AdaptCtrl Parameters",
                        QJsonObject{{"TerminatingThresholdDetectedEvents", countLimit},
                                    {"MinimumDetectedEventsForAdaptiveET", minimumEvents},
                                    {"DEsPerSecPtsForComputing", points},
                                    {"DEsPerSecCvOrSlopeChangeThres", threshold}}}};
}

// Scan parameters of a load at 10-us bins, dead time off.
AnalysisParams scanParams(int analysisBinTime = 10)
{
    AnalysisParams params;
    params.AcqBinTime = 10;
    params.AnalysisBinTime = analysisBinTime;
    params.DeadTimeInNanoSec = 0;
    params.NormalizeWellScanTimeInSeconds = 1;
    return params;
}

// The calibrator figures from the wells' DE values, written out from their
// definitions: population CV of group 3, least-squares slope of the four
// means, LOD from the blank's sample SD.
struct CalibratorFigures
{
    double background = 0.0;
    double precision = 0.0;
    double slope = 0.0;
    double lod = 0.0;
};

// An empty row divides 0 by 0 and gives NaN.
double meanOf(const Row &values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

// For the plate in calibratorFigures the figures come out as follows. The blanks 8, 10 and 12 have
// mean 10 and sample SD 2. Group 3's values 99, 110 and 121 have squares 121 + 0 + 121 = 242,
// giving a CV of sqrt(242/3) x 100 / 110, about 8.165. The means 10, 20, 110 and 1010 against 0,
// 1, 10 and 100 give slope 10 and LOD 2 x 2 / 10 = 0.4.
CalibratorFigures expectedCalibratorFigures(const std::vector<Row> &de, const Row &concentrations)
{
    CalibratorFigures figures;
    figures.background = meanOf(de[0]);
    const double mean3 = meanOf(de[2]);
    double squares = 0.0;
    for (double v : de[2])
        squares += (v - mean3) * (v - mean3);
    figures.precision = std::sqrt(squares / double(de[2].size())) * 100.0 / (mean3 + 1e-7);
    Row means;
    for (const Row &group : de)
        means.push_back(meanOf(group));
    const double meanDE = meanOf(means);
    const double meanC = meanOf(concentrations);
    double sxy = 0.0;
    double sxx = 0.0;
    // Exactly four groups and four concentrations are read.
    for (int i = 0; i < 4; ++i) {
        sxy += (means[std::size_t(i)] - meanDE) * (concentrations[std::size_t(i)] - meanC);
        sxx += (concentrations[std::size_t(i)] - meanC) * (concentrations[std::size_t(i)] - meanC);
    }
    figures.slope = sxy / (sxx + 1e-7);
    double blank = 0.0;
    for (double v : de[0])
        blank += (v - figures.background) * (v - figures.background);
    // Sample SD of the blanks, divisor n - 1; the 1e-7 terms keep both divisions finite when the
    // slope or mean is 0.
    figures.lod = 2.0 * std::sqrt(blank / double(de[0].size() - 1)) / (figures.slope + 1e-7);
    return figures;
}

} // namespace

class tst_PeakwisePeriphery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // FFT.
    void fftMatchesReferences_data();
    void fftMatchesReferences();
    void bluesteinAgreesWithRadix2_data();
    void bluesteinAgreesWithRadix2();
    void transformPicksItsPath();
    void inverseGivesScaledInput_data();
    void inverseGivesScaledInput();
    void convolveMatchesNaive_data();
    void convolveMatchesNaive();
    void convolveWithUnitImpulse();
    void faultsThrowBeforeWriting_data();
    void faultsThrowBeforeWriting();

    // Wavelet transform and ridge peaks.
    void cwtMatchesPaddedTransform_data();
    void cwtMatchesPaddedTransform();
    void cwtMatchesTimeDomainSum();
    void localMaximaWindows_data();
    void localMaximaWindows();
    void coefficientMaxima_data();
    void coefficientMaxima();
    void chainRidges_data();
    void chainRidges();
    void chainWithoutMaxima();
    void identifyPeaksSelection_data();
    void identifyPeaksSelection();
    void syntheticPeaksFound();
    void listHelpers();

    // Z-scan, without a log.
    void zScanWithoutLog_data();
    void zScanWithoutLog();
    void zScanFindsBothBottoms_data();
    void zScanFindsBothBottoms();
    void rebinFilter_data();
    void rebinFilter();
    void matchWellBottoms_data();
    void matchWellBottoms();
    void locateBottoms_data();
    void locateBottoms();
    void localSearch_data();
    void localSearch();

    // Legacy raw files, calibrator check and early termination, no log.
    void rawFile_data();
    void rawFile();
    void calibratorWithoutLog_data();
    void calibratorWithoutLog();
    void earlyTerminationFailsWithoutLog();

    // Z-scan log lines and the retrial.
    void zScanLogLines_data();
    void zScanLogLines();
    void zScanRetrial_data();
    void zScanRetrial();

    // Calibrator check and early termination, with a log.
    void calibratorFigures_data();
    void calibratorFigures();
    void calibratorFailures_data();
    void calibratorFailures();
    void calibratorLogLines_data();
    void calibratorLogLines();
    void earlyTerminationGate();
    void earlyTerminationCountStop_data();
    void earlyTerminationCountStop();
    void earlyTerminationTrend_data();
    void earlyTerminationTrend();
    void earlyTerminationFailure();
    void earlyTerminationReplay_data();
    void earlyTerminationReplay();

private:
    QString writeConfig(const QString &name, const QJsonObject &overrides);
    QString writeRoot(const QString &name, const QJsonObject &root);
    void useConfig(const QString &path);
    void ensureLogger();
    qint64 logMark();
    QString logSince(qint64 mark);

    QTemporaryDir m_dir;
    QByteArray m_savedHome;
    QString m_baseConfig;
    QString m_logPath;
};

// Spaces in the name become dashes in the file name, so data tags can name files directly.
QString tst_PeakwisePeriphery::writeConfig(const QString &name, const QJsonObject &overrides)
{
    return writeRoot(name, merged(loadJson(QStringLiteral("periphery_base.json")), overrides));
}

// The signed write produces a file the library accepts. On failure the reason is printed and an
// empty path returned, which the callers' QVERIFY catches.
QString tst_PeakwisePeriphery::writeRoot(const QString &name, const QJsonObject &root)
{
    const QString path = QDir(m_dir.path()).filePath(QString(name).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                     + QStringLiteral(".json"));
    QString error;
    if (!TestSupport::writeSignedConfig(path, root, &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    return path;
}

// Always clears the cached configuration first. An empty path then leaves the library with no
// configuration at all, which the no-configuration rows rely on.
void tst_PeakwisePeriphery::useConfig(const QString &path)
{
    AlgConfig::CleanAlgConfigObj();
    if (!path.isEmpty())
        QVERIFY(AlgConfig::GetAlgConfig(path));
}

// Initialising a processor with logging on creates the process-wide logger, which then stays.
// After that first call this does nothing but check the logger exists.
void tst_PeakwisePeriphery::ensureLogger()
{
    if (!AlgLogger::GetAlgLogger()) {
        AlgConfig::CleanAlgConfigObj();
        Peakwise processor;
        AnalysisParams params;
        QVERIFY(processor.initialize(m_baseConfig, &params, true));
    }
    QVERIFY(AlgLogger::GetAlgLogger());
}

// The size of the critical log file serves as a byte offset; the path is looked up once a logger
// exists, and 0 is returned before that.
qint64 tst_PeakwisePeriphery::logMark()
{
    if (m_logPath.isEmpty() && AlgLogger::GetAlgLogger())
        m_logPath = TestSupport::findLogBelow(m_dir.path(), QStringLiteral("--peakwise-critical.log"));
    return m_logPath.isEmpty() ? 0 : QFileInfo(m_logPath).size();
}

// Calls logMark first so the path is found even when the logger appeared after the mark was taken;
// text is read from the given offset onward.
QString tst_PeakwisePeriphery::logSince(qint64 mark)
{
    logMark();
    return TestSupport::fileTextFrom(m_logPath, mark);
}

void tst_PeakwisePeriphery::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The log folder lies under the home folder in test mode.
    m_savedHome = qgetenv("HOME");
    // The home folder is a subfolder of the temporary folder, so config files and the log folder
    // stay apart.
    const QString home = QDir(m_dir.path()).filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));

    m_baseConfig = writeConfig(QStringLiteral("base"), QJsonObject());
    QVERIFY(!m_baseConfig.isEmpty());
    // No slot before this one creates a log, so every later no-log test can assert the same.
    QVERIFY(!AlgLogger::GetAlgLogger());
}

void tst_PeakwisePeriphery::cleanupTestCase()
{
    AlgConfig::CleanAlgConfigObj();
    qputenv("HOME", m_savedHome);
}

void tst_PeakwisePeriphery::fftMatchesReferences_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<Row>("numpyReal");
    QTest::addColumn<Row>("numpyImag");

    // Each case gives a length and numpy's output for fftInput of that length.
    const QJsonArray cases = loadJson(QStringLiteral("fft_reference.json")).value("cases").toArray();
    QVERIFY(!cases.isEmpty());
    for (const QJsonValue &value : cases) {
        const QJsonObject c = value.toObject();
        const int length = c.value("length").toInt();
        QTest::addRow("length %d", length) << length << rowFromJson(c.value("real").toArray())
                                           << rowFromJson(c.value("imag").toArray());
    }
}

void tst_PeakwisePeriphery::fftMatchesReferences()
{
    QFETCH(int, length);
    QFETCH(Row, numpyReal);
    QFETCH(Row, numpyImag);
    QCOMPARE(int(numpyReal.size()), length);

    Row real;
    Row imag;
    fftInput(length, real, imag);
    Row naiveReal;
    Row naiveImag;
    naiveDft(real, imag, naiveReal, naiveImag);

    Fft::transform(real, imag);
    QCOMPARE(int(real.size()), length);
    // Error allowed is 1e-9 of the largest reference magnitude, with a floor of 1, against both
    // numpy and the long-double DFT.
    const double tolerance = 1e-9 * std::max(1.0, maxMagnitude(numpyReal, numpyImag));
    const double fromNumpy = maxDifference(real, imag, numpyReal, numpyImag);
    const double fromNaive = maxDifference(real, imag, naiveReal, naiveImag);
    QVERIFY2(fromNumpy <= tolerance, qPrintable(QString::number(fromNumpy)));
    QVERIFY2(fromNaive <= tolerance, qPrintable(QString::number(fromNaive)));
}

void tst_PeakwisePeriphery::bluesteinAgreesWithRadix2_data()
{
    QTest::addColumn<int>("length");
    // Powers of two, so both the radix-2 and Bluestein paths accept every length.
    for (int n : {1, 2, 4, 8, 64, 1024})
        QTest::addRow("length %d", n) << n;
}

void tst_PeakwisePeriphery::bluesteinAgreesWithRadix2()
{
    QFETCH(int, length);
    Row real;
    Row imag;
    fftInput(length, real, imag);
    const Row inputReal = real;
    Row bluesteinReal = real;
    Row bluesteinImag = imag;
    Fft::transformRadix2(real, imag);
    Fft::transformBluestein(bluesteinReal, bluesteinImag);
    const double difference = maxDifference(real, imag, bluesteinReal, bluesteinImag);
    QVERIFY2(difference <= 1e-9 * std::max(1.0, maxMagnitude(real, imag)), qPrintable(QString::number(difference)));
    // A single point must come back from Bluestein bit for bit unchanged, not just within
    // tolerance.
    if (length == 1)
        QCOMPARE(bluesteinReal, inputReal);
}

void tst_PeakwisePeriphery::transformPicksItsPath()
{
    // Length 3 goes through Bluestein with a convolution of length 8: the
    // chirp steps written out here with m = 8 give the same bits.
    Row real;
    Row imag;
    fftInput(3, real, imag);
    const std::size_t n = 3;
    const std::size_t m = 8;
    Row c(n);
    Row s(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The chirp angle is pi k^2 / n with k^2 taken modulo 2n. For n = 3 and k = 2, 4 mod 6 = 4
        // gives 4 pi / 3.
        const double angle = kPi * double((k * k) % (2 * n)) / double(n);
        c[k] = std::cos(angle);
        s[k] = std::sin(angle);
    }
    Row aReal(m, 0.0);
    Row aImag(m, 0.0);
    Row bReal(m, 0.0);
    Row bImag(m, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        // Input times the conjugate chirp, zero-padded to m.
        aReal[k] = real[k] * c[k] + imag[k] * s[k];
        aImag[k] = -real[k] * s[k] + imag[k] * c[k];
    }
    bReal[0] = c[0];
    bImag[0] = s[0];
    for (std::size_t k = 1; k < n; ++k) {
        // The chirp is mirrored into the top of b, so a circular convolution of length 8, which is
        // at least 2n - 1 = 5, acts as the linear one the transform needs.
        bReal[k] = bReal[m - k] = c[k];
        bImag[k] = bImag[m - k] = s[k];
    }
    Row convReal(m);
    Row convImag(m);
    Fft::convolve(aReal, aImag, bReal, bImag, convReal, convImag);
    Row expectedReal(n);
    Row expectedImag(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Output times the conjugate chirp again.
        expectedReal[k] = convReal[k] * c[k] + convImag[k] * s[k];
        expectedImag[k] = -convReal[k] * s[k] + convImag[k] * c[k];
    }
    Fft::transform(real, imag);
    // Exact comparison: the same operations in the same order must give identical bits, which
    // shows transform took the Bluestein path for length 3.
    QCOMPARE(real, expectedReal);
    QCOMPARE(imag, expectedImag);

    // Length 8 goes through radix-2.
    Row real8;
    Row imag8;
    fftInput(8, real8, imag8);
    Row radixReal = real8;
    Row radixImag = imag8;
    Fft::transformRadix2(radixReal, radixImag);
    Fft::transform(real8, imag8);
    // Bit-for-bit equality shows transform hands length 8 to the radix-2 routine.
    QCOMPARE(real8, radixReal);
    QCOMPARE(imag8, radixImag);
}

void tst_PeakwisePeriphery::inverseGivesScaledInput_data()
{
    QTest::addColumn<int>("length");
    for (int n : {1, 2, 3, 8, 12, 100, 127, 1024})
        QTest::addRow("length %d", n) << n;
}

void tst_PeakwisePeriphery::inverseGivesScaledInput()
{
    QFETCH(int, length);
    Row real;
    Row imag;
    fftInput(length, real, imag);
    Row scaledReal = real;
    Row scaledImag = imag;
    // The inverse transform does not divide by n, so forward then inverse returns n times the
    // input; the tolerance grows with n to match.
    for (std::size_t i = 0; i < real.size(); ++i) {
        scaledReal[i] *= length;
        scaledImag[i] *= length;
    }
    Fft::transform(real, imag);
    Fft::inverseTransform(real, imag);
    const double difference = maxDifference(real, imag, scaledReal, scaledImag);
    QVERIFY2(difference <= 1e-9 * length, qPrintable(QString::number(difference)));
}

void tst_PeakwisePeriphery::convolveMatchesNaive_data()
{
    QTest::addColumn<int>("length");
    for (int n : {1, 3, 8, 12, 100})
        QTest::addRow("length %d", n) << n;
}

// Circular convolution, out[k] = sum over t of x[t] y[(k - t) mod n]. For n = 3, k = 0 and t = 1
// the y index is (0 + 3 - 1) % 3 = 2.
void tst_PeakwisePeriphery::convolveMatchesNaive()
{
    QFETCH(int, length);
    const std::size_t n = std::size_t(length);
    Row xReal;
    Row xImag;
    fftInput(length, xReal, xImag);
    Row yReal(n);
    Row yImag(n);
    for (std::size_t i = 0; i < n; ++i) {
        yReal[i] = std::sin(0.3 * double(i)) + 0.1 * double(i % 5);
        yImag[i] = std::cos(1.7 * double(i)) - 0.2;
    }
    Row naiveReal(n, 0.0);
    Row naiveImag(n, 0.0);
    Row naiveRealOnly(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t t = 0; t < n; ++t) {
            const std::size_t u = (k + n - t) % n;
            naiveReal[k] += xReal[t] * yReal[u] - xImag[t] * yImag[u];
            naiveImag[k] += xReal[t] * yImag[u] + xImag[t] * yReal[u];
            naiveRealOnly[k] += xReal[t] * yReal[u];
        }
    }

    Row outReal(n);
    Row outImag(n);
    Fft::convolve(xReal, xImag, yReal, yImag, outReal, outImag);
    double difference = maxDifference(outReal, outImag, naiveReal, naiveImag);
    QVERIFY2(difference <= 1e-9 * std::max(1.0, maxMagnitude(naiveReal, naiveImag)),
             qPrintable(QString::number(difference)));

    Row out(n);
    // The real-only overload must match the real parts of the same sum, with the imaginary inputs
    // dropped.
    Fft::convolve(xReal, yReal, out);
    const Row zeros(n, 0.0);
    difference = maxDifference(out, zeros, naiveRealOnly, zeros);
    QVERIFY2(difference <= 1e-9 * std::max(1.0, maxMagnitude(naiveRealOnly, zeros)),
             qPrintable(QString::number(difference)));
}

void tst_PeakwisePeriphery::convolveWithUnitImpulse()
{
    // A unit impulse at index 0 must give y back to within 1e-12.
    const Row impulse{1.0, 0.0, 0.0, 0.0};
    const Row y{3.5, -2.0, 0.25, 7.0};
    Row out(4);
    Fft::convolve(impulse, y, out);
    for (std::size_t i = 0; i < y.size(); ++i)
        QUORIN_COMPARE_NUM(out[i], y[i], 0.0, 1e-12);
}

void tst_PeakwisePeriphery::faultsThrowBeforeWriting_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("realLength");
    QTest::addColumn<int>("imagLength");
    QTest::addColumn<QString>("text");

    const QString mismatch = QStringLiteral("Mismatched lengths");
    const QString power = QStringLiteral("Length is not a power of 2");
    // For the convolve rows, real is passed as every input while the outputs have imagLength
    // entries, so a length-4 input against length-5 outputs throws.
    QTest::newRow("transform") << "transform" << 4 << 3 << mismatch;
    QTest::newRow("inverse") << "inverse" << 3 << 4 << mismatch;
    QTest::newRow("radix-2 lengths") << "radix2" << 8 << 4 << mismatch;
    QTest::newRow("radix-2 of 6") << "radix2" << 6 << 6 << power;
    QTest::newRow("radix-2 of 0") << "radix2" << 0 << 0 << power;
    QTest::newRow("bluestein") << "bluestein" << 5 << 6 << mismatch;
    QTest::newRow("complex convolve, output") << "convolveComplex" << 4 << 5 << mismatch;
    QTest::newRow("real convolve, output") << "convolveReal" << 4 << 5 << mismatch;
}

void tst_PeakwisePeriphery::faultsThrowBeforeWriting()
{
    QFETCH(QString, operation);
    QFETCH(int, realLength);
    QFETCH(int, imagLength);
    QFETCH(QString, text);

    Row real;
    Row imag;
    Row ignored;
    // The real input gets realLength values and the imaginary input gets imagLength values; the
    // other row of each call is thrown away.
    fftInput(realLength, real, ignored);
    fftInput(imagLength, ignored, imag);
    const Row realBefore = real;
    const Row imagBefore = imag;
    // Outputs are pre-filled with 9.0 so any write before the throw would show.
    Row outReal(static_cast<std::size_t>(imagLength), 9.0);
    Row outImag(static_cast<std::size_t>(imagLength), 9.0);
    const Row outBefore = outReal;

    const char *thrown = nullptr;
    if (operation == QLatin1String("transform"))
        thrown = thrownText([&] { Fft::transform(real, imag); });
    else if (operation == QLatin1String("inverse"))
        thrown = thrownText([&] { Fft::inverseTransform(real, imag); });
    else if (operation == QLatin1String("radix2"))
        thrown = thrownText([&] { Fft::transformRadix2(real, imag); });
    else if (operation == QLatin1String("bluestein"))
        thrown = thrownText([&] { Fft::transformBluestein(real, imag); });
    else if (operation == QLatin1String("convolveComplex"))
        thrown = thrownText([&] { Fft::convolve(real, real, real, real, outReal, outImag); });
    else
        thrown = thrownText([&] { Fft::convolve(real, real, outReal); });

    QVERIFY(thrown);
    QCOMPARE(QString::fromLatin1(thrown), text);
    // A thrown fault must leave inputs and outputs exactly as they were.
    QCOMPARE(real, realBefore);
    QCOMPARE(imag, imagBefore);
    QCOMPARE(outReal, outBefore);
    QCOMPARE(outImag, outBefore);
}

void tst_PeakwisePeriphery::cwtMatchesPaddedTransform_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("padded");

    QTest::newRow("100 values, 78 + 78 of padding") << 100 << 256;
    QTest::newRow("128 values, 64 + 64 of padding") << 128 << 256;
    QTest::newRow("5 values, 1 + 2 of padding") << 5 << 8;
}

void tst_PeakwisePeriphery::cwtMatchesPaddedTransform()
{
    // Written out independently: the series less its mean, padded with its
    // end values to the given power of two, through an O(n^2) DFT, times the
    // scaled Mexican hat's transform, back, divided by the length.
    QFETCH(int, length);
    QFETCH(int, padded);
    Row data(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        data[std::size_t(i)] = 3.0 + std::sin(0.4 * i) * (i % 7) + 0.05 * i;
    const Row scales{1.0, 2.0, 4.5};
    const int nScales = int(scales.size());

    double mean = 0.0;
    for (double v : data)
        mean += v;
    mean /= length;
    // Padding splits as (padded - length) / 2 in front and the rest behind. Length 5 in 8 gives 1
    // and 2; length 100 in 256 gives 78 and 78.
    const int front = (padded - length) / 2;
    Row x(static_cast<std::size_t>(padded));
    for (int i = 0; i < padded; ++i) {
        // Clamping repeats the first value before the data and the last value after it.
        const int at = std::clamp(i - front, 0, length - 1);
        x[std::size_t(i)] = data[std::size_t(at)] - mean;
    }
    Row xReal;
    Row xImag;
    naiveDft(x, Row(std::size_t(padded), 0.0), xReal, xImag);

    Matrix rows(nScales, length);
    // A return of 0 means success; each row receives the transform at one scale, trimmed back to
    // the original length.
    QCOMPARE(ForwardCWT1D(data.data(), length, 1.0, scales.data(), nScales, MexicanHat, rows.rows(), nullptr), 0);

    for (int j = 0; j < nScales; ++j) {
        const double s = scales[std::size_t(j)];
        Row yReal(static_cast<std::size_t>(padded));
        Row yImag(static_cast<std::size_t>(padded));
        for (int k = 0; k < padded; ++k) {
            // Bins above padded / 2 stand for negative frequencies; the wavelet's transform is
            // even, so only the sign convention of the index matters.
            const int signedK = k <= padded / 2 ? k : k - padded;
            const double so = s * 2.0 * kPi * signedK / padded;
            // The scaled Mexican hat in the frequency domain: sqrt(2 pi s / Gamma(5/2)) (s w)^2
            // e^-(s w)^2/2.
            const double psi = std::sqrt(2.0 * kPi * s / kGammaFiveHalves) * so * so * std::exp(-so * so / 2.0);
            yReal[std::size_t(k)] = xReal[std::size_t(k)] * psi;
            yImag[std::size_t(k)] = xImag[std::size_t(k)] * psi;
        }
        Row backReal;
        Row backImag;
        naiveDft(yReal, yImag, backReal, backImag, +1);
        double largest = 0.0;
        // Tolerance is 1e-10 of the largest magnitude in this scale's row.
        for (int i = 0; i < length; ++i)
            largest = std::max(largest, std::fabs(backReal[std::size_t(front + i)] / padded));
        for (int i = 0; i < length; ++i) {
            const double expected = backReal[std::size_t(front + i)] / padded;
            QUORIN_COMPARE_NUM(rows.store[std::size_t(j)][std::size_t(i)], expected, 0.0, 1e-10 * largest);
        }
    }
}

void tst_PeakwisePeriphery::cwtMatchesTimeDomainSum()
{
    const QJsonObject reference = loadJson(QStringLiteral("cwt_reference.json"));
    const Row data = rowFromJson(reference.value("data").toArray());
    const QJsonArray references = reference.value("rows").toArray();
    QVERIFY(!data.empty());
    QVERIFY(!references.isEmpty());

    Row scales;
    for (const QJsonValue &value : references)
        scales.push_back(value.toObject().value("scale").toDouble());
    const int length = int(data.size());
    Matrix rows(int(scales.size()), length);
    ForwardCWT1D(data.data(), length, 1.0, scales.data(), int(scales.size()), MexicanHat, rows.rows(), nullptr);

    for (int j = 0; j < references.size(); ++j) {
        const QJsonObject row = references.at(j).toObject();
        const int first = row.value("first").toInt();
        const Row expected = rowFromJson(row.value("values").toArray());
        const Row &actual = rows.store[std::size_t(j)];
        double largest = 0.0;
        for (double v : actual)
            largest = std::max(largest, std::fabs(v));
        // Each reference row starts at its own offset "first" into the computed row; only that
        // stretch is compared.
        for (std::size_t i = 0; i < expected.size(); ++i)
            QUORIN_COMPARE_NUM(actual[first + i], expected[i], 0.0, 1e-8 * largest);
    }

    // The Mexican hat whatever wavelet is asked for.
    Matrix other(int(scales.size()), length);
    ForwardCWT1D(data.data(), length, 1.0, scales.data(), int(scales.size()), static_cast<MotherWavelet>(3),
                 other.rows(), nullptr);
    // Exact equality: the library computes the same coefficients for wavelet value 3 as for
    // MexicanHat.
    QCOMPARE(other.store, rows.store);
}

void tst_PeakwisePeriphery::localMaximaWindows_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("window");

    // Window int(2 s + 1) with a floor of 5: scale 4.7 gives 10.4, truncated to 10.
    QTest::newRow("scale 1: window 3 raised to 5") << 1.0 << 5;
    QTest::newRow("scale 2: window 5") << 2.0 << 5;
    QTest::newRow("scale 3: window 7") << 3.0 << 7;
    QTest::newRow("scale 4.7: window 10") << 4.7 << 10;
}

void tst_PeakwisePeriphery::localMaximaWindows()
{
    QFETCH(double, scale);
    QFETCH(int, window);
    // An irregular row: neighbouring windows mark it differently.
    Random random(5);
    Row row;
    for (int i = 0; i < 200; ++i)
        row.push_back(random.uniform());
    const int length = int(row.size());
    const double *rowPointer = row.data();
    std::vector<std::vector<int>> marks(1, std::vector<int>(std::size_t(length), 0));
    // FindLocalMaxima must mark exactly what FindCWTCoefMaxima marks with the row's window; the
    // neighbouring windows below must differ, so the test pins the window and not just some close
    // value.
    QCOMPARE(FindLocalMaxima(&rowPointer, length, &scale, 1, marks), 0);

    std::vector<int> expected(static_cast<std::size_t>(length), 0);
    FindCWTCoefMaxima(row.data(), length, window, expected);
    QCOMPARE(marks.front(), expected);
    for (int other : {window - 2, window - 1, window + 1}) {
        std::vector<int> different(static_cast<std::size_t>(length), 0);
        FindCWTCoefMaxima(row.data(), length, other, different);
        QVERIFY2(different != expected, qPrintable(QString::number(other)));
    }
}

void tst_PeakwisePeriphery::coefficientMaxima_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<int>("window");
    QTest::addColumn<std::vector<int>>("expected");

    // Window 5: first pass marks 2 and 6, the pass shifted by 2 marks 5 and
    // 8; of every two marks closer than 5 the smaller goes.
    QTest::newRow("marks 3 apart, the later larger") << Row{-9, -8, 5, -7, -6, 8, -5, -9, -9, -9} << 5
                                                   << std::vector<int>{5};
    QTest::newRow("marks 3 apart, the earlier larger") << Row{-9, -8, 9, -7, -6, 8, -5, -9, -9, -9} << 5
                                                     << std::vector<int>{2};
    QTest::newRow("marks 3 apart, equal: the earlier cleared") << Row{-9, -8, 8, -7, -6, 8, -5, -9, -9, -9} << 5
                                                             << std::vector<int>{5};
    // A block's ends take no part in its pass and index 0 in no pass: the 9
    // there is never marked; of the zeros the shifted pass marks 8 stays.
    QTest::newRow("block ends skipped") << Row{9, 1, 7, 1, 0, 0, 0, 0, 0, 0} << 5 << std::vector<int>{2, 8};
    // Windows below 3 mark every block's first entry.
    QTest::newRow("window 2") << Row{1, 5, 2, 4} << 2 << std::vector<int>{1, 3};
    QTest::newRow("window 0 marks nothing") << Row{1, 5, 2, 4} << 0 << std::vector<int>{};
    QTest::newRow("empty row") << Row{} << 5 << std::vector<int>{};
}

void tst_PeakwisePeriphery::coefficientMaxima()
{
    QFETCH(Row, row);
    QFETCH(int, window);
    QFETCH(std::vector<int>, expected);
    // Pre-filled with 7 so every entry must be overwritten with 0 or 1.
    std::vector<int> marks(row.size(), 7);
    QCOMPARE(FindCWTCoefMaxima(row.data(), int(row.size()), window, marks), 0);
    QCOMPARE(int(marks.size()), int(row.size()));
    for (int mark : marks)
        QVERIFY(mark == 0 || mark == 1);
    QCOMPARE(marked(marks), expected);
}

void tst_PeakwisePeriphery::chainRidges_data()
{
    QTest::addColumn<Row>("scales");
    // Marked positions per scale index, in index order.
    QTest::addColumn<std::vector<std::vector<int>>>("marks");
    QTest::addColumn<std::vector<std::vector<int>>>("openPositions");
    QTest::addColumn<std::vector<int>>("openGaps");
    QTest::addColumn<std::vector<std::vector<int>>>("closedPositions");

    // Positions are listed coarsest first, as the ridges hold them.
    QTest::newRow("scale 1 takes no part")
        << Row{1, 2, 3} << std::vector<std::vector<int>>{{10, 40}, {11}, {10}}
        << std::vector<std::vector<int>>{{10, 11}} << std::vector<int>{0} << std::vector<std::vector<int>>{};
    // 50 starts a ridge at index 3 and finds nothing at indices 2, 1 and 0, so it stays open with
    // 3 misses.
    QTest::newRow("three misses stay open")
        << Row{2, 2, 2, 2} << std::vector<std::vector<int>>{{10}, {11}, {10}, {10, 50}}
        << std::vector<std::vector<int>>{{10, 10, 11, 10}, {50}} << std::vector<int>{0, 3}
        << std::vector<std::vector<int>>{};
    // With six scales, 50 starts at index 5 and misses at 4, 3, 2 and 1, so the fourth miss closes
    // it.
    QTest::newRow("the fourth miss closes")
        << Row{2, 2, 2, 2, 2, 2} << std::vector<std::vector<int>>{{10}, {10}, {10}, {11}, {10}, {10, 50}}
        << std::vector<std::vector<int>>{{10, 10, 11, 10, 10, 10}} << std::vector<int>{0}
        << std::vector<std::vector<int>>{{50}};
    QTest::newRow("a scale without maxima closes nothing")
        << Row{2, 2, 2, 2, 2, 2} << std::vector<std::vector<int>>{{}, {}, {}, {}, {}, {10, 50}}
        << std::vector<std::vector<int>>{{10}, {50}} << std::vector<int>{5, 5} << std::vector<std::vector<int>>{};
    // Reach max(5, 2 s + 1) = 7 at scale 3: 17 is reached from 10, 18 not;
    // the nearest candidate wins, the first on a tie, and a left-over
    // candidate starts a ridge.
    QTest::newRow("reach and nearest")
        << Row{3, 3} << std::vector<std::vector<int>>{{17, 60, 64}, {10, 62}}
        << std::vector<std::vector<int>>{{10, 17}, {62, 60}, {64}} << std::vector<int>{0, 0, 0}
        << std::vector<std::vector<int>>{};
    QTest::newRow("beyond the reach")
        << Row{3, 3} << std::vector<std::vector<int>>{{18}, {10}} << std::vector<std::vector<int>>{{10}, {18}}
        << std::vector<int>{1, 0} << std::vector<std::vector<int>>{};
}

void tst_PeakwisePeriphery::chainRidges()
{
    QFETCH(Row, scales);
    QFETCH(std::vector<std::vector<int>>, marks);
    QFETCH(std::vector<std::vector<int>>, openPositions);
    QFETCH(std::vector<int>, openGaps);
    QFETCH(std::vector<std::vector<int>>, closedPositions);

    // Marks become a 100-wide 0/1 row per scale, the form ChainLocaMax2Ridges reads.
    std::vector<std::vector<int>> rows(marks.size(), std::vector<int>(100, 0));
    for (std::size_t j = 0; j < marks.size(); ++j) {
        for (int p : marks[j])
            rows[j][std::size_t(p)] = 1;
    }
    std::vector<ChainedRidge> open;
    std::vector<ChainedRidge> closed;
    // Returns 0 on success, with open ridges separate from ridges closed by too many misses.
    QCOMPARE(ChainLocaMax2Ridges(rows, scales.data(), int(scales.size()), open, closed), 0);

    QCOMPARE(int(open.size()), int(openPositions.size()));
    for (std::size_t r = 0; r < open.size(); ++r) {
        QCOMPARE(open[r].positions, openPositions[r]);
        QCOMPARE(open[r].gapCount, openGaps[r]);
        QCOMPARE(open[r].scaleIndices.size(), open[r].positions.size());
        // Scale indices run downward from where the ridge started.
        for (std::size_t i = 1; i < open[r].scaleIndices.size(); ++i)
            QVERIFY(open[r].scaleIndices[i] < open[r].scaleIndices[i - 1]);
    }
    QCOMPARE(int(closed.size()), int(closedPositions.size()));
    for (std::size_t r = 0; r < closed.size(); ++r)
        QCOMPARE(closed[r].positions, closedPositions[r]);
}

void tst_PeakwisePeriphery::chainWithoutMaxima()
{
    const Row scales{1, 2, 3};
    const std::vector<std::vector<int>> rows(3, std::vector<int>(20, 0));
    std::vector<ChainedRidge> open;
    std::vector<ChainedRidge> closed;
    TestSupport::StreamCapture capture(stdout);
    QCOMPARE(ChainLocaMax2Ridges(rows, scales.data(), 3, open, closed), 0);
    // Without any marked maximum it prints this line to stdout and returns 0 with both lists
    // empty; with zero scales the same happens.
    QCOMPARE(capture.finish(), QByteArray("No single local maximum is ever identified, so finish up\n"));
    QVERIFY(open.empty());
    QVERIFY(closed.empty());

    TestSupport::StreamCapture none(stdout);
    QCOMPARE(ChainLocaMax2Ridges({}, scales.data(), 0, open, closed), 0);
    QCOMPARE(none.finish(), QByteArray("No single local maximum is ever identified, so finish up\n"));
}

void tst_PeakwisePeriphery::identifyPeaksSelection_data()
{
    QTest::addColumn<std::vector<int>>("positions");
    QTest::addColumn<std::vector<int>>("startScales");
    // The peak coefficient of each ridge at scale index 1; row 0, the noise
    // row, is zero, so every SNR is that value / 0.001.
    QTest::addColumn<Row>("peaks");
    QTest::addColumn<std::vector<int>>("accepted");

    // Two ridges: no attempt passes three, so the tenth threshold 3 / 512
    // (SNR 0.00586) decides.
    QTest::newRow("two ridges, ten attempts")
        << std::vector<int>{40, 60} << std::vector<int>{2, 2} << Row{1e-5, 5e-6} << std::vector<int>{40};
    // Three pass at the first threshold 3.
    QTest::newRow("three pass at once")
        << std::vector<int>{40, 50, 60, 70} << std::vector<int>{2, 2, 2, 2} << Row{0.01, 0.01, 0.01, 0.002}
        << std::vector<int>{40, 50, 60};
    // Inside is 12 < position <= 100 - 12.
    QTest::newRow("ends: 12 and 89 out, 13 and 88 in")
        << std::vector<int>{12, 13, 88, 89} << std::vector<int>{2, 2, 2, 2} << Row{1, 1, 1, 1}
        << std::vector<int>{13, 88};
    // Near: within 25 of a ridge that started at index 2 or coarser.
    QTest::newRow("near a coarse ridge")
        << std::vector<int>{30, 54, 55, 80} << std::vector<int>{2, 1, 1, 1} << Row{1, 1, 1, 1}
        << std::vector<int>{30, 54};
}

void tst_PeakwisePeriphery::identifyPeaksSelection()
{
    QFETCH(std::vector<int>, positions);
    QFETCH(std::vector<int>, startScales);
    QFETCH(Row, peaks);
    QFETCH(std::vector<int>, accepted);

    const int length = 100;
    Matrix coefficients(3, length);
    std::vector<ChainedRidge> ridges;
    for (std::size_t r = 0; r < positions.size(); ++r) {
        ChainedRidge ridge;
        // Each ridge holds the same position from its start index down to index 1.
        for (int s = startScales[r]; s >= 1; --s) {
            ridge.scaleIndices.push_back(s);
            ridge.positions.push_back(positions[r]);
        }
        // The coefficient at scale index 1 is stored negated, and the reported peak value is
        // expected to be the positive peak.
        coefficients.store[1][std::size_t(positions[r])] = -peaks[r];
        ridges.push_back(ridge);
    }

    IdentifiedPeaks out;
    // Pre-filled outputs: peak positions are expected to keep the -5 and have the accepted ones
    // appended, while ridge positions are expected to be replaced wholesale.
    out.peakPositions = {-5};
    out.ridgePositions = {1, 2, 3, 4, 5, 6};
    QCOMPARE(IdentifyPeaks(coefficients.constRows(), length, ridges, 3.0, 2, {1}, 25, out), 0);

    std::vector<int> expectedPositions{-5};
    expectedPositions.insert(expectedPositions.end(), accepted.begin(), accepted.end());
    QCOMPARE(out.peakPositions, expectedPositions);
    QCOMPARE(out.ridgePositions, positions);
    QCOMPARE(out.peakScales, std::vector<int>(accepted.size(), 1));
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        const std::size_t r = std::size_t(std::find(positions.begin(), positions.end(), accepted[i]) - positions.begin());
        QCOMPARE(out.peakValues[i], peaks[r]);
        // Row 0 is all zero, so each SNR is expected as the peak divided by 0.001.
        QUORIN_COMPARE_NUM(out.peakSnrs[i], peaks[r] / 0.001, 1e-12, 0.0);
    }
}

void tst_PeakwisePeriphery::syntheticPeaksFound()
{
    // Four Gaussians of widths 2 to 5 on a sloping baseline with seeded noise
    // of SD 4, through the whole chain with the z-scan's settings. (With far
    // less noise the side lobes of the wider peaks pass as peaks of their
    // own: their SNR is about 0.45 of the peak's.)
    const std::vector<int> centres{60, 160, 270, 380};
    const Row widths{2.0, 4.0, 5.0, 3.0};
    const Row heights{30.0, 26.0, 28.0, 24.0};
    const int length = 450;
    Random random(20240611);
    Row data(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        double v = 10.0 + 0.02 * i + 4.0 * random.normal();
        for (std::size_t p = 0; p < centres.size(); ++p)
            v += heights[p] * std::exp(-0.5 * std::pow((i - centres[p]) / widths[p], 2));
        data[std::size_t(i)] = v;
    }

    const Row scales{1, 3, 5, 7, 9, 11, 13, 15};
    const int nScales = int(scales.size());
    Matrix rows(nScales, length);
    ForwardCWT1D(data.data(), length, 1.0, scales.data(), nScales, MexicanHat, rows.rows(), nullptr);
    std::vector<std::vector<int>> maxima(std::size_t(nScales), std::vector<int>(std::size_t(length), 0));
    FindLocalMaxima(rows.constRows(), length, scales.data(), nScales, maxima);
    std::vector<ChainedRidge> open;
    std::vector<ChainedRidge> closed;
    ChainLocaMax2Ridges(maxima, scales.data(), nScales, open, closed);
    IdentifiedPeaks peaks;
    // The chain runs transform, local maxima, ridge chaining and peak selection in order on the
    // open ridges, with the z-scan's SNR 3.0 and 25-bin distance.
    IdentifyPeaks(rows.constRows(), length, open, 3.0, nScales - 1, {2, 3, 4, 5, 6, 7}, 25, peaks);

    QString found;
    for (int p : peaks.peakPositions)
        found += QString::number(p) + QLatin1Char(' ');
    QVERIFY2(peaks.peakPositions.size() == centres.size(), qPrintable(found));
    for (std::size_t i = 0; i < centres.size(); ++i)
        QVERIFY2(std::abs(peaks.peakPositions[i] - centres[i]) <= 2, qPrintable(found));
}

void tst_PeakwisePeriphery::listHelpers()
{
    // Duplicates survive as often as both lists hold them, and the result comes out sorted: 2
    // twice and 9 once.
    QCOMPARE(set_intersect({5, 2, 2, 9, 1}, {2, 9, 2, 2, 4}), (std::vector<int>{2, 2, 9}));
    QCOMPARE(set_intersect({1, 3}, {}), std::vector<int>{});
    const Row values{9, 1, 8, 2, 7, 3, 6};
    // Sorted [1, 5) is 1 2 7 8; position 1 + (int)(4 * 0.5) = 3 holds 7.
    QCOMPARE(quantile(values, 1, 5, 0.5), 7.0);
    // Sorted [0, 7) is 1 2 3 6 7 8 9; position 0 + (int)(7 x 0.95) = 6 holds 9.
    QCOMPARE(quantile(values, 0, 7, 0.95), 9.0);
    // A range past the end, or a fraction above 1, gives NaN.
    QVERIFY(std::isnan(quantile(values, 2, 9, 0.5)));
    QVERIFY(std::isnan(quantile(values, 0, 7, 1.5)));
    std::vector<int> indices{4};
    FindNonzerosIndices({0, 3, 0, -1}, indices);
    // Appends after what the vector already holds, here the 4.
    QCOMPARE(indices, (std::vector<int>{4, 1, 3}));
}

void tst_PeakwisePeriphery::zScanWithoutLog_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("withParams");
    QTest::addColumn<int>("binTime");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("rebin");

    // No configuration: "ZScanReBinNum" 50, so 50 raw bins per rebinned bin.
    QTest::newRow("no configuration") << false << true << 10 << 10000 << 0 << 50;
    QTest::newRow("configured") << true << true << 10 << 10000 << 0 << 50;
    // Without AnalysisParams the factor is 1.
    QTest::newRow("no analysis parameters, 4 bins") << true << false << 10 << 4 << -2 << 0;
    QTest::newRow("bin time 0") << true << true << 0 << 10000 << -2 << 0;
    QTest::newRow("bin time -10") << true << true << -10 << 10000 << -2 << 0;
    // 200 raw bins rebinned by 50 leave 4 bins, too few, so the call returns -2.
    QTest::newRow("4 x factor") << true << true << 10 << 200 << -2 << 0;
}

void tst_PeakwisePeriphery::zScanWithoutLog()
{
    QFETCH(bool, configured);
    QFETCH(bool, withParams);
    QFETCH(int, binTime);
    QFETCH(int, length);
    QFETCH(int, result);
    QFETCH(int, rebin);
    QVERIFY(!AlgLogger::GetAlgLogger());
    // Switches between the base configuration and none, with no log either way.
    useConfig(configured ? m_baseConfig : QString());

    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 10;
    if (withParams)
        processor.params = &params;
    ZScanFocus focus(&processor);
    const QList<unsigned short> scan = standardZScan().mid(0, length);
    // Outputs are pre-set so a failed call can be seen to leave them alone, and a successful one
    // to append after the 3.
    WellZScanOutput out;
    out.outerBottom = 77;
    out.innerBottomSnr = 1.5;
    out.peakPositions = {3};
    // stderr is captured only to keep the run quiet; its text is not checked.
    TestSupport::StreamCapture errors(stderr);
    QCOMPARE(focus.detectWellBottoms(scan, binTime, out), result);
    errors.finish();
    if (result != 0) {
        QCOMPARE(out.outerBottom, 77);
        QCOMPARE(out.innerBottomSnr, 1.5);
        QCOMPARE(out.peakPositions, std::vector<int>{3});
        return;
    }
    QCOMPARE(out.peakPositions.front(), 3);
    QVERIFY(out.peakPositions.size() > 1);
    for (std::size_t i = 1; i < out.peakPositions.size(); ++i)
        QCOMPARE(out.peakPositions[i] % rebin, rebin / 2);
    QCOMPARE(out.outerBottom % rebin, rebin / 2);
}

void tst_PeakwisePeriphery::zScanFindsBothBottoms_data()
{
    QTest::addColumn<quint64>("seed");
    for (quint64 seed : {7, 8, 9, 10})
        QTest::addRow("seed %llu", seed) << seed;
}

void tst_PeakwisePeriphery::zScanFindsBothBottoms()
{
    QFETCH(quint64, seed);
    useConfig(m_baseConfig);
    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 10;
    processor.params = &params;
    ZScanFocus focus(&processor);
    const QList<unsigned short> scan = standardZScan(seed);

    WellZScanOutput out;
    QCOMPARE(focus.detectWellBottoms(scan, 10, out), 0);
    QString found;
    for (int p : out.peakPositions)
        found += QString::number(p) + QLatin1Char(' ');
    // Each bottom must lie within one rebinned bin (50 raw bins) of where the bump was placed.
    QVERIFY2(std::abs(out.outerBottom - kOuterRaw) <= 50, qPrintable(found + QString::number(out.outerBottom)));
    QVERIFY2(std::abs(out.innerBottom - kInnerRaw) <= 50, qPrintable(found + QString::number(out.innerBottom)));
    QCOMPARE(out.peakSnrs.size(), out.peakPositions.size());
    QVERIFY(out.outerBottomSnr > 0.0);
    QVERIFY(out.innerBottomSnr > 0.0);
    QVERIFY(out.outerBottomScale >= 2);
    // Refined to the brightest raw bin within 5 of each bottom.
    for (auto [bottom, peak, amplitude] : {std::tuple{out.outerBottom, out.outerBottomPeak, out.outerBottomAmplitude},
                                           std::tuple{out.innerBottom, out.innerBottomPeak, out.innerBottomAmplitude}}) {
        QVERIFY(std::abs(peak - bottom) <= 5);
        QCOMPARE(amplitude, int(scan.at(peak)));
        for (int i = bottom - 5; i <= bottom + 5; ++i)
            QVERIFY(scan.at(i) <= amplitude);
    }
}

void tst_PeakwisePeriphery::rebinFilter_data()
{
    QTest::addColumn<QList<unsigned short>>("scan");
    QTest::addColumn<int>("rebin");
    QTest::addColumn<int>("window");
    QTest::addColumn<Row>("expected");

    const QList<unsigned short> scan{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Rebin 2 sums pairs 1+2 = 3, 3+4 = 7 up to 9+10 = 19; the eleventh count has no partner and
    // is dropped.
    QTest::newRow("rebin 2, width 1, the odd count dropped") << scan << 2 << 1 << Row{3, 7, 11, 15, 19};
    QTest::newRow("width 0 smooths nothing") << scan << 2 << 0 << Row{3, 7, 11, 15, 19};
    QTest::newRow("width -3 smooths nothing") << scan << 2 << -3 << Row{3, 7, 11, 15, 19};
    // Width 4 grows to 5, the end values repeated twice.
    QTest::newRow("width 4 smooths over 5")
        << scan << 2 << 4 << Row{(3 + 3 + 3 + 7 + 11) / 5.0, (3 + 3 + 7 + 11 + 15) / 5.0, 11, (7 + 11 + 15 + 19 + 19) / 5.0,
                                 (11 + 15 + 19 + 19 + 19) / 5.0};
    // Width 3 repeats each end once: (1 + 1 + 2) / 3 = 4/3 and (10 + 11 + 11) / 3 = 32/3.
    QTest::newRow("width 3") << scan << 1 << 3
                             << Row{4 / 3.0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 32 / 3.0};
    QTest::newRow("sums above 16 bits") << QList<unsigned short>{65535, 65535, 65535, 65535} << 2 << 1
                                        << Row{131070, 131070};
    QTest::newRow("fewer counts than one bin") << QList<unsigned short>{1, 2} << 3 << 1 << Row{};
    QTest::newRow("rebin 0") << scan << 0 << 1 << Row{};
}

void tst_PeakwisePeriphery::rebinFilter()
{
    QFETCH(QList<unsigned short>, scan);
    QFETCH(int, rebin);
    QFETCH(int, window);
    QFETCH(Row, expected);

    ZScanFocus focus(nullptr);
    double sentinel = 0.0;
    double *out = &sentinel;
    // out is set to a local address first, so an empty result must visibly set it to null.
    // Otherwise the function allocates the array with new[] and the caller frees it.
    const int length = focus.ReBinFilterData(scan, rebin, window, out);
    QCOMPARE(length, int(expected.size()));
    if (expected.empty()) {
        QVERIFY(!out);
        return;
    }
    QVERIFY(out);
    const Row actual(out, out + length);
    delete[] out;
    for (std::size_t i = 0; i < expected.size(); ++i)
        QUORIN_COMPARE_NUM(actual[i], expected[i], 1e-15, 0.0);
}

void tst_PeakwisePeriphery::matchWellBottoms_data()
{
    QTest::addColumn<std::vector<int>>("positions");
    QTest::addColumn<Row>("snrs");
    QTest::addColumn<double>("snrThrCoe");
    QTest::addColumn<int>("outerHint");
    QTest::addColumn<int>("thicknessHint");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");

    // The series is 1 everywhere but 10 at positions 10, 20, ..., 90, so its
    // signal threshold is min(mean, Q3 + 2 IQR) = 1: every peak is strong
    // enough except at 95 (a 0 there).
    // Three peaks: thresholds 0, all in both lists; the strongest is outer,
    // the strongest after it inner.
    QTest::newRow("three peaks") << std::vector<int>{30, 50, 70} << Row{1, 9, 4} << 1.0 << 0 << 0 << 50 << 70;
    // Four peaks: low = min(median 5, mean 5.5) = 5, high 5.5; 1 and 4
    // below. The runner-up 30 lies before 50 above a third of it.
    QTest::newRow("four peaks, thresholds from median and mean")
        << std::vector<int>{20, 30, 50, 70} << Row{4, 6, 11, 1} << 1.0 << 0 << 0 << 30 << 50;
    // Eight peaks: b = Q3 + c IQR; with c = 1: Q1 = 3, Q3 = 8, b = 13 above
    // the median 5.5, so the high list is empty and the low list decides.
    QTest::newRow("eight peaks, interquartile threshold")
        << std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80} << Row{1, 2, 3, 5, 6, 7, 8, 9} << 1.0 << 0 << 0 << 70
        << 80;
    // A peak on the weak part of the series never joins a list.
    QTest::newRow("weak signal left out") << std::vector<int>{30, 95} << Row{1, 50} << 1.0 << 0 << 0 << 30 << 0;
    // Peaks at position 0 never become a bottom.
    QTest::newRow("peak at 0") << std::vector<int>{0, 40} << Row{9, 1} << 1.0 << 0 << 0 << 0 << 40;
    // Hints in raw bins: 400 / 10 = 40 nearest 40 for outer; inner near
    // 300 / 10 + 40 = 70.
    QTest::newRow("hints") << std::vector<int>{20, 40, 60, 80} << Row{9, 1, 1, 1} << 1.0 << 400 << 300 << 40 << 60;
}

void tst_PeakwisePeriphery::matchWellBottoms()
{
    QFETCH(std::vector<int>, positions);
    QFETCH(Row, snrs);
    QFETCH(double, snrThrCoe);
    QFETCH(int, outerHint);
    QFETCH(int, thicknessHint);
    QFETCH(int, outer);
    QFETCH(int, inner);

    Row data(100, 1.0);
    for (int p = 10; p <= 90; p += 10)
        data[std::size_t(p)] = 10.0;
    data[95] = 0.0;
    IdentifiedPeaks peaks;
    peaks.peakPositions = positions;
    peaks.peakSnrs = snrs;
    for (std::size_t i = 0; i < positions.size(); ++i)
        peaks.peakScales.push_back(int(i) + 2);

    ZScanFocus focus(nullptr);
    // Rebin 10, so a rebinned position p maps back to raw bin p x 10 + 5.
    const ZScanParam param{10, 1, snrThrCoe, 2.0, outerHint, thicknessHint};
    WellZScanOutput out;
    // Pre-set values: bottoms stay when none is found, peak positions are appended in raw bins
    // after the 1, and peak SNRs are replaced.
    out.outerBottom = -3;
    out.innerBottom = -4;
    out.peakPositions = {1};
    out.peakSnrs = {1.0, 2.0, 3.0};
    QCOMPARE(focus.MatchWellBottoms(data.data(), int(data.size()), peaks, param, out), 0);

    QCOMPARE(out.outerBottom, outer > 0 ? outer * 10 + 5 : -3);
    QCOMPARE(out.innerBottom, inner > 0 ? inner * 10 + 5 : -4);
    const auto index = [&](int position) {
        return std::size_t(std::find(positions.begin(), positions.end(), position) - positions.begin());
    };
    if (outer > 0) {
        QCOMPARE(out.outerBottomSnr, snrs[index(outer)]);
        QCOMPARE(out.outerBottomScale, int(index(outer)) + 2);
    }
    if (inner > 0) {
        QCOMPARE(out.innerBottomSnr, snrs[index(inner)]);
        QCOMPARE(out.innerBottomScale, int(index(inner)) + 2);
    }
    std::vector<int> expectedPositions{1};
    for (int p : positions)
        expectedPositions.push_back(p * 10 + 5);
    QCOMPARE(out.peakPositions, expectedPositions);
    QCOMPARE(out.peakSnrs, snrs);

    double low = -1.0;
    double high = -1.0;
    // Whatever the peak count, the low threshold must not exceed the high one.
    QCOMPARE(focus.DetermineThresValues(snrs, positions, param, low, high), 0);
    QVERIFY(low <= high);
}

void tst_PeakwisePeriphery::locateBottoms_data()
{
    QTest::addColumn<std::vector<int>>("lowPositions");
    QTest::addColumn<Row>("lowSnrs");
    QTest::addColumn<std::vector<int>>("highPositions");
    QTest::addColumn<Row>("highSnrs");
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("outer");
    // The inner bottom after `outer`, with innerHint.
    QTest::addColumn<int>("innerHint");
    QTest::addColumn<int>("inner");

    // The runner-up before the strongest is taken above one third of it.
    QTest::newRow("runner-up above one third")
        << std::vector<int>{10, 30} << Row{3.01, 9} << std::vector<int>{10, 30} << Row{3.01, 9} << 0 << 10 << 0
        << 30;
    QTest::newRow("runner-up at one third")
        << std::vector<int>{10, 30} << Row{3, 9} << std::vector<int>{10, 30} << Row{3, 9} << 0 << 30 << 0 << 0;
    QTest::newRow("runner-up after the strongest")
        << std::vector<int>{10, 30} << Row{9, 8} << std::vector<int>{10, 30} << Row{9, 8} << 0 << 10 << 0 << 30;
    // Inner: factor 2 among positions after outer.
    QTest::newRow("inner runner-up above one half")
        << std::vector<int>{10, 20, 30} << Row{9, 4.5, 8.9} << std::vector<int>{10, 20, 30} << Row{9, 4.5, 8.9} << 0
        << 10 << 0 << 20;
    QTest::newRow("inner runner-up at one half")
        << std::vector<int>{10, 20, 30} << Row{9, 4, 8} << std::vector<int>{10, 20, 30} << Row{9, 4, 8} << 0 << 10
        << 0 << 30;
    // A high list of one entry gives way to the low list.
    QTest::newRow("short high list")
        << std::vector<int>{10, 30} << Row{1, 2} << std::vector<int>{30} << Row{2} << 0 << 10 << 0 << 30;
    QTest::newRow("the high list decides")
        << std::vector<int>{10, 20, 30} << Row{50, 1, 4} << std::vector<int>{20, 30} << Row{1, 4} << 0 << 30 << 0
        << 0;
    // Hints: the nearest low-list position, the first on a tie.
    QTest::newRow("hint, tie") << std::vector<int>{10, 30, 50} << Row{1, 1, 1} << std::vector<int>{} << Row{} << 20
                               << 10 << 40 << 30;
    QTest::newRow("empty lists") << std::vector<int>{} << Row{} << std::vector<int>{} << Row{} << 0 << 0 << 0 << 0;
    QTest::newRow("empty lists, hint") << std::vector<int>{} << Row{} << std::vector<int>{} << Row{} << 5 << 0 << 5
                                       << 0;
}

void tst_PeakwisePeriphery::locateBottoms()
{
    QFETCH(std::vector<int>, lowPositions);
    QFETCH(Row, lowSnrs);
    QFETCH(std::vector<int>, highPositions);
    QFETCH(Row, highSnrs);
    QFETCH(int, hint);
    QFETCH(int, outer);
    QFETCH(int, innerHint);
    QFETCH(int, inner);

    // These helpers work without a processor, so a null one is enough.
    ZScanFocus focus(nullptr);
    QCOMPARE(focus.LocateOuterWellBottom(lowPositions, lowSnrs, highPositions, highSnrs, hint), outer);
    QCOMPARE(focus.LocateInnerWellBottom(lowPositions, lowSnrs, highPositions, highSnrs, outer, innerHint, 12345),
             inner);
}

void tst_PeakwisePeriphery::localSearch_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("outerPeak");
    QTest::addColumn<int>("outerAmplitude");
    QTest::addColumn<int>("innerPeak");
    QTest::addColumn<int>("innerAmplitude");

    // Counts: 0 everywhere, 5 at 3 and 8, 9 at 14 and 16, 4 at 29.
    QTest::newRow("first of a tie, near the start") << 4 << 15 << 3 << 5 << 14 << 9;
    QTest::newRow("window cut at the end") << 27 << 33 << 29 << 4 << 29 << 4;
    // Outer bottom 0 leaves its peak and amplitude at -7, while inner 7 finds the 5 at 3.
    QTest::newRow("bottom 0 keeps its pair") << 0 << 7 << -7 << -7 << 3 << 5;
    // A bottom past the 30-bin scan reports -1 for peak and amplitude; inner -1 leaves the pair at
    // -7.
    QTest::newRow("beyond the scan") << 36 << -1 << -1 << -1 << -7 << -7;
}

void tst_PeakwisePeriphery::localSearch()
{
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(int, outerPeak);
    QFETCH(int, outerAmplitude);
    QFETCH(int, innerPeak);
    QFETCH(int, innerAmplitude);

    QList<unsigned short> scan(30, 0);
    scan[3] = 5;
    scan[8] = 5;
    scan[14] = 9;
    scan[16] = 9;
    scan[29] = 4;
    WellZScanOutput out;
    out.outerBottom = outer;
    out.innerBottom = inner;
    out.outerBottomPeak = out.outerBottomAmplitude = out.innerBottomPeak = out.innerBottomAmplitude = -7;
    ZScanFocus focus(nullptr);
    QCOMPARE(focus.LocalSearchMaxTimeDomain(scan, 5, out), 0);
    QCOMPARE(out.outerBottomPeak, outerPeak);
    QCOMPARE(out.outerBottomAmplitude, outerAmplitude);
    QCOMPARE(out.innerBottomPeak, innerPeak);
    QCOMPARE(out.innerBottomAmplitude, innerAmplitude);
}

void tst_PeakwisePeriphery::rawFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    // Files above the size cap are made sparse, of this size.
    QTest::addColumn<qint64>("sparseSize");
    QTest::addColumn<int>("result");
    // %1 stands for the path as printed.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QList<unsigned short>>("bins");
    QTest::addColumn<int>("events");

    const QList<unsigned short> well = brightBinWell(600, 5);
    const QList<unsigned short> none;
    // The name check ignores case and looks for .pbc anywhere in the name; the well's five bright
    // bins give five events.
    QTest::newRow("capital PBC") << "well.PBC" << pbcBytes(well) << qint64(0) << 0 << QString() << well << 5;
    QTest::newRow(".pbc inside the name") << "well.pbc.bak" << pbcBytes(well) << qint64(0) << 0 << QString() << well
                                          << 5;
    // Without .pbc in the name nothing is read, nothing printed and 0 returned, even when the file
    // exists.
    QTest::newRow("no .pbc, file present") << "well.raw" << pbcBytes(well) << qint64(0) << 0 << QString() << none
                                           << -1;
    QTest::newRow("no .pbc, no file") << "absent.raw" << QByteArray() << qint64(-1) << 0 << QString() << none << -1;
    QTest::newRow("missing file") << "absent.pbc" << QByteArray() << qint64(-1) << -1
                                  << "Peakwise: Failed to open file %1\n" << none << -1;
    QTest::newRow("no marker") << "nomarker.pbc" << QByteArray("\x01\x02\x03\xFF\xEB\x00\x00\x00", 8) << qint64(0)
                               << -1
                               << "Failed to locate data starting val -21\n"
                                  "Peakwise: Failed to parse the pbc file %1\n"
                               << none << -1;
    QTest::newRow("marker at the end") << "end.pbc" << QByteArray("\x01\x02\xFF\xEB", 4) << qint64(0) << -1
                                       << "Peakwise: Failed to parse the pbc file %1\n" << none << -1;
    QTest::newRow("empty file") << "empty.pbc" << QByteArray() << qint64(0) << -1
                                << "Failed to locate data starting val -21\n"
                                   "Peakwise: Failed to parse the pbc file %1\n"
                                << none << -1;
    // The file is 1 byte over 256 MiB, and the read error reports that size with 0 bytes read.
    QTest::newRow("above 256 MiB") << "huge.pbc" << QByteArray() << qint64(256LL * 1024 * 1024 + 1) << -1
                                   << "Peakwise: Read error: read 268435457, bytes 0 of file %1\n" << none << -1;
    const QList<unsigned short> shortWell = brightBinWell(100, 2);
    QTest::newRow("fewer bins than the minimum")
        << "short.pbc" << pbcBytes(shortWell) << qint64(0) << 0
        << "Sample bins of 100 is less than minimum bins: 500\n"
           "Peakwise: failed to estimate noise level\n"
           "Peakwise: failed to detecMolecules\n"
        << shortWell << -1;
}

void tst_PeakwisePeriphery::rawFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(qint64, sparseSize);
    QFETCH(int, result);
    QFETCH(QString, output);
    QFETCH(QList<unsigned short>, bins);
    QFETCH(int, events);
    useConfig(m_baseConfig);

    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("raw"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(fileName);
    // Removed first so rows without a file really have none from an earlier run.
    QFile::remove(path);
    if (sparseSize >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        // resize past the written bytes makes a large file without writing its contents.
        if (sparseSize > 0)
            QVERIFY(file.resize(sparseSize));
    }

    Peakwise processor;
    AnalysisParams params = scanParams(40);
    processor.params = &params;
    // -1 stands for "no detection ran"; the rows expect it kept exactly when the file was never
    // processed.
    processor.legacyStats.eventCount = -1;
    QList<unsigned short> outBins{9, 9};
    QList<double> levels{1.0};
    QList<int> positions{4};
    // The three reserved outputs must come back untouched in every row.
    double reserved1 = -7.0;
    double reserved2 = -8.0;
    double reserved3 = -9.0;
    double deThreshold = -1.0;
    double dePhotons = -1.0;
    TestSupport::StreamCapture capture(stdout);
    QCOMPARE(processor.processBrantixRawFile(path, outBins, reserved1, levels, deThreshold, reserved2, dePhotons,
                                             positions, reserved3),
             result);
    const QString printed = QString::fromLocal8Bit(capture.finish());
    const QString printedPath = QString::fromLocal8Bit(QFile::encodeName(path));
    // The path is printed in local 8-bit form, so the expected text uses the same encoding.
    QCOMPARE(printed, output.contains(QLatin1String("%1")) ? output.arg(printedPath) : output);

    QCOMPARE(reserved1, -7.0);
    QCOMPARE(reserved2, -8.0);
    QCOMPARE(reserved3, -9.0);
    QVERIFY(!processor.fastNoise);
    QCOMPARE(processor.legacyStats.eventCount, events);
    if (result != 0) {
        QCOMPARE(outBins, (QList<unsigned short>{9, 9}));
        QCOMPARE(levels, QList<double>{1.0});
        QCOMPARE(positions, QList<int>{4});
        return;
    }
    QCOMPARE(outBins, bins);
    // On success the levels and positions lists are emptied, whatever they held before.
    QVERIFY(levels.isEmpty());
    QVERIFY(positions.isEmpty());
    // Detection ran exactly when events were counted.
    QCOMPARE(deThreshold != -1.0, events >= 0);
    QCOMPARE(dePhotons != -1.0, events >= 0);
}

void tst_PeakwisePeriphery::calibratorWithoutLog_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<int>("thirdGroupSize");
    QTest::addColumn<int>("result");

    // Group sizes 2, 2, 1 and 2: one replicate in group 3 is too few and gives -2.
    QTest::newRow("sizes 2, 2, 1, 2") << true << true << 1 << -2;
    QTest::newRow("no configuration") << false << true << 2 << -1;
    QTest::newRow("processor not initialised") << true << false << 2 << -1;
}

void tst_PeakwisePeriphery::calibratorWithoutLog()
{
    QFETCH(bool, configured);
    QFETCH(bool, initialised);
    QFETCH(int, thirdGroupSize);
    QFETCH(int, result);
    QVERIFY(!AlgLogger::GetAlgLogger());
    // No log, and either no configuration or no params: each case must be refused before any well
    // is processed.
    useConfig(configured ? m_baseConfig : QString());

    Peakwise processor;
    AnalysisParams params = scanParams(40);
    if (initialised)
        processor.params = &params;
    processor.legacyStats.eventCount = -5;
    ASSISTAlgs check(&processor);
    const QList<QList<unsigned short>> third = thirdGroupSize == 1 ? calibratorGroup({110}) : calibratorGroup({110, 110});
    double background = -1.0;
    double slope = -1.0;
    double lod = -1.0;
    double precision = -1.0;
    bool backgroundPass = true;
    bool slopePass = true;
    bool lodPass = true;
    bool precisionPass = true;
    TestSupport::StreamCapture out(stdout);
    TestSupport::StreamCapture errors(stderr);
    QCOMPARE(check.analyzeCalibratorPlateData(calibratorGroup({10, 10}), calibratorGroup({20, 20}), third,
                                              calibratorGroup({1010, 1010}), 0, 1, 10, 100, background,
                                              backgroundPass, slope, slopePass, lod, lodPass, precision,
                                              precisionPass),
             result);
    QCOMPARE(out.finish(), QByteArray());
    QCOMPARE(errors.finish(), QByteArray());
    // Even a refused check writes zeros to every figure and false to every pass flag, and prints
    // nothing.
    QCOMPARE(background, 0.0);
    QCOMPARE(slope, 0.0);
    QCOMPARE(lod, 0.0);
    QCOMPARE(precision, 0.0);
    QVERIFY(!backgroundPass && !slopePass && !lodPass && !precisionPass);
    // No well was processed.
    QCOMPARE(processor.legacyStats.eventCount, -5);
}

void tst_PeakwisePeriphery::earlyTerminationFailsWithoutLog()
{
    QVERIFY(!AlgLogger::GetAlgLogger());
    // A 250,000-bin minimum against a 200,000-bin well makes the noise estimate fail.
    const QString config = writeConfig(QStringLiteral("et-minimum-bins-nolog"),
                                       QJsonObject{{"Analysis Parameters", QJsonObject{{"MinimumNumBins", 250000}}}});
    QVERIFY(!config.isEmpty());
    useConfig(config);
    Peakwise processor;
    AnalysisParams params = scanParams();
    processor.params = &params;
    QList<double> deHistory;
    QList<double> timeHistory;
    TestSupport::StreamCapture out(stdout);
    TestSupport::StreamCapture errors(stderr);
    QVERIFY(!processor.TerminateScanDataEarly(brightBinWell(200000, 100), deHistory, timeHistory));
    // Without a log the failure lines go to stderr, and the minimum-bins line to stdout.
    QCOMPARE(errors.finish(), QByteArray("Error: Failed to estimate noise level\n"
                                         "Error: TerminateScanDataEarly failed to processTavenRawBins\n"));
    QCOMPARE(out.finish(), QByteArray("Sample bins of 200000 is less than minimum bins: 250000\n"));
    // A failed evaluation leaves both histories empty.
    QVERIFY(deHistory.isEmpty());
    QVERIFY(timeHistory.isEmpty());
    QVERIFY(!processor.fastNoise);
}

void tst_PeakwisePeriphery::zScanLogLines_data()
{
    QTest::addColumn<QJsonObject>("zscan");
    QTest::addColumn<int>("analysisBinTime");
    QTest::addColumn<int>("binTime");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("lines");

    const QString info = QStringLiteral(
        "[Info] Sample length: %1, ZS parameters: rebin %2, filter ws %3, Sig strength threshold coe %4, "
        "SNR threshold coe %5, ZScale[0] %6 ZScale[end] %7 slen %8, well outer bottom hint %9, COP thickness hint %10");
    const QString fewer = QStringLiteral("[Warning] Not enough samples based on parameter setting: %1 or change rebinning %2");

    // 200 raw bins at rebin 50 give 4 bins, so the info line is followed by the not-enough-samples
    // warning and -2.
    QTest::newRow("4 x factor")
        << QJsonObject() << 10 << 10 << 200 << -2
        << QStringList{info.arg(200).arg(50).arg(1).arg(2).arg(1).arg(1).arg(15).arg(8).arg(0).arg(0),
                       fewer.arg(200).arg(50)};
    // 250 raw bins give 5 bins, enough to run the chain on a flat scan; no peak is found, so -1 is
    // returned and the bottoms stay at 11 to 14 as logged.
    QTest::newRow("5 x factor")
        << QJsonObject() << 10 << 10 << 250 << -1
        << QStringList{info.arg(250).arg(50).arg(1).arg(2).arg(1).arg(1).arg(15).arg(8).arg(0).arg(0),
                       QStringLiteral("[Info]  ReBinFilterData done ok."),
                       QStringLiteral("[Info] ForwardCWT1D parameters: dlen 5 dt 1 slen 8"),
                       QStringLiteral("[Info]  ForwardCTW1D done ok."),
                       QStringLiteral("[Info]  FindLocalMaxima done ok."),
                       QStringLiteral("[Info]  ChainLocaMax2Ridges done with ridges 1"),
                       QStringLiteral("[Critical]  IdentifyPeaks failed to identify any peaks."),
                       QStringLiteral("[Info]  IdentifyPeaks done with peaks 0"),
                       QStringLiteral("[Info]  MatchWellBottoms done with ob 11 ib 12"),
                       QStringLiteral("[Info]  Finished with LocalSearchMaxTimeDomain done with ob 13 ib 14")};
    QTest::newRow("bin time 600 raises the factor to 1")
        << QJsonObject() << 600 << 600 << 4 << -2
        << QStringList{QStringLiteral("[Warning] APD Bin time : 600, is set larger than 500us for accurate z-scan."),
                       info.arg(4).arg(1).arg(1).arg(2).arg(1).arg(1).arg(15).arg(8).arg(0).arg(0), fewer.arg(4).arg(1)};
    QTest::newRow("bin times differ")
        << QJsonObject() << 40 << 10 << 10 << -2
        << QStringList{QStringLiteral("[Warning] alg config's APD Bin time: 40, is not equal to sever side bin time."),
                       info.arg(10).arg(50).arg(1).arg(2).arg(1).arg(1).arg(15).arg(8).arg(0).arg(0), fewer.arg(10).arg(50)};
    // Width 0 and SNR coefficient -0.5 are both logged as 1. Three scales give slen 3 and the
    // outer hint 3, while the thickness hint of 4 is logged as 0.
    QTest::newRow("filter width 0, negative SNR coefficient, hints")
        << QJsonObject{{"ZScanFilterWS", 0}, {"SNRThrCoe", -0.5}, {"SigStrThr", 1.25}, {"OuterBottomHint", 3},
                       {"BottomThicknessHint", 4}, {"ZScanScals", QJsonArray{2.5, 4, 6.5}}, {"ZScanReBinNum", 1}}
        << 10 << 10 << 4 << -2
        << QStringList{info.arg(4).arg(1).arg(1).arg(1.25).arg(1).arg(2.5).arg(6.5).arg(3).arg(3).arg(0),
                       fewer.arg(4).arg(1)};
    // An empty scale list is logged with scales 1 to 15 and slen 8, signal coefficient -1 as 2 and
    // hint -1 as 0.
    QTest::newRow("negative signal coefficient and hints, no scales")
        << QJsonObject{{"ZScanFilterWS", 4}, {"SNRThrCoe", 0.75}, {"SigStrThr", -1}, {"OuterBottomHint", -1},
                       {"ZScanScals", QJsonArray()}, {"ZScanReBinNum", 10}}
        << 10 << 10 << 20 << -2
        << QStringList{info.arg(20).arg(10).arg(4).arg(2).arg(0.75).arg(1).arg(15).arg(8).arg(0).arg(0),
                       fewer.arg(20).arg(10)};
    QTest::newRow("bin time 0")
        << QJsonObject() << 10 << 0 << 10000 << -2
        << QStringList{QStringLiteral("[Warning] detectWellBottoms: invalid z-scan bin time 0")};
}

void tst_PeakwisePeriphery::zScanLogLines()
{
    QFETCH(QJsonObject, zscan);
    QFETCH(int, analysisBinTime);
    QFETCH(int, binTime);
    QFETCH(int, length);
    QFETCH(int, result);
    QFETCH(QStringList, lines);
    ensureLogger();
    // One config file per row, named from the data tag.
    const QString config = writeConfig(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'),
                                       QJsonObject{{"ZScan Parameters", zscan}});
    QVERIFY(!config.isEmpty());
    useConfig(config);

    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = analysisBinTime;
    processor.params = &params;
    ZScanFocus focus(&processor);
    // A flat scan has no peaks.
    const QList<unsigned short> scan(length, 3);
    WellZScanOutput out;
    out.outerBottom = 11;
    out.innerBottom = 12;
    out.outerBottomPeak = 13;
    out.innerBottomPeak = 14;
    const qint64 mark = logMark();
    TestSupport::StreamCapture errors(stderr);
    QCOMPARE(focus.detectWellBottoms(scan, binTime, out), result);
    const QByteArray errorText = errors.finish();
    QCOMPARE(errorText, result == -1 ? QByteArray("Error: Failed to identify peaks\n") : QByteArray());

    QStringList logged;
    for (const QString &line : logSince(mark).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        logged.append(line.mid(line.indexOf(QLatin1String(": [")) + 2));
    QVERIFY2(logged == lines, qPrintable(logged.join(QLatin1Char('\n'))));
    QCOMPARE(out.outerBottom, 11);
    QCOMPARE(out.innerBottomPeak, 14);
}

void tst_PeakwisePeriphery::zScanRetrial_data()
{
    QTest::addColumn<int>("excess");
    QTest::addColumn<int>("result");

    // By these rows, an inner peak exactly SD above the outer gives 0, while one count more gives
    // -20 and logs the retrial line.
    QTest::newRow("inner = outer + SD") << 0 << 0;
    QTest::newRow("inner = outer + SD + 1") << 1 << -20;
}

void tst_PeakwisePeriphery::zScanRetrial()
{
    QFETCH(int, excess);
    QFETCH(int, result);
    ensureLogger();
    useConfig(m_baseConfig);
    Peakwise processor;
    AnalysisParams params;
    params.AnalysisBinTime = 10;
    processor.params = &params;
    ZScanFocus focus(&processor);

    QList<unsigned short> scan;
    int outerAmplitude = 0;
    int stdev = 0;
    // The retrial scan's SD is exact, so the inner amplitude lands exactly at or past outer + SD,
    // with nothing left to noise.
    QVERIFY(retrialScan(excess, scan, outerAmplitude, stdev));
    const int innerAmplitude = outerAmplitude + stdev + excess;

    WellZScanOutput out;
    const qint64 mark = logMark();
    QCOMPARE(focus.detectWellBottoms(scan, 10, out), result);
    QCOMPARE(out.outerBottom, kOuterRaw);
    QCOMPARE(out.innerBottom, kInnerRaw);
    QCOMPARE(out.outerBottomPeak, kOuterRaw);
    QCOMPARE(out.innerBottomPeak, kInnerRaw);
    QCOMPARE(out.outerBottomAmplitude, outerAmplitude);
    QCOMPARE(out.innerBottomAmplitude, innerAmplitude);
    const QString line = QStringLiteral("[Info] retrial return with in_amp %1, out_amp %2 stdev %3\n")
                             .arg(innerAmplitude)
                             .arg(outerAmplitude)
                             .arg(stdev);
    const QString text = logSince(mark);
    // The retrial line must appear exactly when the call returns -20.
    QVERIFY2(text.contains(line) == (result == -20), qPrintable(text));
}

void tst_PeakwisePeriphery::calibratorFigures_data()
{
    QTest::addColumn<QJsonObject>("spec");
    QTest::addColumn<bool>("backgroundPass");
    QTest::addColumn<bool>("slopePass");
    QTest::addColumn<bool>("lodPass");
    QTest::addColumn<bool>("precisionPass");

    // The plate: blanks 8, 10, 12 (mean 10, SD 2); 20, 20; 99, 110, 121
    // (mean 110, CV sqrt(242/3)/110 = 8.165 %); 1010, 1010; at 0, 1, 10 and
    // 100 fM: DE = 10 c + 10, so the slope is 10 and the LOD 2 x 2 / 10 = 0.4.
    const auto spec = [](double background, double slope, double lod, double precision) {
        return QJsonObject{{"Background(DE)", background}, {"Slope(DE/fM)", slope}, {"LOD(fM)", lod},
                           {"Precision(CV)", precision}};
    };
    // By the rows: background passes when the limit exceeds 10 and slope when 10 exceeds the
    // limit. LOD passes when the limit exceeds 0.4 and CV when the limit exceeds 8.165. A limit
    // equal to the figure fails.
    QTest::newRow("all pass") << spec(12, 9.5, 0.5, 8.2) << true << true << true << true;
    QTest::newRow("background equal to the limit") << spec(10, 9.5, 0.5, 8.2) << false << true << true << true;
    QTest::newRow("slope at the limit") << spec(12, 10.0, 0.5, 8.2) << true << false << true << true;
    QTest::newRow("LOD above the limit") << spec(12, 9.5, 0.39, 8.2) << true << true << false << true;
    QTest::newRow("CV above the limit") << spec(12, 9.5, 0.5, 8.1) << true << true << true << false;
    // With every limit at 0 only the slope passes, since 10 > 0 while 0 is not above 10, 0.4 or
    // 8.165.
    QTest::newRow("missing keys read as 0") << QJsonObject() << false << true << false << false;
}

void tst_PeakwisePeriphery::calibratorFigures()
{
    QFETCH(QJsonObject, spec);
    QFETCH(bool, backgroundPass);
    QFETCH(bool, slopePass);
    QFETCH(bool, lodPass);
    QFETCH(bool, precisionPass);
    ensureLogger();
    QJsonObject root = loadJson(QStringLiteral("periphery_base.json"));
    // The spec is inserted whole, replacing any Calibrator Plate Spec in the base.
    root.insert("DEZEVE Parameters", QJsonObject{{"Calibrator Plate Spec", spec}});
    const QString config = writeRoot(QStringLiteral("calibrator ") + QString::fromLatin1(QTest::currentDataTag()), root);
    QVERIFY(!config.isEmpty());
    useConfig(config);

    Peakwise processor;
    AnalysisParams params = scanParams(40);
    processor.params = &params;
    ASSISTAlgs check(&processor);
    double background = 0.0;
    double slope = 0.0;
    double lod = 0.0;
    double precision = 0.0;
    bool passes[4] = {};
    // Each one-second well's DE is its bright-bin count, so the groups give exactly the values
    // traced in expectedCalibratorFigures.
    QCOMPARE(check.analyzeCalibratorPlateData(calibratorGroup({8, 10, 12}), calibratorGroup({20, 20}),
                                              calibratorGroup({99, 110, 121}), calibratorGroup({1010, 1010}), 0, 1,
                                              10, 100, background, passes[0], slope, passes[1], lod, passes[2],
                                              precision, passes[3]),
             0);
    QCOMPARE(background, 10.0);
    QUORIN_COMPARE_NUM(precision, 8.165, 0.0, 5e-4);
    QUORIN_COMPARE_NUM(precision, std::sqrt(242.0 / 3.0) * 100.0 / (110.0 + 1e-7), 1e-12, 0.0);
    QUORIN_COMPARE_NUM(slope, 10.0, 0.0, 1e-6);
    QUORIN_COMPARE_NUM(lod, 0.4, 0.0, 1e-6);
    QCOMPARE(passes[0], backgroundPass);
    QCOMPARE(passes[1], slopePass);
    QCOMPARE(passes[2], lodPass);
    QCOMPARE(passes[3], precisionPass);
}

void tst_PeakwisePeriphery::calibratorFailures_data()
{
    // Bright-bin counts per well; -1 is a well of 100 bins, which the legacy
    // processing refuses (-2, fewer than 500 bins).
    QTest::addColumn<std::vector<std::vector<int>>>("groups");
    QTest::addColumn<int>("result");
    // Figures computed: 0 background only, 1 background and precision, 2 all.
    QTest::addColumn<int>("computed");

    // The refused well counts as DE 0 in the expected figures. A failure in group 3's last well
    // gives -2 with background and precision computed, and slope and LOD left at 0.
    QTest::newRow("group 3's last well fails")
        << std::vector<std::vector<int>>{{8, 10, 12}, {20, 20}, {99, 110, -1}, {1010, 1010}} << -2 << 1;
    // A refused first well in group 3 does not stop the group, so all four figures are computed
    // and 0 is returned.
    QTest::newRow("group 3's first well fails, the group goes on")
        << std::vector<std::vector<int>>{{8, 10, 12}, {20, 20}, {-1, 110, 121}, {1010, 1010}} << 0 << 2;
    QTest::newRow("group 1's last well fails")
        << std::vector<std::vector<int>>{{8, 10, -1}, {20, 20}, {99, 110, 121}, {1010, 1010}} << -2 << 0;
    QTest::newRow("group 4's last well fails")
        << std::vector<std::vector<int>>{{8, 10, 12}, {20, 20}, {99, 110, 121}, {1010, -1}} << -2 << 1;
}

void tst_PeakwisePeriphery::calibratorFailures()
{
    QFETCH(std::vector<std::vector<int>>, groups);
    QFETCH(int, result);
    QFETCH(int, computed);
    ensureLogger();
    useConfig(m_baseConfig);

    std::vector<QList<QList<unsigned short>>> wells;
    std::vector<Row> de;
    for (const std::vector<int> &group : groups) {
        QList<QList<unsigned short>> groupWells;
        Row values;
        for (int bright : group) {
            groupWells.append(calibratorGroup({bright}).front());
            // A refused well enters the expected figures as 0, the DE the check uses for it.
            values.push_back(bright < 0 ? 0.0 : bright);
        }
        wells.push_back(groupWells);
        de.push_back(values);
    }
    const Row concentrations{0, 1, 10, 100};
    const CalibratorFigures expected = expectedCalibratorFigures(de, concentrations);

    Peakwise processor;
    AnalysisParams params = scanParams(40);
    processor.params = &params;
    ASSISTAlgs check(&processor);
    double background = -1.0;
    double slope = -1.0;
    double lod = -1.0;
    double precision = -1.0;
    bool passes[4] = {true, true, true, true};
    TestSupport::StreamCapture out(stdout);
    QCOMPARE(check.analyzeCalibratorPlateData(wells[0], wells[1], wells[2], wells[3], 0, 1, 10, 100, background,
                                              passes[0], slope, passes[1], lod, passes[2], precision, passes[3]),
             result);
    // Each refused well prints the minimum-bins line.
    QCOMPARE(out.finish(), QByteArray("Sample bins of 100 is less than minimum bins: 500\n"));
    QUORIN_COMPARE_NUM(background, expected.background, 1e-12, 0.0);
    // The limits here are the base configuration's: background 12, precision 10, slope 5 and LOD
    // 1.
    QCOMPARE(passes[0], 12.0 > expected.background);
    if (computed >= 1) {
        QUORIN_COMPARE_NUM(precision, expected.precision, 1e-12, 0.0);
        QCOMPARE(passes[3], 10.0 > expected.precision);
    } else {
        QCOMPARE(precision, 0.0);
        QVERIFY(!passes[3]);
    }
    if (computed >= 2) {
        QUORIN_COMPARE_NUM(slope, expected.slope, 1e-12, 0.0);
        QUORIN_COMPARE_NUM(lod, expected.lod, 1e-12, 0.0);
        QCOMPARE(passes[1], expected.slope > 5.0);
        QCOMPARE(passes[2], 1.0 > expected.lod);
    } else {
        QCOMPARE(slope, 0.0);
        QCOMPARE(lod, 0.0);
        QVERIFY(!passes[1]);
        QVERIFY(!passes[2]);
    }
}

void tst_PeakwisePeriphery::calibratorLogLines_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("line");

    // The short group 3 row logs one Fatal line and returns -2.
    QTest::newRow("sizes 2, 2, 1, 2")
        << true << -2
        << "[Fatal] analyzeCalibratorPlateData: Some calibrators do not have enough replicates 2, 2, 1, 2";
    QTest::newRow("no configuration")
        << false << -1
        << "[Critical] analyzeCalibratorPlateData: no algorithm configuration or initialized processor, the plate "
           "is not checked";
}

void tst_PeakwisePeriphery::calibratorLogLines()
{
    QFETCH(bool, configured);
    QFETCH(int, result);
    QFETCH(QString, line);
    ensureLogger();
    useConfig(configured ? m_baseConfig : QString());

    Peakwise processor;
    AnalysisParams params = scanParams(40);
    processor.params = &params;
    ASSISTAlgs check(&processor);
    double figures[4] = {-1, -1, -1, -1};
    bool passes[4] = {true, true, true, true};
    const qint64 mark = logMark();
    QCOMPARE(check.analyzeCalibratorPlateData(calibratorGroup({10, 10}), calibratorGroup({20, 20}),
                                              configured ? calibratorGroup({110}) : calibratorGroup({110, 110}),
                                              calibratorGroup({1010, 1010}), 0, 1, 10, 100, figures[0], passes[0],
                                              figures[1], passes[1], figures[2], passes[2], figures[3], passes[3]),
             result);
    const QStringList lines = logSince(mark).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one line is logged, and every figure and pass flag is reset.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().endsWith(QLatin1String(": ") + line), qPrintable(lines.front()));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(figures[i], 0.0);
        QVERIFY(!passes[i]);
    }
}

void tst_PeakwisePeriphery::earlyTerminationGate()
{
    ensureLogger();
    useConfig(m_baseConfig);
    Peakwise processor;
    AnalysisParams params = scanParams();
    processor.params = &params;
    processor.fastNoise = true;
    QList<double> deHistory{5.0};
    QList<double> timeHistory{2.0};
    const qint64 mark = logMark();
    // 2.5 s of counts: 0.5 s more than the last evaluation.
    QVERIFY(!processor.TerminateScanDataEarly(brightBinWell(250000, 100), deHistory, timeHistory));
    QCOMPARE(deHistory, QList<double>{5.0});
    QCOMPARE(timeHistory, QList<double>{2.0});
    QVERIFY(!processor.fastNoise);
    QCOMPARE(logSince(mark), QString());

    // A whole second more evaluates.
    QVERIFY(!processor.TerminateScanDataEarly(brightBinWell(300000, 300), deHistory, timeHistory));
    QCOMPARE(deHistory, (QList<double>{5.0, 100.0}));
    QCOMPARE(timeHistory, (QList<double>{2.0, 3.0}));
    QVERIFY(!processor.fastNoise);
    QVERIFY(logSince(mark).contains(QLatin1String("[Warning] TerminateScanDataEarly: is using old Brantix "
                                                  "extraction like.\n")));
}

void tst_PeakwisePeriphery::earlyTerminationCountStop_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("countLimit");
    QTest::addColumn<bool>("stop");

    // 200 events; the trend test is off.
    QTest::newRow("3.9 s, 200 > 100") << 390000 << 100 << false;
    QTest::newRow("4.0 s, 200 > 100") << 400000 << 100 << true;
    QTest::newRow("4.0 s, 200 not > 200") << 400000 << 200 << false;
    QTest::newRow("4.0 s, 200 > 199") << 400000 << 199 << true;
}

void tst_PeakwisePeriphery::earlyTerminationCountStop()
{
    QFETCH(int, length);
    QFETCH(int, countLimit);
    QFETCH(bool, stop);
    ensureLogger();
    const QString config =
        writeConfig(QStringLiteral("et-count-%1").arg(countLimit), etSettings(countLimit, 0, 3, -1.0));
    QVERIFY(!config.isEmpty());
    useConfig(config);
    Peakwise processor;
    AnalysisParams params = scanParams();
    processor.params = &params;
    QList<double> deHistory;
    QList<double> timeHistory;
    QCOMPARE(processor.TerminateScanDataEarly(brightBinWell(length, 200), deHistory, timeHistory), stop);
    QCOMPARE(processor.legacyStats.eventCount, 200);
    QCOMPARE(timeHistory, QList<double>{length / 100000.0});
    QCOMPARE(deHistory.size(), 1);
    // DE is events per second: 200 x 100,000 / length.
    QUORIN_COMPARE_NUM(deHistory.front(), 200 * 100000.0 / length, 1e-12, 0.0);
    QVERIFY(!processor.fastNoise);
}

void tst_PeakwisePeriphery::earlyTerminationTrend_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<int>("minimumEvents");
    // Earlier DE values relative to this evaluation's DE of 100, at 1 s
    // steps up to 2 s; the evaluation adds 100 at 3 s.
    QTest::addColumn<Row>("earlier");
    QTest::addColumn<bool>("stop");
    // Whether the trend figures are stored.
    QTest::addColumn<bool>("stored");

    QTest::newRow("k 5 of four entries, threshold 1.5") << 5 << 1.5 << 0 << Row{100, 100, 100} << true << true;
    QTest::newRow("k 5 of four entries, threshold 0.5") << 5 << 0.5 << 0 << Row{100, 100, 100} << false << true;
    QTest::newRow("rising DE") << 3 << 1e11 << 0 << Row{96, 98} << false << true;
    QTest::newRow("slope -2 after -4") << 3 << 1e11 << 0 << Row{106, 102} << false << true;
    // For earlier values 106 and 104 and the new 100, the slopes are about -2 then -4. The change
    // is 2 / 102, about 0.0196, and the CV about 0.0296. Threshold 0.025 lies between them and the
    // row expects a stop; 0.01 lies below both and it does not.
    QTest::newRow("slope -4 after -2, change below") << 3 << 0.025 << 0 << Row{106, 104} << true << true;
    QTest::newRow("slope -4 after -2, both above") << 3 << 0.01 << 0 << Row{106, 104} << false << true;
    QTest::newRow("level, CV below") << 3 << 0.001 << 0 << Row{100, 100} << true << true;
    // 300 events against a minimum of 301: no trend figures are stored and there is no stop.
    QTest::newRow("fewer events than the minimum") << 3 << 1e11 << 301 << Row{100, 100} << false << false;
    QTest::newRow("events at the minimum") << 3 << 1e11 << 300 << Row{100, 100} << true << true;
    QTest::newRow("negative threshold") << 3 << -0.5 << 0 << Row{100, 100} << false << false;
    QTest::newRow("k 2") << 2 << 0.5 << 0 << Row{100, 100} << false << true;
}

void tst_PeakwisePeriphery::earlyTerminationTrend()
{
    QFETCH(int, points);
    QFETCH(double, threshold);
    QFETCH(int, minimumEvents);
    QFETCH(Row, earlier);
    QFETCH(bool, stop);
    QFETCH(bool, stored);
    ensureLogger();
    const QString config = writeConfig(QStringLiteral("et-trend"), etSettings(100000, minimumEvents, points, threshold));
    QVERIFY(!config.isEmpty());
    useConfig(config);
    Peakwise processor;
    AnalysisParams params = scanParams();
    processor.params = &params;
    // Pre-set values show whether this evaluation stores new trend figures.
    processor.legacyStats.deSlopeChange = -3.0;
    processor.legacyStats.deCV = -4.0;

    // 300 events in 3 s: DE 100 per second.
    QList<double> deHistory;
    QList<double> timeHistory;
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        deHistory.append(earlier[i]);
        // Earlier entries sit one second apart ending at 2.0 s: two entries get 1.0 and 2.0.
        timeHistory.append(2.0 - double(earlier.size() - 1 - i));
    }
    QCOMPARE(processor.TerminateScanDataEarly(brightBinWell(300000, 300), deHistory, timeHistory), stop);
    QVERIFY(!processor.fastNoise);
    QCOMPARE(processor.legacyStats.eventCount, 300);
    QCOMPARE(deHistory.size(), qsizetype(earlier.size() + 1));
    QCOMPARE(deHistory.last(), 100.0);
    QCOMPARE(timeHistory.last(), 3.0);
    if (!stored) {
        QCOMPARE(processor.legacyStats.deSlopeChange, -3.0);
        QCOMPARE(processor.legacyStats.deCV, -4.0);
        return;
    }

    const int n = int(deHistory.size());
    // When the point count is below 3 or exceeds the history, the stored figures are 1e10 and 1.0.
    // With points 5 and four entries the CV of 1.0 is below threshold 1.5, so that row stops.
    if (points < 3 || points > n) {
        QCOMPARE(processor.legacyStats.deSlopeChange, 1e10);
        QCOMPARE(processor.legacyStats.deCV, 1.0);
        return;
    }
    // k = 3: two-point slopes 1 s apart, (b - a) / 2 / (1/2 + 1e-7).
    const auto slope = [](double a, double b) { return (b - a) / 2.0 / (0.5 + 1e-7); };
    const double y0 = deHistory.at(n - 3);
    const double y1 = deHistory.at(n - 2);
    const double y2 = deHistory.at(n - 1);
    const double change = std::fabs(slope(y1, y2) - slope(y0, y1)) / ((y1 + y2) / 2.0 + 1e-7);
    const double mean = (y0 + y1 + y2) / 3.0;
    const double cv =
        std::sqrt(((y0 - mean) * (y0 - mean) + (y1 - mean) * (y1 - mean) + (y2 - mean) * (y2 - mean)) / 2.0)
        / (mean + 1e-7);
    QUORIN_COMPARE_NUM(processor.legacyStats.deSlopeChange, change, 1e-12, 1e-15);
    QUORIN_COMPARE_NUM(processor.legacyStats.deCV, cv, 1e-12, 1e-15);
}

void tst_PeakwisePeriphery::earlyTerminationFailure()
{
    ensureLogger();
    const QString config = writeConfig(QStringLiteral("et-minimum-bins"),
                                       QJsonObject{{"Analysis Parameters", QJsonObject{{"MinimumNumBins", 250000}}}});
    QVERIFY(!config.isEmpty());
    useConfig(config);
    Peakwise processor;
    AnalysisParams params = scanParams();
    processor.params = &params;
    QList<double> deHistory{1.0};
    QList<double> timeHistory{1.0};
    const qint64 mark = logMark();
    TestSupport::StreamCapture errors(stderr);
    TestSupport::StreamCapture out(stdout);
    QVERIFY(!processor.TerminateScanDataEarly(brightBinWell(200000, 100), deHistory, timeHistory));
    out.finish();
    // With a log the failure goes to the log as a Fatal line and nothing reaches stderr.
    QCOMPARE(errors.finish(), QByteArray());
    QCOMPARE(deHistory, QList<double>{1.0});
    QCOMPARE(timeHistory, QList<double>{1.0});
    QVERIFY(!processor.fastNoise);
    const QString text = logSince(mark);
    QVERIFY2(text.contains(QLatin1String("[Fatal] TerminateScanDataEarly failed to processTavenRawBins\n")),
             qPrintable(text));
}

void tst_PeakwisePeriphery::earlyTerminationReplay_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("usedBins");
    QTest::addColumn<double>("seconds");
    // Bin counts of the evaluations, in order.
    QTest::addColumn<QList<int>>("evaluations");

    const QJsonObject noStop = etSettings(100000, 0, 3, -1.0);
    // Evaluations fall at 2 s and then every whole second. 3.5 s is evaluated at 200,000 and
    // 300,000 bins, and replay reports 300,000 bins used and 3.0 s.
    QTest::newRow("3.5 s, legacy") << noStop << false << 350000 << false << 300000 << 3.0
                                   << QList<int>{200000, 300000};
    QTest::newRow("3.5 s, switch on") << merged(scanPipelineSettings(), noStop) << true << 350000 << false << 300000
                                      << 3.0 << QList<int>{200000, 300000};
    // Below 2 s nothing is evaluated, and the whole 150,000 bins and 1.5 s are reported.
    QTest::newRow("1.5 s, not replayed") << noStop << false << 150000 << false << 150000 << 1.5 << QList<int>{};
    QTest::newRow("2 s, one evaluation") << noStop << false << 200000 << false << 200000 << 2.0
                                         << QList<int>{200000};
    const QJsonObject longMinimum =
        merged(noStop, QJsonObject{{"Analysis Parameters", QJsonObject{{"MinimumNumBins", 250000}}}});
    // The single evaluation at 200,000 bins is refused by the 250,000-bin minimum, so 200,000 bins
    // and 0.0 s are reported.
    QTest::newRow("the only evaluation fails") << longMinimum << false << 250000 << false << 200000 << 0.0
                                               << QList<int>{200000};
    QTest::newRow("the first evaluation fails") << longMinimum << false << 350000 << false << 300000 << 3.0
                                                << QList<int>{200000, 300000};
    // 1200 bright bins in 6 s give 200 per second. The count exceeds 100 already at 2 s, but the
    // stop comes at the 4 s evaluation.
    QTest::newRow("count stop at 4 s") << etSettings(100, 0, 3, -1.0) << false << 600000 << true << 400000 << 4.0
                                       << QList<int>{200000, 300000, 400000};
    // DE stays at 200 per second, so with three points the CV is 0 and the third evaluation, at 4
    // s, stops.
    QTest::newRow("level DE stops at the third evaluation")
        << etSettings(100000, 0, 3, 0.01) << false << 600000 << true << 400000 << 4.0
        << QList<int>{200000, 300000, 400000};
}

void tst_PeakwisePeriphery::earlyTerminationReplay()
{
    QFETCH(QJsonObject, settings);
    QFETCH(bool, switchOn);
    QFETCH(int, length);
    QFETCH(bool, stop);
    QFETCH(int, usedBins);
    QFETCH(double, seconds);
    QFETCH(QList<int>, evaluations);
    ensureLogger();
    const QString config = writeConfig(QStringLiteral("et-replay"), settings);
    QVERIFY(!config.isEmpty());
    useConfig(config);
    Peakwise processor;
    AnalysisParams params = scanParams();
    processor.params = &params;
    // The detection switch is set directly on the processor, independent of the configuration.
    processor.nivoSignalDetection = switchOn;

    QList<unsigned short> bins;
    if (switchOn) {
        TestSupport::SyntheticWellSpec spec;
        spec.seed = 11;
        spec.seconds = length / 100000.0;
        spec.lambda = 0.5;
        spec.eventsPerSecond = 300.0;
        bins = TestSupport::makeSyntheticWell(spec).bins;
        QCOMPARE(int(bins.size()), length);
    } else {
        // length / 500 bright bins give 200 per second at 10-us bins.
        bins = brightBinWell(length, length / 500);
    }

    int used = -1;
    double replayed = -1.0;
    const qint64 mark = logMark();
    TestSupport::StreamCapture out(stdout);
    TestSupport::StreamCapture errors(stderr);
    QCOMPARE(processor.SimulateEarlyTerminationOfWellScan(bins, used, replayed), stop);
    out.finish();
    errors.finish();
    QCOMPARE(used, usedBins);
    QCOMPARE(replayed, seconds);
    QVERIFY(!processor.fastNoise);

    // Each evaluation names its bin count once: the legacy noise estimate
    // (or its refusal), the time-sliced driver's closing line.
    const QRegularExpression pattern(switchOn ? QStringLiteral("Finished cur_bin=(\\d+) ")
                                              : QStringLiteral("Sample bin(?:time: 10, bin)?s(?: of)?:? (\\d+)"));
    QList<int> seen;
    const QString text = logSince(mark);
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        seen.append(match.captured(1).toInt());
    QVERIFY2(seen == evaluations, qPrintable(text.left(4000)));
}

QTEST_GUILESS_MAIN(tst_PeakwisePeriphery)
#include "tst_peakwiseperiphery.moc"
