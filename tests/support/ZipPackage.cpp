/*
 * Builds zip and .xlsx packages in memory for tests. zipPackage deflates each part with qCompress,
 * writes its local header and data, collects a matching central-directory entry, and ends with the
 * end-of-central-directory record. xlsxPackage wraps given sheet XML in the smallest set of
 * workbook parts and lets extra parts replace or add to them. numericSheetData and numericCell
 * derive each cell's value from its row and column alone, so a test can write a large sheet and
 * check any cell read back without keeping the data.
 */
#include "ZipPackage.h"

#include <QtEndian>

#include <array>

namespace TestSupport {

namespace {

quint32 crc32(const QByteArray &data)
{
    // A table-driven CRC-32, built once on first use. Zip headers store this checksum of the
    // uncompressed bytes.
    static const auto table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The cell's value in hundredths.
quint32 numericCellHundredths(int row, int column)
{
    // splitmix64 of the cell's place.
    quint64 z = (quint64(row) << 14 | quint64(column)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The remainder keeps values between 0 and 9,999,999 hundredths, that is 0.00 to 99,999.99.
    // The row sits above bit 14, so cells with columns below 16384 feed distinct inputs.
    return quint32(z % 10000000);
}

} // namespace

QByteArray zipPackage(const QList<QPair<QString, QByteArray>> &parts)
{
    QByteArray out;
    QByteArray directory;
    for (const auto &part : parts) {
        const QString &name = part.first;
        const QByteArray &content = part.second;
        // qCompress gives a 4-byte size, a zlib header of 2 bytes, the raw
        // deflate stream and a 4-byte checksum: the zip holds the stream.
        const QByteArray zlib = qCompress(content, 9);
        // Example: a 4-byte size, 2-byte header, 7-byte stream and 4-byte checksum make 17 bytes,
        // and mid(6, 7) keeps exactly the stream.
        const QByteArray deflated = zlib.mid(6, zlib.size() - 10);
        const QByteArray fileName = name.toUtf8();
        const quint32 crc = crc32(content);
        // Taken before the local header is written, because the directory entry must point at that
        // header's first byte.
        const quint32 offset = quint32(out.size());
        // The local header and the directory entry hold these fields in the same order, so both
        // are written from one place.
        const auto common = [&](QByteArray &header) {
            put16(header, 20);         // version needed
            put16(header, 0x0800);     // UTF-8 names
            put16(header, 8);          // deflated
            put16(header, 0);          // time
            put16(header, 0x21);       // date
            put32(header, crc);
            put32(header, quint32(deflated.size()));
            put32(header, quint32(content.size()));
            put16(header, quint16(fileName.size()));
            put16(header, 0);          // extra field
        };
        put32(out, 0x04034b50);
        common(out);
        out += fileName;
        out += deflated;

        // The central-directory entry for this part is collected separately and appended only
        // after all the data.
        put32(directory, 0x02014b50);
        put16(directory, 20);          // made by
        common(directory);
        put16(directory, 0);           // comment
        put16(directory, 0);           // disk
        put16(directory, 0);           // internal attributes
        put32(directory, 0);           // external attributes
        put32(directory, offset);
        directory += fileName;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    // End-of-central-directory record: two zero disk numbers, the entry count on this disk and in
    // total, the directory's size and offset, and an empty comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(parts.size()));
    put16(out, quint16(parts.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

QByteArray xlsxPackage(const QList<QPair<QString, QByteArray>> &sheets, const QByteArray &sharedStrings,
                       const QList<QPair<QString, QByteArray>> &extraParts)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QList<QPair<QString, QByteArray>> parts;
    parts.append({QStringLiteral("[Content_Types].xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
    parts.append({QStringLiteral("_rels/.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                  "Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    QByteArray entries;
    QByteArray relationships;
    // Sheets are numbered from 1 in list order. The second sheet, for example, becomes sheetId 2,
    // r:id rId2 and xl/worksheets/sheet2.xml, which the workbook entry and its relationship both
    // name.
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // Names are escaped for an XML attribute, but sheet data goes in as given, so it must
        // already be XML.
        entries += "<sheet name=\"" + sheets.at(i).first.toHtmlEscaped().toUtf8() + "\" sheetId=\"" + n
                   + "\" r:id=\"rId" + n + "\"/>";
        relationships += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet"
                         + n + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>"
                          + sheets.at(i).second + "</sheetData></worksheet>"});
    }
    // A null array leaves the shared-strings part out, while an empty non-null one still writes an
    // empty sst.
    if (!sharedStrings.isNull()) {
        relationships += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns + ">" + sharedStrings + "</sst>"});
    }
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      + relationships + "</Relationships>"});
    parts.append({QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns
                                                         + "><sheets>" + entries + "</sheets></workbook>"});
    for (const auto &extra : extraParts) {
        bool replaced = false;
        // Every part with the same name takes the extra's content, which lets a test swap in a
        // different or broken part. A new name is appended after the standard parts.
        for (auto &part : parts) {
            if (part.first == extra.first) {
                part.second = extra.second;
                replaced = true;
            }
        }
        if (!replaced)
            parts.append(extra);
    }
    return zipPackage(parts);
}

double numericCell(int row, int column)
{
    // Gives the same number that numericSheetData writes for that cell.
    return numericCellHundredths(row, column) / 100.0;
}

QByteArray numericSheetData(int rows, int columns)
{
    QList<QByteArray> letters;
    for (int column = 0; column < columns; ++column) {
        QByteArray name;
        // Bijective base 26: column 0 is A and column 25 is Z, while column 26 gives n = 27, which
        // makes AA.
        for (int n = column + 1; n > 0; n = (n - 1) / 26)
            name.prepend(char('A' + (n - 1) % 26));
        letters.append(name);
    }
    QByteArray data;
    data.reserve(qsizetype(rows) * columns * 36);
    // The third byte stays zero, so the array appends as a two-character C string.
    char hundredths[3] = {0, 0, 0};
    for (int row = 0; row < rows; ++row) {
        const QByteArray number = QByteArray::number(row + 1);
        data += "<row r=\"" + number + "\">";
        for (int column = 0; column < columns; ++column) {
            const quint32 value = numericCellHundredths(row, column);
            hundredths[0] = char('0' + value / 10 % 10);
            hundredths[1] = char('0' + value % 10);
            // Writes the value with two decimals: 12345 hundredths become 123.45, and 5 become
            // 0.05.
            data += "<c r=\"" + letters.at(column) + number + "\"><v>" + QByteArray::number(value / 100) + '.'
                    + hundredths + "</v></c>";
        }
        data += "</row>";
    }
    return data;
}

} // namespace TestSupport
