/*
 * Tests the cubic spline calibration model through a probe subclass that reads back its stored
 * break points, values and slopes and can set them by hand. Most tests build replicate standards
 * with makeStandards, run the model's caching and fitting calls in that order, and check both
 * return codes and the messages written to the log. One logger, created in initTestCase and
 * deleted in cleanupTestCase, writes to a file in a temporary directory. newLog keeps a read
 * offset, so each call returns only what was logged since the previous call. The last two tests go
 * through the analysis facade and through the static globals that the objective function reads.
 */
#include "AlgLogger.h"
#include "CurveFitCubicSpline.h"
#include "QuantitativeAnalysis.h"
#include "SplineRoutines.h"

#include "testsupport.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

using Reals = QList<double>;
using Counts = QList<unsigned char>;

namespace {

// Gives the tests the model's stored break points and lets them set Hermite
// data by hand.
class SplineProbe : public CurveFitCubicSpline
{
public:
    // Writes the Hermite data straight into the model so evaluation and inversion can be tested
    // without a fit; the break point count comes from b alone, so callers pass three lists of
    // equal length.
    void setHermite(const Reals &b, const Reals &v, const Reals &d)
    {
        m_xknots = b;
        m_yknots = v;
        m_ypknots = d;
        m_nBreakpts = int(b.size());
    }
    Reals knots() const { return m_xknots; }
    Reals values() const { return m_yknots; }
    Reals slopes() const { return m_ypknots; }
    int breakCount() const { return m_nBreakpts; }
};

// Flat parallel lists with one entry per replicate, plus the replicate count of each level group.
struct Standards
{
    Reals responses;
    Reals concs;
    Counts counts;
};

// Expands each level into counts[g] replicates and calls response with the level and the replicate
// index; counts needs at least one entry per level, e.g. levels {1, 2} with counts {2, 1} give
// concs {1, 1, 2}.
Standards makeStandards(const Reals &levels, const Counts &counts, const std::function<double(double, int)> &response)
{
    Standards s;
    s.counts = counts;
    for (int g = 0; g < levels.size(); ++g) {
        for (int r = 0; r < counts[g]; ++r) {
            s.concs.append(levels[g]);
            s.responses.append(response(levels[g], r));
        }
    }
    return s;
}

// Runs the model's full path: Initialization, then caching the standards (the same responses as
// all three response lists), then FitLogisticCurves; the fit's status is returned as is.
int fit(SplineProbe &model, const Standards &s)
{
    model.Initialization(CF_WeightInverseYSquared, SC_CubicSpline, 100, 1e-8);
    model.CacheStandardSamplesInfo(s.responses, s.responses, s.responses, s.concs, s.counts);
    return model.FitLogisticCurves(s.responses, s.concs, 0, 0, 0);
}

// Saturating rising curve 100 + 1000x/(x + 300) whose replicates cycle through 0, +1% and -1%;
// e.g. x = 300 gives 600 for replicate 0 and 606 for replicate 1.
double hyperbola(double x, int replicate)
{
    const double spread[3] = {0.0, 0.01, -0.01};
    return (100.0 + 1000.0 * x / (x + 300.0)) * (1.0 + spread[replicate % 3]);
}

} // namespace

class tst_SplineModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tooFewGroups_data();
    void tooFewGroups();
    void breakPoints_data();
    void breakPoints();
    void standardDeviations();
    void failedFitKeepsHermiteData();
    void evaluation();
    void inverseGrid();
    void inverseOutsideValues();
    void componentParameters();
    void neutralWithoutFit();
    void roundTrip();
    void facadeRoundTrip();
    void linearObjective();

private:
    QString newLog();

    QTemporaryDir m_dir;
    QString m_logPath;
    // Byte offset into the log file already returned by newLog.
    qint64 m_logRead = 0;
};

void tst_SplineModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_logPath = QDir(m_dir.path()).filePath(QStringLiteral("spline.log"));
    // Creates the logger on the temporary file; every later log check depends on this call
    // returning non-null.
    QVERIFY(AlgLogger::GetAlgLogger(m_logPath));
}

