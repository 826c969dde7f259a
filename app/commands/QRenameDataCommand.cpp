/*
 * Renames an item of a test-data manager by id. Redo and undo swap between the new and old names.
 * isValid lets callers refuse the command before it runs.
 */
#include "QRenameDataCommand.h"

#include "CTestDataManager.h"

namespace {

// Limit on the new name, counted in QString characters.
constexpr int MAX_DATA_NAME_LENGTH = 100;

} // namespace

QRenameDataCommand::QRenameDataCommand(int id, const QString &oldName, const QString &newName,
                                       CTestDataManager *manager, QUndoCommand *parent)
    : QManagerCommand(manager, parent)
    , m_id(id)
    , m_newName(newName)
    , m_oldName(oldName)
{
    setText(QStringLiteral("Rename"));
}

QRenameDataCommand::~QRenameDataCommand() = default;

void QRenameDataCommand::redo()
{
    QManagerCommand::redo();
    manager()->rename(m_id, m_newName, false);
}

void QRenameDataCommand::undo()
{
    QManagerCommand::undo();
    manager()->rename(m_id, m_oldName, false);
}

QString QRenameDataCommand::entity() const
{
    // The item is named by its old name, as it was when the command was built.
    return m_oldName;
}

QVariant QRenameDataCommand::beforeValue() const
{
    return QVariant(m_oldName);
}

QVariant QRenameDataCommand::afterValue() const
{
    return QVariant(m_newName);
}

bool QRenameDataCommand::isValid() const
{
    // What the manager's rename refuses would still leave an audit record.
    const CTestDataManager *items = manager();
    if (m_newName.isEmpty() || m_newName.size() > MAX_DATA_NAME_LENGTH)
        return false;
    // The old name is among currentNames too, so renaming to the same name is refused. find()
    // returning null, for an unknown id, also refuses.
    return !items->currentNames().contains(m_newName) && items->find(m_id);
}
