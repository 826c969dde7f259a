/*
 * Reads the instrument's "Key: value" header lines through a table that pairs each key's line
 * prefix with its header item name, indexed by the Key enum. keyOf and valueOf split a line into
 * key and value. The time helpers turn a UTC execution time into a fixed local offset.
 * assistResultsCells and toHtml turn the assist results text, blocks split by blank lines, lines
 * by newlines and fields by commas, into table cells or an HTML page.
 */
#include "TestHeaderLines.h"

#include <QStringList>

namespace TestHeaderLines {

namespace {

// The prefix a header line begins with and the key of the header item it becomes.
struct KeyNames {
    const char *line;
    const char *item;
};

// Indexed by Key.
const KeyNames KEY_NAMES[KeyCount] = {
    {"SerialNumber", "Instrument Serial Number"},
    {"Description", "Description"},
    {"OriginalTemplateFilename", "Original Template Filename"},
    {"ExecutedBy", "Executed By"},
    {"ExecutedOn", "Executed On"},
    {"AssistResults", "DEZEVE Results"},
    {"InstrumentVersion", "Instrument SW Version"},
    {"AnalysisVersion", "Analysis SW Version"},
    {"DataFilePath", "DXD File Path"},
};

// A blank line separates blocks, a newline separates lines, a comma separates fields; ROW_END is
// the cell value that ends a row.
const QString BLOCK_SEPARATOR = QStringLiteral("\n\n");
const QString LINE_SEPARATOR = QStringLiteral("\n");
const QString FIELD_SEPARATOR = QStringLiteral(",");
const QString ROW_END = QStringLiteral("\n");

// The second comma-separated field of a block's line, empty when the block
// has no such line or the line no such field.
QString secondField(const QStringList &blockLines, int line)
{
    if (line >= blockLines.size())
        return QString();
    // split keeps empty fields, so "Test," gives an empty second field, and fields after the
    // second are ignored.
    const QStringList fields = blockLines.at(line).split(FIELD_SEPARATOR);
    return fields.size() > 1 ? fields.at(1) : QString();
}

// One table row of the HTML page: the field after every "Test", "Time" or
// "Result" field of the block's lines, as header cells.
QString htmlRow(const QString &block)
{
    QString row = QStringLiteral("<tr>");
    const QStringList lines = block.split(LINE_SEPARATOR);
    for (const QString &line : lines) {
        const QStringList fields = line.split(FIELD_SEPARATOR);
        // Labels are matched in any field position, and every label in a line adds a cell. In
        // "x,Test,A,Result,C" the cells are A then C, in the order they appear rather than by line
        // position.
        for (int i = 0; i < fields.size(); ++i) {
            const QString &field = fields.at(i);
            if (field != QLatin1String("Test") && field != QLatin1String("Time")
                && field != QLatin1String("Result"))
                continue;
            // A label in the last field gives an empty cell.
            const QString cell = i + 1 < fields.size() ? fields.at(i + 1) : QString();
            row += QStringLiteral("<th>") + cell.toHtmlEscaped() + QStringLiteral("</th>");
        }
    }
    row += QStringLiteral("</tr>");
    return row;
}

} // namespace

QString lineKey(Key key)
{
    // key must be below KeyCount; KeyCount itself indexes past the table.
    return QString::fromLatin1(KEY_NAMES[key].line);
}

QString itemKey(Key key)
{
    return QString::fromLatin1(KEY_NAMES[key].item);
}

int keyOf(const QString &line)
{
    // Prefixes are tried in enum order with no separator check, so a line "DescriptionX: a" still
    // counts as Description.
    for (int key = 0; key < KeyCount; ++key) {
        if (line.startsWith(QLatin1String(KEY_NAMES[key].line)))
            return key;
    }
    return -1;
}

QString valueOf(const QString &line)
{
    // Only the first colon splits, so later colons stay in the value, as in a time value;
    // "ExecutedBy: lab user" gives "lab user".
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return (colon < 0 ? line : line.mid(colon + 1)).trimmed();
}

QDateTime utcToLocalOffset(const QDateTime &dateTime)
{
    // Local, offset and zone times are returned as they are.
    if (dateTime.timeSpec() != Qt::UTC)
        return dateTime;
    const QDateTime local = dateTime.toLocalTime();
    // Fixing the offset that local time has at that instant keeps the wall-clock reading even
    // where the offset of the opening machine later differs.
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

QDateTime executionTime(const QString &value)
{
    return utcToLocalOffset(QDateTime::fromString(value, Qt::ISODate));
}

QList<QString> assistResultsCells(const QString &assistResults)
{
    // The heading row is always present, so empty text gives only the heading and its ROW_END.
    QList<QString> cells = {QStringLiteral("Test"), QStringLiteral("Time"), QStringLiteral("Result"), ROW_END};
    if (assistResults.isEmpty())
        return cells;
    const QStringList blocks = assistResults.split(BLOCK_SEPARATOR);
    for (const QString &block : blocks) {
        const QStringList lines = block.split(LINE_SEPARATOR);
        cells << secondField(lines, 0) << secondField(lines, 1) << secondField(lines, 2) << ROW_END;
    }
    return cells;
}

QString toHtml(const QList<QString> &lines)
{
    // Keys absent from the lines stay empty; a later line with the same key overwrites an earlier
    // one.
    QString values[KeyCount];
    for (const QString &line : lines) {
        const int key = keyOf(line);
        if (key >= 0)
            values[key] = valueOf(line);
    }
    // Shown as the instrument wrote it, without a change of zone.
    const QString executedOn =
        QDateTime::fromString(values[ExecutedOn], Qt::ISODate).toString(Qt::TextDate);

    // The labels are fixed literals, so only the value is escaped.
    const auto field = [](const char *label, const QString &value) {
        return QStringLiteral("<b>") + QLatin1String(label) + QStringLiteral(": </b>") + value.toHtmlEscaped()
            + QStringLiteral("<br>");
    };

    QString html = QStringLiteral("<!DOCTYPE html>            <html>            <head>            </head>"
                                  "            <body>");
    html += field("Data File Path", values[DataFilePath]);
    html += field("Execution Template Path", values[OriginalTemplateFilename]);
    html += field("Executed On", executedOn);
    html += field("Executed By", values[ExecutedBy]);
    html += field("Instrument Serial Number", values[SerialNumber]);
    html += field("Instrument Version", values[InstrumentVersion]);
    html += field("Analysis Version", values[AnalysisVersion]);
    // An extra line break separates the fields from the table.
    html += field("Test Description", values[Description]) + QStringLiteral("<br>");
    html += QStringLiteral("<table style=\"width=25%\"><tr><th>Test</th><th>Time</th><th>Result</th></tr>");
    // Rows here come from htmlRow, which looks for labels rather than line positions, so a block
    // whose lines are in another order can give different cells than assistResultsCells.
    if (!values[AssistResults].isEmpty()) {
        const QStringList blocks = values[AssistResults].split(BLOCK_SEPARATOR);
        for (const QString &block : blocks)
            html += htmlRow(block);
    }
    html += QStringLiteral("</table>            </body>            </html>");
    return html;
}

} // namespace TestHeaderLines
