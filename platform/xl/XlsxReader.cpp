#include "XlWorkbook.h"

#include <unzip.h>

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

namespace xl {

namespace {

const QString CANCELLED = QStringLiteral("the read was cancelled");

// Elements a workbook part nests: worksheet, sheetData, row, c, is, r, t is
// seven deep. A part nested deeper is refused before its depth costs
// anything.
constexpr int MAX_DEPTH = 32;
// The most a tag, a text, a comment or an instruction of a part may take in
// one piece: the XML reader holds each whole. A cell's text of 32,767
// characters written as character references takes a third of it.
constexpr qint64 MAX_TOKEN_BYTES = qint64(1) << 20;

// Measures the pieces of a part as it inflates, before the XML reader holds
// them: text and tags run from one "<" to the next; comments, character data
// sections and instructions, which may hold "<", to their ends. Works in the
// part's code units (UTF-8, UTF-16 or UTF-32, as its first bytes say), so
// that no byte of a wider character reads as a "<".
class TokenMeasure
{
public:
    // False, with the reason, when a piece is too long or the part holds a
    // document type declaration (a workbook has none, and their entities
    // could expand without bound).
    bool add(const char *data, qint64 size, QString *error)
    {
        for (qint64 i = 0; i < size; ++i) {
            if (m_width == 0) {
                m_start[m_startSize++] = uchar(data[i]);
                if (m_startSize == 4 && !addStart(error))
                    return false;
                continue;
            }
            if (!addByte(uchar(data[i]), error))
                return false;
        }
        return true;
    }
    // The part ended: a part shorter than four bytes is measured now.
    bool finish(QString *error)
    {
        return m_width != 0 || addStart(error);
    }

private:
    enum State { Plain, Opening, Comment, CharacterData, Instruction };

    bool addStart(QString *error)
    {
        const uchar *b = m_start;
        const int n = m_startSize;
        m_width = 1;
        if (n >= 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
                       || (b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0))) {
            m_width = 4;
        } else if (n >= 4 && ((b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
                              || (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '<'))) {
            m_width = 4;
            m_bigEndian = true;
        } else if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && b[1] == 0))) {
            m_width = 2;
        } else if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] == '<'))) {
            m_width = 2;
            m_bigEndian = true;
        }
        for (int i = 0; i < n; ++i) {
            if (!addByte(b[i], error))
                return false;
        }
        return true;
    }

    bool addByte(uchar byte, QString *error)
    {
        m_unit = m_bigEndian ? (m_unit << 8) | byte : m_unit | (quint32(byte) << (8 * m_unitBytes));
        if (++m_unitBytes < m_width)
            return true;
        const quint32 unit = m_unit;
        m_unit = 0;
        m_unitBytes = 0;
        return addUnit(unit, error);
    }

    bool addUnit(quint32 unit, QString *error)
    {
        if (++m_length > MAX_TOKEN_BYTES / m_width) {
            *error = QStringLiteral("a tag or text longer than %1 KB").arg(MAX_TOKEN_BYTES / 1024);
            return false;
        }
        m_last = (m_last << 8) | (unit < 0x80 ? unit : 0x80);
        switch (m_state) {
        case Plain:
            if (unit == '<') {
                m_state = Opening;
                m_opened = 1;
                m_length = 1;
            }
            break;
        case Opening: {
            // "<!--", "<![CDATA[", "<?" or a tag.
            static const char comment[] = "<!--";
            static const char data[] = "<![CDATA[";
            const bool inComment = m_opened < 4 && unit == uchar(comment[m_opened]);
            const bool inData = m_opened < 9 && unit == uchar(data[m_opened]);
            ++m_opened;
            if (m_opened == 2 && unit == '?') {
                m_state = Instruction;
            } else if (inComment && m_opened == 4) {
                m_state = Comment;
                m_last = 0;
            } else if (inData && m_opened == 9) {
                m_state = CharacterData;
                m_last = 0;
            } else if (!inComment && !inData) {
                if (m_opened > 2) {
                    *error = QStringLiteral("document type declarations are not allowed");
                    return false;
                }
                m_state = Plain;
            }
            break;
        }
        case Comment:
            if ((m_last & 0xFFFFFF) == (quint32('-') << 16 | quint32('-') << 8 | '>'))
                m_state = Plain;
            break;
        case CharacterData:
            if ((m_last & 0xFFFFFF) == (quint32(']') << 16 | quint32(']') << 8 | '>'))
                m_state = Plain;
            break;
        case Instruction:
            if ((m_last & 0xFFFF) == (quint32('?') << 8 | '>'))
                m_state = Plain;
            break;
        }
        return true;
    }

    uchar m_start[4] = {};
    int m_startSize = 0;
    int m_width = 0;
    bool m_bigEndian = false;
    quint32 m_unit = 0;
    int m_unitBytes = 0;
    State m_state = Plain;
    int m_opened = 0;
    qint64 m_length = 0;
    quint32 m_last = 0;
};