void tst_SplineModel::cleanupTestCase()
{
    // The no-argument call returns the same logger, which is deleted here.
    delete AlgLogger::GetAlgLogger();
}

// The log written since the previous call.
QString tst_SplineModel::newLog()
{
    QFile file(m_logPath);
    // If the log cannot be opened, an empty string is returned and the offset stays where it was.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.seek(m_logRead);
    const QByteArray text = file.readAll();
    // Advancing by the bytes just read makes the next call see only newer output.
    m_logRead += text.size();
    return QString::fromUtf8(text);
}

void tst_SplineModel::tooFewGroups_data()
{
    // Each row is a groups/break points pair that the fit must reject.
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("breaks");
    QTest::newRow("5 groups, 4 break points") << 5 << 4;
    QTest::newRow("3 groups, 2 break points") << 3 << 2;
    QTest::newRow("8 groups, 5 break points") << 8 << 5;
    QTest::newRow("8 groups, 1 break point") << 8 << 1;
}

void tst_SplineModel::tooFewGroups()
{
    QFETCH(int, groups);
    QFETCH(int, breaks);
    Reals levels;
    // Levels 1, 3, 9, ... so every group has its own concentration.
    for (int g = 0; g < groups; ++g)
        levels.append(std::pow(3.0, g));
    const Standards s = makeStandards(levels, Counts(groups, 2), hyperbola);
    SplineProbe model;
    // Discards earlier output so the checks below see only this fit's messages.
    newLog();
    // Four break points go through the full fit; other counts cache the standards and then call
    // the least-squares fit directly with unit weights, the comma operator keeping that order.
    const int result = breaks == 4 ? fit(model, s)
                                   : (model.CacheStandardSamplesInfo(s.responses, s.responses, s.responses, s.concs,
                                                                     s.counts),
                                      model.FitLeastSquaresCubicSpline(s.responses, s.concs, Reals(s.concs.size(), 1.0),
                                                                       breaks));
    QCOMPARE(result, -1);
    const QString log = newLog();
    // The text must match the emitted message character for character, including its spelling.
    QVERIFY2(log.contains(QStringLiteral("[Critical] FitLeastSquaresCubicSpline error: Not supported number of break "
                                         "points or not enought standard groups=%1, nBreakpts=%2\n")
                              .arg(groups)
                              .arg(breaks)),
             qPrintable(log));
    // Only the full fit path adds the wrapper's own error line.
    if (breaks == 4)
        QVERIFY(log.contains(QStringLiteral("[Critical] CurveFitCubicSpline::FitCubicSpline errors out =: -1\n")));
    // The model is unchanged.
    QVERIFY(model.knots().isEmpty());
    // A rejected fit leaves no break points behind.
    QCOMPARE(model.breakCount(), 0);
}

void tst_SplineModel::breakPoints_data()
{
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<Reals>("expected");

    // Levels are 1, 2, ..., first standards of group g hold level g + 1.
    QTest::newRow("6 groups: t = 2") << Counts{2, 2, 2, 2, 2, 2} << Reals{1, 3, 5, 6};
    QTest::newRow("8 groups: groups 2 and 4") << Counts{3, 3, 3, 3, 3, 3, 3, 3} << Reals{1, 3, 5, 8};
    QTest::newRow("9 groups: groups 3 and 6") << Counts{2, 2, 2, 2, 2, 2, 2, 2, 2} << Reals{1, 4, 7, 9};
    // Same group count as the 8-group row with different replicate counts, and the same break
    // points are expected.
    QTest::newRow("unequal counts") << Counts{1, 3, 2, 1, 4, 2, 1, 3} << Reals{1, 3, 5, 8};
}

