/*
 * Qt Test suite for the document's undoable commands, checking what each writes to the audit trail
 * and that undo and redo put the document back exactly. A shared TestEnvironment is built once in
 * initTestCase, and every test takes a fresh CTest from it with makeTest, so no state carries
 * between tests or data rows. Commands enter through test->doCommand or a manager's own doCommand,
 * and results are compared as text dumps (managerText, testText, trailText) or as the list of
 * record entities. ProbeCommand gives an audited command that changes nothing, and
 * PlateEditCommand wraps an arbitrary plate edit with snapshot, group-removal listening and
 * restore. The last two tests check that both doors refuse invalid commands and refuse pushes made
 * while the stack is undoing or redoing.
 */
#include "CommandTestSupport.h"
#include "DocumentDump.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "AddExperimentCommand.h"
#include "ChangeAnalytePrecisionCommand.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroups.h"
#include "ChangeSampleGroupColorCommand.h"
#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestDataManagerInternals.h"
#include "CUserConfigurationFile.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QAuditTrail.h"
#include "QChangeCurveColorCommand.h"
#include "QExperimentGroupRemovalListener.h"
#include "QPlateCommand.h"
#include "QRemoveSampleGroupCommand.h"
#include "QRemoveStandardCurveCommand.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "QRenameQuadrantCommand.h"
#include "QReplaceStandardCurveCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "QSetSampleIdCommand.h"
#include "StandardCurve.h"
#include "testsupport.h"

#include <QAction>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

using TestSupport::addStandard;
using TestSupport::managerText;
using TestSupport::firstDifference;
using TestSupport::testText;
using TestSupport::trailText;
using TestSupport::wells;

namespace {

// An audited edit that changes nothing: only its record shows.
class ProbeCommand : public QManagerCommand
{
public:
    // The name is both the record's entity and part of the command text, so one string identifies
    // a probe in the trail.
    ProbeCommand(CTestDataManager *manager, const QString &name, QUndoCommand *parent = nullptr)
        : QManagerCommand(manager, parent)
        , m_name(name)
    {
        // The command text becomes the record's description: a probe named "Plate 1" is recorded
        // as "Probe Plate 1", as defaultValuesAndStamps checks.
        setText(QStringLiteral("Probe ") + name);
    }

    // The trail stores this as the record's entity, and entities() reads it back, so tests can
    // tell probes apart by name alone.
    QString entity() const override { return m_name; }

private:
    // Set once in the constructor and never changed.
    QString m_name;
};

// A plate edit as the plate editor's commands make them: snapshot, change,
// and on undo the restore, the group announcements and the experiments
// put back.
class PlateEditCommand : public QPlateCommand
{
public:
    // The edit function receives the plates manager and does the actual change on redo; the
    // experiments pointer is used only by the listener, which records what the edit removes from
    // experiments. The command is always built without a parent.
    PlateEditCommand(int plate, CPlates *plates, CExperiments *experiments, std::function<void(CPlates *)> edit)
        : QPlateCommand(plate, plates, nullptr)
        , m_edit(std::move(edit))
        , m_listener(new QExperimentGroupRemovalListener(experiments))
    {
        setText(QStringLiteral("Plate Edit"));
    }
    // The listener is created without a parent here, so the command releases it itself, through
    // deleteLater.
    ~PlateEditCommand() override { m_listener->deleteLater(); }

    // Order matters: the snapshot is taken before the edit so undo can restore the pre-edit plate,
    // and the listener records only during the edit, so experiment changes made afterwards are not
    // replayed on undo (listenerEdges shows that changes made while not listening are not
    // restored).
    void redo() override
    {
        QPlateCommand::redo();
        // Must come before m_edit; a snapshot taken afterwards would make undo a no-op.
        saveManagerState();
        m_listener->listenForGroupRemovals();
        m_edit(plateManager());
        // Stopping here keeps the recorded set to exactly what this edit removed.
        m_listener->stopListening();
    }

