/*
 * Imports one instrument file into the shared test held in m_result, choosing the path from the
 * lowercased last suffix of the URL. Template and result files go through
 * readResultOrTemplateFile, which reads the bytes through the security policy and loads the XML
 * into a new test. Raw-data files go through extractRawData, which takes the template embedded in
 * the binary file, loads it into a new test, and then lets the analyser fill in the raw data while
 * its progress is forwarded. Reader and analyser warnings are passed on through addWarning. Only a
 * successful load gets the data source name and file path stamped on it.
 */
#include "VordaneFactory.h"

#include "CAnalytes.h"
#include "CRawDataBinaryFile.h"
#include "CRawDataFileUrlWrapper.h"
#include "CTest.h"
#include "CTestXmlByteArrayReader.h"
#include "CTestXmlStringReader.h"
#include "DxdRawDataAnalyzer.h"
#include "SecurityPolicy.h"

#include <QDebug>

// The analyser is a child of the factory, so Qt deletes it along with the factory.
VordaneFactory::VordaneFactory(QObject *parent)
    : ResultsFactory(parent)
    , m_analyzer(new DxdRawDataAnalyzer(this))
{
}

QString VordaneFactory::defaultAnalyteName() const
{
    return QStringLiteral("Analyte 1");
}

void VordaneFactory::cancel()
{
    // The analyser is told first and then the flag is set. The flag is atomic because cancel comes
    // from the GUI thread while extractResults runs on a pool thread.
    m_analyzer->cancel();
    m_cancelled.store(true);
}

void VordaneFactory::addDefaultAnalyte(CTest &test) const
{
    // add returns the new analyte's id, and setOriginalName uses that id, so the current name and
    // the original name both start as the default.
    const int analyte = test.analyteList()->add(defaultAnalyteName());
    test.analyteList()->setOriginalName(analyte, defaultAnalyteName());
}

void VordaneFactory::extractResults(const QUrl &url)
{
    // The cancelled flag is not cleared here: a cancel that arrives before
    // the task starts still counts.
    m_result.reset();
    if (url.isEmpty())
        return;
    // The suffix is the text after the last dot, lowercased, so "Run.Plate.DXT" gives "dxt". A
    // name with no dot yields the whole name, which matches none of the three suffixes, so no test
    // is made.
    const QString suffix = url.fileName(QUrl::FullyDecoded).section(QLatin1Char('.'), -1).toLower();
    if (suffix == QLatin1String("dxt") || suffix == QLatin1String("dxr")) {
        // ".dxt" loads as a template and ".dxr" as a result, both with plain false. The returned
        // test has no owner, so the shared pointer takes ownership of it here.
        CTest *test = readResultOrTemplateFile(url, suffix == QLatin1String("dxt"), false);
        if (test)
            m_result = QSharedPointer<CTest>(test);
    } else if (suffix == QLatin1String("dxd")) {
        extractRawData(url);
    }
    // m_result is set only after a successful load. A local file records its local path; any other
    // URL records its string form.
    if (m_result) {
        m_result->setDataSourceName(QStringLiteral("Vordane"));
        m_result->setDataFilePath(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
}

void VordaneFactory::extractRawData(const QUrl &url)
{
    // When the wrapper refuses to open the file, its reason (if any) becomes the error details and
    // is logged, and no test is made.
    CRawDataFileUrlWrapper wrapper(url, m_securityPolicy);
    CRawDataBinaryFile file;
    if (!wrapper.open(file)) {
        m_lastErrorDetails = wrapper.refusalReason();
        if (!m_lastErrorDetails.isEmpty())
            qWarning().noquote() << QStringLiteral("Refusing %1: %2").arg(url.toString(QUrl::PreferLocalFile),
                                                                          m_lastErrorDetails);
    } else {
        // An empty template string means no test is made and m_result stays empty.
        const QString templateText = DxdRawDataAnalyzer::extractTemplateString(file);
        if (!templateText.isEmpty()) {
            m_result = newTest();
            // The default analyte is added before the template loads, the same order
            // readResultOrTemplateFile uses.
            addDefaultAnalyte(*m_result);
            // A template that does not load would leave the test without its
            // plates: no test, and the general message.
            CTestXmlStringReader reader(templateText);
            if (!reader.load(*m_result)) {
                m_result.reset();
            } else {
                for (const QString &warning : reader.warnings())
                    addWarning(warning);
                // Direct: the analyser emits on this thread, and the progress
                // must leave before the task ends, not queue behind it.
                connect(m_analyzer, &DxdRawDataAnalyzer::progress, this, &ResultsFactory::progress,
                        Qt::DirectConnection);
                const bool loaded = m_analyzer->loadRawDataIntoTemplate(m_result, file);
                // Disconnecting right after the load means the analyser's progress reaches this
                // factory only while this file is being processed.
                disconnect(m_analyzer, &DxdRawDataAnalyzer::progress, this, &ResultsFactory::progress);
                // The analyser's message is copied whether or not the load succeeded.
                m_lastError = m_analyzer->getLastErrorMsg();
                if (!loaded)
                    m_result.reset();
                for (const QString &warning : m_analyzer->warnings())
                    addWarning(warning);
            }
        }
    }
    // Reached on every path, including a refused open.
    file.close();
}

CTest *VordaneFactory::readResultOrTemplateFile(const QUrl &url, bool isTemplate, bool plain)
{
    if (url.isEmpty())
        return nullptr;
    qInfo().noquote() << QStringLiteral("Opening file ") + url.toString();
    // The policy reads the whole file, and refuses what is not a regular
    // file or is past the import bound.
    QByteArray bytes;
    // With no security policy, readInput is skipped and the reader is given an empty byte array.
    if (m_securityPolicy && !readInput(url, &bytes)) {
        qCritical().noquote() << QStringLiteral("Could not load test from file ") + url.toString();
        return nullptr;
    }
    CTestXmlByteArrayReader reader(bytes, plain);
    // The test gets the factory's policy and configuration files, and isTemplate decides whether
    // it is built as a template.
    auto *test = new CTest(m_securityPolicy, m_instrumentConfigurationFile, m_userConfigurationFile, isTemplate);
    addDefaultAnalyte(*test);
    if (reader.load(*test)) {
        for (const QString &warning : reader.warnings())
            addWarning(warning);
        // On success the file name and test name are cleared, so the test keeps no name taken from
        // the file.
        test->setFileName(QUrl());
        test->setName(QString());
        return test;
    }
    qCritical().noquote() << QStringLiteral("Could not load test from file ") + url.toString();
    // Nothing else owns the test yet, so a failed load deletes it here.
    delete test;
    return nullptr;
}
