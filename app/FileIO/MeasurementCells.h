#pragma once

#include <QString>
#include <QStringList>

namespace xl {
class Sheet;
}

// The one rule of every importer for a cell that holds a measurement: a
// number, or text that reads wholly as a finite number, is that number;
// anything else (a marker such as "***", "OOR <" or "N/A", an empty cell, an
// error or a boolean) is absent (MeasuredValue::absent()). The importers
// report each absent cell with notANumber.
namespace MeasurementCells {

// *isNumber tells whether the text held a number.
double fromText(const QString &text, bool *isNumber);
// *shown gets what the cell shows, for the report of an absent value.
double fromSheet(const xl::Sheet &sheet, int row, int col, bool *isNumber, QString *shown);

// One warning line: where the cell is (section or sheet, row or well), the
// analyte when the place does not name it, and the cell's text, both cut to
// what a warning quotes (OutsideText::quoted).
QString notANumber(const QString &where, const QString &analyte, const QString &text);

// "C5" for row 4, column 2 (both from 0).
QString cellName(int row, int col);

} // namespace MeasurementCells

// The lines an importer gathers while it reads. A hostile file could hold
// millions of bad cells: past MAX_LINES only a count is kept, and lines()
// ends with one line that says how many were left out.
class ImportWarnings
{
public:
    static constexpr int MAX_LINES = 10000;

    void add(const QString &line);
    void clear();
    QStringList lines() const;

private:
    QStringList m_lines;
    qint64 m_leftOut = 0;
};
