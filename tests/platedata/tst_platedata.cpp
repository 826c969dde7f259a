/*
 * A Qt Test suite for the plate-data model. It covers well-location parsing and quadrant
 * arithmetic, naming strategies, and the test-data managers with their signals, undo stack and
 * internal snapshots. It also covers the group catalogue, wells with per-analyte values and their
 * stream form, and plates with quadrants, hidden wells and replicate groups. The helpers in the
 * anonymous namespace do four jobs: convert text to locations and back, record manager signals
 * along with the item count, count undo-command calls, and build the expected QDataStream bytes by
 * hand. initTestCase must run first, because the icon comparisons need the resources it loads and
 * the lookups by type name need the meta types it registers.
 */
#include "BulkUpdatePlateRequest.h"
#include "CGroupData.h"
#include "CGroups.h"
#include "CNumberedNamingStrategy.h"
#include "CPlateData.h"
#include "CReplicateData.h"
#include "CTestData.h"
#include "CTestDataManager.h"
#include "CTestDataManagerInternals.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "DataClassMetaTypes.h"
#include "DefaultNamingStrategy.h"
#include "DocumentUndoStack.h"
#include "OutlierWell.h"
#include "QuorinResources.h"

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QDataStream>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using Locations = QList<CWellLocation>;

namespace {

// Builds a location through the string constructor so that tests can pass plain literals; invalid
// text gives an invalid location rather than an error.
CWellLocation loc(const char *text)
{
    return CWellLocation(QString::fromLatin1(text));
}

// Converts each text in the order given without checking it; the result keeps duplicates and
// invalid entries exactly as listed.
Locations locs(const QStringList &texts)
{
    Locations result;
    for (const QString &text : texts)
        result.append(CWellLocation(text));
    return result;
}

// Compares lists by their printed form. Printing does not always give back the parsed text (for
// example "A" prints as "A0" and "b7" as "-7"), so only valid A-to-P locations round-trip exactly.
QStringList texts(const Locations &locations)
{
    QStringList result;
    for (const CWellLocation &location : locations)
        result.append(location.toString());
    return result;
}

// A manager whose items are named like plates, as the plates manager names them.
class PlateNamedManager : public CTestDataManager
{
public:
    // With add() and no name, the numbered strategy starts from "Plate 1". The first add keeps it,
    // then the trailing 1 counts up: "Plate 1", "Plate 2", "Plate 3".
    QString defaultName() const override { return QStringLiteral("Plate 1"); }
};

// Records every manager signal in one list, with the item count at emission.
class SignalLog
{
public:
    // Every connection uses the manager as its context object, so the connections last as long as
    // the manager; the log must stay alive for as long as the manager can still emit.
    explicit SignalLog(CTestDataManager *manager)
    {
        // The size is read when each signal fires, so "@n" shows whether the item is already
        // counted. "dataAdded(0) @1" means the item was in the list before dataAdded was sent.
        auto record = [this, manager](const QString &what) {
            entries.append(QStringLiteral("%1 @%2").arg(what).arg(manager->size()));
        };
        QObject::connect(manager, &CTestDataManager::dataAdded, manager,
                         [record](int i) { record(QStringLiteral("dataAdded(%1)").arg(i)); });
        QObject::connect(manager, &CTestDataManager::aboutToRemoveData, manager,
                         [record](int i) { record(QStringLiteral("aboutToRemoveData(%1)").arg(i)); });
        QObject::connect(manager, &CTestDataManager::dataRemoved, manager,
                         [record]() { record(QStringLiteral("dataRemoved()")); });
        QObject::connect(manager, &CTestDataManager::nameChanged, manager,
                         [record](int i) { record(QStringLiteral("nameChanged(%1)").arg(i)); });
        QObject::connect(manager, &CTestDataManager::descriptionChanged, manager,
                         [record](int i) { record(QStringLiteral("descriptionChanged(%1)").arg(i)); });
        QObject::connect(manager, &CTestDataManager::dataChanged, manager,
                         [record](int i) { record(QStringLiteral("dataChanged(%1)").arg(i)); });
    }
    // One entry per signal, in emission order, formatted as "signal(argument) @count"; tests clear
    // it between phases so that each check sees only its own calls.
    QStringList entries;
};

// The counters and the flag live in the caller, so they can still be read after whoever owns the
// command has deleted it; the flag shows whether that deletion has happened yet.
class CountingCommand : public QUndoCommand
{
public:
    CountingCommand(int *redos, int *undos, bool *destroyed)
        : m_redos(redos), m_undos(undos), m_destroyed(destroyed) {}
    // The destructor writes through the pointer, so the caller's flag must outlive the command.
    ~CountingCommand() override { *m_destroyed = true; }
    void redo() override { ++*m_redos; }
    void undo() override { ++*m_undos; }

private:
    int *m_redos;
    int *m_undos;
    bool *m_destroyed;
};

// Hand-written QDataStream encodings, independent of the stream operators.
class ByteWriter
{
public:
    // Each value is first written most-significant byte first, and put then reverses it when
    // little-endian output is wanted. Strings, integers and reals therefore all follow the chosen
    // stream order.
    explicit ByteWriter(bool bigEndian) : m_bigEndian(bigEndian) {}

    void u32(quint32 value)
    {
        // Most significant byte first: the value 6 becomes 00 00 00 06 before put reorders it.
        unsigned char b[4] = {uchar(value >> 24), uchar(value >> 16), uchar(value >> 8), uchar(value)};
        put(b, 4);
    }
    // The signed value is reinterpreted as its two's-complement bits, so -1 becomes FF FF FF FF.
    void i32(qint32 value) { u32(quint32(value)); }
    void f64(double value)
    {
        // The IEEE-754 bit pattern is copied with memcpy rather than a pointer cast, then emitted
        // high byte first. For example, 2.5 has bits 0x4004000000000000 and so yields 40 04 00 00
        // 00 00 00 00.
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = uchar(bits >> (56 - 8 * i));
        put(b, 8);
    }
    void f32(float value)
    {
        // This matches a stream in single-precision mode, which writes each double as a 4-byte
        // float; the bits go through u32 so they share its byte ordering.
        quint32 bits;
        std::memcpy(&bits, &value, 4);
        u32(bits);
    }
    // Length in bytes, then UTF-16 code units; a null text is 0xFFFFFFFF.
    void string(const QString &text)
    {
        // A null text and an empty text are written differently: null gives FF FF FF FF, while
        // empty gives a length of 00 00 00 00 with no code units.
        if (text.isNull()) {
            u32(0xFFFFFFFFu);
            return;
        }
        // The length counts bytes, two per UTF-16 code unit. For example, "Ctl" gives 00 00 00 06
        // followed by 00 43 00 74 00 6C in big-endian order.
        u32(quint32(text.size() * 2));
        for (QChar c : text) {
            unsigned char b[2] = {uchar(c.unicode() >> 8), uchar(c.unicode())};
            put(b, 2);
        }
    }
    // Everything written so far; tests compare its hex form with the bytes that the real stream
    // operators produce.
    QByteArray bytes;

private:
    // Big-endian in, stored in the wanted order.
    void put(const unsigned char *bigEndianBytes, int n)
    {
        // For little-endian output, each value's bytes are taken back to front: the value 1
        // arrives as 00 00 00 01 and is stored as 01 00 00 00.
        for (int i = 0; i < n; ++i)
            bytes.append(char(bigEndianBytes[m_bigEndian ? i : n - 1 - i]));
    }
    bool m_bigEndian;
};

// Takes the centre pixel of a 16x16 rendering so that an icon can be matched to the resource it
// came from without comparing whole images.
QRgb iconCentre(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

QRgb resourceCentre(const QString &path)
{
    // Reads the same pixel straight from the resource image. A single pixel tells the icons apart
    // only because groupIconFollowsType checks that the standard-curve and unknown centres differ.
    return QImage(path).pixel(8, 8);
}

// The CReplicateData constructor takes the highest concentration third; this helper takes it after
// the blank flag, so call sites read sequence, order, dilution, blank, highest, analytes. The
// analyte ids are set after construction.
CReplicateData pattern(int count, CReplicateData::Sequence sequence, CReplicateData::Order order,
                       double dilution, bool insertBlank, double highest, const QList<int> &analytes)
{
    CReplicateData data(count, sequence, highest, order, dilution, insertBlank);
    data.setAnalyteIds(analytes);
    return data;
}

} // namespace

// QtTest runs the private slots in declaration order. Each name_data slot supplies rows to the
// slot of the same name, and initTestCase runs before all of them.
class tst_PlateData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Well locations
    void parseWellId_data();
    void parseWellId();
    void coordinates_data();
    void coordinates();
    void quadrantText_data();
    void quadrantText();
    void rowLetters();
    void orderingAndHash();

    // Meta types
    void locationVariant();
    void groupAndWellMetaTypes();

    // Naming and managers
    void numberedNaming_data();
    void numberedNaming();
    void defaultNaming_data();
    void defaultNaming();
    void managerNamesFollowTheNamesInUse();
    void itemDefaults();
    void addNumbersDefaultNames();
    void idsCountUpAndAreNotReused();
    void addInsertAndInsertData();
    void rename_data();
    void rename();
    void clearRemovesFromTheLastItemDown();
    void removeOutsideDoesNothing();
    void changeDescriptionAndCreationFields();
    void setNameGenerator();
    void doCommand();
    void builtOnPoolThread();
    void internalsSnapshotAndReplace();
    void internalsRestoreItem();
    void internalsRefuseBrokenState();

    // Group catalogue and groups
    void defaultNameForType_data();
    void defaultNameForType();
    void groupCatalogue();
    void groupTypeTable_data();
    void groupTypeTable();
    void groupIconFollowsType();
    void groupEqualityAndOrder();
    void groupStream();
    void replicatePattern();

    // Wells
    void newWell();
    void analyteSelection();
    void dilutionFloor_data();
    void dilutionFloor();
    void wellEquality_data();
    void wellEquality();
    void outlierAnalyteCount();
    void wellValuesFollowPlainMaps_data();
    void wellValuesFollowPlainMaps();
    void outlierWell();
    void wellStreamBytes_data();
    void wellStreamBytes();
    void wellStreamRoundTrip();
    void wellStreamTruncated_data();
    void wellStreamTruncated();

    // Plates
    void newPlate_data();
    void newPlate();
    void shrinkKeepsHiddenWells();
    void growBuiltNinetySix();
    void wellEditsCreateWells();
    void groupsOfPlate();
    void groupEntirelyInQuad_data();
    void groupEntirelyInQuad();
    void resetAndClear();
    void copyUserData();
    void plateEquality();
    void bulkUpdateRequest();

    // Replicate groups
    void createReplicateGroup_data();
    void createReplicateGroup();
    void createReplicateGroupEdges();
    void regroupFromMaximum();
    void renumberReplicates();
    void replicatesForWell();
    void sortByExpectedConcentration_data();
    void sortByExpectedConcentration();
    void sortByReplicateNumber();
    void sequenceComparators();
};

// The resources provide the ":/resources/..." images that the icon checks read. The registration
// lets QMetaType::fromName find CGroupData and CWellData, and lets variants convert and compare
// locations.
void tst_PlateData::initTestCase()
{
    initQuorinResources();
    registerDataClassMetaTypes();
}

// Rows are letters counted from 'A' as 0, and columns are the number minus one. The row of the
// well, its validity and the pattern check are three separate results, as the cases where they
// disagree show.
void tst_PlateData::parseWellId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("matchesPattern");
    QTest::addColumn<QString>("printed");

    QTest::newRow("B7") << "B7" << 1 << 6 << true << true << "B7";
    QTest::newRow("P24") << "P24" << 15 << 23 << true << true << "P24";
    QTest::newRow("A0 matches but has no column") << "A0" << 0 << -1 << false << true << "A0";
    QTest::newRow("A alone") << "A" << 0 << -1 << false << false << "A0";
    // Lower case is not folded: 'b' minus 'A' is 33, so "b7" parses to row 33. That row counts as
    // valid, but it has no letter and prints as '-'.
    QTest::newRow("lower case b7") << "b7" << 33 << 6 << true << false << "-7";
    QTest::newRow("Q5 beyond P") << "Q5" << 16 << 4 << true << false << "Q5";
    // With no letter and no number, both coordinates become -1. The row prints '-' and the column
    // prints -1 + 1 = 0, which gives "-0".
    QTest::newRow("empty") << "" << -1 << -1 << false << false << "-0";
    QTest::newRow("three digits") << "A100" << 0 << 99 << true << false << "A100";
    // Both oversized numbers are expected to leave the column at -1 rather than a wrapped value,
    // and to print as "A0".
    QTest::newRow("number too large") << "A99999999999" << 0 << -1 << false << false << "A0";
    QTest::newRow("smallest int has no column below") << "A-2147483648" << 0 << -1 << false << false << "A0";
    QTest::newRow("not a number") << "Cx" << 2 << -1 << false << false << "C0";
}

// Each row goes through two routes, construction from text and re-parsing with fromWellId, and
// both must agree.
void tst_PlateData::parseWellId()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, valid);
    QFETCH(bool, matchesPattern);
    QFETCH(QString, printed);

    const CWellLocation location(text);
    QCOMPARE(location.row(), row);
    QCOMPARE(location.col(), column);
    QCOMPARE(location.isValid(), valid);
    QCOMPARE(CWellLocation::isValidLocation(text), matchesPattern);
    QCOMPARE(location.toString(), printed);

    // The location starts at (5, 5) so the comparison shows that fromWellId overwrites both
    // coordinates, even when parsing fails and leaves -1.
    CWellLocation reused(5, 5);
    reused.fromWellId(text);
    QCOMPARE(reused, location);
}

// The rows fix the quadrant mapping on a 384-well plate. Quadrant 1 maps (r, c) to (2r, 2c),
// quadrant 2 to (2r, 2c+1), quadrant 3 to (2r+1, 2c) and quadrant 4 to (2r+1, 2c+1); type 0 is the
// whole plate, unchanged.
void tst_PlateData::coordinates_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("plateRow");
    QTest::addColumn<int>("plateColumn");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole plate P24") << 15 << 23 << 0 << 15 << 23 << "P24";
    // A worked case: quadrant 1 position (1, 1) doubles to plate (2, 2), which prints as "C3".
    QTest::newRow("quadrant 1 (1, 1)") << 1 << 1 << 1 << 2 << 2 << "C3";
    QTest::newRow("quadrant 2 (0, 0)") << 0 << 0 << 2 << 0 << 1 << "A2";
    QTest::newRow("quadrant 3 (3, 5)") << 3 << 5 << 3 << 7 << 10 << "H11";
    QTest::newRow("quadrant 4 (7, 11)") << 7 << 11 << 4 << 15 << 23 << "P24";
}

// The checks go in both directions. The constructor and the static helpers map quadrant
// coordinates onto the plate, and then row(type), col(type) and getQuadRow/getQuadColumn must give
// back the coordinates the test started from.
void tst_PlateData::coordinates()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, type);
    QFETCH(int, plateRow);
    QFETCH(int, plateColumn);
    QFETCH(QString, text);

    const auto locationType = CWellLocation::LocationType(type);
    const CWellLocation location(row, column, locationType);
    QCOMPARE(location.row(), plateRow);
    QCOMPARE(location.col(), plateColumn);
    QCOMPARE(location.toString(), text);
    QCOMPARE(CWellLocation::getAbsoluteRow(row, locationType), plateRow);
    QCOMPARE(CWellLocation::getAbsoluteColumn(column, locationType), plateColumn);
    // Back into the addressing it was given in.
    QCOMPARE(location.row(locationType), row);
    QCOMPARE(location.col(locationType), column);
    QCOMPARE(CWellLocation::getQuadRow(plateRow, locationType), row);
    QCOMPARE(CWellLocation::getQuadColumn(plateColumn, locationType), column);
}

