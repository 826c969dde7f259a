/*
 * Tests the competitive-assay (CIA) curve fitting of QuantitativeAnalysis and its logistic models
 * with Qt Test, from the objective functions and start values up to the calls that fit,
 * back-calculate and choose a best model. Synthetic standards come from the test's own copy of the
 * falling five-parameter curve (competitive, competitiveInverse, series). Each expectation is
 * therefore computed here and compared with what the library returns, logs or leaves in its
 * members. Every test starts from a reset parameter record and a reloaded configuration (init),
 * and log checks read only the text written after a recorded file size. Tests that edit the global
 * candidate tables restore them through TableGuard.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "AlgLogger.h"
#include "CurveFit.h"
#include "CurveFitCIALogistic.h"
#include "CurveFitCIARobustLogistic.h"
#include "AllocationCounter.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>

// Registers QList<unsigned char> with the meta-type system, so that data rows can carry replicate
// counts in QTest columns and QFETCH can read them back.
Q_DECLARE_METATYPE(QList<unsigned char>)

namespace {

// Quiet NaN serves two purposes: in data rows it means "compute this expectation in the test
// body", and it is what a JSON null becomes when fixtures are read.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity is the slope the plate LoD routine leaves when it determines none (see plateLoD).
const double kInf = std::numeric_limits<double>::infinity();

// y = D + (A - D) / (1 + (x / C)^B)^E; with B < 0 it falls from D to A.
struct Curve {
    // The fields map onto A, B, C, D and E of the formula above; with E = 1 it is the
    // four-parameter form.
    double a; // bottom
    double b; // slope
    double c; // mid-point
    double d; // top
    double e; // asymmetry
};

// With a negative slope, x = 0 gives pow(0, b) = infinity, so the fraction vanishes and the result
// is exactly the top d; large x drives it towards the bottom a. Example with kFall4 at x = 60:
// (60/60)^-1.3 = 1, and 1 + 1 = 2, so y = 22000 + (150 - 22000)/2 = 11075.
double competitive(Curve const &k, double x)
{
    return k.d + (k.a - k.d) / std::pow(std::pow(x / k.c, k.b) + 1, k.e);
}

// Undoes the formula step by step: (A - D)/(y - D) raised to 1/E, minus one, raised to 1/B, times
// C. Beyond the bottom or the top the inner base turns negative and pow gives NaN, so tests call
// it for responses between them. Example with kFall4 and y = 11075: -21850 / -10925 = 2, and 2 - 1
// = 1, so x = 60.
double competitiveInverse(Curve const &k, double y)
{
    return k.c * std::pow(std::pow((k.a - k.d) / (y - k.d), 1 / k.e) - 1, 1 / k.b);
}

// Four-parameter reference (E = 1): 22000 at concentration 0, falling towards 150, half way at 60.
const Curve kFall4{150, -1.3, 60, 22000, 1};
// Five-parameter reference with E = 0.5. At x = 80 the divisor is 2^0.5, so the response there is
// 25000 - 24800/1.414 ≈ 7464, not the mid-span 12600.
const Curve kFall5{200, -1.0, 80, 25000, 0.5};

// Standards as the program passes them: highest concentration first, one
// replicate count per level.
struct Standards {
    // One entry per well, in step with concs.
    QList<double> responses;
    QList<double> concs;
    // Wells per level, in the same highest-first order; for standards built by series the counts
    // sum to the number of wells.
    QList<unsigned char> reps;
};

// A few percent of fixed, seed-free noise: the same on every run.
double noise(int i, double cv)
{
    // A factor between 1 - cv and 1 + cv that depends only on the well index. For example, i = 0
    // gives 1 + cv sin(0.3) ≈ 1 + 0.296 cv. With cv = 0 it is exactly 1, so the standards lie on
    // the curve.
    return 1 + cv * std::sin(1.7 * i + 0.3);
}

// Levels from `highest` down in 3-fold steps, then a blank (concentration 0,
// where the falling curve has its top); `rising` mirrors the responses.
Standards series(Curve const &k, double highest, int levels, QList<int> const &reps, double cv = 0,
                 bool rising = false)
{
    Standards s;
    int i = 0;
    // Builds levels + 1 levels; the last of them is the blank. Example: series(kFall4, 30000, 8,
    // {3}) gives 30000, 10000, …, 30000/3^7 ≈ 13.72 and then 0, which is nine levels of three and
    // 27 wells.
    for (int level = 0; level <= levels; ++level) {
        const double x = level == levels ? 0 : highest / std::pow(3.0, level);
        // The level index is clamped to the last count, so that count repeats for every later
        // level. {3} gives three wells everywhere, and {2, 2, 2, 2, 2, 2, 2, 2, 4} gives a blank
        // of four. reps must not be empty.
        const int n = reps.at(std::min<qsizetype>(level, reps.size() - 1));
        for (int r = 0; r < n; ++r) {
            // i runs across all levels, so every well gets its own noise factor.
            const double y = competitive(k, x) * noise(i++, cv);
            // Mirroring y to a + d - y keeps the responses inside the same span but makes them
            // rise with concentration, which detection must reject.
            s.responses << (rising ? k.a + k.d - y : y);
            s.concs << x;
        }
        // Counts are stored as unsigned char, so one level holds at most 255 wells.
        s.reps << static_cast<unsigned char>(n);
    }
    return s;
}

// Nine levels of three, from 30000 down to about 13.7, plus the blank; the responses run from near
// the bottom up to the top.
Standards fall4(double cv = 0)
{
    return series(kFall4, 30000, 8, {3}, cv);
}

Standards fall5(double cv = 0)
{
    // The same layout on the five-parameter curve, from 50000 down.
    return series(kFall5, 50000, 8, {3}, cv);
}

// Standards on the falling part of the curve, so that the top-down LLOQ
// search finds one despite the noise.
Standards working4(double cv = 0.02)
{
    // Six levels of three, from 3000 down to 3000/243 ≈ 12.3, then the blank; 2 % noise unless
    // told otherwise.
    return series(kFall4, 3000, 6, {3}, cv);
}

Standards working5(double cv = 0.02)
{
    // The same layout from 5000: 5000 down to 5000/243 ≈ 20.6, then the blank.
    return series(kFall5, 5000, 6, {3}, cv);
}

// Every output of one fitStandardCurveCIA call, pre-set to values no call writes.
struct Fit {
    int status = 99;
    QList<double> backCalcConcs;
    QList<QPointF> curve;
    double rSquared = 77;
    double lloq = 77;
    double slope = 77;
    double lod = 77;
    // The two lists start empty because the fit appends one entry per level to them.
    QList<double> cvList;
    QList<double> recoveryList;
};

int fit(QuantitativeAnalysis &qa, QString const &id, Standards const &s, int type, Fit &out, int numPoints = 50)
{
    // Every output goes by reference, so out holds whatever the call wrote even when it fails. The
    // type is cast from int so that rows can pass numbers without an enumerator, such as 7 or 20.
    out.status = qa.fitStandardCurveCIA(id, s.responses, s.concs, s.reps, static_cast<SCTypes>(type), numPoints,
                                        out.backCalcConcs, out.curve, out.rSquared, out.lloq, out.slope, out.lod,
                                        out.cvList, out.recoveryList);
    return out.status;
}

// The outputs of one estimateConcentrationCIA call.
struct Estimate {
    int status = 99;
    QList<double> concs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fcFlags;
    QList<BackCalcFlag> bcFlags;
};

Estimate estimate(QuantitativeAnalysis &qa, QString const &id, QList<double> const &responses)
{
    Estimate out;
    // Each response gets an expected concentration of -1 (none known), and 0.05 is passed as the
    // third argument, the same value the model-level tests use.
    out.status = qa.estimateConcentrationCIA(id, responses, QList<double>(responses.size(), -1.0), 0.05, out.concs,
                                             out.intervals, out.fcFlags, out.bcFlags);
    return out;
}

bool sameDetails(FittedCurveDetails const &x, FittedCurveDetails const &y)
{
    // Plain == would report two NaN fields as different, so a pair of NaNs counts as equal. This
    // lets a refusal be checked as leaving the details unchanged even when a field is NaN.
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(x.bottom, y.bottom) && same(x.hillSlope, y.hillSlope) && same(x.ic50, y.ic50)
        && same(x.top, y.top) && same(x.asymmetry, y.asymmetry) && x.curveType == y.curveType
        && same(x.rSquared, y.rSquared) && same(x.fitStdError, y.fitStdError) && same(x.lod, y.lod)
        && same(x.lloq, y.lloq) && same(x.mdc, y.mdc);
}

QString num(double value)
{
    // Six significant digits in the shortest form, so expected log text can be built from the
    // numbers the tests hold; the flat-extrapolation rows show the forms 1e-05 and 1e+07.
    return QString::number(value, 'g', 6);
}

using TestSupport::mean;
using TestSupport::sampleSd;

double median(QList<double> v)
{
    // The list is taken by value, so sorting leaves the caller's list alone. An even count
    // averages the middle pair: {0.1, 0.05, 0.12, 0.08} sorts to 0.05, 0.08, 0.1, 0.12 and gives
    // 0.09. The list must not be empty.
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The fit's objective from its parameters, written independently of the
// library: weighted squares (robust: weighted absolute deviations), the
// weight basis of a response below 0.3 being its level's mean (robust:
// median). Levels follow the counts over the lists in their given order.
double objective(Curve const &k, QList<double> const &concs, QList<double> const &responses,
                 QList<unsigned char> const &reps, bool robust)
{
    double sum = 0;
    qsizetype start = 0;
    // The counts consume the lists as consecutive runs, so they must sum to the list sizes.
    for (unsigned char n : reps) {
        const QList<double> level = responses.mid(start, n);
        const double group = robust ? median(level) : mean(level);
        for (qsizetype i = start; i < start + n; ++i) {
            // A blank concentration of 0 becomes 0.001, the blank value DetectFirstNonBlankConc
            // assigns when the smallest positive concentration is 0.1 or more.
            const double x = concs[i] == 0 ? 0.001 : concs[i];
            const double y = responses[i];
            // The 1e-10 keeps the division finite for a zero basis. Example: in the level {0.25,
            // 0.31, 0.2} (mean 0.2533), the 0.25 response weighs by 0.2533 and the 0.31 response
            // weighs by itself.
            const double basis = (y >= 0.3 ? y : group) + 1e-10;
            const double r = competitive(k, x) - y;
            // Least squares divides the squared residual by the squared basis; the robust sum
            // divides the absolute residual by the basis once.
            sum += robust ? std::fabs(r) / basis : r * r / (basis * basis);
        }
        start += n;
    }
    return sum;
}

Curve curveOf(FittedCurveDetails const &d)
{
    // Maps the details onto the test curve: bottom to A, hill slope to B, ic50 to C, top to D,
    // asymmetry to E.
    return Curve{d.bottom, d.hillSlope, d.ic50, d.top, d.asymmetry};
}

// A competitive model with parameters, limits and fit minimum set by hand,
// for the base operations that only evaluate and invert it.
class CiaProbe : public CurveFitCIALogistic
{
public:
    // No fit runs. The base operations read what setCurve, setLimits and setFitMinValue write,
    // plus whatever the base class starts with.
    explicit CiaProbe(Curve const &k = kFall4, SCTypes type = SC_CIA4PL)
    {
        setCurve(k);
        m_scType = type;
    }
    // Writes the five protected members that the inherited evaluation and inverse read; the
    // curve's C goes into m_ec50.
    void setCurve(Curve const &k)
    {
        m_bottom = k.a;
        m_slope = k.b;
        m_ec50 = k.c;
        m_top = k.d;
        m_asym = k.e;
    }
    // Negative values mean "not determined", as the flag and LLOQ tests use them.
    void setLimits(double lod, double lloq)
    {
        m_xLOD = lod;
        m_xLLOQ = lloq;
    }
    // CalculateStdGoFCIA derives the standard error from this minimum (see rSquaredAndStdError).
    void setFitMinValue(double value) { m_fitMinValue = value; }
    // Read-only views of protected members that the routines under test set as side effects.
    double xLOD() const { return m_xLOD; }
    double xLLOQ() const { return m_xLLOQ; }
    double xMDC() const { return m_xMDC; }
    double rSquaredMember() const { return m_rSquared; }
    double stdError() const { return m_stdError; }
    double lodRespMargin() const { return m_lodRespMargin; }
    QList<unsigned char> cachedCounts() const { return m_stdNumReps; }
};

// Its inverse answers -1 for one response, the only way to reach the log
// line for a response that nothing resolved.
class UnresolvedProbe : public CiaProbe
{
public:
    using CiaProbe::ConcentrationByFittedCurve;
    // Answers -1 with success for the one chosen response and defers to the real inverse for every
    // other, so the chosen response alone stays unresolved.
    int ConcentrationByFittedCurve(double response, double &conc) override
    {
        if (response == m_unresolved) {
            conc = -1;
            return 0;
        }
        return CiaProbe::ConcentrationByFittedCurve(response, conc);
    }
    // 5000 lies between kFall4's bottom and top, so the real inverse would resolve it.
    double m_unresolved = 5000;
};

// Caches ascending standards with counts in ascending level order, as the
// facade hands them to a model.
void cache(CurveFit &model, QList<double> const &responses, QList<double> const &concs,
           QList<unsigned char> const &counts)
{
    // The same list is passed as each of the three response arguments. Ascending standards and
    // ascending-order counts are the caller's duty.
    model.CacheStandardSamplesInfo(responses, responses, responses, concs, counts);
}

QJsonArray loadReferenceFits()
{
    // Reads the fixture's top-level "fits" array; an empty result fails referenceFits_data.
    return TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/competitive/reference_fits.json")))
        .value(QStringLiteral("fits"))
        .toArray();
}

QList<double> toDoubles(QJsonValue const &value)
{
    QList<double> out;
    for (QJsonValue const &v : value.toArray())
        out.append(v.isNull() ? kNaN : v.toDouble());
    return out;
}

QList<unsigned char> toCounts(QJsonValue const &value)
{
    QList<unsigned char> out;
    // Counts are read as ints and narrowed to the unsigned char the model takes.
    for (QJsonValue const &v : value.toArray())
        out.append(static_cast<unsigned char>(v.toInt()));
    return out;
}

// Puts a candidate table back when a test has changed it.
class TableGuard
{
public:
    // Copies size entries of the table and the current count. The destructor writes them back, so
    // the table is restored even when a QCOMPARE or QVERIFY returns early from the test.
    TableGuard(SCTypes *table, int *count, int size)
        : m_table(table)
        , m_count(count)
        , m_saved(table, table + size)
        , m_savedCount(*count)
    {
    }
    ~TableGuard()
    {
        std::copy(m_saved.cbegin(), m_saved.cend(), m_table);
        *m_count = m_savedCount;
    }

private:
    SCTypes *m_table;
    int *m_count;
    QList<SCTypes> m_saved;
    int m_savedCount;
};

} // namespace

// Each private slot is one test function, an _data slot supplies its rows, and initTestCase, init
// and cleanupTestCase frame them.
class tst_Competitive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // models
    void startValues_data();
    void startValues();
    void objectiveWeights_data();
    void objectiveWeights();
    void widthFollowsType_data();
    void widthFollowsType();
    void inverseAndEvaluation_data();
    void inverseAndEvaluation();
    void fitRejectsInconsistentCounts_data();
    void fitRejectsInconsistentCounts();
    void objectivesAllocateNothing();
    void referenceFits_data();
    void referenceFits();

    // back-calculation and extrapolation
    void backCalculation_data();
    void backCalculation();
    void extrapolationEnds_data();
    void extrapolationEnds();
    void intervals_data();
    void intervals();
    void concentrationFlags_data();
    void concentrationFlags();
    void unresolvedResponseLine();
    void lineModelsUseLineRules();
    void splineFollowsFallingStandards();

    // limit of detection and goodness of fit
    void plateLoD_data();
    void plateLoD();
    void rSquaredAndStdError_data();
    void rSquaredAndStdError();
    void lloqSearch_data();
    void lloqSearch();
    void goodnessOfFitWithoutCoveringCounts_data();
    void goodnessOfFitWithoutCoveringCounts();

    // facade: fit
    void noiseFreeStandards_data();
    void noiseFreeStandards();
    void detectFirstNonBlankConc_data();
    void detectFirstNonBlankConc();
    void fitRefusals_data();
    void fitRefusals();
    void fitWithoutParameters();
    void curvePoints_data();
    void curvePoints();
    void successLineAndRefit();
    void unequalCounts();

    // facade: estimate
    void estimateUnknownIdentifier();
    void estimateFlags_data();
    void estimateFlags();
    void estimateRefreshesDetails();
    void estimateLogLine_data();
    void estimateLogLine();

    // facade: detection and model choice
    void competitiveDetection_data();
    void competitiveDetection();
    void checkKeepsOneTrialModel();
    void sortConsResps();
    void candidateIdentifiers();
    void lowerLloqWins();
    void tieBreak_data();
    void tieBreak();
    void tieBreakWithUnequalCounts();
    void noEligibleCandidate();
    void failedCandidateNeverChosen();
    void bestCurveFitReplacesOldCurve();

private:
    // Loads a signed copy of the configuration fixture with some values of
    // "CurveFitting Parameters" changed; the library keeps one per process.
    bool useConfig(QVariantMap const &changes = {});
    // Hands the facade the file useConfig wrote and the address of m_params; tests change m_params
    // before calling it.
    bool start(QuantitativeAnalysis &qa);
    // Recorded before a call, so that logSince returns only the lines that call wrote.
    qsizetype logSize() const;
    QString logSince(qsizetype start) const;

    // Holds the log, the signed configuration and HOME; it is removed with the test object.
    QTemporaryDir m_dir;
    QString m_logPath;
    // The parameter record for every facade and model in a test.
    QuantitativeAnalysisParams m_params;
};

void tst_Competitive::initTestCase()
{
    // Test mode keeps QStandardPaths away from the user's real locations, and HOME points into the
    // temporary directory for the same reason.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    qputenv("HOME", m_dir.path().toUtf8());
    m_logPath = m_dir.filePath(QStringLiteral("competitive.log"));
    // The logger is created on the temporary log file here; the log checks of every later test
    // read that file.
    QVERIFY(AlgLogger::GetAlgLogger(m_logPath) != nullptr);
}

void tst_Competitive::init()
{
    // Reset before each test, since some tests change limits such as lloqCvLimit, lloqRecoveryBias
    // or the LoD coefficients.
    m_params = QuantitativeAnalysisParams();
    // Reloads the unchanged configuration, so one test's settings do not carry into the next.
    QVERIFY(useConfig());
}

void tst_Competitive::cleanupTestCase()
{
    // Releases both process-wide singletons after the last test.
    AlgConfig::CleanAlgConfigObj();
    delete AlgLogger::GetAlgLogger();
}

bool tst_Competitive::useConfig(QVariantMap const &changes)
{
    QJsonObject root = TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/competitive/alg_config.json")));
    // An empty object means the fixture could not be read.
    if (root.isEmpty())
        return false;
    QJsonObject group = root[QStringLiteral("CurveFitting Parameters")].toObject();
    // Each change sets one key of the "CurveFitting Parameters" group; other groups are copied
    // unchanged.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        group[it.key()] = QJsonValue::fromVariant(it.value());
    root[QStringLiteral("CurveFitting Parameters")] = group;
    const QString target = m_dir.filePath(QStringLiteral("alg_config.json"));
    // Writes the edited document, signed, to the path start() passes to initialize.
    if (!TestSupport::writeSignedConfig(target, root))
        return false;
    // The old configuration is released first, so GetAlgConfig builds a new one from the file; a
    // null answer reports failure.
    AlgConfig::CleanAlgConfigObj();
    return AlgConfig::GetAlgConfig(target) != nullptr;
}

bool tst_Competitive::start(QuantitativeAnalysis &qa)
{
    // Reads the file useConfig wrote, so init must have run first.
    return qa.initialize(m_dir.filePath(QStringLiteral("alg_config.json")), &m_params, false);
}

qsizetype tst_Competitive::logSize() const
{
    // QFileInfo reports 0 for a missing file, so the first check reads the whole log.
    return QFileInfo(m_logPath).size();
}

QString tst_Competitive::logSince(qsizetype start) const
{
    return TestSupport::fileTextFrom(m_logPath, start);
}

void tst_Competitive::startValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("reps");
    QTest::addColumn<QString>("prefix");

    const QList<double> three{8, 4, 2};
    const QList<double> threeConcs{1, 10, 100};
    const QList<unsigned char> ones{1, 1, 1};
    // The first value after "yBot=" is the start offset log10(8 - 0.6 x 2).
    QTest::newRow("8-4-2") << 16 << three << threeConcs << ones
                           << QStringLiteral("CurveFitCIALogistic::FitLogisticCurves initial values: yBot=-0.09691 a=2 d=8 c=");
    // The robust model logs g_lowestBottom, 0.6 × 2 = 1.2 here, where the least-squares line logs
    // d.
    QTest::newRow("8-4-2-robust")
        << 18 << three << threeConcs << ones
        << QStringLiteral("CurveFitCIARobustLogistic::FitLogisticCurves initial values: yBot=-0.09691 g_lowestBottom=1.2 ap=2 c=");
    // Four duplicate levels. The smallest response, 0.1, gives a lowest bottom of 0.06; types 17
    // and 19 are the five-parameter forms.
    const QList<double> small{2.0, 2.2, 0.5, 0.6, 0.25, 0.2, 0.1, 0.12};
    const QList<double> smallConcs{1, 1, 10, 10, 100, 100, 1000, 1000};
    const QList<unsigned char> pairs{2, 2, 2, 2};
    QTest::newRow("smallest-0.1") << 17 << small << smallConcs << pairs
                                  << QStringLiteral("CurveFitCIALogistic::FitLogisticCurves initial values: yBot=-0.522879 a=0.1 d=2.2 c=");
    QTest::newRow("smallest-0.1-robust")
        << 19 << small << smallConcs << pairs
        << QStringLiteral("CurveFitCIARobustLogistic::FitLogisticCurves initial values: yBot=-0.522879 g_lowestBottom=0.06 ap=0.1 c=");
}

// Start values from the responses; the mid concentration from the log-log
// line through the standards at the mid response.
void tst_Competitive::startValues()
{
    QFETCH(int, type);
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, reps);
    QFETCH(QString, prefix);

    // Types 18 and 19 are the robust forms, fitted with inverse-y weights; 16 and 17 use
    // inverse-y-squared weights.
    const bool robust = type >= 18;
    std::unique_ptr<CurveFit> model;
    if (robust)
        model = std::make_unique<CurveFitCIARobustLogistic>();
    else
        model = std::make_unique<CurveFitCIALogistic>();
    // 2000 iterations and a tolerance of 1e-5, which the expected line repeats as maxIters and
    // maxTol.
    QCOMPARE(model->Initialization(robust ? CF_WeightInverseY : CF_WeightInverseYSquared, static_cast<SCTypes>(type),
                                   2000, 1e-5),
             0);
    model->SetQuantitativeAnalysisParams(&m_params);
    // The cached counts are what FitLogisticCurves checks the lists against (see
    // fitRejectsInconsistentCounts).
    cache(*model, responses, concs, reps);
    const qsizetype logStart = logSize();
    QCOMPARE(model->FitLogisticCurves(responses, concs, 0, 0, 0), 0);

    const double top = *std::max_element(responses.cbegin(), responses.cend());
    const double bottom = *std::min_element(responses.cbegin(), responses.cend());
    // Regresses log10 response on log10 concentration and solves for the log of the mid response.
    // For 8-4-2 at 1, 10 and 100 the line is v = 0.903 - 0.301 u and the mid response is 5, so u =
    // (0.699 - 0.903)/(-0.301) = 0.678 and c = 10^0.678 ≈ 4.76.
    QList<double> u;
    QList<double> v;
    for (qsizetype i = 0; i < responses.size(); ++i) {
        u << std::log10(concs[i]);
        v << std::log10(responses[i]);
    }
    auto [intercept, slope] = TestSupport::leastSquaresLine(u, v);
    const double mid = std::pow(10.0, (std::log10((top + bottom) / 2) - intercept) / slope);
    const QString expected = prefix + num(mid) + QStringLiteral(" b=-1 g=1 Cm=0 mRatio=0 mDEP=0 maxIters=2000 maxTol=1e-05\n");
    const QString log = logSince(logStart);
    QVERIFY2(log.contains(expected), qPrintable(log));

    // g_lowestBottom is class-wide and is set by the fit. It must be 0.6 times the smallest
    // response (1.2 and 0.06 in these rows), and the fitted bottom must stay strictly above it.
    const double lowest = robust ? CurveFitCIARobustLogistic::g_lowestBottom : CurveFitCIALogistic::g_lowestBottom;
    QCOMPARE(lowest, 0.6 * bottom);
    double fittedTop = 0, fittedBottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(fittedTop, fittedBottom, c, b, e);
    QVERIFY(fittedBottom > 0.6 * bottom);
    QVERIFY(log.contains(QStringLiteral("::FitLogisticCurves fitted min value ")));
}

void tst_Competitive::objectiveWeights_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("least-squares-4") << 16;
    QTest::newRow("least-squares-5") << 17;
    QTest::newRow("robust-4") << 18;
    QTest::newRow("robust-5") << 19;
}

// Responses of 0.3 or more weigh by themselves, smaller ones by their level's
// mean (least squares) or median (robust; the middle pair's mean for an even
// count).
void tst_Competitive::objectiveWeights()
{
    QFETCH(int, type);
    const bool robust = type >= 18;
    const bool five = type == 17 || type == 19;
    // Three levels of three and one of four, so the even count exercises the robust median of the
    // middle pair.
    const QList<double> responses{2.0, 2.2, 2.1, 1.0, 0.9, 1.2, 0.25, 0.31, 0.2, 0.1, 0.05, 0.12, 0.08};
    const QList<double> concs{1, 1, 1, 10, 10, 10, 100, 100, 100, 1000, 1000, 1000, 1000};
    const QList<unsigned char> reps{3, 3, 3, 4};

    std::unique_ptr<CurveFit> model;
    if (robust)
        model = std::make_unique<CurveFitCIARobustLogistic>();
    else
        model = std::make_unique<CurveFitCIALogistic>();
    model->Initialization(robust ? CF_WeightInverseY : CF_WeightInverseYSquared, static_cast<SCTypes>(type), 2000,
                          1e-5);
    cache(*model, responses, concs, reps);
    QCOMPARE(model->FitLogisticCurves(responses, concs, 0, 0, 0), 0);

    QList<double> expectedBases;
    qsizetype start = 0;
    // g_yWeights holds the level's mean or median for every well. The choice between y and that
    // group value is made inside the objective, which the comparison below checks.
    for (unsigned char n : reps) {
        const QList<double> level = responses.mid(start, n);
        for (int j = 0; j < n; ++j)
            expectedBases << (robust ? median(level) : mean(level));
        start += n;
    }
    const QList<double> bases = robust ? CurveFitCIARobustLogistic::g_yWeights : CurveFitCIALogistic::g_yWeights;
    QCOMPARE(bases.size(), expectedBases.size());
    for (qsizetype i = 0; i < bases.size(); ++i)
        QUORIN_COMPARE_NUM(bases[i], expectedBases[i], 1e-12, 0.0);

    // Parameters in the order bottom, slope, mid-point, top and asymmetry. The first is log10 of
    // the bottom's distance above the lowest bottom, so bottom = 0.6 × 0.05 + 0.02 = 0.05, where
    // 0.05 is the smallest response. The four-parameter objectives do not read p[4].
    double p[5] = {std::log10(0.02), -1.1, 20, 2.1, 0.8};
    const double lowest = 0.6 * 0.05;
    const Curve k{lowest + 0.02, p[1], p[2], p[3], five ? p[4] : 1.0};
    // Both objectives are static and read the class-wide lists the preceding FitLogisticCurves
    // left, so they must run after it.
    const double value = robust ? CurveFitCIARobustLogistic::lad_lc_func(p) : CurveFitCIALogistic::nm_lc_func(p);
    QUORIN_COMPARE_NUM(value, objective(k, concs, responses, reps, robust), 1e-12, 0.0);
}

void tst_Competitive::widthFollowsType_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("16") << 16;
    QTest::newRow("17") << 17;
    QTest::newRow("18") << 18;
    QTest::newRow("19") << 19;
}

// Four-parameter types keep the asymmetry at exactly 1; five-parameter types
// fit it (noise-free standards of a curve with E = 0.5).
void tst_Competitive::widthFollowsType()
{
    QFETCH(int, type);
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    // fall5 is noise-free and has E = 0.5, so a five-parameter fit must find it within 0.02.
    QCOMPARE(fit(qa, QStringLiteral("w"), fall5(), type, out), 0);
    const double e = qa.m_fitDetails.asymmetry;
    if (type == 16 || type == 18)
        QCOMPARE(e, 1.0);
    else
        QUORIN_COMPARE_NUM(e, kFall5.e, 0.02, 0.0);
}

void tst_Competitive::inverseAndEvaluation_data()
{
    QTest::addColumn<double>("response"); // NaN: the response at concentration 37
    QTest::addColumn<double>("expected"); // NaN: 37

    // On a falling curve a low response means a high concentration. Responses at or below the
    // bottom therefore take the fixed 1e7, and responses at or above the top take 1e-5.
    QTest::newRow("at-bottom") << kFall5.a << 1e7;
    QTest::newRow("below-bottom") << kFall5.a - 1 << 1e7;
    QTest::newRow("at-top") << kFall5.d << 1e-5;
    QTest::newRow("above-top") << kFall5.d * 2 << 1e-5;
    QTest::newRow("on-curve") << kNaN << kNaN;
}

void tst_Competitive::inverseAndEvaluation()
{
    QFETCH(double, response);
    QFETCH(double, expected);

    CiaProbe model(kFall5, SC_CIA5PL);
    const double y = std::isnan(response) ? competitive(kFall5, 37) : response;
    double conc = 0;
    QCOMPARE(model.ConcentrationByFittedCurve(y, conc), 0);
    QUORIN_COMPARE_NUM(conc, std::isnan(expected) ? 37.0 : expected, 1e-9, 0.0);

    // Exact equality holds because pow(0, negative slope) is infinite and the fraction drops out.
    QCOMPARE(model.EvaluateFittedModel(0), kFall5.d);
    QUORIN_COMPARE_NUM(model.EvaluateFittedModel(37), competitive(kFall5, 37), 1e-14, 0.0);
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model.GetCurveParameters(top, bottom, c, b, e);
    // GetCurveParameters hands back the top first, then the bottom, C, B and E.
    QCOMPARE(QList<double>({top, bottom, c, b, e}), QList<double>({kFall5.d, kFall5.a, kFall5.c, kFall5.b, kFall5.e}));
}

void tst_Competitive::fitRejectsInconsistentCounts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("reps");

    const QList<double> r{9, 8, 5, 4, 2, 1};
    const QList<double> c{1, 1, 10, 10, 100, 100};
    // Each row disagrees with the six responses: counts summing to 4 or 7, five concentrations, or
    // no data at all. Both the least-squares and the robust model must answer -1.
    for (int type : {16, 19}) {
        QTest::addRow("counts-short-%d", type) << type << r << c << QList<unsigned char>{2, 2};
        QTest::addRow("counts-long-%d", type) << type << r << c << QList<unsigned char>{2, 2, 3};
        QTest::addRow("concs-short-%d", type) << type << r << c.mid(1) << QList<unsigned char>{2, 2, 2};
        QTest::addRow("empty-%d", type) << type << QList<double>{} << QList<double>{} << QList<unsigned char>{};
    }
}

void tst_Competitive::fitRejectsInconsistentCounts()
{
    QFETCH(int, type);
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, reps);

    std::unique_ptr<CurveFit> model;
    if (type >= 18)
        model = std::make_unique<CurveFitCIARobustLogistic>();
    else
        model = std::make_unique<CurveFitCIALogistic>();
    // The weighting plays no part in the rejection, so both types take inverse-y.
    model->Initialization(CF_WeightInverseY, static_cast<SCTypes>(type), 2000, 1e-5);
    cache(*model, responses, concs, reps);
    QCOMPARE(model->FitLogisticCurves(responses, concs, 0, 0, 0), -1);
}

void tst_Competitive::objectivesAllocateNothing()
{
    const Standards s = fall5(0.03);
    // Parameters near the fall5 curve: p4 feeds the four-parameter objectives, p5 the
    // five-parameter ones.
    double p4[4] = {1.5, -1.0, 80, 24000};
    double p5[5] = {1.5, -1.0, 80, 24000, 0.6};
    double sum = 0;
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;

    // Copies share the class-wide lists while the objectives run, so a write
    // access there would allocate.
    for (int type : {16, 17}) {
        QCOMPARE(fit(qa, QStringLiteral("alloc"), s, type, out), 0);
        const QList<QList<double>> shared{CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitCIALogistic::g_yWeights};
        // Allocations are counted only around the 1000 objective calls, after the fit and the
        // copies.
        TestSupport::startCountingAllocations();
        for (int i = 0; i < 1000; ++i)
            sum += CurveFitCIALogistic::nm_lc_func(type == 17 ? p5 : p4);
        QCOMPARE(TestSupport::stopCountingAllocations(), 0L);
    }
    for (int type : {18, 19}) {
        QCOMPARE(fit(qa, QStringLiteral("alloc"), s, type, out), 0);
        const QList<QList<double>> shared{CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitCIARobustLogistic::g_yWeights};
        TestSupport::startCountingAllocations();
        for (int i = 0; i < 1000; ++i)
            sum += CurveFitCIARobustLogistic::lad_lc_func(type == 19 ? p5 : p4);
        QCOMPARE(TestSupport::stopCountingAllocations(), 0L);
    }
    // A finite sum shows that every call returned a number.
    QVERIFY(std::isfinite(sum));
}

void tst_Competitive::referenceFits_data()
{
    QTest::addColumn<QJsonObject>("reference");
    const QJsonArray fits = loadReferenceFits();
    QVERIFY(!fits.isEmpty());
    for (QJsonValue const &value : fits) {
        const QJsonObject o = value.toObject();
        // Row names join the fixture's name and type, so one data set fitted with several types
        // gives distinct rows.
        QTest::addRow("%s-%d", qPrintable(o.value(QStringLiteral("name")).toString()),
                      o.value(QStringLiteral("type")).toInt())
            << o;
    }
}

// The library's optimum against SciPy's best of many starts on the same
// objective and parameterisation, and the inverses of both curves at the
// standards inside the curve's working range (10 % to 90 % of its span), where
// a concentration is well determined. The simplex stalls on the kinks of an
// absolute-deviation objective a little above the minimum, so the robust
// types get a wider objective tolerance.
void tst_Competitive::referenceFits()
{
    QFETCH(QJsonObject, reference);
    const int type = reference.value(QStringLiteral("type")).toInt();
    const bool robust = type >= 18;
    Standards s;
    s.responses = toDoubles(reference.value(QStringLiteral("responses")));
    s.concs = toDoubles(reference.value(QStringLiteral("concs")));
    s.reps = toCounts(reference.value(QStringLiteral("counts")));

    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("ref"), s, type, out), 0);
    // The library's fit is scored with the test's own objective, so both optima are compared on
    // one scale.
    const double ours = objective(curveOf(qa.m_fitDetails), s.concs, s.responses, s.reps, robust);
    const double theirs = reference.value(QStringLiteral("objective")).toDouble();
    QUORIN_COMPARE_NUM(ours, theirs, robust ? 1e-2 : 1e-3, 0.0);

    const QList<double> expected = toDoubles(reference.value(QStringLiteral("backCalculated")));
    const double a = reference.value(QStringLiteral("A")).toDouble();
    const double d = reference.value(QStringLiteral("D")).toDouble();
    const Estimate e = estimate(qa, QStringLiteral("ref"), s.responses);
    QCOMPARE(e.status, 0);
    int compared = 0;
    for (qsizetype i = 0; i < s.responses.size(); ++i) {
        const double y = s.responses[i];
        // The range comes from the reference curve's A and D. For example, with A = 200 and D =
        // 25000 only responses between 2680 and 22520 are compared.
        if (y < a + 0.1 * (d - a) || y > a + 0.9 * (d - a))
            continue;
        QCOMPARE(e.bcFlags[i], BCF_CurveInverse);
        QUORIN_COMPARE_NUM(e.concs[i], expected[i], 0.01, 0.0);
        ++compared;
    }
    // At least four standards must fall inside the range, so a fixture with too few cannot pass
    // without comparing anything.
    QVERIFY(compared >= 4);
}

namespace {

// Four levels of three samples, ascending; the high-response end's line
// runs through levels 0 to 2, the low-response end's through levels 1 to 3.
const QList<double> kLineConcs{1, 1, 1, 10, 10, 10, 100, 100, 100, 1000, 1000, 1000};
// The level means are 990, 960, 703.3 and 70, falling with concentration.
const QList<double> kLineResponses{980, 1000, 990, 960, 950, 970, 700, 720, 690, 60, 80, 70};
const QList<unsigned char> kLineCounts{3, 3, 3, 3};
// The probe's top and bottom lie inside the cached responses, so responses
// beyond them reach the extrapolations.
const Curve kLineCurve{100, -1.2, 150, 900, 1};

// Regresses response on concentration over count wells from index first, then solves that line for
// the response. lineValue(0, 9, 950) uses levels 0 to 2, and lineValue(3, 9, 50) uses levels 1 to
// 3.
double lineValue(qsizetype first, qsizetype count, double response)
{
    auto [intercept, slope]
        = TestSupport::leastSquaresLine(kLineConcs.mid(first, count), kLineResponses.mid(first, count));
    return (response - intercept) / slope;
}

} // namespace

void tst_Competitive::backCalculation_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("bcFlag");

    const double onCurve = competitive(kLineCurve, 150);
    // Flag 0 is BCF_CurveInverse and 1 is BCF_Underflow (the low-response side); 2 is the top
    // side. A NaN response is treated as underflow at 1e7.
    QTest::newRow("inside") << 4 << onCurve << 150.0 << 0;
    QTest::newRow("at-top") << 4 << kLineCurve.d << lineValue(0, 9, kLineCurve.d) << 2;
    QTest::newRow("above-top") << 4 << 950.0 << lineValue(0, 9, 950) << 2;
    QTest::newRow("at-bottom") << 4 << kLineCurve.a << lineValue(3, 9, kLineCurve.a) << 1;
    QTest::newRow("below-bottom") << 4 << 50.0 << lineValue(3, 9, 50) << 1;
    QTest::newRow("not-a-number") << 4 << kNaN << 1e7 << 1;
    // With three levels neither end has the four levels its line needs, so responses beyond the
    // curve take the fixed 1e-5 and 1e7.
    QTest::newRow("three-levels-inside") << 3 << onCurve << 150.0 << 0;
    QTest::newRow("three-levels-above-top") << 3 << 950.0 << 1e-5 << 2;
    QTest::newRow("three-levels-at-top") << 3 << kLineCurve.d << 1e-5 << 2;
    QTest::newRow("three-levels-below-bottom") << 3 << 50.0 << 1e7 << 1;
    QTest::newRow("three-levels-at-bottom") << 3 << kLineCurve.a << 1e7 << 1;
}

// Both forms agree; beyond the curve each end extrapolates along the line
// through every sample of its three levels.
void tst_Competitive::backCalculation()
{
    QFETCH(int, levels);
    QFETCH(double, response);
    QFETCH(double, expected);
    QFETCH(int, bcFlag);

    CiaProbe model(kLineCurve);
    const qsizetype n = 3 * levels;
    // Takes three wells per level for the first levels levels, so the three-level rows drop the
    // 1000 level.
    cache(model, kLineResponses.mid(0, n), kLineConcs.mid(0, n), kLineCounts.mid(0, levels));

    // Two preset entries show that this overload replaces its output and leaves one entry per
    // response.
    QList<double> concs{77, 78};
    QCOMPARE(model.ConcentrationByFittedCurveCIA({response}, concs), 0);
    QCOMPARE(concs.size(), 1);
    QUORIN_COMPARE_NUM(concs[0], expected, 1e-9, 0.0);

    QList<double> sampleConcs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // The long overload must give the same concentrations; its flag list tells which path produced
    // each one.
    QCOMPARE(model.ConcentrationByFittedCurveCIA({response}, {-1}, 0.05, sampleConcs, intervals, fc, bc), 0);
    QCOMPARE(sampleConcs, concs);
    QCOMPARE(int(bc[0]), bcFlag);
}

void tst_Competitive::extrapolationEnds_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<bool>("highEnd");
    QTest::addColumn<double>("response");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("line");

    const QString high = QStringLiteral("[Info] ConcentrationByOverflowMeasurement extrop: ");
    const QString highOut = QStringLiteral("[Warning] ConcentrationByOverflowMeasurement over max: ");
    const QString low = QStringLiteral("[Info] ConcentrationByUnderflowMeasurementCIA extrop: ");
    const QString lowOut = QStringLiteral("[Warning] ConcentrationByUnderflowMeasurementCIA under min or over max: ");
    // Setting levels 0 to 2 to 500 makes the high end's line horizontal; flatLow does the same for
    // levels 1 to 3.
    QList<double> flatHigh = kLineResponses;
    std::fill(flatHigh.begin(), flatHigh.begin() + 9, 500.0);
    QList<double> flatLow = kLineResponses;
    std::fill(flatLow.begin() + 3, flatLow.end(), 500.0);

    QTest::newRow("high-line") << kLineResponses << kLineCounts << true << 950.0 << 0 << lineValue(0, 9, 950)
                               << high + num(lineValue(0, 9, 950)) + QStringLiteral(" for yDEP: 950 with slope: ");
    // 2000 is far above every standard, so the line's answer leaves the range and the warning with
    // the fixed end follows; the low end logs its own warning for it.
    QTest::newRow("high-beyond-range") << kLineResponses << kLineCounts << true << 2000.0 << 0 << 1e-5 << highOut;
    // A flat line answers the lowest concentration, logged as a success.
    QTest::newRow("high-flat") << flatHigh << kLineCounts << true << 950.0 << 0 << 1e-5
                               << high + QStringLiteral("1e-05 for yDEP: 950 with slope: 0 ");
    QTest::newRow("low-line") << kLineResponses << kLineCounts << false << 50.0 << 0 << lineValue(3, 9, 50)
                              << low + num(lineValue(3, 9, 50)) + QStringLiteral(" for yDEP: 50 with slope: ");
    QTest::newRow("low-beyond-range") << kLineResponses << kLineCounts << false << 2000.0 << 0 << 1e7 << lowOut;
    QTest::newRow("low-flat") << flatLow << kLineCounts << false << 50.0 << 0 << 1e7
                              << lowOut + QStringLiteral("1e+07 for yDEP: 50 with slope: 0 ");
    QTest::newRow("high-three-levels")
        << kLineResponses.mid(0, 9) << kLineCounts.mid(0, 3) << true << 950.0 << -1 << 1e-5
        << QStringLiteral("[Info] CurveFit::ConcentrationByOverflowMeasurementCIA not enough points: 3 less than required 4\n");
    QTest::newRow("low-three-levels")
        << kLineResponses.mid(0, 9) << kLineCounts.mid(0, 3) << false << 50.0 << -1 << 1e-5
        << QStringLiteral("[Info] CurveFit::ConcentrationByUnderflowMeasurementCIA not enough points: 3 less than required 4\n");
    // Counts summing to 11 or 13 over twelve wells make both ends answer -1 and leave 1e-5. The
    // empty line matches any log text.
    QTest::newRow("high-counts-mismatch") << kLineResponses << QList<unsigned char>{3, 3, 3, 2} << true << 950.0
                                          << -1 << 1e-5 << QString();
    QTest::newRow("low-counts-mismatch") << kLineResponses << QList<unsigned char>{3, 3, 3, 4} << false << 50.0
                                         << -1 << 1e-5 << QString();
}

void tst_Competitive::extrapolationEnds()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(bool, highEnd);
    QFETCH(double, response);
    QFETCH(int, status);
    QFETCH(double, expected);
    QFETCH(QString, line);

    CiaProbe model(kLineCurve);
    cache(model, responses, kLineConcs.mid(0, responses.size()), counts);
    const qsizetype logStart = logSize();
    double conc = 77;
    const int rc = highEnd ? model.ConcentrationByOverflowMeasurementCIA(response, conc)
                           : model.ConcentrationByUnderflowMeasurementCIA(response, conc);
    QCOMPARE(rc, status);
    QUORIN_COMPARE_NUM(conc, expected, 1e-9, 0.0);
    const QString log = logSince(logStart);
    QVERIFY2(log.contains(line), qPrintable(log));
}

void tst_Competitive::intervals_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("first");  // NaN: the inverse of y - sqrt(y)
    QTest::addColumn<double>("second"); // NaN: the inverse of y + sqrt(y)
    QTest::addColumn<int>("bcFlag");

    // near-top: 22000 - 0.5 × 148.3 ≈ 21925.8, and adding its square root (≈ 148.1) passes the
    // top, giving 1e-5. near-bottom: 150 + 0.5 × 12.25 ≈ 156.1, and subtracting ≈ 12.5 falls below
    // 150, giving 1e7.
    QTest::newRow("inside") << competitive(kFall4, 50) << kNaN << kNaN << 0;
    QTest::newRow("near-top") << kFall4.d - 0.5 * std::sqrt(kFall4.d) << kNaN << 1e-5 << 0;
    QTest::newRow("near-bottom") << kFall4.a + 0.5 * std::sqrt(kFall4.a) << 1e7 << kNaN << 0;
}

// The counting interval inverts y - sqrt(y) and y + sqrt(y); on a falling
// curve the first is the larger, and either end takes the fixed limits.
void tst_Competitive::intervals()
{
    QFETCH(double, response);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, bcFlag);

    CiaProbe model(kFall4);
    QList<double> concs{1};
    // Preset entries show that the outputs are replaced: two intervals come back for two
    // responses, and concs[0] is overwritten.
    QList<std::pair<double, double>> intervals{{7, 7}, {8, 8}};
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    QCOMPARE(model.ConcentrationByFittedCurveCIA({response, -4}, {-1, -1}, 0.05, concs, intervals, fc, bc), 0);
    QCOMPARE(intervals.size(), 2);
    const double lower = std::isnan(first) ? competitiveInverse(kFall4, response - std::sqrt(response)) : first;
    const double upper = std::isnan(second) ? competitiveInverse(kFall4, response + std::sqrt(response)) : second;
    QUORIN_COMPARE_NUM(intervals[0].first, lower, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(intervals[0].second, upper, 1e-6, 0.0);
    // The lower response maps to the higher concentration, so the first end is the larger.
    QVERIFY(intervals[0].first > intervals[0].second);
    QUORIN_COMPARE_NUM(concs[0], competitiveInverse(kFall4, response), 1e-6, 0.0);
    QCOMPARE(int(bc[0]), bcFlag);

    // A negative response has no square root; its concentration still comes
    // from the response (below the bottom: the fixed end without standards).
    QVERIFY(std::isnan(intervals[1].first));
    QVERIFY(std::isnan(intervals[1].second));
    QCOMPARE(concs[1], 1e7);
    QCOMPARE(bc[1], BCF_Underflow);
}

void tst_Competitive::concentrationFlags_data()
{
    QTest::addColumn<double>("conc"); // 1e7: a response below the bottom without extrapolation
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("lloq");
    QTest::addColumn<int>("flag");

    // Flag 0 is in range, 1 below the LoD, 2 below the LLOQ. The LoD test comes first: 5 with LoD
    // 10 and no LLOQ gives 1. Otherwise a negative LLOQ gives 2 for any concentration, while zero
    // limits give 0.
    QTest::newRow("no-limits") << 50.0 << -1.0 << -1.0 << 2;
    QTest::newRow("below-lod") << 5.0 << 10.0 << 20.0 << 1;
    QTest::newRow("below-lod-no-lloq") << 5.0 << 10.0 << -1.0 << 1;
    QTest::newRow("below-lloq") << 15.0 << 10.0 << 20.0 << 2;
    QTest::newRow("in-range") << 50.0 << 1.0 << 2.0 << 0;
    QTest::newRow("zero-limits") << 50.0 << 0.0 << 0.0 << 0;
    QTest::newRow("at-1e7") << 1e7 << 1.0 << 2.0 << 0;
    QTest::newRow("at-1e7-no-lloq") << 1e7 << 1.0 << -1.0 << 2;
}

void tst_Competitive::concentrationFlags()
{
    QFETCH(double, conc);
    QFETCH(double, lod);
    QFETCH(double, lloq);
    QFETCH(int, flag);

    CiaProbe model(kFall4);
    model.setLimits(lod, lloq);
    // Half the bottom lies below the curve; with no cached standards no extrapolation runs and the
    // fixed 1e7 remains.
    const double response = conc >= 1e7 ? kFall4.a / 2 : competitive(kFall4, conc);
    QList<double> concs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    QCOMPARE(model.ConcentrationByFittedCurveCIA({response}, {-1}, 0.05, concs, intervals, fc, bc), 0);
    QUORIN_COMPARE_NUM(concs[0], conc, 1e-6, 0.0);
    QCOMPARE(int(fc[0]), flag);
}

// The line for a response that neither the inverse nor an extrapolation
// resolved names the cached standard of its index, or NaN without one.
void tst_Competitive::unresolvedResponseLine()
{
    UnresolvedProbe model;
    model.setCurve(kFall4);
    // One level of two cached standards at 1 and 2, so indices 0 and 1 have a cached concentration
    // and index 3 has none.
    cache(model, {21000, 20000}, {1, 2}, {2});
    const double other = competitive(kFall4, 40);
    const qsizetype logStart = logSize();
    QList<double> concs;
    // Responses 1 and 3 stay unresolved; the two others invert normally and write no such line.
    QCOMPARE(model.ConcentrationByFittedCurveCIA({other, 5000, other, 5000}, concs), 0);
    QCOMPARE(concs[1], -1.0);
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // A second call through the long overload; its index starts again at 0, so its line names the
    // cached concentration 1.
    QCOMPARE(model.ConcentrationByFittedCurveCIA({5000}, {-1}, 0.05, concs, intervals, fc, bc), 0);

    const QString log = logSince(logStart);
    const QString line = QStringLiteral("[Info] CurveFit::ConcentrationByFittedCurveCIA: i=%1 expected conc=%2 Resp=5000 "
                                        "bc conc=-1 LinearExtrapConc=-1 FittedConc=-1\n");
    QCOMPARE(log.count(QStringLiteral("ConcentrationByFittedCurveCIA: i=")), 3);
    QVERIFY2(log.contains(line.arg(1).arg(2)), qPrintable(log));
    QVERIFY2(log.contains(line.arg(3).arg(QStringLiteral("nan"))), qPrintable(log));
    QVERIFY2(log.contains(line.arg(0).arg(1)), qPrintable(log));
}

// A straight line fitted as a competitive curve keeps the line rules: no
// counting interval, every concentration from the line's inverse.
void tst_Competitive::lineModelsUseLineRules()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = fall4(0.02);
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("line"), s, SC_Linear, out), 0);
    QVERIFY(out.slope < 0);
    // 30000 lies above every standard's response and -5 below zero, yet each keeps the
    // curve-inverse flag and a zero-width interval.
    const Estimate e = estimate(qa, QStringLiteral("line"), {30000, 15000, 100, -5});
    QCOMPARE(e.status, 0);
    QList<double> back;
    for (qsizetype i = 0; i < 4; ++i) {
        QCOMPARE(e.intervals[i], std::make_pair(0.0, 0.0));
        QCOMPARE(e.bcFlags[i], BCF_CurveInverse);
    }
    // The line evaluated at its back-calculated concentrations gives the responses.
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("line"), e.concs, back), 0);
    for (qsizetype i = 0; i < 4; ++i)
        QUORIN_COMPARE_NUM(back[i], (QList<double>{30000, 15000, 100, -5})[i], 1e-7, 1e-4);
}

// The cubic spline follows falling standards too: the inner non-blank levels
// back-calculate near their own concentrations (the end levels sit where the
// four-break-point spline bends away from the data).
void tst_Competitive::splineFollowsFallingStandards()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = working4(0);
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("spline"), s, SC_CubicSpline, out), 0);
    QList<double> levelResponses;
    QList<double> levelConcs;
    // Stepping by three takes the first well of each level; the blank at 0 is skipped, which
    // leaves six levels.
    for (qsizetype i = 0; i < s.concs.size(); i += 3) {
        if (s.concs[i] > 0) {
            levelResponses << s.responses[i];
            levelConcs << s.concs[i];
        }
    }
    const Estimate e = estimate(qa, QStringLiteral("spline"), levelResponses);
    QCOMPARE(e.status, 0);
    QCOMPARE(levelConcs.size(), 6);
    // Levels 1 to 4 are checked, each within a factor of 1.25 either way.
    for (qsizetype i = 1; i + 1 < levelConcs.size(); ++i) {
        // The spline's inverse picks the nearest of 100 log-spaced grid points.
        const double ratio = e.concs[i] / levelConcs[i];
        QVERIFY2(ratio > 0.8 && ratio < 1.25,
                 qPrintable(QStringLiteral("level %1: expected %2, got %3").arg(i).arg(levelConcs[i]).arg(e.concs[i])));
    }
}

void tst_Competitive::plateLoD_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<double>("firstNonblank");
    QTest::addColumn<int>("lodPoints"); // entries of the LoD line; 0: no line
    QTest::addColumn<bool>("lodDetermined");
    QTest::addColumn<bool>("mdcDetermined");
    QTest::addColumn<bool>("slopeDetermined");
    QTest::addColumn<QString>("warning");

    // Ascending order, as the facade passes it: the blank at 0.001, then 1, 10 and 100, three
    // wells each.
    const QList<double> concs{0.001, 0.001, 0.001, 1, 1, 1, 10, 10, 10, 100, 100, 100};
    const QList<double> falling{21950, 21700, 21850, 21600, 21750, 21500, 20200, 19900, 20000, 7600, 7500, 7700};
    const QList<unsigned char> fourByThree{3, 3, 3, 3};
    QTest::newRow("four-levels") << falling << concs << fourByThree << 1.0 << 9 << true << true << true << QString();
    // Starting at index 2 leaves one blank well, so the counts are {1, 3, 3, 3} and the LoD line
    // spans 1 + 3 + 3 = 7 wells.
    QTest::newRow("blank-one-replicate")
        << falling.mid(2) << concs.mid(2) << QList<unsigned char>{1, 3, 3, 3} << 1.0 << 7 << false << true << true
        << QStringLiteral("[Warning] The blank standard has nonzero concentration 0.001 and/or the blank group has 1 "
                          "replicates less than required 2 computed LOD=");
    // firstNonblank 0.001 marks the blank level itself as non-blank, so neither LoD nor MDC is
    // determined, but the slope is.
    QTest::newRow("first-not-blank")
        << falling << concs << fourByThree << 0.001 << 9 << false << false << true
        << QStringLiteral("[Warning] The blank standard has nonzero concentration 0.001 and/or the blank group has 3 "
                          "replicates less than required 2 computed LOD=");
    // Reversing the first nine wells makes the low levels rise, so the LoD line's slope is not
    // negative.
    QList<double> risingLow = falling;
    std::reverse(risingLow.begin(), risingLow.begin() + 9);
    QTest::newRow("rising-low-levels") << risingLow << concs << fourByThree << 1.0 << 9 << false << true << true
                                       << QStringLiteral("[Warning] CurveFit::CalculatePlateLoDSlopeCIA: LOD Slope is non-negative=");
    QTest::newRow("three-levels") << falling.mid(0, 9) << concs.mid(0, 9) << QList<unsigned char>{3, 3, 3} << 1.0
                                  << 0 << false << true << false
                                  << QStringLiteral("[Warning] CurveFit::CalculatePlateLoDSlopeCIA: not enough standard points=3\n");
    // Empty or short counts do not cover the twelve wells, so no LoD, MDC or slope is determined.
    QTest::newRow("no-levels") << falling << concs << QList<unsigned char>{} << 1.0 << 0 << false << false << false
                               << QStringLiteral("[Warning] CurveFit::CalculatePlateLoDSlopeCIA: replicate counts do not cover the standards");
    QTest::newRow("counts-short") << falling << concs << QList<unsigned char>{3, 3, 3} << 1.0 << 0 << false << false
                                  << false
                                  << QStringLiteral("[Warning] CurveFit::CalculatePlateLoDSlopeCIA: replicate counts do not cover the standards");
}

// The LoD lies below the blank mean along the line through the three lowest
// levels; the MDC inverts the blank mean less the MDD margin on the curve;
// the slope runs through every standard.
void tst_Competitive::plateLoD()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(double, firstNonblank);
    QFETCH(int, lodPoints);
    QFETCH(bool, lodDetermined);
    QFETCH(bool, mdcDetermined);
    QFETCH(bool, slopeDetermined);
    QFETCH(QString, warning);

    // The expected values below use 2.5 and 1.5 standard deviations, matching these coefficients.
    m_params.lodCoefficient = 2.5;
    m_params.mddCoefficient = 1.5;
    CiaProbe model(kFall4);
    model.SetQuantitativeAnalysisParams(&m_params);
    // The preset LoD of 5 must be replaced, by the computed value or by -1.
    model.setLimits(5, 6);
    const qsizetype logStart = logSize();
    double lod = 77;
    double slope = 77;
    QCOMPARE(model.CalculatePlateLoDSlopeCIA(responses, concs, counts, firstNonblank, lod, slope), 0);
    const QString log = logSince(logStart);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(warning), qPrintable(log));
    QCOMPARE(model.lodRespMargin(), 0.0);

    // The blank is the first level. With one well its standard deviation is taken as 0; with none,
    // the mean is taken as 0 too.
    const int blank = counts.isEmpty() ? 0 : counts[0];
    const QList<double> blankResponses = responses.mid(0, blank);
    const double meanBlank = blank > 0 ? mean(blankResponses) : 0;
    const double sdBlank = blank > 1 ? sampleSd(blankResponses) : 0;
    if (mdcDetermined)
        QUORIN_COMPARE_NUM(model.xMDC(), competitiveInverse(kFall4, meanBlank - 1.5 * sdBlank), 1e-9, 0.0);
    else
        QCOMPARE(model.xMDC(), -1.0);

    if (lodDetermined) {
        auto [intercept, lineSlope]
            = TestSupport::leastSquaresLine(concs.mid(0, lodPoints), responses.mid(0, lodPoints));
        QVERIFY(lineSlope < 0);
        // Carries the blank mean less 2.5 sd to a concentration along the
        // response-on-concentration line, with the slope shifted by -1e-7 as in the library's
        // result.
        const double expected = (meanBlank - 2.5 * sdBlank - intercept) / (lineSlope - 1e-7);
        QVERIFY(expected > 0);
        QUORIN_COMPARE_NUM(lod, expected, 1e-9, 0.0);
        QCOMPARE(model.xLOD(), lod);
    } else {
        QCOMPARE(lod, -1.0);
        QCOMPARE(model.xLOD(), -1.0);
    }

    if (slopeDetermined) {
        auto [intercept, expected] = TestSupport::leastSquaresLine(concs, responses);
        QUORIN_COMPARE_NUM(slope, expected, 1e-9, 0.0);
        // The line reports tol_stds as 4, the well count used for the slope, and the LoD line's
        // length.
        QVERIFY2(log.contains(QStringLiteral("[Info] CurveFit::CalculatePlateLoDSlopeCIA for tol_stds=4 lod_slope_pts=")
                              + QString::number(responses.size()) + QStringLiteral(" lod_pts=")
                              + QString::number(lodPoints)),
                 qPrintable(log));
    } else {
        QCOMPARE(slope, kInf);
    }
}

void tst_Competitive::rSquaredAndStdError_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("freeParams"); // 0: the error is sqrt(m)

    QTest::newRow("16-six") << 16 << 3 << 2.0;
    QTest::newRow("18-six") << 18 << 3 << 2.0;
    QTest::newRow("17-six") << 17 << 3 << 1.0;
    QTest::newRow("19-six") << 19 << 3 << 1.0;
    QTest::newRow("17-eight") << 17 << 4 << 3.0;
    QTest::newRow("16-four") << 16 << 2 << 0.0;
}

void tst_Competitive::rSquaredAndStdError()
{
    QFETCH(int, type);
    QFETCH(int, levels);
    QFETCH(double, freeParams);

    CiaProbe model(kFall4, static_cast<SCTypes>(type));
    // With a minimum of 0.5, types 16 and 18 on six wells give sqrt(0.5/2) = 0.5.
    model.setFitMinValue(0.5);
    QList<double> concs;
    QList<double> responses;
    // Levels at 5, 20 and 80 (plus 320 for four levels), with duplicates at +2 % and -3 % of the
    // curve.
    for (int k = 0; k < levels; ++k) {
        const double x = 5 * std::pow(4.0, k);
        concs << x << x;
        responses << competitive(kFall4, x) * 1.02 << competitive(kFall4, x) * 0.97;
    }
    QList<unsigned char> counts(levels, 2);
    double rSquared = 77;
    double lloq = 77;
    QList<double> cv;
    QList<double> recovery;
    // The nominal concentrations double as the back-calculated ones; R squared is taken against
    // the probe's own curve, with no refit.
    QCOMPARE(model.CalculateStdGoFCIA(responses, concs, concs, counts, true, 1, rSquared, lloq, cv, recovery), 0);

    double ssTot = 0;
    double ssRes = 0;
    const double m = mean(responses);
    for (qsizetype i = 0; i < responses.size(); ++i) {
        ssTot += (responses[i] - m) * (responses[i] - m);
        ssRes += (responses[i] - competitive(kFall4, concs[i])) * (responses[i] - competitive(kFall4, concs[i]));
    }
    // SStot is taken about the mean of all wells.
    QUORIN_COMPARE_NUM(rSquared, 1 - ssRes / ssTot, 1e-12, 0.0);
    QCOMPARE(model.rSquaredMember(), rSquared);
    QUORIN_COMPARE_NUM(model.stdError(), freeParams > 0 ? std::sqrt(0.5 / freeParams) : std::sqrt(0.5), 1e-12, 0.0);
}

void tst_Competitive::lloqSearch_data()
{
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<double>>("backCalc");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<double>("firstNonblank");
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("lloq");
    QTest::addColumn<QString>("line");

    // Levels at 0.001 (blank), 1, 2 and 4, in duplicate.
    const QList<double> concs{0.001, 0.001, 1, 1, 2, 2, 4, 4};
    const QList<double> exact{0.001, 0.001, 1, 1, 2, 2, 4, 4};
    // Blank imprecise, level 1 recovers 55 %: only levels 2 and 3 pass.
    const QList<double> upper{0.0005, 0.003, 0.5, 0.6, 2, 2.02, 4, 4.1};
    // Level 1 recovers 0.55 of 1, which is 55 %. Level 2 recovers 100.5 % with CV 0.7 %, level 3
    // 101.25 % with CV 1.75 %. Both directions give 2.
    QTest::newRow("bottom-up-levels-2-3") << concs << upper << false << 1.0 << -1.0 << 2.0 << QString();
    QTest::newRow("top-down-levels-2-3") << concs << upper << true << 1.0 << -1.0 << 2.0 << QString();
    QTest::newRow("top-down-all-pass")
        << concs << exact << true << 1.0 << -1.0 << 1.0
        << QStringLiteral("CurveFit::CalculateStdGoFCIA: nonBlankIdx=1, nbc=1\ni=3 rsp=7 xConc[rsp]=4 xFitedc[rsp]=4 CV=0 "
                          "StdRecv=100 numReps[i]=2\ni=2 rsp=5 xConc[rsp]=2 xFitedc[rsp]=2 CV=0 StdRecv=100 numReps[i]=2\n"
                          "i=1 rsp=3 xConc[rsp]=1 xFitedc[rsp]=1 CV=0 StdRecv=100 numReps[i]=2\n\n");
    // firstNonblank equals the blank's concentration, so the blank joins the search and, with
    // exact recoveries, becomes the LLOQ.
    QTest::newRow("top-down-first-is-blank") << concs << exact << true << 0.001 << -1.0 << 0.001
                                             << QStringLiteral("nonBlankIdx=0, nbc=0.001\n");
    // Bottom-up starts above the blank even though firstNonblank is smaller than it.
    QTest::newRow("bottom-up-never-level-0") << concs << exact << false << 0.0005 << -1.0 << 1.0 << QString();
    QList<double> topFails = exact;
    // Level 3 now averages 5 against 4, a recovery of 125 % with CV 28 %. Top-down stops at once
    // with -1, while bottom-up still finds level 1.
    topFails[7] = 6;
    QTest::newRow("top-down-top-fails") << concs << topFails << true << 1.0 << -1.0 << -1.0 << QString();
    QTest::newRow("bottom-up-top-fails") << concs << topFails << false << 1.0 << -1.0 << 1.0 << QString();
    // A level that is not a number passes as the level below and fails as
    // the current one.
    QList<double> nanLevel = exact;
    nanLevel[2] = nanLevel[3] = kNaN;
    QTest::newRow("top-down-nan-level") << concs << nanLevel << true << 1.0 << -1.0 << -1.0 << QString();
    QTest::newRow("bottom-up-nan-level") << concs << nanLevel << false << 1.0 << -1.0 << 1.0 << QString();
    // LoD 3 lies above the found LLOQ 1, so the LLOQ moves to 4, the next standard above it, at
    // well index 6.
    QTest::newRow("lod-above-lloq")
        << concs << exact << true << 1.0 << 3.0 << 4.0
        << QStringLiteral("[Warning] CurveFit::CalculateStdGoF with LLOQ < LOD:  pre LLOQ=1 m_xLOD=3 new LLOQ=4 at i=6\n");
    // No standard lies above LoD 10, so the LLOQ stays 1 and the index runs past the eight wells.
    QTest::newRow("lod-above-every-standard")
        << concs << exact << true << 1.0 << 10.0 << 1.0
        << QStringLiteral("[Warning] CurveFit::CalculateStdGoF with LLOQ < LOD:  pre LLOQ=1 m_xLOD=10 new LLOQ=1 at i=8\n");
    QTest::newRow("lod-below-lloq")
        << concs << exact << true << 1.0 << 0.5 << 1.0
        << QStringLiteral("[Info] CurveFit::CalculateStdGoFCIA with LLOQ >= LOD:  pre LLOQ=1 m_xLOD=0.5 new LLOQ=1\n");
}

// CV and recovery per level from the back-calculated standards, then the
// LLoQ search in either direction and the LoD adjustment.
void tst_Competitive::lloqSearch()
{
    QFETCH(QList<double>, concs);
    QFETCH(QList<double>, backCalc);
    QFETCH(bool, topDown);
    QFETCH(double, firstNonblank);
    QFETCH(double, lod);
    QFETCH(double, lloq);
    QFETCH(QString, line);

    CiaProbe model(kFall4);
    model.SetQuantitativeAnalysisParams(&m_params);
    // Only the LoD is preset; the LLOQ must come from the search.
    model.setLimits(lod, -1);
    const QList<unsigned char> counts{2, 2, 2, 2};
    QList<double> responses;
    for (double c : concs)
        responses << competitive(kFall4, c);
    const qsizetype logStart = logSize();
    double rSquared = 77;
    double found = 77;
    // Preset entries show that the lists are appended to.
    QList<double> cv{42};
    QList<double> recovery{43};
    QCOMPARE(model.CalculateStdGoFCIA(responses, concs, backCalc, counts, topDown, firstNonblank, rSquared, found, cv,
                                      recovery),
             0);
    QCOMPARE(found, lloq);
    QCOMPARE(model.xLLOQ(), lloq);

    // Appended after what the caller passed, one entry per level.
    QCOMPARE(cv.size(), 5);
    QCOMPARE(recovery.size(), 5);
    QCOMPARE(cv[0], 42.0);
    QCOMPARE(recovery[0], 43.0);
    for (int k = 0; k < 4; ++k) {
        const QList<double> level = backCalc.mid(2 * k, 2);
        // CV is the sample sd × 100 / mean, and recovery is the mean × 100 / (nominal + 1e-10). A
        // NaN level has a NaN CV, and its recovery is not checked.
        const double expectedCv = sampleSd(level) * 100 / mean(level);
        const double expectedRecovery = mean(level) * 100 / (concs[2 * k] + 1e-10);
        if (std::isnan(expectedCv)) {
            QVERIFY(std::isnan(cv[k + 1]));
        } else {
            QUORIN_COMPARE_NUM(cv[k + 1], expectedCv, 1e-9, 1e-12);
            QUORIN_COMPARE_NUM(recovery[k + 1], expectedRecovery, 1e-9, 0.0);
        }
    }
    if (!line.isEmpty()) {
        const QString log = logSince(logStart);
        QVERIFY2(log.contains(line), qPrintable(log));
    }
}

void tst_Competitive::goodnessOfFitWithoutCoveringCounts_data()
{
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<int>("backCalcSize");
    QTest::addColumn<bool>("empty");

    QTest::newRow("no-levels") << QList<unsigned char>{} << 6 << false;
    QTest::newRow("counts-short") << QList<unsigned char>{2, 2} << 6 << false;
    QTest::newRow("counts-long") << QList<unsigned char>{2, 2, 3} << 6 << false;
    // Counts summing to 0, 4 or 7 wells, or a back-calculated list of five, against six wells.
    QTest::newRow("back-calculation-short") << QList<unsigned char>{2, 2, 2} << 5 << false;
    // A level of no samples adds up to the empty lists; the top-down search
    // read the first concentration of none.
    QTest::newRow("empty-lists-zero-count") << QList<unsigned char>{0} << 0 << true;
}

void tst_Competitive::goodnessOfFitWithoutCoveringCounts()
{
    QFETCH(QList<unsigned char>, counts);
    QFETCH(int, backCalcSize);
    QFETCH(bool, empty);

    CiaProbe model(kFall4);
    model.setLimits(-1, 3);
    const QList<double> concs = empty ? QList<double>{} : QList<double>{1, 1, 2, 2, 4, 4};
    QList<double> responses;
    for (double c : concs)
        responses << competitive(kFall4, c);
    const qsizetype logStart = logSize();
    double rSquared = 77;
    double lloq = 77;
    QList<double> cv;
    QList<double> recovery;
    QCOMPARE(model.CalculateStdGoFCIA(responses, concs, concs.mid(0, backCalcSize), counts, true, 1, rSquared, lloq,
                                      cv, recovery),
             0);
    // The status is still 0, with R squared and LLOQ at -1 and nothing appended.
    QCOMPARE(rSquared, -1.0);
    QCOMPARE(lloq, -1.0);
    QCOMPARE(model.xLLOQ(), -1.0);
    QVERIFY(cv.isEmpty());
    QVERIFY(recovery.isEmpty());
    QVERIFY(logSince(logStart).contains(
        QStringLiteral("[Warning] CurveFit::CalculateStdGoFCIA: replicate counts do not cover the standards")));
}

void tst_Competitive::noiseFreeStandards_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("fivePL");

    QTest::newRow("4pl-16") << 16 << false;
    QTest::newRow("4pl-18") << 18 << false;
    QTest::newRow("5pl-17") << 17 << true;
    QTest::newRow("5pl-19") << 19 << true;
}

// Noise-free falling standards (highest level first, a blank last): the
// detection answers true, and the fit gives the standards back with
// recoveries near 100 %, CVs near 0, a falling curve and the lowest
// non-blank level as LLOQ.
void tst_Competitive::noiseFreeStandards()
{
    QFETCH(int, type);
    QFETCH(bool, fivePL);

    const Curve truth = fivePL ? kFall5 : kFall4;
    const Standards s = fivePL ? fall5() : fall4();
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    // Falling standards must be detected as competitive on the same facade before the fit.
    QVERIFY(qa.checkCompetitativeAssay(s.responses, s.concs, s.reps));

    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("clean"), s, type, out), 0);
    QVERIFY(out.rSquared > 0.9999);
    QCOMPARE(out.backCalcConcs.size(), s.responses.size());
    // Nine levels with the blank first; entry 0 is measured against the blank value 0.001, so the
    // loop starts at 1.
    QCOMPARE(out.cvList.size(), 9);
    QCOMPARE(out.recoveryList.size(), 9);
    // Ascending order: the blank level first.
    for (int k = 1; k < 9; ++k) {
        QVERIFY2(out.cvList[k] < 0.5, qPrintable(QString::number(k)));
        QUORIN_COMPARE_NUM(out.recoveryList[k], 100.0, 0.01, 0.0);
    }
    const double highest = fivePL ? 50000 : 30000;
    // After the blank's three wells, well j belongs to ascending level (j - 3)/3, at highest/3^(7
    // - level). For fall4, j = 3 gives 30000/2187 ≈ 13.72.
    for (int j = 3; j < out.backCalcConcs.size(); ++j)
        QUORIN_COMPARE_NUM(out.backCalcConcs[j], highest / std::pow(3.0, 7 - (j - 3) / 3), 5e-3, 0.0);
    QCOMPARE(out.lloq, highest / std::pow(3.0, 7));
    QVERIFY(out.slope < 0);

    QCOMPARE(out.curve.size(), 50);
    for (qsizetype i = 1; i < out.curve.size(); ++i) {
        QVERIFY(out.curve[i].x() > out.curve[i - 1].x());
        QVERIFY(out.curve[i].y() < out.curve[i - 1].y());
    }
    const FittedCurveDetails &details = qa.m_fitDetails;
    QCOMPARE(details.curveType, 4);
    QUORIN_COMPARE_NUM(details.top, truth.d, 0.005, 0.0);
    QUORIN_COMPARE_NUM(details.hillSlope, truth.b, 0.02, 0.0);
    QUORIN_COMPARE_NUM(details.ic50, truth.c, 0.02, 0.0);
    QCOMPARE(details.rSquared, out.rSquared);
    QCOMPARE(details.lloq, out.lloq);
    QCOMPARE(details.lod, out.lod);

    // The competitive fit hands 0 as mid concentration, ratio and mid response.
    double top = 0, bottom = 0, mConc = 7, mDEP = 7, mRatio = 7;
    // GetBlendParameters fills the top and the bottom and overwrites the three 7s with 0.
    qa.m_curveFits.value(QStringLiteral("clean"))->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    QCOMPARE(QList<double>({top, bottom, mConc, mDEP, mRatio}), QList<double>({details.top, details.bottom, 0, 0, 0}));
    QCOMPARE(CurveFit::g_mConc, 0.0);
}

void tst_Competitive::detectFirstNonBlankConc_data()
{
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("reps");
    QTest::addColumn<QList<double>>("sortedConcs");
    QTest::addColumn<QList<int>>("order"); // input positions in sorted order
    QTest::addColumn<QList<unsigned char>>("sortedReps");
    QTest::addColumn<double>("firstNonblank");

    // Row 1: the blank becomes min(0.001, 1 % of 0.5) = 0.001. Row 2: 1 % of 0.05 is 0.0005, below
    // 0.001. The counts come back reversed.
    QTest::newRow("blank-with-0.5") << QList<double>{5, 5, 0.5, 0} << QList<unsigned char>{2, 1, 1}
                                    << QList<double>{0.001, 0.5, 5, 5} << QList<int>{3, 2, 0, 1}
                                    << QList<unsigned char>{1, 1, 2} << 0.5;
    QTest::newRow("blank-with-0.05") << QList<double>{5, 0.05, 0} << QList<unsigned char>{1, 1, 1}
                                     << QList<double>{0.0005, 0.05, 5} << QList<int>{2, 1, 0}
                                     << QList<unsigned char>{1, 1, 1} << 0.05;
    // 100000 comes back both when the smallest positive concentration exceeds it and when no
    // concentration is positive.
    QTest::newRow("all-above-100000") << QList<double>{300000, 200000} << QList<unsigned char>{1, 1}
                                      << QList<double>{200000, 300000} << QList<int>{1, 0}
                                      << QList<unsigned char>{1, 1} << 100000.0;
    QTest::newRow("no-positive") << QList<double>{0, -2} << QList<unsigned char>{1, 1}
                                 << QList<double>{-2, 0.001} << QList<int>{1, 0} << QList<unsigned char>{1, 1}
                                 << 100000.0;
    // Not-a-number sorts last and counts for nothing; negatives stay.
    QTest::newRow("negative-and-nan") << QList<double>{10, kNaN, -1, 0} << QList<unsigned char>{1, 1, 2}
                                      << QList<double>{-1, 0.001, 10, kNaN} << QList<int>{2, 3, 0, 1}
                                      << QList<unsigned char>{2, 1, 1} << 10.0;
    // {2, 2, 4} reverses to {4, 2, 2}, matching the four blanks that now lead.
    QTest::newRow("unequal-counts") << QList<double>{4, 4, 2, 2, 0, 0, 0, 0} << QList<unsigned char>{2, 2, 4}
                                    << QList<double>{0.001, 0.001, 0.001, 0.001, 2, 2, 4, 4}
                                    << QList<int>{4, 5, 6, 7, 2, 3, 0, 1} << QList<unsigned char>{4, 2, 2} << 2.0;
}

// Wells sorted ascending with their responses, counts reversed with them,
// blanks at the smaller of 0.001 and 1 % of the smallest positive
// concentration; outputs are appended to.
void tst_Competitive::detectFirstNonBlankConc()
{
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, reps);
    QFETCH(QList<double>, sortedConcs);
    QFETCH(QList<int>, order);
    QFETCH(QList<unsigned char>, sortedReps);
    QFETCH(double, firstNonblank);

    QList<double> responses;
    // Response 100 + i records each well's input index, so the sorted output shows where each well
    // went.
    for (qsizetype i = 0; i < concs.size(); ++i)
        responses << 100.0 + i;
    QList<double> outResponses{-7};
    QList<double> outConcs{-8};
    QList<unsigned char> outReps{9};
    double found = 77;
    QCOMPARE(QuantitativeAnalysis::DetectFirstNonBlankConc(responses, concs, reps, outResponses, outConcs, outReps,
                                                           found),
             0);
    QCOMPARE(found, firstNonblank);
    QCOMPARE(outReps, QList<unsigned char>{9} + sortedReps);
    QCOMPARE(outConcs.size(), concs.size() + 1);
    QCOMPARE(outConcs[0], -8.0);
    for (qsizetype i = 0; i < sortedConcs.size(); ++i) {
        const double c = outConcs[i + 1];
        QVERIFY2(c == sortedConcs[i] || (std::isnan(c) && std::isnan(sortedConcs[i])), qPrintable(QString::number(i)));
        // Within a level any order will do; the response must travel with its well.
        const double original = concs[qsizetype(outResponses[i + 1] - 100)];
        const double wanted = concs[order[i]];
        QVERIFY(original == wanted || (std::isnan(original) && std::isnan(wanted)));
    }
    QCOMPARE(outResponses[0], -7.0);

    // Lists of different lengths append nothing.
    QList<double> r;
    QList<double> c;
    QList<unsigned char> n;
    // With one response fewer than concentrations the call answers -1.
    QCOMPARE(QuantitativeAnalysis::DetectFirstNonBlankConc(responses.mid(1), concs, reps, r, c, n, found), -1);
    QVERIFY(r.isEmpty() && c.isEmpty() && n.isEmpty());
}

void tst_Competitive::fitRefusals_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("reps");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const Standards s = fall4(0.02);
    const QString failure = QStringLiteral("[Fatal] fitStandardCurveCIA: Fail to fit the model for scType %1 for scID=kept\n");
    // Each of these types is refused with -2 by this entry point.
    for (int type : {0, 4, 5, 7, 9, 10, 15, 20}) {
        QTest::addRow("type-%d", type)
            << s.responses << s.concs << s.reps << type << -2
            << QStringLiteral("[Fatal] fitStandardCurveCIA: Not supported standard curve type %1 for scID=kept\n").arg(type);
    }
    QTest::newRow("no-standards") << QList<double>{} << QList<double>{} << QList<unsigned char>{} << 16 << -1
                                  << failure.arg(16);
    QTest::newRow("responses-short") << s.responses.mid(1) << s.concs << s.reps << 17 << -1 << failure.arg(17);
    QTest::newRow("concs-short") << s.responses << s.concs.mid(1) << s.reps << 18 << -1 << failure.arg(18);
    // The zero and the six keep the sum at 27 wells but leave one level empty.
    QList<unsigned char> zero = s.reps;
    zero[2] = 0;
    zero[3] = 6;
    QTest::newRow("zero-count") << s.responses << s.concs << zero << 16 << -1 << failure.arg(16);
    QTest::newRow("counts-short") << s.responses << s.concs << s.reps.mid(1) << 16 << -1 << failure.arg(16);
    QTest::newRow("counts-long") << s.responses << s.concs << s.reps + QList<unsigned char>{1} << 19 << -1
                                 << failure.arg(19);
    // Zero or negative concentrations leave no positive level to fit.
    QTest::newRow("all-blank") << s.responses << QList<double>(s.concs.size(), 0.0) << s.reps << 16 << -1
                               << failure.arg(16);
    QTest::newRow("all-negative") << s.responses << QList<double>(s.concs.size(), -3.0) << s.reps << 16 << -1
                                  << failure.arg(16);
    // Refused before the type is examined.
    QTest::newRow("no-standards-type-4") << QList<double>{} << QList<double>{} << QList<unsigned char>{} << 4 << -1
                                         << failure.arg(4);
}

// Refusals create no model: the curve under the identifier, the details of
// the last fit and the untouched outputs stay; the slope output is 0 and
// the back-calculated list empty.
void tst_Competitive::fitRefusals()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, reps);
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(QString, message);

    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit before;
    // A successful fit comes first, so the refusal can be shown to leave its model and details in
    // place.
    QCOMPARE(fit(qa, QStringLiteral("kept"), fall4(0.02), SC_CIA4PL, before), 0);
    CurveFit *kept = qa.m_curveFits.value(QStringLiteral("kept"));
    const FittedCurveDetails details = qa.m_fitDetails;

    const qsizetype logStart = logSize();
    Fit out;
    // These outputs must survive a refusal unchanged, except backCalcConcs, which is emptied.
    out.curve = {QPointF(7, 7)};
    out.backCalcConcs = {9};
    out.cvList = {1};
    out.recoveryList = {2};
    out.status = qa.fitStandardCurveCIA(QStringLiteral("kept"), responses, concs, reps, static_cast<SCTypes>(type), 50,
                                        out.backCalcConcs, out.curve, out.rSquared, out.lloq, out.slope, out.lod,
                                        out.cvList, out.recoveryList);
    QCOMPARE(out.status, status);
    const QString log = logSince(logStart);
    QVERIFY2(log.contains(message), qPrintable(log));

    QCOMPARE(qa.m_curveFits.size(), 1);
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("kept")), kept);
    QVERIFY(sameDetails(qa.m_fitDetails, details));
    QCOMPARE(out.slope, 0.0);
    QVERIFY(out.backCalcConcs.isEmpty());
    QCOMPARE(out.curve, QList<QPointF>{QPointF(7, 7)});
    QCOMPARE(out.cvList, QList<double>{1});
    QCOMPARE(out.recoveryList, QList<double>{2});
    QCOMPARE(out.rSquared, 77.0);
    QCOMPARE(out.lloq, 77.0);
    QCOMPARE(out.lod, 77.0);
}

// Without the caller's record (no successful initialisation) nothing is fitted.
void tst_Competitive::fitWithoutParameters()
{
    QuantitativeAnalysis qa;
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("none"), fall4(), SC_CIA4PL, out), -1);
    QVERIFY(qa.m_curveFits.isEmpty());
    // Even a refusal for a missing record leaves the slope at 0.
    QCOMPARE(out.slope, 0.0);
}

void tst_Competitive::curvePoints_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("numPoints");
    QTest::addColumn<bool>("linear");

    QTest::newRow("log-50") << 16 << 50 << false;
    QTest::newRow("log-10-robust") << 19 << 10 << false;
    QTest::newRow("linear-50") << 2 << 50 << true;
    QTest::newRow("one") << 17 << 1 << false;
    QTest::newRow("none") << 16 << 0 << false;
    QTest::newRow("negative") << 18 << -3 << false;
}

// Standards from 1 to 500 and a blank: log-spaced x from 0.75 (0.75 x 10^0)
// to 1000, or for a straight line linear from 0.75 to 575; y on the curve.
void tst_Competitive::curvePoints()
{
    QFETCH(int, type);
    QFETCH(int, numPoints);
    QFETCH(bool, linear);

    Standards s;
    // Eight levels in duplicate at ±1 %, highest first, with the blank last.
    for (double x : {500.0, 250.0, 100.0, 50.0, 10.0, 5.0, 1.0, 0.0}) {
        s.responses << competitive(kFall4, x) * 1.01 << competitive(kFall4, x) * 0.99;
        s.concs << x << x;
        s.reps << 2;
    }
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    // Two preset points that the call must replace rather than extend.
    out.curve = {QPointF(1, 2), QPointF(3, 4)};
    QCOMPARE(fit(qa, QStringLiteral("points"), s, type, out, numPoints), 0);
    // A zero or negative count gives an empty curve.
    QCOMPARE(out.curve.size(), qsizetype(std::max(numPoints, 0)));
    if (numPoints == 1) {
        // One point has no spacing: its x is not a number.
        QVERIFY(std::isnan(out.curve[0].x()));
        return;
    }
    QList<double> xs;
    for (int i = 0; i < numPoints; ++i) {
        // Log spacing puts x_i = 10^(3i/(n-1)) from 1 to 1000; with n = 10 that is 1, 2.154,
        // 4.642, …, 1000. Linear spacing steps by 574/(n-1) from 1. The first x is then scaled by
        // 0.75.
        const double x = linear ? 1 + i * (575.0 - 1) / (numPoints - 1) : std::pow(10.0, 3.0 * i / (numPoints - 1));
        xs << (i == 0 ? 0.75 * x : x);
    }
    QList<double> ys;
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("points"), xs, ys), 0);
    for (int i = 0; i < numPoints; ++i) {
        QUORIN_COMPARE_NUM(out.curve[i].x(), xs[i], 1e-12, 0.0);
        QUORIN_COMPARE_NUM(out.curve[i].y(), ys[i], 1e-12, 0.0);
    }
    if (numPoints > 0) {
        QCOMPARE(out.curve.first().x(), 0.75);
        QUORIN_COMPARE_NUM(out.curve.last().x(), linear ? 575.0 : 1000.0, 1e-12, 0.0);
    }
}

// The success line reports the slope of the standards twice; a second fit
// under the same identifier replaces the first, a failed one keeps it.
void tst_Competitive::successLineAndRefit()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit first;
    QCOMPARE(fit(qa, QStringLiteral("same"), fall4(0.02), SC_CIA4PL, first), 0);
    CurveFit *firstModel = qa.m_curveFits.value(QStringLiteral("same"));

    const qsizetype logStart = logSize();
    Fit second;
    // Same identifier, new type: the model held under it must be replaced.
    QCOMPARE(fit(qa, QStringLiteral("same"), fall5(0.02), SC_CIA5PL, second), 0);
    const QString log = logSince(logStart);
    const QString slope = num(second.slope);
    const QString line = QStringLiteral("[Info] fitStandardCurveCIA:: Stat for fitted scType: 17 for scID=same RSquared=")
        + num(second.rSquared) + QStringLiteral(" LLOQ=") + num(second.lloq) + QStringLiteral(" LOD=")
        + num(second.lod) + QStringLiteral(" slopeDEs=") + slope + QStringLiteral(" slopeCurve=") + slope
        + QLatin1Char('\n');
    QVERIFY2(log.contains(line), qPrintable(log));
    QVERIFY(second.slope < 0);

    QCOMPARE(qa.m_curveFits.size(), 1);
    CurveFit *secondModel = qa.m_curveFits.value(QStringLiteral("same"));
    QVERIFY(secondModel != firstModel);
    // The five-parameter refit's asymmetry differs from 1, showing that the details now describe
    // the second fit.
    QCOMPARE(qa.m_fitDetails.asymmetry == 1.0, false);

    const FittedCurveDetails details = qa.m_fitDetails;
    Standards bad = fall4();
    // A zero first count makes the fit refuse with -1.
    bad.reps[0] = 0;
    Fit failed;
    QCOMPARE(fit(qa, QStringLiteral("same"), bad, SC_CIA4PL, failed), -1);
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("same")), secondModel);
    QVERIFY(sameDetails(qa.m_fitDetails, details));
}

// A blank of four replicates, other levels in duplicate, highest level first:
// the LoD comes from the four blank responses and the line through the
// blank and the two lowest levels; CV and recovery follow the levels.
void tst_Competitive::unequalCounts()
{
    // Eight levels of two and a blank of four, 20 wells.
    Standards s = series(kFall4, 30000, 8, {2, 2, 2, 2, 2, 2, 2, 2, 4}, 0.03);
    QCOMPARE(s.reps.last(), static_cast<unsigned char>(4));
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("unequal"), s, SC_CIA4PL, out), 0);

    // Ascending levels: the blank's four wells, then the levels from the lowest up.
    QList<double> ascConcs;
    QList<double> ascResponses;
    QList<int> ascCounts;
    qsizetype end = s.responses.size();
    // Walks the caller's levels from the last (the blank) back to the first, taking each level's
    // wells from the end of the lists. A blank concentration is replaced by 0.001.
    for (qsizetype level = s.reps.size() - 1; level >= 0; --level) {
        const int n = s.reps[level];
        ascResponses << s.responses.mid(end - n, n);
        const double conc = s.concs[end - n];
        for (int j = 0; j < n; ++j)
            ascConcs << (conc == 0 ? 0.001 : conc);
        ascCounts << n;
        end -= n;
    }
    const QList<double> blank = ascResponses.mid(0, 4);
    // Eight wells: the four blanks and two at each of the two lowest levels.
    auto [intercept, lineSlope] = TestSupport::leastSquaresLine(ascConcs.mid(0, 8), ascResponses.mid(0, 8));
    const double expectedLod = (mean(blank) - 2.5 * sampleSd(blank) - intercept) / (lineSlope - 1e-7);
    QVERIFY(expectedLod > 0);
    QUORIN_COMPARE_NUM(out.lod, expectedLod, 1e-9, 0.0);
    // Counts taken in the caller's order would make a blank of two wells.
    const QList<double> wrongBlank = ascResponses.mid(0, 2);
    auto [wrongIntercept, wrongSlope]
        = TestSupport::leastSquaresLine(ascConcs.mid(0, 6), ascResponses.mid(0, 6));
    const double wrongLod = (mean(wrongBlank) - 2.5 * sampleSd(wrongBlank) - wrongIntercept) / (wrongSlope - 1e-7);
    QVERIFY(std::fabs(wrongLod - expectedLod) > 1e-3 * expectedLod);

    QCOMPARE(out.cvList.size(), 9);
    QCOMPARE(out.recoveryList.size(), 9);
    qsizetype start = 0;
    for (int k = 0; k < 9; ++k) {
        const QList<double> level = out.backCalcConcs.mid(start, ascCounts[k]);
        QUORIN_COMPARE_NUM(out.cvList[k], sampleSd(level) * 100 / mean(level), 1e-9, 1e-12);
        QUORIN_COMPARE_NUM(out.recoveryList[k], mean(level) * 100 / (ascConcs[start] + 1e-10), 1e-9, 0.0);
        start += ascCounts[k];
    }
    // Top-down from the highest level while the levels pass the default limits.
    double expectedLloq = -1;
    for (int k = 8; k >= 1; --k) {
        // The default limits: CV at most 20 and recovery within 20 of 100.
        const bool pass = out.cvList[k] <= 20 && std::fabs(out.recoveryList[k] - 100) <= 20;
        if (!pass)
            break;
        // The LLOQ is the concentration of level k's first ascending well, whose index is the sum
        // of the lower levels' counts; for example, level 1 starts at well 4.
        expectedLloq = ascConcs[std::accumulate(ascCounts.cbegin(), ascCounts.cbegin() + k, 0)];
    }
    QVERIFY(expectedLloq > 0);
    QCOMPARE(out.lloq, expectedLloq);
}

// An identifier without a model: -2, the details unchanged; without a log
// the message goes to standard error.
void tst_Competitive::estimateUnknownIdentifier()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("known"), fall4(0.02), SC_CIA4PL, out), 0);
    const FittedCurveDetails details = qa.m_fitDetails;
    const qsizetype logStart = logSize();
    // Identifiers are case-sensitive: "Known" does not find "known".
    Estimate e = estimate(qa, QStringLiteral("Known"), {5000});
    QCOMPARE(e.status, -2);
    QVERIFY(e.concs.isEmpty());
    QVERIFY(sameDetails(qa.m_fitDetails, details));
    QVERIFY(logSince(logStart).contains(
        QStringLiteral("[Fatal] estimateConcentrationCIA: No standard curve object associated with ID for scID=Known\n")));

    // With the logger deleted the message goes to standard error; the logger is then recreated on
    // the same file for the tests that follow.
    delete AlgLogger::GetAlgLogger();
    TestSupport::StreamCapture err(stderr);
    e = estimate(qa, QStringLiteral("missing"), {5000});
    const QByteArray written = err.finish();
    QVERIFY(AlgLogger::GetAlgLogger(m_logPath) != nullptr);
    QCOMPARE(e.status, -2);
    QCOMPARE(written, QByteArray("No standard curve object associated with ID:.\n"));
}

void tst_Competitive::estimateFlags_data()
{
    QTest::addColumn<bool>("threeLevels");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("bcFlag");
    QTest::addColumn<double>("conc"); // -1: any concentration the curve or a line gives

    QTest::newRow("inside") << false << "inside" << 0 << -1.0;
    QTest::newRow("at-top") << false << "top" << 2 << -1.0;
    QTest::newRow("above-top") << false << "above" << 2 << -1.0;
    QTest::newRow("at-bottom") << false << "bottom" << 1 << -1.0;
    QTest::newRow("below-bottom") << false << "below" << 1 << -1.0;
    // Three levels: both extrapolations fail and the fixed ends remain.
    QTest::newRow("three-levels-at-top") << true << "top" << 2 << 1e-5;
    QTest::newRow("three-levels-above-top") << true << "above" << 2 << 1e-5;
    QTest::newRow("three-levels-at-bottom") << true << "bottom" << 1 << 1e7;
    QTest::newRow("three-levels-below-bottom") << true << "below" << 1 << 1e7;
}

void tst_Competitive::estimateFlags()
{
    QFETCH(bool, threeLevels);
    QFETCH(QString, where);
    QFETCH(int, bcFlag);
    QFETCH(double, conc);

    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    // series(kFall4, 1000, 2, {3}) gives the levels 1000, 333.3 and the blank, three in all.
    const Standards s = threeLevels ? series(kFall4, 1000, 2, {3}, 0.02) : fall4(0.02);
    QCOMPARE(s.reps.size(), threeLevels ? 3 : 9);
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("E"), s, SC_CIA4PL, out), 0);
    const double top = qa.m_fitDetails.top;
    const double bottom = qa.m_fitDetails.bottom;
    // Derives the response from the fitted ends: mid-way, exactly at an end, 20 % above the top,
    // or half the bottom.
    double response = (top + bottom) / 2;
    if (where == QLatin1String("top"))
        response = top;
    else if (where == QLatin1String("above"))
        response = 1.2 * top;
    else if (where == QLatin1String("bottom"))
        response = bottom;
    else if (where == QLatin1String("below"))
        response = 0.5 * bottom;

    const Estimate e = estimate(qa, QStringLiteral("E"), {response});
    QCOMPARE(e.status, 0);
    QCOMPARE(int(e.bcFlags[0]), bcFlag);
    if (conc > 0)
        QCOMPARE(e.concs[0], conc);
    else if (bcFlag == 0)
        QUORIN_COMPARE_NUM(e.concs[0], competitiveInverse(curveOf(qa.m_fitDetails), response), 1e-6, 0.0);
    // Every answer stays between the fixed ends 1e-5 and 1e7.
    QVERIFY(e.concs[0] >= 1e-5 && e.concs[0] <= 1e7);
    // 1e7 is not above the limit.
    QVERIFY(e.fcFlags[0] != FCF_AboveMax);
}

// Estimating on curve A after fitting curve B: the details describe A.
void tst_Competitive::estimateRefreshesDetails()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("A"), fall4(0.02), SC_CIA4PL, out), 0);
    const FittedCurveDetails detailsA = qa.m_fitDetails;
    // Fitting B leaves B's details current; estimating on A must restore A's.
    QCOMPARE(fit(qa, QStringLiteral("B"), fall5(0.02), SC_CIARobust5PL, out), 0);
    QVERIFY(!sameDetails(qa.m_fitDetails, detailsA));
    QCOMPARE(estimate(qa, QStringLiteral("A"), {5000}).status, 0);
    QVERIFY(sameDetails(qa.m_fitDetails, detailsA));
}

void tst_Competitive::estimateLogLine_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::newRow("three") << QList<double>{20000, 9000, 400};
    QTest::newRow("one") << QList<double>{9000};
    QTest::newRow("empty") << QList<double>{};
}

// The success line shows the curve and the first and last entries of each
// list; an empty list shows nothing.
void tst_Competitive::estimateLogLine()
{
    QFETCH(QList<double>, responses);

    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit out;
    QCOMPARE(fit(qa, QStringLiteral("L"), fall4(0.02), SC_CIA4PL, out), 0);
    const FittedCurveDetails &d = qa.m_fitDetails;
    const qsizetype logStart = logSize();
    const Estimate e = estimate(qa, QStringLiteral("L"), responses);
    QCOMPARE(e.status, 0);
    QCOMPARE(e.concs.size(), responses.size());

    // Builds one " label0=first labelN=last" pair. For an empty list the values are left out,
    // giving "label0= labelN=".
    auto ends = [&](QString const &label, QString const &first, QString const &last) {
        return QStringLiteral(" ") + label + QStringLiteral("0=") + (responses.isEmpty() ? QString() : first)
            + QStringLiteral(" ") + label + QStringLiteral("N=") + (responses.isEmpty() ? QString() : last);
    };
    const QString line = QStringLiteral("[Info] estimateConcentration for scID=L top=") + num(d.top)
        + QStringLiteral(" bot=") + num(d.bottom) + QStringLiteral(" ic50=") + num(d.ic50) + QStringLiteral(" slope=")
        + num(d.hillSlope) + QStringLiteral(" asy=1\n")
        + ends(QStringLiteral("expectConcs"), QStringLiteral("-1"), QStringLiteral("-1"))
        + ends(QStringLiteral("resp"), num(responses.value(0)), num(responses.value(responses.size() - 1)))
        + ends(QStringLiteral("bcConc"), num(e.concs.value(0)), num(e.concs.value(e.concs.size() - 1)))
        + ends(QStringLiteral("FCFlags"), QString::number(e.fcFlags.value(0)),
               QString::number(e.fcFlags.value(e.fcFlags.size() - 1)))
        + ends(QStringLiteral("BCFlags"), QString::number(e.bcFlags.value(0)),
               QString::number(e.bcFlags.value(e.bcFlags.size() - 1)))
        + QLatin1Char('\n');
    const QString log = logSince(logStart);
    QVERIFY2(log.contains(line), qPrintable(log + QStringLiteral("\nexpected: ") + line));
}

void tst_Competitive::competitiveDetection_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("cv");
    QTest::addColumn<bool>("rising");
    QTest::addColumn<bool>("competitive");

    QTest::newRow("falling-4pl") << 4 << 0.0 << false << true;
    QTest::newRow("falling-5pl") << 5 << 0.0 << false << true;
    QTest::newRow("falling-4pl-noisy") << 4 << 0.04 << false << true;
    QTest::newRow("falling-5pl-noisy") << 5 << 0.04 << false << true;
    QTest::newRow("rising-4pl") << 4 << 0.0 << true << false;
    QTest::newRow("rising-5pl") << 5 << 0.0 << true << false;
    QTest::newRow("rising-4pl-noisy") << 4 << 0.04 << true << false;
    QTest::newRow("rising-5pl-noisy") << 5 << 0.04 << true << false;
}

void tst_Competitive::competitiveDetection()
{
    QFETCH(int, shape);
    QFETCH(double, cv);
    QFETCH(bool, rising);
    QFETCH(bool, competitive);

    // The rising rows mirror the same standards, so only the curve's direction differs from the
    // falling rows.
    const Standards s = shape == 4 ? series(kFall4, 30000, 8, {3}, cv, rising) : series(kFall5, 50000, 8, {3}, cv, rising);
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const qsizetype logStart = logSize();
    QCOMPARE(qa.checkCompetitativeAssay(s.responses, s.concs, s.reps), competitive);
    // The trial fit is kept in the map under a fixed identifier that ends in its type, 18, the
    // robust four-parameter form.
    QVERIFY(qa.m_curveFits.contains(QStringLiteral("checkCompetitativeAssay_18")));
    const FittedCurveDetails &d = qa.m_fitDetails;
    const QString log = logSince(logStart);
    const QString line = QStringLiteral(", top=") + num(d.top) + QStringLiteral(", bot=") + num(d.bottom)
        + QStringLiteral(", hillSlope=") + num(d.hillSlope) + QStringLiteral(", ic50=") + num(d.ic50)
        + QStringLiteral(", res=0, bCIAssay=") + QString::number(competitive ? 1 : 0) + QLatin1Char('\n');
    QVERIFY2(log.contains(QStringLiteral("[Info] checkCompetitativeAssay_18: rsq=")), qPrintable(log));
    QVERIFY2(log.contains(line), qPrintable(log));
}

// The trial model is replaced by each call; a failed trial answers false and
// its line shows the previous fit's details.
void tst_Competitive::checkKeepsOneTrialModel()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = fall4(0.02);
    QVERIFY(qa.checkCompetitativeAssay(s.responses, s.concs, s.reps));
    CurveFit *first = qa.m_curveFits.value(QStringLiteral("checkCompetitativeAssay_18"));
    QVERIFY(qa.checkCompetitativeAssay(s.responses, s.concs, s.reps));
    QCOMPARE(qa.m_curveFits.size(), 1);
    QVERIFY(qa.m_curveFits.value(QStringLiteral("checkCompetitativeAssay_18")) != first);

    CurveFit *second = qa.m_curveFits.value(QStringLiteral("checkCompetitativeAssay_18"));
    const FittedCurveDetails details = qa.m_fitDetails;
    Standards bad = s;
    // Without its last count the counts no longer cover the wells, so the trial fit fails.
    bad.reps.removeLast();
    const qsizetype logStart = logSize();
    QVERIFY(!qa.checkCompetitativeAssay(bad.responses, bad.concs, bad.reps));
    QCOMPARE(qa.m_curveFits.size(), 1);
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("checkCompetitativeAssay_18")), second);
    QVERIFY(sameDetails(qa.m_fitDetails, details));
    QVERIFY(logSince(logStart).contains(QStringLiteral(", top=") + num(details.top) + QStringLiteral(", bot=")
                                        + num(details.bottom)));
    QVERIFY(logSince(logStart).contains(QStringLiteral(", res=-1, bCIAssay=0\n")));
}

void tst_Competitive::sortConsResps()
{
    QList<double> keys{4};
    QList<double> companions{40};
    // Keys {3, 1, 2, 1} sort to 1, 1, 2, 3 with their companions. The two keys of 1 may come in
    // either order, so their companions are checked as a pair.
    QCOMPARE(QuantitativeAnalysis::sortConsResps({3, 1, 2, 1}, {30, 10, 20, 11}, keys, companions), 0);
    QCOMPARE(keys, (QList<double>{4, 1, 1, 2, 3}));
    QCOMPARE(companions.size(), 5);
    QCOMPARE(companions[0], 40.0);
    QCOMPARE(companions[3], 20.0);
    QCOMPARE(companions[4], 30.0);
    QVERIFY((companions[1] == 10 && companions[2] == 11) || (companions[1] == 11 && companions[2] == 10));

    QCOMPARE(QuantitativeAnalysis::sortConsResps({1, 2}, {1}, keys, companions), -1);
    QCOMPARE(keys.size(), 5);
    QCOMPARE(companions.size(), 5);
}

// Candidates are fitted under "<id>_<position>_type_<type>"; only the chosen
// one stays. Failed candidates are logged with their identifiers.
void tst_Competitive::candidateIdentifiers()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = working5();
    QString optID;
    SCTypes type = SC_Linear;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(qa.optFitWLSCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, optID, type, points, rSquared,
                             lloq, slope, lod),
             0);
    // The default table holds type 16 at position 0 and type 17 at position 1, as the two accepted
    // identifiers show.
    QVERIFY(optID == QLatin1String("B_0_type_16") || optID == QLatin1String("B_1_type_17"));
    QCOMPARE(int(type), optID.endsWith(QLatin1String("16")) ? 16 : 17);
    QCOMPARE(qa.m_curveFits.keys(), QStringList{optID});
    QCOMPARE(points.size(), 50);
    QVERIFY(lloq > 0 && rSquared > 0.99 && slope < 0);

    const qsizetype logStart = logSize();
    {
        // Both candidates are unsupported, so the answer is the last one's -2.
        TableGuard guard(AutoFitCurvesCIA, &AutoFitCurvesCIANum, 2);
        AutoFitCurvesCIA[0] = static_cast<SCTypes>(7);
        AutoFitCurvesCIA[1] = static_cast<SCTypes>(20);
        // None chosen: the status of the last candidate.
        QCOMPARE(qa.optFitWLSCIA(QStringLiteral("C"), s.responses, s.concs, s.reps, 50, optID, type, points,
                                 rSquared, lloq, slope, lod),
                 -2);
    }
    {
        TableGuard guard(BestFitCurvesCIA, &BestFitCurvesCIANum, 4);
        // With all four best-fit entries unsupported the answer is -1.
        std::fill(std::begin(BestFitCurvesCIA), std::end(BestFitCurvesCIA), static_cast<SCTypes>(7));
        QCOMPARE(qa.bestCurveFitCIA(QStringLiteral("D"), s.responses, s.concs, s.reps, 50, type, points, rSquared,
                                    lloq, slope, lod),
                 -1);
    }
    // Outside the guards both tables hold their defaults again.
    QCOMPARE(AutoFitCurvesCIA[1], SC_CIA5PL);
    QCOMPARE(BestFitCurvesCIA[0], SC_CIA4PL);
    const QString log = logSince(logStart);
    for (QString const &fragment : {QStringLiteral("[Critical] C_0_type_7 optFitWLSCIA: rsq="),
                                    QStringLiteral("[Critical] C_1_type_20 optFitWLSCIA: rsq="),
                                    QStringLiteral("[Critical] D_0_type_7 bestCurveFitCIA: rsq="),
                                    QStringLiteral("[Critical] D_3_type_7 bestCurveFitCIA: rsq=")}) {
        QVERIFY2(log.contains(fragment), qPrintable(fragment));
    }
    QCOMPARE(qa.m_curveFits.keys(), QStringList{optID});

    // An empty table chooses nothing and reports success.
    TableGuard guard(AutoFitCurvesCIA, &AutoFitCurvesCIANum, 2);
    // A zero count runs no candidate.
    AutoFitCurvesCIANum = 0;
    QCOMPARE(qa.optFitWLSCIA(QStringLiteral("E"), s.responses, s.concs, s.reps, 50, optID, type, points, rSquared,
                             lloq, slope, lod),
             0);
    QCOMPARE(lloq, -1.0);
}

// Every candidate without an LLOQ: four -1 figures, the warning naming the
// identifier, type, curve and identifier outputs untouched; the best-model
// choice fails and keeps the curve already held under the identifier.
void tst_Competitive::noEligibleCandidate()
{
    m_params.lloqCvLimit = -1; // no level can pass
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = fall4(0.02);
    Fit held;
    // No level can pass, so the held fit's LLOQ is -1.
    QCOMPARE(fit(qa, QStringLiteral("B"), s, SC_CIA4PL, held), 0);
    QCOMPARE(held.lloq, -1.0);
    CurveFit *heldModel = qa.m_curveFits.value(QStringLiteral("B"));

    const qsizetype logStart = logSize();
    QString optID = QStringLiteral("untouched");
    SCTypes type = SC_Linear;
    QList<QPointF> points{QPointF(1, 1)};
    double rSquared = 7, lloq = 7, slope = 7, lod = 7;
    QCOMPARE(qa.optFitWLSCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, optID, type, points, rSquared,
                             lloq, slope, lod),
             0);
    QCOMPARE(QList<double>({rSquared, lloq, slope, lod}), QList<double>({-1, -1, -1, -1}));
    QCOMPARE(optID, QStringLiteral("untouched"));
    QCOMPARE(type, SC_Linear);
    QCOMPARE(points, QList<QPointF>{QPointF(1, 1)});

    rSquared = lloq = slope = lod = 7;
    QCOMPARE(qa.bestCurveFitCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, type, points, rSquared, lloq,
                                slope, lod),
             -1);
    QCOMPARE(QList<double>({rSquared, lloq, slope, lod}), QList<double>({-1, -1, -1, -1}));
    QCOMPARE(type, SC_Linear);
    QCOMPARE(points, QList<QPointF>{QPointF(1, 1)});
    QCOMPARE(qa.m_curveFits.keys(), QStringList{QStringLiteral("B")});
    QCOMPARE(qa.m_curveFits.value(QStringLiteral("B")), heldModel);

    const QString log = logSince(logStart);
    QVERIFY(log.contains(QStringLiteral("[Warning] B optFitWLSCIA: Not able to find an optimal model out of all available models\n")));
    QVERIFY(log.contains(QStringLiteral("[Warning] bestCurveFitCIA for B: Not able to find an optimal model out of all available models\n")));
    // With no candidate chosen, bestCurveFitCIA looks up an empty optimal identifier and logs this
    // line.
    QVERIFY(log.contains(QStringLiteral("[Critical] bestCurveFit: Internal state is wrong with optSC object not found in the map with name \n")));
}

// A candidate whose fit fails (an unsupported type in the table) is never
// chosen; the choice still succeeds with the others.
void tst_Competitive::failedCandidateNeverChosen()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = working4();
    QString optID;
    SCTypes type = SC_Linear;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    const qsizetype logStart = logSize();
    {
        TableGuard guard(AutoFitCurvesCIA, &AutoFitCurvesCIANum, 2);
        // Position 1 is now unsupported, so the 16 at position 0 must win.
        AutoFitCurvesCIA[1] = static_cast<SCTypes>(7);
        QCOMPARE(qa.optFitWLSCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, optID, type, points,
                                 rSquared, lloq, slope, lod),
                 0);
    }
    QCOMPARE(type, SC_CIA4PL);
    QCOMPARE(optID, QStringLiteral("B_0_type_16"));
    QCOMPARE(qa.m_curveFits.keys(), QStringList{optID});
    QVERIFY(logSince(logStart).contains(
        QStringLiteral("[Critical] B_1_type_7 optFitWLSCIA: rsq=-1,lloq=-1,slope=0,lod=-1\n")));

    {
        TableGuard guard(BestFitCurvesCIA, &BestFitCurvesCIANum, 4);
        BestFitCurvesCIA[0] = static_cast<SCTypes>(7);
        // Position 0 is unsupported and position 2 becomes type 3; the winner is a five-parameter
        // form stored under C beside B.
        BestFitCurvesCIA[2] = static_cast<SCTypes>(3);
        QCOMPARE(qa.bestCurveFitCIA(QStringLiteral("C"), s.responses, s.concs, s.reps, 50, type, points, rSquared,
                                    lloq, slope, lod),
                 0);
    }
    QVERIFY(type == SC_CIA5PL || type == SC_CIARobust5PL);
    QVERIFY(lloq > 0);
    QVERIFY(qa.m_curveFits.contains(QStringLiteral("C")));
    QCOMPARE(qa.m_curveFits.size(), 2);
}

// The chosen model ends under the caller's identifier, replacing the curve
// held there; no candidate identifier stays.
void tst_Competitive::bestCurveFitReplacesOldCurve()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit held;
    QCOMPARE(fit(qa, QStringLiteral("B"), working4(0.03), SC_CIARobust4PL, held), 0);
    CurveFit *old = qa.m_curveFits.value(QStringLiteral("B"));

    const Standards s = working5();
    SCTypes type = SC_Linear;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(qa.bestCurveFitCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, type, points, rSquared, lloq,
                                slope, lod),
             0);
    QCOMPARE(qa.m_curveFits.keys(), QStringList{QStringLiteral("B")});
    QVERIFY(qa.m_curveFits.value(QStringLiteral("B")) != old);
    QVERIFY(type >= SC_CIA4PL && type <= SC_CIARobust5PL);
    QCOMPARE(points.size(), 50);

    // The kept model is the chosen candidate: the same fit again gives its curve.
    Fit again;
    // Refitting the same standards and type under another identifier must reproduce the chosen
    // candidate's figures and curve exactly.
    QCOMPARE(fit(qa, QStringLiteral("check"), s, type, again), 0);
    QCOMPARE(again.rSquared, rSquared);
    QCOMPARE(again.lloq, lloq);
    QList<double> kept;
    QList<double> refit;
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("B"), {1, 100, 10000}, kept), 0);
    QCOMPARE(qa.evaluateFittedModel(QStringLiteral("check"), {1, 100, 10000}, refit), 0);
    QCOMPARE(kept, refit);
}

namespace {

// Per level above the LLOQ: CV plus the recovery's distance from 100, the
// score of the tie-break. The lists are in ascending level order.
double tieScore(Fit const &f, QList<double> const &levelConcs)
{
    double score = 0;
    for (qsizetype g = 0; g < levelConcs.size(); ++g) {
        // A level counts only when its nominal concentration lies strictly above the LLOQ. For
        // example, CV 2 with recovery 97 adds 2 + 3 = 5.
        if (levelConcs[g] > f.lloq)
            score += f.cvList[g] + std::fabs(f.recoveryList[g] - 100);
    }
    return score;
}

// Nominal concentration per level, ascending, blanks at 0.001.
QList<double> ascendingLevels(Standards const &s)
{
    QList<double> levels;
    qsizetype start = 0;
    for (unsigned char n : s.reps) {
        // Prepending reverses the caller's highest-first order; s.concs[start] is each level's
        // first well.
        levels.prepend(s.concs[start] == 0 ? 0.001 : s.concs[start]);
        start += n;
    }
    return levels;
}

} // namespace

// No tie: the candidate with the lower LLOQ wins from the later position.
void tst_Competitive::lowerLloqWins()
{
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    const Standards s = working5(0);
    Fit four;
    Fit five;
    QCOMPARE(fit(qa, QStringLiteral("four"), s, SC_CIA4PL, four), 0);
    QCOMPARE(fit(qa, QStringLiteral("five"), s, SC_CIA5PL, five), 0);
    // On these noise-free standards the five-parameter fit reaches a lower LLOQ than the
    // four-parameter one.
    QVERIFY(five.lloq > 0 && four.lloq > five.lloq);

    QString optID;
    SCTypes type = SC_Linear;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(qa.optFitWLSCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, optID, type, points, rSquared,
                             lloq, slope, lod),
             0);
    // Position 1 holds type 17, so the winner is named B_1_type_17, and its outputs equal those of
    // the direct fit.
    QCOMPARE(optID, QStringLiteral("B_1_type_17"));
    QCOMPARE(type, SC_CIA5PL);
    QCOMPARE(lloq, five.lloq);
    QCOMPARE(rSquared, five.rSquared);
    QCOMPARE(slope, five.slope);
    QCOMPARE(lod, five.lod);
    QCOMPARE(points, five.curve);
}

void tst_Competitive::tieBreak_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("decides"); // "score", "rSquared" or "order"
    QTest::addColumn<QString>("chosen");

    // Each row gives the two table types, the rule expected to decide, and the winning identifier.
    QTest::newRow("score-over-r-squared-and-order") << 17 << 19 << "score" << "B_1_type_19";
    QTest::newRow("r-squared-when-no-level-scored") << 16 << 17 << "rSquared" << "B_1_type_17";
    QTest::newRow("order-when-all-equal") << 16 << 16 << "order" << "B_0_type_16";
}

// Equal LLOQs: the lower score over the levels above the LLOQ wins, then the
// higher R squared, then the earlier table position.
void tst_Competitive::tieBreak()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, decides);
    QFETCH(QString, chosen);

    Standards s = working5(0.02);
    if (decides == QLatin1String("rSquared")) {
        // One wild replicate below the highest level, and recoveries within
        // 30 %: every model's LLOQ is then the highest concentration, and no
        // level is scored.
        s.responses[3] *= 1.6;
        // Set before start(), so the facade sees it.
        m_params.lloqRecoveryBias = 30;
    }
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit a;
    Fit b;
    QCOMPARE(fit(qa, QStringLiteral("a"), s, first, a), 0);
    QCOMPARE(fit(qa, QStringLiteral("b"), s, second, b), 0);
    QVERIFY(a.lloq > 0);
    QCOMPARE(a.lloq, b.lloq);
    const QList<double> levels = ascendingLevels(s);
    const double scoreA = tieScore(a, levels);
    const double scoreB = tieScore(b, levels);
    if (decides == QLatin1String("score")) {
        // The later position wins on score despite its lower R squared, so score outranks both R
        // squared and order.
        QVERIFY(scoreB < scoreA);
        QVERIFY(b.rSquared < a.rSquared);
    } else if (decides == QLatin1String("rSquared")) {
        QCOMPARE(a.lloq, s.concs.first());
        QCOMPARE(scoreA, 0.0);
        QVERIFY(b.rSquared > a.rSquared);
    } else {
        QCOMPARE(scoreA, scoreB);
        QCOMPARE(a.rSquared, b.rSquared);
    }

    TableGuard guard(AutoFitCurvesCIA, &AutoFitCurvesCIANum, 2);
    AutoFitCurvesCIA[0] = static_cast<SCTypes>(first);
    AutoFitCurvesCIA[1] = static_cast<SCTypes>(second);
    QString optID;
    SCTypes type = SC_Linear;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(qa.optFitWLSCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, optID, type, points, rSquared,
                             lloq, slope, lod),
             0);
    QCOMPARE(optID, chosen);
    QCOMPARE(rSquared, chosen.startsWith(QLatin1String("B_0")) ? a.rSquared : b.rSquared);
    QCOMPARE(lloq, a.lloq);
}

// Unequal counts (a blank of four, other levels in duplicate, highest level
// first): the walk over the levels above the LLOQ moves back by each level's
// own count. Moving back by the caller's count at the same position would
// score one level less here and choose the other candidate. (Standards from
// 3000 with 2 % noise: from 5000 with 3 % the wrong walk's sums for the two
// fits came within 0.015 of each other once the competitive fits took the
// shared extra starts, too close to tell the walks apart; here the sums
// differ by 0.45 and the right walk's by 0.68.)
void tst_Competitive::tieBreakWithUnequalCounts()
{
    // Six levels of two from 3000, plus a blank of four: 16 wells.
    const Standards s = series(kFall5, 3000, 6, {2, 2, 2, 2, 2, 2, 4}, 0.02);
    QuantitativeAnalysis qa;
    QVERIFY(start(qa));
    Fit a;
    Fit b;
    QCOMPARE(fit(qa, QStringLiteral("a"), s, SC_CIA5PL, a), 0);
    QCOMPARE(fit(qa, QStringLiteral("b"), s, SC_CIARobust5PL, b), 0);
    QVERIFY(a.lloq > 0);
    QCOMPARE(a.lloq, b.lloq);
    const QList<double> levels = ascendingLevels(s);
    const double scoreA = tieScore(a, levels);
    const double scoreB = tieScore(b, levels);
    QVERIFY(scoreA != scoreB);

    // The walk with the counts in the caller's order, as a cross-check that
    // these standards tell the two apart.
    QList<double> sorted = s.concs;
    std::sort(sorted.begin(), sorted.end());
    double wrongA = 0;
    double wrongB = 0;
    qsizetype index = sorted.size() - 1;
    // The cross-check walk pairs the ascending CV list with s.reps[g], the caller's count at the
    // same position, so the blank's 4 is applied at the highest level.
    for (qsizetype g = a.cvList.size() - 1; g >= 0 && index >= 0; --g) {
        if (sorted[index] == a.lloq)
            break;
        wrongA += a.cvList[g] + std::fabs(a.recoveryList[g] - 100);
        wrongB += b.cvList[g] + std::fabs(b.recoveryList[g] - 100);
        index -= s.reps[g];
    }
    // The two walks must prefer different candidates, or these standards could not tell them
    // apart.
    QVERIFY((scoreA < scoreB) != (wrongA < wrongB));

    TableGuard guard(AutoFitCurvesCIA, &AutoFitCurvesCIANum, 2);
    AutoFitCurvesCIA[0] = SC_CIA5PL;
    AutoFitCurvesCIA[1] = SC_CIARobust5PL;
    QString optID;
    SCTypes type = SC_Linear;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(qa.optFitWLSCIA(QStringLiteral("B"), s.responses, s.concs, s.reps, 50, optID, type, points, rSquared,
                             lloq, slope, lod),
             0);
    // The scores differ, so the lower one names the winner.
    QCOMPARE(optID, scoreA <= scoreB ? QStringLiteral("B_0_type_17") : QStringLiteral("B_1_type_19"));
}

// Builds main without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_Competitive)
#include "tst_competitive.moc"
