/*
 * Declares a multi-analyte table model on top of AbstractPlateTableModel. It overrides the hooks
 * that map a cell to its target and well location and that fill or patch rows from a plate, and
 * its slots rebind it to another plate id or refresh it.
 */
#pragma once

#include "AbstractPlateTableModel.h"
#include "CWellData.h"
#include "CWellLocation.h"

#include <QSharedPointer>

class CTest;

// The grouped wells with two rows each (expected concentrations, then
// dilution factors) and one column per analyte.
class MultiAnalytePlateTableModel : public AbstractPlateTableModel
{
    Q_OBJECT

public:
    static const int WellRow = 0;
    static const int WellColumn = 1;
    static const int WellId = 2;
    static const int GroupName = 3;
    static const int SampleId = 4;

    MultiAnalytePlateTableModel(int plateId, QSharedPointer<CTest> test, const CWellLocation::LocationType &type,
                                QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void reset(int plateId);
    void analyteRenamed(int analyteId);
    void updateModel();

protected:
    Target targetOf(const QModelIndex &index) const override;
    CWellLocation locationOf(const QModelIndex &index) const override;
    void fillRows(const CPlateData &plate) override;
    bool patchRows(const CPlateData &plate) override;

private:
    void updateRow(int row, const CWellData &well);

    // Columns 0 to 4 hold the fixed fields declared above, so analyte columns begin at 5.
    int m_firstAnalyteColumn = 5;
};
