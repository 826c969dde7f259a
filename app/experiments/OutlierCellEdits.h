#pragma once

#include <QVariant>

class CPlates;
class CWellLocation;
class QUndoCommand;

// What a view's write to a well's "Exclude" box or "Exclude Reason" cell
// asks of the test, for the tables that list single wells (raw data and
// excluded wells), so the rule for a partly checked box lives in one place.
namespace OutlierCellEdits {

enum class Cell { Exclude, Reason, Other };

// The command for the write, or nullptr when it is not a check state of an
// "Exclude" box or an edit of a reason, or leaves the well as it is. A
// partly checked box written by a view counts as not excluded.
QUndoCommand *commandFor(Cell cell, int role, const QVariant &value, const QVariant &current, int plateId,
                         const CWellLocation &location, int analyteId, CPlates *plates);

} // namespace OutlierCellEdits
