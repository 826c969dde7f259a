/*
 * Builds the relative-potency workbook. It writes a "Test Info" sheet with the header model laid
 * out vertically, then one sheet for each test analyte whose name is in m_analytes, visited in the
 * order the test lists its analyte ids. Each analyte sheet stacks these parts top to bottom:
 * header, analyte table, control curve line, potency table, curve table and chart. Each part
 * starts at a row derived from the row the previous writeTable returned. The book is saved and
 * released even when a sheet cannot be added.
 */
#include "SingleAnalyteCurvePotencyReporter.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "ExperimentReporter.h"
#include "ReportFilter.h"
#include "XlBook.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

SingleAnalyteCurvePotencyReporter::SingleAnalyteCurvePotencyReporter(int experimentId, QSharedPointer<CTest> test,
                                                                     QSharedPointer<const CurveChartPictures> pictures,
                                                                     QObject *parent)
    : AbstractExperimentExcelReportWriter(experimentId, std::move(test), std::move(pictures), parent)
{
}

void SingleAnalyteCurvePotencyReporter::setAnalytes(const QList<QString> &analytes)
{
    m_analytes = analytes;
}

bool SingleAnalyteCurvePotencyReporter::writeReport(const QUrl &url, const QList<QString> &columns,
                                                    const QString &sortColumn, Qt::SortOrder order)
{
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);
    const std::unique_ptr<QStandardItemModel> firstHeader(m_reporter->makeHeaderModel());
    const QString control = controlCurveName();
    // The test information, then per chosen analyte its sheet and chart.
    int chosen = 0;
    // Counts only the test's analytes whose names were chosen, so chosen names that match no
    // analyte are not counted, and a name listed twice in m_analytes still counts once.
    for (int analyteId : m_test->analyteList()->ids())
        chosen += m_analytes.contains(m_test->analyteList()->find(analyteId)->name()) ? 1 : 0;
    // Declared before any sheet is written: one step for the info sheet and two per analyte sheet,
    // so three chosen analytes give 1 + 2 * 3 = 7.
    work().expectSteps(1 + 2 * chosen);

    // Wrapped in a lambda so that a failed addSheet can stop writing with a plain return and still
    // reach saveAndRelease below.
    const auto write = [&]() {
        xl::Sheet *infoSheet = addSheet(book, QStringLiteral("Test Info"));
        if (!infoSheet)
            return;
        writeTable(firstHeader.get(), book, infoSheet, 0, headerFormat, Qt::Vertical);

        const CAnalytes *analytes = m_test->analyteList();
        for (int analyteId : analytes->ids()) {
            const QString name = analytes->find(analyteId)->name();
            if (!m_analytes.contains(name))
                continue;
            xl::Sheet *sheet = addSheet(book, name);
            // A sheet that cannot be added ends the whole loop, so every later analyte is skipped
            // as well.
            if (!sheet)
                return;
            const std::unique_ptr<QStandardItemModel> header(m_reporter->makeHeaderModel());
            // writeTable returns a row, and the next table starts one row below it.
            const int afterHeader = writeTable(header.get(), book, sheet, 0, headerFormat, Qt::Vertical);
            const std::unique_ptr<QAbstractItemModel> analyteTable(m_reporter->makeAnalytesModel(name));
            const int e = writeTable(analyteTable.get(), book, sheet, afterHeader + 1, headerFormat, Qt::Horizontal);
            // The control curve line sits on row e + 1 with the label in column 0 and the name in
            // column 1, and the potency table starts two rows further down.
            sheet->writeStr(e + 1, 0, QStringLiteral("Control Curve:"));
            sheet->writeStr(e + 1, 1, control);

            // Limits the potency model to this analyte; columns, sort column and sort order come
            // from the caller unchanged.
            ReportFilter filter(name, CGroupData::Blank, QString());
            filter.setColumns(columns);
            filter.setSortColumn(sortColumn);
            filter.setSortOrder(order);
            // Written even without rows: the header row tells what is missing.
            const std::unique_ptr<QAbstractItemModel> potency(m_reporter->makeSingleAnalyteCurvePotencyModel(filter));
            const int p = writeTable(potency.get(), book, sheet, e + 3, headerFormat, Qt::Horizontal);
            const std::unique_ptr<QAbstractItemModel> curves(m_reporter->makeCurveInfoModel(analyteId, QString(), true));
            const int c = writeTable(curves.get(), book, sheet, p + 1, headerFormat, Qt::Horizontal);
            writeSpacerRow(sheet, c);
            // The chart goes one row below the spacer row written at c.
            insertCurveChart(book, sheet, c + 1, 0, QString(), QString(), analyteId);
        }
    };
    write();
    return saveAndRelease(book, url);
}
