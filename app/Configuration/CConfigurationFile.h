#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>

class QTemporaryDir;

// Base of the INI settings objects. Typed members of the subclasses move
// between the file and memory as a whole through the two virtual operations;
// nothing else touches the store.
class CConfigurationFile : public QObject
{
    Q_OBJECT

public:
    explicit CConfigurationFile(QObject *parent = nullptr,
                                const QString &applicationName = QCoreApplication::applicationName(),
                                QSettings::Scope scope = QSettings::UserScope);
    ~CConfigurationFile() override;

    QString getFileName() const;
    // Why the file was not read (not a regular file, too large), empty when
    // it was or did not exist. A refused file is left alone: the settings
    // keep their defaults and writeSettings() fails.
    QString refusalReason() const;

    // Loads the file into the members, then stores them back so that the
    // next synchronisation writes a complete set of keys.
    void readSettings();
    // Stores the members and synchronises; a non-empty path other than the
    // store's own file then receives the file under that name. False, with
    // a warning in the log, when the file could not be written (a normal
    // user cannot write the machine-wide file) or not moved to path; the
    // members keep their values either way.
    bool writeSettings(const QString &path);
    void deleteSettingsFile();
    bool makeDirectory(QString path);

    virtual void loadConfigurationSettings();
    virtual void storeConfigurationSettings();

protected:
    QSettings *settings() const { return m_settings; }

private:
    QString m_fileName;
    QString m_refusalReason;
    // Holds the store of a refused file, so that nothing reaches the file.
    std::unique_ptr<QTemporaryDir> m_scratch;
    QSettings *m_settings = nullptr;
};
