/*
 * Tests the plates manager CPlates. They cover lookups with bad ids and positions, the exact
 * signals that grouping, renaming, resizing, resetting and removal emit, how single-well and bulk
 * edits reach replicate partners, and the standard-curve cache, which fits on first read and
 * refits after edits. SignalLog turns each emitted signal into text, so a test can compare whole
 * sequences in order. Test bundles an analyte list and a plates manager wired to the shared
 * adapter, which initTestCase creates once and every later test uses. addStandard builds a
 * sixteen-well standard whose responses follow kCurve, and curveDifference compares two fitted
 * curves field by field.
 */
#include "TestDocuments.h"
#include "TestEnvironment.h"

#include "BulkUpdatePlateRequest.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CGroups.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CurveFittingApi.h"
#include "CUserConfigurationFile.h"
#include "OutlierWell.h"
#include "SuitabilityTesting.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

#include <cmath>
#include <functional>
#include <memory>

using TestSupport::Logistic;
using TestSupport::Standards;
using TestSupport::wells;

namespace {

// A fixed logistic curve from the test support. addStandard derives every standard response from
// it, so a check can predict a point exactly, for example kCurve(1000) times the scale for the top
// level.
const Logistic kCurve{40, 1.1, 150, 25000};

// Every signal of a plates manager, in the order it came, as text.
class SignalLog
{
public:
    // Connects each CPlates signal to a lambda that formats it as name(number) or
    // name(number,text). For example, groupAdded for plate 1 and group Std becomes
    // "groupAdded(1,Std)". Tests compare these strings in exact order, so any change in emission
    // order shows up as a failure.
    explicit SignalLog(CPlates *plates)
    {
        QObject::connect(plates, &CPlates::plateSizeChanged, [this](int p) { add("plateSizeChanged", p); });
        QObject::connect(plates, &CPlates::groupAdded,
                         [this](int p, CGroupData g) { add("groupAdded", p, g.name()); });
        // A rename is logged as old->new, for example "groupRenamed(2,Std->Standards)".
        QObject::connect(plates, &CPlates::groupRenamed, [this](int p, QString from, QString to) {
            add("groupRenamed", p, from + QLatin1String("->") + to);
        });
        QObject::connect(plates, &CPlates::groupRemoved, [this](int p, QString name) { add("groupRemoved", p, name); });
        QObject::connect(plates, &CPlates::groupMembersChanged, [this](int p) { add("groupMembersChanged", p); });
        QObject::connect(plates, &CPlates::dataChanged, [this](int p) { add("dataChanged", p); });
        QObject::connect(plates, &CPlates::dataAdded, [this](int i) { add("dataAdded", i); });
        // dataAdded and aboutToRemoveData carry a position rather than a plate id.
        // resetAndRemoveSignals sees aboutToRemoveData(1) for the plate whose other signals say 2.
        QObject::connect(plates, &CPlates::aboutToRemoveData, [this](int i) { add("aboutToRemoveData", i); });
        // dataRemoved has no argument, so it is logged as its bare name without parentheses.
        QObject::connect(plates, &CPlates::dataRemoved, [this]() { m_entries << QStringLiteral("dataRemoved"); });
    }

    // Returns everything logged since the previous take and leaves the log empty, so each check
    // sees only the signals of the step just run.
    QStringList take() { return std::exchange(m_entries, {}); }

private:
    void add(const char *signal, int value, const QString &text = QString())
    {
        QString entry = QLatin1String(signal) + QLatin1Char('(') + QString::number(value);
        // A null text leaves out the comma. An empty but non-null text would still add one, giving
        // "name(1,)".
        if (!text.isNull())
            entry += QLatin1Char(',') + text;
        m_entries << entry + QLatin1Char(')');
    }

    QStringList m_entries;
};

// A test's managers as the test wires them: analytes 1 .. n, plates with
// the adapter.
struct Test
{
    // Adds analyteCount analytes, which the assertions expect to get ids 1 to n, then gives the
    // plates manager both the analyte list and the adapter. The adapter may be null, and
    // missingGroupWarnsOnce relies on that to get curves that are never fitted.
    explicit Test(QSharedPointer<CurveFittingApi> adapter, int analyteCount = 2)
    {
        for (int i = 0; i < analyteCount; ++i)
            analytes.add();
        plates.setAnalytesList(&analytes);
        plates.setSignalProcessor(adapter);
    }

    // Eight levels in duplicate (1000 down in 3-fold steps) in two rows from
    // `row`, responses on the 4PL for every analyte.
    QString addStandard(int plate, int row, const QString &name, double scale = 1.0)
    {
        QList<CWellLocation> members;
        // Wells go in column pairs, row then row+1. For row 0 the list runs A1, B1, A2, B2 … A8,
        // B8, sixteen wells in all.
        for (int column = 0; column < 8; ++column)
            members << CWellLocation(row, column) << CWellLocation(row + 1, column);
        // groupWells may return a variant of name if that name is taken. The returned name is the
        // one callers must use to read the curve.
        const QString group = plates.groupWells(plate, members, CGroupData::StandardCurve,
                                                CReplicateData(2, CReplicateData::Vertical, 1000,
                                                               CReplicateData::Descending, 3),
                                                name);
        // Responses are set after grouping because each expected concentration is read back from
        // the plate, which assigned it from the replicate data. Column 0 holds the top level, so
        // A1 and B1 get kCurve(1000) * scale for every analyte.
        for (const CWellLocation &well : std::as_const(members)) {
            for (int analyte : analytes.ids()) {
                const double expected = plates.plate(plate)->wellAt(well).expectedConcentration(analyte);
                plates.setResponse(plate, well, kCurve(expected) * scale, analyte);
            }
        }
        return group;
    }

    // Declared before plates, so it is destroyed after plates, which holds a pointer to it for its
    // whole life.
    CAnalytes analytes;
    CPlates plates;
};

// Three cached curves: "S1" on the first plate (4PL of analyte 1, 5PL of
// analyte 2) and "S2" on the second (4PL of analyte 1).
QList<CCurveInfo> lazyKeys()
{
    // Rebuilt on each call. The keys span both plates and two fits, so lazyRefitsEqualEagerRefits
    // compares curves on an edited plate and an unedited one.
    return {{QStringLiteral("S1"), CCurveFit::FourPL, 1},
            {QStringLiteral("S1"), CCurveFit::FivePL, 2},
            {QStringLiteral("S2"), CCurveFit::FourPL, 1}};
}

// Empty when two curves have the same inputs and the same fit, number for
// number (their identifiers in the adapter differ), else what differs.
QString curveDifference(const StandardCurve &actual, const StandardCurve &expected)
{
    // Each entry pairs a label with whether the two curves agree on it. curveId is left out
    // because two managers sharing one adapter get different ids for the same fit. lloq, lod and r
    // squared also accept NaN on both sides, since NaN never equals itself. Parameters and curve
    // points use plain ==, so a lazy refit must match an eager one exactly, not just closely.
    const QList<std::pair<const char *, bool>> checks{
        {"identity", actual.groupName() == expected.groupName() && actual.fit() == expected.fit()
                         && actual.analyteId() == expected.analyteId()},
        {"wells", actual.wellLocationsHighToLowConc() == expected.wellLocationsHighToLowConc()
                      && actual.replicateNumHighToLowConc() == expected.replicateNumHighToLowConc()},
        {"responses", actual.responseHighToLowConc() == expected.responseHighToLowConc()},
        {"concentrations", actual.expectedHighToLowConc() == expected.expectedHighToLowConc()},
        {"outliers", actual.outlierLocations() == expected.outlierLocations()
                         && actual.outlierPoints() == expected.outlierPoints()},
        {"competitive", actual.isCompetitive() == expected.isCompetitive()},
        {"parameters", actual.params() == expected.params()},
        {"lloq", actual.lloq() == expected.lloq() || (std::isnan(actual.lloq()) && std::isnan(expected.lloq()))},
        {"lod", actual.lod() == expected.lod() || (std::isnan(actual.lod()) && std::isnan(expected.lod()))},
        {"r squared", actual.rSquared() == expected.rSquared()
                          || (std::isnan(actual.rSquared()) && std::isnan(expected.rSquared()))},
        {"curve points", actual.curvePoints() == expected.curvePoints()},
    };
    // Returns the label of the first failing check in list order. A curve with wrong responses and
    // wrong parameters reports "responses".
    for (const auto &check : checks) {
        if (!check.second)
            return QLatin1String(check.first);
    }
    return QString();
}

using PlateEdits = std::function<void(Test &, int first, int second)>;

} // namespace

