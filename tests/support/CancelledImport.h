#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class ResultsFactory;

namespace TestSupport {

// What an import gave when Cancel was pressed on it.
struct CancelledImport
{
    // The importer asked its policy for the file.
    bool readStarted = false;
    // extractResults had returned before Cancel was pressed.
    bool endedBeforeCancel = false;
    // From Cancel to the end of extractResults.
    qint64 msFromCancelToEnd = -1;
    bool wasCancelled = false;
    bool delivered = false;
    QString lastError;
};

// Runs importer.extractResults(url) on a thread of its own, as the main
// window runs it on the pool, over bytes that an in-memory policy answers
// for url. Cancel (importer.cancel(), from the calling thread) is pressed
// before the import starts when delayMs is negative, else delayMs after the
// importer asked for the file, while it reads it.
CancelledImport cancelImport(ResultsFactory &importer, const QUrl &url, const QByteArray &bytes, int delayMs);

} // namespace TestSupport
