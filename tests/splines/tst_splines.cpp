/*
 * Tests the spline routines from SplineRoutines.h: the least-squares fit dc2fit, the banded
 * accumulation dbacc, the banded solver dbsol, the Householder step dhtcc, the Hermite evaluator
 * dhint and the norm dnrm2. Error cases rebuild the exact report each routine prints on stdout.
 * The test captures stdout with TestSupport::StreamCapture and compares it byte for byte, together
 * with the error code and the state of the outputs. Data-driven slots pair a _data function that
 * builds rows with a body that QFETCHes them. The fit and Hermite reference cases come from a JSON
 * fixture. Error reporting goes through shared state (m77err, ermset), so tests that change it set
 * it back before later runs.
 */
#include "SplineRoutines.h"

#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <vector>

using Vec = std::vector<double>;
using I64 = std::int64_t;

// Lets std::vector<double> serve as a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(Vec)

namespace {

// The border of 72 dollar signs printed above and below every report.
const QByteArray kDollars(72, '$');

// Opens a report with a line holding one space, a leading-space border, the routine name and the
// error number right-justified to width 4 (100 gives " 100"), then the message, which has no
// leading space but a trailing one.
QByteArray header(const char *routine, int number, const char *message)
{
    return " \n " + kDollars + "\n SUBPROGRAM " + routine + " REPORTS ERROR NO. "
           + QByteArray::number(number).rightJustified(4) + "\n" + message + " \n";
}

// Integer line of a report: three spaces, the label, " = " and the value right-justified to width
// 5, so ival("NB", 4) yields "   NB =     4\n", as in the literal report below.
QByteArray ival(const char *label, I64 value)
{
    return QByteArray("   ") + label + " = " + QByteArray::number(value).rightJustified(5) + "\n";
}

// Floating line of a report: two spaces, the label, "  = ", the value with up to 6 significant
// digits ('g' format, so 1.25 prints as "1.25"), then a trailing space. A NaN prints in
// QByteArray::number's own spelling, and the NaN row relies on that.
QByteArray dval(const char *label, double value)
{
    return QByteArray("  ") + label + "  = " + QByteArray::number(value, 'g', 6) + " \n";
}

// Closes a report with the border and a line holding a single space.
QByteArray closing()
{
    return " " + kDollars + "\n \n";
}

// DBACC report 3. NB is always printed as 4, which is the band width dbaccChecks passes to dbacc
// and which every fit case here also reports.
QByteArray dbacc3(I64 jt, I64 jtprev, I64 ir)
{
    return header("DBACC", 3, "With JT .gt. min(JTPREV+NB,IR) problem will be singular.") + ival("JT", jt)
           + ival("JTPREV", jtprev) + ival("NB", 4) + ival("IR", ir) + closing();
}

// DBACC report 4, which checks MT against LDG - JT + 1.
QByteArray dbacc4(I64 mt, I64 ldg, I64 jt)
{
    return header("DBACC", 4, "MT must not exceed LDG - JT + 1") + ival("MT", mt) + ival("LDG", ldg)
           + ival("JT", jt) + closing();
}

// The DC2FIT report that follows a DBACC report in the fit output. It carries no value lines, so
// the expected output is the two reports concatenated.
QByteArray dc2fitDbacc(int code)
{
    return header("DC2FIT", code, "Error detected in subroutine DBACC") + closing();
}

// Fit outputs, with defaults that no run produces, so a test can see whether dc2fit wrote them at
// all.
struct FitResult
{
    Vec values;
    Vec derivatives;
    // -1 stays here when dc2fit returns before writing SIGFAC.
    double sigfac = -1.0;
    I64 ierr = -1;
    QByteArray output;
};

// Runs dc2fit with outputs preset to 7 so that untouched and zeroed outputs
// can be told apart.
FitResult runFit(const Vec &x, const Vec &y, const Vec &sd, const Vec &b, I64 nw, I64 nxy = -1, I64 nb = -1)
{
    FitResult r;
    // A negative nxy or nb means "use the vector size". A non-negative one passes that count to
    // dc2fit in place of the size.
    const I64 n = nxy < 0 ? I64(x.size()) : nxy;
    const I64 m = nb < 0 ? I64(b.size()) : nb;
    // The max with 1 keeps the buffers non-empty, so data() points at real storage even when the
    // count is 0. The fill value 7 marks entries dc2fit left alone.
    r.values.assign(std::max<I64>(m, 1), 7.0);
    r.derivatives.assign(std::max<I64>(m, 1), 7.0);
    // The work array holds 5 columns of NW rows, the same shape as G in dbaccChecks. It is preset
    // to -3 so that stale values cannot look like results.
    Vec w(std::max<I64>(nw, 1) * 5, -3.0);
    // The capture must exist before the call so that any report dc2fit prints ends up in r.output.
    TestSupport::StreamCapture capture(stdout);
    dc2fit(x.data(), y.data(), sd.data(), n, b.data(), m, w.data(), nw, r.values.data(), r.derivatives.data(),
           &r.sigfac, &r.ierr);
    r.output = capture.finish();
    return r;
}

// Returns n evenly spaced points that include both ends, e.g. linspace(0, 8, 9) gives 0, 1, ...,
// 8. It needs n >= 2, since the step divides by n - 1.
Vec linspace(double a, double b, int n)
{
    Vec v(n);
    for (int i = 0; i < n; ++i)
        v[i] = a + (b - a) * i / (n - 1);
    return v;
}

Vec toVec(const QJsonValue &value)
{
    Vec v;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &e : array)
        v.push_back(e.toDouble());
    return v;
}

