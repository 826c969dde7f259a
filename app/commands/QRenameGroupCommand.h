#pragma once

#include "Fallible.h"
#include "QPlateCommand.h"

#include <QString>

// Renames a group of the plates manager; the experiments follow through the
// manager's groupRenamed. Refused unless the plates manager would accept it.
class QRenameGroupCommand : public QPlateCommand, public Fallible
{
public:
    QRenameGroupCommand(int plateId, const QString &oldName, const QString &newName, CPlates *plates,
                        QUndoCommand *parent = nullptr);
    ~QRenameGroupCommand() override;

    void undo() override;
    void redo() override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;
    // A new name of 1 to 100 characters that no group bears (the old one
    // included), for a local group that a plate carries.
    bool isValid() const override;

private:
    QString m_oldName;
    QString m_newName;
};