// Registers PlateEdits with the meta-type system so QTest data rows can carry edit lambdas in a
// column.
Q_DECLARE_METATYPE(PlateEdits)

class tst_Plates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // The tests from here cover the manager's plate and group bookkeeping and the signals it emits
    // for each change.
    void lookupsAndBadIds();
    void validIndexBounds_data();
    void validIndexBounds();
    void removeAtChecksPositionFirst();
    void groupingSignals();
    void appendKeepsTypeAndWells();
    void shrinkingRemovesOuterGroupsFirst();
    void renameGroupSignals();
    void resetAndRemoveSignals();
    void editsWithoutSignals();
    void propagation_data();
    void propagation();
    void allAnalytesOfOneWell();
    void bulkUpdateKeepsListedValues();
    void groupsAreChildren();

    // The tests from here cover the curve cache: when a read fits, when an edit only marks a curve
    // stale, and how external standards copied from another manager behave.
    void cacheFitsOnce();
    void editRefitsOnlyItsPlate();
    void lazyRefitsEqualEagerRefits_data();
    void lazyRefitsEqualEagerRefits();
    void editsFitNothingUntilRead();
    void missingGroupWarnsOnce();
    void renamedGroupKeepsOldEntry();
    void analysisParametersRefitEverything();
    void externalStandards();
    void externalStandardAnalyteMapping();
    void externalNameTakenElsewhere();
    void relativePotencyOfCachedCurves();

private:
    // Built once in initTestCase and kept until cleanupTestCase. Every test's adapter comes from
    // it.
    std::unique_ptr<TestSupport::TestEnvironment> m_fixture;
    QSharedPointer<CurveFittingApi> m_api;
};

void tst_Plates::initTestCase()
{
    // If the environment is invalid, QVERIFY2 fails initTestCase with its error text, and QtTest
    // then skips every test of the class.
    m_fixture = std::make_unique<TestSupport::TestEnvironment>();
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    m_api = m_fixture->makeAdapter();
    // The algorithms must be ready before any test fits a curve through m_api.
    QVERIFY(m_api->algorithmsInitialized());
}

void tst_Plates::cleanupTestCase()
{
    // The adapter is released before the environment that made it.
    m_api.reset();
    m_fixture.reset();
}

void tst_Plates::lookupsAndBadIds()
{
    Test test(m_api);
    CPlates &plates = test.plates;
    // defaultName gives the name the next added plate would get, here before any plate exists.
    QCOMPARE(plates.defaultName(), QStringLiteral("Plate 1"));
    // add returns plate ids, which start at 1, as the signal texts show. Positions, used by
    // plateIndex and validIndex, start at 0.
    const int first = plates.add();
    const int second = plates.add();
    QCOMPARE(plates.size(), 2);
    QCOMPARE(plates.plate(second)->name(), QStringLiteral("Plate 2"));
    QCOMPARE(plates.plate(first)->plateSize(), CPlateData::Plate384);
    QCOMPARE(plates.wellLocations(first).size(), 384);
    QCOMPARE(plates.plateIndex(QStringLiteral("Plate 2")), 1);
    QCOMPARE(plates.plateIndex(QStringLiteral("Plate 9")), -1);
    QCOMPARE(plates.values().size(), 2);
    // -1 expands to every analyte id. Any other value comes back as a one-element list, even when
    // no such analyte exists, as with 7.
    QCOMPARE(plates.analytesToChange(-1), (QList<int>{1, 2}));
    QCOMPARE(plates.analytesToChange(7), QList<int>{7});

    const int missing = 99;
    // For an unknown id, lookups give null, empty lists or -1. Group queries for an unknown name
    // fall back to a Blank group.
    QVERIFY(!plates.plate(missing));
    QVERIFY(!plates.find(missing));
    QVERIFY(plates.wellLocations(missing).isEmpty());
    QCOMPARE(plates.findPlateIdForGroup(QStringLiteral("Std")), -1);
    QCOMPARE(plates.groupType(QStringLiteral("Std")), CGroupData::Blank);
    QCOMPARE(plates.groupDataWithName(QStringLiteral("Std")).type(), CGroupData::Blank);

    // From here, no call with a bad id or an empty well list may emit a signal. The two setters
    // log a critical bounds message with index -1, the position an unknown id maps to.
    SignalLog log(&plates);
    QCOMPARE(plates.groupWells(missing, wells({"A1"}), CGroupData::StandardCurve, CReplicateData(), "Std"),
             QString());
    QCOMPARE(plates.groupWells(first, {}, CGroupData::StandardCurve, CReplicateData(), "Std"), QString());
    plates.setTypeName(missing, QStringLiteral("Type"));
    plates.createReplicateGroup(missing, CReplicateData(), CGroupData::Control, wells({"A1"}));
    QTest::ignoreMessage(QtCriticalMsg, "Attempt to access plate out of bounds at index -1 when size is 2");
    plates.setSampleId(missing, CWellLocation(0, 0), QStringLiteral("S"));
    QTest::ignoreMessage(QtCriticalMsg, "Attempt to access plate out of bounds at index -1 when size is 2");
    plates.setResponse(missing, CWellLocation(0, 0), 5, 1);
    QVERIFY(plates.localGroups().isEmpty());
    QCOMPARE(log.take(), QStringList());

    // These two always refresh and announce, whatever the id or list.
    QTest::ignoreMessage(QtCriticalMsg, "Attempt to access plate out of bounds at index -1 when size is 2");
    // The signal carries the id as passed, 99, not a position.
    plates.excludeWells(missing, {OutlierWell(1, CWellLocation(0, 0), QStringLiteral("Bad"))});
    QTest::ignoreMessage(QtCriticalMsg, "Attempt to access plate out of bounds at index -1 when size is 2");
    plates.includeWells(missing, {});
    // An empty list on a real plate still counts as a change and emits dataChanged for id 1.
    plates.excludeWells(first, {});
    QCOMPARE(log.take(), (QStringList{"dataChanged(99)", "dataChanged(99)", "dataChanged(1)"}));

    // An empty quadrant name does nothing at all, not even the bounds check.
    plates.renameQuadrant2(missing, QString());
    plates.renameQuadrant2(first, QString());
    QCOMPARE(plates.plate(first)->quad2Name(), QStringLiteral("Quadrant 2"));
    // A real name is stored and announced once with the plate id.
    plates.renameQuadrant2(first, QStringLiteral("Left"));
    QCOMPARE(plates.plate(first)->quad2Name(), QStringLiteral("Left"));
    QCOMPARE(log.take(), QStringList{"dataChanged(1)"});
}

void tst_Plates::validIndexBounds_data()
{
    // With two plates, 0 and 1 are the valid ends, and -1 and 2 are one step past each end.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");
    QTest::newRow("minus-one") << -1 << false;
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last") << 1 << true;
    QTest::newRow("size") << 2 << false;
}

void tst_Plates::validIndexBounds()
{
    QFETCH(int, index);
    QFETCH(bool, valid);
    Test test(m_api);
    test.plates.add();
    test.plates.add();
    // Only out-of-range positions log the message. ignoreMessage also fails the test if the
    // expected message never appears.
    if (!valid) {
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral(
                                                "Attempt to access plate out of bounds at index %1 when size is 2")
                                                .arg(index)));
    }
    QCOMPARE(test.plates.validIndex(index), valid);
}

