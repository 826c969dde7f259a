/*
 * Removes one experiment and keeps a heap copy of it. Undo hands that copy back to the manager at
 * the index and id recorded when the command was built.
 */
#include "QRemoveExperimentCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"
#include "CTestDataManagerInternals.h"

#include <QDebug>

QRemoveExperimentCommand::QRemoveExperimentCommand(int experimentId, CExperiments *experiments,
                                                   QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
{
    setText(QStringLiteral("Remove Experiment"));
}

QRemoveExperimentCommand::~QRemoveExperimentCommand()
{
    delete m_removed;
}

void QRemoveExperimentCommand::redo()
{
    QExperimentCommand::redo();
    CExperiments *experiments = experimentManager();
    // A copy left from an earlier redo is dropped before a new one is taken. If the experiment is
    // missing, m_removed stays null and undo does nothing.
    delete m_removed;
    m_removed = nullptr;
    if (const CExperimentData *experiment = experiments->find(experimentId()))
        m_removed = new CExperimentData(*experiment);
    experiments->remove(experimentId());
}

void QRemoveExperimentCommand::undo()
{
    QExperimentCommand::undo();
    if (!m_removed)
        return;
    CExperiments *experiments = experimentManager();
    const int index = experimentIndex();
    // On success the command stops holding the copy without deleting it. On failure it deletes the
    // copy and logs a warning with the experiment's name.
    if (!CTestDataManagerInternals::restoreItem(*experiments, index, experimentId(), m_removed)) {
        qWarning().noquote() << QStringLiteral("Undo could not put the experiment back: ") + entity();
        delete m_removed;
        m_removed = nullptr;
        return;
    }
    m_removed = nullptr;
    // dataAdded is announced at the restored position before dataChanged for the id.
    emit experiments->dataAdded(index);
    emit experiments->dataChanged(experimentId());
}
