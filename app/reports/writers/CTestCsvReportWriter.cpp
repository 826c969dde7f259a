/*
 * Shared machinery of the delimited-text reports: cell text from report models, table rows
 * gathered into a QtCSV::StringData, and the final write. Subclasses fill a StringData through
 * appendTableRows, optionally keeping only the rows a predicate accepts, then hand it to
 * writeRows, which passes every field through neutralisedField before QtCSV writes the file. Cell
 * text comes from formattedText: a cell with a statistic is formatted by the rule the test's
 * NumberFormatter gives, others fall back to display text, check state or icon. The LongWork copy
 * is mutable so the const methods can count steps, and its cancel flag stops both the row building
 * and the write.
 */
#include "CTestCsvReportWriter.h"

#include "AnalyteFilterProxyModel.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "FormatRule.h"
#include "NumberFormatter.h"
#include "RawDataColumns.h"

#include "qtcsv/StringData.h"
#include "qtcsv/Writer.h"

#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QStandardItemModel>

namespace {

// True only when the whole text, after an optional trailing "%", parses as a C-locale number
// without group separators and without blanks at either end: "-1.5" and "-12%" pass, "-1,000" and
// "-A1" fail.
bool isPlainNumber(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    QStringView number(text);
    if (number.endsWith(QLatin1Char('%')))
        number.chop(1);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    c.toDouble(number, &ok);
    // Chopping "%" can expose a blank, as in "5 %", or leave nothing, as with a lone "%"; both are
    // rejected here.
    return ok && !number.isEmpty() && !number.back().isSpace();
}

} // namespace

CTestCsvReportWriter::CTestCsvReportWriter(QSharedPointer<CTest> test, bool singleAnalyte, const QChar &separator)
    : m_test(std::move(test))
    , m_separator(separator)
    , m_singleAnalyte(singleAnalyte)
{
}

CTestCsvReportWriter::~CTestCsvReportWriter() = default;

void CTestCsvReportWriter::setColumns(const QList<QString> &columns)
{
    m_columns = columns;
}

void CTestCsvReportWriter::setSortColumn(const QString &column)
{
    m_sortColumn = column;
}

void CTestCsvReportWriter::setSortOrder(const Qt::SortOrder &order)
{
    m_sortOrder = order;
}

void CTestCsvReportWriter::setAnalytes(const QList<QString> &analytes)
{
    m_analytes = analytes;
}

QString CTestCsvReportWriter::neutralisedField(const QString &text)
{
    // Empty text and the lone "-" of a missing value pass through unchanged.
    if (text.isEmpty() || text == QLatin1String("-"))
        return text;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        break;
    default:
        return text;
    }
    // "-3.2" stays as it is, while "=SUM(A1)" becomes "'=SUM(A1)" and "-A1" becomes "'-A1".
    return isPlainNumber(text) ? text : QLatin1Char('\'') + text;
}

void CTestCsvReportWriter::appendTableRows(QtCSV::StringData &data, QAbstractItemModel *model,
                                           Qt::Orientation orientation, bool withHeaders) const
{
    appendTableRows(data, model, orientation, withHeaders, {});
}

void CTestCsvReportWriter::appendTableRows(QtCSV::StringData &data, QAbstractItemModel *model,
                                           Qt::Orientation orientation, bool withHeaders,
                                           const std::function<bool(int row)> &acceptRow) const
{
    // A null model or a cancel adds no rows at all, not even the header row.
    if (!model || cancelled())
        return;
    const int columns = model->columnCount();
    if (orientation == Qt::Horizontal && withHeaders) {
        QStringList header;
        header.reserve(columns);
        for (int c = 0; c < columns; ++c)
            header.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        data.addRow(header);
    }
    // The rules cannot change while a table is written: one copy serves it.
    const NumberFormatter formatter = m_test->numberFormatter();
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // Rejected rows are skipped, but the header row above is still written.
        if (acceptRow && !acceptRow(r))
            continue;
        QStringList fields;
        fields.reserve(columns + 1);
        // The vertical header is prepended, giving columns + 1 fields, hence the reserve above.
        if (orientation == Qt::Vertical && withHeaders)
            fields.append(model->headerData(r, Qt::Vertical, Qt::DisplayRole).toString());
        for (int c = 0; c < columns; ++c)
            fields.append(formattedText(model->index(r, c), formatter));
        data.addRow(fields);
    }
}

