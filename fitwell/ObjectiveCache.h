#pragma once

#include "CurveFit.h"
#include "LogisticKernel.h"

#include <QList>

#include <cmath>
#include <cstring>
#include <vector>

// (x / c)^b of the curves that divide the concentration itself, from the
// logarithms (logX = log x of a cache refreshed with offset 0). x <= 0,
// c <= 0 and infinite values take pow: there the logarithms give not a
// number where pow gives 0, 1 or infinity.
inline double ratioPower(double x, double logX, double c, double logC, double b)
{
    if (!(x > 0) || !(c > 0) || std::isinf(c) || std::isinf(x) || std::isinf(b))
        return std::pow(x / c, b);
    return std::exp(b * (logX - logC));
}

// What a model's objective reads on every evaluation but only changes with
// the fit data: log(x + 1e-10) of each standard (log x for the curves that
// divide x itself) and the weight of each point. One per objective, built
// by the first evaluation on new data.
//
// It stays tied to the class-wide lists by sharing them: a write to a list
// detaches it from the copy kept here, and an assignment replaces its
// buffer, so a caller that sets the data and evaluates the objective
// directly never reads values of an earlier fit.
class ObjectiveCache
{
public:
    // The response each point is weighted by: the weight basis as given, or
    // the response itself unless it is below 0.3 (then the basis).
    enum class Basis { Given, ResponseFrom03 };

    void refresh(QList<double> const &x, QList<double> const &y, QList<double> const &bases, Basis basis,
                 double xOffset = 1e-10)
    {
        if (m_built && CurveFit::g_weightMode == m_mode && xOffset == m_xOffset && same(x, m_x) && same(y, m_y)
            && same(bases, m_bases))
            return;
        rebuild(x, y, bases, basis, xOffset);
    }

    const double *logX() const { return m_logX.data(); }

