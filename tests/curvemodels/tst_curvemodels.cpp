/*
 * Tests the curve-fit models and the DE/EP standard blend: each slot drives one model operation
 * with inputs whose result is known, and compares the output with a value computed here
 * independently (a closed-form logistic inverse, bisection on log x, least-squares lines,
 * objective sums by hand, exact minima). The Probe template exposes a model's members, so a known
 * curve, blend values and limits can be set without running a fit. fitLikeTheFacade instead runs
 * the whole sequence in order: blend, initialise, cache, fit, back-calculate, LOD, goodness of
 * fit. Several models read class-wide static lists (g_xConc, g_yDEPp, g_yWeights) and a class-wide
 * weighting mode; fits fill these, and tests edit them or save and restore them, so a slot that
 * reads them must fit first. Log checks go through LogWatch on the file that initTestCase gives
 * the logger, which must happen before any slot counts log lines.
 */
#include "AlgLogger.h"
#include "CurveFit.h"
#include "CurveFit4PL.h"
#include "CurveFit5PL.h"
#include "CurveFit5PLStdFormula.h"
#include "CurveFitCIALogistic.h"
#include "CurveFitCIARobustLogistic.h"
#include "CurveFitRobust4PL.h"
#include "CurveFitRobust5PL.h"
#include "CurveFitUni4PL.h"
#include "CurveFitUni5PL.h"
#include "DEPsC.h"
#include "NelderMeadSimplex.h"
#include "RestartedSimplex.h"
#include "AllocationCounter.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

// Lets QTest data columns and QFETCH carry per-level replicate counts, which every blend, fit and
// statistics row passes as QList<unsigned char>.
Q_DECLARE_METATYPE(QList<unsigned char>)

namespace {

// Quiet NaN. It pre-fills out-parameters, so an output a call never writes fails its compare. It
// is also the expected value where a result is undefined, such as no standards or an empty level.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Five curve parameters named by the letters of the formulas below; e defaults to 1, so a 4PL
// curve is the same struct with the asymmetry left alone.
struct Curve {
    double a = 0; // bottom
    double b = 1; // slope
    double c = 1; // mid-point
    double d = 1; // top
    double e = 1; // asymmetry
};

// Rising-form logistic A + (D - A) / ((C / x)^B + 1)^E, with 1e-10 added to x so a blank at 0
// gives a finite, huge power instead of a division by zero. Worked on kProbeCurve (A 10, B 1, C
// 100, D 10000): at x 100 the power is 1, the denominator 2 and the value 10 + 9990 / 2 = 5005; at
// x 200 it is 10 + 9990 / 1.5 = 6670.
double logistic(const Curve &p, double x)
{
    return p.a + (p.d - p.a) / std::pow(std::pow(p.c / (x + 1e-10), p.b) + 1, p.e);
}

// Closed-form inverse of logistic, valid only for A < D and B > 0, which is why the mirrored tests
// compare with bisectConcentration instead. At or below A it gives the fixed low end 1e-5, at or
// above D the high end 1e7; otherwise x = C ((D - A) / (y - A))^(1/E) - 1)^(-1/B). The added 1e-10
// keeps y just above A finite, and the subtracted one undoes logistic's shift of x. Example: y
// 5005 gives (9990 / 4995 - 1)^-1 = 1, so x = 100.
double logisticInverse(const Curve &p, double y)
{
    if (y <= p.a)
        return 1e-5;
    if (y >= p.d)
        return 1e7;
    return p.c * std::pow(std::pow((p.d - p.a) / (y - p.a + 1e-10), 1 / p.e) - 1, -1 / p.b) - 1e-10;
}

using TestSupport::Line;
using TestSupport::leastSquaresLine;
using TestSupport::mean;
using TestSupport::sampleSd;

// Exposes a model's members so that the base operations can be driven with a
// known curve and known limits.
template<class Model>
class Probe : public Model
{
public:
    // Writes the parameters straight into the model, so inversion and back-calculation run on a
    // known curve without any fit. Bottom a, slope b, mid-point c and top d go to the same members
    // for every model.
    void setCurve(const Curve &p)
    {
        this->m_bottom = p.a;
        this->m_slope = p.b;
        this->m_ec50 = p.c;
        this->m_top = p.d;
        // Only the five-parameter classes listed here receive e. The check is compile-time, so
        // instantiating Probe for a class without m_asym still compiles, and such classes keep
        // their own asymmetry (the tests expect them to report 1). A five-parameter model missing
        // from this list never receives e.
        if constexpr (std::is_same_v<Model, CurveFitUni5PL> || std::is_same_v<Model, CurveFitRobust5PL>
                      || std::is_same_v<Model, CurveFit5PLStdFormula> || std::is_same_v<Model, CurveFitCIALogistic>
                      || std::is_same_v<Model, CurveFitCIARobustLogistic>)
            this->m_asym = p.e;
    }
    // Blend values that the sample back-calculation uses to choose between scaled DE and EP; with
    // setUpProbe's (10, 500, 2), a DE of 40 becomes 80.
    void setBlend(double mConc, double mDEP, double mRatio)
    {
        this->m_mConc = mConc;
        this->m_mDEP = mDEP;
        this->m_mRatio = mRatio;
    }
    // Limits of detection and quantitation in concentration units; -1 stands for no limit, as the
    // flag rows with -1 show.
    void setLimits(double lod, double lloq)
    {
        this->m_xLOD = lod;
        this->m_xLLOQ = lloq;
    }
    // Changes only the type the base code branches on, without Initialization, so one probe class
    // can take the linear, two-component or 5PL paths.
    void setType(SCTypes type) { this->m_scType = type; }
    // Sets the stored objective minimum that the standard error is derived from, so
    // CalculateStdGoF can be checked without a fit.
    void setFitMinimum(double value) { this->m_fitMinValue = value; }
    // Caches one response list as DE, EP and blended alike, so the three agree whichever one the
    // base code reads.
    void cacheStandards(const QList<double> &responses, const QList<double> &concs,
                        const QList<unsigned char> &counts)
    {
        this->CacheStandardSamplesInfo(responses, responses, responses, concs, counts);
    }
    // Read-only views of members the model writes as side effects, so tests can check them against
    // the values the calls return.
    double xLOD() const { return this->m_xLOD; }
    double xLLOQ() const { return this->m_xLLOQ; }
    double xMDC() const { return this->m_xMDC; }
    double lodRespMargin() const { return this->m_lodRespMargin; }
    double rSquared() const { return this->m_rSquared; }
    double stdError() const { return this->m_stdError; }
    double fitMinimum() const { return this->m_fitMinValue; }
    double bottom() const { return this->m_bottom; }
};

using Probe4PL = Probe<CurveFitUni4PL>;
using Probe5PL = Probe<CurveFitUni5PL>;

// A model of the type with the curve p set.
std::unique_ptr<CurveFit> probeOfType(int type, const Curve &p)
{
    // Generic lambda that takes each probe by value as its own unique_ptr type, so setCurve's
    // compile-time choice runs for that type before the pointer converts to the base class.
    auto with = [&p](auto probe) -> std::unique_ptr<CurveFit> {
        probe->setCurve(p);
        return probe;
    };
    // Both types of a competitive pair build the same class, which takes e from the curve, so a
    // 4PL row must pass e = 1. Any type not listed, the 4PL types included, falls back to the
    // plain 4PL probe.
    switch (type) {
    case SC_Uni5PL:
        return with(std::make_unique<Probe5PL>());
    case SC_Robust4PL:
        return with(std::make_unique<Probe<CurveFitRobust4PL>>());
    case SC_Robust5PL:
        return with(std::make_unique<Probe<CurveFitRobust5PL>>());
    case SC_StdFormula5PL:
        return with(std::make_unique<Probe<CurveFit5PLStdFormula>>());
    case SC_CIA4PL:
    case SC_CIA5PL:
        return with(std::make_unique<Probe<CurveFitCIALogistic>>());
    case SC_CIARobust4PL:
    case SC_CIARobust5PL:
        return with(std::make_unique<Probe<CurveFitCIARobustLogistic>>());
    default:
        return with(std::make_unique<Probe4PL>());
    }
}

// The model's curve written out: the standard formula D + (A - D) / (1 +
// (x / C)^B)^E for type 15 and the competitive types, A + (D - A) / (1 +
// (C / x)^B)^E otherwise.
double curveOfType(int type, const Curve &p, double x)
{
    // The test type >= SC_CIA4PL counts on every enum value from SC_CIA4PL upward being
    // competitive. This form adds nothing to x, so x = 0 gives exactly A when B > 0; for positive
    // B both forms run from A at 0 to D at infinity.
    if (type == SC_StdFormula5PL || type >= SC_CIA4PL)
        return p.d + (p.a - p.d) / std::pow(1 + std::pow(x / p.c, p.b), p.e);
    return logistic(p, x);
}

// The concentration where the curve reaches y, by bisection on log x between
// 1e-9 and 1e13 (the curve is monotonic, either way).
double bisectConcentration(int type, const Curve &p, double y)
{
    // Search interval in log10 x, spanning 22 decades; 200 halvings shrink it far below double
    // resolution, so the result is as exact as the curve's own evaluation.
    double lo = -9;
    double hi = 13;
    // The direction is read from the curve's two ends, so one loop handles rising and falling
    // curves alike. A y outside the curve's range drives the result to an end of the interval, so
    // callers pass interior responses only.
    const bool rising = curveOfType(type, p, std::pow(10.0, hi)) > curveOfType(type, p, std::pow(10.0, lo));
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        const bool below = curveOfType(type, p, std::pow(10.0, mid)) < y;
        // When below equals rising, the crossing lies above mid: a rising curve still under y, or
        // a falling curve still over it, moves lo up; otherwise hi comes down.
        if (below == rising)
            lo = mid;
        else
            hi = mid;
    }
    return std::pow(10.0, (lo + hi) / 2);
}

// The probe curve of the back-calculation tests and its cached standards:
// four levels of three replicates at 2, 10, 50 and 200.
const Curve kProbeCurve{10, 1, 100, 10000, 1};
// Ascending and grouped by level, so indices 9 to 11 are the top standard that the high-end rules
// single out.
const QList<double> kProbeConcs{2, 2, 2, 10, 10, 10, 50, 50, 50, 200, 200, 200};
const QList<unsigned char> kFourByThree{3, 3, 3, 3};

// Replicates are scaled by 0.98, 1 and 1.02. Each level's mean is then exactly the curve value,
// while the spread gives nonzero CVs and back-calculations that differ from the nominal. The top
// level becomes 6536.6, 6670 and 6803.4.
QList<double> probeResponses()
{
    const double spread[3] = {0.98, 1.0, 1.02};
    QList<double> responses;
    for (int i = 0; i < kProbeConcs.size(); ++i)
        responses.append(logistic(kProbeCurve, kProbeConcs[i]) * spread[i % 3]);
    return responses;
}

// Every back-calculation probe starts here: the known curve, blend values mConc 10, mDEP 500 and
// ratio 2, no LOD or LLOQ, and the twelve standards of four levels.
void setUpProbe(Probe4PL &probe)
{
    probe.setCurve(kProbeCurve);
    probe.setBlend(10, 500, 2);
    probe.setLimits(-1, -1);
    probe.cacheStandards(probeResponses(), kProbeConcs, kFourByThree);
}

// Level points of the cached probe standards: mean response per level.
QList<double> probeLevelMeans()
{
    // A level's three replicates are consecutive, so level k is r.mid(3k, 3); the means are the
    // curve values listed at kProbeCurve.
    const QList<double> r = probeResponses();
    QList<double> means;
    for (int k = 0; k < 4; ++k)
        means.append(mean(r.mid(3 * k, 3)));
    return means;
}

// Expected result of the high-end linear extrapolation. It takes the least-squares line of the
// three highest level means against their concentrations, solves it for y, and holds the result to
// the fixed ends 1e-5 and 1e7; extrapolationEnds checks the same rule on its own data.
double highEndExtrapolation(double y)
{
    const QList<double> m = probeLevelMeans();
    const Line line = leastSquaresLine({200, 50, 10}, {m[3], m[2], m[1]});
    // The 1e-7 is added with the slope's sign, so a near-flat line cannot divide by zero and a
    // falling line keeps its direction.
    const double value = (y - line.intercept) / (line.slope + (line.slope < 0 ? -1e-7 : 1e-7));
    return std::clamp(value, 1e-5, 1e7);
}

// Reads what the algorithm log received since the watch was made.
class LogWatch
{
public:
    // Remembers the log's size in bytes when the watch is made; a file not yet created reads as
    // size 0, so everything written later counts.
    explicit LogWatch(const QString &path)
        : m_path(path)
        , m_start(QFileInfo(path).size())
    {
    }

    QString text() const
    {
        QFile file(m_path);
        // A log that cannot be opened reads as no entries, which count turns into 0.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // Reading from the remembered offset keeps entries written by earlier slots out of every
        // count.
        file.seek(m_start);
        return QString::fromUtf8(file.readAll());
    }

    // Counts lines that hold both the bracketed level followed by a space and the fragment
    // anywhere. An empty fragment matches every line of that level, which is how plateLoD asserts
    // that no warning at all was written. Callers compare with exact counts, so a message logged
    // twice fails.
    int count(const QString &level, const QString &fragment) const
    {
        int n = 0;
        const QStringList lines = text().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.contains(QLatin1Char('[') + level + QStringLiteral("] ")) && line.contains(fragment))
                ++n;
        }
        return n;
    }

private:
    QString m_path;
    qint64 m_start;
};

// Standards as the facade receives them: highest level first.
struct Standards {
    QList<double> responses;
    QList<double> concs;
    QList<unsigned char> counts;
};

// The last level is a blank at 0; its response is the curve's at 0.001, the
// concentration the blend puts in place of 0, so that the data lie on the curve.
Standards descendingStandards(const Curve &p, double highest, double dilution, int levels, int reps)
{
    // Level k sits at highest / dilution^k. With highest 10000, dilution 3 and 8 levels that runs
    // 10000, 3333.3 and so on down to 13.7 at k 6, and k 7 is the blank. All replicates of a level
    // share one noise-free response.
    Standards s;
    for (int k = 0; k < levels; ++k) {
        const bool blank = k == levels - 1;
        // The blank is stored at 0 because replacing it is the blend's job.
        const double conc = blank ? 0.0 : highest / std::pow(dilution, k);
        for (int r = 0; r < reps; ++r) {
            s.concs.append(conc);
            s.responses.append(logistic(p, blank ? 0.001 : conc));
        }
        s.counts.append(static_cast<unsigned char>(reps));
    }
    return s;
}

// The facade's fit sequence for the non-competitive models, with the strict
// blend and the tolerances it hands the models.
struct FitOutcome {
    // Stays -1 unless every step succeeded. The other fields stay at -1 or empty from the first
    // failing step on, so a test can see how far the sequence got.
    int status = -1;
    QList<double> sortedDEs, sortedEPs, blended, sortedConcs, backCalc, cv, recovery;
    QList<unsigned char> counts;
    double lod = -1, slopeDEs = -1, rSquared = -1, lloq = -1;
};

FitOutcome fitLikeTheFacade(CurveFit &model, SCTypes type, const Standards &s, QuantitativeAnalysisParams *params)
{
    FitOutcome out;
    DEPsC blender;
    double mConc = 0, mRatio = 0, mDEP = 0;
    // Responses go in as both DE and EP, so every level's EP/DE ratio is 1. Whichever list a level
    // takes, its blended value equals its response, and the strict blend effectively only sorts
    // ascending and replaces the blank.
    if (blender.BlendStdDEPStrict(s.responses, s.responses, s.concs, s.counts, out.sortedDEs, out.sortedEPs,
                                  out.blended, out.sortedConcs, out.counts, mConc, mRatio, mDEP) != 0)
        return out;
    // The 5PL fit runs at the tighter tolerance, the same split that referenceFits and fallingFit
    // use.
    const double tolerance = type == SC_Uni5PL ? 1e-7 : 1e-5;
    model.Initialization(CF_WeightInverseYSquared, type, 2000, tolerance);
    model.SetQuantitativeAnalysisParams(params);
    // Caching must precede FitLogisticCurves and the back-calculation: the fit rejects cached
    // counts that do not describe the data, and the standards back-calculation reads the cached
    // levels.
    model.CacheStandardSamplesInfo(out.sortedDEs, out.sortedEPs, out.blended, out.sortedConcs, out.counts);
    if (model.FitLogisticCurves(out.blended, out.sortedConcs, mConc, mRatio, mDEP) != 0)
        return out;
    if (model.ConcentrationByFittedCurve(out.blended, out.backCalc) != 0)
        return out;
    // A first non-blank of -1 means no blank is known. As the plateLoD row without a blank shows,
    // only the DE slope is then computed and lod stays -1. The second -1 turns the threshold off.
    if (model.CalculatePlateLoDSlope(out.sortedDEs, out.sortedConcs, out.counts, -1, -1, out.lod, out.slopeDEs) != 0)
        return out;
    // true asks for the top-down LLOQ search; -1 again says there is no blank level to skip.
    out.status = model.CalculateStdGoF(out.blended, out.sortedConcs, out.backCalc, out.counts, true, -1,
                                       out.rSquared, out.lloq, out.cv, out.recovery);
    return out;
}

// Only SC_Uni5PL gets the 5PL class; every other type, competitive and robust ones included, gets
// the 4PL class, so callers pass 4 or 5 only.
std::unique_ptr<CurveFit> makeModel(int type)
{
    if (type == SC_Uni5PL)
        return std::make_unique<CurveFitUni5PL>();
    return std::make_unique<CurveFitUni4PL>();
}

QJsonArray loadReferenceFits()
{
    // A fixture without a fits array yields an empty array, which the size check in
    // referenceFits_data turns into a failure.
    return TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/curvemodels/reference_fits.json")))
        .value(QStringLiteral("fits"))
        .toArray();
}

// A value that is not an array gives an empty list, and non-numeric entries become 0.
QList<double> toDoubles(const QJsonValue &value)
{
    QList<double> out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toDouble());
    return out;
}

// Each count is narrowed to unsigned char, so a count above 255 would wrap.
QList<unsigned char> toCounts(const QJsonValue &value)
{
    QList<unsigned char> out;
    for (const QJsonValue &v : value.toArray())
        out.append(static_cast<unsigned char>(v.toInt()));
    return out;
}

} // namespace

