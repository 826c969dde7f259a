#pragma once

#include "CCurveFitMap.h"
#include "QExperimentCommand.h"

#include <QColor>
#include <QString>

// Replaces the standard, the fit map and the colour of one curve of an
// experiment; undo puts back what the curve held when the command was built.
// Also the child through which the fitting commands change a curve.
class QReplaceStandardCurveCommand : public QExperimentCommand
{
public:
    // The curve position must name a curve of the experiment.
    QReplaceStandardCurveCommand(int experimentId, CExperiments *experiments, int curveIndex,
                                 const QString &standardName, const CCurveFitMap &fit, const QColor &color,
                                 bool keepStandardAsSampleGroup, QUndoCommand *parent = nullptr);
    ~QReplaceStandardCurveCommand() override;

    void undo() override;
    void redo() override;
    // The old and the new standard name.
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    int m_curveIndex;
    QString m_standardName;
    CCurveFitMap m_fit;
    QColor m_color;
    bool m_keepStandardAsSampleGroup;
    QString m_oldStandardName;
    CCurveFitMap m_oldFit;
    QColor m_oldColor;
};
