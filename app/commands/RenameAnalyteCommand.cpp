/*
 * Renames an analyte through the analytes manager: redo passes the new name and undo the old one.
 * Both names are given by the caller, not read from the manager.
 */
#include "RenameAnalyteCommand.h"

#include "CAnalytes.h"

RenameAnalyteCommand::RenameAnalyteCommand(const QString &oldName, const QString &newName, int analyteId,
                                           CAnalytes *analytes)
    : m_oldName(oldName)
    , m_newName(newName)
    , m_analytes(analytes)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Rename Analyte"));
}

RenameAnalyteCommand::~RenameAnalyteCommand() = default;

void RenameAnalyteCommand::redo()
{
    QUndoCommand::redo();
    m_analytes->rename(m_analyteId, m_newName, false);
}

void RenameAnalyteCommand::undo()
{
    QUndoCommand::undo();
    m_analytes->rename(m_analyteId, m_oldName, false);
}
