#pragma once

#include "QPlateCommand.h"

class QExperimentGroupRemovalListener;

// Removes a plate. Removing it empties its groups, and the experiments drop
// the curves and sample groups built on them; undo puts the plate, its
// groups and those curves back.
class QRemovePlateCommand : public QPlateCommand
{
public:
    QRemovePlateCommand(int plateId, CPlates *plates, QUndoCommand *parent = nullptr);
    ~QRemovePlateCommand() override;

    void undo() override;
    void redo() override;

private:
    // Null when the plates manager belongs to no test.
    QExperimentGroupRemovalListener *m_listener;
};
