#include "XlWorkbook.h"

#include <unzip.h>

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

namespace xl {

namespace {

const QString CANCELLED = QStringLiteral("the read was cancelled");

// A zip package read from memory through minizip (the zip code that
// libxlsxwriter itself uses: QuaZip carries its own copy of the same symbols,
// which libxlsxwriter would then call with QuaZip's stream type). Each part
// is inflated once and checked against the size its directory entry declares.
// Inflating stops when the book's read is cancelled.
class Package
{
public:
    Package(const QByteArray &bytes, const XlWorkbook &book)
        : m_bytes(bytes)
        , m_book(book)
    {
    }
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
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
        qint64 total = 0;
        int status = unzGoToFirstFile(m_zip);
        while (status == UNZ_OK) {
            unz_file_info64 info;
            char name[1024];
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
                *error = QStringLiteral("the zip directory is damaged");
                return false;
            }
            if (info.uncompressed_size > quint64(XlWorkbook::MAX_INFLATED_BYTES)) {
                *error = QStringLiteral("a part of the workbook is too large");
                return false;
            }
            total += qint64(info.uncompressed_size);
            if (total > XlWorkbook::MAX_INFLATED_BYTES) {
                *error = QStringLiteral("the workbook is too large");
                return false;
            }
            m_sizes.insert(QString::fromUtf8(name).toLower(), info.uncompressed_size);
            status = unzGoToNextFile(m_zip);
        }
        if (status != UNZ_END_OF_LIST_OF_FILE) {
            *error = QStringLiteral("the zip directory is damaged");
            return false;
        }
        return true;
    }

    bool contains(const QString &path) const { return m_sizes.contains(path.toLower()); }

    // The inflated part; false when it is missing, encrypted, damaged or
    // inflates to another size than declared.
    bool read(const QString &path, QByteArray *data, QString *error)
    {
        const auto size = m_sizes.constFind(path.toLower());
        // 2: case-insensitive, as package part names are.
        if (size == m_sizes.constEnd() || unzLocateFile(m_zip, path.toUtf8().constData(), 2) != UNZ_OK) {
            *error = QStringLiteral("the workbook has no part %1").arg(path);
            return false;
        }
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || (info.flag & 1) != 0 || unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *error = QStringLiteral("the part %1 cannot be read").arg(path);
            return false;
        }
        const qint64 declared = qint64(*size);
        data->clear();
        data->reserve(int(qMin<qint64>(declared, 64 * 1024 * 1024)));
        char chunk[65536];
        bool ok = true;
        bool cancelled = false;
        while (true) {
            if (m_book.cancelRequested()) {
                cancelled = true;
                break;
            }
            const int got = unzReadCurrentFile(m_zip, chunk, sizeof chunk);
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (data->size() + got > declared) {
                ok = false;
                break;
            }
            data->append(chunk, got);
        }
        // Closing checks the part's checksum.
        const int closed = unzCloseCurrentFile(m_zip);
        if (cancelled) {
            *error = CANCELLED;
            return false;
        }
        if (!ok || closed != UNZ_OK || data->size() != declared) {
            *error = QStringLiteral("the part %1 is damaged").arg(path);
            return false;
        }
        return true;
    }

private:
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
    const XlWorkbook &m_book;
    qint64 m_position = 0;
    unzFile m_zip = nullptr;
    QHash<QString, quint64> m_sizes;
};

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

// Reads the next token and refuses document type declarations: a workbook
// has none, and their entities could expand without bound.
bool nextToken(QXmlStreamReader &xml)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD) {
        xml.raiseError(QStringLiteral("document type declarations are not allowed"));
        return false;
    }
    return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
}

bool xmlFailed(const QXmlStreamReader &xml, const QString &part, QString *error)
{
    if (!xml.hasError())
        return false;
    *error = QStringLiteral("%1, line %2, column %3: %4")
                 .arg(part)
                 .arg(xml.lineNumber())
                 .arg(xml.columnNumber())
                 .arg(xml.errorString());
    return true;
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
    QByteArray data;
    if (!package.read(relsPath, &data, error))
        return false;
    QXmlStreamReader xml(data);
    while (nextToken(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            Relationship relationship;
            relationship.type = attributes.value(QLatin1String("Type")).toString();
            relationship.target = resolveTarget(sourceFolder, attributes.value(QLatin1String("Target")).toString());
            relationships->insert(attributes.value(QLatin1String("Id")).toString(), relationship);
        }
    }
    return !xmlFailed(xml, relsPath, error);
}

