#pragma once

#include "UserPrompts.h"

#include <QProgressDialog>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace TestSupport {

// The test double of the prompt seam: installs itself for its lifetime,
// records every request and answers from a queue the test prepares. A request
// that meets no prepared answer of its kind fails the running test and
// answers Cancel (an empty path, a rejected dialog), so nothing blocks.
class ScriptedPrompts : public UserPrompts
{
public:
    enum class Kind { Message, OpenFileName, SaveFileName, ExistingDirectory, Exec };

    struct Request
    {
        Kind kind = Kind::Message;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;              // title or caption
        QString text;               // message text
        QString detailedText;       // the unfoldable details of a message
        Qt::TextFormat textFormat = Qt::PlainText; // how the box reads its text
        QMessageBox::StandardButtons buttons;
        QString dir;
        QString filter;
        QString dialogClass;        // class name of an exec'd dialog
        QString dialogObjectName;
    };

    using DialogScript = std::function<void(QDialog *)>;
    using ProgressScript = std::function<void(QProgressDialog *)>;

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    // Queues the answer to the next message box.
    void answerMessage(QMessageBox::StandardButton button);
    // Queues the path the next file or folder chooser returns ("" = Cancel).
    void answerOpenFileName(const QString &path);
    void answerSaveFileName(const QString &path);
    void answerExistingDirectory(const QString &path);
    // Queues a script for the next exec'd dialog: the dialog is shown, the
    // script runs (fill fields, click buttons), exec returns the dialog's
    // result; a dialog still open afterwards is closed as rejected.
    void answerExec(DialogScript script);
    // Queues a plain result for the next exec'd dialog.
    void answerExec(int result);
    // Queues a script for the next progress dialog of long work, run as it
    // is shown (press Cancel, check its text). Progress dialogs ask nothing:
    // one without a script is only recorded, apart from requests().
    void answerProgress(ProgressScript script);
    // Label texts of the progress dialogs shown, in order.
    const QStringList &progressLabels() const { return m_progressLabels; }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsOf(Kind kind) const;
    // Titles and texts of the message boxes shown, in order.
    QStringList messageTitles() const;
    QStringList messageTexts() const;
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat textFormat = Qt::PlainText) override;
    QMessageBox::StandardButton detailedMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                const QString &text, const QString &detailedText,
                                                QMessageBox::StandardButtons buttons,
                                                Qt::TextFormat textFormat = Qt::PlainText) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter, QString *selectedFilter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    int exec(QDialog *dialog) override;
    void showProgress(QProgressDialog *dialog) override;

private:
    struct Answer
    {
        Kind kind = Kind::Message;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString path;
        DialogScript script;
        int result = 0;
        bool hasScript = false;
    };

    // The front answer when it is of the kind asked for; fails the test otherwise.
    bool takeAnswer(Kind kind, const Request &request, Answer *answer);
    QMessageBox::StandardButton answerMessage(const Request &request);
    void answerPath(Kind kind, const QString &path);
    QString choosePath(Kind kind, const QString &caption, const QString &dir, const QString &filter);

    UserPrompts *m_previous = nullptr;
    QList<Request> m_requests;
    QList<Answer> m_answers;
    QList<ProgressScript> m_progressScripts;
    QStringList m_progressLabels;
};

} // namespace TestSupport
