/*
 * Removes one curve of an experiment. The constructor records the curve's standard name and fit.
 * Each redo records its colour and sample groups just before removing it. Undo inserts the curve
 * at the same index, then adds its sample groups back in order.
 */
#include "QRemoveStandardCurveCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

QRemoveStandardCurveCommand::QRemoveStandardCurveCommand(int experimentId, CExperiments *experiments,
                                                         int curveIndex, QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_curveIndex(curveIndex)
{
    setText(QStringLiteral("Remove Standard Curve"));
    if (const CExperimentData *experiment = experiments->find(experimentId)) {
        const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
        // An index outside the curve list leaves the name empty and the fit default-constructed,
        // and undo would insert those.
        if (curveIndex >= 0 && curveIndex < curves.size()) {
            m_standardName = curves.at(curveIndex).standardName();
            m_fit = curves.at(curveIndex).fit();
        }
    }
}

QRemoveStandardCurveCommand::~QRemoveStandardCurveCommand() = default;

void QRemoveStandardCurveCommand::redo()
{
    QExperimentCommand::redo();
    CExperiments *experiments = experimentManager();
    if (const CExperimentData *experiment = experiments->find(experimentId())) {
        // Read at redo time rather than at construction, so undo restores colour and sample groups
        // as they were just before this removal.
        m_color = experiment->colorForStandardCurve(m_curveIndex);
        m_sampleGroups = experiment->sampleGroups(m_curveIndex);
        // These are read by index before removeStandardCurve, because the index no longer names
        // this curve afterwards.
        m_sampleGroupColors = experiment->sampleGroupColors(m_curveIndex);
    }
    experiments->removeStandardCurve(experimentId(), m_curveIndex);
}

void QRemoveStandardCurveCommand::undo()
{
    QExperimentCommand::undo();
    CExperiments *experiments = experimentManager();
    experiments->insertStandardCurve(experimentId(), m_curveIndex, m_standardName, m_fit, m_color, false);
    for (qsizetype i = 0; i < m_sampleGroups.size(); ++i)
        experiments->addSampleGroupToCurve(experimentId(), m_curveIndex, m_sampleGroups.at(i),
                                           m_sampleGroupColors.value(i));
}

QVariant QRemoveStandardCurveCommand::beforeValue() const
{
    return QVariant(m_standardName);
}
