/*
 * Qt Test cases for the results document CTest and the small value types around it. One
 * TestEnvironment, made in initTestCase with USERNAME set to analyst, supplies the sandboxed
 * settings, the signed configuration and the shared services. Most cases build a fresh CTest from
 * it with makeTest, some with user settings of their own so that rule and parameter changes stay
 * inside the case. The first cases cover the undo stack, the clean state, reset, quiet
 * destruction, refitting and moving between threads. The rest check labels, display precision,
 * flag rules, raw-data names, standard names and raw-data import, several through data tables.
 */
#include "DocumentDump.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "AddExperimentCommand.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestDataManagerInternals.h"
#include "CurveFittingApi.h"
#include "CUserConfigurationFile.h"
#include "Fallible.h"
#include "FlagDataRule.h"
#include "InfoItem.h"
#include "QAuditTrail.h"
#include "QManagerCommand.h"
#include "StandardCurve.h"
#include "testsupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUndoStack>
#include <QtConcurrent>

#include <memory>

using TestSupport::addStandard;

namespace {

// Counts its own deletions, so a test can see which commands the stack
// dropped.
class CountingCommand : public QUndoCommand
{
public:
    // Sets the text "edit N" so a test can tell which command sits at each stack position. The
    // list pointed to must outlive the command, because the destructor appends to it.
    CountingCommand(int number, QList<int> *deleted)
        : m_number(number)
        , m_deleted(deleted)
    {
        setText(QStringLiteral("edit ") + QString::number(number));
    }
    // Appends only on destruction, so the list names exactly the commands already deleted.
    ~CountingCommand() override { m_deleted->append(m_number); }

private:
    int m_number;
    QList<int> *m_deleted;
};

// An audited experiment edit that may be refused.
class FallibleCommand : public QManagerCommand, public Fallible
{
public:
    // A QManagerCommand over the experiments manager that does nothing of its own. isValid()
    // returns the flag given here, which decides whether doCommand accepts it. The destructor sets
    // *deleted, so a test can see the document delete a refused command.
    FallibleCommand(CExperiments *experiments, bool valid, bool *deleted)
        : QManagerCommand(experiments, nullptr)
        , m_valid(valid)
        , m_deleted(deleted)
    {
        setText(QStringLiteral("Fallible"));
    }
    ~FallibleCommand() override { *m_deleted = true; }

    QString entity() const override { return QStringLiteral("entity"); }
    bool isValid() const override { return m_valid; }

private:
    bool m_valid;
    bool *m_deleted;
};

// Keeps the table rows short; a rule is active unless false is passed.
FlagDataRule rule(const QString &column, FlagDataRule::CompareType type, double target, bool active = true)
{
    return FlagDataRule(column, type, target, active);
}

} // namespace

// Registers the rule list as a metatype, which QTest::addColumn and QFETCH need for the flagRules
// table.
Q_DECLARE_METATYPE(QList<FlagDataRule>)

class tst_TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nullServicesAreReplaced();
    void givenServicesAreShared();
    void undoLimitDropsOldest();
    void refusedCommandChangesNothing();
    void cleanStateFollowsStack();
    void resetKeepsAnalytes();
    void destructionIsQuiet();
    void analysisParametersRefitCachedCurves();
    void builtOnPoolThread();

    void infoItem();

    void responseLabel_data();
    void responseLabel();
    void displayPrecisionPerSource_data();
    void displayPrecisionPerSource();
    void rulesEmptyUntilSourceSet();
    void flagRules_data();
    void flagRules();
    void builtInRecoveryRule();
    void columnInFlagRules();
    void rawDataColumnNames_data();
    void rawDataColumnNames();
    void availableStandardNames_data();
    void availableStandardNames();
    void externalCurves_data();
    void externalCurves();
    void loadRawDataByAnalyteName();

private:
    // Made once in initTestCase, shared by every case and reset in cleanupTestCase.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
    QByteArray m_savedUsername;
};

void tst_TestDocument::initTestCase()
{
    // The previous value is kept so cleanupTestCase can put it back. The cases expect the user
    // "analyst" in the audit trail and on new items.
    m_savedUsername = qgetenv("USERNAME");
    qputenv("USERNAME", "analyst");
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    // Tests without settings of their own read the configuration's place
    // from the sandbox.
    m_fixture->storeConfigurationLocation();
}

void tst_TestDocument::cleanupTestCase()
{
    // The environment is destroyed first, while USERNAME still reads analyst, and only then is the
    // variable restored.
    m_fixture.reset();
    qputenv("USERNAME", m_savedUsername);
}

