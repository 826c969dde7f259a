#include "DxdRawDataAnalyzer.h"

#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTestXmlReader.h"
#include "CUserConfigurationFile.h"
#include "DxdResultProcessor.h"
#include "Peakwise.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFuture>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>

namespace {

// How long the loading thread waits at most between looks at a running batch.
constexpr int POLL_MILLISECONDS = 2;

// While a batch runs, the loading thread (a pool task itself) gives its pool
// slot to the batch: with one pool thread the batch would otherwise never
// start.
class PoolSlotLoan
{
public:
    PoolSlotLoan()
        : m_pool(QThreadPool::globalInstance())
        , m_lent(m_pool->contains(QThread::currentThread()))
    {
        if (m_lent)
            m_pool->releaseThread();
    }
    ~PoolSlotLoan()
    {
        if (m_lent)
            m_pool->reserveThread();
    }
    PoolSlotLoan(const PoolSlotLoan &) = delete;
    PoolSlotLoan &operator=(const PoolSlotLoan &) = delete;

private:
    QThreadPool *m_pool;
    bool m_lent;
};

} // namespace

DxdRawDataAnalyzer::DxdRawDataAnalyzer(QObject *parent)
    : QObject(parent)
{
}

DxdRawDataAnalyzer::~DxdRawDataAnalyzer() = default;

QString DxdRawDataAnalyzer::getLastErrorMsg() const
{
    return m_lastErrorMsg;
}

void DxdRawDataAnalyzer::cancel()
{
    m_cancelled.store(true);
}

QString DxdRawDataAnalyzer::extractTemplateString(CRawDataBinaryFile &file)
{
    if (!file.isOpen()) {
        qWarning() << "Tried to extract template string before calling Open()!";
        return QString();
    }
    QStringList lines;
    file.getHeader(lines);
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(QLatin1String("Template:")))
            return line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
    }
    return QString();
}

QStringList DxdRawDataAnalyzer::extractPlateTypes(const QStringList &headerLines)
{
    for (const QString &line : headerLines) {
        if (line.startsWith(QLatin1String("PlateTypes: ")))
            return line.section(QLatin1Char(':'), 1, 1).trimmed().split(QLatin1Char(';'));
    }
    return QStringList();
}

QString DxdRawDataAnalyzer::getPlateType(int index, const QStringList &plateTypes)
{
    if (index < 0 || index >= plateTypes.size())
        return QStringLiteral("Unknown");
    return plateTypes.at(index);
}

void DxdRawDataAnalyzer::setErrorMsgWrongSize(QSharedPointer<CTest> test, int plateNumber)
{
    const CPlateData *plate = test->plateList()->at(plateNumber);
    m_lastErrorMsg = QStringLiteral("Tried to load data from a 384 well plate into plate \"")
                     + (plate ? plate->name() : QString())
                     + QStringLiteral("\", which has 96 wells. Please ensure that the plate sizes in the template "
                                      "file match the plate sizes in the data set and try again.");
}

void DxdRawDataAnalyzer::setErrorMsgWrongNumPlates(QSharedPointer<CTest> test, int plateNumber)
{
    m_lastErrorMsg = QStringLiteral("This DXD file contains ") + QString::number(qint64(plateNumber) + 1)
                     + QStringLiteral(" or more plates, but the selected template only has ")
                     + QString::number(test->plateList()->size())
                     + QStringLiteral(". Please edit the template to add additional plates, or select a different "
                                      "template file");
}

void DxdRawDataAnalyzer::setErrorMsgCorruptDxd(CRawDataBinaryFile::RawFileError error)
{
    m_lastErrorMsg = QGuiApplication::applicationDisplayName()
                     + QStringLiteral(" encountered an error reading this DXD file. The file may have been modified "
                                      "outside of the application, or the data has been corrupted. Please try again "
                                      "with a different DXD File.\n\nError Code: ")
                     + QString::number(int(error));
}

void DxdRawDataAnalyzer::setErrorMsgCancelled()
{
    m_lastErrorMsg = QStringLiteral("Cancelled");
}

bool DxdRawDataAnalyzer::loadRawDataIntoTemplate(QSharedPointer<CTest> testTemplate,
                                                 CRawDataBinaryFile &rawDataFile)
{
    m_lastErrorMsg.clear();
    m_warnings.clear();
    const int total = countWells(testTemplate, rawDataFile);
    if (total < 0)
        return false;
    qInfo().noquote() << QStringLiteral("DXD Last File Error:") << rawDataFile.lastError();
    const int error = rawDataFile.lastError();
    if (error == CRawDataBinaryFile::NoError || error == CRawDataBinaryFile::EndOfData)
        return extractWells(total, testTemplate, rawDataFile);
    setErrorMsgCorruptDxd(CRawDataBinaryFile::RawFileError(error));
    return false;
}

