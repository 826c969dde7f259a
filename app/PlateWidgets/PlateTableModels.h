/*
 * Declares two item models that show the grouped wells of one plate or one quadrant of it: one
 * with a row per well and analyte, the other with a column per analyte. Both hold a shared test, a
 * plate id and a location type, and send setData either to a single-value handler or to a bulk
 * handler. The bulk handler adds each change to a BulkUpdatePlateRequest member. Public slots let
 * the owner switch plates with reset, build or refresh the rows, and follow renames of analytes
 * and, in the single-analyte model, groups.
 */
#pragma once

#include "BulkUpdatePlateRequest.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QSharedPointer>
#include <QStandardItemModel>

class CTest;

// The grouped wells of one plate or quadrant, one row per well and analyte,
// for reading and editing sample IDs, expected concentrations and dilution
// factors. Edits become commands; the rows follow the plates manager.
class SingleAnalytePlateTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    // Column positions of the single-analyte table, 0 to 6, from the well's row letter through to
    // the group name.
    static const int WellRow = 0;
    static const int WellColumn = 1;
    static const int WellId = 2;
    static const int SampleId = 3;
    static const int Concentration = 4;
    static const int UnknownDilution = 5;
    static const int GroupName = 6;

    // The argument order differs from the multi-analyte model's: here the test comes first, and
    // the parent is required and comes before the location type.
    SingleAnalytePlateTableModel(QSharedPointer<CTest> test, int plateId, QObject *parent,
                                 const CWellLocation::LocationType &type);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    CPlateData plate() const;

public slots:
    void reset(int plateId);
    void groupAdded(int plateId, CGroupData group);
    void groupRemoved(int plateId, QString groupName);
    void groupRenamed(int plateId, QString oldName, QString newName);
    void populateModel();
    void updateModel();
    void updateRowWellData(int row, CWellData wellData);
    void analyteRenamed(int analyteId);

private:
    bool patchRows();
    bool handleSingleValueUpdate(const QModelIndex &index, const QVariant &value, int role);
    bool handleBulkUpdate(const QModelIndex &index, const QVariant &value, int role);
    void appendToBulkUpdateRequest(const QModelIndex &index, const QVariant &value);

    QSharedPointer<CTest> m_test;
    int m_plateId = 0;
    // The location type says which part of the plate is shown. The default is the whole plate, and
    // the constructor's argument overrides it.
    CWellLocation::LocationType m_locationType = CWellLocation::WholePlate;
    // Starts false, so cells are not editable until something sets it.
    bool m_canEdit = false;
    // Declared as the request that appendToBulkUpdateRequest adds to, one index and value per
    // call.
    BulkUpdatePlateRequest m_request;
};

// The grouped wells with two rows each (expected concentrations, then
// dilution factors) and one column per analyte.
class MultiAnalytePlateTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    // The plate id comes before the test, and the parent may be left out.
    MultiAnalytePlateTableModel(int plateId, QSharedPointer<CTest> test, const CWellLocation::LocationType &type,
                                QObject *parent = nullptr);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void reset(int plateId);
    void analyteRenamed(int analyteId);
    void populateModel();
    void updateModel();

private:
    bool patchRows();
    void updateRow(int row, const CWellData &well);
    bool handleSingleUpdate(const QModelIndex &index, const QVariant &value, int role);
    bool handleBulkUpdate(const QModelIndex &index, const QVariant &value, int role);
    void appendToBulkUpdateRequest(const QModelIndex &index, const QVariant &value);

    int m_plateId = 0;
    QSharedPointer<CTest> m_test;
    CWellLocation::LocationType m_locationType = CWellLocation::WholePlate;
    // Analyte columns start at column 5 by default, so columns 0 to 4 hold the per-well columns
    // before them.
    int m_firstAnalyteColumn = 5;
    BulkUpdatePlateRequest m_request;
};
