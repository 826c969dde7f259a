#include "BackgroundTask.h"

#include "UserPrompts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent>

#include <utility>

BackgroundTask::BackgroundTask(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_pool.setMaxThreadCount(1);
}

BackgroundTask::~BackgroundTask() = default;

BackgroundTask *BackgroundTask::forWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    if (auto *task = window->findChild<BackgroundTask *>(QString(), Qt::FindDirectChildrenOnly))
        return task;
    return new BackgroundTask(window);
}

bool BackgroundTask::isRunning() const
{
    return m_running;
}

bool BackgroundTask::isCancelRequested() const
{
    return m_cancelRequested.load();
}

int BackgroundTask::showAfter() const
{
    return m_showAfter;
}

void BackgroundTask::setShowAfter(int ms)
{
    m_showAfter = qMax(0, ms);
}

QString BackgroundTask::errorMessage() const
{
    return m_errorMessage;
}

void BackgroundTask::setProgress(int current, int maximum)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, current, maximum]() { setProgress(current, maximum); }, Qt::QueuedConnection);
        return;
    }
    // A cancelled run's dialog says "Cancelling..." until the work ends.
    if (!m_dialog || m_cancelRequested.load())
        return;
    m_dialog->setMaximum(maximum);
    m_dialog->setValue(current);
}

void BackgroundTask::cancel(QProgressDialog *dialog)
{
    m_cancelRequested.store(true);
    emit cancelling();
    // The dialog stays up, inert, until the work has actually stopped.
    dialog->setLabelText(tr("Cancelling..."));
    dialog->setMaximum(1);
    dialog->setMinimum(1);
    dialog->setEnabled(false);
    dialog->show();
}

BackgroundTask::Outcome BackgroundTask::run(const QString &label, const Work &work, const EndHandler &whenEnded)
{
    if (m_running)
        return Outcome::Refused;
    m_running = true;
    m_cancelRequested.store(false);
    m_errorMessage.clear();

    QProgressDialog dialog(m_window);
    dialog.setLabelText(label);
    dialog.setMinimum(0);
    dialog.setValue(0);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumSize(333, 100);
    dialog.setSizeGripEnabled(false);
    // The dialog stays until the work ends, even when its progress reached
    // the maximum before the last step.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(m_showAfter);
    dialog.adjustSize();
    m_dialog = &dialog;
    // Direct: a cancel must reach the work at once, not queue behind it.
    connect(&dialog, &QProgressDialog::canceled, this, [this, &dialog]() { cancel(&dialog); },
            Qt::DirectConnection);

    emit runningChanged(true);
    // A rebuild queued by the last edit would run on the GUI thread while
    // the work reads the same document.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QString error;
    QFuture<void> future = QtConcurrent::run(&m_pool, [&work, &error]() { error = work(); });
    // The loop ends when the work does; until then the window repaints
    // and the dialog's Cancel works.
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    UserPrompts::instance()->showProgress(&dialog);
    if (!future.isFinished())
        loop.exec();
    future.waitForFinished();

    dialog.reset();
    dialog.hide();
    m_dialog = nullptr;
    m_running = false;
    emit runningChanged(false);

    Outcome outcome = Outcome::Finished;
    if (m_cancelRequested.load()) {
        outcome = Outcome::Cancelled;
    } else if (!error.isEmpty()) {
        outcome = Outcome::Failed;
        m_errorMessage = error;
    }
    if (whenEnded)
        whenEnded(outcome);

    const auto waiting = std::exchange(m_whenIdle, {});
    for (const auto &entry : waiting)
        entry.second();
    return outcome;
}

void BackgroundTask::runOnGuiThread(const std::function<void()> &step)
{
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(this, [&step]() { step(); }, Qt::BlockingQueuedConnection);
}

void BackgroundTask::whenIdle(const QString &key, const std::function<void()> &action)
{
    if (!m_running) {
        action();
        return;
    }
    for (const auto &entry : std::as_const(m_whenIdle)) {
        if (entry.first == key)
            return;
    }
    m_whenIdle.append({key, action});
}
