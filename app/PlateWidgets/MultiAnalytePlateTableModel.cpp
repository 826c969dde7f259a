/*
 * Lists every well of the plate except blanks, in the plate's location order, as two rows: an
 * expected-concentration row and a dilution-factor row. Five fixed columns come first, then one
 * column per analyte. Only the row that fits the well's group holds analyte values: dilution for
 * unknowns, concentration for every other group. Column 0 of each row carries the well, its
 * location, statistic and replicate flag, which patchRows, updateModel and the edit targets read
 * back. Changes to the plate's wells or groups request a rebuild; renames rewrite the rows in
 * place.
 */
#include "MultiAnalytePlateTableModel.h"

#include "CAnalytes.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "WellDataItem.h"

namespace {

const int RIGHT_ALIGNED = Qt::AlignRight | Qt::AlignVCenter;
const QString CONCENTRATION_STATISTIC = QStringLiteral("Expected Concentration");
const QString DILUTION_STATISTIC = QStringLiteral("Dilution Factor");

} // namespace

MultiAnalytePlateTableModel::MultiAnalytePlateTableModel(int plateId, QSharedPointer<CTest> test,
                                                         const CWellLocation::LocationType &type, QObject *parent)
    : AbstractPlateTableModel(std::move(test), plateId, type, parent)
{
    QStringList labels = {QStringLiteral("Row"), QStringLiteral("Column"), QStringLiteral("Well ID"),
                          QStringLiteral("Group Name"), QStringLiteral("Sample ID")};
    // Analyte columns start right after the five fixed labels, at column 5.
    m_firstAnalyteColumn = labels.size();
    labels += m_test->analyteList()->currentNames();
    setHorizontalHeaderLabels(labels);
    populateModel();

    CPlates *plates = m_test->plateList();
    // Changes that can add, drop or regroup wells go through the scheduler, and only for this
    // plate.
    connect(plates, &CTestDataManager::dataChanged, this, &MultiAnalytePlateTableModel::reset);
    connect(plates, &CPlates::groupMembersChanged, this, &MultiAnalytePlateTableModel::reset);
    connect(plates, &CPlates::groupAdded, this, [this](int plateId, CGroupData) { reset(plateId); });
    connect(plates, &CPlates::groupRemoved, this, [this](int plateId, QString) { reset(plateId); });
    // updateModel takes no plate id, so a name change on any plate rewrites every row of this one
    // in place.
    connect(plates, &CTestDataManager::nameChanged, this, &MultiAnalytePlateTableModel::updateModel);
    connect(plates, &CPlates::groupRenamed, this, &MultiAnalytePlateTableModel::updateModel);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, this,
            &MultiAnalytePlateTableModel::analyteRenamed);
}

void MultiAnalytePlateTableModel::reset(int plateId)
{
    requestRebuild(plateId);
}

