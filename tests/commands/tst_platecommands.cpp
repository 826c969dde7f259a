/*
 * Tests the plate, experiment and analyte undo commands against a scene that buildScene fills on a
 * fresh test from the shared environment. The table-driven cases run each command through
 * CTest::doCommand and check a probe string and the newest audit record. They then undo and redo
 * twice, comparing the whole text dump with the snapshots taken before and after. Other cases
 * check that refused commands leave the stack, the text and the trail as they were, and that the
 * static string helpers format correctly. The focused slots follow the signals sent on undo,
 * curves that plate edits drop and give back, bulk pastes that restore partner wells one by one,
 * and that dropping the last reference to a test destroys it and its undo stack.
 */
#include "CommandTestSupport.h"

#include "BulkUpdatePlateCommand.h"
#include "BulkUpdatePlateRequest.h"
#include "QAddDataCommand.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QAutoFitCurveCommand.h"
#include "QChangeDescriptionCommand.h"
#include "QGroupWellsCommand.h"
#include "QOptimizeCurveFitCommand.h"
#include "QOptimizeOutliersCommand.h"
#include "QPasteWellDataCommand.h"
#include "QRemoveExperimentCommand.h"
#include "QRemovePlateCommand.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "QRenameQuadrantCommand.h"
#include "QRenumberWellsCommand.h"
#include "QResetWellsCommand.h"
#include "QResizePlateCommand.h"
#include "QSelectOutliersCommand.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "QSetSampleIdCommand.h"

#include "ChangeAnalytePrecisionCommand.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace CommandTest;
using namespace TestSupport;

using MakeCommand = std::function<QUndoCommand *(const QSharedPointer<CTest> &)>;
using Probe = std::function<QString(const CTest &)>;
// Registering both std::function aliases lets them be QTest data columns and be read back with
// QFETCH; without it the addColumn calls would not compile.
Q_DECLARE_METATYPE(MakeCommand)
Q_DECLARE_METATYPE(Probe)

namespace {

// Every helper below reads plate 1, so these locations always name plate-1 wells, whose groups and
// values come from buildScene.
const CWellLocation A1(QStringLiteral("A1"));
const CWellLocation A2(QStringLiteral("A2"));
const CWellLocation C1(QStringLiteral("C1"));
const CWellLocation C2(QStringLiteral("C2"));
const CWellLocation D1(QStringLiteral("D1"));
const CWellLocation D2(QStringLiteral("D2"));
const CWellLocation E1(QStringLiteral("E1"));

// No null check is made on the plate lookup, so callers must pass a plate number that exists in
// the scene.
CWellData wellOf(const CTest &test, int plate, const CWellLocation &location)
{
    return test.plateList()->plate(plate)->wellAt(location);
}

// Each pair is a location and an analyte number, read from plate 1 and joined by single spaces.
// For example, after the one-analyte edit {{C1,1},{C2,1},{C1,2}} reads "75 75 50": C2 follows its
// partner C1 and C1's analyte 2 keeps 50.
QString concentrations(const CTest &test, const QList<QPair<CWellLocation, int>> &cells)
{
    QStringList values;
    for (const auto &cell : cells)
        values << number(wellOf(test, 1, cell.first).expectedConcentration(cell.second));
    return values.join(QLatin1Char(' '));
}

// Works the same way as concentrations but reads dilution factors. A well that has no stored
// factor reads back as 1, as the "dilution factor of a well without one" row shows.
QString dilutions(const CTest &test, const QList<QPair<CWellLocation, int>> &cells)
{
    QStringList values;
    for (const auto &cell : cells)
        values << number(wellOf(test, 1, cell.first).dilutionFactor(cell.second));
    return values.join(QLatin1Char(' '));
}

// Flag and reason per analyte: "A1 1:0'' 2:0''".
QString marks(const CTest &test, const QList<CWellLocation> &locations)
{
    QStringList values;
    for (const CWellLocation &location : locations) {
        const CWellData well = wellOf(test, 1, location);
        QString text = location.toString();
        // Only analytes 1 and 2 are reported. The flag prints as 1 or 0 and the reason sits
        // between single quotes, so an empty reason shows as ''.
        for (int analyte : {1, 2})
            text += QStringLiteral(" %1:%2'%3'").arg(analyte).arg(well.isOutlier(analyte)).arg(
                well.getOutlierReason(analyte));
        values << text;
    }
    return values.join(QStringLiteral(", "));
}

QString sampleGroupsOf(const CTest &test, int experiment)
{
    const CExperimentData *item = test.experimentList()->find(experiment);
    if (!item)
        return QStringLiteral("<none>");
    QStringList curves;
    const QList<CExperimentCurveItem> standards = item->orderedStandards();
    for (const CExperimentCurveItem &curve : standards)
        curves << curve.standardName() + QLatin1Char('[') + curve.sampleGroups().join(QLatin1Char(',')) + QLatin1Char(']');
    return curves.join(QLatin1Char(' '));
}

// Expected before or after value for records that carry no real value. The record check compares
// type ids, so this string marker cannot be confused with the null QVariant that the every-analyte
// rows expect.
const QVariant NONE(QStringLiteral("---"));

} // namespace

// QtTest runs the private slots in the order they are declared, and each _data slot feeds the rows
// of the slot with the same name.
class tst_PlateCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void redoUndoRedo_data();
    void redoUndoRedo();
    void refusedCommands_data();
    void refusedCommands();
    void textHelpers_data();
    void textHelpers();

    void selectOutliersNeverMerges();
    void selectOutliersRefitsCurve();
    void removeExperimentComesBackInPlace();
    void createGroupUndoAnnouncesGroupedName_data();
    void createGroupUndoAnnouncesGroupedName();
    void plateEditsGiveBackDroppedCurves_data();
    void plateEditsGiveBackDroppedCurves();
    void removePlateUndoAnnouncesGroups();

    void bulkUpdate();
    void bulkUpdateUndoKeepsPartnersApart();
    void closedTestIsDestroyed_data();
    void closedTestIsDestroyed();

