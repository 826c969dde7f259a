#pragma once

#include "BulkUpdatePlateRequest.h"

#include <QSharedPointer>
#include <QUndoCommand>
#include <QWeakPointer>

class CTest;

// An edit of many cells of one plate's tables at once (a paste into the
// table). Not audited. Each redo first notes the old value of every well the
// request reaches, replicate partners included, so that undo gives each well
// its own value back without spreading it to its partners.
//
// Holds the test weakly: the test owns the stack that owns the command, and
// once the test is gone redo and undo do nothing.
class BulkUpdatePlateCommand : public QUndoCommand
{
public:
    BulkUpdatePlateCommand(int plateId, const BulkUpdatePlateRequest &request, QSharedPointer<CTest> test,
                           QUndoCommand *parent = nullptr);
    ~BulkUpdatePlateCommand() override;

    void undo() override;
    void redo() override;

private:
    BulkUpdatePlateRequest oldValues(const CTest &test) const;

    int m_plateId;
    QWeakPointer<CTest> m_test;
    BulkUpdatePlateRequest m_request;
    BulkUpdatePlateRequest m_undoRequest;
};
