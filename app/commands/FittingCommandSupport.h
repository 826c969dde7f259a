#pragma once

#include "CCurveFitMap.h"
#include "CWellLocation.h"
#include "OutlierWell.h"

#include <QList>
#include <QMap>
#include <QString>

class CExperiments;
class CTest;
class QUndoCommand;
class StandardCurve;

// What the three fitting commands share: which analytes they work on, how
// the library's outlier indices become outlier marks, the child that gives
// the curve its chosen fits, and the text of their audit records.
namespace FittingCommandSupport {

// The reason every outlier mark of the fitting commands carries.
extern const QString OUTLIER_REASON;

// Every analyte of the test, in the manager's order, for -1; else the one.
QList<int> analyteIds(const CTest &test, int analyteId);

// Marks the wells at the outlier indices of the curve's points (highest
// concentration first) on the plate that carries the standard; nothing for
// plate -1 (a standard from another test). Indices outside the points are
// skipped.
void addOutliers(const StandardCurve &curve, const QList<int> &indices, int plateId, int analyteId,
                 QMap<int, QList<OutlierWell>> &marks, QMap<CWellLocation, bool> &selected);

// Attaches to the parent the change of the curve (found by standard name and
// its fit map as given) to the chosen fits, keeping its colour; nothing when
// the experiment no longer lists that curve.
void attachFitChange(CExperiments *experiments, int experimentId, const QString &standardName,
                     const CCurveFitMap &givenFit, const CCurveFitMap &chosenFit, QUndoCommand *parent);

// The standard name, ", outliers selected: " and the wells in location order
// (", "-joined), or "none".
QString outlierText(const QString &standardName, const QMap<CWellLocation, bool> &selected);

} // namespace FittingCommandSupport
