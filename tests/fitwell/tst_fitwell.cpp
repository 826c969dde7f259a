#include "AlgLogger.h"
#include "LogisticKernel.h"
#include "NelderMeadSimplex.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The objectives are plain functions of the parameter vector, as the models'
// are; what they need reaches them through file-level data.
int g_dimension = 0;
std::vector<std::vector<double>> g_evaluations;

void record(const double *p)
{
    g_evaluations.emplace_back(p, p + g_dimension);
}

double constantFive(double *p)
{
    record(p);
    return 5.0;
}

double sumOfSquares(double *p)
{
    record(p);
    double sum = 0.0;
    for (int i = 0; i < g_dimension; ++i)
        sum += p[i] * p[i];
    return sum;
}

double towardTen(double *p)
{
    record(p);
    return (p[0] - 10.0) * (p[0] - 10.0);
}

double shiftedBowl(double *p)
{
    record(p);
    return (p[0] - 3.0) * (p[0] - 3.0) + (p[1] + 1.0) * (p[1] + 1.0) + 1.0;
}

double rosenbrock(double *p)
{
    const double a = 1.0 - p[0];
    const double b = p[1] - p[0] * p[0];
    return a * a + 100.0 * b * b;
}

void resetRecorder(int dimension)
{
    g_dimension = dimension;
    g_evaluations.clear();
}

double spread(double low, double high)
{
    return 2.0 * (high - low) / (std::fabs(low) + std::fabs(high) + 2.220446049250313e-16);
}

} // namespace

class tst_Fitwell : public QObject
{
    Q_OBJECT

private slots:
    void initialSimplex_data();
    void initialSimplex();
    void constantObjectiveStopsAtOnce();
    void iterationLimitKeepsEarlierRanking_data();
    void iterationLimitKeepsEarlierRanking();
    void nonPositiveLimitNeverStopsByCount_data();
    void nonPositiveLimitNeverStopsByCount();
    void shiftedBowlConverges();
    void rosenbrockConverges();
    void stepPrimitives();
    void logisticKernelMatchesPowerForm_data();
    void logisticKernelMatchesPowerForm();
    void logisticKernelPointByPoint_data();
    void logisticKernelPointByPoint();
};

void tst_Fitwell::initialSimplex_data()
{
    QTest::addColumn<QList<double>>("start");
    QTest::addColumn<QList<QList<double>>>("vertices");

    QTest::newRow("zero-coordinate") << QList<double>{0.0, 2.0}
                                     << QList<QList<double>>{{0.0, 2.0}, {2.5e-4, 2.0}, {0.0, 2.1}};
    QTest::newRow("negative-scaled") << QList<double>{-4.0, 1.0, 0.0}
                                     << QList<QList<double>>{{-4.0, 1.0, 0.0}, {-4.2, 1.0, 0.0},
                                                             {-4.0, 1.05, 0.0}, {-4.0, 1.0, 2.5e-4}};
    // NaN is not 0: it is scaled (and stays NaN) rather than replaced.
    QTest::newRow("nan-coordinate") << QList<double>{kNaN, 1.0}
                                    << QList<QList<double>>{{kNaN, 1.0}, {kNaN, 1.0}, {kNaN, 1.05}};
}

void tst_Fitwell::initialSimplex()
{
    QFETCH(QList<double>, start);
    QFETCH(QList<QList<double>>, vertices);

    const int n = static_cast<int>(start.size());
    resetRecorder(n);
    std::vector<double> startVector(start.cbegin(), start.cend());
    NelderMeadSimplex simplex(n, startVector.data(), &sumOfSquares);

    // The constructor evaluates each vertex once, in order, and copies the start.
    QCOMPARE(int(g_evaluations.size()), n + 1);
    startVector.assign(n, 99.0);
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j)
            QUORIN_COMPARE_NUM(g_evaluations[i][j], vertices.at(i).at(j), 1e-15, 0.0);
    }
    double *best = nullptr;
    double tol = 0.0;
    int iterations = -1;
    simplex.GetNMResults(best, tol, iterations);
    for (int j = 0; j < n; ++j)
        QUORIN_COMPARE_NUM(best[j], start.at(j), 0.0, 0.0);
}

void tst_Fitwell::constantObjectiveStopsAtOnce()
{
    resetRecorder(3);
    double start[3] = {1.0, -2.0, 0.5};
    NelderMeadSimplex simplex(3, start, &constantFive);
    TestSupport::StreamCapture out(stdout);
    QCOMPARE(simplex.DoDownhillSimplex(1e-8, 100), 0);
    QVERIFY(out.finish().isEmpty());
    QCOMPARE(int(g_evaluations.size()), 4);

    double *best = nullptr;
    double tol = -1.0;
    int iterations = -1;
    QCOMPARE(simplex.GetNMResults(best, tol, iterations), 5.0);
    QCOMPARE(iterations, 0);
    QCOMPARE(tol, 0.0);
    QCOMPARE(best[0], 1.0);
    QCOMPARE(best[1], -2.0);
    QCOMPARE(best[2], 0.5);
}

