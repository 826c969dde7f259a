#pragma once

#include "QManagerCommand.h"

#include <QString>

// Adds a new item of a manager (a plate, for the plate list) under the
// manager's next default name. Undo restores the manager's snapshot, so a
// redo gives the item the same id and name again.
class QAddDataCommand : public QManagerCommand
{
public:
    // The kind names the item in the command text ("Plate" gives "Add Plate").
    QAddDataCommand(CTestDataManager *manager, const QString &kind, QUndoCommand *parent = nullptr);
    ~QAddDataCommand() override;

    void undo() override;
    void redo() override;
    // The new item's name, known from the first redo on.
    QString entity() const override;
    QVariant afterValue() const override;

private:
    QString m_name;
};
