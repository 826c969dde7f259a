#include "AtomicFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

AtomicFileWriter::AfterCheck s_afterCheck;

// Links followed from a target before it counts as a loop.
constexpr int MAX_LINKS = 128;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path.isEmpty() ? QStringLiteral("/") : path);
}

// Follows the links on path the way opening it does, one name at a time, and
// returns the path of what it ends at (which need not exist yet). A link in a
// folder that every user may write and that has the sticky bit (/tmp) is
// followed only when it belongs to the user or to the folder's owner: the
// rule the system applies when it opens a file (protected symlinks), so a
// link another user planted there never redirects the write. Both writers
// replace the file this returns, by a rename the system's rule never sees,
// so this is the one place that rule is kept.
QString resolveLinks(const QString &target, QString *reason)
{
    QStringList pending = QFileInfo(target).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved; // empty: the root folder
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            resolved.truncate(qMax(0, resolved.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString candidate = resolved + QLatin1Char('/') + name;
        struct stat link {};
        if (::lstat(encoded(candidate).constData(), &link) != 0) {
            // Only the last name may be missing: the file to be made.
            if (!pending.isEmpty()) {
                *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(candidate), systemReason(errno));
                return QString();
            }
            resolved = candidate;
            continue;
        }
        if (!S_ISLNK(link.st_mode)) {
            resolved = candidate;
            continue;
        }
        if (++links > MAX_LINKS) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), systemReason(ELOOP));
            return QString();
        }
        struct stat folder {};
        if (::stat(encoded(resolved).constData(), &folder) != 0) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(resolved), systemReason(errno));
            return QString();
        }
        const bool sharedSticky = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        if (sharedSticky && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(candidate), systemReason(EACCES));
            return QString();
        }
        QByteArray text(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(encoded(candidate).constData(), text.data(), size_t(text.size()));
        if (length < 0 || length >= text.size()) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(candidate),
                                                   systemReason(length < 0 ? errno : ENAMETOOLONG));
            return QString();
        }
        text.truncate(int(length));
        if (text.startsWith('/'))
            resolved.clear();
        pending = QFile::decodeName(text).split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

// A folder beside the file replaced, on its file system, that only the user
// may enter (mkdtemp makes it 0700 under a name no one else holds).
QString createPrivateFolder(const QString &folder, const QString &name, QString *reason)
{
    // A long file name leaves room for the folder's unique ending.
    QByteArray pattern = encoded(QStringLiteral("%1/.%2.").arg(folder, name.left(64)));
    pattern += "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        *reason = systemReason(errno);
        return QString();
    }
    return QFile::decodeName(pattern);
}

// After a failed write: when the file system has no room left for the user,
// that is why, whatever the writer made of it (a zip library's generic error,
// a printer that says nothing).
bool fileSystemFull(const QString &folder)
{
    struct statvfs info {};
    if (::statvfs(encoded(folder).constData(), &info) != 0)
        return false;
    // Root may write into the blocks kept back from other users.
    return (::geteuid() == 0 ? info.f_bfree : info.f_bavail) == 0;
}

// The temporary's bytes must be on the disk before it takes the target's name.
bool syncToDisk(const QString &path, QString *reason)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemReason(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        *reason = systemReason(errno);
    ::close(fd);
    return synced;
}

} // namespace

// How every write by name replaces its target. The chain of links is
// resolved once, by the rule above, and from then on nothing follows a link
// at the name: the new file is made in a folder of the user's own beside the
// file the chain ends at, and rename(2) puts it in that file's place. rename
// replaces whatever stands at the name then, a link included, and never
// follows one, so a link another user plants there after the check is
// either refused by the system (the sticky bit) or replaced by the saved file
// itself; the file it points at is never touched.
struct AtomicFileWriter::Replacement
{
    // Where the target's links end: the name replaced.
    QString finalPath;
    // The private folder and the new file inside it.
    QString folder;
    QString temporary;
    // The permission bits of the file replaced as they were at the check
    // (a new file keeps those it was made with); -1 for none.
    int mode = -1;

