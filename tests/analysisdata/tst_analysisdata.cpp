/*
 * Unit tests for the analysis data layer: curve-fit options and curve keys, analytes and their
 * manager, experiments with their standard curves, sample groups and colour rotation, the
 * experiments manager's signals, and the number-format rules read from JSON. The tests build
 * objects directly, drive them through their public methods and check the resulting state. Where
 * order matters, they attach one of the two signal-log helpers after setup and compare the exact
 * sequence of emitted signals. nextAutomaticColors reads an experiment's colour rotation on a
 * copy, so checking it never disturbs the object under test. initTestCase must run first so the
 * resources and meta types exist, and main fixes the time zone before the application starts so
 * date-time text is the same on every machine.
 */
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CCurveFit.h"
#include "CCurveFitMap.h"
#include "CCurveInfo.h"
#include "CExperimentCurveItem.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "DataClassMetaTypes.h"
#include "FormatRule.h"
#include "GenericMetaTypes.h"
#include "NumberFormatter.h"
#include "QuorinResources.h"
#include "NonRegularFiles.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <time.h>

using FitOption = CCurveFit::FitOption;

namespace {

// Qt resource path of the shipped display rules; it resolves only after initTestCase has called
// initQuorinResources.
const QString RULES_RESOURCE = QStringLiteral(":/configFiles/dataDisplayRules.json");

// A fixed zone without daylight saving and with a half-hour offset (UTC+5:30),
// set before the application starts so local times are the same everywhere.
const char TEST_TIME_ZONE[] = "QRN-5:30";

// Builds a test data path under the analysisdata folder, e.g. fixture("truncated_rules.json")
// gives the test data root followed by /analysisdata/truncated_rules.json; the file need not
// exist, which the missing-file row of loadFailures_data relies on.
QString fixture(const char *name)
{
    return TestSupport::testDataPath(QStringLiteral("/analysisdata/")) + QLatin1String(name);
}

// The seven curve colours as the product defines them, C1 to C7.
QList<QColor> referenceColors()
{
    // Reference list the palette tests compare against; experimentColorTable checks that the
    // class's own table equals it, so the other tests can name colours through c().
    return {QColor(15, 105, 175), QColor(165, 205, 80), QColor(228, 0, 43), QColor(45, 190, 205),
            QColor(80, 50, 145),  QColor(235, 60, 150), QColor(20, 155, 95)};
}

// Picks a reference colour by its one-based number, so c(1) is the first entry; numbers outside 1
// to 7 make at() fail.
QColor c(int number)
{
    return referenceColors().at(number - 1);
}

// Builds a fit map from (analyte id, fit option number) pairs, e.g. fitMap({{1, 0}, {3, 7}}) maps
// analyte 1 to option 0 and analyte 3 to option 7; an empty list gives an empty map.
CCurveFitMap fitMap(std::initializer_list<std::pair<int, int>> entries)
{
    CCurveFitMap map;
    for (const auto &entry : entries)
        map.setCurveFit(entry.first, FitOption(entry.second));
    return map;
}

// Renders a fit map for the signal logs by walking analyteIds() in the order the map returns them,
// so fitMap({{1, 0}, {3, 7}}) becomes "{1:0,3:7}" and an empty map becomes "{}".
QString fitText(const CCurveFitMap &map)
{
    QStringList parts;
    for (int id : map.analyteIds())
        parts.append(QStringLiteral("%1:%2").arg(id).arg(int(map.curveFit(id))));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The colours the next curves added without a colour would take: reads the
// palette's rotation without changing the experiment.
QList<QColor> nextAutomaticColors(const CExperimentData &experiment, int count)
{
    // Works on a copy, so the probe curves and the rotation moves they cause never reach the
    // caller's experiment.
    CExperimentData probe(experiment);
    // Index of the first probe curve: probes are appended, so the i-th probe sits at first + i.
    const int first = int(probe.orderedStandards().size());
    QList<QColor> colors;
    for (int i = 0; i < count; ++i) {
        // An invalid colour makes the experiment take the next colour of its rotation, which the
        // next line reads back.
        probe.addStandardCurve(QStringLiteral("Probe"), CCurveFitMap(), QColor());
        colors.append(probe.colorForStandardCurve(first + i));
    }
    return colors;
}

// Lists the colour of each standard curve in curve order, the form the palette tests compare.
QList<QColor> curveColors(const CExperimentData &experiment)
{
    QList<QColor> colors;
    for (const CExperimentCurveItem &curve : experiment.orderedStandards())
        colors.append(curve.color());
    return colors;
}

// Takes the list by value and sorts the copy, so results whose order is not fixed, such as
// groups(), can be compared with a literal list.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Records every signal of an experiments manager, in order, in one list.
class ExperimentSignalLog
{
public:
    // Connects one lambda per signal with the manager as context object; each lambda appends a
    // text form of the signal and its arguments, e.g. curveInserted(1,0,Std A,{1:5}), so a whole
    // sequence can be compared with one QStringList.
    explicit ExperimentSignalLog(CExperiments *manager)
    {
        QObject::connect(manager, &CExperiments::curveInserted, manager,
                         [this](int e, int i, const QString &name, const CCurveFitMap &fit) {
                             entries.append(QStringLiteral("curveInserted(%1,%2,%3,%4)")
                                                .arg(e).arg(i).arg(name, fitText(fit)));
                         });
        QObject::connect(manager, &CExperiments::curveChanged, manager,
                         [this](int e, int i, const QString &name, const CCurveFitMap &fit) {
                             entries.append(QStringLiteral("curveChanged(%1,%2,%3,%4)")
                                                .arg(e).arg(i).arg(name, fitText(fit)));
                         });
        QObject::connect(manager, &CExperiments::curveRemoved, manager, [this](int e, int i) {
            entries.append(QStringLiteral("curveRemoved(%1,%2)").arg(e).arg(i));
        });
        QObject::connect(manager, &CExperiments::sampleGroupAdded, manager,
                         [this](int e, int i, const QString &name) {
                             entries.append(QStringLiteral("sampleGroupAdded(%1,%2,%3)").arg(e).arg(i).arg(name));
                         });
        QObject::connect(manager, &CExperiments::sampleGroupRemoved, manager,
                         [this](int e, int i, const QString &name) {
                             entries.append(QStringLiteral("sampleGroupRemoved(%1,%2,%3)").arg(e).arg(i).arg(name));
                         });
        // The generic data signals are connected through CTestDataManager, a base of CExperiments,
        // so they land in the same ordered list as the experiment-specific signals.
        QObject::connect(manager, &CTestDataManager::dataChanged, manager, [this](int id) {
            entries.append(QStringLiteral("dataChanged(%1)").arg(id));
        });
        QObject::connect(manager, &CTestDataManager::dataAdded, manager, [this](int index) {
            entries.append(QStringLiteral("dataAdded(%1)").arg(index));
        });
        QObject::connect(manager, &CTestDataManager::dataRemoved, manager,
                         [this] { entries.append(QStringLiteral("dataRemoved")); });
        QObject::connect(manager, &CTestDataManager::nameChanged, manager, [this](int id) {
            entries.append(QStringLiteral("nameChanged(%1)").arg(id));
        });
    }

    // Public so tests can read it and clear it between steps; clearing only resets the record, the
    // connections stay.
    QStringList entries;
};

// Records every signal of an analytes manager, in order, in one list.
class AnalyteSignalLog
{
public:
    // Logs the unit and precision signals together with the shared data, name and description
    // signals, in emission order.
    explicit AnalyteSignalLog(CAnalytes *manager)
    {
        QObject::connect(manager, &CAnalytes::unitsChanged, manager, [this](int id, const QString &units) {
            entries.append(QStringLiteral("unitsChanged(%1,%2)").arg(id).arg(units));
        });
        QObject::connect(manager, &CAnalytes::precisionChanged, manager, [this](int id, int precision) {
            entries.append(QStringLiteral("precisionChanged(%1,%2)").arg(id).arg(precision));
        });
        QObject::connect(manager, &CTestDataManager::dataChanged, manager, [this](int id) {
            entries.append(QStringLiteral("dataChanged(%1)").arg(id));
        });
        QObject::connect(manager, &CTestDataManager::nameChanged, manager, [this](int id) {
            entries.append(QStringLiteral("nameChanged(%1)").arg(id));
        });
        QObject::connect(manager, &CTestDataManager::descriptionChanged, manager, [this](int id) {
            entries.append(QStringLiteral("descriptionChanged(%1)").arg(id));
        });
    }

    QStringList entries;
};

// One experiment (id 1) in a manager, with curves given as standard name and
// sample groups; curves take palette colours, sample groups a fixed colour.
using Curves = QList<QPair<QString, QStringList>>;

// Builds the manager and its single experiment, filling it directly on the data object before any
// log is attached, so a log created afterwards starts empty.
struct ExperimentFixture
{
    explicit ExperimentFixture(const Curves &curves)
    {
        // add() returns the new experiment's id; in a fresh manager that is 1, which is why
        // expected log entries begin with 1.
        experimentId = manager.add();
        CExperimentData *experiment = manager.find(experimentId);
        for (int i = 0; i < curves.size(); ++i) {
            // Each curve gets option 0 for analyte 1 and an invalid colour, so colours come from
            // the rotation in order, C1, C2, ..., and signal tests see the fit logged as {1:0}.
            experiment->addStandardCurve(curves.at(i).first, fitMap({{1, 0}}), QColor());
            for (const QString &group : curves.at(i).second)
                experiment->addSampleGroupToCurve(i, group, Qt::darkGreen);
        }
    }

    // Looks the experiment up on each call instead of keeping a pointer, so tests read the
    // manager's current object.
    CExperimentData *experiment() const { return manager.find(experimentId); }

    CExperiments manager;
    // Zero until the constructor stores the id that add() returned.
    int experimentId = 0;
};

} // namespace

// Qt Test driver: the private slots run in declaration order, each data-driven slot paired with
// its _data function, and m_special holds the pipe and link that loadFailures_data creates.
class tst_AnalysisData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Fit options and curve keys
    void fitOptionTable_data();
    void fitOptionTable();
    void offeredFitOptions();
    void unknownFitString_data();
    void unknownFitString();
    void fitOptionOutOfRange_data();
    void fitOptionOutOfRange();
    void curveInfoOrdering();
    void curveInfoEqualityAndHash();
    void curveFitMapComparisons();
    void curveFitMapLookupAndSetForAll();
    void fitTypesTravelInVariants();

    // Analytes
    void analyteDefaults();
    void analyteEqualityAndClone();
    void analyteManagerSignals();
    void analyteManagerLists();

    // Experiment data
    void experimentColorTable();
    void paletteRotation();
    void paletteWithExplicitColors();
    void paletteTravelsWithCopies();
    void curveItemSampleGroups();
    void curveItemDisplayName();
    void replaceStandardCurve();
    void replaceStandardCurveOutsideAppends_data();
    void replaceStandardCurveOutsideAppends();
    void experimentBadCurveIndex_data();
    void experimentBadCurveIndex();
    void experimentQueries();
    void experimentEquality();

    // Experiments manager
    void managerItems();
    void insertWithStandardAsSampleGroup();
    void addWithEmptyNameDoesNothing();
    void removeCurveSignalOrder();
    void sampleGroupSignals();
    void colourAndTypeSignals();
    void replaceSignals();
    void groupRemovedOnPlate();
    void groupRemovedNowhere();
    void groupRenamed();
    void managerBadCurveIndex_data();
    void managerBadCurveIndex();

