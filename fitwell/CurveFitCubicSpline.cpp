/*
 * Fits a weighted least-squares cubic spline through the standards and inverts it.
 * FitLogisticCurves stores the data class-wide and builds the weights and per-response standard
 * deviations. FitLeastSquaresCubicSpline then places breaks at replicate-level starts, and
 * dc2fit_CPPWrapper returns a value and a slope at each break. These three lists define a
 * piecewise cubic Hermite curve: EvaluateFittedModel computes it directly, and
 * ConcentrationByFittedCurve searches it through dhint_CPPWrapper. Beyond the end breaks, both
 * methods extend the curve along the end tangents.
 */
#include "CurveFitCubicSpline.h"

#include "AlgLog.h"
#include "FitBasics.h"
#include "SplineRoutines.h"
#include "Utils.h"

#include <cmath>
#include <limits>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

// The weight basis per response of the fit in progress, shared by every instance and read by
// nm_linear_func.
QList<double> CurveFitCubicSpline::g_yWeights;

namespace {


double entry(QList<double> const &list, qsizetype i)
{
    // An index at or past the end reads as 0, so a spline with fewer breaks still fills every
    // output.
    return i < list.size() ? list.at(i) : 0.0;
}

} // namespace

CurveFitCubicSpline::CurveFitCubicSpline()
    : m_nBreakpts(0)
{
    m_scType = SC_CubicSpline;
}

CurveFitCubicSpline::~CurveFitCubicSpline() = default;

int CurveFitCubicSpline::Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    storeFitSettings(weightMode, scType, maxIters, maxTol);
    return 0;
}

double CurveFitCubicSpline::nm_linear_func(double *p)
{
    // Returns the weighted sum of squared residuals of the line p0 + p1 x, walking only up to the
    // shorter list.
    const qsizetype n = std::min(g_xConc.size(), g_yDEPp.size());
    double sum = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const double x = g_xConc.at(k);
        const double y = g_yDEPp.at(k);
        // Below 0.3 the basis is the response's level value when one exists; otherwise it is the
        // response itself.
        const double basis = (y < 0.3 && k < g_yWeights.size()) ? g_yWeights.at(k) : y;
        const double r = p[0] + p[1] * x - y;
        sum += r * r * CalculateFittingWeight(basis);
    }
    return sum;
}

int CurveFitCubicSpline::FitLogisticCurves(QList<double> const &responses, QList<double> const &concs,
                                           double mConc, double mRatio, double mDEP)
{
    // The mid values go to the members and also, with the data, to the class-wide fields.
    m_mConc = mConc;
    m_mRatio = mRatio;
    m_mDEP = mDEP;
    g_mConc = mConc;
    g_yDEPp = responses;
    g_xConc = concs;

    // The levels, the weights and the break points all come from the cached
    // replicate counts: they must describe these responses.
    // The weights stay empty when the check fails.
    g_yWeights.clear();
    if (!prepareFitInputs("CurveFitCubicSpline", responses, concs, WeightBasis::LevelMean, g_yWeights))
        return -1;

    QList<double> sds;
    sds.reserve(responses.size());
    for (qsizetype j = 0; j < responses.size(); ++j) {
        const double r = responses.at(j);
        // The same 0.3 switch applies here: a response of 0.1 with level value 0.16 gets 0.4, and
        // a response of 4 gets 2.
        sds.append(r < 0.3 ? std::sqrt(g_yWeights.at(j)) : std::sqrt(r));
    }

    const int numBreaks = 4;
    const int code = FitLeastSquaresCubicSpline(responses, concs, sds, numBreaks);

    logWith(AlgLog::Info, [&] {
        return QStringLiteral("CurveFitCubicSpline::FitCubicSpline: numbreaks=") + num(numBreaks)
            + QStringLiteral(", numStdGrps=") + num(static_cast<int>(m_stdNumReps.size()))
            + QStringLiteral("\nx[0]=") + num(concs.first()) + QStringLiteral(" y[0]=")
            + num(responses.first()) + QStringLiteral(" sd[0]=") + num(sds.first())
            + QStringLiteral("\nx[l]=") + num(concs.last()) + QStringLiteral(" y[l]=")
            + num(responses.last()) + QStringLiteral(" sd[l]=") + num(sds.last());
    });

    if (code != 0) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("CurveFitCubicSpline::FitCubicSpline errors out =: ") + num(code);
        });
        return -1;
    }
    return 0;
}