// A zip package read from memory through minizip (the zip code that
// libxlsxwriter itself uses: QuaZip carries its own copy of the same symbols,
// which libxlsxwriter would then call with QuaZip's stream type). A part is
// inflated a piece at a time as its reader asks, never held whole; it may
// not inflate to more than its directory entry declares, nor the read to
// more than the book's allowance. The compressed bytes of a part are counted
// to the book as minizip takes them from the file (16 KB at most ahead of
// what it inflated), for the allowance of what the read keeps. Inflating
// stops when the book's read is cancelled.
class Package
{
public:
    Package(const QByteArray &bytes, XlWorkbook &book)
        : m_bytes(bytes)
        , m_book(book)
    {
    }
    ~Package()
    {
        if (m_zip) {
            if (m_partOpen)
                unzCloseCurrentFile(m_zip);
            unzClose(m_zip);
        }
    }

    bool open(QString *error)
    {
        zlib_filefunc64_def functions = {};
        functions.zopen64_file = &Package::openStream;
        functions.zread_file = &Package::readStream;
        functions.zwrite_file = &Package::writeStream;
        functions.ztell64_file = &Package::tellStream;
        functions.zseek64_file = &Package::seekStream;
        functions.zclose_file = &Package::closeStream;
        functions.zerror_file = &Package::streamError;
        functions.opaque = this;
        m_zip = m_bytes.isEmpty() ? nullptr : unzOpen2_64("", &functions);
        if (!m_zip) {
            *error = QStringLiteral("the data is not a zip package");
            return false;
        }
        // What the directory declares is checked before a byte is inflated.
        qint64 total = 0;
        int status = unzGoToFirstFile(m_zip);
        while (status == UNZ_OK) {
            unz_file_info64 info;
            char name[1024];
            Entry entry;
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
                || unzGetFilePos64(m_zip, &entry.position) != UNZ_OK) {
                *error = QStringLiteral("the zip directory is damaged");
                return false;
            }
            entry.size = info.uncompressed_size;
            total += qint64(qMin<quint64>(info.uncompressed_size, quint64(XlWorkbook::MAX_INFLATED_BYTES) + 1));
            *error = m_book.pastInflateAllowance(total);
            if (!error->isEmpty())
                return false;
            const QString path = QString::fromUtf8(name).toLower();
            // The first of two entries of one name is the one a reader finds.
            if (!m_entries.contains(path)) {
                *error = m_book.keep(XlWorkbook::STRING_BYTES, path.size());
                if (!error->isEmpty())
                    return false;
                m_entries.insert(path, entry);
            }
            status = unzGoToNextFile(m_zip);
        }
        if (status != UNZ_END_OF_LIST_OF_FILE) {
            *error = QStringLiteral("the zip directory is damaged");
            return false;
        }
        return true;
    }

    bool contains(const QString &path) const { return m_entries.contains(path.toLower()); }

    // Starts inflating a part; false when it is missing, encrypted or
    // damaged. One part at a time.
    bool openPart(const QString &path, QString *error)
    {
        const auto entry = m_entries.constFind(path.toLower());
        if (entry == m_entries.constEnd()) {
            *error = QStringLiteral("the workbook has no part %1").arg(shownText(path));
            return false;
        }
        unz64_file_pos position = entry->position;
        unz_file_info64 info;
        if (unzGoToFilePos64(m_zip, &position) != UNZ_OK
            || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || (info.flag & 1) != 0 || unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = QStringLiteral("the part %1 cannot be read").arg(shownText(path));
            return false;
        }
        m_partOpen = true;
        m_partPath = path;
        m_partDeclared = qint64(entry->size);
        m_partInflated = 0;
        m_measure = TokenMeasure();
        return true;
    }

    // The part's next bytes: 0 at its end, -1 with the reason when it is
    // damaged, inflates past its declared size or the read's allowance,
    // holds a piece too long, or the read was cancelled.
    qint64 inflate(char *data, qint64 maxSize, QString *error)
    {
        if (m_book.cancelRequested()) {
            *error = CANCELLED;
            return -1;
        }
        const int got = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
        if (got < 0 || m_partInflated + got > m_partDeclared) {
            *error = QStringLiteral("the part %1 is damaged").arg(shownText(m_partPath));
            return -1;
        }
        m_partInflated += got;
        m_inflated += got;
        m_book.setInflatedBytes(m_inflated);
        *error = m_book.pastInflateAllowance(m_inflated);
        if (!error->isEmpty())
            return -1;
        const bool measured = got > 0 ? m_measure.add(data, got, error) : m_measure.finish(error);
        return measured ? got : -1;
    }

    // Ends the part; false when it did not inflate whole to its declared
    // size or its checksum differs.
    bool closePart(QString *error)
    {
        // The XML may end before its part does: what follows must still
        // inflate as declared.
        char rest[4096];
        QString ignored;
        while (m_partInflated < m_partDeclared && inflate(rest, sizeof rest, &ignored) > 0) {
        }
        m_partOpen = false;
        // Closing checks the part's checksum.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK || m_partInflated != m_partDeclared) {
            *error = QStringLiteral("the part %1 is damaged").arg(shownText(m_partPath));
            return false;
        }
        return true;
    }

    // Ends a part that failed, inflating nothing more.
    void abandonPart()
    {
        if (m_partOpen)
            unzCloseCurrentFile(m_zip);
        m_partOpen = false;
    }

    XlWorkbook &book() const { return m_book; }