    // Restores the plate snapshot, then announces the groups the restore removed and those it
    // added back, then restores the experiments now that their groups exist again, and finally
    // tells views the plate changed. plateRestoreAnnouncesGroups expects removals to be announced
    // before additions.
    void undo() override
    {
        QPlateCommand::undo();
        restoreManagerState();
        fireGroupRemovedSignals();
        fireGroupAddedSignals();
        m_listener->restoreExperimentsToBeforeGroupsRemoved();
        emit plateManager()->dataChanged(plateId());
    }

private:
    // Run on every redo, so it must produce the same change each time it is called.
    std::function<void(CPlates *)> m_edit;
    // Owned by this command and released in the destructor.
    QExperimentGroupRemovalListener *m_listener;
};

// Returns the entity of each audit message in trail order, so a whole trail can be compared with
// one QStringList.
QStringList entities(const QAuditTrail *trail)
{
    QStringList result;
    const QList<CAuditMessage> messages = trail->messages();
    for (const CAuditMessage &message : messages)
        result << message.entity();
    return result;
}

// "a(b c)": audited a with audited children b and c; "(b c)": the children
// under a plain group; "a": a single audited command.
QUndoCommand *buildStructure(const QString &structure, CTestDataManager *manager)
{
    // Position of the opening bracket, or -1 for a bare name such as "a".
    const qsizetype open = structure.indexOf(QLatin1Char('('));
    // For "a(b c)" open is 1 and head is "a"; for "(b c)" open is 0 and head is empty; for "a" the
    // whole string is the head.
    const QString head = open < 0 ? structure : structure.left(open);
    // An empty head gives a plain QUndoCommand, which writes no record, so the children's records
    // are the ones that show; otherwise the parent is itself an audited probe.
    QUndoCommand *parent = head.isEmpty() ? new QUndoCommand(QStringLiteral("Group")) : new ProbeCommand(manager, head);
    if (open >= 0) {
        // mid(open + 1) drops the opening bracket and chopped(1) drops the closing one, so "a(b
        // c)" yields "b c" and the children "b" and "c". The structure must end with ')' and use
        // single spaces.
        const QStringList children = structure.mid(open + 1).chopped(1).split(QLatin1Char(' '));
        for (const QString &child : children)
            new ProbeCommand(manager, child, parent);
    }
    // The caller takes ownership; the children are owned by this parent through the QUndoCommand
    // parent argument.
    return parent;
}

// Experiment 1 with three curves, experiment 2 (relative potency) with none.
void addExperiments(CExperiments *experiments)
{
    // In a fresh test these are ids 1 and 2, which the expected dumps and makeExperimentCommand
    // rely on.
    const int first = experiments->add();
    const int second = experiments->add();
    // Only the second experiment changes type; the dumps show it as "2 Experiment 2 2".
    experiments->setExperimentType(second, CExperimentData::RelativePotency);
    // Both maps are keyed 1 and 2; the dump writes fitA as "{1:0,2:1}" and fitB as "{1:6,2:7}".
    CCurveFitMap fitA;
    fitA.setCurveFit(1, CCurveFit::FourPL);
    fitA.setCurveFit(2, CCurveFit::FivePL);
    CCurveFitMap fitB;
    fitB.setCurveFit(1, CCurveFit::Linear);
    fitB.setCurveFit(2, CCurveFit::CubicSpline);
    experiments->addStandardCurve(first, QStringLiteral("Std A"), fitA, QColor("#ff0000"), false);
    experiments->addSampleGroupToCurve(first, 0, QStringLiteral("A"), QColor("#00ff00"));
    experiments->addSampleGroupToCurve(first, 0, QStringLiteral("B"), QColor("#0000ff"));
    experiments->addSampleGroupToCurve(first, 0, QStringLiteral("C"), QColor("#ffff00"));
    experiments->addStandardCurve(first, QStringLiteral("Std B"), fitB, QColor("#00ffff"), false);
    experiments->addSampleGroupToCurve(first, 1, QStringLiteral("A"), QColor("#ff00ff"));
    // Std D has an empty fit map, dumped as "{}".
    experiments->addStandardCurve(first, QStringLiteral("Std D"), CCurveFitMap(), QColor("#808080"), false);
    experiments->addSampleGroupToCurve(first, 2, QStringLiteral("E"), QColor("#101010"));
    // A sample group with the same name as its own standard, so the "replace curve" row can show
    // that renaming the curve renames that group too: it dumps as "Std C#cdffcd" afterwards while
    // E keeps its name.
    experiments->addSampleGroupToCurve(first, 2, QStringLiteral("Std D"), QColor("#cdffcd"));
}

// A fit map with a single entry under key 1, used where only one key matters.
CCurveFitMap fitOf(CCurveFit::FitOption fit)
{
    CCurveFitMap map;
    map.setCurveFit(1, fit);
    return map;
}

// Turns a data-row name into a command on experiment 1 or on the experiment list. An unknown name
// gives nullptr, which experimentCommands fails at QVERIFY(command).
QUndoCommand *makeExperimentCommand(const QString &kind, CExperiments *experiments)
{
    if (kind == QLatin1String("add curve with fit map"))
        return new QAddStandardCurveCommand(1, experiments, QStringLiteral("Std C"), fitOf(CCurveFit::Robust5PL),
                                            false);
    // Same name as the row above but with no fit map and the trailing flag set; the expected dump
    // gives this curve an empty map.
    if (kind == QLatin1String("add curve learning its fit map"))
        return new QAddStandardCurveCommand(1, experiments, QStringLiteral("Std C"), true);
    // Replaces curve 2 (Std D) with Std C under a new fit, colour and flag.
    if (kind == QLatin1String("replace curve"))
        return new QReplaceStandardCurveCommand(1, experiments, 2, QStringLiteral("Std C"),
                                                fitOf(CCurveFit::Robust4PL), QColor("#123456"), true);
    // Removes curve 0, Std A, recorded with "Std A" as before.
    if (kind == QLatin1String("remove curve"))
        return new QRemoveStandardCurveCommand(1, experiments, 0);
    // Adds D to curve 1 (Std B), whose only group is A.
    if (kind == QLatin1String("add sample group"))
        return new QAddSampleGroupCommand(1, experiments, 1, QStringLiteral("D"), QColor("#112233"));
    // Removes B from curve 0, leaving A and C.
    if (kind == QLatin1String("remove sample group"))
        return new QRemoveSampleGroupCommand(1, experiments, 0, QStringLiteral("B"));
    if (kind == QLatin1String("curve colour"))
        return new QChangeCurveColorCommand(1, experiments, 0, QColor("#abcdef"));
    if (kind == QLatin1String("sample group colour"))
        return new ChangeSampleGroupColorCommand(1, experiments, 0, QStringLiteral("B"), QColor("#abcdef"));
    if (kind == QLatin1String("add quantitative experiment"))
        return new AddExperimentCommand(experiments, CExperimentData::Quantitative);
    // Built from the raw value 1 rather than a named enumerator; the expected record still reads
    // "Add Experiment (Quantitative)" while the dump shows type 1.
    if (kind == QLatin1String("add experiment of type 1"))
        return new AddExperimentCommand(experiments, CExperimentData::ExperimentType(1));
    if (kind == QLatin1String("add relative potency experiment"))
        return new AddExperimentCommand(experiments, CExperimentData::RelativePotency);
    return nullptr;
}

} // namespace

// Builds a command on a test, for the door tests.
using DoorCommand = std::function<QUndoCommand *(CTest &)>;
// Needed so the std::function can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(DoorCommand)

class tst_Commands : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests and builds the shared environment.
    void initTestCase();
    void cleanupTestCase();

    // Each _data slot feeds its same-named test one run per row.
    void auditRecords_data();
    void auditRecords();
    void defaultValuesAndStamps();
    void undoKeepsOthersRecords();
    void idsComeBack();
    void plateRestoreAnnouncesGroups();
    void longGroupNamesSurviveUndo();
    void plateUndoRestoresCurveCache();

    void experimentCommands_data();
    void experimentCommands();
    void addExperimentAnnouncesType();
    void colourUndoUsesColourAtRedo();
    void addingShownSampleGroupUndoesNothing();
    void replaceChildrenOfPlainGroup();

    void listenerRestoresRemovedStandard();
    void listenerEdges();

    // These two groups compare the whole document before and after, so any unexpected change fails
    // them.
    void invalidCommandRefusedAtEitherDoor_data();
    void invalidCommandRefusedAtEitherDoor();
    void pushDuringUndoOrRedoRefused_data();
    void pushDuringUndoOrRedoRefused();

