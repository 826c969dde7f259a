/*
 * Writes the raw-data CSV report. The test header comes first, then either the single-analyte
 * table repeated per analyte under that analyte's row, or the multi-analyte table split into one
 * block per raw-signal name, followed by the analytes table. Rows are gathered in a StringData and
 * written to the file in one step. Progress is counted in steps, and a cancel ends the gathering
 * early.
 */
#include "RawDataCsvReportWriter.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "MultiAnalyteRawDataModel.h"
#include "SingleAnalyteRawDataTableModel.h"

#include "qtcsv/StringData.h"

#include <QStandardItemModel>

#include <memory>

RawDataCsvReportWriter::RawDataCsvReportWriter(QSharedPointer<CTest> test, bool singleAnalyte,
                                               const QChar &separator)
    : CTestCsvReportWriter(test, singleAnalyte, separator)
    , m_reporter(test)
{
}

RawDataCsvReportWriter::~RawDataCsvReportWriter() = default;

// The expected steps are one for building the table, one per analyte or signal, and one for
// writing the file. Each helper advances through its share of them.
bool RawDataCsvReportWriter::writeFile(QFile &file)
{
    // The table, each analyte's (or raw signal's) rows, the file.
    expectSteps(2 + int(singleAnalyte() ? test()->analyteList()->size() : test()->rawDataColumnNames().size()));
    QtCSV::StringData data;
    appendHeader(data);
    // Single-analyte mode has no trailing analytes table, because each analyte's row already
    // precedes its block.
    if (singleAnalyte()) {
        appendSingleResults(data);
    } else {
        appendMultiResults(data);
        data.addEmptyRow();
        const std::unique_ptr<QAbstractItemModel> analytes(m_reporter.makeAnalytesModel(QString()));
        appendTableRows(data, analytes.get(), Qt::Horizontal, true);
    }
    // The rows gathered so far are written even when the loops above stopped because of a cancel.
    const bool written = writeRows(file, data);
    advance();
    return written;
}

void RawDataCsvReportWriter::appendHeader(QtCSV::StringData &data) const
{
    const std::unique_ptr<QStandardItemModel> header(m_reporter.makeHeaderModel());
    appendTableRows(data, header.get(), Qt::Vertical, true);
}

void RawDataCsvReportWriter::appendSingleResults(QtCSV::StringData &data) const
{
    // The proxy is built from the full single-analyte table, and its analyte row filter is changed
    // once per analyte below.
    std::unique_ptr<QStandardItemModel> source(
        new SingleAnalyteRawDataTableModel(test(), nullptr, AbstractRawDataModel::Rows::Now));
    const std::unique_ptr<AnalyteFilterProxyModel> proxy(makeReportProxyModel(source.get()));
    source.reset();
    advance();
    const CAnalytes *analytes = test()->analyteList();
    // For each analyte, in id order, the output is a blank row, that analyte's row of the analytes
    // table, another blank row, and then the raw-data rows for that analyte alone.
    for (int id : analytes->ids()) {
        if (cancelled())
            return;
        advance();
        const CAnalyteData *analyte = analytes->find(id);
        const QString name = analyte ? analyte->name() : QString();
        data.addEmptyRow();
        const std::unique_ptr<QAbstractItemModel> analyteRow(m_reporter.makeAnalytesModel(name));
        appendTableRows(data, analyteRow.get(), Qt::Horizontal, true);
        data.addEmptyRow();
        // Changing the filter on the same proxy reuses one rearranged table for every analyte,
        // instead of building a new one each time.
        proxy->setAnalyteRowFilter(name);
        appendTableRows(data, proxy.get(), Qt::Horizontal, true);
    }
}

void RawDataCsvReportWriter::appendMultiResults(QtCSV::StringData &data) const
{
    auto *model = new MultiAnalyteRawDataModel(test(), nullptr, AbstractRawDataModel::Rows::Now);
    std::unique_ptr<QStandardItemModel> source(model);
    // The analyte cells carry their row's raw-signal name; read it while the
    // columns still stand where the model put them. No analyte, no rows.
    const int keyColumn = model->numColumnsToSkip();
    // Analyte columns sit between the skipped leading columns and the outlier column. If that
    // range is empty, every row gets an empty signal name.
    const bool hasAnalytes = keyColumn < model->outlierColumn();
    QStringList signalOfRow;
    signalOfRow.reserve(source->rowCount());
    // Entry i is the signal name of model row i, saved before the proxy rearranges the columns.
    for (int row = 0; row < source->rowCount(); ++row)
        signalOfRow.append(hasAnalytes ? source->index(row, keyColumn).data(CUserRoles::StatisticRole).toString()
                                       : QString());
    const std::unique_ptr<AnalyteFilterProxyModel> proxy(makeReportProxyModel(source.get()));
    source.reset();
    const QAbstractItemModel *table = proxy->sourceModel();
    advance();

    // Each raw-signal name gets a blank row, a "Value: <name>" line, another blank row and its
    // table rows.
    for (const QString &name : test()->rawDataColumnNames()) {
        if (cancelled())
            return;
        advance();
        data.addEmptyRow();
        data.addRow(QStringLiteral("Value: ") + name);
        data.addEmptyRow();
        appendTableRows(data, proxy.get(), Qt::Horizontal, true, [&](int row) {
            // Rows of the table are those of the model, in its order.
            const int sourceRow = proxy->mapToSource(proxy->index(row, 0)).row();
            // Rows that fall outside the saved list or the table count as not belonging, so a
            // changed row count skips those rows rather than reading past the end.
            return sourceRow >= 0 && sourceRow < signalOfRow.size() && sourceRow < table->rowCount()
                && signalOfRow.at(sourceRow) == name;
        });
    }
}
