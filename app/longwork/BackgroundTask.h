#pragma once

#include "LongWork.h"
#include "LongWorkRunner.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QEventLoop;
class QProgressDialog;
class QWidget;

// Runs one piece of long work (an import, an analysis, an export) on the
// thread pool behind a window-modal progress dialog with Cancel, while the
// GUI thread's event loop keeps turning: the window repaints and Cancel
// works, but nothing blocks or sleeps. The dialog is shown through the
// dialog seam (UserPrompts::showProgress), so tests drive it.
//
// One per window, owned by it: a second run while one is going is refused,
// and actions that must not happen under running work (a lock hiding the
// window) wait for its end. The dialog shows once the work has run for
// showAfter() (SHOW_AFTER_MS) at the latest, sooner when its progress
// promises long work; shorter work ends without it.
//
// When the application is told to quit while work runs (every event loop of
// the GUI thread ends then), the work is cancelled: it gets no more steps on
// the GUI thread and ends as a Cancel ends it, while the GUI thread turns
// events until it has ended, so the program then ends normally.
class BackgroundTask : public QObject, public LongWorkRunner
{
    Q_OBJECT

public:
    enum class Outcome {
        Finished,
        // The work returned an error message (errorMessage()).
        Failed,
        // The user pressed Cancel before the work ended: its result is not
        // wanted, whatever the work made of the request.
        Cancelled,
        // Another run was going: nothing ran.
        Refused
    };
    Q_ENUM(Outcome)

    // Runs on a pool thread; returns an error message, empty on success.
    // Long work polls isCancelRequested() or listens to cancelling().
    using Work = std::function<QString()>;
    // Runs on the GUI thread once the dialog closed and the window is no
    // longer busy, before any action that waited for the end.
    using EndHandler = std::function<void(Outcome)>;

    static constexpr int SHOW_AFTER_MS = 250;

    // window parents the progress dialog (or its modal dialog that asked for
    // the work does) and must outlive every run.
    explicit BackgroundTask(QWidget *window);
    ~BackgroundTask() override;

    // The runner of the widget's outermost window: the one it owns, or a
    // new one it then owns (a page shown on its own). A dialog's work runs
    // on the runner of the window the dialog belongs to, so the window's
    // guards (its close, the lock) see it as they see the window's own.
    static BackgroundTask *forWindow(QWidget *widget);

    bool isRunning() const;
    // How long work runs before its dialog shows, for the runs that start
    // from now on. A test sets 0 to see the dialog at once instead of
    // waiting on the clock.
    int showAfter() const;
    void setShowAfter(int ms);
    // Safe from any thread.
    bool isCancelRequested() const override;
    // The error of the last failed run.
    QString errorMessage() const;

    // Runs work behind a dialog showing label and returns when it ended.
    // Rebuilds that the document's last edit queued run first, so that the
    // work reads the document alone.
    Outcome run(const QString &label, const Work &work, const EndHandler &whenEnded = EndHandler());

    // From the work: runs step on the GUI thread between two turns of its
    // event loop and returns once it ran (a Qt Charts view is drawn there
    // only). The work waits meanwhile, so the two never touch the document
    // at once. Called on the GUI thread, step runs at once. Once the
    // application quits during the run, it returns at once without running
    // step, the work cancelled.
    void runOnGuiThread(const std::function<void()> &step) override;

    // Runs action at once while no work runs; otherwise once the running
    // work ended. Requests under one key while running are one request.
    void whenIdle(const QString &key, const std::function<void()> &action);

public slots:
    // Safe from any thread: called from the work, it reaches the dialog
    // through the event loop. A maximum of 0 shows a busy bar.
    void setProgress(int current, int maximum) override;

signals:
    // The window greys its menus and tool bars while true.
    void runningChanged(bool running);
    // On the GUI thread, at once when the user presses Cancel: work that
    // can stop (an importer's cancel()) connects here.
    void cancelling();

private slots:
    // On the GUI thread: the steps the work waits for.
    void runWaitingSteps();
    // On the GUI thread, once the work ended: the run's event loop ends.
    void wakeAfterWork();

private:
    class PoolWork;
    struct WaitingStep;

    void cancel(QProgressDialog *dialog);
    // The application is quitting: the work is cancelled and every step it
    // waits for, or asks for later, returns without running.
    void stopForQuit();
    // From the pool's thread, as the work's last touch of the runner.
    void workEnded(const QString &error);
    bool hasWorkEnded();

    QPointer<QWidget> m_window;
    QPointer<QProgressDialog> m_dialog;
    bool m_running = false;
    int m_showAfter = SHOW_AFTER_MS;
    std::atomic<bool> m_cancelRequested{false};
    QString m_errorMessage;
    QList<QPair<QString, std::function<void()>>> m_whenIdle;
    // What passes between the GUI thread and the work (the steps, the end
    // and its error) passes under this mutex, not through Qt's queues alone:
    // the work can stop waiting for a step when the application quits, and
    // what one side wrote is ordered before the other reads it, visibly to
    // ThreadSanitizer (Qt's own ordering is out of its sight).
    std::mutex m_mutex;
    std::condition_variable m_stepsChanged;
    QList<WaitingStep *> m_waitingSteps;
    bool m_quitting = false;
    bool m_workEnded = false;
    QString m_workError;
    // The run's event loop while it turns.
    QEventLoop *m_loop = nullptr;
    // The work's own thread, not one of Qt's global pool: Qt's painting
    // hands large fills to that pool and waits for them, so work holding one
    // of its threads (on a one-core machine its only one) would freeze the
    // window the work reports to.
    QThreadPool m_pool;
};
