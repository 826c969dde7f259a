#pragma once

#include "CCurveFitMap.h"
#include "QExperimentCommand.h"

#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

class CTest;

// What the commands share that let the curve-fitting library decide about
// one standard curve, for one analyte or (-1) every analyte of the test:
// the library is asked on the first redo, which builds the children that
// carry the changes (so that one audit record covers them); every later
// redo starts from the state the undo restored and replays them, with the
// same result. Holds the test weakly (the test owns the stack that owns the
// command); once the test is gone redo and undo do nothing.
class QFittingCommand : public QExperimentCommand
{
public:
    ~QFittingCommand() override;

    void undo() override;
    void redo() override;
    // The standard name.
    QVariant beforeValue() const override;

protected:
    QFittingCommand(int experimentId, QSharedPointer<CTest> test, const QString &standardName,
                    const CCurveFitMap &fit, int analyteId, const QString &text, QUndoCommand *parent);

    // Asks the library and attaches the children; runs once, on the first
    // redo, while the test lives.
    virtual void buildChildren(CTest &test) = 0;

    QString standardName() const;
    // The curve's fit map as given.
    CCurveFitMap givenFit() const;
    int analyteId() const;

private:
    QWeakPointer<CTest> m_test;
    QString m_standardName;
    CCurveFitMap m_fit;
    int m_analyteId;
    bool m_childrenBuilt = false;
};
