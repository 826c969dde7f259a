/*
 * Keeps a test's plates, sends each well edit to the plate it names, keeps the local group list in
 * step with the groups the wells carry, and caches fitted standard curves. Edits go through
 * editWellAndReplicates or editPlate, which use the CurveImpact value to choose what happens to
 * the curves. Unrefreshed pins pending fits to a copy of the plate taken before the change. Values
 * marks the curves of the edited wells' groups stale after the change. standardCurve fits lazily:
 * it tries a pinned copy first, then a stale mark on a live plate, then the cached curve, and only
 * then a first fit. Standards copied from another test are kept in m_externalPlates under prefixed
 * names.
 */
#include "CPlates.h"

#include "BulkUpdatePlateRequest.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CGroups.h"
#include "CurveFittingApi.h"
#include "OutlierWell.h"
#include "SuitabilityTesting.h"

#include <QDebug>
#include <QMultiMap>

namespace {

// Put in front of a copied standard's name before nextAvailableGroupName makes it unique; for
// example, group "Std" becomes "Ext: Std" unless that name is taken.
const QString EXTERNAL_PREFIX = QStringLiteral("Ext: ");

// Adds each listed well's replicate partners to updates with that well's value. Example: {A1: 5},
// where A1's partners are A2 and A3, becomes {A1: 5, A2: 5, A3: 5}. Two listed wells may share a
// partner that is not listed itself. The partner then gets the value of the well later in map
// order, because insert replaces the earlier value.
template <typename T>
void spreadToReplicates(QMap<CWellLocation, T> &updates, const CPlateData *plate)
{
    // A null plate leaves updates unchanged; bulkUpdateWells passes null when propagation is off.
    if (!plate)
        return;
    // Read from the map as given, so values written here feed nothing, and a
    // well listed itself keeps its own value.
    const QMap<CWellLocation, T> given = updates;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        const QList<CWellLocation> partners = plate->replicatesForWell(it.key());
        for (const CWellLocation &partner : partners) {
            if (!given.contains(partner))
                updates.insert(partner, it.value());
        }
    }
}

} // namespace

// addExternalStandard registers copied standards in m_externalGroups; m_localGroups follows the
// groups that the plates' wells carry.
CPlates::CPlates(QObject *parent)
    : CTestDataManager(parent)
    , m_localGroups(new CGroups)
    , m_externalGroups(new CGroups)
{
    // Children, so that they move with a test built on a pool thread.
    m_localGroups->setParent(this);
    m_externalGroups->setParent(this);
}

CPlates::~CPlates() = default;

CPlateData *CPlates::at(int index) const
{
    // Null when the stored item is not a CPlateData.
    return dynamic_cast<CPlateData *>(CTestDataManager::at(index));
}

CPlateData *CPlates::find(int id) const
{
    return at(indexOf(id));
}

void CPlates::removeAt(int index)
{
    // An index out of range is logged and nothing is removed.
    if (!validIndex(index))
        return;
    const int id = idAt(index);
    // Resetting first ungroups every well of the plate. Each local group left with no wells on
    // this plate is removed and groupRemoved is emitted, all before the plate goes.
    resetWells(id, at(index)->locations());
    // Stale marks against this plate become fits from a copy of it, because the live plate will no
    // longer be found once it is removed.
    pinStaleCurves(id);
    // Which plate carries a group first may change with the positions.
    m_curveCache.inSync.clear();
    CTestDataManager::removeAt(index);
}

void CPlates::remove(int id)
{
    removeAt(indexOf(id));
}

QString CPlates::defaultName() const
{
    return QStringLiteral("Plate 1");
}

CTestData *CPlates::createData()
{
    // New plates start as 384-well plates.
    return new CPlateData(CPlateData::Plate384);
}

CPlateData *CPlates::plate(int id) const
{
    return find(id);
}

int CPlates::plateIndex(QString name) const
{
    return indexOf(name);
}

QList<CPlateData> CPlates::values() const
{
    QList<CPlateData> result;
    result.reserve(size());
    // Copies of the plates in index order; stored items that are not plates are skipped.
    for (int i = 0; i < size(); ++i) {
        if (const CPlateData *item = at(i))
            result.append(*item);
    }
    return result;
}

QList<CWellLocation> CPlates::wellLocations(int id) const
{
    const CPlateData *item = find(id);
    // An unknown id gives an empty list.
    return item ? item->locations() : QList<CWellLocation>();
}

bool CPlates::validIndex(int index) const
{
    if (index >= 0 && index < size())
        return true;
    // Every lookup through checkedPlate, as well as removeAt, reports an out-of-range index here.
    qCritical().noquote() << QStringLiteral("Attempt to access plate out of bounds at index ") + QString::number(index)
            + QStringLiteral(" when size is ") + QString::number(size());
    return false;
}

