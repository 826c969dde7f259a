#include "ProgramLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdlib>

namespace {

// Pool threads log while the GUI thread does: one lock around the lazy open
// and every write keeps lines whole.
QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

QFile &logFile()
{
    static QFile file;
    return file;
}

// Set when the log file could not be opened: the handler then stops trying
// on every message (under the mutex, like the file).
bool s_openFailed = false;

// Opens the named log file once; false when it cannot be.
bool openLogFile(QFile &file)
{
    if (file.isOpen())
        return true;
    if (s_openFailed || file.fileName().isEmpty())
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        s_openFailed = true;
    return file.isOpen();
}

const QString DATE_FORMAT = QStringLiteral("yyyy.MM.dd");

} // namespace

namespace ProgramLog {

QString logDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Logs");
}

QString logFilePath()
{
    QMutexLocker locker(&logMutex());
    return logFile().fileName();
}

QString unwritableFolder()
{
    QMutexLocker locker(&logMutex());
    const QFile &file = logFile();
    return s_openFailed ? QFileInfo(file.fileName()).absolutePath() : QString();
}

bool isWritableFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString formatMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
        // One arg() call: a "%1" inside the message is not expanded again.
        return QStringLiteral("Debug | %1 | %2:%3")
            .arg(message, context.file ? QString::fromUtf8(context.file) : QString(),
                 QString::number(context.line));
    case QtInfoMsg:
        return QStringLiteral("Info | %1").arg(message);
    case QtWarningMsg:
        return QStringLiteral("Warning | %1").arg(message);
    case QtCriticalMsg:
        return QStringLiteral("Critical | %1").arg(message);
    case QtFatalMsg:
        return QStringLiteral("Fatal | %1").arg(message);
    }
    return message;
}

QStringList removeExpiredLogFiles(const QDir &folder, const QDate &today, int retentionDays)
{
    QStringList removed;
    if (!folder.exists())
        return removed;
    const QDate cutoff = today.addDays(-retentionDays);
    const QStringList names = folder.entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        // Only names that start with a real date are logs of ours; anything
        // else in the folder is left alone.
        const QDate date = QDate::fromString(name.left(10), DATE_FORMAT);
        if (!date.isValid() || date >= cutoff)
            continue;
        qInfo().noquote() << QStringLiteral("Deleting log file:  ") + name;
        const QString path = folder.absoluteFilePath(name);
        if (QFile::exists(path) && QFile::remove(path))
            removed.append(name);
    }
    return removed;
}

} // namespace ProgramLog

void setupLogDirectory()
{
    const QString folder = ProgramLog::logDirectory();
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    bool opened = false;
    {
        QMutexLocker locker(&logMutex());
        QFile &file = logFile();
        if (file.isOpen())
            file.close();
        s_openFailed = false;
        file.setFileName(dir.absolutePath() + QLatin1Char('/') + QDate::currentDate().toString(DATE_FORMAT)
                         + QStringLiteral("--quorin.log"));
        // Opened now, so that the window can tell at once when it cannot be.
        opened = openLogFile(file);
    }
    qDebug().noquote() << QStringLiteral("Using log directory:") << folder;
    if (!opened)
        qWarning().noquote() << QStringLiteral("The log folder cannot be written, logging is off:") << folder;
}

void myMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm.ss.zzz")) + QStringLiteral(" | ")
        + ProgramLog::formatMessage(type, context, message);
    {
        QMutexLocker locker(&logMutex());
        QFile &file = logFile();
        if (openLogFile(file)) {
            QTextStream stream(&file);
            stream.setEncoding(QStringConverter::Utf8);
            stream << line << "\r\n";
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}
