/*
 * Builds the small measured test described for SmallAssay. It creates a test from the environment,
 * adds the analytes and one 96-well plate, and groups the standards, control and unknowns. It
 * writes responses computed from per-analyte logistic curves, marks the read wells and outliers,
 * then adds the two experiments. Analyte positions (indexes into assay.analytes) choose curves and
 * raw signals through curveOf, noiseOf and snrOf, so tests can recompute expected values with the
 * same helpers.
 */
#include "SmallAssay.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QUndoStack>

namespace TestSupport {

const Logistic SmallAssay::CURVE_1{40.0, 1.1, 90.0, 21000.0};
const Logistic SmallAssay::CURVE_2{120.0, 0.9, 160.0, 32000.0};

Logistic SmallAssay::curveOf(int analytePosition)
{
    // Even positions read on CURVE_1 and odd positions on CURVE_2. With the default names,
    // position 0 (IL-6) gets CURVE_1 and position 1 (TNF) gets CURVE_2.
    if (analytePosition % 2 == 0)
        return CURVE_1;
    return CURVE_2;
}

double SmallAssay::noiseOf(const CWellLocation &well, int analytePosition)
{
    // For well B3 (row 1, column 2) at position 1: 1.5 + 0.25 + 0.25 + 1 = 3.0.
    return 1.5 + well.row() * 0.25 + well.col() * 0.125 + analytePosition;
}

double SmallAssay::snrOf(const CWellLocation &well, int analytePosition)
{
    // A1 at position 0 gives 10. G4 (row 6, column 3) at position 1 gives 70 + 3 + 0.5 = 73.5.
    return 10.0 * (well.row() + 1) + well.col() + 0.5 * analytePosition;
}

SmallAssay SmallAssay::build(const TestEnvironment &environment, const QStringList &analyteNames, bool withControl,
                             const QStringList &sampleIds)
{
    SmallAssay assay;
    assay.test = environment.makeTest();
    CTest &test = *assay.test;
    test.setDataSourceName(QStringLiteral("Generic"));
    CAnalytes *analytes = test.analyteList();
    for (const QString &name : analyteNames)
        assay.analytes << analytes->add(name);
    CPlates *plates = test.plateList();
    assay.plate = plates->add(QStringLiteral("P"));
    const int plate = assay.plate;
    plates->changePlateSize(plate, CPlateData::Plate96);

    QList<CWellLocation> read;
    const auto addSeries = [&](const QString &name, int firstRow, double scale) {
        QList<CWellLocation> members;
        // Only this series' locations are used, to form the group. The per-analyte series below
        // use the same level parameters (top 1000, 3-fold, six levels, duplicates) and supply the
        // concentrations and responses.
        const Standards first = Standards::series(CURVE_1, 1000, 3, 6, 2);
        for (const CWellLocation &at : first.locations)
            members << CWellLocation(at.row() + firstRow, at.col());
        plates->groupWells(plate, members, CGroupData::StandardCurve,
                           CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true),
                           name);
        for (int a = 0; a < assay.analytes.size(); ++a) {
            const Standards s = Standards::series(curveOf(a), 1000, 3, 6, 2);
            for (int i = 0; i < s.locations.size(); ++i) {
                const CWellLocation well(s.locations.at(i).row() + firstRow, s.locations.at(i).col());
                plates->setExpectedConcentration(plate, well, s.concentrations.at(i), assay.analytes.at(a));
                // A scale of 2.0 makes each of Std2's responses twice the matching Std response.
                plates->setResponse(plate, well, s.responses.at(i) * scale, assay.analytes.at(a));
            }
        }
        read << members;
    };
    addSeries(QStringLiteral("Std"), 0, 1.0);
    addSeries(QStringLiteral("Std2"), 2, 2.0);

