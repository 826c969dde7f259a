#pragma once

#include "XlBook.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QVector>

#include <memory>

namespace xl {

class XlFont : public Font
{
public:
    bool bold() const override { return m_bold; }
    void setBold(bool bold = true) override { m_bold = bold; }

private:
    bool m_bold = false;
};

class XlFormat : public Format
{
public:
    Font *font() const override { return m_font; }
    bool setFont(Font *font) override;
    int numFormat() const override { return m_numFormat; }
    void setNumFormat(int format) override { m_numFormat = format; }

private:
    Font *m_font = nullptr;
    int m_numFormat = 0;
};

struct Cell
{
    enum Type : quint8 { Empty, Number, Text, Boolean, Error };
    Type type = Empty;
    double number = 0;
    QString text;              // text cells, and the shown text of errors
    Format *format = nullptr;  // written cells only
};

struct Picture
{
    int row = 0;
    int col = 0;
    int id = 0;
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
};

// A sheet kept in memory, sparsely: rows of cells keyed by column.
class XlSheet : public Sheet
{
public:
    explicit XlSheet(const QString &name) : m_name(name) {}

    CellType cellType(int row, int col) const override;
    QString readStr(int row, int col, Format **format = nullptr) const override;
    double readNum(int row, int col, Format **format = nullptr) const override;
    int firstRow() const override;
    int lastRow() const override;
    int lastCol() const override;
    QString name() const override { return m_name; }

    bool writeStr(int row, int col, const QString &value, Format *format = nullptr) override;
    bool writeNum(int row, int col, double value, Format *format = nullptr) override;
    bool writeBool(int row, int col, bool value, Format *format = nullptr) override;
    bool writeError(int row, int col, ErrorType error = ERRORTYPE_NUM, Format *format = nullptr) override;
    bool setPicture2(int row, int col, int pictureId, int width, int height,
                     int offsetX = 0, int offsetY = 0, int position = 0) override;

    // Stores a cell as read or written; false outside the sheet's grid.
    bool setCell(int row, int col, const Cell &cell);
    // Cells stored, each counted once however often it was set.
    qint64 cellCount() const { return m_cellCount; }
    const QMap<int, QMap<int, Cell>> &rows() const { return m_rows; }
    const QList<Picture> &pictures() const { return m_pictures; }

private:
    const Cell *cell(int row, int col) const;

    QString m_name;
    QMap<int, QMap<int, Cell>> m_rows;
    qint64 m_cellCount = 0;
    QList<Picture> m_pictures;
};

// The one book class of both formats; only the load and save differ.
class XlWorkbook : public Book
{
public:
    enum Kind { Xls, Xlsx };

    // The grid of the .xlsx format.
    static constexpr int MAX_ROWS = 1048576;
    static constexpr int MAX_COLS = 16384;
    // What a workbook's parts may inflate to, together, whatever the file's
    // size.
    static constexpr qint64 MAX_INFLATED_BYTES = qint64(256) * 1024 * 1024;
    // What the parts of a smaller file may inflate to: a hundred times the
    // file (real workbooks compress five to ten times), and at least this.
    static constexpr qint64 INFLATED_PER_FILE_BYTE = 100;
    static constexpr qint64 MIN_INFLATED_BYTES = qint64(16) * 1024 * 1024;
    static constexpr int MAX_TEXT_LENGTH = 32767;
    // Cells a sheet, and a whole book, may hold when read: far more than
    // any importer reads (a Bio-Plex sheet of 384 wells by a few thousand
    // columns, a generic template of thousands of 384-well sheets), and far
    // less than a packed sheet of the full grid would take in memory.
    static constexpr qint64 MAX_CELLS_PER_SHEET = qint64(1) << 20;
    static constexpr qint64 MAX_CELLS_PER_BOOK = 4 * MAX_CELLS_PER_SHEET;
    // More shared strings than the book may hold cells cannot all be used.
    static constexpr qint64 MAX_SHARED_STRINGS = MAX_CELLS_PER_BOOK;
    // Characters of all the texts a read keeps.
    static constexpr qint64 MAX_TEXT_CHARACTERS = qint64(16) * 1024 * 1024;
    // Sheets a book may hold when read: the generic template has two before
    // one per analyte, and a test holds at most 4,096 analytes.
    static constexpr int MAX_SHEETS = 4096 + 2;
    // Memory a read may keep in cells, texts and sheets: this much, and
    // KEPT_PER_READ_BYTE times the compressed bytes of the parts read so
    // far, so that a file that claims more than it holds is refused as soon
    // as it does, not after it filled the memory, whatever its size.
    // Measured on this accounting, ordinary workbooks keep at most about
    // 120 bytes per compressed byte (dense numbers 7-51, 116 for digits
    // without cell references; one text in every cell 50-65; empty styled
    // cells nothing), and packages of nothing but repeated cells or strings
    // 1,000 to 7,000: 300 leaves room on both sides, and such a package is
    // refused within its first few dozen KB.
    static constexpr qint64 KEPT_BYTES_BASE = qint64(16) * 1024 * 1024;
    static constexpr qint64 KEPT_PER_READ_BYTE = 300;
    // What the book spends on each thing it keeps, as measured (a cell in
    // its row's map, a string in the shared-string list, a cell's own text,
    // a sheet), besides two bytes per character of text.
    static constexpr qint64 CELL_BYTES = 96;
    static constexpr qint64 STRING_BYTES = 56;
    static constexpr qint64 TEXT_BYTES = 32;
    static constexpr qint64 SHEET_BYTES = 512;
    static constexpr int FIRST_CUSTOM_FORMAT = 164;

