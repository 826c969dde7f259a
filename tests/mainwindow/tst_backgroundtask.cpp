#include "AtomicFileWriter.h"
#include "BackgroundTask.h"

#include "ScriptedPrompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>

#include <sched.h>

using TestSupport::ScriptedPrompts;


class tst_BackgroundTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void run_data();
    void run();
    void idleActionRunsAtOnce();
    void stepsOnGuiThread();
    void workWithoutRunner();
    void quitMidExport();
    void oneRunnerPerWindow();
    void dialogWorkOnItsWindowsRunner();
};

namespace {

// How long the script waits for the work: a limit on a broken runner only,
// which a busy machine never reaches.
constexpr int WAIT_LIMIT_MS = 60000;

enum class Script {
    // The work ends on its own.
    Finish,
    // The work ends with an error message.
    Fail,
    // The user presses Cancel; the work stops when it sees the request.
    Cancel,
    // The user presses Cancel; the work cannot stop and ends normally.
    CancelIgnored,
    // A second run is asked for while the first one goes.
    ReEnter,
    // A lock is asked for twice while the work goes.
    DeferLock
};

} // namespace

Q_DECLARE_METATYPE(Script)

// As on a machine of one core, where Qt's global pool has a single thread.
// Qt's painting hands large fills to that pool and waits for them, so work
// that held that thread froze the window until it ended, and for good when
// it waited for the window.
void tst_BackgroundTask::initTestCase()
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    QVERIFY(sched_setaffinity(0, sizeof(one), &one) == 0);
    QCOMPARE(QThread::idealThreadCount(), 1);
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void tst_BackgroundTask::run_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<BackgroundTask::Outcome>("outcome");
    QTest::addColumn<QString>("error");
    // What happened on the GUI thread, in order.
    QTest::addColumn<QStringList>("events");

    using O = BackgroundTask::Outcome;
    QTest::newRow("finishes") << Script::Finish << O::Finished << QString()
                              << QStringList{"shown running", "ended Finished"};
    QTest::newRow("fails with a message") << Script::Fail << O::Failed << QStringLiteral("disk unreadable")
                                          << QStringList{"shown running", "ended Failed"};
    QTest::newRow("cancelled") << Script::Cancel << O::Cancelled << QString()
                               << QStringList{"shown running", "cancelling", "label Cancelling...",
                                              "ended Cancelled"};
    QTest::newRow("cancelled, the work cannot stop")
        << Script::CancelIgnored << O::Cancelled << QString()
        << QStringList{"shown running", "cancelling", "label Cancelling...", "ended Cancelled"};
    QTest::newRow("re-entry refused") << Script::ReEnter << O::Finished << QString()
                                      << QStringList{"shown running", "second run Refused", "ended Finished"};
    QTest::newRow("lock deferred until it ends")
        << Script::DeferLock << O::Finished << QString()
        << QStringList{"shown running", "lock asked", "lock asked", "ended Finished", "locked"};
}