    // Display rules
    void rulesResourceContent();
    void rulesBySource_data();
    void rulesBySource();
    void loadingAddsWithoutClearing();
    void columnKeysAndRepeatedOverrides();
    void unitPrecisionForAnalyte();
    void formatterCopiesAreIndependent();
    void defaultFormatRule();
    void displayText_data();
    void displayText();
    void excelFormat_data();
    void excelFormat();
    void dateTimeText_data();
    void dateTimeText();
    void loadFailures_data();
    void loadFailures();

private:
    // Names that stand for no regular file.
    QTemporaryDir m_special;
};

// Runs once before every other slot; the rules resource and the meta types used by the QVariant
// round trips and by QMetaType::fromName must be registered first.
void tst_AnalysisData::initTestCase()
{
    initQuorinResources();
    registerDataClassMetaTypes();
    registerGenericMetaTypes();
}

// One row per fit option number 0 to 7 with its display text and weighting; in this table the
// robust fits, 4 and 5, are the only ones weighted by median.
void tst_AnalysisData::fitOptionTable_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("weighting");

    QTest::newRow("0") << 0 << "4PL" << "1/y^2";
    QTest::newRow("1") << 1 << "5PL" << "1/y^2";
    QTest::newRow("2") << 2 << "2C 4PL" << "1/y^2";
    QTest::newRow("3") << 3 << "2C 5PL" << "1/y^2";
    QTest::newRow("4") << 4 << "Robust 5PL" << "1/median";
    QTest::newRow("5") << 5 << "Robust 4PL" << "1/median";
    QTest::newRow("6") << 6 << "Linear" << "1/y^2";
    QTest::newRow("7") << 7 << "Cubic Spline" << "1/y^2";
}

void tst_AnalysisData::fitOptionTable()
{
    QFETCH(int, option);
    QFETCH(QString, text);
    QFETCH(QString, weighting);

    // Checks both directions, number to text and weighting, then text back to the number, then a
    // full text round trip, so the two conversions must stay inverse to each other.
    QCOMPARE(CCurveFit::curveFitEnumToString(FitOption(option)), text);
    QCOMPARE(CCurveFit::weightingForFit(FitOption(option)), weighting);
    QCOMPARE(int(CCurveFit::curveFitStringToEnum(text)), option);
    QCOMPARE(CCurveFit::curveFitEnumToString(CCurveFit::curveFitStringToEnum(text)), text);
}

void tst_AnalysisData::offeredFitOptions()
{
    QCOMPARE(CCurveFit::NORMAL_WEIGHT, QStringLiteral("1/y^2"));
    QCOMPARE(CCurveFit::ROBUST_WEIGHT, QStringLiteral("1/median"));

    // The offered options leave out 2 and 3, the two "2C" fits, and list robust 4PL (5) before
    // robust 5PL (4), so the offered order is not numeric.
    const QList<FitOption> options = CCurveFit::optionsAsList();
    QList<int> numbers;
    for (FitOption option : options)
        numbers.append(int(option));
    QCOMPARE(numbers, QList<int>({0, 1, 5, 4, 6, 7}));
    // The string list must follow optionsAsList entry for entry.
    QCOMPARE(CCurveFit::optionsAsStringList(),
             QStringList({"4PL", "5PL", "Robust 4PL", "Robust 5PL", "Linear", "Cubic Spline"}));
}

void tst_AnalysisData::unknownFitString_data()
{
    // Text matching is exact: wrong case, an empty string and a trailing space each make a string
    // unknown.
    QTest::addColumn<QString>("text");
    QTest::newRow("lower case") << "robust 4pl";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing space") << "4PL ";
}

void tst_AnalysisData::unknownFitString()
{
    QFETCH(QString, text);
    // The warning must be exactly the prefix followed by the text; QTest::ignoreMessage also fails
    // the test if the message is never emitted.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unknown fit string: ") + text));
    // Unknown text falls back to option 2, which the table shows as "2C 4PL", unlike out-of-range
    // numbers, which show as 4PL.
    QCOMPARE(int(CCurveFit::curveFitStringToEnum(text)), 2);
}

void tst_AnalysisData::fitOptionOutOfRange_data()
{
    // Just above the last option, below zero and far out; each is cast into FitOption to reach the
    // fallback path.
    QTest::addColumn<int>("number");
    QTest::newRow("8") << 8;
    QTest::newRow("-1") << -1;
    QTest::newRow("large") << 1000;
}

void tst_AnalysisData::fitOptionOutOfRange()
{
    QFETCH(int, number);
    // The pattern is anchored at both ends, so the message must carry exactly this number and not,
    // say, 80 when 8 is expected.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown fit option: %1$").arg(number)));
    // The numbers tried here show as "4PL".
    QCOMPARE(CCurveFit::curveFitEnumToString(FitOption(number)), QStringLiteral("4PL"));
}

void tst_AnalysisData::curveInfoOrdering()
{
    // Keys order by group name, case-sensitively, so "Std B" precedes "Std a" because capitals
    // sort first; then by fit; then by analyte id, so ("Std A", 0, 2) precedes ("Std A", 1, 1)
    // although its id is larger.
    const QList<CCurveInfo> expected = {
        CCurveInfo("Std A", FitOption(0), 2),
        CCurveInfo("Std A", FitOption(1), 1),
        CCurveInfo("Std B", FitOption(0), 0),
        CCurveInfo("Std B", FitOption(0), 3),
        CCurveInfo("Std a", FitOption(0), 0),
    };
    // Each neighbouring pair must be less one way and not the other, as a strict weak ordering
    // requires.
    for (int i = 0; i + 1 < expected.size(); ++i) {
        QVERIFY2(expected.at(i) < expected.at(i + 1), qPrintable(QString::number(i)));
        QVERIFY2(!(expected.at(i + 1) < expected.at(i)), qPrintable(QString::number(i)));
    }
    // A key must never be less than itself, or an ordered map could not treat equal keys as one.
    QVERIFY(!(expected.at(0) < expected.at(0)));

    // As the key of an ordered map the keys come out in that order.
    QMap<CCurveInfo, int> map;
    // Inserting from last to first shows that the key order comes from operator<, not from
    // insertion order.
    for (int i = int(expected.size()) - 1; i >= 0; --i)
        map.insert(expected.at(i), i);
    QCOMPARE(map.keys(), expected);
}

void tst_AnalysisData::curveInfoEqualityAndHash()
{
    // One key built by constructor and one by setters, to show both routes give equal keys.
    const CCurveInfo key("Std A", FitOption(5), 3);
    CCurveInfo same;
    same.setGroupName("Std A");
    same.setFit(FitOption(5));
    same.setAnalyteId(3);
    QCOMPARE(same.groupName(), QStringLiteral("Std A"));
    QCOMPARE(int(same.fit()), 5);
    QCOMPARE(same.analyteId(), 3);
    QVERIFY(key == same);
    QVERIFY(!(key != same));
    // Each field alone breaks equality, including the case of the name.
    QVERIFY(key != CCurveInfo("std A", FitOption(5), 3));
    QVERIFY(key != CCurveInfo("Std A", FitOption(4), 3));
    QVERIFY(key != CCurveInfo("Std A", FitOption(5), 2));

    // Name, analyte id and fit, in that order, with the table's seed.
    for (size_t seed : {size_t(0), size_t(42)}) {
        // qHash must equal qHashMulti over name, analyte id and fit in that order with the same
        // seed, for seed 0 and 42 alike.
        QCOMPARE(qHash(key, seed), qHashMulti(seed, QStringLiteral("Std A"), 3, FitOption(5)));
        QCOMPARE(qHash(key, seed), qHash(same, seed));
    }

    // Inserting an equal key replaces the value instead of adding an entry, so the hash ends with
    // two keys: fit 5 holding "replaced" and fit 4 holding "other fit".
    QHash<CCurveInfo, QString> cache;
    cache.insert(key, "first");
    cache.insert(CCurveInfo("Std A", FitOption(4), 3), "other fit");
    cache.insert(same, "replaced");
    QCOMPARE(cache.size(), 2);
    QCOMPARE(cache.value(CCurveInfo("Std A", FitOption(5), 3)), QStringLiteral("replaced"));
}

void tst_AnalysisData::curveFitMapComparisons()
{
    // One entry each for different analytes: the maps are unequal, yet neither is less than the
    // other.
    const CCurveFitMap one = fitMap({{1, 0}});
    const CCurveFitMap other = fitMap({{2, 5}});
    QVERIFY(one != other);
    QVERIFY(!(one == other));
    QVERIFY(!(one < other));
    QVERIFY(!(other < one));

    const CCurveFitMap two = fitMap({{1, 0}, {2, 5}});
    // A map holding all of one's entries plus one more is greater than one, and not the reverse.
    QVERIFY(one < two);
    QVERIFY(!(two < one));
    // Equality does not depend on insertion order, but does depend on each analyte's fit.
    QVERIFY(fitMap({{1, 0}, {2, 5}}) == fitMap({{2, 5}, {1, 0}}));
    QVERIFY(fitMap({{1, 0}, {2, 5}}) != fitMap({{1, 0}, {2, 4}}));

    // Two empty maps are equal whether or not one ever held data.
    CCurveFitMap emptied;
    // setCurveFitForAll on an empty map adds no entries, so it still equals a default map.
    emptied.setCurveFitForAll(FitOption(6));
    QVERIFY(emptied == CCurveFitMap());

    // The meta type compares with these operators, not with QMap's.
    const QVariant a = QVariant::fromValue(one);
    const QVariant b = QVariant::fromValue(other);
    QVERIFY(a != b);
    // Unequal and neither less: unordered (QMap's ordering would say less).
    QVERIFY(QVariant::compare(a, b) == QPartialOrdering::Unordered);
    QVERIFY(QVariant::compare(a, QVariant::fromValue(two)) == QPartialOrdering::Less);
    QVERIFY(QVariant::fromValue(one) == QVariant::fromValue(fitMap({{1, 0}})));
}

void tst_AnalysisData::curveFitMapLookupAndSetForAll()
{
    CCurveFitMap map = fitMap({{1, 0}, {3, 7}});
    // analyteIds comes back as 1 then 3 here, and a present id reads its stored option.
    QCOMPARE(map.analyteIds(), QList<int>({1, 3}));
    QCOMPARE(int(map.curveFit(3)), 7);

    CCurveFitMap others = fitMap({{1, 5}, {3, 7}});
    // An analyte absent from the map reads as option 0.
    QCOMPARE(int(others.curveFit(2)), 0);

    // Every existing entry takes option 6; no ids are added or removed.
    map.setCurveFitForAll(FitOption(6));
    QCOMPARE(map, fitMap({{1, 6}, {3, 6}}));
    QCOMPARE(map.analyteIds(), QList<int>({1, 3}));

    CCurveFitMap empty;
    empty.setCurveFitForAll(FitOption(6));
    QVERIFY(empty.analyteIds().isEmpty());

    // Values are independent after a copy.
    CCurveFitMap copy = map;
    // Adding analyte 9 to the copy leaves the original with ids 1 and 3.
    copy.setCurveFit(9, FitOption(1));
    QCOMPARE(map.analyteIds(), QList<int>({1, 3}));
    QCOMPARE(copy.analyteIds(), QList<int>({1, 3, 9}));
}

