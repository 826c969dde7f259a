#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace TestSupport {

// A folder shown at another through bindfs (FUSE) for the scope, with the
// options given: how a test meets a file system that keeps no owners or
// modes of its own (every folder shown 0777, every file as another user's,
// a chmod that fails) as a USB disk or a network share shows them. Only a
// machine with FUSE and bindfs gets one; elsewhere isValid() is false and
// whyNot() says what is missing, for the test's skip message.
class FuseMount
{
public:
    FuseMount(const QString &source, const QString &mountPoint, const QStringList &options)
        : m_mountPoint(mountPoint)
    {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty()) {
            m_whyNot = QStringLiteral("bindfs is not installed");
            return;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // bindfs returns once the mount stands, its daemon serving it. Only
        // root may let other users in without a line in /etc/fuse.conf.
        const QStringList own = ::geteuid() == 0 ? QStringList() : QStringList{QStringLiteral("--no-allow-other")};
        process.start(bindfs, own + options + QStringList{source, mountPoint});
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            m_whyNot = QStringLiteral("bindfs could not mount: %1")
                           .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
            return;
        }
        m_mounted = true;
        if (!isFuse(mountPoint)) {
            m_whyNot = QStringLiteral("bindfs returned, but no FUSE file system is mounted");
            unmount();
        }
    }
    ~FuseMount() { unmount(); }

    FuseMount(const FuseMount &) = delete;
    FuseMount &operator=(const FuseMount &) = delete;

    bool isValid() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }

    // Unmounts now (bindfs's daemon ends with it); true when nothing is
    // mounted any more.
    bool unmount()
    {
        if (!m_mounted)
            return true;
        const QByteArray encoded = QFile::encodeName(m_mountPoint);
        if (::umount2(encoded.constData(), MNT_DETACH) != 0) {
            // A user without the right to unmount asks FUSE's own helper.
            for (const char *helper : {"fusermount3", "fusermount"}) {
                const QString path = QStandardPaths::findExecutable(QString::fromLatin1(helper));
                if (!path.isEmpty()
                    && QProcess::execute(path, {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint}) == 0)
                    break;
            }
        }
        m_mounted = isFuse(m_mountPoint);
        return !m_mounted;
    }

private:
    static bool isFuse(const QString &path)
    {
        constexpr unsigned long FUSE_MAGIC = 0x65735546;
        struct statfs info {};
        return ::statfs(QFile::encodeName(path).constData(), &info) == 0
               && (static_cast<unsigned long>(info.f_type) & 0xffffffffUL) == FUSE_MAGIC;
    }

    QString m_mountPoint;
    QString m_whyNot;
    bool m_mounted = false;
};

} // namespace TestSupport
