/*
 * Fits a weighted least-squares cubic spline at given break points and evaluates cubic Hermite
 * curves. dc2fit checks its inputs and writes, for each point, one weighted row of the four
 * non-zero B-spline values. It hands each interval's rows to dbacc, solves with dbsol and turns
 * the NB + 2 coefficients into break-point values and slopes with dtrc2c. dc2bas reads B-splines
 * from a knot table that buildKnotTable keeps in file-scope state. dhint remembers its last
 * interval between calls.
 */
#include "SplineRoutines.h"

#include <algorithm>
#include <cmath>

namespace {

// Knots around the current interval of dc2bas, on the scaled axis u = x * s:
// entries 0..7 are knots left - 3 .. left + 4, the interval is [knot 3, knot 4].
double s_knots[8] = {0, 0, 0, 0, 0, 0, 0, 0};
double s_knotScale = 1.0;

// Interval of the previous dhint call: consecutive calls usually stay close.
std::int64_t s_hermiteStart = 1;

// Four cubic B-splines are non-zero on each interval, so rows have four coefficient columns;
// column 5 of the work array holds the weighted response.
constexpr std::int64_t kBandWidth = 4;

void buildKnotTable(std::int64_t left, const double b[], std::int64_t nb)
{
    const double scale = (nb - 1) / (b[nb - 1] - b[0]);
    const double firstStep = (b[1] - b[0]) * scale;
    const double lastStep = (b[nb - 1] - b[nb - 2]) * scale;
    // Beyond either end the table repeats the first or last break-point step. Example: b = {0, 2,
    // 5} gives scale 0.4 and steps 0.8 and 1.2; left 1 fills -2.4, -1.6, -0.8, 0, 0.8, 2, 3.2,
    // 4.4, so the interval is [0, 0.8].
    for (int k = 0; k < 8; ++k) {
        const std::int64_t index = left - 3 + k;
        if (index < 1)
            s_knots[k] = b[0] * scale - static_cast<double>(1 - index) * firstStep;
        else if (index > nb)
            s_knots[k] = b[nb - 1] * scale + static_cast<double>(index - nb) * lastStep;
        else
            s_knots[k] = b[index - 1] * scale;
    }
    s_knotScale = scale;
}

// Values at u of the B-splines of order `order` (1 to 4) that are non-zero
// on [knot 3, knot 4]; out[0..order-1] belong to the splines starting at
// knots 4 - order .. 3 (de Boor's recurrence).
void bsplineValues(double u, int order, double out[4])
{
    const double *t = s_knots;
    double deltaR[3];
    double deltaL[3];
    out[0] = 1.0;
    // Each pass raises the order by one from the constant spline, using knot distances right
    // (deltaR) and left (deltaL) of u; it reads whatever table was last built.
    for (int j = 0; j < order - 1; ++j) {
        deltaR[j] = t[4 + j] - u;
        deltaL[j] = u - t[3 - j];
        double saved = 0.0;
        for (int i = 0; i <= j; ++i) {
            const double term = out[i] / (deltaR[i] + deltaL[j - i]);
            out[i] = saved + deltaR[i] * term;
            saved = deltaL[j - i] * term;
        }
        out[j + 1] = saved;
    }
}

} // namespace

void dc2bas(double x, std::int64_t ideriv, std::int64_t left, std::int64_t *newTable, const double b[],
            std::int64_t nb, double bas[])
{
    for (int i = 0; i < 4; ++i)
        bas[i] = 0.0;
    // Bad arguments leave bas all zero: left must lie in 1 .. nb - 1 and ideriv in 0 .. 3.
    if (nb < 2 || left < 1 || left > nb - 1 || ideriv < 0 || ideriv > 3)
        return;
    // A zero *newTable reuses the last table whatever interval it was built for, so callers set it
    // whenever left changes, as dc2fit does on advancing.
    if (*newTable != 0) {
        buildKnotTable(left, b, nb);
        *newTable = 0;
    }
    const double *t = s_knots;
    const double u = x * s_knotScale;
    const int r = static_cast<int>(ideriv);
    const int lowOrder = 4 - r;
    double low[4];
    bsplineValues(u, lowOrder, low);

    // Each cubic B-spline j (starting at knot j) as a coefficient vector,
    // differentiated r times on the knots, then summed against the
    // lower-order values.
    for (int j = 0; j < 4; ++j) {
        double a[4] = {0, 0, 0, 0};
        a[j] = 1.0;
        for (int m = 1; m <= r; ++m) {
            const int order = 4 - m;
            // Running i downwards lets each difference read a[i - 1] of the previous derivative
            // before it is overwritten.
            for (int i = 3; i >= m; --i)
                a[i] = order * (a[i] - a[i - 1]) / (t[i + order] - t[i]);
        }
        double sum = 0.0;
        for (int i = r; i < 4; ++i)
            sum += a[i] * low[i - r];
        // The derivatives were taken in u = x * s, so each order contributes a factor s to give
        // d/dx, hence s^r.
        bas[j] = sum * std::pow(s_knotScale, r);
    }
}

