#include "LuminexFactory.h"

#include "BioPlexMultiAnalyteReader.h"
#include "CNoSecurityPolicy.h"
#include "CTest.h"
#include "SecurityPolicy.h"
#include "XPonentCsvReader.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>

LuminexFactory::LuminexFactory(QObject *parent)
    : ResultsFactory(parent)
{
}

LuminexFactory::~LuminexFactory() = default;

void LuminexFactory::cancel()
{
    m_stopRead = true;
}

void LuminexFactory::extractResults(const QUrl &url)
{
    m_result.reset();
    m_stopRead = false;
    if (url.isEmpty())
        return;
    const QString suffix = QFileInfo(url.fileName(QUrl::FullyDecoded)).suffix().toLower();
    if (refuseOversizedFile(url))
        return;

    const auto test = QSharedPointer<CTest>::create(m_securityPolicy, m_instrumentConfigurationFile,
                                                    m_userConfigurationFile, false);
    m_result = test;
    test->setDataSourceName(QStringLiteral("Luminex"));

    const QSharedPointer<SecurityPolicy> policy =
        m_securityPolicy ? m_securityPolicy : QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy);
    bool loaded = false;
    if (suffix == QLatin1String("csv")) {
        const QByteArray bytes = policy->openFile(url);
        qInfo().noquote() << QStringLiteral("Reading CSV file ") + url.toString();
        XPonentCsvReader reader(bytes);
        loaded = reader.load(*test);
    } else if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx")) {
        BioPlexMultiAnalyteReader reader(policy->openFile(url), suffix == QLatin1String("xlsx"));
        reader.setCancelFlag(&m_stopRead);
        loaded = reader.load(*test);
        m_lastError = reader.lastError();
        if (!loaded && m_stopRead) {
            m_cancelled = true;
            m_lastError.clear();
        }
    }
    if (!loaded) {
        m_result.reset();
        return;
    }
    test->setName(QString());
    test->setFileName(QUrl());
    test->setDataFilePath(url.toString(QUrl::PreferLocalFile));
    test->setAnalysisVersion(QGuiApplication::applicationDisplayName() + QLatin1Char(' ')
                             + QGuiApplication::applicationVersion());
}
