#include "BackgroundTask.h"

#include "UserPrompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <utility>

namespace {

// The modal dialog of the window that is up, which is the one that asked for
// the work (nothing else takes input under it), so that the progress dialog
// and its Cancel show above it; else the window.
QWidget *progressParent(QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    for (QWidget *widget = modal; widget; widget = widget->parentWidget()) {
        if (widget == window)
            return modal;
    }
    return window;
}

// Orders what the GUI thread set up for a run (the work object and all it
// reads) before the work runs, visibly to ThreadSanitizer: the pool takes
// the work and deletes it inside Qt, out of its sight. Constant-initialised,
// so no thread writes it before a hand-over.
std::atomic<unsigned> s_handedOver{0};

} // namespace

// The work on the pool's thread.
class BackgroundTask::PoolWork : public QRunnable
{
public:
    PoolWork(BackgroundTask *task, const Work &work)
        : m_task(task)
        , m_work(work)
    {
    }

    void run() override
    {
        s_handedOver.load(std::memory_order_acquire);
        m_task->workEnded(m_work());
    }

private:
    BackgroundTask *m_task;
    const Work &m_work;
};

// A step the work waits for, on the work's stack.
struct BackgroundTask::WaitingStep
{
    const std::function<void()> *step = nullptr;
    // Under m_mutex: the GUI thread took the step, and ran it.
    bool taken = false;
    bool done = false;
};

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
    // A dialog is a window of its own, but its work is its owner's.
    while (QWidget *owner = window->parentWidget())
        window = owner->window();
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
        // By name: Qt copies the numbers, nothing of ours crosses threads.
        QMetaObject::invokeMethod(this, "setProgress", Qt::QueuedConnection, Q_ARG(int, current),
                                  Q_ARG(int, maximum));
        return;
    }
    // A cancelled run's dialog says "Cancelling..." until the work ends.
    if (!m_dialog || m_cancelRequested.load())
        return;
    m_dialog->setMaximum(maximum);
    m_dialog->setValue(current);
}

void BackgroundTask::stopForQuit()
{
    m_cancelRequested.store(true);
    emit cancelling();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quitting = true;
    }
    m_stepsChanged.notify_all();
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quitting = false;
        m_workEnded = false;
        m_workError.clear();
    }

    QProgressDialog dialog(progressParent(m_window));
    // The label names the file: plain text before anything lays it out, or
    // a name with markup in it would load the pictures it names.
    auto *plainLabel = new QLabel(&dialog);
    plainLabel->setTextFormat(Qt::PlainText);
    dialog.setLabel(plainLabel);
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
    auto *poolWork = new PoolWork(this, work);
    s_handedOver.fetch_add(1, std::memory_order_release);
    m_pool.start(poolWork);
    // Set by the loop's first turn. Declared before the loop, which takes
    // the call with it if it never turned.
    bool turned = false;
    // The loop ends when the work does; until then the window repaints
    // and the dialog's Cancel works.
    QEventLoop loop;
    UserPrompts::instance()->showProgress(&dialog);
    if (!hasWorkEnded()) {
        QMetaObject::invokeMethod(&loop, [&turned]() { turned = true; }, Qt::QueuedConnection);
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
        // Only the application's quit ends every loop of the thread before
        // the work ended. A loop entered once the quit was asked returns at
        // once without turning: that work was asked for while quitting (a
        // save on the way out) and runs to its end.
        if (turned && !hasWorkEnded())
            stopForQuit();
    }
    // No loop turns while the application quits, yet the work may wait for
    // a step here: this thread turns events until the work has ended, and
    // never blocks on it.
    while (!hasWorkEnded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QString error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        error = std::exchange(m_workError, QString());
    }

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

void BackgroundTask::workEnded(const QString &error)
{
    // The wake-up is posted under the mutex: once the GUI thread saw the
    // end, the work touches the runner no more.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workError = error;
    m_workEnded = true;
    QMetaObject::invokeMethod(this, "wakeAfterWork", Qt::QueuedConnection);
}

bool BackgroundTask::hasWorkEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workEnded;
}

void BackgroundTask::wakeAfterWork()
{
    // A wake-up left from an earlier run finds this run's work going.
    if (m_loop && hasWorkEnded())
        m_loop->quit();
}

void BackgroundTask::runOnGuiThread(const std::function<void()> &step)
{
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    WaitingStep waiting;
    waiting.step = &step;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_quitting)
        return;
    m_waitingSteps.append(&waiting);
    // By name: nothing of the step passes through Qt's queue.
    QMetaObject::invokeMethod(this, "runWaitingSteps", Qt::QueuedConnection);
    m_stepsChanged.wait(lock, [this, &waiting]() { return waiting.done || (m_quitting && !waiting.taken); });
    if (!waiting.taken)
        m_waitingSteps.removeOne(&waiting);
}

void BackgroundTask::runWaitingSteps()
{
    // One step a call, as each was asked for: the event loop turns between
    // two steps, also when the work asks for the next at once.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_quitting || m_waitingSteps.isEmpty())
        return;
    WaitingStep *waiting = m_waitingSteps.takeFirst();
    waiting->taken = true;
    // The work waits until the step is done; other threads' steps may queue
    // meanwhile.
    lock.unlock();
    (*waiting->step)();
    lock.lock();
    waiting->done = true;
    m_stepsChanged.notify_all();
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