private:
    struct Entry
    {
        unz64_file_pos position = {};
        quint64 size = 0;
    };

    static voidpf ZCALLBACK openStream(voidpf opaque, const void *, int mode)
    {
        auto *self = static_cast<Package *>(opaque);
        if (mode & ZLIB_FILEFUNC_MODE_WRITE)
            return nullptr;
        self->m_position = 0;
        return self;
    }
    static uLong ZCALLBACK readStream(voidpf, voidpf stream, void *buffer, uLong size)
    {
        auto *self = static_cast<Package *>(stream);
        const qint64 left = qMax<qint64>(0, self->m_bytes.size() - self->m_position);
        const qint64 count = qMin<qint64>(left, qint64(size));
        if (count > 0)
            memcpy(buffer, self->m_bytes.constData() + self->m_position, size_t(count));
        self->m_position += count;
        // Once a part is open, minizip reads nothing but its compressed data.
        if (self->m_partOpen)
            self->m_book.addReadBytes(count);
        return uLong(count);
    }
    static uLong ZCALLBACK writeStream(voidpf, voidpf, const void *, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream)
    {
        return ZPOS64_T(static_cast<Package *>(stream)->m_position);
    }
    static long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto *self = static_cast<Package *>(stream);
        qint64 base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = self->m_position;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = self->m_bytes.size();
        if (offset > ZPOS64_T(self->m_bytes.size()) || base + qint64(offset) > self->m_bytes.size())
            return -1;
        self->m_position = base + qint64(offset);
        return 0;
    }
    static int ZCALLBACK closeStream(voidpf, voidpf) { return 0; }
    static int ZCALLBACK streamError(voidpf, voidpf) { return 0; }

    QByteArray m_bytes;
    XlWorkbook &m_book;
    qint64 m_position = 0;
    unzFile m_zip = nullptr;
    // Parts by lower-case name: where each is in the directory, and the
    // size it declares.
    QHash<QString, Entry> m_entries;
    bool m_partOpen = false;
    QString m_partPath;
    qint64 m_partDeclared = 0;
    qint64 m_partInflated = 0;
    // All parts inflated so far, a part read twice counted twice.
    qint64 m_inflated = 0;
    TokenMeasure m_measure;
};