void tst_AnalysisData::fitTypesTravelInVariants()
{
    // Each name must have been registered by the calls in initTestCase before fromName can find
    // it.
    for (const char *name : {"CCurveFitMap", "CCurveFit::FitOption", "CCurveInfo", "FormatRule"})
        QVERIFY2(QMetaType::fromName(name).isValid(), name);

    const CCurveInfo key("Std B", FitOption(7), 4);
    // The QVariant round trip must give back a key equal to the original.
    QCOMPARE(QVariant::fromValue(key).value<CCurveInfo>(), key);
    const CCurveFitMap map = fitMap({{4, 7}});
    QCOMPARE(QVariant::fromValue(map).value<CCurveFitMap>(), map);
}

void tst_AnalysisData::analyteDefaults()
{
    // A default analyte has units pg/mL, marker number 1, precision 2 and empty names; names are
    // assigned by the manager's add().
    const CAnalyteData analyte;
    QCOMPARE(analyte.units(), QStringLiteral("pg/mL"));
    QCOMPARE(analyte.markerNumber(), 1);
    QCOMPARE(analyte.precision(), 2);
    QVERIFY(analyte.originalName().isEmpty());
    QVERIFY(analyte.name().isEmpty());

    CAnalytes analytes;
    // Two adds on a fresh manager are named by count, "Analyte 1" then "Analyte 2".
    QCOMPARE(analytes.defaultName(), QStringLiteral("Analyte 1"));
    const int first = analytes.add();
    const int second = analytes.add();
    QCOMPARE(analytes.currentNames(), QStringList({"Analyte 1", "Analyte 2"}));
    QVERIFY(analytes.find(first));
    QCOMPARE(analytes.find(second)->units(), QStringLiteral("pg/mL"));
    // at() indexes by position and find() by id; the second analyte is at position 1, and position
    // 2 is past the end, giving nullptr like the unknown id 99.
    QCOMPARE(analytes.at(1), analytes.find(second));
    QCOMPARE(analytes.find(99), nullptr);
    QCOMPARE(analytes.at(2), nullptr);
}

void tst_AnalysisData::analyteEqualityAndClone()
{
    CAnalyteData analyte;
    analyte.setName("IL-6");
    analyte.setDescription("Interleukin 6");
    analyte.setUnits("ng/mL");
    analyte.setMarkerNumber(34);
    analyte.setPrecision(4);
    analyte.setOriginalName("IL6 (34)");
    analyte.setCreatedBy("someone");

    // clone() returns a new object, owned here through unique_ptr, that must carry every field set
    // above.
    const std::unique_ptr<CAnalyteData> clone(analyte.clone());
    QCOMPARE(clone->units(), QStringLiteral("ng/mL"));
    QCOMPARE(clone->markerNumber(), 34);
    QCOMPARE(clone->precision(), 4);
    QCOMPARE(clone->originalName(), QStringLiteral("IL6 (34)"));
    QCOMPARE(clone->createdBy(), QStringLiteral("someone"));
    QVERIFY(*clone == analyte);

    // Created-by and created-on do not count; every other field does.
    CAnalyteData other(analyte);
    other.setCreatedBy("someone else");
    other.setCreatedOn(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
    QVERIFY(other == analyte);
    // Units compare case-sensitively: "NG/mL" differs from "ng/mL".
    other.setUnits("NG/mL");
    QVERIFY(other != analyte);

    // One change per compared field, each applied to a fresh copy so only that field differs from
    // the original.
    const QList<std::function<void(CAnalyteData &)>> changes = {
        [](CAnalyteData &a) { a.setName("IL-7"); },
        [](CAnalyteData &a) { a.setDescription("x"); },
        [](CAnalyteData &a) { a.setOriginalName("x"); },
        [](CAnalyteData &a) { a.setMarkerNumber(35); },
        [](CAnalyteData &a) { a.setPrecision(3); },
    };
    for (const auto &change : changes) {
        CAnalyteData changed(analyte);
        change(changed);
        QVERIFY(changed != analyte);
    }
}

void tst_AnalysisData::analyteManagerSignals()
{
    CAnalytes analytes;
    // The analyte is added before the log is attached, so its creation signals are not recorded.
    const int id = analytes.add();
    AnalyteSignalLog log(&analytes);

    analytes.setUnits(id, "pg/mL"); // unchanged units still announce
    analytes.setPrecision(id, -1);  // ignored
    analytes.setPrecision(id, 0);
    analytes.setOriginalName(id, "from file");
    analytes.setMarkerNumber(id, 7);
    analytes.setUnits(99, "x");
    analytes.setPrecision(99, 3);
    analytes.setMarkerNumber(99, 3);

    // Five entries: the units call and precision 0 each send their own signal followed by
    // dataChanged; of the original-name and marker-number setters only one adds a bare
    // dataChanged; precision -1 and the three calls for unknown id 99 send nothing.
    QCOMPARE(log.entries, QStringList({
                              QStringLiteral("unitsChanged(%1,pg/mL)").arg(id),
                              QStringLiteral("dataChanged(%1)").arg(id),
                              QStringLiteral("precisionChanged(%1,0)").arg(id),
                              QStringLiteral("dataChanged(%1)").arg(id),
                              QStringLiteral("dataChanged(%1)").arg(id),
                          }));
    // The original name and the marker number are both stored, whichever of them announces the
    // change.
    const CAnalyteData *analyte = analytes.find(id);
    QCOMPARE(analyte->precision(), 0);
    QCOMPARE(analyte->originalName(), QStringLiteral("from file"));
    QCOMPARE(analyte->markerNumber(), 7);
}

void tst_AnalysisData::analyteManagerLists()
{
    CAnalytes analytes;
    // With no analytes the new fit map is empty.
    QCOMPARE(analytes.newCurveFitMap(), CCurveFitMap());
    QVERIFY(analytes.newCurveFitMap().analyteIds().isEmpty());

    const int first = analytes.add();
    const int second = analytes.add();
    const int third = analytes.add();
    // Removing the middle analyte leaves ids 1 and 3; ids are not renumbered and names keep their
    // numbers, so the third analyte stays "Analyte 3".
    analytes.remove(second);
    analytes.setMarkerNumber(first, 12);
    analytes.setMarkerNumber(third, 40);

    // newCurveFitMap gives each remaining analyte option 0.
    const CCurveFitMap map = analytes.newCurveFitMap();
    QCOMPARE(map.analyteIds(), QList<int>({1, 3}));
    QCOMPARE(int(map.curveFit(1)), 0);
    QCOMPARE(int(map.curveFit(3)), 0);

    // Marker numbers come back in analyte order, skipping the removed one.
    QCOMPARE(analytes.markerNumbers(), QList<int>({12, 40}));
    const QList<CAnalyteData> values = analytes.values();
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0), *analytes.find(first));
    QCOMPARE(values.at(1).name(), QStringLiteral("Analyte 3"));
}

void tst_AnalysisData::experimentColorTable()
{
    // The class's own table must equal the reference list exactly, with each colour fully opaque.
    QCOMPARE(CExperimentData::HALVARD_COLORS, referenceColors());
    for (const QColor &color : CExperimentData::HALVARD_COLORS)
        QCOMPARE(color.alpha(), 255);
}

void tst_AnalysisData::paletteRotation()
{
    CExperimentData experiment;
    // A new experiment has type 0.
    QCOMPARE(int(experiment.type()), 0);
    // Each automatic pick takes the front of the rotation and moves it to the back, so after seven
    // curves C1 is at the front again and the eighth curve gets it.
    for (int i = 0; i < 8; ++i)
        QVERIFY(experiment.addStandardCurve(QStringLiteral("Std %1").arg(i), CCurveFitMap(), QColor()));
    QCOMPARE(curveColors(experiment), QList<QColor>({c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(1)}));
}

void tst_AnalysisData::paletteWithExplicitColors()
{
    CExperimentData experiment;
    experiment.addStandardCurve("Std A", CCurveFitMap(), c(3));
    experiment.addStandardCurve("Std B", CCurveFitMap(), QColor());
    experiment.addStandardCurve("Std C", CCurveFitMap(), QColor());
    QCOMPARE(curveColors(experiment), QList<QColor>({c(3), c(1), c(2)}));
    // Using a colour moves it to the back whether it was given or picked: after the given C3 the
    // order is C1, C2, C4 to C7, C3; the two automatic curves take C1 and C2, leaving C4, C5, C6,
    // C7, C3, C1, C2 as the next seven.
    QCOMPARE(nextAutomaticColors(experiment, 7),
             QList<QColor>({c(4), c(5), c(6), c(7), c(3), c(1), c(2)}));

    // A colour from outside the palette joins it at the back.
    CExperimentData grown;
    // Black is not in the rotation, so it is appended after C7; the rotation then holds eight
    // colours and the ninth pick wraps to C1.
    grown.addStandardCurve("Std A", CCurveFitMap(), Qt::black);
    QCOMPARE(nextAutomaticColors(grown, 9),
             QList<QColor>({c(1), c(2), c(3), c(4), c(5), c(6), c(7), QColor(Qt::black), c(1)}));

    // Inserting at the front follows the same rule; positions follow the index.
    CExperimentData inserted;
    // Each insert at index 0 takes the next colour, C1 then C2, and pushes the earlier curve down,
    // so the colours read C2, C1.
    QVERIFY(inserted.insertStandardCurve(0, "Std A", CCurveFitMap(), QColor()));
    QVERIFY(inserted.insertStandardCurve(0, "Std B", CCurveFitMap(), QColor()));
    QCOMPARE(curveColors(inserted), QList<QColor>({c(2), c(1)}));
    QCOMPARE(inserted.orderedStandards().at(0).standardName(), QStringLiteral("Std B"));

    // Changing a curve's colour or replacing a curve leaves the palette alone.
    CExperimentData untouched;
    untouched.addStandardCurve("Std A", CCurveFitMap(), QColor());
    // Neither setting C2 nor replacing the curve with C5 rotates anything; only the add moved C1
    // back, so C2 and C3 come next.
    untouched.setColorForStandardCurve(0, c(2));
    untouched.replaceStandardCurve(0, "Std B", CCurveFitMap(), c(5), false);
    QCOMPARE(untouched.colorForStandardCurve(0), c(5));
    QCOMPARE(nextAutomaticColors(untouched, 2), QList<QColor>({c(2), c(3)}));
}

void tst_AnalysisData::paletteTravelsWithCopies()
{
    CExperimentData experiment;
    experiment.addStandardCurve("Std A", CCurveFitMap(), QColor());
    experiment.addStandardCurve("Std B", CCurveFitMap(), QColor());

    // Copy construction, clone() and assignment each carry the rotation: after two automatic
    // curves the next colour is C3 in all three.
    const CExperimentData copy(experiment);
    QCOMPARE(nextAutomaticColors(copy, 1), QList<QColor>({c(3)}));
    const std::unique_ptr<CExperimentData> clone(experiment.clone());
    QCOMPARE(nextAutomaticColors(*clone, 1), QList<QColor>({c(3)}));
    CExperimentData assigned;
    assigned = experiment;
    QCOMPARE(nextAutomaticColors(assigned, 1), QList<QColor>({c(3)}));

    // A fresh experiment starts the rotation at C1.
    QCOMPARE(nextAutomaticColors(CExperimentData(), 1), QList<QColor>({c(1)}));
}