bool DxdRawDataAnalyzer::fitsTemplate(const CFileWellResult &record, QSharedPointer<CTest> test)
{
    CPlates *plates = test->plateList();
    // Negative numbers index nothing in the template: the file is damaged.
    if (record.m_plateNumber < 0 || record.m_wellNumber < 0) {
        setErrorMsgCorruptDxd(CRawDataBinaryFile::CorruptData);
        return false;
    }
    if (record.m_plateNumber >= plates->size()) {
        setErrorMsgWrongNumPlates(test, record.m_plateNumber);
        return false;
    }
    const CPlateData *plate = plates->at(record.m_plateNumber);
    if (!plate || record.m_wellNumber >= plate->numWells()) {
        setErrorMsgWrongSize(test, record.m_plateNumber);
        return false;
    }
    return true;
}

int DxdRawDataAnalyzer::countWells(QSharedPointer<CTest> test, CRawDataBinaryFile &file)
{
    // Records are read here one by one and checked against the template;
    // their checksums and series are verified CHUNK_SIZE at a time on the
    // pool while the next chunk is read. The outcome is that of reading them
    // in order: a record that does not verify ends the pass with the file's
    // error for it, even when a later record does not fit the template.
    struct Unverified
    {
        CFileWellResult record;
        QByteArray focusBlock;
        QByteArray wellScanBlock;
        int error = CRawDataBinaryFile::NoError;
    };
    PoolSlotLoan loan;
    QList<Unverified> reading;
    QList<Unverified> verifying;
    QFuture<void> running;
    // The hand-overs of the records to the pool and of the verified records
    // back: the thread pool's and the future's own ordering live in Qt, where
    // ThreadSanitizer cannot see it; these atomics state it.
    std::atomic<int> launched{0};
    std::atomic<int> verified{0};
    int verifyingFirst = 0;
    int count = 0;

    const auto launch = [&]() {
        verifying = std::move(reading);
        reading.clear();
        verifyingFirst = count - int(verifying.size());
        launched.fetch_add(1, std::memory_order_release);
        running = QtConcurrent::map(QThreadPool::globalInstance(), verifying, [&launched, &verified](Unverified &u) {
            launched.load(std::memory_order_acquire);
            u.error = CRawDataBinaryFile::verifyBlocks(u.record, u.focusBlock, u.wellScanBlock);
            // Only the outcome is kept.
            u = Unverified{CFileWellResult(), QByteArray(), QByteArray(), u.error};
            verified.fetch_add(1, std::memory_order_release);
        });
    };
    // Waits for the running chunk: the index of its first record that does
    // not verify, or -1.
    const auto collect = [&]() {
        running.waitForFinished();
        verified.load(std::memory_order_acquire);
        running = QFuture<void>();
        for (qsizetype i = 0; i < verifying.size(); ++i) {
            if (verifying.at(i).error != CRawDataBinaryFile::NoError)
                return verifyingFirst + int(i);
        }
        verifying.clear();
        return -1;
    };
    // Everything read so far: the index of the first record that does not
    // verify, or -1.
    const auto verifyAll = [&]() {
        const int bad = collect();
        if (bad >= 0)
            return bad;
        launch();
        return collect();
    };
    // Reads the failing record again in the ordinary way, so that the file
    // reports its error.
    const auto failAt = [this, &file](int index) {
        m_lastErrorMsg.clear();
        QStringList lines;
        CFileWellResult record;
        file.readNthResult(index, lines, record);
        return index;
    };

    QStringList lines;
    CFileWellResult record;
    for (;;) {
        QByteArray focusBlock;
        QByteArray wellScanBlock;
        if (!file.readResultBlocks(lines, record, focusBlock, wellScanBlock))
            break;
        if (m_cancelled.load()) {
            running.waitForFinished();
            return -1;
        }
        if (!fitsTemplate(record, test)) {
            const int bad = verifyAll();
            return bad >= 0 ? failAt(bad) : -1;
        }
        emit progress(0, 0);
        QCoreApplication::processEvents();
        ++count;
        reading.append({record, focusBlock, wellScanBlock});
        if (reading.size() == CHUNK_SIZE) {
            const int bad = collect();
            if (bad >= 0)
                return failAt(bad);
            launch();
        }
    }
    // The error of the read that ended the pass stays the file's.
    const int bad = verifyAll();
    return bad >= 0 ? failAt(bad) : count;
}

