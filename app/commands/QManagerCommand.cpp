/*
 * Base for audited edits to one manager. A redo or undo logs or takes back one audit record unless
 * an IAuditable parent covers it. Commands that replace the manager's contents call
 * saveManagerState in redo and restoreManagerState in undo. The snapshot's cloned items belong to
 * the command until a successful restore hands them to the manager.
 */
#include "QManagerCommand.h"

#include "CTestData.h"
#include "CTestDataManager.h"
#include "CTestDataManagerInternals.h"
#include "QAuditTrail.h"

#include <QDebug>

namespace {

// Shown as both the before and the after value by commands that do not override them.
const QString NO_VALUE = QStringLiteral("---");

} // namespace

QManagerCommand::QManagerCommand(CTestDataManager *manager, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_manager(manager)
    , m_parentCommand(parent)
{
}

QManagerCommand::~QManagerCommand()
{
    // Frees the clones of a snapshot that was never handed back to the manager.
    discardSnapshot();
}

void QManagerCommand::redo()
{
    QUndoCommand::redo();
    QAuditTrail *trail = m_manager->auditTrail();
    if (trail && !hasAuditableParentCommand())
        trail->logMessage(this);
}

void QManagerCommand::undo()
{
    QUndoCommand::undo();
    // Only the record this command wrote goes: a signature, or a record that
    // something else appended since, stays.
    QAuditTrail *trail = m_manager->auditTrail();
    if (trail && !hasAuditableParentCommand())
        trail->removeLastMessageFrom(this);
}

QString QManagerCommand::description() const
{
    return text();
}

QVariant QManagerCommand::beforeValue() const
{
    return QVariant(NO_VALUE);
}

QVariant QManagerCommand::afterValue() const
{
    return QVariant(NO_VALUE);
}

bool QManagerCommand::hasAuditableParentCommand() const
{
    // A parent that is not IAuditable does not count, so a command under a plain grouping parent
    // still logs itself.
    return m_parentCommand && dynamic_cast<IAuditable *>(m_parentCommand);
}

CTestDataManager *QManagerCommand::manager() const
{
    return m_manager;
}

void QManagerCommand::saveManagerState()
{
    // Undo and redo alternate, so a snapshot left here was never restored:
    // the newer one wins.
    discardSnapshot();
    CTestDataManagerInternals::State state = CTestDataManagerInternals::snapshot(*m_manager);
    m_savedNextId = state.nextId;
    m_savedIds = state.ids;
    m_savedItems = state.items;
    m_hasSnapshot = true;
}

void QManagerCommand::restoreManagerState()
{
    // Without a snapshot the restore would empty the manager.
    if (!m_hasSnapshot) {
        qWarning().noquote() << QStringLiteral("Undo without a saved state: ") + text();
        return;
    }
    CTestDataManagerInternals::State state;
    state.nextId = m_savedNextId;
    state.ids = m_savedIds;
    state.items = m_savedItems;
    // On failure the snapshot is dropped, so a later undo warns instead of trying again.
    if (!CTestDataManagerInternals::replaceState(*m_manager, state)) {
        qWarning().noquote() << QStringLiteral("Undo could not restore the manager's items: ") + text();
        discardSnapshot();
        return;
    }
    // Cleared without deleting, since the manager now owns these items.
    m_savedItems.clear();
    m_savedIds.clear();
    m_savedNextId = 0;
    m_hasSnapshot = false;
}

void QManagerCommand::discardSnapshot()
{
    qDeleteAll(m_savedItems);
    m_savedItems.clear();
    m_savedIds.clear();
    m_savedNextId = 0;
    m_hasSnapshot = false;
}