void tst_AnalysisData::curveItemSampleGroups()
{
    // Starts with no sample groups; the two braced lists are group names and their colours, kept
    // in parallel.
    CExperimentCurveItem curve("Std A", fitMap({{1, 1}}), c(1), {}, {});
    QVERIFY(curve.addSampleGroup("Unk 1", Qt::red));
    QVERIFY(curve.addSampleGroup("Ctrl", Qt::blue));
    // A name already present is refused and keeps its red colour.
    QVERIFY(!curve.addSampleGroup("Unk 1", Qt::green));
    QCOMPARE(curve.colorForSampleGroup("Unk 1"), QColor(Qt::red));
    // Look-ups are case-sensitive; a name not found gives an invalid colour.
    QVERIFY(!curve.colorForSampleGroup("unk 1").isValid());
    QCOMPARE(curve.sampleGroups(), QList<QString>({"Unk 1", "Ctrl"}));

    curve.setSampleGroupColor("Ctrl", Qt::yellow);
    // Setting the colour of a group that does not exist changes nothing.
    curve.setSampleGroupColor("Missing", Qt::yellow);
    QCOMPARE(curve.sampleGroupColors(), QList<QColor>({Qt::red, Qt::yellow}));

    // renameGroup matches sample group names and the standard name alike, returning false when
    // neither matches; the colour follows the renamed group.
    QVERIFY(curve.renameGroup("Unk 1", "Unk 9"));
    QVERIFY(curve.renameGroup("Std A", "Std Z"));
    QVERIFY(!curve.renameGroup("Nothing", "Else"));
    QCOMPARE(curve.standardName(), QStringLiteral("Std Z"));
    QCOMPARE(curve.sampleGroups(), QList<QString>({"Unk 9", "Ctrl"}));
    QCOMPARE(curve.colorForSampleGroup("Unk 9"), QColor(Qt::red));

    // Removing drops the name and its colour together, keeping the two lists aligned; a second
    // removal finds nothing and returns false.
    QVERIFY(curve.removeSampleGroup("Unk 9"));
    QVERIFY(!curve.removeSampleGroup("Unk 9"));
    QCOMPARE(curve.sampleGroups(), QList<QString>({"Ctrl"}));
    QCOMPARE(curve.sampleGroupColors(), QList<QColor>({Qt::yellow}));

    // Built with the same fields the two items are equal; differing only in sample group colours
    // makes them unequal.
    CExperimentCurveItem same("Std Z", fitMap({{1, 1}}), c(1), {"Ctrl"}, {Qt::yellow});
    QVERIFY(curve == same);
    same.setSampleGroupColors({Qt::red});
    QVERIFY(curve != same);
}

void tst_AnalysisData::curveItemDisplayName()
{
    // displayName appends the fit text for the given analyte; analyte 3 is not in the map, so its
    // fit reads as option 0, shown as 4PL.
    const CExperimentCurveItem curve("Std A", fitMap({{1, 1}, {2, 5}}), c(1), {}, {});
    QCOMPARE(curve.displayName(1), QStringLiteral("Std A (5PL)"));
    QCOMPARE(curve.displayName(2), QStringLiteral("Std A (Robust 4PL)"));
    QCOMPARE(curve.displayName(3), QStringLiteral("Std A (4PL)"));
}

void tst_AnalysisData::replaceStandardCurve()
{
    const QColor green(0, 160, 0);
    // Runs once keeping the standard as a sample group and once without.
    for (bool keep : {true, false}) {
        CExperimentData experiment;
        experiment.addStandardCurve("Std A", fitMap({{1, 0}}), c(4));
        // The curve's own standard is also one of its sample groups, added first.
        experiment.addSampleGroupToCurve(0, "Std A", green);
        experiment.addSampleGroupToCurve(0, "Unk 1", Qt::red);

        // The curve takes the colour passed in as it is, even invalid, where add and insert would
        // pick from the rotation.
        QVERIFY(experiment.replaceStandardCurve(0, "Std B", fitMap({{1, 7}}), QColor(), keep));
        const CExperimentCurveItem curve = experiment.orderedStandards().at(0);
        QCOMPARE(curve.standardName(), QStringLiteral("Std B"));
        QCOMPARE(curve.fit(), fitMap({{1, 7}}));
        QVERIFY(!curve.color().isValid()); // the colour passed in, also when invalid
        if (keep) {
            // With keep set, the old standard's group is removed and the new standard's name is
            // appended at the end with the old group's colour; the other groups keep their order.
            QCOMPARE(curve.sampleGroups(), QList<QString>({"Unk 1", "Std B"}));
            QCOMPARE(curve.sampleGroupColors(), QList<QColor>({Qt::red, green}));
        } else {
            // Without keep, only the old standard's own group goes; other sample groups stay.
            QCOMPARE(curve.sampleGroups(), QList<QString>({"Unk 1"}));
        }
        QCOMPARE(experiment.orderedStandards().size(), 1);
    }

    // The same standard keeps its sample groups; fit and colour change.
    CExperimentData same;
    same.addStandardCurve("Std A", fitMap({{1, 0}}), c(4));
    same.addSampleGroupToCurve(0, "Std A", green);
    // With an unchanged standard name the sample groups stay as they are even with keep false.
    QVERIFY(same.replaceStandardCurve(0, "Std A", fitMap({{1, 1}}), c(6), false));
    QCOMPARE(same.sampleGroups(0), QList<QString>({"Std A"}));
    QCOMPARE(same.colorForStandardCurve(0), c(6));
}

void tst_AnalysisData::replaceStandardCurveOutsideAppends_data()
{
    QTest::addColumn<int>("index");
    // The count itself, a value beyond it and a negative value all lie outside the existing
    // curves.
    QTest::newRow("count") << 2;
    QTest::newRow("beyond") << 5;
    QTest::newRow("negative") << -1;
}

void tst_AnalysisData::replaceStandardCurveOutsideAppends()
{
    QFETCH(int, index);
    CExperimentData experiment;
    experiment.addStandardCurve("Std A", CCurveFitMap(), QColor());
    experiment.addStandardCurve("Std B", CCurveFitMap(), QColor());

    // Outside the existing curves the replacement appends a new curve instead of failing, and
    // returns true.
    QVERIFY(experiment.replaceStandardCurve(index, "Std C", fitMap({{2, 6}}), QColor(), true));
    const QList<CExperimentCurveItem> curves = experiment.orderedStandards();
    QCOMPARE(curves.size(), 3);
    QCOMPARE(curves.at(0).standardName(), QStringLiteral("Std A"));
    QCOMPARE(curves.at(1).standardName(), QStringLiteral("Std B"));
    QCOMPARE(curves.at(2).standardName(), QStringLiteral("Std C"));
    QCOMPARE(curves.at(2).fit(), fitMap({{2, 6}}));
    QCOMPARE(curves.at(2).color(), c(3)); // an appended curve follows the palette rule
    // The appended curve starts with no sample groups, even with keep set.
    QVERIFY(curves.at(2).sampleGroups().isEmpty());
}

void tst_AnalysisData::experimentBadCurveIndex_data()
{
    QTest::addColumn<int>("curves");
    QTest::addColumn<int>("index");
    // Indexes on both sides of the valid range, and index 0 on an experiment with no curves.
    QTest::newRow("minus one") << 2 << -1;
    QTest::newRow("count") << 2 << 2;
    QTest::newRow("far") << 2 << 1000;
    QTest::newRow("no curves, 0") << 0 << 0;
}

void tst_AnalysisData::experimentBadCurveIndex()
{
    QFETCH(int, curves);
    QFETCH(int, index);

    CExperimentData experiment;
    for (int i = 0; i < curves; ++i) {
        experiment.addStandardCurve(QStringLiteral("Std %1").arg(i), CCurveFitMap(), QColor());
        experiment.addSampleGroupToCurve(i, "Unk", Qt::red);
    }
    // Snapshots of the data and of the rotation, so the checks below can prove that the bad-index
    // calls change neither.
    const CExperimentData before(experiment);
    const QList<QColor> nextColors = nextAutomaticColors(experiment, 7);

    // Each mutator gets the bad index; each query must answer with an invalid colour or an empty
    // list.
    experiment.removeStandardCurve(index);
    QVERIFY(!experiment.addSampleGroupToCurve(index, "New", Qt::blue));
    QVERIFY(!experiment.removeSampleGroup(index, "Unk"));
    experiment.setColorForStandardCurve(index, Qt::blue);
    experiment.setColorForSampleGroup(index, "Unk", Qt::blue);
    QVERIFY(!experiment.colorForStandardCurve(index).isValid());
    QVERIFY(!experiment.colorForSampleGroup(index, "Unk").isValid());
    QVERIFY(experiment.sampleGroups(index).isEmpty());
    QVERIFY(experiment.sampleGroupColors(index).isEmpty());
    QVERIFY(experiment.availableCurveFitNames(index).isEmpty());
    if (index != curves) // the end is a valid insertion point
        QVERIFY(!experiment.insertStandardCurve(index, "Std X", CCurveFitMap(), QColor()));
    // One past the end is never a valid insertion point.
    QVERIFY(!experiment.insertStandardCurve(curves + 1, "Std X", CCurveFitMap(), QColor()));

    // Equality leaves the rotation out, so the curve colours and the next automatic colours are
    // compared separately.
    QCOMPARE(experiment, before);
    QCOMPARE(curveColors(experiment), curveColors(before));
    QCOMPARE(nextAutomaticColors(experiment, 7), nextColors);
}

void tst_AnalysisData::experimentQueries()
{
    CExperimentData experiment;
    experiment.addStandardCurve("Std A", fitMap({{1, 0}}), QColor());
    experiment.addStandardCurve("Std B", fitMap({{1, 1}}), QColor());
    // Two curves share the standard "Std A" with different fits.
    experiment.addStandardCurve("Std A", fitMap({{1, 6}}), QColor());
    experiment.addSampleGroupToCurve(0, "Unk 1", Qt::red);
    experiment.addSampleGroupToCurve(1, "Unk 1", Qt::red);
    experiment.addSampleGroupToCurve(1, "Std A", Qt::green);
    experiment.addSampleGroupToCurve(2, "Ctrl", Qt::blue);

    // sampleGroups() without an index gathers the distinct names over all curves; groups() also
    // includes the standard names.
    QCOMPARE(sorted(experiment.sampleGroups()), QStringList({"Ctrl", "Std A", "Unk 1"}));
    QCOMPARE(sorted(experiment.groups()), QStringList({"Ctrl", "Std A", "Std B", "Unk 1"}));

    const QMap<QString, CCurveFitMap> standards = experiment.standards();
    QCOMPARE(standards.keys(), QStringList({"Std A", "Std B"}));
    QCOMPARE(standards.value("Std A"), fitMap({{1, 6}})); // the last curve wins

    // indexOfStandard needs both the name and the fit map to match; either mismatch gives -1.
    QCOMPARE(experiment.indexOfStandard("Std A", fitMap({{1, 0}})), 0);
    QCOMPARE(experiment.indexOfStandard("Std A", fitMap({{1, 6}})), 2);
    QCOMPARE(experiment.indexOfStandard("Std A", fitMap({{1, 1}})), -1);
    QCOMPARE(experiment.indexOfStandard("Std C", fitMap({{1, 0}})), -1);

    // An empty group name offers no fits; any other name, known or not, and a valid curve index
    // offer the full option list.
    QVERIFY(experiment.availableCurveFitNames(QString()).isEmpty());
    QCOMPARE(experiment.availableCurveFitNames("Anything"), CCurveFit::optionsAsStringList());
    QCOMPARE(experiment.availableCurveFitNames(1), CCurveFit::optionsAsStringList());

    // Renaming reaches each curve holding the group; a name no curve holds returns false.
    QVERIFY(experiment.renameGroup("Unk 1", "Unk 2"));
    QCOMPARE(experiment.sampleGroups(0), QList<QString>({"Unk 2"}));
    QCOMPARE(experiment.sampleGroups(1), QList<QString>({"Unk 2", "Std A"}));
    QVERIFY(!experiment.renameGroup("Unk 1", "Unk 3"));
    // Renaming a standard renames every curve that uses it and also its use as a sample group on
    // curve 1.
    QVERIFY(experiment.renameGroup("Std A", "Std Q"));
    QCOMPARE(experiment.orderedStandards().at(0).standardName(), QStringLiteral("Std Q"));
    QCOMPARE(experiment.orderedStandards().at(2).standardName(), QStringLiteral("Std Q"));
    QCOMPARE(experiment.sampleGroups(1), QList<QString>({"Unk 2", "Std Q"}));

    // By name alone the group is appended to each curve lacking it; curves already holding it keep
    // their colour.
    experiment.addSampleGroupToCurve("Unk 2", Qt::black);
    QCOMPARE(experiment.sampleGroups(2), QList<QString>({"Ctrl", "Unk 2"}));
    QCOMPARE(experiment.colorForSampleGroup(0, "Unk 2"), QColor(Qt::red)); // already there: unchanged
    // Removing by name clears the group from every curve.
    experiment.removeSampleGroup("Unk 2");
    QVERIFY(!experiment.sampleGroups().contains("Unk 2"));

    // Removing by standard name removes every curve with that standard, here curves 0 and 2,
    // leaving only Std B.
    experiment.removeStandardCurve("Std Q");
    QCOMPARE(experiment.orderedStandards().size(), 1);
    QCOMPARE(experiment.orderedStandards().at(0).standardName(), QStringLiteral("Std B"));

    experiment.setType(CExperimentData::ExperimentType(1)); // a stored 1 stays 1
    QCOMPARE(int(experiment.type()), 1);
    experiment.setType(CExperimentData::RelativePotency);
    QCOMPARE(int(experiment.type()), 2);
}