QJsonObject reference()
{
    return TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/splines/spline_reference.json")));
}

// Largest magnitude, or 0 for an empty vector. The tests multiply it by 1e-12 to build absolute
// tolerances that scale with the expected data.
double maxAbs(const Vec &v)
{
    double m = 0.0;
    for (double e : v)
        m = std::max(m, std::fabs(e));
    return m;
}

// A true cubic, so a cubic spline fit through exact samples must reproduce it. cubicSlope below is
// its derivative, -1 + x - 0.3x².
double cubic(double x)
{
    return 2.0 - x + 0.5 * x * x - 0.1 * x * x * x;
}

double cubicSlope(double x)
{
    return -1.0 + x - 0.3 * x * x;
}

} // namespace

class tst_Splines : public QObject
{
    Q_OBJECT

private slots:
    void fitErrors_data();
    void fitErrors();
    void firstSdZeroLeavesOutputs();
    void severityOffset();
    void dbaccChecks_data();
    void dbaccChecks();
    void dbsolZeroDiagonal_data();
    void dbsolZeroDiagonal();
    void householderReflects();
    void cubicReproduced();
    void exactCountInterpolates();
    void scipyFits_data();
    void scipyFits();
    void hermiteScipy_data();
    void hermiteScipy();
    void hermiteSearchStartIrrelevant();
    void hermiteFallingAbscissas();
    void hermiteFewAbscissas();
    void norm_data();
    void norm();
};

