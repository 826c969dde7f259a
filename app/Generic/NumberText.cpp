/*
 * Reads pasted number text and tidies fixed-point text for the number editors, without any widget.
 */
#include "NumberText.h"

#include <QRegularExpression>

#include <cmath>

namespace NumberEditing {

std::optional<double> readNumber(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    // Empty or whitespace-only text is a cleared editor: 0, not a failure.
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    // Text the locale rejects gets a second reading in C.
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // Infinities, NaN and negative values are refused like unparsable text.
    if (!ok || !std::isfinite(value) || value < 0.0)
        return std::nullopt;
    return value;
}

QString trimFixedPoint(QString text, const QLocale &locale)
{
    // Zeros go first, so "12.000" becomes "12." and then loses its point.
    static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
    text.remove(trailingZeros);
    // The point is escaped: in most locales it is a pattern character.
    text.remove(QRegularExpression(QRegularExpression::escape(locale.decimalPoint()) + QLatin1Char('$')));
    return text;
}

} // namespace NumberEditing