// Printing in a quadrant halves the plate coordinates whatever quadrant the well is actually in.
// So B2, which belongs to quadrant 4, prints "A1" as quadrant 1 too.
void tst_PlateData::quadrantText_data()
{
    QTest::addColumn<QString>("well");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("A1 in quadrant 1") << "A1" << 1 << "A1";
    QTest::newRow("B2 in quadrant 4") << "B2" << 4 << "A1";
    QTest::newRow("B2 halved as quadrant 1") << "B2" << 1 << "A1";
    QTest::newRow("P24 in quadrant 4") << "P24" << 4 << "H12";
    QTest::newRow("O23 in quadrant 1") << "O23" << 1 << "H12";
    // The empty text parses to (-1, -1); integer halving gives -1 / 2 == 0 in C++, so it prints
    // "A1".
    QTest::newRow("invalid halves toward zero") << "" << 1 << "A1";
}

void tst_PlateData::quadrantText()
{
    QFETCH(QString, well);
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(CWellLocation(well).toString(CWellLocation::LocationType(type)), text);
}

// Row letters run from 'A' to 'Z' for rows 0 to 25; any row outside that range, above or below,
// gives '-'.
void tst_PlateData::rowLetters()
{
    const CWellLocation z(25, 0);
    QCOMPARE(z.rowAlpha(), QChar(u'Z'));
    QCOMPARE(z.getAlphabetValue(26), QChar(u'-'));
    QCOMPARE(z.getAlphabetValue(-1), QChar(u'-'));
    QCOMPARE(CWellLocation(26, 0).toString(), QStringLiteral("-1"));
    // Row -1 in quadrant 3 is expected to give 0, which is what halving toward zero produces.
    QCOMPARE(CWellLocation(-1, 0).row(CWellLocation::Quad3), 0);

    // A default location is row 0, column 0, and so prints "A1".
    const CWellLocation byDefault;
    QCOMPARE(byDefault.toString(), QStringLiteral("A1"));
}

// Locations order row-major, rows first and then columns, so B1 comes after A2. Equality, hashing
// and ordering must all agree for QSet and QMap to work.
void tst_PlateData::orderingAndHash()
{
    Locations list = locs({"B1", "A2", "A1"});
    std::sort(list.begin(), list.end());
    QCOMPARE(texts(list), QStringList({"A1", "A2", "B1"}));

    QVERIFY(!(loc("A1") > loc("A1")));
    QVERIFY(!(loc("A1") < loc("A1")));
    // Rows decide first: B1 (row 1) is greater than A2 (row 0, column 1).
    QVERIFY(loc("B1") > loc("A2"));
    QVERIFY(!(loc("A2") > loc("B1")));
    QVERIFY(loc("A2") > loc("A1"));
    QVERIFY(loc("A1") != loc("A2"));

    // Equal locations reached by different routes hash alike.
    const CWellLocation fromText = loc("C3");
    const CWellLocation fromQuadrant(1, 1, CWellLocation::Quad1);
    QCOMPARE(fromText, fromQuadrant);
    QCOMPARE(qHash(fromText), qHash(fromQuadrant));
    QSet<CWellLocation> set{fromText, fromQuadrant, loc("A1")};
    QCOMPARE(set.size(), 2);

    // Maps keyed by location iterate row by row.
    QMap<CWellLocation, int> map;
    // Columns compare as numbers, not as text, so A12 comes after A2 in the map.
    for (const char *text : {"B1", "A12", "A2", "A1", "B12"})
        map.insert(loc(text), 0);
    QCOMPARE(texts(map.keys()), QStringList({"A1", "A2", "A12", "B1", "B12"}));
}

// A location inside a variant must convert to its well text and compare through the registered
// comparison. Registering twice must be harmless.
void tst_PlateData::locationVariant()
{
    const QVariant b7 = QVariant::fromValue(loc("B7"));
    QVERIFY(b7.canConvert<QString>());
    QCOMPARE(b7.toString(), QStringLiteral("B7"));

    const QVariant a1 = QVariant::fromValue(loc("A1"));
    const QVariant a1Again = QVariant::fromValue(CWellLocation(0, 0));
    QVERIFY(a1 == a1Again);
    QVERIFY(a1 != b7);
    // The variant comparison follows the location ordering: A1 is row 0 and B7 is row 1, so A1 is
    // Less.
    QCOMPARE(QVariant::compare(a1, b7), QPartialOrdering::Less);
    QCOMPARE(QVariant::compare(b7, a1), QPartialOrdering::Greater);

    QVERIFY(QMetaType::fromType<CWellLocation::LocationType>().isRegistered());

    // Registering again changes nothing and warns about nothing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Any warning from this point on fails the test, because the pattern matches every message; a
    // second registration must therefore stay silent.
    registerDataClassMetaTypes();
    QCOMPARE(QVariant::fromValue(loc("P24")).toString(), QStringLiteral("P24"));
}

// Both data classes must be reachable by their type name alone. A group made from its meta type is
// a Blank group with no icon, and wells must save and load through the meta type's stream
// operators.
void tst_PlateData::groupAndWellMetaTypes()
{
    const QMetaType groupType = QMetaType::fromName("CGroupData");
    QVERIFY(groupType.isValid());
    QVERIFY(QMetaType::fromType<CGroupData::GroupType>().isRegistered());
    // A variant constructed from the meta type holds a default-constructed group, which the checks
    // below expect to be Blank with a null icon.
    const QVariant made(groupType);
    QCOMPARE(made.value<CGroupData>().type(), CGroupData::Blank);
    QVERIFY(made.value<CGroupData>().icon().isNull());

    CGroupData control(CGroupData::Control);
    control.setName(QStringLiteral("C"));
    CGroupData same(CGroupData::Control);
    same.setName(QStringLiteral("C"));
    CGroupData other(CGroupData::Control);
    other.setName(QStringLiteral("D"));
    QVERIFY(QVariant::fromValue(control) == QVariant::fromValue(same));
    // The variant comparison uses the group's own ordering, which goes by name, so "C" is Less
    // than "D".
    QCOMPARE(QVariant::compare(QVariant::fromValue(control), QVariant::fromValue(other)), QPartialOrdering::Less);

    // The well clipboard streams wells held in variants, found by name.
    const QMetaType wellType = QMetaType::fromName("CWellData");
    QVERIFY(wellType.isValid());
    QVERIFY(wellType.hasRegisteredDataStreamOperators());
    QVERIFY(groupType.hasRegisteredDataStreamOperators());

    CWellData well;
    well.setSampleID(QStringLiteral("S1"));
    well.setReplicateGroup(3);
    well.setExpectedConcentration(12.5, 2);
    well.setGroup(control);
    QByteArray bytes;
    {
        // The inner scope ends the writing stream before the bytes are read back.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QVERIFY(wellType.save(out, &well));
    }
    CWellData back;
    QDataStream in(bytes);
    QVERIFY(wellType.load(in, &back));
    QCOMPARE(back, well);
}

// The rules these rows fix are as follows. A free name is kept. A taken name without a number gets
// " 1". A trailing " 1" counts past every number in use. Matching is case-sensitive.
void tst_PlateData::numberedNaming_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QStringList>("inUse");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << "Plate" << QStringList{"Other"} << "Plate";
    QTest::newRow("used without number") << "Plate" << QStringList{"Plate"} << "Plate 1";
    QTest::newRow("counts past used numbers") << "Plate 1" << QStringList{"Plate 1", "Plate 2"} << "Plate 3";
    // Only a trailing 1 is treated as a counter here; "Plate 5" is taken whole as the base and
    // gets " 1" appended.
    QTest::newRow("trailing number other than 1") << "Plate 5" << QStringList{"Plate 5"} << "Plate 5 1";
    QTest::newRow("case-sensitive") << "plate" << QStringList{"Plate"} << "plate";
    // The split is at a single space, so "A  1" has the base "A " and counts up to "A  2".
    QTest::newRow("splits at single spaces") << "A  1" << QStringList{"A  1"} << "A  2";
    // An empty name that is already taken still gets the suffix, which gives " 1" with a leading
    // space.
    QTest::newRow("empty wanted name") << "" << QStringList{""} << " 1";
}

void tst_PlateData::numberedNaming()
{
    QFETCH(QString, wanted);
    QFETCH(QStringList, inUse);
    QFETCH(QString, expected);
    QCOMPARE(CNumberedNamingStrategy().getUniqueName(wanted, inUse), expected);
}

// This strategy appends a counter in parentheses and moves past counters already in use: "Plate
// (1)" taken gives "Plate (2)".
void tst_PlateData::defaultNaming_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QStringList>("inUse");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << "Plate" << QStringList{} << "Plate";
    QTest::newRow("used") << "Plate" << QStringList{"Plate"} << "Plate (1)";
    QTest::newRow("first counter used") << "Plate" << QStringList{"Plate", "Plate (1)"} << "Plate (2)";
}

void tst_PlateData::defaultNaming()
{
    QFETCH(QString, wanted);
    QFETCH(QStringList, inUse);
    QFETCH(QString, expected);
    QCOMPARE(DefaultNamingStrategy().getUniqueName(wanted, inUse), expected);
}

// A manager finds free names through its own count of the names in use;
// over adds, inserts, renames, removals and an undo snapshot put back, each
// name must be the one the strategy picks from the list of names in use.
void tst_PlateData::managerNamesFollowTheNamesInUse()
{
    // A plain manager has the default name "New Data", which the numbered strategy extends as "New
    // Data 1" and so on.
    CTestDataManager manager;
    const CNumberedNamingStrategy strategy;
    const QStringList wanted{"Plate 1", "Plate", "Plate 2", "Std", "Std 1", "Plate 1 1", ""};
    // The fixed seed makes all 3000 steps repeatable, so a failure at one step reproduces on the
    // next run.
    QRandomGenerator random(43);
    CTestDataManagerInternals::State saved;
    bool haveSaved = false;
    for (int step = 0; step < 3000; ++step) {
        const QString name = wanted.at(int(random.bounded(wanted.size())));
        // An empty wanted name stands for "no name": the expected result is computed from the
        // default name and from the names in use before the action runs.
        const QString given = name.isEmpty() ? manager.defaultName() : name;
        const QStringList inUse = manager.currentNames();
        const QString expected = strategy.getUniqueName(given, inUse);
        const int action = int(random.bounded(100));
        if (action < 45) {
            const int id = manager.add(given);
            QCOMPARE(manager.find(id)->name(), expected);
        } else if (action < 55) {
            // Insert gets the raw, possibly empty name, so it must substitute the default itself.
            // The index may equal size(), which covers inserting at the end.
            const int id = manager.insert(int(random.bounded(manager.size() + 1)), name);
            QCOMPARE(manager.find(id)->name(), expected);
        } else if (action < 60) {
            // Asking for a name must not reserve it; the following steps still compute their
            // expected names from the same list.
            QCOMPARE(manager.nextAvailableName(given), expected);
        } else if (action < 80 && manager.size() > 0) {
            manager.removeAt(int(random.bounded(manager.size())));
        } else if (action < 92 && manager.size() > 0) {
            // Forced renames may give two items one name.
            const int id = manager.idAt(int(random.bounded(manager.size())));
            const bool force = random.bounded(2) == 0;
            // An unforced rename succeeds only if no item holds the name, including the item
            // itself. A forced rename always succeeds, which can leave duplicates that later steps
            // must count.
            QCOMPARE(manager.rename(id, given, force), force || !inUse.contains(given));
        } else if (!haveSaved) {
            // The snapshot holds clones that the test owns until they are handed back, and
            // replacing the state must bring the manager's name counts back in line with the
            // restored names.
            saved = CTestDataManagerInternals::snapshot(manager);
            haveSaved = true;
        } else {
            // After a successful replace the manager holds the saved items, so the flag is cleared
            // to keep them from being deleted below.
            QVERIFY(CTestDataManagerInternals::replaceState(manager, saved));
            haveSaved = false;
        }
    }
    // A snapshot that was never put back still owns its clones, so they are freed here.
    if (haveSaved)
        qDeleteAll(saved.items);
}

// These are the defaults of a new item: empty name and description, the literal "USERNAME" as
// creator, and a creation time stamped at construction. clone copies all four fields.
void tst_PlateData::itemDefaults()
{
    const QDateTime before = QDateTime::currentDateTime();
    CTestData item;
    QVERIFY(item.name().isEmpty());
    QVERIFY(item.description().isEmpty());
    QCOMPARE(item.createdBy(), QStringLiteral("USERNAME"));
    // A fixed offset (Qt calls a zero offset UTC), never local time.
    QVERIFY(item.createdOn().timeSpec() != Qt::LocalTime);
    // The creation time carries the local offset that applied at that moment, stored as a fixed
    // offset.
    QCOMPARE(item.createdOn().offsetFromUtc(), before.offsetFromUtc());
    // One second of slack before the start time allows for a stored time that is less precise than
    // the one it is compared with.
    QVERIFY(item.createdOn() >= before.addSecs(-1));

    item.setName(QStringLiteral("n"));
    item.setDescription(QStringLiteral("d"));
    item.setCreatedBy(QStringLiteral("someone"));
    // The clone is a separate object that the unique_ptr frees; its creation time must equal the
    // original's exactly, not be stamped again.
    std::unique_ptr<CTestData> copy(item.clone());
    QCOMPARE(copy->name(), QStringLiteral("n"));
    QCOMPARE(copy->description(), QStringLiteral("d"));
    QCOMPARE(copy->createdBy(), QStringLiteral("someone"));
    QCOMPARE(copy->createdOn(), item.createdOn());

    CTestDataManager manager;
    // A plain manager has no undo stack and no audit trail until they are set, which doCommand
    // relies on.
    QCOMPARE(manager.defaultName(), QStringLiteral("New Data"));
    QVERIFY(!manager.undoStack());
    QVERIFY(!manager.auditTrail());
}

void tst_PlateData::addNumbersDefaultNames()
{
    PlateNamedManager manager;
    manager.add();
    manager.add();
    manager.add();
    QCOMPARE(manager.currentNames(), QStringList({"Plate 1", "Plate 2", "Plate 3"}));
    // "Plate 1" to "Plate 3" are all taken, so counting from the trailing 1 reaches "Plate 4".
    QCOMPARE(manager.nextAvailableName(QStringLiteral("Plate 1")), QStringLiteral("Plate 4"));
}

// Ids come from a counter that starts at 1 and only goes up. Removing an item never lowers it, so
// a removed id is never handed out again.
void tst_PlateData::idsCountUpAndAreNotReused()
{
    PlateNamedManager manager;
    QCOMPARE(manager.add(), 1);
    QCOMPARE(manager.add(), 2);
    manager.remove(2);
    // Id 2 was removed, but the counter has already passed it, so the next item gets 3.
    QCOMPARE(manager.add(), 3);
    QCOMPARE(manager.ids(), QList<int>({1, 3}));

    QVERIFY(!manager.find(2));
    QCOMPARE(manager.find(3), manager.at(1));
    QCOMPARE(manager.indexOf(3), 1);
    QCOMPARE(manager.indexOf(2), -1);
    // Look-up by name is exact and case-sensitive; an index or id that is not found gives -1, and
    // an index outside the list gives a null item.
    QCOMPARE(manager.indexOf(QStringLiteral("Plate 2")), 1);
    QCOMPARE(manager.indexOf(QStringLiteral("plate 2")), -1);
    QCOMPARE(manager.idAt(0), 1);
    QCOMPARE(manager.idAt(2), -1);
    QVERIFY(!manager.at(2));
    QVERIFY(!manager.at(-1));
}

