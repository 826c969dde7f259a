#pragma once

#include "CWellLocation.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <cmath>

class CAnalytes;
class CAuditMessage;
class CExperiments;
class CPlates;
class CTest;
class CWellData;

namespace TestSupport {

class TestEnvironment;

// The locations of well names such as "A1".
QList<CWellLocation> wells(const QStringList &names);

// The well of that name on the plate of that id.
CWellData wellOf(const CTest &test, int plateId, const QString &name);

// A four-parameter logistic, rising with the concentration.
double logistic(double x);

// Groups rows row and row + 1, columns 1 to 8, as a standard in duplicate
// (1000 down in 3-fold steps, the lowest level a blank) and gives every
// analyte the logistic's responses, times scale. The blank's two wells
// differ by 4 %, which gives it a standard deviation.
QString addStandard(CTest &test, int plate, int row, const QString &name, double scale = 1.0);

// A logistic curve in the library's form, y = A + (D - A) / (1 + (C / x)^B)^E.
struct Logistic
{
    double a; // bottom
    double b; // Hill slope
    double c; // mid-point
    double d; // top
    double e = 1.0;

    double operator()(double x) const { return a + (d - a) / std::pow(1 + std::pow(c / x, b), e); }
};

// Noise-free standards from the highest concentration down: `levels`
// concentrations in `dilution`-fold steps from `top`, `replicates` wells each,
// then as many blanks when `blank` is set: their responses are the curve's at
// 0.001 (where the fitter places a zero concentration) raised by
// `blankSpread` a well, which gives the blank a standard deviation.
struct Standards
{
    QList<double> responses;
    QList<double> concentrations;
    QList<unsigned char> counts;
    QList<CWellLocation> locations;

    static Standards series(const Logistic &curve, double top, double dilution, int levels, int replicates,
                            bool blank = true, double blankSpread = 0.04);
};

// A 384-well plate of 10 analytes with 3 standard groups in duplicate (rows
// A-B, C-D and E-F, columns 1 to 8, 1000 down in 3-fold steps), each curve a
// different 4PL, and every other well an unknown: what the results views of
// a full plate work on.
struct CurvePlate
{
    static constexpr int ANALYTES = 10;
    static constexpr int GROUPS = 3;
    static constexpr int LEVELS = 8;

    static QString groupName(int group);
    // The response of an analyte (by id) of a group's curve at x.
    static double response(int analyte, int group, double x);

    // Adds the analytes to analytes and the plate to plates (which must
    // know the analytes), groups and fills it. The plate's id; groupOfWell
    // receives, in the plate's well order, the curve each well is read on.
    static int build(CPlates &plates, CAnalytes &analytes, QList<int> *groupOfWell = nullptr);
    // On request, what the raw-data views list: every well read (run status
    // "run with results") and carrying, per analyte, the raw signals of
    // rawSignalNames(): "Count", "Defect Score" and "MFI" (the response);
    // the one well rawGapWell() lacks "Defect Score" (a failed scan).
    // Without the call the plate is as build() leaves it.
    static QStringList rawSignalNames();
    static CWellLocation rawGapWell();
    static void addRawSignals(CPlates &plates, const CAnalytes &analytes, int plate);
    // The same with `groups` standard groups: pairs of rows down the first
    // LEVELS columns, then down the next LEVELS columns (at most 24 on a
    // 384-well plate); the unknowns' responses come from curve
    // column % groups.
    static int build(CPlates &plates, CAnalytes &analytes, int groups, QList<int> *groupOfWell);

    // The experiments of the plate, on request: "Quantitative 1" to
    // "Quantitative 3", each with the three standards as curves (each
    // standard its curve's first sample group, every analyte "4PL") and the
    // unknowns "Samples" paired with curve k of experiment k; then
    // "Relative Potency" of that type with the three standards as curves.
    static constexpr int QUANTITATIVE_EXPERIMENTS = 3;
    static QString experimentName(int experiment);
    static QString potencyExperimentName();
    static void addExperiments(CExperiments &experiments, const CAnalytes &analytes);

    // A results test holding the plate (with its experiments when asked),
    // written and handed to the environment's policy as the file at url,
    // for a window to open. An empty text, or what went wrong.
    static QString serve(const TestEnvironment &environment, const QUrl &url, bool withExperiments = false);

    // Every well of the plate marked read with results, as the instrument
    // leaves a measured plate (the results views list only wells that ran).
    static void markRun(CPlates &plates, int plate);
    // serve() with experiments, every well marked read with results.
    static QString serveMeasured(const TestEnvironment &environment, const QUrl &url);
    // As serve(), the plate carrying its raw signals (addRawSignals).
    static QString serveWithRawSignals(const TestEnvironment &environment, const QUrl &url);
};

// An audit record of a fixed reviewer, host and time.
CAuditMessage auditMessage(const QString &entity, const QVariant &before, const QVariant &after,
                           bool signature = false);

// The test written as a results file (or template when results is false).
QByteArray writeTest(CTest *test, bool results, bool *ok = nullptr);

// Every record kind of a results file: two plates (96 and 384 with quadrant
// names), two analytes, groups of each type with replicate numbers, raw
// signal names that only some wells carry and two that differ in case,
// outliers with reasons, run statuses, header items of the three kinds,
// audit records (a signature, doubles, an invalid before-value), experiments
// of types 0 and 2 with coloured curves and sample groups, and one curve on a
// group no plate carries.
//
// What an importer delivers (the data file's header, the plates with their
// measured responses, raw signals and run statuses, the analytes with their
// marker numbers and original names) is set through the managers; every
// edit after that goes through the test's undo stack as the user's commands
// (53 of them), so the audit trail holds what those commands really record.
// A command the test refuses is named in refused.
//
// Replicate partners agree, every analyte has an original name, and each
// plate's groups are made in the order of their first wells (the file keeps
// a plate's groups in well order, and the reload makes them in that order),
// so the reloaded test equals this one field by field.
QSharedPointer<CTest> buildFullTest(const TestEnvironment &environment, QStringList *refused = nullptr);

} // namespace TestSupport
