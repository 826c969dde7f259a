/*
 * Implements the user-prompt seam. instance() returns whichever UserPrompts was last installed, or
 * a function-local default whose virtual methods open real Qt message boxes and file choosers. A
 * file-scope PromptsFileChooser is handed to FileChooser::install during static initialisation.
 * Each FileChooser request then asks UserPrompts::instance() at call time, so it follows any later
 * install(). The shorthands all funnel into message(), and confirmOverwrite() is built on
 * message() too, so a scripted subclass that overrides message() also answers overwrite questions.
 */
#include "UserPrompts.h"

#include "FileChooser.h"

#include <QDialog>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QProgressDialog>

namespace {

// Not owned; null selects the default from defaultPrompts().
UserPrompts *s_installed = nullptr;

// The security policy's choosers ask through the seam: whichever prompts are
// installed (the user's dialogs, a test's script) answer them.
class PromptsFileChooser : public FileChooser
{
public:
    // Converts the directory URL to a path for the prompt and the chosen path back to a file URL,
    // so a cancel (empty path) gives an empty QUrl.
    QUrl openFileUrl(QWidget *parent, const QString &caption, const QUrl &dir, const QString &filter) override
    {
        return toUrl(UserPrompts::instance()->openFileName(parent, caption, toPath(dir), filter));
    }
    // The overwrite question is asked here because saveFileName() turns off the chooser's own. An
    // empty path and a No answer both yield an empty QUrl.
    QUrl saveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir, const QString &filter) override
    {
        UserPrompts *prompts = UserPrompts::instance();
        const QString path = prompts->saveFileName(parent, caption, toPath(dir), filter);
        if (path.isEmpty() || !prompts->confirmOverwrite(parent, caption, path))
            return QUrl();
        return toUrl(path);
    }

private:
    // A non-local URL is passed on in its string form; toLocalFile() would give it an empty path.
    static QString toPath(const QUrl &dir) { return dir.isLocalFile() ? dir.toLocalFile() : dir.toString(); }
    // An empty path is mapped to an empty QUrl explicitly, so a cancel stays a cancel.
    static QUrl toUrl(const QString &path) { return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path); }
};

// Installed when the program (or a test) links the seam, before main().
PromptsFileChooser s_fileChooser;
// The comma expression runs install() during static initialisation of this translation unit; the
// bool only gives that call a place to run.
[[maybe_unused]] const bool s_fileChooserInstalled = (FileChooser::install(&s_fileChooser), true);

// Built on first use, so instance() never returns null, even before anything is installed.
UserPrompts &defaultPrompts()
{
    static UserPrompts prompts;
    return prompts;
}

} // namespace

UserPrompts::~UserPrompts() = default;

UserPrompts *UserPrompts::instance()
{
    return s_installed ? s_installed : &defaultPrompts();
}

UserPrompts *UserPrompts::install(UserPrompts *prompts)
{
    // Returning the previous instance lets a caller restore it afterwards: install(mine), then
    // install(previous).
    UserPrompts *previous = s_installed;
    s_installed = prompts;
    return previous;
}

QMessageBox::StandardButton UserPrompts::message(QWidget *parent, QMessageBox::Icon icon,
                                                 const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton,
                                                 Qt::TextFormat textFormat)
{
    // The box starts with empty text and gets its text only after setTextFormat, so the text is
    // never shown under Qt's automatic format detection.
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(textFormat);
    box.setText(text);
    box.setDefaultButton(defaultButton);
    // A result of -1 is reported as Cancel. Otherwise the clicked button pointer is mapped back to
    // its standard button.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton UserPrompts::detailedMessage(QWidget *parent, QMessageBox::Icon icon,
                                                         const QString &title, const QString &text,
                                                         const QString &detailedText,
                                                         QMessageBox::StandardButtons buttons,
                                                         Qt::TextFormat textFormat)
{
    // Same steps as message(), but with no default button; the detailed text sits behind the box's
    // details toggle.
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(textFormat);
    box.setText(text);
    box.setDetailedText(detailedText);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QString UserPrompts::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                  const QString &filter, QString *selectedFilter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QString UserPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                  const QString &filter, QString *selectedFilter)
{
    // So a path returned here may name a file that already exists.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

// Neither shows nor execs the dialog; it only fixes the format of the first QLabel child, and a
// null dialog is ignored.
void UserPrompts::showProgress(QProgressDialog *dialog)
{
    // The label names the file being read: text, never markup.
    if (QLabel *label = dialog ? dialog->findChild<QLabel *>() : nullptr)
        label->setTextFormat(Qt::PlainText);
}

QString UserPrompts::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int UserPrompts::exec(QDialog *dialog)
{
    // A null dialog counts as rejected instead of running a loop.
    return dialog ? dialog->exec() : QDialog::Rejected;
}

bool UserPrompts::confirmOverwrite(QWidget *parent, const QString &caption, const QString &path)
{
    // A dangling symlink makes exists() false but isSymLink() true, so the user is still asked
    // about it.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    // The chooser's own question, word for word.
    const QString text =
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
    // No is the default. Any answer but Yes, including a closed box that message() maps to Cancel,
    // means the file must not be written.
    return message(parent, QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No)
        == QMessageBox::Yes;
}

// Each of these shorthands offers only Ok in plain text and discards the answer.
void UserPrompts::information(QWidget *parent, const QString &title, const QString &text)
{
    message(parent, QMessageBox::Information, title, text);
}

void UserPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    message(parent, QMessageBox::Warning, title, text);
}

void UserPrompts::critical(QWidget *parent, const QString &title, const QString &text)
{
    message(parent, QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton UserPrompts::question(QWidget *parent, const QString &title, const QString &text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    // Unlike the other shorthands, this one returns the clicked button.
    return message(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}