// Holds what every slot shares: the temporary log location and the parameter block handed to the
// models.
class tst_CurveModels : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase before the first test, then every other private slot in
    // declaration order; a slot named x_data supplies the rows that QFETCH reads in slot x.
    void initTestCase();

    // model base helpers
    void fittingWeight_data();
    void fittingWeight();
    void initialParameters_data();
    void initialParameters();
    void midConcentration_data();
    void midConcentration();
    void meanAndVariance();
    void lsLine_data();
    void lsLine();
    void fittedCurveParameters_data();
    void fittedCurveParameters();
    void curveFittingDetails_data();
    void curveFittingDetails();
    void interpolateStandardCurve();
    void standardSamples();

    // blending
    void zeroReplacement_data();
    void zeroReplacement();
    void midLevelBlend_data();
    void midLevelBlend();
    void blendWindow_data();
    void blendWindow();
    void deOnlyBlend();
    void unequalCountsBlend();
    void noQualifyingLevel_data();
    void noQualifyingLevel();
    void blendRejectsInconsistentInput_data();
    void blendRejectsInconsistentInput();
    void findReplicates_data();
    void findReplicates();

    // logistic models
    void objectiveWeights_data();
    void objectiveWeights();
    void startValues_data();
    void startValues();
    void inversion_data();
    void inversion();
    void mirroredInversion_data();
    void mirroredInversion();
    void mirroredCompetitiveBackCalculation();
    void scipyMirroredOptima_data();
    void scipyMirroredOptima();
    void fallingFit_data();
    void fallingFit();
    void noiseFreeStandards_data();
    void noiseFreeStandards();
    void referenceFits_data();
    void referenceFits();
    void fitRejectsInconsistentInput_data();
    void fitRejectsInconsistentInput();
    void objectivesAllocateNothing();
    void restartedSimplex();
    void absoluteDeviationsReachExactMinimum_data();
    void absoluteDeviationsReachExactMinimum();

    // back-calculation
    void sampleBackCalculation_data();
    void sampleBackCalculation();
    void concentrationFlags_data();
    void concentrationFlags();
    void failedExtrapolationNearTop_data();
    void failedExtrapolationNearTop();
    void emptySampleList();
    void sampleListsTooShort();
    void standardsBackCalculation_data();
    void standardsBackCalculation();
    void standardsBackCalculationRejectsMismatch();
    void topReplicateMatch_data();
    void topReplicateMatch();

    // extrapolation
    void extrapolationEnds_data();
    void extrapolationEnds();

    // goodness of fit
    void rSquaredAndStdError_data();
    void rSquaredAndStdError();
    void lloqSearch_data();
    void lloqSearch();
    void lloqBelowLod_data();
    void lloqBelowLod();
    void controlGoodnessOfFit();
    void unequalCountsStatistics();

    // limit of detection and slope
    void plateLoD_data();
    void plateLoD();
    void plateLoDEmptyCounts();
    void plateLoDFourLevels();
    void standardCurveSlope_data();
    void standardCurveSlope();

private:
    // Removed when the test object is destroyed, taking the log file with it.
    QTemporaryDir m_dir;
    QString m_logPath;
    // Handed to the models by pointer, so it must outlive them; as a member it lasts the whole
    // run. Its default values are the limits the goodness-of-fit rows expect.
    QuantitativeAnalysisParams m_params;
};

void tst_CurveModels::initTestCase()
{
    // A temporary directory that could not be made fails the run here, before any slot writes a
    // log line.
    QVERIFY(m_dir.isValid());
    m_logPath = m_dir.filePath(QStringLiteral("algorithm.log"));
    // Every LogWatch reads m_logPath, so the logger must be bound to this file before any slot
    // counts log lines.
    QVERIFY(AlgLogger::GetAlgLogger(m_logPath) != nullptr);
}

// The weight is 1 / (basis + 1e-10)^n, with n 1 for mode 1 and 2 otherwise. At basis 0 that is
// 1e10 or 1e20, at 4 it is 0.25 or 0.0625, and the unknown mode 7 at basis 2 gives 1/4.
void tst_CurveModels::fittingWeight_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("basis");
    QTest::addColumn<double>("expected");
    QTest::newRow("1/y at zero") << 1 << 0.0 << 1e10;
    QTest::newRow("1/y^2 at zero") << 2 << 0.0 << 1e20;
    QTest::newRow("1/y") << 1 << 4.0 << 0.25;
    QTest::newRow("1/y^2") << 2 << 4.0 << 0.0625;
    QTest::newRow("any other mode is 1/y^2") << 7 << 2.0 << 0.25;
}

void tst_CurveModels::fittingWeight()
{
    QFETCH(int, mode);
    QFETCH(double, basis);
    QFETCH(double, expected);
    // The weighting mode is class-wide state that every model reads. It is restored before the
    // compare, so a failing compare, which leaves the slot, cannot change the mode later slots run
    // with.
    const CF_WeightMode saved = CurveFit::g_weightMode;
    CurveFit::g_weightMode = static_cast<CF_WeightMode>(mode);
    const double weight = CurveFit::CalculateFittingWeight(basis);
    CurveFit::g_weightMode = saved;
    // The basis is shifted by 1e-10 before the division.
    QUORIN_COMPARE_NUM(weight, expected, 1e-9, 0.0);
}

// The rows are consistent with the following. top is the largest response, but not below 0 for the
// first variant. yBot is the smallest response and lowestBottom is 0.6 x yBot. offset is log10 of
// yBot - lowestBottom with a floor of 0.3: 5 gives log10 2, while 0.1 and -3, with differences
// 0.04 and -1.2, give log10 0.3. trueTop is the largest response whatever its sign.
void tst_CurveModels::initialParameters_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("topIndex");
    QTest::addColumn<double>("yBot");
    QTest::addColumn<double>("lowestBottom");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("trueTop");
    QTest::addColumn<int>("trueTopIndex");

    QTest::newRow("small responses") << QList<double>{0.2, 0.1} << 0.2 << 0 << 0.1 << 0.06 << std::log10(0.3)
                                     << 0.2 << 0;
    QTest::newRow("tie keeps the first top") << QList<double>{5, 40, 40} << 40.0 << 1 << 5.0 << 3.0
                                             << std::log10(2.0) << 40.0 << 1;
    // The first variant reports top 0 at index 0 when every response is negative; only the
    // competitive variant reports -1.
    QTest::newRow("all negative") << QList<double>{-1, -3, -2} << 0.0 << 0 << -3.0 << -1.8 << std::log10(0.3)
                                  << -1.0 << 0;
}

void tst_CurveModels::initialParameters()
{
    QFETCH(QList<double>, responses);
    QFETCH(double, top);
    QFETCH(int, topIndex);
    QFETCH(double, yBot);
    QFETCH(double, lowestBottom);
    QFETCH(double, offset);
    QFETCH(double, trueTop);
    QFETCH(int, trueTopIndex);

    CurveFitUni4PL model;
    // All outputs start as NaN or -1, so one a call leaves unwritten fails its compare.
    double t = kNaN, yb = kNaN, off = kNaN, lb = kNaN;
    int ti = -1;
    QCOMPARE(model.CalculateInitialParameters(responses, t, ti, yb, off, lb), 0);
    QCOMPARE(t, top);
    QCOMPARE(ti, topIndex);
    QCOMPARE(yb, yBot);
    QUORIN_COMPARE_NUM(lb, lowestBottom, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(off, offset, 1e-12, 0.0);

    // The competitive variant takes its arguments in another order and finds
    // the true extremes whatever their sign.
    t = kNaN;
    // Top and its index are reset so the compares below see the second call's values; bottom,
    // offset and lowest bottom must come back the same from both calls.
    ti = -1;
    QCOMPARE(model.InitializeParameters(responses, ti, t, yb, lb, off), 0);
    QCOMPARE(t, trueTop);
    QCOMPARE(ti, trueTopIndex);
    QCOMPARE(yb, yBot);
    QUORIN_COMPARE_NUM(lb, lowestBottom, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(off, offset, 1e-12, 0.0);
}

// In the power-law row, responses of 2 x concentration lie on a line in log-log, so 60 falls
// between 20 at 10 and 200 at 100 and interpolates to 30. In the flat row, 5.012 is nearest to
// 5.01 at 1000. Without standards the result is NaN.
void tst_CurveModels::midConcentration_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("expected");

    // Responses proportional to concentration: a straight line in log-log.
    QTest::newRow("power law") << QList<double>{2, 20, 200, 2000} << QList<double>{1, 10, 100, 1000} << 60.0
                               << 30.0;
    QTest::newRow("flat responses take the closest") << QList<double>{5, 5.02, 4.99, 5.01}
                                                     << QList<double>{1, 10, 100, 1000} << 5.012 << 1000.0;
    QTest::newRow("no standards") << QList<double>{} << QList<double>{} << 5.0 << kNaN;
}

void tst_CurveModels::midConcentration()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(double, target);
    QFETCH(double, expected);
    CurveFitUni4PL model;
    QUORIN_COMPARE_NUM(model.determineMidConcentration(responses, concs, target), expected, 1e-5, 0.0);
}

void tst_CurveModels::meanAndVariance()
{
    CurveFitUni4PL model;
    // The mean of no values is NaN. The variance divides by n, not n - 1: the squared deviations
    // 2.25, 0.25, 0.25 and 2.25 sum to 5, and 5 / 4 = 1.25.
    QVERIFY(std::isnan(model.ComputeMean({})));
    QCOMPARE(model.ComputeMean({1, 2, 3, 4}), 2.5);
    QCOMPARE(model.ComputeVar({1, 2, 3, 4}), 1.25);
}

void tst_CurveModels::lsLine_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<double>("slope");
    // One point gives slope 0 and intercept y. Through the origin: the means are x 2 and y 4, with
    // Sxy 4 and Sxx 2. The 1e-7 added to Sxx gives slope 4 / (2 + 1e-7), so the intercept 4 - 2 x
    // slope is tiny but not 0. No points gives slope 0 and intercept NaN.
    QTest::newRow("one point") << QList<double>{3} << QList<double>{7} << 7.0 << 0.0;
    QTest::newRow("through the origin") << QList<double>{1, 2, 3} << QList<double>{2, 4, 6}
                                        << 4 - 2 * (4 / (2 + 1e-7)) << 4 / (2 + 1e-7);
    QTest::newRow("no points") << QList<double>{} << QList<double>{} << kNaN << 0.0;
}

void tst_CurveModels::lsLine()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(double, intercept);
    QFETCH(double, slope);
    CurveFitUni4PL model;
    // The intercept starts at 0 and the slope at NaN, so an unwritten slope fails, while the
    // no-points row checks that the intercept is written as NaN.
    double i = 0, s = kNaN;
    QCOMPARE(model.FitLSLine(x, y, i, s), 0);
    QUORIN_COMPARE_NUM(s, slope, 1e-12, 1e-15);
    QUORIN_COMPARE_NUM(i, intercept, 1e-12, 1e-12);
}

// The list passed in is replaced by one vector: first the given first value, or 0 when there is
// none, then top D, bottom A, mid-point C, slope B and asymmetry E.
void tst_CurveModels::fittedCurveParameters_data()
{
    QTest::addColumn<QList<QList<double>>>("given");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("empty list of lists") << QList<QList<double>>{} << QList<double>{0, 900, 30, 80, 1.5, 0.7};
    QTest::newRow("first value kept, the rest dropped")
        << QList<QList<double>>{{7, 1, 2}, {3}} << QList<double>{7, 900, 30, 80, 1.5, 0.7};
    QTest::newRow("empty inner list") << QList<QList<double>>{{}} << QList<double>{0, 900, 30, 80, 1.5, 0.7};
}

void tst_CurveModels::fittedCurveParameters()
{
    QFETCH(QList<QList<double>>, given);
    QFETCH(QList<double>, expected);
    Probe5PL model;
    model.setCurve({30, 1.5, 80, 900, 0.7});
    int count = 0;
    QCOMPARE(model.GetFittedCurveParameters(count, given), 0);
    // Every row must come back with a count of 1 and a list of one vector.
    QCOMPARE(count, 1);
    QCOMPARE(given.size(), 1);
    QCOMPARE(given.first(), expected);
}

void tst_CurveModels::curveFittingDetails_data()
{
    QTest::addColumn<int>("modelType");
    QTest::addColumn<int>("curveType");
    QTest::addColumn<double>("asymmetry");
    // The 4PL probe never receives e, so it reports asymmetry 1 although the curve holds 0.7; the
    // curve type already in the details is kept as passed.
    QTest::newRow("4PL reports asymmetry 1") << 4 << 4 << 1.0;
    QTest::newRow("5PL reports its asymmetry") << 5 << 5 << 0.7;
    QTest::newRow("curve type 7 stays") << 5 << 7 << 0.7;
}

void tst_CurveModels::curveFittingDetails()
{
    QFETCH(int, modelType);
    QFETCH(int, curveType);
    QFETCH(double, asymmetry);
    const Curve curve{30, 1.5, 80, 900, 0.7};
    Probe4PL four;
    Probe5PL five;
    four.setCurve(curve);
    five.setCurve(curve);
    four.setLimits(2, 4);
    five.setLimits(2, 4);
    // Either probe is used through the base class, so the call runs that class's override.
    CurveFit &model = modelType == 5 ? static_cast<CurveFit &>(five) : static_cast<CurveFit &>(four);

    FittedCurveDetails details;
    // Defaults of a fresh details struct: curve type 4 and the three limits at -1.
    QCOMPARE(details.curveType, 4);
    QCOMPARE(details.lod, -1.0);
    QCOMPARE(details.lloq, -1.0);
    QCOMPARE(details.mdc, -1.0);
    details.curveType = curveType;
    QCOMPARE(model.FillCurveFittingDetails(details), 0);
    QCOMPARE(details.bottom, 30.0);
    QCOMPARE(details.hillSlope, 1.5);
    QCOMPARE(details.ic50, 80.0);
    QCOMPARE(details.top, 900.0);
    QCOMPARE(details.asymmetry, asymmetry);
    QCOMPARE(details.curveType, curveType);
    // LOD and LLOQ come from setLimits. Nothing here sets the MDC, so it keeps its default, and
    // with no fit or goodness of fit run, R squared and the standard error come back 0.
    QCOMPARE(details.lod, 2.0);
    QCOMPARE(details.lloq, 4.0);
    QCOMPARE(details.mdc, -1.0);
    QCOMPARE(details.rSquared, 0.0);
    QCOMPARE(details.fitStdError, 0.0);
}

void tst_CurveModels::interpolateStandardCurve()
{
    Probe5PL model;
    const Curve curve{30, 1.5, 80, 900, 0.7};
    model.setCurve(curve);
    // The -1 responses are placeholders the call overwrites with the curve's value at each x:
    // below the mid-point, at it, and far above it.
    QList<QPointF> points{{0.5, -1}, {80, -1}, {5000, -1}};
    QCOMPARE(model.InterpolateStandardCurve(points), 0);
    for (const QPointF &p : points)
        QUORIN_COMPARE_NUM(p.y(), logistic(curve, p.x()), 1e-14, 0.0);
}

void tst_CurveModels::standardSamples()
{
    CurveFitUni5PL model;
    QList<double> des{1}, concs{2};
    QList<unsigned char> counts{3};
    // Before any caching, the call empties the lists it is given rather than appending to them.
    QCOMPARE(model.GetStandardSamples(des, concs, counts), 0);
    QVERIFY(des.isEmpty());
    QVERIFY(concs.isEmpty());
    QVERIFY(counts.isEmpty());

    // The first response list comes back, not the blended one.
    model.CacheStandardSamplesInfo({1, 2}, {3, 4}, {5, 6}, {0.001, 10}, {1, 1});
    // Concentrations and counts come back as cached, the 0.001 included.
    QCOMPARE(model.GetStandardSamples(des, concs, counts), 0);
    QCOMPARE(des, (QList<double>{1, 2}));
    QCOMPARE(concs, (QList<double>{0.001, 10}));
    QCOMPARE(counts, (QList<unsigned char>{1, 1}));
}

void tst_CurveModels::zeroReplacement_data()
{
    QTest::addColumn<QString>("blend");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<QList<double>>("sorted");

    // The blank at 0 becomes 0.001 when the smallest nonzero concentration is 1, and 0.0005 when
    // it is 0.05. That is consistent with the smaller of 0.001 and a hundredth of the smallest
    // nonzero level; with no nonzero level it is 0.001. Every blend sorts ascending and replaces
    // the blank the same way.
    QTest::newRow("strict: 0.001 below a smallest of 1") << "strict" << QList<double>{10, 10, 1, 1, 0, 0}
                                                            << QList<unsigned char>{2, 2, 2}
                                                            << QList<double>{0.001, 0.001, 1, 1, 10, 10};
    QTest::newRow("strict, small smallest") << "strict" << QList<double>{0.05, 0} << QList<unsigned char>{1, 1}
                                            << QList<double>{0.0005, 0.05};
    QTest::newRow("all zero") << "strict" << QList<double>{0, 0} << QList<unsigned char>{2}
                              << QList<double>{0.001, 0.001};
    QTest::newRow("two-component blend") << "dep" << QList<double>{0.05, 0} << QList<unsigned char>{1, 1}
                                         << QList<double>{0.0005, 0.05};
    QTest::newRow("DE-only blend") << "de" << QList<double>{10, 10, 1, 1, 0, 0} << QList<unsigned char>{2, 2, 2}
                                   << QList<double>{0.001, 0.001, 1, 1, 10, 10};
}

void tst_CurveModels::zeroReplacement()
{
    QFETCH(QString, blend);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(QList<double>, sorted);

    // Constant DE 100 and EP 150 leave only the concentrations to check; every sorted output must
    // match them in length.
    QList<double> des(concs.size(), 100.0);
    QList<double> eps(concs.size(), 150.0);
    QList<double> sDE, sEP, blended, sConcs;
    QList<unsigned char> outCounts;
    double mConc = 0, mRatio = 0, mDEP = 0, firstNonblank = 0;
    DEPsC blender;
    int status = -1;
    if (blend == QLatin1String("strict"))
        status = blender.BlendStdDEPStrict(des, eps, concs, counts, sDE, sEP, blended, sConcs, outCounts, mConc,
                                           mRatio, mDEP);
    else if (blend == QLatin1String("dep"))
        status = blender.BlendStdDEP(des, eps, concs, counts, sDE, sEP, blended, sConcs, outCounts, mConc, mRatio,
                                     mDEP);
    else
        status = blender.BlendStdDEsOnly(des, eps, concs, counts, sDE, sEP, blended, sConcs, outCounts, mConc,
                                         mRatio, mDEP, firstNonblank);
    QCOMPARE(status, 0);
    QCOMPARE(sConcs.size(), sorted.size());
    for (int i = 0; i < sorted.size(); ++i)
        QUORIN_COMPARE_NUM(sConcs[i], sorted[i], 1e-15, 0.0);
    QCOMPARE(blended.size(), sorted.size());
    QCOMPARE(sDE.size(), sorted.size());
    QCOMPARE(sEP.size(), sorted.size());
}

// Three levels at 1, 10 and 100 (two replicates each) with EP/DE ratios whose
// level means are 2, 1.5 and 1.8; the replicates of the middle level differ, so
// the scaled DE response and the EP response tell which one a sample took.
void tst_CurveModels::midLevelBlend_data()
{
    QTest::addColumn<QString>("blend");
    QTest::addColumn<QList<double>>("blended");
    const double r = 1.5; // the mid level's ratio, up to 1e-8/DE
    // The mid level 10 has the lowest mean ratio, 1.5. The strict blend gives 1.5 x DE, that is
    // 150, to every level up to and including it, while level 100 takes its EP of 180. The
    // two-component blend scales only level 1 and keeps the mid level's EPs of 100 and 200.
    QTest::newRow("strict: the mid level takes scaled DE")
        << "strict" << QList<double>{100 * r, 100 * r, 100 * r, 100 * r, 180, 180};
    QTest::newRow("two-component: only levels below take scaled DE")
        << "dep" << QList<double>{100 * r, 100 * r, 100, 200, 180, 180};
}

