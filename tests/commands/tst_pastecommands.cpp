/*
 * Qt Test cases for undoable commands that paste copied wells onto a plate, set an analyte's units
 * or precision, and rename an analyte. Each test makes a fresh test document from one environment,
 * which is built in initTestCase and kept until cleanupTestCase. Each test runs a command through
 * doCommand and checks the plates, analytes and audit trail. Most tests then undo and redo,
 * comparing the whole document text with snapshots taken before and after. The helpers in the
 * anonymous namespace build groups and copied wells, and render a well's replicate partners as
 * text for comparison.
 */
#include "CommandTestSupport.h"

#include "ChangeAnalytePrecisionCommand.h"
#include "QPasteWellDataCommand.h"
#include "QSetUnitsCommand.h"
#include "RenameAnalyteCommand.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace CommandTest;
using namespace TestSupport;

namespace {

// Builds group data of the given type and then sets its name, since the constructor used here
// takes only the type.
CGroupData group(CGroupData::GroupType type, const QString &name)
{
    CGroupData result(type);
    result.setName(name);
    return result;
}

// A copied well as the plate editor's clipboard gives it.
CWellData copied(const CGroupData &group, int replicate, const QString &sampleId = QString(),
                 double concentration = 0, double dilution = 1)
{
    // The result matches what the plate editor's clipboard holds for one well, with the same
    // values written for analytes 1 and 2.
    CWellData well;
    well.setGroup(group);
    well.setReplicateGroup(replicate);
    well.setSampleID(sampleId);
    for (int analyte : {1, 2}) {
        // The concentration is scaled by the analyte number. Copying with 20 gives 20 for analyte
        // 1 and 40 for analyte 2, which is the 40 checked for E2 later.
        well.setExpectedConcentration(concentration * analyte, analyte);
        well.setDilutionFactor(dilution, analyte);
    }
    return well;
}

// Always reads plate 1. The expectations below show that the asked well is not among its own
// partners, and that a well without partners gives an empty string.
QString partnersOf(const CTest &test, const QString &location)
{
    QStringList partners;
    const QList<CWellLocation> replicates = test.plateList()->plate(1)->replicatesForWell(CWellLocation(location));
    for (const CWellLocation &partner : replicates)
        partners << partner.toString();
    // Sorting makes the joined text independent of the order in which replicatesForWell returns
    // locations.
    partners.sort();
    return partners.join(QLatin1Char(','));
}

} // namespace

// QTest runs the private slots in declaration order. Each slot ending in _data supplies the rows
// for the slot of the same name without the suffix.
class tst_PasteCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pasteGroupsAndCopies();
    void pasteNamesCopies_data();
    void pasteNamesCopies();
    void pasteNumbersReplicatesAfterThePlates();
    void pasteUndoAnnouncesGroups();

    void analyteRecords_data();
    void analyteRecords();
    void precisionIsReadAtEachRedo();
    void renameAnalyte_data();
    void renameAnalyte();

private:
    // Owns the environment shared by every test, from initTestCase to cleanupTestCase. Each test's
    // makeTest call depends on it.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
};