void tst_Plates::removeAtChecksPositionFirst()
{
    Test test(m_api);
    test.plates.add();
    test.plates.add();
    SignalLog log(&test.plates);
    // Both ends are out of range, and each call logs and returns without removing anything or
    // signalling.
    for (int index : {-1, 2}) {
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral(
                                                "Attempt to access plate out of bounds at index %1 when size is 2")
                                                .arg(index)));
        test.plates.removeAt(index);
    }
    QTest::ignoreMessage(QtCriticalMsg, "Attempt to access plate out of bounds at index -1 when size is 2");
    // remove takes an id. 42 maps to position -1, so the same bounds message appears with index
    // -1.
    test.plates.remove(42);
    QCOMPARE(test.plates.size(), 2);
    QCOMPARE(log.take(), QStringList());
}

void tst_Plates::groupingSignals()
{
    Test test(m_api);
    CPlates &plates = test.plates;
    const int first = plates.add();
    const int second = plates.add();
    SignalLog log(&plates);

    // A new group on plate 1 emits three signals in this order: added, members changed, data
    // changed.
    QCOMPARE(plates.groupWells(first, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(2), "Std"),
             QStringLiteral("Std"));
    QCOMPARE(log.take(), (QStringList{"groupAdded(1,Std)", "groupMembersChanged(1)", "dataChanged(1)"}));
    QCOMPARE(plates.groupType(QStringLiteral("Std")), CGroupData::StandardCurve);

    // A name that lives on another plate gets a variant.
    QCOMPARE(plates.groupWells(second, wells({"B1"}), CGroupData::StandardCurve, CReplicateData(), "Std"),
             QStringLiteral("Std 1"));
    // The variant is named after the plate-1 group, and findPlateIdForGroup finds it on the second
    // plate.
    QCOMPARE(log.take(), (QStringList{"groupAdded(2,Std 1)", "groupMembersChanged(2)", "dataChanged(2)"}));
    QCOMPARE(plates.findPlateIdForGroup(QStringLiteral("Std 1")), second);

    // Regrouping a whole group: it empties, goes, and comes back.
    QCOMPARE(plates.groupWells(first, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(2), "Std"),
             QStringLiteral("Std"));
    QCOMPARE(log.take(), (QStringList{"groupRemoved(1,Std)", "groupAdded(1,Std)", "groupMembersChanged(1)",
                                      "dataChanged(1)"}));

    // Moving the wells away removes the group before the new one is announced.
    QCOMPARE(plates.groupWells(first, wells({"A1", "A2"}), CGroupData::Control, CReplicateData(), QString()),
             QStringLiteral("Control Group 1"));
    // An empty name gets the type's default, "Control Group 1". Std has lost all its wells, so it
    // is removed first.
    QCOMPARE(log.take(), (QStringList{"groupRemoved(1,Std)", "groupAdded(1,Control Group 1)",
                                      "groupMembersChanged(1)", "dataChanged(1)"}));
    // localGroupNames lists Std 1 before Control Group 1, and standardGroupNames keeps only
    // StandardCurve groups.
    QCOMPARE(plates.localGroupNames(), (QList<QString>{"Std 1", "Control Group 1"}));
    QCOMPARE(plates.standardGroupNames(), QList<QString>{"Std 1"});
    QCOMPARE(plates.groupDataWithName(QStringLiteral("Control Group 1")).type(), CGroupData::Control);

    // Replicate partners move with the listed well.
    plates.groupWells(first, wells({"C1", "C2", "C3", "C4"}), CGroupData::Unknown, CReplicateData(2), "Samples");
    log.take();
    // The check below expects the new group to hold C1 alone.
    plates.groupWells(first, wells({"C1"}), CGroupData::Control, CReplicateData(1), "Moved");
    QCOMPARE(plates.plate(first)->wellsForGroup(plates.groupDataWithName(QStringLiteral("Moved"))),
             wells({"C1"}));
}

void tst_Plates::appendKeepsTypeAndWells()
{
    Test test(m_api);
    const int plate = test.plates.add();
    test.plates.groupWells(plate, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(2), "Std");
    SignalLog log(&test.plates);
    // The name is already a group on this plate, so A3 is appended. There is no groupAdded, and
    // the requested Unknown type gives way to the group's StandardCurve type.
    QCOMPARE(test.plates.groupWells(plate, wells({"A3"}), CGroupData::Unknown, CReplicateData(), "Std"),
             QStringLiteral("Std"));
    QCOMPARE(log.take(), (QStringList{"groupMembersChanged(1)", "dataChanged(1)"}));
    const CGroupData group = test.plates.groupDataWithName(QStringLiteral("Std"));
    QCOMPARE(group.type(), CGroupData::StandardCurve);
    QCOMPARE(test.plates.plate(plate)->wellsForGroup(group), wells({"A1", "A2", "A3"}));
}

void tst_Plates::shrinkingRemovesOuterGroupsFirst()
{
    Test test(m_api);
    const int plate = test.plates.add();
    test.plates.groupWells(plate, wells({"A1"}), CGroupData::Control, CReplicateData(), "Inner");
    test.plates.groupWells(plate, wells({"P24", "I1"}), CGroupData::Control, CReplicateData(), "Outer");
    test.plates.groupWells(plate, wells({"B2", "A13"}), CGroupData::Unknown, CReplicateData(), "Mixed");
    SignalLog log(&test.plates);

    test.plates.changePlateSize(plate, CPlateData::Plate96);
    QCOMPARE(log.take(), (QStringList{"groupRemoved(1,Outer)", "plateSizeChanged(1)", "groupMembersChanged(1)",
                                      "dataChanged(1)"}));
    QCOMPARE(test.plates.localGroupNames(), (QList<QString>{"Inner", "Mixed"}));
    QCOMPARE(test.plates.plate(plate)->wellsForGroup(test.plates.groupDataWithName(QStringLiteral("Mixed"))),
             wells({"B2"}));

    // Growing back restores neither Outer nor A13, and only size, membership and data signals
    // follow.
    test.plates.changePlateSize(plate, CPlateData::Plate384);
    QCOMPARE(log.take(), (QStringList{"plateSizeChanged(1)", "groupMembersChanged(1)", "dataChanged(1)"}));
    QCOMPARE(test.plates.localGroupNames(), (QList<QString>{"Inner", "Mixed"}));
}

void tst_Plates::renameGroupSignals()
{
    Test test(m_api);
    test.plates.add();
    const int plate = test.plates.add();
    test.plates.groupWells(plate, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(2), "Std");
    test.plates.groupWells(plate, wells({"B1"}), CGroupData::Control, CReplicateData(), "Ctrl");
    SignalLog log(&test.plates);

    // Renames fail for an unknown source, a target already used by another group, or an empty
    // target, all without a signal.
    QVERIFY(!test.plates.renameGroup(QStringLiteral("Nope"), QStringLiteral("Other")));
    QVERIFY(!test.plates.renameGroup(QStringLiteral("Std"), QStringLiteral("Ctrl")));
    QVERIFY(!test.plates.renameGroup(QStringLiteral("Std"), QString()));
    QCOMPARE(log.take(), QStringList());

    // A success emits only groupRenamed, with the id of the plate holding the group (2), and the
    // group keeps its wells.
    QVERIFY(test.plates.renameGroup(QStringLiteral("Std"), QStringLiteral("Standards")));
    QCOMPARE(log.take(), QStringList{"groupRenamed(2,Std->Standards)"});
    QCOMPARE(test.plates.localGroupNames(), (QList<QString>{"Standards", "Ctrl"}));
    const CGroupData renamed = test.plates.groupDataWithName(QStringLiteral("Standards"));
    QCOMPARE(test.plates.plate(plate)->wellsForGroup(renamed), wells({"A1", "A2"}));
    QVERIFY(!test.plates.plate(plate)->containsGroup(QStringLiteral("Std")));

    // A group whose wells left it behind the manager's back: no plate to
    // rename it on, so nothing changes.
    test.plates.plate(plate)->ungroupWells(wells({"B1"}));
    // The manager still lists Ctrl after the direct ungroup, yet the rename finds no plate
    // carrying it and returns false.
    QVERIFY(!test.plates.renameGroup(QStringLiteral("Ctrl"), QStringLiteral("Controls")));
    QCOMPARE(test.plates.localGroupNames(), (QList<QString>{"Standards", "Ctrl"}));
    QCOMPARE(log.take(), QStringList());
}

