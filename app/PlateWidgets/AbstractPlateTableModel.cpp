#include "AbstractPlateTableModel.h"

#include "BulkUpdatePlateCommand.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "NumberEditing.h"
#include "OutsideText.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetSampleIdCommand.h"
#include "RebuildScheduler.h"

#include <QSignalBlocker>


namespace {

bool isBulkRole(int role)
{
    return role == CUserRoles::BulkUpdateBeginRole || role == CUserRoles::BulkUpdateContinueRole
        || role == CUserRoles::BulkUpdateEndRole;
}

} // namespace

AbstractPlateTableModel::AbstractPlateTableModel(QSharedPointer<CTest> test, int plateId,
                                                 CWellLocation::LocationType type, QObject *parent)
    : QStandardItemModel(parent)
    , m_test(std::move(test))
    , m_plateId(plateId)
    , m_locationType(type)
    , m_scheduler(new RebuildScheduler([this] { rebuild(); }, this))
{
}

AbstractPlateTableModel::~AbstractPlateTableModel() = default;

int AbstractPlateTableModel::plateId() const
{
    return m_plateId;
}

RebuildScheduler *AbstractPlateTableModel::rebuildScheduler() const
{
    return m_scheduler;
}

void AbstractPlateTableModel::setNumberLocale(const QLocale &locale)
{
    m_numberLocale = locale;
}

void AbstractPlateTableModel::requestRebuild(int plateId)
{
    if (plateId == m_plateId)
        m_scheduler->request();
}

void AbstractPlateTableModel::rebuild()
{
    const CPlateData *plate = m_test->plateList()->find(m_plateId);
    if (!plate || !patchRows(*plate))
        populateModel();
}

// One reset instead of a removal and an insertion per row: the proxies and
// views above re-sort and re-measure once, not once per row.
void AbstractPlateTableModel::populateModel()
{
    beginResetModel();
    {
        const QSignalBlocker blocker(this);
        removeRows(0, rowCount());
        if (const CPlateData *plate = m_test->plateList()->find(m_plateId))
            fillRows(*plate);
    }
    endResetModel();
}

namespace {

bool onPage(const CWellLocation &location, CWellLocation::LocationType type)
{
    return type == CWellLocation::WholePlate
        || CWellLocation(location.row(type), location.col(type), type) == location;
}

} // namespace

// A replicate row is one whose replicate group an earlier row of the same
// table already stands for. On a quadrant page that row must lie in the
// quadrant: a partner in another quadrant has no row here, and hiding the
// well for it would leave its group without any row on the page.
bool AbstractPlateTableModel::isReplicate(const CPlateData &plate, const CWellLocation &location) const
{
    const QList<CWellLocation> partners = plate.replicatesForWell(location);
    for (const CWellLocation &partner : partners) {
        if (!(location > partner))
            return false;
        if (onPage(partner, m_locationType))
            return true;
    }
    return false;
}

bool AbstractPlateTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return handleSingleEdit(index, value, role);
    if (isBulkRole(role))
        return handleBulkUpdate(index, value, role);
    return false;
}

// A number typed into the editor arrives as one; pasted text is read as the
// number editor reads it, so that a stray text leaves the well's value
// instead of silently becoming 0.
std::optional<double> AbstractPlateTableModel::numberOf(const QVariant &value) const
{
    if (value.metaType().id() == QMetaType::QString)
        return NumberEditing::readNumber(value.toString(), m_numberLocale.value_or(QLocale()));
    return value.toDouble();
}

QString AbstractPlateTableModel::cellText(const QModelIndex &index, const QVariant &value) const
{
    return locationOf(index).toString(m_locationType) + QStringLiteral(": ") + value.toString();
}

bool AbstractPlateTableModel::handleSingleEdit(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.data(role) == value)
        return false;
    const Target target = targetOf(index);
    if (target == Target::None)
        return false;
    if (target == Target::Ignored)
        return true;
    const CWellLocation location = locationOf(index);
    CPlates *plates = m_test->plateList();
    if (target == Target::SampleId) {
        m_test->doCommand(new QSetSampleIdCommand(m_plateId, OutsideText::writableName(value.toString()), location,
                                                   plates, nullptr));
        return true;
    }
    const std::optional<double> number = numberOf(value);
    if (!number) {
        emit pastedCellsSkipped({cellText(index, value)});
        return false;
    }
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    if (target == Target::Concentration)
        m_test->doCommand(
            new QSetExpectedConcentrationCommand(m_plateId, *number, location, plates, analyteId, nullptr));
    else
        m_test->doCommand(new QSetDilutionFactorCommand(m_plateId, *number, location, plates, analyteId, nullptr));
    return true;
}

// The paste's last cell pushes the collected request as one command; a paste
// that changes nothing leaves nothing to undo. Cells without a number are
// left out and reported once, after the step.
bool AbstractPlateTableModel::handleBulkUpdate(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == CUserRoles::BulkUpdateBeginRole) {
        m_request = BulkUpdatePlateRequest();
        m_skipped.clear();
    }
    appendToBulkUpdateRequest(index, value);
    if (role != CUserRoles::BulkUpdateEndRole)
        return false;
    bool pushed = false;
    if (!m_request.isEmpty()) {
        m_test->doCommand(new BulkUpdatePlateCommand(m_plateId, m_request, m_test, nullptr));
        pushed = true;
    }
    if (!m_skipped.isEmpty()) {
        const QStringList skipped = m_skipped;
        m_skipped.clear();
        emit pastedCellsSkipped(skipped);
    }
    return pushed;
}

void AbstractPlateTableModel::appendToBulkUpdateRequest(const QModelIndex &index, const QVariant &value)
{
    if (index.data(Qt::EditRole) == value)
        return;
    const Target target = targetOf(index);
    const CWellLocation location = locationOf(index);
    if (target == Target::SampleId) {
        m_request.addSampleIdUpdate(location, value.toString());
        return;
    }
    if (target != Target::Concentration && target != Target::Dilution)
        return;
    const std::optional<double> number = numberOf(value);
    if (!number) {
        m_skipped.append(cellText(index, value));
        return;
    }
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    if (target == Target::Concentration)
        m_request.addConcentrationUpdate(analyteId, location, *number);
    else
        m_request.addDilutionUpdate(analyteId, location, *number);
}