void CPlates::setAnalytesList(CAnalytes *analytes)
{
    // analytesToChange, groupWells, bulkUpdateWells and addExternalStandard read this list and
    // treat null as no analytes.
    m_analytes = analytes;
}

void CPlates::setSignalProcessor(QSharedPointer<CurveFittingApi> adapter)
{
    m_adapter = adapter;
}

QList<int> CPlates::analytesToChange(int analyte) const
{
    // Example: analyte 3 gives {3}. Analyte -1 gives every id in the analyte list, or an empty
    // list when no list is set, in which case the edit changes nothing.
    if (analyte >= 0)
        return {analyte};
    return m_analytes ? m_analytes->ids() : QList<int>();
}

QList<CGroupData> CPlates::localGroups() const
{
    return m_localGroups->values();
}

QList<QString> CPlates::localGroupNames() const
{
    return m_localGroups->currentNames();
}

QList<QString> CPlates::standardGroupNames() const
{
    QList<QString> names;
    // Local standard-curve groups come first, then the external names.
    for (const CGroupData &group : m_localGroups->values()) {
        if (group.type() == CGroupData::StandardCurve)
            names.append(group.name());
    }
    names.append(m_externalGroups->currentNames());
    return names;
}

QList<QString> CPlates::allGroupNames() const
{
    return localGroupNames() + m_externalGroups->currentNames();
}

int CPlates::findPlateIdForGroup(const QString &name) const
{
    // Returns the first plate in index order whose wells carry the name, or -1 when none does.
    // Removing a plate can therefore change which plate counts as a group's carrier, which is why
    // removeAt clears inSync.
    for (int i = 0; i < size(); ++i) {
        const CPlateData *item = at(i);
        if (item && item->containsGroup(name))
            return idAt(i);
    }
    return -1;
}

CGroupData::GroupType CPlates::groupType(const QString &name) const
{
    const CPlateData *item = find(findPlateIdForGroup(name));
    return item ? item->groupWithName(name).type() : CGroupData::Blank;
}

CGroupData CPlates::groupDataWithName(const QString &name) const
{
    const CGroupData *group = m_localGroups->groupAt(m_localGroups->indexOf(name));
    // A name missing from the local list gives a Blank group; external groups are not looked up
    // here.
    return group ? *group : CGroupData(CGroupData::Blank);
}

QString CPlates::nextAvailableGroupName(CGroupData::GroupType type, QString base) const
{
    // The local list first picks a free name starting from base, and the external list then
    // adjusts that result.
    return m_externalGroups->nextAvailableName(type, m_localGroups->nextAvailableName(type, base));
}

QString CPlates::defaultGroupName(const CGroupData::GroupType &type) const
{
    return m_localGroups->defaultNameForType(type);
}

QString CPlates::groupWells(int plate, const QList<CWellLocation> &wells, const CGroupData::GroupType &type,
                            CReplicateData pattern, const QString &name)
{
    CPlateData *item = find(plate);
    // An unknown plate or an empty selection returns an empty name and changes nothing.
    if (!item || wells.isEmpty())
        return QString();
    pinStaleCurves(plate);

    // A pattern that names no analytes applies to every analyte of the test.
    if (pattern.analyteIds().isEmpty())
        pattern.setAnalyteIds(m_analytes ? m_analytes->ids() : QList<int>());
    // The replicate group is created before partners are collected, so collected includes the
    // wells the new pattern links.
    createReplicateGroup(plate, pattern, type, wells);
    QList<CWellLocation> collected = wellsIncludingReplicates(*item, wells);
    // Ungrouping takes the selection out of its old groups. Any group left with no wells on this
    // plate is removed and groupRemoved is emitted. This can include the group given by name, when
    // the selection held all its wells; that group is then created again below.
    ungroupWells(plate, collected);

    QString groupName;
    bool created = false;
    // Wells join an existing group only when it is a local group that this plate carries first. A
    // name held locally but carried first by another plate, or by no plate, goes to
    // addGroupWithTypeAndName, and the name it returns is the one used.
    if (m_localGroups->indexOf(name) >= 0 && findPlateIdForGroup(name) == plate) {
        collected.append(item->wellsForGroup(groupDataWithName(name)));
        groupName = name;
        qDebug().noquote() << QStringLiteral("Appending to group ") + groupName;
    } else {
        groupName = m_localGroups->addGroupWithTypeAndName(type, name);
        created = true;
        qDebug().noquote() << QStringLiteral("Creating group ") + groupName;
    }

    // Read back after adding, so the wells get the group data as stored rather than just the name.
    const CGroupData group = groupDataWithName(groupName);
    item->groupWells(collected, group);
    refreshStandardCurveData(plate);
    // groupAdded is emitted before groupMembersChanged and dataChanged.
    if (created)
        emit groupAdded(plate, group);
    emit groupMembersChanged(plate);
    emit dataChanged(plate);
    return groupName;
}

