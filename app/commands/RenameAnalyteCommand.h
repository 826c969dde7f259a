#pragma once

#include <QString>
#include <QUndoCommand>

class CAnalytes;

// Renames an analyte (the analyte table). Not audited. A name the manager
// refuses changes nothing, and the command stays on the stack all the same:
// the table tests the name before it builds the command.
class RenameAnalyteCommand : public QUndoCommand
{
public:
    // The analytes manager is not owned.
    RenameAnalyteCommand(const QString &oldName, const QString &newName, int analyteId, CAnalytes *analytes);
    ~RenameAnalyteCommand() override;

    void undo() override;
    void redo() override;

private:
    QString m_oldName;
    QString m_newName;
    CAnalytes *m_analytes;
    int m_analyteId;
};
