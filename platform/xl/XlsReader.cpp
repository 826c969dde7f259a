#include "XlWorkbook.h"

#include <freexl.h>

#include <QDateTime>
#include <QTemporaryFile>

namespace xl {

namespace {

// freexl reads only from a path and must be closed even after a failed open.
class FreexlHandle
{
public:
    ~FreexlHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void **out() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

// freexl hands date and time cells over as text; the book keeps the serial
// number, as the .xlsx reader does.
bool dateTextToSerial(const XlWorkbook &book, int type, const char *text, double *serial)
{
    const QString value = QString::fromUtf8(text);
    if (type == FREEXL_CELL_DATE) {
        const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return false;
        *serial = book.dateSerial(date.year(), date.month(), date.day(), 0, 0, 0);
        return true;
    }
    if (type == FREEXL_CELL_DATETIME) {
        const QDateTime when = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            return false;
        *serial = book.dateSerial(when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                                  when.time().minute(), when.time().second());
        return true;
    }
    const QTime time = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        return false;
    *serial = (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
    return true;
}

} // namespace

bool readXls(XlWorkbook *book, const QByteArray &bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        book->setError(QStringLiteral("the workbook cannot be staged for reading"));
        return false;
    }
    const QByteArray path = QFile::encodeName(file.fileName());

    FreexlHandle handle;
    if (freexl_open(path.constData(), handle.out()) != FREEXL_OK) {
        book->setError(QStringLiteral("the data is not an .xls workbook"));
        return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info == FREEXL_BIFF_OBFUSCATED) {
        book->setError(QStringLiteral("the workbook is protected by a password"));
        return false;
    }
    if (freexl_get_info(handle.get(), FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        book->setDate1904(info == FREEXL_BIFF_DATEMODE_1904);
    unsigned int sheets = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        book->setError(QStringLiteral("the workbook's sheets cannot be read"));
        return false;
    }

    for (unsigned int index = 0; index < sheets; ++index) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle.get(), (unsigned short)index, &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle.get(), (unsigned short)index) != FREEXL_OK) {
            book->setError(QStringLiteral("sheet %1 cannot be read").arg(index + 1));
            return false;
        }
        XlSheet *sheet = book->appendSheet(name ? QString::fromUtf8(name) : QString());
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle.get(), &rows, &columns) != FREEXL_OK) {
            book->setError(QStringLiteral("sheet %1 cannot be read").arg(index + 1));
            return false;
        }
        // The dimensions only bound the scan: which cells hold values is read
        // from the cells themselves.
        for (unsigned int row = 0; row < rows && row < unsigned(XlWorkbook::MAX_ROWS); ++row) {
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle.get(), row, col, &value) != FREEXL_OK) {
                    book->setError(QStringLiteral("sheet %1 is damaged").arg(index + 1));
                    return false;
                }
                Cell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.type = Cell::Number;
                    cell.number = value.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.type = Cell::Number;
                    cell.number = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.type = Cell::Text;
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (!dateTextToSerial(*book, value.type, value.value.text_value, &cell.number)) {
                        book->setError(QStringLiteral("sheet %1 holds a damaged date").arg(index + 1));
                        return false;
                    }
                    cell.type = Cell::Number;
                    break;
                default:
                    continue;
                }
                sheet->setCell(int(row), int(col), cell);
            }
        }
    }
    return true;
}

} // namespace xl
