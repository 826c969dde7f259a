/*
 * Builds the fixed document described in KnownCurveTest.h: two analytes, then a 96-well plate with
 * three standard series, a control pair and an unknown pair, one excluded well, and finally two
 * experiments that refer to the standards and sample groups by name. Every response is computed
 * from a Logistic in CURVES at a known concentration, so results can be checked against numbers
 * worked out in advance. The undo stack is cleared last, once the whole set-up is done.
 */
#include "KnownCurveTest.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "FakeSecurityPolicy.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QUndoStack>

namespace TestSupport {

const Logistic KnownCurveTest::CURVES[2] = {{40.0, 1.1, 90.0, 21000.0}, {120.0, 0.9, 160.0, 32000.0}};
const QString KnownCurveTest::EXCLUDED_REASON = QStringLiteral("Bubble <5 µm> & clot");
const QList<QPair<QString, double>> KnownCurveTest::STANDARDS = {
    {QStringLiteral("Std 1"), 1.0}, {QStringLiteral("Std 10"), 2.0}, {QStringLiteral("Std (1)+"), 4.0}};

double KnownCurveTest::level(int index)
{
    // Level i is TOP divided by STEP to the power i: level(0) is 1000, level(3) is 1000/27 ≈ 37.04
    // and level(5) is 1000/243 ≈ 4.115.
    return TOP / std::pow(STEP, index);
}

KnownCurveTest KnownCurveTest::make(const TestEnvironment &environment)
{
    KnownCurveTest k;
    // The policy is made first and passed to makeTest; k keeps its own reference so tests can
    // script and inspect it.
    k.policy = QSharedPointer<FakeSecurityPolicy>::create();
    k.test = environment.makeTest(false, k.policy);
    CTest &test = *k.test;
    // As an import leaves it: the data source's display rules loaded.
    test.setDataSourceName(QStringLiteral("Generic"));
    CAnalytes *analytes = test.analyteList();
    for (const QString &name : {QStringLiteral("IL-6 & co"), QStringLiteral("IL-10")}) {
        const int id = analytes->add(name);
        // Marker numbers follow position because k.analytes grows by one per pass: the first
        // analyte gets 41, the second 42.
        analytes->setMarkerNumber(id, 41 + k.analytes.size());
        k.analytes << id;
    }
    analytes->setUnits(k.analytes.first(), QStringLiteral("pg/mL"));
    analytes->setUnits(k.analytes.last(), QStringLiteral("ng/mL"));

    CPlates *plates = test.plateList();
    k.plate = plates->add(QStringLiteral("Plate 1"));
    // The plate is resized before any wells are grouped or filled.
    plates->changePlateSize(k.plate, CPlateData::Plate96);

    QList<CWellLocation> read;
    for (int s = 0; s < STANDARDS.size(); ++s) {
        // Each standard takes two rows for its vertical duplicates: s = 0 starts at row 0, s = 1
        // at row 2, s = 2 at row 4.
        const int firstRow = 2 * s;
        const double factor = STANDARDS.at(s).second;
        QList<CWellLocation> members;
        // Positions come from the first curve's series; the per-analyte loop below relies on every
        // series of the same levels and replicates laying out the same wells.
        for (const CWellLocation &at : Standards::series(CURVES[0], TOP, STEP, LEVELS, 2).locations)
            members << CWellLocation(at.row() + firstRow, at.col());
        plates->groupWells(k.plate, members, CGroupData::StandardCurve,
                           CReplicateData(2, CReplicateData::Vertical, TOP, CReplicateData::Descending, STEP, true),
                           STANDARDS.at(s).first);
        for (int a = 0; a < k.analytes.size(); ++a) {
            // A potent standard reads at factor times its concentration:
            // the same curve moved along the concentration axis.
            const Logistic &curve = CURVES[a];
            // Dividing c by the factor moves the curve: the first curve's c of 90 becomes 45 for
            // "Std 10" and 22.5 for "Std (1)+".
            const Logistic moved{curve.a, curve.b, curve.c / factor, curve.d, curve.e};
            const Standards series = Standards::series(moved, TOP, STEP, LEVELS, 2);
            for (int i = 0; i < series.locations.size(); ++i) {
                const CWellLocation well(series.locations.at(i).row() + firstRow, series.locations.at(i).col());
                // The expected concentration stays the nominal level while the response comes from
                // the moved curve, which is what makes the standards differ in potency.
                plates->setExpectedConcentration(k.plate, well, series.concentrations.at(i), k.analytes.at(a));
                plates->setResponse(k.plate, well, series.responses.at(i), k.analytes.at(a));
            }
        }
        read << members;
    }

    // Groups a pair of wells as vertical duplicates, gives unknowns the dilution and other types
    // the expected concentration, and writes each analyte's noise-free response at the given
    // concentration.
    const auto fill = [&](const QStringList &names, CGroupData::GroupType type, const QString &group,
                          double concentration) {
        const QList<CWellLocation> wells = TestSupport::wells(names);
        plates->groupWells(k.plate, wells, type, CReplicateData(2, CReplicateData::Vertical), group);
        for (const CWellLocation &well : wells) {
            for (int a = 0; a < k.analytes.size(); ++a) {
                const int id = k.analytes.at(a);
                if (type == CGroupData::Unknown)
                    plates->setDilutionFactor(k.plate, well, DILUTION, id);
                else
                    plates->setExpectedConcentration(k.plate, well, concentration, id);
                // Both types read at the concentration passed in, so the unknown responds as 20 in
                // the well; DILUTION is only recorded on it.
                plates->setResponse(k.plate, well, CURVES[a](concentration), id);
            }
        }
        read << wells;
    };
    fill({"G1", "H1"}, CGroupData::Control, QStringLiteral("Ctl"), CONTROL);
    fill({"G2", "H2"}, CGroupData::Unknown, QStringLiteral("Unk"), UNKNOWN_IN_WELL);
    // Only wells collected in read are marked as run with results; every grouped well was added to
    // read, and the rest of the plate keeps its initial status.
    for (const CWellLocation &well : read)
        plates->setRunStatus(k.plate, well, CWellData::RunWithResults);

    const CWellLocation excluded(QStringLiteral("B3"));
    // The outlier is set for the first analyte only; the same well stays usable for the second.
    plates->setOutlier(k.plate, excluded, true, k.analytes.first());
    plates->setOutlierReason(k.plate, excluded, EXCLUDED_REASON, k.analytes.first());

    CExperiments *experiments = test.experimentList();
    CCurveFitMap fit = analytes->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    // Colours are picked by standard index s, one for each of the three standards.
    const QList<QColor> colors = {QColor(Qt::red), QColor(Qt::darkGreen), QColor(Qt::blue)};
    k.quantitative = experiments->add(QStringLiteral("Quant"));
    k.potency = experiments->add(QStringLiteral("RP"));
    // The type is set before any curve is added to this experiment.
    experiments->setExperimentType(k.potency, CExperimentData::RelativePotency);
    for (int experiment : {k.quantitative, k.potency}) {
        for (int s = 0; s < STANDARDS.size(); ++s)
            experiments->addStandardCurve(experiment, STANDARDS.at(s).first, fit, colors.at(s), true);
    }
    // Curve index 0 is the first curve added, "Std 1"; the sample groups go on the quantitative
    // experiment only.
    experiments->addSampleGroupToCurve(k.quantitative, 0, QStringLiteral("Ctl"), QColor(Qt::magenta));
    experiments->addSampleGroupToCurve(k.quantitative, 0, QStringLiteral("Unk"), QColor(Qt::cyan));
    // Drops whatever the set-up pushed, so undo in a test cannot take the document back below this
    // state.
    test.undoStack()->clear();
    return k;
}

} // namespace TestSupport
