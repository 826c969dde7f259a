/*
 * Turns a view's write into an exclusion or exclusion-reason undo command, and works out the check
 * state of a box that excludes a well for all analytes; the tables share these so that partly
 * checked boxes follow the same rules.
 */
#include "OutlierCellEdits.h"

#include "CWellData.h"
#include "CWellLocation.h"
#include "QSelectOutliersCommand.h"
#include "QSetOutlierReasonCommand.h"

namespace OutlierCellEdits {

QUndoCommand *commandFor(Cell cell, int role, const QVariant &value, const QVariant &current, int plateId,
                         const CWellLocation &location, int analyteId, CPlates *plates)
{
    if (cell == Cell::Exclude && role == Qt::CheckStateRole) {
        const bool exclude = value.toInt() == Qt::Checked;
        // Worked: Checked written over a partly checked box gives exclude true against a current
        // state that is not Checked, so a command is made; Unchecked over it compares false with
        // false and yields nullptr.
        if (exclude == (current.toInt() == Qt::Checked))
            return nullptr;
        QMap<CWellLocation, bool> marks;
        marks.insert(location, exclude);
        return new QSelectOutliersCommand(plateId, marks, plates, analyteId);
    }
    if (cell == Cell::Reason && role == Qt::EditRole)
        return new QSetOutlierReasonCommand(plateId, location, value.toString(), plates, analyteId);
    return nullptr;
}

Qt::CheckState excludedForAllState(const CWellData &well, const QList<int> &analyteIds)
{
    qsizetype outliers = 0;
    for (int analyteId : analyteIds) {
        if (well.isOutlier(analyteId))
            ++outliers;
    }
    // An empty analyte list counts no outliers and gives Unchecked; being an outlier for 2 of 3
    // analytes gives PartiallyChecked.
    if (outliers == 0)
        return Qt::Unchecked;
    return outliers == analyteIds.size() ? Qt::Checked : Qt::PartiallyChecked;
}

} // namespace OutlierCellEdits
