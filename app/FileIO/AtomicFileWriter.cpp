#include "AtomicFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed from a target before it counts as a loop, as QSaveFile
// follows them.
constexpr int MAX_LINKS = 128;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates a new empty file of a name no one else holds in folder: O_EXCL, so
// an existing file or link is never opened; the usual mode, so the finished
// file has the permissions any new file of the user would have.
QString createUniqueFile(const QString &folder, const QString &name, QString *reason)
{
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 100 && lastError == EEXIST; ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.%3.tmp")
                                      .arg(folder, name)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray encoded = QFile::encodeName(candidate);
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        lastError = errno;
    }
    *reason = systemReason(lastError);
    return QString();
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
    : m_file(path)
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
    if (m_file.fileName().isEmpty())
        return fail(QStringLiteral("No file name was given."));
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
    return m_file.fileName();
}

QString AtomicFileWriter::errorString() const
{
    return m_error;
}

bool AtomicFileWriter::fail(const QString &reason)
{
    m_failed = true;
    m_error = reason;
    qWarning().noquote() << QStringLiteral("Could not write %1: %2").arg(m_file.fileName(), reason);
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

bool AtomicFileWriter::writeBeside(const QString &target, const std::function<bool(const QString &temporaryPath)> &write,
                                   QString *error)
{
    const auto failed = [&](const QString &reason) {
        qWarning().noquote() << QStringLiteral("Could not write %1: %2").arg(target, reason);
        if (error)
            *error = reason;
        return false;
    };
    if (target.isEmpty())
        return failed(QStringLiteral("No file name was given."));
    // Like the streaming writer (QSaveFile): a chain of links is followed to
    // the file it ends at, which is replaced; every link keeps pointing at it.
    QFileInfo targetInfo(target);
    for (int links = 0; targetInfo.isSymLink(); ++links) {
        if (links == MAX_LINKS)
            return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), systemReason(ELOOP)));
        targetInfo.setFile(targetInfo.symLinkTarget());
    }
    if (targetInfo.exists())
        targetInfo.setFile(targetInfo.canonicalFilePath());
    if (targetInfo.isDir())
        return failed(QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(targetInfo.filePath())));
    // Renaming over a file needs only the folder's permission: refuse what
    // the user may not write, as QSaveFile refuses it.
    if (targetInfo.exists() && !targetInfo.isWritable()) {
        return failed(QStringLiteral("The existing file %1 is not writable.")
                          .arg(QDir::toNativeSeparators(targetInfo.absoluteFilePath())));
    }
    const QString finalPath = targetInfo.absoluteFilePath();

    QString reason;
    const QString temporary = createUniqueFile(targetInfo.absolutePath(), targetInfo.fileName(), &reason);
    if (temporary.isEmpty())
        return failed(reason);
    const QByteArray encodedTemporary = QFile::encodeName(temporary);

    const auto discard = [&](const QString &why) {
        ::unlink(encodedTemporary.constData());
        return failed(why);
    };
    if (!write(temporary))
        return discard(QStringLiteral("The file could not be written."));
    struct stat written {};
    if (::lstat(encodedTemporary.constData(), &written) != 0)
        return discard(QStringLiteral("The written file is gone: %1").arg(systemReason(errno)));
    if (!S_ISREG(written.st_mode))
        return discard(QStringLiteral("The written file is not a regular file."));
    if (written.st_size <= 0)
        return discard(QStringLiteral("Nothing was written."));
    if (!syncToDisk(temporary, &reason))
        return discard(reason);
    // An existing file keeps its permissions, as the streaming writer keeps them.
    struct stat old {};
    const QByteArray encodedFinal = QFile::encodeName(finalPath);
    if (::stat(encodedFinal.constData(), &old) == 0)
        ::chmod(encodedTemporary.constData(), old.st_mode & 07777);
    // rename(2) replaces the target in one step; QFile::rename would refuse.
    if (::rename(encodedTemporary.constData(), encodedFinal.constData()) != 0)
        return discard(systemReason(errno));
    if (error)
        error->clear();
    return true;
}
