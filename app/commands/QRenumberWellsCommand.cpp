/*
 * Renumbers a plate's replicate groups, snapshotting the manager in redo and restoring it, with a
 * dataChanged signal, in undo.
 */
#include "QRenumberWellsCommand.h"

#include "CPlates.h"

QRenumberWellsCommand::QRenumberWellsCommand(int plateId, CPlates *plates, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
{
    setText(QStringLiteral("Renumber Replicates"));
}

QRenumberWellsCommand::~QRenumberWellsCommand() = default;

void QRenumberWellsCommand::redo()
{
    QPlateCommand::redo();
    saveManagerState();
    plateManager()->renumberReplicates(plateId());
}

void QRenumberWellsCommand::undo()
{
    QPlateCommand::undo();
    restoreManagerState();
    emit plateManager()->dataChanged(plateId());
}
