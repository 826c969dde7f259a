/*
 * Writes the multi-analyte Excel book of one experiment in this order: a summary sheet, twelve
 * statistic sheets, the curve data, the analytes sheet and an excluded-wells sheet. writeReport
 * declares the step count first. It then runs the writes in a lambda that stops at the first sheet
 * the book refuses, and always goes on to save and release the book. addDataSheet fills each
 * statistic sheet. It reuses one filter and resets its statistic, replicate/average choice and
 * group type before cutting each results table from the reporter. Every table taken from the
 * reporter is held in a unique_ptr and freed when its scope ends.
 */
#include "MultiAnalyteExcelReportWriter.h"

#include "CTest.h"
#include "ExperimentReporter.h"
#include "ReportFilter.h"
#include "XlBook.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

namespace {

// These columns always lead the summary sheet, ahead of whatever columns the caller chose.
const QList<QString> SUMMARY_COLUMNS {QStringLiteral("Plate"), QStringLiteral("Group"), QStringLiteral("Well ID"),
                                      QStringLiteral("Sample ID")};

} // namespace

MultiAnalyteExcelReportWriter::MultiAnalyteExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                                             QSharedPointer<const CurveChartPictures> pictures,
                                                             QObject *parent)
    : AbstractExperimentExcelReportWriter(experimentId, std::move(test), std::move(pictures), parent)
{
}

bool MultiAnalyteExcelReportWriter::writeReport(const QUrl &url, const QList<QString> &columns,
                                                const QString &sortColumn, Qt::SortOrder order)
{
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);
    const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
    const QString response = m_test->responseLabel();
    // The summary, twelve statistic sheets, the curve data with a chart per
    // curve and analyte, the analytes and the excluded wells.
    work().expectSteps(1 + 12 + 1 + int(m_experiment.orderedStandards().size() * m_test->analyteList()->size()) + 2);

    // A lambda lets a refused sheet end the writing with a plain return while still reaching
    // saveAndRelease below.
    const auto write = [&]() {
        xl::Sheet *summarySheet = addSheet(book, QStringLiteral("Summary"));
        if (!summarySheet)
            return;
        const int afterHeader = writeTable(header.get(), book, summarySheet, 0, headerFormat, Qt::Vertical);
        // The caller's columns are appended after the fixed ones, skipping any already among them.
        // Columns {"Well ID", "Notes"} give Plate, Group, Well ID, Sample ID, Notes.
        QList<QString> summaryColumns = SUMMARY_COLUMNS;
        for (const QString &column : columns) {
            if (!SUMMARY_COLUMNS.contains(column))
                summaryColumns << column;
        }
        ReportFilter summaryFilter(QString(), CGroupData::Blank, QString());
        summaryFilter.setColumns(summaryColumns);
        // The summary is always ordered by Well ID, whatever sort column and order the caller
        // passed.
        summaryFilter.setSortColumn(QStringLiteral("Well ID"));
        const std::unique_ptr<QStandardItemModel> summary(m_reporter->makeSummaryModel(summaryFilter));
        writeTable(summary.get(), book, summarySheet, afterHeader + 1, headerFormat, Qt::Horizontal);

        // This filter is separate from the summary's and carries the caller's columns and sort.
        // addDataSheet sets its statistic, replicate, average and group settings on every call, so
        // no sheet inherits those from the one before.
        ReportFilter filter(QString(), CGroupData::Blank, QString());
        filter.setColumns(columns);
        filter.setSortColumn(sortColumn);
        filter.setSortOrder(order);
        // Each pair is the sheet name and the statistic it reads. An "Avg." sheet reads the same
        // statistic as its plain twin and differs only in showing averages; addDataSheet decides
        // that from the sheet name. The Messages sheet reads Result with messages turned on.
        const QList<QPair<QString, QString>> sheets {
            {QStringLiteral("Expected"), QStringLiteral("Expected")},
            {response, response},
            {QStringLiteral("Avg. ") + response, response},
            {response + QStringLiteral(" CV"), response + QStringLiteral(" CV")},
            {response + QStringLiteral(" SD"), response + QStringLiteral(" SD")},
            {QStringLiteral("Result"), QStringLiteral("Result")},
            {QStringLiteral("Avg. Result"), QStringLiteral("Result")},
            {QStringLiteral("Recovery"), QStringLiteral("Recovery")},
            {QStringLiteral("Avg. Recovery"), QStringLiteral("Recovery")},
            {QStringLiteral("Result CV"), QStringLiteral("Result CV")},
            {QStringLiteral("Result SD"), QStringLiteral("Result SD")},
            {QStringLiteral("Messages"), QStringLiteral("Result")},
        };
        for (const auto &sheet : sheets) {
            if (!addDataSheet(sheet.first, header.get(), book, headerFormat, filter, sheet.second))
                return;
        }

        // Any false return from here on ends the writing, leaving the later sheets out of the
        // book.
        if (!writeCurveDataSheetOfEveryCurve(book, headerFormat))
            return;

        if (!writeAnalytesSheet(book, headerFormat, header.get()))
            return;

        xl::Sheet *excludedSheet = addSheet(book, QStringLiteral("Excluded Wells"));
        if (!excludedSheet)
            return;
        // The header rows come first, then one empty row, then the excluded-wells table.
        const int row = writeTable(header.get(), book, excludedSheet, 0, headerFormat, Qt::Vertical);
        const std::unique_ptr<QAbstractItemModel> excluded(m_reporter->makeExcludedWellsModel());
        writeTable(excluded.get(), book, excludedSheet, row + 1, headerFormat, Qt::Horizontal);
    };
    write();
    // This runs after write() however it ended, so it is reached even when a sheet was refused
    // part way through.
    return saveAndRelease(book, url);
}

