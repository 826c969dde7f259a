#pragma once

#include <QLocale>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// Helpers shared by the number delegates.
namespace NumberEditing {

// A line edit for numbers of 0 or more with the given decimals, and at most
// top when one is given; its validator reads the editor's locale.
QLineEdit *createNumberEditor(QWidget *parent, int decimals, std::optional<double> top = std::nullopt);
// The editor's locale without group separators: what a number editor shows
// and parses.
QLocale editorLocale(const QWidget *editor);
// The text as a double in the editor's locale; 0 when it does not parse.
double parseEditorText(const QLineEdit *editor);
// Text from outside the editor (a paste) read as the editor reads it: in the
// locale, else in C; empty text is a cleared editor, 0. Nothing when the
// text holds no number of 0 or more ("abc", "N/A", "1,5" in C, "nan", "-3"),
// so that the caller can leave the old value instead of writing 0.
std::optional<double> readNumber(const QString &text, const QLocale &locale);
// Removes trailing zeros and then a trailing decimal point of a fixed-point
// text in the locale's form ("12.500" -> "12.5", "12.000" -> "12").
QString trimFixedPoint(QString text, const QLocale &locale);

} // namespace NumberEditing