void tst_CurveModels::midLevelBlend()
{
    QFETCH(QString, blend);
    QFETCH(QList<double>, blended);
    // Passed as the facade receives them: highest concentration first.
    const QList<double> concs{100, 100, 10, 10, 1, 1};
    const QList<double> des{100, 100, 100, 100, 100, 100};
    const QList<double> eps{180, 180, 100, 200, 200, 200};
    const QList<unsigned char> counts{2, 2, 2};

    QList<double> sDE, sEP, out, sConcs;
    QList<unsigned char> outCounts;
    double mConc = 0, mRatio = 0, mDEP = 0;
    DEPsC blender;
    const int status = blend == QLatin1String("strict")
        ? blender.BlendStdDEPStrict(des, eps, concs, counts, sDE, sEP, out, sConcs, outCounts, mConc, mRatio, mDEP)
        : blender.BlendStdDEP(des, eps, concs, counts, sDE, sEP, out, sConcs, outCounts, mConc, mRatio, mDEP);
    QCOMPARE(status, 0);
    // mDEP is the mid level's ratio times its DE: 1.5 x 100.
    QCOMPARE(mConc, 10.0);
    QUORIN_COMPARE_NUM(mRatio, 1.5, 1e-9, 0.0);
    QCOMPARE(mDEP, 150.0);
    QCOMPARE(sConcs, (QList<double>{1, 1, 10, 10, 100, 100}));
    QCOMPARE(out.size(), blended.size());
    // The two middle samples are distinguishable only as a pair.
    QList<double> got = out;
    // Only the order of the mid pair is free; in the two-component row its values 100 and 200 are
    // sorted to match the expected list.
    std::sort(got.begin() + 2, got.begin() + 4);
    for (int i = 0; i < blended.size(); ++i)
        QUORIN_COMPARE_NUM(got[i], blended[i], 1e-9, 0.0);
}

void tst_CurveModels::blendWindow_data()
{
    QTest::addColumn<QList<unsigned char>>("counts");  // ascending levels
    QTest::addColumn<QList<double>>("ratios");         // per level
    QTest::addColumn<QList<double>>("des");            // per level
    QTest::addColumn<int>("chosen");

    // DE is 100 on every level, so each level's ratio alone decides, until the saturation rows put
    // a large DE on one level.
    const QList<double> low(10, 100.0);
    // In every row the chosen level has the lowest ratio inside the window the row name gives: 1.3
    // at level 3, 1.1 at 7, 1.0 at 6 and 0.9 at 1. In the saturation rows, the level whose DE
    // reads saturated still competes and no later level does, so 0.6 at level 3 and 0.8 at level 2
    // are never reached.
    QTest::newRow("ten levels never take 0, 1, 2 or the last")
        << QList<unsigned char>(10, 2) << QList<double>{0.5, 0.5, 0.5, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 0.5} << low
        << 3;
    QTest::newRow("nine levels: window 3 to 7")
        << QList<unsigned char>(9, 2) << QList<double>{0.5, 0.5, 0.5, 1.5, 1.4, 1.3, 1.2, 1.1, 0.5}
        << low.mid(0, 9) << 7;
    QTest::newRow("seven levels: window 2 to 6")
        << QList<unsigned char>(7, 2) << QList<double>{0.5, 0.5, 1.2, 1.1, 1.3, 1.4, 1.0} << low.mid(0, 7) << 6;
    QTest::newRow("six levels: every level") << QList<unsigned char>(6, 2)
                                             << QList<double>{1.2, 0.9, 1.1, 1.0, 1.3, 1.4} << low.mid(0, 6) << 1;
    // The stop reads the DE response at the level number: entry 1 is level 0's
    // second replicate, entry 2 the first of level 1.
    QTest::newRow("saturation is read at the level number")
        << QList<unsigned char>{2, 2, 2, 2} << QList<double>{1.5, 1.2, 0.8, 0.6}
        << QList<double>{100, 700000, 100, 100} << 2;
    QTest::newRow("saturation stops the scan") << QList<unsigned char>{1, 1, 1} << QList<double>{1.5, 1.2, 0.8}
                                               << QList<double>{100, 700000, 100} << 1;
}

void tst_CurveModels::blendWindow()
{
    QFETCH(QList<unsigned char>, counts);
    QFETCH(QList<double>, ratios);
    QFETCH(QList<double>, des);
    QFETCH(int, chosen);

    // Build ascending, then hand over highest level first.
    QList<double> concs, deList, epList;
    QList<unsigned char> descCounts;
    // Level k sits at 3^k. The loop runs from the top level down, so samples and counts go in
    // highest first, as the facade passes them.
    for (int k = counts.size() - 1; k >= 0; --k) {
        for (int r = 0; r < counts[k]; ++r) {
            concs.append(std::pow(3.0, k));
            deList.append(des[k]);
            epList.append(des[k] * ratios[k]);
        }
        descCounts.append(counts[k]);
    }
    QList<double> sDE, sEP, out, sConcs;
    QList<unsigned char> outCounts;
    double mConc = 0, mRatio = 0, mDEP = 0;
    DEPsC blender;
    QCOMPARE(blender.BlendStdDEP(deList, epList, concs, descCounts, sDE, sEP, out, sConcs, outCounts, mConc, mRatio,
                                 mDEP),
             0);
    QUORIN_COMPARE_NUM(mRatio, ratios[chosen], 1e-9, 0.0);
    QCOMPARE(mConc, std::pow(3.0, chosen));
    QUORIN_COMPARE_NUM(mDEP, des[chosen] * ratios[chosen], 1e-12, 0.0);
    // Counts come back ascending, matching the order the row lists them in.
    QCOMPARE(outCounts, counts);
}

void tst_CurveModels::deOnlyBlend()
{
    const QList<double> concs{5, 2, 0};
    const QList<double> des{50, 20, 3};
    const QList<double> eps{500, 200, 30};
    QList<double> sDE, sEP, out, sConcs;
    QList<unsigned char> outCounts;
    double mConc = 0, mRatio = 0, mDEP = 0, firstNonblank = 0;
    DEPsC blender;
    QCOMPARE(blender.BlendStdDEsOnly(des, eps, concs, {1, 1, 1}, sDE, sEP, out, sConcs, outCounts, mConc, mRatio,
                                     mDEP, firstNonblank),
             0);
    // In the DE-only blend, the smallest nonzero concentration is the first non-blank, the largest
    // level supplies mConc and its DE supplies mDEP, and the ratio is 1. Both the blended and EP
    // lists come back sorted ascending with the blank at 0.001.
    QCOMPARE(firstNonblank, 2.0);
    QCOMPARE(sConcs, (QList<double>{0.001, 2, 5}));
    QCOMPARE(mConc, 5.0);
    QCOMPARE(mRatio, 1.0);
    QCOMPARE(mDEP, 50.0);
    QCOMPARE(out, (QList<double>{3, 20, 50}));
    QCOMPARE(sEP, (QList<double>{30, 200, 500}));

    // Without standards there is no largest concentration.
    out.clear();
    QCOMPARE(blender.BlendStdDEsOnly({}, {}, {}, {}, sDE, sEP, out, sConcs, outCounts, mConc, mRatio, mDEP,
                                     firstNonblank),
             -1);
    // On failure the first non-blank is still written, with 100000, and nothing is appended.
    QCOMPARE(firstNonblank, 100000.0);
    QVERIFY(out.isEmpty());
}

// A blank of four replicates under levels of two, passed highest level first:
// the counts must be reversed with the samples, or every level would take
// the wrong samples.
void tst_CurveModels::unequalCountsBlend()
{
    const QList<double> concs{100, 100, 10, 10, 1, 1, 0, 0, 0, 0};
    const QList<double> des{1000, 1000, 100, 100, 10, 10, 2, 2, 2, 2};
    // Per-sample EP/DE ratios: level 100 -> 1.9, 10 -> 1.7, 1 -> 1.2 and 1.4
    // (mean 1.3, the lowest), blank -> 2, 2, 1.0, 1.0 (mean 1.5).
    const QList<double> eps{1900, 1900, 170, 170, 12, 14, 4, 4, 2, 2};
    const QList<unsigned char> counts{2, 2, 2, 4};

    QList<double> sDE, sEP, out, sConcs;
    QList<unsigned char> outCounts;
    double mConc = 0, mRatio = 0, mDEP = 0;
    DEPsC blender;
    QCOMPARE(blender.BlendStdDEPStrict(des, eps, concs, counts, sDE, sEP, out, sConcs, outCounts, mConc, mRatio,
                                       mDEP),
             0);
    // The counts are reversed along with the levels, so the blank's 4 comes first once the samples
    // are ascending.
    QCOMPARE(outCounts, (QList<unsigned char>{4, 2, 2, 2}));
    // Level 1's mean ratio of 1.3 is the lowest, below the blank's 1.5, so it is the mid level and
    // mDEP is 1.3 x 10.
    QCOMPARE(mConc, 1.0);
    QUORIN_COMPARE_NUM(mRatio, 1.3, 1e-8, 0.0);
    QCOMPARE(mDEP, 13.0);
    // Blank and level 1 take 1.3 x DE, the rest EP.
    QList<double> expected{2.6, 2.6, 2.6, 2.6, 13, 13, 170, 170, 1900, 1900};
    for (int i = 0; i < expected.size(); ++i)
        QUORIN_COMPARE_NUM(out[i], expected[i], 1e-8, 0.0);
}

void tst_CurveModels::noQualifyingLevel_data()
{
    QTest::addColumn<QString>("blend");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<double>("bound");
    QTest::addColumn<double>("mDEP");
    // DE responses of 0 make every ratio EP x 1e8, at or above both bounds.
    QTest::newRow("strict") << "strict" << QList<unsigned char>{2, 2, 2} << 1e10 << 300.0;
    QTest::newRow("two-component") << "dep" << QList<unsigned char>{2, 2, 2} << 1e7 << 300.0;
    QTest::newRow("empty lowest level") << "strict" << QList<unsigned char>{2, 4, 0} << 1e10 << 0.0;
}

void tst_CurveModels::noQualifyingLevel()
{
    QFETCH(QString, blend);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(double, bound);
    QFETCH(double, mDEP);
    const QList<double> concs{100, 100, 10, 10, 1, 1};
    const QList<double> des(6, 0.0);
    const QList<double> eps{1000, 1000, 500, 500, 300, 300};
    QList<double> sDE, sEP, out, sConcs;
    QList<unsigned char> outCounts;
    // mDEP starts at -1, so a blend that never writes it fails against 300 or 0.
    double mc = 0, mr = 0, md = -1;
    DEPsC blender;
    const int status = blend == QLatin1String("strict")
        ? blender.BlendStdDEPStrict(des, eps, concs, counts, sDE, sEP, out, sConcs, outCounts, mc, mr, md)
        : blender.BlendStdDEP(des, eps, concs, counts, sDE, sEP, out, sConcs, outCounts, mc, mr, md);
    QCOMPARE(status, 0);
    QCOMPARE(mc, 1.0);
    QCOMPARE(mr, bound);
    QCOMPARE(md, mDEP);
}

void tst_CurveModels::blendRejectsInconsistentInput_data()
{
    QTest::addColumn<QList<double>>("des");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::newRow("no standards") << QList<double>{} << QList<double>{} << QList<unsigned char>{};
    // Counts summing to 2 or 4 against 3 samples, and 2 DE responses against 3 concentrations, are
    // rejected just like the empty set.
    QTest::newRow("counts short of the samples") << QList<double>{1, 2, 3} << QList<double>{3, 2, 1}
                                                 << QList<unsigned char>{1, 1};
    QTest::newRow("counts beyond the samples") << QList<double>{1, 2, 3} << QList<double>{3, 2, 1}
                                               << QList<unsigned char>{2, 2};
    QTest::newRow("too few responses") << QList<double>{1, 2} << QList<double>{3, 2, 1}
                                       << QList<unsigned char>{1, 1, 1};
}

void tst_CurveModels::blendRejectsInconsistentInput()
{
    QFETCH(QList<double>, des);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, counts);
    DEPsC blender;
    QList<double> sDE, sEP, out, sConcs;
    QList<unsigned char> outCounts;
    double mc = 0, mr = 0, md = 0, fnb = 0;
    // All three blends share the output lists, so the lists staying empty shows that none of the
    // failing calls appended anything.
    QCOMPARE(blender.BlendStdDEPStrict(des, des, concs, counts, sDE, sEP, out, sConcs, outCounts, mc, mr, md), -1);
    QCOMPARE(blender.BlendStdDEP(des, des, concs, counts, sDE, sEP, out, sConcs, outCounts, mc, mr, md), -1);
    QCOMPARE(blender.BlendStdDEsOnly(des, des, concs, counts, sDE, sEP, out, sConcs, outCounts, mc, mr, md, fnb), -1);
    QVERIFY(out.isEmpty());
    QVERIFY(sConcs.isEmpty());
    QVERIFY(outCounts.isEmpty());
}

void tst_CurveModels::findReplicates_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("expected");
    // Returns 1 when every run of equal values is as long as the first, the empty list included,
    // and -1 as soon as a run is longer or shorter.
    QTest::newRow("constant runs") << QList<double>{1, 1, 2, 2, 3, 3} << 1;
    QTest::newRow("a longer run") << QList<double>{1, 1, 2, 2, 2} << -1;
    QTest::newRow("a shorter first run") << QList<double>{1, 2, 2} << -1;
    QTest::newRow("empty") << QList<double>{} << 1;
}

void tst_CurveModels::findReplicates()
{
    QFETCH(QList<double>, values);
    QFETCH(int, expected);
    DEPsC blender;
    QCOMPARE(blender.FindReplicates(values), expected);
}

// Levels at 1, 10, 100 and 1000; the lowest holds 0.1 and 0.5 (mean 0.3).
namespace {

// A simplex model of every type with its objective, its class-wide weight
// bases and the weighting mode the facade fits it with.
struct SimplexModel {
    // A fresh model, so each type's fit fills its own class's lists.
    std::unique_ptr<CurveFit> model;
    // Static objective that takes the parameter vector as a plain array and reads the lists the
    // last fit of its class left behind.
    RestartedSimplex::Objective objective;
    // Points at the class's static weight-basis list, which a fit fills with per-level statistics.
    const QList<double> *weights;
    // The competitive robust pair fits absolute deviations with 1 / y weights; every other type
    // fits squares with 1 / y^2.
    CF_WeightMode mode;
};

SimplexModel simplexModel(int type)
{
    // Types without a case, the plain 4PL among them, get the 4PL class; the standard-formula and
    // competitive pairs each share one class for 4 and 5 parameters.
    switch (type) {
    case SC_Uni5PL:
        return {std::make_unique<CurveFitUni5PL>(), &CurveFitUni5PL::nm_lc5p_func, &CurveFitUni5PL::g_yWeights,
                CF_WeightInverseYSquared};
    case SC_TwoComponent4PL:
        return {std::make_unique<CurveFit4PL>(), &CurveFit4PL::nm_lc4p_func, &CurveFit4PL::g_yWeights,
                CF_WeightInverseYSquared};
    case SC_TwoComponent5PL:
        return {std::make_unique<CurveFit5PL>(), &CurveFit5PL::nm_lc5p_func, &CurveFit5PL::g_yWeights,
                CF_WeightInverseYSquared};
    case SC_StdFormula4PL:
    case SC_StdFormula5PL:
        return {std::make_unique<CurveFit5PLStdFormula>(), &CurveFit5PLStdFormula::nm_lc5p_func,
                &CurveFit5PLStdFormula::g_yWeights, CF_WeightInverseYSquared};
    case SC_CIA4PL:
    case SC_CIA5PL:
        return {std::make_unique<CurveFitCIALogistic>(), &CurveFitCIALogistic::nm_lc_func,
                &CurveFitCIALogistic::g_yWeights, CF_WeightInverseYSquared};
    case SC_CIARobust4PL:
    case SC_CIARobust5PL:
        return {std::make_unique<CurveFitCIARobustLogistic>(), &CurveFitCIARobustLogistic::lad_lc_func,
                &CurveFitCIARobustLogistic::g_yWeights, CF_WeightInverseY};
    default:
        return {std::make_unique<CurveFitUni4PL>(), &CurveFitUni4PL::nm_lc4p_func, &CurveFitUni4PL::g_yWeights,
                CF_WeightInverseYSquared};
    }
}

// The objective of each type at p, summed here from the curve's formula:
// p0 is log10 of the bottom above 0.6 x the smallest response, the weight
// basis the response itself unless it is below 0.3 (then its level's
// statistic; always that statistic for the two-component types).
double objectiveByHand(int type, QList<double> const &p, double lowest, double mConc, QList<double> const &x,
                       QList<double> const &y, QList<double> const &bases)
{
    // p0 is a log, so the bottom a can never drop below lowest, whatever the simplex tries; the
    // offset log10(0.5) gives a = 0.06 + 0.5 = 0.56.
    const double a = lowest + std::pow(10.0, p[0]);
    double sum = 0;
    for (int i = 0; i < x.size(); ++i) {
        double f = 0;
        switch (type) {
        case SC_TwoComponent4PL:
        case SC_TwoComponent5PL: {
            const bool five = type == SC_TwoComponent5PL;
            // A two-component vector holds D at p[1], then one C, B (E) group for points below
            // mConc starting at p[2], and one for the rest starting at p[4] (4PL) or p[5] (5PL).
            // The 4PL row {offset, 11, 40, 1.3, 60, 0.9} gives C 40 and B 1.3 at x 1, and C 60 and
            // B 0.9 at x 100.
            const int k = x[i] < mConc ? 2 : (five ? 5 : 4);
            f = logistic(Curve{a, p[k + 1], p[k], p[1], five ? p[k + 2] : 1.0}, x[i]);
            break;
        }
        case SC_StdFormula4PL:
        case SC_StdFormula5PL:
            // In the standard formula, D is p[1], C p[2], B p[3], and E p[4] for 5PL only, so type
            // 14 ignores its fifth entry.
            f = p[1] + (a - p[1]) / std::pow(1 + std::pow(x[i] / p[2], p[3]), type == SC_StdFormula5PL ? p[4] : 1.0);
            break;
        case SC_CIA4PL:
        case SC_CIA5PL:
        case SC_CIARobust4PL:
        case SC_CIARobust5PL:
            // Competitive order is B p[1], C p[2], D p[3], and E p[4] when present. Nothing is
            // added to x, so a blank at 0 gives the exact limit: D, with the negative slopes used
            // here.
            f = p[3] + (a - p[3]) / std::pow(1 + std::pow(x[i] / p[2], p[1]), p.size() == 5 ? p[4] : 1.0);
            break;
        default:
            // Plain logistic order is D p[1], C p[2], B p[3], and E p[4] when present.
            f = logistic(Curve{a, p[3], p[2], p[1], p.size() == 5 ? p[4] : 1.0}, x[i]);
            break;
        }
        // A response below 0.3 weighs by its level's statistic: in the test data, 0.1 weighs by
        // its level mean of 0.3, while 0.5 weighs by itself.
        const bool levelBasis = type == SC_TwoComponent4PL || type == SC_TwoComponent5PL || y[i] < 0.3;
        const double basis = (levelBasis ? bases[i] : y[i]) + 1e-10;
        // Robust types add |r| / basis, the others r^2 / basis^2, with 1e-10 already added to the
        // basis in both.
        if (type == SC_CIARobust4PL || type == SC_CIARobust5PL)
            sum += std::fabs(f - y[i]) / basis;
        else
            sum += (f - y[i]) * (f - y[i]) / (basis * basis);
    }
    return sum;
}

} // namespace

