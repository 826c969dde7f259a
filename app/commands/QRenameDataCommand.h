#pragma once

#include "Fallible.h"
#include "QManagerCommand.h"

#include <QString>

// Renames an item of a manager (a plate, an experiment). Refused unless the
// manager would accept the new name.
class QRenameDataCommand : public QManagerCommand, public Fallible
{
public:
    QRenameDataCommand(int id, const QString &oldName, const QString &newName, CTestDataManager *manager,
                       QUndoCommand *parent = nullptr);
    ~QRenameDataCommand() override;

    void undo() override;
    void redo() override;
    // The old name.
    QString entity() const override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;
    // A new name of 1 to 100 characters that no item bears (the old one
    // included), for an item the manager holds.
    bool isValid() const override;

private:
    int m_id;
    QString m_newName;
    QString m_oldName;
};