bool MultiAnalyteExcelReportWriter::addDataSheet(const QString &sheetName, QAbstractItemModel *headerModel,
                                                 xl::Book *book, xl::Format *headerFormat, ReportFilter &filter,
                                                 const QString &statistic)
{
    // An empty statistic falls back to the sheet name.
    const QString shown = statistic.isEmpty() ? sheetName : statistic;
    xl::Sheet *sheet = addSheet(book, sheetName);
    if (!sheet)
        return false;
    const int r = writeTable(headerModel, book, sheet, 0, headerFormat, Qt::Vertical);
    // The row right after the header rows names the sheet's value; the tables start one row below
    // it.
    sheet->writeStr(r + 1, 0, QStringLiteral("Value"), headerFormat);
    sheet->writeStr(r + 1, 1, sheetName);

    filter.setStatisticFilter(shown);
    // Only the response, Result, Recovery and Messages sheets list replicates; every other sheet,
    // such as "Avg. Result" or "Result CV", lists averages instead.
    const bool replicates = sheetName == m_test->responseLabel() || sheetName == QLatin1String("Result")
                            || sheetName == QLatin1String("Recovery") || sheetName == QLatin1String("Messages");
    filter.setIncludeReplicates(replicates);
    filter.setIncludeAverages(!replicates);
    const bool messages = sheetName == QLatin1String("Messages");

    // The same filter cuts three tables in turn, changing only the group type: standards, then
    // controls, then unknowns. Each block starts at the row the previous one returned.
    filter.setGroupTypeFilter(CGroupData::StandardCurve);
    const std::unique_ptr<QStandardItemModel> standards(m_reporter->makeMultiAnalyteResultsModel(filter, messages));
    // An empty standards table writes no block, and the controls then start at r + 3.
    int row = standards->rowCount() > 0
                  ? writeBlock(standards.get(), QStringLiteral("Standards"), book, sheet, r + 2, headerFormat)
                  : r + 3;
    filter.setGroupTypeFilter(CGroupData::Control);
    const std::unique_ptr<QStandardItemModel> controls(m_reporter->makeMultiAnalyteResultsModel(filter, messages));
    // Unlike standards, the controls and unknowns blocks are written even when their tables are
    // empty.
    row = writeBlock(controls.get(), QStringLiteral("Controls"), book, sheet, row, headerFormat);
    filter.setGroupTypeFilter(CGroupData::Unknown);
    const std::unique_ptr<QStandardItemModel> unknowns(m_reporter->makeMultiAnalyteResultsModel(filter, messages));
    writeBlock(unknowns.get(), QStringLiteral("Unknowns"), book, sheet, row, headerFormat);
    return true;
}
