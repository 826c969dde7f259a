/*
 * Writes the plate-formatted workbook. For each statistic there is one sheet: the test header
 * first, then, for every analyte, plate and location, a block of label rows followed by one or
 * more well grids from the reporter. Expected and response sheets get one grid per location.
 * Result and Recovery sheets get one grid per ordered standard curve. After those sheets come the
 * curve-data sheets and the analytes sheet, and the book is saved even when writing stopped early.
 */
#include "PlateFormatExcelReportWriter.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "ExperimentReporter.h"
#include "ReportFilter.h"
#include "XlBook.h"

#include <QStandardItemModel>

#include <memory>

PlateFormatExcelReportWriter::PlateFormatExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                                           QSharedPointer<const CurveChartPictures> pictures,
                                                           QObject *parent)
    : AbstractExperimentExcelReportWriter(experimentId, std::move(test), std::move(pictures), parent)
{
}

// Columns, sort column and order are ignored, because plate grids have a fixed layout.
bool PlateFormatExcelReportWriter::writeReport(const QUrl &url, const QList<QString> &, const QString &,
                                               Qt::SortOrder)
{
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);
    const QString response = m_test->responseLabel();
    const CAnalytes *analytes = m_test->analyteList();
    const CPlates *plates = m_test->plateList();

    // Stopping early is done with return inside this lambda, so every path still reaches
    // saveAndRelease below.
    const auto write = [&]() {
        // Sheets appear in this order. Because the response label is data, it can collide with one
        // of the fixed names.
        for (const QString &statistic :
             {QStringLiteral("Expected"), QStringLiteral("Result"), response, QStringLiteral("Recovery")}) {
            xl::Sheet *sheet = addSheet(book, statistic);
            // If a sheet cannot be added, no further statistic, curve or analyte sheets are
            // written.
            if (!sheet)
                return;
            int k;
            {
                // The header model lives only in this block. k becomes one past the row writeTable
                // returns, which leaves a gap before the first grid.
                const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
                k = writeTable(header.get(), book, sheet, 0, headerFormat, Qt::Vertical) + 1;
            }
            // Expected and response values do not depend on a curve, so each location gets a
            // single grid for them.
            const bool oneGridPerLocation = statistic == QLatin1String("Expected") || statistic == response;
            // A new filter is made per statistic, so a standard name set for one sheet never
            // carries over to the next. Group type Blank means every group type.
            ReportFilter filter(QString(), CGroupData::Blank, statistic);
            for (int a = 0; a < analytes->size(); ++a) {
                const QString analyteName = analytes->at(a)->name();
                filter.setAnalyteFilter(analyteName);
                for (int p = 0; p < plates->size(); ++p) {
                    const CPlateData *plate = plates->at(p);
                    filter.setPlateNameFilter(plate->name());
                    // A 384-well plate is laid out as its four quadrants, and any other plate size
                    // as one whole-plate grid.
                    QList<CWellLocation::LocationType> locations {CWellLocation::WholePlate};
                    if (plate->plateSize() == CPlateData::Plate384)
                        locations = {CWellLocation::Quad1, CWellLocation::Quad2, CWellLocation::Quad3,
                                     CWellLocation::Quad4};
                    for (const CWellLocation::LocationType location : locations) {
                        // For k = 10 on a 384-well plate, the rows are Value at 10, Analyte at 11,
                        // Plate at 12 and Quadrant at 13, so n = 14 is where the grids start.
                        writeLabelRow(sheet, k, QStringLiteral("Value"), statistic, headerFormat);
                        writeLabelRow(sheet, k + 1, QStringLiteral("Analyte"), analyteName, headerFormat);
                        writeLabelRow(sheet, k + 2, QStringLiteral("Plate"), plate->name(), headerFormat);
                        int n = k + 3;
                        if (location != CWellLocation::WholePlate)
                            writeLabelRow(sheet, n++, QStringLiteral("Quadrant"), plate->quadName(location),
                                          headerFormat);
                        if (oneGridPerLocation) {
                            const std::unique_ptr<QStandardItemModel> grid(
                                m_reporter->makePlateFormattedResultsModel(filter, location));
                            k = writeTable(grid.get(), book, sheet, n, headerFormat, Qt::Horizontal) + 1;
                            continue;
                        }
                        // Each standard gets a Standard label on row n and its grid from n + 1. n
                        // then moves one past the grid, so the next standard follows after a blank
                        // row.
                        for (const CExperimentCurveItem &curve : m_experiment.orderedStandards()) {
                            filter.setStandardNameFilter(curve.standardName());
                            writeLabelRow(sheet, n, QStringLiteral("Standard"), curve.standardName(), headerFormat);
                            const std::unique_ptr<QStandardItemModel> grid(
                                m_reporter->makePlateFormattedResultsModel(filter, location));
                            n = writeTable(grid.get(), book, sheet, n + 1, headerFormat, Qt::Horizontal) + 1;
                        }
                        // The next analyte, plate or quadrant block starts right after the last
                        // standard's grid.
                        k = n;
                    }
                }
            }
        }

        // A failure here stops the writing, so no analytes sheet is added.
        if (!writeCurveDataSheetOfEveryCurve(book, headerFormat))
            return;

        // The analytes sheet gets its own fresh header model, because the ones made per sheet
        // above are already freed.
        const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
        writeAnalytesSheet(book, headerFormat, header.get());
    };
    write();
    return saveAndRelease(book, url);
}
