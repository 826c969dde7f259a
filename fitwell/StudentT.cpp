/*
 * Computes the Student t distribution function and its quantiles on elementary functions of its
 * own: square root by Newton steps; exponential, logarithm, tangent, arctangent and erf by
 * continued fractions and series. StudentTQuantile answers one and two degrees of freedom in
 * closed form. Otherwise HillTQuantile approximates the quantile for a two-sided tail and may
 * refine it through RefineTQuantile, whose Newton steps call StudentTCdf. That function rests on
 * IncompleteBetaRatio and LogGamma, and ErfInverse supplies normal quantiles.
 */
#include "StudentT.h"

#include "FitBasics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kEps = 2.220446049250313e-16; // 2^-52
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kE = 2.71828182845904523536028747135266250L;
constexpr long double kLnPi = 1.1447298858494001742L;
constexpr long double kSqrtHalfPi = 1.2533141373155002512L;
constexpr double kLnSqrtTwoPi = 0.9189385332046728;
constexpr double kSqrtPi = 1.772453850905516;
constexpr double kSqrtTwo = 1.4142135623730951;
constexpr double kLn10 = 2.302585092994046;

constexpr double kInf = std::numeric_limits<double>::infinity();

// ln 1 .. ln 10 for the leading digit of the logarithm's scaled argument.
constexpr double kLnDigit[11] = {
    0.0,
    0.0,
    0.6931471805599453,
    1.0986122886681098,
    1.3862943611198906,
    1.6094379124341003,
    1.791759469228055,
    1.9459101490553132,
    2.0794415416798357,
    2.1972245773362196,
    kLn10,
};

// e^-x for |x| < 2 as a continued fraction, 24 levels deep.
double ExpReciprocalFraction(double x)
{
    double level = 1.0;
    for (int k = 24; k >= 1; --k)
        level = 1.0 + x / k - (x / (k + 1)) / level;
    return 1.0 - x / level;
}

// 2 atanh(a) = ln((1 + a) / (1 - a)) for small a.
double LogFraction(double a)
{
    const double s = a * a;
    // Denominators 2k - 1 with numerators k^2 a^2, evaluated from level 24 upwards; the tail
    // starts at 49 = 2 * 25 - 1.
    double level = 49.0;
    for (int k = 24; k >= 1; --k)
        level = (2 * k - 1) - double(k) * k * s / level;
    return 2.0 * a / level;
}

} // namespace

