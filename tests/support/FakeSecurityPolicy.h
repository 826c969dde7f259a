#pragma once

#include "CNoSecurityPolicy.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

namespace TestSupport {

// The one scriptable policy of the tests. Files live in memory: openFile
// answers the bytes stored for a URL (empty for any other), saveFile and
// copyFile store them unless told to fail. The file choosers answer scripted
// URLs and record how they were asked. Login, permissions, identity, the
// audit and signing requirements and the lock timeout are switches, so GUI
// tests can deny or script them; logins, logouts and signatures are counted.
// Without any switch set it answers as the no-security policy does.
class FakeSecurityPolicy : public CNoSecurityPolicy
{
public:
    enum class Chooser { Open, Save };

    struct DialogRequest
    {
        QString caption;
        QUrl directory;
        QString filter;
        Chooser chooser = Chooser::Save;
    };

    struct LoginAttempt
    {
        QString username;
        QString password;
    };

    struct SignRequest
    {
        QString username;
        QString password;
        QString testName;
        QString reason;
    };

    FakeSecurityPolicy();
    ~FakeSecurityPolicy() override;

    // While on, files are read from the disk as the no-security policy
    // reads them (exists, openFile and its refusals), not from memory.
    void setReadsDisk(bool readsDisk);

    void setFile(const QUrl &url, const QByteArray &bytes);
    QByteArray file(const QUrl &url) const;
    bool hasFile(const QUrl &url) const;

    // What the save and open choosers answer: queued answers first, one a
    // call, then the standing answer; an empty URL means the user cancelled.
    void setSaveFileAnswer(const QUrl &url);
    void queueSaveFileAnswer(const QUrl &url);
    void setOpenFileAnswer(const QUrl &url);
    void queueOpenFileAnswer(const QUrl &url);
    // Every chooser shown, open and save, in order.
    QList<DialogRequest> dialogRequests() const;
    void setDefaultSaveOpenUrl(const QUrl &url);

    void setSaveFails(bool fails);
    int saveCalls() const;

    // Permissions are granted unless denied here, code by code.
    void setPermission(int permission, bool granted);
    void setAllPermissions(bool granted);

    void setLoginRequired(bool required);
    void setAuditTrailRequired(bool required);
    void setLoginResult(bool accepted);
    void setLogoutResult(bool accepted);
    int loginCalls() const;
    int logoutCalls() const;
    QList<LoginAttempt> loginAttempts() const;

    void setSignFileResult(bool signedOk);
    int signFileCalls() const;
    QList<SignRequest> signRequests() const;

    // Identity; an empty user name falls back to the no-security answer.
    void setUsername(const QString &username);
    void setNames(const QString &firstname, const QString &middlename, const QString &lastname);
    void setRole(const QString &role);
    void setComputerName(const QString &computerName);
    void setLockScreenTimeoutMinutes(int minutes);

    bool loginRequired() override;
    bool auditTrailRequired() override;
    bool login(const QString &username, const QString &password) override;
    bool logout() override;
    QString role() const override;
    QString username() const override;
    bool hasPermission(int permission) const override;
    QString firstname() const override;
    QString lastname() const override;
    QString middlename() const override;
    QString computerName() const override;
    int lockScreenTimeoutMinutes() const override;
    bool exists(const QUrl &url) override;
    QUrl getSaveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                        const QString &filter) override;
    QUrl getOpenFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                        const QString &filter) override;
    QUrl defaultSaveOpenUrl() const override;
    bool saveFile(const QUrl &url, const QByteArray &content) override;
    bool copyFile(const QUrl &url, QFile *source) override;
    QByteArray openFile(const QUrl &url) override;
    // Files in memory are never refused.
    QString openFileError() const override;
    bool signFile(const QString &username, const QString &password, const QString &testName,
                  const QString &reason) override;

private:
    QHash<QUrl, QByteArray> m_files;
    bool m_readsDisk = false;
    QUrl m_saveFileAnswer;
    QList<QUrl> m_queuedSaveAnswers;
    QUrl m_openFileAnswer;
    QList<QUrl> m_queuedOpenAnswers;
    QList<DialogRequest> m_dialogRequests;
    QUrl m_defaultSaveOpenUrl;
    bool m_hasDefaultSaveOpenUrl = false;
    bool m_saveFails = false;
    int m_saveCalls = 0;

    QHash<int, bool> m_permissions;
    bool m_allPermissions = true;

    bool m_loginRequired = false;
    bool m_auditTrailRequired = false;
    bool m_loginResult = false;
    bool m_logoutResult = false;
    QList<LoginAttempt> m_loginAttempts;
    int m_logoutCalls = 0;

    bool m_signFileResult = false;
    QList<SignRequest> m_signRequests;

    QString m_username;
    QString m_firstname;
    QString m_middlename;
    QString m_lastname;
    QString m_role;
    QString m_computerName;
    int m_lockScreenTimeoutMinutes = 0;
};

} // namespace TestSupport
