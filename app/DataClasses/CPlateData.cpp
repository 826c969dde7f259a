/*
 * Implements a plate as a map from well location to well data, iterated row by row, with two
 * indexes beside it: a count of wells per named group and a multimap from replicate number to
 * locations. Setters reach wells through wellRef, which inserts a missing well, so writing to any
 * location creates it. Group changes must go through groupWells and replicate numbers through
 * setReplicateGroup, or the indexes drift from the wells. A 96-well plate uses the upper-left
 * corner of the 384 grid; shrinking only resets the outer wells, and locations() hides them.
 */
#include "CPlateData.h"

#include "CReplicateData.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Quadrants interleave: Quad1 is even row and even column, Quad2 even row and odd column, Quad3
// odd row and even column, Quad4 both odd. For example, (1, 2) is in Quad3. Any other type matches
// every well.
bool inQuadrant(const CWellLocation &location, CWellLocation::LocationType type)
{
    // Bitwise parity is also right for negative coordinates.
    const bool oddRow = (location.row() & 1) != 0;
    const bool oddColumn = (location.col() & 1) != 0;
    switch (type) {
    case CWellLocation::Quad1:
        return !oddRow && !oddColumn;
    case CWellLocation::Quad2:
        return !oddRow && oddColumn;
    case CWellLocation::Quad3:
        return oddRow && !oddColumn;
    case CWellLocation::Quad4:
        return oddRow && oddColumn;
    default:
        return true;
    }
}

} // namespace

// m_ungroupedGroup is the Blank group that ungroupWells assigns, and groupWithName returns it when
// no well carries the name.
CPlateData::CPlateData(PlateSize size)
    : m_plateSize(size)
    , m_typeName(QStringLiteral("Unknown"))
    , m_ungroupedGroup(CGroupData::Blank)
    , m_quad1Name(QStringLiteral("Quadrant 1"))
    , m_quad2Name(QStringLiteral("Quadrant 2"))
    , m_quad3Name(QStringLiteral("Quadrant 3"))
    , m_quad4Name(QStringLiteral("Quadrant 4"))
{
    populatePlate(size);
}

CPlateData::CPlateData(const CPlateData &other) = default;

CPlateData &CPlateData::operator=(const CPlateData &other) = default;

CPlateData::~CPlateData() = default;

CPlateData *CPlateData::clone() const
{
    return new CPlateData(*this);
}

// Starts from an empty map; a size other than Plate384 or Plate96 leaves the plate without wells.
void CPlateData::populatePlate(PlateSize size)
{
    m_wells.clear();
    m_groupWellCounts.clear();
    switch (size) {
    case Plate384:
        populatePlate(0, ROWS_384_WELL_PLATE, 0, COLUMNS_384_WELL_PLATE);
        break;
    case Plate96:
        populatePlate(0, ROWS_96_WELL_PLATE, 0, COLUMNS_96_WELL_PLATE);
        break;
    default:
        break;
    }
}

// End bounds are exclusive. Wells already present keep their data, which lets changePlateSize grow
// a plate without touching its existing corner.
void CPlateData::populatePlate(int firstRow, int endRow, int firstColumn, int endColumn)
{
    // One new well copied everywhere: building a group per well is the costly part.
    const CWellData newWell;
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = firstColumn; column < endColumn; ++column) {
            const CWellLocation location(row, column);
            if (!m_wells.contains(location))
                m_wells.insert(location, newWell);
        }
    }
}

void CPlateData::removeWells(int firstRow, int endRow, int firstColumn, int endColumn)
{
    // The wells stay in the map. They are only ungrouped and have their replicate number,
    // concentration and sample id cleared.
    resetWells(rangeLocations(firstRow, endRow, firstColumn, endColumn));
}

void CPlateData::changePlateSize(PlateSize size)
{
    if (size == m_plateSize)
        return;
    if (size == Plate96) {
        // First the columns beyond the 96 grid in every row, then the rows beyond it across all
        // columns; the corner where both strips meet is reset twice.
        removeWells(0, ROWS_384_WELL_PLATE, COLUMNS_96_WELL_PLATE, COLUMNS_384_WELL_PLATE);
        removeWells(ROWS_96_WELL_PLATE, ROWS_384_WELL_PLATE, 0, COLUMNS_384_WELL_PLATE);
    } else if (size == Plate384 && m_wells.size() < ROWS_384_WELL_PLATE * COLUMNS_384_WELL_PLATE) {
        populatePlate(0, ROWS_384_WELL_PLATE, COLUMNS_96_WELL_PLATE, COLUMNS_384_WELL_PLATE);
        populatePlate(ROWS_96_WELL_PLATE, ROWS_384_WELL_PLATE, 0, COLUMNS_384_WELL_PLATE);
    }
    m_plateSize = size;
}

