/*
 * Keeps a workbook in memory for both file formats. XlWorkbook owns its sheets, formats, fonts,
 * custom number formats and picture data, and each XlSheet stores its cells sparsely, as a map of
 * rows each holding a map of columns. A load clears the book, resets the read's allowances and
 * counters, then hands the bytes to the format's reader. The reader builds sheets through
 * appendSheet and setCell, and asks pastCellLimits, keep, keepSharedString, keepSheet and
 * pastInflateAllowance as it keeps things. The first non-empty answer marks the book too large,
 * and the load fails and empties the book. Dates convert between serial numbers and calendar
 * fields in the book's 1900 or 1904 system.
 */
#include "XlWorkbook.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace xl {

// Stores the pointer only, and the call always succeeds; the font stays owned by whoever made it,
// which is the book when it came from addFont.
bool XlFormat::setFont(Font *font)
{
    m_font = font;
    return true;
}

// Cuts at 40 UTF-16 units and marks the cut. A 50-character sheet name becomes its first 40
// characters plus "...", 43 in all; texts of 40 or fewer come back whole.
QString shownText(QStringView text)
{
    constexpr int SHOWN = 40;
    if (text.size() <= SHOWN)
        return text.toString();
    return text.left(SHOWN).toString() + QStringLiteral("...");
}

const Cell *XlSheet::cell(int row, int col) const
{
    // Two lookups, row then column; a missing row and a missing column in a present row both mean
    // no cell.
    const auto rowIt = m_rows.constFind(row);
    if (rowIt == m_rows.constEnd())
        return nullptr;
    const auto cellIt = rowIt->constFind(col);
    return cellIt == rowIt->constEnd() ? nullptr : &*cellIt;
}

CellType XlSheet::cellType(int row, int col) const
{
    // A position with no stored cell is EMPTY, while a stored cell of type Empty falls through to
    // BLANK below.
    const Cell *found = cell(row, col);
    if (!found)
        return CELLTYPE_EMPTY;
    switch (found->type) {
    case Cell::Number:
        return CELLTYPE_NUMBER;
    case Cell::Text:
        return CELLTYPE_STRING;
    case Cell::Boolean:
        return CELLTYPE_BOOLEAN;
    case Cell::Error:
        return CELLTYPE_ERROR;
    case Cell::Empty:
        break;
    }
    // Written with a format only.
    return CELLTYPE_BLANK;
}

QString XlSheet::readStr(int row, int col, Format **format) const
{
    const Cell *found = cell(row, col);
    // Set before the type check, so a number or boolean cell still reports its format even though
    // no text is returned.
    if (format)
        *format = found ? found->format : nullptr;
    // Number, boolean and missing cells give a null QString, while a text or error cell always
    // holds a non-null one after setCell.
    if (!found || (found->type != Cell::Text && found->type != Cell::Error))
        return QString();
    return found->text;
}

double XlSheet::readNum(int row, int col, Format **format) const
{
    const Cell *found = cell(row, col);
    if (format)
        *format = found ? found->format : nullptr;
    if (!found)
        return 0;
    // Booleans come back as 1 or 0, as writeBool stored them; text and error cells read as 0, the
    // same as a missing cell.
    if (found->type == Cell::Number || found->type == Cell::Boolean)
        return found->number;
    return 0;
}

int XlSheet::firstRow() const
{
    // Rows are half-open: firstRow is the lowest stored row and lastRow one past the highest, so
    // rows 3 and 7 give 3 and 8. An empty sheet gives 0 and 0.
    return m_rows.isEmpty() ? 0 : m_rows.firstKey();
}

int XlSheet::lastRow() const
{
    return m_rows.isEmpty() ? 0 : m_rows.lastKey() + 1;
}

int XlSheet::lastCol() const
{
    // One past the highest column in any row, so column 2 in one row and column 9 in another give
    // 10; every row is scanned because each keeps its own columns.
    int last = 0;
    for (const QMap<int, Cell> &row : m_rows) {
        if (!row.isEmpty())
            last = qMax(last, row.lastKey() + 1);
    }
    return last;
}