void tst_BackgroundTask::run()
{
    QFETCH(Script, script);
    QFETCH(BackgroundTask::Outcome, outcome);
    QFETCH(QString, error);
    QFETCH(QStringList, events);

    ScriptedPrompts prompts;
    QWidget window;
    BackgroundTask task(&window);
    QSignalSpy running(&task, &BackgroundTask::runningChanged);
    QStringList log;
    connect(&task, &BackgroundTask::cancelling, &window, [&log]() { log << QStringLiteral("cancelling"); });

    // The work waits for the script, so the dialog is up while it acts.
    std::atomic<bool> release{false};
    std::atomic<bool> sawCancel{false};
    const auto work = [&]() -> QString {
        for (int step = 1; !release.load(); ++step) {
            if (task.isCancelRequested()) {
                sawCancel.store(true);
                if (script == Script::Cancel)
                    return QStringLiteral("stopped early");
            }
            QMetaObject::invokeMethod(&task, "setProgress", Qt::QueuedConnection, Q_ARG(int, step % 100),
                                      Q_ARG(int, 100));
            QThread::msleep(1);
        }
        return script == Script::Fail ? QStringLiteral("disk unreadable") : QString();
    };

    prompts.answerProgress([&](QProgressDialog *dialog) {
        log << (task.isRunning() ? QStringLiteral("shown running") : QStringLiteral("shown idle"));
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(dialog->isEnabled());
        switch (script) {
        case Script::Cancel:
        case Script::CancelIgnored: {
            auto *cancel = dialog->findChild<QPushButton *>();
            QVERIFY(cancel);
            cancel->click();
            log << QStringLiteral("label ") + dialog->labelText();
            QVERIFY(!dialog->isEnabled());
            if (script == Script::Cancel)
                return; // the work stops on its own
            // Let the work see the request before it ends anyway.
            QTRY_VERIFY_WITH_TIMEOUT(sawCancel.load(), WAIT_LIMIT_MS);
            break;
        }
        case Script::ReEnter: {
            bool secondRan = false;
            const BackgroundTask::Outcome second
                = task.run(QStringLiteral("Second"), [&secondRan]() { secondRan = true; return QString(); });
            QVERIFY(!secondRan);
            log << QStringLiteral("second run ") + QMetaEnum::fromType<BackgroundTask::Outcome>().valueToKey(int(second));
            break;
        }
        case Script::DeferLock:
            for (int i = 0; i < 2; ++i) {
                log << QStringLiteral("lock asked");
                task.whenIdle(QStringLiteral("lock"), [&log]() { log << QStringLiteral("locked"); });
            }
            break;
        case Script::Finish:
        case Script::Fail:
            // Progress from the pool reaches the dialog while the loop turns.
            QTRY_VERIFY_WITH_TIMEOUT(dialog->value() > 0, WAIT_LIMIT_MS);
            QCOMPARE(dialog->maximum(), 100);
            break;
        }
        release.store(true);
    });

    const BackgroundTask::Outcome result = task.run(QStringLiteral("Opening run.dxd..."), work,
                                                    [&](BackgroundTask::Outcome ended) {
        QVERIFY(!task.isRunning());
        log << QStringLiteral("ended ")
                + QMetaEnum::fromType<BackgroundTask::Outcome>().valueToKey(int(ended));
    });

    QCOMPARE(result, outcome);
    QCOMPARE(task.errorMessage(), error);
    QCOMPARE(log, events);
    QCOMPARE(prompts.progressLabels(), QStringList{QStringLiteral("Opening run.dxd...")});
    QVERIFY(!task.isRunning());
    QCOMPARE(running.size(), 2);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    QCOMPARE(running.at(1).at(0).toBool(), false);
    // The dialog is gone with the run: nothing is left over the window.
    QVERIFY(!window.findChild<QProgressDialog *>());
    // Nothing asked the user anything.
    QCOMPARE(prompts.requests().size(), 0);
}

void tst_BackgroundTask::idleActionRunsAtOnce()
{
    QWidget window;
    BackgroundTask task(&window);
    int locks = 0;
    task.whenIdle(QStringLiteral("lock"), [&locks]() { ++locks; });
    task.whenIdle(QStringLiteral("lock"), [&locks]() { ++locks; });
    QCOMPARE(locks, 2);
}

