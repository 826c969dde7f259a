/*
 * Builds URLs for saving beside existing files: it numbers a taken name until the security policy
 * reports one free, and it swaps a final extension of a path for another.
 */
#include "FileNameUtilities.h"

#include "SecurityPolicy.h"

#include <QFileInfo>
#include <QRegularExpression>

QUrl FileNameUtilities::getNextAvailableUrl(const QUrl &url, QSharedPointer<SecurityPolicy> policy)
{
    QUrl next(url);
    // Without a policy nothing can be checked, so the URL comes back unchanged.
    if (!policy)
        return next;
    const QFileInfo name(url.fileName(QUrl::FullyDecoded));
    const QString base = name.baseName();
    const QString suffix = name.completeSuffix();
    // Each try rebuilds the name from the original base, so report.pdf gives report_1.pdf and then
    // report_2.pdf, never report_1_2.pdf; archive.tar.gz keeps its whole suffix and gives
    // archive_1.tar.gz.
    for (int n = 1; policy->exists(next); ++n) {
        QString path = next.adjusted(QUrl::RemoveFilename).path(QUrl::FullyDecoded);
        path += base + QLatin1Char('_') + QString::number(n);
        if (!suffix.isEmpty())
            path += QLatin1Char('.') + suffix;
        next.setPath(path, QUrl::DecodedMode);
    }
    return next;
}

QUrl FileNameUtilities::changeUrlFileExtension(const QUrl &url, const QString &oldExtension,
                                               const QString &newExtension)
{
    QString path = url.path(QUrl::FullyDecoded);
    // The pattern is anchored at the end of the path, so only a final extension is replaced, and a
    // path without it comes back unchanged.
    path.replace(QRegularExpression(QStringLiteral("\\.") + oldExtension + QLatin1Char('$')),
                 QLatin1Char('.') + newExtension);
    QUrl changed(url);
    changed.setPath(path, QUrl::DecodedMode);
    return changed;
}
