/*
 * Lists wells that are outliers for at least one analyte in a tree under m_root. Each well has an
 * "Exclude" row of check states and a "Reason" row of reason texts, with one column per analyte
 * after five well columns. fillRows builds those row pairs from every plate. flags makes analyte
 * cells checkable or editable only when outliers may be marked. setData turns an edit into an undo
 * command through OutlierCellEdits and runs it. The constructor writes the analyte headers before
 * calling start.
 */
#include "MultiAnalyteExcludedWellsModel.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"
#include "OutlierCellEdits.h"

namespace {
// This matches the five leading titles passed to the base class; analyte columns start at this
// number.
const int WELL_COLUMNS = 5;
const QString EXCLUDE = QStringLiteral("Exclude");
const QString REASON = QStringLiteral("Reason");
}

MultiAnalyteExcludedWellsModel::MultiAnalyteExcludedWellsModel(QSharedPointer<CTest> test, QObject *parent)
    : AbstractExcludedWellsModel(std::move(test),
                                 {tr("Plate"), tr("Location"), tr("Well ID"), tr("Group"), tr("Sample ID")}, parent)
{
    // Analyte headers go into the root before start, so they exist when rows are first built.
    updateAnalyteNames();
    start();
}

MultiAnalyteExcludedWellsModel::~MultiAnalyteExcludedWellsModel() = default;

int MultiAnalyteExcludedWellsModel::columnsBeforeAnalytesStart() const
{
    return WELL_COLUMNS;
}

void MultiAnalyteExcludedWellsModel::updateAnalyteNames()
{
    if (!m_test)
        return;
    const QStringList names = m_test->analyteList()->currentNames();
    // The a-th name goes to column 5 + a. For example, three names fill columns 5 to 7, and the
    // signal covers 5 to 7.
    for (int a = 0; a < names.size(); ++a)
        m_root->setData(WELL_COLUMNS + a, names.at(a), Qt::DisplayRole);
    // With no analytes the range would be 5 to 4, so no signal is sent.
    if (!names.isEmpty())
        emit headerDataChanged(Qt::Horizontal, WELL_COLUMNS, WELL_COLUMNS + int(names.size()) - 1);
}

bool MultiAnalyteExcludedWellsModel::hasAnyOutlier(const CWellData &well) const
{
    // This reads m_test without a check, so it needs a test to be set.
    const QList<int> ids = m_test->analyteList()->ids();
    for (int id : ids) {
        if (well.isOutlier(id))
            return true;
    }
    return false;
}

CTreeItem *MultiAnalyteExcludedWellsModel::createRow(int plateId, const CPlateData &plate,
                                                     const CWellLocation &location, const CWellData &well,
                                                     const QString &statistic) const
{
    QMap<int, QList<QVariant>> cells = leadingCells(plateId, plate, location, well);
    // The statistic is stored for the whole row; fillRows then overrides it per analyte cell.
    cells[CUserRoles::StatisticRole] = {statistic};
    return new CTreeItem(cells, m_root);
}

void MultiAnalyteExcludedWellsModel::fillRows()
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
            // A well that is not listable, or is an outlier for no analyte, gets no rows.
            if (!isListable(well) || !hasAnyOutlier(well))
                continue;
            CTreeItem *exclude = createRow(plateId, *plate, location, well, EXCLUDE);
            CTreeItem *reason = createRow(plateId, *plate, location, well, REASON);
            for (int a = 0; a < analyteIds.size(); ++a) {
                const int id = analyteIds.at(a);
                const int column = WELL_COLUMNS + a;
                const bool outlier = well.isOutlier(id);
                const CAnalyteData *analyte = analytes->find(id);
                const QString name = analyte ? analyte->name() : QString();
                // Exclude cells show no text, only a check state taken from the well's outlier
                // mark.
                exclude->setData(column, QVariant(), Qt::DisplayRole);
                exclude->setData(column, outlier ? int(Qt::Checked) : int(Qt::Unchecked), Qt::CheckStateRole);
                const QString text = well.getOutlierReason(id);
                reason->setData(column, text, Qt::DisplayRole);
                // The reason is stored in both roles so an editor opens on the current text.
                reason->setData(column, text, Qt::EditRole);
                // Both rows carry the same per-cell roles, which flags, setData and clearedAnalyte
                // read back from the index.
                for (CTreeItem *row : {exclude, reason}) {
                    row->setData(column, outlier, CUserRoles::OutlierRole);
                    row->setData(column, row == exclude ? EXCLUDE : REASON, CUserRoles::StatisticRole);
                    row->setData(column, id, CUserRoles::AnalyteIdRole);
                    row->setData(column, name, CUserRoles::AnalyteNameRole);
                }
            }
            // The "Exclude" row always comes directly before its "Reason" row.
            m_root->appendChild(exclude);
            m_root->appendChild(reason);
        }
    }
}

Qt::ItemFlags MultiAnalyteExcludedWellsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QTreeModel::flags(index);
    // The root, the well columns, or missing permission all keep the base flags only.
    if (!index.isValid() || index.column() < WELL_COLUMNS || !mayMarkOutliers())
        return result;
    const QString statistic = index.data(CUserRoles::StatisticRole).toString();
    if (statistic == EXCLUDE)
        result |= Qt::ItemIsUserCheckable;
    else if (statistic == REASON)
        result |= Qt::ItemIsEditable;
    return result;
}

bool MultiAnalyteExcludedWellsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Writing a value equal to the current one returns false without making a command.
    if (!index.isValid() || !m_test || index.column() < WELL_COLUMNS || index.data(role) == value)
        return false;
    const QString statistic = index.data(CUserRoles::StatisticRole).toString();
    const int plateId = plateIdOf(index);
    const CWellLocation location = locationOf(index);
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    using OutlierCellEdits::Cell;
    // Any other statistic maps to Cell::Other; if commandFor returns no command, the edit is
    // refused.
    const Cell cell = statistic == EXCLUDE ? Cell::Exclude : statistic == REASON ? Cell::Reason : Cell::Other;
    QUndoCommand *command = OutlierCellEdits::commandFor(cell, role, value, index.data(role), plateId, location,
                                                         analyteId, m_test->plateList());
    return command && runCommand(command);
}

int MultiAnalyteExcludedWellsModel::clearedAnalyte(const QModelIndex &index) const
{
    // Only analyte cells currently marked as outliers report an analyte; every other cell gives
    // -1.
    if (index.column() < WELL_COLUMNS || !index.data(CUserRoles::OutlierRole).toBool())
        return -1;
    return index.data(CUserRoles::AnalyteIdRole).toInt();
}
