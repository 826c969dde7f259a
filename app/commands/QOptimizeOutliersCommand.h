#pragma once

#include "CCurveFitMap.h"
#include "CWellLocation.h"
#include "QExperimentCommand.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

class CTest;

// Lets the curve-fitting library find the outlier wells of one standard
// curve under its present fits, for one analyte or (-1) every analyte of
// the test, and excludes them; the fits stay. The exclusion is a child, so
// that one audit record covers it.
//
// The first redo asks the library and builds the child; later redos replay
// it. Holds the test weakly; once the test is gone redo and undo do nothing.
class QOptimizeOutliersCommand : public QExperimentCommand
{
public:
    QOptimizeOutliersCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                             const CCurveFitMap &fit, int analyteId, QUndoCommand *parent = nullptr);
    ~QOptimizeOutliersCommand() override;

    void undo() override;
    void redo() override;
    // The standard name.
    QVariant beforeValue() const override;
    // As for the auto fit: "Std, outliers selected: A1, B2", or "none".
    QVariant afterValue() const override;

private:
    QWeakPointer<CTest> m_test;
    QString m_standardName;
    CCurveFitMap m_fit;
    int m_analyteId;
    QMap<CWellLocation, bool> m_selectedOutliers;
    bool m_childrenBuilt = false;
};
