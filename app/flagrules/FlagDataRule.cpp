/*
 * Implements the flag-rule value type: the comparison type with its spoken name and symbol,
 * evaluation of a value against the limit, the text shown for a flagged value, and QDataStream
 * storage. Setting either the literal or the type goes through setComparisonType, so the name and
 * symbol follow the type. Reading a record checks both the stream status and the type, and turns a
 * damaged record into an invalid rule rather than a default one.
 */
#include "FlagDataRule.h"

#include <QDataStream>

#include <cmath>

namespace {

// Both operators pin the stream to this version and leave it there.
constexpr int STREAM_VERSION = 17;

// Indexed by CompareType, so the entries must stay in the enum's order, 0 to 5.
const char *const COMPARISON_NAMES[] = {
    "less than",
    "less than or equal to",
    "greater than",
    "greater than or equal to",
    "equal to",
    "does not equal",
};

QString comparisonSymbol(FlagDataRule::CompareType type)
{
    switch (type) {
    case FlagDataRule::LessThan:
        return QStringLiteral("<");
    case FlagDataRule::LessThanOrEqual:
        return QStringLiteral("<=");
    case FlagDataRule::GreaterThan:
        return QStringLiteral(">");
    case FlagDataRule::GreaterThanOrEqual:
        return QStringLiteral(">=");
    case FlagDataRule::EqualTo:
        return QStringLiteral("=");
    case FlagDataRule::NotEqual:
        // U+2260, the not-equal sign, the same symbol the Rule picker offers.
        return QString(QChar(0x2260));
    }
    return QString();
}

bool isKnownType(qint32 type)
{
    // Guards both the array index in setComparisonType and the cast in operator>>.
    return type >= FlagDataRule::LessThan && type <= FlagDataRule::NotEqual;
}

} // namespace

const QString FlagDataRule::FLAG_ICON_PATH = QStringLiteral(":/resources/icons8-flag-2-48.png");
const QString FlagDataRule::PLACEHOLDER_ICON_PATH = QStringLiteral(":/resources/transparent.png");

FlagDataRule::FlagDataRule(const QString &columnLabel, CompareType comparisonType, double targetVal,
                           bool isActive)
    : m_columnLabel(columnLabel)
    , m_comparisonType(comparisonType)
    , m_targetVal(targetVal)
    , m_isActive(isActive)
{
    // An unknown type keeps the value given, with no name and no symbol.
    setComparisonType(comparisonType);
}

FlagDataRule FlagDataRule::unreadable()
{
    // Built with the LessThan type so its name and symbol are filled in, then marked invalid.
    FlagDataRule rule(QString(), LessThan, 0.0, false);
    rule.m_valid = false;
    return rule;
}

void FlagDataRule::setColumnLabel(const QString &columnLabel)
{
    m_columnLabel = columnLabel;
}

void FlagDataRule::setComparisonType(const CompareType &comparisonType)
{
    if (!isKnownType(comparisonType))
        return;
    m_comparisonType = comparisonType;
    m_comparisonName = QString::fromLatin1(COMPARISON_NAMES[comparisonType]);
    m_comparisonLiteral = comparisonSymbol(comparisonType);
}

void FlagDataRule::setComparisonLiteral(const QString &literal)
{
    // Any text other than the five ASCII symbols, including the not-equal sign, selects NotEqual.
    CompareType type = NotEqual;
    if (literal == QLatin1String("<"))
        type = LessThan;
    else if (literal == QLatin1String("<="))
        type = LessThanOrEqual;
    else if (literal == QLatin1String(">"))
        type = GreaterThan;
    else if (literal == QLatin1String(">="))
        type = GreaterThanOrEqual;
    else if (literal == QLatin1String("="))
        type = EqualTo;
    setComparisonType(type);
    // The given text is kept as the literal even when it was unknown, so the Rule column shows
    // exactly what was written.
    m_comparisonLiteral = literal;
}

void FlagDataRule::setTargetVal(const double &targetVal)
{
    m_targetVal = targetVal;
}

void FlagDataRule::setIsActive(bool isActive)
{
    m_isActive = isActive;
}

bool FlagDataRule::compareValue(double value) const
{
    // An absent value (NaN) meets no rule, not even "not equal to".
    if (std::isnan(value) || !m_valid)
        return false;
    switch (m_comparisonType) {
    case LessThan:
        return value < m_targetVal;
    case LessThanOrEqual:
        return value <= m_targetVal;
    case GreaterThan:
        return value > m_targetVal;
    case GreaterThanOrEqual:
        return value >= m_targetVal;
    case EqualTo:
        return value == m_targetVal;
    case NotEqual:
        return value != m_targetVal;
    }
    // Reached only for a type outside the six, which the constructor stores when given one.
    return false;
}

QString FlagDataRule::flagMessage() const
{
    // Example: Recovery, LessThan, 0.7 reads "Recovery is less than 0.7"; the limit uses up to six
    // significant digits, so 0.123456789 prints as 0.123457.
    return m_columnLabel + QLatin1String(" is ") + m_comparisonName + QLatin1Char(' ')
        + QString::number(m_targetVal, 'g', 6);
}

bool FlagDataRule::operator==(const FlagDataRule &other) const
{
    // Name and literal are left out of the comparison; limits match within qFuzzyCompare's
    // relative tolerance.
    return m_columnLabel == other.m_columnLabel && m_comparisonType == other.m_comparisonType
        && qFuzzyCompare(m_targetVal, other.m_targetVal) && m_isActive == other.m_isActive
        && m_valid == other.m_valid;
}

QDataStream &operator<<(QDataStream &stream, const FlagDataRule &rule)
{
    stream.setVersion(STREAM_VERSION);
    // Writes four fields in this order; operator>> reads them back in the same order.
    stream << rule.columnLabel() << qint32(rule.comparisonType()) << rule.targetVal() << rule.isActive();
    return stream;
}

QDataStream &operator>>(QDataStream &stream, FlagDataRule &rule)
{
    stream.setVersion(STREAM_VERSION);
    QString label;
    qint32 type = 0;
    double limit = 0.0;
    bool active = false;
    stream >> label >> type >> limit >> active;
    // The settings file is the user's to edit: a record cut short, or a
    // comparison outside the six, is damage and no rule.
    if (stream.status() != QDataStream::Ok || !isKnownType(type)) {
        // A failed read keeps its own status, such as reading past the end; only an unknown type
        // on a sound stream is marked corrupt, so the caller sees an error in either case.
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        rule = FlagDataRule::unreadable();
        return stream;
    }
    // Rebuilt through the constructor so the name and symbol are derived from the type that was
    // read.
    rule = FlagDataRule(label, static_cast<FlagDataRule::CompareType>(type), limit, active);
    return stream;
}
