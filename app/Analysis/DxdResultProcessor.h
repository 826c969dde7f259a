#pragma once

#include "CFileWellResult.h"
#include "ResponseCalculation.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class CTest;
class Peakwise;

using SampleBins = QList<quint16>;

// Carries one well of a raw-data file through the signal processing and into
// the test. Processors of a batch run processResult concurrently, each on its
// own element; updateTestWithResult runs afterwards on the loading thread.
class DxdResultProcessor
{
public:
    DxdResultProcessor(QSharedPointer<Peakwise> processor, CFileWellResult record, const QString &plateType);

    // A record whose compressed series are still to be checked and inflated:
    // processResult does that first, on the worker.
    DxdResultProcessor(QSharedPointer<Peakwise> processor, CFileWellResult record, const QString &plateType,
                       const QByteArray &focusBlock, const QByteArray &wellScanBlock);

    void processResult();
    ResponseCalculation computeResponseFromBins(const SampleBins &bins, int binTimeMicroSeconds);
    void updateTestWithResult(QSharedPointer<CTest> test) const;

    static void addRawSignalValue(QMap<QString, double> &values, const QString &name, double value);

    double response() const { return m_response; }
    QMap<QString, double> rawSignalValues() const { return m_rawSignalValues; }
    const CFileWellResult &record() const { return m_record; }
    QString plateType() const { return m_plateType; }
    // The library's result for the well (0 when it was not asked).
    int status() const { return m_status; }
    // The raw-data file error of the record's compressed series (0 when they
    // were sound); nothing was processed otherwise.
    int fileError() const { return m_fileError; }

private:
    double m_response = 0.0;
    QMap<QString, double> m_rawSignalValues;
    CFileWellResult m_record;
    QSharedPointer<Peakwise> m_processor;
    QString m_plateType;
    int m_status = 0;
    QByteArray m_focusBlock;
    QByteArray m_wellScanBlock;
    bool m_blocksPending = false;
    int m_fileError = 0;
};