// The bytes of the part being inflated, as the XML reader asks for them.
class PartDevice : public QIODevice
{
public:
    explicit PartDevice(Package &package) : m_package(package) {}

    bool isSequential() const override { return true; }
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_failure.isEmpty() || m_ended)
            return m_ended ? 0 : -1;
        const qint64 got = m_package.inflate(data, maxSize, &m_failure);
        m_ended = got == 0;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Package &m_package;
    QString m_failure;
    bool m_ended = false;
};

// One part read as XML, token by token, refusing document type
// declarations and elements nested deeper than MAX_DEPTH.
class Part
{
public:
    Part(Package &package, const QString &path)
        : m_package(package)
        , m_path(path)
        , m_device(package)
    {
    }
    ~Part()
    {
        if (m_open)
            m_package.abandonPart();
    }

    bool open(QString *error)
    {
        if (!m_package.openPart(m_path, error))
            return false;
        m_open = true;
        m_device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_xml.setDevice(&m_device);
        return true;
    }

    QXmlStreamReader &xml() { return m_xml; }
    const QString &path() const { return m_path; }

    // Reads the next token; false at the end of the part or on an error.
    bool next()
    {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            m_xml.raiseError(QStringLiteral("document type declarations are not allowed"));
            return false;
        }
        if (token == QXmlStreamReader::StartElement && ++m_depth > MAX_DEPTH) {
            m_xml.raiseError(QStringLiteral("elements nested deeper than %1 levels").arg(MAX_DEPTH));
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
    }

    // After the last next(): true, with the reason (where in the part, and
    // why), when the part could not be read whole.
    bool failed(QString *error)
    {
        const QString failure = m_device.failure();
        if (failure == CANCELLED) {
            *error = CANCELLED;
            return true;
        }
        if (!failure.isEmpty() || m_xml.hasError()) {
            *error = QStringLiteral("%1, line %2, column %3: %4")
                         .arg(shownText(m_path), QString::number(m_xml.lineNumber()),
                              QString::number(m_xml.columnNumber()),
                              failure.isEmpty() ? m_xml.errorString() : failure);
            return true;
        }
        m_open = false;
        return !m_package.closePart(error);
    }

private:
    Package &m_package;
    QString m_path;
    PartDevice m_device;
    QXmlStreamReader m_xml;
    bool m_open = false;
    int m_depth = 0;
};

