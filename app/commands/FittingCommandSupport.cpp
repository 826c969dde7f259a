/*
 * Holds the helpers shared by the fitting commands. analyteIds widens a negative id to every
 * analyte. addOutliers maps outlier indices onto the curve's well locations and fills both the
 * per-plate marks and the selected set. attachFitChange hangs a curve-replacement child on a
 * parent command, and outlierText builds the record text from the selected set.
 */
#include "FittingCommandSupport.h"

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CTest.h"
#include "QReplaceStandardCurveCommand.h"
#include "StandardCurve.h"

#include <QStringList>

namespace FittingCommandSupport {

const QString OUTLIER_REASON = QStringLiteral("Set by optimize outliers command");

QList<int> analyteIds(const CTest &test, int analyteId)
{
    // Any negative id gives every analyte, not only -1.
    if (analyteId < 0)
        return test.analyteList()->ids();
    return {analyteId};
}

void addOutliers(const StandardCurve &curve, const QList<int> &indices, int plateId, int analyteId,
                 QMap<int, QList<OutlierWell>> &marks, QMap<CWellLocation, bool> &selected)
{
    if (plateId == -1)
        return;
    const QList<CWellLocation> locations = curve.wellLocationsHighToLowConc();
    for (int index : indices) {
        // The indices are positions in the high-to-low concentration list, so any index outside
        // 0..size-1 is skipped rather than marked.
        if (index < 0 || index >= locations.size())
            continue;
        const CWellLocation &location = locations.at(index);
        // marks keeps one entry per index and analyte. selected is keyed by location, so a well
        // flagged twice, or for two analytes, appears there once.
        marks[plateId].append(OutlierWell(analyteId, location, OUTLIER_REASON));
        selected.insert(location, true);
    }
}

void attachFitChange(CExperiments *experiments, int experimentId, const QString &standardName,
                     const CCurveFitMap &givenFit, const CCurveFitMap &chosenFit, QUndoCommand *parent)
{
    const CExperimentData *experiment = experiments->find(experimentId);
    if (!experiment)
        return;
    // The curve's position is found from both the name and the given fit; a negative index means
    // no such curve, and no child is made.
    const int index = experiment->indexOfStandard(standardName, givenFit);
    if (index < 0)
        return;
    // The new command is only attached to its parent, which owns it and runs it as a child.
    // Nothing is applied here.
    new QReplaceStandardCurveCommand(experimentId, experiments, index, standardName, chosenFit,
                                     experiment->colorForStandardCurve(index), true, parent);
}

QString outlierText(const QString &standardName, const QMap<CWellLocation, bool> &selected)
{
    QStringList wells;
    for (auto it = selected.cbegin(); it != selected.cend(); ++it)
        wells << it.key().toString(CWellLocation::WholePlate);
    // selected is a map, so the wells follow location order. An empty map gives, for a standard
    // "S1", "S1, outliers selected: none".
    return standardName + QStringLiteral(", outliers selected: ")
        + (wells.isEmpty() ? QStringLiteral("none") : wells.join(QStringLiteral(", ")));
}

} // namespace FittingCommandSupport
