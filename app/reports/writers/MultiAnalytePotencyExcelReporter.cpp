/*
 * Writes the potency Excel book of one experiment. It holds a test-info sheet with the header rows
 * and the analytes table, then one sheet for each of four potency statistics, each headed by the
 * control curve's name, then the curve data for every analyte. As in the other writers, the writes
 * run in a lambda that returns at the first sheet the book refuses, and saveAndRelease runs
 * afterwards in every case. Each statistic sheet is cut through its own new filter, built with the
 * caller's columns and sort.
 */
#include "MultiAnalytePotencyExcelReporter.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "ExperimentReporter.h"
#include "ReportFilter.h"
#include "XlBook.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

MultiAnalytePotencyExcelReporter::MultiAnalytePotencyExcelReporter(int experimentId, QSharedPointer<CTest> test,
                                                                   QSharedPointer<const CurveChartPictures> pictures,
                                                                   QObject *parent)
    : AbstractExperimentExcelReportWriter(experimentId, std::move(test), std::move(pictures), parent)
{
}

bool MultiAnalytePotencyExcelReporter::writeReport(const QUrl &url, const QList<QString> &columns,
                                                   const QString &sortColumn, Qt::SortOrder order)
{
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);
    const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
    const QString control = controlCurveName();
    // The test information, four statistic sheets, the curve data with a
    // chart per analyte.
    work().expectSteps(1 + 4 + 1 + int(m_test->analyteList()->size()));

    const auto write = [&]() {
        xl::Sheet *infoSheet = addSheet(book, QStringLiteral("Test Info"));
        if (!infoSheet)
            return;
        const int afterHeader = writeTable(header.get(), book, infoSheet, 0, headerFormat, Qt::Vertical);
        const std::unique_ptr<QAbstractItemModel> analytes(m_reporter->makeAnalytesModel(QString()));
        writeTable(analytes.get(), book, infoSheet, afterHeader + 1, headerFormat, Qt::Horizontal);

        for (const QString &statistic : {QStringLiteral("Parallelism"), QStringLiteral("Relative Potency"),
                                         QStringLiteral("CI Low"), QStringLiteral("CI High")}) {
            xl::Sheet *sheet = addSheet(book, statistic);
            if (!sheet)
                return;
            // Row 0 names the control curve, row 1 stays empty, and the potency table starts at
            // row 2.
            sheet->writeStr(0, 0, QStringLiteral("Control Curve:"));
            sheet->writeStr(0, 1, control);
            // A fresh filter for each statistic, so nothing set for one sheet carries into the
            // next.
            ReportFilter filter(QString(), CGroupData::Blank, statistic);
            filter.setColumns(columns);
            filter.setSortColumn(sortColumn);
            filter.setSortOrder(order);
            const std::unique_ptr<QAbstractItemModel> potency(m_reporter->makeMultiAnalyteCurvePotencyModel(filter));
            // An empty potency table writes nothing, leaving only the control-curve row on the
            // sheet.
            if (potency->rowCount() > 0)
                writeTable(potency.get(), book, sheet, 2, headerFormat, Qt::Horizontal);
        }

        const QList<int> analyteIds = m_test->analyteList()->ids();
        // Both name lists hold one default-constructed entry per analyte id, so the three lists
        // passed have the same length.
        const QList<QString> noNames(analyteIds.size());
        writeCurveDataSheet(book, headerFormat, noNames, noNames, analyteIds);
    };
    write();
    return saveAndRelease(book, url);
}
