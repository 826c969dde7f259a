/*
 * Builds the report writers' test document through the model's own calls: two analytes, a plate
 * whose wells carry responses computed from each analyte's curve, and three experiments over them.
 * The analyte, plate and experiment numbers come back in the returned value so tests can address
 * them.
 */
#include "ReportTestDocument.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "FakeSecurityPolicy.h"
#include "TestEnvironment.h"

#include <QUndoStack>

namespace TestSupport {

const Logistic ReportTestDocument::CURVE_IL6{40.0, 1.1, 90.0, 21000.0};
const Logistic ReportTestDocument::CURVE_IL10{120.0, 0.9, 160.0, 32000.0};
const QColor ReportTestDocument::CURVE_COLOR(Qt::red);
const QString ReportTestDocument::OUTLIER_REASON = QStringLiteral("Bubble in well");

ReportTestDocument ReportTestDocument::make(const TestEnvironment &environment, bool secondPlate)
{
    ReportTestDocument scene;
    // The policy is made first so the test is built with it, and kept in the returned value so the
    // test can reach it.
    scene.policy = QSharedPointer<FakeSecurityPolicy>::create();
    scene.test = environment.makeTest(false, scene.policy);
    CTest &test = *scene.test;
    // As the instrument's importer leaves it: the display rules of its data.
    test.setDataSourceName(QStringLiteral("Vordane"));
    CAnalytes *analyteList = test.analyteList();
    const QList<const Logistic *> curves{&CURVE_IL6, &CURVE_IL10};
    for (const QString &name : {QStringLiteral("IL-6 & co"), QStringLiteral("IL-10")}) {
        const int id = analyteList->add(name);
        // Marker numbers follow the order of adding: 31 for the first analyte, 32 for the second.
        analyteList->setMarkerNumber(id, 31 + scene.analytes.size());
        scene.analytes << id;
    }
    analyteList->setUnits(scene.analytes.first(), QStringLiteral("pg/mL"));
    analyteList->setUnits(scene.analytes.last(), QStringLiteral("ng/mL"));

    CPlates *plates = test.plateList();
    scene.plate = plates->add(QStringLiteral("Plate 1"));
    const int plate = scene.plate;
    plates->changePlateSize(plate, CPlateData::Plate96);

    // This series only lays out the standard wells; each analyte's expected concentrations and
    // responses come from its own series below, at the same locations.
    const Standards layout = Standards::series(CURVE_IL6, 1000, 3, 6, 2, false);
    plates->groupWells(plate, layout.locations, CGroupData::StandardCurve,
                       CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true),
                       QStringLiteral("Std 1"));
    for (int a = 0; a < scene.analytes.size(); ++a) {
        const Standards s = Standards::series(*curves.at(a), 1000, 3, 6, 2, false);
        for (int i = 0; i < s.locations.size(); ++i) {
            plates->setExpectedConcentration(plate, s.locations.at(i), s.concentrations.at(i), scene.analytes.at(a));
            plates->setResponse(plate, s.locations.at(i), s.responses.at(i), scene.analytes.at(a));
        }
    }
    // Every standard well is marked as run with results once, after both analytes' values are in.
    for (const CWellLocation &well : layout.locations)
        plates->setRunStatus(plate, well, CWellData::RunWithResults);

    // Groups the named wells as one replicate set and gives each analyte, in each well, the
    // response its own curve has at concentration, so the data carries no noise.
    const auto fill = [&](const QStringList &names, CGroupData::GroupType type, const QString &group,
                          double concentration) {
        const QList<CWellLocation> wells = TestSupport::wells(names);
        plates->groupWells(plate, wells, type, CReplicateData(int(wells.size()), CReplicateData::Vertical), group);
        for (const CWellLocation &well : wells) {
            for (int a = 0; a < scene.analytes.size(); ++a) {
                const int id = scene.analytes.at(a);
                // Unknowns carry a dilution factor and no expected concentration; controls carry
                // the expected concentration and no dilution factor.
                if (type == CGroupData::Unknown)
                    plates->setDilutionFactor(plate, well, DILUTION, id);
                else
                    plates->setExpectedConcentration(plate, well, concentration, id);
                plates->setResponse(plate, well, (*curves.at(a))(concentration), id);
            }
            plates->setRunStatus(plate, well, CWellData::RunWithResults);
        }
    };
    fill({QStringLiteral("C1"), QStringLiteral("D1")}, CGroupData::Control, QStringLiteral("Ctl"), CONTROL);
    fill({QStringLiteral("E1"), QStringLiteral("F1")}, CGroupData::Unknown, QStringLiteral("Unk"), UNKNOWN_IN_WELL);
    const CWellLocation outlier(QStringLiteral("F1"));
    // Only the first analyte's F1 is an outlier; for the second analyte F1 stays in.
    plates->setOutlier(plate, outlier, true, scene.analytes.first());
    plates->setOutlierReason(plate, outlier, OUTLIER_REASON, scene.analytes.first());

    if (secondPlate) {
        // The second plate gets only its size: no groups, responses or run status.
        const int second = plates->add(QStringLiteral("Plate 2"));
        plates->changePlateSize(second, CPlateData::Plate96);
    }

    CExperiments *experiments = test.experimentList();
    CCurveFitMap fit = analyteList->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    scene.experiment = experiments->add(QStringLiteral("Exp"));
    experiments->addStandardCurve(scene.experiment, QStringLiteral("Std 1"), fit, CURVE_COLOR, true);
    // Curve index 0 is the one curve just added to "Exp".
    experiments->addSampleGroupToCurve(scene.experiment, 0, QStringLiteral("Ctl"), QColor(Qt::blue));
    experiments->addSampleGroupToCurve(scene.experiment, 0, QStringLiteral("Unk"), QColor(Qt::darkGreen));
    scene.bareExperiment = experiments->add(QStringLiteral("Bare"));
    scene.standardsOnlyExperiment = experiments->add(QStringLiteral("Standards Only"));
    // Added the same way as in "Exp", with the same fit and colour, but no control or unknown
    // groups are added to it.
    experiments->addStandardCurve(scene.standardsOnlyExperiment, QStringLiteral("Std 1"), fit, CURVE_COLOR, true);
    // Clearing the undo stack puts the building steps out of reach of undo, so a test starts from
    // a document with nothing to undo.
    test.undoStack()->clear();
    return scene;
}

} // namespace TestSupport
