#include "PythonCsv.h"

#include "BuildPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace TestSupport {

bool readCsvWithPython(const QString &path, QChar delimiter, QList<QStringList> *rows, QString *error)
{
    QProcess python;
    const QString separator = delimiter == QLatin1Char('\t') ? QStringLiteral("tab") : QString(delimiter);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {BuildPaths::sourcePath(QStringLiteral("tests/support/read_csv.py")), path, separator});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput(), &parse);
    if (!document.isArray()) {
        *error = parse.errorString();
        return false;
    }
    rows->clear();
    for (const QJsonValue &row : document.array()) {
        QStringList fields;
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
    for (qsizetype i = header; i >= 0 && i < rows.size() && rows.at(i).size() > 1; ++i)
        table.append(rows.at(i));
    return table;
}

} // namespace TestSupport
