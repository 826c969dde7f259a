// The reader of the .xls helper program's output: the program trusts no byte
// of it (a helper that crashed or was subverted may write anything). Bytes go
// to the stream reader, then every cell it stored is read back.
#include "FuzzReplay.h"
#include "XlWorkbook.h"
#include "BuildPaths.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Returns false only when an invariant breaks: a refused stream with no error message, or a stored
// row outside 0 to MAX_ROWS. Each cell's text and each sheet name is read, and their sizes
// discarded, so that a sanitizer build sees any bad memory behind them.
bool readEverything(const QByteArray &bytes)
{
    xl::XlWorkbook book(xl::XlWorkbook::Xls);
    const bool read = xl::readXlsStream(&book, bytes);
    // A refused stream leaves an error and (once loadRaw clears) nothing else.
    if (!read && book.errorMessage().isEmpty())
        return false;
    // The walk runs after a refusal too, so whatever a failed read leaves in the book must still
    // be consistent.
    for (int s = 0; s < book.sheetCount(); ++s) {
        const xl::XlSheet *sheet = book.sheets().at(s);
        for (auto row = sheet->rows().cbegin(); row != sheet->rows().cend(); ++row) {
            if (row.key() < 0 || row.key() >= xl::XlWorkbook::MAX_ROWS)
                return false;
            for (auto cell = row.value().cbegin(); cell != row.value().cend(); ++cell)
                (void)sheet->readStr(row.key(), cell.key()).size();
        }
        (void)sheet->name().size();
    }
    return true;
}

// Little-endian writers of the stream, for the seeds.
struct Stream
{
    // Every stream starts with this five-byte tag; the record helpers append after it.
    QByteArray bytes = QByteArray("QXLS1");
    Stream &u8(quint8 v) { bytes.append(char(v)); return *this; }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 writes its low half before its
    // high half.
    Stream &u16(quint16 v) { return u8(quint8(v)).u8(quint8(v >> 8)); }
    Stream &u32(quint32 v) { return u16(quint16(v)).u16(quint16(v >> 16)); }
    // The double's bit pattern is copied through memcpy, so infinity, NaN and denormals reach the
    // stream unchanged.
    Stream &f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    // A text is a u32 byte count followed by the bytes, with no terminator.
    Stream &text(const QByteArray &t) { u32(quint32(t.size())); bytes.append(t); return *this; }
    Stream &book(bool date1904, quint32 sheets) { return u8('B').u8(date1904 ? 1 : 0).u32(sheets); }
    Stream &sheet(const QByteArray &name) { return u8('S').text(name); }
    // The value follows through a separate call whose shape goes with the kind: in these seeds
    // kind 1 takes a u32, kind 2 an f64 and kinds 3 to 6 a text.
    Stream &cell(quint32 row, quint16 col, quint8 kind) { return u8('C').u32(row).u16(col).u8(kind); }
    Stream &end() { return u8('Z'); }
};

QMap<QString, QByteArray> seeds()
{
    QMap<QString, QByteArray> all;
    Stream cells;
    cells.book(false, 2).sheet("Sheet 1");
    // Writes the two's complement bit pattern of -42, 0xFFFFFFD6.
    cells.cell(0, 0, 1).u32(quint32(-42));
    cells.cell(0, 1, 2).f64(3.25);
    cells.cell(1, 0, 3).text("text \xc3\xa9");
    cells.cell(2, 0, 4).text("2021-11-15");
    cells.cell(2, 1, 5).text("2021-11-15 15:50:00");
    cells.cell(2, 2, 6).text("15:50:00");
    // Row 1048576 is the largest row in the seeds, and readEverything checks every stored row
    // against MAX_ROWS.
    cells.cell(1048576, 0, 2).f64(1.0);
    // A second sheet, with an empty name, matches the two sheets the book record announced.
    cells.sheet("");
    cells.end();
    all.insert(QStringLiteral("cells.bin"), cells.bytes);
    all.insert(QStringLiteral("empty_book.bin"), Stream().book(true, 0).end().bytes);
    Stream error;
    // The book announces three sheets but one follows, then an 'E' record.
    error.book(false, 3).sheet("a").u8('E').u8(5).u32(0).end();
    all.insert(QStringLiteral("error_record.bin"), error.bytes);
    all.insert(QStringLiteral("damaged_date.bin"),
               Stream().book(false, 1).sheet("d").cell(0, 0, 4).text("2021-02-30").end().bytes);
    // Ends after the sheet record: no cells and no 'Z'.
    all.insert(QStringLiteral("damaged_no_end.bin"), Stream().book(false, 1).sheet("s").bytes);
    // A text length of 0x7FFFFFFF with no bytes behind it.
    all.insert(QStringLiteral("damaged_lying_length.bin"),
               Stream().book(false, 1).sheet("s").cell(0, 0, 3).u32(0x7FFFFFFF).end().bytes);
    // The reverse of error_record: one sheet announced, two present.
    all.insert(QStringLiteral("damaged_more_sheets.bin"),
               Stream().book(false, 1).sheet("a").sheet("b").end().bytes);
    // Numbers at the ends of what a double holds, and past them.
    Stream extreme;
    extreme.book(false, 1).sheet("FI");
    extreme.cell(0, 0, 2).f64(std::numeric_limits<double>::max());
    extreme.cell(0, 1, 2).f64(-std::numeric_limits<double>::max());
    extreme.cell(0, 2, 2).f64(std::numeric_limits<double>::denorm_min());
    extreme.cell(0, 3, 2).f64(std::numeric_limits<double>::infinity());
    extreme.cell(0, 4, 2).f64(std::numeric_limits<double>::quiet_NaN());
    // The largest positive 32-bit signed value under kind 1.
    extreme.cell(1, 0, 1).u32(0x7FFFFFFF);
    extreme.end();
    all.insert(QStringLiteral("extreme_numbers.bin"), extreme.bytes);
    // A cell record comes before any sheet record.
    all.insert(QStringLiteral("damaged_cell_before_sheet.bin"),
               Stream().book(false, 1).cell(0, 0, 2).f64(1).sheet("a").end().bytes);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // __builtin_trap stops the process at once, so libFuzzer records the input as a crash.
    if (!readEverything(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        __builtin_trap();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

// Feeds every seed of the corpus folder (or each file named) once.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString corpus = BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER));
    return FuzzReplay::run(QCoreApplication::arguments().mid(1), corpus, readEverything,
                           seeds);
}

#endif
