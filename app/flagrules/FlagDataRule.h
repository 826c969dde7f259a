#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

class QDataStream;

// One automatic flag rule: flag a value of a result column when it stands in
// the rule's comparison to a limit. A value type; the per-user settings keep
// lists of them per data source.
class FlagDataRule
{
public:
    // A fixed underlying type, so that any stored number can be held without
    // undefined behaviour; only 0 to 5 carry a meaning.
    enum CompareType : qint32 {
        LessThan = 0,
        LessThanOrEqual = 1,
        GreaterThan = 2,
        GreaterThanOrEqual = 3,
        EqualTo = 4,
        NotEqual = 5
    };

    static const QString FLAG_ICON_PATH;
    static const QString PLACEHOLDER_ICON_PATH;

    FlagDataRule(const QString &columnLabel = QStringLiteral("Recovery"),
                 CompareType comparisonType = LessThan,
                 double targetVal = 0.7,
                 bool isActive = true);

    // What a damaged record reads as (cut short, or a comparison none of the
    // six): inactive, flagging nothing, and not valid, so that readers of
    // stored rules leave it out instead of keeping a rule nobody made.
    static FlagDataRule unreadable();
    bool isValid() const { return m_valid; }

    QString columnLabel() const { return m_columnLabel; }
    CompareType comparisonType() const { return m_comparisonType; }
    QString comparisonName() const { return m_comparisonName; }
    QString comparisonLiteral() const { return m_comparisonLiteral; }
    double targetVal() const { return m_targetVal; }
    bool isActive() const { return m_isActive; }

    void setColumnLabel(const QString &columnLabel);
    void setComparisonType(const CompareType &comparisonType);
    void setComparisonLiteral(const QString &literal);
    void setTargetVal(const double &targetVal);
    void setIsActive(bool isActive);

    bool compareValue(double value) const;
    QString flagMessage() const;

    bool operator==(const FlagDataRule &other) const;
    bool operator!=(const FlagDataRule &other) const { return !(*this == other); }

private:
    QString m_columnLabel;
    CompareType m_comparisonType;
    QString m_comparisonName;
    QString m_comparisonLiteral;
    double m_targetVal;
    bool m_isActive;
    bool m_valid = true;
};

// Declared beside the meta type: Qt 6 picks the stream operators up when the
// meta type is instantiated, which is how settings store rules in variants.
QDataStream &operator<<(QDataStream &stream, const FlagDataRule &rule);
QDataStream &operator>>(QDataStream &stream, FlagDataRule &rule);

Q_DECLARE_METATYPE(FlagDataRule)