// add and insert check names and emit dataAdded after the item is in the list. insertData bypasses
// both: it takes the next id, checks no names and stays silent.
void tst_PlateData::addInsertAndInsertData()
{
    CTestDataManager manager;
    SignalLog log(&manager);

    // The second "X" is taken, so it becomes "X 1", while its id is still the next one from the
    // counter.
    QCOMPARE(manager.add(QStringLiteral("X")), 1);
    QCOMPARE(manager.add(QStringLiteral("X")), 2);
    QCOMPARE(manager.currentNames(), QStringList({"X", "X 1"}));
    // Emitted once the item and its id are in the lists.
    QCOMPARE(log.entries, QStringList({"dataAdded(0) @1", "dataAdded(1) @2"}));

    log.entries.clear();
    // A null name falls back to the default name, and the new item keeps the default creator.
    QCOMPARE(manager.insert(0, QString()), 3);
    QCOMPARE(manager.at(0)->name(), QStringLiteral("New Data"));
    QCOMPARE(manager.at(0)->createdBy(), QStringLiteral("USERNAME"));
    // Index 4 is past the end of a list of 3, so the insert fails with -1 and no signal.
    QCOMPARE(manager.insert(4, QStringLiteral("Y")), -1);
    QCOMPARE(log.entries, QStringList({"dataAdded(0) @3"}));

    // insertData: next id, no name check, no signal.
    log.entries.clear();
    // The manager holds this item from here on; the test never deletes it.
    auto *item = new CTestData;
    item->setName(QStringLiteral("X"));
    QCOMPARE(manager.insertData(1, item), 4);
    QCOMPARE(manager.at(1), item);
    QCOMPARE(manager.ids(), QList<int>({3, 4, 1, 2}));
    QCOMPARE(manager.currentNames(), QStringList({"New Data", "X", "X", "X 1"}));
    QVERIFY(log.entries.isEmpty());

    CTestData outside;
    // An index outside the list and a null item are both refused with -1, and neither uses up an
    // id: the next add still gets 5.
    QCOMPARE(manager.insertData(9, &outside), -1);
    QCOMPARE(manager.insertData(0, nullptr), -1);
    QCOMPARE(manager.size(), 4);
    QCOMPARE(manager.add(), 5);
}

// Unforced renames need a non-empty, unused name of at most 100 characters. Forcing skips all
// three checks, and a name that differs only in case counts as free.
void tst_PlateData::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("renamed");

    const QString hundred(100, QLatin1Char('n'));
    const QString hundredOne(101, QLatin1Char('n'));
    QTest::newRow("0 characters") << QString() << false << false;
    QTest::newRow("0 characters, forced") << QString() << true << true;
    QTest::newRow("100 characters") << hundred << false << true;
    QTest::newRow("100 characters, forced") << hundred << true << true;
    QTest::newRow("101 characters") << hundredOne << false << false;
    QTest::newRow("101 characters, forced") << hundredOne << true << true;
    QTest::newRow("another item's name") << "Second" << false << false;
    QTest::newRow("another item's name, forced") << "Second" << true << true;
    QTest::newRow("its own name") << "First" << false << false;
    QTest::newRow("its own name, forced") << "First" << true << true;
    QTest::newRow("other case") << "second" << false << true;
}

void tst_PlateData::rename()
{
    QFETCH(QString, name);
    QFETCH(bool, force);
    QFETCH(bool, renamed);

    CTestDataManager manager;
    const int first = manager.add(QStringLiteral("First"));
    manager.add(QStringLiteral("Second"));
    // The log starts after both adds, so it holds only what the rename emits.
    SignalLog log(&manager);

    QCOMPARE(manager.rename(first, name, force), renamed);
    QCOMPARE(manager.find(first)->name(), renamed ? name : QStringLiteral("First"));
    // nameChanged carries the id, not the index: the first item has id 1 at index 0 and logs
    // "nameChanged(1) @2".
    QCOMPARE(log.entries, renamed ? QStringList{QStringLiteral("nameChanged(%1) @2").arg(first)} : QStringList{});

    // An unknown id fails even when forced, since there is no item to rename.
    QVERIFY(!manager.rename(99, QStringLiteral("Free"), force));
}

// clear removes from the highest index down. Each item gets aboutToRemoveData while it is still
// counted and dataRemoved after it has gone. The id counter survives, so the next add gets 4.
void tst_PlateData::clearRemovesFromTheLastItemDown()
{
    CTestDataManager manager;
    manager.add();
    manager.add();
    manager.add();
    SignalLog log(&manager);
    manager.clear();
    QCOMPARE(log.entries, QStringList({"aboutToRemoveData(2) @3", "dataRemoved() @2",
                                       "aboutToRemoveData(1) @2", "dataRemoved() @1",
                                       "aboutToRemoveData(0) @1", "dataRemoved() @0"}));
    QVERIFY(manager.ids().isEmpty());
    // Three ids were used before clear, so the counter continues at 4 rather than restarting at 1.
    QCOMPARE(manager.add(), 4);
}

// An index equal to size(), a negative index and an unknown id are all ignored without any signal.
void tst_PlateData::removeOutsideDoesNothing()
{
    CTestDataManager manager;
    manager.add();
    manager.add();
    SignalLog log(&manager);
    manager.removeAt(manager.size());
    manager.removeAt(-1);
    manager.remove(7);
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(manager.size(), 2);

    // remove takes an id: id 1 sits at index 0, so the log shows index 0 going from 2 items to 1.
    manager.remove(1);
    QCOMPARE(log.entries, QStringList({"aboutToRemoveData(0) @2", "dataRemoved() @1"}));
    QCOMPARE(manager.ids(), QList<int>({2}));
}

// descriptionChanged fires only when the text actually changes, and it carries the id. The creator
// and creation-time setters change their fields without emitting anything.
void tst_PlateData::changeDescriptionAndCreationFields()
{
    CTestDataManager manager;
    const int id = manager.add();
    SignalLog log(&manager);

    manager.changeDescription(id, QStringLiteral("about"));
    // Setting the same text again changes nothing, so no second signal is logged; the unknown id
    // 42 below is also ignored.
    manager.changeDescription(id, QStringLiteral("about"));
    manager.changeDescription(42, QStringLiteral("other"));
    QCOMPARE(log.entries, QStringList{QStringLiteral("descriptionChanged(%1) @1").arg(id)});
    QCOMPARE(manager.find(id)->description(), QStringLiteral("about"));

    log.entries.clear();
    // The creation time uses a fixed offset of 3600 seconds so that the check shows the value is
    // stored as given, not converted to local time.
    const QDateTime when(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, 3600);
    manager.setCreatedBy(id, QStringLiteral("lab"));
    manager.setCreatedOn(id, when);
    QCOMPARE(manager.find(id)->createdBy(), QStringLiteral("lab"));
    QCOMPARE(manager.find(id)->createdOn(), when);
    QVERIFY(log.entries.isEmpty());
}

void tst_PlateData::setNameGenerator()
{
    CTestDataManager manager;
    // The manager is given a heap-allocated strategy that the test never deletes, and from then on
    // uses it for add and nextAvailableName.
    manager.setNameGenerator(new DefaultNamingStrategy);
    manager.add(QStringLiteral("X"));
    manager.add(QStringLiteral("X"));
    QCOMPARE(manager.currentNames(), QStringList({"X", "X (1)"}));
    QCOMPARE(manager.nextAvailableName(QStringLiteral("X")), QStringLiteral("X (2)"));
}

// Without an undo stack, doCommand runs the command once and deletes it at once. With a stack, the
// stack runs it, keeps it for undo and deletes it when cleared.
void tst_PlateData::doCommand()
{
    int redos = 0;
    int undos = 0;
    bool destroyed = false;

    CTestDataManager withoutStack;
    QUndoStack otherStack;
    // No stack is set, so the command is run once and already destroyed by the time doCommand
    // returns.
    withoutStack.doCommand(new CountingCommand(&redos, &undos, &destroyed));
    QCOMPARE(redos, 1);
    QVERIFY(destroyed);
    QCOMPARE(otherStack.count(), 0);
    // This stack was never linked to the manager; its empty count and its ineffective undo show
    // the command was not left on it.
    otherStack.undo();
    QCOMPARE(undos, 0);

    redos = 0;
    destroyed = false;
    CTestDataManager withStack;
    DocumentUndoStack stack;
    withStack.setUndoStack(&stack);
    QCOMPARE(withStack.undoStack(), &stack);
    // A push runs redo once; the command now belongs to the stack, so it still exists.
    withStack.doCommand(new CountingCommand(&redos, &undos, &destroyed));
    QCOMPARE(redos, 1);
    QCOMPARE(stack.count(), 1);
    QVERIFY(!destroyed);
    stack.undo();
    QCOMPARE(undos, 1);
    // Clearing the stack deletes the commands it holds, which sets the flag.
    stack.clear();
    QVERIFY(destroyed);
}

// Importers build a test on a pool thread and hand it to the GUI thread.
void tst_PlateData::builtOnPoolThread()
{
    // Any warning during construction on the pool thread, icon loading or the move between threads
    // fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    CGroups *groups = nullptr;
    // The lambda captures the pointer by reference and assigns it only once the object is fully
    // built; waitForFinished below makes that write visible to this thread.
    QFuture<void> built = QtConcurrent::run([&groups] {
        auto *made = new CGroups;
        made->addGroupWithType(CGroupData::StandardCurve);
        made->addGroupWithType(CGroupData::Unknown);
        // An object created on a pool thread belongs to that thread, so it is moved to the
        // application's main thread before the task ends so that it can be used and deleted there.
        made->moveToThread(QCoreApplication::instance()->thread());
        groups = made;
    });
    built.waitForFinished();
    // From here on the test owns the catalogue; the unique_ptr deletes it when the test returns.
    std::unique_ptr<CGroups> owner(groups);
    QCOMPARE(groups->ids(), QList<int>({1, 2}));
    QCOMPARE(iconCentre(groups->groupAt(1)->icon()), resourceCentre(QStringLiteral(":/resources/unknown.png")));
    QCOMPARE(groups->add(), 3);
}

// snapshot copies the id counter, the id list and clones of the items. replaceState installs a
// state without signals, and the manager then holds the very item pointers it was given.
void tst_PlateData::internalsSnapshotAndReplace()
{
    CTestDataManager manager;
    manager.add(QStringLiteral("One"));
    manager.add(QStringLiteral("Two"));
    CTestData *const formerFirst = manager.at(0);
    // The saved counter is 3 because ids 1 and 2 have been used.
    const CTestDataManagerInternals::State saved = CTestDataManagerInternals::snapshot(manager);
    QCOMPARE(saved.nextId, 3);
    QCOMPARE(saved.ids, QList<int>({1, 2}));
    QCOMPARE(saved.items.size(), 2);
    // The snapshot holds a clone, not the manager's own item.
    QVERIFY(saved.items.at(0) != formerFirst);
    QCOMPARE(saved.items.at(1)->name(), QStringLiteral("Two"));

    manager.add(QStringLiteral("Three"));
    manager.remove(1);
    SignalLog log(&manager);
    // Replacing the state is silent: views listening for signals are not told about the change.
    QVERIFY(CTestDataManagerInternals::replaceState(manager, saved));
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(manager.ids(), QList<int>({1, 2}));
    QCOMPARE(manager.currentNames(), QStringList({"One", "Two"}));
    // Pointer equality shows that the manager now holds the snapshot's item itself, not a further
    // copy.
    QCOMPARE(manager.at(0), saved.items.at(0));
    // The next id came back too: an item made again gets the same id.
    QCOMPARE(manager.add(QStringLiteral("Three")), 3);
}

// restoreItem puts an item back at a given index under a given id, without signals and without
// lowering the id counter.
void tst_PlateData::internalsRestoreItem()
{
    CTestDataManager manager;
    manager.add(QStringLiteral("One"));
    manager.add(QStringLiteral("Two"));
    manager.add(QStringLiteral("Three"));
    // The clone outlives the removal, and the manager takes it over on success.
    CTestData *held = manager.find(2)->clone();
    manager.remove(2);

    SignalLog log(&manager);
    // Index 1 and id 2 put the item back where it was, between ids 1 and 3.
    QVERIFY(CTestDataManagerInternals::restoreItem(manager, 1, 2, held));
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(manager.ids(), QList<int>({1, 2, 3}));
    QCOMPARE(manager.find(2), held);
    // The counter was already at 4 and restoring does not change it.
    QCOMPARE(manager.add(), 4);

    CTestData spare;
    // Three refusals follow: id 2 is now in use, index 5 is past the end, and the item pointer is
    // null. The size stays at 4.
    QVERIFY(!CTestDataManagerInternals::restoreItem(manager, 0, 2, &spare));
    QVERIFY(!CTestDataManagerInternals::restoreItem(manager, 5, 9, &spare));
    QVERIFY(!CTestDataManagerInternals::restoreItem(manager, 0, 9, nullptr));
    QCOMPARE(manager.size(), 4);
}

// Three broken states are refused: an id list and item list of different lengths, a repeated id,
// and an item the manager already holds. The original item and the counter stay as they were.
void tst_PlateData::internalsRefuseBrokenState()
{
    CTestDataManager manager;
    manager.add(QStringLiteral("One"));

    CTestData a;
    CTestData b;
    // The states are built in the order nextId, ids, items, which is the order the checks above
    // read back from a snapshot.
    CTestDataManagerInternals::State mismatched{5, {1, 2}, {&a}};
    QVERIFY(!CTestDataManagerInternals::replaceState(manager, mismatched));
    CTestDataManagerInternals::State repeated{5, {1, 1}, {&a, &b}};
    QVERIFY(!CTestDataManagerInternals::replaceState(manager, repeated));
    CTestDataManagerInternals::State ownItem{5, {1}, {manager.at(0)}};
    QVERIFY(!CTestDataManagerInternals::replaceState(manager, ownItem));

    // After three refusals the manager still has "One", and the next id is 2, not the 5 those
    // states carried.
    QCOMPARE(manager.currentNames(), QStringList({"One"}));
    QCOMPARE(manager.add(), 2);
}

void tst_PlateData::defaultNameForType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("standard curve") << 0 << "Standard Curve Group 1";
    QTest::newRow("control") << 1 << "Control Group 1";
    QTest::newRow("unknown") << 2 << "Unknown Group 1";
    QTest::newRow("blank") << 3 << "Blank Group 1";
    // A type outside the four known ones has empty type text, so the name starts with a space.
    QTest::newRow("outside the types") << 7 << " Group 1";
}

void tst_PlateData::defaultNameForType()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(CGroups().defaultNameForType(CGroupData::GroupType(type)), name);
}

// Groups are a manager of CGroupData items. The type-aware add methods name new groups from the
// type text and return the name given, not the id.
void tst_PlateData::groupCatalogue()
{
    CGroups groups;
    // The catalogue is made with no parent.
    QVERIFY(!groups.parent());
    SignalLog log(&groups);

    QCOMPARE(groups.addGroupWithTypeAndName(CGroupData::Control, QString()), QStringLiteral("Control Group 1"));
    QCOMPARE(groups.addGroupWithType(CGroupData::Control), QStringLiteral("Control Group 2"));
    QCOMPARE(groups.addGroupWithTypeAndName(CGroupData::StandardCurve, QStringLiteral("Std")), QStringLiteral("Std"));
    // Name uniqueness ignores type: an Unknown group asking for "Std" gets "Std 1" because a
    // standard-curve group already has that name.
    QCOMPARE(groups.addGroupWithTypeAndName(CGroupData::Unknown, QStringLiteral("Std")), QStringLiteral("Std 1"));
    QCOMPARE(log.entries, QStringList({"dataAdded(0) @1", "dataAdded(1) @2", "dataAdded(2) @3", "dataAdded(3) @4"}));
    QCOMPARE(groups.ids(), QList<int>({1, 2, 3, 4}));

    QCOMPARE(groups.groupAt(3)->type(), CGroupData::Unknown);
    QVERIFY(!groups.groupAt(4));
    // With an empty name, the type's default is numbered past the groups already using it. With a
    // name, that name is numbered past its uses: "Std" and "Std 1" are taken, so the result is
    // "Std 2".
    QCOMPARE(groups.nextAvailableName(CGroupData::Control, QString()), QStringLiteral("Control Group 3"));
    QCOMPARE(groups.nextAvailableName(CGroupData::Control, QStringLiteral("Std")), QStringLiteral("Std 2"));
    QCOMPARE(groups.nextAvailableName(QStringLiteral("Fresh")), QStringLiteral("Fresh"));

    // values() returns copies of the groups in index order, so the third entry is the "Std"
    // standard-curve group.
    const QList<CGroupData> values = groups.values();
    QCOMPARE(values.size(), 4);
    QCOMPARE(values.at(2).name(), QStringLiteral("Std"));
    QCOMPARE(values.at(2).type(), CGroupData::StandardCurve);

    // Plain add() makes a Blank group under the base default name.
    groups.add();
    QCOMPARE(groups.groupAt(4)->type(), CGroupData::Blank);
    QCOMPARE(groups.groupAt(4)->name(), QStringLiteral("New Data"));
}

