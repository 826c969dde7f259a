/*
 * Checks the undoable analysis commands against the curve-fitting library asked directly: each
 * case first asks the library which fits and outlier replicates it picks, then runs the command
 * through doCommand and compares outlier marks, curve fits, the audit record and the test's full
 * text dump over two undo/redo rounds. analysisScene builds its standards with addTriplicate and
 * skews chosen replicates with plant; outlierMarks and curveFit read the results back. The
 * multi-plate cases use buildScene instead, and check that outlier selection walks plates in id
 * order, writes no audit record and restores earlier marks on undo.
 */
#include "CommandTestSupport.h"

#include "CurveFittingApi.h"
#include "MultiPlateSelectOutliersCommand.h"
#include "OutlierWell.h"
#include "QAutoFitCurveCommand.h"
#include "QOptimizeCurveFitCommand.h"
#include "QOptimizeOutliersCommand.h"
#include "StandardCurve.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace CommandTest;
using namespace TestSupport;

namespace {

// The reason the commands put on each outlier they mark; checkDone expects it on every mark.
const QString REASON = QStringLiteral("Set by optimize outliers command");

// A standard in triplicate on rows row to row + 2, columns 1 to 8: 1000
// down in 3-fold steps, the lowest level a blank whose wells differ by 4 %.
// Responses follow the logistic exactly, analyte 2 at twice the height.
void addTriplicate(CTest &test, int plate, int row, const QString &name)
{
    CPlates *plates = test.plateList();
    QList<CWellLocation> members;
    // Eight columns of three rows each: 24 wells, with the three replicates of a level stacked
    // vertically.
    for (int column = 0; column < 8; ++column) {
        for (int k = 0; k < 3; ++k)
            members << CWellLocation(row + k, column);
    }
    plates->groupWells(plate, members, CGroupData::StandardCurve,
                       CReplicateData(3, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true), name);
    const QList<int> analytes = test.analyteList()->ids();
    for (const CWellLocation &well : std::as_const(members)) {
        for (int analyte : analytes) {
            const double expected = plates->plate(plate)->wellAt(well).expectedConcentration(analyte);
            // Wells with no expected concentration are the blank, given the logistic at 0.001
            // times 1, 1.04 or 1.08 by row offset, so its three replicates differ.
            const double response = expected > 0 ? TestSupport::logistic(expected)
                                                  : TestSupport::logistic(0.001) * (1 + 0.04 * (well.row() - row));
            // Multiplying by the analyte id gives analyte 2 twice the height of analyte 1.
            plates->setResponse(plate, well, response * analyte, analyte);
        }
    }
}

void plant(CTest &test, int plate, const QString &well, int analyte)
{
    CPlates *plates = test.plateList();
    const CWellLocation location(well);
    // Triples one analyte's current response at one well, pushing that replicate far from its
    // partners.
    plates->setResponse(plate, location, plates->plate(plate)->wellAt(location).response(analyte) * 3, analyte);
}

CCurveFitMap fitMap(const QList<QPair<int, CCurveFit::FitOption>> &entries)
{
    // Analytes without an entry stay absent from the map rather than getting a default fit.
    CCurveFitMap map;
    for (const auto &entry : entries)
        map.setCurveFit(entry.first, entry.second);
    return map;
}

// Analytes 1 and 2 (markers 1 and 2). Plate 1: the standard "Std" on rows
// A to C with one replicate planted far off at B6 for both analytes and at
// B4 for analyte 2; the standard "Clean" on rows E to G. Experiment 1 fits
// "Std" with analyte 1 5PL only (analyte 2 is not in the map) and "Clean"
// with 4PL.
QSharedPointer<CTest> analysisScene(const TestSupport::TestEnvironment &fixture)
{
    auto test = fixture.makeTest();
    CAnalytes *analytes = test->analyteList();
    // Marker numbers 1 and 2 match the analyte ids the fit maps and planted marks use.
    analytes->setMarkerNumber(analytes->add(), 1);
    analytes->setMarkerNumber(analytes->add(), 2);
    const int plate = test->plateList()->add();
    addTriplicate(*test, plate, 0, QStringLiteral("Std"));
    addTriplicate(*test, plate, 4, QStringLiteral("Clean"));
    plant(*test, plate, QStringLiteral("B6"), 1);
    plant(*test, plate, QStringLiteral("B6"), 2);
    plant(*test, plate, QStringLiteral("B4"), 2);

    CExperiments *experiments = test->experimentList();
    const int experiment = experiments->add();
    experiments->addStandardCurve(experiment, QStringLiteral("Std"), fitMap({{1, CCurveFit::FivePL}}),
                                  QColor("#aa0000"), true);
    // "Clean" is also shown as a sample group on curve 0 before becoming curve 1 in its own right.
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Clean"), QColor("#00aa00"));
    experiments->addStandardCurve(experiment, QStringLiteral("Clean"),
                                  fitMap({{1, CCurveFit::FourPL}, {2, CCurveFit::FourPL}}), QColor("#0000aa"), false);
    return test;
}

// Every outlier mark of plate 1 as "B6:1 'reason'".
QStringList outlierMarks(const CTest &test)
{
    QStringList result;
    const CPlateData *plate = test.plateList()->plate(1);
    // allPositions fixes the output order, so two reads of an unchanged plate compare equal.
    for (const CWellLocation &location : allPositions()) {
        const CWellData well = plate->wellAt(location);
        for (int analyte : test.analyteList()->ids()) {
            if (well.isOutlier(analyte))
                result << QStringLiteral("%1:%2 '%3'").arg(location.toString()).arg(analyte).arg(
                    well.getOutlierReason(analyte));
        }
    }
    return result;
}

CCurveFitMap curveFit(const CTest &test, int experiment, int curve)
{
    // The curve index is a position in orderedStandards, not an id.
    return test.experimentList()->find(experiment)->orderedStandards().at(curve).fit();
}

} // namespace

