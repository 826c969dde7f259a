/*
 * Adds one item to a test-data manager and undoes the add by restoring a snapshot taken just
 * before it. Redo records the new item's name, and that name serves as both the audit entity and
 * the after value.
 */
#include "QAddDataCommand.h"

#include "CTestData.h"
#include "CTestDataManager.h"

QAddDataCommand::QAddDataCommand(CTestDataManager *manager, const QString &kind, QUndoCommand *parent)
    : QManagerCommand(manager, parent)
{
    // trimmed drops the trailing space when kind is empty, giving "Add".
    setText((QStringLiteral("Add ") + kind).trimmed());
}

QAddDataCommand::~QAddDataCommand() = default;

void QAddDataCommand::redo()
{
    CTestDataManager *items = manager();
    // The snapshot is taken before add, so restoring it removes only the item this redo created.
    saveManagerState();
    const int id = items->add();
    const CTestData *item = items->find(id);
    m_name = item ? item->name() : QString();
    // Logged after the addition: the record names the new item.
    QManagerCommand::redo();
}

void QAddDataCommand::undo()
{
    QManagerCommand::undo();
    CTestDataManager *items = manager();
    // The new item is taken to be the last one, so views are warned about index size() - 1 before
    // the restore.
    emit items->aboutToRemoveData(items->size() - 1);
    restoreManagerState();
    emit items->dataRemoved();
}

QString QAddDataCommand::entity() const
{
    return m_name;
}

QVariant QAddDataCommand::afterValue() const
{
    return QVariant(m_name);
}
