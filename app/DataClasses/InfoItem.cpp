/*
 * A key with an ordered list of text values and a display type. The two-argument constructor
 * starts with one value and the SingleValue type; values are appended at the end and popped from
 * the front, so popValue returns them in the order they were added.
 */
#include "InfoItem.h"

InfoItem::InfoItem() = default;

InfoItem::InfoItem(const QString &key, const QString &value)
    : m_key(key)
    , m_values{value}
{
}

InfoItem::InfoItem(const QString &key, const QList<QString> &values, const InfoType &type)
    : m_key(key)
    , m_values(values)
    , m_type(type)
{
}

void InfoItem::setKey(const QString &key)
{
    m_key = key;
}

void InfoItem::setInfoType(const InfoType &type)
{
    m_type = type;
}

void InfoItem::appendValue(const QString &value)
{
    m_values.append(value);
}

void InfoItem::appendValues(const QList<QString> &values)
{
    m_values.append(values);
}

QString InfoItem::popValue()
{
    if (m_values.isEmpty())
        return QString();
    return m_values.takeFirst();
}

bool InfoItem::isEmpty() const
{
    return m_values.isEmpty();
}

QString InfoItem::key() const
{
    return m_key;
}

QList<QString> InfoItem::values() const
{
    return m_values;
}

InfoItem::InfoType InfoItem::type() const
{
    return m_type;
}

QString InfoItem::value() const
{
    return m_values.isEmpty() ? QString() : m_values.constFirst();
}
