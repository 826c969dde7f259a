/*
 * Stores a column's display and edit settings and turns a value into its display text or Excel
 * number format. Both public text calls go through toString. It tries a number reading for
 * Decimal, Percentage and DateTime columns, then falls back to an enumeration lookup or the
 * value's own text.
 */
#include "FormatRule.h"

#include <QDateTime>

#include <cmath>
#include <limits>

const QString FormatRule::MISSING_VALUE = QStringLiteral("-");

FormatRule::FormatRule()
    : m_numberType(Decimal)
    , m_displayFormat('f')
    , m_displayPrecision(2)
    , m_editFormat('f')
    , m_editPrecision(2)
    , m_isUnitized(false)
    , m_maxValue(-1.0)
    , m_maxLength(-1)
{
}

FormatRule::DataType FormatRule::numberType() const
{
    return m_numberType;
}

void FormatRule::setNumberType(DataType numberType)
{
    m_numberType = numberType;
}

char FormatRule::displayFormat() const
{
    return m_displayFormat;
}

void FormatRule::setDisplayFormat(char displayFormat)
{
    m_displayFormat = displayFormat;
}

int FormatRule::displayPrecision() const
{
    return m_displayPrecision;
}

void FormatRule::setDisplayPrecision(int displayPrecision)
{
    m_displayPrecision = displayPrecision;
}

char FormatRule::editFormat() const
{
    return m_editFormat;
}

void FormatRule::setEditFormat(char editFormat)
{
    m_editFormat = editFormat;
}

int FormatRule::editPrecision() const
{
    return m_editPrecision;
}

void FormatRule::setEditPrecision(int editPrecision)
{
    m_editPrecision = editPrecision;
}

bool FormatRule::isUnitized() const
{
    return m_isUnitized;
}

void FormatRule::setIsUnitized(bool isUnitized)
{
    m_isUnitized = isUnitized;
}

double FormatRule::maxValue() const
{
    return m_maxValue;
}

void FormatRule::setMaxValue(double maxValue)
{
    m_maxValue = maxValue;
}

int FormatRule::maxLength() const
{
    return m_maxLength;
}

void FormatRule::setMaxLength(int maxLength)
{
    m_maxLength = maxLength;
}

QList<QString> FormatRule::enumValues() const
{
    return m_enumValues;
}

void FormatRule::setEnumValues(const QList<QString> &enumValues)
{
    m_enumValues = enumValues;
}

QString FormatRule::formatAsString(const QVariant &value) const
{
    return toString(value, false);
}

QString FormatRule::toExcelFormatString(const QVariant &value) const
{
    return toString(value, true);
}

namespace {

// "0.000" for three decimals, "0" for none.
QString excelDecimals(int precision)
{
    // Zero or negative precision gives a whole-number format.
    if (precision <= 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(precision, QLatin1Char('0'));
}

// Whole seconds toward zero; false when the number is no time at all (a NaN
// or an infinity would make the conversion undefined).
bool toWholeSeconds(double seconds, qint64 *result)
{
    // Just under 2^63 (about 9.22e18), so the truncated value always fits in qint64.
    constexpr double LIMIT = 9.2e18; // inside the range of qint64
    if (!std::isfinite(seconds) || std::fabs(seconds) >= LIMIT)
        return false;
    *result = qint64(std::trunc(seconds));
    return true;
}

} // namespace

QString FormatRule::toString(const QVariant &value, bool excelForm) const
{
    // A value that does not read as a number, such as MISSING_VALUE's text, skips this block and
    // comes out below as its own text.
    if (m_numberType == Decimal || m_numberType == Percentage || m_numberType == DateTime) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok) {
            switch (m_numberType) {
            case Decimal:
                // The Excel format depends only on the precision, not on the value: precision 2
                // gives "0.00".
                if (excelForm)
                    return excelDecimals(m_displayPrecision);
                if (std::isnan(number))
                    return QStringLiteral("NaN");
                return QString::number(number, m_displayFormat, m_displayPrecision);
            case Percentage:
                if (excelForm)
                    return excelDecimals(m_displayPrecision) + QLatin1Char('%');
                // The value is scaled to percent before formatting: 0.125 with 'f' and 2 gives
                // "12.50%".
                return QString::number(number * 100.0, m_displayFormat, m_displayPrecision)
                    + QLatin1Char('%');
            default: {
                qint64 seconds = 0;
                // Truncates toward zero, so 59.9 becomes 59; an infinite or NaN time drops through
                // to the value's own text.
                if (toWholeSeconds(number, &seconds))
                    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(Qt::ISODate);
                break;
            }
            }
        }
    }

    // Plain and Enumeration columns, values that are not numbers and times that cannot convert
    // have no Excel format.
    if (excelForm)
        return QString();
    if (m_numberType == Enumeration) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // Reads the value as a zero-based index into enumValues: 1 with {"Low", "High"} shows
        // "High"; a negative or too large index shows the number itself.
        if (ok && index >= 0 && index < m_enumValues.size())
            return m_enumValues.at(index);
    }
    return value.toString();
}
