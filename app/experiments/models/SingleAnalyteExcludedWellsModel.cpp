/*
 * Lists the listable wells that are marked as outliers, one row per well and analyte, with leading
 * well columns followed by an Exclude checkbox and an editable reason. Edits of those two columns
 * become undo commands built by OutlierCellEdits and run by the base class, and they are offered
 * only while the policy permits marking outliers.
 */
#include "SingleAnalyteExcludedWellsModel.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"
#include "OutlierCellEdits.h"

SingleAnalyteExcludedWellsModel::SingleAnalyteExcludedWellsModel(QSharedPointer<CTest> test, QObject *parent)
    : AbstractExcludedWellsModel(std::move(test),
                                 {tr("Plate"), tr("Location"), tr("Well ID"), tr("Group"), tr("Sample ID"),
                                  tr("Exclude"), tr("Reason")},
                                 parent)
{
    start();
}

SingleAnalyteExcludedWellsModel::~SingleAnalyteExcludedWellsModel() = default;

void SingleAnalyteExcludedWellsModel::fillRows()
{
    const CPlates *plates = m_test->plateList();
    const CAnalytes *analytes = m_test->analyteList();
    const QList<int> analyteIds = analytes->ids();
    const QList<int> plateIds = plates->ids();
    for (int plateId : plateIds) {
        const CPlateData *plate = plates->find(plateId);
        if (!plate)
            continue;
        const QList<CWellLocation> locations = plate->locations();
        for (const CWellLocation &location : locations) {
            const CWellData well = plate->wellAt(location);
            if (!isListable(well))
                continue;
            // A well that is an outlier for two analytes yields two rows, each carrying its own
            // analyte id.
            for (int analyteId : analyteIds) {
                if (!well.isOutlier(analyteId))
                    continue;
                const CAnalyteData *analyte = analytes->find(analyteId);
                QMap<int, QList<QVariant>> cells = leadingCells(plateId, *plate, location, well);
                const QString reason = well.getOutlierReason(analyteId);
                // The edit role puts the reason at index 6 and the check state puts Checked at
                // index 5, so every listed row starts with Exclude checked.
                cells[Qt::DisplayRole] << QVariant() << reason;
                cells[Qt::EditRole] = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                       reason};
                cells[Qt::CheckStateRole] = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                             int(Qt::Checked)};
                // Single-entry lists put the analyte id and name on column 0 only, which setData
                // and clearedAnalyte read through siblingAtColumn(0).
                cells[CUserRoles::AnalyteIdRole] = {analyteId};
                cells[CUserRoles::AnalyteNameRole] = {analyte ? analyte->name() : QString()};
                m_root->appendChild(new CTreeItem(cells, m_root));
            }
        }
    }
}

Qt::ItemFlags SingleAnalyteExcludedWellsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QTreeModel::flags(index);
    // Without the permission both columns keep the base flags, so a view can change neither the
    // checkbox nor the reason.
    if (!index.isValid() || !mayMarkOutliers())
        return result;
    if (index.column() == Exclude)
        result |= Qt::ItemIsUserCheckable;
    else if (index.column() == Reason)
        result |= Qt::ItemIsEditable;
    return result;
}

bool SingleAnalyteExcludedWellsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An unchanged value is refused before any command is built, so retyping the same reason adds
    // no undo step.
    if (!index.isValid() || !m_test || index.data(role) == value)
        return false;
    const int plateId = plateIdOf(index);
    const CWellLocation location = locationOf(index);
    const int analyteId = index.siblingAtColumn(0).data(CUserRoles::AnalyteIdRole).toInt();
    using OutlierCellEdits::Cell;
    const Cell cell = index.column() == Exclude ? Cell::Exclude : index.column() == Reason ? Cell::Reason : Cell::Other;
    QUndoCommand *command = OutlierCellEdits::commandFor(cell, role, value, index.data(role), plateId, location,
                                                         analyteId, m_test->plateList());
    // A null command from OutlierCellEdits means the edit is refused and nothing runs.
    return command && runCommand(command);
}

bool SingleAnalyteExcludedWellsModel::isOutlier(int row) const
{
    // Read from the Exclude column's check state as the model holds it, not from the well data.
    return index(row, Exclude).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

int SingleAnalyteExcludedWellsModel::clearedAnalyte(const QModelIndex &index) const
{
    // Gives -1 for an unchecked cell; otherwise the row's analyte id, read from column 0.
    if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked)
        return -1;
    return index.siblingAtColumn(0).data(CUserRoles::AnalyteIdRole).toInt();
}