void tst_AnalysisData::experimentEquality()
{
    CExperimentData experiment;
    experiment.setName("Experiment 1");
    experiment.addStandardCurve("Std A", fitMap({{1, 0}}), c(2));

    // Creation fields and palette rotation do not count.
    CExperimentData other;
    other.setName("Experiment 1");
    other.setCreatedBy("someone else");
    other.setCreatedOn(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
    other.addStandardCurve("Std A", fitMap({{1, 0}}), QColor());
    other.setColorForStandardCurve(0, c(2));
    // The given C2 moved C2 to the back and left C1 next, while other took C1 automatically and
    // then only set C2, leaving C2 next; the rotations differ, yet the experiments compare equal.
    QVERIFY(nextAutomaticColors(other, 1) != nextAutomaticColors(experiment, 1));
    QVERIFY(experiment == other);

    // Type, description and sample groups each count for equality.
    CExperimentData typed(other);
    typed.setType(CExperimentData::RelativePotency);
    QVERIFY(typed != experiment);
    CExperimentData described(other);
    described.setDescription("x");
    QVERIFY(described != experiment);
    CExperimentData grouped(other);
    grouped.addSampleGroupToCurve(0, "Unk", Qt::red);
    QVERIFY(grouped != experiment);
}

void tst_AnalysisData::managerItems()
{
    CExperiments manager;
    // defaultName stays "Experiment 1" even after adds, while add() names experiments by count.
    QCOMPARE(manager.defaultName(), QStringLiteral("Experiment 1"));
    const int first = manager.add();
    const int second = manager.add();
    QCOMPARE(manager.names(), QStringList({"Experiment 1", "Experiment 2"}));
    QCOMPARE(manager.defaultName(), QStringLiteral("Experiment 1"));
    QVERIFY(manager.find(first));
    // at() is by position, find() by id, and an unknown id gives nullptr.
    QCOMPARE(manager.at(1), manager.find(second));
    QCOMPARE(manager.find(42), nullptr);
    QCOMPARE(int(manager.find(first)->type()), 0);
    QVERIFY(manager.find(first)->orderedStandards().isEmpty());

    // The short form adds a curve by standard name; the flag is false, so the standard is not
    // added as a sample group.
    manager.addStandardCurve(second, "Std A", false);
    // values() holds the experiments in position order and compares equal to the managed objects.
    const QList<CExperimentData> values = manager.values();
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(1), *manager.find(second));
    QCOMPARE(values.at(1).orderedStandards().size(), 1);
}

void tst_AnalysisData::insertWithStandardAsSampleGroup()
{
    CExperiments manager;
    const int id = manager.add();
    // Std Z is added before the log, so it takes C1 without being logged.
    manager.addStandardCurve(id, "Std Z", false);
    ExperimentSignalLog log(&manager);

    // Inserting at 0 with the flag gives the curve signal, then the sample-group signal for the
    // standard itself, then one dataChanged for the whole call.
    QVERIFY(manager.insertStandardCurve(id, 0, "Std A", fitMap({{1, 5}}), QColor(), true));
    QCOMPARE(log.entries, QStringList({"curveInserted(1,0,Std A,{1:5})", "sampleGroupAdded(1,0,Std A)",
                                       "dataChanged(1)"}));
    const CExperimentData *experiment = manager.find(id);
    QCOMPARE(experiment->sampleGroups(0), QList<QString>({"Std A"}));
    // The standard's sample group takes the standard-curve group colour, and the curve takes the
    // next colour of the rotation, C2.
    QCOMPARE(experiment->colorForSampleGroup(0, "Std A"), CGroupData::colorForType(CGroupData::StandardCurve));
    QCOMPARE(experiment->colorForStandardCurve(0), c(2));

    // Without the flag no sample group; the short form gives every analyte 4PL.
    log.entries.clear();
    // Std A now sits at 0 and Std Z at 1, so Std B appends at index 2 and takes C3; its fit map is
    // logged as empty.
    QVERIFY(manager.addStandardCurve(id, "Std B", false));
    QCOMPARE(log.entries, QStringList({"curveInserted(1,2,Std B,{})", "dataChanged(1)"}));
    QVERIFY(manager.find(id)->sampleGroups(2).isEmpty());
    QCOMPARE(manager.find(id)->colorForStandardCurve(2), c(3));

    // Unknown experiment.
    log.entries.clear();
    // Unknown experiment ids fail, and nothing is emitted.
    QVERIFY(!manager.addStandardCurve(99, "Std B", true));
    QVERIFY(!manager.insertStandardCurve(99, 0, "Std B", CCurveFitMap(), QColor(), true));
    QVERIFY(log.entries.isEmpty());
}

void tst_AnalysisData::addWithEmptyNameDoesNothing()
{
    CExperiments manager;
    const int id = manager.add();
    ExperimentSignalLog log(&manager);
    // An empty name is refused before anything happens: no curve, no signal and no rotation move,
    // so the next colour is still C1.
    QVERIFY(!manager.addStandardCurve(id, QString(), true));
    QVERIFY(log.entries.isEmpty());
    QVERIFY(manager.find(id)->orderedStandards().isEmpty());
    QCOMPARE(nextAutomaticColors(*manager.find(id), 1), QList<QColor>({c(1)}));
}

void tst_AnalysisData::removeCurveSignalOrder()
{
    ExperimentFixture fixture(Curves{{"Std X", {}}, {"Std A", {"A", "B", "C"}}});
    ExperimentSignalLog log(&fixture.manager);

    // Removing a curve first removes its sample groups from last to first, all reported at the
    // curve's index, then the curve, then a single dataChanged.
    fixture.manager.removeStandardCurve(fixture.experimentId, 1);
    QCOMPARE(log.entries, QStringList({"sampleGroupRemoved(1,1,C)", "sampleGroupRemoved(1,1,B)",
                                       "sampleGroupRemoved(1,1,A)", "curveRemoved(1,1)", "dataChanged(1)"}));
    QCOMPARE(fixture.experiment()->orderedStandards().size(), 1);
    QCOMPARE(fixture.experiment()->orderedStandards().at(0).standardName(), QStringLiteral("Std X"));
}

void tst_AnalysisData::sampleGroupSignals()
{
    ExperimentFixture fixture(Curves{{"Std A", {}}, {"Std B", {"Unk"}}, {"Std C", {}}});
    CExperiments &manager = fixture.manager;
    const int id = fixture.experimentId;
    ExperimentSignalLog log(&manager);

    // Adding a group the curve already has does nothing, sends nothing and keeps the old colour.
    manager.addSampleGroupToCurve(id, 1, "Unk", Qt::blue); // already there
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(fixture.experiment()->colorForSampleGroup(1, "Unk"), QColor(Qt::darkGreen));

    // By name the group goes to curves 0 and 2, which lack it, each with its own added signal and
    // dataChanged, in curve order.
    manager.addSampleGroupToCurve(id, "Unk", Qt::blue);
    QCOMPARE(log.entries, QStringList({"sampleGroupAdded(1,0,Unk)", "dataChanged(1)", "sampleGroupAdded(1,2,Unk)",
                                       "dataChanged(1)"}));

    log.entries.clear();
    // Removing a group the curve does not have sends nothing.
    manager.removeSampleGroup(id, 0, "Missing");
    QVERIFY(log.entries.isEmpty());
    manager.removeSampleGroup(id, 2, "Unk");
    QCOMPARE(log.entries, QStringList({"sampleGroupRemoved(1,2,Unk)", "dataChanged(1)"}));

    log.entries.clear();
    // By name the group is removed from each curve that has it, with one pair of signals per
    // curve.
    manager.removeSampleGroup(id, "Unk");
    QCOMPARE(log.entries, QStringList({"sampleGroupRemoved(1,0,Unk)", "dataChanged(1)", "sampleGroupRemoved(1,1,Unk)",
                                       "dataChanged(1)"}));
    QVERIFY(fixture.experiment()->sampleGroups().isEmpty());
}

void tst_AnalysisData::colourAndTypeSignals()
{
    ExperimentFixture fixture(Curves{{"Std A", {"Unk"}}});
    CExperiments &manager = fixture.manager;
    const int id = fixture.experimentId;
    ExperimentSignalLog log(&manager);

    // Both colour changes report as curveChanged with the curve's current name and fit, then
    // dataChanged; the missing group and the type change add nothing to the log, though the type
    // is stored.
    manager.setColorForCurve(id, 0, Qt::magenta);
    manager.setColorForSampleGroup(id, 0, "Unk", Qt::cyan);
    manager.setColorForSampleGroup(id, 0, "Missing", Qt::cyan); // no such sample group
    manager.setExperimentType(id, CExperimentData::RelativePotency);
    QCOMPARE(log.entries, QStringList({"curveChanged(1,0,Std A,{1:0})", "dataChanged(1)",
                                       "curveChanged(1,0,Std A,{1:0})", "dataChanged(1)"}));
    QCOMPARE(fixture.experiment()->colorForStandardCurve(0), QColor(Qt::magenta));
    QCOMPARE(fixture.experiment()->colorForSampleGroup(0, "Unk"), QColor(Qt::cyan));
    QCOMPARE(int(fixture.experiment()->type()), 2);
    // setColorForCurve does not rotate: only the fixture's automatic C1 has moved, so C2 comes
    // next.
    QCOMPARE(nextAutomaticColors(*fixture.experiment(), 1), QList<QColor>({c(2)}));
}