void tst_PasteCommands::initTestCase()
{
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    // A failure here, in initTestCase, stops the whole run and reports the environment's own error
    // text.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_PasteCommands::cleanupTestCase()
{
    // Destroys the environment after the last test has run.
    m_fixture.reset();
}

void tst_PasteCommands::pasteGroupsAndCopies()
{
    auto test = m_fixture->makeTest();
    buildScene(*test);
    // Snapshot used after each undo to prove the paste left no trace.
    const QString initial = testText(*test);
    // C1's state before the paste, kept so that its response can be compared afterwards.
    const CWellData c1Before = wellOf(*test, 1, QStringLiteral("C1"));

    // Two replicate pairs of the control "X", and an ungrouped well over
    // one of the two wells of "Ctl".
    const CGroupData x = group(CGroupData::Control, QStringLiteral("X"));
    QMap<CWellLocation, CWellData> pasted;
    pasted.insert(CWellLocation(QStringLiteral("E1")), copied(x, 1, QStringLiteral("x-1"), 40, 2));
    pasted.insert(CWellLocation(QStringLiteral("F1")), copied(x, 1, QStringLiteral("x-1"), 40, 2));
    pasted.insert(CWellLocation(QStringLiteral("E2")), copied(x, 2, QStringLiteral("x-2"), 20, 2));
    pasted.insert(CWellLocation(QStringLiteral("F2")), copied(x, 2, QStringLiteral("x-2"), 20, 2));
    // Replicate 0 with a plain Blank group makes this the ungrouped well described above.
    pasted.insert(CWellLocation(QStringLiteral("C1")), copied(CGroupData(CGroupData::Blank), 0, QStringLiteral("loose")));
    auto *command = new QPasteWellDataCommand(1, pasted, test->plateList());
    QCOMPARE(command->text(), QStringLiteral("Paste Well Data"));
    QVERIFY(test->doCommand(command));

    // Run after the first do and again after every redo, so that each redo rebuilds the same state
    // and not just the same text.
    const auto checkDone = [&]() {
        CPlates *plates = test->plateList();
        // The pasted group "X" is added under a new name, placed after the groups buildScene made.
        QCOMPARE(plates->localGroupNames(), (QList<QString>{"Std", "Std 2", "Ctl", "Unk", "X - Copy"}));
        QCOMPARE(plates->groupType(QStringLiteral("X - Copy")), CGroupData::Control);
        for (const char *location : {"E1", "F1", "E2", "F2"}) {
            const CWellData well = wellOf(*test, 1, location);
            QCOMPARE(well.group().name(), QStringLiteral("X - Copy"));
            QCOMPARE(well.dilutionFactor(2), 2.0);
        }
        QCOMPARE(wellOf(*test, 1, QStringLiteral("F1")).sampleID(), QStringLiteral("x-1"));
        QCOMPARE(wellOf(*test, 1, QStringLiteral("E2")).expectedConcentration(2), 40.0);
        // The replicate pairs survive the paste: E1 and F1 share replicate 1, and E2 and F2 share
        // replicate 2.
        QCOMPARE(partnersOf(*test, QStringLiteral("E1")), QStringLiteral("F1"));
        QCOMPARE(partnersOf(*test, QStringLiteral("F2")), QStringLiteral("E2"));
        // The ungrouped well is cleared, then takes the copied values; its
        // responses and outlier marks stay.
        const CWellData c1 = wellOf(*test, 1, QStringLiteral("C1"));
        QCOMPARE(c1.group().type(), CGroupData::Blank);
        QCOMPARE(c1.replicateGroup(), 0);
        QCOMPARE(c1.sampleID(), QStringLiteral("loose"));
        QCOMPARE(c1.expectedConcentration(1), 0.0);
        QCOMPARE(c1.response(1), c1Before.response(1));
        QVERIFY(c1.isOutlier(1));
        QCOMPARE(c1.getOutlierReason(1), QStringLiteral("typed"));
        // C2 keeps "Ctl" but loses its partner, because C1 was taken out of that group.
        QCOMPARE(wellOf(*test, 1, QStringLiteral("C2")).group().name(), QStringLiteral("Ctl"));
        QCOMPARE(partnersOf(*test, QStringLiteral("C2")), QString());
        // The whole paste is written as a single audit record naming all five wells.
        QCOMPARE(trailText(*test->auditTrail()),
                 QStringList{"Plate 1 | Pasted onto 5 wells: C1, E1, E2, F1, F2 | QString:--- | QString:---"});
    };
    checkDone();
    const QString done = testText(*test);

    // Two rounds show that undo and redo can be repeated. An empty firstDifference result means
    // the texts match, and undo also removes the paste's audit record.
    for (int round = 0; round < 2; ++round) {
        test->undoStack()->undo();
        QCOMPARE(firstDifference(testText(*test), initial), QString());
        QVERIFY(test->auditTrail()->messages().isEmpty());
        test->undoStack()->redo();
        QCOMPARE(firstDifference(testText(*test), done), QString());
        checkDone();
    }
}

// Each row names the groups already on the plate. The copy takes the first free name in the series
// "X - Copy", "X - Copy 1", "X - Copy 2".
void tst_PasteCommands::pasteNamesCopies_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("copyName");

    QTest::newRow("first copy") << QStringList{} << "X - Copy";
    QTest::newRow("copy of a copy's name taken") << QStringList{"X - Copy"} << "X - Copy 1";
    QTest::newRow("two copies taken") << QStringList{"X - Copy", "X - Copy 1"} << "X - Copy 2";
}

void tst_PasteCommands::pasteNamesCopies()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, copyName);

    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    // Each existing name goes on a well of its own, with i as the second coordinate, so that every
    // name becomes a local group.
    for (qsizetype i = 0; i < existing.size(); ++i)
        plates->groupWells(plate, {CWellLocation(10, int(i))}, CGroupData::Unknown, CReplicateData(), existing.at(i));
    // Precondition: the plate's local groups are exactly the names given in the row.
    QCOMPARE(plates->localGroupNames(), existing);

    QMap<CWellLocation, CWellData> pasted;
    pasted.insert(CWellLocation(QStringLiteral("A1")), copied(group(CGroupData::Control, QStringLiteral("X")), 1));
    // The return value of doCommand is not checked here, because only the chosen name matters.
    test->doCommand(new QPasteWellDataCommand(plate, pasted, plates));
    QCOMPARE(wellOf(*test, plate, QStringLiteral("A1")).group().name(), copyName);
    QCOMPARE(plates->groupType(copyName), CGroupData::Control);
}