private:
    // Each call gives an independent test, so no row or slot sees changes left by another.
    QSharedPointer<CTest> makeScene() const;

    // Owned from initTestCase to cleanupTestCase; makeScene dereferences it, so it must not be
    // called outside that window.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
};

void tst_PlateCommands::initTestCase()
{
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    // Stops the whole run early with the environment's own error text if setup failed, since no
    // case could build a scene without it.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_PlateCommands::cleanupTestCase()
{
    // Destroys the environment only after every slot has run.
    m_fixture.reset();
}

QSharedPointer<CTest> tst_PlateCommands::makeScene() const
{
    // The scene must be built before any command is made, because the rows refer to groups such as
    // Ctl and Std and to wells such as C1 that buildScene creates.
    auto test = m_fixture->makeTest();
    buildScene(*test);
    return test;
}

// Each row gives a command factory, the entity and description the audit record must carry, its
// before and after values, and a probe together with the text the probe must return after the
// command is done.
void tst_PlateCommands::redoUndoRedo_data()
{
    QTest::addColumn<MakeCommand>("make");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("after");
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QString>("probed");

    // Copied into every [=] factory so that each one reaches the plate list of the test it is
    // handed.
    const auto plates = [](const QSharedPointer<CTest> &test) { return test->plateList(); };

    QTest::newRow("sample id with line breaks")
        << MakeCommand([=](auto test) {
               return new QSetSampleIdCommand(1, QStringLiteral("S-1\r\n\nline 2\rend\n"), D1, plates(test));
           })
        << "Plate 1" << "Change Sample ID D1" << QVariant(QStringLiteral("U-1"))
        << QVariant(QStringLiteral("S-1 line 2 end ")) << Probe([](const CTest &test) {
               return wellOf(test, 1, D1).sampleID() + QLatin1Char('|') + wellOf(test, 1, D2).sampleID();
           })
        << "S-1 line 2 end|S-1 line 2 end";
    // Only analyte 1 changes, but it changes in both C1 and C2. C1's analyte 2 keeps its 50, which
    // is also the record's before value.
    QTest::newRow("expected concentration of one analyte")
        << MakeCommand([=](auto test) { return new QSetExpectedConcentrationCommand(1, 75, C1, plates(test), 1); })
        << "Plate 1" << "Change Expected Concentration C1" << QVariant(50.0) << QVariant(75.0)
        << Probe([](const CTest &test) { return concentrations(test, {{C1, 1}, {C2, 1}, {C1, 2}}); })
        << "75 75 50";
    // Analyte -1 means every analyte. The record's before value is then a null QVariant rather
    // than a number, because no single old value applies.
    QTest::newRow("expected concentration of every analyte")
        << MakeCommand([=](auto test) { return new QSetExpectedConcentrationCommand(1, 75, C1, plates(test), -1); })
        << "Plate 1" << "Change Expected Concentration C1" << QVariant() << QVariant(75.0)
        << Probe([](const CTest &test) { return concentrations(test, {{C1, 1}, {C2, 1}, {C1, 2}}); })
        << "75 75 75";
    // E1 holds no concentration, so the record's before value is 0.0 and analyte 1 still reads 0
    // after analyte 2 is set.
    QTest::newRow("expected concentration of a well without one")
        << MakeCommand([=](auto test) { return new QSetExpectedConcentrationCommand(1, 75, E1, plates(test), 2); })
        << "Plate 1" << "Change Expected Concentration E1" << QVariant(0.0) << QVariant(75.0)
        << Probe([](const CTest &test) { return concentrations(test, {{E1, 1}, {E1, 2}}); }) << "0 75";
    // The record says the old factor was 0.0, yet the untouched analyte 1 reads back as 1, so an
    // unset dilution reads as 1 from the well.
    QTest::newRow("dilution factor of a well without one")
        << MakeCommand([=](auto test) { return new QSetDilutionFactorCommand(1, 4.0, E1, plates(test), 2); })
        << "Plate 1" << "Change Dilution Factor E1" << QVariant(0.0) << QVariant(4.0)
        << Probe([](const CTest &test) { return dilutions(test, {{E1, 1}, {E1, 2}}); }) << "1 4";
    // D2 is D1's partner and takes 2.5 too, while D1's analyte 2 keeps 4.
    QTest::newRow("dilution factor of one analyte")
        << MakeCommand([=](auto test) { return new QSetDilutionFactorCommand(1, 2.5, D1, plates(test), 1); })
        << "Plate 1" << "Change Dilution Factor D1" << QVariant(4.0) << QVariant(2.5)
        << Probe([](const CTest &test) { return dilutions(test, {{D1, 1}, {D2, 1}, {D1, 2}}); }) << "2.5 2.5 4";
    // With -1 the new factor reaches D2's analyte 2 as well, so both probed values read 8.
    QTest::newRow("dilution factor of every analyte")
        << MakeCommand([=](auto test) { return new QSetDilutionFactorCommand(1, 8.0, D1, plates(test), -1); })
        << "Plate 1" << "Change Dilution Factor D1" << QVariant() << QVariant(8.0)
        << Probe([](const CTest &test) { return dilutions(test, {{D1, 1}, {D2, 2}}); }) << "8 8";
    // A reason of 100 characters is the longest that is accepted; the refused rows show that 101
    // is turned down.
    QTest::newRow("outlier reason of 100 characters")
        << MakeCommand([=](auto test) {
               return new QSetOutlierReasonCommand(1, C1, QString(100, QLatin1Char('r')), plates(test), 1);
           })
        << "Plate 1" << "Change Outlier Reason C1" << QVariant(QStringLiteral("typed"))
        << QVariant(QString(100, QLatin1Char('r')))
        << Probe([](const CTest &test) { return wellOf(test, 1, C1).getOutlierReason(1).left(3); }) << "rrr";
    // Analyte 2 of C1 gets the reason even though its flag stays 0, so the reason is set apart
    // from the outlier flag.
    QTest::newRow("outlier reason of every analyte")
        << MakeCommand([=](auto test) {
               return new QSetOutlierReasonCommand(1, C1, QStringLiteral("bubble"), plates(test), -1);
           })
        << "Plate 1" << "Change Outlier Reason C1" << QVariant(QString()) << QVariant(QStringLiteral("bubble"))
        << Probe([](const CTest &test) { return marks(test, {C1}); }) << "C1 1:1'bubble' 2:0'bubble'";
    // The record's values come from QSelectOutliersCommand::valueString. Only analyte 1 is
    // flagged, and analyte 2 stays 0 in both wells.
    QTest::newRow("mark outliers")
        << MakeCommand([=](auto test) {
               return new QSelectOutliersCommand(1, {{A1, true}, {A2, true}}, plates(test), 1);
           })
        << "Plate 1" << "Modify Outliers" << QVariant(QStringLiteral("A1=false, A2=false"))
        << QVariant(QStringLiteral("A1=true, A2=true"))
        << Probe([](const CTest &test) { return marks(test, {A1, A2}); }) << "A1 1:1'' 2:0'', A2 1:1'' 2:0''";
    // C1 was already flagged with the reason "typed". Flagging it again keeps that reason, and the
    // newly flagged C2 starts with an empty one.
    QTest::newRow("marking keeps the reason")
        << MakeCommand([=](auto test) { return new QSelectOutliersCommand(1, {{C1, true}, {C2, true}}, plates(test), 1); })
        << "Plate 1" << "Modify Outliers" << QVariant(QStringLiteral("C1=true, C2=false"))
        << QVariant(QStringLiteral("C1=true, C2=true"))
        << Probe([](const CTest &test) { return marks(test, {C1, C2}); }) << "C1 1:1'typed' 2:0'', C2 1:1'' 2:0''";
    // Clearing the flag also empties the reason: C1 goes from 'typed' to ''.
    QTest::newRow("unmarking clears the reason")
        << MakeCommand([=](auto test) { return new QSelectOutliersCommand(1, {{C1, false}}, plates(test), 1); })
        << "Plate 1" << "Modify Outliers" << QVariant(QStringLiteral("C1=true"))
        << QVariant(QStringLiteral("C1=false")) << Probe([](const CTest &test) { return marks(test, {C1}); })
        << "C1 1:0'' 2:0''";
    // With -1 both analytes change. C1 is cleared on 1 and 2, and C2 is flagged on both.
    QTest::newRow("outliers of every analyte")
        << MakeCommand([=](auto test) {
               return new QSelectOutliersCommand(1, {{C1, false}, {C2, true}}, plates(test), -1);
           })
        << "Plate 1" << "Modify Outliers" << QVariant(QStringLiteral("C1=true, C2=false"))
        << QVariant(QStringLiteral("C1=false, C2=true"))
        << Probe([](const CTest &test) { return marks(test, {C1, C2}); }) << "C1 1:0'' 2:0'', C2 1:1'' 2:1''";
    // The probe shows the group name on E1, and that the replicate data's 20 ends up as E1's
    // expected concentration for analyte 2. There is nothing to record before, hence NONE.
    QTest::newRow("create group")
        << MakeCommand([](auto test) {
               return new QGroupWellsCommand(1, QStringLiteral("Ctl 2"), CGroupData::Control, wells({"E1", "E2"}),
                                             CReplicateData(2, CReplicateData::Vertical, 20), test);
           })
        << "Plate 1" << "Create Group" << NONE << QVariant(QStringLiteral("Ctl 2")) << Probe([](const CTest &test) {
               const CWellData well = wellOf(test, 1, E1);
               return well.group().name() + QLatin1Char(' ') + number(well.expectedConcentration(2));
           })
        << "Ctl 2 20";
    // The record keeps the empty name it was given, but the well gets the generated name "Control
    // Group 1".
    QTest::newRow("create group without a name")
        << MakeCommand([](auto test) {
               return new QGroupWellsCommand(1, QString(), CGroupData::Control, wells({"E1"}), CReplicateData(), test);
           })
        << "Plate 1" << "Create Group" << NONE << QVariant(QString())
        << Probe([](const CTest &test) { return wellOf(test, 1, E1).group().name(); }) << "Control Group 1";
    // C1 and C2 held Ctl. After they are regrouped as Mixed, Ctl drops out of Std's shown groups
    // (the baseline is "Std[Std,Ctl,Unk]", see "clear no wells") and Mixed is not added.
    QTest::newRow("create group over a shown group")
        << MakeCommand([](auto test) {
               return new QGroupWellsCommand(1, QStringLiteral("Mixed"), CGroupData::Unknown, wells({"C1", "C2"}),
                                             CReplicateData(), test);
           })
        << "Plate 1" << "Create Group" << NONE << QVariant(QStringLiteral("Mixed"))
        << Probe([](const CTest &test) { return sampleGroupsOf(test, 1); }) << "Std[Std,Unk]";
    // The new name replaces the old one in place in experiment 1's shown groups, keeping its
    // position between Std and Unk.
    QTest::newRow("rename group")
        << MakeCommand([=](auto test) {
               return new QRenameGroupCommand(1, QStringLiteral("Ctl"), QStringLiteral("Control A"), plates(test));
           })
        << "Plate 1" << "Rename Group" << QVariant(QStringLiteral("Ctl")) << QVariant(QStringLiteral("Control A"))
        << Probe([](const CTest &test) {
               return wellOf(test, 1, C2).group().name() + QLatin1Char(' ') + sampleGroupsOf(test, 1);
           })
        << "Control A Std[Std,Control A,Unk]";
    // The record's entity is the name of the new plate, not that of an existing one.
    QTest::newRow("add plate")
        << MakeCommand([=](auto test) { return new QAddDataCommand(plates(test), QStringLiteral("Plate")); })
        << "Plate 3" << "Add Plate" << NONE << QVariant(QStringLiteral("Plate 3"))
        << Probe([](const CTest &test) { return test.plateList()->currentNames().join(QLatin1Char(',')); })
        << "Plate 1,Plate 2,Plate 3";
    // A kind made only of blanks gives the plain description "Add". The new experiment takes the
    // next id, 3, and the name "Experiment 3".
    QTest::newRow("add of no kind")
        << MakeCommand([](auto test) { return new QAddDataCommand(test->experimentList(), QStringLiteral("  ")); })
        << "Experiment 3" << "Add" << NONE << QVariant(QStringLiteral("Experiment 3"))
        << Probe([](const CTest &test) {
               return QString::number(test.experimentList()->ids().constLast()) + QLatin1Char(' ')
                   + test.experimentList()->currentNames().constLast();
           })
        << "3 Experiment 3";
    // Removing a plate records both values as NONE. Experiment 2's standards referred to plate 2,
    // so after the removal it prints an empty list.
    QTest::newRow("remove plate")
        << MakeCommand([=](auto test) { return new QRemovePlateCommand(2, plates(test)); })
        << "Plate 2" << "Remove Plate" << NONE << NONE << Probe([](const CTest &test) {
               return test.plateList()->currentNames().join(QLatin1Char(',')) + QLatin1Char(' ')
                   + sampleGroupsOf(test, 2);
           })
        << "Plate 1 ";
    // Only Experiment 2 is left by name; its id stays untouched.
    QTest::newRow("remove experiment")
        << MakeCommand([](auto test) { return new QRemoveExperimentCommand(1, test->experimentList()); })
        << "Experiment 1" << "Remove Experiment" << NONE << NONE
        << Probe([](const CTest &test) { return test.experimentList()->currentNames().join(QLatin1Char(',')); })
        << "Experiment 2";
    // The plate's id stays 2; only its name in currentNames changes.
    QTest::newRow("rename plate")
        << MakeCommand([=](auto test) {
               return new QRenameDataCommand(2, QStringLiteral("Plate 2"), QStringLiteral("Second"), plates(test));
           })
        << "Plate 2" << "Rename" << QVariant(QStringLiteral("Plate 2")) << QVariant(QStringLiteral("Second"))
        << Probe([](const CTest &test) { return test.plateList()->currentNames().join(QLatin1Char(',')); })
        << "Plate 1,Second";
    QTest::newRow("rename experiment")
        << MakeCommand([](auto test) {
               return new QRenameDataCommand(1, QStringLiteral("Experiment 1"), QStringLiteral("Potency"),
                                             test->experimentList());
           })
        << "Experiment 1" << "Rename" << QVariant(QStringLiteral("Experiment 1"))
        << QVariant(QStringLiteral("Potency"))
        << Probe([](const CTest &test) { return test.experimentList()->currentNames().join(QLatin1Char(',')); })
        << "Potency,Experiment 2";
    // The record stores both sizes through the same text as QResizePlateCommand::sizeToString.
    QTest::newRow("shrink plate")
        << MakeCommand([=](auto test) { return new QResizePlateCommand(1, CPlateData::Plate96, plates(test)); })
        << "Plate 1" << "Resize Plate" << QVariant(QStringLiteral("384 Wells")) << QVariant(QStringLiteral("96 Wells"))
        << Probe([](const CTest &test) { return QString::number(test.plateList()->plate(1)->numWells()); }) << "96";
    // Checks the replicate numbers that D1 and D3 have after renumbering.
    QTest::newRow("renumber replicates")
        << MakeCommand([=](auto test) { return new QRenumberWellsCommand(1, plates(test)); })
        << "Plate 1" << "Renumber Replicates" << NONE << NONE << Probe([](const CTest &test) {
               return QString::number(wellOf(test, 1, D1).replicateGroup()) + QLatin1Char(' ')
                   + QString::number(wellOf(test, 1, CWellLocation(QStringLiteral("D3"))).replicateGroup());
           })
        << "10 11";
    // The description lists the cleared locations joined by ", ". After the clear, C2 has group
    // type 3, replicate 0 and concentration 0, and Ctl leaves Std's shown groups.
    QTest::newRow("clear wells")
        << MakeCommand([](auto test) { return new QResetWellsCommand(1, wells({"C1", "C2"}), test); })
        << "Plate 1" << "Clear Wells C1, C2" << NONE << NONE << Probe([](const CTest &test) {
               const CWellData well = wellOf(test, 1, C2);
               return QStringLiteral("%1 %2 %3 ").arg(well.group().type()).arg(well.replicateGroup()).arg(
                          number(well.expectedConcentration(1)))
                   + sampleGroupsOf(test, 1);
           })
        << "3 0 0 Std[Std,Unk]";
    // An empty well list is still accepted and recorded, with "Clear Wells " ending in a space,
    // and it leaves the sample groups at their baseline.
    QTest::newRow("clear no wells")
        << MakeCommand([](auto test) { return new QResetWellsCommand(1, {}, test); })
        << "Plate 1" << "Clear Wells " << NONE << NONE
        << Probe([](const CTest &test) { return sampleGroupsOf(test, 1); }) << "Std[Std,Ctl,Unk]";
    // The old description of plate 1 is empty, and the record stores it as an empty QString, not
    // as NONE.
    QTest::newRow("change description")
        << MakeCommand([=](auto test) {
               return new QChangeDescriptionCommand(1, QString(), QStringLiteral("First plate"), plates(test));
           })
        << "Plate 1" << "Change Description" << QVariant(QString()) << QVariant(QStringLiteral("First plate"))
        << Probe([](const CTest &test) { return test.plateList()->plate(1)->description(); }) << "First plate";
    // The before value is the quadrant's default name, "Quadrant 2".
    QTest::newRow("rename quadrant")
        << MakeCommand([=](auto test) {
               return new QRenameQuadrantCommand(1, plates(test), CWellLocation::Quad2, QStringLiteral("Right top"));
           })
        << "Plate 1" << "Rename Quadrant" << QVariant(QStringLiteral("Quadrant 2"))
        << QVariant(QStringLiteral("Right top"))
        << Probe([](const CTest &test) { return test.plateList()->plate(1)->quad2Name(); }) << "Right top";
}

// Runs one command, then undoes and redoes it twice. Any state that undo fails to restore, or that
// redo fails to rebuild the same way, shows up as a difference in the dump.
void tst_PlateCommands::redoUndoRedo()
{
    QFETCH(MakeCommand, make);
    QFETCH(QString, entity);
    QFETCH(QString, description);
    QFETCH(QVariant, before);
    QFETCH(QVariant, after);
    QFETCH(Probe, probe);
    QFETCH(QString, probed);

    auto test = makeScene();
    QAuditTrail *trail = test->auditTrail();
    // A blank record is logged first, so the trail already has one entry; checkRecord then expects
    // exactly one more.
    trail->logMessage(CAuditMessage());
    const QString initial = testText(*test);
    const QStringList initialTrail = trailText(*trail);

    // The type ids are compared before the values, so a null QVariant, an empty string and 0.0
    // cannot stand in for one another.
    const auto checkRecord = [&]() {
        QCOMPARE(trail->messages().size(), initialTrail.size() + 1);
        const CAuditMessage record = trail->messages().constLast();
        QCOMPARE(record.entity(), entity);
        QCOMPARE(record.description(), description);
        QCOMPARE(record.before().typeId(), before.typeId());
        QCOMPARE(record.before(), before);
        QCOMPARE(record.after().typeId(), after.typeId());
        QCOMPARE(record.after(), after);
    };

    // doCommand returns true only when it accepts the command; refusedCommands relies on the false
    // case.
    QVERIFY(test->doCommand(make(test)));
    QCOMPARE(probe(*test), probed);
    const QString done = testText(*test);
    checkRecord();

    // Undo must take the command's audit record back out, so the trail goes back to its saved
    // list, and redo must log the same record again.
    for (int round = 0; round < 2; ++round) {
        test->undoStack()->undo();
        QCOMPARE(firstDifference(testText(*test), initial), QString());
        QCOMPARE(trailText(*trail), initialTrail);
        test->undoStack()->redo();
        QCOMPARE(firstDifference(testText(*test), done), QString());
        checkRecord();
    }
}

// Every factory here builds a command that doCommand must refuse with the scene as buildScene
// leaves it.
void tst_PlateCommands::refusedCommands_data()
{
    QTest::addColumn<MakeCommand>("make");

    const auto plates = [](const QSharedPointer<CTest> &test) { return test->plateList(); };
    // One character over the 100 that the accepted rows allow.
    const QString longName(101, QLatin1Char('n'));

    QTest::newRow("reason of 101 characters") << MakeCommand([=](auto test) {
        return new QSetOutlierReasonCommand(1, C1, QString(101, QLatin1Char('r')), plates(test), 1);
    });
    QTest::newRow("group renamed to its own name") << MakeCommand([=](auto test) {
        return new QRenameGroupCommand(1, QStringLiteral("Ctl"), QStringLiteral("Ctl"), plates(test));
    });
    QTest::newRow("group renamed to another group's name") << MakeCommand([=](auto test) {
        return new QRenameGroupCommand(1, QStringLiteral("Ctl"), QStringLiteral("Std 2"), plates(test));
    });
    QTest::newRow("group renamed to nothing") << MakeCommand(
        [=](auto test) { return new QRenameGroupCommand(1, QStringLiteral("Ctl"), QString(), plates(test)); });
    QTest::newRow("group renamed to 101 characters") << MakeCommand(
        [=](auto test) { return new QRenameGroupCommand(1, QStringLiteral("Ctl"), longName, plates(test)); });
    QTest::newRow("unknown group renamed") << MakeCommand([=](auto test) {
        return new QRenameGroupCommand(1, QStringLiteral("Nothing"), QStringLiteral("Else"), plates(test));
    });
    QTest::newRow("plate renamed to its own name") << MakeCommand([=](auto test) {
        return new QRenameDataCommand(1, QStringLiteral("Plate 1"), QStringLiteral("Plate 1"), plates(test));
    });
    QTest::newRow("plate renamed to another plate's name") << MakeCommand([=](auto test) {
        return new QRenameDataCommand(1, QStringLiteral("Plate 1"), QStringLiteral("Plate 2"), plates(test));
    });
    QTest::newRow("plate renamed to nothing") << MakeCommand(
        [=](auto test) { return new QRenameDataCommand(1, QStringLiteral("Plate 1"), QString(), plates(test)); });
    QTest::newRow("plate renamed to 101 characters") << MakeCommand(
        [=](auto test) { return new QRenameDataCommand(1, QStringLiteral("Plate 1"), longName, plates(test)); });
    QTest::newRow("unknown plate renamed") << MakeCommand([=](auto test) {
        return new QRenameDataCommand(9, QStringLiteral("Plate 9"), QStringLiteral("Else"), plates(test));
    });
    QTest::newRow("quadrant renamed to its own name") << MakeCommand([=](auto test) {
        return new QRenameQuadrantCommand(1, plates(test), CWellLocation::Quad3, QStringLiteral("Quadrant 3"));
    });
    QTest::newRow("quadrant renamed to another quadrant's name") << MakeCommand([=](auto test) {
        return new QRenameQuadrantCommand(1, plates(test), CWellLocation::Quad1, QStringLiteral("Quadrant 4"));
    });
    QTest::newRow("quadrant renamed to nothing") << MakeCommand(
        [=](auto test) { return new QRenameQuadrantCommand(1, plates(test), CWellLocation::Quad1, QString()); });
    // WholePlate is not a quadrant, so it cannot be given a quadrant name.
    QTest::newRow("whole plate renamed as a quadrant") << MakeCommand([=](auto test) {
        return new QRenameQuadrantCommand(1, plates(test), CWellLocation::WholePlate, QStringLiteral("All"));
    });
    QTest::newRow("negative precision") << MakeCommand(
        [](auto test) { return new ChangeAnalytePrecisionCommand(1, -1, test->analyteList()); });
    QTest::newRow("precision of an unknown analyte") << MakeCommand(
        [](auto test) { return new ChangeAnalytePrecisionCommand(7, 3, test->analyteList()); });
}

void tst_PlateCommands::refusedCommands()
{
    QFETCH(MakeCommand, make);

    // An earlier accepted command sits on the stack first, so the count and index of 1 show that
    // the refused command was neither pushed nor able to move the earlier one.
    auto test = makeScene();
    QUndoStack *stack = test->undoStack();
    test->doCommand(new QSetSampleIdCommand(1, QStringLiteral("earlier"), E1, test->plateList()));
    const QString initial = testText(*test);
    const QStringList initialTrail = trailText(*test->auditTrail());

    QPointer<QUndoStack> guard(stack);
    // The command must be refused and must leave the plates, the experiments and the audit trail
    // exactly as they were.
    QVERIFY(!test->doCommand(make(test)));
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->index(), 1);
    QCOMPARE(firstDifference(testText(*test), initial), QString());
    QCOMPARE(trailText(*test->auditTrail()), initialTrail);
}

