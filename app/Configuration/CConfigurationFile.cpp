#include "CConfigurationFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

CConfigurationFile::CConfigurationFile(QObject *parent, const QString &applicationName, QSettings::Scope scope)
    : QObject(parent)
    // Opened by its file name: a scope-opened store also holds the scope's
    // fallback files (the machine-wide file under a user's), whose failed
    // synchronisation would count as this file's.
    , m_settings(new QSettings(QSettings(QSettings::IniFormat, scope, QCoreApplication::organizationName(),
                                         applicationName)
                                   .fileName(),
                               QSettings::IniFormat, this))
{
}

CConfigurationFile::~CConfigurationFile() = default;

QString CConfigurationFile::getFileName() const
{
    return m_settings->fileName();
}

void CConfigurationFile::readSettings()
{
    loadConfigurationSettings();
    storeConfigurationSettings();
}

bool CConfigurationFile::writeSettings(const QString &path)
{
    storeConfigurationSettings();
    qDebug() << "CConfigurationFile::writeSettings:syncing";
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        const QString reason = m_settings->status() == QSettings::AccessError ? QStringLiteral("access error")
                                                                              : QStringLiteral("format error");
        qWarning().noquote() << QStringLiteral("CConfigurationFile::writeSettings: could not synchronise the "
                                               "settings file %1 (%2)")
                                    .arg(QDir::toNativeSeparators(m_settings->fileName()), reason);
        return false;
    }

    if (path.isEmpty() || path == m_settings->fileName())
        return true;
    if (QFile::exists(path))
        QFile::remove(path);
    if (!QFile::rename(m_settings->fileName(), path)) {
        qWarning().noquote() << QStringLiteral("CConfigurationFile::writeSettings: could not move the settings "
                                               "file %1 to %2")
                                    .arg(QDir::toNativeSeparators(m_settings->fileName()),
                                         QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

void CConfigurationFile::deleteSettingsFile()
{
    QFile::remove(getFileName());
}

bool CConfigurationFile::makeDirectory(QString path)
{
    if (QFileInfo(path).isDir())
        return true;

    QDir dir(QStringLiteral("/"));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!dir.exists(part) && !dir.mkdir(part))
            return false;
        if (!dir.cd(part))
            return false;
    }
    return true;
}

void CConfigurationFile::loadConfigurationSettings()
{
}

void CConfigurationFile::storeConfigurationSettings()
{
}
