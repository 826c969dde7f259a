#pragma once

#include "AbstractExcelReportWriter.h"
#include "CExperimentData.h"
#include "CurveChartPictures.h"

#include <QList>
#include <QSharedPointer>
#include <QSize>

class ExperimentReporter;
class QStandardItemModel;

// Base of the workbooks of one experiment: its report tables come from an
// ExperimentReporter made for it, and its standard-curve charts are placed
// on sheets as pictures, two a row, drawn by the CurveChartPictures it was
// given.
class AbstractExperimentExcelReportWriter : public AbstractExcelReportWriter
{
public:
    // Sheet rows between two rows of charts, and the sheet column of the
    // second chart of a row.
    static const int CHART_ROW_HEIGHT = 13;
    static const int CHART_COLUMN_WIDTH = 7;

    // experimentId must name an experiment of the test; the writer keeps a
    // copy of it as it stands now. pictures draws the charts; without it the
    // workbook has no pictures.
    AbstractExperimentExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                        QSharedPointer<const CurveChartPictures> pictures, QObject *parent = nullptr);
    ~AbstractExperimentExcelReportWriter() override;

    // Renders one chart (all the analyte's curves when both names are
    // empty, else that curve with that sample group) and places its picture
    // at (row, column) at the chart size.
    void insertCurveChart(xl::Book *book, xl::Sheet *sheet, int row, int column, const QString &curveName,
                          const QString &sampleName, int analyteId);
    // One chart per entry of curveNames (sample name i, or none when that
    // list is shorter; analyte id i), two a row from (row, column).
    void tileCurveCharts(xl::Book *book, xl::Sheet *sheet, int row, int column, const QList<QString> &curveNames,
                         const QList<QString> &sampleNames, const QList<int> &analyteIds);

protected:
    // Sheet "Curve Data": the title "Curves", the curve table of every
    // analyte from row 2, then the charts tiled from two rows below it.
    // False when the book refused the sheet.
    bool writeCurveDataSheet(xl::Book *book, xl::Format *headerFormat, const QList<QString> &curveNames,
                             const QList<QString> &sampleNames, const QList<int> &analyteIds);
    // The same sheet with a chart for each curve of the experiment and,
    // within it, each analyte of the test.
    bool writeCurveDataSheetOfEveryCurve(xl::Book *book, xl::Format *headerFormat);
    // Sheet "Analytes": the header rows, then the analytes table one row
    // below them. False when the book refused the sheet.
    bool writeAnalytesSheet(xl::Book *book, xl::Format *headerFormat, QStandardItemModel *header);
    // The standard name of the experiment's first curve as the test holds
    // it now; empty when it has none.
    QString controlCurveName() const;

protected:
    QSize m_chartSize;
    int m_experimentId;
    CExperimentData m_experiment;
    QSharedPointer<ExperimentReporter> m_reporter;
    QSharedPointer<const CurveChartPictures> m_pictures;
};