void tst_Plates::resetAndRemoveSignals()
{
    Test test(m_api);
    test.plates.add();
    const int plate = test.plates.add();
    test.plates.groupWells(plate, wells({"A1", "A2"}), CGroupData::StandardCurve, CReplicateData(2, CReplicateData::Vertical, 50), "Std");
    test.plates.groupWells(plate, wells({"B1"}), CGroupData::Control, CReplicateData(), "Ctrl");
    SignalLog log(&test.plates);

    // Std keeps A2, so resetting A1 emits only membership and data signals, and A1 becomes a Blank
    // well in replicate group 0.
    test.plates.resetWells(plate, wells({"A1"}));
    QCOMPARE(log.take(), (QStringList{"groupMembersChanged(2)", "dataChanged(2)"}));
    const CWellData reset = test.plates.plate(plate)->wellAt(CWellLocation(QStringLiteral("A1")));
    QCOMPARE(reset.group().type(), CGroupData::Blank);
    QCOMPARE(reset.replicateGroup(), 0);

    // removeAt takes a position, and position 1 is the plate with id 2. Its groups go first, Ctrl
    // before Std. Then come membership and data for id 2, then aboutToRemoveData with the
    // position, then the bare dataRemoved.
    test.plates.removeAt(1);
    QCOMPARE(log.take(), (QStringList{"groupRemoved(2,Ctrl)", "groupRemoved(2,Std)", "groupMembersChanged(2)",
                                      "dataChanged(2)", "aboutToRemoveData(1)", "dataRemoved"}));
    QVERIFY(test.plates.localGroups().isEmpty());
    QCOMPARE(test.plates.size(), 1);
}

void tst_Plates::editsWithoutSignals()
{
    Test test(m_api);
    const int plate = test.plates.add();
    SignalLog log(&test.plates);
    // Neither the type name nor the new replicate group is announced, though both change the
    // plate.
    test.plates.setTypeName(plate, QStringLiteral("Capture"));
    test.plates.createReplicateGroup(plate, CReplicateData(2, CReplicateData::Vertical, 10), CGroupData::Unknown,
                                     wells({"A1", "B1"}));
    QCOMPARE(test.plates.plate(plate)->typeName(), QStringLiteral("Capture"));
    // createReplicateGroup puts the listed wells in replicate group 1.
    QCOMPARE(test.plates.plate(plate)->wellAt(CWellLocation(QStringLiteral("B1"))).replicateGroup(), 1);
    QCOMPARE(log.take(), QStringList());

    const int other = test.plates.add();
    log.take();
    // clearRunResultsAllPlates emits dataChanged once per plate, in id order.
    test.plates.clearRunResultsAllPlates();
    QCOMPARE(log.take(), (QStringList{"dataChanged(1)", QStringLiteral("dataChanged(%1)").arg(other)}));
}

void tst_Plates::propagation_data()
{
    // Each row names an operation on A1, says whether its replicate partner B1 also changes, and
    // says whether the 4PL curve for analyte 1 is refitted.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("partnerChanges");
    QTest::addColumn<bool>("refits");

    QTest::newRow("setSampleId") << "setSampleId" << true << false;
    QTest::newRow("setExpectedConcentration") << "setExpectedConcentration" << true << true;
    QTest::newRow("setExpectedConcentrations") << "setExpectedConcentrations" << true << true;
    QTest::newRow("setDilutionFactor") << "setDilutionFactor" << true << false;
    QTest::newRow("setDilutionFactors") << "setDilutionFactors" << true << false;
    // Per the rows, setResponse, setOutlier and the exclude and include calls change A1 alone yet
    // refit the curve. Sample ids and dilutions reach B1 without a refit.
    QTest::newRow("setResponse") << "setResponse" << false << true;
    QTest::newRow("setRawSignalValues") << "setRawSignalValues" << false << false;
    QTest::newRow("addRawSignalValue") << "addRawSignalValue" << false << false;
    QTest::newRow("setNoise") << "setNoise" << false << false;
    QTest::newRow("setScanTimeSeconds") << "setScanTimeSeconds" << false << false;
    QTest::newRow("setDefectsPerDe") << "setDefectsPerDe" << false << false;
    QTest::newRow("setOutlier") << "setOutlier" << false << true;
    QTest::newRow("setOutlierReason") << "setOutlierReason" << false << false;
    QTest::newRow("setRunStatus") << "setRunStatus" << false << false;
    QTest::newRow("setShouldRunWells") << "setShouldRunWells" << false << false;
    QTest::newRow("setReplicateGroup") << "setReplicateGroup" << false << false;
    QTest::newRow("renumberReplicates") << "renumberReplicates" << true << false;
    QTest::newRow("clearRunResults") << "clearRunResults" << true << false;
    QTest::newRow("excludeWells") << "excludeWells" << false << true;
    QTest::newRow("includeWells") << "includeWells" << false << true;
    QTest::newRow("bulkConcentrations") << "bulkConcentrations" << true << true;
    QTest::newRow("bulkSampleIds") << "bulkSampleIds" << true << false;
}

void tst_Plates::propagation()
{
    QFETCH(QString, operation);
    QFETCH(bool, partnerChanges);
    QFETCH(bool, refits);

    Test test(m_api);
    const int plate = test.plates.add();
    // The standard fills rows A and B, so A1 and B1 hold the top level in duplicate.
    test.addStandard(plate, 0, QStringLiteral("Std"));
    // A1 and B1 form one replicate group.
    test.plates.setOutlier(plate, CWellLocation(QStringLiteral("A1")), operation == QLatin1String("includeWells"), 1);
    const CWellLocation well(QStringLiteral("A1"));
    const CWellLocation partner(QStringLiteral("B1"));
    QCOMPARE(test.plates.plate(plate)->replicatesForWell(well), QList<CWellLocation>{partner});

    // Reading the curve now caches a fit. A different curveId afterwards means the operation
    // caused a refit, since each fit gets a new id.
    const QString before = test.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).curveId();
    QVERIFY(!before.isEmpty());
    const CWellData wellBefore = test.plates.plate(plate)->wellAt(well);
    const CWellData partnerBefore = test.plates.plate(plate)->wellAt(partner);
    if (operation == QLatin1String("renumberReplicates")) {
        // A number above the others: renumbering moves it down.
        test.plates.setReplicateGroup(plate, well, 30);
        test.plates.setReplicateGroup(plate, partner, 30);
    }

    SignalLog log(&test.plates);
    CPlates &p = test.plates;
    // An analyte of -1 means every analyte, as allAnalytesOfOneWell shows.
    if (operation == QLatin1String("setSampleId"))
        p.setSampleId(plate, well, QStringLiteral("S-9"));
    else if (operation == QLatin1String("setExpectedConcentration"))
        p.setExpectedConcentration(plate, well, 123, -1);
    else if (operation == QLatin1String("setExpectedConcentrations"))
        p.setExpectedConcentrations(plate, well, {{1, 123}, {2, 7}});
    else if (operation == QLatin1String("setDilutionFactor"))
        p.setDilutionFactor(plate, well, 4, -1);
    else if (operation == QLatin1String("setDilutionFactors"))
        p.setDilutionFactors(plate, well, {{2, 4}});
    else if (operation == QLatin1String("setResponse"))
        p.setResponse(plate, well, 777, -1);
    else if (operation == QLatin1String("setRawSignalValues"))
        p.setRawSignalValues(plate, well, {{QStringLiteral("DE"), 3}}, -1);
    else if (operation == QLatin1String("addRawSignalValue"))
        p.addRawSignalValue(plate, well, QStringLiteral("EP"), 5, 1);
    else if (operation == QLatin1String("setNoise"))
        p.setNoise(plate, well, 0.5);
    else if (operation == QLatin1String("setScanTimeSeconds"))
        p.setScanTimeSeconds(plate, well, 12);
    else if (operation == QLatin1String("setDefectsPerDe"))
        p.setDefectsPerDe(plate, well, 0.25);
    else if (operation == QLatin1String("setOutlier"))
        p.setOutlier(plate, well, true, -1);
    else if (operation == QLatin1String("setOutlierReason"))
        p.setOutlierReason(plate, well, QStringLiteral("Bubble"), 1);
    else if (operation == QLatin1String("setRunStatus"))
        p.setRunStatus(plate, well, CWellData::ScanFailed);
    else if (operation == QLatin1String("setShouldRunWells"))
        p.setShouldRunWells(plate, {well}, false);
    else if (operation == QLatin1String("setReplicateGroup"))
        p.setReplicateGroup(plate, well, 50);
    else if (operation == QLatin1String("renumberReplicates"))
        p.renumberReplicates(plate);
    else if (operation == QLatin1String("clearRunResults"))
        p.clearRunResults(plate);
    else if (operation == QLatin1String("excludeWells"))
        p.excludeWells(plate, {OutlierWell(1, well, QStringLiteral("Bubble"))});
    else if (operation == QLatin1String("includeWells"))
        p.includeWells(plate, {OutlierWell(1, well, QStringLiteral("Bubble"))});
    else if (operation.startsWith(QLatin1String("bulk"))) {
        // Both bulk rows send a request for A1 alone, so any change to B1 comes from propagation
        // inside bulkUpdateWells.
        BulkUpdatePlateRequest request;
        if (operation == QLatin1String("bulkConcentrations"))
            request.addConcentrationUpdate(1, well, 321);
        else
            request.addSampleIdUpdate(well, QStringLiteral("Bulk"));
        p.bulkUpdateWells(plate, request);
    } else
        QFAIL("no such operation");

    // Every operation emits exactly one dataChanged with the plate id, whether or not it reaches
    // the partner or the curve.
    QCOMPARE(log.take(), QStringList{"dataChanged(1)"});
    // The edited well must always differ afterwards. The partner must differ exactly when the row
    // says so.
    QVERIFY(test.plates.plate(plate)->wellAt(well) != wellBefore);
    QCOMPARE(test.plates.plate(plate)->wellAt(partner) != partnerBefore, partnerChanges);
    const QString after = test.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).curveId();
    QCOMPARE(after != before, refits);
}