void CPlates::createReplicateGroup(int plate, const CReplicateData &pattern, CGroupData::GroupType type,
                                  const QList<CWellLocation> &wells)
{
    if (CPlateData *item = find(plate)) {
        pinStaleCurves(plate);
        item->createReplicateGroup(pattern, type, wells);
    }
}

void CPlates::ungroupWells(int plate, const QList<CWellLocation> &wells)
{
    CPlateData *item = checkedPlate(plate);
    if (!item)
        return;
    pinStaleCurves(plate);

    // Buckets the wells by their current group, so each group is ungrouped once and checked for
    // emptiness once; wells already Blank are left alone.
    QMultiMap<CGroupData, CWellLocation> byGroup;
    for (const CWellLocation &well : wells) {
        const CGroupData group = item->wellAt(well).group();
        if (group.type() != CGroupData::Blank)
            byGroup.insert(group, well);
    }
    const QList<CGroupData> groups = byGroup.uniqueKeys();
    for (const CGroupData &group : groups) {
        item->ungroupWells(byGroup.values(group));
        // Only this plate's wells count: a group emptied here leaves the local list even if
        // another plate's wells still carry its name.
        if (!item->wellsForGroup(group).isEmpty())
            continue;
        m_localGroups->removeAt(m_localGroups->indexOf(group.name()));
        emit groupRemoved(plate, group.name());
    }
}

bool CPlates::renameGroup(const QString &oldName, const QString &newName)
{
    const int index = m_localGroups->indexOf(oldName);
    // Names outside the local list, external names included, are refused.
    if (index < 0)
        return false;
    // The wells still carry the old name; without a plate there is nothing
    // to rename.
    const int plate = findPlateIdForGroup(oldName);
    CPlateData *item = find(plate);
    if (!item)
        return false;
    const CGroupData oldGroup = *m_localGroups->groupAt(index);
    // When the group list refuses the new name, nothing on the plate changes.
    if (!m_localGroups->rename(m_localGroups->idAt(index), newName, false))
        return false;
    // Pinned after the name change but before any well changes, so pending fits read the wells as
    // they were.
    pinStaleCurves(plate);

    const QList<CWellLocation> members = item->wellsForGroup(oldGroup);
    // Ungrouping and regrouping the same members puts the renamed group on every member well.
    item->ungroupWells(members);
    item->groupWells(members, *m_localGroups->groupAt(index));
    emit groupRenamed(plate, oldName, newName);
    return true;
}

void CPlates::resetWells(int plate, const QList<CWellLocation> &wells)
{
    CPlateData *item = checkedPlate(plate);
    if (!item)
        return;
    pinStaleCurves(plate);
    // The wells are ungrouped before the plate reset so that emptied groups leave the local list
    // with their groupRemoved signal. The plate's own resetWells also ungroups, but it removes
    // nothing from the local list.
    ungroupWells(plate, wells);
    item->resetWells(wells);
    refreshStandardCurveData(plate);
    emit groupMembersChanged(plate);
    emit dataChanged(plate);
}

QList<CWellLocation> CPlates::wellsIncludingReplicates(const CPlateData &plate,
                                                       const QList<CWellLocation> &wells) const
{
    // Partners come before the well itself. A well already added as an earlier well's partner is
    // skipped. Example: for [A1, A2], where A2 is A1's partner, the result is [A2, A1].
    QList<CWellLocation> result;
    for (const CWellLocation &well : wells) {
        if (result.contains(well))
            continue;
        result.append(plate.replicatesForWell(well));
        result.append(well);
    }
    return result;
}

QList<CWellLocation> CPlates::wellIncludingReplicates(const CPlateData &plate, const CWellLocation &well) const
{
    // Partners first, then the well; editWellAndReplicates edits the wells in this order.
    QList<CWellLocation> result = plate.replicatesForWell(well);
    result.append(well);
    return result;
}

CPlateData *CPlates::checkedPlate(int id) const
{
    // Unlike find, this goes through validIndex, so an unknown id is logged.
    const int index = indexOf(id);
    return validIndex(index) ? at(index) : nullptr;
}

// Applies setter to the well and to each replicate partner. Unrefreshed pins pending fits to a
// copy taken before the edit. Values marks stale the curves of the targets' groups after the edit.
// NoCurveField does neither. dataChanged is emitted once in every case.
template <typename Setter>
void CPlates::editWellAndReplicates(int plate, const CWellLocation &well, CurveImpact impact, Setter setter)
{
    CPlateData *item = checkedPlate(plate);
    if (!item)
        return;
    const QList<CWellLocation> targets = wellIncludingReplicates(*item, well);
    // This has to run before the setter, so the pinned copy still shows the plate as it was when
    // its curves were marked stale.
    if (impact == CurveImpact::Unrefreshed)
        pinStaleCurves(plate);
    for (const CWellLocation &target : targets)
        setter(*item, target);
    if (impact == CurveImpact::Values)
        refreshTouchedCurves(plate, targets);
    emit dataChanged(plate);
}

