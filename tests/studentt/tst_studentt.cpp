/*
 * Checks the Student's t quantile and CDF, and the log-gamma, incomplete beta, inverse error and
 * elementary functions beneath them. The references are reference tables, printed values, exact
 * identities and the standard library. readTable reads whitespace-separated fixture files, and
 * requireTable aborts the run when a file is missing, empty or has a row of the wrong width. Most
 * checks go through QUORIN_COMPARE_NUM with a relative and an absolute tolerance. Data-driven
 * slots add one row per table line or chosen case, and elementaryAgainstStd samples 997 points
 * over each range.
 */
#include "StudentT.h"

#include "testsupport.h"

#include <QFile>
#include <QList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Reads one whitespace-separated table of numbers written by
// tests/data/studentt/gen_studentt.py; '#' starts a comment line.
QList<QList<double>> readTable(const QString &name)
{
    QList<QList<double>> rows;
    QFile file(TestSupport::testDataPath(QStringLiteral("/studentt/")) + name);
    // A file that cannot be opened yields an empty list, which requireTable turns into a fatal
    // error.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QList<double> row;
        for (const QString &field : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            row.append(field.toDouble());
        rows.append(row);
    }
    return rows;
}

QList<QList<double>> requireTable(const QString &name, int columns)
{
    const QList<QList<double>> rows = readTable(name);
    // qFatal ends the whole run, so a missing fixture cannot leave a data-driven slot with no rows
    // that then passes.
    if (rows.isEmpty())
        qFatal("fixture %s missing or empty", qPrintable(name));
    for (const QList<double> &row : rows) {
        if (row.size() != columns)
            qFatal("fixture %s: a row has %d fields, expected %d", qPrintable(name), int(row.size()), columns);
    }
    return rows;
}

// Indices into both function arrays of elementaryAgainstStd, so the order of entries in those
// arrays must follow this enum.
enum Elementary { SqrtFn, ExpFn, LogFn, TanFn, AtanFn, ErfFn };

} // namespace

class tst_StudentT : public QObject
{
    Q_OBJECT

private slots:
    void quantile0975_data();
    void quantile0975();
    void publishedTable_data();
    void publishedTable();
    void quantileSymmetry_data();
    void quantileSymmetry();
    void specialDfThresholds();
    void quantileDomainEnds();
    void cdfGrid();
    void logGammaExactValues();
    void logGamma();
    void incompleteBeta();
    void incompleteBetaSymmetry_data();
    void incompleteBetaSymmetry();
    void erfInverse();
    void elementaryAgainstStd_data();
    void elementaryAgainstStd();
    void elementaryDomainEdges();
};

void tst_StudentT::quantile0975_data()
{
    QTest::addColumn<double>("df");
    QTest::addColumn<double>("expected");
    for (const QList<double> &row : requireTable(QStringLiteral("t_quantile_0975.txt"), 2))
        QTest::addRow("df=%g", row[0]) << row[0] << row[1];
}

void tst_StudentT::quantile0975()
{
    QFETCH(double, df);
    QFETCH(double, expected);
    // Relative tolerance 1e-6 and no absolute one.
    QUORIN_COMPARE_NUM(StudentTQuantile(0.975, df), expected, 1e-6, 0.0);
}

void tst_StudentT::publishedTable_data()
{
    // Printed tables of Student's t, two-sided 95 %, with their own rounding.
    QTest::addColumn<double>("df");
    QTest::addColumn<double>("printed");
    QTest::addColumn<double>("halfLastDigit");
    // halfLastDigit is half a unit in the last printed digit, so the table's own rounding is the
    // whole allowance. For example, 12.7062 has four decimals, hence 0.5e-4.
    QTest::newRow("df=1") << 1.0 << 12.7062 << 0.5e-4;
    QTest::newRow("df=2") << 2.0 << 4.3027 << 0.5e-4;
    QTest::newRow("df=4") << 4.0 << 2.776445 << 0.5e-6;
    QTest::newRow("df=10") << 10.0 << 2.228139 << 0.5e-6;
}

void tst_StudentT::publishedTable()
{
    QFETCH(double, df);
    QFETCH(double, printed);
    QFETCH(double, halfLastDigit);
    QUORIN_COMPARE_NUM(StudentTQuantile(0.975, df), printed, 0.0, halfLastDigit);
}