void tst_SplineModel::breakPoints()
{
    QFETCH(Counts, counts);
    QFETCH(Reals, expected);
    Reals levels;
    for (int g = 0; g < counts.size(); ++g)
        levels.append(g + 1);
    // Linear response 50 + 20x, with each replicate offset by its index.
    const Standards s = makeStandards(levels, counts, [](double x, int r) { return 50.0 + 20.0 * x + r; });
    SplineProbe model;
    QCOMPARE(fit(model, s), 0);
    QCOMPARE(model.knots(), expected);
    QCOMPARE(model.breakCount(), 4);
    int pieces = 0;
    QList<Reals> params;
    QCOMPARE(model.GetFittedCurveParameters(pieces, params), 0);
    // Pieces is one less than the four break points; the three parameter lists are break points,
    // values and slopes in that order.
    QCOMPARE(pieces, 3);
    QCOMPARE(params.size(), 3);
    QCOMPARE(params[0], expected);
    QCOMPARE(params[1], model.values());
    QCOMPARE(params[2], model.slopes());
}

void tst_SplineModel::standardDeviations()
{
    // 0.2 in a level of mean 0.25 is weighted by sqrt(0.25); 0.3 by its own root.
    const Reals levels = {1, 2, 3, 4, 5, 6};
    // Two responses per level; the last level pairs 5.5 with 0.3.
    const Reals resp = {0.2, 0.3, 0.9, 1.1, 2.0, 2.2, 2.9, 3.1, 4.2, 3.8, 5.5, 0.3};
    const Standards s = makeStandards(levels, Counts(6, 2), [&resp](double x, int r) {
        // Level x and replicate r map to index (x - 1) * 2 + r.
        return resp[int(x - 1) * 2 + r];
    });
    SplineProbe model;
    newLog();
    QCOMPARE(fit(model, s), 0);
    const QString log = newLog();
    // sd[0] is sqrt(0.25) = 0.5 because 0.2 lies below 0.3 and its pair's mean is (0.2 + 0.3) / 2;
    // the last response, 0.3, is not below 0.3 and gets sqrt(0.3) = 0.547723.
    QVERIFY2(log.contains(QStringLiteral("CurveFitCubicSpline::FitCubicSpline: numbreaks=4, numStdGrps=6\n"
                                         "x[0]=1 y[0]=0.2 sd[0]=0.5\nx[l]=6 y[l]=0.3 sd[l]=0.547723\n")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("dc2fit: IERR=0 SIGFAC=")));
    QVERIFY(log.contains(QStringLiteral("i    xC     yS      ysFit      residual\n0 1  0.2  ")));
    QVERIFY(log.contains(QStringLiteral("\n1 1  0.3  0  0\n")));

    // The same fit by hand with the expected deviations.
    Reals sds;
    for (int j = 0; j < resp.size(); ++j) {
        // j - j % 2 is the first index of j's pair, so mean is the average of its level.
        const double mean = (resp[j - j % 2] + resp[j - j % 2 + 1]) / 2;
        sds.append(resp[j] < 0.3 ? std::sqrt(mean) : std::sqrt(resp[j]));
    }
    QCOMPARE(sds[0], 0.5);
    const Reals b = model.knots();
    // v and d receive one value and one slope per break point, four in all.
    std::vector<double> w(9 * 5), v(4), d(4);
    double sigfac = 0;
    std::int64_t ierr = -1;
    // Uses the model's own break points, so only the hand-made deviations could make the results
    // differ from the model's fit.
    dc2fit(s.concs.constData(), resp.constData(), sds.constData(), resp.size(), b.constData(), 4, w.data(), 9,
           v.data(), d.data(), &sigfac, &ierr);
    QCOMPARE(ierr, std::int64_t(0));
    for (int i = 0; i < 4; ++i) {
        QUORIN_COMPARE_NUM(model.values()[i], v[i], 1e-14, 1e-14);
        QUORIN_COMPARE_NUM(model.slopes()[i], d[i], 1e-14, 1e-14);
    }
}

