/*
 * Base of the commands that edit one plate of a plates manager. It extends the manager snapshot
 * with the group catalogue and the curve cache. Subclasses call saveManagerState in redo and
 * restoreManagerState in undo. They then call the two fire methods, which compare the saved groups
 * with those present at undo time.
 */
#include "QPlateCommand.h"

#include "CGroups.h"
#include "CPlates.h"
#include "CTestData.h"

QPlateCommand::QPlateCommand(int plateId, CPlates *plates, QUndoCommand *parent)
    : QManagerCommand(plates, parent)
    , m_plateIndex(plates->indexOf(plateId))
    , m_plateId(plateId)
{
    // Index and name are fixed at construction, so entity() still names the plate after a later
    // rename or removal.
    if (const CTestData *plate = plates->at(m_plateIndex))
        m_plateName = plate->name();
}

QPlateCommand::~QPlateCommand() = default;

CPlates *QPlateCommand::plateManager() const
{
    return qobject_cast<CPlates *>(manager());
}

QString QPlateCommand::entity() const
{
    return m_plateName;
}

int QPlateCommand::plateIndex() const
{
    return m_plateIndex;
}

int QPlateCommand::plateId() const
{
    return m_plateId;
}

void QPlateCommand::saveManagerState()
{
    QManagerCommand::saveManagerState();
    CPlates *plates = plateManager();
    m_savedGroups = plates->localGroups();
    m_savedCurveCache = plates->m_curveCache;
}

void QPlateCommand::restoreManagerState()
{
    QManagerCommand::restoreManagerState();
    CPlates *plates = plateManager();
    CGroups *groups = plates->m_localGroups;
    // Recorded before the catalogue is cleared, because the fire methods compare it with the saved
    // list and can only run after this restore.
    m_groupsAtUndo = plates->localGroups();
    groups->clear();
    for (const CGroupData &saved : std::as_const(m_savedGroups)) {
        // addGroupWithType gives each group a fresh id and a generated name. The rename below then
        // restores the saved name, so ids differ from before the edit.
        const QString given = groups->addGroupWithType(saved.type());
        // Forced: the saved names were unique, and grouping, readers and
        // pastes never limit a group name's length, so the checks of an
        // ordinary rename could refuse a name the wells still carry.
        groups->rename(groups->idAt(groups->indexOf(given)), saved.name(), true);
    }
    plates->m_curveCache = m_savedCurveCache;
}

void QPlateCommand::fireGroupAddedSignals() const
{
    CPlates *plates = plateManager();
    for (const CGroupData &saved : m_savedGroups) {
        // A saved group missing at undo time was removed by the edit and has now come back.
        if (!m_groupsAtUndo.contains(saved))
            emit plates->groupAdded(m_plateId, saved);
    }
}

void QPlateCommand::fireGroupRemovedSignals() const
{
    CPlates *plates = plateManager();
    for (const CGroupData &current : m_groupsAtUndo) {
        // A group present at undo time but not saved was created by the edit and is now gone.
        if (!m_savedGroups.contains(current))
            emit plates->groupRemoved(m_plateId, current.name());
    }
}