void tst_StudentT::quantileSymmetry_data()
{
    QTest::addColumn<double>("df");
    for (double df : {1.0, 2.0, 3.0, 4.0, 7.0, 10.0, 30.0, 100.0, 1000.0})
        QTest::addRow("df=%g", df) << df;
}

void tst_StudentT::quantileSymmetry()
{
    QFETCH(double, df);
    // The median is exactly 0 at every df.
    QCOMPARE(StudentTQuantile(0.5, df), 0.0);
    for (double p : {0.001, 0.01, 0.05, 0.2, 0.4, 0.49}) {
        const double lower = StudentTQuantile(p, df);
        const double upper = StudentTQuantile(1.0 - p, df);
        QVERIFY2(lower < 0.0, qPrintable(QStringLiteral("p=%1 gives %2").arg(p).arg(lower)));
        // 1 - (1 - p) is not always p in binary, hence not exactly equal.
        QUORIN_COMPARE_NUM(upper, -lower, 1e-12, 0.0);
    }
}

void tst_StudentT::specialDfThresholds()
{
    // The quantile takes its closed forms within eps of 1 and 2 ...
    const double justBelowOne = 1.0 - std::ldexp(1.0, -53);
    const double justBelowTwo = 2.0 - std::ldexp(1.0, -52);
    QCOMPARE(StudentTQuantile(0.975, justBelowOne), StudentTQuantile(0.975, 1.0));
    QCOMPARE(StudentTQuantile(0.975, justBelowTwo), StudentTQuantile(0.975, 2.0));
    // ... the CDF only at exactly 1 and 2: next to them it goes through the
    // incomplete beta function and must land on the same value.
    QUORIN_COMPARE_NUM(StudentTCdf(12.7062047364, 1.0), 0.975, 0.0, 1e-11);
    QUORIN_COMPARE_NUM(StudentTCdf(12.7062047364, justBelowOne), StudentTCdf(12.7062047364, 1.0), 0.0, 1e-12);
    QUORIN_COMPARE_NUM(StudentTCdf(-1.3, justBelowTwo), StudentTCdf(-1.3, 2.0), 0.0, 1e-12);
    QUORIN_COMPARE_NUM(StudentTCdf(4.30265272991, 2.0), 0.975, 0.0, 1e-11);
    // t = 0 gives exactly one half, both at a general df and at the closed form.
    QCOMPARE(StudentTCdf(0.0, 7.0), 0.5);
    QCOMPARE(StudentTCdf(0.0, 1.0), 0.5);
}

void tst_StudentT::quantileDomainEnds()
{
    // p = 0 and 1 reach infinities inside the elementary functions (the
    // square root of +inf used to halve forever); they must come back, with
    // no finite quantile.
    for (double df : {3.0, 10.0, 1000.0}) {
        // Either an infinity or NaN passes; only a finite result fails.
        QVERIFY(!std::isfinite(StudentTQuantile(1.0, df)));
        QVERIFY(!std::isfinite(StudentTQuantile(0.0, df)));
    }
    QVERIFY(std::isinf(StudentTMath::Sqrt(std::numeric_limits<double>::infinity())));
    QVERIFY(std::isinf(StudentTMath::Log(std::numeric_limits<double>::infinity())));
    QVERIFY(std::isnan(StudentTMath::Exp(std::numeric_limits<double>::quiet_NaN())));
}

void tst_StudentT::cdfGrid()
{
    double worstRoundTrip = 0.0;
    double worstCdf = 0.0;
    // Each row holds p, df, a t value and the reference CDF at that t.
    for (const QList<double> &row : requireTable(QStringLiteral("t_grid.txt"), 4)) {
        const double p = row[0];
        const double df = row[1];
        const double t = row[2];
        const double cdfAtT = row[3];
        const QString where = QStringLiteral("p=%1 df=%2").arg(p).arg(df);

        // The round trip from quantile to CDF must return p within 2e-7, while the direct CDF must
        // match the table within 1e-10.
        const double roundTrip = StudentTCdf(StudentTQuantile(p, df), df);
        worstRoundTrip = std::max(worstRoundTrip, std::fabs(roundTrip - p));
        QVERIFY2(std::fabs(roundTrip - p) <= 2e-7,
                 qPrintable(where + QStringLiteral(" round trip %1").arg(roundTrip, 0, 'g', 17)));

        const double cdf = StudentTCdf(t, df);
        worstCdf = std::max(worstCdf, std::fabs(cdf - cdfAtT));
        QVERIFY2(std::fabs(cdf - cdfAtT) <= 1e-10,
                 qPrintable(where + QStringLiteral(" cdf %1, SciPy %2").arg(cdf, 0, 'g', 17).arg(cdfAtT, 0, 'g', 17)));
    }
    // Prints the worst error of each kind, for information only.
    qDebug("worst round trip %.3g, worst CDF difference %.3g", worstRoundTrip, worstCdf);
}

