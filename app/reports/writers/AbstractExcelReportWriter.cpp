/*
 * Shared machinery for writers that export report tables to a workbook. The expected flow is
 * createBook, then addSheet per sheet, then writeBlock or writeTable per table, which goes through
 * writeValue per cell, and finally saveAndRelease, which releases the book on every path.
 * Cancellation is sticky: once the long work reports it, addSheet, writeTable and saveAndRelease
 * stop doing work. Number cells take their format from the test's NumberFormatter, with custom
 * number-format ids cached per book. A false result with an empty lastError means the user
 * cancelled.
 */
#include "AbstractExcelReportWriter.h"

#include "AtomicFileWriter.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "FormatRule.h"
#include "NumberFormatter.h"
#include "OutsideText.h"
#include "XlBook.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

// Excel's limit for a sheet name; cutAt counts it in UTF-16 units.
const int MAX_SHEET_NAME = 31;

// The first length UTF-16 units of text, one fewer where the cut would part
// a surrogate pair.
QString cutAt(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// Only a non-null icon, pixmap or image counts as a picture; any other decoration type, a colour
// for instance, gives false.
bool holdsPicture(const QVariant &decoration)
{
    switch (decoration.metaType().id()) {
    case QMetaType::QIcon:
        return !decoration.value<QIcon>().isNull();
    case QMetaType::QPixmap:
        return !decoration.value<QPixmap>().isNull();
    case QMetaType::QImage:
        return !decoration.value<QImage>().isNull();
    default:
        return false;
    }
}

} // namespace

AbstractExcelReportWriter::AbstractExcelReportWriter(QSharedPointer<CTest> test, QObject *parent)
    : QObject(parent), m_test(std::move(test))
{
}

AbstractExcelReportWriter::~AbstractExcelReportWriter() = default;

void AbstractExcelReportWriter::setLongWork(const LongWork &work)
{
    m_work = work;
}

LongWork &AbstractExcelReportWriter::work()
{
    return m_work;
}

// Once true it stays true and the runner is no longer asked.
bool AbstractExcelReportWriter::cancelled()
{
    if (!m_cancelled)
        m_cancelled = m_work.isCancelled();
    return m_cancelled;
}

QString AbstractExcelReportWriter::lastError() const
{
    return m_lastError;
}

void AbstractExcelReportWriter::setLastError(const QString &lastError)
{
    m_lastError = lastError;
}

xl::Book *AbstractExcelReportWriter::createBook() const
{
    return xlCreateXMLBookW();
}

// The font and the format are both added to the book and are not freed here.
xl::Format *AbstractExcelReportWriter::createHeaderFormat(xl::Book *book) const
{
    xl::Font *font = book->addFont();
    font->setBold(true);
    xl::Format *format = book->addFormat();
    format->setFont(font);
    return format;
}

QString AbstractExcelReportWriter::toValidWorksheetName(const QString &name, const xl::Book *book) const
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\*'?\\[\\]:]"));
    // A control character makes the workbook's XML ill-formed, a lone
    // surrogate has no UTF-8 form: neither may reach a sheet name.
    QString stem = OutsideText::writableName(name);
    stem.remove(QLatin1Char('\t'));
    stem.replace(forbidden, QStringLiteral(" "));
    // A name left empty after cleaning falls back to "Sheet".
    if (stem.isEmpty())
        stem = QStringLiteral("Sheet");
    stem = cutAt(stem, MAX_SHEET_NAME);
    if (!book)
        return stem;

    QStringList taken;
    for (int i = 0; i < book->sheetCount(); ++i) {
        if (const xl::Sheet *sheet = book->getSheet(i))
            taken << sheet->name();
    }
    QString candidate = stem;
    // Duplicates are compared case-insensitively and numbered from 2, with the stem cut so that
    // the name plus its suffix stays within 31. For example, a 31-unit name already taken becomes
    // its first 27 units plus " (2)".
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = cutAt(stem, MAX_SHEET_NAME - int(suffix.size())) + suffix;
    }
    return candidate;
}