void tst_CurveModels::objectiveWeights_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("p");
    // Every row shares this offset, so the bottom is 0.56 in each.
    const double offset = std::log10(0.5);
    QTest::newRow("4PL") << 4 << QList<double>{offset, 11, 40, 1.3};
    QTest::newRow("5PL") << 5 << QList<double>{offset, 11, 40, 1.3, 0.8};
    QTest::newRow("two-component 4PL") << 6 << QList<double>{offset, 11, 40, 1.3, 60, 0.9};
    QTest::newRow("two-component 5PL") << 8 << QList<double>{offset, 11, 40, 1.3, 0.8, 60, 0.9, 1.2};
    // Type 14 carries E in the vector without using it.
    QTest::newRow("standard formula 4PL") << 14 << QList<double>{offset, 11, 40, 1.3, 0.8};
    QTest::newRow("standard formula 5PL") << 15 << QList<double>{offset, 11, 40, 1.3, 0.8};
    // Competitive vectors put the negative slope -1.3 in p[1] and the top 11 in p[3].
    QTest::newRow("competitive 4PL") << 16 << QList<double>{offset, -1.3, 40, 11};
    QTest::newRow("competitive 5PL") << 17 << QList<double>{offset, -1.3, 40, 11, 0.8};
    QTest::newRow("competitive robust 4PL") << 18 << QList<double>{offset, -1.3, 40, 11};
    QTest::newRow("competitive robust 5PL") << 19 << QList<double>{offset, -1.3, 40, 11, 0.8};
}

void tst_CurveModels::objectiveWeights()
{
    QFETCH(int, type);
    QFETCH(QList<double>, p);
    // Not const, because the second half edits these together with the class-wide lists.
    QList<double> concs{1, 1, 10, 10, 100, 100, 1000, 1000};
    QList<double> responses{0.1, 0.5, 1.0, 1.2, 5.0, 5.5, 9.0, 10.0};
    const QList<unsigned char> counts{2, 2, 2, 2};
    const double mConc = 10;
    SimplexModel m = simplexModel(type);
    m.model->Initialization(m.mode, static_cast<SCTypes>(type), 2000, 1e-5);
    m.model->SetQuantitativeAnalysisParams(&m_params);
    m.model->CacheStandardSamplesInfo(responses, responses, responses, concs, counts);
    // The fit fills g_xConc, g_yDEPp and the weight bases that the objective reads; the fitted
    // curve itself is not what this slot checks.
    QCOMPARE(m.model->FitLogisticCurves(responses, concs, mConc, 1.2, 3), 0);

    // Level means, and for the robust type medians, which for pairs are the
    // same.
    const QList<double> &weights = *m.weights;
    const QList<double> means{0.3, 0.3, 1.1, 1.1, 5.25, 5.25, 9.5, 9.5};
    QCOMPARE(weights.size(), means.size());
    for (int i = 0; i < means.size(); ++i)
        QUORIN_COMPARE_NUM(weights[i], means[i], 1e-15, 0.0);

    // The objective at a chosen point against the sum by hand.
    const double lowest = 0.6 * 0.1;
    QList<double> vector = p;
    // The objective takes a mutable array, so it gets a copy of the row's vector.
    const double value = m.objective(vector.data());
    QUORIN_COMPARE_NUM(value, objectiveByHand(type, p, lowest, mConc, concs, responses, means), 1e-12, 0.0);

    // The objective keeps per-point values between evaluations; data a
    // caller changes in place afterwards must still be what it reads,
    // including a blank at 0, where the curves that divide x itself keep
    // the exact power.
    CurveFit::g_xConc[7] = 2000;
    CurveFit::g_xConc[0] = 0;
    CurveFit::g_yDEPp[0] = 0.2;
    concs[7] = 2000;
    concs[0] = 0;
    responses[0] = 0.2;
    const double again = m.objective(vector.data());
    const double changed = objectiveByHand(type, p, lowest, mConc, concs, responses, means);
    // The hand sum must stay finite with x at 0.
    QVERIFY(std::isfinite(changed));
    QUORIN_COMPARE_NUM(again, changed, 1e-12, 0.0);

    // A caller's new list replaces the old one just as well.
    CurveFit::g_yDEPp = QList<double>{0.25, 0.5, 1.1, 1.2, 5.0, 5.5, 9.0, 10.0};
    responses = CurveFit::g_yDEPp;
    QUORIN_COMPARE_NUM(m.objective(vector.data()), objectiveByHand(type, p, lowest, mConc, concs, responses, means),
                       1e-12, 0.0);
}

void tst_CurveModels::startValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<double>("mConc");
    QTest::addColumn<QString>("initialLine");

    // The largest response sits at 1000 in both lists and becomes the starting top (3 or 4000).
    // The small list has yBot 0.2, whose floored offset is log10 0.3 = -0.522879; the large one
    // has yBot 40 and offset log10(40 - 24) = 1.20412.
    const QList<double> small{0.2, 0.25, 0.9, 1.0, 2.4, 2.5, 2.9, 3.0};
    const QList<double> large{40, 44, 300, 310, 2000, 2100, 3900, 4000};
    // Largest response at 1000: with mConc 0 the start is 1000 / 3.
    QTest::newRow("4PL, small responses, mConc 0")
        << 4 << small << 0.0
        << "CurveFitUni4PL::FitLogisticCurves initial values: yBot=0.2 Bot=-0.522879 Top=3 EC50DE=333.333 sDE=1 Cm=0 "
           "mRatio=1 mDEP=0 maxIters=2000 maxTol=1e-05";
    // The EC50 start is 5 x mConc, 500 here, but at most two thirds of the largest concentration:
    // mConc 500 would give 2500 and is capped at 666.667.
    QTest::newRow("5PL, large responses, 5 x mConc")
        << 5 << large << 100.0
        << "CurveFitUni5PL::FitLogisticCurves initial values: yBot=40 Bot=1.20412 Top=4000 EC50DE=500 sDE=1 aDE=1 "
           "Cm=100 mRatio=1 mDEP=0 maxIters=2000 maxTol=1e-05";
    QTest::newRow("5PL, start capped at two thirds")
        << 5 << large << 500.0
        << "CurveFitUni5PL::FitLogisticCurves initial values: yBot=40 Bot=1.20412 Top=4000 EC50DE=666.667 sDE=1 "
           "aDE=1 Cm=500 mRatio=1 mDEP=0 maxIters=2000 maxTol=1e-05";
}

void tst_CurveModels::startValues()
{
    QFETCH(int, type);
    QFETCH(QList<double>, responses);
    QFETCH(double, mConc);
    QFETCH(QString, initialLine);
    const QList<double> concs{1, 1, 10, 10, 100, 100, 1000, 1000};
    std::unique_ptr<CurveFit> model = makeModel(type);
    model->Initialization(CF_WeightInverseYSquared, static_cast<SCTypes>(type), 2000, 1e-5);
    model->CacheStandardSamplesInfo(responses, responses, responses, concs, {2, 2, 2, 2});
    // Made just before the fit, so exactly one initial-values line and one minimum line must
    // appear; the log's number formatting is part of the check.
    LogWatch log(m_logPath);
    QCOMPARE(model->FitLogisticCurves(responses, concs, mConc, 1, 0), 0);
    QCOMPARE(log.count(QStringLiteral("Info"), initialLine), 1);
    QCOMPARE(log.count(QStringLiteral("Info"), QStringLiteral("::FitLogisticCurves fitted min value ")), 1);

    // The fitted bottom never goes below its bound, 0.6 x the smallest
    // response. It may end on it: the lowest objective of the 5PL on the
    // large responses has A at 24 exactly (SciPy's least_squares and
    // Nelder-Mead from many starts: 0.0065717 at A 24, D 4455.5, C 74.148,
    // B 0.91918, E 1.3872); the fit stopped above the bound at a higher
    // objective before its extra starts.
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    // The first response is the smallest here, so the bound is 0.12 or 24.
    QVERIFY2(bottom >= 0.6 * responses.first(), qPrintable(QString::number(bottom)));
}

void tst_CurveModels::inversion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("asymmetry");
    QTest::newRow("4PL") << 4 << 1.0;
    QTest::newRow("5PL, E < 1") << 5 << 0.45;
    QTest::newRow("5PL, E > 1") << 5 << 2.2;
}

void tst_CurveModels::inversion()
{
    QFETCH(int, type);
    QFETCH(double, asymmetry);
    // Wide-range curve: bottom 25, top 22000, mid-point 350.
    const Curve curve{25, 1.3, 350, 22000, asymmetry};
    Probe4PL four;
    Probe5PL five;
    four.setCurve(curve);
    five.setCurve(curve);
    CurveFit &model = type == 5 ? static_cast<CurveFit &>(five) : static_cast<CurveFit &>(four);

    double conc = 0;
    // Responses at and below A give 1e-5, and D gives 1e7; the status of these calls is not
    // checked.
    model.ConcentrationByFittedCurve(curve.a, conc);
    QCOMPARE(conc, 1e-5);
    model.ConcentrationByFittedCurve(curve.a - 1, conc);
    QCOMPARE(conc, 1e-5);
    model.ConcentrationByFittedCurve(curve.d, conc);
    QCOMPARE(conc, 1e7);

    // The points span the bottom, the mid-point and well past it; each is evaluated by the model,
    // compared with logistic and inverted back.
    for (double x : {0.5, 3.0, 40.0, 350.0, 2000.0, 30000.0}) {
        const double y = model.EvaluateFittedModel(x);
        QUORIN_COMPARE_NUM(y, logistic(curve, x), 1e-14, 0.0);
        QCOMPARE(model.ConcentrationByFittedCurve(y, conc), 0);
        // Near the bottom the 1e-10 added to y - A limits the round trip.
        QUORIN_COMPARE_NUM(conc, x, 1e-6, 0.0);
    }
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model.GetCurveParameters(top, bottom, c, b, e);
    // Only the 5PL class reports the row's asymmetry; the 4PL class reports 1 whatever the curve
    // struct holds.
    QCOMPARE(e, type == 5 ? asymmetry : 1.0);
}

void tst_CurveModels::mirroredInversion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("e");
    // A fit may end with the bottom parameter above the top and a negative
    // slope: still a curve rising from D to A (nothing bounds the slope).
    QTest::newRow("4PL, bottom above top") << 4 << 10000.0 << -1.0 << 100.0 << 10.0 << 1.0;
    QTest::newRow("5PL, bottom above top, E > 1") << 5 << 868.0 << -2.0986 << 12.40 << 25.30 << 1.2242;
    QTest::newRow("5PL, bottom above top, E < 1") << 5 << 20579.0 << -2.958 << 314.7 << 663.1 << 0.863;
    QTest::newRow("robust 4PL, bottom above top") << 9 << 5000.0 << -1.4 << 60.0 << 2.0 << 1.0;
    QTest::newRow("robust 5PL, bottom above top") << 10 << 868.0 << -2.077 << 13.14 << 25.09 << 1.368;
    QTest::newRow("standard formula, bottom above top") << 15 << 20000.0 << -2.5 << 300.0 << 600.0 << 1.6;
    // Falling curves: the ends swap, whichever parameter is larger.
    QTest::newRow("5PL, falling") << 5 << 25.0 << -2.0 << 12.0 << 900.0 << 1.3;
    QTest::newRow("5PL, falling, bottom above top") << 5 << 900.0 << 1.5 << 12.0 << 25.0 << 0.7;
    QTest::newRow("standard formula, falling") << 15 << 30.0 << -1.2 << 50.0 << 3000.0 << 0.8;
    // Competitive curves fall from D to A with a negative slope, from A to D
    // with a positive one.
    QTest::newRow("competitive 4PL") << 16 << 20.0 << -1.3 << 40.0 << 5000.0 << 1.0;
    QTest::newRow("competitive 4PL, bottom above top") << 16 << 5000.0 << 1.3 << 40.0 << 20.0 << 1.0;
    QTest::newRow("competitive 5PL, bottom above top") << 17 << 5000.0 << 1.3 << 40.0 << 20.0 << 0.8;
    QTest::newRow("competitive robust 5PL, bottom above top") << 19 << 900.0 << 0.9 << 3.0 << 4.0 << 2.5;
}

// The inverse against the curve solved by bisection, and its fixed ends at
// the curve's own ends: 1e-5 at or beyond the response at concentration 0,
// 1e7 at or beyond the other end.
void tst_CurveModels::mirroredInversion()
{
    QFETCH(int, type);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(double, d);
    QFETCH(double, e);
    const Curve curve{a, b, c, d, e};
    std::unique_ptr<CurveFit> model = probeOfType(type, curve);

    // Both forms tend to A at concentration 0 for a positive slope, to D for
    // a negative one.
    const double atZero = b > 0 ? a : d;
    const double atInfinity = b > 0 ? d : a;
    // +1 when the response grows with concentration and -1 when it falls, so the offsets below
    // always step outward past each end.
    const double outward = atInfinity > atZero ? 1.0 : -1.0;
    const double span = std::fabs(a - d);
    double conc = 0;
    // At the zero end itself, 1 % of the span beyond it and ten spans beyond it, every response
    // gives the fixed low end.
    for (double y : {atZero, atZero - outward * 0.01 * span, atZero - outward * 10 * span}) {
        QCOMPARE(model->ConcentrationByFittedCurve(y, conc), 0);
        QCOMPARE(conc, 1e-5);
    }
    // The same three steps at the far end give 1e7.
    for (double y : {atInfinity, atInfinity + outward * 0.01 * span, atInfinity + outward * 10 * span}) {
        QCOMPARE(model->ConcentrationByFittedCurve(y, conc), 0);
        QCOMPARE(conc, 1e7);
    }
    // Interior responses from 1 % to 99 % of the way from the zero end to the far end.
    for (double f : {0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.99}) {
        const double y = atZero + f * (atInfinity - atZero);
        QCOMPARE(model->ConcentrationByFittedCurve(y, conc), 0);
        // The 1e-10 the rising forms add to x and to y - A limit the match.
        QUORIN_COMPARE_NUM(conc, bisectConcentration(type, curve, y), 1e-6, 0.0);
    }

    // The blend reports the curve's response range; the curve parameters
    // stay the fitted ones, which the displayed equation needs.
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    model->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    // The blend's top and bottom are the larger and the smaller of A and D.
    QCOMPARE(top, std::max(a, d));
    QCOMPARE(bottom, std::min(a, d));
    double ec50 = 0, slope = 0, asym = 0;
    model->GetCurveParameters(top, bottom, ec50, slope, asym);
    // The curve parameters come back exactly as set, including A above D and the sign of B.
    QCOMPARE(top, d);
    QCOMPARE(bottom, a);
    QCOMPARE(slope, b);
    // The 4PL and robust 4PL rows (types 4 and 9) use classes that setCurve gives no asymmetry to,
    // and they report 1.
    QCOMPARE(asym, type == 4 || type == 9 ? 1.0 : e);
}

// A competitive curve with the bottom above the top and a positive slope
// falls from A to D: both back-calculations follow it like the usual form
// of the same curve. Without cached standards the extrapolations fail, so
// responses beyond the ends take the fixed ends.
void tst_CurveModels::mirroredCompetitiveBackCalculation()
{
    const Curve usual{20, -1.3, 40, 5000, 1};
    const Curve mirrored{5000, 1.3, 40, 20, 1};
    const QList<double> responses{10, 25, 100, 1000, 4000, 4990, 6000};
    // Flags follow the response, not the concentration. 10, below the low asymptote 20, is an
    // underflow that gives the highest concentration 1e7; 6000, above 5000, is an overflow that
    // gives 1e-5.
    const QList<BackCalcFlag> flags{BCF_Underflow, BCF_CurveInverse, BCF_CurveInverse, BCF_CurveInverse,
                                    BCF_CurveInverse, BCF_CurveInverse, BCF_Overflow};
    for (const Curve &curve : {usual, mirrored}) {
        std::unique_ptr<CurveFit> model = probeOfType(SC_CIA4PL, curve);
        QList<double> concs;
        // The two-argument form returns concentrations only; the seven-argument form also returns
        // intervals and flags, here with -1 as every expected value.
        QCOMPARE(model->ConcentrationByFittedCurveCIA(responses, concs), 0);
        QList<double> withFlags;
        QList<std::pair<double, double>> intervals;
        QList<FittedConcFlag> fc;
        QList<BackCalcFlag> bc;
        QCOMPARE(model->ConcentrationByFittedCurveCIA(responses, QList<double>(responses.size(), -1), 0.05, withFlags,
                                                      intervals, fc, bc),
                 0);
        QCOMPARE(bc, flags);
        QCOMPARE(concs.size(), responses.size());
        for (int i = 0; i < responses.size(); ++i) {
            // The fixed ends are chosen by response: above the curve's start of 5000 gives 1e-5,
            // at or below its end of 20 gives 1e7, and the rest is solved on the usual form, which
            // both curves must match.
            double expected = 1e7;
            if (responses[i] > 5000)
                expected = 1e-5;
            else if (responses[i] > 20)
                expected = bisectConcentration(SC_CIA4PL, usual, responses[i]);
            QUORIN_COMPARE_NUM(concs[i], expected, 1e-6, 0.0);
            QUORIN_COMPARE_NUM(withFlags[i], expected, 1e-6, 0.0);
        }
    }
}