bool XlSheet::setCell(int row, int col, const Cell &cell)
{
    // Bounds are checked before m_rows[row] is used, since that call would otherwise create an
    // empty row for a refused cell.
    if (row < 0 || row >= XlWorkbook::MAX_ROWS || col < 0 || col >= XlWorkbook::MAX_COLS)
        return false;
    QMap<int, Cell> &cells = m_rows[row];
    // Comparing the row's size before and after cells[col] tells a new cell from an overwrite.
    // This way m_cellCount counts each position once: writing (0,0) twice leaves it at 1.
    const qsizetype before = cells.size();
    Cell &stored = cells[col];
    if (cells.size() != before)
        ++m_cellCount;
    // The whole cell is replaced, format included, so a rewrite without a format drops the old
    // one.
    stored = cell;
    // A text cell holding "" still holds text: readStr tells it from no text.
    if ((stored.type == Cell::Text || stored.type == Cell::Error) && stored.text.isNull())
        stored.text = QLatin1String("");
    return true;
}

bool XlSheet::writeStr(int row, int col, const QString &value, Format *format)
{
    Cell cell;
    cell.type = Cell::Text;
    // Longer text is cut, not refused: a 40,000-character value keeps its first 32,767 UTF-16
    // units.
    cell.text = value.left(XlWorkbook::MAX_TEXT_LENGTH);
    cell.format = format;
    return setCell(row, col, cell);
}

bool XlSheet::writeNum(int row, int col, double value, Format *format)
{
    Cell cell;
    cell.type = Cell::Number;
    cell.number = value;
    cell.format = format;
    return setCell(row, col, cell);
}

bool XlSheet::writeBool(int row, int col, bool value, Format *format)
{
    Cell cell;
    cell.type = Cell::Boolean;
    // Stored as a number so readNum reads it, while the Boolean type keeps it apart from the
    // numbers 1 and 0.
    cell.number = value ? 1 : 0;
    cell.format = format;
    return setCell(row, col, cell);
}

QString errorText(ErrorType error)
{
    switch (error) {
    case ERRORTYPE_NULL: return QStringLiteral("#NULL!");
    case ERRORTYPE_DIV_0: return QStringLiteral("#DIV/0!");
    case ERRORTYPE_VALUE: return QStringLiteral("#VALUE!");
    case ERRORTYPE_REF: return QStringLiteral("#REF!");
    case ERRORTYPE_NAME: return QStringLiteral("#NAME?");
    case ERRORTYPE_NUM: return QStringLiteral("#NUM!");
    case ERRORTYPE_NA: return QStringLiteral("#N/A");
    }
    // An ErrorType outside the listed values shows as #NUM!, the same as writeError's default.
    return QStringLiteral("#NUM!");
}

bool XlSheet::writeError(int row, int col, ErrorType error, Format *format)
{
    Cell cell;
    cell.type = Cell::Error;
    // Error cells keep their shown text, so readStr returns it just as it does a text cell's.
    cell.text = errorText(error);
    cell.format = format;
    return setCell(row, col, cell);
}

bool XlSheet::setPicture2(int row, int col, int pictureId, int width, int height, int offsetX, int offsetY,
                          int)
{
    // Only the anchor cell, a non-negative id and a positive size are checked; the offsets are
    // taken as given and the last argument is not used.
    if (row < 0 || row >= XlWorkbook::MAX_ROWS || col < 0 || col >= XlWorkbook::MAX_COLS || pictureId < 0
        || width <= 0 || height <= 0)
        return false;
    Picture picture;
    picture.row = row;
    picture.col = col;
    picture.id = pictureId;
    picture.width = width;
    picture.height = height;
    picture.offsetX = offsetX;
    picture.offsetY = offsetY;
    // Pictures are kept in the order set, one entry per call, so the same anchor may hold several.
    m_pictures.append(picture);
    return true;
}

XlWorkbook::~XlWorkbook()
{
    // Sheets are raw pointers and need this explicit delete, while formats and fonts are freed by
    // their unique_ptr owners.
    clear();
}

QString XlWorkbook::pastCellLimits(const XlSheet &sheet, qint64 cellsBefore, bool newCell)
{
    QString error;
    // The sheet's own limit of 1,048,576 cells is checked before the book's limit of 4,194,304. A
    // sheet past its limit is therefore named in the message even when the book is past its limit
    // too.
    if (sheet.cellCount() > MAX_CELLS_PER_SHEET)
        error = QStringLiteral("the sheet \"%1\" holds more than %2 cells, more than any importer reads")
                    .arg(shownText(sheet.name()), QString::number(MAX_CELLS_PER_SHEET));
    else if (cellsBefore + sheet.cellCount() > MAX_CELLS_PER_BOOK)
        error = QStringLiteral("the workbook holds more than %1 cells, more than any importer reads")
                    .arg(MAX_CELLS_PER_BOOK);
    else
        return newCell ? keep(CELL_BYTES) : QString();
    // Either limit marks the book too large, and the reader is to stop and fail the load.
    m_tooLarge = true;
    return error;
}

