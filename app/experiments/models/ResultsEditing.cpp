/*
 * Turns an edited cell value into a checked number: numeric variants are taken as they are, text
 * is read through the locale-aware reader, and the sign and upper-bound limits are applied in
 * turn.
 */
#include "ResultsEditing.h"

#include "FormatRule.h"
#include "NumberText.h"

#include <QLocale>

#include <cmath>

namespace ResultsEditing {

std::optional<double> editedNumber(const QVariant &value, bool positive, const FormatRule &rule)
{
    std::optional<double> number;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>() ||
        type == QMetaType::fromType<int>() || type == QMetaType::fromType<qlonglong>()) {
        number = value.toDouble();
    } else {
        const QString text = value.toString().trimmed();
        // An emptied cell holds no number: it is no request to write 0.
        if (text.isEmpty())
            return std::nullopt;
        number = NumberEditing::readNumber(text, QLocale());
    }
    if (!number || !std::isfinite(*number) || *number < 0.0)
        return std::nullopt;
    if (positive && *number <= 0.0)
        return std::nullopt;
    // A negative largest value means the rule sets no limit; with a limit of 100, 100 passes and
    // 100.5 is refused.
    if (rule.maxValue() >= 0.0 && *number > rule.maxValue())
        return std::nullopt;
    return number;
}

} // namespace ResultsEditing
