/*
 * Reads or opens files named from outside, turning each failure into a status and a sentence for
 * the user. Paths starting with ':' go through QFile as program resources. All other paths go to
 * RegularFile, whose outcome worded() maps onto Status with a reason. read() returns the bytes
 * under a bound, while open() hands a checked descriptor to a QFile that the caller streams
 * itself.
 */
#include "InputFile.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

namespace InputFile {

namespace {

QString systemReason(int error)
{
    // The system text is in the local encoding, hence fromLocal8Bit.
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
    // Any mode not matched above shares this one wording.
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

// Used when the excess was found by counting arrived bytes, so only the bound can be named.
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
    // A folder is refused by kind before the existence and open checks.
    if (QFileInfo(path).isDir())
        return refusal(NotRegular, QStringLiteral("The file is not a regular file: it is a folder."));
    QFile file(path);
    if (!file.exists())
        return refusal(Missing, QStringLiteral("The file does not exist."));
    if (!file.open(QIODevice::ReadOnly))
        return refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    Result result;
    // Reading one byte past the bound tells a file of exactly limit bytes from a larger one: with
    // limit 10, 10 bytes are read and accepted, while 11 bytes mean the file is refused.
    result.bytes = file.read(limit + 1);
    result.bytesRead = result.bytes.size();
    if (result.bytesRead > limit) {
        const qint64 counted = result.bytesRead;
        result = tooLargeByCount(limit);
        // The refusal keeps the count of bytes taken, as Result::bytesRead promises for refused
        // files too.
        result.bytesRead = counted;
        return result;
    }
    result.status = Read;
    return result;
}

// The outcome worded for the user.
Result worded(const RegularFile::Outcome &outcome, qint64 limit)
{
    Result result;
    switch (outcome.status) {
    case RegularFile::Status::Read:
        result.status = Read;
        result.bytes = outcome.bytes;
        break;
    case RegularFile::Status::Missing:
        result = refusal(Missing, QStringLiteral("The file does not exist."));
        break;
    case RegularFile::Status::NotOpened:
        result = refusal(NotOpened, QStringLiteral("The file cannot be opened: %1").arg(systemReason(outcome.error)));
        break;
    case RegularFile::Status::NotRegular:
        result = notRegular(outcome.mode);
        break;
    case RegularFile::Status::TooLarge:
        // A negative reportedSize means no size was reported, so the wording that names only the
        // bound is used.
        result = outcome.reportedSize >= 0 ? tooLargeBySize(outcome.reportedSize, limit) : tooLargeByCount(limit);
        break;
    case RegularFile::Status::ReadFailed:
        result = refusal(ReadFailed, QStringLiteral("The file could not be read: %1").arg(systemReason(outcome.error)));
        break;
    }
    // Set after the switch so that every status carries it, refusals included.
    result.bytesRead = outcome.bytesRead;
    return result;
}

Result noName()
{
    return refusal(Missing, QStringLiteral("No file is named."));
}

} // namespace

Result read(const QString &path, qint64 limit)
{
    // A negative bound becomes 0, so only an empty file can then be read.
    limit = qMax<qint64>(0, limit);
    if (isResource(path))
        return readResource(path, limit);
    if (path.isEmpty())
        return noName();
    return worded(RegularFile::read(QFile::encodeName(path), limit), limit);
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
        if (path.isEmpty())
            return noName();
        RegularFile::Outcome failure;
        struct stat info {};
        const int fd = RegularFile::open(QFile::encodeName(path), &info, &failure);
        if (fd < 0)
            return worded(failure, 0);
        // With AutoCloseHandle the QFile closes the descriptor when it closes.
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
