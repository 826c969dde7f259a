#pragma once

#include "AbstractExcelReportWriter.h"
#include "FileReporter.h"

// The raw-data page's Excel export in the single-analyte view: one sheet
// per chosen analyte, in the chosen order, with that analyte's raw-data
// rows reduced to the page's columns.
class SingleAnalyteRawDataExcelWriter : public AbstractExcelReportWriter
{
public:
    SingleAnalyteRawDataExcelWriter(QSharedPointer<CTest> test, QObject *parent = nullptr);

    QList<QString> analytes() const;
    void setAnalytes(const QList<QString> &analytes);
    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;

private:
    FileReporter m_reporter;
    QList<QString> m_analytes;
};