// Type numbers 0 to 3 are standard curve, control, unknown and blank. Blank, and any number
// outside that range, has empty text, a null icon path and a white colour.
void tst_PlateData::groupTypeTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("iconPath");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("standard curve") << 0 << "Standard Curve" << ":/resources/standard_curve.png" << QColor(205, 255, 205);
    QTest::newRow("control") << 1 << "Control" << ":/resources/control.png" << QColor(205, 205, 255);
    QTest::newRow("unknown") << 2 << "Unknown" << ":/resources/unknown.png" << QColor(255, 205, 205);
    QTest::newRow("blank") << 3 << "" << QString() << QColor(255, 255, 255);
    QTest::newRow("outside the types") << 12 << "" << QString() << QColor(255, 255, 255);
}

void tst_PlateData::groupTypeTable()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, iconPath);
    QFETCH(QColor, colour);

    const auto groupType = CGroupData::GroupType(type);
    QCOMPARE(CGroupData::groupTypeToString(groupType), text);
    QCOMPARE(CGroupData::iconPathForType(groupType), iconPath);
    // The path is compared for null as well as for equality, because QCOMPARE treats a null string
    // and an empty string as equal.
    QCOMPARE(CGroupData::iconPathForType(groupType).isNull(), iconPath.isNull());
    QCOMPARE(CGroupData::colorForType(groupType), colour);
    QCOMPARE(CGroupData::iconForType(groupType).isNull(), iconPath.isNull());
    if (!iconPath.isNull())
        QCOMPARE(iconCentre(CGroupData::iconForType(groupType)), resourceCentre(iconPath));
}

// The icon is derived from the type, so it changes when setType is called. It is null for Blank,
// and copies and clones keep the icon that matches their type.
void tst_PlateData::groupIconFollowsType()
{
    CGroupData group(CGroupData::Unknown);
    QCOMPARE(group.type(), CGroupData::Unknown);
    QVERIFY(!group.icon().isNull());
    QCOMPARE(iconCentre(group.icon()), resourceCentre(QStringLiteral(":/resources/unknown.png")));

    group.setType(CGroupData::StandardCurve);
    QCOMPARE(iconCentre(group.icon()), resourceCentre(QStringLiteral(":/resources/standard_curve.png")));
    QVERIFY(resourceCentre(QStringLiteral(":/resources/standard_curve.png"))
            != resourceCentre(QStringLiteral(":/resources/unknown.png")));

    // Blank has no icon path, so the icon becomes null rather than keeping the previous image.
    group.setType(CGroupData::Blank);
    QVERIFY(group.icon().isNull());

    // The copy is built from a temporary, so its icon must come along with the type.
    const CGroupData copy{CGroupData(CGroupData::Control)};
    QCOMPARE(iconCentre(copy.icon()), resourceCentre(QStringLiteral(":/resources/control.png")));
    std::unique_ptr<CGroupData> cloned(copy.clone());
    QCOMPARE(cloned->type(), CGroupData::Control);
    QVERIFY(!cloned->icon().isNull());
}

// Equality compares name, description and type, but not creation time or creator. Ordering uses
// the name alone, and the comparison is case-sensitive.
void tst_PlateData::groupEqualityAndOrder()
{
    CGroupData a(CGroupData::Control);
    a.setName(QStringLiteral("Std"));
    a.setDescription(QStringLiteral("d"));
    CGroupData b(a);
    b.setCreatedOn(a.createdOn().addDays(-3));
    b.setCreatedBy(QStringLiteral("other"));
    // b differs only in creation time and creator, so it still counts as equal.
    QVERIFY(a == b);

    CGroupData describedOtherwise(a);
    describedOtherwise.setDescription(QStringLiteral("e"));
    QVERIFY(a != describedOtherwise);
    CGroupData typedOtherwise(a);
    typedOtherwise.setType(CGroupData::Unknown);
    QVERIFY(a != typedOtherwise);

    CGroupData lower(a);
    lower.setName(QStringLiteral("std"));
    QVERIFY(a != lower);
    // "Std" sorts before "std" because 'S' (0x53) is less than 's' (0x73).
    QVERIFY(a < lower);
    QVERIFY(!(lower < a));
    // Only names order groups.
    QVERIFY(!(a < typedOtherwise) && !(typedOtherwise < a));
}

// The stream form of a group is only its name followed by its type as a 32-bit integer. Reading
// sets both of these and the icon, and leaves everything else in the target as it was.
void tst_PlateData::groupStream()
{
    CGroupData source(CGroupData::StandardCurve);
    source.setName(QStringLiteral("Std A"));
    source.setDescription(QStringLiteral("not streamed"));

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The description is not written; the expected bytes below contain only the name and the
        // number 0.
        out << source;
    }
    // The expected bytes are the name as a length plus UTF-16 text, then 0 for standard curve, all
    // big-endian as QDataStream writes by default.
    ByteWriter expected(true);
    expected.string(QStringLiteral("Std A"));
    expected.i32(0);
    QCOMPARE(bytes.toHex(), expected.bytes.toHex());

    CGroupData target(CGroupData::Blank);
    target.setDescription(QStringLiteral("kept"));
    QDataStream in(bytes);
    in >> target;
    // The icon is reset from the type read, so a Blank target ends up with the standard-curve
    // image.
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(target.name(), QStringLiteral("Std A"));
    QCOMPARE(target.type(), CGroupData::StandardCurve);
    QCOMPARE(target.description(), QStringLiteral("kept"));
    QCOMPARE(iconCentre(target.icon()), resourceCentre(QStringLiteral(":/resources/standard_curve.png")));

    // A type outside 0 to 3 is kept as read.
    ByteWriter odd(true);
    // The type 9 goes in by hand because the stream operator could not produce it from a valid
    // group.
    odd.string(QStringLiteral("G"));
    odd.i32(9);
    QDataStream oddIn(odd.bytes);
    CGroupData oddTarget;
    oddIn >> oddTarget;
    QCOMPARE(int(oddTarget.type()), 9);
    QVERIFY(oddTarget.icon().isNull());

    CGroupData untouched(CGroupData::Control);
    untouched.setName(QStringLiteral("Keep"));
    // The last two bytes are cut from the type, so the name is read but the type is not. The
    // target must then be left exactly as it was, not half updated.
    QDataStream shortIn(bytes.left(bytes.size() - 2));
    shortIn >> untouched;
    QCOMPARE(shortIn.status(), QDataStream::ReadPastEnd);
    // Even the name, which was read in full, is not applied when a later field fails.
    QCOMPARE(untouched.name(), QStringLiteral("Keep"));
    QCOMPARE(untouched.type(), CGroupData::Control);
}

// The defaults are one replicate, a vertical sequence, descending order, a dilution factor of 1,
// no blank and a highest concentration of 0. An analyte without its own highest value reads the
// general one.
void tst_PlateData::replicatePattern()
{
    const CReplicateData defaults;
    QCOMPARE(defaults.replicateCount(), 1);
    QCOMPARE(defaults.sequence(), CReplicateData::Vertical);
    QCOMPARE(defaults.highestConcentration(1), 0.0);
    QCOMPARE(defaults.order(), CReplicateData::Descending);
    QCOMPARE(defaults.dilutionFactor(), 1.0);
    QCOMPARE(defaults.insertBlank(), false);

    CReplicateData data(3, CReplicateData::Horizontal, 100.0, CReplicateData::Ascending, 2.0, true);
    QCOMPARE(data.highestConcentration(1), 100.0);
    // Analyte 77 has no value of its own, so it reads the general 100.
    QCOMPARE(data.highestConcentration(77), 100.0);
    QVERIFY(data.analyteIds().isEmpty());

    // The ids are kept sorted, so {2, 1} reads back as {1, 2}.
    data.setAnalyteIds({2, 1});
    data.setHighestConcentration(50.0, 2);
    QCOMPARE(data.analyteIds(), QList<int>({1, 2}));
    QCOMPARE(data.highestConcentration(1), 100.0);
    QCOMPARE(data.highestConcentration(2), 50.0);
    // Setting the ids again drops the per-analyte values: afterwards analyte 2 reads the general
    // 100, not 50.
    data.setAnalyteIds({2});
    QCOMPARE(data.highestConcentration(2), 100.0);

    data.setHighestConcentration(7.0, -1);
    QCOMPARE(data.highestConcentration(5), 7.0);
    QCOMPARE(data.highestConcentration(1), 100.0);
    QCOMPARE(data.analyteIds(), QList<int>({1, 2}));
}

// Every getter on a fresh well returns its neutral value, even for an analyte that was never set:
// concentration 0, response 0, dilution 1, no raw values, not an outlier, a null reason.
void tst_PlateData::newWell()
{
    const CWellData well;
    QCOMPARE(well.expectedConcentration(4), 0.0);
    QCOMPARE(well.response(4), 0.0);
    QCOMPARE(well.dilutionFactor(4), 1.0);
    QVERIFY(well.rawSignalValues(4).isEmpty());
    QVERIFY(!well.isOutlier(4));
    QVERIFY(well.getOutlierReason(4).isNull());
    QVERIFY(well.sampleID().isEmpty());
    // A new well is expected to be run.
    QVERIFY(well.shouldRun());
    QCOMPARE(well.replicateGroup(), 0);
    QCOMPARE(well.getRunStatus(), CWellData::NoRunStatus);
    QCOMPARE(well.group().type(), CGroupData::Blank);
    QVERIFY(well.group().name().isEmpty());
    QCOMPARE(well.getScanTimeSeconds(), 0.0);
    QCOMPARE(well.getNoise(), 0.0);
    QCOMPARE(well.getDefectsPerDe(), 0.0);
}

// The id -1 means "every analyte that has a response"; an explicit id means that analyte alone,
// whether or not it has a response.
void tst_PlateData::analyteSelection()
{
    CWellData well;
    well.setResponse(10.0, 1);
    well.setResponse(30.0, 3);
    // Responses exist for 1 and 3, so -1 expands to {1, 3}, and 7 stays as itself.
    QCOMPARE(well.analytesToChange(-1), QList<int>({1, 3}));
    QCOMPARE(well.analytesToChange(7), QList<int>({7}));

    // -1 writes the value for analytes 1 and 3 only, not for any other id.
    well.setExpectedConcentration(5.0, -1);
    QCOMPARE(well.expectedConcentrations(), (QMap<int, double>{{1, 5.0}, {3, 5.0}}));
    well.setOutlier(true, -1);
    well.setOutlierReason(QStringLiteral("why"), -1);
    QCOMPARE(well.getAnalyteToOutlierMap(), (QMap<int, bool>{{1, true}, {3, true}}));
    QCOMPARE(well.getOutlierReason(3), QStringLiteral("why"));

    // Raw values are keyed by name, so they read back sorted by name whatever order they were
    // added in.
    well.addRawSignalValue(QStringLiteral("Peak"), 1.5, 2);
    well.addRawSignalValue(QStringLiteral("Base"), 0.5, 2);
    QCOMPARE(well.rawSignalValues(2), (QMap<QString, double>{{"Base", 0.5}, {"Peak", 1.5}}));
    well.setRawSignalValues({{QStringLiteral("Only"), 1.0}}, 2);
    QCOMPARE(well.rawSignalValues(2), (QMap<QString, double>{{"Only", 1.0}}));

    // Without responses, "all analytes" is none.
    CWellData fresh;
    fresh.setExpectedConcentration(5.0, -1);
    fresh.setDilutionFactor(3.0, -1);
    QVERIFY(fresh.expectedConcentrations().isEmpty());
    QVERIFY(fresh.dilutionFactors().isEmpty());
    // With no responses, -1 touched nothing, so the well still equals a fresh one.
    QCOMPARE(fresh, CWellData());
}

// The per-analyte dilution setter raises any value below 1 to 1. The well's whole-map setter
// stores values unchanged, while both of the plate's setters apply the floor.
void tst_PlateData::dilutionFloor_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("stored");
    QTest::newRow("0.5") << 0.5 << 1.0;
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("negative") << -3.0 << 1.0;
    QTest::newRow("4") << 4.0 << 4.0;
}

void tst_PlateData::dilutionFloor()
{
    QFETCH(double, given);
    QFETCH(double, stored);
    CWellData well;
    well.setDilutionFactor(given, 2);
    QCOMPARE(well.dilutionFactor(2), stored);

    // The whole-map setter stores what it is given.
    well.setDilutionFactors({{2, given}});
    QCOMPARE(well.dilutionFactor(2), given);

    // The plate applies the floor on both routes, including the map setter that the well itself
    // leaves unclamped.
    CPlateData plate(CPlateData::Plate96);
    plate.setDilutionFactor(loc("A1"), given, 2);
    plate.setDilutionFactors(loc("A2"), {{2, given}});
    QCOMPARE(plate.wellAt(loc("A1")).dilutionFactor(2), stored);
    // For 0.5, the plate stores 1.0 in both A1 and A2, while the well's own map setter kept 0.5
    // above.
    QCOMPARE(plate.wellAt(loc("A2")).dilutionFactor(2), stored);
}

// Each row holds one well that differs from a fresh well in a single field, and says whether the
// two should still be equal.
void tst_PlateData::wellEquality_data()
{
    QTest::addColumn<CWellData>("other");
    QTest::addColumn<bool>("equal");

    // Scan time and defects per event compare with a tolerance: a difference of 1e-13 counts as
    // equal, while 1e-11 does not.
    CWellData tiny;
    tiny.setScanTimeSeconds(1e-13);
    QTest::newRow("scan time 1e-13") << tiny << true;
    CWellData small;
    small.setScanTimeSeconds(1e-11);
    QTest::newRow("scan time 1e-11") << small << false;
    CWellData noisy;
    noisy.setNoise(1e-11);
    QTest::newRow("noise 1e-11") << noisy << false;
    CWellData defects;
    defects.setDefectsPerDe(1e-13);
    QTest::newRow("defects 1e-13") << defects << true;
    // Setting the flag to false still creates an entry, and a map with an entry is not equal to an
    // empty map.
    CWellData clearedOutlier;
    clearedOutlier.setOutlier(false, 1);
    QTest::newRow("cleared outlier entry") << clearedOutlier << false;
    CWellData sample;
    sample.setSampleID(QStringLiteral("a"));
    QTest::newRow("sample id") << sample << false;
    CWellData described;
    CGroupData group(CGroupData::Blank);
    group.setDescription(QStringLiteral("d"));
    described.setGroup(group);
    QTest::newRow("group description") << described << false;
    // The group's creation time is ignored, because group equality ignores it; the group's
    // description is not.
    CWellData restamped;
    CGroupData later(CGroupData::Blank);
    later.setCreatedOn(later.createdOn().addYears(1));
    restamped.setGroup(later);
    QTest::newRow("group creation time") << restamped << true;
    CWellData notRun;
    notRun.setShouldRun(false);
    QTest::newRow("should run") << notRun << false;
    // A null reason still creates an entry for analyte 1, which makes the well unequal to a fresh
    // one.
    CWellData reason;
    reason.setOutlierReason(QString(), 1);
    QTest::newRow("empty reason entry") << reason << false;
}