// Returns the first row after the table. With horizontal headers, the header row comes first and
// the data follows; with vertical headers, the header names fill column 0 and the data starts in
// column 1.
int AbstractExcelReportWriter::writeTable(QAbstractItemModel *model, xl::Book *book, xl::Sheet *sheet, int row,
                                          xl::Format *headerFormat, Qt::Orientation orientation)
{
    // Cancelled: the remaining tables are skipped, the book is not saved.
    if (cancelled())
        return row;
    int dataRow = row;
    int dataColumn = 0;
    if (orientation == Qt::Horizontal) {
        for (int c = 0; c < model->columnCount(); ++c)
            sheet->writeStr(row, c, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headerFormat);
        dataRow = row + 1;
    } else {
        for (int r = 0; r < model->rowCount(); ++r)
            sheet->writeStr(row + r, 0, model->headerData(r, Qt::Vertical, Qt::DisplayRole).toString(), headerFormat);
        dataColumn = 1;
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c)
            writeValue(model->index(r, c), book, sheet, dataRow + r, dataColumn + c);
    }
    // Five rows written from row 10: horizontal gives the header at 10, data at 11 to 15 and
    // returns 16; vertical returns 15.
    return row + model->rowCount() + (orientation == Qt::Horizontal ? 1 : 0);
}

void AbstractExcelReportWriter::writeValue(const QModelIndex &index, xl::Book *book, xl::Sheet *sheet, int row,
                                           int column)
{
    // Cases are tried in order: empty statistic of an unused set, formatted statistic, display
    // text, check state, picture, and otherwise an empty string.
    const QVariant display = index.data(Qt::DisplayRole);
    // A set with no well in use has nothing measured: its statistics leave
    // their cells empty. Every other missing value is written as the tables
    // show it.
    if (index.data(CUserRoles::NoWellInUseRole).toBool() && display.toString() == FormatRule::MISSING_VALUE) {
        sheet->writeStr(row, column, QString());
        return;
    }
    const QVariant statistic = index.data(CUserRoles::StatisticRole);
    if (statistic.isValid()) {
        const QVariant analyte = index.data(CUserRoles::AnalyteIdRole);
        // Without an analyte id on the cell, -1 asks for the column's rule alone.
        const int analyteId = analyte.isValid() ? analyte.toInt() : -1;
        const FormatRule rule = m_test->numberFormatter().formatRuleForColumn(statistic.toString(), analyteId);
        // Dates and enumerations are written as the rule's text, not as numbers.
        if (rule.numberType() == FormatRule::DateTime || rule.numberType() == FormatRule::Enumeration) {
            sheet->writeStr(row, column, rule.formatAsString(display));
            return;
        }
        // An empty Excel format sends the cell on to the plain-text case below.
        const QString excelFormat = rule.toExcelFormatString(display);
        if (!excelFormat.isEmpty()) {
            // Each number cell gets a format of its own; only the number
            // format is shared through the book's id.
            xl::Format *format = book->addFormat();
            format->setNumFormat(customNumberFormat(book, excelFormat));
            bool converted = false;
            const double number = display.toDouble(&converted);
            // A display that does not parse as a number, or parses to infinity or NaN, becomes a
            // #NUM! error cell.
            if (!converted || !std::isfinite(number))
                sheet->writeError(row, column, xl::ERRORTYPE_NUM);
            else
                sheet->writeNum(row, column, number, format);
            return;
        }
    }

    const QString text = display.toString();
    if (!text.isEmpty()) {
        sheet->writeStr(row, column, text);
        return;
    }
    const QVariant checkState = index.data(Qt::CheckStateRole);
    // Checked writes TRUE and partly checked writes "partial"; unchecked writes nothing, leaving
    // the cell unwritten.
    if (checkState.isValid()) {
        const int state = checkState.toInt();
        if (state == Qt::Checked)
            sheet->writeBool(row, column, true);
        else if (state == Qt::PartiallyChecked)
            sheet->writeStr(row, column, QStringLiteral("partial"));
        return;
    }
    if (holdsPicture(index.data(Qt::DecorationRole)))
        sheet->writeBool(row, column, true);
    else
        sheet->writeStr(row, column, QString());
}

