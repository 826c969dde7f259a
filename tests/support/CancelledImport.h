#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class ResultsFactory;

namespace TestSupport {

// What an import gave when Cancel was pressed on it. Work is measured in the
// CPU time of the import's thread, which a busy machine does not stretch.
struct CancelledImport
{
    // The importer asked its policy for the file.
    bool readStarted = false;
    // The whole import, left alone, and what the cancelled one did after
    // Cancel, in microseconds.
    qint64 wholeCpuUs = -1;
    qint64 cpuAfterCancelUs = -1;
    bool wasCancelled = false;
    bool delivered = false;
    QString lastError;
};

// Runs extractResults(url) of importers that make gives on a thread of
// their own, as the main window runs it on the pool, over bytes that an
// in-memory policy answers for url: first one left alone, for the CPU time
// of the whole import; then one on which Cancel (cancel()) is pressed before
// the import starts or, whileReading, as it is handed the file's bytes.
CancelledImport cancelImport(const std::function<std::unique_ptr<ResultsFactory>()> &make, const QUrl &url,
                             const QByteArray &bytes, bool whileReading);

} // namespace TestSupport