// Both operators are checked, so that == and != cannot disagree.
void tst_PlateData::wellEquality()
{
    QFETCH(CWellData, other);
    QFETCH(bool, equal);
    const CWellData well;
    QCOMPARE(well == other, equal);
    QCOMPARE(well != other, !equal);
}

// The count is of analytes flagged as outliers that also have raw signal values. A flag on an
// analyte without raw values is not counted.
void tst_PlateData::outlierAnalyteCount()
{
    CWellData well;
    well.setOutlier(true, 2);
    // Analyte 2 is flagged but has no raw values yet, so the count is 0.
    QCOMPARE(well.getOutlierAnalyteCount(), 0);
    well.setRawSignalValues({{QStringLiteral("Peak"), 1.0}}, 2);
    well.setRawSignalValues({{QStringLiteral("Peak"), 1.0}}, 3);
    // Analyte 2 now has raw values and its flag, while analyte 3 has raw values but no flag, which
    // gives 1.
    QCOMPARE(well.getOutlierAnalyteCount(), 1);
    well.setOutlier(true, 3);
    QCOMPARE(well.getOutlierAnalyteCount(), 2);
    well.setOutlier(false, 2);
    QCOMPARE(well.getOutlierAnalyteCount(), 1);
}

namespace {

// What a well's per-analyte values mean, kept as plain maps: the reference
// the well's own storage is checked against.
struct PlainWellValues
{
    // Stored exactly as set, with no clamping; the well setters do not clamp concentrations, only
    // the plate setters do.
    QMap<int, double> expected;
    QMap<int, double> responses;
    // Holds floored values after per-analyte sets and unchanged values after whole-map sets, as
    // the well does.
    QMap<int, double> dilutions;
    // Raw values per analyte, by name. An analyte set to an empty map still has a key here, which
    // matters for the outlier count.
    QMap<int, QMap<QString, double>> raw;
    QMap<int, bool> outliers;
    QMap<int, QString> reasons;

    // This mirrors the well's -1 rule: a negative id expands to every analyte with a response, in
    // ascending id order.
    QList<int> targets(int analyte) const { return analyte >= 0 ? QList<int>{analyte} : responses.keys(); }
};

// Compares the bit patterns, so NaN matches NaN and -0.0 does not match 0.0, two cases that ==
// would get wrong.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The names must match in order first; only then is each value compared bit for bit.
bool sameRaw(const QMap<QString, double> &a, const QMap<QString, double> &b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!sameBits(it.value(), b.value(it.key())))
            return false;
    }
    return true;
}

} // namespace

void tst_PlateData::wellValuesFollowPlainMaps_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Few analytes and names, so that edits meet the same cells again.
    QTest::newRow("seed 1") << 1u << 300;
    QTest::newRow("seed 7") << 7u << 300;
    QTest::newRow("seed 42") << 42u << 600;
}

// Random edits through every setter, with analyte ids out of order, names
// added in any order, whole-map replacements and the "every analyte with a
// response" id; after each, every getter answers as the plain maps do, and a
// well built from the maps in another order is equal to it.
void tst_PlateData::wellValuesFollowPlainMaps()
{
    // Each row runs its own seeded sequence, so any failing step can be reproduced from the seed
    // and the step number.
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QRandomGenerator random(seed);
    // The names include a non-ASCII letter and a null string, so name ordering and null keys are
    // exercised as well.
    const QStringList names = {QStringLiteral("Peak"), QStringLiteral("Area"), QStringLiteral("Noise"),
                               QStringLiteral("\u00c4rea"), QString()};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto someValue = [&]() {
        const int pick = int(random.bounded(8));
        // One pick in eight gives NaN and one gives -0.0. The rest are multiples of 0.125 from 0
        // to 124.875, all exactly representable, so the bit comparisons are stable.
        return pick == 0 ? nan : pick == 1 ? -0.0 : double(int(random.bounded(1000))) / 8.0;
    };
    // Ids run from -1 to 5, so the "every analyte with a response" case comes up about one step in
    // seven.
    const auto someAnalyte = [&]() { return int(random.bounded(7)) - 1; };
    // Up to three entries, and repeated names collapse into one key.
    const auto someRaw = [&]() {
        QMap<QString, double> raw;
        for (int n = int(random.bounded(4)); n > 0; --n)
            raw.insert(names.at(int(random.bounded(qint32(names.size())))), someValue());
        return raw;
    };

    // The well under test and the reference are edited side by side.
    CWellData well;
    PlainWellValues plain;
    for (int step = 0; step < steps; ++step) {
        const int analyte = someAnalyte();
        const double value = someValue();
        // Cases 0 to 8 each use one setter; any other value runs the copy check.
        switch (random.bounded(10)) {
        case 0:
            well.setResponse(value, analyte);
            for (int id : plain.targets(analyte))
                plain.responses.insert(id, value);
            break;
        case 1:
            well.setExpectedConcentration(value, analyte);
            for (int id : plain.targets(analyte))
                plain.expected.insert(id, value);
            break;
        case 2:
            well.setDilutionFactor(value, analyte);
            // The reference applies the floor itself. std::max(1.0, NaN) returns 1.0, because 1.0
            // < NaN is false, so NaN and -0.0 both store 1.0.
            for (int id : plain.targets(analyte))
                plain.dilutions.insert(id, std::max(1.0, value));
            break;
        case 3: {
            const QString name = names.at(int(random.bounded(qint32(names.size()))));
            well.addRawSignalValue(name, value, analyte);
            // Adds into the analyte's existing map, creating the map if there is none.
            for (int id : plain.targets(analyte))
                plain.raw[id].insert(name, value);
            break;
        }
        case 4: {
            const QMap<QString, double> raw = someRaw();
            // Replaces each target analyte's whole map, including with an empty one.
            well.setRawSignalValues(raw, analyte);
            for (int id : plain.targets(analyte))
                plain.raw.insert(id, raw);
            break;
        }
        case 5: {
            const bool flag = random.bounded(2) == 1;
            well.setOutlier(flag, analyte);
            for (int id : plain.targets(analyte))
                plain.outliers.insert(id, flag);
            break;
        }
        case 6: {
            // Half the time the reason is null, and the reference still records an entry for it.
            const QString reason = random.bounded(2) ? QString() : QStringLiteral("reason %1").arg(step);
            well.setOutlierReason(reason, analyte);
            for (int id : plain.targets(analyte))
                plain.reasons.insert(id, reason);
            break;
        }
        case 7: {
            QMap<int, double> map;
            for (int n = int(random.bounded(3)); n > 0; --n)
                map.insert(int(random.bounded(6)), someValue());
            if (random.bounded(2)) {
                // The reference replaces its map in the same way, without clamping, for both
                // concentrations and dilutions.
                well.setExpectedConcentrations(map);
                plain.expected = map;
            } else {
                well.setDilutionFactors(map);
                plain.dilutions = map;
            }
            break;
        }
        case 8: {
            QMap<int, bool> map;
            for (int n = int(random.bounded(3)); n > 0; --n)
                map.insert(int(random.bounded(6)), random.bounded(2) == 1);
            well.setAnalyteToOutlierMap(map);
            plain.outliers = map;
            break;
        }
        default: {
            // A copy keeps the values when the original changes after it.
            const CWellData copy = well;
            // Analyte 9 lies outside the range that someAnalyte produces, so only this case sets
            // it. From then on, -1 also reaches 9.
            well.setResponse(1.0, 9);
            // The copy must still show the old value for 9, which is 0 until the first time this
            // case runs.
            QCOMPARE(copy.response(9), plain.responses.value(9, 0.0));
            plain.responses.insert(9, 1.0);
            break;
        }
        }

        const QString where = QStringLiteral("step %1").arg(step);
        // The well's expansion of -1 must list exactly the analytes that have a response.
        QVERIFY2(well.analytesToChange(-1) == plain.responses.keys(), qPrintable(where));
        QVERIFY2(well.expectedConcentrations().keys() == plain.expected.keys(), qPrintable(where));
        QVERIFY2(well.dilutionFactors().keys() == plain.dilutions.keys(), qPrintable(where));
        QVERIFY2(well.getAnalyteToOutlierMap() == plain.outliers, qPrintable(where));
        // Ids from -1 to 9 cover unset ids and -1 itself, both of which must return the neutral
        // defaults.
        for (int id = -1; id <= 9; ++id) {
            QVERIFY2(sameBits(well.response(id), plain.responses.value(id, 0.0)), qPrintable(where));
            QVERIFY2(sameBits(well.expectedConcentration(id), plain.expected.value(id, 0.0)), qPrintable(where));
            QVERIFY2(sameBits(well.expectedConcentrations().value(id, 0.0), plain.expected.value(id, 0.0)),
                     qPrintable(where));
            QVERIFY2(sameBits(well.dilutionFactor(id), plain.dilutions.value(id, 1.0)), qPrintable(where));
            QVERIFY2(sameRaw(well.rawSignalValues(id), plain.raw.value(id)), qPrintable(where));
            QVERIFY2(well.isOutlier(id) == plain.outliers.value(id, false), qPrintable(where));
            // QMap::value returns a null string for a missing id, so an absent reason must read as
            // null, not empty.
            QVERIFY2(well.getOutlierReason(id) == plain.reasons.value(id), qPrintable(where));
            QStringList visited;
            // The visitor must walk the names in sorted order, the same order as the map's keys.
            well.visitRawSignalValues(id, [&](const QString &name, double) { visited << name; });
            QVERIFY2(visited == plain.raw.value(id).keys(), qPrintable(where));
        }
        // The reference count includes analytes whose raw map was set to empty, because they still
        // have a key.
        int outlierCount = 0;
        for (int id : plain.raw.keys())
            outlierCount += plain.outliers.value(id, false) ? 1 : 0;
        QVERIFY2(well.getOutlierAnalyteCount() == outlierCount, qPrintable(where));

        // The same values set in another order, analytes from the highest
        // down and names from the last: an equal well, unless a value that
        // equality compares exactly is NaN.
        CWellData rebuilt;
        // Iterating from the end rebuilds the analytes from the highest id down, so equality
        // cannot depend on the order of insertion.
        for (auto it = plain.raw.cend(); it != plain.raw.cbegin();) {
            --it;
            // Setting an empty map first gives every analyte an entry, even when its reference map
            // is empty.
            rebuilt.setRawSignalValues({}, it.key());
            for (auto name = it->cend(); name != it->cbegin();) {
                --name;
                rebuilt.addRawSignalValue(name.key(), name.value(), it.key());
            }
        }
        for (auto it = plain.reasons.cbegin(); it != plain.reasons.cend(); ++it)
            rebuilt.setOutlierReason(it.value(), it.key());
        // The reference maps are passed whole, so any entry the setters created earlier is
        // replaced.
        rebuilt.setAnalyteToOutlierMap(plain.outliers);
        rebuilt.setDilutionFactors(plain.dilutions);
        rebuilt.setExpectedConcentrations(plain.expected);
        for (auto it = plain.responses.cbegin(); it != plain.responses.cend(); ++it)
            rebuilt.setResponse(it.value(), it.key());
        const auto hasNan = [](const QMap<int, double> &map) {
            return std::any_of(map.cbegin(), map.cend(), [](double v) { return std::isnan(v); });
        };
        // Equality is expected only when neither concentrations nor dilutions hold NaN; NaN in
        // other fields does not prevent it.
        const bool comparable = !hasNan(plain.expected) && !hasNan(plain.dilutions);
        QVERIFY2((well == rebuilt) == comparable, qPrintable(where));
        // The extra name is not among the test's names, so the change always adds a name.
        if (!plain.raw.isEmpty()) {
            // One raw value changed, or one name more: no longer equal.
            CWellData changed = rebuilt;
            const int id = plain.raw.firstKey();
            changed.addRawSignalValue(QStringLiteral("Extra"), 0.0, id);
            QVERIFY2(!(well == changed), qPrintable(where));
        }
    }
}

// An outlier mark only holds the analyte id, the location and the reason it was given.
void tst_PlateData::outlierWell()
{
    const OutlierWell mark(3, loc("C4"), QStringLiteral("Wellscan Failed"));
    QCOMPARE(mark.analyteId(), 3);
    QCOMPARE(mark.wellLocation(), loc("C4"));
    QCOMPARE(mark.outlierReason(), QStringLiteral("Wellscan Failed"));
}

void tst_PlateData::wellStreamBytes_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("singlePrecision");
    QTest::newRow("big-endian") << true << false;
    QTest::newRow("little-endian") << false << false;
    // Single precision is tried with big-endian only; the byte order and the precision are
    // independent settings.
    QTest::newRow("single precision") << true << true;
}

// A well streams as its concentration map, its dilution map, the sample ID, the replicate number,
// the group name and the group type. Each map is a 32-bit count followed by id and value pairs in
// ascending id order.
void tst_PlateData::wellStreamBytes()
{
    QFETCH(bool, bigEndian);
    QFETCH(bool, singlePrecision);

    CWellData well;
    well.setExpectedConcentration(100.0, 4);
    well.setExpectedConcentration(2.5, 1);
    well.setDilutionFactor(10.0, 1);
    // "é" is a single UTF-16 code unit, so the sample ID is four units, or eight bytes.
    well.setSampleID(QStringLiteral("S-\u00e91"));
    well.setReplicateGroup(7);
    CGroupData group(CGroupData::Control);
    group.setName(QStringLiteral("Ctl"));
    group.setDescription(QStringLiteral("not streamed"));
    well.setGroup(group);
    // None of these is part of the stream form.
    well.setResponse(55.0, 1);
    well.setOutlier(true, 1);
    well.setRunStatus(CWellData::RunWithResults);
    well.setScanTimeSeconds(3.0);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(bigEndian ? QDataStream::BigEndian : QDataStream::LittleEndian);
        if (singlePrecision)
            out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        // The concentrations were set for analyte 4 before analyte 1, but the map writes them in
        // ascending id order.
        out << well;
    }

    ByteWriter expected(bigEndian);
    auto real = [&](double value) {
        if (singlePrecision)
            expected.f32(float(value));
        else
            expected.f64(value);
    };
    expected.u32(2); // expected concentrations, ascending analyte id
    expected.i32(1);
    real(2.5);
    expected.i32(4);
    real(100.0);
    expected.u32(1); // dilution factors
    expected.i32(1);
    real(10.0);
    // The sample ID uses the same length-and-UTF-16 form as ByteWriter::string.
    expected.string(QStringLiteral("S-\u00e91"));
    expected.i32(7);
    expected.string(QStringLiteral("Ctl"));
    // 1 is the number of the Control type.
    expected.i32(1);
    // Spaced hex lets a mismatch be read byte by byte in the failure message.
    QCOMPARE(bytes.toHex(' '), expected.bytes.toHex(' '));

    // A new well: empty maps, null texts, number 0, a Blank group.
    QByteArray fresh;
    {
        QDataStream out(&fresh, QIODevice::WriteOnly);
        out.setByteOrder(bigEndian ? QDataStream::BigEndian : QDataStream::LittleEndian);
        out << CWellData();
    }
    ByteWriter empty(bigEndian);
    // A fresh well writes empty maps as counts of zero.
    empty.u32(0);
    empty.u32(0);
    // The null sample ID is written with the null marker, not as an empty string.
    empty.string(QString());
    empty.i32(0);
    empty.string(QString());
    // 3 is Blank, the type of a fresh well's group.
    empty.i32(3);
    QCOMPARE(fresh.toHex(' '), empty.bytes.toHex(' '));
}

