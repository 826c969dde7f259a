#pragma once

#include "CExperimentData.h"
#include "QManagerCommand.h"

#include <QString>

class CExperiments;

// Adds a new experiment of a type, named by the manager's naming. Undo
// restores the manager's snapshot, so a redo gives the experiment the same
// id again.
class AddExperimentCommand : public QManagerCommand
{
public:
    AddExperimentCommand(CExperiments *experiments, CExperimentData::ExperimentType type,
                         QUndoCommand *parent = nullptr);
    ~AddExperimentCommand() override;

    void undo() override;
    void redo() override;
    // The name the new experiment got at the last redo.
    QString entity() const override;

private:
    CExperiments *experimentManager() const;

    CExperimentData::ExperimentType m_type;
    QString m_experimentName;
};
