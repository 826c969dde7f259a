#pragma once

#include "AbstractExperimentExcelReportWriter.h"

class ReportFilter;

// The Excel export of a quantitative experiment in the multi-analyte view:
// a summary, one sheet per statistic with the analytes side by side, the
// curve data with charts, the analytes and the excluded wells.
class MultiAnalyteExcelReportWriter : public AbstractExperimentExcelReportWriter
{
public:
    MultiAnalyteExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                  QSharedPointer<const CurveChartPictures> pictures, QObject *parent = nullptr);

    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;
    // One statistic sheet (the sheet name is the statistic when statistic
    // is empty); the filter keeps this sheet's settings. False when the
    // book refused the sheet.
    bool addDataSheet(const QString &sheetName, QAbstractItemModel *headerModel, xl::Book *book,
                      xl::Format *headerFormat, ReportFilter &filter, const QString &statistic);
};
