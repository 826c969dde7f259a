/*
 * Picks a reader by the file's suffix, hands it the bytes and the cancel flag, and turns its
 * outcome into the factory's result, error texts and warnings. A .csv file has its checksum
 * counted and then goes to the CSV reader; .xls and .xlsx files go to the workbook reader. After
 * loading, a cancel discards the test and the error texts, and a failure logs the warnings and
 * discards the test. A success fills the test's file fields and passes the warnings to addWarning,
 * with any checksum note first.
 */
#include "LuminexFactory.h"

#include "BioPlexMultiAnalyteReader.h"
#include "CTest.h"
#include "SecurityPolicy.h"
#include "XPonentChecksum.h"
#include "XPonentCsvReader.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>

#include <utility>

LuminexFactory::LuminexFactory(QObject *parent)
    : ResultsFactory(parent)
{
}

LuminexFactory::~LuminexFactory() = default;

void LuminexFactory::cancel()
{
    // Only sets the flag: extractResults never clears it and the readers poll it, so one cancel
    // also makes later calls return at once.
    m_cancelled = true;
}

void LuminexFactory::extractResults(const QUrl &url)
{
    // Cleared before any early return, so a failed or cancelled call leaves no test from an
    // earlier one.
    m_result.reset();
    m_lastErrorDetails.clear();
    if (url.isEmpty() || m_cancelled)
        return;
    // Lower-cased, so "RUN.CSV" takes the CSV path; any suffix other than csv, xls or xlsx reads
    // nothing, and the result is reset below.
    const QString suffix = QFileInfo(url.fileName(QUrl::FullyDecoded)).suffix().toLower();
    QByteArray bytes;
    if (!readInput(url, &bytes))
        return;

    const QSharedPointer<CTest> test = newTest();
    // Held as the result while it loads, so the cancel and failure branches below have one place
    // to drop it.
    m_result = test;
    test->setDataSourceName(QStringLiteral("Luminex"));

    const QString fileName = url.fileName(QUrl::FullyDecoded);
    m_warnings.clear();
    QStringList warnings;
    bool loaded = false;
    XPonentChecksum::Result checksum = XPonentChecksum::Matches;
    if (suffix == QLatin1String("csv")) {
        QByteArray csvBytes = std::exchange(bytes, QByteArray());
        qInfo().noquote() << QStringLiteral("Reading CSV file ") + url.toString();
        // Counted first, so that the reader holds the only copy of the bytes
        // and lets it go once it has the rows.
        checksum = XPonentChecksum::check(csvBytes);
        XPonentCsvReader reader(std::exchange(csvBytes, QByteArray()));
        reader.setCancelFlag(&m_cancelled);
        loaded = reader.load(*test);
        warnings = reader.warnings();
        // The box keeps the general message; the reason goes in its details.
        m_lastErrorDetails = reader.refusalReason();
    } else if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx")) {
        BioPlexMultiAnalyteReader reader(std::exchange(bytes, QByteArray()), suffix == QLatin1String("xlsx"));
        reader.setCancelFlag(&m_cancelled);
        loaded = reader.load(*test);
        m_lastError = reader.lastError();
        m_lastErrorDetails = reader.lastErrorDetails();
        warnings = reader.warnings();
    }
    // Checked after the reader returns, so a cancel that came during a successful read still
    // discards the test and any error text.
    if (m_cancelled) {
        m_result.reset();
        m_lastError.clear();
        m_lastErrorDetails.clear();
        return;
    }
    if (!loaded) {
        // Rows passed over may be why nothing was read.
        for (const QString &warning : std::as_const(warnings))
            qWarning().noquote() << warning;
        m_result.reset();
        return;
    }
    if (suffix == QLatin1String("csv")) {
        // Read anyway: the values may all be there, and the user decides.
        switch (checksum) {
        case XPonentChecksum::Matches:
            break;
        case XPonentChecksum::Missing:
            warnings.prepend(QStringLiteral("%1 does not end with its checksum line: it may be incomplete or "
                                            "changed since export.")
                                 .arg(fileName));
            break;
        case XPonentChecksum::Differs:
            warnings.prepend(QStringLiteral("The checksum of %1 does not match its contents: it may be "
                                            "incomplete or changed since export.")
                                 .arg(fileName));
            break;
        }
    }
    // The test has no name or file URL; the source path is kept only as its data file path.
    test->setName(QString());
    test->setFileName(QUrl());
    test->setDataFilePath(url.toString(QUrl::PreferLocalFile));
    test->setAnalysisVersion(QGuiApplication::applicationDisplayName() + QLatin1Char(' ')
                             + QGuiApplication::applicationVersion());
    for (const QString &warning : std::as_const(warnings))
        addWarning(warning);
}
