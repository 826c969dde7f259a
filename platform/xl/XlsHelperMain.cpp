// The .xls helper program: reads the workbook named on its command line with
// freexl and writes the cells to its standard output (XlsHelperStream.h).
// freexl is not safe on hostile files, so the program never calls it in its
// own process: a crash or a runaway allocation here ends only this process.
#include "XlsHelperStream.h"

#include <freexl.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace xl::helper;

void putBytes(const void *data, std::size_t size)
{
    std::fwrite(data, 1, size, stdout);
}

void putU8(unsigned char value)
{
    putBytes(&value, 1);
}

void putU16(std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    putBytes(bytes, 2);
}

void putU32(std::uint32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    putBytes(bytes, 4);
}

void putF64(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    putBytes(bytes, 8);
}

void putText(const char *text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    putU32(static_cast<std::uint32_t>(length));
    if (length)
        putBytes(text, length);
}

int fail(ErrorCode code, unsigned sheet = 0)
{
    putU8(TagError);
    putU8(code);
    putU32(sheet);
    putU8(TagEnd);
    std::fflush(stdout);
    return 0;
}

// freexl must be closed even after a failed open.
struct Handle
{
    const void *handle = nullptr;
    ~Handle()
    {
        if (handle)
            freexl_close(handle);
    }
};

} // namespace

int main(int argc, char **argv)
{
    putBytes(MAGIC, MAGIC_SIZE);
    if (argc != 2)
        return fail(ErrorUsage);

    Handle book;
    // The library answers a workbook it ran out of memory on (its tables do
    // not fit under the address-space limit) with success and a null
    // handle, or with its memory error: a workbook the program cannot read,
    // not something other than a workbook.
    const int opened = freexl_open(argv[1], &book.handle);
    if (opened == FREEXL_INSUFFICIENT_MEMORY || (opened == FREEXL_OK && !book.handle))
        return fail(ErrorUnreadable);
    if (opened != FREEXL_OK)
        return fail(ErrorNotWorkbook);
    unsigned int info = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK)
        return fail(ErrorNotWorkbook);
    if (info == FREEXL_BIFF_OBFUSCATED)
        return fail(ErrorPassword);
    unsigned int dateMode = 0;
    const bool date1904 = freexl_get_info(book.handle, FREEXL_BIFF_DATEMODE, &dateMode) == FREEXL_OK
        && dateMode == FREEXL_BIFF_DATEMODE_1904;
    unsigned int sheets = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return fail(ErrorSheets);
    putU8(TagBook);
    putU8(date1904 ? 1 : 0);
    putU32(sheets);

    for (unsigned int index = 0; index < sheets; ++index) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.handle, static_cast<unsigned short>(index), &name) != FREEXL_OK
            || freexl_select_active_worksheet(book.handle, static_cast<unsigned short>(index)) != FREEXL_OK)
            return fail(ErrorSheet, index);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK)
            return fail(ErrorSheet, index);
        putU8(TagSheet);
        putText(name);
        // The dimensions only bound the scan: which cells hold values is read
        // from the cells themselves.
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short col = 0; col < columns; ++col) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(book.handle, row, col, &value) != FREEXL_OK)
                    return fail(ErrorDamagedSheet, index);
                unsigned char kind = 0;
                switch (value.type) {
                case FREEXL_CELL_INT: kind = KindInt; break;
                case FREEXL_CELL_DOUBLE: kind = KindDouble; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: kind = KindText; break;
                case FREEXL_CELL_DATE: kind = KindDate; break;
                case FREEXL_CELL_DATETIME: kind = KindDateTime; break;
                case FREEXL_CELL_TIME: kind = KindTime; break;
                default: continue;
                }
                putU8(TagCell);
                putU32(row);
                putU16(col);
                putU8(kind);
                if (kind == KindInt)
                    putU32(static_cast<std::uint32_t>(value.value.int_value));
                else if (kind == KindDouble)
                    putF64(value.value.double_value);
                else
                    putText(value.value.text_value);
            }
        }
    }
    putU8(TagEnd);
    std::fflush(stdout);
    return std::ferror(stdout) ? 1 : 0;
}