void tst_Fitwell::iterationLimitKeepsEarlierRanking_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<double>("bestX");
    QTest::addColumn<double>("bestValue");
    QTest::addColumn<double>("tolReached");

    // Traced by hand for (x - 10)^2 from x = 1 (second vertex 1.05): step 1
    // expands to 1.2, step 2 to 1.65; the answer is the best vertex of the
    // ranking before the last step, not the better point that step found.
    QTest::newRow("limit-1") << 1 << 1.05 << 80.1025 << spread(80.1025, 81.0);
    QTest::newRow("limit-2") << 2 << 1.2 << 77.44 << spread(77.44, 80.1025);
}

void tst_Fitwell::iterationLimitKeepsEarlierRanking()
{
    QFETCH(int, limit);
    QFETCH(double, bestX);
    QFETCH(double, bestValue);
    QFETCH(double, tolReached);

    QTemporaryDir dir;
    const QString logPath = QDir(dir.path()).filePath("fit.log");
    QVERIFY(AlgLogger::GetAlgLogger(logPath));

    resetRecorder(1);
    double start[1] = {1.0};
    NelderMeadSimplex simplex(1, start, &towardTen);
    TestSupport::StreamCapture out(stdout);
    QCOMPARE(simplex.DoDownhillSimplex(1e-12, limit), 0);
    QCOMPARE(out.finish(), QByteArray("Reaching the allowed number of iterations: ") + QByteArray::number(limit) + "\n");

    double *best = nullptr;
    double tol = 0.0;
    int iterations = 0;
    const double value = simplex.GetNMResults(best, tol, iterations);
    QCOMPARE(iterations, limit);
    QUORIN_COMPARE_NUM(best[0], bestX, 1e-15, 0.0);
    QUORIN_COMPARE_NUM(value, bestValue, 1e-13, 0.0);
    QUORIN_COMPARE_NUM(tol, tolReached, 1e-12, 0.0);

    // The message goes to standard output only, never to the algorithm log.
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().isEmpty());
    delete AlgLogger::GetAlgLogger();
}

void tst_Fitwell::nonPositiveLimitNeverStopsByCount_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
}

void tst_Fitwell::nonPositiveLimitNeverStopsByCount()
{
    QFETCH(int, limit);

    resetRecorder(2);
    double start[2] = {0.0, 0.0};
    NelderMeadSimplex simplex(2, start, &shiftedBowl);
    TestSupport::StreamCapture out(stdout);
    QCOMPARE(simplex.DoDownhillSimplex(1e-10, limit), 0);
    QVERIFY(out.finish().isEmpty());

    double *best = nullptr;
    double tol = 1.0;
    int iterations = 0;
    simplex.GetNMResults(best, tol, iterations);
    QVERIFY(iterations > 1);
    QVERIFY(tol < 1e-10);
}

void tst_Fitwell::shiftedBowlConverges()
{
    resetRecorder(2);
    double start[2] = {0.0, 0.0};
    NelderMeadSimplex simplex(2, start, &shiftedBowl);
    TestSupport::StreamCapture out(stdout);
    QCOMPARE(simplex.DoDownhillSimplex(1e-10, 2000), 0);
    QVERIFY(out.finish().isEmpty());

    double *best = nullptr;
    double tol = 1.0;
    int iterations = 0;
    const double minimum = simplex.GetNMResults(best, tol, iterations);
    QVERIFY(iterations < 2000);
    QVERIFY(tol < 1e-10);
    QUORIN_COMPARE_NUM(best[0], 3.0, 0.0, 1e-4);
    QUORIN_COMPARE_NUM(best[1], -1.0, 0.0, 1e-4);
    QUORIN_COMPARE_NUM(minimum, 1.0, 0.0, 1e-9);
}

void tst_Fitwell::rosenbrockConverges()
{
    double start[2] = {-1.2, 1.0};
    NelderMeadSimplex simplex(2, start, &rosenbrock);
    TestSupport::StreamCapture out(stdout);
    QCOMPARE(simplex.DoDownhillSimplex(1e-10, 5000), 0);
    QVERIFY(out.finish().isEmpty());

    double *best = nullptr;
    double tol = 1.0;
    int iterations = 0;
    const double minimum = simplex.GetNMResults(best, tol, iterations);
    QVERIFY(iterations < 5000);
    QUORIN_COMPARE_NUM(best[0], 1.0, 0.0, 1e-4);
    QUORIN_COMPARE_NUM(best[1], 1.0, 0.0, 1e-4);
    QVERIFY(minimum < 1e-8);
}

