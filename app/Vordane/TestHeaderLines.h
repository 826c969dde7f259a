#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The instrument's data-file header lines ("Key: value"): which key a line
// carries, its value, and the forms the test information views need. The
// parts of CTestXmlReader::populateTestHeader and getHeaderAsHtml that do not
// touch a test.
namespace TestHeaderLines {

// In the order keys are tried: a line belongs to the first key it begins with.
enum Key {
    SerialNumber,
    Description,
    OriginalTemplateFilename,
    ExecutedBy,
    ExecutedOn,
    AssistResults,
    InstrumentVersion,
    AnalysisVersion,
    DataFilePath,
    KeyCount
};

// The key as it begins a line ("SerialNumber").
QString lineKey(Key key);
// The key of the header item the line becomes ("Instrument Serial Number").
QString itemKey(Key key);
// The first key the line begins with (case-sensitive prefix), or -1.
int keyOf(const QString &line);
// The trimmed text after the first ":", or the whole trimmed line without one.
QString valueOf(const QString &line);

// An ISO 8601 execution time. A UTC time becomes the same instant at the
// local offset in force then, held as a fixed offset so it keeps its
// wall-clock reading wherever the test is opened later; other forms stay as
// parsed, text that is no date-time gives an invalid one.
QDateTime executionTime(const QString &value);
// A UTC date-time as the same instant at the local offset of that moment;
// any other date-time unchanged.
QDateTime utcToLocalOffset(const QDateTime &dateTime);

// The cells of the "DEZEVE Results" table, row by row, each row ended by a
// "\n" value: the heading "Test", "Time", "Result", then one row per block of
// the assist results text. Missing lines or fields give empty cells.
QList<QString> assistResultsCells(const QString &assistResults);

// A small HTML page of the header's main fields and its assist results, for
// the test information views. Every value from the header is escaped.
QString toHtml(const QList<QString> &lines);

} // namespace TestHeaderLines