// Each row holds the inputs, the expected IERR and the exact text printed. y and sd may be shorter
// than x, because fitErrors pads them with 1.0.
void tst_Splines::fitErrors_data()
{
    QTest::addColumn<Vec>("x");
    QTest::addColumn<Vec>("y");
    QTest::addColumn<Vec>("sd");
    QTest::addColumn<Vec>("b");
    QTest::addColumn<I64>("nw");
    QTest::addColumn<I64>("ierr");
    QTest::addColumn<QByteArray>("report");

    const Vec ones(20, 1.0);
    const Vec b4 = {0.0, 1.0, 2.0, 3.0};
    const Vec x5 = {0.0, 0.5, 1.5, 2.5, 3.0};

    // Written out in full once, as the report appears on the terminal.
    const QByteArray nb4nxy5 =
        " \n"
        " $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n"
        " SUBPROGRAM DC2FIT REPORTS ERROR NO.  100\n"
        "Require NB .ge. 2 and NXY .ge. NB+2 \n"
        "   NB =     4\n"
        "   NXY =     5\n"
        " $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n"
        " \n";
    // NXY must be at least NB + 2 = 6, and 5 points fail that.
    QTest::newRow("100: NB 4, NXY 5") << x5 << ones << ones << b4 << I64(9) << I64(100) << nb4nxy5;
    // A single knot fails NB >= 2, even with enough points.
    QTest::newRow("100: NB 1") << x5 << ones << ones << Vec{0.0} << I64(9) << I64(100)
                               << header("DC2FIT", 100, "Require NB .ge. 2 and NXY .ge. NB+2") + ival("NB", 1)
                                      + ival("NXY", 5) + closing();

    const Vec x6 = {0.0, 0.5, 1.0, 1.5, 2.5, 3.0};
    // Knots 2 and 3 are both 1.0, so the strictly-increasing check reports I = 2 with both values.
    QTest::newRow("200: repeated knot")
        << x6 << ones << ones << Vec{0.0, 1.0, 1.0, 3.0} << I64(9) << I64(200)
        << header("DC2FIT", 200, "Require knots, B(I), to be strictly increasing.") + ival("I", 2)
               + dval("B(I)", 1.0) + dval("B(I+1)", 1.0) + closing();
    // Eight is the minimum work size for NB = 4 (NB + 4), so 7 fails.
    QTest::newRow("300: NW = NB + 3") << x6 << ones << ones << b4 << I64(7) << I64(300)
                                      << header("DC2FIT", 300, "Require NW .ge. NB+4") + ival("NW", 7)
                                             + ival("NB", 4) + closing();
    // X(4) = 1.25 falls below X(3) = 1.5, and the report names I = 4.
    QTest::newRow("400: falling abscissa")
        << Vec{0.0, 0.5, 1.5, 1.25, 2.5, 3.0} << ones << ones << b4 << I64(8) << I64(400)
        << header("DC2FIT", 400, "Require abcissas, X(I), to be nondecreasing.") + ival("I", 4)
               + dval("X(I-1)", 1.5) + dval("X(I)", 1.25) + closing();
    // The first abscissa, -0.5, lies left of B(1) = 0. The report prints all four bounds, even
    // though only one of them fails.
    QTest::newRow("500: data left of B(1)")
        << Vec{-0.5, 0.5, 1.0, 1.5, 2.5, 3.0} << ones << ones << b4 << I64(8) << I64(500)
        << header("DC2FIT", 500, "Require B(1) .LE. X(1) and B(NB) .ge. XI(NXY)") + dval("B(1)", 0.0)
               + dval("X(1)", -0.5) + dval("B(NB)", 3.0) + dval("X(NXY)", 3.0) + closing();
    // The last abscissa, 3.25, lies right of B(NB) = 3.
    QTest::newRow("500: data right of B(NB)")
        << Vec{0.0, 0.5, 1.0, 1.5, 2.5, 3.25} << ones << ones << b4 << I64(8) << I64(500)
        << header("DC2FIT", 500, "Require B(1) .LE. X(1) and B(NB) .ge. XI(NXY)") + dval("B(1)", 0.0)
               + dval("X(1)", 0.0) + dval("B(NB)", 3.0) + dval("X(NXY)", 3.25) + closing();
    // SD(1) = 0.5 is positive, so every SD must be positive. The first failure is I = 3.
    QTest::newRow("1200: third sd negative")
        << x6 << ones << Vec{0.5, 0.25, -1.0, 1.0, 1.0, 1.0} << b4 << I64(8) << I64(1200)
        << header("DC2FIT", 1200, "With SD(1) > 0  require all SD(I) > 0.") + dval("SD(1)", 0.5) + ival("I", 3)
               + dval("SD(I)", -1.0) + closing();
    // A NaN fails the "> 0" test just as a negative value does, and here it is found at I = 6.
    QTest::newRow("1200: sd not a number")
        << x6 << ones << Vec{0.5, 0.25, 1.0, 1.0, 1.0, qQNaN()} << b4 << I64(8) << I64(1200)
        << header("DC2FIT", 1200, "With SD(1) > 0  require all SD(I) > 0.") + dval("SD(1)", 0.5) + ival("I", 6)
               + dval("SD(I)", qQNaN()) + closing();

    // Intervals without data: the banded accumulation sees a column it can
    // never determine.
    const Vec b5 = {0.0, 1.0, 2.0, 3.0, 4.0};
    // Knots 0 to 4 give four intervals. Here [1, 2) holds no abscissa, while the other intervals
    // each hold at least one.
    QTest::newRow("803: empty interval before the last")
        << Vec{0.5, 2.2, 2.5, 2.8, 3.2, 3.5, 3.9} << ones << ones << b5 << I64(9) << I64(803)
        << dbacc3(3, 1, 2) + dc2fitDbacc(803);
    // The points span only [2.2, 3.0], so [1, 2) is empty and so is the last interval past 3.0.
    QTest::newRow("903: empty interval before the end")
        << Vec{0.5, 2.2, 2.4, 2.6, 2.8, 2.9, 3.0} << ones << ones << b5 << I64(9) << I64(903)
        << dbacc3(3, 1, 2) + dc2fitDbacc(903);
    // Every point lies in [2, 3], leaving the first two intervals empty. DBACC then reports both 3
    // and 4 before DC2FIT reports.
    QTest::newRow("904: all data in the last interval")
        << Vec{2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7} << ones << ones << b4 << I64(8) << I64(904)
        << dbacc3(3, 1, 1) + dbacc4(7, 8, 3) + dc2fitDbacc(904);
    // As in the row above, but with nine points filling all eight work rows, so DBACC's check 4
    // sees MT = 8.
    QTest::newRow("704: work array full, all data in the last interval")
        << Vec{2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.9} << ones << ones << b4 << I64(8) << I64(704)
        << dbacc3(3, 1, 1) + dbacc4(8, 8, 3) + dc2fitDbacc(704);

    Vec x703 = {0.1, 0.3, 0.5, 0.7, 0.9};
    for (double v : linspace(5.1, 5.9, 9))
        x703.push_back(v);
    // Five points in [0, 1) and nine in [5, 6], with knots 0 to 8 and NW = 9 + 4. The intervals
    // from 1 to 5 hold no data.
    QTest::newRow("703: work array full after four empty intervals")
        << x703 << ones << ones << linspace(0.0, 8.0, 9) << I64(13) << I64(703)
        << dbacc3(6, 1, 6) + dc2fitDbacc(703);

    // All four points sit on the first knot with different y, so the fit cannot separate the
    // coefficients. DBSOL reports a zero diagonal and DC2FIT then reports the singularity.
    QTest::newRow("1000: all data on the first break point")
        << Vec{0.0, 0.0, 0.0, 0.0} << Vec{1.0, 2.0, 3.0, 4.0} << ones << Vec{0.0, 1.0} << I64(6) << I64(1000)
        << header("DBSOL", 4, "Singular matrix") + ival("MODE", 1) + ival("Index of zero diag elt", 4) + closing()
               + header("DC2FIT", 1000, "Singularity noted in DBSOL.") + closing();
}

