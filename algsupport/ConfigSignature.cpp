#include "ConfigSignature.h"

#include "algpasscode.h"

#include "AtomicFileWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ConfigSignature {

// The libraries cannot use the program's reader of outside files, so they
// keep this small one of their own, with the same rules: only a regular
// file, opened without waiting, and no more than the bound, counted.
bool readText(const QString &path, QString *text, QString *error)
{
    const auto fail = [error, &path](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // A name that is something else is not even opened.
    if (!path.isEmpty() && ::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return fail(QStringLiteral("not a regular file"));
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    QByteArray bytes(qMin<qint64>(MAX_FILE_BYTES + 1, qint64(info.st_size) + 1), Qt::Uninitialized);
    qint64 total = 0;
    while (total <= MAX_FILE_BYTES) {
        if (total == bytes.size())
            bytes.resize(qMin<qint64>(MAX_FILE_BYTES + 1, total + 64 * 1024));
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int reason = errno;
            ::close(fd);
            return fail(QString::fromLocal8Bit(std::strerror(reason)));
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total > MAX_FILE_BYTES)
        return fail(QStringLiteral("more than %1 bytes").arg(MAX_FILE_BYTES));
    bytes.truncate(total);
    // Text mode as a file would read it: Qt's own line-end translation.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    *text = QString::fromUtf8(buffer.readAll());
    return true;
}

QString signaturePath(const QString &configPath)
{
    // Five characters go whatever the extension: stored signature files rely on it.
    return configPath.left(configPath.size() - 5) + QStringLiteral(".sig");
}

QString digestHex(const QString &configText)
{
    // The salted MD5 is an integrity check against accidental edits of the
    // configuration, not a security control: the salt ships inside both
    // libraries and the signing tool.
    const QByteArray utf8 = configText.toUtf8();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Stored signatures cover the first n bytes, n being the UTF-16 length;
    // the UTF-8 form is never shorter, so this is always in range.
    hash.addData(QByteArrayView(utf8.constData(), configText.size()));
    hash.addData(QByteArrayView(QUORIN_ALG_PASSCODE_TEXT));
    return QString::fromLatin1(hash.result().toHex());
}

bool signFile(const QString &configPath, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QString configText;
    QString reason;
    if (!readText(configPath, &configText, &reason))
        return fail(QStringLiteral("cannot read %1").arg(reason));
    if (configText.isEmpty())
        return fail(QStringLiteral("%1 is empty").arg(configPath));
    const QString sigPath = signaturePath(configPath);
    if (!AtomicFileWriter::writeFile(sigPath, digestHex(configText).toLatin1(), &reason))
        return fail(QStringLiteral("cannot write %1: %2").arg(sigPath, reason));
    return true;
}

} // namespace ConfigSignature