void tst_SplineModel::failedFitKeepsHermiteData()
{
    const Reals levels = {1, 2, 4, 8, 16, 32};
    const Standards good = makeStandards(levels, Counts(6, 2), hyperbola);
    SplineProbe model;
    // A good fit first, so that its values and slopes can be checked for survival after the
    // failure.
    QCOMPARE(fit(model, good), 0);
    const Reals values = model.values();
    const Reals slopes = model.slopes();

    // A zero response with a zero level mean: the least-squares routine refuses.
    Standards bad = makeStandards(Reals{1, 3, 5, 7, 9, 11}, Counts(6, 2), hyperbola);
    // Both replicates of level 1 are zero, so the level mean and the deviation are zero and the
    // routine reports error 1100.
    bad.responses[0] = 0.0;
    bad.responses[1] = 0.0;
    newLog();
    // The routine prints its report to stdout; the capture collects it until finish.
    TestSupport::StreamCapture out(stdout);
    const int result = fit(model, bad);
    const QByteArray report = out.finish();
    QCOMPARE(result, -1);
    QVERIFY(report.contains("SUBPROGRAM DC2FIT REPORTS ERROR NO. 1100"));
    QVERIFY(newLog().contains(QStringLiteral("[Critical] CurveFitCubicSpline::FitCubicSpline errors out =: 1100")));
    // The break points are those chosen for the bad standards, while the values and slopes are
    // still those of the good fit.
    QCOMPARE(model.knots(), (Reals{1, 5, 9, 11}));
    QCOMPARE(model.values(), values);
    QCOMPARE(model.slopes(), slopes);
}

void tst_SplineModel::evaluation()
{
    SplineProbe model;
    const Reals b = {1, 3, 40, 100};
    const Reals v = {10, 30, 300, 420};
    const Reals d = {12, 9, 4, 1.5};
    model.setHermite(b, v, d);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(model.EvaluateFittedModel(b[i]), v[i]);
    // Inside: cubic Hermite interpolation, as the library's interpolator gives it.
    for (double x : {1.5, 2.9, 3.0001, 17.0, 39.9, 77.7})
        QUORIN_COMPARE_NUM(model.EvaluateFittedModel(x), dhint(x, 0, 4, b.constData(), v.constData(), d.constData()),
                           1e-13, 1e-12);
    // Outside: straight lines along the end slopes, not the end cubics.
    QCOMPARE(model.EvaluateFittedModel(150.0), 420.0 + 1.5 * 50.0);
    // Below the first: 10 - 12 * (1 - 0.5) = 4.
    QCOMPARE(model.EvaluateFittedModel(0.5), 10.0 - 12.0 * 0.5);
    // A NaN input yields -1.
    QCOMPARE(model.EvaluateFittedModel(qQNaN()), -1.0);

    newLog();
    model.EvaluateFittedModel(150.0);
    const QString log = newLog();
    QVERIFY2(log.contains(QStringLiteral("CS EvaluateFittedModel: Right xC=150 xLast=100\n")), qPrintable(log));
    // Points outside the break points are logged with ksIdx=-1.
    QVERIFY(log.contains(QStringLiteral("CS EvaluateFittedModel: for xC=150 ksIdx=-1 diff=")));
    QVERIFY(log.contains(QStringLiteral(" y=495\n")));
}

void tst_SplineModel::inverseGrid()
{
    SplineProbe model;
    const Reals b = {1, 3, 40, 100};
    const Reals v = {10, 30, 300, 420};
    const Reals d = {12, 9, 4, 1.5};
    model.setHermite(b, v, d);
    for (double y : {31.0, 77.0, 150.0, 299.0}) {
        double conc = -1;
        QCOMPARE(model.ConcentrationByFittedCurve(y, conc), 0);
        // Nearest of the 100 log-spaced points from 1 to 100, first on ties.
        double expected = 0;
        double best = 1e8;
        for (int k = 0; k < 100; ++k) {
            // k = 0 gives 1 and k = 99 gives 100, the first and last break points.
            const double c = std::pow(10.0, 2.0 * k / 99.0);
            const double distance = std::fabs(dhint(c, 0, 4, b.constData(), v.constData(), d.constData()) - y);
            // The strict comparison keeps the first point on ties.
            if (distance < best) {
                best = distance;
                expected = c;
            }
        }
        QUORIN_COMPARE_NUM(conc, expected, 1e-15, 0.0);
    }
    newLog();
    double conc = 0;
    model.ConcentrationByFittedCurve(30.0, conc);
    QVERIFY(newLog().contains(QStringLiteral("CurveFitCubicSpline::ConcentrationByFittedCurve: yDEPp=30 fitC=")));
}