void tst_AnalysisData::replaceSignals()
{
    ExperimentFixture fixture(Curves{{"Std A", {"Std A", "Unk"}}});
    CExperiments &manager = fixture.manager;
    const int id = fixture.experimentId;
    ExperimentSignalLog log(&manager);

    // The swapped sample group is not announced.
    QVERIFY(manager.replaceStandardCurve(id, 0, "Std B", fitMap({{1, 4}}), c(5), true));
    // Only curveChanged and dataChanged; the group list swaps "Std A" for "Std B" at its end
    // without any sample-group signal.
    QCOMPARE(log.entries, QStringList({"curveChanged(1,0,Std B,{1:4})", "dataChanged(1)"}));
    QCOMPARE(fixture.experiment()->sampleGroups(0), QList<QString>({"Unk", "Std B"}));

    // Outside the curves the replacement appends, and views hear of a new curve.
    log.entries.clear();
    // The reported index is the appended position, 1, not the requested 7.
    QVERIFY(manager.replaceStandardCurve(id, 7, "Std C", fitMap({{1, 6}}), QColor(), false));
    QCOMPARE(log.entries, QStringList({"curveInserted(1,1,Std C,{1:6})", "dataChanged(1)"}));
    QCOMPARE(fixture.experiment()->orderedStandards().size(), 2);

    log.entries.clear();
    // An unknown experiment gives false and no signals.
    QVERIFY(!manager.replaceStandardCurve(99, 0, "Std C", fitMap({{1, 6}}), QColor(), false));
    QVERIFY(log.entries.isEmpty());
}

void tst_AnalysisData::groupRemovedOnPlate()
{
    CExperiments manager;
    const int first = manager.add();
    const int second = manager.add();
    CExperimentData *experiment = manager.find(first);
    // Experiment 1 gets curve 0 with standard Grp and groups Grp and Unk, curve 1 with standard
    // Grp and another fit, and curve 2 Std X with groups Unk and Grp; experiment 2 never uses Grp.
    experiment->addStandardCurve("Grp", fitMap({{1, 0}}), QColor());
    experiment->addSampleGroupToCurve(0, "Grp", Qt::green);
    experiment->addSampleGroupToCurve(0, "Unk", Qt::red);
    experiment->addStandardCurve("Grp", fitMap({{1, 1}}), QColor());
    experiment->addStandardCurve("Std X", fitMap({{1, 0}}), QColor());
    experiment->addSampleGroupToCurve(2, "Unk", Qt::red);
    experiment->addSampleGroupToCurve(2, "Grp", Qt::green);
    manager.find(second)->addStandardCurve("Std Y", CCurveFitMap(), QColor());
    manager.find(second)->addSampleGroupToCurve(0, "Other", Qt::red);
    const CExperimentData secondBefore(*manager.find(second));

    ExperimentSignalLog log(&manager);
    // Removing the group drops every curve whose standard is Grp and takes Grp off the other
    // curves.
    manager.groupRemovedOnPlate(3, "Grp");

    // Curve 0 goes first, its groups in reverse order; the second Grp curve has then moved to
    // index 0 and goes next; Std X, now also at 0, loses only its Grp group. Each step ends in its
    // own dataChanged, and each index is the one current when the signal is sent.
    QCOMPARE(log.entries, QStringList({
                              "sampleGroupRemoved(1,0,Unk)",
                              "sampleGroupRemoved(1,0,Grp)",
                              "curveRemoved(1,0)",
                              "dataChanged(1)",
                              "curveRemoved(1,0)",
                              "dataChanged(1)",
                              "sampleGroupRemoved(1,0,Grp)",
                              "dataChanged(1)",
                          }));
    experiment = manager.find(first);
    QCOMPARE(experiment->orderedStandards().size(), 1);
    QCOMPARE(experiment->orderedStandards().at(0).standardName(), QStringLiteral("Std X"));
    QCOMPARE(experiment->sampleGroups(0), QList<QString>({"Unk"}));
    // The other experiment never used Grp and still equals its snapshot.
    QCOMPARE(*manager.find(second), secondBefore);
}

void tst_AnalysisData::groupRemovedNowhere()
{
    ExperimentFixture fixture(Curves{{"Std A", {"Unk"}}});
    const CExperimentData before(*fixture.experiment());
    ExperimentSignalLog log(&fixture.manager);
    // A name no experiment uses changes nothing and sends nothing.
    fixture.manager.groupRemovedOnPlate(1, "Not Used");
    fixture.manager.groupRemovedOnPlate(1, "std a"); // names are case-sensitive
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(*fixture.experiment(), before);
}

void tst_AnalysisData::groupRenamed()
{
    CExperiments manager;
    const int first = manager.add();
    const int second = manager.add();
    CExperimentData *experiment = manager.find(first);
    experiment->addStandardCurve("Std A", CCurveFitMap(), QColor());
    experiment->addSampleGroupToCurve(0, "Shared", Qt::red);
    experiment->addStandardCurve("Std B", CCurveFitMap(), QColor());
    experiment->addSampleGroupToCurve(1, "Shared", Qt::blue);
    manager.find(second)->addStandardCurve("Std C", CCurveFitMap(), QColor());

    ExperimentSignalLog log(&manager);
    // A rename that touches two curves of one experiment sends a single dataChanged for it and no
    // sample-group or curve signal; each curve keeps its own colour.
    manager.groupRenamed(2, "Shared", "Renamed");
    QCOMPARE(log.entries, QStringList({"dataChanged(1)"}));
    QCOMPARE(manager.find(first)->sampleGroups(0), QList<QString>({"Renamed"}));
    QCOMPARE(manager.find(first)->sampleGroups(1), QList<QString>({"Renamed"}));
    QCOMPARE(manager.find(first)->colorForSampleGroup(1, "Renamed"), QColor(Qt::blue));

    log.entries.clear();
    // Renaming a standard is reported as a data change of the second experiment only.
    manager.groupRenamed(2, "Std C", "Std D");
    QCOMPARE(log.entries, QStringList({QStringLiteral("dataChanged(%1)").arg(second)}));
    QCOMPARE(manager.find(second)->orderedStandards().at(0).standardName(), QStringLiteral("Std D"));

    log.entries.clear();
    // A name no experiment uses sends nothing.
    manager.groupRenamed(2, "Nobody", "Else");
    QVERIFY(log.entries.isEmpty());
}

void tst_AnalysisData::managerBadCurveIndex_data()
{
    QTest::addColumn<int>("experiment"); // 0: the fixture's experiment, else an unknown id
    QTest::addColumn<int>("index");
    // The fixture has two curves, so -1 and 2 are bad curve indexes for its experiment, and 99 is
    // an unknown experiment id.
    QTest::newRow("minus one") << 0 << -1;
    QTest::newRow("count") << 0 << 2;
    QTest::newRow("unknown experiment") << 99 << 0;
}

void tst_AnalysisData::managerBadCurveIndex()
{
    QFETCH(int, experiment);
    QFETCH(int, index);

    ExperimentFixture fixture(Curves{{"Std A", {"Unk"}}, {"Std B", {"Unk"}}});
    CExperiments &manager = fixture.manager;
    // Row value 0 selects the fixture's real id.
    const int id = experiment == 0 ? fixture.experimentId : experiment;
    const CExperimentData before(*fixture.experiment());
    const QList<QColor> nextColors = nextAutomaticColors(before, 7);
    ExperimentSignalLog log(&manager);

    // Each manager mutator must refuse without signals and leave the data untouched.
    manager.removeStandardCurve(id, index);
    manager.addSampleGroupToCurve(id, index, "New", Qt::blue);
    manager.removeSampleGroup(id, index, "Unk");
    manager.setColorForCurve(id, index, Qt::blue);
    manager.setColorForSampleGroup(id, index, "Unk", Qt::blue);
    if (index != 2 || experiment != 0) // the end is a valid insertion point
        QVERIFY(!manager.insertStandardCurve(id, index, "Std X", CCurveFitMap(), QColor(), true));
    // Index 3 is past the end even for insertion.
    QVERIFY(!manager.insertStandardCurve(id, 3, "Std X", CCurveFitMap(), QColor(), true));
    // The calls that take no curve index are only tried on the unknown experiment, where they too
    // must do nothing.
    if (experiment != 0) {
        manager.addSampleGroupToCurve(id, "New", Qt::blue);
        manager.removeSampleGroup(id, "Unk");
        manager.setExperimentType(id, CExperimentData::RelativePotency);
        QVERIFY(!manager.addStandardCurve(id, "Std X", CCurveFitMap(), QColor(), true));
    }

    // On failure the message lists any stray signals.
    QVERIFY2(log.entries.isEmpty(), qPrintable(log.entries.join(QLatin1Char(' '))));
    QCOMPARE(*fixture.experiment(), before);
    QCOMPARE(curveColors(*fixture.experiment()), curveColors(before));
    QCOMPARE(int(fixture.experiment()->type()), 0);
    QCOMPARE(nextAutomaticColors(*fixture.experiment(), 7), nextColors);
}

void tst_AnalysisData::rulesResourceContent()
{
    // Checks the shipped JSON itself, so the formatter tests below rest on known content.
    QFile file(RULES_RESOURCE);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);

    const QJsonArray defaults = document.object().value("defaults").toArray();
    const QJsonArray overrides = document.object().value("overrides").toArray();
    // 25 default column rules and two source overrides.
    QCOMPARE(defaults.size(), 25);
    QCOMPARE(overrides.size(), 2);

    QHash<QString, QJsonArray> bySource;
    for (const QJsonValue &entry : overrides)
        bySource.insert(entry.toObject().value("source").toString(),
                        entry.toObject().value("columns").toArray());
    QCOMPARE(bySource.value("Luminex").size(), 5);
    QCOMPARE(bySource.value("Vordane").size(), 26);

    // Lists column names in file order: all of them for an empty key, otherwise only those whose
    // object has the key.
    auto names = [](const QJsonArray &columns, const QString &key) {
        QStringList result;
        for (const QJsonValue &column : columns) {
            if (key.isEmpty() || column.toObject().contains(key))
                result.append(column.toObject().value("name").toString());
        }
        return result;
    };
    QCOMPARE(names(bySource.value("Luminex"), QString()), QStringList({"Count", "Median", "MFI", "MFI CV", "MFI SD"}));
    // The 26-column override names Noise twice.
    QCOMPARE(names(bySource.value("Vordane"), QString()).count("Noise"), 2);
    QCOMPARE(names(bySource.value("Vordane"), QString()).first(), QStringLiteral("Expected"));
    QCOMPARE(names(bySource.value("Vordane"), QString()).last(), QStringLiteral("Scan Mode"));

    // Absent cells are absent keys.
    QCOMPARE(names(defaults, "unitized"),
             QStringList({"Expected", "Expected Concentration", "Result", "LLoQ", "LoD", "MDD"}));
    QCOMPARE(names(bySource.value("Vordane"), "unitized"),
             QStringList({"Expected", "Expected Concentration", "Result", "LLoQ", "LoD", "MDD"}));
    // Default columns without a precision key: all names minus those that have one.
    QStringList withoutPrecision = names(defaults, QString());
    for (const QString &name : names(defaults, "precision"))
        withoutPrecision.removeAll(name);
    QCOMPARE(withoutPrecision, QStringList({"Location", "Well", "Well ID", "Column", "Sample ID", "Exclude Reason"}));
    QCOMPARE(names(defaults, "maxValue"), QStringList({"Unk. Dilution", "Dilution Factor"}));
    QCOMPARE(names(bySource.value("Vordane"), "maxValue"), QStringList({"Dilution Factor", "Unk. Dilution"}));
    QCOMPARE(names(bySource.value("Vordane"), "values"), QStringList({"Scan Mode"}));
    QVERIFY(names(defaults, "values").isEmpty());
    // No column anywhere in the file sets maxLength.
    for (const QJsonArray &columns : {defaults, bySource.value("Luminex"), bySource.value("Vordane")})
        QVERIFY(names(columns, "maxLength").isEmpty());
}