void tst_Splines::fitErrors()
{
    QFETCH(Vec, x);
    QFETCH(Vec, y);
    QFETCH(Vec, sd);
    QFETCH(Vec, b);
    QFETCH(I64, nw);
    QFETCH(I64, ierr);
    QFETCH(QByteArray, report);

    Vec yy = y;
    // y and sd rows may be shorter than x, and the padding with 1.0 makes every vector match NXY.
    yy.resize(x.size(), 1.0);
    Vec ss = sd;
    ss.resize(x.size(), 1.0);
    const FitResult r = runFit(x, yy, ss, b, nw);
    QCOMPARE(r.ierr, ierr);
    QCOMPARE(r.output, report);
    // Outputs are cleared on every error except the sd checks.
    const double expected = ierr == 1200 ? 7.0 : 0.0;
    // Only the first NB entries are meaningful, because runFit's buffers have at least one entry
    // even when NB is smaller.
    for (size_t i = 0; i < b.size(); ++i) {
        QCOMPARE(r.values[i], expected);
        QCOMPARE(r.derivatives[i], expected);
    }
    // No error run may leave m77err.ialpha nonzero for the tests that follow.
    QCOMPARE(m77err.ialpha, I64(0));
}

void tst_Splines::firstSdZeroLeavesOutputs()
{
    const Vec x = {0.0, 0.5, 1.0, 1.5, 2.5, 3.0};
    const Vec y(6, 1.0);
    const Vec b = {0.0, 1.0, 2.0, 3.0};
    const QByteArray report = header("DC2FIT", 1100, "Require SD(1) .ne. Zero") + closing();
    // Zero, negative zero (which compares equal to zero) and NaN are all rejected with 1100.
    // dc2fit then returns without touching the outputs or SIGFAC, which keep runFit's presets.
    for (double first : {0.0, -0.0, qQNaN()}) {
        Vec sd(6, 1.0);
        sd[0] = first;
        const FitResult r = runFit(x, y, sd, b, 8);
        QCOMPARE(r.ierr, I64(1100));
        QCOMPARE(r.output, report);
        QCOMPARE(r.values, Vec(4, 7.0));
        QCOMPARE(r.derivatives, Vec(4, 7.0));
        QCOMPARE(r.sigfac, -1.0);
    }
}

void tst_Splines::severityOffset()
{
    const Vec x = {0.0, 0.5, 1.5, 2.5, 3.0};
    const Vec ones(5, 1.0);
    const Vec b = {0.0, 1.0, 2.0, 3.0};

    // ermset(-2) silences the report while IERR is still set. Calling ermset(0) straight after it
    // restores printing before any other run.
    ermset(-2);
    const FitResult quiet = runFit(x, ones, ones, b, 8);
    ermset(0);
    QCOMPARE(quiet.ierr, I64(100));
    QVERIFY(quiet.output.isEmpty());
    QCOMPARE(m77err.idelta, I64(0));

    // With ermset back at 0, the same input prints the full report again.
    const FitResult loud = runFit(x, ones, ones, b, 8);
    QCOMPARE(loud.ierr, I64(100));
    QVERIFY(loud.output.startsWith(header("DC2FIT", 100, "Require NB .ge. 2 and NXY .ge. NB+2")));

    // From 9000 on the offset stays and an empty report is shown.
    TestSupport::StreamCapture capture(stdout);
    ermset(10000);
    const QByteArray empty = capture.finish();
    // ermset prints a report with blank name and message, error number 0 and no closing border.
    QCOMPARE(empty, header(" ", 0, " "));
    QCOMPARE(m77err.idelta, I64(0));
    // A value below the 10000 used just above also leaves idelta at 0.
    ermset(9998);
    QCOMPARE(m77err.idelta, I64(0));
}

