/*
 * Builds the shared experiment scene for these tests, plus small helpers around it. make creates a
 * test with two analytes, a 96-well plate holding two standards, a control group and an unknown
 * group, an external standard taken from a second test, and experiments E1, E2 and E3, then clears
 * the undo stack. paths lists the tree paths this scene names. snapshot, outlierMarks, showsIcon,
 * groupDrag and watch let tests compare state and model output; settle runs two rounds of events;
 * ShownAnalysisPage shows the analysis page of one experiment on a fresh scene.
 */
#include "ExperimentScene.h"

#include "AnalyzeExperimentWidget.h"
#include "Application.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "DocumentDump.h"
#include "FakeSecurityPolicy.h"
#include "PlateExperimentStackedWidget.h"
#include "QAuditTrail.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QModelIndex>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>

namespace ExperimentScene {

namespace {

// Adds markers 21 then 22; make relies on this order when mapping the other test's analytes.
void addAnalytes(CTest &test)
{
    CAnalytes *analytes = test.analyteList();
    for (int marker = 21; marker <= 22; ++marker)
        analytes->setMarkerNumber(analytes->add(), marker);
}

// Rows row to row + 2, columns 1 to 8, as a standard in triplicate (1000
// down in 3-fold steps, the lowest level a blank), the logistic's responses.
void addTriplicate(CTest &test, int plate, int row, const QString &name)
{
    CPlates *plates = test.plateList();
    QList<CWellLocation> members;
    for (int column = 0; column < 8; ++column) {
        // Each column contributes three vertical wells, so members run column by column.
        for (int k = 0; k < 3; ++k)
            members << CWellLocation(row + k, column);
    }
    plates->groupWells(plate, members, CGroupData::StandardCurve,
                       CReplicateData(3, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true), name);
    const QList<int> analytes = test.analyteList()->ids();
    for (const CWellLocation &well : std::as_const(members)) {
        for (int analyte : analytes) {
            const double expected = plates->plate(plate)->wellAt(well).expectedConcentration(analyte);
            // Wells with a positive expected concentration get the exact logistic response; a
            // blank gets the response at 0.001 raised 4% per row below the first, so the three
            // blank replicates differ by factors 1.00, 1.04 and 1.08.
            const double response = expected > 0 ? TestSupport::logistic(expected)
                                                  : TestSupport::logistic(0.001) * (1 + 0.04 * (well.row() - row));
            plates->setResponse(plate, well, response, analyte);
        }
    }
}

} // namespace

Scene make(const TestSupport::TestEnvironment &environment)
{
    Scene scene;
    scene.policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    scene.test = environment.makeTest(false, scene.policy);
    CTest &test = *scene.test;
    addAnalytes(test);
    CPlates *plates = test.plateList();
    const int plate = plates->add(QStringLiteral("P"));
    plates->changePlateSize(plate, CPlateData::Plate96);
    addTriplicate(test, plate, 0, QStringLiteral("Std A"));
    TestSupport::addStandard(test, plate, 3, QStringLiteral("Std B"), 1.3);
    const QList<int> analytes = test.analyteList()->ids();
    for (int analyte : analytes) {
        const CWellLocation planted(QStringLiteral("B6"));
        // Reads the response already stored at B6 before tripling it, so this must follow the
        // steps that fill the plate.
        plates->setResponse(plate, planted, 3 * plates->plate(plate)->wellAt(planted).response(analyte), analyte);
    }
    plates->groupWells(plate, TestSupport::wells({"F1", "F2"}), CGroupData::Control, CReplicateData(),
                       QStringLiteral("Ctl"));
    plates->groupWells(plate, TestSupport::wells({"G1", "G2", "G3", "G4"}), CGroupData::Unknown, CReplicateData(),
                       QStringLiteral("Unk"));
    for (const QString &well : {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("G1"),
                                QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4")}) {
        // Every control and unknown well gets the same response, that of concentration 120, for
        // each analyte.
        for (int analyte : analytes)
            plates->setResponse(plate, CWellLocation(well), TestSupport::logistic(120), analyte);
    }

    // The external standard comes from a test of the same markers.
    const QSharedPointer<CTest> other = environment.makeTest();
    addAnalytes(*other);
    const int otherPlate = other->plateList()->add(QStringLiteral("Other"));
    other->plateList()->changePlateSize(otherPlate, CPlateData::Plate96);
    TestSupport::addStandard(*other, otherPlate, 0, QStringLiteral("Std A"), 0.8);
    QMap<int, int> markers;
    const QList<int> otherAnalytes = other->analyteList()->ids();
    // Pairs markers 21 and 22 with the other test's analyte ids by position.
    for (int i = 0; i < otherAnalytes.size(); ++i)
        markers.insert(21 + i, otherAnalytes.at(i));
    // The returned name is the one E3's curve uses.
    const QString external = plates->addExternalStandard(QStringLiteral("Std A"), other->plateList(), markers);

    CExperiments *experiments = test.experimentList();
    // One curve-fit map serves every curve added below.
    const CCurveFitMap fit = test.analyteList()->newCurveFitMap();
    const int first = experiments->add(QStringLiteral("E1"));
    experiments->addStandardCurve(first, QStringLiteral("Std A"), fit, QColor(), true);
    // Curve index 0 is the Std A curve just added to E1.
    experiments->addSampleGroupToCurve(first, 0, QStringLiteral("Unk"), CGroupData::colorForType(CGroupData::Unknown));
    const int second = experiments->add(QStringLiteral("E2"));
    experiments->setExperimentType(second, CExperimentData::RelativePotency);
    experiments->addStandardCurve(second, QStringLiteral("Std A"), fit, QColor(), true);
    experiments->addStandardCurve(second, QStringLiteral("Std B"), fit, QColor(), true);
    const int third = experiments->add(QStringLiteral("E3"));
    experiments->addStandardCurve(third, external, fit, QColor(), true);
    // No group named Gone is created in this scene, so E3 holds a curve without a matching
    // standard.
    experiments->addStandardCurve(third, QStringLiteral("Gone"), fit, QColor(), true);

    // Clearing the undo stack makes setup steps not undoable and starts the undo count at zero.
    test.undoStack()->clear();
    return scene;
}

QStringList paths()
{
    return {"E1",
            "E1/Std A",
            "E1/Std A/Std A",
            "E1/Std A/Unk",
            "E2",
            "E2/Std A",
            "E2/Std A/Std A",
            "E2/Std B",
            "E2/Std B/Std B",
            "E3",
            "E3/Ext: Std A",
            "E3/Ext: Std A/Ext: Std A",
            "E3/Gone",
            "E3/Gone/Gone"};
}

Snapshot snapshot(const CTest &test)
{
    // Test text, audit-trail text and undo count together, so a test can show that an action
    // changed nothing, or what it changed.
    return {TestSupport::testText(test), TestSupport::trailText(*test.auditTrail()), test.undoStack()->count()};
}

QMimeData *groupDrag(const QByteArray &payload)
{
    // The caller owns the returned data.
    auto *data = new QMimeData;
    data->setData(Application::MIME_DRAG_DROP_GROUP, payload);
    return data;
}

bool showsIcon(const QModelIndex &index, const QIcon &icon)
{
    const QIcon shown = index.data(Qt::DecorationRole).value<QIcon>();
    const QImage expected = icon.pixmap(32).toImage();
    // Compares 32-pixel renderings; a null icon on either side gives false, so two missing icons
    // do not count as a match.
    return !shown.isNull() && !expected.isNull() && shown.pixmap(32).toImage() == expected;
}

std::unique_ptr<QAbstractItemModelTester> watch(QAbstractItemModel *model)
{
    // In QtTest mode, any model rule broken fails the running test; checking lasts as long as the
    // returned tester.
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

int experimentId(const CTest &test, const QString &name)
{
    const CExperiments *experiments = test.experimentList();
    // Converts the experiment's name to its position, then the position to its id.
    return experiments->idAt(experiments->indexOf(name));
}

QStringList outlierMarks(const CTest &test)
{
    QStringList marks;
    const CPlates *plates = test.plateList();
    const QList<int> analytes = test.analyteList()->ids();
    for (int position = 0; position < plates->size(); ++position) {
        const CPlateData *plate = plates->at(position);
        for (const CWellLocation &location : plate->locations()) {
            for (int analyte : analytes) {
                if (plate->wellAt(location).isOutlier(analyte))
                    marks << QStringLiteral("%1:%2").arg(location.toString()).arg(analyte);
            }
        }
    }
    marks.sort();
    return marks;
}

void settle()
{
    QCoreApplication::processEvents();
    // The second round delivers events posted while the first round was handled.
    QCoreApplication::processEvents();
}

ShownAnalysisPage::ShownAnalysisPage(const QString &experiment)
    : environment(std::make_unique<TestSupport::TestEnvironment>())
{
    scene = make(*environment);
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // The stack is a child of the window and is deleted with it.
    stack = new PlateExperimentStackedWidget(window.get());
    stack->setTest(scene.test);
    layout->addWidget(stack);
    window->resize(1200, 900);
    window->show();
    stack->showExperimentResults(experiment, QString(), QString());
    // The cast yields null if the current page is not an AnalyzeExperimentWidget.
    page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
    settle();
}

// Members go in reverse order: the window before the scene and the
// environment it was built on.
ShownAnalysisPage::~ShownAnalysisPage() = default;

} // namespace ExperimentScene
