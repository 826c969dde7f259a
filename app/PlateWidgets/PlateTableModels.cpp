/*
 * Builds the two well tables of one plate page, or one quadrant of it, as item models. The
 * single-analyte table has one row per non-blank well and analyte, with fixed columns. The
 * multi-analyte table has two rows per non-blank well, expected concentration then dilution
 * factor, with one column per analyte. Both follow the plate and analyte lists' signals: plate
 * changes go through reset, which patches changed rows in place and rebuilds only when the row set
 * or a group changed, while renames only rewrite text. Edits never write items directly; single
 * edits and pasted ranges become commands for CTest::doCommand.
 */
#include "PlateTableModels.h"

#include "BulkUpdatePlateCommand.h"
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "PlatePermissions.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetSampleIdCommand.h"
#include "SecurityPolicy.h"
#include "WellDataItem.h"

namespace {

const int RIGHT_ALIGNED = Qt::AlignRight | Qt::AlignVCenter;
const QString CONCENTRATION_STATISTIC = QStringLiteral("Expected Concentration");
const QString DILUTION_STATISTIC = QStringLiteral("Dilution Factor");

// A location is on the page when converting it to the page's row and column and back gives the
// same location. A whole-plate page takes every location.
bool onPage(const CWellLocation &location, CWellLocation::LocationType type)
{
    return type == CWellLocation::WholePlate
        || CWellLocation(location.row(type), location.col(type), type) == location;
}

// A replicate row is one whose replicate group an earlier row of the same
// table already stands for. On a quadrant page that row must lie in the
// quadrant: a partner in another quadrant has no row here, and hiding the
// well for it would leave its group without any row on the page.
bool isReplicate(const CPlateData &plate, const CWellLocation &location, CWellLocation::LocationType type)
{
    // The loop stops at the first partner that does not compare lower than this location, so only
    // partners listed ahead of it count. For example, for A2 with partners listed as A1, A3, where
    // A1 is lower and on the page, A2 is a replicate. For A1 with partners A2, A3, the first
    // partner is not lower, so A1 is not.
    const QList<CWellLocation> partners = plate.replicatesForWell(location);
    for (const CWellLocation &partner : partners) {
        if (!(location > partner))
            return false;
        if (onPage(partner, type))
            return true;
    }
    return false;
}

QVariant rowLetter(const CWellLocation &location, CWellLocation::LocationType type)
{
    return QString(location.rowAlpha(type));
}

bool isBulkRole(int role)
{
    return role == CUserRoles::BulkUpdateBeginRole || role == CUserRoles::BulkUpdateContinueRole
        || role == CUserRoles::BulkUpdateEndRole;
}

// The paste's last cell pushes the collected request as one command; a paste
// that changes nothing leaves nothing to undo.
bool pushBulkUpdate(int role, const BulkUpdatePlateRequest &request, const QSharedPointer<CTest> &test, int plateId)
{
    // Begin and Continue cells are only recorded and return false. Only the End cell with a
    // non-empty request pushes a command and returns true.
    if (role != CUserRoles::BulkUpdateEndRole || request.isEmpty())
        return false;
    test->doCommand(new BulkUpdatePlateCommand(plateId, request, test, nullptr));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

SingleAnalytePlateTableModel::SingleAnalytePlateTableModel(QSharedPointer<CTest> test, int plateId,
                                                           QObject *parent, const CWellLocation::LocationType &type)
    : QStandardItemModel(parent), m_test(std::move(test)), m_plateId(plateId), m_locationType(type)
{
    const auto policy = m_test->securityPolicy();
    // Without a security policy the table stays read-only, because flags() adds no editable flag
    // while m_canEdit is false.
    m_canEdit = policy && policy->hasPermission(PlatePermissions::EditPlates);
    // The list order must follow the column enum: the loop below and populateModel pick the
    // concentration and dilution headers by enum value, and their text is reused as the statistic
    // label of those cells.
    const QStringList headers = {QStringLiteral("Row"),       QStringLiteral("Column"),
                                 QStringLiteral("Well ID"),   QStringLiteral("Sample ID"),
                                 CONCENTRATION_STATISTIC,     DILUTION_STATISTIC,
                                 QStringLiteral("Group Name")};
    for (int column = 0; column < headers.size(); ++column) {
        auto *header = new QStandardItem(headers.at(column));
        if (column == Concentration || column == UnknownDilution)
            header->setData(RIGHT_ALIGNED, Qt::TextAlignmentRole);
        setHorizontalHeaderItem(column, header);
    }
    populateModel();

    CPlates *plates = m_test->plateList();
    // Data and group-membership changes may change rows and go through reset. Plate and group
    // renames only rewrite the text of existing rows via updateModel.
    connect(plates, &CTestDataManager::dataChanged, this, &SingleAnalytePlateTableModel::reset);
    connect(plates, &CPlates::groupMembersChanged, this, &SingleAnalytePlateTableModel::reset);
    connect(plates, &CPlates::groupAdded, this, &SingleAnalytePlateTableModel::groupAdded);
    connect(plates, &CPlates::groupRemoved, this, &SingleAnalytePlateTableModel::groupRemoved);
    connect(plates, &CTestDataManager::nameChanged, this, &SingleAnalytePlateTableModel::updateModel);
    connect(plates, &CPlates::groupRenamed, this, &SingleAnalytePlateTableModel::updateModel);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, this,
            &SingleAnalytePlateTableModel::analyteRenamed);
}

CPlateData SingleAnalytePlateTableModel::plate() const
{
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    // A missing plate yields an empty 96-well plate, so callers always get a plate object.
    return plate ? *plate : CPlateData(CPlateData::Plate96);
}

void SingleAnalytePlateTableModel::reset(int plateId)
{
    // Signals for other plates are ignored. For this plate, a failed patch falls back to a full
    // rebuild.
    if (plateId == m_plateId && !patchRows())
        populateModel();
}

// Most plate changes (a sample ID, a concentration) leave the set of rows as
// it is: then only the rows of changed wells are rewritten, so an edit costs
// one well's rows instead of the whole table, and the views keep their
// selection. A change of the rows themselves, or of a well's group, rebuilds.
bool SingleAnalytePlateTableModel::patchRows()
{
    // This walks the plate in the same order and with the same skips as populateModel, checking
    // each expected row against the existing one. Any mismatch returns false before anything is
    // written, so a failed patch leaves the model untouched for the rebuild.
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    if (!plate)
        return false;
    const QList<int> ids = m_test->analyteList()->ids();
    QList<QPair<int, CWellData>> changed;
    int row = 0;
    for (const CWellLocation &location : plate->locations(m_locationType)) {
        const CWellData well = plate->wellAt(location);
        if (well.group().type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(*plate, location, m_locationType);
        for (int id : ids) {
            // Running out of rows means wells or analytes were added. For example, 3 non-blank
            // wells with 2 analytes give rows 0 to 5; a fourth non-blank well reaches row 6 while
            // rowCount is 6, and the table is rebuilt.
            if (row >= rowCount())
                return false;
            const QStandardItem *key = item(row, WellRow);
            const QStandardItem *shown = item(row, WellId);
            // A row matches only if its location, analyte ID and replicate flag are all the ones
            // expected at this position. A well that turned blank, or a changed replicate set,
            // shifts the rows and fails here.
            if (!key || !shown || key->data(CUserRoles::WellLocationRole).value<CWellLocation>() != location
                || key->data(CUserRoles::AnalyteIdRole).toInt() != id
                || key->data(CUserRoles::ReplicateRole).toBool() != replicate)
                return false;
            const CWellData before = shown->data(CUserRoles::WellDataRole).value<CWellData>();
            // A changed group changes the row's icon, its editable cells and possibly other wells'
            // replicate flags, so it forces a rebuild instead of a patch.
            if (!(before.group() == well.group()))
                return false;
            if (!(before == well))
                changed.append({row, well});
            ++row;
        }
    }
    // Leftover rows mean wells or analytes were removed.
    if (row != rowCount())
        return false;
    for (const auto &entry : std::as_const(changed)) {
        updateRowWellData(entry.first, entry.second);
        // updateRowWellData writes the well data from WellId onward; this loop fills the columns
        // before it, so every cell of the row carries the new well.
        for (int column = WellRow; column < WellId; ++column)
            item(entry.first, column)->setData(QVariant::fromValue(entry.second), CUserRoles::WellDataRole);
    }
    return true;
}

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

void SingleAnalytePlateTableModel::populateModel()
{
    // Rows are cleared before the plate lookup, so a missing plate leaves an empty table instead
    // of stale rows.
    removeRows(0, rowCount());
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    if (!plate)
        return;
    const CAnalytes *analytes = m_test->analyteList();
    const QList<int> ids = analytes->ids();
    const QStringList names = analytes->currentNames();
    // The statistic labels are read back from the headers set in the constructor.
    const QString concentrationStatistic = horizontalHeaderItem(Concentration)->text();
    const QString dilutionStatistic = horizontalHeaderItem(UnknownDilution)->text();
    for (const CWellLocation &location : plate->locations(m_locationType)) {
        const CWellData well = plate->wellAt(location);
        const CGroupData group = well.group();
        if (group.type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(*plate, location, m_locationType);
        const bool unknown = group.type() == CGroupData::Unknown;
        // Each analyte gets its own row for the well. If the name list is shorter than the ID
        // list, names.value gives an empty name.
        for (int i = 0; i < ids.size(); ++i) {
            const int id = ids.at(i);
            QList<QStandardItem *> row = {
                new WellDataItem(rowLetter(location, m_locationType), QString()),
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
            for (QStandardItem *item : row) {
                // The cast holds because every item built for the row above is a WellDataItem.
                auto *cell = static_cast<WellDataItem *>(item);
                cell->setAnalyteId(id);
                cell->setAnalyteName(names.value(i));
                cell->setIsReplicate(replicate);
                cell->setWellData(well);
                cell->setWellLocation(location);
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
    for (int row = 0; row < rowCount(); ++row) {
        // The location is read back from each row's WellRow cell, so only the text is refreshed
        // and rows are neither added nor removed.
        const auto location = index(row, WellRow).data(CUserRoles::WellLocationRole).value<CWellLocation>();
        updateRowWellData(row, plate->wellAt(location));
    }
}

void SingleAnalytePlateTableModel::updateRowWellData(int row, CWellData wellData)
{
    // The analyte ID comes from the row's WellId cell, where populateModel stored it.
    const int id = index(row, WellId).data(CUserRoles::AnalyteIdRole).toInt();
    item(row, WellId)->setData(wellData.replicateGroup(), Qt::DisplayRole);
    item(row, SampleId)->setData(wellData.sampleID(), Qt::DisplayRole);
    // Only the statistic that applies to the well's group type is rewritten. The other column
    // keeps what populateModel put there.
    if (wellData.group().type() == CGroupData::Unknown)
        item(row, UnknownDilution)->setData(wellData.dilutionFactor(id), Qt::DisplayRole);
    else
        item(row, Concentration)->setData(wellData.expectedConcentration(id), Qt::DisplayRole);
    item(row, GroupName)->setData(wellData.group().name(), Qt::DisplayRole);
    for (int column = WellId; column <= GroupName; ++column)
        item(row, column)->setData(QVariant::fromValue(wellData), CUserRoles::WellDataRole);
}

void SingleAnalytePlateTableModel::analyteRenamed(int analyteId)
{
    const CAnalytes *analytes = m_test->analyteList();
    // The analyte's position in the list picks its current name. An unknown ID does nothing.
    const int position = analytes->indexOf(analyteId);
    if (position < 0)
        return;
    const QString name = analytes->currentNames().value(position);
    for (int row = 0; row < rowCount(); ++row) {
        // Every column is checked, because populateModel stores the analyte ID and name on all
        // cells of a row.
        for (int column = 0; column < columnCount(); ++column) {
            QStandardItem *cell = item(row, column);
            if (cell && cell->data(CUserRoles::AnalyteIdRole).toInt() == analyteId)
                cell->setData(name, CUserRoles::AnalyteNameRole);
        }
    }
}

bool SingleAnalytePlateTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Display and edit roles become one command each, and bulk roles collect a paste. Any other
    // role is refused and changes nothing.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return handleSingleValueUpdate(index, value, role);
    if (isBulkRole(role))
        return handleBulkUpdate(index, value, role);
    return false;
}

Qt::ItemFlags SingleAnalytePlateTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // Without the edit permission every cell is read-only.
    if (!m_canEdit)
        return result;
    const auto type = index.data(CUserRoles::WellDataRole).value<CWellData>().group().type();
    const int column = index.column();
    // The Sample ID cell is always editable. Concentration is editable only for non-Unknown wells
    // and dilution only for Unknown wells. For example, for a Standard well, Sample ID and
    // Concentration can be edited but not the dilution factor.
    if (column == SampleId || (column == Concentration && type != CGroupData::Unknown)
        || (column == UnknownDilution && type == CGroupData::Unknown))
        result |= Qt::ItemIsEditable;
    return result;
}

bool SingleAnalytePlateTableModel::handleSingleValueUpdate(const QModelIndex &index, const QVariant &value, int role)
{
    // An unchanged value pushes no command and returns false, so there is nothing to undo.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.data(role) == value)
        return false;
    const auto location = index.data(CUserRoles::WellLocationRole).value<CWellLocation>();
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    CPlates *plates = m_test->plateList();
    // The Row, Column, Well ID and Group Name columns fall to the default and cannot be changed
    // here.
    switch (index.column()) {
    case UnknownDilution:
        m_test->doCommand(
            new QSetDilutionFactorCommand(m_plateId, value.toDouble(), location, plates, analyteId, nullptr));
        return true;
    case Concentration:
        m_test->doCommand(
            new QSetExpectedConcentrationCommand(m_plateId, value.toDouble(), location, plates, analyteId, nullptr));
        return true;
    case SampleId:
        m_test->doCommand(new QSetSampleIdCommand(m_plateId, value.toString(), location, plates, nullptr));
        return true;
    default:
        return false;
    }
}

bool SingleAnalytePlateTableModel::handleBulkUpdate(const QModelIndex &index, const QVariant &value, int role)
{
    // Begin starts a fresh request, and Continue and End add to it. A Continue without a Begin
    // adds to whatever request is left from before.
    if (role == CUserRoles::BulkUpdateBeginRole)
        m_request = BulkUpdatePlateRequest();
    appendToBulkUpdateRequest(index, value);
    return pushBulkUpdate(role, m_request, m_test, m_plateId);
}

void SingleAnalytePlateTableModel::appendToBulkUpdateRequest(const QModelIndex &index, const QVariant &value)
{
    // Cells whose value does not change are skipped, so pasting the same values gives an empty
    // request and no command.
    if (index.data(Qt::EditRole) == value)
        return;
    const auto location = index.data(CUserRoles::WellLocationRole).value<CWellLocation>();
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    switch (index.column()) {
    case SampleId:
        m_request.addSampleIdUpdate(location, value.toString());
        break;
    case Concentration:
        m_request.addConcentrationUpdate(analyteId, location, value.toDouble());
        break;
    case UnknownDilution:
        m_request.addDilutionUpdate(analyteId, location, value.toDouble());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------

MultiAnalytePlateTableModel::MultiAnalytePlateTableModel(int plateId, QSharedPointer<CTest> test,
                                                         const CWellLocation::LocationType &type, QObject *parent)
    : QStandardItemModel(parent), m_plateId(plateId), m_test(std::move(test)), m_locationType(type)
{
    // The five fixed columns come first, so the analyte columns start at index 5, in the order of
    // the analyte list.
    QStringList labels = {QStringLiteral("Row"), QStringLiteral("Column"), QStringLiteral("Well ID"),
                          QStringLiteral("Group Name"), QStringLiteral("Sample ID")};
    m_firstAnalyteColumn = labels.size();
    labels += m_test->analyteList()->currentNames();
    setHorizontalHeaderLabels(labels);
    populateModel();

    CPlates *plates = m_test->plateList();
    connect(plates, &CTestDataManager::dataChanged, this, &MultiAnalytePlateTableModel::reset);
    connect(plates, &CPlates::groupMembersChanged, this, &MultiAnalytePlateTableModel::reset);
    // The lambdas drop the group argument, because reset only needs the plate ID.
    connect(plates, &CPlates::groupAdded, this, [this](int plateId, CGroupData) { reset(plateId); });
    connect(plates, &CPlates::groupRemoved, this, [this](int plateId, QString) { reset(plateId); });
    connect(plates, &CTestDataManager::nameChanged, this, &MultiAnalytePlateTableModel::updateModel);
    connect(plates, &CPlates::groupRenamed, this, &MultiAnalytePlateTableModel::updateModel);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, this,
            &MultiAnalytePlateTableModel::analyteRenamed);
}

void MultiAnalytePlateTableModel::reset(int plateId)
{
    if (plateId == m_plateId && !patchRows())
        populateModel();
}

// As the single-analyte table: rows of changed wells are rewritten in place
// while the set of rows and every well's group stay as they are.
bool MultiAnalytePlateTableModel::patchRows()
{
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    // With no analytes, or no analyte columns, there is nothing to compare, so the table is
    // rebuilt.
    if (!plate || m_test->analyteList()->ids().isEmpty() || columnCount() <= m_firstAnalyteColumn)
        return false;
    QList<QPair<int, CWellData>> changed;
    int row = 0;
    for (const CWellLocation &location : plate->locations(m_locationType)) {
        const CWellData well = plate->wellAt(location);
        if (well.group().type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(*plate, location, m_locationType);
        // Each well has two rows, concentration first and then dilution. For example, 4 non-blank
        // wells give 8 rows.
        for (const QString &statistic : {CONCENTRATION_STATISTIC, DILUTION_STATISTIC}) {
            if (row >= rowCount())
                return false;
            // Only column 0 is checked and updated: the location, statistic and well data are read
            // from that cell throughout this model.
            const QStandardItem *key = item(row, 0);
            if (!key || key->data(CUserRoles::WellLocationRole).value<CWellLocation>() != location
                || key->data(CUserRoles::StatisticRole).toString() != statistic
                || key->data(CUserRoles::ReplicateRole).toBool() != replicate)
                return false;
            const CWellData before = key->data(CUserRoles::WellDataRole).value<CWellData>();
            if (!(before.group() == well.group()))
                return false;
            if (!(before == well))
                changed.append({row, well});
            ++row;
        }
    }
    if (row != rowCount())
        return false;
    for (const auto &entry : std::as_const(changed)) {
        updateRow(entry.first, entry.second);
        item(entry.first, 0)->setData(QVariant::fromValue(entry.second), CUserRoles::WellDataRole);
    }
    return true;
}

void MultiAnalytePlateTableModel::populateModel()
{
    removeRows(0, rowCount());
    const QList<int> ids = m_test->analyteList()->ids();
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    if (ids.isEmpty() || !plate)
        return;
    for (const CWellLocation &location : plate->locations(m_locationType)) {
        const CWellData well = plate->wellAt(location);
        const CGroupData group = well.group();
        if (group.type() == CGroupData::Blank)
            continue;
        const bool replicate = isReplicate(*plate, location, m_locationType);
        const bool unknown = group.type() == CGroupData::Unknown;
        for (const QString &statistic : {CONCENTRATION_STATISTIC, DILUTION_STATISTIC}) {
            const bool concentrationRow = statistic == CONCENTRATION_STATISTIC;
            // This cell holds the well, its location and the replicate flag that patchRows,
            // updateRow and the edit handlers read back.
            auto *first = new WellDataItem(rowLetter(location, m_locationType), statistic);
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
                // A value shows only where it applies. For an Unknown well the concentration row
                // is blank and the dilution row shows values; for any other well it is the
                // reverse. A blank cell is also read-only through flags().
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
    if (!plate)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        // The location is read from column 0 of each row, so only the shown text is refreshed.
        const auto location = index(row, 0).data(CUserRoles::WellLocationRole).value<CWellLocation>();
        updateRow(row, plate->wellAt(location));
    }
}

void MultiAnalytePlateTableModel::updateRow(int row, const CWellData &well)
{
    // The row's statistic, read from column 0, decides which analyte cells get values. The cells
    // that do not apply are left blank.
    const QString statistic = index(row, 0).data(CUserRoles::StatisticRole).toString();
    const bool unknown = well.group().type() == CGroupData::Unknown;
    item(row, 2)->setData(well.replicateGroup(), Qt::DisplayRole);
    item(row, 3)->setData(well.group().name(), Qt::DisplayRole);
    item(row, 4)->setData(well.sampleID(), Qt::DisplayRole);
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
    // The analyte's position in the ID list is taken as its column offset from the first analyte
    // column, as laid out at construction.
    const int position = analytes->ids().indexOf(analyteId);
    if (position < 0)
        return;
    setHeaderData(m_firstAnalyteColumn + position, Qt::Horizontal, analytes->currentNames().value(position));
}

bool MultiAnalytePlateTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return handleSingleUpdate(index, value, role);
    if (isBulkRole(role))
        return handleBulkUpdate(index, value, role);
    return false;
}

Qt::ItemFlags MultiAnalytePlateTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // Columns from Sample ID onward are editable wherever they show a value, so the blank
    // statistic cells of a well stay read-only.
    if (index.isValid() && index.column() >= 4 && index.data(Qt::DisplayRole).isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

bool MultiAnalytePlateTableModel::handleSingleUpdate(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.data(role) == value)
        return false;
    const QModelIndex first = index.siblingAtColumn(0);
    const auto location = first.data(CUserRoles::WellLocationRole).value<CWellLocation>();
    CPlates *plates = m_test->plateList();
    // Column 4 is Sample ID. The Row, Column, Well ID and Group Name columns before it are
    // refused.
    if (index.column() == 4) {
        m_test->doCommand(new QSetSampleIdCommand(m_plateId, value.toString(), location, plates, nullptr));
        return true;
    }
    if (index.column() < m_firstAnalyteColumn)
        return false;
    // The row's statistic, read from column 0, decides whether the value is an expected
    // concentration or a dilution factor.
    const QString statistic = first.data(CUserRoles::StatisticRole).toString();
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    if (statistic == CONCENTRATION_STATISTIC)
        m_test->doCommand(
            new QSetExpectedConcentrationCommand(m_plateId, value.toDouble(), location, plates, analyteId, nullptr));
    else if (statistic == DILUTION_STATISTIC)
        m_test->doCommand(
            new QSetDilutionFactorCommand(m_plateId, value.toDouble(), location, plates, analyteId, nullptr));
    return true;
}

bool MultiAnalytePlateTableModel::handleBulkUpdate(const QModelIndex &index, const QVariant &value, int role)
{
    // The same Begin, Continue and End protocol as the single-analyte table, with one request kept
    // per model.
    if (role == CUserRoles::BulkUpdateBeginRole)
        m_request = BulkUpdatePlateRequest();
    appendToBulkUpdateRequest(index, value);
    return pushBulkUpdate(role, m_request, m_test, m_plateId);
}

void MultiAnalytePlateTableModel::appendToBulkUpdateRequest(const QModelIndex &index, const QVariant &value)
{
    // Unchanged cells add nothing to the request, so a paste of identical values pushes no
    // command.
    if (index.data(Qt::EditRole) == value)
        return;
    const QModelIndex first = index.siblingAtColumn(0);
    const auto location = first.data(CUserRoles::WellLocationRole).value<CWellLocation>();
    if (index.column() == 4) {
        m_request.addSampleIdUpdate(location, value.toString());
        return;
    }
    if (index.column() < m_firstAnalyteColumn)
        return;
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    // The statistic comes from column 0 of the cell's row, and the analyte ID from the cell
    // itself.
    const QString statistic = first.data(CUserRoles::StatisticRole).toString();
    if (statistic == CONCENTRATION_STATISTIC)
        m_request.addConcentrationUpdate(analyteId, location, value.toDouble());
    else if (statistic == DILUTION_STATISTIC)
        m_request.addDilutionUpdate(analyteId, location, value.toDouble());
}