    // A + (D - A) / (1 + (C / (x + 1e-10))^B)^E at every standard (E = 1 and
    // no power with four), in a buffer kept here: from the logarithms on the
    // vector unit, or by pow where the logarithms do not give it (see
    // logisticPower).
    const double *risingCurve(double a, double d, double c, double b, double e, bool four)
    {
        const std::size_t n = m_curve.size();
        double *out = m_curve.data();
        // The logarithms serve only when they are those of x + 1e-10.
        if (m_logsExact && m_xOffset == 1e-10 && c > 0 && !std::isinf(c)) {
            LogisticKernel::Curve curve;
            curve.a = a;
            curve.d = d;
            curve.logC = std::log(c);
            curve.b = b;
            curve.e = e;
            // pow(t + 1, 1) is t + 1 exactly: the four-parameter form.
            curve.four = four || e == 1.0;
            kernelRun(0, n, curve, out);
            return out;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double power = std::pow(c / (m_x.at(qsizetype(i)) + 1e-10), b);
            out[i] = four ? a + (d - a) / (power + 1) : a + (d - a) / std::pow(power + 1, e);
        }
        return out;
    }
    // D + (A - D) / (1 + (x / C)^B)^E at every standard, for the curves
    // that divide x itself (the cache refreshed with offset 0): the same
    // kernel with bottom and top swapped and the slope negated, since
    // (x / C)^B = (C / x)^-B; per point by ratioPower where the logarithms
    // do not give it.
    const double *fallingCurve(double a, double b, double c, double d, double e, bool four)
    {
        const std::size_t n = m_curve.size();
        double *out = m_curve.data();
        if (m_logsExact && m_xOffset == 0 && c > 0 && !std::isinf(c) && !std::isinf(b)) {
            LogisticKernel::Curve curve;
            curve.a = d;
            curve.d = a;
            curve.logC = std::log(c);
            curve.b = -b;
            curve.e = e;
            // pow(t + 1, 1) is t + 1 exactly: the four-parameter form.
            curve.four = four || e == 1.0;
            kernelRun(0, n, curve, out);
            return out;
        }
        const double logC = c > 0 ? std::log(c) : 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double base = 1 + ratioPower(m_x.at(qsizetype(i)), m_logX[i], c, logC, b);
            out[i] = d + (a - d) / (four ? base : std::pow(base, e));
        }
        return out;
    }
    // The two-component curve: A + (D - A) / (1 + (C_k / (x + 1e-10))^B_k)^E_k
    // with k the DE component (de = C, B[, E]) below mConc and the EP one
    // (ep) from it. Ascending standards split into one run per component,
    // each on the kernel; anything else point by point.
    const double *twoComponentCurve(double mConc, double a, double d, double const *de, double const *ep, bool four)
    {
        const std::size_t n = m_curve.size();
        double *out = m_curve.data();
        std::size_t split = 0;
        while (split < n && mConc > m_x.at(qsizetype(split)))
            ++split;
        bool runs = m_logsExact && m_xOffset == 1e-10;
        for (std::size_t i = split; runs && i < n; ++i)
            runs = !(mConc > m_x.at(qsizetype(i)));
        if (runs) {
            risingRun(0, split, a, d, de[0], de[1], four ? 1.0 : de[2], four, out);
            risingRun(split, n - split, a, d, ep[0], ep[1], four ? 1.0 : ep[2], four, out);
            return out;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double x = m_x.at(qsizetype(i));
            double const *k = mConc > x ? de : ep;
            const double power = std::pow(k[0] / (x + 1e-10), k[1]);
            out[i] = four ? a + (d - a) / (1 + power) : a + (d - a) / std::pow(1 + power, k[2]);
        }
        return out;
    }
    const double *weight() const { return m_weight.data(); }
    // (f_i - y_i) sqrt(w_i) into r: the terms whose squares the
    // least-squares objectives sum, for the least-squares polish. Returns
    // their count; with r null only the count.
    int weightedResiduals(double const *f, double const *y, double *r) const
    {
        const std::size_t n = m_weight.size();
        if (r) {
            for (std::size_t i = 0; i < n; ++i)
                r[i] = (f[i] - y[i]) * std::sqrt(m_weight[i]);
        }
        return static_cast<int>(n);
    }
    // (f_i - y_i) w_i into r: the terms of a sum of absolute deviations
    // w_i |f_i - y_i|, for its extra starts. Returns their count; with r null
    // only the count.
    int absoluteTerms(double const *f, double const *y, double *r) const
    {
        const std::size_t n = m_weight.size();
        if (r) {
            for (std::size_t i = 0; i < n; ++i)
                r[i] = (f[i] - y[i]) * m_weight[i];
        }
        return static_cast<int>(n);
    }
    // The weighted sum of squares sum (f_i - y_i)^2 w_i of the least-squares
    // objectives, point by point in order.
    double weightedSquares(double const *f, double const *y) const
    {
        const std::size_t n = m_weight.size();
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += (f[i] - y[i]) * (f[i] - y[i]) * m_weight[i];
        return sum;
    }

