#pragma once

#include "CWellLocation.h"
#include "Fallible.h"
#include "QPlateCommand.h"

#include <QString>

// Renames one quadrant (1 to 4) of a plate. Refused for an empty name, a
// quadrant outside 1 to 4 and a name any of the plate's quadrants bears.
class QRenameQuadrantCommand : public QPlateCommand, public Fallible
{
public:
    QRenameQuadrantCommand(int plateId, CPlates *plates, CWellLocation::LocationType quadrant, const QString &name,
                           QUndoCommand *parent = nullptr);
    ~QRenameQuadrantCommand() override;

    void undo() override;
    void redo() override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;
    bool isValid() const override;

private:
    void renameQuadrant(const QString &name) const;

    CWellLocation::LocationType m_quadrant;
    QString m_oldName;
    QString m_newName;
};
