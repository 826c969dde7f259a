#pragma once

#include <QDialog>
#include <QString>

class SecurityPolicy;

namespace Ui {
class QLoginDialog;
}

// Asks for user name, password and the back end's URL and logs in through
// the security policy. Given a user name (the workspace lock), the name is
// shown and cannot be changed, so only that user can unlock. The policy is
// not owned.
class QLoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QLoginDialog(QString username = QString(), QWidget *parent = nullptr);
    ~QLoginDialog() override;

    // Call before showing: fills the URL field from the policy.
    void setSecurityPolicy(SecurityPolicy *policy);
    void setConnectionString(const QString &connectionString);
    QString connectionString() const;
    // The result of the last login attempt; false before any.
    bool success() const;

public slots:
    void accept() override;

private:
    QString m_username;
    bool m_success = false;
    Ui::QLoginDialog *m_ui;
    SecurityPolicy *m_policy = nullptr;
};