// Stores 4.0 as the third analysis parameter in the sandboxed settings before the test exists;
// getLodCoefficient below reads it back. Getting 4.0 back proves the test's user settings were
// read from the file. The last lines store 2.5 again for later cases.
void tst_TestDocument::nullServicesAreReplaced()
{
    CUserConfigurationFile stored;
    stored.readSettings();
    stored.setAnalysisParameters(20, 20, 4.0, 2.5);
    stored.storeConfigurationSettings();

    // Three null services, and true as the last argument, which makes a template.
    CTest test(nullptr, nullptr, nullptr, true);
    QVERIFY(test.isTemplate());
    QVERIFY(test.userConfigurationFile());
    QVERIFY(test.instrumentConfigurationFile());
    // Read from their files, not merely constructed.
    QCOMPARE(test.userConfigurationFile()->getLodCoefficient(), 4.0);
    // The location that initTestCase stored in the sandbox.
    QCOMPARE(test.instrumentConfigurationFile()->algorithmConfigFileLocation(), m_fixture->configPath());
    QVERIFY(test.signalProcessor());
    QVERIFY(test.signalProcessor()->algorithmsInitialized());
    QVERIFY(dynamic_cast<CNoSecurityPolicy *>(test.securityPolicy().data()));

    QCOMPARE(test.auditTrail()->username(), QStringLiteral("analyst"));
    QCOMPARE(test.auditTrail()->hostname(), QString());
    QCOMPARE(test.dataSourceName(), QStringLiteral("Generic"));
    QCOMPARE(test.responseLabel(), QStringLiteral("Response"));
    // undoLimitDropsOldest relies on this limit.
    QCOMPARE(test.undoStack()->undoLimit(), 100);
    QVERIFY(!test.hasUnsavedChanges());
    QVERIFY(!test.secure());
    QVERIFY(test.fileName().isEmpty());
    QVERIFY(!test.executedOn().isValid());

    // The stack, the audit trail and every manager are children of the test and are deleted with
    // it; destructionIsQuiet relies on this.
    QCOMPARE(test.undoStack()->parent(), &test);
    QCOMPARE(test.auditTrail()->parent(), &test);
    QCOMPARE(test.analyteList()->parent(), &test);
    QCOMPARE(test.experimentList()->parent(), &test);
    QCOMPARE(test.plateList()->parent(), &test);
    // Analyte edits given to that manager run at once; the others share the stack.
    QVERIFY(!test.analyteList()->undoStack());
    QCOMPARE(test.experimentList()->undoStack(), test.undoStack());
    QCOMPARE(test.plateList()->undoStack(), test.undoStack());
    QCOMPARE(test.analyteList()->auditTrail(), test.auditTrail());
    QCOMPARE(test.experimentList()->auditTrail(), test.auditTrail());
    QCOMPARE(test.plateList()->auditTrail(), test.auditTrail());

    // The managers' new items carry the policy's user.
    const int experiment = test.experimentList()->add(QStringLiteral("Assay"));
    QCOMPARE(test.experimentList()->find(experiment)->createdBy(), QStringLiteral("analyst"));
    const int analyte = test.analyteList()->add(QStringLiteral("IL-6"));
    QCOMPARE(test.analyteList()->find(analyte)->createdBy(), QStringLiteral("analyst"));

    stored.setAnalysisParameters(20, 20, 2.5, 2.5);
    stored.storeConfigurationSettings();
}

void tst_TestDocument::givenServicesAreShared()
{
    auto test = m_fixture->makeTest();
    // These compare pointers, so the test holds the very objects it was given.
    QCOMPARE(test->securityPolicy(), m_fixture->policy());
    QCOMPARE(test->instrumentConfigurationFile(), m_fixture->instrumentSettings());
    QCOMPARE(test->userConfigurationFile(), m_fixture->userSettings());
    QVERIFY(!test->isTemplate());

    // Replacing the test's policy leaves the managers' one alone.
    auto other = QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy(nullptr));
    // setSecurityPolicy changes only the test's own pointer; the plate manager keeps the policy it
    // was built with.
    test->setSecurityPolicy(other);
    QCOMPARE(test->securityPolicy(), other);
    QCOMPARE(test->plateList()->securityPolicy(), m_fixture->policy());
}

void tst_TestDocument::undoLimitDropsOldest()
{
    // Declared before the test, so it is still alive when the test's destruction deletes the
    // remaining hundred commands and appends their numbers.
    QList<int> deleted;
    auto test = m_fixture->makeTest();
    // 101 pushes on a stack limited to 100. QUndoStack deletes the oldest command, number 1, so
    // deleted holds only 1 and the stack runs from edit 2 to edit 101.
    for (int i = 1; i <= 101; ++i)
        QVERIFY(test->doCommand(new CountingCommand(i, &deleted)));
    QCOMPARE(test->undoStack()->count(), 100);
    QCOMPARE(deleted, QList<int>{1});
    QCOMPARE(test->undoStack()->command(0)->text(), QStringLiteral("edit 2"));
    QCOMPARE(test->undoStack()->command(99)->text(), QStringLiteral("edit 101"));
}

void tst_TestDocument::refusedCommandChangesNothing()
{
    auto test = m_fixture->makeTest();
    CExperiments *experiments = test->experimentList();
    bool validDeleted = false;
    // A valid command sets the baseline first: one command on the stack and one audit message.
    QVERIFY(test->doCommand(new FallibleCommand(experiments, true, &validDeleted)));
    QVERIFY(!validDeleted);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->auditTrail()->messages().size(), 1);

    // The spies are made only now, so they count nothing from the accepted command.
    QSignalSpy trailChanged(test->auditTrail(), &QAuditTrail::auditTrailChanged);
    QSignalSpy indexChanged(test->undoStack(), &QUndoStack::indexChanged);
    bool deleted = false;
    // doCommand deletes the refused command. The stack count, the index, the audit messages and
    // both signals stay as they were.
    QVERIFY(!test->doCommand(new FallibleCommand(experiments, false, &deleted)));
    QVERIFY(deleted);
    QCOMPARE(test->undoStack()->count(), 1);
    QCOMPARE(test->undoStack()->index(), 1);
    QCOMPARE(test->auditTrail()->messages().size(), 1);
    QCOMPARE(trailChanged.count(), 0);
    QCOMPARE(indexChanged.count(), 0);
}

