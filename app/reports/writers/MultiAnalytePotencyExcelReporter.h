#pragma once

#include "AbstractExperimentExcelReportWriter.h"

// The Excel export of a relative-potency experiment in the multi-analyte
// view: the test information and analytes, one sheet per potency statistic
// with the analytes side by side, and the curve data with one chart per
// analyte.
class MultiAnalytePotencyExcelReporter : public AbstractExperimentExcelReportWriter
{
public:
    MultiAnalytePotencyExcelReporter(int experimentId, QSharedPointer<CTest> test,
                                     QSharedPointer<const CurveChartPictures> pictures, QObject *parent = nullptr);

    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;
};
