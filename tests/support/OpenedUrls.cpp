#include "OpenedUrls.h"

#include <QDesktopServices>

namespace TestSupport {

OpenedUrls::OpenedUrls()
{
    setRefusing(false);
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void OpenedUrls::setRefusing(bool refusing)
{
    // No slot of that name takes a URL: the desktop's call fails, and it
    // falls back to no real desktop either.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, refusing ? "refuseToOpen" : "open");
}

void OpenedUrls::open(const QUrl &url)
{
    urls.append(url);
}

} // namespace TestSupport