// Like editWellAndReplicates, but the setter gets the plate once and the edit does not reach
// replicate partners. wells lists what a Values edit touched; the callers here pass {} for the
// other impacts.
template <typename Setter>
void CPlates::editPlate(int plate, const QList<CWellLocation> &wells, CurveImpact impact, Setter setter)
{
    CPlateData *item = checkedPlate(plate);
    if (!item)
        return;
    if (impact == CurveImpact::Unrefreshed)
        pinStaleCurves(plate);
    setter(*item);
    if (impact == CurveImpact::Values)
        refreshTouchedCurves(plate, wells);
    emit dataChanged(plate);
}

void CPlates::setSampleId(int plate, const CWellLocation &well, const QString &sampleId)
{
    // Sample IDs spread to replicate partners but do not feed a fit.
    editWellAndReplicates(plate, well, CurveImpact::NoCurveField, [&](CPlateData &item, const CWellLocation &target) {
        item.setSampleId(target, sampleId);
    });
}

void CPlates::setExpectedConcentration(int plate, const CWellLocation &well, double concentration, int analyte)
{
    const QList<int> analytes = analytesToChange(analyte);
    // The curves of each target's group, and of its partners' groups, are marked for refitting.
    editWellAndReplicates(plate, well, CurveImpact::Values, [&](CPlateData &item, const CWellLocation &target) {
        for (int id : analytes)
            item.setExpectedConcentration(target, concentration, id);
    });
}

void CPlates::setExpectedConcentrations(int plate, const CWellLocation &well, const QMap<int, double> &concentrations)
{
    editWellAndReplicates(plate, well, CurveImpact::Values, [&](CPlateData &item, const CWellLocation &target) {
        for (auto it = concentrations.cbegin(); it != concentrations.cend(); ++it)
            item.setExpectedConcentration(target, it.value(), it.key());
    });
}

void CPlates::setDilutionFactor(int plate, const CWellLocation &well, double dilutionFactor, int analyte)
{
    const QList<int> analytes = analytesToChange(analyte);
    // Dilution edits neither pin nor mark curves.
    editWellAndReplicates(plate, well, CurveImpact::NoCurveField, [&](CPlateData &item, const CWellLocation &target) {
        for (int id : analytes)
            item.setDilutionFactor(target, dilutionFactor, id);
    });
}

void CPlates::setDilutionFactors(int plate, const CWellLocation &well, const QMap<int, double> &dilutionFactors)
{
    editWellAndReplicates(plate, well, CurveImpact::NoCurveField, [&](CPlateData &item, const CWellLocation &target) {
        for (auto it = dilutionFactors.cbegin(); it != dilutionFactors.cend(); ++it)
            item.setDilutionFactor(target, it.value(), it.key());
    });
}

void CPlates::setResponse(int plate, const CWellLocation &well, double response, int analyte)
{
    const QList<int> analytes = analytesToChange(analyte);
    // The response goes to the named well only, not to its partners; a negative analyte sets it
    // for each id in the analyte list.
    editPlate(plate, {well}, CurveImpact::Values, [&](CPlateData &item) {
        for (int id : analytes)
            item.setResponse(well, response, id);
    });
}

void CPlates::setRawSignalValues(int plate, const CWellLocation &well, const QMap<QString, double> &values,
                                 int analyte)
{
    const QList<int> analytes = analytesToChange(analyte);
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) {
        for (int id : analytes)
            item.setRawSignalValues(well, values, id);
    });
}

void CPlates::addRawSignalValue(int plate, const CWellLocation &well, const QString &name, double value, int analyte)
{
    const QList<int> analytes = analytesToChange(analyte);
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) {
        for (int id : analytes)
            item.addRawSignalValue(well, name, value, id);
    });
}

void CPlates::addRawSignalValues(int plate, const QList<CWellLocation> &wells, const QString &name,
                                 const QList<double> &values, int analyte)
{
    // Returns with no change when values is shorter than wells, which the plate's
    // addRawSignalValues requires.
    if (values.size() < wells.size())
        return;
    const QList<int> analytes = analytesToChange(analyte);
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) {
        for (int id : analytes)
            item.addRawSignalValues(wells, name, values, id);
    });
}

void CPlates::setNoise(int plate, const CWellLocation &well, double noise)
{
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setNoise(well, noise); });
}

void CPlates::setScanTimeSeconds(int plate, const CWellLocation &well, double seconds)
{
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setScanTime(well, seconds); });
}