// As the single-analyte table: rows of changed wells are rewritten in place
// while the set of rows and every well's group stay as they are.
bool MultiAnalytePlateTableModel::patchRows(const CPlateData &plate)
{
    // With no analytes fillRows builds no rows, so this case and a table without analyte columns
    // are both left to a full rebuild.
    if (m_test->analyteList()->ids().isEmpty() || columnCount() <= m_firstAnalyteColumn)
        return false;
    QList<QPair<int, CWellData>> changed;
    int row = 0;
    // Walks the wells in the order fillRows lays them out and matches each expected row to its
    // column-0 item. A mismatch in location, statistic or replicate flag means the rows themselves
    // would change.
    for (const CWellLocation &location : plate.locations(m_locationType)) {
        const CWellData well = plate.wellAt(location);
        if (well.group().type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(plate, location);
        for (const QString &statistic : {CONCENTRATION_STATISTIC, DILUTION_STATISTIC}) {
            if (row >= rowCount())
                return false;
            const QStandardItem *key = item(row, WellRow);
            if (!key || key->data(CUserRoles::WellLocationRole).value<CWellLocation>() != location
                || key->data(CUserRoles::StatisticRole).toString() != statistic
                || key->data(CUserRoles::ReplicateRole).toBool() != replicate)
                return false;
            const CWellData before = key->data(CUserRoles::WellDataRole).value<CWellData>();
            // updateRow writes only the analyte cells of the row that applies and never clears the
            // other, so a well whose group changed is left to a rebuild.
            if (!(before.group() == well.group()))
                return false;
            if (!(before == well))
                changed.append({row, well});
            ++row;
        }
    }
    // Leftover rows mean wells went away: three non-blank wells need exactly six rows.
    if (row != rowCount())
        return false;
    // Rows are rewritten only after the whole walk matched, so a refusal leaves the table
    // untouched. The stored well is set here, since updateRow does not set it.
    for (const auto &entry : std::as_const(changed)) {
        updateRow(entry.first, entry.second);
        item(entry.first, WellRow)->setData(QVariant::fromValue(entry.second), CUserRoles::WellDataRole);
    }
    return true;
}

void MultiAnalytePlateTableModel::fillRows(const CPlateData &plate)
{
    const QList<int> ids = m_test->analyteList()->ids();
    if (ids.isEmpty())
        return;
    for (const CWellLocation &location : plate.locations(m_locationType)) {
        const CWellData well = plate.wellAt(location);
        const CGroupData group = well.group();
        if (group.type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(plate, location);
        const bool unknown = group.type() == CGroupData::Unknown;
        for (const QString &statistic : {CONCENTRATION_STATISTIC, DILUTION_STATISTIC}) {
            const bool concentrationRow = statistic == CONCENTRATION_STATISTIC;
            auto *first = new WellDataItem(QString(location.rowAlpha(m_locationType)), statistic);
            first->setWellData(well);
            first->setIsReplicate(replicate);
            first->setWellLocation(location);
            QList<QStandardItem *> row = {
                first,
                new WellDataItem(location.col(m_locationType) + 1, concentrationRow ? QStringLiteral("Column") : QString()),
                new WellDataItem(well.replicateGroup(), concentrationRow ? QStringLiteral("Well ID") : QString()),
                new WellDataItem(group.name(), QString(), CGroupData::iconForType(group.type())),
                new WellDataItem(well.sampleID(), QStringLiteral("Sample ID")),
            };
            for (int id : ids) {
                auto *cell = new WellDataItem(concentrationRow ? well.expectedConcentration(id) : well.dilutionFactor(id),
                                              statistic);
                cell->setAnalyteId(id);
                cell->setData(RIGHT_ALIGNED, Qt::TextAlignmentRole);
                // Clears the value that does not apply: an unknown's concentration row and any
                // other well's dilution row. The cell then has no display value, and flags() makes
                // it read-only.
                if (concentrationRow == unknown)
                    cell->setData(QVariant(), Qt::DisplayRole);
                row.append(cell);
            }
            appendRow(row);
        }
    }
}

void MultiAnalytePlateTableModel::updateModel()
{
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    // If the plate can no longer be found, the rows stay as they are.
    if (!plate)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        const auto location = index(row, WellRow).data(CUserRoles::WellLocationRole).value<CWellLocation>();
        updateRow(row, plate->wellAt(location));
    }
}

void MultiAnalytePlateTableModel::updateRow(int row, const CWellData &well)
{
    // As in fillRows, an analyte cell is written only in the row that fits the well's current
    // group.
    const QString statistic = index(row, WellRow).data(CUserRoles::StatisticRole).toString();
    const bool unknown = well.group().type() == CGroupData::Unknown;
    item(row, WellId)->setData(well.replicateGroup(), Qt::DisplayRole);
    item(row, GroupName)->setData(well.group().name(), Qt::DisplayRole);
    item(row, SampleId)->setData(well.sampleID(), Qt::DisplayRole);
    for (int column = m_firstAnalyteColumn; column < columnCount(); ++column) {
        QStandardItem *cell = item(row, column);
        const int id = cell->data(CUserRoles::AnalyteIdRole).toInt();
        if (statistic == DILUTION_STATISTIC && unknown)
            cell->setData(well.dilutionFactor(id), Qt::DisplayRole);
        else if (statistic == CONCENTRATION_STATISTIC && !unknown)
            cell->setData(well.expectedConcentration(id), Qt::DisplayRole);
    }
}

void MultiAnalytePlateTableModel::analyteRenamed(int analyteId)
{
    const CAnalytes *analytes = m_test->analyteList();
    // The column follows the analyte's position in ids(), the order fillRows gave the cells. An id
    // that is not in the list is ignored.
    const int position = analytes->ids().indexOf(analyteId);
    if (position < 0)
        return;
    setHeaderData(m_firstAnalyteColumn + position, Qt::Horizontal, analytes->currentNames().value(position));
}

Qt::ItemFlags MultiAnalytePlateTableModel::flags(const QModelIndex &index) const
{
    // Starts from QAbstractItemModel's flags rather than the item's own. A cell is editable only
    // from the Sample ID column on, and only where it holds a display value.
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (index.isValid() && index.column() >= SampleId && index.data(Qt::DisplayRole).isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

// Only column 0 carries the well; an analyte cell edits what its row's
// statistic names.
AbstractPlateTableModel::Target MultiAnalytePlateTableModel::targetOf(const QModelIndex &index) const
{
    if (index.column() == SampleId)
        return Target::SampleId;
    // The Row, Column, Well ID and Group Name columns refuse edits. An analyte cell whose row
    // names neither statistic accepts the edit but changes nothing.
    if (index.column() < m_firstAnalyteColumn)
        return Target::None;
    const QString statistic = index.siblingAtColumn(WellRow).data(CUserRoles::StatisticRole).toString();
    if (statistic == CONCENTRATION_STATISTIC)
        return Target::Concentration;
    if (statistic == DILUTION_STATISTIC)
        return Target::Dilution;
    return Target::Ignored;
}

CWellLocation MultiAnalytePlateTableModel::locationOf(const QModelIndex &index) const
{
    return index.siblingAtColumn(WellRow).data(CUserRoles::WellLocationRole).value<CWellLocation>();
}