void tst_StudentT::logGammaExactValues()
{
    // ln Γ(1) = 0 exactly.
    QCOMPARE(LogGamma(1.0), 0.0);
    // A few units in the last place: ln S and the shift go through the own logarithm.
    QUORIN_COMPARE_NUM(LogGamma(0.5), 0.57236494292470008707, 1e-15, 0.0);
    // Positive infinity at the pole of Γ at 0.
    QVERIFY(std::isinf(LogGamma(0.0)) && LogGamma(0.0) > 0.0);
}

void tst_StudentT::logGamma()
{
    for (const QList<double> &row : requireTable(QStringLiteral("loggamma.txt"), 2)) {
        // Relative, or absolute near the zeros at 1 and 2.
        QUORIN_COMPARE_NUM(LogGamma(row[0]), row[1], 1e-12, 1e-12);
    }
}

void tst_StudentT::incompleteBeta()
{
    // The columns are a, b, x and the reference ratio, in that order.
    for (const QList<double> &row : requireTable(QStringLiteral("betainc.txt"), 4))
        QUORIN_COMPARE_NUM(IncompleteBetaRatio(row[0], row[1], row[2]), row[3], 1e-12, 1e-12);
}

void tst_StudentT::incompleteBetaSymmetry_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::newRow("0.5,1.5") << 0.5 << 1.5;
    QTest::newRow("0.5,15") << 0.5 << 15.0;
    QTest::newRow("1,1") << 1.0 << 1.0;
    QTest::newRow("2,3") << 2.0 << 3.0;
    QTest::newRow("4.5,0.7") << 4.5 << 0.7;
    QTest::newRow("10,10") << 10.0 << 10.0;
}

void tst_StudentT::incompleteBetaSymmetry()
{
    QFETCH(double, a);
    QFETCH(double, b);
    // Without a symmetry switch one of the two fractions always runs on its
    // slow side; within 205 terms it converges around the switch point
    // x = (a + 1) / (a + b + 2), which is where the t CDF calls it.
    const double switchPoint = (a + 1.0) / (a + b + 2.0);
    for (double offset : {-0.25, -0.1, 0.0, 0.1, 0.25}) {
        const double x = std::clamp(switchPoint + offset, 0.01, 0.99);
        // The reflection identity I_x(a, b) + I_{1−x}(b, a) = 1.
        const double sum = IncompleteBetaRatio(a, b, x) + IncompleteBetaRatio(b, a, 1.0 - x);
        QUORIN_COMPARE_NUM(sum, 1.0, 0.0, 1e-12);
    }
}

void tst_StudentT::erfInverse()
{
    for (const QList<double> &row : requireTable(QStringLiteral("erfinv.txt"), 2))
        QUORIN_COMPARE_NUM(ErfInverse(row[0]), row[1], 1e-12, 1e-12);
    // Zero must map to exactly zero.
    QCOMPARE(ErfInverse(0.0), 0.0);
}

