#pragma once

#include "CWellLocation.h"
#include "Fallible.h"
#include "QPlateCommand.h"

#include <QMap>
#include <QString>

// Sets the reason why one well is an outlier, for one analyte or (-1) every
// analyte the well has a response for. Refused for a reason of more than 100
// characters.
class QSetOutlierReasonCommand : public QPlateCommand, public Fallible
{
public:
    QSetOutlierReasonCommand(int plateId, const CWellLocation &location, const QString &reason, CPlates *plates,
                             int analyteId, QUndoCommand *parent = nullptr);
    ~QSetOutlierReasonCommand() override;

    void undo() override;
    void redo() override;
    // The text, one space and the well.
    QString description() const override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;
    bool isValid() const override;

private:
    CWellLocation m_location;
    // The well's reason for the analyte id as given.
    QString m_oldReason;
    // For every analyte (-1): each analyte's own reason, so that undo does
    // not hand one reason to all of them.
    QMap<int, QString> m_oldReasons;
    QString m_newReason;
    int m_analyteId;
};
