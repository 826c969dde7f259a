/*
 * Implements the group catalogue. A new group is created Blank, then retyped, renamed and
 * appended, and each addition is announced with its position. Names are built from the type's
 * default text and made unique through the base manager's naming.
 */
#include "CGroups.h"

CGroups::CGroups()
    : CTestDataManager(nullptr)
{
}

CGroupData *CGroups::groupAt(int index) const
{
    return dynamic_cast<CGroupData *>(at(index));
}

QString CGroups::addGroupWithType(CGroupData::GroupType type)
{
    return addGroupWithTypeAndName(type, defaultNameForType(type));
}

QString CGroups::addGroupWithTypeAndName(CGroupData::GroupType type, QString name)
{
    // The static_cast relies on createData below, which always returns a CGroupData.
    auto *group = static_cast<CGroupData *>(createData());
    if (name.isEmpty())
        name = defaultNameForType(type);
    // An empty name falls back to the type's default, such as "Control Group 1", before it is made
    // unique against the existing names.
    group->setName(CTestDataManager::nextAvailableName(name));
    group->setType(type);
    insertData(size(), group);
    // The group was appended, so its position is the last one, size() - 1.
    emit dataAdded(size() - 1);
    return group->name();
}

QString CGroups::defaultNameForType(CGroupData::GroupType type) const
{
    // Unlike the type's display text, a Blank group has a word of its own here.
    const QString word = type == CGroupData::Blank ? QStringLiteral("Blank") : CGroupData::groupTypeToString(type);
    return word + QStringLiteral(" Group 1");
}

QString CGroups::nextAvailableName(CGroupData::GroupType type, const QString &name) const
{
    return CTestDataManager::nextAvailableName(name.isEmpty() ? defaultNameForType(type) : name);
}

QList<CGroupData> CGroups::values() const
{
    QList<CGroupData> result;
    result.reserve(size());
    for (int i = 0; i < size(); ++i) {
        if (const CGroupData *group = groupAt(i))
            result.append(*group);
    }
    return result;
}

CTestData *CGroups::createData()
{
    return new CGroupData(CGroupData::Blank);
}