void tst_Splines::dbaccChecks_data()
{
    QTest::addColumn<I64>("ir");
    QTest::addColumn<I64>("mt");
    QTest::addColumn<I64>("jt");
    QTest::addColumn<I64>("jtprev");
    QTest::addColumn<I64>("ierrIn");
    QTest::addColumn<I64>("ierrOut");
    QTest::addColumn<I64>("irOut");
    QTest::addColumn<QByteArray>("report");

    // G has 8 rows; a previous triangle is taken to end at row IR - 1.
    QTest::newRow("no rows: nothing at all") << I64(3) << I64(0) << I64(2) << I64(1) << I64(4) << I64(4) << I64(3)
                                             << QByteArray();
    // IR = 1 marks a first call. The stale IERR 2 is cleared to 0, and IR advances by MT to 4.
    QTest::newRow("first call clears IERR2") << I64(1) << I64(3) << I64(1) << I64(9) << I64(2) << I64(0) << I64(4)
                                             << QByteArray();
    // MT = 6 exceeds LDG - IR + 1 = 8 - 4 + 1 = 5.
    QTest::newRow("1: too many rows")
        << I64(4) << I64(6) << I64(1) << I64(1) << I64(0) << I64(1) << I64(4)
        << header("DBACC", 1, "MT must not exceed LDG - IR + 1") + ival("MT", 6) + ival("LDG", 8) + ival(" IR", 4)
               + closing();
    QTest::newRow("2: JT behind JTPREV")
        << I64(4) << I64(2) << I64(1) << I64(2) << I64(0) << I64(2) << I64(4)
        << header("DBACC", 2, "Require JT .ge. JTPREV") + ival("JT", 1) + ival("JTPREV", 2) + closing();
    // JT = 5 exceeds min(JTPREV + NB, IR) = min(5, 3) = 3. The report is printed, yet the rows are
    // still placed, and IR ends at JT + MT = 7.
    QTest::newRow("3: gap of columns, work goes on")
        << I64(3) << I64(2) << I64(5) << I64(1) << I64(0) << I64(3) << I64(7) << dbacc3(5, 1, 3);
    // After report 3, the moved rows need JT + MT - 1 = 9 > LDG rows, so report 4 follows and IR
    // stays 3.
    QTest::newRow("4: moved rows would not fit")
        << I64(3) << I64(5) << I64(5) << I64(1) << I64(0) << I64(4) << I64(3)
        << dbacc3(5, 1, 3) + dbacc4(5, 8, 5);
    // IR = 3 is not a first call, so an IERR of 3 on entry is reported as error 5.
    QTest::newRow("5: IERR2 set on entry")
        << I64(3) << I64(2) << I64(1) << I64(1) << I64(3) << I64(5) << I64(3)
        << header("DBACC", 5, "Value of IERR2 nonzero on entry") + ival("IERR2 on entry", 3) + closing();
}

void tst_Splines::dbaccChecks()
{
    QFETCH(I64, ir);
    QFETCH(I64, mt);
    QFETCH(I64, jt);
    QFETCH(I64, jtprev);
    QFETCH(I64, ierrIn);
    QFETCH(I64, ierrOut);
    QFETCH(I64, irOut);
    QFETCH(QByteArray, report);

    // G is column-major with LDG rows and 5 columns, and entry (i, j) sits at (i - 1) + (j - 1) *
    // LDG.
    const I64 ldg = 8;
    Vec g(ldg * 5, 0.0);
    // Rows before IR: an upper-triangular band; rows from IR: the new rows.
    for (I64 i = 1; i <= ldg; ++i) {
        for (I64 j = 1; j <= 5; ++j)
            g[(i - 1) + (j - 1) * ldg] = i < ir ? (j == 1 ? 2.0 : 0.5) : double(i + j);
    }
    const Vec before = g;
    I64 irIo = ir;
    I64 jtprevIo = jtprev;
    I64 ierr = ierrIn;
    TestSupport::StreamCapture capture(stdout);
    // 4 is NB, the band width that the DBACC reports above print.
    dbacc(g.data(), ldg, 4, &irIo, mt, jt, &jtprevIo, &ierr);
    const QByteArray output = capture.finish();
    QCOMPARE(output, report);
    QCOMPARE(ierr, ierrOut);
    QCOMPARE(irIo, irOut);
    // Every error except 3 must leave G exactly as it was.
    if (ierrOut != 0 && ierrOut != 3)
        QVERIFY(g == before);
    if (ierrOut == 3) {
        // The new rows moved to start at JT, the rows skipped are empty, the
        // rows below the problem are not touched.
        QCOMPARE(jtprevIo, jt);
        auto at = [&](const Vec &m, I64 i, I64 j) { return m[(i - 1) + (j - 1) * ldg]; };
        for (I64 r = ir; r < jt; ++r) {
            for (I64 j = 1; j <= 5; ++j)
                QCOMPARE(at(g, r, j), 0.0);
        }
        // Each moved row must be nonzero at column r - JT + 1. For JT = 5 and MT = 2, rows 5 and 6
        // are checked at columns 1 and 2.
        for (I64 r = jt; r < jt + mt; ++r)
            QVERIFY(at(g, r, r - jt + 1) != 0.0);
        // For the row with JT = 5 and MT = 2, only rows 7 and 8 lie below the problem and must be
        // unchanged.
        for (I64 r = jt + mt; r <= ldg; ++r) {
            for (I64 j = 1; j <= 5; ++j)
                QCOMPARE(at(g, r, j), at(before, r, j));
        }
    }
}

void tst_Splines::dbsolZeroDiagonal_data()
{
    QTest::addColumn<I64>("mode");
    QTest::addColumn<I64>("index");
    // Triangle of 4 columns, band width 2, with a zero at diagonal 2.
    QTest::newRow("mode 1, backwards") << I64(1) << I64(2);
    QTest::newRow("mode 2, forwards") << I64(2) << I64(2);
    QTest::newRow("mode 3, backwards") << I64(3) << I64(2);
}

