/*
 * Redirects QSettings for a test into numbered subfolders of a temporary directory. The
 * constructor points both scopes at folder 0, and relocate() moves to the next number and copies
 * the existing INI files across. scopePath and filePath build their paths from the current folder,
 * so they follow every relocation.
 */
#include "SettingsSandbox.h"

#include "MetaTypes.h"
#include "QuorinResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace TestSupport {

SettingsSandbox::SettingsSandbox(const QString &organizationName, const QString &applicationName)
    : m_organizationName(organizationName)
    , m_applicationName(applicationName)
{
    QCoreApplication::setOrganizationName(organizationName);
    QCoreApplication::setApplicationName(applicationName);
    QStandardPaths::setTestModeEnabled(true);
    registerQuorinMetaTypes();
    initQuorinResources();
    // Starts at generation 0, matching m_generation's initial value; each relocate() then moves to
    // 1, 2 and so on.
    pointScopesAt(m_dir.path() + QLatin1String("/0"));
}

SettingsSandbox::~SettingsSandbox() = default;

bool SettingsSandbox::isValid() const
{
    return m_dir.isValid();
}

QString SettingsSandbox::scopePath(QSettings::Scope scope) const
{
    // For example, after one relocate the user scope is the temporary folder plus "/1/user".
    return m_current + (scope == QSettings::SystemScope ? QLatin1String("/system") : QLatin1String("/user"));
}

QString SettingsSandbox::filePath(QSettings::Scope scope) const
{
    return scopePath(scope) + QLatin1Char('/') + m_organizationName + QLatin1Char('/') + m_applicationName
        + QLatin1String(".ini");
}

bool SettingsSandbox::relocate()
{
    const QString oldUser = filePath(QSettings::UserScope);
    const QString oldSystem = filePath(QSettings::SystemScope);
    // The old paths must be read before this switch, because filePath follows m_current.
    pointScopesAt(m_dir.path() + QLatin1Char('/') + QString::number(++m_generation));
    bool ok = true;
    for (const auto &[from, to] : {std::pair(oldUser, filePath(QSettings::UserScope)),
                                   std::pair(oldSystem, filePath(QSettings::SystemScope))}) {
        // A scope that has no file yet has nothing to copy, and this does not count as a failure.
        if (!QFileInfo::exists(from))
            continue;
        // ok comes last so that every pair is tried even after one fails. QFile::copy does not
        // overwrite, but the fresh generation folder is empty.
        ok = QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) && ok;
    }
    return ok;
}

void SettingsSandbox::pointScopesAt(const QString &folder)
{
    m_current = folder;
    // Both formats get the same paths, so a settings object of either format stays inside the
    // sandbox.
    for (QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat}) {
        QSettings::setPath(format, QSettings::UserScope, scopePath(QSettings::UserScope));
        QSettings::setPath(format, QSettings::SystemScope, scopePath(QSettings::SystemScope));
    }
}

} // namespace TestSupport