int CPlateData::numWells() const
{
    // Derived from the size, not the map: after a shrink the map still holds the wells of the
    // larger size.
    return m_plateSize == Plate384 ? ROWS_384_WELL_PLATE * COLUMNS_384_WELL_PLATE
                                   : ROWS_96_WELL_PLATE * COLUMNS_96_WELL_PLATE;
}

CPlateData::PlateSize CPlateData::plateSize() const
{
    return m_plateSize;
}

QList<CWellLocation> CPlateData::locations() const
{
    // For Plate384 every key; for any other size only wells inside the 96 corner, which hides the
    // wells kept from a larger size.
    if (m_plateSize == Plate384)
        return m_wells.keys();
    QList<CWellLocation> result;
    result.reserve(ROWS_96_WELL_PLATE * COLUMNS_96_WELL_PLATE);
    for (auto it = m_wells.keyBegin(); it != m_wells.keyEnd(); ++it) {
        if (it->row() < ROWS_96_WELL_PLATE && it->col() < COLUMNS_96_WELL_PLATE)
            result.append(*it);
    }
    return result;
}

QList<CWellLocation> CPlateData::locations(const CWellLocation::LocationType &type) const
{
    // A quadrant is honoured only on a 384 plate. Otherwise, or for a type outside the four
    // quadrants, the plain location list is returned.
    if (m_plateSize != Plate384 || type < CWellLocation::Quad1 || type > CWellLocation::Quad4)
        return locations();
    QList<CWellLocation> result;
    for (auto it = m_wells.keyBegin(); it != m_wells.keyEnd(); ++it) {
        if (inQuadrant(*it, type))
            result.append(*it);
    }
    return result;
}

CWellLocation CPlateData::wellLocationAt(int index) const
{
    // The index counts visible wells in row-major order and must lie within locations().
    return locations().at(index);
}

CWellData CPlateData::wellAt(const CWellLocation &location) const
{
    const auto it = m_wells.constFind(location);
    // A missing well gives a default well and is not inserted, unlike the setters.
    return it == m_wells.constEnd() ? CWellData() : *it;
}

CWellData CPlateData::wellAt(int index) const
{
    return wellAt(wellLocationAt(index));
}

void CPlateData::setSampleId(const CWellLocation &location, const QString &sampleId)
{
    // Stored trimmed, so " A1 " and "A1" end up the same sample id.
    wellRef(location).setSampleID(sampleId.trimmed());
}

void CPlateData::setExpectedConcentration(const CWellLocation &location, double concentration, int analyteId)
{
    // Anything below MIN_CONC, negatives included, is stored as exactly 0.
    if (concentration < MIN_CONC)
        concentration = 0.0;
    wellRef(location).setExpectedConcentration(concentration, analyteId);
}

void CPlateData::setExpectedConcentrations(const CWellLocation &location, const QMap<int, double> &concentrations)
{
    for (auto it = concentrations.cbegin(); it != concentrations.cend(); ++it)
        setExpectedConcentration(location, it.value(), it.key());
}

void CPlateData::setDilutionFactor(const CWellLocation &location, const double &dilutionFactor, int analyteId)
{
    wellRef(location).setDilutionFactor(dilutionFactor, analyteId);
}

void CPlateData::setDilutionFactors(const CWellLocation &location, const QMap<int, double> &dilutionFactors)
{
    // Unlike concentrations, dilution factors are passed on without clamping.
    CWellData &well = wellRef(location);
    for (auto it = dilutionFactors.cbegin(); it != dilutionFactors.cend(); ++it)
        well.setDilutionFactor(it.value(), it.key());
}

void CPlateData::setResponse(const CWellLocation &location, double response, int analyteId)
{
    wellRef(location).setResponse(response, analyteId);
}

