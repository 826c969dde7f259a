/*
 * Renames a group of the plates manager by name. Undo renames the new name back to the old one.
 * isValid checks the name before the command runs.
 */
#include "QRenameGroupCommand.h"

#include "CPlates.h"

namespace {

constexpr int MAX_GROUP_NAME_LENGTH = 100;

} // namespace

QRenameGroupCommand::QRenameGroupCommand(int plateId, const QString &oldName, const QString &newName,
                                         CPlates *plates, QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_oldName(oldName)
    , m_newName(newName)
{
    setText(QStringLiteral("Rename Group"));
}

QRenameGroupCommand::~QRenameGroupCommand() = default;

void QRenameGroupCommand::redo()
{
    QPlateCommand::redo();
    // The rename goes by group name across the whole manager; the plate id is not passed.
    plateManager()->renameGroup(m_oldName, m_newName);
}

void QRenameGroupCommand::undo()
{
    QPlateCommand::undo();
    plateManager()->renameGroup(m_newName, m_oldName);
}

QVariant QRenameGroupCommand::beforeValue() const
{
    return QVariant(m_oldName);
}

QVariant QRenameGroupCommand::afterValue() const
{
    return QVariant(m_newName);
}

bool QRenameGroupCommand::isValid() const
{
    // A rename the manager refuses would still leave an audit record.
    const CPlates *plates = plateManager();
    if (m_newName.isEmpty() || m_newName.size() > MAX_GROUP_NAME_LENGTH)
        return false;
    // The new name is checked against every group name, but the old one must be a local group. A
    // name of 101 characters or one already used fails before the lookups.
    if (plates->allGroupNames().contains(m_newName))
        return false;
    // The old group must also be carried by some plate, which findPlateIdForGroup reports as an id
    // of 0 or more.
    return plates->localGroupNames().contains(m_oldName) && plates->findPlateIdForGroup(m_oldName) >= 0;
}
