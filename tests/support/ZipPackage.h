#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace TestSupport {

// A zip package in memory, each part deflated, for tests that build the
// workbook they read (hostile shapes too big to keep as files). Written by
// hand from the zip format; Python's zipfile reads what it writes.
QByteArray zipPackage(const QList<QPair<QString, QByteArray>> &parts);

// An .xlsx package of worksheets, each given as its name and the inner XML
// of its <sheetData>, with the shared-string table's inner XML (none when
// null) and any further parts (replacing a generated part of the same name).
QByteArray xlsxPackage(const QList<QPair<QString, QByteArray>> &sheets, const QByteArray &sharedStrings = QByteArray(),
                       const QList<QPair<QString, QByteArray>> &extraParts = {});

// The <sheetData> rows of a sheet of ordinary numbers, as spreadsheet
// programs write them (each row and cell with its reference): rows x columns
// cells from A1, the cell (row, column) holding numericCell(row, column).
QByteArray numericSheetData(int rows, int columns);
// Pseudo-random, with two decimals, below 100,000: what the text of the
// cell reads as.
double numericCell(int row, int column);

} // namespace TestSupport
