#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QProgressDialog;
class QWidget;

// The one door through which the program asks the user something: message
// boxes, file choosers and modal dialog loops. The default instance calls Qt;
// tests install a scripted one, so no test ever blocks on a modal loop.
class UserPrompts
{
public:
    virtual ~UserPrompts();

    // The process-wide instance: the installed one, else the default.
    static UserPrompts *instance();
    // Makes prompts the process-wide instance (not owned) and returns the
    // previous one; null restores the default.
    static UserPrompts *install(UserPrompts *prompts);

    // Texts are plain text unless the caller says otherwise: a text that
    // quotes a file name or a cell must never restyle the box or load a
    // picture. Only a text the program formats itself may be rich text.
    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon,
                                                const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                                Qt::TextFormat textFormat = Qt::PlainText);

    // A box with a longer explanation the user can unfold: the file and the
    // system's reason behind a failure.
    virtual QMessageBox::StandardButton detailedMessage(QWidget *parent, QMessageBox::Icon icon,
                                                        const QString &title, const QString &text,
                                                        const QString &detailedText,
                                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                        Qt::TextFormat textFormat = Qt::PlainText);

    // Empty when the user cancels. The save chooser never asks about an
    // existing file itself (its question would show the name as markup):
    // the caller asks confirmOverwrite() about the name it will write.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter = nullptr);
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter = nullptr);
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);

    // Runs the dialog's modal loop and returns its result code.
    virtual int exec(QDialog *dialog);

    // Shows the progress dialog of work that runs while the caller's event
    // loop turns (no modal loop of its own). The default makes its label
    // plain text and leaves the dialog to appear after its minimum duration.
    virtual void showProgress(QProgressDialog *dialog);

    // True when path does not exist yet or the user agrees to replace it;
    // asked as the chooser asked it, in plain text, titled caption.
    bool confirmOverwrite(QWidget *parent, const QString &caption, const QString &path);

    // Shorthands for the usual boxes.
    void information(QWidget *parent, const QString &title, const QString &text);
    void warning(QWidget *parent, const QString &title, const QString &text);
    void critical(QWidget *parent, const QString &title, const QString &text);
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};
