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

// Links followed from a target before it counts as a loop, as QSaveFile
// follows them.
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

// The new, empty file the writer fills: O_EXCL, so nothing already there is
// ever opened; the usual mode, so the finished file has the permissions any
// new file of the user would have.
bool createEmptyFile(const QString &path, QString *reason)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *reason = systemReason(errno);
        return false;
    }
    ::close(fd);
    return true;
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
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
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

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_path(path)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::open()
{
    m_failed = false;
    m_committed = false;
    m_error.clear();
    if (m_path.isEmpty())
        return fail(QStringLiteral("No file name was given."));
    // QSaveFile would follow the links itself, whoever planted them, and
    // rename over the file they end at: it is given that file instead, as
    // the links allow it.
    QString reason;
    const QString finalPath = resolveLinks(m_path, &reason);
    if (finalPath.isEmpty())
        return fail(reason);
    m_file.setFileName(finalPath);
    // Unbuffered: a buffered QSaveFile accepts a write into its buffer and
    // reports a commit as successful although the final flush failed.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    return true;
}

QIODevice *AtomicFileWriter::device()
{
    return &m_file;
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
    // Writes that went through device() are checked here: the error flag
    // catches a failed one, the size on disk a short one.
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    const qint64 expected = m_file.pos();
    const qint64 onDisk = m_file.size();
    if (onDisk != expected)
        return fail(QStringLiteral("The file holds %1 of %2 bytes written.").arg(onDisk).arg(expected));
    if (!m_file.commit())
        return fail(m_file.errorString());
    m_committed = true;
    return true;
}

void AtomicFileWriter::cancel()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
    // commit() after cancelWriting() removes the temporary and writes nothing.
    if (m_file.isOpen())
        m_file.commit();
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
    cancel();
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
    if (target.isEmpty())
        return failed(QStringLiteral("No file name was given."));
    // As the streaming writer: a chain of links is followed to the file it
    // ends at, which is replaced; every link keeps pointing at it.
    QString reason;
    const QString finalPath = resolveLinks(target, &reason);
    if (finalPath.isEmpty())
        return failed(reason);
    const QFileInfo targetInfo(finalPath);
    if (targetInfo.isDir())
        return failed(QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(finalPath)));
    // Renaming over a file needs only the folder's permission: refuse what
    // the user may not write, as QSaveFile refuses it.
    if (targetInfo.exists() && !targetInfo.isWritable()) {
        return failed(QStringLiteral("The existing file %1 is not writable.")
                          .arg(QDir::toNativeSeparators(finalPath)));
    }

    const QString folder = createPrivateFolder(targetInfo.absolutePath(), targetInfo.fileName(), &reason);
    if (folder.isEmpty())
        return failed(reason);
    const QString temporary = folder + QLatin1Char('/') + targetInfo.fileName();
    const QByteArray encodedTemporary = encoded(temporary);
    // Whatever the writer left in the folder goes with it.
    const auto discard = [&](const QString &why) {
        QDir(folder).removeRecursively();
        return failed(why);
    };
    if (!createEmptyFile(temporary, &reason))
        return discard(reason);

    QString writerReason;
    const bool wrote = write(temporary, &writerReason);
    struct stat written {};
    const bool present = ::lstat(encodedTemporary.constData(), &written) == 0;
    const int presentError = errno;
    const bool filled = wrote && present && S_ISREG(written.st_mode) && written.st_size > 0;
    if (!filled && fileSystemFull(folder))
        return discard(systemReason(ENOSPC));
    if (!wrote)
        return discard(!writerReason.isEmpty() ? writerReason : QStringLiteral("The file could not be written."));
    if (!present)
        return discard(QStringLiteral("The written file is gone: %1").arg(systemReason(presentError)));
    if (!S_ISREG(written.st_mode))
        return discard(QStringLiteral("The written file is not a regular file."));
    if (written.st_size <= 0)
        return discard(QStringLiteral("Nothing was written."));
    if (!syncToDisk(temporary, &reason))
        return discard(reason);
    // An existing file keeps its permissions, as the streaming writer keeps them.
    struct stat old {};
    const QByteArray encodedFinal = encoded(finalPath);
    if (::lstat(encodedFinal.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(encodedTemporary.constData(), old.st_mode & 07777);
    // rename(2) replaces the target in one step; QFile::rename would refuse.
    if (::rename(encodedTemporary.constData(), encodedFinal.constData()) != 0)
        return discard(systemReason(errno));
    QDir(folder).removeRecursively();
    if (error)
        error->clear();
    return true;
}
