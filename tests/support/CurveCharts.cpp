/*
 * Builds test documents for the curve-chart tests. addLogisticStandards groups a series of
 * standard wells on a plate and writes each analyte's curve responses into them.
 * CurveChartScene::make uses it to assemble a whole CTest: two analytes, a 96-well plate with
 * standards, controls and unknowns, and one experiment fitted on the standard. make reads every
 * response from the scene's static curves and levels, so a test can recompute any expected
 * response as curveOf(analyte)(level). make ends by clearing the undo stack, so the setup leaves
 * nothing to undo.
 */
#include "CurveCharts.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "TestEnvironment.h"

#include <QUndoStack>

namespace TestSupport {

QString addLogisticStandards(CTest &test, int plate, int firstRow, const QString &name,
                             const QMap<int, Logistic> &curves, double top, double dilution, int levels,
                             int replicates, double blankSpread)
{
    CPlates *plates = test.plateList();
    QList<CWellLocation> members;
    // Only the locations of this series are read; the responses actually written come from each
    // analyte's own series below.
    const Standards layout = Standards::series(Logistic{1, 1, 1, 2}, top, dilution, levels, replicates);
    for (const CWellLocation &well : layout.locations)
        members << CWellLocation(well.row() + firstRow, well.col());
    const QString group = plates->groupWells(
        plate, members, CGroupData::StandardCurve,
        CReplicateData(replicates, CReplicateData::Vertical, top, CReplicateData::Descending, dilution, true), name);
    for (auto it = curves.cbegin(); it != curves.cend(); ++it) {
        // Each analyte gets its own series with the same top, dilution, levels and replicates. Its
        // locations are shifted like the group's before its responses are written under that
        // analyte id.
        const Standards s = Standards::series(it.value(), top, dilution, levels, replicates, true, blankSpread);
        for (qsizetype i = 0; i < s.locations.size(); ++i) {
            const CWellLocation well(s.locations.at(i).row() + firstRow, s.locations.at(i).col());
            plates->setResponse(plate, well, s.responses.at(i), it.key());
        }
    }
    return group;
}

const Logistic CurveChartScene::CURVE_4PL{40, 1.1, 150, 25000};
const Logistic CurveChartScene::CURVE_5PL{60, 0.9, 220, 31000, 1.6};
const QList<double> CurveChartScene::CONTROL_LEVELS{20, 300};
const QList<double> CurveChartScene::UNKNOWN_LEVELS{8, 45, 600};

const Logistic &CurveChartScene::curveOf(int analyte) const
{
    // Any id other than analyte5PL, including -1, maps to CURVE_4PL.
    return analyte == analyte5PL ? CURVE_5PL : CURVE_4PL;
}

CurveChartScene CurveChartScene::make(const TestEnvironment &environment)
{
    CurveChartScene scene;
    scene.test = environment.makeTest();
    CTest &test = *scene.test;
    CAnalytes *analytes = test.analyteList();
    scene.analyte4PL = analytes->add(QStringLiteral("A4"));
    scene.analyte5PL = analytes->add(QStringLiteral("A5"));
    analytes->setUnits(scene.analyte4PL, QStringLiteral("pg/mL"));
    analytes->setUnits(scene.analyte5PL, QStringLiteral("U/mL"));

    CPlates *plates = test.plateList();
    scene.plate = plates->add(QStringLiteral("P"));
    plates->changePlateSize(scene.plate, CPlateData::Plate96);
    // The standard starts at row 0 with top 1000, dilution 3, 8 levels and 2 replicates.
    // blankSpread stays at 0, so these standards carry no noise.
    addLogisticStandards(test, scene.plate, 0, QStringLiteral("Std"),
                         {{scene.analyte4PL, CURVE_4PL}, {scene.analyte5PL, CURVE_5PL}}, 1000, 3, 8, 2);

    const QList<CWellLocation> controls = wells({"C1", "C2"});
    const QList<CWellLocation> unknowns = wells({"D1", "D2", "D3"});
    plates->groupWells(scene.plate, controls, CGroupData::Control, CReplicateData(), QStringLiteral("Ctl"));
    plates->groupWells(scene.plate, unknowns, CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    // Control i reads curve(CONTROL_LEVELS[i]) and unknown i reads curve(UNKNOWN_LEVELS[i]) for
    // each analyte; for example, C2 of A4 holds CURVE_4PL(300).
    for (int analyte : {scene.analyte4PL, scene.analyte5PL}) {
        const Logistic &curve = scene.curveOf(analyte);
        for (int i = 0; i < controls.size(); ++i)
            plates->setResponse(scene.plate, controls.at(i), curve(CONTROL_LEVELS.at(i)), analyte);
        for (int i = 0; i < unknowns.size(); ++i)
            plates->setResponse(scene.plate, unknowns.at(i), curve(UNKNOWN_LEVELS.at(i)), analyte);
        plates->setDilutionFactor(scene.plate, CWellLocation(QStringLiteral("D2")), 4, analyte);
    }
    plates->setSampleId(scene.plate, CWellLocation(QStringLiteral("D1")), QStringLiteral("S-1"));

    CExperiments *experiments = test.experimentList();
    scene.experiment = experiments->add(QStringLiteral("E"));
    CCurveFitMap fit = analytes->newCurveFitMap();
    fit.setCurveFit(scene.analyte4PL, CCurveFit::FourPL);
    fit.setCurveFit(scene.analyte5PL, CCurveFit::FivePL);
    experiments->addStandardCurve(scene.experiment, QStringLiteral("Std"), fit, QColor(), true);
    // Index 0 is the curve just added, the experiment's only one.
    experiments->addSampleGroupToCurve(scene.experiment, 0, QStringLiteral("Ctl"),
                                       CGroupData::colorForType(CGroupData::Control));
    experiments->addSampleGroupToCurve(scene.experiment, 0, QStringLiteral("Unk"),
                                       CGroupData::colorForType(CGroupData::Unknown));
    test.undoStack()->clear();
    return scene;
}

} // namespace TestSupport
