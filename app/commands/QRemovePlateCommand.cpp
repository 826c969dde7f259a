/*
 * Removes one plate. Redo snapshots the manager and removes the plate while a listener records
 * what the experiments lose. Undo restores the snapshot, announces the plate and its groups again,
 * then restores the experiments.
 */
#include "QRemovePlateCommand.h"

#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "QExperimentGroupRemovalListener.h"

QRemovePlateCommand::QRemovePlateCommand(int plateId, CPlates *plates, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_listener(nullptr)
{
    setText(QStringLiteral("Remove Plate"));
    // The experiments that name this plate's groups are the test's.
    if (const CTest *test = qobject_cast<CTest *>(plates->parent()))
        m_listener = new QExperimentGroupRemovalListener(test->experimentList());
}

QRemovePlateCommand::~QRemovePlateCommand()
{
    if (m_listener)
        m_listener->deleteLater();
}

void QRemovePlateCommand::redo()
{
    QPlateCommand::redo();
    // The snapshot must come before the removal, because it is what undo restores the plate from.
    saveManagerState();
    if (m_listener)
        m_listener->listenForGroupRemovals();
    plateManager()->remove(plateId());
    if (m_listener)
        m_listener->stopListening();
}

void QRemovePlateCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    restoreManagerState();
    // The index is looked up after the restore, once the plate is back in the manager.
    emit plates->dataAdded(plates->indexOf(plateId()));
    fireGroupAddedSignals();
    if (m_listener)
        m_listener->restoreExperimentsToBeforeGroupsRemoved();
}
