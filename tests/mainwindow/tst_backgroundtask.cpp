#include "BackgroundTask.h"

#include "ScriptedPrompts.h"

#include <QMetaEnum>
#include <QMetaObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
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
};

namespace {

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
            QTRY_VERIFY(sawCancel.load());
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
            QTRY_VERIFY(dialog->value() > 0);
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

QTEST_MAIN(tst_BackgroundTask)
#include "tst_backgroundtask.moc"