void CPlates::setDefectsPerDe(int plate, const CWellLocation &well, double defectsPerDe)
{
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setDefectsPerDetectedEvent(well, defectsPerDe); });
}

void CPlates::setOutlier(int plate, const CWellLocation &well, bool outlier, int analyte)
{
    // The analyte is passed to the plate as given, so a negative id here means every analyte the
    // well has a response for, not the analyte list.
    editPlate(plate, {well}, CurveImpact::Values, [&](CPlateData &item) { item.setOutlier(well, outlier, analyte); });
}

void CPlates::setOutlierReason(int plate, const CWellLocation &well, QString reason, int analyte)
{
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setOutlierReason(well, reason, analyte); });
}

void CPlates::setRunStatus(int plate, const CWellLocation &well, CWellData::WellRunStatus status)
{
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setRunStatus(well, status); });
}

void CPlates::setShouldRunWells(int plate, const QList<CWellLocation> &wells, bool shouldRun)
{
    editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setShouldRunWells(wells, shouldRun); });
}

void CPlates::setReplicateGroup(int plate, const CWellLocation &well, int number)
{
    // No curve is marked. Pending fits are pinned to the plate before the change, and the plate
    // leaves inSync, so its next Values edit marks all of its curves.
    editPlate(plate, {}, CurveImpact::Unrefreshed, [&](CPlateData &item) { item.setReplicateGroup(well, number); });
}

void CPlates::renumberReplicates(int plate)
{
    editPlate(plate, {}, CurveImpact::Unrefreshed, [](CPlateData &item) { item.renumberReplicates(); });
}

void CPlates::clearRunResults(int plate)
{
    editPlate(plate, {}, CurveImpact::Unrefreshed, [](CPlateData &item) { item.clearRunResults(); });
}

void CPlates::clearRunResultsAllPlates()
{
    // The id list is copied first and each plate is cleared through clearRunResults, which brings
    // its own pinning and signal.
    const QList<int> plates = ids();
    for (int plate : plates)
        clearRunResults(plate);
}

void CPlates::renameQuadrant1(int plate, const QString &name)
{
    // Empty names are ignored.
    if (!name.isEmpty())
        editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setQuad1Name(name); });
}

void CPlates::renameQuadrant2(int plate, const QString &name)
{
    if (!name.isEmpty())
        editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setQuad2Name(name); });
}

void CPlates::renameQuadrant3(int plate, const QString &name)
{
    if (!name.isEmpty())
        editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setQuad3Name(name); });
}

void CPlates::renameQuadrant4(int plate, const QString &name)
{
    if (!name.isEmpty())
        editPlate(plate, {}, CurveImpact::NoCurveField, [&](CPlateData &item) { item.setQuad4Name(name); });
}

void CPlates::setTypeName(int plate, const QString &typeName)
{
    // Unlike the other edits, this emits no signal and does no curve bookkeeping; an unknown id is
    // ignored.
    if (CPlateData *item = find(plate))
        item->setTypeName(typeName);
}

void CPlates::excludeWells(int plate, const QList<OutlierWell> &wells)
{
    QList<CWellLocation> touched;
    if (CPlateData *item = checkedPlate(plate)) {
        for (const OutlierWell &well : wells) {
            // The outlier flag and reason are set per listed analyte, and the wells' curves are
            // marked afterwards through refreshTouchedCurves.
            item->setOutlier(well.wellLocation(), true, well.analyteId());
            item->setOutlierReason(well.wellLocation(), well.outlierReason(), well.analyteId());
            touched.append(well.wellLocation());
        }
    }
    refreshTouchedCurves(plate, touched);
    emit dataChanged(plate);
}

void CPlates::includeWells(int plate, const QList<OutlierWell> &wells)
{
    QList<CWellLocation> touched;
    if (CPlateData *item = checkedPlate(plate)) {
        for (const OutlierWell &well : wells) {
            item->setOutlier(well.wellLocation(), false, well.analyteId());
            // Including a well also clears its reason.
            item->setOutlierReason(well.wellLocation(), QString(), well.analyteId());
            touched.append(well.wellLocation());
        }
    }
    refreshTouchedCurves(plate, touched);
    emit dataChanged(plate);
}