void AbstractExcelReportWriter::writeLabelRow(xl::Sheet *sheet, int row, const QString &label, const QString &value,
                                              xl::Format *headerFormat)
{
    sheet->writeStr(row, 0, label, headerFormat);
    sheet->writeStr(row, 1, value);
}

void AbstractExcelReportWriter::writeSpacerRow(xl::Sheet *sheet, int row)
{
    sheet->writeStr(row, 0, QString());
}

// Spacer, title, spacer, then the table. For example, a two-row table at row 0 puts its title at
// 1, header at 3 and data at 4 to 5, and returns 6. An empty table writes nothing and returns row
// unchanged.
int AbstractExcelReportWriter::writeBlock(QAbstractItemModel *table, const QString &title, xl::Book *book,
                                          xl::Sheet *sheet, int row, xl::Format *headerFormat)
{
    if (table->rowCount() == 0)
        return row;
    writeSpacerRow(sheet, row);
    sheet->writeStr(row + 1, 0, title, headerFormat);
    writeSpacerRow(sheet, row + 2);
    return writeTable(table, book, sheet, row + 3, headerFormat, Qt::Horizontal);
}

// Ids are cached by format text and the cache is cleared whenever a different book arrives. A
// negative id from the book is stored but not reused, so that format is asked for again next time.
int AbstractExcelReportWriter::customNumberFormat(xl::Book *book, const QString &formatText)
{
    if (m_formatsBook != book) {
        m_customNumberFormats.clear();
        m_formatsBook = book;
    }
    const auto found = m_customNumberFormats.constFind(formatText);
    if (found != m_customNumberFormats.constEnd() && *found >= 0)
        return *found;
    const int id = book->addCustomNumFormat(formatText);
    m_customNumberFormats.insert(formatText, id);
    return id;
}

xl::Sheet *AbstractExcelReportWriter::addSheet(xl::Book *book, const QString &name)
{
    if (cancelled())
        return nullptr;
    // Each sheet added counts as one step of the work.
    m_work.advance();
    const QString sheetName = toValidWorksheetName(name, book);
    xl::Sheet *sheet = addBookSheet(book, sheetName);
    // Only the first refused sheet sets the error; later refusals keep that message. The flag
    // makes saveAndRelease fail without saving.
    if (!sheet && !m_sheetRefused) {
        m_sheetRefused = true;
        setLastError(tr("The sheet \"%1\" could not be added to the workbook.").arg(sheetName));
    }
    return sheet;
}

xl::Sheet *AbstractExcelReportWriter::addBookSheet(xl::Book *book, const QString &sheetName)
{
    return book->addSheet(sheetName);
}

bool AbstractExcelReportWriter::saveAndRelease(xl::Book *book, const QUrl &url)
{
    if (cancelled()) {
        book->release();
        setLastError(QString());
        return false;
    }
    if (m_sheetRefused) {
        book->release();
        // Clearing the flag lets the writer start a new book; the sheet error stays in lastError.
        m_sheetRefused = false;
        return false;
    }
    const QString path = url.toString(QUrl::PreferLocalFile);
    // The book is saved beside the target and replaces it only once whole,
    // so a failed save never leaves a broken workbook over a good one.
    QString replaceError;
    // A cancel during the save still leaves the target as it was.
    const bool saved = AtomicFileWriter::writeBeside(
        path,
        [this, book](const QString &temporaryPath, QString *bookError) {
            // Returning false after a successful save, when cancelled, keeps writeBeside from
            // replacing the target.
            if (!book->save(temporaryPath)) {
                *bookError = book->errorMessage();
                // Fallback for a book that fails without giving a reason.
                if (bookError->isEmpty())
                    *bookError = tr("The workbook could not be saved.");
                return false;
            }
            return !cancelled();
        },
        &replaceError);
    // A cancel noticed during the save is reported as a cancel, with no error text.
    if (!saved && cancelled()) {
        book->release();
        setLastError(QString());
        return false;
    }
    // On success lastError takes whatever the book reports; on failure it takes the reason
    // writeBeside gave.
    setLastError(saved ? book->errorMessage() : replaceError);
    book->release();
    return saved;
}