void tst_TestDocument::cleanStateFollowsStack()
{
    auto test = m_fixture->makeTest();
    // Each change of the clean state emits wasChanged once, with no arguments.
    QSignalSpy changed(test.data(), &CTest::wasChanged);
    QVERIFY(!test->hasUnsavedChanges());

    // Asking for unsaved changes while the stack is untouched changes nothing and emits nothing:
    // the state follows the stack, not this call.
    test->setHasUnsavedChanges(true);
    QVERIFY(!test->hasUnsavedChanges());
    QCOMPARE(changed.count(), 0);

    // Adding, undoing and redoing each flip the state, bringing the count to 1, 2 and 3.
    test->doCommand(new AddExperimentCommand(test->experimentList(), CExperimentData::Quantitative));
    QVERIFY(test->hasUnsavedChanges());
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.first().isEmpty());
    test->undoStack()->undo();
    QVERIFY(!test->hasUnsavedChanges());
    QCOMPARE(changed.count(), 2);
    test->undoStack()->redo();
    QVERIFY(test->hasUnsavedChanges());
    QCOMPARE(changed.count(), 3);

    // Saving marks the edited state clean; undoing leaves the saved state.
    test->setHasUnsavedChanges(false);
    QVERIFY(!test->hasUnsavedChanges());
    QCOMPARE(changed.count(), 4);
    // The stack moves off the state just marked clean, so the document is dirty again and the
    // count reaches 5.
    test->undoStack()->undo();
    QVERIFY(test->hasUnsavedChanges());
    QCOMPARE(changed.count(), 5);
}

void tst_TestDocument::resetKeepsAnalytes()
{
    auto test = m_fixture->makeTest();
    // One analyte, one experiment and two plates. reset() clears the experiments and the plates,
    // but the analyte stays.
    test->analyteList()->add();
    test->experimentList()->add();
    test->plateList()->add();
    test->plateList()->add();
    test->reset();
    QCOMPARE(test->experimentList()->size(), 0);
    QCOMPARE(test->plateList()->size(), 0);
    QCOMPARE(test->analyteList()->size(), 1);
}

void tst_TestDocument::destructionIsQuiet()
{
    auto test = m_fixture->makeTest();
    test->doCommand(new AddExperimentCommand(test->experimentList(), CExperimentData::Quantitative));
    test->undoStack()->undo();
    // Pushing after the undo drops the undone command from the stack, so the stack ends with one
    // command.
    test->doCommand(new AddExperimentCommand(test->experimentList(), CExperimentData::RelativePotency));
    // The spy starts after the edits, so it counts only what destruction emits.
    QSignalSpy changed(test.data(), &CTest::wasChanged);
    // The QPointer becomes null when the stack is deleted along with its parent, the test.
    QPointer<QUndoStack> stack = test->undoStack();
    // Drops the only reference, which destroys the test; no wasChanged may follow.
    test.reset();
    QVERIFY(stack.isNull());
    QCOMPARE(changed.count(), 0);
}

void tst_TestDocument::analysisParametersRefitCachedCurves()
{
    // Settings of its own, so the changed analysis parameters stay out of other cases.
    auto settings = QSharedPointer<CUserConfigurationFile>::create();
    auto test = m_fixture->makeTest(settings);
    const int analyte = test->analyteList()->add();
    const int plate = test->plateList()->add();
    const QString group = addStandard(*test, plate, 0, QStringLiteral("Std"));

    // The first call fits the curve and caches it; asking again returns the same curve id.
    const StandardCurve before = test->plateList()->standardCurve(group, CCurveFit::FourPL, analyte);
    QVERIFY(before.lod() > 0);
    QCOMPARE(test->plateList()->standardCurve(group, CCurveFit::FourPL, analyte).curveId(), before.curveId());

    QSignalSpy plateChanged(test->plateList(), &CPlates::dataChanged);
    // Raising the third and fourth parameters to 6.0 and 7.0 emits one dataChanged and replaces
    // the cached curve: a new id, with a larger LOD and MDD.
    settings->setAnalysisParameters(20, 20, 6.0, 7.0);
    QCOMPARE(plateChanged.count(), 1);
    const StandardCurve after = test->plateList()->standardCurve(group, CCurveFit::FourPL, analyte);
    QVERIFY(after.curveId() != before.curveId());
    QVERIFY(after.lod() > before.lod());
    QVERIFY(after.mdd() > before.mdd());

    // A test built with these settings from the start fits the same curve.
    auto reference = m_fixture->makeTest(settings);
    const int referenceAnalyte = reference->analyteList()->add();
    const int referencePlate = reference->plateList()->add();
    addStandard(*reference, referencePlate, 0, QStringLiteral("Std"));
    const StandardCurve expected = reference->plateList()->standardCurve(group, CCurveFit::FourPL, referenceAnalyte);
    QCOMPARE(after.lod(), expected.lod());
    QCOMPARE(after.mdd(), expected.mdd());
    QCOMPARE(after.lloq(), expected.lloq());

    // The same values again change nothing and refit nothing.
    settings->setAnalysisParameters(20, 20, 6.0, 7.0);
    QCOMPARE(plateChanged.count(), 1);
    QCOMPARE(test->plateList()->standardCurve(group, CCurveFit::FourPL, analyte).curveId(), after.curveId());
}

