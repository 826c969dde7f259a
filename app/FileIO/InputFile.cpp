#include "InputFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InputFile {

namespace {

// Reads grow the buffer by this much at a time beyond what the file reports,
// so a file that reports nothing never makes us set aside the whole bound.
constexpr qint64 CHUNK = 64 * 1024;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    return QStringLiteral("a special file");
}

Result refusal(Status status, const QString &reason)
{
    Result result;
    result.status = status;
    result.reason = reason;
    return result;
}

Result notRegular(mode_t mode)
{
    return refusal(NotRegular, QStringLiteral("The file is not a regular file: it is %1.").arg(kindOf(mode)));
}

Result tooLargeBySize(qint64 size, qint64 limit)
{
    return refusal(TooLarge,
                   QStringLiteral("The file has %1 bytes; an input file may have at most %2.").arg(size).arg(limit));
}

Result tooLargeByCount(qint64 limit)
{
    return refusal(TooLarge, QStringLiteral("The file has more than %1 bytes; an input file may have at most %1.")
                                 .arg(limit));
}

bool isResource(const QString &path)
{
    return path.startsWith(QLatin1Char(':'));
}

// The program's own resources cannot be devices or pipes; they are bounded
// all the same, as every caller expects.
Result readResource(const QString &path, qint64 limit)
{
    if (QFileInfo(path).isDir())
        return refusal(NotRegular, QStringLiteral("The file is not a regular file: it is a folder."));
    QFile file(path);
    if (!file.exists())
        return refusal(Missing, QStringLiteral("The file does not exist."));
    if (!file.open(QIODevice::ReadOnly))
        return refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    Result result;
    result.bytes = file.read(limit + 1);
    result.bytesRead = result.bytes.size();
    if (result.bytesRead > limit) {
        const qint64 counted = result.bytesRead;
        result = tooLargeByCount(limit);
        result.bytesRead = counted;
        return result;
    }
    result.status = Read;
    return result;
}

// Opens path for reading when it is a regular file. A name that is already
// something else is refused without opening it (opening a device may act on
// it); the descriptor's own kind decides, in case the name was replaced in
// between. O_NONBLOCK keeps the open of a pipe without a writer from waiting.
int openRegular(const QString &path, Result *failure, struct stat *info)
{
    if (path.isEmpty()) {
        *failure = refusal(Missing, QStringLiteral("No file is named."));
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (::stat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        *failure = notRegular(named.st_mode);
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        *failure = error == ENOENT
            ? refusal(Missing, QStringLiteral("The file does not exist."))
            : refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(systemReason(error)));
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        *failure = refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(systemReason(errno)));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        *failure = notRegular(info->st_mode);
        ::close(fd);
        return -1;
    }
    // Reads then wait as they would on any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

Result read(const QString &path, qint64 limit)
{
    limit = qMax<qint64>(0, limit);
    if (isResource(path))
        return readResource(path, limit);

    Result result;
    struct stat info {};
    const int fd = openRegular(path, &result, &info);
    if (fd < 0)
        return result;
    if (info.st_size > limit) {
        ::close(fd);
        return tooLargeBySize(info.st_size, limit);
    }

    // One byte past the bound is enough to refuse.
    const qint64 wanted = limit + 1;
    QByteArray bytes(qMin<qint64>(wanted, qint64(info.st_size) + 1), Qt::Uninitialized);
    qint64 total = 0;
    while (total < wanted) {
        if (total == bytes.size())
            bytes.resize(qMin<qint64>(wanted, total + CHUNK));
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            Result failed = refusal(ReadFailed, QStringLiteral("The file could not be read: %1").arg(systemReason(error)));
            failed.bytesRead = total;
            return failed;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total > limit) {
        Result refused = tooLargeByCount(limit);
        refused.bytesRead = total;
        return refused;
    }
    bytes.truncate(total);
    result = Result();
    result.status = Read;
    result.bytes = bytes;
    result.bytesRead = total;
    return result;
}

Result open(QFile &file)
{
    const QString path = file.fileName();
    if (isResource(path)) {
        if (QFileInfo(path).isDir())
            return refusal(NotRegular, QStringLiteral("The file is not a regular file: it is a folder."));
        if (!file.open(QIODevice::ReadOnly))
            return refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    } else {
        Result failure;
        struct stat info {};
        const int fd = openRegular(path, &failure, &info);
        if (fd < 0)
            return failure;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
        }
    }
    Result opened;
    opened.status = Read;
    return opened;
}

} // namespace InputFile