void tst_CurveModels::scipyMirroredOptima_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("e");
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    // SciPy's best fits of two generated sets (tests/fitcorpus, set038 and
    // set170), which lie on the mirrored branch, with the concentrations
    // SciPy's curve gives for the standards between 5 % and 95 % of its
    // height.
    QTest::newRow("set038 5PL") << 5 << 868.01916722 << -2.09856970645 << 12.4010994564 << 25.3019019283
                                << 1.22416027923
                                << QList<double>{176.994914377, 185.997689903, 190.301484103, 528.17835823,
                                                 532.152311169, 544.813213287}
                                << QList<double>{5.41916533137, 5.60162211588, 5.68808047931, 12.9763765094,
                                                 13.0898136803, 13.4605017137};
    QTest::newRow("set170 5PL") << 5 << 20578.7364438 << -2.95831731045 << 314.716469886 << 663.078726822
                                << 0.862969472853
                                << QList<double>{1757.30510099, 1757.58479584, 1770.11879446, 6602.77919583,
                                                 6822.87351424, 6920.64078035, 15528.5634814, 15572.8547249,
                                                 16009.2698434, 19402.0413596}
                                << QList<double>{126.639401521, 126.651030458, 127.1704075, 250.22322273,
                                                 254.805231898, 256.83929165, 498.712244733, 500.875755875,
                                                 523.510440901, 940.805065129};
    QTest::newRow("set038 robust 5PL") << 10 << 845.670805405 << -2.07671877552 << 13.1426268487
                                       << 25.0870666303 << 1.36765627659
                                       << QList<double>{176.994914377, 185.997689903, 190.301484103,
                                                        528.17835823, 532.152311169, 544.813213287}
                                       << QList<double>{5.46200543757, 5.64706754819, 5.73476935678,
                                                        13.157201069, 13.2737466252, 13.6550135938};
    QTest::newRow("set170 robust 5PL") << 10 << 21041.7967669 << -3.03672198354 << 290.054622579
                                       << 667.366593194 << 0.704549622569
                                       << QList<double>{1757.30510099, 6602.77919583, 15528.5634814,
                                                        19402.0413596, 19666.1810492, 19758.4112476}
                                       << QList<double>{126.859833491, 249.151762898, 505.224627104,
                                                        933.02695813, 1014.97030843, 1049.15418457};
}

// A curve with the bottom above the top inverts to SciPy's concentrations;
// the inverse used to give 1e-5 for every response of such a curve.
void tst_CurveModels::scipyMirroredOptima()
{
    QFETCH(int, type);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(double, d);
    QFETCH(double, e);
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    std::unique_ptr<CurveFit> model = probeOfType(type, {a, b, c, d, e});
    // Each response is inverted on its own: the call must return 0 and match SciPy's
    // concentration.
    for (int i = 0; i < responses.size(); ++i) {
        double conc = 0;
        QCOMPARE(model->ConcentrationByFittedCurve(responses[i], conc), 0);
        QUORIN_COMPARE_NUM(conc, concs[i], 1e-6, 0.0);
    }
}

void tst_CurveModels::fallingFit_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("4PL") << 4;
    QTest::newRow("5PL") << 5;
}

// Falling standards (a competitive assay) fitted by a rising model: the fit
// ends with the bottom above the top (or a negative slope), and the inverse
// follows the fitted curve, solved here by bisection, with the fixed ends
// where the curve has them: a response above the curve's start means a
// concentration below the range.
void tst_CurveModels::fallingFit()
{
    QFETCH(int, type);
    // Falls from A 20000 at concentration 0 to D 50 at high concentration.
    const Curve truth{20000, 1.2, 30, 50, 1};
    Standards s;
    // The ±2 % alternates with k + r, so the first replicate is high on one level and low on the
    // next.
    const double spread[2] = {0.98, 1.02};
    for (int k = 0; k < 8; ++k) {
        // Eight levels from 1000 down to 1000 / 3^7, about 0.457, with two replicates each.
        const double conc = 1000 / std::pow(3.0, k);
        for (int r = 0; r < 2; ++r) {
            s.concs.append(conc);
            s.responses.append(logistic(truth, conc) * spread[(k + r) % 2]);
        }
        s.counts.append(2);
    }
    // Ascending, as the facade hands them over.
    std::reverse(s.concs.begin(), s.concs.end());
    std::reverse(s.responses.begin(), s.responses.end());
    std::unique_ptr<CurveFit> model = makeModel(type);
    model->Initialization(CF_WeightInverseYSquared, static_cast<SCTypes>(type), 2000, type == 5 ? 1e-7 : 1e-5);
    model->SetQuantitativeAnalysisParams(&m_params);
    model->CacheStandardSamplesInfo(s.responses, s.responses, s.responses, s.concs, s.counts);
    // No blend: mConc 0, ratio 1, mDEP 0.
    QCOMPARE(model->FitLogisticCurves(s.responses, s.concs, 0, 1, 0), 0);

    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    // Rebuilt in letter order from the fitted parameters, for the bisection.
    const Curve fitted{bottom, b, c, top, e};
    // From the start (bottom at the smallest response, slope 1) the fit
    // climbs to the bottom above the top (A near 20000 at concentration 0,
    // B > 0); the same falling curve with A below D would have B < 0, and
    // the inverse has to follow either.
    const double atZero = b > 0 ? bottom : top;
    const double atInfinity = b > 0 ? top : bottom;
    // The response at concentration 0 must exceed the far end, whichever parameter holds it.
    QVERIFY2(atZero > atInfinity, qPrintable(QStringLiteral("A %1 B %2 D %3").arg(bottom).arg(b).arg(top)));
    for (double f : {0.05, 0.3, 0.5, 0.7, 0.95}) {
        const double y = atInfinity + f * (atZero - atInfinity);
        double conc = 0;
        // The status is not checked; only the concentration is compared with the bisection.
        model->ConcentrationByFittedCurve(y, conc);
        QUORIN_COMPARE_NUM(conc, bisectConcentration(type, fitted, y), 1e-6, 0.0);
    }
    double conc = 0;
    // 1 % past the start gives 1e-5 and 1 % past the far end gives 1e7; both ends are positive, so
    // scaling by 1.01 and 0.99 steps outward.
    model->ConcentrationByFittedCurve(atZero * 1.01, conc);
    QCOMPARE(conc, 1e-5);
    model->ConcentrationByFittedCurve(atInfinity * 0.99, conc);
    QCOMPARE(conc, 1e7);
}

void tst_CurveModels::noiseFreeStandards_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("e");
    QTest::addColumn<double>("highest");
    QTest::newRow("4PL, bead counts") << 4 << 40.0 << 1.1 << 250.0 << 24000.0 << 1.0 << 10000.0;
    QTest::newRow("4PL, optical density") << 4 << 0.05 << 1.4 << 30.0 << 3.0 << 1.0 << 1000.0;
    QTest::newRow("5PL, E < 1") << 5 << 30.0 << 1.2 << 300.0 << 25000.0 << 0.6 << 10000.0;
    QTest::newRow("5PL, E > 1") << 5 << 100.0 << 1.5 << 1000.0 << 30000.0 << 2.0 << 20000.0;
    QTest::newRow("5PL, optical density") << 5 << 0.05 << 1.5 << 50.0 << 3.2 << 0.7 << 1000.0;
    // The simplex alone stopped with the bottom on its bound here (objective
    // 1.0 instead of 0); the extra starts leave it.
    QTest::newRow("5PL, optical density, E > 1") << 5 << 0.06 << 1.5 << 50.0 << 3.2 << 1.8 << 1000.0;
}

void tst_CurveModels::noiseFreeStandards()
{
    QFETCH(int, type);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(double, d);
    QFETCH(double, e);
    QFETCH(double, highest);
    const Curve truth{a, b, c, d, e};
    // Seven dilution levels by 3 plus a blank, three identical replicates each, highest first as
    // the facade receives them.
    const Standards s = descendingStandards(truth, highest, 3.0, 8, 3);
    std::unique_ptr<CurveFit> model = makeModel(type);
    const FitOutcome fit = fitLikeTheFacade(*model, static_cast<SCTypes>(type), s, &m_params);
    QCOMPARE(fit.status, 0);
    // Noise-free data must fit almost exactly.
    QVERIFY2(fit.rSquared > 0.9999, qPrintable(QString::number(fit.rSquared, 'g', 10)));
    QCOMPARE(fit.backCalc.size(), fit.sortedConcs.size());
    for (int i = 3; i < fit.backCalc.size(); ++i) // the first level is the blank
        QUORIN_COMPARE_NUM(fit.backCalc[i], fit.sortedConcs[i], 0.005, 0.0);
}

void tst_CurveModels::referenceFits_data()
{
    QTest::addColumn<QJsonObject>("fit");
    const QJsonArray fits = loadReferenceFits();
    // A fixture with fewer than four fits fails here, before any row runs.
    QVERIFY(fits.size() >= 4);
    // Rows are named after the fixture's name field, so a failure names the fit.
    for (const QJsonValue &f : fits)
        QTest::newRow(qPrintable(f.toObject().value(QStringLiteral("name")).toString())) << f.toObject();
}

// Standards fitted by SciPy (least_squares, many starts) on the same weighted
// objective: the library's fit must reach the same optimum.
void tst_CurveModels::referenceFits()
{
    QFETCH(QJsonObject, fit);
    const int type = fit.value(QStringLiteral("type")).toInt();
    const QList<double> concs = toDoubles(fit.value(QStringLiteral("concs")));
    const QList<double> responses = toDoubles(fit.value(QStringLiteral("responses")));
    const QList<unsigned char> counts = toCounts(fit.value(QStringLiteral("counts")));
    // SciPy's back-calculated concentration for every standard, in the fixture's sample order.
    const QList<double> reference = toDoubles(fit.value(QStringLiteral("backCalculated")));
    const double scipyMinimum = fit.value(QStringLiteral("objective")).toDouble();
    const Curve scipyCurve{fit.value(QStringLiteral("A")).toDouble(), fit.value(QStringLiteral("B")).toDouble(),
                           fit.value(QStringLiteral("C")).toDouble(), fit.value(QStringLiteral("D")).toDouble(),
                           fit.value(QStringLiteral("E")).toDouble()};

    Probe4PL four;
    Probe5PL five;
    // Points at one of the two probes, which are kept as probes so fitMinimum can be read after
    // the fit.
    CurveFit *model = type == 5 ? static_cast<CurveFit *>(&five) : static_cast<CurveFit *>(&four);
    model->Initialization(CF_WeightInverseYSquared, static_cast<SCTypes>(type), 2000, type == 5 ? 1e-7 : 1e-5);
    model->SetQuantitativeAnalysisParams(&m_params);
    model->CacheStandardSamplesInfo(responses, responses, responses, concs, counts);
    // mConc 0, ratio 1, mDEP 0: no blend.
    QCOMPARE(model->FitLogisticCurves(responses, concs, 0, 1, 0), 0);

    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    const double ours = type == 5 ? five.fitMinimum() : four.fitMinimum();
    // The library may end lower than SciPy, but not higher by more than a relative 1e-4.
    QVERIFY2(ours <= scipyMinimum * (1 + 1e-4),
             qPrintable(QStringLiteral("library %1, SciPy %2, A=%3 B=%4 C=%5 D=%6 E=%7")
                            .arg(ours, 0, 'g', 10)
                            .arg(scipyMinimum, 0, 'g', 10)
                            .arg(bottom)
                            .arg(b)
                            .arg(c)
                            .arg(top)
                            .arg(e)));

    // Back-calculated standards agree where the curve resolves concentrations.
    // The blank (at 0.001) lies below the standards' range, and within 2 % of
    // an asymptote the inverse magnifies parameter differences far below the
    // objective's tolerance (a response 0.4 % under the top moves by 1.4 %).
    int compared = 0;
    // Starts after the blank's replicates, which the fixture lists first.
    for (int i = counts.first(); i < responses.size(); ++i) {
        const double y = responses[i];
        // Fraction of SciPy's curve height; responses within 2 % of either asymptote are left out.
        const double position = (y - scipyCurve.a) / (scipyCurve.d - scipyCurve.a);
        if (position < 0.02 || position > 0.98)
            continue;
        double conc = 0;
        model->ConcentrationByFittedCurve(y, conc);
        QUORIN_COMPARE_NUM(conc, reference[i], 0.01, 0.0);
        ++compared;
    }
    // At least a third of the standards must be compared, so the filter cannot skip every point.
    QVERIFY2(compared >= responses.size() / 3, qPrintable(QString::number(compared)));
}

void tst_CurveModels::fitRejectsInconsistentInput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("counts");
    // The same four inconsistencies for both models: counts summing to 3 or 6 against 4 responses,
    // 3 concentrations against 4 responses, and no data at all.
    for (int type : {4, 5}) {
        const QByteArray t = type == 4 ? "4PL: " : "5PL: ";
        QTest::newRow(t + "counts short of the responses") << type << QList<double>{1, 2, 3, 4}
                                                           << QList<double>{1, 2, 3, 4} << QList<unsigned char>{1, 1, 1};
        QTest::newRow(t + "counts beyond the responses") << type << QList<double>{1, 2, 3, 4}
                                                         << QList<double>{1, 2, 3, 4}
                                                         << QList<unsigned char>{2, 2, 2};
        QTest::newRow(t + "fewer concentrations") << type << QList<double>{1, 2, 3, 4} << QList<double>{1, 2, 3}
                                                  << QList<unsigned char>{1, 1, 1, 1};
        QTest::newRow(t + "no responses") << type << QList<double>{} << QList<double>{} << QList<unsigned char>{};
    }
}

void tst_CurveModels::fitRejectsInconsistentInput()
{
    QFETCH(int, type);
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, counts);
    std::unique_ptr<CurveFit> model = makeModel(type);
    model->Initialization(CF_WeightInverseYSquared, static_cast<SCTypes>(type), 2000, 1e-5);
    // The inconsistent counts are cached first, and the fit must reject them.
    model->CacheStandardSamplesInfo(responses, responses, responses, concs, counts);
    QCOMPARE(model->FitLogisticCurves(responses, concs, 0, 1, 0), -1);
}

// Counts heap allocations while objectives run on fitted data: the 4PL and 5PL after a full facade
// fit, then every other simplex type after a fit of its own.
void tst_CurveModels::objectivesAllocateNothing()
{
    const Curve truth{30, 1.2, 300, 25000, 0.6};
    const Standards s = descendingStandards(truth, 10000, 3, 8, 3);
    // Plain logistic layouts: offset, D, C, B and, for 5PL only, E.
    double p4[4] = {1.0, 24000, 280, 1.1};
    double p5[5] = {1.0, 24000, 280, 1.1, 0.7};
    double sum = 0;

    // Copies share the class-wide lists while the objectives run, so a write
    // access there would allocate.
    CurveFitUni4PL four;
    QCOMPARE(fitLikeTheFacade(four, SC_Uni4PL, s, &m_params).status, 0);
    // Holds the copies during the counted loops, and is reassigned for each later model so the
    // lists that model's objective reads are the shared ones.
    QList<QList<double>> shared{CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitUni4PL::g_yWeights};
    TestSupport::startCountingAllocations();
    // Over a thousand evaluations a single allocation per call cannot be missed; the count must be
    // exactly 0.
    for (int i = 0; i < 1000; ++i)
        sum += CurveFitUni4PL::nm_lc4p_func(p4);
    QCOMPARE(TestSupport::stopCountingAllocations(), 0L);

    CurveFitUni5PL five;
    QCOMPARE(fitLikeTheFacade(five, SC_Uni5PL, s, &m_params).status, 0);
    shared = {CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitUni5PL::g_yWeights};
    TestSupport::startCountingAllocations();
    for (int i = 0; i < 1000; ++i)
        sum += CurveFitUni5PL::nm_lc5p_func(p5);
    QCOMPARE(TestSupport::stopCountingAllocations(), 0L);
    // The sum shows the evaluations produced finite values.
    QVERIFY(std::isfinite(sum));

    // The other simplex models, each after a fit of its own: the first
    // evaluation on the fit's data builds the per-point values, the next
    // thousand only read them.
    QList<double> responses;
    QList<double> concs;
    QList<unsigned char> counts;
    // Level 7 comes first at 10000 and level 0 last, as the blank at 0.001, so the lists run
    // highest first; the replicates are the curve value times 0.98, 1 and 1.02.
    for (int level = 7; level >= 0; --level) {
        const double x = level == 0 ? 0.001 : 10000 / std::pow(3.0, 7 - level);
        for (int r = 0; r < 3; ++r) {
            responses << logistic(truth, x) * (1 + 0.02 * (r - 1));
            concs << x;
        }
        counts << 3;
    }
    // Eight values cover the largest layout, the two-component 5PL; shorter layouts read only
    // their first entries.
    const double rising[8] = {1.0, 24000, 280, 1.1, 0.7, 300, 1.2, 0.8};
    // Competitive layout, with the negative slope in p[1] and the top in p[3].
    const double falling[5] = {1.0, -1.1, 280, 24000, 0.7};
    for (int type : {6, 8, 14, 15, 16, 17, 18, 19}) {
        SimplexModel m = simplexModel(type);
        m.model->Initialization(m.mode, static_cast<SCTypes>(type), 2000, 1e-5);
        m.model->SetQuantitativeAnalysisParams(&m_params);
        m.model->CacheStandardSamplesInfo(responses, responses, responses, concs, counts);
        // mConc 300 splits the two-component models' points between their two parameter groups.
        QCOMPARE(m.model->FitLogisticCurves(responses, concs, 300, 1, 0), 0);
        shared = {CurveFit::g_xConc, CurveFit::g_yDEPp, *m.weights};
        double p[8];
        // Copies five values for the competitive types and eight for the rest into one buffer.
        std::copy(type >= 16 ? falling : rising, (type >= 16 ? falling : rising) + (type >= 16 ? 5 : 8), p);
        sum = m.objective(p);
        TestSupport::startCountingAllocations();
        for (int i = 0; i < 1000; ++i)
            sum += m.objective(p);
        QCOMPARE(TestSupport::stopCountingAllocations(), 0L);
        QVERIFY2(std::isfinite(sum), qPrintable(QString::number(type)));
    }
}

namespace {
// A paraboloid with its minimum of 1 at (3, -1).
double bowl(double *p)
{
    return (p[0] - 3) * (p[0] - 3) + (p[1] + 1) * (p[1] + 1) + 1;
}
} // namespace

void tst_CurveModels::restartedSimplex()
{
    // A well-converged run: the restarts move the minimum by no more than the tolerance.
    double single[2] = {0, 0};
    // One plain simplex run from the origin, the baseline the restarted run must not exceed.
    NelderMeadSimplex once(2, single, &bowl);
    once.DoDownhillSimplex(1e-10, 2000);
    double *best = nullptr;
    double tolReached = 0;
    int iterations = 0;
    // Returns the minimum and reports the best vertex, the tolerance reached and the iteration
    // count through the references.
    const double singleMinimum = once.GetNMResults(best, tolReached, iterations);

    double p[2] = {0, 0};
    // Run writes the best point back into p.
    const RestartedSimplex::Result result = RestartedSimplex::Run(2, p, &bowl, 1e-10, 2000);
    QVERIFY(result.minimum <= singleMinimum);
    QUORIN_COMPARE_NUM(result.minimum, 1.0, 1e-9, 0.0);
    // A converged run is restarted at least once, and never more than MaxRestarts times.
    QVERIFY(result.restarts >= 1);
    QVERIFY(result.restarts <= RestartedSimplex::MaxRestarts);
    // The point itself must lie within 1e-4 of (3, -1).
    QUORIN_COMPARE_NUM(p[0], 3.0, 0.0, 1e-4);
    QUORIN_COMPARE_NUM(p[1], -1.0, 0.0, 1e-4);

    // A run stopped by the iteration limit is not restarted.
    double q[2] = {0, 0};
    // Five iterations cannot converge, so the run stops on the limit.
    const RestartedSimplex::Result limited = RestartedSimplex::Run(2, q, &bowl, 1e-10, 5);
    QCOMPARE(limited.restarts, 0);
    QCOMPARE(limited.iterations, 5);
}

