#pragma once

#include "CCurveFit.h"
#include "CExperimentData.h"
#include "CWellLocation.h"
#include "FileReporter.h"

#include <QList>
#include <QString>

class AnalyteFilterProxyModel;
class QSortFilterProxyModel;
class ReportFilter;

// Makes the report tables of one experiment of a test: its information and
// flag legend, the single- and multi-analyte results tables (cut out of the
// same results views the analysis page shows), the curve, potency,
// excluded-wells and plate-formatted tables (the standard-curve charts come
// from CurveChartPictures). Serves one report at a time, on the thread the
// report runs on. The two results views are shared by the table makers and
// keep the filters the last call set, so every maker sets what it uses.
// Every table returned is complete, new, without parent and belongs to the
// caller; a returned proxy owns its table.
class ExperimentReporter : public FileReporter
{
public:
    static const QString FLAG_DEFINITIONS;

    // experimentId must name an experiment of the test.
    ExperimentReporter(int experimentId, QSharedPointer<CTest> test);
    ~ExperimentReporter() override;

    ExperimentReporter(const ExperimentReporter &) = delete;
    ExperimentReporter &operator=(const ExperimentReporter &) = delete;

    // The test's information rows, then the experiment's and the flag legend.
    QStandardItemModel *makeHeaderModel() const override;
    QString getFlagDefinitions() const;

    // Results tables.
    QStandardItemModel *makeSingleAnalyteResultsModel(const ReportFilter &filter,
                                                      bool withAverageColumns,
                                                      bool withUnits) const;
    QList<QStandardItem *> getSingleAnalyteRow(const QList<QString> &columns, int row,
                                               bool withAverageColumns,
                                               const QModelIndex &parent) const;
    QStandardItemModel *makeMultiAnalyteResultsModel(const ReportFilter &filter,
                                                     bool messages) const;
    QList<QStandardItem *> getMultiAnalyteRow(const QList<QString> &columns, int row,
                                              const QModelIndex &parent, bool messages) const;
    // One row per replicate group with each analyte's averaged result.
    QStandardItemModel *makeSummaryModel(const ReportFilter &filter) const;

    // Curve, potency, excluded-wells and plate tables.
    QSortFilterProxyModel *makeCurveInfoModel(int analyteId, const QString &standardName,
                                              bool withGroupAndAnalyte) const;
    QList<QStandardItem *> getStandardCurveTableRow(const QString &standardName,
                                                    CCurveFit::FitOption fit, int analyteId,
                                                    bool withGroupAndAnalyte) const;
    QSortFilterProxyModel *makeExcludedWellsModel();
    AnalyteFilterProxyModel *makeSingleAnalyteCurvePotencyModel(const ReportFilter &filter) const;
    AnalyteFilterProxyModel *makeMultiAnalyteCurvePotencyModel(const ReportFilter &filter) const;
    // One statistic of one analyte laid out as the plate or one quadrant of
    // it; an empty table when the plate or analyte is unknown. A well that
    // holds no value for the statistic has an empty cell.
    QStandardItemModel *makePlateFormattedResultsModel(
        const ReportFilter &filter, const CWellLocation::LocationType &layout) const;

    int experimentId() const;
    // The copy of the experiment taken at construction.
    const CExperimentData &experiment() const;

private:
    // Each results view is built on first use: a report that needs only one
    // of them (the PDF report, the raw-data exports) does not pay for the
    // other tree's estimates.
    AnalyteFilterProxyModel *singleAnalyteView() const;
    AnalyteFilterProxyModel *multiAnalyteView() const;

    int m_experimentId;
    CExperimentData m_experiment;
    mutable AnalyteFilterProxyModel *m_singleAnalyteView = nullptr;
    mutable AnalyteFilterProxyModel *m_multiAnalyteView = nullptr;
};
