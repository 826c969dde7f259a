#include "CancelledImport.h"

#include "FakeSecurityPolicy.h"
#include "ResultsFactory.h"
#include "testsupport.h"

#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <ctime>
#include <pthread.h>

namespace TestSupport {

namespace {

// Says when the importer, on its own thread, asks for the file.
class ReadWatchingPolicy : public FakeSecurityPolicy
{
public:
    QByteArray openFile(const QUrl &url) override
    {
        asked = true;
        return FakeSecurityPolicy::openFile(url);
    }

    std::atomic<bool> asked{false};
};

// An import on a thread of its own, whose CPU clock the calling thread
// reads while it runs.
class ImportThread
{
public:
    ImportThread(ResultsFactory &importer, const QUrl &url)
        : m_thread(QThread::create([this, &importer, url] {
            pthread_getcpuclockid(pthread_self(), &m_clock);
            m_startCpu = threadCpuUs();
            m_started = true;
            importer.extractResults(url);
            m_endCpu = threadCpuUs();
            m_ended = true;
        }))
    {
        m_thread->start();
        while (!m_started)
            QThread::yieldCurrentThread();
    }

    bool ended() const { return m_ended; }
    // The thread's CPU time so far; -1 once it ended.
    qint64 cpuUs() const
    {
        timespec now{};
        if (m_ended || clock_gettime(m_clock, &now) != 0)
            return -1;
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }
    qint64 startCpuUs() const { return m_startCpu; }
    // Once finished.
    qint64 endCpuUs() const { return m_endCpu; }
    void finish() { m_thread->wait(); }

private:
    clockid_t m_clock{};
    qint64 m_startCpu = 0;
    qint64 m_endCpu = 0;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_ended{false};
    std::unique_ptr<QThread> m_thread;
};

} // namespace

CancelledImport cancelImport(const std::function<std::unique_ptr<ResultsFactory>()> &make, const QUrl &url,
                             const QByteArray &bytes, bool whileReading)
{
    CancelledImport outcome;
    {
        const std::unique_ptr<ResultsFactory> alone = make();
        const auto policy = QSharedPointer<FakeSecurityPolicy>::create();
        policy->setFile(url, bytes);
        alone->setSecurityPolicy(policy);
        ImportThread thread(*alone, url);
        thread.finish();
        outcome.wholeCpuUs = thread.endCpuUs() - thread.startCpuUs();
    }

    const std::unique_ptr<ResultsFactory> importer = make();
    const auto policy = QSharedPointer<ReadWatchingPolicy>::create();
    policy->setFile(url, bytes);
    importer->setSecurityPolicy(policy);
    if (!whileReading)
        importer->cancel();
    ImportThread thread(*importer, url);
    qint64 cancelledAt = thread.startCpuUs();
    if (whileReading) {
        const qint64 readAt = thread.startCpuUs() + outcome.wholeCpuUs / 5;
        while (!thread.ended() && (!policy->asked || thread.cpuUs() < readAt))
            QThread::usleep(200);
        outcome.endedBeforeCancel = thread.ended();
        importer->cancel();
        // Read after the cancel: a pause of this thread between the two never
        // counts as work after it.
        cancelledAt = thread.cpuUs();
    }
    thread.finish();
    outcome.cpuAfterCancelUs = cancelledAt < 0 ? 0 : thread.endCpuUs() - cancelledAt;
    outcome.readStarted = policy->asked;
    outcome.wasCancelled = importer->wasCancelled();
    outcome.delivered = !importer->result().isNull();
    outcome.lastError = importer->lastError();
    return outcome;
}

} // namespace TestSupport
