/*
 * Sets the colour of one named sample group on one curve of an experiment. Each redo reads the
 * group's colour before changing it, so undo restores the colour the group had just before the
 * latest redo.
 */
#include "ChangeSampleGroupColorCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

ChangeSampleGroupColorCommand::ChangeSampleGroupColorCommand(int experimentId, CExperiments *experiments,
                                                             int curveIndex, QString name, QColor color,
                                                             QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_curveIndex(curveIndex)
    , m_name(name)
    , m_color(color)
{
    setText(QStringLiteral("Change Sample Group Color"));
}

ChangeSampleGroupColorCommand::~ChangeSampleGroupColorCommand() = default;

void ChangeSampleGroupColorCommand::redo()
{
    QExperimentCommand::redo();
    CExperiments *experiments = experimentManager();
    const CExperimentData *experiment = experiments->find(experimentId());
    // A missing experiment leaves the old colour as an invalid QColor, and undo then sets that
    // invalid colour.
    m_oldColor = experiment ? experiment->colorForSampleGroup(m_curveIndex, m_name) : QColor();
    experiments->setColorForSampleGroup(experimentId(), m_curveIndex, m_name, m_color);
}

void ChangeSampleGroupColorCommand::undo()
{
    QExperimentCommand::undo();
    experimentManager()->setColorForSampleGroup(experimentId(), m_curveIndex, m_name, m_oldColor);
}
