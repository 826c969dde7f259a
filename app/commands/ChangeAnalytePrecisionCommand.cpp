/*
 * Sets an analyte's display precision through the analytes manager. Redo reads the current
 * precision before setting the new one, and undo writes that read value back. isValid lets the
 * test refuse the command before it is pushed, and entity names the analyte for the audit record.
 */
#include "ChangeAnalytePrecisionCommand.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"

ChangeAnalytePrecisionCommand::ChangeAnalytePrecisionCommand(int analyteId, int precision, CAnalytes *analytes,
                                                             QUndoCommand *parent)
    : QManagerCommand(analytes, parent)
    , m_analyteId(analyteId)
    , m_newPrecision(precision)
{
    setText(QStringLiteral("Set Precision"));
}

ChangeAnalytePrecisionCommand::~ChangeAnalytePrecisionCommand() = default;

CAnalytes *ChangeAnalytePrecisionCommand::analytes() const
{
    return qobject_cast<CAnalytes *>(manager());
}

void ChangeAnalytePrecisionCommand::redo()
{
    QManagerCommand::redo();
    CAnalytes *items = analytes();
    // When the analyte is missing, m_oldPrecision keeps its previous value, which is 0 before the
    // first redo.
    if (const CAnalyteData *analyte = items->find(m_analyteId))
        m_oldPrecision = analyte->precision();
    items->setPrecision(m_analyteId, m_newPrecision);
}

void ChangeAnalytePrecisionCommand::undo()
{
    QManagerCommand::undo();
    analytes()->setPrecision(m_analyteId, m_oldPrecision);
}

QString ChangeAnalytePrecisionCommand::entity() const
{
    // The name is looked up when asked, so an analyte renamed later reports its current name.
    const CAnalyteData *analyte = analytes()->find(m_analyteId);
    return analyte ? analyte->name() : QString();
}

bool ChangeAnalytePrecisionCommand::isValid() const
{
    // A change the manager ignores would still leave an audit record.
    return m_newPrecision >= 0 && analytes()->find(m_analyteId);
}
