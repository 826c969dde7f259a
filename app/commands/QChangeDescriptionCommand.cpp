/*
 * Swaps an item's description between the old and new texts given at construction, through the
 * manager. The audit trail receives the item's name and both texts.
 */
#include "QChangeDescriptionCommand.h"

#include "CTestData.h"
#include "CTestDataManager.h"

QChangeDescriptionCommand::QChangeDescriptionCommand(int id, const QString &oldDescription,
                                                     const QString &newDescription, CTestDataManager *manager,
                                                     QUndoCommand *parent)
    : QManagerCommand(manager, parent)
    , m_id(id)
    , m_newDescription(newDescription)
    , m_oldDescription(oldDescription)
{
    setText(QStringLiteral("Change Description"));
    // The name is read once here; an unknown id leaves the entity empty, and a later rename does
    // not change it.
    if (const CTestData *item = manager->find(id))
        m_itemName = item->name();
}

QChangeDescriptionCommand::~QChangeDescriptionCommand() = default;

void QChangeDescriptionCommand::redo()
{
    QManagerCommand::redo();
    manager()->changeDescription(m_id, m_newDescription);
}

void QChangeDescriptionCommand::undo()
{
    QManagerCommand::undo();
    // Undo writes the old text that was passed in, not one read back from the manager.
    manager()->changeDescription(m_id, m_oldDescription);
}

QString QChangeDescriptionCommand::entity() const
{
    return m_itemName;
}

QVariant QChangeDescriptionCommand::beforeValue() const
{
    return QVariant(m_oldDescription);
}

QVariant QChangeDescriptionCommand::afterValue() const
{
    return QVariant(m_newDescription);
}
