#pragma once

#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QList>
#include <QSharedPointer>
#include <QWeakPointer>

class CTest;
class QExperimentGroupRemovalListener;

// Clears wells of one plate: ungroups them and empties their replicate
// number, expected concentrations and sample ID. Undo puts the plate back
// and the curves and sample groups that emptied groups took with them.
//
// Holds the test weakly: the test owns the stack that owns the command, and
// once the test is gone redo and undo do nothing.
class QResetWellsCommand : public QPlateCommand
{
public:
    QResetWellsCommand(int plateId, QList<CWellLocation> wells, QSharedPointer<CTest> test,
                       QUndoCommand *parent = nullptr);
    ~QResetWellsCommand() override;

    void undo() override;
    void redo() override;
    // The text, one space and the wells, ", "-joined.
    QString description() const override;

private:
    QWeakPointer<CTest> m_test;
    QExperimentGroupRemovalListener *m_listener;
    QList<CWellLocation> m_wells;
};