class tst_AnalysisCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fittingCommands_data();
    void fittingCommands();
    void externalStandardChangesFitsOnly();
    void childrenAreReplayed();

    void multiPlateOutliers_data();
    void multiPlateOutliers();
    void multiPlateWalksPlatesInOrder();

private:
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
};

void tst_AnalysisCommands::initTestCase()
{
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_AnalysisCommands::cleanupTestCase()
{
    m_fixture.reset();
}

void tst_AnalysisCommands::fittingCommands_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<CCurveFitMap>("fit");
    QTest::addColumn<int>("analyte");
    QTest::addColumn<int>("curve");
    // "analyte" -1 means every analyte; "curve" is the standard's index in experiment 1, and -1
    // lets no curve's fit change.
    QTest::addColumn<QStringList>("planted");

    const CCurveFitMap stdFit = fitMap({{1, CCurveFit::FivePL}});
    const CCurveFitMap cleanFit = fitMap({{1, CCurveFit::FourPL}, {2, CCurveFit::FourPL}});
    const QStringList bothPlanted{"B6:1", "B6:2", "B4:2"};

    // Every analyte: both B6 replicates and analyte 2's B4 are expected.
    QTest::newRow("auto fit, every analyte") << "auto" << "Std" << stdFit << -1 << 0 << bothPlanted;
    QTest::newRow("auto fit, analyte 2") << "auto" << "Std" << stdFit << 2 << 0 << QStringList{"B6:2", "B4:2"};
    QTest::newRow("auto fit, no outliers") << "auto" << "Clean" << cleanFit << -1 << 1 << QStringList();
    // The experiment lists no such curve: the fits stay, the wells go.
    QTest::newRow("auto fit, curve not listed")
        << "auto" << "Std" << fitMap({{1, CCurveFit::Linear}}) << -1 << -1 << bothPlanted;
    // Optimizing the fit alone marks no wells.
    QTest::newRow("optimize fit, every analyte") << "fit" << "Std" << stdFit << -1 << 0 << QStringList();
    QTest::newRow("optimize fit, analyte 1") << "fit" << "Clean" << cleanFit << 1 << 1 << QStringList();
    QTest::newRow("optimize outliers, every analyte") << "outliers" << "Std" << stdFit << -1 << 0 << bothPlanted;
    QTest::newRow("optimize outliers, no outliers") << "outliers" << "Clean" << cleanFit << -1 << 1 << QStringList();
}

