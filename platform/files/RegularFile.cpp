/*
 * Reads a named file into memory only when it is a regular file within a byte bound. open checks
 * the name with stat, opens it without blocking (retrying on EINTR), checks the descriptor again
 * with fstat and then makes it blocking; each refusal closes what it opened and fills the Outcome.
 * read calls open, refuses by the reported size, then reads until end of file or one byte past the
 * bound.
 */
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace RegularFile {

int open(const QByteArray &name, struct stat *info, Outcome *failure)
{
    *failure = Outcome();
    struct stat named {};
    // A stat that fails falls through to open, which then reports Missing or NotOpened; only a
    // name that exists as something else is refused here.
    if (::stat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        failure->status = Status::NotRegular;
        failure->mode = named.st_mode;
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failure->error = errno;
        failure->status = failure->error == ENOENT ? Status::Missing : Status::NotOpened;
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        failure->error = errno;
        failure->status = Status::NotOpened;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        failure->status = Status::NotRegular;
        failure->mode = info->st_mode;
        ::close(fd);
        return -1;
    }
    // If F_GETFL fails, the descriptor is returned still non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Outcome read(const QByteArray &name, qint64 limit)
{
    // Beyond what the file reports, the buffer grows by this much at a time,
    // so a file that reports nothing never sets aside the whole bound.
    constexpr qint64 CHUNK = 64 * 1024;
    limit = qMax<qint64>(0, limit);
    Outcome outcome;
    struct stat info {};
    const int fd = open(name, &info, &outcome);
    if (fd < 0)
        return outcome;
    if (info.st_size > limit) {
        ::close(fd);
        outcome.status = Status::TooLarge;
        outcome.reportedSize = info.st_size;
        return outcome;
    }
    const qint64 wanted = limit + 1;
    // Sized to the reported size plus one, so the end-of-file read of 0 needs no growth: st_size
    // 100 with limit 1000 gives 101 bytes, and after 100 arrive the next read returns 0.
    QByteArray bytes(qMin<qint64>(wanted, qint64(info.st_size) + 1), Qt::Uninitialized);
    qint64 total = 0;
    while (total < wanted) {
        if (total == bytes.size())
            bytes.resize(qMin<qint64>(wanted, total + CHUNK));
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            outcome.error = errno;
            outcome.status = Status::ReadFailed;
            outcome.bytesRead = total;
            ::close(fd);
            return outcome;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    outcome.bytesRead = total;
    // At most limit + 1 bytes can arrive, so this is a file that reported less than it held; bytes
    // stay empty and reportedSize stays -1.
    if (total > limit) {
        outcome.status = Status::TooLarge;
        return outcome;
    }
    bytes.truncate(total);
    outcome.bytes = bytes;
    outcome.status = Status::Read;
    return outcome;
}

} // namespace RegularFile