void tst_TestDocument::builtOnPoolThread()
{
    // The GUI thread is captured so the worker can move the test to it.
    QThread *gui = QThread::currentThread();
    QThread *worker = nullptr;
    // As an importer does: built on a pool thread with services of its own,
    // moved to the GUI thread by the thread that owns it.
    QSharedPointer<CTest> test = QtConcurrent::run([gui, &worker]() {
                                     // Written on the pool thread and read after result(), which
                                     // waits for the lambda to end.
                                     worker = QThread::currentThread();
                                     // Null services, so the test makes its own on the pool
                                     // thread.
                                     auto built = QSharedPointer<CTest>::create(nullptr, nullptr, nullptr, false);
                                     built->analyteList()->add();
                                     const int plate = built->plateList()->add();
                                     addStandard(*built, plate, 0, QStringLiteral("Std"));
                                     built->setDataSourceName(QStringLiteral("Vordane"));
                                     // moveToThread has to be called from the object's current
                                     // thread, so the pool thread does the move. Qt moves the
                                     // children too, which the checks on the stack, the audit
                                     // trail and the managers confirm.
                                     built->moveToThread(gui);
                                     return built;
                                 }).result();
    QVERIFY(worker != gui);
    QCOMPARE(test->thread(), gui);
    QCOMPARE(test->undoStack()->thread(), gui);
    QCOMPARE(test->auditTrail()->thread(), gui);
    QCOMPARE(test->experimentList()->thread(), gui);
    QCOMPARE(test->plateList()->thread(), gui);
    QCOMPARE(test->analyteList()->thread(), gui);

    QSignalSpy changed(test.data(), &CTest::wasChanged);
    QSignalSpy added(test->experimentList(), &CExperiments::dataAdded);
    QSignalSpy trail(test->auditTrail(), &QAuditTrail::auditTrailChanged);
    // On this thread, each signal of an edit fires exactly once.
    QVERIFY(test->doCommand(new AddExperimentCommand(test->experimentList(), CExperimentData::Quantitative)));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(added.count(), 1);
    QCOMPARE(trail.count(), 1);

    // Queued events reach the moved objects on this thread's loop.
    bool delivered = false;
    // A queued call runs only when the plate manager's thread runs its event loop; QTRY_VERIFY
    // spins this thread's loop until it does.
    QMetaObject::invokeMethod(test->plateList(), [&delivered]() { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(delivered);

    QSignalSpy plateChanged(test->plateList(), &CPlates::dataChanged);
    // The user settings, made on the pool thread, still reach the plates after the move and emit
    // one dataChanged.
    test->userConfigurationFile()->setAnalysisParameters(25, 25, 3.0, 3.0);
    QCOMPARE(plateChanged.count(), 1);
    // Undo removes the experiment added above.
    test->undoStack()->undo();
    QCOMPARE(test->experimentList()->size(), 0);
}

void tst_TestDocument::infoItem()
{
    // A default item is empty and has type 0.
    const InfoItem empty;
    QVERIFY(empty.isEmpty());
    QCOMPARE(empty.value(), QString());
    QCOMPARE(empty.key(), QString());
    QCOMPARE(int(empty.type()), 0);

    // MultiLine has type value 2; popping from an empty list gives an empty string.
    InfoItem none(QStringLiteral("Key"), QList<QString>(), InfoItem::MultiLine);
    QCOMPARE(none.popValue(), QString());
    QVERIFY(none.isEmpty());
    QCOMPARE(none.key(), QStringLiteral("Key"));
    QCOMPARE(int(none.type()), 2);

    // A single string gives type 0. popValue removes and returns the first value, A, and leaves B.
    InfoItem two(QStringLiteral("Serial"), QStringLiteral("A"));
    QCOMPARE(int(two.type()), 0);
    two.appendValue(QStringLiteral("B"));
    QCOMPARE(two.popValue(), QStringLiteral("A"));
    QCOMPARE(two.values(), QList<QString>{QStringLiteral("B")});
    QCOMPARE(two.value(), QStringLiteral("B"));
    QVERIFY(!two.isEmpty());

    InfoItem table;
    table.setKey(QStringLiteral("Table"));
    table.setInfoType(InfoItem::Table);
    // The newline is stored as a value like the others, so the two calls hold five values and "a"
    // sits at index 3. Table has type value 1.
    table.appendValues({QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("\n")});
    table.appendValues({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(table.values().size(), 5);
    QCOMPARE(table.values().at(3), QStringLiteral("a"));
    QCOMPARE(int(table.type()), 1);
}

void tst_TestDocument::responseLabel_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("label");
    // Only the exact first spelling gives MFI; the lower-case spelling falls back to Response.
    QTest::newRow("Luminex") << "Luminex" << "MFI";
    QTest::newRow("luminex") << "luminex" << "Response";
    QTest::newRow("Generic") << "Generic" << "Response";
    QTest::newRow("Vordane") << "Vordane" << "Response";
}

void tst_TestDocument::responseLabel()
{
    QFETCH(QString, source);
    QFETCH(QString, label);
    auto test = m_fixture->makeTest();
    // The MFI source is set first and the row's source second, so each row checks that the label
    // follows a change of source.
    test->setDataSourceName(QStringLiteral("Luminex"));
    test->setDataSourceName(source);
    QCOMPARE(test->dataSourceName(), source);
    QCOMPARE(test->responseLabel(), label);
}

void tst_TestDocument::displayPrecisionPerSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("analyteCount");
    QTest::addColumn<int>("precision");
    // The "Result" rule of the display rules: 2 decimals by default, 3 for
    // the instrument's data.
    QTest::newRow("Generic") << "Generic" << 3 << 2;
    QTest::newRow("Luminex") << "Luminex" << 2 << 2;
    QTest::newRow("Vordane") << "Vordane" << 3 << 3;
    // With no analytes, no displayRulesChanged is emitted at all.
    QTest::newRow("no analytes") << "Vordane" << 0 << 3;
}

void tst_TestDocument::displayPrecisionPerSource()
{
    QFETCH(QString, source);
    QFETCH(int, analyteCount);
    QFETCH(int, precision);
    auto test = m_fixture->makeTest();
    CAnalytes *analytes = test->analyteList();
    for (int i = 0; i < analyteCount; ++i)
        analytes->add();

    // Setting the source emits one displayRulesChanged per analyte, so the count equals
    // analyteCount.
    QSignalSpy rulesChanged(test.data(), &CTest::displayRulesChanged);
    test->setDataSourceName(source);
    QCOMPARE(rulesChanged.count(), analyteCount);
    for (int id : analytes->ids()) {
        // The analyte's own precision and the formatter's Result rule for its id agree.
        QCOMPARE(analytes->find(id)->precision(), precision);
        QCOMPARE(test->numberFormatter().formatRuleForColumn(QStringLiteral("Result"), id).displayPrecision(),
                 precision);
    }

    // A later precision change reaches the rules of that analyte only.
    if (analyteCount > 0) {
        const int first = analytes->idAt(0);
        analytes->setPrecision(first, 4);
        QCOMPARE(rulesChanged.count(), analyteCount + 1);
        QCOMPARE(test->numberFormatter().formatRuleForColumn(QStringLiteral("Result"), first).displayPrecision(), 4);
        // Column id -1 keeps the source's precision, so the change is tied to the analyte's id.
        QCOMPARE(test->numberFormatter().formatRuleForColumn(QStringLiteral("Result"), -1).displayPrecision(),
                 precision);
        // A change of units also emits one displayRulesChanged.
        analytes->setUnits(first, QStringLiteral("pg/mL"));
        QCOMPARE(rulesChanged.count(), analyteCount + 2);
    }
}

void tst_TestDocument::rulesEmptyUntilSourceSet()
{
    auto test = m_fixture->makeTest();
    // One analyte, so setting the source emits displayRulesChanged once.
    test->analyteList()->add();
    QSignalSpy rulesChanged(test.data(), &CTest::displayRulesChanged);
    // Before a source is set every column has the default rule.
    QCOMPARE(test->numberFormatter().formatRuleForColumn(QStringLiteral("Recovery"), -1).numberType(),
             FormatRule::Decimal);
    // numberFormatter() returns a value, so this copy keeps the rules from before the source was
    // set.
    const NumberFormatter before = test->numberFormatter();
    test->setDataSourceName(QStringLiteral("Generic"));
    QCOMPARE(rulesChanged.count(), 1);
    QCOMPARE(test->numberFormatter().formatRuleForColumn(QStringLiteral("Recovery"), -1).numberType(),
             FormatRule::Percentage);
    // A copy taken earlier does not follow.
    QCOMPARE(before.formatRuleForColumn(QStringLiteral("Recovery"), -1).numberType(), FormatRule::Decimal);
}

void tst_TestDocument::flagRules_data()
{
    // Each row gives the rules stored for rulesSource and a value checked against a column on a
    // test whose source is Generic, with the flag and text expected. The text names the column,
    // the operator and the limit in the column's display format, so Recovery's 0.8 reads 80.0%.
    QTest::addColumn<QList<FlagDataRule>>("rules");
    QTest::addColumn<QString>("rulesSource");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<QString>("text");

    const QString recovery = QStringLiteral("Recovery");
    const QString cv = QStringLiteral("CV");
    const QList<FlagDataRule> twoBelow{rule(recovery, FlagDataRule::LessThan, 0.8),
                                       rule(recovery, FlagDataRule::LessThan, 0.7)};
    // Both rules hold for 0.5; the first in the list gives the text.
    QTest::newRow("first matching rule names the text")
        << twoBelow << "Generic" << 0.5 << recovery << true << "Recovery is < 80.0%";
    QTest::newRow("second rule only when the first does not hold")
        << QList<FlagDataRule>{rule(recovery, FlagDataRule::GreaterThan, 1.2),
                               rule(recovery, FlagDataRule::LessThan, 0.7)}
        << "Generic" << 0.5 << recovery << true << "Recovery is < 70.0%";
    QTest::newRow("inactive first rule skipped")
        << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThan, 0.8, false),
                               rule(recovery, FlagDataRule::LessThan, 0.7)}
        << "Generic" << 0.5 << recovery << true << "Recovery is < 70.0%";
    QTest::newRow("inactive rule never flags")
        << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThan, 0.8, false)} << "Generic" << 0.5 << recovery
        << false << "";
    QTest::newRow("< at the limit") << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThan, 0.8)}
                                    << "Generic" << 0.8 << recovery << false << "";
    QTest::newRow("<= at the limit") << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThanOrEqual, 0.8)}
                                     << "Generic" << 0.8 << recovery << true << "Recovery is <= 80.0%";
    QTest::newRow(">= above") << QList<FlagDataRule>{rule(recovery, FlagDataRule::GreaterThanOrEqual, 1.2)}
                              << "Generic" << 1.25 << recovery << true << "Recovery is >= 120.0%";
    QTest::newRow("not equal") << QList<FlagDataRule>{rule(recovery, FlagDataRule::NotEqual, 1.0)} << "Generic"
                               << 0.9 << recovery << true << QStringLiteral("Recovery is \u2260 100.0%");
    QTest::newRow("column names are case-sensitive")
        << QList<FlagDataRule>{rule(QStringLiteral("recovery"), FlagDataRule::LessThan, 0.8)} << "Generic" << 0.5
        << recovery << false << "";
    QTest::newRow("other column") << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThan, 0.8)} << "Generic"
                                  << 0.5 << cv << false << "";
    // A column without a display rule formats its limit with the default
    // rule: two decimals.
    QTest::newRow("column without display rule")
        << QList<FlagDataRule>{rule(cv, FlagDataRule::GreaterThan, 0.25)} << "Generic" << 0.3 << cv << true
        << "CV is > 0.25";
    // NaN fails every comparison, including not-equal.
    QTest::newRow("not a number matches no comparison")
        << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThan, 0.8)} << "Generic" << qQNaN() << recovery
        << false << "";
    QTest::newRow("absent value meets no not-equal rule")
        << QList<FlagDataRule>{rule(recovery, FlagDataRule::NotEqual, 1.0)} << "Generic" << qQNaN() << recovery
        << false << "";
    // Rules stored under a source other than the test's are not applied.
    QTest::newRow("source without rules flags nothing")
        << QList<FlagDataRule>{rule(recovery, FlagDataRule::LessThan, 0.8)} << "Luminex" << 0.5 << recovery << false
        << "";
}