void tst_AnalysisCommands::fittingCommands()
{
    QFETCH(QString, kind);
    QFETCH(QString, standard);
    QFETCH(CCurveFitMap, fit);
    QFETCH(int, analyte);
    QFETCH(int, curve);
    QFETCH(QStringList, planted);

    auto test = analysisScene(*m_fixture);
    CPlates *plates = test->plateList();
    const QSharedPointer<CurveFittingApi> adapter = test->signalProcessor();

    // The library's answers for the same inputs, asked directly.
    CCurveFitMap chosen = fit;
    QStringList expectedMarks;
    QSet<QString> markedWells;
    // -1 expands to every analyte id; otherwise only the one analyte is asked about.
    const QList<int> analytes = analyte < 0 ? test->analyteList()->ids() : QList<int>{analyte};
    for (int id : analytes) {
        const StandardCurve standardCurve = plates->standardCurve(standard, fit.curveFit(id), id);
        const QList<double> responses = standardCurve.responseHighToLowConc();
        const QList<double> expected = standardCurve.expectedHighToLowConc();
        const QList<unsigned char> replicates = standardCurve.replicateNumHighToLowConc();
        QList<int> outliers;
        if (kind == QLatin1String("auto")) {
            CCurveFit::FitOption option = fit.curveFit(id);
            // The auto fit may change the option it is given and also fills in the outlier
            // indices.
            adapter->autoFitStandardCurve(responses, expected, replicates, option, outliers);
            chosen.setCurveFit(id, option);
        } else if (kind == QLatin1String("fit")) {
            chosen.setCurveFit(id, adapter->optimizeCurveFit(responses, expected, replicates));
        } else {
            // Optimizing outliers leaves the fit as it was and only returns indices.
            outliers = adapter->optimizeOutliers(responses, expected, replicates, fit.curveFit(id),
                                                 standardCurve.isCompetitive());
        }
        for (int index : std::as_const(outliers)) {
            // Outlier indices refer to the high-to-low well list of the same standard curve.
            const CWellLocation location = standardCurve.wellLocationsHighToLowConc().at(index);
            expectedMarks << QStringLiteral("%1:%2").arg(location.toString()).arg(id);
            markedWells.insert(location.toString());
        }
    }
    // The planted replicates are what the library finds.
    for (const QString &mark : std::as_const(planted))
        QVERIFY2(expectedMarks.contains(mark), qPrintable(expectedMarks.join(QLatin1Char(' '))));
    // Together with the loop above: the library finds exactly the planted replicates, no more and
    // no fewer.
    QCOMPARE(expectedMarks.size(), planted.size());

    QStringList wellsInOrder;
    // Each marked well is listed once, in allPositions order, however many analytes flag it: B6 is
    // flagged for analytes 1 and 2 but named once.
    for (const CWellLocation &location : allPositions()) {
        if (markedWells.contains(location.toString()))
            wellsInOrder << location.toString();
    }
    const QString outlierText = standard + QStringLiteral(", outliers selected: ")
        + (wellsInOrder.isEmpty() ? QStringLiteral("none") : wellsInOrder.join(QStringLiteral(", ")));
    QString description = QStringLiteral("Optimize Outliers");
    QString after = outlierText;
    if (kind == QLatin1String("auto")) {
        description = QStringLiteral("Optimize Curve Fit and Outliers");
    } else if (kind == QLatin1String("fit")) {
        description = QStringLiteral("Optimize Curve Fit");
        // The fit-only command's after value is the standard name alone, with no outlier list.
        after = standard;
    }

    const QString initial = testText(*test);
    // Both curves' fits before the command, to check that only the targeted curve changes.
    const QList<CCurveFitMap> initialFits{curveFit(*test, 1, 0), curveFit(*test, 1, 1)};
    QUndoCommand *command = nullptr;
    if (kind == QLatin1String("auto"))
        command = new QAutoFitCurveCommand(1, test, standard, fit, analyte);
    else if (kind == QLatin1String("fit"))
        command = new QOptimizeCurveFitCommand(1, test, standard, fit, analyte);
    else
        command = new QOptimizeOutliersCommand(1, test, standard, fit, analyte);
    // The command's text is set at construction, before it runs.
    QCOMPARE(command->text(), description);

    const auto checkDone = [&]() {
        QStringList marks;
        for (const QString &mark : std::as_const(expectedMarks))
            marks << mark + QStringLiteral(" '") + REASON + QLatin1Char('\'');
        QStringList actual = outlierMarks(*test);
        actual.sort();
        marks.sort();
        QCOMPARE(actual, marks);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(curveFit(*test, 1, i), i == curve && kind != QLatin1String("outliers") ? chosen : initialFits.at(i));
        // Each command writes exactly one audit record.
        QCOMPARE(test->auditTrail()->messages().size(), 1);
        const CAuditMessage record = test->auditTrail()->messages().constFirst();
        QCOMPARE(recordText(record), QStringLiteral("Experiment 1 | ") + description + QStringLiteral(" | QString:")
                     + standard + QStringLiteral(" | QString:") + after);
    };

    QVERIFY(test->doCommand(command));
    checkDone();
    const QString done = testText(*test);
    QCOMPARE(test->undoStack()->count(), 1);

    // Two rounds: each undo restores the initial dump and empties the trail, and each redo brings
    // back the done state and its record.
    for (int round = 0; round < 2; ++round) {
        test->undoStack()->undo();
        QCOMPARE(firstDifference(testText(*test), initial), QString());
        QVERIFY(test->auditTrail()->messages().isEmpty());
        test->undoStack()->redo();
        QCOMPARE(firstDifference(testText(*test), done), QString());
        checkDone();
    }
}

