#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// The public instrument export tests/data/xponent/allotropy_example01.csv
// (one plate of 96 wells, 21 analytes) as an export with a standard curve,
// made at run time so that no big variant is committed. Its wells A1..H1
// and A3..D3, with their duplicates in columns 2 and 4, hold a two-fold
// dilution series and its blank (see tests/data/similarity/gen_similarity.py):
// their samples are renamed Standard1 .. Standard12, which the import groups
// as a standard, and a "Standard Expected Concentration" section gives the
// levels 1000, 500, ... 1000/1024 and 0 for every analyte. Other rows are
// left byte for byte, so the footer's checksum no longer fits.
//
// With a topLevel text, Standard1's expected concentration cell holds that
// text instead of 1000: for the first analyte only, or with everyAnalyte
// for every analyte. Empty when the fixture cannot be read.
QByteArray exportWithStandards(const QString &topLevel = QString(), bool everyAnalyte = false);

// The analytes of that export, in its order.
QStringList exportAnalytes();

} // namespace TestSupport
