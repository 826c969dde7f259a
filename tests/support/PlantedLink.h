#pragma once

#include "AtomicFileWriter.h"
#include "StickyFolderLink.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <unistd.h>

namespace TestSupport {

// For its lifetime, every write by name finds a link at its name in the
// instant after it checked the name's link chain (the writer's own seam):
// what another user racing the save would plant there. Whatever stood at the
// name goes; the link points at pointsAt and belongs to nobody when asked
// (only root can hand a link to another user). The writes may run on any
// thread.
class PlantedLink
{
public:
    enum Owner { User, OtherUser };

    PlantedLink(const QString &pointsAt, Owner owner)
        : m_pointsAt(QFile::encodeName(pointsAt))
    {
        AtomicFileWriter::setAfterCheck([this, owner](const QString &finalPath) {
            const QByteArray name = QFile::encodeName(finalPath);
            ::unlink(name.constData());
            if (::symlink(m_pointsAt.constData(), name.constData()) != 0)
                return;
            if (owner == OtherUser && ::lchown(name.constData(), NOBODY, NOBODY) != 0)
                return;
            ++m_planted;
        });
    }
    ~PlantedLink() { AtomicFileWriter::setAfterCheck({}); }

    PlantedLink(const PlantedLink &) = delete;
    PlantedLink &operator=(const PlantedLink &) = delete;

    // How many links were planted.
    int planted() const { return m_planted; }

private:
    QByteArray m_pointsAt;
    std::atomic<int> m_planted{0};
};

} // namespace TestSupport
