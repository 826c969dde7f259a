/*
 * Exports an XlWorkbook to an .xlsx file through libxlsxwriter. writeXlsx walks each sheet's cell
 * maps row by row, turning each cell into a string, number, boolean or error write, then inserts
 * the sheet's pictures scaled from their PNG headers. One FormatCache serves every sheet and turns
 * each book-owned Format into a single libxlsxwriter format on first use. Every text that enters
 * the XML passes through xmlText first. The first failing write stops the export, but the workbook
 * is still closed, and the earliest error is the one reported.
 */
#include "XlWorkbook.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cmath>

namespace xl {

namespace {

// Pixel size of a PNG and its resolution in dots per inch. The resolution stays 96 unless a pHYs
// chunk in metres says otherwise, so such an image has a scale base equal to its pixel size.
struct PngGeometry
{
    double width = 0;
    double height = 0;
    double xDpi = 96;
    double yDpi = 96;
};

// Pixel size and resolution of a PNG, read as libxlsxwriter reads them: it
// scales a picture by 96 / dpi, so the wanted size needs the resolution.
bool pngGeometry(const QByteArray &png, PngGeometry *geometry)
{
    // Eight signature bytes plus a whole IHDR chunk (length, type, 13 data bytes, CRC) make 33.
    // Shorter data cannot hold the width and height read next at offsets 16 and 20.
    if (png.size() < 33)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(png.constData());
    geometry->width = qFromBigEndian<quint32>(bytes + 16);
    geometry->height = qFromBigEndian<quint32>(bytes + 20);
    // The chunk walk starts after the signature. Each chunk is a 4-byte length, a 4-byte type, the
    // data and a 4-byte CRC, hence the 12 bytes added to the length when stepping.
    qsizetype offset = 8;
    while (offset + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes + offset);
        const QByteArray type = png.mid(offset + 4, 4);
        // A length that runs past the end stops the walk. The sum is taken in 64 bits so that a
        // huge length cannot wrap around.
        if (qint64(offset) + 12 + length > png.size())
            break;
        // pHYs data is x per unit, y per unit, then a unit byte at data offset 8, where 1 means
        // metre. Example: 3780 per metre times 0.0254 gives about 96 dpi.
        if (type == "pHYs" && length >= 9 && bytes[offset + 16] == 1) {
            const quint32 xPerMetre = qFromBigEndian<quint32>(bytes + offset + 8);
            const quint32 yPerMetre = qFromBigEndian<quint32>(bytes + offset + 12);
            // A zero density keeps the default of 96, so the scale computed later never divides by
            // zero.
            if (xPerMetre > 0 && yPerMetre > 0) {
                geometry->xDpi = xPerMetre * 0.0254;
                geometry->yDpi = yPerMetre * 0.0254;
            }
        }
        // pHYs must come before the image data, so the walk ends at the first IDAT or at IEND.
        if (type == "IDAT" || type == "IEND")
            break;
        offset += 12 + qsizetype(length);
    }
    // A zero width or height fails, and callers skip such pictures.
    return geometry->width > 0 && geometry->height > 0;
}

// The UTF-8 of a text that goes into the workbook's XML, with every code
// point XML 1.0 cannot hold (C0 controls but tab and the line breaks, lone
// surrogates, U+FFFE, U+FFFF) as U+FFFD: text that reaches the book by any
// route leaves a workbook every reader parses.
QByteArray xmlText(const QString &text)
{
    // Tests single UTF-16 units. Surrogates are judged apart, because only a high unit followed by
    // a low one is legal.
    const auto forbidden = [](char16_t unit) {
        return (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xfffe
               || unit == 0xffff;
    };
    // The first pass only checks, so the common clean text is converted without building a copy.
    bool clean = true;
    for (qsizetype i = 0; clean && i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is stepped over as one code point. A lone low surrogate, or a high one not
        // followed by a low one, marks the text unclean. Example: a tab passes, U+0001 does not.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || forbidden(c.unicode()))
            clean = false;
    }
    if (clean)
        return text.toUtf8();
    QString kept;
    kept.reserve(text.size());
    // The second pass copies pairs whole and swaps each bad unit for U+FFFD, so the text keeps its
    // length in code units.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c);
            kept.append(text.at(++i));
        } else {
            kept.append(c.isSurrogate() || forbidden(c.unicode()) ? QChar(QChar::ReplacementCharacter) : c);
        }
    }
    return kept.toUtf8();
}

// Maps each Format of the book to at most one libxlsxwriter format, made on first use and kept for
// the whole export. The formats it hands out are owned by the workbook.
class FormatCache
{
public:
    FormatCache(lxw_workbook *workbook, const XlWorkbook *book) : m_workbook(workbook), m_book(book) {}

