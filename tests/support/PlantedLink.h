#pragma once

#include "AtomicFileWriter.h"
#include "StickyFolderLink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// Another user racing a save: for its lifetime, every write by name into
// saveFolder() finds a link at its name in the instant after it checked the
// name's link chain (the writer's own seam), whatever stood there before. The link points at a
// file of the user's in a folder of its own (target()). The save goes into
// saveFolder(): for another user's link (owned by nobody, which only root can
// arrange; elsewhere the object is not valid and the test skips) a folder
// every user may write that has the sticky bit, as /tmp; for the user's own,
// a plain folder. The writes may run on any thread.
class PlantedLink
{
public:
    enum Owner { User, OtherUser };

    PlantedLink(const QString &targetName, const QByteArray &targetBytes, Owner owner)
    {
        if (!m_top.isValid() || (owner == OtherUser && ::geteuid() != 0))
            return;
        const QDir top(m_top.path());
        if (!top.mkdir(QStringLiteral("save")) || !top.mkdir(QStringLiteral("mine")))
            return;
        if (owner == OtherUser && ::chmod(QFile::encodeName(saveFolder()).constData(), 01777) != 0)
            return;
        m_target = top.filePath(QStringLiteral("mine/") + targetName);
        QFile target(m_target);
        if (!target.open(QIODevice::WriteOnly) || target.write(targetBytes) != targetBytes.size())
            return;
        target.close();
        const QByteArray pointsAt = QFile::encodeName(m_target);
        const QString inside = QDir(saveFolder()).canonicalPath() + QLatin1Char('/');
        AtomicFileWriter::setAfterCheck([this, owner, pointsAt, inside](const QString &finalPath) {
            // Other files the program writes meanwhile (settings) are left alone.
            if (!finalPath.startsWith(inside))
                return;
            const QByteArray name = QFile::encodeName(finalPath);
            ::unlink(name.constData());
            if (::symlink(pointsAt.constData(), name.constData()) != 0)
                return;
            if (owner == OtherUser && ::lchown(name.constData(), NOBODY, NOBODY) != 0)
                return;
            ++m_planted;
        });
        m_valid = true;
    }
    ~PlantedLink()
    {
        if (m_valid)
            AtomicFileWriter::setAfterCheck({});
    }

    PlantedLink(const PlantedLink &) = delete;
    PlantedLink &operator=(const PlantedLink &) = delete;

    bool isValid() const { return m_valid; }
    QString saveFolder() const { return m_top.filePath(QStringLiteral("save")); }
    // The user's file the links point at, and its folder.
    QString target() const { return m_target; }
    QString targetFolder() const { return m_top.filePath(QStringLiteral("mine")); }
    // What the user's file holds now.
    QByteArray targetBytes() const
    {
        QFile file(m_target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // How many links were planted.
    int planted() const { return m_planted; }

private:
    QTemporaryDir m_top;
    QString m_target;
    std::atomic<int> m_planted{0};
    bool m_valid = false;
};

} // namespace TestSupport
