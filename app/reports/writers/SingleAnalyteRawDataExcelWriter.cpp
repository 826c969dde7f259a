/*
 * Builds the raw-data workbook with one sheet per name in m_analytes, in that list's order. The
 * chosen columns of the raw data are copied once into a plain model, and that model is sorted once
 * through a proxy. The proxy is then re-filtered to each analyte's rows before its table is
 * written below that sheet's header and analyte tables.
 */
#include "SingleAnalyteRawDataExcelWriter.h"

#include "AnalyteFilterProxyModel.h"
#include "RawDataColumns.h"
#include "SingleAnalyteRawDataTableModel.h"
#include "XlBook.h"

#include <QStandardItemModel>

#include <memory>

SingleAnalyteRawDataExcelWriter::SingleAnalyteRawDataExcelWriter(QSharedPointer<CTest> test, QObject *parent)
    : AbstractExcelReportWriter(test, parent), m_reporter(test)
{
}

QList<QString> SingleAnalyteRawDataExcelWriter::analytes() const
{
    return m_analytes;
}

void SingleAnalyteRawDataExcelWriter::setAnalytes(const QList<QString> &analytes)
{
    m_analytes = analytes;
}

bool SingleAnalyteRawDataExcelWriter::writeReport(const QUrl &url, const QList<QString> &columns,
                                                  const QString &sortColumn, Qt::SortOrder order)
{
    // One step per chosen name, counted before any sheet is tried.
    work().expectSteps(int(m_analytes.size()));
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);

    const std::unique_ptr<QStandardItemModel> target(new QStandardItemModel);
    const std::unique_ptr<SingleAnalyteRawDataTableModel> rawData(new SingleAnalyteRawDataTableModel(m_test));
    // The proxy is declared after its source model, so it is destroyed before that model.
    const std::unique_ptr<AnalyteFilterProxyModel> proxy(new AnalyteFilterProxyModel);
    // The returned column list fixes column positions in the copied model, which is why the sort
    // column is looked up in it.
    const QList<QString> moved = moveRawDataColumns(rawData.get(), target.get(), columns);
    proxy->setSourceModel(target.get());
    // If the sort column is not among the copied columns, indexOf gives -1, and
    // QSortFilterProxyModel then keeps the source order.
    proxy->sort(int(moved.indexOf(sortColumn)), order);

    for (const QString &name : std::as_const(m_analytes)) {
        xl::Sheet *sheet = addSheet(book, name);
        // A failed sheet skips all later analytes, but the book is still saved.
        if (!sheet)
            break;
        const std::unique_ptr<QStandardItemModel> header(m_reporter.makeHeaderModel());
        int row = writeTable(header.get(), book, sheet, 0, headerFormat, Qt::Vertical);
        const std::unique_ptr<QAbstractItemModel> analyteTable(m_reporter.makeAnalytesModel(name));
        row = writeTable(analyteTable.get(), book, sheet, row + 1, headerFormat, Qt::Horizontal);
        // Only the row filter changes per sheet; the sort set above stays in force.
        proxy->setAnalyteRowFilter(name);
        writeTable(proxy.get(), book, sheet, row + 1, headerFormat, Qt::Horizontal);
    }
    return saveAndRelease(book, url);
}