// The strings are worked out while the rows are built, so the test slot only compares them.
void tst_PlateCommands::textHelpers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("384 wells") << QResizePlateCommand::sizeToString(CPlateData::Plate384) << "384 Wells";
    QTest::newRow("96 wells") << QResizePlateCommand::sizeToString(CPlateData::Plate96) << "96 Wells";
    // A size value the enum does not name falls back to "96 Wells".
    QTest::newRow("unknown size") << QResizePlateCommand::sizeToString(CPlateData::PlateSize(7)) << "96 Wells";
    QTest::newRow("no marks") << QSelectOutliersCommand::valueString({}) << "";
    // The pairs are given as B2, A2, A1 and come out sorted by location, with each flag written as
    // true or false.
    QTest::newRow("marks in location order")
        << QSelectOutliersCommand::valueString({{CWellLocation(QStringLiteral("B2")), false}, {A2, true}, {A1, true}})
        << "A1=true, A2=true, B2=false";
}

void tst_PlateCommands::textHelpers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Two outlier commands in a row on the same plate and analyte must stay two stack entries with two
// audit records, so undo takes back only the A2 flag.
void tst_PlateCommands::selectOutliersNeverMerges()
{
    auto test = makeScene();
    auto *first = new QSelectOutliersCommand(1, {{A1, true}}, test->plateList(), 1);
    // An id other than -1 lets QUndoStack offer the next push to mergeWith; the count of two below
    // shows that no merge took place.
    QCOMPARE(first->id(), 5);
    test->doCommand(first);
    test->doCommand(new QSelectOutliersCommand(1, {{A2, true}}, test->plateList(), 1));
    QCOMPARE(test->undoStack()->count(), 2);
    QCOMPARE(test->auditTrail()->messages().size(), 2);
    test->undoStack()->undo();
    QCOMPARE(marks(*test, {A1, A2}), QStringLiteral("A1 1:1'' 2:0'', A2 1:0'' 2:0''"));
}

