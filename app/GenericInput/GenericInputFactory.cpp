/*
 * Reads a generic-input .xlsx into a new CTest for the results factory. extractResults() accepts
 * only a non-empty URL with an xlsx suffix, reads its bytes, and hands them to a
 * GenericExcelInputReader that shares m_cancelled, so cancel() can stop a load already under way.
 */
#include "GenericInputFactory.h"

#include "CTest.h"
#include "GenericExcelInputReader.h"
#include "SecurityPolicy.h"

#include <QDebug>
#include <QFileInfo>

#include <utility>

GenericInputFactory::GenericInputFactory(QObject *parent)
    : ResultsFactory(parent)
{
}

GenericInputFactory::~GenericInputFactory() = default;

void GenericInputFactory::cancel()
{
    m_cancelled = true;
}

void GenericInputFactory::extractResults(const QUrl &url)
{
    // The result is cleared first, so every early return leaves none.
    m_result.reset();
    if (url.isEmpty() || m_cancelled)
        return;
    const QString suffix = QFileInfo(url.fileName(QUrl::FullyDecoded)).suffix().toLower();
    if (suffix != QLatin1String("xlsx"))
        return;
    qInfo().noquote() << QStringLiteral("Reading file ") + url.toString();
    QByteArray bytes;
    if (!readInput(url, &bytes))
        return;

    const QSharedPointer<CTest> test = newTest();
    m_result = test;
    // std::exchange hands the bytes to the reader and leaves the local empty.
    GenericExcelInputReader reader(std::exchange(bytes, QByteArray()));
    reader.setCancelFlag(&m_cancelled);
    const bool loaded = reader.load(*test);
    m_lastError = reader.lastError();
    m_lastErrorDetails = reader.lastErrorDetails();
    m_warnings.clear();
    // A cancel overrides the outcome: the result and both errors are dropped even if the load
    // finished.
    if (m_cancelled) {
        m_result.reset();
        m_lastError.clear();
        m_lastErrorDetails.clear();
        return;
    }
    if (!loaded) {
        m_result.reset();
        return;
    }
    // The name and file name are cleared; only the data file path records where the data came
    // from.
    test->setName(QString());
    test->setFileName(QUrl());
    test->setDataFilePath(url.toString(QUrl::PreferLocalFile));
    test->setDataSourceName(QStringLiteral("Generic"));
    const QStringList warnings = reader.warnings();
    for (const QString &warning : warnings)
        addWarning(warning);
}
