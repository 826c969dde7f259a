#pragma once

#include "CCurveFitMap.h"
#include "QExperimentCommand.h"

#include <QColor>
#include <QString>

// Adds a standard curve at the end of an experiment's curves. Built without
// a fit map, the first redo learns the map and the palette colour the curve
// got, and every later redo adds exactly that curve again.
class QAddStandardCurveCommand : public QExperimentCommand
{
public:
    QAddStandardCurveCommand(int experimentId, CExperiments *experiments, const QString &standardName,
                             bool addStandardAsSampleGroup, QUndoCommand *parent = nullptr);
    QAddStandardCurveCommand(int experimentId, CExperiments *experiments, const QString &standardName,
                             const CCurveFitMap &fit, bool addStandardAsSampleGroup,
                             QUndoCommand *parent = nullptr);
    ~QAddStandardCurveCommand() override;

    void undo() override;
    void redo() override;
    // The standard name.
    QVariant afterValue() const override;

private:
    int m_curveIndex = -1;
    bool m_fitKnown;
    QString m_standardName;
    CCurveFitMap m_fit;
    bool m_addStandardAsSampleGroup;
    QColor m_color;
};
