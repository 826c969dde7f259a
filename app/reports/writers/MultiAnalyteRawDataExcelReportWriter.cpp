/*
 * Writes the raw-data Excel book of a test: one sheet for each raw signal the test names, then an
 * analytes sheet. The raw-data model's columns are moved into a target table according to the
 * page's column choice. For each signal, the target rows of that signal are cloned into a local
 * table, sorted through one reused proxy and written under the header rows. Rows are matched to
 * signals by position: target row r is paired with the signal read from raw-data row r before the
 * move.
 */
#include "MultiAnalyteRawDataExcelReportWriter.h"

#include "AnalyteFilterProxyModel.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "MultiAnalyteRawDataModel.h"
#include "RawDataColumns.h"
#include "XlBook.h"

#include <QStandardItemModel>

#include <memory>

MultiAnalyteRawDataExcelReportWriter::MultiAnalyteRawDataExcelReportWriter(QSharedPointer<CTest> test,
                                                                           QObject *parent)
    : AbstractExcelReportWriter(test, parent), m_reporter(test)
{
}

bool MultiAnalyteRawDataExcelReportWriter::writeReport(const QUrl &url, const QList<QString> &columns,
                                                       const QString &sortColumn, Qt::SortOrder order)
{
    xl::Book *book = createBook();
    xl::Format *headerFormat = createHeaderFormat(book);

    const std::unique_ptr<QStandardItemModel> target(new QStandardItemModel);
    const std::unique_ptr<MultiAnalyteRawDataModel> rawData(new MultiAnalyteRawDataModel(m_test));
    const std::unique_ptr<AnalyteFilterProxyModel> proxy(new AnalyteFilterProxyModel);
    // Each row of the table is one well's one raw signal, which only the
    // analyte columns name. Read before the columns move, so that a sheet
    // holds exactly its signal's rows whichever columns the page shows,
    // even none of the analytes.
    const int keyColumn = rawData->numColumnsToSkip();
    QList<QString> signalOfRow;
    for (int row = 0; row < rawData->rowCount(); ++row)
        signalOfRow << rawData->index(row, keyColumn).data(CUserRoles::StatisticRole).toString();
    const QList<QString> moved = moveRawDataColumns(rawData.get(), target.get(), columns);

    const QList<QString> signalNames = m_test->rawDataColumnNames();
    // A sheet per raw signal, then the analytes.
    work().expectSteps(int(signalNames.size()) + 1);

    const auto write = [&]() {
        for (const QString &signal : signalNames) {
            xl::Sheet *sheet = addSheet(book, signal);
            if (!sheet)
                return;
            const std::unique_ptr<QStandardItemModel> header(m_reporter.makeHeaderModel());
            const int row = writeTable(header.get(), book, sheet, 0, headerFormat, Qt::Vertical);
            writeLabelRow(sheet, row + 1, QStringLiteral("Value:"), signal, headerFormat);

            // The table is rebuilt for each signal and headed with the moved column names, so the
            // sort column can be found by name below.
            QStandardItemModel signalRows(0, target->columnCount());
            signalRows.setHorizontalHeaderLabels(moved);
            for (int r = 0; r < target->rowCount(); ++r) {
                // value(r) returns a default string rather than failing when the target has more
                // rows than were read.
                if (signalOfRow.value(r) != signal)
                    continue;
                QList<QStandardItem *> cells;
                for (int c = 0; c < target->columnCount(); ++c) {
                    QStandardItem *cell = target->item(r, c);
                    // Cells are cloned because appendRow takes ownership and the target keeps its
                    // own items. A missing cell becomes an empty item, so every row has the full
                    // column count.
                    cells << (cell ? cell->clone() : new QStandardItem);
                }
                signalRows.appendRow(cells);
            }
            // The proxy points at the local table only while writing. It is reset to null before
            // signalRows is destroyed at the end of the iteration, so it never holds a deleted
            // source.
            proxy->setSourceModel(&signalRows);
            // indexOf gives -1 when the sort column is not among the moved columns. Sorting by -1
            // returns the proxy to the source table's row order.
            proxy->sort(int(moved.indexOf(sortColumn)), order);
            // The tables start at row + 3, below the "Value:" row and one empty row.
            writeTable(proxy.get(), book, sheet, row + 3, headerFormat, Qt::Horizontal);
            proxy->setSourceModel(nullptr);
        }

        xl::Sheet *analytesSheet = addSheet(book, QStringLiteral("Analytes"));
        if (!analytesSheet)
            return;
        // The header model is built again for this sheet because each per-signal header was freed
        // with its loop iteration.
        const std::unique_ptr<QStandardItemModel> header(m_reporter.makeHeaderModel());
        const int row = writeTable(header.get(), book, analytesSheet, 0, headerFormat, Qt::Vertical);
        const std::unique_ptr<QAbstractItemModel> analytes(m_reporter.makeAnalytesModel(QString()));
        writeTable(analytes.get(), book, analytesSheet, row + 1, headerFormat, Qt::Horizontal);
    };
    write();
    return saveAndRelease(book, url);
}
