#pragma once

#include "AbstractExperimentExcelReportWriter.h"

// The Excel export of a relative-potency experiment in the single-analyte
// view: the test information, then per chosen analyte (in the test's
// analyte order) its potency table, curve table and chart.
class SingleAnalyteCurvePotencyReporter : public AbstractExperimentExcelReportWriter
{
public:
    SingleAnalyteCurvePotencyReporter(int experimentId, QSharedPointer<CTest> test,
                                      QSharedPointer<const CurveChartPictures> pictures, QObject *parent = nullptr);

    void setAnalytes(const QList<QString> &analytes);
    bool writeReport(const QUrl &url, const QList<QString> &columns, const QString &sortColumn,
                     Qt::SortOrder order) override;

private:
    QList<QString> m_analytes;
};
