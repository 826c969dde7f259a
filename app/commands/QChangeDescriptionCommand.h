#pragma once

#include "QManagerCommand.h"

#include <QString>

// Changes the description of an item of a manager (the metadata editor).
class QChangeDescriptionCommand : public QManagerCommand
{
public:
    QChangeDescriptionCommand(int id, const QString &oldDescription, const QString &newDescription,
                              CTestDataManager *manager, QUndoCommand *parent = nullptr);
    ~QChangeDescriptionCommand() override;

    void undo() override;
    void redo() override;
    // The item's name when the command was built.
    QString entity() const override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    int m_id;
    QString m_newDescription;
    QString m_oldDescription;
    QString m_itemName;
};
