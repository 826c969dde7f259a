#include "ResultsFactory.h"

#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CUserConfigurationFile.h"

ResultsFactory::ResultsFactory(QObject *parent)
    : QObject(parent)
    , m_securityPolicy(new CNoSecurityPolicy)
{
}

ResultsFactory::~ResultsFactory() = default;

void ResultsFactory::setSecurityPolicy(QSharedPointer<SecurityPolicy> policy)
{
    m_securityPolicy = policy;
}

void ResultsFactory::setUserConfigurationFile(QSharedPointer<CUserConfigurationFile> settings)
{
    m_userConfigurationFile = settings;
}

void ResultsFactory::setInstrumentConfigurationFile(QSharedPointer<CInstrumentConfigurationFile> settings)
{
    m_instrumentConfigurationFile = settings;
}

QSharedPointer<CTest> ResultsFactory::result() const
{
    return m_result;
}

QString ResultsFactory::lastError() const
{
    return m_lastError;
}

bool ResultsFactory::wasCancelled() const
{
    return m_cancelled.load();
}
