#include "AtomicFileWriter.h"

#include <QDebug>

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
