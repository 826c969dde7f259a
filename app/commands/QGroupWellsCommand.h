#pragma once

#include "CGroupData.h"
#include "CReplicateData.h"
#include "CWellLocation.h"
#include "QPlateCommand.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;
class QExperimentGroupRemovalListener;

// Groups wells of one plate under a name, type and replicate pattern (the
// plate editor's group dialog). Undo puts the plate snapshot back, takes the
// new group away again and returns the curves and sample groups that the
// experiments dropped when the grouping emptied other groups.
class QGroupWellsCommand : public QPlateCommand
{
public:
    // The test is only asked for its managers; the command does not keep it.
    QGroupWellsCommand(int plateId, const QString &name, const CGroupData::GroupType &type,
                       const QList<CWellLocation> &wells, const CReplicateData &pattern, QSharedPointer<CTest> test,
                       QUndoCommand *parent = nullptr);
    ~QGroupWellsCommand() override;

    void undo() override;
    void redo() override;
    // The group name asked for.
    QVariant afterValue() const override;

private:
    QString m_groupName;
    CGroupData::GroupType m_groupType;
    QList<CWellLocation> m_wells;
    CReplicateData m_pattern;
    QExperimentGroupRemovalListener *m_listener;
    // The name the wells were grouped under at the last redo: the asked
    // name, a numbered variant of it, or the type's default for no name.
    QString m_groupedName;
};