// The text inside the element the reader stands on, nested elements' text
// included, read to the element's end tag without recursion; at most
// MAX_TEXT_LENGTH characters are kept, as a spreadsheet holds no more.
QString readText(Part &part)
{
    QString text;
    int depth = 1;
    while (depth > 0 && part.next()) {
        const QXmlStreamReader &xml = part.xml();
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
        else if (xml.isCharacters() && text.size() < XlWorkbook::MAX_TEXT_LENGTH)
            text += xml.text().left(XlWorkbook::MAX_TEXT_LENGTH - text.size());
    }
    return text;
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A relationship target, relative to the source part's folder or absolute.
QString resolveTarget(const QString &sourceFolder, const QString &target)
{
    QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolder + target;
    QStringList parts;
    for (const QString &part : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

struct Relationship
{
    QString type;
    QString target;
};

bool readRelationships(Package &package, const QString &relsPath, const QString &sourceFolder,
                       QHash<QString, Relationship> *relationships, QString *error)
{
    if (!package.contains(relsPath))
        return true;
    Part part(package, relsPath);
    if (!part.open(error))
        return false;
    QXmlStreamReader &xml = part.xml();
    while (part.next()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            Relationship relationship;
            relationship.type = attributes.value(QLatin1String("Type")).toString();
            relationship.target = resolveTarget(sourceFolder, attributes.value(QLatin1String("Target")).toString());
            const QString id = attributes.value(QLatin1String("Id")).toString();
            const QString past = package.book().keep(
                3 * XlWorkbook::STRING_BYTES, id.size() + relationship.type.size() + relationship.target.size());
            if (!past.isEmpty()) {
                xml.raiseError(past);
                break;
            }
            relationships->insert(id, relationship);
        }
    }
    return !part.failed(error);
}

QString relsPathOf(const QString &part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

// The text of an <si> or <is> element: plain or rich runs joined, phonetic
// runs left out, at most MAX_TEXT_LENGTH characters. The reader stands on
// the element's start tag and reads to its end, without recursion.
QString readStringItem(Part &part)
{
    QString text;
    int depth = 1;
    // The depths of the <rPh> and <t> the reader is inside (0: none).
    int phoneticDepth = 0;
    int textDepth = 0;
    while (depth > 0 && part.next()) {
        const QXmlStreamReader &xml = part.xml();
        if (xml.isStartElement()) {
            ++depth;
            if (phoneticDepth == 0 && xml.name() == QLatin1String("rPh"))
                phoneticDepth = depth;
            else if (textDepth == 0 && xml.name() == QLatin1String("t"))
                textDepth = depth;
        } else if (xml.isEndElement()) {
            if (depth == phoneticDepth)
                phoneticDepth = 0;
            if (depth == textDepth)
                textDepth = 0;
            --depth;
        } else if (xml.isCharacters() && textDepth > 0 && phoneticDepth == 0
                   && text.size() < XlWorkbook::MAX_TEXT_LENGTH) {
            text += xml.text().left(XlWorkbook::MAX_TEXT_LENGTH - text.size());
        }
    }
    return text;
}

bool readSharedStrings(XlWorkbook *book, Package &package, const QString &path, QStringList *strings,
                       QString *error)
{
    Part part(package, path);
    if (!part.open(error))
        return false;
    QXmlStreamReader &xml = part.xml();
    while (part.next()) {
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            if (book->cancelRequested()) {
                *error = CANCELLED;
                return false;
            }
            strings->append(readStringItem(part));
            const QString past = book->keepSharedString(strings->last().size());
            if (!past.isEmpty()) {
                xml.raiseError(past);
                break;
            }
        }
    }
    return !part.failed(error);
}

// "B7" -> row 6, column 1; false for a reference outside the grid.
bool parseReference(QStringView reference, int *row, int *col)
{
    qint64 column = 0;
    int i = 0;
    for (; i < reference.size(); ++i) {
        const QChar c = reference.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            column = column * 26 + (c.unicode() - 'A' + 1);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            column = column * 26 + (c.unicode() - 'a' + 1);
        else
            break;
        if (column > XlWorkbook::MAX_COLS)
            return false;
    }
    if (i == 0 || i == reference.size())
        return false;
    bool ok = false;
    const int number = reference.mid(i).toInt(&ok);
    if (!ok || number < 1 || number > XlWorkbook::MAX_ROWS || reference.at(i) == QLatin1Char('+'))
        return false;
    *row = number - 1;
    *col = int(column) - 1;
    return true;
}

bool parseIsoDate(const XlWorkbook &book, const QString &text, double *serial)
{
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return false;
        when = QDateTime(date, QTime(0, 0));
    }
    const QDate date = when.date();
    const QTime time = when.time();
    *serial = book.dateSerial(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second())
              + time.msec() / 86400000.0;
    return true;
}

// Reads one worksheet part into sheet; cellsBefore counts the cells of the
// sheets read before it.
bool readSheet(XlWorkbook *book, XlSheet *sheet, Package &package, const QString &path,
               const QStringList &sharedStrings, qint64 cellsBefore, QString *error)
{
    Part part(package, path);
    if (!part.open(error))
        return false;
    QXmlStreamReader &xml = part.xml();
    int row = -1;
    int col = -1;
    bool inSheetData = false;
    while (part.next()) {
        if (xml.isEndElement() && xml.name() == QLatin1String("sheetData")) {
            inSheetData = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("sheetData")) {
            inSheetData = true;
            continue;
        }
        if (!inSheetData)
            continue;
        if (xml.name() == QLatin1String("row")) {
            if (book->cancelRequested()) {
                *error = CANCELLED;
                return false;
            }
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                const int number = r.toInt(&ok);
                if (!ok || number < 1 || number > XlWorkbook::MAX_ROWS) {
                    xml.raiseError(QStringLiteral("row number \"%1\" is outside the sheet").arg(shownText(r)));
                    break;
                }
                row = number - 1;
            }
            if (row >= XlWorkbook::MAX_ROWS) {
                xml.raiseError(QStringLiteral("too many rows"));
                break;
            }
            col = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView reference = attributes.value(QLatin1String("r"));
        if (reference.isEmpty()) {
            ++col;
            if (row < 0)
                row = 0;
        } else if (!parseReference(reference, &row, &col)) {
            xml.raiseError(QStringLiteral("cell reference \"%1\" is outside the sheet").arg(shownText(reference)));
            break;
        }
        if (col >= XlWorkbook::MAX_COLS) {
            xml.raiseError(QStringLiteral("too many columns"));
            break;
        }
        const QString type = attributes.value(QLatin1String("t")).toString();
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        while (depth > 0 && part.next()) {
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = readText(part);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readStringItem(part);
                    hasInline = true;
                } else {
                    ++depth;
                }
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        if (xml.hasError())
            break;

        Cell cell;
        if (type == QLatin1String("s")) {
            if (!hasValue)
                continue;
            bool ok = false;
            const int index = QStringView(value).trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= sharedStrings.size()) {
                xml.raiseError(QStringLiteral("shared string index \"%1\" is not in the table").arg(shownText(value)));
                break;
            }
            cell.type = Cell::Text;
            cell.text = sharedStrings.at(index);
        } else if (type == QLatin1String("inlineStr")) {
            if (!hasInline && !hasValue)
                continue;
            cell.type = Cell::Text;
            cell.text = hasInline ? inlineText : value;
        } else if (type == QLatin1String("str")) {
            if (!hasValue)
                continue;
            cell.type = Cell::Text;
            cell.text = value;
        } else if (type == QLatin1String("b")) {
            if (!hasValue)
                continue;
            cell.type = Cell::Boolean;
            const QStringView truth = QStringView(value).trimmed();
            cell.number = truth == QLatin1String("1") || truth == QLatin1String("true") ? 1 : 0;
        } else if (type == QLatin1String("e")) {
            if (!hasValue)
                continue;
            cell.type = Cell::Error;
            cell.text = value;
        } else if (type == QLatin1String("d")) {
            if (!hasValue)
                continue;
            double serial = 0;
            if (!parseIsoDate(*book, value.trimmed(), &serial)) {
                xml.raiseError(QStringLiteral("date \"%1\" cannot be read").arg(shownText(value)));
                break;
            }
            cell.type = Cell::Number;
            cell.number = serial;
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            // A cell without a value only carries formatting.
            if (!hasValue || QStringView(value).trimmed().isEmpty())
                continue;
            bool ok = false;
            cell.number = QStringView(value).trimmed().toDouble(&ok);
            if (!ok) {
                xml.raiseError(QStringLiteral("number \"%1\" cannot be read").arg(shownText(value)));
                break;
            }
            cell.type = Cell::Number;
        } else {
            xml.raiseError(QStringLiteral("unknown cell type \"%1\"").arg(shownText(type)));
            break;
        }
        const qint64 before = sheet->cellCount();
        // A shared string's text is the table's, not a copy.
        const qint64 characters = type == QLatin1String("s") ? 0 : cell.text.size();
        sheet->setCell(row, col, cell);
        QString past = book->pastCellLimits(*sheet, cellsBefore, sheet->cellCount() != before);
        if (past.isEmpty() && characters > 0)
            past = book->keep(XlWorkbook::TEXT_BYTES, characters);
        if (!past.isEmpty()) {
            xml.raiseError(past);
            break;
        }
    }
    return !part.failed(error);
}

} // namespace

