/*
 * Asks the Python reader helper for JSON answers about an .xlsx file and unpacks them. load()
 * keeps the workbook's sheet array, and the accessors search it linearly, by sheet name and then
 * by row and column. Each free function sends one request (for a part, for the part names, or for
 * the malformed XML parts) and converts the reply. Call load() first: before it, or after a failed
 * load, every accessor sees no sheets.
 */
#include "XlsxReadBack.h"

#include "PythonReader.h"

#include <QJsonValue>

namespace TestSupport {

bool XlsxReadBack::load(const QString &path, QString *error)
{
    // Cleared first, so a failed load leaves no sheets behind from an earlier workbook.
    m_sheets = QJsonArray();
    QJsonValue book;
    QString message;
    const bool read = askPythonReader({{QStringLiteral("read"), QStringLiteral("workbook")}, {QStringLiteral("path"), path}},
                                      &book, &message);
    if (!read || !book.isObject()) {
        if (error)
            *error = read ? QStringLiteral("the workbook's reading is not an object") : message;
        return false;
    }
    m_sheets = book.toObject().value(QStringLiteral("sheets")).toArray();
    return true;
}

QStringList XlsxReadBack::sheetNames() const
{
    QStringList names;
    for (const QJsonValue &sheet : m_sheets)
        names << sheet.toObject().value(QStringLiteral("name")).toString();
    return names;
}

QJsonArray XlsxReadBack::cells(const QString &sheet) const
{
    for (const QJsonValue &each : m_sheets) {
        // The first sheet with that name wins; an unknown name gives an empty array.
        if (each.toObject().value(QStringLiteral("name")).toString() == sheet)
            return each.toObject().value(QStringLiteral("cells")).toArray();
    }
    return QJsonArray();
}

QJsonObject XlsxReadBack::cell(const QString &sheet, int row, int col) const
{
    for (const QJsonValue &each : cells(sheet)) {
        const QJsonObject cell = each.toObject();
        if (cell.value(QStringLiteral("row")).toInt() == row && cell.value(QStringLiteral("col")).toInt() == col)
            return cell;
    }
    return QJsonObject();
}

QString XlsxReadBack::text(const QString &sheet, int row, int col) const
{
    // Going through a QVariant turns a number into its decimal text and a missing value into an
    // empty string.
    return cell(sheet, row, col).value(QStringLiteral("value")).toVariant().toString();
}

QMap<int, QString> XlsxReadBack::column(const QString &sheet, int col) const
{
    QMap<int, QString> texts;
    for (const QJsonValue &each : cells(sheet)) {
        const QJsonObject cell = each.toObject();
        if (cell.value(QStringLiteral("col")).toInt() == col)
            texts.insert(cell.value(QStringLiteral("row")).toInt(), cell.value(QStringLiteral("value")).toVariant().toString());
    }
    return texts;
}

QByteArray zipPart(const QString &path, const QString &part)
{
    QJsonValue bytes;
    QString error;
    if (!askPythonReader({{QStringLiteral("read"), QStringLiteral("part")}, {QStringLiteral("path"), path},
                          {QStringLiteral("part"), part}},
                         &bytes, &error))
        return QByteArray();
    // The reader sends part bytes as base64 text.
    return QByteArray::fromBase64(bytes.toString().toLatin1());
}

QStringList zipNames(const QString &path)
{
    QJsonValue names;
    QString error;
    if (!askPythonReader({{QStringLiteral("read"), QStringLiteral("names")}, {QStringLiteral("path"), path}}, &names, &error))
        return QStringList();
    QStringList list;
    for (const QJsonValue &name : names.toArray())
        list << name.toString();
    return list;
}

QStringList malformedXmlParts(const QString &path)
{
    QJsonValue refused;
    QString error;
    if (!askPythonReader({{QStringLiteral("read"), QStringLiteral("xml")}, {QStringLiteral("path"), path}}, &refused,
                         &error))
        return {error.isEmpty() ? QStringLiteral("the package cannot be read") : error};
    QStringList list;
    for (const QJsonValue &part : refused.toArray())
        list << part.toString();
    return list;
}

} // namespace TestSupport
