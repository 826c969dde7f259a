/*
 * Gathers one group's standards from a plate into parallel lists (responses, expected
 * concentrations, well locations, replicate counts), passes them to the curve-fitting adapter, and
 * turns the parameters it returns into display text. The constructor fills the input lists;
 * calculateCurvePoints then fills the fit results and the outlier points, which the getters,
 * equation and texEquation read. Outlier wells are kept in lists of their own and never reach the
 * fitter. Relative potency compares this curve with another one the adapter holds, matched by
 * curve id.
 */
#include "StandardCurve.h"

#include "CPlateData.h"
#include "CurveFittingApi.h"
#include "MeasuredValue.h"
#include "SuitabilityTesting.h"

#include <QDebug>

#include <limits>

// Chained arg calls fill the lowest remaining marker each time and replace every occurrence of it,
// so %1 and %4, which appear twice, get one value in both places.
const QString StandardCurve::EQUATION_STR_4PL = QStringLiteral("y = %1 + (%4 - %1)/(1 + (%3/x)^%2)");
const QString StandardCurve::EQUATION_STR_5PL = QStringLiteral("y = %1 + (%4 - %1)/((1 + (%3/x)^%2))^%5");
const QString StandardCurve::EQUATION_STR_4PL_STD = QStringLiteral("y = %4 + (%1 - %4)/(1 + (x/%3)^%2)");
const QString StandardCurve::EQUATION_STR_5PL_STD = QStringLiteral("y = %4 + (%1 - %4)/((1 + (x/%3)^%2))^%5");
const QString StandardCurve::EQUATION_STR_LINEAR = QStringLiteral("y = %1x + %2");
// Each spline row shows four knot values, filled in one arg call.
const QString StandardCurve::EQUATION_STR_SPLINE_KX = QStringLiteral("kx = (%1 %2 %3 %4)");
const QString StandardCurve::EQUATION_STR_SPLINE_KY = QStringLiteral("ky = (%1 %2 %3 %4)");
const QString StandardCurve::EQUATION_STR_SPLINE_KYP = QStringLiteral("kyp = (%1 %2 %3 %4)");

