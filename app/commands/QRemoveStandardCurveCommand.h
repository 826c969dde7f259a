#pragma once

#include "CCurveFitMap.h"
#include "QExperimentCommand.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Removes one curve of an experiment with its sample groups; undo puts the
// curve back at its position with its colour and sample groups.
class QRemoveStandardCurveCommand : public QExperimentCommand
{
public:
    // The curve position must name a curve of the experiment.
    QRemoveStandardCurveCommand(int experimentId, CExperiments *experiments, int curveIndex,
                                QUndoCommand *parent = nullptr);
    ~QRemoveStandardCurveCommand() override;

    void undo() override;
    void redo() override;
    // The standard name.
    QVariant beforeValue() const override;

private:
    int m_curveIndex;
    QString m_standardName;
    CCurveFitMap m_fit;
    // Read by each redo.
    QColor m_color;
    QStringList m_sampleGroups;
    QList<QColor> m_sampleGroupColors;
};
