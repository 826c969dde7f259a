#pragma once

#include "algsupport_global.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <mutex>
#include <shared_mutex>

// The library's hourly algorithm log: level-tagged lines appended to one
// file. One process-wide object per library, owned by g_instanceLogger; it
// exists only when the library's initialisation asked for a log. Levels are
// those of QtMsgType (AlgLog::Level): 0 Debug, 1 Warning, 2 Critical, 3 Fatal
// (nothing stops), 4 Info.
class ALGSUPPORT_EXPORT AlgLogger
{
public:
    static AlgLogger *g_instanceLogger;

    static AlgLogger *GetAlgLogger();
    static AlgLogger *GetAlgLogger(const QString &logPath);

    bool InitLogger(const QString &logPath);

    // One line = one write(2) of the whole line on the file opened for
    // appending: the system appends each write whole, so lines from many
    // threads never interleave, and nothing is buffered in the process, so
    // each line has reached the system on return. The text and its time stamp
    // are made before any lock; writers share the lock and exclude only a
    // reopening of the file, so threads do not queue behind each other's
    // writes.
    void LogMessage(const QString &message, int level)
    {
        QByteArray line = FormatMessage(message, level).toUtf8();
        line.append('\n');
        std::shared_lock<std::shared_mutex> locker(m_writeMutex);
        if (!m_logFile)
            return;
        writeLine(line);
    }

    QString FormatMessage(const QString &message, int level)
    {
        return TimeStamp() + QLatin1String(": [") + m_levelNames.value(level) + QLatin1String("] ") + message;
    }

    AlgLogger();
    ~AlgLogger();

    AlgLogger(const AlgLogger &) = delete;
    AlgLogger &operator=(const AlgLogger &) = delete;

private:
    // The date and the time of day in Qt's text formats, separated by a
    // blank.
    static QString TimeStamp();

    FILE *m_logFile = nullptr;
    QList<QString> m_levelNames;
    // std::mutex, not QMutex: ThreadSanitizer cannot follow QMutex's slow
    // path inside an uninstrumented Qt.
    std::shared_mutex m_writeMutex;
    void writeLine(const QByteArray &line);
};
