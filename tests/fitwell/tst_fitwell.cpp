#include "AlgLogger.h"
#include "NelderMeadSimplex.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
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

QTEST_GUILESS_MAIN(tst_Fitwell)
#include "tst_fitwell.moc"