// Work hands steps to the GUI thread (a chart drawn there): each runs there,
// in order, while the work waits, and the event loop turns between two
// steps (the work waits for a turn, however long a busy machine makes it);
// its progress, counted in steps, reaches the dialog.
void tst_BackgroundTask::stepsOnGuiThread()
{
    ScriptedPrompts prompts;
    QWidget window;
    BackgroundTask task(&window);
    std::atomic<int> turns{0};
    QTimer turning;
    connect(&turning, &QTimer::timeout, &window, [&turns]() { ++turns; });
    turning.start(0);
    QList<int> progress;
    int maximum = -1;
    prompts.answerProgress([&](QProgressDialog *dialog) {
        auto *bar = dialog->findChild<QProgressBar *>();
        QVERIFY(bar);
        connect(bar, &QProgressBar::valueChanged, dialog, [&, bar](int value) {
            progress << value;
            maximum = bar->maximum();
        });
    });

    QList<bool> onGuiThread;
    QList<int> turnsAtStep;
    std::atomic<bool> waited{true};
    const BackgroundTask::Outcome outcome = task.run(QStringLiteral("Saving report.pdf..."), [&]() {
        LongWork work(&task);
        work.expectSteps(3);
        for (int step = 0; step < 3; ++step) {
            bool ran = false;
            work.onGuiThread([&]() {
                onGuiThread << (QThread::currentThread() == window.thread());
                turnsAtStep << turns.load();
                QThread::msleep(5);
                ran = true;
            });
            // The step ran before the call returned.
            if (!ran)
                waited = false;
            work.advance();
            // A runner that keeps the loop from turning is seen here
            // rather than waited for without end.
            for (int slept = 0; turns.load() <= turnsAtStep.last() && slept < WAIT_LIMIT_MS; ++slept)
                QThread::msleep(1);
        }
        return QString();
    });
    QCOMPARE(outcome, BackgroundTask::Outcome::Finished);
    QVERIFY(waited);
    QCOMPARE(onGuiThread, (QList<bool>{true, true, true}));
    QCOMPARE(turnsAtStep.size(), 3);
    QVERIFY2(turnsAtStep.at(0) < turnsAtStep.at(1) && turnsAtStep.at(1) < turnsAtStep.at(2),
             qPrintable(QStringLiteral("%1 %2 %3").arg(turnsAtStep.at(0)).arg(turnsAtStep.at(1)).arg(turnsAtStep.at(2))));
    QCOMPARE(maximum, 3);
    QVERIFY2(progress.contains(1) && progress.contains(2), qPrintable(QString::number(progress.size())));
}

// Work written for the runner also runs plainly on the GUI thread (a writer
// in a benchmark): its steps run at once, nothing cancels it, its progress
// goes nowhere.
void tst_BackgroundTask::workWithoutRunner()
{
    LongWork work;
    work.expectSteps(2);
    QThread *ranOn = nullptr;
    work.onGuiThread([&ranOn]() { ranOn = QThread::currentThread(); });
    work.advance();
    QCOMPARE(ranOn, QThread::currentThread());
    QVERIFY(!work.isCancelled());
}

namespace {

// An export as the report writers make one: a temporary beside the target
// filled a page at a time, each page's picture drawn in a step on the GUI
// thread, stopping at a cancel; the target is replaced only when it is whole.
bool exportPages(LongWork &work, const QString &target, int pages, const std::function<void()> &onGuiStep)
{
    work.expectSteps(pages);
    return AtomicFileWriter::writeBeside(target, [&](const QString &temporaryPath, QString *) {
        QFile file(temporaryPath);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (int page = 0; page < pages; ++page) {
            work.onGuiThread(onGuiStep);
            if (work.isCancelled())
                return false;
            file.write("page\n");
            work.advance();
        }
        return !work.isCancelled();
    });
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

} // namespace

// The application told to quit (the desktop ending the session) while an
// export has steps on the GUI thread left: no event loop turns any more, yet
// the GUI thread does not block on the work. The work gets no further step,
// ends as a Cancel ends it (the file that stood at the target keeps every
// byte, nothing is left beside it) and the application's event loop ends. A
// run asked for after the quit (a save on the way out) still runs whole.
void tst_BackgroundTask::quitMidExport()
{
    ScriptedPrompts prompts;
    QWidget window;
    BackgroundTask task(&window);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report.pdf"));
    const QByteArray before("the report as it was\n");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    const QString saved = folder.filePath(QStringLiteral("saved on the way out.txt"));

    constexpr int QUIT_AT_STEP = 3;
    int steps = 0;
    int stepsAtQuit = -1;
    BackgroundTask::Outcome interrupted = BackgroundTask::Outcome::Refused;
    bool exported = true;
    int savingSteps = 0;
    BackgroundTask::Outcome later = BackgroundTask::Outcome::Refused;
    bool laterWritten = false;
    QTimer::singleShot(0, &window, [&]() {
        interrupted = task.run(QStringLiteral("Saving report.pdf..."), [&]() {
            LongWork work(&task);
            exported = exportPages(work, target, 1000, [&]() {
                if (++steps == QUIT_AT_STEP) {
                    stepsAtQuit = steps;
                    // What quit() comes to once the windows agreed to close.
                    QCoreApplication::exit(0);
                }
            });
            return QString();
        });
        later = task.run(QStringLiteral("Saving..."), [&]() {
            LongWork work(&task);
            laterWritten = exportPages(work, saved, 3, [&]() { ++savingSteps; });
            return QString();
        });
    });
    // On the old runner the GUI thread waited for the work while the work
    // waited for its next step: this never returned.
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(stepsAtQuit, QUIT_AT_STEP);
    // A step the work had already asked for may still run; none after.
    QVERIFY2(steps - stepsAtQuit <= 1, qPrintable(QString::number(steps)));
    QCOMPARE(interrupted, BackgroundTask::Outcome::Cancelled);
    QVERIFY(!exported);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);

