#pragma once

#include "QExperimentCommand.h"

#include <QColor>

// Gives one curve of an experiment a new colour; undo puts back the colour
// the curve had when the command was last redone.
class QChangeCurveColorCommand : public QExperimentCommand
{
public:
    QChangeCurveColorCommand(int experimentId, CExperiments *experiments, int curveIndex, const QColor &color,
                             QUndoCommand *parent = nullptr);
    ~QChangeCurveColorCommand() override;

    void undo() override;
    void redo() override;

private:
    int m_curveIndex;
    QColor m_color;
    // Read by each redo.
    QColor m_oldColor;
};