void tst_SplineModel::inverseOutsideValues()
{
    SplineProbe model;
    model.setHermite(Reals{1, 3, 40, 100}, Reals{10, 30, 300, 420}, Reals{12, 9, 4, 1.5});
    double conc = -1;
    QCOMPARE(model.ConcentrationByFittedCurve(4.0, conc), 0);
    // Below the first value the end line is inverted: 1 + (4 - 10) / 12 = 0.5.
    QCOMPARE(conc, 1.0 + (4.0 - 10.0) / 12.0);
    QCOMPARE(model.ConcentrationByFittedCurve(450.0, conc), 0);
    // Above the last value: 100 + (450 - 420) / 1.5 = 120.
    QCOMPARE(conc, 100.0 + 30.0 / 1.5);
    QCOMPARE(model.ConcentrationByFittedCurve(qQNaN(), conc), 0);
    // A NaN response yields concentration 0 with status 0.
    QCOMPARE(conc, 0.0);

    // A falling spline: the enclosing interval is found either way round.
    SplineProbe falling;
    falling.setHermite(Reals{1, 10, 100}, Reals{500, 200, 20}, Reals{-40, -10, -0.5});
    QCOMPARE(falling.ConcentrationByFittedCurve(200.0, conc), 0);
    // 200 is the value at the middle break point, so the result is 10.
    QUORIN_COMPARE_NUM(conc, 10.0, 1e-12, 0.0);
}

void tst_SplineModel::componentParameters()
{
    SplineProbe model;
    model.setHermite(Reals{1, 3, 40, 100}, Reals{10, 30, 300, 420}, Reals{12, 9, 4, 1.5});
    // Different fill values for the two arrays show that each getter writes all five outputs.
    double blend[5] = {-1, -1, -1, -1, -1};
    double curve[5] = {-2, -2, -2, -2, -2};
    model.GetBlendParameters(blend[0], blend[1], blend[2], blend[3], blend[4]);
    model.GetCurveParameters(curve[0], curve[1], curve[2], curve[3], curve[4]);
    // The first four are the values and slopes at the second and third break points, v[1], v[2],
    // d[1], d[2]; the fifth is checked as 21.5.
    const double expected[5] = {30, 300, 9, 4, 21.5};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(blend[i], expected[i]);
        QCOMPARE(curve[i], expected[i]);
    }
}