void tst_AnalysisCommands::externalStandardChangesFitsOnly()
{
    // The same planted standard, taken over from another test: no plate here
    // holds it, so the fits change and no well is excluded.
    auto source = analysisScene(*m_fixture);
    // A fresh test with the same analyte markers, so the external standard's analytes map 1 to 1
    // and 2 to 2.
    auto test = m_fixture->makeTest();
    CAnalytes *analytes = test->analyteList();
    analytes->setMarkerNumber(analytes->add(), 1);
    analytes->setMarkerNumber(analytes->add(), 2);
    test->plateList()->add();
    CPlates *plates = test->plateList();
    const QString external = plates->addExternalStandard(QStringLiteral("Std"), source->plateList(), {{1, 1}, {2, 2}});
    QVERIFY(!external.isEmpty());
    // -1: no plate of this test holds the external standard's group.
    QCOMPARE(plates->findPlateIdForGroup(external), -1);
    const int experiment = test->experimentList()->add();
    const CCurveFitMap fit = fitMap({{1, CCurveFit::Linear}, {2, CCurveFit::Linear}});
    test->experimentList()->addStandardCurve(experiment, external, fit, QColor("#aa0000"), false);

    CCurveFitMap chosen = fit;
    int found = 0;
    // The library's own auto fit for each analyte, starting from Linear.
    for (int analyte : {1, 2}) {
        const StandardCurve curve = plates->standardCurve(external, CCurveFit::Linear, analyte);
        CCurveFit::FitOption option = CCurveFit::Linear;
        QList<int> outliers;
        test->signalProcessor()->autoFitStandardCurve(curve.responseHighToLowConc(), curve.expectedHighToLowConc(),
                                                      curve.replicateNumHighToLowConc(), option, outliers);
        chosen.setCurveFit(analyte, option);
        found += int(outliers.size());
    }
    // Preconditions: the library must find outliers and pick a different fit, or the checks below
    // would prove nothing.
    QVERIFY(found > 0);
    QVERIFY(chosen != fit);

    const QString initialPlates = platesText(*test);
    test->doCommand(new QAutoFitCurveCommand(experiment, test, external, fit, -1));
    QCOMPARE(curveFit(*test, experiment, 0), chosen);
    // The plates' dump is unchanged although outliers were found: no well of this test is
    // excluded.
    QCOMPARE(firstDifference(platesText(*test), initialPlates), QString());
    QCOMPARE(test->auditTrail()->messages().constLast().after(),
             QVariant(external + QStringLiteral(", outliers selected: none")));
    test->undoStack()->undo();
    // Undo puts back the fit map the command started from.
    QCOMPARE(curveFit(*test, experiment, 0), fit);
}

void tst_AnalysisCommands::childrenAreReplayed()
{
    // A redo after an undo replays what the first redo chose, even when the
    // library would now answer differently.
    auto test = analysisScene(*m_fixture);
    const CCurveFitMap fit = fitMap({{1, CCurveFit::FivePL}});
    // Analyte 1 only, on curve 0 of experiment 1.
    test->doCommand(new QAutoFitCurveCommand(1, test, QStringLiteral("Std"), fit, 1));
    const QStringList marks = outlierMarks(*test);
    const CCurveFitMap chosen = curveFit(*test, 1, 0);
    const QStringList trail = trailText(*test->auditTrail());
    test->undoStack()->undo();
    // The command keeps two child commands after the first run.
    QCOMPARE(test->undoStack()->command(0)->childCount(), 2);
    // The planted replicate is mended behind the stack's back.
    CPlates *plates = test->plateList();
    const CWellLocation b6(QStringLiteral("B6"));
    const double planted = plates->plate(1)->wellAt(b6).response(1);
    // B6 is restored to a third of its planted value, so the library would no longer flag it.
    plates->setResponse(1, b6, planted / 3, 1);
    // Redo replays the stored children rather than asking the library again, so marks, fit and
    // trail match the first run.
    test->undoStack()->redo();
    QCOMPARE(test->undoStack()->command(0)->childCount(), 2);
    QCOMPARE(outlierMarks(*test), marks);
    QCOMPARE(curveFit(*test, 1, 0), chosen);
    QCOMPARE(trailText(*test->auditTrail()), trail);
}

