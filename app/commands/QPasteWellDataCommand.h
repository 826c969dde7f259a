#pragma once

#include "CWellData.h"
#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QMap>

class QExperimentGroupRemovalListener;

// Pastes copied wells onto their target locations of one plate: each copied
// group becomes a new group named "<name> - Copy" (Blank wells are cleared
// instead), replicate groups are numbered after the plate's own, and the
// user's values of each well are copied over. Pasting over the wells of a
// group can empty it; undo puts the plate back and the curves and sample
// groups that the experiments dropped with it.
class QPasteWellDataCommand : public QPlateCommand
{
public:
    QPasteWellDataCommand(int plateId, const QMap<CWellLocation, CWellData> &wells, CPlates *plates,
                          QUndoCommand *parent = nullptr);
    ~QPasteWellDataCommand() override;

    void undo() override;
    void redo() override;
    // "Pasted onto 2 wells: A1, A2"; the stack shows "Paste Well Data".
    QString description() const override;

private:
    QMap<CWellLocation, CWellData> m_wells;
    // Null when the plates manager belongs to no test.
    QExperimentGroupRemovalListener *m_listener;
};
