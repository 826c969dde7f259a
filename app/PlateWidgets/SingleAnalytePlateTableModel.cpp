/*
 * Builds a QStandardItem table from one plate's non-blank wells, with one row for each well and
 * analyte, ordered first by plate location and then by analyte id. Every cell of a row carries the
 * same roles: analyte id and name, replicate flag, well record and location. The table is built by
 * fillRows and reconciled in place by patchRows. The constructor connects the plates manager:
 * data, membership and group-set changes go through reset to requestRebuild, while renames only
 * rewrite displayed values. flags, targetOf and locationOf tell the base class which cells can be
 * edited, what an edit changes, and which well it applies to.
 */
#include "SingleAnalytePlateTableModel.h"

#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "PlatePermissions.h"
#include "SecurityPolicy.h"
#include "WellDataItem.h"

namespace {

// An int holding the combined alignment flags, stored under TextAlignmentRole.
const int RIGHT_ALIGNED = Qt::AlignRight | Qt::AlignVCenter;
// The header texts double as the statistic names that fillRows passes to the value cells of these
// columns.
const QString CONCENTRATION_STATISTIC = QStringLiteral("Expected Concentration");
const QString DILUTION_STATISTIC = QStringLiteral("Dilution Factor");

} // namespace

SingleAnalytePlateTableModel::SingleAnalytePlateTableModel(QSharedPointer<CTest> test, int plateId,
                                                           QObject *parent, const CWellLocation::LocationType &type)
    : AbstractPlateTableModel(std::move(test), plateId, type, parent)
{
    // A missing policy counts as having no edit permission.
    const auto policy = m_test->securityPolicy();
    m_canEdit = policy && policy->hasPermission(PlatePermissions::EditPlates);
    const QStringList headers = {QStringLiteral("Row"),       QStringLiteral("Column"),
                                 QStringLiteral("Well ID"),   QStringLiteral("Sample ID"),
                                 CONCENTRATION_STATISTIC,     DILUTION_STATISTIC,
                                 QStringLiteral("Group Name")};
    // The header order must match the column constants, for example index 4 is Concentration and
    // index 5 is UnknownDilution.
    for (int column = 0; column < headers.size(); ++column) {
        auto *header = new QStandardItem(headers.at(column));
        if (column == Concentration || column == UnknownDilution)
            header->setData(RIGHT_ALIGNED, Qt::TextAlignmentRole);
        setHorizontalHeaderItem(column, header);
    }
    populateModel();

    CPlates *plates = m_test->plateList();
    // dataChanged and groupMembersChanged both carry a plate id, and reset passes it straight to
    // requestRebuild.
    connect(plates, &CTestDataManager::dataChanged, this, &SingleAnalytePlateTableModel::reset);
    connect(plates, &CPlates::groupMembersChanged, this, &SingleAnalytePlateTableModel::reset);
    // Adding or removing a group changes which rows exist, so both lead to a rebuild.
    connect(plates, &CPlates::groupAdded, this, &SingleAnalytePlateTableModel::groupAdded);
    connect(plates, &CPlates::groupRemoved, this, &SingleAnalytePlateTableModel::groupRemoved);
    // Plate and group renames leave the row set unchanged, so updateModel only rewrites the values
    // of existing rows.
    connect(plates, &CTestDataManager::nameChanged, this, &SingleAnalytePlateTableModel::updateModel);
    connect(plates, &CPlates::groupRenamed, this, &SingleAnalytePlateTableModel::updateModel);
    // Analyte renames only touch AnalyteNameRole on that analyte's cells.
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, this,
            &SingleAnalytePlateTableModel::analyteRenamed);
}

CPlateData SingleAnalytePlateTableModel::plate() const
{
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    // If the plate is missing, the caller gets a fresh 96-well CPlateData instead of a null
    // result.
    return plate ? *plate : CPlateData(CPlateData::Plate96);
}

void SingleAnalytePlateTableModel::reset(int plateId)
{
    requestRebuild(plateId);
}