void tst_TestDocument::flagRules()
{
    QFETCH(QList<FlagDataRule>, rules);
    QFETCH(QString, rulesSource);
    QFETCH(double, value);
    QFETCH(QString, column);
    QFETCH(bool, flagged);
    QFETCH(QString, text);

    // Fresh settings for each row, so no row's rules stay for the next.
    auto settings = QSharedPointer<CUserConfigurationFile>::create();
    auto test = m_fixture->makeTest(settings);
    // The rules are looked up by the test's source name, so only the list stored under Generic is
    // checked.
    test->setDataSourceName(QStringLiteral("Generic"));
    settings->setAutoFlagRules({{rulesSource, rules}});
    const QPair<bool, QString> result = test->checkValueAgainstFlagRules(value, column);
    QCOMPARE(result.first, flagged);
    QCOMPARE(result.second, text);
}

void tst_TestDocument::builtInRecoveryRule()
{
    // The built-in rules of a settings object read from a file without rules.
    auto settings = QSharedPointer<CUserConfigurationFile>::create();
    // readSettings in the sandbox gives the built-in Recovery rule, below 0.8: 0.5 is flagged and
    // 0.9 is not.
    settings->readSettings();
    auto test = m_fixture->makeTest(settings);
    test->setDataSourceName(QStringLiteral("Generic"));
    QCOMPARE(test->checkValueAgainstFlagRules(0.5, QStringLiteral("Recovery")),
             qMakePair(true, QStringLiteral("Recovery is < 80.0%")));
    QCOMPARE(test->checkValueAgainstFlagRules(0.9, QStringLiteral("Recovery")), qMakePair(false, QString()));

    // The rules are read anew at every call.
    settings->setAutoFlagRules({});
    QCOMPARE(test->checkValueAgainstFlagRules(0.5, QStringLiteral("Recovery")), qMakePair(false, QString()));
}