QString XlWorkbook::keep(qint64 bytes, qint64 characters)
{
    // Each character is charged two bytes on top of its own count, for QString's UTF-16 storage,
    // so keep(32, 10) adds 52 bytes and 10 characters.
    m_keptBytes += bytes + 2 * characters;
    m_keptCharacters += characters;
    QString error;
    // The character limit holds for both formats. The byte limit holds only when m_keptBounded is
    // set, which loadRaw does for .xlsx reads.
    if (m_keptCharacters > MAX_TEXT_CHARACTERS)
        error = QStringLiteral("the workbook's texts hold more than %1 characters").arg(MAX_TEXT_CHARACTERS);
    else if (m_keptBounded && m_keptBytes > KEPT_BYTES_BASE + KEPT_PER_READ_BYTE * m_readBytes)
        error = QStringLiteral("the workbook's cells and texts take more than %1 MB of memory, the most they may take "
                               "after %2 KB of its compressed parts were read (%3 MB and %4 times the compressed bytes "
                               "read)")
                    .arg((KEPT_BYTES_BASE + KEPT_PER_READ_BYTE * m_readBytes) / (1024 * 1024))
                    .arg(m_readBytes / 1024)
                    .arg(KEPT_BYTES_BASE / (1024 * 1024))
                    .arg(KEPT_PER_READ_BYTE);
    else
        return QString();
    // Counts stay raised after a refusal, so keptBytes() shows how far the refused read went.
    m_tooLarge = true;
    return error;
}

QString XlWorkbook::keepSharedString(qint64 characters)
{
    // The count rises before the check, so string 4,194,304 passes and the next one fails; a
    // refused string is never charged through keep.
    if (++m_sharedStrings > MAX_SHARED_STRINGS) {
        m_tooLarge = true;
        return QStringLiteral("the workbook holds more than %1 shared strings").arg(MAX_SHARED_STRINGS);
    }
    return keep(STRING_BYTES, characters);
}

QString XlWorkbook::keepSheet(qint64 sheetsBefore, const QString &name, qint64 otherCharacters)
{
    // A sheetsBefore of 4,098 or more is refused, so at most 4,098 sheets are kept.
    if (sheetsBefore >= MAX_SHEETS) {
        m_tooLarge = true;
        return QStringLiteral("the workbook has more than %1 sheets").arg(MAX_SHEETS);
    }
    // The sheet is charged SHEET_BYTES plus two bytes per character of its name and of the other
    // text.
    return keep(SHEET_BYTES, name.size() + otherCharacters);
}

QString XlWorkbook::pastInflateAllowance(qint64 inflated)
{
    // inflated is a running total passed by the reader, not an increment, and reaching the
    // allowance exactly still passes.
    if (inflated <= m_inflateAllowance)
        return QString();
    m_tooLarge = true;
    return QStringLiteral("the workbook's parts inflate to more than %1 MB, the most a workbook file of %2 KB may (%3 times "
                          "its size, at least %4 MB, at most %5 MB)")
        .arg(m_inflateAllowance / (1024 * 1024))
        .arg(m_fileSize / 1024)
        .arg(INFLATED_PER_FILE_BYTE)
        .arg(MIN_INFLATED_BYTES / (1024 * 1024))
        .arg(MAX_INFLATED_BYTES / (1024 * 1024));
}

qint64 XlWorkbook::cellCount() const
{
    qint64 cells = 0;
    for (const XlSheet *sheet : m_sheets)
        cells += sheet->cellCount();
    return cells;
}

void XlWorkbook::clear()
{
    // Only the sheets and the date system are reset. Formats, fonts, custom number formats,
    // pictures and the error text survive, so pointers handed out by addFormat and addFont stay
    // valid.
    qDeleteAll(m_sheets);
    m_sheets.clear();
    m_date1904 = false;
}