namespace {

// Weighted absolute deviations of a polynomial with `terms` coefficients
// (lowest power first) from fixed points: kinked like the robust
// objectives, with an exact minimum to compare with.
struct PolynomialData {
    // Abscissae, ordinates and weights, one entry per point.
    std::vector<double> x, y, w;
    int terms = 2;
};
// Global because the objectives are plain function pointers with no context; each row resets it
// before use.
PolynomialData g_polynomial;

double polynomialAt(double const *p, double x)
{
    // Horner's scheme from the highest coefficient down: with two terms the value is p[0] + p[1]
    // x.
    double v = 0;
    for (int k = g_polynomial.terms - 1; k >= 0; --k)
        v = v * x + p[k];
    return v;
}

// Weighted signed residuals. A null r skips the loop, so the call then only reports how many
// residuals there are.
int polynomialResiduals(double const *p, double *r)
{
    const int m = int(g_polynomial.x.size());
    for (int i = 0; r && i < m; ++i)
        r[i] = (polynomialAt(p, g_polynomial.x[std::size_t(i)]) - g_polynomial.y[std::size_t(i)])
            * g_polynomial.w[std::size_t(i)];
    return m;
}

// The objective is the sum of the absolute values that polynomialResiduals writes.
double polynomialDeviations(double *p)
{
    double sum = 0;
    for (std::size_t i = 0; i < g_polynomial.x.size(); ++i)
        sum += std::fabs(polynomialAt(p, g_polynomial.x[i]) - g_polynomial.y[i]) * g_polynomial.w[i];
    return sum;
}

// The exact minimum: a minimum of weighted absolute deviations of a linear
// model passes through as many points as it has coefficients, so the
// lowest sum over the polynomials through every such choice of points
// (Lagrange's form) is it.
double exactPolynomialMinimum()
{
    // Goes depth-first over every set of distinct point indices, as many as there are
    // coefficients, in increasing order: C(12, 2) = 66 lines, C(14, 3) = 364 parabolas, C(14, 4) =
    // 1001 cubics.
    const std::vector<double> &x = g_polynomial.x;
    const std::size_t m = x.size();
    double best = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> pick(std::size_t(g_polynomial.terms));
    // A std::function, so that the lambda can call itself.
    const std::function<void(std::size_t, std::size_t)> choose = [&](std::size_t depth, std::size_t from) {
        if (depth == pick.size()) {
            double sum = 0;
            for (std::size_t i = 0; i < m; ++i) {
                double value = 0;
                for (std::size_t a = 0; a < pick.size(); ++a) {
                    double basis = g_polynomial.y[pick[a]];
                    // The Lagrange basis of point pick[a] is the product, over the other chosen
                    // points, of (x - x_b) / (x_a - x_b); the x values are distinct, so no
                    // denominator is 0.
                    for (std::size_t b = 0; b < pick.size(); ++b) {
                        if (b != a)
                            basis *= (x[i] - x[pick[b]]) / (x[pick[a]] - x[pick[b]]);
                    }
                    value += basis;
                }
                sum += std::fabs(value - g_polynomial.y[i]) * g_polynomial.w[i];
            }
            best = std::min(best, sum);
            return;
        }
        for (std::size_t k = from; k < m; ++k) {
            pick[depth] = k;
            // Starting the next depth at k + 1 keeps the indices increasing, so each set is tried
            // exactly once.
            choose(depth + 1, k + 1);
        }
    };
    choose(0, 0);
    return best;
}

} // namespace

// The extra starts for sums of absolute deviations (the rounded-kink
// descent and the Gauss-Newton steps) end on the exact minimum, where the
// simplex alone may stall on a kink.
void tst_CurveModels::absoluteDeviationsReachExactMinimum_data()
{
    QTest::addColumn<int>("terms");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<bool>("weighted"); // weights 1 / y, as the robust fits weigh

    // A rising line with outliers at index 7 (30) and index 11 (1).
    const QList<double> line = {2.1, 2.9, 4.2, 5.1, 5.8, 7.3, 7.9, 30.0, 10.2, 10.8, 12.3, 1.0};
    const QList<double> bend = {1.0, 1.6, 2.9, 4.4, 7.1, 9.8, 14.2, 18.1, 23.9, 29.7, 37.2, 44.0, 52.9, 60.1};
    QTest::newRow("line with two outliers") << 2 << line << false;
    QTest::newRow("line with two outliers, weighted") << 2 << line << true;
    QTest::newRow("parabola") << 3 << bend << false;
    QTest::newRow("parabola, weighted") << 3 << bend << true;
    QTest::newRow("cubic, weighted") << 4 << bend << true;
}

void tst_CurveModels::absoluteDeviationsReachExactMinimum()
{
    QFETCH(int, terms);
    QFETCH(QList<double>, y);
    QFETCH(bool, weighted);
    // Cleared first, so points from an earlier row do not remain.
    g_polynomial = PolynomialData{};
    g_polynomial.terms = terms;
    for (qsizetype i = 0; i < y.size(); ++i) {
        g_polynomial.x.push_back(double(i));
        g_polynomial.y.push_back(y.at(i));
        // Weights are 1 / y, and every y here is positive.
        g_polynomial.w.push_back(weighted ? 1 / y.at(i) : 1.0);
    }
    const double exact = exactPolynomialMinimum();

    RestartedSimplex::Layout layout;
    layout.absoluteTerms = &polynomialResiduals;
    // Four entries cover the cubic; rows of lower degree use only the first ones.
    double p[4] = {1, 1, 1, 1};
    const RestartedSimplex::Result result =
        RestartedSimplex::RunWithExtraStarts(terms, p, &polynomialDeviations, 1e-5, 2000, layout);
    QUORIN_COMPARE_NUM(result.minimum, exact, 1e-9, 0.0);
    // The point written back must give the reported minimum.
    QUORIN_COMPARE_NUM(polynomialDeviations(p), result.minimum, 1e-12, 0.0);

    // Without the terms the fit keeps its earlier rules, and never ends lower.
    double plain[4] = {1, 1, 1, 1};
    const RestartedSimplex::Result without =
        RestartedSimplex::RunWithExtraStarts(terms, plain, &polynomialDeviations, 1e-5, 2000, RestartedSimplex::Layout{});
    QVERIFY(without.minimum >= result.minimum);
    // Printed for information only; the verdicts are the compares above.
    qInfo("simplex alone %.10g, with the terms %.10g, exact %.10g", without.minimum, result.minimum, exact);
}

// Samples on the probe curve (A 10, B 1, C 100, D 10000) with its standards
// cached at 2, 10, 50 and 200 (top standard 200, 0.9 x top = 9000); blending
// values mConc 10, mDEP 500, ratio 2.
void tst_CurveModels::sampleBackCalculation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("de");
    QTest::addColumn<double>("ep");
    QTest::addColumn<double>("expectedConc");
    QTest::addColumn<double>("blended");
    QTest::addColumn<QString>("source"); // "curve", "line" or a fixed value
    QTest::addColumn<int>("bcFlag");

    // 6803.4, the largest replicate of the top standard, at index 11.
    const double topReplicate = probeResponses().last();
    // Blend choice. A standard (with an expected concentration) at or below mConc 10 takes 2 x DE:
    // 40 gives 80 and 100 gives 200. An unknown (-1 or NaN) whose EP is at most mDEP 500 also
    // takes 2 x DE. The two-component types 6 and 8 take EP instead, and an EP above mDEP, such as
    // 5000, is used as it is.
    QTest::newRow("standard below mConc takes scaled DE") << 4 << 40.0 << 999.0 << 2.0 << 80.0 << "curve" << 0;
    QTest::newRow("standard at mConc takes scaled DE") << 4 << 100.0 << 999.0 << 10.0 << 200.0 << "curve" << 0;
    QTest::newRow("two-component standard at mConc takes EP") << 6 << 100.0 << 999.0 << 10.0 << 999.0 << "curve"
                                                              << 0;
    QTest::newRow("unknown at mDEP takes scaled DE") << 4 << 100.0 << 500.0 << -1.0 << 200.0 << "curve" << 0;
    QTest::newRow("two-component unknown at mDEP takes EP") << 8 << 100.0 << 500.0 << -1.0 << 500.0 << "curve" << 0;
    QTest::newRow("unknown with no expected value") << 4 << 100.0 << 500.0 << kNaN << 200.0 << "curve" << 0;
    QTest::newRow("unknown in the middle inverts") << 4 << 1.0 << 5000.0 << -1.0 << 5000.0 << "curve" << 0;
    // Top region. 9500 is at or above 0.9 x top (9000) and matches no top replicate, so the line
    // gives it, with flag 3. A response within 1e-4 of a top replicate is judged like the top
    // standard. For the top standard itself (expected 200), whichever of line and curve recovers
    // 200 better wins; 6670 is the curve's value at 200, so there the curve wins.
    QTest::newRow("unknown near the top without a match is extrapolated")
        << 4 << 1.0 << 9500.0 << -1.0 << 9500.0 << "line" << 3;
    QTest::newRow("unknown matching a top replicate is judged on the top standard")
        << 4 << 1.0 << topReplicate + 5e-5 << -1.0 << topReplicate + 5e-5 << "line" << 3;
    QTest::newRow("top standard closer on the line") << 4 << 1.0 << 6000.0 << 200.0 << 6000.0 << "line" << 3;
    QTest::newRow("top standard closer on the curve") << 4 << 1.0 << 6670.0 << 200.0 << 6670.0 << "curve" << 0;
    // Above the top D of 10000 the line still gives the concentration, with flag 2.
    QTest::newRow("response above the top ends with flag 2") << 4 << 1.0 << 12000.0 << -1.0 << 12000.0 << "line"
                                                             << 2;
    // DE 2.5 scaled to 5 falls below the bottom of 10, giving the fixed low end 1e-5 and flag 1.
    QTest::newRow("response below the bottom") << 4 << 2.5 << 400.0 << -1.0 << 5.0 << "1e-05" << 1;
}

void tst_CurveModels::sampleBackCalculation()
{
    QFETCH(int, type);
    QFETCH(double, de);
    QFETCH(double, ep);
    QFETCH(double, expectedConc);
    QFETCH(double, blended);
    QFETCH(QString, source);
    QFETCH(int, bcFlag);

    // The probe curve, and the same curve with bottom and top swapped and
    // the slope negated, as a fit may end: every result stays the same.
    for (bool mirrored : {false, true}) {
        Probe4PL model;
        setUpProbe(model);
        if (mirrored)
            model.setCurve({kProbeCurve.d, -kProbeCurve.b, kProbeCurve.c, kProbeCurve.a, 1});
        model.setType(static_cast<SCTypes>(type));
        QList<double> outBlended{-7}; // appended to
        QList<double> concs;
        QList<std::pair<double, double>> intervals;
        QList<FittedConcFlag> fc;
        QList<BackCalcFlag> bc;
        QCOMPARE(model.ConcentrationByFittedCurve({de}, {ep}, {expectedConc}, 0.05, outBlended, concs, intervals, fc,
                                                  bc),
                 0);
        // The -7 stays in front and one value is appended.
        QCOMPARE(outBlended.size(), 2);
        QCOMPARE(outBlended[1], blended);
        QCOMPARE(concs.size(), 1);
        QCOMPARE(bc, (QList<BackCalcFlag>{static_cast<BackCalcFlag>(bcFlag)}));

        double expected = 0;
        // source names where the expected concentration comes from: the closed-form inverse, the
        // high-end line, or a fixed number parsed from the text.
        if (source == QLatin1String("curve"))
            expected = logisticInverse(kProbeCurve, blended);
        else if (source == QLatin1String("line"))
            expected = highEndExtrapolation(blended);
        else
            expected = source.toDouble();
        QUORIN_COMPARE_NUM(concs[0], expected, 1e-9, 0.0);

        // Counting interval: the inverse at y -/+ sqrt(y).
        const double low = logisticInverse(kProbeCurve, blended - std::sqrt(blended));
        // The interval always comes from the curve's inverse, even when the concentration came
        // from the line; below the bottom both of its ends are 1e-5.
        const double high = logisticInverse(kProbeCurve, blended + std::sqrt(blended));
        QUORIN_COMPARE_NUM(intervals[0].first, low, 1e-9, 0.0);
        QUORIN_COMPARE_NUM(intervals[0].second, high, 1e-9, 0.0);
        // No lower limit of quantitation: every sample is flagged 2.
        QCOMPARE(fc, (QList<FittedConcFlag>{FCF_BelowLLOQ}));
    }
}

void tst_CurveModels::concentrationFlags_data()
{
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("lloq");
    QTest::addColumn<double>("response");
    QTest::addColumn<int>("flag");

    // Concentrations 3, 7 and 50 map to responses of about 300.97, 663.55 and 3340.
    const double at3 = logistic(kProbeCurve, 3);
    const double at7 = logistic(kProbeCurve, 7);
    const double at50 = logistic(kProbeCurve, 50);
    // Flags: 1 below the LOD of 5, 2 below the LLOQ of 10, 0 in range. An LLOQ of -1 flags
    // everything 2, an LLOQ of 0 passes even concentration 3, and with no LOD a concentration
    // under the LLOQ is only a 2.
    QTest::newRow("below the LOD and the LLOQ") << 5.0 << 10.0 << at3 << 1;
    QTest::newRow("below the LLOQ") << 5.0 << 10.0 << at7 << 2;
    QTest::newRow("in range") << 5.0 << 10.0 << at50 << 0;
    QTest::newRow("no LLOQ") << -1.0 << -1.0 << at50 << 2;
    QTest::newRow("LLOQ 0 skips the test") << -1.0 << 0.0 << at3 << 0;
    QTest::newRow("no LOD, below the LLOQ") << -1.0 << 10.0 << at3 << 2;
    // The top D inverts to exactly the fixed end 1e7, with flag 0. 9999.99 inverts to about 1e8,
    // which this path reports unclamped, with flag 3.
    QTest::newRow("exactly 1e7") << 5.0 << 10.0 << kProbeCurve.d << 0;
    QTest::newRow("above 1e7") << 5.0 << 10.0 << 9999.99 << 3;
}

// Through the straight-line path (the probe taking type 2): no blending,
// intervals (0, 0), back-calculation flag 0.
void tst_CurveModels::concentrationFlags()
{
    QFETCH(double, lod);
    QFETCH(double, lloq);
    QFETCH(double, response);
    QFETCH(int, flag);
    Probe4PL model;
    setUpProbe(model);
    model.setType(SC_Linear);
    model.setLimits(lod, lloq);
    QList<double> blended, concs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // EP 1e6 and the expected -1 play no part on this path.
    QCOMPARE(model.ConcentrationByFittedCurve({response}, {1e6}, {-1}, 0.05, blended, concs, intervals, fc, bc), 0);
    QCOMPARE(blended, QList<double>{response});
    QCOMPARE(fc, (QList<FittedConcFlag>{static_cast<FittedConcFlag>(flag)}));
    QCOMPARE(bc, (QList<BackCalcFlag>{BCF_CurveInverse}));
    QCOMPARE(intervals, (QList<std::pair<double, double>>{{0.0, 0.0}}));
    QUORIN_COMPARE_NUM(concs[0], logisticInverse(kProbeCurve, response), 1e-9, 0.0);
}

// With three cached levels the high-end line cannot be fitted: in the top
// region the curve's value stands, and no recoveries are computed.
void tst_CurveModels::failedExtrapolationNearTop_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("conc");
    QTest::addColumn<int>("bcFlag");
    QTest::newRow("below the top") << 9500.0 << logisticInverse(kProbeCurve, 9500) << 0;
    QTest::newRow("above the top") << 12000.0 << 1e7 << 2;
}

void tst_CurveModels::failedExtrapolationNearTop()
{
    QFETCH(double, response);
    QFETCH(double, conc);
    QFETCH(int, bcFlag);
    Probe4PL model;
    setUpProbe(model);
    // Replaces the cached standards with the three lowest levels after setUpProbe, so the top
    // standard is now 50 and the high-end line lacks the four levels it needs.
    model.cacheStandards(probeResponses().mid(0, 9), kProbeConcs.mid(0, 9), {3, 3, 3});
    QList<double> blended, concs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    LogWatch log(m_logPath);
    QCOMPARE(model.ConcentrationByFittedCurve({1}, {response}, {-1}, 0.05, blended, concs, intervals, fc, bc), 0);
    QUORIN_COMPARE_NUM(concs[0], conc, 1e-12, 0.0);
    QCOMPARE(bc, (QList<BackCalcFlag>{static_cast<BackCalcFlag>(bcFlag)}));
    // The log shows the failed line's value as the fixed end, and NaN for both recoveries.
    QCOMPARE(log.count(QStringLiteral("Info"), QStringLiteral(" topLinearExtrapConc=1e+07 ")), 1);
    QCOMPARE(log.count(QStringLiteral("Info"), QStringLiteral(" le_rr=nan sc_rr=nan bUnknownSameAsStandard=0")), 1);

    // The standards path keeps the curve's value the same way.
    QCOMPARE(model.ConcentrationByFittedCurve(probeResponses().mid(0, 9), concs), 0);
    for (int i = 6; i < 9; ++i)
        QUORIN_COMPARE_NUM(concs[i], logisticInverse(kProbeCurve, probeResponses()[i]), 1e-9, 0.0);
}

void tst_CurveModels::emptySampleList()
{
    Probe4PL model;
    setUpProbe(model);
    // Pre-filled outputs: an empty sample list must clear each of them and write nothing to the
    // log.
    QList<double> blended, concs{1, 2};
    QList<std::pair<double, double>> intervals{{1, 2}};
    QList<FittedConcFlag> fc{FCF_AboveMax};
    QList<BackCalcFlag> bc{BCF_Overflow, BCF_Overflow};
    LogWatch log(m_logPath);
    QCOMPARE(model.ConcentrationByFittedCurve({}, {}, {}, 0.05, blended, concs, intervals, fc, bc), 0);
    QVERIFY(blended.isEmpty());
    QVERIFY(concs.isEmpty());
    QVERIFY(intervals.isEmpty());
    QVERIFY(fc.isEmpty());
    QVERIFY(bc.isEmpty());
    QVERIFY(log.text().isEmpty());
}

void tst_CurveModels::sampleListsTooShort()
{
    Probe4PL model;
    setUpProbe(model);
    QList<double> blended, concs;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fc;
    QList<BackCalcFlag> bc;
    // An EP list, then an expected list, shorter than the DE list is rejected.
    QCOMPARE(model.ConcentrationByFittedCurve({1, 2}, {1}, {-1, -1}, 0.05, blended, concs, intervals, fc, bc), -1);
    QCOMPARE(model.ConcentrationByFittedCurve({1, 2}, {1, 2}, {-1}, 0.05, blended, concs, intervals, fc, bc), -1);
    // Cached counts that do not describe the cached standards.
    model.cacheStandards(probeResponses(), kProbeConcs, {3, 3, 3});
    // Counts summing to 9 against twelve cached standards fail even with consistent sample lists.
    QCOMPARE(model.ConcentrationByFittedCurve({1, 2}, {1, 2}, {-1, -1}, 0.05, blended, concs, intervals, fc, bc), -1);
    QVERIFY(blended.isEmpty());
    QVERIFY(concs.isEmpty());
}

