/*
 * A security policy that imposes nothing: no login and no audit trail, every permission granted,
 * and user details empty apart from a name taken from the environment. Audit messages only go to
 * the log. File access works directly on local paths. Reads go through InputFile with the input
 * size cap and keep each refusal reason per thread. Saves go through AtomicFileWriter and keep
 * their error in the object. File choosers are delegated to the installed FileChooser.
 */
#include "CNoSecurityPolicy.h"

#include "AtomicFileWriter.h"
#include "FileChooser.h"
#include "InputFile.h"
#include "ResultsFactory.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Importers on several pool threads may read at once through one policy:
// each is told its own reason.
thread_local QString t_openFileError;

} // namespace

CNoSecurityPolicy::CNoSecurityPolicy(QObject *parent)
    : QObject(parent)
{
}

CNoSecurityPolicy::~CNoSecurityPolicy() = default;

bool CNoSecurityPolicy::loginRequired()
{
    return false;
}

bool CNoSecurityPolicy::auditTrailRequired()
{
    return false;
}

void CNoSecurityPolicy::setConnectionString(const QString &)
{
}

QString CNoSecurityPolicy::connectionString() const
{
    return QString();
}

// This policy has no connection, login or logout, so each of them reports failure.
bool CNoSecurityPolicy::testConnection(const QString &)
{
    return false;
}

bool CNoSecurityPolicy::login(const QString &, const QString &)
{
    return false;
}

bool CNoSecurityPolicy::logout()
{
    return false;
}

QString CNoSecurityPolicy::role() const
{
    return QString();
}

QString CNoSecurityPolicy::username() const
{
    // "USERNAME" is the Windows variable; Linux and macOS shells set "USER".
    // Audit records must name a user, so fall back to it.
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name;
}

bool CNoSecurityPolicy::hasPermission(int) const
{
    // Every permission id is granted.
    return true;
}

QString CNoSecurityPolicy::firstname() const
{
    return QString();
}

QString CNoSecurityPolicy::lastname() const
{
    return QString();
}

QString CNoSecurityPolicy::middlename() const
{
    return QString();
}

QString CNoSecurityPolicy::computerName() const
{
    return QString();
}

int CNoSecurityPolicy::lockScreenTimeoutMinutes() const
{
    return 0;
}

bool CNoSecurityPolicy::exists(const QUrl &url)
{
    const QString path = url.toLocalFile();
    // A URL that is not local gives an empty path and counts as missing.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool CNoSecurityPolicy::postAuditMessage(const QString &description, const QString &source,
                                         const QString &beforeValue, const QString &afterValue)
{
    qInfo() << description << " (source: " << source << " before: " << beforeValue << " after: " << afterValue
            << ")";
    // The message is only logged with qInfo, yet reported as posted so callers carry on.
    return true;
}

QUrl CNoSecurityPolicy::getSaveFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                                       const QString &filter)
{
    FileChooser *chooser = FileChooser::instance();
    if (!chooser) {
        // With no chooser installed, the empty URL is what callers read as Cancel.
        qWarning() << "No file chooser installed: the save chooser" << caption << "answers Cancel";
        return QUrl();
    }
    const QUrl chosen = chooser->saveFileUrl(parent, caption, dir, filter);
    // Re-parses the chooser's URL from its string form in tolerant mode, which accepts characters
    // such as unencoded spaces.
    return QUrl(chosen.toString(), QUrl::TolerantMode);
}

QUrl CNoSecurityPolicy::getOpenFileUrl(QWidget *parent, const QString &caption, const QUrl &dir,
                                       const QString &filter)
{
    FileChooser *chooser = FileChooser::instance();
    if (!chooser) {
        qWarning() << "No file chooser installed: the open chooser" << caption << "answers Cancel";
        return QUrl();
    }
    const QUrl chosen = chooser->openFileUrl(parent, caption, dir, filter);
    return QUrl(chosen.toString(), QUrl::TolerantMode);
}

QUrl CNoSecurityPolicy::defaultSaveOpenUrl() const
{
    // fromUserInput turns the documents directory path into a file URL.
    return QUrl::fromUserInput(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

bool CNoSecurityPolicy::saveFile(const QUrl &url, const QByteArray &content)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        // Only local files can be saved. Unlike the open error, this message is kept per object
        // rather than per thread.
        m_saveFileError = QStringLiteral("The address is not a local file.");
        return false;
    }
    return AtomicFileWriter::writeFile(path, content, &m_saveFileError);
}

QString CNoSecurityPolicy::saveFileError() const
{
    return m_saveFileError;
}

bool CNoSecurityPolicy::copyFile(const QUrl &url, QFile *source)
{
    const QString path = url.toLocalFile();
    if (!source || path.isEmpty())
        return false;
    // QFile::copy returns false rather than overwrite an existing destination.
    return source->copy(path);
}

QByteArray CNoSecurityPolicy::openFile(const QUrl &url)
{
    // Cleared first so that a successful read leaves no earlier reason behind on this thread.
    t_openFileError.clear();
    // A qrc URL maps to a Qt resource path, so qrc:/data/a.csv becomes :/data/a.csv. Any other URL
    // must be a local file.
    const QString path = url.scheme() == QLatin1String("qrc")
        ? QLatin1Char(':') + url.path(QUrl::FullyDecoded)
        : url.toLocalFile();
    // An empty path gives empty bytes and sets no reason.
    if (path.isEmpty())
        return QByteArray();
    InputFile::Result read = InputFile::read(path, ResultsFactory::MAX_INPUT_FILE_SIZE);
    if (read.refused())
        t_openFileError = read.reason;
    return read.bytes;
}

QString CNoSecurityPolicy::openFileError() const
{
    // Reports only the calling thread's last openFile outcome.
    return t_openFileError;
}

QFile *CNoSecurityPolicy::openAsLocalFile(const QUrl &url)
{
    // Parentless: the caller runs on a pool thread, where this object cannot
    // be a parent, and it owns the file. Unopened: the caller opens it
    // through InputFile, which refuses what is not a regular file.
    return new QFile(url.toLocalFile());
}

bool CNoSecurityPolicy::signFile(const QString &, const QString &, const QString &, const QString &)
{
    // Signing is not supported under this policy and always reports failure.
    return false;
}
