#include "XlsxReadBack.h"

#include "BuildPaths.h"

#include <QJsonDocument>
#include <QProcess>

namespace TestSupport {

namespace {

const QString PYTHON = QStringLiteral("/usr/bin/python3");

bool runPython(const QStringList &arguments, QByteArray *output, QString *error)
{
    QProcess python;
    python.start(PYTHON, arguments);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(python.readAllStandardError());
        return false;
    }
    *output = python.readAllStandardOutput();
    return true;
}

} // namespace

bool XlsxReadBack::load(const QString &path, QString *error)
{
    m_sheets = QJsonArray();
    QByteArray output;
    if (!runPython({BuildPaths::sourcePath(QStringLiteral("tests/support/read_xlsx.py")), path}, &output, error))
        return false;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parse);
    if (!document.isObject()) {
        if (error)
            *error = parse.errorString();
        return false;
    }
    m_sheets = document.object().value(QStringLiteral("sheets")).toArray();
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
    QByteArray output;
    if (!runPython({QStringLiteral("-c"),
                    QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                    path, part},
                   &output, nullptr))
        return QByteArray();
    return output;
}

QStringList zipNames(const QString &path)
{
    QByteArray output;
    if (!runPython({QStringLiteral("-c"),
                    QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                    path},
                   &output, nullptr))
        return QStringList();
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace TestSupport
