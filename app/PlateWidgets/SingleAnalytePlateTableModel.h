#pragma once

#include "AbstractPlateTableModel.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QSharedPointer>

class CTest;

// The grouped wells of one plate or quadrant, one row per well and analyte,
// for reading and editing sample IDs, expected concentrations and dilution
// factors. Edits become commands; the rows follow the plates manager.
class SingleAnalytePlateTableModel : public AbstractPlateTableModel
{
    Q_OBJECT

public:
    static const int WellRow = 0;
    static const int WellColumn = 1;
    static const int WellId = 2;
    static const int SampleId = 3;
    static const int Concentration = 4;
    static const int UnknownDilution = 5;
    static const int GroupName = 6;

    SingleAnalytePlateTableModel(QSharedPointer<CTest> test, int plateId, QObject *parent,
                                 const CWellLocation::LocationType &type);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    CPlateData plate() const;

public slots:
    void reset(int plateId);
    void groupAdded(int plateId, CGroupData group);
    void groupRemoved(int plateId, QString groupName);
    void groupRenamed(int plateId, QString oldName, QString newName);
    void updateModel();
    void updateRowWellData(int row, CWellData wellData);
    void analyteRenamed(int analyteId);

protected:
    Target targetOf(const QModelIndex &index) const override;
    CWellLocation locationOf(const QModelIndex &index) const override;
    void fillRows(const CPlateData &plate) override;
    bool patchRows(const CPlateData &plate) override;

private:
    bool m_canEdit = false;
};
