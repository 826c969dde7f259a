/*
 * Resizes one plate through the plates manager and undoes the change by restoring a manager state
 * saved at redo. Redo saves that state first, then lets the listener watch the test's experiments
 * only while the size changes, so it records what emptied groups take away. Undo restores the
 * state, announces the size, the groups and their members again, and then has the listener hand
 * the recorded curves and sample groups back to the experiments.
 */
#include "QResizePlateCommand.h"

#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "QExperimentGroupRemovalListener.h"

QResizePlateCommand::QResizePlateCommand(int plateId, const CPlateData::PlateSize &newSize, CPlates *plates,
                                         QUndoCommand *parent)
    : QPlateCommand(plateId, plates, parent)
    , m_newSize(newSize)
    , m_oldSize(newSize)
    , m_listener(nullptr)
{
    setText(QStringLiteral("Resize Plate"));
    // If the plate is not found, the old size stays equal to the new one, so the before and after
    // values match.
    if (const CPlateData *plate = plates->find(plateId))
        m_oldSize = plate->plateSize();
    // The experiments that name this plate's groups are the test's.
    if (const CTest *test = qobject_cast<CTest *>(plates->parent()))
        m_listener = new QExperimentGroupRemovalListener(test->experimentList());
}

QResizePlateCommand::~QResizePlateCommand()
{
    if (m_listener)
        m_listener->deleteLater();
}

void QResizePlateCommand::redo()
{
    QPlateCommand::redo();
    saveManagerState();
    if (m_listener)
        m_listener->listenForGroupRemovals();
    plateManager()->changePlateSize(plateId(), m_newSize);
    if (m_listener)
        m_listener->stopListening();
}

void QResizePlateCommand::undo()
{
    QPlateCommand::undo();
    CPlates *plates = plateManager();
    restoreManagerState();
    // Views hear of the size, the groups and their members before the listener puts back what the
    // redo removed.
    emit plates->plateSizeChanged(plateId());
    fireGroupAddedSignals();
    emit plates->groupMembersChanged(plateId());
    if (m_listener)
        m_listener->restoreExperimentsToBeforeGroupsRemoved();
}

QVariant QResizePlateCommand::beforeValue() const
{
    return QVariant(sizeToString(m_oldSize));
}

QVariant QResizePlateCommand::afterValue() const
{
    return QVariant(sizeToString(m_newSize));
}

QString QResizePlateCommand::sizeToString(const CPlateData::PlateSize &size)
{
    return size == CPlateData::Plate384 ? QStringLiteral("384 Wells") : QStringLiteral("96 Wells");
}
