/*
 * Answers every prompt without showing anything: ask returns the caller's default button and exec
 * returns Rejected, so each dialog takes its cancel path.
 */
#include "MainWorkspacePrompts.h"

#include <QDialog>

namespace MainWorkspacePrompts {

QMessageBox::StandardButton ask(QWidget *, QMessageBox::Icon, const QString &, const QString &,
                                QMessageBox::StandardButtons, QMessageBox::StandardButton defaultButton)
{
    return defaultButton;
}

void critical(QWidget *parent, const QString &title, const QString &text)
{
    ask(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    ask(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// Rejected makes any caller treat the dialog as dismissed.
int exec(QDialog *)
{
    return QDialog::Rejected;
}

} // namespace MainWorkspacePrompts