void tst_SplineModel::neutralWithoutFit()
{
    SplineProbe fresh;
    // An unfitted model evaluates to NaN.
    QVERIFY(std::isnan(fresh.EvaluateFittedModel(5.0)));
    double conc = -1;
    QCOMPARE(fresh.ConcentrationByFittedCurve(5.0, conc), 0);
    QCOMPARE(conc, 0.0);
    double p[5] = {-1, -1, -1, -1, -1};
    fresh.GetCurveParameters(p[0], p[1], p[2], p[3], p[4]);
    for (double value : p)
        QCOMPARE(value, 0.0);
    fresh.GetBlendParameters(p[0], p[1], p[2], p[3], p[4]);
    for (double value : p)
        QCOMPARE(value, 0.0);
    // Sentinel that shows a failed call leaves pieces untouched.
    int pieces = 7;
    QList<Reals> params;
    QCOMPARE(fresh.GetFittedCurveParameters(pieces, params), -1);
    QCOMPARE(pieces, 7);
    QVERIFY(params.isEmpty());

    // Two break points: the component getters have no third one to read.
    SplineProbe two;
    const Standards s = makeStandards(Reals{1, 2, 3, 4}, Counts(4, 2), [](double x, int r) { return 5 * x + r; });
    two.CacheStandardSamplesInfo(s.responses, s.responses, s.responses, s.concs, s.counts);
    // Eight standards with unit weights and two break points, which this direct call accepts.
    QCOMPARE(two.FitLeastSquaresCubicSpline(s.responses, s.concs, Reals(8, 1.0), 2), 0);
    QCOMPARE(two.knots(), (Reals{1, 4}));
    two.GetCurveParameters(p[0], p[1], p[2], p[3], p[4]);
    // With two break points only the value and slope of the second one are filled; the other
    // outputs are zero.
    QUORIN_COMPARE_NUM(p[0], two.values()[1], 1e-15, 0.0);
    QCOMPARE(p[1], 0.0);
    QUORIN_COMPARE_NUM(p[2], two.slopes()[1], 1e-15, 0.0);
    QCOMPARE(p[3], 0.0);
    QCOMPARE(p[4], 0.0);
    QCOMPARE(two.GetFittedCurveParameters(pieces, params), 0);
    // Two break points make a single piece.
    QCOMPARE(pieces, 1);

    // Standards the cached counts do not describe are refused, not indexed.
    SplineProbe mismatch;
    // Counts of 3 per group describe 12 standards while only 8 are given.
    mismatch.CacheStandardSamplesInfo(s.responses, s.responses, s.responses, s.concs, Counts(4, 3));
    QCOMPARE(mismatch.FitLogisticCurves(s.responses, s.concs, 0, 0, 0), -1);
    QVERIFY(mismatch.knots().isEmpty());
}

void tst_SplineModel::roundTrip()
{
    // Smooth standards on a rising cubic, which the spline space holds:
    // 3 replicates at each of 10 levels from 1 to 1000.
    const auto curve = [](double x, int) { return 50.0 + 3.0 * x - 0.002 * x * x + 1e-6 * x * x * x; };
    const Reals levels = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    const Standards s = makeStandards(levels, Counts(10, 3), curve);
    SplineProbe model;
    QCOMPARE(fit(model, s), 0);
    // The four break points are the decades 1, 10, 100 and 1000.
    QCOMPARE(model.knots(), (Reals{1, 10, 100, 1000}));
    Reals back;
    // List form of the inversion, returning one concentration per response.
    QCOMPARE(model.ConcentrationByFittedCurve(s.responses, back), 0);
    QCOMPARE(back.size(), s.responses.size());
    const Reals b = model.knots();
    for (int k = 0; k < s.concs.size(); ++k) {
        const double level = s.concs[k];
        // One step of the grid over the decades around the level.
        int i = 0;
        // i selects the interval [b[i], b[i+1]] holding the level, at most the third.
        while (i < 2 && level > b[i + 1])
            ++i;
        // One step in log10 over the whole decades the interval spans, split into 99 gaps; e.g.
        // level 5 lies in [1, 10], giving (1 - 0) / 99.
        const double step = (std::ceil(std::log10(b[i + 1])) - std::floor(std::log10(b[i]))) / 99.0;
        // Every back-calculated level must be within one such step of its true level in log10.
        const double error = std::fabs(std::log10(back[k]) - std::log10(level));
        QVERIFY2(error <= step,
                 qPrintable(QStringLiteral("level %1 back %2 error %3 step %4").arg(level).arg(back[k]).arg(error).arg(step)));
    }
}

