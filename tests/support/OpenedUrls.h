#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace TestSupport {

// Stands in for the desktop while it lives: records every file URL the
// program asks the desktop to open, and opens nothing.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    QList<QUrl> urls;

    // While refusing, the desktop is one without a program for any file:
    // QDesktopServices::openUrl answers false and nothing is recorded. (Qt
    // learns that from a handler it cannot call, and says so in a warning.)
    void setRefusing(bool refusing);

public slots:
    void open(const QUrl &url);
};

} // namespace TestSupport
