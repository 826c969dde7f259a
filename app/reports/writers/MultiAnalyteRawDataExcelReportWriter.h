#pragma once

#include "AbstractExcelReportWriter.h"
#include "FileReporter.h"

// The raw-data page's Excel export in the multi-analyte view: one sheet per
// raw signal with the analytes side by side, reduced to the page's
// columns, and a sheet of the analytes.
class MultiAnalyteRawDataExcelReportWriter : public AbstractExcelReportWriter
{
public:
    MultiAnalyteRawDataExcelReportWriter(QSharedPointer<CTest> test, QObject *parent = nullptr);

    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;

private:
    FileReporter m_reporter;
};
