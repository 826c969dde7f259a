#include "CRawDataFileUrlWrapper.h"

#include "CRawDataBinaryFile.h"
#include "SecurityPolicy.h"

#include <QDebug>
#include <QFile>
#include <QScopedPointer>

CRawDataFileUrlWrapper::CRawDataFileUrlWrapper(const QUrl &url, QSharedPointer<SecurityPolicy> policy)
    : m_policy(policy)
    , m_url(url)
{
}

bool CRawDataFileUrlWrapper::open(CRawDataBinaryFile &file)
{
    QString path;
    // The policy hands over a local copy that we own; it lives until the raw
    // file has it open, since a temporary copy goes with its object.
    QScopedPointer<QFile> local;
    if (m_url.isLocalFile()) {
        path = m_url.toLocalFile();
    } else if (m_policy) {
        local.reset(m_policy->openAsLocalFile(m_url));
        if (local && local->open(QIODevice::ReadOnly))
            path = local->fileName();
    }
    if (path.isEmpty())
        return false;
    file.open(path, CRawDataBinaryFile::Read);
    qInfo().noquote() << QStringLiteral("Opening file in wrapper:") << (file.isOpen() ? "true" : "false")
                      << file.lastError();
    return file.isOpen();
}