bool DxdRawDataAnalyzer::extractWells(int total, QSharedPointer<CTest> test, CRawDataBinaryFile &file)
{
    QStringList header;
    file.getHeader(header);
    header << QStringLiteral("AnalysisVersion: ") + QCoreApplication::applicationVersion();
    m_warnings = CTestXmlReader::populateTestHeader(header, *test);
    const QStringList plateTypes = extractPlateTypes(header);

    const QSharedPointer<Peakwise> processor = QSharedPointer<Peakwise>::create();
    AnalysisParams params;
    params.AcqBinTime = 10;
    params.AnalysisBinTime = 40;
    params.BaselineNoise = 0.0;
    params.NumOfSigma = 6.0;
    params.SampleNoiseWeight = 0.95;
    params.NormalizeWellScanTimeInSeconds = 1;
    params.DeadTimeInNanoSec = 20;
    params.MinimumNumBins = 500;
    params.SimulatedEarlyTerminationEnabled = false;
    params.ReservedFactor = 2.5;
    params.ReservedCount1 = 20;
    params.ReservedCount2 = 20;
    const QSharedPointer<CInstrumentConfigurationFile> instrument = test->instrumentConfigurationFile();
    const QSharedPointer<CUserConfigurationFile> user = test->userConfigurationFile();
    const QString configPath = instrument ? instrument->algorithmConfigFileLocation() : QString();
    if (!processor->initialize(configPath, &params, user && user->getPeakwiseLogEnabled()))
        return false;
    processor->params->AcqBinTime = 10;
    processor->params->AnalysisBinTime = 10;
    processor->updateAnalysisParameters();

    emit progress(0, total);
    bool result = true;
    if (m_cancelled.load()) {
        setErrorMsgCancelled();
        result = false;
    }
    file.goto1stResult();

    int finished = 0;
    int read = 0;
    // Why the reading stopped early: a record that no longer reads or fits
    // (the file changed since the record pass). Reported once the batches
    // read before it are written.
    bool readFailed = false;
    int readError = CRawDataBinaryFile::NoError;
    QString readFailureMessage;
    CFileWellResult record;
    QStringList lines;

    // Reads the next record into batch; false when there is none to read.
    const auto readOne = [&](QList<DxdResultProcessor> &batch) {
        if (read >= total || readFailed)
            return false;
        QByteArray focusBlock;
        QByteArray wellScanBlock;
        if (!file.readResultBlocks(lines, record, focusBlock, wellScanBlock)) {
            readFailed = true;
            readError = file.lastError();
            return false;
        }
        const QString previous = m_lastErrorMsg;
        if (!fitsTemplate(record, test)) {
            readFailed = true;
            readFailureMessage = m_lastErrorMsg;
            m_lastErrorMsg = previous;
            return false;
        }
        if (QLoggingCategory::defaultCategory()->isInfoEnabled())
            qInfo().noquote() << QStringLiteral("got result ") + record.toString();
        batch.append(DxdResultProcessor(processor, record, getPlateType(record.m_plateTypeIndex, plateTypes),
                                        focusBlock, wellScanBlock));
        ++read;
        return true;
    };

    QList<DxdResultProcessor> batch;
    while (result && batch.size() < CHUNK_SIZE && readOne(batch))
        QCoreApplication::processEvents();

    while (result && !batch.isEmpty()) {
        QList<DxdResultProcessor> next;
        {
            PoolSlotLoan loan;
            // Each finished well wakes the loading thread, which otherwise looks
            // again every few milliseconds for a cancel.
            QSemaphore wellsDone;
            // Orders the batch (and the processor set up above) before the
            // pool's work on it, and the wells' results before their reading
            // here, visibly to ThreadSanitizer (the thread pool's and the
            // future's ordering live in Qt).
            std::atomic<int> started{0};
            std::atomic<int> processed{0};
            started.store(1, std::memory_order_release);
            QFuture<void> future = QtConcurrent::map(QThreadPool::globalInstance(), batch,
                                                     [&wellsDone, &started, &processed](DxdResultProcessor &p) {
                                                         started.load(std::memory_order_acquire);
                                                         p.processResult();
                                                         processed.fetch_add(1, std::memory_order_release);
                                                         wellsDone.release();
                                                     });
            bool mapCancelled = false;
            for (;;) {
                if (!m_cancelled.load()) {
                    emit progress(future.progressValue() + finished, total);
                } else if (!mapCancelled) {
                    future.cancel();
                    mapCancelled = true;
                    setErrorMsgCancelled();
                    result = false;
                }
                QCoreApplication::processEvents();
                if (future.isFinished())
                    break;
                // The next batch is read while this one runs.
                if (!(result && next.size() < CHUNK_SIZE && readOne(next)))
                    wellsDone.tryAcquire(1, POLL_MILLISECONDS);
            }
            future.waitForFinished();
            processed.load(std::memory_order_acquire);
            if (!result)
                break;
        }
        for (const DxdResultProcessor &processor : std::as_const(batch)) {
            if (processor.fileError() != CRawDataBinaryFile::NoError) {
                setErrorMsgCorruptDxd(CRawDataBinaryFile::RawFileError(processor.fileError()));
                result = false;
                break;
            }
        }
        if (!result)
            break;
        for (const DxdResultProcessor &processor : std::as_const(batch))
            processor.updateTestWithResult(test);
        finished += CHUNK_SIZE;
        QCoreApplication::processEvents();
        while (!m_cancelled.load() && next.size() < CHUNK_SIZE && readOne(next))
            QCoreApplication::processEvents();
        batch = next;
        // Wells not yet processed, read or not, make a cancel count.
        if (m_cancelled.load() && (!batch.isEmpty() || (read < total && !readFailed))) {
            setErrorMsgCancelled();
            result = false;
        }
    }
    if (result && readFailed && read < total) {
        if (!readFailureMessage.isEmpty())
            m_lastErrorMsg = readFailureMessage;
        else
            setErrorMsgCorruptDxd(CRawDataBinaryFile::RawFileError(readError));
        result = false;
    }
    qInfo() << "Done reading DXD file";
    emit done(result);
    return result;
}
