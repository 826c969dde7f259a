/*
 * Adds a named, coloured sample group to one curve of an experiment. The constructor resolves the
 * curve's standard name once for the description. Each redo records the curve's groups before the
 * add, and undo removes the group only when it was not already among them. The before and after
 * values join the group lists for the audit record.
 */
#include "QAddSampleGroupCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

namespace {

const QString SEPARATOR = QStringLiteral(", ");

} // namespace

QAddSampleGroupCommand::QAddSampleGroupCommand(int experimentId, CExperiments *experiments, int curveIndex,
                                               const QString &name, const QColor &color, QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_curveIndex(curveIndex)
    , m_name(name)
    , m_color(color)
{
    setText(QStringLiteral("Add Sample Group"));
    // An index outside the experiment's curves leaves m_standardName empty, and description then
    // ends in " - ".
    if (const CExperimentData *experiment = experiments->find(experimentId)) {
        const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
        if (curveIndex >= 0 && curveIndex < curves.size())
            m_standardName = curves.at(curveIndex).standardName();
    }
}

QAddSampleGroupCommand::~QAddSampleGroupCommand() = default;

void QAddSampleGroupCommand::redo()
{
    CExperiments *experiments = experimentManager();
    const CExperimentData *experiment = experiments->find(experimentId());
    // Captured before the add, on every redo, so undo can tell whether this redo made the group
    // new.
    m_sampleGroupsBefore = experiment ? experiment->sampleGroups(m_curveIndex) : QStringList();
    QExperimentCommand::redo();
    experiments->addSampleGroupToCurve(experimentId(), m_curveIndex, m_name, m_color);
}

void QAddSampleGroupCommand::undo()
{
    QExperimentCommand::undo();
    // A curve that already showed the group was not changed by the redo;
    // removing the group here would lose it.
    if (!m_sampleGroupsBefore.contains(m_name))
        experimentManager()->removeSampleGroup(experimentId(), m_curveIndex, m_name);
}

QString QAddSampleGroupCommand::description() const
{
    return text() + QStringLiteral(" - ") + m_standardName;
}

QVariant QAddSampleGroupCommand::beforeValue() const
{
    return QVariant(m_sampleGroupsBefore.join(SEPARATOR));
}

QVariant QAddSampleGroupCommand::afterValue() const
{
    // With groups "A, B" before the add and the name "C", the after value is "A, B, C".
    return QVariant((m_sampleGroupsBefore + QStringList{m_name}).join(SEPARATOR));
}
