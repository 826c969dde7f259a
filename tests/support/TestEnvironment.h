#pragma once

#include "FakeSecurityPolicy.h"
#include "SettingsSandbox.h"

#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

class BinaryResultsFactory;
class CInstrumentConfigurationFile;
class CTest;
class CUserConfigurationFile;
class CurveFittingApi;
class SecurityPolicy;

namespace TestSupport {

// Everything a test of the program runs on: sandboxed settings (created
// first, so nothing touches the machine's), a temporary folder holding a
// signed copy of the algorithm configuration, instrument and user settings
// pointing at it, and the scriptable policy. Tests, benchmarks and the fuzz
// harness build their documents through it; keep one alive for as long as
// anything made from it.
class TestEnvironment
{
public:
    enum class Config {
        // A copy signed by the build's signing tool in the temporary folder.
        SignedCopy,
        // The file itself, already signed (the build's own default).
        AsIs,
    };

    // The curve-fitting fixture configuration unless another is named.
    explicit TestEnvironment(const QString &configPath = QString(), Config config = Config::SignedCopy);
    ~TestEnvironment();

    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    bool isValid() const;
    QString error() const;
    // The temporary folder, removed with the environment.
    QString folder() const;
    QString configPath() const;
    // Points the sandbox's system-scope settings (where only an administrator
    // writes it) at configPath(), as the main window and tests without
    // settings of their own read it.
    void storeConfigurationLocation() const;
    SettingsSandbox &sandbox();

    QSharedPointer<FakeSecurityPolicy> policy() const;
    QSharedPointer<CInstrumentConfigurationFile> instrumentSettings() const;
    QSharedPointer<CUserConfigurationFile> userSettings() const;

    // A results test on the environment's services; user settings or a
    // policy of its own when given.
    QSharedPointer<CTest> makeTest() const;
    QSharedPointer<CTest> makeTest(QSharedPointer<CUserConfigurationFile> userSettings) const;
    QSharedPointer<CTest> makeTest(bool isTemplate, QSharedPointer<SecurityPolicy> policy = {},
                                   QSharedPointer<CUserConfigurationFile> userSettings = {}) const;

    // A curve-fitting adapter on instrument settings of its own.
    QSharedPointer<CurveFittingApi> makeAdapter(const QString &configPath) const;
    QSharedPointer<CurveFittingApi> makeAdapter() const;

    // A binary reader on the environment's policy and settings, as the
    // main window sets it up. The caller owns it.
    BinaryResultsFactory *makeFactory() const;

private:
    SettingsSandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_error;
    QSharedPointer<FakeSecurityPolicy> m_policy;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentSettings;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
};

} // namespace TestSupport
