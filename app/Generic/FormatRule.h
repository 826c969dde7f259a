#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// How one table or report column shows its values and what an editor may
// accept in it. A value that travels in QVariant (FormatRuleRole of the views).
class FormatRule
{
public:
    enum DataType : int {
        Plain = 0, // text, well locations and every other format
        Decimal = 1,
        Percentage = 2,
        DateTime = 3, // whole seconds since 1970-01-01 UTC
        Enumeration = 4
    };

    // What a cell of a number column shows when it has no number (no valid
    // estimate, nothing measured); reports write it as it stands, workbooks
    // too except for the statistics of a set with no well in use, which
    // they leave empty.
    static const QString MISSING_VALUE;

    // Decimal, 'f' with 2 decimals, not unitized, no limits.
    FormatRule();

    DataType numberType() const;
    void setNumberType(DataType numberType);
    char displayFormat() const;
    void setDisplayFormat(char displayFormat);
    int displayPrecision() const;
    void setDisplayPrecision(int displayPrecision);
    char editFormat() const;
    void setEditFormat(char editFormat);
    int editPrecision() const;
    void setEditPrecision(int editPrecision);
    // The column shows the analyte's units and follows its precision.
    bool isUnitized() const;
    void setIsUnitized(bool isUnitized);
    // -1: no limit.
    double maxValue() const;
    void setMaxValue(double maxValue);
    // -1: no limit.
    int maxLength() const;
    void setMaxLength(int maxLength);
    QList<QString> enumValues() const;
    void setEnumValues(const QList<QString> &enumValues);

    QString formatAsString(const QVariant &value) const;
    QString toExcelFormatString(const QVariant &value) const;
    // The display text of a value, or with excelForm its Excel number format
    // (empty where the column has none or the value is no number).
    QString toString(const QVariant &value, bool excelForm) const;

private:
    DataType m_numberType;
    char m_displayFormat;
    int m_displayPrecision;
    char m_editFormat;
    int m_editPrecision;
    bool m_isUnitized;
    double m_maxValue;
    int m_maxLength;
    QList<QString> m_enumValues;
};

Q_DECLARE_METATYPE(FormatRule)
