/*
 * Builds the column format rules from a JSON settings file and hands them out per column and
 * analyte. loadRulesFromJsonFile reads the file, applies the "defaults" array and then each
 * "overrides" entry whose "source" matches, both through processColumns. processColumns writes
 * into the general table, where a later rule for the same column name replaces an earlier one, so
 * overrides win. setUnitPrecisionForAnalyte keeps a per-analyte copy of that table, and
 * formatRuleForColumn reads the copy when one exists, else the general table.
 */
#include "NumberFormatter.h"

#include "InputFile.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// Maps the "format" text to a number type; any other text, including the empty text of an absent
// key, gives Plain.
FormatRule::DataType numberTypeForFormat(const QString &format)
{
    if (format == QLatin1String("percentage"))
        return FormatRule::Percentage;
    if (format == QLatin1String("decimal"))
        return FormatRule::Decimal;
    if (format == QLatin1String("dateTime"))
        return FormatRule::DateTime;
    if (format == QLatin1String("enum"))
        return FormatRule::Enumeration;
    return FormatRule::Plain;
}

} // namespace

NumberFormatter::NumberFormatter() = default;

bool NumberFormatter::loadRulesFromJsonFile(const QString &path, const QString &dataSource)
{
    // The read is bounded by the settings size limit; when refused() is true the reader's reason
    // is added to the warning.
    const InputFile::Result file = InputFile::read(path, InputFile::MAX_SETTINGS_FILE_SIZE);
    if (!file.isRead()) {
        QString message = QStringLiteral("Couldn't open number format file at ") + path;
        if (file.refused())
            message += QStringLiteral(": ") + file.reason;
        qWarning().noquote().nospace() << message;
        return false;
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &error);
    // A parse error rejects the whole file before any rule is added, so the tables stay as they
    // were.
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote().nospace() << QStringLiteral("Error parsing number format file, offset ")
                + QString::number(error.offset) + QStringLiteral(" error ") + error.errorString();
        return false;
    }
    // A document that parses but is no object holds no rules: loading it
    // would report success while doing nothing.
    if (!document.isObject()) {
        qWarning().noquote().nospace() << QStringLiteral("Number format file is not a JSON object: ") + path;
        return false;
    }

    const QJsonObject root = document.object();
    // Defaults go in first so that the matching overrides, processed after them, replace them
    // column by column; a missing key reads as an empty array and adds nothing.
    processColumns(root.value(QLatin1String("defaults")).toArray());
    const QJsonArray overrides = root.value(QLatin1String("overrides")).toArray();
    for (const QJsonValue &entry : overrides) {
        const QJsonObject sourceRules = entry.toObject();
        // Several entries may name the same source; each is applied in file order, the last one
        // winning for a column they share.
        if (sourceRules.value(QLatin1String("source")).toString() == dataSource)
            processColumns(sourceRules.value(QLatin1String("columns")).toArray());
    }
    return true;
}

void NumberFormatter::processColumns(const QJsonArray &columns)
{
    for (const QJsonValue &entry : columns) {
        const QJsonObject column = entry.toObject();
        FormatRule rule;
        // One precision serves display and edit; missing keys fall back to precision 0, -1 for the
        // maximum value and length, and false for unitized.
        const int precision = column.value(QLatin1String("precision")).toInt(0);
        rule.setDisplayPrecision(precision);
        rule.setEditPrecision(precision);
        rule.setNumberType(numberTypeForFormat(column.value(QLatin1String("format")).toString()));
        rule.setIsUnitized(column.value(QLatin1String("unitized")).toBool(false));
        rule.setMaxValue(column.value(QLatin1String("maxValue")).toDouble(-1.0));
        rule.setMaxLength(column.value(QLatin1String("maxLength")).toInt(-1));
        // An absent key splits to one empty text, as stored rules expect.
        rule.setEnumValues(column.value(QLatin1String("values"))
                               .toString()
                               .split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive));
        // A rule already under this name is replaced; a column object without "name" goes under
        // the empty name.
        m_generalRules.insert(column.value(QLatin1String("name")).toString(), rule);
    }
}

FormatRule NumberFormatter::formatRuleForColumn(const QString &columnName, int analyteId) const
{
    // An id without its own copy, such as -1, reads the general table; a column name neither table
    // holds gives a default FormatRule.
    const auto analyteTable = m_analyteRules.constFind(analyteId);
    const RuleTable &table =
        analyteTable != m_analyteRules.cend() ? analyteTable.value() : m_generalRules;
    return table.value(columnName, FormatRule());
}

void NumberFormatter::setUnitPrecisionForAnalyte(int analyteId, int precision)
{
    // Starts from the analyte's existing copy, or from the general table on the first call, so
    // repeated calls keep earlier analyte changes. With precision 3, every unitized column gets
    // display and edit precision 3 and the other columns keep what was loaded.
    RuleTable table = m_analyteRules.value(analyteId, m_generalRules);
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->isUnitized()) {
            it->setDisplayPrecision(precision);
            it->setEditPrecision(precision);
        }
    }
    // table is a copy, so it is stored back whole.
    m_analyteRules.insert(analyteId, table);
}
