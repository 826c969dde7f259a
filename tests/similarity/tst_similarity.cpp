/*
 * Checks QuantitativeAnalysis's curve-similarity assessment in two ways: its static helpers are
 * called directly (linear-range selection, the slope-difference interval, estimator variances),
 * and whole pairs of standard curves go through assessCurvesSimilarity. Test curves come from
 * synthetic power laws (powerLaw, CoverageDraws) or from JSON fixtures. makeModel caches them into
 * CurveFit models without fitting, while assessFitted fits them through the facade first. Each
 * test first calls useCoefficient to load a signed configuration holding one ParallelEquivForRP
 * value; assess then runs the comparison and collects only the log text it wrote, using takeLog's
 * running byte offset. compareWithReference checks status, decision, potency and limits against a
 * reference script's results, and sentinel records show which fields were written.
 */
#include "AlgConfig.h"
#include "AlgLogger.h"
#include "CurveFitUni4PL.h"
#include "CurveFitUni5PL.h"
#include "QuantitativeAnalysis.h"
#include "StudentT.h"
#include "SuitabilityTesting.h"
#include "Utils.h"

#include "testsupport.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// Standards as a fitted model caches them: ascending concentrations, the
// replicates of a group adjacent, one count per group.
struct Standards {
    // One response per well, in the same order as concs.
    QList<double> responses;
    QList<double> concs;
    // One replicate count per group, in group order; their sum must equal the number of wells, and
    // a count above 255 cannot be stored.
    QList<unsigned char> reps;
};

// y = scale * (shift * c)^slope on two-fold dilutions from 0.5, so the test
// curve with shift k is the reference moved by a factor k in concentration.
Standards powerLaw(int groups, int reps, double slope, double shift = 1.0, double noise = 0.0, quint32 seed = 1)
{
    // Wells are appended group by group, so the replicates of a group sit next to each other and
    // concentrations ascend.
    Standards s;
    // Deterministic noise without a random engine's platform dependence.
    quint32 state = seed;
    // Each call takes one linear congruential step; quint32 arithmetic wraps modulo 2^32, and
    // dividing by 2^32 then subtracting 0.5 gives a value in [-0.5, 0.5). With noise = 0 the drawn
    // value is multiplied by zero, so the seed has no effect.
    auto uniform = [&state]() {
        state = state * 1664525u + 1013904223u;
        return double(state) / 4294967296.0 - 0.5;
    };
    for (int g = 0; g < groups; ++g) {
        // Group g sits at 0.5 * 2^g, so groups 0 to 3 lie at 0.5, 1, 2 and 4.
        const double conc = 0.5 * std::pow(2.0, g);
        for (int r = 0; r < reps; ++r) {
            s.concs.append(conc);
            // Example: slope 0.8, shift 2 and conc 0.5 give 1000 * 1^0.8 = 1000. A noise of 0.04
            // scales each well by a factor in [0.98, 1.02).
            s.responses.append(1000.0 * std::pow(shift * conc, slope) * (1.0 + noise * uniform()));
        }
        // Every group gets the same count, so the total count is groups * reps, which is 30 for
        // powerLaw(10, 3, ...).
        s.reps.append(static_cast<unsigned char>(reps));
    }
    return s;
}

// Only SC_Uni5PL selects the 5PL class; every other type, SC_Linear included, gets a 4PL object
// that still records the requested type.
std::unique_ptr<CurveFit> makeModel(Standards const &s, SCTypes type = SC_Uni4PL)
{
    std::unique_ptr<CurveFit> model;
    if (type == SC_Uni5PL)
        model.reset(new CurveFitUni5PL);
    else
        model.reset(new CurveFitUni4PL);
    // The curve type recorded here is the one compared between reference and test, which is what
    // the "different curve types" row of refused depends on.
    model->Initialization(CF_WeightInverseYSquared, type, 100, 1e-5);
    // Only cached standards are set and no fit runs, so the comparison works directly on these
    // wells, ordered as given.
    model->CacheStandardSamplesInfo(s.responses, s.responses, s.responses, s.concs, s.reps);
    return model;
}

// A record whose every field shows whether it was written.
SuitabilityTesting sentinelRecord()
{
    // Each field is set away from its default (false, -1 or 0, as recordDefaults checks), so any
    // field the code under test overwrites can be seen.
    SuitabilityTesting r;
    r.suitable = true;
    r.parallelism = 7.0;
    r.relativePotency = 8.0;
    r.potencyLowerLimit = 9.0;
    r.potencyUpperLimit = 10.0;
    r.auxiliary1 = 11;
    r.auxiliary2 = 12;
    r.auxiliary3 = 13;
    return r;
}

// A value that is not an array gives an empty list, and an element that is not a number reads as
// 0.
QList<double> toDoubles(QJsonValue const &v)
{
    QList<double> out;
    for (QJsonValue const &e : v.toArray())
        out.append(e.toDouble());
    return out;
}

// Counts are read through toInt and narrowed to unsigned char, so a fixture count above 255 would
// wrap.
Standards standardsFromJson(QJsonObject const &o)
{
    Standards s;
    s.responses = toDoubles(o.value(QStringLiteral("responses")));
    s.concs = toDoubles(o.value(QStringLiteral("concs")));
    for (QJsonValue const &e : o.value(QStringLiteral("reps")).toArray())
        s.reps.append(static_cast<unsigned char>(e.toInt()));
    return s;
}

// The function-local static reads and parses the fixture file once per process, and later calls
// return that copy.
QJsonObject fixture()
{
    static const QJsonObject cases =
        TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/similarity/similarity_cases.json")));
    return cases;
}

// The row of one fixture section with this name (empty when there is none).
QJsonObject fixtureRow(QString const &section, QString const &name)
{
    // The first row with a matching name wins. When no row matches, an empty object is returned,
    // which compareWithReference rejects with "no reference for this row".
    for (QJsonValue const &row : fixture().value(section).toArray())
        if (row.toObject().value(QStringLiteral("name")).toString() == name)
            return row.toObject();
    return QJsonObject();
}

// Takes its argument by value and scales only concentrations: the responses stay the same, so the
// curve moves along the concentration axis and a potency ratio between two curves scaled alike
// should not change.
Standards scaled(Standards s, double factor)
{
    for (double &c : s.concs)
        c *= factor;
    return s;
}

// The coverage draws of the reference script, repeated bit for bit:
// SplitMix64, uniform doubles ((z >> 11) + 0.5) / 2^53 and Box-Muller
// normals; per draw the slope, the factor k and the CV, then the wells of the
// reference and of the test on 8 two-fold levels from 0.5 in triplicate.
class CoverageDraws
{
public:
    explicit CoverageDraws(quint64 seed) : m_state(seed) {}

    // The uniforms are drawn in a fixed order (slope, k, CV), followed by all reference normals
    // and then all test normals. Reordering any draw would stop the sequence matching the script's
    // stored results. The slope lies in [0.6, 1.2), k in about [0.223, 4.48) and the CV in [0.03,
    // 0.08).
    double pair(Standards &reference, Standards &test)
    {
        const double slope = 0.6 + 0.6 * uniform();
        const double k = std::exp(3.0 * uniform() - 1.5);
        const double cv = 0.03 + 0.05 * uniform();
        // The reference uses shift 1 and the test uses shift k, so k is the true potency that
        // coverageOfLimits checks the limits against.
        for (auto [curve, shift] : {std::pair{&reference, 1.0}, std::pair{&test, k}}) {
            *curve = Standards();
            for (int level = 0; level < 8; ++level) {
                // ldexp gives the power of two exactly, so the levels run 0.5, 1, ..., 64 without
                // rounding.
                const double c = 0.5 * std::ldexp(1.0, level);
                for (int r = 0; r < 3; ++r) {
                    // One normal per well, taken in well order; each normal uses two uniforms.
                    const double z = normal();
                    curve->concs.append(c);
                    // Computed in log space, as in the script. A form that is mathematically
                    // equal, such as 1000 * pow(k c, slope) * exp(cv z), can round differently,
                    // which would show up in the 1e-9 comparisons.
                    curve->responses.append(std::exp(std::log(1000.0) + slope * std::log(shift * c) + cv * z));
                }
                // Eight levels of three wells, so each curve has 24 wells.
                curve->reps.append(3);
            }
        }
        return k;
    }

private:
    // Unsigned 64-bit arithmetic wraps by definition, so adding and multiplying modulo 2^64 give
    // the same results on every platform.
    quint64 next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, and the added 0.5 keeps the result strictly between 0 and 1, so
    // normal() never takes the log of zero.
    double uniform() { return (double(next() >> 11) + 0.5) / 9007199254740992.0; }
    double normal()
    {
        const double u1 = uniform();
        const double u2 = uniform();
        // Only the cosine branch of Box-Muller is used; the sine value of each pair is discarded.
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }

    // The generator's whole state; it is seeded from the fixture and advanced once per uniform.
    quint64 m_state;
};

// Configuration states a test can ask for.
constexpr double kNoConfig = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Registers Standards with the meta-type system, which QTest::addColumn and QFETCH need to use it
// as a data column.
Q_DECLARE_METATYPE(Standards)

class tst_Similarity : public QObject
{
    Q_OBJECT

private:
    // Results of one comparison. The start values 99 and 42 let missingIdentifier confirm that a
    // -2 return leaves the potency unwritten.
    struct Outcome {
        int status = 99;
        double potency = 42.0;
        SuitabilityTesting record;
        QString log;
    };