namespace StudentTMath {

double Sqrt(double x)
{
    if (std::isnan(x))
        return x;
    if (x < 0.0)
        return kNaN;
    if (x < kEps)
        return 0.0;
    if (std::fabs(x - 1.0) < kEps)
        return x;
    if (std::isinf(x))
        return x;
    double factor = 1.0;
    // Quartering halves the root, so x ends in (1, 4] with the halvings kept in factor; example:
    // 100 becomes 1.5625 with factor 8, root 1.25, answer 10.
    while (x > 4.0) {
        x /= 4.0;
        factor *= 2.0;
    }
    double u = x / 2.0;
    // Newton steps from x / 2 stop once u and x / u agree to 2^-52 relative to u + 1, or after 100
    // steps.
    for (int i = 0; i < 100; ++i) {
        u = (u + x / u) / 2.0;
        if (std::fabs(u - x / u) / (u + 1.0) < kEps)
            break;
    }
    return factor * u;
}

double Exp(double x)
{
    if (std::isnan(x))
        return x;
    if (std::fabs(x) < kEps)
        return 1.0;
    if (std::fabs(x) < 2.0)
        return 1.0 / ExpReciprocalFraction(x);
    // Beyond these magnitudes e^n leaves even the extended range; this also
    // keeps the integer part representable.
    if (x > 20000.0)
        return kInf;
    if (x < -20000.0)
        return 0.0;
    // n is x rounded to the nearest integer so the remainder r stays within 0.5 for the fraction.
    // Example: 3.7 truncates to 3, its remainder 0.7 moves n to 4 and r becomes -0.3.
    long long n = static_cast<long long>(x);
    const double remainder = x - static_cast<double>(n);
    if (remainder > 0.5)
        ++n;
    else if (remainder < -0.5)
        --n;
    const double r = x - static_cast<double>(n);

    // e^|n| by repeated squaring in long double, inverted for negative n; with n = 4 the bits
    // select e^4 alone.
    long double power = 1.0L;
    long double base = kE;
    unsigned long long m = static_cast<unsigned long long>(n < 0 ? -n : n);
    while (m > 0) {
        if (m & 1ULL)
            power *= base;
        base *= base;
        m >>= 1;
    }
    if (n < 0)
        power = 1.0L / power;
    return static_cast<double>(power * (1.0 / ExpReciprocalFraction(r)));
}

double Log(double x)
{
    if (std::isnan(x))
        return x;
    if (x < 0.0)
        return kNaN;
    if (x < kEps)
        return -kInf;
    if (std::fabs(x - 1.0) < kEps)
        return 0.0;
    if (std::isinf(x))
        return x;
    // ln x = 2 atanh((x - 1) / (x + 1)), which LogFraction evaluates quickly while x is near 1.
    if (x >= 0.5 && x <= 1.5) {
        const double a = (x - 1.0) / (x + 1.0);
        return LogFraction(a);
    }
    double m = x;
    int decades = 0;
    while (m > 10.0) {
        m /= 10.0;
        ++decades;
    }
    while (m < 1.0) {
        m *= 10.0;
        --decades;
    }
    // m lies in [1, 10], and it can equal 10, hence the table entry for 10. Example: 250 gives m =
    // 2.5, two decades, k = 2, ratio 1.25, so ln 1.25 + ln 2 + 2 ln 10.
    const int k = static_cast<int>(m);
    const double ratio = m / k;
    const double a = (ratio - 1.0) / (ratio + 1.0);
    return LogFraction(a) + kLnDigit[k] + decades * kLn10;
}

long double TanExtended(long double x)
{
    if (std::isnan(x))
        return x;
    if (std::fabs(x) < 0x1p-63L)
        return 0.0L;
    // Two reductions by whole multiples of pi; a value still beyond pi after them is returned as
    // NaN.
    for (int i = 0; i < 2 && std::fabs(x) > kPi; ++i)
        x -= std::trunc(x / kPi) * kPi;
    if (std::fabs(x) > kPi)
        return std::numeric_limits<long double>::quiet_NaN();
    const bool negative = x < 0.0L;
    const long double ax = std::fabs(x);
    // The fraction x / (1 - x^2 / (3 - x^2 / (5 - ...))) gets more levels for arguments above 1.
    const int n = ax <= 1.0L ? 25 : 35;
    const long double s = ax * ax;
    long double level = 2 * n - 1;
    for (int k = n - 1; k >= 1; --k)
        level = (2 * k - 1) - s / level;
    const long double t = ax / level;
    return negative ? -t : t;
}

double Atan(double x)
{
    if (std::isnan(x))
        return x;
    if (std::fabs(x) < kEps)
        return 0.0;
    const bool negative = x < 0.0;
    const double ax = std::fabs(x);
    double result;
    // Up to 2.5 a continued fraction in x^2 whose depth grows with |x|; beyond that the series
    // pi/2 - 1/x + 1/(3x^3) - 1/(5x^5) + ..., with fewer term pairs as terms shrink faster.
    if (ax <= 2.5) {
        const int n = ax < 0.5 ? 15 : ax < 1.0 ? 25 : ax < 1.5 ? 35 : ax < 2.0 ? 45 : 52;
        const double s = ax * ax;
        double level = 2 * n - 1;
        for (int k = n - 1; k >= 1; --k)
            level = (2 * k - 1) + double(k) * k * s / level;
        result = ax / level;
    } else {
        const int pairs = ax < 3.0 ? 9
            : ax < 4.0 ? 8
            : ax < 5.0 ? 7
            : ax < 7.0 ? 6
            : ax < 11.0 ? 5
            : ax < 25.0 ? 4
            : ax < 100.0 ? 3
            : ax < 1000.0 ? 2
                          : 1;
        result = static_cast<double>(kPi / 2) - 1.0 / ax;
        const double inverseSquare = 1.0 / (ax * ax);
        double power = 1.0 / ax; // 1 / x^(2j - 1)
        for (int j = 1; j <= pairs; ++j) {
            power *= inverseSquare;
            const double plus = power / (4 * j - 1);
            power *= inverseSquare;
            const double minus = power / (4 * j + 1);
            result += plus - minus;
        }
    }
    return negative ? -result : result;
}

double Erf(double x)
{
    if (std::isnan(x))
        return x;
    if (std::fabs(x) < kEps)
        return 0.0;
    const bool negative = x < 0.0;
    const double ax = std::fabs(x);
    double result;
    // Large arguments use a continued fraction for the complement 1 - erf, small ones a 60-level
    // fraction in x^2 times 2x e^-x^2 / sqrt(pi).
    if (ax > 2.1) {
        const double z = 2.0 * ax;
        double level = z;
        for (int k = 59; k >= 1; --k)
            level = z + 2.0 * k / level;
        result = 1.0 - 2.0 * Exp(-ax * ax) / (kSqrtPi * level);
    } else {
        const double s = ax * ax;
        double level = (2 * 60 - 1) - 2.0 * s;
        for (int k = 59; k >= 1; --k)
            level = ((2 * k - 1) - 2.0 * s) + 4.0 * k * s / level;
        result = 2.0 * ax * Exp(-s) / (kSqrtPi * level);
    }
    return negative ? -result : result;
}

} // namespace StudentTMath

