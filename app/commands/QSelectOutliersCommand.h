#pragma once

#include "CWellData.h"
#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QMap>
#include <QString>

// Marks wells of one plate as outliers or takes them out of the outliers,
// for one analyte or (-1) every analyte the well has a response for. A well
// taken out loses its reason; a well marked keeps the reason it had. Undo
// gives each well the flags and reasons of the copy taken when the command
// was built. Addresses its plate by the position it had then.
class QSelectOutliersCommand : public QPlateCommand
{
public:
    enum { Id = 5 };

    QSelectOutliersCommand(int plateId, QMap<CWellLocation, bool> marks, CPlates *plates, int analyteId,
                           QUndoCommand *parent = nullptr);
    ~QSelectOutliersCommand() override;

    void undo() override;
    void redo() override;
    // Never merges all the same.
    int id() const override;
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

    // "A1=true, B2=false", in location order.
    static QString valueString(const QMap<CWellLocation, bool> &marks);

private:
    int m_analyteId;
    QMap<CWellLocation, bool> m_marks;
    QMap<CWellLocation, CWellData> m_savedWells;
};