    lxw_format *get(Format *format)
    {
        // A null Format, or one the book does not own, gets no format, and the cell is written
        // with the default.
        if (!format || !m_book->ownsFormat(format))
            return nullptr;
        const auto found = m_formats.constFind(format);
        if (found != m_formats.constEnd())
            return *found;
        lxw_format *made = workbook_add_format(m_workbook);
        // Only bold and the number format are carried over from a Format.
        if (format->font() && format->font()->bold())
            format_set_bold(made);
        const int id = format->numFormat();
        // A custom id found in the book's table wins. Otherwise an id from 1 to
        // FIRST_CUSTOM_FORMAT - 1 is taken as a built-in index. Any other id, zero included,
        // leaves the general format.
        const auto custom = m_book->customFormats().constFind(id);
        if (custom != m_book->customFormats().constEnd())
            format_set_num_format(made, xmlText(*custom).constData());
        else if (id > 0 && id < XlWorkbook::FIRST_CUSTOM_FORMAT)
            format_set_num_format_index(made, uint8_t(id));
        m_formats.insert(format, made);
        return made;
    }

private:
    lxw_workbook *m_workbook;
    const XlWorkbook *m_book;
    QHash<const Format *, lxw_format *> m_formats;
};

// Takes the error text as shown. For example "#N/A" is written as the formula "=#N/A" with the
// cached result "#N/A".
lxw_error writeError(lxw_worksheet *worksheet, int row, int col, const QString &text, lxw_format *format)
{
    // libxlsxwriter has no error cell: a formula that is the error, with
    // the error as its shown value, reads back as the error.
    const QByteArray shown = xmlText(text);
    const QByteArray formula = "=" + shown;
    return worksheet_write_formula_str(worksheet, lxw_row_t(row), lxw_col_t(col), formula.constData(), format,
                                       shown.constData());
}

} // namespace

// Writes book to fileName and returns true on success. On failure it returns false and puts
// libxlsxwriter's message in *error, so error must point at a string whenever the export can fail.
bool writeXlsx(const XlWorkbook *book, const QString &fileName, QString *error)
{
    // encodeName gives the local 8-bit file name that the C library opens.
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook_options options = {};
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        *error = QStringLiteral("the workbook cannot be created");
        return false;
    }
    // One cache serves every sheet, so a Format used on several sheets yields one workbook format.
    FormatCache formats(workbook, book);
    lxw_error failure = LXW_NO_ERROR;
    for (const XlSheet *sheet : book->sheets()) {
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, xmlText(sheet->name()).constData());
        // A sheet name libxlsxwriter refuses yields a null worksheet. The export stops and reports
        // it under this error code.
        if (!worksheet) {
            failure = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        // Rows and columns come in the key order of the sheet's maps, and both loops stop at the
        // first failing write.
        for (auto row = sheet->rows().constBegin(); row != sheet->rows().constEnd() && !failure; ++row) {
            for (auto it = row->constBegin(); it != row->constEnd() && !failure; ++it) {
                const Cell &cell = it.value();
                lxw_format *format = formats.get(cell.format);
                const auto r = lxw_row_t(row.key());
                const auto c = lxw_col_t(it.key());
                switch (cell.type) {
                case Cell::Text:
                    failure = worksheet_write_string(worksheet, r, c, xmlText(cell.text).constData(), format);
                    break;
                case Cell::Number:
                    // A spreadsheet stores no NaN or infinity.
                    failure = std::isfinite(cell.number)
                                  ? worksheet_write_number(worksheet, r, c, cell.number, format)
                                  : writeError(worksheet, row.key(), it.key(), errorText(ERRORTYPE_NUM), format);
                    break;
                case Cell::Boolean:
                    // Boolean cells keep their value in number; any non-zero value is written as
                    // true.
                    failure = worksheet_write_boolean(worksheet, r, c, cell.number != 0, format);
                    break;
                case Cell::Error:
                    failure = writeError(worksheet, row.key(), it.key(), cell.text, format);
                    break;
                // Empty cells write nothing, so they show in the file only by their absence.
                case Cell::Empty:
                    break;
                }
            }
        }
        for (const Picture &picture : sheet->pictures()) {
            if (failure)
                break;
            // A picture whose id lies outside the book's list, or whose data is not a readable
            // PNG, is left out without failing the export.
            if (picture.id < 0 || picture.id >= book->pictures().size())
                continue;
            const QByteArray &png = book->pictures().at(picture.id);
            PngGeometry geometry;
            if (!pngGeometry(png, &geometry))
                continue;
            lxw_image_options image = {};
            image.x_offset = picture.offsetX;
            image.y_offset = picture.offsetY;
            // libxlsxwriter shows a picture at pixels × 96 / dpi, so the scale is the wanted size
            // over that. Example: 200 px at 192 dpi shows as 100 px, and a wanted width of 150
            // gives x_scale 1.5.
            image.x_scale = picture.width / (geometry.width * 96.0 / geometry.xDpi);
            image.y_scale = picture.height / (geometry.height * 96.0 / geometry.yDpi);
            failure = worksheet_insert_image_buffer_opt(worksheet, lxw_row_t(picture.row), lxw_col_t(picture.col),
                                                        reinterpret_cast<const unsigned char *>(png.constData()),
                                                        size_t(png.size()), &image);
        }
        if (failure)
            break;
    }
    // Closing runs even after a failure, since it writes the file and frees the workbook. Its own
    // error counts only when nothing failed before it.
    const lxw_error closed = workbook_close(workbook);
    if (!failure)
        failure = closed;
    if (failure) {
        *error = QString::fromUtf8(lxw_strerror(failure));
        return false;
    }
    return true;
}

} // namespace xl
