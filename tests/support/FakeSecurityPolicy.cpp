#include "FakeSecurityPolicy.h"

namespace TestSupport {

FakeSecurityPolicy::FakeSecurityPolicy() = default;

FakeSecurityPolicy::~FakeSecurityPolicy() = default;

void FakeSecurityPolicy::setFile(const QUrl &url, const QByteArray &bytes)
{
    m_files.insert(url, bytes);
}

QByteArray FakeSecurityPolicy::file(const QUrl &url) const
{
    return m_files.value(url);
}

bool FakeSecurityPolicy::hasFile(const QUrl &url) const
{
    return m_files.contains(url);
}

void FakeSecurityPolicy::setSaveFileAnswer(const QUrl &url)
{
    m_saveFileAnswer = url;
}

QList<FakeSecurityPolicy::DialogRequest> FakeSecurityPolicy::dialogRequests() const
{
    return m_dialogRequests;
}

void FakeSecurityPolicy::setSaveFails(bool fails)
{
    m_saveFails = fails;
}

int FakeSecurityPolicy::saveCalls() const
{
    return m_saveCalls;
}

QUrl FakeSecurityPolicy::getSaveFileUrl(QWidget *, const QString &caption, const QUrl &dir, const QString &filter)
{
    m_dialogRequests.append({caption, dir, filter});
    return m_saveFileAnswer;
}

bool FakeSecurityPolicy::saveFile(const QUrl &url, const QByteArray &content)
{
    ++m_saveCalls;
    if (m_saveFails)
        return false;
    m_files.insert(url, content);
    return true;
}

QByteArray FakeSecurityPolicy::openFile(const QUrl &url)
{
    return m_files.value(url);
}

bool FakeSecurityPolicy::exists(const QUrl &url)
{
    return m_files.contains(url);
}

} // namespace TestSupport
