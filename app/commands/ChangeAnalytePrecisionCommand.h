#pragma once

#include "Fallible.h"
#include "QManagerCommand.h"

class CAnalytes;

// Changes how many decimals an analyte's results are shown with (the
// analyte table). Refused for a negative precision and an analyte the
// manager does not hold, which the manager would ignore.
class ChangeAnalytePrecisionCommand : public QManagerCommand, public Fallible
{
public:
    ChangeAnalytePrecisionCommand(int analyteId, int precision, CAnalytes *analytes,
                                  QUndoCommand *parent = nullptr);
    ~ChangeAnalytePrecisionCommand() override;

    void undo() override;
    void redo() override;
    // The analyte's name when the record is written.
    QString entity() const override;
    bool isValid() const override;

private:
    CAnalytes *analytes() const;

    int m_analyteId;
    // The precision before the last redo.
    int m_oldPrecision = 0;
    int m_newPrecision;
};
