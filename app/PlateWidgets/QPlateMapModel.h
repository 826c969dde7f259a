#pragma once

#include "CGroupData.h"
#include "CPlateData.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSharedPointer>

class CTest;
class RebuildScheduler;

// One cell per well of one plate of a test, or of one quadrant of a
// 384-well plate. Stores no wells: every answer is read from the test when
// asked; a change of the plate resets the model so the map repaints. The
// shape is taken at each reset, so that a reset the scheduler holds back
// never lets the row and column counts change under the views.
class QPlateMapModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    QPlateMapModel(QSharedPointer<CTest> test, int plateId, QObject *parent,
                   CWellLocation::LocationType type = CWellLocation::WholePlate);
    // Shows plate 1 of a private template test.
    explicit QPlateMapModel(QObject *parent = nullptr);
    ~QPlateMapModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The analyte whose expected concentration the tooltip shows: the one
    // the page shows in single-analyte mode. Named, the line says which
    // analyte it belongs to (multi-analyte mode shows them all at once).
    // Without one, the test's first analyte.
    void setConcentrationAnalyte(int analyteId, bool named);
    int concentrationAnalyte() const;

    QList<CWellLocation> toLocations(const QList<QModelIndex> &indexes) const;
    QList<QModelIndex> toIndexes(const QList<CWellLocation> &locations) const;

    QString nextAvailableGroupName(CGroupData::GroupType type) const;
    QList<QString> groupsOnPlate(CGroupData::GroupType type) const;
    // Clears the grouped wells among the cells through one "Clear Wells"
    // command; nothing when none is grouped.
    void resetSelectedWells(const QList<QModelIndex> &indexes);
    QSharedPointer<QAbstractItemModel> createDilutionModel() const;

    int plateId() const;
    QSharedPointer<CTest> test() const;
    CWellLocation::LocationType locationType() const;

    CPlateData plate() const;
    int plateSize() const;
    int plateIndex() const;
    void setPlateId(int plateId);
    int decimalPlaces() const;
    void setWellsToRun(const QList<QModelIndex> &indexes, bool shouldRun);
    void setRunStatus(const QModelIndex &index, CWellData::WellRunStatus status);
    void clearRunStatus();

    void connectSignals();
    void disconnectSignals();

    // Owned by the model; off until the page that shows the map says so.
    RebuildScheduler *rebuildScheduler() const;

private slots:
    void plateChanged(int plateId);

private:
    CPlateData *findPlate() const;
    CWellLocation locationOf(int row, int column) const;
    QString concentrationLine(const CWellData &well) const;
    void resetShape();
    void takeShape();

    QSharedPointer<CTest> m_test;
    int m_plateId = 0;
    CWellLocation::LocationType m_locationType = CWellLocation::WholePlate;
    int m_concentrationAnalyteId = -1;
    bool m_concentrationAnalyteNamed = false;
    RebuildScheduler *m_scheduler = nullptr;
    int m_rows = 0;
    int m_columns = 0;
};
