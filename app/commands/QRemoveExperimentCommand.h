#pragma once

#include "QExperimentCommand.h"

class CExperimentData;

// Removes an experiment. Undo puts the very copy it took back at the
// experiment's old position under its old id, without drawing a new id.
class QRemoveExperimentCommand : public QExperimentCommand
{
public:
    QRemoveExperimentCommand(int experimentId, CExperiments *experiments, QUndoCommand *parent = nullptr);
    // Deletes the copy it still holds.
    ~QRemoveExperimentCommand() override;

    void undo() override;
    void redo() override;

private:
    // Held between a redo and the following undo only.
    CExperimentData *m_removed = nullptr;
};
