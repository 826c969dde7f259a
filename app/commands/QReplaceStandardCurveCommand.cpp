/*
 * Replaces the standard name, fit and colour of one curve of an experiment. The old values are
 * captured once at construction. Redo and undo then make the same replaceStandardCurve call, with
 * the new or the old values.
 */
#include "QReplaceStandardCurveCommand.h"

#include "CExperimentData.h"
#include "CExperiments.h"

QReplaceStandardCurveCommand::QReplaceStandardCurveCommand(int experimentId, CExperiments *experiments,
                                                           int curveIndex, const QString &standardName,
                                                           const CCurveFitMap &fit, const QColor &color,
                                                           bool keepStandardAsSampleGroup, QUndoCommand *parent)
    : QExperimentCommand(experimentId, experiments, parent)
    , m_curveIndex(curveIndex)
    , m_standardName(standardName)
    , m_fit(fit)
    , m_color(color)
    , m_keepStandardAsSampleGroup(keepStandardAsSampleGroup)
{
    setText(QStringLiteral("Change Curve Parameters"));
    if (const CExperimentData *experiment = experiments->find(experimentId)) {
        const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
        // For an unknown experiment or an index out of range, the old values stay
        // default-constructed, and undo writes those back.
        if (curveIndex >= 0 && curveIndex < curves.size()) {
            const CExperimentCurveItem &curve = curves.at(curveIndex);
            m_oldStandardName = curve.standardName();
            m_oldFit = curve.fit();
            m_oldColor = curve.color();
        }
    }
}

QReplaceStandardCurveCommand::~QReplaceStandardCurveCommand() = default;

void QReplaceStandardCurveCommand::redo()
{
    QExperimentCommand::redo();
    experimentManager()->replaceStandardCurve(experimentId(), m_curveIndex, m_standardName, m_fit, m_color,
                                              m_keepStandardAsSampleGroup);
}

void QReplaceStandardCurveCommand::undo()
{
    QExperimentCommand::undo();
    experimentManager()->replaceStandardCurve(experimentId(), m_curveIndex, m_oldStandardName, m_oldFit,
                                              m_oldColor, m_keepStandardAsSampleGroup);
}

QVariant QReplaceStandardCurveCommand::beforeValue() const
{
    return QVariant(m_oldStandardName);
}

QVariant QReplaceStandardCurveCommand::afterValue() const
{
    return QVariant(m_standardName);
}
