/*
 * Sets one curve colour of an experiment through the experiments manager, keeping the colour seen
 * before each redo so that undo can set it back.
 */
#include "QChangeCurveColorCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

QChangeCurveColorCommand::QChangeCurveColorCommand(int experimentId, CExperiments *experiments, int curveIndex,
                                                   const QColor &color, QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_curveIndex(curveIndex)
    , m_color(color)
{
    setText(QStringLiteral("Change Curve Color"));
}

QChangeCurveColorCommand::~QChangeCurveColorCommand() = default;

void QChangeCurveColorCommand::redo()
{
    // The base redo runs the children and writes the audit record before the colour is set.
    QExperimentCommand::redo();
    CExperiments *experiments = experimentManager();
    const CExperimentData *experiment = experiments->find(experimentId());
    // Read again on every redo, so undo returns the colour from just before the latest redo; a
    // missing experiment leaves an invalid QColor.
    m_oldColor = experiment ? experiment->colorForStandardCurve(m_curveIndex) : QColor();
    experiments->setColorForCurve(experimentId(), m_curveIndex, m_color);
}

void QChangeCurveColorCommand::undo()
{
    QExperimentCommand::undo();
    experimentManager()->setColorForCurve(experimentId(), m_curveIndex, m_oldColor);
}
