#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class CExperimentCurveItem;
class CTest;
struct SuitabilityTesting;

// What the relative-potency tables share: the figures they show and how a
// similarity record shows in them.
namespace CurvePotencyFigures {

// "Parallelism", "Relative Potency", "CI Low", "CI High".
QList<QString> names();
bool isFigure(const QString &title);
// The cell of one figure: the number, or "N/A" where the record says the
// figure does not hold (parallelism below 0; potency and limits when the
// pair is not suitable).
QVariant display(const SuitabilityTesting &record, const QString &figure);
// The similarity of curve against control for the analyte, through the
// plates manager (which fits or takes the curves from its cache).
SuitabilityTesting compare(CTest &test, const CExperimentCurveItem &control, const CExperimentCurveItem &curve,
                           int analyteId);

} // namespace CurvePotencyFigures