int CurveFitCubicSpline::FitLeastSquaresCubicSpline(QList<double> const &responses, QList<double> const &concs,
                                                    QList<double> const &sds, int nBreakpts)
{
    const int groups = static_cast<int>(m_stdNumReps.size());
    // Needs two to four breaks and at least two more levels than breaks, so 4 breaks need 6
    // levels. This also keeps the level indices used below in range.
    if (nBreakpts < 2 || nBreakpts > 4 || nBreakpts + 2 > groups) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("FitLeastSquaresCubicSpline error: Not supported number of break points or not enought standard groups=")
                + num(groups) + QStringLiteral(", nBreakpts=") + num(nBreakpts);
        });
        return -1;
    }

    // First standard of each replicate level, in the standards' order.
    QList<qsizetype> firstOfGroup;
    qsizetype start = 0;
    // The running totals of the replicate counts give each level's first standard. For example,
    // counts 2, 2, 3 give 0, 2, 4 and a total of 7, which must equal the number of responses.
    for (unsigned char count : m_stdNumReps) {
        firstOfGroup.append(start);
        start += count;
    }
    const qsizetype n = responses.size();
    if (n == 0 || concs.size() != n || sds.size() != n || start != n) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("FitLeastSquaresCubicSpline error: responses, concentrations, standard deviations and replicate counts do not match");
        });
        return -1;
    }

    // Interior breaks sit at level starts. Three breaks add level 3's start; four add the starts
    // of levels t and 2t with t = groups / 3, so 7 levels give levels 2 and 4.
    QList<double> breaks;
    breaks.append(concs.first());
    if (nBreakpts == 3) {
        breaks.append(concs.at(std::min(firstOfGroup.at(3), n - 1)));
    } else if (nBreakpts == 4) {
        const int t = groups / 3;
        breaks.append(concs.at(std::min(firstOfGroup.at(t), n - 1)));
        breaks.append(concs.at(std::min(firstOfGroup.at(2 * t), n - 1)));
    }
    breaks.append(concs.last());
    m_xknots = breaks;
    m_nBreakpts = nBreakpts;

    const std::int64_t nb = nBreakpts;
    // The work space holds (breaks + 5) x 5 doubles, and the solver fills one value and one slope
    // per break.
    const std::int64_t nw = nb + 5;
    std::vector<double> work(static_cast<size_t>(nw * 5), 0.0);
    std::vector<double> values(static_cast<size_t>(nb), 0.0);
    std::vector<double> slopes(static_cast<size_t>(nb), 0.0);
    double sigfac = 0;
    std::int64_t ierr = 0;
    dc2fit_CPPWrapper(concs.constData(), responses.constData(), sds.constData(), n, breaks.constData(), nb,
                      work.data(), nw, values.data(), slopes.data(), &sigfac, &ierr);

    logWith(AlgLog::Info, [&] {
        QString message = QStringLiteral("dc2fit: IERR=") + num(static_cast<qint64>(ierr))
                          + QStringLiteral(" SIGFAC=") + num(sigfac) + QStringLiteral("\n\nxknots: ");
        for (int i = 0; i < nb; ++i)
            message += QStringLiteral(" xknot[") + num(i) + QStringLiteral("]=") + num(breaks.at(i));
        message += QLatin1Char('\n');
        for (int i = 0; i < nb; ++i)
            message += QStringLiteral(" yknot[") + num(i) + QStringLiteral("]=") + num(values[i]);
        message += QLatin1Char('\n');
        for (int i = 0; i < nb; ++i)
            message += QStringLiteral(" ypknot[") + num(i) + QStringLiteral("]=") + num(slopes[i]);
        return message;
    });
    // A nonzero solver code is returned as is, and the knot values and slopes keep their earlier
    // contents.
    if (ierr != 0)
        return static_cast<int>(ierr);

    m_yknots = QList<double>(values.begin(), values.end());
    m_ypknots = QList<double>(slopes.begin(), slopes.end());

    logWith(AlgLog::Info, [&] {
        QString message = QStringLiteral("i    xC     yS      ysFit      residual\n");
        // Only the first standard of each level gets a fitted value and residual; the other rows
        // show 0.
        qsizetype level = 0;
        for (qsizetype i = 0; i < n; ++i) {
            double fitted = 0;
            double residual = 0;
            while (level < firstOfGroup.size() && firstOfGroup.at(level) < i)
                ++level;
            if (level < firstOfGroup.size() && firstOfGroup.at(level) == i) {
                fitted = EvaluateFittedModel(concs.at(i));
                residual = responses.at(i) - fitted;
            }
            message += num(static_cast<qint64>(i)) + QLatin1Char(' ') + num(concs.at(i)) + QStringLiteral("  ")
                       + num(responses.at(i)) + QStringLiteral("  ") + num(fitted) + QStringLiteral("  ")
                       + num(residual) + QLatin1Char('\n');
        }
        return message;
    });
    return 0;
}

