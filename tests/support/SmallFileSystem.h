#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TestSupport {

// A file system of its own, small (tmpfs), mounted on a temporary folder for
// the scope: where a write must meet a full disk for real, with the system's
// own "No space left on device". A size of 0 sets none: such a tmpfs reports
// no blocks at all, as some FUSE disks do. Only a process that may mount
// (root with the right, as CI runs) gets one; elsewhere isValid() is false
// and the test skips.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes = 256 * 1024)
    {
        if (!m_folder.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs",
                            MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData())
                    == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }

    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isValid() const { return m_mounted; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Takes every byte left with one file (named filler), so that the next
    // write of any size fails; true when the disk is then full.
    bool fill(const QString &filler = QStringLiteral("filler")) const
    {
        const int fd = ::open(QFile::encodeName(filePath(filler)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'x');
        ssize_t written = 0;
        int error = 0;
        do {
            written = ::write(fd, block.constData(), size_t(block.size()));
            error = errno;
        } while (written > 0);
        ::close(fd);
        return written < 0 && error == ENOSPC;
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

} // namespace TestSupport
