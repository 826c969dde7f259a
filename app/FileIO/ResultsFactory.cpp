/*
 * Holds what each importer shares: the policy and settings handed to every new test, the result,
 * the error texts, the warnings and the cancel flag. readInput is the only gate for input bytes.
 * It first checks the size of a local file, then reads through readingPolicy(), and a non-empty
 * refusal text from the policy becomes lastErrorDetails. newTest passes the same shared pointers,
 * null ones included, to each CTest it creates.
 */
#include "ResultsFactory.h"

#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"

#include <QDebug>
#include <QFileInfo>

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

QString ResultsFactory::lastErrorDetails() const
{
    return m_lastErrorDetails;
}

bool ResultsFactory::wasCancelled() const
{
    return m_cancelled.load();
}

QStringList ResultsFactory::warnings() const
{
    return m_warnings;
}

void ResultsFactory::addWarning(const QString &text)
{
    m_warnings.append(text);
}

bool ResultsFactory::refuseOversizedFile(const QUrl &url)
{
    // Remote URLs are not size-checked here; only the policy limits what is read of them.
    if (!url.isLocalFile())
        return false;
    const QFileInfo file(url.toLocalFile());
    // A file of exactly MAX_INPUT_FILE_SIZE bytes is still accepted.
    if (file.size() <= MAX_INPUT_FILE_SIZE)
        return false;
    qWarning().noquote() << QStringLiteral("Refusing %1: %2 bytes is above the %3 bytes an input file may have")
                                .arg(url.toString(QUrl::PreferLocalFile))
                                .arg(file.size())
                                .arg(MAX_INPUT_FILE_SIZE);
    m_lastErrorDetails = QStringLiteral("The file has %1 bytes; an input file may have at most %2.")
                             .arg(file.size())
                             .arg(MAX_INPUT_FILE_SIZE);
    return true;
}

bool ResultsFactory::readInput(const QUrl &url, QByteArray *bytes)
{
    // Cleared first, so every false return leaves bytes empty.
    bytes->clear();
    // A local file that says it is too large is not handed to the policy
    // at all; the policy counts what it reads of the others.
    if (refuseOversizedFile(url))
        return false;
    const QSharedPointer<SecurityPolicy> policy = readingPolicy();
    *bytes = policy->openFile(url);
    // Success depends only on the refusal text. A file the policy could not open gives an empty
    // refusal and no bytes, and that counts as true.
    const QString refusal = policy->openFileError();
    if (refusal.isEmpty())
        return true;
    // Any bytes the policy returned along with a refusal are dropped.
    bytes->clear();
    qWarning().noquote() << QStringLiteral("Refusing %1: %2").arg(url.toString(QUrl::PreferLocalFile), refusal);
    m_lastErrorDetails = refusal;
    return false;
}

QSharedPointer<CTest> ResultsFactory::newTest(bool isTemplate) const
{
    // The pointers are passed as they are, so a null policy or null settings reach the test
    // unchanged.
    return QSharedPointer<CTest>::create(m_securityPolicy, m_instrumentConfigurationFile, m_userConfigurationFile,
                                         isTemplate);
}

QSharedPointer<SecurityPolicy> ResultsFactory::readingPolicy() const
{
    // When the policy is null, each call builds a new default policy rather than storing one.
    return m_securityPolicy ? m_securityPolicy : QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy);
}
