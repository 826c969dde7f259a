/*
 * Replaces the program's prompts with a recorder during a test: every message box, chooser and
 * exec'd dialog becomes a Request and is answered from one queue of Answers in strict order, while
 * progress dialogs take scripts from a queue of their own. A mismatch fails the test through
 * QTest::qFail and returns a cancelling answer so the program goes on. Each instance puts back the
 * previously installed prompts when destroyed, so nested instances must end in reverse order.
 */
#include "ScriptedPrompts.h"

#include <QDialog>
#include <QTest>

namespace TestSupport {

namespace {

const char *kindName(ScriptedPrompts::Kind kind)
{
    switch (kind) {
    case ScriptedPrompts::Kind::Message: return "message box";
    case ScriptedPrompts::Kind::OpenFileName: return "open-file chooser";
    case ScriptedPrompts::Kind::SaveFileName: return "save-file chooser";
    case ScriptedPrompts::Kind::ExistingDirectory: return "folder chooser";
    case ScriptedPrompts::Kind::Exec: return "modal dialog";
    }
    // Reached only for a value outside the enum.
    return "prompt";
}

} // namespace

ScriptedPrompts::ScriptedPrompts()
    : m_previous(UserPrompts::install(this))
{
}

ScriptedPrompts::~ScriptedPrompts()
{
    UserPrompts::install(m_previous);
}

void ScriptedPrompts::answerMessage(QMessageBox::StandardButton button)
{
    Answer answer;
    answer.kind = Kind::Message;
    answer.button = button;
    m_answers.append(answer);
}

void ScriptedPrompts::answerPath(Kind kind, const QString &path)
{
    Answer answer;
    answer.kind = kind;
    answer.path = path;
    m_answers.append(answer);
}

void ScriptedPrompts::answerOpenFileName(const QString &path)
{
    answerPath(Kind::OpenFileName, path);
}

void ScriptedPrompts::answerSaveFileName(const QString &path)
{
    answerPath(Kind::SaveFileName, path);
}

void ScriptedPrompts::answerExistingDirectory(const QString &path)
{
    answerPath(Kind::ExistingDirectory, path);
}

void ScriptedPrompts::answerExec(DialogScript script)
{
    Answer answer;
    answer.kind = Kind::Exec;
    answer.script = std::move(script);
    answer.hasScript = true;
    m_answers.append(answer);
}

void ScriptedPrompts::answerExec(int result)
{
    Answer answer;
    answer.kind = Kind::Exec;
    answer.result = result;
    m_answers.append(answer);
}

QList<ScriptedPrompts::Request> ScriptedPrompts::requestsOf(Kind kind) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.kind == kind)
            found.append(request);
    }
    return found;
}

QStringList ScriptedPrompts::messageTitles() const
{
    QStringList titles;
    for (const Request &request : requestsOf(Kind::Message))
        titles.append(request.title);
    return titles;
}

QStringList ScriptedPrompts::messageTexts() const
{
    QStringList texts;
    for (const Request &request : requestsOf(Kind::Message))
        texts.append(request.text);
    return texts;
}

// Empties the records and both queues; the instance stays installed.
void ScriptedPrompts::clear()
{
    m_requests.clear();
    m_answers.clear();
    m_progressScripts.clear();
    m_progressLabels.clear();
}

void ScriptedPrompts::answerProgress(ProgressScript script)
{
    m_progressScripts.append(std::move(script));
}

void ScriptedPrompts::showProgress(QProgressDialog *dialog)
{
    // The label is taken before the script runs, so a script that changes it does not change the
    // record.
    m_progressLabels.append(dialog->labelText());
    // Without a queued script nothing more happens here.
    if (!m_progressScripts.isEmpty())
        m_progressScripts.takeFirst()(dialog);
}

