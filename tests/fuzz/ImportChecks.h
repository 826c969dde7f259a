#pragma once

// Checks the import harnesses share on a test an importer accepted.
#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"

#include <cmath>

namespace Fuzz {

// Every response and raw value of every well is a finite number or absent
// (NaN, a cell that held no number): no import makes up an infinity.
inline bool valuesAreNumbersOrAbsent(const CTest &test)
{
    const CPlates &plates = *test.plateList();
    const CAnalytes &analytes = *test.analyteList();
    for (int p = 0; p < plates.size(); ++p) {
        const CPlateData *plate = plates.at(p);
        for (const CWellLocation &location : plate->locations()) {
            const CWellData well = plate->wellAt(location);
            for (int a = 0; a < analytes.size(); ++a) {
                const int id = analytes.idAt(a);
                if (std::isinf(well.response(id)))
                    return false;
                const QMap<QString, double> raw = well.rawSignalValues(id);
                for (double value : raw) {
                    if (std::isinf(value))
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace Fuzz