void tst_PlateCommands::selectOutliersRefitsCurve()
{
    // Marked wells drop out of the standard curve's points; undo puts them
    // back, and the refit happens on the edit itself.
    auto test = makeScene();
    CPlates *plates = test->plateList();
    // Number of points in analyte 1's four-parameter Std curve before any well is flagged.
    const int points = plates->standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).responseHighToLowConc().size();
    QSignalSpy changed(plates, &CPlates::dataChanged);
    test->doCommand(new QSelectOutliersCommand(1, {{A1, true}, {A2, true}}, plates, 1));
    // The edit sends exactly one dataChanged, and its first argument is 1, the plate that was
    // edited.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    // Both flagged wells leave the curve, so two fewer points remain.
    QCOMPARE(plates->standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).responseHighToLowConc().size(),
             points - 2);
    test->undoStack()->undo();
    // Undo sends a second dataChanged, and the curve is back to its full count.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(plates->standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).responseHighToLowConc().size(),
             points);
}

// A third experiment is added so that removing experiment 2 leaves a gap in the middle. Undo must
// then put it back at index 1, not at the end.
void tst_PlateCommands::removeExperimentComesBackInPlace()
{
    auto test = makeScene();
    CExperiments *experiments = test->experimentList();
    const int third = experiments->add();
    const QString initial = testText(*test);
    QStringList log;
    // Logs the index and the id found there, which shows where the restored experiment lands.
    connect(experiments, &CExperiments::dataAdded, this, [&](int index) {
        log << QStringLiteral("dataAdded %1 %2").arg(index).arg(experiments->idAt(index));
    });
    connect(experiments, &CExperiments::dataChanged, this,
            [&](int id) { log << QStringLiteral("dataChanged %1").arg(id); });

    CExperimentData *before = experiments->find(2);
    test->doCommand(new QRemoveExperimentCommand(2, experiments));
    QCOMPARE(experiments->ids(), (QList<int>{1, third}));
    test->undoStack()->undo();
    // The restored item is added at index 1 with id 2, and only after that is its change
    // announced.
    QCOMPARE(log, (QStringList{"dataAdded 1 2", "dataChanged 2"}));
    QCOMPARE(experiments->ids(), (QList<int>{1, 2, third}));
    QCOMPARE(firstDifference(testText(*test), initial), QString());
    // The copy taken at the removal, not the item removed.
    QVERIFY(experiments->find(2) != before);
    // The id counter neither rewinds nor reuses ids after the undo: the next add gets third + 1.
    QCOMPARE(experiments->add(), third + 1);
}

