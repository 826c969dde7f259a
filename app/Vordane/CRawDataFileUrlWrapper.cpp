#include "CRawDataFileUrlWrapper.h"

#include "CRawDataBinaryFile.h"
#include "InputFile.h"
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
    m_refusalReason.clear();
    QString path;
    // The policy hands over a local copy that we own; it lives until the raw
    // file has it open, since a temporary copy goes with its object.
    QScopedPointer<QFile> local;
    if (m_url.isLocalFile()) {
        path = m_url.toLocalFile();
    } else if (m_policy) {
        local.reset(m_policy->openAsLocalFile(m_url));
        // Opened as every input is: a pipe would hold a plain open.
        if (local) {
            // Taken first: a file opened by InputFile forgets its name.
            const QString name = local->fileName();
            const InputFile::Result opened = local->isOpen() ? InputFile::Result::alreadyOpen()
                                                             : InputFile::open(*local);
            if (opened.isRead())
                path = name;
            else if (opened.refused())
                m_refusalReason = opened.reason;
        }
    }
    if (path.isEmpty())
        return false;
    file.open(path, CRawDataBinaryFile::Read);
    if (!file.isOpen())
        m_refusalReason = file.refusalReason();
    qInfo().noquote() << QStringLiteral("Opening file in wrapper:") << (file.isOpen() ? "true" : "false")
                      << file.lastError();
    return file.isOpen();
}

QString CRawDataFileUrlWrapper::refusalReason() const
{
    return m_refusalReason;
}