void CPlateData::setRawSignalValues(const CWellLocation &location, const QMap<QString, double> &values, int analyteId)
{
    wellRef(location).setRawSignalValues(values, analyteId);
}

void CPlateData::addRawSignalValue(const CWellLocation &location, const QString &name, double value, int analyteId)
{
    wellRef(location).addRawSignalValue(name, value, analyteId);
}

void CPlateData::addRawSignalValues(const QList<CWellLocation> &locations, const QString &name,
                                    const QList<double> &values, int analyteId)
{
    // The map iterates row by row: the next location is usually the next
    // well, found without a search.
    auto it = m_wells.begin();
    for (qsizetype w = 0; w < locations.size(); ++w) {
        const CWellLocation &location = locations.at(w);
        // The search runs only when the iterator is not already on the wanted location. For
        // locations in row-major order, every step after the first is a plain increment. locations
        // and values are paired by position.
        if (it == m_wells.end() || it.key() != location) {
            it = m_wells.find(location);
            if (it == m_wells.end())
                it = m_wells.insert(location, CWellData());
        }
        it->addRawSignalValue(name, values.at(w), analyteId);
        // Moves past the well just written, as the guess for the next location.
        ++it;
    }
}

void CPlateData::setOutlier(const CWellLocation &location, bool outlier, int analyteId)
{
    wellRef(location).setOutlier(outlier, analyteId);
}

void CPlateData::setOutlierReason(const CWellLocation &location, QString reason, int analyteId)
{
    wellRef(location).setOutlierReason(reason, analyteId);
}

void CPlateData::setAnalyteToOutlierMap(const CWellLocation &location, const QMap<int, bool> &outliers)
{
    CWellData &well = wellRef(location);
    for (auto it = outliers.cbegin(); it != outliers.cend(); ++it)
        well.setOutlier(it.value(), it.key());
}

void CPlateData::setNoise(const CWellLocation &location, double noise)
{
    wellRef(location).setNoise(noise);
}

void CPlateData::setDefectsPerDetectedEvent(const CWellLocation &location, double defectsPerDe)
{
    wellRef(location).setDefectsPerDe(defectsPerDe);
}

void CPlateData::setScanTime(const CWellLocation &location, double seconds)
{
    wellRef(location).setScanTimeSeconds(seconds);
}

void CPlateData::setRunStatus(const CWellLocation &location, CWellData::WellRunStatus status)
{
    wellRef(location).setRunStatus(status);
}

void CPlateData::setShouldRunWells(const QList<CWellLocation> &locations, bool shouldRun)
{
    for (const CWellLocation &location : locations)
        wellRef(location).setShouldRun(shouldRun);
}

void CPlateData::setReplicateGroup(const CWellLocation &location, int replicateGroup)
{
    CWellData &well = wellRef(location);
    // Moves the location from its old number's entry to the new one. Setting the well alone would
    // leave replicatesForWell returning stale members.
    m_replicateIndex.remove(well.replicateGroup(), location);
    well.setReplicateGroup(replicateGroup);
    m_replicateIndex.insert(replicateGroup, location);
}

void CPlateData::groupWells(const QList<CWellLocation> &locations, const CGroupData &group)
{
    // Blank groups are never counted, so ungrouping only decrements.
    const bool named = group.type() != CGroupData::Blank;
    for (const CWellLocation &location : locations) {
        CWellData &well = wellRef(location);
        const CGroupData old = well.group();
        if (old.type() != CGroupData::Blank) {
            const auto count = m_groupWellCounts.find(old.name());
            // The count is keyed by name and dropped at zero. A group with 2 wells regrouped one
            // well at a time goes 2, 1, then disappears, and containsGroup turns false.
            if (count != m_groupWellCounts.end() && --count.value() <= 0)
                m_groupWellCounts.erase(count);
        }
        well.setGroup(group);
        if (named)
            ++m_groupWellCounts[group.name()];
    }
}

void CPlateData::ungroupWells(const QList<CWellLocation> &locations)
{
    // Each well's old named group loses one from its count through groupWells.
    groupWells(locations, m_ungroupedGroup);
}

