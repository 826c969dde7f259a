/*
 * Derives, in memory, a standard-curve variant of the instrument export fixture. fixture() reads
 * the CSV, and exportAnalytes() takes the analyte names from the first row that starts with
 * "Location,Sample,". exportWithStandards() inserts a generated expected-concentration section
 * before the "DataType:,Analysis Types" line. It also renames the sample of each series well,
 * which it finds through wellOf.
 */
#include "StandardsExport.h"

#include "testsupport.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

namespace TestSupport {

namespace {

// Only the inserted section uses CRLF. Other lines keep their own endings, because the fixture is
// split on '\n' only.
const QByteArray LINE_END = "\r\n";

// The wells of the series, highest level first, and their duplicates.
const char *const FIRST[] = {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "A3", "B3", "C3", "D3"};
const char *const SECOND[] = {"A2", "B2", "C2", "D2", "E2", "F2", "G2", "H2", "A4", "B4", "C4", "D4"};
// Each well array holds this many entries, for levels 1 to 12.
constexpr int LEVELS = 12;

QByteArray fixture()
{
    QFile file(testDataPath(QStringLiteral("/xponent/allotropy_example01.csv")));
    // An unreadable file gives empty bytes, which exportWithStandards returns as an empty export.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The well of a row that starts with a location cell ("1(1,A1)"), quoted.
QByteArray wellOf(const QByteArray &line)
{
    if (!line.startsWith('"'))
        return QByteArray();
    const qsizetype close = line.indexOf('"', 1);
    const qsizetype comma = line.indexOf(',', 1);
    const qsizetype open = line.indexOf('(');
    // The sections' "n(plate,well)" only, not the warnings' "plate,well".
    if (close < 0 || comma < 0 || open < 0 || open > comma || comma > close || line.at(close - 1) != ')')
        return QByteArray();
    // For "1(1,A1)": close is the second quote and comma follows the plate number. The slice
    // between them is A1), and chopping the parenthesis leaves A1.
    return line.mid(comma + 1, close - comma - 1).chopped(1);
}

} // namespace

QStringList exportAnalytes()
{
    for (const QByteArray &line : fixture().split('\n')) {
        // The first row with this prefix supplies the column names.
        if (line.startsWith("Location,Sample,")) {
            QStringList cells = QString::fromUtf8(line.trimmed()).split(QLatin1Char(','));
            // Location, Sample, the analytes, Total Events.
            return cells.mid(2, cells.size() - 3);
        }
    }
    return {};
}

QByteArray exportWithStandards(const QString &topLevel, bool everyAnalyte)
{
    const QByteArray bytes = fixture();
    const QStringList analytes = exportAnalytes();
    if (bytes.isEmpty() || analytes.isEmpty())
        return QByteArray();
    QHash<QByteArray, QByteArray> names;
    for (int level = 0; level < LEVELS; ++level) {
        const QByteArray name = "Standard" + QByteArray::number(level + 1);
        names.insert(FIRST[level], name);
        names.insert(SECOND[level], name);
    }

    QByteArray section = "DataType:,Standard Expected Concentration" + LINE_END + "Sample";
    for (const QString &analyte : analytes)
        section += ',' + analyte.toUtf8();
    section += LINE_END;
    for (int level = 0; level < LEVELS; ++level) {
        // Level 1 is 1000 and level n is 1000/2^(n-1), down to level 11 at 1000/1024. Level 12 is
        // the blank at 0.
        const double concentration = level + 1 < LEVELS ? 1000.0 / (1 << level) : 0.0;
        section += "Standard" + QByteArray::number(level + 1);
        for (qsizetype a = 0; a < analytes.size(); ++a) {
            // Only Standard1 is replaced, and only in the first analyte column unless everyAnalyte
            // is set.
            const bool replaced = level == 0 && !topLevel.isEmpty() && (everyAnalyte || a == 0);
            // Precision 17 writes each double exactly; for example, 1000/1024 becomes 0.9765625.
            section += ',' + (replaced ? topLevel.toUtf8() : QByteArray::number(concentration, 'g', 17));
        }
        section += LINE_END;
    }
    section += LINE_END;

    QList<QByteArray> lines = bytes.split('\n');
    QByteArray out;
    out.reserve(bytes.size() + section.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // The section goes before this line, and the line itself is still copied afterwards.
        if (line.startsWith("DataType:,Analysis Types"))
            out += section;
        const QByteArray name = names.value(wellOf(line));
        if (!name.isEmpty()) {
            // "1(1,A1)",Unknown1,... : the second cell is the sample.
            const qsizetype start = line.indexOf("\",") + 2;
            const qsizetype end = line.indexOf(',', start);
            line.replace(start, end - start, name);
        }
        out += line;
        // No newline follows the last piece, so the fixture's final line ending is reproduced
        // exactly.
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

} // namespace TestSupport
