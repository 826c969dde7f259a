#pragma once

#include "CAuditMessage.h"

#include <QList>
#include <QObject>

class IAuditable;

// A test's ordered audit records, oldest first: one per audited edit in
// effect and one per signature. A Qt child of its test.
class QAuditTrail : public QObject
{
    Q_OBJECT

public:
    explicit QAuditTrail(QObject *parent = nullptr);
    ~QAuditTrail() override;

    // Builds a record from the auditable, stamped with the trail's names and
    // the current time, and remembers which auditable built it.
    void logMessage(IAuditable *auditable);
    // Appends a ready record unchanged (signatures, records read from files).
    void logMessage(const CAuditMessage &message);
    void removeLastMessage();
    // Removes the newest record that the auditable built, never a signature
    // or a ready record; true when one was removed.
    bool removeLastMessageFrom(const IAuditable *auditable);

    QList<CAuditMessage> messages() const;

    QString username() const;
    void setUsername(const QString &username);
    QString hostname() const;
    void setHostname(const QString &hostname);

    QString lastModifiedBy() const;
    QDateTime lastModifiedOn() const;

    bool enabled() const;
    void setEnabled(bool enabled);

    // A local date-time turned into one with a fixed offset from UTC equal
    // to the local offset in force, so a record keeps its wall-clock time
    // and its zone.
    static QDateTime withLocalOffset(const QDateTime &local);

signals:
    void auditTrailChanged();

private:
    bool m_enabled = false;
    QList<CAuditMessage> m_messages;
    QString m_username;
    QString m_hostname;
    // Parallel to m_messages: the auditable that built each record, null for
    // ready records. Never written to a file.
    QList<const IAuditable *> m_origins;
};
