#pragma once

#include "CCurveInfo.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "QManagerCommand.h"
#include "StandardCurve.h"

#include <QHash>
#include <QList>
#include <QString>


// An audited edit of one plate of a plates manager. Its snapshot holds every
// plate, the manager's group catalogue and its curve cache, so that undo
// brings back the plates, the groups (renamed to their saved names, with new
// ids) and the curves fitted before the edit.
class QPlateCommand : public QManagerCommand
{
public:
    // The plate id must name a plate of the manager.
    QPlateCommand(int plateId, CPlates *plates, QUndoCommand *parent);
    ~QPlateCommand() override;

    CPlates *plateManager() const;
    // The plate's name when the command was built.
    QString entity() const override;

    void saveManagerState() override;
    void restoreManagerState() override;

    // After a restore: announce the groups the edit had removed ...
    void fireGroupAddedSignals() const;
    // ... and those it had created.
    void fireGroupRemovedSignals() const;

    // The plate's position when the command was built, and its id.
    int plateIndex() const;
    int plateId() const;

private:
    int m_plateIndex;
    int m_plateId;
    QString m_plateName;
    CPlates::CurveCache m_savedCurveCache;
    QList<CGroupData> m_savedGroups;
    QList<CGroupData> m_groupsAtUndo;
};
