/*
 * Records the experiment's index and name as found at construction, next to its id, and gives
 * access to the manager cast back to the experiments type.
 */
#include "QExperimentCommand.h"

#include "CExperiments.h"

QExperimentCommand::QExperimentCommand(int experimentId, CExperiments *experiments, QUndoCommand *parent)
    : QManagerCommand(experiments, parent)
    , m_experimentIndex(experiments->indexOf(experimentId))
    , m_experimentId(experimentId)
{
    // The index is computed once and can go stale if experiments are later added or removed before
    // it.
    if (const CTestData *experiment = experiments->at(m_experimentIndex))
        m_experimentName = experiment->name();
}

QExperimentCommand::~QExperimentCommand() = default;

CExperiments *QExperimentCommand::experimentManager() const
{
    // qobject_cast yields null when the manager is not a CExperiments.
    return qobject_cast<CExperiments *>(manager());
}

QString QExperimentCommand::entity() const
{
    return m_experimentName;
}

int QExperimentCommand::experimentIndex() const
{
    return m_experimentIndex;
}

int QExperimentCommand::experimentId() const
{
    return m_experimentId;
}
