#pragma once

#include <QSharedPointer>
#include <QString>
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
    // Why the last open refused the file for what it is (not a regular
    // file), for the user; empty otherwise.
    QString refusalReason() const;

private:
    QSharedPointer<SecurityPolicy> m_policy;
    QUrl m_url;
    QString m_refusalReason;
};
