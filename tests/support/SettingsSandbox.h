#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// Keeps every settings file of a test inside a temporary folder: sets the
// organisation and application names, turns on QStandardPaths test mode,
// points QSettings at the folder for both scopes and registers the program's
// meta types and built-in resources. Create it before any settings object, a policy or a test
// document (settings objects take the organisation name current at their
// construction), and let those die before it: CI runs as root, so an
// unredirected system-scope write would change the machine's configuration.
class SettingsSandbox
{
public:
    explicit SettingsSandbox(const QString &organizationName = QStringLiteral("Quorin Test Organisation"),
                             const QString &applicationName = QStringLiteral("QuorinTest"));
    ~SettingsSandbox();

    SettingsSandbox(const SettingsSandbox &) = delete;
    SettingsSandbox &operator=(const SettingsSandbox &) = delete;

    bool isValid() const;
    // The folder that QSettings currently uses for the scope.
    QString scopePath(QSettings::Scope scope) const;
    // The INI file of the scope for the sandbox's names.
    QString filePath(QSettings::Scope scope) const;

    // Copies both scopes' files into a fresh folder and points QSettings
    // there. QSettings caches parsed files per process, so a new settings
    // object on the same file reads the cache; after this it reads the disk.
    bool relocate();

private:
    void pointScopesAt(const QString &folder);

    QTemporaryDir m_dir;
    QString m_organizationName;
    QString m_applicationName;
    QString m_current;
    int m_generation = 0;
};

} // namespace TestSupport
