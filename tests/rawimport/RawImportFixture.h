/*
 * Gives each raw-import test a signed algorithm configuration in a temporary directory, plus the
 * policy, instrument and user objects that a test built from a template needs. The constructor
 * either signs a copy of the fixture configuration as it is, or reads it, applies the edits and
 * writes a signed result. Any failure leaves the configuration path empty, and isValid reports
 * that. The instrument configuration is then pointed at that path. testFromTemplate combines the
 * shared services with one analyte and loads the template XML into the new test.
 */
#pragma once

#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CRawDataBinaryFile.h"
#include "CTest.h"
#include "CTestXmlStringReader.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "SettingsSandbox.h"
#include "SyntheticDxd.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QVariantMap>

// What the raw-data import tests share: sandboxed settings, a signed copy of
// the algorithm configuration (optionally edited) and the services a test
// built from a template needs. The configuration is a process singleton, so
// an executable uses one configuration.
class RawImportFixture
{
public:
    explicit RawImportFixture(const QVariantMap &configEdits = QVariantMap())
        : m_policy(new TestSupport::FakeSecurityPolicy)
    {
        const QString fixture = QStringLiteral(TEST_DATA_DIR "/rawimport/alg_config.json");
        if (configEdits.isEmpty()) {
            m_configPath = TestSupport::signedConfigCopy(fixture, m_dir, QString(), &m_error);
        } else {
            QFile file(fixture);
            // If the fixture cannot be opened, m_configPath stays empty and m_error is not set, so
            // isValid fails with an empty error().
            if (file.open(QIODevice::ReadOnly)) {
                const QJsonObject root =
                    TestSupport::editedConfig(QJsonDocument::fromJson(file.readAll()).object(), configEdits);
                m_configPath = m_dir.filePath(QStringLiteral("alg_config.json"));
                // A failed write clears the path, so a half-written file is never reported as a
                // usable configuration.
                if (!TestSupport::writeSignedConfig(m_configPath, root, &m_error))
                    m_configPath.clear();
            }
        }
        // This is built after the path is settled, so it receives the final path, even an empty
        // one.
        m_instrument = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
        m_instrument->setAlgorithmConfigFileLocation(m_configPath);
        m_user = QSharedPointer<CUserConfigurationFile>::create();
    }

    bool isValid() const { return m_sandbox.isValid() && m_dir.isValid() && !m_configPath.isEmpty(); }
    QString error() const { return m_error; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy() const { return m_policy; }
    QSharedPointer<CInstrumentConfigurationFile> instrument() const { return m_instrument; }
    QSharedPointer<CUserConfigurationFile> user() const { return m_user; }

    // A test built from the template text the way the importer builds it.
    QSharedPointer<CTest> testFromTemplate(const QString &templateText) const
    {
        auto test = QSharedPointer<CTest>::create(m_policy, m_instrument, m_user, false);
        // The analyte exists before the template is loaded, so the loader sees a test that already
        // has "Analyte 1".
        const int analyte = test->analyteList()->add(QStringLiteral("Analyte 1"));
        test->analyteList()->setOriginalName(analyte, QStringLiteral("Analyte 1"));
        CTestXmlStringReader(templateText).load(*test);
        return test;
    }

private:
    // Members are built in declaration order and destroyed in reverse. The sandbox and directory
    // exist before the configuration is written, and the shared objects are released before the
    // directory is removed.
    TestSupport::SettingsSandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_error;
    QSharedPointer<TestSupport::FakeSecurityPolicy> m_policy;
    QSharedPointer<CInstrumentConfigurationFile> m_instrument;
    QSharedPointer<CUserConfigurationFile> m_user;
};