bool XlWorkbook::loadRaw(const char *data, unsigned size, int, int, int)
{
    clear();
    m_error.clear();
    // fromRawData does not copy, so data must stay valid until the reader returns. Sizes above
    // INT_MAX are cut to INT_MAX, a null pointer reads as no bytes, and the last three arguments
    // are not used.
    const QByteArray bytes = data ? QByteArray::fromRawData(data, int(qMin<unsigned>(size, INT_MAX)))
                                  : QByteArray();
    m_tooLarge = false;
    m_fileSize = bytes.size();
    if (m_kind == Xlsx) {
        // For .xlsx, a 100 KB file gets 16 MB because 10,240,000 bytes is lifted to the floor, a 1
        // MB file gets 100 MB, and a file of 3 MB or more gets the 256 MB cap. An .xls read always
        // gets the cap.
        m_inflateAllowance = qBound(MIN_INFLATED_BYTES, INFLATED_PER_FILE_BYTE * m_fileSize, MAX_INFLATED_BYTES);
    } else {
        m_inflateAllowance = MAX_INFLATED_BYTES;
    }
    m_keptBounded = m_kind == Xlsx;
    // Every counter from the previous read is reset before the reader starts, because
    // pastCellLimits and keep compare against totals of this read only.
    m_readBytes = 0;
    m_keptBytes = 0;
    m_inflatedBytes = 0;
    m_keptCharacters = 0;
    m_sharedStrings = 0;
    const bool loaded = m_kind == Xlsx ? readXlsx(this, bytes) : readXls(this, bytes);
    if (!loaded) {
        // Nothing half-read stays in the book.
        const QString error = m_error;
        clear();
        // A reader that failed without setting an error text still leaves a message.
        m_error = error.isEmpty() ? QStringLiteral("the data is not a workbook") : error;
    }
    return loaded;
}

Sheet *XlWorkbook::getSheet(int index) const
{
    // Indices outside 0 to sheetCount() - 1 give null rather than failing.
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index) : nullptr;
}

bool XlWorkbook::dateUnpack(double value, int *year, int *month, int *day, int *hour, int *min, int *sec,
                            int *msec) const
{
    // Beyond 9999-12-31 no spreadsheet shows a date.
    if (!std::isfinite(value) || value < 0 || value >= 2958466)
        return false;
    double wholeDays = std::floor(value);
    // The fraction of the day is rounded to whole milliseconds. A fraction that rounds to a full
    // day moves to the next day, so 0.9999999999 gives day 1 at 00:00:00.000 rather than 24:00:00.
    qint64 millis = qint64(std::llround((value - wholeDays) * 86400000.0));
    if (millis >= 86400000) {
        millis -= 86400000;
        wholeDays += 1;
    }
    const qint64 days = qint64(wholeDays);
    int y = 0;
    int m = 0;
    int d = 0;
    if (m_date1904) {
        // In the 1904 system serial 0 is 1 January 1904, every day counts, and there are no
        // special cases.
        QDate::fromJulianDay(QDate(1904, 1, 1).toJulianDay() + days).getDate(&y, &m, &d);
    } else if (days == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        y = 1900;
        m = 2;
        d = 29;
    } else if (days < 60) {
        if (days == 0) {
            // Serial 0 shows as 0 January 1900.
            y = 1900;
            m = 1;
            d = 0;
        } else {
            // Before the false leap day the 1900 system counts from 31 December 1899, so serial 1
            // is 1 January 1900 and serial 59 is 28 February.
            QDate::fromJulianDay(QDate(1899, 12, 31).toJulianDay() + days).getDate(&y, &m, &d);
        }
    } else {
        // From there on, the base moves one day back to absorb the extra day, so serial 61 is 1
        // March 1900.
        QDate::fromJulianDay(QDate(1899, 12, 30).toJulianDay() + days).getDate(&y, &m, &d);
    }
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = d;
    // Serial 1.5 gives hour 12 with zero minutes, seconds and milliseconds. Any output pointer may
    // be null to skip that field.
    if (hour)
        *hour = int(millis / 3600000);
    if (min)
        *min = int(millis / 60000 % 60);
    if (sec)
        *sec = int(millis / 1000 % 60);
    if (msec)
        *msec = int(millis % 1000);
    return true;
}

