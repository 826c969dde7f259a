#pragma once

#include "QExperimentCommand.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Stops showing a group against a curve of an experiment; undo rebuilds the
// curve's sample groups in their earlier order and colours.
class QRemoveSampleGroupCommand : public QExperimentCommand
{
public:
    // The curve position must name a curve of the experiment.
    QRemoveSampleGroupCommand(int experimentId, CExperiments *experiments, int curveIndex, const QString &name,
                              QUndoCommand *parent = nullptr);
    ~QRemoveSampleGroupCommand() override;

    void undo() override;
    void redo() override;
    // The text, " - " and the curve's standard name.
    QString description() const override;
    // The curve's sample groups before and after, joined by ", ".
    QVariant beforeValue() const override;
    QVariant afterValue() const override;

private:
    int m_curveIndex;
    QString m_name;
    QString m_standardName;
    // Read by each redo.
    QStringList m_sampleGroupsBefore;
    QList<QColor> m_sampleGroupColorsBefore;
};
