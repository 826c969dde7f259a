#pragma once

#include <QSharedPointer>
#include <QUrl>

class CRawDataBinaryFile;
class SecurityPolicy;

// Turns the URL of a raw-data file into a local path, through the security
// policy where the URL is not a local file, and opens it for reading.
class CRawDataFileUrlWrapper
{
public:
    CRawDataFileUrlWrapper(const QUrl &url, QSharedPointer<SecurityPolicy> policy);

    // True when the file ends up open for reading.
    bool open(CRawDataBinaryFile &file);

private:
    QSharedPointer<SecurityPolicy> m_policy;
    QUrl m_url;
};