void CPlateData::copyUserDataToWell(const CWellLocation &location, const CWellData &well)
{
    // Copies only user-entered fields through the setters, so concentrations are clamped, the
    // sample id is trimmed and the replicate index is updated. Group, run results and outlier
    // flags are not copied.
    setExpectedConcentrations(location, well.expectedConcentrations());
    setReplicateGroup(location, well.replicateGroup());
    setSampleId(location, well.sampleID());
    setDilutionFactors(location, well.dilutionFactors());
}

void CPlateData::resetWells(QList<CWellLocation> locations)
{
    // Ungroups the whole list in one call, then clears each well's replicate number, concentration
    // and sample id. Dilution factors and run results are left as they are.
    ungroupWells(locations);
    for (const CWellLocation &location : std::as_const(locations)) {
        setReplicateGroup(location, 0);
        setExpectedConcentration(location, 0.0, -1);
        setSampleId(location, QString());
    }
}

void CPlateData::clearRunResults()
{
    // Only visible locations are cleared; wells hidden outside a 96 plate keep their results.
    const QList<CWellLocation> inUse = locations();
    for (const CWellLocation &location : inUse) {
        CWellData &well = wellRef(location);
        well.setRunStatus(CWellData::NoRunStatus);
        well.setResponse(0.0, -1);
        well.setDefectsPerDe(0.0);
        well.setScanTimeSeconds(0.0);
        well.setNoise(0.0);
    }
}

QList<CGroupData> CPlateData::groups() const
{
    QList<CGroupData> result;
    for (const CWellData &well : m_wells) {
        const CGroupData group = well.group();
        // Distinctness uses full equality. Two groups with the same name but different
        // descriptions both appear, in the order their first wells occur.
        if (group.type() == CGroupData::Blank || result.contains(group))
            continue;
        result.append(group);
    }
    return result;
}

bool CPlateData::containsGroup(const QString &name) const
{
    // Answers from the count index without scanning the wells; a name is present only while at
    // least one well carries it.
    return m_groupWellCounts.contains(name);
}

CGroupData CPlateData::groupWithName(const QString &name) const
{
    // Falls back to the Blank group when no well carries the name.
    const QList<CGroupData> all = groups();
    for (const CGroupData &group : all) {
        if (group.name() == name)
            return group;
    }
    return m_ungroupedGroup;
}

QList<CWellLocation> CPlateData::wellsForGroup(const CGroupData &group) const
{
    // Matches by name, description and type, and also finds hidden wells outside a 96 plate.
    QList<CWellLocation> result;
    for (auto it = m_wells.cbegin(); it != m_wells.cend(); ++it) {
        if (it.value().group() == group)
            result.append(it.key());
    }
    return result;
}

bool CPlateData::isGroupEntirelyInQuad(const CWellLocation::LocationType &type, const CGroupData &group) const
{
    const QList<CWellLocation> members = wellsForGroup(group);
    // An empty group is never inside a quadrant, while WholePlate accepts any non-empty group.
    if (members.isEmpty())
        return false;
    if (type == CWellLocation::WholePlate)
        return true;
    // Both lists come out of the map in row-major order.
    const QList<CWellLocation> quadrant = locations(type);
    // binary_search relies on both lists sharing the map's order. On a non-384 plate
    // locations(type) is the 96 corner, so a member outside it fails the test.
    return std::all_of(members.cbegin(), members.cend(), [&quadrant](const CWellLocation &location) {
        return std::binary_search(quadrant.cbegin(), quadrant.cend(), location);
    });
}

QString CPlateData::typeName() const
{
    return m_typeName;
}

void CPlateData::setTypeName(const QString &typeName)
{
    m_typeName = typeName;
}

QString CPlateData::quad1Name() const
{
    return m_quad1Name;
}

QString CPlateData::quad2Name() const
{
    return m_quad2Name;
}

QString CPlateData::quad3Name() const
{
    return m_quad3Name;
}

QString CPlateData::quad4Name() const
{
    return m_quad4Name;
}

void CPlateData::setQuad1Name(const QString &name)
{
    m_quad1Name = name;
}

void CPlateData::setQuad2Name(const QString &name)
{
    m_quad2Name = name;
}

void CPlateData::setQuad3Name(const QString &name)
{
    m_quad3Name = name;
}

void CPlateData::setQuad4Name(const QString &name)
{
    m_quad4Name = name;
}