void tst_PasteCommands::pasteNumbersReplicatesAfterThePlates()
{
    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    // The five wells of "U" take replicate numbers 1 to 5, as the following check shows.
    plates->groupWells(plate, wells({"A1", "A2", "A3", "A4", "A5"}), CGroupData::Unknown, CReplicateData(),
                       QStringLiteral("U"));
    QCOMPARE(plates->plate(plate)->currentReplicateGroupNumber(), 5);

    // Blank wells are cleared, not grouped: the plate's highest number stays
    // 5, and their replicate groups 1 and 2 come after it.
    const CGroupData blank = group(CGroupData::Blank, QStringLiteral("Blank Group 1"));
    QMap<CWellLocation, CWellData> pasted;
    pasted.insert(CWellLocation(QStringLiteral("B1")), copied(blank, 1));
    pasted.insert(CWellLocation(QStringLiteral("C1")), copied(blank, 1));
    pasted.insert(CWellLocation(QStringLiteral("B2")), copied(blank, 2));
    pasted.insert(CWellLocation(QStringLiteral("B3")), copied(blank, 0));
    test->doCommand(new QPasteWellDataCommand(plate, pasted, plates));
    // Worked case: the pasted replicate numbers are shifted by the plate's highest number, 5, so 1
    // becomes 6 and 2 becomes 7. Replicate 0 stays 0.
    QCOMPARE(wellOf(*test, plate, QStringLiteral("A5")).replicateGroup(), 5);
    QCOMPARE(wellOf(*test, plate, QStringLiteral("B1")).replicateGroup(), 6);
    QCOMPARE(wellOf(*test, plate, QStringLiteral("C1")).replicateGroup(), 6);
    QCOMPARE(wellOf(*test, plate, QStringLiteral("B2")).replicateGroup(), 7);
    QCOMPARE(wellOf(*test, plate, QStringLiteral("B3")).replicateGroup(), 0);
    // B1 and C1 were both copied as replicate 1, so they remain partners after renumbering.
    QCOMPARE(partnersOf(*test, QStringLiteral("B1")), QStringLiteral("C1"));
}

void tst_PasteCommands::pasteUndoAnnouncesGroups()
{
    // The paste takes every well of "Ctl" (its group is gone) and makes
    // "X - Copy"; undo announces both the other way round.
    auto test = m_fixture->makeTest();
    buildScene(*test);
    CPlates *plates = test->plateList();
    QMap<CWellLocation, CWellData> pasted;
    const CGroupData x = group(CGroupData::Control, QStringLiteral("X"));
    pasted.insert(CWellLocation(QStringLiteral("C1")), copied(x, 1));
    pasted.insert(CWellLocation(QStringLiteral("C2")), copied(x, 2));
    test->doCommand(new QPasteWellDataCommand(1, pasted, plates));
    QVERIFY(!plates->localGroupNames().contains(QStringLiteral("Ctl")));

    // The signals are connected only after the paste, so the log holds just what undo emits, in
    // the order shown. The group type appears as the enum's integer value.
    QStringList log;
    connect(plates, &CPlates::groupAdded, this, [&](int plate, const CGroupData &added) {
        log << QStringLiteral("groupAdded %1 %2 %3").arg(plate).arg(added.name()).arg(added.type());
    });
    connect(plates, &CPlates::groupRemoved, this,
            [&](int plate, const QString &name) { log << QStringLiteral("groupRemoved %1 %2").arg(plate).arg(name); });
    connect(plates, &CPlates::dataChanged, this, [&](int plate) { log << QStringLiteral("dataChanged %1").arg(plate); });
    test->undoStack()->undo();
    QCOMPARE(log, (QStringList{"groupAdded 1 Ctl 1", "groupRemoved 1 X - Copy", "dataChanged 1"}));
    QCOMPARE(wellOf(*test, 1, QStringLiteral("C2")).group().name(), QStringLiteral("Ctl"));
    // After undo, experiment 1's curve lists "Ctl" among its groups again.
    QCOMPARE(TestSupport::curvesText(*test->experimentList()->find(1)),
             QStringLiteral("Std{1:1,2:0}#aa0000[Std#cdffcd Ctl#00aa00 Unk#0000aa]"));
}

// kind selects the command. record is the expected audit line, with old and new units for a units
// change and "---" for precision. analyte is the expected last line of analytesText.
void tst_PasteCommands::analyteRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("analyte");

    QTest::newRow("units") << "units" << "Analyte 2 | Change Units of Measure | QString:pg/mL | QString:IU/mL"
                           << "2 Analyte 2 |  | IU/mL | 2 | 1 | ";
    QTest::newRow("precision") << "precision" << "Analyte 2 | Set Precision | QString:--- | QString:---"
                               << "2 Analyte 2 |  | pg/mL | 4 | 1 | ";
    // Checks that a precision of 0 is written as given.
    QTest::newRow("precision zero") << "precision zero" << "Analyte 2 | Set Precision | QString:--- | QString:---"
                                    << "2 Analyte 2 |  | pg/mL | 0 | 1 | ";
}

