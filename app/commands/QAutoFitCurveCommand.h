#pragma once

#include "CCurveFitMap.h"
#include "CWellLocation.h"
#include "QFittingCommand.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

class CTest;

// Lets the curve-fitting library choose the fit of one standard curve and
// its outlier wells, for one analyte or (-1) every analyte of the test. The
// changes are children: the curve's new fits, then the exclusion of the
// wells, so that one audit record covers both.
class QAutoFitCurveCommand : public QFittingCommand
{
public:
    QAutoFitCurveCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                         const CCurveFitMap &fit, int analyteId, QUndoCommand *parent = nullptr);
    ~QAutoFitCurveCommand() override;

    // The standard name and the wells marked: "Std, outliers selected: A1, B2".
    QVariant afterValue() const override;

protected:
    void buildChildren(CTest &test) override;

private:
    CCurveFitMap m_chosenFit;
    QMap<CWellLocation, bool> m_selectedOutliers;
};
