#pragma once

#include "CCurveFitMap.h"
#include "CWellLocation.h"
#include "QFittingCommand.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

class CTest;

// Lets the curve-fitting library find the outlier wells of one standard
// curve under its present fits, for one analyte or (-1) every analyte of
// the test, and excludes them; the fits stay. The exclusion is a child, so
// that one audit record covers it.
class QOptimizeOutliersCommand : public QFittingCommand
{
public:
    QOptimizeOutliersCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                             const CCurveFitMap &fit, int analyteId, QUndoCommand *parent = nullptr);
    ~QOptimizeOutliersCommand() override;

    // As for the auto fit: "Std, outliers selected: A1, B2", or "none".
    QVariant afterValue() const override;

protected:
    void buildChildren(CTest &test) override;

private:
    QMap<CWellLocation, bool> m_selectedOutliers;
};
