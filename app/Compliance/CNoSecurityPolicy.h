#pragma once

#include "SecurityPolicy.h"

#include <QObject>

// The policy the program runs with: no login, no audit requirement, every
// permission granted, plain local files, signing refused. Its only state is
// the reason of the last failed save, written and read by the GUI thread that
// saves, so importers may call its readers from pool threads meanwhile; the
// reason of a refused read is kept per thread, for the importer that asked.
class CNoSecurityPolicy : public QObject, public SecurityPolicy
{
    Q_OBJECT
    Q_INTERFACES(SecurityPolicy)

public:
    explicit CNoSecurityPolicy(QObject *parent = nullptr);
    ~CNoSecurityPolicy() override;

    bool loginRequired() override;
    bool auditTrailRequired() override;
    void setConnectionString(const QString &connectionString) override;
    QString connectionString() const override;
    bool testConnection(const QString &connectionString) override;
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
    bool postAuditMessage(const QString &description, const QString &source, const QString &beforeValue,
                          const QString &afterValue) override;
    QUrl getSaveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                        const QString &filter) override;
    QUrl getOpenFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                        const QString &filter) override;
    QUrl defaultSaveOpenUrl() const override;
    bool saveFile(const QUrl &url, const QByteArray &content) override;
    QString saveFileError() const override;
    bool copyFile(const QUrl &url, QFile *source) override;
    // Reads a regular file only, and at most the import bound
    // (ResultsFactory::MAX_INPUT_FILE_SIZE): anything else is refused.
    QByteArray openFile(const QUrl &url) override;
    QString openFileError() const override;
    QFile *openAsLocalFile(const QUrl &url) override;
    bool signFile(const QString &username, const QString &password, const QString &testName,
                  const QString &reason) override;

private:
    QString m_saveFileError;
};
