/*
 * Adds a standard curve to an experiment, either with a given fit or with one the manager chooses.
 * With no fit given, the fit the manager picked on the first successful add is recorded, so later
 * redos add that same fit. The curve's colour is read after the first add and reused in later
 * redos. Undo removes the curve at the position recorded by the latest redo.
 */
#include "QAddStandardCurveCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

namespace {

const QString ADD_STANDARD_CURVE_TEXT = QStringLiteral("Add Standard Curve");

} // namespace

QAddStandardCurveCommand::QAddStandardCurveCommand(int experimentId, CExperiments *experiments,
                                                   const QString &standardName, bool addStandardAsSampleGroup,
                                                   QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_fitKnown(false)
    , m_standardName(standardName)
    , m_addStandardAsSampleGroup(addStandardAsSampleGroup)
{
    setText(ADD_STANDARD_CURVE_TEXT);
}

QAddStandardCurveCommand::QAddStandardCurveCommand(int experimentId, CExperiments *experiments,
                                                   const QString &standardName, const CCurveFitMap &fit,
                                                   bool addStandardAsSampleGroup, QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_fitKnown(true)
    , m_standardName(standardName)
    , m_fit(fit)
    , m_addStandardAsSampleGroup(addStandardAsSampleGroup)
{
    setText(ADD_STANDARD_CURVE_TEXT);
}

QAddStandardCurveCommand::~QAddStandardCurveCommand() = default;

void QAddStandardCurveCommand::redo()
{
    CExperiments *experiments = experimentManager();
    const CExperimentData *experiment = experiments->find(experimentId());
    // The new curve goes at the end, so its position is the count before the add: with two curves
    // already, it becomes index 2.
    m_curveIndex = experiment ? int(experiment->orderedStandards().size()) : 0;

    if (m_fitKnown) {
        // Before any colour is known, m_color is a default invalid QColor. After the first redo,
        // the recorded colour is passed back in.
        experiments->addStandardCurve(experimentId(), m_standardName, m_fit, m_color, m_addStandardAsSampleGroup);
    } else if (experiments->addStandardCurve(experimentId(), m_standardName, m_addStandardAsSampleGroup)) {
        experiment = experiments->find(experimentId());
        // constLast is the curve that addStandardCurve just appended, so its fit is the one the
        // manager chose.
        m_fit = experiment->orderedStandards().constLast().fit();
        m_fitKnown = true;
    }
    // The colour is read once, from the new curve's position, and kept, so a redo after an undo
    // brings the curve back in the same colour.
    if (!m_color.isValid()) {
        if ((experiment = experiments->find(experimentId())))
            m_color = experiment->colorForStandardCurve(m_curveIndex);
    }

    QExperimentCommand::redo();
}

void QAddStandardCurveCommand::undo()
{
    QExperimentCommand::undo();
    // Removes the curve at the position computed by the latest redo.
    experimentManager()->removeStandardCurve(experimentId(), m_curveIndex);
}

QVariant QAddStandardCurveCommand::afterValue() const
{
    return QVariant(m_standardName);
}