QString relsPathOf(const QString &part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

// The text of an <si> or <is> element: plain or rich runs joined, phonetic
// runs left out. The reader stands on the element's start tag.
QString readStringItem(QXmlStreamReader &xml)
{
    QString text;
    int phonetic = 0;
    int depth = 1;
    while (depth > 0 && nextToken(xml)) {
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t")) {
                const QString run = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (phonetic == 0)
                    text += run;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return text;
}

bool readSharedStrings(const XlWorkbook &book, Package &package, const QString &path, QStringList *strings,
                       QString *error)
{
    QByteArray data;
    if (!package.read(path, &data, error))
        return false;
    QXmlStreamReader xml(data);
    while (nextToken(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            if (book.cancelRequested()) {
                *error = CANCELLED;
                return false;
            }
            strings->append(readStringItem(xml));
        }
    }
    return !xmlFailed(xml, path, error);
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
bool readSheet(XlWorkbook *book, XlSheet *sheet, const QByteArray &data, const QString &path,
               const QStringList &sharedStrings, qint64 cellsBefore, QString *error)
{
    QXmlStreamReader xml(data);
    int row = -1;
    int col = -1;
    bool inSheetData = false;
    while (nextToken(xml)) {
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
                    xml.raiseError(QStringLiteral("row number \"%1\" is outside the sheet").arg(r));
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
            xml.raiseError(QStringLiteral("cell reference \"%1\" is outside the sheet").arg(reference));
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
        while (depth > 0 && nextToken(xml)) {
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = readStringItem(xml);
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
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= sharedStrings.size()) {
                xml.raiseError(QStringLiteral("shared string index \"%1\" is not in the table").arg(value));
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
            cell.number = value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true") ? 1 : 0;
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
                xml.raiseError(QStringLiteral("date \"%1\" cannot be read").arg(value));
                break;
            }
            cell.type = Cell::Number;
            cell.number = serial;
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            // A cell without a value only carries formatting.
            if (!hasValue || value.trimmed().isEmpty())
                continue;
            bool ok = false;
            cell.number = value.trimmed().toDouble(&ok);
            if (!ok) {
                xml.raiseError(QStringLiteral("number \"%1\" cannot be read").arg(value));
                break;
            }
            cell.type = Cell::Number;
        } else {
            xml.raiseError(QStringLiteral("unknown cell type \"%1\"").arg(type));
            break;
        }
        sheet->setCell(row, col, cell);
        if (book->pastCellLimits(*sheet, cellsBefore)) {
            *error = book->errorMessage();
            return false;
        }
    }
    return !xmlFailed(xml, path, error);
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

    QByteArray data;
    if (!package.read(workbookPath, &data, &error)) {
        book->setError(error);
        return false;
    }
    struct SheetEntry
    {
        QString name;
        QString relationship;
    };
    QList<SheetEntry> entries;
    QXmlStreamReader xml(data);
    while (nextToken(xml)) {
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
            entries.append(entry);
        }
    }
    if (xmlFailed(xml, workbookPath, &error)) {
        book->setError(error);
        return false;
    }

    QStringList sharedStrings;
    for (const Relationship &relationship : std::as_const(relationships)) {
        if (relationship.type.endsWith(QLatin1String("/sharedStrings"))) {
            if (!readSharedStrings(*book, package, relationship.target, &sharedStrings, &error)) {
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
            book->setError(QStringLiteral("the sheet \"%1\" has no part").arg(entry.name));
            return false;
        }
        // Chart sheets hold no cells.
        if (!relationship->type.endsWith(QLatin1String("/worksheet")))
            continue;
        if (!package.read(relationship->target, &data, &error)
            || !readSheet(book, sheet, data, relationship->target, sharedStrings, cellsBefore, &error)) {
            book->setError(error);
            return false;
        }
    }
    return true;
}

} // namespace xl
