/*
 * Maps a file suffix to a newly allocated importer, asking the caller's question only for
 * spreadsheets.
 */
#include "ImporterTable.h"

#include "BinaryResultsFactory.h"
#include "CTest.h"
#include "GenericInputFactory.h"
#include "LuminexFactory.h"
#include "VordaneFactory.h"

namespace ImporterTable {

ResultsFactory *create(const QString &suffix, const SpreadsheetQuestion &askSpreadsheet, bool *cancelled)
{
    *cancelled = false;
    if (suffix == QLatin1String("dxt") || suffix == QLatin1String("dxr") || suffix == QLatin1String("dxd"))
        return new VordaneFactory;
    if (suffix == QLatin1String("csv"))
        return new LuminexFactory;
    if (suffix == CTest::RESULTS_FILE_EXTENSION || suffix == CTest::TEMPLATE_FILE_EXTENSION)
        return new BinaryResultsFactory;
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls")) {
        // Without a question to ask, the choice counts as cancelled, so *cancelled is set rather
        // than an importer chosen.
        switch (askSpreadsheet ? askSpreadsheet() : Spreadsheet::Cancelled) {
        case Spreadsheet::GenericInput:
            return new GenericInputFactory;
        case Spreadsheet::Luminex:
            return new LuminexFactory;
        case Spreadsheet::Cancelled:
            *cancelled = true;
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace ImporterTable
