#include "AlgLogger.h"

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
    QMutexLocker locker(&m_writeMutex);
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
