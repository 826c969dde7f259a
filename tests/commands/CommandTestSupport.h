#pragma once

#include "DocumentDump.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CInstrumentConfigurationFile.h"
#include "QAuditTrail.h"

#include <QColor>
#include <QDebug>
#include <QStringList>
#include <QUndoStack>

#include <algorithm>

// The command tests' own scene; the readings of a test that a command's
// undo is compared with live in DocumentDump.h.
namespace CommandTest {

// A test of two analytes and two plates. Plate 1 carries the standard
// "Std" (rows A and B, columns 1 to 8, in duplicate, with responses), the
// control "Ctl" (C1, C2: one replicate group at 50), the unknowns "Unk"
// (D1 to D4 in pairs, diluted 4-fold, sample IDs "U-1" and "U-2"), a gap in
// the replicate numbers before "Unk" and an outlier C1 for analyte 1 with
// the reason "typed". Plate 2 carries the
// standard "Std 2". Experiment 1 fits "Std" (analyte 1 5PL, analyte 2 4PL)
// with "Ctl" and "Unk" shown; experiment 2 fits "Std 2".
inline void buildScene(CTest &test)
{
    CAnalytes *analytes = test.analyteList();
    analytes->add();
    analytes->add();
    CPlates *plates = test.plateList();
    const int plate = plates->add();
    const int second = plates->add();
    TestSupport::addStandard(test, plate, 0, QStringLiteral("Std"));
    TestSupport::addStandard(test, second, 0, QStringLiteral("Std 2"), 2.0);

    plates->groupWells(plate, TestSupport::wells({"C1", "C2"}), CGroupData::Control,
                       CReplicateData(2, CReplicateData::Vertical, 50), QStringLiteral("Ctl"));
    // Cleared again at once: a gap in the replicate numbers.
    plates->groupWells(plate, TestSupport::wells({"E5"}), CGroupData::Unknown, CReplicateData(),
                       QStringLiteral("Tmp"));
    plates->resetWells(plate, TestSupport::wells({"E5"}));
    plates->groupWells(plate, TestSupport::wells({"D1", "D2", "D3", "D4"}), CGroupData::Unknown,
                       CReplicateData(2, CReplicateData::Horizontal, 0, CReplicateData::Descending, 4),
                       QStringLiteral("Unk"));
    plates->setSampleId(plate, CWellLocation(QStringLiteral("D1")), QStringLiteral("U-1"));
    plates->setSampleId(plate, CWellLocation(QStringLiteral("D3")), QStringLiteral("U-2"));
    const QList<int> ids = analytes->ids();
    for (const CWellLocation &well : TestSupport::wells({"C1", "C2", "D1", "D2", "D3", "D4"})) {
        for (int analyte : ids)
            plates->setResponse(plate, well, 900 + 10 * well.col() + analyte, analyte);
    }
    plates->setOutlier(plate, CWellLocation(QStringLiteral("C1")), true, ids.at(0));
    plates->setOutlierReason(plate, CWellLocation(QStringLiteral("C1")), QStringLiteral("typed"), ids.at(0));

    CExperiments *experiments = test.experimentList();
    const int experiment = experiments->add();
    const int other = experiments->add();
    CCurveFitMap fit;
    fit.setCurveFit(ids.at(0), CCurveFit::FivePL);
    fit.setCurveFit(ids.at(1), CCurveFit::FourPL);
    experiments->addStandardCurve(experiment, QStringLiteral("Std"), fit, QColor("#aa0000"), true);
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Ctl"), QColor("#00aa00"));
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Unk"), QColor("#0000aa"));
    experiments->addStandardCurve(other, QStringLiteral("Std 2"), fit, QColor("#555555"), false);
}

} // namespace CommandTest
