#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// The user no one logs in as, who owns nothing of the tests'.
constexpr uid_t NOBODY = 65534;

// A link named as the file the user chooses, lying in a folder every user
// may write that has the sticky bit (as /tmp), to a file of the user's in a
// folder of its own. The user made the link, or another user (nobody)
// planted it there; only root can hand a link to another user, so elsewhere
// a planted one is not valid and the test skips.
class StickyFolderLink
{
public:
    enum Owner { User, OtherUser };

    StickyFolderLink(const QString &name, const QByteArray &targetBytes, Owner owner)
    {
        if (!m_top.isValid() || (owner == OtherUser && ::geteuid() != 0))
            return;
        const QDir top(m_top.path());
        if (!top.mkdir(QStringLiteral("shared")) || !top.mkdir(QStringLiteral("mine")))
            return;
        m_target = top.filePath(QStringLiteral("mine/") + name);
        m_link = top.filePath(QStringLiteral("shared/") + name);
        QFile target(m_target);
        if (!target.open(QIODevice::WriteOnly) || target.write(targetBytes) != targetBytes.size())
            return;
        target.close();
        const QByteArray link = QFile::encodeName(m_link);
        m_valid = ::symlink(QFile::encodeName(m_target).constData(), link.constData()) == 0
                  && (owner == User || ::lchown(link.constData(), NOBODY, NOBODY) == 0)
                  && ::chmod(QFile::encodeName(sharedFolder()).constData(), 01777) == 0;
    }

    StickyFolderLink(const StickyFolderLink &) = delete;
    StickyFolderLink &operator=(const StickyFolderLink &) = delete;

    bool isValid() const { return m_valid; }
    // The name the user chooses: the link.
    QString link() const { return m_link; }
    // The user's file the link points at.
    QString target() const { return m_target; }
    QString sharedFolder() const { return m_top.filePath(QStringLiteral("shared")); }
    QString targetFolder() const { return m_top.filePath(QStringLiteral("mine")); }

private:
    QTemporaryDir m_top;
    QString m_link;
    QString m_target;
    bool m_valid = false;
};

} // namespace TestSupport