bool CurveFitCubicSpline::hasHermiteData() const
{
    const qsizetype nb = m_xknots.size();
    return nb >= 2 && m_yknots.size() == nb && m_ypknots.size() == nb;
}

double CurveFitCubicSpline::hermiteValue(double conc, int &interval) const
{
    interval = -1;
    // The first interval that holds conc wins, so a concentration on an inner break takes the left
    // interval.
    for (qsizetype m = 0; m + 1 < m_xknots.size(); ++m) {
        const double b0 = m_xknots.at(m);
        const double b1 = m_xknots.at(m + 1);
        if (!(b0 <= conc && conc <= b1))
            continue;
        interval = static_cast<int>(m);
        const double h = b1 - b0;
        // This is the cubic Hermite form in t. At t = 0.5 it gives 0.5 y0 + 0.125 h s0 + 0.5 y1 -
        // 0.125 h s1, and at t = 0 or 1 it gives y0 or y1.
        const double t = (conc - b0) / h;
        const double s = 1 - t;
        return (1 + 2 * t) * s * s * m_yknots.at(m) + h * t * s * s * m_ypknots.at(m)
               + t * t * (3 - 2 * t) * m_yknots.at(m + 1) + h * t * t * (t - 1) * m_ypknots.at(m + 1);
    }
    return kNaN;
}

double CurveFitCubicSpline::EvaluateFittedModel(double conc)
{
    const bool usable = hasHermiteData();
    double fDep = kNaN;
    // The routine's value is computed only while the log is open, and only for the diff in the log
    // line.
    if (AlgLog::isOpen() && usable)
        fDep = dhint_CPPWrapper(conc, 0, m_xknots.size(), m_xknots.constData(), m_yknots.constData(),
                                m_ypknots.constData());

    int interval = -1;
    double response = kNaN;
    if (usable) {
        response = hermiteValue(conc, interval);
        if (interval < 0) {
            const double first = m_xknots.first();
            const double last = m_xknots.last();
            // Past the last break the curve follows the end tangent: a last break at 100 with
            // value 2 and slope 0.01 gives 2.5 at 150.
            if (conc > last) {
                response = m_ypknots.last() * (conc - last) + m_yknots.last();
                logWith(AlgLog::Info, [&] {
                    return QStringLiteral("CS EvaluateFittedModel: Right xC=") + num(conc)
                        + QStringLiteral(" xLast=") + num(last);
                });
            } else if (conc < first) {
                response = m_ypknots.first() * (conc - first) + m_yknots.first();
                logWith(AlgLog::Info, [&] {
                    return QStringLiteral("CS EvaluateFittedModel: Left xC=") + num(conc)
                        + QStringLiteral(" x0=") + num(first);
                });
            } else {
                // A concentration that is not a number lands here, because every comparison with
                // it is false.
                response = -1;
            }
        }
    }
    logWith(AlgLog::Info, [&] {
        return QStringLiteral("CS EvaluateFittedModel: for xC=") + num(conc) + QStringLiteral(" ksIdx=")
            + num(interval) + QStringLiteral(" diff=") + num(std::fabs(response - fDep))
            + QStringLiteral(" fDep=") + num(fDep) + QStringLiteral(" y=") + num(response);
    });

    return response;
}