double StudentTQuantile(double p, double df)
{
    using namespace StudentTMath;
    // One degree of freedom is the Cauchy distribution: tan(pi (p - 1/2)), computed in long
    // double.
    if (std::fabs(df - 1.0) < kEps)
        return static_cast<double>(TanExtended(kPi * (static_cast<long double>(p) - 0.5L)));
    // Two degrees: (2p - 1) / sqrt(2p(1 - p)); example: p = 0.75 gives 0.5 / sqrt(0.375) = 0.8165.
    if (std::fabs(df - 2.0) < kEps) {
        const double c = 2.0 * p - 1.0;
        const double e = 2.0 * p * (1.0 - p);
        return c / Sqrt(e);
    }
    // HillTQuantile works on the two-sided tail P and returns a non-negative t; the sign follows
    // the side of p.
    const double P = 2.0 * std::min(p, 1.0 - p);
    const double t = HillTQuantile(P, df);
    return p < 0.5 ? -t : t;
}

double HillTQuantile(double P, double df)
{
    using namespace StudentTMath;
    const double a = 1.0 / (df - 0.5);
    const double b = 48.0 / (a * a);
    double c = ((20700.0 * a / b - 98.0) * a - 16.0) * a + 96.36;
    const double d = ((94.5 / (b + c) - 3.0) / b + 1.0) * Sqrt(a) * kSqrtHalfPi * df;
    double y = Exp((2.0 / df) * Log(d * P));

    // Larger y = (d P)^(2 / df) takes an expansion around x = sqrt(2) erfinv(P - 1), the normal
    // quantile at P / 2; this branch returns without refinement.
    if (y > 0.05 + a) {
        const double x = kSqrtTwo * ErfInverse(P - 1.0);
        y = x * x;
        if (df < 5.0)
            c = c + 0.3 * (df - 4.5) * (x + 0.6);
        c = (((0.05 * d * x - 5.0) * x - 7.0) * x - 2.0) * x + b + c;
        y = (((((0.4 * y + 6.3) * y + 36.0) * y + 94.5) / c - y - 3.0) / b + 1.0) * x;
        y = a * y * y;
        if (y > 0.1)
            y = Exp(y) - 1.0;
        else
            y = ((y + 4.0) * y + 12.0) * y * y / 24.0 + y;
        return Sqrt(df * y);
    }

    y = ((1.0 / (3.0 * ((df + 6.0) / (df * y) - 0.089 * d - 0.822) * (df + 2.0)) + 0.5 / (df + 4.0)) * y - 1.0)
            * (df + 1.0) / (df + 2.0)
        + 1.0 / y;
    return RefineTQuantile(Sqrt(df * y), P / 2.0, df);
}

