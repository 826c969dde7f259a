/*
 * Keeps a test's audit records in order, together with a parallel list naming the auditable that
 * built each one, or null for ready records. Records built from an auditable take the trail's user
 * and host names at the moment of logging, so setUsername() and setHostname() must be called
 * before the edits they should be stamped with. removeLastMessageFrom() uses the origin list to
 * take back one command's record without disturbing anyone else's. Every change to the list emits
 * auditTrailChanged().
 */
#include "QAuditTrail.h"

#include "IAuditable.h"

QAuditTrail::QAuditTrail(QObject *parent)
    : QObject(parent)
{
}

QAuditTrail::~QAuditTrail() = default;

QDateTime QAuditTrail::withLocalOffset(const QDateTime &local)
{
    // Same wall-clock time with a fixed offset: 14:00 local at UTC+2 becomes 14:00 at +7200
    // seconds, which later zone or daylight changes cannot move.
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

void QAuditTrail::logMessage(IAuditable *auditable)
{
    // A null auditable is ignored: nothing is recorded and no signal is emitted.
    if (!auditable)
        return;
    CAuditMessage message;
    message.setUserId(m_username);
    message.setHostName(m_hostname);
    message.setTime(withLocalOffset(QDateTime::currentDateTime()));
    message.setEntity(auditable->entity());
    message.setDescription(auditable->description());
    message.setBefore(auditable->beforeValue());
    message.setAfter(auditable->afterValue());

    // A live command has at most one record in effect, so an older record
    // under the same address belongs to a command that died and whose
    // address was reused: forget where it came from.
    for (const IAuditable *&origin : m_origins) {
        if (origin == auditable)
            origin = nullptr;
    }
    // Both lists grow together, so index i in each refers to the same record.
    m_messages.append(message);
    m_origins.append(auditable);
    emit auditTrailChanged();
}

void QAuditTrail::logMessage(const CAuditMessage &message)
{
    m_messages.append(message);
    // A null origin means no removeLastMessageFrom() call can ever match this record.
    m_origins.append(nullptr);
    emit auditTrailChanged();
}

void QAuditTrail::removeLastMessage()
{
    if (m_messages.isEmpty())
        return;
    // Drops whatever record is newest, a signature included, and shrinks both lists in step.
    m_messages.removeLast();
    m_origins.removeLast();
    emit auditTrailChanged();
}

bool QAuditTrail::removeLastMessageFrom(const IAuditable *auditable)
{
    if (!auditable)
        return false;
    // Scans from newest to oldest, so with origins [A, null, A] the record at index 2 is removed
    // and the one at index 0 is kept.
    for (qsizetype i = m_origins.size() - 1; i >= 0; --i) {
        if (m_origins.at(i) == auditable && !m_messages.at(i).hasSignature()) {
            m_messages.removeAt(i);
            m_origins.removeAt(i);
            emit auditTrailChanged();
            return true;
        }
    }
    return false;
}

QList<CAuditMessage> QAuditTrail::messages() const
{
    return m_messages;
}

QString QAuditTrail::username() const
{
    return m_username;
}

void QAuditTrail::setUsername(const QString &username)
{
    m_username = username;
}

QString QAuditTrail::hostname() const
{
    return m_hostname;
}

void QAuditTrail::setHostname(const QString &hostname)
{
    m_hostname = hostname;
}

QString QAuditTrail::lastModifiedBy() const
{
    // With no records yet, the trail's current user stands in.
    return m_messages.isEmpty() ? m_username : m_messages.constLast().userId();
}

QDateTime QAuditTrail::lastModifiedOn() const
{
    // With no records yet, the current time stands in.
    return m_messages.isEmpty() ? withLocalOffset(QDateTime::currentDateTime()) : m_messages.constLast().time();
}

bool QAuditTrail::enabled() const
{
    return m_enabled;
}

void QAuditTrail::setEnabled(bool enabled)
{
    m_enabled = enabled;
}