bool readXlsx(XlWorkbook *book, const QByteArray &bytes)
{
    QString error;
    Package package(bytes, *book);
    if (!package.open(&error)) {
        book->setError(error);
        return false;
    }

    QHash<QString, Relationship> rootRelationships;
    if (!readRelationships(package, QStringLiteral("_rels/.rels"), QString(), &rootRelationships, &error)) {
        book->setError(error);
        return false;
    }
    QString workbookPath;
    for (const Relationship &relationship : std::as_const(rootRelationships)) {
        if (relationship.type.endsWith(QLatin1String("/officeDocument")))
            workbookPath = relationship.target;
    }
    if (workbookPath.isEmpty())
        workbookPath = QStringLiteral("xl/workbook.xml");
    if (!package.contains(workbookPath)) {
        book->setError(QStringLiteral("the package holds no workbook"));
        return false;
    }

    QHash<QString, Relationship> relationships;
    if (!readRelationships(package, relsPathOf(workbookPath), folderOf(workbookPath), &relationships, &error)) {
        book->setError(error);
        return false;
    }

    struct SheetEntry
    {
        QString name;
        QString relationship;
    };
    QList<SheetEntry> entries;
    Part workbook(package, workbookPath);
    if (!workbook.open(&error)) {
        book->setError(error);
        return false;
    }
    QXmlStreamReader &xml = workbook.xml();
    while (workbook.next()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QStringView date1904 = xml.attributes().value(QLatin1String("date1904"));
            book->setDate1904(date1904 == QLatin1String("1") || date1904 == QLatin1String("true"));
        } else if (xml.name() == QLatin1String("sheet")) {
            SheetEntry entry;
            const QXmlStreamAttributes attributes = xml.attributes();
            entry.name = attributes.value(QLatin1String("name")).toString();
            for (const QXmlStreamAttribute &attribute : attributes) {
                // Transitional and strict packages name the relationship namespace differently.
                if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                    entry.relationship = attribute.value().toString();
            }
            // Sheets are counted as they are listed, before any is read.
            const QString past = book->keepSheet(entries.size(), entry.name, entry.relationship.size());
            if (!past.isEmpty()) {
                xml.raiseError(past);
                break;
            }
            entries.append(entry);
        }
    }
    if (workbook.failed(&error)) {
        book->setError(error);
        return false;
    }

    QStringList sharedStrings;
    for (const Relationship &relationship : std::as_const(relationships)) {
        if (relationship.type.endsWith(QLatin1String("/sharedStrings"))) {
            if (!readSharedStrings(book, package, relationship.target, &sharedStrings, &error)) {
                book->setError(error);
                return false;
            }
        }
    }

    for (const SheetEntry &entry : std::as_const(entries)) {
        const qint64 cellsBefore = book->cellCount();
        XlSheet *sheet = book->appendSheet(entry.name);
        const auto relationship = relationships.constFind(entry.relationship);
        if (relationship == relationships.constEnd()) {
            book->setError(QStringLiteral("the sheet \"%1\" has no part").arg(shownText(entry.name)));
            return false;
        }
        // Chart sheets hold no cells.
        if (!relationship->type.endsWith(QLatin1String("/worksheet")))
            continue;
        if (!readSheet(book, sheet, package, relationship->target, sharedStrings, cellsBefore, &error)) {
            book->setError(error);
            return false;
        }
    }
    return true;
}

} // namespace xl