// The last column lists the group names that undo must announce as removed from plate 1.
void tst_PlateCommands::createGroupUndoAnnouncesGroupedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("wells");
    QTest::addColumn<QStringList>("announced");

    QTest::newRow("new name") << "Fresh" << QStringList{"E1"} << QStringList{"Fresh"};
    QTest::newRow("no name") << "" << QStringList{"E1"} << QStringList{"Control Group 1"};
    // A group of that name lives on the other plate: the new one is numbered.
    QTest::newRow("name of another plate's group") << "Std 2" << QStringList{"E1"} << QStringList{"Std 2 1"};
    // The wells join the existing group: nothing to take away.
    QTest::newRow("name of a group of this plate") << "Ctl" << QStringList{"E1"} << QStringList{};
    // With no wells nothing is grouped, so undo removes no group.
    QTest::newRow("no wells") << "Fresh" << QStringList{} << QStringList{};
}

void tst_PlateCommands::createGroupUndoAnnouncesGroupedName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, wells);
    QFETCH(QStringList, announced);

    auto test = makeScene();
    CPlates *plates = test->plateList();
    // The listener is connected only after the command is done, so it records only the signals
    // sent by the undo.
    test->doCommand(new QGroupWellsCommand(1, name, CGroupData::Control, TestSupport::wells(wells), CReplicateData(),
                                           test));
    QStringList removed;
    connect(plates, &CPlates::groupRemoved, this, [&](int plate, const QString &group) {
        // Every group removed by the undo must belong to plate 1.
        QCOMPARE(plate, 1);
        removed << group;
    });
    test->undoStack()->undo();
    QCOMPARE(removed, announced);
}

