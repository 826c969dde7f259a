#pragma once

#include "CTestData.h"

#include <QColor>
#include <QIcon>
#include <QMetaType>
#include <QString>

class QDataStream;

// A named set of wells playing one role in the assay. Each well carries its
// own copy; the plates manager's group catalogue (CGroups) holds the named ones.
class CGroupData : public CTestData
{
public:
    enum GroupType : qint32 {
        StandardCurve = 0,
        Control = 1,
        Unknown = 2,
        Blank = 3 // also the group of wells outside every named group
    };

    // Defaults to Blank: a group made by the meta-type system or a view is "no group".
    explicit CGroupData(GroupType type = Blank);
    CGroupData(const CGroupData &other);
    CGroupData &operator=(const CGroupData &other);
    ~CGroupData() override;

    CGroupData *clone() const override;

    GroupType type() const;
    // Also replaces the icon by the new type's.
    void setType(const GroupType &type);
    QIcon icon() const;

    // Values outside 0 to 3 behave as Blank in these four.
    static QString groupTypeToString(GroupType type);
    static QString iconPathForType(GroupType type);
    static QIcon iconForType(GroupType type);
    static QColor colorForType(GroupType type);

    // Name, description and type; creation fields and icon do not count.
    bool operator==(const CGroupData &other) const;
    bool operator!=(const CGroupData &other) const;
    // By name only, case-sensitively.
    bool operator<(const CGroupData &other) const;

private:
    QIcon m_icon;
    GroupType m_type;
};

// Name, then type as a 32-bit integer, in the caller stream's byte order and
// version. Reading changes name and type only (the icon follows the type),
// and only when the whole record was read.
QDataStream &operator<<(QDataStream &stream, const CGroupData &group);
QDataStream &operator>>(QDataStream &stream, CGroupData &group);

Q_DECLARE_METATYPE(CGroupData)
Q_DECLARE_METATYPE(CGroupData::GroupType)
