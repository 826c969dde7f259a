/*
 * Lets undo commands save and restore a manager's item list or a single item, working on its
 * private lists directly. snapshot returns clones the caller owns. replaceState and restoreItem
 * take ownership of what they are given only when they return true, and neither emits signals.
 */
#include "CTestDataManagerInternals.h"

#include "CTestData.h"
#include "CTestDataManager.h"

#include <QSet>

CTestDataManagerInternals::State CTestDataManagerInternals::snapshot(const CTestDataManager &manager)
{
    State state;
    state.nextId = manager.m_nextId.loadAcquire();
    state.ids = manager.m_ids;
    state.items.reserve(manager.m_items.size());
    for (const CTestData *item : manager.m_items)
        state.items.append(item->clone());
    return state;
}

bool CTestDataManagerInternals::replaceState(CTestDataManager &manager, const State &state)
{
    // On false, both the manager and the state's items are left untouched.
    if (state.ids.size() != state.items.size() || state.items.contains(nullptr))
        return false;
    const QSet<int> distinct(state.ids.cbegin(), state.ids.cend());
    if (distinct.size() != state.ids.size())
        return false;
    // Handing back the manager's own items would leave it holding deleted ones.
    for (const CTestData *item : state.items) {
        if (manager.m_items.contains(item))
            return false;
    }

    manager.itemsAboutToChange();
    // The name counts are rebuilt from the new items on next use.
    manager.forgetNames();
    qDeleteAll(manager.m_items);
    manager.m_items = state.items;
    manager.m_ids = state.ids;
    manager.m_nextId.storeRelease(state.nextId);
    return true;
}

bool CTestDataManagerInternals::restoreItem(CTestDataManager &manager, int index, int id, CTestData *item)
{
    // The id must be free; m_nextId is left as it is.
    if (!item || index < 0 || index > manager.m_items.size() || manager.m_ids.contains(id))
        return false;
    manager.itemsAboutToChange();
    manager.nameAdded(item->name());
    manager.m_items.insert(index, item);
    manager.m_ids.insert(index, id);
    return true;
}
