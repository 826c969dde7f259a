#pragma once

#include "FormatRule.h"

#include <QHash>
#include <QString>

class QJsonArray;

// The display rules of one test: a general table of column rules (the
// built-in defaults plus the overrides of the test's data source) and, per
// analyte, a copy whose unit-bearing columns follow the analyte's precision.
// A value type; copies share the tables until one side changes them.
class NumberFormatter
{
public:
    NumberFormatter();

    // Adds the file's "defaults" and the "overrides" of the data source to
    // the general table (nothing is cleared first). False, with a warning and
    // nothing changed, when the file cannot be opened or parsed.
    bool loadRulesFromJsonFile(const QString &path, const QString &dataSource);
    // Puts one rule per column object into the general table under its name.
    void processColumns(const QJsonArray &columns);

    // The analyte's table when it has one (-1 and other ids without one read
    // the general table), then the rule of that exact column name; the
    // default rule for a name the table does not hold.
    FormatRule formatRuleForColumn(const QString &columnName, int analyteId) const;
    // Gives every unitized rule of the analyte's table that precision; the
    // first call copies the general table, which later loads do not reach.
    void setUnitPrecisionForAnalyte(int analyteId, int precision);

private:
    using RuleTable = QHash<QString, FormatRule>;

    RuleTable m_generalRules;
    QHash<int, RuleTable> m_analyteRules;
};