void CPlates::changePlateSize(int plate, CPlateData::PlateSize size)
{
    CPlateData *item = checkedPlate(plate);
    if (!item)
        return;
    pinStaleCurves(plate);
    // Only a change from 384 to 96 wells shrinks the grid. The 288 positions outside rows 0 to 7
    // and columns 0 to 11 (384 − 96) are ungrouped first, so groups left empty leave the local
    // list. The plate then resets those wells and keeps them.
    if (size == CPlateData::Plate96 && item->plateSize() == CPlateData::Plate384) {
        QList<CWellLocation> outer;
        for (int row = 0; row < CPlateData::ROWS_384_WELL_PLATE; ++row) {
            for (int column = 0; column < CPlateData::COLUMNS_384_WELL_PLATE; ++column) {
                if (row >= CPlateData::ROWS_96_WELL_PLATE || column >= CPlateData::COLUMNS_96_WELL_PLATE)
                    outer.append(CWellLocation(row, column, CWellLocation::WholePlate));
            }
        }
        ungroupWells(plate, outer);
    }
    item->changePlateSize(size);
    // Runs after the resize, so every curve of the groups this plate carries is marked for
    // refitting.
    refreshStandardCurveData(plate);
    emit plateSizeChanged(plate);
    emit groupMembersChanged(plate);
    emit dataChanged(plate);
}

void CPlates::bulkUpdateWells(int plate, const BulkUpdatePlateRequest &request, bool propagateToReplicates)
{
    CPlateData *item = checkedPlate(plate);
    if (!item)
        return;
    // A null value turns off spreading in spreadToReplicates.
    const CPlateData *partnersOf = propagateToReplicates ? item : nullptr;

    // Sample IDs are written first and never touch curves.
    QMap<CWellLocation, QString> sampleIds = request.getSampleIdUpdates();
    includeReplicates(sampleIds, partnersOf);
    for (auto it = sampleIds.cbegin(); it != sampleIds.cend(); ++it)
        item->setSampleId(it.key(), it.value());

    bool concentrationsChanged = false;
    QList<CWellLocation> touched;
    const QList<int> analytes = m_analytes ? m_analytes->ids() : QList<int>();
    for (int analyte : analytes) {
        QMap<CWellLocation, double> concentrations = request.getConcentrationUpdates(analyte);
        // This is tested before spreading. A request with dilutions only triggers neither a
        // refresh nor a pin.
        concentrationsChanged = concentrationsChanged || !concentrations.isEmpty();
        includeReplicates(concentrations, partnersOf);
        // The keys are taken after spreading, so the partners' curves count as touched.
        touched.append(concentrations.keys());
        QMap<CWellLocation, double> dilutions = request.getDilutionUpdates(analyte);
        includeReplicates(dilutions, partnersOf);
        for (auto it = concentrations.cbegin(); it != concentrations.cend(); ++it)
            item->setExpectedConcentration(it.key(), it.value(), analyte);
        for (auto it = dilutions.cbegin(); it != dilutions.cend(); ++it)
            item->setDilutionFactor(it.key(), it.value(), analyte);
    }
    if (concentrationsChanged)
        refreshTouchedCurves(plate, touched);
    emit dataChanged(plate);
}

void CPlates::includeReplicates(QMap<CWellLocation, QString> &updates, const CPlateData *plate)
{
    spreadToReplicates(updates, plate);
}

void CPlates::includeReplicates(QMap<CWellLocation, double> &updates, const CPlateData *plate)
{
    spreadToReplicates(updates, plate);
}

StandardCurve CPlates::fitCurve(const CPlateData &plate, const CCurveInfo &key) const
{
    // Fits the group's wells on the given plate. Every fit increments m_fitCount, which fitCount()
    // reports; cache hits leave it unchanged.
    StandardCurve curve(plate, key.groupName(), key.fit(), key.analyteId());
    curve.calculateCurvePoints(m_adapter);
    ++m_fitCount;
    return curve;
}

StandardCurve CPlates::standardCurve(const QString &group, const CCurveFit::FitOption &fit, int analyte)
{
    // markStale and pinStaleCurves each remove the key from the other pending map, so a key is
    // pending in at most one of them. Example: a concentration edit on the plate carrying "Std"
    // marks (Std, fit, analyte) against that plate. The next request refits from the live plate
    // and caches the result. If a replicate renumbering came first, the fit reads the copy pinned
    // before it.
    const CCurveInfo key(group, fit, analyte);
    const auto stale = m_curveCache.staleSources.find(key);
    if (stale != m_curveCache.staleSources.end()) {
        const StandardCurve curve = fitCurve(stale.value(), key);
        m_curveCache.staleSources.erase(stale);
        m_curveCache.curves.insert(key, curve);
        return curve;
    }
    const auto live = m_curveCache.stalePlates.find(key);
    if (live != m_curveCache.stalePlates.end()) {
        const CPlateData *source = find(live.value());
        m_curveCache.stalePlates.erase(live);
        // If the marked plate is gone, the mark is dropped and the lookup falls through to the
        // cache.
        if (source) {
            const StandardCurve curve = fitCurve(*source, key);
            m_curveCache.curves.insert(key, curve);
            return curve;
        }
    }
    const auto cached = m_curveCache.curves.constFind(key);
    if (cached != m_curveCache.curves.constEnd())
        return cached.value();

    const CPlateData *source = nullptr;
    const auto external = m_externalPlates.constFind(group);
    // A local name is fitted from the plate that carries it first; other names are fitted from the
    // external copy of that name.
    if (localGroupNames().contains(group))
        source = find(findPlateIdForGroup(group));
    else if (external != m_externalPlates.constEnd())
        source = &external.value();

    StandardCurve curve;
    if (source) {
        curve = fitCurve(*source, key);
    } else {
        // Fitted from an empty plate and cached, so the warning comes once.
        qWarning().noquote() << QStringLiteral("Attempt to generate curve for group that doesn't exist: ") + group;
        curve = fitCurve(CPlateData(CPlateData::Plate384), key);
    }
    m_curveCache.curves.insert(key, curve);
    // keysOfGroup lists the fitted keys by group name, so a refresh can mark all of a group's
    // curves at once.
    m_curveCache.keysOfGroup[group].append(key);
    // A curve fitted from anything but the plate that carries its group
    // leaves that plate out of step with its curves.
    const int carrier = findPlateIdForGroup(group);
    if (carrier >= 0 && source != find(carrier))
        m_curveCache.inSync.remove(carrier);
    return curve;
}

