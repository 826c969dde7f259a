#pragma once

#include <QByteArray>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include "SettingsSandbox.h"

class CInstrumentConfigurationFile;
class CTest;
class CUserConfigurationFile;

namespace Fuzz {

// What every reader harness needs around it: sandboxed settings, a signed
// algorithm configuration (without one every test built would log a
// configuration failure) and the settings objects a new test shares.
class Environment
{
public:
    Environment();
    ~Environment();

    bool isValid() const;
    QString error() const;
    QSharedPointer<CInstrumentConfigurationFile> instrumentSettings() const { return m_instrumentSettings; }
    QSharedPointer<CUserConfigurationFile> userSettings() const { return m_userSettings; }
    // A scratch folder that lives as long as the environment.
    QString folder() const { return m_dir.path(); }
    QSharedPointer<CTest> makeTest(bool isTemplate) const;

private:
    TestSupport::SettingsSandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_error;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentSettings;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
};

// One input: false when the harness found a fault (the replay fails, the
// fuzzer aborts).
using Feed = std::function<bool(const QByteArray &)>;
using Seeds = std::function<QMap<QString, QByteArray>()>;

// Creates the application object and the environment once per process,
// with the log's debug and info lines off; false when the environment
// cannot be built.
bool setUp(int *argc, char **argv);
Environment &environment();
// Ends what setUp made (the replay; libFuzzer ends the process itself).
void tearDown();

// The replay main: "--write-seeds FOLDER" writes the seeds; otherwise every
// file of the corpus folder (or each file named) is fed once.
int replayMain(int argc, char **argv, const QString &corpus, const Feed &feed, const Seeds &seeds);

} // namespace Fuzz
