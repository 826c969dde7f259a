/*
 * Pastes copied wells, keyed by their target location, onto one plate as an undoable command. Redo
 * snapshots the plate manager, then regroups the target wells by the group each copied well
 * carried. While it regroups, a listener records what the experiments lose as groups empty. It
 * then copies each well's user data with shifted replicate numbers. Undo restores the snapshot,
 * announces the group changes in both directions and lets the listener put the experiments back.
 */
#include "QPasteWellDataCommand.h"

#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "QExperimentGroupRemovalListener.h"

#include <QMultiMap>
#include <QStringList>

#include <algorithm>

QPasteWellDataCommand::QPasteWellDataCommand(int plateId, const QMap<CWellLocation, CWellData> &wells,
                                             CPlates *plates, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_wells(wells)
    , m_listener(nullptr)
{
    setText(QStringLiteral("Paste Well Data"));
    // The experiments that name this plate's groups are the test's.
    if (const CTest *test = qobject_cast<CTest *>(plates->parent()))
        m_listener = new QExperimentGroupRemovalListener(test->experimentList());
}

QPasteWellDataCommand::~QPasteWellDataCommand()
{
    if (m_listener)
        m_listener->deleteLater();
}

void QPasteWellDataCommand::redo()
{
    QPlateCommand::redo();
    // The snapshot is taken before any well changes, so undo can bring back the group catalogue
    // and curve cache exactly as they were.
    saveManagerState();
    CPlates *plates = plateManager();

    if (m_listener)
        m_listener->listenForGroupRemovals();
    // Groups in name order; each becomes one grouping of its wells.
    QMultiMap<CGroupData, CWellLocation> byGroup;
    for (auto it = m_wells.cbegin(); it != m_wells.cend(); ++it)
        byGroup.insert(it.value().group(), it.key());
    // uniqueKeys yields each group once, so a group copied from several wells becomes one new
    // group holding all of their target locations.
    const QList<CGroupData> groups = byGroup.uniqueKeys();
    for (const CGroupData &group : groups) {
        QList<CWellLocation> locations = byGroup.values(group);
        // Sorting hands the plate manager the locations in location order, whatever order values()
        // returned them in.
        std::sort(locations.begin(), locations.end());
        if (group.type() == CGroupData::Blank)
            plates->resetWells(plateId(), locations);
        else
            plates->groupWells(plateId(), locations, group.type(), CReplicateData(),
                               plates->nextAvailableGroupName(group.type(), group.name() + QStringLiteral(" - Copy")));
    }
    // Only the regrouping above can empty groups, so listening ends before the user data is
    // copied.
    if (m_listener)
        m_listener->stopListening();

    CPlateData *plate = plates->plate(plateId());
    if (!plate)
        return;
    // The copied replicate groups come after every group the plate has now.
    const int highest = plate->currentReplicateGroupNumber();
    for (auto it = m_wells.cbegin(); it != m_wells.cend(); ++it) {
        CWellData well = it.value();
        if (well.replicateGroup() != 0)
            well.setReplicateGroup(well.replicateGroup() + highest);
        plate->copyUserDataToWell(it.key(), well);
    }
    // The offset can leave gaps in the numbering, and renumbering closes them.
    plate->renumberReplicates();
    plates->refreshStandardCurveData(plateId());
    emit plates->dataChanged(plateId());
}

void QPasteWellDataCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    restoreManagerState();
    fireGroupAddedSignals();
    fireGroupRemovedSignals();
    if (m_listener)
        m_listener->restoreExperimentsToBeforeGroupsRemoved();
    emit plates->dataChanged(plateId());
}

QString QPasteWellDataCommand::description() const
{
    QStringList locations;
    for (auto it = m_wells.cbegin(); it != m_wells.cend(); ++it)
        locations << it.key().toString(CWellLocation::WholePlate);
    return QStringLiteral("Pasted onto ") + QString::number(m_wells.size()) + QStringLiteral(" wells: ")
        + locations.join(QStringLiteral(", "));
}
