/*
 * Each redo snapshots the plate manager and listens for group removals on the experiments, but
 * only while the plates group the wells. Undo restores the snapshot and then announces the
 * restored groups. It next announces the removal of the new group under the name it actually got.
 * Finally, it has the listener put back the dropped curves and sample groups.
 */
#include "QGroupWellsCommand.h"

#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "QExperimentGroupRemovalListener.h"

QGroupWellsCommand::QGroupWellsCommand(int plateId, const QString &name, const CGroupData::GroupType &type,
                                       const QList<CWellLocation> &wells, const CReplicateData &pattern,
                                       QSharedPointer<CTest> test, QUndoCommand *parent)
    : QPlateCommand(plateId, test->plateList(), parent)
    , m_groupName(name)
    , m_groupType(type)
    , m_wells(wells)
    , m_pattern(pattern)
    , m_listener(new QExperimentGroupRemovalListener(test->experimentList()))
{
    setText(QStringLiteral("Create Group"));
}

QGroupWellsCommand::~QGroupWellsCommand()
{
    // The listener has no QObject parent, so the command must delete it; the deletion is deferred
    // to the event loop.
    m_listener->deleteLater();
}

void QGroupWellsCommand::redo()
{
    QPlateCommand::redo();
    // Taken before grouping, so undo returns the plates to their state before the group; the
    // listener is only active around the grouping call.
    saveManagerState();
    m_listener->listenForGroupRemovals();
    m_groupedName = plateManager()->groupWells(plateId(), m_wells, m_groupType, m_pattern, m_groupName);
    m_listener->stopListening();
}

void QGroupWellsCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    restoreManagerState();
    // The snapshot restore emits no signals, so the groups that come back are announced here.
    fireGroupAddedSignals();
    emit plates->dataChanged(plateId());
    // Announced under the name the group really got, which differs from the
    // asked one when that was empty or taken.
    if (!m_groupedName.isEmpty() && !plates->localGroupNames().contains(m_groupedName))
        emit plates->groupRemoved(plateId(), m_groupedName);
    emit plates->groupMembersChanged(plateId());
    // The experiments are restored only after the plates and their signals, newest removal first.
    m_listener->restoreExperimentsToBeforeGroupsRemoved();
}

QVariant QGroupWellsCommand::afterValue() const
{
    return QVariant(m_groupName);
}
