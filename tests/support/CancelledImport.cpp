#include "CancelledImport.h"

#include "FakeSecurityPolicy.h"
#include "ResultsFactory.h"

#include <QElapsedTimer>
#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <memory>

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

} // namespace

CancelledImport cancelImport(ResultsFactory &importer, const QUrl &url, const QByteArray &bytes, int delayMs)
{
    CancelledImport outcome;
    const auto policy = QSharedPointer<ReadWatchingPolicy>::create();
    policy->setFile(url, bytes);
    importer.setSecurityPolicy(policy);
    if (delayMs < 0)
        importer.cancel();

    std::atomic<bool> ended{false};
    std::unique_ptr<QThread> worker(QThread::create([&importer, &ended, url] {
        importer.extractResults(url);
        ended = true;
    }));
    worker->start();
    QElapsedTimer timer;
    if (delayMs >= 0) {
        timer.start();
        while (!policy->asked && !ended && timer.elapsed() < 60000)
            QThread::msleep(1);
        QThread::msleep(ulong(delayMs));
        outcome.endedBeforeCancel = ended;
        timer.restart();
        importer.cancel();
    } else {
        timer.start();
    }
    worker->wait();
    outcome.msFromCancelToEnd = timer.elapsed();
    outcome.readStarted = policy->asked;
    outcome.wasCancelled = importer.wasCancelled();
    outcome.delivered = !importer.result().isNull();
    outcome.lastError = importer.lastError();
    return outcome;
}

} // namespace TestSupport
