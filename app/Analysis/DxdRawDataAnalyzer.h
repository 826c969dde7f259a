#pragma once

#include "CRawDataBinaryFile.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <atomic>

class CTest;

// Loads the wells of an open raw-data file into a test built from the file's
// own template: checks every record against the template's plates, then
// runs the wells through the signal processing, CHUNK_SIZE at a time on the
// global thread pool, and writes each batch into the test. Runs on the
// importer's thread; only cancel comes from elsewhere (the GUI thread).
class DxdRawDataAnalyzer : public QObject
{
    Q_OBJECT

public:
    static constexpr int CHUNK_SIZE = 50;

    explicit DxdRawDataAnalyzer(QObject *parent = nullptr);
    ~DxdRawDataAnalyzer() override;

    QString getLastErrorMsg() const;
    // What the last load kept of the file's header only in part, one line
    // each.
    QStringList warnings() const { return m_warnings; }

    static QString extractTemplateString(CRawDataBinaryFile &file);
    static QStringList extractPlateTypes(const QStringList &headerLines);
    static QString getPlateType(int index, const QStringList &plateTypes);

    // The record pass: the number of records, or -1 when one does not fit
    // the template (message set) or a cancel arrived (no message).
    int countWells(QSharedPointer<CTest> test, CRawDataBinaryFile &file);
    // The analysing pass over the first total records.
    bool extractWells(int total, QSharedPointer<CTest> test, CRawDataBinaryFile &file);

    void setErrorMsgWrongSize(QSharedPointer<CTest> test, int plateNumber);
    void setErrorMsgWrongNumPlates(QSharedPointer<CTest> test, int plateNumber);
    void setErrorMsgCorruptDxd(CRawDataBinaryFile::RawFileError error);
    void setErrorMsgCancelled();

signals:
    void progress(int processed, int total);
    void done(bool success);

public slots:
    void cancel();
    bool loadRawDataIntoTemplate(QSharedPointer<CTest> testTemplate, CRawDataBinaryFile &rawDataFile);

private:
    // Whether the record's plate and well lie in the test's plates; sets the
    // message when not.
    bool fitsTemplate(const CFileWellResult &record, QSharedPointer<CTest> test);

    // Set from any thread; never cleared during a load, so a cancel that
    // arrives before or between the passes still counts.
    std::atomic<bool> m_cancelled{false};
    QString m_lastErrorMsg;
    QStringList m_warnings;
};
