/*
 * A plain value class for one audit record: a signature flag, the host, the user id, the time, the
 * audited entity, a description, and before and after values. The before and after values are held
 * as QVariant so any value type fits. Getters return copies and setters replace fields without
 * checks. A default-constructed message has no signature, empty strings, an invalid time and null
 * variants.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// One audit record: an audited edit or an electronic signature, with who
// made it, where and when (the time keeps its offset from UTC).
class CAuditMessage
{
public:
    bool hasSignature() const { return m_hasSignature; }
    void setHasSignature(bool hasSignature) { m_hasSignature = hasSignature; }

    QString hostName() const { return m_hostName; }
    void setHostName(const QString &hostName) { m_hostName = hostName; }

    QString userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }

    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time) { m_time = time; }

    QString entity() const { return m_entity; }
    void setEntity(const QString &entity) { m_entity = entity; }

    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }

    QVariant before() const { return m_before; }
    void setBefore(const QVariant &before) { m_before = before; }

    QVariant after() const { return m_after; }
    void setAfter(const QVariant &after) { m_after = after; }

private:
    bool m_hasSignature = false;
    QString m_hostName;
    QString m_userId;
    QDateTime m_time;
    QString m_entity;
    QString m_description;
    QVariant m_before;
    QVariant m_after;
};