void tst_TestDocument::columnInFlagRules()
{
    auto settings = QSharedPointer<CUserConfigurationFile>::create();
    auto test = m_fixture->makeTest(settings);
    test->setDataSourceName(QStringLiteral("Vordane"));
    // The test's source has an inactive CV rule and an active Recovery rule; Result has a rule
    // only under Generic.
    settings->setAutoFlagRules({{QStringLiteral("Vordane"),
                                 {rule(QStringLiteral("CV"), FlagDataRule::GreaterThan, 0.2, false),
                                  rule(QStringLiteral("Recovery"), FlagDataRule::LessThan, 0.8)}},
                                {QStringLiteral("Generic"), {rule(QStringLiteral("Result"), FlagDataRule::LessThan, 1)}}});
    // Inactive rules still count as naming a column, but only in the current source's list and
    // only with the exact case. The inactive CV rule still never flags a value.
    QVERIFY(test->isColumnInFlagRules(QStringLiteral("CV")));
    QVERIFY(test->isColumnInFlagRules(QStringLiteral("Recovery")));
    QVERIFY(!test->isColumnInFlagRules(QStringLiteral("cv")));
    QVERIFY(!test->isColumnInFlagRules(QStringLiteral("Result")));
    QCOMPARE(test->checkValueAgainstFlagRules(0.9, QStringLiteral("CV")).first, false);
    test->setDataSourceName(QStringLiteral("Luminex"));
    // The source switched to has no rules, so Recovery is in none of them.
    QVERIFY(!test->isColumnInFlagRules(QStringLiteral("Recovery")));
}

