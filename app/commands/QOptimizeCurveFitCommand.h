#pragma once

#include "CCurveFitMap.h"
#include "QExperimentCommand.h"

#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

class CTest;

// Lets the curve-fitting library choose the fit of one standard curve, for
// one analyte or (-1) every analyte of the test; outlier marks stay. The
// change is a child, so that one audit record covers it.
//
// The first redo asks the library and builds the child; later redos replay
// it. Holds the test weakly; once the test is gone redo and undo do nothing.
class QOptimizeCurveFitCommand : public QExperimentCommand
{
public:
    QOptimizeCurveFitCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                             const CCurveFitMap &fit, int analyteId, QUndoCommand *parent = nullptr);
    ~QOptimizeCurveFitCommand() override;

    void undo() override;
    void redo() override;
    // Both the standard name.
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    QWeakPointer<CTest> m_test;
    QString m_standardName;
    CCurveFitMap m_fit;
    CCurveFitMap m_chosenFit;
    int m_analyteId;
    bool m_childrenBuilt = false;
};
