/*
 * Adds an experiment through the experiments manager and undoes the add by restoring a snapshot
 * taken just before it. Redo sets the type, re-announces the experiment and records its name as
 * the audit entity. The base redo runs last, so the record sees the new experiment. Undo warns
 * views about the last index, restores the snapshot, and then announces that the removal is done.
 */
#include "AddExperimentCommand.h"

#include "CExperiments.h"

AddExperimentCommand::AddExperimentCommand(CExperiments *experiments, CExperimentData::ExperimentType type,
                                           QUndoCommand *parent)
    : QManagerCommand(experiments, parent)
    , m_type(type)
{
    // A stored type 1 is a quantitative experiment too.
    const bool quantitative = type == CExperimentData::Quantitative || int(type) == 1;
    // The text reads "Quantitative" for the Quantitative type or a stored 1, and "Relative
    // Potency" for any other type.
    setText(QStringLiteral("Add Experiment (") + (quantitative ? QStringLiteral("Quantitative")
                                                               : QStringLiteral("Relative Potency"))
            + QLatin1Char(')'));
}

AddExperimentCommand::~AddExperimentCommand() = default;

CExperiments *AddExperimentCommand::experimentManager() const
{
    // qobject_cast returns null when the command's manager is not a CExperiments.
    return qobject_cast<CExperiments *>(manager());
}

void AddExperimentCommand::redo()
{
    CExperiments *experiments = experimentManager();
    // The snapshot is taken before add, so restoring it in undo drops exactly the experiment this
    // redo created.
    saveManagerState();
    const int id = experiments->add();
    experiments->setExperimentType(id, m_type);
    // Setting the type announces nothing, and views drew the new experiment
    // on dataAdded with the type it had then.
    emit experiments->dataChanged(id);
    const CExperimentData *experiment = experiments->find(id);
    m_experimentName = experiment ? experiment->name() : QString();
    QManagerCommand::redo();
}

void AddExperimentCommand::undo()
{
    QManagerCommand::undo();
    CExperiments *experiments = experimentManager();
    // The added experiment is taken to be the last one, so views are warned about index size() - 1
    // before the snapshot removes it.
    emit experiments->aboutToRemoveData(experiments->size() - 1);
    restoreManagerState();
    emit experiments->dataRemoved();
}

QString AddExperimentCommand::entity() const
{
    return m_experimentName;
}
