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
    // What a workbook's parts may inflate to, together.
    static constexpr qint64 MAX_INFLATED_BYTES = qint64(256) * 1024 * 1024;
    static constexpr int MAX_TEXT_LENGTH = 32767;
    // Cells a sheet, and a whole book, may hold when read: far more than
    // any importer reads (a Bio-Plex sheet of 384 wells by a few thousand
    // columns, a generic template of thousands of 384-well sheets), and far
    // less than a packed sheet of the full grid would take in memory.
    static constexpr qint64 MAX_CELLS_PER_SHEET = qint64(1) << 20;
    static constexpr qint64 MAX_CELLS_PER_BOOK = 4 * MAX_CELLS_PER_SHEET;
    static constexpr int FIRST_CUSTOM_FORMAT = 164;

    explicit XlWorkbook(Kind kind) : m_kind(kind) {}
    ~XlWorkbook() override;

    bool loadRaw(const char *data, unsigned size, int sheetIndex = -1, int firstRow = -1,
                 int lastRow = -1) override;
    void setCancelFlag(const std::atomic<bool> *cancelled) override { m_cancelFlag = cancelled; }
    bool cancelRequested() const { return m_cancelFlag && m_cancelFlag->load(); }
    bool tooManyCells() const override { return m_tooManyCells; }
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
    // For a reader that just stored a cell in sheet (cellsBefore: the cells
    // of the sheets read before it): true, with the error set and
    // tooManyCells() true, when the sheet or the book is past the limits,
    // and the load is to fail.
    bool pastCellLimits(const XlSheet &sheet, qint64 cellsBefore);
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
    bool m_tooManyCells = false;
    bool m_date1904 = false;
    QString m_error;
    QList<XlSheet *> m_sheets;
    std::vector<std::unique_ptr<XlFormat>> m_formats;
    std::vector<std::unique_ptr<XlFont>> m_fonts;
    QMap<int, QString> m_customFormats;
    QList<QByteArray> m_pictures;
};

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