    const auto fill = [&](const QList<CWellLocation> &wells, CGroupData::GroupType type, int replicates,
                          const QString &group, double concentration, double dilution) {
        plates->groupWells(plate, wells, type, CReplicateData(replicates, CReplicateData::Vertical), group);
        for (const CWellLocation &well : wells) {
            for (int a = 0; a < assay.analytes.size(); ++a) {
                const int id = assay.analytes.at(a);
                if (type == CGroupData::Unknown)
                    plates->setDilutionFactor(plate, well, dilution, id);
                else
                    plates->setExpectedConcentration(plate, well, concentration, id);
                // Responses are the analyte's curve at the given concentration with no noise, so
                // tests can predict them exactly.
                plates->setResponse(plate, well, curveOf(a)(concentration), id);
            }
        }
        read << wells;
    };
    if (withControl)
        fill(wells({"E1", "F1"}), CGroupData::Control, 2, QStringLiteral("Ctl"), CONTROL, 1);
    QList<CWellLocation> unknowns;
    // The number of unknowns is the count of sample IDs clamped to 4..12. No IDs gives G1-G4; 15
    // IDs give G1-G12, and the last three IDs get no well.
    for (int u = 0; u < qBound(4, int(sampleIds.size()), 12); ++u)
        unknowns << CWellLocation(6, u);
    plates->groupWells(plate, unknowns, CGroupData::Unknown, CReplicateData(1), QStringLiteral("Unk"));
    for (int u = 0; u < unknowns.size(); ++u) {
        for (int a = 0; a < assay.analytes.size(); ++a) {
            plates->setDilutionFactor(plate, unknowns.at(u), DILUTION, assay.analytes.at(a));
            // Well G(u+1) reads the curve at 20(u+1); for example, G3 reads the curve at 60.
            plates->setResponse(plate, unknowns.at(u), curveOf(a)(UNKNOWN_IN_WELL * (u + 1)), assay.analytes.at(a));
        }
        // Wells past the end of the given IDs keep no sample ID.
        if (u < sampleIds.size())
            plates->setSampleId(plate, unknowns.at(u), sampleIds.at(u));
    }
    read << unknowns;

    // Only the wells collected in read (standards, control, unknowns) are marked as run and get
    // raw signals.
    for (const CWellLocation &well : read) {
        plates->setRunStatus(plate, well, CWellData::RunWithResults);
        for (int a = 0; a < assay.analytes.size(); ++a) {
            plates->setRawSignalValues(plate, well,
                                       {{QStringLiteral("Noise"), noiseOf(well, a)},
                                        {QStringLiteral("SNR"), snrOf(well, a)}},
                                       assay.analytes.at(a));
        }
    }
    // Outliers need an analyte id, so an empty analyte list skips them.
    if (!assay.analytes.isEmpty()) {
        const CWellLocation b1(QStringLiteral("B1"));
        const CWellLocation b2(QStringLiteral("B2"));
        plates->setOutlier(plate, b1, true, assay.analytes.first());
        plates->setOutlierReason(plate, b1, QStringLiteral("Too high"), assay.analytes.first());
        for (int id : assay.analytes) {
            plates->setOutlier(plate, b2, true, id);
            plates->setOutlierReason(plate, b2, QStringLiteral("Bubble"), id);
        }
    }

    CExperiments *experiments = test.experimentList();
    // One curve-fit map, set to 4PL for every analyte, is shared by all the standard curves added
    // below.
    CCurveFitMap fit = analytes->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    assay.quantitative = experiments->add(QStringLiteral("Quant"));
    experiments->addStandardCurve(assay.quantitative, QStringLiteral("Std"), fit, QColor(Qt::red), true);
    // The control group joins the experiment only when it was built.
    if (withControl)
        experiments->addSampleGroupToCurve(assay.quantitative, 0, QStringLiteral("Ctl"), QColor(Qt::blue));
    experiments->addSampleGroupToCurve(assay.quantitative, 0, QStringLiteral("Unk"), QColor(Qt::darkBlue));
    assay.potency = experiments->add(QStringLiteral("Potency"));
    experiments->setExperimentType(assay.potency, CExperimentData::RelativePotency);
    experiments->addStandardCurve(assay.potency, QStringLiteral("Std"), fit, QColor(Qt::red), true);
    experiments->addStandardCurve(assay.potency, QStringLiteral("Std2"), fit, QColor(Qt::darkGreen), true);
    // Cleared so that tests start with nothing to undo from the construction steps.
    test.undoStack()->clear();
    return assay;
}

} // namespace TestSupport