void tst_PlateCommands::plateEditsGiveBackDroppedCurves_data()
{
    QTest::addColumn<MakeCommand>("make");

    // The standard "Late" sits in rows I and J, outside a 96-well plate.
    QTest::newRow("remove plate") << MakeCommand([](auto test) {
        // Removing plate 1 takes away every well of the standard Late.
        return new QRemovePlateCommand(1, test->plateList());
    });
    QTest::newRow("shrink plate") << MakeCommand([](auto test) {
        return new QResizePlateCommand(1, CPlateData::Plate96, test->plateList());
    });
    // Pasting a control group X over I1, I2, J1 and J2 takes every well away from Late.
    QTest::newRow("paste over the standard") << MakeCommand([](auto test) {
        CGroupData control(CGroupData::Control);
        control.setName(QStringLiteral("X"));
        QMap<CWellLocation, CWellData> pasted;
        for (const CWellLocation &location : wells({"I1", "I2", "J1", "J2"})) {
            CWellData well;
            well.setGroup(control);
            pasted.insert(location, well);
        }
        return new QPasteWellDataCommand(1, pasted, test->plateList());
    });
}

// Sets up five commands that depend on Late, then a plate edit that drops Late's curves. Undo must
// give the curves back so that the earlier commands can still be undone and redone in order.
void tst_PlateCommands::plateEditsGiveBackDroppedCurves()
{
    QFETCH(MakeCommand, make);

    auto test = makeScene();
    CExperiments *experiments = test->experimentList();
    QUndoStack *stack = test->undoStack();
    const QString initial = testText(*test);

    // Group a standard, curve it in both experiments and show groups on it.
    test->doCommand(new QGroupWellsCommand(1, QStringLiteral("Late"), CGroupData::StandardCurve,
                                           wells({"I1", "I2", "J1", "J2"}),
                                           CReplicateData(2, CReplicateData::Vertical, 100), test));
    test->doCommand(new QAddStandardCurveCommand(1, experiments, QStringLiteral("Late"), true));
    test->doCommand(new QAddSampleGroupCommand(1, experiments, 1, QStringLiteral("Unk"), QColor("#123456")));
    test->doCommand(new QAddSampleGroupCommand(1, experiments, 0, QStringLiteral("Late"), QColor("#654321")));
    test->doCommand(new QAddStandardCurveCommand(2, experiments, QStringLiteral("Late"), CCurveFitMap(), false));
    // All five setup commands must be on the stack before the edit is tried.
    QCOMPARE(stack->count(), 5);
    const QString grouped = testText(*test);
    // Snapshot of both experiments' curves while Late is still present, for comparison after the
    // undo.
    const QString curves = TestSupport::managerText(*experiments);

    QVERIFY(test->doCommand(make(test)));
    // The edit must remove Late from every experiment's curves.
    QVERIFY(!TestSupport::managerText(*experiments).contains(QStringLiteral("Late")));
    const QString edited = testText(*test);

    stack->undo();
    // Undo must restore the curves exactly, including the groups shown on them.
    QCOMPARE(TestSupport::managerText(*experiments), curves);
    QCOMPARE(firstDifference(testText(*test), grouped), QString());
    // The commands before address curves and groups that exist again.
    while (stack->canUndo())
        stack->undo();
    QCOMPARE(firstDifference(testText(*test), initial), QString());
    // Redoing the whole stack, edit included, must rebuild the same state as the first time.
    while (stack->canRedo())
        stack->redo();
    QCOMPARE(firstDifference(testText(*test), edited), QString());
    // A second undo of the edit must again restore the grouped state.
    stack->undo();
    QCOMPARE(firstDifference(testText(*test), grouped), QString());
}