// Most plate changes (a sample ID, a concentration) leave the set of rows as
// it is: then only the rows of changed wells are rewritten, so an edit costs
// one well's rows instead of the whole table, and the views keep their
// selection. A change of the rows themselves, or of a well's group, rebuilds.
bool SingleAnalytePlateTableModel::patchRows(const CPlateData &plate)
{
    // The walk must follow fillRows exactly: locations in order, blank wells skipped, then analyte
    // ids in order.
    const QList<int> ids = m_test->analyteList()->ids();
    QList<QPair<int, CWellData>> changed;
    int row = 0;
    for (const CWellLocation &location : plate.locations(m_locationType)) {
        const CWellData well = plate.wellAt(location);
        if (well.group().type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(plate, location);
        for (int id : ids) {
            // The plate has more rows than the table does, so the table must be rebuilt.
            if (row >= rowCount())
                return false;
            const QStandardItem *key = item(row, WellRow);
            const QStandardItem *shown = item(row, WellId);
            // The WellRow cell is the key cell; a different location, analyte or replicate flag
            // means the rows have shifted.
            if (!key || !shown || key->data(CUserRoles::WellLocationRole).value<CWellLocation>() != location
                || key->data(CUserRoles::AnalyteIdRole).toInt() != id
                || key->data(CUserRoles::ReplicateRole).toBool() != replicate)
                return false;
            const CWellData before = shown->data(CUserRoles::WellDataRole).value<CWellData>();
            // A group change alters the icon and which value column is filled, which
            // updateRowWellData does not redo.
            if (!(before.group() == well.group()))
                return false;
            // Nothing is written until every row has been checked, so a false return leaves the
            // table untouched.
            if (!(before == well))
                changed.append({row, well});
            ++row;
        }
    }
    // The plate has fewer rows than the table does, so the table must be rebuilt.
    if (row != rowCount())
        return false;
    for (const auto &entry : std::as_const(changed)) {
        updateRowWellData(entry.first, entry.second);
        const QVariant wellValue = QVariant::fromValue(entry.second);
        // updateRowWellData sets WellDataRole on columns 2 to 6, and this loop covers columns 0
        // and 1, so every cell of the row carries the new well.
        for (int column = WellRow; column < WellId; ++column)
            item(entry.first, column)->setData(wellValue, CUserRoles::WellDataRole);
    }
    return true;
}

// The group argument is ignored, because any added group rebuilds the plate's rows.
void SingleAnalytePlateTableModel::groupAdded(int plateId, CGroupData)
{
    reset(plateId);
}

void SingleAnalytePlateTableModel::groupRemoved(int plateId, QString)
{
    reset(plateId);
}

void SingleAnalytePlateTableModel::groupRenamed(int plateId, QString, QString)
{
    reset(plateId);
}

void SingleAnalytePlateTableModel::fillRows(const CPlateData &plate)
{
    const CAnalytes *analytes = m_test->analyteList();
    const QList<int> ids = analytes->ids();
    const QStringList names = analytes->currentNames();
    // The statistic names are read back from the headers, so a header text that changed would
    // carry through to these cells.
    const QString concentrationStatistic = horizontalHeaderItem(Concentration)->text();
    const QString dilutionStatistic = horizontalHeaderItem(UnknownDilution)->text();
    // A well's roles are the same in each of its cells: one value each, shared
    // by the cells, instead of a copy of the well per cell.
    QList<QVariant> idValues;
    QList<QVariant> nameValues;
    for (int i = 0; i < ids.size(); ++i) {
        idValues.append(ids.at(i));
        // QList::value gives an empty name when there are fewer names than ids.
        nameValues.append(names.value(i));
    }
    for (const CWellLocation &location : plate.locations(m_locationType)) {
        const CWellData well = plate.wellAt(location);
        const CGroupData group = well.group();
        // Blank wells get no rows at all.
        if (group.type() == CGroupData::Blank)
            continue;
        // The replicate flag is computed once per well, not once per analyte row.
        const QVariant replicate(isReplicate(plate, location));
        const QVariant wellValue = QVariant::fromValue(well);
        const QVariant locationValue = QVariant::fromValue(location);
        // Unknown wells show a dilution factor and other wells an expected concentration; the
        // unused cell holds a null QVariant.
        const bool unknown = group.type() == CGroupData::Unknown;
        for (int i = 0; i < ids.size(); ++i) {
            const int id = ids.at(i);
            // The cells must be in column-constant order; a well with three analytes yields three
            // such rows, differing only in the analyte values.
            QList<QStandardItem *> row = {
                new WellDataItem(QString(location.rowAlpha(m_locationType)), QString()),
                new WellDataItem(location.col(m_locationType) + 1, QStringLiteral("Column")),
                new WellDataItem(well.replicateGroup(), QStringLiteral("Well ID")),
                new WellDataItem(well.sampleID(), QStringLiteral("Sample ID")),
                new WellDataItem(unknown ? QVariant() : QVariant(well.expectedConcentration(id)),
                                 concentrationStatistic),
                new WellDataItem(unknown ? QVariant(well.dilutionFactor(id)) : QVariant(), dilutionStatistic),
                new WellDataItem(group.name(), QString(), CGroupData::iconForType(group.type())),
            };
            row.at(Concentration)->setData(RIGHT_ALIGNED, Qt::TextAlignmentRole);
            row.at(UnknownDilution)->setData(RIGHT_ALIGNED, Qt::TextAlignmentRole);
            for (QStandardItem *cell : row) {
                cell->setData(idValues.at(i), CUserRoles::AnalyteIdRole);
                cell->setData(nameValues.at(i), CUserRoles::AnalyteNameRole);
                cell->setData(replicate, CUserRoles::ReplicateRole);
                cell->setData(wellValue, CUserRoles::WellDataRole);
                cell->setData(locationValue, CUserRoles::WellLocationRole);
            }
            appendRow(row);
        }
    }
}

void SingleAnalytePlateTableModel::updateModel()
{
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    if (!plate)
        return;
    // Each row is rewritten from the well at its stored location; rows are never added or removed
    // here.
    for (int row = 0; row < rowCount(); ++row) {
        const auto location = index(row, WellRow).data(CUserRoles::WellLocationRole).value<CWellLocation>();
        updateRowWellData(row, plate->wellAt(location));
    }
}

void SingleAnalytePlateTableModel::updateRowWellData(int row, CWellData wellData)
{
    // The analyte is read from the row's own WellId cell, so each row gets its own analyte's
    // values.
    const int id = index(row, WellId).data(CUserRoles::AnalyteIdRole).toInt();
    item(row, WellId)->setData(wellData.replicateGroup(), Qt::DisplayRole);
    item(row, SampleId)->setData(wellData.sampleID(), Qt::DisplayRole);
    // Only the value column that matches the new group type is written.
    if (wellData.group().type() == CGroupData::Unknown)
        item(row, UnknownDilution)->setData(wellData.dilutionFactor(id), Qt::DisplayRole);
    else
        item(row, Concentration)->setData(wellData.expectedConcentration(id), Qt::DisplayRole);
    item(row, GroupName)->setData(wellData.group().name(), Qt::DisplayRole);
    const QVariant wellValue = QVariant::fromValue(wellData);
    // This covers columns 2 to 6; patchRows fills in WellDataRole for columns 0 and 1.
    for (int column = WellId; column <= GroupName; ++column)
        item(row, column)->setData(wellValue, CUserRoles::WellDataRole);
}

void SingleAnalytePlateTableModel::analyteRenamed(int analyteId)
{
    const CAnalytes *analytes = m_test->analyteList();
    const int position = analytes->indexOf(analyteId);
    // An id that is not in the analyte list changes nothing.
    if (position < 0)
        return;
    // Names are indexed by position, the same position the id has in the analyte list.
    const QString name = analytes->currentNames().value(position);
    for (int row = 0; row < rowCount(); ++row) {
        // Every cell is checked, because each one carries AnalyteIdRole.
        for (int column = 0; column < columnCount(); ++column) {
            QStandardItem *cell = item(row, column);
            if (cell && cell->data(CUserRoles::AnalyteIdRole).toInt() == analyteId)
                cell->setData(name, CUserRoles::AnalyteNameRole);
        }
    }
}

Qt::ItemFlags SingleAnalytePlateTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // Without EditPlates permission, no cell is ever editable.
    if (!m_canEdit)
        return result;
    const auto type = index.data(CUserRoles::WellDataRole).value<CWellData>().group().type();
    const int column = index.column();
    // For example, an Unknown well allows editing of Sample ID and Dilution Factor, and any other
    // well allows Sample ID and Expected Concentration.
    if (column == SampleId || (column == Concentration && type != CGroupData::Unknown)
        || (column == UnknownDilution && type == CGroupData::Unknown))
        result |= Qt::ItemIsEditable;
    return result;
}

AbstractPlateTableModel::Target SingleAnalytePlateTableModel::targetOf(const QModelIndex &index) const
{
    // Other columns map to None, so edits there change nothing.
    switch (index.column()) {
    case SampleId:
        return Target::SampleId;
    case Concentration:
        return Target::Concentration;
    case UnknownDilution:
        return Target::Dilution;
    default:
        return Target::None;
    }
}

CWellLocation SingleAnalytePlateTableModel::locationOf(const QModelIndex &index) const
{
    // Every cell stores the location, so any column of a row gives the same well.
    return index.data(CUserRoles::WellLocationRole).value<CWellLocation>();
}