void dtrc2c(const double b[], std::int64_t nb, const double coef[], double ybkpt[], double ypbkpt[])
{
    double values[4];
    double slopes[4];
    for (std::int64_t i = 1; i <= nb; ++i) {
        // The last break point has no interval of its own and is read at the right end of interval
        // nb - 1; the four coefficients from number left onwards belong to that interval.
        const std::int64_t left = std::min(i, nb - 1);
        std::int64_t newTable = 1;
        dc2bas(b[i - 1], 0, left, &newTable, b, nb, values);
        dc2bas(b[i - 1], 1, left, &newTable, b, nb, slopes);
        double y = 0.0;
        double yp = 0.0;
        for (int k = 0; k < 4; ++k) {
            y += values[k] * coef[left - 1 + k];
            yp += slopes[k] * coef[left - 1 + k];
        }
        ybkpt[i - 1] = y;
        ypbkpt[i - 1] = yp;
    }
}

void dc2fit(const double x[], const double y[], const double sd[], std::int64_t nxy, const double b[],
            std::int64_t nb, double w[], std::int64_t nw, double ybkpt[], double ypbkpt[], double *sigfac,
            std::int64_t *ierr)
{
    // Input errors with codes below 1100 zero every output; codes 1100 and 1200 set ierr without
    // touching the outputs.
    auto failed = [&](std::int64_t code) {
        *ierr = code;
        for (std::int64_t i = 0; i < nb; ++i) {
            ybkpt[i] = 0.0;
            ypbkpt[i] = 0.0;
        }
    };
    *ierr = 0;

    if (nb < 2 || nxy < nb + 2) {
        failed(100);
        ierm1("DC2FIT", 100, 0, "Require NB .ge. 2 and NXY .ge. NB+2", "NB", nb, ',');
        ierv1("NXY", nxy, '.');
        return;
    }
    for (std::int64_t i = 1; i < nb; ++i) {
        if (!(b[i - 1] < b[i])) {
            failed(200);
            ierm1("DC2FIT", 200, 0, "Require knots, B(I), to be strictly increasing.", "I", i, ',');
            derv1("B(I)", b[i - 1], ',');
            derv1("B(I+1)", b[i], '.');
            return;
        }
    }
    if (nw < nb + 4) {
        failed(300);
        ierm1("DC2FIT", 300, 0, "Require NW .ge. NB+4", "NW", nw, ',');
        ierv1("NB", nb, '.');
        return;
    }
    if (sd[0] == 0.0 || std::isnan(sd[0])) {
        *ierr = 1100;
        ermsg("DC2FIT", 1100, 0, "Require SD(1) .ne. Zero", '.');
        return;
    }
    for (std::int64_t i = 2; i <= nxy; ++i) {
        if (x[i - 2] > x[i - 1]) {
            failed(400);
            ierm1("DC2FIT", 400, 0, "Require abcissas, X(I), to be nondecreasing.", "I", i, ',');
            derv1("X(I-1)", x[i - 2], ',');
            derv1("X(I)", x[i - 1], '.');
            return;
        }
    }
    if (b[0] > x[0] || b[nb - 1] < x[nxy - 1]) {
        failed(500);
        derm1("DC2FIT", 500, 0, "Require B(1) .LE. X(1) and B(NB) .ge. XI(NXY)", "B(1)", b[0], ',');
        derv1("X(1)", x[0], ',');
        derv1("B(NB)", b[nb - 1], ',');
        derv1("X(NXY)", x[nxy - 1], '.');
        return;
    }

    // A negative SD(1) gives every point the weight 1 / |SD(1)|; otherwise each point is weighted
    // by 1 / SD(I), which must be positive.
    const bool commonWeight = sd[0] < 0.0;
    const double commonWeightValue = 1.0 / std::fabs(sd[0]);
    auto W = [w, nw](std::int64_t i, std::int64_t j) -> double & { return w[(i - 1) + (j - 1) * nw]; };
    auto dbaccFailed = [&](std::int64_t base, std::int64_t ierr2) {
        failed(base + ierr2);
        ermsg("DC2FIT", base + ierr2, 0, "Error detected in subroutine DBACC", '.');
    };

    std::int64_t ir = 1;
    std::int64_t jtprev = 1;
    std::int64_t ierr2 = 0;
    std::int64_t interval = 1;
    std::int64_t waiting = 0;
    std::int64_t newTable = 1;
    double basis[4];
    for (std::int64_t i = 1; i <= nxy; ++i) {
        // Rows collect from row ir; when the next would pass row nw they go to dbacc early, and if
        // ir still exceeds nw after that the array is too small (code 600).
        if (ir + waiting > nw) {
            dbacc(w, nw, kBandWidth, &ir, waiting, interval, &jtprev, &ierr2);
            waiting = 0;
            if (ierr2 != 0) {
                dbaccFailed(700, ierr2);
                return;
            }
            if (ir > nw) {
                failed(600);
                ierm1("DC2FIT", 600, 0, "Need larger dimension NW.", "NW", nw, '.');
                return;
            }
        }
        // A point moves on only when strictly beyond the interval's right break point, so a point
        // on a break point stays left; finished rows go to dbacc with the interval as first
        // non-zero column.
        while (interval < nb - 1 && x[i - 1] > b[interval]) {
            dbacc(w, nw, kBandWidth, &ir, waiting, interval, &jtprev, &ierr2);
            waiting = 0;
            if (ierr2 != 0) {
                dbaccFailed(800, ierr2);
                return;
            }
            newTable = 1;
            ++interval;
        }
        double weight = commonWeightValue;
        if (!commonWeight) {
            const double s = sd[i - 1];
            if (!(s > 0.0)) {
                *ierr = 1200;
                derm1("DC2FIT", 1200, 0, "With SD(1) > 0  require all SD(I) > 0.", "SD(1)", sd[0], ',');
                ierv1("I", i, ',');
                derv1("SD(I)", s, '.');
                return;
            }
            weight = 1.0 / s;
        }
        dc2bas(x[i - 1], 0, interval, &newTable, b, nb, basis);
        const std::int64_t row = ir + waiting;
        for (int k = 0; k < 4; ++k)
            W(row, k + 1) = basis[k] * weight;
        W(row, 5) = y[i - 1] * weight;
        ++waiting;
    }
    dbacc(w, nw, kBandWidth, &ir, waiting, interval, &jtprev, &ierr2);
    if (ierr2 != 0) {
        dbaccFailed(900, ierr2);
        return;
    }

    const std::int64_t nc = nb + 2;
    double rnorm = 0.0;
    std::int64_t ierr3 = 0;
    double *coef = &W(1, 5);
    // The solution overwrites column 5 from row 1, which is why coef points there.
    dbsol(1, w, nw, kBandWidth, ir, jtprev, coef, nc, &rnorm, &ierr3);
    if (ierr3 != 0) {
        failed(1000 + ierr2);
        ermsg("DC2FIT", 1000 + ierr2, 0, "Singularity noted in DBSOL.", '.');
        return;
    }
    *sigfac = rnorm / std::sqrt(static_cast<double>(std::max<std::int64_t>(1, nxy - nc)));
    dtrc2c(b, nb, coef, ybkpt, ypbkpt);
}

