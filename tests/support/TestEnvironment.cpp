/*
 * Builds the shared services a test runs on. The constructor picks the algorithm configuration,
 * which is the fixture file when none is named, and either uses it as is or signs a copy into the
 * temporary folder. It then creates the fake policy and the instrument and user settings, with the
 * instrument settings pointing at that configuration. The make methods hand these same objects to
 * each new test, adapter or binary reader, taking optional substitutes per call. Check isValid()
 * after construction, since signing reports into error() and an empty configuration path counts as
 * failure.
 */
#include "TestEnvironment.h"

#include "BinaryResultsFactory.h"
#include "CInstrumentConfigurationFile.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QSettings>

namespace TestSupport {

TestEnvironment::TestEnvironment(const QString &configPath, Config config)
{
    const QString source =
        configPath.isEmpty() ? testDataPath(QStringLiteral("/curvefitting/alg_config.json")) : configPath;
    if (config == Config::AsIs)
        m_configPath = source;
    else
        m_configPath = signedConfigCopy(source, m_dir, QString(), &m_error);
    m_policy = QSharedPointer<FakeSecurityPolicy>::create();
    m_instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
    // Every test made by makeTest and every factory reads its algorithm configuration through this
    // path.
    m_instrumentSettings->setAlgorithmConfigFileLocation(m_configPath);
    m_userSettings = QSharedPointer<CUserConfigurationFile>::create();
}

TestEnvironment::~TestEnvironment() = default;

bool TestEnvironment::isValid() const
{
    // A signing that produced no path leaves the environment invalid, even when the sandbox and
    // folder are fine.
    return m_sandbox.isValid() && m_dir.isValid() && !m_configPath.isEmpty();
}

QString TestEnvironment::error() const
{
    return m_error;
}

QString TestEnvironment::folder() const
{
    return m_dir.path();
}

QString TestEnvironment::configPath() const
{
    return m_configPath;
}

void TestEnvironment::storeConfigurationLocation() const
{
    QSettings store(QSettings::IniFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                    QCoreApplication::applicationName());
    store.setValue(QStringLiteral("AlgorithmConfigFileLocation"), m_configPath);
    // Written out at once, so code that reads the settings through another QSettings object sees
    // the new location.
    store.sync();
}

SettingsSandbox &TestEnvironment::sandbox()
{
    return m_sandbox;
}

QSharedPointer<FakeSecurityPolicy> TestEnvironment::policy() const
{
    return m_policy;
}

QSharedPointer<CInstrumentConfigurationFile> TestEnvironment::instrumentSettings() const
{
    return m_instrumentSettings;
}

QSharedPointer<CUserConfigurationFile> TestEnvironment::userSettings() const
{
    return m_userSettings;
}

QSharedPointer<CTest> TestEnvironment::makeTest() const
{
    return makeTest(false);
}

QSharedPointer<CTest> TestEnvironment::makeTest(QSharedPointer<CUserConfigurationFile> userSettings) const
{
    return makeTest(false, {}, userSettings);
}

QSharedPointer<CTest> TestEnvironment::makeTest(bool isTemplate, QSharedPointer<SecurityPolicy> policy,
                                                QSharedPointer<CUserConfigurationFile> userSettings) const
{
    // A null policy or user settings falls back to the environment's own. The fake policy is
    // wrapped as a base-class pointer so both branches of the conditional have one type.
    return QSharedPointer<CTest>::create(policy ? policy : QSharedPointer<SecurityPolicy>(m_policy),
                                         m_instrumentSettings, userSettings ? userSettings : m_userSettings,
                                         isTemplate);
}

QSharedPointer<CurveFittingApi> TestEnvironment::makeAdapter(const QString &configPath) const
{
    // A fresh instrument configuration, so pointing an adapter at another file leaves the
    // environment's instrument settings untouched; the user settings stay shared.
    auto instrument = QSharedPointer<CInstrumentConfigurationFile>::create();
    instrument->setAlgorithmConfigFileLocation(configPath);
    return QSharedPointer<CurveFittingApi>::create(instrument, m_userSettings);
}

QSharedPointer<CurveFittingApi> TestEnvironment::makeAdapter() const
{
    return makeAdapter(m_configPath);
}

BinaryResultsFactory *TestEnvironment::makeFactory() const
{
    auto *factory = new BinaryResultsFactory;
    factory->setInstrumentConfigurationFile(m_instrumentSettings);
    factory->setUserConfigurationFile(m_userSettings);
    factory->setSecurityPolicy(m_policy);
    return factory;
}

} // namespace TestSupport