void tst_AnalysisCommands::multiPlateOutliers_data()
{
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QString>("listedReason");
    QTest::addColumn<QString>("done");

    // C1 was excluded for analyte 1 with the reason "typed"; A1 was not.
    QTest::newRow("exclude over an excluded well")
        << true << "Exclude Flagged" << "A1 1:1'Exclude Flagged' 2:0'', C1 1:1'Exclude Flagged' 2:0''";
    // Including again clears both wells and their reasons, whatever reason the list carries.
    QTest::newRow("include again") << false << "ignored" << "A1 1:0'' 2:0'', C1 1:0'' 2:0''";
}

void tst_AnalysisCommands::multiPlateOutliers()
{
    QFETCH(bool, exclude);
    QFETCH(QString, listedReason);
    QFETCH(QString, done);

    auto test = m_fixture->makeTest();
    buildScene(*test);
    const QString initial = testText(*test);
    const CWellLocation a1(QStringLiteral("A1"));
    const CWellLocation c1(QStringLiteral("C1"));
    const auto marks = [&]() {
        QStringList values;
        for (const CWellLocation &location : {a1, c1}) {
            const CWellData well = test->plateList()->plate(1)->wellAt(location);
            QString text = location.toString();
            for (int analyte : {1, 2})
                text += QStringLiteral(" %1:%2'%3'").arg(analyte).arg(well.isOutlier(analyte)).arg(
                    well.getOutlierReason(analyte));
            values << text;
        }
        return values.join(QStringLiteral(", "));
    };

    QMap<int, QList<OutlierWell>> listed;
    // Both listed wells are on plate 1 for analyte 1, the first OutlierWell argument.
    listed[1] = {OutlierWell(1, a1, listedReason), OutlierWell(1, c1, listedReason)};
    auto *command = new MultiPlateSelectOutliersCommand(listed, test->plateList());
    // A new command excludes by default; each row then sets the direction it tests.
    QVERIFY(command->shouldExclude());
    command->setShouldExclude(exclude);
    // The caller supplies the undo text; the command is given none here.
    command->setText(exclude ? QStringLiteral("Exclude Flagged Wells") : QStringLiteral("Modify Outliers"));
    QVERIFY(test->doCommand(command));
    QCOMPARE(marks(), done);
    const QString after = testText(*test);
    // This command writes no audit record, in either direction.
    QVERIFY(test->auditTrail()->messages().isEmpty());

    for (int round = 0; round < 2; ++round) {
        test->undoStack()->undo();
        // C1 keeps its exclusion and its typed reason either way.
        QCOMPARE(marks(), QStringLiteral("A1 1:0'' 2:0'', C1 1:1'typed' 2:0''"));
        QCOMPARE(firstDifference(testText(*test), initial), QString());
        test->undoStack()->redo();
        QCOMPARE(firstDifference(testText(*test), after), QString());
    }
    QVERIFY(test->auditTrail()->messages().isEmpty());
}

void tst_AnalysisCommands::multiPlateWalksPlatesInOrder()
{
    auto test = m_fixture->makeTest();
    buildScene(*test);
    CPlates *plates = test->plateList();
    QMap<int, QList<OutlierWell>> listed;
    listed[2] = {OutlierWell(1, CWellLocation(QStringLiteral("A1")), QStringLiteral("x"))};
    // Plate 2 is listed first, yet the command must visit plate 1 first.
    listed[1] = {OutlierWell(2, CWellLocation(QStringLiteral("A2")), QStringLiteral("y"))};
    QSignalSpy changed(plates, &CPlates::dataChanged);
    test->doCommand(new MultiPlateSelectOutliersCommand(listed, plates));
    // One dataChanged per plate, carrying the plate id as its first argument, in ascending order.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(changed.at(1).at(0).toInt(), 2);
    QVERIFY(plates->plate(2)->wellAt(CWellLocation(QStringLiteral("A1"))).isOutlier(1));
    changed.clear();
    test->undoStack()->undo();
    // Undo visits the plates in the same ascending order, not in reverse.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(changed.at(1).at(0).toInt(), 2);
    QVERIFY(!plates->plate(2)->wellAt(CWellLocation(QStringLiteral("A1"))).isOutlier(1));

    // An empty exclusion is a step of its own.
    test->undoStack()->redo();
    QVERIFY(test->doCommand(new MultiPlateSelectOutliersCommand({}, plates)));
    // The empty command is still pushed as its own step, making two commands on the stack.
    QCOMPARE(test->undoStack()->count(), 2);
}

QTEST_GUILESS_MAIN(tst_AnalysisCommands)
#include "tst_analysiscommands.moc"