    explicit XlWorkbook(Kind kind) : m_kind(kind) {}
    ~XlWorkbook() override;

    bool loadRaw(const char *data, unsigned size, int sheetIndex = -1, int firstRow = -1,
                 int lastRow = -1) override;
    void setCancelFlag(const std::atomic<bool> *cancelled) override { m_cancelFlag = cancelled; }
    bool cancelRequested() const { return m_cancelFlag && m_cancelFlag->load(); }
    bool tooLarge() const override { return m_tooLarge; }
    int sheetCount() const override { return int(m_sheets.size()); }
    Sheet *getSheet(int index) const override;
    bool dateUnpack(double value, int *year, int *month, int *day, int *hour = nullptr,
                    int *min = nullptr, int *sec = nullptr, int *msec = nullptr) const override;
    Sheet *addSheet(const QString &name, Sheet *initSheet = nullptr) override;
    Format *addFormat(Format *initFormat = nullptr) override;
    Font *addFont(Font *initFont = nullptr) override;
    int addCustomNumFormat(const QString &customNumFormat) override;
    int addPicture2(const char *data, unsigned size) override;
    bool save(const QString &filename, bool useTempFile = false) override;
    QString errorMessage() const override { return m_error; }
    void release() override;

    // For the readers and the writer.
    XlSheet *appendSheet(const QString &name);
    void setDate1904(bool date1904) { m_date1904 = date1904; }
    bool date1904() const { return m_date1904; }
    void setError(const QString &error) { m_error = error; }
    // For the readers, each time they keep something: an empty text while
    // the read stays within the limits, else the limit it passed (and
    // tooLarge() becomes true), and the load is to fail. pastCellLimits is
    // asked after a cell was stored in sheet (cellsBefore: the cells of the
    // sheets read before it, newCell: whether the cell was not there yet).
    QString pastCellLimits(const XlSheet &sheet, qint64 cellsBefore, bool newCell = true);
    // bytes of memory kept, characters of them text.
    QString keep(qint64 bytes, qint64 characters = 0);
    QString keepSharedString(qint64 characters);
    // A sheet listed after sheetsBefore others, with its name and another
    // text of the given length.
    QString keepSheet(qint64 sheetsBefore, const QString &name, qint64 otherCharacters);
    // What the current read may inflate (see MIN_INFLATED_BYTES).
    qint64 inflateAllowance() const { return m_inflateAllowance; }
    QString pastInflateAllowance(qint64 inflated);
    // The reader counts the compressed bytes of the parts as it takes them
    // from the file, a part read twice counted twice.
    void addReadBytes(qint64 bytes) { m_readBytes += bytes; }
    // What the last read took from the file's compressed parts, inflated,
    // and kept by the counts above (also after a refusal: how far a
    // refused read went).
    qint64 readBytes() const { return m_readBytes; }
    void setInflatedBytes(qint64 bytes) { m_inflatedBytes = bytes; }
    qint64 inflatedBytes() const { return m_inflatedBytes; }
    qint64 keptBytes() const { return m_keptBytes; }
    // Cells in all sheets, each counted once.
    qint64 cellCount() const;
    void clear();
    const QList<XlSheet *> &sheets() const { return m_sheets; }
    const QMap<int, QString> &customFormats() const { return m_customFormats; }
    const QList<QByteArray> &pictures() const { return m_pictures; }
    bool ownsFormat(const Format *format) const;

    // The serial number of a date and time in this book's date system.
    double dateSerial(int year, int month, int day, int hour, int min, int sec) const;

private:
    Kind m_kind;
    const std::atomic<bool> *m_cancelFlag = nullptr;
    bool m_tooLarge = false;
    // The current read's allowances and what it kept so far.
    qint64 m_fileSize = 0;
    qint64 m_inflateAllowance = MAX_INFLATED_BYTES;
    // Only .xlsx reads are held to the memory allowance: the .xls helper
    // runs under limits of its own.
    bool m_keptBounded = false;
    qint64 m_readBytes = 0;
    qint64 m_keptBytes = 0;
    qint64 m_inflatedBytes = 0;
    qint64 m_keptCharacters = 0;
    qint64 m_sharedStrings = 0;
    bool m_date1904 = false;
    QString m_error;
    QList<XlSheet *> m_sheets;
    std::vector<std::unique_ptr<XlFormat>> m_formats;
    std::vector<std::unique_ptr<XlFont>> m_fonts;
    QMap<int, QString> m_customFormats;
    QList<QByteArray> m_pictures;
};

// Text from a workbook as an error message quotes it: cut to a few dozen
// characters.
QString shownText(QStringView text);

// The text a spreadsheet shows for an error cell.
QString errorText(ErrorType error);

// Readers and writer of the two formats (XlsxReader.cpp, XlsReader.cpp,
// XlsxWriter.cpp). Each fills or reads the book and sets its error text.
bool readXlsx(XlWorkbook *book, const QByteArray &bytes);
bool readXls(XlWorkbook *book, const QByteArray &bytes);
// The cells the .xls helper program wrote (XlsHelperStream.h) into the book;
// false, with the book's error set, for an error record or a damaged stream.
bool readXlsStream(XlWorkbook *book, const QByteArray &output);
// The helper program beside the running program (or in bin beside a test
// program's folder); empty when there is none.
QString xlsHelperPath();
// Makes the .xls reader run another program (tests); empty restores the
// one beside the program.
void setXlsHelperPath(const QString &path);
bool writeXlsx(const XlWorkbook *book, const QString &fileName, QString *error);

} // namespace xl
