#pragma once

#include "CGroupData.h"
#include "CTestData.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>

class CReplicateData;

// One plate of a test: its size, a well for every position (keyed by
// location, iterated row by row), the groups its wells form, the index of
// replicate groups and the names of its four quadrants. Owned by the plates
// manager, which makes every edit; undo keeps whole copies made by clone().
//
// Wells are never removed: shrinking to 96 wells resets the outer wells and
// keeps them, so locations() (the grid in use) may show fewer wells than the
// map holds.
class CPlateData : public CTestData
{
public:
    enum PlateSize : qint32 {
        Plate96 = 0,
        Plate384 = 1
    };

    static constexpr qint32 ROWS_96_WELL_PLATE = 8;
    static constexpr qint32 COLUMNS_96_WELL_PLATE = 12;
    static constexpr qint32 ROWS_384_WELL_PLATE = 16;
    static constexpr qint32 COLUMNS_384_WELL_PLATE = 24;
    // Expected concentrations below this are stored as 0.
    static constexpr double MIN_CONC = 0.0;

    explicit CPlateData(PlateSize size);
    CPlateData(const CPlateData &other);
    CPlateData &operator=(const CPlateData &other);
    ~CPlateData() override;

    CPlateData *clone() const override;

    // Empties the wells and fills the size's grid with new wells. The
    // replicate index is left as it is, so this is only sound on a new plate.
    void populatePlate(PlateSize size);
    // Adds a new well at each position of the range (ends exclusive) that has none.
    void populatePlate(int firstRow, int endRow, int firstColumn, int endColumn);
    // Resets the wells of the range (ends exclusive); they stay in the map.
    void removeWells(int firstRow, int endRow, int firstColumn, int endColumn);
    void changePlateSize(PlateSize size);
    int numWells() const;
    PlateSize plateSize() const;

    // The grid in use, row by row.
    QList<CWellLocation> locations() const;
    // On a 384-well plate and a quadrant type, the map's wells in that
    // quadrant; otherwise locations().
    QList<CWellLocation> locations(const CWellLocation::LocationType &type) const;
    // Precondition: index is a valid index of locations().
    CWellLocation wellLocationAt(int index) const;
    // A copy; a new well when the map has none there.
    CWellData wellAt(const CWellLocation &location) const;
    // Precondition: index is a valid index of locations().
    CWellData wellAt(int index) const;

    // Well edits create a well at the location when there is none. A negative
    // analyte id means every analyte the well has a response for.
    void setSampleId(const CWellLocation &location, const QString &sampleId);
    void setExpectedConcentration(const CWellLocation &location, double concentration, int analyteId);
    void setExpectedConcentrations(const CWellLocation &location, const QMap<int, double> &concentrations);
    void setDilutionFactor(const CWellLocation &location, const double &dilutionFactor, int analyteId);
    void setDilutionFactors(const CWellLocation &location, const QMap<int, double> &dilutionFactors);
    void setResponse(const CWellLocation &location, double response, int analyteId);
    void setRawSignalValues(const CWellLocation &location, const QMap<QString, double> &values, int analyteId);
    void addRawSignalValue(const CWellLocation &location, const QString &name, double value, int analyteId);
    // addRawSignalValue for each location with the value at its index, in
    // one pass over the wells when the locations come row by row.
    // Precondition: values has at least as many entries as locations.
    void addRawSignalValues(const QList<CWellLocation> &locations, const QString &name, const QList<double> &values,
                            int analyteId);
    void setOutlier(const CWellLocation &location, bool outlier, int analyteId);
    void setOutlierReason(const CWellLocation &location, QString reason, int analyteId);
    void setAnalyteToOutlierMap(const CWellLocation &location, const QMap<int, bool> &outliers);
    void setNoise(const CWellLocation &location, double noise);
    void setDefectsPerDetectedEvent(const CWellLocation &location, double defectsPerDe);
    void setScanTime(const CWellLocation &location, double seconds);
    void setRunStatus(const CWellLocation &location, CWellData::WellRunStatus status);
    void setShouldRunWells(const QList<CWellLocation> &locations, bool shouldRun);
    void setReplicateGroup(const CWellLocation &location, int replicateGroup);
    void groupWells(const QList<CWellLocation> &locations, const CGroupData &group);
    void ungroupWells(const QList<CWellLocation> &locations);
    // Expected concentrations, replicate group, sample ID and dilution
    // factors of the given well; group, run data and outliers stay.
    void copyUserDataToWell(const CWellLocation &location, const CWellData &well);

    // Ungroups the wells and clears replicate number, expected
    // concentrations and sample ID; dilutions, run data and outliers stay.
    void resetWells(QList<CWellLocation> locations);
    void clearRunResults();

    // Named groups in order of first appearance (Blank groups left out),
    // hidden wells included.
    QList<CGroupData> groups() const;
    bool containsGroup(const QString &name) const;
    // The group of that exact name, else the plate's group for ungrouped wells.
    CGroupData groupWithName(const QString &name) const;
    QList<CWellLocation> wellsForGroup(const CGroupData &group) const;
    bool isGroupEntirelyInQuad(const CWellLocation::LocationType &type, const CGroupData &group) const;

    QString typeName() const;
    void setTypeName(const QString &typeName);
    QString quad1Name() const;
    QString quad2Name() const;
    QString quad3Name() const;
    QString quad4Name() const;
    void setQuad1Name(const QString &name);
    void setQuad2Name(const QString &name);
    void setQuad3Name(const QString &name);
    void setQuad4Name(const QString &name);
    // The quadrant's name for types 1 to 4, else the plate's own name.
    QString quadName(const CWellLocation::LocationType &type) const;

    // Replicate groups. Numbers are 1, 2, 3 ... unique on the plate; 0 means none.
    int currentReplicateGroupNumber() const;
    void createReplicateGroup(CReplicateData pattern, CGroupData::GroupType type, QList<CWellLocation> locations);
    void renumberReplicates();
    QList<CWellLocation> replicatesForWell(const CWellLocation &location) const;
    // Highest first; equal values, and values that do not compare (NaN),
    // keep their relative order.
    void sortByExpectedConcentration(QList<CWellLocation> &locations, int analyteId) const;
    void sortByReplicateNumber(QList<CWellLocation> &locations) const;

    // Creation fields, the replicate index and the ungrouped group do not count.
    bool operator==(const CPlateData &other) const;
    bool operator!=(const CPlateData &other) const;

private:
    CWellData &wellRef(const CWellLocation &location);
    static QList<CWellLocation> rangeLocations(int firstRow, int endRow, int firstColumn, int endColumn);

    PlateSize m_plateSize;
    QString m_typeName;
    QMultiMap<int, CWellLocation> m_replicateIndex;
    QMap<CWellLocation, CWellData> m_wells;
    // How many wells carry each name of a group other than Blank: what
    // containsGroup asks, without going through the wells.
    QHash<QString, int> m_groupWellCounts;
    CGroupData m_ungroupedGroup;
    QString m_quad1Name;
    QString m_quad2Name;
    QString m_quad3Name;
    QString m_quad4Name;
};

// Less-than along the rows: by row, then column.
bool horizontalSequenceComparator(const CWellLocation &a, const CWellLocation &b);
// Less-than down the columns: by column, then row.
bool verticalSequenceComparator(const CWellLocation &a, const CWellLocation &b);