// Undoing a plate removal must first announce the plate and then each of its groups.
void tst_PlateCommands::removePlateUndoAnnouncesGroups()
{
    auto test = makeScene();
    CPlates *plates = test->plateList();
    QStringList log;
    connect(plates, &CPlates::dataAdded, this, [&](int index) { log << QStringLiteral("dataAdded %1").arg(index); });
    connect(plates, &CPlates::groupAdded, this, [&](int plate, const CGroupData &group) {
        log << QStringLiteral("groupAdded %1 %2").arg(plate).arg(group.name());
    });
    test->doCommand(new QRemovePlateCommand(1, plates));
    // After plate 1 is removed, only Std 2 from the other plate is left among the local group
    // names.
    QCOMPARE(plates->localGroupNames(), QList<QString>{"Std 2"});
    log.clear();
    test->undoStack()->undo();
    // The plate comes back at index 0, and its groups are then announced one by one in the order
    // Std, Ctl, Unk.
    QCOMPARE(log, (QStringList{"dataAdded 0", "groupAdded 1 Std", "groupAdded 1 Ctl", "groupAdded 1 Unk"}));
}

void tst_PlateCommands::bulkUpdate()
{
    auto test = makeScene();
    const QString initial = testText(*test);
    const QStringList initialTrail = trailText(*test->auditTrail());

    // E1 and E2 hold no values: their undo writes 0 and 1.
    BulkUpdatePlateRequest request;
    request.addSampleIdUpdate(E1, QStringLiteral("pasted"));
    request.addConcentrationUpdate(1, E1, 12.5);
    request.addConcentrationUpdate(2, CWellLocation(QStringLiteral("E2")), 7);
    request.addDilutionUpdate(2, E1, 3);
    // An analyte the test does not have is not applied.
    request.addConcentrationUpdate(9, E1, 99);
    // The command's text is "Paste Well Data", and it writes nothing to the audit trail, on do,
    // undo or redo.
    auto *command = new BulkUpdatePlateCommand(1, request, test, nullptr);
    QCOMPARE(command->text(), QStringLiteral("Paste Well Data"));
    QVERIFY(test->doCommand(command));
    const CWellData pasted = wellOf(*test, 1, E1);
    QCOMPARE(pasted.sampleID(), QStringLiteral("pasted"));
    QCOMPARE(pasted.expectedConcentration(1), 12.5);
    QCOMPARE(pasted.dilutionFactor(2), 3.0);
    // Analyte 9 reads 0 because the update was skipped.
    QCOMPARE(pasted.expectedConcentration(9), 0.0);
    const QString done = testText(*test);
    QCOMPARE(trailText(*test->auditTrail()), initialTrail);

    test->undoStack()->undo();
    QCOMPARE(firstDifference(testText(*test), initial), QString());
    // The default of -1 tells a stored 0 apart from a missing key, so the undo must really store 0
    // and 1.
    QCOMPARE(wellOf(*test, 1, E1).expectedConcentrations().value(1, -1), 0.0);
    QCOMPARE(wellOf(*test, 1, E1).dilutionFactors().value(2, -1), 1.0);
    QCOMPARE(trailText(*test->auditTrail()), initialTrail);
    test->undoStack()->redo();
    QCOMPARE(firstDifference(testText(*test), done), QString());
    QCOMPARE(trailText(*test->auditTrail()), initialTrail);
}

