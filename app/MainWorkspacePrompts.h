#pragma once

#include <QMessageBox>

class QDialog;
class QWidget;

// The main window's boxes and modal dialogs, all through the program's one
// prompt seam so that tests answer them and nothing blocks.
namespace MainWorkspacePrompts {
QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
void critical(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
int exec(QDialog *dialog);
} // namespace MainWorkspacePrompts