    // Resolves and checks the target and makes the private folder with the
    // new, empty file in it. Returns the file's descriptor, open for writing,
    // or -1 with *reason set.
    int prepare(const QString &target, QString *reason)
    {
        if (target.isEmpty()) {
            *reason = QStringLiteral("No file name was given.");
            return -1;
        }
        finalPath = resolveLinks(target, reason);
        if (finalPath.isEmpty())
            return -1;
        if (s_afterCheck)
            s_afterCheck(finalPath);
        // What stands at the name is looked at itself, never through a link.
        const QByteArray name = encoded(finalPath);
        struct stat existing {};
        if (::lstat(name.constData(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode)) {
                *reason = QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(finalPath));
                return -1;
            }
            // Renaming over a file needs only the folder's permission: what
            // the user may not write is refused, as opening it would be.
            if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_SYMLINK_NOFOLLOW) != 0) {
                *reason = QStringLiteral("The existing file %1 is not writable.")
                              .arg(QDir::toNativeSeparators(finalPath));
                return -1;
            }
            // The permission bits only: a set-user-ID bit is no file's to hand on.
            if (S_ISREG(existing.st_mode))
                mode = int(existing.st_mode & 0777);
        }
        const int slash = finalPath.lastIndexOf(QLatin1Char('/'));
        const QString fileName = finalPath.mid(slash + 1);
        folder = createPrivateFolder(slash > 0 ? finalPath.left(slash) : QStringLiteral("/"), fileName, reason);
        if (folder.isEmpty())
            return -1;
        temporary = folder + QLatin1Char('/') + fileName;
        // O_EXCL: nothing already there is ever opened. The usual mode, so a
        // new file has the permissions any new file of the user would have.
        const int fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            *reason = systemReason(errno);
            discard();
            return -1;
        }
        return fd;
    }

    // Gives the new file the permissions of the one it replaces and puts it
    // in its place; the private folder goes either way.
    bool finish(QString *reason)
    {
        const QByteArray encodedTemporary = encoded(temporary);
        if (mode >= 0 && ::chmod(encodedTemporary.constData(), mode_t(mode)) != 0) {
            *reason = systemReason(errno);
            discard();
            return false;
        }
        // rename(2) replaces the target in one step; QFile::rename would refuse.
        if (::rename(encodedTemporary.constData(), encoded(finalPath).constData()) != 0) {
            *reason = systemReason(errno);
            discard();
            return false;
        }
        discard();
        return true;
    }

    // Removes the private folder and whatever is left in it.
    void discard()
    {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        folder.clear();
        temporary.clear();
    }
};

// What device() hands out: a write either goes whole into the new file or
// fails the writer. The file's own device would take part of a write when
// the disk fills and report only the shorter count, which a streaming
// writer need not check.
class AtomicFileWriter::Device : public QIODevice
{
public:
    explicit Device(AtomicFileWriter *writer)
        : m_writer(writer)
    {
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        return m_writer->write(QByteArray::fromRawData(data, qsizetype(length))) ? length : -1;
    }

private:
    AtomicFileWriter *m_writer;
};

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_path(path)
    , m_replacement(new Replacement)
    , m_device(new Device(this))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::open()
{
    cancel();
    m_failed = false;
    m_committed = false;
    m_error.clear();
    *m_replacement = Replacement();
    QString reason;
    const int fd = m_replacement->prepare(m_path, &reason);
    if (fd < 0)
        return fail(reason);
    // Unbuffered: every failed write (full disk, size limit, quota) is seen
    // where it happens, never in a final flush.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(m_file.errorString());
    }
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

QIODevice *AtomicFileWriter::device()
{
    return m_device.get();
}

