#pragma once

#include <QSharedPointer>
#include <QString>
#include <QUrl>

class SecurityPolicy;

// File-name helpers for saving beside existing files.
class FileNameUtilities
{
public:
    // The URL itself when the policy says it is free, else the first free
    // name numbered before the first dot: report_2.pdf, archive_1.tar.gz,
    // notes_1 (no dot is added to a name without one).
    static QUrl getNextAvailableUrl(const QUrl &url, QSharedPointer<SecurityPolicy> policy);
    // Replaces a final ".oldExtension" of the path by ".newExtension"; the
    // extension is given without its dot and is a regular expression.
    static QUrl changeUrlFileExtension(const QUrl &url, const QString &oldExtension, const QString &newExtension);
};
