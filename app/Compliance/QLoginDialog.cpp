/*
 * Passes the URL field to the policy as its connection string and then logs in with the typed name
 * and password. A failed login keeps the dialog open and shows the invalid-login label, and
 * success() reports the outcome of the last attempt.
 */
#include "QLoginDialog.h"
#include "ui_QLoginDialog.h"

#include "SecurityPolicy.h"

QLoginDialog::QLoginDialog(QString username, QWidget *parent)
    : QDialog(parent)
    , m_username(std::move(username))
    , m_ui(new Ui::QLoginDialog)
{
    m_ui->setupUi(this);
    m_ui->m_invalidLabel->hide();
    // A null name lets anyone log in; an empty but non-null one still locks
    // the field, so the lock never opens to another user.
    if (!m_username.isNull()) {
        m_ui->usernameLineEdit->setText(m_username);
        m_ui->usernameLineEdit->setEnabled(false);
    }
}

QLoginDialog::~QLoginDialog()
{
    delete m_ui;
}

void QLoginDialog::setSecurityPolicy(SecurityPolicy *policy)
{
    // The policy is not owned here. A null policy leaves the URL field unchanged.
    m_policy = policy;
    if (m_policy)
        m_ui->urlLineEdit->setText(m_policy->connectionString());
}

void QLoginDialog::setConnectionString(const QString &connectionString)
{
    m_ui->urlLineEdit->setText(connectionString);
}

QString QLoginDialog::connectionString() const
{
    return m_ui->urlLineEdit->text();
}

bool QLoginDialog::success() const
{
    return m_success;
}

void QLoginDialog::accept()
{
    // Cleared at the start of each attempt, so a failed retry never reports an earlier success.
    m_success = false;
    if (m_policy) {
        // The connection string is set before login() so that the login goes to the URL the user
        // typed.
        m_policy->setConnectionString(m_ui->urlLineEdit->text());
        m_success = m_policy->login(m_ui->usernameLineEdit->text(), m_ui->passwordLineEdit->text());
    }
    if (m_success) {
        QDialog::accept();
        return;
    }
    // The dialog stays open so the user can try again.
    m_ui->m_invalidLabel->show();
}
