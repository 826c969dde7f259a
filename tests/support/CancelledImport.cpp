#include "CancelledImport.h"

#include "FakeSecurityPolicy.h"
#include "ResultsFactory.h"
#include "testsupport.h"

#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <functional>

namespace TestSupport {

namespace {

// Says when the importer, on its own thread, asks for the file, and runs
// onOpen there first.
class ReadWatchingPolicy : public FakeSecurityPolicy
{
public:
    QByteArray openFile(const QUrl &url) override
    {
        asked = true;
        if (onOpen)
            onOpen();
        return FakeSecurityPolicy::openFile(url);
    }

    std::atomic<bool> asked{false};
    std::function<void()> onOpen;
};

// An import on a thread of its own, and the CPU time of that thread when
// it started and when the import returned.
class ImportThread
{
public:
    ImportThread(ResultsFactory &importer, const QUrl &url)
        : m_thread(QThread::create([this, &importer, url] {
            m_startCpu = threadCpuUs();
            importer.extractResults(url);
            m_endCpu = threadCpuUs();
        }))
    {
        m_thread->start();
    }

    void finish() { m_thread->wait(); }
    // Once finished.
    qint64 startCpuUs() const { return m_startCpu; }
    qint64 endCpuUs() const { return m_endCpu; }

private:
    qint64 m_startCpu = 0;
    qint64 m_endCpu = 0;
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
    qint64 cancelledAt = -1;
    if (whileReading) {
        // On the import's thread as it is handed the file: the same point of
        // the work however busy the machine is.
        policy->onOpen = [&importer, &cancelledAt]() {
            importer->cancel();
            cancelledAt = threadCpuUs();
        };
    } else {
        importer->cancel();
    }
    ImportThread thread(*importer, url);
    thread.finish();
    if (cancelledAt < 0)
        cancelledAt = thread.startCpuUs();
    outcome.cpuAfterCancelUs = thread.endCpuUs() - cancelledAt;
    outcome.readStarted = policy->asked;
    outcome.wasCancelled = importer->wasCancelled();
    outcome.delivered = !importer->result().isNull();
    outcome.lastError = importer->lastError();
    return outcome;
}

} // namespace TestSupport