double RefineTQuantile(double t0, double q, double df)
{
    using namespace StudentTMath;
    // Logarithm of the t density's constant, ln Gamma((df + 1) / 2) - (ln pi + ln df) / 2 - ln
    // Gamma(df / 2), kept in long double.
    const long double densityConstant = static_cast<long double>(LogGamma((df + 1.0) / 2.0))
        - (kLnPi + static_cast<long double>(Log(df))) / 2.0L
        - static_cast<long double>(LogGamma(df / 2.0));
    double t = t0;
    for (int i = 0; i < 6; ++i) {
        const double density = Exp(static_cast<double>(
            densityConstant - static_cast<long double>((df + 1.0) / 2.0 * Log(1.0 + t * t / df))));
        const double delta = (1.0 - StudentTCdf(t, df) - q) / density;
        // The upper tail falls with slope -density, so Newton adds (tail - q) / density; the
        // bracket adds a second-order term from the density's log-derivative -(df + 1) t / (t^2 +
        // df).
        t = t + delta * (1.0 + delta * t * (df + 1.0) / (2.0 * (t * t + df)));
    }
    return t;
}

double StudentTCdf(double t, double df)
{
    using namespace StudentTMath;
    // Closed forms for one and two degrees of freedom; example: df = 2, t = 1 gives 0.5 + 1 / (2
    // sqrt 3) = 0.789.
    if (df == 1.0)
        return static_cast<double>(0.5L + Atan(t) / kPi);
    if (df == 2.0)
        return 0.5 + t / (2.0 * Sqrt(t * t + 2.0));

    const double h = df / 2.0;
    const double t2 = t * t;
    double tail;
    // Both branches take the tail from the incomplete beta ratio with h = df / 2, switching to
    // I_z(a, b) = 1 - I_(1-z)(b, a) once z passes (a + 1) / (a + b + 2).
    if (df > t2) {
        const double z = t2 / (t2 + df);
        double u;
        if (z < kEps)
            u = 0.0;
        else if (z < 1.5 / (h + 2.5))
            u = IncompleteBetaRatio(0.5, h, z);
        else
            u = 1.0 - IncompleteBetaRatio(h, 0.5, 1.0 - z);
        tail = 0.5 - u / 2.0;
    } else {
        const double z = df / (df + t2);
        if (z < kEps)
            tail = 0.0;
        else if (z < (h + 1.0) / (h + 2.5))
            tail = IncompleteBetaRatio(h, 0.5, z) / 2.0;
        else
            tail = (1.0 - IncompleteBetaRatio(0.5, h, 1.0 - z)) / 2.0;
    }
    return t > 0.0 ? 1.0 - tail : tail;
}

