#include "AlgLogger.h"
#include "LeastSquaresPolish.h"
#include "LogisticKernel.h"
#include "NelderMeadSimplex.h"
#include "RestartedSimplex.h"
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

// A weighted logistic least-squares problem written out here, apart from
// the library's curve code: A = lowest + 10^p0, D = p1, C = p2, B = p3 and
// E = p4 (1 with four parameters), weights 1 / y^2.
struct LogisticProblem {
    std::vector<double> x;
    std::vector<double> y;
    double lowest = 0;
    int parameters = 4;
    double capC = std::numeric_limits<double>::infinity(); // the objective is not a number above it
};
LogisticProblem g_problem;

double logisticAt(double const *p, double x)
{
    const double a = g_problem.lowest + std::pow(10.0, p[0]);
    const double e = g_problem.parameters == 5 ? p[4] : 1.0;
    return a + (p[1] - a) / std::pow(1 + std::pow(p[2] / (x + 1e-10), p[3]), e);
}

int logisticResiduals(double const *p, double *r)
{
    const int n = int(g_problem.x.size());
    for (int i = 0; r && i < n; ++i)
        r[i] = (logisticAt(p, g_problem.x[std::size_t(i)]) - g_problem.y[std::size_t(i)]) / g_problem.y[std::size_t(i)];
    return n;
}

double logisticObjective(double *p)
{
    if (p[2] > g_problem.capC)
        return kNaN;
    double sum = 0;
    for (std::size_t i = 0; i < g_problem.x.size(); ++i) {
        const double r = (logisticAt(p, g_problem.x[i]) - g_problem.y[i]) / g_problem.y[i];
        sum += r * r;
    }
    return sum;
}