void tst_CurveModels::standardsBackCalculation_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::newRow("bottom below top") << false;
    // The same curve with bottom and top swapped and the slope negated, as a
    // fit may end: the blend's range and every concentration stay the same.
    QTest::newRow("bottom above top, negative slope") << true;
}

void tst_CurveModels::standardsBackCalculation()
{
    QFETCH(bool, mirrored);
    Probe4PL model;
    setUpProbe(model);
    if (mirrored)
        model.setCurve({kProbeCurve.d, -kProbeCurve.b, kProbeCurve.c, kProbeCurve.a, 1});
    const QList<double> responses = probeResponses();
    // Pre-filled with one value; the result must have one entry per response, so the old value is
    // replaced, not kept.
    QList<double> concs{99};
    LogWatch log(m_logPath);
    QCOMPARE(model.ConcentrationByFittedCurve(responses, concs), 0);
    QCOMPARE(concs.size(), responses.size());
    // Below the top standard the curve inverts; the top standard (reference
    // 200) takes whichever of curve and line recovers 200 better.
    for (int i = 0; i < 9; ++i)
        QUORIN_COMPARE_NUM(concs[i], logisticInverse(kProbeCurve, responses[i]), 1e-9, 0.0);
    for (int i = 9; i < 12; ++i) {
        const double curve = logisticInverse(kProbeCurve, responses[i]);
        const double line = highEndExtrapolation(responses[i]);
        // conc / 2 is the recovery in percent against 200, so each side is its distance from 100
        // %; a tie goes to the line.
        const double expected = std::fabs(curve / 2 - 100) < std::fabs(line / 2 - 100) ? curve : line;
        QUORIN_COMPARE_NUM(concs[i], expected, 1e-9, 0.0);
    }
    // One comparison line per top replicate.
    QCOMPARE(log.count(QStringLiteral("Info"),
                       QStringLiteral("CurveFit::ConcentrationByFittedCurve(Internal) LE VS SC for ci=200 ")),
             3);
}

void tst_CurveModels::standardsBackCalculationRejectsMismatch()
{
    Probe4PL model;
    setUpProbe(model);
    QList<double> concs;
    // One response per cached standard is required.
    QCOMPARE(model.ConcentrationByFittedCurve(probeResponses().mid(0, 5), concs), -1);
    // Counts summing to 11 against twelve standards.
    model.cacheStandards(probeResponses(), kProbeConcs, {3, 3, 3, 2});
    QCOMPARE(model.ConcentrationByFittedCurve(probeResponses(), concs), -1);
    QVERIFY(concs.isEmpty());
}

void tst_CurveModels::topReplicateMatch_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<int>("sampleIndex");
    QTest::addColumn<bool>("match");
    const QList<double> r = probeResponses();
    // The index picks the level whose replicates are compared: 11 is in the top level (indices 9
    // to 11), 5 is in level 1 (3 to 5), and 12 lies past the cached samples. A match must be
    // within 1e-4: 9e-5 matches, 1.5e-4 does not.
    QTest::newRow("within 1e-4 of a top replicate") << r[10] + 9e-5 << 11 << true;
    QTest::newRow("1e-4 away") << r[10] + 1.5e-4 << 11 << false;
    QTest::newRow("another level's replicate") << r[4] << 11 << false;
    QTest::newRow("index inside level 1") << r[4] << 5 << true;
    QTest::newRow("beyond the cached levels") << r[10] << 12 << false;
}

void tst_CurveModels::topReplicateMatch()
{
    QFETCH(double, response);
    QFETCH(int, sampleIndex);
    QFETCH(bool, match);
    Probe4PL model;
    setUpProbe(model);
    QCOMPARE(model.CheckWellResponseStdReplicates(response, sampleIndex), match);
}

// Cached standards of one replicate per level unless the row says otherwise.
void tst_CurveModels::extrapolationEnds_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<bool>("highEnd");
    QTest::addColumn<double>("response");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("conc");
    QTest::addColumn<QString>("logLevel");
    QTest::addColumn<QString>("logText");

    // Four levels of three: the low end uses levels 0-2, the high end 1-3.
    const QList<double> r{1, 2, 3, 10, 11, 12, 30, 31, 32, 70, 71, 72};
    const QList<double> c{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const QList<unsigned char> c4x3{3, 3, 3, 3};
    // Both lines run through level means: 2, 11 and 31 at 1 to 3 for the low end, and 11, 31 and
    // 71 at 2 to 4 for the high end.
    const Line low = leastSquaresLine({1, 2, 3}, {2, 11, 31});
    const Line high = leastSquaresLine({4, 3, 2}, {71, 31, 11});
    // The low end divides by the bare slope, the high end by slope + 1e-7.
    QTest::newRow("low end, levels 0 to 2") << r << c << c4x3 << false << 20.0 << 0
                                            << (20 - low.intercept) / low.slope << "Info"
                                            << "ConcentrationByUnderflowMeasurement extrop: ";
    QTest::newRow("high end, levels 1 to 3") << r << c << c4x3 << true << 90.0 << 0
                                             << (90 - high.intercept) / (high.slope + 1e-7) << "Info"
                                             << "ConcentrationByOverflowMeasurement extrop: ";
    // Three equal level means make a flat low-end line, which gives 1e-5.
    QTest::newRow("flat low end") << QList<double>{5, 5, 5, 9} << QList<double>{1, 2, 3, 4}
                                  << QList<unsigned char>{1, 1, 1, 1} << false << 20.0 << 0 << 1e-5 << "Info"
                                  << "ConcentrationByUnderflowMeasurement extrop: 1e-05";
    // -100 solves to a negative concentration on the rising low line, which is out of range.
    QTest::newRow("low end below its range") << r << c << c4x3 << false << -100.0 << 0 << 1e-5 << "Warning"
                                             << "ConcentrationByUnderflowMeasurement under min or over max: ";
    // Means of 50, 40 and 30 on levels 1 to 3 make a falling line, on which 200 solves below 0.
    QTest::newRow("falling high end under min") << QList<double>{9, 50, 40, 30} << QList<double>{1, 2, 3, 4}
                                                << QList<unsigned char>{1, 1, 1, 1} << true << 200.0 << 0 << 1e-5
                                                << "Warning" << "ConcentrationByOverflowMeasurement under min: ";
    QTest::newRow("high end over max") << r << c << c4x3 << true << 1e12 << 0 << 1e7 << "Warning"
                                       << "ConcentrationByOverflowMeasurement over max: ";

    // Lines whose value is exactly 1e7: x (-1, 0, 1) with responses
    // (-a, 0, a), a = (2 + 1e-7) / 2, give slope 1 and intercept 0; a flat
    // high end divides by 1e-7.
    const double a = (2.0 + 1e-7) / 2.0;
    // The two ends treat exactly 1e7 differently: the low end calls it out of range and returns
    // 1e-5 with a warning, while the high end keeps it as an ordinary result.
    QTest::newRow("low end at exactly 1e7") << QList<double>{-a, 0, a, 50} << QList<double>{-1, 0, 1, 2}
                                            << QList<unsigned char>{1, 1, 1, 1} << false << 1e7 << 0 << 1e-5
                                            << "Warning" << "under min or over max: 1e+07 ";
    QTest::newRow("high end at exactly 1e7") << QList<double>{1, 5, 5, 5} << QList<double>{0, 1, 2, 3}
                                             << QList<unsigned char>{1, 1, 1, 1} << true << 6.0 << 0
                                             << 1e7 << "Info" << "ConcentrationByOverflowMeasurement extrop: 1e+07 ";

    // Three levels are fewer than the four both ends require, so the call returns status -1 and
    // the end's fixed value.
    QTest::newRow("three levels: low end") << r.mid(0, 9) << c.mid(0, 9) << QList<unsigned char>{3, 3, 3} << false
                                           << 20.0 << -1 << 1e-5 << "Info"
                                           << "CurveFit::ConcentrationByUnderflowMeasurement not enough points: 3 "
                                              "less than required 4";
    QTest::newRow("three levels: high end") << r.mid(0, 9) << c.mid(0, 9) << QList<unsigned char>{3, 3, 3} << true
                                            << 20.0 << -1 << 1e7 << "Info"
                                            << "CurveFit::ConcentrationByOverflowMeasurement not enough points: 3 "
                                               "less than required 4";
    // An empty top level leaves a NaN mean, reported as over max with status -1.
    QTest::newRow("empty top level fails the high end")
        << r.mid(0, 9) << c.mid(0, 9) << QList<unsigned char>{3, 3, 3, 0} << true << 20.0 << -1 << 1e7 << "Warning"
        << "ConcentrationByOverflowMeasurement over max: nan";
    QTest::newRow("empty level flattens the low end")
        << r.mid(0, 9) << c.mid(0, 9) << QList<unsigned char>{3, 0, 3, 3} << false << 20.0 << 0 << 1e-5 << "Info"
        << "ConcentrationByUnderflowMeasurement extrop: 1e-05";
}

void tst_CurveModels::extrapolationEnds()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(bool, highEnd);
    QFETCH(double, response);
    QFETCH(int, status);
    QFETCH(double, conc);
    QFETCH(QString, logLevel);
    QFETCH(QString, logText);

    Probe4PL model;
    model.setCurve(kProbeCurve);
    // Only the curve and the cache matter here; no blend or limits are set.
    model.cacheStandards(responses, concs, counts);
    LogWatch log(m_logPath);
    double out = 0;
    const int result = highEnd ? model.ConcentrationByOverflowMeasurement(response, out)
                               : model.ConcentrationByUnderflowMeasurement(response, out);
    QCOMPARE(result, status);
    QUORIN_COMPARE_NUM(out, conc, 1e-12, 0.0);
    // Each row's message must be logged exactly once at its level.
    QCOMPARE(log.count(logLevel, logText), 1);
}

void tst_CurveModels::rSquaredAndStdError_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("standards");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("stdError");
    const double m = 0.36; // the fit's minimum objective
    // The standard error is sqrt(m / (n - p)) with p = 5 or 4 parameters, consistent with a floor
    // of 1 on the divisor: five 5PL standards and no standards both give sqrt(m).
    QTest::newRow("5PL, six standards: sqrt(m / 1)") << 5 << 6 << 0.0 << std::sqrt(m / 1);
    QTest::newRow("5PL, five standards: sqrt(m)") << 5 << 5 << 0.0 << std::sqrt(m);
    QTest::newRow("4PL, six standards: sqrt(m / 2)") << 4 << 6 << 0.0 << std::sqrt(m / 2);
    QTest::newRow("4PL, eight noisy standards") << 4 << 8 << 0.1 << std::sqrt(m / 4);
    QTest::newRow("no standards") << 4 << 0 << 0.0 << std::sqrt(m);
}

void tst_CurveModels::rSquaredAndStdError()
{
    QFETCH(int, type);
    QFETCH(int, standards);
    QFETCH(double, noise);
    QFETCH(double, stdError);
    Probe5PL model;
    model.setCurve(kProbeCurve);
    // The probe is a 5PL class in every row; the type alone decides whether 4 or 5 parameters are
    // subtracted.
    model.setType(static_cast<SCTypes>(type));
    model.setFitMinimum(0.36);
    model.SetQuantitativeAnalysisParams(&m_params);
    QList<double> responses, concs;
    QList<unsigned char> counts;
    for (int i = 0; i < standards; ++i) {
        concs.append(std::pow(3.0, i));
        // Odd indices sit high and even ones low, by the row's noise fraction.
        responses.append(logistic(kProbeCurve, concs.last()) * (1 + (i % 2 ? noise : -noise)));
        counts.append(1);
    }
    double expectedR2 = 1;
    if (standards > 0) {
        const double m = mean(responses);
        double ssTot = 0, ssRes = 0;
        for (int i = 0; i < standards; ++i) {
            ssTot += (responses[i] - m) * (responses[i] - m);
            const double r = responses[i] - logistic(kProbeCurve, concs[i]);
            ssRes += r * r;
        }
        // R squared with 1e-10 in the denominator; with no standards the expected value stays 1.
        expectedR2 = 1 - ssRes / (1e-10 + ssTot);
    }
    double r2 = -5, lloq = -5;
    QList<double> cv, rec;
    // The nominal concentrations are passed again as the back-calculated ones, so recoveries do
    // not enter into the checks.
    QCOMPARE(model.CalculateStdGoF(responses, concs, concs, counts, true, -1, r2, lloq, cv, rec), 0);
    QUORIN_COMPARE_NUM(r2, expectedR2, 1e-12, 1e-12);
    QCOMPARE(model.rSquared(), r2);
    QUORIN_COMPARE_NUM(model.stdError(), stdError, 1e-12, 0.0);
    // Without noise the data lie on the curve, so R squared is exactly 1.
    if (noise == 0)
        QCOMPARE(r2, 1.0);
}

// Level statistics from back-calculated concentrations and the LLoQ search.
// Each level is described by its back-calculated values; nominal levels are
// 1, 2, 4, 8, ... (recovery limits 80-120 %, CV limit 20 %).
void tst_CurveModels::lloqSearch_data()
{
    QTest::addColumn<QList<QList<double>>>("levels");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<double>("firstNonblank");
    QTest::addColumn<double>("lloq");
    QTest::addColumn<QList<double>>("cvs");

    // Back-calculated replicates per level; the good levels recover 100 % with a CV of 0.
    const QList<double> good1{1, 1, 1}, good2{2, 2, 2}, good4{4, 4, 4}, good8{8, 8, 8};
    const QList<double> bad2{3, 3, 3};         // recovery 150 %
    const QList<double> noisy4{2, 4, 6};       // CV 50 %
    const QList<double> single8{8};            // one replicate: CV 0
    const double cvNoisy = 50;
    // Top-down walks down from the highest level while levels pass, so the LLOQ is 1; with
    // firstNonblank 2 it stops at 2. A failing top level or an empty level gives -1, and the empty
    // level's CV is NaN.
    QTest::newRow("top-down, all pass, no blank") << QList<QList<double>>{good1, good2, good4, good8} << true << -1.0
                                                  << 1.0 << QList<double>{0, 0, 0, 0};
    QTest::newRow("top-down, first level is a blank") << QList<QList<double>>{good1, good2, good4, good8} << true
                                                      << 2.0 << 2.0 << QList<double>{0, 0, 0, 0};
    QTest::newRow("top-down stops above a failing level") << QList<QList<double>>{good1, bad2, good4, good8} << true
                                                          << -1.0 << 4.0 << QList<double>{0, 0, 0, 0};
    // {2, 4, 14} has mean 20/3 and a CV of about 96 %, failing the 20 % limit.
    QTest::newRow("top-down, top level fails") << QList<QList<double>>{good1, good2, good4, noisy4.mid(0, 2) + QList<double>{14}}
                                               << true << -1.0 << -1.0
                                               << QList<double>{0, 0, 0, sampleSd({2, 4, 14}) * 100 / (20.0 / 3)};
    QTest::newRow("top-down, a level without samples ends the search")
        << QList<QList<double>>{good1, {}, good4, good8} << true << -1.0 << -1.0 << QList<double>{0, kNaN, 0, 0};
    QTest::newRow("top-down, a single replicate has CV 0") << QList<QList<double>>{good1, good2, good4, single8}
                                                           << true << -1.0 << 1.0 << QList<double>{0, 0, 0, 0};
    // Bottom-up starts at level 1 and takes the first passing level. That gives 2 here, although
    // level 4 above it fails; with levels 1 and 2 failing it gives 8. An empty level is passed
    // over, and a single level leaves nothing to search, giving -1.
    QTest::newRow("bottom-up skips level 0 and failing levels")
        << QList<QList<double>>{good1, good2, noisy4, good8} << false << -1.0 << 2.0
        << QList<double>{0, 0, cvNoisy, 0};
    QTest::newRow("bottom-up takes the lowest passing") << QList<QList<double>>{good1, bad2, noisy4, good8} << false
                                                        << -1.0 << 8.0 << QList<double>{0, 0, cvNoisy, 0};
    // The empty level's start is the next level's first sample.
    QTest::newRow("bottom-up: no samples is no failure") << QList<QList<double>>{good1, {}, good4, good8} << false
                                                         << -1.0 << 4.0 << QList<double>{0, kNaN, 0, 0};
    QTest::newRow("bottom-up, one level") << QList<QList<double>>{good1} << false << -1.0 << -1.0
                                          << QList<double>{0};
}

void tst_CurveModels::lloqSearch()
{
    QFETCH(QList<QList<double>>, levels);
    QFETCH(bool, topDown);
    QFETCH(double, firstNonblank);
    QFETCH(double, lloq);
    QFETCH(QList<double>, cvs);

    QList<double> concs, back;
    QList<unsigned char> counts;
    for (int k = 0; k < levels.size(); ++k) {
        for (double v : levels[k]) {
            back.append(v);
            // Level k's nominal concentration is 2^k.
            concs.append(std::pow(2.0, k));
        }
        counts.append(static_cast<unsigned char>(levels[k].size()));
    }
    Probe4PL model;
    model.setCurve(kProbeCurve);
    model.SetQuantitativeAnalysisParams(&m_params);
    double r2 = 0, found = -5;
    QList<double> cv{-3}, rec; // appended to
    // The nominal concentrations are also passed as the responses; only the back-calculated values
    // drive CV and recovery.
    QCOMPARE(model.CalculateStdGoF(concs, concs, back, counts, topDown, firstNonblank, r2, found, cv, rec), 0);
    QCOMPARE(found, lloq);
    QCOMPARE(model.xLLOQ(), lloq);
    // The -3 stays in front and one CV per level is appended, while the recoveries start empty.
    QCOMPARE(cv.size(), cvs.size() + 1);
    QCOMPARE(rec.size(), cvs.size());
    for (int k = 0; k < cvs.size(); ++k) {
        QUORIN_COMPARE_NUM(cv[k + 1], cvs[k], 1e-12, 1e-12);
        // Recovery is the level mean over the nominal concentration plus 1e-10, or NaN for an
        // empty level.
        const double expectedRecovery = levels[k].isEmpty() ? kNaN : mean(levels[k]) * 100 / (std::pow(2.0, k) + 1e-10);
        QUORIN_COMPARE_NUM(rec[k], expectedRecovery, 1e-12, 0.0);
    }
}

void tst_CurveModels::lloqBelowLod_data()
{
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("lloq");
    QTest::addColumn<QString>("warning");
    // The bottom-up LLOQ of 2 is below LOD 3, so it moves to the first standard at or above the
    // LOD: 4, at index 2. With LOD 10 no standard qualifies, the search runs to index 4, and the
    // LLOQ stays 2. With LOD 1.5 nothing is logged.
    QTest::newRow("moves up to the first standard at the LOD")
        << 3.0 << 4.0 << "CurveFit::CalculateStdGoF with LLOQ < LOD:  pre LLOQ=2 m_xLOD=3 new LLOQ=4 at i=2";
    QTest::newRow("no standard at the LOD") << 10.0 << 2.0
                                            << "CurveFit::CalculateStdGoF with LLOQ < LOD:  pre LLOQ=2 m_xLOD=10 new "
                                               "LLOQ=2 at i=4";
    QTest::newRow("LOD below the LLOQ") << 1.5 << 2.0 << QString();
}

