/*
 * Removes one sample group from one curve of an experiment. Redo records the curve's full
 * sample-group list and colours first. Undo clears the curve's sample groups and adds the recorded
 * ones back one by one. The recorded list also gives the before and after values joined by
 * SEPARATOR.
 */
#include "QRemoveSampleGroupCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

namespace {

const QString SEPARATOR = QStringLiteral(", ");

} // namespace

QRemoveSampleGroupCommand::QRemoveSampleGroupCommand(int experimentId, CExperiments *experiments, int curveIndex,
                                                     const QString &name, QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_curveIndex(curveIndex)
    , m_name(name)
{
    setText(QStringLiteral("Remove Sample Group"));
    // The standard name is read once for description(). An unknown experiment or a curve index out
    // of range leaves it empty.
    if (const CExperimentData *experiment = experiments->find(experimentId)) {
        const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
        if (curveIndex >= 0 && curveIndex < curves.size())
            m_standardName = curves.at(curveIndex).standardName();
    }
}

QRemoveSampleGroupCommand::~QRemoveSampleGroupCommand() = default;

void QRemoveSampleGroupCommand::redo()
{
    CExperiments *experiments = experimentManager();
    if (const CExperimentData *experiment = experiments->find(experimentId())) {
        // Recorded on every redo, before the removal, so undo matches the state just before this
        // redo. If the experiment is gone, both lists are cleared and undo re-adds nothing.
        m_sampleGroupsBefore = experiment->sampleGroups(m_curveIndex);
        m_sampleGroupColorsBefore = experiment->sampleGroupColors(m_curveIndex);
    } else {
        m_sampleGroupsBefore.clear();
        m_sampleGroupColorsBefore.clear();
    }
    QExperimentCommand::redo();
    experiments->removeSampleGroup(experimentId(), m_curveIndex, m_name);
}

void QRemoveSampleGroupCommand::undo()
{
    QExperimentCommand::undo();
    CExperiments *experiments = experimentManager();
    if (const CExperimentData *experiment = experiments->find(experimentId())) {
        const QList<QString> current = experiment->sampleGroups(m_curveIndex);
        // Each current sample group is removed first, so the re-adds below rebuild the list in its
        // recorded order instead of appending to what is left.
        for (const QString &name : current)
            experiments->removeSampleGroup(experimentId(), m_curveIndex, name);
    }
    for (qsizetype i = 0; i < m_sampleGroupsBefore.size(); ++i)
        experiments->addSampleGroupToCurve(experimentId(), m_curveIndex, m_sampleGroupsBefore.at(i),
                                           m_sampleGroupColorsBefore.value(i));
}

QString QRemoveSampleGroupCommand::description() const
{
    return text() + QStringLiteral(" - ") + m_standardName;
}

QVariant QRemoveSampleGroupCommand::beforeValue() const
{
    return QVariant(m_sampleGroupsBefore.join(SEPARATOR));
}

QVariant QRemoveSampleGroupCommand::afterValue() const
{
    QStringList after = m_sampleGroupsBefore;
    // removeOne drops the first match only. For before "A, B, C" with m_name "B", the after value
    // is "A, C".
    after.removeOne(m_name);
    return QVariant(after.join(SEPARATOR));
}
