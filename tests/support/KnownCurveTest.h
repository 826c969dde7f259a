#pragma once

#include "TestDocuments.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;

namespace TestSupport {

class FakeSecurityPolicy;
class TestEnvironment;

// A small test whose every number is known in advance: one 96-well plate
// "Plate 1" and the analytes "IL-6 & co" (units "pg/mL") and "IL-10", each
// read noise free on a 4PL of its own (CURVES, by analyte position):
//   "Std 1"    standard, A1-B7: 1000 down in 3-fold steps, six levels and a
//              blank (A7, B7) in duplicate, replicate groups 1 to 7
//   "Std 10"   standard, C1-D7: the same levels read as twice the
//              concentration (potency 2 against "Std 1")
//   "Std (1)+" standard, E1-F7: read as four times (potency 4)
//   "Ctl"      control G1, H1 at CONTROL
//   "Unk"      unknown G2, H2 at UNKNOWN_IN_WELL in the well, dilution
//              DILUTION
// Names that share a prefix or hold pattern characters on purpose. B3
// ("Std 1", 37.04) is excluded for "IL-6 & co" with the reason EXCLUDED_REASON.
// Experiments: "Quant" (quantitative) with the three standards as curves
// (each its own first sample group) and "Ctl", "Unk" on "Std 1" only; "RP"
// (relative potency) with the same three curves, "Std 1" the control (its
// potencies come from the library's parallel-line test on the middle
// levels of these sigmoids, not simply the factors above).
// Every analyte 4PL; every well read; the undo stack starts empty.
struct KnownCurveTest
{
    static const Logistic CURVES[2];
    static constexpr double TOP = 1000.0;
    static constexpr double STEP = 3.0;
    static constexpr int LEVELS = 6;
    static constexpr double CONTROL = 50.0;
    static constexpr double UNKNOWN_IN_WELL = 20.0;
    static constexpr double DILUTION = 10.0;
    static const QString EXCLUDED_REASON;
    // Standard names with the concentration factor each is read at.
    static const QList<QPair<QString, double>> STANDARDS;

    QSharedPointer<CTest> test;
    QSharedPointer<FakeSecurityPolicy> policy;
    int plate = -1;
    int quantitative = -1;
    int potency = -1;
    QList<int> analytes;

    static KnownCurveTest make(const TestEnvironment &environment);
    // The expected concentration of a standard level (0-based), highest first.
    static double level(int index);
};

} // namespace TestSupport