// Reading back restores only the fields in the stream form. The dilution of 0.5 comes back
// unclamped, while every run field keeps the target's own value.
void tst_PlateData::wellStreamRoundTrip()
{
    CWellData source;
    source.setExpectedConcentrations({{1, 2.5}, {3, -4.0}});
    source.setDilutionFactors({{1, 0.5}});
    source.setSampleID(QStringLiteral("Sample 9"));
    source.setReplicateGroup(12);
    CGroupData group(CGroupData::Unknown);
    group.setName(QStringLiteral("U1"));
    group.setDescription(QStringLiteral("d"));
    source.setGroup(group);
    source.setResponse(7.0, 1);
    source.setOutlier(true, 1);
    source.setOutlierReason(QStringLiteral("r"), 1);
    source.setRawSignalValues({{QStringLiteral("Peak"), 1.0}}, 1);
    source.setRunStatus(CWellData::ScanFailed);
    source.setShouldRun(false);
    source.setScanTimeSeconds(2.0);
    source.setNoise(3.0);
    source.setDefectsPerDe(4.0);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Both ends use the same stream version, as they must for QDataStream data to read back
        // correctly.
        out.setVersion(QDataStream::Qt_5_15);
        out << source;
    }

    CWellData target;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    in >> target;
    QCOMPARE(in.status(), QDataStream::Ok);
    // atEnd shows that reading used every byte written, with nothing left over.
    QVERIFY(in.atEnd());
    QCOMPARE(target.expectedConcentrations(), source.expectedConcentrations());
    QCOMPARE(target.dilutionFactors(), source.dilutionFactors()); // not clamped on reading
    QCOMPARE(target.sampleID(), source.sampleID());
    QCOMPARE(target.replicateGroup(), 12);
    QCOMPARE(target.group().name(), QStringLiteral("U1"));
    QCOMPARE(target.group().type(), CGroupData::Unknown);
    QVERIFY(target.group().description().isEmpty());
    // The icon is rebuilt from the type that was read, so an Unknown group shows the unknown
    // image.
    QCOMPARE(iconCentre(target.group().icon()), resourceCentre(QStringLiteral(":/resources/unknown.png")));

    // Response, outliers, raw values and run status are not in the stream, so the target keeps its
    // defaults.
    QCOMPARE(target.response(1), 0.0);
    QVERIFY(target.getAnalyteToOutlierMap().isEmpty());
    QVERIFY(target.getOutlierReason(1).isNull());
    QVERIFY(target.rawSignalValues(1).isEmpty());
    QCOMPARE(target.getRunStatus(), CWellData::NoRunStatus);
    QVERIFY(target.shouldRun());
    QCOMPARE(target.getScanTimeSeconds(), 0.0);
    QCOMPARE(target.getNoise(), 0.0);
    QCOMPARE(target.getDefectsPerDe(), 0.0);

    // Into a well that has run data: that data stays.
    CWellData measured;
    measured.setResponse(99.0, 5);
    measured.setNoise(1.5);
    QDataStream again(bytes);
    again.setVersion(QDataStream::Qt_5_15);
    // Reading into a well that holds run data replaces only the streamed fields; its response and
    // noise stay.
    again >> measured;
    QCOMPARE(measured.response(5), 99.0);
    QCOMPARE(measured.getNoise(), 1.5);
    QCOMPARE(measured.sampleID(), QStringLiteral("Sample 9"));
}

void tst_PlateData::wellStreamTruncated_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("hugeCount");
    QTest::newRow("nothing") << 0 << false;
    // Three bytes stop inside the first 4-byte count.
    QTest::newRow("inside the first count") << 3 << false;
    // The count and the first id take 8 bytes, so 10 bytes stop two bytes into the first 8-byte
    // concentration.
    QTest::newRow("inside a concentration") << 10 << false;
    // The two pairs end at byte 28, the dilution count at 32 and the sample ID length at 36, so 40
    // stops two code units into the text.
    QTest::newRow("inside the sample ID") << 40 << false;
    // A negative value is taken from the end, so the last byte of the group type is missing.
    QTest::newRow("one byte short") << -1 << false;
    // The first count is replaced with the largest positive 32-bit value, which claims far more
    // pairs than the data holds.
    QTest::newRow("count larger than the data") << -1 << true;
}

void tst_PlateData::wellStreamTruncated()
{
    QFETCH(int, keep);
    QFETCH(bool, hugeCount);

    CWellData source;
    source.setExpectedConcentrations({{1, 2.5}, {2, 3.5}});
    source.setSampleID(QStringLiteral("Sample"));
    source.setReplicateGroup(4);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << source;
    }
    // Only the count is replaced, so the stream stays the same length but can never supply that
    // many pairs.
    if (hugeCount)
        bytes.replace(0, 4, QByteArray::fromHex("7fffffff"));
    else
        bytes.truncate(keep < 0 ? bytes.size() + keep : keep);

    CWellData target;
    target.setSampleID(QStringLiteral("before"));
    target.setReplicateGroup(9);
    target.setExpectedConcentration(1.0, 8);
    // The target holds values in every streamed field, so any partial update would show up in the
    // comparison.
    const CWellData unchanged = target;

    QDataStream in(bytes);
    in >> target;
    QVERIFY(in.status() != QDataStream::Ok);
    // A failed read must leave the whole well unchanged, including fields that come before the
    // point of failure.
    QCOMPARE(target, unchanged);
}

void tst_PlateData::newPlate_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("wells");
    QTest::addColumn<QString>("last");

    // Size 0 is the 96-well plate (8 rows, 12 columns, last well H12) and size 1 is the 384-well
    // plate (16 by 24, last well P24).
    QTest::newRow("96 wells") << 0 << 96 << "H12";
    QTest::newRow("384 wells") << 1 << 384 << "P24";
}

// A new plate lists every well of its grid in row-major order, has no groups and no replicate
// numbers, and has default type and quadrant names.
void tst_PlateData::newPlate()
{
    QFETCH(int, size);
    QFETCH(int, wells);
    QFETCH(QString, last);

    const CPlateData plate{CPlateData::PlateSize(size)};
    QCOMPARE(int(plate.plateSize()), size);
    QCOMPARE(plate.numWells(), wells);
    const Locations all = plate.locations();
    QCOMPARE(all.size(), wells);
    QCOMPARE(texts(all.mid(0, 2)), QStringList({"A1", "A2"}));
    QCOMPARE(all.last().toString(), last);
    // The list is in the location ordering, which is row-major.
    QVERIFY(std::is_sorted(all.cbegin(), all.cend()));
    QCOMPARE(plate.wellLocationAt(0), loc("A1"));
    // A well never edited reads as a fresh well.
    QCOMPARE(plate.wellAt(wells - 1), CWellData());
    QCOMPARE(plate.typeName(), QStringLiteral("Unknown"));
    QCOMPARE(plate.quad1Name(), QStringLiteral("Quadrant 1"));
    QCOMPARE(plate.quad2Name(), QStringLiteral("Quadrant 2"));
    QCOMPARE(plate.quad3Name(), QStringLiteral("Quadrant 3"));
    QCOMPARE(plate.quad4Name(), QStringLiteral("Quadrant 4"));
    QCOMPARE(plate.currentReplicateGroupNumber(), 0);
    QVERIFY(plate.groups().isEmpty());

    // Quadrants on a 384-well plate; the whole grid on a 96-well plate.
    const Locations quad2 = plate.locations(CWellLocation::Quad2);
    // On 384 wells each quadrant takes every other row and column; on 96 wells every quadrant is
    // the whole grid.
    if (size == CPlateData::Plate384) {
        QCOMPARE(quad2.size(), 96);
        // Quadrant 2 takes even rows and odd columns, stepping two columns at a time: A2, A4, A6.
        QCOMPARE(texts(quad2.mid(0, 3)), QStringList({"A2", "A4", "A6"}));
        // Each quadrant row has 12 wells, so index 12 starts the next row of the quadrant, C2, two
        // plate rows down.
        QCOMPARE(quad2.at(12).toString(), QStringLiteral("C2"));
        QCOMPARE(plate.locations(CWellLocation::Quad3).first().toString(), QStringLiteral("B1"));
        QCOMPARE(plate.locations(CWellLocation::Quad4).last().toString(), QStringLiteral("P24"));
    } else {
        QCOMPARE(quad2, all);
    }
    QCOMPARE(plate.locations(CWellLocation::WholePlate), all);

    CPlateData named{CPlateData::PlateSize(size)};
    named.setName(QStringLiteral("P7"));
    named.setQuad3Name(QStringLiteral("Third"));
    // For the whole plate, the quadrant name is the plate's own name.
    QCOMPARE(named.quadName(CWellLocation::WholePlate), QStringLiteral("P7"));
    QCOMPARE(named.quadName(CWellLocation::Quad3), QStringLiteral("Third"));
    QCOMPARE(named.quadName(CWellLocation::Quad1), QStringLiteral("Quadrant 1"));
}

// Shrinking keeps wells outside the new grid in the plate's map, but clears their sample ID,
// replicate number, group and concentrations. The response and dilution stay.
void tst_PlateData::shrinkKeepsHiddenWells()
{
    CPlateData plate(CPlateData::Plate384);
    const CWellLocation outer = loc("P24");
    CGroupData control(CGroupData::Control);
    control.setName(QStringLiteral("C"));
    plate.setSampleId(outer, QStringLiteral("hidden"));
    plate.setReplicateGroup(outer, 5);
    plate.setResponse(outer, 42.0, 1);
    plate.setExpectedConcentration(outer, 8.0, 1);
    plate.setDilutionFactor(outer, 3.0, 1);
    plate.groupWells({outer}, control);
    plate.setSampleId(loc("A1"), QStringLiteral("inside"));

    // P24 lies outside the 96-well grid, while A1 lies inside it and is not affected.
    plate.changePlateSize(CPlateData::Plate96);
    QCOMPARE(plate.plateSize(), CPlateData::Plate96);
    QCOMPARE(plate.numWells(), 96);
    QCOMPARE(plate.locations().size(), 96);
    QVERIFY(!plate.locations().contains(outer));
    // wellAt still finds the hidden well, with the fields shown below cleared or kept.
    const CWellData hidden = plate.wellAt(outer);
    QVERIFY(hidden.sampleID().isEmpty());
    QCOMPARE(hidden.replicateGroup(), 0);
    QCOMPARE(hidden.group().type(), CGroupData::Blank);
    QCOMPARE(hidden.expectedConcentration(1), 0.0);
    // Run data stays: the response and the dilution factor are untouched.
    QCOMPARE(hidden.response(1), 42.0);
    QCOMPARE(hidden.dilutionFactor(1), 3.0);
    QCOMPARE(plate.wellAt(loc("A1")).sampleID(), QStringLiteral("inside"));
    // A hidden well has no replicates, even though its well still exists.
    QVERIFY(plate.replicatesForWell(outer).isEmpty());

    // Operations over the whole map still see the hidden wells.
    plate.setReplicateGroup(outer, 9);
    // The hidden well's number counts toward the plate's current number.
    QCOMPARE(plate.currentReplicateGroupNumber(), 9);
    plate.groupWells({outer}, control);
    QCOMPARE(plate.groups().size(), 1);
    // Grouping reaches the hidden well as well, so it is listed among the wells of the group.
    QCOMPARE(plate.wellsForGroup(control), Locations{outer});
    plate.ungroupWells({outer});
    plate.setReplicateGroup(outer, 0);

    // Growing back adds no wells: the hidden ones come back as they were left.
    plate.changePlateSize(CPlateData::Plate384);
    // The grid is back to 384 wells and P24's run data came through both size changes.
    QCOMPARE(plate.locations().size(), 384);
    QCOMPARE(plate.wellAt(outer).response(1), 42.0);
    QCOMPARE(plate.wellAt(outer).dilutionFactor(1), 3.0);
}

// Changing to the same size keeps all data. Growing adds the missing wells, each new location
// once, with fresh values.
void tst_PlateData::growBuiltNinetySix()
{
    CPlateData plate(CPlateData::Plate96);
    plate.setSampleId(loc("H12"), QStringLiteral("kept"));
    // Changing to the current size is expected to keep the well's data.
    plate.changePlateSize(CPlateData::Plate96);
    QCOMPARE(plate.wellAt(loc("H12")).sampleID(), QStringLiteral("kept"));

    plate.changePlateSize(CPlateData::Plate384);
    QCOMPARE(plate.numWells(), 384);
    const Locations all = plate.locations();
    QCOMPARE(all.size(), 384);
    // Putting the list in a set shows that no location appears twice after growing.
    QCOMPARE(QSet<CWellLocation>(all.cbegin(), all.cend()).size(), 384);
    QCOMPARE(plate.wellAt(loc("H12")).sampleID(), QStringLiteral("kept"));
    QCOMPARE(plate.wellAt(loc("P24")), CWellData());
    QCOMPARE(plate.locations(CWellLocation::Quad4).size(), 96);
}

// The plate setters create a well when asked to change one that does not exist. They trim sample
// IDs and raise negative concentrations to 0, unlike the well's own setter.
void tst_PlateData::wellEditsCreateWells()
{
    CPlateData plate(CPlateData::Plate96);
    plate.setSampleId(loc("B2"), QStringLiteral("  padded \t"));
    // Whitespace on both sides, including the tab, is removed.
    QCOMPARE(plate.wellAt(loc("B2")).sampleID(), QStringLiteral("padded"));

    // Outside the grid: the well exists but locations() does not show it.
    plate.setSampleId(loc("Q1"), QStringLiteral("beyond"));
    // An edit outside the grid creates a hidden well that wellAt can find but locations() does not
    // list.
    QCOMPARE(plate.wellAt(loc("Q1")).sampleID(), QStringLiteral("beyond"));
    QCOMPARE(plate.locations().size(), 96);
    QVERIFY(!plate.locations().contains(loc("Q1")));
    // wellAt does not add wells.
    QCOMPARE(plate.wellAt(loc("Z9")), CWellData());

    // The plate stores a negative concentration as 0.
    plate.setExpectedConcentration(loc("A1"), -5.0, 1);
    QCOMPARE(plate.wellAt(loc("A1")).expectedConcentration(1), 0.0);
    plate.setExpectedConcentrations(loc("A2"), {{1, -1.0}, {2, 6.0}});
    QCOMPARE(plate.wellAt(loc("A2")).expectedConcentrations(), (QMap<int, double>{{1, 0.0}, {2, 6.0}}));
    // The well's own setter stores -5 as given, which shows that the floor at 0 is applied only by
    // the plate.
    CWellData direct;
    direct.setExpectedConcentration(-5.0, 1);
    QCOMPARE(direct.expectedConcentration(1), -5.0);

    plate.setResponse(loc("A3"), 11.0, 1);
    plate.setAnalyteToOutlierMap(loc("A3"), {{1, true}, {4, false}});
    plate.setOutlierReason(loc("A3"), QStringLiteral("high"), 1);
    plate.addRawSignalValue(loc("A3"), QStringLiteral("Peak"), 2.0, 1);
    plate.setNoise(loc("A3"), 0.1);
    plate.setDefectsPerDetectedEvent(loc("A3"), 0.2);
    plate.setScanTime(loc("A3"), 0.3);
    plate.setRunStatus(loc("A3"), CWellData::ScanFailed);
    // One call sets the flag on every location in the list, and A5, which is not listed, keeps the
    // default.
    plate.setShouldRunWells({loc("A3"), loc("A4")}, false);
    const CWellData a3 = plate.wellAt(loc("A3"));
    QCOMPARE(a3.response(1), 11.0);
    QCOMPARE(a3.getAnalyteToOutlierMap(), (QMap<int, bool>{{1, true}, {4, false}}));
    QCOMPARE(a3.getOutlierReason(1), QStringLiteral("high"));
    QCOMPARE(a3.rawSignalValues(1).value(QStringLiteral("Peak")), 2.0);
    QCOMPARE(a3.getNoise(), 0.1);
    QCOMPARE(a3.getDefectsPerDe(), 0.2);
    QCOMPARE(a3.getScanTimeSeconds(), 0.3);
    QCOMPARE(a3.getRunStatus(), CWellData::ScanFailed);
    QVERIFY(!a3.shouldRun());
    QVERIFY(!plate.wellAt(loc("A4")).shouldRun());
    QVERIFY(plate.wellAt(loc("A5")).shouldRun());
}

