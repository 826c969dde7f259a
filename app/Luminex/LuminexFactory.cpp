#include "LuminexFactory.h"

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
}

void LuminexFactory::extractResults(const QUrl &url)
{
    m_result.reset();
    if (url.isEmpty())
        return;
    const QString suffix = QFileInfo(url.fileName(QUrl::FullyDecoded)).suffix().toLower();
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (file.size() > MAX_FILE_SIZE) {
            qWarning().noquote() << QStringLiteral("Refusing %1: %2 bytes is above the %3 bytes an export may have")
                                        .arg(url.toString(QUrl::PreferLocalFile))
                                        .arg(file.size())
                                        .arg(MAX_FILE_SIZE);
            return;
        }
    }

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
        m_lastError = tr("This file type cannot be opened yet.");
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