void tst_SplineModel::facadeRoundTrip()
{
    // Standards as the program hands them over: highest level first, a blank
    // last, one response list as both DE and EP.
    const auto curve = [](double x) { return 50.0 + 3.0 * x - 0.002 * x * x + 1e-6 * x * x * x; };
    const Reals levels = {1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0};
    Reals responses;
    Reals concs;
    for (double level : levels) {
        // The blank sits where the blending puts it (0.001), on the same curve.
        const double at = level > 0 ? level : 0.001;
        for (int r = 0; r < 3; ++r) {
            responses.append(curve(at));
            concs.append(level);
        }
    }
    QuantitativeAnalysisParams params;
    QuantitativeAnalysis facade;
    QVERIFY(facade.initialize(BuildPaths::programPath(QStringLiteral("alg_config.json")), &params, false));

    Reals sortedDEs, sortedEPs, sortedConcs, blended, back, cvs, recoveries;
    QList<QPointF> points;
    double rSquared = 0, lloq = 0, slope = 0, lod = 0;
    // The 50 passed here is the number of points checked below.
    const int status = facade.fitStandardCurve(QStringLiteral("spline"), responses, responses, concs, Counts(11, 3),
                                               SC_CubicSpline, 50, sortedDEs, sortedEPs, sortedConcs, blended, back,
                                               points, rSquared, lloq, slope, lod, cvs, recoveries);
    QCOMPARE(status, 0);
    QCOMPARE(back.size(), sortedConcs.size());
    QCOMPARE(points.size(), 50);

    int pieces = 0;
    QList<Reals> params3;
    QCOMPARE(facade.getFittedCurveParameters(QStringLiteral("spline"), pieces, params3), 0);
    QCOMPARE(pieces, 3);
    const Reals b = params3.value(0);
    // The first break point is 0.001, where the blank was placed.
    QCOMPARE(b, (Reals{0.001, 5, 50, 1000}));

    for (int k = 0; k < sortedConcs.size(); ++k) {
        const double level = sortedConcs[k];
        // Blanks are skipped because their true level of 0 has no logarithm.
        if (level <= 0.001)
            continue;
        int i = 0;
        while (i < 2 && level > b[i + 1])
            ++i;
        const double step = (std::ceil(std::log10(b[i + 1])) - std::floor(std::log10(b[i]))) / 99.0;
        const double error = std::fabs(std::log10(back[k]) - std::log10(level));
        QVERIFY2(error <= step,
                 qPrintable(QStringLiteral("level %1 back %2 error %3 step %4").arg(level).arg(back[k]).arg(error).arg(step)));
    }

    // A name with no stored fit gives -2.
    QCOMPARE(facade.getFittedCurveParameters(QStringLiteral("absent"), pieces, params3), -2);

    // Five levels are too few for four break points: nothing is kept.
    const int few = facade.fitStandardCurve(QStringLiteral("few"), responses.mid(0, 15), responses.mid(0, 15),
                                            concs.mid(0, 15), Counts(5, 3), SC_CubicSpline, 50, sortedDEs, sortedEPs,
                                            sortedConcs, blended, back, points, rSquared, lloq, slope, lod, cvs,
                                            recoveries);
    QCOMPARE(few, -1);
    // A failed fit is not stored under its name.
    QCOMPARE(facade.getFittedCurveParameters(QStringLiteral("few"), pieces, params3), -2);
}

void tst_SplineModel::linearObjective()
{
    // Sets the static data read by the objective function; only g_xConc is cleared at the end.
    CurveFit::g_xConc = Reals{1, 2, 3};
    CurveFit::g_yDEPp = Reals{2, 4, 0.1};
    CurveFitCubicSpline::g_yWeights = Reals{2, 4, 0.2};
    CurveFit::g_weightMode = CF_WeightInverseYSquared;
    // With p = {1, 1} the line predicts 1 + x, that is 2, 3 and 4 at the three concentrations.
    double p[2] = {1.0, 1.0};
    // Residuals 0, -1, 3.9 with bases 2, 4, 0.2 (the last below 0.3).
    const double expected = 1.0 / std::pow(4 + 1e-10, 2) + 3.9 * 3.9 / std::pow(0.2 + 1e-10, 2);
    QUORIN_COMPARE_NUM(CurveFitCubicSpline::nm_linear_func(p), expected, 1e-14, 0.0);
    CurveFit::g_xConc.clear();
    // With no concentrations the objective is 0.
    QCOMPARE(CurveFitCubicSpline::nm_linear_func(p), 0.0);
}

QTEST_GUILESS_MAIN(tst_SplineModel)
#include "tst_splinemodel.moc"