void tst_Splines::dbsolZeroDiagonal()
{
    QFETCH(I64, mode);
    QFETCH(I64, index);
    const I64 ldg = 5;
    // Band width 2: column 1 diagonal, column 2 superdiagonal, column 3 rhs.
    Vec g = {1, 0, 3, 4, 9, /**/ 1, 1, 1, 0, 0, /**/ 1, 2, 3, 4, 5};
    Vec x = {1, 2, 3, 4};
    double rnorm = -1.0;
    I64 ierr = 0;
    TestSupport::StreamCapture capture(stdout);
    dbsol(mode, g.data(), ldg, 2, 6, 5, x.data(), 4, &rnorm, &ierr);
    const QByteArray output = capture.finish();
    QCOMPARE(ierr, index);
    QCOMPARE(output, header("DBSOL", index, "Singular matrix") + ival("MODE", mode)
                         + ival("Index of zero diag elt", index) + closing());
    // Only mode 1 is checked for RNORM, which must hold 5.0 even though the solve fails.
    if (mode == 1)
        QCOMPARE(rnorm, 5.0);
}

void tst_Splines::householderReflects()
{
    // The reflection that maps (3, 4) onto its first axis also maps a second
    // vector orthogonally: its length stays.
    Vec u = {3.0, 0.0, 4.0};
    double up = 0.0;
    Vec c = {1.0, 7.0, 2.0};
    // The first call with mode 1 builds the reflection from u, using pivot 1 and zeroing from
    // element 3 of 3, and applies it to c. Element 2 of each vector takes no part.
    dhtcc(1, 1, 3, 3, u.data(), &up, c.data(), 3, 1);
    // The pivot becomes -5 = -hypot(3, 4), with the sign opposite to that of u[0].
    QCOMPARE(u[0], -5.0);
    QUORIN_COMPARE_NUM(std::hypot(c[0], c[2]), std::hypot(1.0, 2.0), 1e-15, 0.0);
    QCOMPARE(c[1], 7.0);
    // The reflected pivot is -(u·c)/|u| = -(3·1 + 4·2)/5 = -2.2.
    QUORIN_COMPARE_NUM(c[0], -(3.0 * 1.0 + 4.0 * 2.0) / 5.0, 1e-15, 0.0);

    Vec again = {3.0, 0.0, 4.0};
    // Mode 2 reuses u and up from the first call without rebuilding them. Applied to the original
    // (3, 0, 4), it must give (-5, 0, 0).
    dhtcc(2, 1, 3, 3, u.data(), &up, again.data(), 3, 1);
    QUORIN_COMPARE_NUM(again[0], -5.0, 1e-15, 0.0);
    QUORIN_COMPARE_NUM(again[2], 0.0, 0.0, 1e-15);
}

void tst_Splines::cubicReproduced()
{
    // Knots are unevenly spaced, and 23 samples keep every interval well determined. NW = NB + 5
    // is one more than the minimum.
    const Vec b = {-1.0, 0.5, 1.0, 2.5, 4.0};
    Vec x = linspace(-1.0, 4.0, 23);
    Vec y;
    for (double v : x)
        y.push_back(cubic(v));
    const Vec sd(x.size(), 0.1);
    const FitResult r = runFit(x, y, sd, b, I64(b.size()) + 5);
    QCOMPARE(r.ierr, I64(0));
    QVERIFY(r.output.isEmpty());
    for (size_t i = 0; i < b.size(); ++i) {
        QUORIN_COMPARE_NUM(r.values[i], cubic(b[i]), 1e-12, 1e-12);
        QUORIN_COMPARE_NUM(r.derivatives[i], cubicSlope(b[i]), 1e-12, 1e-12);
    }
    // The residuals of exact cubic samples are only rounding, so SIGFAC must be non-negative and
    // tiny.
    QVERIFY(r.sigfac >= 0.0 && r.sigfac < 1e-10);
}

void tst_Splines::exactCountInterpolates()
{
    // As many points as coefficients: the spline interpolates and SIGFAC is
    // the (zero) residual norm, not a division by zero.
    const Vec b = {0.0, 1.0, 3.0, 4.0};
    const Vec x = {0.0, 0.5, 1.0, 2.0, 3.0, 4.0};
    const Vec y = {1.0, -2.0, 0.5, 3.0, 2.0, 2.5};
    const Vec sd(6, 0.25);
    const FitResult r = runFit(x, y, sd, b, 8);
    QCOMPARE(r.ierr, I64(0));
    QVERIFY(std::isfinite(r.sigfac));
    QVERIFY(r.sigfac < 1e-12);
    // The fitted values and derivatives at the knots, used as Hermite data for dhint order 0, must
    // pass through every sample.
    for (size_t i = 0; i < x.size(); ++i)
        QUORIN_COMPARE_NUM(dhint(x[i], 0, 4, b.data(), r.values.data(), r.derivatives.data()), y[i], 1e-12, 1e-12);
}

void tst_Splines::scipyFits_data()
{
    QTest::addColumn<QJsonObject>("fit");
    const QJsonObject ref = reference();
    QVERIFY(!ref.isEmpty());
    const QJsonArray fits = ref.value(QLatin1String("fits")).toArray();
    // Each entry of "fits" becomes a row named by its "name" field, and the fixture must hold at
    // least five fits.
    QVERIFY(fits.size() >= 5);
    for (const QJsonValue &f : fits) {
        const QJsonObject o = f.toObject();
        QTest::newRow(qPrintable(o.value(QLatin1String("name")).toString())) << o;
    }
}