double XlWorkbook::dateSerial(int year, int month, int day, int hour, int min, int sec) const
{
    const QDate date(year, month, day);
    double days = 0;
    if (m_date1904) {
        days = double(date.toJulianDay() - QDate(1904, 1, 1).toJulianDay());
    } else {
        days = double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        // Dates before 1 March 1900 lose a day to match dateUnpack's counting. For example, 28
        // February 1900 gives 60 - 1 = 59 and 1 March gives 61, so no date ever gives 60.
        if (days < 61)
            days -= 1;
    }
    // The time adds its fraction of a day, so 18:00:00 adds 64,800 / 86,400 = 0.75; milliseconds
    // are not part of the serial.
    return days + (hour * 3600 + min * 60 + sec) / 86400.0;
}

XlSheet *XlWorkbook::appendSheet(const QString &name)
{
    // No name checks are made here, so readers and the writer can keep any name a file holds; the
    // book owns the sheet and later deletes it.
    auto *sheet = new XlSheet(name);
    m_sheets.append(sheet);
    return sheet;
}

Sheet *XlWorkbook::addSheet(const QString &name, Sheet *)
{
    // Compiled once for all calls; the set holds the characters a sheet name may not contain: [ ]
    // : * ? / and backslash.
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    // Names must have 1 to 31 characters, contain none of those characters, and not start or end
    // with an apostrophe; the second argument is ignored.
    if (name.isEmpty() || name.size() > 31 || name.contains(forbidden) || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        return nullptr;
    for (const XlSheet *sheet : std::as_const(m_sheets)) {
        // Names are unique regardless of case, so Data is refused when data already exists.
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            return nullptr;
    }
    return appendSheet(name);
}

Format *XlWorkbook::addFormat(Format *initFormat)
{
    // Formats are owned by the book until it is destroyed, and clear() keeps them.
    m_formats.push_back(std::make_unique<XlFormat>());
    XlFormat *format = m_formats.back().get();
    if (initFormat) {
        // Only the font pointer and the number format are taken from initFormat, so the new format
        // shares initFormat's font object.
        format->setFont(initFormat->font());
        format->setNumFormat(initFormat->numFormat());
    }
    return format;
}

Font *XlWorkbook::addFont(Font *initFont)
{
    m_fonts.push_back(std::make_unique<XlFont>());
    XlFont *font = m_fonts.back().get();
    // Bold is the only attribute copied.
    if (initFont)
        font->setBold(initFont->bold());
    return font;
}

bool XlWorkbook::ownsFormat(const Format *format) const
{
    // A linear search over every format this book made, so a format from another book gives false.
    for (const auto &owned : m_formats) {
        if (owned.get() == format)
            return true;
    }
    return false;
}

int XlWorkbook::addCustomNumFormat(const QString &customNumFormat)
{
    // A repeated text gets the id it had before. A new text takes FIRST_CUSTOM_FORMAT plus the
    // map's size, so the first text gets 164, a second gets 165, and the first again gets 164.
    for (auto it = m_customFormats.constBegin(); it != m_customFormats.constEnd(); ++it) {
        if (it.value() == customNumFormat)
            return it.key();
    }
    const int id = FIRST_CUSTOM_FORMAT + int(m_customFormats.size());
    m_customFormats.insert(id, customNumFormat);
    return id;
}

int XlWorkbook::addPicture2(const char *data, unsigned size)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    // Null data, data under 33 bytes, and data not starting with the PNG signature are refused
    // with -1.
    if (!data || size < 33)
        return -1;
    // The bytes are copied, so the caller may free data once this returns. The returned id is the
    // picture's index in m_pictures, 0 for the first.
    const QByteArray bytes(data, int(qMin<unsigned>(size, INT_MAX)));
    if (!bytes.startsWith(pngSignature))
        return -1;
    m_pictures.append(bytes);
    return int(m_pictures.size()) - 1;
}

bool XlWorkbook::save(const QString &filename, bool)
{
    m_error.clear();
    // An .xls book refuses to save with a message, and useTempFile is ignored.
    if (m_kind != Xlsx) {
        m_error = QStringLiteral("an .xls book cannot be saved");
        return false;
    }
    return writeXlsx(this, filename, &m_error);
}

void XlWorkbook::release()
{
    // Books come from new in the two factory functions below, so delete matches them; the pointer
    // must not be used afterwards.
    delete this;
}

} // namespace xl

// The two factories differ only in the kind, which decides which reader loadRaw uses and whether
// save works; each book is ended with release().
xl::Book *xlCreateBookW()
{
    return new xl::XlWorkbook(xl::XlWorkbook::Xls);
}

xl::Book *xlCreateXMLBookW()
{
    return new xl::XlWorkbook(xl::XlWorkbook::Xlsx);
}
