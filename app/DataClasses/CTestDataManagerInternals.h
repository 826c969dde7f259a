#pragma once

#include <QList>

class CTestData;
class CTestDataManager;

// The one door through which the undo commands reach a manager's lists:
// taking and restoring whole-manager snapshots, and putting a removed item
// back under its old id. Nothing here emits a manager signal; the command
// announces what its views need. Nothing else should touch the lists.
class CTestDataManagerInternals
{
public:
    struct State
    {
        int nextId = 0;
        QList<int> ids;
        QList<CTestData *> items; // parallel to ids
    };

    // The next id, the id list and a clone of every item, in list order.
    // The caller owns the clones: it hands them back with replaceState or
    // deletes them.
    static State snapshot(const CTestDataManager &manager);

    // Deletes the manager's items and installs the given next id, ids and
    // items in one step; the manager owns the items afterwards. Refused
    // (false, the caller keeps the items) when the lists differ in length,
    // an item is null or already the manager's, or an id repeats.
    static bool replaceState(CTestDataManager &manager, const State &state);

    // Puts an item back at a position (0 to size) under the given id,
    // without drawing a new id; the manager owns it afterwards. Refused
    // (false, the caller keeps the item) for a null item, a position outside
    // the list or an id already in use.
    static bool restoreItem(CTestDataManager &manager, int index, int id, CTestData *item);
};
