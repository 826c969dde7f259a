#pragma once

#include <QList>
#include <QVariant>

class CPlates;
class CWellData;
class CWellLocation;
class QUndoCommand;

// What a view's write to a well's "Exclude" box or "Exclude Reason" cell
// asks of the test, for the tables that list single wells (raw data and
// excluded wells), and what a box that excludes a well for every analyte at
// once shows, so the rules for a partly checked box live in one place.
namespace OutlierCellEdits {

enum class Cell { Exclude, Reason, Other };

// The command for the write, or nullptr when it is not a check state of an
// "Exclude" box or an edit of a reason, or leaves the well as it is. A
// partly checked box written by a view counts as not excluded.
QUndoCommand *commandFor(Cell cell, int role, const QVariant &value, const QVariant &current, int plateId,
                         const CWellLocation &location, int analyteId, CPlates *plates);

// The box of a well excluded for all analytes at once: unchecked when it is
// excluded for none of the analytes given (the test's), checked when for
// every one, else partly checked. Counted over those analytes whatever
// values the well holds: a well without raw values for an analyte is
// excluded for it all the same.
Qt::CheckState excludedForAllState(const CWellData &well, const QList<int> &analyteIds);

} // namespace OutlierCellEdits
