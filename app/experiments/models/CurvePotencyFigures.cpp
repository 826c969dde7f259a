/*
 * Names the four figures the relative-potency tables show and turns a SuitabilityTesting record
 * into the cell of one figure. compare() keys the control and the tested curve as CCurveInfo
 * values, built from each item's standard name, its fit for the analyte and the analyte. It then
 * asks the plates manager for their relative potency.
 */
#include "CurvePotencyFigures.h"

#include "CCurveInfo.h"
#include "CExperimentCurveItem.h"
#include "CPlates.h"
#include "CTest.h"
#include "SuitabilityTesting.h"

namespace CurvePotencyFigures {

namespace {
const QString PARALLELISM = QStringLiteral("Parallelism");
const QString POTENCY = QStringLiteral("Relative Potency");
const QString CI_LOW = QStringLiteral("CI Low");
const QString CI_HIGH = QStringLiteral("CI High");
const QString NOT_AVAILABLE = QStringLiteral("N/A");
} // namespace

QList<QString> names()
{
    return {PARALLELISM, POTENCY, CI_LOW, CI_HIGH};
}

bool isFigure(const QString &title)
{
    return names().contains(title);
}

QVariant display(const SuitabilityTesting &record, const QString &figure)
{
    // Parallelism is tested before suitability, so it shows even for a pair that is not suitable.
    // For example, -1 shows "N/A" and 0.93 shows 0.93.
    if (figure == PARALLELISM)
        return record.parallelism >= 0.0 ? QVariant(record.parallelism) : QVariant(NOT_AVAILABLE);
    if (!record.suitable)
        return NOT_AVAILABLE;
    if (figure == POTENCY)
        return record.relativePotency;
    if (figure == CI_LOW)
        return record.potencyLowerLimit;
    if (figure == CI_HIGH)
        return record.potencyUpperLimit;
    // A title that is not one of names() gives an invalid variant.
    return QVariant();
}

SuitabilityTesting compare(CTest &test, const CExperimentCurveItem &control, const CExperimentCurveItem &curve,
                           int analyteId)
{
    // The control is passed as the reference, so the potency is that of curve relative to control.
    const CCurveInfo reference(control.standardName(), control.fit().curveFit(analyteId), analyteId);
    const CCurveInfo tested(curve.standardName(), curve.fit().curveFit(analyteId), analyteId);
    return test.plateList()->relativePotency(reference, tested);
}

} // namespace CurvePotencyFigures
