#include "AlgLogger.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <unistd.h>

AlgLogger *AlgLogger::g_instanceLogger = nullptr;

AlgLogger *AlgLogger::GetAlgLogger()
{
    return g_instanceLogger;
}

AlgLogger *AlgLogger::GetAlgLogger(const QString &logPath)
{
    if (g_instanceLogger)
        return g_instanceLogger;
    g_instanceLogger = new AlgLogger;
    if (g_instanceLogger->InitLogger(logPath))
        return g_instanceLogger;
    // No log object without a file may remain.
    delete g_instanceLogger;
    g_instanceLogger = nullptr;
    return nullptr;
}

bool AlgLogger::InitLogger(const QString &logPath)
{
    std::unique_lock<std::shared_mutex> locker(m_writeMutex);
    if (m_logFile) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
    // Append mode: lines always go to the end, so two processes of the same
    // hour share one file.
    m_logFile = std::fopen(logPath.toUtf8().constData(), "a+");
    if (!m_logFile)
        return false;
    m_levelNames.clear();
    m_levelNames << QStringLiteral("Debug") << QStringLiteral("Warning") << QStringLiteral("Critical")
                 << QStringLiteral("Fatal") << QStringLiteral("Info");
    return true;
}

AlgLogger::AlgLogger() = default;

AlgLogger::~AlgLogger()
{
    if (m_logFile)
        std::fclose(m_logFile);
    if (g_instanceLogger == this)
        g_instanceLogger = nullptr;
}

QString AlgLogger::TimeStamp()
{
    // The text changes once a second: each thread keeps the last one it made,
    // so that busy threads neither format it per line nor queue for the clock.
    // Making a new one reads the C library's time-zone state, which the
    // library guards with a lock of its own that ThreadSanitizer cannot see:
    // a lock of ours, taken about once a second, makes the order visible.
    thread_local qint64 t_second = -1;
    thread_local QString t_stamp;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != t_second) {
        static std::mutex clockMutex;
        std::lock_guard<std::mutex> locker(clockMutex);
        const QString date = QDate::currentDate().toString(Qt::TextDate);
        const QString time = QTime::currentTime().toString(Qt::TextDate);
        t_stamp = date + QLatin1Char(' ') + time;
        t_second = second;
    }
    return t_stamp;
}

void AlgLogger::writeLine(const QByteArray &line)
{
    // The stream is only the file's owner; writing past its buffer keeps it
    // empty, so the two never reorder lines.
    const int fd = fileno(m_logFile);
    const char *data = line.constData();
    std::size_t left = static_cast<std::size_t>(line.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}
