/*
 * Renames one quadrant of a plate. The constructor records the quadrant's current name for undo. A
 * private dispatcher maps quadrants 1 to 4 onto the plates manager's four separate rename calls.
 */
#include "QRenameQuadrantCommand.h"

#include "CPlateData.h"
#include "CPlates.h"

QRenameQuadrantCommand::QRenameQuadrantCommand(int plateId, CPlates *plates, CWellLocation::LocationType quadrant,
                                               const QString &name, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_quadrant(quadrant)
    , m_newName(name)
{
    setText(QStringLiteral("Rename Quadrant"));
    const CPlateData *plate = plates->find(plateId);
    // Outside quadrants 1 to 4, or for a missing plate, m_oldName stays empty.
    if (plate && quadrant >= CWellLocation::Quad1 && quadrant <= CWellLocation::Quad4)
        m_oldName = plate->quadName(quadrant);
}

QRenameQuadrantCommand::~QRenameQuadrantCommand() = default;

void QRenameQuadrantCommand::renameQuadrant(const QString &name) const
{
    CPlates *plates = plateManager();
    switch (m_quadrant) {
    case CWellLocation::Quad1:
        plates->renameQuadrant1(plateId(), name);
        break;
    case CWellLocation::Quad2:
        plates->renameQuadrant2(plateId(), name);
        break;
    case CWellLocation::Quad3:
        plates->renameQuadrant3(plateId(), name);
        break;
    case CWellLocation::Quad4:
        plates->renameQuadrant4(plateId(), name);
        break;
    // Any other location type renames nothing.
    default:
        break;
    }
}

void QRenameQuadrantCommand::redo()
{
    QPlateCommand::redo();
    renameQuadrant(m_newName);
}

void QRenameQuadrantCommand::undo()
{
    QPlateCommand::undo();
    renameQuadrant(m_oldName);
}

QVariant QRenameQuadrantCommand::beforeValue() const
{
    return QVariant(m_oldName);
}

QVariant QRenameQuadrantCommand::afterValue() const
{
    return QVariant(m_newName);
}

bool QRenameQuadrantCommand::isValid() const
{
    // The plates manager ignores an empty name and knows four quadrants
    // only; such a rename would still leave an audit record.
    if (m_newName.isEmpty() || m_quadrant < CWellLocation::Quad1 || m_quadrant > CWellLocation::Quad4)
        return false;
    const CPlateData *plate = plateManager()->find(plateId());
    if (!plate)
        return false;
    // The new name is compared with all four names, the target quadrant's own included. Renaming
    // Quad2 to its current name is refused.
    return m_newName != plate->quad1Name() && m_newName != plate->quad2Name() && m_newName != plate->quad3Name()
        && m_newName != plate->quad4Name();
}