    // Loads a freshly signed configuration with this coefficient (NaN: none).
    bool useCoefficient(double coefficient);
    // New log text since the last call.
    QString takeLog();
    // The models are registered under the fixed keys "ref" and "test", and the lookup uses refId
    // and testId. Ids that differ from those keys, or a null model, therefore exercise the
    // missing-curve path. By default the record starts as the sentinel.
    Outcome assess(CurveFit *reference, CurveFit *test, SuitabilityTesting initial = sentinelRecord(),
                   QString const &refId = QStringLiteral("ref"), QString const &testId = QStringLiteral("test"));
    // The same on two models made from cached standards.
    Outcome assessStandards(Standards const &reference, Standards const &test,
                            SuitabilityTesting initial = sentinelRecord());
    // Fits both standards (passed highest concentration first, as the
    // program does) through a facade and compares the fitted curves.
    bool assessFitted(Standards const &reference, Standards const &test, SCTypes type, Outcome &out);
    // The outcome against a result of the reference script: status, decision,
    // parallelism and potency to 1e-9, limits to 1e-9 where the script used
    // the library's quantile (Hill's) and to 1e-6 where it used SciPy's;
    // fields the script leaves unwritten keep the initial record's values.
    void compareWithReference(Outcome const &out, QJsonObject const &expected, SuitabilityTesting const &initial);

    // Holds the signed configurations and the log file, and is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Path of the configuration most recently loaded by useCoefficient; assessFitted uses it to
    // initialize its facade. A NaN request leaves it unchanged.
    QString m_configPath;
    // Passed to every facade initialization in assessFitted and shared across tests.
    QuantitativeAnalysisParams m_params;
    // Maps a coefficient's 17-digit text to its file, so each coefficient is written and signed
    // only once per run.
    QHash<QString, QString> m_configs;
    // Bytes of the log already returned by takeLog. Reads begin here so that earlier output is
    // skipped.
    qint64 m_logOffset = 0;

private slots:
    // QtTest runs initTestCase before all other slots and cleanupTestCase after them; each slot
    // ending in _data supplies rows to the slot of the same name.
    void initTestCase();
    void cleanupTestCase();

    void recordDefaults();
    void edqmWorkedExample();
    void selectLinearRange_data();
    void selectLinearRange();
    void windowAtLargeDifferenceNeverChosen();
    void slopeIntervalOfIdenticalSegments();
    void varianceOfExactLines();

    void shiftedPowerLaw();
    void fittedShiftedPowerLaw_data();
    void fittedShiftedPowerLaw();
    void selfComparison();
    void fittedSelfComparison();
    void equivalenceMargins_data();
    void equivalenceMargins();
    void groupCounts_data();
    void groupCounts();
    void refused_data();
    void refused();
    void missingIdentifier_data();
    void missingIdentifier();
    void notParallelKeepsLimits();
    void differentDilutionSeries();
    void summaryMessage();
    void recomputedPairs_data();
    void recomputedPairs();
    void unitInvariance_data();
    void unitInvariance();
    void parallelLinesKeepInterceptRatio_data();
    void parallelLinesKeepInterceptRatio();
    void realSeriesAgainstThemselves_data();
    void realSeriesAgainstThemselves();
    void noDoseResponse_data();
    void noDoseResponse();
    void coverageOfLimits();
    void sameResultsWithoutLog();
};