void tst_Plates::allAnalytesOfOneWell()
{
    // Three analytes, so -1 can be seen reaching more than two.
    Test test(m_api, 3);
    const int plate = test.plates.add();
    test.plates.groupWells(plate, wells({"A1", "B1"}), CGroupData::Unknown, CReplicateData(2), "Samples");
    const CWellLocation a1(QStringLiteral("A1"));
    const CWellLocation b1(QStringLiteral("B1"));

    // A response for every analyte lands on A1 only, and B1 keeps 0 for all three.
    test.plates.setResponse(plate, a1, 250, -1);
    for (int analyte : {1, 2, 3}) {
        QCOMPARE(test.plates.plate(plate)->wellAt(a1).response(analyte), 250.0);
        QCOMPARE(test.plates.plate(plate)->wellAt(b1).response(analyte), 0.0);
    }
    // An expected concentration for every analyte reaches both A1 and its partner B1.
    test.plates.setExpectedConcentration(plate, a1, 40, -1);
    for (int analyte : {1, 2, 3}) {
        QCOMPARE(test.plates.plate(plate)->wellAt(a1).expectedConcentration(analyte), 40.0);
        QCOMPARE(test.plates.plate(plate)->wellAt(b1).expectedConcentration(analyte), 40.0);
    }
    // Passed to the plate: only analytes the well has a response for.
    test.plates.setResponse(plate, b1, 90, 2);
    // With -1, B1 becomes an outlier for analyte 2, and analyte 3 gets no entry in its outlier map
    // at all.
    test.plates.setOutlier(plate, b1, true, -1);
    const CWellData b1Data = test.plates.plate(plate)->wellAt(b1);
    QVERIFY(b1Data.isOutlier(2));
    QVERIFY(!b1Data.getAnalyteToOutlierMap().contains(3));
}

void tst_Plates::bulkUpdateKeepsListedValues()
{
    Test test(m_api);
    const int plate = test.plates.add();
    // Four wells in duplicate. The check confirms A1 pairs with B1, and the later checks rely on
    // A2 pairing with B2 the same way.
    test.plates.groupWells(plate, wells({"A1", "B1", "A2", "B2"}), CGroupData::Unknown, CReplicateData(2), "Samples");
    const CPlateData *item = test.plates.plate(plate);
    QCOMPARE(item->replicatesForWell(CWellLocation(QStringLiteral("A1"))), wells({"B1"}));

    BulkUpdatePlateRequest request;
    // A1 and B1 are partners, each listed with its own value; A2's partner B2 is not listed.
    request.addConcentrationUpdate(1, CWellLocation(QStringLiteral("A1")), 10);
    request.addConcentrationUpdate(1, CWellLocation(QStringLiteral("B1")), 20);
    request.addConcentrationUpdate(1, CWellLocation(QStringLiteral("A2")), 30);
    request.addDilutionUpdate(2, CWellLocation(QStringLiteral("B1")), 8);
    request.addSampleIdUpdate(CWellLocation(QStringLiteral("A2")), QStringLiteral("Patient 7"));
    // Analyte 5 does not exist among this test's two analytes.
    request.addConcentrationUpdate(5, CWellLocation(QStringLiteral("A1")), 99);
    SignalLog log(&test.plates);
    // The whole request, however many updates it lists, emits a single dataChanged.
    test.plates.bulkUpdateWells(plate, request);
    QCOMPARE(log.take(), QStringList{"dataChanged(1)"});

    const auto value = [item](const char *well, int analyte) {
        return item->wellAt(CWellLocation(QString::fromLatin1(well))).expectedConcentration(analyte);
    };
    // Listed partners keep their own values (A1 10, B1 20), while A2's 30 spreads to the unlisted
    // B2. B1's dilution and A2's sample id spread the same way, to A1 and B2.
    QCOMPARE(value("A1", 1), 10.0);
    QCOMPARE(value("B1", 1), 20.0);
    QCOMPARE(value("A2", 1), 30.0);
    QCOMPARE(value("B2", 1), 30.0);
    QCOMPARE(item->wellAt(CWellLocation(QStringLiteral("A1"))).dilutionFactor(2), 8.0);
    QCOMPARE(item->wellAt(CWellLocation(QStringLiteral("B2"))).sampleID(), QStringLiteral("Patient 7"));
    // An analyte the test does not have is not applied.
    QVERIFY(!item->wellAt(CWellLocation(QStringLiteral("A1"))).expectedConcentrations().contains(5));

    QMap<CWellLocation, double> spread{{CWellLocation(QStringLiteral("A1")), 1.5}};
    // includeReplicates is static and adds replicate partners with the listed value, so A1 at 1.5
    // brings in B1 at 1.5, two entries in all.
    CPlates::includeReplicates(spread, item);
    QCOMPARE(spread.value(CWellLocation(QStringLiteral("B1"))), 1.5);
    QCOMPARE(spread.size(), 2);
}

void tst_Plates::groupsAreChildren()
{
    QThread *mainThread = QThread::currentThread();
    // The manager is built on a pool thread and moved to the main thread from there, because
    // moveToThread must be called from the object's current thread. result() blocks until that is
    // done.
    CPlates *plates = QtConcurrent::run([mainThread]() {
                          auto *built = new CPlates;
                          built->moveToThread(mainThread);
                          return built;
                      }).result();
    // moveToThread takes children along, so both CGroups children are expected on the main thread,
    // and exactly two of them are expected.
    const QList<CGroups *> groups = plates->findChildren<CGroups *>();
    QCOMPARE(groups.size(), 2);
    for (const CGroups *group : groups)
        QCOMPARE(group->thread(), mainThread);
    // The manager has no parent, so it must be deleted by hand.
    delete plates;
}

