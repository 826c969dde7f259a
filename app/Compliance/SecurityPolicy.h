#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QFile;
class QWidget;

// The compliance interface: login state, identity, numbered permissions,
// the audit and secure-file requirements, and every dialog, read and write of
// test files. Another back end can be supplied, e.g. as a Qt plug-in that
// answers the interface identifier below.
class SecurityPolicy
{
public:
    virtual ~SecurityPolicy() = default;

    virtual bool loginRequired() = 0;
    virtual bool auditTrailRequired() = 0;
    virtual void setConnectionString(const QString &connectionString) = 0;
    virtual QString connectionString() const = 0;
    virtual bool testConnection(const QString &connectionString) = 0;
    virtual bool login(const QString &username, const QString &password) = 0;
    virtual bool logout() = 0;
    virtual QString role() const = 0;
    virtual QString username() const = 0;
    virtual bool hasPermission(int permission) const = 0;
    virtual QString firstname() const = 0;
    virtual QString lastname() const = 0;
    virtual QString middlename() const = 0;
    virtual QString computerName() const = 0;
    virtual int lockScreenTimeoutMinutes() const = 0;
    virtual bool exists(const QUrl &url) = 0;
    virtual bool postAuditMessage(const QString &description, const QString &source,
                                  const QString &beforeValue, const QString &afterValue) = 0;
    virtual QUrl getSaveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                                const QString &filter) = 0;
    virtual QUrl getOpenFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                                const QString &filter) = 0;
    virtual QUrl defaultSaveOpenUrl() const = 0;
    virtual bool saveFile(const QUrl &url, const QByteArray &content) = 0;
    // The system's reason why the last saveFile() failed, shown to the user;
    // empty when it succeeded or the back end does not tell.
    virtual QString saveFileError() const { return QString(); }
    virtual bool copyFile(const QUrl &url, QFile *source) = 0;
    virtual QByteArray openFile(const QUrl &url) = 0;
    // Why the last openFile() on the calling thread refused its file (not a
    // regular file, more than it may read, a failed read), shown to the
    // user; empty when it read the file, when the file is missing or cannot
    // be opened (the readers say so themselves), or the back end does not
    // tell.
    virtual QString openFileError() const { return QString(); }
    // The caller owns the returned file and deletes it.
    virtual QFile *openAsLocalFile(const QUrl &url) = 0;
    virtual bool signFile(const QString &username, const QString &password, const QString &testName,
                          const QString &reason) = 0;
};

#define SecurityPolicy_iid "com.halvardlabs.interfaces.SecurityPolicy"
Q_DECLARE_INTERFACE(SecurityPolicy, SecurityPolicy_iid)