bool ScriptedPrompts::takeAnswer(Kind kind, const Request &request, Answer *answer)
{
    // Every request is recorded, answered or not, so requests() also shows the unprepared ones.
    m_requests.append(request);
    // The queue is one line for all kinds: a message answer at the front does not serve a chooser,
    // and a mismatch leaves the queue untouched for the next request.
    if (m_answers.isEmpty() || m_answers.first().kind != kind) {
        const QByteArray what = QStringLiteral("Unprepared %1: \"%2\" %3%4")
                                    .arg(QString::fromLatin1(kindName(kind)), request.title, request.text,
                                         request.dialogClass)
                                    .toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return false;
    }
    *answer = m_answers.takeFirst();
    return true;
}

// The parent and the default button play no part; the answer comes from the queue alone.
QMessageBox::StandardButton ScriptedPrompts::message(QWidget *, QMessageBox::Icon icon, const QString &title,
                                                     const QString &text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton, Qt::TextFormat textFormat)
{
    Request request;
    request.kind = Kind::Message;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.textFormat = textFormat;
    request.buttons = buttons;
    return answerMessage(request);
}

QMessageBox::StandardButton ScriptedPrompts::detailedMessage(QWidget *, QMessageBox::Icon icon, const QString &title,
                                                             const QString &text, const QString &detailedText,
                                                             QMessageBox::StandardButtons buttons,
                                                             Qt::TextFormat textFormat)
{
    Request request;
    request.kind = Kind::Message;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.textFormat = textFormat;
    request.detailedText = detailedText;
    request.buttons = buttons;
    return answerMessage(request);
}

QMessageBox::StandardButton ScriptedPrompts::answerMessage(const Request &request)
{
    Answer answer;
    if (!takeAnswer(Kind::Message, request, &answer))
        return QMessageBox::Cancel;
    // The prepared button must be one the box offers, e.g. Yes for a box of Ok and Cancel fails;
    // the answer is used up either way.
    if (!request.buttons.testFlag(answer.button)) {
        const QByteArray what = QStringLiteral("Prepared answer %1 is not a button of \"%2\"")
                                    .arg(int(answer.button)).arg(request.title).toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return QMessageBox::Cancel;
    }
    return answer.button;
}

QString ScriptedPrompts::choosePath(Kind kind, const QString &caption, const QString &dir, const QString &filter)
{
    Request request;
    request.kind = kind;
    request.title = caption;
    request.dir = dir;
    request.filter = filter;
    Answer answer;
    // A failure returns an empty path, as Cancel would; the selected filter is never written.
    return takeAnswer(kind, request, &answer) ? answer.path : QString();
}

QString ScriptedPrompts::openFileName(QWidget *, const QString &caption, const QString &dir,
                                      const QString &filter, QString *)
{
    return choosePath(Kind::OpenFileName, caption, dir, filter);
}

QString ScriptedPrompts::saveFileName(QWidget *, const QString &caption, const QString &dir,
                                      const QString &filter, QString *)
{
    return choosePath(Kind::SaveFileName, caption, dir, filter);
}

QString ScriptedPrompts::existingDirectory(QWidget *, const QString &caption, const QString &dir)
{
    return choosePath(Kind::ExistingDirectory, caption, dir, QString());
}

int ScriptedPrompts::exec(QDialog *dialog)
{
    Request request;
    request.kind = Kind::Exec;
    // A null dialog still records a request, with empty fields, and uses up an Exec answer before
    // returning Rejected.
    if (dialog) {
        request.title = dialog->windowTitle();
        request.dialogClass = QString::fromLatin1(dialog->metaObject()->className());
        request.dialogObjectName = dialog->objectName();
    }
    Answer answer;
    if (!takeAnswer(Kind::Exec, request, &answer) || !dialog)
        return QDialog::Rejected;
    if (!answer.hasScript) {
        // A plain result closes the dialog with it, without the dialog ever being shown.
        dialog->done(answer.result);
        return answer.result;
    }
    // Rejected is preset so a script that closes the dialog without accepting, or leaves it open,
    // yields Rejected.
    dialog->setResult(QDialog::Rejected);
    // Shown without a modal loop, so the script runs right here and can fill fields and press
    // buttons directly.
    dialog->show();
    answer.script(dialog);
    if (dialog->isVisible())
        dialog->reject();
    // The result of whatever closed the dialog: the script's accept or done, or the reject above.
    return dialog->result();
}

} // namespace TestSupport