    QCOMPARE(later, BackgroundTask::Outcome::Finished);
    QVERIFY(laterWritten);
    QCOMPARE(savingSteps, 3);
    QFile written(saved);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("page\npage\npage\n"));
    QCOMPARE(folderEntries(folder.path()), (QStringList{QFileInfo(target).fileName(), QFileInfo(saved).fileName()}));
    QVERIFY(!task.isRunning());
    QVERIFY(!window.findChild<QProgressDialog *>());

    // Once the application's loop has ended, the runner works as before.
    int afterwards = 0;
    QCOMPARE(task.run(QStringLiteral("Saving..."), [&]() {
        LongWork work(&task);
        exportPages(work, saved, 2, [&]() { ++afterwards; });
        return QString();
    }), BackgroundTask::Outcome::Finished);
    QCOMPARE(afterwards, 2);
}

// One runner per window: a page finds its window's, made when the window
// has none and owned by it.
void tst_BackgroundTask::oneRunnerPerWindow()
{
    QWidget window;
    auto *page = new QWidget(&window);
    auto *inner = new QWidget(page);
    BackgroundTask *made = BackgroundTask::forWindow(inner);
    QVERIFY(made);
    QCOMPARE(made->parent(), &window);
    QCOMPARE(BackgroundTask::forWindow(page), made);
    QCOMPARE(BackgroundTask::forWindow(&window), made);

    QWidget other;
    auto *own = new BackgroundTask(&other);
    QCOMPARE(BackgroundTask::forWindow(&other), own);
    QPointer<BackgroundTask> watched(made);
    delete page;
    QCOMPARE(BackgroundTask::forWindow(&window), made);
    QVERIFY(watched);
}

// A dialog's work is its window's: the dialog and the pages inside it find
// the runner of the window it belongs to, which the window's guards ask,
// and the progress dialog shows over the modal dialog that asked for it.
void tst_BackgroundTask::dialogWorkOnItsWindowsRunner()
{
    QWidget window;
    auto *own = new BackgroundTask(&window);
    auto *page = new QWidget(&window);
    QDialog dialog(page);
    dialog.setModal(true);
    auto *inDialog = new QWidget(&dialog);
    QCOMPARE(BackgroundTask::forWindow(&dialog), own);
    QCOMPARE(BackgroundTask::forWindow(inDialog), own);
    QVERIFY(!dialog.findChild<BackgroundTask *>());

    ScriptedPrompts prompts;
    bool busy = false;
    QWidget *over = nullptr;
    prompts.answerExec([&](QDialog *shown) {
        prompts.answerProgress([&](QProgressDialog *progress) {
            over = progress->parentWidget();
            busy = own->isRunning();
        });
        BackgroundTask::forWindow(shown)->run(QStringLiteral("Opening run.quorin..."), []() { return QString(); });
    });
    UserPrompts::instance()->exec(&dialog);
    QVERIFY(busy);
    QCOMPARE(over, &dialog);
}

QTEST_MAIN(tst_BackgroundTask)
#include "tst_backgroundtask.moc"
