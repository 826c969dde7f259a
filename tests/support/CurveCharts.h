#pragma once

#include "TestDocuments.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

class CTest;

namespace TestSupport {

class TestEnvironment;

// Groups the wells of Standards::series(curve, top, dilution, levels,
// replicates, true, blankSpread) moved down by firstRow rows as the
// Standard Curve group name (replicates down the rows, levels across the
// columns from the highest, then one blank column) and gives each analyte
// of curves the responses of its own curve; with blankSpread 0 every
// response lies on the curve. The group's name.
QString addLogisticStandards(CTest &test, int plate, int firstRow, const QString &name,
                             const QMap<int, Logistic> &curves, double top, double dilution, int levels,
                             int replicates, double blankSpread = 0.0);

// What the standard-curve chart is tested on: one 96-well plate "P" of two
// analytes, "A4" (units "pg/mL") on the 4PL CURVE_4PL and "A5" (units
// "U/mL") on the 5PL CURVE_5PL; the noise-free standard "Std" (rows A-B, 1000 down in 3-fold
// steps over 8 levels, then a blank in column 9), the control "Ctl" (C1, C2) and the
// unknown "Unk" (D1-D3) read at CONTROL_LEVELS and UNKNOWN_LEVELS on the
// analyte's curve, D2 diluted 4-fold and D1 with the sample id "S-1".
// The experiment "E" has the one curve Std [Std, Ctl, Unk] fitted 4PL for
// A4 and 5PL for A5. The undo stack starts empty.
struct CurveChartScene
{
    static const Logistic CURVE_4PL;
    static const Logistic CURVE_5PL;
    static const QList<double> CONTROL_LEVELS;
    static const QList<double> UNKNOWN_LEVELS;

    QSharedPointer<CTest> test;
    int plate = -1;
    int analyte4PL = -1;
    int analyte5PL = -1;
    int experiment = -1;

    static CurveChartScene make(const TestEnvironment &environment);
    const Logistic &curveOf(int analyte) const;
};

} // namespace TestSupport