void tst_PasteCommands::analyteRecords()
{
    QFETCH(QString, kind);
    QFETCH(QString, record);
    QFETCH(QString, analyte);

    auto test = m_fixture->makeTest();
    CAnalytes *analytes = test->analyteList();
    analytes->add();
    analytes->add();
    const QString initial = analytesText(*test);
    // The two spies together show that doing either command emits exactly one of the two signals.
    QSignalSpy units(analytes, &CAnalytes::unitsChanged);
    QSignalSpy precision(analytes, &CAnalytes::precisionChanged);

    QUndoCommand *command = nullptr;
    if (kind == QLatin1String("units"))
        command = new QSetUnitsCommand(2, analytes, QStringLiteral("IU/mL"));
    else
        command = new ChangeAnalytePrecisionCommand(2, kind == QLatin1String("precision") ? 4 : 0, analytes);
    QVERIFY(test->doCommand(command));
    // Only the last line, analyte 2, is compared, because analyte 1 is not touched.
    QCOMPARE(analytesText(*test).split(QLatin1Char('\n')).constLast(), analyte);
    QCOMPARE(trailText(*test->auditTrail()), QStringList{record});
    QCOMPARE(units.count() + precision.count(), 1);

    for (int round = 0; round < 2; ++round) {
        test->undoStack()->undo();
        QCOMPARE(analytesText(*test), initial);
        QVERIFY(test->auditTrail()->messages().isEmpty());
        test->undoStack()->redo();
        QCOMPARE(analytesText(*test).split(QLatin1Char('\n')).constLast(), analyte);
        QCOMPARE(trailText(*test->auditTrail()), QStringList{record});
    }
}

// A new analyte starts at precision 2, as the check after the first undo shows. Precision is then
// set to 5 outside the undo stack. Redo still sets 4, and the following undo restores 5, not 2, so
// the old value is read at each redo rather than when the command was made.
void tst_PasteCommands::precisionIsReadAtEachRedo()
{
    auto test = m_fixture->makeTest();
    CAnalytes *analytes = test->analyteList();
    const int analyte = analytes->add();
    test->doCommand(new ChangeAnalytePrecisionCommand(analyte, 4, analytes));
    test->undoStack()->undo();
    QCOMPARE(analytes->find(analyte)->precision(), 2);
    analytes->setPrecision(analyte, 5);
    // The record names the analyte as it is called when written.
    analytes->rename(analyte, QStringLiteral("IL-6"), false);
    test->undoStack()->redo();
    QCOMPARE(analytes->find(analyte)->precision(), 4);
    QCOMPARE(test->auditTrail()->messages().constLast().entity(), QStringLiteral("IL-6"));
    test->undoStack()->undo();
    QCOMPARE(analytes->find(analyte)->precision(), 5);
}

// A free name is taken. The other analyte's name, or an empty name, leaves "Analyte 1" unchanged.
void tst_PasteCommands::renameAnalyte_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("renamed");

    QTest::newRow("free name") << "IL-6" << "IL-6";
    QTest::newRow("name of the other analyte") << "Analyte 2" << "Analyte 1";
    QTest::newRow("empty name") << "" << "Analyte 1";
}

void tst_PasteCommands::renameAnalyte()
{
    QFETCH(QString, newName);
    QFETCH(QString, renamed);

    auto test = m_fixture->makeTest();
    CAnalytes *analytes = test->analyteList();
    analytes->add();
    analytes->add();
    const QString initial = analytesText(*test);
    // Arguments are the old name, the new name and analyte id 1.
    auto *command = new RenameAnalyteCommand(QStringLiteral("Analyte 1"), newName, 1, analytes);
    QCOMPARE(command->text(), QStringLiteral("Rename Analyte"));
    // Refused names stay on the stack: the analyte table tests them first.
    QVERIFY(test->doCommand(command));
    // In every row there is exactly one command on the stack, including refused renames.
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(analytes->find(1)->name(), renamed);
    QCOMPARE(analytes->find(2)->name(), QStringLiteral("Analyte 2"));
    // Renaming writes no audit record, both when first done and after redo.
    QVERIFY(test->auditTrail()->messages().isEmpty());
    test->undoStack()->undo();
    // Undo restores the full analyte text, including analyte 2.
    QCOMPARE(analytesText(*test), initial);
    test->undoStack()->redo();
    QCOMPARE(analytes->find(1)->name(), renamed);
    QVERIFY(test->auditTrail()->messages().isEmpty());
}

// Generates main with a console application only. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_PasteCommands)
#include "tst_pastecommands.moc"