StandardCurve CPlates::standardCurve(const CCurveInfo &key)
{
    return standardCurve(key.groupName(), key.fit(), key.analyteId());
}

SuitabilityTesting CPlates::relativePotency(const CCurveInfo &reference, const CCurveInfo &test)
{
    const StandardCurve referenceCurve = standardCurve(reference);
    const StandardCurve testCurve = standardCurve(test);
    // Both curves come through the cache; the reference curve is looked up first.
    return testCurve.calculateRelativePotency(referenceCurve.curveId(), m_adapter);
}

void CPlates::refreshStandardCurveData(int plate)
{
    // An id no plate has (-1 included) selects nothing: entries whose group
    // no plate carries keep their last fit.
    if (!find(plate))
        return;
    // Marks stale every fitted key whose group this plate carries first. The plate is then
    // recorded as in sync, so later Values edits on it mark only the groups they touch.
    for (auto it = m_curveCache.keysOfGroup.cbegin(); it != m_curveCache.keysOfGroup.cend(); ++it) {
        if (findPlateIdForGroup(it.key()) == plate)
            markStale(it.value(), plate);
    }
    m_curveCache.inSync.insert(plate);
}

void CPlates::refreshTouchedCurves(int plate, const QList<CWellLocation> &wells)
{
    // A plate out of sync has had an edit that its marks do not cover, so all of its curves are
    // marked instead of only the touched groups.
    if (!m_curveCache.inSync.contains(plate)) {
        refreshStandardCurveData(plate);
        return;
    }
    const CPlateData *item = find(plate);
    // With no curve fitted yet, there is nothing to mark.
    if (!item || m_curveCache.keysOfGroup.isEmpty())
        return;
    // A fit reads its group's wells and their replicate partners, so an edit
    // of values reaches the curves of the edited wells' groups and of their
    // partners' groups; every other curve of the plate already equals a fit
    // of it.
    QSet<QString> groups;
    for (const CWellLocation &well : wells) {
        groups.insert(item->wellAt(well).group().name());
        const QList<CWellLocation> partners = item->replicatesForWell(well);
        for (const CWellLocation &partner : partners)
            groups.insert(item->wellAt(partner).group().name());
    }
    for (const QString &group : std::as_const(groups)) {
        const auto keys = m_curveCache.keysOfGroup.constFind(group);
        // Only groups this plate carries first are marked; a name also carried by an earlier plate
        // is fitted from that earlier plate.
        if (keys != m_curveCache.keysOfGroup.constEnd() && findPlateIdForGroup(group) == plate)
            markStale(keys.value(), plate);
    }
}

void CPlates::markStale(const QList<CCurveInfo> &keys, int plate)
{
    for (const CCurveInfo &key : keys) {
        // A stale mark on the live plate replaces any pinned copy, so the plate as it is now
        // decides the fit.
        if (!m_curveCache.staleSources.isEmpty())
            m_curveCache.staleSources.remove(key);
        m_curveCache.stalePlates.insert(key, plate);
    }
}

// Called before an edit that marks no curves. Each stale mark against this plate becomes a pending
// fit from a copy of the plate as it is now. The plate also leaves inSync, so a later
// refreshTouchedCurves marks all of its curves.
void CPlates::pinStaleCurves(int plate)
{
    m_curveCache.inSync.remove(plate);
    if (m_curveCache.stalePlates.isEmpty())
        return;
    const CPlateData *item = find(plate);
    for (auto it = m_curveCache.stalePlates.begin(); it != m_curveCache.stalePlates.end();) {
        if (it.value() != plate) {
            ++it;
            continue;
        }
        // The copy shares the plate's wells until the edit changes them.
        if (item)
            m_curveCache.staleSources.insert(it.key(), *item);
        it = m_curveCache.stalePlates.erase(it);
    }
}

