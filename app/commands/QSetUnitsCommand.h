#pragma once

#include "QManagerCommand.h"

#include <QString>

class CAnalytes;

// Changes the units an analyte's results are shown in (the analyte table).
class QSetUnitsCommand : public QManagerCommand
{
public:
    // The analyte must exist; its units now are the old units.
    QSetUnitsCommand(int analyteId, CAnalytes *analytes, const QString &units, QUndoCommand *parent = nullptr);
    ~QSetUnitsCommand() override;

    void undo() override;
    void redo() override;
    // The analyte's name when the record is written.
    QString entity() const override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

    CAnalytes *analytes() const;

private:
    int m_analyteId;
    QString m_oldUnits;
    QString m_newUnits;
};