void tst_AnalysisData::rulesBySource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("numberType");
    QTest::addColumn<int>("precision");
    QTest::addColumn<bool>("unitized");
    QTest::addColumn<double>("maxValue");

    // Each row gives the number type, precision, unitized flag and max value of the rule a source
    // yields for a column.
    QTest::newRow("Luminex Result") << "Luminex" << "Result" << 1 << 2 << true << -1.0;
    QTest::newRow("Vordane Result") << "Vordane" << "Result" << 1 << 3 << true << -1.0;
    QTest::newRow("Generic Result") << "Generic" << "Result" << 1 << 2 << true << -1.0;
    QTest::newRow("Luminex Count") << "Luminex" << "Count" << 1 << 0 << false << -1.0;
    QTest::newRow("Luminex MFI CV") << "Luminex" << "MFI CV" << 2 << 1 << false << -1.0;
    QTest::newRow("Vordane Dilution Factor") << "Vordane" << "Dilution Factor" << 1 << 3 << false << 1000.0;
    QTest::newRow("Vordane Unk. Dilution") << "Vordane" << "Unk. Dilution" << 1 << 3 << false << 1000.0;
    QTest::newRow("Luminex Dilution Factor") << "Luminex" << "Dilution Factor" << 1 << 2 << false << 100000.0;
    QTest::newRow("Generic Dilution Factor") << "Generic" << "Dilution Factor" << 1 << 2 << false << 100000.0;
    QTest::newRow("Recovery") << "Generic" << "Recovery" << 2 << 1 << false << -1.0;
    // A column with no precision key has 0; the default rule's 2 is for unnamed columns only.
    QTest::newRow("Location") << "Vordane" << "Location" << 0 << 0 << false << -1.0;
    QTest::newRow("Sample ID") << "Luminex" << "Sample ID" << 0 << 0 << false << -1.0;
    QTest::newRow("Start Time") << "Vordane" << "Start Time" << 3 << 0 << false << -1.0;
    QTest::newRow("Scan Mode") << "Vordane" << "Scan Mode" << 4 << 0 << false << -1.0;
    QTest::newRow("Defect Bins") << "Vordane" << "Defect Bins" << 1 << 0 << false << -1.0;
    // A column named only in the other source's override falls to the default rule: type 1,
    // precision 2.
    QTest::newRow("Count without Luminex") << "Vordane" << "Count" << 1 << 2 << false << -1.0;
    QTest::newRow("Noise without Vordane") << "Luminex" << "Noise" << 1 << 2 << false << -1.0;
    // Source names match case-sensitively, so "vordane" gets only the defaults, where Result has
    // precision 2; a differently cased column name matches no rule and gets the default rule,
    // which is not unitized.
    QTest::newRow("case-sensitive source") << "vordane" << "Result" << 1 << 2 << true << -1.0;
    QTest::newRow("case-sensitive name") << "Vordane" << "result" << 1 << 2 << false << -1.0;
}

void tst_AnalysisData::rulesBySource()
{
    QFETCH(QString, source);
    QFETCH(QString, column);
    QFETCH(int, numberType);
    QFETCH(int, precision);
    QFETCH(bool, unitized);
    QFETCH(double, maxValue);

    NumberFormatter formatter;
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, source));
    // With no unit precision set, the general rules answer for any analyte id, -1 included.
    for (int analyteId : {-1, 4}) {
        const FormatRule rule = formatter.formatRuleForColumn(column, analyteId);
        QCOMPARE(int(rule.numberType()), numberType);
        QCOMPARE(rule.displayPrecision(), precision);
        QCOMPARE(rule.editPrecision(), precision);
        QCOMPARE(rule.isUnitized(), unitized);
        QCOMPARE(rule.maxValue(), maxValue);
        QCOMPARE(rule.maxLength(), -1);
        QCOMPARE(rule.displayFormat(), 'f');
        QCOMPARE(rule.editFormat(), 'f');
    }
}

void tst_AnalysisData::loadingAddsWithoutClearing()
{
    NumberFormatter formatter;
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, "Vordane"));
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, "Luminex"));
    // The defaults were read again; the rules only Vordane names stay.
    QCOMPARE(formatter.formatRuleForColumn("Result", -1).displayPrecision(), 2);
    QCOMPARE(formatter.formatRuleForColumn("Count", -1).displayPrecision(), 0);
    // Start Time and Noise, named only in the first override, keep its values: type 3 and
    // precision 3.
    QCOMPARE(int(formatter.formatRuleForColumn("Start Time", -1).numberType()), 3);
    QCOMPARE(formatter.formatRuleForColumn("Noise", -1).displayPrecision(), 3);
}

void tst_AnalysisData::columnKeysAndRepeatedOverrides()
{
    NumberFormatter formatter;
    // Loads a test file for source "Lab" covering the column keys and repeated overrides of one
    // source.
    QVERIFY(formatter.loadRulesFromJsonFile(fixture("keys_and_repeated_overrides.json"), "Lab"));

    const FormatRule pct = formatter.formatRuleForColumn("pct", -1);
    QCOMPARE(int(pct.numberType()), 2);
    QCOMPARE(pct.displayPrecision(), 0);
    // The percentage column yields one empty enumeration value rather than none.
    QCOMPARE(pct.enumValues(), QList<QString>({QString()}));

    const FormatRule dec = formatter.formatRuleForColumn("dec", -1);
    QCOMPARE(int(dec.numberType()), 1);
    QCOMPARE(dec.displayPrecision(), 4);
    QCOMPARE(dec.editPrecision(), 4);
    QCOMPARE(dec.maxValue(), 2.5);
    QCOMPARE(dec.maxLength(), 12);
    QVERIFY(!dec.isUnitized());

    QCOMPARE(int(formatter.formatRuleForColumn("when", -1).numberType()), 3);
    const FormatRule choice = formatter.formatRuleForColumn("choice", -1);
    QCOMPARE(int(choice.numberType()), 4);
    // Enumeration values keep their empty middle entry; formatAsString with a number picks by
    // position, so 1 gives empty text and 2 gives "b".
    QCOMPARE(choice.enumValues(), QList<QString>({"a", "", "b"}));
    QCOMPARE(choice.formatAsString(1), QString());
    QCOMPARE(choice.formatAsString(2), QStringLiteral("b"));

    // The columns named capitalised and noFormat both come out as type 0.
    QCOMPARE(int(formatter.formatRuleForColumn("capitalised", -1).numberType()), 0);
    QCOMPARE(int(formatter.formatRuleForColumn("noFormat", -1).numberType()), 0);

    // Every override of the source, in order; a differently cased source is not it.
    const FormatRule twice = formatter.formatRuleForColumn("twice", -1);
    QCOMPARE(twice.displayPrecision(), 3);
    QVERIFY(twice.isUnitized());

    // processColumns replaces a rule of the same name.
    QJsonArray columns;
    columns.append(QJsonObject{{"name", "dec"}, {"format", "percentage"}});
    // The new rule has only a format, so maxValue returns to its default -1 instead of keeping
    // 2.5.
    formatter.processColumns(columns);
    QCOMPARE(int(formatter.formatRuleForColumn("dec", -1).numberType()), 2);
    QCOMPARE(formatter.formatRuleForColumn("dec", -1).maxValue(), -1.0);
}

void tst_AnalysisData::unitPrecisionForAnalyte()
{
    NumberFormatter formatter;
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, "Vordane"));
    // Analyte 4 gets precision 1 on each unitized column; the rules for other ids and for -1 keep
    // 3.
    formatter.setUnitPrecisionForAnalyte(4, 1);

    for (const char *column : {"Result", "LoD", "Expected", "LLoQ", "MDD", "Expected Concentration"}) {
        QCOMPARE(formatter.formatRuleForColumn(column, 4).displayPrecision(), 1);
        QCOMPARE(formatter.formatRuleForColumn(column, 4).editPrecision(), 1);
        QCOMPARE(formatter.formatRuleForColumn(column, -1).displayPrecision(), 3);
        QCOMPARE(formatter.formatRuleForColumn(column, 5).displayPrecision(), 3);
    }
    // Response is not unitized and keeps 3 for analyte 4, max values carry over, and an unknown
    // column still gets the default rule.
    QCOMPARE(formatter.formatRuleForColumn("Response", 4).displayPrecision(), 3);
    QCOMPARE(formatter.formatRuleForColumn("Dilution Factor", 4).maxValue(), 1000.0);
    QCOMPARE(formatter.formatRuleForColumn("Unnamed", 4).displayPrecision(), 2);

    // Later general loads do not reach a table made before them.
    QJsonArray columns;
    columns.append(QJsonObject{{"name", "Response"}, {"format", "decimal"}, {"precision", 5}});
    columns.append(QJsonObject{{"name", "Extra"}, {"format", "decimal"}, {"precision", 4}});
    // The general table now holds Response at 5 and a rule for Extra, but analyte 4's table was
    // copied before and still answers 3 for Response and the default for Extra.
    formatter.processColumns(columns);
    QCOMPARE(formatter.formatRuleForColumn("Response", -1).displayPrecision(), 5);
    QCOMPARE(formatter.formatRuleForColumn("Response", 4).displayPrecision(), 3);
    QCOMPARE(formatter.formatRuleForColumn("Extra", 4).displayPrecision(), 2); // default rule

    // A second call works on the analyte's own table.
    formatter.setUnitPrecisionForAnalyte(4, 0);
    // Result takes the new precision 0, while Response still reads 3 from that table, not 5.
    QCOMPARE(formatter.formatRuleForColumn("Result", 4).displayPrecision(), 0);
    QCOMPARE(formatter.formatRuleForColumn("Response", 4).displayPrecision(), 3);
}

void tst_AnalysisData::formatterCopiesAreIndependent()
{
    NumberFormatter formatter;
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, "Vordane"));
    // The copy gets its own rules and analyte table; changes to it never reach the original, which
    // keeps the first source's Result at 3 and the default 2 for Count.
    NumberFormatter copy(formatter);
    copy.setUnitPrecisionForAnalyte(2, 6);
    QVERIFY(copy.loadRulesFromJsonFile(RULES_RESOURCE, "Luminex"));
    QCOMPARE(copy.formatRuleForColumn("Result", 2).displayPrecision(), 6);
    QCOMPARE(formatter.formatRuleForColumn("Result", 2).displayPrecision(), 3);
    QCOMPARE(formatter.formatRuleForColumn("Count", -1).displayPrecision(), 2);
}