bool AtomicFileWriter::write(const QByteArray &bytes)
{
    if (m_failed)
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open for writing."));
    // A short write is tried again for the rest: the second attempt fails
    // with the system's reason (disk full, size limit) the user is shown.
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = m_file.write(data, left);
        if (written <= 0) {
            return fail(m_file.error() != QFileDevice::NoError
                            ? m_file.errorString()
                            : QStringLiteral("Only %1 of %2 bytes could be written.")
                                  .arg(bytes.size() - left)
                                  .arg(bytes.size()));
        }
        data += written;
        left -= written;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_committed)
        return true;
    if (m_failed)
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open for writing."));
    // The size on disk must be every byte written: what the system took.
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    const qint64 expected = m_file.pos();
    const qint64 onDisk = m_file.size();
    if (onDisk != expected)
        return fail(QStringLiteral("The file holds %1 of %2 bytes written.").arg(onDisk).arg(expected));
    if (::fsync(m_file.handle()) != 0)
        return fail(systemReason(errno));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    QString reason;
    if (!m_replacement->finish(&reason))
        return fail(reason);
    m_device->close();
    m_committed = true;
    return true;
}

void AtomicFileWriter::cancel()
{
    m_device->close();
    discard();
}

void AtomicFileWriter::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_committed)
        m_replacement->discard();
}

QString AtomicFileWriter::path() const
{
    return m_path;
}

QString AtomicFileWriter::errorString() const
{
    return m_error;
}

bool AtomicFileWriter::fail(const QString &reason)
{
    m_failed = true;
    m_error = reason;
    qWarning().noquote() << QStringLiteral("Could not write %1: %2").arg(m_path, reason);
    // The device stays open: this may run inside one of its writes. Its
    // further writes fail as this writer has.
    discard();
    return false;
}

bool AtomicFileWriter::writeFile(const QString &path, const QByteArray &content, QString *error)
{
    AtomicFileWriter writer(path);
    const bool ok = writer.open() && writer.write(content) && writer.commit();
    if (error)
        *error = ok ? QString() : writer.errorString();
    return ok;
}

bool AtomicFileWriter::writeBeside(const QString &target, const PathWriter &write, QString *error)
{
    const auto failed = [&](const QString &reason) {
        qWarning().noquote() << QStringLiteral("Could not write %1: %2").arg(target, reason);
        if (error)
            *error = reason;
        return false;
    };
    Replacement replacement;
    QString reason;
    const int fd = replacement.prepare(target, &reason);
    if (fd < 0)
        return failed(reason);
    // The writer opens the file again by its name, inside the private folder.
    ::close(fd);
    // Whatever the writer left in the folder goes with it.
    const auto discard = [&](const QString &why) {
        replacement.discard();
        return failed(why);
    };

    QString writerReason;
    const bool wrote = write(replacement.temporary, &writerReason);
    const QByteArray encodedTemporary = encoded(replacement.temporary);
    struct stat written {};
    const bool present = ::lstat(encodedTemporary.constData(), &written) == 0;
    const int presentError = errno;
    const bool filled = wrote && present && S_ISREG(written.st_mode) && written.st_size > 0;
    if (!filled && fileSystemFull(replacement.folder))
        return discard(systemReason(ENOSPC));
    if (!wrote)
        return discard(!writerReason.isEmpty() ? writerReason : QStringLiteral("The file could not be written."));
    if (!present)
        return discard(QStringLiteral("The written file is gone: %1").arg(systemReason(presentError)));
    if (!S_ISREG(written.st_mode))
        return discard(QStringLiteral("The written file is not a regular file."));
    if (written.st_size <= 0)
        return discard(QStringLiteral("Nothing was written."));
    if (!syncToDisk(replacement.temporary, &reason))
        return discard(reason);
    if (!replacement.finish(&reason))
        return failed(reason);
    if (error)
        error->clear();
    return true;
}

void AtomicFileWriter::setAfterCheck(const AfterCheck &afterCheck)
{
    s_afterCheck = afterCheck;
}
