#pragma once

#include "CCurveFitMap.h"
#include "CWellLocation.h"
#include "QExperimentCommand.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

class CTest;

// Lets the curve-fitting library choose the fit of one standard curve and
// its outlier wells, for one analyte or (-1) every analyte of the test. The
// changes are children: the curve's new fits, then the exclusion of the
// wells, so that one audit record covers both.
//
// The first redo asks the library and builds the children; every later redo
// starts from the state the undo restored and replays them, with the same
// result. Holds the test weakly (the test owns the stack that owns the
// command); once the test is gone redo and undo do nothing.
class QAutoFitCurveCommand : public QExperimentCommand
{
public:
    QAutoFitCurveCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                         const CCurveFitMap &fit, int analyteId, QUndoCommand *parent = nullptr);
    ~QAutoFitCurveCommand() override;

    void undo() override;
    void redo() override;
    // The standard name.
    QVariant beforeValue() const override;
    // The standard name and the wells marked: "Std, outliers selected: A1, B2".
    QVariant afterValue() const override;

private:
    QWeakPointer<CTest> m_test;
    QString m_standardName;
    CCurveFitMap m_fit;
    CCurveFitMap m_chosenFit;
    int m_analyteId;
    QMap<CWellLocation, bool> m_selectedOutliers;
    bool m_childrenBuilt = false;
};
