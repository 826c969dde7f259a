#pragma once

#include "QExperimentCommand.h"

#include <QColor>
#include <QString>

// Gives one sample group of a curve a new colour; undo puts back the colour
// it had when the command was last redone.
class ChangeSampleGroupColorCommand : public QExperimentCommand
{
public:
    ChangeSampleGroupColorCommand(int experimentId, CExperiments *experiments, int curveIndex, QString name,
                                  QColor color, QUndoCommand *parent = nullptr);
    ~ChangeSampleGroupColorCommand() override;

    void undo() override;
    void redo() override;

private:
    int m_curveIndex;
    QString m_name;
    QColor m_color;
    // Read by each redo.
    QColor m_oldColor;
};