void tst_Fitwell::stepPrimitives()
{
    resetRecorder(2);
    double start[2] = {1.0, 2.0};
    NelderMeadSimplex simplex(2, start, &sumOfSquares);

    double a[2] = {1.0, 1.0};
    double b[2] = {2.0, 3.0};
    double out[2] = {0.0, 0.0};
    // b + 2 (b - a)
    QCOMPARE(simplex.ExpandSimplex(out, a, b), 4.0 * 4.0 + 7.0 * 7.0);
    QCOMPARE(out[0], 4.0);
    QCOMPARE(out[1], 7.0);
    // a + 0.5 (b - a)
    QCOMPARE(simplex.ContractSimplex(out, a, b), 1.5 * 1.5 + 2.0 * 2.0);
    QCOMPARE(out[0], 1.5);
    QCOMPARE(out[1], 2.0);

    double *best = nullptr;
    double tol = 0.0;
    int iterations = 0;
    double point[2] = {-3.0, 0.5};
    simplex.ReplaceWorstPoint(point, 42.0, 0);
    QCOMPARE(simplex.GetNMResults(best, tol, iterations), 42.0);
    QCOMPARE(best[0], -3.0);
    QCOMPARE(best[1], 0.5);

    // Vertex 0 moves halfway toward vertex 1 (1.05, 2); its stored value stays.
    const std::size_t evaluations = g_evaluations.size();
    simplex.CompressSimplex(1);
    QCOMPARE(g_evaluations.size(), evaluations);
    QCOMPARE(simplex.GetNMResults(best, tol, iterations), 42.0);
    QUORIN_COMPARE_NUM(best[0], 1.05 + 0.5 * (-3.0 - 1.05), 1e-15, 0.0);
    QUORIN_COMPARE_NUM(best[1], 2.0 + 0.5 * (0.5 - 2.0), 1e-15, 0.0);
}

void tst_Fitwell::logisticKernelMatchesPowerForm_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("e");
    QTest::addColumn<bool>("four");

    // Lengths around the vector widths (4 and 8 lanes): full and partial blocks.
    QTest::newRow("4pl-one-point") << 1 << 180.0 << 1.05 << 1.0 << true;
    QTest::newRow("4pl-18-points") << 18 << 180.0 << 1.05 << 1.0 << true;
    QTest::newRow("4pl-falling") << 13 << 50.0 << -0.7 << 1.0 << true;
    QTest::newRow("5pl-8-points") << 8 << 180.0 << 1.05 << 0.8 << false;
    QTest::newRow("5pl-small-asymmetry") << 17 << 3.0 << 2.5 << 0.05 << false;
    QTest::newRow("5pl-large-asymmetry") << 20 << 3000.0 << 0.6 << 6.0 << false;
    QTest::newRow("5pl-negative-asymmetry") << 9 << 40.0 << 1.3 << -0.4 << false;
    QTest::newRow("5pl-zero-asymmetry") << 11 << 40.0 << 1.3 << 0.0 << false;
    // (C / x)^B beyond 1e300 and beyond the largest double at the blank:
    // the lanes there take the power form.
    QTest::newRow("5pl-steep-small-asymmetry") << 18 << 1e4 << 45.0 << 0.01 << false;
    QTest::newRow("4pl-steep-overflow") << 18 << 1e4 << 200.0 << 1.0 << true;
    QTest::newRow("5pl-steep-overflow") << 18 << 1e4 << 200.0 << -0.3 << false;
    QTest::newRow("5pl-nan-slope") << 6 << 40.0 << std::nan("") << 1.2 << false;
}

