/*
 * Builds the quantitative single-analyte workbook. A "Summary" sheet holds the header model
 * followed by a summary table with fixed well columns and one column per chosen analyte. Then each
 * test analyte whose name is in m_analytes gets a sheet, in the test's analyte order. Each analyte
 * sheet carries the header, the analyte table, result blocks for standards, controls and unknowns,
 * a curve block, and a tile of curve charts. Every block starts at the row returned by the block
 * before it. The book is saved even when writing stops early because a sheet cannot be added.
 */
#include "SingleAnalyteExcelReportWriter.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "ExperimentReporter.h"
#include "ReportFilter.h"
#include "XlBook.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

SingleAnalyteExcelReportWriter::SingleAnalyteExcelReportWriter(int experimentId, QSharedPointer<CTest> test,
                                                               QSharedPointer<const CurveChartPictures> pictures,
                                                               QObject *parent)
    : AbstractExperimentExcelReportWriter(experimentId, std::move(test), std::move(pictures), parent)
{
}

void SingleAnalyteExcelReportWriter::setAnalytes(const QList<QString> &analytes)
{
    m_analytes = analytes;
}

bool SingleAnalyteExcelReportWriter::writeReport(const QUrl &url, const QList<QString> &columns,
                                                 const QString &sortColumn, Qt::SortOrder order)
{
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);
    const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
    // The summary, then per chosen analyte its sheet and its charts.
    int charts = 0;
    // Charts per analyte sheet: each ordered standard counts its sample groups, or 1 if it has
    // none, so standards with two groups and with no groups give 2 + 1 = 3.
    for (const CExperimentCurveItem &curve : m_experiment.orderedStandards())
        charts += qMax(1, int(curve.sampleGroups().size()));
    int chosen = 0;
    for (int analyteId : m_test->analyteList()->ids())
        chosen += m_analytes.contains(m_test->analyteList()->find(analyteId)->name()) ? 1 : 0;
    // One step for the summary, then per chosen analyte one for its tables plus one per chart; two
    // analytes with three charts each give 1 + 2 * (1 + 3) = 9.
    work().expectSteps(1 + chosen * (1 + charts));

    const auto write = [&]() {
        xl::Sheet *summarySheet = addSheet(book, QStringLiteral("Summary"));
        if (!summarySheet)
            return;
        const int afterHeader = writeTable(header.get(), book, summarySheet, 0, headerFormat, Qt::Vertical);
        ReportFilter summaryFilter(QString(), CGroupData::Blank, QString());
        // Four fixed columns followed by the chosen analyte names in m_analytes order; the sort is
        // by "Well ID" in the filter's default order.
        summaryFilter.setColumns(QList<QString> {QStringLiteral("Plate"), QStringLiteral("Group"),
                                                 QStringLiteral("Well ID"), QStringLiteral("Sample ID")}
                                 + m_analytes);
        summaryFilter.setSortColumn(QStringLiteral("Well ID"));
        const std::unique_ptr<QStandardItemModel> summary(m_reporter->makeSummaryModel(summaryFilter));
        writeTable(summary.get(), book, summarySheet, afterHeader + 1, headerFormat, Qt::Horizontal);

        const CAnalytes *analytes = m_test->analyteList();
        for (int analyteId : analytes->ids()) {
            const QString name = analytes->find(analyteId)->name();
            if (!m_analytes.contains(name))
                continue;
            xl::Sheet *sheet = addSheet(book, name);
            if (!sheet)
                return;
            // The same header model object is written again on every analyte sheet.
            int row = writeTable(header.get(), book, sheet, 0, headerFormat, Qt::Vertical);
            const std::unique_ptr<QAbstractItemModel> analyteTable(m_reporter->makeAnalytesModel(name));
            const int e = writeTable(analyteTable.get(), book, sheet, row + 1, headerFormat, Qt::Horizontal);

            ReportFilter filter(name, CGroupData::StandardCurve, QString());
            filter.setColumns(columns);
            filter.setSortColumn(sortColumn);
            filter.setSortOrder(order);
            const std::unique_ptr<QStandardItemModel> standards(
                m_reporter->makeSingleAnalyteResultsModel(filter, true, false));
            // The standards block is written only when it has rows; otherwise the controls start
            // at e + 1. The controls, unknowns and curve blocks below are written whether or not
            // they have rows.
            row = standards->rowCount() > 0 ? writeBlock(standards.get(), QStringLiteral("Standards"), book, sheet,
                                                         e, headerFormat)
                                            : e + 1;
            // The same filter is reused and only its group type changes, so the caller's columns
            // and sort carry over to controls and unknowns.
            filter.setGroupTypeFilter(CGroupData::Control);
            const std::unique_ptr<QStandardItemModel> controls(
                m_reporter->makeSingleAnalyteResultsModel(filter, true, false));
            row = writeBlock(controls.get(), QStringLiteral("Controls"), book, sheet, row, headerFormat);
            filter.setGroupTypeFilter(CGroupData::Unknown);
            const std::unique_ptr<QStandardItemModel> unknowns(
                m_reporter->makeSingleAnalyteResultsModel(filter, true, false));
            row = writeBlock(unknowns.get(), QStringLiteral("Unknowns"), book, sheet, row, headerFormat);
            const std::unique_ptr<QAbstractItemModel> curves(m_reporter->makeCurveInfoModel(analyteId, QString(), true));
            row = writeBlock(curves.get(), QStringLiteral("Curves"), book, sheet, row, headerFormat);
            writeSpacerRow(sheet, row);

            QList<QString> curveNames;
            QList<QString> sampleNames;
            // Builds two parallel lists, one entry per chart: a standard "S1" with groups A and B
            // yields ("S1", "A") and ("S1", "B"), and a standard with no groups yields one entry
            // with an empty group, which matches the chart count above.
            for (const CExperimentCurveItem &curve : m_experiment.orderedStandards()) {
                const QList<QString> groups = curve.sampleGroups();
                if (groups.isEmpty()) {
                    curveNames << curve.standardName();
                    sampleNames << QString();
                }
                for (const QString &group : groups) {
                    curveNames << curve.standardName();
                    sampleNames << group;
                }
            }
            // Every chart uses this sheet's analyte id, repeated to the length of the name lists.
            tileCurveCharts(book, sheet, row + 1, 0, curveNames, sampleNames,
                            QList<int>(curveNames.size(), analyteId));
        }
    };
    write();
    return saveAndRelease(book, url);
}
