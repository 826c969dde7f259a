#pragma once

#include "CGroupData.h"
#include "CTestDataManager.h"

#include <QList>
#include <QString>

// The catalogue of well groups of a plates manager: a manager without
// parent whose items are CGroupData, named by type ("Control Group 1").
class CGroups : public CTestDataManager
{
    Q_OBJECT

public:
    CGroups();

    // Null when the position is outside the list or the item is no group.
    CGroupData *groupAt(int index) const;
    // Both return the final, unique name of the new group.
    QString addGroupWithType(CGroupData::GroupType type);
    QString addGroupWithTypeAndName(CGroupData::GroupType type, QString name);
    QString defaultNameForType(CGroupData::GroupType type) const;
    using CTestDataManager::nextAvailableName;
    // The name a new group of the type asking for this name would receive.
    QString nextAvailableName(CGroupData::GroupType type, const QString &name) const;
    QList<CGroupData> values() const;

    CTestData *createData() override;
};
