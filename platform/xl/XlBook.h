#pragma once

#include <QString>

#include <atomic>

// A small spreadsheet layer: reads .xls (freexl, in a helper process of its
// own, since freexl is not safe on hostile files) and .xlsx (QuaZip and
// QXmlStreamReader) workbooks and writes .xlsx ones (libxlsxwriter). It offers
// only the calls the importers and the Excel reports make. Each book is
// self-contained: importers and reports build their own on pool threads.
namespace xl {

enum ErrorType {
    ERRORTYPE_NULL = 0x0,
    ERRORTYPE_DIV_0 = 0x7,
    ERRORTYPE_VALUE = 0xF,
    ERRORTYPE_REF = 0x17,
    ERRORTYPE_NAME = 0x1D,
    ERRORTYPE_NUM = 0x24,
    ERRORTYPE_NA = 0x2A,
};

class Font
{
public:
    virtual ~Font() = default;
    virtual bool bold() const = 0;
    virtual void setBold(bool bold = true) = 0;
};

class Format
{
public:
    virtual ~Format() = default;
    virtual Font *font() const = 0;
    virtual bool setFont(Font *font) = 0;
    virtual int numFormat() const = 0;
    virtual void setNumFormat(int format) = 0;
};

enum CellType {
    CELLTYPE_EMPTY,
    CELLTYPE_NUMBER,
    CELLTYPE_STRING,
    CELLTYPE_BOOLEAN,
    CELLTYPE_BLANK,
    CELLTYPE_ERROR
};

// Rows and columns count from 0 (row 0, column 0 is the cell A1).
class Sheet
{
public:
    virtual ~Sheet() = default;

    // What the cell holds: readNum alone cannot tell an empty or text cell
    // from a 0. Dates are numbers.
    virtual CellType cellType(int row, int col) const = 0;

    // The cell's text; a null string when the cell holds no text. An error
    // cell reads as its text ("#N/A").
    virtual QString readStr(int row, int col, Format **format = nullptr) const = 0;
    // The cell's number: 0 for empty and text cells, 1 or 0 for booleans.
    virtual double readNum(int row, int col, Format **format = nullptr) const = 0;

    // The first row holding a value; one past the last row and column
    // holding a value. Formatting alone does not count.
    virtual int firstRow() const = 0;
    virtual int lastRow() const = 0;
    virtual int lastCol() const = 0;
    virtual QString name() const = 0;

    // Texts over 32,767 characters are cut, as a spreadsheet holds no more.
    virtual bool writeStr(int row, int col, const QString &value, Format *format = nullptr) = 0;
    virtual bool writeNum(int row, int col, double value, Format *format = nullptr) = 0;
    virtual bool writeBool(int row, int col, bool value, Format *format = nullptr) = 0;
    virtual bool writeError(int row, int col, ErrorType error = ERRORTYPE_NUM, Format *format = nullptr) = 0;

    // Anchors the picture at the cell, shown at exactly width x height pixels.
    virtual bool setPicture2(int row, int col, int pictureId, int width, int height,
                             int offsetX = 0, int offsetY = 0, int position = 0) = 0;
};

class Book
{
public:
    virtual ~Book() = default;

    // Loads every sheet of the workbook in the bytes; false when they are
    // not a workbook of the book's format, or exceed the reader's limits.
    // The trailing arguments exist for the callers' sake; only -1 (all) is
    // supported.
    virtual bool loadRaw(const char *data, unsigned size, int sheetIndex = -1,
                         int firstRow = -1, int lastRow = -1) = 0;

    // A flag another thread sets to stop a loadRaw that is running (null: no
    // stop); a stopped load fails. The .xlsx reader looks at it at every row,
    // the .xls reader while its helper program runs.
    virtual void setCancelFlag(const std::atomic<bool> *cancelled) = 0;
    // True when the last loadRaw refused the workbook for holding more than
    // the reader keeps (cells, texts, sheets, inflated parts: see the limits
    // of XlWorkbook), not for its form; errorMessage() names the limit.
    virtual bool tooLarge() const = 0;

    virtual int sheetCount() const = 0;
    virtual Sheet *getSheet(int index) const = 0;

    // The calendar parts of a date-time serial number; false for a serial
    // that is no date.
    virtual bool dateUnpack(double value, int *year, int *month, int *day, int *hour = nullptr,
                            int *min = nullptr, int *sec = nullptr, int *msec = nullptr) const = 0;

    // A new sheet after the existing ones; null for a name a spreadsheet
    // refuses (empty, over 31 characters, holding []:*?/\, starting or
    // ending with an apostrophe, or another sheet's name in any case).
    virtual Sheet *addSheet(const QString &name, Sheet *initSheet = nullptr) = 0;
    virtual Format *addFormat(Format *initFormat = nullptr) = 0;
    virtual Font *addFont(Font *initFont = nullptr) = 0;
    virtual int addCustomNumFormat(const QString &customNumFormat) = 0;
    // A picture id for setPicture2, or -1 when the bytes are no PNG.
    virtual int addPicture2(const char *data, unsigned size) = 0;

    // Writes the workbook; false with errorMessage() on failure. Books
    // loaded from .xls cannot be saved.
    virtual bool save(const QString &filename, bool useTempFile = false) = 0;
    virtual QString errorMessage() const = 0;

    // Frees the book with everything it owns: the last call on a book.
    virtual void release() = 0;
};

} // namespace xl

// A new empty book for the binary .xls format (read only) and for .xlsx.
xl::Book *xlCreateBookW();
xl::Book *xlCreateXMLBookW();
