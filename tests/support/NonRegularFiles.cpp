/*
 * Puts non-regular entries at a path, namely a named pipe, a symbolic link, a character device
 * node or a bound Unix socket, and reads the process's byte count, for tests of code meeting them.
 * Each maker returns whether its system call succeeded.
 */
#include "NonRegularFiles.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

bool makeNamedPipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeLink(const QString &path, const QString &target)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

bool makeZeroDevice(const QString &path)
{
    // Creating a device node usually needs privilege, so this returns false for an ordinary user.
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

BoundSocket::BoundSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, which the zero-initialised address supplies,
    // so a name filling the array is refused and m_fd stays invalid.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed bind closes the socket, so a negative m_fd always means no bound socket.
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

BoundSocket::~BoundSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 bytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // rchar counts every byte returned by read-like calls, from pipes and caches too;
        // comparing it before and after shows whether code read an entry.
        if (line.startsWith("rchar:")) {
            bool ok = false;
            const qint64 bytes = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? bytes : -1;
        }
    }
    return -1;
}

} // namespace TestSupport