double dhint(double x, std::int64_t nder, std::int64_t n, const double xi[], const double fi[],
             const double di[])
{
    if (n <= 0)
        return 0.0;
    if (n == 1)
        return (nder >= 1 && nder <= 3) ? 0.0 : fi[0];
    if (std::isnan(x))
        return x;

    // Interval k is [xi(k), xi(k+1)], taken half-open on the side away from
    // the start so that a break point always belongs to the same interval.
    std::int64_t k = s_hermiteStart;
    // The stored start may come from a call with another n, so one outside 1 .. n - 1 is replaced
    // by the middle interval.
    if (k < 1 || k > n - 1)
        k = std::max<std::int64_t>(1, n / 2);
    const bool rising = xi[1] > xi[0];
    auto before = [&](double a) { return rising ? x < a : x > a; };
    // Example: rising xi = {0, 1, 2} and x = 1 move k from 1 to 2, so the break point is read as t
    // = 0 on [1, 2]. Points outside the range extrapolate the end cubic.
    while (k > 1 && before(xi[k - 1]))
        --k;
    while (k < n - 1 && !before(xi[k]))
        ++k;
    s_hermiteStart = k;

    const double x0 = xi[k - 1];
    const double h = xi[k] - x0;
    const double t = (x - x0) / h;
    const double f0 = fi[k - 1];
    const double f1 = fi[k];
    // Slopes are scaled by h so the basis works in t from 0 to 1; each derivative order then
    // divides by h once.
    const double d0 = di[k - 1] * h;
    const double d1 = di[k] * h;
    switch (nder) {
    case 1:
        return ((6 * t * t - 6 * t) * (f0 - f1) + (3 * t * t - 4 * t + 1) * d0 + (3 * t * t - 2 * t) * d1) / h;
    case 2:
        return ((12 * t - 6) * (f0 - f1) + (6 * t - 4) * d0 + (6 * t - 2) * d1) / (h * h);
    case 3:
        return (12 * (f0 - f1) + 6 * d0 + 6 * d1) / (h * h * h);
    default: {
        const double s = 1.0 - t;
        return (1 + 2 * t) * s * s * f0 + t * s * s * d0 + t * t * (3 - 2 * t) * f1 + t * t * (t - 1) * d1;
    }
    }
}

void dc2fit_CPPWrapper(const double x[], const double y[], const double sd[], std::int64_t nxy, const double b[],
                       std::int64_t nb, double w[], std::int64_t nw, double ybkpt[], double ypbkpt[],
                       double *sigfac, std::int64_t *ierr)
{
    dc2fit(x, y, sd, nxy, b, nb, w, nw, ybkpt, ypbkpt, sigfac, ierr);
}

double dhint_CPPWrapper(double x, std::int64_t nder, std::int64_t n, const double xi[], const double fi[],
                        const double di[])
{
    return dhint(x, nder, n, xi, fi, di);
}
