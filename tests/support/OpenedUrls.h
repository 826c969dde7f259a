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

public slots:
    void open(const QUrl &url);
};

} // namespace TestSupport