void tst_Plates::cacheFitsOnce()
{
    Test test(m_api);
    const int plate = test.plates.add();
    test.addStandard(plate, 0, QStringLiteral("Std"));
    // The first read fits, giving a non-empty id and four parameters for 4PL.
    const StandardCurve first = test.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1);
    QVERIFY(!first.curveId().isEmpty());
    QCOMPARE(first.params().size(), 4);
    // A read through the CCurveInfo overload returns the cached fit with the same id.
    const StandardCurve second = test.plates.standardCurve(CCurveInfo(QStringLiteral("Std"), CCurveFit::FourPL, 1));
    QCOMPARE(second.curveId(), first.curveId());
    QVERIFY(second == first);
    // No fit happened in between: the next identifier follows directly.
    const StandardCurve other = test.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 2);
    // Adapter ids are decimal numbers that count up, so the next fit after one with id 7 gets 8.
    // This shows the second read did not fit.
    QCOMPARE(other.curveId(), QString::number(first.curveId().toInt() + 1));
}

void tst_Plates::editRefitsOnlyItsPlate()
{
    Test test(m_api);
    const int first = test.plates.add();
    const int second = test.plates.add();
    test.addStandard(first, 0, QStringLiteral("S1"));
    test.addStandard(second, 0, QStringLiteral("S2"));
    // Four keys across both plates. S2's Linear curve is for analyte 2, which the edit below does
    // not touch.
    const QList<CCurveInfo> keys{{QStringLiteral("S1"), CCurveFit::FourPL, 1},
                                 {QStringLiteral("S1"), CCurveFit::FivePL, 2},
                                 {QStringLiteral("S2"), CCurveFit::FourPL, 1},
                                 {QStringLiteral("S2"), CCurveFit::Linear, 2}};
    // Keyed by group name plus fit number, which is unique among these four keys.
    QMap<QString, QString> before;
    for (const CCurveInfo &key : keys)
        before.insert(key.groupName() + QString::number(key.fit()), test.plates.standardCurve(key).curveId());

    // Editing analyte 1 of A2 on the second plate must refit every S2 curve, including the
    // analyte-2 one, and no S1 curve. Refits follow the plate, not the analyte.
    test.plates.setExpectedConcentration(second, CWellLocation(QStringLiteral("A2")), 500, 1);
    for (const CCurveInfo &key : keys) {
        const StandardCurve curve = test.plates.standardCurve(key);
        const bool refitted = curve.curveId() != before.value(key.groupName() + QString::number(key.fit()));
        QCOMPARE(refitted, key.groupName() == QLatin1String("S2"));
    }
    // The refit read the edited plate: A2 and its partner B2 now carry 500.
    const StandardCurve refit = test.plates.standardCurve(keys.at(2));
    QCOMPARE(refit.expectedHighToLowConc().first(), 1000.0);
    QCOMPARE(refit.expectedHighToLowConc().at(2), 500.0);
    QCOMPARE(refit.expectedHighToLowConc().at(3), 500.0);
}

// However edits and reads interleave, a curve read equals what a refit
// right after the last edit of its plate gives: the same manager with every
// curve read after every edit (a refit each time), and, while its group is
// still on its plate, a fresh fit of the plate's wells.
void tst_Plates::lazyRefitsEqualEagerRefits_data()
{
    // Each row is an edit sequence run on both managers with their two plate ids, plus whether
    // both standards are still grouped under their names at the end.
    QTest::addColumn<PlateEdits>("edits");
    QTest::addColumn<bool>("groupsRemain");

    QTest::newRow("one response") << PlateEdits([](Test &t, int first, int) {
        t.plates.setResponse(first, CWellLocation(QStringLiteral("A1")), 30000, 1);
    }) << true;
    // Two edits that end at the starting value. The final curve must still equal the eager result.
    QTest::newRow("response changed and put back") << PlateEdits([](Test &t, int first, int) {
        const double old = t.plates.plate(first)->wellAt(CWellLocation(QStringLiteral("C1"))).response(2);
        t.plates.setResponse(first, CWellLocation(QStringLiteral("C1")), 12, 2);
        t.plates.setResponse(first, CWellLocation(QStringLiteral("C1")), old, 2);
    }) << true;
    QTest::newRow("expected concentration") << PlateEdits([](Test &t, int first, int) {
        t.plates.setExpectedConcentration(first, CWellLocation(QStringLiteral("A2")), 500, 1);
    }) << true;
    // Outliers on both plates and for both analytes, with one set and then cleared again.
    QTest::newRow("outliers on both plates") << PlateEdits([](Test &t, int first, int second) {
        t.plates.setOutlier(first, CWellLocation(QStringLiteral("B3")), true, 1);
        t.plates.setOutlier(second, CWellLocation(QStringLiteral("A1")), true, 1);
        t.plates.setOutlier(first, CWellLocation(QStringLiteral("B3")), false, 1);
        t.plates.setOutlier(first, CWellLocation(QStringLiteral("A5")), true, 2);
    }) << true;
    QTest::newRow("dilution factor") << PlateEdits([](Test &t, int first, int) {
        t.plates.setDilutionFactor(first, CWellLocation(QStringLiteral("A4")), 2.0, 2);
    }) << true;
    QTest::newRow("bulk update") << PlateEdits([](Test &t, int first, int) {
        BulkUpdatePlateRequest request;
        request.addConcentrationUpdate(1, CWellLocation(QStringLiteral("A3")), 250);
        request.addConcentrationUpdate(2, CWellLocation(QStringLiteral("A6")), 7);
        request.addDilutionUpdate(2, CWellLocation(QStringLiteral("A7")), 3.0);
        t.plates.bulkUpdateWells(first, request);
    }) << true;
    // Overwrites every well of both plates, standards included. The response is 100 + 24 * row +
    // column, and the analyte alternates by column: C5 (row 2, column 4) gets 152 for analyte 1.
    QTest::newRow("every well of both plates") << PlateEdits([](Test &t, int first, int second) {
        for (int plate : {first, second}) {
            for (const CWellLocation &well : t.plates.wellLocations(plate))
                t.plates.setResponse(plate, well, 100 + well.row() * 24 + well.col(), 1 + (well.col() % 2));
        }
    }) << true;
    // S1 is ungrouped between edits, so at the end no plate carries S1 and a fresh fit is
    // impossible.
    QTest::newRow("standard ungrouped after an edit") << PlateEdits([](Test &t, int first, int) {
        t.plates.setResponse(first, CWellLocation(QStringLiteral("A1")), 30000, 1);
        t.plates.resetWells(first, t.plates.plate(first)->wellsForGroup(
                                       t.plates.plate(first)->groupWithName(QStringLiteral("S1"))));
        t.plates.setResponse(first, CWellLocation(QStringLiteral("B1")), 5, 1);
    }) << false;
    // S1 is renamed to S9 between edits, so no plate carries S1 at the end and only the two
    // managers are compared.
    QTest::newRow("standard renamed after an edit") << PlateEdits([](Test &t, int first, int) {
        t.plates.setResponse(first, CWellLocation(QStringLiteral("A2")), 20000, 2);
        t.plates.renameGroup(QStringLiteral("S1"), QStringLiteral("S9"));
        t.plates.setResponse(first, CWellLocation(QStringLiteral("A3")), 20000, 2);
    }) << false;
}

void tst_Plates::lazyRefitsEqualEagerRefits()
{
    QFETCH(PlateEdits, edits);
    QFETCH(bool, groupsRemain);

    // The reference reads every curve after every single edit.
    Test lazy(m_api);
    Test eager(m_api);
    int eagerEdits = 0;
    for (Test *t : {&lazy, &eager}) {
        const int first = t->plates.add();
        const int second = t->plates.add();
        t->addStandard(first, 0, QStringLiteral("S1"));
        t->addStandard(second, 2, QStringLiteral("S2"), 1.5);
        for (const CCurveInfo &key : lazyKeys())
            t->plates.standardCurve(key);
    }
    // Connected only after the setup reads, so the eager manager refits every key after each edit
    // of the sequence and never during setup.
    QObject::connect(&eager.plates, &CPlates::dataChanged, [&eager, &eagerEdits](int) {
        ++eagerEdits;
        for (const CCurveInfo &key : lazyKeys())
            eager.plates.standardCurve(key);
    });
    edits(lazy, lazy.plates.idAt(0), lazy.plates.idAt(1));
    edits(eager, eager.plates.idAt(0), eager.plates.idAt(1));
    // Guards against a sequence that emits no dataChanged, which would leave the eager side
    // untested.
    QVERIFY(eagerEdits > 0);

    for (const CCurveInfo &key : lazyKeys()) {
        const QByteArray what = (key.groupName() + QLatin1Char(' ') + QString::number(key.fit())).toUtf8();
        const StandardCurve read = lazy.plates.standardCurve(key);
        // The lazy manager reads only now, after all edits, and must match the eager result in
        // every compared field.
        QString difference = curveDifference(read, eager.plates.standardCurve(key));
        QVERIFY2(difference.isEmpty(), (what + " differs from the eager refit in " + difference.toUtf8()).constData());
        if (!groupsRemain)
            continue;
        // A StandardCurve built directly from the plate that carries the group and fitted through
        // the adapter, bypassing the manager's cache.
        StandardCurve fresh(*lazy.plates.plate(lazy.plates.findPlateIdForGroup(key.groupName())), key.groupName(),
                            key.fit(), key.analyteId());
        fresh.calculateCurvePoints(m_api);
        difference = curveDifference(read, fresh);
        QVERIFY2(difference.isEmpty(), (what + " differs from a fresh fit in " + difference.toUtf8()).constData());
    }
}