void tst_TestDocument::rawDataColumnNames_data()
{
    QTest::addColumn<int>("plates");
    QTest::addColumn<int>("analytes");
    // Per plate: "well:status" entries; the well gets the raw values
    // "Signal", "Counts" and "Background" of the first analyte, or with
    // "well:status:Name@a" the one name Name of the analyte at position a.
    QTest::addColumn<QStringList>("firstPlate");
    QTest::addColumn<QStringList>("secondPlate");
    QTest::addColumn<QStringList>("names");

    // The names are sorted ascending, each given once, gathered over every plate and analyte.
    QTest::newRow("no plate") << 0 << 1 << QStringList() << QStringList() << QStringList();
    QTest::newRow("no analyte") << 1 << 0 << QStringList{"A1:1"} << QStringList() << QStringList();
    QTest::newRow("first run well, names ascending")
        << 1 << 2 << QStringList{"B3:1"} << QStringList() << QStringList{"Background", "Counts", "Signal"};
    QTest::newRow("a failed read well counts")
        << 1 << 1 << QStringList{"A2:2:Peak@0", "B3:1"} << QStringList()
        << QStringList{"Background", "Counts", "Peak", "Signal"};
    // "A1:2:" sets status 2 and adds no values; this takes nothing away from the three names of
    // B3.
    QTest::newRow("a first read well without names hides none")
        << 1 << 1 << QStringList{"A1:2:", "B3:1"} << QStringList() << QStringList{"Background", "Counts", "Signal"};
    QTest::newRow("later plates count")
        << 2 << 1 << QStringList() << QStringList{"A1:1"} << QStringList{"Background", "Counts", "Signal"};
    // Trace: A1, A2 and A3 add Signal, Peak and Width. A4 has status 0, so its Hidden is left out,
    // which gives Peak, Signal, Width.
    QTest::newRow("every well and analyte, unread wells not")
        << 1 << 2 << QStringList{"A1:1:Signal@0", "A2:1:Peak@0", "A3:1:Width@1", "A4:0:Hidden@0"} << QStringList()
        << QStringList{"Peak", "Signal", "Width"};
}

void tst_TestDocument::rawDataColumnNames()
{
    QFETCH(int, plates);
    QFETCH(int, analytes);
    QFETCH(QStringList, firstPlate);
    QFETCH(QStringList, secondPlate);
    QFETCH(QStringList, names);

    auto test = m_fixture->makeTest();
    for (int i = 0; i < analytes; ++i)
        test->analyteList()->add();
    // The three names that every entry without a third part gets; the values themselves are never
    // compared.
    const QMap<QString, double> raw{{QStringLiteral("Signal"), 1}, {QStringLiteral("Counts"), 2},
                                    {QStringLiteral("Background"), 3}};
    // Two layouts, so a row may ask for at most two plates.
    const QList<QStringList> layouts{firstPlate, secondPlate};
    for (int p = 0; p < plates; ++p) {
        const int plate = test->plateList()->add();
        for (const QString &entry : layouts.at(p)) {
            const QStringList parts = entry.split(QLatin1Char(':'));
            const CWellLocation well(parts.at(0));
            const auto status = CWellData::WellRunStatus(parts.at(1).toInt());
            test->plateList()->setRunStatus(plate, well, status);
            // With no analyte there is no id to store values under, so only the status is set.
            if (analytes == 0)
                continue;
            // With no third part, the whole map goes to the first analyte. An empty third part
            // sets the status only. Otherwise Name@a adds one value, 4.0, under the analyte at
            // position a.
            if (parts.size() < 3) {
                test->plateList()->setRawSignalValues(plate, well, raw, test->analyteList()->idAt(0));
            } else if (!parts.at(2).isEmpty()) {
                const QStringList named = parts.at(2).split(QLatin1Char('@'));
                test->plateList()->addRawSignalValue(plate, well, named.at(0), 4.0,
                                                     test->analyteList()->idAt(named.at(1).toInt()));
            }
        }
    }
    QCOMPARE(test->rawDataColumnNames(), names);
}

void tst_TestDocument::availableStandardNames_data()
{
    QTest::addColumn<QStringList>("used");
    // askMissing asks for experiment 99, which does not exist.
    QTest::addColumn<bool>("askMissing");
    QTest::addColumn<QStringList>("available");

    QTest::newRow("one used") << QStringList{"Std A"} << false << QStringList{"Std B"};
    QTest::newRow("all used") << QStringList{"Std B", "Std A"} << false << QStringList();
    QTest::newRow("none used") << QStringList() << false << QStringList{"Std A", "Std B"};
    QTest::newRow("case-sensitive") << QStringList{"std a"} << false << QStringList{"Std A", "Std B"};
    QTest::newRow("no such experiment") << QStringList{"Std A"} << true << QStringList{"Std A", "Std B"};
}

void tst_TestDocument::availableStandardNames()
{
    QFETCH(QStringList, used);
    QFETCH(bool, askMissing);
    QFETCH(QStringList, available);

    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    const int plate = test->plateList()->add();
    // The groups, in order, are the standard Std A, the control Ctl and the standard Std B. Only
    // standards are offered, in plate order.
    test->plateList()->groupWells(plate, {CWellLocation(0, 0)}, CGroupData::StandardCurve, CReplicateData(),
                                  QStringLiteral("Std A"));
    test->plateList()->groupWells(plate, {CWellLocation(1, 0)}, CGroupData::Control, CReplicateData(),
                                  QStringLiteral("Ctl"));
    test->plateList()->groupWells(plate, {CWellLocation(2, 0)}, CGroupData::StandardCurve, CReplicateData(),
                                  QStringLiteral("Std B"));
    const int experiment = test->experimentList()->add();
    for (const QString &name : used)
        test->experimentList()->addStandardCurve(experiment, name, false);
    // A missing experiment uses no curves, so both standards come back.
    QCOMPARE(test->availableStandardNamesForExperiment(askMissing ? 99 : experiment), available);
}