// groups() lists the distinct groups that are not Blank, in the order the checks show. Name
// look-ups are case-sensitive, and a missing name gives a default Blank group.
void tst_PlateData::groupsOfPlate()
{
    CPlateData plate(CPlateData::Plate96);
    CGroupData c(CGroupData::Control);
    c.setName(QStringLiteral("C"));
    CGroupData u(CGroupData::Unknown);
    u.setName(QStringLiteral("U"));
    CGroupData named(CGroupData::Blank);
    named.setName(QStringLiteral("B"));
    plate.groupWells({loc("A1"), loc("B1")}, c);
    plate.groupWells({loc("A2")}, u);
    plate.groupWells({loc("A3")}, named);

    // The Blank group named "B" is not listed, so there are only two groups.
    const QList<CGroupData> groups = plate.groups();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).name(), QStringLiteral("C"));
    QCOMPARE(groups.at(1).name(), QStringLiteral("U"));
    QCOMPARE(plate.wellsForGroup(c), locs({"A1", "B1"}));
    QVERIFY(plate.containsGroup(QStringLiteral("C")));
    QCOMPARE(plate.groupWithName(QStringLiteral("U")).type(), CGroupData::Unknown);
    QVERIFY(!plate.containsGroup(QStringLiteral("c")));
    QCOMPARE(plate.groupWithName(QStringLiteral("missing")).type(), CGroupData::Blank);
    // A Blank group does not count as a group on the plate, whatever its name.
    QVERIFY(!plate.containsGroup(QStringLiteral("B")));

    // Ungrouping gives A1 a Blank group and removes it from the control's wells.
    plate.ungroupWells({loc("A1")});
    QCOMPARE(plate.wellsForGroup(c), locs({"B1"}));
    QCOMPARE(plate.wellAt(loc("A1")).group().type(), CGroupData::Blank);
}

// A1 is (0, 0) and C3 is (2, 2); both have even row and column and so lie in quadrant 1.
void tst_PlateData::groupEntirelyInQuad_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("wells");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inside");

    const QStringList a1c3{"A1", "C3"};
    // On a 384-well plate both wells lie in quadrant 1, so the check passes there and for the
    // whole plate.
    QTest::newRow("384, A1 and C3, quadrant 1") << 1 << a1c3 << 1 << true;
    QTest::newRow("384, A1 and C3, quadrant 2") << 1 << a1c3 << 2 << false;
    QTest::newRow("384, A1 and C3, whole plate") << 1 << a1c3 << 0 << true;
    // B2 is (1, 1), which lies in quadrant 4, so the pair is not entirely in quadrant 1.
    QTest::newRow("384, A1 and B2, quadrant 1") << 1 << QStringList{"A1", "B2"} << 1 << false;
    QTest::newRow("384, B2 and D4, quadrant 4") << 1 << QStringList{"B2", "D4"} << 4 << true;
    // On 96 wells every quadrant is the whole plate, so any quadrant contains the group.
    QTest::newRow("96, any quadrant") << 0 << a1c3 << 2 << true;
    // A group with no wells counts as not inside, even for the whole plate.
    QTest::newRow("no wells") << 1 << QStringList{} << 0 << false;
    QTest::newRow("no wells, 96") << 0 << QStringList{} << 1 << false;
}

void tst_PlateData::groupEntirelyInQuad()
{
    QFETCH(int, size);
    QFETCH(QStringList, wells);
    QFETCH(int, type);
    QFETCH(bool, inside);

    CPlateData plate{CPlateData::PlateSize(size)};
    CGroupData group(CGroupData::StandardCurve);
    group.setName(QStringLiteral("S"));
    plate.groupWells(locs(wells), group);
    QCOMPARE(plate.isGroupEntirelyInQuad(CWellLocation::LocationType(type), group), inside);
}

// resetWells clears the user fields (group, replicate number, sample ID, concentrations) and keeps
// the run data. clearRunResults then clears run values only, and only for wells in the grid.
void tst_PlateData::resetAndClear()
{
    CPlateData plate(CPlateData::Plate96);
    const CWellLocation a1 = loc("A1");
    CGroupData c(CGroupData::Control);
    c.setName(QStringLiteral("C"));
    plate.groupWells({a1}, c);
    plate.setReplicateGroup(a1, 2);
    plate.setReplicateGroup(loc("A2"), 2);
    plate.setResponse(a1, 5.0, 1);
    plate.setExpectedConcentration(a1, 4.0, 1);
    plate.setExpectedConcentration(a1, 6.0, 2); // analyte without a response
    plate.setDilutionFactor(a1, 3.0, 1);
    plate.setSampleId(a1, QStringLiteral("s"));
    plate.setOutlier(a1, true, 1);
    plate.setRunStatus(a1, CWellData::RunWithResults);
    plate.setNoise(a1, 0.5);

    // A2's partner is reset along the way, which leaves it without replicates.
    plate.resetWells({a1});
    CWellData well = plate.wellAt(a1);
    QCOMPARE(well.group().type(), CGroupData::Blank);
    QCOMPARE(well.replicateGroup(), 0);
    QCOMPARE(well.expectedConcentration(1), 0.0);
    // The concentrations are cleared through the -1 rule, so analyte 2, which has no response,
    // keeps 6.0.
    QCOMPARE(well.expectedConcentration(2), 6.0);
    QVERIFY(well.sampleID().isEmpty());
    // The dilution, the response, the outlier flag, the run status and the noise all survive the
    // reset.
    QCOMPARE(well.dilutionFactor(1), 3.0);
    QCOMPARE(well.response(1), 5.0);
    QVERIFY(well.isOutlier(1));
    QCOMPARE(well.getRunStatus(), CWellData::RunWithResults);
    QCOMPARE(well.getNoise(), 0.5);
    QVERIFY(plate.replicatesForWell(loc("A2")).isEmpty());

    // Clearing run results walks the grid in use only.
    plate.setResponse(loc("Q1"), 9.0, 1);
    plate.setScanTime(a1, 1.0);
    plate.setDefectsPerDetectedEvent(a1, 2.0);
    plate.addRawSignalValue(a1, QStringLiteral("Peak"), 1.0, 1);
    // Only wells in the grid are cleared, which is why Q1 keeps its response below.
    plate.clearRunResults();
    well = plate.wellAt(a1);
    QCOMPARE(well.response(1), 0.0);
    QCOMPARE(well.getRunStatus(), CWellData::NoRunStatus);
    QCOMPARE(well.getNoise(), 0.0);
    QCOMPARE(well.getScanTimeSeconds(), 0.0);
    QCOMPARE(well.getDefectsPerDe(), 0.0);
    // Outlier flags, raw values and dilution factors are not counted as run results and survive.
    QVERIFY(well.isOutlier(1));
    QCOMPARE(well.rawSignalValues(1).size(), 1);
    QCOMPARE(well.dilutionFactor(1), 3.0);
    QCOMPARE(plate.wellAt(loc("Q1")).response(1), 9.0);
}

// Copying user data merges concentrations and dilutions with the plate's floors applied, and sets
// the replicate number and trimmed sample ID. The target keeps its own group and response.
void tst_PlateData::copyUserData()
{
    CPlateData plate(CPlateData::Plate96);
    CGroupData c(CGroupData::Control);
    c.setName(QStringLiteral("C"));
    plate.groupWells({loc("B1")}, c);
    plate.setResponse(loc("B1"), 3.0, 1);
    plate.setExpectedConcentration(loc("B1"), 9.0, 5);

    CWellData source;
    source.setExpectedConcentrations({{1, -2.0}, {2, 7.0}});
    source.setReplicateGroup(4);
    source.setSampleID(QStringLiteral("  s  "));
    source.setDilutionFactors({{1, 0.25}, {2, 5.0}});
    CGroupData u(CGroupData::Unknown);
    u.setName(QStringLiteral("U"));
    source.setGroup(u);
    source.setResponse(8.0, 1);

    plate.copyUserDataToWell(loc("B1"), source);
    const CWellData well = plate.wellAt(loc("B1"));
    // -2.0 becomes 0.0, and analyte 5, already on the plate, stays because the maps are merged
    // rather than replaced.
    QCOMPARE(well.expectedConcentrations(), (QMap<int, double>{{1, 0.0}, {2, 7.0}, {5, 9.0}}));
    QCOMPARE(well.replicateGroup(), 4);
    QCOMPARE(well.sampleID(), QStringLiteral("s"));
    // 0.25 is raised to 1.0, while 5.0 is kept as it is.
    QCOMPARE(well.dilutionFactors(), (QMap<int, double>{{1, 1.0}, {2, 5.0}}));
    // The source's group and response are not copied.
    QCOMPARE(well.group().name(), QStringLiteral("C"));
    QCOMPARE(well.response(1), 3.0);
    plate.setReplicateGroup(loc("B2"), 4);
    // The replicate index knows the new number 4, so B2 finds B1.
    QCOMPARE(plate.replicatesForWell(loc("B2")), Locations{loc("B1")});
}

// Plate equality ignores creation time and creator but compares wells, including hidden ones,
// together with the quadrant names, the type name and the size.
void tst_PlateData::plateEquality()
{
    CPlateData a(CPlateData::Plate96);
    a.setName(QStringLiteral("P"));
    CPlateData b(CPlateData::Plate96);
    b.setName(QStringLiteral("P"));
    b.setCreatedOn(a.createdOn().addDays(2));
    b.setCreatedBy(QStringLiteral("other"));
    // These plates differ only in creation fields, so they compare equal.
    QVERIFY(a == b);

    // Only the replicate index differs: A1 now has an entry under 0.
    b.setReplicateGroup(loc("A1"), 3);
    // Setting a well back to 0 can leave an entry under 0 in the replicate index, and that must
    // not affect equality.
    b.setReplicateGroup(loc("A1"), 0);
    QVERIFY(a == b);

    std::unique_ptr<CPlateData> copy(a.clone());
    QVERIFY(*copy == a);
    QCOMPARE(copy->name(), QStringLiteral("P"));

    b.setSampleId(loc("C3"), QStringLiteral("x"));
    QVERIFY(a != b);
    CPlateData renamedQuad(a);
    renamedQuad.setQuad4Name(QStringLiteral("Q"));
    QVERIFY(a != renamedQuad);
    CPlateData typed(a);
    typed.setTypeName(QStringLiteral("Calibrator"));
    QVERIFY(a != typed);
    CPlateData hiddenWell(a);
    // A well outside the 96-well grid still makes the plates differ.
    hiddenWell.setResponse(loc("Q1"), 1.0, 1);
    QVERIFY(a != hiddenWell);
    CPlateData otherSize(CPlateData::Plate384);
    otherSize.setName(QStringLiteral("P"));
    QVERIFY(a != otherSize);
}

// A request collects updates keyed by location, with concentrations and dilutions kept per
// analyte. A later update for the same location replaces the earlier one, and values are stored
// without clamping.
void tst_PlateData::bulkUpdateRequest()
{
    BulkUpdatePlateRequest request;
    QVERIFY(request.getSampleIdUpdates().isEmpty());
    QVERIFY(request.getConcentrationUpdates(1).isEmpty());

    request.addSampleIdUpdate(loc("A1"), QStringLiteral("first"));
    // The second sample ID for A1 replaces the first.
    request.addSampleIdUpdate(loc("A1"), QStringLiteral("second"));
    request.addConcentrationUpdate(2, loc("B1"), -4.0);
    request.addConcentrationUpdate(2, loc("A1"), 5.0);
    request.addDilutionUpdate(3, loc("C1"), 0.1);

    QCOMPARE(request.getSampleIdUpdates(), (QMap<CWellLocation, QString>{{loc("A1"), "second"}}));
    // The map is keyed by location, so A1 comes before B1 whatever order they were added in.
    QCOMPARE(request.getConcentrationUpdates(2), (QMap<CWellLocation, double>{{loc("A1"), 5.0}, {loc("B1"), -4.0}}));
    QVERIFY(request.getConcentrationUpdates(3).isEmpty());
    QCOMPARE(request.getDilutionUpdates(3), (QMap<CWellLocation, double>{{loc("C1"), 0.1}}));
    // Dilution updates for analyte 3 do not appear under analyte 2.
    QVERIFY(request.getDilutionUpdates(2).isEmpty());
}

// Wells A1 to A3 and B1 to B3, count 2, dilution 10, highest concentration
// 1000 for analyte 1, on a plate without replicate numbers. Expected values
// are per well in the order A1, A2, A3, B1, B2, B3.
void tst_PlateData::createReplicateGroup_data()
{
    // The sequence is 0 for vertical, 1 for horizontal, or any other value. The order is 0 for
    // ascending and 1 for descending, and the type is a group-type number.
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("insertBlank");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QList<double>>("concentrations");
    QTest::addColumn<double>("dilution");

    // Vertical means column by column: A1 and B1 form group 1, A2 and B2 group 2, and A3 and B3
    // group 3.
    const QList<int> vertical{1, 2, 3, 1, 2, 3};
    // The levels go down by the dilution factor of 10 from the highest value: 1000, 100, 10.
    QTest::newRow("vertical, descending") << 0 << 1 << false << 0 << vertical
                                          << QList<double>{1000, 100, 10, 1000, 100, 10} << 1.0;
    // In descending order the blank takes the last level, so group 3 gets 0.
    QTest::newRow("vertical, descending, blank") << 0 << 1 << true << 0 << vertical
                                                 << QList<double>{1000, 100, 0, 1000, 100, 0} << 1.0;
    // In ascending order the lowest level, 10, goes to group 1.
    QTest::newRow("vertical, ascending") << 0 << 0 << false << 0 << vertical
                                         << QList<double>{10, 100, 1000, 10, 100, 1000} << 1.0;
    // In ascending order the blank takes the first level, so group 1 gets 0.
    QTest::newRow("vertical, ascending, blank") << 0 << 0 << true << 0 << vertical
                                                << QList<double>{0, 100, 1000, 0, 100, 1000} << 1.0;
    // Horizontal means row by row: A1 and A2, then A3 and B1, then B2 and B3.
    QTest::newRow("horizontal, descending") << 1 << 1 << false << 0 << QList<int>{1, 1, 2, 2, 3, 3}
                                            << QList<double>{1000, 1000, 100, 100, 10, 10} << 1.0;
    // For unknowns, each well stores the dilution factor of 10; the other rows keep the well's
    // default of 1.
    QTest::newRow("vertical, descending, unknowns") << 0 << 1 << false << 2 << vertical
                                                    << QList<double>{1000, 100, 10, 1000, 100, 10} << 10.0;
    // A sequence value that is neither vertical nor horizontal gives row-major order, the same as
    // horizontal.
    QTest::newRow("other sequence keeps row-major order") << 5 << 1 << false << 0 << QList<int>{1, 1, 2, 2, 3, 3}
                                                          << QList<double>{1000, 1000, 100, 100, 10, 10} << 1.0;
}

// The wells are given out of order, so numbering must follow the sequence and not the list. The
// old sample IDs are cleared, and the well groups stay Blank.
void tst_PlateData::createReplicateGroup()
{
    QFETCH(int, sequence);
    QFETCH(int, order);
    QFETCH(bool, insertBlank);
    QFETCH(int, type);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<double>, concentrations);
    QFETCH(double, dilution);

    CPlateData plate(CPlateData::Plate96);
    const Locations wells = locs({"A1", "A2", "A3", "B1", "B2", "B3"});
    // Every well starts with a sample ID so that the check can show it was cleared.
    for (const CWellLocation &well : wells)
        plate.setSampleId(well, QStringLiteral("old"));
    // Count 2 on six wells makes three replicate groups at three levels.
    const CReplicateData data = pattern(2, CReplicateData::Sequence(sequence), CReplicateData::Order(order),
                                        10.0, insertBlank, 1000.0, {1});
    // The list's own order does not matter.
    plate.createReplicateGroup(data, CGroupData::GroupType(type), locs({"B3", "A1", "B2", "A3", "B1", "A2"}));

    // The expected values follow wells, which lists A1 to B3 in row-major order.
    for (int i = 0; i < wells.size(); ++i) {
        const CWellData well = plate.wellAt(wells.at(i));
        QCOMPARE(well.replicateGroup(), numbers.at(i));
        QCOMPARE(well.expectedConcentration(1), concentrations.at(i));
        QCOMPARE(well.dilutionFactor(1), dilution);
        QVERIFY(well.sampleID().isEmpty());
        QCOMPARE(well.group().type(), CGroupData::Blank);
    }
    // Three groups were created on a plate that had none, so the highest number is 3.
    QCOMPARE(plate.currentReplicateGroupNumber(), 3);
    QCOMPARE(plate.replicatesForWell(wells.at(0)).size(), 1);
    QCOMPARE(plate.wellAt(loc("A4")).replicateGroup(), 0);
}

