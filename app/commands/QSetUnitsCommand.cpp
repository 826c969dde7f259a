/*
 * Changes an analyte's units through the analytes manager. The old units are read at construction,
 * and redo and undo write the new or the old units back.
 */
#include "QSetUnitsCommand.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"

QSetUnitsCommand::QSetUnitsCommand(int analyteId, CAnalytes *analytes, const QString &units,
                                   QUndoCommand *parent)
    : QManagerCommand(analytes, parent)
    , m_analyteId(analyteId)
    , m_newUnits(units)
{
    setText(QStringLiteral("Change Units of Measure"));
    if (const CAnalyteData *analyte = analytes->find(analyteId))
        m_oldUnits = analyte->units();
}

QSetUnitsCommand::~QSetUnitsCommand() = default;

CAnalytes *QSetUnitsCommand::analytes() const
{
    // Casts the manager kept by the base class; the result is null if that manager is not a
    // CAnalytes.
    return qobject_cast<CAnalytes *>(manager());
}

void QSetUnitsCommand::redo()
{
    QManagerCommand::redo();
    analytes()->setUnits(m_analyteId, m_newUnits);
}

void QSetUnitsCommand::undo()
{
    QManagerCommand::undo();
    analytes()->setUnits(m_analyteId, m_oldUnits);
}

QString QSetUnitsCommand::entity() const
{
    // The analyte is looked up on each call, so it gives the current name, or an empty string if
    // the analyte is gone.
    const CAnalyteData *analyte = analytes()->find(m_analyteId);
    return analyte ? analyte->name() : QString();
}

QVariant QSetUnitsCommand::beforeValue() const
{
    return QVariant(m_oldUnits);
}

QVariant QSetUnitsCommand::afterValue() const
{
    return QVariant(m_newUnits);
}
