#pragma once

#include "AbstractExperimentExcelReportWriter.h"

// The Excel export of a quantitative experiment in the single-analyte view:
// a summary sheet, then per chosen analyte (in the test's analyte order) its
// standards, controls, unknowns, curve table and curve charts.
class SingleAnalyteExcelReportWriter : public AbstractExperimentExcelReportWriter
{
public:
    SingleAnalyteExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                   QSharedPointer<const CurveChartPictures> pictures, QObject *parent = nullptr);

    void setAnalytes(const QList<QString> &analytes);
    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;

private:
    QList<QString> m_analytes;
};