private:
    // Built once and shared by every test; each test still gets its own CTest through makeTest.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
};

// A failure here aborts the whole suite, with the environment's error as the message.
void tst_Commands::initTestCase()
{
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
}

void tst_Commands::cleanupTestCase()
{
    // Destroys the environment after the last test.
    m_fixture.reset();
}

// A record comes from the topmost audited command only: the children of an audited parent write
// nothing, while the children of a plain group each write one.
void tst_Commands::auditRecords_data()
{
    QTest::addColumn<QString>("structure");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("top-level command") << "a" << QStringList{"a"};
    QTest::newRow("child of an audited parent") << "a(b)" << QStringList{"a"};
    QTest::newRow("audited parent of two") << "a(b c)" << QStringList{"a"};
    QTest::newRow("two children of a plain group") << "(b c)" << QStringList{"b", "c"};
}

// Pushes the structure after one earlier record, then checks that undo removes only the
// structure's records and redo brings them back in place.
void tst_Commands::auditRecords()
{
    QFETCH(QString, structure);
    QFETCH(QStringList, records);

    auto test = m_fixture->makeTest();
    QAuditTrail *trail = test->auditTrail();
    // The earlier record shows that undo removes the command's own records and not what is already
    // in the trail.
    test->doCommand(new ProbeCommand(test->experimentList(), QStringLiteral("earlier")));
    const QStringList earlier{QStringLiteral("earlier")};

    // doCommand returns false when it refuses a command, so QVERIFY also checks acceptance.
    QVERIFY(test->doCommand(buildStructure(structure, test->experimentList())));
    QCOMPARE(entities(trail), earlier + records);
    test->undoStack()->undo();
    QCOMPARE(entities(trail), earlier);
    test->undoStack()->redo();
    QCOMPARE(entities(trail), earlier + records);
    // The second undo removes the earlier probe, leaving the trail empty.
    test->undoStack()->undo();
    test->undoStack()->undo();
    QCOMPARE(entities(trail), QStringList());
}

void tst_Commands::defaultValuesAndStamps()
{
    auto test = m_fixture->makeTest();
    test->auditTrail()->setUsername(QStringLiteral("reviewer"));
    test->auditTrail()->setHostname(QStringLiteral("bench-3"));
    // One second of slack keeps the timestamp check valid even if the record's time is coarser
    // than the current clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    test->doCommand(new ProbeCommand(test->plateList(), QStringLiteral("Plate 1")));
    const CAuditMessage record = test->auditTrail()->messages().constLast();
    QCOMPARE(record.entity(), QStringLiteral("Plate 1"));
    QCOMPARE(record.description(), QStringLiteral("Probe Plate 1"));
    // A command that sets no before or after value records "---" for both.
    QCOMPARE(record.before(), QVariant(QStringLiteral("---")));
    QCOMPARE(record.after(), QVariant(QStringLiteral("---")));
    QCOMPARE(record.userId(), QStringLiteral("reviewer"));
    QCOMPARE(record.hostName(), QStringLiteral("bench-3"));
    QVERIFY(!record.hasSignature());
    QVERIFY(record.time() >= before);
    // The timestamp carries the local offset, not UTC.
    QCOMPARE(record.time().offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());

    // Audited commands never merge.
    ProbeCommand probe(test->plateList(), QStringLiteral("x"));
    // A command id of -1 tells QUndoStack never to try merging, and mergeWith refuses even the
    // command itself.
    QCOMPARE(probe.id(), -1);
    QVERIFY(!probe.mergeWith(&probe));
}

// Undo must take out only the command's own record, even when other records were logged after it.
void tst_Commands::undoKeepsOthersRecords()
{
    auto test = m_fixture->makeTest();
    QAuditTrail *trail = test->auditTrail();
    test->doCommand(new ProbeCommand(test->experimentList(), QStringLiteral("edit")));

    // These two records are logged straight into the trail, not by a command, so no undo owns
    // them.
    CAuditMessage signature;
    signature.setHasSignature(true);
    signature.setEntity(QStringLiteral("signature"));
    trail->logMessage(signature);
    CAuditMessage imported;
    imported.setEntity(QStringLiteral("read"));
    trail->logMessage(imported);

    // The edit's record is first in the trail, yet only it goes; the signature and the imported
    // record stay in order.
    test->undoStack()->undo();
    QCOMPARE(entities(trail), (QStringList{"signature", "read"}));
    QVERIFY(trail->messages().constFirst().hasSignature());
    test->undoStack()->redo();
    // Redo appends the record at the end, after the records logged meanwhile.
    QCOMPARE(entities(trail), (QStringList{"signature", "read", "edit"}));

    // A child under an audited parent wrote nothing and takes nothing.
    test->doCommand(buildStructure(QStringLiteral("p(c)"), test->experimentList()));
    // Undoing p(c) removes only p's record, since the child wrote none.
    test->undoStack()->undo();
    QCOMPARE(entities(trail), (QStringList{"signature", "read", "edit"}));
    test->undoStack()->undo();
    QCOMPARE(entities(trail), (QStringList{"signature", "read"}));
    // With nothing of its own in the trail an undo removes nothing.
    test->undoStack()->undo();
    QCOMPARE(entities(trail), (QStringList{"signature", "read"}));
}

// An undone addition gives its id back, so redo and later additions reuse the same numbers.
void tst_Commands::idsComeBack()
{
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    // Added directly, not through a command, so it has id 1 and no undo entry.
    const int existing = experiments->add();
    CExperimentData *item = experiments->find(existing);

    test->doCommand(new AddExperimentCommand(experiments, CExperimentData::Quantitative));
    QCOMPARE(experiments->ids(), (QList<int>{1, 2}));
    // nextId is the id the next addition will receive.
    QCOMPARE(TestSupport::nextId(*experiments), 3);
    test->undoStack()->undo();
    QCOMPARE(experiments->ids(), QList<int>{1});
    QCOMPARE(TestSupport::nextId(*experiments), 2);
    // The restored items are new objects under their old ids and names.
    QVERIFY(experiments->find(existing) != item);
    QCOMPARE(experiments->find(existing)->name(), QStringLiteral("Experiment 1"));
    test->undoStack()->redo();
    QCOMPARE(experiments->ids(), (QList<int>{1, 2}));
    QCOMPARE(experiments->find(2)->name(), QStringLiteral("Experiment 2"));
    // After redo restored id 2, the next direct addition gets 3.
    QCOMPARE(experiments->add(), 3);
}

