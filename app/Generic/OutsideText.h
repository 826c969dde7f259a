#pragma once

#include <QString>
#include <QStringList>

// Text that comes from outside the program (names and cells a file brings
// in, names the user types) on its way in and on its way to the screen.
// Names are made writable once, where they enter: every writer can then
// encode them. Qt renders chart titles, legend entries and axis titles as
// rich text, so what a chart shows is escaped, and cut so that no single
// text makes layout slow.
namespace OutsideText {

// Names longer than this are cut where they enter.
constexpr int MAX_NAME_LENGTH = 256;
// Keys and values of a file's header items longer than this are cut where
// they enter: the test information page shows each whole, at once.
constexpr int MAX_HEADER_LENGTH = 4096;
// What a chart shows of one name.
constexpr int CHART_LENGTH = 200;
// What a warning quotes of one cell.
constexpr int QUOTED_LENGTH = 80;

// At most length characters: a longer text keeps its first length - 1 and
// ends in "…". Never parts a surrogate pair.
QString cut(const QString &text, int length);

// The text as a chart shows it: cut to CHART_LENGTH and escaped, so that
// markup in a name reads as the characters it is.
QString forChart(const QString &text);

// A cell as a warning quotes it: cut to QUOTED_LENGTH.
QString quoted(const QString &text);

// The name as the program keeps it, a text every file format can hold (XML
// 1.0 the strictest): lone surrogates, U+FFFE and U+FFFF become U+FFFD,
// control characters other than tab are dropped, and a name longer than
// MAX_NAME_LENGTH is cut (without "…": the name is the data from then on).
QString writableName(const QString &name);

// A header item's key or value as the program keeps it: as writableName,
// but line breaks stay, and a text longer than MAX_HEADER_LENGTH is cut
// with "…".
QString writableText(const QString &text);

// The characters of text that writableName (or, with lineBreaksStay,
// writableText) drops or replaces, each once as "U+0001", in the order
// met; at most limit of them.
QStringList unwritableCharacters(QStringView text, bool lineBreaksStay, int limit = 8);

// The text as a tooltip shows it: Qt guesses a tooltip's format from its
// first line, so outside text goes as escaped rich text that keeps its line
// breaks and spaces and reads as the characters it is, whatever its lines.
QString forToolTip(const QString &text);

} // namespace OutsideText
