#pragma once

#include "QExperimentCommand.h"

#include <QColor>
#include <QString>
#include <QStringList>

// Shows one more group against a curve of an experiment.
class QAddSampleGroupCommand : public QExperimentCommand
{
public:
    // The curve position must name a curve of the experiment.
    QAddSampleGroupCommand(int experimentId, CExperiments *experiments, int curveIndex, const QString &name,
                           const QColor &color, QUndoCommand *parent = nullptr);
    ~QAddSampleGroupCommand() override;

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
    QColor m_color;
};