QString CPlateData::quadName(const CWellLocation::LocationType &type) const
{
    switch (type) {
    case CWellLocation::Quad1:
        return m_quad1Name;
    case CWellLocation::Quad2:
        return m_quad2Name;
    case CWellLocation::Quad3:
        return m_quad3Name;
    case CWellLocation::Quad4:
        return m_quad4Name;
    default:
        // WholePlate, or any type that is not a quadrant, gives the plate's own name.
        return name();
    }
}

int CPlateData::currentReplicateGroupNumber() const
{
    // Scans every well, hidden ones included; 0 when no well has a number.
    int highest = 0;
    for (const CWellData &well : m_wells)
        highest = std::max(highest, well.replicateGroup());
    return highest;
}

void CPlateData::createReplicateGroup(CReplicateData pattern, CGroupData::GroupType type,
                                      QList<CWellLocation> locations)
{
    const int count = pattern.replicateCount();
    // The list is a copy. Row-major order comes first, and a Vertical sequence turns it
    // column-major; any other sequence keeps row-major.
    std::sort(locations.begin(), locations.end());
    if (count < 1)
        return;
    if (pattern.sequence() == CReplicateData::Vertical)
        std::stable_sort(locations.begin(), locations.end(), verticalSequenceComparator);
    else if (pattern.sequence() == CReplicateData::Horizontal)
        std::stable_sort(locations.begin(), locations.end(), horizontalSequenceComparator);

    const int wellCount = int(locations.size());
    // Ceiling division: 7 wells in replicates of 3 give 3 slices of 3, 3 and 1 wells.
    const int slices = (wellCount + count - 1) / count;
    const double dilution = pattern.dilutionFactor();
    const bool ascending = pattern.order() == CReplicateData::Ascending;
    // The blank takes the most diluted slice: the first when ascending, the last when descending.
    const int blankSlice = ascending ? 0 : slices - 1;
    const QList<int> analyteIds = pattern.analyteIds();

    for (int k = 0; k < slices; ++k) {
        // Evaluated per slice, so every slice lands above all numbers on the
        // plate, the listed wells' old numbers included.
        const int number = currentReplicateGroupNumber() + 1;
        const int sliceEnd = std::min(wellCount, (k + 1) * count);
        // Ascending puts the strongest dilution first. With highest 100, dilution 10 and 3 slices,
        // powers are 2, 1, 0, giving 1, 10 and 100; descending gives 100, 10 and 1.
        const double power = ascending ? slices - 1 - k : k;
        for (int i = k * count; i < sliceEnd; ++i) {
            const CWellLocation &location = locations.at(i);
            setReplicateGroup(location, number);
            // Fetched after setReplicateGroup, which has already updated the index.
            CWellData &well = wellRef(location);
            well.setSampleID(QString());
            for (int analyteId : analyteIds) {
                double concentration = pattern.highestConcentration(analyteId) / std::pow(dilution, power);
                if (pattern.insertBlank() && k == blankSlice)
                    concentration = 0.0;
                if (concentration < MIN_CONC)
                    concentration = 0.0;
                well.setExpectedConcentration(concentration, analyteId);
                // Only Unknown groups keep the dilution factor; standards and controls get 0.
                well.setDilutionFactor(type == CGroupData::Unknown ? dilution : 0.0, analyteId);
            }
        }
    }
}

void CPlateData::renumberReplicates()
{
    // Compacts numbers to 1, 2, 3 in the order of the old numbers, so 2, 5, 5, 9 become 1, 2, 2,
    // 3. Members come from the old index, since the loop rewrites wells while it reads them.
    const QMultiMap<int, CWellLocation> oldIndex = m_replicateIndex;
    QMultiMap<int, CWellLocation> newIndex;
    QSet<CWellLocation> renumbered;

    auto numberAt = [this](const CWellLocation &location) {
        const auto it = m_wells.constFind(location);
        return it == m_wells.constEnd() ? 0 : it->replicateGroup();
    };
    QList<CWellLocation> ordered = locations();
    std::stable_sort(ordered.begin(), ordered.end(), [&numberAt](const CWellLocation &a, const CWellLocation &b) {
        return numberAt(a) < numberAt(b);
    });

    int next = 1;
    for (const CWellLocation &location : std::as_const(ordered)) {
        // A group is handled once, at its first member in sorted order; its other members are
        // skipped here.
        if (renumbered.contains(location))
            continue;
        const int number = numberAt(location);
        // Wells with number 0 are not numbered and stay out of the new index.
        if (number <= 0)
            continue;
        QList<CWellLocation> members = oldIndex.values(number);
        std::sort(members.begin(), members.end());
        for (const CWellLocation &member : std::as_const(members)) {
            wellRef(member).setReplicateGroup(next);
            newIndex.insert(next, member);
            renumbered.insert(member);
        }
        ++next;
    }
    m_replicateIndex = newIndex;
}