void tst_Splines::scipyFits()
{
    QFETCH(QJsonObject, fit);
    const Vec x = toVec(fit.value(QLatin1String("x")));
    const Vec y = toVec(fit.value(QLatin1String("y")));
    const Vec sd = toVec(fit.value(QLatin1String("sd")));
    const Vec b = toVec(fit.value(QLatin1String("b")));
    const Vec values = toVec(fit.value(QLatin1String("values")));
    const Vec derivatives = toVec(fit.value(QLatin1String("derivatives")));
    const double sigfac = fit.value(QLatin1String("sigfac")).toDouble();

    // The minimum work size, one more and NXY + 3 must all give the same fit, so the result may
    // not depend on NW.
    for (I64 nw : {I64(b.size()) + 4, I64(b.size()) + 5, I64(x.size()) + 3}) {
        const FitResult r = runFit(x, y, sd, b, nw);
        QCOMPARE(r.ierr, I64(0));
        QVERIFY(r.output.isEmpty());
        // The absolute tolerances scale with the largest expected magnitude, so rows with
        // near-zero entries do not fail on rounding.
        const double valueScale = 1e-12 * maxAbs(values);
        const double slopeScale = 1e-12 * maxAbs(derivatives);
        for (size_t i = 0; i < b.size(); ++i) {
            QUORIN_COMPARE_NUM(r.values[i], values[i], 1e-9, valueScale);
            QUORIN_COMPARE_NUM(r.derivatives[i], derivatives[i], 1e-9, slopeScale);
        }
        QUORIN_COMPARE_NUM(r.sigfac, sigfac, 1e-9, 0.0);
    }
}

void tst_Splines::hermiteScipy_data()
{
    QTest::addColumn<QJsonObject>("spline");
    const QJsonObject ref = reference();
    const QJsonArray list = ref.value(QLatin1String("hermite")).toArray();
    QVERIFY(!list.isEmpty());
    for (const QJsonValue &h : list) {
        const QJsonObject o = h.toObject();
        QTest::newRow(qPrintable(o.value(QLatin1String("name")).toString())) << o;
    }
}

void tst_Splines::hermiteScipy()
{
    QFETCH(QJsonObject, spline);
    const Vec xi = toVec(spline.value(QLatin1String("xi")));
    const Vec fi = toVec(spline.value(QLatin1String("fi")));
    const Vec di = toVec(spline.value(QLatin1String("di")));
    const Vec xs = toVec(spline.value(QLatin1String("x")));
    const QJsonArray orders = spline.value(QLatin1String("orders")).toArray();
    // "orders" holds four lists of expected results, one for each derivative order from 0 to 3 at
    // the points in "x".
    QCOMPARE(orders.size(), 4);
    for (int order = 0; order < 4; ++order) {
        const Vec expected = toVec(orders.at(order));
        const double scale = 1e-12 * maxAbs(expected);
        for (size_t i = 0; i < xs.size(); ++i) {
            const double value = dhint(xs[i], order, I64(xi.size()), xi.data(), fi.data(), di.data());
            QUORIN_COMPARE_NUM(value, expected[i], 1e-10, scale);
        }
    }
}

void tst_Splines::hermiteSearchStartIrrelevant()
{
    const Vec xi = linspace(0.0, 20.0, 21);
    Vec fi;
    Vec di;
    for (double v : xi) {
        fi.push_back(std::sin(v));
        di.push_back(std::cos(v) + 0.3 * v);
    }
    const I64 n = I64(xi.size());
    // The probes include points left and right of the 21 abscissas, both ends and points inside
    // intervals.
    const Vec probes = {-3.0, 0.0, 0.25, 1.0, 7.0, 7.5, 13.0, 19.999, 20.0, 25.0};
    for (int order = 0; order < 4; ++order) {
        for (double x : probes) {
            Vec seen;
            // Start the search from the left end, the right end, far away
            // and after a rising sweep.
            for (double prime : {-100.0, 100.0, 10.5, 3.5}) {
                if (prime == 3.5) {
                    for (double sweep = 0.0; sweep < 20.0; sweep += 0.7)
                        dhint(sweep, 0, n, xi.data(), fi.data(), di.data());
                } else {
                    dhint(prime, 0, n, xi.data(), fi.data(), di.data());
                }
                seen.push_back(dhint(x, order, n, xi.data(), fi.data(), di.data()));
            }
            for (double v : seen)
                QCOMPARE(v, seen.front());
        }
    }
    // At an abscissa: its value and its derivative.
    for (int k : {0, 5, 20}) {
        // At an abscissa, order 0 returns fi exactly and order 1 returns di within rounding.
        QCOMPARE(dhint(xi[k], 0, n, xi.data(), fi.data(), di.data()), fi[k]);
        QUORIN_COMPARE_NUM(dhint(xi[k], 1, n, xi.data(), fi.data(), di.data()), di[k], 1e-13, 1e-13);
    }
    // Another array after a long one: the kept start is out of its range.
    const Vec shortXi = {0.0, 1.0};
    const Vec shortFi = {0.0, 2.0};
    const Vec shortDi = {2.0, 2.0};
    // This leaves the kept search start near index 20 of the long array. A 2-point array must then
    // still find its only interval: the line from (0, 0) to (1, 2) with slope 2 gives 1.0 at 0.5.
    dhint(19.5, 0, n, xi.data(), fi.data(), di.data());
    QCOMPARE(dhint(0.5, 0, 2, shortXi.data(), shortFi.data(), shortDi.data()), 1.0);
    // A NaN abscissa gives NaN rather than a value from some interval.
    QVERIFY(std::isnan(dhint(qQNaN(), 3, n, xi.data(), fi.data(), di.data())));
}