namespace {

// The largest replicate count the fitter's unsigned byte holds.
constexpr int MAX_REPLICATE_COUNT = 255;

// The plain, two-component and robust variants share one parameter layout, so equation and
// texEquation treat them alike.
bool isFourParameterFamily(CCurveFit::FitOption fit)
{
    return fit == CCurveFit::FourPL || fit == CCurveFit::TwoComponent4PL || fit == CCurveFit::Robust4PL;
}

bool isFiveParameterFamily(CCurveFit::FitOption fit)
{
    return fit == CCurveFit::FivePL || fit == CCurveFit::TwoComponent5PL || fit == CCurveFit::Robust5PL;
}

// Fixed-point text with the given decimals; fixed(1.5, 2) gives "1.50".
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

// A default curve names no analyte (-1), uses FourPL, and has empty lists.
StandardCurve::StandardCurve()
    : m_fit(CCurveFit::FourPL)
    , m_analyteId(-1)
{
}

StandardCurve::StandardCurve(const CPlateData &plate, const QString &group, const CCurveFit::FitOption &fit,
                             int analyte)
    : m_groupName(group)
    , m_fit(fit)
    , m_analyteId(analyte)
{
    collectStandards(plate);
}

void StandardCurve::collectStandards(const CPlateData &plate)
{
    // A name the plate does not carry gives its ungrouped wells.
    QList<CWellLocation> wells = plate.wellsForGroup(plate.groupWithName(m_groupName));
    // Sorting first makes the parallel lists run from the highest expected concentration down, the
    // order the getters' names promise.
    plate.sortByExpectedConcentration(wells, m_analyteId);

    // Holds the replicate numbers already collected; a later member of the same group met in the
    // sorted list is skipped, so its wells are not taken twice.
    QList<int> taken;
    for (const CWellLocation &location : std::as_const(wells)) {
        const int number = plate.wellAt(location).replicateGroup();
        // Number 0 means no replicate group: such a well stands alone.
        if (number != 0 && taken.contains(number))
            continue;

        // A well and its replicates are gathered together so that their fitted wells make one
        // entry in m_replicateCounts.
        QList<CWellLocation> members{location};
        members.append(plate.replicatesForWell(location));
        int count = 0;
        for (const CWellLocation &member : std::as_const(members)) {
            const CWellData well = plate.wellAt(member);
            // Outliers are set aside before the absence test, so an outlier without a response is
            // still listed among the outlier locations.
            if (well.isOutlier(m_analyteId)) {
                m_outlierLocations.append(member);
                m_outlierWells.append(well);
                continue;
            }
            // A well whose response the input did not hold is no point of
            // the curve: the fit is that of the standards without it.
            if (MeasuredValue::isAbsent(well.response(m_analyteId)))
                continue;
            m_responses.append(well.response(m_analyteId));
            m_expectedConcentrations.append(well.expectedConcentration(m_analyteId));
            m_wellLocations.append(member);
            ++count;
        }
        // Counts beyond a byte go in consecutive chunks, so they still sum
        // to the number of fitted wells.
        while (count > MAX_REPLICATE_COUNT) {
            m_replicateCounts.append(static_cast<unsigned char>(MAX_REPLICATE_COUNT));
            count -= MAX_REPLICATE_COUNT;
        }
        // A group whose wells were all outliers or absent adds no count, which keeps the sum of
        // the counts equal to the number of fitted wells; 300 fitted wells would add 255 and then
        // 45.
        if (count > 0)
            m_replicateCounts.append(static_cast<unsigned char>(count));
        if (number != 0)
            taken.append(number);
    }
}

void StandardCurve::calculateCurvePoints(QSharedPointer<CurveFittingApi> adapter)
{
    // Cleared first so that a second call does not repeat outlier points; without an adapter the
    // curve keeps its unfitted defaults.
    m_outlierPoints.clear();
    if (!adapter)
        return;
    // Everything after m_wellLocations is output of the fit, filled by the adapter: curve id,
    // limits, r², slope, parameters, curve and plot points, and whether the curve is competitive.
    adapter->generateStandardCurve(m_responses, m_expectedConcentrations, m_replicateCounts, m_fit, m_wellLocations,
                                   m_curveId, m_lloq, m_rSquared, m_slope, m_lod, m_mdd, m_params, m_curvePoints,
                                   m_plotPoints, m_plotLocations, m_competitive);
    for (const CWellData &well : std::as_const(m_outlierWells)) {
        const double expected = well.expectedConcentration(m_analyteId);
        const double response = well.response(m_analyteId);
        // A NaN response fails both comparisons, so an absent outlier gets no point; zero and
        // negative values are left out as well.
        if (expected > 0 && response > 0)
            m_outlierPoints.append(QPointF(expected, response));
    }
}

SuitabilityTesting StandardCurve::calculateRelativePotency(QString referenceId,
                                                           QSharedPointer<CurveFittingApi> adapter) const
{
    // Starts unsuitable, with -1 for the potency figures and zero auxiliaries, and is returned
    // that way when there is no adapter.
    SuitabilityTesting result;
    result.suitable = false;
    result.parallelism = -1.0;
    result.relativePotency = -1.0;
    result.potencyLowerLimit = -1.0;
    result.potencyUpperLimit = -1.0;
    result.auxiliary1 = 0;
    result.auxiliary2 = 0;
    result.auxiliary3 = 0;
    if (!adapter)
        return result;
    double potency = -1.0;
    // The adapter fills result, comparing the curve kept under referenceId with this curve's
    // m_curveId.
    adapter->assessCurvesSimilarity(referenceId, m_curveId, potency, result);
    return result;
}

QString StandardCurve::groupName() const
{
    return m_groupName;
}

CCurveFit::FitOption StandardCurve::fit() const
{
    return m_fit;
}

int StandardCurve::analyteId() const
{
    return m_analyteId;
}

QString StandardCurve::curveId() const
{
    return m_curveId;
}

QList<double> StandardCurve::params() const
{
    return m_params;
}

double StandardCurve::lloq() const
{
    return m_lloq;
}

double StandardCurve::rSquared() const
{
    return m_rSquared;
}

double StandardCurve::slope() const
{
    return m_slope;
}

double StandardCurve::lod() const
{
    return m_lod;
}

double StandardCurve::mdd() const
{
    return m_mdd;
}

bool StandardCurve::isCompetitive() const
{
    return m_competitive;
}

QList<QPointF> StandardCurve::curvePoints() const
{
    return m_curvePoints;
}

QList<QPointF> StandardCurve::outlierPoints() const
{
    return m_outlierPoints;
}

QList<CWellLocation> StandardCurve::outlierLocations() const
{
    return m_outlierLocations;
}

QList<double> StandardCurve::responseHighToLowConc() const
{
    return m_responses;
}

QList<double> StandardCurve::expectedHighToLowConc() const
{
    return m_expectedConcentrations;
}

QList<unsigned char> StandardCurve::replicateNumHighToLowConc() const
{
    return m_replicateCounts;
}

QList<CWellLocation> StandardCurve::wellLocationsHighToLowConc() const
{
    return m_wellLocations;
}

QList<QPointF> StandardCurve::plotPointsLowToHighConc() const
{
    return m_plotPoints;
}

QList<CWellLocation> StandardCurve::wellLocationsLowToHighConc() const
{
    return m_plotLocations;
}

bool StandardCurve::hasValidSlope() const
{
    // For a competitive curve every slope except positive infinity passes, NaN included since the
    // comparison is then false; otherwise the slope must be zero or more.
    if (m_competitive)
        return !(m_slope >= std::numeric_limits<double>::infinity());
    return m_slope >= 0;
}

QString StandardCurve::equation() const
{
    const QList<double> &p = m_params;
    // The size checks matter when params is shorter than the fit's layout, for instance before any
    // fit; the code then falls through to the warning and returns an empty text.
    if (isFourParameterFamily(m_fit) && p.size() >= 4) {
        // A competitive curve uses the template in which the %1 and %4 roles are swapped and x/%3
        // replaces %3/x.
        return (m_competitive ? EQUATION_STR_4PL_STD : EQUATION_STR_4PL)
            .arg(p.at(0), 0, 'f', 2)
            .arg(p.at(1), 0, 'f', 6)
            .arg(p.at(2), 0, 'f', 2)
            .arg(p.at(3), 0, 'f', 2);
    }
    if (isFiveParameterFamily(m_fit) && p.size() >= 5) {
        return (m_competitive ? EQUATION_STR_5PL_STD : EQUATION_STR_5PL)
            .arg(p.at(0), 0, 'f', 2)
            .arg(p.at(1), 0, 'f', 6)
            .arg(p.at(2), 0, 'f', 2)
            .arg(p.at(3), 0, 'f', 2)
            .arg(p.at(4), 0, 'f', 6);
    }
    // The slope is the last parameter and the intercept the first: params {1.5, 2.0} give "y =
    // 2.00x + 1.50".
    if (m_fit == CCurveFit::Linear && p.size() >= 2)
        return EQUATION_STR_LINEAR.arg(p.last(), 0, 'f', 2).arg(p.at(0), 0, 'f', 2);
    // Only a spline of four knots has a short enough form to show.
    if (m_fit == CCurveFit::CubicSpline && p.size() >= 13 && p.at(0) == 3) {
        // Formats four consecutive params, starting at index 1 for kx, 5 for ky and 9 for kyp, so
        // index 12 is the last one read and the size must be at least 13.
        const auto four = [&p](const QString &format, int first) {
            return format.arg(fixed(p.at(first), 2), fixed(p.at(first + 1), 2), fixed(p.at(first + 2), 2),
                              fixed(p.at(first + 3), 2));
        };
        return four(EQUATION_STR_SPLINE_KX, 1) + QLatin1Char(' ') + four(EQUATION_STR_SPLINE_KY, 5)
            + QLatin1Char(' ') + four(EQUATION_STR_SPLINE_KYP, 9);
    }
    qWarning() << "Couldn't determine equation for fit" << int(m_fit) << "params" << m_params;
    return QString();
}

QString StandardCurve::texEquation() const
{
    const QList<double> &p = m_params;
    // Unlike equation, a params list that is too short gives an empty text without a warning; the
    // fourth parameter is passed first.
    if (isFourParameterFamily(m_fit))
        return p.size() >= 4 ? m_texConverter.toTex4PL(p.at(3), p.at(0), p.at(1), p.at(2)) : QString();
    if (isFiveParameterFamily(m_fit))
        return p.size() >= 5 ? m_texConverter.toTex5PL(p.at(3), p.at(0), p.at(1), p.at(2), p.at(4)) : QString();
    if (m_fit == CCurveFit::Linear)
        return p.size() >= 2 ? m_texConverter.toTexLinear(p.last(), p.at(0)) : QString();
    // QList::mid returns a shorter or empty list when params runs out, and here there is no test
    // of the knot count.
    if (m_fit == CCurveFit::CubicSpline)
        return m_texConverter.toTexCubic(p.mid(1, 4), p.mid(5, 4), p.mid(9, 4));
    return QString();
}

bool StandardCurve::operator==(const StandardCurve &other) const
{
    // The curve id takes part, so two curves built from the same inputs but fitted under different
    // ids are unequal.
    return m_curveId == other.m_curveId && m_analyteId == other.m_analyteId && m_groupName == other.m_groupName
        && m_fit == other.m_fit && m_responses == other.m_responses
        && m_replicateCounts == other.m_replicateCounts
        && m_expectedConcentrations == other.m_expectedConcentrations && m_wellLocations == other.m_wellLocations
        && m_outlierPoints == other.m_outlierPoints && m_outlierLocations == other.m_outlierLocations
        && m_competitive == other.m_competitive;
}