// Undoing a plate edit must announce each group it removes and each it adds back, with plate id,
// name and type.
void tst_Commands::plateRestoreAnnouncesGroups()
{
    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    // Keep is untouched by the edit, so no signal should mention it on undo.
    plates->groupWells(plate, wells({"A1"}), CGroupData::Control, CReplicateData(), QStringLiteral("Keep"));
    plates->groupWells(plate, wells({"B1", "B2"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("Gone"));

    QStringList log;
    connect(plates, &CPlates::groupAdded, this, [&log](int p, CGroupData g) {
        log << QStringLiteral("added %1 %2 %3").arg(p).arg(g.name()).arg(g.type());
    });
    connect(plates, &CPlates::groupRemoved, this,
            [&log](int p, QString name) { log << QStringLiteral("removed %1 %2").arg(p).arg(name); });

    // The edit removes Gone and adds New; undo must reverse both.
    test->doCommand(new PlateEditCommand(plate, plates, test->experimentList(), [plate](CPlates *edited) {
        edited->ungroupWells(plate, wells({"B1", "B2"}));
        edited->groupWells(plate, wells({"C1"}), CGroupData::StandardCurve, CReplicateData(), QStringLiteral("New"));
    }));
    QCOMPARE(plates->localGroupNames(), (QList<QString>{"Keep", "New"}));
    // Cleared so the log holds only what undo emits.
    log.clear();

    test->undoStack()->undo();
    // New is announced as removed before Gone is announced as added, with Gone's original Unknown
    // type.
    QCOMPARE(log, (QStringList{"removed 1 New", QStringLiteral("added 1 Gone %1").arg(CGroupData::Unknown)}));
    QCOMPARE(plates->localGroupNames(), (QList<QString>{"Keep", "Gone"}));
    QCOMPARE(plates->groupType(QStringLiteral("Gone")), CGroupData::Unknown);
    QCOMPARE(plates->plate(plate)->wellAt(CWellLocation(QStringLiteral("B2"))).group().name(), QStringLiteral("Gone"));
    // The group-to-plate lookup is restored too, not only the wells.
    QCOMPARE(plates->findPlateIdForGroup(QStringLiteral("Gone")), plate);
}

void tst_Commands::longGroupNamesSurviveUndo()
{
    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    // 101 characters, used as a Control group name that must come back unchanged.
    const QString longName(101, QLatin1Char('L'));
    // Saved in an order in which each rebuilt group's default name is taken
    // by a name that comes later.
    plates->groupWells(plate, wells({"A1"}), CGroupData::StandardCurve, CReplicateData(),
                       QStringLiteral("Standard Curve Group 2"));
    // An empty name takes a default, which the check below shows is "Standard Curve Group 1".
    plates->groupWells(plate, wells({"A2"}), CGroupData::StandardCurve, CReplicateData(), QString());
    // groupWells returns the name actually used; the long name is kept as given.
    QCOMPARE(plates->groupWells(plate, wells({"A3"}), CGroupData::Control, CReplicateData(), longName), longName);
    const QList<QString> saved = plates->localGroupNames();
    // Names are listed in the order the groups were made.
    QCOMPARE(saved, (QList<QString>{"Standard Curve Group 2", "Standard Curve Group 1", longName}));

    // The added group U gives undo something to reverse.
    test->doCommand(new PlateEditCommand(plate, plates, test->experimentList(), [plate](CPlates *edited) {
        edited->groupWells(plate, wells({"D1"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("U"));
    }));
    test->undoStack()->undo();
    // Same names in the same order after undo, with no defaults reassigned.
    QCOMPARE(plates->localGroupNames(), saved);
    QCOMPARE(plates->groupType(longName), CGroupData::Control);
    QCOMPARE(plates->findPlateIdForGroup(longName), plate);
    QCOMPARE(plates->plate(plate)->wellAt(CWellLocation(QStringLiteral("A3"))).group().name(), longName);
}

// Undo must bring back the cached standard curve, not only the well responses.
void tst_Commands::plateUndoRestoresCurveCache()
{
    auto test = m_fixture->makeTest();
    const int analyte = test->analyteList()->add();
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    // addStandard returns the group name of the standard it builds.
    const QString group = addStandard(*test, plate, 0, QStringLiteral("Std"));
    const StandardCurve before = plates->standardCurve(group, CCurveFit::FourPL, analyte);

    test->doCommand(new PlateEditCommand(plate, plates, test->experimentList(), [plate, analyte](CPlates *edited) {
        // Changing one standard well's response changes the fitted curve.
        edited->setResponse(plate, CWellLocation(0, 0), 30000, analyte);
    }));
    const StandardCurve edited = plates->standardCurve(group, CCurveFit::FourPL, analyte);
    // A new response gives a curve with a new id and new values.
    QVERIFY(edited.curveId() != before.curveId());
    QVERIFY(edited.responseHighToLowConc() != before.responseHighToLowConc());

    test->undoStack()->undo();
    const StandardCurve restored = plates->standardCurve(group, CCurveFit::FourPL, analyte);
    // The restored curve keeps the id it had before the edit.
    QCOMPARE(restored.curveId(), before.curveId());
    QCOMPARE(restored.responseHighToLowConc(), before.responseHighToLowConc());
    // The well is back at the response addStandard gave it.
    QCOMPARE(plates->plate(plate)->wellAt(CWellLocation(0, 0)).response(analyte),
             TestSupport::logistic(1000));

    test->undoStack()->redo();
    // Redo gives the edited curve's values again.
    QCOMPARE(plates->standardCurve(group, CCurveFit::FourPL, analyte).responseHighToLowConc(),
             edited.responseHighToLowConc());
}

// Each row names a command, the record it must write and the dump expected after it runs.
void tst_Commands::experimentCommands_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("state");

    // Dumps of the three curves from addExperiments: name, fit map by key, colour, then each
    // sample group with its colour in brackets.
    const QString c0 = QStringLiteral("Std A{1:0,2:1}#ff0000[A#00ff00 B#0000ff C#ffff00]");
    const QString c1 = QStringLiteral("Std B{1:6,2:7}#00ffff[A#ff00ff]");
    const QString c2 = QStringLiteral("Std D{}#808080[E#101010 Std D#cdffcd]");
    // A curve without a colour of its own takes the palette's first colour.
    const QString palette = CExperimentData::HALVARD_COLORS.at(0).name();
    // Builds the expected dump: "next" is 3, or 4 when a third experiment is added, then one line
    // per experiment as id, name, type and its curves joined by " | ". For the quantitative row
    // the result ends "\n2 Experiment 2 2 \n3 Experiment 3 0 ", each experiment line ending with a
    // space.
    const auto state = [](const QStringList &curves, const QString &extra = QString()) {
        return QStringLiteral("next ") + (extra.isEmpty() ? QStringLiteral("3") : QStringLiteral("4"))
            + QStringLiteral("\n1 Experiment 1 0 ") + curves.join(QStringLiteral(" | "))
            + QStringLiteral("\n2 Experiment 2 2 ") + (extra.isEmpty() ? QString() : QLatin1Char('\n') + extra);
    };
    // The value a record holds when it has no before or after.
    const QString none = QStringLiteral("---");

    QTest::newRow("add curve with fit map")
        << "add curve with fit map" << "Experiment 1" << "Add Standard Curve" << none << "Std C"
        << state({c0, c1, c2, QStringLiteral("Std C{1:4}") + palette + QStringLiteral("[]")});
    QTest::newRow("add curve learning its fit map")
        << "add curve learning its fit map" << "Experiment 1" << "Add Standard Curve" << none << "Std C"
        << state({c0, c1, c2, QStringLiteral("Std C{}") + palette + QStringLiteral("[Std C#cdffcd]")});
    // Before and after are the curve names; the group named like the old standard is renamed with
    // it, while E keeps its name.
    QTest::newRow("replace curve") << "replace curve" << "Experiment 1" << "Change Curve Parameters" << "Std D"
                                   << "Std C"
                                   << state({c0, c1, QStringLiteral("Std C{1:5}#123456[E#101010 Std C#cdffcd]")});
    QTest::newRow("remove curve") << "remove curve" << "Experiment 1" << "Remove Standard Curve" << "Std A" << none
                                  << state({c1, c2});
    // Before and after list the curve's sample groups joined by ", ".
    QTest::newRow("add sample group")
        << "add sample group" << "Experiment 1" << "Add Sample Group - Std B" << "A" << "A, D"
        << state({c0, QStringLiteral("Std B{1:6,2:7}#00ffff[A#ff00ff D#112233]"), c2});
    QTest::newRow("remove sample group")
        << "remove sample group" << "Experiment 1" << "Remove Sample Group - Std A" << "A, B, C" << "A, C"
        << state({QStringLiteral("Std A{1:0,2:1}#ff0000[A#00ff00 C#ffff00]"), c1, c2});
    // Colour changes write no before or after value.
    QTest::newRow("curve colour") << "curve colour" << "Experiment 1" << "Change Curve Color" << none << none
                                  << state({QStringLiteral("Std A{1:0,2:1}#abcdef[A#00ff00 B#0000ff C#ffff00]"), c1, c2});
    QTest::newRow("sample group colour")
        << "sample group colour" << "Experiment 1" << "Change Sample Group Color" << none << none
        << state({QStringLiteral("Std A{1:0,2:1}#ff0000[A#00ff00 B#abcdef C#ffff00]"), c1, c2});
    QTest::newRow("add quantitative experiment")
        << "add quantitative experiment" << "Experiment 3" << "Add Experiment (Quantitative)" << none << none
        << state({c0, c1, c2}, QStringLiteral("3 Experiment 3 0 "));
    QTest::newRow("add experiment of type 1")
        << "add experiment of type 1" << "Experiment 3" << "Add Experiment (Quantitative)" << none << none
        << state({c0, c1, c2}, QStringLiteral("3 Experiment 3 1 "));
    QTest::newRow("add relative potency experiment")
        << "add relative potency experiment" << "Experiment 3" << "Add Experiment (Relative Potency)" << none << none
        << state({c0, c1, c2}, QStringLiteral("3 Experiment 3 2 "));
}

// Runs the row's command, then checks the dump and the single record after do, undo, redo and undo
// again.
void tst_Commands::experimentCommands()
{
    QFETCH(QString, kind);
    QFETCH(QString, entity);
    QFETCH(QString, description);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, state);

    auto test = m_fixture->makeTest();
    // Two analytes are added before the experiments are built.
    test->analyteList()->add();
    test->analyteList()->add();
    CExperiments *experiments = test->experimentList();
    addExperiments(experiments);
    // Dump of the untouched experiments that each undo must return to.
    const QString initial = managerText(*experiments);
    QAuditTrail *trail = test->auditTrail();

    // A failing QCOMPARE inside this lambda returns only from the lambda; the failure is still
    // recorded, but the test carries on.
    const auto checkRecord = [&]() {
        // Exactly one record, the command's own, since the setup made no commands.
        QCOMPARE(trail->messages().size(), 1);
        const CAuditMessage record = trail->messages().constFirst();
        QCOMPARE(record.entity(), entity);
        QCOMPARE(record.description(), description);
        QCOMPARE(record.before(), QVariant(before));
        QCOMPARE(record.after(), QVariant(after));
    };

    QUndoCommand *command = makeExperimentCommand(kind, experiments);
    QVERIFY(command);
    QVERIFY(test->doCommand(command));
    QCOMPARE(managerText(*experiments), state);
    checkRecord();

    test->undoStack()->undo();
    QCOMPARE(managerText(*experiments), initial);
    // Undo removes the record again.
    QVERIFY(trail->messages().isEmpty());

    test->undoStack()->redo();
    QCOMPARE(managerText(*experiments), state);
    checkRecord();

    // Undoing after a redo must reach the same initial state as the first undo.
    test->undoStack()->undo();
    QCOMPARE(managerText(*experiments), initial);
}

// Adding an experiment announces it first with the default type, then announces the type change.
void tst_Commands::addExperimentAnnouncesType()
{
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    // Existing experiment at index 0 with id 1, so the new one is index 1, id 2.
    experiments->add();
    QStringList log;
    connect(experiments, &CExperiments::dataAdded, this, [&](int index) {
        // dataAdded passes an index and dataChanged passes an id, so each lambda looks the item up
        // its own way.
        log << QStringLiteral("dataAdded %1 type %2").arg(index).arg(experiments->at(index)->type());
    });
    connect(experiments, &CExperiments::dataChanged, this, [&](int id) {
        log << QStringLiteral("dataChanged %1 type %2").arg(id).arg(experiments->find(id)->type());
    });
    connect(experiments, &CExperiments::aboutToRemoveData, this,
            [&](int index) { log << QStringLiteral("aboutToRemoveData %1").arg(index); });
    connect(experiments, &CExperiments::dataRemoved, this, [&]() { log << QStringLiteral("dataRemoved"); });

    test->doCommand(new AddExperimentCommand(experiments, CExperimentData::RelativePotency));
    // The type is still 0 when dataAdded fires and 2 by dataChanged, so a listener of dataAdded
    // alone sees the wrong type.
    QCOMPARE(log, (QStringList{"dataAdded 1 type 0", "dataChanged 2 type 2"}));
    log.clear();
    test->undoStack()->undo();
    // Undo removes the item at index 1, announcing it before and after.
    QCOMPARE(log, (QStringList{"aboutToRemoveData 1", "dataRemoved"}));
    log.clear();
    test->undoStack()->redo();
    QCOMPARE(log, (QStringList{"dataAdded 1 type 0", "dataChanged 2 type 2"}));
    QCOMPARE(experiments->find(2)->name(), QStringLiteral("Experiment 2"));
    // The creator recorded is the security policy's user.
    QCOMPARE(experiments->find(2)->createdBy(), m_fixture->policy()->username());
}

// A colour command keeps for undo the colour present when it last redid, not when it was first
// built.
void tst_Commands::colourUndoUsesColourAtRedo()
{
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    addExperiments(experiments);
    test->doCommand(new QChangeCurveColorCommand(1, experiments, 0, QColor("#abcdef")));
    test->doCommand(new ChangeSampleGroupColorCommand(1, experiments, 0, QStringLiteral("A"), QColor("#abcdef")));
    // Both commands undone, so the next redos run from this point.
    test->undoStack()->undo();
    test->undoStack()->undo();
    // Set directly, outside the stack, so only a redo that reads the current colour can know them.
    experiments->setColorForCurve(1, 0, QColor("#111111"));
    experiments->setColorForSampleGroup(1, 0, QStringLiteral("A"), QColor("#222222"));
    test->undoStack()->redo();
    test->undoStack()->redo();
    QCOMPARE(experiments->find(1)->colorForStandardCurve(0), QColor("#abcdef"));
    QCOMPARE(experiments->find(1)->colorForSampleGroup(0, QStringLiteral("A")), QColor("#abcdef"));
    test->undoStack()->undo();
    test->undoStack()->undo();
    // Undo returns to the colours set by hand, not to the original #ff0000.
    QCOMPARE(experiments->find(1)->colorForStandardCurve(0), QColor("#111111"));
    QCOMPARE(experiments->find(1)->colorForSampleGroup(0, QStringLiteral("A")), QColor("#222222"));
}

// B is already on curve 0, so adding it changes nothing, not even its colour, and undoing must not
// remove it.
void tst_Commands::addingShownSampleGroupUndoesNothing()
{
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    addExperiments(experiments);
    const QString initial = managerText(*experiments);
    test->doCommand(new QAddSampleGroupCommand(1, experiments, 0, QStringLiteral("B"), QColor("#123123")));
    QCOMPARE(managerText(*experiments), initial);
    test->undoStack()->undo();
    QCOMPARE(managerText(*experiments), initial);
}

// The children of a plain group each write a record, and one undo of the group reverses all of
// them.
void tst_Commands::replaceChildrenOfPlainGroup()
{
    // "Set Fit for All Curves": one replace per curve under a plain group,
    // each with its own record.
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    addExperiments(experiments);
    const QString initial = managerText(*experiments);
    // Plain group: it writes no record of its own.
    auto *group = new QUndoCommand(QStringLiteral("Set Fit for All Curves"));
    const QList<CExperimentCurveItem> curves = experiments->find(1)->orderedStandards();
    // Only the first two curves, Std A and Std B, are replaced; Std D is untouched.
    for (int i = 0; i < 2; ++i)
        new QReplaceStandardCurveCommand(1, experiments, i, curves.at(i).standardName(), fitOf(CCurveFit::Linear),
                                         curves.at(i).color(), false, group);
    test->doCommand(group);
    // One record per child, both for Experiment 1.
    QCOMPARE(entities(test->auditTrail()), (QStringList{"Experiment 1", "Experiment 1"}));
    QCOMPARE(experiments->find(1)->orderedStandards().at(1).fit(), fitOf(CCurveFit::Linear));
    test->undoStack()->undo();
    // Undoing the group removes both records.
    QVERIFY(test->auditTrail()->messages().isEmpty());
    QCOMPARE(managerText(*experiments), initial);
}

// Removing a standard's wells drops every curve using it as standard and the same group from every
// curve listing it as a sample group; undo must restore all of it.
void tst_Commands::listenerRestoresRemovedStandard()
{
    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    CPlates *plates = test->plateList();
    CExperiments *experiments = test->experimentList();
    const int plate = plates->add();
    plates->groupWells(plate, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(), QStringLiteral("Std A"));
    plates->groupWells(plate, wells({"B1"}), CGroupData::StandardCurve, CReplicateData(), QStringLiteral("Std B"));
    plates->groupWells(plate, wells({"C1"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("U1"));
    plates->groupWells(plate, wells({"D1"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("U2"));

    // Std A is the standard of a curve in each experiment and a sample group
    // of a curve whose standard stays.
    const int first = experiments->add();
    const int second = experiments->add();
    // The first curve is built with the flag set, unlike the others.
    experiments->addStandardCurve(first, QStringLiteral("Std A"), fitOf(CCurveFit::FivePL), QColor("#ff0000"), true);
    experiments->addSampleGroupToCurve(first, 0, QStringLiteral("U1"), QColor("#00ff00"));
    experiments->addStandardCurve(first, QStringLiteral("Std B"), fitOf(CCurveFit::FourPL), QColor("#0000ff"), false);
    experiments->addSampleGroupToCurve(first, 1, QStringLiteral("U1"), QColor("#00ff00"));
    experiments->addSampleGroupToCurve(first, 1, QStringLiteral("Std A"), QColor("#ff00ff"));
    experiments->addStandardCurve(second, QStringLiteral("Std B"), fitOf(CCurveFit::FourPL), QColor("#00ffff"), false);
    experiments->addSampleGroupToCurve(second, 0, QStringLiteral("U2"), QColor("#010101"));
    experiments->addStandardCurve(second, QStringLiteral("Std A"), fitOf(CCurveFit::Linear), QColor("#808080"), false);
    experiments->addSampleGroupToCurve(second, 1, QStringLiteral("U2"), QColor("#020202"));
    experiments->addSampleGroupToCurve(second, 1, QStringLiteral("U1"), QColor("#030303"));
    const QString initial = managerText(*experiments);

    // Ungrouping both wells removes the Std A group from the plate.
    const auto removeStandard = [plate](CPlates *edited) { edited->ungroupWells(plate, wells({"A1", "A2"})); };
    test->doCommand(new PlateEditCommand(plate, plates, experiments, removeStandard));
    // Std A's curves are gone from both experiments, and Std A is gone from Std B's sample groups
    // in experiment 1; U1 and U2 stay.
    const QString removed = QStringLiteral("next 3\n1 Experiment 1 0 Std B{1:0}#0000ff[U1#00ff00]\n"
                                           "2 Experiment 2 0 Std B{1:0}#00ffff[U2#010101]");
    QCOMPARE(managerText(*experiments), removed);

    // Two rounds, since the listener's records are consumed on each restore, so each redo must
    // record afresh.
    for (int round = 0; round < 2; ++round) {
        test->undoStack()->undo();
        QCOMPARE(managerText(*experiments), initial);
        test->undoStack()->redo();
        QCOMPARE(managerText(*experiments), removed);
    }
}

// Drives the listener by hand to check its edge cases without a command.
void tst_Commands::listenerEdges()
{
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    addExperiments(experiments);
    // Built over the same experiments as the other tests.
    QExperimentGroupRemovalListener listener(experiments);
    listener.listenForGroupRemovals();

    // An experiment the cache does not know is skipped.
    QTest::ignoreMessage(QtWarningMsg, "Group removal in an experiment that was not cached: 7");
    // Experiment 7 does not exist, so nothing is restored for it.
    listener.curveRemoved(7, 0);
    // A sample group the cached curve does not list comes back without colour.
    listener.sampleGroupRemoved(1, 0, QStringLiteral("Z"));
    listener.stopListening();
    // Not recorded: the listener no longer listens.
    experiments->removeSampleGroup(1, 1, QStringLiteral("A"));

    listener.restoreExperimentsToBeforeGroupsRemoved();
    const CExperimentData *experiment = experiments->find(1);
    // Z is added after the groups the curve already had.
    QCOMPARE(experiment->sampleGroups(0), (QList<QString>{"A", "B", "C", "Z"}));
    QVERIFY(!experiment->colorForSampleGroup(0, QStringLiteral("Z")).isValid());
    QVERIFY(experiment->sampleGroups(1).isEmpty());
    // The skipped id 7 did not create an experiment.
    QCOMPARE(experiments->size(), 2);

    // The records are consumed.
    listener.restoreExperimentsToBeforeGroupsRemoved();
    QCOMPARE(experiment->sampleGroups(0).size(), 4);
}

// A refused command through the test or through a manager leaves the
// document, its undo stack and its audit trail as they were.
void tst_Commands::invalidCommandRefusedAtEitherDoor_data()
{
    // Each row names the door, a factory building the command on the row's own test, and which
    // manager's doCommand to use as the manager door.
    QTest::addColumn<bool>("throughManager");
    QTest::addColumn<DoorCommand>("make");
    QTest::addColumn<QString>("managerName");

    // The factories use plates at indexes 0 and 1, groups "Std" and "Ctl", well C1 and the first
    // experiment and analyte, all taken from the scene buildScene makes.
    const QList<std::pair<const char *, std::pair<QString, DoorCommand>>> commands{
        {"plate renamed to nothing",
         {QStringLiteral("plates"),
          [](CTest &test) -> QUndoCommand * {
              CPlates *plates = test.plateList();
              return new QRenameDataCommand(plates->idAt(0), plates->at(0)->name(), QString(), plates);
          }}},
        {"plate renamed to another's name",
         {QStringLiteral("plates"),
          [](CTest &test) -> QUndoCommand * {
              CPlates *plates = test.plateList();
              return new QRenameDataCommand(plates->idAt(0), plates->at(0)->name(), plates->at(1)->name(), plates);
          }}},
        {"experiment renamed to nothing",
         {QStringLiteral("experiments"),
          [](CTest &test) -> QUndoCommand * {
              CExperiments *experiments = test.experimentList();
              return new QRenameDataCommand(experiments->idAt(0), experiments->at(0)->name(), QString(),
                                            experiments);
          }}},
        {"group renamed to an existing group",
         {QStringLiteral("plates"),
          [](CTest &test) -> QUndoCommand * {
              return new QRenameGroupCommand(test.plateList()->idAt(0), QStringLiteral("Std"),
                                             QStringLiteral("Ctl"), test.plateList());
          }}},
        {"quadrant renamed to nothing",
         {QStringLiteral("plates"),
          [](CTest &test) -> QUndoCommand * {
              return new QRenameQuadrantCommand(test.plateList()->idAt(0), test.plateList(), CWellLocation::Quad1,
                                                QString());
          }}},
        {"outlier reason too long",
         {QStringLiteral("plates"),
          [](CTest &test) -> QUndoCommand * {
              // 1000 characters, far above the length the command accepts.
              return new QSetOutlierReasonCommand(test.plateList()->idAt(0), CWellLocation(QStringLiteral("C1")),
                                                  QString(1000, QLatin1Char('x')), test.plateList(),
                                                  test.analyteList()->idAt(0));
          }}},
        {"negative precision",
         {QStringLiteral("analytes"),
          [](CTest &test) -> QUndoCommand * {
              return new ChangeAnalytePrecisionCommand(test.analyteList()->idAt(0), -1, test.analyteList());
          }}},
    };
    // Each command runs once through the test and once through its manager, so seven commands make
    // fourteen rows.
    for (const auto &command : commands) {
        for (bool throughManager : {false, true}) {
            QTest::addRow("%s via %s", command.first, throughManager ? "manager" : "test")
                << throughManager << command.second.second << command.second.first;
        }
    }
}

// A refused command must return false and leave the stack, the trail and the document exactly as
// they were.
void tst_Commands::invalidCommandRefusedAtEitherDoor()
{
    QFETCH(bool, throughManager);
    QFETCH(DoorCommand, make);
    QFETCH(QString, managerName);

    auto test = m_fixture->makeTest();
    CommandTest::buildScene(*test);
    // One accepted edit first, so that the stack has an index to keep.
    QVERIFY(test->doCommand(new QSetSampleIdCommand(test->plateList()->idAt(0), QStringLiteral("U-9"),
                                                    CWellLocation(QStringLiteral("D1")), test->plateList())));
    // Snapshots taken after the accepted edit, so both must still match after the refusal.
    const QString document = testText(*test);
    const QStringList trail = trailText(*test->auditTrail());
    QCOMPARE(test->undoStack()->count(), 1);

    // Spies prove no change was even signalled, not only that the end state matches.
    QSignalSpy indexChanged(test->undoStack(), &QUndoStack::indexChanged);
    QSignalSpy trailChanged(test->auditTrail(), &QAuditTrail::auditTrailChanged);
    QUndoCommand *command = make(*test);
    bool ran = true;
    // The manager door is picked by managerName; any name other than plates or experiments goes to
    // analytes.
    if (!throughManager)
        ran = test->doCommand(command);
    else if (managerName == QLatin1String("plates"))
        ran = test->plateList()->doCommand(command);
    else if (managerName == QLatin1String("experiments"))
        ran = test->experimentList()->doCommand(command);
    else
        ran = test->analyteList()->doCommand(command);
    QVERIFY(!ran);
    QCOMPARE(test->undoStack()->count(), 1);
    // The index stays at 1, after the one accepted edit.
    QCOMPARE(test->undoStack()->index(), 1);
    QCOMPARE(indexChanged.count(), 0);
    QCOMPARE(trailChanged.count(), 0);
    QCOMPARE(trailText(*test->auditTrail()), trail);
    // Empty when the dumps match; otherwise the first differing part, shown as the failure
    // message.
    const QString difference = firstDifference(testText(*test), document);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A slot that reacts to an undo or redo by pushing an edit of its own would
// corrupt the stack: both doors refuse the push with a warning, and the
// undo or redo itself completes as if the slot had not been there.
void tst_Commands::pushDuringUndoOrRedoRefused_data()
{
    // Columns choose undo or redo, the door for the pushed edit, and how the stack is moved.
    QTest::addColumn<bool>("throughManager");
    QTest::addColumn<bool>("redo");
    // 0: undo() or redo(), 1: setIndex(), 2: the stack's own actions.
    QTest::addColumn<int>("how");
    // Row-name text for each value of how.
    static const char *const ways[] = {"call", "setIndex", "action"};
    // Two directions, two doors and three ways make twelve rows.
    for (bool redo : {false, true}) {
        for (bool throughManager : {false, true}) {
            for (int how : {0, 1, 2}) {
                QTest::addRow("%s by %s via %s", redo ? "redo" : "undo", ways[how],
                              throughManager ? "manager" : "test")
                    << throughManager << redo << how;
            }
        }
    }
}

// A slot reacts to the rename's undo or redo by pushing another edit; the push must be refused
// with a warning and the undo or redo must finish normally.
void tst_Commands::pushDuringUndoOrRedoRefused()
{
    QFETCH(bool, throughManager);
    QFETCH(bool, redo);
    QFETCH(int, how);

    auto test = m_fixture->makeTest();
    CommandTest::buildScene(*test);
    CPlates *plates = test->plateList();
    const int plate = plates->idAt(0);
    const QString before = testText(*test);
    const QStringList trailBefore = trailText(*test->auditTrail());
    // The rename is the command that gets undone or redone, and its nameChanged signal triggers
    // the slot.
    QVERIFY(test->doCommand(new QRenameDataCommand(plate, plates->at(0)->name(), QStringLiteral("Renamed"), plates)));
    const QString after = testText(*test);
    const QStringList trailAfter = trailText(*test->auditTrail());
    QVERIFY(after != before);
    // For redo the rename is undone first, so there is something to redo; the stack then ends at
    // index 1.
    if (redo)
        test->undoStack()->undo();

    int attempts = 0;
    bool accepted = false;
    // Fires during the undo or redo itself, which is the moment a push must be refused.
    const QMetaObject::Connection connection = connect(plates, &CTestDataManager::nameChanged, this, [&](int) {
        ++attempts;
        auto *intruder =
            new QSetSampleIdCommand(plate, QStringLiteral("Intruder"), CWellLocation(QStringLiteral("H12")), plates);
        // The intruder goes through the row's door; accepted must stay false.
        accepted = throughManager ? plates->doCommand(intruder) : test->doCommand(intruder);
    });
    // QTest fails the test unless a warning matching this text is printed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused the edit .*undoing or redoing")));
    DocumentUndoStack *stack = test->undoStack();
    if (how == 0) {
        if (redo)
            stack->redo();
        else
            stack->undo();
    } else if (how == 1) {
        // setIndex(1) redoes and setIndex(0) undoes the single command.
        stack->setIndex(redo ? 1 : 0);
    } else {
        // Owns the action, which is destroyed with it at the end of this block.
        QObject owner;
        QAction *action = redo ? stack->createRedoAction(&owner) : stack->createUndoAction(&owner);
        action->trigger();
    }
    // Disconnected so later changes to the plates do not run the slot.
    disconnect(connection);

    // Exactly one attempt shows the slot ran once and the stack was not moved again.
    QCOMPARE(attempts, 1);
    QVERIFY(!accepted);
    // Still one command on the stack: the intruder was not added.
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->index(), redo ? 1 : 0);
    // The document matches the plain result of the undo or redo, so the refused edit left no
    // trace.
    const QString difference = firstDifference(testText(*test), redo ? after : before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(trailText(*test->auditTrail()), redo ? trailAfter : trailBefore);
}

// Generates main() for the suite; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