double IncompleteBetaRatio(double a, double b, double x)
{
    using namespace StudentTMath;
    // x^a (1 - x)^b / (a B(a, b)) through logarithms; at x = 0 or 1 a logarithm is minus infinity
    // and Exp returns 0.
    const double front = Exp(a * Log(x) + b * Log(1.0 - x) - (LogGamma(a) + LogGamma(b) - LogGamma(a + b))) / a;

    // Modified Lentz evaluation of 1 / (1 + d1 / (1 + d2 / (1 + ...))).
    double C = 1.0 / (1.0 - (a + b) * x / (a + 1.0));
    double D = 1.0;
    double f = C;
    // At most 103 pairs of terms; stops once the last factor D * C is within 1e-15 of 1, when f no
    // longer changes.
    for (int i = 2; i <= 206; ++i) {
        const int m = i / 2;
        double term;
        if (i % 2 == 0)
            term = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        else
            term = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
        C = 1.0 / (1.0 + term * C);
        D = 1.0 + term / D;
        f = f * D * C;
        if (std::fabs(D * C - 1.0) < 1e-15)
            break;
    }
    return front * f;
}

double LogGamma(double x)
{
    using namespace StudentTMath;
    static constexpr long double kLanczos[15] = {
        0.99999999999999709182L,
        57.156235665862923517L,
        -59.597960355475491248L,
        14.136097974741747174L,
        -0.49191381609762019978L,
        3.3994649984811888699e-5L,
        4.6523628927048575665e-5L,
        -9.8374475304879564677e-5L,
        1.5808870322491248884e-4L,
        -2.1026444172410488319e-4L,
        2.1743961811521264320e-4L,
        -1.6431810653676389022e-4L,
        8.4418223983852743293e-5L,
        -2.6190838401581408670e-5L,
        3.6899182659531622704e-6L,
    };
    if (std::fabs(x - 1.0) < kEps)
        return 0.0;
    if (x < kEps)
        return kInf;
    const double z = x - 1.0;
    long double sum = kLanczos[0];
    for (int k = 1; k < 15; ++k)
        sum += kLanczos[k] / (static_cast<long double>(z) + k);
    const double shifted = z + 5.2421875;
    // Lanczos form: ln sum + ln sqrt(2 pi) + (z + 1/2) ln(shifted) - shifted.
    return Log(static_cast<double>(sum)) + kLnSqrtTwoPi + (x - 0.5) * Log(shifted) - shifted;
}

double ErfInverse(double y)
{
    using namespace StudentTMath;
    // w = -ln(1 - y^2) selects one of two polynomial fits, in w - 2.5 or sqrt(w) - 3, whose
    // product with y starts the iteration.
    const double w = -Log((1.0 - y) * (1.0 + y));
    double poly;
    if (w < 5.0) {
        const double v = w - 2.5;
        poly = 2.81022636e-08;
        poly = 3.43273939e-07 + poly * v;
        poly = -3.5233877e-06 + poly * v;
        poly = -4.39150654e-06 + poly * v;
        poly = 0.00021858087 + poly * v;
        poly = -0.00125372503 + poly * v;
        poly = -0.00417768164 + poly * v;
        poly = 0.246640727 + poly * v;
        poly = 1.50140941 + poly * v;
    } else {
        const double v = Sqrt(w) - 3.0;
        poly = -0.000200214257;
        poly = 0.000100950558 + poly * v;
        poly = 0.00134934322 + poly * v;
        poly = -0.00367342844 + poly * v;
        poly = 0.00573950773 + poly * v;
        poly = -0.0076224613 + poly * v;
        poly = 0.00943887047 + poly * v;
        poly = 1.00167406 + poly * v;
        poly = 2.83297682 + poly * v;
    }
    const double x0 = poly * y;

    // The step leaves out the derivative's 2 / sqrt(pi) and uses the weight of
    // the value before the previous update; it still converges well within the
    // fixed number of steps.
    double x = x0;
    double lagged = x0;
    for (int step = 0; step < 55; ++step) {
        const double E = Exp(-lagged * lagged);
        const double g = (Erf(x) - y) / E;
        // The divisor is clamped to [0.8, 1.2], so one step moves at most 1.25 g; the loop always
        // takes 55 steps.
        const double s = std::clamp(1.0 + g * x, 0.8, 1.2);
        lagged = x;
        x = x - g / s;
    }
    return x;
}