QList<CWellLocation> CPlateData::replicatesForWell(const CWellLocation &location) const
{
    // Read in place: a copy of the well for one number costs more than the rest.
    const auto it = m_wells.constFind(location);
    const int number = it == m_wells.constEnd() ? 0 : it->replicateGroup();
    if (number == 0)
        return {};
    // The other wells with the same number, in row-major order and without the well itself; empty
    // for number 0 or a missing well.
    QList<CWellLocation> result = m_replicateIndex.values(number);
    result.removeOne(location);
    std::sort(result.begin(), result.end());
    return result;
}

void CPlateData::sortByExpectedConcentration(QList<CWellLocation> &locations, int analyteId) const
{
    if (locations.size() < 2)
        return;
    // Sorts by descending expected concentration of the analyte; a location with no well counts as
    // 0.
    QList<std::pair<double, CWellLocation>> entries;
    entries.reserve(locations.size());
    for (const CWellLocation &location : std::as_const(locations)) {
        const auto it = m_wells.constFind(location);
        entries.append({it == m_wells.constEnd() ? 0.0 : it->expectedConcentration(analyteId), location});
    }
    // Passes over neighbouring pairs, not a library sort: the values may be
    // NaN (read from files), which a library sort's comparator must never see,
    // while a strict "greater" between neighbours stays well defined.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
            // Only a strictly greater value moves forward, so equal values keep their relative
            // order and the passes end once nothing moves.
            if (entries.at(i + 1).first > entries.at(i).first) {
                entries.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        locations[i] = entries.at(i).second;
}

void CPlateData::sortByReplicateNumber(QList<CWellLocation> &locations) const
{
    QList<std::pair<int, CWellLocation>> entries;
    entries.reserve(locations.size());
    for (const CWellLocation &location : std::as_const(locations)) {
        const auto it = m_wells.constFind(location);
        entries.append({it == m_wells.constEnd() ? 0 : it->replicateGroup(), location});
    }
    // Ascending by number; pairs break ties by location, so wells with equal numbers come out in
    // row-major order.
    std::stable_sort(entries.begin(), entries.end());
    for (qsizetype i = 0; i < entries.size(); ++i)
        locations[i] = entries.at(i).second;
}

bool CPlateData::operator==(const CPlateData &other) const
{
    // The replicate index and group counts are not compared, since both follow from the wells.
    return name() == other.name()
        && m_typeName == other.m_typeName
        && description() == other.description()
        && groups() == other.groups()
        && m_plateSize == other.m_plateSize
        && m_wells == other.m_wells
        && m_quad1Name == other.m_quad1Name
        && m_quad2Name == other.m_quad2Name
        && m_quad3Name == other.m_quad3Name
        && m_quad4Name == other.m_quad4Name;
}

bool CPlateData::operator!=(const CPlateData &other) const
{
    return !(*this == other);
}

// Every setter goes through here, so writing to a location outside the plate adds a well to the
// map.
CWellData &CPlateData::wellRef(const CWellLocation &location)
{
    // QMap's operator[] puts a new well there when there is none.
    return m_wells[location];
}

QList<CWellLocation> CPlateData::rangeLocations(int firstRow, int endRow, int firstColumn, int endColumn)
{
    // End bounds are exclusive, in row-major order.
    QList<CWellLocation> result;
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = firstColumn; column < endColumn; ++column)
            result.append(CWellLocation(row, column));
    }
    return result;
}

bool horizontalSequenceComparator(const CWellLocation &a, const CWellLocation &b)
{
    // The locations' own order, the same one the map iterates in.
    return a < b;
}

bool verticalSequenceComparator(const CWellLocation &a, const CWellLocation &b)
{
    // Column-major: down each column before the next, so (1, 0) comes before (0, 1).
    if (a.col() != b.col())
        return a.col() < b.col();
    return a.row() < b.row();
}
