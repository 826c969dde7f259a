#include "LuminexFactory.h"

#include "BioPlexMultiAnalyteReader.h"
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
    if (refuseOversizedFile(url))
        return;

    const QSharedPointer<CTest> test = newTest();
    m_result = test;
    test->setDataSourceName(QStringLiteral("Luminex"));

    const QSharedPointer<SecurityPolicy> policy = readingPolicy();
    bool loaded = false;
    if (suffix == QLatin1String("csv")) {
        const QByteArray bytes = policy->openFile(url);
        qInfo().noquote() << QStringLiteral("Reading CSV file ") + url.toString();
        XPonentCsvReader reader(bytes);
        loaded = reader.load(*test);
    } else if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx")) {
        BioPlexMultiAnalyteReader reader(policy->openFile(url), suffix == QLatin1String("xlsx"));
        loaded = reader.load(*test);
        m_lastError = reader.lastError();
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