void CPlates::pinAllStaleCurves()
{
    // Does for every plate what pinStaleCurves does for one; marks whose plate is no longer found
    // are dropped.
    m_curveCache.inSync.clear();
    for (auto it = m_curveCache.stalePlates.cbegin(); it != m_curveCache.stalePlates.cend(); ++it) {
        if (const CPlateData *item = find(it.value()))
            m_curveCache.staleSources.insert(it.key(), *item);
    }
    m_curveCache.stalePlates.clear();
}

void CPlates::itemsAboutToChange()
{
    pinAllStaleCurves();
}

qint64 CPlates::fitCount() const
{
    return m_fitCount;
}

void CPlates::refreshExternalCurves()
{
    // Only curves already cached are refitted, and this happens at once rather than lazily.
    // Pending entries for those keys are dropped because the new fit replaces them.
    for (auto it = m_curveCache.curves.begin(); it != m_curveCache.curves.end(); ++it) {
        const auto external = m_externalPlates.constFind(it.key().groupName());
        if (external != m_externalPlates.constEnd()) {
            it.value() = fitCurve(external.value(), it.key());
            m_curveCache.staleSources.remove(it.key());
            m_curveCache.stalePlates.remove(it.key());
        }
    }
}

QString CPlates::addExternalStandard(const QString &group, CPlates *other, QMap<int, int> analyteMap)
{
    if (!other)
        return QString();
    // Nothing happens, and an empty name is returned, when the other test is null or no plate
    // there carries the group.
    const int sourcePlateId = other->findPlateIdForGroup(group);
    if (!other->find(sourcePlateId))
        return QString();

    // The name is chosen against this test's lists, and the other test is then asked to rename its
    // group to it.
    const QString externalName = nextAvailableGroupName(CGroupData::StandardCurve, EXTERNAL_PREFIX + group);
    other->renameGroup(group, externalName);

    // The copy is taken after the rename attempt, so on success its wells already carry the new
    // name.
    const CPlateData source = *other->find(sourcePlateId);
    CPlateData external = source;
    if (source.containsGroup(group)) {
        // The other test refused the name (it has a group of that name
        // already); the copy carries the standard under it regardless, or
        // its curves would be fitted from other wells.
        external.ungroupWells(source.wellsForGroup(source.groupWithName(externalName)));
        CGroupData renamed = source.groupWithName(group);
        const QList<CWellLocation> members = source.wellsForGroup(renamed);
        renamed.setName(externalName);
        external.groupWells(members, renamed);
    }

    // Values are matched by marker number: analyteMap maps a local analyte's marker number to the
    // other test's analyte id. For each local analyte, every well is first cleared. When the
    // marker is mapped, the source well's values for the mapped analyte are then copied in.
    // Example: local id 2 with marker 7 and the map {7: 5} takes analyte 5's values; an unmapped
    // marker leaves zeros.
    const QList<CWellLocation> locations = external.locations();
    for (int i = 0; m_analytes && i < m_analytes->size(); ++i) {
        const CAnalyteData *analyte = m_analytes->at(i);
        if (!analyte)
            continue;
        const int id = m_analytes->idAt(i);
        const auto mapped = analyteMap.constFind(analyte->markerNumber());
        for (const CWellLocation &location : locations) {
            external.setResponse(location, 0.0, id);
            external.setExpectedConcentration(location, 0.0, id);
            external.setOutlier(location, false, id);
            external.setRawSignalValues(location, QMap<QString, double>(), id);
            if (mapped == analyteMap.constEnd())
                continue;
            const CWellData well = source.wellAt(location);
            const int otherId = mapped.value();
            external.setResponse(location, well.response(otherId), id);
            external.setExpectedConcentration(location, well.expectedConcentration(otherId), id);
            external.setOutlier(location, well.isOutlier(otherId), id);
            external.setRawSignalValues(location, well.rawSignalValues(otherId), id);
        }
    }

    // The name is registered as an external standard, and its plate copy becomes the source for
    // its curves in standardCurve.
    m_externalGroups->addGroupWithTypeAndName(CGroupData::StandardCurve, externalName);
    m_externalPlates.insert(externalName, external);
    return externalName;
}

void CPlates::onAnalysisParametersChanged()
{
    // refreshStandardCurveData marks only groups that a plate carries, so external curves are
    // refitted here at once; local curves are marked and refitted when next requested.
    refreshExternalCurves();
    const QList<int> plates = ids();
    for (int plate : plates) {
        refreshStandardCurveData(plate);
        emit dataChanged(plate);
    }
}
