#pragma once

#include <QString>

#include <functional>

class ResultsFactory;

// The one table of the files the program opens: which importer reads a
// file, by its suffix. A spreadsheet may be a generic input template or a
// Luminex workbook, which only the user knows: the caller asks (the window
// through the dialog seam) when the table needs the answer.
namespace ImporterTable {

enum class Spreadsheet { GenericInput, Luminex, Cancelled };
using SpreadsheetQuestion = std::function<Spreadsheet()>;

// A new importer the caller owns for suffix (lower case, no dot), or null:
// with *cancelled set when the user cancelled the spreadsheet question,
// else because no importer reads the suffix.
ResultsFactory *create(const QString &suffix, const SpreadsheetQuestion &askSpreadsheet, bool *cancelled);

} // namespace ImporterTable
