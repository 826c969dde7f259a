#pragma once

#include "algsupport_global.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <cstdio>
#include <mutex>

// The library's hourly algorithm log: level-tagged lines appended to one
// file. One process-wide object per library, owned by g_instanceLogger; it
// exists only when the library's initialisation asked for a log. Levels are
// those of QtMsgType: 0 Debug, 1 Warning, 2 Critical, 3 Fatal (nothing stops),
// 4 Info.
class ALGSUPPORT_EXPORT AlgLogger
{
public:
    static AlgLogger *g_instanceLogger;

    static AlgLogger *GetAlgLogger();
    static AlgLogger *GetAlgLogger(const QString &logPath);

    bool InitLogger(const QString &logPath);

    // One line = one locked write followed by a flush, so lines written from
    // many threads never interleave and each has reached the system on return.
    // The time stamp is taken under the lock too: lines stay in time order,
    // and the C library's time-zone state is read by one thread at a time as
    // ThreadSanitizer can see.
    void LogMessage(const QString &message, int level)
    {
        std::lock_guard<std::mutex> locker(m_writeMutex);
        const QByteArray line = FormatMessage(message, level).toUtf8();
        if (!m_logFile)
            return;
        std::fprintf(m_logFile, "%s\n", line.constData());
        std::fflush(m_logFile);
    }

    QString FormatMessage(const QString &message, int level)
    {
        const QString date = QDate::currentDate().toString(Qt::TextDate);
        const QString time = QTime::currentTime().toString(Qt::TextDate);
        return date + QLatin1Char(' ') + time + QLatin1String(": [") + m_levelNames.value(level)
            + QLatin1String("] ") + message;
    }

    AlgLogger();
    ~AlgLogger();

    AlgLogger(const AlgLogger &) = delete;
    AlgLogger &operator=(const AlgLogger &) = delete;

private:
    FILE *m_logFile = nullptr;
    QList<QString> m_levelNames;
    // std::mutex, not QMutex: ThreadSanitizer cannot follow QMutex's slow
    // path inside an uninstrumented Qt.
    std::mutex m_writeMutex;
};
