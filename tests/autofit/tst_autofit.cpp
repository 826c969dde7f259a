/*
 * Runs a Qt Test suite over the automatic standard-curve fitting of QuantitativeAnalysis: the
 * weighting helpers, outlier index bookkeeping, level and position conversions, replicate pruning,
 * candidate choice, the optFitWLS and bestCurveFit selections and the two outlier searches,
 * identifyCurveOutliers and autoFitStandardCurve. Helpers in the anonymous namespace build
 * standards from a four-parameter logistic with fixed noise, plant outliers into fixtures picked
 * by name, and wrap calls with outputs pre-set to sentinels so a test can tell which outputs a
 * call wrote. Before each case, init() makes a fresh temporary HOME, a signed config copy and an
 * initialised facade; cleanup() tears them down again. Many assertions match exact lines of the
 * log file, and TableGuard saves and restores the static candidate tables that some cases
 * overwrite.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "AlgLog.h"
#include "AlgLogger.h"
#include "CandidateChoice.h"
#include "CurveFit.h"
#include "WeightedResiduals.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// kNaN and kInf appear as expected outputs and as inputs; sameList matches them by kind, because
// NaN never compares equal to itself and QCOMPARE on lists would fail on it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using Counts = QList<int>;

// Narrows each count to unsigned char, the type the facade takes for replicate counts; a count
// outside 0..255 would wrap modulo 256, so the rows keep their counts small.
QList<unsigned char> toReps(Counts const &counts)
{
    QList<unsigned char> reps;
    for (int c : counts)
        reps.append(static_cast<unsigned char>(c));
    return reps;
}

// Equal within a relative tolerance; infinities and not-a-number values must
// match exactly in kind.
bool sameList(QList<double> const &actual, QList<double> const &expected, QString *why)
{
    // Lengths are checked first, so the loop below never reads past the end of either list.
    if (actual.size() != expected.size()) {
        *why = QStringLiteral("length %1, expected %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const double a = actual.at(i);
        const double e = expected.at(i);
        // A finite expectation e allows an error of 1e-12 times max(1, |e|): absolute near zero,
        // relative above one, so e = 1e6 allows 1e-6. An infinite expectation needs exactly that
        // infinity, sign included.
        const bool same = (std::isnan(a) && std::isnan(e)) || (std::isinf(e) && a == e)
            || (std::isfinite(e) && std::fabs(a - e) <= 1e-12 * std::max(1.0, std::fabs(e)));
        if (!same) {
            *why = QStringLiteral("at %1: %2, expected %3").arg(i).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// The do/while(false) wrapper makes the macro one statement, so it works after an unbraced if.
// QFAIL returns from the enclosing function, so the macro belongs directly in a test slot.
#define COMPARE_LIST(actual, expected) \
    do { \
        QString why_; \
        if (!sameList((actual), (expected), &why_)) \
            QFAIL(qPrintable(why_)); \
    } while (false)

// The outlier map as the searches build it: later duplicates win.
QMap<std::pair<double, double>, int> outlierMap(QList<double> const &yResps, QList<double> const &xCs)
{
    // The key is (concentration, response), and QMap::insert overwrites, so the last index wins
    // for repeated pairs: xCs {1, 1, 2} with responses {10, 10, 20} gives two entries, with (1,
    // 10) mapped to 1.
    QMap<std::pair<double, double>, int> map;
    for (qsizetype i = 0; i < xCs.size(); ++i)
        map.insert(std::make_pair(xCs.at(i), yResps.at(i)), static_cast<int>(i));
    return map;
}

// The unweighted least-squares line as a textbook writes it.
void textbookLine(QList<double> const &x, QList<double> const &y, double &intercept, double &slope)
{
    // n is a double so that every product in the slope formula is taken in floating point.
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (qsizetype i = 0; i < x.size(); ++i) {
        sx += x.at(i);
        sy += y.at(i);
        sxx += x.at(i) * x.at(i);
        sxy += x.at(i) * y.at(i);
    }
    // Closed form: slope = (n Σxy − Σx Σy) / (n Σxx − (Σx)²), and the intercept puts the line
    // through the mean point. The denominator is zero when every x is equal, so the callers pass
    // several levels.
    slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    intercept = (sy - slope * sx) / n;
}

// Standards as the program passes them: highest concentration first, the
// blank last, one replicate count per level.
struct Standards {
    // Responses and concentrations are parallel lists with one entry per sample, highest
    // concentration first. reps gives one count per level, and its sum equals the sample count
    // except where a failure case removes a count on purpose.
    QList<double> yResps;
    QList<double> xCs;
    QList<unsigned char> reps;
};

// Parameters of the four-parameter logistic that respond() evaluates to make synthetic responses.
struct Logistic {
    double a; // bottom
    double b; // slope
    double c; // mid-point
    double d; // top
};

// y = a + (d − a) / (1 + (c / x)^b). The 1e-10 keeps a blank at x = 0 from dividing by zero: c /
// 1e-10 is huge, so y is almost exactly a. At x = c the power is 1 and y lies midway between a and
// d. For kRising at x = 1000, (0.15)^1.1 ≈ 0.124, so y ≈ 50 + 24950 / 1.124 ≈ 22 250.
double respond(Logistic const &k, double x)
{
    return k.a + (k.d - k.a) / (1 + std::pow(k.c / (x + 1e-10), k.b));
}

// kRising climbs from about 50 at the blank toward 25000. kFalling swaps a and d, so its response
// falls as concentration rises, which sends the fits down the competitive path checked later
// through the bCIAssay=1 log line.
const Logistic kRising{50, 1.1, 150, 25000};
const Logistic kFalling{25000, 1.1, 150, 50};

// A few percent of fixed, seed-free noise: the same on every run.
double noise(int i, double amount)
{
    // The factor stays within [1 − amount, 1 + amount] and changes with the sample index, so
    // replicates differ in a way that can be reproduced. For i = 0 and amount 0.02 it is 1 + 0.02
    // · sin(0.3) ≈ 1.0059.
    return 1 + amount * std::sin(1.7 * i + 0.3);
}

// levels non-blank levels in 3-fold dilution from 1000, then the blank;
// counts per level highest first (the last is the blank's).
Standards dilution(Logistic const &k, Counts const &counts, double amount = 0.02)
{
    // Concentrations run 1000, 333.3, 111.1, 37.04, 12.35, 4.115, 1.372 for the first seven
    // levels, each a third of the one before; the last level given is always the blank at 0.
    Standards s;
    double conc = 1000;
    // i runs on across levels, so every sample gets its own noise factor and the same position
    // always gets the same one.
    int i = 0;
    for (qsizetype level = 0; level < counts.size(); ++level) {
        // The last entry of counts is taken as the blank whatever its size, so a single-entry
        // counts list yields only a blank.
        const bool blank = level == counts.size() - 1;
        const double x = blank ? 0 : conc;
        for (int r = 0; r < counts.at(level); ++r, ++i) {
            s.yResps << respond(k, x) * noise(i, amount);
            s.xCs << x;
        }
        s.reps << static_cast<unsigned char>(counts.at(level));
        // The division after the blank level has no effect, because the loop ends there.
        conc /= 3;
    }
    return s;
}

// Eight levels of three: seven in dilution and the blank.
Standards eightByThree(Logistic const &k = kRising)
{
    // Gives 24 samples: positions 0–20 are non-blank, 18–20 form the lowest non-blank level
    // (≈1.372) and 21–23 are the blank.
    return dilution(k, {3, 3, 3, 3, 3, 3, 3, 3});
}

// Every output of one fitStandardCurve call.
struct Fit {
    // These defaults are values no successful fit reports, so a test can see whether an output was
    // written.
    int status = 99;
    QList<double> sortedDEs;
    QList<double> sortedEPs;
    QList<double> sortedConcs;
    QList<double> blendedDEPs;
    QList<double> backCalcConcs;
    QList<QPointF> curve;
    double rSquared = 77;
    double lloq = 77;
    double slope = 77;
    double lod = 77;
    QList<double> cvList;
    QList<double> recoveryList;
};

// Fits the standards under id with a single curve type. The test bodies then find the fit in
// m_curveFits under that id. Every output argument is gathered into one Fit, so separate reference
// fits can be compared field by field with the automatic choices.
Fit fitOnce(QuantitativeAnalysis &qa, QString const &id, Standards const &s, SCTypes type, int nPoints = 50)
{
    Fit f;
    // The same response list goes in for both of the first two response arguments.
    f.status = qa.fitStandardCurve(id, s.yResps, s.yResps, s.xCs, s.reps, type, nPoints, f.sortedDEs, f.sortedEPs,
                                   f.sortedConcs, f.blendedDEPs, f.backCalcConcs, f.curve, f.rSquared, f.lloq, f.slope,
                                   f.lod, f.cvList, f.recoveryList);
    return f;
}

// Sets candidate tables for one test and puts them back afterwards.
class TableGuard
{
public:
    // Copies the static candidate tables and their counts. The member arrays hold two auto-fit and
    // four best-fit entries, the indices the cases write.
    TableGuard()
    {
        std::copy(std::begin(QuantitativeAnalysis::AutoFitCurves), std::end(QuantitativeAnalysis::AutoFitCurves),
                  m_auto);
        std::copy(std::begin(QuantitativeAnalysis::BestFitCurves), std::end(QuantitativeAnalysis::BestFitCurves),
                  m_best);
        m_autoNum = QuantitativeAnalysis::AutoFitCurvesNum;
        m_bestNum = QuantitativeAnalysis::BestFitCurvesNum;
    }
    // Restores on scope exit, which also happens when a failing QCOMPARE returns early, so one
    // case's tables never reach a later case.
    ~TableGuard()
    {
        std::copy(std::begin(m_auto), std::end(m_auto), QuantitativeAnalysis::AutoFitCurves);
        std::copy(std::begin(m_best), std::end(m_best), QuantitativeAnalysis::BestFitCurves);
        QuantitativeAnalysis::AutoFitCurvesNum = m_autoNum;
        QuantitativeAnalysis::BestFitCurvesNum = m_bestNum;
    }

private:
    // The saved AutoFitCurves entries, copied back by the destructor.
    SCTypes m_auto[2];
    // The saved BestFitCurves entries, copied back by the destructor.
    SCTypes m_best[4];
    int m_autoNum;
    int m_bestNum;
};

// Reads the facade's map of fits directly. The cases use it to prove that a search left no working
// curves, or that only the chosen candidate stays under a stem.
QStringList keysStartingWith(QuantitativeAnalysis const &qa, QString const &prefix)
{
    QStringList keys;
    // Iterates the map rather than keys(), so no copy of the key list is made just to filter it.
    for (auto it = qa.m_curveFits.cbegin(); it != qa.m_curveFits.cend(); ++it) {
        if (it.key().startsWith(prefix))
            keys << it.key();
    }
    return keys;
}

// The defaults leave the lists empty for candidates whose only role in a row is their LLOQ or R
// squared.
CandidateChoice::Figures figures(double lloq, double rSquared, QList<double> cv = {}, QList<double> recovery = {},
                                 QList<double> sortedConcs = {})
{
    CandidateChoice::Figures f;
    f.lloq = lloq;
    f.rSquared = rSquared;
    f.cvList = cv;
    f.recoveryList = recovery;
    f.sortedConcs = sortedConcs;
    return f;
}

// The fixtures of the outlier searches, each named for the decision it
// shows. Planted samples sit in the lowest non-blank level, where they push
// the LLOQ one level up.

// One gross outlier (x1.5) in a level of three among 21 non-blank samples:
// the quartile test finds it and the global pass removes it.
Standards grossOutlier()
{
    // Position 19 is the middle replicate of the lowest non-blank level (positions 18–20).
    Standards s = eightByThree();
    s.yResps[19] *= 1.5;
    return s;
}

// Nine non-blank samples: no global budget, so the local loop prunes the
// outlier next to the LLOQ level.
Standards prunedReplicate()
{
    // Counts {1, 1, 1, 3, 3, 2}: single samples at 1000, 333.3 and 111.1 (positions 0–2), three at
    // 37.04 (3–5), three at 12.35 (6–8) and a blank of two (9–10), so position 7 is the middle of
    // the lowest non-blank level.
    Standards s = dilution(kRising, {1, 1, 1, 3, 3, 2});
    s.yResps[7] *= 1.5;
    return s;
}

// Two gross outliers in the same level of three: the global pass may take
// only one of them.
Standards twoInOneLevel()
{
    // Positions 18 and 19 both lie in the lowest non-blank level, which then holds two raised
    // samples and one normal one.
    Standards s = eightByThree();
    s.yResps[18] *= 1.6;
    s.yResps[19] *= 1.5;
    return s;
}

// Two gross outliers in different levels: both are candidates.
Standards twoLevelsHit()
{
    // Position 16 lies in the level at ≈4.115 (positions 15–17), and position 19 in the level at
    // ≈1.372.
    Standards s = eightByThree();
    s.yResps[16] *= 1.5;
    s.yResps[19] *= 1.5;
    return s;
}

// Duplicates only: the outlier sits in a level of two, which the global
// pass never reduces.
Standards outlierInPair()
{
    // Nine levels of two: eight non-blank levels from 1000 down to about 0.457 occupy positions
    // 0–15 and the blank 16–17, so position 14 is the first of the lowest non-blank pair.
    Standards s = dilution(kRising, {2, 2, 2, 2, 2, 2, 2, 2, 2});
    s.yResps[14] *= 1.5;
    return s;
}

// Two pairs of identical samples (same concentration and response) in a
// level of four: both pairs map to their later index.
Standards duplicatePairs()
{
    // Positions 5–8 form a level of four at 12.35, preceded by single samples at 0–2 and a pair at
    // 3–4, and followed by a blank at 9–10.
    Standards s = dilution(kRising, {1, 1, 1, 2, 4, 2});
    const double v = s.yResps[5];
    // Positions 5 and 6 now share concentration and response, and 7 and 8 do as well, so
    // outlierMap keeps 6 and 8 as the indices of the two pairs.
    s.yResps[6] = v;
    s.yResps[7] = 1.6 * v;
    s.yResps[8] = 1.6 * v;
    return s;
}

// A blank of zero responses: its weighted residuals divide by zero.
Standards zeroBlank()
{
    Standards s = eightByThree();
    // Every blank response is zero, so the blank level's mean is zero as well.
    s.yResps[21] = s.yResps[22] = s.yResps[23] = 0;
    return s;
}

// Maps row names of the data tables to fixtures; an unknown name falls back to clean rising
// standards, and nothing is reported for it.
Standards fixture(QString const &name)
{
    if (name == QLatin1String("grossOutlier"))
        return grossOutlier();
    if (name == QLatin1String("prunedReplicate"))
        return prunedReplicate();
    if (name == QLatin1String("twoInOneLevel"))
        return twoInOneLevel();
    if (name == QLatin1String("twoLevelsHit"))
        return twoLevelsHit();
    if (name == QLatin1String("outlierInPair"))
        return outlierInPair();
    if (name == QLatin1String("duplicatePairs"))
        return duplicatePairs();
    if (name == QLatin1String("zeroBlank"))
        return zeroBlank();
    if (name == QLatin1String("falling"))
        return eightByThree(kFalling);
    return eightByThree();
}

// The outputs of one automatic fit, pre-set to values no call writes.
struct AutoFit {
    // The curve holds the point (−7, −7) and the outliers hold 42 because no fit produces them, so
    // a failing search can be seen to have left these outputs alone.
    int status = 99;
    SCTypes type = SC_Linear;
    QList<QPointF> curve{{-7, -7}};
    QList<int> outliers{42};
    double rSquared = 77;
    double lloq = 77;
    double slope = 77;
    double lod = 77;
};

// Runs the automatic fit with 50 curve points and gathers every output into one AutoFit.
AutoFit autoFit(QuantitativeAnalysis &qa, QString const &id, Standards const &s)
{
    AutoFit a;
    a.status = qa.autoFitStandardCurve(id, s.yResps, s.xCs, s.reps, 50, a.type, a.curve, a.outliers, a.rSquared,
                                       a.lloq, a.slope, a.lod);
    return a;
}

// Rebuilds the standards level by level with the given input positions left out, keeping reps in
// step. For eightByThree without {19} the counts become 3, 3, 3, 3, 3, 3, 2, 3 over 23 samples. A
// position listed twice is skipped only once, and a level that loses every sample keeps a count of
// 0.
Standards without(Standards const &s, QList<int> const &removed)
{
    Standards reduced;
    qsizetype start = 0;
    // start is the position of the current level's first sample in the original lists; it advances
    // by the original count whatever was removed.
    for (unsigned char count : s.reps) {
        int kept = 0;
        for (qsizetype i = start; i < start + count; ++i) {
            if (removed.contains(static_cast<int>(i)))
                continue;
            reduced.yResps << s.yResps.at(i);
            reduced.xCs << s.xCs.at(i);
            ++kept;
        }
        reduced.reps << static_cast<unsigned char>(kept);
        start += count;
    }
    return reduced;
}

// The stem that identifyCurveOutliers puts before the names of its working curves, as the log
// assertions below show; verifyCleanMap checks that nothing under it is left.
const QString kIdentifyPrefix = QStringLiteral("identifyCurveOutliers$autoInternalTemp$@!");

} // namespace

// Registers the list type with QMetaType, so QTest::addColumn and QFETCH can carry candidate
// figures.
Q_DECLARE_METATYPE(QList<CandidateChoice::Figures>)

class tst_Autofit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every case; turns on the test mode of QStandardPaths.
    void initTestCase();
    // Runs before each case; builds a fresh home, config and facade.
    void init();
    // Runs after each case; tears down the facade, the global config, the logger and the home.
    void cleanup();

    // Each slot ending in _data declares columns and adds rows; QTest then runs the slot of the
    // same name once per row, and that slot reads the row with QFETCH.
    void weighting_data();
    void weighting();

    void outlierMapDuplicates();
    void outlierLookupFailures_data();
    void outlierLookupFailures();
    void levelIndexConversions_data();
    void levelIndexConversions();
    void linearIndexFromConc_data();
    void linearIndexFromConc();
    void findNextOutlier_data();
    void findNextOutlier();

    void reversedView();
    void acceptableLLOQ_data();
    void acceptableLLOQ();
    void lloqAcceptance_data();
    void lloqAcceptance();
    void pruning_data();
    void pruning();
    void pruningByLocalLine_data();
    void pruningByLocalLine();
    void pruningAtLLOQOfTopOrNone_data();
    void pruningAtLLOQOfTopOrNone();

    void candidateChoice_data();
    void candidateChoice();
    void optFitWLSKeepsTheChosenCandidate();
    void optFitWLSTables_data();
    void optFitWLSTables();
    void optFitWLSWithoutAnyLLOQ();
    void optFitWLSTopLLOQLeavesItToRSquared();
    void bestCurveFitKeepsChoiceUnderIdentifier();
    void bestCurveFitWithoutChoice_data();
    void bestCurveFitWithoutChoice();
    void bestCurveFitOnFallingStandards();

    void weightedResidualTest_data();
    void weightedResidualTest();
    void outlierSearches_data();
    void outlierSearches();
    void searchBudgets_data();
    void searchBudgets();
    void acceptableAtOnce();
    void globalPhaseLimits_data();
    void globalPhaseLimits();
    void firstFitWithoutLLOQ();
    void failuresLeaveNoWorkingCurves_data();
    void failuresLeaveNoWorkingCurves();
    void staleWorkingCurvesRemoved();
    void duplicatePairsGetDistinctIdentifiers();
    void zeroMeanLevel();
    void competitiveHandOver();
    void closedLogFormatsNothing_data();
    void closedLogFormatsNothing();

private:
    // No identifier of a search's working curves is left, and the curve kept
    // under "keep" before the search is still the same one.
    void verifyCleanMap(QString const &prefix, CurveFit *kept);
    // Returns the whole text of the current log file.
    QString logText() const;

    // Owns the temporary HOME of the current case; resetting it deletes the directory and the log
    // inside it.
    std::unique_ptr<QTemporaryDir> m_home;
    // Handed by pointer to initialize. Cases change lloqCvLimit afterwards and expect the facade
    // to use the new value, so the object must live as long as m_qa.
    QuantitativeAnalysisParams m_params;
    // The facade under test, rebuilt for every case so no fits or log state carry over.
    std::unique_ptr<QuantitativeAnalysis> m_qa;
};

void tst_Autofit::initTestCase()
{
    // Test mode moves the standard locations away from the user's real ones for the whole run.
    QStandardPaths::setTestModeEnabled(true);
}

// A fresh home (the log lives below it) and an initialised facade with its
// log on, for every case.
void tst_Autofit::init()
{
    // A new temporary directory per case, so every case starts with an empty log directory.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // HOME is set before the config copy and initialize, so the log file they create lands below
    // this case's directory.
    qputenv("HOME", m_home->path().toUtf8());
    // Resetting the parameters drops an lloqCvLimit that an earlier case set.
    m_params = QuantitativeAnalysisParams();
    QString error;
    // signedConfigCopy returns an empty path on failure and reports the reason through error.
    const QString config
        = TestSupport::signedConfigCopy(TestSupport::testDataPath(QStringLiteral("/autofit/alg_config.json")), *m_home,
                                        QString(), &error);
    QVERIFY2(!config.isEmpty(), qPrintable(error));
    m_qa = std::make_unique<QuantitativeAnalysis>();
    // The log is open from here on, which logText and closedLogFormatsNothing depend on.
    QVERIFY(m_qa->initialize(config, &m_params, true));
}

void tst_Autofit::cleanup()
{
    // The facade goes first, then the global config and the logger singletons, and the home
    // directory last, after the logger that writes into it is gone.
    m_qa.reset();
    AlgConfig::CleanAlgConfigObj();
    delete AlgLogger::GetAlgLogger();
    m_home.reset();
}

QString tst_Autofit::logText() const
{
    // The log file name ends in "--autofit.log"; soleLogPath locates it by that pattern, so the
    // case needs no knowledge of the rest of the name.
    return TestSupport::fileTextFrom(TestSupport::soleLogPath(QStringLiteral("*--autofit.log")));
}

void tst_Autofit::weighting_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QList<double>>("residuals");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<QString>("critical");

    // Each residual is divided by its level's centre: level {10, 12} has mean 11, so 1 becomes
    // 1/11, and level {100, 300} has mean 200, so 20 becomes 0.1.
    const QList<double> twoLevels{10, 12, 100, 300};
    const QList<double> twoLevelResiduals{1, 1, 20, 20};
    QTest::newRow("mean-two-levels") << "mean" << twoLevels << Counts{2, 2} << twoLevelResiduals << 0
                                     << QList<double>{1.0 / 11, 1.0 / 11, 0.1, 0.1} << QString();
    // For two values the median is their mean.
    QTest::newRow("median-two-levels") << "median" << twoLevels << Counts{2, 2} << twoLevelResiduals << 0
                                       << QList<double>{1.0 / 11, 1.0 / 11, 0.1, 0.1} << QString();
    // The mean of {1, 2, 9} is 4, so 4, 8 and 2 become 1, 2 and 0.5.
    QTest::newRow("mean-odd-level") << "mean" << QList<double>{1, 2, 9} << Counts{3} << QList<double>{4, 8, 2} << 0
                                    << QList<double>{1, 2, 0.5} << QString();
    // The values are unsorted, so the median must be taken from their sorted order: {1, 2, 9}
    // gives 2, and 4, 8, 2 become 2, 4, 1.
    QTest::newRow("median-odd-level") << "median" << QList<double>{9, 1, 2} << Counts{3} << QList<double>{4, 8, 2}
                                      << 0 << QList<double>{2, 4, 1} << QString();
    // The median of {1, 3, 7, 100} is (3 + 7) / 2 = 5, so every residual of 5 becomes 1,
    // unaffected by the large 100.
    QTest::newRow("median-even-level") << "median" << QList<double>{7, 1, 3, 100} << Counts{4}
                                       << QList<double>{5, 5, 5, 5} << 0 << QList<double>{1, 1, 1, 1} << QString();
    // IEEE arithmetic: x/0 is infinite, 0/0 not a number.
    QTest::newRow("mean-zero-level") << "mean" << QList<double>{0, 0, 4, 6} << Counts{2, 2}
                                     << QList<double>{1, 0, 1, 1} << 0 << QList<double>{kInf, kNaN, 0.2, 0.2}
                                     << QString();
    // The level {0, 0} has median 0, so 1/0 gives infinity and 0/0 gives NaN; the level {4, 6} has
    // median 5, so 1 becomes 0.2.
    QTest::newRow("median-zero-level") << "median" << QList<double>{0, 0, 4, 6} << Counts{2, 2}
                                       << QList<double>{1, 0, 1, 1} << 0 << QList<double>{kInf, kNaN, 0.2, 0.2}
                                       << QString();
    // The counts are not read: even counts that cover nothing are fine.
    QTest::newRow("own-value-floor") << "own" << QList<double>{0, -5, 4, kNaN} << Counts{9}
                                     << QList<double>{1, 1, 1, 1} << 0
                                     << QList<double>{8388608, 8388608, 0.25, kNaN} << QString();
    // Empty lists are no error: status 0 and nothing written.
    QTest::newRow("mean-empty") << "mean" << QList<double>{} << Counts{} << QList<double>{} << 0 << QList<double>{}
                                << QString();
    QTest::newRow("own-empty") << "own" << QList<double>{} << Counts{} << QList<double>{} << 0 << QList<double>{}
                               << QString();

    // On refusal the status is −1 and the residuals keep their input values, as the expected list
    // shows; the critical log line names the sizes that disagree.
    QTest::newRow("mean-counts-short") << "mean" << QList<double>{1, 2, 3} << Counts{2} << QList<double>{1, 1, 1}
                                       << -1 << QList<double>{1, 1, 1}
                                       << "ApplyWeigtingMean: replicate counts summing to 2 do not cover values=3";
    QTest::newRow("median-residuals-short") << "median" << QList<double>{1, 2, 3} << Counts{3}
                                            << QList<double>{1, 1} << -1 << QList<double>{1, 1}
                                            << "ApplyWeigtingRobust: replicate counts summing to 3 do not cover "
                                               "values=3 and residuals=2";
    QTest::newRow("own-residuals-long") << "own" << QList<double>{1} << Counts{1} << QList<double>{1, 1} << -1
                                        << QList<double>{1, 1}
                                        << "ApplyWeigting: values=1 and residuals=2 differ in length";
}

void tst_Autofit::weighting()
{
    QFETCH(QString, variant);
    QFETCH(QList<double>, values);
    QFETCH(Counts, counts);
    QFETCH(QList<double>, residuals);
    QFETCH(int, status);
    QFETCH(QList<double>, expected);
    QFETCH(QString, critical);

    const QList<unsigned char> reps = toReps(counts);
    int result = 99;
    // The variant picks the weighting: level mean, level median, or any other name for the
    // weighting by each sample's own value.
    if (variant == QLatin1String("mean"))
        result = m_qa->ApplyWeigtingMean(values, reps, residuals);
    else if (variant == QLatin1String("median"))
        result = m_qa->ApplyWeigtingRobust(values, reps, residuals);
    else
        result = m_qa->ApplyWeigting(values, reps, residuals);
    QCOMPARE(result, status);
    // The weighting writes into residuals in place, so the same list is both input and result.
    COMPARE_LIST(residuals, expected);
    // Only the refusal rows check the log; the other rows carry an empty expectation.
    if (!critical.isEmpty())
        QVERIFY2(logText().contains(QStringLiteral("[Critical] ") + critical), qPrintable(logText()));
}

void tst_Autofit::outlierMapDuplicates()
{
    // (1, 10) appears twice, so the map keeps the later index 1 for it.
    const QList<double> xCs{1, 1, 2};
    const QList<double> yResps{10, 10, 20};
    QMap<std::pair<double, double>, int> map = outlierMap(yResps, xCs);
    QCOMPARE(map.size(), 2);
    QCOMPARE(map.value(std::make_pair(1.0, 10.0)), 1);
    QCOMPARE(map.value(std::make_pair(2.0, 20.0)), 2);

    // A position in the current lists goes back to its original index through its (concentration,
    // response) key, so positions 0 and 1 both give 1.
    QCOMPARE(m_qa->GetOutlierIndex(yResps, xCs, 0, map), 1);
    QCOMPARE(m_qa->GetOutlierIndex(yResps, xCs, 1, map), 1);
    QCOMPARE(m_qa->GetOutlierIndex(yResps, xCs, 2, map), 2);

    // Without input position 1 the reduced lists still lead back to it.
    const QList<double> reducedX{1, 2};
    const QList<double> reducedY{10, 20};
    // The reduced lists no longer hold original position 0, yet their (1, 10) still finds index 1
    // in the map built from the full lists.
    QCOMPARE(m_qa->GetOutlierIndex(reducedY, reducedX, 0, map), 1);

    // Found again: the list grows even though 1 is already in it.
    QList<int> outliers{1};
    // UpdateOutlierIndex returns the original index and also appends it to the list.
    QCOMPARE(m_qa->UpdateOutlierIndex(reducedY, reducedX, 0, map, outliers), 1);
    QCOMPARE(outliers, (QList<int>{1, 1}));

    QList<int> visited{2};
    // Reduced position 1 is (2, 20), which maps to original index 2, and 2 is in visited.
    QVERIFY(m_qa->IsOutlierVisited(reducedY, reducedX, 1, visited, map));
    QVERIFY(!m_qa->IsOutlierVisited(reducedY, reducedX, 0, visited, map));
    // None of these lookups counts as a failure, so no critical line is written.
    QVERIFY(!logText().contains(QStringLiteral("[Critical]")));
}

void tst_Autofit::outlierLookupFailures_data()
{
    QTest::addColumn<int>("idx");
    QTest::addColumn<QString>("getLine");
    QTest::addColumn<QString>("updateLine");

    // The map knows (1, 10) and (2, 20); the current lists hold (3, 30).
    QTest::newRow("not-in-map") << 2
                                << "GetOutlierIndex: Something is terribly wrong with localOLIdx=2, xCs[localOLIdx]=3,"
                                   "yResps[localOLIdx]=30"
                                << "UpdateOutlierIndex: Something is terribly wrong with localOLIdx=2, "
                                   "xCs[localOLIdx]=3,yResps[localOLIdx]=30";
    QTest::newRow("past-the-end") << 3
                                  << "GetOutlierIndex: Something is terribly wrong with localOLIdx=3 outside the "
                                     "standards of length 3"
                                  << "UpdateOutlierIndex: Something is terribly wrong with localOLIdx=3 outside the "
                                     "standards of length 3";
    QTest::newRow("negative") << -1
                              << "GetOutlierIndex: Something is terribly wrong with localOLIdx=-1 outside the "
                                 "standards of length 3"
                              << "UpdateOutlierIndex: Something is terribly wrong with localOLIdx=-1 outside the "
                                 "standards of length 3";
}

void tst_Autofit::outlierLookupFailures()
{
    QFETCH(int, idx);
    QFETCH(QString, getLine);
    QFETCH(QString, updateLine);

    // The map knows only the first two samples, while the lists passed to the lookups hold a
    // third, (3, 30).
    QMap<std::pair<double, double>, int> map = outlierMap({10, 20}, {1, 2});
    const QList<double> xCs{1, 2, 3};
    const QList<double> yResps{10, 20, 30};
    // A missing key and a position outside the lists both return −1.
    QCOMPARE(m_qa->GetOutlierIndex(yResps, xCs, idx, map), -1);
    QList<int> outliers{4};
    // On failure the list of outliers must stay as it was: nothing is appended.
    QCOMPARE(m_qa->UpdateOutlierIndex(yResps, xCs, idx, map, outliers), -1);
    QCOMPARE(outliers, QList<int>{4});
    const QString log = logText();
    // Each failure writes its own critical line, ending at the newline, so each message is matched
    // in full.
    QVERIFY2(log.contains(QStringLiteral("[Critical] ") + getLine + QLatin1Char('\n')), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("[Critical] ") + updateLine + QLatin1Char('\n')), qPrintable(log));
    // Failed lookups never add to the map.
    QCOMPARE(map.size(), 2);
}

void tst_Autofit::levelIndexConversions_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("expected");

    // Counts (3, 3, 2) over 8 samples.
    const QList<int> levelOfPosition{0, 0, 0, 1, 1, 1, 2, 2};
    for (int p = 0; p < 8; ++p)
        QTest::addRow("level-of-%d", p) << "toLevel" << p << levelOfPosition.at(p);
    QTest::newRow("level-of-8") << "toLevel" << 8 << -1;
    QTest::newRow("level-of-minus-1") << "toLevel" << -1 << -1;
    QTest::newRow("start-of-level-0") << "toPosition" << 0 << 0;
    QTest::newRow("start-of-level-1") << "toPosition" << 1 << 3;
    QTest::newRow("start-of-level-2") << "toPosition" << 2 << 6;
    QTest::newRow("start-of-level-3") << "toPosition" << 3 << -1;
    QTest::newRow("start-of-level-minus-1") << "toPosition" << -1 << -1;
}

void tst_Autofit::levelIndexConversions()
{
    QFETCH(QString, direction);
    QFETCH(int, argument);
    QFETCH(int, expected);

    const QList<unsigned char> reps = toReps({3, 3, 2});
    // The 8 passed with the counts is the total sample count, equal to their sum here.
    if (direction == QLatin1String("toLevel"))
        QCOMPARE(m_qa->FindRepsIndexFromLinearIndex(reps, 8, argument), expected);
    else
        QCOMPARE(m_qa->FindLinearIndexFromRepIndex(reps, 8, argument), expected);
}

void tst_Autofit::linearIndexFromConc_data()
{
    QTest::addColumn<QList<double>>("xCs");
    QTest::addColumn<double>("conc");
    QTest::addColumn<int>("expected");

    // A difference of 1e-8 matches and 1e-6 does not, consistent with the tolerance of 2^-23 ≈
    // 1.19e-7 that the row names.
    QTest::newRow("within-2^-23") << QList<double>{1, 1.5, 2} << 2.00000001 << 2;
    // With repeated concentrations the first matching position is returned.
    QTest::newRow("first-of-equal") << QList<double>{4, 2, 2} << 2.0 << 1;
    QTest::newRow("too-far") << QList<double>{1, 1.5, 2} << 2.000001 << -1;
    // Even the exact value −0.5 is not found: negative concentrations never match.
    QTest::newRow("negative-never-found") << QList<double>{1, -0.5} << -0.5 << -1;
    QTest::newRow("empty") << QList<double>{} << 1.0 << -1;
}

void tst_Autofit::linearIndexFromConc()
{
    QFETCH(QList<double>, xCs);
    QFETCH(double, conc);
    QFETCH(int, expected);
    QCOMPARE(m_qa->FindLinearIndexFromConc(xCs, conc), expected);
}

void tst_Autofit::findNextOutlier_data()
{
    QTest::addColumn<QList<double>>("residuals");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<Counts>("current");
    QTest::addColumn<QList<int>>("visited");
    QTest::addColumn<int>("idx");
    QTest::addColumn<int>("candidates");
    QTest::addColumn<int>("expected");

    // Residuals {5, 1, 4, 3} fall in two levels of two: positions 0–1 and 2–3. The third column
    // gives the current counts per level; the rows are consistent with a level being eligible only
    // while its current count is above two.
    const QList<double> residuals{5, 1, 4, 3};
    // Level 1 keeps only two replicates, so the general pass takes over.
    QTest::newRow("general-pass") << residuals << Counts{2, 2} << Counts{3, 2} << QList<int>{} << 2 << 4 << 0;
    // With 0 visited, the largest remaining residual in the only eligible level, level 0, is at
    // position 1 (residual 1), even though position 2 holds 4.
    QTest::newRow("general-pass-after-visit") << residuals << Counts{2, 2} << Counts{3, 2} << QList<int>{0} << 2 << 4
                                              << 1;
    // The preferred pass keeps to the level of the given position.
    QTest::newRow("preferred-level") << residuals << Counts{2, 2} << Counts{3, 3} << QList<int>{} << 3 << 4 << 2;
    // A position outside every level has no level to prefer, so the general pass returns the
    // largest residual, at position 0.
    QTest::newRow("position-outside") << residuals << Counts{2, 2} << Counts{3, 3} << QList<int>{} << 9 << 4 << 0;
    // Only the two largest residuals are considered: 0 and 2, both taken.
    QTest::newRow("candidate-count-limits") << residuals << Counts{2, 2} << Counts{3, 3} << QList<int>{0, 2} << -1
                                            << 2 << -1;
    // A candidate count of zero finds nothing, even with a valid position.
    QTest::newRow("no-candidates") << residuals << Counts{2, 2} << Counts{3, 3} << QList<int>{} << 0 << 0 << -1;
    // A count of 10 is more than the four residuals, so all of them are in play; with 0, 2 and 3
    // visited, position 1 is the one left.
    QTest::newRow("more-candidates-than-residuals") << residuals << Counts{2, 2} << Counts{3, 3} << QList<int>{0, 2, 3}
                                                    << -1 << 10 << 1;
    // Current counts shorter than the levels: a level without a count is
    // never eligible.
    QTest::newRow("current-counts-short") << residuals << Counts{2, 2} << Counts{2} << QList<int>{} << 0 << 4 << -1;
}

void tst_Autofit::findNextOutlier()
{
    QFETCH(QList<double>, residuals);
    QFETCH(Counts, counts);
    QFETCH(Counts, current);
    QFETCH(QList<int>, visited);
    QFETCH(int, idx);
    QFETCH(int, candidates);
    QFETCH(int, expected);
    // The candidate count limits how many of the largest residuals are examined, largest first.
    QCOMPARE(m_qa->findNextOutlier(residuals, toReps(counts), toReps(current), visited, idx, candidates), expected);
}

void tst_Autofit::reversedView()
{
    // Counts (2, 1, 3) make levels 8, 4 and 2, highest first, with the replicates in input order.
    const QList<double> xCs{8, 8, 4, 2, 2, 2};
    const QList<double> yResps{80, 81, 40, 20, 21, 22};
    QList<double> incX;
    QList<double> incY;
    QList<unsigned char> incReps;
    QList<int> origIdx;
    // The output lists run from the lowest concentration up, each level's replicates reversed too,
    // and origIdx maps each output position back to its input position.
    m_qa->ReverseXConsYRespsReps(xCs, yResps, toReps({2, 1, 3}), incX, incY, incReps, origIdx);
    QCOMPARE(incX, (QList<double>{2, 2, 2, 4, 8, 8}));
    QCOMPARE(incY, (QList<double>{22, 21, 20, 40, 81, 80}));
    QCOMPARE(incReps, toReps({3, 1, 2}));
    QCOMPARE(origIdx, (QList<int>{5, 4, 3, 2, 1, 0}));
    // Checks the mapping for every position, so the responses and origIdx are known to agree, not
    // just to look reversed.
    for (qsizetype i = 0; i < incY.size(); ++i)
        QCOMPARE(incY.at(i), yResps.at(origIdx.at(i)));

    // One list may serve as both x and y.
    QList<double> again;
    QList<double> againToo;
    QList<unsigned char> againReps;
    QList<int> againIdx;
    // The same list is passed as both inputs, so the outputs must not depend on the inputs being
    // distinct objects; an empty count list gives an empty count list.
    m_qa->ReverseXConsYRespsReps(xCs, xCs, {}, again, againToo, againReps, againIdx);
    QCOMPARE(again, againToo);
    QVERIFY(againReps.isEmpty());
}

void tst_Autofit::acceptableLLOQ_data()
{
    QTest::addColumn<QList<double>>("xCs");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("line");

    // In ascending order the blank of three (the level at 1, last in the input) fills positions
    // 0–2, so position 3 is the first sample of the lowest non-blank level, concentration 2.
    QTest::newRow("four-levels-of-three") << QList<double>{8, 8, 8, 4, 4, 4, 2, 2, 2, 1, 1, 1} << Counts{3, 3, 3, 3}
                                          << 0 << 2.0
                                          << "[Info] foundAcceptableLLOQ: targetLLOQIdx=3,incCs[targetLLOQIdx]=2, "
                                             "std_pts=4";
    // The blank of two fills positions 0–1, so position 2 holds 10, the lowest non-blank level.
    QTest::newRow("blank-of-two") << QList<double>{100, 100, 10, 10, 0, 0} << Counts{2, 2, 2} << 0 << 10.0
                                  << "[Info] foundAcceptableLLOQ: targetLLOQIdx=2,incCs[targetLLOQIdx]=10, std_pts=3";
    // A single level is all blank, so no LLOQ is acceptable and −1 is reported, with status 0.
    QTest::newRow("one-level") << QList<double>{5, 5, 5} << Counts{3} << 0 << -1.0
                               << "[Info] foundAcceptableLLOQ: targetLLOQIdx=-1,incCs[targetLLOQIdx]=-1, std_pts=1";
    QTest::newRow("no-samples") << QList<double>{} << Counts{} << 0 << -1.0
                                << "[Info] foundAcceptableLLOQ: targetLLOQIdx=-1,incCs[targetLLOQIdx]=-1, std_pts=0";
    // Counts summing to 2 cannot cover three concentrations: status −1, the value −1 and a
    // critical line.
    QTest::newRow("counts-short") << QList<double>{4, 4, 1} << Counts{2} << -1 << -1.0
                                  << "[Critical] foundAcceptableLLOQ: replicate counts summing to 2 do not cover the "
                                     "concentrations=3, std_pts=1";
}

void tst_Autofit::acceptableLLOQ()
{
    QFETCH(QList<double>, xCs);
    QFETCH(Counts, counts);
    QFETCH(int, status);
    QFETCH(double, expected);
    QFETCH(QString, line);

    double acceptable = 77;
    // The third argument is the number of levels.
    QCOMPARE(m_qa->FindAcceptableLLOQ(xCs, toReps(counts), static_cast<int>(counts.size()), acceptable), status);
    QCOMPARE(acceptable, expected);
    QVERIFY2(logText().contains(line + QLatin1Char('\n')), qPrintable(logText()));
    // Without a second level no LLOQ is acceptable.
    if (expected < 0)
        QVERIFY(!m_qa->CheckCurLLOQForAcceptance(0, acceptable));
}

void tst_Autofit::lloqAcceptance_data()
{
    QTest::addColumn<double>("lloq");
    QTest::addColumn<double>("acceptable");
    QTest::addColumn<bool>("expected");

    // An LLOQ is accepted when it is at most the acceptable value, with the same 2^-23 slack:
    // 2.0000001 passes, 2.001 does not.
    QTest::newRow("within-2^-23") << 2.0000001 << 2.0 << true;
    QTest::newRow("just-beyond") << 2.001 << 2.0 << false;
    QTest::newRow("below") << 1.0 << 2.0 << true;
    QTest::newRow("zero") << 0.0 << 2.0 << true;
    // −1 marks no LLOQ and is refused, even though it is smaller than 5.
    QTest::newRow("minus-one-against-larger") << -1.0 << 5.0 << false;
    // Any NaN, on either side, is refused, as is an acceptable value of −1.
    QTest::newRow("not-a-number") << kNaN << 2.0 << false;
    QTest::newRow("no-acceptable-value") << 1.0 << -1.0 << false;
    QTest::newRow("acceptable-not-a-number") << 1.0 << kNaN << false;
}

void tst_Autofit::lloqAcceptance()
{
    QFETCH(double, lloq);
    QFETCH(double, acceptable);
    QFETCH(bool, expected);
    QCOMPARE(m_qa->CheckCurLLOQForAcceptance(lloq, acceptable), expected);
}

// Each row: standards highest concentration first, the operation, the LLOQ,
// the input position expected to go (or -1) and the counts after it, and a
// log line expected.
void tst_Autofit::pruning_data()
{
    QTest::addColumn<QList<double>>("xCs");
    QTest::addColumn<QList<double>>("yResps");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("lloq");
    QTest::addColumn<int>("removed");
    QTest::addColumn<Counts>("countsAfter");
    QTest::addColumn<QString>("line");

    // Levels 10, 5, 1 (four replicates, one far off) and a blank of two.
    const QList<double> xA{10, 10, 10, 5, 5, 5, 1, 1, 1, 1, 0, 0};
    const QList<double> yA{1000, 1010, 990, 500, 530, 498, 100, 101, 99, 130, 10, 11};
    const Counts cA{3, 3, 4, 2};

    // 130 deviates by 22.5 from the mean 107.5, more than the SD (15.02).
    QTest::newRow("sd-rule-below-lloq") << xA << yA << cA << "around" << 5.0 << 9 << Counts{3, 3, 3, 2} << QString();
    // A level below the LLOQ level with two replicates stops the pruning.
    QTest::newRow("level-below-has-two") << xA << yA << cA << "around" << 1.0 << -1 << cA
                                         << "[Warning] pruneReplicatesAroundCurrentLLOQ: Not able to find next local "
                                            "outliers for repIdx=1, reps[repIdx]=4,reps[repIdx-1]=2, LLOQ=1, "
                                            "linearLLOQIdx=2";
    // Nothing lies below the lowest level; its missing count prints -1.
    QTest::newRow("lloq-at-lowest-level") << xA << yA << cA << "around" << 0.0 << -1 << cA
                                          << "[Critical] pruneReplicatesAroundCurrentLLOQ: It should find one by "
                                             "design, so fix it! reps[repIdx]=2, reps[leftIdx]=-1";
    // No concentration matches: the LLOQ counts as the highest level, so the
    // level just below it (5: 530 is beyond one SD) loses a sample.
    QTest::newRow("no-match-means-highest") << xA << yA << cA << "around" << 7.0 << 4 << Counts{3, 2, 4, 2}
                                            << QString();

    // At the top: a single level of three chooses inside itself.
    QTest::newRow("top-single-level-of-three") << QList<double>{5, 5, 5} << QList<double>{100, 140, 101} << Counts{3}
                                               << "toc" << -1.0 << 1 << Counts{2} << QString();
    // A lone level of two has nothing to give and no lower levels; the log prints −1 for the
    // counts of both missing levels.
    QTest::newRow("top-single-level-of-two") << QList<double>{5, 5} << QList<double>{100, 140} << Counts{2} << "toc"
                                             << -1.0 << -1 << Counts{2}
                                             << "[Critical] pruneReplicatesAtTOC: It should find one by design, so fix "
                                                "it! reps[repIdx]=2, reps[leftIdx]=-1, reps[leftleftIdx]=-1";
    // The highest level is preferred with three samples, although the level
    // below holds five and a worse outlier.
    QTest::newRow("top-prefers-highest") << QList<double>{10, 10, 10, 1, 1, 1, 1, 1}
                                         << QList<double>{1000, 1300, 1010, 100, 100, 100, 100, 500} << Counts{3, 5}
                                         << "toc" << -1.0 << 1 << Counts{2, 5} << QString();
    // Two levels of two below the top end the pruning, whatever the top holds.
    QTest::newRow("top-two-levels-of-two-below") << QList<double>{10, 10, 10, 5, 5, 2, 2, 0, 0}
                                                 << QList<double>{1000, 1300, 1010, 500, 510, 200, 210, 5, 6}
                                                 << Counts{3, 2, 2, 2} << "toc" << -1.0 << -1 << Counts{3, 2, 2, 2}
                                                 << "[Warning] pruneReplicatesAtTOC: Not able to find next local "
                                                    "outliers for repIdx=3, reps[repIdx]=3,reps[repIdx-1]=2,"
                                                    "reps[repIdx-2]=2, LLOQ=-1, linearLLOQIdx=6";
    // Top and the level below keep two each: two levels down (four) is used.
    QTest::newRow("top-falls-back-two-levels") << QList<double>{10, 10, 5, 5, 2, 2, 2, 2, 0, 0}
                                               << QList<double>{1000, 1010, 500, 510, 200, 290, 201, 199, 5, 6}
                                               << Counts{2, 2, 4, 2} << "toc" << -1.0 << 5 << Counts{2, 2, 3, 2}
                                               << QString();

    // Lists the counts do not cover are refused before anything is read.
    QTest::newRow("around-counts-short") << QList<double>{10, 10, 1} << QList<double>{100, 101, 10} << Counts{2}
                                         << "around" << 1.0 << -1 << Counts{2}
                                         << "[Critical] pruneReplicatesAroundCurrentLLOQ: standards of 3 "
                                            "concentrations and 3 responses are not covered by replicate counts "
                                            "summing to 2";
    QTest::newRow("toc-lengths-differ") << QList<double>{10, 10, 1} << QList<double>{100, 101} << Counts{2, 1}
                                        << "toc" << -1.0 << -1 << Counts{2, 1}
                                        << "[Critical] pruneReplicatesAtTOC: standards of 3 concentrations and 2 "
                                           "responses are not covered by replicate counts summing to 3";
    QTest::newRow("around-empty") << QList<double>{} << QList<double>{} << Counts{} << "around" << 1.0 << -1
                                  << Counts{}
                                  << "[Critical] pruneReplicatesAroundCurrentLLOQ: standards of 0 concentrations "
                                     "and 0 responses are not covered by replicate counts summing to 0";
}

void tst_Autofit::pruning()
{
    QFETCH(QList<double>, xCs);
    QFETCH(QList<double>, yResps);
    QFETCH(Counts, counts);
    QFETCH(QString, operation);
    QFETCH(double, lloq);
    QFETCH(int, removed);
    QFETCH(Counts, countsAfter);
    QFETCH(QString, line);

    // Pre-filled outputs show whether a refusal leaves them alone.
    QList<double> prunedY{-7};
    QList<double> prunedX{-7};
    QList<unsigned char> prunedReps = toReps({7});
    // Both operations take the same arguments, so the row only picks which one to call.
    const int result = operation == QLatin1String("around")
        ? m_qa->pruneReplicatesAroundCurrentLLOQ(yResps, xCs, toReps(counts), lloq, prunedY, prunedX, prunedReps)
        : m_qa->pruneReplicatesAtTOC(yResps, xCs, toReps(counts), lloq, prunedY, prunedX, prunedReps);
    QCOMPARE(result, removed);
    if (removed < 0) {
        QCOMPARE(prunedY, QList<double>{-7});
        QCOMPARE(prunedX, QList<double>{-7});
        QCOMPARE(prunedReps, toReps({7}));
    } else {
        // On success the outputs must equal the inputs with exactly the returned position removed,
        // with the counts after the removal given by the row.
        QList<double> expectedX = xCs;
        QList<double> expectedY = yResps;
        expectedX.removeAt(removed);
        expectedY.removeAt(removed);
        QCOMPARE(prunedX, expectedX);
        QCOMPARE(prunedY, expectedY);
        QCOMPARE(prunedReps, toReps(countsAfter));
    }
    // Rows that expect no particular line leave the log unchecked.
    if (!line.isEmpty())
        QVERIFY2(logText().contains(line + QLatin1Char('\n')), qPrintable(logText()));
}

// No replicate of the level below the LLOQ lies beyond one SD (100, 102,
// 104: deviations 2, 0, 2 against an SD of exactly 2), so the sample farthest
// from the straight line through the three levels around the LLOQ goes. The
// line is recomputed here by the textbook formula.
void tst_Autofit::pruningByLocalLine_data()
{
    QTest::addColumn<double>("level2");
    QTest::addColumn<double>("level3");
    QTest::addColumn<int>("expectedRemoved");

    // A rising line passes below the level's mean at 1; a flat top above it.
    QTest::newRow("line-below-mean") << 200.0 << 300.0 << 6;
    // Both upper levels at 200: slope 2646/54 = 49 and intercept 624/9 ≈ 69.33, so the line gives
    // ≈118.33 at 1, and 100 (position 8) lies farthest, 18.33 away.
    QTest::newRow("line-above-mean") << 200.0 << 200.0 << 8;
}

void tst_Autofit::pruningByLocalLine()
{
    QFETCH(double, level2);
    QFETCH(double, level3);
    QFETCH(int, expectedRemoved);

    const QList<double> xCs{3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0};
    const QList<double> yResps{level3, level3, level3, level2, level2, level2, 104, 102, 100, 10, 10};
    const QList<unsigned char> reps = toReps({3, 3, 3, 2});

    double intercept = 0, slope = 0;
    // Only the first nine samples, the three levels 3, 2 and 1, enter the line; the blank is left
    // out.
    textbookLine(xCs.mid(0, 9), yResps.mid(0, 9), intercept, slope);
    int farthest = -1;
    double largest = -1;
    // Only level 1 (positions 6–8), the level below the LLOQ of 2, is searched for the farthest
    // sample.
    for (int i = 6; i < 9; ++i) {
        const double residual = std::fabs(yResps.at(i) - (intercept + slope * xCs.at(i)));
        // Requiring more than 1e-9 over the best so far keeps the earlier position on a near tie.
        if (residual > largest + 1e-9) {
            largest = residual;
            farthest = i;
        }
    }
    QCOMPARE(farthest, expectedRemoved);

    QList<double> prunedY;
    QList<double> prunedX;
    QList<unsigned char> prunedReps;
    // The facade must agree with the textbook line on which sample goes.
    QCOMPARE(m_qa->pruneReplicatesAroundCurrentLLOQ(yResps, xCs, reps, 2.0, prunedY, prunedX, prunedReps),
             expectedRemoved);
    // Level 1 drops from three replicates to two; every other level keeps its count.
    QCOMPARE(prunedReps, toReps({3, 3, 2, 2}));
    QCOMPARE(prunedY.size(), 10);
}

// An LLOQ at the highest concentration, or none at all, prunes at the top of
// the curve.
void tst_Autofit::pruningAtLLOQOfTopOrNone_data()
{
    QTest::addColumn<double>("lloq");
    QTest::newRow("lloq-at-top") << 10.0;
    QTest::newRow("lloq-negative") << -1.0;
}

void tst_Autofit::pruningAtLLOQOfTopOrNone()
{
    QFETCH(double, lloq);

    // The top level {1000, 1010, 990} has mean 1000 and sample SD 10, and both 1010 and 990
    // deviate by exactly one SD, so the case checks only that a top sample went, not which one.
    const QList<double> xCs{10, 10, 10, 5, 5, 5, 1, 1, 1, 1, 0, 0};
    const QList<double> yResps{1000, 1010, 990, 500, 530, 498, 100, 101, 99, 130, 10, 11};
    const QList<unsigned char> reps = toReps({3, 3, 4, 2});

    QList<double> aroundY, aroundX, topY, topX;
    QList<unsigned char> aroundReps, topReps;
    // An LLOQ at the top or below zero must make both prunings give identical results.
    const int around = m_qa->pruneReplicatesAroundCurrentLLOQ(yResps, xCs, reps, lloq, aroundY, aroundX, aroundReps);
    const int top = m_qa->pruneReplicatesAtTOC(yResps, xCs, reps, lloq, topY, topX, topReps);
    QVERIFY(around >= 0);
    QCOMPARE(around, top);
    QCOMPARE(aroundY, topY);
    QCOMPARE(aroundX, topX);
    QCOMPARE(aroundReps, topReps);
    // The top level (1000, 1010, 990) loses one.
    QVERIFY(around <= 2);
    QCOMPARE(aroundReps, toReps({2, 3, 4, 2}));
}

void tst_Autofit::candidateChoice_data()
{
    QTest::addColumn<QList<CandidateChoice::Figures>>("candidates");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<int>("expected");

    // Levels at 0 (blank), 1, 12 and 30 in duplicate, as the fits sort them.
    const QList<double> sorted{0, 0, 1, 1, 12, 12, 30, 30};
    const Counts pairs{2, 2, 2, 2};
    const QList<double> exact{100, 100, 100, 100};

    // The lowest LLOQ wins outright, here 0.5 against 0.8, even with the lower R squared.
    QTest::newRow("lowest-lloq") << QList<CandidateChoice::Figures>{figures(0.5, 0.9, {}, {}, sorted),
                                                                    figures(0.8, 0.99, {}, {}, sorted)}
                                 << pairs << 0;
    // 12 and 12 tie; only the level above 12 counts (the first would win if
    // the LLOQ level itself were scored).
    QTest::newRow("tie-decided-by-levels-above") << QList<CandidateChoice::Figures>{
        figures(12, 0.9, {0, 0, 1, 9}, exact, sorted), figures(-1, 1, {}, {}, sorted),
        figures(12, 0.8, {0, 0, 20, 2}, exact, sorted), figures(30, 1, {}, {}, sorted)}
                                                 << pairs << 2;
    // CVs are equal; a recovery of 105 lies 5 from 100 while 90 lies 10 away, so the second
    // candidate wins.
    QTest::newRow("tie-recovery-bias-counts") << QList<CandidateChoice::Figures>{
        figures(12, 0.9, {0, 0, 0, 1}, {100, 100, 100, 90}, sorted),
        figures(12, 0.8, {0, 0, 0, 1}, {100, 100, 100, 105}, sorted)}
                                              << pairs << 1;
    // Equal CV and recovery scores leave R squared to decide: 0.99 beats 0.98.
    QTest::newRow("equal-sums-higher-rsquared") << QList<CandidateChoice::Figures>{
        figures(12, 0.98, {0, 0, 0, 5}, exact, sorted), figures(12, 0.99, {0, 0, 0, 5}, exact, sorted)}
                                                << pairs << 1;
    // A full tie keeps the earlier candidate.
    QTest::newRow("all-equal-first-wins") << QList<CandidateChoice::Figures>{
        figures(12, 0.98, {0, 0, 0, 5}, exact, sorted), figures(12, 0.98, {0, 0, 0, 5}, exact, sorted)}
                                          << pairs << 0;
    // The only candidate with a non-negative LLOQ wins despite its R squared of 0.2.
    QTest::newRow("lone-eligible-poor-rsquared") << QList<CandidateChoice::Figures>{
        figures(-1, 0.99), figures(30, 0.2, {}, {}, sorted), figures(-1, 0.99)}
                                                 << pairs << 1;
    // The third shares the LLOQ and would win on everything, but only the
    // first tie is judged.
    QTest::newRow("only-first-tie-judged") << QList<CandidateChoice::Figures>{
        figures(12, 0.9, {0, 0, 0, 5}, exact, sorted), figures(12, 0.8, {0, 0, 0, 5}, exact, sorted),
        figures(12, 1, {0, 0, 0, 0}, exact, sorted)}
                                           << pairs << 0;
    // At the top standard nothing above is scored: R squared decides even
    // though the first is far better at every lower level.
    QTest::newRow("lloq-at-top-rsquared-decides") << QList<CandidateChoice::Figures>{
        figures(30, 0.9, {0, 0, 0, 0}, exact, sorted), figures(30, 0.95, {50, 50, 50, 0}, exact, sorted)}
                                                  << pairs << 1;
    // The NaN in the first candidate's score makes every comparison false, so the first is never
    // displaced, despite its R squared of 0.5.
    QTest::newRow("not-a-number-sum-keeps-first") << QList<CandidateChoice::Figures>{
        figures(12, 0.5, {0, 0, 0, kNaN}, exact, sorted), figures(12, 0.99, {0, 0, 0, 0}, exact, sorted)}
                                                  << pairs << 0;
    // LLOQs of 1e10 and 2e10, far above every standard, make neither candidate eligible, and −1
    // comes back.
    QTest::newRow("huge-lloq-never") << QList<CandidateChoice::Figures>{figures(1e10, 1), figures(2e10, 1)} << pairs
                                     << -1;
    // A NaN LLOQ is not eligible, so the candidate with LLOQ 5 wins despite its lower R squared.
    QTest::newRow("nan-lloq-not-eligible") << QList<CandidateChoice::Figures>{figures(kNaN, 1), figures(5, 0.5)}
                                           << pairs << 1;
    QTest::newRow("all-negative") << QList<CandidateChoice::Figures>{figures(-1, 1), figures(-1, 1)} << pairs << -1;
    // No candidates give −1.
    QTest::newRow("empty") << QList<CandidateChoice::Figures>{} << pairs << -1;

    // Unequal counts, highest level first: 4 at 25, 2 at 5, 2 at 1, a blank
    // of 3. Walking down from 25 by each level's own count stops at 1, so
    // levels 25 and 5 are scored; a walk by the counts in the caller's order
    // would score level 1 as well and choose the other candidate.
    const QList<double> uneven{0, 0, 0, 1, 1, 5, 5, 25, 25, 25, 25};
    const Counts unevenCounts{4, 2, 2, 3};
    // The scored levels are 5 and 25: the first sums 1 + 1 = 2 and the second 5 + 5 = 10, so the
    // first wins; scoring level 1 too would give 52 against 10.
    QTest::newRow("unequal-counts-first") << QList<CandidateChoice::Figures>{
        figures(1, 0.9, {0, 50, 1, 1}, exact, uneven), figures(1, 0.9, {0, 0, 5, 5}, exact, uneven)}
                                          << unevenCounts << 0;
    QTest::newRow("unequal-counts-second") << QList<CandidateChoice::Figures>{
        figures(1, 0.9, {0, 0, 5, 5}, exact, uneven), figures(1, 0.9, {0, 50, 1, 1}, exact, uneven)}
                                           << unevenCounts << 1;

    // Lists that end early stop the walk; what was scored decides.
    QTest::newRow("counts-shorter-than-levels") << QList<CandidateChoice::Figures>{
        figures(12, 0.9, {0, 0, 0, 0}, exact, sorted), figures(12, 0.95, {0, 0, 0, 9}, exact, sorted)}
                                                << Counts{2, 2} << 1;
    // With only one concentration in sortedConcs, the first still wins despite its lower R
    // squared, so this case is not settled by R squared.
    QTest::newRow("concentrations-end-early") << QList<CandidateChoice::Figures>{
        figures(12, 0.9, {0, 9, 9, 1}, exact, {30}), figures(12, 0.95, {0, 0, 0, 5}, exact, {30})}
                                              << pairs << 0;
    // The second candidate's shorter lists end its walk early; its higher R squared then decides.
    QTest::newRow("tie-lists-shorter") << QList<CandidateChoice::Figures>{
        figures(12, 0.9, {0, 0, 0, 0}, exact, sorted), figures(12, 0.95, {0, 0}, {100, 100}, sorted)}
                                       << pairs << 1;
}

void tst_Autofit::candidateChoice()
{
    QFETCH(QList<CandidateChoice::Figures>, candidates);
    QFETCH(Counts, counts);
    QFETCH(int, expected);
    // choose returns the index of the chosen candidate or −1; the counts go in highest level
    // first.
    QCOMPARE(CandidateChoice::choose(candidates, toReps(counts)), expected);
}

void tst_Autofit::optFitWLSKeepsTheChosenCandidate()
{
    const Standards s = eightByThree();
    // A fit under "keep" is made first, so the test can prove that optFitWLS leaves fits outside
    // its stem alone.
    QVERIFY(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_Linear).status == 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));

    QString id = QStringLiteral("untouched");
    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 77, lloq = 77, slope = 77, lod = 77;
    // id starts as "untouched", so an unwritten id would fail the checks below.
    QCOMPARE(m_qa->optFitWLS(QStringLiteral("X"), s.yResps, s.xCs, s.reps, 50, id, type, curve, rSquared, lloq,
                             slope, lod),
             0);

    const QString log = logText();
    // The log shows the default table fits types 4 and 5, named stem_index_type_type.
    QVERIFY(log.contains(QStringLiteral("Blending scID=X_0_type_4 and scType=4 ")));
    QVERIFY(log.contains(QStringLiteral("Blending scID=X_1_type_5 and scType=5 ")));
    QVERIFY2(id == QLatin1String("X_0_type_4") || id == QLatin1String("X_1_type_5"), qPrintable(id));
    QCOMPARE(type, id.endsWith(QLatin1String("_4")) ? SC_Uni4PL : SC_Uni5PL);
    // Of the working fits under the stem, only the chosen one remains.
    QCOMPARE(keysStartingWith(*m_qa, QStringLiteral("X")), QStringList{id});
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("keep")), kept);

    // The same fits made one by one, and the rule applied to them.
    const Fit f4 = fitOnce(*m_qa, QStringLiteral("ref4"), s, SC_Uni4PL);
    const Fit f5 = fitOnce(*m_qa, QStringLiteral("ref5"), s, SC_Uni5PL);
    // Both reference fits need an LLOQ, or the rule would have nothing to compare.
    QVERIFY(f4.lloq >= 0 && f5.lloq >= 0);
    // The reference fits use the same standards under other ids, so the rule applied to their
    // figures must give the same choice as optFitWLS.
    const int expected = CandidateChoice::choose(
        {figures(f4.lloq, f4.rSquared, f4.cvList, f4.recoveryList, f4.sortedConcs),
         figures(f5.lloq, f5.rSquared, f5.cvList, f5.recoveryList, f5.sortedConcs)},
        s.reps);
    QCOMPARE(type, expected == 0 ? SC_Uni4PL : SC_Uni5PL);
    Fit const &ref = expected == 0 ? f4 : f5;
    QCOMPARE(curve, ref.curve);
    QCOMPARE(rSquared, ref.rSquared);
    QCOMPARE(lloq, ref.lloq);
    QCOMPARE(slope, ref.slope);
    QCOMPARE(lod, ref.lod);
}

void tst_Autofit::optFitWLSTables_data()
{
    QTest::addColumn<QList<int>>("table");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expectedID");
    QTest::addColumn<QString>("critical");

    // The unsupported type 7 fails and is never chosen; the status is the
    // chosen candidate's.
    QTest::newRow("second-fails") << QList<int>{4, 7} << 2 << "X_0_type_4"
                                  << "[Critical] X_1_type_7: rsq=-1,lloq=-1,slope=0,lod=-1";
    QTest::newRow("first-fails") << QList<int>{7, 4} << 2 << "X_1_type_4"
                                 << "[Critical] X_0_type_7: rsq=-1,lloq=-1,slope=0,lod=-1";
    // Identical candidates tie on everything: the first stays.
    QTest::newRow("identical-candidates") << QList<int>{4, 4} << 2 << "X_0_type_4" << QString();
    // A count beyond the table's storage reads only the table.
    QTest::newRow("count-beyond-table") << QList<int>{4, 4} << 5 << "X_0_type_4" << QString();
    QTest::newRow("count-one") << QList<int>{4, 7} << 1 << "X_0_type_4" << QString();
}

void tst_Autofit::optFitWLSTables()
{
    QFETCH(QList<int>, table);
    QFETCH(int, count);
    QFETCH(QString, expectedID);
    QFETCH(QString, critical);

    // The guard is made before the table is overwritten, so the original entries are saved first.
    TableGuard guard;
    QuantitativeAnalysis::AutoFitCurves[0] = static_cast<SCTypes>(table.at(0));
    QuantitativeAnalysis::AutoFitCurves[1] = static_cast<SCTypes>(table.at(1));
    // The count says how many table entries are tried; the rows set it beyond, at and below the
    // two stored entries.
    QuantitativeAnalysis::AutoFitCurvesNum = count;

    const Standards s = eightByThree();
    QString id;
    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 77, lloq = 77, slope = 77, lod = 77;
    QCOMPARE(m_qa->optFitWLS(QStringLiteral("X"), s.yResps, s.xCs, s.reps, 50, id, type, curve, rSquared, lloq,
                             slope, lod),
             0);
    QCOMPARE(id, expectedID);
    // Every row expects type 4, since the other entry either fails, is the same type, or is never
    // tried.
    QCOMPARE(type, SC_Uni4PL);
    QCOMPARE(keysStartingWith(*m_qa, QStringLiteral("X")), QStringList{expectedID});

    // A reference fit of type 4 on the same standards must reproduce the curve, LLOQ and R squared
    // exactly.
    const Fit ref = fitOnce(*m_qa, QStringLiteral("ref"), s, SC_Uni4PL);
    QCOMPARE(curve, ref.curve);
    QCOMPARE(lloq, ref.lloq);
    QCOMPARE(rSquared, ref.rSquared);

    const QString log = logText();
    if (!critical.isEmpty())
        QVERIFY2(log.contains(critical + QLatin1Char('\n')), qPrintable(log));
    // No third candidate is ever named, even when the count is 5.
    QVERIFY(!log.contains(QStringLiteral("X_2_type")));
    // One fit is logged per tried entry: one for a count of 1, otherwise two.
    QCOMPARE(log.count(QStringLiteral("Blending scID=X_")), count == 1 ? 1 : 2);
}

void tst_Autofit::optFitWLSWithoutAnyLLOQ()
{
    struct Case {
        char const *name;
        QList<int> table;
        int count;
        int cvLimit;
        int status;
    };
    // No level passes a CV limit below 0; an empty table fits nothing; two
    // failing candidates return the last failure.
    const QList<Case> cases{{"no-level-passes", {4, 5}, 2, -1, 0},
                            {"empty-table", {4, 5}, 0, 20, 0},
                            {"all-fail", {7, 7}, 2, 20, -2}};
    const Standards s = eightByThree();
    for (Case const &c : cases) {
        // Made inside the loop, so the tables are restored at the end of each pass, before the
        // next case overwrites them.
        TableGuard guard;
        QuantitativeAnalysis::AutoFitCurves[0] = static_cast<SCTypes>(c.table.at(0));
        QuantitativeAnalysis::AutoFitCurves[1] = static_cast<SCTypes>(c.table.at(1));
        QuantitativeAnalysis::AutoFitCurvesNum = c.count;
        // Each pass sets the limit explicitly, because m_params keeps the previous pass's value.
        m_params.lloqCvLimit = c.cvLimit;

        const QString stem = QLatin1String(c.name);
        QString id = QStringLiteral("untouched");
        SCTypes type = SC_Linear;
        const QList<QPointF> before{{1, 2}};
        QList<QPointF> curve = before;
        double rSquared = 77, lloq = 77, slope = 77, lod = 77;
        // Without a choice the id, type and curve stay as given, while the four figures are set to
        // −1.
        QCOMPARE(m_qa->optFitWLS(stem, s.yResps, s.xCs, s.reps, 50, id, type, curve, rSquared, lloq, slope, lod),
                 c.status);
        QCOMPARE(id, QStringLiteral("untouched"));
        QCOMPARE(type, SC_Linear);
        QCOMPARE(curve, before);
        QCOMPARE(rSquared, -1.0);
        QCOMPARE(lloq, -1.0);
        QCOMPARE(slope, -1.0);
        QCOMPARE(lod, -1.0);
        // No working fit under the stem is left behind.
        QVERIFY(keysStartingWith(*m_qa, stem).isEmpty());
        QVERIFY2(logText().contains(QStringLiteral("[Warning] ") + stem
                                    + QStringLiteral(": Not able to find an optimal model out of all available "
                                                     "models\n")),
                 c.name);
    }
}

// Identical top replicates back-calculate to one value (CV 0) while every
// lower level scatters by more than 1 %: with a CV limit of 1 % only the top
// passes, both
// candidates share the top as LLOQ, nothing above it is scored and the
// higher R squared must win.
void tst_Autofit::optFitWLSTopLLOQLeavesItToRSquared()
{
    Standards s = eightByThree();
    // Copying the first response makes the three top replicates identical.
    s.yResps[1] = s.yResps[0];
    s.yResps[2] = s.yResps[0];
    // A CV limit of 1 %, set before the reference fits, so they see the same limit as optFitWLS.
    m_params.lloqCvLimit = 1;

    const Fit f4 = fitOnce(*m_qa, QStringLiteral("ref4"), s, SC_Uni4PL);
    const Fit f5 = fitOnce(*m_qa, QStringLiteral("ref5"), s, SC_Uni5PL);
    QCOMPARE(f4.lloq, 1000.0);
    QCOMPARE(f5.lloq, 1000.0);
    // Unequal R squared values are needed, or the choice would fall to the first-wins tie rule.
    QVERIFY(f4.rSquared != f5.rSquared);

    QString id;
    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 77, lloq = 77, slope = 77, lod = 77;
    QCOMPARE(m_qa->optFitWLS(QStringLiteral("X"), s.yResps, s.xCs, s.reps, 50, id, type, curve, rSquared, lloq,
                             slope, lod),
             0);
    // The candidate with the higher R squared must be returned.
    QCOMPARE(type, f4.rSquared > f5.rSquared ? SC_Uni4PL : SC_Uni5PL);
    QCOMPARE(rSquared, std::max(f4.rSquared, f5.rSquared));
    QCOMPARE(lloq, 1000.0);
}

void tst_Autofit::bestCurveFitKeepsChoiceUnderIdentifier()
{
    const Standards s = eightByThree();
    // Existing fits under the target identifier and under another name show what bestCurveFit
    // replaces and what it leaves.
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("S7"), s, SC_Linear).status, 0);
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("other"), s, SC_Uni4PL).status, 0);
    CurveFit *old = m_qa->m_curveFits.value(QStringLiteral("S7"));
    CurveFit *other = m_qa->m_curveFits.value(QStringLiteral("other"));

    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 77, lloq = 77, slope = 77, lod = 77;
    QCOMPARE(m_qa->bestCurveFit(QStringLiteral("S7"), s.yResps, s.xCs, s.reps, 50, type, curve, rSquared, lloq, slope,
                                lod),
             0);

    const QString log = logText();
    // The types that the logged candidate names show the best-fit table holds, in order.
    const QList<int> types{4, 5, 9, 10};
    for (int i = 0; i < types.size(); ++i) {
        QVERIFY(log.contains(QStringLiteral("Blending scID=S7_%1_type_%2 and scType=%2 ").arg(i).arg(types.at(i))));
    }
    // The log also shows a line for type 18 from checkCompetitativeAssay.
    QVERIFY(log.contains(QStringLiteral("checkCompetitativeAssay_18: rsq=")));
    QVERIFY(keysStartingWith(*m_qa, QStringLiteral("S7_")).isEmpty());
    // The fit under S7 is a new object: the chosen candidate replaced the old linear fit.
    QVERIFY(m_qa->m_curveFits.value(QStringLiteral("S7")) != old);
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("other")), other);

    // The model kept under S7 is the one whose curve came back.
    QList<double> xs;
    for (QPointF const &p : curve)
        xs << p.x();
    QList<double> ys;
    // Evaluating the stored model at the curve's x values reproduces its y values to 1e-12, so the
    // stored model is the one whose curve came back.
    QCOMPARE(m_qa->evaluateFittedModel(QStringLiteral("S7"), xs, ys), 0);
    for (qsizetype i = 0; i < curve.size(); ++i)
        QUORIN_COMPARE_NUM(ys.at(i), curve.at(i).y(), 1e-12, 1e-12);

    // The choice by the rule over the four fits made one by one.
    QList<CandidateChoice::Figures> all;
    QList<Fit> refs;
    for (int t : types) {
        // Separate reference fits with the same types give the figures to apply the rule to.
        refs << fitOnce(*m_qa, QStringLiteral("ref%1").arg(t), s, static_cast<SCTypes>(t));
        Fit const &f = refs.last();
        all << figures(f.lloq, f.rSquared, f.cvList, f.recoveryList, f.sortedConcs);
    }
    const int expected = CandidateChoice::choose(all, s.reps);
    QVERIFY(expected >= 0);
    QCOMPARE(static_cast<int>(type), types.at(expected));
    QCOMPARE(curve, refs.at(expected).curve);
    QCOMPARE(lloq, refs.at(expected).lloq);
    QCOMPARE(rSquared, refs.at(expected).rSquared);
    QCOMPARE(lod, refs.at(expected).lod);
    QCOMPARE(slope, refs.at(expected).slope);
}

void tst_Autofit::bestCurveFitWithoutChoice_data()
{
    QTest::addColumn<QList<int>>("table");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cvLimit");
    QTest::addColumn<QString>("critical");

    // No level passes a CV limit below 0, so no candidate has an LLOQ and none can be chosen.
    QTest::newRow("no-level-passes") << QList<int>{4, 5, 9, 10} << 4 << -1 << QString();
    QTest::newRow("empty-table") << QList<int>{4, 5, 9, 10} << 0 << 20 << QString();
    // Four unsupported candidates all fail; the critical line of the last one, index 3, is
    // expected.
    QTest::newRow("all-fail") << QList<int>{7, 7, 7, 7} << 4 << 20
                              << "[Critical] S7_3_type_7 bestCurveFit: rsq=-1,lloq=-1,slope=0,lod=-1\n";
}

void tst_Autofit::bestCurveFitWithoutChoice()
{
    QFETCH(QList<int>, table);
    QFETCH(int, count);
    QFETCH(int, cvLimit);
    QFETCH(QString, critical);

    TableGuard guard;
    for (int i = 0; i < 4; ++i)
        QuantitativeAnalysis::BestFitCurves[i] = static_cast<SCTypes>(table.at(i));
    QuantitativeAnalysis::BestFitCurvesNum = count;

    const Standards s = eightByThree();
    // The reference fit under S7 is made before the CV limit changes, so it has the default limit.
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("S7"), s, SC_Linear).status, 0);
    CurveFit *old = m_qa->m_curveFits.value(QStringLiteral("S7"));
    m_params.lloqCvLimit = cvLimit;

    SCTypes type = SC_Linear;
    const QList<QPointF> before{{1, 2}};
    QList<QPointF> curve = before;
    double rSquared = 77, lloq = 77, slope = 77, lod = 77;
    // −1 is the status when no candidate is chosen, even though each candidate's failure may have
    // its own status.
    QCOMPARE(m_qa->bestCurveFit(QStringLiteral("S7"), s.yResps, s.xCs, s.reps, 50, type, curve, rSquared, lloq, slope,
                                lod),
             -1);
    QCOMPARE(type, SC_Linear);
    QCOMPARE(curve, before);
    QCOMPARE(rSquared, -1.0);
    QCOMPARE(lloq, -1.0);
    QCOMPARE(slope, -1.0);
    QCOMPARE(lod, -1.0);
    // The failed selection must leave the earlier fit under S7 in place.
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("S7")), old);
    QVERIFY(keysStartingWith(*m_qa, QStringLiteral("S7_")).isEmpty());
    // No entry under an empty name is created by the failed lookup.
    QVERIFY(!m_qa->m_curveFits.contains(QString()));

    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("[Warning] bestCurveFit for S7: Not able to find an optimal model out of all "
                                        "available models\n")));
    // The chosen name is empty when nothing was chosen, which this critical line records.
    QVERIFY(log.contains(QStringLiteral("[Critical] bestCurveFit: Internal state is wrong with optSC object not "
                                        "found in the map with name \n")));
    if (!critical.isEmpty())
        QVERIFY2(log.contains(critical), qPrintable(log));
    // Four candidates are logged when the table is tried, none when its count is zero.
    QCOMPARE(log.count(QStringLiteral("Blending scID=S7_")), count == 0 ? 0 : 4);
}

void tst_Autofit::bestCurveFitOnFallingStandards()
{
    const Standards s = eightByThree(kFalling);

    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 77, lloq = 77, slope = 77, lod = 77;
    // On falling standards bestCurveFit logs bCIAssay=1 and must agree with bestCurveFitCIA called
    // directly.
    const int status = m_qa->bestCurveFit(QStringLiteral("A"), s.yResps, s.xCs, s.reps, 50, type, curve, rSquared,
                                          lloq, slope, lod);
    QVERIFY(logText().contains(QStringLiteral("bCIAssay=1")));

    SCTypes twinType = SC_Linear;
    QList<QPointF> twinCurve;
    double twinRSquared = 77, twinLLOQ = 77, twinSlope = 77, twinLOD = 77;
    // The direct call uses identifier B, so both results can exist in the map at once.
    const int twinStatus = m_qa->bestCurveFitCIA(QStringLiteral("B"), s.yResps, s.xCs, s.reps, 50, twinType,
                                                 twinCurve, twinRSquared, twinLLOQ, twinSlope, twinLOD);
    QCOMPARE(status, twinStatus);
    QCOMPARE(status, 0);
    QCOMPARE(type, twinType);
    // The chosen type lies among 16–19, the range the competitive path chooses from.
    QVERIFY(static_cast<int>(type) >= 16 && static_cast<int>(type) <= 19);
    QCOMPARE(curve, twinCurve);
    QCOMPARE(rSquared, twinRSquared);
    QCOMPARE(lloq, twinLLOQ);
    QCOMPARE(slope, twinSlope);
    QCOMPARE(lod, twinLOD);
    QVERIFY(m_qa->m_curveFits.contains(QStringLiteral("A")));
    // The competitive path also removes every working fit named after A.
    QVERIFY(keysStartingWith(*m_qa, QStringLiteral("A_")).isEmpty());
}

void tst_Autofit::verifyCleanMap(QString const &prefix, CurveFit *kept)
{
    // A failing check returns only from this helper, so the calling slot goes on, while QTest
    // still records the failure. On failure the message lists every key in the map.
    QVERIFY2(keysStartingWith(*m_qa, prefix).isEmpty(), qPrintable(m_qa->m_curveFits.keys().join(QLatin1Char(' '))));
    // kept may be null when no "keep" fit was made; the map must then still have none.
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("keep")), kept);
}

void tst_Autofit::weightedResidualTest_data()
{
    QTest::addColumn<QList<double>>("yResps");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QList<double>>("fitted");
    QTest::addColumn<double>("fence");
    QTest::addColumn<QList<int>>("candidates");
    QTest::addColumn<QList<int>>("largestFirst");

    // Responses of 1 make each weighted residual |1 - fitted|: 0.01, 0.02,
    // 0.02, 0.03, 0.02, 0.01, 0.5, 0.02. Sorted, Q1 is at 8/4 = 2 (0.02), Q3
    // at 6 (0.03), so the fence is 0.03 + 1.5 x 0.01.
    const QList<double> ones(8, 1.0);
    QTest::newRow("fence-example") << ones << Counts{4, 4}
                                   << QList<double>{0.99, 0.98, 0.98, 0.97, 0.98, 0.99, 0.5, 0.98} << 0.045
                                   << QList<int>{6} << QList<int>{6};
    // Q1 = Q3 = 0.25: residuals equal to the fence are not candidates.
    QTest::newRow("equal-to-fence") << ones << Counts{8}
                                    << QList<double>{0.75, 0.75, 0.75, 0.25, 0.75, 0.75, 0.75, 0.75} << 0.25
                                    << QList<int>{3} << QList<int>{3};
    // Residuals are 0.3 at position 2 and 0.6 at position 7, zero elsewhere, so the fence is 0 and
    // candidates come in position order {2, 7} while the largest-first order gives {7, 2}.
    QTest::newRow("largest-first") << QList<double>(10, 1.0) << Counts{5, 5}
                                   << QList<double>{1, 1, 0.7, 1, 1, 1, 1, 0.4, 1, 1} << 0.0 << QList<int>{2, 7}
                                   << QList<int>{7, 2};
    // The zero-mean level gives inf and NaN; the quartiles come from the
    // eight finite values (0.1 x 7, 0.8), and only index 9 is beyond.
    QTest::newRow("zero-mean-level") << QList<double>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1} << Counts{2, 8}
                                     << QList<double>{1, 0, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.2} << 0.1
                                     << QList<int>{9} << QList<int>{9};
    // With no finite residual the fence is NaN and nothing is a candidate.
    QTest::newRow("no-finite-value") << QList<double>{0, 0} << Counts{2} << QList<double>{1, 1} << kNaN
                                     << QList<int>{} << QList<int>{};
    QTest::newRow("empty") << QList<double>{} << Counts{} << QList<double>{} << kNaN << QList<int>{} << QList<int>{};
}

void tst_Autofit::weightedResidualTest()
{
    QFETCH(QList<double>, yResps);
    QFETCH(Counts, counts);
    QFETCH(QList<double>, fitted);
    QFETCH(double, fence);
    QFETCH(QList<int>, candidates);
    QFETCH(QList<int>, largestFirst);

    WeightedResiduals test;
    // compute takes the facade as well as the standards and fitted values, and returns 0 on every
    // row here.
    QCOMPARE(test.compute(*m_qa, yResps, toReps(counts), fitted), 0);
    if (std::isnan(fence))
        QVERIFY(std::isnan(test.fence));
    else
        QUORIN_COMPARE_NUM(test.fence, fence, 1e-12, 1e-12);
    QCOMPARE(test.candidates, candidates);
    QCOMPARE(test.candidatesLargestFirst(), largestFirst);
}

// Each search finds the planted sample; the automatic fit's result is what
// an independent fit of the standards without it gives, and no worse than
// the fit of all standards.
void tst_Autofit::outlierSearches_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("workingFit");

    QTest::newRow("global-pass-finds-outlier") << "grossOutlier" << QList<int>{19} << "-gOLs=1";
    QTest::newRow("local-loop-prunes-replicate") << "prunedReplicate" << QList<int>{7} << "-locOLs7";
}

void tst_Autofit::outlierSearches()
{
    QFETCH(QString, fixtureName);
    QFETCH(QList<int>, expected);
    QFETCH(QString, workingFit);

    const Standards s = fixture(fixtureName);
    // A fit under "keep" must survive both searches unchanged.
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_Uni4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));

    // The initial 42 must be replaced, not appended to.
    QList<int> outliers{42};
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_Uni4PL, outliers), 0);
    QCOMPARE(outliers, expected);
    verifyCleanMap(kIdentifyPrefix, kept);
    QVERIFY(logText().contains(QStringLiteral("Blending scID=") + kIdentifyPrefix + workingFit));

    // Without the planted sample the standards reach their lowest level.
    const double lowest = s.xCs.at(s.xCs.size() - s.reps.last() - 1);
    const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.outliers, expected);
    QCOMPARE(a.lloq, lowest);
    verifyCleanMap(QStringLiteral("AFautoInternalTemp$@!"), kept);
    // Exactly one fit is stored under the caller's identifier.
    QCOMPARE(m_qa->m_curveFits.count(QStringLiteral("AF")), 1);
    QVERIFY(logText().contains(QStringLiteral("Blending scID=AFautoInternalTemp$@!") + workingFit));

    QString id;
    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(m_qa->optFitWLS(QStringLiteral("all"), s.yResps, s.xCs, s.reps, 50, id, type, curve, rSquared, lloq,
                             slope, lod),
             0);
    // Fitting all standards, planted sample included, must give a strictly higher LLOQ than the
    // automatic fit.
    QVERIFY2(lloq > a.lloq, qPrintable(QStringLiteral("%1 against %2").arg(lloq).arg(a.lloq)));

    // An independent fit of the reduced standards with the type chosen must reproduce the
    // automatic result exactly.
    const Fit reduced = fitOnce(*m_qa, QStringLiteral("reduced"), without(s, expected), a.type);
    QCOMPARE(reduced.lloq, a.lloq);
    QCOMPARE(reduced.rSquared, a.rSquared);
    QCOMPARE(reduced.curve, a.curve);

    // The model kept under the caller's identifier is the one described.
    QList<double> xs;
    for (QPointF const &p : a.curve)
        xs << p.x();
    QList<double> ys;
    QCOMPARE(m_qa->evaluateFittedModel(QStringLiteral("AF"), xs, ys), 0);
    for (qsizetype i = 0; i < a.curve.size(); ++i)
        QUORIN_COMPARE_NUM(ys.at(i), a.curve.at(i).y(), 1e-12, 1e-12);
}

void tst_Autofit::searchBudgets_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("identifyBudgets");
    QTest::addColumn<QString>("autoBudgets");

    // 21 non-blank: cap ceil(5.25) = 6, global floor(2.1) = 2 (the quartile
    // test flags at least two).
    QTest::newRow("24-in-8-levels-gross-outlier")
        << "grossOutlier" << "nonblank_pts=21 tot std pts=8 max_removals=6 global_ols_rem=2 local_ols=4"
        << "nonblank_pts=21 tot std pts=8 max_removals=6 global_ols_rem=2 local_ols=4";
    QTest::newRow("24-in-8-levels-two-candidates")
        << "twoLevelsHit" << "nonblank_pts=21 tot std pts=8 max_removals=6 global_ols_rem=2 local_ols=4"
        << "nonblank_pts=21 tot std pts=8 max_removals=6 global_ols_rem=2 local_ols=4";
    // Nine non-blank: cap ceil(2.25) = 3, global floor(0.9) = 0.
    QTest::newRow("nine-nonblank") << "prunedReplicate"
                                   << "nonblank_pts=9 tot std pts=6 max_removals=3 global_ols_rem=0 local_ols=3"
                                   << "nonblank_pts=9 tot std pts=6 max_removals=3 global_ols_rem=0 local_ols=3";
}

void tst_Autofit::searchBudgets()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, identifyBudgets);
    QFETCH(QString, autoBudgets);

    const Standards s = fixture(fixtureName);
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_Uni4PL, outliers), 0);
    QCOMPARE(autoFit(*m_qa, QStringLiteral("AF"), s).status, 0);

    const QString log = logText();
    // The fit figures vary with the fixture and are matched loosely, while the budget part is
    // escaped and matched literally.
    const QString figures = QStringLiteral("LLOQ=\\S+ RSquared=\\S+ LOD=\\S+ slopeCurve=\\S+ ");
    const QRegularExpression identify(QStringLiteral("\\[Info\\] identifyCurveOutliers after first OptFit: ") + figures
                                      + QRegularExpression::escape(identifyBudgets)
                                      + QStringLiteral(" resid-med=\\S+\n"));
    // On failure the message shows 300 characters of the log from the budget line onward.
    QVERIFY2(identify.match(log).hasMatch(),
             qPrintable(log.mid(log.indexOf(QStringLiteral("after first OptFit")), 300)));
    const QRegularExpression automatic(QStringLiteral("\\[Info\\] autoFitStandardCurve: before remove global "
                                                      "outliers: ")
                                       + figures + QRegularExpression::escape(autoBudgets)
                                       + QStringLiteral(" resid-med=\\S+\n"));
    QVERIFY2(automatic.match(log).hasMatch(),
             qPrintable(log.mid(log.indexOf(QStringLiteral("before remove global")), 300)));
}

void tst_Autofit::acceptableAtOnce()
{
    const Standards s = eightByThree();
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_Uni4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));

    // Clean standards leave the initial 42 untouched: no outliers are reported.
    QList<int> outliers{42};
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_Uni4PL, outliers), 0);
    QCOMPARE(outliers, QList<int>{42});
    verifyCleanMap(kIdentifyPrefix, kept);
    QVERIFY(logText().contains(QStringLiteral("[Info] identifyCurveOutliers: found optimal curve with curveType=4 ")));
    // No global-phase refit is logged, since the first fit was already acceptable.
    QVERIFY(!logText().contains(QStringLiteral("-gOLs=")));

    // The selection's choice, moved under the caller's identifier.
    QString id;
    SCTypes type = SC_Linear;
    QList<QPointF> curve;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(m_qa->optFitWLS(QStringLiteral("ref"), s.yResps, s.xCs, s.reps, 50, id, type, curve, rSquared, lloq,
                             slope, lod),
             0);
    // The plain selection already reaches position 18, the lowest non-blank level.
    QCOMPARE(lloq, s.xCs.at(18));

    // With nothing removed, the automatic fit must return exactly what optFitWLS returns.
    const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.outliers, QList<int>{42});
    QCOMPARE(a.type, type);
    QCOMPARE(a.curve, curve);
    QCOMPARE(a.rSquared, rSquared);
    QCOMPARE(a.lloq, lloq);
    QCOMPARE(a.slope, slope);
    QCOMPARE(a.lod, lod);
    verifyCleanMap(QStringLiteral("AFautoInternalTemp$@!"), kept);
    QVERIFY(m_qa->m_curveFits.value(QStringLiteral("AF")));
    QVERIFY(logText().contains(QStringLiteral("[Info] autoFitStandardCurve: without removing any points, found "
                                              "optimal curve with curveType=")));
}

void tst_Autofit::globalPhaseLimits_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("globalFit");
    QTest::addColumn<QList<int>>("neverRemoved");
    QTest::addColumn<QList<int>>("removed");

    // The candidate's level keeps two: skipped, yet the refit runs with 0.
    QTest::newRow("level-of-two-never-loses") << "outlierInPair" << "-gOLs=0" << QList<int>{14} << QList<int>{};
    // The larger of two candidates in one level of three goes; the level
    // then keeps two, so the second stays.
    QTest::newRow("level-of-three-loses-one") << "twoInOneLevel" << "-gOLs=1" << QList<int>{19} << QList<int>{18};
}

void tst_Autofit::globalPhaseLimits()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, globalFit);
    QFETCH(QList<int>, neverRemoved);
    QFETCH(QList<int>, removed);

    const Standards s = fixture(fixtureName);
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_Uni4PL, outliers), 0);
    const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);

    const QString log = logText();
    // The identify refit's name ends at a space after the count, while the automatic fit's name
    // continues with an underscore after it, as the candidate suffix begins.
    QVERIFY(log.contains(QStringLiteral("Blending scID=") + kIdentifyPrefix + globalFit + QLatin1Char(' ')));
    QVERIFY(log.contains(QStringLiteral("Blending scID=AFautoInternalTemp$@!") + globalFit + QLatin1Char('_')));
    // At least one global-phase refit ran.
    QCOMPARE(log.count(QStringLiteral("-gOLs=")) > 0, true);
    for (int index : neverRemoved) {
        QVERIFY(!outliers.contains(index));
        QVERIFY(!a.outliers.contains(index));
    }
    for (int index : removed) {
        QVERIFY(outliers.contains(index));
        QVERIFY(a.outliers.contains(index));
    }
}

void tst_Autofit::firstFitWithoutLLOQ()
{
    // No level passes a CV limit below 0, so no candidate has an LLOQ.
    m_params.lloqCvLimit = -1;
    const Standards s = grossOutlier();
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_Uni4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));

    const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    // The result keeps LLOQ −1 and type 4 from the redone first fit.
    QCOMPARE(a.lloq, -1.0);
    QCOMPARE(a.type, SC_Uni4PL);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("[Info] autoFitStandardCurve: Redo the first fit for: "
                                        "AFautoInternalTemp$@!-firstFit curveType=4 mapLen=")));
    QVERIFY(log.contains(QStringLiteral("Blending scID=AFautoInternalTemp$@!-firstFit and scType=4 ")));
    QVERIFY(log.contains(QStringLiteral("[Info] autoFitStandardCurve: Never found better SC by removing any "
                                        "outliers, so scFittedType=4,LLOQ=-1,")));
    verifyCleanMap(QStringLiteral("AFautoInternalTemp$@!"), kept);
    QVERIFY(m_qa->m_curveFits.value(QStringLiteral("AF")));
    // No entry under an empty name is created when no better fit was found.
    QVERIFY(!m_qa->m_curveFits.contains(QString()));
}

void tst_Autofit::failuresLeaveNoWorkingCurves_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("critical");

    QTest::newRow("auto-unsupported-table") << "auto" << "unsupported" << -2
                                            << "autoFitStandardCurve: failed to do first optFitWLS for sanity check "
                                               "and locating global outliers of AF";
    QTest::newRow("auto-invalid-counts") << "auto" << "invalidCounts" << -1
                                         << "autoFitStandardCurve: failed to do first optFitWLS for sanity check and "
                                            "locating global outliers of AF";
    // The refit of a first fit without LLOQ fails with the unsupported type.
    QTest::newRow("auto-refit-fails") << "auto" << "refitUnsupported" << -2
                                      << "autoFitStandardCurve: Failed to do the first fit for: "
                                         "AFautoInternalTemp$@!-firstFit with std-pts=8 mapLen=";
    QTest::newRow("identify-unsupported-type") << "identify" << "unsupported" << -2
                                               << "identifyCurveOutliers: Failed to do the first fit for: "
                                                  "identifyCurveOutliers$autoInternalTemp$@!-firstFit with std-pts=8 "
                                                  "mapLen=";
    QTest::newRow("identify-invalid-counts") << "identify" << "invalidCounts" << -1
                                             << "identifyCurveOutliers: Failed to do the first fit for: "
                                                "identifyCurveOutliers$autoInternalTemp$@!-firstFit with std-pts=7 "
                                                "mapLen=";
}

void tst_Autofit::failuresLeaveNoWorkingCurves()
{
    QFETCH(QString, operation);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, critical);

    TableGuard guard;
    Standards s = grossOutlier();
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_Uni4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));
    SCTypes type = SC_Uni4PL;
    // "unsupported" makes both table entries and the identify type 7; "refitUnsupported" leaves
    // only 7 in the table with a count of 0; any other setup drops the blank's count.
    if (setup == QLatin1String("unsupported")) {
        QuantitativeAnalysis::AutoFitCurves[0] = static_cast<SCTypes>(7);
        QuantitativeAnalysis::AutoFitCurves[1] = static_cast<SCTypes>(7);
        type = static_cast<SCTypes>(7);
    } else if (setup == QLatin1String("refitUnsupported")) {
        QuantitativeAnalysis::AutoFitCurves[0] = static_cast<SCTypes>(7);
        // With a count of 0 the first selection fits nothing, so the refit is tried with the
        // unsupported type 7 and fails with −2.
        QuantitativeAnalysis::AutoFitCurvesNum = 0;
    } else {
        // Dropping the last count leaves seven counts covering 21 of the 24 samples; the identify
        // log reports std-pts=7.
        s.reps.removeLast();
    }

    if (operation == QLatin1String("auto")) {
        const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
        QCOMPARE(a.status, status);
        // A failed search leaves its pre-set outliers alone and stores nothing under the caller's
        // identifier.
        QCOMPARE(a.outliers, QList<int>{42});
        QVERIFY(!m_qa->m_curveFits.contains(QStringLiteral("AF")));
        verifyCleanMap(QStringLiteral("AFautoInternalTemp$@!"), kept);
    } else {
        QList<int> outliers{42};
        QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, type, outliers), status);
        QCOMPARE(outliers, QList<int>{42});
        verifyCleanMap(kIdentifyPrefix, kept);
    }
    QVERIFY2(logText().contains(QStringLiteral("[Critical] ") + critical), qPrintable(critical));
}

// Working curves an earlier search left behind go with the next search.
void tst_Autofit::staleWorkingCurvesRemoved()
{
    const Standards s = grossOutlier();
    // A fit planted under a working-curve name of the search stands in for one left behind by an
    // earlier run.
    QCOMPARE(fitOnce(*m_qa, kIdentifyPrefix + QStringLiteral("-locOLs3"), s, SC_Uni4PL).status, 0);
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_Uni4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_Uni4PL, outliers), 0);
    verifyCleanMap(kIdentifyPrefix, kept);
}

// The pairs (v, v) and (1.6v, 1.6v) each map to their later index. Both of
// one pair are pruned in turn, so the same input position names two local
// refits: the second gets an identifier of its own, and the curve handed to
// the caller is the one described by the returned figures.
void tst_Autofit::duplicatePairsGetDistinctIdentifiers()
{
    const Standards s = duplicatePairs();
    const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    // The same original index appears twice: each pair maps to its later index, and the search
    // prunes one sample of the pair each time.
    QCOMPARE(a.outliers, (QList<int>{6, 6}));

    const QString log = logText();
    // The second refit for position 6 carries "-1" after the position, so its name differs from
    // the first's.
    QVERIFY(log.contains(QStringLiteral("Blending scID=AFautoInternalTemp$@!-locOLs6_0_type_4 ")));
    QVERIFY(log.contains(QStringLiteral("Blending scID=AFautoInternalTemp$@!-locOLs6-1_0_type_4 ")));
    // No "keep" fit was made here, so the map must have no entry under "keep" either.
    verifyCleanMap(QStringLiteral("AFautoInternalTemp$@!"), nullptr);

    // Removing positions 5 and 6, the two identical samples, gives the same standards as the
    // pruning did.
    const Fit reduced = fitOnce(*m_qa, QStringLiteral("reduced"), without(s, {5, 6}), a.type);
    QCOMPARE(reduced.lloq, a.lloq);
    QCOMPARE(reduced.curve, a.curve);
    QList<double> xs;
    for (QPointF const &p : a.curve)
        xs << p.x();
    QList<double> ys;
    QCOMPARE(m_qa->evaluateFittedModel(QStringLiteral("AF"), xs, ys), 0);
    for (qsizetype i = 0; i < a.curve.size(); ++i)
        QUORIN_COMPARE_NUM(ys.at(i), a.curve.at(i).y(), 1e-12, 1e-12);
}

// A blank of zero responses makes its weighted residuals infinite: no crash,
// a finite fence and never a blank sample among the outliers.
void tst_Autofit::zeroMeanLevel()
{
    const Standards s = zeroBlank();
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_Uni4PL, outliers), 0);
    const AutoFit a = autoFit(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    // Positions 21–23 are the blank of zero responses; none may ever be reported.
    for (int blank : {21, 22, 23}) {
        QVERIFY(!outliers.contains(blank));
        QVERIFY(!a.outliers.contains(blank));
    }

    const QString log = logText();
    // Every threshold dump, one from each search, must print a finite fence despite infinite
    // residuals.
    const QRegularExpression fence(QStringLiteral("\\[Info\\] ResThre=(\\S+) ruq="));
    auto it = fence.globalMatch(log);
    int dumps = 0;
    while (it.hasNext()) {
        bool ok = false;
        const double value = it.next().captured(1).toDouble(&ok);
        QVERIFY(ok && std::isfinite(value));
        ++dumps;
    }
    QCOMPARE(dumps, 2);
    QVERIFY(log.contains(QStringLiteral("(0,0,")));
    // No global outlier at position 21 is logged.
    QVERIFY(!log.contains(QStringLiteral("GOL=21")));
}

// Falling standards go to the competitive twins: only their searches run.
void tst_Autofit::competitiveHandOver()
{
    const Standards s = eightByThree(kFalling);
    QCOMPARE(autoFit(*m_qa, QStringLiteral("AF"), s).status, 0);
    QList<int> outliers{42};
    // The identify search is given the competitive type, and its log shows the competitive prefix
    // for the redone first fit.
    QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("bCIAssay=1")));
    QVERIFY(log.contains(QStringLiteral("autoFitStandardCurveCIA: STARTING")));
    QVERIFY(log.contains(QStringLiteral("identifyCurveOutliers: Redo the first fit for: "
                                        "identifyCurveOutliersCIA$autoInternalTemp$@!-firstFit ")));
    // The rising-path lines are absent: only the competitive searches ran.
    QVERIFY(!log.contains(QStringLiteral("autoFitStandardCurve: after very first optFitWLS")));
    QVERIFY(!log.contains(QStringLiteral("identifyCurveOutliers: STARTING")));
}

// The searches write long reports (the residual dump alone lists every
// standard); with the log closed none of them may be built.
void tst_Autofit::closedLogFormatsNothing_data()
{
    QTest::addColumn<QString>("standards");
    QTest::addColumn<bool>("autoFitting");
    // The type is stored as an int because an SCTypes column would need its own metatype
    // registration.
    QTest::addColumn<int>("type");
    QTest::newRow("rising-auto-fit-global-pass") << QStringLiteral("grossOutlier") << true << int(SC_Uni4PL);
    QTest::newRow("rising-auto-fit-pruning") << QStringLiteral("prunedReplicate") << true << int(SC_Uni4PL);
    QTest::newRow("rising-outliers") << QStringLiteral("grossOutlier") << false << int(SC_Uni4PL);
    QTest::newRow("rising-outliers-pruning") << QStringLiteral("prunedReplicate") << false << int(SC_Uni4PL);
    QTest::newRow("falling-auto-fit") << QStringLiteral("falling") << true << int(SC_CIA4PL);
    QTest::newRow("falling-outliers") << QStringLiteral("falling") << false << int(SC_CIA4PL);
}

void tst_Autofit::closedLogFormatsNothing()
{
    QFETCH(QString, standards);
    QFETCH(bool, autoFitting);
    QFETCH(int, type);
    const Standards s = fixture(standards);
    // Both kinds of search return a status, so the two halves of the case share one call.
    auto search = [&](QString const &id) {
        if (autoFitting)
            return autoFit(*m_qa, id, s).status;
        QList<int> outliers;
        return m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, static_cast<SCTypes>(type), outliers);
    };

    // With the log open the same search formats its reports: the count sees
    // them.
    QVERIFY(AlgLog::isOpen());
    const quint64 beforeOpen = AlgLog::formattedTexts();
    QCOMPARE(search(QStringLiteral("open")), 0);
    // An open log must format more than twenty texts for one search, so the count is known to see
    // the reports.
    QVERIFY(AlgLog::formattedTexts() > beforeOpen + 20);

    // Deleting the logger closes the log, which isOpen confirms before the second search.
    delete AlgLogger::GetAlgLogger();
    QVERIFY(!AlgLog::isOpen());
    const quint64 beforeClosed = AlgLog::formattedTexts();
    QCOMPARE(search(QStringLiteral("closed")), 0);
    // With the log closed, the count must not move at all.
    QCOMPARE(AlgLog::formattedTexts(), beforeClosed);
}

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_Autofit)
#include "tst_autofit.moc"
