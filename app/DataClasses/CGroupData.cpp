/*
 * Implements the well group value: a type with an icon derived from it, on top of the name and
 * description kept by CTestData. Static helpers map a type to display text, a resource path, a
 * cached icon and a background colour. setType is the one place the type changes, and it refreshes
 * the icon. Equality looks at name, description and type, while streaming carries only name and
 * type.
 */
#include "CGroupData.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QGuiApplication>

// The icon is derived once here; for the default Blank it stays null, because iconForType serves
// only the three named types.
CGroupData::CGroupData(GroupType type)
    : m_icon(iconForType(type))
    , m_type(type)
{
}

CGroupData::CGroupData(const CGroupData &other) = default;

CGroupData &CGroupData::operator=(const CGroupData &other) = default;

CGroupData::~CGroupData() = default;

CGroupData *CGroupData::clone() const
{
    return new CGroupData(*this);
}

CGroupData::GroupType CGroupData::type() const
{
    return m_type;
}

void CGroupData::setType(const GroupType &type)
{
    m_type = type;
    // Without this the group would keep the icon of its previous type.
    m_icon = iconForType(type);
}

QIcon CGroupData::icon() const
{
    return m_icon;
}

QString CGroupData::groupTypeToString(GroupType type)
{
    switch (type) {
    case StandardCurve:
        return QStringLiteral("Standard Curve");
    case Control:
        return QStringLiteral("Control");
    case Unknown:
        return QStringLiteral("Unknown");
    // Blank also lands here and gets empty text; CGroups gives it its own word.
    default:
        return QString();
    }
}

QString CGroupData::iconPathForType(GroupType type)
{
    switch (type) {
    case StandardCurve:
        return QStringLiteral(":/resources/standard_curve.png");
    case Control:
        return QStringLiteral(":/resources/control.png");
    case Unknown:
        return QStringLiteral(":/resources/unknown.png");
    default:
        return QString();
    }
}

QIcon CGroupData::iconForType(GroupType type)
{
    // This check also guards the array index below: only 0, 1 and 2 address the three icons, so
    // Blank (3) or any other value gets a null icon.
    if (type < StandardCurve || type > Unknown)
        return QIcon();
    // Pixmaps exist only with a GUI; without one every group has a null icon.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QIcon();
    // Each picture is decoded once, not once per group and well. Never
    // freed: the icons must not outlive the application's pixmap support
    // at exit.
    static const QIcon *const icons = new QIcon[3]{QIcon(iconPathForType(StandardCurve)),
                                                   QIcon(iconPathForType(Control)),
                                                   QIcon(iconPathForType(Unknown))};
    return icons[type];
}

QColor CGroupData::colorForType(GroupType type)
{
    switch (type) {
    case StandardCurve:
        return QColor(205, 255, 205);
    case Control:
        return QColor(205, 205, 255);
    case Unknown:
        return QColor(255, 205, 205);
    default:
        return QColor(Qt::white);
    }
}

bool CGroupData::operator==(const CGroupData &other) const
{
    return name() == other.name() && description() == other.description() && m_type == other.m_type;
}

bool CGroupData::operator!=(const CGroupData &other) const
{
    return !(*this == other);
}

bool CGroupData::operator<(const CGroupData &other) const
{
    return name() < other.name();
}

QDataStream &operator<<(QDataStream &stream, const CGroupData &group)
{
    // The description is not written, so it does not survive a write and read back.
    stream << group.name() << qint32(group.type());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CGroupData &group)
{
    QString name;
    // Starts at 0 so the value is defined even when the read fails; the status check then discards
    // it anyway.
    qint32 type = 0;
    stream >> name >> type;
    if (stream.status() != QDataStream::Ok)
        return stream;
    group.setName(name);
    // Going through setType refreshes the icon; a number outside the enum is stored as read and
    // gets a null icon.
    group.setType(CGroupData::GroupType(type));
    return stream;
}