bool tst_Similarity::useCoefficient(double coefficient)
{
    // The configuration singleton is cleared first, so the next GetAlgConfig call loads a
    // configuration afresh instead of returning the previous one.
    AlgConfig::CleanAlgConfigObj();
    if (std::isnan(coefficient))
        return AlgConfig::GetAlgConfig() == nullptr;

    // Seventeen significant digits round-trip a double, so this text works both as the JSON
    // literal and as the cache key, and the exact equality check at the end holds. For example, 1
    // - 2^-24 is written out in full.
    const QString key = QString::number(coefficient, 'g', 17);
    QString path = m_configs.value(key);
    if (path.isEmpty()) {
        // Files are named by the map's size, so each new coefficient gets an unused name.
        path = m_dir.filePath(QStringLiteral("config_%1.json").arg(m_configs.size()));
        QFile file(path);
        // A write failure returns false, which fails the caller's QVERIFY.
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("{\n \"Version\": \"1.0\",\n \"LogFile\": \"similarity.log\",\n"
                                  " \"CurveFitting Parameters\": { \"CurveFittingMaxIters\": 2000,"
                                  " \"CurveFittingMaxTol\": 1e-5, \"ParallelEquivForRP\": %1 }\n}\n")
                       .arg(key)
                       .toUtf8());
        file.close();
        QString error;
        // Signing comes after the file is closed, so the signature covers the final content. On
        // failure the reason is printed as a warning.
        if (!TestSupport::signConfig(path, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_configs.insert(key, path);
    }
    // A failed load returns null, and then the function returns false.
    AlgConfig *config = AlgConfig::GetAlgConfig(path);
    m_configPath = path;
    // Equality is exact, which is possible because the literal written above round-trips the
    // coefficient.
    return config && config->ParallelEquivForRP == coefficient;
}

QString tst_Similarity::takeLog()
{
    // Reads the file named in initTestCase; if it does not exist yet, an empty string is returned
    // and the offset stays where it is.
    QFile file(m_dir.filePath(QStringLiteral("similarity.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.seek(m_logOffset);
    const QByteArray text = file.readAll();
    // Advances by the bytes read, so consecutive calls return consecutive, non-overlapping pieces
    // of the log.
    m_logOffset += text.size();
    return QString::fromUtf8(text);
}

tst_Similarity::Outcome tst_Similarity::assess(CurveFit *reference, CurveFit *test, SuitabilityTesting initial,
                                               QString const &refId, QString const &testId)
{
    QuantitativeAnalysis qa;
    if (reference)
        qa.m_curveFits.insert(QStringLiteral("ref"), reference);
    if (test)
        qa.m_curveFits.insert(QStringLiteral("test"), test);
    Outcome out;
    out.record = initial;
    // Discards log text written by earlier steps, such as loading the configuration, so out.log
    // contains only this comparison's lines.
    takeLog();
    out.status = qa.assessCurvesSimilarity(refId, testId, out.potency, out.record);
    out.log = takeLog();
    // The models belong to the caller here; the facade must not destroy them.
    qa.m_curveFits.clear();
    return out;
}

tst_Similarity::Outcome tst_Similarity::assessStandards(Standards const &reference, Standards const &test,
                                                        SuitabilityTesting initial)
{
    // The unique_ptrs outlive the call to assess, which has already removed the raw pointers from
    // the facade before these destroy the models.
    auto ref = makeModel(reference);
    auto tst = makeModel(test);
    return assess(ref.get(), tst.get(), initial);
}

bool tst_Similarity::assessFitted(Standards const &reference, Standards const &test, SCTypes type, Outcome &out)
{
    QuantitativeAnalysis qa;
    // Uses the configuration path set by the last successful useCoefficient with a number, so that
    // call must come first.
    if (!qa.initialize(m_configPath, &m_params, false))
        return false;
    // Each pair copies its Standards object; the loop fits the reference and then the test, under
    // the keys the comparison below looks up.
    for (auto const &[id, s] : {std::pair{QStringLiteral("ref"), reference}, std::pair{QStringLiteral("test"), test}}) {
        // Wells, concentrations and counts are all reversed together, which keeps each count
        // attached to its group and puts the highest concentration first.
        QList<double> responses(s.responses.crbegin(), s.responses.crend());
        QList<double> concs(s.concs.crbegin(), s.concs.crend());
        QList<unsigned char> reps(s.reps.crbegin(), s.reps.crend());
        QList<double> sortedDEs, sortedEPs, sortedConcs, blended, backCalc, cvs, recoveries;
        QList<QPointF> points;
        double rSquared = 0, lloq = 0, slope = 0, lod = 0;
        // Only the return code is checked; the sorted lists, statistics and points that the fit
        // returns are not used.
        if (qa.fitStandardCurve(id, responses, responses, concs, reps, type, 10, sortedDEs, sortedEPs, sortedConcs,
                                blended, backCalc, points, rSquared, lloq, slope, lod, cvs, recoveries)
            != 0) {
            qWarning("fit of %s failed", qPrintable(id));
            return false;
        }
    }
    // Drops the fitting log lines, so out.log holds only the similarity output.
    takeLog();
    // out.record is used as passed in. recomputedPairs passes a fresh Outcome, whose default
    // record is the same as the initial record that compareWithReference is then given.
    out.status = qa.assessCurvesSimilarity(QStringLiteral("ref"), QStringLiteral("test"), out.potency, out.record);
    out.log = takeLog();
    return true;
}

void tst_Similarity::compareWithReference(Outcome const &out, QJsonObject const &expected,
                                          SuitabilityTesting const &initial)
{
    // An empty object here means fixtureRow found no row with that name.
    QVERIFY2(!expected.isEmpty(), "no reference for this row");
    auto number = [&expected](char const *key) { return expected.value(QLatin1String(key)).toDouble(); };
    // A refused pair returns -1 with potency -1, suitable false and parallelism -1, and leaves the
    // potency and both limits as they were.
    if (expected.value(QStringLiteral("status")).toInt() != 0) {
        QCOMPARE(out.status, -1);
        QCOMPARE(out.potency, -1.0);
        QCOMPARE(out.record.suitable, false);
        QCOMPARE(out.record.parallelism, -1.0);
        QCOMPARE(out.record.relativePotency, initial.relativePotency);
        QCOMPARE(out.record.potencyLowerLimit, initial.potencyLowerLimit);
        QCOMPARE(out.record.potencyUpperLimit, initial.potencyUpperLimit);
        return;
    }
    QCOMPARE(out.status, 0);
    QCOMPARE(out.record.suitable, expected.value(QStringLiteral("suitable")).toBool());
    // The potency out-parameter always repeats the record's relative potency, in the suitable case
    // and in the unsuitable one.
    QCOMPARE(out.potency, out.record.relativePotency);
    // An unsuitable pair has parallelism 0 and relative potency -1, whatever values the script
    // computed.
    if (!out.record.suitable) {
        QCOMPARE(out.record.parallelism, 0.0);
        QCOMPARE(out.record.relativePotency, -1.0);
    } else {
        QUORIN_COMPARE_NUM(out.record.parallelism, number("parallelism"), 1e-9, 0.0);
        QUORIN_COMPARE_NUM(out.record.relativePotency, number("relativePotency"), 1e-9, 0.0);
        // The check is skipped when the log is empty (the logger is off). Otherwise the summary
        // must end with the script's degrees of freedom, such as ", df=20" followed by a newline.
        QVERIFY2(out.log.isEmpty() || out.log.contains(QStringLiteral(", df=%1\n").arg(expected.value(QStringLiteral("df")).toInt())),
                 qPrintable(out.log));
    }
    // When the script wrote no limits, both limit fields must still hold the initial record's
    // values.
    if (!expected.value(QStringLiteral("limits")).toBool()) {
        QCOMPARE(out.record.potencyLowerLimit, initial.potencyLowerLimit);
        QCOMPARE(out.record.potencyUpperLimit, initial.potencyUpperLimit);
        return;
    }
    // The result is checked against both script results: to 1e-9 against the one using the
    // library's quantile, and to 1e-6 against the one using SciPy's.
    QUORIN_COMPARE_NUM(out.record.potencyLowerLimit, number("lower"), 1e-9, 0.0);
    QUORIN_COMPARE_NUM(out.record.potencyUpperLimit, number("upper"), 1e-9, 0.0);
    QUORIN_COMPARE_NUM(out.record.potencyLowerLimit, number("lowerScipy"), 1e-6, 0.0);
    QUORIN_COMPARE_NUM(out.record.potencyUpperLimit, number("upperScipy"), 1e-6, 0.0);
}

void tst_Similarity::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Opens the logger singleton on a file inside the temporary directory; takeLog reads that same
    // file.
    QVERIFY(AlgLogger::GetAlgLogger(m_dir.filePath(QStringLiteral("similarity.log"))));
}

void tst_Similarity::cleanupTestCase()
{
    // Releases the configuration singleton that the last useCoefficient left loaded.
    AlgConfig::CleanAlgConfigObj();
}

void tst_Similarity::recordDefaults()
{
    // Default-constructed record, with no sentinel.
    const SuitabilityTesting r;
    QCOMPARE(r.suitable, false);
    QCOMPARE(r.parallelism, -1.0);
    QCOMPARE(r.relativePotency, -1.0);
    QCOMPARE(r.potencyLowerLimit, -1.0);
    QCOMPARE(r.potencyUpperLimit, -1.0);
    QCOMPARE(r.auxiliary1, qint64(0));
    QCOMPARE(r.auxiliary2, qint64(0));
    QCOMPARE(r.auxiliary3, qint32(0));
    // Checked at compile time: changing the width of these fields fails the build, not a test run.
    static_assert(sizeof(r.auxiliary1) == 8 && sizeof(r.auxiliary3) == 4, "field widths are part of the record");
}

void tst_Similarity::edqmWorkedExample()
{
    // Ph. Eur. parallel-line assay, Example 8 (hepatitis A immunoglobulin,
    // ELISA): x = ln dose, y = sqrt(response), 4 doses in 3 replicates.
    const QJsonObject edqm = fixture().value(QStringLiteral("edqm")).toObject();
    QList<double> sx = toDoubles(edqm.value(QStringLiteral("x")));
    QList<double> sy = toDoubles(edqm.value(QStringLiteral("standard")));
    QList<double> tx = sx;
    QList<double> ty = toDoubles(edqm.value(QStringLiteral("test")));
    // 4 doses × 3 replicates = 12 points per preparation, all sharing the same x values.
    QCOMPARE(sx.size(), 12);

    Utils utils;
    double aS = 0, bS = 0, aT = 0, bT = 0;
    // FitLSLine returns the intercept in its third argument and the slope in its fourth; only the
    // slopes are compared with published figures.
    utils.FitLSLine(sx, sy, aS, bS);
    utils.FitLSLine(tx, ty, aT, bT);
    QUORIN_COMPARE_NUM(bS, -0.250439, 0.0, 5e-7);
    QUORIN_COMPARE_NUM(bT, -0.249326, 0.0, 5e-7);
    // Their mean is the published common slope, and the published
    // non-parallelism sum of squares is delta^2 * Sxx / 2.
    QUORIN_COMPARE_NUM((bS + bT) / 2.0, -0.249882, 0.0, 5e-7);
    QUORIN_COMPARE_NUM(bT - bS, 0.0011126, 0.0, 5e-8);
    QUORIN_COMPARE_NUM((bT - bS) * (bT - bS) * 7.206795 / 2.0, 4.46096e-06, 2e-6, 0.0);

    // With a minimum of 4 groups and only 4 groups present, the whole series is the only window,
    // so nothing may be cut and the lists must come back unchanged.
    QList<unsigned char> sc(4, 3);
    QList<unsigned char> tc(4, 3);
    const QList<double> sx0 = sx, sy0 = sy, ty0 = ty;
    QCOMPARE(QuantitativeAnalysis::SelectLinearRange(4, sc, sx, sy, tc, tx, ty), 0);
    QCOMPARE(sc, QList<unsigned char>(4, 3));
    QCOMPARE(tc, QList<unsigned char>(4, 3));
    QCOMPARE(sx, sx0);
    QCOMPARE(sy, sy0);
    QCOMPARE(ty, ty0);

    double lower = 0, upper = 0;
    // The interval is centred on the absolute slope difference, as the next two checks require;
    // its half-width comes from the fixture.
    QCOMPARE(QuantitativeAnalysis::FindConfIntervalSlopeDiff(sx, sy, bS, tx, ty, bT, lower, upper), 0);
    QUORIN_COMPARE_NUM((lower + upper) / 2.0, 0.0011126, 0.0, 5e-8);
    QUORIN_COMPARE_NUM((lower + upper) / 2.0, std::fabs(bS - bT), 1e-12, 0.0);
    QUORIN_COMPARE_NUM((upper - lower) / 2.0, edqm.value(QStringLiteral("halfWidth")).toDouble(), 1e-12, 0.0);

    // Separate-line variances against scipy.stats.linregress.
    double varAS = 0, varBS = 0, varAT = 0, varBT = 0;
    // The four variances are checked to 1e-9 relative against the fixture's separate-line values,
    // intercept first and then slope.
    QCOMPARE(QuantitativeAnalysis::CalculateVarianceOfEstimators(sx, sy, aS, bS, tx, ty, aT, bT, varAS, varBS, varAT, varBT), 0);
    const QList<double> refS = toDoubles(edqm.value(QStringLiteral("standardVariances")));
    const QList<double> refT = toDoubles(edqm.value(QStringLiteral("testVariances")));
    QUORIN_COMPARE_NUM(varAS, refS[0], 1e-9, 0.0);
    QUORIN_COMPARE_NUM(varBS, refS[1], 1e-9, 0.0);
    QUORIN_COMPARE_NUM(varAT, refT[0], 1e-9, 0.0);
    QUORIN_COMPARE_NUM(varBT, refT[1], 1e-9, 0.0);
}

void tst_Similarity::selectLinearRange_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("refReps");
    QTest::addColumn<int>("testReps");
    QTest::addColumn<int>("minGroups");
    QTest::addColumn<QList<int>>("bentTestGroups");
    QTest::addColumn<int>("expectedFront");
    QTest::addColumn<int>("expectedEnd");

    // With fewer groups than the window, nothing can be cut.
    QTest::newRow("fewer groups than the window") << 3 << 2 << 2 << 4 << QList<int>{0} << 0 << 0;
    QTest::newRow("exactly one window") << 4 << 3 << 3 << 4 << QList<int>{0} << 0 << 0;
    // With no bent groups, every window is clean and the full series is kept.
    QTest::newRow("identical segments") << 8 << 3 << 3 << 3 << QList<int>{} << 0 << 0;
    // Every later window ties at d = 0: fewer end groups win, then fewer front groups.
    QTest::newRow("front group off the line") << 8 << 3 << 3 << 3 << QList<int>{0} << 1 << 0;
    QTest::newRow("end group off the line") << 8 << 3 << 3 << 3 << QList<int>{7} << 0 << 1;
    QTest::newRow("both ends off the line") << 8 << 3 << 3 << 3 << QList<int>{0, 7} << 1 << 1;
    // With a four-group window, the first clean window is the one that drops both bent end groups.
    QTest::newRow("two end groups off the line") << 8 << 2 << 2 << 4 << QList<int>{6, 7} << 0 << 2;
    // The damped slopes of 3 and 2 replicates differ by about 1e-8 in every
    // clean window, so only {2, 3, 4} is left clean: each other window holds
    // a bent group away from its middle.
    QTest::newRow("counts differ per curve") << 7 << 3 << 2 << 3 << QList<int>{0, 1, 5, 6} << 2 << 2;
}

void tst_Similarity::selectLinearRange()
{
    QFETCH(int, groups);
    QFETCH(int, refReps);
    QFETCH(int, testReps);
    QFETCH(int, minGroups);
    QFETCH(QList<int>, bentTestGroups);
    QFETCH(int, expectedFront);
    QFETCH(int, expectedEnd);

    // Both curves on y = 0.3 + 0.7 x, the test's bent groups lifted off it.
    QList<unsigned char> rc, tc;
    QList<double> rx, ry, tx, ty;
    for (int g = 0; g < groups; ++g) {
        // Groups lie at x = -2 + 0.75 g, so eight groups span -2 to 3.25.
        const double x = -2.0 + 0.75 * g;
        rc.append(static_cast<unsigned char>(refReps));
        tc.append(static_cast<unsigned char>(testReps));
        for (int r = 0; r < refReps; ++r) {
            rx.append(x);
            // The replicate offset 0.01 r is the same in every group, so it shifts each
            // replicate's line without changing the slope.
            ry.append(0.3 + 0.7 * x + 0.01 * r);
        }
        for (int r = 0; r < testReps; ++r) {
            tx.append(x);
            // Unequal lifts, so that no window's lifts cancel in its slope.
            ty.append(0.3 + 0.7 * x + 0.01 * r + (bentTestGroups.contains(g) ? 0.5 + 0.2 * g : 0.0));
        }
    }
    // The expected result is the contiguous middle of each list, cut by whole groups:
    // expectedFront groups from the front and expectedEnd from the end, times each curve's own
    // replicate count.
    const int kept = groups - expectedFront - expectedEnd;
    const QList<double> wantRx = rx.mid(expectedFront * refReps, kept * refReps);
    const QList<double> wantRy = ry.mid(expectedFront * refReps, kept * refReps);
    const QList<double> wantTx = tx.mid(expectedFront * testReps, kept * testReps);
    const QList<double> wantTy = ty.mid(expectedFront * testReps, kept * testReps);

    // The lists and counts are trimmed in place, so the checks below read the same variables that
    // were passed in.
    QCOMPARE(QuantitativeAnalysis::SelectLinearRange(minGroups, rc, rx, ry, tc, tx, ty), 0);
    QCOMPARE(rc.size(), kept);
    QCOMPARE(tc.size(), kept);
    QCOMPARE(rx, wantRx);
    QCOMPARE(ry, wantRy);
    QCOMPARE(tx, wantTx);
    QCOMPARE(ty, wantTy);
}

void tst_Similarity::windowAtLargeDifferenceNeverChosen()
{
    // d = 1e6 on every window: none is chosen and nothing is cut.
    QList<unsigned char> rc(6, 2), tc(6, 2);
    QList<double> rx, ry, tx, ty;
    // The reference is flat at 1 and the test rises by 1e6 per group, so every window has a slope
    // difference of about 1e6.
    for (int g = 0; g < 6; ++g) {
        for (int r = 0; r < 2; ++r) {
            rx.append(g);
            ry.append(1.0);
            tx.append(g);
            ty.append(1e6 * g + r);
        }
    }
    const QList<double> rx0 = rx, ty0 = ty;
    // Only the lists are compared afterwards, not the return code.
    QuantitativeAnalysis::SelectLinearRange(3, rc, rx, ry, tc, tx, ty);
    QCOMPARE(rc.size(), 6);
    QCOMPARE(tc.size(), 6);
    QCOMPARE(rx, rx0);
    QCOMPARE(ty, ty0);
}

void tst_Similarity::slopeIntervalOfIdenticalSegments()
{
    // Points exactly on a line have no spread about it: the interval of two
    // identical segments closes on d = 0.
    const double b = -0.8;
    QList<double> x, y;
    for (int i = 0; i < 24; ++i) {
        // Integer division places three points at each x, giving eight levels from 0 to 1.75.
        x.append(0.25 * (i / 3));
        y.append(1.5 + b * x.last());
    }
    // Both bounds start at 1, so a result of 0 shows that they were written.
    double lower = 1, upper = 1;
    QCOMPARE(QuantitativeAnalysis::FindConfIntervalSlopeDiff(x, y, b, x, y, b, lower, upper), 0);
    QUORIN_COMPARE_NUM(lower, 0.0, 0.0, 1e-12);
    QUORIN_COMPARE_NUM(upper, 0.0, 0.0, 1e-12);

    // Worked by hand: x = 0..3, y = 0, 1, 1, 2 about the line of slope 0.6
    // through the means (1.5, 1): residuals -0.1, 0.3, -0.3, 0.1, so
    // s^2 = 0.2 / 2, Sxx = 5 and the slope's variance 0.02.
    const QList<double> hx{0, 1, 2, 3};
    const QList<double> hy{0, 1, 1, 2};
    // Both cases use a multiplier of 2 on sqrt(var1 + var2). With the same data twice that is 2 *
    // sqrt(0.02 + 0.02) = 0.4 about d = 0.
    QCOMPARE(QuantitativeAnalysis::FindConfIntervalSlopeDiff(hx, hy, 0.6, hx, hy, 0.6, lower, upper), 0);
    QUORIN_COMPARE_NUM(lower, -0.4, 1e-12, 0.0);
    QUORIN_COMPARE_NUM(upper, 0.4, 1e-12, 0.0);
    // Against an exact line of slope 0.5: h = 2 sqrt(0.02), centred on 0.1.
    const QList<double> line{1.0, 1.5, 2.0, 2.5};
    QCOMPARE(QuantitativeAnalysis::FindConfIntervalSlopeDiff(hx, hy, 0.6, hx, line, 0.5, lower, upper), 0);
    QUORIN_COMPARE_NUM(lower, 0.1 - 2.0 * std::sqrt(0.02), 1e-12, 0.0);
    QUORIN_COMPARE_NUM(upper, 0.1 + 2.0 * std::sqrt(0.02), 1e-12, 0.0);
}

void tst_Similarity::varianceOfExactLines()
{
    // Dyadic data on y = 2 + 0.5 x: residuals exactly 0, so both variances 0;
    // lifting one point makes them grow.
    QList<double> x{0, 1, 2, 3, 4, 5}, y, lifted;
    for (double v : x)
        y.append(2.0 + 0.5 * v);
    lifted = y;
    // Raises the point at x = 2 by 0.25. The coefficients passed in stay those of the unlifted
    // line, so the residuals are taken against that line and not against a refit one.
    lifted[2] += 0.25;
    double va1 = -1, vb1 = -1, va2 = -1, vb2 = -1;
    QuantitativeAnalysis::CalculateVarianceOfEstimators(x, y, 2.0, 0.5, x, y, 2.0, 0.5, va1, vb1, va2, vb2);
    QCOMPARE(va1, 0.0);
    QCOMPARE(vb1, 0.0);
    QCOMPARE(va2, 0.0);
    QCOMPARE(vb2, 0.0);
    QuantitativeAnalysis::CalculateVarianceOfEstimators(x, y, 2.0, 0.5, x, lifted, 2.0, 0.5, va1, vb1, va2, vb2);
    // The first curve is unchanged, so its variances stay 0; only the second curve's grow. The
    // constants below follow from x = 0..5: mean 2.5, Sxx = 17.5, sum of x^2 = 55, and one
    // residual of 0.25 over n - 2 = 4.
    QCOMPARE(va1, 0.0);
    // s^2 = 0.0625 / 4, Sxx = 17.5, sum x^2 = 55.
    QUORIN_COMPARE_NUM(vb2, 0.0625 / 4.0 / 17.5, 1e-15, 0.0);
    QUORIN_COMPARE_NUM(va2, 0.0625 / 4.0 / 17.5 * 55.0 / 6.0, 1e-15, 0.0);
}

void tst_Similarity::shiftedPowerLaw()
{
    // Coefficient 0 counts the pair as parallel without comparing slopes, so the noise-free lines
    // pass.
    QVERIFY(useCoefficient(0.0));
    auto reference = makeModel(powerLaw(10, 3, 0.8));
    auto test = makeModel(powerLaw(10, 3, 0.8, 2.0));
    // Starts from a default record, so the auxiliary fields checked at the end begin at 0.
    const Outcome out = assess(reference.get(), test.get(), SuitabilityTesting());
    QCOMPARE(out.status, 0);
    QVERIFY(out.record.suitable);
    QUORIN_COMPARE_NUM(out.record.relativePotency, 2.0, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(out.potency, 2.0, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(out.record.parallelism, 1.0, 1e-6, 0.0);
    // Exact lines: no spread, so the limits close on the estimate.
    QUORIN_COMPARE_NUM(out.record.potencyLowerLimit, 2.0, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(out.record.potencyUpperLimit, 2.0, 1e-6, 0.0);
    // The auxiliary fields are not written by a suitable comparison.
    QCOMPARE(out.record.auxiliary1, qint64(0));
    QCOMPARE(out.record.auxiliary3, qint32(0));
}

void tst_Similarity::fittedShiftedPowerLaw_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("straight line") << int(SC_Linear);
    QTest::newRow("4PL") << int(SC_Uni4PL);
    QTest::newRow("5PL") << int(SC_Uni5PL);
    QTest::newRow("robust 4PL") << int(SC_Robust4PL);
}

void tst_Similarity::fittedShiftedPowerLaw()
{
    QFETCH(int, type);
    QVERIFY(useCoefficient(0.0));
    Outcome out;
    // The same noise-free pair is fitted with each model type; for every type, the potency must
    // recover the shift of 2.
    QVERIFY(assessFitted(powerLaw(10, 3, 0.8), powerLaw(10, 3, 0.8, 2.0), SCTypes(type), out));
    QCOMPARE(out.status, 0);
    QVERIFY(out.record.suitable);
    QUORIN_COMPARE_NUM(out.potency, 2.0, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(out.record.relativePotency, 2.0, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(out.record.parallelism, 1.0, 1e-6, 0.0);
}

void tst_Similarity::fittedSelfComparison()
{
    QVERIFY(useCoefficient(0.5));
    // Noise 0.04 with seed 11 gives spread about the line, so the limits open around 1.
    const Standards s = powerLaw(10, 3, 0.8, 1.0, 0.04, 11);
    QuantitativeAnalysis qa;
    QVERIFY(qa.initialize(m_configPath, &m_params, false));
    QList<double> responses(s.responses.crbegin(), s.responses.crend());
    QList<double> concs(s.concs.crbegin(), s.concs.crend());
    QList<unsigned char> reps(s.reps.crbegin(), s.reps.crend());
    QList<double> sortedDEs, sortedEPs, sortedConcs, blended, backCalc, cvs, recoveries;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    QCOMPARE(qa.fitStandardCurve(QStringLiteral("std"), responses, responses, concs, reps, SC_Uni4PL, 10, sortedDEs,
                                 sortedEPs, sortedConcs, blended, backCalc, points, rSquared, lloq, slope, lod, cvs,
                                 recoveries),
             0);
    double potency = 0;
    SuitabilityTesting record;
    // The same id on both sides, so one fitted model is compared with itself.
    QCOMPARE(qa.assessCurvesSimilarity(QStringLiteral("std"), QStringLiteral("std"), potency, record), 0);
    QVERIFY(record.suitable);
    // Exact equality: identical lines give a potency of exactly 1, not merely close to it.
    QCOMPARE(potency, 1.0);
    QCOMPARE(record.relativePotency, 1.0);
    QCOMPARE(record.parallelism, 1.0);
    QVERIFY(record.potencyLowerLimit < 1.0);
    // The limits are reciprocal about 1, so the interval is symmetric on a log scale.
    QUORIN_COMPARE_NUM(record.potencyLowerLimit * record.potencyUpperLimit, 1.0, 1e-12, 0.0);
    // Comparing again changes nothing: the models are only read.
    SuitabilityTesting again;
    double potencyAgain = 0;
    QCOMPARE(qa.assessCurvesSimilarity(QStringLiteral("std"), QStringLiteral("std"), potencyAgain, again), 0);
    QCOMPARE(again.potencyLowerLimit, record.potencyLowerLimit);
    QCOMPARE(again.potencyUpperLimit, record.potencyUpperLimit);
}

void tst_Similarity::selfComparison()
{
    QVERIFY(useCoefficient(0.5));
    auto model = makeModel(powerLaw(10, 3, 0.8, 1.0, 0.04, 7));
    // One model under one key on both sides; the result must match comparing it with an identical
    // copy (see realSeriesAgainstThemselves).
    const Outcome out = assess(model.get(), model.get(), SuitabilityTesting(), QStringLiteral("ref"),
                               QStringLiteral("ref"));
    QCOMPARE(out.status, 0);
    QVERIFY(out.record.suitable);
    QCOMPARE(out.record.relativePotency, 1.0);
    QCOMPARE(out.record.parallelism, 1.0);
    QVERIFY(out.record.potencyLowerLimit < 1.0);
    QVERIFY(out.record.potencyUpperLimit > 1.0);
    QUORIN_COMPARE_NUM(out.record.potencyLowerLimit * out.record.potencyUpperLimit, 1.0, 1e-12, 0.0);
}

// Each row takes its standards and expected results from the fixture's "margins" section and adds
// the margin text that the log must contain.
void tst_Similarity::equivalenceMargins_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("margins");
    QTest::addColumn<QString>("warning");

    // Noisy power laws (the test shifted by 2): exact ones have no spread
    // about their lines and pass every margin. The decisions and potencies
    // come from the reference script; the margins are the coefficient's.
    const QString none;
    const QString uncompared = QStringLiteral(
        "testEquivalenceSimilarity:: parallelEquivCoef=%1 <= 0, pair counted as parallel without comparison");
    // The margins follow 0.6 * (1 - c): c = 0.9 gives 0.06, c = 0.7 gives 0.18, and c = 1 - 2^-24
    // gives about 3.58e-8. A c of 1 or above gives 0.006, and a c of 0 or below gives 0 along with
    // the warning. With no configuration the warning reports the coefficient as 0.
    const QList<std::tuple<char const *, QString, QString>> rows{
        {"c=1 quiet", QStringLiteral("adjustedLL=-0.006 adjustedUL=0.006"), none},
        {"c=1", QStringLiteral("adjustedLL=-0.006 adjustedUL=0.006"), none},
        {"c=1.5", QStringLiteral("adjustedLL=-0.006 adjustedUL=0.006"), none},
        {"c=0.9", QStringLiteral("adjustedLL=-0.06 adjustedUL=0.06"), none},
        {"c=0.9 noisy", QStringLiteral("adjustedLL=-0.06 adjustedUL=0.06"), none},
        {"c=0.7", QStringLiteral("adjustedLL=-0.18 adjustedUL=0.18"), none},
        {"c=0.7 very noisy", QStringLiteral("adjustedLL=-0.18 adjustedUL=0.18"), none},
        {"c=1-2^-24 no comparison", QStringLiteral("adjustedLL=-3.57628e-08 adjustedUL=3.57628e-08"), none},
        {"c=0", QStringLiteral("adjustedLL=0 adjustedUL=0"), uncompared.arg(0)},
        {"c=-0.3", QStringLiteral("adjustedLL=0 adjustedUL=0"), uncompared.arg(-0.3)},
        {"no configuration", QStringLiteral("adjustedLL=0 adjustedUL=0"), uncompared.arg(0)},
    };
    for (auto const &[name, margins, warning] : rows)
        QTest::newRow(name) << fixtureRow(QStringLiteral("margins"), QLatin1String(name)) << margins << warning;
}

void tst_Similarity::equivalenceMargins()
{
    QFETCH(QJsonObject, row);
    QFETCH(QString, margins);
    QFETCH(QString, warning);

    const QJsonValue coefficient = row.value(QStringLiteral("coefficient"));
    // A null coefficient in the fixture maps to NaN, which runs the test with no configuration
    // loaded.
    QVERIFY(useCoefficient(coefficient.isNull() ? kNoConfig : coefficient.toDouble()));
    const Outcome out = assessStandards(standardsFromJson(row.value(QStringLiteral("reference")).toObject()),
                                        standardsFromJson(row.value(QStringLiteral("test")).toObject()),
                                        SuitabilityTesting());
    QVERIFY2(out.log.contains(margins), qPrintable(out.log));
    // When no warning is expected, the log may contain no warning line of any kind.
    if (warning.isEmpty())
        QVERIFY2(!out.log.contains(QStringLiteral("[Warning]")), qPrintable(out.log));
    else
        QVERIFY2(out.log.contains(QStringLiteral("[Warning] ") + warning), qPrintable(out.log));
    compareWithReference(out, row.value(QStringLiteral("expected")).toObject(), SuitabilityTesting());
}

void tst_Similarity::groupCounts_data()
{
    // Every row uses two replicates per group; only the group counts vary.
    QTest::addColumn<int>("refGroups");
    QTest::addColumn<int>("testGroups");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString tooLow = QStringLiteral(
        "[Critical] testEquivalenceSimilarity:: Not suitable because no. of parallel groups from two curves is too low.\n");
    // Five through fourteen groups pass. Four groups fail with a minimum of 3 and 2 parallel
    // groups; fifteen fail with a minimum of 4 and 13.
    QTest::newRow("4 groups") << 4 << 4 << -1
                              << tooLow + "ei_rep=4,si_rep=2 shorterGrps=4 Min groups=3 para groups=2\n";
    QTest::newRow("5 groups") << 5 << 5 << 0 << QString();
    QTest::newRow("14 groups") << 14 << 14 << 0 << QString();
    QTest::newRow("15 groups") << 15 << 15 << -1
                               << tooLow + "ei_rep=15,si_rep=2 shorterGrps=15 Min groups=4 para groups=13\n";
    // The smaller count of 14 governs, so the pair passes. The differing series add a warning: 15
    // × 2 = 30 reference samples and 14 × 2 = 28 test samples.
    QTest::newRow("15 against 14: the smaller counts")
        << 15 << 14 << 0 << QStringLiteral("[Warning] testEquivalenceSimilarity:: different dilution sequence or replicate pattern.\nref samples=30,test samples=28\n\n");
    QTest::newRow("4 against 10: the smaller counts")
        << 4 << 10 << -1 << tooLow + "ei_rep=4,si_rep=2 shorterGrps=4 Min groups=3 para groups=2\n";
}

void tst_Similarity::groupCounts()
{
    QFETCH(int, refGroups);
    QFETCH(int, testGroups);
    QFETCH(int, status);
    QFETCH(QString, message);

    QVERIFY(useCoefficient(0.0));
    auto reference = makeModel(powerLaw(refGroups, 2, 0.8));
    // The test is shifted by 1.5, which every passing row must return as its potency.
    auto test = makeModel(powerLaw(testGroups, 2, 0.8, 1.5));
    const Outcome out = assess(reference.get(), test.get());
    QCOMPARE(out.status, status);
    if (!message.isEmpty())
        QVERIFY2(out.log.contains(message), qPrintable(out.log));
    if (status == 0) {
        QUORIN_COMPARE_NUM(out.potency, 1.5, 1e-6, 0.0);
    } else {
        // Every failed row also gets the facade's generic failure line, with the ids as passed.
        QVERIFY(out.log.contains(QStringLiteral(
            "[Warning] accessCurvesSimilarity:: Failed to test for similarity between refID=ref testID=test")));
        QCOMPARE(out.potency, -1.0);
        QCOMPARE(out.record.suitable, false);
        QCOMPARE(out.record.parallelism, -1.0);
    }
}

void tst_Similarity::refused_data()
{
    QTest::addColumn<Standards>("reference");
    QTest::addColumn<Standards>("test");
    QTest::addColumn<int>("testType");
    QTest::addColumn<QString>("warning");

    // Eight groups of three wells: indices 0 to 23, with group g covering wells 3g to 3g + 2.
    const Standards plain = powerLaw(8, 3, 0.8);
    const QString notPositive = QStringLiteral(
        "testEquivalenceSimilarity:: Not suitable due to non-positive or non-finite concentration or response");

    // The same wells on both sides; only the test model is built as 5PL, so the curve type alone
    // triggers the refusal.
    QTest::newRow("different curve types") << plain << plain << int(SC_Uni5PL)
                                           << "testEquivalenceSimilarity:: Not suitable due to different curve types: ref=4 test=5";
    // A slope of 0 makes every reference response exactly 1000.
    QTest::newRow("flat reference") << powerLaw(8, 3, 0.0) << plain << int(SC_Uni4PL)
                                    << "testEquivalenceSimilarity:: flat reference sample slope ref_a1=0";

    // Background-subtracted responses reach 0 or below; wells 6.. are group 2 on.
    Standards zero = plain;
    // Well 10 is in group 3.
    zero.responses[10] = 0.0;
    QTest::newRow("zero response in the test segment") << plain << zero << int(SC_Uni4PL) << notPositive;
    Standards negative = plain;
    negative.responses[6] = -3.0;
    QTest::newRow("negative response in the reference segment") << negative << plain << int(SC_Uni4PL) << notPositive;
    Standards infinite = plain;
    // Well 23 is the last well, in group 7.
    infinite.responses[23] = std::numeric_limits<double>::infinity();
    QTest::newRow("infinite response") << plain << infinite << int(SC_Uni4PL) << notPositive;
    Standards zeroConc = plain;
    // Well 7 is in group 2.
    zeroConc.concs[7] = 0.0;
    QTest::newRow("zero concentration in a segment") << zeroConc << plain << int(SC_Uni4PL) << notPositive;
    Standards nanConc = plain;
    // Well 20 is in group 6.
    nanConc.concs[20] = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("NaN concentration") << plain << nanConc << int(SC_Uni4PL) << notPositive;
    Standards shortCounts = plain;
    // Setting group 5's count to 200 makes the counts add up to far more than the 24 wells
    // present.
    shortCounts.reps[5] = 200;
    QTest::newRow("counts beyond the standards") << plain << shortCounts << int(SC_Uni4PL)
                                                 << "testEquivalenceSimilarity:: Not suitable because the replicate counts do not match the standards";
}

void tst_Similarity::refused()
{
    QFETCH(Standards, reference);
    QFETCH(Standards, test);
    QFETCH(int, testType);
    QFETCH(QString, warning);

    QVERIFY(useCoefficient(0.0));
    auto ref = makeModel(reference);
    auto tst = makeModel(test, SCTypes(testType));
    const Outcome out = assess(ref.get(), tst.get());
    QCOMPARE(out.status, -1);
    QVERIFY2(out.log.contains(QStringLiteral("[Warning] ") + warning), qPrintable(out.log));
    QVERIFY(out.log.contains(QStringLiteral(
        "[Warning] accessCurvesSimilarity:: Failed to test for similarity between refID=ref testID=test")));
    // A refused pair writes no information summary.
    QVERIFY(!out.log.contains(QStringLiteral("[Info]")));
    QCOMPARE(out.potency, -1.0);
    QCOMPARE(out.record.suitable, false);
    QCOMPARE(out.record.parallelism, -1.0);
    // Nothing further is written, so no NaN reaches the record.
    QCOMPARE(out.record.relativePotency, 8.0);
    QCOMPARE(out.record.potencyLowerLimit, 9.0);
    QCOMPARE(out.record.potencyUpperLimit, 10.0);
}

void tst_Similarity::missingIdentifier_data()
{
    QTest::addColumn<QString>("refId");
    QTest::addColumn<QString>("testId");
    QTest::addColumn<QString>("reported");

    QTest::newRow("reference missing") << "nope" << "test" << "nope";
    QTest::newRow("test missing") << "ref" << "nope" << "nope";
    // When both ids are missing, only the reference id is reported, so the reference is looked up
    // first.
    QTest::newRow("both missing: reference reported") << "first" << "second" << "first";
    QTest::newRow("keys are case-sensitive") << "REF" << "test" << "REF";
}

void tst_Similarity::missingIdentifier()
{
    QFETCH(QString, refId);
    QFETCH(QString, testId);
    QFETCH(QString, reported);

    QVERIFY(useCoefficient(0.0));
    auto reference = makeModel(powerLaw(8, 3, 0.8));
    auto test = makeModel(powerLaw(8, 3, 0.8, 2.0));
    const Outcome out = assess(reference.get(), test.get(), sentinelRecord(), refId, testId);
    // A missing curve returns -2, unlike the -1 of a refused pair, and writes only the single
    // critical line counted below.
    QCOMPARE(out.status, -2);
    QVERIFY2(out.log.contains(QStringLiteral("[Critical] accessCurvesSimilarity:: No standard curve object found for scID=")
                              + reported + QLatin1Char('\n')),
             qPrintable(out.log));
    QCOMPARE(out.log.count(QLatin1Char('\n')), 1);
    // Nothing is written on this path: the potency keeps the Outcome default of 42 and every
    // record field keeps its sentinel value.
    QCOMPARE(out.potency, 42.0);
    QCOMPARE(out.record.suitable, true);
    QCOMPARE(out.record.parallelism, 7.0);
    QCOMPARE(out.record.relativePotency, 8.0);
    QCOMPARE(out.record.potencyLowerLimit, 9.0);
    QCOMPARE(out.record.potencyUpperLimit, 10.0);
    QCOMPARE(out.record.auxiliary1, qint64(11));
    QCOMPARE(out.record.auxiliary2, qint64(12));
    QCOMPARE(out.record.auxiliary3, qint32(13));
}

void tst_Similarity::notParallelKeepsLimits()
{
    // Coefficient 0.9 gives margins of ±0.06 (see equivalenceMargins).
    QVERIFY(useCoefficient(0.9));
    auto reference = makeModel(powerLaw(10, 3, 0.8, 1.0, 0.02, 3));
    // Slopes 0.8 and 1: far outside the margins of 0.06.
    auto test = makeModel(powerLaw(10, 3, 1.0, 2.0, 0.02, 4));
    const Outcome out = assess(reference.get(), test.get());
    QCOMPARE(out.status, 0);
    QCOMPARE(out.record.suitable, false);
    QCOMPARE(out.record.parallelism, 0.0);
    QCOMPARE(out.record.relativePotency, -1.0);
    QCOMPARE(out.potency, -1.0);
    // The limits keep the sentinel values 9 and 10, as the logged rp_ll and rp_ul also show, while
    // every intermediate quantity in the summary is logged as 0.
    QCOMPARE(out.record.potencyLowerLimit, 9.0);
    QCOMPARE(out.record.potencyUpperLimit, 10.0);
    QCOMPARE(out.record.auxiliary2, qint64(12));
    QVERIFY2(out.log.contains(QStringLiteral(" altParallelism=0 suitable=0\nrelativePotency=-1 rp_ll=9 rp_ul=10\n"
                                             "D=0 v11=0 v12=0 v22=0 theta1=0 theta2=0 f0=0 f1=0 f2=0 r1=0 r2=0 tc=0 p=0, df=0\n")),
             qPrintable(out.log));
}

void tst_Similarity::differentDilutionSeries()
{
    QVERIFY(useCoefficient(0.0));
    Standards shifted = powerLaw(10, 3, 0.8, 2.0);
    // One concentration one unit in the last place away: compared bit for bit.
    shifted.concs[29] = std::nextafter(shifted.concs[29], 1e9);
    auto reference = makeModel(powerLaw(10, 3, 0.8));
    auto same = makeModel(powerLaw(10, 3, 0.8, 2.0));
    auto test = makeModel(shifted);

    // Identical series give no dilution warning.
    Outcome out = assess(reference.get(), same.get());
    QCOMPARE(out.status, 0);
    QVERIFY(!out.log.contains(QStringLiteral("different dilution")));

    // The warning does not block the assessment: the potency is still 2.
    out = assess(reference.get(), test.get());
    QCOMPARE(out.status, 0);
    QVERIFY2(out.log.contains(QStringLiteral("[Warning] testEquivalenceSimilarity:: different dilution sequence or "
                                             "replicate pattern.\nref samples=30,test samples=30\n\n")),
             qPrintable(out.log));
    QUORIN_COMPARE_NUM(out.potency, 2.0, 1e-6, 0.0);
}

void tst_Similarity::summaryMessage()
{
    QVERIFY(useCoefficient(0.5));
    auto reference = makeModel(powerLaw(12, 3, 0.8, 1.0, 0.02, 5));
    auto test = makeModel(powerLaw(12, 3, 0.8, 3.0, 0.02, 6));
    const Outcome out = assess(reference.get(), test.get());
    QCOMPARE(out.status, 0);
    QVERIFY(out.record.suitable);

    // Also accepts nan and inf, so a non-finite value in any field still matches and the checks
    // below can report on it.
    const QString num = QStringLiteral("(-?[0-9.e+-]+|-?nan|-?inf)");
    const QRegularExpression summary(
        QStringLiteral("\\[Info\\] testEquivalenceSimilarity:: ci_ll=%1 rci_ll=%1 ci_ul=%1 rci_ul=%1 rdiff_slope=%1 "
                       "parallelEquivCoef=0.5 adjustedLL=-0.3 adjustedUL=0.3\nparallel segment len=([0-9]+)\n"
                       "((?: rc\\[[0-9]+\\]=\\S+, rr\\[[0-9]+\\]=\\S+ tr\\[[0-9]+\\]=\\S+)+)\n"
                       "test_a0=%1 test_a1=%1 ref_a0=%1 ref_a1=%1 parallelism=%1 altParallelism=%1 suitable=1\n"
                       "relativePotency=%1 rp_ll=%1 rp_ul=%1\n"
                       "D=%1 v11=%1 v12=%1 v22=%1 theta1=%1 theta2=%1 f0=%1 f1=%1 f2=%1 r1=%1 r2=%1 tc=%1 p=0.975, df=([0-9]+)\n")
            .arg(num));
    // Counting placeholders in order: group 6 is the segment length, group 7 the per-point list,
    // group 14 relativePotency, and the last group df.
    const QRegularExpressionMatch m = summary.match(out.log);
    QVERIFY2(m.hasMatch(), qPrintable(out.log));
    const int segment = m.captured(6).toInt();
    // Equal counts: both segments hold as many points, and two lines' two
    // parameters each leave df = 2 * len - 4.
    QCOMPARE(m.captured(m.lastCapturedIndex()).toInt(), 2 * segment - 4);
    // The list has one rc entry per point of the segment, numbered from 0.
    QCOMPARE(m.captured(7).count(QStringLiteral(" rc[")), segment);
    QVERIFY(m.captured(7).startsWith(QStringLiteral(" rc[0]=")));
    // The log prints six significant digits, so the record's value is rounded the same way before
    // comparing.
    QCOMPARE(m.captured(14).toDouble(), QString::number(out.record.relativePotency, 'g', 6).toDouble());
}

void tst_Similarity::recomputedPairs_data()
{
    QTest::addColumn<double>("coefficient");
    QTest::addColumn<Standards>("reference");
    QTest::addColumn<Standards>("test");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<int>("fitType");

    // Each pair once as cached standards handed to the test directly, and
    // once through the facade: fitted (straight line and 4PL), then compared.
    for (QJsonValue const &c : fixture().value(QStringLiteral("cases")).toArray()) {
        const QJsonObject o = c.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        // Type 0 marks the cached run. For each fixture case the rows are the cached run, then a
        // straight-line fit, then a 4PL fit, all checked against one expected result.
        for (int type : {0, int(SC_Linear), int(SC_Uni4PL)}) {
            const QString row = type == 0 ? QStringLiteral("cached: ") + name
                                          : QStringLiteral("fitted type %1: ").arg(type) + name;
            QTest::newRow(qPrintable(row)) << o.value(QStringLiteral("coefficient")).toDouble()
                                           << standardsFromJson(o.value(QStringLiteral("reference")).toObject())
                                           << standardsFromJson(o.value(QStringLiteral("test")).toObject())
                                           << o.value(QStringLiteral("expected")).toObject() << type;
        }
    }
}

void tst_Similarity::recomputedPairs()
{
    QFETCH(double, coefficient);
    QFETCH(Standards, reference);
    QFETCH(Standards, test);
    QFETCH(QJsonObject, expected);
    QFETCH(int, fitType);

    QVERIFY(useCoefficient(coefficient));
    Outcome out;
    if (fitType == 0) {
        out = assessStandards(reference, test, SuitabilityTesting());
    } else {
        QVERIFY(assessFitted(reference, test, SCTypes(fitType), out));
    }
    compareWithReference(out, expected, SuitabilityTesting());
    // QCOMPARE inside compareWithReference returns only from that helper, so a failure has to be
    // detected here before further checks run.
    if (QTest::currentTestFailed())
        return;
    // QList equality compares concentrations exactly, so the dilution warning is expected exactly
    // when any concentration differs.
    const bool sameSeries = reference.concs == test.concs;
    QCOMPARE(out.log.contains(QStringLiteral("different dilution")), !sameSeries);
}

void tst_Similarity::unitInvariance_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<double>("scale");

    // Logistic curves fitted to real standard series, the test being the
    // reference moved by k in concentration, with 3-8 % noise: sigmoids, so
    // the two lines are never exactly parallel. Then real series against
    // themselves with concentrations divided by k: exactly parallel in every
    // window, where only the tie rule, not rounding, may pick the window.
    for (char const *kind : {"realistic", "relabelled"}) {
        for (QJsonValue const &v : fixture().value(QLatin1String(kind)).toArray()) {
            const QJsonObject row = v.toObject();
            // Each row runs in three unit scales, all against the same expected result.
            for (double scale : {1e-3, 1.0, 1e3}) {
                const QString name = row.value(QStringLiteral("name")).toString() + QStringLiteral(", units x%1").arg(scale);
                QTest::newRow(qPrintable(name)) << row << scale;
            }
        }
    }
}

void tst_Similarity::unitInvariance()
{
    QFETCH(QJsonObject, row);
    QFETCH(double, scale);

    // The default configuration's coefficient.
    QVERIFY(useCoefficient(0.7));
    // Reference and test are scaled by the same factor, so the ratio between them stays the same.
    const Outcome out = assessStandards(scaled(standardsFromJson(row.value(QStringLiteral("reference")).toObject()), scale),
                                        scaled(standardsFromJson(row.value(QStringLiteral("test")).toObject()), scale),
                                        SuitabilityTesting());
    // One reference for every unit: the same decision, potency and limits.
    compareWithReference(out, row.value(QStringLiteral("expected")).toObject(), SuitabilityTesting());
    // An unsuitable pair has no potency to check further.
    if (QTest::currentTestFailed() || !out.record.suitable)
        return;

    // Direction: a potency never on the wrong side of 1, and a 4PL at half
    // potency within 20 % of it despite the curvature the lines leave out.
    const double k = row.value(QStringLiteral("k")).toDouble();
    // Example: k = 0.5 requires a potency below 1, and k = 2 one above 1.
    QCOMPARE(out.potency < 1.0, k < 1.0);
    if (row.value(QStringLiteral("name")).toString().contains(QStringLiteral("relabelled"))) {
        // The horizontal distance of parallel lines is the relabelling itself.
        QUORIN_COMPARE_NUM(out.potency, k, 1e-12, 0.0);
        QVERIFY(out.record.potencyLowerLimit < k && k < out.record.potencyUpperLimit);
    }
    if (k == 0.5 && row.value(QStringLiteral("model")).toInt() == 4)
        QUORIN_COMPARE_NUM(out.potency, 0.5, 0.2, 0.0);
}

void tst_Similarity::parallelLinesKeepInterceptRatio_data()
{
    QTest::addColumn<Standards>("reference");
    QTest::addColumn<Standards>("test");
    QTest::addColumn<double>("potency");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QJsonObject>("expected");

    // Noisy pairs whose test responses are the reference's times a constant:
    // the lines are parallel and the potency is exp((a_t - a_r) / b_r) of the
    // script's own line fit.
    for (QJsonValue const &v : fixture().value(QStringLiteral("scaledCopies")).toArray()) {
        const QJsonObject row = v.toObject();
        QTest::newRow(qPrintable(row.value(QStringLiteral("name")).toString()))
            << standardsFromJson(row.value(QStringLiteral("reference")).toObject())
            << standardsFromJson(row.value(QStringLiteral("test")).toObject())
            << row.value(QStringLiteral("interceptRatio")).toDouble() << 1e-12
            << row.value(QStringLiteral("expected")).toObject();
    }
    // Exact power laws: the shift itself, whatever window the ties pick, up
    // to the line fit's damping of the slope (1e-7 / Sxx, a few 1e-9 here).
    for (double k : {0.5, 2.0, 4.0})
        QTest::newRow(qPrintable(QStringLiteral("exact power law k=%1").arg(k)))
            << powerLaw(10, 3, 0.8) << powerLaw(10, 3, 0.8, k) << k << 1e-8 << QJsonObject();
}

void tst_Similarity::parallelLinesKeepInterceptRatio()
{
    QFETCH(Standards, reference);
    QFETCH(Standards, test);
    QFETCH(double, potency);
    QFETCH(double, tolerance);
    QFETCH(QJsonObject, expected);

    QVERIFY(useCoefficient(0.7));
    const Outcome out = assessStandards(reference, test, SuitabilityTesting());
    QCOMPARE(out.status, 0);
    QVERIFY(out.record.suitable);
    // The absolute tolerance is given per row: 1e-12 for the fixture pairs and 1e-8 for the exact
    // power laws.
    QUORIN_COMPARE_NUM(out.potency, potency, tolerance, 0.0);
    if (!expected.isEmpty())
        compareWithReference(out, expected, SuitabilityTesting());
}

void tst_Similarity::realSeriesAgainstThemselves_data()
{
    QTest::addColumn<Standards>("standards");
    QTest::addColumn<QJsonObject>("expected");

    // Duplicate wells of real 11-level series and their blank, as measured.
    for (QJsonValue const &v : fixture().value(QStringLiteral("selfComparison")).toArray()) {
        const QJsonObject row = v.toObject();
        QTest::newRow(qPrintable(row.value(QStringLiteral("name")).toString()))
            << standardsFromJson(row.value(QStringLiteral("standards")).toObject())
            << row.value(QStringLiteral("expected")).toObject();
    }
}

void tst_Similarity::realSeriesAgainstThemselves()
{
    QFETCH(Standards, standards);
    QFETCH(QJsonObject, expected);

    QVERIFY(useCoefficient(0.7));
    // Two separate models built from the same standards, so comparing a model with itself and
    // comparing two equal models can be checked against each other.
    auto model = makeModel(standards);
    auto copy = makeModel(standards);
    const Outcome self = assess(model.get(), model.get(), SuitabilityTesting(), QStringLiteral("ref"),
                                QStringLiteral("ref"));
    const Outcome other = assess(model.get(), copy.get(), SuitabilityTesting());
    for (Outcome const *out : {&self, &other}) {
        compareWithReference(*out, expected, SuitabilityTesting());
        if (QTest::currentTestFailed())
            return;
        // A straight line fits groups 2..n-1 of each of these series well
        // enough for the slope interval to lie within the margins.
        QVERIFY(out->record.suitable);
        QCOMPARE(out->record.relativePotency, 1.0);
        QCOMPARE(out->record.parallelism, 1.0);
        QVERIFY(out->record.potencyLowerLimit < 1.0);
        QUORIN_COMPARE_NUM(out->record.potencyLowerLimit * out->record.potencyUpperLimit, 1.0, 1e-12, 0.0);
    }
    // Exact equality: a copy must give the same limits bit for bit as the model compared with
    // itself.
    QCOMPARE(other.record.potencyLowerLimit, self.record.potencyLowerLimit);
    QCOMPARE(other.record.potencyUpperLimit, self.record.potencyUpperLimit);
}

void tst_Similarity::noDoseResponse_data()
{
    QTest::addColumn<Standards>("reference");
    QTest::addColumn<Standards>("test");

    // Blank wells of a real run laid out as dilution series: flat and noisy,
    // parallel by the margins, but no slope to read a potency from.
    for (QJsonValue const &v : fixture().value(QStringLiteral("background")).toArray()) {
        const QJsonObject row = v.toObject();
        // A failure here fails the data function: every background row must be one the script
        // flagged with f2.
        QVERIFY(row.value(QStringLiteral("expected")).toObject().value(QStringLiteral("f2")).toBool());
        QTest::newRow(qPrintable(row.value(QStringLiteral("name")).toString()))
            << standardsFromJson(row.value(QStringLiteral("reference")).toObject())
            << standardsFromJson(row.value(QStringLiteral("test")).toObject());
    }
}

void tst_Similarity::noDoseResponse()
{
    QFETCH(Standards, reference);
    QFETCH(Standards, test);

    QVERIFY(useCoefficient(0.7));
    // Starts from the sentinel, so the relative potency and limits must still read 8, 9 and 10
    // after the refusal.
    const Outcome out = assessStandards(reference, test);
    QCOMPARE(out.status, -1);
    QCOMPARE(out.potency, -1.0);
    QCOMPARE(out.record.suitable, false);
    QCOMPARE(out.record.parallelism, -1.0);
    QCOMPARE(out.record.relativePotency, 8.0);
    QCOMPARE(out.record.potencyLowerLimit, 9.0);
    QCOMPARE(out.record.potencyUpperLimit, 10.0);
    QVERIFY2(out.log.contains(QStringLiteral("[Warning] testEquivalenceSimilarity:: numerical error with discrim=")),
             qPrintable(out.log));
    QVERIFY(out.log.contains(QStringLiteral(
        "[Warning] accessCurvesSimilarity:: Failed to test for similarity between refID=ref testID=test")));
    // The numerical error ends the comparison before the information summary is written.
    QVERIFY(!out.log.contains(QStringLiteral("[Info]")));
}

void tst_Similarity::coverageOfLimits()
{
    const QJsonObject coverage = TestSupport::loadJsonFixture(
        TestSupport::testDataPath(QStringLiteral("/similarity/similarity_coverage.json")));
    const QJsonArray draws = coverage.value(QStringLiteral("draws")).toArray();
    // The fixture holds one result row per draw, 2000 in all, in draw order.
    QCOMPARE(draws.size(), 2000);
    QVERIFY(useCoefficient(coverage.value(QStringLiteral("coefficient")).toDouble()));

    // 2,000 summaries would only slow the loop down.
    AlgLogger *logger = AlgLogger::g_instanceLogger;
    AlgLogger::g_instanceLogger = nullptr;
    // The seed comes from the fixture, so the generator reproduces the script's wells draw for
    // draw.
    CoverageDraws generator(quint64(coverage.value(QStringLiteral("seed")).toInteger()));
    int withLimits = 0;
    int covered = 0;
    QString failure;
    // The loop stops at the first mismatch and reports only that draw.
    for (qsizetype i = 0; i < draws.size() && failure.isEmpty(); ++i) {
        Standards reference, test;
        const double k = generator.pair(reference, test);
        const Outcome out = assessStandards(reference, test, SuitabilityTesting());
        // [status, suitable, potency] and, with limits, Hill's and SciPy's limits.
        const QJsonArray row = draws.at(i).toArray();
        QString why;
        // Relative tolerance, written as a negation so that a NaN on either side counts as
        // different. An expected value of 0 requires an exact match.
        auto differs = [](double actual, double expected, double tol) {
            return !(std::fabs(actual - expected) <= tol * std::fabs(expected));
        };
        // Row layout: status, suitable as 0 or 1, potency, and then, only when the script computed
        // limits, Hill-based lower and upper followed by SciPy-based lower and upper.
        if (out.status != row.at(0).toInt() || out.record.suitable != bool(row.at(1).toInt()))
            why = QStringLiteral("decision");
        else if (differs(out.potency, row.at(2).toDouble(), 1e-9))
            why = QStringLiteral("potency");
        else if (row.size() > 3) {
            if (differs(out.record.potencyLowerLimit, row.at(3).toDouble(), 1e-9)
                || differs(out.record.potencyUpperLimit, row.at(4).toDouble(), 1e-9))
                why = QStringLiteral("limits with the library's quantile");
            else if (differs(out.record.potencyLowerLimit, row.at(5).toDouble(), 1e-6)
                     || differs(out.record.potencyUpperLimit, row.at(6).toDouble(), 1e-6))
                why = QStringLiteral("limits with SciPy's quantile");
            ++withLimits;
            // Coverage is counted only on draws that have limits, and counts the true k inside the
            // closed interval.
            covered += out.record.potencyLowerLimit <= k && k <= out.record.potencyUpperLimit;
        } else if (out.record.potencyLowerLimit != -1.0 || out.record.potencyUpperLimit != -1.0) {
            why = QStringLiteral("limits where the script has none");
        }
        if (!why.isEmpty())
            failure = QStringLiteral("draw %1 (k=%2): %3 differs: status %4 suitable %5 potency %6 limits %7 %8")
                          .arg(i)
                          .arg(k, 0, 'g', 17)
                          .arg(why)
                          .arg(out.status)
                          .arg(out.record.suitable)
                          .arg(out.potency, 0, 'g', 17)
                          .arg(out.record.potencyLowerLimit, 0, 'g', 17)
                          .arg(out.record.potencyUpperLimit, 0, 'g', 17);
    }
    // The logger is restored before QVERIFY2, which would otherwise return early and leave logging
    // off for later tests.
    AlgLogger::g_instanceLogger = logger;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // Both counts must match the script exactly, not just the share.
    QCOMPARE(withLimits, coverage.value(QStringLiteral("withLimits")).toInt());
    QCOMPARE(covered, coverage.value(QStringLiteral("covered")).toInt());
    // 95 % limits of an unbiased pivot cover the true k about as often.
    const double share = double(covered) / withLimits;
    QVERIFY2(share >= 0.93 && share <= 0.97, qPrintable(QString::number(share)));
}

void tst_Similarity::sameResultsWithoutLog()
{
    QVERIFY(useCoefficient(0.5));
    auto reference = makeModel(powerLaw(9, 3, 0.7, 1.0, 0.03, 8));
    auto test = makeModel(powerLaw(9, 3, 0.7, 1.4, 0.03, 9));
    const Outcome logged = assess(reference.get(), test.get());
    QVERIFY(!logged.log.isEmpty());

    AlgLogger *logger = AlgLogger::g_instanceLogger;
    AlgLogger::g_instanceLogger = nullptr;
    // The same models are compared again with the logger detached; every result below must be
    // bitwise equal, so logging does not change what is computed.
    const Outcome silent = assess(reference.get(), test.get());
    // Restored before the checks, so a failing QCOMPARE cannot leave logging off for later tests.
    AlgLogger::g_instanceLogger = logger;

    QCOMPARE(silent.log, QString());
    QCOMPARE(silent.status, logged.status);
    QCOMPARE(silent.potency, logged.potency);
    QCOMPARE(silent.record.suitable, logged.record.suitable);
    QCOMPARE(silent.record.parallelism, logged.record.parallelism);
    QCOMPARE(silent.record.relativePotency, logged.record.relativePotency);
    QCOMPARE(silent.record.potencyLowerLimit, logged.record.potencyLowerLimit);
    QCOMPARE(silent.record.potencyUpperLimit, logged.record.potencyUpperLimit);
}

// Runs the tests with a QCoreApplication and no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Similarity)
#include "tst_similarity.moc"