// Edits only mark curves: a whole plate of single-well edits fits nothing,
// and the first read of each curve fits it once.
void tst_Plates::editsFitNothingUntilRead()
{
    Test test(m_api);
    const int plate = test.plates.add();
    test.addStandard(plate, 0, QStringLiteral("S1"));
    const QList<CCurveInfo> keys{{QStringLiteral("S1"), CCurveFit::FourPL, 1},
                                 {QStringLiteral("S1"), CCurveFit::FivePL, 2},
                                 {QStringLiteral("S1"), CCurveFit::Linear, 1}};
    for (const CCurveInfo &key : keys)
        test.plates.standardCurve(key);
    // fitCount counts fits done by the manager, and three first reads gave three.
    const qint64 fitted = test.plates.fitCount();
    QCOMPARE(fitted, qint64(keys.size()));

    QSignalSpy changed(&test.plates, &CPlates::dataChanged);
    const QList<CWellLocation> locations = test.plates.wellLocations(plate);
    QCOMPARE(locations.size(), 384);
    // 384 single-well edits, with the analyte chosen by row parity: row A edits analyte 1 and row
    // B analyte 2. Each emits dataChanged, but none of them fits.
    for (const CWellLocation &well : locations)
        test.plates.setResponse(plate, well, 50 + well.row() + well.col(), 1 + (well.row() % 2));
    QCOMPARE(changed.count(), 384);
    QCOMPARE(test.plates.fitCount(), fitted);

    const StandardCurve one = test.plates.standardCurve(keys.at(0));
    // The first read after the edits refits once, and a second read of the same key reuses that
    // fit.
    QCOMPARE(test.plates.fitCount(), fitted + 1);
    QCOMPARE(test.plates.standardCurve(keys.at(0)).curveId(), one.curveId());
    for (const CCurveInfo &key : keys)
        test.plates.standardCurve(key);
    // The already-fresh first key costs nothing, so reading all three adds two more fits, three in
    // all since the edits.
    QCOMPARE(test.plates.fitCount(), fitted + keys.size());
}

void tst_Plates::missingGroupWarnsOnce()
{
    Test test(m_api);
    test.plates.add();
    // An unknown group warns and yields an unfitted curve with an empty id, no parameters and 384
    // responses.
    QTest::ignoreMessage(QtWarningMsg, "Attempt to generate curve for group that doesn't exist: Ghost");
    const StandardCurve curve = test.plates.standardCurve(QStringLiteral("Ghost"), CCurveFit::FourPL, 1);
    QVERIFY(curve.curveId().isEmpty());
    QVERIFY(curve.params().isEmpty());
    QVERIFY(curve.responseHighToLowConc().size() == 384);
    // From here, any warning mentioning Ghost fails the test, so the second read must come
    // silently from the cache and equal the first.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Ghost")));
    QVERIFY(test.plates.standardCurve(QStringLiteral("Ghost"), CCurveFit::FourPL, 1) == curve);

    // Without an adapter nothing is fitted, and the curve is cached as it is.
    Test unfitted{QSharedPointer<CurveFittingApi>()};
    const int plate = unfitted.plates.add();
    unfitted.addStandard(plate, 0, QStringLiteral("Std"));
    const StandardCurve bare = unfitted.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1);
    QVERIFY(bare.curveId().isEmpty());
    QCOMPARE(bare.responseHighToLowConc().size(), 16);
}

void tst_Plates::renamedGroupKeepsOldEntry()
{
    Test test(m_api);
    const int plate = test.plates.add();
    test.addStandard(plate, 0, QStringLiteral("Std"));
    // The original fit's id, kept to check later that the entry under Std survived.
    const QString original = test.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).curveId();

    QVERIFY(test.plates.renameGroup(QStringLiteral("Std"), QStringLiteral("New")));
    // Under the new name the curve is fitted anew, with a new id and the same sixteen wells.
    const StandardCurve renamed = test.plates.standardCurve(QStringLiteral("New"), CCurveFit::FourPL, 1);
    QVERIFY(renamed.curveId() != original);
    QCOMPARE(renamed.responseHighToLowConc().size(), 16);

    // An edit of the plate refits only what a plate carries; the old entry
    // keeps its last fit, also when refreshed with an id no plate has.
    test.plates.refreshStandardCurveData(plate);
    test.plates.refreshStandardCurveData(-1);
    QVERIFY(test.plates.renameGroup(QStringLiteral("New"), QStringLiteral("Std")));
    QCOMPARE(test.plates.standardCurve(QStringLiteral("Std"), CCurveFit::FourPL, 1).curveId(), original);
}

void tst_Plates::analysisParametersRefitEverything()
{
    Test test(m_api);
    const int first = test.plates.add();
    const int second = test.plates.add();
    test.addStandard(first, 0, QStringLiteral("S1"));
    test.addStandard(second, 2, QStringLiteral("S2"));
    const QString s1 = test.plates.standardCurve(QStringLiteral("S1"), CCurveFit::FourPL, 1).curveId();
    const QString s2 = test.plates.standardCurve(QStringLiteral("S2"), CCurveFit::FourPL, 1).curveId();
    SignalLog log(&test.plates);
    // Changing analysis parameters emits dataChanged for each plate in id order and refits curves
    // on all of them.
    test.plates.onAnalysisParametersChanged();
    QCOMPARE(log.take(), (QStringList{"dataChanged(1)", "dataChanged(2)"}));
    QVERIFY(test.plates.standardCurve(QStringLiteral("S1"), CCurveFit::FourPL, 1).curveId() != s1);
    QVERIFY(test.plates.standardCurve(QStringLiteral("S2"), CCurveFit::FourPL, 1).curveId() != s2);
}

