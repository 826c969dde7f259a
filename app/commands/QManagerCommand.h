#pragma once

#include "IAuditable.h"

#include <QList>
#include <QUndoCommand>

class CTestData;
class CTestDataManager;

// Base of the audited edits of one data manager. A top-level command (or
// one under a parent that is not audited) writes one audit record each time
// it is done and takes that record back when undone; under an audited
// parent it writes none. It can also snapshot the whole manager and put the
// snapshot back. Never merges.
//
// Owns neither manager nor parent; owns the clones of a snapshot until the
// restore hands them to the manager.
class QManagerCommand : public QUndoCommand, public IAuditable
{
public:
    QManagerCommand(CTestDataManager *manager, QUndoCommand *parent);
    ~QManagerCommand() override;

    // Children first, then the audit record. Concrete commands call these
    // from their own redo and undo.
    void undo() override;
    void redo() override;

    QString entity() const override = 0;
    // The command text.
    QString description() const override;
    // Both "---".
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

    // The manager's next id, ids and a clone of every item.
    virtual void saveManagerState();
    // Gives the snapshot back to the manager without signals: every item
    // is a new object afterwards, under its old id.
    virtual void restoreManagerState();

    bool hasAuditableParentCommand() const;

protected:
    CTestDataManager *manager() const;

private:
    void discardSnapshot();

    CTestDataManager *m_manager;
    QUndoCommand *m_parentCommand;
    int m_savedNextId = 0;
    QList<int> m_savedIds;
    QList<CTestData *> m_savedItems;
    bool m_hasSnapshot = false;
};
