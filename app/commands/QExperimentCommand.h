#pragma once

#include "QManagerCommand.h"

#include <QString>

class CExperiments;

// An audited edit of one experiment of an experiments manager, which it
// names by id; the audit entity is the experiment's name when the command
// was built.
class QExperimentCommand : public QManagerCommand
{
public:
    // The experiment id must name an experiment of the manager.
    QExperimentCommand(int experimentId, CExperiments *experiments, QUndoCommand *parent);
    ~QExperimentCommand() override;

    CExperiments *experimentManager() const;
    QString entity() const override;

    // The experiment's position when the command was built, and its id.
    int experimentIndex() const;
    int experimentId() const;

private:
    int m_experimentIndex;
    int m_experimentId;
    QString m_experimentName;
};
