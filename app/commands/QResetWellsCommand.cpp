/*
 * Clears a set of wells on one plate of a test. It holds the test weakly and creates a listener
 * over the test's experiments. Redo snapshots the plate manager, then resets the wells while the
 * listener records what the experiments lose. Undo restores the snapshot, announces the returned
 * groups and changed members, then restores the experiments.
 */
#include "QResetWellsCommand.h"

#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "QExperimentGroupRemovalListener.h"

#include <QStringList>

QResetWellsCommand::QResetWellsCommand(int plateId, QList<CWellLocation> wells, QSharedPointer<CTest> test,
                                       QUndoCommand *parent)
    : QPlateCommand(plateId, test->plateList(), parent)
    , m_test(test)
    , m_listener(new QExperimentGroupRemovalListener(test->experimentList()))
    , m_wells(wells)
{
    setText(QStringLiteral("Clear Wells"));
}

QResetWellsCommand::~QResetWellsCommand()
{
    m_listener->deleteLater();
}

void QResetWellsCommand::redo()
{
    // The managers went with the test.
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    // The base redo runs only once the test is known to be alive, so a dead test leaves the
    // command doing nothing at all.
    QPlateCommand::redo();
    saveManagerState();
    m_listener->listenForGroupRemovals();
    plateManager()->resetWells(plateId(), m_wells);
    m_listener->stopListening();
}

void QResetWellsCommand::undo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    restoreManagerState();
    fireGroupAddedSignals();
    // Resetting changes group membership without always removing a group, so membership is
    // announced separately.
    emit plates->groupMembersChanged(plateId());
    emit plates->dataChanged(plateId());
    m_listener->restoreExperimentsToBeforeGroupsRemoved();
}

QString QResetWellsCommand::description() const
{
    QStringList wells;
    for (const CWellLocation &well : m_wells)
        wells << well.toString(CWellLocation::WholePlate);
    // For example "Clear Wells A1, B2", one location per cleared well.
    return text() + QLatin1Char(' ') + wells.join(QStringLiteral(", "));
}