void tst_AnalysisData::defaultFormatRule()
{
    // These are the values an unmatched column gets, which other tests rely on when they expect
    // precision 2 and no unitizing.
    const FormatRule rule;
    QCOMPARE(int(rule.numberType()), 1);
    QCOMPARE(rule.displayFormat(), 'f');
    QCOMPARE(rule.displayPrecision(), 2);
    QCOMPARE(rule.editFormat(), 'f');
    QCOMPARE(rule.editPrecision(), 2);
    QVERIFY(!rule.isUnitized());
    QCOMPARE(rule.maxValue(), -1.0);
    QCOMPARE(rule.maxLength(), -1);
    QVERIFY(rule.enumValues().isEmpty());

    // A formatter that never loaded, or failed to, gives the default rule.
    const FormatRule fromEmpty = NumberFormatter().formatRuleForColumn("Result", -1);
    QCOMPARE(fromEmpty.displayPrecision(), 2);
    QVERIFY(!fromEmpty.isUnitized());

    // A whole rule travels in a QVariant.
    FormatRule custom;
    // Every field is set away from its default, so any field lost in the QVariant round trip would
    // show.
    custom.setNumberType(FormatRule::Enumeration);
    custom.setDisplayFormat('e');
    custom.setDisplayPrecision(5);
    custom.setEditFormat('g');
    custom.setEditPrecision(6);
    custom.setIsUnitized(true);
    custom.setMaxValue(9.5);
    custom.setMaxLength(8);
    custom.setEnumValues({"x", "y"});
    const FormatRule back = QVariant::fromValue(custom).value<FormatRule>();
    QCOMPARE(int(back.numberType()), 4);
    QCOMPARE(back.displayFormat(), 'e');
    QCOMPARE(back.displayPrecision(), 5);
    QCOMPARE(back.editFormat(), 'g');
    QCOMPARE(back.editPrecision(), 6);
    QVERIFY(back.isUnitized());
    QCOMPARE(back.maxValue(), 9.5);
    QCOMPARE(back.maxLength(), 8);
    QCOMPARE(back.enumValues(), QList<QString>({"x", "y"}));
}

void tst_AnalysisData::displayText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excel");

    // Vordane rules.
    QTest::newRow("Scan Mode 1") << "Scan Mode" << QVariant(1) << "Extended" << "";
    // Scan Mode is an enumeration: integers pick a value by position, numeric text is converted
    // first, numbers outside the list print as numbers and other text passes through; every row
    // gives an empty Excel format.
    QTest::newRow("Scan Mode 0") << "Scan Mode" << QVariant(0) << "Standard" << "";
    QTest::newRow("Scan Mode 2") << "Scan Mode" << QVariant(2) << "2" << "";
    QTest::newRow("Scan Mode -1") << "Scan Mode" << QVariant(-1) << "-1" << "";
    QTest::newRow("Scan Mode text 1") << "Scan Mode" << QVariant("1") << "Extended" << "";
    QTest::newRow("Scan Mode word") << "Scan Mode" << QVariant("Fast") << "Fast" << "";
    // Decimal columns round to the rule's precision and give an Excel pattern with that many zeros
    // after the point; numeric text formats like the number.
    QTest::newRow("Result 3 decimals") << "Result" << QVariant(3.14159) << "3.142" << "0.000";
    QTest::newRow("Result from text") << "Result" << QVariant("2.5") << "2.500" << "0.000";
    // NaN prints as "NaN" yet still gets the decimal pattern, while non-numeric text prints
    // unchanged with an empty pattern.
    QTest::newRow("Result NaN") << "Result" << QVariant(std::numeric_limits<double>::quiet_NaN()) << "NaN"
                                << "0.000";
    QTest::newRow("Result abc") << "Result" << QVariant("abc") << "abc" << "";
    QTest::newRow("Result empty") << "Result" << QVariant(QString()) << "" << "";
    // Precision 0 rounds 12.6 up to 13, with pattern "0".
    QTest::newRow("Defect Bins") << "Defect Bins" << QVariant(12.6) << "13" << "0";
    QTest::newRow("Location") << "Location" << QVariant("B7") << "B7" << "";
    // Location has number type 0, so values print as their plain text without rounding.
    QTest::newRow("Location number") << "Location" << QVariant(1.23456) << "1.23456" << "";
    // A column without a rule uses the default: 1/3 shows as 0.33 with pattern "0.00".
    QTest::newRow("unnamed column") << "Unnamed" << QVariant(1.0 / 3.0) << "0.33" << "0.00";
}

void tst_AnalysisData::displayText()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, excel);

    NumberFormatter formatter;
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, "Vordane"));
    const FormatRule rule = formatter.formatRuleForColumn(column, -1);
    QCOMPARE(rule.formatAsString(value), text);
    // toString with false must agree with formatAsString, and with true with toExcelFormatString.
    QCOMPARE(rule.toString(value, false), text);
    QCOMPARE(rule.toExcelFormatString(value), excel);
    QCOMPARE(rule.toString(value, true), excel);
}

void tst_AnalysisData::excelFormat_data()
{
    QTest::addColumn<int>("numberType");
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excel");

    // Rules built by hand with only type and precision set; the single enumeration value "only" is
    // there for the enumeration row.
    QTest::newRow("decimal 0") << 1 << 0 << 2.25 << "2" << "0";
    QTest::newRow("decimal 3") << 1 << 3 << 2.5 << "2.500" << "0.000";
    // Precision -1 gives the same text as QString::number with -1, and an Excel pattern without
    // decimals.
    QTest::newRow("decimal -1") << 1 << -1 << 2.0 << QString::number(2.0, 'f', -1) << "0";
    // Percentages are multiplied by 100 before formatting: 0.1234 at precision 1 is 12.3%, and the
    // pattern ends in %.
    QTest::newRow("percentage 1") << 2 << 1 << 0.1234 << "12.3%" << "0.0%";
    QTest::newRow("percentage 0") << 2 << 0 << 0.1234 << "12%" << "0%";
    QTest::newRow("percentage -1") << 2 << -1 << 0.5 << QString::number(50.0, 'f', -1) + "%" << "0%";
    QTest::newRow("percentage 2") << 2 << 2 << -0.5 << "-50.00%" << "0.00%";
    // Type 0 prints the value as is, 0.125 despite precision 2, with no pattern.
    QTest::newRow("plain") << 0 << 2 << 0.125 << "0.125" << "";
    // Enumeration value 0.0 picks entry 0.
    QTest::newRow("enumeration") << 4 << 2 << 0.0 << "only" << "";
}

void tst_AnalysisData::excelFormat()
{
    QFETCH(int, numberType);
    QFETCH(int, precision);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(QString, excel);

    FormatRule rule;
    rule.setNumberType(FormatRule::DataType(numberType));
    rule.setDisplayPrecision(precision);
    rule.setEnumValues({"only"});
    QCOMPARE(rule.formatAsString(value), text);
    QCOMPARE(rule.toExcelFormatString(value), excel);
}

void tst_AnalysisData::dateTimeText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // The zone is UTC+5:30 (see main).
    QTest::newRow("epoch") << QVariant(0) << "1970-01-01T05:30:00";
    // Values are seconds since the epoch shown in local time, so the epoch reads 05:30. Fractions
    // are cut, not rounded: 59.9 s shows as :59, and -0.5 goes toward zero, to the epoch, not down
    // to 05:29:59.
    QTest::newRow("fraction cut") << QVariant(59.9) << "1970-01-01T05:30:59";
    QTest::newRow("negative fraction toward zero") << QVariant(-0.5) << "1970-01-01T05:30:00";
    // -60 s is one minute before the epoch, 05:29 local.
    QTest::newRow("before epoch") << QVariant(-60) << "1970-01-01T05:29:00";
    QTest::newRow("2021") << QVariant(1609459200.0) << "2021-01-01T05:30:00";
    // Numeric text is read as seconds: 86400 is one day later.
    QTest::newRow("text seconds") << QVariant("86400") << "1970-01-02T05:30:00";
    // Infinity is not a time, so the expected text is the QVariant's own string form.
    QTest::newRow("not a time") << QVariant(std::numeric_limits<double>::infinity())
                                << QVariant(std::numeric_limits<double>::infinity()).toString();
}

void tst_AnalysisData::dateTimeText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    NumberFormatter formatter;
    QVERIFY(formatter.loadRulesFromJsonFile(RULES_RESOURCE, "Vordane"));
    const FormatRule rule = formatter.formatRuleForColumn("Start Time", -1);
    QCOMPARE(rule.formatAsString(value), text);
    // Only the infinity row's text starts with "inf"; it expects an empty Excel string, while real
    // times repeat the display text.
    const bool isTime = !text.startsWith(QLatin1String("inf"));
    QCOMPARE(rule.toExcelFormatString(value), isTime ? text : QString());
}

void tst_AnalysisData::loadFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("warning"); // a pattern

    // Each row gives a path and a regex that the single warning must match; loadFailures expects
    // the same pattern on both of its failing loads.
    QTest::newRow("missing") << fixture("no_such_rules.json")
                             << "^Couldn't open number format file at " + QRegularExpression::escape(fixture("no_such_rules.json")) + "$";
    QTest::newRow("truncated") << fixture("truncated_rules.json")
                               << "^Error parsing number format file, offset \\d+ error \\S.*$";
    QTest::newRow("not an object") << fixture("top_level_array.json")
                                   << "^Number format file is not a JSON object: .*top_level_array\\.json$";
    // A directory path: the pattern accepts either the open message or the parse message.
    QTest::newRow("a folder") << TestSupport::testDataPath(QStringLiteral("/analysisdata"))
                              << "^(Couldn't open number format file at|Error parsing number format file).*$";
    // Neither holds the load: the pipe has no writer, the device no end.
    const QString pipe = m_special.filePath(QStringLiteral("rules-pipe.json"));
    // The file is created only if absent, so running this data function again does not fail on an
    // existing name.
    if (!QFile::exists(pipe))
        QVERIFY(TestSupport::makeNamedPipe(pipe));
    QTest::newRow("a named pipe") << pipe
                                  << "^Couldn't open number format file at " + QRegularExpression::escape(pipe)
            + ": The file is not a regular file: it is a named pipe\\.$";
    const QString device = m_special.filePath(QStringLiteral("rules-zero.json"));
    if (!QFile::exists(device))
        QVERIFY(TestSupport::makeLink(device, QStringLiteral("/dev/zero")));
    QTest::newRow("a link to /dev/zero")
        << device
        << "^Couldn't open number format file at " + QRegularExpression::escape(device)
            + ": The file is not a regular file: it is a character device\\.$";
}

void tst_AnalysisData::loadFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, warning);

    // A formatter whose first load fails keeps answering with the default rule.
    NumberFormatter empty;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(!empty.loadRulesFromJsonFile(path, "Vordane"));
    QCOMPARE(empty.formatRuleForColumn("Result", -1).displayPrecision(), 2);
    QVERIFY(!empty.formatRuleForColumn("Result", -1).isUnitized());

    NumberFormatter loaded;
    QVERIFY(loaded.loadRulesFromJsonFile(RULES_RESOURCE, "Vordane"));
    // The general rules and analyte 4's table exist before the failing load.
    loaded.setUnitPrecisionForAnalyte(4, 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // The failed load leaves everything as it was: the first source's Result at 3, analyte 4 at 1,
    // Count at the default 2 instead of the second source's value, and Start Time still type 3.
    QVERIFY(!loaded.loadRulesFromJsonFile(path, "Luminex"));
    QCOMPARE(loaded.formatRuleForColumn("Result", -1).displayPrecision(), 3);
    QCOMPARE(loaded.formatRuleForColumn("Result", 4).displayPrecision(), 1);
    QCOMPARE(loaded.formatRuleForColumn("Count", -1).displayPrecision(), 2);
    QCOMPARE(int(loaded.formatRuleForColumn("Start Time", -1).numberType()), 3);
}

// The display of date-times is local time: the zone is fixed before the
// application (and Qt's time-zone caches) start.
int main(int argc, char *argv[])
{
    // TZ must be set before anything reads the zone, and tzset makes the C library pick it up at
    // once.
    qputenv("TZ", TEST_TIME_ZONE);
    tzset();
    QCoreApplication app(argc, argv);
    tst_AnalysisData test;
    // Sets the source folder that Qt Test uses to resolve test data paths.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_analysisdata.moc"