void tst_StudentT::elementaryAgainstStd_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("logSpaced");
    QTest::addColumn<double>("relTol");

    QTest::newRow("sqrt small") << int(SqrtFn) << 1e-6 << 1.0 << true << 1e-13;
    QTest::newRow("sqrt large") << int(SqrtFn) << 1.0 << 1e12 << true << 1e-13;
    QTest::newRow("exp") << int(ExpFn) << -700.0 << 700.0 << false << 1e-13;
    QTest::newRow("exp near 0") << int(ExpFn) << -2.5 << 2.5 << false << 1e-13;
    QTest::newRow("log near 1") << int(LogFn) << 0.4 << 1.6 << false << 1e-13;
    // Below 2^-52 the logarithm is negative infinity by design.
    QTest::newRow("log wide") << int(LogFn) << 1e-15 << 1e300 << true << 1e-13;
    QTest::newRow("tan inner") << int(TanFn) << -1.5 << 1.5 << false << 1e-13;
    QTest::newRow("tan outer") << int(TanFn) << 1.65 << 3.1 << false << 1e-13;
    QTest::newRow("atan series") << int(AtanFn) << -2.5 << 2.5 << false << 1e-13;
    QTest::newRow("atan asymptotic") << int(AtanFn) << 2.5 << 1e6 << true << 1e-13;
    QTest::newRow("erf") << int(ErfFn) << -1.8 << 1.8 << false << 1e-13;
    QTest::newRow("erf tail") << int(ErfFn) << 2.1000001 << 6.0 << false << 1e-13;
    // The series fraction loses digits to cancellation just below its switch
    // to the tail fraction at 2.1 (about 7e-13 at worst); this is the method's
    // own accuracy there, not a looser target elsewhere.
    QTest::newRow("erf below switch") << int(ErfFn) << 1.8 << 2.1 << false << 1e-12;
}

void tst_StudentT::elementaryAgainstStd()
{
    QFETCH(int, function);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, logSpaced);
    QFETCH(double, relTol);

    // TanExtended takes and returns long double, and this lambda narrows the result to double. The
    // reference likewise evaluates tan in long double before narrowing.
    const std::function<double(double)> ours[] = {
        StudentTMath::Sqrt, StudentTMath::Exp, StudentTMath::Log,
        [](double x) { return double(StudentTMath::TanExtended(x)); },
        StudentTMath::Atan, StudentTMath::Erf,
    };
    const std::function<double(double)> reference[] = {
        [](double x) { return std::sqrt(x); },
        [](double x) { return std::exp(x); },
        [](double x) { return std::log(x); },
        [](double x) { return double(std::tan(static_cast<long double>(x))); },
        [](double x) { return std::atan(x); },
        [](double x) { return std::erf(x); },
    };

    // 997 points including both ends: f steps by 1/996 from 0 to 1. Rows marked logSpaced spread
    // the points evenly in log x; for example, "sqrt small" runs from 1e-6 to 1 by a factor of
    // about 1.0140 per step.
    const int count = 997;
    for (int i = 0; i < count; ++i) {
        const double f = double(i) / (count - 1);
        const double x = logSpaced ? std::exp(std::log(from) + (std::log(to) - std::log(from)) * f)
                                   : from + (to - from) * f;
        QUORIN_COMPARE_NUM(ours[function](x), reference[function](x), relTol, 0.0);
    }
}

void tst_StudentT::elementaryDomainEdges()
{
    using namespace StudentTMath;
    // Negative arguments give NaN for Sqrt and Log.
    QVERIFY(std::isnan(Sqrt(-1.0)));
    QCOMPARE(Sqrt(0.0), 0.0);
    QCOMPARE(Sqrt(4.0), 2.0);
    QVERIFY(std::isnan(Log(-1.0)));
    QVERIFY(std::isinf(Log(0.0)) && Log(0.0) < 0.0);
    QCOMPARE(Log(1.0), 0.0);
    // 1e-16 lies below 2^-52, so Log treats it like 0 and returns negative infinity.
    QVERIFY(std::isinf(Log(1e-16)) && Log(1e-16) < 0.0);
    QCOMPARE(Exp(0.0), 1.0);
    QCOMPARE(Exp(-std::numeric_limits<double>::infinity()), 0.0);
    QVERIFY(std::isinf(Exp(1000.0)));
    // Exp underflows to exactly 0 and overflows to infinity.
    QCOMPARE(Exp(-1000.0), 0.0);
    QCOMPARE(TanExtended(0.0L), 0.0L);
    QCOMPARE(Atan(0.0), 0.0);
    QCOMPARE(Erf(0.0), 0.0);
    // Erf and Atan are odd functions, and the sign flip must be exact.
    QCOMPARE(Erf(-0.7), -Erf(0.7));
    QCOMPARE(Atan(-3.0), -Atan(3.0));
}

// No GUI application object is created, only a QCoreApplication.
QTEST_GUILESS_MAIN(tst_StudentT)
#include "tst_studentt.moc"
