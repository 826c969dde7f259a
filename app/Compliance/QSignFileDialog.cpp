/*
 * Signs a test in a fixed order. First it saves any pending changes, then the policy checks the
 * password and signs. The undo history is then cleared, a signature record is appended and the
 * test is saved again. The signer's display name is built once at construction from the policy and
 * is used both in the label and in the record description. A failed first save rejects the dialog
 * without signing, while a failed password check leaves it open for another try.
 */
#include "QSignFileDialog.h"
#include "ui_QSignFileDialog.h"

#include "CAuditMessage.h"
#include "CTest.h"
#include "QAuditTrail.h"
#include "SecurityPolicy.h"
#include "UserPrompts.h"

#include <QMessageBox>
#include <QUndoStack>

QSignFileDialog::QSignFileDialog(QSharedPointer<CTest> test, QWidget *parent)
    : QDialog(parent)
    , m_test(std::move(test))
    , m_ui(new Ui::QSignFileDialog)
{
    m_ui->setupUi(this);
    m_ui->m_invalidPassLabel->hide();
    if (m_test && m_test->securityPolicy()) {
        const QSharedPointer<SecurityPolicy> policy = m_test->securityPolicy();
        const QString first = policy->firstname();
        const QString middle = policy->middlename();
        const QString last = policy->lastname();
        // Empty parts keep their blanks: first name "A", no middle name and last name "B" give "A
        // B", with two blanks.
        m_displayName = first + QLatin1Char(' ') + middle + QLatin1Char(' ') + last;
    }
    // Without a test or policy the label is empty.
    m_ui->m_yourNameLabel->setText(m_displayName);
}

QSignFileDialog::~QSignFileDialog()
{
    delete m_ui;
}

void QSignFileDialog::accept()
{
    if (!m_test || !m_test->securityPolicy()) {
        QDialog::reject();
        return;
    }
    // The buttons are disabled so that no second click can start another save or signing. Only a
    // failed signing enables them again.
    m_ui->buttonBox->setEnabled(false);

    const QSharedPointer<SecurityPolicy> policy = m_test->securityPolicy();
    // The user and computer names are read up front and go into the signature record.
    const QString username = policy->username();
    const QString computerName = policy->computerName();

    // If the pending changes cannot be saved, the dialog is rejected and nothing is signed.
    if (m_test->hasUnsavedChanges() && !m_test->save()) {
        QDialog::reject();
        return;
    }

    const QString password = m_ui->m_reEnterPasswordLineEdit->text();
    const QString reason = m_ui->m_reasonForSigningComboBox->currentText();
    // On a refused signing, such as a wrong password, the buttons come back and the error label is
    // shown.
    if (!policy->signFile(username, password, m_test->name(), reason)) {
        m_ui->buttonBox->setEnabled(true);
        m_ui->m_invalidPassLabel->show();
        return;
    }

    // Once the signature exists, no edit made before it can be undone.
    m_test->undoStack()->clear();

    CAuditMessage record;
    record.setTime(QAuditTrail::withLocalOffset(QDateTime::currentDateTime()));
    record.setUserId(username);
    record.setHostName(computerName);
    record.setDescription(reason + QStringLiteral(" by ") + m_displayName);
    // A signature changes no value, so both sides are fixed placeholders.
    record.setBefore(QStringLiteral("---"));
    record.setAfter(QStringLiteral("---"));
    // The flag makes the table show the record as signed and keeps removeLastMessageFrom() from
    // ever removing it.
    record.setHasSignature(true);
    m_test->logMessage(record);

    // The signature is in the trail but not in the file: keep the test
    // modified so that closing it asks to save.
    if (!m_test->save()) {
        UserPrompts::instance()->message(this, QMessageBox::Warning, tr("Problem Saving File"),
                                         tr("There was a problem saving the file. Please select a new file name, "
                                            "or close the open file and try again."),
                                         QMessageBox::Ok, QMessageBox::Ok);
        // resetClean() marks the now-empty stack as not clean, which keeps the test counted as
        // modified.
        m_test->undoStack()->resetClean();
    }
    // The dialog is accepted even when the second save fails, since the policy has already signed.
    QDialog::accept();
}