void tst_Splines::hermiteFallingAbscissas()
{
    const Vec xi = {0.0, 1.0, 2.5, 4.0};
    const Vec fi = {1.0, 3.0, 2.0, -1.0};
    const Vec di = {0.5, -1.0, 2.0, 0.0};
    // The same data in falling order must describe the same function.
    const Vec rxi(xi.rbegin(), xi.rend());
    const Vec rfi(fi.rbegin(), fi.rend());
    const Vec rdi(di.rbegin(), di.rend());
    for (double x : {-1.0, 0.0, 0.6, 1.8, 2.5, 3.9, 6.0}) {
        for (int order = 0; order < 4; ++order) {
            const double rising = dhint(x, order, 4, xi.data(), fi.data(), di.data());
            const double falling = dhint(x, order, 4, rxi.data(), rfi.data(), rdi.data());
            if (order >= 2 && x == 2.5)
                continue; // a break point: the two orders pick different sides
            QUORIN_COMPARE_NUM(falling, rising, 1e-12, 1e-12);
        }
    }
}

void tst_Splines::hermiteFewAbscissas()
{
    const double xi = 2.0;
    const double fi = 5.0;
    const double di = 3.0;
    // With one abscissa the function is the constant fi, whatever x is. The test also expects
    // order 7 to return fi, and orders 1 to 3 to return 0.
    QCOMPARE(dhint(7.0, 0, 1, &xi, &fi, &di), 5.0);
    QCOMPARE(dhint(7.0, 7, 1, &xi, &fi, &di), 5.0);
    for (int order = 1; order <= 3; ++order)
        QCOMPARE(dhint(7.0, order, 1, &xi, &fi, &di), 0.0);
    // With no abscissas, dhint returns 0 and the null pointers are passed straight through.
    QCOMPARE(dhint(7.0, 0, 0, nullptr, nullptr, nullptr), 0.0);
    QCOMPARE(dhint(7.0, 1, 0, nullptr, nullptr, nullptr), 0.0);
}

void tst_Splines::norm_data()
{
    QTest::addColumn<Vec>("values");
    QTest::addColumn<I64>("inc");
    QTest::addColumn<double>("expected");

    QTest::newRow("3, 4") << Vec{3.0, 4.0} << I64(1) << 5.0;
    // Squaring these values would underflow, and squaring the huge ones below would overflow, so
    // dnrm2 must scale them. The expected results come from nested hypot calls.
    QTest::newRow("tiny") << Vec{1e-300, 2e-300, 3e-300} << I64(1) << std::hypot(std::hypot(1e-300, 2e-300), 3e-300);
    QTest::newRow("huge") << Vec{1e300, -3e300, 2e300} << I64(1) << std::hypot(std::hypot(1e300, 3e300), 2e300);
    QTest::newRow("huge and ordinary") << Vec{1e300, 1.0} << I64(1) << std::hypot(1e300, 1.0);
    // Next to 1 and 2, 1e-300 squared vanishes, so the result is hypot(1, 2).
    QTest::newRow("tiny and ordinary") << Vec{1e-300, 1.0, 2.0} << I64(1) << std::hypot(1.0, 2.0);
    QTest::newRow("denormal") << Vec{4e-320, 3e-320} << I64(1) << std::hypot(4e-320, 3e-320);
    // A step of 2 takes elements 0 and 2 and skips the 99: hypot(3e-200, 4e-200) = 5e-200.
    QTest::newRow("every other, tiny") << Vec{3e-200, 99.0, 4e-200} << I64(2) << 5e-200;
    // A negative step walks the same two elements from the other end, and the sum is the same.
    QTest::newRow("backwards step") << Vec{3e250, 99.0, 4e250} << I64(-2) << 5e250;
    QTest::newRow("none") << Vec{} << I64(1) << 0.0;
}

void tst_Splines::norm()
{
    QFETCH(Vec, values);
    QFETCH(I64, inc);
    QFETCH(double, expected);
    const I64 step = std::abs(inc);
    // Counts the elements the step reaches, e.g. 3 values with step 2 give (3 - 1)/2 + 1 = 2. An
    // empty vector gives 0.
    const I64 n = values.empty() ? 0 : (I64(values.size()) - 1) / step + 1;
    QUORIN_COMPARE_NUM(dnrm2(n, values.data(), inc), expected, 1e-15, 0.0);
}

// A main without a GUI application. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_Splines)
#include "tst_splines.moc"
