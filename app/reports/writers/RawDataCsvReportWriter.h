#pragma once

#include "CTestCsvReportWriter.h"
#include "FileReporter.h"

namespace QtCSV {
class StringData;
}

// The delimited-text report of a test's raw signal values: the test's
// information, then the single-analyte table analyte by analyte, or the
// multi-analyte table in one block per raw-signal name.
class RawDataCsvReportWriter : public CTestCsvReportWriter
{
public:
    RawDataCsvReportWriter(QSharedPointer<CTest> test, bool singleAnalyte, const QChar &separator);
    ~RawDataCsvReportWriter() override;

    bool writeFile(QFile &file) override;

private:
    void appendHeader(QtCSV::StringData &data) const;
    void appendSingleResults(QtCSV::StringData &data) const;
    // Each "Value: " block holds exactly the rows of its raw signal, whichever
    // columns are written and in whatever order: the rows are told apart by
    // the signal they carry before the columns are rearranged.
    void appendMultiResults(QtCSV::StringData &data) const;

    FileReporter m_reporter;
};