void tst_Plates::externalStandards()
{
    Test here(m_api);
    const int plate = here.plates.add();
    here.addStandard(plate, 0, QStringLiteral("Local"));
    Test other(m_api);
    const int otherPlate = other.plates.add();
    other.addStandard(otherPlate, 2, QStringLiteral("Std"), 2.0);
    Test third(m_api);
    third.addStandard(third.plates.add(), 0, QStringLiteral("Std"));

    // A name the other manager lacks gives an empty result and adds nothing here.
    QCOMPARE(here.plates.addExternalStandard(QStringLiteral("Missing"), &other.plates, {{1, 1}}), QString());
    QCOMPARE(here.plates.allGroupNames(), QList<QString>{"Local"});

    SignalLog hereLog(&here.plates);
    SignalLog otherLog(&other.plates);
    const QMap<int, int> sameIds{{1, 1}};
    // The first import of Std is named "Ext: Std". No signal is emitted here, while the source
    // manager renames its own group to the external name.
    QCOMPARE(here.plates.addExternalStandard(QStringLiteral("Std"), &other.plates, sameIds),
             QStringLiteral("Ext: Std"));
    QCOMPARE(hereLog.take(), QStringList());
    // The other test carries the group under the external name from now on.
    QCOMPARE(otherLog.take(), QStringList{"groupRenamed(1,Std->Ext: Std)"});
    QCOMPARE(other.plates.localGroupNames(), QList<QString>{"Ext: Std"});

    // "Ext: Std" is now taken here, so Std from the third manager becomes "Ext: Std 1".
    QCOMPARE(here.plates.addExternalStandard(QStringLiteral("Std"), &third.plates, sameIds),
             QStringLiteral("Ext: Std 1"));
    // External standards follow the local one in standardGroupNames and allGroupNames but are
    // absent from localGroupNames.
    QCOMPARE(here.plates.standardGroupNames(), (QList<QString>{"Local", "Ext: Std", "Ext: Std 1"}));
    QCOMPARE(here.plates.allGroupNames(), (QList<QString>{"Local", "Ext: Std", "Ext: Std 1"}));
    QCOMPARE(here.plates.localGroupNames(), QList<QString>{"Local"});

    // Fitted like local standards from the copied plate; its values here.
    const StandardCurve external = here.plates.standardCurve(QStringLiteral("Ext: Std"), CCurveFit::FourPL, 1);
    QVERIFY(!external.curveId().isEmpty());
    QCOMPARE(external.responseHighToLowConc().size(), 16);
    // The source standard sits on rows C and D with scale 2.0, so the first, highest-concentration
    // point is kCurve(1000) * 2.0 at well (2, 0).
    QCOMPARE(external.responseHighToLowConc().first(), kCurve(1000) * 2.0);
    QCOMPARE(external.wellLocationsHighToLowConc().first(), CWellLocation(2, 0));

    // Plate edits here leave external curves alone; analysis settings do not.
    here.plates.refreshStandardCurveData(plate);
    QCOMPARE(here.plates.standardCurve(QStringLiteral("Ext: Std"), CCurveFit::FourPL, 1).curveId(),
             external.curveId());
    // refreshExternalCurves is what refits external curves, giving a new id.
    here.plates.refreshExternalCurves();
    QVERIFY(here.plates.standardCurve(QStringLiteral("Ext: Std"), CCurveFit::FourPL, 1).curveId()
            != external.curveId());

    // A free local name that an external standard took gets the external variant.
    QCOMPARE(here.plates.nextAvailableGroupName(CGroupData::StandardCurve, QStringLiteral("Ext: Std")),
             QStringLiteral("Ext: Std 2"));
}

void tst_Plates::externalStandardAnalyteMapping()
{
    Test here(m_api, 3);
    here.plates.add();
    // Analytes 1, 2 and 3 here get marker numbers 41, 42 and 12.
    for (int id : {1, 2, 3})
        here.analytes.setMarkerNumber(id, id == 3 ? 12 : 40 + id);
    Test other(m_api, 7);
    // The other test's analytes 1 to 6 get markers 21 to 26, and analyte 7 gets 12, the only
    // marker both tests share.
    for (int id = 1; id <= 7; ++id)
        other.analytes.setMarkerNumber(id, id == 7 ? 12 : 20 + id);
    const int otherPlate = other.plates.add();
    other.addStandard(otherPlate, 0, QStringLiteral("Std"));
    const CWellLocation a1(QStringLiteral("A1"));
    // Analyte 7 gets its own data on A1 and an outlier on B1, so the mapped curve can be told
    // apart.
    other.plates.setResponse(otherPlate, a1, 4321, 7);
    other.plates.setOutlier(otherPlate, CWellLocation(QStringLiteral("B1")), true, 7);
    other.plates.setRawSignalValues(otherPlate, a1, {{QStringLiteral("DE"), 17}}, 7);

    // The import dialog maps each marker number to the other test's analyte.
    QMap<int, int> markers;
    // The map goes from marker number to the other test's analyte id: 21 to 1 through 26 to 6, and
    // 12 to 7.
    for (int id = 1; id <= 7; ++id)
        markers.insert(other.analytes.find(id)->markerNumber(), id);
    QCOMPARE(here.plates.addExternalStandard(QStringLiteral("Std"), &other.plates, markers),
             QStringLiteral("Ext: Std"));

    // Analyte 3 here has marker 12, which maps to the other test's analyte 7. Its curve therefore
    // carries A1's 4321, the top level of 1000 and B1 as an outlier. Fifteen of the sixteen wells
    // appear among the responses, with B1 listed among the outliers.
    const StandardCurve mapped = here.plates.standardCurve(QStringLiteral("Ext: Std"), CCurveFit::FourPL, 3);
    QCOMPARE(mapped.responseHighToLowConc().first(), 4321.0);
    QCOMPARE(mapped.expectedHighToLowConc().first(), 1000.0);
    QCOMPARE(mapped.outlierLocations(), QList<CWellLocation>{CWellLocation(QStringLiteral("B1"))});
    QCOMPARE(mapped.responseHighToLowConc().size(), 15);

    // Marker 41 is not in the map: zeros, no outliers.
    const StandardCurve unmapped = here.plates.standardCurve(QStringLiteral("Ext: Std"), CCurveFit::FourPL, 1);
    // Analyte 1 here has marker 41. All sixteen responses and concentrations are 0, and no fit is
    // made.
    QCOMPARE(unmapped.responseHighToLowConc(), QList<double>(16, 0.0));
    QCOMPARE(unmapped.expectedHighToLowConc(), QList<double>(16, 0.0));
    QVERIFY(unmapped.outlierLocations().isEmpty());
    QVERIFY(unmapped.curveId().isEmpty());
}

void tst_Plates::externalNameTakenElsewhere()
{
    // The other test already has a group of the external name: it keeps its
    // names, and the copy here still holds the standard under the new one.
    Test here(m_api);
    here.plates.add();
    Test other(m_api);
    const int otherPlate = other.plates.add();
    other.addStandard(otherPlate, 0, QStringLiteral("Std"));
    // The other manager already has a Control group named "Ext: Std" on the same plate.
    other.plates.groupWells(otherPlate, wells({"H1"}), CGroupData::Control, CReplicateData(), "Ext: Std");

    QCOMPARE(here.plates.addExternalStandard(QStringLiteral("Std"), &other.plates, {{1, 1}}),
             QStringLiteral("Ext: Std"));
    // The source keeps both its names, because the external name was already taken there.
    QCOMPARE(other.plates.localGroupNames(), (QList<QString>{"Std", "Ext: Std"}));
    // The copy here still holds the standard under the external name and fits it: sixteen points
    // and four 4PL parameters.
    const StandardCurve curve = here.plates.standardCurve(QStringLiteral("Ext: Std"), CCurveFit::FourPL, 1);
    QCOMPARE(curve.responseHighToLowConc().size(), 16);
    QCOMPARE(curve.params().size(), 4);
}

void tst_Plates::relativePotencyOfCachedCurves()
{
    Test test(m_api);
    const int plate = test.plates.add();
    test.addStandard(plate, 0, QStringLiteral("Std"));
    const CCurveInfo key(QStringLiteral("Std"), CCurveFit::FourPL, 1);

    // A curve compared with itself is suitable, with a relative potency of 1.0, checked with 1e-9.
    const SuitabilityTesting self = test.plates.relativePotency(key, key);
    QVERIFY(self.suitable);
    QUORIN_COMPARE_NUM(self.relativePotency, 1.0, 1e-9, 0);

    // An unknown second curve warns like any missing group. The result is unsuitable, with -1 for
    // potency, lower limit and parallelism.
    QTest::ignoreMessage(QtWarningMsg, "Attempt to generate curve for group that doesn't exist: Ghost");
    const SuitabilityTesting none =
        test.plates.relativePotency(key, CCurveInfo(QStringLiteral("Ghost"), CCurveFit::FourPL, 1));
    QVERIFY(!none.suitable);
    QCOMPARE(none.relativePotency, -1.0);
    QCOMPARE(none.potencyLowerLimit, -1.0);
    QCOMPARE(none.parallelism, -1.0);
}

// Runs the tests with a QCoreApplication and no GUI. The QObject signals and the QtConcurrent
// thread need that application object.
QTEST_GUILESS_MAIN(tst_Plates)
#include "tst_plates.moc"
