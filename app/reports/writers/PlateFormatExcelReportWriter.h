#pragma once

#include "AbstractExperimentExcelReportWriter.h"

// The "Export to Plate Formatted File" workbook: per statistic a sheet of
// well grids laid out like the plates (one per analyte, plate and quadrant;
// for results and recoveries one per curve), the curve data with charts and
// the analytes. Uses no columns or sort.
class PlateFormatExcelReportWriter : public AbstractExperimentExcelReportWriter
{
public:
    PlateFormatExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                 QSharedPointer<const CurveChartPictures> pictures, QObject *parent = nullptr);

    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;
};
