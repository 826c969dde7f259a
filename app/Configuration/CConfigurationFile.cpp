#include "CConfigurationFile.h"

#include "InputFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The INI file of the scope and names, found without opening any file: a
// store opened by scope reads its file and the scope's fallback files as it
// is made (and would wait on a pipe there, or read a device without end). A
// store for names that no file has gives the scope's folder, wherever
// QSettings::setPath put it.
QString scopeFileName(QSettings::Scope scope, const QString &organization, const QString &application)
{
    const QString probeTail = QStringLiteral("/.quorin-settings-probe/.probe.ini");
    const QString probe =
        QSettings(QSettings::IniFormat, scope, QStringLiteral(".quorin-settings-probe"), QStringLiteral(".probe"))
            .fileName();
    const QString folder = probe.left(probe.size() - probeTail.size());
    // QSettings' own name for a missing organisation.
    const QString org = organization.isEmpty() ? QStringLiteral("Unknown Organization") : organization;
    if (application.isEmpty())
        return folder + QLatin1Char('/') + org + QLatin1String(".ini");
    return folder + QLatin1Char('/') + org + QLatin1Char('/') + application + QLatin1String(".ini");
}

} // namespace

CConfigurationFile::CConfigurationFile(QObject *parent, const QString &applicationName, QSettings::Scope scope)
    : QObject(parent)
    // Opened by its file name: a scope-opened store also holds the scope's
    // fallback files (the machine-wide file under a user's), whose failed
    // synchronisation would count as this file's.
    , m_fileName(scopeFileName(scope, QCoreApplication::organizationName(), applicationName))
{
    // QSettings reads the file as it is made, whatever it is: it is checked
    // first, as every input is.
    const InputFile::Result checked = InputFile::read(m_fileName, InputFile::MAX_SETTINGS_FILE_SIZE);
    if (checked.refused()) {
        m_refusalReason = checked.reason;
        qWarning().noquote() << QStringLiteral("Refusing the settings file %1: %2 The settings keep their "
                                               "defaults and are not stored.")
                                    .arg(QDir::toNativeSeparators(m_fileName), m_refusalReason);
        m_scratch = std::make_unique<QTemporaryDir>();
        m_settings = new QSettings(m_scratch->filePath(QStringLiteral("refused.ini")), QSettings::IniFormat, this);
    } else {
        m_settings = new QSettings(m_fileName, QSettings::IniFormat, this);
    }
}

CConfigurationFile::~CConfigurationFile()
{
    // The store's last synchronisation must happen while its folder exists.
    delete m_settings;
}

QString CConfigurationFile::getFileName() const
{
    return m_fileName;
}

QString CConfigurationFile::refusalReason() const
{
    return m_refusalReason;
}

void CConfigurationFile::readSettings()
{
    loadConfigurationSettings();
    storeConfigurationSettings();
}

bool CConfigurationFile::writeSettings(const QString &path)
{
    storeConfigurationSettings();
    if (!m_refusalReason.isEmpty()) {
        qWarning().noquote() << QStringLiteral("CConfigurationFile::writeSettings: could not synchronise the "
                                               "settings file %1 (refused when read: %2)")
                                    .arg(QDir::toNativeSeparators(m_fileName), m_refusalReason);
        return false;
    }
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