void tst_PlateCommands::bulkUpdateUndoKeepsPartnersApart()
{
    // C1 and C2 are partners with different values of their own; the paste
    // spreads C1's new values to C2, and undo gives each its own back.
    auto test = makeScene();
    // The partner values are set directly on the plate, not through commands, so the undo stack
    // stays empty before the paste.
    CPlateData *plate = test->plateList()->plate(1);
    plate->setExpectedConcentration(C2, 60, 1);
    plate->setDilutionFactor(C2, 2, 2);
    plate->setSampleId(C1, QStringLiteral("first"));
    plate->setSampleId(C2, QStringLiteral("second"));
    const QString initial = testText(*test);

    BulkUpdatePlateRequest request;
    request.addSampleIdUpdate(C1, QStringLiteral("both"));
    request.addConcentrationUpdate(1, C1, 80);
    request.addDilutionUpdate(2, C1, 5);
    // Only C1 is named in the request, yet C2 takes every new value, as the three checks below
    // show.
    test->doCommand(new BulkUpdatePlateCommand(1, request, test, nullptr));
    QCOMPARE(concentrations(*test, {{C1, 1}, {C2, 1}}), QStringLiteral("80 80"));
    QCOMPARE(dilutions(*test, {{C1, 2}, {C2, 2}}), QStringLiteral("5 5"));
    QCOMPARE(wellOf(*test, 1, C2).sampleID(), QStringLiteral("both"));

    test->undoStack()->undo();
    // Undo gives each partner its own value back: C1 returns to 50 and 1, C2 to 60 and 2.
    QCOMPARE(concentrations(*test, {{C1, 1}, {C2, 1}}), QStringLiteral("50 60"));
    QCOMPARE(dilutions(*test, {{C1, 2}, {C2, 2}}), QStringLiteral("1 2"));
    QCOMPARE(wellOf(*test, 1, C1).sampleID(), QStringLiteral("first"));
    QCOMPARE(wellOf(*test, 1, C2).sampleID(), QStringLiteral("second"));
    QCOMPARE(firstDifference(testText(*test), initial), QString());
}

// Each row builds a command that is handed the test's shared pointer itself.
void tst_PlateCommands::closedTestIsDestroyed_data()
{
    QTest::addColumn<MakeCommand>("make");

    // Analyte 1 gets a five-parameter fit and analyte 2 a four-parameter fit. These are shared by
    // the three curve-fit rows, whose -1 or 1 is the final argument.
    CCurveFitMap fit;
    fit.setCurveFit(1, CCurveFit::FivePL);
    fit.setCurveFit(2, CCurveFit::FourPL);
    QTest::newRow("bulk update") << MakeCommand([](auto test) {
        BulkUpdatePlateRequest request;
        request.addSampleIdUpdate(E1, QStringLiteral("x"));
        return new BulkUpdatePlateCommand(1, request, test, nullptr);
    });
    QTest::newRow("clear wells") << MakeCommand([](auto test) { return new QResetWellsCommand(1, wells({"C1"}), test); });
    QTest::newRow("auto fit") << MakeCommand(
        [=](auto test) { return new QAutoFitCurveCommand(1, test, QStringLiteral("Std"), fit, -1); });
    QTest::newRow("optimize fit") << MakeCommand(
        [=](auto test) { return new QOptimizeCurveFitCommand(1, test, QStringLiteral("Std"), fit, -1); });
    QTest::newRow("optimize outliers") << MakeCommand(
        [=](auto test) { return new QOptimizeOutliersCommand(1, test, QStringLiteral("Std"), fit, 1); });
}

// Passes only if the test is destroyed once the slot drops its pointer, even though the command
// handed that pointer is still on the stack.
void tst_PlateCommands::closedTestIsDestroyed()
{
    QFETCH(MakeCommand, make);

    auto test = makeScene();
    QVERIFY(test->doCommand(make(test)));
    // Undone as well, so the stack also holds it for a redo.
    test->undoStack()->undo();
    test->undoStack()->redo();
    // QPointer becomes null when its object is destroyed, which lets the slot see both objects go
    // away.
    QPointer<CTest> watched(test.data());
    QPointer<QUndoStack> stack(test->undoStack());
    test.reset();
    QVERIFY(watched.isNull());
    // The undo stack must be destroyed together with the test that owns it.
    QVERIFY(stack.isNull());
}

// Makes a main that runs with a QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(tst_PlateCommands)
#include "tst_platecommands.moc"
