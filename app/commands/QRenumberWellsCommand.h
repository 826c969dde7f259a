#pragma once

#include "QPlateCommand.h"

// Numbers a plate's replicate groups 1, 2, 3 ... again without gaps.
class QRenumberWellsCommand : public QPlateCommand
{
public:
    QRenumberWellsCommand(int plateId, CPlates *plates, QUndoCommand *parent = nullptr);
    ~QRenumberWellsCommand() override;

    void undo() override;
    void redo() override;
};