void tst_TestDocument::externalCurves_data()
{
    QTest::addColumn<QStringList>("firstExperiment");
    QTest::addColumn<QStringList>("secondExperiment");
    QTest::addColumn<bool>("external");

    // A "-" list makes no experiment; an empty list makes an experiment with no curves.
    QTest::newRow("no experiments") << QStringList{"-"} << QStringList{"-"} << false;
    QTest::newRow("no curves") << QStringList() << QStringList() << false;
    QTest::newRow("local standards") << QStringList{"Std A"} << QStringList{"Std A", "Std B"} << false;
    // Only names are compared: a local group of another type counts as local.
    QTest::newRow("local control") << QStringList{"Ctl"} << QStringList() << false;
    QTest::newRow("external in second") << QStringList{"Std A"} << QStringList{"External Std"} << true;
    QTest::newRow("case-sensitive") << QStringList{"std a"} << QStringList() << true;
}

void tst_TestDocument::externalCurves()
{
    QFETCH(QStringList, firstExperiment);
    QFETCH(QStringList, secondExperiment);
    QFETCH(bool, external);

    auto test = m_fixture->makeTest();
    test->analyteList()->add();
    const int plate = test->plateList()->add();
    test->plateList()->groupWells(plate, {CWellLocation(0, 0)}, CGroupData::StandardCurve, CReplicateData(),
                                  QStringLiteral("Std A"));
    test->plateList()->groupWells(plate, {CWellLocation(1, 0)}, CGroupData::StandardCurve, CReplicateData(),
                                  QStringLiteral("Std B"));
    test->plateList()->groupWells(plate, {CWellLocation(2, 0)}, CGroupData::Control, CReplicateData(),
                                  QStringLiteral("Ctl"));
    // A curve name that matches no group on the plates means the test has external curves.
    for (const QStringList &curves : {firstExperiment, secondExperiment}) {
        if (curves == QStringList{"-"})
            continue;
        const int experiment = test->experimentList()->add();
        for (const QString &name : curves)
            test->experimentList()->addStandardCurve(experiment, name, false);
    }
    QCOMPARE(test->hasExternalCurves(), external);
}

void tst_TestDocument::loadRawDataByAnalyteName()
{
    // The source has IL-6 and TNF and one 96-well plate. Its well b2 carries responses for both
    // analytes, raw Counts for TNF only, noise, scan time, defects and a run status.
    auto source = m_fixture->makeTest();
    const int il6 = source->analyteList()->add(QStringLiteral("IL-6"));
    const int tnf = source->analyteList()->add(QStringLiteral("TNF"));
    source->setHeader({QStringLiteral("SerialNumber: 7")});
    source->setDescription(QStringLiteral("Run 7"));
    const int sourcePlate = source->plateList()->add();
    source->plateList()->changePlateSize(sourcePlate, CPlateData::Plate96);
    const CWellLocation b2(1, 1);
    source->plateList()->setResponse(sourcePlate, b2, 100, il6);
    source->plateList()->setResponse(sourcePlate, b2, 200, tnf);
    source->plateList()->setRawSignalValues(sourcePlate, b2, {{QStringLiteral("Counts"), 11}}, tnf);
    source->plateList()->setNoise(sourcePlate, b2, 0.5);
    source->plateList()->setScanTimeSeconds(sourcePlate, b2, 12);
    source->plateList()->setDefectsPerDe(sourcePlate, b2, 0.25);
    source->plateList()->setRunStatus(sourcePlate, b2, CWellData::RunWithResults);
    // A 384-well plate of the source beyond this test's plates is ignored.
    source->plateList()->add();

    // The target starts with TNF and Other and with one plate.
    auto test = m_fixture->makeTest();
    test->analyteList()->add(QStringLiteral("TNF"));
    test->analyteList()->add(QStringLiteral("Other"));
    const int plate = test->plateList()->add();

    // Loading copies the header and the description and replaces the analytes.
    test->loadRawDataFromTest(source);
    QCOMPARE(test->header(), source->header());
    QCOMPARE(test->description(), QStringLiteral("Run 7"));
    // Cleared and rebuilt in the source's order, under new ids.
    QCOMPARE(test->analyteList()->currentNames(), (QStringList{"IL-6", "TNF"}));
    const int ownIl6 = test->analyteList()->idAt(0);
    const int ownTnf = test->analyteList()->idAt(1);
    // New ids are given out: 3 and 4 here, after the two earlier adds.
    QCOMPARE(ownIl6, 3);
    QCOMPARE(ownTnf, 4);
    const CWellData well = test->plateList()->plate(plate)->wellAt(b2);
    // Well values are matched to the new ids by analyte name: IL-6 gets 100 and TNF gets 200, and
    // the raw Counts go under TNF only.
    QCOMPARE(well.response(ownIl6), 100.0);
    QCOMPARE(well.response(ownTnf), 200.0);
    QCOMPARE(well.rawSignalValues(ownTnf), (QMap<QString, double>{{QStringLiteral("Counts"), 11}}));
    QVERIFY(well.rawSignalValues(ownIl6).isEmpty());
    QCOMPARE(well.getNoise(), 0.5);
    QCOMPARE(well.getScanTimeSeconds(), 12.0);
    QCOMPARE(well.getDefectsPerDe(), 0.25);
    QCOMPARE(well.getRunStatus(), CWellData::RunWithResults);
    QCOMPARE(test->plateList()->size(), 1);
}

QTEST_GUILESS_MAIN(tst_TestDocument)
#include "tst_testdocument.moc"
