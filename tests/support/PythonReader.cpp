/*
 * Keeps one python3 process running read_back.py and talks to it a line at a time: a compact JSON
 * request on its input, one JSON object back on its output. The process sits in a function-local
 * pointer made on the first request and is ended by an application post routine, or at exit when
 * no application ran.
 */
#include "PythonReader.h"

#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>

#include <memory>

namespace TestSupport {

namespace {

// One reading of the largest workbooks takes seconds; a reader that has not
// answered in this time is stuck.
constexpr int ANSWER_MS = 120000;

class Reader
{
public:
    ~Reader() { stop(); }

    bool ask(const QByteArray &request, QJsonValue *result, QString *error)
    {
        // Starts the reader on the first request and again after one ended, whether it died or was
        // stopped after a failed request.
        if (m_python.state() == QProcess::NotRunning && !start(error))
            return false;
        // Drops what the reader wrote to its error output earlier, so a failure message carries
        // only this request's words.
        m_python.readAllStandardError();
        // Compact JSON holds no line breaks, so the newline marks the end of exactly one request.
        m_python.write(request + '\n');
        const QDeadlineTimer deadline(ANSWER_MS);
        while (!m_python.canReadLine()) {
            // One deadline covers every wait, so an answer that arrives in pieces gets 120 s in
            // all, not 120 s per piece.
            if (!m_python.waitForReadyRead(int(deadline.remainingTime()))) {
                // Whether it ended and what it said are taken before stop, which may kill the
                // process and change both.
                const bool ended = m_python.state() == QProcess::NotRunning;
                const QString said = QString::fromUtf8(m_python.readAllStandardError());
                stop();
                *error = !ended ? QStringLiteral("the Python reader gave no answer in %1 s").arg(ANSWER_MS / 1000)
                         : m_python.exitStatus() == QProcess::CrashExit
                             ? QStringLiteral("the Python reader crashed: ") + said
                             : QStringLiteral("the Python reader ended with code %1: ").arg(m_python.exitCode()) + said;
                return false;
            }
        }
        QJsonParseError parse;
        const QJsonDocument answer = QJsonDocument::fromJson(m_python.readLine(), &parse);
        if (!answer.isObject()) {
            *error = QStringLiteral("the Python reader's answer: ") + parse.errorString();
            return false;
        }
        // An answer carrying "error" fails even if it also holds a result; one with neither gives
        // an undefined result.
        if (answer.object().contains(QStringLiteral("error"))) {
            *error = answer.object().value(QStringLiteral("error")).toString();
            return false;
        }
        *result = answer.object().value(QStringLiteral("result"));
        return true;
    }

    // Closing its input ends the reader's loop; it is waited for, so no
    // process is left behind.
    void stop()
    {
        if (m_python.state() == QProcess::NotRunning)
            return;
        m_python.closeWriteChannel();
        // A reader that has not ended within ten seconds of losing its input is killed, then
        // waited for.
        if (!m_python.waitForFinished(10000)) {
            m_python.kill();
            m_python.waitForFinished();
        }
    }

private:
    bool start(QString *error)
    {
        m_python.start(QStringLiteral("/usr/bin/python3"),
                       {BuildPaths::sourcePath(QStringLiteral("tests/support/read_back.py"))});
        if (!m_python.waitForStarted()) {
            *error = QStringLiteral("the Python reader did not start: ") + m_python.errorString();
            return false;
        }
        return true;
    }

    QProcess m_python;
};

std::unique_ptr<Reader> &reader()
{
    // Destroyed at exit when no application ran.
    static std::unique_ptr<Reader> theReader;
    return theReader;
}

void endReader()
{
    reader().reset();
}

} // namespace

bool askPythonReader(const QJsonObject &request, QJsonValue *result, QString *error)
{
    if (!reader()) {
        reader() = std::make_unique<Reader>();
        // Ended while the application still runs its event machinery.
        if (QCoreApplication::instance())
            qAddPostRoutine(endReader);
    }
    return reader()->ask(QJsonDocument(request).toJson(QJsonDocument::Compact), result, error);
}

} // namespace TestSupport