// Nine levels in duplicate, the highest 1093.5, threefold apart, and a blank.
std::vector<double> dilutionSeries()
{
    std::vector<double> x;
    for (double c : {0.0, 0.5, 1.5, 4.5, 13.5, 40.5, 121.5, 364.5, 1093.5})
        x.insert(x.end(), 2, c);
    return x;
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
    void leastSquaresPolishReachesOptimum_data();
    void leastSquaresPolishReachesOptimum();
    void leastSquaresPolishOnlyLowersObjective();
    void extraStartsReachLeastSquaresOptimum_data();
    void extraStartsReachLeastSquaresOptimum();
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

using Vector = QList<double>;

void tst_Fitwell::leastSquaresPolishReachesOptimum_data()
{
    QTest::addColumn<Vector>("y");
    QTest::addColumn<Vector>("start");
    QTest::addColumn<Vector>("optimum");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("lowest");

    // Noise-free 4PL from (p0 1.2, D 30000, C 80, B 1.1): the optimum is the
    // truth itself, at objective 0.
    const Vector truth4{1.2, 30000, 80, 1.1};
    g_problem.parameters = 4;
    g_problem.lowest = 0;
    Vector exact;
    for (double c : dilutionSeries())
        exact.push_back(logisticAt(truth4.data(), c));
    QTest::newRow("noise-free-4pl") << exact << Vector{1.0, 25000, 150, 1.0} << truth4 << 0.0 << 0.0;

    // An asymmetric 5PL (A 12, D 25000, C 150, B 1.3, E 0.45) with 4 %
    // noise, responses rounded to 3 decimals. The optimum is SciPy's
    // least_squares (method "lm", xtol = ftol = gtol = 1e-15, run twice)
    // from four starts, all agreeing to 1e-8: the lowest bound 0.6 x 12.051,
    // objective 0.011684483793770191.
    const Vector noisy{12.163,    12.051,    881.211,   902.381,   1684.803,  1741.845,
                       3229.654,  3320.156,  6238.832,  5891.769,  10613.51,  10537.423,
                       17048.201, 17797.32,  20798.768, 21444.184, 23761.959, 25335.498};
    const Vector scipy{0.6879027479662669, 25475.837202827894, 140.98109310684413, 1.1157918053308231,
                       0.5338594825113245};
    // From the start values a fit would use (offset log10(0.4 x lowest
    // response), top the highest response, C a third of the top's level) and
    // from a point the simplex leaves in the flat valley of the asymmetry.
    QTest::newRow("noisy-5pl-from-start") << noisy << Vector{0.6830830777792962, 25335.498, 364.5, 1, 1} << scipy
                                          << 0.011684483793770191 << 0.6 * 12.051;
    QTest::newRow("noisy-5pl-from-valley") << noisy << Vector{0.69, 25700, 135, 1.16, 0.5} << scipy
                                           << 0.011684483793770191 << 0.6 * 12.051;
}

void tst_Fitwell::leastSquaresPolishReachesOptimum()
{
    QFETCH(Vector, y);
    QFETCH(Vector, start);
    QFETCH(Vector, optimum);
    QFETCH(double, minimum);
    QFETCH(double, lowest);

    g_problem = LogisticProblem();
    g_problem.x = dilutionSeries();
    g_problem.y = std::vector<double>(y.cbegin(), y.cend());
    g_problem.parameters = int(start.size());
    g_problem.lowest = lowest;
    Vector p = start;
    const double before = logisticObjective(p.data());
    const LeastSquaresPolish::Result result =
        LeastSquaresPolish::Run(int(p.size()), p.data(), &logisticObjective, &logisticResiduals, before);

    QVERIFY(result.lowered);
    QVERIFY(result.iterations <= LeastSquaresPolish::MaxIterations);
    QCOMPARE(result.minimum, logisticObjective(p.data()));
    QUORIN_COMPARE_NUM(result.minimum, minimum, 1e-9, 1e-20);
    for (qsizetype i = 0; i < p.size(); ++i)
        QUORIN_COMPARE_NUM(p[i], optimum[i], 1e-6, 1e-9);
}

// Steps are taken only where the objective itself is lower: a region the
// residuals do not know about (the objective not a number there) is never
// entered, a parameter the residuals hardly see (a bottom pinned far below
// its bound) does not blow up, and a start at the optimum stays unchanged.
void tst_Fitwell::leastSquaresPolishOnlyLowersObjective()
{
    g_problem = LogisticProblem();
    g_problem.x = dilutionSeries();
    g_problem.parameters = 4;
    const double truth[4] = {1.2, 30000, 80, 1.1};
    for (double c : g_problem.x)
        g_problem.y.push_back(logisticAt(truth, c));

    {
        g_problem.capC = 70;
        double p[4] = {1.0, 25000, 50, 1.0};
        const double before = logisticObjective(p);
        const LeastSquaresPolish::Result result =
            LeastSquaresPolish::Run(4, p, &logisticObjective, &logisticResiduals, before);
        QVERIFY(result.lowered);
        QVERIFY(result.minimum < before);
        QVERIFY(p[2] <= 70);
        QCOMPARE(result.minimum, logisticObjective(p));
        g_problem.capC = std::numeric_limits<double>::infinity();
    }
    {
        // 10^-30: the bottom's column is zero in double precision.
        double p[4] = {-30, 25000, 150, 1.0};
        const double before = logisticObjective(p);
        const LeastSquaresPolish::Result result =
            LeastSquaresPolish::Run(4, p, &logisticObjective, &logisticResiduals, before);
        QVERIFY(result.lowered);
        QVERIFY(result.minimum < before);
        QCOMPARE(p[0], -30.0);
        for (double v : p)
            QVERIFY(std::isfinite(v));
        QCOMPARE(result.minimum, logisticObjective(p));
    }
    {
        double p[4] = {1.2, 30000, 80, 1.1};
        const LeastSquaresPolish::Result result =
            LeastSquaresPolish::Run(4, p, &logisticObjective, &logisticResiduals, logisticObjective(p));
        QVERIFY(!result.lowered);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(p[i], truth[i]);
    }
}

void tst_Fitwell::extraStartsReachLeastSquaresOptimum_data()
{
    QTest::addColumn<bool>("shortHeldStart");
    QTest::addColumn<bool>("leastSquaresReset");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("heldByLeastSquares");
    // The noisy 5PL of leastSquaresPolishReachesOptimum from the fit's start
    // values: the simplex stops in the flat valley of the asymmetry, the
    // polish at the end goes on to SciPy's optimum.
    QTest::newRow("full-held-start") << false << false << false << false;
    QTest::newRow("short-held-start") << true << false << false << false;
    // The held start by least-squares steps alone, without its simplex run.
    QTest::newRow("least-squares-held-start") << true << false << false << true;
    // From a bottom pinned far below its bound, the reset of the offset by
    // either minimiser.
    QTest::newRow("pinned-simplex-reset") << true << false << true << false;
    QTest::newRow("pinned-least-squares-reset") << true << true << true << false;
    // There the held least-squares steps start on the bound too.
    QTest::newRow("pinned-least-squares-held-start") << true << false << true << true;
}

void tst_Fitwell::extraStartsReachLeastSquaresOptimum()
{
    QFETCH(bool, shortHeldStart);
    QFETCH(bool, leastSquaresReset);
    QFETCH(bool, pinned);
    QFETCH(bool, heldByLeastSquares);

    g_problem = LogisticProblem();
    g_problem.x = dilutionSeries();
    g_problem.y = {12.163,    12.051,    881.211,   902.381,   1684.803,  1741.845,  3229.654,  3320.156,  6238.832,
                   5891.769,  10613.51,  10537.423, 17048.201, 17797.32,  20798.768, 21444.184, 23761.959, 25335.498};
    g_problem.parameters = 5;
    g_problem.lowest = 0.6 * 12.051;
    const double startOffset = 0.6830830777792962;
    double p[5] = {pinned ? -30 : startOffset, 25335.498, 364.5, 1, 1};

    RestartedSimplex::Layout layout;
    layout.logOffset = 0;
    layout.logOffsetStart = startOffset;
    layout.span = 25335.498 - 12.051;
    layout.asymmetry[0] = 4;
    layout.residuals = &logisticResiduals;
    layout.shortHeldStart = shortHeldStart;
    layout.leastSquaresReset = leastSquaresReset;
    layout.heldByLeastSquares = heldByLeastSquares;
    TestSupport::StreamCapture out(stdout);
    const RestartedSimplex::Result result =
        RestartedSimplex::RunWithExtraStarts(5, p, &logisticObjective, 1e-7, 2000, layout);
    QVERIFY(out.finish().isEmpty());

    const double scipy[5] = {0.6879027479662669, 25475.837202827894, 140.98109310684413, 1.1157918053308231,
                             0.5338594825113245};
    QCOMPARE(result.minimum, logisticObjective(p));
    QUORIN_COMPARE_NUM(result.minimum, 0.011684483793770191, 1e-9, 0);
    for (int i = 0; i < 5; ++i)
        QUORIN_COMPARE_NUM(p[i], scipy[i], 1e-6, 0);
}

void tst_Fitwell::logisticKernelPointByPoint_data()
{
    logisticKernelMatchesPowerForm_data();
}

// The objectives compute a concentration's curve value once and copy it to
// its replicates, which moves points between full and partial blocks and
// between lanes: on every unit a point must give the same bits wherever it
// lands in a block (at each lane, in a full or a partial last block). A
// lone last point takes the scalar library calls instead of a whole block:
// exactly loneCurveValue, within a few ulp of the block's value.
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
        // Lanes of a block; 0 on the scalar unit, which has no blocks.
        const std::size_t lanes = std::strcmp(unit, "avx512") == 0 ? 8 : std::strcmp(unit, "avx2") == 0 ? 4 : 0;
        // Each point's value inside a block: in a run of two, never lone.
        std::vector<double> all(logX.size());
        bool available = true;
        for (std::size_t i = 0; i < logX.size() && available; ++i) {
            const double pair[2] = {logX[i], logX[(i + 1) % logX.size()]};
            double values[2];
            available = LogisticKernel::curveValuesOn(unit, pair, 2, curve, values);
            all[i] = values[0];
        }
        if (!available)
            continue;
        for (std::size_t i = 0; i < logX.size(); ++i) {
            const double lone = LogisticKernel::loneCurveValue(logX[i], curve);
            const bool close = lanes == 0 || lone == all[i] || (std::isnan(lone) && std::isnan(all[i]))
                || std::fabs(lone - all[i]) <= 1e-14 * std::fabs(all[i]);
            QVERIFY2(close,
                     qPrintable(QStringLiteral("%1: point %2 alone %3 against %4 in a block")
                                    .arg(unit)
                                    .arg(i)
                                    .arg(lone, 0, 'g', 17)
                                    .arg(all[i], 0, 'g', 17)));
            // Point i at place k of a run of 1 to 17 points whose others are
            // the neighbouring standards.
            for (std::size_t length = 1; length <= 17; ++length) {
                for (std::size_t k = 0; k < length; ++k) {
                    std::vector<double> run(length);
                    for (std::size_t j = 0; j < length; ++j)
                        run[j] = logX[(i + logX.size() + j - k) % logX.size()];
                    std::vector<double> values(length);
                    QVERIFY(LogisticKernel::curveValuesOn(unit, run.data(), length, curve, values.data()));
                    const bool alone = lanes > 0 && k + 1 == length && length % lanes == 1;
                    QVERIFY2(sameBits(values[k], alone ? lone : all[i]),
                             qPrintable(QStringLiteral("%1: point %2 at place %3 of %4: %5 against %6")
                                            .arg(unit)
                                            .arg(i)
                                            .arg(k)
                                            .arg(length)
                                            .arg(values[k], 0, 'g', 17)
                                            .arg(alone ? lone : all[i], 0, 'g', 17)));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(tst_Fitwell)
#include "tst_fitwell.moc"
