#pragma once

#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QMap>

// Sets one well's expected concentration (and its replicate partners'), for
// one analyte or (-1) every analyte of the test. Keeps the well's whole old
// map, so undo serves both alike.
class QSetExpectedConcentrationCommand : public QPlateCommand
{
public:
    QSetExpectedConcentrationCommand(int plateId, double concentration, const CWellLocation &location,
                                     CPlates *plates, int analyteId, QUndoCommand *parent = nullptr);
    ~QSetExpectedConcentrationCommand() override;

    void undo() override;
    void redo() override;
    // The text, one space and the well ("Change Expected Concentration C7").
    QString description() const override;
    // The old value (0 when the well had none); invalid for every analyte.
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    CWellLocation m_location;
    QMap<int, double> m_oldConcentrations;
    double m_concentration;
    int m_analyteId;
};
