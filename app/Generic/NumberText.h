#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The number editors' reading and writing of text, without an editor: the
// widget-free half of NumberEditing, which models use as well.
namespace NumberEditing {

// Text from outside the editor (a paste) read as the editor reads it: in the
// locale, else in C; empty text is a cleared editor, 0. Nothing when the
// text holds no number of 0 or more ("abc", "N/A", "1,5" in C, "nan", "-3"),
// so that the caller can leave the old value instead of writing 0.
std::optional<double> readNumber(const QString &text, const QLocale &locale);
// Removes trailing zeros and then a trailing decimal point of a fixed-point
// text in the locale's form ("12.500" -> "12.5", "12.000" -> "12").
QString trimFixedPoint(QString text, const QLocale &locale);

} // namespace NumberEditing
