#pragma once

#include "TestDocuments.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class CTest;

namespace TestSupport {

class TestEnvironment;

// A small measured test for the report writers, of the "Generic" data
// source (its display rules and response label): one 96-well plate "P", the
// analytes of `analytes` (ids 1, 2 ...), each read noise free on a 4PL of its
// own, every listed well read and carrying the raw signals "Noise" and "SNR":
//   "Std"  standard A1-B7: 1000 down in 3-fold steps, six levels and a blank
//   "Std2" standard C1-D7: the same on curves twice as high
//   "Ctl"  control E1, F1 at 50 (only when withControl)
//   "Unk"  unknowns G1-G4 (or one per sample ID, up to G12), dilution 10,
//          one well each, G<n> holding 20 n in the well, with the sample IDs
//          of sampleIds in order (empty for fewer)
// Well B1 is excluded for the first analyte only ("Too high"), well B2 for
// every analyte ("Bubble").
// Experiment "Quant" (quantitative): "Std" reads [Ctl, Unk]. Experiment
// "Potency" (relative potency): "Std" and "Std2". The undo stack is cleared.
struct SmallAssay
{
    static const Logistic CURVE_1;
    static const Logistic CURVE_2;
    static constexpr double CONTROL = 50.0;
    static constexpr double UNKNOWN_IN_WELL = 20.0;
    static constexpr double DILUTION = 10.0;

    QSharedPointer<CTest> test;
    int plate = -1;
    QList<int> analytes;
    int quantitative = -1;
    int potency = -1;

    static SmallAssay build(const TestEnvironment &environment,
                            const QStringList &analytes = {QStringLiteral("IL-6"), QStringLiteral("TNF")},
                            bool withControl = true, const QStringList &sampleIds = {});
    // The curve the analyte at a position reads on.
    static Logistic curveOf(int analytePosition);
    // The raw signals of a well for the analyte at a position.
    static double noiseOf(const CWellLocation &well, int analytePosition);
    static double snrOf(const CWellLocation &well, int analytePosition);
};

} // namespace TestSupport