// The edge cases are a count that is not positive, an empty list, a short last group, a dilution
// of 1, no analyte ids, a dilution below 1 for unknowns, and a negative per-analyte highest value.
void tst_PlateData::createReplicateGroupEdges()
{
    const Locations five = locs({"A1", "A2", "A3", "A4", "A5"});
    // Each case starts from the same plate, with a sample ID, a concentration of 3 and a dilution
    // of 2 on five wells.
    auto freshPlate = [&five] {
        CPlateData plate(CPlateData::Plate96);
        for (const CWellLocation &well : five) {
            plate.setSampleId(well, QStringLiteral("old"));
            plate.setExpectedConcentration(well, 3.0, 1);
            plate.setDilutionFactor(well, 2.0, 1);
        }
        return plate;
    };

    // Count 0, or no wells: nothing at all changes.
    for (int count : {0, -1}) {
        // With a count of 0 or -1, the plate is left entirely unchanged.
        CPlateData plate = freshPlate();
        const CPlateData before = plate;
        plate.createReplicateGroup(pattern(count, CReplicateData::Horizontal, CReplicateData::Descending, 10.0, false, 1000.0, {1}),
                                   CGroupData::StandardCurve, five);
        // The plate is compared with a copy taken before the call, so any change to any well shows
        // up.
        QVERIFY(plate == before);
        QCOMPARE(plate.currentReplicateGroupNumber(), 0);
    }
    {
        CPlateData plate = freshPlate();
        const CPlateData before = plate;
        plate.createReplicateGroup(pattern(2, CReplicateData::Horizontal, CReplicateData::Descending, 10.0, false, 1000.0, {1}),
                                   CGroupData::StandardCurve, {});
        QVERIFY(plate == before);
    }

    // Five wells, count 2: groups of 2, 2 and 1 at three levels.
    {
        // Five wells in groups of two leave a last group of one well, at the third level.
        CPlateData plate = freshPlate();
        plate.createReplicateGroup(pattern(2, CReplicateData::Horizontal, CReplicateData::Descending, 10.0, false, 1000.0, {1}),
                                   CGroupData::StandardCurve, five);
        const QList<int> numbers{1, 1, 2, 2, 3};
        const QList<double> levels{1000, 1000, 100, 100, 10};
        for (int i = 0; i < five.size(); ++i) {
            QCOMPARE(plate.wellAt(five.at(i)).replicateGroup(), numbers.at(i));
            QCOMPARE(plate.wellAt(five.at(i)).expectedConcentration(1), levels.at(i));
        }
        // A5 is alone in group 3, so it has no replicates.
        QVERIFY(plate.replicatesForWell(loc("A5")).isEmpty());
    }

    // Dilution factor 1: every level is the highest concentration.
    {
        // Count 1 gives each well its own number, 1 to 5, and a dilution of 1 keeps every level at
        // 50.
        CPlateData plate = freshPlate();
        plate.createReplicateGroup(pattern(1, CReplicateData::Vertical, CReplicateData::Ascending, 1.0, false, 50.0, {1}),
                                   CGroupData::StandardCurve, five);
        for (const CWellLocation &well : five)
            QCOMPARE(plate.wellAt(well).expectedConcentration(1), 50.0);
        QCOMPARE(plate.currentReplicateGroupNumber(), 5);
    }

    // Without analyte ids only numbers and sample IDs change.
    {
        // With no analyte ids, only the replicate numbers and sample IDs change; the existing
        // concentration 3 and dilution 2 stay.
        CPlateData plate = freshPlate();
        plate.createReplicateGroup(pattern(5, CReplicateData::Vertical, CReplicateData::Descending, 10.0, false, 1000.0, {}),
                                   CGroupData::Unknown, five);
        for (const CWellLocation &well : five) {
            const CWellData data = plate.wellAt(well);
            QCOMPARE(data.replicateGroup(), 1);
            QVERIFY(data.sampleID().isEmpty());
            QCOMPARE(data.expectedConcentration(1), 3.0);
            QCOMPARE(data.dilutionFactor(1), 2.0);
        }
    }

    // Unknowns with dilution 0.5 store the well's floor of 1.0.
    {
        // One group of five wells at the first level gets 1000, and the plate raises the stored
        // dilution of 0.5 to 1.0.
        CPlateData plate = freshPlate();
        plate.createReplicateGroup(pattern(5, CReplicateData::Vertical, CReplicateData::Descending, 0.5, false, 1000.0, {1}),
                                   CGroupData::Unknown, five);
        QCOMPARE(plate.wellAt(loc("A1")).dilutionFactor(1), 1.0);
        QCOMPARE(plate.wellAt(loc("A1")).expectedConcentration(1), 1000.0);
    }

    // Per-analyte highest concentrations; a negative level is stored as 0.
    {
        // Analyte 1 uses the general 1000, while analyte 2 has its own value of -8.
        CPlateData plate = freshPlate();
        CReplicateData data = pattern(5, CReplicateData::Vertical, CReplicateData::Descending, 10.0, false, 1000.0, {1, 2});
        data.setHighestConcentration(-8.0, 2);
        plate.createReplicateGroup(data, CGroupData::StandardCurve, five);
        QCOMPARE(plate.wellAt(loc("A3")).expectedConcentration(1), 1000.0);
        // The negative level is stored as 0, because the plate applies its floor.
        QCOMPARE(plate.wellAt(loc("A3")).expectedConcentration(2), 0.0);
    }
}

// New numbers start above the plate's highest number, even when the wells being regrouped are the
// ones that hold it. Renumbering then closes the gaps.
void tst_PlateData::regroupFromMaximum()
{
    CPlateData plate(CPlateData::Plate96);
    plate.setReplicateGroup(loc("A1"), 4);
    plate.setReplicateGroup(loc("A2"), 4);
    plate.setReplicateGroup(loc("B1"), 2);

    // The regrouped wells held the plate's highest number: new numbers start above it.
    plate.createReplicateGroup(pattern(1, CReplicateData::Horizontal, CReplicateData::Descending, 1.0, false, 0.0, {}),
                               CGroupData::Control, locs({"A1", "A2"}));
    // The highest number was 4, so the two wells get 5 and 6 with a count of 1, and each has no
    // partner.
    QCOMPARE(plate.wellAt(loc("A1")).replicateGroup(), 5);
    QCOMPARE(plate.wellAt(loc("A2")).replicateGroup(), 6);
    QVERIFY(plate.replicatesForWell(loc("A1")).isEmpty());

    // The numbers in use are 2, 5 and 6, which become 1, 2 and 3 in ascending order.
    plate.renumberReplicates();
    QCOMPARE(plate.wellAt(loc("B1")).replicateGroup(), 1);
    QCOMPARE(plate.wellAt(loc("A1")).replicateGroup(), 2);
    QCOMPARE(plate.wellAt(loc("A2")).replicateGroup(), 3);
    QCOMPARE(plate.currentReplicateGroupNumber(), 3);
}

// Renumbering maps the distinct non-zero numbers, in ascending order, to 1, 2, 3 and so on, and
// leaves 0 as 0. Running it again changes nothing.
void tst_PlateData::renumberReplicates()
{
    CPlateData plate(CPlateData::Plate96);
    plate.setReplicateGroup(loc("A1"), 3);
    plate.setReplicateGroup(loc("A2"), 3);
    plate.setReplicateGroup(loc("B1"), 7);
    plate.setReplicateGroup(loc("C1"), 5);
    plate.setReplicateGroup(loc("D1"), 6);
    plate.setReplicateGroup(loc("D1"), 0); // leaves an entry under 0

    // 3 becomes 1, 5 becomes 2 and 7 becomes 3; the entry left under 0 does not count as a number.
    plate.renumberReplicates();
    QCOMPARE(plate.wellAt(loc("A1")).replicateGroup(), 1);
    QCOMPARE(plate.wellAt(loc("A2")).replicateGroup(), 1);
    QCOMPARE(plate.wellAt(loc("C1")).replicateGroup(), 2);
    QCOMPARE(plate.wellAt(loc("B1")).replicateGroup(), 3);
    // D1 stays at 0, and having no number it has no replicates.
    QCOMPARE(plate.wellAt(loc("D1")).replicateGroup(), 0);
    QCOMPARE(plate.replicatesForWell(loc("A1")), Locations{loc("A2")});
    QVERIFY(plate.replicatesForWell(loc("B1")).isEmpty());
    QVERIFY(plate.replicatesForWell(loc("D1")).isEmpty());

    // Renumbering numbers already without gaps changes nothing.
    const CPlateData before = plate;
    // The numbers are already 1 to 3 without gaps, so a second pass leaves the plate equal to the
    // copy.
    plate.renumberReplicates();
    QVERIFY(plate == before);
}

// Replicates are the other wells with the same non-zero number, excluding the well itself, in
// location order and not in the order they were set.
void tst_PlateData::replicatesForWell()
{
    CPlateData plate(CPlateData::Plate96);
    for (const char *well : {"A3", "A1", "A2"})
        plate.setReplicateGroup(loc(well), 2);
    // The numbers were set in the order A3, A1, A2, but the list comes back as A1 then A3.
    QCOMPARE(texts(plate.replicatesForWell(loc("A2"))), QStringList({"A1", "A3"}));
    QCOMPARE(texts(plate.replicatesForWell(loc("A3"))), QStringList({"A1", "A2"}));
    QVERIFY(plate.replicatesForWell(loc("B5")).isEmpty());

    // Moving A1 to number 1 removes it from group 2, leaving A1 alone.
    plate.setReplicateGroup(loc("A1"), 1);
    QCOMPARE(texts(plate.replicatesForWell(loc("A2"))), QStringList({"A3"}));
    QVERIFY(plate.replicatesForWell(loc("A1")).isEmpty());
}

// The sort puts higher concentrations first.
void tst_PlateData::sortByExpectedConcentration_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("order"); // positions of the input, as the passes leave them

    // Each expected order matches repeated passes that swap neighbours whenever the right value is
    // greater. Take 1, 2, NaN, 3, 4: the passes swap 1 with 2 and 3 with 4 but never across the
    // NaN, which gives positions 1, 0, 2, 4, 3.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 30 comes first, then 20, then the two 10s in their input order, positions 0 before 2, so
    // equal values keep their order.
    QTest::newRow("10, 30, 10, 20") << QList<double>{10, 30, 10, 20} << QList<int>{1, 3, 0, 2};
    QTest::newRow("already descending") << QList<double>{3, 2, 1} << QList<int>{0, 1, 2};
    QTest::newRow("all equal") << QList<double>{1, 1, 1} << QList<int>{0, 1, 2};
    QTest::newRow("single") << QList<double>{4} << QList<int>{0};
    QTest::newRow("empty") << QList<double>{} << QList<int>{};
    // NaN never compares greater, nor does anything compare greater than it.
    QTest::newRow("NaN first") << QList<double>{nan, 5, 10} << QList<int>{0, 2, 1};
    // 5 against NaN and NaN against 10 both fail the greater test, and 1 is not greater than 10,
    // so nothing moves.
    QTest::newRow("NaN blocks passage") << QList<double>{5, nan, 10, 1} << QList<int>{0, 1, 2, 3};
    // The NaN splits the list into two parts, and each part is sorted on its own.
    QTest::newRow("NaN in the middle") << QList<double>{1, 2, nan, 3, 4} << QList<int>{1, 0, 2, 4, 3};
    QTest::newRow("all NaN") << QList<double>{nan, nan} << QList<int>{0, 1};
}

// Analyte 3 is used throughout, so only its concentrations decide the order.
void tst_PlateData::sortByExpectedConcentration()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, order);

    CPlateData plate(CPlateData::Plate384);
    Locations input;
    for (int i = 0; i < values.size(); ++i) {
        // Placing each well on the diagonal gives every value its own location; up to five fit
        // easily on the 384-well plate.
        const CWellLocation well(i, i);
        plate.setExpectedConcentration(well, values.at(i), 3);
        input.append(well);
    }
    Locations sorted = input;
    // The list is sorted in place, and the test compares it with the input rearranged by the
    // expected positions.
    plate.sortByExpectedConcentration(sorted, 3);
    Locations expected;
    for (int position : order)
        expected.append(input.at(position));
    QCOMPARE(texts(sorted), texts(expected));
}

// Replicate numbers sort in ascending order.
void tst_PlateData::sortByReplicateNumber()
{
    CPlateData plate(CPlateData::Plate96);
    plate.setReplicateGroup(loc("A1"), 2);
    plate.setReplicateGroup(loc("B2"), 1);
    plate.setReplicateGroup(loc("A2"), 1);
    // C1 has number 0; Q1 has no well and counts as 0.
    Locations list = locs({"A1", "Q1", "B2", "C1", "A2"});
    // A location that has no well counts as number 0, the same as a well whose number is 0.
    plate.sortByReplicateNumber(list);
    // Ties come out in location order: C1 before Q1 at 0, and A2 before B2 at 1, although the
    // input lists them the other way round.
    QCOMPARE(texts(list), QStringList({"C1", "Q1", "A2", "B2", "A1"}));

    // A location without a well sorts as concentration 0.
    plate.setExpectedConcentration(loc("A1"), 5.0, 1);
    // Q1 has no well, so its concentration reads as 0.
    Locations byConcentration = locs({"Q1", "A1"});
    plate.sortByExpectedConcentration(byConcentration, 1);
    // The sort is descending, so A1 at 5.0 comes before Q1 at 0.
    QCOMPARE(texts(byConcentration), QStringList({"A1", "Q1"}));
}

// Both comparators are strict. Horizontal is row-major and vertical is column-major. Each returns
// false for equal locations, as std::sort requires.
void tst_PlateData::sequenceComparators()
{
    // Row-major: A2 is in row 0, so it comes before B1 in row 1.
    QVERIFY(horizontalSequenceComparator(loc("A2"), loc("B1")));
    QVERIFY(!horizontalSequenceComparator(loc("B1"), loc("A2")));
    // Column-major: B1 is in column 1, so it comes before A2 in column 2.
    QVERIFY(verticalSequenceComparator(loc("B1"), loc("A2")));
    QVERIFY(!verticalSequenceComparator(loc("A2"), loc("B1")));
    QVERIFY(verticalSequenceComparator(loc("A1"), loc("B1")));
    QVERIFY(!verticalSequenceComparator(loc("A1"), loc("A1")));
    QVERIFY(!horizontalSequenceComparator(loc("A1"), loc("A1")));

    Locations list = locs({"B2", "A1", "B1", "A2"});
    // Sorting with the vertical comparator goes down each column, then moves to the next column.
    std::sort(list.begin(), list.end(), verticalSequenceComparator);
    QCOMPARE(texts(list), QStringList({"A1", "B1", "A2", "B2"}));
}

// QTEST_MAIN creates the application object that fits the Qt modules linked in, which the icon and
// pixmap checks need. The moc include is required because the test class with Q_OBJECT is defined
// in this source file.
QTEST_MAIN(tst_PlateData)
#include "tst_platedata.moc"
