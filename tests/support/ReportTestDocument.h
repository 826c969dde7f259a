#pragma once

#include "TestDocuments.h"

#include <QColor>
#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;

namespace TestSupport {

class FakeSecurityPolicy;
class TestEnvironment;

// A small experiment for the report writers, noise free: a 96-well plate
// "Plate 1" read for the analytes "IL-6 & co" (units "pg/mL") and "IL-10" ("ng/mL"),
// each on a 4PL of its own:
//   "Std 1" standard A1-B6: 1000 down in 3-fold steps, six levels in duplicate
//   "Ctl"   control C1, D1 at 50
//   "Unk"   unknown E1, F1 at 20 in the well, dilution 10; F1 is excluded
//           for "IL-6 & co" only, with the reason OUTLIER_REASON
// Experiment "Exp" (quantitative): curve "Std 1" (red, 4PL for every
// analyte) with the sample groups "Std 1", "Ctl" and "Unk". Experiment "Bare"
// (quantitative) has no curve; "Standards Only" has "Std 1" with its
// standard as its only sample group. With secondPlate an empty 96-well "Plate 2" follows.
struct ReportTestDocument
{
    static const Logistic CURVE_IL6;
    static const Logistic CURVE_IL10;
    static constexpr double CONTROL = 50.0;
    static constexpr double UNKNOWN_IN_WELL = 20.0;
    static constexpr double DILUTION = 10.0;
    static const QColor CURVE_COLOR;
    static const QString OUTLIER_REASON;

    QSharedPointer<CTest> test;
    QSharedPointer<FakeSecurityPolicy> policy;
    int plate = -1;
    int experiment = -1;
    int bareExperiment = -1;
    int standardsOnlyExperiment = -1;
    QList<int> analytes;

    static ReportTestDocument make(const TestEnvironment &environment, bool secondPlate = false);
};

} // namespace TestSupport