void tst_CurveModels::lloqBelowLod()
{
    QFETCH(double, lod);
    QFETCH(double, lloq);
    QFETCH(QString, warning);
    // One replicate per level at 1, 2, 4, 8; level 1 fails recovery, so the
    // bottom-up search gives 2.
    const QList<double> concs{1, 2, 4, 8};
    const QList<double> back{5, 2, 4, 8};
    Probe4PL model;
    model.setCurve(kProbeCurve);
    // Only the LOD is set; the LLOQ comes from the search.
    model.setLimits(lod, -1);
    model.SetQuantitativeAnalysisParams(&m_params);
    double r2 = 0, found = 0;
    QList<double> cv, rec;
    LogWatch log(m_logPath);
    QCOMPARE(model.CalculateStdGoF(concs, concs, back, {1, 1, 1, 1}, false, -1, r2, found, cv, rec), 0);
    QCOMPARE(found, lloq);
    QCOMPARE(model.xLLOQ(), lloq);
    if (warning.isEmpty())
        QCOMPARE(log.count(QStringLiteral("Warning"), QStringLiteral("LLOQ < LOD")), 0);
    else
        QCOMPARE(log.count(QStringLiteral("Warning"), warning), 1);
}

void tst_CurveModels::controlGoodnessOfFit()
{
    Probe4PL model;
    // Two controls of three replicates each, at 10 and 100.
    const QList<double> expected{10, 10, 10, 100, 100, 100};
    const QList<double> measured{9, 10, 11, 90, 100, 125};
    QList<double> cv, rec;
    QCOMPARE(model.CalculateCtrlGoF(expected, measured, {3, 3}, cv, rec), 0);
    QCOMPARE(cv.size(), 2);
    // CV is the sample SD over the group mean, in percent; the first group's mean is 10.
    QUORIN_COMPARE_NUM(cv[0], sampleSd({9, 10, 11}) * 100 / 10, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(cv[1], sampleSd({90, 100, 125}) * 100 / mean({90, 100, 125}), 1e-12, 0.0);
    QCOMPARE(rec.size(), 6);
    // Recovery is per sample: measured over expected plus 1e-10.
    for (int i = 0; i < 6; ++i)
        QUORIN_COMPARE_NUM(rec[i], measured[i] * 100 / (expected[i] + 1e-10), 1e-12, 0.0);

    cv.clear();
    rec.clear();
    // Counts 1 and 0: a single replicate has CV 0, an empty group NaN.
    QCOMPARE(model.CalculateCtrlGoF(expected, measured, {1, 0}, cv, rec), 0);
    QCOMPARE(cv[0], 0.0);
    QVERIFY(std::isnan(cv[1]));
    // Counts that describe more samples than were measured.
    QCOMPARE(model.CalculateCtrlGoF(expected, measured, {3, 4}, cv, rec), -1);
}

// A blank of four replicates under three levels of two, passed highest level
// first through the blend: the blank statistics, the per-level CV and
// recovery and the LLoQ follow the ascending counts (4, 2, 2, 2), here
// computed by hand.
void tst_CurveModels::unequalCountsStatistics()
{
    Probe4PL model;
    model.setCurve({10, 1, 100, 10000, 1});
    model.SetQuantitativeAnalysisParams(&m_params);

    const QList<double> concs{1000, 1000, 100, 100, 10, 10, 0, 0, 0, 0};
    // DE responses only, highest first; the blend sorts them ascending, with the blank replicates
    // first.
    const QList<double> des{51000, 49000, 5036, 4990, 526, 500, 10, 14, 12, 16};
    DEPsC blender;
    QList<double> sDE, sEP, blended, sConcs;
    QList<unsigned char> counts;
    double mConc = 0, mRatio = 0, mDEP = 0, firstNonblank = 0;
    // A DE-only blend, so blended equals the sorted DE responses.
    QCOMPARE(blender.BlendStdDEsOnly(des, des, concs, {2, 2, 2, 4}, sDE, sEP, blended, sConcs, counts, mConc, mRatio,
                                     mDEP, firstNonblank),
             0);
    QCOMPARE(counts, (QList<unsigned char>{4, 2, 2, 2}));
    // The smallest nonzero concentration.
    QCOMPARE(firstNonblank, 10.0);

    // Limit of detection: blank mean 13, sd sqrt(20/3); line through the
    // blank and the levels 10 and 100 (8 points).
    double lod = 0, slopeDEs = 0;
    // With the threshold off (-1), the first non-blank of 10 marks the four replicates before it
    // as the blank.
    QCOMPARE(model.CalculatePlateLoDSlope(sDE, sConcs, counts, firstNonblank, -1, lod, slopeDEs), 0);
    const double meanBlank = 13;
    const double sdBlank = std::sqrt(20.0 / 3);
    // The blank sits at 0.001 after the blend; the line spans the blank and the two lowest levels.
    const QList<double> lodX{0.001, 0.001, 0.001, 0.001, 10, 10, 100, 100};
    const Line lodLine = leastSquaresLine(lodX, sDE.mid(0, 8));
    // The LOD is where the line reaches the blank mean plus 2.5 blank SDs, with 1e-7 added to the
    // slope.
    const double expectedLod = (meanBlank + 2.5 * sdBlank - lodLine.intercept) / (1e-7 + lodLine.slope);
    QUORIN_COMPARE_NUM(lod, expectedLod, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(model.lodRespMargin(), 2.5 * sdBlank, 1e-12, 0.0);
    // DE slope over the non-blank levels: points 4 ... 9.
    const Line deLine = leastSquaresLine(sConcs.mid(4), sDE.mid(4));
    QUORIN_COMPARE_NUM(slopeDEs, deLine.slope, 1e-12, 0.0);

    // Per-level statistics over back-calculated values: the blank takes four.
    const QList<double> back{0.002, 0.0, 0.001, 0.001, 9, 11, 95, 105, 1100, 900};
    double r2 = 0, lloq = 0;
    QList<double> cv, rec;
    QCOMPARE(model.CalculateStdGoF(blended, sConcs, back, counts, true, firstNonblank, r2, lloq, cv, rec), 0);
    QCOMPARE(cv.size(), 4);
    const QList<QList<double>> groups{{0.002, 0.0, 0.001, 0.001}, {9, 11}, {95, 105}, {1100, 900}};
    const QList<double> nominal{0.001, 10, 100, 1000};
    for (int k = 0; k < 4; ++k) {
        // CV and recovery use each level's own replicates: four for the blank, two for the rest.
        QUORIN_COMPARE_NUM(cv[k], sampleSd(groups[k]) * 100 / mean(groups[k]), 1e-12, 0.0);
        QUORIN_COMPARE_NUM(rec[k], mean(groups[k]) * 100 / (nominal[k] + 1e-10), 1e-12, 0.0);
    }
    // CVs 81.6, 14.1, 7.1, 14.1 %, recoveries 100 %: top-down ends on level 1
    // (the blank, level 0, is skipped as a blank); bottom-up agrees.
    QCOMPARE(lloq, 10.0);
    cv.clear();
    rec.clear();
    // Bottom-up gives the same 10.
    QCOMPARE(model.CalculateStdGoF(blended, sConcs, back, counts, false, firstNonblank, r2, lloq, cv, rec), 0);
    QCOMPARE(lloq, 10.0);
}

// Standards of four levels unless a row says otherwise: a blank at 0.001 and
// levels 10, 100, 1000; responses in DE units.
void tst_CurveModels::plateLoD_data()
{
    QTest::addColumn<QList<double>>("responses");
    QTest::addColumn<QList<double>>("concs");
    QTest::addColumn<QList<unsigned char>>("counts");
    QTest::addColumn<double>("firstNonblank");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("lodSet");
    QTest::addColumn<bool>("slopeSet");
    QTest::addColumn<bool>("mdcSet");
    QTest::addColumn<QStringList>("warnings");

    // Blank mean 12 with SD sqrt(8); levels 10, 100 and 1000 with two replicates each.
    const QList<double> r{10, 14, 120, 130, 1100, 1200, 9000, 9100};
    const QList<double> c{0.001, 0.001, 10, 10, 100, 100, 1000, 1000};
    const QList<unsigned char> c4{2, 2, 2, 2};
    const QString blankWarning = QStringLiteral("The blank standard has nonzero concentration ");
    // With a blank, every output is set and no warning is logged. With firstNonblank -1 the LOD
    // and MDC stay unset and the blank warning is logged, but the DE slope is still computed.
    QTest::newRow("with a blank") << r << c << c4 << 10.0 << -1 << true << true << true << QStringList{};
    QTest::newRow("no blank: firstNonblank -1")
        << r << c << c4 << -1.0 << -1 << false << true << false
        << QStringList{blankWarning + QStringLiteral("0.001 and/or the blank group has 2 replicates less than "
                                                     "required 2")};
    // Level 10's mean equals the threshold of 100 and still counts among the two qualified points
    // the warning reports, which are too few for the DE slope.
    QTest::newRow("threshold equal to a level mean qualifies")
        << QList<double>{10, 14, 100, 100, 1100, 1200, 9000, 9100} << c << c4 << 10.0 << 100 << true << false
        << true
        << QStringList{QStringLiteral("CurveFit::CalculatePlateLoDSlope: not enough qualified pts=2 out of "
                                      "standards=4")};
    // A single blank replicate gives no LOD, but an MDC with an SD of 0.
    QTest::newRow("blank of one replicate")
        << r.mid(1) << c.mid(1) << QList<unsigned char>{1, 2, 2, 2} << 10.0 << -1 << false << true << true
        << QStringList{blankWarning + QStringLiteral("0.001 and/or the blank group has 1 replicates less than "
                                                     "required 2")};
    // Means of 5050, 125 and 105 on the three lowest levels make the LOD line fall, so there is no
    // LOD, and both warnings are logged.
    QTest::newRow("falling LoD line")
        << QList<double>{5000, 5100, 120, 130, 110, 100, 9000, 9100} << c << c4 << 10.0 << -1 << false << true
        << true
        << QStringList{QStringLiteral("CurveFit::CalculatePlateLoDSlope: LOD Slope is negative="), blankWarning};
    // Three levels are enough for the MDC only.
    QTest::newRow("three levels") << r.mid(0, 6) << c.mid(0, 6) << QList<unsigned char>{2, 2, 2} << 10.0 << -1
                                  << false << false << true
                                  << QStringList{QStringLiteral(
                                         "CurveFit::CalculatePlateLoDSlope: not enough standard points=3")};
}

void tst_CurveModels::plateLoD()
{
    QFETCH(QList<double>, responses);
    QFETCH(QList<double>, concs);
    QFETCH(QList<unsigned char>, counts);
    QFETCH(double, firstNonblank);
    QFETCH(int, threshold);
    QFETCH(bool, lodSet);
    QFETCH(bool, slopeSet);
    QFETCH(bool, mdcSet);
    QFETCH(QStringList, warnings);

    // A rising curve in DE units through the standards.
    const Curve curve{8, 1, 2000, 20000, 1};
    Probe4PL model;
    model.setCurve(curve);
    // Pre-set limits show that the call overwrites the LOD, with -1 when it cannot compute one.
    model.setLimits(5, 5);
    model.SetQuantitativeAnalysisParams(&m_params);
    LogWatch log(m_logPath);
    double lod = 0, slopeDEs = 0;
    QCOMPARE(model.CalculatePlateLoDSlope(responses, concs, counts, firstNonblank, threshold, lod, slopeDEs), 0);
    QCOMPARE(model.xLOD(), lod);
    QCOMPARE(lod > 0, lodSet);
    if (!lodSet)
        QCOMPARE(lod, -1.0);
    QCOMPARE(slopeDEs != -1, slopeSet);
    QCOMPARE(model.xMDC() > 0, mdcSet);
    if (!mdcSet)
        QCOMPARE(model.xMDC(), -1.0);
    const int blank = counts.first();
    const double meanBlank = mean(responses.mid(0, blank));
    // A one-replicate blank has no spread.
    const double sdBlank = blank > 1 ? sampleSd(responses.mid(0, blank)) : 0;
    if (mdcSet)
        QUORIN_COMPARE_NUM(model.xMDC(), logisticInverse(curve, meanBlank + 2.5 * sdBlank), 1e-12, 0.0);
    if (lodSet) {
        // The LOD line runs over the blank and the next two levels.
        const int lowest = counts[0] + counts[1] + counts[2];
        const Line line = leastSquaresLine(concs.mid(0, lowest), responses.mid(0, lowest));
        QUORIN_COMPARE_NUM(lod, (meanBlank + 2.5 * sdBlank - line.intercept) / (1e-7 + line.slope), 1e-12, 0.0);
    }
    if (firstNonblank < 0 && slopeSet) {
        // Without a blank the DE slope starts at the first sample.
        QUORIN_COMPARE_NUM(slopeDEs, leastSquaresLine(concs, responses).slope, 1e-12, 0.0);
    }
    for (const QString &w : warnings)
        QCOMPARE(log.count(QStringLiteral("Warning"), w), 1);
    // An empty fragment matches every warning line.
    if (warnings.isEmpty())
        QCOMPARE(log.count(QStringLiteral("Warning"), QString()), 0);
}

void tst_CurveModels::plateLoDEmptyCounts()
{
    Probe4PL model;
    model.setCurve(kProbeCurve);
    model.setLimits(5, 5);
    model.SetQuantitativeAnalysisParams(&m_params);
    LogWatch log(m_logPath);
    double lod = 0, slopeDEs = 0;
    // Empty lists succeed, with every output at -1, a zero response margin and one warning.
    QCOMPARE(model.CalculatePlateLoDSlope({}, {}, {}, 1, -1, lod, slopeDEs), 0);
    QCOMPARE(lod, -1.0);
    QCOMPARE(slopeDEs, -1.0);
    QCOMPARE(model.xLOD(), -1.0);
    QCOMPARE(model.xMDC(), -1.0);
    QCOMPARE(model.lodRespMargin(), 0.0);
    QCOMPARE(log.count(QStringLiteral("Warning"),
                       QStringLiteral("CurveFit::CalculatePlateLoDSlope: not enough standard points=0")),
             1);
    // Counts that describe more samples than the lists hold.
    QCOMPARE(model.CalculatePlateLoDSlope({1, 2}, {1, 2}, {2, 2, 2, 2}, 1, -1, lod, slopeDEs), -1);
    QCOMPARE(lod, -1.0);
}

// Four levels, a blank of two, threshold off: every level qualifies and the
// DE slope runs over levels 1 to 3 only. The six-argument form takes the four
// lowest level means with a fixed coefficient of 2.
void tst_CurveModels::plateLoDFourLevels()
{
    const QList<double> r{10, 14, 120, 130, 1100, 1200, 9000, 9100};
    // The blank is given at 0, not at 0.001.
    const QList<double> c{0, 0, 10, 10, 100, 100, 1000, 1000};
    Probe4PL model;
    model.setCurve({8, 1, 2000, 20000, 1});
    model.SetQuantitativeAnalysisParams(&m_params);
    double lod = 0, slopeDEs = 0;
    QCOMPARE(model.CalculatePlateLoDSlope(r, c, {2, 2, 2, 2}, 10, -1, lod, slopeDEs), 0);
    // The DE slope skips the blank's two samples.
    QUORIN_COMPARE_NUM(slopeDEs, leastSquaresLine(c.mid(2), r.mid(2)).slope, 1e-12, 0.0);

    double lowSlope = 0, curveSlope = -9;
    // The six-argument form returns the LOD, the low-end slope and the curve slope.
    QCOMPARE(model.CalculatePlateLoDSlope(r, c, {2, 2, 2, 2}, lod, lowSlope, curveSlope), 0);
    const Line line = leastSquaresLine({0, 10, 100, 1000}, {12, 125, 1150, 9050});
    QUORIN_COMPARE_NUM(lowSlope, line.slope, 1e-12, 0.0);
    // (blank mean 12 - intercept + 2 SDs) over slope + 1e-7.
    QUORIN_COMPARE_NUM(lod, (12 - line.intercept + 2 * sampleSd({10, 14})) / (line.slope + 1e-7), 1e-12, 0.0);
    // (D - A) B / (4 C) = 19992 / 8000.
    QUORIN_COMPARE_NUM(curveSlope, (20000 - 8) * 1.0 / (4 * 2000), 1e-12, 0.0);

    // Not a blank: no LoD, the curve slope untouched.
    curveSlope = -9;
    // The smallest concentration is 1, not a blank.
    QCOMPARE(model.CalculatePlateLoDSlope(r, {1, 1, 10, 10, 100, 100, 1000, 1000}, {2, 2, 2, 2}, lod, lowSlope,
                                          curveSlope),
             0);
    QCOMPARE(lod, -1.0);
    QCOMPARE(curveSlope, -9.0);
}

void tst_CurveModels::standardCurveSlope_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("asymmetry");
    QTest::addColumn<double>("factor");
    // Slope factor 2^(-1 - 1/E) (2^(1/E) - 1)^(1 - 1/B), with 1e-7 added to E and to B.
    const auto factor = [](double e, double b) {
        const double ep = e + 1e-7, bp = b + 1e-7;
        return std::pow(2.0, -1 - 1 / ep) * std::pow(std::pow(2.0, 1 / ep) - 1, 1 - 1 / bp);
    };
    // E = 1, the standard-formula type and a negative E keep the 4PL value; with a negative E the
    // base 2^(1/E) - 1 is negative and would be raised to a fractional power.
    QTest::newRow("4PL") << 4 << 1.0 << 1.0;
    QTest::newRow("5PL, E = 1") << 5 << 1.0 << 1.0;
    QTest::newRow("5PL, E = 0.5") << 5 << 0.5 << factor(0.5, 1.3);
    QTest::newRow("5PL, E = 2") << 5 << 2.0 << factor(2.0, 1.3);
    QTest::newRow("robust 5PL") << 10 << 2.0 << factor(2.0, 1.3);
    QTest::newRow("standard-formula 5PL keeps the 4PL value") << 15 << 2.0 << 1.0;
    QTest::newRow("negative E: no real power") << 5 << -0.5 << 1.0;
}

void tst_CurveModels::standardCurveSlope()
{
    QFETCH(int, type);
    QFETCH(double, asymmetry);
    QFETCH(double, factor);
    Probe5PL model;
    model.setCurve({20, 1.3, 400, 30000, asymmetry});
    model.setType(static_cast<SCTypes>(type));
    double slope = 0;
    QCOMPARE(model.CalculateStandardCurveSlope(slope), 0);
    // The 4PL value is (30000 - 20) x 1.3 / 1600 = 24.3575, times the row's factor.
    QUORIN_COMPARE_NUM(slope, (30000 - 20) * 1.3 / (4 * 400) * factor, 1e-12, 0.0);
}

// Runs the slots without a GUI application object; the moc include below is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(tst_CurveModels)

#include "tst_curvemodels.moc"
