#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace TestSupport {

// An .xlsx workbook as independent readers see it: the sheets and cells as
// Python's openpyxl reads them (read_xlsx.py beside this file), and the
// package's parts as Python's zipfile reads them. Tests of our writers check
// against these, never against our own reader.
class XlsxReadBack
{
public:
    // Reads the workbook at path; false, with the reader's message, when
    // openpyxl cannot read it.
    bool load(const QString &path, QString *error = nullptr);

    QStringList sheetNames() const;
    // The non-empty cells of the named sheet, each an object with "row" and
    // "col" (from 0), "value", "type" (openpyxl's: "n", "s", "b", "f"),
    // "format", "bold", and "shown" and "shownType": the value stored for
    // a formula cell ("#NUM!" for the error cell), else the value again.
    QJsonArray cells(const QString &sheet) const;
    // One cell of the named sheet; an empty object when the cell is empty.
    QJsonObject cell(const QString &sheet, int row, int col) const;
    // The cell's value as text ("" for an empty cell).
    QString text(const QString &sheet, int row, int col) const;
    // The texts of column col of the named sheet, keyed by row.
    QMap<int, QString> column(const QString &sheet, int col) const;

private:
    QJsonArray m_sheets;
};

// One part of a zip package (an .xlsx), as Python's zipfile reads it; empty
// when the package or the part cannot be read.
QByteArray zipPart(const QString &path, const QString &part);

// The names of every part of a zip package, as Python's zipfile lists them.
QStringList zipNames(const QString &path);

// The XML parts of a zip package that Python's expat parser (strict XML 1.0)
// refuses, each "part: reason"; empty when every part is well-formed, one
// line with the reason when the package cannot be read.
QStringList malformedXmlParts(const QString &path);

} // namespace TestSupport
