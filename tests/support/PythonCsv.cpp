/*
 * Turns the Python reader's JSON answer for a CSV file into rows of strings, then finds a given
 * row and cuts out the table that a header row starts.
 */
#include "PythonCsv.h"

#include "PythonReader.h"

#include <QJsonArray>
#include <QJsonValue>

namespace TestSupport {

bool readCsvWithPython(const QString &path, QChar delimiter, QList<QStringList> *rows, QString *error)
{
    // A tab goes to the reader as the word "tab"; any other delimiter goes as its one character.
    const QString separator = delimiter == QLatin1Char('\t') ? QStringLiteral("tab") : QString(delimiter);
    QJsonValue read;
    if (!askPythonReader({{QStringLiteral("read"), QStringLiteral("csv")}, {QStringLiteral("path"), path},
                          {QStringLiteral("delimiter"), separator}},
                         &read, error))
        return false;
    if (!read.isArray()) {
        *error = QStringLiteral("the file's reading is not an array");
        return false;
    }
    // Rows are replaced only on success; on any failure they keep what they held.
    rows->clear();
    for (const QJsonValue &row : read.toArray()) {
        QStringList fields;
        // A field that is not a JSON string becomes an empty string, and a row that is not an
        // array becomes an empty row.
        for (const QJsonValue &field : row.toArray())
            fields.append(field.toString());
        rows->append(fields);
    }
    return true;
}

qsizetype findRow(const QList<QStringList> &rows, const QStringList &row, qsizetype from)
{
    for (qsizetype i = from; i < rows.size(); ++i) {
        if (rows.at(i) == row)
            return i;
    }
    return -1;
}

QList<QStringList> tableAt(const QList<QStringList> &rows, qsizetype header)
{
    QList<QStringList> table;
    // A header at -1, as findRow returns for no match, gives an empty table, and so does a header
    // row of one field.
    for (qsizetype i = header; i >= 0 && i < rows.size() && rows.at(i).size() > 1; ++i)
        table.append(rows.at(i));
    return table;
}

} // namespace TestSupport