int CurveFitCubicSpline::ConcentrationByFittedCurve(double response, double &conc)
{
    // Stays 0 when there is no spline data.
    conc = 0;
    int interval = -1;
    if (hasHermiteData()) {
        const qsizetype nb = m_xknots.size();
        for (qsizetype i = 0; i + 1 < nb; ++i) {
            const double v0 = m_yknots.at(i);
            const double v1 = m_yknots.at(i + 1);
            // The first pair of consecutive break values that brackets the response, in either
            // direction, picks the interval.
            if ((v0 <= response && response <= v1) || (v1 <= response && response <= v0)) {
                interval = static_cast<int>(i);
                break;
            }
        }
        if (interval >= 0) {
            QList<double> grid;
            Utils utils;
            // The grid spans whole decades around the interval, so it can reach past the
            // interval's ends. For example, breaks 3 and 40 give logSpace the exponents 0 and 2.
            utils.logSpace(std::floor(std::log10(m_xknots.at(interval))),
                           std::ceil(std::log10(m_xknots.at(interval + 1))), 100, grid);
            // The grid point whose curve value lies closest to the response wins, and the first
            // one wins on ties. If no distance falls below 1e8, conc stays 0.
            double best = 1e8;
            for (double c : grid) {
                const double value = dhint_CPPWrapper(c, 0, nb, m_xknots.constData(), m_yknots.constData(),
                                                      m_ypknots.constData());
                const double distance = std::fabs(value - response);
                if (distance < best) {
                    best = distance;
                    conc = c;
                }
            }
        } else if (response > m_yknots.last()) {
            // This follows the end tangent, mirroring EvaluateFittedModel: break 100 with value 2
            // and slope 0.01 maps a response of 2.5 back to 150.
            conc = m_xknots.last() + (response - m_yknots.last()) / m_ypknots.last();
        } else if (response < m_yknots.first()) {
            conc = m_xknots.first() + (response - m_yknots.first()) / m_ypknots.first();
        }
    }
    logWith(AlgLog::Info, [&] {
        return QStringLiteral("CurveFitCubicSpline::ConcentrationByFittedCurve: yDEPp=") + num(response)
            + QStringLiteral(" fitC=") + num(conc) + QStringLiteral(" ksIdx=") + num(interval);
    });

    return 0;
}

void CurveFitCubicSpline::GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP,
                                             double &mRatio)
{
    // GetCurveParameters fills these outputs, so mConc, mDEP and mRatio receive what it puts in
    // ec50, slope and asym.
    GetCurveParameters(top, bottom, mConc, mDEP, mRatio);
}

void CurveFitCubicSpline::GetCurveParameters(double &top, double &bottom, double &ec50, double &slope,
                                             double &asym)
{
    // Entries a model without them cannot give read as 0.
    top = entry(m_yknots, 1);
    bottom = entry(m_yknots, 2);
    ec50 = entry(m_ypknots, 1);
    slope = entry(m_ypknots, 2);
    asym = m_xknots.size() > 2 ? (m_xknots.at(1) + m_xknots.at(2)) / 2 : 0.0;
}

int CurveFitCubicSpline::GetFittedCurveParameters(int &count, QList<QList<double>> &params)
{
    // Without spline data this returns -1 and leaves count and params untouched.
    if (!hasHermiteData())
        return -1;
    // count is the number of intervals, one less than the number of breaks.
    count = m_nBreakpts - 1;
    // The lists are padded to three entries and then appended to, not cleared, so earlier contents
    // stay in front.
    while (params.size() < 3)
        params.append(QList<double>());
    for (qsizetype i = 0; i < m_xknots.size(); ++i) {
        params[0].append(m_xknots.at(i));
        params[1].append(m_yknots.at(i));
        params[2].append(m_ypknots.at(i));
    }
    return 0;
}