// The vector kernel against the curve written with pow, as the models
// evaluate it: A + (D - A) / ((C / (x + 1e-10))^B + 1)^E. Both agree to a
// few ulp of (C / x)^B, whose exponent grows with B log(C / x); where the
// power form gives 0, infinity or NaN the kernel gives the same.
void tst_Fitwell::logisticKernelMatchesPowerForm()
{
    QFETCH(int, points);
    QFETCH(double, c);
    QFETCH(double, b);
    QFETCH(double, e);
    QFETCH(bool, four);
    const double a = 45.0;
    const double d = 32000.0;

    // A blank (0.001) and a 3-fold series from 0.3 upwards.
    std::vector<double> x(static_cast<std::size_t>(points));
    std::vector<double> logX(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = i == 0 ? 0.001 : 0.3 * std::pow(3.0, double(i - 1) / 2);
        logX[i] = std::log(x[i] + 1e-10);
    }
    LogisticKernel::Curve curve;
    curve.a = a;
    curve.d = d;
    curve.logC = std::log(c);
    curve.b = b;
    curve.e = e;
    curve.four = four;
    std::vector<double> scalar(x.size());
    QVERIFY(LogisticKernel::curveValuesOn("scalar", logX.data(), x.size(), curve, scalar.data()));
    std::vector<double> chosen(x.size());
    LogisticKernel::curveValues(logX.data(), x.size(), curve, chosen.data());
    // Every unit this processor has, and the one the fits use.
    QList<std::pair<QByteArray, std::vector<double>>> results{{"scalar", scalar},
                                                              {QByteArray("chosen ") + LogisticKernel::vectorUnit(), chosen}};
    for (const char *unit : {"avx2", "avx512"}) {
        std::vector<double> values(x.size());
        if (LogisticKernel::curveValuesOn(unit, logX.data(), x.size(), curve, values.data()))
            results.append({unit, values});
    }

    for (auto const &[unit, values] : std::as_const(results)) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double power = std::pow(c / (x[i] + 1e-10), b);
            const double expected = four ? a + (d - a) / (power + 1) : a + (d - a) / std::pow(power + 1, e);
            // A few ulp of the exponent of (C / x)^B, and for the power of the
            // exponent E log(1 + (C / x)^B) too.
            const double exponent = std::fabs(b * std::log(c / x[i]));
            const double tolerance = 1e-15 * (1 + exponent * (four ? 1 : std::fabs(e) + 1)
                                              + (four ? 0 : std::fabs(e) * std::log1p(power)));
            const QByteArray where = QByteArray("point ") + QByteArray::number(qulonglong(i)) + " on " + unit
                + ": " + QByteArray::number(values[i], 'g', 17) + " against " + QByteArray::number(expected, 'g', 17);
            if (std::isnan(expected))
                QVERIFY2(std::isnan(values[i]), where.constData());
            else if (std::isinf(expected))
                QVERIFY2(values[i] == expected, where.constData());
            else
                QVERIFY2(std::fabs(values[i] - expected) <= tolerance * std::fabs(expected), where.constData());
        }
    }
}

void tst_Fitwell::logisticKernelPointByPoint_data()
{
    logisticKernelMatchesPowerForm_data();
}

// The objectives compute a concentration's curve value once and copy it to
// its replicates, which moves points between full and partial blocks and
// between lanes: on every unit a point must give the same bits wherever it
// lands (alone, at each lane of a block, in a partial last block).
void tst_Fitwell::logisticKernelPointByPoint()
{
    QFETCH(int, points);
    QFETCH(double, c);
    QFETCH(double, b);
    QFETCH(double, e);
    QFETCH(bool, four);
    std::vector<double> logX(static_cast<std::size_t>(points));
    for (std::size_t i = 0; i < logX.size(); ++i)
        logX[i] = std::log((i == 0 ? 0.001 : 0.3 * std::pow(3.0, double(i - 1) / 2)) + 1e-10);
    LogisticKernel::Curve curve;
    curve.a = 45.0;
    curve.d = 32000.0;
    curve.logC = std::log(c);
    curve.b = b;
    curve.e = e;
    curve.four = four;
    auto sameBits = [](double u, double v) { return std::memcmp(&u, &v, sizeof u) == 0; };

    for (const char *unit : {"scalar", "avx2", "avx512"}) {
        std::vector<double> all(logX.size());
        if (!LogisticKernel::curveValuesOn(unit, logX.data(), logX.size(), curve, all.data()))
            continue;
        for (std::size_t i = 0; i < logX.size(); ++i) {
            // Point i at place k of a run of 1 to 17 points whose others are
            // the neighbouring standards.
            for (std::size_t length = 1; length <= 17; ++length) {
                for (std::size_t k = 0; k < length; ++k) {
                    std::vector<double> run(length);
                    for (std::size_t j = 0; j < length; ++j)
                        run[j] = logX[(i + logX.size() + j - k) % logX.size()];
                    std::vector<double> values(length);
                    QVERIFY(LogisticKernel::curveValuesOn(unit, run.data(), length, curve, values.data()));
                    QVERIFY2(sameBits(values[k], all[i]),
                             qPrintable(QStringLiteral("%1: point %2 at place %3 of %4: %5 against %6")
                                            .arg(unit)
                                            .arg(i)
                                            .arg(k)
                                            .arg(length)
                                            .arg(values[k], 0, 'g', 17)
                                            .arg(all[i], 0, 'g', 17)));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(tst_Fitwell)
#include "tst_fitwell.moc"