QString CTestCsvReportWriter::toFormattedString(const QModelIndex &index) const
{
    // Copies the formatter on each call; the table loop instead reuses one copy through
    // formattedText.
    return formattedText(index, m_test->numberFormatter());
}

QString CTestCsvReportWriter::formattedText(const QModelIndex &index, const NumberFormatter &formatter) const
{
    const QVariant statistic = index.data(CUserRoles::StatisticRole);
    // The statistic role alone decides number formatting; a cell without an analyte role uses the
    // rule for analyte id -1.
    if (!statistic.toString().isEmpty()) {
        const QVariant analyte = index.data(CUserRoles::AnalyteIdRole);
        const int analyteId = analyte.isValid() ? analyte.toInt() : -1;
        return formatter.formatRuleForColumn(statistic.toString(), analyteId)
            .formatAsString(index.data(Qt::DisplayRole));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
        return text;
    const QVariant check = index.data(Qt::CheckStateRole);
    // Check state is consulted only for cells with no display text; unchecked gives an empty
    // field.
    if (check.isValid()) {
        switch (check.toInt()) {
        case Qt::Checked:
            return QStringLiteral("true");
        case Qt::PartiallyChecked:
            return QStringLiteral("partial");
        default:
            return QString();
        }
    }
    const QVariant decoration = index.data(Qt::DecorationRole);
    // An icon counts only when the cell has neither text nor check state.
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
        return QStringLiteral("true");
    return QString();
}

AnalyteFilterProxyModel *CTestCsvReportWriter::makeReportProxyModel(QStandardItemModel *source) const
{
    // The proxy has no parent and the table is its child, so deleting the proxy also deletes the
    // table.
    auto *proxy = new AnalyteFilterProxyModel();
    auto *table = new QStandardItemModel(0, 0, proxy);
    const QList<QString> labels = moveRawDataColumns(source, table, m_columns);
    proxy->setSourceModel(table);
    // The sort column is found by its position among the moved labels; indexOf gives -1 when it is
    // not among them.
    proxy->sort(labels.indexOf(m_sortColumn), m_sortOrder);
    return proxy;
}

bool CTestCsvReportWriter::writeRows(QFile &file, const QtCSV::StringData &data) const
{
    if (cancelled())
        return false;
    // Empty rows stay empty rows rather than becoming a row of one empty field.
    QtCSV::StringData safe;
    for (const QStringList &row : data.rows()) {
        if (row.isEmpty()) {
            safe.addEmptyRow();
            continue;
        }
        QStringList fields;
        fields.reserve(row.size());
        for (const QString &field : row)
            fields.append(neutralisedField(field));
        safe.addRow(fields);
    }
    const QString separator(m_separator);
    // With a comma separator every field is wrapped in double quotes; any other separator gets no
    // quote delimiter.
    const QString delimiter = m_separator == QLatin1Char(',') ? QStringLiteral("\"") : QString();
    const bool written = QtCSV::Writer::write(file, safe, separator, delimiter, {}, {}, QStringConverter::Utf8);
    // Both the writer's result and the file's error state are checked, so a failed write is
    // reported even when the writer returned true.
    return written && file.error() == QFileDevice::NoError;
}

void CTestCsvReportWriter::setLongWork(const LongWork &work)
{
    m_work = work;
}

bool CTestCsvReportWriter::cancelled() const
{
    return m_work.isCancelled();
}

// Const so the const table makers can report progress; m_work is mutable for this.
void CTestCsvReportWriter::expectSteps(int steps) const
{
    m_work.expectSteps(steps);
}

void CTestCsvReportWriter::advance() const
{
    m_work.advance();
}

QSharedPointer<CTest> CTestCsvReportWriter::test() const
{
    return m_test;
}

bool CTestCsvReportWriter::singleAnalyte() const
{
    return m_singleAnalyte;
}

QChar CTestCsvReportWriter::separator() const
{
    return m_separator;
}

QList<QString> CTestCsvReportWriter::columns() const
{
    return m_columns;
}

QString CTestCsvReportWriter::sortColumn() const
{
    return m_sortColumn;
}

Qt::SortOrder CTestCsvReportWriter::sortOrder() const
{
    return m_sortOrder;
}
