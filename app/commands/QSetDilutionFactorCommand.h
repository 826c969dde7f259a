#pragma once

#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QMap>

// Sets one well's dilution factor (and its replicate partners'), for one
// analyte or (-1) every analyte of the test. Keeps the well's whole old map,
// so undo serves both alike.
class QSetDilutionFactorCommand : public QPlateCommand
{
public:
    QSetDilutionFactorCommand(int plateId, const double &factor, const CWellLocation &location, CPlates *plates,
                              int analyteId, QUndoCommand *parent = nullptr);
    ~QSetDilutionFactorCommand() override;

    void undo() override;
    void redo() override;
    // The text, one space and the well.
    QString description() const override;
    // The stored old factor, 0 when the well had none; invalid for every
    // analyte.
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    CWellLocation m_location;
    QMap<int, double> m_oldFactors;
    double m_factor;
    int m_analyteId;
};