private:
    // Every evaluation checks; only new data rebuild (out of line, so the
    // check stays small enough to inline into the objectives).
    Q_NEVER_INLINE void rebuild(QList<double> const &x, QList<double> const &y, QList<double> const &bases,
                                Basis basis, double xOffset)
    {
        m_x = x;
        m_y = y;
        m_bases = bases;
        m_mode = CurveFit::g_weightMode;
        m_xOffset = xOffset;
        const qsizetype n = x.size();
        m_logX.resize(static_cast<std::size_t>(n));
        m_weight.resize(static_cast<std::size_t>(n));
        m_curve.resize(static_cast<std::size_t>(n));
        m_logsExact = true;
        for (qsizetype i = 0; i < n; ++i) {
            m_logX[static_cast<std::size_t>(i)] = std::log(x.at(i) + xOffset);
            if (!(x.at(i) + xOffset > 0))
                m_logsExact = false;
            const double b = basis == Basis::Given || y.at(i) < 0.3 ? bases.value(i) : y.at(i);
            m_weight[static_cast<std::size_t>(i)] = CurveFit::CalculateFittingWeight(b);
        }
        // Replicates follow each other: one kernel point per run of equal
        // logarithms (equal bits), so slot[i] never falls and a range of
        // standards maps to a range of distinct points.
        m_slot.resize(static_cast<std::size_t>(n));
        m_distinctLogX.clear();
        for (std::size_t i = 0; i < m_logX.size(); ++i) {
            if (m_distinctLogX.empty() || !sameBits(m_logX[i], m_distinctLogX.back()))
                m_distinctLogX.push_back(m_logX[i]);
            m_slot[i] = m_distinctLogX.size() - 1;
        }
        m_distinctCurve.resize(m_distinctLogX.size());
        m_built = true;
    }

    // The rising curve over the standards [first, first + count) into out.
    void risingRun(std::size_t first, std::size_t count, double a, double d, double c, double b, double e, bool four,
                   double *out)
    {
        if (count == 0)
            return;
        if (c > 0 && !std::isinf(c)) {
            LogisticKernel::Curve curve;
            curve.a = a;
            curve.d = d;
            curve.logC = std::log(c);
            curve.b = b;
            curve.e = e;
            // pow(t + 1, 1) is t + 1 exactly: the four-parameter form.
            curve.four = four || e == 1.0;
            kernelRun(first, count, curve, out);
            return;
        }
        for (std::size_t i = first; i < first + count; ++i) {
            const double power = std::pow(c / (m_x.at(qsizetype(i)) + 1e-10), b);
            out[i] = four ? a + (d - a) / (1 + power) : a + (d - a) / std::pow(1 + power, e);
        }
    }

    // The kernel over the standards [first, first + count) into out: once
    // per distinct concentration, then copied to its replicates. The kernel
    // works lane by lane, so a point's value does not depend on where in a
    // block it lands.
    void kernelRun(std::size_t first, std::size_t count, LogisticKernel::Curve const &curve, double *out)
    {
        if (count == 0)
            return;
        const std::size_t from = m_slot[first];
        const std::size_t distinct = m_slot[first + count - 1] + 1 - from;
        if (distinct == count) {
            LogisticKernel::curveValues(m_logX.data() + first, count, curve, out + first);
            return;
        }
        double *values = m_distinctCurve.data();
        LogisticKernel::curveValues(m_distinctLogX.data() + from, distinct, curve, values + from);
        const std::size_t *slot = m_slot.data();
        for (std::size_t i = first; i < first + count; ++i)
            out[i] = values[slot[i]];
    }

    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    static bool same(QList<double> const &a, QList<double> const &b)
    {
        return a.size() == b.size() && a.constData() == b.constData();
    }

    bool m_built = false;
    CF_WeightMode m_mode = CF_WeightInverseYSquared;
    double m_xOffset = 1e-10;
    QList<double> m_x;
    QList<double> m_y;
    QList<double> m_bases;
    std::vector<double> m_logX;
    std::vector<double> m_weight;
    std::vector<double> m_curve;
    std::vector<double> m_distinctLogX;   // logX without repeats of the one before
    std::vector<double> m_distinctCurve;  // the kernel's values at those
    std::vector<std::size_t> m_slot;      // each standard's place in them
    bool m_logsExact = true; // every x + offset > 0
};

// 10^p of the bottom's log offset, once per evaluation: exp is a third of
// the cost of pow and agrees with it to a few ulp of p ln 10.
inline double powerOfTen(double p)
{
    return std::exp(p * 2.302585092994045684);
}

// (c / (x + 1e-10))^b from the logarithms, exp(b (log c - log(x + 1e-10))):
// one exp instead of a pow. c <= 0, an infinite c and x + 1e-10 <= 0 take
// pow itself, whose results there (0, 1, infinity or not a number by the
// signs) the logarithms do not give.
inline double logisticPower(double c, double logC, double b, double x, double logX)
{
    if (!(c > 0) || std::isinf(c) || !(x + 1e-10 > 0))
        return std::pow(c / (x + 1e-10), b);
    return std::exp(b * (logC - logX));
}

// The residuals function of a least-squares model for the polish:
// (f_i - y_i) sqrt(w_i) with f from the model's own curve code (Curve: the
// curve at every standard for p, 10^p0 into its second argument) and the
// weights of its cache, so the objective and its residuals share one
// formula. With r null only the count.
template <const double *(*Curve)(double const *, double &), ObjectiveCache &(*Cache)()>
int leastSquaresTerms(double const *p, double *r)
{
    if (!r)
        return int(CurveFit::g_xConc.size());
    double offset = 0;
    const double *f = Curve(p, offset);
    return Cache().weightedResiduals(f, CurveFit::g_yDEPp.constData(), r);
}
