#pragma once

#include "CCurveFitMap.h"
#include "CWellLocation.h"
#include "QFittingCommand.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

class CTest;

// Lets the curve-fitting library choose the fit of one standard curve, for
// one analyte or (-1) every analyte of the test; outlier marks stay. The
// change is a child, so that one audit record covers it.
class QOptimizeCurveFitCommand : public QFittingCommand
{
public:
    QOptimizeCurveFitCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                             const CCurveFitMap &fit, int analyteId, QUndoCommand *parent = nullptr);
    ~QOptimizeCurveFitCommand() override;

    // The standard name.
    QVariant afterValue() const override;

protected:
    void buildChildren(CTest &test) override;

private:
    CCurveFitMap m_chosenFit;
};
